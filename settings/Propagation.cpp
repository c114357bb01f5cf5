// The setters of the settings object: each writes one setting and then
// re-derives every setting that depends on it, so that the record always
// describes a combination the model allows.
#include "Data.h"
#include "modeldata/CfgDatFlags.h"

using namespace cfgflags;

namespace {

// Change kinds that the setters raise.
enum ChangeKind {
    kOrientationChange = 0,
    kCorrectionChange = 7,
    kMultiPageChange = 8,
    kColorChange = 9,
    kSourceChange = 11,
    kPaperSizeChange = 12,
    kPaperIndexChange = 13,
    kOutputPaperChange = 14,
    kSourceIndexChange = 15,
};

// Duplex flags (byte 896).
constexpr DWORD kBooklet = 0x1;
constexpr DWORD kDuplexLayouts = 0x1 | 0x4 | 0x20 | 0x40;
constexpr DWORD kLayout32 = 0x20;
constexpr DWORD kMetricMargin = 0x10;

// Page-layout word (byte 888).
constexpr DWORD kOutputScaling = 0x1;
constexpr DWORD kFitBits = 0x2 | 0x4;
constexpr DWORD kPercentage = 0x8;

// Gamma values (times 100) of item 13.
constexpr int kGammaPresets[] = {160, 180, 200, 220, 240};
constexpr int kGammaPlain[] = {150, 180, 220};

int GammaAt(const int* table, int count, int index) { return index >= 0 && index < count ? table[index] : -1; }

}  // namespace

// ------------------------------------------------------------ plain setters

void CData::SetPosterOptions(DWORD bits) {
    SetPriv880(bits);
    RefreshDerived();
}

void CData::SetMultiPage(short value) {
    const int previous = GetPriv872();
    if (previous == value) return;
    SetPriv872(value);
    DispatchChange(kMultiPageChange, previous);
}

void CData::SetColorCorrection(int value) {
    if (GetPriv320() == value) return;
    SetPriv320(value);
    DispatchChange(kCorrectionChange, 0);
}

void CData::SetFitMode(int mode) {
    switch (mode) {
        case 0: SetPrivFlags884(1, 0); break;
        case 1: SetPrivFlags884(1, 1); break;
        case 2: SetPrivFlags884(2, 0); break;
        case 3: SetPrivFlags884(2, 1); break;
        default: break;
    }
    RecomputeDependentSettings();
    RefreshDerived();
}

void CData::SetPaperSize(short paperId) {
    CDevMode::SetPaperSize(paperId);
    ApplyPaperChange(kPaperSizeChange);
}

void CData::SetColorMode(int colorMode) {
    if (colorMode < 0 || colorMode > 2) return;
    SetColor(colorMode == 0 ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR);
    DispatchChange(kColorChange, colorMode);
}

void CData::SetOrientation(short orientation) {
    if (orientation != DMORIENT_PORTRAIT && orientation != DMORIENT_LANDSCAPE) return;
    CDevMode::SetOrientation(orientation);
    DispatchChange(kOrientationChange, orientation);
}

void CData::SetPaperListIndex(int index) {
    SetPriv322(index);
    ApplyPaperChange(kPaperIndexChange);
}

void CData::SetPaperSource(int sourceId, int user) {
    const int previous = GetDefaultSource();
    SetDefaultSource(sourceId);
    ApplySourceChange(kSourceChange, previous, user);
}

void CData::SetPaperSourceIndex(int index, int user) {
    const int previous = GetPriv324();
    if (previous == index) return;
    SetPriv324(index);
    ApplySourceChange(kSourceIndexChange, previous, user);
}

void CData::SetOutputPaperSize(int paperId) {
    SetPriv778(paperId);
    ApplyPaperChange(kOutputPaperChange);
}

void CData::SetOptionFlag256(int on) {
    SetPrivFlags456(256, on);
    RefreshDerived();
}

void CData::TogglePosterOptions(DWORD bits) {
    SetPriv880(GetPriv880() ^ bits);
    RecomputeResolution();
}

