#include <windows.h>

// The instance handle is kept by DllInitialize.
BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
