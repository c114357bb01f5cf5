/*
 * Opens a printer's status window through PrStartView and walks it through a scripted series of
 * printer states, checking that each one appears. RunRoad prepares one Road, runs the long walk
 * from ready to off and then, if that held, a second scene in which a job's end closes the window.
 * The simulated printer reads its replies from script files named in environment variables, and a
 * named event lets its status reads through one at a time. Progress is judged from the window's
 * controls and from log files that are read again on each check. PrStartView does not return until
 * its window ends, so the steps run inside callbacks registered with a ModalDriver beforehand.
 */
#include "StatusWindowRoad.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "OrderingCommands.h"
#include "PrinterInstall.h"
#include "ScreensPrinter.h"
#include "consumables/InkOrder.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/Configuration.h"
#include "statuscore/MonitorTargets.h"
#include "statuscore/PrinterDriverInfo.h"
#include "statuscore/RegKey.h"
#include "statusexports/ViewExports.h"
#include "statuswindow/Detail.h"
#include "tests/common/modal/CallerJobBlock.h"
#include "tests/common/modal/ModalDriver.h"

namespace {

// The limit WaitFor gives each awaited state; a state that stays away costs this long before the
// walk goes on or stops.
constexpr DWORD kStateWait = 60000;
// These numbers must match the [job 7], [job 8] and [job 9] sections of the job scripts below,
// since CallerJobBlock builds the requests from them.
constexpr DWORD kJob = 7, kSecondJob = 8, kEndingJob = 9;
// The same name stands in the script's hold line; if the two differ, SetEvent no longer reaches
// the held reads and Advance waits in vain.
const wchar_t kNextRead[] = L"Local\\QzhostStatusWindowRead";
const wchar_t kDebugKey[] = L"Software\\Vexor\\QTM3\\Debug";
// The messages of the statuses the road goes through.
constexpr UINT kMessageReady = 3504, kMessagePrinting = 3502, kMessagePaperJam = 3510,
               kMessageError = 3506, kMessageNoAnswer = 3528;

// The printer's replies in turn, each read let through by the road: ready,
// printing, paper jam, printing again after "pj", ink low (cyan at 15 %
// with its warning), a general error; then the printer stops answering.
const char* const kReplies[] = {
    "ST:04;IQ:4A3C2814;INK:0003,0004,0005,0001;",
    "ST:03;IQ:4A3C2814;INK:0003,0004,0005,0001;",
    "ST:00;ER:04;IQ:4A3C2814;INK:0003,0004,0005,0001;",
    "ST:03;IQ:4A3C2814;INK:0003,0004,0005,0001;",
    "ST:04;IQ:0F3C2814;WR:10;INK:0003,0004,0005,0001;",
    "ST:00;ER:00;IQ:0F3C2814;INK:0003,0004,0005,0001;",
};
// Counted from the table, so a reply added there also moves the point at which the printer falls
// silent.
constexpr int kAnsweredReads = sizeof kReplies / sizeof kReplies[0];

// Builds the simulated printer's script. The replies are written in table order, and the walk's
// Advance calls rely on that order.
std::string Script(const wchar_t* printerName) {
    std::string printer;
    // Each wide character is cut to one byte, so only a name in plain ASCII comes through
    // unchanged.
    for (const wchar_t* p = printerName; *p; ++p) printer += static_cast<char>(*p);
    std::string script = "[printer " + printer +
                         "]\ndeviceid MFG:VEXOR;CMD:VXL,BDC,D4;MDL:QZ-100;CLS:PRINTER;DES:VEXOR QZ-100;\n"
                         "channel 0x10000005 0x0007\n";
    for (const char* reply : kReplies) script += std::string("status text ") + reply + "\n";
    script += "reply hex 70 6A 01 00 01 = \"pj:01:\"\n";
    // Holds the size query of a status read on the event, so the printer's state changes only when
    // the road sets it.
    script += "hold VQGetStatus:size Local\\QzhostStatusWindowRead\n";
    // A status read takes two VQGetStatus calls, one for the size and one with the buffer. Six
    // replies therefore use up 2 * 6 = 12 calls, and the calls after them fail with -10, which the
    // walk awaits as the printer's silence.
    script += "fail VQGetStatus -10 after " + std::to_string(2 * kAnsweredReads) + "\n";
    return script;
}

// Job 7 has a finite number of ticks and can finish during the walk. Job 8 ticks forever, so it is
// still printing when the ink runs low and when the user cancels it. Its id 1008 is looked for in
// the log after the cancel.
const char kJobScript[] =
    "[job 7]\nid 1007\ndocument \"Quarterly report.doc\"\nmedia \"Plain paper\"\npapersize A4\n"
    "state status=0 sheets=1,4 progress=1,4\nstate sheets=2,4 progress=2,4\nstate sheets=3,4 progress=3,4\n"
    "state sheets=4,4 progress=4,4\nticks 16\n"
    "[job 8]\nid 1008\ndocument \"Photo album.jpg\"\nmedia \"Photo paper\"\npapersize A4\n"
    "state status=0 sheets=1,20 progress=1,20\nticks forever\n";

// The job of a printing program's own request, which ends after a few
// steps while the version dialog is open.
const char kEndingJobScript[] =
    "[job 9]\nid 1009\ndocument \"Invoice.pdf\"\nmedia \"Plain paper\"\npapersize A4\n"
    "state status=0 sheets=1,2 progress=1,2\nstate sheets=2,2 progress=2,2\nticks 8\n";

// The user's values of the printer that decide whether the ordering
// program starts.
const wchar_t* const kOrderingValues[] = {L"IoEnablePopup",   L"InkOrderDisable", L"InkOrderLevel_1",
                                          L"InkOrderLevel_2", L"InkOrderLevel_3", L"InkOrderLevel_4",
                                          L"InkOrderLast_1",  L"InkOrderLast_2",  L"InkOrderLast_3",
                                          L"InkOrderLast_4"};

// The driver's own caption of the ordering buttons, as its setup may
// write it beside the ordering configuration.
const wchar_t kWhereToBuy[] = L"Order ink";

std::wstring TempFile(const wchar_t* name) { return ScreensTempFile(name); }

// Returns the whole file, or an empty string if it cannot be opened, so a log that does not exist
// yet reads as one without entries.
std::string ReadLog(const std::wstring& path) {
    // Sharing for writing is needed because the programs that write the log may have it open at
    // this moment; without it the open would fail.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read) text.append(buffer, read);
    CloseHandle(file);
    return text;
}

std::wstring Wide(const std::string& text) {
    // The first call only measures. Empty text gives n = 0 and so an empty result.
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], n);
    return wide;
}

