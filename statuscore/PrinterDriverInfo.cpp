#include "PrinterDriverInfo.h"
#include "StatusHelpers.h"
#include <winspool.h>
#include <cwchar>
#include <memory>
#include <new>

namespace {

class PrinterHandle {
public:
    ~PrinterHandle() {
        if (m_handle) ClosePrinter(m_handle);
    }
    bool Open(const wchar_t* name) {
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
        return OpenPrinterW(const_cast<wchar_t*>(name), &m_handle, &defaults) != 0;
    }
    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle = nullptr;
};

void FillFrom(const DRIVER_INFO_3W& info, DriverFiles& files) {
    files.driverName = info.pName;
    CRefString driverPath = info.pDriverPath;
    int slash = driverPath.ReverseFind(L'\\');
    files.driverDir = slash >= 0 ? driverPath.Left(slash) : driverPath;
    files.dataFile = info.pDataFile;
    if (!wcschr(files.dataFile, L'\\') && !files.driverDir.IsEmpty())
        files.dataFile = files.driverDir + L"\\" + files.dataFile;
}

}  // namespace

bool GetDriverFilesByPrinter(const CRefString& printerName, DriverFiles& files) {
    PrinterHandle printer;
    if (printerName.IsEmpty() || !printer.Open(printerName)) return false;
    DWORD needed = 0;
    GetPrinterDriverW(printer.get(), nullptr, 3, nullptr, 0, &needed);
    if (needed == 0) return false;
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[needed]());
    if (!buffer || !GetPrinterDriverW(printer.get(), nullptr, 3, buffer.get(), needed, &needed)) return false;
    FillFrom(*reinterpret_cast<DRIVER_INFO_3W*>(buffer.get()), files);
    return true;
}

bool GetDriverFilesByDriver(const CRefString& driverName, DriverFiles& files) {
    if (driverName.IsEmpty()) return false;
    DWORD needed = 0, count = 0;
    EnumPrinterDriversW(nullptr, nullptr, 3, nullptr, 0, &needed, &count);
    if (needed == 0) return false;
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[needed]());
    if (!buffer || !EnumPrinterDriversW(nullptr, nullptr, 3, buffer.get(), needed, &needed, &count)) return false;
    auto* drivers = reinterpret_cast<DRIVER_INFO_3W*>(buffer.get());
    for (DWORD i = 0; i < count; ++i) {
        if (drivers[i].pName && wcscmp(drivers[i].pName, driverName) == 0) {
            FillFrom(drivers[i], files);
            return true;
        }
    }
    return false;
}

CRefString SetupDataFileOf(const DriverFiles& files) {
    if (files.dataFile.IsEmpty()) return CRefString();
    wchar_t name[64] = {};
    if (IsWinNT()) {
        GetPrivateProfileStringW(L"User Mode Printer Driver Information", L"SADatI", L"", name, 64, files.dataFile);
    } else {
        GetPrivateProfileStringW(files.driverName, L"52", L"", name, 64, files.dataFile);
        if (wchar_t* comma = wcschr(name, L',')) *comma = 0;
    }
    if (!name[0]) return CRefString();
    if (files.driverDir.IsEmpty()) return CRefString(name);
    return files.driverDir + L"\\" + name;
}
