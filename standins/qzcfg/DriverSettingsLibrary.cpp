// Stand-in of the printer driver's settings library with the VXDM_
// functions. Callers of this system only bind them and close what they
// opened; every call is logged, and OpenW hands out a settings handle so
// that a caller that opens one can be checked to close it.
#include <windows.h>

#include "standins/common/StandinLog.h"

namespace {

#if defined(_WIN64)
// The log name carries the bitness, so entries of the 32-bit and 64-bit builds can be told apart.
constexpr wchar_t kName[] = L"qzcfg64";
#else
constexpr wchar_t kName[] = L"qzcfg32";
#endif

// The last handle given out. Handles are plain numbers with no object behind them, so the
// functions below can log one but cannot look anything up by it.
volatile LONG g_nextHandle = 0x100;

}  // namespace

extern "C" {

LONG_PTR WINAPI VXDM_OpenW(const wchar_t* printerName, const void* devMode) {
    // The increment returns the new value, so the first open gets 0x101 and opens on several
    // threads at once still get different handles.
    const LONG handle = InterlockedIncrement(&g_nextHandle);
    StandinLog(kName, L"VXDM_OpenW printer=%s devmode=%s -> %#lx", StandinText(printerName), devMode ? L"yes" : L"no",
               handle);
    return handle;
}

int WINAPI VXDM_GetDriverInfo(LONG_PTR settings, void*, int size) {
    // The buffer is left untouched. The cast to long fits the log format and loses nothing for
    // handles from VXDM_OpenW, which start out as a LONG.
    StandinLog(kName, L"VXDM_GetDriverInfo handle=%#lx size=%d -> 0", static_cast<long>(settings), size);
    return 0;
}

int WINAPI VXDM_GetCommandLevel(LONG_PTR settings) {
    StandinLog(kName, L"VXDM_GetCommandLevel handle=%#lx -> 1", static_cast<long>(settings));
    return 1;
}

int WINAPI VXDM_GetRange(LONG_PTR settings, int id, void*, int size) {
    StandinLog(kName, L"VXDM_GetRange handle=%#lx id=%d size=%d -> 0", static_cast<long>(settings), id, size);
    return 0;
}

int WINAPI VXDM_GetData(LONG_PTR settings, int id, void*, int size) {
    StandinLog(kName, L"VXDM_GetData handle=%#lx id=%d size=%d -> 0", static_cast<long>(settings), id, size);
    return 0;
}

// Nothing is stored, so a later VXDM_GetData is not affected by what was set here.
int WINAPI VXDM_SetData(LONG_PTR settings, int id, const void*, int size) {
    StandinLog(kName, L"VXDM_SetData handle=%#lx id=%d size=%d -> 0", static_cast<long>(settings), id, size);
    return 0;
}

// No device context is made, so callers have to cope with null.
HDC WINAPI VXDM_CreateDC(LONG_PTR settings) {
    StandinLog(kName, L"VXDM_CreateDC handle=%#lx -> 0", static_cast<long>(settings));
    return nullptr;
}

// Gives back the caller's own dc, so no second context comes into being that would need a release.
HDC WINAPI VXDM_ResetDC(LONG_PTR settings, HDC dc) {
    StandinLog(kName, L"VXDM_ResetDC handle=%#lx dc=%p -> %p", static_cast<long>(settings), dc, dc);
    return dc;
}

int WINAPI VXDM_DeleteDC(LONG_PTR settings, HDC dc) {
    StandinLog(kName, L"VXDM_DeleteDC handle=%#lx dc=%p -> 1", static_cast<long>(settings), dc);
    return 1;
}

int WINAPI VXDM_GetDevMode(LONG_PTR settings, void*, int size) {
    StandinLog(kName, L"VXDM_GetDevMode handle=%#lx size=%d -> 0", static_cast<long>(settings), size);
    return 0;
}

int WINAPI VXDM_UpdateDevMode(LONG_PTR settings, const void*) {
    StandinLog(kName, L"VXDM_UpdateDevMode handle=%#lx -> 0", static_cast<long>(settings));
    return 0;
}

// The handle is not checked or retired: a second close also answers 1. Whether opens and closes
// pair up shows only in the log.
int WINAPI VXDM_Close(LONG_PTR settings) {
    StandinLog(kName, L"VXDM_Close handle=%#lx -> 1", static_cast<long>(settings));
    return 1;
}

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) StandinLog(kName, L"loaded");
    if (reason == DLL_PROCESS_DETACH) StandinLog(kName, L"unloaded");
    return TRUE;
}
