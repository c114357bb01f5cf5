/*
 * Runs the tray launcher from command line to exit code. RunTrayLauncher starts the log, then
 * InitInstance parses the arguments, begins the broker session, completes the record and hands it
 * to a new main frame; messages are pumped only when that returned TRUE. Early returns leave the
 * clean-up to EndSession, which gives back a counted session, and to the destructor, which frees
 * the frame. The static methods work on start-up entries under HKEY_CURRENT_USER: one removes an
 * entry, the other the argument file it names.
 */
#include "TrayIconApp.h"

#include <commctrl.h>

#include <cwchar>
#include <memory>
#include <new>

#include "ArgParser.h"
#include "TrayLog.h"
#include "base/ShellSeams.h"
#include "statuscore/PrinterSlotMap.h"
#include "statuscore/Qzkapa.h"
#include "statuscore/RegKey.h"
#include "statuscore/StatusHelpers.h"
#include "statuscore/StatusValues.h"

CTrayIconApp::~CTrayIconApp() { delete m_frame; }

BOOL CTrayIconApp::InitInstance(const wchar_t* commandLine, HINSTANCE instance) {
    TrayLog::Write(L"CTrayIconApp::InitInstance");
    TrayLog::WritePair(L"CmdLine", commandLine ? commandLine : L"");
    EnsureCommonControls(ICC_WIN95_CLASSES);

    ArgFile record;
    record.Reset();
    record.m_szCommand = commandLine ? commandLine : L"";
    ArgParser::ParseCommandLine(record);

    // Below 0 ends start-up, exactly 1 means this object owes an end, and other results go on
    // without owing one. The flag is set before the next check can return, so EndSession still
    // releases the session when no model id is found.
    const int session = QzkapaSessionBegin(QZKAPA_BY_DRIVER, record.m_szDriverName);
    if (session < 0) return FALSE;
    m_holdsSession = session == 1;
    if (!ArgParser::FillModelID(record) || record.m_szModelID.IsEmpty()) return FALSE;

    TrayLog::WritePair(L"cmdInfo.m_szPrinterName", record.m_szPrinterName);
    TrayLog::WritePair(L"cmdInfo.m_szDriverName", record.m_szDriverName);
    TrayLog::WritePair(L"cmdInfo.m_szPortName", record.m_szPortName);
    TrayLog::WritePair(L"cmdInfo.m_szModelID", record.m_szModelID);
    TrayLog::WriteNumber(L"cmdInfo.m_IconFrom", record.m_IconFrom);
    TrayLog::WriteNumber(L"cmdInfo.m_fRemove", record.m_fRemove);
    TrayLog::WriteNumber(L"cmdInfo.m_fIconInstall", record.m_fIconInstall);

    // An m_IconFrom of 2 waits 2000 ms; other starts wait 100 ms, plus 1500 when a launcher window
    // exists and nothing is being removed. The search has to precede Create below, which uses the
    // same class and title.
    if (record.m_IconFrom == 2) {
        Sleep(kMachineStartWait);
    } else {
        Sleep(kFirstWait);
        if (!record.m_fRemove && FindWindowW(kLauncherClassName, kLauncherWindowTitle)) Sleep(kOtherLauncherWait);
    }

    if (!record.m_szPrinterName.IsEmpty()) {
        if (!ArgParser::FillDriverAndPort(record)) return FALSE;
    } else if (record.m_szPortName.IsEmpty()) {
        return FALSE;
    }

    m_frame = new (std::nothrow) CMainFrame;
    if (!m_frame) return FALSE;
    if (!m_frame->Create(kLauncherClassName, kLauncherWindowTitle, WS_MINIMIZE | WS_OVERLAPPEDWINDOW, instance))
        return FALSE;
    if (!m_frame->SetNames(record.m_szModelID, record.m_szPrinterName, record.m_szPortName, record.m_szDriverName))
        return FALSE;
    m_frame->SetFlags(record.m_fRemove, record.m_fIconInstall);

    // 1 keeps the process running behind a hidden window. -1 also takes back the start-up entry
    // and the argument file before the window is destroyed; other results just destroy it.
    const int result = m_frame->StartUp();
    TrayLog::WriteNumber(L"MainFrame.StartUp() : Result", result);
    if (result == 1) {
        ShowWindow(m_frame->Window(), SW_HIDE);
        UpdateWindow(m_frame->Window());
        return TRUE;
    }
    if (result == -1) {
        DeleteStartupReg(record.m_szPrinterName, record.m_szArgFileName);
        if (!record.m_szArgFileName.IsEmpty()) {
            const CRefString& folder = record.GetTempFolder();
            // Only the package's own argument file, as given or in the
            // temporary folder.
            if (IsOwnArgumentFile(record.m_szArgFileName) ||
                IsOwnArgumentFile(folder + record.m_szArgFileName))
                record.Remove(record.m_szArgFileName);
        }
        m_frame->DisableIconReg();
    }
    m_frame->DestroyWindow();
    return FALSE;
}

