// The printing preferences: the sheet function the common property-sheet
// library calls with each reason, and the document-properties roads that
// run it or answer without a window.
#include <windows.h>

#include <prsht.h>

#include <cstring>

#include "CommonSheet.h"
#include "DocumentPages.h"
#include "SheetSession.h"
#include "controls/ControlLibrary.h"
#include "driverentry/PrinterInterface.h"
#include "sheets/HelpLink.h"
#include "sheets/PageFramework.h"

namespace {

// Answers 1 once all pages are added. After UserData is set, a failure just answers -1 and frees
// nothing but a page that was not taken.
LONG InitDocumentSheet(PPROPSHEETUI_INFO info) {
    const auto* header = reinterpret_cast<const DocumentPropertyHeader*>(info->lParamInit);
    // Mode 2 merges the caller's pdmIn into the printer's record; a null pdmIn leaves that record
    // as it is.
    SheetSession* session = header ? CreateSheetSession(header->hPrinter, header->pdmIn, 2) : nullptr;
    if (session == nullptr) {
        info->UserData = 0;
        return -1;
    }
    // From here on the DESTROY that follows frees the session.
    info->UserData = reinterpret_cast<ULONG_PTR>(session);
    auto* context = static_cast<PageContext*>(HeapAlloc(session->heap, HEAP_ZERO_MEMORY, sizeof(PageContext)));
    if (context == nullptr) return -1;
    session->context = context;
    session->printer = header->hPrinter;
    // Must come before the page record is filled: it sets the session's resource library and help
    // object and the context's shared data, all used below.
    if (!PrepareSheetPages(context, header, session)) return -1;
    context->session = session;

    SheetPageRecord record{};
    PROPSHEETPAGEW& page = record.page;
    page.dwSize = sizeof record;
    page.dwFlags = PSP_USEICONID;
    // The help button appears only when a help object exists and reports help as available;
    // PrepareSheetPages goes on without one when its allocation fails.
    if (session->help && session->help->IsHelpAvailable()) page.dwFlags |= PSP_HASHELP;
    page.hInstance = session->resourceLibrary;
    page.lParam = reinterpret_cast<LPARAM>(context);
    session->pfnComPropSheet = info->pfnComPropSheet;
    session->hComPropSheet = info->hComPropSheet;
    info->Result = 0;
    // One record is refilled for each page, since CreatePropertySheetPageW takes a copy of it.
    // Only template, icon and procedure change; all pages share the one context through lParam.
    for (int i = 0; i < kSheetPages; ++i) {
        page.pszTemplate = MAKEINTRESOURCEW(kDocumentPages[i].templateId);
        page.pszIcon = MAKEINTRESOURCEW(kDocumentPages[i].iconId);
        page.pfnDlgProc = kDocumentPages[i].procedure;
        HPROPSHEETPAGE created = CreatePropertySheetPageW(&page);
        const LONG_PTR added = created ? session->pfnComPropSheet(session->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE,
                                                                  reinterpret_cast<LPARAM>(created), 0)
                                       : 0;
        if (added == 0) {
            // The pages added before stay with the library; this one is ours.
            if (created) DestroyPropertySheetPage(created);
            return -1;
        }
        // The answer is the library's own handle for the page, the kind that the start page
        // request below needs.
        session->pageHandles[i] = reinterpret_cast<HANDLE>(added);
    }
    // PrepareSheetPages took this marker out of the DEVMODE. It is cleared once used, and the last
    // row of kDocumentPages, the maintenance page, becomes the start page. This has to follow the
    // loop, which fills pageHandles.
    if (context->shared->startMarker == kMarkerMaintenance) {
        context->shared->startMarker = 0;
        session->pfnComPropSheet(session->hComPropSheet, CPSFUNC_SET_HSTARTPAGE,
                                 reinterpret_cast<LPARAM>(session->pageHandles[kSheetPages - 1]), 0);
    }
    return 1;
}

// Runs after a finished sheet and after a failed INIT alike, so each part is checked before it is
// released. Without a session there is nothing to do, which counts as success.
LONG DestroyDocumentSheet(PPROPSHEETUI_INFO info) {
    auto* session = reinterpret_cast<SheetSession*>(info->UserData);
    if (session == nullptr) return 1;
#if defined(_WIN64)
    // The classes were registered with this library's handle, so they go while it is still loaded;
    // DestroySheetSession unloads it.
    if (session->resourceLibrary) DriverControls::UnregisterInkMeterClasses(session->resourceLibrary);
#endif
    // What the pages still hold when they never saw apply or cancel.
    if (session->context) ReleaseSharedPageData(session->context->shared);
    // Comes after the shared data is released, because that data lies in the heap destroyed here.
    DestroySheetSession(session);
    info->UserData = 0;
    return 1;
}

}  // namespace

