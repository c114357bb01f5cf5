/*
 * Keeps a table in a named file mapping, one record per printer name with three window slots, so
 * that processes can tell whether a window for a printer is already open. A claim turns the
 * printer name into a map name, opens or makes the map, finds or takes the record and writes the
 * window into its slot; a release empties the slot and frees the record with its last one.
 * Searches stop at the end marker, and freed records before it are taken again. Claims, updates
 * and releases run under CSlotMapLock; OpenPrinterSlotMap takes no lock itself and relies on its
 * caller for that.
 */
#include "PrinterSlotMap.h"
#include "Configuration.h"
#include "FuncTrace.h"
#include "PrinterDriverInfo.h"
#include "SetupData.h"
#include "StatusHelpers.h"
#include <sddl.h>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>

const wchar_t kDefaultMapFileName[] = L"QtmV5MapFile_Ink";
const wchar_t kSlotMapMutexName[] = L"QtmPrinterSlotMapLock";

namespace {

// The window slot of a dialog type; -1 for a type without one.
int SlotIndex(int type) {
    // Types 1 and 2 share slot 0, so a claim for either finds the window of the other; type 0 has
    // slot 1 and type 3 slot 2. The numbering is part of the shared layout, so a process with
    // another one would read the wrong window.
    switch (type) {
        case kSlotStatusWindow:
        case kSlotStatusWindowToo: return 0;
        case kSlotPreferences: return 1;
        case kSlotLauncher: return 2;
        default: return -1;
    }
}

// The full path of a process's program; false when it cannot be had.
bool ProgramOf(HANDLE process, wchar_t* path, DWORD size) {
    DWORD length = size;
    // The call takes the buffer size in `length` and gives back the characters written without the
    // terminator, so a length below `size` means that the path is whole.
    return process && QueryFullProcessImageNameW(process, 0, path, &length) && length > 0 && length < size;
}

bool IsLiveSlotWindow(int type, HWND window) {
    return type == kSlotLauncher ? IsLauncherWindow(window) : IsWindow(window) != FALSE;
}

// A view of the whole map and the records it really holds: a mapping
// made smaller by someone else is never read past its end.
class MapView {
public:
    explicit MapView(HANDLE mapping) {
        if (!mapping) return;
        m_view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
        if (!m_view) return;
        MEMORY_BASIC_INFORMATION region{};
        if (VirtualQuery(m_view, &region, sizeof(region)) == sizeof(region)) {
            // The region is rounded up to whole pages, hence the cap. With 64-bit records, 500 *
            // 1066 = 533000 bytes become 536576 in pages of 4096, room for 503 records, of which
            // 500 are used.
            const SIZE_T whole = region.RegionSize / sizeof(PrinterSlotRecord);
            m_count = whole < kSlotRecordCount ? static_cast<int>(whole) : kSlotRecordCount;
        }
    }
    ~MapView() {
        if (m_view) UnmapViewOfFile(m_view);
    }
    MapView(const MapView&) = delete;
    MapView& operator=(const MapView&) = delete;

    bool Usable() const { return m_view && m_count > 0; }
    int Count() const { return m_count; }
    PrinterSlotRecord& operator[](int index) const { return static_cast<PrinterSlotRecord*>(m_view)[index]; }

private:
    void* m_view = nullptr;
    int m_count = 0;
};

// A record in use whose name is `name`, case ignored; a name without its
// terminator matches nothing.
bool HoldsName(const PrinterSlotRecord& record, const wchar_t* name) {
    if (record.name[0] == kSlotFree) return false;
    const size_t length = wcsnlen(record.name, kSlotNameUnits);
    if (length == kSlotNameUnits) return false;
    return CompareStringOrdinal(record.name, static_cast<int>(length), name, -1, TRUE) == CSTR_EQUAL;
}

// A name the record can hold: with its terminator, and not beginning with
// a unit the record reserves (0x00FF would read as the end marker).
bool FitsRecord(const wchar_t* name) {
    return wcslen(name) < static_cast<size_t>(kSlotNameUnits) && static_cast<WORD>(name[0]) != kSlotEndMarker;
}

void TakeRecord(PrinterSlotRecord& record, const wchar_t* name) {
    // Clearing the whole field first supplies the terminator, which the copy leaves out, and
    // removes the rest of a longer name that held the record before. FitsRecord must have passed,
    // or the copy could run over the field.
    memset(record.name, 0, sizeof(record.name));
    memcpy(record.name, name, wcslen(name) * sizeof(wchar_t));
    record.cleared = 0;
    memset(record.windows, 0, sizeof(record.windows));
}

void WriteSlot(PrinterSlotRecord& record, int type, HWND own) {
    const int slot = SlotIndex(type);
    if (slot >= 0) record.windows[slot] = reinterpret_cast<ULONG_PTR>(own);
}

const wchar_t* ChooseName(const wchar_t* printerName, const wchar_t* secondName) {
    if (HasText(printerName)) return printerName;
    return secondName ? secondName : L"";
}

// The text form of the current user's SID; empty when it cannot be read.
std::wstring CurrentUserSid() {
    HandleOwner token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return L"";
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[size ? size : 1]);
    std::wstring text;
    wchar_t* sid = nullptr;
    if (buffer && GetTokenInformation(token.get(), TokenUser, buffer.get(), size, &size) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid, &sid)) {
        text = sid;
        LocalFree(sid);
    }
    return text;
}

}  // namespace

