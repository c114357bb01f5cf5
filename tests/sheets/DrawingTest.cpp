// Drawing routines on memory device contexts.
#include <gtest/gtest.h>

#include <vector>

#include "sheets/Drawing.h"
#include "tests/common/GuardedBuffer.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
// Red and blue sit at opposite ends of a pixel, so a swap of the channel order would show in each
// comparison.
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A 32-bit top-down DIB section selected into a memory DC, its bits at hand.
struct Surface {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    // The memory belongs to the DIB section and goes away with the bitmap; it must not be freed or
    // used after that.
    DWORD* bits = nullptr;
    int width, height;

    Surface(int w, int h, COLORREF fill) : width(w), height(h) {
        BITMAPINFO info{};
        // The negative height puts row 0 at the top, and 32-bit rows need no padding, so pixel (x,
        // y) is simply bits[y * width + x].
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB};
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
        old = SelectObject(dc, bitmap);
        for (int i = 0; i < w * h; ++i) bits[i] = ToPixel(fill);
    }
    ~Surface() {
        // GDI does not delete a bitmap while it is selected into a DC, so the old one goes back in
        // first.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // A COLORREF holds red in its lowest byte, a 32-bit DIB pixel holds blue there: RGB(255, 0, 0)
    // is 0x000000FF and becomes 0x00FF0000.
    static DWORD ToPixel(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
    COLORREF At(int x, int y) const {
        // GDI may batch its drawing, so it is flushed before the memory is read directly;
        // otherwise old pixels could be seen.
        GdiFlush();
        DWORD p = bits[y * width + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    void Set(int x, int y, COLORREF c) { bits[y * width + x] = ToPixel(c); }
    std::vector<DWORD> Copy() const {
        GdiFlush();
        return {bits, bits + width * height};
    }
};

}  // namespace

TEST(Drawing, TransparentBlitLeavesKeyPixelsAndSource) {
    Surface destination(8, 8, kBlue);
    Surface source(4, 4, kTransparentGrey);
    source.Set(1, 1, kRed);
    source.Set(2, 3, RGB(0xC0, 0xC0, 0xC1));  // near the key is not the key
    std::vector<DWORD> before = source.Copy();

    // The source lands at (2, 3), so its pixel (1, 1) is checked at (3, 4) and its pixel (2, 3) at
    // (4, 6). The blue checks at (2, 3) and (5, 6) are its first and last corner, both in the key
    // colour.
    TransparentBlit(destination.dc, 2, 3, source.dc, 4, 4, kTransparentGrey);
    EXPECT_EQ(destination.At(3, 4), kRed);
    EXPECT_EQ(destination.At(4, 6), RGB(0xC0, 0xC0, 0xC1));
    EXPECT_EQ(destination.At(2, 3), kBlue);
    EXPECT_EQ(destination.At(5, 6), kBlue);
    EXPECT_EQ(destination.At(0, 0), kBlue);
    EXPECT_EQ(source.Copy(), before);
}

TEST(Drawing, BitmapWhollyInTheKeyChangesNothing) {
    Surface destination(6, 6, kBlue);
    // One pixel of another colour makes the destination uneven, so the comparison also notices
    // content that was moved or painted over in blue.
    destination.Set(2, 2, kRed);
    std::vector<DWORD> before = destination.Copy();
    // Through the bitmap routine, which makes its own source DC.
    HBITMAP key = CreateCompatibleBitmap(destination.dc, 6, 6);
    {
        HDC dc = CreateCompatibleDC(destination.dc);
        HGDIOBJ old = SelectObject(dc, key);
        HBRUSH brush = CreateSolidBrush(kTransparentGrey);
        RECT all{0, 0, 6, 6};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        // A bitmap can be selected into only one DC at a time, so it is released here for the
        // routine to select into its own.
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    DrawTransparentBitmap(destination.dc, key, 0, 0, kTransparentGrey);
    EXPECT_EQ(destination.Copy(), before);
    DeleteObject(key);
}

TEST(Drawing, CenteredBitmapAndButton) {
    Surface destination(20, 10, kBlue);
    Surface picture(4, 2, kRed);
    HBITMAP bitmap = CreateCompatibleBitmap(destination.dc, 4, 2);
    HDC dc = CreateCompatibleDC(destination.dc);
    HGDIOBJ old = SelectObject(dc, bitmap);
    BitBlt(dc, 0, 0, 4, 2, picture.dc, 0, 0, SRCCOPY);
    // The bitmap leaves this DC because the drawing routines below have to select it themselves.
    SelectObject(dc, old);
    DeleteDC(dc);

    DRAWITEMSTRUCT item{};
    item.hDC = destination.dc;
    item.rcItem = {0, 0, 20, 10};
    // Without a bitmap the call must draw nothing, so the centre is still blue afterwards.
    DrawCenteredBitmap(&item, nullptr);
    EXPECT_EQ(destination.At(8, 4), kBlue);
    // Centred in 20 x 10, the 4 x 2 bitmap starts at (20 - 4) / 2 = 8 and (10 - 2) / 2 = 4 and
    // covers x 8 to 11 and y 4 to 5. The checks take both corners and the pixels just outside.
    DrawCenteredBitmap(&item, bitmap);
    EXPECT_EQ(destination.At(8, 4), kRed);
    EXPECT_EQ(destination.At(11, 5), kRed);
    EXPECT_EQ(destination.At(7, 4), kBlue);
    EXPECT_EQ(destination.At(8, 3), kBlue);

    // A button: its face, its bitmap five pixels in, one further when pressed.
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    for (UINT state : {0u, static_cast<UINT>(ODS_FOCUS), static_cast<UINT>(ODS_SELECTED)}) {
        Surface button(20, 10, kBlue);
        item.hDC = button.dc;
        item.itemState = state;
        DrawBitmapButton(&item, bitmap);
        // The bitmap begins at x 5 but stays centred in height at y 4; pressed, it moves to (6,
        // 5). The pixel to its left must then show the face colour.
        int shift = state == ODS_SELECTED ? 1 : 0;
        EXPECT_EQ(button.At(5 + shift, 4 + shift), kRed) << state;
        EXPECT_EQ(button.At(4 + shift, 4 + shift), face) << state;
        EXPECT_EQ(button.At(15, 4), face) << state;
        EXPECT_EQ(button.At(19, 9), GetSysColor(COLOR_3DDKSHADOW)) << state;
    }

    // The frames by the left edge (x 0, 1 and 2 at y 5) and the top edge
    // (y 0, 1 and 2 at x 10): raised, highlight outside and 3D light one
    // pixel in; focused, dark shadow outside, highlight one pixel in and 3D
    // light two in; pressed, dark shadow outside and shadow one pixel in.
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT), light = GetSysColor(COLOR_3DLIGHT),
                   dark = GetSysColor(COLOR_3DDKSHADOW), shadow = GetSysColor(COLOR_BTNSHADOW);
    // The colours come from the system's scheme. If two of these were equal, a wrong frame would
    // pass unnoticed, so the test stops here instead.
    ASSERT_NE(highlight, dark);
    ASSERT_NE(light, shadow);
    ASSERT_NE(highlight, light);
    ASSERT_NE(light, face);
    const struct {
        UINT state;
        // ring[k] is the colour k pixels in from the edge, the same for the left and the top edge.
        COLORREF ring[3];
    } frames[] = {
        {0, {highlight, light, face}},
        {ODS_FOCUS, {dark, highlight, light}},
        {ODS_SELECTED, {dark, shadow, face}},
    };
    for (const auto& f : frames) {
        Surface button(20, 10, kBlue);
        item.hDC = button.dc;
        item.itemState = f.state;
        DrawBitmapButton(&item, bitmap);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(button.At(k, 5), f.ring[k]) << "state " << f.state << ", left edge " << k;
            EXPECT_EQ(button.At(10, k), f.ring[k]) << "state " << f.state << ", top edge " << k;
        }
    }
    DeleteObject(bitmap);
}

TEST(Drawing, TextFitsTheControl) {
    // The parent is never shown; it only holds the two controls, which the routine finds by the
    // ids 100 and 101 passed in the menu argument.
    HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 400, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    HWND narrow = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 90, 20, parent,
                                  reinterpret_cast<HMENU>(100), nullptr, nullptr);
    HWND tiny = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 30, 2, 20, parent, reinterpret_cast<HMENU>(101),
                                nullptr, nullptr);
    ASSERT_TRUE(narrow && tiny);
    HDC dc = GetDC(parent);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // The text is expected to leave one widest character of the control's 90 pixels free.
    int available = 90 - metrics.tmMaxCharWidth;

    wchar_t text[MAX_PATH] = L"ab";
    ASSERT_LE(TextWidth(dc, text), available);
    EXPECT_EQ(FitTextToControl(parent, dc, text, 100), 1);
    EXPECT_STREQ(text, L"ab");

    wcscpy(text, L"A caption far too long for the control it is shown in");
    EXPECT_EQ(FitTextToControl(parent, dc, text, 100), 1);
    std::wstring fitted = text;
    ASSERT_GT(fitted.size(), 3u);
    EXPECT_EQ(fitted.substr(fitted.size() - 3), L"...");
    // What stands before the dots must be the beginning of the original text, so the cut takes
    // characters from the end only.
    EXPECT_EQ(std::wstring(L"A caption far too long").find(fitted.substr(0, fitted.size() - 3)), 0u);
    EXPECT_LE(TextWidth(dc, text), available);

    wcscpy(text, L"Anything");
    // The control is 2 pixels wide, so no character fits and only the dots are left.
    FitTextToControl(parent, dc, text, 101);
    EXPECT_STREQ(text, L"...");
    // A full buffer of 259 characters.
    std::wstring longest(MAX_PATH - 1, L'W');
    // The 259 characters and the terminator fill the buffer of 260, so the dots have to replace
    // characters, not follow them.
    wcscpy(text, longest.c_str());
    FitTextToControl(parent, dc, text, 100);
    EXPECT_EQ(std::wstring(text).substr(wcslen(text) - 3), L"...");

    ReleaseDC(parent, dc);
    // Destroying the parent destroys both child controls with it.
    DestroyWindow(parent);
}

