// The layout of the status window: its six views and the cartridge
// information dialog, which views each dialog type shows and enables, the
// views stacked from the top and the window sized to them, the caption,
// the OK and sub button captions and the system menu.
//
// Threads: everything runs on the status window's thread.
#pragma once
#include <windows.h>

#include "StatusViews.h"
#include "consumables/InkInfoDlg.h"

class CDialogView {
public:
    // Registers the ink-meter classes on the current resource module and
    // takes the configured number of inks.
    CDialogView();
    virtual ~CDialogView();
    CDialogView(const CDialogView&) = delete;
    CDialogView& operator=(const CDialogView&) = delete;

    // FALSE when a view could not be initialised. The layout and its views
    // keep what they use of the window's printer record.
    BOOL Initialize(HWND window, HMODULE module, const LayoutExtra* extra);
    // Each view's end, at the window's end.
    void Terminate();
    int SetViewStatus(const CPrinterStatus* status, const CProgressInfo* progress);
    // The previous type.
    int ChangeDialogType(int type);
    void ChangeDialogSize();
    // 0 while the layout is not to be shown; type 0 is the current one.
    BOOL ShowByType(int type);
    CRefString GetCaption() const;
    void DisableStopButton();
    void DisablePauseButton();
    // Every view draws what it owns.
    void OnDrawItem(int controlId, const DRAWITEMSTRUCT* item);

    int GetDialogType() const { return m_iDialogType; }
    // Cleared by the status window while it rebuilds or hides the window.
    void SetVisible(BOOL visible) { m_bVisible = visible; }
    BOOL GetVisible() const { return m_bVisible; }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    int GetOkCaptionId() const { return m_nOkCaption; }
    int GetSubCaptionId() const { return m_nSubCaption; }

    CInkInfoDlg& InkInfo() { return m_InkInfoDlg; }
    CMessageView& MessageView() { return m_MessageView; }
    CProgressView& ProgressView() { return m_ProgressView; }
    CSupportView& SupportView() { return m_SupportView; }
    CInkTankView& InkTankView() { return m_InkTankView; }
    CButtonView& ButtonView() { return m_ButtonView; }
    CTipView& TipView() { return m_TipView; }

    static constexpr int kViews = 6;

private:
    // The caption the OK button shows for a status's caption in the
    // current type.
    int OkCaptionOf(const CPrinterStatus* status) const;
    void SetCloseItem(bool enabled) const;
    void SetMinimize(bool enabled) const;

    CInkInfoDlg m_InkInfoDlg;
    CMessageView m_MessageView;
    CProgressView m_ProgressView;
    CInkTankView m_InkTankView;
    CTipView m_TipView;
    CSupportView m_SupportView;
    CButtonView m_ButtonView;
    // Every operation walks them in this order.
    CStatusViewBase* m_views[kViews];
    HWND m_hWnd = nullptr;
    HMODULE m_hModule = nullptr;
    // The window's printer: the caption's names and the monitoring key.
    PrinterInfoSnapshot m_printer;
    BOOL m_bVisible = TRUE;
    int m_iDialogType = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_reserved = 0;
    int m_nOkCaption = 0;
    int m_nSubCaption = 0;
};
