/*
 * Queries printer status on a worker thread and reports results by window message or callback.
 * StartStatusThread builds a Run holding a copy of the object, and the thread works on that copy
 * alone. Publish hands a channel the copy opened back to the object, and FinishRun settles which
 * side closes it. The base class asks once and keeps the reply in the Shared block, while
 * CDetailVqStatus polls in a loop and writes replies to the registry. An old run must be ended
 * before a new one starts, which StartStatusThread does itself.
 */
#include "VqStatChannel.h"
#include "FuncTrace.h"
#include "MonitorTargets.h"
#include "RegKey.h"
#include "ReplyBounds.h"
#include "StatusHelpers.h"
#include "StatusValues.h"
#include "UserKeyRoot.h"
#include "WorkerThread.h"
#include "base/Owners.h"
#include <cstring>
#include <cwchar>
#include <new>

namespace {

// Milliseconds, as Pause takes them, whereas the two intervals below count wake-ups: 5 wake-ups of
// 1000 ms put about 5 seconds between polls.
constexpr DWORD kStartDelay = 500;
constexpr DWORD kWakeUp = 1000;
constexpr int kLocalInterval = 5;
constexpr int kRemoteInterval = 30;
constexpr DWORD kOneShotChannels[] = {0x00000004, 0x10000005, 0x10010003};
constexpr int kOneShotChannelCount = sizeof(kOneShotChannels) / sizeof(kOneShotChannels[0]);
// EnumChannel is asked at most this often for one selection.
constexpr int kMaxCandidates = 64;
constexpr wchar_t kMappingPrefix[] = L"QZ_QTMS_";

}  // namespace

// Counted, since a worker left running can outlast the object: the block then lives on through the
// reference its copy holds, and Publish finds a null owner.
struct CVqStatChannel::Shared : RefCounted<Shared> {
    Shared() { lock.Init(); }
    ~Shared() { delete[] reply; }
    CCritSect lock;
    CVqStatChannel* owner = nullptr;  // null once the object is gone
    BYTE* reply = nullptr;
    int replySize = 0;
    int printing = 0;
    int localInterval = kLocalInterval;
    int remoteInterval = kRemoteInterval;
};

// One worker run: the object and the worker each hold a reference.
struct CVqStatChannel::Run : WorkerRun, RefCounted<Run> {
    // The copy lives exactly as long as its run. Its own m_run pointer back here is not counted,
    // or the two would keep each other alive.
    ~Run() { delete copy; }
    HWND window = nullptr;
    NotifyCallback callback = nullptr;
    void* argument = nullptr;
    CVqStatChannel* copy = nullptr;
    // The handle the object knows and closes; -1 once a left worker owns
    // its channel. Under Shared::lock.
    int publishedHandle = -1;
};

namespace {

// A field of the shared block, read or written under its lock.
template <class T>
T ReadShared(CVqStatChannel::Shared* shared, T CVqStatChannel::Shared::*field, T none) {
    if (!shared) return none;
    CCritSectLock locked(shared->lock);
    return shared->*field;
}

template <class T>
void WriteShared(CVqStatChannel::Shared* shared, T CVqStatChannel::Shared::*field, T value) {
    if (!shared) return;
    CCritSectLock locked(shared->lock);
    shared->*field = value;
}

}  // namespace

CVqStatChannel::CVqStatChannel(int kind, const wchar_t* name) : CVqApiChannel(kind, name) {
    m_shared = new (std::nothrow) Shared;
    if (m_shared) m_shared->owner = this;
}

CVqStatChannel::CVqStatChannel(int kind, const wchar_t* name, Shared* shared)
    : CVqApiChannel(kind, name), m_shared(shared ? shared->AddRef() : nullptr), m_copy(true) {}

// Derived members are already destroyed here, yet a running worker is not disturbed, because its
// virtual calls go to the copy. Clearing owner under the lock waits out a Publish in progress.
CVqStatChannel::~CVqStatChannel() {
    if (!m_copy) {
        EndStatusThread(1);
        if (m_shared) {
            CCritSectLock locked(m_shared->lock);
            m_shared->owner = nullptr;
        }
    }
    Shared::Release(m_shared);
}

// Virtual so that the copy has the object's own class; otherwise a derived poller's worker would
// run the base loop.
CVqStatChannel* CVqStatChannel::NewWorkerCopy() const {
    return new (std::nothrow) CVqStatChannel(GetKind(), GetName(), m_shared);
}

int CVqStatChannel::IsRunning() const { return !m_copy && m_run && m_run->Running() ? 1 : 0; }

