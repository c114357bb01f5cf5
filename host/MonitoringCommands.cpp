/*
 * Drives a printer's monitoring preferences on and off again, then its printing preferences in a
 * separate process, and prints what each step left behind. The name lookups come first, because
 * the library path, the registry key and the calls into the library are built from them. The
 * notification area and the log object are created before any dialog runs and live to the end,
 * since what the launcher and the ordering program do is judged through them. Each check adds to a
 * failure count, which becomes an exit code of 0 or 1.
 */
#include "MonitoringCommands.h"

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "statuscore/Configuration.h"
#include "statuscore/MonitorTargets.h"
#include "statuscore/PrinterDriverInfo.h"
#include "statuscore/RegKey.h"
#include "statuscore/SetupData.h"
#include "statusexports/WindowExports.h"
#include "tests/common/modal/ModalDriver.h"
#include "tests/common/notify/NotificationArea.h"

namespace {

// The values read under this key are named after the printer itself.
constexpr wchar_t kRunKey[] = L"software\\Microsoft\\Windows\\CurrentVersion\\Run";
// Milliseconds allowed for each single wait, not for the whole command, so several slow steps can
// add up to more than a minute.
constexpr DWORD kBound = 60000;
// The longest pause between two tests of a condition when no message arrives.
constexpr DWORD kStep = 50;
// Items of the preferences.
enum { kNotifyList = 200, kIconList = 205, kTrayEnable = 206, kIoPopup = 31036 };
// Value names under the Notify subkey, used for printing; a value that is absent shows as a dash
// and is not a failure.
const wchar_t* const kNotifyItems[] = {L"012", L"011", L"009", L"501"};

// Tests the condition first, so one that already holds returns at once, and then keeps dispatching
// this thread's messages between tests so that its windows go on answering during the wait. False
// means the bound ran out.
template <class Done>
bool WaitFor(Done done) {
    const DWORD start = GetTickCount();
    while (!done()) {
        // The unsigned difference stays right when the tick count wraps: a start of 0xFFFFFFF0 and
        // a present 0x10 give 0x20, or 32 ms.
        if (GetTickCount() - start > kBound) return false;
        // With no handles to wait for, this is a sleep that new input cuts short. The timeout is
        // still needed, because a condition such as another process's window appearing sends this
        // thread no message.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, kStep, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    return true;
}

// Names a log file in the environment for as long as the object lives. Child processes inherit the
// variable when they are created, so the object has to exist before the programs whose lines are
// wanted are started.
class StandinLog {
public:
    StandinLog() {
        wchar_t folder[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, folder);
        m_path = std::wstring(folder) + L"qzhost-monitoring-standins.log";
        // Lines left by an earlier run would be counted as answers of this one.
        DeleteFileW(m_path.c_str());
        SetEnvironmentVariableW(L"QZ_STANDIN_LOG", m_path.c_str());
    }
    ~StandinLog() {
        SetEnvironmentVariableW(L"QZ_STANDIN_LOG", nullptr);
        DeleteFileW(m_path.c_str());
    }
    // Reads the file afresh at each call and keeps the file's order, so the last element is the
    // newest matching line. A file that does not exist gives an empty list.
    std::vector<std::string> Lines(const char* part) const {
        std::ifstream in(m_path.c_str(), std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            // The stream is binary, so a line ending in CR LF still carries its carriage return
            // here.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.find(part) != std::string::npos) lines.push_back(line);
        }
        return lines;
    }

private:
    std::wstring m_path;
};

struct Names {
    wchar_t driver[MAX_PATH] = {};
    wchar_t port[MAX_PATH] = {};
    wchar_t model[MAX_PATH] = {};
};

// Zero is success for the lookup; any other result gives an empty path. The path is relative to
// HKEY_CURRENT_USER.
std::wstring MonitorKey(const wchar_t* printerName) {
    wchar_t path[MAX_PATH] = {};
    return GetTargetPrnKey(printerName, MonitorTargets::Local, path, MAX_PATH) == 0 ? path : L"";
}

// An empty result stands for no entry, and a Run key that cannot be opened gives the same.
std::wstring RunEntry(const wchar_t* printerName) {
    RegKeyWrapper run(HKEY_CURRENT_USER, kRunKey, FALSE, KEY_READ);
    return run.IsOpen() ? std::wstring(run.QueryString(printerName).GetString()) : std::wstring();
}

void ShowValues(const wchar_t* printerName, const wchar_t* when) {
    const std::wstring key = MonitorKey(printerName);
    RegKeyWrapper values(HKEY_CURRENT_USER, key.c_str(), FALSE, KEY_READ);
    RegKeyWrapper notify(HKEY_CURRENT_USER, (key + L"\\Notify").c_str(), FALSE, KEY_READ);
    auto shown = [](RegKeyWrapper& k, const wchar_t* name) {
        // The value 0xFFFFFFFF is the mark for none, so a stored 0 prints as 0 and is told apart
        // from a missing value.
        const DWORD value = k.QueryDwordOrNone(name);
        return value == static_cast<DWORD>(-1) ? std::wstring(L"-") : std::to_wstring(value);
    };
    wprintf(L"monitoring: %ls, HKCU\\%ls: SoundNotifyEnable %ls, TrayIconEnable %ls, TrayIconSelected %ls,"
            L" IoEnablePopup %ls; Notify",
            when, key.c_str(), shown(values, L"SoundNotifyEnable").c_str(), shown(values, L"TrayIconEnable").c_str(),
            shown(values, L"TrayIconSelected").c_str(), shown(values, L"IoEnablePopup").c_str());
    for (const wchar_t* item : kNotifyItems) wprintf(L" %ls=%ls", item, shown(notify, item).c_str());
    const std::wstring entry = RunEntry(printerName);
    wprintf(L"\nmonitoring: %ls, start-up entry: %ls\n", when, entry.empty() ? L"none" : entry.c_str());
}

// The message carries a pointer to a local structure, which works only for a list view in this
// process. The preferences qualify, as the library shows them from here.
std::wstring ItemText(HWND list, int index, int column) {
    wchar_t text[MAX_PATH] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = MAX_PATH;
    SendMessageW(list, LVM_GETITEMTEXTW, index, reinterpret_cast<LPARAM>(&item));
    return text;
}

void ShowList(HWND list) {
    const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
        wprintf(L"monitoring:   %ls: %ls\n", ItemText(list, i, 0).c_str(), ItemText(list, i, 1).c_str());
}

// The state mask limits the change to selection and focus, leaving the item's other state bits as
// they were.
void Select(HWND list, int index) {
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, index, reinterpret_cast<LPARAM>(&state));
}

// Space on the first notification that is on, as the user turns it off.
void TurnOneOff(const ModalWindow& dialog) {
    HWND list = dialog.Control(kNotifyList);
    const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        LVITEMW item{};
        item.mask = LVIF_IMAGE;
        item.iItem = i;
        // Image 1 marks a notification that is on; rows with another image, or that cannot be
        // read, are passed over.
        if (!SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) || item.iImage != 1) continue;
        // The key notification has no field for a row, so the row is selected before it is sent.
        Select(list, i);
        NMLVKEYDOWN key{};
        key.hdr = {list, kNotifyList, static_cast<UINT>(LVN_KEYDOWN)};
        key.wVKey = VK_SPACE;
        // Sent straight to the dialog, so the list needs no keyboard focus. The call returns after
        // the dialog has handled it, and the text printed next is the new one.
        SendMessageW(dialog.window, WM_NOTIFY, kNotifyList, reinterpret_cast<LPARAM>(&key));
        wprintf(L"monitoring: Space on \"%ls\" turns it %ls\n", ItemText(list, i, 0).c_str(),
                ItemText(list, i, 1).c_str());
        return;
    }
}

