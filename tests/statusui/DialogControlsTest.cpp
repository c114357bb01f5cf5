// The dialog controls on items of a test template: level bars, pictures,
// flat buttons, texts with fonts of their own and the gauge.
#include <gtest/gtest.h>

#include <climits>

#include "StatusUiTestIds.h"
#include "statusui/AnimIcon.h"
#include "statusui/FlatButton.h"
#include "statusui/LevelBar.h"
#include "statusui/Pictures.h"
#include "statusui/SectorGraph.h"
#include "statusui/Subclass.h"
#include "tests/common/WindowCapture.h"

namespace {

HMODULE Self() { return GetModuleHandleW(nullptr); }

const COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);

// A modeless dialog whose controls are its members. The window is made in the constructor's body,
// when the members already exist, because PreInitDialog binds them to their items while the dialog
// is being created. Tests read and change the controls directly through the public members.
class ControlsDialog : public CDialogBase {
public:
    explicit ControlsDialog(UINT templateId = IDD_TEST_CONTROLS) : CDialogBase(templateId) {
        m_hModule = Self();
        // Messages arrive before this call returns; the object travels as the creation parameter
        // so that ModelessDialogProc can find it.
        CreateDialogParamW(Self(), MAKEINTRESOURCEW(templateId), nullptr, ModelessDialogProc,
                           reinterpret_cast<LPARAM>(this));
    }
    ~ControlsDialog() override {
        // The window goes before the members do, so the taken-over items never send a message to a
        // control that is already destroyed.
        if (m_hWnd) DestroyWindow(m_hWnd);
    }

    // The bar, the picture and the button take over their items with Attach. The two texts only
    // learn their window here, so DialogProc has to pass the colour message on to the coloured
    // one.
    void PreInitDialog(HWND window, WPARAM, LPARAM) override {
        bar.Attach(GetDlgItem(window, IDC_TEST_BAR));
        picture.m_hModule = Self();
        picture.Attach(GetDlgItem(window, IDC_TEST_PICTURE));
        button.Attach(GetDlgItem(window, IDC_TEST_BUTTON));
        bold.m_hWnd = GetDlgItem(window, IDC_TEST_BOLD);
        colour.m_hWnd = GetDlgItem(window, IDC_TEST_COLOUR);
    }
    INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
        // An owner-drawn button sends its drawing request to the parent, with its control id in
        // wParam; TRUE tells the system that the message was handled.
        if (message == WM_DRAWITEM && wParam == IDC_TEST_BUTTON) {
            button.DrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        // The brush is returned as the result itself: the WM_CTLCOLOR messages are among the few
        // whose value a dialog procedure returns directly and not through DWLP_MSGRESULT.
        if (message == WM_CTLCOLORSTATIC && reinterpret_cast<HWND>(lParam) == colour.m_hWnd)
            return reinterpret_cast<INT_PTR>(colour.OnCtlColor(reinterpret_cast<HDC>(wParam)));
        return CDialogBase::DialogProc(window, message, wParam, lParam);
    }

    CLevelBar bar;
    CAnimIcon picture;
    CFlatButton button;
    CBoldStatic bold;
    CColorStatic colour;
};

