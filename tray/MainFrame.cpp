/*
 * Keeps one printer's notification icon running, from the claim on its slot to the clean-up after
 * the printer is gone. The names must be set and the window made before StartUp, which claims the
 * slot with that window, reads the settings, and only then adds the icon, the menu and the timers.
 * From there TrayWndProc drives the work: icon clicks, menu commands, timer ticks and a second
 * launcher's message each reach a handler of the frame that g_frame points to. Handlers that
 * decide to end post WM_CLOSE, whose default handling destroys the window, and WM_DESTROY then
 * runs the clean-up in DestroyWindow. ChkDelPrn is shared by clicks, timers and that clean-up, and
 * it deletes the printer's registry entries as well as answering.
 */
#include "MainFrame.h"

#include <winspool.h>

#include <cwchar>
#include <new>
#include <utility>

#include "ArgParser.h"
#include "TrayIconApp.h"
#include "TrayLog.h"
#include "base/ShellSeams.h"
#include "statuscore/Configuration.h"
#include "statuscore/MonitorTargets.h"
#include "statuscore/PrinterDriverInfo.h"
#include "statuscore/PrinterSlotMap.h"
#include "statuscore/RegKey.h"
#include "statuscore/SetupData.h"
#include "statuscore/StatusHelpers.h"

namespace {

// The object the window procedure serves; set before the window is made.
CMainFrame* g_frame = nullptr;
// Null: CheckPrinterPresence. Used and set on the window's thread alone.
PresenceCheck g_presenceCheck = nullptr;

PrinterPresence AskPresence(const wchar_t* name, DWORD* openError) {
    return g_presenceCheck ? g_presenceCheck(name, openError) : CheckPrinterPresence(name, openError);
}

constexpr wchar_t kStatusProgramValue[] = L"QZ_SRUN";
constexpr wchar_t kStatusProgramFile[] = L"QZSRUN01.EXE";

// The launcher's own map operations over the status core's claim.
int CheckLauncherSlot(const wchar_t* printerName, const wchar_t* portName, HWND window, HWND* other, HANDLE* map) {
    // The window exists before the claim and goes into the slot with it: a
    // mark of no window would let a second launcher take the slot over
    // before the window is stored. A launcher that crashed leaves a handle
    // that is no launcher's window, which the next claim takes over.
    return MultiExecuteCheck(printerName, portName, kSlotLauncher, window, other, map);
}

// Opens the mapping by name for this one call; the claim's own handle stays in m_hMap. The name is
// the printer's, or the port's when there is no printer. -1 means no name, no map name or no
// mapping to open.
int SethWindow(const wchar_t* printerName, const wchar_t* portName, HWND window) {
    const wchar_t* name = HasText(printerName) ? printerName : portName;
    wchar_t mapName[MAX_PATH] = {};
    if (!HasText(name) || GetMapFileName(name, mapName) == 0) return -1;
    const HandleOwner mapping(OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, mapName));
    if (!mapping) return -1;
    return SetMapWindow(mapping.get(), name, kSlotLauncher, window);
}

// Works through a handle that is still open, so callers reset m_hMap after this call, not before
// it.
void ReleaseMapPrinter(HANDLE map, const wchar_t* printerName, const wchar_t* portName) {
    ClearMapPrinter(map, printerName, portName, kSlotLauncher);
}

// The high bit of the state says the key is down; the low bit, the toggle state, is masked off.
bool KeyHeldDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

}  // namespace

CMainFrame::CMainFrame() {
    // Running out of memory does not throw here: the array stays null and the count 0, so Item
    // answers null for any id and the launcher runs without extension items.
    m_items = new (std::nothrow) ExMenuItem[kExMenuCount];
    m_itemCount = m_items ? kExMenuCount : 0;
}

CMainFrame::~CMainFrame() {
    delete[] m_items;
    // The icons were loaded without LR_SHARED, so they belong to this object and have to be
    // destroyed here.
    for (HICON icon : m_icons)
        if (icon) DestroyIcon(icon);
    FreeLibraries();
    if (m_hMenu) DestroyMenu(m_hMenu);
    // Left alone when another frame has taken the pointer over. Once it is null, messages for the
    // window get default handling only.
    if (g_frame == this) g_frame = nullptr;
}

