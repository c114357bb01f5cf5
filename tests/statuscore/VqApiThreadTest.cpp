// The binding used from several threads at once: first users, the last
// release and a new user meeting it, on a library whose calls the test
// holds midway (gate/Gate.h); a holder whose printer keeps its opens
// waiting; two callers asking one printer at once.
#include <gtest/gtest.h>
#include <windows.h>
#include <memory>
#include <string>
#include <vector>
#include "ConfigPrinter.h"
#include "TestSupport.h"
#include "ThreadTestSupport.h"
#include "VqApiTestSupport.h"
#include "statuscore/PrinterDriverInfo.h"
#include "statuscore/VqApi.h"

namespace {

// Time given to a thread to show a fault that the binding must not let
// happen; only the faulty binding is ever that quick.
constexpr DWORD kChanceToFail = 2000;

TEST_F(VqApiTest, FirstUsersOnSeveralThreadsLoadAndInitialiseTheLibraryOnce) {
    GateControl gate(kGateVqLibrary);
    ASSERT_TRUE(gate.Loaded());
    UseLibrary(kGateVqLibrary);
    gate.Hold("VQInitialize");

    constexpr int kThreads = 6;
    volatile LONG started = 0, enabled = 0, built = 0;
    Event allStarted, allBuilt, release;
    std::vector<std::unique_ptr<TestThread>> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.push_back(std::make_unique<TestThread>([&] {
            if (InterlockedIncrement(&started) == kThreads) allStarted.Set();
            CVqApi vq;
            if (vq.IsEnable()) InterlockedIncrement(&enabled);
            if (InterlockedIncrement(&built) == kThreads) allBuilt.Set();
            release.Wait();
        }));
    ASSERT_TRUE(gate.WaitHeld()) << "one thread is inside VQInitialize";
    ASSERT_TRUE(allStarted.Wait());
    const bool initialisedAgain = gate.WaitCount("VQInitialize", 0, 2, kChanceToFail);
    gate.Release();
    ASSERT_TRUE(allBuilt.Wait());
    EXPECT_FALSE(initialisedAgain) << "a second thread initialised the library while the first did";
    EXPECT_EQ(gate.Count("VQInitialize"), 1);
    EXPECT_EQ(enabled, kThreads);
    EXPECT_EQ(VqApiBase().GetUseCount(), kThreads);

    // All holders go at once: one release, one unload.
    release.Set();
    for (auto& thread : threads) EXPECT_TRUE(thread->Join());
    EXPECT_EQ(gate.Count("VQRelease"), 1);
    EXPECT_EQ(VqApiBase().GetUseCount(), 0);
    EXPECT_EQ(VqApiBase().GetModule(), nullptr);
    EXPECT_FALSE(VqApiBase().IsEnable());
}

TEST_F(VqApiTest, ANewUserWaitsForTheLastReleaseUnderWayAndLoadsAnew) {
    GateControl gate(kGateVqLibrary);
    ASSERT_TRUE(gate.Loaded());
    UseLibrary(kGateVqLibrary);
    CVqApi* last = new CVqApi;
    ASSERT_TRUE(last->IsEnable());
    gate.Hold("VQRelease");
    TestThread releasing([&] { delete last; });
    ASSERT_TRUE(gate.WaitHeld()) << "the last holder is releasing the library";

    Event started, built, finish;
    int enabled = -1, closed = 1;
    TestThread newcomer([&] {
        started.Set();
        CVqApi vq;
        enabled = vq.IsEnable();
        built.Set();
        finish.Wait();
        closed = vq.VQCloseChannel(1);
    });
    ASSERT_TRUE(started.Wait());
    const bool tookTheGoingBinding = built.Wait(kChanceToFail);
    gate.Release();
    EXPECT_TRUE(releasing.Join());
    ASSERT_TRUE(built.Wait());
    EXPECT_FALSE(tookTheGoingBinding) << "the new user was built on a binding being released";
    EXPECT_EQ(enabled, 1);
    EXPECT_TRUE(VqApiBase().IsEnable()) << "loaded and initialised anew for the new user";
    EXPECT_NE(VqApiBase().GetModule(), nullptr);
    EXPECT_EQ(VqApiBase().GetUseCount(), 1);
    EXPECT_EQ(gate.Count("VQInitialize"), 2);

    finish.Set();
    EXPECT_TRUE(newcomer.Join());
    EXPECT_EQ(closed, 0) << "the new user's calls reach the library";
    EXPECT_EQ(gate.Count("VQCloseChannel"), 1);
    EXPECT_EQ(gate.Count("VQRelease"), 2);
}

// The print system's opens of one printer, counted, and kept waiting while
// the test holds them (a print server that does not answer).
namespace heldopens {
const wchar_t* g_printer = L"";
volatile LONG g_opens = 0;
const HANDLE g_entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
const HANDLE g_letGo = CreateEventW(nullptr, TRUE, TRUE, nullptr);

void Seam(const wchar_t* name) {
    if (!name || _wcsicmp(name, g_printer) != 0) return;
    InterlockedIncrement(&g_opens);
    SetEvent(g_entered);
    WaitForSingleObject(g_letGo, 120000);
}

class Scope {
public:
    explicit Scope(const wchar_t* printer) {
        g_printer = printer;
        g_opens = 0;
        ResetEvent(g_entered);
        ResetEvent(g_letGo);
        m_previous = SetPrinterOpenSeam(&Seam);
    }
    ~Scope() {
        SetEvent(g_letGo);
        SetPrinterOpenSeam(m_previous);
    }
    bool WaitEntered() { return WaitForSingleObject(g_entered, kThreadWait) == WAIT_OBJECT_0; }
    void LetGo() { SetEvent(g_letGo); }
    LONG Opens() const { return g_opens; }

private:
    PrinterOpenSeam m_previous = nullptr;
};
}  // namespace heldopens

// A printer of a driver of its own, whose setup data names the simulated
// printer's library, where the config printer's driver names another.
const wchar_t kBindDriver[] = L"QZ Status Bind Model";
const wchar_t kBindPrinter[] = L"QZ Status Bind Printer";

std::string Narrowed(const std::wstring& text) { return std::string(text.begin(), text.end()); }

bool InstallBindPrinter() {
    const std::string text = "[Install]\r\nREGPATH=D,\"HKEY_LOCAL_MACHINE\\Software\\VEXOR\\QTM3\\Driver\\" +
                             Narrowed(kBindDriver) + "\"\r\nREGENTER=D,\"ModelID\",\"QZ-B\"\r\n" +
                             "REGENTER=D,\"InstallPath\",\"" + Narrowed(ProgramFolderFile(L"")) + "\"\r\n" +
                             "REGENTER=D,\"VQAPI32\",\"" + Narrowed(kVqLibrary) + "\"\r\n";
    return WriteBytes(TestDriverDirectory() + L"\\QZSCBIND.SAD", text) &&
           InstallTestPrinter({kBindDriver, kBindPrinter, L"QZSCBIND.DAT", L"QZSCBIND.SAD", L"", ""});
}

// A holder's library is found outside the binding's lock: while the opens
// of one holder's printer keep it waiting, a holder of another printer
// loads and starts the binding; the first, let go, takes the library now
// loaded and loads nothing of its own. A holder built while the library
// is loaded opens no printer.
TEST_F(VqApiTest, AHolderWhosePrinterKeepsItWaitingHoldsUpNoOtherHolder) {
    ASSERT_TRUE(InstallBindPrinter());
    UseLibrary(kVqPartialLibrary);
    FallbackLibrary fallback(false);
    Script(kTwoPrinters);
    heldopens::Scope opens(ConfigPrinter::kPrinter);

    Event heldBuilt, otherBuilt, finish;
    int heldEnabled = -1, otherEnabled = -1;
    TestThread held([&] {
        CVqApi vq(ConfigPrinter::kPrinter);
        heldEnabled = vq.IsEnable();
        heldBuilt.Set();
        finish.Wait();
    });
    ASSERT_TRUE(opens.WaitEntered()) << "the held printer is being opened";
    TestThread other([&] {
        CVqApi vq(kBindPrinter);
        otherEnabled = vq.IsEnable();
        otherBuilt.Set();
        finish.Wait();
    });
    const bool builtMeanwhile = otherBuilt.Wait();
    const bool heldStillWaiting = !heldBuilt.Wait(0);
    opens.LetGo();
    ASSERT_TRUE(heldBuilt.Wait());
    EXPECT_TRUE(builtMeanwhile) << "the other holder waited for the held printer's opens";
    EXPECT_TRUE(heldStillWaiting);
    EXPECT_EQ(otherEnabled, 1);
    EXPECT_EQ(heldEnabled, 1) << "the library loaded meanwhile serves the held holder";
    EXPECT_EQ(VqApiBase().GetModule(), GetModuleHandleW(kVqLibrary));
    EXPECT_EQ(Count((std::string(kVqLogName) + " library loaded").c_str()), 1);
    EXPECT_EQ(Count((std::string(kVqPartialLogName) + " library loaded").c_str()), 0)
        << "the held printer's library was loaded over the one in use";
    EXPECT_EQ(Count(" VQInitialize "), 1);

    const LONG opened = opens.Opens();
    {
        CVqApi again(ConfigPrinter::kPrinter);
        CVqApiChannel channel(VQ_KIND_PRINTER, ConfigPrinter::kPrinter, 4, kVqStatusMode);
        EXPECT_TRUE(again.IsEnable());
        EXPECT_EQ(channel.IsSelected(), 1);
    }
    EXPECT_EQ(opens.Opens(), opened) << "a holder built while the library is loaded opened its printer";

    finish.Set();
    EXPECT_TRUE(held.Join());
    EXPECT_TRUE(other.Join());
}

// Waits until the call log holds `count` lines with that text.
bool WaitForLines(const CallLog& log, const char* part, int count) {
    const DWORD start = GetTickCount();
    while (log.Count(part) < count) {
        if (GetTickCount() - start > kThreadWait) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return true;
}

// Two callers asking one printer at once are both inside the library (no
// caller waits for another's call), both get its answer, and the answer
// kept first is the one entry: the list the first was handed stays.
TEST_F(VqApiTest, TwoCallersAskingOneNewNameBothGetItsAnswerAndOneEntryIsKept) {
    // Device ids stay for the process: no other test asks this name.
    const wchar_t kAsked[] = L"QZ Status Asked Twice";
    Script(
        "[printer QZ Status Asked Twice]\ndeviceid MFG:VX;MDL:QZ-T;\nchannel 0x10000005 0x0007\nchannel 4 0x0004\n"
        "hold VQGetDeviceID:data Local\\QzscTwiceDeviceId\nhold VQGetAvailableChannel:data Local\\QzscTwiceList\n");
    const HANDLE idHeld = CreateEventW(nullptr, TRUE, FALSE, L"Local\\QzscTwiceDeviceId");
    const HANDLE listHeld = CreateEventW(nullptr, TRUE, FALSE, L"Local\\QzscTwiceList");
    ASSERT_NE(idHeld, nullptr);
    ASSERT_NE(listHeld, nullptr);
    CVqApi vq;
    ASSERT_TRUE(vq.IsEnable());

    struct Answer {
        CRefString deviceId;
        int result = 1;
        int count = 0;
        const VqChannelRecord* list = nullptr;
    };
    Answer answers[2];
    std::vector<std::unique_ptr<TestThread>> callers;
    for (Answer& answer : answers)
        callers.push_back(std::make_unique<TestThread>([&answer, &kAsked] {
            answer.deviceId = VqApiBase().VQGetDeviceID(VQ_KIND_PRINTER, kAsked, &answer.result);
            answer.count = VqApiBase().VQGetAvailableChannel(VQ_KIND_PRINTER, kAsked, &answer.list);
        }));
    const bool bothAskedId = WaitForLines(Log(), "VQGetDeviceID held until", 2);
    SetEvent(idHeld);
    const bool bothAskedList = WaitForLines(Log(), "VQGetAvailableChannel held until", 2);
    SetEvent(listHeld);
    for (auto& caller : callers) EXPECT_TRUE(caller->Join());
    CloseHandle(idHeld);
    CloseHandle(listHeld);

    EXPECT_TRUE(bothAskedId) << "one caller waited for the other's device-id call";
    EXPECT_TRUE(bothAskedList) << "one caller waited for the other's listing";
    for (const Answer& answer : answers) {
        EXPECT_EQ(Text(answer.deviceId), L"MFG:VX;MDL:QZ-T;");
        EXPECT_EQ(answer.result, 0);
        EXPECT_EQ(answer.count, 2);
    }
    ASSERT_NE(answers[0].list, nullptr);
    EXPECT_EQ(answers[1].list, answers[0].list) << "each caller was handed the one list kept";
    EXPECT_EQ(answers[0].list[0].channelId, 0x10000005u);
    EXPECT_EQ(answers[0].list[1].channelId, 4u);
    const CVqApiBase::CacheEntries entries = VqApiBase().CountCacheEntries(VQ_KIND_PRINTER, kAsked);
    EXPECT_EQ(entries.deviceIds, 1);
    EXPECT_EQ(entries.channelLists, 1);
    const VqChannelRecord* again = nullptr;
    EXPECT_EQ(VqApiBase().VQGetAvailableChannel(VQ_KIND_PRINTER, kAsked, &again), 2);
    EXPECT_EQ(again, answers[0].list);
    EXPECT_EQ(Count("VQGetAvailableChannel kind=1 name=QZ Status Asked Twice buffer=no"), 2) << "asked once each";
}

}  // namespace

