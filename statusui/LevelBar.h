// A dialog item drawn as a bar filled to a value between two bounds.
#pragma once
#include "DialogBase.h"

class CLevelBar : public CWndItem {
public:
    CLevelBar();
    ~CLevelBar() override = default;
    virtual void OnPaint();
    virtual void OnSize();

    // Takes over the item (null: the one already held).
    void Attach(HWND item);
    // Recomputes the filled and empty parts after the owner changed the
    // value, bounds, colours or direction.
    void Recalc(BOOL redraw);

    WNDPROC m_pfnOldProc = nullptr;
    int m_nValue = 0;
    BOOL m_bEmpty = TRUE;  // nothing to fill: the value is at or below the minimum
    int m_nMax = 100;
    int m_nMin = 0;
    int m_nDirection = 0;  // fills from the left, top, right or bottom edge (0-3)
    COLORREF m_crFill;
    COLORREF m_crBack;
    RECT m_rcFilled{};
    RECT m_rcEmpty{};
    RECT m_rcClient{};
};

// A level bar that can also draw an icon; nothing fills its icon record yet.
class CIconLevelBar : public CLevelBar {
public:
    struct IconRecord {
        WORD id;
        int top;
        int width;
        int height;
        BOOL shown;
    };
    void OnPaint() override;

    IconRecord m_icon{};
    HINSTANCE m_hModule = nullptr;
};
