// What the tests and qzhost tray watch a launcher process by: its line log,
// and the answer its printer opens get (and those of the test's own
// process).
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "statuscore/PrinterDriverInfo.h"

// The launcher's line log as its processes write it: the user's switch
// "QZ_SIC" set and the log's folder in the common application-data folder
// made while the object lives, then both taken away with the file. Its
// lines are read per process, without their prefix.
class LauncherLog {
public:
    LauncherLog();
    ~LauncherLog();
    LauncherLog(const LauncherLog&) = delete;
    LauncherLog& operator=(const LauncherLog&) = delete;

    // The lines of one launcher process, without process and time.
    std::vector<std::string> Bodies(DWORD processId) const;
    // Its lines that begin with the text.
    size_t Count(DWORD processId, const char* wanted) const;
    // Waits until it has written `count` such lines; false after the bound.
    bool WaitFor(DWORD processId, const char* wanted, size_t count = 1, DWORD boundMs = 30000) const;
    // Every line, with process and time, for a failure's message.
    std::string Text() const;

private:
    std::wstring m_vexor;
    std::wstring m_path;
    bool m_madeVexor = false;
    bool m_madeQtm = false;
};

// The fault of the printer open (kPrinterOpenFaultVariable): a file of the
// temporary folder named in this process's environment while the object
// lives, so that this process and the programs it starts meanwhile read
// it at each open.
// Empty, the print system answers; with an error number, every open fails
// with it.
class PrinterOpenFault {
public:
    PrinterOpenFault();
    ~PrinterOpenFault();
    PrinterOpenFault(const PrinterOpenFault&) = delete;
    PrinterOpenFault& operator=(const PrinterOpenFault&) = delete;

    // 0 lets the print system answer again.
    bool Set(DWORD error) const;

private:
    std::wstring m_path;
};
