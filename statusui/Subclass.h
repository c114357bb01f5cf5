// Taking over a dialog item: the object goes into the item's user-data
// slot and its control procedure in front of the item's own. The subclass
// is never removed, so the object must outlive the item's window.
#pragma once
#include <windows.h>

template <class Control>
Control* SubclassedObject(HWND item) {
    return reinterpret_cast<Control*>(GetWindowLongPtrW(item, GWLP_USERDATA));
}

template <class Control>
void SubclassItem(Control& control, HWND item, WNDPROC procedure) {
    if (item) control.m_hWnd = item;
    if (!control.m_hWnd) return;
    const auto current = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(control.m_hWnd, GWLP_WNDPROC));
    if (current != procedure) {
        control.m_pfnOldProc = current;
    } else if (Control* previous = SubclassedObject<Control>(control.m_hWnd); previous && previous != &control) {
        // Taken over already, by another object: behind both lies the
        // procedure that object kept. Keeping our own would call itself.
        control.m_pfnOldProc = previous->m_pfnOldProc;
    }
    SetWindowLongPtrW(control.m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&control));
    SetWindowLongPtrW(control.m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
}

// The item's own procedure for what the control leaves to it.
inline LRESULT PassOn(WNDPROC old, HWND item, UINT message, WPARAM wParam, LPARAM lParam) {
    return old ? CallWindowProcW(old, item, message, wParam, lParam) : DefWindowProcW(item, message, wParam, lParam);
}
