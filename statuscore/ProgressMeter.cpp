#include "ProgressMeter.h"
#include "BaseInfo.h"
#include "Configuration.h"
#include "PrinterDriverInfo.h"
#include "ProgressIF.h"
#include "RegKey.h"
#include "SetupData.h"
#include "StatusHelpers.h"
#include <process.h>
#include <winspool.h>
#include <cstring>
#include <cwchar>
#include <new>

namespace {

constexpr DWORD kPassPause = 1000;
constexpr DWORD kJobPause = 10;
constexpr DWORD kAcknowledged = 0x80000000;
constexpr DWORD kInkSetWait = 0x08;
constexpr DWORD kNoticeWait = 0x2000;
// Bits that the window clears without the interface being told.
constexpr DWORD kQuietBits[] = {0x20, 0x20000};
constexpr DWORD kPaused = 0x10;
constexpr DWORD kHeld = 0x08;
constexpr int kTextRoom = 64;
// A text of job information: 130 bytes and room for a zero after them.
constexpr DWORD kTextBytes = 130;

const DWORD kWaitPriority[] = {0x1,   0x4000, 0x8000, 0x40, 0x80, 0x100, 0x20, 0x20000,
                               0x10,  0x200,  0x08,   0x400, 0x02, 0x04,  0x2000};

// A text cut to 63 characters; true when it fitted.
bool CopyCut(wchar_t (&field)[kTextRoom], const wchar_t* text) {
    size_t length = wcsnlen(text, kTextBytes / sizeof(wchar_t));
    bool fits = length < kTextRoom;
    if (!fits) length = kTextRoom - 1;
    wmemcpy(field, text, length);
    field[length] = 0;
    return fits;
}

class Locked {
public:
    explicit Locked(CCritSect& lock) : m_lock(lock) { m_lock.Enter(); }
    ~Locked() { m_lock.Leave(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    CCritSect& m_lock;
};

}  // namespace

JobList::~JobList() { Clear(); }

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

const JobList::Entry* JobList::Find(DWORD jobId) const {
    for (Node* node = m_head; node; node = node->next)
        if (node->entry.dwJobId == jobId) return &node->entry;
    return nullptr;
}

const JobList::Entry* JobList::At(int index) const {
    if (index < 0) return nullptr;
    Node* node = m_head;
    for (; node && index > 0; --index) node = node->next;
    return node ? &node->entry : nullptr;
}

void JobList::RemoveRange(int index) {
    if (index < 0 || index >= m_count) return;
    Node* previous = nullptr;
    Node* node = m_head;
    for (; index > 0; --index) {
        previous = node;
        node = node->next;
    }
    (previous ? previous->next : m_head) = node->next;
    if (m_tail == node) m_tail = previous;
    delete node;
    --m_count;
}

bool JobList::RemoveJob(DWORD jobId) {
    int index = 0;
    for (Node* node = m_head; node; node = node->next, ++index)
        if (node->entry.dwJobId == jobId) {
            RemoveRange(index);
            return true;
        }
    return false;
}

void JobList::Clear() {
    while (m_count > 0) RemoveRange(0);
}

CProgressMeter::CProgressMeter() {
    m_InkSetID.wICNum = 0xFFFF;
    m_libraryName = kDefaultLibrary;
    m_lock.Init();
}

CProgressMeter::~CProgressMeter() {
    Destroy();
    m_lock.Delete();
}

int CProgressMeter::Initialize(const wchar_t* printerName, const wchar_t* portName) {
    CFuncTrace trace(L"CProgressMeter::Initialize");
    if (!m_lock.IsInitialised()) return -1;
    if (!m_strPrinter.IsEmpty() || !m_portName.IsEmpty()) return 0;
    m_strPrinter = printerName;
    m_portName = portName;

    CDatReader reader;
    CRefString key = QtmDriverKey(StatusProfile().printerInfo.GetDriverName());
    CRefString library = reader.GetPrivateRegString(m_strPrinter, key, L"ProgressDllName");
    int level = 2;
    if (library.IsEmpty()) {
        DriverFiles files;
        wchar_t name[MAX_PATH] = {};
        if (GetDriverFilesByPrinter(m_strPrinter, files) && !files.dataFile.IsEmpty())
            GetPrivateProfileStringW(L"User Mode Printer Driver Information", L"ProgressMeterI", L"", name, MAX_PATH,
                                     files.dataFile);
        library = name;
    }
    if (library.IsEmpty()) {
        library = kDefaultLibrary;
        level = 1;
    }
    m_libraryName = library;
    m_level = level;
    m_serviceName = reader.GetPrivateRegString(m_strPrinter, key, L"QTMSRV_INTERNALNAME");
    trace.Print(L"ProgressIFName : %s, Level : %d\n", m_libraryName.GetString(), m_level);

    RegKeyWrapper debug(HKEY_LOCAL_MACHINE, L"Software\\Vexor\\QTM3\\Debug", FALSE);
    int progressSwitch = debug.QueryDword(L"EnableProgress", 0) != 0;
    Locked locked(m_lock);
    m_progressSwitch = progressSwitch;
    return 1;
}

int CProgressMeter::AddPMJob(DWORD jobId, DWORD param) {
    int countBefore = 0;
    int jobsRemain = 0;
    {
        Locked locked(m_lock);
        if (m_JobArray.Find(jobId)) return 0;
        countBefore = m_JobArray.GetCount();
        jobsRemain = m_jobsRemain;
        if (!m_JobArray.Append(jobId, param)) return 0;
    }
    if (!jobsRemain && countBefore == 0) {
        if (m_thread) {
            WaitForSingleObject(m_thread, INFINITE);
            CloseHandle(m_thread);
            m_thread = nullptr;
        }
        m_startJobId = jobId;
        m_thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &CProgressMeter::ThreadMain, this, 0, nullptr));
    }
    return 1;
}

