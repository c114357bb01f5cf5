// Rules that several items share: borderless sources, fit, the changes of
// source and paper with what follows them, media re-selection, quality
// lists, colour management, the bidirectional lock and the poster.
#include <algorithm>

#include "DataWrapperForPic.h"
#include "PicInternal.h"
#include "settings/Data.h"

namespace {

// Model information flags and record flags the rules read.
constexpr DWORD kInfoFitChoice = 0x800000;        // info word 20: fit by the model
constexpr DWORD kInfoSourceListFit = 16;          // info word 20
constexpr DWORD kInfoMarginChoice = 0x8000;       // info word 20
constexpr DWORD kInfoExtension = 512;             // info word 28
constexpr DWORD kSourceFitA = 0x20000;            // source word A
constexpr DWORD kSourceFitB = 256;                // source word B
constexpr DWORD kSourceMediaFitB = 0x4000;        // source word B
constexpr DWORD kMediaFitB = 64;                  // media word B
constexpr DWORD kMediaFitA = 0x200000;            // media word A
constexpr DWORD kPaperFitB = 1024;                // paper word B: field 46 decides

// The record of the paper in force: the private paper index, or for a
// user paper the record of the user-defined size.
int PaperIndexInForce(CDataWrapperForPic& w, CData& d, int* index) {
    if (d.IsUserPaperSelected()) return w.FindPaperIndex(kUserSizeId, true, index);
    *index = d.GetPriv322();
    return kPicOk;
}

}  // namespace

bool CDataWrapperForPic::IsBorderlessSource() {
    CData& d = *m_pSettings;
    const int s = d.GetPriv324();
    if (d.TestDat3Flags8(s, 0x400000)) return true;
    return d.TestInfoFlags28(kInfoExtension) && d.TestDat3Flags8(s, 0x40000);
}

// ------------------------------------------------------------ fit

int CDataWrapperForPic::ReadFitState(int* state) {
    CData& d = *m_pSettings;
    const int s = d.GetPriv324();
    const int m = d.GetMediaTypeIndex();
    if (d.TestDat3Flags12(s, kSourceFitB) || d.TestDat3Flags8(s, kSourceFitA)) {
        *state = 1;
        return kPicOk;
    }
    if (d.TestInfoFlags20(kInfoFitChoice)) {
        *state = 2;
        return kPicOk;
    }
    int paper = 0;
    PIC_TRY(PaperIndexInForce(*this, d, &paper));
    if (!(d.TestDat3Flags12(s, kSourceMediaFitB) && d.TestDat6Flags12(m, kMediaFitB)) &&
        d.TestDat1Flags20(paper, kPaperFitB)) {
        int option = 0;
        if (!d.GetDat1Field46(paper, &option)) return kPicOtherFailure;
        if (option == 1) {
            *state = 2;
            return kPicOk;
        }
        if (option != 0 && option != 3) {
            *state = 1;
            return kPicOk;
        }
    }
    *state = 1;
    if (d.TestPrivFlags884(2)) {
        const bool kept = d.TestInfoFlags28(kInfoExtension) && d.TestDat3Flags8(s, 0x40000) &&
                          d.TestDat3Flags12(s, 4 | 16) &&
                          d.TestDat6Flags8(d.FindMediaTypeIndexById(d.GetPriv336()), kMediaFitA);
        *state = kept ? 1 : 2;
    }
    return kPicOk;
}

