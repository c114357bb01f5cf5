/*
 * Each class here takes something in its constructor and gives it back in its destructor: a file
 * handle, a named mutex, the run-out clock or the access list of a registry key. The effect
 * therefore lasts as long as the object's scope. Where taking can fail, nothing is thrown; the
 * caller asks held() or refusing() before relying on it.
 */
#include "RefusedWrites.h"

#include <sddl.h>

#include <atomic>
#include <utility>

#include "modeldata/SharedDataFile.h"

FileHeldOpen::FileHeldOpen(const std::wstring& path)
    : m_file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr)) {}

FileHeldOpen::~FileHeldOpen() {
    if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
}

SharedFileLockHeld::SharedFileLockHeld(const std::wstring& path)
    : m_taken(CreateEventW(nullptr, TRUE, FALSE, nullptr)), m_release(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_oldBound(SharedFileLock::SetWaitBound(200)) {
    ForgetRunOuts();
    wchar_t name[MAX_PATH];
    SharedFileLock::NameOf(path.c_str(), name);
    m_name = name;
    // Started last, because Hold reads m_name and both events through this object. Waiting for
    // m_taken makes held() true only once the mutex is owned.
    m_thread = CreateThread(nullptr, 0, Hold, this, 0, nullptr);
    m_held = m_thread != nullptr && WaitForSingleObject(m_taken, 30000) == WAIT_OBJECT_0;
}

SharedFileLockHeld::~SharedFileLockHeld() {
    // Signalled before the join; otherwise Hold would sleep on towards its 60 s while this waits
    // 30 s.
    SetEvent(m_release);
    if (m_thread != nullptr) {
        WaitForSingleObject(m_thread, 30000);
        CloseHandle(m_thread);
    }
    CloseHandle(m_taken);
    CloseHandle(m_release);
    SharedFileLock::SetWaitBound(m_oldBound);
}

// A mutex belongs to a thread, and its owner can take it again without waiting. A thread other
// than the test's must hold it for the test to be kept out.
DWORD WINAPI SharedFileLockHeld::Hold(void* self) {
    auto* held = static_cast<SharedFileLockHeld*>(self);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, held->m_name.c_str());
    if (mutex == nullptr) return 1;
    if (WaitForSingleObject(mutex, 30000) == WAIT_OBJECT_0) {
        SetEvent(held->m_taken);
        WaitForSingleObject(held->m_release, 60000);
        ReleaseMutex(mutex);
    }
    CloseHandle(mutex);
    return 0;
}

namespace {

// Read by any thread that takes a lock; moved by the test's thread alone.
std::atomic<ULONGLONG> g_runOutClock{0};
ULONGLONG RunOutClockNow() { return g_runOutClock.load(); }

}  // namespace

RunOutClockHeld::RunOutClockHeld() : m_old(SetRunOutClock(RunOutClockNow)) {
    g_runOutClock = 1000000;
    ForgetRunOuts();
}

RunOutClockHeld::~RunOutClockHeld() {
    SetRunOutClock(m_old);
    ForgetRunOuts();
}

void RunOutClockHeld::Advance(ULONGLONG milliseconds) { g_runOutClock += milliseconds; }

KeyWritesRefused::KeyWritesRefused(std::wstring path, REGSAM view) : m_path(std::move(path)), m_view(view) {
    PSECURITY_DESCRIPTOR refusing = nullptr;
    // The deny entry stands before the allow entry, so it wins for setting values, while WRITE_DAC
    // stays granted and lets the destructor put the old list back.
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(D;;0x2;;;WD)(A;;KA;;;WD)", SDDL_REVISION_1,
                                                              &refusing, nullptr))
        return;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, m_path.c_str(), 0, nullptr, 0, READ_CONTROL | WRITE_DAC | m_view,
                        nullptr, &key, nullptr) == ERROR_SUCCESS) {
        DWORD size = 0;
        RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, nullptr, &size);
        std::vector<BYTE> list(size);
        // The old list is kept only once the new one is set, so refusing() tells the truth and the
        // destructor restores nothing that was not changed.
        if (size != 0 && RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, list.data(), &size) == ERROR_SUCCESS &&
            RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, refusing) == ERROR_SUCCESS)
            m_list = std::move(list);
        RegCloseKey(key);
    }
    LocalFree(refusing);
}

KeyWritesRefused::~KeyWritesRefused() {
    HKEY key = nullptr;
    if (m_list.empty() ||
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, m_path.c_str(), 0, WRITE_DAC | m_view, &key) != ERROR_SUCCESS)
        return;
    RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, m_list.data());
    RegCloseKey(key);
}
