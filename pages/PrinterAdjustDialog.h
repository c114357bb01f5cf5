// The printer adjustment dialog (template 2350), opened from the
// maintenance page: the adjustment values the printer keeps (up to three
// groups of small numbers and one single value), read from the printer
// through the printer-state holder while the dialog waits, a setting sheet
// printed on the printer as a RAW job, and the values the user enters,
// stored as per-printer items and registry words of the settings object,
// from which the print path takes them. The dialog sends no values to the
// printer. Sheet thread only.
#pragma once
#include <windows.h>

#include <cstddef>

#include "sheets/PageContext.h"

class CData;
class CPrinterState;

enum PrinterAdjustControl : int {
    kAdjustGroupLabel = 2351,
    kAdjustGroupLabel2 = 2352,
    kAdjustPrintSheet = 2366,
    kAdjustStateText = 2369,
    kAdjustOk = 2370,
    kAdjustCancel = 2371,
    kAdjustHelp = 2372,
    kAdjustSecondRowLabel = 2376,
    kAdjustOptionCheck = 2393,  // item 115, with the cutter's two utilities
    kAdjustCutterAlign = 2394,
    kAdjustCutterClean = 2395,
    kAdjustPlatenFirst = 8252,   // bit 1 of registry word 121
    kAdjustPlatenSecond = 8253,  // bit 2
    kAdjustGroup1Label = 8255,
    kAdjustGroup2Label = 8263,
    kAdjustSingleLabel = 8271,
    kAdjustSingleEdit = 8272,
};

// Edits and separators by value index.
constexpr int kAdjustFirstRow[8] = {2353, 2354, 2355, 2356, 2357, 2358, 2359, 2396};
constexpr int kAdjustSecondRow[8] = {2377, 2378, 2379, 2380, 2381, 2382, 2383, 2397};
constexpr int kAdjustFirstSeparators[7] = {2360, 2361, 2362, 2363, 2364, 2365, 2398};
constexpr int kAdjustSecondSeparators[7] = {2384, 2385, 2386, 2387, 2388, 2389, 2399};
constexpr int kAdjustGroup1[4] = {8256, 8257, 8258, 8259};
constexpr int kAdjustGroup1Separators[3] = {8260, 8261, 8262};
constexpr int kAdjustGroup2[4] = {8264, 8265, 8266, 8267};
constexpr int kAdjustGroup2Separators[3] = {8268, 8269, 8270};

constexpr int kAdjustTimer = 3;
constexpr int kAdjustTopic = 4864;
constexpr UINT kAdjustRangeText = 8077;     // a format with the limit
constexpr UINT kAdjustRangeCaption = 8079;
constexpr UINT kAdjustWaitingText = 8080;
constexpr UINT kAdjustFailedText = 8091;
constexpr UINT kAdjustReadText = 8092;

// Item 116: the first group's values as the print path takes them.
constexpr DWORD kAdjustRecordBytes = 112;
constexpr int kAdjustDefaultValue = 50;

// What the model gives the dialog.
struct AdjustModel {
    int n0 = 0;              // values of group 0 (0 to 8)
    bool secondRow = false;  // group 0 has a second row
    bool checkAtOk = false;  // group 0 is checked at OK
    int n1 = 0, n2 = 0;      // values of groups 1 and 2 (0 when the group is missing, else 1 to 4)
    bool single = false;     // the single value
    bool noReport = false;   // the printer cannot report the values
    bool optionLive = false;   // check box 2393 follows the printer
    bool optionReacts = false;  // check box 2393 and its buttons are there
    bool platenFirst = false, platenSecond = false;
};
AdjustModel ReadAdjustModel(CData* data);

INT_PTR CALLBACK PrinterSettingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The dialog's work, by the states it goes through: waiting for the
// printer, ready (values shown), sheet printed (values editable).
void PrinterSettingsInit(HWND dialog, PageContext* context);
void PrinterSettingsTimer(HWND dialog, PageContext* context);
void PrinterSettingsCommand(HWND dialog, PageContext* context, int controlId, int code);
void FillAdjustFromReply(HWND dialog, PageContext* context, CPrinterState* state, bool resetOnMismatch);
void ResetAdjustToStored(HWND dialog, PageContext* context);
void ShowAdjustWaiting(HWND dialog, PageContext* context);
void ShowAdjustReady(HWND dialog, PageContext* context, int failed);
void EnableAdjustEdits(HWND dialog, PageContext* context);
void RefreshOption2393(HWND dialog, PageContext* context, CPrinterState* state, int fresh);
// Stores what OK stores, in this order: item 115 (with the record's two
// option words when the box is clear), item 116, groups 1 and 2, the single
// value and the platen word. Every value is read before the first write;
// when a write fails, the values written before it are put back, and so is
// the failed one in the registry view that took it (each value goes to
// both views), the cutter's option words only with item 115; the message
// says that nothing was stored, or names the values that could not be put
// back. 1 when every value was stored; 0 after the range message or
// that message.
int StoreAdjustValues(HWND dialog, PageContext* context);
// Called before each write of what OK stores and before each write that
// puts a value back (tests); the old one.
using AdjustWriteWatch = void (*)(bool puttingBack);
AdjustWriteWatch SetAdjustWriteWatch(AdjustWriteWatch watch);

// How long the dialog waits for the status program's reply before it
// shows the stored values as after a failed request; the bound it
// replaces. For tests.
DWORD SetAdjustReplyBound(DWORD milliseconds);

// An edit's value when its text is one or more decimal digits whose value
// is below the limit (100 or 256); -1 otherwise.
int AdjustValueOf(HWND dialog, int editId, int limit);

// ------------------------------------------------------------ the setting sheet

constexpr wchar_t kSettingSheetDocument[] = L"Setting Sheet";
constexpr size_t kSettingSheetMaxBytes = 132;
// The remote-command sequence of the setting sheet for the model at the
// given local time; its length (at most 132 bytes), 0 when out is too small.
size_t BuildSettingSheet(CData* data, const SYSTEMTIME& now, BYTE* out, size_t size);
// Builds the sequence and prints it on the settings object's printer.
void SendPrinterSettings(PageContext* context);

// A RAW job through the print system, written through a 2048-byte buffer.
constexpr DWORD kRawJobBufferBytes = 2048;
using RawWriteFunction = bool (*)(void* owner, HANDLE printer, const BYTE* bytes, DWORD length);
struct RawJobWriter {
    HANDLE printer;
    DWORD jobId;  // of the open document; cleared when the job ends
    BYTE buffer[kRawJobBufferBytes];
    DWORD filled;
    // The print system's WritePrinter unless replaced (tests).
    RawWriteFunction write;
    void* owner;
};
// How the system's version decides the job's calls: 0 nothing written, 1 a
// document, 2 the data alone, 3-6 a document and a page.
int RawJobSystemClass(DWORD platform, DWORD major, DWORD minor);
int RawJobSystemClassNow();
// The buffered writes of a job: true when every write succeeded.
bool RawJobWrite(RawJobWriter* writer, const BYTE* bytes, DWORD length);
bool RawJobFlush(RawJobWriter* writer);
// Opens the printer, starts the document named "Setting Sheet" as the class
// says, writes the bytes, flushes and ends it: true when every call
// succeeded.
bool RunRawJob(RawJobWriter* writer, const wchar_t* printerName, const BYTE* bytes, DWORD length);
