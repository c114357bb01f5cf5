// The main page's mode, quality, colour and media controls over a test page
// context: what the track bar is told, what each choice changes in the
// settings and what it tells the sheet.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "PageHost.h"
#include "controls/ControlLibrary.h"
#include "pages/MainPage.h"

namespace {

// The commands the track bar receives while recorded.
std::vector<std::pair<WPARAM, LPARAM>> g_trackCommands;
WNDPROC g_trackProcedure = nullptr;

LRESULT CALLBACK RecordingTrack(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER) g_trackCommands.emplace_back(wParam, lParam);
    return CallWindowProcW(g_trackProcedure, window, message, wParam, lParam);
}

// The commands that filling the track bar sends.
std::vector<std::pair<WPARAM, LPARAM>> FillCommands(PageHost& host) {
    HWND track = host.Control(kQualityTrackBar);
    g_trackProcedure =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(track, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordingTrack)));
    g_trackCommands.clear();
    FillQualityTrackBar(host.page, &host.context);
    SetWindowLongPtrW(track, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_trackProcedure));
    return g_trackCommands;
}

LPARAM Range(int low, int high) { return static_cast<LPARAM>(static_cast<DWORD>(high) << 16 | static_cast<WORD>(low)); }

}  // namespace

TEST(MainPageControls, TrackBarTakesThePositionsOfMediaAndColour) {
    using Commands = std::vector<std::pair<WPARAM, LPARAM>>;
    const struct {
        const char* name;
        const wchar_t* model;
        DWORD media;
        short colour;
        short position;
        Commands commands;
        bool shown;
    } cases[] = {
        {"two positions", kBase, 1, 1, 1, {{11, 0}, {0, Range(1, 2)}, {1, 1}, {2, 1}}, true},
        {"nine positions", kItems, 1, 1, 3,
         {{11, 0}, {0, Range(1, 9)}, {1, 1}, {5, 2}, {5, 3}, {5, 4}, {5, 5}, {5, 6}, {5, 7}, {5, 8}, {2, 3}}, true},
        {"one position", L"QZDEMO-color-presets.CFG", 3, 2, 1, {{11, 0}, {0, Range(1, 1)}, {1, 1}, {2, 1}}, true},
        {"none for the colour", kBase, 1, 2, 1, {{11, 0}, {0, Range(1, 0)}, {1, 1}, {2, 1}}, true},
        {"position 0", kBase, 1, 1, 0, {{11, 0}, {0, Range(1, 2)}, {1, 1}, {2, 0}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageHost host(c.model, [](CDevMode& view) { view.SetItemChoice(kModeWordQuality); });
        host.Show();
        host.settings.Put<DWORD>(336, c.media);
        host.settings.Put<short>(340, c.colour);
        host.settings.Put<short>(330, c.position);
        const Commands sent = FillCommands(host);
        EXPECT_TRUE(sent == c.commands) << [&sent] {
            std::string text;
            for (const auto& [command, value] : sent) text += std::to_string(command) + ":" + std::to_string(value) + " ";
            return text;
        }();
        for (int id : {kQualityTrackBar, kQualityLowLabel, kQualityHighLabel}) EXPECT_EQ(host.Visible(id), c.shown) << id;
    }
}

TEST(MainPageControls, QualityStepsApplyTheItem) {
    PageHost host;
    host.Show();
    const std::wstring low = host.Text(kQualityLowLabel), high = host.Text(kQualityHighLabel);
    EXPECT_EQ(low, ResourceText(host.resources, kQualityLowBase + host.settings->GetUnknown332()));
    EXPECT_EQ(high, ResourceText(host.resources, kQualityHighBase + host.settings->GetUnknown332()));
    // A click on the high end's label moves the thumb one step.
    RECT label;
    GetWindowRect(host.Control(kQualityHighLabel), &label);
    SetCursorPos((label.left + label.right) / 2, (label.top + label.bottom) / 2);
    SendMessageW(host.page, WM_LBUTTONDOWN, 0, 0);
    EXPECT_EQ(host.settings->GetQualityLevel(), 2);
    EXPECT_EQ(SendMessageW(host.Control(kQualityTrackBar), WM_USER, kTrackGetPos, 0), 2);
    EXPECT_EQ(host.changes, 1);
    // A click beside the labels moves nothing.
    SetCursorPos(label.right + 40, label.bottom + 40);
    SendMessageW(host.page, WM_LBUTTONDOWN, 0, 0);
    EXPECT_EQ(host.settings->GetQualityLevel(), 2);
    // The position already stored is still applied, and the labels read again.
    SetDlgItemTextW(host.page, kQualityLowLabel, L"x");
    SendMessageW(host.page, WM_HSCROLL, SB_ENDSCROLL, reinterpret_cast<LPARAM>(host.Control(kQualityTrackBar)));
    EXPECT_EQ(host.settings->GetQualityLevel(), 2);
    EXPECT_EQ(host.Text(kQualityLowLabel), low);
    EXPECT_EQ(host.changes, 2);
    // Another scrolling control only tells the sheet.
    SendMessageW(host.page, WM_HSCROLL, SB_ENDSCROLL, reinterpret_cast<LPARAM>(host.Control(kMediaList)));
    EXPECT_EQ(host.Text(kQualityLowLabel), low);
    EXPECT_EQ(host.changes, 3);
}

TEST(MainPageControls, ColourRadios) {
    PageHost host;
    host.Show();
    const std::vector<BYTE> before = host.Record();
    host.Click(kColorRadio);
    EXPECT_EQ(host.changes, 1) << "the choice already made is still told";
    EXPECT_TRUE(host.Record() == before);
    host.Click(kMonoRadio);
    EXPECT_EQ(host.settings->CDevMode::GetColor(), DMCOLOR_MONOCHROME);
    EXPECT_EQ(host.settings->GetColorModeWord(), 0);
    EXPECT_FALSE(host.Enabled(kModeStoredList));
    EXPECT_EQ(host.changes, 2);
    host.Click(kColorRadio);
    EXPECT_EQ(host.settings->CDevMode::GetColor(), DMCOLOR_COLOR);
    EXPECT_TRUE(host.Enabled(kModeStoredList));
}

TEST(MainPageControls, BlackOnlyPrintModeForcesMonochrome) {
    // Only in the quality mode, for a print mode that prints in black only
    // (bit 0x800 of the item flags), and while the record is in colour:
    // colour choice 0, monochrome, its radio checked and the third mode
    // disabled. Otherwise nothing changes.
    struct View {
        short colourWord, color;
        bool monoRadio, thirdMode;
    };
    const struct {
        const char* name;
        short mode;
        DWORD itemFlags;
        short color;
        bool forced;
    } cases[] = {
        {"quality mode, black only, in colour", kModeWordQuality, 0x800, DMCOLOR_COLOR, true},
        {"a print mode in colour", kModeWordQuality, 0, DMCOLOR_COLOR, false},
        {"already monochrome", kModeWordQuality, 0x800, DMCOLOR_MONOCHROME, false},
        {"custom mode", kModeWordCustom, 0x800, DMCOLOR_COLOR, false},
        {"stored list", kModeWordStoredList, 0x800, DMCOLOR_COLOR, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageHost host(kBase, [&c](CDevMode& view) { SetModeAndColour(view, c.mode, c.color); });
        host.Show();
        host.settings->SetItemFlags(host.settings->GetItemFlags() | c.itemFlags);
        auto viewOf = [&host] {
            return View{static_cast<short>(host.settings->GetColorModeWord()),
                        static_cast<short>(host.settings->CDevMode::GetColor()), host.Checked(kMonoRadio),
                        host.Enabled(kModeStoredList)};
        };
        const View before = viewOf();
        ForceMonochrome(host.page, &host.context);
        const View after = viewOf();
        const View expected = c.forced ? View{0, DMCOLOR_MONOCHROME, true, false} : before;
        EXPECT_EQ(after.colourWord, expected.colourWord);
        EXPECT_EQ(after.color, expected.color);
        EXPECT_EQ(after.monoRadio, expected.monoRadio);
        EXPECT_EQ(after.thirdMode, expected.thirdMode);
    }
}

TEST(MainPageControls, ColourListPutsBackAChoiceTheModelLacks) {
    const struct {
        const char* name;
        const wchar_t* model;
        DWORD media;
        LPARAM chosen;
        short colour;    // the colour choice afterwards
        LRESULT shown;   // the list's position afterwards
        int changes;
    } cases[] = {
        {"the third choice on a model without it", kBase, 1, 2, 1, 0, 0},
        {"black", kBase, 1, 0, 0, 1, 1},
        {"the third choice on glossy paper of the presets model", L"QZDEMO-color-presets.CFG", 3, 2, 2, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageHost host(c.model, [&c](CDevMode& view) {
            view.SetItemChoice(kModeWordQuality);
            view.SetMediaId(c.media);
        });
        host.Show();
        // The list comes with a template: colour, the third choice, black.
        HWND list = CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 50, 80, host.page,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kColorChoiceList)), nullptr, nullptr);
        for (LPARAM data : {1, 2, 0}) {
            const LRESULT at = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"entry"));
            SendMessageW(list, CB_SETITEMDATA, at, data);
        }
        host.Choose(kColorChoiceList, c.chosen, CBN_SELCHANGE);
        EXPECT_EQ(host.settings->GetColorModeWord(), c.colour);
        EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), c.shown);
        EXPECT_EQ(host.changes, c.changes);
        DestroyWindow(list);
    }
}

