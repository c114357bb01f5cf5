/*
 * Plays a printer driver's two-page property sheet, with one TestSheetRun carrying both the test's
 * wishes and what was seen. The run reaches the sheet function through lParamInit, each page
 * through its lParam and the sub-dialog through the page, and both procedures keep it in
 * DWLP_USER. INIT stores the host callback and page handles, which the second page later needs to
 * set the result. The run must therefore outlive every window of the sheet.
 */
#include "TestSheet.h"

#include <initializer_list>

#include "standins/uires/ResourceIds.h"

namespace {

// Entries go in before the selection, since the index must name an existing entry. The caller
// supplies matching CB_ or LB_ messages. Selecting by message sends no selection-change
// notification, so filling a list does not look like a user's choice.
void Fill(HWND control, UINT add, UINT select, std::initializer_list<const wchar_t*> texts, int selected) {
    for (const wchar_t* text : texts) SendMessageW(control, add, 0, reinterpret_cast<LPARAM>(text));
    SendMessageW(control, select, static_cast<WPARAM>(selected), 0);
}

// Null until WM_INITDIALOG has stored the run.
TestSheetRun* RunOf(HWND window) { return reinterpret_cast<TestSheetRun*>(GetWindowLongPtrW(window, DWLP_USER)); }

}  // namespace

HMODULE TestSheetResources() {
    // Runs once per process and keeps its outcome, so a failed load stays null for later callers
    // too.
    static const HMODULE module = [] {
        wchar_t path[MAX_PATH] = {};
        const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
        std::wstring file(path, length);
#if defined(_WIN64)
        file = file.substr(0, file.find_last_of(L'\\') + 1) + L"QZDRRS64.DLL";
#else
        file = file.substr(0, file.find_last_of(L'\\') + 1) + L"QZDRRS32.DLL";
#endif
        return LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    }();
    return module;
}

HPROPSHEETPAGE MakeTestPage(TestSheetRun& run, int index, DLGPROC procedure) {
    PROPSHEETPAGEW page{};
    page.dwSize = sizeof page;
    page.hInstance = run.resources;
    page.pszTemplate = MAKEINTRESOURCEW(index == 0 ? IDD_TEST_PAGE_ONE : IDD_TEST_PAGE_TWO);
    page.pfnDlgProc = procedure ? procedure : TestPageProc;
    // The system copies the page structure, but this is only a pointer to the run.
    page.lParam = reinterpret_cast<LPARAM>(&run);
    return CreatePropertySheetPageW(&page);
}

LONG CALLBACK TestSheetFunction(PROPSHEETUI_INFO* info, LPARAM lParam) {
    auto* run = reinterpret_cast<TestSheetRun*>(info->lParamInit);
    if (!run) return -1;
    // Recorded before the switch, so unknown reasons are kept too and INIT's entry shows the
    // UserData from before it is set below.
    run->reasons.emplace_back(info->Reason, info->UserData);
    switch (info->Reason) {
        case PROPSHEETUI_REASON_INIT: {
            info->UserData = kTestSheetUserData;
            // A refusal leaves before the host is stored, so run->host stays as the test left it.
            if (run->initAnswer <= 0) return run->initAnswer;
            run->host = info->pfnComPropSheet;
            run->hostHandle = info->hComPropSheet;
            info->Result = 0;
            // With addPages false the loop body never runs and the page handles stay null.
            for (int i = 0; run->addPages && i < 2; ++i) {
                HPROPSHEETPAGE page = MakeTestPage(*run, i);
                run->pages[i] = reinterpret_cast<HANDLE>(
                    info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE, reinterpret_cast<LPARAM>(page), 0));
                // If the second page fails, the first has already been added when -1 is returned.
                if (!run->pages[i]) return -1;
            }
            if (run->startAtSecond)
                run->startAnswer = info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_HSTARTPAGE,
                                                         reinterpret_cast<LPARAM>(run->pages[1]), 0);
            return 1;
        }
        case PROPSHEETUI_REASON_GET_INFO_HEADER: {
            auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
            header->Flags = 0;
            header->pTitle = const_cast<wchar_t*>(kTestSheetTitle);
            header->hInst = nullptr;
            header->IconID = 0;
            return run->headerAnswer;
        }
        case PROPSHEETUI_REASON_SET_RESULT: {
            const auto* set = reinterpret_cast<const SETRESULT_INFO*>(lParam);
            run->results.emplace_back(set->hSetResult, set->Result);
            return 1;
        }
        case PROPSHEETUI_REASON_DESTROY:
            // Without setDestroyResult, Result is left as the host has it.
            if (run->setDestroyResult) info->Result = run->destroyResult;
            return 1;
        default: return -1;
    }
}

