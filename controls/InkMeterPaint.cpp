// The ink meter's paint pipeline: an off-screen picture, copied to the
// window opaquely or with the key colour left out.
#include "InkMeter.h"

#include "base/DibResource.h"
#include "base/Owners.h"

namespace QZ_CONTROLS_NS {

namespace {

// Builds a meter's picture in an off-screen bitmap, then puts it on the window. PaintMeter fills
// the picture with the background colour, lets DrawMeterPicture choose the drawing by style, and
// copies the result: whole in the driver build, otherwise whole or through CopyTransparent as the
// state asks. Drawing code places marks through MarkBitmapSize and DrawMark, which read bitmaps
// from a module's resources.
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
    const DcOwner maskOwner(CreateCompatibleDC(target));
    const GdiOwner<HBITMAP> mask(CreateBitmap(width, height, 1, 1, nullptr));
    if (!maskOwner || !mask) return;
    HDC maskDc = maskOwner.get();
    HGDIOBJ oldMask = SelectObject(maskDc, mask.get());
    SetBkColor(picture, key);
    // A colour to monochrome copy makes pixels equal to the source's background colour white and
    // the others black, so the key set just above decides the mask.
    BitBlt(maskDc, 0, 0, width, height, picture, 0, 0, SRCCOPY);
    COLORREF oldBack = SetBkColor(target, RGB(255, 255, 255));
    COLORREF oldText = SetTextColor(target, RGB(0, 0, 0));
    // White mask bits take the target's background colour, black bits its text colour. A key pixel
    // keeps the target (t AND white = t); a drawn pixel becomes 0.
    BitBlt(target, 0, 0, width, height, maskDc, 0, 0, SRCAND);
    SetBkColor(picture, RGB(0, 0, 0));
    SetTextColor(picture, RGB(255, 255, 255));
    // With the colours swapped, key pixels in the picture become 0 and drawn ones stay, so the OR
    // below yields t or p. This alters the picture, so it must be the last use of it.
    BitBlt(picture, 0, 0, width, height, maskDc, 0, 0, SRCAND);
    BitBlt(target, 0, 0, width, height, picture, 0, 0, SRCPAINT);
    SetBkColor(target, oldBack);
    SetTextColor(target, oldText);
    SelectObject(maskDc, oldMask);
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
    {
        const GdiOwner<HBRUSH> brush(CreateSolidBrush(back));
        // The pen has the brush's colour because Rectangle also draws an outline, which would
        // otherwise frame the picture.
        const GdiOwner<HPEN> pen(CreatePen(PS_SOLID, 1, back));
        HGDIOBJ oldBrush = SelectObject(picture, brush.get());
        HGDIOBJ oldPen = SelectObject(picture, pen.get());
        Rectangle(picture, 0, 0, width, height);
        SelectObject(picture, oldBrush);
        SelectObject(picture, oldPen);
    }

    DrawMeterPicture(state, picture, client);

#if defined(QZ_CONTROLS_DRIVER)
    BitBlt(target, 0, 0, width, height, picture, 0, 0, SRCCOPY);
#else
    // The palette must be realized before the copy and the old one selected back after it, since
    // the caller owns the target.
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
        // In the driver build the tank styles also end up here and are drawn as bars.
        default: DrawBarMeter(state, dc, client); break;
    }
}

namespace {

// A mark's bitmap from the module, checked against its resource.
HBITMAP LoadMarkBitmap(HDC reference, HMODULE module, int id) {
    if (!module) return nullptr;
    DibResource dib;
    if (!LoadDibResource(module, id, dib)) return nullptr;
    // The caller owns the new bitmap.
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
    const GdiOwner<HBITMAP> mask(LoadMarkBitmap(dc, module, id + 2)), image(LoadMarkBitmap(dc, module, id));
    const DcOwner source(CreateCompatibleDC(dc));
    if (!source) return;
    BITMAP info;
    if (mask && GetObjectW(mask.get(), sizeof info, &info)) {
        HGDIOBJ old = SelectObject(source.get(), mask.get());
        // MERGEPAINT ORs the inverted mask in: black mask pixels turn the target white, white ones
        // leave it. The image is then ANDed on, so it appears unchanged on the whitened area; the
        // mask must go first.
        BitBlt(dc, x, y, info.bmWidth, info.bmHeight, source.get(), 0, 0, MERGEPAINT);
        SelectObject(source.get(), old);
    }
    if (image && GetObjectW(image.get(), sizeof info, &info)) {
        HGDIOBJ old = SelectObject(source.get(), image.get());
        BitBlt(dc, x, y, info.bmWidth, info.bmHeight, source.get(), 0, 0, SRCAND);
        SelectObject(source.get(), old);
    }
}

}  // namespace QZ_CONTROLS_NS
