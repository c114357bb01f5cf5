// Pictures of the settings illustration and the sample picture, handed to
// the screens program's camera one window at a time.
#pragma once
#include <windows.h>

#include <functional>

// The driver's English user-interface resources, loaded as data.
#if defined(_WIN64)
inline constexpr wchar_t kScreensUiResources[] = L"QZDRRS64.DLL";
#else
inline constexpr wchar_t kScreensUiResources[] = L"QZDRRS32.DLL";
#endif

void ShowPreviewScreens(const std::function<void(HWND, const wchar_t*)>& shoot);
