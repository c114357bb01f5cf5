// The two list views on a window of their own: the notification list's
// columns, its toggling by click and Space, and the icon chooser's pictures
// when on and off.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include "PrefsTestSupport.h"
#include "base/ShellSeams.h"
#include "statusui/ListViews.h"

namespace {

using namespace Prefs;

// The views are locals of each test and attach to this fixture's list, so they are gone before
// TearDown destroys the window.
class ListViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureCommonControls(ICC_LISTVIEW_CLASSES);
        m_resources = LoadLibraryW(Resources().c_str());
        ASSERT_TRUE(m_resources);
        m_parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
        // The list starts as auto-arranged small icons without single selection, so the report
        // test sees the styles that Init changes. It has no border, so its client area is 300 by
        // 120, the numbers the chooser test calculates with.
        m_list = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_SMALLICON | LVS_AUTOARRANGE, 10, 10,
                                 300, 120, m_parent, reinterpret_cast<HMENU>(200), nullptr, nullptr);
        ASSERT_TRUE(m_list);
    }
    void TearDown() override {
        // Destroying the parent destroys the list with it. The null checks matter because TearDown
        // also runs after a failed ASSERT in SetUp.
        if (m_parent) DestroyWindow(m_parent);
        if (m_resources) FreeLibrary(m_resources);
    }
    // The window and resource handles must be set before Init, which does nothing without a
    // window. The items go in afterwards.
    void Fill(CNtfyListView& view) {
        view.m_hWnd = m_list;
        view.m_hResource = m_resources;
        view.m_hBitmap = m_resources;
        view.Init();
        const wchar_t* texts[] = {L"First event", L"Second event", L"Third event"};
        for (int i = 0; i < 3; ++i) {
            LVITEMW item{};
            item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
            item.iItem = i;
            item.pszText = const_cast<wchar_t*>(texts[i]);
            // The image index is also the item's state, 0 for off and 1 for on, so the list starts
            // as off, on, off.
            item.iImage = i == 1 ? 1 : 0;
            item.lParam = 100 + i;
            SendMessageW(m_list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        }
    }
    HMODULE m_resources = nullptr;
    HWND m_parent = nullptr;
    HWND m_list = nullptr;
};

TEST_F(ListViewsTest, TheNotificationListIsAReportWhoseColumnsFillItsWidth) {
    CNtfyListView view;
    Fill(view);
    const LONG_PTR style = GetWindowLongPtrW(m_list, GWL_STYLE);
    // The view type is a two-bit number, not a flag: testing the LVS_REPORT bit alone would also
    // accept LVS_LIST.
    EXPECT_EQ(style & LVS_TYPEMASK, LVS_REPORT);
    EXPECT_TRUE(style & LVS_SINGLESEL);
    EXPECT_FALSE(style & LVS_AUTOARRANGE);
    EXPECT_EQ(SendMessageW(m_list, LVM_GETIMAGELIST, LVSIL_SMALL, 0), reinterpret_cast<LRESULT>(view.m_hImageList));
    EXPECT_EQ(ImageList_GetImageCount(view.m_hImageList), 2);
    EXPECT_EQ(std::wstring(view.StateText(1)), L"On");
    EXPECT_EQ(std::wstring(view.StateText(0)), L"Off");
    view.AdjustColumns();
    RECT client{};
    GetClientRect(m_list, &client);
    const LRESULT first = SendMessageW(m_list, LVM_GETCOLUMNWIDTH, 0, 0),
                  second = SendMessageW(m_list, LVM_GETCOLUMNWIDTH, 1, 0);
    // The widths have to add up exactly: one pixel more would call for a horizontal scroll bar,
    // one less would leave a gap.
    EXPECT_EQ(first + second, client.right);
    EXPECT_GT(first, second);
}

