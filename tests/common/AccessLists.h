// A file's or folder's access list replaced by one written in SDDL form, as
// an installer or another user might leave it. Wine keeps such a list
// without enforcing it: what a test checks is the list read back.
#pragma once
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <string>

inline bool SetList(const std::wstring& path, const wchar_t* sddl) {
    PSECURITY_DESCRIPTOR sd = nullptr;
    PACL list = nullptr;
    BOOL present = FALSE, defaulted = FALSE;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sd, nullptr)) return false;
    const bool written = GetSecurityDescriptorDacl(sd, &present, &list, &defaulted) &&
                         SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT,
                                               DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                               nullptr, nullptr, list, nullptr) == ERROR_SUCCESS;
    LocalFree(sd);
    return written;
}
