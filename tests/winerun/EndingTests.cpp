// A test program whose tests end each in its own way, one chosen by a
// filter: the test of scripts/wine-run runs it as CTest runs the test
// programs and sees what a run that ends before its tests did reports.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <exception>
#include <string>

#include "tests/common/ChildTestsEnd.h"

namespace {

// Asked to, the program ends before its tests start.
const bool kEndsBeforeTests = [] {
    if (std::wcsstr(GetCommandLineW(), L" --end-before-tests")) std::exit(0);
    return false;
}();

// Returns 0 once the thread it was given has ended: the last thread of a
// process whose main thread died, as a library's worker would be.
DWORD WINAPI OutlivesTheThread(void* thread) {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return 0;
}

class Ending : public ::testing::Test {
protected:
    // Each frame keeps a buffer live across the call, so that the call can
    // be neither a jump nor a loop; the flag, which nothing sets, keeps the
    // compiler from proving that the recursion never ends.
    int Deeper(int depth) {
        volatile char frame[512];
        frame[depth % sizeof frame] = static_cast<char>(depth);
        if (m_bottom) return frame[0];
        return Deeper(depth + 1) + frame[depth % sizeof frame];
    }

    void RecurseBesideAThread() {
        HANDLE self = nullptr;
        ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, SYNCHRONIZE,
                                    FALSE, 0));
        const HANDLE other = CreateThread(nullptr, 0, OutlivesTheThread, self, 0, nullptr);
        ASSERT_NE(other, nullptr);
        CloseHandle(other);
        EXPECT_NE(Deeper(0), 1);
    }

    // This program again with a filter, its exit code.
    static DWORD RunChild(const char* filter) {
        wchar_t self[MAX_PATH] = {};
        const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
        if (length == 0 || length >= MAX_PATH) return ~0u;
        std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_brief=1 --gtest_filter=";
        for (const char* c = filter; *c; ++c) command += static_cast<wchar_t>(*c);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
            return ~0u;
        DWORD code = ~0u;
        if (WaitForSingleObject(process.hProcess, 120000) != WAIT_OBJECT_0 ||
            !GetExitCodeProcess(process.hProcess, &code))
            code = ~0u;
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return code;
    }

    volatile bool m_bottom = false;
};

TEST_F(Ending, Passes) {
    char file[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableA("TEST_PREMATURE_EXIT_FILE", file, MAX_PATH);
    std::printf("premature-exit file: %s\n", length ? file : "(none)");
}

TEST_F(Ending, Fails) { ADD_FAILURE() << "a failure of its own"; }

// Under Wine the overflow ends the thread alone, the process with the code
// of its last thread.
TEST_F(Ending, RecursesWithoutEnd) { EXPECT_NE(Deeper(0), 1); }

TEST_F(Ending, RecursesBesideAThread) { RecurseBesideAThread(); }

TEST_F(Ending, ReadsAddressZero) {
    volatile int* volatile nowhere = nullptr;
    EXPECT_NE(*nowhere, 1);
}

TEST_F(Ending, Aborts) { std::abort(); }

TEST_F(Ending, Terminates) { std::terminate(); }

TEST_F(Ending, ExitsWithZero) { std::exit(0); }

// A child run whose tests end leaves the parent's own end to be seen.
TEST_F(Ending, ChildPassesThenRecursion) {
    {
        const ChildTestsEnd child;
        EXPECT_EQ(RunChild("Ending.Passes"), 0u);
        EXPECT_FALSE(child.EndedEarly());
    }
    RecurseBesideAThread();
}

TEST_F(Ending, ChildEndsBeforeItsTests) {
    const ChildTestsEnd child;
    RunChild("Ending.RecursesBesideAThread");
    EXPECT_TRUE(child.EndedEarly());
}

}  // namespace
