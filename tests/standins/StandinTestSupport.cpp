#include "StandinTestSupport.h"

#include <atomic>
#include <fstream>
#include <sstream>

namespace {
std::atomic<int> g_counter{0};
}

TempFile::TempFile(const wchar_t* name) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // Death-test children end without cleaning up, and process ids come
    // again: the time keeps a later process off an earlier one's files.
    folder_ = std::wstring(temp) + L"qzstandin-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
              std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(g_counter++);
    // Only the folder is made here; the file appears once something writes to it.
    CreateDirectoryW(folder_.c_str(), nullptr);
    path_ = folder_ + L"\\" + name;
}

TempFile::~TempFile() {
    // The file goes first, because RemoveDirectoryW removes only empty folders.
    DeleteFileW(path_.c_str());
    RemoveDirectoryW(folder_.c_str());
}

void TempFile::Write(const std::string& text) const {
    HANDLE file = CreateFileW(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

ScopedEnvironment::ScopedEnvironment(const wchar_t* name, const wchar_t* value) : name_(name) {
    wchar_t old[2048];
    DWORD n = GetEnvironmentVariableW(name, old, 2048);
    // On success n is the length without the terminator, otherwise the size needed, so n below
    // 2048 means old holds the whole value.
    had_ = n > 0 && n < 2048;
    if (had_) old_ = old;
    SetEnvironmentVariableW(name, value);
}

// Passing nullptr deletes the variable rather than setting it empty.
ScopedEnvironment::~ScopedEnvironment() { SetEnvironmentVariableW(name_.c_str(), had_ ? old_.c_str() : nullptr); }

CallLog::CallLog() : file_(L"calls.log"), variable_(L"QZ_STANDIN_LOG", file_.Path().c_str()) {
    DeleteFileW(file_.Path().c_str());
}

std::vector<std::string> CallLog::Lines() const {
    std::vector<std::string> lines;
    HANDLE file = CreateFileW(file_.Path().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // No log yet means no calls were written, so the list is empty.
    if (file == INVALID_HANDLE_VALUE) return lines;
    std::string text;
    char chunk[4096];
    DWORD read = 0;
    while (ReadFile(file, chunk, sizeof(chunk), &read, nullptr) && read > 0) text.append(chunk, read);
    CloseHandle(file);
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// A line must contain every part, in any order; an empty list of parts matches each line.
std::vector<std::string> CallLog::Matching(std::initializer_list<const char*> parts) const {
    std::vector<std::string> found;
    for (const auto& line : Lines()) {
        bool all = true;
        for (const char* part : parts) all = all && line.find(part) != std::string::npos;
        if (all) found.push_back(line);
    }
    return found;
}

std::wstring ProgramFolderFile(const wchar_t* name) {
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, n);
    return folder.substr(0, folder.find_last_of(L'\\') + 1) + name;
}

bool AddressInModule(const void* address, HMODULE module) {
    MEMORY_BASIC_INFORMATION info{};
    // A module's handle is its base address, which is also the AllocationBase of pages in its
    // image.
    return VirtualQuery(address, &info, sizeof(info)) == sizeof(info) && info.AllocationBase == module;
}
