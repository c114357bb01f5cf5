/*
 * Runs a printer's cartridge check through a modal dialog and packs the outcome into the caller's
 * summary and record. Both exports and CartridgeFlag go through ProcMain, which settles the
 * arguments and record size first, then driver, port and model, then the libraries, and only then
 * shows the dialog. A caller may learn the size from a first call and pass a large enough record
 * to a second, as CartridgeFlag does. Summary and record are written only once the dialog's result
 * is 0.
 */
#include "CartridgeReport.h"
#include "statusui/ThreadResourceLibraries.h"
#include "StatusExports.h"
#include "consumables/CartridgeDialogs.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/Configuration.h"
#include "statuscore/FuncTrace.h"
#include "statuscore/PrinterDriverInfo.h"
#include "statuscore/Qzkapa.h"
#include "statuscore/StatusValues.h"
#include <cstring>
#include <memory>
#include <new>

namespace {

// The codes of the report's own failures.
enum ReportCode {
    kNoPrinterName = -50,
    kNoSizePointer = -51,
    kNoBrokerSession = -1,
    kNoDriverName = -52,
    kNoPortName = -53,
    kNoModelId = -54,
    kNoLibraries = -55,
};

// The name is traced before it is checked, so a null one must become an empty text for the %s.
const wchar_t* Safe(const wchar_t* text) { return text ? text : L""; }

}  // namespace

int CCheckGenuineCartridge::ProcMain(const wchar_t* printerName, ULONGLONG* summary, BYTE* record, DWORD* recordSize,
                                     int mode) {
    CFuncTrace trace(L"CCheckGenuineCartridge::ProcMain");
    trace.Print(L"lpFriendlyName = %s\n", Safe(printerName));
    if (!printerName || !*printerName) {
        trace.Print(L"Error lpFriendlyName\n");
        return kNoPrinterName;
    }
    if (!recordSize) {
        trace.Print(L"Error lpDetailSize\n");
        return kNoSizePointer;
    }
    // Opened ahead of the size check, so a mere size query also ends with -1 when the session's
    // result is negative.
    QzkapaSession session(QZKAPA_BY_PRINTER, printerName);
    if (session.Result() < 0) return kNoBrokerSession;
    // A null record or summary counts as too small whatever size was given, so passing null is a
    // way to ask for the size.
    if (*recordSize < kCartridgeRecordSize || !record || !summary) {
        trace.Print(L"Error VMCH_ERR_BUFFSIZE\n");
        *recordSize = kCartridgeRecordSize;
        return kCartridgeRecordTooSmall;
    }

    wchar_t driver[MAX_PATH] = {}, port[MAX_PATH] = {};
    if (!GetPrinterDriverAndPort(printerName, driver, port) || !driver[0] || !port[0])
        return driver[0] ? kNoPortName : kNoDriverName;
    trace.Print(L"Driver = %s, Port = %s\n", driver, port);
    wchar_t modelId[MAX_PATH] = {};
    if (!GetDriverModelID(printerName, driver, modelId) || !modelId[0]) return kNoModelId;
    trace.Print(L"ModelID = %s\n", modelId);
    // This printer's texts and paths as this call set them: another
    // thread's report may set its own printer's the moment after.
    PrinterInfoSnapshot info;
    StatusProfile().printerInfo.SetPrinterInformation(printerName, driver, port, modelId, nullptr, nullptr, nullptr,
                                                      &info);
    if (info.resDllPath.IsEmpty() || info.bmpDllPath.IsEmpty()) return kNoLibraries;
    const int model = CheckModelID(printerName, modelId);
    if (model < 0) return model;
    // Declared before the dialog and so destroyed after it: the libraries stay held for as long as
    // the dialog exists.
    ThreadResourceLibraries libraries(info.resDllPath, info.bmpDllPath);
    if (!libraries.Loaded()) return kNoLibraries;

    CBrennicWaitDlg dialog;
    dialog.SetShowWarning(mode);
    dialog.SetProfile(info.profile);
    dialog.DoModal(printerName);
    if (dialog.GetResult() != 0) return dialog.GetResult();

    *summary = static_cast<ULONGLONG>(static_cast<DWORD>(dialog.GetAnswer())) << 32 |
               static_cast<DWORD>(dialog.GetAnyError());
    const DWORD count = kCartridgeEntryCount;
    // In the 64-bit build the count lies at 0, the address at 4 and the entries at 12, 20, 28 and
    // 36, ending at 44. The stored address points into the caller's own buffer, so a copy of the
    // record still refers to the original.
    BYTE* const first = record + kCartridgeEntriesAt;
    memcpy(record, &count, sizeof count);
    memcpy(record + kCartridgeEntryAddressAt, &first, sizeof first);
    for (DWORD slot = 0; slot < kCartridgeEntryCount; ++slot) {
        const CBrennicWaitDlg::SlotEntry& entry = dialog.GetEntry(static_cast<int>(slot));
        memcpy(first + slot * kCartridgeEntrySize, &entry, kCartridgeEntrySize);
        trace.Print(L"Result idx : %d, m1 = %#x, m2 = %#x, LogoError = %s\n", static_cast<int>(slot), entry.inkType,
                    entry.inkColour, entry.logoError ? L"Error" : L"Nomal");
    }
    return 0;
}

BYTE CartridgeFlag(const wchar_t* printerName) {
    ULONGLONG summary = 0;
    DWORD size = 0;
    // The null record makes a working report stop at the size answer, before any dialog; another
    // code means it failed earlier.
    if (CCheckGenuineCartridge::ProcMain(printerName, &summary, nullptr, &size, 0) != kCartridgeRecordTooSmall)
        return 0;
    std::unique_ptr<BYTE[]> record(new (std::nothrow) BYTE[size ? size : 1]());
    if (!record || CCheckGenuineCartridge::ProcMain(printerName, &summary, record.get(), &size, 0) != 0) return 0;
    // Only the low half counts: 0x200000000, answer 2 without an error, gives 2, while 0x100000001
    // gives 1.
    return (summary & 0xFFFFFFFFull) == 0 ? 2 : 1;
}

extern "C" {

int WINAPI PrCheckGenuineCartridgeA(const char* printerName, ULONGLONG* summary, BYTE* record, DWORD* recordSize) {
    CFuncTrace trace(L"PrCheckGenuineCartridgeA");
    // A null name becomes an empty one, which ProcMain refuses with -50.
    const CRefString name(printerName ? printerName : "");
    const int result = CCheckGenuineCartridge::ProcMain(name, summary, record, recordSize, 1);
    trace.Print(L"Result : %d\n", result);
    trace.Print(L"End PrCheckGenuineCartridgeA\n");
    return result;
}

int WINAPI PrCheckGenuineCartridgeW(const wchar_t* printerName, ULONGLONG* summary, BYTE* record, DWORD* recordSize) {
    CFuncTrace trace(L"PrCheckGenuineCartridgeW");
    const int result = CCheckGenuineCartridge::ProcMain(printerName, summary, record, recordSize, 1);
    trace.Print(L"Result : %d\n", result);
    trace.Print(L"End PrCheckGenuineCartridgeW\n");
    return result;
}

}  // extern "C"