void CProgressMeter::CancelJob(DWORD jobId, DWORD reason) {
    Locked locked(m_lock);
    m_commandTarget = jobId;
    m_command = VXM_COMMAND_DELETE;
    m_deleteReason = reason;
}

void CProgressMeter::SendInkSaveCommand(DWORD jobId, int kind) {
    Locked locked(m_lock);
    m_commandTarget = jobId;
    if (kind >= 0 && kind <= 5) m_command = VXM_COMMAND_BKSAVE + static_cast<DWORD>(kind);
}

void CProgressMeter::SetCommand(DWORD target, DWORD command) {
    Locked locked(m_lock);
    m_commandTarget = target;
    m_command = command;
}

void CProgressMeter::ClearWaitReason(DWORD bits) {
    Locked locked(m_lock);
    m_dwWaitReason &= ~bits;
}

bool CProgressMeter::CopyRecordIfPresent(ProgressData& record) {
    Locked locked(m_lock);
    if (!m_statusPresent) return false;
    record = m_record;
    return true;
}

DWORD CProgressMeter::PickWaitReason(DWORD flags) {
    for (DWORD bit : kWaitPriority)
        if (flags & bit) return bit;
    return flags & (~flags + 1);
}

int CProgressMeter::GetWaitReason(DWORD* reason) {
    Locked locked(m_lock);
    if (m_dwWaitReason == 0) return 0;
    if (reason) *reason = PickWaitReason(m_dwWaitReason);
    return 1;
}

void CProgressMeter::SetNotice(int kind, LONG_PTR value) {
    Locked locked(m_lock);
    if (kind == 1) m_hNoticeWnd = reinterpret_cast<HWND>(value);
    if (kind == 2) m_autoClear = static_cast<DWORD>(value);
}

int CProgressMeter::GetNoticeWnd(HWND* window) {
    Locked locked(m_lock);
    if (window) *window = m_hNoticeWnd;
    return 1;
}

int CProgressMeter::GetJobCount() {
    Locked locked(m_lock);
    return m_JobArray.GetCount();
}

DWORD CProgressMeter::GetJobIdAt(int index) {
    Locked locked(m_lock);
    const JobList::Entry* entry = m_JobArray.At(index);
    return entry ? entry->dwJobId : 0;
}

void CProgressMeter::RemoveJobAt(int index) {
    Locked locked(m_lock);
    m_JobArray.RemoveRange(index);
}

int CProgressMeter::GetJobHostInfo(BYTE* out40) {
    if (!out40) return 0;
    Locked locked(m_lock);
    memcpy(out40, m_record.hostInfo, 40);
    return 1;
}

int CProgressMeter::Destroy() {
    if (m_thread) {
        InterlockedExchange(&m_threadEnd, 1);
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
        m_thread = nullptr;
    }
    return 1;
}

unsigned __stdcall CProgressMeter::ThreadMain(void* meter) {
    static_cast<CProgressMeter*>(meter)->ProgressMain();
    return 0;
}

void CProgressMeter::Post(UINT message, LPARAM lParam) {
    HWND window;
    {
        Locked locked(m_lock);
        window = m_hNoticeWnd;
    }
    if (window && IsWindow(window)) PostMessageW(window, message, 0, lParam);
}

