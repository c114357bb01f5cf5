#include "EntrySupport.h"

#include <gtest/gtest.h>
#include <winspool.h>

#include <cstdlib>
#include <cstring>

#include "SettingsSupport.h"

const DriverExports& Driver() {
    static DriverExports exports;
    static const bool loaded = [] {
        std::wstring error;
        if (LoadDriverLibrary(DemoPrinter(), exports, error)) return true;
        ADD_FAILURE() << std::string(error.begin(), error.end());
        return false;
    }();
    if (!loaded) std::abort();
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
