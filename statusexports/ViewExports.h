// The status library's window export that runs the status window.
#pragma once
#include <windows.h>

extern "C" {

// Runs the status window of a printer (view type 1 pop-up, 2 detail,
// 3 progress with the caller's job block, 4 hidden progress) and returns
// when it has closed: 0, or 1 when it cannot be shown (monitoring switched
// off, printer information or resource library unusable, the window not
// made).
int WINAPI PrStartView(int viewType, const wchar_t* printerName, const wchar_t* driverName, const wchar_t* portName,
                       const wchar_t* modelId, const wchar_t* profile, const wchar_t* resourceLibrary,
                       const BYTE* callerBlock, DWORD callerBlockSize);

}  // extern "C"

// The default polling period that PrStartView read from the resource
// library, in seconds.
int GetStartViewTimerDefault();
