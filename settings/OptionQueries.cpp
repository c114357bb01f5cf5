// Option, flag and capability queries of the settings object, and the
// single option bits it sets.
#include <cstring>

#include "Data.h"
#include "Units.h"
#include "modeldata/CfgDatFlags.h"

using namespace cfgflags;

namespace {

// Binding-margin ranges of the two units, in their units.
constexpr int kMetricMinimum = 30, kMetricMaximum = 300;
// Hundredths of an inch for the same lengths as the metric bounds: 3.0 mm is 11.8 hundredths,
// rounded to 12, and 30.0 mm is 118. Changing one pair means changing the other.
constexpr int kInchMinimum = 12, kInchMaximum = 118;

// Asked for both the paper and the output paper by the two borderless checks below; a match on
// either one decides the result whatever the source flags say.
bool IsPaperKindWithoutLayouts(int kind) { return kind == 2 || kind == 3; }

}  // namespace

// The comparison is made in tenths of a millimetre for both units, and only the result is
// converted. A margin below the minimum leaves the full range, one inside it raises the lower
// bound, and one above it collapses the range to a single value. In metric units, 20 tenths gives
// 30 to 300, 50 gives 50 to 300, and 350 gives 350 to 350.
void BindingMarginRange(int margin, int metric, int* range) {
    range[0] = metric ? kMetricMinimum : kInchMinimum;
    range[1] = metric ? kMetricMaximum : kInchMaximum;
    const int tenths = MmFrom360(margin);
    if (tenths < kMetricMinimum) return;
    if (tenths <= kMetricMaximum) {
        range[0] = metric ? tenths : HundredthsInchFromMm(tenths);
        return;
    }
    // Both bounds move here, since raising only the lower one would leave it above the upper one.
    range[0] = range[1] = metric ? tenths : HundredthsInchFromMm(tenths);
}

// ------------------------------------------------------------ duplex

int CData::IsDuplexOn() {
    const int duplex = GetDuplex();
    return duplex == DMDUP_VERTICAL || duplex == DMDUP_HORIZONTAL ? 1 : 0;
}

int CData::IsBookletDuplex() { return IsDuplexOn() && TestDuplexFlags(dmflags::duplex::kBooklet) ? 1 : 0; }

int CData::IsDuplexWithoutBooklet() { return IsDuplexOn() && !TestDuplexFlags(dmflags::duplex::kBooklet) ? 1 : 0; }

int CData::IsDuplexWithLayoutFlag() { return IsDuplexOn() && TestDuplexFlags(dmflags::duplex::kLayoutState2 | dmflags::duplex::kLayoutState3) ? 1 : 0; }

// Layout bits may stay set while duplex is off, so the duplex field is checked first. State 3 is
// tested before state 2 and wins if both bits are set; duplex with neither bit is state 1.
int CData::GetDuplexState() {
    if (!IsDuplexOn()) return 0;
    if (TestDuplexFlags(dmflags::duplex::kLayoutState3)) return 3;
    return TestDuplexFlags(dmflags::duplex::kLayoutState2) ? 2 : 1;
}

// State 0 changes the duplex field and leaves the layout bits to IsDuplexOn's check in the
// readers. A state outside 0 to 3 changes nothing.
void CData::SetDuplexState(int state) {
    switch (state) {
        case 0: SetDuplex(DMDUP_SIMPLEX); return;
        case 1:
        case 2:
        case 3:
            SetDuplex(DMDUP_VERTICAL);
            // The old bits go before a new one is set. Going from state 3 to state 2 without this
            // would leave the state 3 bit on, and GetDuplexState would still answer 3.
            ChangeDuplexFlags(dmflags::duplex::kBookletAndLayouts, 0);
            if (state == 2) ChangeDuplexFlags(dmflags::duplex::kLayoutState2, 1);
            if (state == 3) ChangeDuplexFlags(dmflags::duplex::kLayoutState3, 1);
            return;
        default: return;
    }
}

int CData::GetDuplexSubState() {
    if (!IsDuplexOn() || !TestDuplexFlags(dmflags::duplex::kLayoutState3)) return 0;
    return TestDuplexFlags(dmflags::duplex::kLayoutState3Second) ? 2 : 1;
}

