/*
 * Draws a settings illustration off screen so that tests can look at its pixels. PreviewPage
 * builds a settings record, the shared data with the resource module and a popup window with the
 * control; its context points into the first two, so the page has to live as long as the drawing.
 * Render lends that page to PaintSettingsPreview and copies the finished pixels out before the
 * bitmap is freed.
 */
#include "IllustrationSupport.h"

#include <algorithm>

#include "preview/PreviewDrawing.h"

HMODULE DemoResources() {
    static HMODULE module = [] {
        wchar_t path[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        std::wstring folder(path);
        // Without a backslash find_last_of gives npos, npos + 1 wraps to 0 and the bare file name
        // is left.
        folder.resize(folder.find_last_of(L'\\') + 1);
#if defined(_WIN64)
        folder += L"QZDRRS64.DLL";
#else
        folder += L"QZDRRS32.DLL";
#endif
        return LoadLibraryExW(folder.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    }();
    return module;
}

PreviewPage::PreviewPage(const std::function<void(CDevMode&)>& adjust, int width, int height)
    : settings(SettingsFor(kBase)), context{settings.data.get(), &shared, nullptr, nullptr} {
    shared.resourceModule = DemoResources();
    if (adjust) adjust(record());
    window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, width + 40, height + 40, nullptr, nullptr, nullptr,
                             nullptr);
    CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 10, 10, width, height, window,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kMainPagePreview)), nullptr, nullptr);
}

PreviewPage::~PreviewPage() {
    if (shared.illustrationPalette) DeleteObject(shared.illustrationPalette);
    DestroyWindow(window);
}

bool Rendered::AllEqual(DWORD value) const {
    return std::all_of(pixels.begin(), pixels.end(), [&](DWORD v) { return v == value; });
}

Rendered Render(PreviewPage& page, const RECT& client) {
    Rendered out;
    out.width = std::max<int>(client.right - client.left, 1);
    out.height = std::max<int>(client.bottom - client.top, 1);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = out.width;
    // A negative height makes the bitmap top-down, so pixels[0] is the top left corner.
    info.bmiHeader.biHeight = -out.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP target = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, target);
    auto* pixels = static_cast<DWORD*>(bits);
    std::fill(pixels, pixels + static_cast<size_t>(out.width) * out.height, kSentinel);
    out.result = PaintSettingsPreview(dc, page.window, &page.context, kMainPagePreview, client);
    // GDI may still hold batched calls; they must reach the bitmap before its memory is read
    // directly.
    GdiFlush();
    out.pixels.assign(pixels, pixels + static_cast<size_t>(out.width) * out.height);
    // The unused high byte is dropped, so that a comparison with kSentinel looks at the colour
    // alone.
    for (DWORD& pixel : out.pixels) pixel &= 0xFFFFFF;
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
    return out;
}
