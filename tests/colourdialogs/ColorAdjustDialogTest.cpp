// The colour adjustment dialog over the demo printers: sliders, edits and
// sign boxes store their values, the advanced group with its coordinates
// and presets, the treatment radios the print mode offers, the brightness
// track bar and the sample picture, refused choices, OK and Cancel.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "pages/ColorAdjustDialog.h"
#include "pages/CustomSettingsDialog.h"
#include "settings/Data.h"
#include "tests/common/WindowCapture.h"
#include "tests/common/modal/ModalDriver.h"
#include "SheetTestSupport.h"

namespace {

constexpr int kGlossyMedia = 1;  // the media list's item data is the media index

// Runs the dialog over the page; step acts on it and ends it.
INT_PTR RunColourDialog(DialogPage& page, const std::function<void(HWND)>& step) {
    // ShowColorAdjustDialog is modal and returns only once the dialog has closed, so the step must
    // be registered before the call.
    ModalDriver driver;
    driver.Expect(ModalKind::kDialog, [&](ModalWindow& dialog) { step(dialog.window); });
    const INT_PTR result = ShowColorAdjustDialog(page.window());
    // A step that never ran would leave a test's variables at their initial values, so this is
    // checked for each run.
    EXPECT_TRUE(driver.Done()) << driver.Report();
    return result;
}

// Treatment 0 is the one that shows the sliders, so tests that work on them start from it.
void Plain(CDevMode& d) { d.SetColorAdjustMethod(0); }

}  // namespace

TEST(ColourAdjustDialog, SlidersEditsAndSignBoxesStoreTheirValues) {
    // Each case starts from all values 0; value 3-5 are shown negated.
    const struct {
        const char* name;
        // Out-of-range input is handled in two ways: a typed 30 is cut to the limit 25, while 100
        // is ignored and the 7 typed before it stays.
        std::function<void(HWND)> act;
        int number;    // colour-adjust value
        // For values 3 to 5 this has the opposite sign of what the dialog means: -12 typed into
        // edit 2084 is stored as 12.
        int stored;
        int edit;      // and what the edit shows
        // The edit shows the size of the number without its sign. Slider 2070 at 10 stands for
        // -15, and the text is 15.
        std::wstring text;
        int slider;
        // 25 plus the signed number on screen, so the range -25 to 25 becomes 0 to 50. Slider 2073
        // at 35 means +10; after a click on its sign box it means -10 and moves to 15.
        int position;
    } cases[] = {
        {"slider 2073 to 35", [](HWND d) { act::Slide(d, 2073, 35); }, 3, -10, 2083, L"10", 2073, 35},
        {"slider 2070 to 10", [](HWND d) { act::Slide(d, 2070, 10); }, 0, -15, 2080, L"15", 2070, 10},
        {"30 typed is 25", [](HWND d) { act::Type(d, 2081, L"30"); }, 1, 25, 2081, L"25", 2071, 50},
        {"100 typed keeps the value", [](HWND d) { act::Type(d, 2081, L"7"); act::Type(d, 2081, L"100"); }, 1, 7, 2081,
         L"7", 2071, 32},
        {"a lone minus holds -100", [](HWND d) { act::Type(d, 2082, L"-"); }, 2, -100, 2082, L"", 2072, 0},
        {"until the edit is left", [](HWND d) { act::Type(d, 2082, L"-"); act::LeaveEdit(d, 2082); }, 2, 0, 2082, L"0",
         2072, 25},
        {"a minus and digits", [](HWND d) { act::Type(d, 2084, L"-12"); }, 4, 12, 2084, L"12", 2074, 13},
        {"letters are taken out", [](HWND d) { act::Type(d, 2085, L"a9"); }, 5, -9, 2085, L"9", 2075, 34},
        {"a sign box turns the sign", [](HWND d) { act::Slide(d, 2073, 35); act::Click(d, 2093); }, 3, 10, 2083, L"10",
         2073, 15},
        {"and back", [](HWND d) { act::Type(d, 2080, L"8"); act::Click(d, 2090); act::Click(d, 2090); }, 0, 8, 2080, L"8",
         2070, 33},
    };
    // A new page for each case keeps one case's values out of the next.
    for (const auto& c : cases) {
        DialogPage page(kBase, Plain);
        int position = -1;
        std::wstring shown;
        RunColourDialog(page, [&](HWND dialog) {
            c.act(dialog);
            // Text and position are read before the click on OK, while the controls still exist;
            // the stored value can be read from the page afterwards.
            shown = look::Text(dialog, c.edit);
            position = look::Position(dialog, c.slider);
            act::Click(dialog, IDOK);
        });
        EXPECT_EQ(page.data()->GetColorAdjustValue(c.number), c.stored) << c.name;
        EXPECT_EQ(shown, c.text) << c.name;
        // -100 lies outside the range of -25 to 25 and marks an edit that holds only a minus.
        // There is no number for the slider to follow yet, so its position is not compared.
        if (c.stored != -100) {
            EXPECT_EQ(position, c.position) << c.name;
        }
    }
}

