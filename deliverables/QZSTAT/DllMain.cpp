#include <windows.h>
#include "statuscore/Configuration.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        // The module of the library's own dialogs and default resources.
        SetStatusModule(instance);
    }
    return TRUE;
}
