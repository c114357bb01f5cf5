/*
 * Runs one printer's status window from start to end on the calling thread. The export stores the
 * caller's printer texts in the shared profile, gets a snapshot of that record back from the same
 * call, and works from the snapshot from then on: resource libraries, the offer to register the
 * tray icon, the profile settings and the window itself. The polling period read on the way stays
 * behind in a process-wide variable for GetStartViewTimerDefault.
 */
#include "ViewExports.h"

#include <cwchar>

#include "statusui/ThreadResourceLibraries.h"
#include "consumables/InkMonitor.h"
#include "monitorprefs/IconRegistration.h"
#include "statuscore/ArgFile.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/Configuration.h"
#include "statuscore/FuncTrace.h"
#include "statuscore/RegKey.h"
#include "statuscore/StatusHelpers.h"
#include "statusui/Pictures.h"
#include "statuswindow/Detail.h"

namespace {

constexpr UINT kStringDefaultTimer = 1340;
constexpr int kTimerFallback = 10;
const wchar_t kRunKey[] = L"software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Shared by the whole process: it holds the period of the latest PrStartView call that got as far
// as reading one, whatever printer that was for, and 10 before that.
volatile LONG g_timerDefault = kTimerFallback;

const wchar_t* Safe(const wchar_t* text) { return text ? text : L""; }

// Starts the status program so that it offers the tray icon's
// registration, when the icon is wanted but not registered for start-up.
void OfferIconRegistration(const PrinterInfoSnapshot& info, CFuncTrace& trace) {
    if (info.currentUserKey.IsEmpty()) return;
    RegKeyWrapper key(HKEY_CURRENT_USER, info.currentUserKey, FALSE, KEY_READ | KEY_SET_VALUE);
    // A no to the question in PrEntryIconDlg writes 0 to this value, which ends the offers for the
    // printer.
    if (!key.IsOpen() || key.QueryDword(L"TrayIconEnable", 0) == 0) return;
    RegKeyWrapper run(HKEY_CURRENT_USER, kRunKey, FALSE, KEY_READ);
    // The start-up entry goes by the printer's name, or by the port when there is no name; an
    // entry with text in it counts as registered.
    const wchar_t* entry = info.printerName.IsEmpty() ? info.portName : info.printerName;
    if (run.IsOpen() && !run.QueryString(entry, L"").IsEmpty()) return;
    wchar_t program[MAX_PATH] = {};
    if (!GetDriverFilePath(program, MAX_PATH, L"QZ_SRUN", L"QZSRUN01.EXE", info.driverName, info.modelId,
                           info.printerName) ||
        !FileExists(program) || CEntryIconDlg::MultiEntryIconDlgCheck(info.printerName))
        return;
    CRefString text;
    // For a printer named Lab 2 this gives /TD, a line break and /P5 "Lab 2": the length of the
    // name, then the name in quotes.
    text.Format(L"/TD\n/P%d \"%s\"", info.printerName.GetLength(), static_cast<const wchar_t*>(info.printerName));
    TempParamFile file;
    DWORD written = 0;
    // The terminating null is written too. The Lab 2 text has 15 characters, so 16 * 2 = 32 bytes
    // go out.
    if (!file.Write(static_cast<const wchar_t*>(text), static_cast<DWORD>((text.GetLength() + 1) * sizeof(wchar_t)),
                    &written)) {
        file.Free();
        return;
    }
    CRefString arguments;
    arguments.Format(L"/FU \"%s\"", file.GetFileName());
    trace.Print(L"Entry icon param : %s\n", static_cast<const wchar_t*>(arguments));
    if (!RunProgram(program, arguments)) {
        // No program was started that could read the file, so it is deleted here.
        file.Delete();
        trace.Print(L"Kick Error Entry icon dialog\n");
    }
    file.CloseAndFree();
}

}  // namespace

int GetStartViewTimerDefault() { return static_cast<int>(g_timerDefault); }

extern "C" int WINAPI PrStartView(int viewType, const wchar_t* printerName, const wchar_t* driverName,
                                  const wchar_t* portName, const wchar_t* modelId, const wchar_t* profile,
                                  const wchar_t* resourceLibrary, const BYTE* callerBlock, DWORD callerBlockSize) {
    CFuncTrace trace(L"PrStartView");
    trace.Print(L"PrinterName : %s, DriverName : %s, PortName : %s, ModelID : %s, DatFileName : %s, "
                L"ResourceName : %s, ViewType : %d\n",
                Safe(printerName), Safe(driverName), Safe(portName), Safe(modelId), Safe(profile),
                Safe(resourceLibrary), viewType);
    // Tested before the printer's record is set, so a call for a switched-off printer leaves the
    // shared record alone.
    if (printerName && *printerName && IsQtmDisabled(printerName)) {
        trace.Print(L"func = PrStartView, Qtm is Invalid.\n");
        return 1;
    }
    // This printer's record as this call set it: another thread's export
    // may set its own printer's the moment after.
    PrinterInfoSnapshot info;
    if (StatusProfile().printerInfo.SetPrinterInformation(printerName, driverName, portName, modelId, profile,
                                                          resourceLibrary, nullptr, &info) < 0)
        return 1;
    ThreadResourceLibraries libraries(info.resDllPath);
    if (!libraries.Resources()) return 1;

    CRefString period;
    period.LoadString(kStringDefaultTimer, libraries.Resources());
    // _wtoi gives 0 for a text that does not start with a number, which the range test below turns
    // into the fallback.
    int timer = _wtoi(period);
    trace.Print(L"nTimer = %d\n", timer);
    // Periods of 2 to 60 stand as they are; 1 or 61 becomes 10.
    if (timer > 60 || timer < 2) timer = kTimerFallback;
    InterlockedExchange(&g_timerDefault, timer);
    trace.Print(L"TIMERDEF = %d\n", timer);

    if (!info.bmpDllPath.IsEmpty()) {
        trace.Print(L"BmpResName : %s\n", static_cast<const wchar_t*>(info.bmpDllPath));
        libraries.LoadBitmaps(info.bmpDllPath);
    }
    OfferIconRegistration(info, trace);
    ReadProfileSettings(info.modelId, info.profile);

    int result;
    {
        // The block ends the dialog object before the exit is traced and while the libraries it
        // draws from are still loaded.
        CDetail detail(info);
        // A block that is null or shorter than 4 bytes is dropped, and the progress window then
        // runs without one.
        const bool progress = viewType == kDialogProgress && callerBlock && callerBlockSize >= 4;
        detail.DoModal(info.printerName, info.portName, info.modelId, info.profile, 0, viewType,
                       progress ? callerBlock : nullptr, progress ? callerBlockSize : 0, libraries.Resources());
        // How the user closed the window does not matter, just whether there was one.
        result = detail.WindowMade() ? 0 : 1;
    }
    trace.Print(L"PrStartView() Exit\n");
    return result;
}
