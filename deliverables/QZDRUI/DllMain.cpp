#include <windows.h>

#include "base/FileCache.h"
#include "driverentry/PrinterInterface.h"
#include "modeldata/Reg.h"

// The instance handle is kept here for whatever loads the library; the
// print subsystem hands it over again through DllInitialize.
BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    // A FreeLibrary (reserved null) takes back what the library keeps for
    // its life, as the spooler loads and frees it job after job. When the
    // process ends the other threads are gone, perhaps holding the heap's
    // lock, and the process takes it all.
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        ReleaseFileCaches();
        ReleaseRegistryBrokers();
    }
    return DllInitialize(module, reason);
}
