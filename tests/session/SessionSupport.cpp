/*
 * Helpers that let the session tests act as the caller of the driver's property sheets. They
 * prepare headers and records, show the document and device sheets through the common sheet
 * library, and set or remove the printer values that the driver reads. HoldingsNow counts the
 * process's heaps, busy heap blocks, GDI objects and the thread's windows, so that two snapshots
 * can be compared for something left behind.
 */
#include "SessionSupport.h"

#include <gtest/gtest.h>
#include <winspool.h>
#include <winternl.h>

#include <cstdio>

#include "sheetsession/CommonSheet.h"
#include "tests/common/SettingsSupport.h"

// The header points into the name instead of copying it, so the string passed in must outlive the
// use of the header; a temporary would not do.
SheetCaller::SheetCaller(HANDLE printer, const std::wstring& name, DWORD mode)
    : in(DriverRecord(printer)), out(kRecordBytes, 0) {
    header.cbSize = sizeof header;
    header.hPrinter = printer;
    header.pszPrinterName = const_cast<wchar_t*>(name.c_str());
    header.pdmIn = input();
    header.pdmOut = output();
    header.cbOut = kRecordBytes;
    header.fMode = mode;
}

// Asks the driver for its record on the road without a window, chosen by the null info. cbOut
// stays 0 and the record is blank, so the caller declares no limit. A failure is reported with
// EXPECT, as ASSERT cannot be used in a function that returns a value.
std::vector<BYTE> DriverRecord(HANDLE printer) {
    std::vector<BYTE> record(kRecordBytes, 0);
    DocumentPropertyHeader header{};
    header.cbSize = sizeof header;
    header.hPrinter = printer;
    header.pdmOut = reinterpret_cast<DEVMODEW*>(record.data());
    header.fMode = DM_COPY;
    EXPECT_EQ(DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header)), 1);
    return record;
}

LONG ShowDocumentSheet(DocumentPropertyHeader& header, DWORD* result) {
    return RunCommonPropertySheet(nullptr, DrvDocumentPropertySheets, reinterpret_cast<LPARAM>(&header), result,
                                  LoadCommonSheetLibrary());
}

LONG ShowDeviceSheet(DevicePropertyHeader& header, DWORD* result) {
    return RunCommonPropertySheet(nullptr, DrvDevicePropertySheets, reinterpret_cast<LPARAM>(&header), result,
                                  LoadCommonSheetLibrary());
}

StoredStatus::StoredStatus(const std::wstring& printer, const std::vector<BYTE>& reply) : m_printer(printer) {
    SetPrinterValue(m_printer, L"VQ_STATUS", REG_BINARY, reply.data(), static_cast<DWORD>(reply.size()));
    const DWORD stored = 2;
    SetPrinterValue(m_printer, L"VQ_FLAG", REG_BINARY, &stored, sizeof stored);
    Refresh();
}

// Removes the three values outright; anything the printer held under these names before is not
// restored.
StoredStatus::~StoredStatus() {
    for (const wchar_t* name : {L"VQ_STATUS", L"VQ_FLAG", L"VQ_TIME"}) DeletePrinterValue(m_printer, name);
}

void StoredStatus::Refresh() const {
    SYSTEMTIME now;
    GetLocalTime(&now);
    SetPrinterValue(m_printer, L"VQ_TIME", REG_BINARY, &now, sizeof now);
}

// Each level becomes two hex digits: 100, 50, 0 and 255 give IQ:643200FF. The reply is 28 bytes
// long, without a terminator.
std::vector<BYTE> ReadyReply(BYTE black, BYTE cyan, BYTE magenta, BYTE yellow) {
    char text[64];
    snprintf(text, sizeof text, "@BDC ST\r\nST:04;IQ:%02X%02X%02X%02X;\f", black, cyan, magenta, yellow);
    return std::vector<BYTE>(text, text + strlen(text));
}

// A failed ASSERT leaves only this helper; the calling test goes on.
void SetPrinterDataValue(HANDLE printer, const wchar_t* name, DWORD type, const void* data, DWORD size) {
    ASSERT_EQ(SetPrinterDataW(printer, const_cast<wchar_t*>(name), type,
                              static_cast<BYTE*>(const_cast<void*>(data)), size),
              static_cast<DWORD>(ERROR_SUCCESS));
}

// The result is ignored, so a value that is not there can be removed too, as tests do before they
// start.
void RemovePrinterDataValue(const std::wstring& printer, const wchar_t* name) {
    const std::wstring key =
        L"System\\CurrentControlSet\\Control\\Print\\Printers\\" + printer + L"\\PrinterDriverData";
    RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), name);
}

namespace {

// An entry of the process's GDI handle table (its layout of the 64-bit
// platform).
struct GdiHandleEntry {
    // The fields add up to 24 bytes, the step from one table entry to the next, so their sizes and
    // order must not change.
    ULONG64 object;
    ULONG owner;
    USHORT unique;
    UCHAR type;
    UCHAR flags;
    ULONG64 user;
};
constexpr size_t kGdiHandleEntries = 0x10000;
constexpr size_t kGdiTableInPeb = 0xF8;

// Counts the used entries that belong to this process. The owner is compared in its low 16 bits,
// as is the process id. Without a table the answer is -1, which cannot be mistaken for a count.
int GdiObjects() {
#if defined(_WIN64)
    const auto* peb = reinterpret_cast<const BYTE*>(NtCurrentTeb()->ProcessEnvironmentBlock);
    const auto* table = *reinterpret_cast<GdiHandleEntry* const*>(peb + kGdiTableInPeb);
    if (table == nullptr) return -1;
    const USHORT process = static_cast<USHORT>(GetCurrentProcessId());
    int count = 0;
    for (size_t i = 0; i < kGdiHandleEntries; ++i) {
        const USHORT owner = static_cast<USHORT>(table[i].owner);
        // Wine's table is the process's own and leaves the owner 0.
        if (table[i].type != 0 && (owner == 0 || owner == process)) ++count;
    }
    return count;
#else
    return static_cast<int>(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
#endif
}

// Returning TRUE keeps the enumeration going to the last window.
BOOL CALLBACK CountWindow(HWND, LPARAM counter) {
    ++*reinterpret_cast<int*>(counter);
    return TRUE;
}

}  // namespace

Holdings HoldingsNow() {
    Holdings now;
    now.heaps = GetProcessHeaps(0, nullptr);
    now.gdiObjects = GdiObjects();
    HANDLE heap = GetProcessHeap();
    // Held during the walk so that no other thread changes the heap between two steps. The zeroed
    // entry makes HeapWalk start at the first block.
    HeapLock(heap);
    PROCESS_HEAP_ENTRY entry{};
    while (HeapWalk(heap, &entry))
        if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) ++now.busyBlocks;
    HeapUnlock(heap);
    EnumThreadWindows(GetCurrentThreadId(), CountWindow, reinterpret_cast<LPARAM>(&now.threadWindows));
    return now;
}
