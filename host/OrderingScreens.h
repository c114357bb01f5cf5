// Pictures of the ink-order dialog in each model's form and ordering mode,
// and of the package pop-up in its two versions with its confirmation,
// handed to the screens program's camera. The dialogs are shown for a
// printer that is not installed: nothing is read of one or written for it.
#pragma once
#include <windows.h>

#include <functional>

// The camera: a window, or (under given) a window over another as the
// screen shows them.
using OrderingCamera = std::function<void(HWND window, const wchar_t* name, HWND under)>;
void ShowOrderingScreens(const OrderingCamera& shoot);