std::wstring ItemText(HWND window, int id) {
    wchar_t text[512] = {};
    GetDlgItemTextW(window, id, text, 512);
    std::wstring shown = text;
    // Line breaks become single spaces, so "Paper\r\njam" reads "Paper jam" and a text prints on
    // one line. The search goes on from the replaced place until no break is left.
    for (size_t at = shown.find(L"\r\n"); at != std::wstring::npos; at = shown.find(L"\r\n", at)) shown.replace(at, 2, L" ");
    return shown;
}

// Tests the control's own style bit, not IsWindowVisible, which would also be false whenever the
// parent is hidden. A control that does not exist counts as not shown.
bool Shown(HWND window, int id) {
    HWND item = GetDlgItem(window, id);
    return item && (GetWindowLongPtrW(item, GWL_STYLE) & WS_VISIBLE);
}

// The dialog type as the window shows it.
int TypeOf(HWND window) {
    // The window itself must be tested first: Shown looks only at a control's own style, so a
    // hidden window with a stop button would otherwise count as progress.
    if (!IsWindowVisible(window)) return kDialogHideProgress;
    if (Shown(window, kItemStopButton)) return kDialogProgress;
    if (Shown(window, kItemInkDetailText)) return kDialogDetail;
    return kDialogPopup;
}

const wchar_t* TypeName(int type) {
    switch (type) {
        case kDialogPopup: return L"pop-up";
        case kDialogDetail: return L"detail";
        case kDialogProgress: return L"progress";
        default: return L"hidden progress";
    }
}