// The result tells whether the state 3 bit is set, not whether anything changed: a sub-state other
// than 1 or 2 leaves the bit alone and still gives 1. Unlike the getter, this does not ask whether
// duplex is on.
int CData::SetDuplexSubState(int subState) {
    if (!TestDuplexFlags(dmflags::duplex::kLayoutState3)) return 0;
    if (subState == 1) ChangeDuplexFlags(dmflags::duplex::kLayoutState3Second, 0);
    if (subState == 2) ChangeDuplexFlags(dmflags::duplex::kLayoutState3Second, 1);
    return 1;
}

int CData::IsDuplexKindSupported(int kind) {
    switch (kind) {
        case 1: return TestModelFeatures(model_features::kDuplexKind1);
        case 2: return TestModelLayoutOptions(model_layout_options::kDuplexKind2);
        case 3: return TestModelLayoutOptions(model_layout_options::kDuplexKind3);
        default: return 0;
    }
}

// Only a stored value of exactly 1 counts as on; a value that cannot be read, or any other number,
// counts as off.
int CData::IsDuplexInfoOn() {
    DWORD value = 0;
    return ReadWhole(kRegDuplexInfo, &value, sizeof value) && value == 1 ? 1 : 0;
}

// Stops at the first source that lacks the bit. An empty source table gives 0.
int CData::HasSourceWithoutFlag800000() {
    const int count = SourceCount();
    for (int s = 0; s < count; ++s)
        if (!TestSourceFlagsA(s, 0x800000)) return 1;
    return 0;
}

// A current source that has the bit still counts as off in one case: duplex state 3 with landscape
// orientation.
int CData::IsSourceFlag800000Off() {
    if (!TestCurrentSourceA(0x800000)) return 1;
    return GetDuplexState() == 3 && GetOrientation() == DMORIENT_LANDSCAPE ? 1 : 0;
}

void CData::SetDuplexLayoutState2(int on) { ChangeDuplexFlags(dmflags::duplex::kLayoutState2, on); }

int CData::GetBindingEdge() { return GetBindingEdgeWord(); }

int CData::IsBindingEdgeLeft() { return IsDuplexOn() && GetBindingEdgeWord() == 0 ? 1 : 0; }
int CData::IsBindingEdgeRight() { return IsDuplexOn() && GetBindingEdgeWord() == 1 ? 1 : 0; }
int CData::IsBindingEdgeTop() { return IsDuplexOn() && GetBindingEdgeWord() == 2 ? 1 : 0; }

// The three edge setters store the edge word together with the duplex value that belongs to it:
// left and right go with DMDUP_HORIZONTAL, top with DMDUP_VERTICAL. The resolution is recomputed
// last, after both values are in place.
void CData::SetBindingEdgeLeft() {
    SetBindingEdgeWord(0);
    PutDuplexField(DMDUP_HORIZONTAL);
    RecomputeResolution();
}

void CData::SetBindingEdgeRight() {
    SetBindingEdgeWord(1);
    PutDuplexField(DMDUP_HORIZONTAL);
    RecomputeResolution();
}

void CData::SetBindingEdgeTop() {
    SetBindingEdgeWord(2);
    PutDuplexField(DMDUP_VERTICAL);
    RecomputeResolution();
}

// Stores the current edge again through its setter, so that the duplex field agrees with the edge
// word. The edge checks answer 0 while duplex is off, so a call in that state falls through to the
// left edge and passes DMDUP_HORIZONTAL on; NormalizeDuplex therefore calls this only with duplex
// on.
void CData::ApplyBindingEdge() {
    if (IsBookletDuplex()) ChangeDuplexFlags(dmflags::duplex::kBooklet, 0);
    if (IsBindingEdgeRight())
        SetBindingEdgeRight();
    else if (IsBindingEdgeTop())
        SetBindingEdgeTop();
    else
        SetBindingEdgeLeft();
    UpdateDuplexDependents();
}

// The booklet bit alone does not make IsBookletDuplex answer 1; duplex must be on as well. Page
// reversal and the multi-page setting are reset before the binding edge is adjusted, and the
// dependents are updated last so that they see the final values.
void CData::EnableBooklet() {
    ChangeDuplexFlags(dmflags::duplex::kBooklet, 1);
    SetPageReversed(0);
    SetMultiPage(1);
    AdjustBindingEdge();
    UpdateDuplexDependents();
}

