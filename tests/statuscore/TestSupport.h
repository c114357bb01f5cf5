// Files of the tests and test printers in the Wine prefix's print spooler.
#pragma once
#include <string>

#include "tests/common/TestSupport.h"

// The user's tree of monitored printers, and the record of defaults that
// the tests give the status core.
inline constexpr wchar_t kStatusTree[] = L"Software\\VEXOR\\QTM3\\QTMData";
inline constexpr wchar_t kDefaultsRecord[] = L"Software\\QZStatusTest\\Defaults";

struct TestDriverSpec {
    std::wstring driverName;
    std::wstring printerName;
    std::wstring dataFileName;   // driver data file made for the driver
    std::wstring setupDataName;  // its "SADatI" key; empty: no key
    std::wstring setupSource;    // file copied into the driver folder; empty: none
    std::string extraDataLines;  // more lines of the data file's section
};

// Installs (or refreshes) the driver and its printer; true on success.
bool InstallTestPrinter(const TestDriverSpec& spec);
// Printers "QZ Broker Default/Partial/Missing Printer" of the drivers of
// those names, whose data files name no broker (the default file), the
// broker lacking two ordinals, and a broker file that is not there; both
// brokers placed beside their drivers.
bool InstallBrokerTestPrinters();
std::wstring PrinterDriverDirectory();
// The folder the test printers' driver files are copied to.
std::wstring TestDriverDirectory();
// Copies a file of the test program's folder into the test printers'
// driver folder unless it is there already (a loaded library cannot be
// replaced).
bool PlaceInDriverDirectory(const wchar_t* name);
std::wstring FixturePath(const wchar_t* name);
// Full path of a file of the test program's own folder.
std::wstring ProgramFolderFile(const wchar_t* name);
bool FileExists(const std::wstring& path);
std::string ReadBytes(const std::wstring& path);
bool WriteBytes(const std::wstring& path, const std::string& bytes);

// A registry key of the current user removed with everything below it.
void DeleteUserTree(const wchar_t* path);
