// What Wine cannot make, stood in for where the owner of an open file or
// folder is judged (SetFileOwnerSeam): Wine keeps every file its Unix
// user's and takes a change of owner without making it. A planted path
// (case ignored, as the handle's final path names it without "\\?\")
// answers with the owner given; every other one as read. One at a time,
// while it lives.
#pragma once
#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

#include "base/ProgramTrust.h"

class PlantedOwners {
public:
    PlantedOwners() : m_previous(SetFileOwnerSeam(&Answer)) { s_current = this; }
    ~PlantedOwners() {
        SetFileOwnerSeam(m_previous);
        s_current = nullptr;
    }
    PlantedOwners(const PlantedOwners&) = delete;
    PlantedOwners& operator=(const PlantedOwners&) = delete;

    // The file or folder of this path is judged owned by the well-known
    // account or group.
    void Plant(std::wstring path, WELL_KNOWN_SID_TYPE owner) {
        std::vector<BYTE> sid(SECURITY_MAX_SID_SIZE);
        DWORD size = SECURITY_MAX_SID_SIZE;
        if (!CreateWellKnownSid(owner, nullptr, sid.data(), &size)) sid.clear();
        m_plants.push_back({std::move(path), std::move(sid)});
    }
    void Clear() { m_plants.clear(); }

private:
    struct Planted {
        std::wstring path;
        std::vector<BYTE> sid;
    };

    static PSID Answer(HANDLE handle, PSID read) {
        PlantedOwners* self = s_current;
        wchar_t final[MAX_PATH + 8] = {};
        const DWORD length = GetFinalPathNameByHandleW(handle, final, MAX_PATH + 8, FILE_NAME_NORMALIZED);
        if (self == nullptr || length == 0 || length >= MAX_PATH + 8) return read;
        const wchar_t* path = wcsncmp(final, L"\\\\?\\", 4) == 0 ? final + 4 : final;
        for (Planted& plant : self->m_plants)
            if (!plant.sid.empty() && _wcsicmp(plant.path.c_str(), path) == 0) return plant.sid.data();
        return read;
    }

    inline static PlantedOwners* s_current = nullptr;
    FileOwnerSeam m_previous;
    std::vector<Planted> m_plants;
};