TEST(ColourAdjustDialog, CancelPutsBackTheWholeRecordAndOkKeepsTheChanges) {
    for (bool cancel : {true, false}) {
        DialogPage page(kDialogsModel, Plain);
        // The copy is taken before the dialog opens, so it holds none of the changes that Cancel
        // has to undo.
        const std::vector<BYTE> before = page.record();
        const INT_PTR result = RunColourDialog(page, [&](HWND dialog) {
            // The step changes values of several kinds, since a restore of the slider values alone
            // would not be enough for the byte comparison.
            act::Slide(dialog, 2071, 40);
            act::Type(dialog, 2085, L"-20");
            act::ChooseData(dialog, 2134, 2);
            act::Click(dialog, 2130);
            act::Click(dialog, 2111);
            // The track bar belongs to the group of treatment 2, which the click on 2111 has just
            // chosen. Its position is one below the stored correction: position 2 gives 3.
            act::Slide(dialog, 2104, 2);
            act::Click(dialog, cancel ? IDCANCEL : IDOK);
        });
        if (cancel) {
            EXPECT_EQ(result, IDCANCEL);
            EXPECT_EQ(page.record(), before) << "Cancel restores the record byte for byte";
        } else {
            EXPECT_EQ(result, IDOK);
            // Slider position 40 less the middle position 25.
            EXPECT_EQ(page.data()->GetColorAdjustValue(1), 15);
            // The typed -20 is stored negated, as value 5 is one of those with the opposite sign.
            EXPECT_EQ(page.data()->GetColorAdjustValue(5), 20);
            EXPECT_EQ(page.data()->GetColorAdjustMethod(), 2);
            EXPECT_EQ(page.data()->GetImageCorrection(), 3);
            EXPECT_EQ(page.data()->GetSettingsMode(), 5) << "OK without a stored setting";
        }
        EXPECT_EQ(page.shared.colorSnapshot, nullptr) << "the snapshot is freed either way";
    }
}

TEST(ColourAdjustDialog, OkRightAfterStoringASettingNamesIt) {
    for (bool changeAfter : {false, true}) {
        DialogPage page(kBase, Plain);
        FreshUserFile file(*page.data());
        ModalDriver driver;
        // The three expectations are met in order: the colour dialog, the custom settings dialog
        // that button 2122 opens over it, and the colour dialog again once that one is closed.
        driver.Expect(ModalKind::kDialog, ModalDriver::Press(2122))
            .Expect(ModalKind::kDialog,
                    [](ModalWindow& custom) {
                        act::Type(custom.window, 2602, L"Evening prints");
                        custom.Press(2603);
                    })
            .Expect(ModalKind::kDialog, [&](ModalWindow& colour) {
                // Moving a slider after storing makes the values differ from those just stored
                // under the name.
                if (changeAfter) act::Slide(colour.window, 2072, 30);
                colour.Press(IDOK);
            });
        EXPECT_EQ(ShowColorAdjustDialog(page.window()), IDOK);
        EXPECT_TRUE(driver.Done()) << driver.Report();
        EXPECT_EQ(page.data()->FindUserSetting(L"Evening prints"), 0);
        // Mode 2 refers to the stored setting and 5 to values without one. The name may be kept
        // only while nothing has changed since storing.
        EXPECT_EQ(page.data()->GetSettingsMode(), changeAfter ? 5 : 2) << changeAfter;
    }
}

