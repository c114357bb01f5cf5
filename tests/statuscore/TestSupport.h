// Files of the tests and test printers in the Wine prefix's print spooler.
#pragma once
#include <string>

struct TestDriverSpec {
    std::wstring driverName;
    std::wstring printerName;
    std::wstring dataFileName;   // driver data file made for the driver
    std::wstring setupDataName;  // its "SADatI" key; empty: no key
    std::wstring setupSource;    // file copied into the driver folder; empty: none
};

// Installs (or refreshes) the driver and its printer; true on success.
bool InstallTestPrinter(const TestDriverSpec& spec);
std::wstring PrinterDriverDirectory();
std::wstring FixturePath(const wchar_t* name);
std::wstring TempFolder();
// Full path of a file of the test program's own folder.
std::wstring ProgramFolderFile(const wchar_t* name);
bool FileExists(const std::wstring& path);
std::string ReadBytes(const std::wstring& path);
bool WriteBytes(const std::wstring& path, const std::string& bytes);
