// The VXDD_ settings interface as an outside program uses it: its exports
// bound by name, and the caller record it lays out for a printer, with the
// DEVMODE behind it. Shared by the host program and the interface's tests.
#pragma once
#include <windows.h>
#include <winspool.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/ExportBinder.h"

struct VxddClientExports {
    int(WINAPI* open)(void*) = nullptr;
    int(WINAPI* close)(void*) = nullptr;
    int(WINAPI* orgDevMode)(void*, void*) = nullptr;
    int(WINAPI* drivInfo)(void*, void*) = nullptr;
    int(WINAPI* cmdLevel)(void*, int) = nullptr;
    int(WINAPI* setData)(void*, int, INT_PTR) = nullptr;
    int(WINAPI* getData)(void*, int, INT_PTR) = nullptr;
    int(WINAPI* getRange)(void*, int, INT_PTR) = nullptr;
};

// The first export the library lacks, or null when it has them all.
inline const char* BindVxddExports(const ModuleOwner& module, VxddClientExports& x) {
    return BindExports(module, {{"VXDD_Open", x.open},
                                {"VXDD_Close", x.close},
                                {"VXDD_GetOrgDevMode", x.orgDevMode},
                                {"VXDD_GetDrivInfo", x.drivInfo},
                                {"VXDD_GetCmdLevel", x.cmdLevel},
                                {"VXDD_SetData", x.setData},
                                {"VXDD_GetData", x.getData},
                                {"VXDD_GetRange", x.getRange}});
}

// The caller record: its own bytes, the size word, the model name (the
// printer's driver) and the printer name in the ANSI code page, and the
// session handle, with the 1016-byte DEVMODE behind it at the offset the
// size word gives.
class VxddCallerRecord {
public:
#if defined(_WIN64)
    static constexpr size_t kSizeAt = 0x82, kModelAt = 0x88, kPrinterAt = 0x286, kSessionAt = 0x390;
    static constexpr SHORT kRecordSize = 1184;
#else
    static constexpr size_t kSizeAt = 0x7A, kModelAt = 0x80, kPrinterAt = 0x27E, kSessionAt = 0x384;
    static constexpr SHORT kRecordSize = 1164;
#endif
    static constexpr size_t kDevModeBytes = 1016;

    // False, with the reason, when the printer or its driver cannot be read
    // or a name has no ANSI form that fits its field.
    bool Fill(const wchar_t* printerName, std::wstring& error) {
        m_bytes.assign(kRecordSize + kDevModeBytes, 0);
        std::memcpy(m_bytes.data() + kSizeAt, &kRecordSize, sizeof(kRecordSize));
        std::wstring driver;
        if (!DriverOf(printerName, driver, error)) return false;
        return Place(driver, kModelAt, kPrinterAt - kModelAt, L"model", error) &&
               Place(printerName, kPrinterAt, kSessionAt - kPrinterAt, L"printer", error);
    }
    void* get() { return m_bytes.data(); }
    DEVMODEW* devMode() { return reinterpret_cast<DEVMODEW*>(m_bytes.data() + kRecordSize); }
    std::string Field(size_t at, size_t end) const {
        const char* text = reinterpret_cast<const char*>(m_bytes.data() + at);
        return std::string(text, strnlen(text, end - at));
    }
    std::string ModelName() const { return Field(kModelAt, kPrinterAt); }
    std::string PrinterName() const { return Field(kPrinterAt, kSessionAt); }
    bool HasSession() const {
        void* session = nullptr;
        std::memcpy(&session, m_bytes.data() + kSessionAt, sizeof(session));
        return session != nullptr;
    }

private:
    static bool DriverOf(const wchar_t* printerName, std::wstring& driver, std::wstring& error) {
        HANDLE printer = nullptr;
        if (!OpenPrinterW(const_cast<wchar_t*>(printerName), &printer, nullptr)) {
            error = L"cannot open the printer";
            return false;
        }
        DWORD needed = 0;
        GetPrinterW(printer, 2, nullptr, 0, &needed);
        std::vector<BYTE> block(needed >= sizeof(PRINTER_INFO_2W) ? needed : sizeof(PRINTER_INFO_2W));
        const bool read = needed >= sizeof(PRINTER_INFO_2W) && GetPrinterW(printer, 2, block.data(), needed, &needed);
        ClosePrinter(printer);
        const wchar_t* name = read ? reinterpret_cast<PRINTER_INFO_2W*>(block.data())->pDriverName : nullptr;
        if (name == nullptr) {
            error = L"cannot read the printer's driver";
            return false;
        }
        driver = name;
        return true;
    }
    // The name in the ANSI code page, terminated within the field's bytes.
    bool Place(const std::wstring& name, size_t at, size_t bytes, const wchar_t* what, std::wstring& error) {
        BOOL lossy = FALSE;
        const int length = WideCharToMultiByte(CP_ACP, 0, name.c_str(), static_cast<int>(name.size()), nullptr, 0,
                                               nullptr, &lossy);
        if (lossy || length < 0 || static_cast<size_t>(length) >= bytes) {
            error = std::wstring(L"the ") + what + L" name has no ANSI form that fits its field";
            return false;
        }
        WideCharToMultiByte(CP_ACP, 0, name.c_str(), static_cast<int>(name.size()),
                            reinterpret_cast<char*>(m_bytes.data() + at), length, nullptr, nullptr);
        return true;
    }

    std::vector<BYTE> m_bytes;
};
