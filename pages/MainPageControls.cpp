// The main page's mode, quality, colour, media and option controls, and
// the refresh rules that derive their visibility, checks and enabling from
// the settings.
#include <windows.h>

#include "ColorAdjustDialog.h"
#include "MainPage.h"
#include "preview/PreviewDrawing.h"
#include "modeldata/CfgDatFlags.h"
#include "modeldata/DevModeFlags.h"
#include "settings/Data.h"
#include "sheets/ColorPresets.h"
#include "sheets/MediaChecks.h"
#include "sheets/PageFramework.h"
#include "sheets/TableValues.h"
#include "controls/ControlLibrary.h"

namespace {

// Values the record's and the model's bits named here must keep.
static_assert(dmflags::item::kMonoOnly == 0x800 && cfgflags::media::kNoKeepSettings == 0x8000 &&
              cfgflags::paper::kNoKeepSettings == 0x80);

using cfgflags::model_capabilities::kColorAdjustPresets;
using cfgflags::model_capabilities::kColorKinds;
// These are values of the settings' colour mode word and also the item data of the colour list.
// They differ from the public DEVMODE values, where monochrome is 1 and colour is 2, so the two
// sets must not be mixed.
constexpr int kColorMono = 0, kColorColor = 1, kColorThird = 2;
// Arguments for ApplyInkOptionFlags: custom mode passes the first after a media change and the
// second after a colour change.
constexpr int kInkSetFromPrintMode = 1, kInkSetFromFlags = 2;

// The buffer is emptied first, so a context without a resource module gives an empty label instead
// of uninitialised characters.
void LoadText(PageContext* context, UINT id, wchar_t* out, int size) {
    out[0] = 0;
    if (HMODULE module = ResourceModuleOf(context)) LoadStringW(module, id, out, size);
}

// The track bar takes one message, WM_USER, with the command in wParam. The common control's TBM_
// messages, which are WM_USER plus a number, do not fit it.
LRESULT Track(HWND page, int command, LPARAM argument) {
    return SendDlgItemMessageW(page, kQualityTrackBar, WM_USER, static_cast<WPARAM>(command), argument);
}

// Which of the two mode-one radios the model shows: the second one for the
// roll-paper mode of models with roll-paper pictures, else for print modes
// with details in colour.
bool AltModeOneShown(CData* data) {
    // The capability settles the matter alone: on such a model the colour word and the print mode
    // details are not looked at.
    if (data->TestModelCapabilities(cfgflags::model_capabilities::kColorPrintModeFlag)) return data->IsRollPaperMode() == 1;
    return data->GetPrintModeDetails() == 1 && data->GetColorModeWord() == kColorColor;
}

// The mode-one radio to check: the one shown. (Checking the hidden one
// by the colour treatment left the page without a checked mode.)
int ModeOneRadio(CData* data) { return AltModeOneShown(data) ? kModeQualityAlt : kModeQuality; }

// This changes visibility and leaves the check marks alone. A caller that swaps the radios while
// quality mode is on has to move the check as well, as ShowModeOneRadio does.
void ShowModeOneRadios(HWND page, CData* data) {
    const bool alt = AltModeOneShown(data);
    ShowControl(page, kModeQualityAlt, alt);
    ShowControl(page, kModeQuality, !alt);
}

void LoadQualityLabels(HWND page, PageContext* context) {
    // One index picks both texts: index 3 loads strings 1703 and 1713. The two bases are ten
    // apart, so an index above 9 would run from the low texts into the high ones.
    const int index = context->settings->GetUnknown332();
    wchar_t text[MAX_PATH];
    LoadText(context, kQualityLowBase + index, text, MAX_PATH);
    SetDlgItemTextW(page, kQualityLowLabel, text);
    LoadText(context, kQualityHighBase + index, text, MAX_PATH);
    SetDlgItemTextW(page, kQualityHighLabel, text);
}

void Redraw(HWND page, PageContext* context) { DrawSettingsPreview(page, context, kIllustration); }

// What a new colour choice brings for each mode word.
void ColorChangedCustom(HWND page, PageContext* context) {
    CData* data = context->settings;
    // The caller has already stored the new colour, so the print mode index is read under that
    // colour. The constraint is applied before the media and settings lists are filled.
    data->ApplyMediaConstraint(6, TableValue(data, &CCfgDat::GetPrintModeQuality, data->GetPrintModeIndex()));
    if (data->IsCmModeFive()) {
        FillMediaList(page, context, 3);
        ApplyPrintModeOptions(page, context);
    } else {
        FillMediaList(page, context, data->IsCmModeTwo() ? 3 : 2);
    }
    FillSettingsList(page, context, 0);
}

void ColorChangedStored(HWND page, PageContext* context) {
    CData* data = context->settings;
    // In this state a colour change ends the stored-list mode: the mode word becomes quality, and
    // the controls are then set up by the same three steps as in the quality case of
    // ColorChoiceSteps. Otherwise the mode stays and its lists are refilled.
    if (data->IsCmModeTwo()) {
        data->SetColorCorrection(kModeWordQuality);
        SetModeRadios(page, context, kModeWordQuality);
        FillQualityTrackBar(page, context);
        FillMediaList(page, context, 0);
    } else {
        FillMediaList(page, context, 2);
        FillStoredList(page, context);
    }
}

// Shared by the colour radios and the colour list. The caller must have stored the new colour with
// SetColorMode first, because the radios and the track bar's range are worked out from it.
void ColorChoiceSteps(HWND page, PageContext* context) {
    CData* data = context->settings;
    switch (data->GetItemChoice()) {
        case kModeWordQuality:
            // The radios go first: showing them also shows the track bar and its labels, and
            // FillQualityTrackBar then hides those again when the quality level is 0.
            SetModeRadios(page, context, kModeWordQuality);
            FillQualityTrackBar(page, context);
            FillMediaList(page, context, 0);
            break;
        case kModeWordCustom:
            ColorChangedCustom(page, context);
            data->ApplyInkOptionFlags(kInkSetFromFlags);
            break;
        case kModeWordStoredList: ColorChangedStored(page, context); break;
        default: break;
    }
}

// The print mode's record for the current colour choice through get.
int PrintModeValue(CData* data, int (CCfgDat::*colour)(int, int*), int (CCfgDat::*third)(int, int*),
                   int (CCfgDat::*mono)(int, int*), int (CData::*colourRecord)(int)) {
    const int mode = data->GetPrintModeIndex();
    switch (data->GetColorModeWord()) {
        // The colour case takes its companion lookup from the caller, because the two callers use
        // different ones. The other two cases have a fixed lookup.
        case kColorColor: return TableValue(data, colour, (data->*colourRecord)(mode));
        case kColorThird: return TableValue(data, third, data->GetCompanionPrintModeKind2(mode));
        // A colour word that is neither colour nor the third kind is treated as monochrome.
        default: return TableValue(data, mono, data->GetCompanionPrintModeMono(mode));
    }
}

}  // namespace

