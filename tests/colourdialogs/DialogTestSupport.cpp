/*
 * Builds a page that a colour dialog can run over, and supplies the helpers that work and read
 * such a dialog. DialogPage owns the settings, the shared data and the session, and its window
 * carries a pointer to a context that ties them together. The act helpers change a control and see
 * that the dialog gets the matching notification, while the look helpers only query controls. Both
 * need a dialog that still exists, so a test reads what it wants before it closes the dialog.
 */
#include "DialogTestSupport.h"

#include <gtest/gtest.h>

#include "SheetTestSupport.h"
#include "controls/ControlLibrary.h"
#include "sheets/PageFramework.h"

DialogPage::DialogPage(const wchar_t* model, const std::function<void(CDevMode&)>& adjust)
    : settings(SettingsFor(model, adjust)) {
    // The dialogs' track bars need their class, as the session registers it.
    DriverControls::RegisterInkMeterClasses(DemoResources());
    shared.resourceModule = DemoResources();
    session.permission = 1;
    session.pagesPrepared = 1;
    session.settings = settings.data.get();
    // The context holds raw pointers into this object, so the page must stay in place and outlive
    // every dialog run over it.
    context = PageContext{settings.data.get(), &shared, &session, nullptr};
    m_window = CreatePageWindow(200, 100);
    SetWindowLongPtrW(m_window, DWLP_USER, reinterpret_cast<LONG_PTR>(&context));
}

DialogPage::~DialogPage() {
    // The shared data goes while the window and the settings still exist; the settings member is
    // destroyed only after this body.
    ReleaseSharedPageData(&shared);
    DestroyWindow(m_window);
}

int AddUserSettingOf(DialogPage& page, const wchar_t* name) {
    std::vector<BYTE> record(kUserSettingSize, 0);
    page.data()->GetColorManagementBlock(record.data());
    // The settings block starts where the colour management block ends; both go into one zeroed
    // record.
    page.data()->GetSettingsBlock(record.data() + devmode_fields::ColorManagementCopy::size);
    int id = 0;
    EXPECT_EQ(page.data()->AddUserSetting(name, L"", record.data(), &id, 0), 1) << "adding a setting";
    return id;
}

std::vector<std::wstring> UserSettingNames(DialogPage& page) { return UserSettingNamesOf(*page.data()); }

namespace act {

void Click(HWND dialog, int id) { SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

void Escape(HWND dialog) { SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }

void Type(HWND dialog, int id, const wchar_t* text) { SetDlgItemTextW(dialog, id, text); }

void LeaveEdit(HWND dialog, int id) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void Choose(HWND dialog, int listId, int entry, WORD code) {
    HWND list = GetDlgItem(dialog, listId);
    // CB_SETCURSEL does not notify the parent, so the notification is sent by hand, with the code
    // the test wants to try.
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
    // The bar moves first, so a handler finds the new position both in the bar and in the low word
    // of the message.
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
// Reads the control's own style bit, because IsWindowVisible would also be false whenever the
// dialog itself is hidden.
bool Shown(HWND dialog, int id) { return (GetWindowLongW(GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE) != 0; }
int Position(HWND dialog, int barId) {
    return static_cast<int>(SendDlgItemMessageW(dialog, barId, WM_USER, kTrackGetPos, 0));
}

namespace {

// The texts of a combo box's or a list box's entries.
std::vector<std::wstring> Texts(HWND list, UINT count, UINT length, UINT text) {
    std::vector<std::wstring> out;
    const LRESULT entries = SendMessageW(list, count, 0, 0);
    for (LRESULT i = 0; i < entries; ++i) {
        wchar_t item[300] = {};
        // A text of 299 characters still fits with its terminator; a longer one is entered as an
        // empty string, so indexes keep matching the list.
        if (SendMessageW(list, length, i, 0) < 300) SendMessageW(list, text, i, reinterpret_cast<LPARAM>(item));
        out.push_back(item);
    }
    return out;
}

}  // namespace

std::vector<std::wstring> Entries(HWND dialog, int listId) {
    return Texts(GetDlgItem(dialog, listId), CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT);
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
    // With no selection CB_GETCURSEL gives a negative result and this returns -1, which looks the
    // same as an entry whose data is -1.
    return at < 0 ? -1 : SendMessageW(list, CB_GETITEMDATA, at, 0);
}

std::vector<std::wstring> ListBox(HWND dialog, int listId) {
    return Texts(GetDlgItem(dialog, listId), LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT);
}

}  // namespace look
