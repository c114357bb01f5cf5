#include "TrayCommands.h"

#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "PrinterInstall.h"
#include "statuscore/ArgFile.h"
#include "statuscore/Configuration.h"
#include "statuscore/MonitorTargets.h"
#include "statuscore/PrinterDriverInfo.h"
#include "statuscore/RegKey.h"
#include "statuscore/StatusValues.h"
#include "tests/common/launcher/LauncherSupport.h"
#include "tests/common/modal/ModalDriver.h"
#include "tests/common/notify/NotificationArea.h"
#include "tray/MainFrame.h"

// The header's extern declaration, included above, gives this constant external linkage. Without
// it a namespace-scope const would be private to this file and other users would fail to link.
const wchar_t kTrayPrinterName[] = L"VEXOR QZ-100 Tray";

namespace {

// Longest wait for a single step, in milliseconds: 30 seconds. It bounds each wait separately, so
// a run with several slow steps can take much longer.
constexpr DWORD kBound = 30000;

// Positions of the demo menu's items among those that can be chosen.
enum MenuPosition { kStatusItem = 0, kPreferencesItem = 1, kNozzleCheckItem = 2, kGuideItem = 5 };

const wchar_t* CallName(DWORD message) {
    switch (message) {
        case NIM_ADD: return L"add";
        case NIM_MODIFY: return L"modify";
        case NIM_DELETE: return L"delete";
        case NIM_SETFOCUS: return L"set focus";
        case NIM_SETVERSION: return L"set version";
    }
    return L"?";
}

// The caller owns shown, the index of the first call not yet printed, and passes the same variable
// each time. With 3 calls recorded and shown at 1, calls 1 and 2 are printed and shown becomes 3.
void ShowCalls(const NotificationArea& area, size_t& shown) {
    const std::vector<IconCall> calls = area.Calls();
    for (; shown < calls.size(); ++shown) {
        const IconCall& call = calls[shown];
        wprintf(L"tray:   notification area: %ls icon %u of window %p", CallName(call.message), call.id,
                static_cast<void*>(call.window));
        // The flags say which members the sender filled in, so the tip and the callback message
        // are printed just when their flag is set.
        if (call.flags & NIF_TIP) wprintf(L", tip \"%ls\"", call.tip.c_str());
        if (call.flags & NIF_MESSAGE) wprintf(L", callback message %u", call.callbackMessage);
        if (call.hasIcon) wprintf(L", a %ux%u icon", call.iconWidth, call.iconHeight);
        wprintf(L"\n");
    }
}

// A call log of the stand-ins in the temporary folder, shown and emptied
// as the road goes on.
class StandinLog {
public:
    // Deletes any log left by an earlier run, so that old lines cannot satisfy a wait. The
    // variable is set in this process and reaches the launcher by inheritance, so the object must
    // exist before the launcher is created.
    StandinLog() {
        wchar_t folder[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, folder);
        m_path = std::wstring(folder) + L"qzhost-tray-standins.log";
        DeleteFileW(m_path.c_str());
        SetEnvironmentVariableW(L"QZ_STANDIN_LOG", m_path.c_str());
    }
    ~StandinLog() {
        SetEnvironmentVariableW(L"QZ_STANDIN_LOG", nullptr);
        DeleteFileW(m_path.c_str());
    }
    // Reads the whole file afresh on each call; a file that does not exist yet gives an empty
    // list. The filter is the same each time, so as the file grows, indexes into the result stay
    // valid for m_shown.
    std::vector<std::string> Lines() const {
        std::ifstream in(m_path.c_str(), std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.rfind("QZKAPA", 0) != 0) lines.push_back(line);  // the broker's reads are not the road
        }
        return lines;
    }
    // Waits until a line holds the text; every line up to now is shown.
    bool WaitFor(const char* text) {
        // Unsigned subtraction keeps the elapsed time right when the tick counter wraps: from
        // 0xFFFFFF00 to 0x00000100 gives 0x200, or 512 ms.
        const DWORD start = GetTickCount();
        for (;;) {
            const std::vector<std::string> lines = Lines();
            for (; m_shown < lines.size(); ++m_shown) printf("tray:   started or called: %s\n", lines[m_shown].c_str());
            for (const auto& line : lines)
                if (line.find(text) != std::string::npos && !m_seen.count(line)) {
                    // A matched line is remembered by its full text and cannot satisfy a later
                    // wait, so each wait needs a line with different text.
                    m_seen.insert(line);
                    return true;
                }
            if (GetTickCount() - start > kBound) return false;
            Sleep(50);
        }
    }

private:
    std::wstring m_path;
    // Number of filtered lines already printed.
    size_t m_shown = 0;
    // Lines that have already satisfied a wait.
    std::set<std::string> m_seen;
};

