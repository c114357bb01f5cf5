// Stand-in of the print system's common property-sheet library, as far as a
// printer driver's sheet needs it: CommonPropertySheetUIW runs the caller's
// sheet function through its reasons and shows the pages it adds with
// comctl32's PropertySheetW.
//
// Wine's own library shows the pages but never carries a sheet to its
// result (it answers 0 to CPSFUNC_SET_RESULT and CPSFUNC_SET_HSTARTPAGE
// and never sends SET_RESULT), so scripts/system-standins puts this one
// into the prefix's system folder before any process starts (Wine's
// spooler library imports it with every process); the load order chooses
// it (WINEDLLOVERRIDES=compstui=n,b) or Wine's own (compstui=b). Wine's
// property sheet keeps the icons it loads for PSP_USEICONID pages; the
// session's leak test measures that in the same run.
//
// The road of one call:
//   INIT (lParam: the caller's lParam): the function adds its pages with
//     CPSFUNC_ADD_HPROPSHEETPAGE and may name the start page with
//     CPSFUNC_SET_HSTARTPAGE; an answer of 0 or less ends the call;
//   GET_INFO_HEADER (lParam: the PROPSHEETUI_INFO_HEADER): title, flags,
//     parent and icon of the sheet;
//   a function may add another sheet function with
//     CPSFUNC_ADD_PFNPROPSHEETUIW (lParam1 the function, lParam2 its
//     lParamInit), as the print system's own document properties add the
//     driver's: that one gets its INIT at once (an answer of 0 or less
//     refuses it), its pages join the sheet, and it gets the SET_RESULT and
//     DESTROY calls of the sheet before the function that added it; the
//     answer is its handle, or 0;
//   the sheet runs; a page's CPSFUNC_SET_RESULT comes back at once as
//     SET_RESULT (lParam: the SETRESULT_INFO) to the function whose handle
//     it names, and from an added function on to the one that added it;
//   SET_RESULT with the sheet's outcome: CPSUI_OK when it was applied (OK or
//     Apply), CPSUI_CANCEL otherwise;
//   DESTROY (lParam: 1 when the sheet was applied), also after a failed
//     INIT or GET_INFO_HEADER.
// Before every SET_RESULT the result it carries becomes the Result of the
// function's PROPSHEETUI_INFO, which the function may change; the Result as
// it stands after DESTROY is handed back through the result pointer. The
// answer is CPSUI_OK or CPSUI_CANCEL, or an ERR_CPSUI_ code. UserData is the
// function's own from INIT to DESTROY. Every call and reason is logged.
#include <windows.h>

#include <commctrl.h>
#include <compstui.h>
#include <prsht.h>

#include <memory>
#include <vector>

#include "standins/common/StandinLog.h"

namespace {

constexpr wchar_t kName[] = L"compstui";
constexpr DWORD kHostMark = 0x54534F48;  // "HOST"

// The sheet function's type as the platform calls it (the declaration of
// mingw-w64's header lacks the calling convention).
using SheetFunction = LONG(CALLBACK*)(PROPSHEETUI_INFO* info, LPARAM lParam);

struct Host {
    DWORD mark = kHostMark;
    SheetFunction function = nullptr;
    PROPSHEETUI_INFO info{};
    // The sheet's pages and start page, kept by the first function's host.
    std::vector<HPROPSHEETPAGE> pages;
    UINT startPage = 0;
    HWND sheet = nullptr;
    // The functions added to this one, in order, and the one that added it.
    std::vector<std::unique_ptr<Host>> added;
    Host* parent = nullptr;

    Host& Root() { return parent ? parent->Root() : *this; }
};

// The sheet being shown, for the sheet's creation callback (one sheet at a
// time per thread; a nested call keeps the outer one).
thread_local Host* t_showing = nullptr;

const wchar_t* ReasonName(WORD reason) {
    switch (reason) {
        case PROPSHEETUI_REASON_INIT: return L"INIT";
        case PROPSHEETUI_REASON_GET_INFO_HEADER: return L"GET_INFO_HEADER";
        case PROPSHEETUI_REASON_DESTROY: return L"DESTROY";
        case PROPSHEETUI_REASON_SET_RESULT: return L"SET_RESULT";
        default: return L"?";
    }
}

LONG Call(Host& host, WORD reason, LPARAM lParam) {
    host.info.Reason = reason;
    const LONG answer = host.function(&host.info, lParam);
    StandinLog(kName, L"reason %s answer %ld UserData %p Result %Iu", ReasonName(reason), answer,
               reinterpret_cast<void*>(host.info.UserData), host.info.Result);
    return answer;
}

LONG SetResult(Host& host, HANDLE from, LRESULT result) {
    SETRESULT_INFO set{};
    set.cbSize = sizeof set;
    set.hSetResult = from;
    set.Result = result;
    host.info.Result = static_cast<ULONG_PTR>(result);
    StandinLog(kName, L"SET_RESULT from %p result %Id", from, result);
    const LONG answer = Call(host, PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&set));
    if (host.parent) SetResult(*host.parent, &host, result);
    return answer;
}

