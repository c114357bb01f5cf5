// Every GDI object and global block that the illustration and the sample
// picture make goes through here, so that a test can count what is left
// after a drawing and make any one of them fail; so does every line of text
// they draw, so that a test can read it.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// A test's view of the objects: made counts every object asked for, live
// those not yet deleted; the failAt-th request (1-based, 0: none) fails.
struct PreviewGdiCounter {
    int made = 0;
    int live = 0;
    int failAt = 0;
};
// Counts through counter (null: stops counting). Sheet thread only.
void SetPreviewGdiCounter(PreviewGdiCounter* counter);
// Each line drawn from now on is added to log (null: none). Sheet thread only.
void SetPreviewTextLog(std::vector<std::wstring>* log);

namespace PreviewGdi {
HDC CompatibleDC(HDC dc);
HBITMAP CompatibleBitmap(HDC dc, int width, int height);
HBRUSH SolidBrush(COLORREF colour);
HPEN Pen(int style, COLORREF colour);
HRGN PolygonRegion(const POINT* points, int count);
HRGN RectRegion(const RECT& rect);
HFONT Font(const LOGFONTW& font);
HPALETTE Palette(const LOGPALETTE* palette);
HBITMAP LoadPicture(HMODULE module, int id);
HBITMAP DeviceBitmap(HDC dc, const BITMAPINFOHEADER* header, const void* bits, const BITMAPINFO* info);
// An object another routine made, counted from now on (null stays null).
HGDIOBJ Adopt(HGDIOBJ object);
void Delete(HGDIOBJ object);
void DeleteMemoryDC(HDC dc);
// A zero-filled movable block, locked; Free unlocks and frees it.
void* LockedBlock(size_t bytes);
void Free(void* block);
// One line of text at (x, y).
void Text(HDC dc, int x, int y, const wchar_t* text);
}  // namespace PreviewGdi
