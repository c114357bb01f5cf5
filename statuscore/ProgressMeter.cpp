/*
 * Follows the print jobs of one printer on a background thread and keeps what it learns in a block
 * shared with the callers. AddPMJob lists a job and, when no worker is running, starts one; the
 * worker loads the progress interface, matches the interface's current job to the list, and copies
 * waits, status and texts into the block. It posts messages to the notice window, whose owner then
 * reads the block through the getters. Commands and cleared wait bits go the other way: callers
 * leave them in the block and the worker passes them on. Runs are numbered, so that a worker
 * stopped by Destroy or overtaken by a newer run finishes without writing to the block. Initialize
 * has to come before the first AddPMJob, as the worker copies its settings once at its start.
 */
#include "ProgressMeter.h"
#include "BaseInfo.h"
#include "Configuration.h"
#include "PrinterDriverInfo.h"
#include "ProgressIF.h"
#include "RegKey.h"
#include "SetupData.h"
#include "StatusHelpers.h"
#include "WorkerThread.h"
#include <winspool.h>
#include <cstring>
#include <cwchar>
#include <new>
#include <utility>

namespace {

// Milliseconds between rounds of the watch loop, between looks at a raised wait, and after a
// status pass whose SendJobCommand returned nonzero.
constexpr DWORD kPassPause = 1000;
// Milliseconds before the next try when a status pass was incomplete or its command was not
// carried out.
constexpr DWORD kJobPause = 10;
// A wait flag that is taken off and written back to the interface before the other flags are
// looked at; it never reaches m_dwWaitReason.
constexpr DWORD kAcknowledged = 0x80000000;
// The wait flag that makes CheckWaitReason read the ink set record before the wait is published.
constexpr DWORD kInkSetWait = 0x08;
// The wait flag for which WatchJobs sends the window a notice and waits, for a bounded time, for
// its answer.
constexpr DWORD kNoticeWait = 0x2000;
// Bits that the window clears without the interface being told.
constexpr DWORD kQuietBits[] = {0x20, 0x20000};
// These two are bits of the job status, not of the wait flags; SendJobCommand tests them before a
// pause or resume.
constexpr DWORD kPaused = 0x10;
constexpr DWORD kHeld = 0x08;
// Characters in a text field of the record, the closing zero included.
constexpr int kTextRoom = 64;
// A text of job information: 130 bytes and room for a zero after them.
constexpr DWORD kTextBytes = 130;

// The order in which PickWaitReason prefers one reason when several are set: for 0x2008 it gives
// 0x08, which stands before 0x2000 here.
const DWORD kWaitPriority[] = {0x1,   0x4000, 0x8000, 0x40, 0x80, 0x100, 0x20, 0x20000,
                               0x10,  0x200,  0x08,   0x400, 0x02, 0x04,  0x2000};

// A text cut to 63 characters; true when it fitted.
bool CopyCut(wchar_t (&field)[kTextRoom], const wchar_t* text) {
    // The count stops at 65 characters, so a text that fills its 130 bytes without a zero is not
    // read past its end. A length of 63 fits; 64 or 65 is cut to 63 and returns false.
    size_t length = wcsnlen(text, kTextBytes / sizeof(wchar_t));
    bool fits = length < kTextRoom;
    if (!fits) length = kTextRoom - 1;
    wmemcpy(field, text, length);
    field[length] = 0;
    return fits;
}

}  // namespace

JobList::~JobList() { Clear(); }

// Adds at the tail, so index 0 stays the oldest job. Duplicates are not looked for here; AddPMJob
// calls Find first under the same lock. Without memory the list is unchanged.
bool JobList::Append(DWORD jobId, DWORD param) {
    Node* node = new (std::nothrow) Node{{jobId, param}, nullptr};
    if (!node) return false;
    if (m_tail)
        m_tail->next = node;
    else
        m_head = node;
    m_tail = node;
    ++m_count;
    return true;
}

// The pointer leads into the node itself and is good only until that node is removed, so callers
// keep the lock for as long as they use it.
const JobList::Entry* JobList::Find(DWORD jobId) const {
    for (Node* node = m_head; node; node = node->next)
        if (node->entry.dwJobId == jobId) return &node->entry;
    return nullptr;
}

// Null past the end is what stops the scan in WatchJobs, which asks for rising indexes without
// knowing the count.
const JobList::Entry* JobList::At(int index) const {
    if (index < 0) return nullptr;
    Node* node = m_head;
    for (; node && index > 0; --index) node = node->next;
    return node ? &node->entry : nullptr;
}

// Takes out the one node at the index. An index outside the list does nothing, so DeleteOldestJob
// may call it on an empty list.
void JobList::RemoveRange(int index) {
    if (index < 0 || index >= m_count) return;
    Node* previous = nullptr;
    Node* node = m_head;
    for (; index > 0; --index) {
        previous = node;
        node = node->next;
    }
    (previous ? previous->next : m_head) = node->next;
    // Without this the next Append would write through a deleted node. When the only node goes,
    // head and tail both become null and Append starts afresh.
    if (m_tail == node) m_tail = previous;
    delete node;
    --m_count;
}

bool JobList::RemoveJob(DWORD jobId) {
    int index = 0;
    for (Node* node = m_head; node; node = node->next, ++index)
        if (node->entry.dwJobId == jobId) {
            // The loop must be left at once, because the node it stands on has been deleted.
            RemoveRange(index);
            return true;
        }
    return false;
}