// Counts the table entries that match both the current media and the current colour. With entries
// (media 3, colour 1), (3, 1), (3, 0) and (5, 1), media 3 in colour gives 2. No match gives 0.
int QualityPositions(PageContext* context) {
    CData* data = context->settings;
    const int media = data->GetMediaTypeIndex(), colour = data->GetColorModeWord();
    int n = 0;
    for (int j = 0, entries = TableCount(data, &CCfgDat::GetItemCountA); j < entries; ++j)
        if (data->GetPrintModeForEntry(j) == media && TableValue(data, &CCfgDat::GetItemColorMode, j) == colour) ++n;
    return n;
}

void SetModeRadios(HWND page, PageContext* context, int kind) {
    CData* data = context->settings;
    ShowModeOneRadios(page, data);
    // The shown mode-one radio is checked before the switch, so a kind outside the three cases
    // still leaves one mode checked. CheckRadioButton clears the others in the id range 2030 to
    // 2033, which therefore has to stay contiguous.
    CheckRadioButton(page, kModeQuality, kModeQualityAlt, AltModeOneShown(data) ? kModeQualityAlt : kModeQuality);
    switch (kind) {
        case kModeWordQuality:
            CheckRadioButton(page, kModeQuality, kModeQualityAlt, ModeOneRadio(data));
            for (int id : {kQualityTrackBar, kQualityLowLabel, kQualityHighLabel}) ShowControl(page, id, TRUE);
            for (int id : {kSettingsList, kStoredListOption, kColorAdjustButton}) ShowControl(page, id, FALSE);
            break;
        case kModeWordCustom:
            CheckRadioButton(page, kModeQuality, kModeQualityAlt, kModeCustom);
            for (int id : {kSettingsList, kColorAdjustButton}) ShowControl(page, id, TRUE);
            for (int id : {kQualityTrackBar, kQualityLowLabel, kQualityHighLabel}) ShowControl(page, id, FALSE);
            break;
        case kModeWordStoredList:
            CheckRadioButton(page, kModeQuality, kModeQualityAlt, kModeStoredList);
            // The settings list and the stored-list option are hidden here too, although they
            // belong to this mode. RefreshModeControls is the function that shows them.
            for (int id : {kSettingsList, kStoredListOption, kQualityTrackBar, kQualityLowLabel, kQualityHighLabel,
                           kColorAdjustButton})
                ShowControl(page, id, FALSE);
            break;
        default: break;
    }
}

