// Installs a printer of the demo model into the running Windows (or Wine
// prefix) as the model's setup would: the driver's files are placed in the
// printer-driver folder, the driver is added with the driver library as its
// configuration file and the driver data file as its data file, and a
// printer is added on the file port. Installing again updates in place.
#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

extern const wchar_t kDemoPrinterName[];
extern const wchar_t kDemoDriverName[];
extern const wchar_t kDemoDataFile[];
extern const wchar_t kDriverLibraryFile[];  // QZDRUI64.DLL or QZDRUI32.DLL

// One change to the copy of the driver data file a printer is installed
// with; no value removes the key.
struct DataFileChange {
    std::wstring section;
    std::wstring key;
    std::optional<std::wstring> value;
};

struct PrinterSetup {
    std::wstring printerName = kDemoPrinterName;
    std::wstring driverName = kDemoDriverName;
    // The data file's name in the driver folder; printers that change the
    // data file need a name of their own, as drivers share that folder.
    std::wstring dataFileName = kDemoDataFile;
    std::vector<DataFileChange> changes;
    std::wstring sourceFolder;  // empty: the folder of the running program
};

struct InstallReport {
    std::vector<std::wstring> steps;         // what was done, in order
    std::vector<std::wstring> missingFiles;  // named by the data file, not built
    std::wstring error;                      // why the install failed
};

bool InstallPrinter(const PrinterSetup& setup, InstallReport& report);

// The folder of the running program, with a trailing backslash.
std::wstring ProgramFolder();
// The port printers are installed on: a file in the build tree (folder
// "printed" beside "bin") that receives every job printed to them.
std::wstring PrintOutputPort();
// The folder the build writes the model files into, with a trailing slash.
std::wstring ModelFolder();
