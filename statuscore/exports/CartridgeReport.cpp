/*
 * Answers each report request with kCartridgeReportUnavailable and leaves the outputs untouched,
 * so CartridgeFlag stops at its size query and returns 0 whatever the printer.
 */
#include "CartridgeReport.h"
#include <memory>
#include <new>

int RunCartridgeReport(const wchar_t*, ULONGLONG*, BYTE*, DWORD*, int) { return kCartridgeReportUnavailable; }

BYTE CartridgeFlag(const wchar_t* printerName) {
    ULONGLONG summary = 0;
    DWORD size = 0;
    if (RunCartridgeReport(printerName, &summary, nullptr, &size, 0) != kCartridgeRecordTooSmall) return 0;
    std::unique_ptr<BYTE[]> record(new (std::nothrow) BYTE[size ? size : 1]());
    if (!record || RunCartridgeReport(printerName, &summary, record.get(), &size, 0) != 0) return 0;
    return (summary & 0xFFFFFFFFull) == 0 ? 2 : 1;
}
