// Follows the print jobs of one printer through the print-progress
// interface on a worker thread: gathers each job's data into a progress
// record, tells a notice window about new data and about waits for the
// user, and hands the user's job commands back to the interface.
#pragma once
#include <windows.h>
#include <cstddef>
#include "FuncTrace.h"
#include "base/Owners.h"
#include "RefString.h"
#include "WorkerThread.h"

constexpr UINT WM_PROGRESSIF_STATUS = WM_USER + 30;
constexpr UINT WM_PROGRESSIF_WAIT = WM_USER + 31;
// Sent when a newly found job waits with bit 0x2000.
constexpr UINT WM_PROGRESSIF_NOTICE = WM_USER + 32;

// Job information ids.
enum : DWORD {
    VXM_JOBINFO_WINJOBID = 3,
    VXM_JOBINFO_HOSTINFO = 4,
    VXM_JOBINFO_PROPERTIES = 21,
    VXM_JOBINFO_INKSET = 22,
    VXM_JOBINFO_DOCUMENT = 23,
    VXM_JOBINFO_PAPERSOURCE = 24,
    VXM_JOBINFO_MEDIATYPE = 25,
    VXM_JOBINFO_PAPERSIZE = 26,
    VXM_JOBINFO_JOBSTATUS = 101,
    VXM_JOBINFO_SHEETS = 102,
    VXM_JOBINFO_PROGRESS = 103,
    VXM_JOBINFO_VALUE104 = 104,
    VXM_JOBINFO_COMMAND = 201,
    VXM_JOBINFO_DELREASON = 202,
    VXM_JOBINFO_WAITFLAG = 203,
};

enum : DWORD {
    VXM_COMMAND_PAUSE = 1,
    VXM_COMMAND_RESUME = 2,
    VXM_COMMAND_DELETE = 3,
    VXM_COMMAND_BKSAVE = 10,
    VXM_COMMAND_CONTIN_MSGON = 11,
    VXM_COMMAND_CONTIN_MSGOFF = 12,
    VXM_COMMAND_CLSAVE = 13,
    VXM_COMMAND_CLCONT_MSGON = 14,
    VXM_COMMAND_CLCONT_MSGOFF = 15,
};

struct ProgressData {
    DWORD dwJobId;
    DWORD dwParam;
    wchar_t szDocument[64];
    WORD jobProperties[3];
    wchar_t szPaperSource[64];
    wchar_t szMediaType[64];
    wchar_t szPaperSize[64];
    WORD zero1;
    DWORD dwJobStatus;
    DWORD sheets[2];
    DWORD progress[2];
    DWORD info104Present;
    DWORD info104Value;
    BYTE hostInfo[34];
    BYTE zero2[2];
    DWORD hostInfoResult;
};
static_assert(sizeof(ProgressData) == 596, "the progress record");
static_assert(offsetof(ProgressData, dwJobStatus) == 528 && offsetof(ProgressData, hostInfo) == 556,
              "fields of the progress record");

struct InkSetRecord {
    WORD wICNum;
    WORD wOPIC[31];
};
static_assert(sizeof(InkSetRecord) == 64, "job information 22");

// The jobs to watch, oldest first, no job id twice. Not locked itself:
// the meter's shared lock guards it.
class JobList {
public:
    struct Entry {
        DWORD dwJobId;
        DWORD dwParam;
    };

    JobList() = default;
    ~JobList();
    JobList(const JobList&) = delete;
    JobList& operator=(const JobList&) = delete;

    bool Append(DWORD jobId, DWORD param);
    // The entry of that job id, or null.
    const Entry* Find(DWORD jobId) const;
    bool RemoveJob(DWORD jobId);
    // Removes the entry at that index; nothing past the end.
    void RemoveRange(int index);
    int GetCount() const { return m_count; }
    // The entry at an index below the count.
    const Entry* At(int index) const;
    void Clear();

private:
    struct Node {
        Entry entry;
        Node* next;
    };
    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    int m_count = 0;
};

class CProgressIF;

// What SetNotice sets.
enum ProgressNoticeKind : int { kNoticeWindow = 1, kNoticeAutoClear = 2 };
static_assert(kNoticeWindow == 1 && kNoticeAutoClear == 2, "the kinds callers passed by number");

// Threads: the owner's window thread, any caller of AddPMJob and the
// worker meet here. What they share lives in a Shared block that the meter
// and each worker run hold a reference on, so a worker that Destroy had to
// leave running never touches a meter that is gone. No outside call (the
// progress interface, the spooler, a window) is made under its lock.
class CProgressMeter {
public:
    static constexpr wchar_t kDefaultLibrary[] = L"qzrelk10.dll";
    // How long Destroy, or a start that finds the last worker still there,
    // waits for a worker to end; one that does not is left to end alone.
    static constexpr DWORD kWorkerEndWait = 5000;
    // How long the worker waits for the notice window to take
    // WM_PROGRESSIF_NOTICE.
    static constexpr DWORD kNoticeSendWait = 5000;

    CProgressMeter();
    virtual ~CProgressMeter();
    CProgressMeter(const CProgressMeter&) = delete;
    CProgressMeter& operator=(const CProgressMeter&) = delete;

