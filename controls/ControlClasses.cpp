// Registration of the two classes on the module whose dialogs hold them.
#include "ControlLibrary.h"
#include "InkMeter.h"
#include "TrackBar.h"

namespace QZ_CONTROLS_NS {

namespace {

void RegisterOne(HMODULE module, const char* name, WNDPROC procedure) {
    // A class left on the module (its unregistration failed while a window
    // of it lived) may hold another copy's procedure, or one whose library
    // is gone: this copy's takes its place.
    WNDCLASSA existing{};
    if (GetClassInfoA(module, name, &existing)) {
        if (existing.lpfnWndProc == procedure) return;
        UnregisterClassA(name, module);
    }
    WNDCLASSA windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = procedure;
    windowClass.cbWndExtra = 40;
    windowClass.hInstance = module;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
#if defined(QZ_CONTROLS_DRIVER)
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
#endif
    windowClass.lpszClassName = name;
    RegisterClassA(&windowClass);
}

// Gone from the module: unregistered now, or not there at all.
bool UnregisterOne(HMODULE module, const char* name) {
    if (UnregisterClassA(name, module)) return true;
    WNDCLASSA existing{};
    return !GetClassInfoA(module, name, &existing);
}

}  // namespace

BOOL RegisterInkMeterClasses(HMODULE module) {
    RegisterOne(module, kInkMeterClass, InkMeterWndProc);
    RegisterOne(module, kTrackBarClass, TrackBarWndProc);
    return 1;
}

BOOL UnregisterInkMeterClasses(HMODULE module) {
    const bool meter = UnregisterOne(module, kInkMeterClass);
    const bool track = UnregisterOne(module, kTrackBarClass);
    return meter && track;
}

}  // namespace QZ_CONTROLS_NS