namespace {

// A header of the given size and fields with its colour table behind it.
std::vector<BYTE> Header(DWORD size, WORD bits, DWORD used = 0, DWORD compression = BI_RGB, int entries = 0) {
    // The bytes start as zero and only the 40 known ones are filled in, so a size of 108 gives a
    // longer header whose other fields are 0.
    std::vector<BYTE> bytes(size + entries * 4);
    if (size == sizeof(BITMAPCOREHEADER)) {
        BITMAPCOREHEADER core{sizeof core, 4, 4, 1, bits};
        memcpy(bytes.data(), &core, sizeof core);
    } else {
        BITMAPINFOHEADER info{};
        info.biSize = size;
        info.biWidth = 4;
        info.biHeight = 4;
        info.biPlanes = 1;
        info.biBitCount = bits;
        info.biCompression = compression;
        info.biClrUsed = used;
        memcpy(bytes.data(), &info, sizeof info);
    }
    for (int i = 0; i < entries; ++i) {
        // Entry i holds blue i, green i + 1 and red i + 2, so each channel can be told apart; the
        // cast wraps the last entries round to 0 and 1.
        RGBQUAD q{static_cast<BYTE>(i), static_cast<BYTE>(i + 1), static_cast<BYTE>(i + 2), 0};
        memcpy(bytes.data() + size + i * 4, &q, 4);
    }
    return bytes;
}

// Asked with no buffer, GetPaletteEntries answers the number of entries; -1 keeps a missing
// palette apart from an empty one.
int PaletteEntries(HPALETTE palette) { return palette ? GetPaletteEntries(palette, 0, 0, nullptr) : -1; }

}  // namespace

