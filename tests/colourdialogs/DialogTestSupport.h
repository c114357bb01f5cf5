// A page for the colour dialogs to run over: the settings of a demo printer
// with its resource library, the session records a sheet hands its pages,
// and a page window that keeps the context; and what a step does to a
// dialog of the modal driver, by messages.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "sheets/PageContext.h"
#include "tests/common/SettingsSupport.h"

// The model of these tests: a list of user settings with export and
// import, room for 160 of them, named print-mode options and a plain-paper
// colour mode that offers every treatment.
constexpr const wchar_t kDialogsModel[] = L"QZDEMO-colour-dialogs.CFG";

class DialogPage {
public:
    explicit DialogPage(const wchar_t* model = kBase, const std::function<void(CDevMode&)>& adjust = {});
    ~DialogPage();
    DialogPage(const DialogPage&) = delete;
    DialogPage& operator=(const DialogPage&) = delete;

    CData* data() const { return settings.data.get(); }
    HWND window() const { return m_window; }
    const std::vector<BYTE>& record() const { return settings.record; }

    Settings settings;
    PageSharedData shared{};
    SheetSession session{};
    PageContext context{};

private:
    HWND m_window = nullptr;
};

// What a step does to a dialog, at once (the dialog's handlers have run
// when these return).
namespace act {
void Click(HWND dialog, int id);
// Escape, as the dialog manager reports it: Cancel without a button.
void Escape(HWND dialog);
void Type(HWND dialog, int id, const wchar_t* text);
void LeaveEdit(HWND dialog, int id);
void Choose(HWND dialog, int listId, int entry, WORD code = CBN_SELCHANGE);
// A list entry by its item data; false when there is none.
bool ChooseData(HWND dialog, int listId, LPARAM data, WORD code = CBN_SELCHANGE);
void Slide(HWND dialog, int barId, int position);
}  // namespace act

// A user setting of the page's current settings under a name; its id.
int AddUserSettingOf(DialogPage& page, const wchar_t* name);
// The user settings' names, newest first.
std::vector<std::wstring> UserSettingNames(DialogPage& page);

namespace look {
std::wstring Text(HWND dialog, int id);
bool Checked(HWND dialog, int id);
bool Enabled(HWND dialog, int id);
bool Shown(HWND dialog, int id);
int Position(HWND dialog, int barId);
std::vector<std::wstring> Entries(HWND dialog, int listId);
std::vector<LPARAM> EntryData(HWND dialog, int listId);
LPARAM SelectedData(HWND dialog, int listId);
std::vector<std::wstring> ListBox(HWND dialog, int listId);
}  // namespace look
