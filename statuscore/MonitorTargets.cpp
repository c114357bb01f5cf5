/*
 * Keeps one registry key per monitored printer under the user's root and finds it by its "Name"
 * value, not by its key name. GetOrCreateTargetPrnKey picks the list, looks the printer up and,
 * failing that, goes through CreateTargetPrnKey, which cleans both lists, adds a key and lets the
 * printer's status library fill in defaults. The int results tell which step failed. Other
 * processes may change the tree at any moment, so entries that vanish during a walk are skipped.
 * WriteNotifyDefaults stands apart and fills a key's "Notify" values from a profile.
 */
#include "MonitorTargets.h"
#include "Configuration.h"
#include "PrinterDriverInfo.h"
#include "RegKey.h"
#include "StatusHelpers.h"
#include "UserKeyRoot.h"
#include "base/LibraryLoad.h"
#include <winspool.h>
#include <cwchar>
#include <cwctype>
#include <memory>
#include <new>
#include <vector>

namespace MonitorTargets {
const wchar_t kLocalList[] = L"Software\\VEXOR\\QTM3\\QTMData\\VXLTarget";
const wchar_t kNetworkList[] = L"Software\\VEXOR\\QTM3\\QTMData\\VXNTarget";
// Any number other than Network means the local list.
const wchar_t* ListKey(int list) { return list == Network ? kNetworkList : kLocalList; }
}  // namespace MonitorTargets

using namespace MonitorTargets;

namespace {

constexpr DWORD kSettingRemoved = 255;
// In characters, not bytes.
constexpr DWORD kSectionRoom = 32767;

// The names of a key's subkeys as they are now, so that deleting some of
// them does not shift the walk.
std::vector<CRefString> SubkeyNames(RegKeyWrapper& key) {
    std::vector<CRefString> names;
    for (DWORD i = 0;; ++i) {
        CRefString name = key.EnumKey(i);
        // An empty name is the only end signal, so a failed enumeration also ends the walk, with
        // the names found so far.
        if (name.IsEmpty()) break;
        names.push_back(name);
    }
    return names;
}

// Deletes the stale entries of one list; false when it cannot be opened.
template <class IsStale>
bool CleanList(int list, IsStale isStale) {
    const UserKeyRoot user;
    RegKeyWrapper listKey(user.Get(), ListKey(list), FALSE, KEY_ALL_ACCESS);
    if (!listKey.IsOpen()) return false;
    for (const CRefString& subkey : SubkeyNames(listKey)) {
        RegKeyWrapper entry(listKey.GetKey(), subkey, FALSE, KEY_ALL_ACCESS);
        // The entry may have gone since the names were collected; the others are still looked at.
        if (!entry.IsOpen()) continue;
        CRefString name;
        // An entry without a readable name is stale whatever the caller's test says; isStale is
        // asked only about real names.
        if (entry.ReadString(L"Name", name) && !name.IsEmpty() && !isStale(name)) continue;
        if (list == Local) entry.SetDword(L"Setting", kSettingRemoved);
        // Closed first, so that this handle does not hold the key while it is being deleted.
        entry.Close();
        CRefString path;
        path.Format(L"%s\\%s", ListKey(list), subkey.GetString());
        // The result is not looked at: an entry that could not be deleted stays for the next
        // clean.
        DeleteTargetPrnKey(path);
    }
    return true;
}

// "ITEM", three digits and "=" somewhere in the line: the digits name the
// value, the decimal number after "=" is its data.
bool ParseItemLine(const wchar_t* line, wchar_t (&name)[4], DWORD& data) {
    // The search goes on after a miss, so "ITEMNUM=5" is passed over because N is no digit, while
    // "ITEM012=3" gives the name "012" and the data 3.
    for (const wchar_t* item = wcsstr(line, L"ITEM"); item; item = wcsstr(item + 1, L"ITEM")) {
        const wchar_t* digits = item + 4;
        // The tests run left to right and stop at the terminating null, so a line ending in "ITEM"
        // is not read past its end.
        if (iswdigit(digits[0]) && iswdigit(digits[1]) && iswdigit(digits[2]) && digits[3] == L'=') {
            wmemcpy(name, digits, 3);
            name[3] = 0;
            // Text after "=" that does not start with a number counts as 0.
            data = static_cast<DWORD>(wcstol(digits + 4, nullptr, 10));
            return true;
        }
    }
    return false;
}

}  // namespace

