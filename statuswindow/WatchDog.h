// The status window's watchdog: a thread that calls an emergency
// procedure whenever a whole period passes without the window counting a
// status result.
#pragma once
#include <windows.h>

#include "base/Owners.h"
#include "statuscore/RefString.h"

// Called on the watchdog thread with the window the watch was started for.
using EmergencyProcedure = void (*)(HWND watched);

// Threads: the owner's thread (the status window's) calls every member
// function; the watchdog thread only runs WatchDogMain. What the two
// share lives in a Watch block that each holds a reference on, so a
// thread that Shutdown had to leave running touches nothing that is
// freed: its running flag, period and activity counter are read and
// written with interlocked operations and its event wakes the thread
// after each write. The thread, the event, the procedure and the watched
// window are set before the thread starts and only read by it. m_pWatch and m_thread
// are the owner's.
class CWatchDog {
public:
    static constexpr DWORD kDefaultPeriod = 180;
    // How long Shutdown waits for the thread, whose emergency procedure
    // may be waiting on the owner's thread; one that did not end by then
    // is left to end alone, and makes no further call.
    static constexpr DWORD kStopWait = 5000;

    explicit CWatchDog(DWORD stopWait = kStopWait);
    virtual ~CWatchDog();
    CWatchDog(const CWatchDog&) = delete;
    CWatchDog& operator=(const CWatchDog&) = delete;

    // Starts the thread once; the event is named after `name`. The
    // procedure is called with `watched`, the window it is to reach.
    void Wakeup(const wchar_t* name, EmergencyProcedure procedure, HWND watched);
    void SetPeriodSecond(DWORD seconds);
    void IncrementCounter();
    // Stops the thread, waiting for it at most the stop wait, and resets
    // every member. On the watchdog thread itself it waits for nothing.
    void Shutdown();

    // "WatchDogPeriodEvent_" and the name, backslashes made slashes.
    static CRefString EventName(const wchar_t* name);

    BOOL IsRunning() const;
    HANDLE GetThread() const { return m_thread.get(); }
    BOOL HasEvent() const;
    DWORD GetPeriod() const;
    LONG GetCounter() const;
    // False when the last Shutdown had to leave the thread running.
    bool LastStopEnded() const { return m_lastStopEnded; }

    struct Watch;

private:
    static unsigned __stdcall WatchDogMain(void* watch);

    const DWORD m_stopWait;
    Watch* m_pWatch;
    HandleOwner m_thread;
    DWORD m_threadId = 0;
    bool m_lastStopEnded = true;
};