void CData::NormalizeDuplex() {
    if (IsDuplexWithLayoutFlag()) SetDuplexLayoutState2(0);
    if (IsDuplexOn()) {
        // Must come before the switch to simplex. With duplex already off, a right or top edge
        // would no longer be recognised and would be replaced by the left one, and the edge setter
        // would write a duplex value again.
        ApplyBindingEdge();
        SetDuplex(DMDUP_SIMPLEX);
    }
    if (TestModelHardware(model_hardware::kSourceChecks)) {
        SetCollate(DMCOLLATE_FALSE);
        SetPageReversed(0);
        // 0x80 is the bit that IsOptionFlag128On reads.
        ChangeOptionFlags(0x80, 0);
    }
}

int CData::IsCollateOn() { return GetCollate() == DMCOLLATE_TRUE ? 1 : 0; }

// The margin at the binding edge, as the print area gives the output
// paper's margins for duplex printing, decides the lower bound.
void CData::GetMarginRange(int* range) {
    // Booklet printing passes a margin of 0, which is below the minimum and so gives the full
    // range. Otherwise the margin is picked from the output paper by binding edge and page
    // rotation, and BindingMarginRange turns it into the bounds. A null range is ignored.
    if (range == nullptr) return;
    const int metric = IsMetricUnits();
    if (IsBookletDuplex()) {
        BindingMarginRange(0, metric, range);
        return;
    }
    int margins[4] = {};
    ComputePaperMargins(1, GetOutputPaper(), margins);
    const int multiPage = GetMultiPageWord();
    const int orientation = GetOrientation();
    // True when the page lies turned by a quarter on the paper: landscape does that, and a
    // multi-page word of 2 adds another quarter turn. Landscape with 2 therefore cancels out, and
    // portrait with 2 is turned.
    const bool r = (orientation == DMORIENT_LANDSCAPE && multiPage != 2) ||
                   (orientation == DMORIENT_PORTRAIT && multiPage == 2);
    // For a turned page each edge moves one place on in this order: left reads the top margin, top
    // the right one and right the bottom one. Landscape with a multi-page word of 1 and the left
    // edge thus uses margins[1].
    enum { kLeft, kTop, kRight, kBottom };
    int margin;
    switch (GetBindingEdgeWord()) {
        case 1: margin = margins[r ? kBottom : kRight]; break;
        case 2: margin = margins[r ? kRight : kTop]; break;
        default: margin = margins[r ? kTop : kLeft]; break;
    }
    BindingMarginRange(margin, metric, range);
}

// ------------------------------------------------------------ option bits

int CData::IsPageReversed() { return TestOptionFlags(dmflags::option::kReversed); }

// The bit is changed before RefreshDerived so that the refresh works from the new value. The
// result is 1 in every case.
int CData::SetPageReversedAndRefresh(int on) {
    ChangeOptionFlags(dmflags::option::kReversed, on);
    RefreshDerived();
    return 1;
}

int CData::IsOptionFlag64On() { return TestOptionFlags(64); }
void CData::SetOptionFlag64(int on) { ChangeOptionFlags(64, on); }
int CData::IsOptionFlag128On() { return TestOptionFlags(128); }
int CData::IsOptionFlag16On() { return TestOptionFlags(16); }
int CData::IsOptionFlag32On() { return TestOptionFlags(32); }
// Acts as an exclusive or: reversed paper and reversed output cancel each other. This relies on
// TestOptionFlags giving the same nonzero result for either bit.
int CData::IsPageRotated180() { return TestOptionFlags(dmflags::option::kOutputPaperReversed) != TestOptionFlags(dmflags::option::kReversed) ? 1 : 0; }
int CData::IsJobOptionUnknown256On() { return TestJobOptions(dmflags::JobOptionWord{256}); }

void CData::SetOptionWordBit2(int on) { ChangeOptionWord(2, on); }
void CData::SetOptionWordBit4(int on) { ChangeOptionWord(dmflags::option_word::kRollMode, on); }
void CData::SetOptionWordBit32(int on) { ChangeOptionWord(32, on); }
void CData::SetOptionWordBit64(int on) { ChangeOptionWord(64, on); }
// The B setters go through ChangeSourceOptions, a different call from the one the setters above
// use, so equal bit numbers in the two groups are not the same option.
void CData::SetOptionWordB1(int on) { ChangeSourceOptions(1, on); }
void CData::SetOptionWordB2(int on) { ChangeSourceOptions(2, on); }
void CData::SetOptionWordB8(int on) { ChangeSourceOptions(8, on); }