bool CVqStatChannel::Running() const { return m_run && m_run->Running(); }

bool CVqStatChannel::Pause(DWORD milliseconds) {
    if (m_run) WaitOrWake(m_run->wake.get(), milliseconds);
    return Running();
}

void CVqStatChannel::Notify(UINT message, WPARAM wParam) {
    // Once stopped, the owner may be gone: its callback is not called.
    if (!m_run || !m_run->MayNotify()) return;
    // The window takes precedence over the callback. A posted message is handled later on the
    // window's thread, while the callback runs here, on the worker's.
    if (m_run->window)
        PostMessageW(m_run->window, message, wParam, 0);
    else if (m_run->callback)
        m_run->callback(m_run->argument, message, wParam, 0);
}

// Sets the object's channel and records its handle under one lock, so HandOverChannel cannot fall
// between the two steps and leave the channel with two owners.
void CVqStatChannel::Publish() {
    if (!m_copy || !m_shared) return;
    CCritSectLock locked(m_shared->lock);
    if (!m_shared->owner || !m_run || m_run->Abandoned()) return;
    m_shared->owner->SetChannelState(GetChannelState());
    m_run->publishedHandle = GetHandle();
}

int CVqStatChannel::StartStatusThread(HWND window, NotifyCallback callback, void* argument) {
    CFuncTrace trace(L"CVqStatChannel::StartStatusThread");
    if (m_copy || IsRunning()) return 0;
    // An earlier worker that finished, or was stopped without waiting, may still have its handle
    // and run here; both are settled before being overwritten below.
    EndStatusThread(1);
    Run* run = new (std::nothrow) Run;
    if (!run) return 0;
    run->window = window;
    run->callback = callback;
    run->argument = argument;
    run->copy = NewWorkerCopy();
    if (run->copy) {
        // The copy starts with the object's channel, and publishedHandle records it so that
        // FinishRun leaves it to the object. The thread does not exist yet, so no lock is needed.
        run->copy->m_run = run;
        run->copy->SetChannelState(GetChannelState());
        run->publishedHandle = GetHandle();
    }
    HANDLE thread = run->wake && run->copy ? StartSharingWorker(&CVqStatChannel::ThreadMain, run) : nullptr;
    if (!thread) {
        Run::Release(run);
        return 0;
    }
    m_thread = thread;
    m_run = run;
    return 1;
}

// Any wait other than 1 returns without joining and keeps m_run; a later call with 1, as from the
// destructor, completes the job.
void CVqStatChannel::EndStatusThread(int wait) {
    CFuncTrace trace(L"Enter CVqStatChannel::EndStatusThread");
    if (m_copy) return;
    const bool joining = wait == 1 && m_thread;
    // One that does not end in time is left to end alone: it may be inside
    // the library, on the object's channel, which it then closes itself.
    if (!StopWorker(m_run, m_thread, wait == 1)) {
        trace.Print(L"the worker did not end in time\n");
        HandOverChannel();
    }
    if (joining) {
        Run::Release(m_run);
        m_run = nullptr;
    }
    trace.Print(L"Exit CVqStatChannel::EndStatusThread\n");
}

// With channel 7 published, publishedHandle becomes -1 while the copy still has 7, so FinishRun
// finds them unequal and the copy closes it.
void CVqStatChannel::HandOverChannel() {
    if (!m_shared || !m_run) return;
    CCritSectLock locked(m_shared->lock);
    m_run->publishedHandle = -1;
    ForgetHandle();
}

void CVqStatChannel::FinishRun(Run& run) {
    CVqStatChannel& copy = *run.copy;
    int published = -1;
    if (copy.m_shared) {
        CCritSectLock locked(copy.m_shared->lock);
        published = run.publishedHandle;
    }
    // The object closes a channel it was told of, also when it went first;
    // the copy closes one only it knew, or one the object handed back.
    if (copy.GetHandle() >= 0 && copy.GetHandle() == published) {
        copy.ForgetHandle();
    }
    copy.CloseChannel();
    // Comes last because it may delete the run, and with it the copy used above.
    Run::Release(&run);
}

unsigned __stdcall CVqStatChannel::ThreadMain(void* argument) {
    Run& run = *static_cast<Run*>(argument);
    // An exception leaving the thread function would end the process. Caught here, it also cannot
    // keep FinishRun from settling the channel and dropping the worker's reference.
    try {
        run.copy->VqStatusThreadMain();
    } catch (...) {
    }
    FinishRun(run);
    return 0;
}

DWORD CVqStatChannel::EnumChannel(int index) {
    return index >= 0 && index < kOneShotChannelCount ? kOneShotChannels[index] : 0;
}

