// The colour adjustment dialog (template 2100) as the main page opens it:
// its button 2001 and the start markers "VXAD" and "VXAW" come here.
#pragma once
#include <windows.h>

constexpr int kColorAdjustTemplate = 2100;

// Runs the dialog over the page (a sub-dialog with the page's context);
// nonzero when it ended with OK.
INT_PTR RunColorAdjustDialog(HWND page);