// Bit 256 of word 468 holds the inverse of the option.
void CData::SetOptionFlag256Exclusive(int on) {
    // Acts only when the stored state differs from the wanted one. A real change also clears bits
    // 32 and 64, the ones SetOptionWordBit32 and SetOptionWordBit64 write; asking for the state
    // already held leaves them as they are.
    const int bit = TestOptionWord(256);
    if ((on == 0 && !bit) || (on != 0 && bit)) {
        ChangeOptionWord(256, on == 0 ? 1 : 0);
        ChangeOptionWord(32 | 64, 0);
    }
}

int CData::IsExtraOptionOn() { return TestWatermarkStyleWord(1); }
int CData::IsSpecialOn() { return GetSpecialMode() != 0 ? 1 : 0; }
// Only negative words count here. A positive word such as the 2 tested in GetMarginRange gives 0,
// in this query and in the two below.
int CData::IsMultiPageOn() { return GetMultiPageWord() < 0 ? 1 : 0; }

// The result is the square of what GetMultiPageCount gives for the same word: -1 is 4 and 2, -2 is
// 9 and 3, -3 is 16 and 4.
int CData::GetMultiPageCode() {
    switch (GetMultiPageWord()) {
        case -3: return 16;
        case -2: return 9;
        case -1: return 4;
        default: return 0;
    }
}

int CData::GetMultiPageCount() {
    switch (GetMultiPageWord()) {
        case -3: return 4;
        case -2: return 3;
        case -1: return 2;
        default: return 0;
    }
}

// ------------------------------------------------------------ settings mode

int CData::IsCmModeZero() { return GetSettingsMode() == 0 ? 1 : 0; }
int CData::IsCmModeOneOrFour() { return GetSettingsMode() == 1 || GetSettingsMode() == 4 ? 1 : 0; }
int CData::IsCmModeTwo() { return GetSettingsMode() == 2 ? 1 : 0; }
int CData::IsCmModeFive() { return GetSettingsMode() == 5 ? 1 : 0; }
void CData::SetCmModeZero() { SetSettingsMode(0); }
void CData::SetCmModeOne() { SetSettingsMode(1); }
void CData::SetCmModeTwo() { SetSettingsMode(2); }
void CData::SetCmModeThree() { SetSettingsMode(3); }
void CData::SetCmModeFour() { SetSettingsMode(4); }
void CData::SetCmModeFive() { SetSettingsMode(5); }

// ------------------------------------------------------------ capabilities

int CData::HasPlaten() { return TestModelCapabilities(model_capabilities::kPlatenA | model_capabilities::kPlatenB); }
int CData::HasToolKind5() { return TestModelCapabilities(model_capabilities::kToolKind5A | model_capabilities::kToolKind5B); }
int CData::HasSingleAdjustValue() { return TestModelCapabilities(model_capabilities::kSingleAdjustValue); }
int CData::IsCutterDefault() { return TestModelHardware(model_hardware::kCutterDefault); }
int CData::IsBorderlessSupported() { return TestModelLayoutOptions(model_layout_options::kBorderless); }

// Cannot be 1 together with IsBorderlessBlocked, since the two need opposite states of the
// source's borderless bit. Both need the borderless-layout bit, so a source without that bit is
// neither available nor blocked.
int CData::IsBorderlessAvailable() {
    return IsBorderlessSupported() && TestCurrentSourceA(source_a::kBorderless) && !TestLayoutFlags(dmflags::layout::kScaled) &&
                   GetSourceWord() != 1 && TestCurrentSourceB(source_b::kBorderlessLayout)
               ? 1
               : 0;
}

int CData::IsBorderlessBlocked() {
    return !TestCurrentSourceA(source_a::kBorderless) && TestCurrentSourceB(source_b::kBorderlessLayout) ? 1 : 0;
}

