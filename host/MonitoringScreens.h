// Pictures of the monitoring preferences of the demo printer in both forms
// (with the icon on and off) and of the icon registration's question,
// handed to the screens program's camera.
#pragma once
#include <windows.h>

#include <functional>

using MonitoringCamera = std::function<void(HWND window, const wchar_t* name)>;
void ShowMonitoringScreens(const MonitoringCamera& shoot);
