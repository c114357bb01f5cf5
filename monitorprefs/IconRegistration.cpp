/*
 * Builds the command line of a printer's icon program and either stores it in the user's run list
 * or starts it at once. The arguments go into a file that the command line names with /FU; only
 * StartTrayIconExe falls back to plain switches when the file cannot be written. StartCallingIcon
 * ties the steps together: it settles the printer name and model id, walks the installed printers,
 * and registers and starts the program for each match. A file whose program was started is left in
 * place, because the new process is given nothing but its path. The dialog at the end marks itself
 * as open with a named mutex, which the check looks for.
 */
#include "IconRegistration.h"

#include <winspool.h>

#include <cwchar>
#include <memory>
#include <new>

#include "base/Owners.h"
#include "base/ProgramTrust.h"
#include "consumables/InkMonitor.h"
#include "consumables/OrderingEntries.h"
#include "statuscore/ArgFile.h"
#include "statuscore/Configuration.h"
#include "statuscore/FuncTrace.h"
#include "statuscore/RegKey.h"
#include "statuscore/SetupData.h"
#include "statuscore/StatusHelpers.h"
#include "statuscore/StatusValues.h"
#include "statusui/MonitoredPrinters.h"

const wchar_t kRunKeyPath[] = L"software\\Microsoft\\Windows\\CurrentVersion\\Run";

namespace {

// Longest command text in characters, without its terminator. With it that is 520 wide characters,
// the 1040 bytes of kRunValueBytes.
constexpr int kCommandChars = 519;
constexpr int kPathChars = MAX_PATH - 1;
constexpr DWORD kRunValueBytes = 1040;
constexpr wchar_t kEntryMutexFormat[] = L"ENTRY_ICON_DLG_MUOBJNAME_%s";

// Null becomes empty text, so that wcslen, the comparisons and the %s formats below never get a
// null pointer.
const wchar_t* Safe(const wchar_t* text) { return text ? text : L""; }
int Length(const wchar_t* text) { return static_cast<int>(wcslen(Safe(text))); }

// The run list's value of a printer: its name, else its port.
const wchar_t* EntryName(const wchar_t* printerName, const wchar_t* portName) {
    return HasText(printerName) ? printerName : Safe(portName);
}

// The buffer starts zeroed, so a lookup that writes nothing gives an empty path.
CRefString IconProgram(const wchar_t* driverName, const wchar_t* modelId, const wchar_t* printerName) {
    wchar_t program[MAX_PATH] = {};
    GetDriverFilePath(program, MAX_PATH, L"QZ_SICN", L"QZSICN01.EXE", driverName, modelId, printerName);
    return program;
}

// The icon program the setup data names for the driver's printers, when it
// can be started as it stands; else empty.
CRefString NamedIconProgram(const wchar_t* driverName, const wchar_t* printerName) {
    wchar_t program[MAX_PATH] = {};
    if (!GetIconPath(driverName, program, printerName) || !IsStartableProgram(program)) return CRefString();
    return program;
}

// A printer's mutex name; a share path's backslashes would make it a path.
CRefString EntryMutexName(const wchar_t* printerName) {
    // The check and the creation must both take the name from here, or the check would miss an
    // open dialog.
    CRefString name;
    name.Format(kEntryMutexFormat, ReplaceBackslashes(printerName).GetString());
    return name;
}

}  // namespace

