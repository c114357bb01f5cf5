/*
 * A refused path sets the last error here, since no platform call has run.
 */
#include "LibraryLoad.h"

#include "FileUtils.h"

HMODULE LoadLibraryByFullPath(const wchar_t* path) {
    if (!IsFullPath(path)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return LoadLibraryExW(path, nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
}
