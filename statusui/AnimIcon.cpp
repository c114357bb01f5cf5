/*
 * Paints a dialog item with a bitmap from the resources and changes the picture on one shared
 * timer. Attach subclasses the item, so WM_PAINT and WM_TIMER reach AnimIconProc first, which lets
 * the object paint or tick and then passes the message on. A tick can move the frame, the blinking
 * icon's phase and the overlay's visibility together; it changes state and draws nothing, and the
 * repaint it causes reads that state. StartTimer needs the window, so animation has to be set up
 * after Attach.
 */
#include "AnimIcon.h"

#include <new>

#include "Pictures.h"
#include "Subclass.h"
#include "base/DibResource.h"
#include "base/Owners.h"

namespace {

LRESULT CALLBACK AnimIconProc(HWND item, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* picture = SubclassedObject<CAnimIcon>(item);
    if (!picture) return DefWindowProcW(item, message, wParam, lParam);
    // The old procedure still gets the message afterwards; by then BeginPaint in OnPaint has
    // validated the update region.
    if (message == WM_PAINT) picture->OnPaint();
    else if (message == WM_TIMER && wParam == picture->m_nTimerId && picture->OnTimer(wParam))
        InvalidateRect(item, nullptr, TRUE);
    return PassOn(picture->m_pfnOldProc, item, message, wParam, lParam);
}

// A logical palette of a 256-colour bitmap's table, for palette displays.
HPALETTE BitmapPalette(const DibResource& dib, HDC dc) {
    if (dib.colours != 256) return nullptr;
    // 8 bits on 1 plane give 8 and may get a palette; 4 or 32 bits do not.
    const int bits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
    if (bits < 5 || bits > 8 || !(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE)) return nullptr;
    // Laid out like LOGPALETTE, which itself declares room for a single entry.
    struct {
        WORD version;
        WORD count;
        PALETTEENTRY entries[256];
    } palette{0x300, 256, {}};
    for (int i = 0; i < 256; ++i) {
        const BYTE* entry = dib.colourTable + i * dib.entryBytes;
        // Bitmap colour tables store blue, green, red; palette entries start with red.
        palette.entries[i] = {entry[2], entry[1], entry[0], 0};
    }
    return CreatePalette(reinterpret_cast<LOGPALETTE*>(&palette));
}

}  // namespace

CAnimIcon::~CAnimIcon() {
    delete[] m_pFrames;
    if (m_hBlinkIcon) DestroyIcon(m_hBlinkIcon);
}

void CAnimIcon::Attach(HWND item) { SubclassItem(*this, item, AnimIconProc); }

