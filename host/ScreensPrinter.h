// The demo printer as the status library's windows see it in the
// pictures: installed as its setup would, the simulated printer answering
// from a script of the pictures, the printer information set; the
// current resource module is left as the screens loaded it.
#pragma once
#include <windows.h>

#include <string>

#include "statuscore/BaseInfo.h"

// A file of the temporary folder, and a whole file written from bytes.
std::wstring ScreensTempFile(const wchar_t* name);
bool WriteScreensFile(const std::wstring& path, const std::string& bytes);

// Sets an environment variable while it lives.
class ScreensVariable {
public:
    ScreensVariable(const wchar_t* name, const wchar_t* value) : m_name(name) { SetEnvironmentVariableW(name, value); }
    ~ScreensVariable() { SetEnvironmentVariableW(m_name, nullptr); }
    ScreensVariable(const ScreensVariable&) = delete;
    ScreensVariable& operator=(const ScreensVariable&) = delete;

private:
    const wchar_t* m_name;
};

class ScreensPrinter {
public:
    // The simulated printer's script, written to a file of that name.
    ScreensPrinter(const char* script, const wchar_t* scriptName);
    ~ScreensPrinter();
    ScreensPrinter(const ScreensPrinter&) = delete;
    ScreensPrinter& operator=(const ScreensPrinter&) = delete;

    bool Ready() const { return m_ready; }
    const PrinterInfoSnapshot& Info() const { return m_info; }

private:
    std::wstring m_script;
    HMODULE m_resources;
    bool m_ready = false;
    PrinterInfoSnapshot m_info;
};