int GetTargetPrnKey(const wchar_t* name, int list, wchar_t* path, int size) {
    CopyText(path, size, nullptr);
    const UserKeyRoot user;
    RegKeyWrapper listKey(user.Get(), ListKey(list), FALSE, KEY_READ);
    if (!listKey.IsOpen()) return 4;
    for (DWORD i = 0;; ++i) {
        CRefString subkey = listKey.EnumKey(i);
        if (subkey.IsEmpty()) return 1;
        RegKeyWrapper entry(listKey.GetKey(), subkey, FALSE, KEY_READ);
        if (!entry.IsOpen()) continue;
        CRefString entryName;
        bool read = entry.ReadString(L"Name", entryName, 520);
        entry.Close();
        // Case does not count, and of two entries with the same name the first one listed wins. A
        // null name is compared as an empty one.
        if (read && _wcsicmp(entryName, name ? name : L"") == 0) {
            CRefString found;
            found.Format(L"%s\\%s", ListKey(list), subkey.GetString());
            return CopyText(path, size, found) ? 0 : 1;
        }
    }
}

int AddTargetPrnKey(const wchar_t* name, int list, wchar_t* path) {
    CopyText(path, MAX_PATH, nullptr);
    const UserKeyRoot user;
    RegKeyWrapper listKey;
    listKey.Create(user.Get(), ListKey(list), KEY_ALL_ACCESS);
    if (!listKey.IsOpen()) return 4;
    // The bound is one below the largest LONG, so the last increment cannot overflow.
    for (LONG index = 0; index <= 2147483646; ++index) {
        CRefString entryPath;
        // Index 7 gives the key name "P0000000000000007".
        entryPath.Format(L"%s\\P%016d", ListKey(list), static_cast<int>(index));
        if (entryPath.IsEmpty()) return 6;
        RegKeyWrapper entry;
        // Create answers true only for a key it has made, so making the key is also what claims
        // the index: two processes adding at once end up with different ones.
        if (!entry.Create(user.Get(), entryPath, KEY_ALL_ACCESS)) {
            if (!entry.IsOpen()) return 3;
            continue;  // taken
        }
        // The nameless key left behind here counts as stale, so a later CleanTargetPrnKeys removes
        // it.
        if (!entry.SetString(L"Name", name)) return 2;
        if (!CopyText(path, MAX_PATH, entryPath)) return 5;
        entry.SetDword(L"Setting", 0);
        entry.SetDword(L"Timer", 10);
        // The writes above are not checked one by one; reading "Setting" back stands for them.
        return entry.QueryDwordOrNone(L"Setting") == 0 ? 0 : 1;
    }
    return 1;
}

int CreateTargetPrnKey(const wchar_t* printerName, const wchar_t* portName, const wchar_t* modelId, int list,
                       wchar_t* path, int size) {
    CopyText(path, size, nullptr);
    // Cleaning first lets the new entry reuse an index that a stale one held. A failure does not
    // matter here: AddTargetPrnKey creates the list key when there is none yet.
    CleanTargetPrnKeys();
    wchar_t added[MAX_PATH];
    if (AddTargetPrnKey(list == Network ? portName : printerName, list, added) != 0) return 1;
    // Handed out before the library is loaded, so after a result of 4 or 5 the key stays and the
    // caller knows its path.
    CopyText(path, size, added);

    wchar_t driverName[MAX_PATH] = {};
    GetPrinterDriverName(printerName, driverName);
    wchar_t library[MAX_PATH];
    if (!GetPrnDllPath(library, MAX_PATH, driverName, modelId, printerName)) return 4;
    // Must stay in scope until the export has returned, as the function pointer is valid only
    // while the library is loaded.
    const ModuleOwner module(LoadLibraryByFullPath(library));
    if (!module) return 4;
    auto writeDefaults =
        reinterpret_cast<PrSetRegDefaultValueProc>(GetProcAddress(module.get(), "PrSetRegDefaultValue"));
    if (!writeDefaults) return 5;
    return writeDefaults(printerName, driverName, portName, modelId, nullptr);
}