void CData::SetPosterOption(DWORD bits, int on) {
    const DWORD word = GetPriv880();
    SetPriv880(on == 1 ? word | bits : word & ~bits);
    RecomputeResolution();
}

void CData::SetPageOrder(int order) { SetPriv874(order); }

void CData::SetMargin(int margin) {
    int range[2];
    GetMarginRange(range);
    if (margin < range[0]) margin = range[0];
    if (margin > range[1]) margin = range[1];
    SetPriv902(margin);
}

void CData::SetOptionFlags472(DWORD value) {
    SetPriv472(value);
    RefreshDerived();
}

void CData::RefreshDerived() {
    RecomputeResolution();
    int pair[2];
    GetPrintAreaOrigin(pair);
}

void CData::ClearSpecialWord() { SetPriv368(0); }

// ------------------------------------------------------------ change kinds

void CData::DispatchChange(int kind, int value) {
    switch (kind) {
        case kOrientationChange: ApplyOrientationRules(); break;
        case kCorrectionChange: ApplyItemChange(4, 0); break;
        case kMultiPageChange: ApplyMultiPageRules(value); break;
        case kColorChange: ApplyItemChange(1, value); break;
        default: break;
    }
}

void CData::ApplyOrientationRules() {
    if (IsDuplexWithFlag1()) EnableBooklet();
    if (IsExtraOptionOn()) UpdateWatermarkRect();
    const int order = GetPriv874() & 0xF;
    const int multiPage = GetPriv872();
    if (IsOrientationMatchingPaper()) {
        if (order == 2 && multiPage == 2) SetPageOrder(0);
    } else if (order != 2 && multiPage == 2) {
        SetPageOrder(2);
    }
}

void CData::ApplyMultiPageRules(int previous) {
    const int m = GetPriv872();
    const int order = GetPriv874() & 0xF;
    if (m >= -3 && m <= -1) {
        SetPriv876(0);
        SetOptionFlag64(0);
        RecomputeResolution();
    } else if (m == 1) {
        SetOptionFlag64(0);
        if (previous == 2 && order == 2) SetPageOrder(0);
        SetPriv880(0);
        SetPriv876(0);
        CheckLayoutAgainstSource();
        RecomputeResolution();
    } else if (m == 2) {
        if (!IsOrientationMatchingPaper())
            SetPageOrder(2);
        else
            SetPageOrder(order == 1 || order == 3 ? 1 : 0);
        RecomputeResolution();
        CheckLayoutAgainstSource();
    } else if (m == 3) {
        if (previous == 2 && order == 2) SetPageOrder(0);
        RecomputeResolution();
        CheckLayoutAgainstSource();
    }
}

// Papers of kinds 2 and 3, and sources that print without margins, take
// neither multi-page nor poster printing.
void CData::CheckLayoutAgainstSource() {
    if (TestCurrentSourceA(0x10000)) SetWatermarkStyle(0);
    const int paperKind = GetPaperKind();
    const int outputKind = GetOutputPaperKind();
    int f = TestCurrentSourceA(source_a::kBorderlessLayoutFree);
    if (IsBorderlessAvailable() || IsBorderlessBlocked()) f = 0;
    if (f || paperKind == 2 || paperKind == 3 || outputKind == 2 || outputKind == 3) {
        SetOptionFlag64(0);
        SetPriv872(1);
        SetPriv880(0);
    }
    if (TestCurrentSourceA(source_a::kFixedOutputPaper)) SetPrivFlags888(kOutputScaling, 0);
}

// ------------------------------------------------------------ page layout

void CData::SetLayoutMode(int mode) {
    const DWORD before = GetPriv888();
    if (mode == 2 || mode == 8) {
        if (mode == 2) {
            SetPrivFlags888(kPercentage, 0);
            SetPrivFlags888(kFitBits, 1);
        } else {
            SetPrivFlags888(kFitBits, 0);
            SetPrivFlags888(kPercentage, 1);
        }
        if (!(before & kOutputScaling))
            SetPriv778(GetPaperSize());
        else if (!(before & (0x2 | kPercentage)))
            SelectLocaleOutputPaper();
        SetPrivFlags888(kOutputScaling, 1);
        if (TestCurrentSourceA(source_a::kBorderless) && IsMultiPageOn()) SetMultiPage(1);
    } else {
        SetPriv888(0);
        ResetLayout();
    }
    RecomputeResolution();
    CheckLayoutAgainstSource();
}

