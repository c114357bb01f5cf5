/*
 * Asks the print spooler for the configuration file of a printer's driver, loads that file as a
 * library and binds its exports by name into the caller's structure. The three steps run in this
 * order and the first that fails ends the call with a message in the error text.
 */
#include "DriverLibrary.h"

#include <winspool.h>

#include <cstring>
#include <vector>

#include "base/ExportBinder.h"

namespace {

std::wstring ConfigFileOf(const wchar_t* printerName) {
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<wchar_t*>(printerName), &printer, nullptr)) return L"";
    DWORD needed = 0;
    // Expected to fail: with no buffer it only reports the size needed.
    GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
    // At least one byte, so the buffer is real even if no size came back; the second call then
    // fails and the path stays empty.
    std::vector<BYTE> block(needed ? needed : 1);
    std::wstring path;
    // The file name lies inside the block, so it is copied into the string before the block goes.
    if (GetPrinterDriverW(printer, nullptr, 3, block.data(), needed, &needed))
        path = reinterpret_cast<DRIVER_INFO_3W*>(block.data())->pConfigFile;
    ClosePrinter(printer);
    return path;
}

}  // namespace

bool LoadDriverLibrary(const wchar_t* printerName, DriverExports& exports, std::wstring& error) {
    exports.path = ConfigFileOf(printerName);
    if (exports.path.empty()) {
        error = L"no driver library for printer \"" + std::wstring(printerName) + L"\"";
        return false;
    }
    exports.module.reset(LoadLibraryW(exports.path.c_str()));
    if (!exports.module) {
        error = L"cannot load " + exports.path + L" (error " + std::to_wstring(GetLastError()) + L")";
        return false;
    }
    error.clear();
    const char* missing = BindExports(exports.module, {{"DrvDeviceCapabilities", exports.capabilities},
                                                       {"DrvConvertDevMode", exports.convert},
                                                       {"DrvQueryJobAttributes", exports.jobAttributes},
                                                       {"DevQueryPrintEx", exports.queryPrint},
                                                       {"DllInitialize", exports.initialize},
                                                       {"DrvUpgradePrinter", exports.upgrade},
                                                       {"DrvQueryColorProfile", exports.colorProfile},
                                                       {"DrvDocumentPropertySheets", exports.documentSheets},
                                                       {"DrvDevicePropertySheets", exports.deviceSheets}});
    // Export names are plain ASCII, so widening them character by character is enough.
    if (missing != nullptr) error = exports.path + L" lacks " + std::wstring(missing, missing + strlen(missing));
    return missing == nullptr;
}
