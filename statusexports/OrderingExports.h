// The status library's ordering exports, as the printer software's ordering
// program and other programs call them by name. Texts are UTF-16; every
// export uses the Windows API calling convention.
#pragma once
#include <windows.h>
#include "consumables/InkOrderRequest.h"

extern "C" {

// Shows the ink-order dialog for the printer when the calling program is
// the printer's ordering program and none is open; returns when it closed
// (or at once). The request's four texts are the ordering program's /T,
// /L, /N and /IC values. 1 always.
int WINAPI PrTarvinPopUp(const wchar_t* printerName, const wchar_t* driverName, const wchar_t* portName,
                         const wchar_t* modelId, const InkOrderRequest* request);
// Shows the package pop-up of one ink ("L" low, "LH" lower, else ended)
// and returns when it closed. 1 always.
int WINAPI PrPackagePopUp(const wchar_t* printerName, const wchar_t* driverName, const wchar_t* portName,
                          const wchar_t* modelId, const wchar_t* inkNumber, const wchar_t* inkStatus);
// With the mode "MENU", starts the calling program again for every printer
// of the driver. 1 always.
int WINAPI PrTarvSameDrvs(const wchar_t* driverName, const wchar_t* modelId, const wchar_t* mode);
// An address of the printer's support or ordering, by category (low byte):
// 6 support, 2 ordering, 7 and 11 the ordering service's; the others from
// the web-portal module. `size` is the buffer's size in bytes and is set to
// the bytes needed. 0 copied; 2 buffer too small; 1 not found; -1 the
// printer information is unusable; or the web-portal module's result.
int WINAPI PrGetGoVexorUrl(const wchar_t* printerName, const wchar_t* driverName, const wchar_t* portName,
                           const wchar_t* modelId, int category, const wchar_t* additional, DWORD* size,
                           wchar_t* buffer);

}  // extern "C"
