// A test property sheet of two pages ("Main" and "Layout") and a sub-dialog
// over the first ("Details", its button IDC_TEST_DETAILS), from the
// templates of the demo's user-interface resource library, with a sheet
// function that plays a printer driver's: it adds the pages at INIT, names
// the sheet at GET_INFO_HEADER and records every reason; the second page
// sets the result CPSUI_OK when it is applied, as a driver's last page does.
#pragma once
#include <windows.h>

#include <commctrl.h>
#include <compstui.h>
#include <prsht.h>

#include <string>
#include <utility>
#include <vector>

// One run of the sheet: what the test asks of it, and what it saw.
struct TestSheetRun {
    HMODULE resources = nullptr;  // the templates' library
    // Asked of the sheet function.
    LONG initAnswer = 1;
    LONG headerAnswer = 1;
    bool addPages = true;
    bool startAtSecond = false;
    bool setDestroyResult = false;
    ULONG_PTR destroyResult = 0;
    // Seen by the sheet function: each reason with the UserData it found,
    // each SET_RESULT's sender and result, the host's callback and handle,
    // the handles the host gave the pages and its answer to the start page.
    std::vector<std::pair<WORD, ULONG_PTR>> reasons;
    std::vector<std::pair<HANDLE, LRESULT>> results;
    PFNCOMPROPSHEET host = nullptr;
    HANDLE hostHandle = nullptr;
    HANDLE pages[2] = {};
    LONG_PTR startAnswer = 0;
    // Seen by the pages and the sub-dialog.
    int applies = 0;
    INT_PTR detailsAnswer = 0;
    std::wstring note;
    int tray = -1;
    int noteChanges = 0;
    int trayChanges = 0;
};

constexpr ULONG_PTR kTestSheetUserData = 0x5E55;
constexpr wchar_t kTestSheetTitle[] = L"Test sheet";

// The demo's user-interface resource library of the program's folder,
// loaded as data once, or null.
HMODULE TestSheetResources();
// The sheet function; the lParam of CommonPropertySheetUIW is the run.
LONG CALLBACK TestSheetFunction(PROPSHEETUI_INFO* info, LPARAM lParam);
// A page of the sheet (0 or 1) for PropertySheetW, with the test's own
// dialog procedure or the sheet's.
HPROPSHEETPAGE MakeTestPage(TestSheetRun& run, int index, DLGPROC procedure = nullptr);
// The pages' and the sub-dialog's dialog procedures.
INT_PTR CALLBACK TestPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK TestDetailsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// A modal property sheet of one page: the resource library's template with
// a dialog procedure and the page's lParam; PropertySheetW's result.
INT_PTR RunOnePageSheet(HMODULE resources, int templateId, DLGPROC procedure, LPARAM lParam, const wchar_t* caption);
