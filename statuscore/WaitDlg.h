// The small dialog shown while the status agent is switched on or off,
// through the agent-control library or the communication library's setting
// program. A plain dialog of the status resource library (template 111).
#pragma once
#include <windows.h>
#include "BiDirectional.h"
#include "base/Owners.h"

// Posted to the dialog by the setting program, and by the agent worker
// (wParam the operation, lParam its result).
constexpr UINT WM_VQAPISETUP_RESULT = WM_USER + 10;
constexpr UINT WM_AGENTCONTROL_RESULT = WM_USER + 11;

constexpr WORD kWaitDialogTemplate = 111;
constexpr int kWaitDialogText = 222;
constexpr UINT kWaitCaptionString = 1360;
constexpr UINT kWaitTextString = 3003;
// The first timer starts the switch; the second ends a wait for a reply
// that never comes.
constexpr UINT_PTR kWaitStartTimer = 1;
constexpr UINT kWaitStartDelay = 100;
constexpr UINT_PTR kWaitReplyTimer = 10;
constexpr UINT kWaitReplyLimit = 10000;

extern const wchar_t kVqApiInfoKey[];  // "Software\VEXOR\VQAPIInfo"
extern const wchar_t kVqApiSetProgram[];  // "vqapiset.exe"

// Lives on the stack of the preferences dialog's thread; the dialog runs
// modally on that thread. Its agent control has a worker of its own.
class CWaitDlg {
public:
    // Loads the resource library (none for a null or empty path) and
    // initialises the agent control.
    CWaitDlg(const wchar_t* driverName, const wchar_t* printerName, const wchar_t* resourcePath, HWND owner);
    // Waits (bounded) for a running agent operation, frees the library.
    virtual ~CWaitDlg();
    CWaitDlg(const CWaitDlg&) = delete;
    CWaitDlg& operator=(const CWaitDlg&) = delete;

    virtual BOOL OnInitDialog();

    // Mode 1 on, 0 off, any other installs only: 1 when the switch was
    // started and a reply will follow.
    int SetSAgentEx(int mode);
    // Non-zero when the setting program was started.
    int RunVqApiSet(int on);
    // The setting program and its arguments, or false when the folder is
    // not known or a text does not fit.
    bool BuildVqApiSetCommand(int on, wchar_t* program, wchar_t* arguments);

    // The resource library holds the dialog's template.
    bool HasTemplate() const;
    // Runs the template modally; IDCANCEL when it closed, -1 when it could
    // not run.
    INT_PTR DoModal();

    void SetMode(int mode) { m_mode = mode; }
    int GetMode() const { return m_mode; }
    int GetResult() const { return m_result; }
    HMODULE GetModule() const { return m_module.get(); }
    HWND GetWindow() const { return m_hWnd; }
    CSAgentCtrl& AgentControl() { return m_agent; }

    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    void OnTimer(UINT_PTR timer);
    void KillRunningTimer();

    HWND m_hWnd = nullptr;
    HWND m_owner;
    ModuleOwner m_module;
    int m_result = 0;
    UINT_PTR m_timer = 0;
    int m_pending = 0;
    int m_mode = 0;
    wchar_t m_driverName[MAX_PATH] = {};
    wchar_t m_printerName[MAX_PATH] = {};
    CSAgentCtrl m_agent;
};
