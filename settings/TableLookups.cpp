// Look-ups of the model tables: source bits, the paper, bin and media
// lists, the print-mode searches and the item records behind them.
#include <cstring>

#include "Data.h"
#include "ResourceText.h"
#include "Units.h"
#include "modeldata/CfgDatFlags.h"

using namespace cfgflags;

namespace {

// Answers questions about the model's tables by scanning them from index 0 and matching ids,
// reading records through the CCfgDat and CUcf getters. Most id searches fall back to index 0 when
// nothing matches, so a result of 0 can mean the first record or no match. Source masks tie papers
// to sources: a source index becomes a bit, and the paper lists keep the entries whose mask holds
// it. Print modes are found by media id and print-mode id together, and hidden ones count only
// while m_bAltPrintMode is set. CheckPrintModeRecord sets that flag and then reruns the settings
// that depend on the print mode.
constexpr int kSourceBitsPerSource = 2;

// Bit 2s (upper 0) or 2s + 1 (upper 1) of the source masks; no bit for an
// index that no 32-bit mask holds.
DWORD SourceMaskBit(int sourceIndex, int upper) {
    // Source 3 with upper 1 gives bit 7, mask 0x80. Source 15 with upper 1 takes bit 31, the last
    // one, so source 16 and above get 0 instead of a shift past the width of a DWORD.
    const int bit = sourceIndex * kSourceBitsPerSource + upper;
    if (sourceIndex < 0 || bit >= 32) return 0;
    return DWORD{1} << bit;
}

}  // namespace

// ------------------------------------------------------------ helpers

int CData::SourceCount() { return FieldOf0(&CCfgDat::GetSourceRecordCount); }
int CData::PaperTableCount() { return FieldOf0(&CCfgDat::GetPaperRecordCount); }
int CData::MediaCount() { return FieldOf0(&CCfgDat::GetMediaRecordCount); }
int CData::PrintModeCount() { return FieldOf0(&CCfgDat::GetPrintModeRecordCount); }
int CData::UserPaperCount() { return FieldOf0(&CUcf::GetPaperCount); }
int CData::UserSettingCount() { return FieldOf0(&CUcf::GetSettingCount); }

DWORD CData::SourceFlagsA(int sourceIndex) { return static_cast<DWORD>(FieldOf(&CCfgDat::GetSourceFlagsA, sourceIndex)); }
DWORD CData::SourceFlagsB(int sourceIndex) {
    return static_cast<DWORD>(FieldOf(&CCfgDat::GetSourceFlagsB, sourceIndex));
}
int CData::TestCurrentSourceA(DWORD mask) { return TestSourceFlagsA(GetSourceTableIndex(), mask); }
int CData::TestCurrentSourceB(DWORD mask) { return TestSourceFlagsB(GetSourceTableIndex(), mask); }

// Returns -1 for an unknown id, which lets callers choose their own fallback: SourceBitOfId gives
// 0, FindSourceIndexByBin gives index 0 and GetSourceBitForId goes one past the table.
int CData::FindSourceRecord(int sourceId) {
    const int count = SourceCount();
    for (int s = 0; s < count; ++s) {
        int id = 0;
        if (GetSourceRecordId(s, &id) && id == sourceId) return s;
    }
    return -1;
}

DWORD CData::SourceBitOfId(int sourceId) {
    const int s = FindSourceRecord(sourceId);
    return s < 0 ? 0 : GetSourceBitForIndex(s);
}

// The conditional covers the whole || expression: the result is 1 when the alternative is in
// force, whatever the record's flags, and otherwise 1 just for records without kHidden.
int CData::IsPrintModeVisible(int index) {
    return m_bAltPrintMode || !TestPrintModeSecondFlags(index, printmode2::kHidden) ? 1 : 0;
}

// Colour mode 0 takes the mono variant, 2 the third variant, and any other value the colour one.
// GetColorKindCount switches on the same values, so the two must stay in step.
int CData::CompanionIndex(int printModeIndex, int colorMode) {
    switch (colorMode) {
        case 0: return GetCompanionPrintModeMono(printModeIndex);
        case 2: return GetCompanionPrintModeKind2(printModeIndex);
        default: return GetCompanionPrintModeColor(printModeIndex);
    }
}

int CData::CurrentVariantIndex() { return CompanionIndex(GetPrintModeIndex(), GetColorModeWord()); }

