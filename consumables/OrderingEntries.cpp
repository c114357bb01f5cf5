/*
 * Runs the ordering actions: it shows the ink-order dialog, opens ordering addresses, starts the
 * program for each printer of a driver and waits for a driver's ordering key. CallInkOrder2
 * collects the address, the tank type and the resource library, and hands them to CInkOrderDlgCall
 * while a named mutex marks the printer's pop-up as open. Ordering addresses are read through
 * COrderingKey, and OpenBuyNowURL passes its finished address to OpenWebAddress, which gives the
 * shell web addresses only. The one state kept between calls is the wait time of CheckInkOrderReg.
 */
#include "OrderingEntries.h"

#include <winspool.h>

#include <atomic>
#include <cwchar>
#include <memory>
#include <new>

#include "ArgumentNames.h"
#include "InkOrder.h"
#include "InkOrderDialog.h"
#include "OrderingConfig.h"
#include "base/LibraryLoad.h"
#include "base/Owners.h"
#include "base/ShellSeams.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/Configuration.h"
#include "statuscore/FuncTrace.h"
#include "statuscore/RegKey.h"
#include "statuscore/SetupData.h"
#include "statuscore/StatusHelpers.h"
#include "statusui/MonitoredPrinters.h"

namespace {

constexpr DWORD kAddressBytes = 260;
constexpr UINT kAskText = 31080;
constexpr UINT kAskCaption = 31090;
constexpr UINT kAddressHead = 31085;
constexpr wchar_t kAskCaptionDefault[] = L"Online Ink Purchase Utility";
constexpr DWORD kDefaultRegWait = 1000;
constexpr int kRegWaits = 3;

// Atomic, so that it can be set while CheckInkOrderReg runs on another thread; each of its waits
// reads the value anew.
std::atomic<DWORD> g_regWait{kDefaultRegWait};

// The running program's full path; false when it does not fit.
bool OwnProgramPath(CRefString& path) {
    wchar_t own[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, own, MAX_PATH);
    // GetModuleFileNameW returns the buffer size when it had to cut the path, so a length of
    // MAX_PATH is a failure and not a usable path.
    if (length == 0 || length >= MAX_PATH) return false;
    path = own;
    return true;
}

CRefString ResourceString(UINT id) {
    CRefString text;
    if (!text.LoadString(id)) text.Empty();
    return text;
}

BOOL ReadOrderingValue(const wchar_t* valueName, const wchar_t* driverName, CRefString& out) {
    // Emptied first, so that a caller's old text does not survive a failure. A value too long for
    // the limit reads as empty and gives FALSE, just like an absent one.
    out.Empty();
    COrderingKey key(driverName);
    if (!key.IsOpen()) return FALSE;
    out = key.Text(valueName, kAddressBytes);
    return !out.IsEmpty();
}

}  // namespace

void SetInkOrderRegWait(DWORD milliseconds) { g_regWait = milliseconds ? milliseconds : kDefaultRegWait; }

bool OpenWebAddress(HWND window, const wchar_t* address) {
    CFuncTrace trace(L"OpenWebAddress");
    // Only an address, never a file the shell would open as well.
    if (!IsWebAddress(address)) {
        trace.Print(L"Not a web address : %s\n", address ? address : L"");
        return false;
    }
    const HINSTANCE result = OpenShellTarget(window, L"open", address, nullptr, nullptr, SW_SHOWNORMAL);
    // A result up to 32 is an error code of the shell, not a handle, which is why it is compared
    // as a number and traced.
    if (reinterpret_cast<INT_PTR>(result) <= 32) {
        trace.Print(L"Open failed : Error = %d\n", static_cast<int>(reinterpret_cast<INT_PTR>(result)));
        return false;
    }
    return true;
}

BOOL GetNewInkOrderURL(const wchar_t* valueName, const wchar_t* driverName, int, CRefString& out) {
    return ReadOrderingValue(valueName, driverName, out);
}

BOOL GetSmrtTarvinIntroURL(const wchar_t*, const wchar_t* driverName, int, CRefString& out) {
    return ReadOrderingValue(L"INK_IntroURL", driverName, out);
}

BOOL GetInkTankType(const wchar_t*, const wchar_t* printerName, int, CRefString& out) {
    out.Empty();
    wchar_t driver[MAX_PATH] = {};
    // The caller has only the printer's name, so the driver name is looked up first; without it
    // there is nothing to read and the answer is FALSE.
    if (!GetDriverNameOfPrinter(printerName, driver)) return FALSE;
    out = ReadInkOrderValue(printerName, driver, L"InkTankType");
    return !out.IsEmpty();
}

