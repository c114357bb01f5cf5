// A worker's start and end: the identity its starter hands it, which it
// holds as an impersonation token at the starter's level, no worker when
// that identity cannot be set or taken again, and a wait for its end that
// keeps its bound when the message wait fails.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>

#include "ThreadTestSupport.h"
#include "statuscore/WorkerThread.h"

namespace {

constexpr DWORD kGenerousWait = 10000;

// What a worker's entry saw of its own token.
struct Seen {
    Seen() : done(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Seen() { CloseHandle(done); }
    Seen(const Seen&) = delete;
    Seen& operator=(const Seen&) = delete;

    HANDLE done;
    volatile LONG ran = 0;
    bool token = false;
    TOKEN_TYPE type = TokenPrimary;
    SECURITY_IMPERSONATION_LEVEL level = SecurityAnonymous;
};

unsigned __stdcall LookAtToken(void* argument) {
    Seen& seen = *static_cast<Seen*>(argument);
    InterlockedExchange(&seen.ran, 1);
    HANDLE token = nullptr;
    if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) {
        seen.token = true;
        DWORD size = 0;
        GetTokenInformation(token, TokenType, &seen.type, sizeof seen.type, &size);
        GetTokenInformation(token, TokenImpersonationLevel, &seen.level, sizeof seen.level, &size);
        CloseHandle(token);
    }
    SetEvent(seen.done);
    return 0;
}

// A thread given to a caller, closed when this goes.
struct ThreadHandle {
    ~ThreadHandle() {
        if (handle) CloseHandle(handle);
    }
    HANDLE handle = nullptr;
};

TEST(WorkerStart, TheWorkerHoldsAnImpersonationTokenAtItsStartersLevel) {
    const struct {
        const char* name;
        bool impersonating;
        SECURITY_IMPERSONATION_LEVEL level;
    } cases[] = {
        {"identification", true, SecurityIdentification},
        {"impersonation", true, SecurityImpersonation},
        {"delegation", true, SecurityDelegation},
        {"the starter does not impersonate", false, SecurityAnonymous},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        ThreadHandle thread;
        {
            std::unique_ptr<SelfImpersonation> impersonation;
            if (c.impersonating) {
                impersonation.reset(new SelfImpersonation(c.level));
                ASSERT_TRUE(impersonation->On());
            }
            thread.handle = StartWorkerThread(LookAtToken, &seen);
        }
        ASSERT_NE(thread.handle, nullptr);
        ASSERT_TRUE(WaitForThreadEnd(thread.handle, kGenerousWait));
        EXPECT_EQ(seen.ran, 1);
        EXPECT_EQ(seen.token, c.impersonating);
        if (!c.impersonating) continue;
        EXPECT_EQ(seen.type, TokenImpersonation);
        EXPECT_EQ(seen.level, c.level);
    }
}

// The worker whose identity was refused, held by the test to see it end.
HANDLE g_refusedWorker = nullptr;
bool g_refuseStarter = false;

BOOL WINAPI RefuseIdentity(PHANDLE thread, HANDLE token) {
    const bool starter = thread != nullptr;
    if (starter != g_refuseStarter) return SetThreadToken(thread, token);
    DuplicateHandle(GetCurrentProcess(), starter ? *thread : GetCurrentThread(), GetCurrentProcess(),
                    &g_refusedWorker, SYNCHRONIZE, FALSE, 0);
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

// Wine's SetThreadToken refuses nothing that a starter could hand on.
TEST(WorkerStart, NoWorkerRunsWhoseIdentityCannotBeSetOrTakenAgain) {
    const WorkerConnectSeams refusing{nullptr, RefuseIdentity};
    const WorkerConnectSeams* previous = SetWorkerConnectSeams(&refusing);
    for (const bool starterRefused : {true, false}) {
        SCOPED_TRACE(starterRefused ? "the starter cannot set it" : "the worker cannot take it again");
        g_refuseStarter = starterRefused;
        g_refusedWorker = nullptr;
        Seen seen;
        {
            SelfImpersonation impersonation(SecurityImpersonation);
            ASSERT_TRUE(impersonation.On());
            EXPECT_EQ(StartWorkerThread(LookAtToken, &seen), nullptr);
        }
        ASSERT_NE(g_refusedWorker, nullptr) << "the identity was refused";
        EXPECT_EQ(WaitForSingleObject(g_refusedWorker, kGenerousWait), WAIT_OBJECT_0) << "the thread ends";
        CloseHandle(g_refusedWorker);
        EXPECT_EQ(seen.ran, 0) << "without running its entry";
    }
    SetWorkerConnectSeams(previous);
}

volatile LONG g_endWaits = 0;
// Set as the end waiter's first wait fails, and once WaitForThreadEnd has
// answered.
HANDLE g_waitFailed = nullptr;
HANDLE g_endAnswered = nullptr;

DWORD WINAPI FailFirstWait(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask, DWORD flags) {
    if (InterlockedIncrement(&g_endWaits) == 1) {
        SetEvent(g_waitFailed);
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    return MsgWaitForMultipleObjectsEx(count, handles, milliseconds, wakeMask, flags);
}

// Ends only after the end waiter's wait failed, and not before the waiter
// answered unless that takes a second: a wait that gave up at the failure
// answers while this still runs, one that waits on is answered by its end.
unsigned __stdcall EndsAfterTheFailedWait(void*) {
    WaitForSingleObject(g_waitFailed, kGenerousWait);
    WaitForSingleObject(g_endAnswered, 1000);
    return 0;
}

// Wine's message wait does not fail on a thread's handle.
TEST(WorkerEnd, AWaitThatFailsStillWaitsWithinItsBound) {
    const ThreadEndWait previous = SetThreadEndWait(FailFirstWait);
    g_endWaits = 0;
    g_waitFailed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_endAnswered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(g_waitFailed, nullptr);
    ASSERT_NE(g_endAnswered, nullptr);
    ThreadHandle thread;
    thread.handle = StartWorkerThread(EndsAfterTheFailedWait, nullptr);
    ASSERT_NE(thread.handle, nullptr);
    const bool ended = WaitForThreadEnd(thread.handle, kGenerousWait);
    SetEvent(g_endAnswered);
    EXPECT_TRUE(ended) << "the worker ends after the wait failed";
    EXPECT_GE(g_endWaits, 1);
    EXPECT_EQ(WaitForSingleObject(thread.handle, kGenerousWait), WAIT_OBJECT_0);
    SetThreadEndWait(previous);
    CloseHandle(g_waitFailed);
    CloseHandle(g_endAnswered);
}

}  // namespace