// The road's state kept between its steps: logs read so far.
class Road {
public:
    Road(const wchar_t* printerName, bool verbose, std::function<void(HWND, const wchar_t*)> shoot)
        : m_printer(printerName), m_verbose(verbose), m_shoot(std::move(shoot)) {
        m_standinLog = TempFile(L"qzhost-statuswindow.log");
        m_shellLog = TempFile(L"qzhost-statuswindow-shell.log");
        m_script = TempFile(L"qzhost-statuswindow.vqs");
        m_jobScript = TempFile(L"qzhost-statuswindow.pms");
        m_endingJobScript = TempFile(L"qzhost-statuswindow-ending.pms");
        // Reads and Logged search the log from its start, so entries of an earlier run would
        // satisfy this run's waits at once.
        DeleteFileW(m_standinLog.c_str());
        DeleteFileW(m_shellLog.c_str());
        // An auto-reset event, created unset: one SetEvent lets one waiting read through, and a
        // signal set with nobody waiting is kept for the next read. Two signals before a wait
        // count as one.
        m_nextRead = CreateEventW(nullptr, FALSE, FALSE, kNextRead);
    }
    // Takes back the environment variables, registry values and scripts, also after a Prepare that
    // failed halfway. The two logs stay on disk until the next Road deletes them.
    ~Road() {
        if (m_strings) FreeLibrary(m_strings);
        if (m_nextRead) CloseHandle(m_nextRead);
        for (const wchar_t* name : {L"QZ_STANDIN_LOG", L"QZ_SHELL_LOG", L"QZ_VQAPI_SCRIPT", L"QZ_PROGRESS_SCRIPT"})
            SetEnvironmentVariableW(name, nullptr);
        RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kDebugKey, L"EnableProgress");
        // Only this road's window shows the driver's caption.
        if (!m_orderingKey.empty()) RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, m_orderingKey.c_str(), L"Custom_BtnWhereToBuy");
        DeleteFileW(m_script.c_str());
        DeleteFileW(m_jobScript.c_str());
        DeleteFileW(m_endingJobScript.c_str());
    }

    // Gathers what PrStartView needs and sets up the simulated surroundings; it must succeed
    // before either walk. Driver, port and model come first because the library, resource and
    // profile paths are looked up by them. On false, RunRoad returns 1 and the destructor clears
    // up.
    bool Prepare() {
        wchar_t driver[MAX_PATH] = {}, port[MAX_PATH] = {}, model[MAX_PATH] = {};
        if (!GetPrinterDriverAndPort(m_printer.c_str(), driver, port) ||
            !GetDriverModelID(m_printer.c_str(), driver, model)) {
            fwprintf(stderr, L"statuswindow: printer \"%ls\" or its model not found\n", m_printer.c_str());
            return false;
        }
        m_driver = driver;
        m_port = port;
        m_model = model;
        wchar_t library[MAX_PATH] = {}, resources[MAX_PATH] = {}, profile[MAX_PATH] = {};
        if (!GetPrnDllPath(library, MAX_PATH, driver, model, m_printer.c_str()) ||
            !GetResDllPath(resources, MAX_PATH, driver, model, m_printer.c_str())) {
            fwprintf(stderr, L"statuswindow: the status library of the printer's model is not named\n");
            return false;
        }
        GetProfileFileName(profile, MAX_PATH, driver, model, m_printer.c_str());
        m_library = library;
        m_resources = resources;
        // Mapped as data only, for LoadStringW. If this fails, String returns empty texts, Shows
        // matches nothing and the walk stops at its first status.
        m_strings = LoadLibraryExW(resources, nullptr, LOAD_LIBRARY_AS_DATAFILE);
        m_profile = profile;
        if (!WriteScreensFile(m_script, Script(m_printer.c_str())) || !WriteScreensFile(m_jobScript, kJobScript) ||
            !WriteScreensFile(m_endingJobScript, kEndingJobScript))
            return false;
        // Set before StartView loads the status library. Programs started from this process
        // inherit the variables by default, which is how their entries can reach the same log.
        SetEnvironmentVariableW(L"QZ_VQAPI_SCRIPT", m_script.c_str());
        SetEnvironmentVariableW(L"QZ_PROGRESS_SCRIPT", m_jobScript.c_str());
        SetEnvironmentVariableW(L"QZ_STANDIN_LOG", m_standinLog.c_str());
        SetEnvironmentVariableW(L"QZ_SHELL_LOG", m_shellLog.c_str());
        const DWORD on = 1;
        RegSetKeyValueW(HKEY_LOCAL_MACHINE, kDebugKey, L"EnableProgress", REG_DWORD, &on, sizeof on);
        if (m_verbose) {
            wprintf(L"statuswindow: printer \"%ls\", driver \"%ls\", port %ls, model %ls\n", m_printer.c_str(), driver,
                    port, model);
            wprintf(L"statuswindow: status library %ls\n", library);
        }
        // The driver's switch of the low-ink monitor, as its setup writes it.
        RegKeyWrapper monitor(HKEY_LOCAL_MACHINE, (std::wstring(L"software\\VEXOR\\") + driver + L" IC_JP").c_str(), TRUE,
                              KEY_ALL_ACCESS);
        monitor.SetDword(L"Initialize", 0);
        monitor.SetDword(L"Disable", 0);
        ForgetOrdering();
        if (!WriteOrderingConfiguration(driver)) return false;
        // Kept for the destructor, which removes the caption from this key. Until this line the
        // member is empty, so an earlier failure makes it skip that step.
        m_orderingKey = OrderingKeyPath(driver).GetString();
        RegKeyWrapper ordering(HKEY_LOCAL_MACHINE, m_orderingKey.c_str(), FALSE, KEY_ALL_ACCESS);
        return ordering.IsOpen() && ordering.SetString(L"Custom_BtnWhereToBuy", kWhereToBuy);
    }

    // The road starts as a user who never answered an ordering pop-up: the
    // levels and answers of an earlier run in this prefix (a lowered armed
    // level, the pop-up switched off) would keep the ordering program away.
    void ForgetOrdering() const {
        // Without a key for this printer there is nothing to forget. A value that is absent only
        // makes RegDeleteValueW return an error, which is ignored.
        wchar_t key[MAX_PATH] = {};
        if (GetTargetPrnKey(m_printer.c_str(), 0, key, MAX_PATH) != 0) return;
        RegKeyWrapper values(HKEY_CURRENT_USER, key, FALSE, KEY_ALL_ACCESS);
        if (values.IsOpen())
            for (const wchar_t* name : kOrderingValues) RegDeleteValueW(values.GetKey(), name);
    }

    // The progress library reads its jobs again when it is next loaded.
    void UseEndingJob() { SetEnvironmentVariableW(L"QZ_PROGRESS_SCRIPT", m_endingJobScript.c_str()); }

    // Loads the library, calls its export and frees it again on each call. The block may be null
    // with size 0 when no job is handed over. If the library or the export is not found the result
    // stays -1, which both walks count as failure because they ask for 0.
    int StartView(int viewType, const BYTE* block, DWORD size) {
        HMODULE module = LoadLibraryW(m_library.c_str());
        auto start = module ? reinterpret_cast<decltype(&PrStartView)>(GetProcAddress(module, "PrStartView")) : nullptr;
        int result = -1;
        if (start)
            result = start(viewType, m_printer.c_str(), m_driver.c_str(), m_port.c_str(), m_model.c_str(),
                           m_profile.c_str(), m_resources.c_str(), block, size);
        else
            fwprintf(stderr, L"statuswindow: PrStartView not found in %ls\n", m_library.c_str());
        if (module) FreeLibrary(module);
        return result;
    }

    // Lets one status read through and waits until the printer was read.
    void Advance(HWND window) {
        // The count must be taken before the event is set. Otherwise the read could be logged
        // first, be part of `before`, and leave the wait looking for one more that is still held.
        const int before = Reads();
        SetEvent(m_nextRead);
        WaitFor(window, [&] { return Reads() > before; });
    }
    // Unlike Advance this does not wait, so it can be used while no window is open: before
    // StartView to let the coming first read pass, and after it to free a read that is still held.
    void Release() { SetEvent(m_nextRead); }
    int Reads() const {
        const std::string log = ReadLog(m_standinLog);
        int reads = 0;
        // "VQGetStatus handle=" is 19 characters long, so the search for a space from at + 19
        // skips the handle's value and the comparison starts at the next word. Only "buffer=no",
        // the size query, is counted; a full read thus counts once, not twice.
        for (size_t at = log.find("VQGetStatus handle="); at != std::string::npos;
             at = log.find("VQGetStatus handle=", at + 1))
            if (log.compare(log.find(' ', at + 19) + 1, 9, "buffer=no") == 0) ++reads;
        return reads;
    }

    // A string of the printer's resource library.
    std::wstring String(UINT id) const {
        wchar_t text[512] = {};
        if (m_strings) LoadStringW(m_strings, id, text, 512);
        return text;
    }
    // The window shows the status whose message this is.
    bool Shows(HWND window, UINT message) const {
        const std::wstring text = String(message);
        // Only the first 12 characters are looked for, anywhere in the shown message, so messages
        // that begin alike cannot be told apart. An empty text is refused because find would
        // report it in any message, and a missing string would pass as shown.
        return !text.empty() && ItemText(window, kItemMessage).find(text.substr(0, 12)) != std::wstring::npos;
    }

    // Waits, pumping the window, until its texts or type change as asked.
    bool WaitFor(HWND window, const std::function<bool()>& done) { return PumpWindowUntil(window, done, kStateWait); }

    // Prints what the window shows now, and what the printer and the
    // programs were asked since the last state; the picture of it.
    void State(HWND window, const wchar_t* name, const wchar_t* what) {
        const int type = TypeOf(window);
        if (m_verbose) {
            wprintf(L"statuswindow: %ls\n", what);
            wprintf(L"statuswindow:   dialog type %d (%ls), caption \"%ls\"\n", type, TypeName(type),
                    ItemTextOfWindow(window).c_str());
            // Controls that are hidden or empty are left out, so the output lists just what a user
            // could read in this state.
            for (const auto& item : {std::pair<int, const wchar_t*>{kItemMessage, L"message"},
                                     {kItemSubMessage, L"sub-message"},
                                     {kItemJobDocument, L"document"},
                                     {kItemJobPages, L"pages"},
                                     {IDOK, L"OK button"},
                                     {kItemSubButton, L"sub button"}})
                if (Shown(window, item.first) && !ItemText(window, item.first).empty())
                    wprintf(L"statuswindow:   %ls: \"%ls\"\n", item.second, ItemText(window, item.first).c_str());
            ShowNewLines();
            fflush(stdout);
        }
        // A null name marks a state that is printed but not pictured.
        if (m_shoot && name) m_shoot(window, name);
    }

    const std::wstring& StandinLog() const { return m_standinLog; }

    // What the window decides the ordering program's start by: the
    // printer's values of the user and whether a pop-up of it is open.
    void ExplainOrdering() const {
        // Called when the ordering program's start did not come. It writes to stderr whether or
        // not the run is verbose.
        wchar_t key[MAX_PATH] = {};
        if (GetTargetPrnKey(m_printer.c_str(), 0, key, MAX_PATH) != 0) {
            fwprintf(stderr, L"statuswindow:   the printer's key of the user is not found\n");
            return;
        }
        RegKeyWrapper values(HKEY_CURRENT_USER, key, FALSE, KEY_READ);
        fwprintf(stderr, L"statuswindow:   %ls:", key);
        for (const wchar_t* name : kOrderingValues)
            fwprintf(stderr, L" %ls=%d", name, static_cast<int>(values.QueryDwordOrNone(name)));
        const CRefString mutex = OrderPopupMutexName(LastPathPart(key), L"QZIORD01.EXE");
        // The open succeeds only while some process keeps this mutex alive, so a null handle means
        // no pop-up. The handle is closed soon after, as holding it would itself keep the mutex in
        // existence.
        HANDLE open = OpenMutexW(SYNCHRONIZE, FALSE, mutex);
        fwprintf(stderr, L"\nstatuswindow:   a pop-up of the printer is %ls\n", open ? L"open" : L"not open");
        if (open) CloseHandle(open);
        const std::string log = ReadLog(m_standinLog);
        for (size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos; at = end + 1) {
            const std::string line = log.substr(at, end - at);
            // Keeps the lines that begin with "QZ" and the status reads, each cut to 160
            // characters.
            if (line.rfind("QZ", 0) == 0 || line.find("VQGetStatus handle") != std::string::npos)
                fwprintf(stderr, L"statuswindow:   log: %ls\n", Wide(line.substr(0, 160)).c_str());
        }
        fflush(stderr);
    }
    // Searches everything logged since the Road was made, not since the last state, so wait only
    // for a text that no earlier step can have written.
    bool Logged(const char* text) const { return ReadLog(m_standinLog).find(text) != std::string::npos; }

