// Pictures of the cartridge check's warning dialogs and of the cartridge
// information dialog, handed to the screens program's camera.
#pragma once
#include <windows.h>

#include <functional>

void ShowCartridgeScreens(const std::function<void(HWND, const wchar_t*)>& shoot);
