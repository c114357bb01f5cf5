// A share as Wine serves it: \\server\share is the prefix's folder
// dosdevices\unc\server\share, made with its subfolders for the test and
// removed after it (the test removes the files it put there).
#pragma once
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

class WineShare {
public:
    WineShare(const std::wstring& server, const std::wstring& share, const std::vector<std::wstring>& subfolders) {
        wchar_t prefix[MAX_PATH] = {};
        const DWORD length = GetEnvironmentVariableW(L"WINEPREFIX", prefix, MAX_PATH);
        if (length == 0 || length >= MAX_PATH || prefix[0] != L'/') return;
        std::wstring folder = std::wstring(L"Z:") + prefix + L"/dosdevices/unc";
        std::replace(folder.begin(), folder.end(), L'/', L'\\');
        for (const std::wstring& part : {std::wstring(), L"\\" + server, L"\\" + share}) {
            folder += part;
            if (CreateDirectoryW(folder.c_str(), nullptr)) m_made.insert(m_made.begin(), folder);
            else if (GetLastError() != ERROR_ALREADY_EXISTS) return;
        }
        for (const std::wstring& sub : subfolders) {
            if (!CreateDirectoryW((folder + L"\\" + sub).c_str(), nullptr)) return;
            m_made.insert(m_made.begin(), folder + L"\\" + sub);
        }
        root = L"\\\\" + server + L"\\" + share;
    }
    ~WineShare() {
        for (const std::wstring& folder : m_made) RemoveDirectoryW(folder.c_str());
    }
    WineShare(const WineShare&) = delete;
    WineShare& operator=(const WineShare&) = delete;

    std::wstring root;  // \\server\share, empty when it could not be made

private:
    std::vector<std::wstring> m_made;  // the folders it made, innermost first
};