// The launcher's lines that begin with one of the texts.
void ShowLog(const LauncherLog& log, DWORD processId, std::initializer_list<const char*> texts) {
    // Goes through all the bodies logged for the process on each call, so a prefix asked for twice
    // prints its earlier lines again.
    for (const auto& body : log.Bodies(processId))
        for (const char* wanted : texts)
            if (body.rfind(wanted, 0) == 0) {
                printf("tray:   launcher log: %s\n", body.c_str());
                // A body that begins with several of the texts is still printed once.
                break;
            }
}

// Reads back the value named after the printer under the current user's run key. An empty result
// also covers a key that cannot be opened; callers take empty as "no entry".
std::wstring RunEntry(const wchar_t* printerName) {
    RegKeyWrapper run(HKEY_CURRENT_USER, kRunKey, FALSE, KEY_READ);
    return run.IsOpen() ? std::wstring(run.QueryString(printerName).GetString()) : std::wstring();
}

// Any failure to read the attributes counts as the file not being there.
bool FileThere(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Opens the launcher's menu by the icon's callback message and chooses an
// item by its position.
bool ChooseFromMenu(HWND icon, DWORD processId, int position, const wchar_t* what) {
    // Posted, not sent: a popup menu runs its own message loop inside the launcher's handler, so a
    // send would hold this thread until the menu closed and nobody could choose from it. The last
    // parameter carries the mouse message, as a notification icon's callback does.
    PostMessageW(icon, WM_TRAYNOTIFY, 0, WM_RBUTTONDOWN);
    HWND menu = WaitForProcessMenu(processId, kBound);
    if (!menu) {
        fwprintf(stderr, L"tray: the launcher's menu did not open\n");
        return false;
    }
    wprintf(L"tray: the menu opened by the icon's callback message (right button down); choosing %ls\n", what);
    ChooseMenuItem(menu, position);
    return true;
}

// The count is a total for that kind of call, so the wait ends at once if it has already been
// reached.
bool WaitForCount(const NotificationArea& area, DWORD message, size_t count) {
    const DWORD start = GetTickCount();
    while (area.Count(message) < count) {
        if (GetTickCount() - start > kBound) return false;
        // Waits for one call more than those recorded so far, in short slices, so the overall
        // bound is checked again between them.
        area.WaitForCalls(area.Calls().size() + 1, 200);
    }
    return true;
}

}  // namespace

