// The driver library as the print subsystem loads it: from the printer
// driver folder, its printer-interface exports bound by name.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "DriverLibrary.h"

// The demo printer's driver library, loaded once per process; the test
// stops when it cannot be loaded or lacks an export.
const DriverExports& Driver();

// Bytes whose end touches a page that may not be touched: a write past
// them faults at once. Filled with a pattern.
class GuardedBuffer {
public:
    explicit GuardedBuffer(size_t size, BYTE fill = 0xA5);
    ~GuardedBuffer();
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;
    BYTE* data() const { return m_data; }
    DEVMODEW* record() const { return reinterpret_cast<DEVMODEW*>(m_data); }
    std::vector<BYTE> bytes() const { return std::vector<BYTE>(m_data, m_data + m_size); }

private:
    BYTE* m_region = nullptr;
    BYTE* m_data = nullptr;
    size_t m_size = 0;
    size_t m_regionSize = 0;
};

// The printer's stored default record for the length of a scope, put back
// at its end.
class KeepStoredDefault {
public:
    explicit KeepStoredDefault(std::wstring printer);
    ~KeepStoredDefault();

private:
    std::wstring m_printer;
    std::vector<BYTE> m_record;
};

// The model's default record as a settings object of this process builds
// it for the printer (the default record the settings model's tests review).
std::vector<BYTE> ModelDefaultRecord(const std::wstring& printer);