TEST(ColourAdjustDialog, TreatmentRadiosFollowTheOfferOfThePrintMode) {
    // The base model's plain colour mode offers treatment 1 with option 0
    // only and neither 0 nor 3; the dialogs' model offers every one, with
    // options 0 and 1 for treatment 1.
    const struct {
        const wchar_t* model;
        bool treatment0, treatment3;
        bool afterOption1;  // treatment 1 stays after option 1 is chosen
    } cases[] = {{kBase, false, false, false}, {kDialogsModel, true, true, true}};
    for (const auto& c : cases) {
        // Treatment 1 with option 0 is offered by both models, so both start from a valid state
        // and differ only once option 1 is chosen.
        DialogPage page(c.model, [](CDevMode& d) {
            d.SetColorAdjustMethod(1);
            d.SetPrintModeOption(0);
        });
        bool one = false, zero = false, three = false, oneAfter = false, checked0 = false;
        RunColourDialog(page, [&](HWND dialog) {
            one = look::Enabled(dialog, 2109);
            zero = look::Enabled(dialog, 2110);
            three = look::Enabled(dialog, 2112);
            // ADD_FAILURE lets the step go on to the click on OK. A return from here would leave
            // the modal dialog open.
            if (!act::ChooseData(dialog, 2134, 1)) ADD_FAILURE() << "no option 1";
            // Choosing an option makes the dialog work out the offered treatments again, so the
            // same radio is read a second time.
            oneAfter = look::Enabled(dialog, 2109);
            checked0 = look::Checked(dialog, 2110);
            act::Click(dialog, IDOK);
        });
        EXPECT_TRUE(one) << "mask 4 with option 0";
        EXPECT_EQ(zero, c.treatment0);
        EXPECT_EQ(three, c.treatment3);
        EXPECT_EQ(oneAfter, c.afterOption1);
        // Treatment 1 no longer offered falls back to the colour controls.
        EXPECT_EQ(checked0, !c.afterOption1);
        // The fallback is treatment 0 even on the base model, whose radio for it was disabled when
        // the dialog opened. The chosen option 1 is kept in both cases; it is the treatment that
        // gives way.
        EXPECT_EQ(page.data()->GetColorAdjustMethod(), c.afterOption1 ? 1 : 0);
        EXPECT_EQ(page.data()->GetPrintModeOption(), 1);
    }
}

TEST(ColourAdjustDialog, TreatmentsShowTheirGroups) {
    DialogPage page(kDialogsModel, Plain);
    // What one treatment shows, with the method stored at that moment. The method must be noted
    // during the run because the next click overwrites it.
    struct Seen {
        bool sliders, brightness, sample;
        int method;
    };
    std::vector<Seen> seen;
    RunColourDialog(page, [&](HWND dialog) {
        const auto note = [&] {
            seen.push_back({look::Shown(dialog, 2070), look::Shown(dialog, 2104), look::Shown(dialog, 2181),
                            page.data()->GetColorAdjustMethod()});
        };
        // The first note is taken before any click and shows the treatment the page was opened
        // with.
        note();
        // The radios 2111, 2112 and 2110 choose the treatments 2, 3 and 0. Ending on 0 shows that
        // the sliders come back after having been hidden.
        act::Click(dialog, 2111);
        note();
        act::Click(dialog, 2112);
        note();
        act::Click(dialog, 2110);
        note();
        act::Click(dialog, IDOK);
    });
    // The checks below index four entries, so a shorter list has to stop the test here.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_TRUE(seen[0].sliders && !seen[0].brightness);
    EXPECT_TRUE(!seen[1].sliders && seen[1].brightness && seen[1].sample);
    EXPECT_EQ(seen[1].method, 2);
    // Treatment 3 has neither group, so both must be hidden and not merely swapped.
    EXPECT_TRUE(!seen[2].sliders && !seen[2].brightness);
    EXPECT_EQ(seen[2].method, 3);
    EXPECT_TRUE(seen[3].sliders && !seen[3].brightness);
    EXPECT_EQ(seen[3].method, 0);
}