void CTrayIconApp::EndSession() {
    if (m_holdsSession) QzkapaSessionEnd();
    m_holdsSession = false;
}

void CTrayIconApp::DeleteStartupReg(const wchar_t* printerName, const wchar_t* argumentFile) {
    TrayLog::Write(L"CTrayIconApp::DeleteStartupReg");
    RegKeyWrapper run;
    if (!run.Open(HKEY_CURRENT_USER, kRunKey, KEY_ALL_ACCESS)) return;
    if (HasText(printerName)) {
        RegDeleteValueW(run.GetKey(), printerName);
        return;
    }
    // An empty name is in every text: no entry is the launcher's then.
    if (!HasText(argumentFile)) return;
    DWORD nameRoom = 0, dataBytes = 0;
    if (RegQueryInfoKeyW(run.GetKey(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &nameRoom,
                         &dataBytes, nullptr, nullptr) != ERROR_SUCCESS)
        return;
    // Room for the longest name and text, and a zero after each.
    std::unique_ptr<wchar_t[]> name(new (std::nothrow) wchar_t[nameRoom + 1]());
    // The size is in bytes: 10 gives 10 / 2 + 1 = 6 characters, so the zero written at bytes / 2,
    // at most index 5, stays inside. Registry text may be stored without its own zero.
    std::unique_ptr<wchar_t[]> data(new (std::nothrow) wchar_t[dataBytes / sizeof(wchar_t) + 1]());
    if (!name || !data) return;
    for (DWORD index = 0;; ++index) {
        // RegEnumValueW overwrites both sizes with the lengths it read, so the full room is set
        // again for each value; a short one would otherwise leave too little for the next.
        DWORD nameLength = nameRoom + 1;
        DWORD bytes = dataBytes;
        DWORD type = 0;
        const LONG read = RegEnumValueW(run.GetKey(), index, name.get(), &nameLength, nullptr, &type,
                                        reinterpret_cast<BYTE*>(data.get()), &bytes);
        if (read == ERROR_NO_MORE_ITEMS) return;
        if (read != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) continue;
        data[bytes / sizeof(wchar_t)] = 0;
        // Its own argument file, not a text that merely holds the name.
        if (_wcsicmp(StartupEntryFile(data.get()), argumentFile) == 0) {
            // Deleting a value shifts the indexes of the others, so the enumeration ends with the
            // first match.
            RegDeleteValueW(run.GetKey(), name.get());
            return;
        }
    }
}

void CTrayIconApp::DelOldIconRegFile(const wchar_t* valueName) {
    TrayLog::Write(L"CTrayIconApp::DelOldIconRegFile");
    TrayLog::WritePair(L"SubKey", kRunKey);
    TrayLog::WritePair(L"Entry", valueName ? valueName : L"");
    RegKeyWrapper run;
    if (!HasText(valueName) || !run.Open(HKEY_CURRENT_USER, kRunKey, KEY_ALL_ACCESS)) return;
    const CRefString value = run.QueryString(valueName);
    TrayLog::WritePair(L"csParam", value);
    const CRefString path = StartupEntryFile(value);
    if (path.IsEmpty()) return;
    TrayLog::WritePair(L"Path", path);
    // The entry is outside text: only an argument file of the package's own
    // is deleted, whatever else it may name.
    if (FileExists(path) && IsOwnArgumentFile(path)) DeleteFileW(path);
}

int RunTrayLauncher(HINSTANCE instance, const wchar_t* commandLine) {
    TrayLog::Start();
    TrayLog::Write(L"***** LOG START ******");
    int exitCode = 0;
    {
        CTrayIconApp app;
        if (app.InitInstance(commandLine, instance)) {
            MSG message;
            BOOL got;
            // GetMessageW gives 0 for WM_QUIT and -1 for an error, so a plain non-zero test would
            // keep looping on a failure. Only WM_QUIT sets the exit code.
            while ((got = GetMessageW(&message, nullptr, 0, 0)) != 0 && got != -1) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            if (got == 0) exitCode = static_cast<int>(message.wParam);
        }
        // Reached after a failed InitInstance too. The frame still exists here and is deleted at
        // the closing brace, before the end line is logged.
        app.EndSession();
    }
    TrayLog::Write(L"***** LOG END ******");
    return exitCode;
}
