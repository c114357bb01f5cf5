/*
 * Joins the system folder and a file name into one path and loads that; a path cut short never
 * reaches the loader.
 */
#include "SystemLibrary.h"

#include "LibraryLoad.h"
#include "StringHelpers.h"

HMODULE LoadSystemLibrary(const wchar_t* fileName) {
    if (fileName == nullptr || *fileName == 0) return nullptr;
    wchar_t path[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || !SafeFormatW(path + length, MAX_PATH - length, L"\\%s", fileName))
        return nullptr;
    return LoadLibraryByFullPath(path);
}
