// The main page's settings list over a test page context: the model's
// entries and the user's stored settings, each text once, the placeholder
// when nothing applies, and the loading of a chosen entry.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "PageHost.h"
#include "modeldata/DevModeFlags.h"
#include "modeldata/Ucf.h"
#include "pages/MainPage.h"

namespace {

std::vector<std::wstring> Texts(const PageHost& host) {
    std::vector<std::wstring> texts;
    for (const auto& entry : host.Entries(kSettingsList)) texts.push_back(entry.first);
    return texts;
}

// Gives a saved setting every source bit in the user's file, as a file
// written elsewhere may: only its media can then refuse a source.
void WidenSavedSourceBits(CData& data, const std::wstring& name) {
    wchar_t path[MAX_PATH] = {};
    data.Flnx().GetUcfFilePath(path, MAX_PATH, nullptr);
    std::vector<BYTE> bytes = ReadFileBytes(path);
    bool found = false;
    for (size_t at = kUcfHeaderSize; !found && at + kUserSettingSize <= bytes.size() && at < kUcfHeaderSize + 4 * kUserSettingSize;
         at += kUserSettingSize) {
        const auto* saved = reinterpret_cast<const wchar_t*>(bytes.data() + at + 408);
        if (std::wstring(saved, wcsnlen(saved, 256)) != name) continue;
        PokeAt<DWORD>(bytes, at + 376, 0xFFFFFFFF);
        found = true;
    }
    ASSERT_TRUE(found) << "no saved setting of that name";
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(file);
    data.Reset();
}

}  // namespace

TEST(MainPageSettingsList, OnlyThePlaceholderWhenNothingApplies) {
    PageHost host(kBase, [](CDevMode& view) {
        view.SetItemChoice(kModeWordCustom);
        view.SetColorModeWord(2);
    });
    FreshUserFile file(*host.settings);
    host.Show();
    const std::wstring placeholder = ResourceText(host.resources, kPlaceholderText);
    ASSERT_EQ(Texts(host), std::vector<std::wstring>{placeholder});
    EXPECT_EQ(host.SelectedData(kSettingsList), kPlaceholderData);
    const std::vector<BYTE> before = host.Record();
    host.Choose(kSettingsList, kPlaceholderData, CBN_SELENDOK);
    EXPECT_EQ(host.changes, 0);
    EXPECT_TRUE(host.Record() == before);
}

TEST(MainPageSettingsList, EachTextOnce) {
    for (short mode : {kModeWordCustom, kModeWordStoredList}) {
        SCOPED_TRACE(mode);
        PageHost host(kMainPageLists, [mode](CDevMode& view) { view.SetItemChoice(mode); });
        FreshUserFile file(*host.settings);
        host.Show();
        EXPECT_EQ(Texts(host), std::vector<std::wstring>{mode == kModeWordCustom ? L"Standard"
                                                                                    : L"Recommended for the media"});
    }
}

TEST(MainPageSettingsList, BuiltInTextWithoutAnExactEntryGivesThePlaceholder) {
    // Entry 99 has no text of its own: every entry begins with its empty
    // text, none is it.
    PageHost host(kBase, [](CDevMode& view) {
        view.SetItemChoice(kModeWordCustom);
        view.SetItemId(99);
    });
    FreshUserFile file(*host.settings);
    host.Show();
    const std::wstring placeholder = ResourceText(host.resources, kPlaceholderText);
    EXPECT_EQ(Texts(host), (std::vector<std::wstring>{L"Standard", placeholder}));
    EXPECT_EQ(host.Selected(kSettingsList), placeholder);
    // Chosen beside another entry, the placeholder still tells the sheet of
    // a change but loads no setting: its item data names none.
    const auto printMode = host.settings->GetPrintModeId();
    const auto media = host.settings->GetMediaId();
    const auto settingsMode = host.settings->GetSettingsMode();
    host.Choose(kSettingsList, kPlaceholderData, CBN_SELENDOK);
    EXPECT_EQ(host.changes, 1);
    EXPECT_EQ(host.settings->GetPrintModeId(), printMode);
    EXPECT_EQ(host.settings->GetMediaId(), media);
    EXPECT_EQ(host.settings->GetSettingsMode(), settingsMode);
}

TEST(MainPageSettingsList, UserSettingsAreListedAndLoadedOnce) {
    PageHost host(kBase, [](CDevMode& view) { view.SetItemChoice(kModeWordCustom); });
    FreshUserFile file(*host.settings);
    const int everyday = AddUserSetting(host.settings, L"Everyday", 1, 1);
    AddUserSetting(host.settings, L"Matte black", 256, 0);
    host.Show();
    std::vector<std::wstring> texts = Texts(host);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], L"Standard");
    std::sort(texts.begin() + 1, texts.end());
    EXPECT_EQ(texts[1], L"Everyday");
    EXPECT_EQ(texts[2], L"Matte black");

    ASSERT_NO_FATAL_FAILURE(host.ChooseUserSetting(L"Everyday"));
    EXPECT_EQ(host.changes, 1);
    EXPECT_EQ(host.settings.At<DWORD>(956), static_cast<DWORD>(everyday));
    EXPECT_TRUE(host.settings->IsCmModeTwo());
    EXPECT_EQ(host.Selected(kSettingsList), L"Everyday");
    EXPECT_TRUE(host.Checked(kColorRadio));
    // The setting already loaded is not loaded again: a media changed
    // behind the page since stays, where a reload would put the setting's
    // back.
    CDevMode(reinterpret_cast<DEVMODEW*>(host.settings->GetWholeDevMode())).SetMediaId(256);
    const std::vector<BYTE> loaded = host.Record();
    ASSERT_NO_FATAL_FAILURE(host.ChooseUserSetting(L"Everyday"));
    EXPECT_EQ(host.changes, 2);
    EXPECT_EQ(host.settings->GetMediaId(), 256);
    EXPECT_TRUE(host.Record() == loaded);
}