void Resize(HWND window, int width, int height) {
    SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The bars are 101 by 12 pixels, and the expected edge is the share of size - 1, plus one. Half of
// the width gives 100 * 50 / 100 + 1 = 51, half of the height 11 * 50 / 100 + 1 = 6. Directions 2
// and 3 measure from the far side: 101 - 51 = 50 and 12 - 6 = 6. The extreme bounds span
// 4294967295, more than an int can hold.
TEST(LevelBar, FilledAndEmptyPartsByDirection) {
    const struct {
        const char* name;
        int value, minimum, maximum, direction;
        // Compared only when the bar is not empty; in the rows marked empty it has no effect on
        // the result.
        RECT filled;
        BOOL empty;
    } cases[] = {
        {"half in direction 0 on 101 pixels", 50, 0, 100, 0, {0, 0, 51, 12}, FALSE},
        {"below the minimum", -5, 0, 100, 0, {0, 0, 1, 12}, TRUE},
        {"at the minimum", 0, 0, 100, 0, {0, 0, 1, 12}, TRUE},
        {"above the maximum", 150, 0, 100, 0, {0, 0, 101, 12}, FALSE},
        {"from the top", 50, 0, 100, 1, {0, 0, 101, 6}, FALSE},
        {"from the right", 50, 0, 100, 2, {50, 0, 101, 12}, FALSE},
        {"from the bottom", 50, 0, 100, 3, {0, 6, 101, 12}, FALSE},
        {"bounds of their own", 30, 20, 40, 0, {0, 0, 51, 12}, FALSE},
        {"no room between the bounds", 30, 40, 40, 0, {0, 0, 1, 12}, TRUE},
        {"extreme bounds", INT_MAX, INT_MIN, INT_MAX, 0, {0, 0, 101, 12}, FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControlsDialog dialog;
        CLevelBar& bar = dialog.bar;
        Resize(bar.m_hWnd, 101, 12);
        EXPECT_EQ(bar.m_rcClient.right, 101);
        bar.m_nValue = c.value;
        bar.m_nMin = c.minimum;
        bar.m_nMax = c.maximum;
        bar.m_nDirection = c.direction;
        bar.m_crFill = kRed;
        bar.m_crBack = kGreen;
        // The fields are written directly, so the filled rectangle and the empty flag are out of
        // date until Recalc works them out again.
        bar.Recalc(TRUE);
        EXPECT_EQ(bar.m_bEmpty, c.empty);
        if (!c.empty) {
            EXPECT_TRUE(EqualRect(&bar.m_rcFilled, &c.filled));
        }
        WindowPicture picture = CaptureWindow(bar.m_hWnd);
        // For the half-filled row this is 51 * 12 = 612 red pixels, which leaves 1212 - 612 = 600
        // green ones. An empty bar must be green on all 1212.
        const int area = (c.filled.right - c.filled.left) * (c.filled.bottom - c.filled.top);
        EXPECT_EQ(picture.Count(kRed), c.empty ? 0 : area);
        EXPECT_EQ(picture.Count(kGreen), 101 * 12 - (c.empty ? 0 : area));
    }
}

// This bar never gets a window, so the values read are those it was constructed with: bounds 0 to
// 100, empty, and the system's window colours.
TEST(LevelBar, DefaultsAndAnIconRecordLeftEmpty) {
    CIconLevelBar bar;
    EXPECT_EQ(bar.m_nMax, 100);
    EXPECT_EQ(bar.m_nMin, 0);
    EXPECT_TRUE(bar.m_bEmpty);
    EXPECT_EQ(bar.m_crFill, GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(bar.m_crBack, GetSysColor(COLOR_WINDOW));
    bar.Attach(nullptr);  // nothing to take over
    EXPECT_EQ(bar.m_pfnOldProc, nullptr);
}

// Taking over an item again, with its window or with the stored one, or
// by a second object, must keep the item's own procedure behind the
// control's: passing a message on to the control's own procedure again
// would never end.
template <class Control>
void ExpectTheItemsOwnProcedureKept(Control ControlsDialog::*member) {
    const struct {
        const char* name;
        int how;
    } cases[] = {{"again on its item", 0}, {"again with the stored item", 1}, {"by a second object", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Control second;  // outlives the item, as a taken-over item needs
        ControlsDialog dialog;
        Control& control = dialog.*member;
        HWND item = control.m_hWnd;
        ASSERT_NE(item, nullptr);
        // The window class still names the procedure the item was born with, whatever has been
        // installed on the window since. That makes it the reference for what the control must
        // have stored.
        const auto own = reinterpret_cast<WNDPROC>(GetClassLongPtrW(item, GCLP_WNDPROC));
        const auto installed = reinterpret_cast<LONG_PTR>(GetWindowLongPtrW(item, GWLP_WNDPROC));
        ASSERT_EQ(control.m_pfnOldProc, own);
        // The object that must own the item afterwards: the first control when it attaches again,
        // the second one when that takes the item over.
        Control* now = &control;
        if (c.how == 0) control.Attach(item);
        if (c.how == 1) control.Attach(nullptr);
        if (c.how == 2) {
            second.Attach(item);
            now = &second;
        }
        // The installed procedure stays the same in all three cases; only the object found behind
        // the window may change.
        EXPECT_EQ(GetWindowLongPtrW(item, GWLP_WNDPROC), installed);
        EXPECT_EQ(SubclassedObject<Control>(item), now);
        const bool kept = now->m_pfnOldProc == own;
        EXPECT_TRUE(kept);
        // With the wrong procedure stored, the next message would call itself without end. The
        // class's procedure is put back, so that the dialog can still be destroyed and the
        // remaining cases can run.
        if (!kept) {
            SetWindowLongPtrW(item, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
            continue;
        }
        // The text can be read back only if both messages get through the control to the item's
        // own procedure, which stores it.
        SetWindowTextW(item, L"passed on");
        wchar_t text[32] = {};
        GetWindowTextW(item, text, 32);
        EXPECT_STREQ(text, L"passed on");
    }
}

// Covers the three controls that ControlsDialog binds with Attach. Each trace names the control,
// since the failures are all reported from the same template.
TEST(SubclassedItems, TakenOverAgainTheyKeepTheirOwnProcedure) {
    {
        SCOPED_TRACE("level bar");
        ExpectTheItemsOwnProcedureKept(&ControlsDialog::bar);
    }
    {
        SCOPED_TRACE("picture");
        ExpectTheItemsOwnProcedureKept(&ControlsDialog::picture);
    }
    {
        SCOPED_TRACE("flat button");
        ExpectTheItemsOwnProcedureKept(&ControlsDialog::button);
    }
}

// The expected count is the drawn area: 24 * 16 = 384 pixels for a whole picture, 10 * 4 = 40 for
// a part. A bitmap with too few rows, or none at all, must draw nothing.
TEST(AnimIcon, ShowsABitmapAtTheDrawSize) {
    const struct {
        const char* name;
        UINT id;
        int drawWidth, drawHeight;
        COLORREF colour;
        int expectedCount;
    } cases[] = {
        {"24 bits", IDB_TEST_RED, 24, 16, kRed, 24 * 16},
        {"draw size 0: sized but empty", IDB_TEST_RED, 0, 0, kRed, 0},
        {"part of it", IDB_TEST_BLUE, 10, 4, kBlue, 40},
        {"256 colours", IDB_TEST_PAL256, 24, 16, RGB(255, 255, 0), 24 * 16},
        {"core header", IDB_TEST_CORE, 24, 16, RGB(255, 0, 255), 24 * 16},
        {"fewer rows than announced", IDB_TEST_CUT, 64, 64, kBlue, 0},
        {"no such bitmap", IDB_TEST_MISSING, 24, 16, kRed, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControlsDialog dialog;
        CAnimIcon& picture = dialog.picture;
        picture.m_nDrawWidth = c.drawWidth;
        picture.m_nDrawHeight = c.drawHeight;
        picture.SetBitmap(c.id);
        WindowPicture shown = CaptureWindow(picture.m_hWnd);
        EXPECT_EQ(shown.Count(c.colour), c.expectedCount);
        // Holds for both red rows. With draw size 0 the window is still 24 by 16, so its size does
        // not depend on the draw size.
        if (c.id == IDB_TEST_RED) {
            EXPECT_EQ(shown.width, 24);
            EXPECT_EQ(shown.height, 16);
        }
    }
}

// The ticks are sent by hand, so the test does not wait for a real timer.
TEST(AnimIcon, FramesStepOnTheTimer) {
    ControlsDialog dialog;
    CAnimIcon& picture = dialog.picture;
    picture.m_nDrawWidth = 24;
    picture.m_nDrawHeight = 16;
    const UINT frames[] = {IDB_TEST_RED, IDB_TEST_GREEN, IDB_TEST_BLUE};
    ASSERT_TRUE(picture.SetFrames(3, frames));
    EXPECT_EQ(picture.m_nTimerId, CAnimIcon::kTimerId);
    const COLORREF expected[] = {kRed, kGreen, kBlue, kRed, kGreen};
    // The capture comes before the tick, so the first frame has to show without one. Five rounds
    // go past the end of the three frames and prove the return to the first.
    for (COLORREF colour : expected) {
        EXPECT_EQ(CaptureWindow(picture.m_hWnd).At(5, 5), colour);
        SendMessageW(picture.m_hWnd, WM_TIMER, CAnimIcon::kTimerId, 0);
    }
    // Another timer's ticks change nothing.
    UINT before = picture.m_nBitmapId;
    SendMessageW(picture.m_hWnd, WM_TIMER, 99, 0);
    EXPECT_EQ(picture.m_nBitmapId, before);

    // A single frame has nothing to step through: it is shown as a plain bitmap, with neither a
    // timer nor a stored frame list.
    ASSERT_TRUE(picture.SetFrames(1, frames + 2));
    EXPECT_EQ(picture.m_nTimerId, 0u);
    EXPECT_EQ(picture.m_pFrames, nullptr);
    EXPECT_EQ(picture.m_nBitmapId, static_cast<UINT>(IDB_TEST_BLUE));
    EXPECT_FALSE(picture.SetFrames(0, frames));
    EXPECT_FALSE(picture.SetFrames(2, nullptr));
    // The animation is started again so that SetBitmap has one to end; the timer and the frame
    // list must both be gone afterwards.
    picture.SetFrames(3, frames);
    picture.SetBitmap(IDB_TEST_GREEN);
    EXPECT_EQ(picture.m_nTimerId, 0u);
    EXPECT_EQ(picture.m_pFrames, nullptr);
}

TEST(AnimIcon, OverlayAndBlinkingIcon) {
    ControlsDialog dialog;
    CAnimIcon& picture = dialog.picture;
    picture.m_nDrawWidth = 24;
    picture.m_nDrawHeight = 16;
    picture.SetBitmap(IDB_TEST_RED);

    // The probed pixel (10, 8) lies within a 16 by 16 icon at (4, 0), so it is blue with the
    // overlay and red, from the bitmap beneath, without it.
    CAnimIcon::Overlay steady{IDI_TEST_BLUE, 4, 0, 16, 16, FALSE};
    picture.SetOverlay(&steady);
    EXPECT_TRUE(picture.m_bOverlayShown);
    EXPECT_EQ(picture.m_nTimerId, 0u);
    EXPECT_EQ(CaptureWindow(picture.m_hWnd).At(10, 8), kBlue);

    CAnimIcon::Overlay blinking = steady;
    blinking.blink = TRUE;
    picture.SetOverlay(&blinking);
    EXPECT_EQ(picture.m_nTimerId, CAnimIcon::kTimerId);
    // The phase is read and not assumed, so the loop holds whichever one blinking starts in. Three
    // ticks cover the change in both directions.
    for (int tick = 0; tick < 3; ++tick) {
        BOOL shown = picture.m_bOverlayShown;
        EXPECT_EQ(CaptureWindow(picture.m_hWnd).At(10, 8), shown ? kBlue : kRed);
        SendMessageW(picture.m_hWnd, WM_TIMER, CAnimIcon::kTimerId, 0);
        EXPECT_NE(picture.m_bOverlayShown, shown);
    }
    picture.SetOverlay(nullptr);
    EXPECT_FALSE(picture.m_bOverlayShown);
    EXPECT_EQ(picture.m_nTimerId, 0u);

    // Unlike the overlay, the blink icon keeps a phase number: 1 shows the icon, 0 the bitmap. It
    // starts at 1, and one tick takes it to 0.
    picture.SetBlinkIcon(IDI_TEST_BLUE, FALSE);
    EXPECT_EQ(picture.m_nBlinkPhase, 1);
    EXPECT_NE(picture.m_hBlinkIcon, nullptr);
    EXPECT_EQ(picture.m_nTimerId, CAnimIcon::kTimerId);
    EXPECT_EQ(CaptureWindow(picture.m_hWnd).At(2, 2), kBlue);
    SendMessageW(picture.m_hWnd, WM_TIMER, CAnimIcon::kTimerId, 0);
    EXPECT_EQ(picture.m_nBlinkPhase, 0);
    EXPECT_EQ(CaptureWindow(picture.m_hWnd).At(2, 2), kRed);
    // Setting the same icon again with FALSE leaves the running phase alone, here at 0; with TRUE
    // the phase starts over at 1.
    picture.SetBlinkIcon(IDI_TEST_BLUE, FALSE);
    EXPECT_EQ(picture.m_nBlinkPhase, 0);
    picture.SetBlinkIcon(IDI_TEST_BLUE, TRUE);
    EXPECT_EQ(picture.m_nBlinkPhase, 1);
    // Id 0 takes the icon away, and the timer ends because nothing is left to blink.
    picture.SetBlinkIcon(0, FALSE);
    EXPECT_EQ(picture.m_hBlinkIcon, nullptr);
    EXPECT_EQ(picture.m_nTimerId, 0u);
}

// The order is the control's own module, then the bitmap module, then the module of the string
// resources. The handles 0x1000 and 0x2000 are only compared and never loaded from.
TEST(AnimIcon, PicturesComeFromTheBitmapModuleWhenTheControlHasNone) {
    EXPECT_EQ(PictureModule(reinterpret_cast<HMODULE>(0x1000)), reinterpret_cast<HMODULE>(0x1000));
    // Both modules are shared by the whole process. This one is saved and put back at the end, and
    // the bitmap module is set to null there, so that later tests do not inherit them.
    HMODULE savedCurrent = CRefString::GetResourceModule();
    CRefString::SetResourceModule(Self());
    SetBitmapModule(nullptr);
    EXPECT_EQ(PictureModule(nullptr), Self());
    SetBitmapModule(reinterpret_cast<HMODULE>(0x2000));
    EXPECT_EQ(PictureModule(nullptr), reinterpret_cast<HMODULE>(0x2000));
    SetBitmapModule(Self());
    {
        ControlsDialog dialog;
        // PreInitDialog gave the picture a module of its own; without clearing it the fallback
        // would not be used.
        dialog.picture.m_hModule = nullptr;
        dialog.picture.m_nDrawWidth = 24;
        dialog.picture.m_nDrawHeight = 16;
        dialog.picture.SetBitmap(IDB_TEST_GREEN);
        EXPECT_EQ(CaptureWindow(dialog.picture.m_hWnd).At(3, 3), kGreen);
    }
    SetBitmapModule(nullptr);
    CRefString::SetResourceModule(savedCurrent);
}

// The bounding box of the pixels of a colour inside the button's frame.
RECT Box(const WindowPicture& picture, COLORREF colour) {
    // The box starts inside out, so the first match sets all four sides, and right and bottom are
    // exclusive: one pixel at (10, 6) gives {10, 6, 11, 7}. Without a match left stays greater
    // than right, which the caller can test. The outer 3 pixels are skipped, as the frame may
    // share the colour.
    RECT box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int y = 3; y < picture.height - 3; ++y)
        for (int x = 3; x < picture.width - 3; ++x)
            if (picture.At(x, y) == colour) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box;
}

TEST(FlatButton, DrawsFrameFaceAndCaption) {
    ControlsDialog dialog;
    CFlatButton& button = dialog.button;
    const COLORREF text = GetSysColor(COLOR_BTNTEXT);
    WindowPicture empty = CaptureWindow(button.m_hWnd);
    EXPECT_EQ(empty.Count(text, RECT{5, 5, empty.width - 5, empty.height - 5}), 0) << "no caption: frame and face";
    EXPECT_EQ(empty.At(empty.width / 2, empty.height / 2), GetSysColor(COLOR_BTNFACE));
    // The dialog gave it the focus: the full frame is dark.
    EXPECT_EQ(GetFocus(), button.m_hWnd);
    EXPECT_EQ(empty.At(0, 0), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(empty.At(1, 1), GetSysColor(COLOR_BTNHIGHLIGHT));

    button.m_strCaption = L"Flat";
    ASSERT_TRUE(button.ApplyFont());
    RECT up = Box(CaptureWindow(button.m_hWnd), text);
    // An inside-out box means that no caption was drawn, and the offsets compared below would mean
    // nothing.
    ASSERT_LT(up.left, up.right);
    // Sets the pressed look without a mouse or a click. The caption then has to move 2 pixels
    // right and 2 down.
    SendMessageW(button.m_hWnd, BM_SETSTATE, TRUE, 0);
    WindowPicture pressed = CaptureWindow(button.m_hWnd);
    RECT down = Box(pressed, text);
    EXPECT_EQ(down.left - up.left, 2);
    EXPECT_EQ(down.top - up.top, 2);
    EXPECT_EQ(pressed.At(0, 0), GetSysColor(COLOR_3DDKSHADOW));
    SendMessageW(button.m_hWnd, BM_SETSTATE, FALSE, 0);

    HBRUSH back = CreateSolidBrush(kGreen);
    button.m_hBackBrush = back;
    WindowPicture green = CaptureWindow(button.m_hWnd);
    // The probe at x = 3 lies just inside the frame, where the face is painted with the brush that
    // was given.
    EXPECT_EQ(green.At(3, green.height / 2), kGreen);
}

TEST(StaticFonts, EachTextMakesItsFontOnce) {
    ControlsDialog dialog;
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);

    // Without a window there is no item to give a font to, so ApplyFont has to report failure.
    CBoldStatic unbound;
    EXPECT_FALSE(unbound.ApplyFont());
    CFlatButton unboundButton;
    EXPECT_FALSE(unboundButton.ApplyFont());

    for (BOOL bold : {FALSE, TRUE}) {
        CBoldStatic text;
        text.m_hWnd = dialog.bold.m_hWnd;
        text.m_bBold = bold;
        ASSERT_TRUE(text.ApplyFont());
        LOGFONTW face{};
        GetObjectW(text.m_hFont, sizeof face, &face);
        EXPECT_EQ(face.lfWeight, bold ? FW_HEAVY : FW_DONTCARE);
        // Points become pixels by the screen's resolution: at 96 dpi, 10 points are 960 / 72,
        // rounded to 13, and the 12 points below are 16. The negative sign asks for the character
        // height, not the cell height.
        EXPECT_EQ(face.lfHeight, -MulDiv(10, dpi, 72));
        EXPECT_STREQ(face.lfFaceName, L"MS Sans Serif");
        EXPECT_EQ(SendMessageW(text.m_hWnd, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(text.m_hFont));
        HFONT first = text.m_hFont;
        // A second call must keep the font handle and not make another font.
        ASSERT_TRUE(text.ApplyFont());
        EXPECT_EQ(text.m_hFont, first);
        // The item outlives this text object, so it goes back to the system font before the object
        // holding the font goes out of scope.
        SendMessageW(text.m_hWnd, WM_SETFONT, 0, FALSE);
    }

    CColorStatic& colour = dialog.colour;
    colour.m_bItalic = TRUE;
    colour.m_nWeight = FW_BOLD;
    colour.m_nPointSize = 12;
    ASSERT_TRUE(colour.ApplyFont());
    LOGFONTW face{};
    GetObjectW(colour.m_hFont, sizeof face, &face);
    EXPECT_TRUE(face.lfItalic);
    EXPECT_EQ(face.lfWeight, FW_BOLD);
    EXPECT_EQ(face.lfHeight, -MulDiv(12, dpi, 72));
    EXPECT_EQ(colour.OnCtlColor(GetDC(colour.m_hWnd)), GetSysColorBrush(COLOR_BTNFACE));
    colour.SetBkColor(0, 255, 0);
    EXPECT_EQ(colour.m_crBack, kGreen);
    ASSERT_NE(colour.m_hBackBrush, nullptr);
    // A second colour replaces the first brush; the type check shows that the stored handle is
    // still a live brush after the change.
    colour.SetBkColor(255, 0, 0);
    EXPECT_EQ(GetObjectType(colour.m_hBackBrush), static_cast<DWORD>(OBJ_BRUSH));
    WindowPicture shown = CaptureWindow(colour.m_hWnd);
    // More than half is enough, since the text itself covers some of the pixels.
    EXPECT_GT(shown.Count(kRed), shown.width * shown.height / 2);
}

// The graph hides the dialog item and puts a window of its own there with the same id and client
// size. The inner block ends its life early, so that the test can see the current graph and the
// window class disappear with it.
TEST(SectorGraph, MadeInPlaceOfItsItem) {
    ControlsDialog dialog;
    HWND item = GetDlgItem(dialog.m_hWnd, IDC_TEST_GAUGE);
    RECT itemClient;
    GetClientRect(item, &itemClient);
    {
        CSectorGraph graph;
        graph.m_hModule = Self();
        ASSERT_TRUE(graph.Create(dialog.m_hWnd));
        EXPECT_FALSE(IsWindowVisible(item));
        EXPECT_TRUE(IsWindowVisible(graph.m_hWnd));
        EXPECT_EQ(GetDlgCtrlID(graph.m_hWnd), IDC_TEST_GAUGE);
        EXPECT_EQ(graph.m_hParent, dialog.m_hWnd);
        EXPECT_EQ(CSectorGraph::Current(), &graph);
        wchar_t name[64];
        GetClassNameW(graph.m_hWnd, name, 64);
        EXPECT_STREQ(name, CRemainInkWnd::kClassName);

        const RECT& c = graph.m_rcClient;
        EXPECT_EQ(c.right, itemClient.right);
        EXPECT_EQ(c.bottom, itemClient.bottom);
        const int w = c.right, h = c.bottom;
        // For a client area of 200 by 100 the centre is (100, 100 - 12) = (100, 88) and the radii
        // are 70 and 80. The divisions drop fractions, so the order of the operations matters.
        EXPECT_EQ(graph.m_ptCentre.x, w / 2);
        EXPECT_EQ(graph.m_ptCentre.y, h - h / 8);
        EXPECT_EQ(graph.m_nRadiusX, w * 35 / 100);
        EXPECT_EQ(graph.m_nRadiusY, h * 80 / 100);
        EXPECT_EQ(graph.m_ptNeedle.y, graph.m_ptCentre.y + graph.m_nRadiusY * 85 / 100);

        WindowPicture picture = CaptureWindow(graph.m_hWnd);
        // Black at the centre, grey half a radius above it and white in the corner: one probe each
        // for the hub, the dial and the background.
        EXPECT_EQ(picture.At(graph.m_ptCentre.x, graph.m_ptCentre.y), RGB(0, 0, 0));
        EXPECT_EQ(picture.At(graph.m_ptCentre.x, graph.m_ptCentre.y - graph.m_nRadiusY / 2), RGB(153, 153, 153));
        EXPECT_EQ(picture.At(1, 1), RGB(255, 255, 255));

        // One graph at a time: the class is its own.
        ControlsDialog second;
        CSectorGraph other;
        other.m_hModule = Self();
        // Fails while the first graph lives, and must leave the parent and the item id unset, as
        // if Create had not been called.
        EXPECT_FALSE(other.Create(second.m_hWnd));
        EXPECT_EQ(other.m_hParent, nullptr);
        EXPECT_EQ(other.m_nItemId, 0u);
    }
    EXPECT_EQ(CSectorGraph::Current(), nullptr);
    WNDCLASSW info;
    EXPECT_FALSE(GetClassInfoW(Self(), CRemainInkWnd::kClassName, &info));

    ControlsDialog again;
    // Declared after its dialog and so destroyed before it. Creating it works again because the
    // first graph took its class away.
    CSectorGraph graph;
    graph.m_hModule = Self();
    EXPECT_TRUE(graph.Create(again.m_hWnd));

    ControlsDialog withoutItem(IDD_TEST_NO_GAUGE);
    CSectorGraph none;
    none.m_hModule = Self();
    EXPECT_FALSE(none.Create(withoutItem.m_hWnd));
}

// Refuses to make windows of the graph's class.
LRESULT CALLBACK RefuseGraphs(int code, WPARAM wParam, LPARAM lParam) {
    // This hook code comes before the window is finished; a result other than 0 makes the creation
    // fail with a null handle.
    if (code == HCBT_CREATEWND) {
        const wchar_t* name = reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs->lpszClass;
        // The class may be given as an atom instead of a string, and comparing that as text would
        // read from an invalid address.
        if (!IS_INTRESOURCE(name) && lstrcmpW(name, CRemainInkWnd::kClassName) == 0) return 1;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(SectorGraph, AWindowThatCannotBeMadeLeavesNoClassBehind) {
    ControlsDialog dialog;
    // Limited to this thread, so no module is needed for the procedure. The dialog is made
    // beforehand, and the hook refuses only the graph's class.
    HHOOK hook = SetWindowsHookExW(WH_CBT, RefuseGraphs, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    {
        CSectorGraph refused;
        refused.m_hModule = Self();
        EXPECT_FALSE(refused.Create(dialog.m_hWnd));
        EXPECT_EQ(refused.m_hWnd, nullptr);
    }
    // The hook has to go before the last graph is made, or that one would be refused too.
    UnhookWindowsHookEx(hook);
    WNDCLASSW info;
    // Once the refused graph is gone its class must be unregistered, although it never had a
    // window; the graph below needs to register the same name.
    EXPECT_FALSE(GetClassInfoW(Self(), CRemainInkWnd::kClassName, &info));

    CSectorGraph graph;
    graph.m_hModule = Self();
    EXPECT_TRUE(graph.Create(dialog.m_hWnd)) << "a later graph is made";
}

}  // namespace
