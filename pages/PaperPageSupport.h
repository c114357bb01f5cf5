// Small helpers the paper page and its sub-dialogs share: the current
// source's flag words, control states and the resource texts.
#pragma once
#include <windows.h>

#include "settings/Data.h"
#include "sheets/DialogControls.h"
#include "sheets/PageContext.h"

namespace paperpage {

// List and edit texts of the page and its dialogs (characters).
constexpr int kListTextChars = 128;
// Names of user papers as the lists show them.
constexpr int kUserPaperNameChars = 64;
inline DWORD SourceWordA(CData* data) {
    int value = 0;
    return data->GetSourceFlagsA(data->GetSourceTableIndex(), &value) ? static_cast<DWORD>(value) : 0;
}
inline bool SourceA(CData* data, DWORD mask) { return data->TestSourceFlagsA(data->GetSourceTableIndex(), mask) != 0; }
inline bool SourceB(CData* data, DWORD mask) { return data->TestSourceFlagsB(data->GetSourceTableIndex(), mask) != 0; }
inline bool SourceAt(CData* data, int index, DWORD mask) { return data->TestSourceFlagsA(index, mask) != 0; }

// Whether the control is meant to be seen, whether or not its window is.
inline bool HasVisibleStyle(HWND window, int id) {
    HWND control = GetDlgItem(window, id);
    return control && (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0;
}

// A string of the dialog resource library; empty when it has none.
inline int LoadText(PageContext* context, UINT id, wchar_t* out, int size) {
    out[0] = 0;
    HMODULE module = ResourceModuleOf(context);
    return module ? LoadStringW(module, id, out, size) : 0;
}

// Counts of the model tables and of the user custom file; 0 when unread.
inline int PaperCount(CData* data) {
    int count = 0;
    return data->GetPaperRecordCount(&count) ? count : 0;
}
inline int SourceCountOf(CData* data) {
    int count = 0;
    return data->GetSourceRecordCount(&count) ? count : 0;
}
inline int UserPaperCountOf(CData* data) {
    int count = 0;
    return data->GetPaperCount(&count) ? count : 0;
}
inline int FieldOf(CData* data, int (CCfgDat::*get)(int, int*), int index) {
    int value = 0;
    return (data->*get)(index, &value) ? value : 0;
}
inline int UserFieldOf(CData* data, int (CUcf::*get)(int, int*), int index) {
    int value = 0;
    return (data->*get)(index, &value) ? value : 0;
}

}  // namespace paperpage
