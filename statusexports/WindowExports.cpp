// The window exports: the monitoring preferences, the icon registration's
// question, the driver's printing preferences and the icon program's
// registration for a driver.
#include "WindowExports.h"

#include "statusui/ThreadResourceLibraries.h"
#include "base/Owners.h"
#include "consumables/InkMonitor.h"
#include "monitorprefs/IconRegistration.h"
#include "monitorprefs/QtmEnvDlg.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/Configuration.h"
#include "statuscore/FuncTrace.h"
#include "statuscore/PrinterSlotMap.h"
#include "statuscore/Qzkapa.h"
#include "statuscore/RegKey.h"
#include "statuscore/StatusHelpers.h"
#include "statuscore/WorkerThread.h"
#include "statusui/MonitoredPrinters.h"

namespace {

// The printer's name is appended, so different printers do not keep each other out.
constexpr wchar_t kDocumentPropertiesMutex[] = L"QTM3 CallDocumentProperties /DP_";
// Used as it stands for all drivers, so registrations for different drivers wait for each other
// too.
constexpr wchar_t kIconInstallMutex[] = L"QTM3 StartCallingIcon /I";
AdjustableWait g_iconInstallWait(kIconInstallWaitLimit);
constexpr UINT kEntryFrames[] = {501, 500};

const wchar_t* Safe(const wchar_t* text) { return text ? text : L""; }


}  // namespace

void SetIconInstallWaitLimit(DWORD milliseconds) { g_iconInstallWait.Set(milliseconds); }

extern "C" {

int WINAPI PrStartPreference(const wchar_t* printerName, const wchar_t* driverName, const wchar_t* portName,
                             const wchar_t* modelId, const wchar_t* profile, const wchar_t* resourceLibrary) {
    CFuncTrace trace(L"PrStartPreference()");
    trace.Print(L"PrinterName : %s, DriverName : %s, PortName : %s, ModelID : %s, DatFileName : %s, ResourceName : %s\n",
                Safe(printerName), Safe(driverName), Safe(portName), Safe(modelId), Safe(profile),
                Safe(resourceLibrary));
    CBaseInfo& info = StatusProfile().printerInfo;
    // Set before the off switch is tested, so the shared record changes even when the call is then
    // refused. Profile and resource library go in as null: the caller's own texts are applied
    // further down, to this dialog alone.
    const int state = info.SetPrinterInformation(printerName, driverName, portName, modelId, nullptr, nullptr, nullptr);
    if (HasText(printerName) && IsQtmDisabled(printerName)) {
        trace.Print(L"func = PrStartPreference, Qtm is Invalid.\n");
        return 1;
    }
    if (state < 0) return 1;
    const PrinterInfoSnapshot snapshot = info.Snapshot();
    // Null and empty both count as not given and fall back to the printer's record.
    const CRefString dataFile = HasText(profile) ? CRefString(profile) : snapshot.profile;
    const CRefString resources = HasText(resourceLibrary) ? CRefString(resourceLibrary) : snapshot.resDllPath;
    const int result = StatusMonitorSetting(printerName, driverName, portName, modelId, dataFile, resources);
    trace.Print(L"Exit PrStartPreference()\n");
    return result;
}

int WINAPI PrEntryIconDlg(const wchar_t* printerName, const wchar_t* driverName, const wchar_t* portName,
                          const wchar_t* modelId) {
    CFuncTrace trace(L"PrEntryIconDlg");
    CBaseInfo& info = StatusProfile().printerInfo;
    if (info.SetPrinterInformation(printerName, driverName, portName, modelId, nullptr, nullptr, nullptr) < 0)
        return -1;
    const PrinterInfoSnapshot snapshot = info.Snapshot();
    ThreadResourceLibraries libraries(snapshot.resDllPath, snapshot.bmpDllPath);
    if (!libraries.Loaded()) return -1;
    if (snapshot.currentUserKey.IsEmpty()) return -1;
    // Opened with write access before the question is asked, because a no has to be stored in this
    // key. If it cannot be opened, the question is not asked.
    RegKeyWrapper key(HKEY_CURRENT_USER, snapshot.currentUserKey, FALSE, KEY_READ | KEY_SET_VALUE);
    if (!key.IsOpen()) return -1;
    // Held until the export returns, so it covers the registration and the start of the icon
    // program as well as the question.
    HandleOwner mutex;
    if (!CEntryIconDlg::CreateMutex(printerName, mutex.put())) {
        trace.Print(L"Error CreateMutex(muiti execute error)\n");
        return -1;
    }
    CEntryIconDlg dialog;
    dialog.m_hModule = libraries.Resources();
    dialog.m_hBitmapModule = libraries.Bitmaps();
    dialog.m_nFrames = 2;
    dialog.m_frameIds[0] = kEntryFrames[0];
    dialog.m_frameIds[1] = kEntryFrames[1];
    if (dialog.DoModal() == IDOK) {
        // The start-up entry is written first, then the program is started for this session; both
        // get the caller's texts and not the snapshot's.
        RegStartupEntry(1, printerName, driverName, portName, modelId);
        StartTrayIconExe(1, printerName, driverName, portName, modelId);
    } else {
        trace.Print(L"EntryDlg ID = Cancel\n");
        // OfferIconRegistration reads this value, so a no here also stops the offers made when a
        // status window opens.
        key.SetDword(L"TrayIconEnable", 0);
    }
    return 0;
}

int WINAPI PrDocumentProperties(const wchar_t* printerName) {
    CFuncTrace trace(L"PrDocumentProperties");
    // Declared before the mutex, so the session ends after the mutex handle has been closed.
    QzkapaSession session(QZKAPA_BY_PRINTER, printerName);
    // A share path's backslashes would make the name a path.
    const CRefString name = CRefString(kDocumentPropertiesMutex) + ReplaceBackslashes(printerName);
    // The mutex is created unowned and nobody waits for it: that the name exists is what marks the
    // preferences as open. Closing the handle on return frees the name again.
    const HandleOwner mutex(CreateMutexW(nullptr, FALSE, name));
    if (!mutex) return 0;
    // CreateMutexW succeeds for an existing name as well, and just the last error tells the two
    // apart. No call that could change the last error may come between.
    if (GetLastError() == ERROR_ALREADY_EXISTS) return 0;
    CallDocumentProperties(printerName);
    return 1;
}

int WINAPI PrIconInstall(const wchar_t* printerName, const wchar_t* driverName, const wchar_t* modelId) {
    CFuncTrace trace(L"PrIconInstall");
    QzkapaSession session(QZKAPA_BY_DRIVER, driverName);
    // Taken, not only looked for: two callers that both found none would
    // register at once.
    NamedMutexHold hold(kIconInstallMutex, g_iconInstallWait.Get());
    if (!hold.Made()) {
        trace.Print(L"Error CreateMutex\n");
        return 1;
    }
    // Made without held means that the mutex exists but the wait for its holder ran out. The
    // caller gets 1 on each path, so the trace is where the outcomes differ.
    if (!hold.Held()) {
        trace.Print(L"another registration did not end in time\n");
        return 1;
    }
    // Runs while the hold is in place; it is released when the export returns.
    StartCallingIcon(printerName, driverName, modelId);
    return 1;
}

}  // extern "C"
