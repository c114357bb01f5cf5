// The print system's common property-sheet library, through which the
// session shows its pages: CommonPropertySheetUIW calls the sheet function
// with each reason (INIT, GET_INFO_HEADER, SET_RESULT, DESTROY) and shows
// the pages it adds.
#pragma once
#include <windows.h>

#include <compstui.h>

#include "base/Owners.h"

// The sheet function as the library calls it.
using SheetFunction = LONG(CALLBACK*)(PPROPSHEETUI_INFO info, LPARAM lParam);

// "compstui.dll" of the system folder, or null; never found by a search.
ModuleOwner LoadCommonSheetLibrary();
// Tests: the file name looked for in the system folder instead; the old one.
const wchar_t* SetCommonSheetLibraryName(const wchar_t* fileName);
// Runs the sheet function through the library's CommonPropertySheetUIW
// and answers its answer (-1 without the library or the entry point); the
// library's result goes to result. The library is unloaded afterwards.
LONG RunCommonPropertySheet(HWND window, SheetFunction function, LPARAM lParam, DWORD* result, ModuleOwner library);
