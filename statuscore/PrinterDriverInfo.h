// What the print spooler tells the status library about a printer and its
// driver.
#pragma once
#include <windows.h>
#include <memory>
#include "RefString.h"

struct DriverFiles {
    CRefString driverName;
    CRefString driverPath;  // as the spooler reports it
    CRefString driverDir;   // folder of the driver file, no trailing backslash
    CRefString dataFile;    // full path when the folder is known
    CRefString dataFileEntry;  // as the spooler reports it
};

bool OpenPrinterForUse(const wchar_t* name, HANDLE* handle);

// Owner of one printer handle opened for use.
class PrinterHandle {
public:
    PrinterHandle() = default;
    ~PrinterHandle();
    PrinterHandle(const PrinterHandle&) = delete;
    PrinterHandle& operator=(const PrinterHandle&) = delete;

    bool Open(const wchar_t* name) { return name && *name && OpenPrinterForUse(name, &m_handle); }
    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle = nullptr;
};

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
