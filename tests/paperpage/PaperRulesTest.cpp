// The paper page's option rules over the scenario models: the two-sided
// group by source, its modes and binding radios, the fit choices and the
// fit box of the papers, the rule words of collation and reverse order (and
// a feeder's word of the test's own), the sources without the half turn,
// and a hidden source.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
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

// The printer's two-sided word (registry word 115) stored as another value
// than 1: the rear feeder's and the manual feed's mode list holds the one
// entry, disabled, and keeps it on a mode change; a source change puts the
// binding back to the second radio, and with the word 0 clears and shows
// that radio's box alone.
TEST(PaperRules, TwoSidedWordOtherThanOne) {
    const std::wstring& printer = PrinterOf(kPaperPageModel);
    PrinterValues values{printer, {L"CUTTERINFO"}};
    for (DWORD word : {0u, 2u}) {
        SCOPED_TRACE(word);
        SetPrinterValue(printer, L"CUTTERINFO", REG_DWORD, &word, sizeof word);
        OnPage(kPaperPageModel, [&](HWND page, PaperSheet& sheet) {
            CData& data = sheet.data();
            DWORD read = 7;
            ASSERT_TRUE(data.GetCutterInfo(&read));
            ASSERT_EQ(read, word);
            Choose(page, kSourceList, EntryOf(page, kSourceList, kRear));
            ASSERT_EQ(data.GetSourceTableIndex(), kRear);
            EXPECT_TRUE(IsShown(page, kTwoSidedGroup));
            EXPECT_EQ(Entries(page, kTwoSidedModeList).size(), 1u);
            EXPECT_TRUE(IsShown(page, kTwoSidedModeList));
            EXPECT_FALSE(IsEnabled(page, kTwoSidedModeList));
            EXPECT_FALSE(data.TestSourceOptions(1 | 2));
            EXPECT_TRUE(IsChecked(page, kBindingSecond));
            if (word == 0) {
                EXPECT_FALSE(IsShown(page, kBindingFirstCheck));
                EXPECT_TRUE(IsShown(page, kBindingSecondCheck));
                EXPECT_TRUE(IsEnabled(page, kBindingSecondCheck));
                EXPECT_FALSE(IsChecked(page, kBindingSecondCheck));
            }
            // A mode change refreshes the list by the same word.
            Choose(page, kTwoSidedModeList, 0);
            EXPECT_EQ(Entries(page, kTwoSidedModeList).size(), 1u);
            EXPECT_FALSE(IsEnabled(page, kTwoSidedModeList));
            EXPECT_FALSE(data.TestSourceOptions(1 | 2));
            // The first binding chosen, then the manual feed: one entry
            // again, and with the word 0 the binding is put back to the
            // second with its box cleared.
            Click(page, kBindingFirst);
            Click(page, kBindingFirstCheck);
            ASSERT_TRUE(IsShown(page, kBindingFirstCheck));
            Choose(page, kSourceList, EntryOf(page, kSourceList, kManual));
            ASSERT_EQ(data.GetSourceTableIndex(), kManual);
            EXPECT_EQ(Entries(page, kTwoSidedModeList).size(), 1u);
            EXPECT_FALSE(IsEnabled(page, kTwoSidedModeList));
            EXPECT_TRUE(IsChecked(page, kBindingSecond));
            if (word == 0) {
                EXPECT_FALSE(IsShown(page, kBindingFirstCheck));
                EXPECT_FALSE(IsChecked(page, kBindingFirstCheck));
                EXPECT_TRUE(IsShown(page, kBindingSecondCheck));
                EXPECT_TRUE(IsEnabled(page, kBindingSecondCheck));
            }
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

namespace {

// A settings object whose source at one index has a flag word A of the
// test's own: the rule word in its low 12 bits and the flags the rules
// read.
class SourceWordOfTheTest : public CData {
public:
    SourceWordOfTheTest(std::vector<BYTE>& record, const std::wstring& printer, int index, DWORD word)
        : CData(reinterpret_cast<DEVMODEW*>(record.data()), HandleOf(printer), printer.c_str(), printer.c_str()),
          m_index(index), m_word(word) {}
    int GetSourceFlagsA(int index, int* out) override {
        if (index != m_index) return CData::GetSourceFlagsA(index, out);
        if (out) *out = static_cast<int>(m_word);
        return 1;
    }
    int TestSourceFlagsA(int index, DWORD mask) override {
        return index == m_index ? (m_word & mask) != 0 : CData::TestSourceFlagsA(index, mask);
    }

private:
    int m_index;
    DWORD m_word;
};

// The demo model's rear feeder (index 2, without flags B 1 and 4) with the
// word, simplex; the step acts on the page.
void OnRearFeeder(DWORD word, const std::function<void(HWND page, OnePageSheet& sheet)>& act) {
    constexpr int kRearIndex = 2;
    Settings own = SettingsFor(kBase, [](CDevMode& d) {
        d.SetSourceTableIndex(kRearIndex);
        d.SetDefaultSource(256);
    });
    own.data = std::make_unique<SourceWordOfTheTest>(own.record, PrinterOf(kBase), kRearIndex, word);
    OnePageSheet sheet({kPaperPageTemplate, PaperPageDlgProc, 1, L"Paper page"}, std::move(own));
    ModalDriver driver;
    driver.Expect(ModalKind::kSheet, [&](ModalWindow& window) {
        ASSERT_EQ(sheet.data().GetSourceTableIndex(), kRearIndex);
        act(window.Page(), sheet);
        window.Press(IDCANCEL);
    });
    sheet.Run(driver);
}

// A check box's state and whether the user may change it.
struct Box {
    bool checked, enabled;
    bool operator==(const Box&) const = default;
};
Box BoxOf(HWND page, int id) { return {IsChecked(page, id), IsEnabled(page, id)}; }
void SetBox(HWND page, int id, Box box) {
    CheckDlgButton(page, id, box.checked ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(page, id), box.enabled);
}
std::ostream& operator<<(std::ostream& out, const Box& box) {
    return out << (box.checked ? "checked" : "clear") << (box.enabled ? ", enabled" : ", disabled");
}

}  // namespace

TEST(PaperRules, RuleWordDefaultsOnlyWhenASourceIsChosen) {
    // Low nibble for collation, the next for reverse order: 1/16 and 2/32
    // are defaults put into the box only when the rules are run for a
    // source change (check 1), the box enabled either way; 3/48 and 4/64
    // fix the box; 0 enables it; another collation value enables it, and
    // another reverse value leaves it to the flag rule, which enables it
    // (the feeder lacks flag B 1). Both boxes start disabled.
    const struct {
        const char* name;
        DWORD word;
        int check;
        bool before;  // both boxes checked at the start
        Box collate, reverse;
    } cases[] = {
        {"defaults on, imposed", 0x11, 1, false, {true, true}, {true, true}},
        {"defaults off, imposed", 0x22, 1, true, {false, true}, {false, true}},
        {"defaults on, not imposed", 0x11, 0, false, {false, true}, {false, true}},
        {"defaults off, not imposed", 0x22, 0, true, {true, true}, {true, true}},
        {"fixed off", 0x44, 0, true, {false, false}, {false, false}},
        {"no rule", 0x00, 1, true, {true, true}, {true, true}},
        {"other values", 0x55, 1, true, {true, true}, {true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnRearFeeder(c.word, [&](HWND page, OnePageSheet& sheet) {
            for (int id : {kCollateCheck, kReverseCheck}) SetBox(page, id, {c.before, false});
            ApplySourceCheckRules(page, &sheet.context, c.check);
            EXPECT_EQ(BoxOf(page, kCollateCheck), c.collate) << "collation";
            EXPECT_EQ(BoxOf(page, kReverseCheck), c.reverse) << "reverse order";
        });
    }
}

TEST(PaperRules, SourcesWithoutTheHalfTurnOrReverseOrder) {
    // Flag A 0x4000 takes the half-turn box and reverse order away, 0x800000
    // the half-turn box alone; a box taken away is cleared, and so is the
    // record's half turn. Both boxes start checked and disabled, the half
    // turn on.
    const struct {
        const char* name;
        DWORD flags;
        Box rotate, reverse;
        bool halfTurn;
    } cases[] = {
        {"neither", 0, {true, true}, {true, true}, true},
        {"special feed", 0x4000, {false, false}, {false, false}, false},
        {"no half turn", 0x800000, {false, false}, {true, true}, false},
        {"both", 0x4000 | 0x800000, {false, false}, {false, false}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnRearFeeder(c.flags, [&](HWND page, OnePageSheet& sheet) {
            CData& data = sheet.data();
            data.ChangeOptionFlags(dmflags::option::kReversed, 1);
            for (int id : {kRotateCheck, kReverseCheck}) SetBox(page, id, {true, false});
            ApplySourceCheckRules(page, &sheet.context, 0);
            EXPECT_EQ(BoxOf(page, kRotateCheck), c.rotate) << "half turn";
            EXPECT_EQ(BoxOf(page, kReverseCheck), c.reverse) << "reverse order";
            EXPECT_EQ(data.TestOptionFlags(dmflags::option::kReversed) != 0, c.halfTurn);
        });
    }
}

TEST(PaperRules, FitBoxFollowsThePapersFitChoice) {
    // Papers that leave the fit to the caller's print options (flag 1024)
    // and their choice e: 0 and 1 fit (bit 2 set), 2 does not; 0 shows the
    // box and checks it, 1 and 2 hide it and leave its check as it was; bit
    // 1 is cleared for all of them. A feeder of flag B 1 hides the box
    // whatever the paper. A paper without the flag changes nothing; a
    // feeder that forces the fit clears bit 2 and stops there.
    struct State {
        bool box, shown, bit2, bit1;
    };
    constexpr int kAutoFeeder = 0, kRearFeeder = 2, kManualFeed = 3;
    const struct {
        const char* name;
        int source, paper;
        State before, after;
    } cases[] = {
        {"4 x 6, choice 0", kRearFeeder, 130, {false, true, false, true}, {true, true, true, false}},
        {"Letter, choice 1", kRearFeeder, 1, {false, true, false, true}, {false, false, true, false}},
        {"A5, choice 2", kRearFeeder, 11, {true, true, true, true}, {true, false, false, false}},
        {"A4, the paper's own", kRearFeeder, 9, {false, true, true, true}, {false, true, true, true}},
        {"4 x 6 from a feeder of flag B 1", kAutoFeeder, 130, {false, true, false, true}, {true, false, true, false}},
        {"4 x 6 from the feed that forces the fit", kManualFeed, 130, {false, true, true, true},
         {false, true, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnPage(
            kPageChecks,
            [&](HWND page, PaperSheet& sheet) {
                CData& data = sheet.data();
                ASSERT_EQ(data.GetSourceTableIndex(), c.source);
                if (data.GetPaperSize() != c.paper) {
                    const std::vector<std::wstring> papers = Entries(page, kPaperList);
                    const auto entry = std::find(papers.begin(), papers.end(), DemoText(static_cast<UINT>(c.paper)));
                    ASSERT_NE(entry, papers.end());
                    Choose(page, kPaperList, static_cast<int>(entry - papers.begin()));
                    ASSERT_EQ(data.GetPaperSize(), c.paper);
                }
                CheckDlgButton(page, kFitAlternateCheck, c.before.box ? BST_CHECKED : BST_UNCHECKED);
                ShowWindow(GetDlgItem(page, kFitAlternateCheck), c.before.shown ? SW_SHOW : SW_HIDE);
                data.SetFitMode(c.before.bit2 ? 3 : 2);
                data.SetFitMode(c.before.bit1 ? 1 : 0);
                RefreshFitCheckBox(page, &sheet.context);
                EXPECT_EQ(IsChecked(page, kFitAlternateCheck), c.after.box) << "box checked";
                EXPECT_EQ(IsShown(page, kFitAlternateCheck), c.after.shown) << "box shown";
                EXPECT_EQ(data.TestPrintOptions(dmflags::print_options::kRotatedMargins) != 0, c.after.bit2)
                    << "fit bit 2";
                EXPECT_EQ(data.TestPrintOptions(dmflags::print_options::kEvenSides) != 0, c.after.bit1) << "fit bit 1";
            },
            [&c](CDevMode& d) {
                constexpr short kSourceIds[] = {7, 259, 256, 4};
                d.SetSourceTableIndex(static_cast<short>(c.source));
                d.SetDefaultSource(kSourceIds[c.source]);
            });
    }
}
