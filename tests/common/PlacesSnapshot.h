// What a call made where a name from outside could lead it: the entries of
// the folders a path may climb to and the first levels of the maker's
// registry keys in both views, taken before and after a call and compared.
#pragma once
#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace places_detail {

inline void AddKeys(HKEY root, const std::wstring& path, REGSAM view, const std::wstring& label,
                    std::set<std::wstring>& out) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) return;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD length = 256;
        if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        out.insert(label + (path.empty() ? L"" : path + L"\\") + std::wstring(name, length));
    }
    RegCloseKey(key);
}

}  // namespace places_detail

// The common application data folder, as the environment names it.
inline std::wstring CommonDataFolder() {
    wchar_t folder[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"ProgramData", folder, MAX_PATH);
    return length > 0 && length < MAX_PATH ? folder : L"";
}

// The system drive's root, the common application data folder, its maker
// folder and the further folders given; the key names of the first level of
// HKEY_LOCAL_MACHINE, SOFTWARE, SOFTWARE\VEXOR and its PRINTER key, in both
// views. A name that climbs out or holds a path makes its first key at one
// of those levels; the keys below a model key are its printers', which tests
// running meanwhile may use.
class PlacesSnapshot {
public:
    explicit PlacesSnapshot(std::vector<std::wstring> folders = {}) {
        const std::wstring data = CommonDataFolder();
        for (const std::wstring& folder : {data.substr(0, 3), data, data + L"\\VEXOR"}) folders.push_back(folder);
        for (const std::wstring& folder : folders) {
            std::set<std::wstring>& names = m_entries[folder];
            WIN32_FIND_DATAW found;
            HANDLE search = FindFirstFileW((folder + (folder.back() == L'\\' ? L"*" : L"\\*")).c_str(), &found);
            if (search == INVALID_HANDLE_VALUE) continue;
            do {
                names.insert(found.cFileName);
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
            const std::wstring label = view == KEY_WOW64_64KEY ? L"64:" : L"32:";
            places_detail::AddKeys(HKEY_LOCAL_MACHINE, L"", view, label, m_keys);
            places_detail::AddKeys(HKEY_LOCAL_MACHINE, L"SOFTWARE", view, label, m_keys);
            places_detail::AddKeys(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VEXOR", view, label, m_keys);
            places_detail::AddKeys(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VEXOR\\PRINTER", view, label, m_keys);
        }
    }

    // What this snapshot holds that the earlier one did not, as text.
    std::vector<std::wstring> MadeSince(const PlacesSnapshot& before) const {
        std::vector<std::wstring> made;
        for (const auto& [folder, names] : m_entries) {
            const auto earlier = before.m_entries.find(folder);
            for (const std::wstring& name : names)
                if (earlier == before.m_entries.end() || earlier->second.count(name) == 0)
                    made.push_back(folder + L" > " + name);
        }
        for (const std::wstring& key : m_keys)
            if (before.m_keys.count(key) == 0) made.push_back(L"HKLM " + key);
        return made;
    }

private:
    std::map<std::wstring, std::set<std::wstring>> m_entries;
    std::set<std::wstring> m_keys;
};

// For a test's message.
inline std::string PlacesText(const std::vector<std::wstring>& made) {
    std::string text;
    for (const std::wstring& place : made) text += std::string(place.begin(), place.end()) + "; ";
    return text;
}
