/*
 * Builds the session record and context a driver page expects, runs the page or one of its
 * dialogs, and plays the user by sending messages. The context reaches the page as its LPARAM,
 * while the sheet callback finds its way back through a file-wide pointer set by the constructor.
 * The sheet must therefore exist before a page runs and outlive it. The helpers after it need just
 * a window and a control id, so they serve pages and dialogs alike.
 */
#include "PageSheet.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstring>
#include <utility>

#include "SheetTestSupport.h"
#include "base/ShellSeams.h"
#include "controls/ControlLibrary.h"
#include "sheets/PageFramework.h"
#include "tests/common/modal/TestSheet.h"

namespace {

// The sheet built last, whose list takes the recorded calls; while null, calls are answered but
// not kept.
OnePageSheet* g_sheet = nullptr;

LONG_PTR CALLBACK RecordCall(HANDLE, UINT function, LPARAM first, LPARAM second) {
    if (g_sheet) g_sheet->calls.push_back({function, first, second});
    return 1;
}

// The control classes on the resource library, once, as the session
// registers them.
void RegisterControls() {
    static const bool registered = [] {
        EnsureCommonControls(ICC_WIN95_CLASSES);
        DriverControls::RegisterInkMeterClasses(DemoResources());
        return true;
    }();
    (void)registered;
}

// A class name other than ListBox, compared without case, makes the callers use combo box
// messages.
bool IsList(HWND control) {
    wchar_t type[32] = {};
    GetClassNameW(control, type, 32);
    return lstrcmpiW(type, L"ListBox") == 0;
}

}  // namespace

// The settings are moved into the member before the body runs, so the pointers taken here are to
// data the sheet itself keeps.
OnePageSheet::OnePageSheet(const SheetPage& shown, Settings own) : page(shown), settings(std::move(own)) {
    RegisterControls();
    shared.resourceModule = DemoResources();
    session.permission = 1;
    session.settings = settings.data.get();
    session.resourceLibrary = shared.resourceModule;
    session.pfnComPropSheet = RecordCall;
    // A made-up handle, distinct for each index: page 2 gets 0x902.
    session.pageHandles[page.index] = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(0x900 + page.index));
    std::memcpy(session.devMode, settings.record.data(), kDevModeSnapshotBytes);
    context = {settings.data.get(), &shared, &session, nullptr};
    g_sheet = this;
}

OnePageSheet::~OnePageSheet() {
    // The pointer is cleared only if it is still this sheet's, so that a sheet built later goes on
    // recording.
    ReleaseSharedPageData(&shared);
    if (g_sheet == this) g_sheet = nullptr;
}

INT_PTR OnePageSheet::Run(ModalDriver& driver) {
    const INT_PTR result = RunOnePageSheet(shared.resourceModule, page.templateId, page.procedure,
                                           reinterpret_cast<LPARAM>(&context), page.caption);
    EXPECT_TRUE(driver.Done()) << driver.Report();
    return result;
}

INT_PTR OnePageSheet::RunDialog(DLGPROC procedure, int templateId) {
    return RunDialogOverPage(&context, procedure, templateId);
}

void Choose(HWND window, int listId, int index) {
    HWND list = GetDlgItem(window, listId);
    // Setting a selection by message sends the owner no notice, so the change notice follows by
    // hand.
    const bool isList = IsList(list);
    SendMessageW(list, isList ? LB_SETCURSEL : CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(listId, isList ? LBN_SELCHANGE : CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
}

// The button itself notifies its parent on BM_CLICK; the call returns once that has been handled,
// including a modal dialog it opens.
void Click(HWND window, int buttonId) { SendMessageW(GetDlgItem(window, buttonId), BM_CLICK, 0, 0); }

void TypeText(HWND window, int editId, const wchar_t* text) {
    // The edit emptied, then each character as a key would bring it, so
    // that the edit's limit and filters apply.
    HWND edit = GetDlgItem(window, editId);
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    for (const wchar_t* c = text; *c; ++c) SendMessageW(edit, WM_CHAR, *c, 1);
}

void LeaveEdit(HWND window, int editId) {
    // Only the notice is sent; the focus does not move.
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(editId, EN_KILLFOCUS), reinterpret_cast<LPARAM>(GetDlgItem(window, editId)));
}

std::vector<std::wstring> Entries(HWND window, int listId) {
    HWND list = GetDlgItem(window, listId);
    const bool isList = IsList(list);
    std::vector<std::wstring> texts;
    const LRESULT count = SendMessageW(list, isList ? LB_GETCOUNT : CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // The text messages take no buffer length, so an entry may have at most 259 characters.
        wchar_t text[260] = {};
        SendMessageW(list, isList ? LB_GETTEXT : CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        texts.emplace_back(text);
    }
    return texts;
}

std::vector<LPARAM> ItemData(HWND window, int listId) {
    HWND list = GetDlgItem(window, listId);
    const bool isList = IsList(list);
    std::vector<LPARAM> data;
    const LRESULT count = SendMessageW(list, isList ? LB_GETCOUNT : CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        data.push_back(SendMessageW(list, isList ? LB_GETITEMDATA : CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
    return data;
}

// -1 when nothing is selected.
int Selection(HWND window, int listId) {
    HWND list = GetDlgItem(window, listId);
    return static_cast<int>(SendMessageW(list, IsList(list) ? LB_GETCURSEL : CB_GETCURSEL, 0, 0));
}

std::wstring Text(HWND window, int id) {
    wchar_t text[260] = {};
    GetDlgItemTextW(window, id, text, 260);
    return text;
}

bool IsChecked(HWND window, int id) { return IsDlgButtonChecked(window, id) == BST_CHECKED; }
bool IsEnabled(HWND window, int id) { return IsWindowEnabled(GetDlgItem(window, id)) != FALSE; }
// The style bit is read because IsWindowVisible would also answer false under a hidden parent,
// such as the page window of RunDialog.
bool IsShown(HWND window, int id) { return (GetWindowLongW(GetDlgItem(window, id), GWL_STYLE) & WS_VISIBLE) != 0; }

std::vector<BYTE> RecordOf(CData& data) {
    const auto* bytes = reinterpret_cast<const BYTE*>(data.GetWholeDevMode());
    return std::vector<BYTE>(bytes, bytes + kDevModeSnapshotBytes);
}