// Choosing an entry loads its item record: in the custom mode the custom
// list's entry, in the other modes the stored list's, whose special-mode
// word (364) does not stay. The settings-list model's plain-paper entries
// carry gamma 200 and word 6, and gamma 210 and word 5.
TEST(MainPageSettingsList, AChosenEntryLoadsItsRecord) {
    const struct {
        const char* name;
        short mode;
        LPARAM entry;
        WORD gamma;
        bool wordLoaded;
    } cases[] = {
        {"custom list", kModeWordCustom, 1, 200, true},
        {"stored list", kModeWordStoredList, 20, 210, false},
        {"quality mode", kModeWordQuality, 1, 210, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageHost host(L"QZDEMO-settings-list.CFG", [&c](CDevMode& view) {
            view.SetItemChoice(c.mode);
            view.SetItemId(99);
            view.SetSettingsMode(0);
        });
        FreshUserFile file(*host.settings);
        host.Show();
        host.settings.Put<int32_t>(364, 3);
        host.Choose(kSettingsList, c.entry, CBN_SELENDOK);
        EXPECT_EQ(host.settings.At<WORD>(350), c.gamma);
        EXPECT_EQ(host.settings.At<int32_t>(364), c.wordLoaded ? 6 : 3);
    }
}

TEST(MainPageSettingsList, ASettingTheUserNoLongerHasIsLetGo) {
    PageHost host(kBase, [](CDevMode& view) {
        view.SetItemChoice(kModeWordCustom);
        view.SetSettingsMode(2);
        PutAt<DWORD>(view, 956, 77);
    });
    FreshUserFile file(*host.settings);
    AddUserSetting(host.settings, L"Everyday", 1, 1);
    host.Show();
    EXPECT_TRUE(host.settings->IsCmModeFive());
    EXPECT_EQ(host.Selected(kSettingsList), ResourceText(host.resources, kPlaceholderText));
}

// A user setting is listed only where the source takes it: its saved source
// bits (which leave out the borderless source's bit of printing on another
// paper) and its media's.
TEST(MainPageSettingsList, UserSettingsTheSourceRefusesAreLeftOut) {
    const struct {
        const char* name;
        short sourceIndex, sourceId;
        DWORD media;
        dmflags::LayoutWord layout;
        std::vector<std::wstring> listed;  // sorted
        bool widened = false;              // matte's saved source bits all set
    } cases[] = {
        {"sheet feeder", 0, 7, 1, {}, {L"Everyday", L"Glossy", L"Matte black"}},
        // Plain paper's media refuses the borderless source.
        {"borderless sheet feeder", 1, 259, 3, {}, {L"Glossy", L"Matte black"}},
        // The media take the source on another paper too; the saved
        // settings do not.
        {"borderless sheet feeder, another paper", 1, 259, 3, dmflags::layout::kOutputPaper, {}},
        {"rear feed: matte paper's media refuses it", 2, 256, 1, {}, {L"Everyday", L"Glossy"}, false},
        {"rear feed, matte's saved bits widened", 2, 256, 1, {}, {L"Everyday", L"Glossy"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageHost host(kBase, [&c](CDevMode& view) {
            view.SetItemChoice(kModeWordCustom);
            view.SetSourceTableIndex(c.sourceIndex);
            view.SetDefaultSource(c.sourceId);
            view.SetMediaId(c.media);
            view.SetLayoutFlags(c.layout);
        });
        FreshUserFile file(*host.settings);
        AddUserSetting(host.settings, L"Everyday", 1, 1);
        AddUserSetting(host.settings, L"Glossy", 3, 1);
        AddUserSetting(host.settings, L"Matte black", 256, 0);
        if (c.widened) {
            ASSERT_NO_FATAL_FAILURE(WidenSavedSourceBits(*host.settings, L"Matte black"));
        }
        host.Show();
        ASSERT_EQ(host.settings->GetSourceTableIndex(), c.sourceIndex);
        ASSERT_EQ(host.settings->GetLayoutFlags() & dmflags::layout::kOutputPaper, c.layout);
        std::vector<std::wstring> users;
        int main = 0;
        host.settings->GetItemCountMain(&main);
        for (const auto& entry : host.Entries(kSettingsList))
            if (entry.second >= main && entry.second != kPlaceholderData) users.push_back(entry.first);
        std::sort(users.begin(), users.end());
        EXPECT_EQ(users, c.listed);
    }
}
