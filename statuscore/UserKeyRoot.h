// The root of the user's keys for the calling thread, for the roads that
// threads of the print spooler take on behalf of a user's job.
#pragma once
#include <windows.h>
#include "base/Owners.h"

// On a thread that impersonates, the impersonated user's own root
// (RegOpenCurrentUser), closed when this ends: in a process serving
// several users HKEY_CURRENT_USER is mapped once, by the first thread to
// use it. On any other thread HKEY_CURRENT_USER. Get() is null when the
// user's root could not be opened, so that every key below it fails to
// open rather than another user's.
class UserKeyRoot {
public:
    UserKeyRoot();
    UserKeyRoot(const UserKeyRoot&) = delete;
    UserKeyRoot& operator=(const UserKeyRoot&) = delete;

    HKEY Get() const { return m_root; }

private:
    KeyOwner m_opened;
    HKEY m_root = nullptr;
};

// Tests only: in place of RegOpenCurrentUser (Wine opens the one user's
// hive either way). Null for the real call; answers the one it replaced.
using UserRootOpener = LONG(WINAPI*)(REGSAM access, PHKEY root);
UserRootOpener SetUserRootOpener(UserRootOpener opener);
