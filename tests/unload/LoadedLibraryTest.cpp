// The test library that throws and catches, kept loaded as a library the
// spooler holds: what its runtime took for a thread goes with the thread,
// and nothing is given back as the process ends, when the exit has killed
// the other threads wherever they were.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <string>
#include <vector>

#include "UnloadSupport.h"
#include "base/Owners.h"
#include "host/PrinterInstall.h"
#include "watcher/Watcher.h"

namespace {

using ThrowAndCatchFn = int(WINAPI*)(int);

std::wstring Thrower() { return ProgramFolder() + L"QZUNLOAD.DLL"; }

ThrowAndCatchFn ThrowAndCatchOf(HMODULE library) {
    return reinterpret_cast<ThrowAndCatchFn>(reinterpret_cast<void*>(GetProcAddress(library, "ThrowAndCatch")));
}

ThrowAndCatchFn g_throwAndCatch = nullptr;

DWORD WINAPI CatchOnce(void*) { return static_cast<DWORD>(g_throwAndCatch(7)); }

// Threads one after the other, each catching an exception in the library
// and ending; false at the first that did not answer as the library does.
bool CatchOnThreads(int threads) {
    for (int i = 0; i < threads; ++i) {
        const HandleOwner thread(CreateThread(nullptr, 0, CatchOnce, nullptr, 0, nullptr));
        DWORD code = 0;
        if (!thread || WaitForSingleObject(thread.get(), 60 * 1000) != WAIT_OBJECT_0 ||
            !GetExitCodeThread(thread.get(), &code) || code != 7)
            return false;
    }
    return true;
}

TEST(LoadedThrower, AThreadsVariablesGoWhenItEnds) {
    const ModuleOwner library(LoadLibraryW(Thrower().c_str()));
    ASSERT_TRUE(library);
    g_throwAndCatch = ThrowAndCatchOf(library.get());
    ASSERT_NE(g_throwAndCatch, nullptr);
    // What the platform makes for the first threads is not the library's.
    ASSERT_TRUE(CatchOnThreads(50));
    const SIZE_T before = PrivateBytes();
    constexpr int kThreads = 2000;
    ASSERT_TRUE(CatchOnThreads(kThreads));
    const long long grown = static_cast<long long>(PrivateBytes()) - static_cast<long long>(before);
    // A thread's variables kept past its end: some 200 bytes a thread.
    EXPECT_LE(grown, 2 * kHeapStep) << kThreads << " threads";
    std::printf("[ threads  ] %d threads: private bytes %+lld\n", kThreads, grown);
}

// Run in a child process by the test below: the watcher loaded first, so
// that it is detached after the thrower, then the thrower, whose road takes
// its indexes; both stay loaded as the process ends.
TEST(LoadedThrower, DISABLED_ProcessEndsWithTheThrowerLoaded) {
    const HMODULE watcher = LoadLibraryW((ProgramFolder() + L"QZUNWTCH.DLL").c_str());
    ASSERT_NE(watcher, nullptr);
    auto watch = reinterpret_cast<WatchTakenIndexesFn>(
        reinterpret_cast<void*>(GetProcAddress(watcher, "WatchTakenIndexes")));
    ASSERT_NE(watch, nullptr);
    std::vector<DWORD> before = FreeTlsIndexList();
    const HMODULE library = LoadLibraryW(Thrower().c_str());
    ASSERT_NE(library, nullptr);
    const ThrowAndCatchFn throwAndCatch = ThrowAndCatchOf(library);
    ASSERT_NE(throwAndCatch, nullptr);
    ASSERT_EQ(throwAndCatch(7), 7);
    std::vector<DWORD> after = FreeTlsIndexList();
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    std::vector<DWORD> taken;
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(taken));
    ASSERT_FALSE(taken.empty()) << "the road took no index";
    ASSERT_TRUE(watch(taken.data(), static_cast<int>(taken.size())));
}

TEST(LoadedThrower, NothingIsGivenBackAsTheProcessEnds) {
    DWORD code = 0;
    ASSERT_TRUE(RunTestsInChildProcess(L"LoadedThrower.DISABLED_ProcessEndsWithTheThrowerLoaded", code));
    EXPECT_NE(code, kWatchedIndexFreed) << "the thrower gave its indexes back as the process ended";
    EXPECT_EQ(code, kWatchedIndexesTaken) << "the child's exit code";
}

}  // namespace
