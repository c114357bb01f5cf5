// The shared printer map: a named file mapping of the session through
// which the processes of the package find the status window, the
// preferences dialog and the launcher already open for a printer.
//
// Every process that maps it claims and releases under one named mutex
// (kSlotMapMutexName), which the launcher's own claim code takes too; the
// mapping and the mutex can be opened only by the current user's processes
// and SYSTEM.
#pragma once
#include <windows.h>
#include <cstddef>

#include "base/Owners.h"

// Dialog types, each with its window slot in a printer's record.
enum PrinterSlotType { kSlotPreferences = 0, kSlotStatusWindow = 1, kSlotStatusWindowToo = 2, kSlotLauncher = 3 };

constexpr int kSlotRecordCount = 500;
constexpr int kSlotNameUnits = 520;  // the name and its terminator
constexpr WORD kSlotFree = 0x0000;
constexpr WORD kSlotEndMarker = 0x00FF;

#pragma pack(push, 1)
struct PrinterSlotRecord {
    wchar_t name[kSlotNameUnits];
    WORD cleared;          // cleared with the window slots, not used
    ULONG_PTR windows[3];  // types 1 and 2, type 0, type 3
};
#pragma pack(pop)
#if defined(_WIN64)
static_assert(sizeof(PrinterSlotRecord) == 1066, "the record of the 64-bit map");
static_assert(offsetof(PrinterSlotRecord, windows) == 1042, "window slots of the 64-bit map");
#else
static_assert(sizeof(PrinterSlotRecord) == 1054, "the record of the 32-bit map");
static_assert(offsetof(PrinterSlotRecord, windows) == 1042, "window slots of the 32-bit map");
#endif
constexpr DWORD kSlotMapSize = kSlotRecordCount * sizeof(PrinterSlotRecord);

extern const wchar_t kDefaultMapFileName[];  // "QtmV5MapFile_Ink"
extern const wchar_t kSlotMapMutexName[];
// The longest a claim or a release waits for another process's.
constexpr DWORD kSlotMapLockWait = 5000;

// The map's name for a printer (or port) into 260 characters; its length.
int GetMapFileName(const wchar_t* printerName, wchar_t* mapName);

// The launcher's window as the launcher makes it.
inline constexpr wchar_t kLauncherClassName[] = L"TrayIconWClass";
inline constexpr wchar_t kLauncherWindowTitle[] = L"QTM3 TrayIcon";
// A window of a launcher: of its class and title and of a process that
// runs the same program as this one. The handle a launcher left in the map
// may name another program's window after a crash.
bool IsLauncherWindow(HWND window);

// Results of a claim.
enum SlotClaimResult { kSlotClaimed = 0, kSlotTaken = 1, kSlotMapUnusable = 2 };

// Claims the printer's slot of a dialog type, making the map when it is not
// there. A slot is free when its window is gone (the launcher's, when it
// is no launcher's window). The printer name, or the second name when it is
// empty. The mapping is handed out except after kSlotMapUnusable; no map at
// all gives kSlotClaimed without a mapping. A name the record cannot hold
// (519 units at most, not beginning with the end marker's unit 0x00FF)
// gives kSlotMapUnusable.
int MultiExecuteCheck(const wchar_t* printerName, const wchar_t* secondName, int type, HWND own, HWND* other,
                      HANDLE* mapping);
// The claim on a mapping already open; kSlotMapUnusable closes it.
int CheckMapPrinter(HANDLE mapping, const wchar_t* name, int type, HWND own, HWND* other);
// Stores the window in the slot of a record claimed earlier (a claim
// that marked the slot before the window existed): 0 written; -2 no
// record of that name before the end marker; 1 none in a map without an
// end marker; -1 no usable map or name.
int SetMapWindow(HANDLE mapping, const wchar_t* name, int type, HWND window);
// Releases the slot; the record is freed with its last slot.
void ClearMapPrinter(HANDLE mapping, const wchar_t* printerName, const wchar_t* secondName, int type);

// Makes or opens the map and its end marker; null when it cannot be made.
// For the launcher's own claim code.
HANDLE OpenPrinterSlotMap(const wchar_t* mapName);

// Holds the map's mutex for a scope; a holder that cannot have it within
// kSlotMapLockWait goes on without it.
class CSlotMapLock : public NamedMutexHold {
public:
    CSlotMapLock();
};

// The access list of the map and its mutex: the current user and SYSTEM.
class CUserOnlySecurity {
public:
    CUserOnlySecurity();
    ~CUserOnlySecurity();
    CUserOnlySecurity(const CUserOnlySecurity&) = delete;
    CUserOnlySecurity& operator=(const CUserOnlySecurity&) = delete;
    // Null when the descriptor could not be made.
    SECURITY_ATTRIBUTES* Attributes() { return m_descriptor ? &m_attributes : nullptr; }

private:
    PSECURITY_DESCRIPTOR m_descriptor = nullptr;
    SECURITY_ATTRIBUTES m_attributes = {};
};
