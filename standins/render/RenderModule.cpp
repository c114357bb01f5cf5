// Stand-in of the driver's rendering module: the print subsystem needs a
// driver file to install the driver with; nothing calls into it yet.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
    return TRUE;
}
