// What Wine cannot make, stood in for where the no-link open of a named
// file asks what a step of its path is (SetNamedStepInfoFunction): a
// mount point, junction or symbolic link among the folders, a reparse
// point of any kind on the file. A planted step answers with the reparse
// tag given on top of what the platform says; every other step as the
// platform says. One at a time, while it lives, on the test's thread.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "base/NamedLocalFile.h"

// Tags as the platform defines them.
constexpr DWORD kTagMountPoint = 0xA0000003;  // mount points and junctions
constexpr DWORD kTagSymbolicLink = 0xA000000C;
constexpr DWORD kTagCloud = 0x9000001A;
constexpr DWORD kTagCloudPinned = 0x9000101A;
constexpr DWORD kTagCompressed = 0x80000017;  // the overlay of compressed system files
constexpr DWORD kTagDeduplicated = 0x80000013;

class PlantedLinks {
public:
    PlantedLinks() : m_previous(SetNamedStepInfoFunction(&Answer)) { s_current = this; }
    ~PlantedLinks() {
        SetNamedStepInfoFunction(m_previous);
        s_current = nullptr;
    }
    PlantedLinks(const PlantedLinks&) = delete;
    PlantedLinks& operator=(const PlantedLinks&) = delete;

    // The step of this path (case ignored) answers as a reparse point of
    // the tag; before it answers, act runs (a name swapped meanwhile).
    void Plant(std::wstring path, DWORD tag, std::function<void()> act = nullptr) {
        m_plants.push_back({std::move(path), tag, std::move(act)});
    }
    void Clear() {
        m_plants.clear();
        m_asked.clear();
    }
    // Every step asked about since the last Clear, in order.
    const std::vector<std::wstring>& asked() const { return m_asked; }

private:
    struct Planted {
        std::wstring path;
        DWORD tag;
        std::function<void()> act;
    };

    static bool Answer(HANDLE step, const wchar_t* path, FILE_ATTRIBUTE_TAG_INFO* info) {
        PlantedLinks* self = s_current;
        if (self != nullptr) self->m_asked.push_back(path);
        if (!ReadNamedStepInfo(step, path, info)) return false;
        if (self == nullptr) return true;
        for (const Planted& plant : self->m_plants) {
            if (_wcsicmp(plant.path.c_str(), path) != 0) continue;
            if (plant.act) plant.act();
            info->FileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
            info->ReparseTag = plant.tag;
        }
        return true;
    }

    inline static PlantedLinks* s_current = nullptr;
    NamedStepInfoFunction m_previous;
    std::vector<Planted> m_plants;
    std::vector<std::wstring> m_asked;
};
