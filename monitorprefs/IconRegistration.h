// The icon program of a printer (the tray launcher, named per driver by the
// setup data): its start-up entry in the user's run list with its argument
// file, its start now, the dialog that asks whether to register it, and its
// registration for every printer of a driver that belongs to the calling
// program. Everything runs on the caller's thread; nothing is reported to
// the user beyond the dialog.
#pragma once
#include <windows.h>

#include "statusui/AnimIcon.h"
#include "statusui/DialogBase.h"

extern const wchar_t kRunKeyPath[];  // "software\Microsoft\Windows\CurrentVersion\Run"

// 1 when the icon program was started for the printer: state 1 to show its
// icon, any other state to take it away. Its argument file is removed when
// the start fails.
int StartTrayIconExe(int state, const wchar_t* printerName, const wchar_t* driverName, const wchar_t* portName,
                     const wchar_t* modelId);
// State 1 writes the printer's start-up entry (a new argument file; the
// previous entry's file deleted), any other state deletes it. Without an
// icon program nothing is written. 1 always.
int RegStartupEntry(int state, const wchar_t* printerName, const wchar_t* driverName, const wchar_t* portName,
                    const wchar_t* modelId);
// The entry for StartCallingIcon: the icon program the driver's setup data
// names, a switch text of its own; the previous entry's file stays.
// Without that program nothing is written.
void RegStartupEntry(const wchar_t* printerName, const wchar_t* driverName, const wchar_t* portName,
                     const wchar_t* modelId);
// Registers and starts the icon program for the printers of the driver
// that belong to the calling program (only the named one when a name is
// given). 1 when they were processed, 0 when no model id can be had or a
// matching printer's tray-icon state cannot be read.
int StartCallingIcon(const wchar_t* printerOption, const wchar_t* driverName, const wchar_t* modelId);
// 1 when the icon program was started with a new argument file; without a
// program (a full path to an existing file), a written file or a start, 0
// and no file is left behind.
int ExecuteIcon(const wchar_t* printerName, const wchar_t* driverName, const wchar_t* modelId, DWORD trayIconState);
// 1 with the icon program the setup data names ("QZ_SICN"), else 0 and empty.
int GetIconPath(const wchar_t* driverName, wchar_t* path, const wchar_t* printerName);

// The question whether the icon program is to be registered: template 145,
// an animation of two pictures and a text.
class CEntryIconDlg : public CDialogBase {
public:
    static constexpr UINT kTemplate = 145;
    static constexpr int kItemAnimation = 245;
    static constexpr int kItemText = 246;
    static constexpr UINT kTextString = 247;
    static constexpr int kFrameWidth = 105;
    static constexpr int kFrameHeight = 80;
    static constexpr UINT kFramePeriod = 1000;

    CEntryIconDlg() : CDialogBase(kTemplate) {}
    ~CEntryIconDlg() override;

    INT_PTR DoModal() override;
    INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void PreInitDialog(HWND window, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog();

    // 1 while a registration dialog of the printer is open in any process.
    static int MultiEntryIconDlgCheck(const wchar_t* printerName);
    // 1 with a new mutex that marks the printer's dialog as open; 0 when one
    // is open already, no output was given or the mutex cannot be made.
    static int CreateMutex(const wchar_t* printerName, HANDLE* mutex);

    CAnimIcon m_animation;
    CWndItem m_text;
    int m_nFrames = 0;
    UINT m_frameIds[2] = {};
    HMODULE m_hBitmapModule = nullptr;  // of the pictures; null: the resource module
};