int CVqStatChannel::OpenStatusChannel() {
    CFuncTrace trace(L"CVqStatChannel::OpenStatusChannel");
    bool found = false;
    // A zero channel ends the search, as does -1 from SelectChannel; any other result but 1 moves
    // on to the next candidate. The cap stops an EnumChannel override that never returns zero.
    for (int index = 0; index < kMaxCandidates && !found; ++index) {
        const DWORD channel = EnumChannel(index);
        if (channel == 0) break;
        const int selected = SelectChannel(channel, kVqStatusMode);
        trace.Print(L"SelChannelNo. = %#x\n", static_cast<unsigned>(channel));
        if (selected == -1) break;
        found = selected == 1;
    }
    if (!found) return -1;
    return OpenChannel() > 0 ? 1 : 0;
}

// Takes ownership of reply on every path. The old buffer is freed outside the lock, once readers
// can no longer reach it.
void CVqStatChannel::StoreReply(BYTE* reply, int size) {
    if (!m_shared) {
        delete[] reply;
        return;
    }
    BYTE* old = nullptr;
    {
        CCritSectLock locked(m_shared->lock);
        old = m_shared->reply;
        m_shared->reply = reply;
        m_shared->replySize = size;
    }
    delete[] old;
}

int CVqStatChannel::GetReplySize() const { return ReadShared(m_shared, &Shared::replySize, 0); }

// Copies under the lock, since StoreReply could otherwise free the buffer meanwhile. A 120-byte
// reply and a 64-byte buffer give 64; before the first reply the count is 0.
int CVqStatChannel::CopyReply(BYTE* buffer, int size) const {
    if (!m_shared || !buffer || size <= 0) return 0;
    CCritSectLock locked(m_shared->lock);
    const int count = m_shared->replySize < size ? m_shared->replySize : size;
    if (count > 0) memcpy(buffer, m_shared->reply, static_cast<size_t>(count));
    return count;
}

// Asks twice: the first call, without a buffer, obtains the size, and the second fills a buffer of
// that size. A negative first result ends the method unless it is kVqSizeReturned.
int CVqStatChannel::GetPrinterStatus() {
    CFuncTrace trace(L"CVqStatChannel::GetPrinterStatus");
    if (GetHandle() < 0) return -1;
    int size = 0;
    int result = VQGetStatus(GetHandle(), nullptr, &size);
    trace.Print(L"VQGetStatus(1st) : %d\n", result);
    if (result == 0 || result == kVqStatusReadFailed) return result;
    if (result < 0 && result != kVqSizeReturned) return result;
    if (size <= 0) return 0;
    if (size > kPrinterReplyMax) return -2;
    // The second call may change size, so the real capacity is kept apart: with 100 allocated and
    // 140 reported, 100 is stored.
    const int allocated = size;
    BYTE* reply = new (std::nothrow) BYTE[static_cast<size_t>(allocated)];
    if (!reply) return -2;
    result = VQGetStatus(GetHandle(), reply, &size);
    trace.Print(L"VQGetStatus(2nd) : %d\n", result);
    if (result <= 0) {
        delete[] reply;
        return result;
    }
    // A library that claims more than the buffer holds is not believed.
    StoreReply(reply, size < 0 ? 0 : (size > allocated ? allocated : size));
    return 1;
}

void CVqStatChannel::VqStatusThreadMain() {
    CFuncTrace trace(L"CVqStatChannel::VqStatusThreadMain");
    if (!Pause(kStartDelay)) return;
    if (GetHandle() < 0) {
        const int opened = OpenStatusChannel();
        // Done before any notification, so that the owner finds the object's channel up to date
        // when the message arrives.
        Publish();
        if (opened <= 0) {
            Notify(WM_RESULT_CHANNEL, static_cast<WPARAM>(opened));
            return;
        }
    }
    if (!Running()) return;
    const int result = GetPrinterStatus();
    if (!Running()) return;
    // A negative result travels as an unsigned WPARAM; the receiver gets it back by casting to
    // int, so -2 is -2 again.
    Notify(WM_RESULT_VQSTATUS, static_cast<WPARAM>(result));
    trace.Print(L"CVqStatChannel::Status loop end\n");
}

CDetailVqStatus::CDetailVqStatus(int kind, const wchar_t* name) : CVqStatChannel(kind, name) {}

CDetailVqStatus::CDetailVqStatus(int kind, const wchar_t* name, Shared* shared) : CVqStatChannel(kind, name, shared) {}