private:
    static std::wstring ItemTextOfWindow(HWND window) {
        wchar_t text[256] = {};
        GetWindowTextW(window, text, 256);
        return text;
    }
    // The commands sent to the printer, the programs started and the
    // sounds chosen since the last state.
    void ShowNewLines() {
        const std::string standin = ReadLog(m_standinLog);
        // Starts where the last state stopped and takes complete lines only. With "abc\nde" from 0
        // it handles "abc" and stores 4; the unfinished "de" is handled next time, once its line
        // end has arrived.
        size_t at = m_standinSeen;
        for (size_t end; (end = standin.find('\n', at)) != std::string::npos; at = end + 1) {
            const std::string line = standin.substr(at, end - at);
            const bool command = line.find("VQSend") != std::string::npos;
            // rfind with position 0 tests whether the line begins with the text, so a mention
            // further along does not count as a start.
            const bool program = line.rfind("QZSRUN01 start", 0) == 0 || line.rfind("QZIORD01 start", 0) == 0 ||
                                 line.rfind("QZIMON01 start", 0) == 0 || line.find("file| ") != std::string::npos;
            const bool job = line.find("VXMA_SetJobInfo") != std::string::npos;
            if (command) wprintf(L"statuswindow:   sent to the printer: %ls\n", Wide(line.substr(line.find("data="))).c_str());
            if (program || job) wprintf(L"statuswindow:   %ls\n", Wide(line).c_str());
        }
        m_standinSeen = at;
        // The shell log has an offset of its own, because the two files grow independently.
        const std::string shell = ReadLog(m_shellLog);
        at = m_shellSeen;
        for (size_t end; (end = shell.find('\n', at)) != std::string::npos; at = end + 1) {
            const std::string line = shell.substr(at, end - at);
            if (line.find("sound") != std::string::npos || line.find("open") != std::string::npos)
                wprintf(L"statuswindow:   shell: %ls\n", Wide(line).c_str());
        }
        m_shellSeen = at;
    }

    std::wstring m_printer, m_driver, m_port, m_model, m_library, m_resources, m_profile;
    bool m_verbose;
    // Empty for the command line run, which takes no pictures; State tests it before each call.
    std::function<void(HWND, const wchar_t*)> m_shoot;
    std::wstring m_standinLog, m_shellLog, m_script, m_jobScript, m_endingJobScript, m_orderingKey;
    HANDLE m_nextRead = nullptr;
    HMODULE m_strings = nullptr;
    // Byte offsets into the logs, valid because the logs are deleted only in the constructor and
    // the offsets start at 0 there.
    size_t m_standinSeen = 0, m_shellSeen = 0;
};