// The sheet's outcome and its end, to the added functions first.
void Finish(Host& host, LRESULT outcome, bool applied) {
    for (auto& added : host.added) Finish(*added, outcome, applied);
    if (outcome >= 0) {
        SETRESULT_INFO set{};
        set.cbSize = sizeof set;
        set.hSetResult = &host.Root();
        set.Result = outcome;
        host.info.Result = static_cast<ULONG_PTR>(outcome);
        StandinLog(kName, L"SET_RESULT from %p result %Id", set.hSetResult, outcome);
        Call(host, PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&set));
    }
    Call(host, PROPSHEETUI_REASON_DESTROY, applied ? 1 : 0);
}

Host* AddFunction(Host& host, SheetFunction function, LPARAM lParam);

int PageIndex(const Host& host, LPARAM handle) {
    for (size_t i = 0; i < host.pages.size(); ++i)
        if (reinterpret_cast<LPARAM>(host.pages[i]) == handle) return static_cast<int>(i);
    return -1;
}

Host* HostOf(HANDLE handle) {
    auto* host = static_cast<Host*>(handle);
    return host && !IsBadReadPtr(host, sizeof(DWORD)) && host->mark == kHostMark ? host : nullptr;
}

LONG_PTR CALLBACK ComPropSheet(HANDLE handle, UINT function, LPARAM lParam1, LPARAM lParam2) {
    Host* host = HostOf(handle);
    if (!host) {
        StandinLog(kName, L"function %u on an unknown handle %p: 0", function, handle);
        return 0;
    }
    switch (function) {
        case CPSFUNC_ADD_HPROPSHEETPAGE: {
            auto page = reinterpret_cast<HPROPSHEETPAGE>(lParam1);
            Host& root = host->Root();
            LONG_PTR answer = 0;
            if (page && !root.sheet) {
                root.pages.push_back(page);
                answer = lParam1;
            }
            StandinLog(kName, L"CPSFUNC_ADD_HPROPSHEETPAGE page %p: %p", reinterpret_cast<void*>(lParam1),
                       reinterpret_cast<void*>(answer));
            return answer;
        }
        case CPSFUNC_SET_HSTARTPAGE: {
            Host& root = host->Root();
            const int index = PageIndex(root, lParam1);
            if (index >= 0) {
                root.startPage = static_cast<UINT>(index);
                if (root.sheet) PostMessageW(root.sheet, PSM_SETCURSEL, static_cast<WPARAM>(index), 0);
            }
            StandinLog(kName, L"CPSFUNC_SET_HSTARTPAGE page %p: index %d", reinterpret_cast<void*>(lParam1), index);
            return index >= 0 ? 1 : 0;
        }
        case CPSFUNC_ADD_PFNPROPSHEETUIW: {
            Host* added = lParam1 && !host->Root().sheet
                              ? AddFunction(*host, reinterpret_cast<SheetFunction>(lParam1), lParam2)
                              : nullptr;
            StandinLog(kName, L"CPSFUNC_ADD_PFNPROPSHEETUIW function %p lParam %p: %p", reinterpret_cast<void*>(lParam1),
                       reinterpret_cast<void*>(lParam2), static_cast<void*>(added));
            return reinterpret_cast<LONG_PTR>(added);
        }
        case CPSFUNC_SET_RESULT: {
            StandinLog(kName, L"CPSFUNC_SET_RESULT handle %p result %Id", reinterpret_cast<void*>(lParam1), lParam2);
            return SetResult(*host, reinterpret_cast<HANDLE>(lParam1), lParam2);
        }
        default:
            StandinLog(kName, L"function %u (%Id, %Id) not offered: 0", function, lParam1, lParam2);
            return 0;
    }
}

