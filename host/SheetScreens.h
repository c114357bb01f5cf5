// Pictures of the property sheets' drawing routines, of their test page
// with tooltips and ink meters, and of the test property sheet shown by the
// driver library's property-sheet host (its two pages, and its sub-dialog
// over the first), handed to the screens program's camera.
#pragma once
#include <windows.h>

#include <functional>

// The camera: a window, or (under given) a window over another as the
// screen shows them.
using SheetCamera = std::function<void(HWND window, const wchar_t* name, HWND under)>;
void ShowSheetScreens(const SheetCamera& shoot);