BOOL CMainFrame::Create(const wchar_t* className, const wchar_t* title, DWORD style, HINSTANCE instance) {
    WNDCLASSW windowClass = {};
    windowClass.style = CS_BYTEALIGNWINDOW;
    windowClass.lpfnWndProc = TrayWndProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = className;
    WNDCLASSW existing = {};
    // A class already registered for this instance is used again, since registering it twice would
    // fail.
    if (!GetClassInfoW(instance, className, &existing) && !RegisterClassW(&windowClass)) return FALSE;
    // During a first CreateWindowExW m_hWnd is still null, so TrayWndProc does not match the frame
    // and creation messages such as WM_CREATE go straight to DefWindowProcW.
    g_frame = this;
    m_hWnd = CreateWindowExW(0, className, title, style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                             nullptr, nullptr, instance, nullptr);
    return m_hWnd != nullptr;
}

BOOL CMainFrame::SetNames(const wchar_t* modelId, const wchar_t* printerName, const wchar_t* portName,
                          const wchar_t* driverName) {
    // Null and empty text both give an empty name and count as success. The copies below stop at
    // the first name that does not fit, so a false result can leave the earlier names already
    // replaced.
    auto copy = [](wchar_t* out, const wchar_t* text) {
        if (!text || !*text) {
            out[0] = 0;
            return true;
        }
        return CopyText(out, kFrameTextRoom, text) != FALSE;
    };
    return copy(m_szModelID, modelId) && copy(m_szPrinterName, printerName) && copy(m_szPortName, portName) &&
           copy(m_szDriverName, driverName);
}

// The remove flag makes StartUp give the slot up, or close the launcher that holds it, instead of
// running. The install flag skips the printer check on icon clicks and on the printer timer.
void CMainFrame::SetFlags(BOOL remove, BOOL iconInstall) {
    m_fRemove = remove;
    m_fIconInstall = iconInstall;
}

// The icon's tip, the first menu item and the name of the Run value all come from here. The
// pointer leads into the member array, so it shows later changes of the name.
const wchar_t* CMainFrame::SlotName() const { return m_szPrinterName[0] ? m_szPrinterName : m_szPortName; }

const ExMenuItem* CMainFrame::Item(UINT id) const {
    // With all 79 items, id 923 is index 3 and 999 is already outside. With no array the count is
    // 0 and each id is refused before m_items is touched.
    if (id < kExMenuFirst || id >= kExMenuFirst + static_cast<UINT>(m_itemCount)) return nullptr;
    const ExMenuItem& item = m_items[id - kExMenuFirst];
    // An unused item has id 0, so a valid index alone is not enough.
    return item.id == id ? &item : nullptr;
}

CRefString CMainFrame::DriverValue(const wchar_t* valueName) const {
    CDatReader reader;
    return reader.GetPrivateRegString(m_szPrinterName, QtmDriverKey(m_szDriverName), valueName);
}

CRefString CMainFrame::MenuValue(const wchar_t* valueName) const {
    CDatReader reader;
    return reader.GetPrivateRegString(m_szPrinterName, QtmDriverKey(m_szDriverName) + L"\\Menu", valueName);
}

// The value's name is the command id in decimal: id 925 reads the value "925". Sixteen characters
// hold the ten digits of the largest UINT and the terminator.
CRefString CMainFrame::MenuValue(UINT id) const {
    wchar_t name[16];
    swprintf(name, 16, L"%u", id);
    return MenuValue(name);
}

// When the record cannot be filled, the port known so far stays and the answer is still true; only
// a new port that is too long fails.
bool CMainFrame::RefreshPort() {
    ArgFile record;
    record.m_szPrinterName = m_szPrinterName;
    if (!ArgParser::FillDriverAndPort(record)) return true;
    return CopyText(m_szPortName, kFrameTextRoom, record.m_szPortName) != FALSE;
}

void CMainFrame::FreeLibraries() {
    m_bmpLibrary.reset();
    m_bmpModule = nullptr;
    // CRefString must not keep a module that is about to be freed, so it is cleared before the
    // reset, and only when it is this object's. m_bmpModule is a borrowed handle and is cleared,
    // not freed.
    if (m_resModule && CRefString::GetResourceModule() == m_resModule.get()) CRefString::SetResourceModule(nullptr);
    m_resModule.reset();
}