// Sets the bar up from the settings. Call it after a change of media or colour, since both decide
// how many positions there are.
void FillQualityTrackBar(HWND page, PageContext* context) {
    CData* data = context->settings;
    const int n = QualityPositions(context);
    if (context->session && context->session->pagesPrepared == 1) Track(page, kTrackNotifyWithPos, 0);
    // The low word holds the first position, 1, and the high word the last: five positions give
    // 0x00050001.
    Track(page, kTrackSetRange, static_cast<LPARAM>(static_cast<DWORD>(n) << 16 | 1));
    Track(page, kTrackSetPageStep, 1);
    // Only the inner positions get a mark: five positions mark 2, 3 and 4, while one or two
    // positions mark none.
    for (int k = 2; k <= n - 1; ++k) Track(page, kTrackSetMark, k);
    const int position = data->GetQualityLevel();
    Track(page, kTrackSetPos, position);
    LoadQualityLabels(page, context);
    // Level 0 means that the settings match no position, so the bar and its labels are hidden
    // instead of showing a false one.
    for (int id : {kQualityTrackBar, kQualityLowLabel, kQualityHighLabel}) ShowControl(page, id, position != 0);
}

void QualityChanged(HWND page, PageContext* context) {
    const int position = static_cast<int>(Track(page, kTrackGetPos, 0));
    // The level must be in the settings before the steps below, because the labels, the message
    // and the picture are worked out from the settings and not from the bar.
    context->settings->ApplyItemChange(settings_item::kQualityLevel, position);
    LoadQualityLabels(page, context);
    QualityMessage(page, context);
    SelectModePicture(page, context);
    Redraw(page, context);
}

// Finds the clicked label by the cursor's place, so one handler serves both. It moves the bar and
// leaves the settings alone; QualityChanged is what carries the bar's position into them.
void QualityLabelClicked(HWND page, PageContext*) {
    POINT cursor{};
    GetCursorPos(&cursor);
    for (int k = 0; k < 2; ++k) {
        // The label ids are consecutive, so k is 0 for the low label and 1 for the high one, and
        // the same number tells the bar which way to step. Window rectangle and cursor are both in
        // screen coordinates and need no conversion.
        RECT label{};
        if (!GetWindowRect(GetDlgItem(page, kQualityLowLabel + k), &label) || !PtInRect(&label, cursor)) continue;
        HWND track = GetDlgItem(page, kQualityTrackBar);
        Track(page, kTrackStep, k);
        if (GetFocus() != track) SetFocus(track);
    }
}

// Each case writes its mode word first and then fills the lists that mode needs. The common tail
// comes last, because visibility and picture are derived from the state the case leaves behind.
void ModeChanged(HWND page, PageContext* context, int controlId) {
    CData* data = context->settings;
    NotifySheetChanged(page, context);
    switch (controlId) {
        case kModeQuality:
        case kModeQualityAlt:
            data->SetColorCorrection(kModeWordQuality);
            FillQualityTrackBar(page, context);
            FillMediaList(page, context, 0);
            FillSettingsList(page, context, 0);
            data->SetCmModeZero();
            // Runs after the mode word is set, since ForceMonochrome does nothing outside quality
            // mode.
            ForceMonochrome(page, context);
            break;
        case kModeStoredList:
            data->SetColorCorrection(kModeWordStoredList);
            // This state sends SelectModePicture to its branch that works from the item id.
            data->SetCmModeFour();
            FillStoredList(page, context);
            break;
        case kModeCustom:
            data->SetColorCorrection(kModeWordCustom);
            SetModeRadios(page, context, kModeWordCustom);
            FillMediaList(page, context, 3);
            FillSettingsList(page, context, 0);
            break;
        default: break;
    }
    RefreshModeControls(page, context);
    SelectModePicture(page, context);
    Redraw(page, context);
    // The preset list is touched here for models with that capability alone; ColorListChanged
    // calls it without the test.
    if (data->TestModelCapabilities(kColorAdjustPresets)) ShowPresetList(page, data, 0);
}