int StartTrayIconExe(int state, const wchar_t* printerName, const wchar_t* driverName, const wchar_t* portName,
                     const wchar_t* modelId) {
    CFuncTrace trace(L"StartTrayIconExe");
    const CRefString program = IconProgram(driverName, modelId, printerName);
    ArgFile file;
    // Set before WriteFor, so that it is in place when the file is written; the plain switches say
    // the same with /R.
    file.m_fRemove = state != 1;
    const BOOL written = file.WriteFor(printerName, portName, modelId);
    CRefString arguments;
    if (written) {
        // The full path: a name alone would be looked for where the launcher
        // started, a folder another user may fill.
        arguments.Format(L"/FU \"%s\"", file.GetFilePath().GetString());
    } else {
        // Each number is the length of the quoted text after it. Printer "Ink" on port "USB001"
        // with model "7" and state 0 gives /P3 "Ink" /O6 "USB001" /M1 "7" and then /R.
        arguments.Format(L"/P%d \"%s\" /O%d \"%s\" /M%d \"%s\" %s", Length(printerName), Safe(printerName),
                         Length(portName), Safe(portName), Length(modelId), Safe(modelId), state != 1 ? L" /R" : L"");
    }
    trace.Print(L"Command : %s %s\n", program.GetString(), arguments.GetString());
    // The 1 is the space between program and arguments: a program path of 60 characters leaves 458
    // for the arguments.
    const bool fits = program.GetLength() + 1 + arguments.GetLength() <= kCommandChars;
    if (fits && RunProgram(program, arguments)) return 1;
    if (written) file.Remove(file.GetFilePath());
    return 0;
}

// The program is tested before anything is deleted, so with state 1 and no startable program the
// previous entry and its file stay as they are.
int RegStartupEntry(int state, const wchar_t* printerName, const wchar_t* driverName, const wchar_t* portName,
                    const wchar_t* modelId) {
    CFuncTrace trace(L"RegStartupEntry");
    const wchar_t* valueName = EntryName(printerName, portName);
    const CRefString program = state == 1 ? IconProgram(driverName, modelId, printerName) : CRefString();
    // An entry without its program would start nothing at logon.
    if (state == 1 && !IsStartableProgram(program)) return 1;
    // It is told only the value's name, so it has to run before the new text replaces the old one,
    // which names the previous argument file.
    DelOldIconRegFile(HKEY_CURRENT_USER, kRunKeyPath, valueName);
    if (state == 1) {
        ArgFile file;
        CRefString text;
        if (file.WriteFor(printerName, portName, modelId)) {
            text = StartupEntryText(program, file.GetFilePath());
            // A text over the limit is given up together with its file, so that no file stays
            // behind that no entry names.
            if (text.GetLength() > kCommandChars) {
                file.Remove(file.GetFilePath());
                text.Empty();
            }
        }
        RegKeyWrapper run(HKEY_CURRENT_USER, kRunKeyPath, FALSE, KEY_ALL_ACCESS);
        if (run.IsOpen()) run.SetString(valueName, text);
        trace.Print(L"Entry : %s\n", text.GetString());
        return 1;
    }
    RegKeyWrapper run(HKEY_CURRENT_USER, kRunKeyPath, FALSE, KEY_ALL_ACCESS);
    if (!run.IsOpen()) return 1;
    // A missing value reads as the empty default, and then there is nothing to delete.
    if (!run.QueryString(valueName, L"", kRunValueBytes - sizeof(wchar_t)).IsEmpty())
        RegDeleteValueW(run.GetKey(), valueName);
    return 1;
}

// Chosen over the other overload by the missing state: this one only ever adds an entry. Its
// switches stand on separate lines, and /M carries no length.
void RegStartupEntry(const wchar_t* printerName, const wchar_t* driverName, const wchar_t* portName,
                     const wchar_t* modelId) {
    CFuncTrace trace(L"RegStartupEntry");
    const CRefString program = NamedIconProgram(driverName, printerName);
    if (program.IsEmpty()) return;
    CRefString switches;
    switches.Format(L"/P%d \"%s\"\n/O%d \"%s\"\n/M \"%s\"", Length(printerName), Safe(printerName),
                    Length(portName), Safe(portName), Safe(modelId));
    if (switches.GetLength() > kPathChars) return;
    TempParamFile file;
    DWORD written = 0;
    // The size is in bytes and includes the terminator: 100 characters make 202 bytes.
    if (!file.Write(switches.GetString(), static_cast<DWORD>((switches.GetLength() + 1) * sizeof(wchar_t)), &written))
        return;
    if (Length(file.GetFileName()) > kPathChars) return;
    const CRefString text = StartupEntryText(program, file.GetFileName());
    RegKeyWrapper run;
    // A 32-bit process on 64-bit Windows asks for the 64-bit view of the registry.
    run.Create(HKEY_CURRENT_USER, kRunKeyPath, KEY_ALL_ACCESS | (IsWow64() ? KEY_WOW64_64KEY : 0));
    if (run.IsOpen()) run.SetString(EntryName(printerName, portName), text);
}

