// The monitoring preferences driven by messages: what they show of the
// printer's monitoring key and the model's defaults, the notification list
// and the icon chooser, OK and Cancel, the defaults button, the second form
// with the ordering service's settings, and the registry before and after.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include "PrefsTestSupport.h"
#include "monitorprefs/IconRegistration.h"
#include "monitorprefs/QtmEnvDlg.h"
#include "statuscore/PrinterSlotMap.h"
#include "statusui/ListViews.h"
#include "tests/common/modal/ModalDriver.h"

namespace {

using namespace OrderingPrinter;
using namespace Prefs;

// Items 12 and 9 are named as on. Items 11 and 501 have no line here, and the tests expect them to
// start off.
constexpr char kDefaults[] =
    "SoundNotifyEnable=1\r\nTrayIconEnable=1\r\nTrayIconSelected=2\r\nITEM012=1\r\nITEM009=1\r\n";

HWND ControlOf(const ModalWindow& window, int id) { return window.Control(id); }
// A control that does not exist answers 0, which reads as unchecked, so a test that needs the box
// to be there has to check that separately.
bool Checked(const ModalWindow& window, int id) {
    return SendMessageW(ControlOf(window, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}
// Reads the control's own style bit, so the result does not depend on whether the dialog around it
// is visible. A missing control counts as not shown, the same as a hidden one.
bool Shown(const ModalWindow& window, int id) {
    HWND item = ControlOf(window, id);
    return item && (GetWindowLongPtrW(item, GWL_STYLE) & WS_VISIBLE);
}

// The list's index of a notify number; -1 when none.
int IndexOf(HWND list, LPARAM number) {
    // Rows are found by the number in their lParam, so the tests do not depend on the order in
    // which the dialog inserts them. If a number occurred twice, the first row would win.
    const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
        if (ItemParam(list, i) == number) return i;
    return -1;
}

// Sets selection and focus together, as a user's choice does. The list reports the change to its
// parent while the message is being handled, so the dialog has already reacted when this returns.
void Select(HWND list, int index) {
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, index, reinterpret_cast<LPARAM>(&item));
}

// The notifications a click and a key bring, as the list sends them.
void Click(const ModalWindow& window) {
    // The header carries no position: a test first puts the pointer where the click should land,
    // then calls this. The message is sent, not posted, so the result can be read straight
    // afterwards.
    NMHDR header{ControlOf(window, kQtmNotifyList), kQtmNotifyList, static_cast<UINT>(NM_CLICK)};
    SendMessageW(window.window, WM_NOTIFY, kQtmNotifyList, reinterpret_cast<LPARAM>(&header));
}
void PressSpace(const ModalWindow& window) {
    NMLVKEYDOWN key{};
    // The key acts on the selected row, so Select has to come first.
    key.hdr = {ControlOf(window, kQtmNotifyList), kQtmNotifyList, static_cast<UINT>(LVN_KEYDOWN)};
    key.wVKey = VK_SPACE;
    SendMessageW(window.window, WM_NOTIFY, kQtmNotifyList, reinterpret_cast<LPARAM>(&key));
}

// Run queues the steps first and then calls the export, which does not return before its dialog or
// message box has ended. Consecutive dialog steps look at the same dialog again, each after the
// button press of the step before. The results the tests rely on are 0 after OK, 1 after Cancel
// and -1 when the resource library does not load.
class PrefsDialogTest : public PrefsTest {
protected:
    // Runs the preferences of the printer with the steps given; the export
    // is still running while they act.
    int Run(const std::function<void(ModalDriver&, const bool& returned)>& steps,
            const std::wstring& resources = Resources()) {
        ModalDriver driver;
        bool returned = false;
        // The steps have to be queued before the export is called, because from then on this
        // thread is inside the modal dialog until a step closes it.
        steps(driver, returned);
        const int result = StatusMonitorSetting(kPrinter, kDriver, Port().c_str(), kModel, Profile().c_str(),
                                                resources.c_str());
        // Set only now, so a step that sees it false knows that the export is still waiting for
        // the dialog.
        returned = true;
        // A step that was never reached fails here, with the driver's report of what happened.
        EXPECT_TRUE(driver.Done()) << driver.Report();
        return result;
    }
    std::wstring Key() { return MonitorKey(); }
    std::wstring NotifyKey() { return Key() + L"\\Notify"; }
};

TEST_F(PrefsDialogTest, FirstUseShowsTheModelsDefaultsAndWritesThemBack) {
    WriteModelProfile(kDefaults);
    const int result = Run([&](ModalDriver& driver, const bool& returned) {
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& w) {
            // Shows that the dialog is modal within the export and not left open behind a call
            // that has already returned.
            EXPECT_FALSE(returned);
            EXPECT_EQ(w.caption, std::wstring(L"Monitoring Preferences : ") + kPrinter);
            EXPECT_TRUE(Checked(w, kQtmTrayEnable));
            EXPECT_TRUE(Checked(w, kQtmSound));
            EXPECT_FALSE(Shown(w, kQtmShared)) << "hidden on every system after NT 5.0";
            HWND list = ControlOf(w, kQtmNotifyList);
            ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 4);
            // The image and the text of the second column must agree: image 1 goes with On, image
            // 0 with Off.
            const struct {
                LPARAM number;
                int image;
                const wchar_t* state;
            } rows[] = {{12, 1, L"On"}, {11, 0, L"Off"}, {9, 1, L"On"}, {501, 0, L"Off"}};
            for (const auto& row : rows) {
                const int index = IndexOf(list, row.number);
                ASSERT_GE(index, 0) << row.number;
                EXPECT_EQ(ItemImage(list, index), row.image) << row.number;
                EXPECT_EQ(ItemText(list, index, 1), row.state) << row.number;
            }
            HWND chooser = ControlOf(w, kQtmIconList);
            EXPECT_EQ(SendMessageW(chooser, LVM_GETITEMCOUNT, 0, 0), 3);
            // Index 2 is the third picture, from TrayIconSelected=2 in the model's defaults.
            EXPECT_EQ(SendMessageW(chooser, LVM_GETNEXTITEM, -1, LVNI_SELECTED), 2);
            EXPECT_NE(SendMessageW(ControlOf(w, kQtmPicture), STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
            w.Press(IDCANCEL);
        });
    });
    EXPECT_EQ(result, 1);
    // The dialog was cancelled, so these values were written by opening the preferences and not by
    // OK.
    EXPECT_EQ(UserDword(Key(), L"SoundNotifyEnable"), 1u);
    EXPECT_EQ(UserDword(Key(), L"TrayIconEnable"), 1u);
    EXPECT_EQ(UserDword(Key(), L"TrayIconSelected"), 2u);
    EXPECT_EQ(UserDword(NotifyKey(), L"012"), 1u);
    // Item 11 has no line in the defaults, yet a 0 is stored for it. A missing value would read as
    // -1 here.
    EXPECT_EQ(UserDword(NotifyKey(), L"011"), 0u);
    EXPECT_EQ(RunValue(), L"(none)") << "Cancel leaves the start-up entry alone";
}

TEST_F(PrefsDialogTest, AModelWithoutItsSectionStartsAllOff) {
    // The profile is written by hand with only the language parts, which name the resource library
    // and offer sound. The section with the monitoring defaults is left out.
    WriteBytes(Profile(), "[Language]\r\nENU=09,01\r\n[ENU]\r\nResDll=" + Narrow(kStatusResources) + "\r\nSOUND=1\r\n");
    Run([&](ModalDriver& driver, const bool&) {
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& w) {
            EXPECT_FALSE(Checked(w, kQtmTrayEnable));
            EXPECT_EQ(SendMessageW(ControlOf(w, kQtmIconList), LVM_GETITEMCOUNT, 0, 0), 0) << "empty while off";
            w.Press(IDCANCEL);
        });
    });
    // Off is stored as 0 and not left out, because UserDword gives -1 for a value that is missing.
    for (const wchar_t* name : {L"SoundNotifyEnable", L"TrayIconEnable", L"TrayIconSelected"})
        EXPECT_EQ(UserDword(Key(), name), 0u) << name;
    for (const wchar_t* item : {L"012", L"011", L"009", L"501"}) EXPECT_EQ(UserDword(NotifyKey(), item), 0u) << item;
}

