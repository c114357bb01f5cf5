// Stand-in of the registry broker. Every ordinal makes the registry call it
// stands for, with the caller's arguments unchanged (so the view bits of an
// access mask keep their effect), and logs the call. Handles are plain
// registry handles, so a key opened by one ordinal serves all the others.
#include <windows.h>

#include "standins/common/StandinLog.h"

namespace {

#if defined(_WIN64)
// The 32-bit and 64-bit builds log under different names, which shows which of them a caller
// loaded.
constexpr wchar_t kName[] = L"QZKAPA64";
#else
constexpr wchar_t kName[] = L"QZKAPA32";
#endif

// A readable name for the predefined roots, the handle otherwise.
const wchar_t* KeyText(HKEY key, wchar_t (&buffer)[32]) {
    // The predefined roots are fixed handle values, so a plain comparison finds them. Other
    // handles are written into the caller's buffer, which must therefore outlive the returned
    // pointer.
    if (key == HKEY_LOCAL_MACHINE) return L"HKLM";
    if (key == HKEY_CURRENT_USER) return L"HKCU";
    if (key == HKEY_USERS) return L"HKU";
    if (key == HKEY_CLASSES_ROOT) return L"HKCR";
    StandinFormat(buffer, 32, L"%p", static_cast<void*>(key));
    return buffer;
}

// Logs one registry call and returns its result unchanged, so an export can end with a single
// return. The registry functions report errors through their return value, so logging after the
// call cannot lose the error code. The ordinal is a literal from each export and serves the log
// only.
LONG Logged(LONG result, int ordinal, const wchar_t* call, HKEY key, const wchar_t* format, ...) {
    wchar_t detail[1024];
    va_list args;
    va_start(args, format);
    // The call's own details are formatted first, because the final log line has a fixed set of
    // arguments and takes them as one string.
    StandinFormatV(detail, 1024, format, args);
    va_end(args);
    wchar_t text[32];
    StandinLog(kName, L"#%d %s key=%s %s -> %ld", ordinal, call, KeyText(key, text), detail, result);
    return result;
}

}  // namespace