int CDataWrapperForPic::FitChoices() {
    CData& d = *m_pSettings;
    const int s = d.GetPriv324();
    const int m = d.GetMediaTypeIndex();
    int bits = 0;
    if (d.TestDat3Flags12(s, kSourceFitB) || d.TestDat3Flags8(s, kSourceFitA)) {
        bits = 1;
    } else if (d.TestInfoFlags20(kInfoFitChoice)) {
        bits = 2;
    } else if (d.TestDat3Flags12(s, kSourceMediaFitB) && d.TestDat6Flags12(m, kMediaFitB)) {
        bits = 3;
    } else {
        int paper = 0, papers = 0;
        if (!d.GetPaperRecordA(2, d.GetPriv778(), &paper) && !d.GetPaperRecordA(2, kUserSizeId, &paper)) {
            d.GetDat1Count(&papers);
            paper = papers - 1;
        }
        if (d.TestDat1Flags20(paper, kPaperFitB)) {
            int option = -1;
            if (!d.GetDat1Field46(paper, &option)) option = -1;
            bits = option == 0 || option == 3 ? 3 : option == 1 ? 2 : option == 2 ? 1 : 0;
        } else if (d.TestDat6Flags8(m, kMediaFitA)) {
            bits = 1;
        } else if (d.TestInfoFlags20(kInfoSourceListFit)) {
            bits = d.IsSourceInList(d.GetDefaultSource()) ? 2 : 3;
        } else {
            bits = 1;
        }
    }
    int field = 0;
    d.GetDat3Field8(s, &field);
    if ((field & 0xF00) == 0x100 || (field & 0xF00) == 0x200) bits |= 4;
    return bits;
}

int CDataWrapperForPic::FitCapabilities() {
    CData& d = *m_pSettings;
    int sources = 0, media = 0, papers = 0;
    d.GetDat3Count(&sources);
    d.GetDat6Count(&media);
    d.GetDat1Count(&papers);
    const bool modelFit = d.TestInfoFlags20(kInfoFitChoice) != 0;
    int bits = modelFit ? 2 : 0;
    bool sourceWithout = false;
    for (int s = 0; s < sources; ++s) {
        if (d.TestDat3Flags8(s, kSourceFitA) || d.TestDat3Flags12(s, kSourceFitB))
            bits |= 1;
        else
            sourceWithout = true;
        if ((bits & 1) && sourceWithout) break;
    }
    bool mediaFree = false;
    for (int m = 0; m < media; ++m) {
        if (d.TestDat6Flags8(m, kMediaFitA))
            bits |= 1;
        else if (d.TestInfoFlags20(kInfoSourceListFit))
            mediaFree = true;
        if (d.TestDat6Flags12(m, kMediaFitB)) {
            bits |= 1 | 2;
            break;
        }
    }
    for (int p = 0; p < papers; ++p) {
        if (d.TestDat1Flags20(p, kPaperFitB)) {
            int option = 0;
            d.GetDat1Field46(p, &option);
            if (option == 0 || option == 3) bits |= 1 | 2;
            if (option == 1) bits |= 2;
            if (option == 2) bits |= 1;
        } else if (!modelFit && sourceWithout && mediaFree) {
            bits |= 1 | 2;
            break;
        }
    }
    for (int s = 0; s < sources; ++s) {
        int field = 0;
        d.GetDat3Field8(s, &field);
        if ((field & 0xF00) == 0x100 || (field & 0xF00) == 0x200) bits |= 4;
    }
    return bits;
}

int CDataWrapperForPic::RederiveFit() {
    CData& d = *m_pSettings;
    const int s = d.GetPriv324();
    if (d.TestDat3Flags8(s, kSourceFitA) || d.TestDat3Flags12(s, kSourceFitB)) {
        d.SetFitMode(2);
        return kPicOk;
    }
    if (d.TestInfoFlags20(kInfoFitChoice)) {
        d.SetFitMode(3);
        return kPicOk;
    }
    if (d.TestInfoFlags28(kInfoExtension)) {
        const int source = d.GetDefaultSource();
        if (d.IsMediaOrSourceSpecial(source)) {
            d.SetFitMode(2);
            return kPicOk;
        }
        if (d.IsSourceInList(source)) {
            d.SetFitMode(3);
            return kPicOk;
        }
        if (d.TestDat6Flags8(d.GetMediaTypeIndex(), kMediaFitA)) {
            d.SetFitMode(2);
            return kPicOk;
        }
    }
    int paper = 0;
    PIC_TRY(PaperIndexInForce(*this, d, &paper));
    if (d.TestDat1Flags20(paper, kPaperFitB)) {
        int option = 0;
        d.GetDat1Field46(paper, &option);
        if (option == 1) d.SetFitMode(3);
        if (option == 2) d.SetFitMode(2);
    }
    return kPicOk;
}