// Values stored by other versions or damaged: what the dialog makes of
// them and what OK writes.
TEST_F(PrefsDialogTest, StoredValuesAreReadByTheirRules) {
    // The value column is stored only for REG_DWORD; the text and the binary get fixed contents
    // further down. The last column is what OK leaves in the registry. For the two values taken as
    // missing it equals the model's defaults, 1 for the icon and 2 for the picture.
    struct Case {
        const char* what;
        const wchar_t* name;
        DWORD type;
        DWORD value;
        DWORD written;
    } cases[] = {
        {"a fourth picture is kept", L"TrayIconSelected", REG_DWORD, 3, 3},
        {"a fifth picture becomes the first", L"TrayIconSelected", REG_DWORD, 4, 0},
        {"sound 2 is off", L"SoundNotifyEnable", REG_DWORD, 2, 0},
        {"a text is taken as missing", L"TrayIconEnable", REG_SZ, 1, 1},
        {"a short binary is taken as missing", L"TrayIconSelected", REG_BINARY, 2, 2},
    };
    WriteModelProfile(kDefaults);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case from an empty tree, so that what OK wrote in the case before cannot
        // pass for a stored value.
        DeleteUserTree(kTree);
        const std::wstring key = Key();
        // The chooser is empty while the icon is off, so the icon is switched on first. The case
        // that tests TrayIconEnable itself then overwrites this value.
        SetUserDword(key, L"TrayIconEnable", 1);
        if (c.type == REG_DWORD) {
            SetUserDword(key, c.name, c.value);
        } else if (c.type == REG_SZ) {
            SetUserText(key, c.name, L"1");
        } else {
            // One byte where a DWORD needs four.
            RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), c.name, REG_BINARY, "\x02", 1);
        }
        // Neither an index nor the -1 that the list answers for no selection, so a step that did
        // not run cannot look like a result.
        int chosen = -2;
        Run([&](ModalDriver& driver, const bool&) {
            driver.Expect(ModalKind::kDialog, [&](ModalWindow& w) {
                chosen = static_cast<int>(SendMessageW(ControlOf(w, kQtmIconList), LVM_GETNEXTITEM, -1, LVNI_SELECTED));
                w.Press(IDOK);
            });
        });
        EXPECT_EQ(UserDword(key, c.name), c.written);
        // Only the first case has the value 3. The chooser's indexes end at 2, so nothing is
        // selected, and OK must write back the stored 3 and not the empty selection.
        if (c.value == 3) {
            EXPECT_EQ(chosen, -1) << "no picture of the chooser is the fourth";
        }
    }
}

