// The printer's resource and bitmap libraries of an export, current for its
// dialogs while they are loaded; the modules current before come back with
// the libraries' end, so that no freed module stays current.
#pragma once
#include <windows.h>

#include "statuscore/RefString.h"
#include "statusui/Pictures.h"

class ResourceLibraries {
public:
    ResourceLibraries(const wchar_t* resources, const wchar_t* bitmaps)
        : m_resources(LoadLibraryW(resources)), m_bitmaps(LoadLibraryW(bitmaps)) {
        if (!Loaded()) return;
        m_savedResources = CRefString::GetResourceModule();
        m_savedBitmaps = GetBitmapModule();
        CRefString::SetResourceModule(m_resources);
        SetBitmapModule(m_bitmaps);
    }
    ~ResourceLibraries() {
        if (Loaded()) {
            CRefString::SetResourceModule(m_savedResources);
            SetBitmapModule(m_savedBitmaps);
        }
        if (m_resources) FreeLibrary(m_resources);
        if (m_bitmaps) FreeLibrary(m_bitmaps);
    }
    ResourceLibraries(const ResourceLibraries&) = delete;
    ResourceLibraries& operator=(const ResourceLibraries&) = delete;
    bool Loaded() const { return m_resources && m_bitmaps; }
    HMODULE Resources() const { return m_resources; }
    HMODULE Bitmaps() const { return m_bitmaps; }

private:
    HMODULE m_resources;
    HMODULE m_bitmaps;
    HMODULE m_savedResources = nullptr;
    HMODULE m_savedBitmaps = nullptr;
};