// A printing program's request for its job: the window comes up by itself
// in the progress type, the user opens the version dialog from its system
// menu, and the job ends meanwhile, which ends the window and the dialog
// with it.
bool EndWithTheVersionDialogOpen(Road& road, bool verbose) {
    // Must come before StartView, or the window would be run with the first script, which has no
    // job 9.
    road.UseEndingJob();
    HWND status = nullptr, version = nullptr;
    ModalDriver driver(120000);
    // The callbacks are registered in the order the dialogs are expected, the progress window
    // first and the version dialog second.
    driver.Expect(ModalKind::kDialog, [&](ModalWindow& w) {
        status = w.window;
        road.State(w.window, nullptr, L"a printing program's job: the progress window");
        // Posted, not sent: SendMessageW would return only after the version dialog had closed,
        // and this callback could not finish while it is open.
        PostMessageW(w.window, WM_SYSCOMMAND, kCmdVersionMenu, 0);
    });
    // Only notes the dialog and leaves it open, so that it is the job's end that has to close it.
    driver.Expect(ModalKind::kDialog, [&](ModalWindow& w) {
        version = w.window;
        if (verbose) wprintf(L"statuswindow: the version dialog \"%ls\" is open over it; the job ends\n", w.caption.c_str());
    });
    std::vector<BYTE> block = CallerJobBlock(kEndingJob);
    // Its first status read goes through: a ready printer.
    road.Release();
    const int result = road.StartView(kDialogProgress, block.data(), static_cast<DWORD>(block.size()));
    road.Release();
    // Checked after PrStartView has returned. A handle that was never filled does not count as a
    // window left over, which is why the result below also asks for `version`.
    const bool left = (status && IsWindow(status)) || (version && IsWindow(version));
    if (verbose) {
        wprintf(L"statuswindow: PrStartView returned %d; %ls\n", result,
                left ? L"a window is left" : L"no window is left");
        fflush(stdout);
    }
    if (!driver.Done()) fwprintf(stderr, L"statuswindow: %hs\n", driver.Report().c_str());
    return driver.Done() && result == 0 && version && !left;
}