bool CProgressMeter::Ask(DWORD infoId, void* buffer, DWORD size) {
    DWORD needed = 0;
    return m_progress->VXMA_GetJobInfo(m_hProgMeterIF, m_dwJobId, infoId, buffer, size, &needed) != 0;
}

bool CProgressMeter::SetInfo(DWORD infoId, DWORD value) {
    return m_progress->VXMA_SetJobInfo(m_hProgMeterIF, m_dwJobId, infoId, &value) != 0;
}

void CProgressMeter::ProgressMain() {
    CFuncTrace trace(L"CProgressMeter::ProgressMain");
    CProgressIF* progress = new (std::nothrow) CProgressIF;
    if (!progress) {
        DeleteOldestJob();
        return;
    }
    const wchar_t* service = m_serviceName.IsEmpty() ? nullptr : m_serviceName.GetString();
    LONG_PTR instance = progress->VXMA_Load(m_libraryName, m_strPrinter, m_startJobId, service);
    if (!instance && m_level == 2) {
        m_libraryName = kDefaultLibrary;
        m_level = 1;
        instance = progress->VXMA_Load(m_libraryName, m_strPrinter, m_startJobId, service);
    }
    trace.Print(L"VXMA_Load : %d\n", instance ? 1 : 0);
    if (!instance) {
        DeleteOldestJob();
        delete progress;
        return;
    }
    m_progress = progress;
    if (IsJobRemaining()) WatchJobs(*progress);
    // A handle still open is closed while its library is there.
    if (m_hProgMeterIF) progress->VXMA_Close(m_hProgMeterIF);
    m_hProgMeterIF = 0;
    progress->VXMA_Free(instance);
    m_progress = nullptr;
    delete progress;
}

void CProgressMeter::WatchJobs(CProgressIF& progress) {
    while (!Ended()) {
        LONG_PTR handle = 0;
        for (int index = 0; !handle; ++index) {
            DWORD jobId = 0;
            {
                Locked locked(m_lock);
                const JobList::Entry* entry = m_JobArray.At(index);
                if (!entry) break;
                jobId = entry->dwJobId;
            }
            handle = progress.VXMA_Open(m_strPrinter, m_portName, static_cast<DWORD>(m_level), &jobId);
        }
        if (handle) {
            {
                Locked locked(m_lock);
                m_hProgMeterIF = handle;
            }
            // A job of another program may be current for ever: the end
            // flag is looked at on every step, not only for own jobs.
            while (!Ended() && progress.VXMA_Test(handle)) {
                m_dwJobId = progress.VXMA_GetCurrentJob(handle);
                DWORD spoolerJobId = 0;
                bool known = false;
                JobList::Entry entry{};
                if (Ask(VXM_JOBINFO_WINJOBID, &spoolerJobId, sizeof(spoolerJobId))) {
                    Locked locked(m_lock);
                    if (const JobList::Entry* found = m_JobArray.Find(spoolerJobId)) {
                        known = true;
                        entry = *found;
                        m_record = ProgressData{};
                        m_record.dwJobId = entry.dwJobId;
                        m_record.dwParam = entry.dwParam;
                    }
                }
                if (known) {
                    SetJobHostInfo();
                    DWORD waitFlags = 0;
                    if (Ask(VXM_JOBINFO_WAITFLAG, &waitFlags, sizeof(waitFlags)) && (waitFlags & kNoticeWait)) {
                        HWND window = nullptr;
                        GetNoticeWnd(&window);
                        if (window && IsWindow(window)) SendMessageW(window, WM_PROGRESSIF_NOTICE, 0, 0);
                    }
                    if (CheckWaitReason(spoolerJobId) == 1) ProgressMeterProc(spoolerJobId);
                    if (Ended()) break;
                    Post(WM_PROGRESSIF_STATUS, static_cast<LPARAM>(spoolerJobId));
                    {
                        Locked locked(m_lock);
                        m_JobArray.RemoveJob(spoolerJobId);
                    }
                    m_dwJobId = 0;
                }
                Sleep(kPassPause);
            }
            {
                Locked locked(m_lock);
                m_record = ProgressData{};
                m_hProgMeterIF = 0;
            }
            progress.VXMA_Close(handle);
        }
        Sleep(kPassPause);
        if (!IsJobRemaining()) break;
    }
}

