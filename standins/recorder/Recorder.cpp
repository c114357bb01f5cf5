// Stand-in of the helper programs the driver starts (stamp, setup, sharing,
// preview, job monitor, and the installer when it is a program): one
// program built under each name. It logs its name and its command line,
// and the text of every quoted argument that names a file (the command
// files of the job monitor), then sets the named event "QzRecorder-<NAME>"
// when someone waits for it; with QZ_RECORDER_TAG set, the event is
// "QzRecorder-<NAME>-<TAG>", so a late start of an earlier caller's program
// cannot answer a later wait.
//
// QZ_RECORDER_HOLD names programs (comma-separated) that do not exit until
// the event "QzRecorderRelease" is set, or ten minutes have passed: a
// program that never ends, for the callers that wait on it.
#include <windows.h>

#include <string>

#include "standins/common/StandinLog.h"

namespace {

std::wstring ProgramName() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring name = path;
    name = name.substr(name.find_last_of(L"\\/") + 1);
    const size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos) name.resize(dot);
    for (auto& c : name) c = static_cast<wchar_t>(towupper(c));
    return name;
}

bool IsFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Quoted arguments after the program's own (possibly quoted) path.
void LogQuotedFiles(const std::wstring& name, const std::wstring& line) {
    // A program path without quotes holds none: its arguments start at 0.
    size_t at = 0;
    if (!line.empty() && line[0] == L'"') {
        const size_t close = line.find(L'"', 1);
        at = close == std::wstring::npos ? line.size() : close + 1;
    }
    while (at < line.size()) {
        const size_t open = line.find(L'"', at);
        if (open == std::wstring::npos) break;
        const size_t close = line.find(L'"', open + 1);
        if (close == std::wstring::npos) break;
        const std::wstring text = line.substr(open + 1, close - open - 1);
        if (IsFile(text)) StandinLogFileText(name.c_str(), text.c_str());
        at = close + 1;
    }
}

bool Held(const std::wstring& name) {
    wchar_t list[1024] = {};
    const DWORD length = GetEnvironmentVariableW(L"QZ_RECORDER_HOLD", list, 1024);
    if (length == 0 || length >= 1024) return false;
    const std::wstring text = L"," + std::wstring(list) + L",";
    return text.find(L"," + name + L",") != std::wstring::npos;
}

std::wstring Tag() {
    wchar_t tag[128] = {};
    const DWORD length = GetEnvironmentVariableW(L"QZ_RECORDER_TAG", tag, 128);
    if (length == 0 || length >= 128) return L"";
    return L"-" + std::wstring(tag);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const std::wstring name = ProgramName();
    const std::wstring line = GetCommandLineW();
    StandinLog(name.c_str(), L"started %s", line.c_str());
    LogQuotedFiles(name, line);
    const bool held = Held(name);
    if (held) StandinLog(name.c_str(), L"holding");
    HANDLE started = OpenEventW(EVENT_MODIFY_STATE, FALSE, (L"QzRecorder-" + name + Tag()).c_str());
    if (started != nullptr) {
        SetEvent(started);
        CloseHandle(started);
    }
    if (held) {
        HANDLE release = CreateEventW(nullptr, TRUE, FALSE, L"QzRecorderRelease");
        if (release != nullptr) {
            WaitForSingleObject(release, 600000);
            CloseHandle(release);
        }
        StandinLog(name.c_str(), L"released");
    }
    return 0;
}
