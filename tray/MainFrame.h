// The launcher's hidden main window and the object behind it: the
// printer's identity, its slot in the shared printer map, the notification
// icon with its tip and context menu, the status program started for the
// status window and the monitoring preferences, the timers that watch the
// printer and the monitoring switch, the clean-up once the printer has
// been deleted, and the extension items of the menu (ExMenu.cpp).
//
// Everything here runs on the window thread; the maintenance utility's
// worker meets it only through CUtyCall's semaphore.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include "UtyCall.h"
#include "base/Owners.h"
#include "statuscore/PrinterDriverInfo.h"
#include "statuscore/PrinterSlotMap.h"
#include "statuscore/RefString.h"

constexpr UINT WM_TRAYNOTIFY = 1124;      // the icon's callback message
constexpr UINT WM_TRAYICONCHANGE = 1224;  // another launcher: read the icon choice again

constexpr wchar_t kRunKey[] = L"software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Commands of the context menu.
constexpr UINT kCmdStatusWindow = 900;
constexpr UINT kCmdPreferences = 901;
constexpr UINT kExMenuFirst = 920;
constexpr int kExMenuCount = 79;       // ids 920 to 998
constexpr UINT kExMenuLast = 999;      // commands up to here go to OnUniAux
constexpr UINT kShellItemFirst = 950;  // from here the shell opens the item

// Resources of the printer's libraries.
constexpr UINT kContextMenuId = 801;
constexpr UINT kFirstIconId = 700;  // 700, 701, 702
constexpr int kIconCount = 3;

constexpr UINT_PTR kPrinterCheckTimer = 2;
constexpr UINT_PTR kMonitorCheckTimer = 4;
constexpr UINT kMonitorCheckPeriod = 3000;

// The notification record as far as the launcher fills it.
constexpr DWORD kNotifyRecordSize = NOTIFYICONDATAW_V3_SIZE;
#if defined(_WIN64)
static_assert(kNotifyRecordSize == 968, "the icon record of the 64-bit launcher");
#else
static_assert(kNotifyRecordSize == 952, "the icon record of the 32-bit launcher");
#endif

constexpr int kFrameTextRoom = 260;

struct ExMenuItem {
    UINT id = 0;  // 0 while unused
    GdiOwner<HBITMAP> bitmap;
    wchar_t text[kFrameTextRoom] = {};  // the owner-drawn item's data
};

class CMainFrame {
public:
    CMainFrame();
    // The clean-up of the running state; the window stays. 0.
    virtual BOOL DestroyWindow();
    virtual ~CMainFrame();
    CMainFrame(const CMainFrame&) = delete;
    CMainFrame& operator=(const CMainFrame&) = delete;

    // Registers the class and makes the window.
    BOOL Create(const wchar_t* className, const wchar_t* title, DWORD style, HINSTANCE instance);
    // The names of the printer; false when one does not fit.
    BOOL SetNames(const wchar_t* modelId, const wchar_t* printerName, const wchar_t* portName,
                  const wchar_t* driverName);
    void SetFlags(BOOL remove, BOOL iconInstall);

    // 1 run, 0 end the process, -1 end it and remove the start-up entry
    // (never for a printer that cannot be opened now: CheckPrinterPresence).
    int StartUp();
    // 1 this launcher holds the printer's slot; 0 it must end.
    BOOL DuplicationChk();
    // 1 the launcher is enabled for the printer.
    BOOL LoadRegSet();
    // A box tells of a library that does not load, when asked to.
    BOOL LoadResDll(const wchar_t* path, BOOL tellFailure);
    BOOL SetTrayIcon(int index, BOOL add);
    BOOL IsRtlOS(HMENU contextMenu);

    void OnStatusWindow();
    void OnPreferences();
    BOOL StartQTMExe(const wchar_t* programPath, BOOL preferences);
    static BOOL StartExe(const wchar_t* program, const wchar_t* arguments);

    void OnTrayNotify(UINT mouseMessage);
    void OnIconChange();
    void OnTimer(UINT_PTR timerId);
    // 0 after the clean-up of a printer that is gone (CheckPrinterPresence);
    // 1 when it is there, cannot be told now, a utility runs, or the
    // launcher watches a port only.
    BOOL ChkDelPrn();
    BOOL DisableIconReg();

