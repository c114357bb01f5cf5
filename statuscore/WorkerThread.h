// Worker threads of the status library: started so that they keep the
// library loaded until they end, and waited for with a bound.
#pragma once
#include <windows.h>

#include "base/Owners.h"

using WorkerEntry = unsigned(__stdcall*)(void* argument);

// A bound of a wait that a test may shorten, read and set from any thread.
class AdjustableWait {
public:
    constexpr explicit AdjustableWait(DWORD milliseconds)
        : m_standard(milliseconds), m_value(static_cast<LONG>(milliseconds)) {}
    AdjustableWait(const AdjustableWait&) = delete;
    AdjustableWait& operator=(const AdjustableWait&) = delete;

    DWORD Get() const { return static_cast<DWORD>(InterlockedCompareExchange(&m_value, 0, 0)); }
    // 0 restores the standard bound.
    void Set(DWORD milliseconds) {
        InterlockedExchange(&m_value, static_cast<LONG>(milliseconds ? milliseconds : m_standard));
    }

private:
    DWORD m_standard;
    mutable LONG m_value;
};

// Starts entry(argument) on a new thread that holds a reference on the
// module of this code, dropped as the thread ends, so that a worker left
// running never outlives the code it runs. The one place every worker of
// the status library and the launcher starts: the worker acts as its
// starter did, with a copy of the starting thread's impersonation token
// (none when it does not impersonate), set by the starter before the
// thread runs and held by its entry from start to end. A worker handed a
// token first connects to a desktop as the process, setting the token
// aside meanwhile: that connection is judged by the token a thread holds
// then, and the spooler's desktop grants its users nothing. Null when no
// thread started, also when the starter impersonates and its identity
// could not be handed on, or the worker could not take it again; its
// entry then never runs. A starter that hands a token on waits for that
// answer, at most 30 s.
HANDLE StartWorkerThread(WorkerEntry entry, void* argument);

// Tests only: the worker's connection to a desktop, in place of
// IsGUIThread (Wine judges no desktop access), and the setting of the
// identity, in place of SetThreadToken: the starter's on the new thread
// and the worker's own, as it takes the identity again. A null member
// takes the real call. Null for the real calls; answers the seams it
// replaced.
struct WorkerConnectSeams {
    BOOL(WINAPI* connect)(BOOL convert);
    BOOL(WINAPI* setToken)(PHANDLE thread, HANDLE token);
};
const WorkerConnectSeams* SetWorkerConnectSeams(const WorkerConnectSeams* seams);

// A block that an owner and its workers share, so that a worker left
// running never uses one that is gone: each holder keeps one reference
// (the maker the first), the last to let go deletes the block, and its
// destructor frees what it holds.
template <class Block>
class RefCounted {
public:
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    Block* AddRef() {
        InterlockedIncrement(&m_references);
        return static_cast<Block*>(this);
    }
    // Null holds nothing to let go of.
    static void Release(Block* block) {
        if (block && InterlockedDecrement(&static_cast<RefCounted*>(block)->m_references) == 0) delete block;
    }

protected:
    RefCounted() = default;
    ~RefCounted() = default;

private:
    volatile LONG m_references = 1;
};

// Starts entry(block) as StartWorkerThread does, with a reference on the
// block for the worker, which lets it go as it ends. Null when no thread
// started; the caller's reference stays its own.
template <class Block>
HANDLE StartSharingWorker(WorkerEntry entry, Block* block) {
    HANDLE thread = StartWorkerThread(entry, block->AddRef());
    if (!thread) Block::Release(block);
    return thread;
}

// Waits for a thread to end, at most `milliseconds`. Messages that other
// threads send to this thread's windows are handed on meanwhile, as the
// thread waited for may be sending one; posted ones stay queued. When that
// wait fails, the rest of the bound is waited without them.
bool WaitForThreadEnd(HANDLE thread, DWORD milliseconds);

// Tests only: in place of the message wait of WaitForThreadEnd (Wine's
// does not fail on a thread's handle). Null for the real call; answers the
// one it replaced.
using ThreadEndWait = DWORD(WINAPI*)(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask,
                                     DWORD flags);
ThreadEndWait SetThreadEndWait(ThreadEndWait wait);

// Waits for a thread as WaitForThreadEnd does, then closes its handle and
// clears it; one that did not end is left to end alone. False only then.
bool EndThread(HANDLE& thread, DWORD milliseconds);

// The longest an owner waits for its channel worker to end: longer than a
// command reply may take (two receives of 5 s). A test may shorten it; 0
// restores it.
constexpr DWORD kChannelWorkerEndWait = 15000;
DWORD ChannelWorkerEndWait();
void SetChannelWorkerEndWait(DWORD milliseconds);

// Waits on `wake` for at most `milliseconds`; true when it was set.
bool WaitOrWake(HANDLE wake, DWORD milliseconds);

// What one run of a channel worker shares with its owner beside its own
// fields; the flags are read and written atomically.
struct WorkerRun {
    WorkerRun();
    ~WorkerRun();
    WorkerRun(const WorkerRun&) = delete;
    WorkerRun& operator=(const WorkerRun&) = delete;

    bool Running() const;
    // The owner stopped waiting for it: it hands nothing back any more.
    bool Abandoned() const;
    // Whether the worker may still tell its owner a result: not once the
    // run is stopped or abandoned (the owner may be gone).
    bool MayNotify() const { return Running() && !Abandoned(); }

    volatile LONG running = 1;
    volatile LONG abandoned = 0;
    HandleOwner wake;  // set to cut the worker's pauses short
};

// What ends a library call a worker may be waiting in (a pending receive),
// called with its context.
using WorkerCancel = void (*)(void* context);

// Clears the run's flag and wakes its worker, then calls `cancel` (when
// given). With `wait` and a thread, also waits for it at most
// ChannelWorkerEndWait(), calling `cancel` again every kWorkerCancelRepeat
// ms meanwhile (a cancel that comes just before the worker enters the call
// is lost); marks the run abandoned when it did not end (it is never
// killed: it may hold a lock), then closes the handle and clears it. False
// only when a thread waited for did not end in time.
constexpr DWORD kWorkerCancelRepeat = 250;
bool StopWorker(WorkerRun* run, HANDLE& thread, bool wait, WorkerCancel cancel = nullptr, void* context = nullptr);
