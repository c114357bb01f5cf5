// The media adjustment dialog (template 2750): the one-byte media values of
// the DEVMODE through three track bars, four number edits, a five-step
// track bar and three lists, with their defaults from the model's media
// table. The colour adjustment dialog opens it; Cancel puts back the
// record it found.
#pragma once
#include <windows.h>

constexpr int kMediaAdjustTemplate = 2750;

INT_PTR CALLBACK MediaAdjustDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);  // Dlg2750Proc

// The step of the five-step track bar nearest to a stored value: 0 for 100
// (and anything from 75 up), then 50, 30, 10 and 6.
int MediaStepOf(int value);
