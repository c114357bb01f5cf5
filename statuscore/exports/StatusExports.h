// The status library's monitoring and one-shot status exports, as other
// programs of the printer software call them by name. Texts are UTF-16
// unless stated; every export uses the Windows API calling convention.
#pragma once
#include <windows.h>

extern "C" {

// 0 written; 1 printer information unusable, no printer or port name, or
// no monitoring key; else the defaults writer's result.
int WINAPI PrSetRegDefaultValue(const wchar_t* printerName, const wchar_t* driverName, const wchar_t* portName,
                                const wchar_t* modelId, const wchar_t* profile);
// 0 when the printer information is usable, else 1.
int WINAPI PrReleaseRegistry(const wchar_t* printerName, const wchar_t* driverName, const wchar_t* portName,
                             const wchar_t* modelId);

// A monitoring client calls these in order. 0 monitoring ready, 1 not.
int WINAPI PrMonitoringStart(HWND monitorWindow, const wchar_t* printerName, const wchar_t* driverName,
                             const wchar_t* portName, const wchar_t* modelId, const wchar_t* profile,
                             const wchar_t* resourceLibrary, const BYTE* jobBlock);
// 0 a status channel is open (its id in *channel when given), 1 not.
int WINAPI PrGetChannel(DWORD* channel);
// 1 the printer reports the expected model, 2 another one, 0 unknown.
int WINAPI PrCheckModelID();
// 1 a status was produced; 0 the printer had nothing to say (outs zero);
// -1 no status could be made. Every out pointer must be valid.
int WINAPI PrGetStatus(int statusErrorSwitch, int* popup, int* sound, int* printing, int* realStatusNo,
                       int* simpleStatusNo);
// The polling period in seconds, or -1; *remote is 1 for a remote printer.
int WINAPI PrGetTimerValue(DWORD channel, int* remote);
// 0 ended, 1 the communication binding was unusable.
int WINAPI PrMonitoringEnd();

// The reply length above 0 with the reply in a global block (freed with
// PrReleasePrinterStatus), or a negative code with the pointer null. The
// first takes an ANSI printer name; the second runs the query on a worker
// and fills a cartridge flag byte when one is given (0 not evaluated).
int WINAPI PrGetPrinterStatus(const char* printerName, BYTE** reply);
int WINAPI PrGetPrinterStatus2(const wchar_t* printerName, BYTE** reply, BYTE* cartridgeFlag);
void WINAPI PrReleasePrinterStatus(BYTE* reply);

}  // extern "C"