// ------------------------------------------------------------ sources

DWORD CData::GetSourceBit() { return SourceMaskBit(GetSourceTableIndex(), 0); }

// The upper bit is chosen when the layout flags ask for the output paper and the source does not
// have kFixedOutputPaper. For source 2 that means 0x20 instead of 0x10.
DWORD CData::GetSourceBitForIndex(int sourceIndex) {
    const int upper = TestLayoutFlags(dmflags::layout::kOutputPaper) && !TestSourceFlagsA(sourceIndex, source_a::kFixedOutputPaper) ? 1 : 0;
    return SourceMaskBit(sourceIndex, upper);
}

// An unknown id is given the index just past the last source, so its bit belongs to no source in
// the table rather than to source 0. With 5 sources that is index 5, bit 10 or 11.
DWORD CData::GetSourceBitForId(int sourceId) {
    const int s = FindSourceRecord(sourceId);
    return GetSourceBitForIndex(s >= 0 ? s : SourceCount());
}

int CData::FindSourceIndexByBin(int sourceId) {
    const int s = FindSourceRecord(sourceId);
    return s >= 0 ? s : 0;
}

// The sources of the lists: every source when the registry's record says
// so, else those not hidden; each handed to visit(slot, index).
template <class Visit>
int CData::ForEachListedSource(Visit visit) {
    // Read once before the loop, so the registry decides for the whole list and not source by
    // source.
    const int all = GetRegistryPair();
    const int count = SourceCount();
    int listed = 0;
    // The slot advances only for listed sources, so the output has no gaps. With source 1 of 3
    // hidden, the calls are visit(0, 0) and visit(1, 2), and the result is 2.
    for (int s = 0; s < count; ++s)
        if (all || !TestSourceFlagsA(s, source_a::kHidden)) visit(listed++, s);
    return listed;
}

// A null ids still runs the walk and returns the count, so a caller can size its array first. The
// order matches LoadStringListA, since both use ForEachListedSource, and slot n means the same
// source in both.
int CData::GetSourceList(WORD* ids) {
    return ForEachListedSource([&](int slot, int s) {
        if (ids != nullptr) ids[slot] = static_cast<WORD>(FieldOf(&CCfgDat::GetSourceRecordId, s));
    });
}

int CData::LoadStringListA(wchar_t* names, HMODULE module) {
    // Counting needs no strings, so it comes before the module is opened. After this point a
    // module that cannot be had gives 0, not the number of sources.
    if (names == nullptr) return ForEachListedSource([](int, int) {});
    UiModule ui(module, Flnx());
    if (ui.get() == nullptr) return 0;
    return ForEachListedSource([&](int slot, int s) {
        CopyStringToSlot(ui.get(), static_cast<UINT>(1500 + FieldOf(&CCfgDat::GetSourceNameNumber, s)),
                         names + static_cast<size_t>(slot) * kSourceNameSlot, kSourceNameSlot);
    });
}

// Gives 1 only when the model has kSourcesByRegistry, the whole 112-byte record could be read, and
// the DWORDs at offsets 56 and 60 are both 1. In all other cases hidden sources stay out of the
// lists.
int CData::GetRegistryPair() {
    if (!TestModelFeatures(model_features::kSourcesByRegistry)) return 0;
    BYTE record[112] = {};
    if (!ReadWhole(kRegVqHeadId, record, sizeof record)) return 0;
    DWORD first, second;
    // memcpy takes the values out of the byte buffer without relying on its alignment or on a
    // pointer cast.
    std::memcpy(&first, record + 56, sizeof first);
    std::memcpy(&second, record + 60, sizeof second);
    return first == 1 && second == 1 ? 1 : 0;
}