// The user's window from ready to off, driven by the road's steps; whether
// every state came.
bool WalkFromReadyToOff(Road& road, int viewType, bool verbose) {
    bool ok = true;
    // Reports a missing state and makes the whole walk fail, but leaves it to the caller to go on.
    // Steps that later ones cannot do without return on false; the others continue, so one run can
    // report several missing states.
    auto check = [&](bool held, const wchar_t* what) {
        if (!held) {
            fwprintf(stderr, L"statuswindow: %ls did not come\n", what);
            fflush(stderr);
            ok = false;
        }
        return held;
    };
    ModalDriver driver(120000);
    auto walk = [&](HWND window) {
        // The event is still unset, so the first read is held and the window can be seen without
        // an answer.
        road.State(window, L"statuswindow-searching", L"the window opens before the printer's first answer");
        road.Advance(window);
        if (!check(road.WaitFor(window, [&] { return road.Shows(window, kMessageReady); }), L"the first status")) return;
        road.State(window, L"statuswindow-ready", L"ready");

        // A printing application hands its job to the window.
        std::vector<BYTE> block = CallerJobBlock(kJob);
        COPYDATASTRUCT data{0, static_cast<DWORD>(block.size()), block.data()};
        // WM_COPYDATA has to be sent, not posted, as the block's memory is only guaranteed for the
        // length of the call. The same vector is filled again for the second job.
        SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
        // Waits for the page text as well as the type, so the state is not recorded before the
        // job's pages are filled in.
        if (!check(road.WaitFor(window, [&] {
                return TypeOf(window) == kDialogProgress && ItemText(window, kItemJobPages) != L"";
            }), L"the job's progress"))
            return;
        road.State(window, L"statuswindow-printing", L"printing: the job's progress");
        road.Advance(window);
        check(road.WaitFor(window, [&] { return TypeOf(window) != kDialogProgress; }), L"the job's end");
        road.State(window, nullptr, L"the job has ended");

        // Lets the third reply through, the one with ER:04. Without the jam the button pressed
        // below would mean something else, so the walk stops here if it does not come.
        road.Advance(window);
        if (!check(road.WaitFor(window, [&] { return road.Shows(window, kMessagePaperJam); }), L"paper jam")) {
            road.State(window, nullptr, L"instead");
            return;
        }
        road.State(window, L"statuswindow-paper-jam", L"paper jam: the window shows its buttons");
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, IDOK)));
        // 70 6A are the letters "pj". These are the bytes the printer's script answers with
        // "pj:01:", so finding them in the log shows that the click reached the printer.
        check(road.WaitFor(window, [&] { return road.Logged("data=70 6A 01 00 01"); }), L"the \"pj\" command");
        road.Advance(window);
        check(road.WaitFor(window, [&] { return road.Shows(window, kMessagePrinting); }), L"printing again");
        road.State(window, L"statuswindow-resumed", L"the user pressed the button that ejects the paper; the printer prints on");

        // A second job prints while the ink runs low.
        block = CallerJobBlock(kSecondJob);
        data = COPYDATASTRUCT{0, static_cast<DWORD>(block.size()), block.data()};
        // The job is handed over before the next read, so the low ink is met while it prints. In
        // that fifth reply the first IQ byte falls from 4A (74) to 0F (15).
        SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
        road.Advance(window);
        if (!check(road.WaitFor(window, [&] { return road.Logged("QZIORD01 start"); }), L"the ordering program"))
            road.ExplainOrdering();
        check(road.WaitFor(window, [&] { return road.Logged("QZIMON01 start"); }), L"the low-ink monitor");
        HWND order = nullptr;
        // The condition also stores the handle, which is needed to close the dialog. It stays null
        // if the dialog never comes, and closing is then skipped.
        check(road.WaitFor(window, [&] { return (order = FindInkOrderDialog()) != nullptr; }), L"the ink-order dialog");
        road.State(window, L"statuswindow-ink-low", L"ink low while a job prints: ink ordering offered, the low-ink monitor started");
        // The ordering program ends with its dialog: one left open would
        // hold the printer's pop-up for whatever runs next, and the output
        // of the program that started the road.
        if (order) {
            PostMessageW(order, WM_CLOSE, 0, 0);
            check(road.WaitFor(window, [&] { return road.Logged("QZIORD01 PrTarvinPopUp returned"); }),
                  L"the ordering program's end");
        }

        road.Advance(window);
        check(road.WaitFor(window, [&] { return road.Shows(window, kMessageError); }), L"the error");
        road.State(window, L"statuswindow-error", L"an error");

        // The six replies are used up, so this read meets the scripted failure.
        road.Advance(window);
        check(road.WaitFor(window, [&] { return road.Shows(window, kMessageNoAnswer); }), L"the printer's silence");
        road.State(window, L"statuswindow-off", L"the printer is off: it answers no more");
        // The user cancels the job, then closes the window.
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(kCmdJobCancel, BN_CLICKED), 0);
        check(road.WaitFor(window, [&] { return road.Logged("job=1008 id=201 size=4 value=0x3"); }), L"the job's cancel");
        // Not a checked state, only a pause until the OK button can be used in the detail type,
        // since the click that follows is meant to close the window.
        road.WaitFor(window, [&] { return Shown(window, IDOK) && IsWindowEnabled(GetDlgItem(window, IDOK)) &&
                                          TypeOf(window) == kDialogDetail; });
        road.State(window, nullptr, L"the job cancelled");
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, IDOK)));
    };
    // The walk is a function of its own so that its early returns still come back here, where a
    // window that remains is ended. Otherwise PrStartView would not return.
    driver.Expect(ModalKind::kDialog, [&](ModalWindow& w) {
        walk(w.window);
        // A road that stopped short, or a window that outlived its OK, is
        // ended as a suspend ends it.
        if (IsWindow(w.window) && IsWindowVisible(w.window))
            PostMessageW(w.window, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    });
    // No block is passed: this window belongs to the user, and its jobs arrive later by
    // WM_COPYDATA.
    const int result = road.StartView(viewType, nullptr, 0);
    road.Release();
    if (verbose) wprintf(L"statuswindow: PrStartView %d, the window has ended\n", result);
    if (!driver.Done()) {
        fwprintf(stderr, L"statuswindow: %hs\n", driver.Report().c_str());
        ok = false;
    }
    return ok && result == 0;
}

// Returns 0 when both scenes held and 1 otherwise. They share one Road, so the log, the read count
// and the event carry over from the first to the second, which is skipped if the first failed.
int RunRoad(const wchar_t* printerName, int viewType, bool verbose, std::function<void(HWND, const wchar_t*)> shoot) {
    Road road(printerName, verbose, std::move(shoot));
    if (!road.Prepare()) return 1;
    return WalkFromReadyToOff(road, viewType, verbose) && EndWithTheVersionDialogOpen(road, verbose) ? 0 : 1;
}

}  // namespace

// A view type of 0 stands for the detail view. The states are printed and no pictures are taken.
int StatusWindowCommand(const wchar_t* printerName, int viewType) {
    return RunRoad(printerName, viewType ? viewType : kDialogDetail, true, nullptr);
}

void ShowStatusWindowRoadScreens(const std::function<void(HWND, const wchar_t*)>& shoot) {
    // Has to outlive RunRoad, which works with the printer it provides. The result of the road is
    // not passed on; a missing state shows only on stderr.
    ScreensPrinter printer("", L"qzhost-statuswindow-screens.vqs");
    if (!printer.Ready()) return;
    RunRoad(printer.Info().printerName, kDialogDetail, false, shoot);
}
