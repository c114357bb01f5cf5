// The status window's layout: which bands each dialog type shows and
// enables, the bands stacked from the top and the window sized to them,
// the caption, the OK button's caption by type and the system menu.
#include <algorithm>

#include "WindowTestSupport.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/RegKey.h"
#include "tests/common/modal/ModalDriver.h"

namespace {

// The values index the arrays below and the heights and offsets measured in the first test; kBands
// is their length. The order is not the one on screen: the template has message, support, ink,
// buttons, tips and progress from the top.
enum Band { kMessage, kProgress, kSupport, kInk, kButtons, kTips, kBands };

// One item of each band and the band's upper marker (0: the top).
const int kBandItem[kBands] = {kItemMessage, kItemJobDocument, kItemSupport, kItemMeter, IDOK, kItemTipButton};
// A band's upper marker is the lower marker of the band above it in the template, so the entries
// must keep the order of Band and not that of the template.
const int kBandTop[kBands] = {0, kMarkerProgressTop, kMarkerMessageEnd, kMarkerSupportEnd, kMarkerInkEnd,
                              kMarkerButtonEnd};

// Id 0 stands for the top of the client area, so the message band needs no marker of its own.
int ClientTop(HWND dialog, int id) { return id ? ItemAt(dialog, id).y : 0; }

// Passing FALSE gets the window's own copy of the system menu without resetting it. GetMenuState
// gives -1 for a command the menu lacks, so a removed item counts as grayed here.
bool MenuGrayed(HWND window, UINT command) {
    return (GetMenuState(GetSystemMenu(window, FALSE), command, MF_BYCOMMAND) & MF_GRAYED) != 0;
}

class LayoutTest : public StatusWindowTest {};

// Measures the template before any type change, then works out from those numbers where each
// band's item must stand and how tall the window must be. One host serves the six cases in turn,
// so each also checks the move away from the type before it.
TEST_F(LayoutTest, EachDialogTypeStacksItsBandsAndSizesTheWindow) {
    LayoutHost host(m_resources);
    HWND dialog = host.window();
    ASSERT_NE(dialog, nullptr);
    // The support band is in the list of each case below, so a target is set before the first
    // layout.
    host.layout().SupportView().m_bSupportTarget = TRUE;
    // The bands as the template lays them out: the markers never move.
    RECT client{};
    // Taken before the first type change, as the window is resized after that and the progress
    // band, the lowest in the template, is measured down to the client area's bottom.
    GetClientRect(dialog, &client);
    int height[kBands], offset[kBands];
    height[kMessage] = ClientTop(dialog, kMarkerMessageEnd);
    height[kSupport] = ClientTop(dialog, kMarkerSupportEnd) - ClientTop(dialog, kMarkerMessageEnd);
    height[kInk] = ClientTop(dialog, kMarkerInkEnd) - ClientTop(dialog, kMarkerSupportEnd);
    height[kButtons] = ClientTop(dialog, kMarkerButtonEnd) - ClientTop(dialog, kMarkerInkEnd);
    height[kTips] = ClientTop(dialog, kMarkerProgressTop) - ClientTop(dialog, kMarkerButtonEnd);
    height[kProgress] = client.bottom - ClientTop(dialog, kMarkerProgressTop);
    // The detail type's ink band starts at the same marker but runs on to a deeper one.
    const int inkDetail = ClientTop(dialog, kMarkerInkDetailEnd) - ClientTop(dialog, kMarkerSupportEnd);
    // With the tips off, the band keeps just the part above the tip text.
    const int tipsOff = ClientTop(dialog, kItemTipText) - ClientTop(dialog, kMarkerButtonEnd);
    for (int band = 0; band < kBands; ++band)
        offset[band] = ClientTop(dialog, kBandItem[band]) - ClientTop(dialog, kBandTop[band]);
    // If either variant were as tall as the normal band, the detail case and the case without tips
    // could not tell a right layout from a wrong one.
    ASSERT_GT(inkDetail, height[kInk]);
    ASSERT_LT(tipsOff, height[kTips]);

    // A band that is not in the list must be hidden. The two flags pick the ink band's height and
    // whether the window itself is on the screen.
    struct Case {
        const char* name;
        int type;
        BOOL tips;
        std::vector<Band> bands;  // from the top
        bool detailInks;
        bool windowShown;
    };
    // The hidden progress row has the same bands as the progress row and differs only in the
    // window's visibility. The last row returns to the pop-up after the progress types, so the
    // message and button bands must come back and the progress and tips bands go.
    const Case cases[] = {
        {"pop-up", kDialogPopup, TRUE, {kMessage, kSupport, kInk, kButtons}, false, true},
        {"detail", kDialogDetail, TRUE, {kMessage, kSupport, kInk, kButtons}, true, true},
        {"progress", kDialogProgress, TRUE, {kProgress, kSupport, kInk, kTips}, false, true},
        {"hidden progress", kDialogHideProgress, TRUE, {kProgress, kSupport, kInk, kTips}, false, false},
        {"progress without tips", kDialogProgress, FALSE, {kProgress, kSupport, kInk, kTips}, false, true},
        {"pop-up again", kDialogPopup, FALSE, {kMessage, kSupport, kInk, kButtons}, false, true},
    };
    // The test adds up the window's height itself, from the system's frame and caption sizes, to
    // compare with what the layout reports.
    const int frame = GetSystemMetrics(SM_CYDLGFRAME), caption = GetSystemMetrics(SM_CYCAPTION);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the layout call, which needs it for the height of the tips band.
        host.layout().TipView().SetDisplayTips(c.tips);
        // A change to the type already shown does nothing, as the next test checks, so a host that
        // starts in the first case's type has to be laid out by ChangeDialogSize.
        if (host.layout().GetDialogType() == c.type)
            host.layout().ChangeDialogSize();
        else
            host.layout().ChangeDialogType(c.type);
        // Runs down the expected stack and ends as the expected height of the client area.
        int top = 0;
        for (Band band : c.bands) {
            // An item keeps its distance from its band's top wherever the band goes. With a
            // message band of 60, a support band of 20 and detail inks of 90, the OK button is
            // expected at 170 plus its offset.
            EXPECT_EQ(ClientTop(dialog, kBandItem[band]), top + offset[band]) << "band " << band;
            // This holds for the hidden progress type too, so Shown has to tell the item's own
            // state and not whether the user can see it.
            EXPECT_TRUE(Shown(dialog, kBandItem[band])) << "band " << band;
            top += band == kInk && c.detailInks ? inkDetail : band == kTips && !c.tips ? tipsOff : height[band];
        }
        RECT window{};
        GetWindowRect(dialog, &window);
        // With a frame of 3, a caption of 22 and bands of 200 together, the window must be 3 + 22
        // + 200 + 3 = 228 high.
        EXPECT_EQ(window.bottom - window.top, frame + caption + top + frame);
        EXPECT_EQ(host.layout().GetHeight(), window.bottom - window.top);
        EXPECT_EQ(IsWindowVisible(dialog) != FALSE, c.windowShown);
        for (int band = 0; band < kBands; ++band) {
            const bool listed = std::find(c.bands.begin(), c.bands.end(), band) != c.bands.end();
            if (!listed) {
                EXPECT_FALSE(Shown(dialog, kBandItem[band])) << "band " << band;
            }
        }
    }
}

