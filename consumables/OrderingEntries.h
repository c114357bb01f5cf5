// What the status library's ordering exports run, and the readers of the
// ordering addresses: the ink-order dialog shown in the ordering program's
// process once per printer, the ordering address opened from the dialog or
// the status window, the ordering program started for every printer of a
// driver, and the wait for a driver's ordering configuration. Every address
// comes from the driver's ordering key, the resource library or the
// web-portal module; none is built in.
#pragma once
#include <windows.h>
#include "InkOrderInfo.h"
#include "InkOrderRequest.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/RefString.h"

// Name kinds the callers pass with the names.
enum OrderingNameKind { kNameOfPrinter = 1, kNameOfDriver = 2 };

// Shows the ink-order dialog when the running program is the printer's
// ordering program and no dialog of the printer is open.
void CallInkOrder2(const wchar_t* printerName, const wchar_t* driverName, const wchar_t* portName,
                   const wchar_t* modelId, const InkOrderRequest* request);

class CInkOrderDlgCall {
public:
    // The dialog's result; 2 when the path is missing or the library does
    // not load.
    int DoModal(const wchar_t* resourcePath, const InkOrderExpInfo* info);
};

// Opens the driver's ordering address (of the record's printer), with the
// resource library's head in front and `text` behind, after asking the
// user unless the model's profile says not to.
void OpenBuyNowURL(HWND window, const wchar_t* text, const PrinterInfoSnapshot& printer);
// The same for the process-wide printer information as it is now.
void OpenBuyNowURL(HWND window, const wchar_t* text);
// Opens a web address with the shell; anything but an http or https
// address is not opened. True when the shell took it.
bool OpenWebAddress(HWND window, const wchar_t* address);

// A value of the driver's ordering key, read into 260 bytes; TRUE when not empty.
BOOL GetNewInkOrderURL(const wchar_t* valueName, const wchar_t* driverName, int nameKind, CRefString& out);
// "INK_IntroURL" of the driver's ordering key; the value name is not read.
BOOL GetSmrtTarvinIntroURL(const wchar_t* valueName, const wchar_t* driverName, int nameKind, CRefString& out);
// "InkTankType" of the driver of the printer; the value name is not read.
BOOL GetInkTankType(const wchar_t* valueName, const wchar_t* printerName, int nameKind, CRefString& out);
// Waits for the driver's ordering key to appear, about three seconds at most.
void CheckInkOrderReg(const wchar_t* driverName);
// Starts the running program again for each printer of the driver, with
// the ordering switches of the menu mode; FALSE for another mode or when no
// printer can be listed.
BOOL ExecuteInkOrderWithSameDrivers(const wchar_t* driverName, const wchar_t* modelId, const wchar_t* mode);

// Milliseconds of each of CheckInkOrderReg's three waits (1000 unless a
// test says otherwise; 0 restores it).
void SetInkOrderRegWait(DWORD milliseconds);
