#include "WorkerThread.h"
#include <process.h>
#include <atomic>
#include <new>
#include <utility>

namespace {

// Whether a worker handed an identity runs its entry: decided once, by the
// worker as it takes the identity again or by a starter that stops
// waiting for it, whichever comes first.
enum Decision : LONG { kUndecided = 0, kRunEntry = 1, kRefused = 2, kStarterLeft = 3 };

// The longest a starter waits for its worker to take the identity again.
constexpr DWORD kIdentityTakenWait = 30000;

// What a starter and its worker share, each holding a reference.
struct Start : RefCounted<Start> {
    WorkerEntry entry = nullptr;
    void* argument = nullptr;
    // Freed by the worker as it ends.
    HMODULE module = nullptr;
    // The starter's identity, set on the worker before it starts; null:
    // the starter did not impersonate.
    HandleOwner identity;
    // Set once the worker took the identity again or could not.
    HandleOwner taken;
    volatile LONG decision = kUndecided;

    // The decision in force after proposing `proposed`.
    LONG Decide(LONG proposed) {
        const LONG before = InterlockedCompareExchange(&decision, proposed, kUndecided);
        return before == kUndecided ? proposed : before;
    }
};

AdjustableWait g_channelWorkerEndWait(kChannelWorkerEndWait);
std::atomic<const WorkerConnectSeams*> g_connectSeams{nullptr};
std::atomic<ThreadEndWait> g_threadEndWait{nullptr};

// The worker's hold on its starter's identity: given back (the thread
// reverts to the process's token) on every way out of the worker.
class WorkerIdentity {
public:
    explicit WorkerIdentity(bool held) : m_held(held) {}
    ~WorkerIdentity() {
        if (m_held) RevertToSelf();
    }
    WorkerIdentity(const WorkerIdentity&) = delete;
    WorkerIdentity& operator=(const WorkerIdentity&) = delete;

private:
    bool m_held;
};

bool SetIdentity(HANDLE* thread, HANDLE identity) {
    const WorkerConnectSeams* seams = g_connectSeams.load();
    return (seams && seams->setToken ? seams->setToken : SetThreadToken)(thread, identity) != FALSE;
}

// Connects the calling thread to a desktop as the process, then takes the
// identity again; false when it could not be taken again.
bool ConnectAsProcess(HANDLE identity) {
    const WorkerConnectSeams* seams = g_connectSeams.load();
    RevertToSelf();
    (seams && seams->connect ? seams->connect : IsGUIThread)(TRUE);
    return SetIdentity(nullptr, identity);
}

unsigned __stdcall Trampoline(void* argument) {
    Start* start = static_cast<Start*>(argument);
    const WorkerEntry entry = start->entry;
    void* const entryArgument = start->argument;
    const HMODULE module = start->module;
    const bool identity = static_cast<bool>(start->identity);
    bool run = true;
    if (identity) {
        if (start->decision == kUndecided)
            run = start->Decide(ConnectAsProcess(start->identity.get()) ? kRunEntry : kRefused) == kRunEntry;
        else
            run = false;
        SetEvent(start->taken.get());
    }
    Start::Release(start);
    unsigned code = 0;
    {
        const WorkerIdentity held(identity);
        if (run) code = entry(entryArgument);
    }
    if (module) FreeLibraryAndExitThread(module, code);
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
    Start* start = new (std::nothrow) Start;
    if (!start) return nullptr;
    start->entry = entry;
    start->argument = argument;
    start->module = module.get();
    start->identity = std::move(identity);
    if (start->identity) {
        start->taken.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!start->taken) {
            Start::Release(start);
            return nullptr;
        }
    }
    // Suspended until it holds the identity, so that nothing of it runs as
    // the process but its connection.
    HandleOwner thread(reinterpret_cast<HANDLE>(
        _beginthreadex(nullptr, 0, Trampoline, start->AddRef(), CREATE_SUSPENDED, nullptr)));
    if (!thread) {
        Start::Release(start);
        Start::Release(start);
        return nullptr;
    }
    // The worker frees it as it ends.
    module.release();
    if (!start->identity) {
        Start::Release(start);
        ResumeThread(thread.get());
        return thread.release();
    }
    HANDLE given = thread.get();
    if (!SetIdentity(&given, start->identity.get())) start->Decide(kRefused);
    ResumeThread(thread.get());
    if (start->decision == kUndecided) WaitForSingleObject(start->taken.get(), kIdentityTakenWait);
    // A worker that answers after this runs nothing.
    const bool run = start->Decide(kStarterLeft) == kRunEntry;
    Start::Release(start);
    return run ? thread.release() : nullptr;
}

bool WaitForThreadEnd(HANDLE thread, DWORD milliseconds) {
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD elapsed = GetTickCount() - start;
        const DWORD left = elapsed < milliseconds ? milliseconds - elapsed : 0;
        const ThreadEndWait wait = g_threadEndWait.load();
        DWORD result = (wait ? wait : MsgWaitForMultipleObjectsEx)(1, &thread, left, QS_SENDMESSAGE,
                                                                   MWMO_INPUTAVAILABLE);
        if (result == WAIT_OBJECT_0) return true;
        if (result == WAIT_TIMEOUT) return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
        if (result != WAIT_OBJECT_0 + 1) return WaitForSingleObject(thread, left) == WAIT_OBJECT_0;
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

const WorkerConnectSeams* SetWorkerConnectSeams(const WorkerConnectSeams* seams) {
    return g_connectSeams.exchange(seams);
}

ThreadEndWait SetThreadEndWait(ThreadEndWait wait) { return g_threadEndWait.exchange(wait); }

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
