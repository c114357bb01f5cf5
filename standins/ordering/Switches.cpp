/*
 * Turns a command line or the text of an argument file into a map of switches, and reads such
 * files. Both programs parse their command line first, take the file's path from it, and parse the
 * file's text with the same function. ArgumentFileShape has to run before ReadArgumentText is told
 * to remove the file.
 */
#include "Switches.h"

#include <windows.h>

#include <vector>

SwitchMap ParseSwitches(const std::wstring& text) {
    SwitchMap switches;
    size_t at = 0;
    while (at < text.size()) {
        if (text[at] != L'/') {
            ++at;
            continue;
        }
        size_t end = at + 1;
        // Only a blank, quote, tab or line end closes a name, so "/A/B" is one switch.
        while (end < text.size() && text[end] != L' ' && text[end] != L'"' && text[end] != L'\n' &&
               text[end] != L'\r' && text[end] != L'\t')
            ++end;
        const std::wstring name = text.substr(at, end - at);
        size_t next = end;
        while (next < text.size() && (text[next] == L' ' || text[next] == L'\t')) ++next;
        std::wstring value;
        if (next < text.size() && text[next] == L'"') {
            const size_t close = text.find(L'"', next + 1);
            const size_t stop = close == std::wstring::npos ? text.size() : close;
            value = text.substr(next + 1, stop - next - 1);
            // Going on behind the closing quote keeps slashes inside a value from starting
            // switches; without a closing quote the value takes the rest of the text.
            end = stop == text.size() ? stop : stop + 1;
        }
        // A repeated switch keeps its last value.
        switches[name] = value;
        at = end;
    }
    return switches;
}

std::wstring SwitchOf(const SwitchMap& switches, const wchar_t* name) {
    const auto found = switches.find(name);
    return found == switches.end() ? std::wstring() : found->second;
}

bool HasSwitch(const SwitchMap& switches, const wchar_t* name) { return switches.count(name) != 0; }

std::wstring ReadArgumentText(const std::wstring& path, bool remove) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return L"";
    std::vector<wchar_t> text(32768, 0);
    DWORD read = 0;
    // At most 32767 characters are read, so the last element stays zero and ends the text.
    ReadFile(file, text.data(), static_cast<DWORD>((text.size() - 1) * sizeof(wchar_t)), &read, nullptr);
    CloseHandle(file);
    // The handle was opened without FILE_SHARE_DELETE, so it must be closed before this.
    if (remove) DeleteFileW(path.c_str());
    return std::wstring(text.data());  // up to the terminating zero
}

std::wstring ArgumentFileShape(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return L"";
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    wchar_t last = 1;
    DWORD read = 0;
    if (size.QuadPart >= 2) {
        LARGE_INTEGER at{};
        at.QuadPart = size.QuadPart - 2;
        SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
        ReadFile(file, &last, sizeof last, &read, nullptr);
    }
    CloseHandle(file);
    return std::to_wstring(size.QuadPart) + L" bytes" +
           (read == sizeof last && last == 0 ? L" ending in a zero character" : L"");
}

std::wstring OwnFolder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    // "C:\A\B.exe" gives "C:\A\"; without a backslash, npos + 1 wraps to 0 and the result is
    // empty.
    return folder.substr(0, folder.rfind(L'\\') + 1);
}