// The pixels of a bitmap, top row first; empty when it cannot be read.
std::vector<DWORD> Pixels(HBITMAP bitmap) {
    BITMAP info{};
    if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) return {};
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof header.bmiHeader;
    header.bmiHeader.biWidth = info.bmWidth;
    // The negative height asks for the top row first. With 32 bits a pixel the rows need no
    // padding, so each DWORD is one pixel and two pictures can be compared as plain vectors.
    header.bmiHeader.biHeight = -info.bmHeight;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> pixels(static_cast<size_t>(info.bmWidth) * info.bmHeight);
    HDC screen = GetDC(nullptr);
    // GetDIBits converts to the format in the header, so bitmaps of different colour depths still
    // give comparable pixels.
    const int rows = GetDIBits(screen, bitmap, 0, info.bmHeight, pixels.data(), &header, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    // A partly read bitmap is reported as unreadable, so that rows left at zero are not compared
    // as if they were picture content.
    if (rows != info.bmHeight) pixels.clear();
    return pixels;
}

// Item 207 shows the chosen picture by its number: pictures 501, 502 and
// 503 for the chooser's three while the icon is on, 500 while it is off
// and for a stored fourth choice; a change of either follows at once.
TEST_F(PrefsDialogTest, ThePictureIsTheOneOfTheChoiceOrTheOffPicture) {
    // Only the resources are needed, so the library is mapped as data and none of its code runs.
    HMODULE library = LoadLibraryExW(Resources().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_TRUE(library);
    std::map<int, std::vector<DWORD>> pictures;
    for (int id : {500, 501, 502, 503}) {
        HBITMAP bitmap = static_cast<HBITMAP>(
            LoadImageW(library, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
        pictures[id] = Pixels(bitmap);
        if (bitmap) DeleteObject(bitmap);
        ASSERT_FALSE(pictures[id].empty()) << id;
        // The pictures are told apart by their pixels alone, so they must all differ: 502 is
        // compared with 500 and 501. With two equal pictures the search below would stop at the
        // lower number.
        for (int other = 500; other < id; ++other) ASSERT_NE(pictures[id], pictures[other]) << id << " " << other;
    }
    FreeLibrary(library);
    // The picture number item 207 shows; 0 for none of the four.
    auto shown = [&](const ModalWindow& w) {
        // Compares contents because the dialog loads its own bitmap, whose handle differs from
        // that of any loaded here.
        const std::vector<DWORD> now =
            Pixels(reinterpret_cast<HBITMAP>(SendMessageW(ControlOf(w, kQtmPicture), STM_GETIMAGE, IMAGE_BITMAP, 0)));
        for (const auto& picture : pictures)
            if (picture.second == now) return picture.first;
        return 0;
    };
    // The last two rows reach the off picture in different ways: a stored choice of 3, which the
    // chooser has no picture for, and a valid choice with the icon off.
    const struct {
        DWORD enabled, selected;
        int picture;
    } cases[] = {{1, 0, 501}, {1, 1, 502}, {1, 2, 503}, {1, 3, 500}, {0, 1, 500}};
    WriteModelProfile(kDefaults);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "icon " << c.enabled << ", picture " << c.selected);
        DeleteUserTree(kTree);
        SetUserDword(Key(), L"TrayIconEnable", c.enabled);
        SetUserDword(Key(), L"TrayIconSelected", c.selected);
        Run([&](ModalDriver& driver, const bool&) {
            driver.Expect(ModalKind::kDialog, [&](ModalWindow& w) {
                EXPECT_EQ(shown(w), c.picture);
                w.Press(IDCANCEL);
            });
        });
    }
    DeleteUserTree(kTree);
    SetUserDword(Key(), L"TrayIconEnable", 1);
    SetUserDword(Key(), L"TrayIconSelected", 0);
    Run([&](ModalDriver& driver, const bool&) {
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& w) {
            // The dialog opened with the first picture chosen, so 503 can only come from its
            // reaction to the new selection.
            Select(ControlOf(w, kQtmIconList), 2);
            EXPECT_EQ(shown(w), 503) << "the third picture chosen";
            w.Press(kQtmTrayEnable);
        });
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& w) {
            EXPECT_EQ(shown(w), 500) << "the icon switched off";
            w.Press(kQtmTrayEnable);
        });
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& w) {
            // Switching the icon off emptied the chooser, yet the third picture returns: the
            // choice made in this dialog outlasts the off state, although the registry still holds
            // 0.
            EXPECT_EQ(shown(w), 503) << "and on again";
            w.Press(IDCANCEL);
        });
    });
}

