// The small acts on a dialog's controls, by id, that the pages and their
// dialogs share. A control the dialog lacks is passed over: nothing is
// changed and it reads as unchecked.
#pragma once
#include <windows.h>

inline void Enable(HWND dialog, int id, bool on) {
    if (HWND control = GetDlgItem(dialog, id)) EnableWindow(control, on ? TRUE : FALSE);
}

inline bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

inline void Check(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }

inline void Show(HWND dialog, int id, bool on) { ShowWindow(GetDlgItem(dialog, id), on ? SW_SHOW : SW_HIDE); }

// Shown and enabled, or hidden and disabled.
inline void ShowControl(HWND dialog, int id, BOOL show) {
    if (HWND control = GetDlgItem(dialog, id)) {
        EnableWindow(control, show);
        ShowWindow(control, show ? SW_SHOW : SW_HIDE);
    }
}