// `path` must hold MAX_PATH characters. It is emptied first, so each later failure leaves an empty
// text, and an empty setting counts as no program.
int GetIconPath(const wchar_t* driverName, wchar_t* path, const wchar_t* printerName) {
    if (!path) return 0;
    path[0] = 0;
    const CRefString key = QtmDriverKey(driverName);
    if (key.GetLength() > kPathChars) return 0;
    CDatReader reader;
    const CRefString program = reader.GetPrivateRegString(Safe(printerName), key, L"QZ_SICN");
    return CopyText(path, MAX_PATH, program) && path[0] ? 1 : 0;
}

int ExecuteIcon(const wchar_t* printerName, const wchar_t* driverName, const wchar_t* modelId, DWORD trayIconState) {
    CFuncTrace trace(L"ExecuteIcon");
    // The program first: without one no argument file is left behind.
    const CRefString program = NamedIconProgram(driverName, printerName);
    if (program.IsEmpty()) return 0;
    CRefString switches;
    // Only state 0 adds /R here, while StartTrayIconExe adds it for every state but 1. Printer
    // "Ink", model "7" and state 0 give the lines /P3 "Ink", /M1 "7", /R and /I.
    switches.Format(L"/P%d \"%s\"\n/M%d \"%s\"\n%s/I\n", Length(printerName), Safe(printerName), Length(modelId),
                    Safe(modelId), trayIconState == 0 ? L"/R\n" : L"");
    TempParamFile file;
    DWORD written = 0;
    if (!file.Write(switches.GetString(), static_cast<DWORD>((switches.GetLength() + 1) * sizeof(wchar_t)), &written)) {
        trace.Print(L"Argument file not written\n");
        return 0;
    }
    CRefString arguments;
    arguments.Format(L"/FU \"%s\"", file.GetFileName());
    trace.Print(L"Command : %s\n", ProgramCommandLine(program, arguments).GetString());
    if (RunProgram(program, arguments)) return 1;
    file.Delete();
    return 0;
}

