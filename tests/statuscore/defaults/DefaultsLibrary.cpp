// Plays the status library whose PrSetRegDefaultValue fills a new
// monitoring key: records each call's arguments under the test key and
// answers the result stored there.
#include <windows.h>
#include <cwchar>

namespace {

const wchar_t kRecordKey[] = L"Software\\QZStatusTest\\Defaults";

void Put(HKEY key, const wchar_t* name, const wchar_t* text) {
    // A null argument is stored as the text "(null)", so the record tells it apart from an empty
    // string.
    if (!text) text = L"(null)";
    // The registry takes the size in bytes, terminator included: a text of three characters is
    // stored as (3 + 1) * 2 = 8 bytes.
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                   static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)));
}

DWORD Get(HKEY key, const wchar_t* name) {
    DWORD value = 0, size = sizeof(value);
    // When the value does not exist the query fails and value keeps its 0, so the first recorded
    // call counts as 1 and an unset Result answers 0.
    RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    return value;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

extern "C" int WINAPI PrSetRegDefaultValue(const wchar_t* printerName, const wchar_t* driverName,
                                           const wchar_t* portName, const wchar_t* modelId, const wchar_t* profile) {
    HKEY key;
    // Opens the key or creates it if absent; on failure nothing is recorded.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kRecordKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return -1;
    Put(key, L"Printer", printerName);
    Put(key, L"Driver", driverName);
    Put(key, L"Port", portName);
    Put(key, L"Model", modelId);
    Put(key, L"Profile", profile);
    DWORD calls = Get(key, L"Calls") + 1;
    RegSetValueExW(key, L"Calls", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&calls), sizeof(calls));
    int result = static_cast<int>(Get(key, L"Result"));
    RegCloseKey(key);
    return result;
}
