#include "TrayLog.h"

#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/SharedFolderFile.h"
#include "statuscore/RegKey.h"

namespace TrayLog {
namespace {

// Written once at start (or by a test before any other thread runs),
// read by every thread afterwards.
bool g_on = false;
wchar_t g_path[MAX_PATH] = {};
// Keeps the lines of the worker and of the window thread apart.
SRWLOCK g_fileLock = SRWLOCK_INIT;

constexpr wchar_t kLogTail[] = L"\\VEXOR\\QTM3\\QZMLOG01.LOG";
constexpr wchar_t kFallback[] = L"C:\\QZMLOG01.LOG";

std::string Narrow(const wchar_t* text) {
    const int needed = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return std::string();
    std::string out(static_cast<size_t>(needed), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, out.data(), needed, nullptr, nullptr);
    out.resize(static_cast<size_t>(needed) - 1);
    return out;
}

int WriteBody(const std::string& body) {
    if (!g_on) return 0;
    char prefix[64];
    FormatPrefix(prefix, sizeof prefix, GetCurrentProcessId(), GetTickCount());
    const std::string line = std::string(prefix) + body + "\r\n";
    AcquireSRWLockExclusive(&g_fileLock);
    // The name is fixed in a folder that every user may write to: a file
    // another user planted there (a link to elsewhere, or one of theirs)
    // is not written through, nor a folder of the path that another user
    // made a link (a junction) to elsewhere.
    const SharedFolderFile file(g_path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS,
                                SharedFolderFile::Owner::ThisUser);
    int written = 0;
    if (file) {
        DWORD bytes = 0;
        written = WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &bytes, nullptr) &&
                  bytes == line.size();
    }
    ReleaseSRWLockExclusive(&g_fileLock);
    return written;
}

}  // namespace

void FormatPrefix(char* out, size_t size, DWORD processId, DWORD tick) {
    snprintf(out, size, "%04X;%5u:%02u.%03u; ", static_cast<unsigned>(processId),
             static_cast<unsigned>(tick / 60000), static_cast<unsigned>(tick / 1000 % 60),
             static_cast<unsigned>(tick % 1000));
}

void Start() {
    g_on = false;
    wchar_t folder[MAX_PATH] = {};
    const bool haveFolder = SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, folder));
    const bool fits = haveFolder ? wcslen(folder) + wcslen(kLogTail) < MAX_PATH : true;
    if (haveFolder && fits) {
        wcscpy(g_path, folder);
        wcscat(g_path, kLogTail);
    } else if (!haveFolder) {
        wcscpy(g_path, kFallback);
    } else {
        g_path[0] = 0;
    }
    RegKeyWrapper key(HKEY_CURRENT_USER, L"SOFTWARE\\VEXOR\\QTM3", FALSE, KEY_READ);
    const DWORD value = key.IsOpen() ? key.QueryDword(L"QZ_SIC", 0) : 0;
    g_on = g_path[0] != 0 && value != 0;
}

void StartAt(const wchar_t* path) {
    g_on = false;
    g_path[0] = 0;
    if (path && wcslen(path) < MAX_PATH) {
        wcscpy(g_path, path);
        g_on = true;
    }
}

bool IsOn() { return g_on; }
const wchar_t* Path() { return g_path; }

int Write(const wchar_t* text) {
    if (!g_on || !text) return 0;
    return WriteBody(Narrow(text));
}

int WritePair(const wchar_t* name, const wchar_t* text) {
    if (!g_on || !name || !text) return 0;
    return WriteBody(Narrow(name) + " : " + Narrow(text));
}

int WriteNumber(const wchar_t* name, long long number) {
    if (!g_on || !name) return 0;
    return WriteBody(Narrow(name) + " : " + std::to_string(number));
}

}  // namespace TrayLog
