#include <windows.h>

// Thread notices stay on: the runtime's release ends a thread's variables
// at its detach (RuntimeRelease.cpp).
BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
