// The value engine: the three operations on any item, the look-ups and
// classifications of ids that the items and the instance share, and the
// list routines.
#include <algorithm>

#include "DataWrapperForPic.h"
#include "PicInternal.h"
#include "base/FileUtils.h"
#include "settings/Data.h"

int PicMulDiv(int* out, int a, int b, int divisor) {
    return MulDivRound(out, a, b, divisor) == 0 ? kPicOk : kPicOverflow;
}

// Appends without clearing, so one list can gather several tables. A value already present is
// skipped, since several masks may carry one value: rows {mask 1, value 5} and {mask 2, value 5}
// with bits 3 add a single 5.
int AppendValuesForBits(PicValueList& list, DWORD bits, const PicValueMask* table, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if ((bits & table[i].mask) == 0) continue;
        if (std::find(list.begin(), list.end(), table[i].value) == list.end()) list.push_back(table[i].value);
    }
    return kPicOk;
}

// ------------------------------------------------------------ the three operations

namespace {

// The get and set calls refuse a mismatch either way: these two items need the extended call, the
// others the plain one.
bool NeedsExtendedForm(int item) { return item == PIC_ITEM_POSTEROPTIONS || item == PIC_ITEM_ADVANCEDMONOTYPE; }

}  // namespace

// Writes -1 before the tests that follow the null check, so a failed test leaves no old value
// behind. A null extra is replaced by a local, which gives ReadItem a place to write in either
// case.
int CDataWrapperForPic::GetItemValue(int item, int* value, int* extra, bool defaultMode, bool extended) {
    if (value == nullptr) return kPicNotAllowed;
    *value = -1;
    if (m_pSettings == nullptr) return kPicNoSettings;
    if (NeedsExtendedForm(item) != extended) return kPicNotAllowed;
    int unused = 0;
    return PicGuarded([&] { return ReadItem(item, value, extra != nullptr ? extra : &unused, defaultMode); });
}

int CDataWrapperForPic::GetAllowedValues(int item, PicValueList& list, int* extra, bool full) {
    list.clear();
    if (m_pSettings == nullptr) return kPicNoSettings;
    int unused = 0;
    return PicGuarded([&] { return ListItem(item, list, extra != nullptr ? extra : &unused, full); });
}

int CDataWrapperForPic::SetItemValue(int item, int value, int extra, bool extended) {
    if (m_pSettings == nullptr) return kPicNoSettings;
    if (NeedsExtendedForm(item) != extended) return kPicNotAllowed;
    return PicGuarded([&] {
        // Bidirectional goes straight to ApplyItem; other items must first pass the check against
        // their ListItem values, so a refused value never reaches ApplyItem.
        if (item != PIC_ITEM_BIDIRECTIONAL) {
            PicValueList allowed;
            int mask = 0;
            PIC_TRY(ListItem(item, allowed, &mask, false));
            // For copies the list holds a lower and an upper bound, both allowed, not the choices
            // themselves: with {1, 99} the value 50 passes.
            if (item == PIC_ITEM_COPIES) {
                if (allowed.size() != 2) return kPicReadFailed;
                if (value < allowed[0] || value > allowed[1]) return kPicNotAllowed;
            } else if (std::find(allowed.begin(), allowed.end(), value) == allowed.end()) {
                return kPicNotAllowed;
            }
            // Extra may only use bits that ListItem put into mask. With mask 0x3, extra 0x5 leaves
            // 0x4 and is refused, while 0x1 passes.
            if (item == PIC_ITEM_POSTEROPTIONS && (static_cast<DWORD>(extra) & ~static_cast<DWORD>(mask)) != 0)
                return kPicNotAllowed;
        }
        return ApplyItem(item, value, extra);
    });
}

// ------------------------------------------------------------ look-ups

namespace {

// The position of the first record whose id field holds the id.
int FindRecordById(CData& d, int (CCfgDat::*count)(int*), int (CCfgDat::*idOf)(int, int*), int id, int* index) {
    int records = 0;
    if (!(d.*count)(&records)) return kPicReadFailed;
    for (int i = 0; i < records; ++i) {
        int value = 0;
        // An unreadable record ends the search even if a later one would match, so kPicNotAllowed
        // means that the records were read to the end without a match.
        if (!(d.*idOf)(i, &value)) return kPicReadFailed;
        if (value != id) continue;
        *index = i;
        return kPicOk;
    }
    return kPicNotAllowed;
}

}  // namespace

