// The main page over a test page context: a settings object on a printer of
// the demo model, the shared data and a session record of the test's own,
// the page shown in a modeless property sheet of the platform over the
// printer's dialog resource library. The test drives it by messages and
// counts what it tells the sheet.
#pragma once
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "sheets/PageContext.h"
#include "tests/common/SettingsSupport.h"
#include "tests/common/modal/ModalDriver.h"

// Scenario models of the page's tests.
constexpr wchar_t kItems[] = L"QZDEMO-items.CFG";
constexpr wchar_t kMainPageLists[] = L"QZDEMO-main-page.CFG";

// Writes a value into the record at a byte offset, for a settings
// adjustment.
template <class T>
void PutAt(CDevMode& view, size_t offset, T value) {
    memcpy(reinterpret_cast<BYTE*>(view.GetWholeDevMode()) + offset, &value, sizeof value);
}

// A record in the given mode and colour; the stored list on plain paper's
// entry.
void SetModeAndColour(CDevMode& view, short mode, short colour);

// A user setting of the given media and colour choice in the user's file;
// its id.
int AddUserSetting(Settings& settings, const wchar_t* name, DWORD media, short colour);

class PageHost {
public:
    using Adjust = std::function<void(CDevMode&)>;
    explicit PageHost(const std::wstring& model = kBase, const Adjust& adjust = {});
    ~PageHost();
    PageHost(const PageHost&) = delete;
    PageHost& operator=(const PageHost&) = delete;

    // Hands the settings object to the page: the page starts.
    void Show();

    HWND Control(int id) const { return GetDlgItem(page, id); }
    bool Visible(int id) const { return IsWindowVisible(Control(id)) != 0; }
    bool Enabled(int id) const { return IsWindowEnabled(Control(id)) != 0; }
    bool Checked(int id) const { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
    std::wstring Text(int id) const;
    // A button clicked as a user clicks it.
    void Click(int id) const { SendMessageW(Control(id), BM_CLICK, 0, 0); }
    // A list's entry chosen by its item data, with the notification given.
    void Choose(int id, LPARAM data, int code) const;
    // The entries of a list: text and item data.
    std::vector<std::pair<std::wstring, LPARAM>> Entries(int id) const;
    // A user setting chosen in the settings list by its name, as a user
    // picks it: its entry comes after the model's own.
    void ChooseUserSetting(const std::wstring& name);
    std::wstring Selected(int id) const;
    LPARAM SelectedData(int id) const;
    // A notification of the sheet to the page; the page's answer.
    LONG_PTR Notify(UINT code) const;
    // The record the settings object works on now.
    std::vector<BYTE> Record() const;

    Settings settings;
    SheetSession session{};
    PageSharedData shared{};
    PageContext context{};
    HMODULE resources = nullptr;
    HWND sheet = nullptr;
    HWND page = nullptr;
    // What the sheet was told: PSM_CHANGED messages, and the common
    // library's calls (function, handle, value).
    int changes = 0;
    std::vector<std::tuple<UINT, LPARAM, LPARAM>> libraryCalls;
    // The guard below once the page shows: a test gives it the steps for
    // the windows it expects the page to open.
    ModalDriver& Modal() { return *m_guard; }

private:
    static LRESULT CALLBACK WatchSheet(int code, WPARAM wParam, LPARAM lParam);
    static LONG_PTR CALLBACK Library(HANDLE handle, UINT function, LPARAM lParam1, LPARAM lParam2);
    HHOOK m_hook = nullptr;
    // Closes any message box or dialog the page would leave waiting, once
    // the page shows.
    std::optional<ModalDriver> m_guard;
};

// The string of the resource library.
std::wstring ResourceText(HMODULE resources, UINT id);
