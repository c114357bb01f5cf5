/*
 * Paints bitmaps with one colour left out, draws button faces, shortens captions and works out DIB
 * colour tables. DrawCenteredBitmap and DrawBitmapButton compute a position and pass it to
 * DrawTransparentBitmap, which selects the bitmap into a memory DC for the raster steps of
 * TransparentBlit. CreateDibPalette and DibPaletteSize both take their entry count from
 * DibNumColors. Objects selected into a DC are swapped out again before their owners delete them,
 * because GDI does not delete a pen, brush or bitmap that is still selected.
 */
#include "Drawing.h"

#include <initializer_list>

#include "base/Owners.h"
#include "base/StringHelpers.h"

namespace {

constexpr int kTextChars = MAX_PATH;
constexpr wchar_t kEllipsis[] = L"...";
// A palette never holds more entries than an 8-bit table; a header that
// claims more is cut there rather than read past its table.
constexpr int kMaxPaletteEntries = 256;
constexpr int kCubeEntries = 256;

// Both kinds of DIB header begin with their own size in bytes, which is what tells a core header
// from an information header.
DWORD HeaderSize(const void* header) { return *static_cast<const DWORD*>(header); }

// Depths above 8 bits give 0, since their pixels hold colours and not indexes into a table.
int ColorsForBits(int bits) {
    switch (bits) {
        case 1: return 2;
        case 4: return 16;
        case 8: return 256;
        default: return 0;
    }
}

// LineTo leaves out its end point, so the pixel at x2, y2 stays undrawn; Edges counts on this.
void Line(HDC dc, int colorIndex, int x1, int y1, int x2, int y2) {
    const GdiOwner<HPEN> pen(CreatePen(PS_SOLID, 1, GetSysColor(colorIndex)));
    HGDIOBJ old = SelectObject(dc, pen.get());
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
    SelectObject(dc, old);
}

// Left and top edges, then right and bottom, of rect inset by inset.
void Edges(HDC dc, const RECT& rect, int inset, int leftTop, int rightBottom) {
    // A RECT's right and bottom lie just outside it, hence the extra 1: a width of 20 from 0 with
    // inset 1 gives l = 1 and r = 18. A negative colour skips that pair of edges.
    int l = rect.left + inset, t = rect.top + inset, r = rect.right - 1 - inset, b = rect.bottom - 1 - inset;
    if (leftTop >= 0) {
        Line(dc, leftTop, l, b, l, t);
        Line(dc, leftTop, l, t, r, t);
    }
    if (rightBottom >= 0) {
        Line(dc, rightBottom, r, t, r, b);
        // Ends at l - 1 so that the corner pixel at l is drawn too.
        Line(dc, rightBottom, r, b, l - 1, b);
    }
}

}  // namespace

void TransparentBlit(HDC destination, int x, int y, HDC source, int width, int height, COLORREF transparent) {
    POINT size{width, height};
    DPtoLP(source, &size, 1);
    int w = size.x, h = size.y;

    const DcOwner maskDc(CreateCompatibleDC(destination)), inverseDc(CreateCompatibleDC(destination)),
        workDc(CreateCompatibleDC(destination)), saveDc(CreateCompatibleDC(destination));
    const GdiOwner<HBITMAP> mask(CreateBitmap(w, h, 1, 1, nullptr)), inverse(CreateBitmap(w, h, 1, 1, nullptr)),
        work(CreateCompatibleBitmap(destination, w, h)), save(CreateCompatibleBitmap(destination, w, h));
    // If one DC or bitmap could not be created, nothing is drawn and the source is left alone.
    if (maskDc && inverseDc && workDc && saveDc && mask && inverse && work && save) {
        HGDIOBJ oldMask = SelectObject(maskDc.get(), mask.get());
        HGDIOBJ oldInverse = SelectObject(inverseDc.get(), inverse.get());
        HGDIOBJ oldWork = SelectObject(workDc.get(), work.get());
        HGDIOBJ oldSave = SelectObject(saveDc.get(), save.get());

        SetMapMode(source, GetMapMode(destination));
        // The source is blacked out in part further down, so its pixels are saved here and copied
        // back at the end.
        BitBlt(saveDc.get(), 0, 0, w, h, source, 0, 0, SRCCOPY);
        COLORREF oldBack = SetBkColor(source, transparent);
        // A blit from colour to monochrome turns pixels of the source's background colour into 1
        // and the others into 0, so the mask is 1 where the bitmap is transparent.
        BitBlt(maskDc.get(), 0, 0, w, h, source, 0, 0, SRCCOPY);
        // Must come before the mask is combined into the source: a monochrome bitmap blitted to a
        // colour DC takes that DC's background colour for its 1 bits, and the transparent colour
        // there would spoil the pixels to be kept.
        SetBkColor(source, oldBack);
        BitBlt(inverseDc.get(), 0, 0, w, h, maskDc.get(), 0, 0, NOTSRCCOPY);
        BitBlt(workDc.get(), 0, 0, w, h, destination, x, y, SRCCOPY);
        // Keeps the destination where the mask is 1 and blackens it elsewhere. The next step does
        // the reverse to the source, so the OR after it joins two images that never overlap: a
        // transparent pixel becomes destination OR 0, an opaque one 0 OR source.
        BitBlt(workDc.get(), 0, 0, w, h, maskDc.get(), 0, 0, SRCAND);
        BitBlt(source, 0, 0, w, h, inverseDc.get(), 0, 0, SRCAND);
        BitBlt(workDc.get(), 0, 0, w, h, source, 0, 0, SRCPAINT);
        // The destination is written once, with the finished picture, so no half-done step shows
        // on the screen.
        BitBlt(destination, x, y, w, h, workDc.get(), 0, 0, SRCCOPY);
        BitBlt(source, 0, 0, w, h, saveDc.get(), 0, 0, SRCCOPY);

        SelectObject(maskDc.get(), oldMask);
        SelectObject(inverseDc.get(), oldInverse);
        SelectObject(workDc.get(), oldWork);
        SelectObject(saveDc.get(), oldSave);
    }
}

