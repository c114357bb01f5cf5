// The binding used from several threads at once: first users, the last
// release and a new user meeting it, on a library whose calls the test
// holds midway (gate/Gate.h).
#include <gtest/gtest.h>
#include <windows.h>
#include <memory>
#include <vector>
#include "ThreadTestSupport.h"
#include "VqApiTestSupport.h"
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

}  // namespace
