// Stand-in of the ordering service's module that the driver's setup data
// names ("SMRT_TARVIN"): the status library only looks whether it is
// there; a load of it is logged.
#include <windows.h>

#include "standins/common/StandinLog.h"

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) StandinLog(L"QZTARV", L"loaded");
    return TRUE;
}
