/*
 * Runs the main page in a real modeless property sheet, so that tests can work its controls and
 * read back what it did. The constructor ties settings, shared data and session together in one
 * context, and Show creates the sheet, which hands that context to the dialog procedure. What the
 * page tells the sheet passes a message hook, and what it tells the common library lands in a
 * static callback; both record into the host. The helpers that work on controls need the page's
 * window, so Show has to come first.
 */
#include "PageHost.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <prsht.h>

#include "controls/ControlLibrary.h"
#include "pages/MainPage.h"
#include "sheets/PageFramework.h"

namespace {

// The hook procedure gets no pointer of its own, so it finds the host here. This allows one
// PageHost at a time: a second would take over the counting, and the first destructor to run
// clears the pointer.
PageHost* g_host = nullptr;  // the page of the test thread

constexpr DWORD kInkDisplayOff = 8;  // the record's communication word at byte 292
const HANDLE kMainPageHandle = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x900));

}  // namespace

std::wstring ResourceText(HMODULE resources, UINT id) {
    wchar_t text[MAX_PATH] = {};
    LoadStringW(resources, id, text, MAX_PATH);
    return text;
}

PageHost::PageHost(const std::wstring& model, const Adjust& adjust)
    : settings(SettingsFor(model, [&adjust](CDevMode& view) {
          // The ink display stays switched off: no status program starts.
          DWORD comm = 0;
          memcpy(&comm, reinterpret_cast<BYTE*>(view.GetWholeDevMode()) + 292, sizeof comm);
          // Or-ed in, so the word's other bits stay: 0x11 becomes 0x19.
          PutAt<DWORD>(view, 292, comm | kInkDisplayOff);
          // The driver's defaults: the quality track bar at the standard quality.
          view.SetItemChoice(1);
          PutAt<short>(view, 330, 1);
          // Runs last, so a test's own values win over the defaults above.
          if (adjust) adjust(view);
      })) {
    InitCommonControls();
    HANDLE printer = HandleOf(PrinterOf(model));
#if defined(_WIN64)
    resources = LoadLibraryExW((DriverFolderOf(printer) + L"QZDRRS64.DLL").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
#else
    resources = LoadLibraryExW((DriverFolderOf(printer) + L"QZDRRS32.DLL").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
#endif
    DriverControls::RegisterInkMeterClasses(resources);
    shared.resourceModule = resources;
    session.permission = 1;
    session.pagesPrepared = 1;
    session.pfnComPropSheet = Library;
    // The library callback gets this back as its handle and casts it to the host.
    session.hComPropSheet = this;
    session.pageHandles[0] = kMainPageHandle;
    context = PageContext{settings.data.get(), &shared, &session, nullptr};
    g_host = this;
    // Bound to the current thread, so the sheet must be created and driven on the thread that
    // built the host.
    m_hook = SetWindowsHookExW(WH_CALLWNDPROC, WatchSheet, nullptr, GetCurrentThreadId());
}

void PageHost::Show() {
    PROPSHEETPAGEW sheetPage{};
    sheetPage.dwSize = sizeof sheetPage;
    sheetPage.hInstance = resources;
    sheetPage.pszTemplate = MAKEINTRESOURCEW(900);
    sheetPage.pfnDlgProc = MainPageDlgProc;
    sheetPage.lParam = reinterpret_cast<LPARAM>(&context);
    HPROPSHEETPAGE pages[1] = {CreatePropertySheetPageW(&sheetPage)};
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    // Modeless, so PropertySheetW returns the sheet's window at once instead of running its own
    // message loop until the sheet closes.
    header.dwFlags = PSH_MODELESS;
    header.pszCaption = L"Main page";
    header.nPages = 1;
    header.phpage = pages;
    sheet = reinterpret_cast<HWND>(PropertySheetW(&header));
    ASSERT_NE(sheet, nullptr);
    page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    ASSERT_NE(page, nullptr);
    // What the page's start posted to itself.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (!PropSheet_IsDialogMessage(sheet, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // Changes reported while the page started are dropped, so tests count only what follows their
    // own actions.
    changes = 0;
    m_guard.emplace();
}

// The order matters: the sheet goes while the shared data, the hook and g_host still exist, and
// window classes can be unregistered only once no window uses them. The resource library is freed
// last. The guard exists only if Show ran to its end.
PageHost::~PageHost() {
    if (m_guard) {
        EXPECT_TRUE(m_guard->Done()) << m_guard->Report();
    }
    m_guard.reset();
    if (sheet) DestroyWindow(sheet);
    ReleaseSharedPageData(&shared);
    UnhookWindowsHookEx(m_hook);
    g_host = nullptr;
    DriverControls::UnregisterInkMeterClasses(resources);
    FreeLibrary(resources);
}

LRESULT CALLBACK PageHost::WatchSheet(int code, WPARAM wParam, LPARAM lParam) {
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    // WH_CALLWNDPROC sees sent messages, not posted ones, before the window gets them. While
    // PropertySheetW is still running, sheet is null and nothing matches.
    if (code == HC_ACTION && g_host && call->message == PSM_CHANGED && call->hwnd == g_host->sheet) ++g_host->changes;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LONG_PTR CALLBACK PageHost::Library(HANDLE handle, UINT function, LPARAM lParam1, LPARAM lParam2) {
    static_cast<PageHost*>(handle)->libraryCalls.emplace_back(function, lParam1, lParam2);
    return 1;
}

std::wstring PageHost::Text(int id) const {
    wchar_t text[MAX_PATH] = {};
    GetWindowTextW(Control(id), text, MAX_PATH);
    return text;
}

// CB_SETCURSEL sends no notification to the parent, so the WM_COMMAND a user's pick would cause is
// sent by hand. The first entry with the item data is taken.
void PageHost::Choose(int id, LPARAM data, int code) const {
    HWND list = Control(id);
    const LRESULT count = SendMessageW(list, CB_GETCOUNT, 0, 0);
    LRESULT at = CB_ERR;
    for (LRESULT i = 0; i < count && at == CB_ERR; ++i)
        if (SendMessageW(list, CB_GETITEMDATA, i, 0) == data) at = i;
    ASSERT_NE(at, CB_ERR) << "no entry with item data " << data << " in list " << id;
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(list));
}

std::vector<std::pair<std::wstring, LPARAM>> PageHost::Entries(int id) const {
    std::vector<std::pair<std::wstring, LPARAM>> entries;
    HWND list = Control(id);
    const LRESULT count = SendMessageW(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        wchar_t text[MAX_PATH] = {};
        // CB_GETLBTEXT takes no buffer size, so the length is checked first; a text of MAX_PATH
        // characters or more is listed as empty.
        if (SendMessageW(list, CB_GETLBTEXTLEN, i, 0) < MAX_PATH)
            SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        entries.emplace_back(text, SendMessageW(list, CB_GETITEMDATA, i, 0));
    }
    return entries;
}

void PageHost::ChooseUserSetting(const std::wstring& name) {
    int main = 0;
    settings->GetItemCountMain(&main);
    // CB_ERR is -1, below any count, so the check below fails for a missing name as well as for
    // one found only among the model's own entries.
    LPARAM chosen = CB_ERR;
    for (const auto& entry : Entries(kSettingsList))
        if (entry.first == name) chosen = entry.second;
    ASSERT_GE(chosen, main) << "no user setting in the list by that name";
    Choose(kSettingsList, chosen, CBN_SELENDOK);
}

std::wstring PageHost::Selected(int id) const {
    const LRESULT at = SendMessageW(Control(id), CB_GETCURSEL, 0, 0);
    if (at == CB_ERR) return L"(none)";
    wchar_t text[MAX_PATH] = {};
    if (SendMessageW(Control(id), CB_GETLBTEXTLEN, at, 0) < MAX_PATH)
        SendMessageW(Control(id), CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(text));
    return text;
}

LPARAM PageHost::SelectedData(int id) const {
    const LRESULT at = SendMessageW(Control(id), CB_GETCURSEL, 0, 0);
    return at == CB_ERR ? CB_ERR : SendMessageW(Control(id), CB_GETITEMDATA, at, 0);
}

LONG_PTR PageHost::Notify(UINT code) const {
    NMHDR header{sheet, 0, code};
    // A marker: if the page leaves its result unset, the test sees -77 rather than a believable 0.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, -77);
    SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
    return GetWindowLongPtrW(page, DWLP_MSGRESULT);
}

// A copy, so a test can compare it with the record after later changes.
std::vector<BYTE> PageHost::Record() const {
    const auto* record = reinterpret_cast<const BYTE*>(settings.data->GetWholeDevMode());
    return std::vector<BYTE>(record, record + kDevModeSnapshotBytes);
}

int AddUserSetting(Settings& settings, const wchar_t* name, DWORD media, short colour) {
    std::vector<BYTE> setting(kUserSettingSize, 0);
    PokeAt<DWORD>(setting, 280 + 8, media);
    PokeAt<short>(setting, 280 + 12, colour);
    PokeAt<short>(setting, 286, 1);
    PokeAt<DWORD>(setting, 288, media);
    PokeAt<short>(setting, 292, colour);
    int id = 0;
    EXPECT_EQ(settings->AddUserSetting(name, L"", setting.data(), &id, 1), 1);
    return id;
}

void SetModeAndColour(CDevMode& view, short mode, short colour) {
    view.SetItemChoice(mode);
    view.SetColor(colour);
    view.SetColorModeWord(colour == DMCOLOR_COLOR ? 1 : 0);
    if (mode == kModeWordStoredList) view.SetItemId(20);
}
