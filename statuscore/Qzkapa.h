// The registry broker: found next to a printer's driver, loaded by its full
// path and bound by ordinals, and the process-wide session during which the
// machine-wide registry holders read through it.
#pragma once
#include <windows.h>
#include "PrinterDriverInfo.h"
#include "RefString.h"

enum QzkapaMode { QZKAPA_BY_PRINTER = 1, QZKAPA_BY_DRIVER = 2 };

// Threads: one binding per process, shared by every export that opens a
// session on its own thread. The session is counted (QzkapaSessionBegin
// and QzkapaSessionEnd in pairs): the library is loaded by the first begin
// and freed at the last end, so an export ending on one thread never frees
// it under another one. The count, the module and the tables change only
// under the session lock; calls through the tables are made while the
// caller holds a count.
class CQzkapaBinding {
public:
    static constexpr int kTableASize = 9;
    static constexpr int kTableBSize = 11;
    // What a call through an entry that is not bound answers.
    static constexpr LONG kNotBound = 12;

    constexpr CQzkapaBinding() = default;
    ~CQzkapaBinding();
    CQzkapaBinding(const CQzkapaBinding&) = delete;
    CQzkapaBinding& operator=(const CQzkapaBinding&) = delete;

    // Loads the library for the printer or driver (once) and binds both
    // tables; true when the library is loaded. Under the session lock.
    bool Bind(int mode, const wchar_t* name);
    // The full path of the existing broker file of the printer or driver;
    // empty when there is none to load.
    static CRefString Loadable(int mode, const wchar_t* name);
    // Clears both tables and unloads what this binding loaded. Under the
    // session lock.
    void Release();

    bool IsLoaded() const { return m_module != nullptr; }
    bool TableABound() const { return m_tableA[0] != nullptr; }
    bool TableBBound() const { return m_tableB[0] != nullptr; }
    const wchar_t* LibraryPath() const { return m_path ? m_path : L""; }

    // Ordinals 4, 11 and 7; kNotBound without calling anything when the
    // entry is not bound.
    LONG OpenKey(HKEY root, const wchar_t* subkey, REGSAM access, HKEY* key);
    LONG QueryValue(HKEY key, const wchar_t* name, BYTE* data, DWORD* size);
    LONG CloseKey(HKEY key);

private:
    static bool BindTable(HMODULE module, const WORD* ordinals, int count, FARPROC* table);
    void ClearTableA();
    void ClearTableB();

    HMODULE m_module = nullptr;  // loaded by Bind, freed by Release
    wchar_t* m_path = nullptr;   // process heap
    FARPROC m_tableA[kTableASize] = {};
    FARPROC m_tableB[kTableBSize] = {};
};

CQzkapaBinding& QzkapaBinding();

// 1 session open (or already open; counted either way), 0 platform before
// NT 5.0 (reads go straight to the registry), -1 the library of that
// printer or driver could not be loaded, also while another's session is
// open. Only a begin that answered 1 is ended. An open session is joined:
// its broker serves the reads of every holder (one binding per process).
int QzkapaSessionBegin(int mode, const wchar_t* name);
void QzkapaSessionEnd();
bool QzkapaSessionOpen();
// Counts one more holder of a session that is open, as a begin would;
// false (nothing counted) when none is.
bool QzkapaSessionJoin();

// A session for the length of a scope, ended only when its begin counted.
class QzkapaSession {
public:
    QzkapaSession(int mode, const wchar_t* name) : m_result(QzkapaSessionBegin(mode, name)) {}
    ~QzkapaSession() {
        if (m_result == 1) QzkapaSessionEnd();
    }
    QzkapaSession(const QzkapaSession&) = delete;
    QzkapaSession& operator=(const QzkapaSession&) = delete;
    int Result() const { return m_result; }

private:
    int m_result;
};

// Where the broker library of a printer's or a driver's files lies; a bare
// file name when the driver folder is not known.
CRefString LocateQzkapa(const DriverFiles& files);
CRefString LocateQzkapaByPrinter(const wchar_t* printerName);
CRefString LocateQzkapaByDriver(const wchar_t* driverName);
#ifndef _WIN64
CRefString LocateQzkapaByPrinterA(const char* printerName);
#endif
