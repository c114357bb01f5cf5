#include "ThreadSlot.h"

void* ThreadSlot::Get() const {
    const DWORD index = m_index.load(std::memory_order_acquire);
    if (index == TLS_OUT_OF_INDEXES) return nullptr;
    // TlsGetValue clears the last error, which the caller may yet read.
    const DWORD error = GetLastError();
    void* value = TlsGetValue(index);
    SetLastError(error);
    return value;
}

bool ThreadSlot::Set(void* value) {
    DWORD index = m_index.load(std::memory_order_acquire);
    if (index == TLS_OUT_OF_INDEXES) {
        if (value == nullptr) return true;
        // Taken under the lock: two threads' first values take one index.
        AcquireSRWLockExclusive(&m_lock);
        index = m_index.load(std::memory_order_relaxed);
        if (index == TLS_OUT_OF_INDEXES) {
            index = TlsAlloc();
            m_index.store(index, std::memory_order_release);
        }
        ReleaseSRWLockExclusive(&m_lock);
        if (index == TLS_OUT_OF_INDEXES) return false;
    }
    const DWORD error = GetLastError();
    const bool set = TlsSetValue(index, value) != FALSE;
    SetLastError(error);
    return set;
}
