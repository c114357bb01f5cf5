/*
 * Plays the status window's ink-ordering and low-ink steps for one printer and prints what
 * happens, each line led by "ordering:". OrderingCommand writes the ordering configuration, points
 * environment variables at fresh log files and lets CInkOrder start the ordering program, whose
 * dialog is found by window enumeration and worked with posted button clicks. It then starts
 * low-ink monitors through CInkMonitor and checks which starts are refused. Progress in the
 * started programs is learnt by polling windows, mutexes and logs through WaitFor. The environment
 * must be set before a program starts, because a process gets its copy at creation.
 */
#include "OrderingCommands.h"

#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "consumables/InkMonitor.h"
#include "consumables/InkOrder.h"
#include "consumables/InkOrderDialog.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/Configuration.h"
#include "statuscore/PrinterDriverInfo.h"
#include "statuscore/RegKey.h"

namespace {

// Also the count that swscanf must return for the levels text; its format has four fields written
// out, so the two have to change together.
constexpr int kInks = 4;
// The limit of one WaitFor call, not of the whole run.
constexpr DWORD kWaitMs = 60000;
constexpr DWORD kStepMs = 50;
// The positions' ink codes (cyan, magenta, yellow, black) and colour names.
constexpr WORD kInkCodes[kInks] = {3, 4, 5, 1};
const wchar_t* const kColourNames[kInks] = {L"C", L"M", L"Y", L"BK"};
// OrderingCommand deletes these values before arming the levels, and Levels reads them back in
// this order.
const wchar_t* const kLevelValues[kInks] = {L"InkOrderLevel_1", L"InkOrderLevel_2", L"InkOrderLevel_3",
                                            L"InkOrderLevel_4"};
// Environment variable that carries the name of the hold event to the monitors started from here.
constexpr wchar_t kHoldVariable[] = L"QZ_INKMONITOR_HOLD";

std::wstring ProgramFile(const wchar_t* name) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.rfind(L'\\') + 1) + name;
}

// Waits until `done` holds, a step at a time, at most kWaitMs; pumps the
// thread's messages meanwhile.
template <class Done>
bool WaitFor(Done done) {
    const DWORD start = GetTickCount();
    while (!done()) {
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // it is 0x20, or 32 ms. The condition is tested before the time, so one that already holds
        // succeeds without waiting.
        if (GetTickCount() - start > kWaitMs) return false;
        // With no handles to wait for this is a sleep that ends early when a message arrives, so
        // the loop below can dispatch it at once.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, kStepMs, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    return true;
}

}  // namespace

// The ordering service's setup: the driver's ordering key from the
// readable configuration beside the program, and its shop data file.
bool WriteOrderingConfiguration(const wchar_t* driverName) {
    const std::wstring source = ProgramFile(L"QZORDCFG.INI");
    std::vector<wchar_t> section(32768, 0);
    const DWORD read = GetPrivateProfileSectionW(L"IO_URL", section.data(), static_cast<DWORD>(section.size()),
                                                 source.c_str());
    // Zero stands for a missing file, a missing section and an empty one alike.
    if (read == 0) {
        fwprintf(stderr, L"ordering: no ordering configuration in %ls\n", source.c_str());
        return false;
    }
    const std::wstring keyPath = OrderingKeyPath(driverName).GetString();
    RegKeyWrapper key(HKEY_LOCAL_MACHINE, keyPath.c_str(), TRUE, KEY_ALL_ACCESS);
    if (!key.IsOpen()) {
        fwprintf(stderr, L"ordering: HKLM\\%ls cannot be written\n", keyPath.c_str());
        return false;
    }
    wprintf(L"ordering: the ordering configuration in HKLM\\%ls:\n", keyPath.c_str());
    // The section is a run of null-ended strings closed by an empty one. For "A=1", "B=2" the step
    // is 3 + 1 characters from A to B, and the empty string after B ends the loop.
    for (const wchar_t* line = section.data(); *line; line += wcslen(line) + 1) {
        // The first equals sign splits the line, so a value may contain more of them, as a web
        // address with parameters does. Lines without one are skipped.
        const wchar_t* equals = wcschr(line, L'=');
        if (!equals) continue;
        const std::wstring name(line, equals);
        const std::wstring value = equals + 1;
        // The prefix is six characters long and the number after it is read as decimal, unlike in
        // a .reg file: "dword:10" stores 10, not 16.
        if (value.rfind(L"dword:", 0) == 0) key.SetDword(name.c_str(), wcstoul(value.c_str() + 6, nullptr, 10));
        else key.SetString(name.c_str(), value.c_str());
        wprintf(L"ordering:   %ls = %ls\n", name.c_str(), value.c_str());
    }
    wchar_t common[MAX_PATH] = {};
    // The shop data does not decide the result: when the folder or the file cannot be had, just
    // the printed line is left out. An existing folder is kept and an existing file is
    // overwritten.
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, common))) {
        const std::wstring folder = std::wstring(common) + L"\\VEXOR";
        CreateDirectoryW(folder.c_str(), nullptr);
        if (CopyFileW(ProgramFile(L"TARVINJP.DAT").c_str(), (folder + L"\\TARVINJP.DAT").c_str(), FALSE))
            wprintf(L"ordering: the ordering service's shop data in %ls\\TARVINJP.DAT\n", folder.c_str());
    }
    return true;
}

