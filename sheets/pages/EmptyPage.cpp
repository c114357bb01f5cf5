/*
 * Starts and ends a page's context and leaves all other messages to the dialog manager.
 */
#include "EmptyPage.h"

#include "sheets/PageFramework.h"

INT_PTR CALLBACK EmptyPageDlgProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: StartPage(page, lParam); return TRUE;
        case WM_DESTROY: EndPage(page); return FALSE;
        default: return FALSE;
    }
}