int GetOrCreateTargetPrnKey(const wchar_t* printerName, const wchar_t* portName, const wchar_t* modelId, int* list,
                            wchar_t* path, int size, int* created) {
    // A printer name decides for the local list even when a port is given; the network list is
    // used only for a port alone. With neither, the list is local.
    int which = HasText(printerName) || !HasText(portName) ? Local : Network;
    if (list) *list = which;
    if (GetTargetPrnKey(which == Network ? portName : printerName, which, path, size) == 0) return 0;
    int result = CreateTargetPrnKey(printerName, portName, modelId, which, path, size);
    // Left untouched when the key was found, so the caller has to set it beforehand.
    if (created) *created = result == 0 ? 1 : 0;
    return result;
}

bool IsStaleMonitoredPrinter(const wchar_t* name) {
    const PrinterOwner printer = OpenPrinterOwned(name);
    // The error must be read straight after the open, before another call replaces it.
    if (!printer) return IsPrinterGone(name, GetLastError());
    std::unique_ptr<BYTE[]> block = ReadPrinterInfo2(printer.get());
    if (!block) return false;
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(block.get());
    return !HasText(info->pDriverName) || !HasText(info->pPrintProcessor);
}

int CleanTargetPrnKeys() {
    if (!CleanList(Local, [](const CRefString& name) { return IsStaleMonitoredPrinter(name); })) return -1;
    // The test answers false for every name, so only nameless network entries are deleted. This
    // list is not reached when the local one cannot be opened.
    if (!CleanList(Network, [](const CRefString&) { return false; })) return -1;
    return 0;
}

int DeleteTargetPrnKey(const wchar_t* keyPath) {
    // Without a backslash the parent below is the user's root itself, and an empty name would go
    // to DeleteKeyTree there.
    if (!HasText(keyPath)) return -1;
    CRefString path(keyPath);
    int slash = path.ReverseFind(L'\\');
    const UserKeyRoot user;
    // For "A\B\C" the parent is "A\B" and the key deleted is "C".
    RegKeyWrapper parent(user.Get(), slash >= 0 ? path.Left(slash) : CRefString(), FALSE, KEY_ALL_ACCESS);
    return parent.DeleteKeyTree(slash >= 0 ? path.Mid(slash + 1) : path) ? 0 : -1;
}

bool WriteNotifyDefaults(const wchar_t* keyPath, const wchar_t* modelSection, const wchar_t* profile) {
    CRefString notifyPath;
    notifyPath.Format(L"%s\\%s", keyPath ? keyPath : L"", L"Notify");
    const UserKeyRoot user;
    RegKeyWrapper notify;
    // The key is made before the profile is read, so it may exist, still empty, after a false
    // result.
    bool existed = !notify.Create(user.Get(), notifyPath, KEY_ALL_ACCESS);
    if (!notify.IsOpen()) return false;

    int count = static_cast<int>(GetPrivateProfileIntW(modelSection, L"ITEMNUM", 0, profile));
    if (count <= 0) return false;
    std::unique_ptr<wchar_t[]> section(new (std::nothrow) wchar_t[kSectionRoom]());
    if (!section) return false;
    DWORD read = GetPrivateProfileSectionW(modelSection, section.get(), kSectionRoom, profile);
    // This length is how the call reports a section cut short; nothing is written from a partial
    // one.
    if (read == kSectionRoom - 2) return false;

    int handled = 0;
    // The section is a run of null-terminated lines. The walk ends at the announced number of
    // items, at the end of what was read or at an empty line, whichever comes first.
    for (const wchar_t* line = section.get(); handled < count && line < section.get() + read && *line;
         line += wcslen(line) + 1) {
        wchar_t name[4];
        DWORD data = 0;
        if (!ParseItemLine(line, name, data)) continue;
        // Counted before the test below, so ITEMNUM limits the items looked at, not the values
        // written.
        ++handled;
        // Only the value's presence is asked for. One already there keeps its data, and a key made
        // just now needs no query.
        if (existed && RegQueryValueExW(notify.GetKey(), name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
            continue;
        notify.SetDword(name, data);
    }
    return true;
}
