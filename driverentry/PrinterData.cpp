// The settings-object factory, the module handle and the printer and
// driver information that the entry points read.
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>

#include "base/GlobalBlock.h"
#include "PrinterInterface.h"
#include "base/StringHelpers.h"
#include "settings/Data.h"
#include "settings/PrinterInfo.h"

namespace {

// Written on the process attach of the library (DllMain, DllInitialize),
// read by the sheets.
HINSTANCE g_hModule = nullptr;

}  // namespace

// Folds both failures, no memory and an object that declares itself invalid, into a null result,
// so a non-null result has passed IsValid. The caller owns it.
CData* NewPrinterData(DEVMODEW* record, HANDLE printer, const wchar_t* printerName, const wchar_t* modelName) {
    CData* data = new (std::nothrow) CData(record, printer, printerName, modelName);
    if (data != nullptr && !data->IsValid()) {
        delete data;
        return nullptr;
    }
    return data;
}

void DeletePrinterData(CData* data) { delete data; }

// A record whose model name equals the printer's driver name is used directly. For any other, the
// caller's values are set aside, the settings return to the printer's defaults, and the values are
// merged in. Without a driver name there is nothing to compare, and the result is null.
CData* NewPrinterDataForCallerRecord(DEVMODEW* record, HANDLE printer, const wchar_t* printerName) {
    wchar_t driverName[kDriverNameChars];
    if (record == nullptr || !QueryDriverName(printer, driverName) || driverName[0] == 0) return nullptr;
    CDevMode view(record);
    const WCHAR* model = view.GetModelNamePtr();
    // The search for a closing zero inside the field comes first, because wcscmp would run past a
    // name that has none.
    const bool own = std::wmemchr(model, 0, kModelNameChars) != nullptr && std::wcscmp(model, driverName) == 0;
    std::unique_ptr<BYTE[]> caller;
    if (!own) {
        // The settings write the driver's name over the record's.
        caller.reset(new (std::nothrow) BYTE[kDevModeSize]);
        if (!caller) return nullptr;
        std::memcpy(caller.get(), record, kDevModeSize);
    }
    CData* data = NewPrinterData(record, printer, printerName, driverName);
    if (data == nullptr || own) return data;
    // The reset comes first; done after the merge it would wipe out the caller's values. If either
    // fails, the half-prepared object is deleted.
    if (!data->ResetToPrinterDefault() || !data->MergeDevMode(reinterpret_cast<const DEVMODEW*>(caller.get()), printer)) {
        DeletePrinterData(data);
        return nullptr;
    }
    return data;
}

HINSTANCE DriverModuleHandle() { return g_hModule; }

extern "C" BOOL WINAPI DllInitialize(HINSTANCE module, DWORD reason) {
    if (reason == DLL_PROCESS_ATTACH) g_hModule = module;
    return TRUE;
}

// The name points into the information block, so it is copied out before the block is freed. On
// failure the caller gets an empty name.
bool QueryDriverName(HANDLE printer, wchar_t (&name)[kDriverNameChars]) {
    name[0] = 0;
    PRINTER_INFO_2W* info = QueryPrinterInfo2(printer);
    if (info == nullptr) return false;
    const bool found = info->pDriverName != nullptr;
    if (found) SafeCopyW(name, kDriverNameChars, info->pDriverName);
    FreeLockedBlock(info);
    return found;
}

bool QueryDriverDataFile(HANDLE printer, wchar_t (&path)[MAX_PATH]) {
    path[0] = 0;
    DWORD needed = 0;
    // This call has no buffer and is expected to fail, leaving the needed size behind. A success
    // or a size of 0 gives nothing to read.
    if (GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed) || needed == 0) return false;
    void* block = AllocLockedBlock(needed);
    if (block == nullptr) return false;
    bool read = GetPrinterDriverW(printer, nullptr, 2, static_cast<BYTE*>(block), needed, &needed) != FALSE;
    const DRIVER_INFO_2W* info = static_cast<const DRIVER_INFO_2W*>(block);
    if (read && info->pDataFile != nullptr) SafeCopyW(path, MAX_PATH, info->pDataFile);
    FreeLockedBlock(block);
    // A driver entry without a data file counts as a failure, so callers that get true hold a path
    // that is not empty.
    return read && path[0] != 0;
}
