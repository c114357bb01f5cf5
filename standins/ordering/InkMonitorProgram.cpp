// Stand-in of the printer software's low-ink monitor. It is started with
// " /FU" and an argument file ("/PPOP", " /p", " /d", " /o", " /m", " /PS"
// with "L" low or "E" ended, " /X" the two-digit ink index), logs how it was
// started and what it would tell the user, and deletes the file. While it
// runs it holds the mutex of its printer and ink (the printer name with
// slashes for backslashes, then the index), and runs once per mutex name.
// It stays until the event that the environment variable QZ_INKMONITOR_HOLD
// names is set (at most a minute), or ends at once without one.
#include <windows.h>

#include <string>

#include "Switches.h"
#include "standins/common/StandinLog.h"

namespace {

constexpr wchar_t kName[] = L"QZIMON01";
constexpr DWORD kHoldLimitMs = 60000;

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    const std::wstring commandLine = GetCommandLineW();
    StandinLog(kName, L"start commandline=[%s]", commandLine.c_str());
    const std::wstring argumentPath = SwitchOf(ParseSwitches(commandLine), L"/FU");
    if (argumentPath.empty()) {
        StandinLog(kName, L"no argument file");
        return 1;
    }
    StandinLog(kName, L"argument file %s (%s)", argumentPath.c_str(), ArgumentFileShape(argumentPath).c_str());
    StandinLogFileText(kName, argumentPath.c_str());
    const SwitchMap switches = ParseSwitches(ReadArgumentText(argumentPath, true));
    std::wstring printer = SwitchOf(switches, L"/p");
    const std::wstring kind = SwitchOf(switches, L"/PS"), ink = SwitchOf(switches, L"/X");
    std::wstring mutexName = printer;
    for (wchar_t& c : mutexName)
        if (c == L'\\') c = L'/';
    mutexName += ink;
    HANDLE mutex = CreateMutexW(nullptr, FALSE, mutexName.c_str());
    if (!mutex || GetLastError() == ERROR_ALREADY_EXISTS) {
        StandinLog(kName, L"already running for %s", mutexName.c_str());
        if (mutex) CloseHandle(mutex);
        return 0;
    }
    StandinLog(kName, L"shows %s ink %s of printer=%s driver=%s port=%s model=%s",
               kind == L"L" ? L"low" : L"ended", ink.c_str(), printer.c_str(), SwitchOf(switches, L"/d").c_str(),
               SwitchOf(switches, L"/o").c_str(), SwitchOf(switches, L"/m").c_str());
    wchar_t holdName[128] = {};
    const DWORD length = GetEnvironmentVariableW(L"QZ_INKMONITOR_HOLD", holdName, 128);
    if (length > 0 && length < 128) {
        HANDLE hold = OpenEventW(SYNCHRONIZE, FALSE, holdName);
        if (hold) {
            WaitForSingleObject(hold, kHoldLimitMs);
            CloseHandle(hold);
        }
    }
    StandinLog(kName, L"closed %s", mutexName.c_str());
    CloseHandle(mutex);
    return 0;
}