namespace {

// Joins the four values with commas. The cast to int makes a DWORD of 0xFFFFFFFF print as -1.
std::wstring Levels(const wchar_t* keyPath) {
    RegKeyWrapper key(HKEY_CURRENT_USER, keyPath, FALSE, KEY_READ);
    std::wstring text;
    for (const wchar_t* name : kLevelValues)
        text += (text.empty() ? L"" : L", ") + std::to_wstring(static_cast<int>(key.QueryDwordOrNone(name)));
    return text;
}

// A visible dialog window of another process: the ink-order dialog (its
// Remind me later and Cancel buttons) or, of the given process, the
// question that Buy Now asks (an OK button, no Remind me later).
struct DialogSearch {
    DWORD process;  // 0: any process but this one
    bool question;
    HWND found;
};

// Returning TRUE goes on to the next top-level window; FALSE stops at the first match, which is
// left in search->found.
BOOL CALLBACK MatchDialog(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<DialogSearch*>(context);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // A longer class name is cut to 15 characters, which still cannot equal the six of the dialog
    // class.
    wchar_t type[16] = {};
    GetClassNameW(window, type, 16);
    if (wcscmp(type, L"#32770") != 0 || !IsWindowVisible(window)) return TRUE;
    // A given process must match exactly; with 0, this program's own dialogs are passed over.
    if (search->process ? process != search->process : process == GetCurrentProcessId()) return TRUE;
    const bool order = GetDlgItem(window, kItemRemindMeLater) && GetDlgItem(window, kItemCancel);
    // Both dialogs can be open in one process, so the missing Remind me later button is what tells
    // the question from the ink-order dialog.
    const bool question = GetDlgItem(window, IDOK) && !GetDlgItem(window, kItemRemindMeLater);
    if (search->question ? !question : !order) return TRUE;
    search->found = window;
    return FALSE;
}

// EnumWindows also returns FALSE when the callback stops it, so success is read from found, which
// stays null without a match.
HWND FindDialog(DWORD process, bool question) {
    DialogSearch search{process, question, nullptr};
    EnumWindows(MatchDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace

// Looks once, without waiting; a caller that expects the dialog to appear has to poll.
HWND FindInkOrderDialog() { return FindDialog(0, false); }

namespace {

std::wstring TextOf(HWND window) {
    // WM_GETTEXT is sent directly because GetWindowText does not fetch the text of a control in
    // another process. A hung window costs at most about five seconds, and a null window or a
    // failed send gives an empty text.
    wchar_t text[1024] = {};
    if (window) SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000,
                                    nullptr);
    std::wstring shown = text;
    // Keeps a text of several lines on one line of output: "Low\r\nBuy" becomes "Low | Buy". The
    // inserted text has no line break, so searching on from the same place ends.
    for (size_t at = shown.find(L"\r\n"); at != std::wstring::npos; at = shown.find(L"\r\n", at)) shown.replace(at, 2, L" | ");
    return shown;
}

void ShowDialog(HWND dialog) {
    wprintf(L"ordering: the ink-order dialog \"%ls\" of the ordering program:\n", TextOf(dialog).c_str());
    wprintf(L"ordering:   headline \"%ls\"\n", TextOf(GetDlgItem(dialog, kItemHeadline)).c_str());
    wprintf(L"ordering:   message \"%ls\"\n", TextOf(GetDlgItem(dialog, kItemMainMessage)).c_str());
    // The tanks' number and type items are addressed by first id plus k, so the ids of each group
    // must be consecutive. Positions without a number item are passed over.
    for (int k = 0; k < kInks; ++k)
        if (HWND number = GetDlgItem(dialog, kItemFirstTankNumber + k))
            wprintf(L"ordering:   ink %d: \"%ls\" \"%ls\"\n", k, TextOf(number).c_str(),
                    TextOf(GetDlgItem(dialog, kItemFirstTankType + k)).c_str());
    for (int id : {kItemBuyNow, kItemRemindMeLater, kItemCancel}) {
        HWND button = GetDlgItem(dialog, id);
        wprintf(L"ordering:   button \"%ls\" %ls\n", TextOf(button).c_str(),
                IsWindowEnabled(button) ? L"enabled" : L"disabled");
    }
    // The check state comes back as the return value, with no pointer involved, so the message
    // works across processes.
    const bool ticked = SendMessageW(GetDlgItem(dialog, kItemAutoPopup), BM_GETCHECK, 0, 0) == BST_CHECKED;
    wprintf(L"ordering:   \"%ls\" %ls\n", TextOf(GetDlgItem(dialog, kItemAutoPopup)).c_str(),
            ticked ? L"ticked" : L"clear");
}

// The stand-ins' lines of the log since `from`.
std::string LogBytes(const std::wstring& path) {
    // Sharing for writing and deleting lets the log be read while a started program still has it
    // open. A log that does not exist yet reads as empty, so it can be polled from the start.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::string();
    std::string bytes(GetFileSize(file, nullptr), '\0');
    DWORD read = 0;
    if (!bytes.empty()) ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(file);
    // Cuts the text to what was really read; after a failed read that is nothing.
    bytes.resize(read);
    return bytes;
}

// Reads the whole log again on each call, which lets WaitFor use it to watch a growing file.
int LogCount(const std::wstring& path, const char* text) {
    const std::string bytes = LogBytes(path);
    int count = 0;
    for (size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1)) ++count;
    return count;
}

// Buy Now: the question first, then the ordering address goes to the
// shell (its log here, no browser); the dialog stays open.
bool BuyNow(HWND dialog, const std::wstring& shellLog) {
    wprintf(L"ordering: \"Buy Now\" pressed\n");
    // Posted, not sent: the click opens a modal question, and a sent message would not return
    // until that question had been answered, which is this function's own next task.
    PostMessageW(GetDlgItem(dialog, kItemBuyNow), BM_CLICK, 0, 0);
    DWORD process = 0;
    GetWindowThreadProcessId(dialog, &process);
    HWND question = nullptr;
    // The search is limited to the dialog's process, so an OK box of some other program is not
    // answered by mistake.
    if (!WaitFor([&] { return (question = FindDialog(process, true)) != nullptr; })) {
        fwprintf(stderr, L"ordering: no question came\n");
        return false;
    }
    wprintf(L"ordering: the question \"%ls\": \"%ls\", answered OK\n", TextOf(question).c_str(),
            TextOf(GetDlgItem(question, 0xFFFF)).c_str());
    PostMessageW(GetDlgItem(question, IDOK), BM_CLICK, 0, 0);
    // The shell log is deleted at the start of the run, so a match comes from this run.
    if (!WaitFor([&] { return LogCount(shellLog, "open ") > 0; })) {
        fwprintf(stderr, L"ordering: no address was opened\n");
        return false;
    }
    const std::string line = LogBytes(shellLog);
    // The format has no line break because the log's text brings its own.
    wprintf(L"ordering: the shell would open: %hs", line.c_str());
    wprintf(L"ordering: the ink-order dialog is %ls\n", IsWindowVisible(dialog) ? L"still open" : L"closed");
    // The dialog must outlast Buy Now: the caller presses Remind me later in it next, so a closed
    // one counts as a failure.
    return IsWindowVisible(dialog) != 0;
}

// Prints complete lines and returns the offset after the last one, for the next call to go on
// from. With "a\r\nb\r\nc" from 0 it prints a and b and returns 6; the unfinished c waits.
size_t ShowLog(const std::wstring& path, size_t from, const wchar_t* head) {
    const std::string bytes = LogBytes(path);
    for (size_t at = from; at < bytes.size();) {
        size_t end = bytes.find('\n', at);
        if (end == std::string::npos) break;
        std::string line = bytes.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        wprintf(L"%ls%hs\n", head, line.c_str());
        at = from = end + 1;
    }
    return from;
}

bool MutexExists(const CRefString& name) {
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, name);
    // The handle is closed at once, since holding it would keep the mutex in existence after its
    // monitor had ended.
    if (mutex) CloseHandle(mutex);
    return mutex != nullptr;
}

// The ink's key as the status window makes it, with its shown states cleared.
void PrepareInkKey(const wchar_t* monitoringKey, int ink, int level) {
    RegKeyWrapper key(HKEY_CURRENT_USER, PopupInkKeyPath(monitoringKey, InkIndexText(ink)), TRUE, KEY_ALL_ACCESS);
    key.SetString(L"Color", kColourNames[ink]);
    key.SetDword(L"InkRemain", static_cast<DWORD>(level));
    // Clearing both states keeps an earlier run from deciding which monitors start in this one.
    key.SetDword(L"IsPopup", 0);
    key.SetDword(L"Popup", 0);
}

DWORD PopupValue(const wchar_t* monitoringKey, int ink, const wchar_t* name) {
    RegKeyWrapper key(HKEY_CURRENT_USER, PopupInkKeyPath(monitoringKey, InkIndexText(ink)), FALSE, KEY_READ);
    return key.QueryDwordOrNone(name);
}

// Counted in Monitor so that the end of OrderingCommand knows how many closing lines to wait for
// in the log.
int monitorsStarted = 0;

int Monitor(const PrinterInfoSnapshot& info, const wchar_t* kind, int ink) {
    // A new object for each attempt, so a refusal cannot come from something remembered in the
    // object of an earlier call.
    CInkMonitor monitor(info.currentUserKey);
    const BOOL started = monitor.InkMonitorExec(info.printerName, info.driverName, info.portName, info.modelId,
                                                CRefString(kind), static_cast<DWORD>(ink));
    wprintf(L"ordering: low-ink monitor for ink %d (%ls), kind \"%ls\": %ls, Popup %d\n", ink, kColourNames[ink],
            kind, started ? L"started" : L"not started",
            static_cast<int>(PopupValue(info.currentUserKey, ink, L"Popup")));
    if (started) ++monitorsStarted;
    return started;
}

}  // namespace

