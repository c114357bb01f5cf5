/*
 * Drawing helpers on plain GDI for child controls: an off-screen bitmap to paint into, repainting
 * and erasing by way of the parent window, and filled shapes, lines and a checkered brush. Objects
 * selected into a context are swapped back out before their owners go out of scope. Nothing is
 * shared between calls.
 */
#include "ControlDrawing.h"

namespace QZ_CONTROLS_NS {

OffscreenPicture::OffscreenPicture(HDC target, int width, int height)
    : m_dc(CreateCompatibleDC(target)), m_bitmap(CreateCompatibleBitmap(target, width, height)) {
    m_ready = m_dc && m_bitmap;
    // m_old stays null when either creation failed, so the destructor then has nothing to put
    // back.
    if (m_ready) m_old = SelectObject(m_dc.get(), m_bitmap.get());
}

// The bitmap leaves its context before either is deleted.
OffscreenPicture::~OffscreenPicture() {
    if (m_old) SelectObject(m_dc.get(), m_old);
}

void InvalidateInParent(HWND control) {
    // A parent that clips its children would repaint only around us.
    InvalidateRect(control, nullptr, TRUE);
    HWND parent = GetParent(control);
    if (!parent) return;
    RECT area;
    GetClientRect(control, &area);
    MapWindowPoints(control, parent, reinterpret_cast<POINT*>(&area), 2);
    InvalidateRect(parent, &area, TRUE);
}

bool EraseWithParentBackground(HWND control, HDC dc) {
    HWND parent = GetParent(control);
    // False means nothing was painted, so the background is still the caller's to fill.
    if (!parent || !dc || !(GetWindowLongW(parent, GWL_STYLE) & WS_CLIPCHILDREN)) return false;
    POINT origin{0, 0};
    MapWindowPoints(control, parent, &origin, 1);
    POINT old;
    // For a control at (30, 20) in its parent, the parent's point (30, 20) now lands on the
    // control's (0, 0), so its background lines up.
    OffsetWindowOrgEx(dc, origin.x, origin.y, &old);
    SendMessageW(parent, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    SetWindowOrgEx(dc, old.x, old.y, nullptr);
    return true;
}

void FillPolygon(HDC dc, const POINT* points, int count, COLORREF colour) {
    const GdiOwner<HBRUSH> brush(CreateSolidBrush(colour));
    const GdiOwner<HPEN> pen(CreatePen(PS_SOLID, 1, colour));
    HGDIOBJ oldBrush = SelectObject(dc, brush.get());
    HGDIOBJ oldPen = SelectObject(dc, pen.get());
    Polygon(dc, points, count);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
}

void DrawLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF colour, int width) {
    const GdiOwner<HPEN> pen(CreatePen(PS_SOLID, width, colour));
    HGDIOBJ old = SelectObject(dc, pen.get());
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
    SelectObject(dc, old);
}

HBRUSH CheckerBrush(COLORREF first, COLORREF second) {
    struct {
        BITMAPINFOHEADER header;
        DWORD pixels[64];
    } pattern{};
    pattern.header.biSize = sizeof pattern.header;
    pattern.header.biWidth = 8;
    pattern.header.biHeight = 8;
    pattern.header.biPlanes = 1;
    pattern.header.biBitCount = 32;
    // COLORREF keeps red in the low byte, a 32-bit DIB pixel keeps blue there: 0x0000FF becomes
    // 0xFF0000.
    auto bgr = [](COLORREF c) { return static_cast<DWORD>(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c)); };
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) pattern.pixels[y * 8 + x] = (x + y) % 2 ? bgr(second) : bgr(first);
    // The call needs the pixels directly behind the header. The caller owns the returned brush.
    return CreateDIBPatternBrushPt(&pattern, DIB_RGB_COLORS);
}

}  // namespace QZ_CONTROLS_NS
