// The dialog procedures of the printing-preferences pages, for the session's
// table of pages. The pages' own headers name their controls in enums that
// overlap, so the table includes this instead of them.
#pragma once
#include <windows.h>

INT_PTR CALLBACK MainPageDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK PaperPageDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK LayoutPageDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK MaintenancePageDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
