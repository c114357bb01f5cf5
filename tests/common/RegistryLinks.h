// Registry links as a user with KEY_CREATE_LINK on a key's parent makes
// them: a key made with REG_OPTION_CREATE_LINK whose SymbolicLinkValue, of
// type REG_LINK, names its target in the native form
// ("\Registry\Machine\SOFTWARE\...").
#pragma once
#include <windows.h>

#include <cwchar>
#include <string>

// A link at path of HKEY_LOCAL_MACHINE in the view given.
inline bool MakeLink(const std::wstring& path, REGSAM view, const wchar_t* nativeTarget) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_CREATE_LINK, KEY_ALL_ACCESS | view,
                        nullptr, &key, nullptr) != 0)
        return false;
    // The target's native name, without its terminating zero.
    const LONG set = RegSetValueExW(key, L"SymbolicLinkValue", 0, REG_LINK, reinterpret_cast<const BYTE*>(nativeTarget),
                                    static_cast<DWORD>(wcslen(nativeTarget) * sizeof(wchar_t)));
    RegCloseKey(key);
    return set == 0;
}

// A link key is deleted by its handle: by name the delete would follow it.
// A key that is no link goes too, when it has no subkeys.
inline void DeleteLink(const std::wstring& path, REGSAM view) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), REG_OPTION_OPEN_LINK, KEY_ALL_ACCESS | view, &key) != 0)
        return;
    using DeleteKeyFn = LONG(NTAPI*)(HANDLE);
    const auto deleteKey = reinterpret_cast<DeleteKeyFn>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtDeleteKey"));
    if (deleteKey) deleteKey(key);
    RegCloseKey(key);
}