// The expectations follow the type alone, with the same host taken through the types one after
// another and no status set.
TEST_F(LayoutTest, WhatEachTypeEnablesCaptionsAndMenu) {
    LayoutHost host(m_resources);
    HWND dialog = host.window();
    const std::wstring popupCaption = String(kStringStatusCaption) + L" : QZ Status Config Printer";
    const std::wstring progressCaption = L"QZ Status Config Printer - FILE:";
    struct Case {
        int type;
        std::wstring caption;
        bool closeGrayed, minimize;
        bool messageOn, progressOn, supportOn, inkOn, buttonsOn, tipsOn;
    };
    // Type 7 has no name among the types and must come out like the detail type. The hidden
    // progress type disables the bands' items and carries the pop-up's caption, yet keeps the
    // progress type's system menu.
    const Case cases[] = {
        {kDialogPopup, popupCaption, false, false, true, false, true, true, true, false},
        {kDialogProgress, progressCaption, true, true, false, true, true, true, false, true},
        {kDialogHideProgress, popupCaption, true, true, false, false, false, false, false, false},
        {kDialogDetail, popupCaption, false, false, true, false, true, true, true, false},
        {7, popupCaption, false, false, true, false, true, true, true, false},
    };
    host.layout().SupportView().m_bHtmlHandler = TRUE;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        host.layout().ChangeDialogType(c.type);
        EXPECT_EQ(host.layout().GetDialogType(), c.type);
        EXPECT_EQ(TextOf(dialog), c.caption);
        EXPECT_EQ(MenuGrayed(dialog, SC_CLOSE), c.closeGrayed);
        // The menu item and the minimize box of the window's style must agree, so both are
        // compared with the same flag.
        EXPECT_EQ(MenuGrayed(dialog, SC_MINIMIZE), !c.minimize);
        EXPECT_EQ((GetWindowLongPtrW(dialog, GWL_STYLE) & WS_MINIMIZEBOX) != 0, c.minimize);
        EXPECT_EQ(Enabled(dialog, kItemMessage), c.messageOn);
        EXPECT_EQ(Enabled(dialog, kItemJobDocument), c.progressOn);
        EXPECT_EQ(Enabled(dialog, kItemSupport), c.supportOn);
        // The ink band has one text for the short form and one for the detail form; type 7 is
        // checked on the detail one.
        EXPECT_EQ(Enabled(dialog, c.type == kDialogProgress || c.type == kDialogPopup || c.type == kDialogHideProgress
                                      ? kItemInkText
                                      : kItemInkDetailText),
                  c.inkOn);
        EXPECT_EQ(Enabled(dialog, IDOK), c.buttonsOn);
        EXPECT_EQ(Enabled(dialog, kItemTipButton), c.tipsOn);
    }
    // The same type again changes nothing, not even the caption.
    SetWindowTextW(dialog, L"kept");
    // The loop ended with type 7, so this is a change to the same type, and it still returns the
    // previous type.
    EXPECT_EQ(host.layout().ChangeDialogType(7), 7);
    EXPECT_EQ(TextOf(dialog), L"kept");
    EXPECT_EQ(host.layout().ChangeDialogType(kDialogPopup), 7) << "the previous type";
    // While the status window keeps the layout from showing, nothing shows.
    host.layout().ChangeDialogType(kDialogHideProgress);
    // The change to the hidden type took the window off the screen first, so a window found
    // visible below could only come from ShowByType.
    host.layout().SetVisible(FALSE);
    EXPECT_FALSE(host.layout().ShowByType(kDialogPopup));
    EXPECT_FALSE(IsWindowVisible(dialog));
    host.layout().SetVisible(TRUE);
    EXPECT_TRUE(host.layout().ShowByType(kDialogPopup));
    EXPECT_TRUE(IsWindowVisible(dialog));
}