// ------------------------------------------------------------ source and paper changes

void CDataWrapperForPic::ApplyMediaLayoutRule() {
    CData& d = *m_pSettings;
    if (d.TestDat6Flags8(d.GetMediaTypeIndex(), 512)) d.SetLayoutFlag4(0);
}

int CDataWrapperForPic::ApplySourceChange(int sourceId) {
    CData& d = *m_pSettings;
    const int previous = d.GetDefaultSource();
    d.SetPaperSource(sourceId, 1);
    PIC_TRY(RederiveFit());
    PIC_TRY(ReselectMedia(sourceId));
    if (d.TestInfoFlags20(kInfoMarginChoice) && sourceId != previous) d.ApplyPaperMarginChoice();
    const int s = d.GetPriv324();
    if (d.TestDat3Flags8(s, 0x2000000)) ApplyCutMode(1);
    if (d.TestDat3Flags8(s, 0x4000 | 0x80000)) {
        d.SetPrivFlags472(1, 0);
        d.SetPrivFlags468(64, 0);
        d.SetPrivFlags468(32, 0);
        d.SetPrivFlags468(256, 0);
        d.SetPrivFlags472(2, 0);
    }
    ApplyMediaLayoutRule();
    if (d.TestDat3Flags8(s, 0x2000)) d.SetLayoutMode(-2);
    if (!d.TestDat3Flags8(s, 0x100000)) d.SetDuplex(static_cast<short>(DMDUP_SIMPLEX));
    d.RecomputeDependentSettings();
    d.RefreshDerived();
    return kPicOk;
}

int CDataWrapperForPic::ReselectMedia(int sourceId) {
    CData& d = *m_pSettings;
    const int m = d.GetMediaTypeIndex();
    const int color = d.GetPriv340();
    const DWORD bit = SourceLowBit(d.FindSourceIndexByBin(sourceId));
    int mediaSources = 0, modeSources = 0;
    if (!d.GetDat6Field4(m, &mediaSources)) return kPicReadFailed;
    if (static_cast<DWORD>(mediaSources) & bit) {
        const bool refused = d.TestDat3Flags8(d.FindSourceIndexByBin(sourceId), 0x400000) &&
                             d.TestDat6Flags8(m, 0x10000) && color == 0;
        if (!d.GetDat8Field16(d.GetPrintModeIndex(), &modeSources)) return kPicReadFailed;
        if (!refused && (static_cast<DWORD>(modeSources) & bit)) return kPicOk;
    }
    PicValueList allowed;
    PIC_TRY(ValuesFromListFunction<int>(
        allowed, [&](int* out, int capacity, int* count) { return ListMedia(out, capacity, count, false); }));
    int media = static_cast<int>(d.GetMediaType());
    if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), media) == allowed.end()) media = allowed.front();
    int index = 0;
    PIC_TRY(FindMediaIndex(media, &index));
    d.ApplyItemChange(5, index);
    return kPicOk;
}

int CDataWrapperForPic::ApplyPaperChange(int paperId, const int* userSize) {
    CData& d = *m_pSettings;
    d.SetPaperSize(static_cast<short>(paperId));
    int index = 0;
    PIC_TRY(FindPaperIndex(paperId, true, &index));
    d.SetPaperListIndex(index);
    int size[2] = {};
    if (!d.GetDat1Qword8(index, size, sizeof size)) return kPicReadFailed;
    int width = 0, length = 0;
    PIC_TRY(PicMulDiv(&width, size[0], 254, 360));
    PIC_TRY(PicMulDiv(&length, size[1], 254, 360));
    d.SetPaperLength(length);
    d.SetPaperWidth(width);
    if (paperId == kUserSizeId && userSize != nullptr) {
        d.SetPriv776(1);
        d.SetPaperSize(static_cast<short>(kUserSizeId));
        const bool fits = userSize[0] <= 0x7FFF && userSize[1] <= 0x7FFF;
        d.SetPaperLength(fits ? userSize[0] : 0);
        d.SetPaperWidth(fits ? userSize[1] : 0);
        d.SetFields(fits ? d.GetFields() | DM_PAPERLENGTH | DM_PAPERWIDTH
                         : d.GetFields() & ~static_cast<DWORD>(DM_PAPERLENGTH | DM_PAPERWIDTH));
        const int pair[2] = {userSize[1], userSize[0]};
        d.SetPriv768Pair(pair);
    }
    int flags = 0;
    PIC_TRY(GetPaperFlags(paperId, &flags));
    if (flags & kPicPaperLowerBits) {
        d.SetLayoutMode(-2);
    } else if (flags & kPicPaperUpperBits) {
        d.SetLayoutMode(2);
        d.SetOutputPaperSize(d.GetPriv778());
    }
    d.RecomputeMediaDefaults();
    ApplyMediaLayoutRule();
    return RederiveFit();
}