CUserOnlySecurity::CUserOnlySecurity() {
    try {
        const std::wstring sid = CurrentUserSid();
        if (!sid.empty()) {
            // P shuts out inherited entries, and the two entries grant GENERIC_ALL, one to the
            // user's SID and one to SYSTEM (SY).
            const std::wstring text = L"D:P(A;;GA;;;" + sid + L")(A;;GA;;;SY)";
            if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &m_descriptor,
                                                                      nullptr))
                m_descriptor = nullptr;
        }
    } catch (...) {
        m_descriptor = nullptr;
    }
    m_attributes.nLength = sizeof(m_attributes);
    m_attributes.lpSecurityDescriptor = m_descriptor;
    m_attributes.bInheritHandle = FALSE;
}

CUserOnlySecurity::~CUserOnlySecurity() {
    if (m_descriptor) LocalFree(m_descriptor);
}

CSlotMapLock::CSlotMapLock()
    : NamedMutexHold(kSlotMapMutexName, kSlotMapLockWait, CUserOnlySecurity().Attributes()) {}

int GetMapFileName(const wchar_t* printerName, wchar_t* mapName) {
    if (!mapName) return 0;
    mapName[0] = 0;
    wchar_t driver[MAX_PATH] = {};
    // The map's name is read from the settings under the printer's driver, so printers whose
    // settings name different maps do not share records.
    if (HasText(printerName) && GetPrinterDriverName(printerName, driver)) {
        CDatReader reader;
        CopyText(mapName, MAX_PATH, reader.GetPrivateRegString(printerName, QtmDriverKey(driver), L"MapFileName"));
    }
    if (!mapName[0]) CopyText(mapName, MAX_PATH, kDefaultMapFileName);
    return static_cast<int>(wcslen(mapName));
}

bool IsLauncherWindow(HWND window) {
    // A longer class name or title is cut to 63 units, which cannot equal the shorter constants,
    // so 64 is enough.
    wchar_t text[64] = {};
    if (!IsWindow(window) || !GetClassNameW(window, text, 64) || wcscmp(text, kLauncherClassName) != 0) return false;
    text[0] = 0;
    if (!GetWindowTextW(window, text, 64) || wcscmp(text, kLauncherWindowTitle) != 0) return false;
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId == GetCurrentProcessId()) return true;
    wchar_t own[MAX_PATH] = {}, other[MAX_PATH] = {};
    const DWORD ownLength = GetModuleFileNameW(nullptr, own, MAX_PATH);
    // A path that fills the buffer was cut, and two cut paths could look alike, so this counts as
    // no match.
    if (ownLength == 0 || ownLength >= MAX_PATH) return false;
    const HandleOwner process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    return ProgramOf(process.get(), other, MAX_PATH) && _wcsicmp(own, other) == 0;
}

HANDLE OpenPrinterSlotMap(const wchar_t* mapName) {
    if (!HasText(mapName)) return nullptr;
    CUserOnlySecurity security;
    HandleOwner mapping(
        CreateFileMappingW(INVALID_HANDLE_VALUE, security.Attributes(), PAGE_READWRITE, 0, kSlotMapSize, mapName));
    if (!mapping) return nullptr;
    // Opening an existing map succeeds and sets ERROR_ALREADY_EXISTS, which has to be read before
    // another call changes the last error.
    const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    {
        MapView view(mapping.get());
        if (!view.Usable()) return nullptr;
        // A new section is all zeros and would read as free records without an end; the marker in
        // record 0 makes it an empty map. In an existing map this write would cut off the records
        // in use.
        if (!existed) view[0].name[0] = kSlotEndMarker;
    }
    return mapping.release();
}

int MultiExecuteCheck(const wchar_t* printerName, const wchar_t* secondName, int type, HWND own, HWND* other,
                      HANDLE* mapping) {
    CFuncTrace trace(L"MultiExecuteCheck");
    if (other) *other = nullptr;
    if (!mapping) return kSlotMapUnusable;
    *mapping = nullptr;
    const wchar_t* name = ChooseName(printerName, secondName);
    wchar_t mapName[MAX_PATH] = {};
    if (GetMapFileName(name, mapName) == 0) return kSlotMapUnusable;
    // The lock covers the new map's end marker too: a second process must
    // not claim record 0 of a map whose maker has not marked it yet.
    CSlotMapLock lock;
    HANDLE map = OpenPrinterSlotMap(mapName);
    if (!map) return kSlotClaimed;
    // CheckMapPrinter takes over the handle and has closed it when it returns kSlotMapUnusable, so
    // only the other results hand it out. It takes the lock again, which a Windows mutex allows to
    // the thread that owns it.
    const int result = CheckMapPrinter(map, name, type, own, other);
    if (result != kSlotMapUnusable) *mapping = map;
    return result;
}

