// What makes a write of the system fail, as a user without the right to
// write there or another program meets it: a file held open without delete
// sharing (it cannot be replaced), the named lock of a shared data file held
// by another writer past the wait's bound, and a machine key of the
// registry store whose list refuses values to everyone. Each undoes itself.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

class FileHeldOpen {
public:
    explicit FileHeldOpen(const std::wstring& path);
    ~FileHeldOpen();
    FileHeldOpen(const FileHeldOpen&) = delete;
    FileHeldOpen& operator=(const FileHeldOpen&) = delete;
    bool held() const { return m_file != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_file;
};

// Held by a thread of its own; the wait for the lock is bounded to a fifth
// of a second meanwhile, and the waits of the process that ran out before
// are forgotten, so that the first load waits (SharedDataFile.h).
class SharedFileLockHeld {
public:
    explicit SharedFileLockHeld(const std::wstring& path);
    ~SharedFileLockHeld();
    SharedFileLockHeld(const SharedFileLockHeld&) = delete;
    SharedFileLockHeld& operator=(const SharedFileLockHeld&) = delete;
    bool held() const { return m_held; }

private:
    static DWORD WINAPI Hold(void* self);
    std::wstring m_name;
    HANDLE m_taken;
    HANDLE m_release;
    HANDLE m_thread = nullptr;
    DWORD m_oldBound;
    bool m_held = false;
};

// The clock of the remembered run-outs of locks (SharedDataFile.h), which
// the test moves, and no run-out remembered, while this lives.
class RunOutClockHeld {
public:
    RunOutClockHeld();
    ~RunOutClockHeld();
    RunOutClockHeld(const RunOutClockHeld&) = delete;
    RunOutClockHeld& operator=(const RunOutClockHeld&) = delete;
    void Advance(ULONGLONG milliseconds);

private:
    ULONGLONG (*m_old)();
};

// A key under HKEY_LOCAL_MACHINE whose values cannot be set while this
// lives, in one registry view (the 64-bit one unless told): the store
// writes both views, so a refused one fails its writes; the other view's
// key is not touched. (In the 32-bit view Wine refuses the subkeys' values
// too.)
class KeyWritesRefused {
public:
    explicit KeyWritesRefused(std::wstring path, REGSAM view = KEY_WOW64_64KEY);
    ~KeyWritesRefused();
    KeyWritesRefused(const KeyWritesRefused&) = delete;
    KeyWritesRefused& operator=(const KeyWritesRefused&) = delete;
    bool refusing() const { return !m_list.empty(); }

private:
    std::wstring m_path;
    REGSAM m_view;
    std::vector<BYTE> m_list;
};