int CDataWrapperForPic::ApplyUserPaperChange(int paperId) {
    CData& d = *m_pSettings;
    d.SetPaperSize(static_cast<short>(paperId));
    int index = 0, papers = 0;
    PIC_TRY(FindUserPaperIndex(paperId, true, &index));
    d.GetDat1Count(&papers);
    d.SetPaperListIndex(papers + index);
    int size[2] = {};
    if (!d.GetPaperQword8(index, size, sizeof size)) return kPicReadFailed;
    if (!d.TestPaperFlags4(index, 1)) {
        PIC_TRY(PicMulDiv(&size[0], size[0], 254, 100));
        PIC_TRY(PicMulDiv(&size[1], size[1], 254, 100));
    }
    d.SetPaperLength(size[1]);
    d.SetPaperWidth(size[0]);
    d.SetLayoutMode(-2);
    d.RecomputeMediaDefaults();
    ApplyMediaLayoutRule();
    return RederiveFit();
}

// ------------------------------------------------------------ quality

int CDataWrapperForPic::ScanQuality(bool full) {
    CData& d = *m_pSettings;
    m_scanValues.clear();
    m_bScanAll = full ? 1 : 0;
    m_nScanColor = d.GetPriv340();
    m_nScanMedia = static_cast<int>(d.GetMediaType());
    m_dwScanSourceBit = d.GetSourceBit();
    int entries = 0;
    d.GetItemCountAB(&entries);
    for (int i = 0; i < entries; ++i) {
        if (!d.GetItemField8(i, &m_nEntryMedia) || !d.GetItemField12(i, &m_nEntryColor)) return kPicReadFailed;
        if (!m_bScanAll && (m_nEntryMedia != m_nScanMedia || m_nEntryColor != m_nScanColor ||
                            !d.TestItemFlags96(i, m_dwScanSourceBit)))
            continue;
        int kind = 0, value = -1;
        d.GetItemField124(i, &kind);
        if (kind == 0 || kind == 6) {
            int level = -1;
            d.GetItemField2(i, &level);
            value = level == 0 || level == 1 ? 3 : level == 2 ? 2 : level == 3 ? 1 : -1;
        } else if (kind == 1 && d.TestItemFlag112(i)) {
            int key = 0;
            d.GetItemField0(i, &key);
            value = key == 15 ? 5 : key == 6 ? 4 : -1;
        }
        if (value < 0) continue;
        if (m_bTextMode && value == m_nWantedValue && m_nFoundTextId < 0) PIC_TRY(QualityTextIdOf(i, kind, &m_nFoundTextId));
        if (std::find(m_scanValues.begin(), m_scanValues.end(), value) == m_scanValues.end()) m_scanValues.push_back(value);
    }
    std::sort(m_scanValues.begin(), m_scanValues.end());
    return kPicOk;
}

int CDataWrapperForPic::QualityTextIdOf(int entry, int kind, int* textId) {
    static const int kTextIds[5][2] = {{1700, 1710}, {1701, 1700}, {1702, 1712}, {1703, 1713}, {1704, 1714}};
    CData& d = *m_pSettings;
    if (kind == 1) {
        int key = 0;
        d.GetItemField0(entry, &key);
        *textId = 1600 + key;
        return kPicOk;
    }
    int type = 0, level = 0;
    d.GetItemField4(entry, &type);
    d.GetItemField2(entry, &level);
    if (level < 0 || level > 3) return kPicNotAllowed;
    if (level == 0 || type < 0 || type > 4) {
        *textId = 0;
        return kPicOk;
    }
    *textId = kTextIds[type][level == 1 ? 0 : 1];
    return kPicOk;
}

