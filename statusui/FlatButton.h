// An owner-drawn push button with a flat frame, and static texts that hold
// a font of their own.
#pragma once
#include "DialogBase.h"

class CFlatButton : public CWndItem {
public:
    CFlatButton() = default;
    ~CFlatButton() override;
    // Called by the owner on WM_DRAWITEM for the item.
    virtual void DrawItem(const DRAWITEMSTRUCT* item);

    void Attach(HWND item);
    // Makes the font once and gives it to the button; 0 without a window
    // or when the font cannot be made.
    BOOL ApplyFont();
    // The button's text, and the caption it draws, redrawn.
    void SetCaption(const CRefString& caption);

    CRefString m_strCaption;
    HBRUSH m_hBackBrush = nullptr;  // owned; null: the button face
    HFONT m_hFont = nullptr;
    int m_nWeight = FW_DONTCARE;
    int m_nPointSize = 9;
    CRefString m_strFaceName{L"MS Sans Serif"};
    WNDPROC m_pfnOldProc = nullptr;
};

class CBoldStatic : public CWndItem {
public:
    ~CBoldStatic() override;
    // 10-point text, heavy when the bold flag is set.
    BOOL ApplyFont();

    HFONT m_hFont = nullptr;
    BOOL m_bBold = FALSE;
};

class CColorStatic : public CWndItem {
public:
    CColorStatic();
    ~CColorStatic() override;
    BOOL ApplyFont();
    void SetBkColor(BYTE red, BYTE green, BYTE blue);
    // The owner's answer to WM_CTLCOLORSTATIC for the item.
    HBRUSH OnCtlColor(HDC dc) const;

    HFONT m_hFont = nullptr;
    int m_nWeight = FW_DONTCARE;
    int m_nPointSize = 9;
    COLORREF m_crText;
    COLORREF m_crBack;
    HBRUSH m_hBackBrush = nullptr;
    CRefString m_strFaceName{L"MS Sans Serif"};
    BOOL m_bItalic = FALSE;
};