// Builds a mask of entry kinds from both flag words of a source. The groups are tested
// independently and their kinds are ORed together, so one source can carry several. Within a
// group, kBorderless is tested before kBorderlessAlt where both matter, so it wins when both are
// set.
DWORD CData::GetEntryFlags(int sourceIndex) {
    const DWORD a = SourceFlagsA(sourceIndex);
    const DWORD b = SourceFlagsB(sourceIndex);
    using namespace source_a;
    using namespace source_b;
    namespace kind = entry_kind;
    DWORD d = 0;
    if (b & kGroup10)
        d = (a & kBorderless) ? kind::kGroup10Borderless : (a & kBorderlessAlt) ? kind::kGroup10Alt : kind::kGroup10;
    if (a & kSpecialFeed) {
        const bool plain = (a & kBorderlessAlt) == 0;
        // With the borderless extension, the feed kinds depend on two separate flags, so a source
        // can get both kinds, one or none. Without it, kSpecialFeed alone is enough for the single
        // feed kind.
        if (TestModelHardware(model_hardware::kBorderlessExtension)) {
            if (b & 0x8) d |= plain ? kind::kSpecialFeed : kind::kSpecialFeedAlt;
            if (a & kSpecialFeedB) d |= plain ? kind::kSpecialFeedB : kind::kSpecialFeedBAlt;
        } else {
            d |= plain ? kind::kSpecialFeed : kind::kSpecialFeedAlt;
        }
    }
    if (b & kGroup4)
        d |= (a & kBorderless) ? kind::kGroup4Borderless : (a & kBorderlessAlt) ? kind::kGroup4Alt : kind::kGroup4;
    if (b & kGroup1) d |= (a & kBorderlessAlt) ? kind::kGroup1Alt : kind::kGroup1;
    if (b & kGroup2) d |= kind::kGroup2;
    if (b & kGroup80) return d | ((a & kBorderless) ? kind::kGroup80Borderless : kind::kGroup80);
    // A source that matched no group is reported as plain kGroup10, so the result is not left at 0
    // here.
    return d != 0 ? d : kind::kGroup10;
}

// ------------------------------------------------------------ papers

int CData::IsUserPaperSelected() { return GetPaperIndex() >= PaperTableCount() ? 1 : 0; }

// List indexes run through the built-in papers first and then the user papers. With 40 built-in
// ones, index 42 is user paper 2. A built-in index gives 0, the same as the first user paper, so
// IsUserPaperSelected is needed to tell them apart.
int CData::GetUserPaperIndex() {
    const int index = GetPaperIndex();
    const int builtIn = PaperTableCount();
    return index >= builtIn ? index - builtIn : 0;
}

int CData::IsPaperIdAt(int paperId, int index) {
    int id = 0;
    return GetPaperRecordId(index, &id) && id == paperId ? 1 : 0;
}

int CData::IsPaperForSourceBits(int index, DWORD bits) { return TestPaperSourceBits(index, bits); }

int CData::GetPaperSizeId(int listIndex) {
    const int builtIn = PaperTableCount();
    if (listIndex < builtIn) return FieldOf(&CCfgDat::GetPaperRecordId, listIndex);
    return FieldOf(&CUcf::GetUserPaperId, listIndex - builtIn);
}

// Searches in list order, so a built-in paper wins over a user paper with the same id. User paper
// j is returned as builtIn + j, the numbering that GetPaperSizeId takes back apart.
int CData::FindPaperListIndexById(int paperId) {
    const int builtIn = PaperTableCount();
    for (int i = 0; i < builtIn; ++i)
        if (IsPaperIdAt(paperId, i)) return i;
    const int users = UserPaperCount();
    for (int j = 0; j < users; ++j) {
        int id = 0;
        if (GetUserPaperId(j, &id) && id == paperId) return builtIn + j;
    }
    return 0;
}

// Adds up the test results themselves, so the total is a count only as long as both tests return 0
// or 1. User papers are added for withUserPapers equal to 1, not for other nonzero values.
int CData::CountPapersForSource(DWORD bits, int withUserPapers) {
    int count = 0;
    const int builtIn = PaperTableCount();
    for (int i = 0; i < builtIn; ++i) count += IsPaperForSourceBits(i, bits);
    if (withUserPapers == 1) {
        const int users = UserPaperCount();
        for (int j = 0; j < users; ++j) count += TestUserPaperSourceMask(j, bits);
    }
    return count;
}

// Uses just the lower bit of the current source and leaves out user papers, so its length can
// differ from that of GetPaperIdList.
int CData::GetPaperSizeList(WORD* ids) {
    const DWORD bits = GetSourceBit();
    const int builtIn = PaperTableCount();
    int listed = 0;
    for (int i = 0; i < builtIn; ++i) {
        if (!IsPaperForSourceBits(i, bits)) continue;
        if (ids != nullptr) ids[listed] = static_cast<WORD>(FieldOf(&CCfgDat::GetPaperRecordId, i));
        ++listed;
    }
    return listed;
}