// The colour of each pixel the chooser's selection frames draw: the
// frame of the icon rectangle's centre square grown by `grow`, read on its
// left edge at the centre's height.
COLORREF FrameColour(const std::vector<DWORD>& pixels, int width, HWND chooser, int item, int grow) {
    RECT icon{};
    icon.left = LVIR_ICON;
    // The left field names the icon part on the way in. If the list cannot give the rectangle, the
    // result is CLR_INVALID, which equals no colour the test expects.
    if (!SendMessageW(chooser, LVM_GETITEMRECT, item, reinterpret_cast<LPARAM>(&icon))) return CLR_INVALID;
    // Half of a 32-pixel picture plus one, 17, puts the first frame just outside the picture. With
    // the centre at x = 65 its left edge is at 48, and the frame grown by 4 is at 44.
    const int half = 32 / 2 + 1;
    const int x = (icon.left + icon.right) / 2 - half - grow, y = (icon.top + icon.bottom) / 2;
    // The rows run from the top without padding, so the pixel at x, y is at y * width + x.
    const DWORD pixel = pixels[static_cast<size_t>(y) * width + x];
    // A 32-bit DIB pixel holds red in its third byte and blue in its lowest, while a COLORREF has
    // them the other way round, so the channels are taken apart and put together again.
    return RGB(pixel >> 16 & 0xFF, pixel >> 8 & 0xFF, pixel & 0xFF);
}

// The chooser's selection frames, drawn into a memory picture, while its
// list has the focus and after it lost it: the chosen picture's square and
// its 1- and 2-pixel enlargements in the highlight colour only with the
// focus, its 3- and 4-pixel ones always; every frame of the others in the
// window colour.
TEST_F(PrefsDialogTest, TheChosenPicturesFrameFollowsTheChoosersFocus) {
    WriteModelProfile(kDefaults);
    SetUserDword(Key(), L"TrayIconEnable", 1);
    SetUserDword(Key(), L"TrayIconSelected", 1);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT), window = GetSysColor(COLOR_WINDOW);
    // With equal colours every check below would pass whatever was drawn.
    ASSERT_NE(highlight, window);
    Run([&](ModalDriver& driver, const bool&) {
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& w) {
            HWND chooser = ControlOf(w, kQtmIconList);
            // The chooser's object is reached through its window's user data, which lets the test
            // call the drawing directly and not wait for a paint. The pointer is used only inside
            // this step, while the dialog is open.
            auto* view = reinterpret_cast<CIconListView*>(GetWindowLongPtrW(chooser, GWLP_USERDATA));
            ASSERT_NE(view, nullptr);
            RECT client{};
            GetClientRect(chooser, &client);
            BITMAPINFO header{};
            // The fields are size, width, height, planes, bits and compression. The negative
            // height puts the top row first, so the list's client coordinates can be used directly
            // as row numbers.
            header.bmiHeader = {sizeof header.bmiHeader, client.right, -client.bottom, 1, 32, BI_RGB};
            void* bits = nullptr;
            HBITMAP picture = CreateDIBSection(nullptr, &header, DIB_RGB_COLORS, &bits, nullptr, 0);
            ASSERT_NE(picture, nullptr);
            HDC memory = CreateCompatibleDC(nullptr);
            HGDIOBJ old = SelectObject(memory, picture);
            // The frames drawn on a background of neither colour.
            auto draw = [&] {
                // A frame that was not drawn at all keeps this filler and matches neither expected
                // colour.
                std::fill_n(static_cast<DWORD*>(bits), static_cast<size_t>(client.right) * client.bottom, 0x00010203u);
                view->DrawSelection(memory);
                // GDI may still hold drawing calls in its batch. They must be finished before the
                // bits are read through the pointer.
                GdiFlush();
                return std::vector<DWORD>(static_cast<DWORD*>(bits),
                                          static_cast<DWORD*>(bits) + static_cast<size_t>(client.right) * client.bottom);
            };
            // The index into the colours is the growth in pixels. Without the focus, entries 0 to
            // 2 turn to the window colour and only 3 and 4 stay highlighted.
            const struct {
                const char* what;
                HWND focus;
                COLORREF chosen[5];  // grown by 0 to 4
            } cases[] = {
                {"with the focus", chooser, {highlight, highlight, highlight, highlight, highlight}},
                {"without it", ControlOf(w, IDOK), {window, window, window, highlight, highlight}},
            };
            for (const auto& c : cases) {
                SCOPED_TRACE(c.what);
                // The focus has to move before the drawing, because DrawSelection is given only
                // the device context and has to find the focus state by itself.
                SetFocus(c.focus);
                const std::vector<DWORD> pixels = draw();
                for (int grow = 0; grow < 5; ++grow) {
                    // Item 1 is the chosen one, from the TrayIconSelected stored above. Its
                    // neighbours 0 and 2 must show the window colour at each growth, with and
                    // without the focus.
                    EXPECT_EQ(FrameColour(pixels, client.right, chooser, 1, grow), c.chosen[grow]) << "grown by " << grow;
                    for (int other : {0, 2})
                        EXPECT_EQ(FrameColour(pixels, client.right, chooser, other, grow), window)
                            << "picture " << other << " grown by " << grow;
                }
            }
            // A bitmap cannot be deleted while it is selected into a device context, so the old
            // one goes back first.
            SelectObject(memory, old);
            DeleteDC(memory);
            DeleteObject(picture);
            w.Press(IDCANCEL);
        });
    });
}