    // The extension items.
    BOOL AddExMenu(HMENU contextMenu);
    void OnMeasureItem(MEASUREITEMSTRUCT* measure);
    void OnDrawItem(const DRAWITEMSTRUCT* draw);
    void OnUniAux(UINT id);
    BOOL GetDepExeName(wchar_t* fileName);
    BOOL IsInkOrderMenu(UINT id, const wchar_t* fileName);
    BOOL GetDriverUpdateExeName(wchar_t* fileName, wchar_t* folder);
    BOOL IsDriverUpdateMenu(UINT id, const wchar_t* fileName);

    static LRESULT CALLBACK TrayWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND Window() const { return m_hWnd; }
    HMENU ContextMenu() const { return m_hMenu ? GetSubMenu(m_hMenu, 0) : nullptr; }
    const ExMenuItem* Item(UINT id) const;
    const wchar_t* MonitorKey() const { return m_szMonitorKey; }
    const wchar_t* PortName() const { return m_szPortName; }
    int IconChoice() const { return m_iconChoice; }
    HICON Icon(int index) const { return index >= 0 && index < kIconCount ? m_icons[index] : nullptr; }
    BOOL IsRightToLeft() const { return m_fRtl; }
    UINT PrinterCheckPeriod() const { return m_printerCheckPeriod; }
    CUtyCall& UtyCall() { return m_utyCall; }

private:
    // A Menu value of the driver, read through the setup data.
    CRefString MenuValue(const wchar_t* valueName) const;
    CRefString MenuValue(UINT id) const;
    CRefString DriverValue(const wchar_t* valueName) const;
    // The status program for the status window or the preferences; a box
    // says so when it cannot be started.
    void OpenStatusProgram(BOOL preferences);
    // The profile, the launcher's settings and the resource library;
    // false when one of them fails.
    BOOL ReadPrinterSettings(BOOL tellMissingLibrary);
    // The printer name, or the port name of a port-only launcher.
    const wchar_t* SlotName() const;
    // The launcher's port becomes the printer's current one; false when
    // it does not fit.
    bool RefreshPort();
    void FreeLibraries();

    ExMenuItem* m_items = nullptr;  // kExMenuCount of them, or none
    int m_itemCount = 0;
    wchar_t m_szPortName[kFrameTextRoom] = {};
    wchar_t m_szModelID[kFrameTextRoom] = {};
    wchar_t m_szPrinterName[kFrameTextRoom] = {};
    wchar_t m_szDriverName[kFrameTextRoom] = {};
    wchar_t m_szMonitorKey[kFrameTextRoom] = {};
    HWND m_hWnd = nullptr;
    HMENU m_hMenu = nullptr;
    HandleOwner m_hMap;
    wchar_t m_szCaption[kFrameTextRoom] = {};
    wchar_t m_szNoStatusWindow[kFrameTextRoom] = {};
    wchar_t m_szNoPreferences[kFrameTextRoom] = {};
    wchar_t m_szNoMemory[kFrameTextRoom] = {};
    wchar_t m_szNoFile[kFrameTextRoom] = {};
    BOOL m_fRemove = FALSE;
    BOOL m_fIconInstall = FALSE;
    HICON m_icons[kIconCount] = {};
    int m_iconChoice = 0;
    NOTIFYICONDATAW m_nid = {};
    bool m_iconAdded = false;
    ModuleOwner m_resModule;
    HMODULE m_bmpModule = nullptr;  // the bitmap library's, or the resource library
    ModuleOwner m_bmpLibrary;       // when it is a library of its own
    wchar_t m_szResPath[kFrameTextRoom] = {};
    CUtyCall m_utyCall;
    BOOL m_fRtl = FALSE;
    wchar_t m_szDatPath[kFrameTextRoom] = {};
    UINT m_printerCheckPeriod = 0;  // TrayIconEndTime
};

// The printer check of start-up and of the printer timer, which is
// CheckPrinterPresence unless a test replaces it (to play a printer that
// goes out of reach and comes back between two of the launcher's reads);
// null puts the check back. Answers the one it replaced. Set on the
// launcher window's thread, which alone calls it.
using PresenceCheck = PrinterPresence (*)(const wchar_t* name, DWORD* openError);
PresenceCheck SetPresenceCheck(PresenceCheck check);

// Draws the small shield stock icon: the system call's result, -1 when
// the system lacks it.
HRESULT Vx_SHGetStockSmallIconInfo(HDC dc, int x, int y, int width, int height);