// The papers of the current source (dmDefaultSource), built-in ones in
// table order, then the user papers when the source takes them; each
// entry is handed to fill(built-in or user index, is built-in).
template <class Fill>
int CData::ForEachSourcePaper(Fill fill) {
    const int s = FindSourceIndexByBin(GetDefaultSource());
    // Both bits of the source are accepted unless its output paper is fixed: source 2 gives 0x10 |
    // 0x20 = 0x30, or 0x10 alone when fixed. An unknown default source is treated as source 0.
    DWORD mask = SourceMaskBit(s, 0);
    if (!TestSourceFlagsA(s, source_a::kFixedOutputPaper)) mask |= SourceMaskBit(s, 1);
    int listed = 0;
    const int builtIn = PaperTableCount();
    for (int i = 0; i < builtIn; ++i)
        if (IsPaperForSourceBits(i, mask)) fill(listed++, i, true);
    if (IsUserPaperAllowedForSource(GetDefaultSource()) == 1) {
        const int users = UserPaperCount();
        for (int j = 0; j < users; ++j)
            if (TestUserPaperSourceMask(j, mask)) fill(listed++, j, false);
    }
    return listed;
}

// This list, LoadStringListC and GetPaperDimensionList share ForEachSourcePaper, so the same slot
// describes the same paper in all three. A null ids just counts.
int CData::GetPaperIdList(WORD* ids) {
    return ForEachSourcePaper([&](int slot, int index, bool builtIn) {
        if (ids == nullptr) return;
        ids[slot] = static_cast<WORD>(builtIn ? FieldOf(&CCfgDat::GetPaperRecordId, index)
                                              : FieldOf(&CUcf::GetUserPaperId, index));
    });
}

int CData::LoadStringListC(wchar_t* names, HMODULE module) {
    if (names == nullptr) return ForEachSourcePaper([](int, int, bool) {});
    UiModule ui(module, Flnx());
    if (ui.get() == nullptr) return 0;
    return ForEachSourcePaper([&](int slot, int index, bool builtIn) {
        wchar_t* place = names + static_cast<size_t>(slot) * kPaperNameSlot;
        if (builtIn) {
            CopyStringToSlot(ui.get(), static_cast<UINT>(FieldOf(&CCfgDat::GetPaperRecordId, index)), place,
                             kPaperNameSlot);
        } else {
            // The name is read into a zeroed buffer one character longer than the slot, and
            // CopyNameToSlot then fits it to the slot.
            wchar_t name[kPaperNameSlot + 1] = {};
            GetUserPaperName(index, name, kPaperNameSlot + 1);
            CopyNameToSlot(name, place, kPaperNameSlot);
        }
    });
}

// Writes two ints per paper, so pairs must hold twice the returned count. Sizes come from three
// places in different units, and each branch converts its own before the common store.
int CData::GetPaperDimensionList(int* pairs) {
    return ForEachSourcePaper([&](int slot, int index, bool builtIn) {
        if (pairs == nullptr) return;
        int size[2] = {};
        // The custom paper takes its size from the settings instead of its table record. It is
        // converted only when GetUnit() is 2; otherwise the values are used as they are.
        if (builtIn && FieldOf(&CCfgDat::GetPaperRecordId, index) == kCustomPaperId) {
            GetFreeSize(size);
            if (GetUnit() == 2) {
                size[0] = MmFromHundredthsInch(size[0]);
                size[1] = MmFromHundredthsInch(size[1]);
            }
        } else if (builtIn) {
            GetPaperRecordSize(index, size, sizeof size);
            size[0] = MmFrom360(size[0]);
            size[1] = MmFrom360(size[1]);
        } else {
            GetUserPaperExtent(index, size, sizeof size);
            if (!TestUserPaperUnit(index, 1)) {
                size[0] = MmFromHundredthsInch(size[0]);
                size[1] = MmFromHundredthsInch(size[1]);
            }
        }
        pairs[2 * slot] = size[0];
        pairs[2 * slot + 1] = size[1];
    });
}