// The texts are copied first because DuplicationChk can already show a box with them. The slot
// comes before the settings, so a second launcher ends before it loads a library or adds an icon.
int CMainFrame::StartUp() {
    TrayLog::Write(L"CMainFrame::StartUp");
    const struct {
        wchar_t* field;
        const wchar_t* text;
    } texts[] = {
        {m_szCaption, L"VEXOR Device Watch"},
        {m_szNoStatusWindow, L"\r\nUnable to open Printer Status window for this printer."},
        {m_szNoPreferences, L"\r\nUnable to open Monitoring Preferences window for this printer."},
        {m_szNoMemory, L"Insufficient memory."},
        {m_szNoFile, L"Could not find specified file."},
    };
    for (const auto& t : texts)
        if (!CopyText(t.field, kFrameTextRoom, t.text)) return -1;

    if (!DuplicationChk()) return 0;
    // Reached with the remove flag only when this launcher got the slot itself. Nothing else is
    // running then, so its own claim is undone and the process ends. A launcher that already holds
    // the slot is closed by DuplicationChk.
    if (m_fRemove) {
        ReleaseMapPrinter(m_hMap.get(), m_szPrinterName, m_szPortName);
        m_hMap.reset();
        return 0;
    }
    // The monitor timer polls the same condition later and closes a running launcher when it
    // becomes true.
    if (IsQtmDisabled(m_szPrinterName)) {
        TrayLog::Write(L"Qtm is invalid.");
        return -1;
    }
    // Without a printer there is nothing to ask about presence, so the first failure is final and
    // a missing library is reported at once. With a printer the first read is silent, because it
    // may fail just for a printer out of reach; only the read after it was found present shows the
    // box.
    if (!m_szPrinterName[0]) {
        if (!ReadPrinterSettings(TRUE)) return -1;
    } else if (!ReadPrinterSettings(FALSE)) {
        // They are read through the printer: one that cannot be opened now
        // (the spooler restarting at logon) keeps its start-up entry and
        // settings, and only one that is gone loses them.
        DWORD openError = 0;
        switch (AskPresence(m_szPrinterName, &openError)) {
            case PrinterPresence::Unknown:
                TrayLog::WriteNumber(L"OpenPrinter error", openError);
                return 0;
            case PrinterPresence::Gone: return -1;
            case PrinterPresence::Present:
                // This break leaves the switch, and start-up goes on with the settings of the
                // second read.
                if (ReadPrinterSettings(TRUE)) break;
                // The printer may have gone out of reach again since it was
                // found: one that cannot be told now keeps them, as above.
                if (AskPresence(m_szPrinterName, &openError) == PrinterPresence::Unknown) {
                    TrayLog::WriteNumber(L"OpenPrinter error", openError);
                    return 0;
                }
                return -1;
        }
    }
    // An icon that cannot be added ends this run with 0, which keeps the start-up entry for the
    // next one.
    if (!SetTrayIcon(m_iconChoice, TRUE)) return 0;

    m_hMenu = LoadMenuW(m_resModule.get(), MAKEINTRESOURCEW(kContextMenuId));
    // TrackPopupMenu needs a popup, so the first submenu of the loaded menu is used, while m_hMenu
    // keeps the whole menu for DestroyMenu.
    HMENU contextMenu = ContextMenu();
    if (!contextMenu) return 0;
    m_fRtl = IsRtlOS(contextMenu);

    // Position 0 of the loaded menu becomes the printer's own item: its text is the slot name, its
    // command opens the status window, and the default state shows it in bold. The const_cast is
    // possible because SetMenuItemInfoW only reads the text.
    MENUITEMINFOW item = {};
    item.cbSize = sizeof item;
    item.fMask = MIIM_ID | MIIM_STATE | MIIM_FTYPE | MIIM_STRING;
    item.fType = m_fRtl ? (MFT_RIGHTORDER | MFT_RIGHTJUSTIFY) : MFT_STRING;
    item.fState = MFS_DEFAULT;
    item.wID = kCmdStatusWindow;
    item.dwTypeData = const_cast<wchar_t*>(SlotName());
    SetMenuItemInfoW(contextMenu, 0, TRUE, &item);
    if (m_fRtl) {
        MENUITEMINFOW preferences = {};
        preferences.cbSize = sizeof preferences;
        preferences.fMask = MIIM_FTYPE;
        // The type is read first and the right-to-left bits are added to it, so the item's other
        // type bits survive.
        if (GetMenuItemInfoW(contextMenu, kCmdPreferences, FALSE, &preferences)) {
            preferences.fType |= MFT_RIGHTORDER | MFT_RIGHTJUSTIFY;
            SetMenuItemInfoW(contextMenu, kCmdPreferences, FALSE, &preferences);
        }
    }
    AddExMenu(contextMenu);
    // The menu, the icons and the item bitmaps are copies of their own.
    FreeLibraries();

    m_printerCheckPeriod = GetPrivateProfileIntW(m_szModelID, L"TrayIconEndTime", 0, m_szDatPath);
    // The value goes to SetTimer as milliseconds, so 60000 checks the printer once a minute. A
    // missing entry or 0 means no printer timer; the monitor timer runs either way.
    if (m_printerCheckPeriod) SetTimer(m_hWnd, kPrinterCheckTimer, m_printerCheckPeriod, nullptr);
    SetTimer(m_hWnd, kMonitorCheckTimer, kMonitorCheckPeriod, nullptr);
    return 1;
}