int CDataWrapperForPic::FindQualityTextId(int wanted, int* textId) {
    if (m_pSettings == nullptr) return kPicNoSettings;
    if (textId == nullptr) return kPicNotAllowed;
    return PicGuarded([&] {
        m_bTextMode = 1;
        m_nWantedValue = wanted;
        m_nFoundTextId = -1;
        const int result = ScanQuality(false);
        m_bTextMode = 0;
        PIC_TRY(result);
        if (m_nFoundTextId < 0) return kPicNotAllowed;
        *textId = m_nFoundTextId;
        return kPicOk;
    });
}

// ------------------------------------------------------------ colour management

// The item entry the model gives for the current settings by default: its
// pair (field 16, field 18).
int CDataWrapperForPic::FindDefaultEntry(int* pair) {
    CData& d = *m_pSettings;
    const int media = d.GetPriv336(), color = d.GetPriv340(), level = d.GetPriv330();
    const int kind = d.GetPriv328(), printMode = d.GetPriv334();
    const DWORD bit = d.GetSourceBit();
    int firstCount = 0, secondCount = 0;
    d.GetItemCountA(&firstCount);
    d.GetItemCountB(&secondCount);
    auto field = [&](int (CCfgDat::*get)(int, int*), int i) {
        int v = 0;
        return (d.*get)(i, &v) ? v : -1;
    };
    auto matches = [&](int i) {
        return field(&CCfgDat::GetItemField8, i) == media && field(&CCfgDat::GetItemField12, i) == color &&
               d.TestItemFlags96(i, bit);
    };
    // The entry of the lowest level below 4 (the first of equals) among
    // those that pass, or -1.
    auto lowestLevel = [&](auto passes) {
        int found = -1, best = 4;
        for (int i = 0; i < firstCount; ++i) {
            if (!matches(i) || !passes(i)) continue;
            const int l = field(&CCfgDat::GetItemField2, i);
            if (l < best) {
                best = l;
                found = i;
            }
        }
        return found;
    };
    auto firstSecond = [&](auto passes) {
        for (int i = firstCount; i < firstCount + secondCount; ++i)
            if (matches(i) && d.TestItemFlag112(i) && passes(i)) return i;
        return -1;
    };
    int found = -1;
    if (d.GetPriv320() == 1) {
        for (int i = 0; i < firstCount && found < 0; ++i)
            if (matches(i) && field(&CCfgDat::GetItemField2, i) == level) found = i;
    } else if (d.GetPriv320() == 0 && d.GetPriv452() == 1) {
        found = firstSecond([&](int i) { return field(&CCfgDat::GetItemField0, i) == kind; });
    }
    if (found < 0) {
        auto samePrintMode = [&](int i) { return field(&CCfgDat::GetItemField6, i) == printMode; };
        found = lowestLevel(samePrintMode);
        if (found < 0) found = firstSecond(samePrintMode);
        if (found < 0) found = lowestLevel([](int) { return true; });
    }
    if (found < 0) return kPicReadFailed;
    pair[0] = field(&CCfgDat::GetItemField16, found);
    pair[1] = field(&CCfgDat::GetItemField18, found);
    return kPicOk;
}

int CDataWrapperForPic::ColorManagementValue(int type, int kind, int* value) {
    *value = -1;
    if (type == 2) *value = 4;
    if (type == 4) *value = 2;
    if (type != 0) return kPicOk;
    switch (kind) {
        case 3: *value = 2; return kPicOk;
        case 6: *value = 3; return kPicOk;
        case 8: *value = 6; return kPicOk;
        case 10: *value = 7; return kPicOk;
        case 0:
        case 1:
        case 2:
        case 4:
        case 5: {
            PicValueList extended;
            PIC_TRY(ListColorManagement(PIC_ITEM_COLORMANAGEMENTEX, extended, false));
            *value = std::find(extended.begin(), extended.end(), 5) != extended.end() ? 5 : 1;
            return kPicOk;
        }
        default: return kPicOk;
    }
}

