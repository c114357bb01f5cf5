// Worker threads of the status library: started so that they keep the
// library loaded until they end, and waited for with a bound.
#pragma once
#include <windows.h>

using WorkerEntry = unsigned(__stdcall*)(void* argument);

// Starts entry(argument) on a new thread that holds a reference on the
// module of this code, dropped as the thread ends, so that a worker left
// running never outlives the code it runs. Null when no thread started.
HANDLE StartWorkerThread(WorkerEntry entry, void* argument);

// Waits for a thread to end, at most `milliseconds`. Messages that other
// threads send to this thread's windows are handed on meanwhile, as the
// thread waited for may be sending one; posted ones stay queued.
bool WaitForThreadEnd(HANDLE thread, DWORD milliseconds);

// The longest an owner waits for its channel worker to end: longer than a
// command reply may take (two receives of 5 s). A test may shorten it; 0
// restores it.
constexpr DWORD kChannelWorkerEndWait = 15000;
DWORD ChannelWorkerEndWait();
void SetChannelWorkerEndWait(DWORD milliseconds);

// Waits on `wake` for at most `milliseconds`; true when it was set.
bool WaitOrWake(HANDLE wake, DWORD milliseconds);
