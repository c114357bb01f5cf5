// Drawing helpers shared by the meter and the track bar.
#pragma once
#include <windows.h>

#include "ControlVariant.h"
#include "base/Owners.h"

namespace QZ_CONTROLS_NS {

// An off-screen bitmap of a window's client size, compatible with the
// target context, selected into a context of its own.
class OffscreenPicture {
public:
    OffscreenPicture(HDC target, int width, int height);
    ~OffscreenPicture();
    OffscreenPicture(const OffscreenPicture&) = delete;
    OffscreenPicture& operator=(const OffscreenPicture&) = delete;
    // Null when no bitmap could be had.
    HDC dc() const { return m_ready ? m_dc.get() : nullptr; }

private:
    DcOwner m_dc;
    GdiOwner<HBITMAP> m_bitmap;
    HGDIOBJ m_old = nullptr;
    bool m_ready;
};

// Invalidates, with erasing, what the control covers in its parent's
// client area (the parent paints its background there first) and the
// control itself (a parent that clips its children paints none there).
void InvalidateInParent(HWND control);
// Under a parent that clips its children, has the parent erase its
// background into the control's context, so that a transparent picture
// lands on it; false (nothing done) under any other parent.
bool EraseWithParentBackground(HWND control, HDC dc);

void FillPolygon(HDC dc, const POINT* points, int count, COLORREF colour);
void DrawLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF colour, int width = 1);
// An 8 x 8 brush of single pixels alternating between two colours.
HBRUSH CheckerBrush(COLORREF first, COLORREF second);

}  // namespace QZ_CONTROLS_NS
