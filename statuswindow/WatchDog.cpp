/*
 * A worker thread waits one period at a time and calls the emergency procedure when the activity
 * counter reads the same after the wait as before it. Wakeup fills the shared block and starts the
 * thread; IncrementCounter and SetPeriodSecond change the block and signal its event, which cuts
 * the current wait short. Shutdown clears the running flag, wakes the thread, waits a limited time
 * for it and swaps the block for a fresh one. Without an event the thread falls back to sleeping
 * in one-second steps.
 */
#include "WatchDog.h"

#include <new>

#include "statuscore/FuncTrace.h"
#include "statuscore/WorkerThread.h"

namespace {

constexpr wchar_t kEventPrefix[] = L"WatchDogPeriodEvent_";
// The longest wait one period may ask for.
constexpr DWORD kLongestWait = 0x7FFFFFFF;

// Exchanging 0 for 0 never changes the value, so this is an interlocked read.
LONG Read(const volatile LONG& value) { return InterlockedCompareExchange(const_cast<volatile LONG*>(&value), 0, 0); }

}  // namespace

struct CWatchDog::Watch : RefCounted<Watch> {
    volatile LONG running = 0;
    volatile LONG period = kDefaultPeriod;
    volatile LONG sleepSeconds = 0;
    volatile LONG counter = 0;
    // Set before the thread starts, then only read; closed with the block.
    HandleOwner event;
    EmergencyProcedure procedure = nullptr;
    HWND watched = nullptr;

    void Wake() const {
        if (event) SetEvent(event.get());
    }
};

CWatchDog::CWatchDog(DWORD stopWait) : m_stopWait(stopWait), m_pWatch(new (std::nothrow) Watch) {}

CWatchDog::~CWatchDog() {
    Shutdown();
    Watch::Release(m_pWatch);
}

// Backslashes go because Windows reserves them in kernel object names for the namespace prefix:
// "\\srv\prn" ends as "//srv/prn" after the prefix. A null name gives the prefix alone.
CRefString CWatchDog::EventName(const wchar_t* name) {
    CRefString eventName = CRefString(kEventPrefix) + (name ? name : L"");
    if (wchar_t* text = eventName.GetBuffer(eventName.GetLength())) {
        for (wchar_t* c = text; *c; ++c)
            if (*c == L'\\') *c = L'/';
        eventName.ReleaseBuffer();
    }
    return eventName;
}

void CWatchDog::Wakeup(const wchar_t* name, EmergencyProcedure procedure, HWND watched) {
    // While a thread is held, a further call changes nothing, not even the procedure; Shutdown has
    // to come first.
    if (m_thread || !m_pWatch) return;
    Watch& watch = *m_pWatch;
    InterlockedExchange(&watch.running, 0);
    watch.procedure = procedure;
    watch.watched = watched;
    CFuncTrace trace(L"CWatchDog::Wakeup");
    const CRefString eventName = EventName(name);
    trace.Print(L"EventName = %s", eventName.GetString());
    // Manual-reset, so a signal lasts until the thread resets it. If creation fails the watch
    // still runs, on the sleeping branch.
    if (!watch.event) watch.event.reset(CreateEventW(nullptr, TRUE, FALSE, eventName));
    // Running before the thread looks at it.
    InterlockedExchange(&watch.running, 1);
    m_thread.reset(StartSharingWorker(WatchDogMain, &watch));
    if (!m_thread) {
        InterlockedExchange(&watch.running, 0);
        return;
    }
    m_threadId = GetThreadId(m_thread.get());
}

void CWatchDog::SetPeriodSecond(DWORD seconds) {
    if (!m_pWatch) return;
    InterlockedExchange(&m_pWatch->counter, 0);
    InterlockedExchange(&m_pWatch->period, static_cast<LONG>(seconds));
    m_pWatch->Wake();
}

void CWatchDog::IncrementCounter() {
    if (!m_pWatch) return;
    InterlockedIncrement(&m_pWatch->counter);
    // The woken thread finds the counter moved, say from 4 to 5, makes no call, takes 5 as its new
    // snapshot and starts a full period again.
    m_pWatch->Wake();
}

