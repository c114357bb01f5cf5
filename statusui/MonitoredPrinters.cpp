/*
 * Keeps the current user's registry lists of monitored printers and opens a driver's preferences
 * for a printer that belongs to this program. Local entries are subkeys holding a printer's name
 * and settings; lookups walk them by index, and creation first cleans out stale ones, then finds
 * or makes an entry and has defaults written from a profile. The preferences path checks the
 * printer, picks a way by platform version and stores what the user accepted at the first level
 * the print system takes. Some print system calls go through replaceable pointers, where null
 * means the platform's own function.
 */
#include "MonitoredPrinters.h"

#include <winspool.h>

#include <atomic>
#include <cwchar>
#include <memory>
#include <new>
#include "base/Owners.h"

#include "statuscore/Configuration.h"
#include "statuscore/FuncTrace.h"
#include "statuscore/MonitorTargets.h"
#include "statuscore/RegKey.h"
#include "statuscore/SetupData.h"
#include "statuscore/StatusHelpers.h"
#include "statuscore/StatusValues.h"

namespace {

constexpr DWORD kNameBytes = 520;
constexpr DWORD kSettingRemoved = 255;
constexpr DWORD kDefaultTimer = 10;
constexpr int kPathChars = MAX_PATH - 1;  // 259 and the terminating zero

std::atomic<DocumentPropertiesFunction> g_documentProperties{nullptr};
std::atomic<const PreferencesStoreSeams*> g_storeSeams{nullptr};

BOOL OpenToAdminister(LPWSTR name, LPHANDLE printer, LPPRINTER_DEFAULTSW defaults) {
    // Loaded once, so the test and the call use the same record even if another thread exchanges
    // the pointer in between. The record is held by address and must outlive its use.
    const PreferencesStoreSeams* seams = g_storeSeams.load();
    return seams && seams->openAdminister ? seams->openAdminister(name, printer, defaults)
                                          : OpenPrinterW(name, printer, defaults);
}

BOOL StoreSettings(HANDLE printer, DWORD level, LPBYTE info) {
    const PreferencesStoreSeams* seams = g_storeSeams.load();
    return seams && seams->setPrinter ? seams->setPrinter(printer, level, info, 0)
                                      : SetPrinterW(printer, level, info, 0);
}

LONG CallDriverProperties(HWND window, HANDLE printer, LPWSTR deviceName, PDEVMODEW output, PDEVMODEW input,
                          DWORD mode) {
    DocumentPropertiesFunction call = g_documentProperties.load();
    return call ? call(window, printer, deviceName, output, input, mode)
                : DocumentPropertiesW(window, printer, deviceName, output, input, mode);
}

// The entry's "Name", at most 520 bytes; empty when missing or longer.
CRefString EntryName(RegKeyWrapper& entry) { return entry.QueryString(L"Name", L"", kNameBytes - 2); }

// The entries of one list by index, as the list is now; an entry deleted
// during the walk moves the next one into its index, which is passed over.
template <class Visit>
bool WalkList(const wchar_t* listPath, Visit visit) {
    RegKeyWrapper list(HKEY_CURRENT_USER, listPath, FALSE, KEY_ALL_ACCESS);
    if (!list.IsOpen()) return false;
    for (DWORD index = 0;; ++index) {
        CRefString subkey = list.EnumKey(index);
        // An empty name is the end of the list and the one way to a true result; a list that does
        // not open or a path over 259 characters gives false, the latter with earlier entries
        // already visited.
        if (subkey.IsEmpty()) return true;
        CRefString path;
        path.Format(L"%s\\%s", listPath, subkey.GetString());
        if (path.GetLength() > kPathChars) return false;
        visit(path);
    }
}

// The local list's entries that open, in index order, with their subkey
// names, until `visit` gives a result (0 or more): that result; 0 when none
// does or the list does not open.
template <class Visit>
int FindLocalEntry(Visit visit) {
    RegKeyWrapper list(HKEY_CURRENT_USER, MonitorTargets::kLocalList, FALSE, KEY_READ);
    if (!list.IsOpen()) return 0;
    for (DWORD index = 0;; ++index) {
        const CRefString subkey = list.EnumKey(index);
        if (subkey.IsEmpty()) return 0;
        RegKeyWrapper entry(list.GetKey(), subkey, FALSE, KEY_READ);
        // An entry that cannot be opened is passed over; it does not end the search.
        if (!entry.IsOpen()) continue;
        const int result = visit(entry, subkey);
        if (result >= 0) return result;
    }
}

LONG GetPrinterBlock(HANDLE printer, DWORD level, std::unique_ptr<BYTE[]>& block) {
    DWORD needed = 0;
    // The first call has no buffer and serves to learn the size; its failure is expected, and a
    // size still at zero means the printer gave no answer.
    GetPrinterW(printer, level, nullptr, 0, &needed);
    if (needed == 0) return -1;
    block.reset(new (std::nothrow) BYTE[needed]());
    if (!block || !GetPrinterW(printer, level, block.get(), needed, &needed)) return -1;
    return 0;
}

// The printer name of the print system for a name it knows.
CRefString PrinterNameOf(const wchar_t* name) {
    const PrinterOwner printer = OpenPrinterOwned(name);
    if (!printer) return CRefString();
    const std::unique_ptr<BYTE[]> block = ReadPrinterInfo2(printer.get());
    if (!block) return CRefString();
    return CRefString(reinterpret_cast<const PRINTER_INFO_2W*>(block.get())->pPrinterName);
}

// The driver's preferences over the printer's settings record, stored with
// the highest level the access allows.
int ShowAndStorePreferences(const wchar_t* printerName, CFuncTrace& trace) {
    wchar_t* name = const_cast<wchar_t*>(printerName);
    PrinterOwner owner;
    PRINTER_DEFAULTSW full{nullptr, nullptr, PRINTER_ACCESS_USE | PRINTER_ACCESS_ADMINISTER};
    // Administer access is tried first because storing the full record needs it; without it the
    // printer is opened again with less, and the first store below is left out.
    bool administer = OpenToAdminister(name, owner.put(), &full) != 0;
    if (!administer) owner = OpenPrinterOwned(printerName);
    if (!owner) {
        trace.Print(L"OpenPrinter failed\n");
        return 0;
    }
    HANDLE printer = owner.get();

    std::unique_ptr<BYTE[]> infoBlock;
    if (GetPrinterBlock(printer, 2, infoBlock) != 0) return 0;
    // The record's strings and settings pointer lead into this same block, so it has to live until
    // the last store.
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(infoBlock.get());
    // The driver's record may be larger than the one the printer holds:
    // its answer goes to a block of the size the driver asks for.
    const LONG size = CallDriverProperties(nullptr, printer, name, nullptr, nullptr, 0);
    if (size <= 0) return 0;
    std::unique_ptr<BYTE[]> defaults;
    // A printer without a settings record starts the dialog from the driver's default instead.
    if (!info->pDevMode) {
        defaults.reset(new (std::nothrow) BYTE[static_cast<size_t>(size)]());
        if (!defaults) return 0;
        auto* record = reinterpret_cast<DEVMODEW*>(defaults.get());
        if (CallDriverProperties(nullptr, printer, name, record, nullptr, DM_OUT_BUFFER) != IDOK) return 0;
        info->pDevMode = record;
    }
    std::unique_ptr<BYTE[]> answered(new (std::nothrow) BYTE[static_cast<size_t>(size)]());
    if (!answered) return 0;
    const LONG answer = CallDriverProperties(nullptr, printer, name, reinterpret_cast<DEVMODEW*>(answered.get()),
                                             info->pDevMode, DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
    // From here the record points into `answered`, which is why that block is declared outside any
    // inner scope: the three stores below read through it.
    info->pDevMode = reinterpret_cast<DEVMODEW*>(answered.get());
    trace.Print(L"DocumentProperties = %d\n", static_cast<int>(answer));
    // Cancel ends here too, with nothing stored.
    if (answer != IDOK) return 0;
    // Level 2 writes the whole printer record. If that is not allowed or fails, level 8 tries the
    // defaults for all users, and level 9 those of the current user; the first success gives 1.
    if (administer && StoreSettings(printer, 2, reinterpret_cast<BYTE*>(info))) return 1;
    PRINTER_INFO_8W global{info->pDevMode};
    if (StoreSettings(printer, 8, reinterpret_cast<BYTE*>(&global))) return 1;
    PRINTER_INFO_9W own{info->pDevMode};
    return StoreSettings(printer, 9, reinterpret_cast<BYTE*>(&own)) ? 1 : 0;
}

// The old platform line: the driver's default asked for and made the
// printer's.
int ShowPreferencesAsDefault(const wchar_t* printerName) {
    const PrinterOwner owner = OpenPrinterOwned(printerName);
    if (!owner) return 0;
    HANDLE printer = owner.get();
    wchar_t* name = const_cast<wchar_t*>(printerName);
    int result = 0;
    const LONG size = CallDriverProperties(nullptr, printer, name, nullptr, nullptr, 0);
    if (size > 0) {
        std::unique_ptr<BYTE[]> record(new (std::nothrow) BYTE[static_cast<size_t>(size)]());
        if (record)
            result = CallDriverProperties(nullptr, printer, name, reinterpret_cast<DEVMODEW*>(record.get()), nullptr,
                                          DM_IN_PROMPT | DM_OUT_DEFAULT) == IDOK;
    }
    return result;
}

}  // namespace

DocumentPropertiesFunction SetDocumentPropertiesCall(DocumentPropertiesFunction call) {
    // Hands back the previous pointer, so that a caller can restore it later.
    return g_documentProperties.exchange(call);
}

const PreferencesStoreSeams* SetPreferencesStoreSeams(const PreferencesStoreSeams* seams) {
    return g_storeSeams.exchange(seams);
}

// A printer counts as this program's own when its driver's key names, in "DepExe", the path of the
// running executable, compared without regard to case. Any step that fails answers 0.
int IsMyTargetPrinter(const wchar_t* printerName) {
    CFuncTrace trace(L"IsMyTargetPrinter");
    wchar_t driver[MAX_PATH] = {};
    if (!GetDriverNameOfPrinter(printerName, driver)) return 0;
    const CRefString key = QtmDriverKey(driver);
    if (key.GetLength() > kPathChars) return 0;
    CDatReader reader;
    const CRefString companion = reader.GetPrivateRegString(printerName, key, L"DepExe");
    trace.Print(L"DepExe = %s\n", companion.GetString());
    if (companion.IsEmpty()) return 0;
    wchar_t own[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, own, MAX_PATH);
    // A length that reaches the buffer's size means the path was cut off, and a cut path must not
    // be compared.
    if (length == 0 || length >= MAX_PATH) return 0;
    return _wcsicmp(companion, own) == 0 ? 1 : 0;
}

int GetTrayIconInfo(const wchar_t* printerName, DWORD* state) {
    return FindLocalEntry([&](RegKeyWrapper& entry, const CRefString&) {
        if (_wcsicmp(EntryName(entry), printerName ? printerName : L"") != 0) return -1;
        // A missing value reads as -1. It is still handed to the caller, but the search goes on to
        // a later entry of the same name; when no name matches, `state` is left untouched.
        const DWORD value = entry.QueryDwordOrNone(L"TrayIconEnable");
        if (state) *state = value;
        return value != static_cast<DWORD>(-1) ? 1 : -1;
    });
}

int CreateDefaultRegistry(const wchar_t* printerName, const wchar_t* driverName, const wchar_t* modelId,
                          const wchar_t* portName) {
    CFuncTrace trace(L"CreateDefaultRegistry");
    // Cleaning comes before the new entry is made, and its result does not stop the creation.
    CleanMonitoringReg();
    wchar_t keyPath[MAX_PATH] = {};
    if (CreateMonitoringReg(printerName, keyPath, MAX_PATH) == -1) return 0;
    wchar_t profile[MAX_PATH] = {};
    // Without a profile the answer is 0, though the entry made above stays in the list.
    if (!GetProfileFileName(profile, MAX_PATH, driverName, modelId, printerName) || !profile[0]) return 0;
    // The result is traced and does not change the answer: 1 says that the entry was made and a
    // profile name found.
    const int written = SetRegDefaultValue(printerName, driverName, portName, modelId, profile);
    trace.Print(L"PrSetRegDefaultValue = %d\n", written);
    return 1;
}

// Returns the length of the entry's path, or -1. A printer already met in the walk keeps its
// subkey; otherwise the first number whose key does not open gets a new one.
int CreateMonitoringReg(const wchar_t* printerName, wchar_t* keyPath, int size) {
    CFuncTrace trace(L"CreateMonitoringReg");
    CopyText(keyPath, size, nullptr);
    if (!HasText(printerName)) return -1;
    // Each level of the list's path, made where it is missing.
    const wchar_t* const levels[] = {L"Software\\VEXOR", L"Software\\VEXOR\\QTM3", L"Software\\VEXOR\\QTM3\\QTMData",
                                     MonitorTargets::kLocalList};
    // Parents come before children, and the first level that can be neither opened nor made ends
    // the attempt.
    for (const wchar_t* level : levels) {
        RegKeyWrapper probe(HKEY_CURRENT_USER, level, FALSE, KEY_READ);
        if (probe.IsOpen()) continue;
        RegKeyWrapper made;
        made.Create(HKEY_CURRENT_USER, level, KEY_ALL_ACCESS);
        if (!made.IsOpen()) return -1;
    }
    RegKeyWrapper entry;
    CRefString subkey;
    for (DWORD n = 0;; ++n) {
        // Stops before the counter would wrap to 0 and start the search over.
        if (n == 0xFFFFFFFFu) return -1;
        // The number is padded to 16 digits, so 12 becomes P0000000000000012.
        subkey.Format(L"P%016u", n);
        const CRefString path = CRefString(MonitorTargets::kLocalList) + L"\\" + subkey;
        RegKeyWrapper probe(HKEY_CURRENT_USER, path, FALSE, KEY_READ);
        if (!probe.IsOpen()) {
            entry.Create(HKEY_CURRENT_USER, path, KEY_ALL_ACCESS);
            if (!entry.IsOpen()) return -1;
            break;
        }
        const bool same = _wcsicmp(EntryName(probe), printerName) == 0;
        // The read-only handle is closed before the same key is opened again for writing.
        probe.Close();
        if (same) {
            entry.Open(HKEY_CURRENT_USER, path, KEY_ALL_ACCESS);
            if (!entry.IsOpen()) return -1;
            break;
        }
    }
    // A reused entry is reset as well: its setting goes back to 0 and its timer to 10.
    if (!entry.SetString(L"Name", printerName) || !entry.SetDword(L"Setting", 0) ||
        !entry.SetDword(L"Timer", kDefaultTimer))
        return -1;
    const CRefString full = CRefString(MonitorTargets::kLocalList) + L"\\" + subkey;
    if (full.GetLength() > kPathChars || !CopyText(keyPath, size, full)) return -1;
    trace.Print(L"Key = %s\n", full.GetString());
    return full.GetLength();
}

// Returns 1 when the local list was walked to its end and the network list opens, otherwise -1.
// Local entries go when they have no name or their printer is stale.
int CleanMonitoringReg() {
    CFuncTrace trace(L"CleanMonitoringReg");
    const bool local = WalkList(MonitorTargets::kLocalList, [&](const CRefString& path) {
        bool stale = false;
        {
            RegKeyWrapper entry(HKEY_CURRENT_USER, path, FALSE, KEY_READ);
            if (!entry.IsOpen()) return;
            const CRefString name = EntryName(entry);
            stale = name.IsEmpty() || IsStaleMonitoredPrinter(name);
        }
        if (!stale) return;
        RegKeyWrapper entry(HKEY_CURRENT_USER, path, FALSE, KEY_ALL_ACCESS);
        if (!entry.IsOpen()) return;
        // The entry is marked as removed while it still exists, and the handle is closed before
        // the tree is deleted.
        entry.SetDword(L"Setting", kSettingRemoved);
        entry.Close();
        trace.Print(L"Delete %s\n", path.GetString());
        DeleteRegKeyTree(path);
    });
    if (!local) return -1;
    RegKeyWrapper network(HKEY_CURRENT_USER, MonitorTargets::kNetworkList, FALSE, KEY_ALL_ACCESS);
    if (!network.IsOpen()) return -1;
    // An empty network list is finished here, with success.
    if (network.EnumKey(0).IsEmpty()) return 1;
    network.Close();
    WalkList(MonitorTargets::kNetworkList, [&](const CRefString& path) {
        bool unnamed = false;
        {
            RegKeyWrapper entry(HKEY_CURRENT_USER, path, FALSE, KEY_READ);
            if (!entry.IsOpen()) return;
            // Network entries are judged by a missing name alone; whether their printer still
            // exists is not asked.
            unnamed = EntryName(entry).IsEmpty();
        }
        if (unnamed) DeleteRegKeyTree(path);
    });
    return 1;
}

int DeleteRegKeyTree(const wchar_t* keyPath) { return DeleteTargetPrnKey(keyPath); }

int GetTargetPrinterKey(const wchar_t* printerName, wchar_t* subkeyName, int size) {
    CopyText(subkeyName, size, nullptr);
    return FindLocalEntry([&](RegKeyWrapper& entry, const CRefString& subkey) {
        // The comparison respects case, unlike the one in GetTrayIconInfo: "Laser" does not find
        // "laser". The first match ends the search, with 0 if its subkey name cannot be copied.
        if (wcscmp(EntryName(entry), printerName ? printerName : L"") != 0) return -1;
        return CopyText(subkeyName, size < MAX_PATH ? size : MAX_PATH, subkey) ? 1 : 0;
    });
}

int GetModelID(const wchar_t* driverName, wchar_t* modelId, const wchar_t* printerName) {
    // The caller's buffer must hold MAX_PATH characters, as no size is passed.
    CopyText(modelId, MAX_PATH, nullptr);
    if (QtmDriverKey(driverName).GetLength() > kPathChars) return 0;
    return GetDriverModelID(printerName, driverName, modelId) ? 1 : 0;
}

// Keeps the part before the first comma: "Laser ,Room 2" gives "Laser". The result is 1 in each
// case, so an empty `out` is the sign that nothing was found. `out` needs room for that part and
// its terminator, and must not be the same buffer as `name`, because it is emptied before the name
// is read.
int SplitPrinterFriendlyName(const wchar_t* name, wchar_t* out) {
    if (!out) return 1;
    out[0] = 0;
    if (!name) return 1;
    const wchar_t* comma = wcschr(name, L',');
    size_t length = comma ? static_cast<size_t>(comma - name) : wcslen(name);
    if (length == 0) return 1;
    // Drops a single trailing blank or control character; of two spaces before the comma, one
    // stays.
    if (static_cast<unsigned>(name[length - 1]) <= 32) --length;
    wmemcpy(out, name, length);
    out[length] = 0;
    return 1;
}

CRefString GetRealFriendlyName(const wchar_t* name) {
    if (!HasText(name)) return CRefString();
    CRefString found = PrinterNameOf(name);
    if (!found.IsEmpty()) return found;
    // The second try uses what follows the last backslash, so \\server\Laser is asked for as
    // Laser. When this fails too, the result is empty.
    const wchar_t* slash = wcsrchr(name, L'\\');
    return PrinterNameOf(slash ? slash + 1 : name);
}

int IsWow64() {
    using IsWow64Proc = BOOL(WINAPI*)(HANDLE, PBOOL);
    HMODULE kernel = GetModuleHandleW(L"kernel32");
    // Looked up at run time, so a system without the function gets the answer 0 instead of failing
    // to load the program. The module handle is not counted and needs no release.
    auto isWow64 = kernel ? reinterpret_cast<IsWow64Proc>(GetProcAddress(kernel, "IsWow64Process")) : nullptr;
    if (!isWow64) return 0;
    BOOL answer = FALSE;
    return isWow64(GetCurrentProcess(), &answer) && answer ? 1 : 0;
}

// Shows the preferences and returns 1 once they are accepted and stored; a foreign printer, a
// cancelled dialog and a failure all give 0.
int CallDocumentProperties(const wchar_t* printerName) {
    CFuncTrace trace(L"CallDocumentProperties");
    if (!HasText(printerName) || !IsMyTargetPrinter(printerName)) return 0;
    const OSVERSIONINFOW version = GetOsVersion();
    if (version.dwPlatformId != VER_PLATFORM_WIN32_NT) return ShowPreferencesAsDefault(printerName);
    // On the NT line, major version 4 and below stops here; 5 and above goes on to the dialog with
    // its separate store.
    if (version.dwMajorVersion <= 4) return 0;
    return ShowAndStorePreferences(printerName, trace);
}