void ColorChanged(HWND page, PageContext* context, int controlId) {
    CData* data = context->settings;
    NotifySheetChanged(page, context);
    const int choice = controlId == kColorRadio ? kColorColor : kColorMono;
    // Choosing the colour already set ends here, before the lists are rebuilt. When the third
    // colour kind is set, either radio counts as a change.
    if (data->GetColorModeWord() == choice) return;
    // Stored before ColorChoiceSteps, which counts the quality positions and picks the mode-one
    // radio by this word.
    data->SetColorMode(choice);
    ColorChoiceSteps(page, context);
    SelectModePicture(page, context);
    EnableThirdMode(page, context);
    ShowModeOneRadio(page, context);
    Redraw(page, context);
}

void SelectColorListEntry(HWND page, PageContext* context, int listId) {
    CData* data = context->settings;
    int position = 0;
    switch (data->GetColorModeWord()) {
        case kColorColor: position = 0; break;
        case kColorThird: position = 1; break;
        // The rows are colour, third kind, monochrome on models with presets, and colour,
        // monochrome on the rest, so monochrome sits at 2 or at 1.
        default: position = data->TestModelCapabilities(kColorAdjustPresets) ? 2 : 1; break;
    }
    // CB_SETCURSEL sends no CBN_SELCHANGE, so setting the row from ColorListChanged does not call
    // it again.
    SendDlgItemMessageW(page, listId, CB_SETCURSEL, position, 0);
}

void ColorListChanged(HWND page, PageContext* context) {
    CData* data = context->settings;
    // The mask has one bit for each colour value, 1 shifted by the value: monochrome is bit 1 and
    // the third kind bit 4. In quality mode it comes from the entries, in the other modes from the
    // records.
    const int offered = data->GetItemChoice() == kModeWordQuality ? ColorFlagsForEntries(data) : ColorFlagsForRecords(data);
    const LPARAM chosen = SelectedItemData(GetDlgItem(page, kColorChoiceList));
    // With a mask of 6, monochrome is refused (6 & 1 is 0) and the third kind is accepted (6 & 4
    // is 4). Colour is not tested. A refused choice puts the old row back and does not mark the
    // sheet as changed.
    if ((chosen == kColorThird && !(offered & 4)) || (chosen == kColorMono && !(offered & 1))) {
        SelectColorListEntry(page, context, kColorChoiceList);
        return;
    }
    NotifySheetChanged(page, context);
    // Item data other than 0 and 2 counts as colour, which includes CB_ERR for a list without a
    // selection.
    data->SetColorMode(chosen == kColorMono ? kColorMono : chosen == kColorThird ? kColorThird : kColorColor);
    ColorChoiceSteps(page, context);
    // The row is taken from the settings once more, so the list shows the colour they hold after
    // the steps above.
    SelectColorListEntry(page, context, kColorChoiceList);
    SelectModePicture(page, context);
    EnableThirdMode(page, context);
    ShowModeOneRadio(page, context);
    ShowPresetList(page, data, 0);
    Redraw(page, context);
}

