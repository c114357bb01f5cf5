// Pictures of the tray launcher: its icon in each state and its context
// menu over the demo printer's extension items, handed to the screens
// program's camera one window at a time.
#pragma once
#include <windows.h>

#include <functional>

void ShowTrayScreens(const std::function<void(HWND, const wchar_t*)>& shoot);
