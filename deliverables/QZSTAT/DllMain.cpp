#include <windows.h>
#include "statuscore/Configuration.h"

// Thread notices stay on: the runtime's release ends a thread's variables
// at its detach (deliverables/RuntimeRelease.cpp).
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    // The module of the library's own dialogs and default resources.
    if (reason == DLL_PROCESS_ATTACH) SetStatusModule(instance);
    return TRUE;
}
