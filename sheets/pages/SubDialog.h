// The context a sub-dialog of the pages works with: the one its page handed
// it, kept in DWLP_USER, once it holds the settings and the shared data.
#pragma once
#include <windows.h>

#include "sheets/PageContext.h"

inline PageContext* SubDialogContext(HWND dialog) {
    PageContext* context = ContextOf(dialog);
    return context && context->settings && context->shared ? context : nullptr;
}
