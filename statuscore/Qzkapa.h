// The registry broker: found next to a printer's driver, loaded by its full
// path and bound by ordinals, and the process-wide session during which the
// machine-wide registry holders read through it.
#pragma once
#include <windows.h>
#include "PrinterDriverInfo.h"
#include "RefString.h"

enum QzkapaMode { QZKAPA_BY_PRINTER = 1, QZKAPA_BY_DRIVER = 2 };

// Threads: bound and its session opened by an export on the caller's
// thread before it starts any worker; workers only call through it.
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
    // tables; true when the library is loaded.
    bool Bind(int mode, const wchar_t* name);
    // Clears both tables, unloads what this binding loaded, ends the session.
    void Release();

    bool IsLoaded() const { return m_module != nullptr; }
    bool TableABound() const { return m_tableA[0] != nullptr; }
    bool TableBBound() const { return m_tableB[0] != nullptr; }
    const wchar_t* LibraryPath() const { return m_path ? m_path : L""; }

    bool InSession() const { return m_session != 0; }
    void StartSession() { m_session = 1; }

    // Ordinals 4, 11 and 7; kNotBound without calling anything when the
    // entry is not bound.
    LONG OpenKey(HKEY root, const wchar_t* subkey, REGSAM access, HKEY* key);
    LONG QueryValue(HKEY key, const wchar_t* name, BYTE* data, DWORD* size);
    LONG CloseKey(HKEY key);

private:
    static bool BindTable(HMODULE module, const WORD* ordinals, int count, FARPROC* table);
    void ClearTableA();
    void ClearTableB();

    HMODULE m_module = nullptr;
    wchar_t* m_path = nullptr;  // process heap
    bool m_loadedHere = false;
    FARPROC m_tableA[kTableASize] = {};
    FARPROC m_tableB[kTableBSize] = {};
    int m_session = 0;
};

CQzkapaBinding& QzkapaBinding();

// 1 session open (or already open), 0 platform before NT 5.0 (reads go
// straight to the registry), -1 the library could not be loaded.
int QzkapaSessionBegin(int mode, const wchar_t* name);
void QzkapaSessionEnd();
bool QzkapaSessionOpen();

// Where the broker library of a printer's or a driver's files lies; a bare
// file name when the driver folder is not known.
CRefString LocateQzkapa(const DriverFiles& files);
CRefString LocateQzkapaByPrinter(const wchar_t* printerName);
CRefString LocateQzkapaByDriver(const wchar_t* driverName);
#ifndef _WIN64
CRefString LocateQzkapaByPrinterA(const char* printerName);
#endif
