// Stand-in of the outside status program. It is started with " /FU" and
// an argument file naming the printer ("/P") and the registry key where
// the reply goes ("/RP"). It logs its command line and the file, and, when
// its script says so, stores a reply the way the real program does: the
// reply, the local time it was stored and the request flag, in that order.
//
// Script (QZ_STATUSPROG_SCRIPT, else HKCU\Software\QzStandins\StatusProgram
// "Script"), a section per printer:
//   [printer NAME]
//   store VALUE      the reply (byte values as the simulated printer's)
//   age SECONDS      the stored time lies this long before now (default 0)
//   flag N           the request flag written last (default 2 with a reply)
//   signal EVENT     a named event set when the program is done
#include <windows.h>

#include <string>
#include <vector>

#include "standins/common/StandinLog.h"
#include "standins/script/StandinScript.h"

namespace {

constexpr wchar_t kName[] = L"QZSRUN01";

struct Plan {
    bool found = false;
    bool store = false;
    standin::Bytes reply;
    long long age = 0;
    bool hasFlag = false;
    long long flag = 2;
    std::wstring signal;
};

// The quoted (or plain) word after a switch in a text of switches.
std::wstring SwitchValue(const std::wstring& text, const wchar_t* name) {
    const std::wstring token = std::wstring(name) + L" ";
    size_t at = text.find(token);
    if (at == std::wstring::npos) return L"";
    at += token.size();
    while (at < text.size() && text[at] == L' ') ++at;
    if (at < text.size() && text[at] == L'"') {
        const size_t close = text.find(L'"', at + 1);
        return close == std::wstring::npos ? L"" : text.substr(at + 1, close - at - 1);
    }
    const size_t end = text.find(L' ', at);
    return text.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at);
}

// UTF-16LE text without a byte-order mark.
std::wstring ReadArgumentFile(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return L"";
    std::vector<wchar_t> text(4096, 0);
    DWORD read = 0;
    ReadFile(file, text.data(), static_cast<DWORD>((text.size() - 1) * sizeof(wchar_t)), &read, nullptr);
    CloseHandle(file);
    return std::wstring(text.data(), read / sizeof(wchar_t));
}

Plan ReadPlan(const std::wstring& printer) {
    Plan plan;
    const std::wstring path = standin::FindScriptPath(L"QZ_STATUSPROG_SCRIPT", L"StatusProgram");
    if (path.empty()) return plan;
    std::vector<standin::ScriptLine> lines;
    std::wstring error;
    if (!standin::ReadScript(path, lines, error)) {
        StandinLog(kName, L"script error: %s", error.c_str());
        return plan;
    }
    for (const auto& line : lines) {
        if (line.header || line.section != L"printer" || !standin::SameName(line.sectionName, printer)) continue;
        plan.found = true;
        long long number = 0;
        if (line.keyword == L"store") {
            plan.store = standin::ParseBytes(line.rest, plan.reply, error);
            if (!plan.store) StandinLog(kName, L"script error: line %d: %s", line.number, error.c_str());
        } else if (line.keyword == L"age" && standin::ParseNumber(line.rest, number)) {
            plan.age = number;
        } else if (line.keyword == L"flag" && standin::ParseNumber(line.rest, number)) {
            plan.hasFlag = true;
            plan.flag = number;
        } else if (line.keyword == L"signal") {
            plan.signal = line.rest;
        } else {
            StandinLog(kName, L"script error: line %d: %s", line.number, line.keyword.c_str());
        }
    }
    return plan;
}

SYSTEMTIME StoredTime(long long age) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER ticks;
    ticks.LowPart = now.dwLowDateTime;
    ticks.HighPart = now.dwHighDateTime;
    ticks.QuadPart -= static_cast<ULONGLONG>(age) * 10000000ull;
    FILETIME utc = {ticks.LowPart, ticks.HighPart}, local;
    FileTimeToLocalFileTime(&utc, &local);
    SYSTEMTIME time;
    FileTimeToSystemTime(&local, &time);
    return time;
}

LONG Store(HKEY key, const wchar_t* name, const void* data, DWORD size) {
    const LONG result = RegSetValueExW(key, name, 0, REG_BINARY, static_cast<const BYTE*>(data), size);
    StandinLog(kName, L"stored %s size=%lu -> %ld", name, size, result);
    return result;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const std::wstring commandLine = GetCommandLineW();
    StandinLog(kName, L"start commandline=[%s]", commandLine.c_str());
    const std::wstring argumentPath = SwitchValue(commandLine, L"/FU");
    if (argumentPath.empty()) {
        StandinLog(kName, L"no argument file");
        return 1;
    }
    StandinLog(kName, L"argument file %s", argumentPath.c_str());
    StandinLogFileText(kName, argumentPath.c_str());
    const std::wstring arguments = ReadArgumentFile(argumentPath);
    const std::wstring printer = SwitchValue(arguments, L"/P");
    const std::wstring keyPath = SwitchValue(arguments, L"/RP");

    const Plan plan = ReadPlan(printer);
    if (!plan.found) StandinLog(kName, L"nothing scripted for %s", printer.c_str());
    if ((plan.store || plan.hasFlag) && !keyPath.empty()) {
        HKEY key = nullptr;
        const LONG opened = RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                            nullptr, &key, nullptr);
        StandinLog(kName, L"key HKLM\\%s -> %ld", keyPath.c_str(), opened);
        if (opened == ERROR_SUCCESS) {
            if (plan.store) {
                Store(key, L"VQ_STATUS", plan.reply.data(), static_cast<DWORD>(plan.reply.size()));
                const SYSTEMTIME time = StoredTime(plan.age);
                Store(key, L"VQ_TIME", &time, sizeof time);
            }
            const DWORD flag = static_cast<DWORD>(plan.flag);
            Store(key, L"VQ_FLAG", &flag, sizeof flag);
            RegCloseKey(key);
        }
    }
    if (!plan.signal.empty()) {
        HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, plan.signal.c_str());
        StandinLog(kName, L"signal %s -> %s", plan.signal.c_str(), event ? L"set" : L"no event");
        if (event) {
            SetEvent(event);
            CloseHandle(event);
        }
    }
    return 0;
}