bool CProgressMeter::IsJobRemaining() {
    Locked locked(m_lock);
    PrinterHandle printer;
    if (!m_progressSwitch && printer.Open(m_strPrinter)) {
        for (int index = 0; index < m_JobArray.GetCount();) {
            BYTE probe[1];
            DWORD needed = 0;
            BOOL read = GetJobW(printer.get(), m_JobArray.At(index)->dwJobId, 1, probe, sizeof(probe), &needed);
            if (needed == 0 || (!read && GetLastError() == ERROR_INVALID_PARAMETER))
                m_JobArray.RemoveRange(index);
            else
                ++index;
        }
    }
    m_jobsRemain = m_JobArray.GetCount() > 0;
    return m_jobsRemain != 0;
}

void CProgressMeter::DeleteOldestJob() {
    Locked locked(m_lock);
    m_JobArray.RemoveRange(0);
}

void CProgressMeter::ProgressMeterProc(DWORD spoolerJobId) {
    m_progress->VXMA_StartProgress(m_hProgMeterIF, m_dwJobId);
    ReceiveJobInfo(spoolerJobId);
    while (m_progress->VXMA_TestJob(m_hProgMeterIF, m_dwJobId) && !Ended()) {
        SetJobHostInfo();
        if (CheckWaitReason(spoolerJobId) == 1 && ReceiveJobStatus()) {
            Post(WM_PROGRESSIF_STATUS, static_cast<LPARAM>(spoolerJobId));
            if (SendJobCommand(spoolerJobId)) {
                Sleep(kPassPause);
                continue;
            }
        }
        Sleep(kJobPause);
    }
    m_progress->VXMA_EndProgress(m_hProgMeterIF, m_dwJobId);
    Locked locked(m_lock);
    m_statusPresent = 0;
}

bool CProgressMeter::AskProperties(WORD (&properties)[3], wchar_t (&texts)[3][64]) {
    memset(properties, 0, sizeof(properties));
    memset(texts, 0, sizeof(texts));
    if (!Ask(VXM_JOBINFO_PROPERTIES, properties, sizeof(properties))) return false;
    const DWORD ids[3] = {VXM_JOBINFO_PAPERSOURCE, VXM_JOBINFO_MEDIATYPE, VXM_JOBINFO_PAPERSIZE};
    for (int i = 0; i < 3; ++i) {
        wchar_t text[kTextBytes / sizeof(wchar_t) + 1] = {};
        Ask(ids[i], text, kTextBytes);
        CopyCut(texts[i], text);
    }
    return true;
}

bool CProgressMeter::ReceiveJobInfo(DWORD spoolerJobId) {
    wchar_t document[kTextBytes / sizeof(wchar_t) + 1] = {};
    bool named = Ask(VXM_JOBINFO_DOCUMENT, document, kTextBytes);
    Locked locked(m_lock);
    m_record.dwJobId = spoolerJobId;
    bool fits = CopyCut(m_record.szDocument, document);
    WORD properties[3];
    wchar_t texts[3][64];
    bool described = AskProperties(properties, texts);
    memcpy(m_record.jobProperties, properties, sizeof(properties));
    memcpy(m_record.szPaperSource, texts[0], sizeof(texts[0]));
    memcpy(m_record.szMediaType, texts[1], sizeof(texts[1]));
    memcpy(m_record.szPaperSize, texts[2], sizeof(texts[2]));
    return named && described && fits;
}

