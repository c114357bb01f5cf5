// The colour adjustment dialog (template 2100): media and quality, the
// colour choice and treatment, the colour sliders, the advanced colour
// group with its presets and colour circle, the brightness group and the
// corrected sample picture. It edits the page's live settings; OK keeps
// what changed, Cancel puts back the record it found.
#pragma once
#include <windows.h>

constexpr int kColorAdjustTemplate = 2100;

// Runs the dialog over a page that keeps its PageContext in DWLP_USER:
// IDOK, or what Cancel answers (IDCANCEL; -1 when the template is missing).
// The main page calls this from its button 2001 and for the start markers.
INT_PTR ShowColorAdjustDialog(HWND page);

INT_PTR CALLBACK ColorAdjustDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
