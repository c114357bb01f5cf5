/*
 * Loads the system's common property sheet library and runs the sheet function found in it by
 * name, giving -1 when the library or the function is missing.
 */
#include "CommonSheet.h"

#include "base/SystemLibrary.h"

namespace {

using CommonSheetEntry = LONG(WINAPI*)(HWND, SheetFunction, LPARAM, DWORD*);

}  // namespace

HMODULE LoadCommonSheetLibrary() { return LoadSystemLibrary(L"compstui.dll"); }

LONG RunCommonPropertySheet(HWND window, SheetFunction function, LPARAM lParam, DWORD* result, HMODULE library) {
    if (library == nullptr) return -1;
    auto entry = reinterpret_cast<CommonSheetEntry>(GetProcAddress(library, "CommonPropertySheetUIW"));
    const LONG answer = entry ? entry(window, function, lParam, result) : -1;
    // Freed even when the function was not found, so a handle serves one call only.
    FreeLibrary(library);
    return answer;
}
