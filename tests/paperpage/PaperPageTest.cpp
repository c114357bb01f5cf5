// The paper page in a sheet: the sources and papers of the demo model, the
// user-defined entry and the papers a source cannot feed, refused sources,
// the partner source, orientation, copies and collation, apply and cancel.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>
#include <prsht.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "PaperSheetSupport.h"
#include "UpDownArrow.h"
#include "modeldata/CfgDat.h"
#include "pages/PaperDialogs.h"
#include "pages/PaperPage.h"
#include "settings/Data.h"
#include "sheets/Tooltips.h"
#include "SheetTestSupport.h"

namespace {

// The papers each source of the demo model offers, by paper id.
struct SourcePapers {
    // The id that GetDefaultSource reports once this row's source is chosen. It is not a list
    // position: the position is the row's index in kDemoSources.
    int sourceId;
    // In the order the paper list shows them, since the test compares whole lists and reads
    // papers[p] for list position p.
    std::vector<int> papers;
};
// Rows follow the order of the source list, because the test chooses list position s and then
// expects row s. Putting a row elsewhere breaks the match even if its contents are right.
const SourcePapers kDemoSources[] = {
    {7, {9, 1, 130, 11, 256}},
    {256, {9, 1, 5, 11, 256}},
    {4, {9, 1, 5, 256}},
};

// Turns paper ids into the demo model's display names and keeps their order, so the result can be
// compared directly with what Entries reads from a list.
std::vector<std::wstring> NamesOf(const std::vector<int>& ids) {
    std::vector<std::wstring> names;
    for (int id : ids) names.push_back(DemoText(static_cast<UINT>(id)));
    return names;
}

}  // namespace

// Walks the sources in list order and, within each, its papers, checking that a choice on the page
// reaches the record. The handler given to Expect runs while sheet.Run has the sheet open, so the
// expectations are set up before Run and the objects captured by reference have to outlive it.
TEST(PaperPage, DemoSourcesOfferTheirPapers) {
    PaperSheet sheet(kBase);
    CData& data = sheet.data();
    ModalDriver driver;
    driver.Expect(ModalKind::kSheet, [&](ModalWindow& window) {
        HWND page = window.Page();
        // The borderless sheet feeder is a partner source: it is not listed.
        const std::vector<std::wstring> sources = {DemoText(1500), DemoText(1502), DemoText(1503)};
        EXPECT_EQ(Entries(page, kSourceList), sources);
        for (size_t s = 0; s < std::size(kDemoSources); ++s) {
            Choose(page, kSourceList, static_cast<int>(s));
            EXPECT_EQ(data.GetDefaultSource(), kDemoSources[s].sourceId);
            // The manual feed has no A5, the paper chosen last: the paper of
            // the user's measurement system takes its place.
            if (kDemoSources[s].sourceId == 4) {
                EXPECT_EQ(data.GetPaperSize(), 1);
                EXPECT_EQ(Text(page, kPaperList), DemoText(1));
            }
            EXPECT_EQ(Entries(page, kPaperList), NamesOf(kDemoSources[s].papers))
                << "source " << kDemoSources[s].sourceId;
            // The item data is read after the source is chosen, because the paper list changes
            // with the source. It holds the model's paper index, which GetPaperIndex must return,
            // while p is only the position in the list.
            const std::vector<LPARAM> indexes = ItemData(page, kPaperList);
            for (size_t p = 0; p < indexes.size(); ++p) {
                // Choosing the user-defined entry opens a dialog, and this driver expects only the
                // sheet. The next test covers that entry.
                if (kDemoSources[s].papers[p] == kCustomPaperId) continue;
                Choose(page, kPaperList, static_cast<int>(p));
                EXPECT_EQ(data.GetPaperSize(), kDemoSources[s].papers[p]);
                EXPECT_EQ(data.GetPaperIndex(), indexes[p]);
                EXPECT_EQ(Selection(page, kPaperList), static_cast<int>(p));
            }
        }
        // The handler has to close the sheet itself, otherwise the modal run does not end.
        window.Press(IDCANCEL);
    });
    sheet.Run(driver);
}

