// One page of the driver in a property sheet of the test's own, over a
// settings object of a demo printer, with a session record whose sheet
// callback records what the page hands back; the page's dialogs over a
// hidden page window; and the user's actions on a page or dialog.
// Everything is driven by messages on the test's thread.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "sheets/PageContext.h"
#include "tests/common/SettingsSupport.h"
#include "tests/common/modal/ModalDriver.h"

// What the page handed the sheet callback: function, first and second
// argument.
struct SheetCall {
    UINT function;
    LPARAM first;
    LPARAM second;
};

// The page a sheet shows: its template and dialog procedure (the template
// in the demo's resource library), its place among the session's pages
// and the sheet's caption.
struct SheetPage {
    int templateId;
    DLGPROC procedure;
    int index;
    const wchar_t* caption;
};

struct OnePageSheet {
    OnePageSheet(const SheetPage& page, Settings own);
    ~OnePageSheet();
    OnePageSheet(const OnePageSheet&) = delete;
    OnePageSheet& operator=(const OnePageSheet&) = delete;

    CData& data() const { return *settings.data; }
    // Shows the sheet with the page until the driver's steps end it; the
    // sheet's result. The driver fails the test when a step did not run.
    INT_PTR Run(ModalDriver& driver);
    // A dialog of the page run over a hidden page window that keeps the
    // sheet's context, as the page runs it; its result.
    INT_PTR RunDialog(DLGPROC procedure, int templateId);

    const SheetPage page;
    Settings settings;
    PageSharedData shared{};
    SheetSession session{};
    PageContext context{};
    std::vector<SheetCall> calls;
};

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

// The DEVMODE bytes of the settings object.
std::vector<BYTE> RecordOf(CData& data);
