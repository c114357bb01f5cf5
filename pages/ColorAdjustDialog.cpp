/*
 * Runs the colour dialog of a printer's settings pages, where changes to medium, quality, colour
 * choice and colour treatment go straight into the CData object that the page context points to.
 * ColorAdjustDlgProc hands messages to Initialise, Command, DrawItem and Paint. Command tries the
 * sign boxes and signed edits first, then the kItemControls table, then its own switch. One
 * setting limits others, so a handler stores its change first and then refills or re-enables the
 * dependent controls from the settings. Initialise takes a snapshot before any change; OK frees it
 * and Cancel hands it to EndSubDialog.
 */
#include "ColorAdjustDialog.h"

#include <iterator>

#include "ColorAdjustInternal.h"
#include "CustomSettingsDialog.h"
#include "MediaAdjustDialog.h"
#include "SignedEdit.h"
#include "SubDialog.h"
#include "base/Owners.h"
#include "preview/SamplePicture.h"
#include "sheets/ColorLists.h"
#include "sheets/ColorPresets.h"
#include "sheets/Drawing.h"
#include "sheets/MediaChecks.h"
#include "sheets/PageFramework.h"
#include "sheets/Tooltips.h"
#include "settings/Data.h"
#include "controls/ControlLibrary.h"

namespace colouradjust {

// Returns the context's own pointer, not a copy, so whatever a handler sets through it takes
// effect at once and does not wait for OK.
CData* DataOf(PageContext* context) { return context->settings; }

// Tells whether the model has the advanced group. The answer decides the number of colour choices,
// whether the preset list is filled at start-up and whether the gain's sign box is drawn, so the
// places that depend on it must agree.
bool Advanced(CData* data) { return data->TestModelCapabilities(cfgflags::model_capabilities::kColorAdjustPresets) != 0; }

// Drops the note that the settings equal a loaded stored one. OK reads loadedSetting to choose
// between SetCmModeTwo and SetCmModeFive, so a handler that changes a colour setting must call
// this, or OK would still treat the settings as the loaded ones.
void ClearLoadedMarker(PageContext* context) {
    if (context->shared == nullptr) return;
    context->shared->loadedSetting = 0;
    context->shared->loadedSettingNumber = 0;
}

// Only marks the control as needing a redraw, with its background erased; the drawing comes later
// through WM_DRAWITEM. A control that the dialog does not have is skipped.
void Repaint(HWND dialog, int id) {
    if (HWND control = GetDlgItem(dialog, id)) InvalidateRect(control, nullptr, TRUE);
}
// Returns the value stored with the selected entry, not its position. With nothing selected
// CB_GETCURSEL gives -1, and asking for the data of entry -1 gives CB_ERR, so the result is then
// -1 as well.
LPARAM SelectedData(HWND dialog, int listId) {
    HWND list = GetDlgItem(dialog, listId);
    return SendMessageW(list, CB_GETITEMDATA, SendMessageW(list, CB_GETCURSEL, 0, 0), 0);
}
// These track bars take one message, WM_USER, with the command in wParam and its value in lParam,
// unlike the common controls' track bar, which has a message for each command.
int TrackBarPosition(HWND bar) { return static_cast<int>(SendMessageW(bar, WM_USER, kTrackGetPos, 0)); }
void SetTrackBar(HWND dialog, int id, int position) { SendDlgItemMessageW(dialog, id, WM_USER, kTrackSetPos, position); }

}  // namespace colouradjust

using namespace colouradjust;

