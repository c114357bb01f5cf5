// The layout page's sub-dialogs: the binding margin's range, limits and
// units; the page order's choices for two and four pages per sheet; the
// poster's options and its sheets left out by a click; Cancel in each.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "LayoutSheetSupport.h"
#include "SheetTestSupport.h"
#include "modeldata/DevModeFlags.h"
#include "pages/LayoutDialogs.h"
#include "pages/LayoutPage.h"
#include "settings/Data.h"

namespace {

constexpr DWORD kMetricMargin = dmflags::duplex::kMetricMargin;

// Runs one of the dialogs over the sheet with one step, then ends it with
// close; the dialog's result.
INT_PTR OnDialog(LayoutSheet& sheet, DLGPROC procedure, int templateId, const std::function<void(HWND)>& step,
                 int close = IDOK) {
    // The step has to be registered before RunDialog, which returns only when the dialog has
    // ended. The driver then runs the step on the open dialog and presses the closing button, and
    // Done tells whether the expected dialog really came.
    ModalDriver driver;
    driver.Expect(ModalKind::kDialog, [&](ModalWindow& dialog) {
        step(dialog.window);
        dialog.Press(close);
    });
    const INT_PTR result = sheet.RunDialog(procedure, templateId);
    EXPECT_TRUE(driver.Done()) << driver.Report();
    return result;
}

// Gives the adjustment a LayoutSheet applies to its record. The values are captured by copy
// because the function runs after this call has returned. Edge 2 goes with vertical duplex, the
// others with horizontal; paper 1 takes paper index 1, any other paper index 0. The margin starts
// at 100 in metric units or 40 in inch units.
std::function<void(CDevMode&)> TwoSided(int paper, int edge, bool metric) {
    return [=](CDevMode& d) {
        d.SetPaperSize(static_cast<short>(paper));
        d.SetPaperIndex(paper == 1 ? 1 : 0);
        d.SetOutputPaper(paper);
        d.SetDuplex(edge == 2 ? DMDUP_VERTICAL : DMDUP_HORIZONTAL);
        d.SetBindingEdgeWord(edge);
        d.SetDuplexFlags(metric ? kMetricMargin : 0);
        d.SetBindingMargin(metric ? 100 : 40);
    };
}

// The middle of poster sheet s in the dialog's client coordinates.
POINT SheetCentre(HWND dialog, CData& data, int s) {
    // The layout is built from the picture control's client area, so its points are relative to
    // that control. They must be mapped before use, because ClickAt sends its message to the
    // dialog itself.
    HWND control = GetDlgItem(dialog, kPosterPicture);
    RECT client;
    GetClientRect(control, &client);
    PosterLayout layout{};
    EXPECT_TRUE(BuildPosterLayout(data, client, layout));
    POINT p{(layout.sheet[s].left + layout.sheet[s].right) / 2, (layout.sheet[s].top + layout.sheet[s].bottom) / 2};
    MapWindowPoints(control, dialog, &p, 1);
    return p;
}

// SendMessageW returns after the dialog has handled the click, so a test can read the settings on
// its next line.
void ClickAt(HWND dialog, POINT p) { SendMessageW(dialog, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y)); }

}  // namespace

