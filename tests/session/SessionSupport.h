// The property-sheet session as the print subsystem meets it: a caller's
// header and records, the sheets shown through the common property-sheet
// library of the system folder (the stand-in) and driven by messages, the
// printer's stored status reply that the main page's ink display reads, and
// what the process holds, for the leak checks.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "sheetsession/SheetSession.h"
#include "tests/common/SettingsSupport.h"
#include "tests/common/modal/ModalDriver.h"

constexpr size_t kRecordBytes = 1016;

// The printer of the demo model the tests open sheets on, and its handle.
inline const std::wstring& Printer() { return PrinterOf(kBase); }
inline HANDLE Handle() { return HandleOf(Printer()); }

// The demo driver's language library, in the driver folder.
#if defined(_WIN64)
constexpr wchar_t kResourceFile[] = L"QZDRRS64.DLL";
#else
constexpr wchar_t kResourceFile[] = L"QZDRRS32.DLL";
#endif

// DEVMODE offsets the sheets change.
constexpr size_t kQualityLevelAt = 330;
constexpr size_t kMediaIdAt = 336;
constexpr size_t kMultiPageAt = 872;
constexpr size_t kStartMarkerAt = 952;

// A caller of the sheet function: its header over an input and an output
// record of 1016 bytes each, the input the printer's own record.
struct SheetCaller {
    std::vector<BYTE> in, out;
    DocumentPropertyHeader header{};

    SheetCaller(HANDLE printer, const std::wstring& name, DWORD mode);
    DEVMODEW* input() { return reinterpret_cast<DEVMODEW*>(in.data()); }
    DEVMODEW* output() { return reinterpret_cast<DEVMODEW*>(out.data()); }
};

// The printer's record as the driver gives it without a sheet.
std::vector<BYTE> DriverRecord(HANDLE printer);

// Runs DrvDocumentPropertySheets (or DrvDevicePropertySheets) through the
// library while the driver acts on the windows; the library's answer, its
// result in result.
LONG ShowDocumentSheet(DocumentPropertyHeader& header, DWORD* result);
LONG ShowDeviceSheet(DevicePropertyHeader& header, DWORD* result);

// The printer's stored status reply, as the status program leaves it:
// fresh, so that the main page reads it instead of starting the program.
// Gone again at the end.
class StoredStatus {
public:
    StoredStatus(const std::wstring& printer, const std::vector<BYTE>& reply);
    ~StoredStatus();
    StoredStatus(const StoredStatus&) = delete;
    StoredStatus& operator=(const StoredStatus&) = delete;
    // Makes the reply's time now again (it is fresh for three minutes).
    void Refresh() const;

private:
    std::wstring m_printer;
};
// The demo printer ready with its four inks at the given levels.
std::vector<BYTE> ReadyReply(BYTE black, BYTE cyan, BYTE magenta, BYTE yellow);

// The printer-data value of a printer, written and removed through the
// spooler's registry (Wine's spooler has no DeletePrinterDataW).
void SetPrinterDataValue(HANDLE printer, const wchar_t* name, DWORD type, const void* data, DWORD size);
void RemovePrinterDataValue(const std::wstring& printer, const wchar_t* name);

// What the process holds now.
struct Holdings {
    DWORD heaps = 0;       // private heaps
    int gdiObjects = 0;    // GDI objects of the process
    size_t busyBlocks = 0;  // blocks in use in the process heap (global memory included)
    int threadWindows = 0;  // top-level windows of the calling thread
};
Holdings HoldingsNow();