int CDataWrapperForPic::ReadColorManagement(int item, int* value, bool defaultMode) {
    CData& d = *m_pSettings;
    if (ColorItem() != 1) {
        *value = 1;
        return kPicOk;
    }
    int pair[2] = {d.GetPriv344(), d.GetPriv346()};
    if (defaultMode) PIC_TRY(FindDefaultEntry(pair));
    PIC_TRY(ColorManagementValue(pair[0], pair[1], value));
    if (!defaultMode && item == PIC_ITEM_COLORMANAGEMENT && (*value < 1 || *value > 5)) *value = -1;
    return kPicOk;
}

int CDataWrapperForPic::ListColorManagement(int item, PicValueList& list, bool full) {
    CData& d = *m_pSettings;
    list.clear();
    if (!full && ColorItem() != 1) {
        list = {1};
        return kPicOk;
    }
    PicValueList working = {1, 5};
    DWORD correction = 0, adjustment = 0;
    int (CCfgDat::*const corrections[])(int, int*) = {&CCfgDat::GetDat8Field134, &CCfgDat::GetDat8Field70,
                                                       &CCfgDat::GetDat8Field198};
    int (CCfgDat::*const adjustments[])(int, int*) = {&CCfgDat::GetDat8Field140, &CCfgDat::GetDat8Field76,
                                                       &CCfgDat::GetDat8Field204};
    auto collect = [&](int record, int colorMode) {
        int c = 0, a = 0;
        if (!(d.*corrections[colorMode])(record, &c) || !(d.*adjustments[colorMode])(record, &a)) return false;
        correction |= static_cast<WORD>(c);
        adjustment |= static_cast<WORD>(a);
        return true;
    };
    if (full) {
        int modes = 0;
        if (!d.GetDat8Count(&modes)) return kPicReadFailed;
        for (int p = 0; p < modes; ++p)
            for (int colorMode = 0; colorMode < 3; ++colorMode)
                if (!collect(p, colorMode)) return kPicReadFailed;
    } else {
        const int printMode = d.GetPrintModeIndex();
        const int colorMode = d.GetPriv340();
        const int record = colorMode == 1   ? d.GetCompanionPrintModeColor(printMode)
                           : colorMode == 2 ? d.GetCompanionPrintModeKind2(printMode)
                                            : d.GetCompanionPrintModeMono(printMode);
        if (!collect(record, colorMode == 1 || colorMode == 2 ? colorMode : 0)) return kPicReadFailed;
    }
    static const PicValueMask kCorrections[] = {{4, 2}, {2, 256}};
    static const PicValueMask kAdjustments[] = {{5, 1 | 2 | 4 | 16 | 32}, {2, 8}, {3, 64}, {7, 1024}, {6, 256}};
    AppendValuesForBits(working, correction, kCorrections, std::size(kCorrections));
    AppendValuesForBits(working, adjustment, kAdjustments, std::size(kAdjustments));
    for (int v : working)
        if (item == PIC_ITEM_COLORMANAGEMENTEX || (v >= 1 && v <= 5)) list.push_back(v);
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return kPicOk;
}

