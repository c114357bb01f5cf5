// The launcher's start: the command line and its argument files, the
// registry broker, the printer check and the hand-over to the main window;
// and the clean-up of the launcher's start-up entry.
#pragma once
#include <windows.h>

#include "MainFrame.h"

class CTrayIconApp {
public:
    CTrayIconApp() = default;
    ~CTrayIconApp();
    CTrayIconApp(const CTrayIconApp&) = delete;
    CTrayIconApp& operator=(const CTrayIconApp&) = delete;

    // 1 to run the message loop, 0 to end the process.
    BOOL InitInstance(const wchar_t* commandLine, HINSTANCE instance);
    // The window object once start-up made it.
    CMainFrame* Frame() const { return m_frame; }
    // Ends the broker session when start-up's begin counted one: another
    // holder's stays open.
    void EndSession();

    // Removes the launcher's start-up entry: the value named after the
    // printer, or without a printer the first whose own argument file
    // (StartupEntryFile) is that file, case ignored.
    static void DeleteStartupReg(const wchar_t* printerName, const wchar_t* argumentFile);
    // Deletes the argument file that the start-up entry of that name
    // names after "/FU", when it is one of the package's own.
    static void DelOldIconRegFile(const wchar_t* valueName);

    // How long start-up waits before it looks at the shared printer map:
    // after a machine-wide logon start, and after another launcher's
    // window was seen.
    static constexpr DWORD kMachineStartWait = 2000;
    static constexpr DWORD kFirstWait = 100;
    static constexpr DWORD kOtherLauncherWait = 1500;

private:
    CMainFrame* m_frame = nullptr;
    bool m_holdsSession = false;
};

// The program: log, start-up, message loop, broker released; the exit
// code.
int RunTrayLauncher(HINSTANCE instance, const wchar_t* commandLine);