void MediaChanged(HWND page, PageContext* context) {
    CData* data = context->settings;
    NotifySheetChanged(page, context);
    const int media = static_cast<int>(SelectedItemData(GetDlgItem(page, kMediaList)));
    if (media == data->GetMediaTypeIndex()) return;
    // A refused media never reaches the settings, so refilling the list from them drops the user's
    // selection.
    if (!MediaAllowed(page, context, data, media)) {
        FillMediaList(page, context, 0);
        return;
    }
    // The media has to be stored before the mode's lists are rebuilt: the number of quality
    // positions, for one, depends on it.
    data->ApplyItemChange(settings_item::kMedia, media);
    MediaPaperMessage(page, context);
    switch (data->GetItemChoice()) {
        case kModeWordQuality:
            FillQualityTrackBar(page, context);
            // The new media may bring the monochrome-only flag, so the colour is checked again
            // after the change.
            ForceMonochrome(page, context);
            break;
        case kModeWordCustom:
            FillSettingsList(page, context, 0);
            if (data->IsCmModeFive()) {
                SyncPrintModeOption(page, context);
                ApplyPrintModeOptions(page, context);
            }
            data->ApplyInkOptionFlags(kInkSetFromPrintMode);
            break;
        case kModeWordStoredList: FillStoredList(page, context); break;
        default: break;
    }
    if (data->IsCorrectionMode6Or8Or9()) data->SetColorCorrectionByMode();
    MediaNoteMessage(page, context);
    QualityMessage(page, context);
    RefreshKeepSettings(page, context);
    AdjustFitMode(context, media);
    ShowModeOneRadio(page, context);
    SelectModePicture(page, context);
    // The media is read from the settings again instead of using the local value, so these two
    // calls see what the settings hold after the steps above.
    SyncOptionWordsOn(page, context, data, data->GetMediaTypeIndex());
    SyncOptionWordsOff(page, context, data, data->GetMediaTypeIndex());
    Redraw(page, context);
}

// The block for OK takes over the dialog's changes. The two state checks after it also run when
// the dialog was cancelled.
void OpenColorAdjust(HWND page, PageContext* context) {
    CData* data = context->settings;
    if (ShowColorAdjustDialog(page) == IDOK) {
        NotifySheetChanged(page, context);
        data->RecomputeResolution();
        PrintAreaMessage(page, context, 0);
        FillMediaList(page, context, 3);
        FillSettingsList(page, context, 0);
        data->ApplyIcmDefaults();
        data->ApplyPrintModeResolution();
        // The radios follow the public DEVMODE colour here, whose value for colour is
        // DMCOLOR_COLOR and not kColorColor.
        CheckRadioButton(page, kColorRadio, kMonoRadio, data->CDevMode::GetColor() == DMCOLOR_COLOR ? kColorRadio : kMonoRadio);
        RefreshKeepSettings(page, context);
        RefreshModeControls(page, context);
    }
    // This state stands on an applied user setting. If its name cannot be read or the setting is
    // no longer found, the state becomes five, which the next check turns into custom mode.
    if (data->IsCmModeTwo()) {
        wchar_t name[256] = {};
        if (!data->GetAppliedUserSettingName(name, 256) || data->FindUserSetting(name) < 0) data->SetCmModeFive();
    }
    // Catches both a state five that was there before and one set just above, so the order of the
    // two checks matters.
    if (data->IsCmModeFive()) {
        data->SetColorCorrection(kModeWordCustom);
        FillMediaList(page, context, 3);
        FillSettingsList(page, context, 0);
    }
    SelectModePicture(page, context);
    EnableThirdMode(page, context);
    Redraw(page, context);
}

void PrivateFlagCheckChanged(HWND page, PageContext* context) {
    CData* data = context->settings;
    if (IsDlgButtonChecked(page, kOption32Check) == BST_CHECKED) {
        data->SetSecondOutputModule(1);
        // Switching the option on moves correction method 5 to 4 and 0 to 1 and keeps any other.
        // Switching it off does not bring the earlier method back.
        if (data->GetCorrectionMethod() == 5)
            data->ApplyItemChange(settings_item::kCorrectionMethod, 4);
        else if (data->GetCorrectionMethod() == 0)
            data->ApplyItemChange(settings_item::kCorrectionMethod, 1);
    } else {
        data->SetSecondOutputModule(0);
    }
    const LPARAM entry = SelectedItemData(GetDlgItem(page, kSettingsList));
    // Only item data past the main table counts: with 12 main items, 12 leads to state five and 11
    // changes nothing. The lists are then refilled to match the new state.
    if (data->GetItemChoice() == kModeWordCustom && entry != CB_ERR &&
        entry >= TableCount(data, &CCfgDat::GetItemCountMain)) {
        data->SetCmModeFive();
        FillMediaList(page, context, 3);
        FillSettingsList(page, context, 0);
    }
    NotifySheetChanged(page, context);
}