void CAnimIcon::Show(UINT bitmapId) {
    // Asking for the bitmap already shown causes no repaint and so no flicker.
    if (bitmapId == m_nBitmapId) return;
    m_nBitmapId = bitmapId;
    if (m_hWnd) InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CAnimIcon::StartTimer() {
    // The id is the same for all uses, so a call while the timer runs restarts its period and adds
    // no second timer.
    if (m_hWnd) m_nTimerId = SetTimer(m_hWnd, kTimerId, m_nPeriod, nullptr);
}

void CAnimIcon::KillAnimationTimer() {
    if (m_nTimerId && m_hWnd) KillTimer(m_hWnd, m_nTimerId);
    // Zero means that no timer runs; SetOverlay relies on it to decide whether to start one.
    m_nTimerId = 0;
}

void CAnimIcon::SetBitmap(UINT bitmapId) {
    // Comes first, or the next tick would put a frame over the new bitmap.
    StopAnimation();
    Show(bitmapId);
}

BOOL CAnimIcon::SetFrames(int count, const UINT* bitmapIds) {
    if (count < 1 || !bitmapIds) return FALSE;
    StopAnimation();
    if (count == 1) {
        Show(bitmapIds[0]);
        return TRUE;
    }
    m_pFrames = new (std::nothrow) UINT[count];
    if (!m_pFrames) {
        Show(bitmapIds[count - 1]);
        return FALSE;
    }
    // The ids are copied, so the caller's array need not outlive the call.
    for (int i = 0; i < count; ++i) m_pFrames[i] = bitmapIds[i];
    m_nFrameIndex = 0;
    m_nFrameCount = count;
    Show(bitmapIds[0]);
    StartTimer();
    return TRUE;
}

void CAnimIcon::StopAnimation() {
    // The timer is shared with the blinking icon and the overlay, so blinking that is to go on has
    // to be set after this.
    KillAnimationTimer();
    delete[] m_pFrames;
    m_pFrames = nullptr;
    m_nFrameIndex = m_nFrameCount = 0;
}

void CAnimIcon::SetOverlay(const Overlay* overlay) {
    // Null clears the overlay: an icon id of 0 is not drawn.
    m_overlay = overlay ? *overlay : Overlay{};
    if (!m_overlay.blink) {
        // Running frames still need the timer.
        if (!m_pFrames) KillAnimationTimer();
        m_bOverlayShown = m_overlay.iconId != 0;
        if (m_hWnd) InvalidateRect(m_hWnd, nullptr, TRUE);
    } else if (!m_nTimerId) {
        StartTimer();
    }
}

void CAnimIcon::SetBlinkIcon(UINT iconId, BOOL restart) {
    if (iconId == m_nBlinkIconId) {
        if (!restart) return;
        // Restarting the timer and the phase together gives the icon a full period in view before
        // it first vanishes.
        KillAnimationTimer();
        if (iconId) StartTimer();
        m_nBlinkPhase = 1;
        return;
    }
    m_nBlinkPhase = 1;
    m_nBlinkIconId = iconId;
    KillAnimationTimer();
    if (iconId) StartTimer();
    // LoadImageW without LR_SHARED makes an icon that this object owns, so the old one is
    // destroyed before it is replaced.
    if (m_hBlinkIcon) DestroyIcon(m_hBlinkIcon);
    m_hBlinkIcon = nullptr;
    if (iconId)
        m_hBlinkIcon = static_cast<HICON>(LoadImageW(PictureModule(m_hModule), MAKEINTRESOURCEW(iconId), IMAGE_ICON,
                                                     m_nDrawWidth, m_nDrawHeight, 0));
    if (m_hWnd) InvalidateRect(m_hWnd, nullptr, TRUE);
}

bool CAnimIcon::OnTimer(UINT_PTR id) {
    if (id != m_nTimerId) return false;
    bool changed = false;
    if (m_overlay.iconId && m_overlay.blink) {
        m_bOverlayShown = !m_bOverlayShown;
        changed = true;
    }
    if (m_pFrames && m_nFrameCount > 0) {
        // Three frames run 0, 1, 2, 0.
        m_nFrameIndex = (m_nFrameIndex + 1) % m_nFrameCount;
        // Written directly and not through Show: the true result makes AnimIconProc invalidate the
        // item.
        m_nBitmapId = m_pFrames[m_nFrameIndex];
        changed = true;
    }
    if (m_nBlinkIconId) {
        m_nBlinkPhase = !m_nBlinkPhase;
        changed = true;
    }
    return changed;
}

void CAnimIcon::OnPaint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_hWnd, &paint);
    if (!dc) return;
    const HMODULE module = PictureModule(m_hModule);
    DibResource dib;
    // Without the bitmap the icons are not drawn either, but EndPaint below still has to run.
    if (LoadDibResource(module, LOWORD(m_nBitmapId), dib)) {
        // Deleted at the end of the block, once the old palette is back in.
        const GdiOwner<HPALETTE> palette(BitmapPalette(dib, dc));
        // The item takes the bitmap's size.
        RECT frame{0, 0, dib.width, dib.height};
        // Adds the item's borders, so that the client area has the bitmap's size: 32 by 32 with a
        // one-pixel border makes a window of 34 by 34.
        AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(m_hWnd, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE)));
        SetWindowPos(m_hWnd, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        HPALETTE oldPalette = nullptr;
        if (palette) {
            // Must come before CreateDIBitmap, which converts the colours for the palette then in
            // the DC.
            oldPalette = SelectPalette(dc, palette.get(), FALSE);
            RealizePalette(dc);
        }
        {
            const GdiOwner<HBITMAP> bitmap(CreateDIBitmap(dc, dib.header, CBM_INIT, dib.bits, dib.info,
                                                          DIB_RGB_COLORS));
            if (bitmap) {
                const DcOwner source(CreateCompatibleDC(dc));
                if (source) {
                    HGDIOBJ old = SelectObject(source.get(), bitmap.get());
                    // The copied area is the draw size and not the bitmap's. Both fields start at
                    // 0, so they must be set before anything shows.
                    BitBlt(dc, 0, 0, m_nDrawWidth, m_nDrawHeight, source.get(), 0, 0, SRCCOPY);
                    SelectObject(source.get(), old);
                }
            }
        }
        if (palette) SelectPalette(dc, oldPalette, FALSE);
        // Drawn after the bitmap and before the overlay, which therefore lies on top.
        if (m_nBlinkIconId && m_nBlinkPhase == 1 && m_hBlinkIcon)
            DrawIconEx(dc, 0, 0, m_hBlinkIcon, 0, 0, 0, nullptr, DI_NORMAL);
        if (m_bOverlayShown && m_overlay.iconId) {
            HICON icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(m_overlay.iconId), IMAGE_ICON,
                                                       m_overlay.width, m_overlay.height, 0));
            if (icon) {
                DrawIconEx(dc, m_overlay.x, m_overlay.y, icon, m_overlay.width, m_overlay.height, 0, nullptr,
                           DI_NORMAL);
                DestroyIcon(icon);
            }
        }
    }
    EndPaint(m_hWnd, &paint);
}
