/*
 * Runs the real status window against a scripted printer and scripted jobs, and lets a test act
 * from inside the window's own message loops. A test first writes its printer and job scripts,
 * then starts the view with a list of steps; the call comes back when the window has ended, so
 * whatever must happen while it is open belongs in a step. Steps find the window by searching the
 * thread's windows, let held status reads go one by one through an event, and pump messages until
 * a condition holds. Further helpers read the call log and the registry, check that no window or
 * slot is left behind, and change the shared printer information to another printer while a view
 * is starting.
 */
#include "DetailTestSupport.h"

#include <process.h>

#include <atomic>

#include "ConfigPrinter.h"
#include "TestSupport.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/MonitorTargets.h"
#include "statuscore/PrinterSlotMap.h"
#include "statuscore/RegKey.h"
#include "statusexports/ViewExports.h"
#include "statuswindow/StatusWindowIds.h"

const char kReady[] = "ST:04;IQ:64646464;INK:0003,0004,0005,0001;";
const char kPrinting[] = "ST:03;IQ:64646464;INK:0003,0004,0005,0001;";
const char kPaperJam[] = "ST:00;ER:04;IQ:64646464;INK:0003,0004,0005,0001;";
const char kInkOut[] = "ST:00;ER:06;IQ:64646464;INK:0003,0004,0005,0001;";
const char kInkLow[] = "ST:04;IQ:0F646464;WR:10;INK:0003,0004,0005,0001;";

namespace {

const char kNextRead[] = "Local\\QzsdNextStatusRead";
const wchar_t kDebugKey[] = L"Software\\Vexor\\QTM3\\Debug";
const wchar_t kQtmData[] = L"Software\\VEXOR\\QTM3\\QTMData";
// Points at the running fixture's list from SetUp to TearDown; the sound callback has no parameter
// through which the fixture could reach it.
std::vector<std::wstring>* g_sounds = nullptr;

// Stands in for the system's sound call and plays nothing. A sound given by resource number is
// recorded as its decimal text, one given by name as the name.
BOOL WINAPI RecordSound(LPCWSTR sound, HMODULE, DWORD) {
    if (g_sounds)
        g_sounds->push_back(IS_INTRESOURCE(sound) ? std::to_wstring(reinterpret_cast<ULONG_PTR>(sound))
                                                  : std::wstring(sound ? sound : L"(stop)"));
    return TRUE;
}

}  // namespace

namespace {

// The order of the checks matters: the user data is taken for a CDialogBase pointer only once the
// dialog procedure has matched, and for a CDetail only once the template has. Returning FALSE ends
// the enumeration at the first match.
BOOL CALLBACK FindStatusWindow(HWND window, LPARAM found) {
    if (GetWindowLongPtrW(window, DWLP_DLGPROC) != reinterpret_cast<LONG_PTR>(&ModelessDialogProc)) return TRUE;
    auto* dialog = reinterpret_cast<CDialogBase*>(GetWindowLongPtrW(window, DWLP_USER));
    if (!dialog || dialog->m_hWnd != window || LOWORD(dialog->m_nIDTemplate) != kStatusWindowTemplate) return TRUE;
    *reinterpret_cast<CDetail**>(found) = static_cast<CDetail*>(dialog);
    return FALSE;
}

}  // namespace

// Searches afresh on each call, so no pointer outlives the window. Only windows of the calling
// thread are seen: from another thread the result is null even while the window is open.
CDetail* CurrentDetail() {
    CDetail* found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindStatusWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

void DetailWindowTest::SetUp() {
    using namespace ConfigPrinter;
    StatusWindowTest::SetUp();
    DeleteUserTree(kQtmData);
    wchar_t path[MAX_PATH] = {};
    ASSERT_EQ(AddTargetPrnKey(kPrinter, MonitorTargets::Local, path), 0);
    m_key = path;
    Setup();
    g_sounds = &m_sounds;
    ShellCalls calls;
    calls.playSound = RecordSound;
    // The calls in force before are kept for TearDown to put back.
    m_savedShell = SetShellCalls(calls);
}

// The values go out in a fixed order: the base set, then the fixture's own, then those of this
// call.
void DetailWindowTest::Setup(const std::vector<ConfigPrinter::Value>& more) {
    using namespace ConfigPrinter;
    std::vector<Value> values = {Driver("ModelID", Quoted(kModel)), Driver("InstallPath", Quoted(ProgramFolderFile(L""))),
                                 Driver("Profile", Quoted(m_profile)), Driver("VQAPI32", Quoted(kVqLibrary)),
                                 Driver("LocalMonitoringTimer", Quoted(L"1"))};
    values.insert(values.end(), m_fixtureSetup.begin(), m_fixtureSetup.end());
    values.insert(values.end(), more.begin(), more.end());
    WriteSetupData(values);
}

void DetailWindowTest::TearDown() {
    // A non-empty script path is the mark that Jobs ran; without it there is no environment
    // variable, registry value or file to undo.
    if (!m_jobScript.empty()) {
        SetEnvironmentVariableW(L"QZ_PROGRESS_SCRIPT", nullptr);
        RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kDebugKey, L"EnableProgress");
        DeleteFileW(m_jobScript.c_str());
    }
    SetShellCalls(m_savedShell);
    g_sounds = nullptr;
    if (m_nextRead) CloseHandle(m_nextRead);
    DeleteUserTree(kQtmData);
    StatusWindowTest::TearDown();
}

