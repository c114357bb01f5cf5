/*
 * Counts calls by name and id and can block one chosen call until the test releases it. The
 * library's threads come through Pass while the test's thread uses the Gate_ functions; both sides
 * share the globals under g_lock and wake each other through g_changed. A test arms Gate_Hold
 * before the call is made, waits in Gate_WaitHeld, acts, then calls Gate_Release.
 * Gate_WaitHolderGone is answered from DllMain, when the thread that was held detaches.
 */
#include "Gate.h"
#include <cstring>

namespace {

struct Counter {
    char call[32];
    DWORD id;
    LONG count;
};

// An empty name marks a free slot, and only Gate_Reset frees slots. With all 64 taken, a new name
// and id pair goes uncounted, though it can still be held.
constexpr int kCounters = 64;
constexpr DWORD kLongestHold = 60000;

CRITICAL_SECTION g_lock;
CONDITION_VARIABLE g_changed = CONDITION_VARIABLE_INIT;
Counter g_counters[kCounters];
char g_holdCall[32];
DWORD g_holdId = 0;
bool g_held = false;
bool g_released = true;
bool g_holderGone = false;
DWORD g_holderThread = 0;

// Compares 31 characters, as many as the copies into the 32-byte fields keep, so a longer name
// still matches its shortened copy.
bool Same(const char* a, const char* b) { return strncmp(a, b, sizeof(Counter::call) - 1) == 0; }

Counter* Find(const char* call, DWORD id, bool add) {
    for (Counter& c : g_counters)
        if (c.call[0] && c.id == id && Same(c.call, call)) return &c;
    if (!add) return nullptr;
    for (Counter& c : g_counters)
        if (!c.call[0]) {
            strncpy(c.call, call, sizeof(c.call) - 1);
            c.id = id;
            return &c;
        }
    return nullptr;
}

// Waits under the lock until the condition holds or the time is up.
template <class Condition>
bool WaitFor(Condition condition, DWORD milliseconds) {
    const DWORD start = GetTickCount();
    while (!condition()) {
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // is 32 ms.
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= milliseconds) return false;
        // Sleeping gives up the lock so that other threads can change the state. A wake-up may
        // concern another condition, so the loop tests again and sleeps only for what remains: 700
        // ms of 1000 after 300.
        SleepConditionVariableCS(&g_changed, &g_lock, milliseconds - elapsed);
    }
    return true;
}

}  // namespace

void gate::Pass(const char* call, DWORD id) {
    EnterCriticalSection(&g_lock);
    if (Counter* c = Find(call, id, true)) ++c->count;
    bool hold = g_holdCall[0] && g_holdId == id && Same(g_holdCall, call);
    if (hold) {
        // Clearing the name makes the hold good for one call; the next call of the same name runs
        // through.
        g_holdCall[0] = 0;
        g_held = true;
        g_holderThread = GetCurrentThreadId();
    }
    WakeAllConditionVariable(&g_changed);
    // The held call goes on by itself after a minute if no release comes.
    if (hold) WaitFor([] { return g_released; }, kLongestHold);
    LeaveCriticalSection(&g_lock);
}

extern "C" {

void WINAPI Gate_Hold(const char* call, DWORD id) {
    EnterCriticalSection(&g_lock);
    strncpy(g_holdCall, call, sizeof(g_holdCall) - 1);
    g_holdId = id;
    g_held = g_holderGone = g_released = false;
    g_holderThread = 0;
    LeaveCriticalSection(&g_lock);
}

void WINAPI Gate_Release() {
    EnterCriticalSection(&g_lock);
    g_released = true;
    // Also disarms a hold that no call has reached yet.
    g_holdCall[0] = 0;
    WakeAllConditionVariable(&g_changed);
    LeaveCriticalSection(&g_lock);
}

BOOL WINAPI Gate_WaitHeld(DWORD milliseconds) {
    EnterCriticalSection(&g_lock);
    bool held = WaitFor([] { return g_held; }, milliseconds);
    LeaveCriticalSection(&g_lock);
    return held;
}

BOOL WINAPI Gate_WaitHolderGone(DWORD milliseconds) {
    EnterCriticalSection(&g_lock);
    bool gone = WaitFor([] { return g_holderGone; }, milliseconds);
    LeaveCriticalSection(&g_lock);
    return gone;
}

LONG WINAPI Gate_Count(const char* call, DWORD id) {
    EnterCriticalSection(&g_lock);
    Counter* c = Find(call, id, false);
    LONG count = c ? c->count : 0;
    LeaveCriticalSection(&g_lock);
    return count;
}

BOOL WINAPI Gate_WaitCount(const char* call, DWORD id, LONG count, DWORD milliseconds) {
    EnterCriticalSection(&g_lock);
    bool reached = WaitFor(
        [&] {
            Counter* c = Find(call, id, false);
            return c && c->count >= count;
        },
        milliseconds);
    LeaveCriticalSection(&g_lock);
    return reached;
}

void WINAPI Gate_Reset() {
    EnterCriticalSection(&g_lock);
    memset(g_counters, 0, sizeof(g_counters));
    g_holdCall[0] = 0;
    g_held = g_holderGone = false;
    // A call still held at the reset is let go as well.
    g_released = true;
    g_holderThread = 0;
    WakeAllConditionVariable(&g_changed);
    LeaveCriticalSection(&g_lock);
}

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) InitializeCriticalSection(&g_lock);
    if (reason == DLL_THREAD_DETACH) {
        EnterCriticalSection(&g_lock);
        // The detach notice runs on the ending thread itself, so its own id can be compared with
        // the holder's.
        if (g_holderThread == GetCurrentThreadId()) {
            g_holderGone = true;
            WakeAllConditionVariable(&g_changed);
        }
        LeaveCriticalSection(&g_lock);
    }
    return TRUE;
}
