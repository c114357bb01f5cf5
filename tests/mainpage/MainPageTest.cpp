// The main page's start, its apply (and its item that cannot be written)
// and reset, the colour adjustment
// button's re-check, its option check boxes, the mode pictures and the
// print-area box, over a test page context.
#include <gtest/gtest.h>
#include <windows.h>

#include <prsht.h>

#include <cwchar>
#include <string>
#include <vector>

#include "PageHost.h"
#include "modeldata/DevModeFlags.h"
#include "pages/MainPage.h"
#include "tests/common/RefusedWrites.h"

namespace {

// What the mode radios and the mode's controls show.
struct ModeView {
    int radio;
    bool track, list, stored, adjust;
    bool operator==(const ModeView&) const = default;
};

// The quality radio stands for whichever of its two forms shows: that one
// is checked.
ModeView ViewOf(const PageHost& host) {
    int radio = 0;
    for (int id : {kModeQuality, kModeQualityAlt, kModeStoredList, kModeCustom})
        if (host.Checked(id)) radio = id;
    if (radio == kModeQuality || radio == kModeQualityAlt) radio = host.Visible(radio) ? kModeQuality : -radio;
    return {radio, host.Visible(kQualityTrackBar), host.Visible(kSettingsList), host.Visible(kStoredListOption),
            host.Visible(kColorAdjustButton)};
}

}  // namespace

TEST(MainPage, StartsInTheRecordsModeAndColour) {
    const struct {
        const char* name;
        short mode;
        short color;
        ModeView view;
        const wchar_t* list;
    } cases[] = {
        {"quality track bar", kModeWordQuality, DMCOLOR_COLOR, {kModeQuality, true, false, false, false}, nullptr},
        {"custom", kModeWordCustom, DMCOLOR_COLOR, {kModeCustom, false, true, false, true}, L"Standard"},
        {"stored list", kModeWordStoredList, DMCOLOR_COLOR, {kModeStoredList, false, true, true, false},
         L"Recommended for the media"},
        {"quality in black", kModeWordQuality, DMCOLOR_MONOCHROME, {kModeQuality, true, false, false, false}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageHost host(kBase, [&c](CDevMode& view) { SetModeAndColour(view, c.mode, c.color); });
        host.Show();
        EXPECT_TRUE(ViewOf(host) == c.view);
        EXPECT_EQ(host.Checked(kColorRadio), c.color == DMCOLOR_COLOR);
        EXPECT_EQ(host.Checked(kMonoRadio), c.color != DMCOLOR_COLOR);
        EXPECT_EQ(host.Enabled(kModeStoredList), c.color == DMCOLOR_COLOR) << "a third mode needs colour";
        EXPECT_EQ(host.Selected(kMediaList), L"Plain Paper");
        if (c.list) {
            EXPECT_EQ(host.Selected(kSettingsList), c.list);
        }
        EXPECT_EQ(host.shared.keepSettings, 0);
        EXPECT_NE(host.shared.devModeSnapshot, nullptr);
        EXPECT_FALSE(host.Text(kModelCaption).empty());
    }
}

TEST(MainPage, ApplyHandsTheRecordToTheSession) {
    PageHost host;
    host.Show();
    host.Choose(kMediaList, 1, CBN_SELCHANGE);
    EXPECT_EQ(host.settings.At<DWORD>(336), 3u);
    EXPECT_EQ(host.Notify(PSN_APPLY), PSNRET_NOERROR);
    const std::vector<BYTE> record = host.Record();
    EXPECT_TRUE(std::vector<BYTE>(host.session.devMode, host.session.devMode + kDevModeSnapshotBytes) == record);
    ASSERT_EQ(host.libraryCalls.size(), 1u);
    EXPECT_EQ(std::get<0>(host.libraryCalls[0]), static_cast<UINT>(CPSFUNC_SET_RESULT));
    EXPECT_EQ(std::get<1>(host.libraryCalls[0]), reinterpret_cast<LPARAM>(host.session.pageHandles[0]));
    EXPECT_EQ(std::get<2>(host.libraryCalls[0]), CPSUI_OK);
    EXPECT_EQ(host.shared.devModeSnapshot, nullptr) << "released after apply";
    // A cancel after the apply has no snapshot left: the applied settings stay.
    host.Notify(PSN_RESET);
    EXPECT_TRUE(host.Record() == record);
}

// The keep-settings item is machine-wide: a user who may not write it is
// told, and the settings are applied all the same.
TEST(MainPage, KeepSettingsItemThatCannotBeWrittenIsTold) {
    PageHost host(kOptions);
    host.Show();
    ASSERT_NE(host.settings->TestModelFeatures(0x3000000), 0) << "the model keeps the item";
    KeyWritesRefused refused(ModelKeyOf(PrinterOf(kOptions)));
    host.Modal().Expect(ModalKind::kMessageBox, [&](ModalWindow& box) {
        EXPECT_EQ(box.text, ResourceText(host.resources, 5040));
        const wchar_t* model = host.settings->GetModelNamePtr();
        EXPECT_EQ(box.caption, std::wstring(model, wcsnlen(model, 32)));
        box.Press(IDOK);
    });
    EXPECT_EQ(host.Notify(PSN_APPLY), PSNRET_NOERROR);
    ASSERT_EQ(host.libraryCalls.size(), 1u);
    EXPECT_EQ(std::get<2>(host.libraryCalls[0]), CPSUI_OK);
}

TEST(MainPage, ResetPutsTheSnapshotBack) {
    PageHost host;
    // The snapshot is the record the page started from.
    const std::vector<BYTE> before = host.Record();
    host.Show();
    host.Choose(kMediaList, 1, CBN_SELCHANGE);
    host.Click(kMonoRadio);
    EXPECT_FALSE(host.Record() == before);
    host.Notify(PSN_RESET);
    EXPECT_TRUE(host.Record() == before);
    EXPECT_EQ(host.shared.devModeSnapshot, nullptr);
    EXPECT_TRUE(host.libraryCalls.empty());
    // Notifications the page does not take answer 0: the page lets go.
    EXPECT_EQ(host.Notify(PSN_KILLACTIVE), 0);
}

TEST(MainPage, CancelledColourAdjustmentRechecksTheStoredSetting) {
    PageHost host;
    host.Show();
    // The record names a stored user setting that the user's file lacks.
    host.settings->SetCmModeTwo();
    host.Modal().Expect(ModalKind::kDialog, ModalDriver::Press(IDCANCEL));
    host.Click(kColorAdjustButton);
    EXPECT_TRUE(host.settings->IsCmModeFive());
    EXPECT_EQ(host.settings->GetItemChoice(), kModeWordCustom);
    EXPECT_EQ(host.Selected(kSettingsList), ResourceText(host.resources, kPlaceholderText));
    EXPECT_EQ(host.shared.modePictureId, 7422);
    EXPECT_EQ(host.changes, 0) << "a cancelled dialog changed nothing the user did";
}

TEST(MainPage, OptionCheckBoxes) {
    PageHost host(kBase, [](CDevMode& view) { view.SetItemChoice(kModeWordStoredList); });
    host.Show();
    host.Click(kKeepSettings);
    EXPECT_EQ(host.shared.keepSettings, 1);
    host.Click(kPreviewOption);
    EXPECT_TRUE(host.settings->TestJobOptions(dmflags::job::kPreview));
    host.Click(kPreviewOption);
    EXPECT_FALSE(host.settings->TestJobOptions(dmflags::job::kPreview));
    host.Click(kStoredListOption);
    EXPECT_EQ(host.settings->IsSpecialOn() != 0, host.Checked(kStoredListOption));
    EXPECT_EQ(host.changes, 4);

    // The optional check box of the correction option, where a template has it.
    HWND option = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | BS_AUTOCHECKBOX, 0, 0, 10, 10, host.page,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kOption32Check)), nullptr, nullptr);
    host.Click(kOption32Check);
    EXPECT_EQ(host.settings->IsSecondOutputModule(), 1);
    host.Click(kOption32Check);
    EXPECT_EQ(host.settings->IsSecondOutputModule(), 0);
    DestroyWindow(option);
}

