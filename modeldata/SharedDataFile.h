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

// How long a lock waits for another holder: its bound, or not at all.
enum class LockWait { Bounded, None };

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
