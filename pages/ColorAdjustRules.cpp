// The colour adjustment dialog's rules: which treatment radios, slider
// rows, groups and option boxes the current print mode and treatment
// offer, and the lists that follow the print mode.
#include <iterator>

#include "ColorAdjustInternal.h"
#include "SignedEdit.h"
#include "sheets/ColorLists.h"
#include "sheets/PageFramework.h"
#include "settings/Data.h"

namespace colouradjust {

namespace {

// All seven treatment radios, so that CheckTreatmentRadio can clear six of them while it checks
// one.
constexpr int kTreatmentRadios[] = {kSixthRadio, kIcmRadio, kPlainRadio, kBrightnessRadio, kTreatmentThreeRadio, kMonoToneRadio, kFixedRadio};
// The radios that EnableRadios and HideRadios show or hide as a set. The plain radio stays out of
// it, and the fixed radio is shown exactly when these are hidden.
constexpr int kOfferedRadios[] = {kIcmRadio, kBrightnessRadio, kTreatmentThreeRadio, kMonoToneRadio};

// The colour group: shown with treatments 0 and 7.
constexpr int kColourGroup[] = {2090, 2091, 2092, 2093, 2094, 2095, 2101, 2070, 2071, 2072, 2073, 2074, 2075, 2119, 2143,
                                2061, 2144, 2060, 2145, 2147, 2148, 2149, 2150, 2062, 2063, 2064, 2065, 2151, 2156, 2157,
                                2080, 2081, 2082, 2083, 2084, 2085, 2158, 2159, 2160, 2161, 2162, 2163, 2164, 2165, 2166,
                                2167, 2168, 2169, 2170, 2171, 2172, 2173, 2174};
// ApplyVisibilityRules shows these for treatment 2 and hides them for the other treatments it
// handles.
constexpr int kBrightnessGroup[] = {2179, 2181, 2102, 2104, 2105, 25010, 2103, 2106, 2107, 2180, 25011, 25012};
// The advanced group but for its value-11 controls: 8500-8508, 8510-8519,
// 8525-8534, 8540-8544, 8545-8561.
constexpr struct {
    // Both ends belong to the range. The gaps matter: 8521, 8570 and 8571 are the value-11
    // controls, which ShowAdvancedGroup decides separately.
    int first, last;
} kAdvancedRanges[] = {{8500, 8508}, {8510, 8519}, {8525, 8534}, {8540, 8544}, {8545, 8561}};

// Treatments by value.
constexpr int kPlain = 0, kIcm = 1, kBrightness = 2, kTreatmentThree = 3, kMonoTone = 4, kFixed = 5, kSixth = 6,
              kAdvanced = 7;

// Text ids. Correction n from 0 to 5 has text 1400 + n, while the last entry, stored as value 10,
// has 1406. Option names count from 1300 and output names from 8145.
constexpr int kCorrectionFirst = 1400;
constexpr int kCorrectionLast = 1406;
constexpr int kOptionNameFirst = 1300;
constexpr int kOutputNameFirst = 8145;

// Reads one field of a configuration record. A getter that reports failure counts as 0, whatever
// it wrote. For an offer mask that means nothing is offered, but for a state field 0 is a real
// state, the one that leaves the box free.
int Field(CData* data, int (CCfgDat::*get)(int, int*), int index) {
    int value = 0;
    return (data->*get)(index, &value) ? value : 0;
}

// The buffer is emptied first, so without a resource module the caller gets an empty string and
// not the text of an earlier call. size counts characters, not bytes.
void LoadText(PageContext* context, UINT id, wchar_t* out, int size) {
    out[0] = 0;
    if (HMODULE module = ResourceModuleOf(context)) LoadStringW(module, id, out, size);
}

// The value goes to the index the list reports, because a sorting combo box need not append. A
// negative result (CB_ERR or CB_ERRSPACE) attaches nothing and is passed on to the caller.
LRESULT AddEntry(HWND list, const wchar_t* text, LPARAM data) {
    LRESULT at = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (at >= 0) SendMessageW(list, CB_SETITEMDATA, at, data);
    return at;
}

// Finds an entry by its stored value, since the combo box messages search by text only. The first
// match wins, and an empty list gives CB_ERR.
LRESULT FindData(HWND list, LPARAM data) {
    const LRESULT count = SendMessageW(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        if (SendMessageW(list, CB_GETITEMDATA, i, 0) == data) return i;
    return CB_ERR;
}

// Switches one slider row as a unit. Row 2, for example, is label 2062, edit 2082, slider 2072 and
// sign box 2092.
void SetRowEnabled(HWND dialog, PageContext* context, int row, bool on) {
    for (int id : {kFirstRowLabel + row, kFirstEdit + row, kFirstSlider + row, kFirstSign + row}) Enable(dialog, id, on);
    // The edit's own state word carries the enabled bit as well and has to agree with the window.
    // Its other bits are kept, and an edit without a state word is skipped.
    if (UINT16* state = EditStateWord(context, kFirstEdit + row))
        *state = on ? (*state | kEditEnabled) : (*state & static_cast<UINT16>(~kEditEnabled));
}

void ShowGroup(HWND dialog, const int* ids, size_t count, bool show) {
    for (size_t i = 0; i < count; ++i) ShowWindow(GetDlgItem(dialog, ids[i]), show ? SW_SHOW : SW_HIDE);
}

// Shows or hides the advanced group. Value 11 has two forms, a list with its label or a check box,
// and the model's capability picks which one appears. Hiding the group hides both.
void ShowAdvancedGroup(HWND dialog, PageContext* context, bool show) {
    CData* data = DataOf(context);
    for (const auto& range : kAdvancedRanges)
        for (int id = range.first; id <= range.last; ++id) ShowWindow(GetDlgItem(dialog, id), show ? SW_SHOW : SW_HIDE);
    const bool list = data->TestModelCapabilities(cfgflags::model_capabilities::kValue11List) != 0;
    ShowWindow(GetDlgItem(dialog, kValue11Label), show && list ? SW_SHOW : SW_HIDE);
    ShowWindow(GetDlgItem(dialog, kValue11List), show && list ? SW_SHOW : SW_HIDE);
    ShowWindow(GetDlgItem(dialog, kValue11Check), show && !list ? SW_SHOW : SW_HIDE);
    // The advanced edits' enabled bit follows the group's visibility, so hidden edits count as
    // disabled in their state words.
    for (int row = 0; row < kAdvancedRows; ++row)
        if (UINT16* state = EditStateWord(context, kFirstAdvancedEdit + row))
            *state = show ? (*state | kEditEnabled) : (*state & static_cast<UINT16>(~kEditEnabled));
}

// Picks between the ordinary colour group and the advanced one, which are never both shown. Models
// without the advanced group skip that part and only show or hide the ordinary controls.
void ShowColourGroup(HWND dialog, PageContext* context, bool show) {
    CData* data = DataOf(context);
    if (Advanced(data)) {
        const bool advanced = show && data->GetColorAdjustMethod() == kAdvanced;
        ShowAdvancedGroup(dialog, context, advanced);
        // The advanced group replaces the ordinary one, so from here on the ordinary group and the
        // gamma controls are hidden.
        if (advanced) show = false;
        SetDialogWidth(dialog, context);
    }
    ShowGroup(dialog, kColourGroup, std::size(kColourGroup), show);
    if (Advanced(data))
        for (int id : {kGammaList, kGammaLabel}) ShowWindow(GetDlgItem(dialog, id), show ? SW_SHOW : SW_HIDE);
    // The frame's measuring controls are never seen: WM_PAINT draws from them.
    for (int id = kFrameTitle; id <= kRightEdge; ++id) ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
}

// Whether the offer lets a radio be chosen with the current print-mode option.
bool Offered(CData* data, const PrintModeOffer& offer, int radio) {
    // The ICM radio has one bit for each print-mode option: 4 for option 0, 16 for option 1, 32
    // for option 2 and 8 for option 3. With treatments 20 (4 + 16) it is offered for options 0 and
    // 1 only. The other radios ignore the option.
    const int option = data->GetPrintModeOption();
    switch (radio) {
        case kIcmRadio:
            return ((offer.treatments & 4) && option == 0) || ((offer.treatments & 8) && option == 3) ||
                   ((offer.treatments & 16) && option == 1) || ((offer.treatments & 32) && option == 2);
        case kBrightnessRadio: return (offer.treatments & 2) != 0;
        case kPlainRadio: return (offer.treatments & 1) != 0;
        case kTreatmentThreeRadio: return (offer.treatments & 64) != 0;
        // The mono tone radio has no bit in the mask and so counts as offered. Its limits come
        // from the treatment rules.
        default: return true;
    }
}

// Moves both the controls and the settings to the plain treatment. The sliders are set before the
// correction method is chosen anew, which is harmless because the caller, EnableTreatmentRadios,
// ends in ApplyRadioRules and sets them again from the final settings.
void FallBackToPlain(HWND dialog, PageContext* context) {
    CData* data = DataOf(context);
    CheckTreatmentRadio(dialog, kPlainRadio);
    SetSliderState(dialog, context, SliderState::kOn);
    data->SetColorAdjustMethod(kPlain);
    data->SetICMMethod(3);
    data->SetColorCorrectionByMode();
}

// Shown, and enabled where the print mode offers them.
void EnableRadios(HWND dialog, PageContext* context) {
    CData* data = DataOf(context);
    const PrintModeOffer offer = OfferOf(data);
    // A radio that is not offered stays visible but greyed. Callers that want the set disabled, as
    // for mono, must do so after this function.
    for (int id : kOfferedRadios) {
        ShowWindow(GetDlgItem(dialog, id), SW_SHOW);
        Enable(dialog, id, Offered(data, offer, id));
    }
    Show(dialog, kFixedRadio, false);
    // The sixth radio does not depend on the offer's mask. The print mode details must be exactly
    // 1.
    Enable(dialog, kSixthRadio, data->GetPrintModeDetails() == 1);
}

// The counterpart of EnableRadios for the fixed treatment: the offered radios give way to the
// fixed one.
void HideRadios(HWND dialog) {
    for (int id : kOfferedRadios) {
        ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
        Enable(dialog, id, false);
    }
    Show(dialog, kFixedRadio, true);
    Enable(dialog, kSixthRadio, false);
}

void SetColourChoiceRadios(HWND dialog, CData* data) {
    const int choice = data->GetColorModeWord();
    Check(dialog, kMonoRadio, choice == kMono);
    // The third colour choice has no radio here, so choice 2 checks the colour radio just as
    // choice 1 does.
    Check(dialog, kColourRadio, choice != kMono);
}

}  // namespace

// Collects the offer in two steps: the current print mode gives the record index for the colour
// choice, then seven getters read that record. It is read afresh on each call, so a copy held
// across a change of print mode or colour choice is out of date.
PrintModeOffer OfferOf(CData* data) {
    using Getter = int (CCfgDat::*)(int, int*);
    // Each colour choice reads its own block of the print-mode record.
    struct Block {
        int (CData::*record)(int);
        // The order must be that of PrintModeOffer's members, because the values are handed over
        // by position at the end.
        Getter fields[7];
    };
    // The rows are indexed by the colour choice itself, so they must stay in the order mono (0),
    // colour (1), third (2).
    static const Block kBlocks[] = {
        {&CData::GetCompanionPrintModeMono,
         {&CCfgDat::GetPrintModeMonoBlockAllowedOptions, &CCfgDat::GetPrintModeMonoBlockColorRules,
          &CCfgDat::GetPrintModeMonoBlockRankFlags, &CCfgDat::GetPrintModeMonoBlockKinds,
          &CCfgDat::GetPrintModeMonoBlockAreaUnknown18, &CCfgDat::GetPrintModeMonoBlockInk1Option,
          &CCfgDat::GetPrintModeMonoBlockInk2Option}},
        {&CData::GetCompanionPrintModeColor,
         {&CCfgDat::GetPrintModeColorBlockAllowedOptions, &CCfgDat::GetPrintModeColorBlockColorRules,
          &CCfgDat::GetPrintModeColorBlockRankFlags, &CCfgDat::GetPrintModeColorBlockKinds,
          &CCfgDat::GetPrintModeColorBlockAreaUnknown18, &CCfgDat::GetPrintModeColorBlockInk1Option,
          &CCfgDat::GetPrintModeColorBlockInk2Option}},
        {&CData::GetCompanionPrintModeKind2,
         {&CCfgDat::GetPrintModeThirdBlockAllowedOptions, &CCfgDat::GetPrintModeThirdBlockColorRules,
          &CCfgDat::GetPrintModeThirdBlockRankFlags, &CCfgDat::GetPrintModeThirdBlockKinds,
          &CCfgDat::GetPrintModeThirdBlockAreaUnknown18, &CCfgDat::GetPrintModeThirdBlockInk1Option,
          &CCfgDat::GetPrintModeThirdBlockInk2Option}},
    };
    const int choice = data->GetColorModeWord();
    // A choice outside 0 to 2 reads the mono block instead of running past the table: choice 2
    // takes the third row, choice 5 the first.
    const Block& block = kBlocks[choice == kColour || choice == kThird ? choice : kMono];
    const int r = (data->*block.record)(data->GetPrintModeIndex());
    int values[7];
    for (int i = 0; i < 7; ++i) values[i] = Field(data, block.fields[i], r);
    return PrintModeOffer{values[0], values[1], values[2], values[3], values[4], values[5], values[6]};
}

namespace {

constexpr struct {
    // Pairs each treatment with its radio, for lookups in both directions. kAdvanced is absent
    // because it has no radio of its own; the rules check the plain radio for it.
    int treatment, radio;
} kTreatmentRadioRows[] = {{kPlain, kPlainRadio}, {kIcm, kIcmRadio},  {kBrightness, kBrightnessRadio}, {kTreatmentThree, kTreatmentThreeRadio},
                           {kMonoTone, kMonoToneRadio}, {kFixed, kFixedRadio}, {kSixth, kSixthRadio}};

}  // namespace

int RadioOfTreatment(int treatment) {
    for (const auto& row : kTreatmentRadioRows)
        if (row.treatment == treatment) return row.radio;
    return 0;
}

int TreatmentOfRadio(int id) {
    for (const auto& row : kTreatmentRadioRows)
        if (row.radio == id) return row.treatment;
    // The answer cannot be 0 here, since 0 is the plain treatment.
    return -1;
}

// Sets every radio explicitly and leaves the settings alone. An id that is not a treatment radio,
// such as the 0 from RadioOfTreatment, would clear them all.
void CheckTreatmentRadio(HWND dialog, int id) {
    for (int radio : kTreatmentRadios) Check(dialog, radio, radio == id);
}

// Sets which slider rows can be used, in the windows and in the edits' state words. The treatment
// is not looked at; callers choose the state that suits it.
void SetSliderState(HWND dialog, PageContext* context, SliderState state) {
    CData* data = DataOf(context);
    const bool noList = data->TestModelFeatures(cfgflags::model_features::kNoCorrectionList) != 0;
    switch (state) {
        case SliderState::kOn: {
            // Only this state enables the plain radio. Callers that want the first two rows for
            // mono therefore ask for kOn first and kFirstTwo after it.
            Enable(dialog, kPlainRadio, true);
            if (!noList)
                for (int id : {kCorrectionList, kCorrectionLabel}) Enable(dialog, id, true);
            // Correction method 3 keeps all six rows disabled even in the on state.
            const bool rows = data->GetCorrectionMethod() != 3;
            for (int row = 0; row < kRows; ++row) SetRowEnabled(dialog, context, row, rows);
            break;
        }
        case SliderState::kOff:
            if (noList)
                for (int id : {kCorrectionList, kCorrectionLabel}) Enable(dialog, id, false);
            for (int row = 0; row < kRows; ++row) SetRowEnabled(dialog, context, row, false);
            break;
        case SliderState::kFirstTwo:
            if (!noList)
                for (int id : {kCorrectionList, kCorrectionLabel}) Enable(dialog, id, false);
            // Rows 0 and 1 are enabled and rows 2 to 5 disabled, without regard to the correction
            // method.
            for (int row = 0; row < kRows; ++row) SetRowEnabled(dialog, context, row, row < 2);
            break;
    }
    // The sign boxes are repainted in each state, so that they do not keep the look their row had
    // before.
    for (int row = 0; row < kRows; ++row) Repaint(dialog, kFirstSign + row);
}

// Brings radios and settings in line with the current offer. The ICM and brightness radios come
// first, because losing a checked one changes the stored treatment, which the visibility and radio
// rules at the end then read.
void EnableTreatmentRadios(HWND dialog, PageContext* context) {
    CData* data = DataOf(context);
    const PrintModeOffer offer = OfferOf(data);
    for (int id : {kIcmRadio, kBrightnessRadio}) {
        if (Offered(data, offer, id)) {
            Enable(dialog, id, true);
            continue;
        }
        Enable(dialog, id, false);
        // The ICM method is put to 3 whenever ICM is not offered, even if its radio was not the
        // checked one.
        if (id == kIcmRadio) data->SetICMMethod(3);
        if (Checked(dialog, id)) FallBackToPlain(dialog, context);
    }
    Enable(dialog, kPlainRadio, Offered(data, offer, kPlainRadio));
    Enable(dialog, kTreatmentThreeRadio, Offered(data, offer, kTreatmentThreeRadio));
    SetColourChoiceRadios(dialog, data);
    // A set option checks the box; an unset one leaves the box as it is.
    if (data->TestInkOptions(dmflags::ink::kOption2)) Check(dialog, kInkOption2Check, true);
    ApplyVisibilityRules(dialog, context);
    ApplyRadioRules(dialog, context);
}

// Runs over the radios after a change of colour choice. The loop adjusts controls only and writes
// no treatment. The switch that follows goes by the stored treatment, so where one of its cases
// applies, that case decides the radio and the sliders.
void EnableTreatmentRadiosAfterColourChoice(HWND dialog, PageContext* context) {
    CData* data = DataOf(context);
    const PrintModeOffer offer = OfferOf(data);
    for (int id : {kIcmRadio, kBrightnessRadio, kPlainRadio, kTreatmentThreeRadio}) {
        const bool on = Offered(data, offer, id);
        Enable(dialog, id, on);
        if (!on && id != kPlainRadio && Checked(dialog, id)) {
            CheckTreatmentRadio(dialog, kPlainRadio);
            SetSliderState(dialog, context, SliderState::kOn);
        }
    }
    if (data->TestInkOptions(dmflags::ink::kOption2)) Check(dialog, kInkOption2Check, true);
    ApplyVisibilityRules(dialog, context);
    const bool mono = data->GetColorModeWord() == kMono;
    switch (data->GetColorAdjustMethod()) {
        case kPlain:
            CheckTreatmentRadio(dialog, kPlainRadio);
            SetSliderState(dialog, context, SliderState::kOn);
            if (mono) {
                // The order counts: kOn has just enabled the plain radio, and this call narrows
                // the rows to the first two. Reversed, all rows could end up enabled.
                SetSliderState(dialog, context, SliderState::kFirstTwo);
                Enable(dialog, kTreatmentThreeRadio, false);
            }
            break;
        case kIcm:
        case kBrightness:
        case kTreatmentThree:
            CheckTreatmentRadio(dialog, RadioOfTreatment(data->GetColorAdjustMethod()));
            SetSliderState(dialog, context, SliderState::kOff);
            break;
        case kMonoTone:
            // Mono tone is handled only together with correction method 3. With another method the
            // controls stay as the loop left them.
            if (data->GetCorrectionMethod() != 3) break;
            CheckTreatmentRadio(dialog, kMonoToneRadio);
            SetSliderState(dialog, context, SliderState::kOff);
            // In mono the tone radio is taken away and the display changes to plain with two rows.
            // Only the controls change; the stored treatment stays.
            if (mono) {
                ShowWindow(GetDlgItem(dialog, kMonoToneRadio), SW_HIDE);
                CheckTreatmentRadio(dialog, kPlainRadio);
                SetSliderState(dialog, context, SliderState::kOn);
                SetSliderState(dialog, context, SliderState::kFirstTwo);
            }
            break;
        case kFixed:
            CheckTreatmentRadio(dialog, kFixedRadio);
            SetSliderState(dialog, context, SliderState::kOff);
            // With the fixed treatment its own radio replaces these five.
            for (int id : {kPlainRadio, kBrightnessRadio, kMonoToneRadio, kIcmRadio, kTreatmentThreeRadio})
                ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
            ShowWindow(GetDlgItem(dialog, kFixedRadio), SW_SHOW);
            break;
        case kAdvanced:
            // The advanced treatment is shown as plain, having no radio of its own.
            CheckTreatmentRadio(dialog, kPlainRadio);
            SetSliderState(dialog, context, SliderState::kOn);
            break;
        default: break;
    }
    // Whole groups may have appeared or gone, and the frame is drawn in WM_PAINT, so the dialog is
    // redrawn with its background.
    InvalidateRect(dialog, nullptr, TRUE);
}

// Sets radios and slider rows from the stored treatment. It reads the treatment instead of the
// checked radio, so callers must store a change before they call it.
void ApplyRadioRules(HWND dialog, PageContext* context) {
    CData* data = DataOf(context);
    const bool mono = data->GetColorModeWord() == kMono;
    const auto monoRows = [&] {
        SetSliderState(dialog, context, SliderState::kFirstTwo);
    };
    switch (data->GetColorAdjustMethod()) {
        case kPlain:
            EnableRadios(dialog, context);
            CheckTreatmentRadio(dialog, kPlainRadio);
            SetSliderState(dialog, context, SliderState::kOn);
            if (mono) {
                monoRows();
                // EnableRadios has just enabled whatever is offered, so this must come after it.
                // In mono the four stay visible but greyed and plain remains.
                for (int id : kOfferedRadios) Enable(dialog, id, false);
            }
            break;
        case kIcm:
        case kBrightness:
        case kTreatmentThree:
        case kSixth:
            EnableRadios(dialog, context);
            // These four treatments all have a row in the radio table, so the lookup cannot give
            // 0. Their slider rows are switched off.
            CheckTreatmentRadio(dialog, RadioOfTreatment(data->GetColorAdjustMethod()));
            SetSliderState(dialog, context, SliderState::kOff);
            break;
        case kMonoTone:
            if (data->GetCorrectionMethod() != 3) break;
            CheckTreatmentRadio(dialog, kMonoToneRadio);
            SetSliderState(dialog, context, SliderState::kOff);
            if (mono) {
                // Here the tone radio is only greyed, where the routine for a new colour choice
                // hides it.
                Enable(dialog, kMonoToneRadio, false);
                CheckTreatmentRadio(dialog, kPlainRadio);
                SetSliderState(dialog, context, SliderState::kOn);
                monoRows();
            }
            break;
        case kFixed:
            HideRadios(dialog);
            CheckTreatmentRadio(dialog, kFixedRadio);
            SetSliderState(dialog, context, SliderState::kOff);
            // This rule also writes to the settings: ink option 8 is set to 0 as soon as the fixed
            // treatment is applied.
            data->ApplyItemChange(settings_item::kInkOption8, 0);
            break;
        case kAdvanced:
            EnableRadios(dialog, context);
            CheckTreatmentRadio(dialog, kPlainRadio);
            SetSliderState(dialog, context, SliderState::kOn);
            // The advanced treatment keeps the offered radios in sight but locks them, again after
            // EnableRadios.
            for (int id : kOfferedRadios) Enable(dialog, id, false);
            break;
        default: break;
    }
    // Reached for every treatment, including the mono tone case that leaves early.
    RefreshExtraCheck(dialog, context);
}

// Loads the brightness controls from the settings without writing any. Option word 10 works in
// reverse: 0 checks the tone box and enables the bar with its two end labels.
void RefreshBrightnessGroup(HWND dialog, PageContext* context) {
    CData* data = DataOf(context);
    const bool tone = data->GetOptionWord10() == 0;
    Check(dialog, kToneCheck, tone);
    for (int id : {kBrightnessBar, kBrightnessLow, kBrightnessHigh}) Enable(dialog, id, tone);
    // The special mode holds both smoothing boxes: 0 is off, 2 checks both, and any other value
    // checks the first alone. The second is enabled only while the first is on.
    const int smoothing = data->GetSpecialMode();
    Check(dialog, kSmoothingCheck, smoothing != 0);
    Enable(dialog, kSmoothingSecond, smoothing != 0);
    Check(dialog, kSmoothingSecond, smoothing == 2);
    const int mode = data->GetOptionWord9();
    // Modes 7, 8 and 9 lock the smoothing box but do not clear it, so a stored smoothing value
    // still shows.
    Enable(dialog, kSmoothingCheck, !(mode == 7 || mode == 8 || mode == 9));
}

void ApplyVisibilityRules(HWND dialog, PageContext* context) {
    CData* data = DataOf(context);
    Enable(dialog, kSixthRadio, data->GetPrintModeDetails() == 1);
    const int method = data->GetColorAdjustMethod();
    const bool optionThree = data->GetCorrectionMethod() == 3;
    // Mono tone without correction method 3 leaves the groups as they are. Treatment 4 with
    // correction method 1 skips this block; with method 3 it enters, and since neither group
    // belongs to treatment 4, both are hidden.
    if (!(method == kMonoTone && !optionThree)) {
        const bool colour = method == kPlain || method == kAdvanced;
        const bool brightness = method == kBrightness;
        ShowWindow(GetDlgItem(dialog, kGroupLabel), SW_SHOW);
        ShowGroup(dialog, kBrightnessGroup, std::size(kBrightnessGroup), brightness);
        if (brightness) RefreshBrightnessGroup(dialog, context);
        // Called for hiding too, because on advanced models it also brings the dialog to the right
        // width.
        ShowColourGroup(dialog, context, colour);
        if (method == kFixed)
            for (int id : {kExtraCheck, kExtraPicture}) ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
    }
    // Must stay after ShowColourGroup, which shows the correction list and its label as members of
    // the colour group.
    if (data->TestModelFeatures(cfgflags::model_features::kNoCorrectionList))
        for (int id : {kCorrectionList, kCorrectionLabel}) ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
}

void SetDialogWidth(HWND dialog, PageContext* context) {
    CData* data = DataOf(context);
    // Without a stored full width there is nothing to calculate from, so the dialog keeps its
    // size.
    if (context->shared == nullptr || context->shared->colorDialogFullWidth <= 0) return;
    const bool full = (Advanced(data) && data->GetColorAdjustMethod() == kAdvanced) || data->GetColorManagementMode() == 3;
    RECT frame{};
    GetWindowRect(dialog, &frame);
    // The narrow form is the full width less the right-hand part. With a full width of 900 and a
    // right part of 300, the dialog becomes 600 wide.
    const int width = full ? context->shared->colorDialogFullWidth
                           : context->shared->colorDialogFullWidth - context->shared->colorDialogRightWidth;
    // Only a real change resizes the window. Its position and height stay.
    if (width > 0 && width != frame.right - frame.left)
        SetWindowPos(dialog, nullptr, 0, 0, width, frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Rebuilds the correction list from the offer and selects the current method. When that method is
// not listed, the colour choice decides what happens, and for colour the stored method may be
// changed.
void FillCorrectionList(HWND dialog, PageContext* context) {
    CData* data = DataOf(context);
    if (data->TestModelFeatures(cfgflags::model_features::kNoCorrectionList)) return;
    HWND list = GetDlgItem(dialog, kCorrectionList);
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    const int offer = OfferOf(data).corrections;
    const bool privateFlag = data->IsSecondOutputModule() != 0;
    wchar_t text[MAX_PATH];
    for (int n = 5; n >= 0; --n) {
        // With the second output module, entries 0 and 5 are left out even if offered. An offer of
        // 0x29 (bits 0, 3 and 5) normally adds 5, 3 and 0, but then only 3.
        if (!(offer & (1 << n)) || (privateFlag && (n == 0 || n == 5))) continue;
        LoadText(context, static_cast<UINT>(kCorrectionFirst + n), text, MAX_PATH);
        AddEntry(list, text, n);
    }
    if (offer & 0x400) {
        LoadText(context, kCorrectionLast, text, MAX_PATH);
        AddEntry(list, text, 10);
    }
    // Looks the entry up by its text, not its stored value, so every value from 6 up leads to the
    // one last entry: 2 searches for text 1402, 8 for text 1406. The exact search keeps a name
    // from matching a longer one that starts the same.
    const auto textOf = [&](int value) {
        LoadText(context, static_cast<UINT>(value >= 6 ? kCorrectionLast : kCorrectionFirst + value), text, MAX_PATH);
        return SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
    };
    const int current = data->IsCorrectionMode6Or8Or9() ? data->GetColorCorrectionValue() : data->GetCorrectionMethod();
    // A negative value is not looked up, as it would load a text from below the correction names.
    LRESULT at = current >= 0 ? textOf(current) : CB_ERR;
    if (at != CB_ERR) {
        SendMessageW(list, CB_SETCURSEL, at, 0);
        return;
    }
    switch (data->GetColorModeWord()) {
        case kColour:
            // Method 3 is kept even though it is not listed. Any other method is chosen anew by
            // the print mode and looked up once more.
            if (data->GetCorrectionMethod() != 3) {
                data->SetColorCorrectionByMode();
                at = textOf(data->GetCorrectionMethod());
            }
            // Still nothing found: the text of correction 0 is added, so a colour page has an
            // entry to select even when the offer was empty.
            if (at == CB_ERR) {
                LoadText(context, kCorrectionFirst, text, MAX_PATH);
                AddEntry(list, text, 0);
                at = 0;
            }
            SendMessageW(list, CB_SETCURSEL, at, 0);
            break;
        // In mono a method that is not offered empties the list. The third colour choice keeps its
        // entries, with none selected.
        case kMono: SendMessageW(list, CB_RESETCONTENT, 0, 0); break;
        default: break;
    }
}

void FillOptionList(HWND dialog, PageContext* context) {
    // A dialog without the option picture has no use for the list, so nothing is read or changed.
    if (GetDlgItem(dialog, kOptionPicture) == nullptr) return;
    CData* data = DataOf(context);
    HWND list = GetDlgItem(dialog, kOptionList);
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    const int offer = OfferOf(data).options;
    // The bits do not follow the option numbers, hence the table. An offer of 9 (8 + 1) lists
    // options 0 and 3.
    constexpr int kMasks[] = {8, 2, 4, 1};
    for (int option = 0; option < 4; ++option) {
        if (!(offer & kMasks[option])) continue;
        wchar_t text[MAX_PATH];
        LoadText(context, static_cast<UINT>(kOptionNameFirst + Field(data, &CCfgDat::GetPrintModeOptionNameNumber, option)),
                 text, MAX_PATH);
        AddEntry(list, text, option);
    }
    LRESULT at = FindData(list, data->GetPrintModeOption());
    const LRESULT count = SendMessageW(list, CB_GETCOUNT, 0, 0);
    // If the stored option is no longer offered, the last entry is taken and written to the
    // settings. With an offer of 10 (options 0 and 1), a stored option 3 is replaced. Offered
    // reads this option for the ICM radio, so the radio rules need it settled first.
    if (at == CB_ERR && count > 0) {
        at = count - 1;
        data->SetPrintModeOption(static_cast<int>(SendMessageW(list, CB_GETITEMDATA, at, 0)));
    }
    // For an empty list the index is still CB_ERR, which clears the selection and leaves the
    // stored option alone.
    SendMessageW(list, CB_SETCURSEL, at, 0);
    Repaint(dialog, kOptionPicture);
}

// Rebuilds the output list. The stored kind stays selected if it is offered, but after a media
// change it is ignored and the new media's default is taken.
void FillOutputList(HWND dialog, PageContext* context, bool mediaChanged) {
    CData* data = DataOf(context);
    if (!data->TestModelCapabilities(cfgflags::model_capabilities::kColorKinds)) return;
    HWND list = GetDlgItem(dialog, kOutputList);
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    const int offer = OfferOf(data).outputs;
    const DWORD flags = data->GetInkOptions();
    // Value 3 stands for none of the colour-kind flags being set, so it is the chosen one when all
    // of them are clear.
    const struct {
        int mask, text, value;
        bool chosen;
    } entries[] = {{8, kOutputNameFirst, 3, (flags & dmflags::ink::kColorKinds) == 0},
                   {1, kOutputNameFirst + 1, 0, (flags & dmflags::ink::kColorKind0) != 0},
                   {2, kOutputNameFirst + 2, 1, (flags & dmflags::ink::kColorKind1) != 0},
                   {4, kOutputNameFirst + 3, 2, (flags & dmflags::ink::kColorKind2) != 0}};
    bool selected = false;
    for (const auto& entry : entries) {
        if (!(offer & entry.mask)) continue;
        wchar_t text[MAX_PATH];
        LoadText(context, static_cast<UINT>(entry.text), text, MAX_PATH);
        const LRESULT at = AddEntry(list, text, entry.value);
        if (!mediaChanged && !selected && entry.chosen && at >= 0) {
            SendMessageW(list, CB_SETCURSEL, at, 0);
            selected = true;
        }
    }
    // The default entry: the first whose value's default mask is offered.
    const LRESULT count = SendMessageW(list, CB_GETCOUNT, 0, 0);
    LRESULT fallback = 0;
    for (LRESULT i = 0; i < count; ++i) {
        const int value = static_cast<int>(SendMessageW(list, CB_GETITEMDATA, i, 0));
        // The default bits lie above the offer bits: 16, 32, 64 and 128 for values 0 to 3. An
        // offer of 0x23 lists values 0 and 1, and its bit 32 makes value 1 the default. Without a
        // matching bit the first entry serves.
        if (value >= 0 && value <= 3 && (offer & (16 << value))) {
            fallback = i;
            break;
        }
    }
    if (count == 1) {
        const int only = static_cast<int>(SendMessageW(list, CB_GETITEMDATA, 0, 0));
        // A single entry that is also the default leaves nothing to choose, so the list is locked:
        // offer 0x11 locks it, offer 0x01 does not.
        Enable(dialog, kOutputList, !(only >= 0 && only <= 3 && (offer & (16 << only))));
    } else {
        Enable(dialog, kOutputList, true);
    }
    // Only this path writes the colour kind to the settings. An empty list changes nothing.
    if (!selected && count > 0) {
        SendMessageW(list, CB_SETCURSEL, fallback, 0);
        data->ApplyItemChange(settings_item::kColorKind,
                              static_cast<int>(SendMessageW(list, CB_GETITEMDATA, fallback, 0)));
    }
}

void RefreshSecondKeyCheck(HWND dialog, PageContext* context) {
    CData* data = DataOf(context);
    if (data->TestModelFeatures(cfgflags::model_features::kNoSecondKeyCheck)) {
        for (int id : {kSecondKeyCheck, kSecondKeyPicture}) ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
        return;
    }
    // State 0 leaves the box free and shows the print mode's own value, 1 locks it checked and 2
    // locks it unchecked. Other states leave the box untouched.
    switch (OfferOf(data).secondKeyState) {
        case 0:
            Enable(dialog, kSecondKeyCheck, true);
            Check(dialog, kSecondKeyCheck, Field(data, &CCfgDat::GetPrintModeSecondKey, data->GetPrintModeIndex()) != 0);
            break;
        case 1: Check(dialog, kSecondKeyCheck, true); Enable(dialog, kSecondKeyCheck, false); break;
        case 2: Check(dialog, kSecondKeyCheck, false); Enable(dialog, kSecondKeyCheck, false); break;
        default: break;
    }
}

void RefreshOptionChecks(HWND dialog, PageContext* context, int kind) {
    CData* data = DataOf(context);
    ShowWindow(GetDlgItem(dialog, kInkOption1Check), data->GetColorAdjustMethod() == kFixed ? SW_HIDE : SW_SHOW);
    // Must run before the boxes are set, since for kind 2 they show the ink flags as this call
    // leaves them.
    data->ApplyInkOptionFlags(kind);
    const PrintModeOffer offer = OfferOf(data);
    const int a = offer.inkOption1State;
    int b = offer.inkOption2State;
    bool setInkOption1 = false, setInkOption2 = false;
    // After a check box change the stored flags are shown; otherwise the record's starting values
    // are used.
    if (kind == 2) {
        Check(dialog, kInkOption1Check, data->TestInkOptions(dmflags::ink::kOption1) != 0);
        Check(dialog, kInkOption2Check, data->TestInkOptions(dmflags::ink::kOption2) != 0);
        setInkOption1 = setInkOption2 = true;
    } else {
        // States 0 and 3 start the first box checked or unchecked. For the second box these are 0
        // and 2, looked at only when the first has no such state.
        if (a == 0 || a == 3) {
            Check(dialog, kInkOption1Check, a == 0);
            setInkOption1 = true;
        } else if (b == 0 || b == 2) {
            Check(dialog, kInkOption2Check, b == 0);
            setInkOption2 = true;
        }
    }
    if (data->IsPrintModeFlag()) {
        // The print mode flag overrides the record: state 3 makes the code below show the second
        // box unchecked and locked.
        b = 3;
        Check(dialog, kInkOption2Check, false);
    }
    if (setInkOption1 && kind == 1) Enable(dialog, kInkOption1Check, true);
    // State 1 locks the first box checked; state 2 clears and locks both boxes.
    if (a == 1) {
        Check(dialog, kInkOption1Check, true);
        Enable(dialog, kInkOption1Check, false);
    } else if (a == 2) {
        for (int id : {kInkOption1Check, kInkOption2Check}) {
            Check(dialog, id, false);
            Enable(dialog, id, false);
        }
    }
    // This comes before the test for states 1 and 3, which must be able to disable the box again.
    if (setInkOption2)
        for (int id : {kInkOption2Check, kInkOption2Label}) {
            ShowWindow(GetDlgItem(dialog, id), SW_SHOW);
            Enable(dialog, id, true);
        }
    if (b == 1 || b == 3) {
        ShowWindow(GetDlgItem(dialog, kInkOption2Check), SW_SHOW);
        Enable(dialog, kInkOption2Check, false);
        Check(dialog, kInkOption2Check, b == 1);
        ShowWindow(GetDlgItem(dialog, kInkOption2Label), SW_SHOW);
    } else if (b == 4 || b == 5) {
        Check(dialog, kInkOption2Check, b == 4);
        for (int id : {kInkOption2Check, kInkOption2Label}) ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
    }
    ShowWindow(GetDlgItem(dialog, kInkOption2Check),
               data->IsBorderlessForPrintMode(data->GetPrintModeIndex()) ? SW_HIDE : SW_SHOW);
    // Comes last, because the lines above may have shown either control.
    if (data->TestModelFeatures(cfgflags::model_features::kModelMargins))
        for (int id : {kInkOption2Check, kInkOption2Label}) ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
}

}  // namespace colouradjust