TEST(MainPageControls, MediaChoice) {
    PageHost host;
    host.Show();
    host.Choose(kMediaList, 0, CBN_SELCHANGE);
    EXPECT_EQ(host.changes, 1) << "the media already chosen is still told";
    EXPECT_EQ(host.settings->GetMediaId(), 1u);
    host.Choose(kMediaList, 1, CBN_SELCHANGE);
    EXPECT_EQ(host.settings->GetMediaId(), 3u);
    EXPECT_EQ(host.settings->CDevMode::GetMediaType(), 3u);
    EXPECT_EQ(host.Selected(kMediaList), L"Glossy Photo Paper");
    EXPECT_EQ(host.changes, 2);
    EXPECT_EQ(SendMessageW(host.Control(kQualityTrackBar), WM_USER, kTrackGetPos, 0), host.settings->GetQualityLevel());
}

TEST(MainPageControls, ModeRadiosSwitchTheControls) {
    PageHost host;
    host.Show();
    host.Click(kModeCustom);
    EXPECT_EQ(host.settings->GetItemChoice(), kModeWordCustom);
    EXPECT_TRUE(host.Visible(kSettingsList));
    EXPECT_TRUE(host.Visible(kColorAdjustButton));
    EXPECT_FALSE(host.Visible(kQualityTrackBar));
    // Custom settings of the colour dialog: the list offers its entries
    // once it is dropped down.
    EXPECT_TRUE(host.settings->IsCmModeFive());
    EXPECT_EQ(host.Selected(kSettingsList), ResourceText(host.resources, kPlaceholderText));
    SendMessageW(host.page, WM_COMMAND, MAKEWPARAM(kSettingsList, CBN_DROPDOWN),
                 reinterpret_cast<LPARAM>(host.Control(kSettingsList)));
    EXPECT_EQ(host.Selected(kSettingsList), L"Standard");

    host.Click(kModeStoredList);
    EXPECT_EQ(host.settings->GetItemChoice(), kModeWordStoredList);
    EXPECT_TRUE(host.settings->IsCmModeOneOrFour());
    EXPECT_TRUE(host.Visible(kStoredListOption));
    EXPECT_FALSE(host.Visible(kColorAdjustButton));
    EXPECT_EQ(host.Selected(kSettingsList), L"Recommended for the media");

    const int quality = host.Visible(kModeQuality) ? kModeQuality : kModeQualityAlt;
    EXPECT_NE(host.Visible(kModeQuality), host.Visible(kModeQualityAlt)) << "one of the two quality radios shows";
    host.Click(quality);
    EXPECT_EQ(host.settings->GetItemChoice(), kModeWordQuality);
    EXPECT_TRUE(host.settings->IsCmModeZero());
    EXPECT_TRUE(host.Visible(kQualityTrackBar));
    EXPECT_FALSE(host.Visible(kSettingsList));
    EXPECT_EQ(host.changes, 3);
}