// The source's layout-free bit counts only while borderless is neither available nor blocked.
// Paper kinds 2 and 3 give 1 regardless.
int CData::IsBorderlessAllowedForMedia() {
    int e = TestCurrentSourceA(source_a::kBorderlessLayoutFree);
    if (IsBorderlessAvailable() || IsBorderlessBlocked()) e = 0;
    return e || IsPaperKindWithoutLayouts(GetPaperKind()) || IsPaperKindWithoutLayouts(GetOutputPaperKind()) ? 1 : 0;
}

// Differs from IsBorderlessAllowedForMedia in when the layout-free bit is dropped: here the
// multi-page word must also be negative. With borderless available, that bit set and no negative
// word, the query gives 0 while this still resets the layout.
void CData::ApplyBorderlessConstraints() {
    int e = TestCurrentSourceA(source_a::kBorderlessLayoutFree);
    if ((IsBorderlessAvailable() || IsBorderlessBlocked()) && IsMultiPageOn()) e = 0;
    if (e || IsPaperKindWithoutLayouts(GetPaperKind()) || IsPaperKindWithoutLayouts(GetOutputPaperKind())) {
        SetMultiPage(1);
        SetOptionFlag64(0);
    }
}

// ------------------------------------------------------------ colour

int CData::GetColorAdjustValue(int number) { return ReadColorAdjustment(*this, number); }

void CData::SetColorAdjustValue(int number, int value) { WriteColorAdjustment(*this, number, value); }

// Starts from 3 for colour mode 0 and 6 for any other mode, then adds 0x100 for mode 1 under the
// listed methods. Mode 1 with adjust method 2 gives 0x106; an ICM method of 2 takes the bit away
// again and leaves 6, so that check must stay last.
int CData::GetColorModeFlags() {
    const int colorMode = GetColorModeWord();
    int flags = colorMode != 0 ? 6 : 3;
    const int method = GetColorAdjustMethod();
    if (colorMode == 1 && ((method == 0 && GetCorrectionMethod() == 0) || method == 2)) flags |= 0x100;
    if (GetICMMethod() == 2) flags &= ~0x100;
    return flags;
}

// The second and third profile intents follow only in colour management mode 2. In other modes
// they keep what SetColorIntentB and SetColorIntentC gave them.
void CData::SetColorIntent(int intent) {
    SetProfileIntent1(intent);
    SetICMIntent(static_cast<DWORD>(intent));
    if (GetColorManagementMode() == 2) {
        SetProfileIntent2(intent);
        SetProfileIntent3(intent);
    }
}

void CData::SetColorIntentB(int intent) { SetProfileIntent2(intent); }
void CData::SetColorIntentC(int intent) { SetProfileIntent3(intent); }

int CData::IsCorrectionMode6Or8Or9() {
    const int choice = GetCorrectionMethod();
    return choice == 6 || choice == 8 || choice == 9 ? 1 : 0;
}

// Decided in three steps, each reached only if the one before leaves it open: colour mode, adjust
// method, then correction method. The correction method matters only for adjust methods 0 and 2,
// so correction method 8 under adjust method 6 is never looked at, although both lead to 2.
int CData::GetSheetFeedKind() {
    const int colorMode = GetColorModeWord();
    if (colorMode == 2 || colorMode == 0) return 1;
    const int method = GetColorAdjustMethod();
    if (method != 0 && method != 2) return method == 6 ? 2 : 1;
    switch (GetCorrectionMethod()) {
        case 6: case 10: return 0;
        case 8: case 9: return 2;
        default: return 1;
    }
}

// ------------------------------------------------------------ registry words

int CData::GetCutterInfo(DWORD* value) {
    // A stored registry value wins over the model. Without one, the model's default is given only
    // if the model has the cutter-info bit; when the result is 0, the caller's value is left
    // untouched.
    if (value == nullptr) return 0;
    DWORD read = 0;
    if (ReadWhole(kRegCutterInfo, &read, sizeof read)) {
        *value = read;
        return 1;
    }
    if (!TestModelHardware(model_hardware::kCutterInfo)) return 0;
    *value = static_cast<DWORD>(TestModelHardware(model_hardware::kCutterDefault));
    return 1;
}

// Shares its registry value with GetSilentModeEx; the two differ only in the model bit used when
// nothing can be read. Once a value is stored, both return it and neither model bit counts.
int CData::GetSilentMode() {
    DWORD value = 0;
    return ReadWhole(kRegSilent, &value, sizeof value) ? static_cast<int>(value)
                                                       : TestModelFeatures(model_features::kSilentDefault);
}