int CDataWrapperForPic::ApplyColorManagement(int item, int value) {
    CData& d = *m_pSettings;
    if (ColorItem() != 1) return kPicOk;
    if (item == PIC_ITEM_COLORMANAGEMENT && (value < 1 || value > 5)) return kPicNotAllowed;
    if (value == 1) PIC_TRY(ReadColorManagement(PIC_ITEM_COLORMANAGEMENTEX, &value, true));
    bool reset = false;
    int type = -1, kind = -1;
    switch (value) {
        case 1:
        case 5: reset = true; break;
        case 2: kind = 3; break;
        case 3: kind = 6; break;
        case 4: type = 2; break;
        case 6: kind = 8; break;
        case 7:
            reset = true;
            kind = 10;
            break;
        default: return kPicNotAllowed;
    }
    if (reset) {
        d.SetPriv370(d.GetPriv370() & ~2);
        d.SetColorCorrection(0);
        d.SetPriv344(0);
        d.SetColorCorrectionByMode();
        d.SetCmModeFive();
    }
    if (type >= 0) {
        d.SetPriv344(type);
        d.SetICMMethod(DMICMMETHOD_DRIVER);
        d.SetColorCorrectionByMode();
        d.SetColorCorrection(0);
        d.SetCmModeFive();
    }
    if (kind >= 0) {
        if (kind == 8) {
            int (CCfgDat::*const fields[])(int, int*) = {&CCfgDat::GetDat8Field144, &CCfgDat::GetDat8Field80,
                                                          &CCfgDat::GetDat8Field208};
            const int colorMode = d.GetPriv340();
            if (colorMode < 0 || colorMode > 2 || !(d.*fields[colorMode])(d.GetPrintModeIndex(), &kind))
                return kPicReadFailed;
        }
        int writtenType = 0;
        if (kind == 3) {
            writtenType = 4;
        } else if (kind == 6 || kind == 8 || kind == 9) {
            d.SetPriv372(0);
            d.SetPriv374(0);
            d.SetPriv376(0);
            d.SetPriv378(0);
            d.SetPriv380(0);
            d.SetPriv382(0);
        }
        d.SetPriv344(writtenType);
        d.SetPriv346(kind);
        d.SetColorCorrection(0);
        d.SetCmModeFive();
    }
    return kPicOk;
}

// ------------------------------------------------------------ bidirectional printing

int CDataWrapperForPic::IsBidirectionalAdjustable(bool* adjustable) {
    CData& d = *m_pSettings;
    *adjustable = false;
    if (d.TestDat3Flags12(d.GetPriv324(), 512)) return kPicOk;
    const int printMode = d.GetPrintModeIndex();
    int value = 0, read = 0;
    switch (d.GetPriv340()) {
        case 1: read = d.GetDat8Field56(d.GetCompanionPrintModeColor(printMode), &value); break;
        case 2: read = d.GetDat8Field184(d.GetCompanionPrintModeKind2(printMode), &value); break;
        default: read = d.GetDat8Field120(d.GetCompanionPrintModeMono(printMode), &value); break;
    }
    if (!read) return kPicReadFailed;
    *adjustable = value == 0 || value == 3;
    return kPicOk;
}

// ------------------------------------------------------------ poster

bool CDataWrapperForPic::HasPosterCapability() {
    CData& d = *m_pSettings;
    int sources = 0, papers = 0;
    d.GetDat3Count(&sources);
    d.GetDat1Count(&papers);
    bool source = false, paper = false;
    for (int s = 0; s < sources && !source; ++s) source = !d.TestDat3Flags8(s, 0x1000);
    for (int p = 0; p < papers && !paper; ++p) {
        int kind = 0;
        paper = d.GetDat1Field6(p, &kind) && kind != 2 && kind != 3;
    }
    return source && paper;
}

int CDataWrapperForPic::PosterDivisionBits() {
    CData& d = *m_pSettings;
    if (d.TestDat3Flags8(d.GetPriv324(), 0x1000) && d.IsBorderlessAvailable() != 1 && d.IsBorderlessBlocked() != 1)
        return 0;
    const int paperKind = d.GetPaperKind(), outputKind = d.GetOutputPaperKind();
    if (paperKind == 2 || paperKind == 3 || outputKind == 2 || outputKind == 3) return 0;
    if (d.IsDuplexOn() == 1) return 0;
    switch (d.GetPosterLimitForPaper()) {
        case -3: return 7;
        case -2: return 3;
        case -1: return 1;
        default: return 0;
    }
}

int CDataWrapperForPic::PosterMask() {
    switch (m_pSettings->GetPriv872()) {
        case -1: return 0x000F;
        case -2: return 0x01FF;
        case -3: return 0xFFFF;
        default: return 0;
    }
}
