// A page of the demo printer for the illustration and sample-picture tests:
// its settings, the shared data holding the driver's user-interface
// resources, and a dialog window with the illustration's control.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "sheets/PageContext.h"
#include "tests/common/SettingsSupport.h"
#include "tests/common/WindowCapture.h"

// The English user-interface resources of the build, loaded as data.
HMODULE DemoResources();

struct PreviewPage {
    Settings settings;
    PageSharedData shared{};
    PageContext context;
    HWND window = nullptr;

    explicit PreviewPage(const std::function<void(CDevMode&)>& adjust = {}, int width = 200, int height = 150);
    ~PreviewPage();
    PreviewPage(const PreviewPage&) = delete;
    PreviewPage& operator=(const PreviewPage&) = delete;
    // The DEVMODE fields as stored, without the settings object's rules.
    CDevMode& record() { return *settings.data; }
};

// What a drawing left in a 32-bit target first filled with a sentinel.
struct Rendered : WindowPicture {
    int result = 0;
    bool AllEqual(DWORD value) const;
};

constexpr DWORD kSentinel = 0x00123456;

// Paints the page's illustration into a target of the control's size.
Rendered Render(PreviewPage& page, const RECT& client);
