// Libraries of the platform, loaded from the system folder by their full
// path: a library of the same name that the search path would find first
// (the program's folder, the current folder, the PATH) is never taken.
#pragma once
#include <windows.h>

// The library of that file name in the system folder, or null (its
// dependencies are looked for in the system folder only).
HMODULE LoadSystemLibrary(const wchar_t* fileName);
