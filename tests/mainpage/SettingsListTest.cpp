// The main page's settings list over a test page context: the model's
// entries and the user's stored settings, each text once, the placeholder
// when nothing applies, and the loading of a chosen entry.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PageHost.h"
#include "pages/MainPage.h"

namespace {

std::vector<std::wstring> Texts(const PageHost& host) {
    std::vector<std::wstring> texts;
    for (const auto& entry : host.Entries(kSettingsList)) texts.push_back(entry.first);
    return texts;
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