int CInkOrderDlgCall::DoModal(const wchar_t* resourcePath, const InkOrderExpInfo* info) {
    if (!HasText(resourcePath)) return 2;
    // The owner lives until the function returns, so the library stays loaded for the whole run of
    // the dialog that uses it.
    const ModuleOwner module(LoadLibraryByFullPath(resourcePath));
    if (!module) return 2;
    return ExpInkOrderDoModal(module.get(), info);
}

void CallInkOrder2(const wchar_t* printerName, const wchar_t* driverName, const wchar_t* portName,
                   const wchar_t* modelId, const InkOrderRequest* request) {
    CFuncTrace trace(L"CallInkOrder2");
    if (!HasText(printerName) || !HasText(modelId) || !HasText(driverName) || !HasText(portName) || !request) return;
    // Comes before anything is created, so a program that does not belong to the printer leaves
    // neither registry entries nor a mutex behind.
    if (!IsMyTargetPrinter(printerName)) {
        trace.Print(L"Not the printer's ordering program\n");
        return;
    }
    CRefString ownPath;
    if (!OwnProgramPath(ownPath)) return;
    const CRefString ownName = LastPathPart(ownPath);

    wchar_t subkey[MAX_PATH] = {};
    if (!GetTargetPrinterKey(printerName, subkey, MAX_PATH)) {
        trace.Print(L"GetTargetPrinterKey : error\n");
        if (!CreateDefaultRegistry(printerName, driverName, modelId, portName)) {
            trace.Print(L"CreateDefaultRegistry : error\n");
            return;
        }
    }
    const CRefString mutexName = OrderPopupMutexName(subkey, ownName);
    trace.Print(L"Mutex = %s\n", mutexName.GetString());
    // The pop-up of the printer is open while its mutex is there.
    if (HandleOwner(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, mutexName))) return;
    // Other callers test only whether the name exists, so this handle has to stay open until the
    // dialog has closed.
    const HandleOwner mutex(CreateMutexW(nullptr, FALSE, mutexName));
    if (!mutex) return;

    const int mode = ModeNumber(request->mode);
    CRefString inkLeft(request->inkLeft ? request->inkLeft : L"");
    // The menu mode shows no levels from the request, even when the caller sent some.
    if (mode == kModeMenu) inkLeft.Empty();
    CRefString address, tankType;
    wchar_t resources[MAX_PATH] = {};
    // An unknown mode, a missing address, a missing tank type or a missing resource path skips the
    // dialog; the caller gets no sign of it.
    if (mode != 0 && GetNewInkOrderURL(L"INK_OrderURL", driverName, kNameOfDriver, address)) {
        const bool tank = GetInkTankType(L"InkTankType", printerName, kNameOfPrinter, tankType);
        trace.Print(L"After GetInkTankType\n");
        if (tank && GetResDllPath(resources, MAX_PATH, driverName, modelId, printerName)) {
            // The record only borrows its texts. They belong to the caller or to the locals above,
            // which all outlive the DoModal call.
            InkOrderExpInfo info{printerName,   driverName, portName, modelId, mode,
                                 inkLeft,       address,    tankType,
                                 request->colourNotify ? request->colourNotify : L"",
                                 request->inkCodes ? request->inkCodes : L""};
            CInkOrderDlgCall call;
            trace.Print(L"Dialog result = %d\n", call.DoModal(resources, &info));
        }
    }
    ReleaseMutex(mutex.get());
}

void OpenBuyNowURL(HWND window, const wchar_t* text) {
    OpenBuyNowURL(window, text, StatusProfile().printerInfo.Snapshot());
}

void OpenBuyNowURL(HWND window, const wchar_t* text, const PrinterInfoSnapshot& info) {
    CFuncTrace trace(L"OpenBuyNowURL");
    CRefString address;
    GetNewInkOrderURL(L"INK_OrderURL", info.driverName, kNameOfDriver, address);
    // The user is asked when there is no profile, and also when the profile has no entry for the
    // model, because 1 is the default. Any other value opens the address without a question.
    const bool ask = info.profile.IsEmpty() ||
                     GetPrivateProfileIntW(info.modelId, L"BuyInkMsgDlg", 1, info.profile) == 1;
    if (ask) {
        CRefString caption = ResourceString(kAskCaption);
        if (caption.IsEmpty()) caption = kAskCaptionDefault;
        const int answer =
            RtlMessageBox(window, ResourceString(kAskText), caption, MB_OKCANCEL | MB_ICONINFORMATION);
        // Repaints what the message box covered before the shell call, which can take a while.
        if (window) UpdateWindow(window);
        if (answer != IDOK) return;
    }
    const CRefString head = ResourceString(kAddressHead);
    // The parts are joined as head, driver's address, caller's text. A missing driver's address
    // does not stop this: head and text alone go to OpenWebAddress, which decides whether they
    // form a web address.
    if (!head.IsEmpty()) address = head + address;
    if (HasText(text)) address += text;
    trace.Print(L"URL = %s\n", address.GetString());
    OpenWebAddress(window, address);
}