TEST(ColourAdjustDialog, TheBrightnessGroupChangesItsWordsAndTheSamplePicture) {
    // Each starting value differs from the one expected later, so a control that stored nothing
    // would be noticed.
    DialogPage page(kDialogsModel, [](CDevMode& d) {
        d.SetColorAdjustMethod(2);
        d.SetImageCorrection(1);
        d.SetOptionWord10(0);
        d.SetOptionWord9(6);
        d.SetSpecialMode(0);
    });
    WindowPicture before, after;
    int corrected = 0, scene = 0, smoothing = 0, strong = 0;
    RunColourDialog(page, [&](HWND dialog) {
        // The picture is captured before any change, as the later capture is compared with it
        // pixel by pixel.
        before = CaptureWindow(GetDlgItem(dialog, 2181));
        act::Slide(dialog, 2104, 2);
        corrected = page.data()->GetImageCorrection();
        if (!act::ChooseData(dialog, 2102, 3)) ADD_FAILURE() << "no scene 3";
        scene = page.data()->GetOptionWord9();
        act::Click(dialog, 2180);
        // 2180 is clicked before 25012, and 25012 has to be enabled afterwards. The special mode
        // reads 2 after both clicks.
        act::Click(dialog, 25012);
        smoothing = look::Enabled(dialog, 25012);
        strong = page.data()->GetSpecialMode();
        // The second capture comes after all the changes, while the window still exists.
        after = CaptureWindow(GetDlgItem(dialog, 2181));
        act::Click(dialog, IDOK);
    });
    EXPECT_EQ(corrected, 3);
    EXPECT_EQ(scene, 3);
    EXPECT_TRUE(smoothing);
    EXPECT_EQ(strong, 2);
    // An empty capture has no pixel at (0, 0) to read below.
    ASSERT_GT(before.width, 0);
    // The corner pixel is taken as the background. More than 1000 pixels of other colours then
    // show that a picture was drawn, without fixing what it looks like.
    const COLORREF face = before.At(0, 0);
    EXPECT_GT(before.pixels.size() - static_cast<size_t>(before.Count(face)), 1000u) << "the picture is drawn";
    EXPECT_NE(before.pixels, after.pixels) << "and corrected anew for the scene";
}

TEST(ColourAdjustDialog, TheArrowLabelsStepTheBrightnessTrackBar) {
    // Correction 2 is one step below the end, so the second press on 2107 already meets the limit.
    DialogPage page(kDialogsModel, [](CDevMode& d) {
        d.SetColorAdjustMethod(2);
        d.SetImageCorrection(2);
        d.SetOptionWord10(0);
    });
    std::vector<int> steps;
    RunColourDialog(page, [&](HWND dialog) {
        // Two presses of 2107 and one of 2106: from 2 the correction goes to 3, stays at 3 and
        // returns to 2.
        for (int label : {2107, 2107, 2106}) {
            RECT r{};
            GetWindowRect(GetDlgItem(dialog, label), &r);
            POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            // GetWindowRect gives screen coordinates, while WM_LBUTTONDOWN carries client
            // coordinates of the window it is sent to.
            ScreenToClient(dialog, &at);
            // The press goes to the dialog and not to the label, so the dialog has to find the
            // label from the point.
            SendMessageW(dialog, WM_LBUTTONDOWN, 0, MAKELPARAM(at.x, at.y));
            steps.push_back(page.data()->GetImageCorrection());
        }
        act::Click(dialog, IDOK);
    });
    EXPECT_EQ(steps, (std::vector<int>{3, 3, 2})) << "one step each, never past the end";
}

TEST(ColourAdjustDialog, AColourChoiceTheMediaDoesNotOfferIsPutBack) {
    // The presets' model lists the third colour choice, which plain paper
    // has no print mode for.
    DialogPage page(kColorPresets, Plain);
    const std::vector<BYTE> before = page.record();
    LPARAM selected = -1;
    RunColourDialog(page, [&](HWND dialog) {
        if (!act::ChooseData(dialog, 8120, 2)) ADD_FAILURE() << "no third colour choice";
        // The list is read after the refusal, since it must show the old choice again and not just
        // leave the record unchanged.
        selected = look::SelectedData(dialog, 8120);
        act::Click(dialog, IDOK);
    });
    EXPECT_EQ(selected, 1) << "back on colour";
    // List and record have to agree: data 2 was chosen, and both are back at 1.
    EXPECT_EQ(page.data()->GetColorModeWord(), 1);
}

TEST(ColourAdjustDialog, MonochromeAndColourByTheRadios) {
    DialogPage page(kBase, Plain);
    // -1 is neither of the two expected words, so a radio that stored nothing can't pass.
    int mono = -1, colour = -1;
    RunColourDialog(page, [&](HWND dialog) {
        // Monochrome is clicked first, so the later return to colour is a real change of the word.
        act::Click(dialog, 2114);
        mono = page.data()->GetColorModeWord();
        act::Click(dialog, 2117);
        colour = page.data()->GetColorModeWord();
        act::Click(dialog, IDOK);
    });
    EXPECT_EQ(mono, 0);
    EXPECT_EQ(colour, 1);
}

