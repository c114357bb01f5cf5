#include "UtilityLoad.h"

#include "base/FileUtils.h"
#include "base/LibraryLoad.h"

HMODULE LoadUtilityLibrary(const wchar_t* path) {
    if (!IsFullPath(path) || !IsExistingFile(path)) return nullptr;
    // Its own dependencies are looked for beside it and in the system folder only.
    return LoadLibraryByFullPath(path);
}