BOOL CMainFrame::ReadPrinterSettings(BOOL tellMissingLibrary) {
    const BOOL haveProfile =
        GetProfileFileName(m_szDatPath, kFrameTextRoom, m_szDriverName, m_szModelID, m_szPrinterName);
    TrayLog::WritePair(L"m_szDatPath", m_szDatPath);
    // The order matters: LoadRegSet can fall back on the data file found above, and it fills
    // m_szResPath, which LoadResDll then loads. The first failure stops the chain. StartUp may
    // call this twice.
    return haveProfile && m_szDatPath[0] && LoadRegSet() && LoadResDll(m_szResPath, tellMissingLibrary);
}

BOOL CMainFrame::DuplicationChk() {
    TrayLog::Write(L"CMainFrame::DuplicationChk : start");
    TrayLog::Write(L"enter : MultiExecuteCheck");
    HWND other = nullptr;
    // The handle stays local until the claim succeeds; in the other cases it goes with this call
    // and m_hMap stays empty.
    HandleOwner map;
    const int result = CheckLauncherSlot(m_szPrinterName, m_szPortName, m_hWnd, &other, map.put());
    TrayLog::WriteNumber(L"result", result);
    switch (result) {
        case kSlotClaimed:
            m_hMap = std::move(map);
            TrayLog::Write(L"enter : SethWindow");
            // The result is only logged, because the claim has already put the window into the
            // slot.
            TrayLog::WriteNumber(L"exit : SethWindow", SethWindow(m_szPrinterName, m_szPortName, m_hWnd));
            return TRUE;
        case kSlotTaken:
            // The launcher in the slot is told what this one was started for: to close when
            // removing, otherwise to read its icon choice again. Starting a second launcher
            // therefore refreshes the first one's icon.
            if (m_fRemove) {
                TrayLog::Write(L"Post WM_CLOSE");
                PostMessageW(other, WM_CLOSE, 0, 0);
            } else {
                PostMessageW(other, WM_TRAYICONCHANGE, 0, 0);
            }
            return FALSE;
        default:
            RtlMessageBox(nullptr, m_szNoMemory, m_szCaption, MB_OK | MB_ICONSTOP);
            return FALSE;
    }
}

BOOL CMainFrame::LoadRegSet() {
    // A port without a printer name is looked up in the network list by its port; otherwise the
    // local list is searched by printer name.
    const bool network = !m_szPrinterName[0] && m_szPortName[0];
    const int list = network ? MonitorTargets::Network : MonitorTargets::Local;
    wchar_t path[MAX_PATH] = {};
    // Any result but 0 means the key was not found, and it is then created. If path is still empty
    // after that, the data file below supplies the settings.
    if (GetTargetPrnKey(network ? m_szPortName : m_szPrinterName, list, path, MAX_PATH) != 0)
        CreateTargetPrnKey(m_szPrinterName, m_szPortName, m_szModelID, list, path, MAX_PATH);
    if (path[0] && !CopyText(m_szMonitorKey, kFrameTextRoom, path)) return FALSE;

    RegKeyWrapper key;
    if (m_szMonitorKey[0] && key.Open(HKEY_CURRENT_USER, m_szMonitorKey, KEY_READ)) {
        const DWORD selected = key.QueryDwordOrNone(L"TrayIconSelected");
        // A missing value reads as -1 and leaves the icon choice as it was, 0 at first.
        if (selected != static_cast<DWORD>(-1)) m_iconChoice = static_cast<int>(selected);
        // A missing TrayIconEnable counts as 0, so the launcher is off unless the key turns it on.
        // DisableIconReg writes this same value.
        if (key.QueryDword(L"TrayIconEnable", 0) == 0) return FALSE;
    } else {
        // Without a monitor key the same two settings come from the data file, in the section
        // named after the model id, again with 0 as the default.
        m_iconChoice = static_cast<int>(GetPrivateProfileIntW(m_szModelID, L"TrayIconSelected", 0, m_szDatPath));
        if (GetPrivateProfileIntW(m_szModelID, L"TrayIconEnable", 0, m_szDatPath) == 0) return FALSE;
    }
    GetResDllPath(m_szResPath, kFrameTextRoom, m_szDriverName, m_szModelID, m_szPrinterName);
    return TRUE;
}