void ForceMonochrome(HWND page, PageContext* context) {
    CData* data = context->settings;
    // Three conditions must hold together: quality mode, the monochrome-only flag and a public
    // colour value of colour. Otherwise nothing is touched, so repeated calls do no harm.
    if (data->GetItemChoice() != kModeWordQuality || !(data->GetItemFlags() & dmflags::item::kMonoOnly) ||
        data->CDevMode::GetColor() != DMCOLOR_COLOR)
        return;
    // Colour is kept twice, as the private word (0 for monochrome) and as the public field (1 for
    // monochrome). Both are set, or the radios and the pictures would follow different values.
    data->SetColorModeWord(kColorMono);
    data->SetColor(DMCOLOR_MONOCHROME);
    CheckRadioButton(page, kColorRadio, kMonoRadio, kMonoRadio);
    // The same rule as in EnableThirdMode, which is also what enables the radio again once the
    // colour is no longer monochrome.
    EnableWindow(GetDlgItem(page, kModeStoredList), FALSE);
}

// Derives visibility from the settings alone and can be called again at any time. It moves the
// check mark in quality mode only; for the other two modes the radio must already be checked.
void RefreshModeControls(HWND page, PageContext* context) {
    CData* data = context->settings;
    ShowModeOneRadios(page, data);
    switch (data->GetItemChoice()) {
        case kModeWordQuality: {
            CheckRadioButton(page, kModeQuality, kModeQualityAlt, ModeOneRadio(data));
            const BOOL positioned = data->GetQualityLevel() != 0;
            for (int id : {kQualityLowLabel, kQualityHighLabel, kQualityTrackBar}) ShowControl(page, id, positioned);
            for (int id : {kSettingsList, kColorAdjustButton, kStoredListOption}) ShowControl(page, id, FALSE);
            break;
        }
        case kModeWordCustom:
            for (int id : {kQualityLowLabel, kQualityHighLabel, kQualityTrackBar, kStoredListOption})
                ShowControl(page, id, FALSE);
            for (int id : {kSettingsList, kColorAdjustButton}) ShowControl(page, id, TRUE);
            break;
        case kModeWordStoredList:
            for (int id : {kQualityLowLabel, kQualityHighLabel, kQualityTrackBar, kColorAdjustButton})
                ShowControl(page, id, FALSE);
            for (int id : {kSettingsList, kStoredListOption}) ShowControl(page, id, TRUE);
            CheckDlgButton(page, kStoredListOption, data->IsSpecialOn() ? BST_CHECKED : BST_UNCHECKED);
            break;
        default: break;
    }
}

// A new colour or media can swap which mode-one radio is shown. In quality mode the check has to
// move along, or it would stay on the hidden radio.
void ShowModeOneRadio(HWND page, PageContext* context) {
    CData* data = context->settings;
    ShowModeOneRadios(page, data);
    if (data->GetItemChoice() == kModeWordQuality)
        CheckRadioButton(page, kModeQuality, kModeQualityAlt, ModeOneRadio(data));
}

void EnableThirdMode(HWND page, PageContext* context) {
    EnableWindow(GetDlgItem(page, kModeStoredList), context->settings->GetColorModeWord() != kColorMono);
}

void RefreshKeepSettings(HWND page, PageContext* context) {
    CData* data = context->settings;
    const DWORD media = static_cast<DWORD>(TableValue(data, &CCfgDat::GetMediaRecordFlags, data->GetMediaTypeIndex()));
    const DWORD paper = GetCurrentPaperFlags(context);
    HWND keep = GetDlgItem(page, kKeepSettings);
    // One of the two flags is enough to lock the box. The shared keepSettings value is not
    // cleared, so the user's choice comes back once media and paper both allow it.
    if ((media & cfgflags::media::kNoKeepSettings) || (paper & cfgflags::paper::kNoKeepSettings)) {
        CheckDlgButton(page, kKeepSettings, BST_UNCHECKED);
        EnableWindow(keep, FALSE);
    } else {
        EnableWindow(keep, TRUE);
        CheckDlgButton(page, kKeepSettings, context->shared->keepSettings ? BST_CHECKED : BST_UNCHECKED);
    }
}

void SyncPrintModeOption(HWND, PageContext* context) {
    CData* data = context->settings;
    const int state = PrintModeValue(data, &CCfgDat::GetPrintModeColorBlockInk4Option, &CCfgDat::GetPrintModeThirdBlockInk4Option,
                                     &CCfgDat::GetPrintModeMonoBlockInk4Option, &CData::GetCompanionPrintModeMono);
    // States 0 and 1 pass 1 for the option, 2 and 3 pass 0, and any other state leaves the option
    // as it is.
    if (state == 0 || state == 1)
        data->ChangeInkOptions(dmflags::ink::kOption4, 1);
    else if (state == 2 || state == 3)
        data->ChangeInkOptions(dmflags::ink::kOption4, 0);
}

