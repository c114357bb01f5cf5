// The procedure of a page whose controls are not there yet: the page shows
// its template, keeps the sheet's context like every page and changes
// nothing.
#pragma once
#include <windows.h>

INT_PTR CALLBACK EmptyPageDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
