/*
 * Shows a value between two bounds as a filled bar inside a subclassed dialog item. Recalc turns
 * the value, bounds and direction into two rectangles that meet at one edge, and OnPaint fills
 * them, so an owner that changes those fields has to call Recalc. A new size reaches Recalc
 * through the item's procedure. The icon variant paints the bar first and its picture over it.
 */
#include "LevelBar.h"

#include "Pictures.h"
#include "Subclass.h"
#include "base/Owners.h"

namespace {

LRESULT CALLBACK LevelBarProc(HWND item, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* bar = SubclassedObject<CLevelBar>(item);
    if (!bar) return DefWindowProcW(item, message, wParam, lParam);
    switch (message) {
        case WM_SIZE:
            bar->OnSize();
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            BeginPaint(item, &paint);
            // The item's own painting goes first and the bar over it. OnPaint takes a DC of its
            // own, so it covers the whole client area and not just the part being updated.
            PassOn(bar->m_pfnOldProc, item, message, wParam, lParam);
            bar->OnPaint();
            EndPaint(item, &paint);
            return 0;
        }
        default: return PassOn(bar->m_pfnOldProc, item, message, wParam, lParam);
    }
}

void Fill(HDC dc, const RECT& area, COLORREF colour) {
    const GdiOwner<HBRUSH> brush(CreateSolidBrush(colour));
    FillRect(dc, &area, brush.get());
}

}  // namespace

CLevelBar::CLevelBar() : m_crFill(GetSysColor(COLOR_WINDOWTEXT)), m_crBack(GetSysColor(COLOR_WINDOW)) {}

void CLevelBar::Attach(HWND item) { SubclassItem(*this, item, LevelBarProc); }

void CLevelBar::Recalc(BOOL redraw) {
    const RECT& c = m_rcClient;
    int start = 0, end = 0;
    switch (m_nDirection) {
        case 1: start = c.top; end = c.bottom - 1; break;
        case 2: start = c.right - 1; end = c.left; break;
        case 3: start = c.bottom - 1; end = c.top; break;
        default: start = c.left; end = c.right - 1; break;
    }
    int value = m_nValue < m_nMax ? m_nValue : m_nMax;
    // Bounds that leave no room are drawn empty rather than divided by.
    if (value <= m_nMin || m_nMax <= m_nMin) {
        m_bEmpty = TRUE;
        value = m_nMin;
    } else {
        m_bEmpty = FALSE;
    }
    m_rcFilled = m_rcEmpty = m_rcClient;
    const long long span = static_cast<long long>(m_nMax) - m_nMin;
    // The 64-bit product keeps wide bounds from overflowing. With bounds 0 to 100, value 50 and a
    // client 100 wide, filling from the left gives 50 * 99 / 100 = 49, so the filled part ends at
    // 50; from the right, 99 - 49 = 50 is its left edge.
    const int pos = span > 0 ? start + static_cast<int>((static_cast<long long>(value) - m_nMin) * (end - start) / span)
                             : start;
    switch (m_nDirection) {
        case 1: m_rcFilled.bottom = m_rcEmpty.top = pos + 1; break;
        case 2: m_rcFilled.left = m_rcEmpty.right = pos; break;
        case 3: m_rcFilled.top = m_rcEmpty.bottom = pos; break;
        default: m_rcFilled.right = m_rcEmpty.left = pos + 1; break;
    }
    if (redraw && m_hWnd) InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CLevelBar::OnSize() {
    GetClientRect(m_hWnd, &m_rcClient);
    Recalc(TRUE);
}

void CLevelBar::OnPaint() {
    HDC dc = GetDC(m_hWnd);
    if (!dc) return;
    RECT client;
    GetClientRect(m_hWnd, &client);
    // Catches a size that no WM_SIZE announced. Recalc must not redraw here, since invalidating
    // would ask for yet another paint.
    if (!EqualRect(&client, &m_rcClient)) {
        m_rcClient = client;
        Recalc(FALSE);
    }
    // When empty, the filled rectangle still holds one line of pixels, so the flag decides.
    if (m_bEmpty) {
        Fill(dc, m_rcClient, m_crBack);
    } else {
        Fill(dc, m_rcEmpty, m_crBack);
        Fill(dc, m_rcFilled, m_crFill);
    }
    ReleaseDC(m_hWnd, dc);
}

void CIconLevelBar::OnPaint() {
    CLevelBar::OnPaint();
    if (!m_icon.shown || !m_icon.id) return;
    HICON icon = static_cast<HICON>(LoadImageW(PictureModule(m_hModule), MAKEINTRESOURCEW(m_icon.id), IMAGE_ICON,
                                               m_icon.width, m_icon.height, 0));
    if (!icon) return;
    if (HDC dc = GetDC(m_hWnd)) {
        int x = (m_rcClient.right - m_rcClient.left - m_icon.width) / 2;
        DrawIconEx(dc, x, m_icon.top, icon, m_icon.width, m_icon.height, 0, nullptr, DI_NORMAL);
        ReleaseDC(m_hWnd, dc);
    }
    DestroyIcon(icon);
}