// The replies become status lines in the order given, followed by the hold line when stepped, then
// the caller's own lines. With stepped set, each Advance is meant to let one read through.
void DetailWindowTest::Printer(const std::vector<std::string>& replies, bool stepped, const std::string& more) {
    std::string script = "[printer QZ Status Config Printer]\ndeviceid MFG:VX;CMD:VXL,BDC;MDL:QZ-T;\n"
                         "channel 0x10000005 0x0007\n";
    for (const std::string& reply : replies) script += "status text " + reply + "\n";
    if (stepped) script += HeldReads();
    Script(script + more);
}

std::string DetailWindowTest::HeldReads() {
    // The former event lets a read it still holds go, and goes: a read
    // that a former window's worker makes late is held by nobody.
    if (m_nextRead) {
        SetEvent(m_nextRead);
        CloseHandle(m_nextRead);
    }
    const std::string name = kNextRead + std::to_string(++m_nextReadNumber);
    // Auto-reset and initially unset: one signal releases one waiting read and is then used up.
    // Two signals with no read between them count as one. The number in the name grows with each
    // call, so each script holds its reads on an event of its own.
    m_nextRead = CreateEventA(nullptr, FALSE, FALSE, name.c_str());
    return "hold VQGetStatus:size " + name + "\n";
}

void DetailWindowTest::Advance() { SetEvent(m_nextRead); }

void DetailWindowTest::Jobs(const std::string& script) {
    // Stored before the file is written, so that TearDown cleans up even if the write fails.
    m_jobScript = TempFolder() + L"qzsd-progress.pms";
    ASSERT_TRUE(WriteBytes(m_jobScript, script));
    SetEnvironmentVariableW(L"QZ_PROGRESS_SCRIPT", m_jobScript.c_str());
    const DWORD on = 1;
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, kDebugKey, L"EnableProgress", REG_DWORD, &on, sizeof on);
}