BOOL CMainFrame::LoadResDll(const wchar_t* path, BOOL tellFailure) {
    // Resources only: nothing of the library runs in the launcher.
    m_resModule.reset(HasText(path) ? LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)
                                    : nullptr);
    if (!m_resModule) {
        if (tellFailure) RtlMessageBox(m_hWnd, m_szNoFile, m_szCaption, MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    // CRefString uses this module until FreeLibraries takes it back.
    CRefString::SetResourceModule(m_resModule.get());
    wchar_t bitmapPath[MAX_PATH] = {};
    GetBmpDllPath(bitmapPath, MAX_PATH, m_szDriverName, m_szModelID, m_szPrinterName);
    m_bmpLibrary.reset(
        bitmapPath[0] ? LoadLibraryExW(bitmapPath, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)
                      : nullptr);
    // Without a bitmap library of its own the printer's icons come from the resource library.
    // Either way an owner above holds the module and this is only a plain copy of the handle.
    m_bmpModule = m_bmpLibrary ? m_bmpLibrary.get() : m_resModule.get();
    return TRUE;
}

BOOL CMainFrame::SetTrayIcon(int index, BOOL add) {
    const wchar_t* tip = SlotName();
    // The tip holds 128 characters with its terminator, while a name here can have 259. A name
    // over 127 is not cut: the icon is refused. The limit also keeps the wcscpy below inside the
    // tip.
    if (wcslen(tip) >= ARRAYSIZE(m_nid.szTip)) return FALSE;
    // A choice outside the three icons shows the first.
    if (index < 0 || index >= kIconCount) index = 0;
    // A change uses the record filled by the earlier add, so the window and id still match that
    // icon. The shell's answer is not passed on.
    if (!add) {
        m_nid.hIcon = m_icons[index];
        ShellNotifyIcon(NIM_MODIFY, &m_nid);
        return TRUE;
    }
    m_nid = {};
    m_nid.cbSize = kNotifyRecordSize;
    m_nid.hWnd = m_hWnd;
    m_nid.uID = 0;
    m_nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    m_nid.uCallbackMessage = WM_TRAYNOTIFY;
    wcscpy(m_nid.szTip, tip);
    // All three icons, 700 to 702, are loaded now, because StartUp frees the library soon after; a
    // later change only picks another of these handles.
    for (int i = 0; i < kIconCount; ++i)
        if (!m_icons[i])
            m_icons[i] = static_cast<HICON>(
                LoadImageW(m_bmpModule, MAKEINTRESOURCEW(kFirstIconId + i), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
    m_nid.hIcon = m_icons[index];
    // DestroyWindow takes the icon away only when this was set.
    m_iconAdded = ShellNotifyIcon(NIM_ADD, &m_nid) != FALSE;
    return m_iconAdded;
}

// The direction follows the text of the preferences item, not a system setting, so it fits the
// language of the printer's library. A missing or empty item counts as left to right.
BOOL CMainFrame::IsRtlOS(HMENU contextMenu) {
    wchar_t text[kFrameTextRoom] = {};
    const int length = GetMenuStringW(contextMenu, kCmdPreferences, text, kFrameTextRoom, MF_BYCOMMAND);
    TrayLog::WriteNumber(L"StringSize", length);
    if (length <= 0) return FALSE;
    TrayLog::WritePair(L"EnvName", text);
    TrayLog::WriteNumber(L"EnvNameLen", static_cast<long long>(wcslen(text)));
    const BOOL rtl = HasRtlChars(text);
    TrayLog::WriteNumber(L"RtlReading", rtl);
    return rtl;
}

void CMainFrame::OnStatusWindow() { OpenStatusProgram(FALSE); }

void CMainFrame::OnPreferences() { OpenStatusProgram(TRUE); }

void CMainFrame::OpenStatusProgram(BOOL preferences) {
    wchar_t program[MAX_PATH] = {};
    if (GetDriverFilePath(program, MAX_PATH, kStatusProgramValue, kStatusProgramFile, m_szDriverName, m_szModelID,
                          m_szPrinterName) &&
        StartQTMExe(program, preferences))
        return;
    RtlMessageBox(m_hWnd, preferences ? m_szNoPreferences : m_szNoStatusWindow, m_szCaption, MB_OK | MB_ICONSTOP);
}

BOOL CMainFrame::StartQTMExe(const wchar_t* programPath, BOOL preferences) {
    // The printer may have moved to another port since start-up, and the status program is given
    // the port by name.
    if (!RefreshPort()) return FALSE;
    TrayLog::WritePair(L"CMainFrame::StartQTMExe : printer name", m_szPrinterName);
    TrayLog::WritePair(L"CMainFrame::StartQTMExe : port name", m_szPortName);
    TrayLog::WritePair(L"CMainFrame::StartQTMExe : model id", m_szModelID);
    CRefString text;
    // The number after each letter is the length of the name in characters, without the quotes:
    // printer "Office" on port "USB001" gives /P6 "Office" and /O6 "USB001". A launcher of a port
    // only writes /P0 "".
    text.Format(L"/P%d \"%s\"\n/O%d \"%s\"\n/M%d \"%s\"\n", static_cast<int>(wcslen(m_szPrinterName)), m_szPrinterName,
                static_cast<int>(wcslen(m_szPortName)), m_szPortName, static_cast<int>(wcslen(m_szModelID)),
                m_szModelID);
    if (preferences) text += L"/E";
    TrayLog::WritePair(L"CMainFrame::StartQTMExe : command line", text);
    TempParamFile file;
    DWORD written = 0;
    // The terminator is written too, and the size is in bytes: 40 characters make 82.
    if (text.IsEmpty() ||
        !file.Write(text.GetString(), static_cast<DWORD>((text.GetLength() + 1) * sizeof(wchar_t)), &written))
        return FALSE;
    CRefString arguments;
    // The names travel in the file, and the command line carries just the file's name.
    arguments.Format(L"/FU \"%s\"", file.GetFileName());
    // After a successful start the file is left in place for the program that was given its name;
    // it is deleted here only when nothing was started to read it.
    if (StartExe(programPath, arguments)) return TRUE;
    file.Delete();
    return FALSE;
}

BOOL CMainFrame::StartExe(const wchar_t* program, const wchar_t* arguments) {
    TrayLog::WritePair(L"CMainFrame::StartExe : lpszCmdLine", ProgramCommandLine(program, arguments));
    return RunProgram(program, arguments);
}

void CMainFrame::OnTrayNotify(UINT mouseMessage) {
    if (mouseMessage == WM_LBUTTONDBLCLK) {
        // ChkDelPrn is more than a question: for a printer that is gone it also removes the
        // registry entries, and then closing is all that remains. The install flag skips it.
        if (m_fIconInstall || ChkDelPrn()) {
            OnStatusWindow();
        } else {
            TrayLog::Write(L"Post WM_CLOSE(1)");
            // Posted, not sent, so this handler returns before the window is destroyed.
            PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
        }
        return;
    }
    if (mouseMessage != WM_RBUTTONDOWN) return;
    if (!m_fIconInstall && !ChkDelPrn()) {
        TrayLog::Write(L"Post WM_CLOSE(2)");
        PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
        return;
    }
    // The window must be in the foreground before the menu opens, or the menu would stay up when
    // the user clicks elsewhere.
    SetForegroundWindow(m_hWnd);
    SetFocus(m_hWnd);
    // A right click with Ctrl, Shift and Space held closes the launcher instead of opening the
    // menu.
    if (KeyHeldDown(VK_CONTROL) && KeyHeldDown(VK_SHIFT) && KeyHeldDown(VK_SPACE)) {
        TrayLog::Write(L"Post WM_CLOSE(3)");
        PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
        return;
    }
    POINT cursor = {};
    GetCursorPos(&cursor);
    HWND owner = GetAncestor(m_hWnd, GA_ROOT);
    if (!owner) owner = m_hWnd;
    DrawMenuBar(owner);
    // The chosen command comes back to the owner as WM_COMMAND, which TrayWndProc hands on.
    TrackPopupMenu(ContextMenu(), TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, owner, nullptr);
}

void CMainFrame::OnIconChange() {
    RegKeyWrapper key;
    // A launcher that took its settings from the data file has no monitor key and keeps its icon.
    if (!m_szMonitorKey[0] || !key.Open(HKEY_CURRENT_USER, m_szMonitorKey, KEY_READ)) return;
    const DWORD selected = key.QueryDwordOrNone(L"TrayIconSelected");
    if (selected != static_cast<DWORD>(-1)) {
        // The number is stored as read; SetTrayIcon shows the first icon when it is outside 0 to
        // 2.
        m_iconChoice = static_cast<int>(selected);
        SetTrayIcon(m_iconChoice, FALSE);
    }
    UpdateWindow(m_hWnd);
}

void CMainFrame::OnTimer(UINT_PTR timerId) {
    TrayLog::WriteNumber(L"CMainFrame::OnTimer ID", static_cast<long long>(timerId));
    TrayLog::Write(L"CUtyCall::CheckUtyCall");
    // No timer has been stopped at this point, so the check is put off to the next tick, not lost.
    if (m_utyCall.IsRunning()) {
        TrayLog::Write(L"Utility executing");
        TrayLog::Write(L"return utility executing");
        return;
    }
    TrayLog::Write(L"Utility not executing");
    if (timerId == kMonitorCheckTimer) {
        TrayLog::Write(L"CMainFrame::OnTimer : Mask check");
        // The timer is stopped for the check and set again after it, so the next period counts
        // from the end of the check. When the launcher is to close it stays stopped, and WM_CLOSE
        // is not posted again by later ticks.
        KillTimer(m_hWnd, kMonitorCheckTimer);
        if (!IsQtmDisabled(m_szPrinterName)) {
            SetTimer(m_hWnd, kMonitorCheckTimer, kMonitorCheckPeriod, nullptr);
            return;
        }
        // The answer does not matter, as the launcher closes either way; the call is for the
        // clean-up, in case the printer has been deleted too.
        ChkDelPrn();
        TrayLog::Write(L"Post WM_CLOSE(1)");
        PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
    } else if (timerId == kPrinterCheckTimer) {
        TrayLog::Write(L"CMainFrame::OnTimer : Printer check");
        KillTimer(m_hWnd, kPrinterCheckTimer);
        if (m_fIconInstall || ChkDelPrn()) {
            SetTimer(m_hWnd, kPrinterCheckTimer, m_printerCheckPeriod, nullptr);
            return;
        }
        TrayLog::Write(L"Post WM_CLOSE(2)");
        PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
    }
}

// Only a printer reported as gone gets the clean-up; every doubtful case answers TRUE and changes
// nothing. The clean-up can run twice for one printer, first from a click or timer and again from
// DestroyWindow, so each step has to cope with entries that are already missing.
BOOL CMainFrame::ChkDelPrn() {
    TrayLog::Write(L"CMainFrame::ChkDelPrn : start");
    TrayLog::WritePair(L"PrinterName", m_szPrinterName);
    TrayLog::Write(L"CUtyCall::CheckUtyCall");
    if (m_utyCall.IsRunning()) {
        TrayLog::Write(L"Utility executing");
        return TRUE;
    }
    // A launcher of a port only has no printer to look for.
    if (!m_szPrinterName[0]) return TRUE;
    DWORD openError = 0;
    const PrinterPresence presence = AskPresence(m_szPrinterName, &openError);
    if (presence != PrinterPresence::Gone) {
        // Not reachable now is not deleted: the next check asks again.
        if (presence == PrinterPresence::Unknown) TrayLog::WriteNumber(L"OpenPrinter error", openError);
        return TRUE;
    }
    KillTimer(m_hWnd, kPrinterCheckTimer);
    TrayLog::Write(L"Delete Reg HKCU\\run");
    const wchar_t* entry = SlotName();
    CTrayIconApp::DelOldIconRegFile(entry);
    {
        RegKeyWrapper run;
        if (HasText(entry) && run.Open(HKEY_CURRENT_USER, kRunKey, KEY_ALL_ACCESS)) RegDeleteValueW(run.GetKey(), entry);
    }
    wchar_t keyPath[MAX_PATH] = {};
    const int list = m_szPrinterName[0] ? MonitorTargets::Local : MonitorTargets::Network;
    // Here 0 means the key was found, and only then is there something to delete.
    if (HasText(entry) && GetTargetPrnKey(entry, list, keyPath, MAX_PATH) == 0) DeleteTargetPrnKey(keyPath);

    CDatReader reader;
    // Read by driver name, unlike DriverValue, which goes by the printer name: the printer no
    // longer exists at this point.
    const CRefString service =
        reader.GetPrivateRegStringByDriver(m_szDriverName, QtmDriverKey(m_szDriverName), L"SMRT_TARVIN");
    if (!service.IsEmpty()) {
        const ModuleOwner library(LoadPackageLibrary(service));
        if (library) {
            using CloseProc = int(WINAPI*)(const wchar_t* printerName);
            auto close = reinterpret_cast<CloseProc>(GetProcAddress(library.get(), "FY07TarvinCloseExW"));
            // A library without this export is passed over, and the result is only logged; neither
            // changes the answer.
            if (close) TrayLog::WriteNumber(L"FY07TarvinCloseExW", close(m_szPrinterName));
        }
    }
    return FALSE;
}

BOOL CMainFrame::DisableIconReg() {
    TrayLog::Write(L"CMainFrame::DisableIconReg");
    const int list = m_szPrinterName[0] ? MonitorTargets::Local : MonitorTargets::Network;
    wchar_t keyPath[MAX_PATH] = {};
    // Only an existing key is changed; none is created for a printer without one. The icon on show
    // stays, and the setting counts when LoadRegSet next reads it.
    if (!HasText(SlotName()) || GetTargetPrnKey(SlotName(), list, keyPath, MAX_PATH) != 0) return FALSE;
    RegKeyWrapper key;
    return key.Open(HKEY_CURRENT_USER, keyPath, KEY_ALL_ACCESS) && key.SetDword(L"TrayIconEnable", 0);
}

// Each resource is cleared once released, so a second call does not release it again. The slot is
// cleared while the mapping is still open, and the icon is deleted while m_nid still describes it.
BOOL CMainFrame::DestroyWindow() {
    TrayLog::Write(L"CMainFrame::DestroyWindow");
    if (m_hWnd) KillTimer(m_hWnd, kMonitorCheckTimer);
    if (m_hMap) {
        ReleaseMapPrinter(m_hMap.get(), m_szPrinterName, m_szPortName);
        m_hMap.reset();
    }
    if (m_iconAdded) {
        ShellNotifyIcon(NIM_DELETE, &m_nid);
        m_iconAdded = false;
    }
    if (m_hMenu) {
        DestroyMenu(m_hMenu);
        m_hMenu = nullptr;
    }
    if (m_hWnd) KillTimer(m_hWnd, kPrinterCheckTimer);
    // The last chance to clean up after a printer deleted while the launcher ran; the answer is
    // not needed any more.
    ChkDelPrn();
    return FALSE;
}

LRESULT CALLBACK CMainFrame::TrayWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages for another window, or from before Create has stored the handle, get default
    // handling only.
    CMainFrame* frame = g_frame && g_frame->m_hWnd == window ? g_frame : nullptr;
    if (frame) {
        switch (message) {
            case WM_DESTROY:
                TrayLog::Write(L"WM_DESTROY");
                TrayLog::Write(L"CMainFrame::CheckUtyCall");
                TrayLog::Write(L"CUtyCall::CheckUtyCall");
                // The maintenance utility is waited for before the frame's state is taken down; if
                // it is still running after the wait, the clean-up goes on regardless.
                if (!frame->m_utyCall.WaitForEnd()) TrayLog::Write(L"Utility still executing");
                frame->DestroyWindow();
                PostQuitMessage(0);
                break;
            // Only logged here: DefWindowProcW below destroys the window, and that brings
            // WM_DESTROY.
            case WM_CLOSE: TrayLog::Write(L"WM_CLOSE"); break;
            case WM_DRAWITEM: frame->OnDrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); break;
            case WM_MEASUREITEM: frame->OnMeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)); break;
            case WM_COMMAND: {
                const UINT id = LOWORD(wParam);
                if (id == kCmdStatusWindow)
                    frame->OnStatusWindow();
                else if (id == kCmdPreferences)
                    frame->OnPreferences();
                else if (id >= kExMenuFirst && id <= kExMenuLast)
                    frame->OnUniAux(id);
                break;
            }
            case WM_TIMER: frame->OnTimer(wParam); break;
            // For this icon lParam carries the mouse message itself.
            case WM_TRAYNOTIFY: frame->OnTrayNotify(static_cast<UINT>(lParam)); break;
            case WM_TRAYICONCHANGE: frame->OnIconChange(); break;
            default: break;
        }
    }
    // Handled messages come through here as well, and WM_CLOSE depends on it to end the launcher.
    return DefWindowProcW(window, message, wParam, lParam);
}

PresenceCheck SetPresenceCheck(PresenceCheck check) {
    const PresenceCheck replaced = g_presenceCheck;
    g_presenceCheck = check;
    return replaced;
}
