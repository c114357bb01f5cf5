// The cartridge report as the status query's worker asks for it: the
// printer's cartridge check, run by the consumables code.
#pragma once
#include <windows.h>

// Record size the report needs; a smaller one answers kCartridgeRecordTooSmall.
constexpr DWORD kCartridgeRecordSize = 44;
constexpr int kCartridgeRecordTooSmall = -62;
// What the report answers while the cartridge check cannot run.
constexpr int kCartridgeReportUnavailable = -1;

// 0 with the 64-bit summary and the report record filled, or a code. Until
// the cartridge check is part of the library this answers
// kCartridgeReportUnavailable and writes nothing.
int RunCartridgeReport(const wchar_t* printerName, ULONGLONG* summary, BYTE* record, DWORD* recordSize, int mode);

// The cartridge flag of a printer: 1 when the report flags a cartridge,
// 2 when it flags none, 0 when no report could be had.
BYTE CartridgeFlag(const wchar_t* printerName);
