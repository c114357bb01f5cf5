// The device sheet: one page that shows the driver's version, and
// PrinterProperties, which runs it.
#include <windows.h>

#include <prsht.h>

#include <cwchar>

#include "CommonSheet.h"
#include "SheetSession.h"
#include "base/StringHelpers.h"
#include "driverentry/PrinterInterface.h"
#include "settings/Data.h"

namespace {

constexpr int kVersionChars = 128;

// The library's file name without its folder and extension, for the
// message of a library that cannot be loaded.
void LibraryBaseName(const wchar_t* path, wchar_t* name, size_t count) {
    // A path without a separator is its own base name. For C:\drv\abc.dll the loop ends with base
    // at abc.dll, and the cut at the last point leaves abc; a name without a point stays whole.
    const wchar_t* base = path;
    for (const wchar_t* at = path; *at; ++at)
        if (*at == L'\\' || *at == L'/') base = at + 1;
    SafeCopyW(name, count, base);
    if (wchar_t* point = wcsrchr(name, L'.')) *point = 0;
}

// Answers 1 for the one page added, or -1. The page context lies in the session's heap, so it ends
// with the session and is never freed singly.
LONG InitDeviceSheet(PPROPSHEETUI_INFO info) {
    const auto* header = reinterpret_cast<const DevicePropertyHeader*>(info->lParamInit);
    // Mode 1 with no incoming record: the sheet works on the printer's own record.
    SheetSession* session = header ? CreateSheetSession(header->hPrinter, nullptr, 1) : nullptr;
    if (session == nullptr) {
        SetLastError(ERROR_INVALID_DATA);
        return -1;
    }
    CData* data = NewPrinterData(reinterpret_cast<DEVMODEW*>(session->devMode), session->printer, nullptr, nullptr);
    auto* context =
        data ? static_cast<PageContext*>(HeapAlloc(session->heap, HEAP_ZERO_MEMORY, sizeof(PageContext))) : nullptr;
    if (context == nullptr) {
        // The session does not know the settings object yet, so DestroySheetSession would leave it
        // behind; it is deleted here first.
        if (data) DeletePrinterData(data);
        DestroySheetSession(session);
        return -1;
    }
    // Both pointers name one object. The session owns it and deletes it in DestroySheetSession;
    // the context borrows it.
    session->settings = context->settings = data;
    context->session = session;

    wchar_t path[MAX_PATH] = {};
    data->FlnxGetPath(path, MAX_PATH);
    // Loaded as a data file, the library gives its resources and none of its code runs. An empty
    // path skips the load and ends in the message below.
    HMODULE library = path[0] ? LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE) : nullptr;
    if (library == nullptr) {
        wchar_t name[MAX_PATH] = {}, text[2 * MAX_PATH] = {};
        LibraryBaseName(path, name, MAX_PATH);
        FormatString(text, 2 * MAX_PATH, L"DLL file (%s.dll) not found!", name);
        MessageBoxW(nullptr, text, L"Dlg DLL Message", MB_OK);
        // This failure does not free the session but hands it over through UserData, so that the
        // DESTROY call finds and frees it. The failure at the end frees the session itself and
        // leaves UserData alone.
        info->UserData = reinterpret_cast<ULONG_PTR>(session);
        return -1;
    }
    // The session's from here on.
    session->resourceLibrary = library;

    SheetPageRecord record{};
    PROPSHEETPAGEW& page = record.page;
    // The size covers the whole record with the header picture field, not just PROPSHEETPAGEW; the
    // record is zeroed, so that field and the flags are 0.
    page.dwSize = sizeof record;
    page.hInstance = library;
    page.pszTemplate = MAKEINTRESOURCEW(kDevicePageTemplate);
    page.pfnDlgProc = DevicePageProc;
    page.lParam = reinterpret_cast<LPARAM>(context);
    session->pfnComPropSheet = info->pfnComPropSheet;
    session->hComPropSheet = info->hComPropSheet;
    HPROPSHEETPAGE created = CreatePropertySheetPageW(&page);
    // The library answers the add with its handle for the page, or 0 when it refuses. A page that
    // could not be created counts as refused.
    const LONG_PTR added = created ? session->pfnComPropSheet(session->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE,
                                                              reinterpret_cast<LPARAM>(created), 0)
                                   : 0;
    if (added != 0) {
        info->Result = 0;
        info->UserData = reinterpret_cast<ULONG_PTR>(session);
        return 1;
    }
    // A refused page still belongs to this code. It goes before the session, because its record
    // names the library and the context that the session's end takes away.
    if (created) DestroyPropertySheetPage(created);
    DestroySheetSession(session);
    return -1;
}