int CData::GetSilentModeEx() {
    DWORD value = 0;
    return ReadWhole(kRegSilent, &value, sizeof value) ? static_cast<int>(value)
                                                       : TestModelLayoutOptions(model_layout_options::kSilentDefaultEx);
}

// Gives the registry result code, where ERROR_SUCCESS means stored, so a zero here is not a
// failure as it is in many methods of this class.
int CData::SetSilentMode(DWORD value) { return RegWritePortValue(kRegSilent, &value, sizeof value, kViewDefault); }

// Writes the model's default as an ordinary value rather than removing the stored one, so
// GetSilentModeEx reads it too from then on.
int CData::SetSilentModeToDefault() {
    return SetSilentMode(static_cast<DWORD>(TestModelFeatures(model_features::kSilentDefault)));
}

int CData::SetSilentModeToDefaultEx() {
    return SetSilentMode(static_cast<DWORD>(TestModelLayoutOptions(model_layout_options::kSilentDefaultEx)));
}

// ------------------------------------------------------------ records

// Media value A and the record-kept option stay when the model says so.
void CData::SetSettingsBlockKeepingOptionBytes(const BYTE* block) {
    const bool keepA = TestModelItemOptionBytes(model_item_option_bytes::kMediaAdjustA) != 0;
    const bool keepOption = TestModelItemOptionBytes(model_item_option_bytes::kRecordKeptOption) != 0;
    // Read before SetSettingsBlock replaces the block; afterwards the getters would give the new
    // block's values.
    const int keptA = GetMediaAdjustA(), keptOption = GetRecordKeptOption();
    SetSettingsBlock(block);
    if (keepA) SetMediaAdjustA(keptA);
    if (keepOption) SetRecordKeptOption(keptOption);
}

// If the record cannot be fetched, the current settings stay as they were.
void CData::ApplyItemRecord(int index) {
    BYTE record[sizeof(SettingsBlock)];
    if (!GetItemRecord(index, record, sizeof record)) return;
    SetSettingsBlockKeepingOptionBytes(record);
}

void CData::ApplyUserSetting(int settingIndex) {
    BYTE setting[kUserSettingSize];
    if (!CopyUserSetting(settingIndex, setting)) return;
    // A user setting starts with the colour management block, and the settings block follows
    // directly after it. A size change in ColorManagementBlock therefore moves where the settings
    // are read from.
    constexpr size_t kBlockAt = sizeof(ColorManagementBlock);
    SetSettingsBlockKeepingOptionBytes(setting + kBlockAt);
    SetColorManagementBlock(setting);
    // Copied bytewise because the id sits at a byte offset in a plain buffer, which need not be
    // aligned for a DWORD.
    DWORD id;
    std::memcpy(&id, setting + ucf_fields::SettingId::offset, sizeof id);
    // No accessor names the id of the applied user setting.
    GetWholeDevMode()->priv.userSettingId = id;
    // Runs after the setting's colour management block is in place, so that the defaults are
    // applied on top of it.
    ApplyIcmDefaults();
}

// The list shows the model's items first and the user settings after them. With 5 items, entry 4
// is item 4 and entry 7 is user setting 2. The count starts at 0, so if none is delivered each
// non-negative entry is taken as a user setting.
void CData::ApplySettingsListEntry(int listIndex) {
    int items = 0;
    GetItemCountMain(&items);
    if (listIndex < items)
        ApplyItemRecord(listIndex);
    else
        ApplyUserSetting(listIndex - items);
}

// Looks the setting up by the id that ApplyUserSetting stored, not by position, so it still finds
// the setting after the list order changes. If no setting has that id, the result is 0 and name is
// not written. The length passed on is capped at 256.
int CData::GetAppliedUserSettingName(wchar_t* name, int count) {
    if (name == nullptr || count <= 0) return 0;
    const DWORD applied = GetWholeDevMode()->priv.userSettingId;
    const int settings = UserSettingCount();
    for (int i = 0; i < settings; ++i) {
        int id = 0;
        if (GetUserSettingId(i, &id) && static_cast<DWORD>(id) == applied)
            return GetUserSettingName(i, name, count < 256 ? count : 256);
    }
    return 0;
}

