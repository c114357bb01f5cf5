#include "DialogTestSupport.h"

#include "SheetTestSupport.h"
#include "sheets/PageFramework.h"
#include "statusui/controls/ControlLibrary.h"

DialogPage::DialogPage(const wchar_t* model, const std::function<void(CDevMode&)>& adjust)
    : settings(SettingsFor(model, adjust)) {
    // The dialogs' track bars need their class, as the session registers it.
    DriverControls::RegisterInkMeterClasses(DemoResources());
    shared.resourceModule = DemoResources();
    session.permission = 1;
    session.pagesPrepared = 1;
    session.settings = settings.data.get();
    context = PageContext{settings.data.get(), &shared, &session, nullptr};
    m_window = CreatePageWindow(200, 100);
    SetWindowLongPtrW(m_window, DWLP_USER, reinterpret_cast<LONG_PTR>(&context));
}

DialogPage::~DialogPage() {
    ReleaseSharedPageData(&shared);
    DestroyWindow(m_window);
}

namespace act {

void Click(HWND dialog, int id) { SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

void Escape(HWND dialog) { SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }

void Type(HWND dialog, int id, const wchar_t* text) { SetDlgItemTextW(dialog, id, text); }

void LeaveEdit(HWND dialog, int id) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void Choose(HWND dialog, int listId, int entry, WORD code) {
    HWND list = GetDlgItem(dialog, listId);
    SendMessageW(list, CB_SETCURSEL, entry, 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(listId, code), reinterpret_cast<LPARAM>(list));
}

bool ChooseData(HWND dialog, int listId, LPARAM data, WORD code) {
    HWND list = GetDlgItem(dialog, listId);
    const LRESULT count = SendMessageW(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        if (SendMessageW(list, CB_GETITEMDATA, i, 0) == data) {
            Choose(dialog, listId, static_cast<int>(i), code);
            return true;
        }
    return false;
}

void Slide(HWND dialog, int barId, int position) {
    HWND bar = GetDlgItem(dialog, barId);
    SendMessageW(bar, WM_USER, kTrackSetPos, position);
    SendMessageW(dialog, WM_HSCROLL, MAKEWPARAM(position, 8), reinterpret_cast<LPARAM>(bar));
}

}  // namespace act

namespace look {

std::wstring Text(HWND dialog, int id) {
    wchar_t text[300] = {};
    GetDlgItemTextW(dialog, id, text, 300);
    return text;
}

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != 0; }
bool Shown(HWND dialog, int id) { return (GetWindowLongW(GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE) != 0; }
int Position(HWND dialog, int barId) {
    return static_cast<int>(SendDlgItemMessageW(dialog, barId, WM_USER, kTrackGetPos, 0));
}

std::vector<std::wstring> Entries(HWND dialog, int listId) {
    std::vector<std::wstring> out;
    HWND list = GetDlgItem(dialog, listId);
    const LRESULT count = SendMessageW(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        wchar_t text[300] = {};
        if (SendMessageW(list, CB_GETLBTEXTLEN, i, 0) < 300) SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        out.push_back(text);
    }
    return out;
}

std::vector<LPARAM> EntryData(HWND dialog, int listId) {
    std::vector<LPARAM> out;
    HWND list = GetDlgItem(dialog, listId);
    const LRESULT count = SendMessageW(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) out.push_back(SendMessageW(list, CB_GETITEMDATA, i, 0));
    return out;
}

LPARAM SelectedData(HWND dialog, int listId) {
    HWND list = GetDlgItem(dialog, listId);
    const LRESULT at = SendMessageW(list, CB_GETCURSEL, 0, 0);
    return at < 0 ? -1 : SendMessageW(list, CB_GETITEMDATA, at, 0);
}

std::vector<std::wstring> ListBox(HWND dialog, int listId) {
    std::vector<std::wstring> out;
    HWND list = GetDlgItem(dialog, listId);
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        wchar_t text[300] = {};
        if (SendMessageW(list, LB_GETTEXTLEN, i, 0) < 300) SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        out.push_back(text);
    }
    return out;
}

}  // namespace look
