#include "UtilityLoad.h"

#include "base/FileUtils.h"

HMODULE LoadUtilityLibrary(const wchar_t* path) {
    if (!IsFullPath(path) || !IsExistingFile(path)) return nullptr;
    // Its own dependencies are looked for beside it first.
    return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}