// Failures up to the launcher's first icon end the run with 1, since nothing after them could
// work. Later ones are added to a counter and the run goes on, so that the printer is still
// deleted and the clean-up still observed.
int RunTrayCommand(const wchar_t* printerName) {
    PrinterSetup setup;
    setup.printerName = printerName;
    InstallReport report;
    if (!InstallPrinter(setup, report)) {
        fwprintf(stderr, L"tray: %ls\n", report.error.c_str());
        return 1;
    }
    wprintf(L"tray: installed printer \"%ls\" of the demo model\n", printerName);

    NotificationArea area;
    if (!area.Ready()) {
        fwprintf(stderr, L"tray: no notification area could be made\n");
        return 1;
    }
    wprintf(L"tray: a window of class Shell_TrayWnd plays the notification area\n");
    StandinLog standins;
    LauncherLog launcherLog;
    // Named before the launcher starts, which reads it at each printer open.
    PrinterOpenFault openFault;

    // The start-up entry as the status library's icon registration writes
    // it: the icon program the setup data names, its argument file, /EF.
    wchar_t driver[MAX_PATH] = {}, port[MAX_PATH] = {}, model[MAX_PATH] = {}, launcher[MAX_PATH] = {};
    // Each call feeds the next: the driver name is needed for the model, and both for the
    // launcher's path. An empty path means no icon program was found.
    GetPrinterDriverAndPort(printerName, driver, port);
    GetDriverModelID(printerName, driver, model);
    GetDriverFilePath(launcher, MAX_PATH, L"QZ_SICN", L"QZSICN01.EXE", driver, model, printerName);
    ArgFile arguments;
    if (!launcher[0] || !arguments.WriteFor(printerName, port, model)) {
        fwprintf(stderr, L"tray: no icon program or no argument file for \"%ls\"\n", printerName);
        return 1;
    }
    const std::wstring argumentFile = arguments.GetFilePath().GetString();
    const std::wstring entry = StartupEntryText(launcher, argumentFile.c_str()).GetString();
    {
        RegKeyWrapper run(HKEY_CURRENT_USER, kRunKey, TRUE);
        run.SetString(printerName, entry.c_str());
    }
    wprintf(L"tray: start-up entry \"%ls\" = %ls\n", printerName, entry.c_str());

    STARTUPINFOW startup = {sizeof startup};
    PROCESS_INFORMATION process = {};
    // CreateProcessW may write to its command line buffer, so it gets a copy; entry stays intact
    // for the second launcher.
    std::wstring commandLine = entry;
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        fwprintf(stderr, L"tray: the launcher did not start (error %lu)\n", GetLastError());
        return 1;
    }
    // Just the process handle is needed from here on, for the waits and the exit code. While it is
    // open the process id cannot be reused, so log lookups by id stay unambiguous.
    CloseHandle(process.hThread);
    wprintf(L"tray: started the launcher as the logon would\n");
    int failures = 0;
    size_t shown = 0;
    if (!WaitForCount(area, NIM_ADD, 1)) {
        fwprintf(stderr, L"tray: the launcher added no icon\n");
        TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hProcess);
        return 1;
    }
    ShowCalls(area, shown);
    const HWND icon = area.Icons().empty() ? nullptr : area.Icons().front().window;
    // The start-up result is awaited before the log is shown, so that the lines about building the
    // menu are already there. A false result adds one to failures.
    failures += !launcherLog.WaitFor(process.dwProcessId, "MainFrame.StartUp() : Result");
    ShowLog(launcherLog, process.dwProcessId, {"cmdInfo.", "MenuName", "CMainFrame::AddExMenu : csSeparators",
                                           "AppendMenu", "MainFrame.StartUp() : Result"});

    const struct {
        int position;
        const wchar_t* what;
        const char* expected;
    } choices[] = {
        {kNozzleCheckItem, L"the extension item \"Nozzle Check\" (a maintenance utility)", "UtPrintNozzleTestPatternW ->"},
        {kGuideItem, L"the extension item \"Printer Guide\" (a program with an argument file)", "QZGUID01 file|"},
        {kStatusItem, L"the printer's status item", "QZSRUN01 file|"},
    };
    for (const auto& choice : choices) {
        // If the menu does not open, the wait for the started program is skipped, so such a choice
        // costs one menu wait and one failure.
        if (!ChooseFromMenu(icon, process.dwProcessId, choice.position, choice.what) ||
            !standins.WaitFor(choice.expected)) {
            fwprintf(stderr, L"tray: nothing was started for %ls\n", choice.what);
            ++failures;
        }
    }

    // A second launcher for the printer tells the first to read its icon
    // choice again and ends.
    std::wstring again = entry;
    PROCESS_INFORMATION second = {};
    if (CreateProcessW(nullptr, again.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &second)) {
        CloseHandle(second.hThread);
        // The second process must end by itself within the bound; the icon change it should cause
        // in the first is awaited only after that.
        const bool ended = WaitForSingleObject(second.hProcess, kBound) == WAIT_OBJECT_0;
        wprintf(L"tray: a second launcher for the printer %ls\n",
                ended ? L"told the first and ended" : L"did not end");
        failures += !ended || !WaitForCount(area, NIM_MODIFY, 1);
        CloseHandle(second.hProcess);
        ShowCalls(area, shown);
    }

    const std::wstring monitorKey = [&] {
        wchar_t path[MAX_PATH] = {};
        // GetTargetPrnKey returns 0 for success, so the key counts as present when the result
        // equals 0 and as gone otherwise.
        return GetTargetPrnKey(printerName, MonitorTargets::Local, path, MAX_PATH) == 0 ? std::wstring(path)
                                                                                       : std::wstring();
    }();
    wprintf(L"tray: the printer's monitoring key HKCU\\%ls\n", monitorKey.c_str());

    // The spooler stops answering for a while, as when a driver update
    // restarts it: a printer that cannot be opened now is not deleted.
    const DWORD pid = process.dwProcessId;
    // Taken before the fault is set, so that earlier checks do not count. With 3 logged here, the
    // wait below lasts until 5 are.
    const size_t monitoringChecks = launcherLog.Count(pid, "CMainFrame::OnTimer : Mask check");
    if (!openFault.Set(RPC_S_SERVER_UNAVAILABLE)) ++failures;
    wprintf(L"tray: the printer's opens now fail with error %d (the spooler not running), through the seam of the "
            L"printer open\n",
            static_cast<int>(RPC_S_SERVER_UNAVAILABLE));
    // Two monitoring checks begun: the first has ended and re-armed.
    const bool checked = launcherLog.WaitFor(pid, "OpenPrinter error") &&
                         launcherLog.WaitFor(pid, "CMainFrame::OnTimer : Mask check", monitoringChecks + 2);
    // Lifted whether or not the waits succeeded: the deletion below has to look to the launcher
    // like a missing printer, not like a silent spooler.
    openFault.Set(0);
    ShowLog(launcherLog, pid, {"OpenPrinter error"});
    // A zero timeout only asks for the state: WAIT_TIMEOUT means the process is still running.
    const bool running = WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT;
    wchar_t keyPath[MAX_PATH] = {};
    const bool entryKept = !RunEntry(printerName).empty(), fileKept = FileThere(argumentFile),
               keyKept = GetTargetPrnKey(printerName, MonitorTargets::Local, keyPath, MAX_PATH) == 0;
    wprintf(L"tray: after printer checks and a monitoring check that could not open it, the launcher %ls; "
            L"start-up entry %ls, argument file %ls, monitoring key %ls; the spooler answers again\n",
            running ? L"runs" : L"ended", entryKept ? L"kept" : L"removed", fileKept ? L"kept" : L"removed",
            keyKept ? L"kept" : L"removed");
    // The entry, the file and the key must all survive here; the same three must be gone after the
    // deletion. However many of these conditions fail, they add one failure.
    failures += !checked || !running || !entryKept || !fileKept || !keyKept;

    HANDLE printer = nullptr;
    // Deleting a printer needs administrative access, which an open with default rights does not
    // ask for.
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    const bool deleted = OpenPrinterW(const_cast<wchar_t*>(printerName), &printer, &defaults) &&
                         DeletePrinter(printer) != FALSE;
    // The handle is closed even when the deletion failed, and before the wait for the launcher to
    // end.
    if (printer) ClosePrinter(printer);
    wprintf(L"tray: printer \"%ls\" %ls\n", printerName, deleted ? L"deleted" : L"not deleted");
    const bool ended = WaitForSingleObject(process.hProcess, kBound) == WAIT_OBJECT_0;
    DWORD exitCode = 1;
    // Read before the forced end below, so the code printed is the launcher's own. If it is still
    // running the value is STILL_ACTIVE, 259. The code is printed but does not affect the result.
    GetExitCodeProcess(process.hProcess, &exitCode);
    // A launcher that outlasts the bound is stopped here, so it does not go on running after the
    // command; the missed end is still counted as a failure.
    if (!ended) TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hProcess);
    ShowCalls(area, shown);
    ShowLog(launcherLog, process.dwProcessId, {"CMainFrame::OnTimer : Printer check", "Delete Reg HKCU\\run",
                                           "Post WM_CLOSE", "CMainFrame::DestroyWindow"});
    wprintf(L"tray: the launcher %ls (exit code %lu)\n", ended ? L"ended" : L"did not end", exitCode);
    const bool entryGone = RunEntry(printerName).empty();
    const bool fileGone = !FileThere(argumentFile);
    wchar_t path[MAX_PATH] = {};
    const bool keyGone = GetTargetPrnKey(printerName, MonitorTargets::Local, path, MAX_PATH) != 0;
    wprintf(L"tray: start-up entry %ls, argument file %ls, monitoring key %ls, icon %ls\n",
            entryGone ? L"removed" : L"still there", fileGone ? L"removed" : L"still there",
            keyGone ? L"removed" : L"still there", area.Icons().empty() ? L"gone" : L"still shown");
    failures += !deleted || !ended || !entryGone || !fileGone || !keyGone || !area.Icons().empty();
    // The counter is reduced to 0 or 1 for use as an exit code.
    return failures ? 1 : 0;
}
