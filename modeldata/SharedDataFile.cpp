/*
 * Tells whether a file changed, by comparing stamps of its identity, size and write time, and
 * guards changes with a named mutex per file. The lock's constructor hashes the path into the
 * mutex name, picks a wait from the caller's LockWait and the remembered run-outs, and records a
 * new run-out for later loads. The wait bound, the run-out count and the table of run-outs are
 * shared by all threads of the process.
 */
#include "SharedDataFile.h"

#include <atomic>

#include "base/OpenSecurity.h"
#include "base/SharedFolderFile.h"
#include "base/StringHelpers.h"

namespace {

constexpr DWORD kSharedFileDefaultWait = 10000;
volatile LONG g_sharedFileWaitBound = kSharedFileDefaultWait;
volatile LONG g_sharedFileWaitsRunOut = 0;

// A lock's name by its key (0: a free place) and when its wait ran out.
struct RunOut {
    ULONGLONG key;
    ULONGLONG at;
};
// Any thread of the process: g_runOutsLock guards g_runOuts.
constinit SRWLOCK g_runOutsLock = SRWLOCK_INIT;
constinit RunOut g_runOuts[kRememberedRunOuts] = {};
constinit std::atomic<RunOutClock> g_runOutClock{nullptr};

ULONGLONG RunOutNow() {
    const RunOutClock clock = g_runOutClock.load();
    return clock != nullptr ? clock() : GetTickCount64();
}

// The names are case-sensitive, as kernel objects' are.
ULONGLONG RunOutKey(const wchar_t* name) {
    ULONGLONG key = 14695981039346656037ull;
    for (const wchar_t* c = name; c != nullptr && *c; ++c) key = (key ^ static_cast<WORD>(*c)) * 1099511628211ull;
    return key != 0 ? key : 1;
}

}  // namespace

void RememberRunOut(const wchar_t* lockName) {
    const ULONGLONG key = RunOutKey(lockName), now = RunOutNow();
    AcquireSRWLockExclusive(&g_runOutsLock);
    RunOut* place = &g_runOuts[0];
    // The search goes on past a free place, since the same key may stand further on and must not
    // be entered twice. With times 100 and 50 and then a free place, the choice moves from the
    // first to the second to the free one and stays there.
    for (RunOut& slot : g_runOuts) {
        if (slot.key == key) {
            place = &slot;
            break;
        }
        // A free place, else the oldest run-out.
        if (place->key != 0 && (slot.key == 0 || slot.at < place->at)) place = &slot;
    }
    place->key = key;
    place->at = now;
    ReleaseSRWLockExclusive(&g_runOutsLock);
}

bool RanOutLately(const wchar_t* lockName) {
    const ULONGLONG key = RunOutKey(lockName), now = RunOutNow();
    bool lately = false;
    AcquireSRWLockShared(&g_runOutsLock);
    // A run-out at 1000 still counts at 300999, 299999 ms later, and no longer at 301000.
    for (const RunOut& slot : g_runOuts)
        if (slot.key == key) lately = now - slot.at < kRunOutInterval;
    ReleaseSRWLockShared(&g_runOutsLock);
    return lately;
}

RunOutClock SetRunOutClock(RunOutClock clock) { return g_runOutClock.exchange(clock); }

void ForgetRunOuts() {
    AcquireSRWLockExclusive(&g_runOutsLock);
    for (RunOut& slot : g_runOuts) slot = {};
    ReleaseSRWLockExclusive(&g_runOutsLock);
}

