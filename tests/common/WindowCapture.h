// Pixels of a window as it painted itself, for tests that probe a few of
// them: Wine's null display driver keeps a surface behind every window.
#pragma once
#include <windows.h>

#include <vector>

struct WindowPicture {
    int width = 0;
    int height = 0;
    std::vector<DWORD> pixels;  // top-down, 0x00RRGGBB

    COLORREF At(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return CLR_INVALID;
        DWORD p = pixels[static_cast<size_t>(y) * width + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    // Pixels of the colour inside the rectangle.
    int Count(COLORREF colour, RECT area) const {
        int count = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) count += At(x, y) == colour;
        return count;
    }
    int Count(COLORREF colour) const { return Count(colour, RECT{0, 0, width, height}); }
};

// Copies the window's client area as its surface holds it now.
inline WindowPicture CopyWindowSurface(HWND window) {
    WindowPicture picture;
    RECT client;
    if (!GetClientRect(window, &client) || client.right <= 0 || client.bottom <= 0) return picture;
    picture.width = client.right;
    picture.height = client.bottom;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = picture.width;
    info.bmiHeader.biHeight = -picture.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = GetDC(window);
    HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC copy = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(copy, section);
    BitBlt(copy, 0, 0, picture.width, picture.height, dc, 0, 0, SRCCOPY);
    GdiFlush();
    const DWORD* p = static_cast<const DWORD*>(bits);
    picture.pixels.assign(p, p + static_cast<size_t>(picture.width) * picture.height);
    for (DWORD& pixel : picture.pixels) pixel &= 0xFFFFFF;
    SelectObject(copy, old);
    DeleteDC(copy);
    DeleteObject(section);
    ReleaseDC(window, dc);
    return picture;
}

// Repaints the window's top-level window at once, then copies the window's
// client area.
inline WindowPicture CaptureWindow(HWND window) {
    HWND top = GetAncestor(window, GA_ROOT);
    RedrawWindow(top ? top : window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    return CopyWindowSurface(window);
}

// Paints only what the windows have asked to repaint, then copies the
// window's client area: what a change of a control put on the screen.
inline WindowPicture CaptureAfterPendingPaints(HWND window) {
    HWND top = GetAncestor(window, GA_ROOT);
    RedrawWindow(top ? top : window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    return CopyWindowSurface(window);
}