void ApplyPrintModeOptions(HWND, PageContext* context) {
    CData* data = context->settings;
    if (!data->TestModelCapabilities(kColorKinds)) return;
    const DWORD flags = static_cast<DWORD>(data->GetInkOptions());
    const DWORD offer = static_cast<DWORD>(PrintModeValue(data, &CCfgDat::GetPrintModeColorBlockKinds, &CCfgDat::GetPrintModeThirdBlockKinds,
                                                          &CCfgDat::GetPrintModeMonoBlockKinds,
                                                          &CData::GetCompanionPrintModeColor));
    // Blocked means that the kind now set is one the print mode offers, so it is kept. Otherwise
    // the offered kind marked in the high four bits is applied. With an offer of 0x23, kinds 0 and
    // 1 are offered and 1 is marked: a set kind 1 stays, while kind 2 alone is replaced by value
    // 1.
    bool blocked = false;
    int value = 0;
    // Bit 8 works the other way round: it offers the state in which no kind bit is set, which is
    // value 3. It is tested first, so a mark found further down replaces its value.
    if (offer & 8) {
        if (!(flags & dmflags::ink::kColorKinds)) blocked = true;
        if (offer & 0x80) value = 3;
    }
    if (offer & 1) {
        if (flags & dmflags::ink::kColorKind0) blocked = true;
        if (offer & 0x10) value = 0;
    }
    if (offer & 2) {
        if (flags & dmflags::ink::kColorKind1) blocked = true;
        if (offer & 0x20) value = 1;
    }
    if (offer & 4) {
        if (flags & dmflags::ink::kColorKind2) blocked = true;
        if (offer & 0x40) value = 2;
    }
    // Without any mark the value is still 0, and that is what gets applied when nothing blocks it.
    if (!blocked) data->ApplyItemChange(settings_item::kColorKind, value);
}

void SelectModePicture(HWND page, PageContext* context) {
    CData* data = context->settings;
    const bool colour = data->GetColorModeWord() == kColorColor;
    const bool option8 = data->TestInkOptions(dmflags::ink::kOption8) != 0;
    // Starts from the present picture, so a state that none of the branches covers keeps it.
    int picture = context->shared->modePictureId;
    if (data->IsCmModeFive() || data->IsCmModeTwo()) {
        picture = option8 ? (colour ? 7428 : 7431) : (colour ? 7422 : 7425);
    } else if (data->IsCmModeOneOrFour()) {
        // The item id is shifted into one of two picture ranges, and the border depends on option
        // 8. Without it, in colour, item 19 gives 1019 and item 20 gives 6020; with it, item 49
        // gives 1089 and item 50 gives 6150.
        const int a = data->GetItemId();
        if (option8)
            picture = colour ? (a > 49 ? a + 6100 : a + 1040) : (a > 49 ? a + 6150 : a + 1080);
        else
            picture = colour ? (a > 19 ? a + 6000 : a + 1000) : (a < 20 ? a + 1020 : a + 6050);
    } else if (data->IsCmModeZero()) {
        const int v = TableValue(data, &CCfgDat::GetQualityNameNumber, TableValue(data, &CCfgDat::GetPrintModeQuality, data->GetPrintModeIndex()));
        if (option8) {
            // With option 8 the number is measured from that of quality 0: a number of 3 against a
            // first one of 1 is step 2 and gives 7427 in colour. Without the option the number
            // itself decides, and 7 is grouped with those below 2.
            const int step = v - TableValue(data, &CCfgDat::GetQualityNameNumber, 0);
            picture = step >= 2 ? (colour ? 7427 : 7430) : (colour ? 7426 : 7429);
        } else {
            picture = v < 2 || v == 7 ? (colour ? 7420 : 7423) : (colour ? 7421 : 7424);
        }
    }
    context->shared->modePictureId = static_cast<INT16>(picture);
    // Only the id is stored here. The picture is drawn when the control repaints, so without this
    // call the old one would stay on screen.
    InvalidateRect(GetDlgItem(page, kModePicture), nullptr, TRUE);
}
