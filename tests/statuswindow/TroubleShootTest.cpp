// The trouble-shooting dialog walked with Back and Next over page
// resources of the test program and of the status resource library, and
// the page data's reader fed random and mutated input against a page
// without access.
#include <random>
#include <string>

#include "WindowTestSupport.h"
#include "statusui/Pictures.h"
#include "statuswindow/TroubleShootDlg.h"
#include "tests/common/GuardedBuffer.h"
#include "tests/common/Mutations.h"
#include "tests/common/modal/ModalDriver.h"

namespace {

// What a page shows.
struct PageView {
    std::wstring text;
    bool picture;
    int frames;  // 0: no animation
    UINT firstBitmap;
    bool close, backEnabled, next, nextEnabled, ok;
    UINT defaultId;
};

// Reads the controls from the window and the picture's state from the dialog object, because the
// frames and bitmap ids cannot be read off the screen.
PageView Look(const CTroubleShootDlg& dialog, HWND window) {
    PageView view;
    view.text = ItemText(window, kTroubleText);
    view.picture = Shown(window, kTroublePicture);
    view.frames = dialog.Picture().m_nFrameCount;
    // An animation has a frame list and its first entry counts; a still picture has no list and
    // keeps its one id in m_nBitmapId.
    view.firstBitmap = dialog.Picture().m_pFrames ? dialog.Picture().m_pFrames[0] : dialog.Picture().m_nBitmapId;
    view.close = Shown(window, kTroubleClose);
    view.backEnabled = Enabled(window, kTroubleBack);
    view.next = Shown(window, kTroubleNext);
    view.nextEnabled = Enabled(window, kTroubleNext);
    view.ok = Shown(window, IDOK);
    view.defaultId = LOWORD(SendMessageW(window, DM_GETDEFID, 0, 0));
    return view;
}

// Sent, not posted: the new page is in place when the call returns, so the next line can check it.
void Click(HWND window, int id) { SendMessageW(GetDlgItem(window, id), BM_CLICK, 0, 0); }

// The low four bits of a button's style hold its type, so they are compared as a whole number;
// testing a single bit would also match other types.
bool DefaultStyle(HWND window, int id) {
    return (GetWindowLongPtrW(GetDlgItem(window, id), GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON;
}

class TroubleShootTest : public StatusWindowTest {
protected:
    // The test program's pages and template, with the status library's
    // pictures.
    void UseTestPages() { CRefString::SetResourceModule(GetModuleHandleW(nullptr)); }
    // Gives null if the test program has no resource of that id.
    HRSRC Pages(int id) const { return FindResourceW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), RT_RCDATA); }
};

// Goes forward to the last page, once past it, back to the first, once before it, and forward
// again to end with OK. The checks run in the driver's callback, which must be set up before
// DoModal blocks.
TEST_F(TroubleShootTest, PagesWalkedWithBackAndNext) {
    UseTestPages();
    CTroubleShootDlg dialog;
    ModalDriver driver;
    driver.Expect(ModalKind::kDialog, [&](ModalWindow& window) {
        HWND w = window.window;
        EXPECT_EQ(TextOf(w), L"Test pages");
        EXPECT_EQ(dialog.PageCount(), 3);
        PageView first = Look(dialog, w);
        EXPECT_EQ(first.text, L"first page");
        EXPECT_TRUE(first.picture);
        EXPECT_EQ(first.frames, 3) << "5000, 5001, 5002";
        EXPECT_EQ(first.firstBitmap, 5000u);
        // Three frames need a running timer; its period is checked as 500.
        EXPECT_TRUE(dialog.Picture().m_nTimerId != 0);
        EXPECT_EQ(dialog.Picture().m_nPeriod, 500u);
        EXPECT_TRUE(first.close);
        EXPECT_FALSE(first.backEnabled);
        EXPECT_TRUE(first.next && first.nextEnabled);
        EXPECT_FALSE(first.ok);
        // The default style and the focus are checked together, as Enter goes by them, and both
        // must move to OK on the last page and back again.
        EXPECT_TRUE(DefaultStyle(w, kTroubleNext));
        EXPECT_EQ(GetFocus(), GetDlgItem(w, kTroubleNext));

        Click(w, kTroubleNext);
        PageView second = Look(dialog, w);
        EXPECT_EQ(dialog.CurrentPage(), 1);
        EXPECT_EQ(second.text, L"second page");
        EXPECT_FALSE(second.picture) << "no pictures: hidden";
        EXPECT_EQ(second.frames, 0);
        EXPECT_TRUE(second.backEnabled);
        EXPECT_TRUE(second.next);

        Click(w, kTroubleNext);
        PageView third = Look(dialog, w);
        EXPECT_EQ(third.text, L"third page");
        EXPECT_TRUE(third.picture);
        EXPECT_EQ(third.frames, 0) << "one picture stays still";
        EXPECT_EQ(third.firstBitmap, 5010u);
        EXPECT_FALSE(third.next);
        EXPECT_TRUE(third.ok);
        EXPECT_TRUE(DefaultStyle(w, IDOK));
        EXPECT_EQ(GetFocus(), GetDlgItem(w, IDOK));
        // Next is hidden by now, but the click is still sent to it, and the page index must stay
        // at 2.
        Click(w, kTroubleNext);
        EXPECT_EQ(dialog.CurrentPage(), 2) << "no page past the last";

        Click(w, kTroubleBack);
        Click(w, kTroubleBack);
        EXPECT_EQ(dialog.CurrentPage(), 0);
        EXPECT_TRUE(DefaultStyle(w, kTroubleNext)) << "the first page's styles again";
        EXPECT_FALSE(DefaultStyle(w, IDOK));
        EXPECT_EQ(GetFocus(), GetDlgItem(w, kTroubleNext));
        // Sent straight to the dialog, since Back is disabled on the first page: this tests the
        // bound in the dialog's own handling and not the button's state.
        SendMessageW(w, WM_COMMAND, kTroubleBack, 0);
        EXPECT_EQ(dialog.CurrentPage(), 0) << "none before the first";
        // OK shows on the last page only, so the walk goes there once more before it is pressed.
        Click(w, kTroubleNext);
        Click(w, kTroubleNext);
        window.Press(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(Pages(900)), IDOK);
    EXPECT_TRUE(driver.Done()) << driver.Report();
}

// A single page that is the last keeps OK the default button with the
// focus, so Enter ends the dialog.
TEST_F(TroubleShootTest, OnASinglePageEnterEndsTheDialogWithOk) {
    UseTestPages();
    CTroubleShootDlg dialog;
    ModalDriver driver;
    driver.Expect(ModalKind::kDialog, [&](ModalWindow& window) {
        HWND w = window.window;
        EXPECT_EQ(TextOf(w), L"One page");
        const PageView page = Look(dialog, w);
        EXPECT_TRUE(page.ok);
        EXPECT_FALSE(page.next);
        EXPECT_TRUE(page.close);
        EXPECT_TRUE(DefaultStyle(w, IDOK));
        EXPECT_FALSE(DefaultStyle(w, kTroubleNext));
        EXPECT_EQ(GetFocus(), GetDlgItem(w, IDOK));
        // Enter as the keyboard brings it, through the dialog's loop.
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 1);
        // The flags of a key release: a repeat count of 1, with bit 30 for a key that was down and
        // bit 31 for its going up.
        PostMessageW(GetFocus(), WM_KEYUP, VK_RETURN, 0xC0000001);
    });
    EXPECT_EQ(dialog.DoModal(Pages(904)), IDOK);
    EXPECT_TRUE(driver.Done()) << driver.Report();
}

// The Close button and the window's close box must both end the dialog with the same result as OK,
// so a caller cannot tell them apart. Each way gets a new dialog and driver.
TEST_F(TroubleShootTest, CloseAndTheWindowsCloseEndIt) {
    UseTestPages();
    for (bool close : {true, false}) {
        CTroubleShootDlg dialog;
        ModalDriver driver;
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& window) {
            if (close)
                window.Press(kTroubleClose);
            else
                PostMessageW(window.window, WM_CLOSE, 0, 0);
        });
        EXPECT_EQ(dialog.DoModal(Pages(900)), IDOK);
        EXPECT_TRUE(driver.Done()) << driver.Report();
    }
}