namespace {

// Values the record's and the model's bits named here must keep.
static_assert(cfgflags::model_capabilities::kColorAdjustPresets == 0x8000 && cfgflags::model_capabilities::kColorKinds == 0x400 &&
              cfgflags::model_capabilities::kValue11List == 0x8000000 &&
              cfgflags::model_features::kNoCorrectionList == 0x8000000 && cfgflags::model_features::kNoSecondKeyCheck == 0x8 &&
              cfgflags::model_features::kModelMargins == 0x4);

// Pairs a control's id with its help topic. The row of zeros closes the table, so new rows belong
// before it.
constexpr HelpTopicRow kHelpTable[] = {
    {2100, 1280}, {2131, 1285}, {2124, 1285}, {2125, 1285}, {2115, 1296}, {2116, 1296}, {2117, 1296}, {2114, 1296},
    {2127, 1301}, {2128, 1301}, {2126, 1301}, {2133, 1312}, {2135, 1312}, {2134, 1312}, {2132, 1312}, {2130, 1317},
    {2178, 1317}, {2129, 1317}, {2137, 1328}, {2136, 1328}, {2139, 1333}, {2138, 1333}, {2154, 1344}, {2155, 1344},
    {2186, 1440}, {2187, 1440}, {2186, 1440}, {2187, 1440}, {2192, 1472}, {2193, 1472}, {2194, 1472}, {2122, 1349},
    {2099, 1351}, {2110, 1360}, {2183, 1360}, {2184, 1360}, {2111, 1365}, {2109, 1376}, {2112, 1381}, {2113, 1408},
    {2179, 1413}, {2102, 1413}, {2103, 1424}, {2105, 1424}, {25010, 1424}, {2106, 1424}, {2107, 1424}, {2104, 1424},
    {2180, 1429}, {25012, 1429}, {25011, 1429}, {2190, 1461}, {2147, 1397}, {2119, 1397}, {2060, 1397}, {2061, 1397},
    {2062, 1397}, {2063, 1397}, {2064, 1397}, {2065, 1397}, {2070, 1397}, {2071, 1397}, {2072, 1397}, {2073, 1397},
    {2074, 1397}, {2075, 1397}, {2080, 1397}, {2081, 1397}, {2082, 1397}, {2083, 1397}, {2084, 1397}, {2085, 1397},
    {2090, 1397}, {2091, 1397}, {2092, 1397}, {2093, 1397}, {2094, 1397}, {2095, 1397}, {2158, 1397}, {2159, 1397},
    {2160, 1397}, {2161, 1397}, {2162, 1397}, {2163, 1397}, {2164, 1397}, {2165, 1397}, {2166, 1397}, {2167, 1397},
    {2168, 1397}, {2169, 1397}, {2151, 1397}, {2156, 1397}, {2157, 1397}, {2240, 1377}, {2241, 1377}, {2242, 1378},
    {2243, 1378}, {2244, 1379}, {2245, 1379}, {2191, -1},   {2181, -1},   {2182, -1},   {2140, -1},   {2152, -1},
    {2153, -1},   {0, 0}};

constexpr int kHelpTopic = 1280;
constexpr int kMonoPicture = 7415, kColourPictureNumber = 7416;
// The print mode option is added to this number to get the picture: option 2 draws bitmap 1352.
// The bitmaps must therefore stay in the order of the option values.
constexpr int kOptionPictureFirst = 1350;
constexpr int kCircleBitmap = 8546;
// First of three consecutive texts: 8121 for colour, 8122 for the third choice and 8123 for
// monochrome. The numbers stay fixed even where the third choice is not offered.
constexpr int kFirstChoiceText = 8121;
constexpr int kFirstValue11Text = 8572;

// An owner-drawn button and the one bitmap it shows whatever the settings are. Pictures that
// follow a setting are handled in the switch of DrawItem instead.
struct PictureRow {
    int control, bitmap;
};
constexpr PictureRow kPictures[] = {{2126, 7404}, {2129, 7407}, {2131, 7401}, {2132, 7408}, {2136, 7406},
                                    {2138, 7402}, {2151, 7412}, {2152, 7409}, {2155, 7405}, {2156, 7413},
                                    {2157, 7414}, {2187, 7419}, {2194, 7432}};

// Adds one entry with its value. The text stays empty if the resource module or the string is not
// found, but the entry is still added, so the list keeps its number of choices.
void AddEntry(HWND list, PageContext* context, UINT text, LPARAM data) {
    wchar_t name[MAX_PATH] = {};
    if (HMODULE module = ResourceModuleOf(context)) LoadStringW(module, text, name, MAX_PATH);
    const LRESULT at = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    // The value goes to the index that CB_ADDSTRING returned, which is right even if the list
    // sorts its entries. A negative index means that the entry was not added.
    if (at >= 0) SendMessageW(list, CB_SETITEMDATA, at, data);
}

// The colour choices the dialog's list offers: colour first, then the
// third choice on models with the advanced group, monochrome last.
void FillColourChoiceList(HWND dialog, PageContext* context) {
    // The list is reset first, so calling this again does not double the entries. Their order must
    // match the positions that SelectColourChoice computes.
    HWND list = GetDlgItem(dialog, kColourChoiceList);
    if (list == nullptr) return;
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    AddEntry(list, context, kFirstChoiceText, kColour);
    if (Advanced(DataOf(context))) AddEntry(list, context, kFirstChoiceText + 1, kThird);
    AddEntry(list, context, kFirstChoiceText + 2, kMono);
}

// Selects the entry for the stored colour mode by its position. Monochrome is last, so it sits at
// 2 when the third choice is listed and at 1 when it is not.
void SelectColourChoice(HWND dialog, CData* data) {
    int position = 0;
    switch (data->GetColorModeWord()) {
        case kColour: position = 0; break;
        case kThird: position = 1; break;
        default: position = Advanced(data) ? 2 : 1; break;
    }
    SendDlgItemMessageW(dialog, kColourChoiceList, CB_SETCURSEL, position, 0);
}

// Does nothing on a dialog without the list or on a model without the capability.
void FillValue11List(HWND dialog, PageContext* context) {
    HWND list = GetDlgItem(dialog, kValue11List);
    if (list == nullptr || !DataOf(context)->TestModelCapabilities(cfgflags::model_capabilities::kValue11List)) return;
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    // The values do not run in the order of the texts: text 8572 carries 0, 8573 carries 2 and
    // 8574 carries 1. Code that reads the list must use the entry's data, not its position.
    const int values[] = {0, 2, 1};
    for (int i = 0; i < 3; ++i) AddEntry(list, context, kFirstValue11Text + i, values[i]);
}

// The advanced sliders only show the values their edits take: the range
// places their positions, and they take no input, since a move of theirs
// would change nothing.
void SetUpAdvancedSliders(HWND dialog) {
    for (int i = 0; i < kAdvancedRows; ++i) {
        const int id = kFirstAdvancedSlider + i;
        // The last row is the gain. Its range ends at kGainMiddle, so its mark stands at the upper
        // end, while the other rows run to twice kSliderMiddle and have the mark halfway.
        const int middle = i == kAdvancedRows - 1 ? kGainMiddle : kSliderMiddle;
        SendDlgItemMessageW(dialog, id, WM_USER, kTrackSetRange, MAKELPARAM(0, i == kAdvancedRows - 1 ? kGainMiddle : 2 * kSliderMiddle));
        SendDlgItemMessageW(dialog, id, WM_USER, kTrackSetMark, middle);
        Enable(dialog, id, false);
    }
}

// Stores only the number of the picture; DrawItem loads the bitmap by that number when the button
// is next drawn.
void ColourPictureFollowsChoice(HWND dialog, PageContext* context) {
    const int choice = DataOf(context)->GetColorModeWord();
    if (context->shared) context->shared->colorPictureNumber = choice == kMono ? kMonoPicture : kColourPictureNumber;
}

// Sets the check box from the print mode's options record: 0 leaves the choice to the user and
// shows the stored setting, 1 fixes the box ticked, 2 fixes it cleared. Other values leave the box
// as it is. The fixed cases change only the control and do not write to the settings.
void RefreshInkOption8Check(HWND dialog, CData* data) {
    BYTE options[kPrintModeOptionsSize] = {};
    data->GetPrintModeOptions(options);
    // Works on the buffer that GetPrintModeOptions has just filled, so it must come after that
    // call and before the option is read.
    data->ApplyDuplexRecord(options);
    switch (reinterpret_cast<const PrintModeOptionsLayout*>(options)->inkOption8) {
        case 0:
            Enable(dialog, kInkOption8Check, true);
            Check(dialog, kInkOption8Check, data->TestInkOptions(dmflags::ink::kOption8) != 0);
            break;
        case 1: Enable(dialog, kInkOption8Check, false); Check(dialog, kInkOption8Check, true); break;
        case 2: Enable(dialog, kInkOption8Check, false); Check(dialog, kInkOption8Check, false); break;
        default: break;
    }
}

// Fills the whole dialog from the settings. The snapshot and the window sizes are taken first,
// because later steps may change settings and SetDialogWidth works on the width at the end.
void Initialise(HWND dialog, PageContext* context) {
    CData* data = DataOf(context);
    PageSharedData* shared = context->shared;
    // A block left from an earlier run of the dialog is released before its pointer is
    // overwritten.
    FreeGlobalBlock(&shared->colorSnapshot);
    shared->colorSnapshot = TakeDevModeSnapshot(data);
    shared->loadedSetting = 0;
    shared->loadedSettingNumber = 0;
    shared->loadedFromList = 0;
    RECT whole{}, edge{};
    GetWindowRect(dialog, &whole);
    shared->colorDialogFullWidth = whole.right - whole.left;
    shared->colorDialogRightWidth = 0;
    if (HWND right = GetDlgItem(dialog, kRightEdge)) {
        GetWindowRect(right, &edge);
        // The width of the part to the right of the edge control, less 12 pixels. With the
        // dialog's right side at 900 and the edge's at 600 this gives 288. It stays 0 if the
        // dialog has no edge control.
        shared->colorDialogRightWidth = whole.right - edge.right - 12;
    }
    // The special mode has three states: 0 is off, 1 is smoothing and 2 is smoothing with the
    // second box ticked. The second box and the label are therefore usable only when the value is
    // not 0.
    const int smoothing = data->GetSpecialMode();
    Check(dialog, kSmoothingCheck, smoothing != 0);
    Enable(dialog, kSmoothingLabel, smoothing != 0);
    Enable(dialog, kSmoothingSecond, smoothing != 0);
    Check(dialog, kSmoothingSecond, smoothing == 2);

    FillColourChoiceList(dialog, context);
    SelectColourChoice(dialog, data);
    FillValue11List(dialog, context);
    SetUpAdvancedSliders(dialog);
    ColourPictureFollowsChoice(dialog, context);

    FillColorModeList(dialog, context);
    RefreshToneControls(dialog, context);
    FillGammaList(dialog, context);
    FillMediaList(dialog, context, 1);
    FillQualityList(dialog, context);
    FillOptionList(dialog, context);
    EnableTreatmentRadios(dialog, context);
    RefreshInkOption4Check(dialog, context, FALSE);
    FillOutputList(dialog, context, false);
    RefreshInkOption8Check(dialog, data);
    RefreshSecondKeyCheck(dialog, context);
    RefreshExtraCheck(dialog, context);
    SetUpTrackBars(dialog, context);
    if (Advanced(data)) ShowPresetList(dialog, data, 1);
    ShowValue11(dialog, context);
    ApplyVisibilityRules(dialog, context);
    ApplyRadioRules(dialog, context);
    // On models with this feature bit the correction list and its label are hidden and the list is
    // not filled.
    if (data->TestModelFeatures(cfgflags::model_features::kNoCorrectionList))
        for (int id : {kCorrectionList, kCorrectionLabel}) Show(dialog, id, false);
    else
        FillCorrectionList(dialog, context);
    RefreshOptionChecks(dialog, context, 2);
    DisableInkOption1ForBorderless(dialog, context);
    SetDialogWidth(dialog, context);
    DialogHelpTips(dialog, kTipColorDialog);
}

// Handles both lists; id tells which one changed and so what the chosen value means. After the new
// value is stored, the lists and checks that depend on it are rebuilt from the settings.
void MediaOrQualityChanged(HWND dialog, PageContext* context, int id) {
    CData* data = DataOf(context);
    ClearLoadedMarker(context);
    const int chosen = static_cast<int>(SelectedData(dialog, id));
    int quality = 0;
    data->GetPrintModeQuality(data->GetPrintModeIndex(), &quality);
    // Choosing the entry that is already set ends here, which spares the messages and the
    // refilling. The loaded marker has been cleared by then even so.
    if (id == kMediaList ? chosen == data->GetMediaTypeIndex() : chosen == quality) return;
    // Moves the settings out of correction modes 6, 8 and 9 before the new medium or quality is
    // applied.
    if (data->IsCorrectionMode6Or8Or9()) data->SetColorCorrectionByMode();
    if (id == kMediaList) {
        // A refused medium never reaches ApplyMediaConstraint. The combo box already shows the
        // refused entry, so the list is filled again before leaving.
        if (!MediaAllowed(dialog, context, data, chosen)) {
            FillMediaList(dialog, context, 1);
            return;
        }
        // The first argument tells which value is being set: 5 goes with a medium and 6 with a
        // quality.
        data->ApplyMediaConstraint(5, chosen);
        data->ApplyMediaSourceByte();
        AdjustFitMode(context, chosen);
        MediaPaperMessage(dialog, context);
        MediaNoteMessage(dialog, context);
        FillOutputList(dialog, context, true);
    } else {
        data->ApplyMediaConstraint(6, chosen);
        PrintModeNote(dialog, context);
    }
    QualityMessage(dialog, context);
    RefreshInkOption4Check(dialog, context, TRUE);
    FillOutputList(dialog, context, false);
    FillQualityList(dialog, context);
    FillOptionList(dialog, context);
    RefreshSecondKeyCheck(dialog, context);
    RefreshOptionChecks(dialog, context, 1);
    DisableInkOption1ForBorderless(dialog, context);
    ApplyVisibilityRules(dialog, context);
    FillCorrectionList(dialog, context);
    ApplyRadioRules(dialog, context);
    FillGammaList(dialog, context);
    // The medium is read back from the settings and not taken from chosen, because chosen holds a
    // quality when the quality list was used.
    const int media = data->GetMediaTypeIndex();
    SyncOptionWordsOn(dialog, context, data, media);
    SyncOptionWordsOff(dialog, context, data, media);
}

// Serves the two radio buttons and the list of colour choices. The list can refuse a choice and
// also updates the presets, the track bars and value 11; the radio buttons skip those steps.
void ColourChoiceChanged(HWND dialog, PageContext* context, int id) {
    CData* data = DataOf(context);
    int choice = id == kMonoRadio ? kMono : kColour;
    const bool fromList = id == kColourChoiceList;
    if (fromList) {
        choice = static_cast<int>(SelectedData(dialog, kColourChoiceList));
        // Bit 4 offers the third choice and bit 1 monochrome; colour is not tested. With offered
        // at 3, monochrome passes and the third choice is refused, and the list goes back to the
        // stored mode.
        const int offered = ColorFlagsForRecords(data);
        if ((choice == kThird && !(offered & 4)) || (choice == kMono && !(offered & 1))) {
            SelectColourChoice(dialog, data);
            return;
        }
        NotifySheetChanged(dialog, context);
        ClearLoadedMarker(context);
        context->shared->colorPictureNumber = choice == kMono ? kMonoPicture : kColourPictureNumber;
        // From the list, the sheet is notified and the loaded marker cleared even when the same
        // choice is picked again. The radio path below leaves both alone in that case.
        if (choice == data->GetColorModeWord()) return;
    } else {
        context->shared->colorPictureNumber = choice == kMono ? kMonoPicture : kColourPictureNumber;
        if (choice == data->GetColorModeWord()) return;
        ClearLoadedMarker(context);
        Check(dialog, kMonoRadio, choice == kMono);
        Check(dialog, kColourRadio, choice != kMono);
    }
    data->SetColorMode(choice);
    // Monochrome ticks the ICM radio button and takes the mono tone one away; the other choices
    // only make the mono tone button usable again.
    if (choice == kMono) {
        Check(dialog, kIcmRadio, true);
        Enable(dialog, kMonoToneRadio, false);
    } else {
        Enable(dialog, kMonoToneRadio, true);
    }
    // The option list is filled again here, and the colour picture redrawn, only on a dialog that
    // has the option picture.
    if (GetDlgItem(dialog, kOptionPicture)) {
        FillOptionList(dialog, context);
        Repaint(dialog, kColourPicture);
    }
    // Applies the quality still selected in the list under the new colour mode. This has to come
    // before FillQualityList below, which rebuilds the list and may change what is selected.
    data->ApplyMediaConstraint(6, static_cast<int>(SelectedData(dialog, kQualityList)));
    if (fromList) {
        ShowPresetList(dialog, data, 1);
        SetUpTrackBars(dialog, context);
        ShowValue11(dialog, context);
    }
    EnableTreatmentRadiosAfterColourChoice(dialog, context);
    if (data->GetColorModeWord() == kMono) SetSliderState(dialog, context, SliderState::kFirstTwo);
    FillGammaList(dialog, context);
    RefreshOptionChecks(dialog, context, 2);
    FillQualityList(dialog, context);
    RefreshSecondKeyCheck(dialog, context);
    RefreshExtraCheck(dialog, context);
    FillMediaList(dialog, context, 1);
    ApplyVisibilityRules(dialog, context);
    ApplyRadioRules(dialog, context);
    RefreshInkOption4Check(dialog, context, FALSE);
    FillOutputList(dialog, context, false);
    DisableInkOption1ForBorderless(dialog, context);
    FillCorrectionList(dialog, context);
    // Shows the mode that the settings hold after all the steps above, not simply the one that was
    // clicked.
    SelectColourChoice(dialog, data);
}

// Stores the colour treatment of the clicked radio button, then switches the sliders, the gamma
// list and the correction list to suit it.
void TreatmentChosen(HWND dialog, PageContext* context, int id) {
    CData* data = DataOf(context);
    const int method = data->GetColorAdjustMethod();
    const int wanted = TreatmentOfRadio(id);
    // Clicking the treatment already in force, method 1 for ICM or method 7 for plain on advanced
    // models, only ticks the button. The loaded marker survives, because nothing has changed.
    if ((id == kIcmRadio && method == 1) || (id == kPlainRadio && Advanced(data) && method == 7)) {
        CheckTreatmentRadio(dialog, id);
        return;
    }
    ClearLoadedMarker(context);
    data->ApplyItemChange(settings_item::kColorAdjustMethod, wanted);
    CheckTreatmentRadio(dialog, id);
    const bool mono = data->GetColorModeWord() == kMono;
    switch (id) {
        case kIcmRadio:
            ApplyVisibilityRules(dialog, context);
            ApplyRadioRules(dialog, context);
            CheckTreatmentRadio(dialog, kIcmRadio);
            SetSliderState(dialog, context, SliderState::kOff);
            ShowGammaList(dialog, context, FALSE);
            FillCorrectionList(dialog, context);
            break;
        case kPlainRadio:
            SetSliderState(dialog, context, SliderState::kOn);
            // Monochrome narrows what the line above switched on to the first two sliders, so the
            // two calls must stay in this order.
            if (mono) SetSliderState(dialog, context, SliderState::kFirstTwo);
            FillCorrectionList(dialog, context);
            ApplyVisibilityRules(dialog, context);
            ApplyRadioRules(dialog, context);
            FillGammaList(dialog, context);
            // Returns instead of breaking: the rules have already been applied in this case, and
            // the gamma list is filled after them.
            return;
        case kBrightnessRadio:
            FillColorModeList(dialog, context);
            RefreshToneControls(dialog, context);
            // The bar counts from 0 and the stored correction from 1, so a correction of 3 puts
            // the bar at position 2.
            SetTrackBar(dialog, kBrightnessBar, data->GetImageCorrection() - 1);
            CheckTreatmentRadio(dialog, kBrightnessRadio);
            SetSliderState(dialog, context, SliderState::kOff);
            ShowGammaList(dialog, context, FALSE);
            FillCorrectionList(dialog, context);
            break;
        case kTreatmentThreeRadio:
            SetSliderState(dialog, context, SliderState::kOff);
            ShowGammaList(dialog, context, FALSE);
            break;
        default: ShowGammaList(dialog, context, FALSE); break;
    }
    ApplyVisibilityRules(dialog, context);
    ApplyRadioRules(dialog, context);
}

// Shared follow-up for the option check boxes, which can limit one another. The second key box and
// the ink option 4 box are each left out of their own refresh, while a click on any other box here
// refreshes both.
void AfterOptionCheck(HWND dialog, PageContext* context, int id) {
    FillOptionList(dialog, context);
    if (id == kInkOption4Check || id == kSecondKeyCheck) EnableTreatmentRadios(dialog, context);
    RefreshOptionChecks(dialog, context, 2);
    if (id != kSecondKeyCheck) RefreshSecondKeyCheck(dialog, context);
    if (id == kInkOption4Check) {
        DisableInkOption1ForBorderless(dialog, context);
        return;
    }
    RefreshInkOption4Check(dialog, context, FALSE);
    FillOutputList(dialog, context, false);
}

void AfterOptionList(HWND dialog, PageContext* context, int) {
    EnableTreatmentRadios(dialog, context);
    Repaint(dialog, kOptionPicture);
}

// The special mode (smoothing) has no place beside modes 7 to 9 of the
// colour-mode list.
void AfterColourModeList(HWND dialog, PageContext* context, int) {
    CData* data = DataOf(context);
    FillColorModeList(dialog, context);
    const int mode = data->GetOptionWord9();
    if (mode == 7 || mode == 8 || mode == 9) {
        Check(dialog, kSmoothingCheck, false);
        Enable(dialog, kSmoothingCheck, false);
        Check(dialog, kSmoothingSecond, false);
        data->ApplyItemChange(settings_item::kSpecialMode, 0);
    } else {
        // Makes the box usable again but does not tick it. Going from mode 7 back to mode 1 leaves
        // smoothing off until the user ticks it.
        Enable(dialog, kSmoothingCheck, true);
    }
    RefreshBrightnessGroup(dialog, context);
    for (int picture : {static_cast<int>(kToneCheck), static_cast<int>(kSmoothingCheck), static_cast<int>(kSamplePicture)})
        Repaint(dialog, picture);
}

void AfterToneList(HWND dialog, PageContext* context, int) {
    RefreshToneControls(dialog, context);
    Repaint(dialog, kSamplePicture);
}

// The brightness bar and its two end labels are usable only while the box is ticked. LabelClicked
// relies on this, since it ignores clicks when the bar is disabled.
void AfterToneCheck(HWND dialog, PageContext*, int id) {
    const bool on = Checked(dialog, id);
    for (int control : {kBrightnessBar, kBrightnessLow, kBrightnessHigh}) Enable(dialog, control, on);
    Repaint(dialog, kToneCheck);
    Repaint(dialog, kSamplePicture);
}

// Ticking the box has just stored special mode 1, so the second box, which stands for 2, starts
// cleared. It can be used only while the first is ticked.
void AfterSmoothingCheck(HWND dialog, PageContext*, int id) {
    Enable(dialog, kSmoothingSecond, Checked(dialog, id));
    Check(dialog, kSmoothingSecond, false);
    Repaint(dialog, kSamplePicture);
}

void AfterCorrectionList(HWND dialog, PageContext* context, int) { SetSliderState(dialog, context, SliderState::kOn); }

void AfterInkOption1Check(HWND dialog, PageContext* context, int id) {
    // Ink option 2 can be reached only while option 1 is ticked.
    Enable(dialog, kInkOption2Check, Checked(dialog, id));
    AfterOptionCheck(dialog, context, id);
}

// The table has already stored the gamma when this runs; what remains is the extra value, the
// preset list and the circle.
void AfterAdvancedGammaList(HWND dialog, PageContext* context, int) {
    CData* data = DataOf(context);
    data->SetColorAdjustExtra(4);
    ShowPresetList(dialog, data, 1);
    Repaint(dialog, kCirclePicture);
}

// The controls that set one settings item: a list to its chosen entry's
// data, a check box to one of two values; what the dialog then draws again.
struct ItemControlRow {
    int control;
    int item;
    bool list;
    int on, off;  // a check box's values
    // Runs after the value is stored, so it can read the new state from the settings. It is null
    // where nothing else in the dialog depends on the item.
    void (*refresh)(HWND dialog, PageContext* context, int id);
};
constexpr ItemControlRow kItemControls[] = {
    {kOptionList, settings_item::kPrintModeOption, true, 0, 0, AfterOptionList},
    {kColourModeList, settings_item::kOptionWord9, true, 0, 0, AfterColourModeList},
    {kToneList, settings_item::kOptionWord10, true, 0, 0, AfterToneList},
    {kToneCheck, settings_item::kOptionWord10, false, 0, -1, AfterToneCheck},
    {kSmoothingCheck, settings_item::kSpecialMode, false, 1, 0, AfterSmoothingCheck},
    {kCorrectionList, settings_item::kCorrectionMethod, true, 0, 0, AfterCorrectionList},
    {kInkOption1Check, settings_item::kInkOption1, false, 1, 0, AfterInkOption1Check},
    {kInkOption4Check, settings_item::kInkOption4, false, 1, 0, AfterOptionCheck},
    {kSecondKeyCheck, settings_item::kSecondKey, false, 1, 0, AfterOptionCheck},
    {kInkOption2Check, settings_item::kInkOption2, false, 1, 0, AfterOptionCheck},
    {kInkOption8Check, settings_item::kInkOption8, false, 1, 0, nullptr},
    {kOutputList, settings_item::kColorKind, true, 0, 0, nullptr},
    {kGammaList, settings_item::kGamma, true, 0, 0, nullptr},
    {kAdvancedGammaList, settings_item::kGamma, true, 0, 0, AfterAdvancedGammaList},
};

// Whether the control is one of the rows, and the row's change made.
bool ItemControlCommand(HWND dialog, PageContext* context, int id, int code) {
    for (const ItemControlRow& row : kItemControls) {
        if (row.control != id) continue;
        // Other notifications of a listed control, such as a list dropping down, count as handled
        // but change nothing.
        if (code != (row.list ? CBN_SELCHANGE : BN_CLICKED)) return true;
        ClearLoadedMarker(context);
        // A list gives the data of its selected entry. A check box gives one of the row's two
        // values, which need not be 1 and 0: the tone check stores 0 when ticked and -1 when
        // cleared.
        const int value = row.list ? static_cast<int>(SelectedData(dialog, id)) : Checked(dialog, id) ? row.on : row.off;
        DataOf(context)->ApplyItemChange(row.item, value);
        if (row.refresh) row.refresh(dialog, context, id);
        return true;
    }
    return false;
}

// The correction methods that the option word's check box moves between:
// each without the box, and with it.
struct CorrectionPair {
    int without, with;
};
constexpr CorrectionPair kCorrectionWithOptionWord[] = {{0, 5}, {1, 4}, {2, 7}};

// Looks up the partner of a correction method. Ticking turns 1 into 4, and clearing turns 7 into
// 2. A method without a partner, or one already on the wanted side, comes back unchanged.
int CorrectionForOptionWord(int method, bool on) {
    for (const CorrectionPair& pair : kCorrectionWithOptionWord)
        if (method == (on ? pair.without : pair.with)) return on ? pair.with : pair.without;
    return method;
}

// Sends a control's notification to its handler. The id ranges of the sign boxes and signed edits
// are tested first, then the table, and the switch takes what is left.
void Command(HWND dialog, PageContext* context, int id, int code) {
    CData* data = DataOf(context);
    if (IsSignBox(id)) {
        SignBoxPressed(dialog, context, id);
        return;
    }
    if (IsSignedEdit(id)) {
        SignedEditChanged(dialog, context, id, code);
        return;
    }
    if (ItemControlCommand(dialog, context, id, code)) return;
    const bool clicked = code == BN_CLICKED, chosen = code == CBN_SELCHANGE;
    switch (id) {
        case IDOK:
            // A setting that was loaded and not changed since gets mode two; after any call of
            // ClearLoadedMarker it is mode five.
            if (context->shared->loadedSetting)
                data->SetCmModeTwo();
            else
                data->SetCmModeFive();
            // The changes are already in the settings, so accepting them only needs the snapshot
            // released.
            FreeGlobalBlock(&context->shared->colorSnapshot);
            RemoveDialogTips(kTipColorDialog);
            EndDialog(dialog, IDOK);
            return;
        // Passes on the address of the snapshot pointer that Initialise set, together with the
        // tips to end and the result to return.
        case IDCANCEL: EndSubDialog(dialog, context, &context->shared->colorSnapshot, kTipColorDialog, IDCANCEL); return;
        case kMediaList:
        case kQualityList:
            if (chosen) MediaOrQualityChanged(dialog, context, id);
            return;
        case kMonoRadio:
        case kColourRadio:
            if (clicked) ColourChoiceChanged(dialog, context, id);
            return;
        case kColourChoiceList:
            if (chosen) ColourChoiceChanged(dialog, context, id);
            return;
        case kPlainRadio:
        case kIcmRadio:
        case kBrightnessRadio:
        case kTreatmentThreeRadio:
        case kMonoToneRadio:
        case kSixthRadio:
            if (clicked) TreatmentChosen(dialog, context, id);
            return;
        case kSmoothingSecond:
            if (!clicked) return;
            ClearLoadedMarker(context);
            // The second box chooses between 2 and 1 and does not write 0; switching smoothing off
            // belongs to kSmoothingCheck.
            data->SetSpecialMode(Checked(dialog, id) ? 2 : 1);
            Repaint(dialog, kSamplePicture);
            return;
        case kPrivateFlagCheck: {
            if (!clicked) return;
            const bool on = Checked(dialog, id);
            data->SetSecondOutputModule(on ? 1 : 0);
            // Turning the flag on moves method 5 to 4 and method 0 to 1. In
            // kCorrectionWithOptionWord both 5 and 4 are methods with the option word and both 0
            // and 1 are without it, so the option word's state is kept.
            if (on && data->GetCorrectionMethod() == 5) data->ApplyItemChange(settings_item::kCorrectionMethod, 4);
            if (on && data->GetCorrectionMethod() == 0) data->ApplyItemChange(settings_item::kCorrectionMethod, 1);
            FillCorrectionList(dialog, context);
            return;
        }
        case kOptionWordCheck:
            if (clicked) data->SetCorrectionMethod(CorrectionForOptionWord(data->GetCorrectionMethod(), Checked(dialog, id)));
            return;
        case kExtraCheck:
            if (!clicked) return;
            ClearLoadedMarker(context);
            // Under treatment method 2 the extra item is not available: the box is disabled and
            // the flags are set to 0, whatever the click made of the tick.
            if (data->GetColorAdjustMethod() == 2) {
                Enable(dialog, id, false);
                data->SetExtraItemFlags(0);
            } else {
                data->SetExtraItemFlags(Checked(dialog, id) ? 1 : 0);
            }
            return;
        case kPresetList: PresetListCommand(dialog, context, code); return;
        case kValue11Check:
            if (clicked) Value11Changed(dialog, context, Checked(dialog, id) ? 1 : 0);
            return;
        case kValue11List:
            if (chosen) Value11Changed(dialog, context, static_cast<int>(SelectedData(dialog, id)));
            return;
        case kXEdit:
        case kYEdit: CoordinateChanged(dialog, context, id, code); return;
        case kCustomButton:
            if (clicked) RunSubDialog(dialog, CustomSettingsDlgProc, kCustomSettingsTemplate);
            return;
        case kMediaButton:
            if (clicked) RunSubDialog(dialog, MediaAdjustDlgProc, kMediaAdjustTemplate);
            return;
        case kHelpButton:
            if (clicked) ShowPageHelp(dialog, context, kHelpTopic);
            return;
        default: return;
    }
}

void DrawBitmapResource(const DRAWITEMSTRUCT* item, PageContext* context, int id) {
    // Requests that only report a focus change are ignored, since this picture has no focus mark
    // to draw.
    if (!(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return;
    const GdiOwner<HBITMAP> bitmap(LoadBitmapW(ResourceModuleOf(context), MAKEINTRESOURCEW(id)));
    if (bitmap) DrawCenteredBitmap(item, bitmap.get());
}

void DrawSample(const DRAWITEMSTRUCT* item, PageContext* context) {
    // The background is painted first, so the button still gets a plain face if no picture can be
    // made.
    FillRect(item->hDC, &item->rcItem, GetSysColorBrush(COLOR_BTNFACE));
    const GdiOwner<HBITMAP> picture(CorrectSamplePicture(context, kSamplePictureId, item->hDC));
    if (!picture) return;
    BITMAP size{};
    GetObjectW(picture.get(), sizeof size, &size);
    const DcOwner memory(CreateCompatibleDC(item->hDC));
    HGDIOBJ old = SelectObject(memory.get(), picture.get());
    // Centres the picture by halving what is left over: in an item from 0 to 200 a picture 120
    // wide starts at 40. A picture larger than the item gets a start before its edge.
    const int x = (item->rcItem.left + item->rcItem.right - size.bmWidth) / 2;
    const int y = (item->rcItem.top + item->rcItem.bottom - size.bmHeight) / 2;
    BitBlt(item->hDC, x, y, size.bmWidth, size.bmHeight, memory.get(), 0, 0, SRCCOPY);
    // The bitmap must leave the memory DC before the owners go out of scope, because GDI does not
    // delete a bitmap that is still selected into a DC.
    SelectObject(memory.get(), old);
}

// The colour circle with the marker at the coordinates.
void DrawCircle(const DRAWITEMSTRUCT* item, PageContext* context) {
    FillRect(item->hDC, &item->rcItem, GetSysColorBrush(COLOR_BTNFACE));
    // The circle's centre lies 75 pixels in from the corner, as the marker's.
    if (const GdiOwner<HBITMAP> circle{LoadBitmapW(ResourceModuleOf(context), MAKEINTRESOURCEW(kCircleBitmap))})
        DrawTransparentBitmap(item->hDC, circle.get(), item->rcItem.left, item->rcItem.top, kTransparentGrey);
    const POINT at = MarkerInPicture(DataOf(context));
    const GdiOwner<HPEN> pen(CreatePen(PS_SOLID, 1, RGB(255, 0, 0)));
    HGDIOBJ old = SelectObject(item->hDC, pen.get());
    // LineTo leaves out its end point, so going from -3 to +4 draws seven pixels with the marker
    // in the middle: for x = 75 these are 72 to 78. The vertical stroke does the same.
    MoveToEx(item->hDC, item->rcItem.left + at.x - 3, item->rcItem.top + at.y, nullptr);
    LineTo(item->hDC, item->rcItem.left + at.x + 4, item->rcItem.top + at.y);
    MoveToEx(item->hDC, item->rcItem.left + at.x, item->rcItem.top + at.y - 3, nullptr);
    LineTo(item->hDC, item->rcItem.left + at.x, item->rcItem.top + at.y + 4);
    SelectObject(item->hDC, old);
}

// Draws the owner-drawn buttons: sign boxes first, then pictures that follow the settings, then
// the fixed ones in kPictures. An id found in none of them is left undrawn.
void DrawItem(HWND dialog, PageContext* context, const DRAWITEMSTRUCT* item) {
    if (item == nullptr || item->CtlType != ODT_BUTTON) return;
    const int id = static_cast<int>(item->CtlID);
    if (IsSignBox(id)) {
        if (id == kGainSign && !Advanced(DataOf(context))) return;
        const bool negative = SignBoxNegative(context, id);
        DrawSignBox(item, negative, SignBoxOnWindowColour(context, id));
        // Drawing also brings the negative bit in the state word of the matching edit into line
        // with the sign shown, leaving its other bits alone. Edits without a state word are
        // skipped.
        if (UINT16* state = EditStateWord(context, EditOfSignBox(id)))
            *state = negative ? (*state | kEditNegative) : (*state & static_cast<UINT16>(~kEditNegative));
        return;
    }
    switch (id) {
        case kColourPicture: DrawBitmapResource(item, context, context->shared->colorPictureNumber); return;
        case kOptionPicture:
            DrawBitmapResource(item, context, kOptionPictureFirst + DataOf(context)->GetPrintModeOption());
            return;
        case kSamplePicture: DrawSample(item, context); return;
        case kCirclePicture: DrawCircle(item, context); return;
        default: break;
    }
    for (const PictureRow& row : kPictures)
        if (row.control == id) DrawBitmapResource(item, context, row.bitmap);
}

// Gives a control's rectangle in the dialog's client coordinates, or an empty rectangle if the
// control does not exist. Hidden controls work too, since a window keeps its rectangle while
// hidden.
RECT ClientRectOf(HWND dialog, int id) {
    RECT r{};
    HWND control = GetDlgItem(dialog, id);
    if (control == nullptr) return r;
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The frame around the colour sliders, drawn from the sizes of its hidden
// measuring controls.
void DrawSliderFrame(HWND dialog, HDC dc) {
    // Without the title or width control there is nothing to measure, and with the sliders hidden
    // there is nothing to frame.
    if (!GetDlgItem(dialog, kFrameTitle) || !GetDlgItem(dialog, kFrameWidth) || !IsWindowVisible(GetDlgItem(dialog, kFirstSlider)))
        return;
    const RECT title = ClientRectOf(dialog, kFrameTitle), right = ClientRectOf(dialog, kFrameRight),
               height = ClientRectOf(dialog, kFrameHeight), width = ClientRectOf(dialog, kFrameWidth);
    const int left = title.left, top = title.bottom - 4;
    const int w = width.right - width.left, h = height.bottom - height.top;
    // The top edge is drawn in two pieces with a gap between them. With a width of 200, a title
    // control 10 wide and a right control 150 wide, the lines run from 0 to 10 and from 50 to 200.
    const int gapEnd = w - (right.right - right.left);
    // The first pass draws in the shadow colour and the second, one pixel right and down, in the
    // highlight colour, which gives the frame an etched look.
    for (int pass = 0; pass < 2; ++pass) {
        const GdiOwner<HPEN> pen(CreatePen(PS_SOLID, 1, GetSysColor(pass == 0 ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT)));
        HGDIOBJ old = SelectObject(dc, pen.get());
        const int x = left + pass, y = top + pass;
        MoveToEx(dc, x, y, nullptr);
        LineTo(dc, x + (title.right - title.left), y);
        MoveToEx(dc, x + gapEnd, y, nullptr);
        LineTo(dc, x + w, y);
        MoveToEx(dc, x, y, nullptr);
        LineTo(dc, x, y + h);
        LineTo(dc, x + w, y + h);
        MoveToEx(dc, x + w - 1, y, nullptr);
        LineTo(dc, x + w - 1, y + h);
        SelectObject(dc, old);
    }
}

// Brings the colour radio buttons, the picture number and the ink option 2 box back into line with
// the settings on each paint, then draws the slider frame.
void Paint(HWND dialog, PageContext* context) {
    CData* data = DataOf(context);
    const bool mono = data->GetColorModeWord() == kMono;
    Check(dialog, kMonoRadio, mono);
    Check(dialog, kColourRadio, !mono);
    context->shared->colorPictureNumber = mono ? kMonoPicture : kColourPictureNumber;
    // Hides the measuring controls, whose ids must stay consecutive from kFrameTitle to
    // kRightEdge. DrawSliderFrame can still read their sizes afterwards.
    for (int id = kFrameTitle; id <= kRightEdge; ++id) Show(dialog, id, false);
    Check(dialog, kInkOption2Check, data->TestInkOptions(dmflags::ink::kOption2) != 0);
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(dialog, &paint);
    if (dc) DrawSliderFrame(dialog, dc);
    // Called even when BeginPaint gave no DC; the pair marks the area as drawn, and without it
    // Windows would keep sending WM_PAINT.
    EndPaint(dialog, &paint);
}

// A click on an end label of the brightness track bar steps it.
void LabelClicked(HWND dialog, LPARAM lParam) {
    HWND bar = GetDlgItem(dialog, kBrightnessBar);
    if (bar == nullptr || !IsWindowEnabled(bar)) return;
    // The halves are read as signed numbers, because client coordinates can be negative. The point
    // is then turned into screen coordinates to match what GetWindowRect returns for the labels.
    POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    ClientToScreen(dialog, &at);
    for (int k = 0; k < 2; ++k) {
        RECT label{};
        HWND control = GetDlgItem(dialog, k == 0 ? kBrightnessLow : kBrightnessHigh);
        if (control == nullptr || !GetWindowRect(control, &label) || !PtInRect(&label, at)) continue;
        // The value of k is the direction of the step: 0 for the low label and 1 for the high one.
        SendMessageW(bar, WM_USER, kTrackStep, k);
        if (GetFocus() != bar) SetFocus(bar);
    }
}

}  // namespace

INT_PTR ShowColorAdjustDialog(HWND page) { return RunSubDialog(page, ColorAdjustDlgProc, kColorAdjustTemplate); }

// Handles the dialog's messages. Returning 0 leaves a message to the default dialog handling as
// well, which is also what happens to messages that arrive before WM_INITDIALOG has stored a
// context.
INT_PTR CALLBACK ColorAdjustDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        if (PageContext* context = KeepSubDialogContext(dialog, lParam)) Initialise(dialog, context);
        // Returning 0 here tells Windows not to set the keyboard focus to the default control.
        return 0;
    }
    PageContext* context = SubDialogContext(dialog);
    if (context == nullptr) return 0;
    switch (message) {
        case WM_COMMAND: Command(dialog, context, LOWORD(wParam), HIWORD(wParam)); return 0;
        case WM_HSCROLL: {
            HWND bar = reinterpret_cast<HWND>(lParam);
            // A window's own scroll bar sends no handle in lParam, so only bars that are direct
            // children of the dialog reach TrackBarMoved.
            if (bar && GetParent(bar) == dialog) TrackBarMoved(dialog, context, bar);
            return 0;
        }
        case WM_NOTIFY: AnswerTipText(reinterpret_cast<const NMHDR*>(lParam), context, kTipColorDialog); return 0;
        case WM_DRAWITEM: DrawItem(dialog, context, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return 0;
        case WM_PAINT: Paint(dialog, context); return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: LabelClicked(dialog, lParam); return 0;
        case WM_HELP: {
            const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
            ShowPageContextHelp(dialog, info ? static_cast<HWND>(info->hItemHandle) : nullptr, HELP_WM_HELP, kHelpTable);
            return 0;
        }
        case WM_CONTEXTMENU: ShowPageContextHelp(dialog, dialog, HELP_CONTEXTMENU, kHelpTable); return 0;
        // The sample is the one picture built for the device context it is drawn on, so it is
        // redrawn when the palette may change.
        case WM_QUERYNEWPALETTE: Repaint(dialog, kSamplePicture); return 0;
        case WM_PALETTECHANGED: return reinterpret_cast<HWND>(wParam) == dialog ? TRUE : 0;
        default: return 0;
    }
}
