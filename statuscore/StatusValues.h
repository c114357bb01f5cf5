// Helpers that the status exports and dialogs share: the notification
// decision and items, the per-printer status values of the monitoring tree,
// the first defaults of a monitored printer, the file-port job check and its
// completion wait, the old start-up entry's argument file, the nation code,
// the model check, the status-page addresses and the per-user "IC_JP" key.
#pragma once
#include <windows.h>
#include "BaseInfo.h"
#include "ProgressMeter.h"
#include "RefString.h"

// 0 decided; 1 when the printer key cannot be found or opened.
int GetNotifySetting(const wchar_t* printerName, const wchar_t* portName, int statusNumber, int* sound, int* popup);
// 0 while items remain (the item's text of 260 characters and its status
// number), 1 at the end with the index back at 0.
int GetNotifyItem(HMODULE resources, int* index, wchar_t* text, int* statusNumber);
// 0; 1 the key cannot be opened; 4 the "Notify" defaults were not read.
int WriteMonitorDefaults(const wchar_t* profile, const wchar_t* modelSection, const wchar_t* keyPath);
// The work of the export PrSetRegDefaultValue: fills the process-wide
// printer information and writes the model's defaults into the printer's
// monitoring key. 0 written; 1 printer information unusable, no printer or
// port name, or no key; else WriteMonitorDefaults' result.
int SetRegDefaultValue(const wchar_t* printerName, const wchar_t* driverName, const wchar_t* portName,
                       const wchar_t* modelId, const wchar_t* profile);

// The printer's monitoring key (a path of MAX_PATH characters): by printer
// name, else by port in the network list.
bool FindMonitorKey(const wchar_t* printerName, const wchar_t* portName, wchar_t* path);
// 0 written, 1 key not found, 2 key not opened.
int WriteStatusValue(const wchar_t* printerName, const wchar_t* portName, const BYTE* reply, DWORD length,
                     DWORD channelId);
void WriteComStatus(const wchar_t* printerName, const wchar_t* portName, DWORD value);
// "ComStatus", 2 when missing; 1 when the key is not found or not opened.
DWORD ReadComStatus(const wchar_t* printerName, const wchar_t* portName);

// 1 when the job prints to a file port (with its job id), else 0. The
// block is the caller's job block that the status window takes: items of
// kind 10 give the job id, a request code 7 marks the file port.
int IsPrintingPortFile(const BYTE* jobBlock, DWORD* jobId);
bool WaitForPrintingCompletion(const wchar_t* printerName, const wchar_t* portName, DWORD jobId);
// The completion wait's steps on a meter (a progress meter, or a test's
// that records them): no wait of the job may stop it, so the meter clears
// every wait reason by itself from before it takes the job up; then it is
// stopped. False when the meter cannot be set up for the printer.
template <class Meter>
bool WatchJobToItsEnd(Meter& meter, const wchar_t* printerName, const wchar_t* portName, DWORD jobId) {
    if (meter.Initialize(printerName, portName) != 1) return false;
    meter.SetNotice(kNoticeAutoClear, -1);
    meter.AddPMJob(jobId, 0);
    meter.Destroy();
    return true;
}

// The icon program's start-up entry in the user's run list: the program
// in quotes, " /FU ", the argument file in quotes and " /EF \"HKCU\"".
CRefString StartupEntryText(const wchar_t* program, const wchar_t* argumentFile);
// The argument file that a start-up entry names after "/FU" (case
// ignored), with its program quoted or, as older builds wrote it, not;
// empty when it names none.
CRefString StartupEntryFile(const wchar_t* entryText);
// Deletes the argument file that an old start-up entry names, when it is
// one of the library's own ("Q_S" files of the temporary folder).
void DelOldIconRegFile(HKEY root, const wchar_t* keyPath, const wchar_t* valueName);
// True for a file of the temporary folder whose name begins with "Q_S".
bool IsOwnArgumentFile(const wchar_t* path);

int GetNationCode();
// 1 same model, -1 other model or no binding, or the binding's last error.
int CheckModelID(const wchar_t* printerName, const wchar_t* modelId);
// The text after "MDL:" up to the next ";", empty when either is missing.
CRefString DeviceIdField(const wchar_t* deviceId, const wchar_t* tag);
// Part 0: the status page, 1: its header, when the model's profile of the
// record's printer switches it on; 1 with the text, else 0.
int GetStatusUrlString(int part, const PrinterInfoSnapshot& printer, CRefString& text);
// The same for the process-wide printer information as it is now.
int GetStatusUrlString(int part, CRefString& text);
// 1 the user's key was there, 0 copied now, -1 a key could not be opened.
int CheckIniFlagIC_JP(const wchar_t* name, int* checkFlag);

extern "C" int WINAPI PrDisplaySpoolJob(const wchar_t* printerName, HWND parent);
