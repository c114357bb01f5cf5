// The layout page's sub-dialogs, each over the page's context and editing
// the live settings object: the binding edge and margin of two-sided
// printing (template 2960), the page order of two or four pages per sheet
// (2450) and the poster options with a picture of the poster's sheets, on
// which a click leaves a sheet out or takes it back (2950). Each takes a
// snapshot of the DEVMODE as it opens; Cancel writes it back, OK keeps
// the changes. Sheet thread only.
#pragma once
#include <windows.h>

#include "sheets/PageContext.h"

constexpr int kBindingTemplate = 2960;
constexpr int kPageOrderTemplate = 2450;
constexpr int kPosterTemplate = 2950;

// Controls of dialog 2960.
enum BindingDialogControl : int {
    kBindingHelp = 2962,  // 2961 and 2975 too
    kBindingLeft = 2963,
    kBindingTop = 2964,
    kBindingRight = 2965,
    kMarginEdit = 2966,
    kMarginSpin = 2967,
    kMarginRange = 2968,
    kMarginMillimetres = 2970,
    kMarginInches = 2971,
    kBindingPictureLeft = 2972,
    kBindingPictureTop = 2973,
    kBindingPictureRight = 2974,
    kBindingHelpButton = 2975,
};
// Controls of dialog 2450: the order buttons 2452-2455 with their labels
// 2456-2459.
enum PageOrderControl : int {
    kOrderFirst = 2452,
    kOrderLast = 2455,
    kOrderLabelFirst = 2456,
    kOrderLabelLast = 2459,
    kOrderHelpButton = 2460,
};
// Controls of dialog 2950.
enum PosterDialogControl : int {
    kPosterHelpButton = 2951,
    kPosterPicture = 2954,
    kPosterMarks = 2956,
    kPosterMarkStyle1 = 2958,
    kPosterMarkStyle2 = 2959,
    kPosterMarksLabel = 2980,
    kPosterBorderlessNote = 2981,
};

// Pictures and strings of the resource module.
constexpr int kBindingPictures = 7804;       // 7804-7806, left, top, right
constexpr int kTwoUpPictures = 7700;         // 7700-7705
constexpr int kFourUpPictures = 7710;        // 7710-7713, + 10 when the orientation matches the paper
constexpr int kPosterDocumentPictures = 9173;  // + orientation; 9177 + orientation borderless
constexpr UINT kTwoUpLabels = 1900;          // 1900-1902
constexpr UINT kFourUpLabels = 1910;         // 1910-1913
constexpr int kBindingTopic = 5376;
constexpr int kPageOrderTopic = 1536;
constexpr int kPosterTopic = 1792;

INT_PTR CALLBACK BindingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);    // Dlg2960Proc
INT_PTR CALLBACK PageOrderDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);  // Dlg2450Proc
INT_PTR CALLBACK PosterDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);     // Dlg2950Proc

// The start of each dialog: the context from lParam into DWLP_USER and a
// fresh snapshot of the DEVMODE in the shared data's field; the context,
// or null, and the dialog then ends at once.
PageContext* StartLayoutSubDialog(HWND dialog, LPARAM lParam, BYTE* PageSharedData::*snapshot);
// The end by OK: the snapshot freed and the tooltips removed.
void EndLayoutSubDialog(HWND dialog, BYTE** snapshot, int tipIndex);

// Dialog 2960: the margin's range and its text, after an edge or unit
// change.
void RefreshMarginRange(HWND dialog, PageContext* context);
// Dialog 2450: whether the printable area of the output page is taller
// than wide, and the choices of two pages per sheet it leaves.
int IsPrintableAreaPortrait(PageContext* context);
void SetTwoUpChoices(HWND dialog, PageContext* context, int portrait);

// Dialog 2950: the picture's layout in the control's pixels.
struct PosterLayout {
    RECT area;    // the square the picture is drawn in
    RECT page;    // the output page
    int perSide;  // sheets per side (2, 3, 4)
    int sheets;   // perSide x perSide
    RECT sheet[16];  // row by row
    RECT image[16];  // the part of the document on each sheet
};
// False when the settings give no poster or a paper without size.
bool BuildPosterLayout(CData& data, const RECT& client, PosterLayout& layout);
// The poster sheet a click at a point of the control hits, or -1.
int PosterSheetAt(const PosterLayout& layout, POINT point);
// The sheet mask after a click on sheet: bit sheet toggled, unless every
// sheet would then be left out.
DWORD ToggledPosterMask(DWORD mask, int sheet, int sheets);