// The look-ups use m_pSettings without a test; callers must have checked it.
int CDataWrapperForPic::FindSourceIndex(int sourceId, int* index) {
    return FindRecordById(*m_pSettings, &CCfgDat::GetSourceRecordCount, &CCfgDat::GetSourceRecordId, sourceId, index);
}

int CDataWrapperForPic::FindMediaIndex(int mediaId, int* index) {
    return FindRecordById(*m_pSettings, &CCfgDat::GetMediaRecordCount, &CCfgDat::GetMediaRecordId, mediaId, index);
}

namespace {

// The first of count records holding the id that the current source feeds
// (either bit of its pair); in the loose form the last record of the id
// otherwise. idAt(i, &id) reads a record's id, fed(i, bits) its source mask.
template <class IdAt, class Fed>
int FindFedRecord(int count, DWORD bits, bool exact, int paperId, IdAt idAt, Fed fed, int* index) {
    int last = -1;
    for (int i = 0; i < count; ++i) {
        int id = 0;
        if (!idAt(i, &id)) return kPicReadFailed;
        if (id != paperId) continue;
        // Kept for the loose form. With record ids 5, 9, 5 and paper 5, a source that feeds record
        // 0 gives 0; one that feeds neither gives 2 in the loose form and kPicNotAllowed in the
        // exact one.
        last = i;
        if (fed(i, bits)) {
            *index = i;
            return kPicOk;
        }
    }
    if (exact || last < 0) return kPicNotAllowed;
    *index = last;
    return kPicOk;
}

}  // namespace

int CDataWrapperForPic::FindPaperIndex(int paperId, bool exact, int* index) {
    CData& d = *m_pSettings;
    int count = 0;
    if (!d.GetPaperRecordCount(&count)) return kPicReadFailed;
    // A record that cannot be read holds no id: the paper table's own test.
    auto idAt = [&](int i, int* id) {
        *id = d.IsPaperIdAt(paperId, i) ? paperId : ~paperId;
        // A record that does not match is reported as ~paperId, which can never equal paperId, so
        // the search passes over it instead of failing.
        return true;
    };
    auto fed = [&](int i, DWORD bits) { return d.TestPaperSourceBits(i, bits) != 0; };
    return FindFedRecord(count, SourceBothBits(d.GetSourceTableIndex()), exact, paperId, idAt, fed, index);
}

int CDataWrapperForPic::FindUserPaperIndex(int paperId, bool exact, int* index) {
    CData& d = *m_pSettings;
    int count = 0;
    if (!d.GetPaperCount(&count)) return kPicReadFailed;
    // A failed id read does end this search, unlike in FindPaperIndex. The index found counts
    // saved user papers, not paper records.
    auto idAt = [&](int j, int* id) { return d.GetUserPaperId(j, id) != 0; };
    auto fed = [&](int j, DWORD bits) { return d.TestUserPaperSourceMask(j, bits) != 0; };
    return FindFedRecord(count, SourceBothBits(d.GetSourceTableIndex()), exact, paperId, idAt, fed, index);
}

// ------------------------------------------------------------ classifications

int CDataWrapperForPic::GetSourceFlags(int sourceId, int* twinId, int* flags) {
    int index = 0;
    PIC_TRY(FindSourceIndex(sourceId, &index));
    CData& d = *m_pSettings;
    int count = 0;
    d.GetSourceRecordCount(&count);
    if (twinId != nullptr) {
        *twinId = -1;
        // The twin is the first other record of the same source group; without one, twinId stays
        // -1.
        for (int k = 0; k < count; ++k) {
            if (k == index || !d.IsSameSourceGroup(index, k)) continue;
            if (!d.GetSourceRecordId(k, twinId)) return kPicReadFailed;
            break;
        }
    }
    // Roll and plain exclude each other; the bits below add to either. A roll source that is also
    // borderless gives 0x2 | 0x4 = 0x6.
    int bits = d.TestSourceSpecialFeed(sourceId) ? kPicSourceRoll : kPicSourcePlain;
    if (d.TestSourceBorderless(sourceId)) bits |= kPicSourceBorderless;
    if (d.TestSourceBorderlessAlt(sourceId)) bits |= kPicSourceBorderlessAlt;
    if (d.TestSourceFlagsB(index, 1024)) bits |= kPicSourceCustomLength;
    if (d.TestModelHardware(cfgflags::model_hardware::kBorderlessExtension)) {
        const DWORD entry = d.GetEntryFlags(index);
        if (entry & (4 | 8)) bits |= kPicSourceEntryCut;
        if (entry & (0x200 | 0x400)) bits |= kPicSourceEntrySheet;
    }
    if (flags != nullptr) *flags = bits;
    return kPicOk;
}