SharedFileStamp StampOfHandle(HANDLE file) {
    SharedFileStamp stamp;
    DWORD volume = 0;
    ULONGLONG index = 0;
    FILE_BASIC_INFO basic = {};
    FILE_STANDARD_INFO standard = {};
    // All three queries must succeed before the stamp is filled, so it never mixes their values
    // with those of the fallback below.
    if (file != INVALID_HANDLE_VALUE && ReadHeldFileIdentity(file, &volume, &index) &&
        GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) &&
        GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard)) {
        stamp.present = true;
        stamp.volume = volume;
        stamp.indexHigh = static_cast<DWORD>(index >> 32);
        stamp.indexLow = static_cast<DWORD>(index & 0xFFFFFFFFu);
        stamp.size = static_cast<ULONGLONG>(standard.EndOfFile.QuadPart);
        stamp.written.dwLowDateTime = static_cast<DWORD>(basic.LastWriteTime.QuadPart & 0xFFFFFFFFu);
        stamp.written.dwHighDateTime = static_cast<DWORD>(static_cast<ULONGLONG>(basic.LastWriteTime.QuadPart) >> 32);
        return stamp;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (file == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(file, &info)) return stamp;
    stamp.present = true;
    stamp.volume = info.dwVolumeSerialNumber;
    stamp.indexHigh = info.nFileIndexHigh;
    stamp.indexLow = info.nFileIndexLow;
    stamp.size = (static_cast<ULONGLONG>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    stamp.written = info.ftLastWriteTime;
    return stamp;
}

SharedFileStamp StampOfFile(const wchar_t* path) {
    if (path == nullptr || path[0] == 0) return {};
    // Looked up as the loads open it: through the folder held, no link
    // followed, a file they refuse being none.
    const SharedFolderFile file(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
    return StampOfHandle(file ? file.get() : INVALID_HANDLE_VALUE);
}

bool SameStamp(const SharedFileStamp& a, const SharedFileStamp& b) {
    if (a.present != b.present) return false;
    // Two absent files count as the same, whatever their other fields hold.
    return !a.present || (a.volume == b.volume && a.indexHigh == b.indexHigh && a.indexLow == b.indexLow &&
                          a.size == b.size && CompareFileTime(&a.written, &b.written) == 0);
}

// Hashes the text as given, one upper-cased character at a time; null and empty paths both give
// the starting value. Relative parts are not resolved here, which is why NameOf asks for the full
// path first.
ULONGLONG PathKey(const wchar_t* path) {
    ULONGLONG key = 14695981039346656037ull;
    for (const wchar_t* c = path; c != nullptr && *c; ++c) {
        wchar_t letter = *c;
        CharUpperBuffW(&letter, 1);
        key = (key ^ static_cast<WORD>(letter)) * 1099511628211ull;
    }
    return key;
}

void SharedFileLock::NameOf(const wchar_t* path, wchar_t* name) {
    // The same file under another spelling of its path takes the same lock.
    wchar_t full[MAX_PATH] = {};
    const DWORD length = path ? GetFullPathNameW(path, MAX_PATH, full, nullptr) : 0;
    // GetFullPathNameW gives 0 on failure and the size it needs when the buffer is too small, so a
    // length of MAX_PATH or more means that full was not filled. The path's own spelling is then
    // hashed.
    const ULONGLONG key = PathKey(length != 0 && length < MAX_PATH ? full : path);
    // Processes meet at the same mutex only while they build this name alike; the Global prefix
    // makes it one name across sessions.
    SafeFormatW(name, MAX_PATH, L"Global\\QZ shared file %08lx%08lx", static_cast<unsigned long>(key >> 32),
                static_cast<unsigned long>(key & 0xFFFFFFFFu));
}

SharedFileLock::SharedFileLock(const wchar_t* path, LockWait wait) {
    wchar_t name[MAX_PATH];
    NameOf(path, name);
    // Every user opens what the first one made, with the rights to wait and
    // release that its list gives them.
    SharedObjectSecurity security(SharedObjectKind::Mutex);
    if (!security.IsValid()) return;
    // Opens the mutex if it exists already. It is not asked for as owned at creation, so ownership
    // comes from the wait below alone.
    m_mutex.reset(CreateMutexExW(security.Attributes(), name, 0, SYNCHRONIZE | MUTEX_MODIFY_STATE));
    if (!m_mutex) return;
    const bool waits = wait == LockWait::Bounded || (wait == LockWait::Load && !RanOutLately(name));
    // A bound of 0 makes the wait a single try: for None, and for a Load whose lock ran out
    // lately.
    const DWORD bound = waits ? static_cast<DWORD>(g_sharedFileWaitBound) : 0;
    const DWORD waited = WaitForSingleObject(m_mutex.get(), bound);
    // A holder that ended without releasing left the file whole: it is
    // replaced in one move.
    m_owned = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
    // A try with bound 0 that fails is no run-out. If it were remembered, each load during the
    // interval would renew it, and loads would not wait again while they kept coming.
    m_ranOut = waited == WAIT_TIMEOUT && bound != 0;
    if (!m_ranOut) return;
    InterlockedIncrement(&g_sharedFileWaitsRunOut);
    RememberRunOut(name);
}

SharedFileLock::~SharedFileLock() {
    // Windows lets only the owning thread release a mutex, so the lock must be destroyed on the
    // thread that made it. The handle is still open here, as members go after this body.
    if (m_owned) ReleaseMutex(m_mutex.get());
}

DWORD SharedFileLock::SetWaitBound(DWORD milliseconds) {
    return static_cast<DWORD>(InterlockedExchange(&g_sharedFileWaitBound, static_cast<LONG>(milliseconds)));
}

// Swapping 0 for 0 changes nothing and reads the count atomically.
LONG SharedFileLock::WaitsRunOut() { return InterlockedCompareExchange(&g_sharedFileWaitsRunOut, 0, 0); }