int StartCallingIcon(const wchar_t* printerOption, const wchar_t* driverName, const wchar_t* modelId) {
    CFuncTrace trace(L"StartCallingIcon");
    CRefString target;
    if (HasText(printerOption)) {
        const size_t length = wcslen(printerOption);
        // The split is given no buffer size, so the buffer is as long as the whole option with its
        // terminator.
        std::unique_ptr<wchar_t[]> split(new (std::nothrow) wchar_t[length + 1]());
        if (!split) return 0;
        SplitPrinterFriendlyName(printerOption, split.get());
        target = GetRealFriendlyName(split.get());
        // Without a real name the split one is compared with the installed printers.
        if (target.IsEmpty()) target = split.get();
    }
    wchar_t model[MAX_PATH] = {};
    if (HasText(modelId)) {
        CopyText(model, MAX_PATH, modelId);
    } else if (!GetModelID(driverName, model, target)) {
        return 0;
    }
    DWORD needed = 0, count = 0;
    const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    // The first call only asks for the size. With no printers it stays 0, no block is made, and
    // having nothing to do counts as success.
    EnumPrintersW(flags, nullptr, 2, nullptr, 0, &needed, &count);
    std::unique_ptr<BYTE[]> block(needed ? new (std::nothrow) BYTE[needed] : nullptr);
    if (!block || !EnumPrintersW(flags, nullptr, 2, block.get(), needed, &needed, &count)) return 1;
    // The strings of the records lie in the same block, so it must live until the loop ends.
    const auto* printers = reinterpret_cast<const PRINTER_INFO_2W*>(block.get());
    for (DWORD i = 0; i < count; ++i) {
        const PRINTER_INFO_2W& printer = printers[i];
        if (!printer.pPrinterName || _wcsicmp(Safe(printer.pDriverName), Safe(driverName)) != 0) continue;
        if (!IsMyTargetPrinter(printer.pPrinterName)) continue;
        if (!target.IsEmpty() && _wcsicmp(printer.pPrinterName, target) != 0) continue;
        // The defaults come before the state is read, and the state is needed for the start below.
        CreateDefaultRegistry(printer.pPrinterName, driverName, model, printer.pPortName);
        DWORD state = 0;
        // Ends the whole run: printers handled earlier stay registered, later ones are not
        // reached.
        if (!GetTrayIconInfo(printer.pPrinterName, &state)) return 0;
        RegStartupEntry(printer.pPrinterName, driverName, printer.pPortName, model);
        CheckInkOrderReg(driverName);
        ExecuteIcon(printer.pPrinterName, driverName, model, state);
    }
    return 1;
}

// ---------------------------------------------------------------- the question

CEntryIconDlg::~CEntryIconDlg() { m_animation.StopAnimation(); }

INT_PTR CEntryIconDlg::DoModal() { return CDialogBase::DoModal(); }

void CEntryIconDlg::PreInitDialog(HWND window, WPARAM, LPARAM) {
    m_animation.Attach(GetDlgItem(window, kItemAnimation));
    m_animation.m_hModule = m_hBitmapModule ? m_hBitmapModule : m_hModule;
    m_text.m_hWnd = GetDlgItem(window, kItemText);
}

BOOL CEntryIconDlg::OnInitDialog() {
    CFuncTrace trace(L"CEntryIconDlg::OnInitDialog");
    m_animation.m_nDrawWidth = kFrameWidth;
    m_animation.m_nDrawHeight = kFrameHeight;
    m_animation.m_nPeriod = kFramePeriod;
    // m_frameIds has two places, so m_nFrames must not exceed 2.
    if (m_nFrames) m_animation.SetFrames(m_nFrames, m_frameIds);
    CRefString text;
    if (text.LoadString(kTextString) && m_text.m_hWnd) SetWindowTextW(m_text.m_hWnd, text);
    // When Windows refuses the foreground, going topmost and back lifts the window above the
    // others without activating it or keeping it on top.
    if (!SetForegroundWindow(m_hWnd)) {
        const UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW;
        SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, flags);
        SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, flags);
    }
    return FALSE;
}

INT_PTR CEntryIconDlg::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return OnInitDialog();
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(window, LOWORD(wParam));
        return 1;
    }
    return 0;
}

int CEntryIconDlg::MultiEntryIconDlgCheck(const wchar_t* printerName) {
    if (!HasText(printerName)) return 0;
    // The temporary owner closes the handle at once, so the check itself does not keep the mutex
    // alive.
    return HandleOwner(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, EntryMutexName(printerName))) ? 1 : 0;
}

int CEntryIconDlg::CreateMutex(const wchar_t* printerName, HANDLE* mutex) {
    if (!mutex || MultiEntryIconDlgCheck(printerName)) return 0;
    HandleOwner created(::CreateMutexW(nullptr, FALSE, EntryMutexName(printerName)));
    // Another process may make the mutex after the check above; the call then still gives a
    // handle, and only the last error tells. It must be read before another call changes it.
    if (!created || GetLastError() == ERROR_ALREADY_EXISTS) return 0;
    // The caller's now: it marks the dialog as open until closed.
    *mutex = created.release();
    return 1;
}