// A colour or media change in the custom and stored-list modes, on a model
// whose glossy paper prints in colour only and has a stored-list entry of
// its own (21). Custom mode: the new colour keeps the print mode's quality
// for the media, whose options apply (glossy's first option word, 1, sets
// bit 1 of words 428 and 432; bit 2 stays clear); a new media takes its
// print mode's ink options (option words 1 and 0: bits 1 and 2). Stored
// list: colour again from monochrome turns the page to the quality mode in
// settings mode 2, and lists plain paper's colour entry (20) otherwise; a
// new media lists its own entries.
TEST(MainPageControls, ColourAndMediaInTheCustomAndStoredModes) {
    constexpr wchar_t kModes[] = L"QZDEMO-mainpage-modes.CFG";
    auto start = [](short mode, DWORD media) {
        return [=](CDevMode& view) {
            SetModeAndColour(view, mode, DMCOLOR_COLOR);
            view.SetPrintModeId(1);
            PutAt<DWORD>(view, 336, media);
        };
    };
    {
        SCOPED_TRACE("custom mode, monochrome on glossy paper");
        PageHost host(kModes, start(kModeWordCustom, 3));
        host.Show();
        host.Click(kMonoRadio);
        EXPECT_EQ(host.settings->GetItemChoice(), kModeWordCustom);
        EXPECT_EQ(host.settings.At<short>(340), 1) << "glossy paper stays in colour";
        EXPECT_EQ(host.settings.At<DWORD>(428) & 3, 1u);
        EXPECT_EQ(host.settings.At<DWORD>(432), 1u);
        EXPECT_TRUE(host.Visible(kSettingsList));
    }
    for (const short settingsMode : {2, 4}) {
        SCOPED_TRACE(settingsMode == 2 ? "stored list, colour in settings mode 2" : "stored list, colour");
        PageHost host(kModes, [](CDevMode& view) {
            SetModeAndColour(view, kModeWordStoredList, DMCOLOR_MONOCHROME);
            view.SetPrintModeId(3);
        });
        host.Show();
        // The settings mode the colour change meets (the page's start
        // settles one of its own).
        host.settings.Put<short>(452, settingsMode);
        host.Click(kColorRadio);
        EXPECT_EQ(host.settings.At<short>(340), 1);
        if (settingsMode == 2) {
            EXPECT_EQ(host.settings->GetItemChoice(), kModeWordQuality);
            EXPECT_TRUE(host.Checked(kModeQuality) || host.Checked(kModeQualityAlt));
            EXPECT_FALSE(host.Checked(kModeStoredList));
            EXPECT_TRUE(host.Visible(kQualityTrackBar));
            EXPECT_FALSE(host.Visible(kSettingsList));
        } else {
            EXPECT_EQ(host.settings->GetItemChoice(), kModeWordStoredList);
            const auto entries = host.Entries(kSettingsList);
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_EQ(entries[0].second, 20) << "plain paper's stored entry in colour";
        }
    }
    {
        SCOPED_TRACE("custom mode, glossy paper chosen");
        PageHost host(kModes, start(kModeWordCustom, 1));
        host.Show();
        host.Choose(kMediaList, 1, CBN_SELCHANGE);
        EXPECT_EQ(host.settings->GetMediaId(), 3u);
        EXPECT_EQ(host.settings.At<DWORD>(428) & 3, 3u);
        EXPECT_EQ(host.settings.At<DWORD>(432), 3u);
    }
    {
        SCOPED_TRACE("stored list, glossy paper chosen");
        PageHost host(kModes, start(kModeWordStoredList, 1));
        host.Show();
        ASSERT_EQ(host.Entries(kSettingsList).size(), 1u);
        EXPECT_EQ(host.Entries(kSettingsList)[0].second, 20);
        host.Choose(kMediaList, 1, CBN_SELCHANGE);
        EXPECT_EQ(host.settings->GetItemChoice(), kModeWordStoredList);
        const auto entries = host.Entries(kSettingsList);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].second, 21);
    }
}