TEST_F(PrefsDialogTest, NotificationsFlipByClickAndSpaceAndOkWritesThem) {
    WriteModelProfile(kDefaults);
    Run([&](ModalDriver& driver, const bool&) {
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& w) {
            HWND list = ControlOf(w, kQtmNotifyList);
            // The rows are looked up once: flipping changes a row's image and text but not its
            // place.
            const int on = IndexOf(list, 12), off = IndexOf(list, 11), other = IndexOf(list, 501);
            // A click outside every item changes nothing.
            RECT client{};
            GetClientRect(list, &client);
            // Three pixels inside the lower right corner, still within the list but away from its
            // rows.
            PointAt(list, POINT{client.right - 3, client.bottom - 3});
            Click(w);
            // Rows 12 and 9 are on from the model's defaults, and the other two must still be off.
            for (int i = 0; i < 4; ++i) EXPECT_EQ(ItemImage(list, i), i == on || i == IndexOf(list, 9) ? 1 : 0);
            // A click on an item's label flips that item only.
            PointAtItem(list, off);
            Click(w);
            EXPECT_EQ(ItemImage(list, off), 1);
            EXPECT_EQ(ItemText(list, off, 1), L"On");
            EXPECT_EQ(ItemImage(list, on), 1);
            // Space flips the selected item.
            Select(list, on);
            // The pointer still rests on row 11, yet row 12 must flip: Space goes by the selection
            // and not by the pointer.
            PressSpace(w);
            EXPECT_EQ(ItemImage(list, on), 0);
            EXPECT_EQ(ItemText(list, on, 1), L"Off");
            EXPECT_EQ(ItemImage(list, other), 0);
            w.Press(IDOK);
        });
    });
    // Row 12 went from on to off and row 11 from off to on. Rows 9 and 501 were not touched and
    // keep the model's values.
    EXPECT_EQ(UserDword(NotifyKey(), L"012"), 0u);
    EXPECT_EQ(UserDword(NotifyKey(), L"011"), 1u);
    EXPECT_EQ(UserDword(NotifyKey(), L"009"), 1u);
    EXPECT_EQ(UserDword(NotifyKey(), L"501"), 0u);
}

TEST_F(PrefsDialogTest, TheIconSwitchedOnWithAPictureRegistersTheIconProgram) {
    // The icon starts off, so the first press of the box is what switches it on.
    WriteModelProfile("TrayIconEnable=0\r\n");
    CallLog log(L"QZ_STANDIN_LOG");
    const int result = Run([&](ModalDriver& driver, const bool&) {
        // The press is a step of its own so that the next step sees the dialog after it has
        // handled the click and filled the chooser.
        driver.Expect(ModalKind::kDialog, ModalDriver::Press(kQtmTrayEnable));
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& w) {
            HWND chooser = ControlOf(w, kQtmIconList);
            ASSERT_EQ(SendMessageW(chooser, LVM_GETITEMCOUNT, 0, 0), 3);
            // Three pictures at equal gaps.
            POINT at[3]{};
            for (int i = 0; i < 3; ++i) SendMessageW(chooser, LVM_GETITEMPOSITION, i, reinterpret_cast<LPARAM>(&at[i]));
            EXPECT_EQ(at[1].x - at[0].x, at[2].x - at[1].x);
            EXPECT_EQ(at[0].y, at[2].y);
            Select(chooser, 1);
            w.Press(IDOK);
        });
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(UserDword(Key(), L"TrayIconEnable"), 1u);
    EXPECT_EQ(UserDword(Key(), L"TrayIconSelected"), 1u);
    const std::wstring entry = RunValue();
    // Finding the text at position 0 means that the entry begins with it: the quoted program, then
    // /FU and the quoted argument file.
    EXPECT_EQ(entry.rfind(L"\"" + IconProgram() + L"\" /FU \"", 0), 0u) << Narrow(entry);
    EXPECT_NE(entry.find(L"\" /EF \"HKCU\""), std::wstring::npos) << Narrow(entry);
    // Kept for the second half: once the entry has been removed, the name of its file can no
    // longer be read from it.
    const std::wstring entryFile = ArgumentFileOf(entry);
    // The argument gives the length of the printer's name before the name itself, so a name of ten
    // characters is written as /P10 and then the name in quotes.
    EXPECT_NE(ArgumentText(entryFile).find(std::wstring(L"/P") + std::to_wstring(wcslen(kPrinter)) + L" \"" + kPrinter + L"\""),
              std::wstring::npos);
    // The icon program runs as a process of its own, so its line may reach the log only after the
    // preferences have returned.
    ASSERT_TRUE(log.WaitFor(kIconLog));
    const std::vector<std::string> starts = log.After(kIconLog);
    ASSERT_EQ(starts.size(), 1u);
    const std::wstring started = ArgumentText(ArgumentFileOf(Widen(starts[0])));
    // A start with /R is a removal, as the second half expects, so it must not appear when the
    // icon is registered.
    EXPECT_EQ(started.find(L"/R"), std::wstring::npos) << Narrow(started);

    // Switched off again: the entry and its file go, the program is told.
    Run([&](ModalDriver& driver, const bool&) {
        driver.Expect(ModalKind::kDialog, ModalDriver::Press(kQtmTrayEnable));
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& w) {
            EXPECT_EQ(SendMessageW(ControlOf(w, kQtmIconList), LVM_GETITEMCOUNT, 0, 0), 0);
            w.Press(IDOK);
        });
    });
    EXPECT_EQ(UserDword(Key(), L"TrayIconEnable"), 0u);
    EXPECT_EQ(RunValue(), L"(none)");
    EXPECT_FALSE(FileExists(entryFile));
    // The log still holds the start from the first half, so two lines are awaited and the second,
    // at index 1, is the removal.
    ASSERT_TRUE(log.WaitFor(kIconLog, 2));
    const std::wstring removal = ArgumentText(ArgumentFileOf(Widen(log.After(kIconLog)[1])));
    EXPECT_NE(removal.find(L"/R"), std::wstring::npos) << Narrow(removal);
}