Host* AddFunction(Host& host, SheetFunction function, LPARAM lParam) {
    auto added = std::make_unique<Host>();
    added->function = function;
    added->parent = &host;
    added->info.cbSize = sizeof added->info;
    added->info.Version = PROPSHEETUI_INFO_VERSION;
    added->info.Flags = PSUIINFO_UNICODE;
    added->info.hComPropSheet = added.get();
    added->info.pfnComPropSheet = ComPropSheet;
    added->info.lParamInit = lParam;
    if (Call(*added, PROPSHEETUI_REASON_INIT, lParam) <= 0) {
        Call(*added, PROPSHEETUI_REASON_DESTROY, 0);
        added->mark = 0;
        return nullptr;
    }
    host.added.push_back(std::move(added));
    return host.added.back().get();
}

int CALLBACK SheetCreated(HWND sheet, UINT message, LPARAM) {
    if (message == PSCB_INITIALIZED && t_showing) t_showing->sheet = sheet;
    return 0;
}

}  // namespace

extern "C" LONG WINAPI CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI function, LPARAM lParam, LPDWORD result) {
    StandinLog(kName, L"CommonPropertySheetUIW owner %p lParam %p", owner, reinterpret_cast<void*>(lParam));
    if (!function) {
        SetLastError(ERROR_INVALID_PARAMETER);
        StandinLog(kName, L"CommonPropertySheetUIW without a sheet function: %d", ERR_CPSUI_GETLASTERROR);
        return ERR_CPSUI_GETLASTERROR;
    }
    Host host;
    host.function = reinterpret_cast<SheetFunction>(function);
    host.info.cbSize = sizeof host.info;
    host.info.Version = PROPSHEETUI_INFO_VERSION;
    host.info.Flags = PSUIINFO_UNICODE;
    host.info.hComPropSheet = &host;
    host.info.pfnComPropSheet = ComPropSheet;
    host.info.lParamInit = lParam;

    LONG answer = ERR_CPSUI_GETLASTERROR;
    bool applied = false;
    PROPSHEETUI_INFO_HEADER header{};
    header.cbSize = sizeof header;
    header.hWndParent = owner;
    if (Call(host, PROPSHEETUI_REASON_INIT, lParam) <= 0) {
        StandinLog(kName, L"INIT refused");
    } else if (Call(host, PROPSHEETUI_REASON_GET_INFO_HEADER, reinterpret_cast<LPARAM>(&header)) <= 0) {
        StandinLog(kName, L"GET_INFO_HEADER refused");
    } else if (host.pages.empty()) {
        answer = ERR_CPSUI_NO_PROPSHEETPAGE;
        StandinLog(kName, L"no page was added");
    } else {
        PROPSHEETHEADERW sheet{};
        sheet.dwSize = sizeof sheet;
        sheet.dwFlags = PSH_USECALLBACK;
        if (header.Flags & PSUIHDRF_NOAPPLYNOW) sheet.dwFlags |= PSH_NOAPPLYNOW;
        if (header.Flags & PSUIHDRF_PROPTITLE) sheet.dwFlags |= PSH_PROPTITLE;
        if (header.Flags & PSUIHDRF_USEHICON) {
            sheet.dwFlags |= PSH_USEHICON;
            sheet.hIcon = header.hIcon;
        } else if (header.IconID) {
            sheet.dwFlags |= PSH_USEICONID;
            sheet.pszIcon = MAKEINTRESOURCEW(header.IconID);
        }
        sheet.hwndParent = header.hWndParent ? header.hWndParent : owner;
        sheet.hInstance = header.hInst;
        // A sheet the function gives no title is the printing preferences.
        sheet.pszCaption = header.pTitle ? header.pTitle : L"Printing Preferences";
        sheet.nPages = static_cast<UINT>(host.pages.size());
        sheet.nStartPage = host.startPage;
        sheet.phpage = host.pages.data();
        sheet.pfnCallback = SheetCreated;
        Host* outer = t_showing;
        t_showing = &host;
        const INT_PTR shown = PropertySheetW(&sheet);
        t_showing = outer;
        host.sheet = nullptr;
        StandinLog(kName, L"PropertySheetW pages %u start %u: %Id", sheet.nPages, sheet.nStartPage, shown);
        if (shown < 0) {
            answer = ERR_CPSUI_CREATEPROPPAGE_FAILED;
        } else {
            applied = shown > 0;
            answer = applied ? CPSUI_OK : CPSUI_CANCEL;
        }
    }
    Finish(host, answer == CPSUI_OK || answer == CPSUI_CANCEL ? answer : -1, applied);
    if (result) *result = static_cast<DWORD>(host.info.Result);
    host.mark = 0;
    StandinLog(kName, L"CommonPropertySheetUIW: %ld result %Iu", answer, host.info.Result);
    return answer;
}