int CDataWrapperForPic::GetPaperFlags(int paperId, int* flags) {
    CData& d = *m_pSettings;
    int papers = 0, users = 0;
    if (!d.GetPaperRecordCount(&papers) || !d.GetPaperCount(&users)) return kPicReadFailed;
    DWORD mask = 0;
    bool builtIn = false, saved = false;
    for (int i = 0; i < papers && !builtIn; ++i) {
        if (!d.IsPaperIdAt(paperId, i)) continue;
        int value = 0;
        if (!d.GetPaperSourceBits(i, &value)) return kPicReadFailed;
        mask = static_cast<DWORD>(value);
        builtIn = true;
    }
    // When an id is in both lists, the saved paper's source mask replaces the one read above,
    // while builtIn stays set.
    for (int j = 0; j < users && !saved; ++j) {
        int id = 0, value = 0;
        if (!d.GetUserPaperId(j, &id)) return kPicReadFailed;
        if (id != paperId) continue;
        if (!d.GetUserPaperSourceMask(j, &value)) return kPicReadFailed;
        mask = static_cast<DWORD>(value);
        saved = true;
    }
    int bits = 0;
    // 0x5555 picks the even bits and 0xAAAA the odd ones. A mask of 0x6 has bits 1 and 2 set, so
    // both flags are reported: 0x200 | 0x400 = 0x600.
    if (mask & 0x5555) bits |= kPicPaperLowerBits;
    if (mask & 0xAAAA) bits |= kPicPaperUpperBits;
    if (paperId == kCustomPaperId && builtIn) bits |= kPicPaperUserSize;
    if (saved) bits |= kPicPaperSavedUser;
    // ORs into the caller's word, where GetSourceFlags and GetMediaFlags assign, so the caller
    // must give it a start value. The bits stay there even if the look-up below fails.
    if (flags != nullptr) *flags |= bits;
    int index = 0;
    // For a saved paper the length flag comes from the custom size's record. The loose form
    // accepts a record that the current source does not feed; an id in neither list ends here with
    // kPicNotAllowed.
    PIC_TRY(FindPaperIndex(saved ? kCustomPaperId : paperId, false, &index));
    if (d.TestPaperRecordFlags(index, 0x4000) && flags != nullptr) *flags |= kPicPaperCustomLength;
    return kPicOk;
}

int CDataWrapperForPic::GetMediaFlags(int mediaId, int* flags) {
    int index = 0;
    PIC_TRY(FindMediaIndex(mediaId, &index));
    if (flags != nullptr) *flags = m_pSettings->TestMediaRecordFlags(index, 0x10000000) ? kPicMediaCustomLength : 0;
    return kPicOk;
}

void CDataWrapperForPic::GetUserSizeLimits(int* minimum, int* maximum) {
    // The zeros remain for a source that takes no user size, and SetUserPaperSize then refuses a
    // pair with a nonzero member.
    minimum[0] = minimum[1] = maximum[0] = maximum[1] = 0;
    CData& d = *m_pSettings;
    if (!d.IsUserPaperAllowedForSource(d.GetDefaultSource())) return;
    int most[2] = {}, least[2] = {};
    d.GetSourceMaxCustomSize(d.GetSourceTableIndex(), most, sizeof most);
    d.GetSourceMinCustomSize(d.GetSourceTableIndex(), least, sizeof least);
    // The model's pairs run in the opposite order and are swapped here: least {100, 148} becomes
    // minimum {148, 100}. SetUserPaperSize expects its pair in this swapped order.
    minimum[0] = least[1];
    minimum[1] = least[0];
    maximum[0] = most[1];
    maximum[1] = most[0];
}

int CDataWrapperForPic::SetUserPaperSize(const int* pair) {
    if (m_pSettings == nullptr) return kPicNoSettings;
    if (pair == nullptr) return kPicNotAllowed;
    return PicGuarded([&] {
        int minimum[2], maximum[2];
        GetUserSizeLimits(minimum, maximum);
        for (int i = 0; i < 2; ++i)
            if (pair[i] < minimum[i] || pair[i] > maximum[i]) return kPicNotAllowed;
        return ApplyPaperChange(kCustomPaperId, pair);
    });
}
