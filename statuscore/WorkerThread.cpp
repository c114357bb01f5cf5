#include "WorkerThread.h"
#include <process.h>
#include <new>

namespace {

struct Start {
    WorkerEntry entry;
    void* argument;
    HMODULE module;
};

AdjustableWait g_channelWorkerEndWait(kChannelWorkerEndWait);

unsigned __stdcall Trampoline(void* argument) {
    Start start = *static_cast<Start*>(argument);
    delete static_cast<Start*>(argument);
    const unsigned code = start.entry(start.argument);
    if (start.module) FreeLibraryAndExitThread(start.module, code);
    _endthreadex(code);
    return code;
}

}  // namespace

HANDLE StartWorkerThread(WorkerEntry entry, void* argument) {
    ModuleOwner module;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<const wchar_t*>(&Trampoline),
                       module.put());
    Start* start = new (std::nothrow) Start{entry, argument, module.get()};
    if (!start) return nullptr;
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, Trampoline, start, 0, nullptr));
    if (!thread) {
        delete start;
        return nullptr;
    }
    // The worker frees it as it ends.
    module.release();
    return thread;
}

bool WaitForThreadEnd(HANDLE thread, DWORD milliseconds) {
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD elapsed = GetTickCount() - start;
        const DWORD left = elapsed < milliseconds ? milliseconds - elapsed : 0;
        DWORD result = MsgWaitForMultipleObjectsEx(1, &thread, left, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
        if (result == WAIT_OBJECT_0) return true;
        if (result != WAIT_OBJECT_0 + 1) return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

bool EndThread(HANDLE& thread, DWORD milliseconds) {
    if (!thread) return true;
    const HandleOwner owned(thread);
    thread = nullptr;
    return WaitForThreadEnd(owned.get(), milliseconds);
}

DWORD ChannelWorkerEndWait() { return g_channelWorkerEndWait.Get(); }

void SetChannelWorkerEndWait(DWORD milliseconds) { g_channelWorkerEndWait.Set(milliseconds); }

bool WaitOrWake(HANDLE wake, DWORD milliseconds) {
    if (!wake) {
        Sleep(milliseconds);
        return false;
    }
    return WaitForSingleObject(wake, milliseconds) == WAIT_OBJECT_0;
}

WorkerRun::WorkerRun() : wake(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

WorkerRun::~WorkerRun() = default;

bool WorkerRun::Running() const { return InterlockedCompareExchange(const_cast<volatile LONG*>(&running), 0, 0) != 0; }

bool WorkerRun::Abandoned() const {
    return InterlockedCompareExchange(const_cast<volatile LONG*>(&abandoned), 0, 0) != 0;
}

bool StopWorker(WorkerRun* run, HANDLE& thread, bool wait, WorkerCancel cancel, void* context) {
    if (run) {
        InterlockedExchange(&run->running, 0);
        if (run->wake) SetEvent(run->wake.get());
    }
    if (cancel) cancel(context);
    if (!wait || !thread) return true;
    const HandleOwner owned(thread);
    thread = nullptr;
    const DWORD limit = ChannelWorkerEndWait();
    const DWORD start = GetTickCount();
    bool ended = false;
    for (;;) {
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= limit) break;
        const DWORD left = limit - elapsed;
        const DWORD slice = cancel && left > kWorkerCancelRepeat ? kWorkerCancelRepeat : left;
        if ((ended = WaitForThreadEnd(owned.get(), slice))) break;
        if (cancel) cancel(context);
    }
    if (!ended) ended = WaitForSingleObject(owned.get(), 0) == WAIT_OBJECT_0;
    if (!ended && run) InterlockedExchange(&run->abandoned, 1);
    return ended;
}
