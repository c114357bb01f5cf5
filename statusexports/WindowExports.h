// The status library's exports that run the monitoring preferences, the
// question whether to register the icon program, the driver's printing
// preferences and the icon program's registration, as the tray launcher and
// other programs of the printer software call them by name. Texts are
// UTF-16; every export uses the Windows API calling convention. The window
// exports return when their window has closed.
#pragma once
#include <windows.h>

extern "C" {

// 0 OK, 1 Cancel (also when monitoring is off for the printer or its
// information is unusable), -3 the dialog failed, -1 its resource library
// did not load. Empty profile and resource texts are the printer's own.
int WINAPI PrStartPreference(const wchar_t* printerName, const wchar_t* driverName, const wchar_t* portName,
                             const wchar_t* modelId, const wchar_t* profile, const wchar_t* resourceLibrary);
// Asks whether the icon program is to be registered: yes writes its
// start-up entry and starts it, no switches the printer's tray icon off.
// 0 after the question; -1 when it could not be asked (also while another
// process asks for the printer).
int WINAPI PrEntryIconDlg(const wchar_t* printerName, const wchar_t* driverName, const wchar_t* portName,
                          const wchar_t* modelId);
// The driver's printing preferences, stored as the printer's default when
// confirmed, for the driver's ordering program. 1 after them; 0 at once
// while they are open for the printer in any process.
int WINAPI PrDocumentProperties(const wchar_t* printerName);
// Registers and starts the icon program for the calling program's printers
// of the driver (or the one named), one caller at a time across processes;
// a caller that waited kIconInstallWaitLimit for another one registers
// nothing. 1.
int WINAPI PrIconInstall(const wchar_t* printerName, const wchar_t* driverName, const wchar_t* modelId);

}  // extern "C"

constexpr DWORD kIconInstallWaitLimit = 2 * 60 * 1000;
// Tests shorten the wait; 0 restores the limit above.
void SetIconInstallWaitLimit(DWORD milliseconds);