// Carries the settings along, because the worker reads them from its copy. A new field the poller
// uses must be added here too.
CVqStatChannel* CDetailVqStatus::NewWorkerCopy() const {
    CDetailVqStatus* copy = new (std::nothrow) CDetailVqStatus(GetKind(), GetName(), GetShared());
    if (copy) {
        copy->m_modelId = m_modelId;
        copy->m_printerName = m_printerName;
        copy->m_portName = m_portName;
        copy->m_mappingName = m_mappingName;
    }
    return copy;
}

int CDetailVqStatus::Initialize(const wchar_t* printerName, const wchar_t* portName, const wchar_t* modelId,
                                const wchar_t* mappingBase) {
    CFuncTrace trace(L"CDetailVqStatus::Initialize");
    if (IsRunning()) return 0;
    if (printerName) m_printerName = printerName;
    if (portName) m_portName = portName;
    if (modelId) m_modelId = modelId;
    // A backslash in a kernel object name separates a namespace, so each becomes a slash: \\srv\p1
    // gives QZ_QTMS_//srv/p1.
    if (mappingBase) {
        CRefString name = CRefString(kMappingPrefix) + mappingBase;
        if (wchar_t* text = name.GetBuffer(name.GetLength())) {
            for (wchar_t* c = text; *c; ++c)
                if (*c == L'\\') *c = L'/';
            name.ReleaseBuffer();
        }
        m_mappingName = name;
    }
    trace.Print(L"MonitorMapFile = %s\n", m_mappingName.GetString());
    return 1;
}

DWORD CDetailVqStatus::EnumChannel(int index) { return EnumStatusChannel(index); }

int CDetailVqStatus::IsPrinting() const { return ReadShared(GetShared(), &Shared::printing, 0); }
void CDetailVqStatus::SetPrinting(int printing) { WriteShared(GetShared(), &Shared::printing, printing); }
int CDetailVqStatus::GetLocalInterval() const { return ReadShared(GetShared(), &Shared::localInterval, kLocalInterval); }
void CDetailVqStatus::SetLocalInterval(int wakeUps) { WriteShared(GetShared(), &Shared::localInterval, wakeUps); }
int CDetailVqStatus::GetRemoteInterval() const {
    return ReadShared(GetShared(), &Shared::remoteInterval, kRemoteInterval);
}
void CDetailVqStatus::SetRemoteInterval(int wakeUps) { WriteShared(GetShared(), &Shared::remoteInterval, wakeUps); }

// 2 falls under the default and gives 0. Poll passes that value to WriteComStatus after a 1, and a
// 0 leads to neither a status read nor a device ID message.
int CDetailVqStatus::GetComStatus() {
    switch (ReadComStatus(m_printerName, m_portName)) {
        case 0: return -1;
        case 1: return 1;
        case 3: return -2;
        case 4: return -3;
        case 5: return -4;
        default: return 0;
    }
}

int CDetailVqStatus::GetPollInterval() {
    if (IsPrinting()) return 1;
    if (GetHandle() < 0) return GetLocalInterval();
    if (GetSelectedMode() & kVqRemoteMode) return GetRemoteInterval();
    return GetLocalInterval();
}

int CDetailVqStatus::CheckModelIDFromVQAPI() {
    CFuncTrace trace(L"CDetailVqStatus::CheckModelIDFromVQAPI");
    // The port serves only when there is no printer name. Case is ignored in the comparison below,
    // so ab10 matches AB10.
    const CRefString deviceId = m_printerName.IsEmpty() ? GetDeviceID(VQ_KIND_PORT, m_portName)
                                                        : GetDeviceID(VQ_KIND_PRINTER, m_printerName);
    const CRefString model = DeviceIdField(deviceId, L"MDL:");
    if (model.IsEmpty()) return -1;
    return _wcsicmp(model, m_modelId) == 0 ? 1 : -2;
}