TEST(Drawing, DibColourTables) {
    // A table entry takes 3 bytes after a 12-byte header and 4 after the others, so 16 colours
    // give 48 or 64. BI_BITFIELDS has no colours but three masks of 4 bytes, hence 12. Palettes
    // are expected only for the 40-byte header, where 16, 24 and 32 bits get 256 entries without
    // any table.
    const struct {
        DWORD size;
        WORD bits;
        DWORD used, compression;
        int colors, paletteSize, paletteEntries;  // -1: no palette
    } cases[] = {
        {12, 1, 0, BI_RGB, 2, 6, -1},        {12, 4, 0, BI_RGB, 16, 48, -1},    {12, 8, 0, BI_RGB, 256, 768, -1},
        {12, 24, 0, BI_RGB, 0, 0, -1},       {40, 1, 0, BI_RGB, 2, 8, 2},       {40, 4, 0, BI_RGB, 16, 64, 16},
        {40, 8, 0, BI_RGB, 256, 1024, 256},  {40, 8, 7, BI_RGB, 7, 28, 7},      {40, 24, 0, BI_RGB, 0, 0, 256},
        {40, 16, 0, BI_BITFIELDS, 0, 12, 256}, {40, 32, 0, BI_BITFIELDS, 0, 12, 256}, {40, 2, 0, BI_RGB, 0, 0, -1},
        {108, 8, 0, BI_RGB, 256, 1024, -1},  {108, 24, 0, BI_RGB, 0, 0, -1},
    };
    for (const auto& c : cases) {
        std::vector<BYTE> header = Header(c.size, c.bits, c.used, c.compression, c.colors);
        EXPECT_EQ(DibNumColors(header.data()), c.colors) << c.size << "/" << c.bits;
        EXPECT_EQ(DibPaletteSize(header.data()), c.paletteSize) << c.size << "/" << c.bits;
        HPALETTE palette = CreateDibPalette(header.data());
        EXPECT_EQ(PaletteEntries(palette), c.paletteEntries) << c.size << "/" << c.bits;
        if (palette) DeleteObject(palette);
    }
}

