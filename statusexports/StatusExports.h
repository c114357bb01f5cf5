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

// The cartridge check of a printer, warning the user when a cartridge's
// logo is not the maker's. 0 with the 64-bit summary (low half 1 when a
// cartridge is flagged, high half the user's answer: 1 continue, 2 cancel
// printing) and the record (CartridgeReport.h) written; -62 when the size
// is below the record's or a pointer is missing (the size needed is
// written back); else a negative code. The first takes an ANSI name.
int WINAPI PrCheckGenuineCartridgeA(const char* printerName, ULONGLONG* summary, BYTE* record, DWORD* recordSize);
int WINAPI PrCheckGenuineCartridgeW(const wchar_t* printerName, ULONGLONG* summary, BYTE* record, DWORD* recordSize);

}  // extern "C"
