#include "EntrySupport.h"

#include <gtest/gtest.h>
#include <winspool.h>

#include <cstring>

#include "SettingsSupport.h"

namespace {

std::wstring ConfigFileOf(const wchar_t* printerName) {
    HANDLE printer = HandleOf(printerName);
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
    std::vector<BYTE> block(needed ? needed : 1);
    if (!GetPrinterDriverW(printer, nullptr, 3, block.data(), needed, &needed)) return L"";
    return reinterpret_cast<DRIVER_INFO_3W*>(block.data())->pConfigFile;
}

template <class F>
void Bind(HMODULE module, F& f, const char* name) {
    f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    if (f == nullptr) ADD_FAILURE() << "no export " << name;
}

}  // namespace

const DriverExports& Driver() {
    static DriverExports exports = [] {
        DriverExports e;
        const std::wstring path = ConfigFileOf(DemoPrinter());
        e.module = LoadLibraryW(path.c_str());
        if (e.module == nullptr) {
            ADD_FAILURE() << "cannot load the driver library " << std::string(path.begin(), path.end());
            return e;
        }
        Bind(e.module, e.capabilities, "DrvDeviceCapabilities");
        Bind(e.module, e.convert, "DrvConvertDevMode");
        Bind(e.module, e.jobAttributes, "DrvQueryJobAttributes");
        Bind(e.module, e.queryPrint, "DevQueryPrintEx");
        Bind(e.module, e.initialize, "DllInitialize");
        Bind(e.module, e.upgrade, "DrvUpgradePrinter");
        Bind(e.module, e.colorProfile, "DrvQueryColorProfile");
        return e;
    }();
    if (exports.upgrade == nullptr || exports.capabilities == nullptr || exports.convert == nullptr ||
        exports.jobAttributes == nullptr || exports.queryPrint == nullptr || exports.initialize == nullptr ||
        exports.colorProfile == nullptr)
        std::abort();
    return exports;
}

GuardedBuffer::GuardedBuffer(size_t size, BYTE fill) : m_size(size) {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const size_t page = system.dwPageSize;
    const size_t usable = (size + page - 1) / page * page;
    m_regionSize = usable + page;
    m_region = static_cast<BYTE*>(VirtualAlloc(nullptr, m_regionSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old = 0;
    VirtualProtect(m_region + usable, page, PAGE_NOACCESS, &old);
    m_data = m_region + usable - size;
    std::memset(m_data, fill, size);
}

GuardedBuffer::~GuardedBuffer() { VirtualFree(m_region, 0, MEM_RELEASE); }

KeepStoredDefault::KeepStoredDefault(std::wstring printer)
    : m_printer(std::move(printer)), m_record(StoredDefault(m_printer)) {}

KeepStoredDefault::~KeepStoredDefault() {
    if (!m_record.empty()) {
        EXPECT_TRUE(StoreDefault(m_printer, m_record));
    }
}

std::vector<BYTE> ModelDefaultRecord(const std::wstring& printer) {
    std::vector<BYTE> record(kDevModeSize, 0);
    CData data(reinterpret_cast<DEVMODEW*>(record.data()), HandleOf(printer), printer.c_str(), printer.c_str());
    EXPECT_EQ(data.IsValid(), 1);
    EXPECT_EQ(data.GetOrgDevMode(), 1);
    return record;
}
