// How long PrGetPrinterStatus2 waits for its query worker before it gives
// up with the code of a worker that could not run; the worker then ends on
// its own and frees what it made.
#pragma once
#include <windows.h>

constexpr DWORD kStatusQueryWaitLimit = 5 * 60 * 1000;

// Tests shorten the wait; 0 restores the limit above.
void SetStatusQueryWaitLimit(DWORD milliseconds);
