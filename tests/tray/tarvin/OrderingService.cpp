// The ordering service's module as the launcher meets it when a printer
// is deleted: its closing entry logs the printer it was told of.
#include <windows.h>

#include "standins/common/StandinLog.h"

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

extern "C" int WINAPI FY07TarvinCloseExW(const wchar_t* printerName) {
    StandinLog(L"QZTRAYTV", L"FY07TarvinCloseExW [%s]", StandinText(printerName));
    return 0;
}
