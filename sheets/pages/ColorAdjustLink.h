// The colour adjustment dialog (template 2100) as the main page opens it:
// its button and the start markers "VXAD" and "VXAW" come here.
#pragma once
#include <windows.h>

// Runs the dialog over the page; nonzero when it ended with OK.
INT_PTR RunColorAdjustDialog(HWND page);