// A null output makes this a size query answered from cbOut, so callers set cbOut first. Otherwise
// it answers 1, or -1 without a session; a mode with neither DM_UPDATE nor DM_COPY writes nothing
// and still answers 1.
LONG DocumentPropertiesNoUi(DocumentPropertyHeader* header) {
    if (header->pdmOut == nullptr) return static_cast<LONG>(header->cbOut);
    SheetSession* session = CreateSheetSession(header->hPrinter, header->pdmIn, 2);
    if (session == nullptr) return -1;
    if (header->fMode & (DM_UPDATE | DM_COPY)) {
        const auto* own = reinterpret_cast<const DEVMODEW*>(session->devMode);
        DEVMODEW* out = header->pdmOut;
        const DEVMODEW* in = header->pdmIn;
        if (in != nullptr) {
            // The output takes the smaller of the two records' sizes (a size
            // that cannot hold the header is not one). Its driver version
            // stays ours: its private bytes are ours whatever record came in,
            // and the copy needs the versions equal.
            const bool smallerPublic = in->dmSize >= kHeaderEnd && in->dmSize < own->dmSize;
            out->dmSpecVersion = smallerPublic ? in->dmSpecVersion : own->dmSpecVersion;
            out->dmSize = smallerPublic ? in->dmSize : own->dmSize;
            out->dmDriverVersion = own->dmDriverVersion;
            // The smaller count of private bytes wins: a record that declares none gets none.
            out->dmDriverExtra = in->dmDriverExtra < own->dmDriverExtra ? in->dmDriverExtra : own->dmDriverExtra;
            CopyDevModeKeepHeader(own, out);
        } else {
            size_t bytes = static_cast<size_t>(own->dmSize) + own->dmDriverExtra;
            // The session holds just this many bytes of the record, so larger declared sizes must
            // not drive the copy past its end.
            if (bytes > kDevModeSnapshotBytes) bytes = kDevModeSnapshotBytes;
            std::memcpy(out, own, bytes);
        }
    }
    DestroySheetSession(session);
    return 1;
}

// With DM_PROMPT the sheet runs and the library's result is the answer; otherwise the request is
// answered at once. On the prompt path cbOut stays 0, which makes CopySessionResult go by the
// sizes in the output record.
LONG RunDocumentProperties(HWND window, HANDLE printer, PWSTR deviceName, PDEVMODEW out, PDEVMODEW in, DWORD mode) {
    DocumentPropertyHeader header{};
    header.cbSize = sizeof header;
    header.hPrinter = printer;
    header.pszPrinterName = deviceName;
    header.pdmIn = in;
    header.pdmOut = out;
    header.fMode = mode;
    if (mode & DM_PROMPT) {
        // A run that leaves the result unwritten answers the mode, which is not 0 here.
        DWORD result = mode;
        // Without a sheet the output record was never written.
        if (RunCommonPropertySheet(window, DrvDocumentPropertySheets, reinterpret_cast<LPARAM>(&header), &result,
                                   LoadCommonSheetLibrary()) < 0)
            return -1;
        return static_cast<LONG>(result);
    }
    header.cbOut = kDriverDevModeBytes;
    if (mode == 0) return kDriverDevModeBytes;
    return DocumentPropertiesNoUi(&header);
}

extern "C" LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
    // Without info this is a call outside the sheet, and lParam is then the header itself. cbOut
    // is set before anything else, because DocumentPropertiesNoUi answers it for a null output.
    if (info == nullptr) {
        auto* header = reinterpret_cast<DocumentPropertyHeader*>(lParam);
        if (header == nullptr) return -1;
        header->cbOut = kDriverDevModeBytes;
        if (header->fMode == 0) return kDriverDevModeBytes;
        return DocumentPropertiesNoUi(header);
    }
    switch (info->Reason) {
        case PROPSHEETUI_REASON_INIT: return InitDocumentSheet(info);
        case PROPSHEETUI_REASON_GET_INFO_HEADER: {
            auto* sheet = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
            if (sheet == nullptr) return -1;
            sheet->Flags = 0;
            sheet->pTitle = nullptr;
            sheet->IconID = 0;
            sheet->hInst = DriverModuleHandle();
            return 1;
        }
        case PROPSHEETUI_REASON_DESTROY: return DestroyDocumentSheet(info);
        case PROPSHEETUI_REASON_SET_RESULT: {
            const auto* result = reinterpret_cast<const SETRESULT_INFO*>(lParam);
            // Only OK copies the record out; any other result leaves the caller's output
            // untouched.
            if (result && result->Result == CPSUI_OK)
                CopySessionResult(reinterpret_cast<const SheetSession*>(info->UserData),
                                  reinterpret_cast<DocumentPropertyHeader*>(info->lParamInit));
            return 1;
        }
        default: return -1;
    }
}

extern "C" LONG WINAPI DrvDocumentProperties(HWND window, HANDLE printer, PWSTR deviceName, PDEVMODEW out,
                                             PDEVMODEW in, DWORD mode) {
    // A size query wins over everything else: with no output record no sheet is shown, even when
    // the mode has DM_PROMPT.
    if (mode == 0 || out == nullptr) return kDriverDevModeBytes;
    const LONG result = RunDocumentProperties(window, printer, deviceName, out, in, mode);
    // Turns the inner answers into dialog ones: 1 from the silent path or a positive sheet result
    // becomes IDOK, 0 becomes IDCANCEL, and -1 passes through as the error.
    if (result > 0) return IDOK;
    if (result == 0) return IDCANCEL;
    return result;
}

extern "C" LONG WINAPI DrvAdvancedDocumentProperties(HWND window, HANDLE printer, PWSTR deviceName, PDEVMODEW out,
                                                     PDEVMODEW in) {
    if (out == nullptr) return kDriverDevModeBytes;
    // DM_COPY has to be there, since CopySessionResult writes nothing without it or DM_UPDATE.
    // Cancel and failure both answer 0.
    return RunDocumentProperties(window, printer, deviceName, out, in, kModeAdvanced | DM_PROMPT | DM_COPY) > 0 ? 1 : 0;
}