TEST(PaperPage, UserDefinedEntryKeepsTheCustomSizeWhenTheDialogIsCancelled) {
    // The lambda edits the record the sheet starts from. With unit 1 the sizes are in 0.1 mm, so
    // 1500 by 2000 is 150 by 200 mm.
    PaperSheet sheet(kBase, [](CDevMode& d) {
        d.SetUnit(1);
        const int size[2] = {1500, 2000};
        d.SetFreeSize(size);
    });
    CData& data = sheet.data();
    ModalDriver driver;
    // Expectations are met in the order they are added. The dialog opens inside the Choose call of
    // the sheet's handler, so its handler runs nested there, and Choose returns only after the
    // dialog is cancelled.
    driver
        .Expect(ModalKind::kSheet,
                [&](ModalWindow& window) {
                    HWND page = window.Page();
                    // The user-defined entry is the last one here, as no user papers were added;
                    // the next line makes sure of it before it is chosen.
                    const int entry = static_cast<int>(Entries(page, kPaperList).size()) - 1;
                    ASSERT_EQ(Entries(page, kPaperList)[entry], DemoText(kCustomPaperId));
                    Choose(page, kPaperList, entry);
                    // Back from the dialog: the user-defined entry stays chosen,
                    // and the model's entry has the custom size in 1/360 inch.
                    const int index = static_cast<int>(ItemData(page, kPaperList)[entry]);
                    EXPECT_EQ(data.GetPaperSize(), kCustomPaperId);
                    EXPECT_EQ(data.GetPaperIndex(), index);
                    EXPECT_EQ(Text(page, kPaperList), DemoText(kCustomPaperId));
                    int size[2] = {};
                    data.GetPaperRecordSize(index, size, sizeof size);
                    // 127 is half of 254 and makes the integer division round to nearest: 1500 *
                    // 360 + 127 = 540127, and 540127 / 254 gives 2126. In the same way 2000
                    // becomes 2835.
                    EXPECT_EQ(size[0], (1500 * 360 + 127) / 254);
                    EXPECT_EQ(size[1], (2000 * 360 + 127) / 254);
                    window.Press(IDCANCEL);
                })
        .Expect(ModalKind::kDialog, ModalDriver::Press(IDCANCEL));
    sheet.Run(driver);
}

// The custom size the user-defined entry takes, in 1/360 inch rounded to
// the nearest: (v * 360 + 127) / 254 from 0.1 mm (unit 1), (v * 360 + 50)
// / 100 from 0.01 inch (unit 2); a size past the int range stops at it.
TEST(PaperPage, CustomSizeIn360ByUnit) {
    // Worked for the second row: 827 * 360 + 50 = 297770, divided by 100 gives 2977. In the last
    // row only the first value is too large, which shows that the two sides are limited
    // separately.
    const struct {
        const char* name;
        WORD unit;
        int size[2];
        int expected[2];
    } cases[] = {
        {"150 x 200 mm", 1, {1500, 2000}, {2126, 2835}},
        {"8.27 x 11.69 in", 2, {827, 1169}, {2977, 4208}},
        {"8.28 in: 2980.8 rounds up", 2, {828, 1169}, {2981, 4208}},
        {"past the int range", 2, {INT_MAX, 1169}, {INT_MAX, 4208}},
    };
    for (const auto& c : cases) {
        // Past the checks a record from a caller passes.
        Settings s = SettingsFor(kBase);
        // The unit is a WORD at offset 776 and the two sizes are ints at 768 and 772. Writing them
        // straight into the record lets a value such as INT_MAX reach the conversion.
        s.Put<WORD>(776, c.unit);
        s.Put<int>(768, c.size[0]);
        s.Put<int>(772, c.size[1]);
        int pair[2] = {};
        CustomSizeIn360(s.data.get(), pair);
        EXPECT_EQ(pair[0], c.expected[0]) << c.name;
        EXPECT_EQ(pair[1], c.expected[1]) << c.name;
    }
}

