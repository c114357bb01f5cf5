// The test library that throws and catches, kept loaded as a library the
// spooler holds: nothing is given back as the process ends, when the exit
// has killed the other threads wherever they were.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <iterator>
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
