// The paper page in a one-page sheet of the test's own, over a settings
// object of a demo printer; its sub-dialogs over a page window of their
// own.
#pragma once
#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/common/PageSheet.h"

// The paper page's scenario model: partner sources, a paper listed but not
// fed, rule words, the two-sided group and a hidden source.
constexpr wchar_t kPaperPageModel[] = L"QZDEMO-paper-page.CFG";

struct PaperSheet : OnePageSheet {
    explicit PaperSheet(const std::wstring& model, const std::function<void(CDevMode&)>& adjust = {});
};

// The entry of a list whose item data is the value, or -1.
int EntryOf(HWND window, int listId, LPARAM itemData);
