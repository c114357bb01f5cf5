/*
 * Runs a printer's maintenance utility from a library on a worker thread, one at a time per
 * printer. StartUtyCall takes a named semaphore of count 1, packs texts, utility id and a
 * duplicated semaphore handle into a job, and passes the job to UtyCallMain, which loads the
 * library, calls the entry point that Describe finds for the id, and deletes the job. Deleting the
 * job is what gives the semaphore back, and IsRunning and WaitForEnd learn the state by trying to
 * take it.
 */
#include "UtyCall.h"

#include <cwchar>
#include <new>

#include "TrayLog.h"
#include "statuscore/Configuration.h"
#include "statuscore/PrinterSlotMap.h"
#include "statuscore/SetupData.h"
#include "statuscore/StatusHelpers.h"
#include "statuscore/WorkerThread.h"

namespace {

struct UtilityRow {
    int id;
    const char* entry;
    const wchar_t* enter;
    const wchar_t* exit;
};

const UtilityRow kUtilities[] = {
    {1, "UtPrintNozzleTestPatternW", L"Enter pfPrintNozzleW", L"Exit pfPrintNozzleW"},
    {2, "UtCleanHeadW", L"Enter pfCleaningW", L"Exit pfCleaningW"},
    {3, "UtAlignGapW", L"Enter pfAlignGapW", L"Exit pfAlignGapW"},
    {11, "UtAutoCleanHeadW", L"Enter pfAutoCleanHeadW", L"Exit pfAutoCleanHeadW"},
};

constexpr wchar_t kSemaphorePrefix[] = L"QTM_UtyCall_OBJ_";

// What a worker uses, owned by it from its start.
struct UtilityJob {
    wchar_t printerName[CUtyCall::kTextRoom] = {};
    wchar_t libraryPath[CUtyCall::kTextRoom] = {};
    // Passed to the utility empty.
    wchar_t second[CUtyCall::kTextRoom] = {};
    wchar_t third[CUtyCall::kTextRoom] = {};
    wchar_t fourth[CUtyCall::kTextRoom] = {};
    int utilityId = 0;
    HandleOwner semaphore;  // a handle of its own, taken for it

    // The body runs before the members are destroyed, so the handle is still open for the release.
    // A job that never got its handle releases nothing, which keeps it at one release for each
    // take.
    ~UtilityJob() {
        if (semaphore) ReleaseSemaphore(semaphore.get(), 1, nullptr);
    }
};

}  // namespace

CUtyCall::~CUtyCall() = default;

BOOL CUtyCall::IsUtyCallMenu(const wchar_t* driverName, const wchar_t* printerName, const wchar_t* modelId,
                             const wchar_t* value) {
    if (!HasText(driverName) || !HasText(printerName) || !HasText(modelId) || !HasText(value)) return FALSE;
    CDatReader reader;
    const CRefString profile = reader.GetPrivateRegString(printerName, QtmDriverKey(driverName), L"Profile");
    TrayLog::WritePair(L"CUtyCall::IsUtyCallMenu : csDatName", profile);
    if (profile.IsEmpty() || profile.GetLength() >= kTextRoom) return FALSE;
    wchar_t utility[kTextRoom] = {};
    GetPrivateProfileStringW(modelId, L"UTILITY", L"", utility, kTextRoom, profile);
    return utility[0] != 0 && wcsstr(value, utility) != nullptr;
}

// A backslash in a kernel object name separates a namespace, so a share's name could not be used
// as it is: \\srv\Laser ends in //srv/Laser. A name that does not fit skips the replacement.
void CUtyCall::SemaphoreName(const wchar_t* printerName, wchar_t* name, int size) {
    CRefString text(kSemaphorePrefix);
    text += printerName ? printerName : L"";
    if (!CopyText(name, size, text)) return;
    for (wchar_t* c = name; *c; ++c)
        if (*c == L'\\') *c = L'/';
}

bool CUtyCall::Describe(int utilityId, const char** entryName, const wchar_t** enterText, const wchar_t** exitText) {
    for (const UtilityRow& row : kUtilities) {
        if (row.id != utilityId) continue;
        if (entryName) *entryName = row.entry;
        if (enterText) *enterText = row.enter;
        if (exitText) *exitText = row.exit;
        return true;
    }
    return false;
}