TEST(Drawing, PaletteEntries) {
    // The table's blue, green, red become red, green, blue.
    std::vector<BYTE> eight = Header(40, 8, 0, BI_RGB, 256);
    HPALETTE palette = CreateDibPalette(eight.data());
    ASSERT_NE(palette, nullptr);
    PALETTEENTRY entry{};
    // Entry 5 was written as blue 5, green 6 and red 7.
    GetPaletteEntries(palette, 5, 1, &entry);
    EXPECT_EQ(entry.peRed, 7);
    EXPECT_EQ(entry.peGreen, 6);
    EXPECT_EQ(entry.peBlue, 5);
    EXPECT_EQ(entry.peFlags, 0);
    DeleteObject(palette);

    // The colour cube of a 24-bit DIB: red fastest, then green, then blue.
    std::vector<BYTE> true_colour = Header(40, 24);
    palette = CreateDibPalette(true_colour.data());
    ASSERT_NE(palette, nullptr);
    PALETTEENTRY cube[256];
    ASSERT_EQ(GetPaletteEntries(palette, 0, 256, cube), 256u);
    // The indexes lie where a channel wraps: 63 is red 224, green 224, blue 0, and 64 is red 0,
    // green 0, blue 64. The last, 255, is 224, 224, 192, as blue has only four steps.
    for (int i : {0, 1, 7, 8, 63, 64, 255}) {
        EXPECT_EQ(cube[i].peRed, 32 * (i % 8)) << i;
        EXPECT_EQ(cube[i].peGreen, 32 * ((i / 8) % 8)) << i;
        EXPECT_EQ(cube[i].peBlue, 64 * (i / 64)) << i;
    }
    DeleteObject(palette);
}

TEST(Drawing, ClaimedColoursBeyondATableAreNotRead) {
    // A header claiming four billion colours with a full 256-entry table
    // behind it, and nothing after: the palette stops at the table's end.
    GuardedBuffer buffer(40 + 256 * 4);
    // The header and its table are 40 + 1024 bytes and fill the buffer exactly; the claimed count
    // must be held to the 256 that 8 bits can address.
    std::vector<BYTE> header = Header(40, 8, 0xFFFFFFFF, BI_RGB, 256);
    memcpy(buffer.data(), header.data(), header.size());
    HPALETTE palette = CreateDibPalette(buffer.data());
    EXPECT_EQ(PaletteEntries(palette), 256);
    if (palette) DeleteObject(palette);
    // A null header is answered with no palette and no colours.
    EXPECT_EQ(CreateDibPalette(nullptr), nullptr);
    EXPECT_EQ(DibNumColors(nullptr), 0);
}
