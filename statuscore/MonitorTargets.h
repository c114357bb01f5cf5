// The per-user tree of monitored printers: one key per printer under one of
// two list keys of the user's root (UserKeyRoot), shared by every process of
// the package without a lock.
#pragma once
#include <windows.h>

namespace MonitorTargets {
enum List { Local = 0, Network = 1 };
// Printers reached through a local port or known by printer name.
extern const wchar_t kLocalList[];
// Network printers known only by their port.
extern const wchar_t kNetworkList[];
const wchar_t* ListKey(int list);
}  // namespace MonitorTargets

// The signature of the status library's export that fills a new key.
using PrSetRegDefaultValueProc = int(WINAPI*)(const wchar_t* printerName, const wchar_t* driverName,
                                              const wchar_t* portName, const wchar_t* modelId,
                                              const wchar_t* profile);

// 0 found (the key path in `path`), 1 no entry of that name or the path
// does not fit, 4 the list key cannot be opened.
int GetTargetPrnKey(const wchar_t* name, int list, wchar_t* path, int size);
// `path` holds MAX_PATH characters. 0 added; 1 "Setting" not read back as
// 0 or no free index; 2 "Name" not written; 3 entry key not created; 4
// list key not created or opened; 5 path too long; 6 entry name not formed.
int AddTargetPrnKey(const wchar_t* name, int list, wchar_t* path);
// Cleans stale entries, adds one and has the profile's status library
// write the printer's defaults: 0, 1 not added, 4 library not loaded, 5 no
// PrSetRegDefaultValue, else that export's result.
int CreateTargetPrnKey(const wchar_t* printerName, const wchar_t* portName, const wchar_t* modelId, int list,
                       wchar_t* path, int size);
// The printer's key, made when missing: 0 or CreateTargetPrnKey's result.
// `list` and `created` may be null; `created` is set only when a key was
// to be made.
int GetOrCreateTargetPrnKey(const wchar_t* printerName, const wchar_t* portName, const wchar_t* modelId, int* list,
                            wchar_t* path, int size, int* created);
// A local entry's printer that is gone (IsPrinterGone) or that lost its
// driver or print processor; one that cannot be opened now, or whose
// information cannot be read, is kept.
bool IsStaleMonitoredPrinter(const wchar_t* name);
// Deletes the local entries of stale printers and the network entries
// without a name: 0, or -1 when a list key cannot be opened.
int CleanTargetPrnKeys();
// Deletes a key of the user's root with everything below it: 0 or -1.
int DeleteTargetPrnKey(const wchar_t* keyPath);
// Writes the "Notify" values of the model section that the key lacks.
bool WriteNotifyDefaults(const wchar_t* keyPath, const wchar_t* modelSection, const wchar_t* profile);
