#include "DriverLibrary.h"

#include <winspool.h>

#include <cstring>
#include <vector>

namespace {

std::wstring ConfigFileOf(const wchar_t* printerName) {
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<wchar_t*>(printerName), &printer, nullptr)) return L"";
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
    std::vector<BYTE> block(needed ? needed : 1);
    std::wstring path;
    if (GetPrinterDriverW(printer, nullptr, 3, block.data(), needed, &needed))
        path = reinterpret_cast<DRIVER_INFO_3W*>(block.data())->pConfigFile;
    ClosePrinter(printer);
    return path;
}

template <class F>
bool Bind(HMODULE module, F& f, const char* name, std::wstring& error) {
    f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    if (f == nullptr) error += L" " + std::wstring(name, name + strlen(name));
    return f != nullptr;
}

}  // namespace

bool LoadDriverLibrary(const wchar_t* printerName, DriverExports& exports, std::wstring& error) {
    exports.path = ConfigFileOf(printerName);
    if (exports.path.empty()) {
        error = L"no driver library for printer \"" + std::wstring(printerName) + L"\"";
        return false;
    }
    exports.module = LoadLibraryW(exports.path.c_str());
    if (exports.module == nullptr) {
        error = L"cannot load " + exports.path + L" (error " + std::to_wstring(GetLastError()) + L")";
        return false;
    }
    error.clear();
    bool all = Bind(exports.module, exports.capabilities, "DrvDeviceCapabilities", error);
    all = Bind(exports.module, exports.convert, "DrvConvertDevMode", error) && all;
    all = Bind(exports.module, exports.jobAttributes, "DrvQueryJobAttributes", error) && all;
    all = Bind(exports.module, exports.queryPrint, "DevQueryPrintEx", error) && all;
    all = Bind(exports.module, exports.initialize, "DllInitialize", error) && all;
    all = Bind(exports.module, exports.upgrade, "DrvUpgradePrinter", error) && all;
    all = Bind(exports.module, exports.colorProfile, "DrvQueryColorProfile", error) && all;
    all = Bind(exports.module, exports.documentSheets, "DrvDocumentPropertySheets", error) && all;
    all = Bind(exports.module, exports.deviceSheets, "DrvDevicePropertySheets", error) && all;
    if (!all) error = exports.path + L" lacks" + error;
    return all;
}
