// The driver library of an installed printer, loaded as the spooler loads
// it: the configuration file of the printer's driver, from the printer
// driver folder, with its printer-interface exports bound by name.
#pragma once
#include <windows.h>

#include <compstui.h>

#include <string>

#include "base/Owners.h"
#include "driverentry/PrinterInterface.h"

struct DriverExports {
    ModuleOwner module;
    std::wstring path;
    decltype(&DrvDeviceCapabilities) capabilities = nullptr;
    decltype(&DrvConvertDevMode) convert = nullptr;
    decltype(&DrvQueryJobAttributes) jobAttributes = nullptr;
    decltype(&DevQueryPrintEx) queryPrint = nullptr;
    decltype(&DllInitialize) initialize = nullptr;
    decltype(&DrvUpgradePrinter) upgrade = nullptr;
    decltype(&DrvQueryColorProfile) colorProfile = nullptr;
    // The property sheets' functions, as the common property-sheet library
    // calls them.
    LONG(WINAPI* documentSheets)(PPROPSHEETUI_INFO, LPARAM) = nullptr;
    LONG(WINAPI* deviceSheets)(PPROPSHEETUI_INFO, LPARAM) = nullptr;
};

// True when the library was loaded and has every export; error says what
// went wrong otherwise. The library stays loaded while `exports` holds it.
bool LoadDriverLibrary(const wchar_t* printerName, DriverExports& exports, std::wstring& error);
