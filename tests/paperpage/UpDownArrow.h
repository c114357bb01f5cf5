// A click on an arrow of an up-down control, as the mouse makes it: the
// control asks its owner with UDN_DELTAPOS, then tells it WM_VSCROLL with
// SB_THUMBPOSITION and, at the button's release, SB_ENDSCROLL; it never
// sends the line codes.
#pragma once
#include <windows.h>

inline void PressArrow(HWND window, int upDownId, bool up) {
    HWND control = GetDlgItem(window, upDownId);
    RECT r{};
    GetClientRect(control, &r);
    const int quarter = (r.bottom - r.top) / 4;
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, up ? r.top + quarter : r.bottom - 1 - quarter);
    SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(control, WM_LBUTTONUP, 0, at);
}