// Writes the label, a space and the version into the page's text control. A page without its
// context still answers TRUE and shows its template unfilled.
BOOL DevicePageInit(HWND page, const PROPSHEETPAGEW* sheetPage) {
    const auto* context = sheetPage ? reinterpret_cast<const PageContext*>(sheetPage->lParam) : nullptr;
    if (context == nullptr || context->session == nullptr || context->settings == nullptr) return TRUE;
    wchar_t text[MAX_PATH] = {}, dataFile[MAX_PATH] = {}, version[kVersionChars] = {};
    LoadStringW(context->session->resourceLibrary, kVersionLabelString, text, MAX_PATH);
    context->settings->FlnxGetFilePath(dataFile, MAX_PATH);
    // A data file without the DriverVersion entry gives 5.00.
    GetPrivateProfileStringW(L"VersionInformation", L"DriverVersion", L"5.00", version, kVersionChars, dataFile);
    const size_t used = SafeLengthW(text, MAX_PATH);
    if (SafeCopyW(text + used, MAX_PATH - used, L" ")) {
        const size_t spaced = used + 1;
        // A label of 7 characters puts the space at 7 and the version at 8, with 252 of the 260
        // characters left for it. When the space cannot be copied, the text is ended at the
        // label's length instead.
        SafeCopyW(text + spaced, MAX_PATH - spaced, version);
    } else {
        text[used] = 0;
    }
    SetDlgItemTextW(page, kDeviceVersionText, text);
    ShowWindow(GetDlgItem(page, kDeviceHiddenControl), SW_HIDE);
    return TRUE;
}

}  // namespace

INT_PTR CALLBACK DevicePageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
    if (message != WM_INITDIALOG) return 0;
    // For a property page, lParam of WM_INITDIALOG is the page record, whose own lParam holds the
    // context set by InitDeviceSheet. The TRUE answer leaves the first focus to the dialog
    // manager.
    return DevicePageInit(page, reinterpret_cast<const PROPSHEETPAGEW*>(lParam));
}

void BuildDeviceHeader(HANDLE printer, DevicePropertyHeader* header) {
    *header = DevicePropertyHeader{};
    header->cbSize = sizeof *header;
    header->hPrinter = printer;
    DWORD permission = 1;
    // The write itself is the test of permission: each answer but ERROR_SUCCESS sets the flag. The
    // printer name stays null, so the sheet gets no title from this header.
    if (SetPrinterDataW(printer, const_cast<wchar_t*>(L"VXPermission"), REG_DWORD, reinterpret_cast<BYTE*>(&permission),
                        sizeof permission) != ERROR_SUCCESS)
        header->Flags |= kDeviceNoPermission;
}

// The session travels from INIT to DESTROY in info->UserData. Handled reasons answer 1, while bad
// arguments and unknown reasons answer -1.
extern "C" LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
    if (info == nullptr) return -1;
    switch (info->Reason) {
        case PROPSHEETUI_REASON_INIT:
            if (info->lParamInit == 0) return -1;
            return InitDeviceSheet(info);
        case PROPSHEETUI_REASON_GET_INFO_HEADER: {
            auto* sheet = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
            const auto* header = reinterpret_cast<const DevicePropertyHeader*>(info->lParamInit);
            if (sheet == nullptr) return -1;
            sheet->Flags = 0;
            sheet->pTitle = header ? header->pszPrinterName : nullptr;
            sheet->IconID = 0;
            sheet->hInst = DriverModuleHandle();
            return 1;
        }
        case PROPSHEETUI_REASON_DESTROY: {
            auto* session = reinterpret_cast<SheetSession*>(info->UserData);
            if (session == nullptr) return 1;
            DestroySheetSession(session);
            // Cleared so that a second DESTROY finds no session and does not free it twice.
            info->UserData = 0;
            return 1;
        }
        case PROPSHEETUI_REASON_SET_RESULT: {
            const auto* result = reinterpret_cast<const SETRESULT_INFO*>(lParam);
            if (result) info->Result = static_cast<ULONG_PTR>(result->Result);
            return 1;
        }
        default: return -1;
    }
}

extern "C" BOOL WINAPI PrinterProperties(HWND window, HANDLE printer) {
    // The header lives on this stack frame. That is enough, because the sheet function reads it
    // through lParamInit only while the call below runs.
    DevicePropertyHeader header;
    BuildDeviceHeader(printer, &header);
    DWORD result = 1;
    // A sheet the common library could not show is no success.
    if (RunCommonPropertySheet(window, DrvDevicePropertySheets, reinterpret_cast<LPARAM>(&header), &result,
                               LoadCommonSheetLibrary()) < 0)
        return FALSE;
    return result != 0 ? TRUE : FALSE;
}