// Fetches the name of the current paper, but the return value is the number of built-in papers,
// whether or not a name was found. An empty name is what shows that nothing was copied.
int CData::LoadItemStringEx(wchar_t* name, HMODULE module) {
    const int builtIn = PaperTableCount();
    if (name == nullptr) return builtIn;
    name[0] = 0;
    const int paperId = GetPaperSize();
    for (int i = 0; i < builtIn; ++i) {
        if (!IsPaperIdAt(paperId, i)) continue;
        UiModule ui(module, Flnx());
        // For built-in papers the paper id is itself the string id, as in LoadStringListC.
        if (ui.get() != nullptr) CopyStringToSlot(ui.get(), static_cast<UINT>(paperId), name, kPaperNameSlot);
        return builtIn;
    }
    const int users = UserPaperCount();
    for (int j = 0; j < users; ++j) {
        int id = 0;
        if (!GetUserPaperId(j, &id) || id != paperId) continue;
        wchar_t text[kPaperNameSlot + 1] = {};
        GetUserPaperName(j, text, kPaperNameSlot + 1);
        CopyNameToSlot(text, name, kPaperNameSlot);
        break;
    }
    return builtIn;
}

int CData::GetCurrentSourceSizeLimit(int maximum, int* pair) {
    if (pair == nullptr) return 1;
    const int paperId = GetPaperSize();
    int users = 0;
    bool known = false;
    for (int i = 0, n = PaperTableCount(); i < n && !known; ++i) known = IsPaperIdAt(paperId, i) != 0;
    if (!known) {
        users = UserPaperCount();
        for (int j = 0; j < users && !known; ++j) known = FieldOf(&CUcf::GetUserPaperId, j) == paperId;
    }
    // A paper id found in neither table gets the maximum even when the caller asked for the
    // minimum.
    const bool wantMaximum = maximum != 0 || !known;
    const int source = GetDefaultSource();
    const int count = SourceCount();
    for (int s = 0; s < count; ++s) {
        // If no source has the default source's id, pair keeps what the caller put there, and the
        // function still returns 1.
        if (FieldOf(&CCfgDat::GetSourceRecordId, s) != source) continue;
        if (wantMaximum)
            GetSourceMaxCustomSize(s, pair, 2 * sizeof(int));
        else
            GetSourceMinCustomSize(s, pair, 2 * sizeof(int));
    }
    return 1;
}

// ------------------------------------------------------------ media

int CData::GetMediaTypeIndex() { return FindMediaTypeIndexById(GetMediaId()); }

// An unknown id gives 0, the same as a match on the first record. IsMediaIdInTable tells the two
// apart.
int CData::FindMediaTypeIndexById(int mediaId) {
    const int count = MediaCount();
    for (int i = 0; i < count; ++i) {
        int id = 0;
        if (GetMediaRecordId(i, &id) && id == mediaId) return i;
    }
    return 0;
}

// Goes from a print-mode index to its media id and then to an index in the media table. A failed
// read gives index 0.
int CData::FindMediaTypeEntry(int printModeIndex) {
    int mediaId = 0;
    if (!GetPrintModeMediaId(printModeIndex, &mediaId)) return 0;
    return FindMediaTypeIndexById(mediaId);
}

// Takes a print-mode index, not a media id, and returns the name number of that print mode's
// media.
int CData::FindMediaTypeById(int printModeIndex) {
    return FieldOf(&CCfgDat::GetMediaNameNumber, FindMediaTypeEntry(printModeIndex));
}

int CData::GetMediaTypeIndexEx() { return FieldOf(&CCfgDat::GetMediaNameNumber, GetMediaTypeIndex()); }

int CData::IsMediaIdInTable(int mediaId) {
    const int count = MediaCount();
    for (int i = 0; i < count; ++i) {
        int id = 0;
        if (GetMediaRecordId(i, &id) && id == mediaId) return 1;
    }
    return 0;
}

int CData::GetMediaIdList(DWORD* ids) {
    const int count = MediaCount();
    if (ids != nullptr)
        for (int i = 0; i < count; ++i) ids[i] = static_cast<DWORD>(FieldOf(&CCfgDat::GetMediaRecordId, i));
    return count;
}

int CData::LoadItemString(wchar_t* names, HMODULE module) {
    if (names == nullptr) return 0;
    UiModule ui(module, Flnx());
    if (ui.get() == nullptr) return 0;
    const int count = MediaCount();
    for (int i = 0; i < count; ++i) {
        const int number = FieldOf(&CCfgDat::GetMediaNameNumber, i);
        // Name numbers map to two separate string ranges: 99 becomes 1199, while 100 becomes 4800.
        const UINT id = static_cast<UINT>(number > 99 ? number + 4700 : number + 1100);
        CopyStringToSlot(ui.get(), id, names + static_cast<size_t>(i) * kPaperNameSlot, kPaperNameSlot);
    }
    return count;
}