bool CProgressMeter::ReceiveJobStatus() {
    wchar_t document[kTextBytes / sizeof(wchar_t) + 1] = {};
    bool hasName;
    {
        Locked locked(m_lock);
        hasName = m_record.szDocument[0] != 0;
        if (hasName) wmemcpy(document, m_record.szDocument, kTextRoom);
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
    if (!sheetsRead || !progressRead || !statusRead) return false;

    Locked locked(m_lock);
    // A name that does not fit leaves the field empty.
    if (!CopyCut(m_record.szDocument, document)) m_record.szDocument[0] = 0;
    if (described) {
        memcpy(m_record.jobProperties, properties, sizeof(properties));
        memcpy(m_record.szPaperSource, texts[0], sizeof(texts[0]));
        memcpy(m_record.szMediaType, texts[1], sizeof(texts[1]));
        memcpy(m_record.szPaperSize, texts[2], sizeof(texts[2]));
    }
    m_record.dwJobStatus = status;
    memcpy(m_record.sheets, sheets, sizeof(sheets));
    memcpy(m_record.progress, progress, sizeof(progress));
    m_record.info104Present = read104 ? 1 : 0;
    m_record.info104Value = read104 ? value104 : 0;
    m_statusPresent = 1;
    return true;
}

int CProgressMeter::CheckWaitReason(DWORD spoolerJobId) {
    DWORD flags = 0;
    if (!Ask(VXM_JOBINFO_WAITFLAG, &flags, sizeof(flags))) flags = 0;
    if (flags) {
        if (flags & kAcknowledged) {
            flags &= ~kAcknowledged;
            SetInfo(VXM_JOBINFO_WAITFLAG, kAcknowledged);
        }
        DWORD autoClear;
        {
            Locked locked(m_lock);
            autoClear = m_autoClear;
        }
        if (DWORD cleared = flags & autoClear) {
            SetInfo(VXM_JOBINFO_WAITFLAG, cleared);
            flags &= ~cleared;
        }
        if (flags & kInkSetWait) {
            InkSetRecord inkSet{};
            bool read = Ask(VXM_JOBINFO_INKSET, &inkSet, sizeof(inkSet));
            {
                Locked locked(m_lock);
                m_InkSetID = inkSet;
            }
            if (!read) {
                SetInfo(VXM_JOBINFO_WAITFLAG, kInkSetWait);
                flags &= ~kInkSetWait;
            }
        }
    }
    if (flags) {
        {
            Locked locked(m_lock);
            m_dwWaitReason = flags;
        }
        Post(WM_PROGRESSIF_WAIT, static_cast<LPARAM>(spoolerJobId));
        DWORD remembered = flags;
        while (remembered) {
            if (!m_progress->VXMA_TestJob(m_hProgMeterIF, m_dwJobId)) {
                ClearWaitReason(~0u);
                return 0;
            }
            Sleep(kPassPause);
            bool pending;
            DWORD current;
            {
                Locked locked(m_lock);
                pending = m_command != 0;
                current = m_dwWaitReason;
            }
            if (pending) {
                SendJobCommand(spoolerJobId);
            } else if (current != remembered) {
                DWORD changed = current ^ remembered;
                if (changed != kQuietBits[0] && changed != kQuietBits[1]) SetInfo(VXM_JOBINFO_WAITFLAG, changed);
                remembered = current;
            }
            if (Ended()) return 0;
        }
    }
    ClearWaitReason(~0u);
    return 1;
}

int CProgressMeter::SendJobCommand(DWORD spoolerJobId) {
    DWORD target, command, reason;
    {
        Locked locked(m_lock);
        target = m_commandTarget;
        command = m_command;
        reason = m_deleteReason;
        m_commandTarget = m_command = m_deleteReason = 0;
    }
    if (target && target != spoolerJobId) return 1;
    switch (command) {
        case VXM_COMMAND_PAUSE:
        case VXM_COMMAND_RESUME: {
            DWORD status = 0;
            if (!Ask(VXM_JOBINFO_JOBSTATUS, &status, sizeof(status))) return 0;
            if (status & kHeld) return 1;
            bool paused = (status & kPaused) != 0;
            if (paused == (command == VXM_COMMAND_PAUSE)) return 0;
            return SetInfo(VXM_JOBINFO_COMMAND, command);
        }
        case VXM_COMMAND_DELETE:
            SetInfo(VXM_JOBINFO_DELREASON, reason);
            return SetInfo(VXM_JOBINFO_COMMAND, command);
        case VXM_COMMAND_BKSAVE:
        case VXM_COMMAND_CONTIN_MSGON:
        case VXM_COMMAND_CONTIN_MSGOFF:
        case VXM_COMMAND_CLSAVE:
        case VXM_COMMAND_CLCONT_MSGON:
        case VXM_COMMAND_CLCONT_MSGOFF:
            return SetInfo(VXM_JOBINFO_COMMAND, command);
        default:
            return 1;
    }
}

void CProgressMeter::SetJobHostInfo() {
    Locked locked(m_lock);
    BYTE host[34] = {};
    DWORD needed = 0;
    BOOL result = m_progress->VXMA_GetJobInfo(m_hProgMeterIF, m_dwJobId, VXM_JOBINFO_HOSTINFO, host, sizeof(host),
                                              &needed);
    m_record.hostInfoResult = static_cast<DWORD>(result);
    memcpy(m_record.hostInfo, host, sizeof(host));
}

void CProgressInfo::Store(const ProgressData& record) {
    m_data = record;
    m_valid = 1;
}

int CProgressInfo::GetProgressData(ProgressData* out, int force) const {
    if (!out) return 0;
    if (m_valid && (m_data.dwParam != 0 || force == 1)) {
        *out = m_data;
        return 1;
    }
    *out = ProgressData{};
    return 0;
}
