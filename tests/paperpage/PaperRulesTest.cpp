// The paper page's option rules over the scenario models: the two-sided
// group by source, its modes and binding radios, the fit choices, the rule
// words of collation and reverse order, and a hidden source.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PaperSheetSupport.h"
#include "SheetTestSupport.h"
#include "pages/PaperPage.h"
#include "settings/Data.h"

namespace {

// One sheet over the model whose single step acts on the page.
void OnPage(const std::wstring& model, const std::function<void(HWND page, PaperSheet& sheet)>& act,
            const std::function<void(CDevMode&)>& adjust = {}, const std::function<void(ModalDriver&)>& more = {}) {
    PaperSheet sheet(model, adjust);
    ModalDriver driver;
    driver.Expect(ModalKind::kSheet, [&](ModalWindow& window) {
        act(window.Page(), sheet);
        window.Press(IDCANCEL);
    });
    if (more) more(driver);
    sheet.Run(driver);
}

// Source indexes of the paper-page scenario.
constexpr int kAuto = 0, kRear = 2, kManual = 3, kRollSource = 5;

}  // namespace

TEST(PaperRules, TwoSidedGroupBySource) {
    // The rear feeder's rule word and the manual feed's special feed turn
    // the model's two-sided switch on; the registry word reads 1, so that
    // source 2 gets two modes and source 3 three; the roll source, whose
    // flag asks for one, gets one without the switch. The sheet feeder has
    // no two-sided group at all.
    const struct {
        int source;
        bool group;
        int modes;
        bool listEnabled;
    } cases[] = {{kRear, true, 2, true}, {kManual, true, 3, true}, {kRollSource, false, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        OnPage(kPaperPageModel, [&](HWND page, PaperSheet& sheet) {
            CData& data = sheet.data();
            Choose(page, kSourceList, EntryOf(page, kSourceList, c.source));
            ASSERT_EQ(data.GetSourceTableIndex(), c.source);
            EXPECT_EQ(IsShown(page, kTwoSidedGroup), c.group);
            EXPECT_EQ(IsShown(page, kTwoSidedOnLabel), c.group);
            EXPECT_EQ(IsShown(page, kTwoSidedOffLabel), !c.group);
            EXPECT_EQ(Entries(page, kTwoSidedModeList).size(), static_cast<size_t>(c.modes));
            EXPECT_EQ(IsEnabled(page, kTwoSidedModeList), c.listEnabled);
            // Back to the sheet feeder: the group goes, its bits with it.
            data.ChangeOptionWord(32 | 64, 1);
            data.ChangeSourceOptions(1 | 2, 1);
            Choose(page, kSourceList, EntryOf(page, kSourceList, kAuto));
            EXPECT_FALSE(IsShown(page, kTwoSidedGroup));
            EXPECT_FALSE(IsShown(page, kBindingFirstCheck) || IsShown(page, kBindingSecondCheck));
            EXPECT_FALSE(data.TestOptionWord(32 | 64));
            EXPECT_FALSE(data.TestSourceOptions(1 | 2));
        });
    }
}

TEST(PaperRules, TwoSidedModes) {
    // Entry 1 sets mode bit 1; the third entry needs option word bit 8,
    // which the manual feed lacks: the list keeps two entries, the second
    // chosen.
    const struct {
        int source, entry;
        size_t entries;
        int selected;
        bool bit1, bit2;
        int position;
    } cases[] = {
        {kRear, 1, 2, 1, true, false, 2}, {kRear, 0, 2, 0, false, false, 1}, {kManual, 2, 2, 1, true, false, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source * 10 + c.entry);
        OnPage(kPaperPageModel, [&](HWND page, PaperSheet& sheet) {
            CData& data = sheet.data();
            Choose(page, kSourceList, EntryOf(page, kSourceList, c.source));
            Choose(page, kTwoSidedModeList, c.entry);
            EXPECT_EQ(Entries(page, kTwoSidedModeList).size(), c.entries);
            EXPECT_EQ(Selection(page, kTwoSidedModeList), c.selected);
            EXPECT_EQ(data.TestSourceOptions(1) != 0, c.bit1);
            EXPECT_EQ(data.TestSourceOptions(2) != 0, c.bit2);
            EXPECT_EQ(GetTwoSidedModePosition(&data), c.position);
        });
    }
}

TEST(PaperRules, BindingRadiosKeepOneCheckBox) {
    OnPage(kPaperPageModel, [](HWND page, PaperSheet& sheet) {
        CData& data = sheet.data();
        Choose(page, kSourceList, EntryOf(page, kSourceList, kRear));
        Click(page, kBindingFirst);
        EXPECT_TRUE(data.TestOptionWord(256));
        EXPECT_TRUE(IsShown(page, kBindingFirstCheck));
        EXPECT_FALSE(IsShown(page, kBindingSecondCheck));
        Click(page, kBindingFirstCheck);
        EXPECT_TRUE(data.TestOptionWord(32));
        // The other radio clears the box and bits 32 and 64.
        Click(page, kBindingSecond);
        EXPECT_FALSE(data.TestOptionWord(256 | 32 | 64));
        EXPECT_FALSE(IsChecked(page, kBindingFirstCheck));
        EXPECT_FALSE(IsShown(page, kBindingFirstCheck));
        EXPECT_TRUE(IsShown(page, kBindingSecondCheck));
    });
}

TEST(PaperRules, FitChoices) {
    // The larger print area is offered where the model says so; a source
    // that fixes the fit keeps the standard one, disabled, whatever was
    // chosen before.
    const struct {
        const char* name;
        const wchar_t* model;
        int source;
        bool standardEnabled, alternateEnabled;
    } cases[] = {{"demo model", kBase, 0, true, false},
                 {"scenario offering the larger area", kPaperPageModel, 0, true, true},
                 {"manual feed fixing the fit", kPageChecks, 3, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnPage(
            c.model,
            [&](HWND page, PaperSheet& sheet) {
                CData& data = sheet.data();
                if (c.source != 0) Choose(page, kSourceList, EntryOf(page, kSourceList, c.source));
                EXPECT_EQ(IsEnabled(page, kFitStandard), c.standardEnabled);
                EXPECT_EQ(IsEnabled(page, kFitAlternate), c.alternateEnabled);
                if (!c.standardEnabled) {
                    EXPECT_TRUE(IsChecked(page, kFitStandard));
                    EXPECT_FALSE(data.TestPrintOptions(dmflags::print_options::kRotatedMargins));
                }
            },
            [](CDevMode& d) { d.SetPrintOptions(2); });
    }
    // Choosing the larger area tells the user (message 5); the standard
    // one takes it back.
    OnPage(
        kPaperPageModel,
        [](HWND page, PaperSheet& sheet) {
            CData& data = sheet.data();
            Click(page, kFitAlternate);
            EXPECT_TRUE(data.TestPrintOptions(dmflags::print_options::kRotatedMargins));
            EXPECT_TRUE(IsChecked(page, kFitAlternate));
            Click(page, kFitStandard);
            EXPECT_FALSE(data.TestPrintOptions(dmflags::print_options::kRotatedMargins));
            EXPECT_TRUE(IsChecked(page, kFitStandard));
            Click(page, kFitEvenSides);
            EXPECT_TRUE(data.TestPrintOptions(dmflags::print_options::kEvenSides));
        },
        {},
        [](ModalDriver& driver) {
            driver.Expect(ModalKind::kMessageBox, [](ModalWindow& box) {
                EXPECT_EQ(box.text, DemoText(8055));
                box.Press(IDOK);
            });
        });
}

TEST(PaperRules, RuleWordFixesCollationAndReverseOrder) {
    // The rear feeder's rule word: collation 3 and reverse order 48, both
    // checked and disabled whatever the record said.
    OnPage(
        kPaperPageModel,
        [](HWND page, PaperSheet&) {
            EXPECT_FALSE(IsChecked(page, kCollateCheck));
            Choose(page, kSourceList, EntryOf(page, kSourceList, kRear));
            for (int id : {kCollateCheck, kReverseCheck}) {
                EXPECT_TRUE(IsChecked(page, id)) << id;
                EXPECT_FALSE(IsEnabled(page, id)) << id;
            }
            Choose(page, kSourceList, EntryOf(page, kSourceList, kAuto));
            EXPECT_TRUE(IsEnabled(page, kCollateCheck));
        },
        [](CDevMode& d) { d.SetCollate(DMCOLLATE_FALSE); });
}

TEST(PaperRules, HiddenSourceGivesWayToTheFirst) {
    // The front tray is hidden without the registry pair: it is not
    // listed, and a record on it goes to the sheet feeder.
    OnPage(
        kPaperPageModel,
        [](HWND page, PaperSheet& sheet) {
            EXPECT_EQ(EntryOf(page, kSourceList, 4), -1);
            EXPECT_EQ(sheet.data().GetDefaultSource(), 7);
            EXPECT_EQ(sheet.data().GetSourceTableIndex(), 0);
            EXPECT_EQ(Selection(page, kSourceList), EntryOf(page, kSourceList, kAuto));
        },
        [](CDevMode& d) {
            d.SetDefaultSource(11);
            d.SetSourceTableIndex(4);
        });
}

TEST(PaperRules, ListsThePageLeavesEmpty) {
    // The page fills neither list when it opens. Filled, the duplex media
    // list takes the value of its entry, except that A5 refuses the value
    // 2 (table message 16); the source word list takes the entry's data.
    OnPage(
        kPaperPageModel,
        [](HWND page, PaperSheet& sheet) {
            CData& data = sheet.data();
            EXPECT_TRUE(Entries(page, kDuplexMediaList).empty());
            EXPECT_TRUE(Entries(page, kSourceWordList).empty());
            FillDuplexMediaList(page, &sheet.context);
            EXPECT_EQ(Entries(page, kDuplexMediaList),
                      (std::vector<std::wstring>{DemoText(1580), DemoText(1581), DemoText(1582)}));
            EXPECT_EQ(Selection(page, kDuplexMediaList), 0);
            Choose(page, kDuplexMediaList, 1);
            EXPECT_EQ(data.GetDuplexMedia(), 2);
            Choose(page, kDuplexMediaList, 2);
            EXPECT_EQ(data.GetDuplexMedia(), 3);
            const std::vector<std::wstring> papers = Entries(page, kPaperList);
            Choose(page, kPaperList,
                   static_cast<int>(std::find(papers.begin(), papers.end(), DemoText(11)) - papers.begin()));
            ASSERT_EQ(data.GetPaperSize(), 11);
            Choose(page, kDuplexMediaList, 1);
            EXPECT_EQ(data.GetDuplexMedia(), 3);
            EXPECT_EQ(Selection(page, kDuplexMediaList), 2);

            HWND words = GetDlgItem(page, kSourceWordList);
            for (int value : {0, 1})
                SendMessageW(words, CB_SETITEMDATA,
                             SendMessageW(words, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"w")), value);
            data.SetLayoutMode(2);
            Choose(page, kSourceWordList, 1);
            EXPECT_EQ(data.GetSourceWord(), 1);
            EXPECT_FALSE(data.TestLayoutFlags(dmflags::layout::kFit));
        },
        [](CDevMode& d) { d.SetDuplexMedia(1); },
        [](ModalDriver& driver) {
            driver.Expect(ModalKind::kMessageBox, [](ModalWindow& box) {
                EXPECT_EQ(box.text, DemoText(5024));
                box.Press(IDOK);
            });
        });
}

TEST(PaperRules, RefusedSourcesTellWhy) {
    // The message for the new source's kind value, media conflict first;
    // a kind that is a combination takes the last row.
    const struct {
        DWORD kind;
        int conflict;
        bool alt;
        int message;
    } cases[] = {{1, 0x10, false, 42},       {1, 0x20, false, 43},       {256, 0x10, false, 17},
                 {2, 0x20, false, 18},       {4, 0x10, true, 20},        {512, 0x10, false, 39},
                 {4, 0x20, false, 28},       {1024, 0x10, false, 38},    {8, 0x20, false, 28},
                 {32, 0x10, false, 29},      {16, 0x20, false, 30},      {2048, 0x10, false, 31},
                 {64, 0x20, false, 32},      {4096, 0x10, false, 0},     {0x10000, 0x10, false, 44},
                 {0x20000, 0x10, false, 45}, {0x20000, 0x20, false, 46}, {1 | 16, 0x10, false, 40},
                 {1 | 16, 0x30, false, 40},  {1 | 16, 0x20, false, 41},  {1, 0x02, false, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(SourceConflictMessage(c.kind, c.conflict, c.alt), c.message) << c.kind << " " << c.conflict;
}
