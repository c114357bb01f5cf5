/*
 * Installs printers with InstallPrinter and then asks the print spooler what it registered: driver
 * name, files, port and data file. Each test opens its printer by name and reads the level 3
 * driver record, whose strings give the paths to check. The second test installs under its own
 * printer and driver name, so its changed data file stays apart from the demo's.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/PrinterInstall.h"

namespace {

// The first call only asks for the size. The strings of the record lie in the same block, so the
// caller must keep the vector while using them. An empty vector means the query failed.
std::vector<BYTE> DriverInfo(HANDLE printer) {
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
    std::vector<BYTE> block(needed ? needed : 1);
    if (!GetPrinterDriverW(printer, nullptr, 3, block.data(), needed, &needed)) block.clear();
    return block;
}

// A path without a backslash comes back whole.
std::wstring FileName(const wchar_t* path) {
    const wchar_t* slash = wcsrchr(path, L'\\');
    return slash ? slash + 1 : path;
}

TEST(PrinterInstall, InstallsTheDemoPrinterAndAgainInPlace) {
    // The second round meets the printer and driver left by the first and must succeed just the
    // same.
    for (int round = 0; round < 2; ++round) {
        InstallReport report;
        ASSERT_TRUE(InstallPrinter(PrinterSetup{}, report)) << std::string(report.error.begin(), report.error.end());
        EXPECT_TRUE(report.error.empty());
    }
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<wchar_t*>(kDemoPrinterName), &printer, nullptr));
    std::vector<BYTE> block = DriverInfo(printer);
    ASSERT_FALSE(block.empty());
    auto* driver = reinterpret_cast<DRIVER_INFO_3W*>(block.data());
    EXPECT_STREQ(driver->pName, kDemoDriverName);
    EXPECT_EQ(FileName(driver->pConfigFile), kDriverLibraryFile);
    EXPECT_EQ(FileName(driver->pDataFile), kDemoDataFile);
    std::vector<std::wstring> dependent;
    // The list is names ended by a null each, with an empty name closing it, so the step is the
    // length plus one.
    for (const wchar_t* p = driver->pDependentFiles; p && *p; p += wcslen(p) + 1) dependent.push_back(FileName(p));
    for (const wchar_t* name :
         {L"QZKAPA64.DLL", L"QZTOOL64.DLL", L"QZDRRS64.DLL", L"QZDRRE64.DLL", L"QZDEMO.CFG", L"QZDEMO052B.CFG"})
        EXPECT_NE(std::find(dependent.begin(), dependent.end(), name), dependent.end()) << name;
    EXPECT_NE(GetFileAttributesW(driver->pConfigFile), INVALID_FILE_ATTRIBUTES) << "copied into the driver folder";

    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    ASSERT_TRUE(GetPrinterW(printer, 2, info.data(), needed, &needed));
    EXPECT_STREQ(reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pPortName, PrintOutputPort().c_str()) << "a file in the build tree";
    ClosePrinter(printer);
}

TEST(PrinterInstall, DataFileChangesGoIntoTheInstalledCopyOnly) {
    PrinterSetup setup;
    setup.printerName = setup.driverName = L"QZ Host Variant";
    setup.dataFileName = L"QZT_HOST.VIF";
    // A value replaces the key's text; nullopt removes the key.
    setup.changes = {{L"User Mode Printer Driver Information", L"ModelNameI", L"CHANGED"},
                     {L"User Mode Printer Driver Information", L"VXIBSRI", std::nullopt}};
    InstallReport report;
    ASSERT_TRUE(InstallPrinter(setup, report)) << std::string(report.error.begin(), report.error.end());
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<wchar_t*>(L"QZ Host Variant"), &printer, nullptr));
    std::vector<BYTE> block = DriverInfo(printer);
    // The block is our own memory, so it outlives the handle.
    ClosePrinter(printer);
    ASSERT_FALSE(block.empty());
    const wchar_t* dataFile = reinterpret_cast<DRIVER_INFO_3W*>(block.data())->pDataFile;
    wchar_t value[64];
    GetPrivateProfileStringW(L"User Mode Printer Driver Information", L"ModelNameI", L"", value, 64, dataFile);
    EXPECT_STREQ(value, L"CHANGED");
    // The default comes back only if the key is missing; a key left empty would give an empty
    // string.
    GetPrivateProfileStringW(L"User Mode Printer Driver Information", L"VXIBSRI", L"(gone)", value, 64, dataFile);
    EXPECT_STREQ(value, L"(gone)");
    std::wstring demo = ProgramFolder() + kDemoDataFile;
    GetPrivateProfileStringW(L"User Mode Printer Driver Information", L"ModelNameI", L"", value, 64, demo.c_str());
    EXPECT_STREQ(value, L"QZ100DEMO");
}

}  // namespace
