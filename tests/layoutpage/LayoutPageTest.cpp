// The layout page in a sheet: scaling with its edit and spin, several pages
// per sheet and posters, two-sided printing and the booklet, what the
// sources and papers allow, the option box, the lists' separators, apply,
// cancel and a caller without permission.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>
#include <prsht.h>

#include <functional>
#include <string>
#include <vector>

#include "LayoutSheetSupport.h"
#include "SheetTestSupport.h"
#include "modeldata/Wat.h"
#include "pages/LayoutPage.h"
#include "settings/Data.h"

namespace {

// Hidden with one page per sheet. The test of several pages walks this list before the first click
// and again after multi-page printing is switched off, so a control added here is checked both
// times.
constexpr int kMultiPageControls[] = {kTwoPerSheet, kFourPerSheet, kPoster2x2, kPoster3x3, kPoster4x4,
                                      kPageFrames, kPageOrderButton, kPosterOptionsButton};

// A window that counts the PSM_CHANGED it receives, put in place of the
// sheet once the page has started.
class ChangeCounter {
public:
    // Keeps the real sheet's handle before it puts its own message-only window in the shared data.
    // From the second counter in a process on, RegisterClassW fails because the class exists
    // already; the result is ignored and CreateWindowW uses the class registered earlier.
    explicit ChangeCounter(PageSharedData& shared) : m_shared(shared), m_sheet(shared.sheetWindow) {
        WNDCLASSW type{};
        type.lpfnWndProc = Proc;
        type.hInstance = GetModuleHandleW(nullptr);
        type.lpszClassName = L"QzChangeCounter";
        RegisterClassW(&type);
        m_window = CreateWindowW(L"QzChangeCounter", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        // The pointer is stored only once CreateWindowW has returned, so messages sent during
        // creation find null there. That is why Proc tests self before counting.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        shared.sheetWindow = m_window;
    }
    // Puts the real sheet back first, so the shared data doesn't name a window that has been
    // destroyed.
    ~ChangeCounter() {
        m_shared.sheetWindow = m_sheet;
        DestroyWindow(m_window);
    }
    int changes = 0;

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<ChangeCounter*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        // Only messages sent to the window in the shared data arrive here. A page that kept its
        // own copy of the sheet's handle would go uncounted.
        if (message == PSM_CHANGED && self) ++self->changes;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    PageSharedData& m_shared;
    HWND m_sheet;
    HWND m_window = nullptr;
};

// Runs one step on the page of a fresh sheet, then cancels it.
void OnPage(LayoutSheet& sheet, const std::function<void(HWND page)>& step,
            const std::vector<ModalDriver::Step>& boxes = {}) {
    ModalDriver driver;
    // The sheet is modal, so everything to be done on it is queued before Run starts. A failed
    // ASSERT in the step returns from the step alone; Cancel is still pressed and the sheet
    // closes.
    driver.Expect(ModalKind::kSheet, [&](ModalWindow& window) {
        step(window.Page());
        window.Press(IDCANCEL);
    });
    // Queued after the sheet, since these boxes come up while its step is running.
    for (const auto& box : boxes) driver.Expect(ModalKind::kMessageBox, box);
    sheet.Run(driver);
}

// The text number is captured by value, because the returned step runs long after this call has
// ended.
ModalDriver::Step ExpectMessage(UINT text) {
    return [text](ModalWindow& box) {
        EXPECT_EQ(box.text, DemoText(text));
        box.Press(IDOK);
    };
}

// Two clicks are needed: ticking the scaling check chooses fit to paper, and the second click
// moves on to the percentage, which enables the scale edit.
void ScaleByPercent(HWND page) {
    Click(page, kScalingCheck);
    Click(page, kScaleByPercent);
}

}  // namespace

// Numbers outside 10 to 400 go to the nearer limit, so 5 and -7 become 10 and 999 becomes 400.
// Zero and text that is no number become 100 instead. The limits themselves, 10 and 400, are
// accepted without a message.
TEST(LayoutPage, ScaleEditIsCorrectedWhenItLosesTheFocus) {
    const struct {
        const wchar_t* typed;
        int scale;
        bool message;
    } cases[] = {{L"0", 100, true}, {L"5", 10, true}, {L"999", 400, true}, {L"-7", 10, true}, {L"x", 100, true},
                 {L"150", 150, false}, {L"10", 10, false}, {L"400", 400, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "typed " << std::string(c.typed, c.typed + wcslen(c.typed)));
        LayoutSheet sheet;
        std::vector<ModalDriver::Step> boxes;
        if (c.message) boxes.push_back(ExpectMessage(8032));
        OnPage(sheet, [&](HWND page) {
            ScaleByPercent(page);
            ASSERT_TRUE(IsEnabled(page, kScaleEdit));
            // Typing alone isn't enough: the check is tied to losing the focus, so LeaveEdit has
            // to follow before the record and the edit are compared.
            TypeText(page, kScaleEdit, c.typed);
            LeaveEdit(page, kScaleEdit);
            EXPECT_EQ(sheet.data().GetScalePercent(), c.scale);
            EXPECT_EQ(Text(page, kScaleEdit), std::to_wstring(c.scale));
        }, boxes);
    }
}

// While fitting, a click on the spin moves nothing but still pulls the text into range: 100 stays
// 100, 450 becomes 400 and 5 becomes 10. With a percentage, 999 and a step down must give 400 and
// not 399, so no further step follows the limit.
TEST(LayoutPage, SpinStepsThePercentageButNotWhileFitting) {
    const struct {
        const char* name;
        bool fitting;
        const wchar_t* typed;
        int code;
        const wchar_t* shown;
    } cases[] = {{"up", false, L"100", SB_LINEUP, L"101"},       {"down", false, L"100", SB_LINEDOWN, L"99"},
                 {"up at the top", false, L"400", SB_LINEUP, L"400"}, {"down at the bottom", false, L"10", SB_LINEDOWN, L"10"},
                 {"fitting: no step", true, L"100", SB_LINEUP, L"100"}, {"fitting: above 400", true, L"450", SB_LINEUP, L"400"},
                 {"fitting: below 10", true, L"5", SB_LINEDOWN, L"10"}, {"down from above 400", false, L"999", SB_LINEDOWN, L"400"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutSheet sheet;
        OnPage(sheet, [&](HWND page) {
            if (c.fitting) {
                Click(page, kScalingCheck);
                ASSERT_NE(sheet.data().GetLayoutFlags() & dmflags::layout::kFit, 0u);
            } else {
                ScaleByPercent(page);
            }
            // The text is set without moving the focus, so the correction made on leaving the edit
            // doesn't run before the spin sees the number.
            SetDlgItemTextW(page, kScaleEdit, c.typed);
            Spin(page, kScaleSpin, c.code);
            EXPECT_EQ(Text(page, kScaleEdit), c.shown);
            // A step is stored; while fitting the scale follows the output paper.
            if (!c.fitting && wcscmp(c.typed, c.shown) != 0) {
                // Up at 400 and down at 10 leave the text as typed and are not checked here. The
                // 999 case is: the shown 400 must be in the record as well.
                EXPECT_EQ(sheet.data().GetScalePercent(), _wtoi(c.shown));
            }
        });
    }
}

// Goes through the states in order: off, fit, percentage, off. The flags are masked with kScaled,
// so each comparison also shows that the other kind of scaling was cleared.
TEST(LayoutPage, ScalingCheckChoosesFitAndTheOutputPaper) {
    LayoutSheet sheet;
    CData& data = sheet.data();
    OnPage(sheet, [&](HWND page) {
        EXPECT_FALSE(IsChecked(page, kScalingCheck));
        EXPECT_FALSE(IsEnabled(page, kOutputPaperList));
        Click(page, kScalingCheck);
        EXPECT_TRUE(IsChecked(page, kFitToPaper));
        EXPECT_EQ(data.GetLayoutFlags() & dmflags::layout::kScaled, dmflags::layout::kFit);
        // The papers of the sheet feeder, the user size last.
        const std::vector<std::wstring> papers = {DemoText(9), DemoText(1), DemoText(130), DemoText(11), DemoText(256)};
        EXPECT_EQ(Entries(page, kOutputPaperList), papers);
        // Entry 1 is the second in the list, DemoText(1), and the record must then hold paper 1.
        // Entry 0 would be DemoText(9).
        Choose(page, kOutputPaperList, 1);
        EXPECT_EQ(data.GetOutputPaper(), 1);
        EXPECT_TRUE(IsEnabled(page, kOutputPaperList));
        // The two kinds exclude each other: the paper list goes with fitting and the edit with the
        // percentage, so the edit stays disabled until the next click.
        EXPECT_FALSE(IsEnabled(page, kScaleEdit));
        Click(page, kScaleByPercent);
        EXPECT_EQ(data.GetLayoutFlags() & dmflags::layout::kScaled, dmflags::layout::kPercentage);
        EXPECT_TRUE(IsEnabled(page, kScaleEdit));
        // Switching off must clear both kinds, hence 0 under the mask, and leave the scale at 100.
        Click(page, kScalingOffControl);
        EXPECT_EQ(data.GetLayoutFlags() & dmflags::layout::kScaled, 0u);
        EXPECT_EQ(data.GetScalePercent(), 100);
        EXPECT_FALSE(IsEnabled(page, kFitToPaper));
    });
}

// One signed word holds both kinds of layout: 1 is a single page, 2 is what the check box starts
// with, 3 is four pages per sheet, and posters are negative, with -1 for 2x2 and -3 for 4x4.
TEST(LayoutPage, SeveralPagesPerSheetAndPosters) {
    LayoutSheet sheet;
    CData& data = sheet.data();
    OnPage(sheet, [&](HWND page) {
        for (int id : kMultiPageControls) EXPECT_FALSE(IsShown(page, id)) << id << " hidden with one page per sheet";
        Click(page, kMultiPageCheck);
        EXPECT_EQ(data.GetMultiPageWord(), 2);
        EXPECT_TRUE(IsChecked(page, kPagesPerSheet));
        EXPECT_TRUE(IsShown(page, kPageOrderButton));
        EXPECT_FALSE(IsShown(page, kPosterOptionsButton));
        Click(page, kFourPerSheet);
        EXPECT_EQ(data.GetMultiPageWord(), 3);
        // Going over to posters starts with 2x2 and swaps the visible controls: the poster options
        // appear and the choices of pages per sheet go.
        Click(page, kPoster);
        EXPECT_EQ(data.GetMultiPageWord(), -1);
        EXPECT_TRUE(IsChecked(page, kPoster2x2));
        EXPECT_TRUE(IsShown(page, kPosterOptionsButton));
        EXPECT_FALSE(IsShown(page, kFourPerSheet));
        Click(page, kPoster4x4);
        EXPECT_EQ(data.GetMultiPageWord(), -3);
        {
            // The size already chosen changes nothing.
            ChangeCounter counter(sheet.shared);
            // The click on 3x3 afterwards must count exactly one change, which shows that the 0
            // here isn't due to a counter that receives nothing.
            Click(page, kPoster4x4);
            EXPECT_EQ(counter.changes, 0);
            Click(page, kPoster3x3);
            EXPECT_EQ(counter.changes, 1);
        }
        // The counter's block has ended, so the page reports to the real sheet again. Even with
        // the frames clicked, unticking the check must bring the word back to 1 and hide the whole
        // list.
        Click(page, kPageFrames);
        Click(page, kMultiPageCheck);
        EXPECT_EQ(data.GetMultiPageWord(), 1);
        for (int id : kMultiPageControls) EXPECT_FALSE(IsShown(page, id)) << id;
    });
}

TEST(LayoutPage, OnlyASubDialogsOkChangesTheSheet) {
    // Cancel puts the whole record back: the page tells the sheet of no
    // change, so Apply stays off.
    const struct {
        const char* name;
        // Clicks that bring the page to the state in which the button can be used.
        std::vector<int> clicks;
        // Set where those clicks tick two-sided printing, which brings up message 2439 before the
        // sub-dialog.
        bool twoSidedNotice;
        int button;
    } cases[] = {{"page order", {kMultiPageCheck}, false, kPageOrderButton},
                 {"poster", {kMultiPageCheck, kPoster}, false, kPosterOptionsButton},
                 {"binding margin", {kTwoSidedCheck}, true, kBindingMarginButton}};
    for (const auto& c : cases) {
        for (int close : {IDCANCEL, IDOK}) {
            SCOPED_TRACE(testing::Message() << c.name << (close == IDOK ? ", OK" : ", Cancel"));
            LayoutSheet sheet;
            // Starts at -1 so that a sheet whose step never ran fails both ways: -1 is neither
            // above 0 nor equal to 0.
            int changes = -1;
            ModalDriver driver;
            driver.Expect(ModalKind::kSheet, [&](ModalWindow& window) {
                HWND page = window.Page();
                for (int id : c.clicks) Click(page, id);
                // Put in place after the preparing clicks, whose own changes would otherwise be
                // counted along with the sub-dialog's.
                ChangeCounter counter(sheet.shared);
                Click(page, c.button);
                // Copied out because the counter ends with this step, and read before Cancel so
                // that closing the sheet can't add to it.
                changes = counter.changes;
                window.Press(IDCANCEL);
            });
            if (c.twoSidedNotice) driver.Expect(ModalKind::kMessageBox, ExpectMessage(2439));
            driver.Expect(ModalKind::kDialog, ModalDriver::Press(close));
            sheet.Run(driver);
            if (close == IDOK)
                EXPECT_GT(changes, 0);
            else
                EXPECT_EQ(changes, 0);
        }
    }
}

// Each case starts with scaling, two-sided printing, a watermark and a poster all set in the
// record. The page must disable the controls that the source rules out and also clear their values
// from the record.
TEST(LayoutPage, SourcesAndPapersTakeAwayWhatTheyDoNotAllow) {
    const struct {
        const char* name;
        int source;
        bool scaling, twoSided, watermark;
    } cases[] = {{"sheet feeder", 0, true, true, true},
                 {"rear feeder: no watermark", kRearFeeder, true, true, false},
                 {"manual feed: no scaling, no two-sided printing", kManualFeed, false, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutSheet sheet(kLayoutModel, [&](CDevMode& d) {
            d.SetSourceTableIndex(static_cast<short>(c.source));
            // The source is stored twice, as a table index and as a number, and the two have to
            // agree: index 0 goes with 7, kRearFeeder with 256 and kManualFeed with 4.
            d.SetDefaultSource(c.source == 0 ? 7 : c.source == kRearFeeder ? 256 : 4);
            // Scaled, on both sides, with a watermark and a poster.
            d.SetLayoutFlags(dmflags::layout::kPercentage);
            d.SetScalePercent(150);
            d.SetDuplex(DMDUP_VERTICAL);
            d.SetMultiPageWord(-1);
        });
        CData& data = sheet.data();
        data.SelectWatermark(0);
        data.SetWatermarkStyle(1);
        OnPage(sheet, [&](HWND page) {
            EXPECT_EQ(IsEnabled(page, kScalingCheck), c.scaling);
            EXPECT_EQ((data.GetLayoutFlags() & dmflags::layout::kPercentage) != 0, c.scaling);
            EXPECT_EQ(IsEnabled(page, kTwoSidedCheck), c.twoSided);
            EXPECT_EQ(data.IsDuplexOn() != 0, c.twoSided);
            EXPECT_EQ(data.GetWatermarkStyleWord() != 0, c.watermark);
            for (int id : {kWatermarkList, kAddDeleteWatermarks, kWatermarkLabel})
                EXPECT_EQ(IsEnabled(page, id), c.watermark) << id;
            // The record starts with both a poster and two-sided printing. With the sheet feeder
            // two-sided printing stays and the poster is disabled; with manual feed two-sided
            // printing goes and the poster can be chosen.
            EXPECT_EQ(IsEnabled(page, kPoster), !c.twoSided) << "no poster on both sides";
        });
    }
    // A paper that cannot be printed on both sides.
    LayoutSheet legal(kLayoutModel, [](CDevMode& d) {
        // The table above shows that the rear feeder allows two-sided printing, so here it is the
        // paper alone that takes it away.
        d.SetSourceTableIndex(kRearFeeder);
        d.SetDefaultSource(256);
        d.SetPaperSize(5);
        d.SetPaperIndex(3);
        d.SetOutputPaper(5);
        d.SetDuplex(DMDUP_VERTICAL);
    });
    OnPage(legal, [&](HWND page) {
        EXPECT_FALSE(IsEnabled(page, kTwoSidedCheck));
        EXPECT_FALSE(legal.data().IsDuplexOn());
    });
}

TEST(LayoutPage, TwoSidedPrintingAndTheBooklet) {
    LayoutSheet sheet;
    CData& data = sheet.data();
    OnPage(sheet, [&](HWND page) {
        ASSERT_TRUE(IsEnabled(page, kTwoSidedCheck));
        // Several pages per sheet are switched on first, so that the word has something to lose
        // when the booklet is ticked: it goes from 2 back to 1.
        Click(page, kMultiPageCheck);
        Click(page, kTwoSidedCheck);
        EXPECT_TRUE(data.IsDuplexOn());
        EXPECT_TRUE(IsEnabled(page, kBindingMarginButton));
        EXPECT_FALSE(IsEnabled(page, kPoster)) << "no poster on both sides";
        Click(page, kBookletCheck);
        EXPECT_TRUE(data.IsBookletDuplex());
        EXPECT_EQ(data.GetMultiPageWord(), 1) << "the booklet takes several pages per sheet away";
        EXPECT_FALSE(IsEnabled(page, kMultiPageCheck));
        // Unticking the booklet falls back to plain two-sided printing, not to one side, and gives
        // the multi-page check back.
        Click(page, kBookletCheck);
        EXPECT_TRUE(data.IsDuplexWithoutBooklet());
        EXPECT_TRUE(IsEnabled(page, kMultiPageCheck));
        // Only ticking this check brings up message 2439. It is clicked twice in this test but one
        // box is expected.
        Click(page, kTwoSidedCheck);
        EXPECT_FALSE(data.IsDuplexOn());
        EXPECT_FALSE(IsEnabled(page, kBookletCheck));
    }, {ExpectMessage(2439)});
}

TEST(LayoutPage, PosterUnderBorderlessPrintingSwitchesTwoSidedPrintingOff) {
    // The borderless sheet feeder with two-sided printing on.
    LayoutSheet sheet(kLayoutModel, [](CDevMode& d) {
        d.SetSourceTableIndex(1);
        d.SetDefaultSource(259);
    });
    CData& data = sheet.data();
    OnPage(sheet, [&](HWND page) {
        // The test means something only with a borderless source, so it stops here if the index
        // and number set above don't give one.
        ASSERT_EQ(data.IsBorderlessAvailable(), 1);
        // Written straight into the record while the page is open, so the click below meets
        // two-sided printing already on.
        data.PutDuplexField(DMDUP_VERTICAL);
        ASSERT_TRUE(data.IsDuplexOn());
        // On other sources this click starts with the word at 2. Here it goes directly to a 2x2
        // poster, -1, because pages per sheet can't be chosen, and the poster in turn switches
        // two-sided printing off.
        Click(page, kMultiPageCheck);
        EXPECT_FALSE(data.IsDuplexOn());
        EXPECT_EQ(data.GetMultiPageWord(), -1);
        EXPECT_TRUE(IsChecked(page, kPoster));
        EXPECT_FALSE(IsEnabled(page, kPagesPerSheet));
    });
}

TEST(LayoutPage, OptionBoxHoldsItsBitWhereTheModelOffersIt) {
    const struct {
        const wchar_t* model;
        bool shown;
    } cases[] = {{kLayoutModel, true}, {kDuplex, false}};
    for (const auto& c : cases) {
        // The bit is set for both models before the page opens. Where the model lacks the option,
        // the page must hide the box and also clear the bit.
        LayoutSheet sheet(c.model, [](CDevMode& d) { d.SetJobOptions(dmflags::job::kLayoutOption); });
        CData& data = sheet.data();
        OnPage(sheet, [&](HWND page) {
            EXPECT_EQ(IsShown(page, kOptionCheck), c.shown);
            EXPECT_EQ((data.GetJobOptions() & dmflags::job::kLayoutOption) != 0, c.shown);
            // Leaves only this step; OnPage still cancels the sheet.
            if (!c.shown) return;
            EXPECT_TRUE(IsChecked(page, kOptionCheck));
            Click(page, kOptionCheck);
            EXPECT_EQ(data.GetJobOptions() & dmflags::job::kLayoutOption, 0u);
        });
    }
}

TEST(LayoutPage, ListsDrawASeparatorUnderTheLastBuiltInEntry) {
    LayoutSheet sheet;
    CData& data = sheet.data();
    // Declared after the sheet because it works on the sheet's data, and so it is destroyed first.
    // The paper is added before the page opens and fills its lists.
    FreshUserFile papers(data);
    papers.AddPaper(L"Card", 1, 1000, 1500);
    OnPage(sheet, [&](HWND page) {
        Click(page, kScalingCheck);
        const std::vector<std::wstring> entries = Entries(page, kOutputPaperList);
        // With an empty list the loop below would pass without checking anything.
        ASSERT_GE(entries.size(), 2u);
        for (size_t i = 0; i < entries.size(); ++i)
            EXPECT_EQ(SeparatorDrawn(page, kOutputPaperList, static_cast<int>(i)), entries[i] == DemoText(256))
                << "entry " << i;
        // No user marks: no separator in the watermark list.
        for (int i = 0; i < 4; ++i) EXPECT_FALSE(SeparatorDrawn(page, kWatermarkList, i)) << "mark " << i;
    });
}

TEST(LayoutPage, ApplyHandsTheRecordToTheSessionAndCancelRestoresIt) {
    {
        LayoutSheet sheet;
        CData& data = sheet.data();
        ModalDriver driver;
        driver.Expect(ModalKind::kSheet, [&](ModalWindow& window) {
            HWND page = window.Page();
            Click(page, kMultiPageCheck);
            ScaleByPercent(page);
            // The edit is not left after typing, so the 5 is still uncorrected when OK is pressed.
            // Applying has to raise message 8032 and store 10.
            TypeText(page, kScaleEdit, L"5");
            window.Press(IDOK);
        });
        driver.Expect(ModalKind::kMessageBox, ExpectMessage(8032));
        sheet.Run(driver);
        EXPECT_EQ(data.GetMultiPageWord(), 2);
        EXPECT_EQ(data.GetScalePercent(), 10) << "the edit is checked at apply";
        EXPECT_EQ(0, memcmp(sheet.session.devMode, data.GetWholeDevMode(), kDevModeSnapshotBytes));
        // Exactly one call may reach the property sheet host: it sets the result CPSUI_OK for this
        // page's handle, at index 2.
        ASSERT_EQ(sheet.calls.size(), 1u);
        EXPECT_EQ(sheet.calls[0].function, static_cast<UINT>(CPSFUNC_SET_RESULT));
        EXPECT_EQ(sheet.calls[0].first, reinterpret_cast<LPARAM>(sheet.session.pageHandles[2]));
        EXPECT_EQ(sheet.calls[0].second, CPSUI_OK);
        EXPECT_EQ(sheet.shared.devModeSnapshot, nullptr) << "released at apply";
    }
    {
        LayoutSheet sheet;
        CData& data = sheet.data();
        // Taken before the sheet opens, so Cancel must also undo whatever the page itself changes
        // in the record while starting.
        const std::vector<BYTE> before = RecordOf(data);
        ModalDriver driver;
        driver.Expect(ModalKind::kSheet, [&](ModalWindow& window) {
            HWND page = window.Page();
            Click(page, kMultiPageCheck);
            Click(page, kTwoSidedCheck);
            Click(page, kScalingCheck);
            window.Press(IDCANCEL);
        });
        driver.Expect(ModalKind::kMessageBox, ExpectMessage(2439));
        sheet.Run(driver);
        EXPECT_EQ(RecordOf(data), before);
        EXPECT_TRUE(sheet.calls.empty());
    }
}

TEST(LayoutPage, CallerWithoutPermissionSeesEveryControlDisabled) {
    LayoutSheet sheet;
    // Set before the sheet runs, so the page starts without permission.
    sheet.session.permission = 0;
    OnPage(sheet, [&](HWND page) {
        // Paints at once instead of waiting for the message loop, so a control that painting
        // enabled again would be caught below.
        RedrawWindow(page, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        for (int id : {kScalingCheck, kFitToPaper, kOutputPaperList, kScaleEdit, kMultiPageCheck, kPoster, kWatermarkList,
                       kAddDeleteWatermarks, kTwoSidedCheck, kBookletCheck, kBindingMarginButton, kLayoutIllustration,
                       kOptionCheck})
            EXPECT_FALSE(IsEnabled(page, id)) << id;
    });
}