TEST_F(TroubleShootTest, DamagedPageResources) {
    UseTestPages();
    // No pages, or no resource: the dialog ends at once.
    for (HRSRC pages : {Pages(901), static_cast<HRSRC>(nullptr)}) {
        // No driver is set up here, because no window may open: DoModal has to return by itself,
        // with OK and no pages.
        CTroubleShootDlg dialog;
        EXPECT_EQ(dialog.DoModal(pages), IDOK);
        EXPECT_EQ(dialog.PageCount(), 0);
    }
    // Five pages named, two there.
    {
        CTroubleShootDlg dialog;
        ModalDriver driver;
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& window) {
            // The count is cut down to the pages the data really holds, and the walk then works on
            // those two.
            EXPECT_EQ(dialog.PageCount(), 2);
            // The caption follows the page records, so data that ends among them leaves the title
            // empty.
            EXPECT_EQ(TextOf(window.window), L"");
            Click(window.window, kTroubleNext);
            EXPECT_EQ(Look(dialog, window.window).text, L"second page");
            window.Press(IDOK);
        });
        EXPECT_EQ(dialog.DoModal(Pages(902)), IDOK);
        EXPECT_TRUE(driver.Done()) << driver.Report();
    }
    // A page without Next and OK, a missing text, pictures to the last id.
    {
        CTroubleShootDlg dialog;
        ModalDriver driver;
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& window) {
            EXPECT_EQ(TextOf(window.window), L"Unended");
            PageView first = Look(dialog, window.window);
            EXPECT_EQ(first.text, L"");
            // The ids stop at 65535, the highest a 16-bit id can hold, and do not wrap around to
            // 0.
            EXPECT_EQ(first.frames, 6) << "65530 to 65535";
            EXPECT_TRUE(first.next && first.nextEnabled);
            Click(window.window, kTroubleNext);
            PageView second = Look(dialog, window.window);
            EXPECT_TRUE(second.next);
            // Next is shown but disabled, and the page offers neither OK nor Close, so only the
            // window's own close can end the dialog here.
            EXPECT_FALSE(second.nextEnabled);
            EXPECT_FALSE(second.ok);
            EXPECT_FALSE(second.close);
            PostMessageW(window.window, WM_CLOSE, 0, 0);
        });
        EXPECT_EQ(dialog.DoModal(Pages(903)), IDOK);
        EXPECT_TRUE(driver.Done()) << driver.Report();
    }
}

