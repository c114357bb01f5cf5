// The link to the printer's status monitor: the printer-data value that
// switches monitoring, the command lines of the monitor's programs that
// the outside tool library names, and the small program helpers.
#pragma once
#include <windows.h>

#include "modeldata/Reg.h"

class CData;

// Bit 0 of the value: monitoring is switched off for the printer.
constexpr DWORD kQtmMonitoringOff = 0x1;

// 1 when the printer-data value "QTMSetting" exists and was read into
// value (never more than its 4 bytes); 0 otherwise, value 0.
int ReadQtmSetting(HANDLE printer, CData* settings, DWORD* value);
// 1 when "QTMSetting" was written (REG_DWORD) for the printer.
int WriteQtmSetting(HANDLE printer, CData* settings, DWORD value);
// Reads the value (or, without it, the older registry twin, else 0) and
// writes it back as the printer-data value; bit 0 of *flags tells that the
// write failed, its other bits are kept. The value, also in *value.
DWORD SyncQtmSetting(HANDLE printer, CData* settings, DWORD* flags, DWORD* value);

// The command line of the tool kind (0 install, 3 status window, 5 only
// whether the tool exists, 6 the status library's path, 7 and 8 the job
// monitor with and without progress) into output (MAX_PATH characters),
// for the printer's own names: -1 failure (also without the driver's
// folder, and for a printer name with a quotation mark that a command file
// would carry), 1 no tool, 2 the library answered 2, 3 tool generation 1,
// 4 otherwise.
int BuildToolCommand(wchar_t* output, HANDLE printer, WORD kind, const DWORD* jobId, CData* settings);

// Starts a command line as the tool commands build it (a program path,
// then switches from the first " /"), shown, through StartProcessChecked.
// 1 started, else 0 (also for a program that is not a full path to an
// existing file).
int StartProgram(const wchar_t* commandLine);

// The printer's driver folder with its trailing backslash into output
// (MAX_PATH characters), read with a block of needed bytes; 1 when read.
// A driver path without a backslash gives an empty folder.
int GetDriverDirectory(HANDLE printer, wchar_t* output, DWORD needed);

// Per-printer items: registry values of the printer by value id. Writes go
// to both registry views, reads to the caller's own.
bool SetPrinterItem(CData* settings, RegValueId id, DWORD type, const void* data, DWORD size);
bool GetPrinterItem(CData* settings, RegValueId id, void* data, DWORD* size);
// The solver's key file or the support address of the driver's keys
// (first in the 32-bit view, then the 64-bit one): 0 nothing found.
WORD QueryDriverKeyString(CData* settings, wchar_t* buffer, DWORD count);