TEST(BindingDialog, MarginRangeLimitsAndUnits) {
    // Letter's left margin is beyond the range: a left binding has one
    // margin only, shown without its range and not to be edited.
    {
        LayoutSheet sheet(kLayoutModel, TwoSided(1, 0, true));
        OnDialog(sheet, BindingDlgProc, kBindingTemplate, [&](HWND dialog) {
            EXPECT_TRUE(IsChecked(dialog, kBindingLeft));
            EXPECT_FALSE(IsShown(dialog, kMarginRange));
            EXPECT_FALSE(IsEnabled(dialog, kMarginEdit));
            EXPECT_FALSE(IsEnabled(dialog, kMarginSpin));
            // The record was set up with 100; opening the dialog has already moved it to the one
            // margin this edge allows.
            EXPECT_EQ(sheet.data().GetBindingMargin(), 350);
            EXPECT_EQ(Text(dialog, kMarginEdit), L"350");
            // The top edge has the whole range, below the left edge's
            // margin: the margin comes down to its maximum.
            Click(dialog, kBindingTop);
            EXPECT_TRUE(sheet.data().IsBindingEdgeTop());
            EXPECT_TRUE(IsShown(dialog, kMarginRange));
            EXPECT_EQ(Text(dialog, kMarginRange), L"[30 ... 300]");
            EXPECT_TRUE(IsEnabled(dialog, kMarginEdit));
            // The 350 of the left edge is above the top edge's 300 and is cut to it, in the
            // settings as well as in the edit field.
            EXPECT_EQ(sheet.data().GetBindingMargin(), 300);
            EXPECT_EQ(Text(dialog, kMarginEdit), L"300");
        });
    }
    const struct {
        const char* name;
        const wchar_t* typed;
        int kept;
    } limits[] = {{"above the maximum", L"999", 300}, {"below the minimum", L"5", 30}, {"inside", L"123", 123}};
    for (const auto& c : limits) {
        // Each case gets a fresh sheet, so a margin limited in one case can't carry over into the
        // next. The limits are again 30 and 300: 999 becomes 300, 5 becomes 30 and 123 stays.
        LayoutSheet sheet(kLayoutModel, TwoSided(9, 2, true));
        OnDialog(sheet, BindingDlgProc, kBindingTemplate, [&](HWND dialog) {
            TypeText(dialog, kMarginEdit, c.typed);
            // The checks wait until the edit has been left, so that they see the limited value and
            // not the text as typed.
            LeaveEdit(dialog, kMarginEdit);
            EXPECT_EQ(sheet.data().GetBindingMargin(), c.kept) << c.name;
            EXPECT_EQ(Text(dialog, kMarginEdit), std::to_wstring(c.kept)) << c.name;
        });
    }
    LayoutSheet sheet(kLayoutModel, TwoSided(9, 2, false));
    CData& data = sheet.data();
    OnDialog(sheet, BindingDlgProc, kBindingTemplate, [&](HWND dialog) {
        SetDlgItemTextW(dialog, kMarginEdit, L"100");
        LeaveEdit(dialog, kMarginEdit);
        ASSERT_TRUE(IsChecked(dialog, kMarginInches));
        Click(dialog, kMarginMillimetres);
        // The units differ by a factor of 2.54, as hundredths of an inch and tenths of a
        // millimetre do: 100 becomes 254, and switching back must give exactly 100 again.
        EXPECT_EQ(Text(dialog, kMarginEdit), L"254");
        EXPECT_TRUE(data.IsMetricUnits());
        Click(dialog, kMarginInches);
        EXPECT_EQ(Text(dialog, kMarginEdit), L"100");
        EXPECT_TRUE(data.IsInchUnits());
        // One spin step is one unit in the current units: up from 100 to 101, then twice down to
        // 99.
        Spin(dialog, kMarginSpin, SB_LINEUP);
        EXPECT_EQ(Text(dialog, kMarginEdit), L"101");
        EXPECT_EQ(data.GetBindingMargin(), 101);
        Spin(dialog, kMarginSpin, SB_LINEDOWN);
        Spin(dialog, kMarginSpin, SB_LINEDOWN);
        EXPECT_EQ(data.GetBindingMargin(), 99);
    });
}

