/*
 * Shows a small modal dialog while the status agent is switched on or off. DoModal passes the
 * object to DialogProc, OnInitDialog arms a short timer, and its tick makes OnTimer call
 * SetSAgentEx. That uses the agent control if its library is loaded and otherwise starts the
 * setting program. A reply message, a failed start or the second timer then closes the dialog, and
 * GetResult tells whether the switch was started, not whether it succeeded.
 */
#include "WaitDlg.h"
#include "FuncTrace.h"
#include "RegKey.h"
#include "StatusHelpers.h"
#include <cwchar>

const wchar_t kVqApiInfoKey[] = L"Software\\VEXOR\\VQAPIInfo";
const wchar_t kVqApiSetProgram[] = L"vqapiset.exe";

namespace {

// 520 bytes are 260 two-byte characters, as many as a MAX_PATH buffer holds.
constexpr DWORD kInstallDirBytes = 520;

// wcsncpy writes no terminator when it cuts a long text, so the last element is set by hand. A
// null text leaves out unchanged.
void CopyName(wchar_t* out, const wchar_t* text) {
    if (!text) return;
    wcsncpy(out, text, MAX_PATH - 1);
    out[MAX_PATH - 1] = 0;
}

}  // namespace

CWaitDlg::CWaitDlg(const wchar_t* driverName, const wchar_t* printerName, const wchar_t* resourcePath, HWND owner)
    : m_owner(owner) {
    CFuncTrace trace(L"CWaitDlg::CWaitDlg");
    CopyName(m_driverName, driverName);
    CopyName(m_printerName, printerName);
    // Loaded for its resources only, without running its code. If this fails, HasTemplate is false
    // and DoModal returns -1.
    if (HasText(resourcePath))
        m_module.reset(
            LoadLibraryExW(resourcePath, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    m_agent.Init(m_driverName, m_printerName);
}

CWaitDlg::~CWaitDlg() = default;

bool CWaitDlg::HasTemplate() const {
    return m_module &&
           FindResourceW(m_module.get(), MAKEINTRESOURCEW(kWaitDialogTemplate), MAKEINTRESOURCEW(5)) != nullptr;
}

INT_PTR CWaitDlg::DoModal() {
    if (!HasTemplate()) return -1;
    return DialogBoxParamW(m_module.get(), MAKEINTRESOURCEW(kWaitDialogTemplate), m_owner, DialogProc,
                           reinterpret_cast<LPARAM>(this));
}

BOOL CWaitDlg::OnInitDialog() {
    CFuncTrace trace(L"CWaitDlg::OnInitDialog");
    if (HMENU menu = GetSystemMenu(m_hWnd, FALSE)) {
        // Close is disabled but keeps its look; Minimize is greyed.
        EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_DISABLED);
        EnableMenuItem(menu, SC_MINIMIZE, MF_BYCOMMAND | MF_GRAYED);
    }
    SetWindowLongPtrW(m_hWnd, GWL_STYLE, GetWindowLongPtrW(m_hWnd, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_MINIMIZEBOX));
    wchar_t text[MAX_PATH] = {};
    if (LoadStringW(m_module.get(), kWaitCaptionString, text, MAX_PATH) > 0) SetWindowTextW(m_hWnd, text);
    text[0] = 0;
    if (LoadStringW(m_module.get(), kWaitTextString, text, MAX_PATH) > 0)
        SetDlgItemTextW(m_hWnd, kWaitDialogText, text);
    // The switch waits for the timer, so this handler returns first and the dialog can appear
    // before the work starts.
    m_pending = 1;
    m_timer = SetTimer(m_hWnd, kWaitStartTimer, kWaitStartDelay, nullptr);
    return TRUE;
}

void CWaitDlg::KillRunningTimer() {
    if (m_timer) KillTimer(m_hWnd, m_timer);
    m_timer = 0;
}

// Windows timers repeat, so each is killed on its first tick. On the first call m_pending goes
// from 1 to 0 and a started switch arms the reply timer; on the second, m_pending is 0 and the
// dialog closes.
void CWaitDlg::OnTimer(UINT_PTR timer) {
    KillTimer(m_hWnd, timer);
    m_timer = 0;
    if (m_pending) {
        m_pending = 0;
        m_result = SetSAgentEx(m_mode);
        if (m_result != 0) {
            m_timer = SetTimer(m_hWnd, kWaitReplyTimer, kWaitReplyLimit, nullptr);
            return;
        }
    }
    PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
}

INT_PTR CALLBACK CWaitDlg::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until WM_INITDIALOG stores the pointer; some messages arrive earlier, hence the checks
    // below.
    CWaitDlg* self = reinterpret_cast<CWaitDlg*>(GetWindowLongPtrW(window, DWLP_USER));
    switch (message) {
        case WM_INITDIALOG:
            self = reinterpret_cast<CWaitDlg*>(lParam);
            SetWindowLongPtrW(window, DWLP_USER, lParam);
            self->m_hWnd = window;
            return self->OnInitDialog();
        case WM_TIMER:
            if (self) self->OnTimer(static_cast<UINT_PTR>(wParam));
            return TRUE;
        case WM_VQAPISETUP_RESULT:
        case WM_AGENTCONTROL_RESULT:
            if (self) {
                self->KillRunningTimer();
                PostMessageW(window, WM_CLOSE, 0, 0);
            }
            return TRUE;
        case WM_CLOSE:
            EndDialog(window, IDCANCEL);
            return TRUE;
        case WM_DESTROY:
            if (self) {
                // Must precede clearing m_hWnd, which KillTimer needs.
                self->KillRunningTimer();
                self->m_hWnd = nullptr;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

int CWaitDlg::SetSAgentEx(int mode) {
    CFuncTrace trace(L"CWaitDlg::SetSAgentEx");
    trace.Print(L"Mode : %d\n", mode);
    if (m_agent.IsLoaded()) {
        const int operation = mode == 0 ? kSAgentUninstall : mode == 1 ? kSAgentStart : kSAgentInstall;
        // Without a window there is nowhere to send a reply, so message 0 is passed.
        const UINT reply = m_hWnd ? WM_AGENTCONTROL_RESULT : 0;
        return m_agent.Run(operation, m_hWnd, reply) == 0 ? 1 : 0;
    }
    if (mode == 0) return RunVqApiSet(0);
    if (mode == 1) return RunVqApiSet(1);
    return 0;
}

bool CWaitDlg::BuildVqApiSetCommand(int on, wchar_t* program, wchar_t* arguments) {
    RegKeyWrapper info(HKEY_LOCAL_MACHINE, kVqApiInfoKey, FALSE, KEY_READ);
    CRefString folder = info.QueryString(L"InstallDir", L"", kInstallDirBytes);
    if (folder.IsEmpty()) return false;
    if (folder[folder.GetLength() - 1] != L'\\') folder += L"\\";
    const CRefString path = folder + kVqApiSetProgram;
    if (!CopyText(program, MAX_PATH, path)) return false;
    CRefString line;
    // The window and message tell the program where to reply, in hexadecimal: window 0x1a2b gives
    // /Ret=WM:1a2b;40a, as WM_USER + 10 is 0x40a. Window handles have 32 significant bits, so the
    // cast loses nothing.
    line.Format(L"/Act=Ch /VQP=A:NC /Ret=WM:%x;%x %s", static_cast<unsigned>(reinterpret_cast<UINT_PTR>(m_hWnd)),
                WM_VQAPISETUP_RESULT, on ? L" /Agt=On" : L" /Agt=Off");
    return CopyText(arguments, MAX_PATH, line) != FALSE;
}

int CWaitDlg::RunVqApiSet(int on) {
    CFuncTrace trace(L"CWaitDlg::RunVqApiSet");
    wchar_t program[MAX_PATH] = {};
    wchar_t arguments[MAX_PATH] = {};
    if (!BuildVqApiSetCommand(on, program, arguments)) return 0;
    trace.Print(L"CommandLine : %s\n", ProgramCommandLine(program, arguments).GetString());
    return RunProgram(program, arguments) ? 1 : 0;
}
