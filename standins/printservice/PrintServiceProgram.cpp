// Stand-in of the print-server progress service program that the
// monitoring preferences install and remove: with " /IS" it registers a
// service of its own executable with the service control manager (demand
// start, not started), with " /R" it deletes that service. The service's
// name is "VEXOR_PM_RPCV2_01" unless QZ_STANDIN_SERVICE names another.
// Every step goes to the stand-ins' log.
#include <windows.h>

#include <string>

#include "standins/common/StandinLog.h"

namespace {

constexpr wchar_t kName[] = L"QZSRVP01";
constexpr wchar_t kDefaultService[] = L"VEXOR_PM_RPCV2_01";

std::wstring ServiceName() {
    wchar_t name[256] = {};
    const DWORD length = GetEnvironmentVariableW(L"QZ_STANDIN_SERVICE", name, 256);
    return length && length < 256 ? name : kDefaultService;
}

bool HasSwitch(const std::wstring& line, const wchar_t* name) {
    const std::wstring padded = line + L" ";
    return padded.find(std::wstring(L" ") + name + L" ") != std::wstring::npos;
}

int Install(SC_HANDLE manager, const std::wstring& service) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::wstring binary = L"\"" + std::wstring(path) + L"\"";
    SC_HANDLE created = CreateServiceW(manager, service.c_str(), service.c_str(), SERVICE_ALL_ACCESS,
                                       SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE,
                                       binary.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!created) {
        const DWORD error = GetLastError();
        StandinLog(kName, L"install %s failed %lu", service.c_str(), error);
        return error == ERROR_SERVICE_EXISTS ? 0 : 1;
    }
    CloseServiceHandle(created);
    StandinLog(kName, L"installed %s", service.c_str());
    return 0;
}

int Remove(SC_HANDLE manager, const std::wstring& service) {
    SC_HANDLE opened = OpenServiceW(manager, service.c_str(), DELETE);
    if (!opened) {
        StandinLog(kName, L"remove %s: not installed", service.c_str());
        return 0;
    }
    const BOOL deleted = DeleteService(opened);
    CloseServiceHandle(opened);
    StandinLog(kName, deleted ? L"removed %s" : L"remove %s failed", service.c_str());
    return deleted ? 0 : 1;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    const std::wstring line = GetCommandLineW();
    StandinLog(kName, L"started %s", line.c_str());
    const bool install = HasSwitch(line, L"/IS"), remove = HasSwitch(line, L"/R");
    if (!install && !remove) return 0;
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!manager) {
        StandinLog(kName, L"no service manager %lu", GetLastError());
        return 1;
    }
    const std::wstring service = ServiceName();
    const int result = install ? Install(manager, service) : Remove(manager, service);
    CloseServiceHandle(manager);
    HANDLE done = OpenEventW(EVENT_MODIFY_STATE, FALSE, (L"QzPrintService-" + service).c_str());
    if (done) {
        SetEvent(done);
        CloseHandle(done);
    }
    return result;
}
