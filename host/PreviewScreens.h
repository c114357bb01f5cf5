// Pictures of the settings illustration and the sample picture, handed to
// the screens program's camera one window at a time.
#pragma once
#include <windows.h>

#include <functional>

void ShowPreviewScreens(const std::function<void(HWND, const wchar_t*)>& shoot);
