// The one place the illustration and the sample picture make and delete
// their GDI objects and global blocks.
#include "PreviewGdi.h"

namespace {

// While this is null, requests go straight to the system and nothing is counted. Only the pointer
// is kept, so a counter must outlive its use here.
PreviewGdiCounter* g_counter = nullptr;
std::vector<std::wstring>* g_textLog = nullptr;

// Whether a request may go ahead; a failed one counts as made.
bool Allowed() {
    if (!g_counter) return true;
    ++g_counter->made;
    // made is raised before the comparison, so failAt 1 refuses the first request, while failAt 0
    // refuses none.
    return !(g_counter->failAt && g_counter->made == g_counter->failAt);
}

// A null result leaves live alone, so live rises only for objects that somebody has to give back.
template <class T>
T Counted(T object) {
    if (object && g_counter) ++g_counter->live;
    return object;
}

// This lowers live even for an object made before the counter was set, so the counter belongs in
// place before the first object is made.
void Released() {
    if (g_counter) --g_counter->live;
}

}  // namespace

void SetPreviewGdiCounter(PreviewGdiCounter* counter) { g_counter = counter; }

void SetPreviewTextLog(std::vector<std::wstring>* log) { g_textLog = log; }

namespace PreviewGdi {

HDC CompatibleDC(HDC dc) { return Allowed() ? Counted(CreateCompatibleDC(dc)) : nullptr; }

HBITMAP CompatibleBitmap(HDC dc, int width, int height) {
    return Allowed() ? Counted(CreateCompatibleBitmap(dc, width, height)) : nullptr;
}

HBRUSH SolidBrush(COLORREF colour) { return Allowed() ? Counted(CreateSolidBrush(colour)) : nullptr; }

HPEN Pen(int style, COLORREF colour) { return Allowed() ? Counted(CreatePen(style, 1, colour)) : nullptr; }

HRGN PolygonRegion(const POINT* points, int count) {
    return Allowed() ? Counted(CreatePolygonRgn(points, count, ALTERNATE)) : nullptr;
}

HRGN RectRegion(const RECT& r) {
    return Allowed() ? Counted(CreateRectRgn(r.left, r.top, r.right, r.bottom)) : nullptr;
}

HFONT Font(const LOGFONTW& font) { return Allowed() ? Counted(CreateFontIndirectW(&font)) : nullptr; }

HPALETTE Palette(const LOGPALETTE* palette) { return Allowed() ? Counted(CreatePalette(palette)) : nullptr; }

HBITMAP LoadPicture(HMODULE module, int id) {
    // A null module returns before Allowed and so uses up no request number.
    if (!module) return nullptr;
    return Allowed() ? Counted(LoadBitmapW(module, MAKEINTRESOURCEW(id))) : nullptr;
}

HBITMAP DeviceBitmap(HDC dc, const BITMAPINFOHEADER* header, const void* bits, const BITMAPINFO* info) {
    return Allowed() ? Counted(CreateDIBitmap(dc, header, CBM_INIT, bits, info, DIB_RGB_COLORS)) : nullptr;
}

// Takes over the object: a refused request deletes it here, so the caller must go on with the
// returned handle only.
HGDIOBJ Adopt(HGDIOBJ object) {
    if (!Allowed()) {
        if (object) DeleteObject(object);
        return nullptr;
    }
    return Counted(object);
}

// The object must be selected out of its DC first, because GDI will not delete a bitmap, pen or
// brush that is still selected.
void Delete(HGDIOBJ object) {
    if (!object) return;
    DeleteObject(object);
    Released();
}

void DeleteMemoryDC(HDC dc) {
    if (!dc) return;
    DeleteDC(dc);
    Released();
}

// Hands out the locked address instead of the handle, so the block has to go back through Free,
// which finds the handle again from that address.
void* LockedBlock(size_t bytes) {
    if (!Allowed()) return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (!block) return nullptr;
    void* p = GlobalLock(block);
    if (!p) {
        GlobalFree(block);
        return nullptr;
    }
    return Counted(p);
}

void Free(void* block) {
    if (!block) return;
    HGLOBAL handle = GlobalHandle(block);
    if (handle) {
        GlobalUnlock(handle);
        GlobalFree(handle);
    }
    Released();
}

void Text(HDC dc, int x, int y, const wchar_t* text) {
    const size_t length = wcslen(text);
    ExtTextOutW(dc, x, y, 0, nullptr, text, static_cast<UINT>(length), nullptr);
    // The line is logged whatever ExtTextOutW returned.
    if (g_textLog) g_textLog->emplace_back(text, length);
}

}  // namespace PreviewGdi