// Back to the document paper: 100 %, a paper the source can feed, and the
// output paper equal to it.
void CData::ResetLayout() {
    SetPriv892(100);
    int index = GetPriv322();
    const int builtIn = PaperTableCount();
    const DWORD bit = GetSourceBit();
    const bool available = index < builtIn ? IsPaperForSourceBits(index, bit) != 0
                                           : TestPaperFlags16(index - builtIn, bit) != 0;
    if (!available) SetPaperSize(static_cast<short>(GetPriv778()));
    SetPriv778(GetPaperSize());
    RecomputeResolution();
    ApplyOutputPaperFlags();
    if (IsDuplexWithFlag1()) EnableBooklet();
}

// ------------------------------------------------------------ duplex

void CData::UpdateDuplexDependents() {
    const int duplex = GetDuplex();
    if (duplex != DMDUP_VERTICAL && duplex != DMDUP_HORIZONTAL) {
        SetPrivFlags896(kDuplexLayouts, 0);
        SetCollate(DMCOLLATE_FALSE);
        return;
    }
    SetCollate(DMCOLLATE_TRUE);
    if (!(TestPrivFlags896(kLayout32) && GetOrientation() == DMORIENT_LANDSCAPE)) SetOptionFlag256(0);
    SetPrivFlags456(128, 0);
    if (IsMultiPageOn()) SetMultiPage(1);
    AdjustBindingEdge();
    if (GetDuplex() == DMDUP_HORIZONTAL)
        SetPriv900(IsBindingEdgeRight() && !IsBindingEdgeLeft() ? 1 : 0);
    else if (GetDuplex() == DMDUP_VERTICAL)
        SetPriv900(2);
    int range[2];
    GetMarginRange(range);
    const int margin = GetPriv902();
    if (margin < range[0] || margin > range[1]) {
        SetMargin(range[0]);
        SetPrivFlags896(kMetricMargin, IsMetricLocale());
    }
}

void CData::SetDuplex(short duplex) {
    int range[2];
    GetMarginRange(range);
    const int minimum = range[0];
    int d = duplex;
    if (d == GetDuplex()) {
        if (d != DMDUP_VERTICAL && d != DMDUP_HORIZONTAL) {
            SetPrivFlags896(kBooklet, 0);
            SetPrivFlags896(kDuplexLayouts, 0);
            return;
        }
        SetCollate(DMCOLLATE_TRUE);
        if (GetDuplex() == DMDUP_HORIZONTAL && IsBindingEdgeTop()) SetPriv900(0);
        if (GetDuplex() == DMDUP_VERTICAL) SetPriv900(2);
        return;
    }
    ApplyBorderlessConstraints();
    // A source that cannot print both sides keeps the request at simplex
    // too, or the value stored below would turn duplex on again. Simplex is
    // in the record before the layout is reset: an output paper that
    // refuses duplex asks for simplex again from there.
    if (TestCurrentSourceA(source_a::kFixedOutputPaper)) {
        PutDuplexField(DMDUP_SIMPLEX);
        SetLayoutMode(-2);
        SetMargin(minimum);
        d = DMDUP_SIMPLEX;
    }
    if (!TestCurrentSourceA(source_a::kDuplex) || !IsAutoDuplexAvailable(GetPriv324(), GetDuplexState())) {
        PutDuplexField(DMDUP_SIMPLEX);
        SetMargin(minimum);
        d = DMDUP_SIMPLEX;
    }
    int index = 0;
    const int output = GetPriv778();
    if ((GetPaperRecordA(0, output, &index) && TestDat1Flags20(index, paper::kNoDuplexKind1)) ||
        (GetPaperRecordB(0, output, &index) && TestPaperFlags20(index, paper::kNoDuplexKind1)))
        d = DMDUP_SIMPLEX;
    if (d == DMDUP_SIMPLEX || d == DMDUP_VERTICAL || d == DMDUP_HORIZONTAL) {
        PutDuplexField(d);
        if (d == DMDUP_SIMPLEX) SetMargin(minimum);
    } else {
        PutDuplexField(DMDUP_SIMPLEX);
        SetMargin(minimum);
    }
    if (IsDuplexWithFlag1()) {
        const int matching = IsOrientationMatchingPaper();
        if (matching && GetDuplex() == DMDUP_VERTICAL) PutDuplexField(DMDUP_HORIZONTAL);
        if (!matching && GetDuplex() == DMDUP_HORIZONTAL) PutDuplexField(DMDUP_VERTICAL);
    }
    UpdateDuplexDependents();
}