bool Checked(const ModalWindow& dialog, int id) {
    return SendMessageW(dialog.Control(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// The visible property sheet of another process; null when there is none.
struct SheetSearch {
    DWORD process;
    HWND found;
};

// TRUE goes on to the next window, FALSE ends the enumeration with the match stored.
BOOL CALLBACK MatchSheet(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<SheetSearch*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->process || !IsWindowVisible(window)) return TRUE;
    // A property sheet answers with its tab control. The message number lies in the range each
    // window class defines for itself, so the process and visibility tests come first and keep it
    // away from other programs' windows.
    if (!SendMessageW(window, PSM_GETTABCONTROL, 0, 0)) return TRUE;
    search->found = window;
    return FALSE;
}

HWND FindSheet(DWORD process) {
    SheetSearch search{process, nullptr};
    EnumWindows(MatchSheet, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool StartOrdering(const std::wstring& program, const std::wstring& arguments, PROCESS_INFORMATION& process) {
    // The quotes keep a program path with spaces in one piece. The string is a local copy because
    // CreateProcessW may write into the command line.
    std::wstring line = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup{sizeof startup};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    // The process handle stays open for the caller, who waits on it and closes it.
    CloseHandle(process.hThread);
    return true;
}

// Returns the number of failed checks. The second program is started while the first still shows
// its sheet, so the log is expected to hold the second's answer first and the first's answer last.
int DocumentPropertiesRoad(const wchar_t* printerName, const Names& names, StandinLog& log) {
    CDatReader reader;
    const CRefString program = reader.GetPrivateRegString(printerName, QtmDriverKey(names.driver), L"DepExe");
    if (program.IsEmpty()) {
        fwprintf(stderr, L"monitoring: the driver names no ordering program\n");
        return 1;
    }
    const std::wstring arguments = std::wstring(L"/DP /P \"") + printerName + L"\"";
    wprintf(L"monitoring: the ordering program %ls %ls calls PrDocumentProperties\n", program.GetString(),
            arguments.c_str());
    PROCESS_INFORMATION first{};
    if (!StartOrdering(program.GetString(), arguments, first)) {
        fwprintf(stderr, L"monitoring: the ordering program did not start\n");
        return 1;
    }
    int failures = 0;
    HWND sheet = nullptr;
    if (!WaitFor([&] { return (sheet = FindSheet(first.dwProcessId)) != nullptr; })) {
        fwprintf(stderr, L"monitoring: no printing preferences were shown\n");
        // Without a sheet there is nothing to press, so the program is ended here instead of being
        // left running.
        TerminateProcess(first.hProcess, 1);
        CloseHandle(first.hProcess);
        return 1;
    }
    wchar_t caption[256] = {};
    GetWindowTextW(sheet, caption, 256);
    HWND tabs = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
    wprintf(L"monitoring: the driver's printing preferences \"%ls\" with %d pages, in the ordering program's process\n",
            caption, static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0)));
    // A second call for the printer while they are open.
    PROCESS_INFORMATION second{};
    if (StartOrdering(program.GetString(), arguments, second)) {
        const bool ended = WaitForSingleObject(second.hProcess, kBound) == WAIT_OBJECT_0;
        CloseHandle(second.hProcess);
        const std::vector<std::string> answers = log.Lines("PrDocumentProperties returned");
        wprintf(L"monitoring: a second ordering program for the printer %ls: %hs\n", ended ? L"ended" : L"did not end",
                answers.empty() ? "no answer" : answers.back().c_str());
        // Adds one at most, however many of the conditions fail. The call made while the sheet is
        // open has to return 0.
        failures += !ended || answers.empty() || answers.back().find("returned 0") == std::string::npos;
    }
    // Posted, not sent, so this process does not block inside the sheet's handling of OK and the
    // bounded wait below decides.
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    const bool ended = WaitForSingleObject(first.hProcess, kBound) == WAIT_OBJECT_0;
    CloseHandle(first.hProcess);
    const std::vector<std::string> answers = log.Lines("PrDocumentProperties returned");
    wprintf(L"monitoring: OK pressed; the first ordering program %ls: %hs\n", ended ? L"ended" : L"did not end",
            answers.size() < 2 ? "no answer" : answers.back().c_str());
    // Two lines are needed, one from each program. If the second never started, a single line is
    // found and the failure is counted here.
    failures += !ended || answers.size() < 2 || answers.back().find("returned 1") == std::string::npos;
    return failures;
}

}  // namespace

int MonitoringCommand(const wchar_t* printerName) {
    Names names;
    if (!GetPrinterDriverAndPort(printerName, names.driver, names.port) ||
        !GetDriverModelID(printerName, names.driver, names.model)) {
        fwprintf(stderr, L"monitoring: printer \"%ls\" not found\n", printerName);
        return 1;
    }
    wchar_t library[MAX_PATH] = {};
    HMODULE status = GetPrnDllPath(library, MAX_PATH, names.driver, names.model, printerName) ? LoadLibraryW(library)
                                                                                            : nullptr;
    // The type comes from the declared prototype, so the calls below are checked against it.
    auto preference = status ? reinterpret_cast<decltype(&PrStartPreference)>(GetProcAddress(status, "PrStartPreference"))
                             : nullptr;
    if (!preference) {
        fwprintf(stderr, L"monitoring: no PrStartPreference in the printer's status library\n");
        if (status) FreeLibrary(status);
        return 1;
    }
    wprintf(L"monitoring: %ls of printer \"%ls\" (driver \"%ls\", port %ls, model %ls)\n", library, printerName,
            names.driver, names.port, names.model);
    NotificationArea area;
    StandinLog log;
    wprintf(L"monitoring: a window of class Shell_TrayWnd plays the notification area\n");
    // The printer's monitoring key with the icon off, so that the dialog
    // switches it on.
    wchar_t key[MAX_PATH] = {};
    GetOrCreateTargetPrnKey(printerName, names.port, names.model, nullptr, key, MAX_PATH, nullptr);
    {
        RegKeyWrapper values(HKEY_CURRENT_USER, key, FALSE, KEY_ALL_ACCESS);
        values.SetDword(L"TrayIconEnable", 0);
    }
    ShowValues(printerName, L"before");

    int failures = 0;
    {
        ModalDriver driver;
        // Both steps are queued before the library is called, because that call returns only after
        // the dialog has closed.
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& dialog) {
            wprintf(L"monitoring: PrStartPreference shows \"%ls\"%ls, icon %ls, notifications:\n",
                    dialog.caption.c_str(), dialog.Control(kIoPopup) ? L" with the ordering service's settings" : L"",
                    Checked(dialog, kTrayEnable) ? L"on" : L"off");
            ShowList(dialog.Control(kNotifyList));
            dialog.Press(kTrayEnable);
        });
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& dialog) {
            HWND chooser = dialog.Control(kIconList);
            wprintf(L"monitoring: the icon switched on: the chooser shows %d pictures; the third chosen\n",
                    static_cast<int>(SendMessageW(chooser, LVM_GETITEMCOUNT, 0, 0)));
            // Indexes start at 0, so 2 is the third picture.
            Select(chooser, 2);
            TurnOneOff(dialog);
            dialog.Press(IDOK);
        });
        const int result = preference(printerName, names.driver, names.port, names.model, L"", nullptr);
        wprintf(L"monitoring: OK pressed; PrStartPreference returned %d\n", result);
        if (!driver.Done()) {
            fwprintf(stderr, L"monitoring: %hs\n", driver.Report().c_str());
            ++failures;
        }
        failures += result != 0;
    }
    ShowValues(printerName, L"after");
    // A call alone is not enough: the icon must also be present, which makes reading the first
    // icon below valid.
    const bool added = area.WaitForCalls(1, kBound) && !area.Icons().empty();
    wprintf(L"monitoring: the launcher %ls\n",
            added ? (L"started and showed the printer's icon \"" + area.Icons().front().tip + L"\"").c_str()
                  : L"showed no icon");
    failures += !added || RunEntry(printerName).empty();

    // Switched off again: the launcher takes its icon away and the entry goes.
    {
        ModalDriver driver;
        // The first round left the box checked, so the same press now clears it.
        driver.Expect(ModalKind::kDialog, ModalDriver::Press(kTrayEnable));
        driver.Expect(ModalKind::kDialog, ModalDriver::Press(IDOK));
        const int result = preference(printerName, names.driver, names.port, names.model, L"", nullptr);
        failures += result != 0 || !driver.Done();
    }
    // The launcher acts in its own time, so the icon list is polled until it is empty.
    const bool removed = WaitFor([&] { return area.Icons().empty(); });
    ShowValues(printerName, L"switched off");
    wprintf(L"monitoring: the launcher %ls\n", removed ? L"took its icon away" : L"kept its icon");
    // Switching off has to undo both effects, the icon and the start-up entry.
    failures += !removed || !RunEntry(printerName).empty();
    FreeLibrary(status);

    failures += DocumentPropertiesRoad(printerName, names, log);
    return failures ? 1 : 0;
}
