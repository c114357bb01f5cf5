// The files of the shared data folder (the user custom file, the watermark
// file) belong to every user and process of the machine, and each is
// rewritten whole. A change is therefore made under the file's named lock,
// on a copy that is read again when another writer replaced the file since
// it was read here.
#pragma once
#include <windows.h>

#include "base/Owners.h"

// What a file was when it was read or written here: a file replaced or
// rewritten since differs in its identity, size or time. Not present when
// it cannot be opened (StampOfFile: as SharedFolderFile opens it).
struct SharedFileStamp {
    bool present = false;
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;
    ULONGLONG size = 0;
    FILETIME written = {};
};
SharedFileStamp StampOfFile(const wchar_t* path);
SharedFileStamp StampOfHandle(HANDLE file);
bool SameStamp(const SharedFileStamp& a, const SharedFileStamp& b);

// A 64-bit key of a path's text, the same for paths that differ only in
// the case of their letters.
ULONGLONG PathKey(const wchar_t* path);

// How long a lock waits for another holder: its bound; its bound unless a
// wait for that lock ran out lately (RanOutLately), then not at all, as a
// load waits; or not at all.
enum class LockWait { Bounded, Load, None };

// The locks of this library that every user may open, wait on and hold
// (the shared files' below, the tool library's UiCoreMutex): one user who
// holds one would make each settings object of every process wait out the
// bound. A bounded wait that ran out is remembered by the lock's name, for
// the process, for kRunOutInterval; within it a load takes the lock only
// when it is free at once, and reads on without it otherwise (the files
// are replaced in one move, so a read without the lock sees a whole file;
// a load without the lock makes or replaces nothing; while such a read has
// the file open, the holder's replacing save may fail, and says so). Five
// minutes is long against the burst of settings objects of a print dialog
// or a job (a holder costs each process one wait in that time, not one per
// object) and costs nothing once the holder lets go, since the lock is
// then taken at once; a wait later still gives a holder that is merely
// slow its chance again. The memory is fixed storage, constant-initialised
// and guarded by a constant-initialised lock, kept by the loaded library
// alone: its unload leaves nothing behind.
constexpr ULONGLONG kRunOutInterval = 5 * 60 * 1000;
// Names remembered at once; a run-out past them takes the oldest's place.
constexpr size_t kRememberedRunOuts = 32;
// The named lock's bounded wait ran out now.
void RememberRunOut(const wchar_t* lockName);
// A wait for the named lock ran out less than kRunOutInterval ago.
bool RanOutLately(const wchar_t* lockName);
// Tests only: the clock of the interval in milliseconds (null: the tick
// count), answering the one replaced; and forgetting every run-out.
using RunOutClock = ULONGLONG (*)();
RunOutClock SetRunOutClock(RunOutClock clock);
void ForgetRunOuts();

// The named lock of one file, shared by every user's processes. The wait
// for another holder is bounded; Held() is false after it, or when the
// lock cannot be made.
class SharedFileLock {
public:
    explicit SharedFileLock(const wchar_t* path, LockWait wait = LockWait::Bounded);
    ~SharedFileLock();
    SharedFileLock(const SharedFileLock&) = delete;
    SharedFileLock& operator=(const SharedFileLock&) = delete;

    bool Held() const { return m_owned; }
    // The bounded wait ended with another holder still holding the lock.
    bool RanOut() const { return m_ranOut; }
    // The name of a path's lock (MAX_PATH characters).
    static void NameOf(const wchar_t* path, wchar_t* name);
    // Sets the longest wait (10 seconds unless changed); the old one.
    static DWORD SetWaitBound(DWORD milliseconds);
    // The bounded waits of the process that ran out so far.
    static LONG WaitsRunOut();

private:
    HandleOwner m_mutex;
    bool m_owned = false;
    bool m_ranOut = false;
};