// Bit 2 of the print-option word follows the source, the model, the media
// and the output paper, in that order of precedence.
void CData::RecomputeDependentSettings() {
    const int source = FindSourceRecord(GetDefaultSource());
    int paper = 0;
    // An output paper without a record falls back to the custom paper, and then to the last row of
    // the paper table.
    if (!GetPaperRecordA(2, GetOutputPaper(), &paper) && !GetPaperRecordA(2, kCustomPaperId, &paper))
        paper = PaperTableCount() - 1;
    // -1 means that no rule decided, and the option bit then keeps its present value.
    int bit = -1;
    if (TestSourceFlagsB(source, source_b::kPrintOption2Off)) {
        bit = 0;
    } else if (TestModelFeatures(model_features::kPrintOption2On)) {
        bit = 1;
    } else if (TestSourceFlagsA(source, source_a::kPrintOption2Off)) {
        bit = 0;
    } else if (TestModelHardware(model_hardware::kBorderlessExtension)) {
        // Once the model has this hardware bit, the paper is not consulted even if neither test
        // here decides: a source that is not borderless, with media lacking the flag, leaves the
        // bit unchanged.
        if (IsBorderlessSource(GetDefaultSource()))
            bit = 1;
        else if (TestMediaRecordFlags(GetMediaTypeIndex(), media::kJobFlag400))
            bit = 0;
    } else if (TestPaperRecordFlags(paper, paper::kCallerPrintOptions)) {
        // Paper values other than 1 and 2 express no preference and leave the bit alone.
        const int option = FieldOf(&CCfgDat::GetPaperPrintOption, paper);
        if (option == 1) bit = 1;
        if (option == 2) bit = 0;
    }
    if (bit >= 0) ChangePrintOptions(dmflags::print_options::kRotatedMargins, bit);
}

// ------------------------------------------------------------ paper shape

int CData::IsPaperLandscapeShaped() {
    // The result is 1 when the length is at least the width, so a 2100 by 2970 paper and a square
    // one both give 1. If either dimension is missing, both are replaced, so that a stored width
    // is not compared with a default length.
    int width = GetPaperWidth(), length = GetPaperLength();
    if (width <= 0 || length <= 0) {
        width = length = 0;
        GetDefaultPaperDimensions(&width, &length);
    }
    return length >= width ? 1 : 0;
}

// Compares the printable area, the output page less its margins, rather than the paper itself;
// uneven margins can change the answer for a nearly square page. An extent of 2000 by 3000 with
// margins of 100 leaves 1800 by 2800 and matches portrait. An exactly square area matches portrait
// only.
int CData::IsOrientationMatchingPaper() {
    int extent[2];
    int margins[4];
    GetAreaBlock(extent, margins, 1);
    const int width = extent[0] - margins[0] - margins[2];
    const int height = extent[1] - margins[1] - margins[3];
    const int orientation = GetOrientation();
    return (width < height && orientation == DMORIENT_PORTRAIT) ||
                   (height < width && orientation == DMORIENT_LANDSCAPE) ||
                   (width == height && orientation == DMORIENT_PORTRAIT)
               ? 1
               : 0;
}

// A nonzero selector reads the output page and zero the document page. Either pointer may be null
// when the caller needs only the other part.
void CData::GetAreaBlock(int* pair, int* rectangle, int selector) {
    if (selector != 0) {
        if (pair) GetOutputPageSize(pair);
        if (rectangle) GetOutputMargins(rectangle);
    } else {
        if (pair) GetDocumentPageSize(pair);
        if (rectangle) GetDocumentMargins(rectangle);
    }
}

void CData::GetResolutionPair(short* pair, int selector) {
    if (pair == nullptr) return;
    int both[2];
    if (selector != 0)
        GetResolution(both);
    else
        GetEffectiveResolution(both);
    // Narrowed to 16 bits, so a resolution above 32767 would not survive the conversion.
    pair[0] = static_cast<short>(both[0]);
    pair[1] = static_cast<short>(both[1]);
}

int CData::IsValueTwo(int value) { return value == 2 ? 1 : 0; }

int CData::GetUnitKindForType(int type) { return type == 1 || type == 2 ? 2 : 1; }
