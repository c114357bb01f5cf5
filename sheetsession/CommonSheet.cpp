/*
 * Loads the common property sheet library under a replaceable name and calls its entry point,
 * looked up at run time.
 */
#include "CommonSheet.h"

#include "base/SystemLibrary.h"

namespace {

using CommonSheetEntry = LONG(WINAPI*)(HWND, SheetFunction, LPARAM, DWORD*);

const wchar_t* g_commonSheetName = L"compstui.dll";

}  // namespace

ModuleOwner LoadCommonSheetLibrary() { return ModuleOwner(LoadSystemLibrary(g_commonSheetName)); }

// Only the pointer is kept, so the caller's text must last as long as it is set.
const wchar_t* SetCommonSheetLibraryName(const wchar_t* fileName) {
    const wchar_t* old = g_commonSheetName;
    g_commonSheetName = fileName;
    return old;
}

LONG RunCommonPropertySheet(HWND window, SheetFunction function, LPARAM lParam, DWORD* result, ModuleOwner library) {
    if (!library) return -1;
    auto entry = reinterpret_cast<CommonSheetEntry>(GetProcAddress(library.get(), "CommonPropertySheetUIW"));
    return entry ? entry(window, function, lParam, result) : -1;
}