// The printing mark decides the source. During a job the library is not asked, and 1 only says
// that a status blob could be read from the registry; otherwise the library's reply is fetched and
// written there.
int CDetailVqStatus::GetPrinterStatus() {
    CFuncTrace trace(L"CDetailVqStatus::GetPrinterStatus");
    if (IsPrinting()) {
        trace.Print(L"from Registry\n");
        wchar_t path[MAX_PATH] = {};
        if (!FindMonitorKey(m_printerName, m_portName, path)) return -1;
        const UserKeyRoot user;
        RegKeyWrapper key(user.Get(), path, FALSE, KEY_READ);
        if (!key.IsOpen() || key.GetStatusSize() == 0) return -1;
        BYTE* status = key.ReadStatusBlob();
        if (!status) return -1;
        delete[] status;
        return 1;
    }
    trace.Print(L"from VQGetStatus\n");
    if (GetHandle() < 0) return -1;
    int size = 0;
    int result = VQGetStatus(GetHandle(), nullptr, &size);
    trace.Print(L"VQGetStatus(1st) : %d\n", result);
    if (result == 0) return 0;
    if (result == kVqStatusReadFailed) return -2;
    if (result < 0 && result != kVqSizeReturned) return -1;
    if (size <= 0) return 0;
    if (size > kPrinterReplyMax) return -2;
    const int allocated = size;
    // One zeroed byte more than the size asked for, so that a reply filling that size still ends
    // in a zero byte.
    BYTE* reply = new (std::nothrow) BYTE[static_cast<size_t>(allocated) + 1]();
    if (!reply) return -2;
    result = VQGetStatus(GetHandle(), reply, &size);
    trace.Print(L"VQGetStatus(2nd) : %d\n", result);
    if (result <= 0) {
        delete[] reply;
        return result == 0 ? 0 : -1;
    }
    const int length = size < 0 ? 0 : (size > allocated ? allocated : size);
    int list = 0;
    wchar_t path[MAX_PATH] = {};
    int written = 0;
    if (GetOrCreateTargetPrnKey(m_printerName, m_portName, m_modelId, &list, path, MAX_PATH, nullptr) == 0) {
        WriteStatusValue(m_printerName, m_portName, reply, static_cast<DWORD>(length),
                         IsSelected() ? GetSelectedChannel() : 0);
        written = 1;
    }
    delete[] reply;
    return written;
}

bool CDetailVqStatus::Poll(bool& modelConfirmed) {
    CFuncTrace trace(L"CDetailVqStatus::Poll");
    trace.Print(L"Status loop head\n");
    // Only the mapping's existence counts, so the handle is closed again at once. Any failure to
    // open it counts as not printing.
    const int printing = HandleOwner(OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, m_mappingName)) ? 1 : 0;
    SetPrinting(printing);
    trace.Print(L"Printing = %s\n", printing ? L"TRUE" : L"FALSE");
    int result = 1;
    if (printing) {
        result = GetComStatus();
        if (result == 1) {
            modelConfirmed = true;
            WriteComStatus(m_printerName, m_portName, 2);
        }
    } else if (!modelConfirmed) {
        // Repeated until the model has matched once in this run, or a job has reported 1; after
        // that the device ID is not fetched again.
        result = CheckModelIDFromVQAPI();
        if (result == 1) modelConfirmed = true;
    }
    if (!Running()) return false;
    // Returning true keeps the loop going, so a failure is reported and then tried again after the
    // next interval.
    if (result < 0) {
        trace.Print(L"Error deviceID process\n");
        Notify(WM_RESULT_DEVICEID, static_cast<WPARAM>(result));
        return true;
    }
    if (GetHandle() < 0) {
        const int opened = OpenStatusChannel();
        Publish();
        if (opened < 1) {
            if (opened < 0) {
                result = -1;
                trace.Print(L"Error:GetChannel(), Result : %d\n", opened);
            }
            trace.Print(L"Error status channel process\n");
            Notify(WM_RESULT_CHANNEL, static_cast<WPARAM>(result));
            return true;
        }
    }
    if (!Running()) return false;
    trace.Print(L"Before PostMessage(WM_RESULT_VQSTATUS), iResult = %d\n", result);
    if (result == 1) {
        result = GetPrinterStatus();
        // A poller stopped during the read tells nothing.
        if (!Running()) return false;
        Notify(WM_RESULT_VQSTATUS, static_cast<WPARAM>(result));
    }
    trace.Print(L"After PostMessage(WM_RESULT_VQSTATUS), iResult = %d\n", result);
    return true;
}

void CDetailVqStatus::VqStatusThreadMain() {
    CFuncTrace trace(L"CDetailVqStatus::VqStatusThreadMain");
    if (!Pause(kStartDelay)) return;
    trace.Print(L"Status loop start\n");
    int interval = 0;
    int wakeUps = 0;
    bool modelConfirmed = false;
    while (Running()) {
        // interval starts at 0, so the first poll follows the start delay directly. With 5, the
        // loop pauses five times while wakeUps climbs from 1 to 5, then polls. A changed interval
        // counts only after the next poll.
        if (wakeUps >= interval) {
            if (!Poll(modelConfirmed)) break;
            interval = GetPollInterval();
            wakeUps = 0;
        }
        ++wakeUps;
        if (!Pause(kWakeUp)) break;
    }
    trace.Print(L"Exit CDetailVqStatus::VqStatusThreadMain\n");
}