void CWatchDog::Shutdown() {
    CFuncTrace trace(L"CWatchDog::Shutdown");
    if (m_thread) {
        trace.Print(L"CWatchDog::Shutdown : thread is enable");
        // Cleared before the wake: in the other order the thread could wake, reset the event,
        // still read 1 and wait out another period.
        InterlockedExchange(&m_pWatch->running, 0);
        m_pWatch->Wake();
        trace.Print(L"CWatchDog::Shutdown : wait thread before");
        // On the watchdog thread the first test fails, so there is no wait on itself and the stop
        // counts as not ended.
        m_lastStopEnded = GetCurrentThreadId() != m_threadId && WaitForThreadEnd(m_thread.get(), m_stopWait);
        trace.Print(L"CWatchDog::Shutdown : wait thread after");
        m_thread.reset();
        m_threadId = 0;
        // A thread left running keeps its block; this object takes a new one.
        Watch::Release(m_pWatch);
        m_pWatch = new (std::nothrow) Watch;
        trace.Print(L"CWatchDog::Shutdown : thread is disable");
    }
    if (!m_pWatch) return;
    Watch& watch = *m_pWatch;
    // Matters when no thread was held: a period set before Wakeup, or the event and procedure left
    // by a failed start, are cleared here.
    InterlockedExchange(&watch.running, 0);
    InterlockedExchange(&watch.counter, 0);
    InterlockedExchange(&watch.sleepSeconds, 0);
    InterlockedExchange(&watch.period, kDefaultPeriod);
    watch.procedure = nullptr;
    watch.watched = nullptr;
    watch.event.reset();
}

BOOL CWatchDog::IsRunning() const { return m_pWatch && Read(m_pWatch->running) != 0; }
BOOL CWatchDog::HasEvent() const { return m_pWatch && m_pWatch->event; }
DWORD CWatchDog::GetPeriod() const { return m_pWatch ? static_cast<DWORD>(Read(m_pWatch->period)) : kDefaultPeriod; }
LONG CWatchDog::GetCounter() const { return m_pWatch ? Read(m_pWatch->counter) : 0; }

unsigned __stdcall CWatchDog::WatchDogMain(void* argument) {
    Watch& watch = *static_cast<Watch*>(argument);
    {
        CFuncTrace trace(L"CWatchDog::WatchDogMain");
        LONG snapshot = Read(watch.counter);
        for (;;) {
            if (watch.event) {
                // What was written before the reset is read after it, so
                // that no wake-up meant for this wait is lost.
                ResetEvent(watch.event.get());
                if (!Read(watch.running)) break;
                const DWORD period = static_cast<DWORD>(Read(watch.period));
                trace.Print(L"CWatchDog::WatchDogMain : wait event before");
                // Multiplied in 64 bits: 5,000,000 seconds make 5,000,000,000 ms, which would wrap
                // in a DWORD. The cap also keeps the wait from equalling INFINITE.
                const unsigned long long wait = static_cast<unsigned long long>(period) * 1000;
                WaitForSingleObject(watch.event.get(), wait > kLongestWait ? kLongestWait : static_cast<DWORD>(wait));
                trace.Print(L"CWatchDog::WatchDogMain : wait event after");
            } else {
                trace.Print(L"CWatchDog::WatchDogMain : wait sleep before");
                DWORD start = GetTickCount();
                InterlockedExchange(&watch.sleepSeconds, 0);
                while (static_cast<LONG>(Read(watch.period)) > 0) {
                    if (!Read(watch.running)) {
                        trace.Print(L"CWatchDog::WatchDogMain : break of sleep");
                        break;
                    }
                    const DWORD now = GetTickCount();
                    const LONG seconds = Read(watch.period);
                    if (now >= start && (now - start) / 1000 >= static_cast<DWORD>(seconds)) break;
                    // The tick count wraps to 0 after about 49.7 days; measuring then restarts,
                    // while sleepSeconds still bounds the number of sleeps.
                    if (now < start) start = now;
                    Sleep(1000);
                    if (InterlockedIncrement(&watch.sleepSeconds) >= seconds) break;
                }
                trace.Print(L"CWatchDog::WatchDogMain : wait sleep after");
            }
            // Checked again after the wait, so that a wake from Shutdown is not taken for
            // inactivity.
            if (!Read(watch.running)) break;
            if (Read(watch.counter) == snapshot && watch.procedure) {
                trace.Print(L"CWatchDog::WatchDogMain : call emergency proc");
                watch.procedure(watch.watched);
            }
            snapshot = Read(watch.counter);
        }
        trace.Print(L"CWatchDog::WatchDogMain : end of watch");
        trace.Print(L"CWatchDog::WatchDogMain : exit");
    }
    // Gives up the thread's own reference, possibly the last one, so the block is not touched
    // afterwards.
    Watch::Release(&watch);
    return 0;
}