TEST(MainPage, CorrectionOptionBoxChangesTheMethod) {
    // Checked: the option on, and item 12 to 4 from method 5 or to 1 from
    // method 0; other methods stay. Cleared: the option off, the method as
    // it was. In the custom mode with a user setting chosen the colour
    // management mode becomes 5; with the model's own entry it stays.
    const struct {
        const char* name;
        short mode;
        bool userSetting;
        short method;
        bool checkedBefore;
        short methodAfter;
        int option;
        bool cmModeFive;
    } cases[] = {
        {"method 5 checked", kModeWordQuality, false, 5, false, 4, 1, false},
        {"method 0 checked", kModeWordQuality, false, 0, false, 1, 1, false},
        {"method 2 checked", kModeWordQuality, false, 2, false, 2, 1, false},
        {"method 5 cleared", kModeWordQuality, false, 5, true, 5, 0, false},
        {"custom mode, a user setting", kModeWordCustom, true, 2, false, 2, 1, true},
        {"custom mode, the model's entry", kModeWordCustom, false, 2, false, 2, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageHost host(kBase, [&c](CDevMode& view) { view.SetItemChoice(c.mode); });
        FreshUserFile file(*host.settings);
        AddUserSetting(host.settings, L"Everyday", 1, 1);
        host.Show();
        if (c.userSetting) {
            ASSERT_NO_FATAL_FAILURE(host.ChooseUserSetting(L"Everyday"));
            ASSERT_TRUE(host.settings->IsCmModeTwo());
        }
        // The template lacks the box; where one has it, it is this.
        HWND box = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | BS_AUTOCHECKBOX, 0, 0, 10, 10, host.page,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(kOption32Check)), nullptr, nullptr);
        CheckDlgButton(host.page, kOption32Check, c.checkedBefore ? BST_CHECKED : BST_UNCHECKED);
        host.settings->SetSecondOutputModule(c.checkedBefore ? 1 : 0);
        host.settings->SetCorrectionMethod(c.method);
        const int changes = host.changes;
        host.Click(kOption32Check);
        EXPECT_EQ(host.settings->IsSecondOutputModule(), c.option);
        EXPECT_EQ(host.settings->GetCorrectionMethod(), c.methodAfter);
        EXPECT_EQ(host.settings->IsCmModeFive() != 0, c.cmModeFive);
        EXPECT_EQ(host.changes, changes + 1);
        DestroyWindow(box);
    }
}

