// Stand-in of the agent-control library: keeps the status agent's state in
// the registry of the current user and answers what a test sets there
// (README.md). Every call is logged.
#include <windows.h>

#include <string>

#include "standins/common/StandinLog.h"
#include "standins/script/StandinScript.h"

namespace {

constexpr wchar_t kSettings[] = L"Software\\QzStandins\\SAgent";
// The longest a held call waits: a test that forgets its event still ends.
constexpr DWORD kHoldLimit = 120000;

std::wstring g_logName = L"QZSAGT";

DWORD ReadValue(const wchar_t* name, DWORD fallback) {
    DWORD value = fallback, size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, kSettings, name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
        return fallback;
    return value;
}

void WriteValue(const wchar_t* name, DWORD value) {
    RegSetKeyValueW(HKEY_CURRENT_USER, kSettings, name, REG_DWORD, &value, sizeof(value));
}

// Waits for the event a test named in "Hold", when it named one.
void HoldIfAsked(const wchar_t* call) {
    wchar_t event[128] = {};
    DWORD size = sizeof(event);
    if (RegGetValueW(HKEY_CURRENT_USER, kSettings, L"Hold", RRF_RT_REG_SZ, nullptr, event, &size) != ERROR_SUCCESS ||
        !event[0])
        return;
    StandinLog(g_logName.c_str(), L"%s held until %s", call, event);
    if (HANDLE handle = OpenEventW(SYNCHRONIZE, FALSE, event)) {
        WaitForSingleObject(handle, kHoldLimit);
        CloseHandle(handle);
    }
}

// The name as the caller passed it (ANSI code page).
void NameText(const char* name, wchar_t* out, int size) {
    out[0] = 0;
    if (name) MultiByteToWideChar(CP_ACP, 0, name, -1, out, size);
    out[size - 1] = 0;
}

int Answer(const wchar_t* call, const wchar_t* resultValue, const char* name, const wchar_t* extra) {
    HoldIfAsked(call);
    wchar_t text[MAX_PATH];
    NameText(name, text, MAX_PATH);
    const int result = static_cast<int>(ReadValue(resultValue, 0));
    StandinLog(g_logName.c_str(), L"%s name=%s%s -> %d", call, text, extra, result);
    return result;
}

}  // namespace

extern "C" {

int WINAPI InstallSAgent(const char* name) { return Answer(L"InstallSAgent", L"InstallResult", name, L""); }

int WINAPI StartSAgent(const char* name, int start) {
    wchar_t extra[32];
    StandinFormat(extra, 32, L" start=%d", start);
    const int result = Answer(L"StartSAgent", L"StartResult", name, extra);
    if (result == 0 && start) WriteValue(L"Status", 1);
    return result;
}

int WINAPI CheckSAgent(const char* name, int* status) {
    const DWORD current = ReadValue(L"Status", 0);
    wchar_t extra[32];
    StandinFormat(extra, 32, L" status=%lu", current);
    const int result = Answer(L"CheckSAgent", L"CheckResult", name, extra);
    if (result == 0 && status) *status = static_cast<int>(current);
    return result;
}

int WINAPI UninstallSAgent(const char* name) {
    const int result = Answer(L"UninstallSAgent", L"UninstallResult", name, L"");
    if (result == 0) WriteValue(L"Status", 0);
    return result;
}

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        g_logName = standin::ModuleBaseName(instance);
    }
    return TRUE;
}