int CheckMapPrinter(HANDLE mapping, const wchar_t* name, int type, HWND own, HWND* other) {
    if (other) *other = nullptr;
    // Handed back to the caller unless the map is unusable.
    HandleOwner owned(mapping);
    CSlotMapLock lock;
    int result = kSlotMapUnusable;
    {
        MapView view(mapping);
        // An empty name would stand for a free record.
        if (view.Usable() && HasText(name)) {
            int found = -1;
            bool endSeen = false;
            // The used part is searched to its end before a free record is taken: a freed record
            // may lie in front of the printer's own, and stopping there would give the printer two
            // records.
            for (int k = 0; k < view.Count() && found < 0 && !endSeen; ++k) {
                if (view[k].name[0] == kSlotEndMarker)
                    endSeen = true;
                else if (HoldsName(view[k], name))
                    found = k;
            }
            if (found >= 0) {
                PrinterSlotRecord& record = view[found];
                const int slot = SlotIndex(type);
                // Without a slot there is no window to compare, so the record's existence alone
                // means taken, and `other` stays null.
                if (slot < 0) {
                    result = kSlotTaken;
                } else if (record.windows[slot] == 0 || !IsLiveSlotWindow(type, reinterpret_cast<HWND>(record.windows[slot]))) {
                    // Free, or left by a window that is gone.
                    record.windows[slot] = reinterpret_cast<ULONG_PTR>(own);
                    result = kSlotClaimed;
                } else {
                    if (other) *other = reinterpret_cast<HWND>(record.windows[slot]);
                    result = kSlotTaken;
                }
            } else if (!endSeen) {
                result = kSlotClaimed;  // a full map without an end marker: nothing claimed
            } else {
                result = kSlotClaimed;
                for (int k = 0; k < view.Count(); ++k) {
                    PrinterSlotRecord& record = view[k];
                    const bool atEnd = record.name[0] == kSlotEndMarker;
                    if (record.name[0] == kSlotFree || atEnd) {
                        // Taking the end record needs a next one for the marker. With 500 records
                        // the one at index 499 can thus hold only the marker, so at most 499 names
                        // fit; one more gets kSlotMapUnusable unless a freed record comes first.
                        if (!FitsRecord(name) || (atEnd && k + 1 >= view.Count())) {
                            result = kSlotMapUnusable;
                            break;
                        }
                        // The marker moves on before the name overwrites the old one, so the map
                        // keeps an end at each step: taking record 3 first writes the marker to
                        // record 4.
                        if (atEnd) view[k + 1].name[0] = kSlotEndMarker;
                        TakeRecord(record, name);
                        WriteSlot(record, type, own);
                        break;
                    }
                    if (HoldsName(record, name)) {
                        WriteSlot(record, type, own);
                        break;
                    }
                }
            }
        }
    }
    if (result != kSlotMapUnusable) owned.release();
    return result;
}

int SetMapWindow(HANDLE mapping, const wchar_t* name, int type, HWND window) {
    if (!mapping || !HasText(name) || SlotIndex(type) < 0) return -1;
    CSlotMapLock lock;
    MapView view(mapping);
    if (!view.Usable()) return -1;
    for (int k = 0; k < view.Count(); ++k) {
        PrinterSlotRecord& record = view[k];
        if (record.name[0] == kSlotEndMarker) return -2;
        // HoldsName rejects freed records, so they are stepped over. No test for a live window is
        // made here: the new window replaces whatever the slot held.
        if (HoldsName(record, name)) {
            WriteSlot(record, type, window);
            return 0;
        }
    }
    return 1;
}

void ClearMapPrinter(HANDLE mapping, const wchar_t* printerName, const wchar_t* secondName, int type) {
    const wchar_t* name = ChooseName(printerName, secondName);
    const int slot = SlotIndex(type);
    if (!mapping || !HasText(name) || slot < 0) return;
    CSlotMapLock lock;
    MapView view(mapping);
    if (!view.Usable()) return;
    for (int k = 0; k < view.Count() && view[k].name[0] != kSlotEndMarker; ++k) {
        PrinterSlotRecord& record = view[k];
        if (!HoldsName(record, name)) continue;
        bool othersFree = true;
        for (int i = 0; i < 3; ++i)
            if (i != slot && record.windows[i] != 0) othersFree = false;
        // If slots 0 and 1 are set and slot 1 is released, the record stays for slot 0. When slot
        // 0 goes too, zeroing the first unit of the name marks the record free, while the end
        // marker stays where it is.
        if (othersFree) record.name[0] = kSlotFree;
        record.windows[slot] = 0;
        break;
    }
}