void DrawTransparentBitmap(HDC dc, HBITMAP bitmap, int x, int y, COLORREF transparent) {
    BITMAP info{};
    if (bitmap == nullptr || GetObjectW(bitmap, sizeof info, &info) == 0) return;
    const DcOwner source(CreateCompatibleDC(dc));
    if (!source) return;
    HGDIOBJ old = SelectObject(source.get(), bitmap);
    TransparentBlit(dc, x, y, source.get(), info.bmWidth, info.bmHeight, transparent);
    SelectObject(source.get(), old);
}

void DrawCenteredBitmap(const DRAWITEMSTRUCT* item, HBITMAP bitmap) {
    BITMAP info{};
    if (item == nullptr || bitmap == nullptr || GetObjectW(bitmap, sizeof info, &info) == 0) return;
    int width = item->rcItem.right - item->rcItem.left, height = item->rcItem.bottom - item->rcItem.top;
    // Centres within an item whose rectangle starts at 0, 0: a width of 100 and a bitmap of 32
    // give x = 34.
    DrawTransparentBitmap(item->hDC, bitmap, (width - info.bmWidth) / 2, (height - info.bmHeight) / 2,
                          kTransparentGrey);
}

void DrawBitmapButton(const DRAWITEMSTRUCT* item, HBITMAP bitmap) {
    BITMAP info{};
    if (item == nullptr || bitmap == nullptr || GetObjectW(bitmap, sizeof info, &info) == 0) return;
    HDC dc = item->hDC;
    const RECT& rect = item->rcItem;
    {
        const GdiOwner<HBRUSH> brush(CreateSolidBrush(GetSysColor(COLOR_BTNFACE)));
        const GdiOwner<HPEN> pen(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE)));
        HGDIOBJ oldBrush = SelectObject(dc, brush.get());
        HGDIOBJ oldPen = SelectObject(dc, pen.get());
        Rectangle(dc, rect.left, rect.top, rect.right + 1, rect.bottom + 1);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
    }

    bool selected = (item->itemState & ODS_SELECTED) != 0;
    // Pressed wins over focused when both bits are set.
    if (selected) {
        Edges(dc, rect, 0, COLOR_3DDKSHADOW, COLOR_3DDKSHADOW);
        Edges(dc, rect, 1, COLOR_BTNSHADOW, COLOR_BTNSHADOW);
    } else if (item->itemState & ODS_FOCUS) {
        // Focus adds a dark frame at inset 0 and moves the bevel one pixel inwards.
        Edges(dc, rect, 0, COLOR_3DDKSHADOW, COLOR_3DDKSHADOW);
        Edges(dc, rect, 1, -1, COLOR_BTNSHADOW);
        Edges(dc, rect, 1, COLOR_BTNHIGHLIGHT, -1);
        Edges(dc, rect, 2, COLOR_3DLIGHT, -1);
    } else {
        Edges(dc, rect, 0, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW);
        Edges(dc, rect, 1, COLOR_3DLIGHT, COLOR_BTNSHADOW);
    }
    int height = rect.bottom - rect.top;
    int shift = selected ? 1 : 0;
    // A pressed button moves its picture one pixel right and down. With height 23 and a bitmap of
    // 16 the top offset is 3, or 4 when pressed.
    DrawTransparentBitmap(dc, bitmap, rect.left + 5 + shift, rect.top + (height - info.bmHeight) / 2 + shift,
                          kTransparentGrey);
}

int TextWidth(HDC dc, const wchar_t* text) {
    if (text == nullptr) return 0;
    SIZE size{};
    GetTextExtentPoint32W(dc, text, static_cast<int>(SafeLengthW(text, kTextChars)), &size);
    return size.cx;
}