    // The progress library is the one the driver's key names for the
    // printer.
    int Initialize(const wchar_t* printerName, const wchar_t* portName, const wchar_t* driverName);
    // The driver of the process-wide printer information as it is now.
    int Initialize(const wchar_t* printerName, const wchar_t* portName);
    int AddPMJob(DWORD jobId, DWORD param);
    void CancelJob(DWORD jobId, DWORD reason);
    void SendInkSaveCommand(DWORD jobId, int kind);
    int GetWaitReason(DWORD* reason);
    // The notice window (kNoticeWindow) or the wait bits the worker clears
    // by itself (kNoticeAutoClear).
    void SetNotice(int kind, LONG_PTR value);
    int GetNoticeWnd(HWND* window);
    int GetJobCount();
    DWORD GetJobIdAt(int index);
    // Stops watching the job: false when it was not watched (the worker
    // may have taken a finished job off meanwhile).
    bool RemoveJob(DWORD jobId);
    int GetJobHostInfo(BYTE* out40);
    // Stops the worker and waits for it, handing on the messages it sends
    // to this thread's windows meanwhile, at most kWorkerEndWait.
    int Destroy();

    // What the owner's window does under the meter's lock: a command for a
    // job (0 = any), clearing wait reasons it dealt with, copying the record.
    void SetCommand(DWORD target, DWORD command);
    void ClearWaitReason(DWORD bits);
    // Copies the record when a job status is present.
    bool CopyRecordIfPresent(ProgressData& record);
    // The current record's job id, and its 40 bytes of host information
    // into out40 when given, also before the job's first status: a wait
    // may come first.
    DWORD GetCurrentJob(BYTE* out40 = nullptr);

    // Set by Destroy, cleared when a worker starts again: this meter's
    // worker ends.
    bool IsThreadEnd() const;
    CRefString GetLibraryName() const;
    int GetInterfaceLevel() const;
    CRefString GetServiceName() const;
    DWORD GetAutoClearMask() const;
    int IsProgressSwitchOn() const;
    bool HasWorker() const;

    // The wait-reason bit that the window deals with first.
    static DWORD PickWaitReason(DWORD flags);

    struct Shared;

private:
    // The owner's reference; null when no memory could be had.
    Shared* m_shared;
};

// What a meter's callers and its worker runs share.
struct CProgressMeter::Shared : RefCounted<Shared> {
    Shared();
    ~Shared();

    // Made by the constructor, then only read: set by Destroy to cut the
    // worker's pauses short, reset when a worker starts.
    HandleOwner m_wake;
    // Changed with interlocked operations, read without a lock. Each
    // worker run has a number; runs up to m_stoppedRun end (the end flag
    // is m_stoppedRun == m_startedRun). Starting a run stops all earlier.
    volatile LONG m_startedRun = 0;
    volatile LONG m_stoppedRun = 0;

    // Guards every member below, whichever thread reads or writes it.
    CCritSect m_CsShared;
    JobList m_JobArray;
    ProgressData m_record{};
    DWORD m_commandTarget = 0;
    DWORD m_command = 0;
    DWORD m_deleteReason = 0;
    int m_statusPresent = 0;
    // A worker run takes new jobs up; cleared by the run in the same lock
    // as it finds no job left, and by Destroy.
    int m_running = 0;
    DWORD m_dwWaitReason = 0;
    CRefString m_strPrinter;
    CRefString m_portName;
    HandleOwner m_thread;  // the latest run's
    HWND m_hNoticeWnd = nullptr;
    DWORD m_autoClear = 0;
    int m_progressSwitch = 0;
    InkSetRecord m_InkSetID{};
    CRefString m_libraryName;
    int m_level = 1;
    CRefString m_serviceName;
};

// One run of a meter's worker thread; every member is that thread's own.
// It reaches the shared block only under its lock, and stores nothing into
// it once its run is stopped.
class ProgressWorker {
public:
    // Takes a reference on the block.
    ProgressWorker(CProgressMeter::Shared& shared, LONG run, DWORD startJobId);
    ~ProgressWorker();
    ProgressWorker(const ProgressWorker&) = delete;
    ProgressWorker& operator=(const ProgressWorker&) = delete;

    // The thread's function: runs the worker, then deletes it.
    static unsigned __stdcall ThreadMain(void* worker);

private:
    void ProgressMain();
    void WatchJobs();
    bool IsJobRemaining();
    void DeleteOldestJob();
    void ProgressMeterProc(DWORD spoolerJobId);
    bool ReceiveJobInfo(DWORD spoolerJobId);
    bool ReceiveJobStatus();
    int CheckWaitReason(DWORD spoolerJobId);
    int SendJobCommand(DWORD spoolerJobId);
    void SetJobHostInfo();
    void SendNotice();
    // Job information of the followed job into a buffer of `size` bytes.
    bool Ask(DWORD infoId, void* buffer, DWORD size);
    bool SetInfo(DWORD infoId, DWORD value);
    // Properties 21 and, when they came, texts 24-26 (each cut to 63).
    bool AskProperties(WORD (&properties)[3], wchar_t (&texts)[3][64]);
    void Post(UINT message, LPARAM lParam);
    void ClearWaitReason();
    // This run was stopped (by Destroy or a newer run).
    bool Ended() const;
    // Sleeps, or less when the run is stopped.
    void Pause(DWORD milliseconds);

    CProgressMeter::Shared& m_shared;
    const LONG m_run;
    const DWORD m_startJobId;
    // Copied from the shared block when the run starts.
    CRefString m_strPrinter;
    CRefString m_portName;
    int m_level = 1;
    CProgressIF* m_progress = nullptr;
    LONG_PTR m_hProgMeterIF = 0;
    DWORD m_dwJobId = 0;
};

// The status window's copy of a meter's record.
class CProgressInfo {
public:
    void Store(const ProgressData& record);
    // All 0 and not valid.
    void Clear();
    int GetProgressData(ProgressData* out, int force) const;
    int IsValid() const { return m_valid; }

private:
    ProgressData m_data{};
    int m_valid = 0;
};