TEST_F(PrefsDialogTest, TheDefaultsButtonChangesNothingUntilOk) {
    WriteModelProfile(kDefaults);
    const std::wstring key = Key();
    // The stored values are the opposite of the model's defaults: sound off, 12 off and 11 on.
    // That way each control checked below has to change when the button is pressed.
    SetUserDword(key, L"SoundNotifyEnable", 0);
    SetUserDword(NotifyKey(), L"012", 0);
    SetUserDword(NotifyKey(), L"011", 1);
    Run([&](ModalDriver& driver, const bool&) {
        driver.Expect(ModalKind::kDialog, ModalDriver::Press(kQtmDefaults));
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& w) {
            HWND list = ControlOf(w, kQtmNotifyList);
            EXPECT_TRUE(Checked(w, kQtmSound));
            EXPECT_EQ(ItemImage(list, IndexOf(list, 12)), 1);
            EXPECT_EQ(ItemImage(list, IndexOf(list, 11)), 0);
            w.Press(IDCANCEL);
        });
    });
    // Cancel follows the button, so the stored values must still be the opposite of what the
    // dialog showed last.
    EXPECT_EQ(UserDword(key, L"SoundNotifyEnable"), 0u);
    EXPECT_EQ(UserDword(NotifyKey(), L"012"), 0u);
    EXPECT_EQ(UserDword(NotifyKey(), L"011"), 1u);
}

TEST_F(PrefsDialogTest, WithoutSoundOfferedTheSoundBoxIsHiddenAndOkWritesItOff) {
    // The empty second argument leaves out the SOUND=1 line that offers sound.
    WriteModelProfile(kDefaults, "");
    // Stored as on, so the 0 at the end shows that OK wrote the value and did not just leave it
    // missing.
    SetUserDword(Key(), L"SoundNotifyEnable", 1);
    Run([&](ModalDriver& driver, const bool&) {
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& w) {
            EXPECT_FALSE(Shown(w, kQtmSound));
            EXPECT_FALSE(Shown(w, kQtmSoundIcon));
            // The icon's part stays visible, so it is the missing sound and not the whole form
            // that hides the sound controls.
            EXPECT_TRUE(Shown(w, kQtmTrayIcon));
            w.Press(IDOK);
        });
    });
    EXPECT_EQ(UserDword(Key(), L"SoundNotifyEnable"), 0u);
}