namespace {

// The failures the running test has had so far.
int FailedParts() {
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int failed = 0;
    for (int i = 0; i < result->total_part_count(); ++i) failed += result->GetTestPartResult(i).failed();
    return failed;
}

BOOL CALLBACK CloseOwned(HWND window, LPARAM owner) {
    // Posted, not sent, so the window closes later from its own loop and not in the middle of the
    // enumeration.
    if (GetWindow(window, GW_OWNER) == reinterpret_cast<HWND>(owner)) PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

// A timer without a window is dispatched by whichever message loop the thread is running, so this
// also fires inside a nested dialog's loop. It stops its timer first and so acts once, recording
// the failure and then ending the window so that the test run can go on.
void CALLBACK WindowOutlivedItsEnd(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    ADD_FAILURE() << "the status window outlived its end";
    if (!CurrentDetail() || !CurrentDetail()->m_hWnd) return;
    PostMessageW(CurrentDetail()->m_hWnd, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    // A modal window over it keeps its loop going: closed as a user would.
    EnumThreadWindows(GetCurrentThreadId(), CloseOwned, reinterpret_cast<LPARAM>(CurrentDetail()->m_hWnd));
}

}  // namespace

// With no window, SetTimer ignores the id passed and returns a new one, which is what the
// destructor needs to stop it.
WindowEndBound::WindowEndBound(DWORD boundMs) : m_timer(SetTimer(nullptr, 0, boundMs, WindowOutlivedItsEnd)) {}

WindowEndBound::~WindowEndBound() {
    if (m_timer) KillTimer(nullptr, m_timer);
}

int DetailWindowTest::StartView(int viewType, const BYTE* block, DWORD size, const wchar_t* resources) {
    const std::wstring library =
        resources ? ProgramFolderFile(resources) : ProgramFolderFile(Japanese() ? kJapaneseResources : kStatusResources);
    return PrStartView(viewType, ConfigPrinter::kPrinter, ConfigPrinter::kDriver, L"FILE:", ConfigPrinter::kModel,
                       m_profile.c_str(), library.c_str(), block, size);
}

// All steps are queued before the view starts, because StartView returns only after the window has
// ended and the steps run within it.
int DetailWindowTest::Run(int viewType, std::vector<std::pair<ModalKind, ModalDriver::Step>> steps, const BYTE* block,
                          DWORD size) {
    ModalDriver driver(60000);
    for (auto& step : steps) {
        // A step that failed leaves a window that neither Cancel nor its
        // close item may end: a suspend ends it.
        // Only this step's failures count: one of an earlier case would end
        // every later case's window after its first step.
        ModalDriver::Step body = std::move(step.second);
        // The step is captured by value: the local it comes from is gone at the end of this loop
        // pass, long before the driver calls it.
        driver.Expect(step.first, [body](ModalWindow& window) {
            const int before = FailedParts();
            body(window);
            // Applies when the failing step was handed the status window itself; a failure in a
            // dialog over it posts nothing here.
            if (FailedParts() > before && CurrentDetail() && window.window == CurrentDetail()->m_hWnd)
                PostMessageW(window.window, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
        });
    }
    const int result = StartView(viewType, block, size);
    EXPECT_TRUE(driver.Done()) << driver.Report();
    // A status read still held would keep the printer's worker waiting.
    SetEvent(m_nextRead);
    return result;
}

// The window is looked up before the condition is asked, so conditions may use CurrentDetail
// without checking it. Once the window is gone the result stays false until the bound runs out.
bool DetailWindowTest::Until(HWND window, const std::function<bool()>& condition, DWORD bound) {
    return PumpWindowUntil(window, [&] { return CurrentDetail() && condition(); }, bound);
}

int DetailWindowTest::StatusNumber() {
    return CurrentDetail() && CurrentDetail()->Status() ? CurrentDetail()->Status()->GetRealStatusNo() : -1;
}

// Sent, so the click has been handled when this returns. The message has the form of a button's
// own notification, with the control's handle in lParam.
void DetailWindowTest::Click(HWND window, int id) {
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
}

// A line counts when it contains all the texts, in whatever order they stand in it; an empty list
// counts every line.
int DetailWindowTest::Lines(std::initializer_list<const char*> texts) const {
    int count = 0;
    for (const std::string& line : Log().Lines()) {
        bool all = true;
        for (const char* text : texts) all = all && line.find(text) != std::string::npos;
        count += all;
    }
    return count;
}

bool DetailWindowTest::Logged(std::initializer_list<const char*> texts) const { return Lines(texts) > 0; }

std::wstring DetailWindowTest::ArgumentLine(const char* program, const char* start) const {
    const std::string file = "file| ";
    for (const std::string& line : Log().Lines()) {
        const size_t at = line.find(file + start);
        if (line.find(program) == std::string::npos || at == std::string::npos) continue;
        // Skips the six characters of the tag, so the result begins with start itself and runs to
        // the end of the first line that matches. The characters are widened one by one, which
        // suits plain ASCII text.
        const std::string text = line.substr(at + file.size());
        return std::wstring(text.begin(), text.end());
    }
    return L"(none)";
}

void DetailWindowTest::SetMonitoringValue(const wchar_t* name, DWORD value) {
    RegKeyWrapper key(HKEY_CURRENT_USER, m_key.c_str(), FALSE, KEY_ALL_ACCESS);
    ASSERT_TRUE(key.IsOpen());
    key.SetDword(name, value);
}

void DetailWindowTest::SetNotify(int notifyNumber, DWORD value) {
    RegKeyWrapper key(HKEY_CURRENT_USER, (m_key + L"\\Notify").c_str(), TRUE, KEY_ALL_ACCESS);
    ASSERT_TRUE(key.IsOpen());
    wchar_t name[8];
    // Value names are padded to three digits: number 12 becomes 012.
    swprintf(name, 8, L"%03d", notifyNumber);
    key.SetDword(name, value);
}

const wchar_t OtherPrinterMeanwhile::kDriver[] = L"QZ Status Other Window";
const wchar_t OtherPrinterMeanwhile::kPrinter[] = L"QZ Status Other Window Printer";

namespace {

// Makes the change happen once per Arm, however often the seam is called.
std::atomic<bool> g_otherSet{false};
// Written by the setting thread, read once it has ended.
PrinterInfoSnapshot g_other;

unsigned __stdcall SetOtherPrinter(void*) {
    StatusProfile().printerInfo.SetPrinterInformation(OtherPrinterMeanwhile::kPrinter, OtherPrinterMeanwhile::kDriver,
                                                      L"FILE:", ConfigPrinter::kModel, nullptr, nullptr, nullptr,
                                                      &g_other);
    return 0;
}

// The exchange stands last in the condition on purpose: a call for another stage or another
// printer returns before it and leaves the one chance unused. The name check also turns away a
// call made for the other printer.
void SetOtherAfterTheView(PrinterInfoStage stage, const wchar_t* printer) {
    if (stage != PrinterInfoStage::Set || wcscmp(printer, ConfigPrinter::kPrinter) != 0 || g_otherSet.exchange(true))
        return;
    if (HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, SetOtherPrinter, nullptr, 0, nullptr))) {
        // The starting view is held here until the other printer's information is in place, so the
        // switch falls at a known point. The thread's end is also what makes g_other readable
        // without a lock.
        WaitForSingleObject(thread, 60000);
        CloseHandle(thread);
    }
}

}  // namespace

// Each step that fails returns early and leaves m_ready unset; it becomes true only when the
// profile, the printer, its setup data and its target key are all there.
OtherPrinterMeanwhile::OtherPrinterMeanwhile(const std::string& profileLines,
                                             const std::vector<ConfigPrinter::Value>& values) {
    using namespace ConfigPrinter;
    const std::wstring folder = TempFolder() + L"qzsd-other-window";
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring profile = folder + L"\\model.ini";
    if (!WriteBytes(profile, "[QZ-T]\r\n" + profileLines) ||
        !InstallTestPrinter({kDriver, kPrinter, L"QZSDOTHW.DAT", L"QZSDOTHW.SAD", L"", ""}))
        return;
    std::vector<Value> all = {Driver("ModelID", Quoted(kModel)), Driver("InstallPath", Quoted(folder + L"\\")),
                              Driver("Profile", Quoted(profile))};
    all.insert(all.end(), values.begin(), values.end());
    WriteSetupData(all, kDriver, L"QZSDOTHW.SAD");
    wchar_t path[MAX_PATH] = {};
    if (AddTargetPrnKey(kPrinter, MonitorTargets::Local, path) != 0) return;
    m_key = path;
    m_ready = true;
}

OtherPrinterMeanwhile::~OtherPrinterMeanwhile() { SetPrinterInfoSeam(nullptr); }

// The flag and snapshot are reset before the seam is set, so that a result of an earlier run
// cannot pass for this one's.
void OtherPrinterMeanwhile::Arm() {
    g_otherSet = false;
    g_other = PrinterInfoSnapshot();
    SetPrinterInfoSeam(&SetOtherAfterTheView);
}

// The flag alone only says that the change was begun. The shared information must still name the
// other printer, and the snapshot taken by the setting thread must carry that printer's own key.
bool OtherPrinterMeanwhile::WasSet() const {
    return g_otherSet && std::wstring(StatusProfile().printerInfo.Snapshot().printerName.GetString()) == kPrinter &&
           std::wstring(g_other.currentUserKey.GetString()) == m_key;
}

// A value that is missing and one that is not a DWORD both read as (none), which keeps them apart
// from a stored 0.
std::wstring UserValue(const std::wstring& key, const wchar_t* name) {
    DWORD value = 0, size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
        return L"(none)";
    return std::to_wstring(value);
}

// Tests the slot by claiming it with a placeholder window handle. A claim that succeeds is cleared
// again at once, so the check leaves the slot free for the next window; the map handle is closed
// whatever the outcome.
bool StatusSlotFree() {
    HWND other = nullptr;
    HANDLE map = nullptr;
    const int claim = MultiExecuteCheck(ConfigPrinter::kPrinter, L"FILE:", kSlotStatusWindow,
                                        reinterpret_cast<HWND>(1), &other, &map);
    if (claim == kSlotClaimed) ClearMapPrinter(map, ConfigPrinter::kPrinter, L"FILE:", kSlotStatusWindow);
    if (map) CloseHandle(map);
    return claim == kSlotClaimed;
}

namespace {

BOOL CALLBACK FindDialogWindow(HWND window, LPARAM found) {
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    // This is the system's class for dialogs, message boxes included, so a leftover box counts as
    // well as the status window.
    if (wcscmp(name, L"#32770") == 0) *reinterpret_cast<bool*>(found) = true;
    return TRUE;
}

}  // namespace

bool NoStatusWindowLeft() {
    bool found = false;
    EnumThreadWindows(GetCurrentThreadId(), FindDialogWindow, reinterpret_cast<LPARAM>(&found));
    return !found && CurrentDetail() == nullptr;
}

// Takes only the quit and messages for this window and its children; messages for other windows of
// the thread stay queued.
bool PumpWindowUntilQuit(HWND window, DWORD bound) {
    const DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    while (GetTickCount() - start < bound) {
        MSG message;
        while (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) ||
               PeekMessageW(&message, window, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                // Taking the quit out of the queue would hide it from the loops further out, so it
                // is posted again with its exit code.
                PostQuitMessage(static_cast<int>(message.wParam));
                return true;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // Sleeps until input comes but at most 10 ms, so the bound is still checked when the queue
        // stays quiet.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return false;
}