// ------------------------------------------------------------ print modes

int CData::FindPrintModeIndex(int mediaId, int printModeId) {
    const int count = PrintModeCount();
    for (int i = 0; i < count; ++i) {
        if (!IsPrintModeVisible(i)) continue;
        if (FieldOf(&CCfgDat::GetPrintModeMediaId, i) == mediaId && FieldOf(&CCfgDat::GetPrintModeRecordId, i) == printModeId)
            return i;
    }
    return 0;
}

int CData::GetPrintModeIndex() { return FindPrintModeIndex(GetMediaId(), GetPrintModeId()); }

// Keeps the requested id if the current media offers it in a visible record; otherwise it takes
// the first visible one for that media, or 0 if there is none.
int CData::PickPrintModeIdForMedia(int printModeId) {
    const int mediaId = GetMediaId();
    const int count = PrintModeCount();
    int first = -1;
    for (int i = 0; i < count; ++i) {
        if (!IsPrintModeVisible(i) || FieldOf(&CCfgDat::GetPrintModeMediaId, i) != mediaId) continue;
        const int id = FieldOf(&CCfgDat::GetPrintModeRecordId, i);
        if (id == printModeId) return id;
        if (first < 0) first = id;
    }
    return first < 0 ? 0 : first;
}

// The variant field holds a print-mode id, not an index, so it is looked up again under the same
// media. The visibility rule and the fallback to 0 of FindPrintModeIndex apply here and in the two
// functions below.
int CData::GetCompanionPrintModeColor(int printModeIndex) {
    return FindPrintModeIndex(FieldOf(&CCfgDat::GetPrintModeMediaId, printModeIndex),
                              FieldOf(&CCfgDat::GetPrintModeColorVariant, printModeIndex));
}

int CData::GetCompanionPrintModeMono(int printModeIndex) {
    return FindPrintModeIndex(FieldOf(&CCfgDat::GetPrintModeMediaId, printModeIndex),
                              FieldOf(&CCfgDat::GetPrintModeMonoVariant, printModeIndex));
}

int CData::GetCompanionPrintModeKind2(int printModeIndex) {
    return FindPrintModeIndex(FieldOf(&CCfgDat::GetPrintModeMediaId, printModeIndex),
                              FieldOf(&CCfgDat::GetPrintModeThirdVariant, printModeIndex));
}

// Despite its name, the result is a media table index: the item's two ids lead to a print mode,
// and that print mode to its media. FindItemForMediaAndColor compares it with GetMediaTypeIndex().
int CData::GetPrintModeForEntry(int itemIndex) {
    const int printMode = FindPrintModeIndex(FieldOf(&CCfgDat::GetItemMediaId, itemIndex),
                                             FieldOf(&CCfgDat::GetItemPrintModeId, itemIndex));
    return FindMediaTypeEntry(printMode);
}

int CData::FindMediaEntry() { return FindItemForMediaAndColor(GetItemId()); }

int CData::FindItemForMediaAndColor(int itemId) {
    int count = 0;
    GetItemCountB(&count);
    const int media = GetMediaTypeIndex();
    const int colorMode = GetColorModeWord();
    for (int i = 0; i < count; ++i) {
        if (FieldOf(&CCfgDat::GetItemRecordId, i) == itemId && GetPrintModeForEntry(i) == media &&
            FieldOf(&CCfgDat::GetItemColorMode, i) == colorMode)
            return i;
    }
    return 0;
}

// Over items [from, to): the given print-mode id when an item of the
// current media names it, else the first such item's.
int CData::PickItemPrintModeIdIn(int from, int to, int printModeId) {
    const int mediaId = GetMediaId();
    int first = -1;
    for (int i = from; i < to; ++i) {
        if (FieldOf(&CCfgDat::GetItemMediaId, i) != mediaId) continue;
        const int id = FieldOf(&CCfgDat::GetItemPrintModeId, i);
        if (id == printModeId) return id;
        if (first < 0) first = id;
    }
    return first < 0 ? 0 : first;
}

int CData::PickItemPrintModeId(int printModeId) {
    int count = 0;
    GetItemCountA(&count);
    return PickItemPrintModeIdIn(0, count, printModeId);
}

