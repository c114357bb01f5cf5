// What the print spooler tells the status library about a printer and its
// driver.
#pragma once
#include <windows.h>
#include <winspool.h>
#include <memory>
#include "RefString.h"
#include "base/Owners.h"

struct DriverFiles {
    CRefString driverName;
    CRefString driverPath;  // as the spooler reports it
    CRefString driverDir;   // folder of the driver file, no trailing backslash
    CRefString dataFile;    // full path when the folder is known
    CRefString dataFileEntry;  // as the spooler reports it
};

// Opens a printer by name for use through the print system's OpenPrinterW,
// which fails with the error number that the file named by the environment
// variable QZ_PRINTER_OPEN_FAULT holds, while it holds one other than 0,
// without asking the spooler (a test's process, or a launcher process it
// or the demo starts). Only a file of a disk is read there.
bool OpenPrinterForUse(const wchar_t* name, HANDLE* handle);
inline constexpr wchar_t kPrinterOpenFaultVariable[] = L"QZ_PRINTER_OPEN_FAULT";
// Tests only: called on the opening thread with the name of each printer
// OpenPrinterForUse opens, before it opens it, so that a test can make the
// opens of one printer take long (a print server that is slow or away)
// while every other printer's go on. Null for none; answers the one it
// replaced.
using PrinterOpenSeam = void (*)(const wchar_t* name);
PrinterOpenSeam SetPrinterOpenSeam(PrinterOpenSeam seam);

// Whether a printer is there as far as the print system can tell now.
// Gone only when its open fails with "invalid printer name" and a fresh
// list of the local and connected printers does not hold the name;
// Unknown for any other failure (the spooler not answering, access
// denied, a print server away) and for an empty name: nothing of a
// printer may be deleted then, a later check asks again. The open's error
// goes to `openError` when it failed.
enum class PrinterPresence { Present, Gone, Unknown };
PrinterPresence CheckPrinterPresence(const wchar_t* name, DWORD* openError = nullptr);
// The same decision after an open of the name failed with that error.
bool IsPrinterGone(const wchar_t* name, DWORD openError);

// The printer opened for use (OpenPrinterForUse), owned; empty for an
// empty name or an open that failed, whose error stays the last error.
PrinterOwner OpenPrinterOwned(const wchar_t* name);

// PRINTER_INFO_2 of an open printer; null when it cannot be read.
std::unique_ptr<BYTE[]> ReadPrinterInfo2(HANDLE printer);

bool GetDriverFilesByHandle(HANDLE printer, DriverFiles& files);
bool GetDriverFilesByPrinter(const CRefString& printerName, DriverFiles& files);
// The first installed driver of that name; the driver information level
// and whether case counts are the caller's.
bool GetDriverFilesByDriver(const CRefString& driverName, DriverFiles& files, DWORD level = 3,
                            bool ignoreCase = false);
// Full path of the setup-data file that the driver data file names.
CRefString SetupDataFileOf(const DriverFiles& files);

// Driver and port names of a printer into buffers of MAX_PATH characters;
// false when the printer cannot be opened or no name was copied.
bool GetPrinterDriverName(const wchar_t* printerName, wchar_t* driverName);
bool GetPrinterDriverAndPort(const wchar_t* printerName, wchar_t* driverName, wchar_t* portName);