TEST(PageOrderDialog, ChoicesFollowThePrintableArea) {
    // Two pages per sheet, portrait, a printable area wider than tall: only
    // the third order is left, and it is chosen.
    {
        LayoutSheet sheet(kLayoutModel, [](CDevMode& d) { d.SetMultiPageWord(2); });
        CData& data = sheet.data();
        const int wide[2] = {4000, 2000}, none[4] = {};
        // The printable area has to be in place before the dialog opens, since the orders it
        // offers depend on it.
        data.SetOutputPageSize(wide);
        data.SetOutputMargins(none);
        OnDialog(sheet, PageOrderDlgProc, kPageOrderTemplate, [&](HWND dialog) {
            EXPECT_FALSE(IsEnabled(dialog, kOrderFirst));
            EXPECT_FALSE(IsEnabled(dialog, kOrderFirst + 1));
            EXPECT_TRUE(IsEnabled(dialog, kOrderFirst + 2));
            EXPECT_FALSE(IsShown(dialog, kOrderLast));
            // While the dialog is open the choice is held in the shared page order; the record's
            // own word is checked after OK.
            EXPECT_EQ(sheet.shared.pageOrder, 2);
            EXPECT_EQ(Text(dialog, kOrderLabelFirst), DemoText(1900));
        });
        EXPECT_EQ(data.GetPageOrderWord(), 2);
    }
    // Four pages per sheet: every order, the one clicked kept at OK with
    // the page frames.
    LayoutSheet sheet(kLayoutModel, [](CDevMode& d) { d.SetMultiPageWord(3); });
    CData& data = sheet.data();
    data.SetOptionFlag64(1);
    const INT_PTR result = OnDialog(sheet, PageOrderDlgProc, kPageOrderTemplate, [&](HWND dialog) {
        // The ids of the orders are consecutive, so kOrderFirst + n stands for order n; the click
        // on kOrderFirst + 3 below must store 3.
        for (int id = kOrderFirst; id <= kOrderLast; ++id) EXPECT_TRUE(IsEnabled(dialog, id)) << id;
        EXPECT_TRUE(IsShown(dialog, kOrderLabelLast));
        EXPECT_EQ(Text(dialog, kOrderLabelLast), DemoText(1913));
        Click(dialog, kOrderFirst + 3);
        EXPECT_EQ(sheet.shared.pageOrder, 3);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(data.GetPageOrderWord(), 3);
    EXPECT_TRUE(data.IsOptionFlag64On());
    // The snapshot pointer must be null again once the dialog has ended, after OK just as after
    // Cancel.
    EXPECT_EQ(sheet.shared.layoutSnapshot, nullptr);
}

TEST(PosterDialog, OptionsAndSheetsLeftOut) {
    namespace poster = dmflags::poster;
    LayoutSheet sheet(kLayoutModel, [](CDevMode& d) {
        // Multi-page word -1 is the poster of two by two sheets. In the mask below, a set bit s
        // leaves sheet s out, so 0xE (binary 1110) leaves out sheets 1, 2 and 3.
        d.SetMultiPageWord(-1);
        d.SetPosterFlags(poster::kMarkStyle1);
        d.SetMultiPageAux(0xE);  // only sheet 0 printed
    });
    CData& data = sheet.data();
    OnDialog(sheet, PosterDlgProc, kPosterTemplate, [&](HWND dialog) {
        EXPECT_TRUE(IsChecked(dialog, kPosterMarks));
        EXPECT_TRUE(IsChecked(dialog, kPosterMarkStyle1));
        // This bit is set in the live flags only while the dialog is up; the check after OnDialog
        // makes sure that it doesn't stay in the record.
        EXPECT_TRUE(data.GetPosterFlags() & poster::kDialogOpen);
        EXPECT_FALSE(IsShown(dialog, kPosterBorderlessNote));
        ClickAt(dialog, SheetCentre(dialog, data, 0));
        // Toggling bit 0 would give 0xF, a poster with no sheet at all, so the click is ignored.
        EXPECT_EQ(data.GetMultiPageAux(), 0xE) << "the only printed sheet stays printed";
        ClickAt(dialog, SheetCentre(dialog, data, 1));
        // Sheet 1 was left out and comes back: 0xE without bit 1 is 0xC.
        EXPECT_EQ(data.GetMultiPageAux(), 0xC);
        Click(dialog, kPosterMarkStyle2);
        // The two styles exclude each other, and changing the style keeps the marks wanted. The
        // mask is needed because the dialog-open bit is also set at this point.
        EXPECT_EQ(data.GetPosterFlags() & (poster::kMarkStyle1 | poster::kMarkStyle2 | poster::kMarksWanted),
                  poster::kMarkStyle2 | poster::kMarksWanted);
        Click(dialog, kPosterMarks);
        EXPECT_FALSE(IsEnabled(dialog, kPosterMarkStyle1));
        // Switching the marks off clears the chosen style along with the wanted bit.
        EXPECT_EQ(data.GetPosterFlags() & (poster::kMarkStyle1 | poster::kMarkStyle2 | poster::kMarksWanted), 0u);
    });
    EXPECT_EQ(data.GetPosterFlags() & poster::kDialogOpen, 0u);

    // A toggle that would leave out the last printed sheet returns the mask unchanged: 0x1FE with
    // sheet 0 of 9 would be 0x1FF, and 0x7FFF with sheet 15 of 16 would be 0xFFFF. Bringing a
    // sheet back works even then, as 0x7FFF with sheet 3 gives 0x7FF7. Sheet numbers outside the
    // poster, 4 of 4 or -1, change nothing.
    const struct {
        DWORD mask;
        int sheet, sheets;
        DWORD next;
    } masks[] = {{0, 0, 4, 1}, {0xE, 0, 4, 0xE}, {0x1FE, 0, 9, 0x1FE}, {0x7FFF, 15, 16, 0x7FFF}, {0x7FFF, 3, 16, 0x7FF7},
                 {0, 4, 4, 0}, {0, -1, 4, 0}};
    for (const auto& m : masks) EXPECT_EQ(ToggledPosterMask(m.mask, m.sheet, m.sheets), m.next) << m.sheet << " of " << m.sheets;

    // The borderless feeder prints its posters without marks.
    LayoutSheet borderless(kLayoutModel, [](CDevMode& d) {
        d.SetSourceTableIndex(1);
        d.SetDefaultSource(259);
        d.SetMultiPageWord(-2);
    });
    OnDialog(borderless, PosterDlgProc, kPosterTemplate, [&](HWND dialog) {
        EXPECT_FALSE(IsShown(dialog, kPosterMarks));
        EXPECT_TRUE(IsShown(dialog, kPosterBorderlessNote));
    });
}

// The dialogs write to the live settings as the user clicks, so Cancel has to put back the record
// as it was on opening. Comparing all its bytes also catches fields that no control shows.
TEST(LayoutDialogs, CancelRestoresTheWholeRecord) {
    const struct {
        const char* name;
        DLGPROC procedure;
        int templateId;
        std::function<void(CDevMode&)> adjust;
        std::function<void(HWND, CData&)> change;
    } cases[] = {
        {"binding margin", BindingDlgProc, kBindingTemplate, TwoSided(9, 2, true),
         [](HWND dialog, CData&) {
             // Edge, units and margin are all changed, so restoring just one of them would not
             // pass.
             Click(dialog, kBindingRight);
             Click(dialog, kMarginInches);
             Spin(dialog, kMarginSpin, SB_LINEUP);
         }},
        {"page order", PageOrderDlgProc, kPageOrderTemplate, [](CDevMode& d) { d.SetMultiPageWord(3); },
         [](HWND dialog, CData& data) {
             Click(dialog, kOrderFirst + 2);
             // Set directly in the record and not through a control; Cancel must undo it too.
             data.SetOptionFlag64(1);
         }},
        {"poster", PosterDlgProc, kPosterTemplate, [](CDevMode& d) { d.SetMultiPageWord(-3); },
         [](HWND dialog, CData& data) {
             Click(dialog, kPosterMarks);
             // Word -3 makes a poster of four by four, so sheet 5 exists: second row, second
             // column.
             ClickAt(dialog, SheetCentre(dialog, data, 5));
         }},
    };
    for (const auto& c : cases) {
        LayoutSheet sheet(kLayoutModel, c.adjust);
        CData& data = sheet.data();
        const std::vector<BYTE> before = RecordOf(data);
        // The page order in the shared state is not part of the record and has to be compared by
        // itself.
        const UINT16 order = sheet.shared.pageOrder;
        const INT_PTR result = OnDialog(sheet, c.procedure, c.templateId, [&](HWND dialog) {
            c.change(dialog, data);
            // Without a real change here, the comparison after Cancel would pass even if nothing
            // were restored.
            EXPECT_NE(RecordOf(data), before) << c.name << ": the dialog edits the live settings";
        }, IDCANCEL);
        EXPECT_EQ(result, IDCANCEL) << c.name;
        EXPECT_EQ(RecordOf(data), before) << c.name;
        EXPECT_EQ(sheet.shared.pageOrder, order) << c.name;
        EXPECT_EQ(sheet.shared.layoutSnapshot, nullptr) << c.name;
        EXPECT_EQ(sheet.shared.colorSnapshot, nullptr) << c.name;
    }
}

TEST(PosterDialog, PictureLayoutOfTheSheets) {
    const struct {
        short multiPage;
        short orientation;
        int perSide;
    } cases[] = {{-1, DMORIENT_PORTRAIT, 2}, {-2, DMORIENT_PORTRAIT, 3}, {-3, DMORIENT_LANDSCAPE, 4}};
    // The control is taller than wide, so the square area must take the shorter side, 180.
    const RECT client{0, 0, 180, 200};
    for (const auto& c : cases) {
        LayoutSheet sheet(kLayoutModel, [&](CDevMode& d) {
            d.SetMultiPageWord(c.multiPage);
            d.SetOrientation(c.orientation);
        });
        PosterLayout l{};
        ASSERT_TRUE(BuildPosterLayout(sheet.data(), client, l)) << c.multiPage;
        EXPECT_EQ(l.perSide, c.perSide);
        // Words -1, -2 and -3 give 2, 3 and 4 sheets per side, thus 4, 9 and 16 sheets.
        EXPECT_EQ(l.sheets, c.perSide * c.perSide);
        // The square area inside the control, the page inside it.
        EXPECT_EQ(l.area.right - l.area.left, 180);
        EXPECT_EQ(l.area.bottom - l.area.top, 180);
        // The longer side of the page may be 170 at most, which leaves at least 10 of the square
        // free in that direction.
        EXPECT_LE(std::max(l.page.right - l.page.left, l.page.bottom - l.page.top), 180 - 10);
        for (int s = 0; s < l.sheets; ++s) {
            SCOPED_TRACE(testing::Message() << "poster " << c.multiPage << ", sheet " << s);
            const RECT& r = l.sheet[s];
            EXPECT_GE(r.left, l.page.left);
            EXPECT_GE(r.top, l.page.top);
            EXPECT_LE(r.right, l.page.right);
            EXPECT_LE(r.bottom, l.page.bottom);
            // Row by row, apart from their neighbours.
            if (s % c.perSide != 0) {
                // The comparison is strict, so there must be a gap between neighbours. With three
                // per side, sheet 4 is compared with sheet 3 on its left and, below, with sheet 1
                // above it.
                EXPECT_GT(r.left, l.sheet[s - 1].right);
            }
            if (s >= c.perSide) {
                EXPECT_GT(r.top, l.sheet[s - c.perSide].bottom);
            }
            const RECT& image = l.image[s];
            EXPECT_GE(image.left, r.left);
            EXPECT_GE(image.top, r.top);
            EXPECT_LE(image.right, r.right);
            EXPECT_LE(image.bottom, r.bottom);
            // The hit test must agree with the layout: the middle of each sheet finds that sheet's
            // own number.
            EXPECT_EQ(PosterSheetAt(l, {(r.left + r.right) / 2, (r.top + r.bottom) / 2}), s);
        }
        // A point outside the sheets gives -1, which ToggledPosterMask takes as no change.
        EXPECT_EQ(PosterSheetAt(l, {0, 0}), -1);
    }
}
