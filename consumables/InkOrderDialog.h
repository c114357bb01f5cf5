// The ink-order dialog: asks the user to buy ink for a printer. It runs in
// the ordering program's process on template 140 of the printer's resource
// library, shows the ink levels with the controls its template has (tank
// meters, ink meters, a sector graph or a level bar), a main message by
// ordering mode and three buttons: Buy Now opens the ordering address and
// leaves the dialog open, Remind me later lowers the printer's armed
// threshold, Cancel switches the automatic pop-up off. Everything runs on
// the thread of the caller.
#pragma once
#include <windows.h>
#include "InkOrderInfo.h"
#include "statuscore/RegKey.h"
#include "statusui/AnimIcon.h"
#include "statusui/DialogBase.h"
#include "statusui/FlatButton.h"
#include "statusui/LevelBar.h"
#include "statusui/SectorGraph.h"

// Template and items of the dialog; every item is optional.
enum InkOrderDialogIds : int {
    kInkOrderTemplate = 140,
    kItemLevelText = 31000,
    kItemMainMessage = 31001,
    kItemGraphPlace = 31002,
    kItemGraphLabel1 = 31003,
    kItemGraphLabel2 = 31004,
    kItemLevelBar = 31005,
    kItemSingleMeter = 31010,
    kItemCartridgeMeter = 31011,
    kItemFirstTank = 31012,
    kItemBuyNow = 31020,
    kItemRemindMeLater = 31021,
    kItemCancel = 31023,
    kItemAutoPopup = 31036,
    kItemNumber1 = 31040,
    kItemNumber2 = 31041,
    kItemPicture = 31083,
    kItemHeadline = 31084,
    kItemFirstTankNumber = 31450,
    kItemFirstTankType = 31470,
};

class CInkOrderDialog : public CModelessDialog {
public:
    // Makes the module the current resource module while the object lives.
    explicit CInkOrderDialog(HMODULE module);
    ~CInkOrderDialog() override;

    INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void PreInitDialog(HWND, WPARAM, LPARAM) override {}
    BOOL PreTranslateMessage(MSG*) override { return FALSE; }
    virtual BOOL OnInitDialog();

    // The printer's device id names the request's model.
    BOOL CheckModelID(const wchar_t* printerName);
    // The inks of the printer's status; FALSE when it cannot be had or
    // reports other than four levels.
    BOOL ReadPrinterStatus();
    void SetupInkDisplay(BOOL haveData);
    void SetupInkMeters(BOOL haveData);
    void OnBuyNowBtn();
    void OnRemindMeLaterBtn();
    void OnCancelBtn();
    void SaveEnablePopup();

    CInkOrderInfo m_info;
    int m_typeTextFlags[kOrderInkCount] = {};
    CSectorGraph m_graph;
    CBoldStatic m_graphLabels[2];
    CIconLevelBar m_levelBar;
    CAnimIcon m_picture;
    CColorStatic m_headline;
    CFlatButton m_buyNow;

private:
    HWND Item(int id) const { return m_hWnd ? GetDlgItem(m_hWnd, id) : nullptr; }
    void SetItemText(int id, const wchar_t* text) const;
    CRefString ModuleString(UINT id) const;
    // The printer's key of the local list of monitored printers, opened
    // for writing; false when it is not there.
    bool OpenPrinterKey(RegKeyWrapper& key) const;
    void End();

    HMODULE m_previousResources;
};

// Runs the dialog for the request on the resource library: 2 when either is
// missing or the order information cannot be built, else the dialog's
// result (2 after Remind me later, Cancel or closing).
int ExpInkOrderDoModal(HMODULE module, const InkOrderExpInfo* info);
