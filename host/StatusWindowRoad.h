// qzhost statuswindow: the status window of the demo printer, opened
// through the status library's PrStartView, while the simulated printer
// goes ready, printing a job with its progress, paper jam, cleared by the
// window's button, ink low (the ordering program and the low-ink monitor
// started), an error and off; each state shown as the window shows it.
#pragma once
#include <windows.h>

#include <functional>

// Prints each state; `viewType` is PrStartView's (2 detail when 0).
int StatusWindowCommand(const wchar_t* printerName, int viewType);
// The same road for the pictures: each state handed to the camera.
void ShowStatusWindowRoadScreens(const std::function<void(HWND, const wchar_t*)>& shoot);
