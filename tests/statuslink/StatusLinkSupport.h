// Replies, holders and the demo printer's driver folder for the tests of
// the status-monitor link and the printer-state holder.
#pragma once
#include <windows.h>
#include <winspool.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "driverentry/PrinterState.h"
#include "tests/common/SettingsSupport.h"

using Bytes = std::vector<BYTE>;

// "@BDC ST2", CR LF, the fields' 16-bit length and the fields.
Bytes BinaryReply(std::initializer_list<int> fields);
// "@BDC ST", CR LF, the fields and a form feed.
Bytes TextReply(const std::string& fields);

// The demo model's variant as the tests give it: four channels, two rows.
PrinterVariant TestVariant();

// A holder without a printer whose reply the test sets; the reply's parse.
struct ParsedHolder {
    std::unique_ptr<CPrinterState> holder;
    int result = -2;
    CPrinterState* operator->() const { return holder.get(); }
};
ParsedHolder Parse(const Bytes& reply, const PrinterVariant* variant = nullptr);

// The demo printer's settings object, for the holder and the commands.
Settings& DemoSettings();

// A file of the demo printer's driver folder placed for a test and removed
// at its end.
class DriverFolderFile {
public:
    DriverFolderFile(const std::wstring& builtName, const std::wstring& placedName);
    ~DriverFolderFile();
    const std::wstring& path() const { return m_path; }

private:
    std::wstring m_path;
};

// The folder of the test program (with its trailing backslash).
std::wstring BuiltFolder();

// An environment variable of the test process for the life of the object.
class ScopedVariable {
public:
    ScopedVariable(const wchar_t* name, const std::wstring& value);
    ~ScopedVariable();

private:
    std::wstring m_name;
};
