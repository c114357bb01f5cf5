// The watchdog: its emergency procedure after each silent period, the
// status results and period changes that hold it off, and its stop, which
// waits a bounded time for a procedure that waits on the stopping thread.
// Everything is awaited on events with generous bounds.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "statuswindow/WatchDog.h"

namespace {

constexpr DWORD kBound = 30000;
// How early a wait on a period may end, by the tick count's steps.
constexpr DWORD kTickSlack = 50;

// What the emergency procedure does and saw; the procedure is a plain
// function, as the status window's is.
struct Emergency {
    enum Mode { kCount, kBlock, kSendToOwner, kStopItself };
    Mode mode = kCount;
    HANDLE called = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    volatile LONG calls = 0;
    std::vector<DWORD> ticks;  // written by the watchdog thread before it signals
    HANDLE thread = nullptr;
    HWND owner = nullptr;
    CWatchDog* dog = nullptr;
    std::vector<HWND> watched;  // what each call was handed

    ~Emergency() {
        for (HANDLE h : {called, release, done, thread})
            if (h) CloseHandle(h);
    }
};
Emergency* g_emergency = nullptr;
// The window a watch is started for; the watchdog only hands it on.
const HWND kWatched = reinterpret_cast<HWND>(0x1234);

void Procedure(HWND watched) {
    Emergency& e = *g_emergency;
    e.watched.push_back(watched);
    if (!e.thread) DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &e.thread, SYNCHRONIZE,
                                   FALSE, 0);
    e.ticks.push_back(GetTickCount());
    InterlockedIncrement(&e.calls);
    SetEvent(e.called);
    switch (e.mode) {
        case Emergency::kCount: break;
        case Emergency::kBlock: WaitForSingleObject(e.release, 60000); break;
        case Emergency::kSendToOwner: SendMessageW(e.owner, WM_APP, 0, 0); break;
        case Emergency::kStopItself: e.dog->Shutdown(); break;
    }
    SetEvent(e.done);
}

class WatchDogTest : public ::testing::Test {
protected:
    void SetUp() override { g_emergency = &m_emergency; }
    void TearDown() override { g_emergency = nullptr; }
    bool Called() { return WaitForSingleObject(m_emergency.called, kBound) == WAIT_OBJECT_0; }
    LONG Calls() const { return InterlockedCompareExchange(const_cast<volatile LONG*>(&m_emergency.calls), 0, 0); }
    // A name of this process's own, so that no other test's event is met.
    std::wstring Name(const wchar_t* part) const {
        return std::wstring(L"\\\\qz\\") + part + L"-" + std::to_wstring(GetCurrentProcessId());
    }

    Emergency m_emergency;
};

TEST(WatchDogEvent, NamedAfterThePrinterWithSlashes) {
    const struct {
        const wchar_t* name;
        const wchar_t* event;
    } cases[] = {
        {L"\\\\srv\\A", L"WatchDogPeriodEvent_//srv/A"},
        {L"//srv/A", L"WatchDogPeriodEvent_//srv/A"},
        {L"Printer", L"WatchDogPeriodEvent_Printer"},
        {L"", L"WatchDogPeriodEvent_"},
        {nullptr, L"WatchDogPeriodEvent_"},
    };
    for (const auto& c : cases) EXPECT_STREQ(CWatchDog::EventName(c.name), c.event);
}

