// Security descriptors for the objects that every user of the printer
// shares (the maker's registry keys, the shared data folder, the per-printer
// mutex): all users may read and change them, but only administrators and
// SYSTEM may change their permissions or take ownership.
#pragma once
#include <windows.h>

enum class SharedObjectKind { RegistryKey, Folder, Mutex };

class SharedObjectSecurity {
public:
    explicit SharedObjectSecurity(SharedObjectKind kind);
    ~SharedObjectSecurity();
    SharedObjectSecurity(const SharedObjectSecurity&) = delete;
    SharedObjectSecurity& operator=(const SharedObjectSecurity&) = delete;

    bool IsValid() const { return m_descriptor != nullptr; }
    // Not inheritable by child processes.
    SECURITY_ATTRIBUTES* Attributes() { return IsValid() ? &m_attributes : nullptr; }

private:
    PSECURITY_DESCRIPTOR m_descriptor = nullptr;
    SECURITY_ATTRIBUTES m_attributes = {};
};
