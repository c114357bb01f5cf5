/*
 * Opens the paper page as the single page of a test's own sheet, and finds list entries by their
 * item data rather than their text.
 */
#include "PaperSheetSupport.h"

#include "pages/PaperPage.h"

PaperSheet::PaperSheet(const std::wstring& model, const std::function<void(CDevMode&)>& adjust)
    : OnePageSheet({kPaperPageTemplate, PaperPageDlgProc, 1, L"Paper page"}, SettingsFor(model, adjust)) {}

int EntryOf(HWND window, int listId, LPARAM itemData) {
    const std::vector<LPARAM> data = ItemData(window, listId);
    for (size_t i = 0; i < data.size(); ++i)
        if (data[i] == itemData) return static_cast<int>(i);
    return -1;
}
