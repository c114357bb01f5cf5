// Pictures of the property sheets' drawing routines and of their test page
// with tooltips and ink meters, handed to the screens program's camera.
#pragma once
#include <windows.h>

#include <functional>

void ShowSheetScreens(const std::function<void(HWND, const wchar_t*)>& shoot);