void CheckInkOrderReg(const wchar_t* driverName) {
    CFuncTrace trace(L"CheckInkOrderReg");
    const CRefString path = OrderingKeyPath(driverName);
    // A driver name too long for the key path would never be found, so there is no point in
    // waiting for it.
    if (path.IsEmpty()) return;
    // The broker is asked only when the machine-wide key does not open.
    const bool found = RegKeyWrapper(HKEY_LOCAL_MACHINE, path, FALSE, KEY_READ).IsOpen() ||
                       QzkapaRegKeyWrapper(path).IsOpen();
    if (found) {
        trace.Print(L"Key is found.\n");
        return;
    }
    trace.Print(L"Key is not found.\n");
    // Each turn sleeps first and then asks the broker alone, so the longest wait is three times
    // the set time. Nothing is returned: the caller cannot tell a key that appeared from a wait
    // that ran out, and has to read the key itself.
    for (int wait = 1; wait <= kRegWaits; ++wait) {
        Sleep(g_regWait);
        trace.Print(L"Wait 1000ms x %d.\n", wait);
        QzkapaRegKeyWrapper broker(path);
        if (broker.IsOpen()) return;
    }
}

BOOL ExecuteInkOrderWithSameDrivers(const wchar_t* driverName, const wchar_t* modelId, const wchar_t* mode) {
    CFuncTrace trace(L"ExecuteInkOrderWithSameDrivers");
    // Only "MENU" in upper case passes. ModeNumber ignores case, so "menu" is a mode there but
    // gives FALSE here.
    if (!mode || wcscmp(mode, L"MENU") != 0) return FALSE;
    CRefString ownPath;
    if (!OwnProgramPath(ownPath)) return FALSE;
    CDatReader reader;
    const CRefString service = reader.GetPrivateRegStringByDriver(driverName, QtmDriverKey(driverName), L"SMRT_TARVIN");
    // The value counts only when it names a file that exists; it then changes the first switch
    // from /A to /ASMRT for all printers of this call.
    const bool smart = !service.IsEmpty() && FileExists(service);
    trace.Print(L"SMRT_TARVIN = %s (%s)\n", service.GetString(), smart ? L"present" : L"absent");

    const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    DWORD needed = 0, count = 0;
    // The first call only asks for the size. A size of 0 means that there is no printer to list.
    EnumPrintersW(flags, nullptr, 2, nullptr, 0, &needed, &count);
    if (needed == 0) return FALSE;
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[needed]());
    if (!block || !EnumPrintersW(flags, nullptr, 2, block.get(), needed, &needed, &count)) return FALSE;
    // The names in these records point into the same block, so it must not be freed before the
    // loop has ended.
    const auto* printers = reinterpret_cast<const PRINTER_INFO_2W*>(block.get());
    for (DWORD i = 0; i < count; ++i) {
        const PRINTER_INFO_2W& printer = printers[i];
        if (!printer.pDriverName || wcscmp(printer.pDriverName, driverName ? driverName : L"") != 0) continue;
        // The program reads each name up to the next quotation mark: one in
        // a name (a print server chooses its connections') would end it
        // early and make its rest switches.
        if (RefusedForQuote({printer.pPrinterName, printer.pPortName, driverName, modelId, mode}, trace)) continue;
        CRefString arguments;
        // For a printer "Office" on port USB001 the switches begin with /A /T "MENU" /P "Office"
        // /O"USB001"; /O has no blank before its value, unlike the others.
        arguments.Format(smart ? L"/ASMRT /T \"%s\" /P \"%s\" /O\"%s\" /D \"%s\" /M \"%s\""
                               : L"/A /T \"%s\" /P \"%s\" /O\"%s\" /D \"%s\" /M \"%s\"",
                         mode, printer.pPrinterName ? printer.pPrinterName : L"",
                         printer.pPortName ? printer.pPortName : L"", driverName, modelId ? modelId : L"");
        trace.Print(L"CmdLine = \"%s\" %s\n", ownPath.GetString(), arguments.GetString());
        // The program is named apart from its switches, so a printer name
        // cannot change what is started.
        const HINSTANCE started = OpenShellTarget(nullptr, nullptr, ownPath, arguments, nullptr, SW_SHOWNORMAL);
        if (reinterpret_cast<INT_PTR>(started) <= 32) trace.Print(L"Start failed\n");
    }
    // Also reached when no printer matched or when starts failed, which are only traced: TRUE
    // means that the printers could be listed.
    return TRUE;
}