// The only walk over the status library's own pages: UseTestPages is not called, and the page
// resource comes from the status itself.
TEST_F(TroubleShootTest, ThePagesOfAStatusInTheUsersLanguage) {
    auto status = Status("ST:00;ER:05;IQ:4A3C0012;INK:0003,0004,0005,0001;");
    ASSERT_NE(status, nullptr);
    TroubleDialogInfo info;
    // Has to hold before the dialog opens, since info.resource is handed to DoModal as the page
    // data.
    ASSERT_EQ(status->GetTroubleDialogInfo(&info), static_cast<DWORD>(TROUBLESHOOT_TYPE_PAGE));
    CTroubleShootDlg dialog;
    ModalDriver driver;
    driver.Expect(ModalKind::kDialog, [&](ModalWindow& window) {
        EXPECT_EQ(TextOf(window.window), ByLanguage(L"Replacing an Ink Cartridge", L"インクカートリッジの交換"));
        EXPECT_EQ(ItemText(window.window, kTroubleText), String(4600));
        Click(window.window, kTroubleNext);
        EXPECT_EQ(dialog.Picture().m_nFrameCount, 3);
        Click(window.window, kTroubleNext);
        EXPECT_EQ(ItemText(window.window, kTroubleText), String(4602));
        window.Press(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(info.resource), IDOK);
    EXPECT_TRUE(driver.Done()) << driver.Report();
}

// The page data is a package file a user could damage: whatever its
// bytes, the reader names no page past them and reads nothing beyond.
TEST(TroublePages, RandomAndMutatedData) {
    // The data starts with the page count as a 16-bit number, low byte first. The length is given
    // because the second byte is 0 and would otherwise end the string.
    std::string seed("\x03\x00", 2);
    // Four words for each page, of which the third is the first bitmap and the fourth the flags.
    // The low byte goes first: 4200 is 0x1068 and is written as 68 10. Count and pages take 2 + 3
    // * 8 = 26 bytes.
    for (const WORD word : {4200, 1, 5000, 10, 4201, 3, 5000, 14, 4202, 2, 5003, 13})
        seed += std::string{static_cast<char>(word & 0xFF), static_cast<char>(word >> 8)};
    // The caption is stored in single bytes with its ending null, 8 in all, which brings the seed
    // to 34 bytes.
    seed += std::string("Caption\0", 8);
    TroublePages pages;
    ASSERT_TRUE(ParseTroublePages(reinterpret_cast<const BYTE*>(seed.data()), static_cast<DWORD>(seed.size()), pages));
    EXPECT_EQ(pages.count, 3);
    EXPECT_EQ(pages.Page(2).firstBitmap, 5003);
    EXPECT_EQ(pages.Page(1).flags, 14);
    EXPECT_STREQ(pages.caption, L"Caption");

    // A fixed seed gives the same input on each run, so a failing round can be repeated.
    std::mt19937 random(103);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes;
        // Every fifth round takes up to 63 random bytes, 400 rounds of the 2000; the others damage
        // the valid seed, which gets deeper into the reader than pure noise.
        if (round % 5 == 4) {
            for (int n = random() % 64; n > 0; --n) bytes += static_cast<char>(random());
        } else {
            bytes = Mutated(seed, static_cast<Mutation>(round % kMutationCount), random, 2);
        }
        // Made exactly as long as the data, so a read past the last byte hits the page without
        // access and stops the test.
        GuardedBuffer data(bytes.size());
        if (!bytes.empty()) memcpy(data.data(), bytes.data(), bytes.size());
        TroublePages read;
        const bool parsed = ParseTroublePages(bytes.empty() ? nullptr : data.data(), static_cast<DWORD>(bytes.size()), read);
        // Only the two bytes of the count are required. A count that promises too much is no
        // failure but is cut to what is there.
        EXPECT_EQ(parsed, bytes.size() >= 2);
        if (!parsed) continue;
        // With the seed's 34 bytes at most (34 - 2) / 8 = 4 pages fit, even if the damaged count
        // says 65535.
        EXPECT_LE(2 + static_cast<size_t>(read.count) * sizeof(TroubleShootPage), bytes.size());
        // The values do not matter here; reading each page shows that it lies within the buffer.
        for (int page = 0; page < read.count; ++page) read.Page(page);
        EXPECT_LE(static_cast<size_t>(read.caption.GetLength()), bytes.size());
    }
    TroublePages none;
    // A null pointer must be refused whatever size comes with it, and a single byte is too short
    // for the count.
    EXPECT_FALSE(ParseTroublePages(nullptr, 10, none));
    GuardedBuffer one(1);
    EXPECT_FALSE(ParseTroublePages(one.data(), 1, none));
}

}  // namespace