// Returns 2 for unreadable levels, 1 when the printer, the configuration or a later step fails,
// and 0 when all went as expected. Once the logs are set up a failure is noted in result and the
// run goes on, so that the clean-up at the end is reached.
int OrderingCommand(const wchar_t* printerName, const wchar_t* levelsText) {
    int levels[kInks] = {15, 60, 45, 0};
    // Fewer than four numbers are refused: "15,60,45" converts three.
    if (levelsText && swscanf(levelsText, L"%d,%d,%d,%d", &levels[0], &levels[1], &levels[2], &levels[3]) != kInks) {
        fwprintf(stderr, L"ordering: levels are four percentages, cyan,magenta,yellow,black\n");
        return 2;
    }
    wchar_t driver[MAX_PATH] = {}, port[MAX_PATH] = {}, model[MAX_PATH] = {};
    // The model lookup needs the driver name, so the order of the two calls matters; the second is
    // skipped when the first fails.
    if (!GetPrinterDriverAndPort(printerName, driver, port) || !GetDriverModelID(printerName, driver, model)) {
        fwprintf(stderr, L"ordering: printer \"%ls\" or its model not found\n", printerName);
        return 1;
    }
    // Leaving here needs no clean-up, because the environment is changed further down.
    if (!WriteOrderingConfiguration(driver)) return 1;

    // The stand-ins' calls go to a log of this run.
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring logPath = std::wstring(temp) + L"qzhost-ordering.log";
    // A log left by an earlier run would satisfy the waits below before anything had happened.
    DeleteFileW(logPath.c_str());
    wchar_t savedLog[MAX_PATH] = {};
    // The previous value is kept because it is put back at the end of the run.
    const bool hadLog = GetEnvironmentVariableW(L"QZ_STANDIN_LOG", savedLog, MAX_PATH) != 0;
    SetEnvironmentVariableW(L"QZ_STANDIN_LOG", logPath.c_str());
    // What the programs started here would open goes to a log of the run.
    const std::wstring shellLog = std::wstring(temp) + L"qzhost-ordering-shell.log";
    DeleteFileW(shellLog.c_str());
    SetEnvironmentVariableW(L"QZ_SHELL_LOG", shellLog.c_str());

    CBaseInfo& printer = StatusProfile().printerInfo;
    printer.SetPrinterInformation(printerName, driver, port, model, nullptr, nullptr, nullptr);
    // Taken after the printer has been set, since the rest of the run works from this snapshot and
    // its monitoring key.
    const PrinterInfoSnapshot info = printer.Snapshot();
    wprintf(L"ordering: printer \"%ls\", driver \"%ls\", port %ls, model %ls\n", printerName, driver, port, model);
    wprintf(L"ordering: monitoring key HKCU\\%ls\n", info.currentUserKey.GetString());
    int result = 0;
    int armedThreshold = 0;
    {
        CInkOrder order(info);
        wprintf(L"ordering: ordering program %ls, ink tank type \"%ls\", ordering %ls\n",
                order.GetOrderProgram().GetString(), order.GetInkTankType().GetString(),
                order.IsOrderEnabled() ? L"on" : L"off");
        wprintf(L"ordering: thresholds %d, %d, %d, %d\n", order.GetThreshold(0), order.GetThreshold(1),
                order.GetThreshold(2), order.GetThreshold(3));
        {
            RegKeyWrapper key(HKEY_CURRENT_USER, info.currentUserKey, FALSE, KEY_ALL_ACCESS);
            // Old levels are removed first, so that what is printed as armed comes from
            // InitOrderLevels and not from an earlier run.
            for (const wchar_t* name : kLevelValues) RegDeleteValueW(key.GetKey(), name);
        }
        order.InitOrderLevels(info.currentUserKey);
        order.SetDisableState(info.currentUserKey);
        const std::wstring before = Levels(info.currentUserKey);
        wprintf(L"ordering: armed threshold (InkOrderLevel_1..4): %ls\n", before.c_str());
        wprintf(L"ordering: an ordering pop-up of the printer is %ls\n",
                order.CheckPopupState(info.currentUserKey) ? L"open" : L"not open");

        StatusReplyRecord record{};
        record.inkLevelCount = kInks;
        for (int i = 0; i < kInks; ++i) {
            record.inkLevels[i] = static_cast<BYTE>(levels[i]);
            record.inkCodes[i] = kInkCodes[i];
        }
        // Also stored outside the block, because the monitor part compares levels with it after
        // the CInkOrder is gone.
        const int armed = armedThreshold = order.GetThreshold(0);
        wprintf(L"ordering: ink levels %d, %d, %d, %d reach the armed threshold %d: the ordering program starts\n",
                levels[0], levels[1], levels[2], levels[3], armed);
        const BOOL started = order.CallInkOrder(record, armed);
        wprintf(L"ordering: CallInkOrder %ls\n", started ? L"TRUE" : L"FALSE");
        HWND dialog = nullptr;
        // When the program did not start, the wait is skipped and not run to its limit.
        if (!started || !WaitFor([&] { return (dialog = FindDialog(0, false)) != nullptr; })) {
            fwprintf(stderr, L"ordering: no ink-order dialog came\n");
            result = 1;
        } else {
            wprintf(L"ordering: an ordering pop-up of the printer is %ls\n",
                    order.CheckPopupState(info.currentUserKey) ? L"open" : L"not open");
            ShowDialog(dialog);
            // Has to come before Remind me later, which closes the dialog.
            if (!BuyNow(dialog, shellLog)) result = 1;
            wprintf(L"ordering: answered with \"Remind me later\"\n");
            PostMessageW(GetDlgItem(dialog, kItemRemindMeLater), BM_CLICK, 0, 0);
            // The window disappears before the program is through, so the log's line is awaited
            // too; the levels read next are then those left after the answer.
            if (!WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }) ||
                !WaitFor([&] { return LogCount(logPath, "PrTarvinPopUp returned") > 0; })) {
                fwprintf(stderr, L"ordering: the ink-order dialog did not close\n");
                result = 1;
            }
            const std::wstring after = Levels(info.currentUserKey);
            wprintf(L"ordering: armed threshold after \"Remind me later\": %ls (was %ls)\n", after.c_str(),
                    before.c_str());
            RegKeyWrapper key(HKEY_CURRENT_USER, info.currentUserKey, FALSE, KEY_READ);
            wprintf(L"ordering: IoEnablePopup %d, InkOrderDisable %d\n",
                    static_cast<int>(key.QueryDwordOrNone(L"IoEnablePopup")),
                    static_cast<int>(key.QueryDwordOrNone(L"InkOrderDisable")));
        }
    }
    // The offset is kept so that the second printing of the log starts with the monitors' lines.
    size_t shown = ShowLog(logPath, 0, L"ordering:   stand-in: ");

    // The low-ink monitor: each ink that is out gets "E", each low one "L".
    wchar_t hold[64];
    // The process id keeps the events of different runs apart.
    swprintf(hold, 64, L"QzInkMonitorHold%lu", GetCurrentProcessId());
    // Manual reset and unset at first: one SetEvent releases the waiting monitors together, and
    // the event stays set for those started later.
    HANDLE holdEvent = CreateEventW(nullptr, TRUE, FALSE, hold);
    SetEnvironmentVariableW(kHoldVariable, hold);
    // Done for all inks, not just the low ones, because the fullest ink is tried near the end as
    // well.
    for (int ink = 0; ink < kInks; ++ink) PrepareInkKey(info.currentUserKey, ink, levels[ink]);
    int low = -1;
    std::vector<CRefString> running;
    for (int ink = 0; ink < kInks; ++ink) {
        // With an armed threshold of 20 and the default levels 15, 60, 45, 0, ink 0 gets "L", inks
        // 1 and 2 are skipped and ink 3 gets "E"; low becomes 0.
        if (levels[ink] > armedThreshold) continue;
        const wchar_t* kind = levels[ink] == 0 ? L"E" : L"L";
        if (!Monitor(info, kind, ink)) {
            result = 1;
            continue;
        }
        if (kind[0] == L'L' && low < 0) low = ink;
        running.push_back(InkMutexName(info.printerName, InkIndexText(static_cast<DWORD>(ink))));
    }
    // Each monitor is recognised by its ink's mutex. With no monitor running the list is empty and
    // the wait succeeds at once.
    if (!WaitFor([&] {
            for (const CRefString& name : running)
                if (!MutexExists(name)) return false;
            return true;
        })) {
        fwprintf(stderr, L"ordering: a low-ink monitor did not come\n");
        result = 1;
    }
    if (low >= 0) {
        wprintf(L"ordering: while the monitor of ink %d is on screen, its end is not announced:\n", low);
        // A refusal is the expected outcome here, so a start sets the failure result.
        if (Monitor(info, L"E", low)) result = 1;
    }
    if (holdEvent) SetEvent(holdEvent);
    // The next attempts on the same ink need its mutex gone; otherwise they would meet the
    // situation just tested.
    if (!WaitFor([&] {
            for (const CRefString& name : running)
                if (MutexExists(name)) return false;
            return true;
        })) {
        fwprintf(stderr, L"ordering: a low-ink monitor did not end\n");
        result = 1;
    }
    if (low >= 0) {
        wprintf(L"ordering: the monitor closed; the end of ink %d is announced once, the low state not again:\n", low);
        // The order matters: "E" must start first, and "L" must then be refused. If "E" does not
        // start, "L" is not tried.
        if (!Monitor(info, L"E", low) || Monitor(info, L"L", low)) result = 1;
    }
    // The strict comparison keeps the lower position on a tie. The default levels 15, 60, 45, 0
    // give ink 1.
    int full = 0;
    for (int ink = 1; ink < kInks; ++ink)
        if (levels[ink] > levels[full]) full = ink;
    {
        RegKeyWrapper key(HKEY_CURRENT_USER, PopupInkKeyPath(info.currentUserKey, InkIndexText(static_cast<DWORD>(full))),
                          FALSE, KEY_ALL_ACCESS);
        key.SetDword(L"IsPopup", 1);
    }
    wprintf(L"ordering: ink %d has IsPopup 1 (its package pop-up's check box):\n", full);
    if (Monitor(info, L"L", full)) result = 1;
    // Every monitor started has closed when its last line is in the log.
    WaitFor([&] { return LogCount(logPath, "QZIMON01 closed") >= monitorsStarted; });
    // A timeout of the wait above is not an error; the log is then printed as far as it has come.
    SetEnvironmentVariableW(kHoldVariable, nullptr);
    if (holdEvent) CloseHandle(holdEvent);
    shown = ShowLog(logPath, shown, L"ordering:   stand-in: ");
    DeleteFileW(logPath.c_str());
    DeleteFileW(shellLog.c_str());
    SetEnvironmentVariableW(L"QZ_SHELL_LOG", nullptr);
    // A null value removes the variable, which restores the state of a run that began without it.
    SetEnvironmentVariableW(L"QZ_STANDIN_LOG", hadLog ? savedLog : nullptr);
    return result;
}
