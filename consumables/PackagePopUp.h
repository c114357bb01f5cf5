// The package pop-up of the ordering service: a small window for one ink
// of a printer that runs low or out, showing the ink's package, printing
// that picture on the printer after a confirmation, in its second version
// opening the ink's web address, and switching the ink's low-ink monitor
// off with its check box. Version 1 runs template 120, version 2 template
// 129 with the resource library's ink table. Runs on the caller's thread.
#pragma once
#include <windows.h>
#include "statuscore/RefString.h"
#include "statuscore/RegKey.h"
#include "statusui/DialogBase.h"

enum PackagePopUpIds : int {
    kPopUpTemplate1 = 120,
    kConfirmTemplate = 121,
    kPopUpTemplate2 = 129,
    kItemPrint = 31141,
    kItemClose = 31142,
    kItemPackage = 31143,
    kItemNoMorePopUp = 31144,
    kItemAddress = 31145,
    kItemConfirmYes = 31151,
    kItemConfirmNo = 31152,
    kItemConfirmText = 31153,
    kInkTableResource = 31190,
};

// Runs the whole pop-up and returns when it closed or was not shown: 0.
int CallPackagePopUp(const wchar_t* printerName, const wchar_t* driverName, const wchar_t* portName,
                     const wchar_t* modelId, const wchar_t* inkNumber, const wchar_t* inkStatus);
// The ordering service's site number: its shop data file, its machine
// value, else the model's profile; empty when none has one.
void GetSiteNo(CRefString& siteNo, const wchar_t* modelId, const wchar_t* profile);
// "Low" for "L", "Low2" for "LH" in the second version, else "End".
CRefString InkLevelText(const wchar_t* inkStatus, int version);

// Where the picture prints, in printer dots: at the size it has on the
// screen, centred in 80 by 100 mm at the page's top left corner, a side
// that does not fit starting at 0. Zero sizes when a resolution is not
// above 0.
struct PicturePrintPlace {
    int left, top, width, height;
};
PicturePrintPlace PlacePrintedPicture(int bitmapWidth, int bitmapHeight, int screenDpiX, int screenDpiY,
                                      int printerDpiX, int printerDpiY);

// Tests only: the print system's calls of the picture's printing, each in
// place of its namesake; a null member takes the real one. Wine keeps one
// record for a printer's global and per-user settings. Null for the real
// calls; returns the seams it replaced.
struct PackagePrintSeams {
    BOOL(WINAPI* getPrinter)(HANDLE printer, DWORD level, LPBYTE block, DWORD size, LPDWORD needed);
    HDC(WINAPI* createDc)(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const DEVMODEW* settings);
};
const PackagePrintSeams* SetPackagePrintSeams(const PackagePrintSeams* seams);

// One row of the second version's ink table (RCDATA 31190).
#pragma pack(push, 1)
struct PackageInkRow {
    WORD inkNo;
    WORD bitmapId;
    WORD stringId;
};
#pragma pack(pop)
constexpr WORD kInkTableEnd = 0xFFFF;

// The pop-up's dialogs; the tray launcher has a main frame of the same
// name, and the host program links both.
namespace packagepopup {

class CMainFrameBase : public CModelessDialog {
public:
    CMainFrameBase(HMODULE module, UINT templateId);
    ~CMainFrameBase() override = default;

    INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void PreInitDialog(HWND, WPARAM, LPARAM) override {}
    BOOL PreTranslateMessage(MSG*) override { return FALSE; }
    virtual BOOL OnInitDialog() { return TRUE; }
    virtual void OnPaint() {}
    // Saves the check box and ends the run (OK, closing and the close button).
    virtual void SavePopupCheck();
    virtual void OnCancel();
    virtual void OnDrawItem(const DRAWITEMSTRUCT* item);
    // Prints the picture on the printer, centred in 80 by 100 mm at the
    // page's top left corner, at the size it has on the screen.
    void OnPrintImageType1_2();

    CRefString m_printerName;
    CRefString m_driverName;
    CRefString m_portName;
    CRefString m_inkNumber;
    CRefString m_inkLevel;
    CRefString m_modelId;
    CRefString m_siteNo;
    CRefString m_urlFormat;
    CRefString m_inkText;
    WORD m_bitmapId = 0;
    int m_offsetY = 0;
    int m_offsetX = 0;
    CRefString m_monitoringKey;  // the printer's key of the monitoring tree

protected:
    // The ink's key; false when it is not there.
    bool OpenInkKey(RegKeyWrapper& key) const;
    // What both versions do with their messages; `hasAddress` adds item 31145.
    INT_PTR Route(UINT message, WPARAM wParam, LPARAM lParam, bool hasAddress);
    // Set-up common to both versions: false when the window closed itself.
    BOOL InitCommon(const wchar_t* traceName, bool hasAddress);
    virtual BOOL SelectInkInfo() = 0;
    virtual void OnPrintImage();
    virtual void OnOpenUrl() {}
    // The colour code of the ink's key ("BK" when missing); false without the key.
    bool ReadInkColour(CRefString& colour) const;
    void EnableButtons(BOOL enable, bool hasAddress);
    HWND Item(int id) const { return m_hWnd ? GetDlgItem(m_hWnd, id) : nullptr; }
};

class CMainFrame : public CMainFrameBase {
public:
    explicit CMainFrame(HMODULE module) : CMainFrameBase(module, kPopUpTemplate1) {}
    INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    BOOL SelectInkInfo() override;

    CWndItem m_print, m_close, m_noMorePopUp;
};

class CMainFrame2 : public CMainFrameBase {
public:
    explicit CMainFrame2(HMODULE module) : CMainFrameBase(module, kPopUpTemplate2) {}
    INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    BOOL SelectInkInfo() override;
    void OnOpenUrl() override;

    CWndItem m_print, m_close, m_noMorePopUp, m_address;
};

// The confirmation before printing (template 121, modal).
class CConfirm : public CDialogBase {
public:
    explicit CConfirm(HMODULE module, HWND owner);
    // IDOK for Yes, IDCANCEL for No or a failed set-up, -1 when it cannot run.
    INT_PTR DoModal() override;
    INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog();

    CWndItem m_yes, m_no, m_text;
};

}  // namespace packagepopup