// Serves both pages and tells them apart by the controls they hold: IDC_TEST_NAME marks the first,
// IDC_TEST_PORTRAIT the second. It also works in a plain PropertySheetW sheet, where run->host is
// null and no result is handed on.
INT_PTR CALLBACK TestPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            // For a property page lParam points to the page structure, and the run is in that
            // structure's lParam.
            const auto* sheetPage = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
            SetWindowLongPtrW(page, DWLP_USER, sheetPage->lParam);
            if (GetDlgItem(page, IDC_TEST_NAME)) {
                SetDlgItemTextW(page, IDC_TEST_NAME, L"Quarterly report");
                Fill(GetDlgItem(page, IDC_TEST_PAPER), CB_ADDSTRING, CB_SETCURSEL, {L"A4", L"Letter", L"Legal"}, 0);
                Fill(GetDlgItem(page, IDC_TEST_QUALITY), LB_ADDSTRING, LB_SETCURSEL, {L"Draft", L"Standard", L"Fine"}, 1);
                CheckDlgButton(page, IDC_TEST_PREVIEW, BST_CHECKED);
            } else {
                CheckDlgButton(page, IDC_TEST_PORTRAIT, BST_CHECKED);
                SetDlgItemTextW(page, IDC_TEST_COPIES, L"1");
                Fill(GetDlgItem(page, IDC_TEST_PAGES), CB_ADDSTRING, CB_SETCURSEL, {L"1", L"2", L"4"}, 0);
            }
            return TRUE;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == IDC_TEST_DETAILS && HIWORD(wParam) == BN_CLICKED) {
                TestSheetRun* run = RunOf(page);
                // Blocks in the dialog's own message loop until EndDialog, so detailsAnswer
                // changes only after the sub-dialog has closed: IDOK, IDCANCEL, or -1 if it could
                // not be made.
                const INT_PTR answer = DialogBoxParamW(run->resources, MAKEINTRESOURCEW(IDD_TEST_DETAILS), page,
                                                       TestDetailsProc, reinterpret_cast<LPARAM>(run));
                run->detailsAnswer = answer;
                return TRUE;
            }
            return FALSE;
        case WM_NOTIFY:
            if (reinterpret_cast<const NMHDR*>(lParam)->code == PSN_APPLY) {
                TestSheetRun* run = RunOf(page);
                // Counts notified pages, not clicks: one OK with both pages created adds 2.
                ++run->applies;
                // The last page hands the result to the host, as a driver's does.
                if (GetDlgItem(page, IDC_TEST_PORTRAIT) && run->host)
                    run->host(run->hostHandle, CPSFUNC_SET_RESULT, reinterpret_cast<LPARAM>(run->pages[1]), CPSUI_OK);
                // A dialog procedure's TRUE only says the message was handled; the answer to the
                // notification itself travels in DWLP_MSGRESULT.
                SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
                return TRUE;
            }
            return FALSE;
        default: return FALSE;
    }
}

INT_PTR CALLBACK TestDetailsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            // Here lParam is the run itself. It is stored first because setting the note's text
            // below can send WM_COMMAND back into this procedure.
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            Fill(GetDlgItem(dialog, IDC_TEST_TRAY), LB_ADDSTRING, LB_SETCURSEL, {L"Rear", L"Front", L"Manual"}, 0);
            SetDlgItemTextW(dialog, IDC_TEST_NOTE, L"");
            // Zeroed after the controls are filled, so only changes made later are counted.
            RunOf(dialog)->noteChanges = RunOf(dialog)->trayChanges = 0;
            return TRUE;
        case WM_COMMAND: {
            TestSheetRun* run = RunOf(dialog);
            // Controls may notify before WM_INITDIALOG has stored the run.
            if (!run) return FALSE;
            const int id = LOWORD(wParam);
            if (id == IDC_TEST_NOTE && HIWORD(wParam) == EN_CHANGE) ++run->noteChanges;
            if (id == IDC_TEST_TRAY && HIWORD(wParam) == LBN_SELCHANGE) ++run->trayChanges;
            // The values are read while the controls still exist. Cancel skips this and leaves
            // note and tray unchanged; a note is cut at 127 characters, and tray is LB_ERR (-1)
            // with nothing selected.
            if (id == IDOK) {
                wchar_t note[128] = {};
                GetDlgItemTextW(dialog, IDC_TEST_NOTE, note, 128);
                run->note = note;
                run->tray = static_cast<int>(SendDlgItemMessageW(dialog, IDC_TEST_TRAY, LB_GETCURSEL, 0, 0));
            }
            if (id == IDOK || id == IDCANCEL) EndDialog(dialog, id);
            return TRUE;
        }
        default: return FALSE;
    }
}

// The page and header can be locals because PropertySheetW is modal here and returns only after
// the sheet has closed.
INT_PTR RunOnePageSheet(HMODULE resources, int templateId, DLGPROC procedure, LPARAM lParam, const wchar_t* caption) {
    PROPSHEETPAGEW page{};
    page.dwSize = sizeof page;
    page.hInstance = resources;
    page.pszTemplate = MAKEINTRESOURCEW(templateId);
    page.pfnDlgProc = procedure;
    page.lParam = lParam;
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    // PSH_PROPSHEETPAGE makes the header read ppsp as page structures rather than as an array of
    // page handles.
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
    header.pszCaption = caption;
    header.nPages = 1;
    header.ppsp = &page;
    return PropertySheetW(&header);
}