TEST_F(PrefsDialogTest, ASecondWindowForThePrinterClosesItselfAtOnce) {
    WriteModelProfile(kDefaults);
    // A plain window plays the part of preferences already open for this printer; the check only
    // hands its handle back to later callers.
    HWND first = CreateWindowExW(0, L"STATIC", L"first", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND other = nullptr;
    HANDLE map = nullptr;
    // Claims the printer's preferences slot. The map handle has to stay open as long as the claim
    // is to be seen by others.
    ASSERT_EQ(MultiExecuteCheck(kPrinter, Port().c_str(), kSlotPreferences, first, &other, &map), kSlotClaimed);
    // No driver is set up here, so nobody would press a button: the call can return only if the
    // second window closes itself. The result is the same 1 as after Cancel.
    const int result = StatusMonitorSetting(kPrinter, kDriver, Port().c_str(), kModel, Profile().c_str(),
                                            Resources().c_str());
    EXPECT_EQ(result, 1);
    EXPECT_EQ(RunValue(), L"(none)");
    // The first keeps its slot.
    HANDLE again = nullptr;
    // Claiming the slot once more must fail and give back the first window, which shows that the
    // closed second one did not clear or replace the entry.
    EXPECT_EQ(MultiExecuteCheck(kPrinter, Port().c_str(), kSlotPreferences, nullptr, &other, &again), kSlotTaken);
    EXPECT_EQ(other, first);
    if (again) CloseHandle(again);
    // The slot is cleared through the map, so this comes before the handle is closed.
    ClearMapPrinter(map, kPrinter, Port().c_str(), kSlotPreferences);
    if (map) CloseHandle(map);
    DestroyWindow(first);
}

TEST_F(PrefsDialogTest, AResourceLibraryThatDoesNotLoadIsToldAndNothingChanges) {
    const int result = Run(
        [&](ModalDriver& driver, const bool&) {
            // The message box takes the place of the dialog, so no dialog step is queued. If one
            // opened after all, the driver's report would show it.
            driver.Expect(ModalKind::kMessageBox, [&](ModalWindow& w) {
                EXPECT_EQ(w.text, L"Cannot link Resource Dll");
                EXPECT_EQ(w.caption, L"VEXOR Device Watch");
                w.Close();
            });
        },
        ProgramFolderFile(L"QZNOSUCH.DLL"));
    EXPECT_EQ(result, -1);
    EXPECT_EQ(RunValue(), L"(none)");
}

// Help: the button, F1 on an item and on a button, and the context menu's
// "What's This?", through the shell's help calls (logged, not made).
TEST_F(PrefsDialogTest, HelpGoesToTheItemsTopicsOfCompiledHelpElseToWinHelp) {
    // The lines are pieces of text that must each turn up in the log at least once. Their order
    // and any further lines are not checked.
    struct Case {
        const char* what;
        std::string language;
        std::vector<std::string> lines;
    } cases[] = {
        {"compiled help", "SOUND=1\r\nHelpFile=QZHELP.CHM\r\n",
         {"htmlhelp", "command=0xF data=0x3000", "QZHELP.CHM::HTML\\0X3005.htm>QtmHH_Context", "command=0x11",
          "QZHELP.CHM::HTML\\0X3010.htm>QtmHH_Context"}},
        {"no help file", "SOUND=1\r\n", {"winhelp", "command=0x1 data=0x3000", "command=0xC", "command=0xA"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteModelProfile(kDefaults, c.language);
        CallLog log(L"QZ_SHELL_LOG");
        Run([&](ModalDriver& driver, const bool&) {
            driver.Expect(ModalKind::kDialog, [&](ModalWindow& w) {
                // The Help button leaves the dialog open, so the next step goes on with the same
                // window.
                w.Press(kQtmHelp);
            });
            driver.Expect(ModalKind::kDialog, [&](ModalWindow& w) {
                // F1 on the notification list, then on OK.
                HELPINFO help{sizeof help, HELPINFO_WINDOW, kQtmNotifyList, w.Control(kQtmNotifyList), 0, {}};
                SendMessageW(w.window, WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
                RECT ok{};
                GetWindowRect(w.Control(IDOK), &ok);
                // For a button the middle of its rectangle is passed as the mouse position.
                // GetWindowRect already gives the screen coordinates that HELPINFO uses.
                help = {sizeof help, HELPINFO_WINDOW, IDOK, w.Control(IDOK), 0, {(ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2}};
                SendMessageW(w.window, WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
                // The context menu over the icon chooser.
                RECT chooser{};
                GetWindowRect(w.Control(kQtmIconList), &chooser);
                // Posted and not sent: the menu runs its own message loop, and a sent message
                // would keep this step from ending before the driver could reach the menu step.
                PostMessageW(w.window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(w.Control(kQtmIconList)),
                             MAKELPARAM(chooser.left + 2, chooser.top + 2));
            });
            // Only with compiled help does the dialog show a menu itself. In the other case the
            // context menu request goes to WinHelp, so waiting for a menu would leave a step
            // undone.
            if (c.language.find("CHM") != std::string::npos)
                driver.Expect(ModalKind::kMenu, [](ModalWindow& menu) {
                    EXPECT_EQ(menu.items.size(), 1u);
                    menu.ChooseItem(0);
                });
            driver.Expect(ModalKind::kDialog, ModalDriver::Press(IDCANCEL));
        });
        for (const std::string& line : c.lines) EXPECT_GT(log.Count(line), 0) << line;
    }
}

// ---------------------------------------------------------------- the second form

class OrderingFormTest : public PrefsDialogTest {
protected:
    void SetUp() override {
        PrefsDialogTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so without this check
        // the set-up would go on with a broken fixture.
        if (HasFatalFailure()) return;
        // A setup value naming a module that exists is what selects the second form, as the first
        // test below checks case by case.
        WriteSetup({Driver("SMRT_TARVIN", ProgramFolderFile(kOrderService))});
        WriteModelProfile(kDefaults);
    }
};

TEST_F(OrderingFormTest, TheFormFollowsTheOrderingServicesSetupData) {
    struct Case {
        const char* what;
        std::vector<Value> values;
        std::string model;
        bool second;
    } cases[] = {
        {"the service's module", {Driver("SMRT_TARVIN", ProgramFolderFile(kOrderService))}, "", true},
        {"a module that is not there", {Driver("SMRT_TARVIN", ProgramFolderFile(L"QZNOSUCH.DLL"))}, "", false},
        {"a site number", {}, "TarvinJpSiteNum=3\r\n", true},
        {"neither", {}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces the setup data written by the fixture, so that only the case's own values
        // decide.
        WriteSetup(c.values);
        WriteModelProfile(kDefaults + c.model);
        bool second = false;
        Run([&](ModalDriver& driver, const bool&) {
            driver.Expect(ModalKind::kDialog, [&](ModalWindow& w) {
                // Asks whether the control exists and not whether it is shown, because the second
                // form can contain this box and still hide it.
                second = ControlOf(w, kQtmIoPopup) != nullptr;
                w.Press(IDCANCEL);
            });
        });
        EXPECT_EQ(second, c.second);
    }
}

TEST_F(OrderingFormTest, WithoutTheOrderingKeyItsBoxesAreHiddenAndItsValuesUntouched) {
    Run([&](ModalDriver& driver, const bool&) {
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& w) {
            // The fixture stores no EnablePopup for the ordering key, which is why these two boxes
            // are hidden. The package check box does not depend on that key and stays visible.
            EXPECT_FALSE(Shown(w, kQtmIoPopup));
            EXPECT_FALSE(Shown(w, kQtmBanner));
            EXPECT_TRUE(Shown(w, kQtmEnvCheck));
            w.Press(IDOK);
        });
    });
    // UserDword gives -1 for a missing value, so OK has created none of the three.
    for (const wchar_t* name : {L"IoEnablePopup", L"TN_GetBanner", L"TN_ShowPromotionDlg"})
        EXPECT_EQ(UserDword(Key(), name), static_cast<DWORD>(-1)) << Narrow(name);
}

// The package check box shows the user's EnvCheck and OK writes the box
// back; without the user's key and the machine's it shows checked, and OK
// writes nothing and makes no key.
TEST_F(OrderingFormTest, ThePackageCheckBoxFollowsTheUsersEnvCheck) {
    // The machine's key also counts for what the box shows, so it is removed to make the last case
    // really one without either key.
    const std::wstring machineKey = std::wstring(L"software\\VEXOR\\") + kDriver + L" IC_JP";
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, machineKey.c_str());
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, machineKey.c_str());
    // The same number UserDword gives for a missing value, so it can stand in the table both for
    // nothing stored and for nothing written.
    constexpr DWORD kNone = static_cast<DWORD>(-1);
    const struct {
        const char* what;
        DWORD stored;  // kNone: no IC_JP key of the user's
        bool checked;
        bool press;
        DWORD after;
    } cases[] = {
        {"stored 0, pressed", 0, false, true, 1},
        {"stored 1, pressed", 1, true, true, 0},
        {"neither key", kNone, true, false, kNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteUserTree(kTree);
        const std::wstring check = Key() + L"\\IC_JP";
        if (c.stored != kNone) SetUserDword(check, L"EnvCheck", c.stored);
        Run([&](ModalDriver& driver, const bool&) {
            driver.Expect(ModalKind::kDialog, [&](ModalWindow& w) {
                EXPECT_TRUE(Shown(w, kQtmEnvCheck));
                // In the last case nothing is stored, and the box must then show checked.
                EXPECT_EQ(Checked(w, kQtmEnvCheck), c.checked);
                if (c.press) w.Press(kQtmEnvCheck);
            });
            // The second step presses OK on the same dialog, whether or not the first one changed
            // the box.
            driver.Expect(ModalKind::kDialog, ModalDriver::Press(IDOK));
        });
        EXPECT_EQ(UserDword(check, L"EnvCheck"), c.after);
        if (c.stored == kNone) {
            HKEY made = nullptr;
            // A missing value reads the same whether or not its key exists, so the key itself is
            // opened to show that OK did not create it.
            EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, check.c_str(), 0, KEY_READ, &made), ERROR_SUCCESS)
                << "no key made";
            if (made) RegCloseKey(made);
        }
    }
}

TEST_F(OrderingFormTest, TheBannerAndPromotionValuesFollowTheirRules) {
    // In the third case the click takes the banner from 1 to 0 and the stored promotion 2
    // disappears, read back as -1. In the fourth the click takes the banner from 0 to 1, which
    // would set a promotion of 2 to 0, but a stored 1 stays 1.
    struct Case {
        const char* what;
        DWORD banner;         // stored TN_GetBanner
        DWORD promotion;      // stored TN_ShowPromotionDlg, -1 none
        bool clickBanner;
        bool bannerEnabled;
        DWORD bannerAfter;
        DWORD promotionAfter;
    } cases[] = {
        {"a banner value of 5 is left alone", 5, 1, false, false, 5, 1},
        {"the banner on sets the promotion to 0", 1, 2, false, true, 1, 0},
        {"the banner off deletes the promotion", 1, 2, true, true, 0, static_cast<DWORD>(-1)},
        {"a promotion of 1 is never changed", 0, 1, true, true, 1, 1},
    };
    // Makes the popup and banner boxes visible. It is set once for all cases and has to outlast
    // the DeleteUserTree at the start of each.
    OrderingPrinter::SetOrderingNumber(L"EnablePopup", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteUserTree(kTree);
        const std::wstring key = Key();
        SetUserDword(key, L"TN_GetBanner", c.banner);
        if (c.promotion != static_cast<DWORD>(-1)) SetUserDword(key, L"TN_ShowPromotionDlg", c.promotion);
        Run([&](ModalDriver& driver, const bool&) {
            driver.Expect(ModalKind::kDialog, [&](ModalWindow& w) {
                EXPECT_TRUE(Shown(w, kQtmIoPopup));
                EXPECT_TRUE(Checked(w, kQtmIoPopup)) << "the ordering key's EnablePopup";
                // A stored banner value other than 0 and 1 disables the box, as in the first case
                // with 5, and OK then leaves that value as it was.
                EXPECT_EQ(IsWindowEnabled(ControlOf(w, kQtmBanner)) != FALSE, c.bannerEnabled);
                if (c.clickBanner) w.Press(kQtmBanner);
            });
            driver.Expect(ModalKind::kDialog, ModalDriver::Press(IDOK));
        });
        // This value was not stored beforehand: OK writes it from the checked box, which took its
        // state from the ordering key.
        EXPECT_EQ(UserDword(key, L"IoEnablePopup"), 1u);
        EXPECT_EQ(UserDword(key, L"TN_GetBanner"), c.bannerAfter);
        EXPECT_EQ(UserDword(key, L"TN_ShowPromotionDlg"), c.promotionAfter);
    }
}

}  // namespace
