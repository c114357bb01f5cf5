// The watchdog of each status window reaches that window and no other:
// two windows of two printers open at once on one thread, and three on
// three threads of which two end before the first's emergency. An
// emergency is called for by setting the watch's event while the window's
// status reads are held, so that no status result counts meanwhile.
#include <process.h>

#include <string>
#include <vector>

#include "ConfigPrinter.h"
#include "DetailTestSupport.h"
#include "TestSupport.h"
#include "statusexports/ViewExports.h"
#include "statuswindow/WatchDog.h"

namespace {

using Steps = std::vector<std::pair<ModalKind, ModalDriver::Step>>;

const wchar_t kSecond[] = L"QZ Status Watch Second";
const wchar_t kThird[] = L"QZ Status Watch Third";
const wchar_t* const kPrinters[] = {ConfigPrinter::kPrinter, kSecond, kThird};
constexpr DWORD kBound = 30000;

// The windows that took an emergency, in order, on any thread.
SRWLOCK g_takenLock = SRWLOCK_INIT;
std::vector<HWND>* g_taken = nullptr;

LRESULT CALLBACK TakeEmergency(int code, WPARAM wParam, LPARAM lParam) {
    const auto* message = reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && message->message == WM_DETAIL_EMERGENCY) {
        AcquireSRWLockExclusive(&g_takenLock);
        if (g_taken) g_taken->push_back(message->hwnd);
        ReleaseSRWLockExclusive(&g_takenLock);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Notes the emergencies this thread's loops take while it lives.
class EmergencyWatch {
public:
    EmergencyWatch() : m_hook(SetWindowsHookExW(WH_GETMESSAGE, TakeEmergency, nullptr, GetCurrentThreadId())) {}
    ~EmergencyWatch() {
        if (m_hook) UnhookWindowsHookEx(m_hook);
    }
    EmergencyWatch(const EmergencyWatch&) = delete;
    EmergencyWatch& operator=(const EmergencyWatch&) = delete;

private:
    HHOOK m_hook;
};

int TakenBy(HWND window) {
    AcquireSRWLockShared(&g_takenLock);
    int count = 0;
    for (HWND taken : *g_taken) count += taken == window;
    ReleaseSRWLockShared(&g_takenLock);
    return count;
}

// Calls for the printer's emergency: its watch's event wakes the watchdog,
// which finds no status result since its last look. Called again at each
// look, as a wake that comes before the watchdog waits is not kept.
void CallForEmergency(const wchar_t* printer) {
    if (HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, CWatchDog::EventName(printer))) {
        SetEvent(event);
        CloseHandle(event);
    }
}

// Inside a step: pumps the window until it has taken its printer's
// emergency, called for meanwhile.
bool TakesItsEmergency(HWND window, const wchar_t* printer) {
    return PumpWindowUntil(window, [&] {
        if (TakenBy(window) > 0) return true;
        CallForEmergency(printer);
        return false;
    }, kBound);
}

std::string HoldName(int printer) { return "Local\\QzsdWatchHeldReads" + std::to_string(printer); }

class DetailWatchTest : public DetailWindowTest {
public:
    int View(const wchar_t* printer) {
        const std::wstring library = ProgramFolderFile(kStatusResources);
        return PrStartView(kDialogDetail, printer, ConfigPrinter::kDriver, L"FILE:", ConfigPrinter::kModel,
                           m_profile.c_str(), library.c_str(), nullptr, 0);
    }
    // Ends the printer's window, whose reads are held: they are let go
    // first, so that its worker stops at once.
    void End(HWND window, int printer) {
        SetEvent(m_held[printer]);
        PostMessageW(window, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    }

protected:
    void SetUp() override {
        DetailWindowTest::SetUp();
        for (const wchar_t* printer : {kSecond, kThird})
            ASSERT_TRUE(InstallTestPrinter({ConfigPrinter::kDriver, printer, L"QZSCCONF.DAT", L"QZSCCONF.SAD", L"", ""}));
        // Each printer's status reads wait for its own event: no status
        // result counts for its watch until its window ends.
        std::string script;
        for (int printer = 0; printer < 3; ++printer) {
            m_held[printer] = CreateEventA(nullptr, TRUE, FALSE, HoldName(printer).c_str());
            const std::wstring name = kPrinters[printer];
            script += "[printer " + std::string(name.begin(), name.end()) +
                      "]\ndeviceid MFG:VX;CMD:VXL,BDC;MDL:QZ-T;\nchannel 0x10000005 0x0007\nstatus text " + kReady +
                      "\nhold VQGetStatus:size " + HoldName(printer) + "\n";
        }
        Script(script);
        g_taken = &m_taken;
    }
    void TearDown() override {
        for (HANDLE held : m_held) {
            SetEvent(held);
            CloseHandle(held);
        }
        AcquireSRWLockExclusive(&g_takenLock);
        g_taken = nullptr;
        ReleaseSRWLockExclusive(&g_takenLock);
        DetailWindowTest::TearDown();
    }

    HANDLE m_held[3] = {};
    std::vector<HWND> m_taken;
};

TEST_F(DetailWatchTest, WithTwoWindowsOpenTheFirstsEmergencyReachesTheFirst) {
    EmergencyWatch watch;
    HWND first = nullptr;
    int inner = -1;
    ModalDriver driver(60000);
    driver.Expect(ModalKind::kDialog, [&](ModalWindow& w) {
        first = w.window;
        // The second printer's window opens over it on the same thread.
        inner = View(kSecond);
        End(first, 0);
    });
    driver.Expect(ModalKind::kDialog, [&](ModalWindow& w) {
        ASSERT_NE(w.window, first);
        EXPECT_TRUE(TakesItsEmergency(first, ConfigPrinter::kPrinter));
        MSG queued;
        EXPECT_FALSE(PeekMessageW(&queued, w.window, WM_DETAIL_EMERGENCY, WM_DETAIL_EMERGENCY, PM_NOREMOVE));
        EXPECT_EQ(TakenBy(w.window), 0) << "the second window's emergency was never called for";
        End(w.window, 1);
    });
    EXPECT_EQ(View(ConfigPrinter::kPrinter), 0);
    EXPECT_TRUE(driver.Done()) << driver.Report();
    EXPECT_EQ(inner, 0);
}

// One status window on a thread of its own, open until the test ends it;
// asked to, it calls for its printer's emergency while it pumps.
struct WindowThread {
    DetailWatchTest* test = nullptr;
    int printer = 0;
    HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE callForEmergency = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE emergencyTaken = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE end = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = nullptr;
    HWND window = nullptr;
    int result = -1;
    std::string report;