void JobList::Clear() {
    while (m_count > 0) RemoveRange(0);
}

namespace {

// A member of the shared block, read under its lock.
template <class T>
T ReadShared(CProgressMeter::Shared* shared, T CProgressMeter::Shared::*member, T none) {
    // With no shared block the caller's default is the answer.
    if (!shared) return none;
    // The value returned is a copy made before the lock is let go, so a string cannot change under
    // the reader.
    CCritSectLock locked(shared->m_CsShared);
    return shared->*member;
}

// Exchanging 0 for 0 never changes the number but reads it atomically with a full barrier, which
// lets the run numbers be tested without the lock.
LONG ReadRun(const volatile LONG& run) { return InterlockedCompareExchange(const_cast<volatile LONG*>(&run), 0, 0); }

}  // namespace

CProgressMeter::Shared::Shared() {
    m_InkSetID.wICNum = 0xFFFF;
    m_libraryName = kDefaultLibrary;
    m_CsShared.Init();
    // Manual reset: once Destroy sets it, each later Pause returns at once until AddPMJob resets
    // it for a new run. If it could not be made, Pause sleeps instead.
    m_wake.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

CProgressMeter::Shared::~Shared() { m_CsShared.Delete(); }

// The allocation may give null; the methods test for that and answer with their defaults.
CProgressMeter::CProgressMeter() : m_shared(new (std::nothrow) Shared) {}

// The worker is stopped first. It holds its own reference to the block, so one left to end alone
// can go on using it after this object is gone.
CProgressMeter::~CProgressMeter() {
    Destroy();
    Shared::Release(m_shared);
}

int CProgressMeter::Initialize(const wchar_t* printerName, const wchar_t* portName) {
    return Initialize(printerName, portName, StatusProfile().printerInfo.Snapshot().driverName);
}

// Returns 1 when the settings were stored, 0 when a printer or port was already set, -1 without a
// block or a working lock. The library name comes from the registry, else from the driver's data
// file, both with level 2, else it is the default library with level 1.
int CProgressMeter::Initialize(const wchar_t* printerName, const wchar_t* portName, const wchar_t* driverName) {
    CFuncTrace trace(L"CProgressMeter::Initialize");
    if (!m_shared || !m_shared->m_CsShared.IsInitialised()) return -1;
    Shared& shared = *m_shared;
    {
        CCritSectLock locked(shared.m_CsShared);
        // The first set-up stands; a second call changes nothing.
        if (!shared.m_strPrinter.IsEmpty() || !shared.m_portName.IsEmpty()) return 0;
    }
    CRefString printer = printerName;

    // The registry, driver and profile look-ups run without the lock, so readers of the block are
    // not held up by them.
    CDatReader reader;
    CRefString key = QtmDriverKey(driverName);
    CRefString library = reader.GetPrivateRegString(printer, key, L"ProgressDllName");
    int level = 2;
    if (library.IsEmpty()) {
        DriverFiles files;
        wchar_t name[MAX_PATH] = {};
        if (GetDriverFilesByPrinter(printer, files) && !files.dataFile.IsEmpty())
            GetPrivateProfileStringW(L"User Mode Printer Driver Information", L"ProgressMeterI", L"", name, MAX_PATH,
                                     files.dataFile);
        library = name;
    }
    if (library.IsEmpty()) {
        library = kDefaultLibrary;
        level = 1;
    }
    CRefString service = reader.GetPrivateRegString(printer, key, L"QTMSRV_INTERNALNAME");
    trace.Print(L"ProgressIFName : %s, Level : %d\n", library.GetString(), level);

    RegKeyWrapper debug(HKEY_LOCAL_MACHINE, L"Software\\Vexor\\QTM3\\Debug", FALSE);
    // Any nonzero value becomes 1. With the switch on, IsJobRemaining does not ask the spooler
    // which jobs are gone.
    int progressSwitch = debug.QueryDword(L"EnableProgress", 0) != 0;
    CCritSectLock locked(shared.m_CsShared);
    shared.m_strPrinter = printer;
    shared.m_portName = portName;
    shared.m_libraryName = library;
    shared.m_level = level;
    shared.m_serviceName = service;
    shared.m_progressSwitch = progressSwitch;
    return 1;
}

// Returns 1 once the job is listed, even when no thread could be started for it; 0 for a job
// already listed, for lack of memory or without a block.
int CProgressMeter::AddPMJob(DWORD jobId, DWORD param) {
    if (!m_shared) return 0;
    Shared& shared = *m_shared;
    HANDLE previous = nullptr;
    LONG run = 0;
    {
        CCritSectLock locked(shared.m_CsShared);
        if (shared.m_JobArray.Find(jobId)) return 0;
        if (!shared.m_JobArray.Append(jobId, param)) return 0;
        // A running worker takes the job up.
        if (shared.m_running) return 1;
        // Claimed under the same lock as the test above, so two callers adding jobs together
        // cannot both start a worker.
        shared.m_running = 1;
        previous = shared.m_thread.release();
        // Stops the earlier runs before the new number is drawn. With run 3 started last,
        // m_stoppedRun becomes 3 and the new run is 4: run 3 finds 3 >= 3 and ends, run 4 finds 3
        // >= 4 false and works.
        InterlockedExchange(&shared.m_stoppedRun, shared.m_startedRun);
        run = InterlockedIncrement(&shared.m_startedRun);
        // Destroy may have left the event set; without the reset the new worker's pauses would not
        // wait at all.
        if (shared.m_wake) ResetEvent(shared.m_wake.get());
    }
    // The last run has ended or is ending; one that hangs in an outside
    // call is left, stopped, to end alone.
    EndThread(previous, kWorkerEndWait);
    // Made outside the lock, after the wait for the old thread, which needs that lock to finish.
    // Once the thread has started, the worker deletes itself and must not be touched here.
    ProgressWorker* worker = new (std::nothrow) ProgressWorker(shared, run, jobId);
    // A newer run started meanwhile leaves this one, stopped, to end alone.
    HandleOwner thread(worker ? StartWorkerThread(&ProgressWorker::ThreadMain, worker) : nullptr);
    CCritSectLock locked(shared.m_CsShared);
    if (!thread) {
        // No thread took the worker over, so it is freed here, which also gives back its reference
        // to the block.
        delete worker;
        // The job stays listed; the next job added tries again.
        if (run == ReadRun(shared.m_startedRun)) shared.m_running = 0;
    } else if (run == ReadRun(shared.m_startedRun)) {
        // The handle is kept only while this is still the latest run; otherwise it would replace
        // the handle of a newer one.
        shared.m_thread = std::move(thread);
    }
    return 1;
}

// Only leaves the command in the block; the worker sends it on a later pass. There is one slot, so
// a command not yet taken is replaced.
void CProgressMeter::CancelJob(DWORD jobId, DWORD reason) {
    if (!m_shared) return;
    CCritSectLock locked(m_shared->m_CsShared);
    m_shared->m_commandTarget = jobId;
    m_shared->m_command = VXM_COMMAND_DELETE;
    m_shared->m_deleteReason = reason;
}

void CProgressMeter::SendInkSaveCommand(DWORD jobId, int kind) {
    if (!m_shared) return;
    CCritSectLock locked(m_shared->m_CsShared);
    m_shared->m_commandTarget = jobId;
    // The kind is an offset from the first save command: kind 3 stores VXM_COMMAND_BKSAVE + 3.
    if (kind >= 0 && kind <= 5) m_shared->m_command = VXM_COMMAND_BKSAVE + static_cast<DWORD>(kind);
}

// A target of 0 means whichever listed job the worker is following when it takes the command.
void CProgressMeter::SetCommand(DWORD target, DWORD command) {
    if (!m_shared) return;
    CCritSectLock locked(m_shared->m_CsShared);
    m_shared->m_commandTarget = target;
    m_shared->m_command = command;
}

// The worker waiting in CheckWaitReason sees the difference on its next look and passes it to the
// interface; when no bit is left, its wait is over.
void CProgressMeter::ClearWaitReason(DWORD bits) {
    if (!m_shared) return;
    CCritSectLock locked(m_shared->m_CsShared);
    m_shared->m_dwWaitReason &= ~bits;
}

// Gives a record only from the first complete status read of a job until its progress ends;
// otherwise the caller's record is untouched.
bool CProgressMeter::CopyRecordIfPresent(ProgressData& record) {
    if (!m_shared) return false;
    CCritSectLock locked(m_shared->m_CsShared);
    if (!m_shared->m_statusPresent) return false;
    record = m_shared->m_record;
    return true;
}

// The id is the spooler's, 0 while no listed job is followed. Of the 40 bytes SetJobHostInfo fills
// the first 34.
DWORD CProgressMeter::GetCurrentJob(BYTE* out40) {
    if (!m_shared) {
        if (out40) memset(out40, 0, 40);
        return 0;
    }
    CCritSectLock locked(m_shared->m_CsShared);
    if (out40) memcpy(out40, m_shared->m_record.hostInfo, 40);
    return m_shared->m_record.dwJobId;
}

DWORD CProgressMeter::PickWaitReason(DWORD flags) {
    for (DWORD bit : kWaitPriority)
        if (flags & bit) return bit;
    // For bits that the table lacks, this isolates the lowest one set: 0x1800 gives 0x800. Flags
    // of 0 give 0.
    return flags & (~flags + 1);
}

// Reports one reason at a time though several bits may be set; once the caller clears it, the next
// call gives the next in order. Without a reason it returns 0 and leaves the output as it was.
int CProgressMeter::GetWaitReason(DWORD* reason) {
    if (!m_shared) return 0;
    CCritSectLock locked(m_shared->m_CsShared);
    if (m_shared->m_dwWaitReason == 0) return 0;
    if (reason) *reason = PickWaitReason(m_shared->m_dwWaitReason);
    return 1;
}

void CProgressMeter::SetNotice(int kind, LONG_PTR value) {
    if (!m_shared) return;
    CCritSectLock locked(m_shared->m_CsShared);
    if (kind == kNoticeWindow) m_shared->m_hNoticeWnd = reinterpret_cast<HWND>(value);
    // Read anew on each CheckWaitReason, so a changed mask applies from the next check, not to a
    // wait already published.
    if (kind == kNoticeAutoClear) m_shared->m_autoClear = static_cast<DWORD>(value);
}

int CProgressMeter::GetNoticeWnd(HWND* window) {
    HWND notice = nullptr;
    if (m_shared) {
        CCritSectLock locked(m_shared->m_CsShared);
        notice = m_shared->m_hNoticeWnd;
    }
    if (window) *window = notice;
    return 1;
}

int CProgressMeter::GetJobCount() {
    if (!m_shared) return 0;
    CCritSectLock locked(m_shared->m_CsShared);
    return m_shared->m_JobArray.GetCount();
}

// Removals shift the indexes between calls, so 0 may come back even for an index below an earlier
// GetJobCount.
DWORD CProgressMeter::GetJobIdAt(int index) {
    if (!m_shared) return 0;
    CCritSectLock locked(m_shared->m_CsShared);
    const JobList::Entry* entry = m_shared->m_JobArray.At(index);
    return entry ? entry->dwJobId : 0;
}

bool CProgressMeter::RemoveJob(DWORD jobId) {
    if (!m_shared) return false;
    CCritSectLock locked(m_shared->m_CsShared);
    return m_shared->m_JobArray.RemoveJob(jobId);
}

int CProgressMeter::GetJobHostInfo(BYTE* out40) {
    if (!out40) return 0;
    if (!m_shared) {
        memset(out40, 0, 40);
        return 1;
    }
    CCritSectLock locked(m_shared->m_CsShared);
    memcpy(out40, m_shared->m_record.hostInfo, 40);
    return 1;
}

// Stops the current run and waits for it up to kWorkerEndWait. The job list is kept, and a later
// AddPMJob may start a new run.
int CProgressMeter::Destroy() {
    if (!m_shared) return 1;
    Shared& shared = *m_shared;
    HANDLE thread;
    {
        CCritSectLock locked(shared.m_CsShared);
        // Taken out under the lock but waited for outside it, since the worker needs the lock on
        // its way out.
        thread = shared.m_thread.release();
        shared.m_running = 0;
        // Raised before the event is set, so that a worker woken from its pause already finds
        // itself ended.
        InterlockedExchange(&shared.m_stoppedRun, shared.m_startedRun);
        if (shared.m_wake) SetEvent(shared.m_wake.get());
    }
    if (!EndThread(thread, kWorkerEndWait)) {
        CFuncTrace trace(L"CProgressMeter::Destroy");
        trace.Print(L"worker left to end alone\n");
    }
    return 1;
}

// Tells whether the latest run was told to stop, not whether its thread has exited. It is false
// before the first run, and a run that ends by itself does not raise m_stoppedRun.
bool CProgressMeter::IsThreadEnd() const {
    if (!m_shared) return false;
    LONG started = ReadRun(m_shared->m_startedRun);
    return started != 0 && ReadRun(m_shared->m_stoppedRun) == started;
}

CRefString CProgressMeter::GetLibraryName() const {
    return ReadShared(m_shared, &Shared::m_libraryName, CRefString(kDefaultLibrary));
}

int CProgressMeter::GetInterfaceLevel() const { return ReadShared(m_shared, &Shared::m_level, 1); }

CRefString CProgressMeter::GetServiceName() const {
    return ReadShared(m_shared, &Shared::m_serviceName, CRefString());
}

DWORD CProgressMeter::GetAutoClearMask() const { return ReadShared(m_shared, &Shared::m_autoClear, DWORD{0}); }

int CProgressMeter::IsProgressSwitchOn() const { return ReadShared(m_shared, &Shared::m_progressSwitch, 0); }

// The handle stays after a worker has ended by itself, until the next AddPMJob or Destroy takes
// it.
bool CProgressMeter::HasWorker() const {
    if (!m_shared) return false;
    CCritSectLock locked(m_shared->m_CsShared);
    return static_cast<bool>(m_shared->m_thread);
}

ProgressWorker::ProgressWorker(CProgressMeter::Shared& shared, LONG run, DWORD startJobId)
    : m_shared(*shared.AddRef()), m_run(run), m_startJobId(startJobId) {}

ProgressWorker::~ProgressWorker() { CProgressMeter::Shared::Release(&m_shared); }

// The worker is owned by its own thread and deleted here, which drops its reference to the shared
// block.
unsigned __stdcall ProgressWorker::ThreadMain(void* worker) {
    auto* self = static_cast<ProgressWorker*>(worker);
    self->ProgressMain();
    delete self;
    return 0;
}

// AddPMJob and Destroy raise the stopped number under the lock, so a false answer obtained under
// the lock holds until it is released. That is why writes to the block test it there again, even
// when the loop has just done so.
bool ProgressWorker::Ended() const { return ReadRun(m_shared.m_stoppedRun) >= m_run; }

// May return early when the run is stopped, so callers look at Ended afterwards rather than count
// on the time having passed.
void ProgressWorker::Pause(DWORD milliseconds) {
    if (m_shared.m_wake)
        WaitForSingleObject(m_shared.m_wake.get(), milliseconds);
    else
        Sleep(milliseconds);
}

// The window handle is copied under the lock and used outside it. The message carries only the job
// id; the window fetches the data itself.
void ProgressWorker::Post(UINT message, LPARAM lParam) {
    HWND window;
    {
        CCritSectLock locked(m_shared.m_CsShared);
        window = m_shared.m_hNoticeWnd;
    }
    if (window && IsWindow(window)) PostMessageW(window, message, 0, lParam);
}

void ProgressWorker::SendNotice() {
    HWND window;
    {
        CCritSectLock locked(m_shared.m_CsShared);
        window = m_shared.m_hNoticeWnd;
    }
    // Bounded: the window's thread may itself be waiting for this worker.
    DWORD_PTR answer = 0;
    // Sent without the lock held, so the window's thread can call methods that take the lock while
    // it handles the message.
    if (window && IsWindow(window))
        SendMessageTimeoutW(window, WM_PROGRESSIF_NOTICE, 0, 0, SMTO_NORMAL, CProgressMeter::kNoticeSendWait,
                            &answer);
}

void ProgressWorker::ClearWaitReason() {
    CCritSectLock locked(m_shared.m_CsShared);
    // A stopped run must not wipe a reason that a newer run has published.
    if (!Ended()) m_shared.m_dwWaitReason = 0;
}

// Asks about m_dwJobId, the interface's own job number, not the spooler's. Callers preset their
// buffers, so a failed question leaves a usable default.
bool ProgressWorker::Ask(DWORD infoId, void* buffer, DWORD size) {
    DWORD needed = 0;
    return m_progress->VXMA_GetJobInfo(m_hProgMeterIF, m_dwJobId, infoId, buffer, size, &needed) != 0;
}

bool ProgressWorker::SetInfo(DWORD infoId, DWORD value) {
    return m_progress->VXMA_SetJobInfo(m_hProgMeterIF, m_dwJobId, infoId, &value) != 0;
}

// Loads the interface, watches until the list is empty or the run is stopped, then unwinds in
// reverse order: handle, instance, object.
void ProgressWorker::ProgressMain() {
    CFuncTrace trace(L"CProgressMeter::ProgressMain");
    CRefString library, service;
    {
        CCritSectLock locked(m_shared.m_CsShared);
        m_strPrinter = m_shared.m_strPrinter;
        m_portName = m_shared.m_portName;
        library = m_shared.m_libraryName;
        m_level = m_shared.m_level;
        service = m_shared.m_serviceName;
    }
    CProgressIF* progress = new (std::nothrow) CProgressIF;
    if (!progress) {
        // With no interface to follow the job, it is dropped from the list instead of staying
        // there unwatched.
        DeleteOldestJob();
        return;
    }
    const wchar_t* serviceName = service.IsEmpty() ? nullptr : service.GetString();
    LONG_PTR instance = progress->VXMA_Load(library, m_strPrinter, m_startJobId, serviceName);
    // A level 2 library that does not load is replaced by the default one at level 1. The change
    // is stored, so later runs and the getters use it too; a failed level 1 load is not repeated.
    if (!instance && m_level == 2) {
        library = CProgressMeter::kDefaultLibrary;
        m_level = 1;
        {
            CCritSectLock locked(m_shared.m_CsShared);
            if (!Ended()) {
                m_shared.m_libraryName = library;
                m_shared.m_level = m_level;
            }
        }
        instance = progress->VXMA_Load(library, m_strPrinter, m_startJobId, serviceName);
    }
    trace.Print(L"VXMA_Load : %d\n", instance ? 1 : 0);
    if (!instance) {
        DeleteOldestJob();
        delete progress;
        return;
    }
    m_progress = progress;
    // Jobs that left the spooler during the load are dropped first, and with none left nothing is
    // opened.
    if (IsJobRemaining()) WatchJobs();
    // A handle still open is closed while its library is there.
    if (m_hProgMeterIF) progress->VXMA_Close(m_hProgMeterIF);
    m_hProgMeterIF = 0;
    progress->VXMA_Free(instance);
    m_progress = nullptr;
    delete progress;
    // A run that ended without finding its list empty (a fault on the
    // way) no longer takes jobs up.
    CCritSectLock locked(m_shared.m_CsShared);
    // If AddPMJob has started a newer run since the list was found empty, this run counts as ended
    // and the newer run's flag is left set.
    if (!Ended()) m_shared.m_running = 0;
}

// Each round opens the printer with the first listed job that yields a handle, follows the current
// jobs while the handle tests good, then closes it. The round ends with a pause and a check
// whether any job remains.
void ProgressWorker::WatchJobs() {
    CProgressIF& progress = *m_progress;
    while (!Ended()) {
        LONG_PTR handle = 0;
        for (int index = 0; !handle; ++index) {
            DWORD jobId = 0;
            {
                CCritSectLock locked(m_shared.m_CsShared);
                // Looked up again under the lock for each index, because jobs may come and go
                // while VXMA_Open runs outside it.
                const JobList::Entry* entry = m_shared.m_JobArray.At(index);
                if (!entry) break;
                jobId = entry->dwJobId;
            }
            handle = progress.VXMA_Open(m_strPrinter, m_portName, static_cast<DWORD>(m_level), &jobId);
        }
        if (handle) {
            m_hProgMeterIF = handle;
            // A job of another program may be current for ever: the end
            // flag is looked at on every step, not only for own jobs.
            while (!Ended() && progress.VXMA_Test(handle)) {
                // The interface numbers jobs its own way; the list holds spooler ids, so the
                // number is translated by the next question before the list is searched.
                m_dwJobId = progress.VXMA_GetCurrentJob(handle);
                DWORD spoolerJobId = 0;
                bool known = false;
                if (Ask(VXM_JOBINFO_WINJOBID, &spoolerJobId, sizeof(spoolerJobId))) {
                    CCritSectLock locked(m_shared.m_CsShared);
                    const JobList::Entry* found = m_shared.m_JobArray.Find(spoolerJobId);
                    if (found && !Ended()) {
                        known = true;
                        // Emptied first, so that nothing of the previous job shows under the new
                        // id.
                        m_shared.m_record = ProgressData{};
                        m_shared.m_record.dwJobId = found->dwJobId;
                        m_shared.m_record.dwParam = found->dwParam;
                    }
                }
                if (known) {
                    SetJobHostInfo();
                    DWORD waitFlags = 0;
                    if (Ask(VXM_JOBINFO_WAITFLAG, &waitFlags, sizeof(waitFlags)) && (waitFlags & kNoticeWait))
                        SendNotice();
                    // A result of 0 means that the job went away during its wait or the run was
                    // stopped, so there is no progress to follow.
                    if (CheckWaitReason(spoolerJobId) == 1) ProgressMeterProc(spoolerJobId);
                    if (Ended()) break;
                    // One more message after the job's end: ProgressMeterProc, if it ran, has
                    // cleared m_statusPresent, so CopyRecordIfPresent now returns false.
                    Post(WM_PROGRESSIF_STATUS, static_cast<LPARAM>(spoolerJobId));
                    {
                        CCritSectLock locked(m_shared.m_CsShared);
                        // Removed only now that the job is done; while listed, AddPMJob refuses
                        // the same id.
                        if (!Ended()) m_shared.m_JobArray.RemoveJob(spoolerJobId);
                    }
                    m_dwJobId = 0;
                }
                Pause(kPassPause);
            }
            {
                CCritSectLock locked(m_shared.m_CsShared);
                if (!Ended()) m_shared.m_record = ProgressData{};
            }
            m_hProgMeterIF = 0;
            progress.VXMA_Close(handle);
        }
        Pause(kPassPause);
        if (!IsJobRemaining()) break;
    }
}

// Drops listed jobs that the spooler no longer knows and tells whether any are left. If the copy
// cannot be made or the printer cannot be opened, nothing is dropped.
bool ProgressWorker::IsJobRemaining() {
    // The spooler is asked outside the lock, about a copy of the list.
    DWORD* jobs = nullptr;
    int count = 0;
    bool check;
    {
        CCritSectLock locked(m_shared.m_CsShared);
        check = !m_shared.m_progressSwitch;
        count = m_shared.m_JobArray.GetCount();
        if (check && count > 0) jobs = new (std::nothrow) DWORD[static_cast<size_t>(count)];
        for (int index = 0; jobs && index < count; ++index) jobs[index] = m_shared.m_JobArray.At(index)->dwJobId;
    }
    int gone = 0;
    const PrinterOwner printer = jobs ? OpenPrinterOwned(m_strPrinter) : PrinterOwner();
    if (printer) {
        for (int index = 0; index < count; ++index) {
            BYTE probe[1];
            DWORD needed = 0;
            // The one-byte buffer is too small on purpose: for a job that exists the call fails
            // but reports the size needed, and no job data has to be fetched.
            BOOL read = GetJobW(printer.get(), jobs[index], 1, probe, sizeof(probe), &needed);
            // Gone ids are packed at the front of the same array: of 5, 6, 7 with 5 and 7 gone,
            // the first two places hold 5 and 7. The write place never passes the read place.
            if (needed == 0 || (!read && GetLastError() == ERROR_INVALID_PARAMETER)) jobs[gone++] = jobs[index];
        }
    }
    CCritSectLock locked(m_shared.m_CsShared);
    // Removed by id, not by index, as the list may have changed while the spooler was asked.
    for (int index = 0; index < gone && !Ended(); ++index) m_shared.m_JobArray.RemoveJob(jobs[index]);
    delete[] jobs;
    bool remain = m_shared.m_JobArray.GetCount() > 0;
    // Decided in one step with AddPMJob's test: a job added from now on
    // starts a new worker.
    if (!remain && !Ended()) m_shared.m_running = 0;
    return remain;
}

// Used when the interface could not be loaded. Later jobs stay listed, and clearing m_running lets
// the next AddPMJob try again with a new run.
void ProgressWorker::DeleteOldestJob() {
    CCritSectLock locked(m_shared.m_CsShared);
    if (Ended()) return;
    m_shared.m_JobArray.RemoveRange(0);
    m_shared.m_running = 0;
}

// Follows one job from start to end: its texts once, then its status on each pass while the
// interface still knows the job.
void ProgressWorker::ProgressMeterProc(DWORD spoolerJobId) {
    m_progress->VXMA_StartProgress(m_hProgMeterIF, m_dwJobId);
    ReceiveJobInfo(spoolerJobId);
    while (m_progress->VXMA_TestJob(m_hProgMeterIF, m_dwJobId) && !Ended()) {
        SetJobHostInfo();
        // This call blocks for as long as a wait reason stands, so no status is read or posted
        // during a wait.
        if (CheckWaitReason(spoolerJobId) == 1 && ReceiveJobStatus()) {
            Post(WM_PROGRESSIF_STATUS, static_cast<LPARAM>(spoolerJobId));
            // Nonzero also when no command was pending, so the usual pass takes the long pause; a
            // command refused or not needed takes the short one.
            if (SendJobCommand(spoolerJobId)) {
                Pause(kPassPause);
                continue;
            }
        }
        Pause(kJobPause);
    }
    m_progress->VXMA_EndProgress(m_hProgMeterIF, m_dwJobId);
    CCritSectLock locked(m_shared.m_CsShared);
    // From here CopyRecordIfPresent gives no record until the next job's first complete status.
    if (!Ended()) m_shared.m_statusPresent = 0;
}

bool ProgressWorker::AskProperties(WORD (&properties)[3], wchar_t (&texts)[3][64]) {
    memset(properties, 0, sizeof(properties));
    memset(texts, 0, sizeof(texts));
    // Only the three words decide the result; a text that cannot be read is left empty.
    if (!Ask(VXM_JOBINFO_PROPERTIES, properties, sizeof(properties))) return false;
    const DWORD ids[3] = {VXM_JOBINFO_PAPERSOURCE, VXM_JOBINFO_MEDIATYPE, VXM_JOBINFO_PAPERSIZE};
    for (int i = 0; i < 3; ++i) {
        // 65 characters for the 130 bytes and one more that stays zero, so an answer without a
        // closing zero still ends.
        wchar_t text[kTextBytes / sizeof(wchar_t) + 1] = {};
        Ask(ids[i], text, kTextBytes);
        CopyCut(texts[i], text);
    }
    return true;
}

// Puts its questions to the interface first and stores the answers in one hold of the lock, so
// readers never see half of them and never wait for the interface.
bool ProgressWorker::ReceiveJobInfo(DWORD spoolerJobId) {
    wchar_t document[kTextBytes / sizeof(wchar_t) + 1] = {};
    bool named = Ask(VXM_JOBINFO_DOCUMENT, document, kTextBytes);
    WORD properties[3];
    wchar_t texts[3][64];
    bool described = AskProperties(properties, texts);
    CCritSectLock locked(m_shared.m_CsShared);
    if (Ended()) return false;
    ProgressData& record = m_shared.m_record;
    record.dwJobId = spoolerJobId;
    // A long name is kept here cut to 63 characters. ReceiveJobStatus then finds it in the record
    // and reuses it, and it fits.
    bool fits = CopyCut(record.szDocument, document);
    memcpy(record.jobProperties, properties, sizeof(properties));
    memcpy(record.szPaperSource, texts[0], sizeof(texts[0]));
    memcpy(record.szMediaType, texts[1], sizeof(texts[1]));
    memcpy(record.szPaperSize, texts[2], sizeof(texts[2]));
    return named && described && fits;
}

bool ProgressWorker::ReceiveJobStatus() {
    wchar_t document[kTextBytes / sizeof(wchar_t) + 1] = {};
    bool hasName;
    {
        CCritSectLock locked(m_shared.m_CsShared);
        hasName = m_shared.m_record.szDocument[0] != 0;
        if (hasName) wmemcpy(document, m_shared.m_record.szDocument, kTextRoom);
    }
    if (!hasName) Ask(VXM_JOBINFO_DOCUMENT, document, kTextBytes);
    WORD properties[3];
    wchar_t texts[3][64];
    bool described = AskProperties(properties, texts);
    DWORD sheets[2] = {}, progress[2] = {}, value104 = 0, status = 0;
    bool sheetsRead = Ask(VXM_JOBINFO_SHEETS, sheets, sizeof(sheets));
    bool progressRead = Ask(VXM_JOBINFO_PROGRESS, progress, sizeof(progress));
    bool read104 = Ask(VXM_JOBINFO_VALUE104, &value104, sizeof(value104));
    bool statusRead = Ask(VXM_JOBINFO_JOBSTATUS, &status, sizeof(status));
    // Sheets, progress and job status must all have been read, or the record keeps its former
    // values. The name, the properties and value 104 may be missing.
    if (!sheetsRead || !progressRead || !statusRead) return false;

    CCritSectLock locked(m_shared.m_CsShared);
    if (Ended()) return false;
    ProgressData& record = m_shared.m_record;
    // A name that does not fit leaves the field empty.
    if (!CopyCut(record.szDocument, document)) record.szDocument[0] = 0;
    if (described) {
        memcpy(record.jobProperties, properties, sizeof(properties));
        memcpy(record.szPaperSource, texts[0], sizeof(texts[0]));
        memcpy(record.szMediaType, texts[1], sizeof(texts[1]));
        memcpy(record.szPaperSize, texts[2], sizeof(texts[2]));
    }
    record.dwJobStatus = status;
    memcpy(record.sheets, sheets, sizeof(sheets));
    memcpy(record.progress, progress, sizeof(progress));
    record.info104Present = read104 ? 1 : 0;
    record.info104Value = read104 ? value104 : 0;
    // Set last, in the same hold of the lock as the data, so a reader that finds it set gets a
    // complete record.
    m_shared.m_statusPresent = 1;
    return true;
}

// Returns 1 when nothing holds the job up any longer, 0 when the job is gone or the run was
// stopped. With flags 0x80000050 and an auto-clear mask of 0x40, the top bit and 0x40 are written
// back to the interface and 0x10 is published as the wait.
int ProgressWorker::CheckWaitReason(DWORD spoolerJobId) {
    DWORD flags = 0;
    if (!Ask(VXM_JOBINFO_WAITFLAG, &flags, sizeof(flags))) flags = 0;
    if (flags) {
        if (flags & kAcknowledged) {
            flags &= ~kAcknowledged;
            SetInfo(VXM_JOBINFO_WAITFLAG, kAcknowledged);
        }
        DWORD autoClear;
        {
            CCritSectLock locked(m_shared.m_CsShared);
            autoClear = m_shared.m_autoClear;
        }
        // Bits in the mask are answered here without the window being told of them.
        if (DWORD cleared = flags & autoClear) {
            SetInfo(VXM_JOBINFO_WAITFLAG, cleared);
            flags &= ~cleared;
        }
        // Read before the wait is posted, so the record is in place when the window receives the
        // message.
        if (flags & kInkSetWait) {
            InkSetRecord inkSet{};
            bool read = Ask(VXM_JOBINFO_INKSET, &inkSet, sizeof(inkSet));
            {
                CCritSectLock locked(m_shared.m_CsShared);
                if (!Ended()) m_shared.m_InkSetID = inkSet;
            }
            if (!read) {
                // Without a record the bit is answered and dropped, so it does not raise a wait.
                SetInfo(VXM_JOBINFO_WAITFLAG, kInkSetWait);
                flags &= ~kInkSetWait;
            }
        }
    }
    // Tested again because the steps above may have removed every bit.
    if (flags) {
        {
            CCritSectLock locked(m_shared.m_CsShared);
            if (Ended()) return 0;
            m_shared.m_dwWaitReason = flags;
        }
        Post(WM_PROGRESSIF_WAIT, static_cast<LPARAM>(spoolerJobId));
        // Holds the flags as last compared with the block; the loop ends when the window has
        // cleared the last of them.
        DWORD remembered = flags;
        while (remembered) {
            if (!m_progress->VXMA_TestJob(m_hProgMeterIF, m_dwJobId)) {
                ClearWaitReason();
                return 0;
            }
            Pause(kPassPause);
            bool pending;
            DWORD current;
            {
                CCritSectLock locked(m_shared.m_CsShared);
                pending = m_shared.m_command != 0;
                current = m_shared.m_dwWaitReason;
            }
            // A pending command goes first. Bits cleared in the meantime are not lost: remembered
            // is unchanged, so the next look finds them.
            if (pending) {
                SendJobCommand(spoolerJobId);
            } else if (current != remembered) {
                // The bits that differ since the last look: 0x50 going to 0x10 sends 0x40.
                DWORD changed = current ^ remembered;
                // A quiet bit is held back only when it changed alone; 0x30 going to 0 sends 0x30,
                // the quiet 0x20 included.
                if (changed != kQuietBits[0] && changed != kQuietBits[1]) SetInfo(VXM_JOBINFO_WAITFLAG, changed);
                remembered = current;
            }
            if (Ended()) return 0;
        }
    }
    ClearWaitReason();
    return 1;
}

// Takes the pending command and carries it out. Nonzero means it was sent, or there was nothing to
// send for this job; 0 means the interface refused or the job was already in the state asked for.
int ProgressWorker::SendJobCommand(DWORD spoolerJobId) {
    DWORD target, command, reason;
    {
        CCritSectLock locked(m_shared.m_CsShared);
        // A stopped run leaves the command to the next.
        if (Ended()) return 1;
        target = m_shared.m_commandTarget;
        command = m_shared.m_command;
        reason = m_shared.m_deleteReason;
        // Read and emptied in one hold of the lock, so a command is taken once and one set a
        // moment later is not wiped.
        m_shared.m_commandTarget = m_shared.m_command = m_shared.m_deleteReason = 0;
    }
    // The slot is already empty here, so a command meant for another job is dropped, not kept for
    // it.
    if (target && target != spoolerJobId) return 1;
    switch (command) {
        case VXM_COMMAND_PAUSE:
        case VXM_COMMAND_RESUME: {
            DWORD status = 0;
            if (!Ask(VXM_JOBINFO_JOBSTATUS, &status, sizeof(status))) return 0;
            if (status & kHeld) return 1;
            bool paused = (status & kPaused) != 0;
            // Nothing is sent when the state already matches: a paused job asked to pause gives
            // true == true and returns 0, while a resume gives true == false and goes on.
            if (paused == (command == VXM_COMMAND_PAUSE)) return 0;
            return SetInfo(VXM_JOBINFO_COMMAND, command);
        }
        case VXM_COMMAND_DELETE:
            // The reason goes ahead of the command, so it is set by the time the delete is asked
            // for. Its own failure does not stop the delete.
            SetInfo(VXM_JOBINFO_DELREASON, reason);
            return SetInfo(VXM_JOBINFO_COMMAND, command);
        case VXM_COMMAND_BKSAVE:
        case VXM_COMMAND_CONTIN_MSGON:
        case VXM_COMMAND_CONTIN_MSGOFF:
        case VXM_COMMAND_CLSAVE:
        case VXM_COMMAND_CLCONT_MSGON:
        case VXM_COMMAND_CLCONT_MSGOFF:
            return SetInfo(VXM_JOBINFO_COMMAND, command);
        // No pending command, which is 0, also ends up here and counts as nothing to do.
        default:
            return 1;
    }
}

void ProgressWorker::SetJobHostInfo() {
    BYTE host[34] = {};
    DWORD needed = 0;
    // Called directly rather than through Ask, which would reduce the answer to true or false; the
    // record keeps the whole value.
    BOOL result = m_progress->VXMA_GetJobInfo(m_hProgMeterIF, m_dwJobId, VXM_JOBINFO_HOSTINFO, host, sizeof(host),
                                              &needed);
    CCritSectLock locked(m_shared.m_CsShared);
    if (Ended()) return;
    m_shared.m_record.hostInfoResult = static_cast<DWORD>(result);
    memcpy(m_shared.m_record.hostInfo, host, sizeof(host));
}

// Keeps a copy of its own, so later changes to the worker's record do not reach it.
void CProgressInfo::Store(const ProgressData& record) {
    m_data = record;
    m_valid = 1;
}

void CProgressInfo::Clear() {
    m_data = ProgressData{};
    m_valid = 0;
}

int CProgressInfo::GetProgressData(ProgressData* out, int force) const {
    if (!out) return 0;
    // A record whose dwParam is 0 is withheld unless force is exactly 1; the caller then gets an
    // emptied record and 0, as it does when nothing is stored.
    if (m_valid && (m_data.dwParam != 0 || force == 1)) {
        *out = m_data;
        return 1;
    }
    *out = ProgressData{};
    return 0;
}
