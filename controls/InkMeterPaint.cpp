// The ink meter's paint pipeline: an off-screen picture, copied to the
// window opaquely or with the key colour left out.
#include "InkMeter.h"

#include "base/DibResource.h"

namespace QZ_CONTROLS_NS {

namespace {

COLORREF PictureBackground(const InkMeterState& state) {
#if defined(QZ_CONTROLS_DRIVER)
    (void)state;
    return GetSysColor(COLOR_BTNFACE);
#else
    return state.backColour;
#endif
}

#if !defined(QZ_CONTROLS_DRIVER)
// Copies the picture leaving out the pixels of the key colour: the
// destination is masked where the picture has drawn, the picture where it
// has not, and the two are combined.
void CopyTransparent(HDC target, HDC picture, int width, int height, COLORREF key) {
    HDC maskDc = CreateCompatibleDC(target);
    HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
    if (!maskDc || !mask) {
        if (mask) DeleteObject(mask);
        if (maskDc) DeleteDC(maskDc);
        return;
    }
    HGDIOBJ oldMask = SelectObject(maskDc, mask);
    SetBkColor(picture, key);
    BitBlt(maskDc, 0, 0, width, height, picture, 0, 0, SRCCOPY);
    COLORREF oldBack = SetBkColor(target, RGB(255, 255, 255));
    COLORREF oldText = SetTextColor(target, RGB(0, 0, 0));
    BitBlt(target, 0, 0, width, height, maskDc, 0, 0, SRCAND);
    SetBkColor(picture, RGB(0, 0, 0));
    SetTextColor(picture, RGB(255, 255, 255));
    BitBlt(picture, 0, 0, width, height, maskDc, 0, 0, SRCAND);
    BitBlt(target, 0, 0, width, height, picture, 0, 0, SRCPAINT);
    SetBkColor(target, oldBack);
    SetTextColor(target, oldText);
    SelectObject(maskDc, oldMask);
    DeleteObject(mask);
    DeleteDC(maskDc);
}
#endif

}  // namespace

void PaintMeter(HWND window, InkMeterState& state, HDC target) {
    RECT client;
    if (!GetClientRect(window, &client) || client.right <= 0 || client.bottom <= 0) return;
    const int width = client.right, height = client.bottom;
    OffscreenPicture offscreen(target, width, height);
    HDC picture = offscreen.dc();
    if (!picture) return;
    COLORREF back = PictureBackground(state);
    HBRUSH brush = CreateSolidBrush(back);
    HPEN pen = CreatePen(PS_SOLID, 1, back);
    HGDIOBJ oldBrush = SelectObject(picture, brush);
    HGDIOBJ oldPen = SelectObject(picture, pen);
    Rectangle(picture, 0, 0, width, height);
    SelectObject(picture, oldBrush);
    SelectObject(picture, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);

    DrawMeterPicture(state, picture, client);

#if defined(QZ_CONTROLS_DRIVER)
    BitBlt(target, 0, 0, width, height, picture, 0, 0, SRCCOPY);
#else
    HPALETTE oldPalette = state.palette ? SelectPalette(target, state.palette, TRUE) : nullptr;
    if (state.palette) RealizePalette(target);
    if (state.opaque) BitBlt(target, 0, 0, width, height, picture, 0, 0, SRCCOPY);
    else CopyTransparent(target, picture, width, height, kTransparentKey);
    if (oldPalette) SelectPalette(target, oldPalette, TRUE);
#endif
}

void DrawMeterPicture(InkMeterState& state, HDC dc, const RECT& client) {
    switch (GroupOfStyle(state.style)) {
        case MeterGroup::Blank: break;
#if !defined(QZ_CONTROLS_DRIVER)
        case MeterGroup::Tank: DrawTankMeter(state, dc, client); break;
#endif
        default: DrawBarMeter(state, dc, client); break;
    }
}

namespace {

// A mark's bitmap from the module, checked against its resource.
HBITMAP LoadMarkBitmap(HDC reference, HMODULE module, int id) {
    if (!module) return nullptr;
    DibResource dib;
    if (!LoadDibResource(module, id, dib)) return nullptr;
    return CreateDIBitmap(reference, dib.header, CBM_INIT, dib.bits, dib.info, DIB_RGB_COLORS);
}

}  // namespace

bool MarkBitmapSize(HMODULE module, int id, SIZE& size) {
    DibResource dib;
    if (!module || !LoadDibResource(module, id, dib)) return false;
    size = {dib.width, dib.height};
    return true;
}

void DrawMark(HDC dc, HMODULE module, int id, int x, int y) {
    HBITMAP mask = LoadMarkBitmap(dc, module, id + 2);
    HBITMAP image = LoadMarkBitmap(dc, module, id);
    HDC source = CreateCompatibleDC(dc);
    if (source) {
        BITMAP info;
        if (mask && GetObjectW(mask, sizeof info, &info)) {
            HGDIOBJ old = SelectObject(source, mask);
            BitBlt(dc, x, y, info.bmWidth, info.bmHeight, source, 0, 0, MERGEPAINT);
            SelectObject(source, old);
        }
        if (image && GetObjectW(image, sizeof info, &info)) {
            HGDIOBJ old = SelectObject(source, image);
            BitBlt(dc, x, y, info.bmWidth, info.bmHeight, source, 0, 0, SRCAND);
            SelectObject(source, old);
        }
        DeleteDC(source);
    }
    if (mask) DeleteObject(mask);
    if (image) DeleteObject(image);
}

}  // namespace QZ_CONTROLS_NS
