// The paper page in a property sheet of the test's own, over a settings
// object of a demo printer, with a session record whose sheet callback
// records what the page hands back; and the sub-dialogs over a page window
// of their own. Everything is driven by messages on the test's thread.
#pragma once
#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "sheets/PageContext.h"
#include "tests/common/SettingsSupport.h"
#include "tests/common/modal/ModalDriver.h"

// The paper page's scenario model: partner sources, a paper listed but not
// fed, rule words, the two-sided group and a hidden source.
constexpr wchar_t kPaperPageModel[] = L"QZDEMO-paper-page.CFG";

// What the page handed the sheet callback: function, first and second
// argument.
struct SheetCall {
    UINT function;
    LPARAM first;
    LPARAM second;
};

struct PaperSheet {
    explicit PaperSheet(const std::wstring& model, const std::function<void(CDevMode&)>& adjust = {});
    ~PaperSheet();
    PaperSheet(const PaperSheet&) = delete;
    PaperSheet& operator=(const PaperSheet&) = delete;

    CData& data() const { return *settings.data; }
    // Shows the sheet with the paper page until the driver's steps end it;
    // the sheet's result. The driver fails the test when a step did not run.
    INT_PTR Run(ModalDriver& driver);

    Settings settings;
    PageSharedData shared{};
    SheetSession session{};
    PageContext context{};
    std::vector<SheetCall> calls;
};

// A sub-dialog of the page run over a hidden page window that keeps the
// sheet's context, as the page runs it; its result.
INT_PTR RunPaperDialog(PaperSheet& sheet, DLGPROC procedure, int templateId);

// Synchronous user actions on a page or dialog: the control's change and
// its notice to the owner, which may open windows of its own.
void Choose(HWND window, int listId, int index);
void Click(HWND window, int buttonId);
void TypeText(HWND window, int editId, const wchar_t* text);
void LeaveEdit(HWND window, int editId);
// A list's or combo box's entries: texts and item data.
std::vector<std::wstring> Entries(HWND window, int listId);
std::vector<LPARAM> ItemData(HWND window, int listId);
int Selection(HWND window, int listId);
std::wstring Text(HWND window, int id);
bool IsChecked(HWND window, int id);
bool IsEnabled(HWND window, int id);
bool IsShown(HWND window, int id);
// The entry of a list whose item data is the value, or -1.
int EntryOf(HWND window, int listId, LPARAM itemData);

// The DEVMODE bytes of the settings object.
std::vector<BYTE> RecordOf(CData& data);