TEST(PaperPage, APaperTheSourceCannotFeedAsksForTheLoadedPaper) {
    // Legal is listed for the scenario's sheet feeder but cannot be fed
    // from it: the output paper dialog decides.
    const struct {
        const char* name;
        // The button that closes the output paper dialog; it also selects which outcome the
        // sheet's handler checks.
        int close;
        // The record's values after the dialog has closed. On cancel both are the A4 of the start;
        // on OK Legal (5) stays the chosen paper while Letter (1) becomes the paper printed on.
        short paper, outputPaper;
    } cases[] = {{"cancelled: the paper goes back", IDCANCEL, 9, 9}, {"the loaded paper is Letter", IDOK, 5, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new sheet for each case, so the paper accepted in one cannot be the starting point of
        // another.
        PaperSheet sheet(kPaperPageModel);
        CData& data = sheet.data();
        std::vector<BYTE> before;
        ModalDriver driver;
        driver
            .Expect(ModalKind::kSheet,
                    [&](ModalWindow& window) {
                        HWND page = window.Page();
                        // Taken once the page is up, so the comparison after a cancel covers only
                        // what the choice of Legal and its dialog changed.
                        before = RecordOf(data);
                        const std::vector<std::wstring> names = Entries(page, kPaperList);
                        const auto legal = std::find(names.begin(), names.end(), DemoText(5));
                        ASSERT_NE(legal, names.end());
                        // The distance from the start of the names is the zero-based list
                        // position. The output paper dialog opens and closes within this call, so
                        // the checks below see its result.
                        Choose(page, kPaperList, static_cast<int>(legal - names.begin()));
                        EXPECT_EQ(data.GetPaperSize(), c.paper);
                        EXPECT_EQ(data.GetOutputPaper(), c.outputPaper);
                        EXPECT_EQ(Text(page, kPaperList), DemoText(static_cast<UINT>(c.paper)));
                        if (c.close == IDCANCEL) {
                            // Compares the whole record, so a cancel that restored the paper but
                            // left some other field changed would fail.
                            EXPECT_EQ(RecordOf(data), before);
                        } else {
                            // The chosen and loaded papers now differ in size, so accepting the
                            // dialog must also switch on fitting the page to the loaded paper.
                            EXPECT_TRUE(data.TestLayoutFlags(dmflags::layout::kFit));
                        }
                        window.Press(IDCANCEL);
                    })
            .Expect(ModalKind::kDialog, [&](ModalWindow& dialog) {
                // The user's measurement system picks the first choice: Letter.
                EXPECT_EQ(Text(dialog.window, kOutputPaperList), DemoText(1));
                EXPECT_EQ(Text(dialog.window, kOutputPaperText), DemoText(kOutputPaperTextId));
                dialog.Press(c.close);
            });
        sheet.Run(driver);
    }
}

TEST(PaperPage, ASourceThatConflictsWithTheMediaIsRefused) {
    // Glossy paper cannot be fed by hand: the manual feed (kind 64) is
    // refused with message 31 and the list goes back to the sheet feeder.
    PaperSheet sheet(kBase, [](CDevMode& d) { d.SetMediaId(3); });
    CData& data = sheet.data();
    std::vector<BYTE> before;
    ModalDriver driver;
    driver
        .Expect(ModalKind::kSheet,
                [&](ModalWindow& window) {
                    HWND page = window.Page();
                    before = RecordOf(data);
                    // The 3 is a source table index, not a list position: the list has only three
                    // entries because the partner source is left out. EntryOf turns the index into
                    // the position that Choose needs.
                    Choose(page, kSourceList, EntryOf(page, kSourceList, 3));
                    EXPECT_EQ(data.GetDefaultSource(), 7);
                    EXPECT_EQ(Selection(page, kSourceList), EntryOf(page, kSourceList, 0));
                    // The refused choice must leave no trace in the record, beyond the source id
                    // checked above.
                    EXPECT_EQ(RecordOf(data), before);
                    window.Press(IDCANCEL);
                })
        .Expect(ModalKind::kMessageBox, [&](ModalWindow& box) {
            EXPECT_EQ(box.caption, DemoText(1501));
            // Searches within the box's text instead of asking for equality, so further lines
            // around the message do not matter.
            EXPECT_NE(box.text.find(DemoText(8093)), std::wstring::npos);
            box.Press(IDOK);
        });
    sheet.Run(driver);
}

// The first click on the partner box raises the notice, the settings button then opens the dialog,
// and the second click on the box goes back to the feeder without a further window. The
// expectations below follow that order.
TEST(PaperPage, PartnerBoxSwitchesToTheBorderlessFeederAndItsSettings) {
    PaperSheet sheet(kPaperPageModel);
    CData& data = sheet.data();
    ModalDriver driver;
    driver
        .Expect(ModalKind::kSheet,
                [&](ModalWindow& window) {
                    HWND page = window.Page();
                    EXPECT_EQ(Text(page, kPartnerCheck), DemoText(kPartnerCaption));
                    EXPECT_TRUE(IsShown(page, kPartnerCheck));
                    // The sheet feeder has no settings to open; the button becomes available only
                    // after the switch to the partner, as checked further down.
                    EXPECT_FALSE(IsEnabled(page, kSourceSettingsButton));
                    Click(page, kPartnerCheck);
                    // The partner is listed under its feeder.
                    EXPECT_EQ(data.GetDefaultSource(), 259);
                    EXPECT_EQ(data.GetSourceTableIndex(), 1);
                    EXPECT_EQ(Selection(page, kSourceList), EntryOf(page, kSourceList, 0));
                    EXPECT_TRUE(IsChecked(page, kPartnerCheck));
                    // An ASSERT, because a click on a disabled button would open no dialog and the
                    // steps after it would mean nothing.
                    ASSERT_TRUE(IsEnabled(page, kSourceSettingsButton));
                    // Starts from 2 so that both directions of the dialog's mapping show: the
                    // track must open at position 0, and the value stored after moving it must
                    // differ from the one set here.
                    data.SetMarginChoice(2);
                    Click(page, kSourceSettingsButton);
                    EXPECT_EQ(data.GetMarginChoice(), 0);
                    Click(page, kPartnerCheck);
                    EXPECT_EQ(data.GetDefaultSource(), 7);
                    EXPECT_FALSE(IsChecked(page, kPartnerCheck));
                    window.Press(IDCANCEL);
                })
        .Expect(ModalKind::kMessageBox,
                [](ModalWindow& box) {
                    // The partner's notice: message 19 and its extra line.
                    EXPECT_NE(box.text.find(DemoText(8101)), std::wstring::npos);
                    box.Press(IDOK);
                })
        .Expect(ModalKind::kDialog, [](ModalWindow& dialog) {
            // A stored 2 shows at position 0; position 2 stores 0.
            HWND track = dialog.Control(kSourceSettingsTrack);
            // The track takes its commands through WM_USER with the command in wParam: 3 returns
            // the position, and 2 on the next line sets it to the value in lParam.
            EXPECT_EQ(SendMessageW(track, WM_USER, 3, 0), 0);
            SendMessageW(track, WM_USER, 2, 2);
            dialog.Press(kSourceSettingsOk);
        });
    sheet.Run(driver);
}

TEST(PaperPage, OrientationCollationAndCopies) {
    PaperSheet sheet(kBase);
    CData& data = sheet.data();
    ModalDriver driver;
    driver.Expect(ModalKind::kSheet, [&](ModalWindow& window) {
        HWND page = window.Page();
        Click(page, kLandscape);
        EXPECT_EQ(data.GetOrientation(), DMORIENT_LANDSCAPE);
        EXPECT_TRUE(IsChecked(page, kLandscape));
        Click(page, kPortrait);
        EXPECT_EQ(data.GetOrientation(), DMORIENT_PORTRAIT);

        // Collation and reverse order pick the picture: 7500 + 2 collated
        // + 1 in order.
        EXPECT_EQ(sheet.shared.collatePictureId, 7501);
        Click(page, kCollateCheck);
        EXPECT_EQ(data.GetCollate(), DMCOLLATE_TRUE);
        EXPECT_EQ(sheet.shared.collatePictureId, 7503);
        Click(page, kReverseCheck);
        EXPECT_TRUE(data.IsOptionFlag128On());
        // Reverse order takes the 1 away and collation stays on: 7500 + 2.
        EXPECT_EQ(sheet.shared.collatePictureId, 7502);

        // Copies: four characters at most, 0 becomes 1 on leaving the
        // field, the arrows stop at 1 and 9999 (a number typed is kept only
        // when the field is left or an arrow steps it).
        const struct {
            const wchar_t* typed;
            // The arrow to press, as a scroll code, or -1 to leave the field instead. SB_LINEUP is
            // 0 and SB_LINEDOWN is 1, so the loop tests for step >= 0.
            int step;
            const wchar_t* shown;
            // The count in the record, which can lag behind the text. With 9999 typed and the up
            // arrow pressed, no step is possible and the field is not left, so the record keeps
            // the 1 of the row before. The rows therefore depend on their order.
            short copies;
        } cases[] = {{L"12345", -1, L"1234", 1234},
                     {L"0", -1, L"1", 1},
                     {L"", -1, L"1", 1},
                     {L"1", SB_LINEDOWN, L"1", 1},
                     {L"9999", SB_LINEUP, L"9999", 1},
                     {L"9998", SB_LINEUP, L"9999", 9999},
                     {L"41", SB_LINEUP, L"42", 42},
                     {L"41", SB_LINEDOWN, L"40", 40}};
        for (const auto& c : cases) {
            TypeText(page, kCopiesEdit, c.typed);
            if (c.step >= 0)
                PressArrow(page, kCopiesUpDown, c.step == SB_LINEUP);
            else
                LeaveEdit(page, kCopiesEdit);
            EXPECT_EQ(Text(page, kCopiesEdit), c.shown) << c.typed;
            EXPECT_EQ(data.GetCopies(), c.copies) << c.typed;
        }
        window.Press(IDCANCEL);
    });
    sheet.Run(driver);
}

TEST(PaperPage, OkHandsTheRecordToTheSessionAndCancelPutsItBack) {
    for (const int button : {IDOK, IDCANCEL}) {
        PaperSheet sheet(kBase);
        CData& data = sheet.data();
        // Taken before the sheet opens, so a cancel must also undo anything that opening the page
        // wrote.
        const std::vector<BYTE> before = RecordOf(data);
        ModalDriver driver;
        driver.Expect(ModalKind::kSheet, [&](ModalWindow& window) {
            HWND page = window.Page();
            Click(page, kLandscape);
            Choose(page, kPaperList, 1);
            // The field is neither left nor stepped after this, so closing with OK has to store
            // the 3 by itself.
            TypeText(page, kCopiesEdit, L"3");
            window.Press(button);
        });
        sheet.Run(driver);
        if (button == IDOK) {
            EXPECT_EQ(data.GetOrientation(), DMORIENT_LANDSCAPE);
            EXPECT_EQ(data.GetCopies(), 3);
            const std::vector<BYTE> after = RecordOf(data);
            // The session's buffer must hold the same bytes as the edited record, as that buffer
            // is what the caller gets back.
            EXPECT_TRUE(std::equal(after.begin(), after.end(), sheet.session.devMode));
            // An ASSERT, since the checks below read the first call. One call means the result is
            // reported once.
            ASSERT_EQ(sheet.calls.size(), 1u);
            EXPECT_EQ(sheet.calls[0].function, static_cast<UINT>(CPSFUNC_SET_RESULT));
            EXPECT_EQ(sheet.calls[0].first, 0x901);
            EXPECT_EQ(sheet.calls[0].second, CPSUI_OK);
        } else {
            EXPECT_EQ(RecordOf(data), before);
            // A cancelled sheet reports no result to its host.
            EXPECT_TRUE(sheet.calls.empty());
        }
        // The snapshot kept for undoing the edits has to be gone after either button.
        EXPECT_EQ(sheet.shared.devModeSnapshot, nullptr);
    }
}

TEST(PaperPage, ApplyWithTheSheetLeftOpenKeepsItsTooltips) {
    // Only the sheet's end takes the pages' tooltips away.
    PaperSheet sheet(kBase);
    ModalDriver driver;
    driver.Expect(ModalKind::kSheet, [&](ModalWindow& window) {
        HWND page = window.Page();
        const TipRecord* before = ThreadTipRecord(kTipPaperPage);
        ASSERT_NE(before, nullptr);
        // The handle is copied before the apply, so the later comparison does not depend on what
        // the earlier record holds by then.
        const HHOOK hook = before->hook;
        ASSERT_NE(hook, nullptr);
        // PSM_APPLY acts like the Apply button: the pages are told to apply and the sheet stays
        // open.
        SendMessageW(window.window, PSM_APPLY, 0, 0);
        EXPECT_EQ(sheet.shared.devModeSnapshot, nullptr) << "the apply released the page data";
        const TipRecord* after = ThreadTipRecord(kTipPaperPage);
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after->dialog, page);
        // The same handle shows that the hook was neither removed nor installed anew during the
        // apply.
        EXPECT_EQ(after->hook, hook);
        window.Press(IDCANCEL);
    });
    sheet.Run(driver);
}

