// GDI routines the pages, sub-dialogs and the settings illustration share:
// bitmaps with one colour left out, owner-drawn bitmap buttons, captions
// shortened to fit, and the colour tables of device-independent bitmaps.
#pragma once
#include <windows.h>

// The colour most of the pages' bitmaps leave out.
constexpr COLORREF kTransparentGrey = 0xC0C0C0;

// Copies width x height of source to (x, y) of destination, leaving out
// every pixel of the transparent colour; the source comes back unchanged.
void TransparentBlit(HDC destination, int x, int y, HDC source, int width, int height, COLORREF transparent);
void DrawTransparentBitmap(HDC dc, HBITMAP bitmap, int x, int y, COLORREF transparent);
void DrawCenteredBitmap(const DRAWITEMSTRUCT* item, HBITMAP bitmap);
void DrawBitmapButton(const DRAWITEMSTRUCT* item, HBITMAP bitmap);

// Width of at most 260 characters of text in the DC's font.
int TextWidth(HDC dc, const wchar_t* text);
// Shortens text (a 260-character buffer) in place, ending it in "...", until
// it fits the control; returns 1.
int FitTextToControl(HWND window, HDC dc, wchar_t* text, int controlId);

// Colour-table arithmetic of a DIB header (12-byte core or 40-byte and
// larger information header) followed by its colour table. They trust the
// header: one from outside is first checked against its block (ParseDib of
// base/DibResource.h).
int DibNumColors(const void* header);
int DibPaletteSize(const void* header);
// A logical palette for a 40-byte header, or null.
HPALETTE CreateDibPalette(const void* header);