TEST(ColourAdjustDialog, AnotherMediaRefillsTheQualities) {
    DialogPage page(kBase, Plain);
    std::vector<std::wstring> qualities;
    RunColourDialog(page, [&](HWND dialog) {
        if (!act::ChooseData(dialog, 2125, kGlossyMedia)) ADD_FAILURE() << "no glossy paper";
        // The list is read after the media was chosen, so these are the qualities of the glossy
        // paper.
        qualities = look::Entries(dialog, 2128);
        act::Click(dialog, IDOK);
    });
    EXPECT_EQ(page.data()->GetMediaTypeIndex(), kGlossyMedia);
    EXPECT_FALSE(qualities.empty());
}

namespace {

// The presets' model in the third colour choice with its advanced group.
void Advanced(CDevMode& d) {
    d.SetColorModeWord(2);
    // Treatment 7 goes with the third colour choice, word 2; together they bring up the advanced
    // group in place of the sliders.
    d.SetColorAdjustMethod(7);
    // Starts away from the preset numbers 3 and 4 that the tests expect afterwards.
    d.SetColorAdjustExtra(0);
}

}  // namespace

TEST(ColourAdjustDialog, TheAdvancedGroupTakesThePlaceOfTheSliders) {
    RECT plain{}, advanced{};
    // Both start as the opposite of what is expected, so a step that never ran would fail the
    // checks.
    bool sliders = true, gain = false;
    {
        // The first page lives in its own block and is gone before the second is made. Both use
        // the same model, so the difference in width comes from the advanced settings alone.
        DialogPage page(kColorPresets, Plain);
        RunColourDialog(page, [&](HWND dialog) {
            GetWindowRect(dialog, &plain);
            // The run only measures the window, so Cancel is enough.
            act::Click(dialog, IDCANCEL);
        });
    }
    DialogPage page(kColorPresets, Advanced);
    RunColourDialog(page, [&](HWND dialog) {
        GetWindowRect(dialog, &advanced);
        sliders = look::Shown(dialog, 2070);
        gain = look::Shown(dialog, 8519) && look::Shown(dialog, 8546);
        act::Click(dialog, IDCANCEL);
    });
    EXPECT_FALSE(sliders);
    EXPECT_TRUE(gain);
    EXPECT_GT(advanced.right - advanced.left, plain.right - plain.left) << "the full width";
}

TEST(ColourAdjustDialog, AdvancedValuesCoordinatesAndPresets) {
    const struct {
        const char* name;
        // Either sign typed into gain edit 8514 makes the value negative: "+5" gives -5, and "-70"
        // is cut to -50.
        std::function<void(HWND)> act;
        // Only the numbers listed are compared. With both coordinates typed as 60 the second is
        // cut to 45, because 60 * 60 + 45 * 45 = 75 * 75: the point ends on the rim of a circle of
        // radius 75.
        std::vector<std::pair<int, int>> values;  // colour-adjust number, value
        // 4 is what the record holds once a value was entered by hand; choosing a preset from the
        // list leaves that preset's own number.
        int preset;
    } cases[] = {
        {"a plus sign in the gain edit is negative", [](HWND d) { act::Type(d, 8514, L"+5"); }, {{8, -5}}, 4},
        {"the gain's limit is 50", [](HWND d) { act::Type(d, 8514, L"-70"); }, {{8, -50}}, 4},
        {"coordinates stay in the circle", [](HWND d) { act::Type(d, 8557, L"60"); act::Type(d, 8560, L"60"); },
         {{9, 60}, {10, 45}},
         4},
        {"a negative coordinate", [](HWND d) { act::Type(d, 8560, L"-30"); act::LeaveEdit(d, 8560); }, {{10, -30}}, 4},
        {"preset 3",
         [](HWND d) {
             // The list is told that it opens before an entry is chosen, as happens when a user
             // picks one.
             SendMessageW(d, WM_COMMAND, MAKEWPARAM(8501, CBN_DROPDOWN), reinterpret_cast<LPARAM>(GetDlgItem(d, 8501)));
             // CBN_SELENDOK is the notification that confirms a choice. Preset 3 then fills both
             // coordinates and the gain in one go: 40, 48 and -2.
             act::Choose(d, 8501, 3, CBN_SELENDOK);
         },
         {{9, 40}, {10, 48}, {8, -2}},
         3},
        {"a sign box of the group", [](HWND d) { act::Type(d, 8512, L"6"); act::Click(d, 8542); }, {{6, -6}}, 4},
    };
    // Each case gets its own page, so a preset or coordinate from one can't limit the next.
    for (const auto& c : cases) {
        DialogPage page(kColorPresets, Advanced);
        RunColourDialog(page, [&](HWND dialog) {
            c.act(dialog);
            act::Click(dialog, IDOK);
        });
        for (const auto& [number, value] : c.values)
            EXPECT_EQ(page.data()->GetColorAdjustValue(number), value) << c.name << ": value " << number;
        EXPECT_EQ(page.data()->GetColorAdjustExtra(), c.preset) << c.name;
    }
    // Preset 3's gamma is the fourth of the advanced list.
    DialogPage page(kColorPresets, Advanced);
    RunColourDialog(page, [&](HWND dialog) {
        // No drop-down message goes ahead of the choice here, so the preset has to be applied by
        // the selection alone.
        act::Choose(dialog, 8501, 3, CBN_SELENDOK);
        act::Click(dialog, IDOK);
    });
    EXPECT_EQ(page.data()->GetGamma(), 220);
}

