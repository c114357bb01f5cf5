// What the parts of the colour adjustment dialog share: its controls, the
// offers of the current print mode, and the routines one part calls in
// another. Everything runs on the sheet's thread and keeps its state in
// the settings object and the shared page data.
#pragma once
#include <windows.h>

#include "sheets/ColorLists.h"
#include "sheets/DialogControls.h"
#include "sheets/PageContext.h"

class CData;

namespace colouradjust {

enum Control : int {
    kMediaList = 2125,
    kMediaPicture = 2131,
    kQualityPicture = 2126,
    kMonoRadio = 2114,
    kColourRadio = 2117,
    kColourPicture = 2116,
    kColourChoiceList = 8120,
    kPlainRadio = 2110,
    kIcmRadio = 2109,
    kBrightnessRadio = 2111,
    kTreatmentThreeRadio = 2112,
    kMonoToneRadio = 2113,
    kFixedRadio = 2191,
    kSixthRadio = 2099,
    kOptionList = 2134,
    kOptionPicture = 2135,
    kColourModeList = 2102,
    kToneList = 2105,
    kBrightnessBar = 2104,
    kBrightnessLow = 2106,
    kBrightnessHigh = 2107,
    kSmoothingCheck = 2180,
    kSmoothingLabel = 25011,
    kSmoothingSecond = 25012,
    kSamplePicture = 2181,
    kGroupLabel = 2182,
    kFirstRowLabel = 2060,
    kFirstSlider = 2070,
    kFirstEdit = 2080,
    kFirstSign = 2090,
    kCorrectionList = 2119,
    kCorrectionLabel = 2147,
    kPrivateFlagCheck = 2188,
    kOptionWordCheck = 2189,
    kInkOption1Check = colour_dialog::kInkOption1Check,
    kInkOption2Check = 2178,
    kInkOption2Label = 2108,
    kInkOption4Check = colour_dialog::kInkOption4Check,
    kInkOption8Check = 2139,
    kSecondKeyCheck = 2154,
    kSecondKeyPicture = 2155,
    kExtraCheck = colour_dialog::kExtraCheck,
    kExtraPicture = 2187,
    kOutputList = 2193,
    kPresetList = 8501,
    kFirstAdvancedEdit = 8510,
    kFirstAdvancedSlider = 8515,
    kFirstAdvancedSign = 8540,
    kGainSign = 8544,
    kValue11Check = 8521,
    kValue11Label = 8570,
    kValue11List = 8571,
    kCirclePicture = 8546,
    kCircleFrame = 8547,
    kXEdit = 8557,
    kYEdit = 8560,
    kCustomButton = 2122,
    kMediaButton = 2190,
    kHelpButton = 2140,
    kFrameTitle = 2170,
    kFrameRight = 2171,
    kFrameHeight = 2172,
    kFrameWidth = 2173,
    kRightEdge = 2174,
};

constexpr int kRows = 6;
constexpr int kAdvancedRows = 5;
constexpr int kSliderMiddle = 25;
constexpr int kGainMiddle = 50;
constexpr int kCircleRadius = 75;

// Colour choices and treatments by their values.
constexpr int kMono = 0, kColour = 1, kThird = 2;

// The current print mode's record for the colour choice, as the dialog
// reads it.
struct PrintModeOffer {
    int options;     // list 2134: masks 8, 2, 4, 1 for options 0-3
    int treatments;  // treatment radios
    int corrections; // list 2119: bit n for entry n, 0x400 for the last
    int outputs;     // list 2193
    int secondKeyState;
    int inkOption1State;
    int inkOption2State;
};
PrintModeOffer OfferOf(CData* data);

enum class SliderState { kOn, kOff, kFirstTwo };

CData* DataOf(PageContext* context);
// The model has the advanced colour group and its presets.
bool Advanced(CData* data);
void ClearLoadedMarker(PageContext* context);
void Repaint(HWND dialog, int id);
LPARAM SelectedData(HWND dialog, int listId);
int TrackBarPosition(HWND bar);
void SetTrackBar(HWND dialog, int id, int position);

// The rules (ColorAdjustRules.cpp); the quality, colour-mode, tone and
// gamma controls are those of sheets/ColorLists.h.
void CheckTreatmentRadio(HWND dialog, int id);
// The radio of a colour treatment (0 for one without), and the treatment
// of a radio (-1 for another control).
int RadioOfTreatment(int treatment);
int TreatmentOfRadio(int id);
void SetSliderState(HWND dialog, PageContext* context, SliderState state);
void EnableTreatmentRadios(HWND dialog, PageContext* context);
void EnableTreatmentRadiosAfterColourChoice(HWND dialog, PageContext* context);
void ApplyRadioRules(HWND dialog, PageContext* context);
void ApplyVisibilityRules(HWND dialog, PageContext* context);
void RefreshBrightnessGroup(HWND dialog, PageContext* context);
void SetDialogWidth(HWND dialog, PageContext* context);
void FillCorrectionList(HWND dialog, PageContext* context);
void FillOptionList(HWND dialog, PageContext* context);
void FillOutputList(HWND dialog, PageContext* context, bool mediaChanged);
void RefreshSecondKeyCheck(HWND dialog, PageContext* context);  // RefreshCheck2154
// kind 1 after a media or quality change, 2 after a check box's.
void RefreshOptionChecks(HWND dialog, PageContext* context, int kind);

// The values (ColorAdjustValues.cpp).
void SetUpTrackBars(HWND dialog, PageContext* context);
void ShowColourValues(HWND dialog, PageContext* context);
void ShowAdvancedValues(HWND dialog, PageContext* context);
void ShowCoordinates(HWND dialog, PageContext* context);
void ShowValue11(HWND dialog, PageContext* context);
void TrackBarMoved(HWND dialog, PageContext* context, HWND bar);
void SignedEditChanged(HWND dialog, PageContext* context, int id, int code);
void SignBoxPressed(HWND dialog, PageContext* context, int id);
void CoordinateChanged(HWND dialog, PageContext* context, int id, int code);
void PresetListCommand(HWND dialog, PageContext* context, int code);
void Value11Changed(HWND dialog, PageContext* context, int value);
void DrawMarker(HWND dialog, PageContext* context, bool erase);
// The marker's place in the circle picture's own coordinates.
POINT MarkerInPicture(CData* data);
bool IsSignBox(int id);
int EditOfSignBox(int id);
bool IsSignedEdit(int id);
// The sign a sign box shows: the value in display form is negative.
bool SignBoxNegative(PageContext* context, int id);
bool SignBoxOnWindowColour(PageContext* context, int id);

}  // namespace colouradjust