TEST_F(ListViewsTest, ClicksAndSpaceFlipOnlyWhatTheyReach) {
    CNtfyListView view;
    Fill(view);
    view.AdjustColumns();
    // Outside every item.
    RECT client{};
    GetClientRect(m_list, &client);
    PointAt(m_list, POINT{client.right - 2, client.bottom - 2});
    // OnClick gets no notification data here, so the place of the click can only come from the
    // pointer set before it.
    view.OnClick(nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ItemImage(m_list, i), i == 1 ? 1 : 0) << i;
    // On an item's label, then on its icon.
    PointAtItem(m_list, 0);
    view.OnClick(nullptr);
    EXPECT_EQ(ItemImage(m_list, 0), 1);
    EXPECT_EQ(ItemText(m_list, 0, 1), L"On");
    RECT icon{};
    // LVM_GETITEMRECT reads from the rectangle's left field which part is wanted, then overwrites
    // the whole rectangle with the answer.
    icon.left = LVIR_ICON;
    SendMessageW(m_list, LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&icon));
    PointAt(m_list, POINT{(icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2});
    view.OnClick(nullptr);
    EXPECT_EQ(ItemImage(m_list, 2), 1);
    EXPECT_EQ(ItemImage(m_list, 1), 1);
    // Space flips the selected item; another key nothing.
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED;
    state.state = LVIS_SELECTED;
    // The message takes the item from its index argument, and the mask limits the change to the
    // selection bit.
    SendMessageW(m_list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
    NMLVKEYDOWN key{};
    key.wVKey = 'A';
    view.OnKeyDown(&key);
    EXPECT_EQ(ItemImage(m_list, 1), 1);
    key.wVKey = VK_SPACE;
    view.OnKeyDown(&key);
    EXPECT_EQ(ItemImage(m_list, 1), 0);
    EXPECT_EQ(ItemText(m_list, 1, 1), L"Off");
    // Item 0 was switched on by the click and is not selected, so Space must leave it alone.
    EXPECT_EQ(ItemImage(m_list, 0), 1);
}

TEST_F(ListViewsTest, AViewWithoutItsWindowDoesNothing) {
    CNtfyListView view;
    view.Init();
    view.InsertColumns();
    view.AdjustColumns();
    view.ToggleItem(0);
    view.OnClick(nullptr);
    CIconListView chooser;
    // The chooser gets a valid resource library, so the missing window is the only reason for it
    // to do nothing.
    chooser.Init(m_resources);
    chooser.ShowEnabled();
    chooser.ShowDisabled();
    chooser.Refresh();
    EXPECT_EQ(view.m_hImageList, nullptr);
    EXPECT_EQ(chooser.m_hImageList, nullptr);
}

TEST_F(ListViewsTest, TheChooserShowsThreePicturesWhileOnAndNoneWhileOff) {
    CIconListView chooser;
    chooser.Subclass(m_list);
    // The flag and the choice are set before Init because Init fills the list from them at once.
    chooser.m_bEnabled = TRUE;
    chooser.m_nSelected = 2;
    chooser.Init(m_resources);
    EXPECT_EQ(GetWindowLongPtrW(m_list, GWL_STYLE) & LVS_TYPEMASK, LVS_ICON);
    ASSERT_EQ(SendMessageW(m_list, LVM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageW(m_list, LVM_GETNEXTITEM, -1, LVNI_SELECTED), 2);
    EXPECT_TRUE(GetWindowLongPtrW(m_list, GWL_STYLE) & LVS_NOSCROLL);
    POINT first{}, second{}, third{};
    SendMessageW(m_list, LVM_GETITEMPOSITION, 0, reinterpret_cast<LPARAM>(&first));
    SendMessageW(m_list, LVM_GETITEMPOSITION, 1, reinterpret_cast<LPARAM>(&second));
    SendMessageW(m_list, LVM_GETITEMPOSITION, 2, reinterpret_cast<LPARAM>(&third));
    EXPECT_EQ(second.x - first.x, third.x - second.x);
    // Positions 51, 134 and 217 would meet both conditions: the steps are 83 and 83, and 300 -
    // (217 + 32) is again 51. The height below is (120 - 32) / 2 = 44.
    EXPECT_EQ(first.x, 300 - (third.x + 32)) << "the same gap at both edges";
    EXPECT_EQ(first.y, (120 - 32) / 2);
    EXPECT_EQ(static_cast<COLORREF>(SendMessageW(m_list, LVM_GETBKCOLOR, 0, 0)), GetSysColor(COLOR_WINDOW));

    chooser.m_bEnabled = FALSE;
    chooser.ShowDisabled();
    EXPECT_EQ(SendMessageW(m_list, LVM_GETITEMCOUNT, 0, 0), 0);
    const COLORREF face = GetSysColor(COLOR_BTNFACE), window = GetSysColor(COLOR_WINDOW);
    // Each channel is the mean of the two system colours, rounded down: 240 and 255 give 247.
    EXPECT_EQ(static_cast<COLORREF>(SendMessageW(m_list, LVM_GETBKCOLOR, 0, 0)),
              RGB((GetRValue(face) + GetRValue(window)) / 2, (GetGValue(face) + GetGValue(window)) / 2,
                  (GetBValue(face) + GetBValue(window)) / 2));

    // On again: the pictures come back once, the stored one chosen.
    chooser.m_bEnabled = TRUE;
    chooser.m_nSelected = 0;
    chooser.ShowEnabled();
    // A second call must not add the pictures again, which would make six items.
    chooser.ShowEnabled();
    EXPECT_EQ(SendMessageW(m_list, LVM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageW(m_list, LVM_GETNEXTITEM, -1, LVNI_SELECTED), 0);
    // Its own painting runs in front of the list's and the list ends with
    // its own procedure back.
    UpdateWindow(m_list);
    // The chooser is still in scope, so the messages of the destruction can still pass through its
    // window procedure.
    DestroyWindow(m_list);
    m_list = nullptr;
}

}  // namespace