TEST(ColourAdjustDialog, AdvancedSlidersOnlyShowTheirEdits) {
    // A slider of the advanced group follows its edit (value + 25, the
    // gain's value + 50) and takes no input: a move of its own would change
    // nothing.
    DialogPage page(kColorPresets, Advanced);
    std::vector<LRESULT> positions;
    std::vector<bool> enabled;
    RunColourDialog(page, [&](HWND dialog) {
        // One ordinary value and the gain are typed because their sliders have different middles,
        // 25 and 50.
        act::Type(dialog, 8510, L"6");
        act::Type(dialog, 8514, L"-20");
        // The five sliders have consecutive ids, with the gain's 8519 last; the order of the
        // positions relies on that.
        for (int slider = 8515; slider <= 8519; ++slider) {
            positions.push_back(SendDlgItemMessageW(dialog, slider, WM_USER, 3, 0));
            enabled.push_back(IsWindowEnabled(GetDlgItem(dialog, slider)) != FALSE);
        }
        act::Click(dialog, IDCANCEL);
    });
    // The typed 6 stands here as a number because Cancel has already taken it out of the record.
    // The other three values were not touched, so reading them after Cancel gives what the sliders
    // showed.
    const int stored[] = {6, page.data()->GetColorAdjustValue(1), page.data()->GetColorAdjustValue(6),
                          page.data()->GetColorAdjustValue(7)};
    ASSERT_EQ(positions.size(), 5u);
    // Edit 8510 with 6 puts slider 8515 at 31.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(positions[static_cast<size_t>(i)], stored[i] + 25) << 8515 + i;
    // The gain of -20 puts slider 8519 at 30.
    EXPECT_EQ(positions[4], -20 + 50);
    EXPECT_EQ(enabled, std::vector<bool>(5, false));
}

TEST(ColourAdjustDialog, TheMarkerFollowsTheCoordinates) {
    DialogPage page(kColorPresets, Advanced);
    WindowPicture circle;
    RunColourDialog(page, [&](HWND dialog) {
        // The point (40, -20) is well inside the circle, so neither coordinate is cut and the
        // marker's place can be worked out from what was typed.
        act::Type(dialog, 8557, L"40");
        act::Type(dialog, 8560, L"-20");
        circle = CaptureWindow(GetDlgItem(dialog, 8546));
        act::Click(dialog, IDOK);
    });
    // The farthest pixel read below is in column 118, so a narrower capture stops the test before
    // it is reached.
    ASSERT_GT(circle.width, 120);
    // The marker's red cross at (75 + x, 75 - y) of the circle.
    EXPECT_EQ(circle.At(75 + 40, 75 + 20), RGB(255, 0, 0));
    // Three pixels to the right must be red as well, which a single dot would not satisfy. The row
    // is 95, since a negative second coordinate lies below the middle.
    EXPECT_EQ(circle.At(75 + 40 + 3, 75 + 20), RGB(255, 0, 0));
}