TEST(MainPage, ModePictureFollowsModeAndColour) {
    const struct {
        const char* name;
        int radioFirst, radioThen;  // clicked after the start (0: none)
        int picture;
    } cases[] = {
        {"quality, standard colour", 0, 0, 7420},
        {"quality in black", kMonoRadio, 0, 7423},
        {"custom settings in colour", kModeCustom, 0, 7422},
        {"custom settings in black", kModeCustom, kMonoRadio, 7425},
        {"stored list entry 20", kModeStoredList, 0, 6020},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageHost host;
        host.Show();
        if (c.radioFirst) host.Click(c.radioFirst);
        if (c.radioThen) host.Click(c.radioThen);
        EXPECT_EQ(host.shared.modePictureId, c.picture);
    }
}

TEST(MainPage, ModeBitmapsOfTheResourceLibrary) {
    PageHost host;
    HDC dc = GetDC(nullptr);
    for (int id : {7420, 1001, kRollCutPicture}) {
        HBITMAP bitmap = LoadModeBitmap(&host.context, id, dc);
        BITMAP size{};
        EXPECT_NE(bitmap, nullptr) << id;
        EXPECT_TRUE(GetObjectW(bitmap, sizeof size, &size)) << id;
        EXPECT_GT(size.bmWidth, 0) << id;
        DeleteObject(bitmap);
    }
    EXPECT_EQ(LoadModeBitmap(&host.context, 4321, dc), nullptr);
    EXPECT_EQ(LoadModeBitmap(&host.context, kNoModePicture, dc), nullptr);
    ReleaseDC(nullptr, dc);
}

// After a colour adjustment's OK and a settings-list entry's load, the print
// area box tells the scale under percentage scaling: the percentage, never
// the document page's width in dots.
TEST(MainPage, PrintAreaBoxTellsTheScalePercentage) {
    const struct {
        const char* name;
        dmflags::LayoutWord layout;
        short scale;
        bool box;
    } cases[] = {
        {"percentage at 75", dmflags::layout::kPercentage, 75, true},
        {"percentage at 250", dmflags::layout::kPercentage, 250, true},
        {"fitted to the page", dmflags::layout::kFitToPage, 75, false},
        {"not scaled", dmflags::LayoutWord{}, 75, false},
    };
    enum Road { kColourOk, kSettingsEntry };
    for (const auto& c : cases) {
        for (Road road : {kColourOk, kSettingsEntry}) {
            SCOPED_TRACE(std::string(c.name) + (road == kColourOk ? ", colour OK" : ", settings entry"));
            PageHost host(kBase, [&c](CDevMode& view) {
                view.SetItemChoice(kModeWordCustom);
                view.SetLayoutFlags(c.layout);
                view.SetScalePercent(c.scale);
                const int documentPage[2] = {2174, 3000};  // dots
                view.SetDocumentPageSize(documentPage);
            });
            host.Show();
            if (c.box) {
                ASSERT_EQ(host.settings->GetScalePercent(), c.scale);
            }
            ModalWindow shown;
            bool topmost = false;  // a system-modal box stays above every window
            if (road == kColourOk) host.Modal().Expect(ModalKind::kDialog, ModalDriver::Press(IDOK));
            if (c.box)
                host.Modal().Expect(ModalKind::kMessageBox, [&shown, &topmost](ModalWindow& box) {
                    shown = box;
                    topmost = (GetWindowLongW(box.window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
                    box.Press(IDOK);
                });
            if (road == kColourOk) {
                host.Click(kColorAdjustButton);
            } else {
                const auto entries = host.Entries(kSettingsList);
                ASSERT_FALSE(entries.empty());
                host.Choose(kSettingsList, entries[0].second, CBN_SELENDOK);
            }
            size_t boxes = 0;
            for (const ModalWindow& window : host.Modal().seen()) boxes += window.kind == ModalKind::kMessageBox;
            EXPECT_EQ(boxes, c.box ? 1u : 0u);
            if (!c.box || boxes == 0) continue;
            EXPECT_EQ(shown.text, ResourceText(host.resources, 8033) + L"\n" + std::to_wstring(c.scale) +
                                      ResourceText(host.resources, 8034));
            EXPECT_EQ(shown.caption, ResourceText(host.resources, 8031));
            EXPECT_TRUE(topmost);
        }
    }
}

