/*
 * Puts the launcher's log switch and the fault file in place for an object's lifetime, and reads
 * back what a launcher wrote. The log's queries build on each other: waiting polls the count, and
 * the count filters one process's bodies. Each query opens the file afresh, so it sees lines added
 * since the last look.
 */
#include "LauncherSupport.h"

#include <shlobj.h>

#include <cstdio>
#include <fstream>

namespace {

constexpr wchar_t kSwitchKey[] = L"SOFTWARE\\VEXOR\\QTM3";
constexpr wchar_t kSwitch[] = L"QZ_SIC";

}  // namespace

LauncherLog::LauncherLog() {
    wchar_t folder[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, folder);
    m_vexor = std::wstring(folder) + L"\\VEXOR";
    // False for a folder that was there before, which the destructor then leaves alone.
    m_madeVexor = CreateDirectoryW(m_vexor.c_str(), nullptr) != FALSE;
    m_madeQtm = CreateDirectoryW((m_vexor + L"\\QTM3").c_str(), nullptr) != FALSE;
    m_path = m_vexor + L"\\QTM3\\QZMLOG01.LOG";
    // An old log could hold lines of an earlier process with the same id, and the counts would
    // include them.
    DeleteFileW(m_path.c_str());
    const DWORD on = 1;
    RegSetKeyValueW(HKEY_CURRENT_USER, kSwitchKey, kSwitch, REG_DWORD, &on, sizeof on);
}

// The folders made for it go again: the folder is the status library's
// trace folder too.
LauncherLog::~LauncherLog() {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kSwitchKey, kSwitch);
    DeleteFileW(m_path.c_str());
    // Inner folder first: RemoveDirectoryW takes only an empty one.
    if (m_madeQtm) RemoveDirectoryW((m_vexor + L"\\QTM3").c_str());
    if (m_madeVexor) RemoveDirectoryW(m_vexor.c_str());
}

std::vector<std::string> LauncherLog::Bodies(DWORD processId) const {
    char process[16];
    // At least four hexadecimal digits: process 300 gives "012C;".
    snprintf(process, sizeof process, "%04X;", static_cast<unsigned>(processId));
    std::ifstream in(m_path.c_str());
    std::vector<std::string> bodies;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The body starts after the second "; ": in "012C; 10:15; Start" it is "Start". A line
        // with fewer separators gives npos and is passed over.
        const size_t body = line.find("; ", line.find("; ") + 1);
        if (line.rfind(process, 0) == 0 && body != std::string::npos) bodies.push_back(line.substr(body + 2));
    }
    return bodies;
}

std::string LauncherLog::Text() const {
    std::ifstream in(m_path.c_str());
    std::string text;
    for (std::string line; std::getline(in, line);) text += line + "\n";
    return text;
}

size_t LauncherLog::Count(DWORD processId, const char* wanted) const {
    size_t count = 0;
    for (const auto& body : Bodies(processId)) count += body.rfind(wanted, 0) == 0;
    return count;
}

bool LauncherLog::WaitFor(DWORD processId, const char* wanted, size_t count, DWORD boundMs) const {
    const DWORD start = GetTickCount();
    // Counts before looking at the clock, so lines already written satisfy even a bound of 0.
    while (Count(processId, wanted) < count) {
        if (GetTickCount() - start > boundMs) return false;
        Sleep(50);
    }
    return true;
}

PrinterOpenFault::PrinterOpenFault() {
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    m_path = std::wstring(folder) + L"qz-printer-open-fault.txt";
    Set(0);
    SetEnvironmentVariableW(kPrinterOpenFaultVariable, m_path.c_str());
}

PrinterOpenFault::~PrinterOpenFault() {
    SetEnvironmentVariableW(kPrinterOpenFaultVariable, nullptr);
    DeleteFileW(m_path.c_str());
}

bool PrinterOpenFault::Set(DWORD error) const {
    const std::string text = error ? std::to_string(error) : std::string();
    // CREATE_ALWAYS empties the file, so no digits of a longer number stay behind; 0 then writes
    // nothing.
    HANDLE file = CreateFileW(m_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = text.empty() || (WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                                     written == text.size());
    CloseHandle(file);
    return ok;
}