TEST(ColourAdjustDialog, ListsOfThePrintModeAndTheirItems) {
    DialogPage page(kDialogsModel, [](CDevMode& d) {
        d.SetColorAdjustMethod(0);
        d.SetCorrectionMethod(0);
        d.SetPrintModeOption(0);
        // Clears the three bits of 0xE00, so the list has to show its entry for none of them and a
        // bit set later comes from the choice made in the dialog.
        d.ChangeInkOptions(0xE00, 0);
    });
    std::vector<std::wstring> options, corrections, outputs;
    std::vector<LPARAM> correctionData, outputData;
    LPARAM output = -1;
    int correction = -1;
    DWORD inks = 0;
    RunColourDialog(page, [&](HWND dialog) {
        // The lists are read before anything is chosen, as they depend on the current print mode
        // and its option.
        options = look::Entries(dialog, 2134);
        corrections = look::Entries(dialog, 2119);
        correctionData = look::EntryData(dialog, 2119);
        outputs = look::Entries(dialog, 2193);
        outputData = look::EntryData(dialog, 2193);
        output = look::SelectedData(dialog, 2193);
        if (!act::ChooseData(dialog, 2119, 3)) ADD_FAILURE() << "no correction 3";
        // Each choice is read back at once, before the next control is used.
        correction = page.data()->GetCorrectionMethod();
        if (!act::ChooseData(dialog, 2193, 1)) ADD_FAILURE() << "no output 1";
        // The mask keeps other ink options out of the comparison.
        inks = page.data()->GetInkOptions() & 0xE00;
        act::Click(dialog, IDOK);
    });
    // Options 0-3 by their name numbers; corrections 5 down to 0, then 10.
    EXPECT_EQ(options, (std::vector<std::wstring>{DemoText(1300), DemoText(1301), DemoText(1302), DemoText(1303)}));
    // The order is part of the check. This model offers three of the corrections, so the list has
    // gaps but keeps the sequence.
    EXPECT_EQ(correctionData, (std::vector<LPARAM>{3, 0, 10}));
    EXPECT_EQ(corrections, (std::vector<std::wstring>{DemoText(1403), DemoText(1400), DemoText(1406)}));
    EXPECT_EQ(outputData, (std::vector<LPARAM>{3, 1}));
    EXPECT_EQ(outputs, (std::vector<std::wstring>{DemoText(8145), DemoText(8147)}));
    EXPECT_EQ(output, 3) << "none of the output flags: the mask-8 entry";
    EXPECT_EQ(correction, 3);
    // Output 1 sets 0x400 and leaves the other two bits of the mask clear.
    EXPECT_EQ(inks, 0x400u);
}

TEST(ColourAdjustDialog, OptionBoxesRewriteTheirWords) {
    // Check box 2189 maps the correction word each way; others stay. In
    // monochrome the correction list takes no word of its own.
    const struct {
        // The words form pairs that the box switches between: 0 and 5, 1 and 4, 2 and 7. Checking
        // leaves 3 as it is and clearing leaves 6, so those two rows guard against a plain swap of
        // all values.
        int before;
        bool check;
        int after;
    } cases[] = {{0, true, 5}, {1, true, 4}, {2, true, 7}, {3, true, 3},
                 {5, false, 0}, {4, false, 1}, {7, false, 2}, {6, false, 6}};
    for (const auto& c : cases) {
        DialogPage page(kDialogsModel, [&](CDevMode& d) {
            // The colour word and the standard colour field both hold the choice, so they are set
            // to monochrome together.
            d.SetColorModeWord(0);
            d.SetColor(DMCOLOR_MONOCHROME);
            d.SetColorAdjustMethod(0);
            d.SetCorrectionMethod(c.before);
        });
        RunColourDialog(page, [&](HWND dialog) {
            // The click turns the box over, so it is first put in the opposite state. The handler
            // then runs with the wanted state whatever the dialog showed at the start.
            CheckDlgButton(dialog, 2189, c.check ? BST_UNCHECKED : BST_CHECKED);
            act::Click(dialog, 2189);
            act::Click(dialog, IDOK);
        });
        EXPECT_EQ(page.data()->GetCorrectionMethod(), c.after) << c.before << (c.check ? " checked" : " cleared");
    }
    DialogPage page(kDialogsModel, [](CDevMode& d) {
        d.SetColorAdjustMethod(0);
        // Extra flags and option 8 start cleared, so the 1 read after each click comes from that
        // click.
        d.SetExtraItemFlags(0);
        d.ChangeInkOptions(dmflags::ink::kOption8, 0);
    });
    int extra = -1, privateFlag = -1, option8 = -1;
    RunColourDialog(page, [&](HWND dialog) {
        act::Click(dialog, 2186);
        extra = page.data()->GetExtraItemFlags();
        act::Click(dialog, 2188);
        privateFlag = page.data()->IsSecondOutputModule();
        // A disabled box is not clicked, as a user couldn't do so either. Option 8 then stays
        // clear and the check at the end fails.
        if (look::Enabled(dialog, 2139)) act::Click(dialog, 2139);
        option8 = page.data()->TestInkOptions(dmflags::ink::kOption8) != 0;
        act::Click(dialog, IDOK);
    });
    EXPECT_EQ(extra, 1);
    EXPECT_EQ(privateFlag, 1);
    EXPECT_EQ(option8, 1);
}