// A booklet binds on the side the orientation and the paper put it.
void CData::AdjustBindingEdge() {
    if (!IsDuplexWithFlag1()) return;
    bool changed = false;
    if (IsOrientationMatchingPaper()) {
        if (IsBindingEdgeTop()) {
            SetBindingEdgeLeft();
            changed = true;
        }
    } else if (IsBindingEdgeLeft() || IsBindingEdgeRight()) {
        SetBindingEdgeTop();
        changed = true;
    }
    if (!changed) return;
    int range[2];
    GetMarginRange(range);
    SetMargin(range[0]);
}

// ------------------------------------------------------------ settings block

void CData::LoadSettingsBlock(const BYTE* block) {
    if (block == nullptr) return;
    const bool keep408 = TestInfoFlags72(info72::kOptionByte408) != 0;
    const bool keep418 = TestInfoFlags72(info72::kKeepByte418) != 0;
    const int byte408 = GetPriv408(), byte418 = GetPriv418();
    SetPrivBlock328(block);
    if (keep408) SetPriv408(byte408);
    if (keep418) SetPriv418(byte418);
    SetColor(GetPriv340() != 0 ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME);
    SetMediaType(static_cast<DWORD>(GetPriv336()));
    ApplyItemChange(0, 0);
}

void CData::ApplyItemChange(int item, int value) {
    const auto flag = [&](DWORD bit) { SetPrivFlags428(bit, value != 0); };
    switch (item) {
        case 1: ApplyColorOrMediaChange(1, value); break;
        case 2:
            SelectItemByLevel(value == 2 || value == 3 ? value : 1, 2);
            RecomputeResolution();
            break;
        case 4: ApplyColorOrMediaChange(4, 0); break;
        case 5: ApplyColorOrMediaChange(5, value); break;
        case 7: ApplyColorAdjustMethod(value); break;
        case 8: SetPriv342(static_cast<WORD>(value)); break;
        case 9: SetPriv352(static_cast<short>(value)); break;
        case 10: SetPriv356(static_cast<short>(value)); break;
        case 11:
            if (value >= 0 && value <= 2) SetPriv364(value);
            break;
        case 12: SetPriv346(static_cast<WORD>(value)); break;
        case 13: {
            const bool presets = TestInfoFlags24(info24::kColorAdjustPresets) && GetPriv344() == 7;
            const int gamma = presets ? GammaAt(kGammaPresets, 5, value) : GammaAt(kGammaPlain, 3, value);
            if (gamma >= 0) SetPriv350(gamma);
            break;
        }
        case 14: ApplyPrintModeOption14(value); break;
        case 15: ApplyPrintModeOption15(value); break;
        case 16: ApplyPrintModeOption16(value); break;
        case 17: ApplyPrintModeOption17(value); break;
        case 18: flag(0x8); break;
        case 19: flag(0x100); break;
        case 20:
            SetPrivFlags428(0x200 | 0x400 | 0x800, 0);
            if (value == 0) SetPrivFlags428(0x200, 1);
            if (value == 1) SetPrivFlags428(0x400, 1);
            if (value == 2) SetPrivFlags428(0x800, 1);
            break;
        case 21: ApplyColorOrMediaChange(21, value); break;
        default: break;
    }
    // Whatever the item did, the print mode in force must exist.
    int printModes = 0;
    if (GetDat8Count(&printModes) && GetPrintModeIndex() >= printModes) {
        SetColorCorrection(1);
        ApplyItemRecord(0);
    }
}