// The captions depend on the status and the type together, and they must follow a change of either
// one.
TEST_F(LayoutTest, TheOkCaptionOfEachTypeAndTheCloseItem) {
    LayoutHost host(m_resources);
    HWND dialog = host.window();
    struct Case {
        const char* name;
        std::string fields;
        int type;
        int ok, sub;
        bool closeGrayed;
    };
    // In these rows the close item is open exactly where the OK button has caption 1600. A sub
    // caption of 0 means that the second button is hidden; only the paper-out row has one.
    const Case cases[] = {
        {"ink low, pop-up: stop", "ST:04;IQ:4A3C2805;WR:13;INK:0003,0004,0005,0001;", kDialogPopup, 1601, 0, true},
        {"ink low, detail: close", "ST:04;IQ:4A3C2805;WR:13;INK:0003,0004,0005,0001;", kDialogDetail, 1600, 0, false},
        {"ink out, pop-up", "ST:00;ER:05;IQ:4A3C0012;INK:0003,0004,0005,0001;", kDialogPopup, 1612, 0, true},
        {"ink out, detail", "ST:00;ER:05;IQ:4A3C0012;INK:0003,0004,0005,0001;", kDialogDetail, 1600, 0, false},
        {"paper out, detail, no reset", "ST:00;ER:06;", kDialogDetail, 1606, 1608, true},
        {"ready, detail", "ST:04;", kDialogDetail, 1600, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto status = Status(c.fields);
        ASSERT_NE(status, nullptr);
        host.layout().ChangeDialogType(c.type);
        host.layout().SetViewStatus(status.get(), nullptr);
        EXPECT_EQ(host.layout().GetOkCaptionId(), c.ok);
        EXPECT_EQ(host.layout().GetSubCaptionId(), c.sub);
        EXPECT_EQ(ItemText(dialog, IDOK), String(static_cast<UINT>(c.ok)));
        EXPECT_EQ(Shown(dialog, kItemSubButton), c.sub != 0);
        EXPECT_EQ(MenuGrayed(dialog, SC_CLOSE), c.closeGrayed);
    }
    // The stop caption of a pop-up becomes the close caption when the user
    // opens the detail type.
    auto low = Status("ST:04;IQ:4A3C2805;WR:13;INK:0003,0004,0005,0001;");
    host.layout().ChangeDialogType(kDialogPopup);
    host.layout().SetViewStatus(low.get(), nullptr);
    EXPECT_EQ(ItemText(dialog, IDOK), String(1601));
    // No status is set again here: the type change alone must give the button its new caption and
    // open the close item.
    host.layout().ChangeDialogType(kDialogDetail);
    EXPECT_EQ(ItemText(dialog, IDOK), String(1600));
    EXPECT_FALSE(MenuGrayed(dialog, SC_CLOSE));
    // The progress type leaves the buttons alone.
    host.layout().ChangeDialogType(kDialogProgress);
    auto jam = Status("ST:00;ER:04;");
    host.layout().SetViewStatus(jam.get(), nullptr);
    // Caption 1600 is left from the detail type; the jam must not replace it while the progress
    // type shows.
    EXPECT_EQ(host.layout().GetOkCaptionId(), 1600);
}

// The caption is rewritten when a status is set, so the same call is made before and after the
// window is minimised.
TEST_F(LayoutTest, AMinimisedProgressWindowShowsThePercentage) {
    LayoutHost host(m_resources);
    HWND dialog = host.window();
    host.layout().ChangeDialogType(kDialogProgress);
    auto status = Status("ST:03;IQ:4A3C2814;INK:0003,0004,0005,0001;");
    CProgressInfo progress;
    progress.Store(JobRecord(7, L"a", 37, 100));
    host.layout().SetViewStatus(status.get(), &progress);
    EXPECT_EQ(TextOf(dialog), L"QZ Status Config Printer - FILE:") << "not while it shows";
    ShowWindow(dialog, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(dialog));
    host.layout().SetViewStatus(status.get(), &progress);
    EXPECT_EQ(TextOf(dialog), L"(37%) QZ Status Config Printer - FILE:");
    // A total of 0 gives no percentage, so the earlier "(37%) " must be taken off again and not
    // left standing.
    progress.Store(JobRecord(7, L"a", 5, 0));
    host.layout().SetViewStatus(status.get(), &progress);
    EXPECT_EQ(TextOf(dialog), L"QZ Status Config Printer - FILE:") << "without a total";
    // A type change restores the window.
    host.layout().ChangeDialogType(kDialogDetail);
    EXPECT_FALSE(IsIconic(dialog));
}

TEST_F(LayoutTest, TipsOffInTheMonitoringKeyShortenTheWindow) {
    const CRefString key = StatusProfile().printerInfo.Snapshot().currentUserKey;
    ASSERT_FALSE(key.IsEmpty());
    int heights[2] = {};
    // The value doubles as the index into heights: the run with tips fills heights[1], the one
    // without fills heights[0].
    for (DWORD display : {1u, 0u}) {
        {
            // Written before the host is made, since the layout has to know the setting as soon as
            // it exists.
            RegKeyWrapper monitoring(HKEY_CURRENT_USER, key, TRUE);
            ASSERT_TRUE(monitoring.SetDword(L"DisplayTips", display));
        }
        LayoutHost host(m_resources);
        EXPECT_EQ(host.layout().TipView().GetDisplayTips(), display != 0);
        host.layout().ChangeDialogType(kDialogProgress);
        EXPECT_EQ(Shown(host.window(), kItemTipText), display != 0);
        // Only the text goes with the tips; the button stays, as the user needs it in both states.
        EXPECT_TRUE(Shown(host.window(), kItemTipButton));
        heights[display] = host.layout().GetHeight();
    }
    EXPECT_LT(heights[0], heights[1]);
    // The loop leaves a 0 behind, which would shorten the window in later tests. Deleting a value
    // needs no more than the right to set one.
    RegKeyWrapper monitoring(HKEY_CURRENT_USER, key, FALSE, KEY_SET_VALUE);
    RegDeleteValueW(monitoring.GetKey(), L"DisplayTips");
}

// DoModal does not return until the window closes, so the type changes are made from the driver's
// callback while the window is open. The change to the same type must leave it open; the change to
// the pop-up must end it with IDCANCEL.
TEST_F(LayoutTest, TheCartridgeInformationClosesWithTheDetailType) {
    LayoutHost host(m_resources);
    host.layout().ChangeDialogType(kDialogDetail);
    bool closed = false;
    ModalDriver driver;
    driver.Expect(ModalKind::kDialog, [&](ModalWindow& window) {
        EXPECT_EQ(window.window, host.layout().InkInfo().m_hWnd);
        host.layout().ChangeDialogType(kDialogDetail);
        EXPECT_TRUE(IsWindow(window.window)) << "kept in the detail type";
        host.layout().ChangeDialogType(kDialogPopup);
        closed = true;
    });
    const WORD codes[4] = {3, 4, 5, 1};
    EXPECT_EQ(host.layout().InkInfo().DoModal(m_profile.c_str(), L"QZ Status Config Printer", codes), IDCANCEL);
    EXPECT_TRUE(driver.Done()) << driver.Report();
    EXPECT_TRUE(closed);
    EXPECT_EQ(host.layout().InkInfo().IsOpen(), 0);
}

}  // namespace