TEST_F(WatchDogTest, EachSilentPeriodCallsTheProcedure) {
    CWatchDog dog;
    dog.SetPeriodSecond(1);
    dog.Wakeup(Name(L"silent").c_str(), Procedure, kWatched);
    ASSERT_TRUE(dog.IsRunning());
    ASSERT_TRUE(dog.HasEvent());
    const DWORD start = GetTickCount();
    for (int call = 0; call < 3; ++call) ASSERT_TRUE(Called()) << call;
    dog.Shutdown();
    EXPECT_TRUE(dog.LastStopEnded());
    ASSERT_GE(m_emergency.ticks.size(), 3u);
    EXPECT_GE(m_emergency.ticks[0] - start + kTickSlack, 1000u);
    for (size_t i = 1; i < 3; ++i) EXPECT_GE(m_emergency.ticks[i] - m_emergency.ticks[i - 1] + kTickSlack, 1000u) << i;
    const LONG calls = Calls();
    EXPECT_EQ(WaitForSingleObject(m_emergency.called, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(Calls(), calls) << "none after the stop";
    EXPECT_FALSE(dog.IsRunning());
    EXPECT_EQ(dog.GetPeriod(), CWatchDog::kDefaultPeriod);
    EXPECT_EQ(m_emergency.watched, std::vector<HWND>(m_emergency.watched.size(), kWatched))
        << "each call is handed the watched window";
}

TEST_F(WatchDogTest, ResultsInsideThePeriodHoldItOff) {
    CWatchDog dog;
    dog.SetPeriodSecond(2);
    dog.Wakeup(Name(L"results").c_str(), Procedure, kWatched);
    // A result every fifth of a second for three seconds: any call must
    // come a whole period after the last result before it.
    std::vector<DWORD> results;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 3000) {
        dog.IncrementCounter();
        results.push_back(GetTickCount());
        WaitForSingleObject(m_emergency.called, 200);
    }
    ASSERT_TRUE(Called()) << "a call once the results stop";
    dog.Shutdown();
    for (DWORD call : m_emergency.ticks) {
        DWORD last = 0;
        for (DWORD result : results)
            if (static_cast<LONG>(call - result) >= 0) last = result;
        EXPECT_GE(call - last + kTickSlack, 2000u) << "a call " << call - last << " ms after a result";
    }
}

TEST_F(WatchDogTest, ANewPeriodEndsTheWaitUnderWay) {
    CWatchDog dog;
    dog.Wakeup(Name(L"period").c_str(), Procedure, kWatched);
    EXPECT_EQ(dog.GetPeriod(), CWatchDog::kDefaultPeriod);
    // Three minutes would pass the bound; the new period wakes the thread.
    dog.SetPeriodSecond(1);
    EXPECT_TRUE(Called());
    dog.Shutdown();
}

TEST_F(WatchDogTest, TheStopLeavesAProcedureThatWaitsOnTheStoppingThread) {
    m_emergency.mode = Emergency::kBlock;
    CWatchDog dog(1000);
    dog.SetPeriodSecond(1);
    dog.Wakeup(Name(L"blocked").c_str(), Procedure, kWatched);
    ASSERT_TRUE(Called());
    const DWORD start = GetTickCount();
    dog.Shutdown();
    const DWORD took = GetTickCount() - start;
    EXPECT_FALSE(dog.LastStopEnded());
    EXPECT_GE(took + kTickSlack, 1000u) << "it waited its bound";
    EXPECT_LT(took, kBound) << "and no longer";
    EXPECT_EQ(dog.GetPeriod(), CWatchDog::kDefaultPeriod);
    EXPECT_EQ(dog.GetThread(), nullptr);
    // Released, the thread ends without a further call.
    SetEvent(m_emergency.release);
    ASSERT_NE(m_emergency.thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(m_emergency.thread, kBound), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(Calls(), 1);
    // The object can watch again.
    m_emergency.mode = Emergency::kCount;
    dog.SetPeriodSecond(1);
    dog.Wakeup(Name(L"again").c_str(), Procedure, kWatched);
    EXPECT_TRUE(Called());
    dog.Shutdown();
    EXPECT_TRUE(dog.LastStopEnded());
}

TEST_F(WatchDogTest, TheStopHandsOnWhatTheProcedureSends) {
    // The procedure sends to a window of the stopping thread; the stop
    // serves it and the thread ends within its bound.
    HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    m_emergency.mode = Emergency::kSendToOwner;
    m_emergency.owner = owner;
    CWatchDog dog(kBound);
    dog.SetPeriodSecond(1);
    dog.Wakeup(Name(L"sends").c_str(), Procedure, kWatched);
    ASSERT_TRUE(Called());
    dog.Shutdown();
    EXPECT_TRUE(dog.LastStopEnded());
    EXPECT_EQ(WaitForSingleObject(m_emergency.done, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(Calls(), 1);
    DestroyWindow(owner);
}

TEST_F(WatchDogTest, AStopOnTheWatchdogsOwnThreadWaitsForNothing) {
    m_emergency.mode = Emergency::kStopItself;
    CWatchDog dog;
    m_emergency.dog = &dog;
    dog.SetPeriodSecond(1);
    dog.Wakeup(Name(L"itself").c_str(), Procedure, kWatched);
    ASSERT_EQ(WaitForSingleObject(m_emergency.done, kBound), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_FALSE(dog.LastStopEnded());
    ASSERT_NE(m_emergency.thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(m_emergency.thread, kBound), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(Calls(), 1);
}

TEST_F(WatchDogTest, WithoutItsEventItSleepsSecondBySecond) {
    // An object of another kind holds the event's name.
    const std::wstring name = Name(L"noevent");
    HANDLE squatter = CreateMutexW(nullptr, FALSE, CWatchDog::EventName(name.c_str()));
    ASSERT_NE(squatter, nullptr);
    CWatchDog dog;
    dog.SetPeriodSecond(1);
    dog.Wakeup(name.c_str(), Procedure, kWatched);
    EXPECT_FALSE(dog.HasEvent());
    EXPECT_TRUE(Called());
    EXPECT_TRUE(Called());
    dog.Shutdown();
    EXPECT_TRUE(dog.LastStopEnded()) << "noticed within a second";
    CloseHandle(squatter);
}

TEST(WatchDogWithoutThread, ShutdownOnlyResets) {
    CWatchDog dog;
    dog.SetPeriodSecond(45);
    dog.IncrementCounter();
    dog.IncrementCounter();
    EXPECT_EQ(dog.GetCounter(), 2);
    EXPECT_EQ(dog.GetPeriod(), 45u);
    dog.SetPeriodSecond(30);
    EXPECT_EQ(dog.GetCounter(), 0) << "a new period counts anew";
    dog.IncrementCounter();
    dog.Shutdown();
    EXPECT_EQ(dog.GetPeriod(), CWatchDog::kDefaultPeriod);
    EXPECT_EQ(dog.GetCounter(), 0);
    EXPECT_FALSE(dog.IsRunning());
    EXPECT_TRUE(dog.LastStopEnded());
}

}  // namespace
