// The settings illustration of the printing-preferences pages: the sheet
// with its pages, printable areas, document image and watermark, a picture
// of the printer with its paper path and caption lines, drawn off screen
// and copied to an owner-drawn control in one go.
#pragma once
#include <windows.h>

#include "sheets/PageContext.h"

// Paints the illustration into control controlId of the dialog; 1 when it
// was drawn, 0 when nothing was (no settings, an empty control, a size of 0
// in the settings, or a GDI object that could not be made).
int DrawSettingsPreview(HWND dialog, PageContext* context, int controlId);
// The same into any device context whose client area is client, as the
// control's own DC would receive it.
int PaintSettingsPreview(HDC target, HWND dialog, PageContext* context, int controlId, const RECT& client);

// The captions' font (face string 8048, point size string 8049); the caller
// deletes it. Null when it cannot be made.
HFONT CreatePreviewFont(HDC dc, PageContext* context);

// A 256-colour bitmap of the resource module realised with the page's
// palette (made from the first such bitmap and kept in the shared data);
// nonzero when it made one. Other bitmaps give 0 and are left to the caller.
int LoadPaletteBitmap(PageContext* context, int bitmapId, HBITMAP* bitmap, HDC dc);
// The header of a bitmap resource of bytes bytes when it is a 256-colour
// picture with its colour table and every row inside, else null.
const BITMAPINFOHEADER* PaletteBitmapHeader(const void* data, DWORD bytes);

// Picture numbers: the printer with its paper path, and its shape kind;
// the paper path laid over it; document page k of count.
int PrinterPictureId(CData& data, int* shape);
int OverlayPictureId(CData& data, int shape);
int PagePictureId(CData& data, int page, int count);

// Where the current watermark picture comes from: a packed DIB (header,
// colours, bits) with the size of its block, which stays the page's; no
// bytes for none. The picture is read only within its block (user files
// feed it): one whose header does not fit is not shown. The watermark cache
// of the pages fills it; until then none is shown.
struct WatermarkPicture {
    const BYTE* dib;
    size_t bytes;
};
using PreviewWatermarkSource = WatermarkPicture (*)(PageContext* context);
void SetPreviewWatermarkSource(PreviewWatermarkSource source);

// Controls of the pages the illustration knows.
constexpr int kMainPagePreview = 2016;
constexpr int kLayoutPagePreview = 2401;
constexpr int kWatermarkPicture = 2805;