void CUtyCall::StartUtyCall(const wchar_t* printerName, const wchar_t* value) {
    TrayLog::Write(L"CUtyCall::StartUtyCall");
    wchar_t name[kTextRoom + 32] = {};
    SemaphoreName(printerName, name, kTextRoom + 32);
    TrayLog::WritePair(L"Semaphore name", name);
    if (!name[0] || !value) return;
    if (!m_semaphore) {
        CUserOnlySecurity security;
        m_semaphore.reset(CreateSemaphoreW(security.Attributes(), 1, 1, name));
        if (!m_semaphore) return;
    }
    if (WaitForSingleObject(m_semaphore.get(), 0) != WAIT_OBJECT_0) return;  // one runs already

    // In "abc.dll /U11" the marker is at index 7, so 7 characters are the library path and marker
    // + 3 points at "11". Text without digits there gives id 0, which has no row in kUtilities.
    const wchar_t* marker = wcsstr(value, L" /U");
    const size_t libraryLength = marker ? static_cast<size_t>(marker - value) : 0;
    UtilityJob* job = new (std::nothrow) UtilityJob;
    // The duplicate comes last in the chain, so a failure at any step leaves the job without a
    // handle. Its destructor then releases nothing, and the semaphore taken above has to be given
    // back here.
    if (!job || !CopyText(job->printerName, kTextRoom, printerName) || !marker || libraryLength >= kTextRoom ||
        !DuplicateHandle(GetCurrentProcess(), m_semaphore.get(), GetCurrentProcess(), job->semaphore.put(), 0,
                         FALSE, DUPLICATE_SAME_ACCESS)) {
        delete job;
        ReleaseSemaphore(m_semaphore.get(), 1, nullptr);
        return;
    }
    wmemcpy(job->libraryPath, value, libraryLength);
    job->libraryPath[libraryLength] = 0;
    job->utilityId = _wtoi(marker + 3);
    // Once the thread has started, the job is the worker's and may be freed at any moment, so it
    // is not touched here again.
    m_thread.reset(StartWorkerThread(UtyCallMain, job));
    if (!m_thread) delete job;  // which gives the semaphore back
}

bool CUtyCall::IsRunning() {
    if (!m_semaphore) return false;
    // A zero wait that succeeds has taken the semaphore, so it is released at once; otherwise the
    // next StartUtyCall would find it busy.
    if (WaitForSingleObject(m_semaphore.get(), 0) != WAIT_OBJECT_0) return true;
    ReleaseSemaphore(m_semaphore.get(), 1, nullptr);
    return false;
}

bool CUtyCall::WaitForEnd() {
    if (!m_semaphore) return true;
    // A utility may wait on its user: the launcher's end does not wait for
    // it without a bound.
    if (WaitForSingleObject(m_semaphore.get(), m_endWait) != WAIT_OBJECT_0) return false;
    ReleaseSemaphore(m_semaphore.get(), 1, nullptr);
    return true;
}

unsigned __stdcall CUtyCall::UtyCallMain(void* parameter) {
    UtilityJob* job = static_cast<UtilityJob*>(parameter);
    TrayLog::Write(L"CUtyCall::UtyCallMain");
    ModuleOwner library(LoadPackageLibrary(job->libraryPath));
    if (!library) {
        delete job;
        TrayLog::Write(L"Error LoadLibrary");
        return 0;
    }
    const char* entryName = nullptr;
    const wchar_t* enterText = nullptr;
    const wchar_t* exitText = nullptr;
    // An id without a row logs "default"; a known id whose entry point the library lacks calls
    // nothing. Both still reach the clean-up below.
    if (Describe(job->utilityId, &entryName, &enterText, &exitText)) {
        auto entry = reinterpret_cast<Entry>(GetProcAddress(library.get(), entryName));
        if (entry) {
            TrayLog::Write(enterText);
            entry(job->printerName, job->second, job->third, job->fourth);
            TrayLog::Write(exitText);
        }
    } else {
        TrayLog::Write(L"default");
    }
    // The library goes before the semaphore is given back.
    library.reset();
    delete job;
    TrayLog::Write(L"Exit CUtyCall::UtyCallMain");
    return 0;
}
