/*
 * Finds the broker library that belongs to a printer driver, loads it and sends three registry
 * calls through its entries. A begin first resolves the path from the driver's files, then under
 * the session lock either joins the open session or loads the library and fills both entry tables.
 * The open, query and close calls use fixed places in those tables and answer kNotBound when the
 * place is empty. The session count decides when the library is freed, so each counted begin or
 * join needs one end.
 */
#include "Qzkapa.h"
#include "PrinterDriverInfo.h"
#include "StatusHelpers.h"
#include "base/LibraryLoad.h"
#include <winspool.h>
#include <cwchar>
#include <cwctype>

namespace {

#ifdef _WIN64
constexpr wchar_t kLibraryKey[] = L"QZKAPA0164";
constexpr wchar_t kDefaultLibrary[] = L"QZKAPA64.DLL";
#else
constexpr wchar_t kLibraryKey[] = L"QZKAPA01";
constexpr wchar_t kDefaultLibrary[] = L"QZKAPA32.DLL";
#endif

// The position here is the position in m_tableA, and the entry constants below count on it: place
// 4 holds ordinal 11. Whoever inserts or reorders an ordinal must change those constants too.
constexpr WORD kTableAOrdinals[CQzkapaBinding::kTableASize] = {2, 4, 6, 9, 11, 13, 15, 17, 19};
constexpr WORD kTableBOrdinals[CQzkapaBinding::kTableBSize] = {1, 3, 5, 8, 10, 12, 14, 16, 18, 7, 20};
// Places of the called entries in their tables.
constexpr int kOpenKeyEntry = 1;     // ordinal 4, table A
constexpr int kQueryValueEntry = 4;  // ordinal 11, table A
constexpr int kCloseKeyEntry = 9;    // ordinal 7, table B

using OpenKeyProc = LONG(WINAPI*)(HKEY, LPCWSTR, DWORD, REGSAM, PHKEY);
using QueryValueProc = LONG(WINAPI*)(HKEY, LPCWSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD);
using CloseKeyProc = LONG(WINAPI*)(HKEY);

constinit CQzkapaBinding g_binding;
// Guards the binding's module, tables and the session count.
constinit SRWLOCK g_sessionLock = SRWLOCK_INIT;
LONG g_sessions = 0;

// An SRW lock is not recursive: a thread that holds it and asks again hangs. Bind and Release run
// under it and so must not take it themselves.
class SessionLock {
public:
    SessionLock() { AcquireSRWLockExclusive(&g_sessionLock); }
    ~SessionLock() { ReleaseSRWLockExclusive(&g_sessionLock); }
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;
};

}  // namespace

// The library file named by the driver's data file, in the driver's folder.
CRefString LocateQzkapa(const DriverFiles& files) {
    int slash = files.driverPath.ReverseFind(L'\\');
    CRefString folder = slash >= 0 ? files.driverPath.Left(slash) : CRefString();
    CRefString dataFile = files.dataFileEntry;
    // An entry that already has a backslash is taken as a path and left alone; a bare name is
    // looked for in the driver's folder.
    if (!dataFile.IsEmpty() && !wcschr(dataFile, L'\\') && !folder.IsEmpty()) dataFile = folder + L"\\" + dataFile;

    // Stays empty when the file, section or key is missing, and the default name is then used. The
    // call cuts a longer name to 63 characters.
    wchar_t value[64] = {};
    if (!dataFile.IsEmpty())
        GetPrivateProfileStringW(L"User Mode Printer Driver Information", kLibraryKey, L"", value, 64, dataFile);
    const wchar_t* name = value[0] ? value : kDefaultLibrary;
    return folder.IsEmpty() ? CRefString(name) : folder + L"\\" + name;
}

namespace {

wchar_t* HeapCopy(const wchar_t* text) {
    size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
    auto* copy = static_cast<wchar_t*>(HeapAlloc(GetProcessHeap(), 0, bytes));
    if (copy) memcpy(copy, text, bytes);
    return copy;
}

}  // namespace

CRefString LocateQzkapaByPrinter(const wchar_t* printerName) {
    DriverFiles files;
    if (!GetDriverFilesByPrinter(printerName, files)) files = DriverFiles();
    return LocateQzkapa(files);
}

CRefString LocateQzkapaByDriver(const wchar_t* driverName) {
    DriverFiles files;
    if (!GetDriverFilesByDriver(driverName, files, 2, true)) files = DriverFiles();
    return LocateQzkapa(files);
}

#ifndef _WIN64
CRefString LocateQzkapaByPrinterA(const char* printerName) {
    DriverFiles files;
    PrinterOwner printer;
    if (printerName && *printerName && OpenPrinterA(const_cast<char*>(printerName), printer.put(), nullptr)) {
        if (!GetDriverFilesByHandle(printer.get(), files)) files = DriverFiles();
    } else if (printerName && *printerName && IsWinNT()) {
        return LocateQzkapaByPrinter(CRefString(printerName));
    }
    return LocateQzkapa(files);
}
#endif

