/*
 * Draws a push button with a flat frame of its own and gives the button and two kinds of static
 * text their own fonts. The button's item is subclassed so that a focus change repaints it, while
 * the drawing runs from DrawItem, which the owner calls with the platform's draw record. The
 * ApplyFont methods share one helper that makes a font once and hands out the same handle
 * afterwards. Fonts and background brushes are deleted with their objects, so an object has to
 * outlive its item's use of them.
 */
#include "FlatButton.h"

#include "Subclass.h"
#include "base/Owners.h"

namespace {

LRESULT CALLBACK FlatButtonProc(HWND item, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* button = SubclassedObject<CFlatButton>(item);
    if (!button) return DefWindowProcW(item, message, wParam, lParam);
    // A draw for a focus change alone fills the face without drawing the caption, so the whole
    // item is invalidated here and a full draw follows that puts the caption back.
    if (message == WM_SETFOCUS || message == WM_KILLFOCUS) InvalidateRect(item, nullptr, FALSE);
    return PassOn(button->m_pfnOldProc, item, message, wParam, lParam);
}

// A font of the given face made once for the item; the point size taken
// at the resolution of `reference`'s display context.
BOOL ApplyItemFont(HWND item, HWND reference, HFONT& font, int points, int weight, BOOL italic, const wchar_t* face) {
    if (!item) return FALSE;
    if (!font) {
        HDC dc = GetDC(reference);
        int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
        if (dc) ReleaseDC(reference, dc);
        // A negative height asks for the height of the characters themselves: 9 points at 96 dpi
        // give MulDiv(9, 96, 72) = 12, so -12. Later changes of size, weight or face have no
        // effect while the handle exists.
        font = CreateFontW(-MulDiv(points, dpi, 72), 0, 0, 0, weight, italic, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY, FF_SWISS, face);
        if (!font) return FALSE;
    }
    SendMessageW(item, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return TRUE;
}

void Frame(HDC dc, RECT area, int colourIndex) {
    const GdiOwner<HBRUSH> brush(CreateSolidBrush(GetSysColor(colourIndex)));
    FrameRect(dc, &area, brush.get());
}

RECT Shrunk(const RECT& area, int left, int top, int right, int bottom) {
    return {area.left + left, area.top + top, area.right - right, area.bottom - bottom};
}

}  // namespace

CFlatButton::~CFlatButton() {
    if (m_hBackBrush) DeleteObject(m_hBackBrush);
    if (m_hFont) DeleteObject(m_hFont);
}

void CFlatButton::Attach(HWND item) { SubclassItem(*this, item, FlatButtonProc); }

BOOL CFlatButton::ApplyFont() {
    return ApplyItemFont(m_hWnd, m_hWnd, m_hFont, m_nPointSize, m_nWeight, FALSE, m_strFaceName);
}

void CFlatButton::SetCaption(const CRefString& caption) {
    // Drawn by its owner: the caption drawn is the member, not the text.
    m_strCaption = caption;
    SetWindowTextW(m_hWnd, caption);
    InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CFlatButton::DrawItem(const DRAWITEMSTRUCT* item) {
    if (!item) return;
    HDC dc = item->hDC;
    const RECT& area = item->rcItem;
    const bool pressed = item->itemState & ODS_SELECTED, focused = item->itemState & ODS_FOCUS;
    int oldMode = SetBkMode(dc, TRANSPARENT);
    {
        const GdiOwner<HBRUSH> face(m_hBackBrush ? nullptr : CreateSolidBrush(GetSysColor(COLOR_BTNFACE)));
        RECT inside = Shrunk(area, 1, 1, 1, 1);
        FillRect(dc, &inside, m_hBackBrush ? m_hBackBrush : face.get());
    }

    Frame(dc, Shrunk(area, 0, 0, 1, 1), COLOR_BTNSHADOW);
    // The order matters: this frame covers the shadow's top and left lines. In an item 20 wide the
    // shadow's right line stays at column 18, and the dark pen below takes column 19.
    Frame(dc, area, COLOR_BTNHIGHLIGHT);
    {
        const GdiOwner<HPEN> dark(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DDKSHADOW)));
        HGDIOBJ oldPen = SelectObject(dc, dark.get());
        MoveToEx(dc, area.right - 1, area.top, nullptr);
        LineTo(dc, area.right - 1, area.bottom);
        MoveToEx(dc, area.left, area.bottom - 1, nullptr);
        LineTo(dc, area.right, area.bottom - 1);
        SelectObject(dc, oldPen);
    }
    if (pressed) {
        Frame(dc, area, COLOR_3DDKSHADOW);
        Frame(dc, Shrunk(area, 1, 1, 1, 1), COLOR_BTNSHADOW);
    } else if (focused) {
        // Laid over one another, these leave two dark lines at the right and bottom, and at the
        // top and left one dark line with a highlight inside it.
        Frame(dc, Shrunk(area, 0, 0, 2, 2), COLOR_BTNSHADOW);
        Frame(dc, Shrunk(area, 1, 1, 0, 0), COLOR_BTNHIGHLIGHT);
        Frame(dc, area, COLOR_3DDKSHADOW);
        Frame(dc, Shrunk(area, 0, 0, 1, 1), COLOR_3DDKSHADOW);
    }
    RECT focus = Shrunk(area, 4, 4, 4, 4);
    if (item->itemAction == ODA_DRAWENTIRE || item->itemAction == ODA_SELECT) {
        HGDIOBJ oldFont = m_hFont ? SelectObject(dc, m_hFont) : nullptr;
        if (!m_strCaption.IsEmpty()) {
            RECT text = area;
            if (pressed) OffsetRect(&text, 2, 2);
            DrawTextW(dc, m_strCaption, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        }
        if (oldFont) SelectObject(dc, oldFont);
        // DrawFocusRect inverts pixels, so a second call on the same place would erase the
        // rectangle; the two branches draw it at most once.
        if (focused) DrawFocusRect(dc, &focus);
    } else if (item->itemAction == ODA_FOCUS && focused) {
        DrawFocusRect(dc, &focus);
    }
    SetBkMode(dc, oldMode);
}

CBoldStatic::~CBoldStatic() {
    if (m_hFont) DeleteObject(m_hFont);
}

BOOL CBoldStatic::ApplyFont() {
    return ApplyItemFont(m_hWnd, GetParent(m_hWnd), m_hFont, 10, m_bBold ? FW_HEAVY : FW_DONTCARE, FALSE,
                         L"MS Sans Serif");
}

CColorStatic::CColorStatic() : m_crText(GetSysColor(COLOR_BTNTEXT)), m_crBack(GetSysColor(COLOR_BTNFACE)) {}

CColorStatic::~CColorStatic() {
    if (m_hFont) DeleteObject(m_hFont);
    if (m_hBackBrush) DeleteObject(m_hBackBrush);
}

BOOL CColorStatic::ApplyFont() {
    return ApplyItemFont(m_hWnd, GetParent(m_hWnd), m_hFont, m_nPointSize, m_nWeight, m_bItalic, m_strFaceName);
}

void CColorStatic::SetBkColor(BYTE red, BYTE green, BYTE blue) {
    m_crBack = RGB(red, green, blue);
    if (m_hBackBrush) DeleteObject(m_hBackBrush);
    m_hBackBrush = CreateSolidBrush(m_crBack);
}

HBRUSH CColorStatic::OnCtlColor(HDC dc) const {
    SetTextColor(dc, m_crText);
    ::SetBkColor(dc, m_crBack);
    // The caller must not delete either brush. Setting m_crBack directly changes the colour behind
    // the letters but not the brush; SetBkColor keeps the two together.
    return m_hBackBrush ? m_hBackBrush : GetSysColorBrush(COLOR_BTNFACE);
}
