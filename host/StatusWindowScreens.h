// Pictures of the status window's body in each dialog type with its
// views filled, of the version dialog, the print-wait dialogs and a
// sequence of trouble-shooting pages, handed to the screens program's
// camera.
#pragma once
#include <windows.h>

#include <functional>

void ShowStatusWindowScreens(const std::function<void(HWND, const wchar_t*)>& shoot);
