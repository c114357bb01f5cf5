// The context a sub-dialog of the pages works with: the one its page handed
// it, kept in DWLP_USER, once it holds the settings and the shared data.
#pragma once
#include <windows.h>

#include "sheets/PageContext.h"

inline PageContext* SubDialogContext(HWND dialog) {
    PageContext* context = ContextOf(dialog);
    return context && context->settings && context->shared ? context : nullptr;
}

// A sub-dialog's WM_INITDIALOG keeps the context its page handed it. Without
// a whole one the dialog ends at once with 0: its buttons could not end it.
inline PageContext* KeepSubDialogContext(HWND dialog, LPARAM lParam) {
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    if (PageContext* context = SubDialogContext(dialog)) return context;
    EndDialog(dialog, 0);
    return nullptr;
}
