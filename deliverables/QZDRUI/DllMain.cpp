#include <windows.h>

#include "driverentry/PrinterInterface.h"

// The instance handle is kept here for whatever loads the library; the
// print subsystem hands it over again through DllInitialize.
BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) { return DllInitialize(module, reason); }
