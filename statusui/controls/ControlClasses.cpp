// Registration of the two classes on the module whose dialogs hold them.
#include "ControlLibrary.h"
#include "InkMeter.h"
#include "TrackBar.h"

namespace QZ_CONTROLS_NS {

namespace {

// The registration's result is dropped: when the module already has a class of that name, the
// earlier one stays in force.
void RegisterOne(HMODULE module, const char* name, WNDPROC procedure) {
    WNDCLASSA windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = procedure;
    // Extra bytes kept by the system for each window, zero at creation.
    windowClass.cbWndExtra = 40;
    windowClass.hInstance = module;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
#if defined(QZ_CONTROLS_DRIVER)
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
#endif
    windowClass.lpszClassName = name;
    RegisterClassA(&windowClass);
}

}  // namespace

// Answers 1 whatever the registrations gave.
BOOL RegisterInkMeterClasses(HMODULE module) {
    RegisterOne(module, kInkMeterClass, InkMeterWndProc);
    RegisterOne(module, kTrackBarClass, TrackBarWndProc);
    return 1;
}

// Windows keeps a class that still has windows, so the dialogs must be destroyed first.
void UnregisterInkMeterClasses(HMODULE module) {
    UnregisterClassA(kInkMeterClass, module);
    UnregisterClassA(kTrackBarClass, module);
}

}  // namespace QZ_CONTROLS_NS
