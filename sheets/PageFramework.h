// What the pages and sub-dialogs share: telling the sheet that something
// changed, the sub-dialogs with their cancel snapshot, the release of the
// shared page data, page and context help, the numbered driver messages
// and the table messages, the HTML viewer test, the online guide and the
// owner-drawn list items. Everything runs on the sheet's thread.
#pragma once
#include <windows.h>

#include <cstddef>

#include "DialogControls.h"
#include "HelpLink.h"
#include "PageContext.h"

// Message texts of the pages, and their captions (characters).
constexpr int kMessageTextChars = 520;
constexpr int kMessageCaptionChars = MAX_PATH;
constexpr int kTableMessages = 25;

// The name string of a media or print-mode name id.
inline UINT MediaNameStringId(int nameId) { return nameId < 100 ? nameId + 1100 : nameId + 4700; }

// A page's start and end. At WM_INITDIALOG (lParam is its PROPSHEETPAGE,
// whose lParam is the context) it keeps the context in DWLP_USER, records
// the sheet (its parent) for NotifySheetChanged and takes the DEVMODE
// snapshot when no page has yet; the context, or null. At WM_DESTROY the
// page forgets it.
PageContext* StartPage(HWND page, LPARAM lParam);
void EndPage(HWND page);
int NotifySheetChanged(HWND window, PageContext* context);
INT_PTR RunSubDialog(HWND owner, DLGPROC procedure, int templateId);
void EndSubDialog(HWND dialog, PageContext* context, BYTE** snapshot, int tipIndex, INT_PTR result);
// A locked movable block of 1016 bytes holding the settings' DEVMODE, or null.
BYTE* TakeDevModeSnapshot(CData* settings);
void FreeGlobalBlock(BYTE** block);
// After apply or cancel: what the pages hold in the shared data, but for
// their tooltips (the sheet may stay open after an apply).
void ReleasePageData(PageContext* context);
// A page's cancel (PSN_RESET): the settings take back the sheet's snapshot,
// when there is one, and the pages' data is released.
void CancelPageChanges(PageContext* context);
// The same as ReleasePageData without a settings object, and the thread's
// tooltips, for the sheet's end: safe to call again, and when the pages
// never saw apply or cancel.
void ReleaseSharedPageData(PageSharedData* shared);
// The end of a page's apply: the sheet's snapshot and the session's record
// take the settings' record, the common property-sheet library gets the
// result of the page (its index in the sheet), the page answers
// PSNRET_NOERROR.
void HandOverPageRecord(HWND page, PageContext* context, int pageIndex);
void ShowPageHelp(HWND window, PageContext* context, int topic);
void ShowPageContextHelp(HWND window, HWND target, UINT command, const HelpTopicRow* table);
int ShowDriverMessage(HWND owner, PageContext* context, UINT style, int kind);
// Kinds of a store that could not be written.
constexpr int kCustomSettingsNotWritten = 60;
constexpr int kWatermarksNotWritten = 61;
constexpr int kAdjustValuesNotStored = 62;
constexpr int kApplyNotStored = 63;
constexpr int kUserPaperNotWritten = 64;
int ShowTableMessage(HWND owner, PageContext* context, int number);
int PaperCaptionId(CData* settings);
// At WM_PAINT: a caller without permission to change the settings sees
// every control of the ranges {first, last} disabled (ids the page lacks
// are passed over).
void LockControlsWithoutPermission(HWND page, PageContext* context, const int (*ranges)[2], size_t count);
template <size_t N>
void LockControlsWithoutPermission(HWND page, PageContext* context, const int (&ranges)[N][2]) {
    LockControlsWithoutPermission(page, context, ranges, N);
}
void SetModelCaption(HWND control, PageContext* context);
BOOL HasHtmlViewer();
void OpenGuide(HWND window, PageContext* context);
LPARAM DrawListItemText(HWND window, const DRAWITEMSTRUCT* item);
void DrawItemSeparator(const DRAWITEMSTRUCT* item, BOOL atBottom);
void MeasureComboItem(HWND window, MEASUREITEMSTRUCT* item);

// A format string of the resource library with one number: only its first
// %d is filled, so that a string of another shape cannot read past the
// arguments; cut to size characters.
void FormatOneNumber(wchar_t* out, int size, const wchar_t* format, int number);

// The text and caption ShowDriverMessage shows for a kind, composed
// without showing them.
void ComposeDriverMessage(PageContext* context, int kind, wchar_t* text, wchar_t* caption);