// The second-key check box (2154) by its print mode's state: 0 frees it,
// checked by the mode's second key word; 1 locks it on, 2 off; 3 leaves it
// as the mode before left it. Plain paper has a standard colour mode under
// each second key word (ids 1 and 12); glossy paper's standard and fine
// modes have states 1 and 2, matte paper's standard mode state 3. A media
// chosen in the dialog keeps the quality: the standard mode of id 1.
TEST(ColourAdjustDialog, TheSecondKeyBoxFollowsItsPrintModesState) {
    constexpr wchar_t kSecondKeyModel[] = L"QZDEMO-second-key.CFG";
    // These are media ids as the record stores them. The column `chosen` holds list indexes
    // instead, where 0 is the plain paper and 2 the matte one.
    constexpr DWORD kPlain = 1, kGlossy = 3, kMatte = 256;
    const struct {
        const char* what;
        DWORD media;
        short printMode;
        // Two rows change the media while the dialog is open, since what the box shows can depend
        // on the mode before: the first leaves a locked box, the second carries a free one into
        // state 3.
        int chosen;  // media index chosen in the dialog before the look, -1 none
        DWORD mediaAfter;
        short modeAfter;
        // In the last row mode 12 has checked the box, and state 3 keeps both the check and the
        // enabled state.
        bool checked, enabled;
    } rows[] = {
        {"state 0, second key 0", kPlain, 1, -1, kPlain, 1, false, true},
        {"state 0, second key 1", kPlain, 12, -1, kPlain, 12, true, true},
        {"state 1", kGlossy, 1, -1, kGlossy, 1, true, false},
        {"state 2", kGlossy, 2, -1, kGlossy, 2, false, false},
        {"state 0 after state 1", kGlossy, 1, 0, kPlain, 1, false, true},
        {"state 3 after state 0", kPlain, 12, 2, kMatte, 1, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        DialogPage page(kSecondKeyModel, [&](CDevMode& d) {
            Plain(d);
            d.SetMediaId(row.media);
            d.SetPrintModeId(row.printMode);
        });
        bool checked = false, enabled = false, shown = false;
        short printMode = 0;
        RunColourDialog(page, [&](HWND dialog) {
            // Choosing a media also changes the print mode, so mode and box are read only after
            // it.
            if (row.chosen >= 0 && !act::ChooseData(dialog, 2125, row.chosen)) ADD_FAILURE() << "no such media";
            printMode = page.data()->GetPrintModeId();
            checked = look::Checked(dialog, 2154);
            enabled = look::Enabled(dialog, 2154);
            // The box stays visible even where its state locks it; only a model without the box
            // hides it.
            shown = look::Shown(dialog, 2154) && look::Shown(dialog, 2155);
            act::Click(dialog, IDOK);
        });
        EXPECT_EQ(page.data()->GetMediaId(), row.mediaAfter);
        EXPECT_EQ(printMode, row.modeAfter);
        EXPECT_EQ(checked, row.checked);
        EXPECT_EQ(enabled, row.enabled);
        EXPECT_TRUE(shown);
    }

    // A click at state 0 takes the mode of the other second key word.
    DialogPage page(kSecondKeyModel, Plain);
    short printMode = 0;
    bool checked = false;
    RunColourDialog(page, [&](HWND dialog) {
        // The click changes the stored print mode at once, so it is read before OK.
        act::Click(dialog, 2154);
        printMode = page.data()->GetPrintModeId();
        checked = look::Checked(dialog, 2154);
        act::Click(dialog, IDOK);
    });
    EXPECT_TRUE(checked);
    // A checked box stands for second key word 1, which is mode 12 on plain paper.
    EXPECT_EQ(printMode, 12);

    // A model without the box hides it and its picture.
    DialogPage without(L"QZDEMO-no-second-key.CFG", Plain);
    // Both start as true, so the checks for hidden controls can't pass without the dialog having
    // been read.
    bool box = true, picture = true;
    RunColourDialog(without, [&](HWND dialog) {
        box = look::Shown(dialog, 2154);
        picture = look::Shown(dialog, 2155);
        act::Click(dialog, IDOK);
    });
    EXPECT_FALSE(box);
    EXPECT_FALSE(picture);
}