// Searches only the part of the item table between the two sums, whereas PickItemPrintModeId
// starts at item 0.
int CData::PickItemPrintModeIdFrom(int printModeId) {
    int from = 0, to = 0;
    GetItemCountSum2(&from);
    GetItemCountSum3(&to);
    return PickItemPrintModeIdIn(from, to, printModeId);
}

DWORD CData::GetPrintModeField() { return static_cast<DWORD>(FieldOf(&CCfgDat::GetPrintModeQuality, GetPrintModeIndex())); }

// Returns how many of four kinds the current variant offers and picks one through kind. Without
// kColorKinds it returns 0 with kind set to 3 and leaves flags untouched. Both pointers may be
// null.
int CData::GetColorKindCount(int wanted, int* kind, int* flags) {
    if (kind != nullptr) *kind = 3;
    if (!TestModelCapabilities(model_capabilities::kColorKinds)) return 0;
    const int variant = CurrentVariantIndex();
    int word = 0;
    switch (GetColorModeWord()) {
        case 0: word = FieldOf(&CCfgDat::GetPrintModeMonoBlockKinds, variant); break;
        case 2: word = FieldOf(&CCfgDat::GetPrintModeThirdBlockKinds, variant); break;
        default: word = FieldOf(&CCfgDat::GetPrintModeColorBlockKinds, variant); break;
    }
    // The low four bits say which kinds exist, the high four which one is the default. For 0x27,
    // kinds 0, 1 and 2 exist and 0x20 marks kind 1. With wanted 0x40 the result is kind 2, with
    // wanted 0 it is kind 1, and the count is 3 both times.
    const int f = word & 0xFF;
    int count = 0, chosen = -1, fallback = 0;
    for (int k = 0; k < 4; ++k) {
        if (!(f & (1 << k))) continue;
        ++count;
        if (wanted & (0x10 << k)) chosen = k;
        if (f & (0x10 << k)) fallback = k;
    }
    if (kind != nullptr) *kind = chosen >= 0 ? chosen : fallback;
    if (flags != nullptr) *flags = f;
    return count;
}

// An index out of range or a hidden record changes nothing. Media id and print-mode id are set
// together because GetPrintModeIndex needs the pair to find this record again.
void CData::SelectPrintModeRecord(int index) {
    if (index < 0 || index >= PrintModeCount() || !IsPrintModeVisible(index)) return;
    SetMediaId(FieldOf(&CCfgDat::GetPrintModeMediaId, index));
    SetPrintModeId(FieldOf(&CCfgDat::GetPrintModeRecordId, index));
}

// The alternative is in force before the settings are derived from it, so
// that they come from the alternative record itself.
int CData::CheckPrintModeRecord() {
    // Cleared first so that the lookup of the current record below follows the normal visibility
    // rule, and so that the flag stays 0 if no alternative is found.
    m_bAltPrintMode = 0;
    const int mediaId = GetMediaId();
    int alternative = 0;
    ReadPrintModeAlternative(GetPrintModeIndex(), &alternative);
    const int count = PrintModeCount();
    for (int i = 0; i < count; ++i) {
        // The records are compared directly rather than through FindPrintModeIndex, which would
        // skip a hidden alternative while the flag is 0 and could not report a miss, as it returns
        // 0 for that too.
        if (FieldOf(&CCfgDat::GetPrintModeMediaId, i) != mediaId || FieldOf(&CCfgDat::GetPrintModeRecordId, i) != alternative)
            continue;
        SetPrintModeId(alternative);
        m_bAltPrintMode = 1;
        RecomputeAfterLoad();
        return 1;
    }
    return 0;
}

void CData::SetAltPrintMode(int inForce) { m_bAltPrintMode = inForce != 0 ? 1 : 0; }

// Brings the settings that depend on the print mode back in line with it. The current media id,
// print-mode id and m_bAltPrintMode must be set before the call.
void CData::RecomputeAfterLoad() {
    ApplyPrintModeInkBits();
    ApplyInkOptionFlags(1);
    ApplyPrintModeFlag4(1);
    // The print mode's own options are applied only while the item choice is 0; the other steps
    // run in either case.
    if (GetItemChoice() == 0) ApplyPrintModeOptions();
    // Zeroed before it is filled, so ApplyDuplexRecord is not handed indeterminate bytes.
    BYTE options[kPrintModeOptionsSize] = {};
    GetPrintModeOptions(options);
    ApplyDuplexRecord(options);
}
