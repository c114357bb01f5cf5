/*
 * Turns each exported call into work on a short-lived object and reduces the outcome to an
 * integer. The three data exports share one path, which checks the id, then the record, then lets
 * a dispatcher built for that single call carry out the operation. Open and Close bracket a
 * moveable memory block whose handle sits inside the caller's own record, and Close takes apart
 * whatever later calls hung on it. The default DEVMODE query keeps out of that block and builds
 * and deletes its own settings.
 */
#include "VxddExports.h"

#include <winspool.h>

#include <cstring>

#include "VxddCommand.h"
#include "base/StringHelpers.h"
#include "driverentry/PrinterInterface.h"
#include "settings/Data.h"

namespace {

// Copied as bytes, so the handle's place in the caller's record needs no particular alignment.
void StoreSession(void* record, HGLOBAL session) {
    std::memcpy(static_cast<BYTE*>(record) + kVxddSessionOffset, &session, sizeof(session));
}

enum class Operation { Set, Get, Range };

// The id is judged before the record, so an unsupported id answers kVxddUnsupported even with a
// bad record. An exception ends in that same code and does not cross the C interface.
int RunCommand(void* record, int id, INT_PTR data, Operation operation) {
    if (VxddCommandLevel(id) < 0) return kVxddUnsupported;
    if (!VxddRecordUsable(record)) return kVxddBadArgument;
    try {
        CVXDI dispatcher;
        if (!dispatcher.CreateCommand(record, id)) return kVxddUnsupported;
        switch (operation) {
            case Operation::Set: return dispatcher.Set(data);
            case Operation::Get: return dispatcher.Get(data);
            case Operation::Range: return dispatcher.GetRange(data);
        }
    } catch (...) {
    }
    return kVxddUnsupported;
}

}  // namespace

extern "C" int WINAPI VXDD_Open(void* record) {
    if (record == nullptr) return kVxddBadArgument;
    if (!VxddRecordHasSessionField(record)) return kVxddOk;
    // Close relies on the zero fill: a null member means that object was never made.
    HGLOBAL session = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(VxddSession));
    // Stored even when null, so after a failed allocation the record holds no stale handle.
    StoreSession(record, session);
    return session != nullptr ? kVxddOk : kVxddNoMemory;
}

extern "C" int WINAPI VXDD_Close(void* record) {
    HGLOBAL handle = VxddRecordSession(record);
    if (handle == nullptr) return 0;
    auto* session = static_cast<VxddSession*>(GlobalLock(handle));
    if (session != nullptr) {
        // The rendering records first: they were made from the settings.
        void* const records[] = {session->settingsBlock, session->jobBlock, session->namesBlock};
        for (int kind = 0; kind < 3; ++kind)
            if (records[kind] != nullptr) VxddReleaseRenderRecord(session, kind, records[kind]);
        // The printer and module end after the settings made with them.
        const PrinterOwner printer(session->printer);
        const ModuleOwner module(session->resourceModule);
        if (session->settings != nullptr) DeletePrinterData(session->settings);
        GlobalUnlock(handle);
    }
    const bool freed = GlobalFree(handle) == nullptr;
    // A later data call must not lock the freed block.
    if (freed) StoreSession(record, nullptr);
    return freed ? 1 : 0;
}

extern "C" int WINAPI VXDD_GetOrgDevMode(void* record, void* devMode) {
    if (record == nullptr || devMode == nullptr) return 0;
    try {
        VxddWideNames names(record);
        if (names.printer == nullptr) return 0;
        PrinterOwner printer;
        if (!OpenPrinterW(names.printer, printer.put(), nullptr)) return 0;
        // The default of the printer's own driver, whatever model the record names.
        wchar_t driverName[kDriverNameChars];
        if (!QueryDriverName(printer.get(), driverName)) return 0;
        int result = 0;
        CData* settings = NewPrinterData(static_cast<DEVMODEW*>(devMode), printer.get(), names.printer, driverName);
        if (settings != nullptr) {
            // Only an answer of exactly 1 counts as success.
            result = settings->GetOrgDevMode() == 1 ? 1 : 0;
            // Deleted while the printer handle it was made with is still open.
            DeletePrinterData(settings);
        }
        return result;
    } catch (...) {
        return 0;
    }
}

extern "C" int WINAPI VXDD_GetDrivInfo(void* record, void* info) {
    // A null block is a size query and is answered without looking at the record.
    if (info == nullptr) return sizeof(VxddDriverInfo);
    if (record == nullptr) return 0;
    char modelName[kVxddModelNameBytes + 1];
    VxddRecordModelName(record, modelName);
    auto* block = static_cast<VxddDriverInfo*>(info);
    if (!SafeCopyA(block->modelName, sizeof(block->modelName), modelName)) return 0;
    block->version = kVxddDriverInfoVersion;
    return sizeof(VxddDriverInfo);
}

// The record is ignored, so this works before VXDD_Open.
extern "C" int WINAPI VXDD_GetCmdLevel(void*, int id) { return VxddCommandLevel(id); }

extern "C" int WINAPI VXDD_SetData(void* record, int id, INT_PTR data) {
    return RunCommand(record, id, data, Operation::Set);
}

extern "C" int WINAPI VXDD_GetData(void* record, int id, INT_PTR data) {
    return RunCommand(record, id, data, Operation::Get);
}

extern "C" int WINAPI VXDD_GetRange(void* record, int id, INT_PTR data) {
    return RunCommand(record, id, data, Operation::Range);
}
