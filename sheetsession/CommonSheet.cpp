#include "CommonSheet.h"

#include "base/SystemLibrary.h"

namespace {

using CommonSheetEntry = LONG(WINAPI*)(HWND, SheetFunction, LPARAM, DWORD*);

const wchar_t* g_commonSheetName = L"compstui.dll";

}  // namespace

HMODULE LoadCommonSheetLibrary() { return LoadSystemLibrary(g_commonSheetName); }

const wchar_t* SetCommonSheetLibraryName(const wchar_t* fileName) {
    const wchar_t* old = g_commonSheetName;
    g_commonSheetName = fileName;
    return old;
}

LONG RunCommonPropertySheet(HWND window, SheetFunction function, LPARAM lParam, DWORD* result, HMODULE library) {
    if (library == nullptr) return -1;
    auto entry = reinterpret_cast<CommonSheetEntry>(GetProcAddress(library, "CommonPropertySheetUIW"));
    const LONG answer = entry ? entry(window, function, lParam, result) : -1;
    FreeLibrary(library);
    return answer;
}
