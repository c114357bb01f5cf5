// The setters of the settings object: each writes one setting and then
// re-derives every setting that depends on it, so that the record always
// describes a combination the model allows.
#include "Data.h"
#include "modeldata/CfgDatFlags.h"

using namespace cfgflags;

namespace {

// Change kinds that the setters raise.
enum ChangeKind {
    // Kinds 0, 7, 8 and 9 go to DispatchChange, 12 to 14 to ApplyPaperChange, and 11 and 15 to
    // ApplySourceChange. A kind from the last two groups would fall through DispatchChange without
    // effect.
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

// Gamma values (times 100) of item 13.
constexpr int kGammaPresets[] = {160, 180, 200, 220, 240};
// The same index can name different gammas in the two tables: index 2 is 200 among the presets but
// 220 here.
constexpr int kGammaPlain[] = {150, 180, 220};

// An index outside the table gives -1, which the caller takes as "leave the gamma alone".
int GammaAt(const int* table, int count, int index) { return index >= 0 && index < count ? table[index] : -1; }

}  // namespace

// ------------------------------------------------------------ plain setters

void CData::SetPosterOptions(DWORD bits) {
    SetPosterFlags(bits);
    RefreshDerived();
}

// The old word has to be read before the new one is stored, because the rules need both: they read
// the new value from the record and get the old one as an argument.
void CData::SetMultiPage(short value) {
    const int previous = GetMultiPageWord();
    if (previous == value) return;
    SetMultiPageWord(value);
    DispatchChange(kMultiPageChange, previous);
}

// The dispatched value is 0 because the rules receive no choice from here; the new one is already
// in the record when they run.
void CData::SetColorCorrection(int value) {
    if (GetItemChoice() == value) return;
    SetItemChoice(value);
    DispatchChange(kCorrectionChange, 0);
}

// Modes 0 and 1 switch one option off and on, modes 2 and 3 the other, so each call leaves the
// other pair's option as it was. An unknown mode changes no option but still recomputes.
void CData::SetFitMode(int mode) {
    switch (mode) {
        case 0: ChangePrintOptions(dmflags::print_options::kEvenSides, 0); break;
        case 1: ChangePrintOptions(dmflags::print_options::kEvenSides, 1); break;
        case 2: ChangePrintOptions(dmflags::print_options::kRotatedMargins, 0); break;
        case 3: ChangePrintOptions(dmflags::print_options::kRotatedMargins, 1); break;
        default: break;
    }
    RecomputeDependentSettings();
    RefreshDerived();
}

void CData::SetPaperSize(short paperId) {
    // The base class stores the id. Without the qualifier this call would resolve to this very
    // method and recurse without end.
    CDevMode::SetPaperSize(paperId);
    ApplyPaperChange(kPaperSizeChange);
}

// Modes 1 and 2 both store DMCOLOR_COLOR; only the dispatched value keeps them apart. A mode
// outside 0 to 2 is ignored.
void CData::SetColorMode(int colorMode) {
    if (colorMode < 0 || colorMode > 2) return;
    SetColor(colorMode == 0 ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR);
    DispatchChange(kColorChange, colorMode);
}

// The orientation must be stored before the dispatch, since ApplyOrientationRules takes no
// argument and works from the record.
void CData::SetOrientation(short orientation) {
    if (orientation != DMORIENT_PORTRAIT && orientation != DMORIENT_LANDSCAPE) return;
    CDevMode::SetOrientation(orientation);
    DispatchChange(kOrientationChange, orientation);
}

void CData::SetPaperListIndex(int index) {
    SetPaperIndex(index);
    ApplyPaperChange(kPaperIndexChange);
}

// Unlike SetPaperSourceIndex, this does not stop when the source is unchanged, so the source rules
// run again for the same id.
void CData::SetPaperSource(int sourceId, int user) {
    const int previous = GetDefaultSource();
    SetDefaultSource(sourceId);
    ApplySourceChange(kSourceChange, previous, user);
}

void CData::SetPaperSourceIndex(int index, int user) {
    const int previous = GetSourceTableIndex();
    if (previous == index) return;
    SetSourceTableIndex(index);
    ApplySourceChange(kSourceIndexChange, previous, user);
}

void CData::SetOutputPaperSize(int paperId) {
    SetOutputPaper(paperId);
    ApplyPaperChange(kOutputPaperChange);
}

void CData::SetPageReversed(int on) {
    ChangeOptionFlags(dmflags::option::kReversed, on);
    RefreshDerived();
}

void CData::TogglePosterOptions(DWORD bits) {
    // Bits that are set become clear and the reverse: flags 5 toggled with 3 give 6.
    SetPosterFlags(GetPosterFlags() ^ bits);
    RecomputeResolution();
}

// Only the value 1 sets the bits; any other value, 2 included, clears them.
void CData::SetPosterOption(DWORD bits, int on) {
    const DWORD word = GetPosterFlags();
    SetPosterFlags(on == 1 ? word | bits : word & ~bits);
    RecomputeResolution();
}

void CData::SetPageOrder(int order) { SetPageOrderWord(order); }

// A margin outside the current range moves to the nearer end instead of being refused, so callers
// may pass a minimum they read earlier.
void CData::SetMargin(int margin) {
    int range[2];
    GetMarginRange(range);
    if (margin < range[0]) margin = range[0];
    if (margin > range[1]) margin = range[1];
    SetBindingMargin(margin);
}

void CData::SetSourceOptionsAndRefresh(DWORD value) {
    SetSourceOptions(value);
    RefreshDerived();
}

void CData::RefreshDerived() {
    RecomputeResolution();
    int pair[2];
    GetPrintAreaOrigin(pair);
}

void CData::ClearSpecialWord() { SetSpecialWord(0); }

// ------------------------------------------------------------ change kinds

void CData::DispatchChange(int kind, int value) {
    // The meaning of value depends on the kind: the previous word for multi-page, the new mode for
    // colour, and unused for orientation and correction.
    switch (kind) {
        case kOrientationChange: ApplyOrientationRules(); break;
        case kCorrectionChange: ApplyItemChange(settings_item::kColorCorrection, 0); break;
        case kMultiPageChange: ApplyMultiPageRules(value); break;
        case kColorChange: ApplyItemChange(settings_item::kColorMode, value); break;
        default: break;
    }
}

void CData::ApplyOrientationRules() {
    if (IsBookletDuplex()) EnableBooklet();
    if (IsExtraOptionOn()) UpdateWatermarkRect();
    const int order = GetPageOrderWord() & 0xF;
    const int multiPage = GetMultiPageWord();
    // With two pages per sheet, order 2 goes with an orientation that does not match the paper.
    // Starting from order 1, a turn away from the paper gives 2 and a turn back gives 0, so the
    // original 1 is not restored.
    if (IsOrientationMatchingPaper()) {
        if (order == 2 && multiPage == 2) SetPageOrder(0);
    } else if (order != 2 && multiPage == 2) {
        SetPageOrder(2);
    }
}

// Expects the new word to be in the record already; previous serves only to notice that the
// two-page layout is being left. Values without a branch, such as 0, change nothing.
void CData::ApplyMultiPageRules(int previous) {
    const int m = GetMultiPageWord();
    const int order = GetPageOrderWord() & 0xF;
    // The poster flags survive for these negative values, whereas a plain single page clears them
    // below.
    if (m >= -3 && m <= -1) {
        SetMultiPageAux(0);
        SetOptionFlag64(0);
        RecomputeResolution();
    } else if (m == 1) {
        SetOptionFlag64(0);
        // Order 2 is dropped when leaving the two-page layout; orders 1 and 3 are kept.
        if (previous == 2 && order == 2) SetPageOrder(0);
        SetPosterFlags(0);
        SetMultiPageAux(0);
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
    // Either borderless state cancels only the source's own reason for the reset; the paper kinds
    // tested next still force it.
    if (IsBorderlessAvailable() || IsBorderlessBlocked()) f = 0;
    if (f || paperKind == 2 || paperKind == 3 || outputKind == 2 || outputKind == 3) {
        SetOptionFlag64(0);
        // The word is written directly: SetMultiPage would dispatch the multi-page rules, which
        // call back into this check.
        SetMultiPageWord(1);
        SetPosterFlags(0);
    }
    if (TestCurrentSourceA(source_a::kFixedOutputPaper)) ChangeLayoutFlags(dmflags::layout::kOutputPaper, 0);
}

// ------------------------------------------------------------ page layout

void CData::SetLayoutMode(int mode) {
    // The choice of output paper below depends on the flags as they were, so they are read before
    // either scaling flag changes.
    const dmflags::LayoutWord before = GetLayoutFlags();
    if (mode == 2 || mode == 8) {
        // Fit to page and percentage exclude each other, so one is switched off before the other
        // is switched on.
        if (mode == 2) {
            ChangeLayoutFlags(dmflags::layout::kPercentage, 0);
            ChangeLayoutFlags(dmflags::layout::kFitToPage, 1);
        } else {
            ChangeLayoutFlags(dmflags::layout::kFitToPage, 0);
            ChangeLayoutFlags(dmflags::layout::kPercentage, 1);
        }
        // Three cases: without an output paper it starts as the document paper; with one but no
        // scaling the locale picks it; with scaling already on, the chosen paper stays.
        if (!(before & dmflags::layout::kOutputPaper))
            SetOutputPaper(GetPaperSize());
        else if (!(before & dmflags::layout::kScaled))
            SelectLocaleOutputPaper();
        ChangeLayoutFlags(dmflags::layout::kOutputPaper, 1);
        if (TestCurrentSourceA(source_a::kBorderless) && IsMultiPageOn()) SetMultiPage(1);
    } else {
        // Any other mode, such as the -2 that SetDuplex passes, ends scaling: all layout flags go
        // and ResetLayout restores the paper.
        SetLayoutFlags(dmflags::LayoutWord{});
        ResetLayout();
    }
    RecomputeResolution();
    CheckLayoutAgainstSource();
}

// Back to the document paper: 100 %, a paper the source can feed, and the
// output paper equal to it.
void CData::ResetLayout() {
    SetScalePercent(100);
    int index = GetPaperIndex();
    const int builtIn = PaperTableCount();
    const DWORD bit = GetSourceBit();
    // Indexes run through the built-in papers first and then the user's: with 40 built-in papers,
    // index 42 is user paper 2.
    const bool available = index < builtIn ? IsPaperForSourceBits(index, bit) != 0
                                           : TestUserPaperSourceMask(index - builtIn, bit) != 0;
    // The output paper becomes the document paper when the source cannot feed the current one.
    // This must precede the next line, which overwrites the output paper.
    if (!available) SetPaperSize(static_cast<short>(GetOutputPaper()));
    SetOutputPaper(GetPaperSize());
    RecomputeResolution();
    ApplyOutputPaperFlags();
    if (IsBookletDuplex()) EnableBooklet();
}

// ------------------------------------------------------------ duplex

void CData::UpdateDuplexDependents() {
    const int duplex = GetDuplex();
    // Anything but two-sided printing drops the booklet and layout flags together with collation,
    // and leaves the margin alone.
    if (duplex != DMDUP_VERTICAL && duplex != DMDUP_HORIZONTAL) {
        ChangeDuplexFlags(dmflags::duplex::kBookletAndLayouts, 0);
        SetCollate(DMCOLLATE_FALSE);
        return;
    }
    SetCollate(DMCOLLATE_TRUE);
    if (!(TestDuplexFlags(dmflags::duplex::kLayoutState3) && GetOrientation() == DMORIENT_LANDSCAPE)) SetPageReversed(0);
    ChangeOptionFlags(128, 0);
    // Two-sided printing set here falls back to one page per sheet; going through SetMultiPage
    // lets the page order and poster flags follow.
    if (IsMultiPageOn()) SetMultiPage(1);
    AdjustBindingEdge();
    if (GetDuplex() == DMDUP_HORIZONTAL)
        SetBindingEdgeWord(IsBindingEdgeRight() && !IsBindingEdgeLeft() ? 1 : 0);
    else if (GetDuplex() == DMDUP_VERTICAL)
        SetBindingEdgeWord(2);
    // The range is read only after the binding edge is settled. A margin still inside it is kept;
    // otherwise it drops to the low end and its unit flag is set from the locale.
    int range[2];
    GetMarginRange(range);
    const int margin = GetBindingMargin();
    if (margin < range[0] || margin > range[1]) {
        SetMargin(range[0]);
        ChangeDuplexFlags(dmflags::duplex::kMetricMargin, IsMetricLocale());
    }
}

void CData::SetDuplex(short duplex) {
    int range[2];
    GetMarginRange(range);
    const int minimum = range[0];
    int d = duplex;
    // An unchanged value skips the constraint checks. This also ends a nested request for simplex
    // raised by the layout reset below, because simplex is already stored by then.
    if (d == GetDuplex()) {
        if (d != DMDUP_VERTICAL && d != DMDUP_HORIZONTAL) {
            ChangeDuplexFlags(dmflags::duplex::kBookletAndLayouts, 0);
            return;
        }
        SetCollate(DMCOLLATE_TRUE);
        if (GetDuplex() == DMDUP_HORIZONTAL && IsBindingEdgeTop()) SetBindingEdgeWord(0);
        if (GetDuplex() == DMDUP_VERTICAL) SetBindingEdgeWord(2);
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
    if (!TestCurrentSourceA(source_a::kDuplex) || !IsAutoDuplexAvailable(GetSourceTableIndex(), GetDuplexState())) {
        PutDuplexField(DMDUP_SIMPLEX);
        SetMargin(minimum);
        d = DMDUP_SIMPLEX;
    }
    // The output paper is looked up in two record sets, the second only if the first does not rule
    // duplex out; a forbidding flag in either forces simplex.
    int index = 0;
    const int output = GetOutputPaper();
    if ((GetPaperRecordA(0, output, &index) && TestPaperRecordFlags(index, paper::kNoDuplexKind1)) ||
        (GetPaperRecordB(0, output, &index) && TestUserPaperFlags(index, paper::kNoDuplexKind1)))
        d = DMDUP_SIMPLEX;
    // A value outside the three DMDUP constants is stored as simplex.
    if (d == DMDUP_SIMPLEX || d == DMDUP_VERTICAL || d == DMDUP_HORIZONTAL) {
        PutDuplexField(d);
        if (d == DMDUP_SIMPLEX) SetMargin(minimum);
    } else {
        PutDuplexField(DMDUP_SIMPLEX);
        SetMargin(minimum);
    }
    // A booklet needs the horizontal value when the orientation matches the paper and the vertical
    // one otherwise. The field is swapped directly, without going through SetDuplex again.
    if (IsBookletDuplex()) {
        const int matching = IsOrientationMatchingPaper();
        if (matching && GetDuplex() == DMDUP_VERTICAL) PutDuplexField(DMDUP_HORIZONTAL);
        if (!matching && GetDuplex() == DMDUP_HORIZONTAL) PutDuplexField(DMDUP_VERTICAL);
    }
    UpdateDuplexDependents();
}

// A booklet binds on the side the orientation and the paper put it.
void CData::AdjustBindingEdge() {
    if (!IsBookletDuplex()) return;
    bool changed = false;
    // With a matching orientation only a top edge is moved, to the left; a right edge stays.
    // Otherwise left and right both become top.
    if (IsOrientationMatchingPaper()) {
        if (IsBindingEdgeTop()) {
            SetBindingEdgeLeft();
            changed = true;
        }
    } else if (IsBindingEdgeLeft() || IsBindingEdgeRight()) {
        SetBindingEdgeTop();
        changed = true;
    }
    // The margin returns to its minimum only if the edge really moved.
    if (!changed) return;
    int range[2];
    GetMarginRange(range);
    SetMargin(range[0]);
}

// ------------------------------------------------------------ settings block

void CData::LoadSettingsBlock(const BYTE* block) {
    if (block == nullptr) return;
    SetSettingsBlockKeepingOptionBytes(block);
    // The public colour and media fields are derived from the block just stored, so they must be
    // set after it.
    SetColor(GetColorModeWord() != 0 ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME);
    SetMediaType(static_cast<DWORD>(GetMediaId()));
    ApplyItemChange(0, 0);
}

void CData::ApplyItemChange(int item, int value) {
    const auto flag = [&](DWORD bit) { ChangeInkOptions(bit, value != 0); };
    switch (item) {
        case settings_item::kColorMode: ApplyColorOrMediaChange(1, value); break;
        case settings_item::kQualityLevel:
            // Levels other than 2 and 3 are treated as 1.
            SelectItemByLevel(value == 2 || value == 3 ? value : 1, 2);
            RecomputeResolution();
            break;
        case settings_item::kColorCorrection: ApplyColorOrMediaChange(4, 0); break;
        case settings_item::kMedia: ApplyColorOrMediaChange(5, value); break;
        case settings_item::kColorAdjustMethod: ApplyColorAdjustMethod(value); break;
        case settings_item::kPrintModeOption: SetPrintModeOption(static_cast<WORD>(value)); break;
        case settings_item::kOptionWord9: SetOptionWord9(static_cast<short>(value)); break;
        case settings_item::kOptionWord10: SetOptionWord10(static_cast<short>(value)); break;
        case settings_item::kSpecialMode:
            if (value >= 0 && value <= 2) SetSpecialMode(value);
            break;
        case settings_item::kCorrectionMethod: SetCorrectionMethod(static_cast<WORD>(value)); break;
        case settings_item::kGamma: {
            // The value is an index, not a gamma. Index 3 gives 220 with the presets, but lies
            // past the plain table and leaves the gamma unchanged.
            const bool presets = TestModelCapabilities(model_capabilities::kColorAdjustPresets) && GetColorAdjustMethod() == 7;
            const int gamma = presets ? GammaAt(kGammaPresets, 5, value) : GammaAt(kGammaPlain, 3, value);
            if (gamma >= 0) SetGamma(gamma);
            break;
        }
        case settings_item::kInkOption1: ApplyPrintModeOption14(value); break;
        case settings_item::kInkOption4: ApplyPrintModeOption15(value); break;
        case settings_item::kInkOption2: ApplyPrintModeOption16(value); break;
        case settings_item::kSecondKey: ApplyPrintModeOption17(value); break;
        case settings_item::kInkOption8: flag(dmflags::ink::kOption8); break;
        case settings_item::kInkOption100: flag(0x100); break;
        case settings_item::kColorKind:
            // All kinds are cleared first so that at most one stays set; a value outside 0 to 2
            // leaves none.
            ChangeInkOptions(dmflags::ink::kColorKinds, 0);
            if (value == 0) ChangeInkOptions(dmflags::ink::kColorKind0, 1);
            if (value == 1) ChangeInkOptions(dmflags::ink::kColorKind1, 1);
            if (value == 2) ChangeInkOptions(dmflags::ink::kColorKind2, 1);
            break;
        case settings_item::kColorModeInPrintMode: ApplyColorOrMediaChange(21, value); break;
        default: break;
    }
    // Whatever the item did, the print mode in force must exist.
    int printModes = 0;
    // Valid indexes end one below the count; if the count cannot be read, the mode is left as it
    // is.
    if (GetPrintModeRecordCount(&printModes) && GetPrintModeIndex() >= printModes) {
        // This comes back into ApplyItemChange through the dispatcher. The recursion ends because
        // SetColorCorrection returns at once when the choice is already 1.
        SetColorCorrection(1);
        ApplyItemRecord(0);
    }
}