CQzkapaBinding& QzkapaBinding() { return g_binding; }

CQzkapaBinding::~CQzkapaBinding() { Release(); }

// All or nothing: one missing ordinal clears the whole table, so a first entry that is set proves
// the rest are too. TableABound and TableBBound rely on this.
bool CQzkapaBinding::BindTable(HMODULE module, const WORD* ordinals, int count, FARPROC* table) {
    for (int i = 0; i < count; ++i) {
        table[i] = GetProcAddress(module, MAKEINTRESOURCEA(ordinals[i]));
        if (!table[i]) {
            for (int j = 0; j < count; ++j) table[j] = nullptr;
            return false;
        }
    }
    return true;
}

void CQzkapaBinding::ClearTableA() {
    for (FARPROC& entry : m_tableA) entry = nullptr;
}

void CQzkapaBinding::ClearTableB() {
    for (FARPROC& entry : m_tableB) entry = nullptr;
}

CRefString CQzkapaBinding::Loadable(int mode, const wchar_t* name) {
    if (!name || !*name) return CRefString();
    CRefString path;
    if (mode == QZKAPA_BY_PRINTER)
        path = LocateQzkapaByPrinter(name);
    else if (mode == QZKAPA_BY_DRIVER)
        path = LocateQzkapaByDriver(name);
    // Only a full path is loaded: a bare name would be looked for along
    // the search order, the current folder among it.
    return !path.IsEmpty() && IsFullPath(path) && FileExists(path) ? path : CRefString();
}

// A module already held is kept, whatever name is asked for. True means only that the library is
// loaded: a table that did not bind shows up later as kNotBound from the calls that use it.
bool CQzkapaBinding::Bind(int mode, const wchar_t* name) {
    if (!m_module) {
        const CRefString path = Loadable(mode, name);
        if (!path.IsEmpty()) {
            m_module = LoadLibraryByFullPath(path);
            if (m_module) m_path = HeapCopy(path);
        }
        if (!m_module) {
            ClearTableA();
            return false;
        }
    }
    BindTable(m_module, kTableAOrdinals, kTableASize, m_tableA);
    BindTable(m_module, kTableBOrdinals, kTableBSize, m_tableB);
    return true;
}

// The tables go first so that no entry points into a library already freed. A repeated call finds
// null members and changes nothing, as when the destructor follows the last session's end.
void CQzkapaBinding::Release() {
    ClearTableB();
    ClearTableA();
    if (m_path) {
        HeapFree(GetProcessHeap(), 0, m_path);
        m_path = nullptr;
    }
    // By hand: the binding is one constant-initialised object of the
    // process (its constructor is constexpr), which an owner member would
    // not let it be.
    if (m_module) FreeLibrary(m_module);
    m_module = nullptr;
}

LONG CQzkapaBinding::OpenKey(HKEY root, const wchar_t* subkey, REGSAM access, HKEY* key) {
    auto proc = reinterpret_cast<OpenKeyProc>(m_tableA[kOpenKeyEntry]);
    return proc ? proc(root, subkey, 0, access, key) : kNotBound;
}

LONG CQzkapaBinding::QueryValue(HKEY key, const wchar_t* name, BYTE* data, DWORD* size) {
    auto proc = reinterpret_cast<QueryValueProc>(m_tableA[kQueryValueEntry]);
    return proc ? proc(key, name, nullptr, nullptr, data, size) : kNotBound;
}

LONG CQzkapaBinding::CloseKey(HKEY key) {
    auto proc = reinterpret_cast<CloseKeyProc>(m_tableB[kCloseKeyEntry]);
    return proc ? proc(key) : kNotBound;
}

int QzkapaSessionBegin(int mode, const wchar_t* name) {
    OSVERSIONINFOW version = GetOsVersion();
    if (version.dwPlatformId != VER_PLATFORM_WIN32_NT || version.dwMajorVersion < 5) return 0;
    // A session is this printer's or driver's own: one whose broker cannot
    // be loaded has none, whatever session another printer holds.
    if (CQzkapaBinding::Loadable(mode, name).IsEmpty()) return -1;
    SessionLock locked;
    if (g_sessions > 0) {
        ++g_sessions;
        return 1;
    }
    g_binding.Bind(mode, name);
    if (!g_binding.IsLoaded()) return -1;
    // Set only after the load succeeded, so a failed begin leaves the count at 0 and the next
    // begin tries again.
    g_sessions = 1;
    return 1;
}

void QzkapaSessionEnd() {
    SessionLock locked;
    if (g_sessions == 0) return;
    if (--g_sessions == 0) g_binding.Release();
}

// Only a snapshot: another thread may end the session once the lock is dropped. Code that goes on
// to use the session needs QzkapaSessionJoin, which tests and counts under one lock.
bool QzkapaSessionOpen() {
    SessionLock locked;
    return g_sessions > 0;
}

bool QzkapaSessionJoin() {
    SessionLock locked;
    if (g_sessions == 0) return false;
    ++g_sessions;
    return true;
}
