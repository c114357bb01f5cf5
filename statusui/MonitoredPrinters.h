// The local list of monitored printers as the icon registration, the
// ordering entries and the printing-preferences export see it: whether a
// printer belongs to the calling program, its entry made or found, its
// tray-icon state, stale entries cleaned, the names callers pass turned into
// print-system names, and the driver's printing preferences shown and
// stored as the printer's default. Each call opens and closes what it uses;
// the lists are shared with other processes without a lock.
#pragma once
#include <windows.h>
#include <winspool.h>
#include "statuscore/PrinterDriverInfo.h"
#include "statuscore/RefString.h"

// 1 when the setup data names the running program's executable as the
// driver's ordering program ("DepExe", case ignored), else 0.
int IsMyTargetPrinter(const wchar_t* printerName);
// 1 with the "TrayIconEnable" of the first local entry of that name (case
// ignored) that has one; 0 when none has (the state may then hold -1).
int GetTrayIconInfo(const wchar_t* printerName, DWORD* state);
// 1 when the printer's local entry exists and the model's defaults were
// asked for, 0 otherwise.
int CreateDefaultRegistry(const wchar_t* printerName, const wchar_t* driverName, const wchar_t* modelId,
                          const wchar_t* portName);
// The length of the entry's key path (in `keyPath`, `size` characters),
// or -1.
int CreateMonitoringReg(const wchar_t* printerName, wchar_t* keyPath, int size);
// Deletes the local entries of stale printers (IsStaleMonitoredPrinter:
// gone, or set up without driver or print processor) and the network
// entries without a name. 1, or -1 when a list cannot be opened. An entry that
// moves into a deleted one's index is looked at by the next call only.
int CleanMonitoringReg();
// 0 when the key of HKEY_CURRENT_USER is gone with everything below it, -1
// when it or a subkey could not be opened or deleted.
int DeleteRegKeyTree(const wchar_t* keyPath);
// 1 with the name of the subkey (not its path) whose "Name" equals the
// printer name, case counting; 0 when none matches or it does not fit.
int GetTargetPrinterKey(const wchar_t* printerName, wchar_t* subkeyName, int size);
// 1 when the setup data names a model id (`modelId` of MAX_PATH
// characters), else 0 with it empty.
int GetModelID(const wchar_t* driverName, wchar_t* modelId, const wchar_t* printerName);
// The printer's driver name into MAX_PATH characters; 0 when it cannot be had.
inline int GetDriverNameOfPrinter(const wchar_t* printerName, wchar_t* driverName) {
    return GetPrinterDriverName(printerName, driverName) ? 1 : 0;
}
// The name before its first comma without one trailing blank or control
// character; `out` holds as many characters as the name plus one. 1.
int SplitPrinterFriendlyName(const wchar_t* name, wchar_t* out);
// The printer name the print system reports, tried again with the part
// after the last backslash; empty when the printer is not found.
CRefString GetRealFriendlyName(const wchar_t* name);
// 1 for a 32-bit process on 64-bit Windows.
int IsWow64();
// 1 when the user confirmed the driver's printing preferences and they
// were stored as the printer's (or the user's) default, else 0.
int CallDocumentProperties(const wchar_t* printerName);

// The print system's DocumentPropertiesW, replaceable in-process until the
// driver's preferences come; returns the one it replaced.
using DocumentPropertiesFunction = LONG(WINAPI*)(HWND window, HANDLE printer, LPWSTR deviceName, PDEVMODEW output,
                                                 PDEVMODEW input, DWORD mode);
DocumentPropertiesFunction SetDocumentPropertiesCall(DocumentPropertiesFunction call);

// Tests only: the print system's calls of the preferences' store, each in
// place of its namesake; a null member takes the real one. Wine grants
// every user administer rights and keeps one record for the global and
// the user's settings. Null for the real calls; returns the seams it
// replaced.
struct PreferencesStoreSeams {
    // The open with administer rights.
    BOOL(WINAPI* openAdminister)(LPWSTR name, LPHANDLE printer, LPPRINTER_DEFAULTSW defaults);
    BOOL(WINAPI* setPrinter)(HANDLE printer, DWORD level, LPBYTE info, DWORD command);
};
const PreferencesStoreSeams* SetPreferencesStoreSeams(const PreferencesStoreSeams* seams);
