// The paper page of the printing preferences (template 901): the paper
// source and its partner, the paper size (the model's sizes and the user's
// saved ones), orientation, copies, collation and reverse order, the fit
// choices, the two-sided group and the settings illustration. Every
// control change goes into the sheet's live settings object at once;
// PSN_APPLY hands the record to the session, PSN_RESET puts the sheet's
// snapshot back. The page keeps nothing of its own: everything is read
// through the context it keeps in DWLP_USER, on the sheet's thread.
#pragma once
#include <windows.h>

#include "PageTexts.h"
#include "sheets/PageContext.h"

// Controls of template 901.
enum PaperPageControl : int {
    kPaperList = 2201,
    kSourceList = 2202,
    kPortrait = 2203,
    kLandscape = 2204,
    kRotateCheck = 2205,   // option bit 256 of word 456: the page turned by half a turn
    kFitStandard = 2206,   // fit bit 2 clear
    kFitAlternate = 2207,  // fit bit 2 set
    kFitEvenSides = 2208,  // fit bit 1
    kPaperIllustration = 2209,
    kPaperModelCaption = 2210,
    kTwoSidedOffLabel = 2212,
    kSourceLabel = 2213,
    kFitLabelFirst = 2215,
    kFitLabel = 2216,
    kFitLabelLast = 2217,
    kCopiesLabel = 2218,
    kCollateCheck = 2219,
    kReverseCheck = 2220,
    kCollatePicture = 2221,
    kCopiesEdit = 2222,
    kCopiesUpDown = 2223,
    kTwoSidedGroup = 2224,
    kBindingFirst = 2225,  // option word bit 256 set
    kBindingSecond = 2226,
    kBindingFirstCheck = 2227,   // option word bit 32
    kBindingSecondCheck = 2228,  // option word bit 64
    kOptionBit4Check = 2229,
    kOptionBit2Check = 2230,
    kSourceOptionCheck = 2231,  // source option bit 1
    kTwoSidedOnLabel = 2232,
    kPartnerCheck = 2233,
    kTwoSidedModeLabel = 2236,
    kTwoSidedModeList = 2237,
    kOptionBit4Companion = 2238,
    kSourceSettingsButton = 2239,
    kDuplexMediaLabel = 2246,
    kDuplexMediaList = 2247,
    kFitAlternateCheck = 2248,
    kSourceWordList = 2254,
    kPaperPageNote = 2260,
};

// Strings and pictures of the resource module.
constexpr UINT kSourceNameBase = 1500;        // + the source's name number
constexpr UINT kDuplexMediaTextBase = 1580;   // + the entry of list 2247
constexpr UINT kPartnerCaptionAlt = 2234;     // partner with cfgflags::source_a::kBorderlessAlt
constexpr UINT kPartnerCaption = 2235;        // partner with cfgflags::source_a::kBorderless
constexpr UINT kTwoSidedModeTextBase = 8087;  // + the mode entry
constexpr int kCollatePictureBase = 7500;     // + 2 with collation, + 1 without reverse order
constexpr int kNoCollatePicture = 0xFFFF;
constexpr int kPaperPageTopic = 512;

// The page's template and those of its sub-dialogs.
constexpr int kPaperPageTemplate = 901;
constexpr int kUserPaperTemplate = 2550;
constexpr int kOutputPaperTemplate = 2250;
constexpr int kSourceSettingsTemplate = 2280;

INT_PTR CALLBACK PaperPageDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// The page's own work.
void PaperPageInit(HWND page, PageContext* context);
void PaperPageActivate(HWND page, PageContext* context);
// 0 when the page applied; 1 when it refused (the record stays in the sheet).
int PaperPageApply(HWND page, PageContext* context);
void PaperPagePaint(HWND page, PageContext* context);
void PaperPageCommand(HWND page, PageContext* context, int controlId, int code);
void PaperPageDrawItem(HWND page, PageContext* context, const DRAWITEMSTRUCT* item);

// The source list and its partner controls.
void FillSourceList(HWND page, PageContext* context);
void RefreshPartnerControls(HWND page, PageContext* context);
UINT PartnerCaptionId(CData* data);
void SourceChanged(HWND page, PageContext* context, int controlId);
// The message a refused source change shows for the source's kind value
// and the conflict bits of the check (0x10 media, 0x20 quality); 0 none.
int SourceConflictMessage(DWORD kind, int conflict, bool borderlessAlt);

// The paper list: filled for the current source (after activation, the
// user paper dialog and a refused apply) or for a source's list bit (after
// a source change).
void FillPaperList(HWND page, PageContext* context);
void FillPaperListForSource(HWND page, PageContext* context, DWORD bit);
void PaperChanged(HWND page, PageContext* context);
// The custom size of the record in 1/360 inch, in the order of the pair.
void CustomSizeIn360(CData* data, int* pair);

void OrientationChanged(HWND page, PageContext* context, int controlId);
void CopiesChanged(HWND page, PageContext* context, int code);
void CopiesStep(HWND page, PageContext* context, int code);
int CollatePictureId(CData* data);
void RefreshCollatePicture(HWND page, PageContext* context);

// Lists 2247 and 2254, which the page does not fill when it opens.
void FillDuplexMediaList(HWND page, PageContext* context);
void DuplexMediaChanged(HWND page, PageContext* context);
void SourceWordChanged(HWND page, PageContext* context);

// The option rules: collation, reverse order and option 2205; the fit
// choices; the two-sided group (PaperOptionRules.cpp).
void ApplySourceCheckRules(HWND page, PageContext* context, int check);
void RefreshFitRadios(HWND page, PageContext* context);
void RefreshFitCheckBox(HWND page, PageContext* context);
void ApplyMediaFixedFit(HWND page, PageContext* context);
void FitClicked(HWND page, PageContext* context, int controlId, int code);
void ShowTwoSidedLabels(HWND page, PageContext* context);
void SetTwoSidedListState(HWND page, int state);
void EnableTwoSidedGroup(HWND page, PageContext* context);
void RefreshTwoSidedModeList(HWND page, PageContext* context);
void FillTwoSidedModeList(HWND page, PageContext* context, int count);
void ChangeTwoSidedForSource(HWND page, PageContext* context, int sourceIndex);
void ApplyTwoSidedModeSelection(HWND page, PageContext* context);
int GetTwoSidedModePosition(CData* data);
void FinishTwoSidedGroup(HWND page, PageContext* context);
void TwoSidedModeChanged(HWND page, PageContext* context);
void BindingClicked(HWND page, PageContext* context, int controlId);
