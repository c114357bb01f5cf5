// The printer's resource and bitmap libraries of an export or pop-up, current on the
// calling thread for its dialogs and windows while they are loaded; the
// thread's modules current before come back with the libraries' end, so
// that no freed module stays current. Only full paths are loaded: a bare
// name would be searched for.
#pragma once
#include <windows.h>

#include "base/LibraryLoad.h"
#include "base/Owners.h"
#include "statuscore/RefString.h"
#include "statuscore/StatusHelpers.h"
#include "statusui/Pictures.h"

class ThreadResourceLibraries {
public:
    explicit ThreadResourceLibraries(const wchar_t* resources)
        : m_resources(IsFullPath(resources) ? LoadLibraryByFullPath(resources) : nullptr) {
        if (!m_resources) return;
        m_savedResources = CRefString::GetResourceModule();
        m_savedBitmaps = GetBitmapModule();
        CRefString::SetResourceModule(m_resources.get());
    }
    ThreadResourceLibraries(const wchar_t* resources, const wchar_t* bitmaps) : ThreadResourceLibraries(resources) {
        LoadBitmaps(bitmaps);
    }
    // The owners free the modules after the body has put the saved ones back.
    ~ThreadResourceLibraries() {
        if (!m_resources) return;
        CRefString::SetResourceModule(m_savedResources);
        SetBitmapModule(m_savedBitmaps);
    }
    ThreadResourceLibraries(const ThreadResourceLibraries&) = delete;
    ThreadResourceLibraries& operator=(const ThreadResourceLibraries&) = delete;

    // The bitmaps may come later than the strings (a window reads its timer
    // first); without the resources they are not loaded.
    void LoadBitmaps(const wchar_t* path) {
        if (!m_resources || m_bitmaps) return;
        m_bitmaps.reset(IsFullPath(path) ? LoadLibraryByFullPath(path) : nullptr);
        if (m_bitmaps) SetBitmapModule(m_bitmaps.get());
    }
    bool Loaded() const { return m_resources && m_bitmaps; }
    HMODULE Resources() const { return m_resources.get(); }
    HMODULE Bitmaps() const { return m_bitmaps.get(); }

private:
    ModuleOwner m_resources;
    ModuleOwner m_bitmaps;
    HMODULE m_savedResources = nullptr;
    HMODULE m_savedBitmaps = nullptr;
};
