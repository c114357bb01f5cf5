#include "UserKeyRoot.h"
#include <atomic>

namespace {

std::atomic<UserRootOpener> g_userRootOpener{nullptr};

bool Impersonates() {
    HandleOwner token;
    if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, token.put())) return true;
    // A token that is there but cannot be looked at is still another
    // user's identity.
    return GetLastError() != ERROR_NO_TOKEN;
}

}  // namespace

UserKeyRoot::UserKeyRoot() {
    if (!Impersonates()) {
        m_root = HKEY_CURRENT_USER;
        return;
    }
    const UserRootOpener opener = g_userRootOpener.load();
    if ((opener ? opener : RegOpenCurrentUser)(MAXIMUM_ALLOWED, m_opened.put()) == ERROR_SUCCESS)
        m_root = m_opened.get();
    else
        m_opened.release();
}

UserRootOpener SetUserRootOpener(UserRootOpener opener) { return g_userRootOpener.exchange(opener); }
