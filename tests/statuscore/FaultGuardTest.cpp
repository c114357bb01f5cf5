// The guard around calls into outside code: a fault below it ends the call,
// not the process; an exception handled below it never reaches it.
#include <gtest/gtest.h>
#include <windows.h>
#include "statuscore/FaultGuard.h"

namespace {

// Address 16 lies in the lowest page, which Windows keeps unmapped, so the write faults. The
// volatile accesses keep the compiler from dropping it, and noinline keeps the fault in a function
// below the guard.
__attribute__((noinline)) void WriteToLowAddress() {
    int* volatile target = reinterpret_cast<int*>(static_cast<uintptr_t>(16));
    *static_cast<volatile int*>(target) = 1;
}

TEST(FaultGuardTest, FaultsAndRaisedExceptionsEndOnlyTheCall) {
    struct Case {
        const char* name;
        void (*call)();
        DWORD code;
    };
    const Case cases[] = {
        {"access violation", [] { WriteToLowAddress(); }, EXCEPTION_ACCESS_VIOLATION},
        {"raised, continuable", [] { RaiseException(0xE0000001, 0, 0, nullptr); }, 0xE0000001},
        {"raised, not continuable", [] { RaiseException(0xE0000002, EXCEPTION_NONCONTINUABLE, 0, nullptr); },
         0xE0000002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ends at 1 when the call was entered but nothing after the fault ran; 2 would mean that
        // execution went on behind it.
        volatile int reached = 0;
        EXPECT_FALSE(RunGuarded([&] {
            reached = 1;
            c.call();
            reached = 2;
        }));
        EXPECT_EQ(reached, 1);
        EXPECT_EQ(FaultGuard::LastExceptionCode(), c.code);
    }
    // The first argument is the result for a call that faults; a call that ends normally gives its
    // own 7.
    EXPECT_EQ(GuardedResult(-99, [] { return 7; }), 7);
    EXPECT_EQ(GuardedResult(-99, [] {
                  WriteToLowAddress();
                  return 7;
              }),
              -99);
}

TEST(FaultGuardTest, AnExceptionHandledBelowTheGuardDoesNotReachIt) {
    int inner = 0;
    bool outer = RunGuarded([&] {
        // 2 stands for a fault caught by the inner guard. The outer one must still report success,
        // as its own call ran to the end.
        inner = RunGuarded([] { WriteToLowAddress(); }) ? 1 : 2;
    });
    EXPECT_TRUE(outer);
    EXPECT_EQ(inner, 2);
}

// Counted up by all threads at once, hence the interlocked increment.
LONG g_faults = 0;

DWORD WINAPI FaultFiftyTimes(void*) {
    for (int i = 0; i < 50; ++i)
        if (!RunGuarded([] { WriteToLowAddress(); })) InterlockedIncrement(&g_faults);
    return 0;
}

TEST(FaultGuardTest, GuardsOfManyThreadsDoNotMeet) {
    constexpr int kThreads = 8;
    HANDLE threads[kThreads];
    for (HANDLE& thread : threads) thread = CreateThread(nullptr, 0, FaultFiftyTimes, nullptr, 0, nullptr);
    // All threads must be done before the count is read: 8 x 50 = 400 faults, each caught on its
    // own thread.
    WaitForMultipleObjects(kThreads, threads, TRUE, 60000);
    for (HANDLE thread : threads) CloseHandle(thread);
    EXPECT_EQ(g_faults, kThreads * 50);
}

}  // namespace
