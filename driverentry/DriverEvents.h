// The events of the print subsystem: the document events of a print job in
// the printing application, the printer and driver events of the spooler,
// and the pre-print status the rendering module asks for before a job.
#pragma once
#include <windows.h>
#include <winspool.h>

#include <cstddef>

class CData;

extern "C" {
int WINAPI DrvDocumentEvent(HANDLE printer, HDC dc, int escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out);
BOOL WINAPI DrvPrinterEvent(LPWSTR printerName, INT event, DWORD flags, LPARAM lParam);
BOOL WINAPI DrvDriverEvent(DWORD event, DWORD level, LPBYTE driverInfo, LPARAM lParam);
DWORD WINAPI DRVUIGetPrePrintStatus(DEVMODEW* devMode, HANDLE printer);
}

// The attribute record of PRINTER_EVENT_ATTRIBUTES_CHANGED.
struct PrinterEventAttributesInfo {
    DWORD cbSize;
    DWORD dwOldAttributes;
    DWORD dwNewAttributes;
};

// Reports a failure inside an event that still answers success.
void TraceEvent(const wchar_t* format, ...);

// ------------------------------------------------------------ document events

// Job flags of a job.
constexpr DWORD kJobFlagMonitor = 0x1;  // progress monitoring, or the job unreadable
constexpr DWORD kJobFlagPreview = 0x2;

// Whether an entry of a comma-separated port list (count characters at
// most) begins with "WSD-".
bool HasWsdPort(const wchar_t* ports, size_t count);

void EndDocReset(HANDLE printer);
bool RecordTempPath(HANDLE printer, CData* settings);
void DeleteVirtualizedAuditFile();
// True for a network printer or one with a "WSD-" port; *wsd tells the
// port.
bool IsWsdOrNetworkPrinter(HANDLE printer, bool* wsd);
void AdjustDevModeForPort(CData* settings, bool wsd);
bool ReadJobFlags(HANDLE printer, DWORD jobId, DWORD* flags, CData* settings);
bool StartPreviewProgram(HANDLE printer, const wchar_t* printerName, DWORD jobId, CData* settings);
// The preview program's file name with extension (256 characters) and the
// driver data file's path (MAX_PATH).
bool QueryPreviewProgramName(HANDLE printer, wchar_t* programName, wchar_t* dataFile, CData* settings);
void ApplyBinInfoFlags(CData* settings);

// ------------------------------------------------------------ program starts

// The longest wait for an installer run as a program; tests shorten it.
constexpr DWORD kDefaultProgramWaitMs = 300000;
void SetProgramWaitLimit(DWORD milliseconds);
DWORD ProgramWaitLimit();

// Starts the program hidden: the path as the application name, quoted on
// the command line before the arguments (which start with their own blank
// when they need one). With wait, waits up to the wait limit for it to end.
// 1 started, else 0.
int StartHiddenProgram(const wchar_t* program, const wchar_t* arguments, bool wait);

// ------------------------------------------------------------ printer events

// The program of an entry ("Stamp:", "Setup:") of an exe-name value: the
// text after the first such entry up to the next comma; false when there
// is none, it is empty or longer than the buffer takes.
bool FindExeEntry(const wchar_t* exeNames, const wchar_t* entry, wchar_t (&name)[MAX_PATH]);
// Calls pair(name, value) for every "name=value" line of a profile section
// as GetPrivateProfileSectionW gives it (count characters), both cut to
// 260 characters; lines without a name are skipped.
template <class Pair>
void ForEachSectionPair(const wchar_t* section, size_t count, Pair pair);

void DeleteTempPathItems(CData* settings);
void CopyPrinterDriverData(const wchar_t* printerName, CData* settings);
void InstallComponentForPrinter(const wchar_t* printerName, HANDLE printer, CData* settings);
// The installer run as a program at printer level (hidden, no wait), told
// the setup data and the printer; false when not started, also for a
// printer name with a quotation mark, which the command line cannot quote.
bool RunPrinterInstaller(const wchar_t* installer, const wchar_t* setupData, const wchar_t* printerName);
void InstallComponentForConnection(const wchar_t* printerName, HANDLE printer, CData* settings);
// The exe-name value into buffer (MAX_PATH characters).
bool ReadExeNameKey(HANDLE printer, wchar_t* buffer, CData* settings);
bool RunStampProgram(HANDLE printer, const wchar_t* exeNames);
// False also for a printer name with a quotation mark.
bool RunSetupProgram(HANDLE printer, const wchar_t* exeNames);
void ApplyDefaultPrinterRequest(CData* settings, const wchar_t* printerName);
void RearmDefaultPrinterRequest(CData* settings);
// 1 when the program started; 0 also for a printer name with a quotation
// mark.
int NotifySharingChange(CData* settings, bool shared);

BOOL InstallDriverComponents(DWORD event, const DRIVER_INFO_3W* driver);

// ------------------------------------------------------------ pre-print status

class CPrinterState;

// The head image of item 116.
constexpr size_t kHeadImageWords = 28;
constexpr size_t kHeadPositions = 10;
// The status record of item 112.
constexpr size_t kStatusRecordBytes = 20;

void RefreshPrePrintItems(HANDLE printer, CData* settings);
int QueryPrinterStatusItems(CData* settings, DWORD (&headImage)[kHeadImageWords],
                            BYTE (&statusRecord)[kStatusRecordBytes]);
int StoreDerivedStatusItems(CPrinterState* state, CData* settings);
// The holder's nozzle data, one-byte field and bin information into the
// head image; the second set only from a holder of two rows.
void TakeHolderNozzleData(const CPrinterState& state, DWORD (&headImage)[kHeadImageWords]);
int DecideHeadCheck(CPrinterState* state, CData* settings);
void ResetIkInfoPortValue(CData* settings);
void FoldPrePrintStatus(HANDLE printer, CData* settings);

template <class Pair>
void ForEachSectionPair(const wchar_t* section, size_t count, Pair pair) {
    for (size_t at = 0; section != nullptr && at < count && section[at] != 0;) {
        const wchar_t* line = section + at;
        size_t length = 0;
        while (at + length < count && line[length] != 0) ++length;
        at += length + 1;
        size_t equals = 0;
        while (equals < length && line[equals] != L'=') ++equals;
        if (equals == length || equals == 0) continue;
        wchar_t name[261] = {}, value[261] = {};
        for (size_t i = 0; i < equals && i < 260; ++i) name[i] = line[i];
        for (size_t i = 0; equals + 1 + i < length && i < 260; ++i) value[i] = line[equals + 1 + i];
        pair(static_cast<const wchar_t*>(name), static_cast<const wchar_t*>(value));
    }
}
