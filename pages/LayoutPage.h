// The layout page of the printing preferences (template 902): scaling to
// an output paper or by a percentage, several pages on a sheet or a poster
// over several sheets, two-sided printing with the folded booklet, the
// watermark and the settings illustration. Every control change goes into
// the sheet's live settings object at once; PSN_APPLY hands the record to
// the session, PSN_RESET puts the sheet's snapshot back. The watermark file
// is different: the watermark library's edits are saved as they come.
//
// The page keeps no state of its own: every operation takes the page
// window and the context the page keeps in DWLP_USER. Sheet thread only.
#pragma once
#include <windows.h>

#include "modeldata/DevModeFlags.h"
#include "sheets/HelpLink.h"
#include "sheets/PageContext.h"

constexpr int kLayoutPageTemplate = 902;

// Controls of the page.
enum LayoutPageControl : int {
    kLayoutIllustration = 2401,
    kLayoutPicture = 2402,
    kScalingGroup = 2403,
    kOutputPaperLabel = 2404,
    kOutputPaperList = 2405,
    kScaleEdit = 2406,
    kScaleSpin = 2407,
    kScaleLabel = 2408,
    kAddDeleteWatermarks = 2409,
    kTwoPerSheet = 2410,
    kFourPerSheet = 2411,
    kMultiPageLabel = 2412,
    kPageOrderButton = 2413,
    kWatermarkSettings = 2414,
    kPageFrames = 2415,
    kLayoutUnknown2416 = 2416,  // in the help table alone
    kScalingOffControl = 2417,
    kFitToPaper = 2418,
    kScaleByPercent = 2419,
    kPercentLabel = 2420,
    kWatermarkLabel = 2421,
    kWatermarkList = 2422,
    kPosterOptionsButton = 2423,
    kMultiPageLabel2 = 2424,
    kPagesPerSheet = 2425,
    kPoster = 2426,
    kPoster2x2 = 2427,
    kPoster3x3 = 2428,
    kPoster4x4 = 2429,
    kLayoutModelCaption = 2430,
    kScalingCheck = 2431,
    kTwoSidedGroup = 2432,
    kTwoSidedCheck = 2433,
    kBindingMarginButton = 2434,
    kBookletCheck = 2435,
    kMultiPageCheck = 2436,
    kOptionCheck = 2440,
    kWatermarkNames = 2808,
};

// Strings and pictures of the resource module.
constexpr UINT kNoWatermarkText = 1880;
constexpr int kLayoutPagePicture = 7300;
constexpr int kLayoutPageTopic = 768;

// Scale range.
constexpr int kSmallestScale = 10;
constexpr int kLargestScale = 400;
// Driver messages of the page.
constexpr int kScaleMessage = 4;
constexpr int kTwoSidedMessage = 37;
// The registry value written when two-sided printing is switched.
constexpr int kTwoSidedNoticeValue = 266;

INT_PTR CALLBACK LayoutPageDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

int LayoutPageInitDialog(HWND page, PageContext* context);
int LayoutPageRefresh(HWND page, PageContext* context);
void LayoutPageNotify(HWND page, PageContext* context, const NMHDR* notification);
void LayoutPageCommand(HWND page, PageContext* context, int controlId, int code);
void LayoutPagePaint(HWND page, PageContext* context);
void LayoutPageDrawItem(HWND page, PageContext* context, const DRAWITEMSTRUCT* item);

// Refresh helpers: they re-derive the controls from the settings, and
// switch off what the source or paper does not allow.
void RefreshMultiPageControls(HWND page, PageContext* context);
void RefreshDuplexControls(HWND page, PageContext* context);
void RefreshLayoutControls(HWND page, PageContext* context);
void RefreshScalingControls(HWND page, PageContext* context);
void EnablePosterRadios(HWND page, PageContext* context);
void FillOutputPaperList(HWND page, PageContext* context);
void AddOutputPaperEntries(HWND page, PageContext* context);
void SelectOutputPaperEntry(HWND page, PageContext* context);

// Control handlers.
void ScalingCheckChanged(HWND page, PageContext* context);
void ScalingModeChanged(HWND page, PageContext* context, int controlId);
void ScalingOff(HWND page, PageContext* context);
void OutputPaperChanged(HWND page, PageContext* context);
void ScaleEditChanged(HWND page, PageContext* context);
void ScaleSpinChanged(HWND page, PageContext* context, int code);
void ValidateScaleOnApply(HWND page, PageContext* context);
void MultiPageCheckChanged(HWND page, PageContext* context);
void MultiPageOff(HWND page, PageContext* context);
void SelectPagesPerSheet(HWND page, PageContext* context);
void SelectPoster(HWND page, PageContext* context);
void SwitchToPoster(HWND page, PageContext* context);
void PagesPerSheetChanged(HWND page, PageContext* context);
void PosterSizeChanged(HWND page, PageContext* context, int controlId);
void DuplexCheckChanged(HWND page, PageContext* context);
void BookletCheckChanged(HWND page, PageContext* context);
void RunLayoutDialog(HWND page, PageContext* context, int controlId);

// The watermark group.
void FillWatermarkListInitial(HWND page, PageContext* context);
void FillWatermarkList(HWND page, PageContext* context, int index);
void WatermarkListChanged(HWND page, PageContext* context);
void AddDeleteWatermarks(HWND page, PageContext* context);
void EditWatermark(HWND page, PageContext* context);
void DrawWatermarkItem(HWND page, PageContext* context, const DRAWITEMSTRUCT* item);
// Hands the watermark table to the outside watermark library: mode 0 edits
// the current mark, mode 1 adds or deletes marks. The mark chosen after it
// (-1: none).
int RunWatermarkLibrary(HWND page, PageContext* context, int mode);
// Writes the watermark table; the current mark keeps its name wherever
// another writer's marks moved it. False, with the user told, when the
// file could not be written.
bool SaveWatermarks(HWND page, PageContext* context);

// What the outside watermark library is given besides the table: the
// driver's module name and the colour kind (0 colour, 4 monochrome).
struct WatermarkModuleRecord {
    wchar_t name[MAX_PATH];
    WORD kind;
};
// Both entry points of the watermark library, PreWatermarkDialog and
// PreWaterAddDeleteDlg: the page, the dialog resource library, the record
// table, the record count and the current mark (both in and out), the
// user capacity, the page's size (width in the low half) and margins, a
// reserved null, the module record and the help block. They answer a new
// table in a locked movable global block, which the caller frees, or null
// when nothing changed.
using WatermarkLibraryEntry = BYTE*(WINAPI*)(HWND page, HMODULE resources, BYTE* table, INT32* count, INT16* index,
                                             WORD capacity, ULONGLONG pageSize, INT32* margins, void* reserved,
                                             WatermarkModuleRecord* module, HelpCallbackBlock* help);

// The printer has a two-sided unit (the model's record offers duplex).
bool HasTwoSidedUnit(PageContext* context);
