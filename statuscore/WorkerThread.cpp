#include "WorkerThread.h"
#include <process.h>
#include <new>

namespace {

struct Start {
    WorkerEntry entry;
    void* argument;
    HMODULE module;
};

volatile LONG g_channelWorkerEndWait = kChannelWorkerEndWait;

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
    Start* start = new (std::nothrow) Start{entry, argument, nullptr};
    if (!start) return nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<const wchar_t*>(&Trampoline),
                       &start->module);
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, Trampoline, start, 0, nullptr));
    if (!thread) {
        if (start->module) FreeLibrary(start->module);
        delete start;
    }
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

DWORD ChannelWorkerEndWait() {
    return static_cast<DWORD>(InterlockedCompareExchange(&g_channelWorkerEndWait, 0, 0));
}

void SetChannelWorkerEndWait(DWORD milliseconds) {
    InterlockedExchange(&g_channelWorkerEndWait,
                        static_cast<LONG>(milliseconds ? milliseconds : kChannelWorkerEndWait));
}

bool WaitOrWake(HANDLE wake, DWORD milliseconds) {
    if (!wake) {
        Sleep(milliseconds);
        return false;
    }
    return WaitForSingleObject(wake, milliseconds) == WAIT_OBJECT_0;
}