extern "C" {

LONG WINAPI BrokerCreateKeySimple(HKEY root, LPCWSTR path, PHKEY key) {
    // The registry call comes first and its result is kept, so the log line can show how it ended.
    LONG r = RegCreateKeyW(root, path, key);
    return Logged(r, 1, L"CreateKey", root, L"path=%s", StandinText(path));
}

LONG WINAPI BrokerCreateKey(HKEY root, LPCWSTR path, DWORD reserved, LPWSTR className, DWORD options, REGSAM access,
                            LPSECURITY_ATTRIBUTES security, PHKEY key, LPDWORD disposition) {
    LONG r = RegCreateKeyExW(root, path, reserved, className, options, access, security, key, disposition);
    // acl is 1 only when the caller passed security attributes that also hold a descriptor.
    // Attributes with a null descriptor log 0, and the pointer is tested before it is read.
    return Logged(r, 2, L"CreateKeyEx", root, L"path=%s options=%lu access=0x%lX acl=%d", StandinText(path), options, access,
                         security != nullptr && security->lpSecurityDescriptor != nullptr);
}

LONG WINAPI BrokerOpenKeySimple(HKEY root, LPCWSTR path, PHKEY key) {
    LONG r = RegOpenKeyW(root, path, key);
    return Logged(r, 3, L"OpenKey", root, L"path=%s", StandinText(path));
}

LONG WINAPI BrokerOpenKey(HKEY root, LPCWSTR path, DWORD options, REGSAM access, PHKEY key) {
    LONG r = RegOpenKeyExW(root, path, options, access, key);
    return Logged(r, 4, L"OpenKeyEx", root, L"path=%s access=0x%lX", StandinText(path), access);
}

LONG WINAPI BrokerDeleteKeyEx(HKEY root, LPCWSTR path, REGSAM access, DWORD reserved) {
    // For this call the access mask does not ask for rights; it picks the 32-bit or 64-bit view in
    // which the key is deleted.
    LONG r = RegDeleteKeyExW(root, path, access, reserved);
    return Logged(r, 5, L"DeleteKeyEx", root, L"path=%s access=0x%lX", StandinText(path), access);
}

LONG WINAPI BrokerDeleteKey(HKEY root, LPCWSTR path) {
    // The registry refuses to delete a key that still has subkeys; BrokerDeleteTree is the ordinal
    // that removes those as well.
    LONG r = RegDeleteKeyW(root, path);
    return Logged(r, 6, L"DeleteKey", root, L"path=%s", StandinText(path));
}

LONG WINAPI BrokerCloseKey(HKEY key) {
    wchar_t text[32];
    KeyText(key, text);  // before the handle goes
    LONG r = RegCloseKey(key);
    StandinLog(kName, L"#7 CloseKey key=%s -> %ld", text, r);
    return r;
}

LONG WINAPI BrokerEnumValue(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved, LPDWORD type,
                            LPBYTE data, LPDWORD size) {
    LONG r = RegEnumValueW(key, index, name, nameLength, reserved, type, data, size);
    // Only the index is logged. The name and data buffers are the caller's and may be unfilled
    // after a failure.
    return Logged(r, 8, L"EnumValue", key, L"index=%lu", index);
}

LONG WINAPI BrokerEnumKey(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved, LPWSTR className,
                          LPDWORD classLength, PFILETIME lastWrite) {
    LONG r = RegEnumKeyExW(key, index, name, nameLength, reserved, className, classLength, lastWrite);
    // The name buffer is read only after success, since it need not hold valid text otherwise. The
    // call that ends an enumeration, with ERROR_NO_MORE_ITEMS, therefore logs an empty name.
    return Logged(r, 9, L"EnumKeyEx", key, L"index=%lu name=%s", index, r == ERROR_SUCCESS && name ? name : L"");
}

// The flush runs while the arguments are evaluated, so it is finished before Logged writes its
// line.
LONG WINAPI BrokerFlushKey(HKEY key) { return Logged(RegFlushKey(key), 10, L"FlushKey", key, L""); }

LONG WINAPI BrokerQueryValue(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
    // size is both input and output, so the caller's value has to be saved before the call
    // overwrites it. A 10-byte value read into a 4-byte buffer logs size=4->10 with the result
    // ERROR_MORE_DATA. A null size logs 0->0.
    DWORD given = size ? *size : 0;
    LONG r = RegQueryValueExW(key, name, reserved, type, data, size);
    return Logged(r, 11, L"QueryValueEx", key, L"name=%s size=%lu->%lu", StandinText(name), given, size ? *size : 0);
}

LONG WINAPI BrokerGetValue(HKEY key, LPCWSTR path, LPCWSTR name, DWORD flags, LPDWORD type, PVOID data, LPDWORD size) {
    LONG r = RegGetValueW(key, path, name, flags, type, data, size);
    return Logged(r, 12, L"GetValue", key, L"path=%s name=%s", StandinText(path), StandinText(name));
}

LONG WINAPI BrokerDeleteValue(HKEY key, LPCWSTR name) {
    LONG r = RegDeleteValueW(key, name);
    return Logged(r, 13, L"DeleteValue", key, L"name=%s", StandinText(name));
}

LONG WINAPI BrokerDeleteTree(HKEY key, LPCWSTR path) {
    // Removes the subkeys and values below the path. With a null path it empties the key itself
    // but leaves it in place.
    LONG r = RegDeleteTreeW(key, path);
    return Logged(r, 14, L"DeleteTree", key, L"path=%s", StandinText(path));
}

LONG WINAPI BrokerSetValue(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
    LONG r = RegSetValueExW(key, name, reserved, type, data, size);
    // Logs the type and the byte count but not the data. For string types the count is in bytes,
    // not characters.
    return Logged(r, 15, L"SetValueEx", key, L"name=%s type=%lu size=%lu", StandinText(name), type, size);
}

LONG WINAPI BrokerSetKeyValue(HKEY key, LPCWSTR path, LPCWSTR name, DWORD type, LPCVOID data, DWORD size) {
    // Takes a subkey path and a value name together, so the caller needs no open and close around
    // it, and the log shows none.
    LONG r = RegSetKeyValueW(key, path, name, type, data, size);
    return Logged(r, 16, L"SetKeyValue", key, L"path=%s name=%s type=%lu size=%lu", StandinText(path), StandinText(name), type, size);
}

LONG WINAPI BrokerNothing() {
    // Touches no registry key and takes no arguments; the log line is its only effect.
    StandinLog(kName, L"#17 Nothing -> 0");
    return ERROR_SUCCESS;
}

LONG WINAPI BrokerDeleteKeyValue(HKEY key, LPCWSTR path, LPCWSTR name) {
    LONG r = RegDeleteKeyValueW(key, path, name);
    return Logged(r, 18, L"DeleteKeyValue", key, L"path=%s name=%s", StandinText(path), StandinText(name));
}

LONG WINAPI BrokerQueryInfoKey(HKEY key, LPWSTR className, LPDWORD classLength, LPDWORD reserved, LPDWORD subKeys,
                               LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values,
                               LPDWORD maxValueNameLength, LPDWORD maxValueLength, LPDWORD securityLength,
                               PFILETIME lastWrite) {
    LONG r = RegQueryInfoKeyW(key, className, classLength, reserved, subKeys, maxSubKeyLength, maxClassLength, values,
                              maxValueNameLength, maxValueLength, securityLength, lastWrite);
    // A count is read only when the caller asked for it and the call succeeded. Otherwise -1 is
    // logged, which keeps a failure apart from an empty key, whose counts are 0.
    return Logged(r, 19, L"QueryInfoKey", key, L"subkeys=%ld values=%ld", subKeys && r == 0 ? static_cast<long>(*subKeys) : -1L,
                         values && r == 0 ? static_cast<long>(*values) : -1L);
}

// Harmless: answers both words with 0.
LONG WINAPI BrokerNotify(DWORD access, LPDWORD first, LPDWORD second) {
    // Either pointer may be null and is then skipped. The access value is only logged.
    if (first) *first = 0;
    if (second) *second = 0;
    StandinLog(kName, L"#20 Notify access=0x%lX -> 0", access);
    return ERROR_SUCCESS;
}

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    // Nothing needs undoing on detach: the module keeps no keys open on its own account.
    if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
    return TRUE;
}