int FitTextToControl(HWND window, HDC dc, wchar_t* text, int controlId) {
    if (text == nullptr) return 1;
    RECT client{};
    GetClientRect(GetDlgItem(window, controlId), &client);
    // The control's width is in pixels while text is measured in the DC's logical units, so it is
    // converted before the two are compared.
    POINT extent{client.right - client.left, 0};
    DPtoLP(dc, &extent, 1);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // One widest character is held back as a margin. For a missing control the width stays 0, the
    // space turns negative and the text ends up as "..." alone.
    int available = extent.x - metrics.tmMaxCharWidth;
    if (TextWidth(dc, text) <= available) return 1;

    // The shortened text is kept apart from the result, so that each round cuts a real character
    // and not the dots added the round before.
    wchar_t work[kTextChars] = {};
    SafeCopyW(work, kTextChars, text);
    for (;;) {
        int length = static_cast<int>(SafeLengthW(work, kTextChars));
        // Ends the loop even when the dots themselves do not fit.
        if (length == 0) {
            SafeCopyW(text, kTextChars, kEllipsis);
            break;
        }
        TruncateWideString(work, kTextChars, length - 1);
        SafeFormatW(text, kTextChars, L"%s%s", work, kEllipsis);
        if (TextWidth(dc, text) <= available) break;
    }
    return 1;
}

int DibNumColors(const void* header) {
    if (header == nullptr) return 0;
    if (HeaderSize(header) == sizeof(BITMAPCOREHEADER))
        return ColorsForBits(static_cast<const BITMAPCOREHEADER*>(header)->bcBitCount);
    const auto* info = static_cast<const BITMAPINFOHEADER*>(header);
    // A count in the header wins over the bit depth: 8 bits with biClrUsed 16 gives 16. The cap
    // keeps the conversion to int from turning negative.
    if (info->biClrUsed != 0) return static_cast<int>(info->biClrUsed > 0x7FFFFFFF ? 0x7FFFFFFF : info->biClrUsed);
    return ColorsForBits(info->biBitCount);
}

int DibPaletteSize(const void* header) {
    if (header == nullptr) return 0;
    // With a 40-byte header, three colour masks (12 bytes) follow in place of a table; larger
    // headers hold the masks inside themselves.
    if (HeaderSize(header) == sizeof(BITMAPINFOHEADER)) {
        const auto* info = static_cast<const BITMAPINFOHEADER*>(header);
        if ((info->biBitCount == 16 || info->biBitCount == 32) && info->biCompression == BI_BITFIELDS)
            return 3 * sizeof(DWORD);
    }
    // A core header's table holds three-byte entries.
    int entry = HeaderSize(header) == sizeof(BITMAPCOREHEADER) ? sizeof(RGBTRIPLE) : sizeof(RGBQUAD);
    // Multiplied in 64 bits, because a capped count times 4 would overflow an int. A full 8-bit
    // table takes 256 * 4 = 1024 bytes, or 768 after a core header.
    long long size = static_cast<long long>(DibNumColors(header)) * entry;
    return size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);
}

HPALETTE CreateDibPalette(const void* header) {
    if (header == nullptr || HeaderSize(header) != sizeof(BITMAPINFOHEADER)) return nullptr;
    const auto* info = static_cast<const BITMAPINFOHEADER*>(header);
    int colors = DibNumColors(header);
    if (colors > kMaxPaletteEntries) colors = kMaxPaletteEntries;
    int entries = colors;
    // Without a table, 16 bits and more get a general colour cube; a lower depth has nothing to
    // build a palette from.
    if (colors == 0) {
        if (info->biBitCount < 16) return nullptr;
        entries = kCubeEntries;
    }
    HGLOBAL block = GlobalAlloc(GHND, sizeof(LOGPALETTE) + entries * sizeof(PALETTEENTRY));
    if (block == nullptr) return nullptr;
    auto* palette = static_cast<LOGPALETTE*>(GlobalLock(block));
    HPALETTE result = nullptr;
    if (palette) {
        palette->palVersion = 0x300;
        palette->palNumEntries = static_cast<WORD>(entries);
        if (colors > 0) {
            const auto* table = reinterpret_cast<const RGBQUAD*>(static_cast<const BYTE*>(header) + info->biSize);
            for (int i = 0; i < colors; ++i)
                palette->palPalEntry[i] = {table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
        } else {
            // Eight reds, eight greens and four blues make 256 entries. Entry 75 has red 32 * 3 =
            // 96, green 32 * 1 = 32 and blue 64 * 1 = 64.
            for (int i = 0; i < kCubeEntries; ++i)
                palette->palPalEntry[i] = {static_cast<BYTE>(32 * (i % 8)), static_cast<BYTE>(32 * ((i / 8) % 8)),
                                           static_cast<BYTE>(64 * (i / 64)), 0};
        }
        // CreatePalette copies the entries, so the block can be freed; the caller owns the palette
        // and deletes it.
        result = CreatePalette(palette);
        GlobalUnlock(block);
    }
    GlobalFree(block);
    return result;
}