TEST(PaperPage, ACallerWithoutPermissionSeesTheControlsDisabled) {
    PaperSheet sheet(kBase);
    // Set before Run, so the page is created with the permission already withdrawn.
    sheet.session.permission = 0;
    ModalDriver driver;
    driver.Expect(ModalKind::kSheet, [&](ModalWindow& window) {
        HWND page = window.Page();
        // RDW_UPDATENOW makes the page paint before the call returns, so the control states below
        // are read after a paint has been handled.
        RedrawWindow(page, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        for (int id : {kPaperList, kSourceList, kPortrait, kCopiesEdit, kCollateCheck, kFitStandard, kTwoSidedModeList})
            EXPECT_FALSE(IsEnabled(page, id)) << id;
        // The lack of permission does not disable the whole page: this control has to stay usable.
        EXPECT_TRUE(IsEnabled(page, kOptionBit4Companion));
        window.Press(IDCANCEL);
    });
    sheet.Run(driver);
}

TEST(PaperPage, TheBorderlessSheetFeederTakesNoUserSize) {
    // A user size on the sheet feeder becomes A4 on its borderless partner,
    // which lists no user sizes.
    PaperSheet sheet(kPaperPageModel);
    FreshUserFile file(sheet.data());
    // Added before the sheet runs, because the handler expects the paper in the list as soon as
    // the page is up.
    file.AddPaper(L"Card", 1, 1000, 1500);
    CData& data = sheet.data();
    ModalDriver driver;
    driver
        .Expect(ModalKind::kSheet,
                [&](ModalWindow& window) {
                    HWND page = window.Page();
                    const std::vector<std::wstring> names = Entries(page, kPaperList);
                    // User papers follow the model's own entries, so the only one added is last,
                    // and the next step can choose it by position.
                    ASSERT_EQ(names.back(), L"Card");
                    Choose(page, kPaperList, static_cast<int>(names.size()) - 1);
                    ASSERT_EQ(data.GetPaperSize(), kFirstUserId);
                    // The partner's notice opens inside this click and is answered by the second
                    // expectation, so the lines below see the finished switch.
                    Click(page, kPartnerCheck);
                    ASSERT_EQ(data.GetDefaultSource(), 259);
                    EXPECT_EQ(data.GetPaperSize(), 9);
                    EXPECT_EQ(Text(page, kPaperList), DemoText(9));
                    // Read again because the switch changes what the paper list offers; the names
                    // taken earlier belong to the sheet feeder.
                    const std::vector<std::wstring> partner = Entries(page, kPaperList);
                    EXPECT_EQ(std::find(partner.begin(), partner.end(), L"Card"), partner.end());
                    window.Press(IDCANCEL);
                })
        .Expect(ModalKind::kMessageBox, ModalDriver::Press(IDOK));
    sheet.Run(driver);
}
