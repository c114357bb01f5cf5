// The monitoring preferences of one printer: whether the tray icon shows and
// which picture it has, which printer events raise the status window,
// whether status sounds play, and on the oldest systems whether a shared
// printer may be monitored through the status agent. The second form adds
// the ordering service's settings. Modal on the caller's thread; what it
// edits lives in the printer's monitoring key and is written on OK only
// (missing values are filled with the model's defaults when read).
#pragma once
#include <windows.h>
#include <htmlhelp.h>

#include "base/Owners.h"
#include "statuscore/RefString.h"
#include "statusui/ListViews.h"

// One notification item of the list: its notify number, its state (1 on)
// and its value name (the number as three digits) under "Notify".
struct NtfyItem {
    NtfyItem() = default;
    virtual ~NtfyItem() = default;
    int nNotifyNo = 0;
    DWORD dwState = 0;
    wchar_t szValueName[MAX_PATH] = {};
    wchar_t szText[MAX_PATH] = {};
};

// Items of templates 100 and 101.
enum QtmEnvItem {
    kQtmHelp = 9,
    kQtmNotifyList = 200,
    kQtmSoundIcon = 201,
    kQtmSound = 202,
    kQtmDefaults = 203,
    kQtmTrayIcon = 204,
    kQtmIconList = 205,
    kQtmTrayEnable = 206,
    kQtmPicture = 207,
    kQtmShared = 208,
    kQtmNotifyArea = 220,
    kQtmIconArea = 221,
    kQtmIoPopup = 31036,
    kQtmBanner = 31037,
    kQtmEnvCheck = 31038,
};

class CQtmEnvDlg {
public:
    static constexpr UINT kTemplate = 100;
    static constexpr DWORD kHelpContext = 0x3000;

    CQtmEnvDlg();
    virtual int IsInitialized() { return m_bInitialized; }
    virtual int GetTrayIconEnable() { return m_bTrayIconEnable; }
    // 1 when the printer's monitoring key was read.
    virtual int GetFromReg();
    // 1 when the values were written.
    virtual int SetToReg();
    virtual ~CQtmEnvDlg();
    virtual void Initialize();
    // 1: check boxes into the fields; 0: fields into the check boxes.
    virtual void UpdateData(int direction);
    virtual INT_PTR DoModal();

    // Handlers the second form replaces.
    virtual BOOL OnInitDialog();
    virtual BOOL OnHelpInfo(const HELPINFO* info);
    virtual void OnContextMenu(HWND window, int x, int y);

    BOOL CreateNtfyList();
    void SetDefaults();
    void OnTrayIconEnable();
    void OnIconChanged(const NMLISTVIEW* change);
    void OnOK();
    void OnDestroy();
    void OnHelpButton();
    bool PopUpHelpMenu();
    void SetHelpWinType();

    // Shared-printer monitoring and the print-server service program.
    int InitSharedCheck();
    void OnSharedCheck();
    void RunSharedStep(int mode);
    int IsEnableSharedCheck();
    int IsAdminUser();
    int IsNwLinkInstalled();
    void ShowSharedWarning();
    int ChkSRP();
    // 1 once the program was started (or its start failed), -1 without a
    // path, -2 without a source, -3 a folder or program ordinary users may
    // change, -4 a copy that failed otherwise; nothing is started on a
    // negative result. The started program's process goes to `process`
    // when one is given.
    int SetSRP(int install, HandleOwner* process = nullptr);
    int UpdateSRP();
    int GetSrpTarget(const wchar_t* source, wchar_t* target);
    // The folder the service program is copied to; empty when none.
    CRefString SrpTargetFolder();
    CRefString ServiceName() const;
    CRefString ServiceSource();

    static INT_PTR CALLBACK QtmEnvDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // The picture of item 207 for the icon state now.
    void ShowPicture();
    // The topic text of a context id; false when it does not fit.
    bool HelpTopic(DWORD context, CRefString& topic) const;
    // The table of (item, context id) pairs ending in a 0 item.
    virtual const DWORD* HelpIds() const;
    // The context id of a point outside every item's own row; 0 for none.
    virtual DWORD AreaContext(int x, int y) const;
    bool IsCompiledHelp() const;
    HWND Item(int id) const { return m_hWnd ? GetDlgItem(m_hWnd, id) : nullptr; }

    NtfyItem* m_pItems = nullptr;
    int m_nItems = 0;
    CRefString m_szHelpFile;
    int m_bSharedDisabled = 0;
    GdiOwner<HBITMAP> m_hBitmaps[4];  // 501, 502, 503 and 500 (icon off)
    ModuleOwner m_hResource;
    HMODULE m_hBitmapModule = nullptr;  // the bitmap library's, or the resource library
    ModuleOwner m_bitmapLibrary;        // when it is a library of its own
    int m_nTrayIconSelected = 0;
    int m_bSharedAllowedAtStart = 0;
    int m_bSmartType = 0;
    int m_bSharedEnabledBySetup = 0;
    DWORD m_dwHelpCookie = 0;
    int m_bSharedAvailable = 1;
    CRefString m_szServiceName;  // the setup data's; empty: the default name
    HH_WINTYPE m_helpWinType{};
    HWND m_hWnd = nullptr;
    HWND m_hWndOwner = nullptr;
    int m_bSoundHidden = 1;
    int m_bInitialized = 0;
    CRefString m_szModelId, m_szPortName, m_szPrinterName, m_szDriverName, m_szTargetKey, m_szResourcePath;
    CIconListView m_iconList;
    int m_bTrayIconEnable = 0;
    int m_bSharedAllowed = 0;
    int m_bSoundNotifyEnable = 0;
    CNtfyListView m_ntfyList;
    int m_nCommLevel = 1;
    int m_bClosedEarly = 0;
    DWORD m_dwPlatformId = 0;
    DWORD m_dwMajor = 0;
    DWORD m_dwMinor = 0;
    CRefString m_szDataFile;

    HICON m_hIcons[2] = {};  // items 204 and 201
    HandleOwner m_hSharedMap;  // the shared printer map while the dialog holds its slot
    HMODULE m_hPreviousResource = nullptr;
};

class CQtmEnvDlg2 : public CQtmEnvDlg {
public:
    static constexpr UINT kTemplate = 101;

    CQtmEnvDlg2() = default;
    int GetFromReg() override;
    int SetToReg() override;
    ~CQtmEnvDlg2() override = default;
    void UpdateData(int direction) override;
    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    BOOL OnHelpInfo(const HELPINFO* info) override;
    void OnContextMenu(HWND window, int x, int y) override;
    const DWORD* HelpIds() const override;
    DWORD AreaContext(int x, int y) const override;

    int m_bOrderingKeyMissing = 0;
    int m_bBannerHidden = 0;
    int m_bBannerCheckEnabled = 0;
    int m_bIoEnablePopup = 0;
    int m_bGetBanner = 0;
    int m_bPackageCheckAbsent = 1;
    int m_bEnvCheck = 1;
};

// 0 OK, 1 Cancel, -3 any other result of the dialog, -1 not initialised.
// After OK the icon program's start-up entry follows the tray-icon state
// and the icon program is started or told to go.
int StatusMonitorSetting(const wchar_t* printerName, const wchar_t* driverName, const wchar_t* portName,
                         const wchar_t* modelId, const wchar_t* dataFile, const wchar_t* resourcePath);
