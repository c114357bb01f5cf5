// The printer's utility library, which the status object asks about the
// trouble-shooting choice and the trouble button calls.
#pragma once
#include <windows.h>

// The library at path, only by a full path to an existing file: never a
// name or relative path that would be looked for along the search order
// (the program's and the current folder, PATH). Null when it is not
// available.
HMODULE LoadUtilityLibrary(const wchar_t* path);
