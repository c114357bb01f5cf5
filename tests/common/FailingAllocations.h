// Allocations of the test program's own code that fail on request, to walk
// an operation through every allocation it makes: one allocation of the
// arming thread, counted from the arming, throws std::bad_alloc (the
// nothrow forms answer null). Libraries the program loads allocate their
// own way and are not touched.
//
// This header replaces the program's global allocation function: include
// it from one source file of a test program only.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace failing_allocations {

// The arming thread's id (0: none), read by every thread; the counts are
// that thread's alone.
inline std::atomic<DWORD> g_armedThread{0};
inline long g_seen = 0;
inline long g_failAt = -1;  // -1: count only
inline bool g_failed = false;

inline bool Due() {
    if (g_armedThread.load() != GetCurrentThreadId()) return false;
    if (g_seen++ != g_failAt) return false;
    g_failed = true;
    return true;
}

}  // namespace failing_allocations

// While it lives, allocation number failAt (from 0) of this thread fails;
// with -1 none fails and they are only counted.
class FailingAllocation {
public:
    explicit FailingAllocation(long failAt) {
        using namespace failing_allocations;
        g_seen = 0;
        g_failed = false;
        g_failAt = failAt;
        g_armedThread = GetCurrentThreadId();
    }
    ~FailingAllocation() { failing_allocations::g_armedThread = 0; }
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;

    long seen() const { return failing_allocations::g_seen; }
    bool failed() const { return failing_allocations::g_failed; }
};

void* operator new(std::size_t size) {
    if (failing_allocations::Due()) throw std::bad_alloc();
    if (void* block = std::malloc(size != 0 ? size : 1)) return block;
    throw std::bad_alloc();
}