    ~WindowThread() {
        for (HANDLE h : {opened, callForEmergency, emergencyTaken, end, thread})
            if (h) CloseHandle(h);
    }
    static bool Set(HANDLE event) { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

    static unsigned __stdcall Run(void* argument) {
        auto& run = *static_cast<WindowThread*>(argument);
        EmergencyWatch watch;
        ModalDriver driver(90000);
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& w) {
            run.window = w.window;
            SetEvent(run.opened);
            PumpWindowUntil(w.window, [&] {
                if (TakenBy(w.window) > 0) SetEvent(run.emergencyTaken);
                else if (Set(run.callForEmergency)) CallForEmergency(kPrinters[run.printer]);
                return Set(run.end);
            }, 90000);
            run.test->End(w.window, run.printer);
        });
        run.result = run.test->View(kPrinters[run.printer]);
        if (!driver.Done()) run.report = driver.Report();
        return 0;
    }
    bool Start(DetailWatchTest* owner, int which) {
        test = owner;
        printer = which;
        thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, Run, this, 0, nullptr));
        return thread && WaitForSingleObject(opened, kBound) == WAIT_OBJECT_0;
    }
    bool Ended() {
        SetEvent(end);
        return WaitForSingleObject(thread, kBound) == WAIT_OBJECT_0;
    }
};

TEST_F(DetailWatchTest, AfterTwoLaterWindowsEndedTheFirstsEmergencyReachesTheFirst) {
    WindowThread first, second, third;
    ASSERT_TRUE(first.Start(this, 0));
    ASSERT_TRUE(second.Start(this, 1));
    ASSERT_TRUE(third.Start(this, 2));
    // The second ends before the third.
    ASSERT_TRUE(second.Ended());
    ASSERT_TRUE(third.Ended());
    SetEvent(first.callForEmergency);
    EXPECT_EQ(WaitForSingleObject(first.emergencyTaken, kBound), static_cast<DWORD>(WAIT_OBJECT_0))
        << "the first window took its emergency";
    ASSERT_TRUE(first.Ended());
    for (WindowThread* run : {&first, &second, &third}) {
        EXPECT_EQ(run->result, 0);
        EXPECT_TRUE(run->report.empty()) << run->report;
    }
    EXPECT_EQ(TakenBy(second.window) + TakenBy(third.window), 0);
}

}  // namespace
