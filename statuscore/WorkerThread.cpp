#include "WorkerThread.h"
#include <process.h>
#include <new>

namespace {

struct Start {
    WorkerEntry entry;
    void* argument;
    HMODULE module;
    // The starter's identity, set on the worker before it starts; the
    // worker reverts to the process's as it ends. Null: the starter did
    // not impersonate.
    HANDLE identity;
    // The thread never runs its entry: the starter could not hand it the
    // identity and answered that no worker started.
    bool abandoned;
};

AdjustableWait g_channelWorkerEndWait(kChannelWorkerEndWait);

// The worker's hold on its starter's identity: given back (the thread
// reverts to the process's token) on every way out of the worker.
class WorkerIdentity {
public:
    explicit WorkerIdentity(HANDLE identity) : m_identity(identity) {}
    ~WorkerIdentity() {
        if (m_identity) RevertToSelf();
    }
    WorkerIdentity(const WorkerIdentity&) = delete;
    WorkerIdentity& operator=(const WorkerIdentity&) = delete;

private:
    HandleOwner m_identity;
};

unsigned __stdcall Trampoline(void* argument) {
    Start start = *static_cast<Start*>(argument);
    delete static_cast<Start*>(argument);
    unsigned code = 0;
    if (!start.abandoned) {
        const WorkerIdentity identity(start.identity);
        code = start.entry(start.argument);
    } else if (start.identity) {
        CloseHandle(start.identity);
    }
    if (start.module) FreeLibraryAndExitThread(start.module, code);
    _endthreadex(code);
    return code;
}

// A copy of the calling thread's impersonation token that a new thread may
// take; `copy` stays null when the thread does not impersonate. False when
// it does but its token could not be copied: a worker then must not start,
// as it would act as the process.
bool CopyCallerIdentity(HandleOwner& copy) {
    HandleOwner token;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_IMPERSONATE, TRUE, token.put()))
        return GetLastError() == ERROR_NO_TOKEN;
    SECURITY_IMPERSONATION_LEVEL level = SecurityImpersonation;
    DWORD size = 0;
    if (!GetTokenInformation(token.get(), TokenImpersonationLevel, &level, sizeof level, &size))
        level = SecurityImpersonation;
    return DuplicateTokenEx(token.get(), TOKEN_QUERY | TOKEN_IMPERSONATE, nullptr, level, TokenImpersonation,
                            copy.put()) != FALSE;
}

}  // namespace

HANDLE StartWorkerThread(WorkerEntry entry, void* argument) {
    HandleOwner identity;
    if (!CopyCallerIdentity(identity)) return nullptr;
    ModuleOwner module;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<const wchar_t*>(&Trampoline),
                       module.put());
    Start* start = new (std::nothrow) Start{entry, argument, module.get(), identity.get(), false};
    if (!start) return nullptr;
    // Suspended until it holds the identity, so that nothing of it runs as
    // the process.
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, Trampoline, start, CREATE_SUSPENDED, nullptr));
    if (!thread) {
        delete start;
        return nullptr;
    }
    // The worker frees both as it ends.
    module.release();
    identity.release();
    HANDLE given = start->identity;
    if (given && !SetThreadToken(&thread, given)) {
        start->abandoned = true;
        ResumeThread(thread);
        CloseHandle(thread);
        return nullptr;
    }
    ResumeThread(thread);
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
