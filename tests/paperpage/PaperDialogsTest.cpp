// The paper page's sub-dialogs: the user paper size dialog with its names,
// units, limits, full table, saved sizes picked again and deleted, what
// the user custom file did not take told, and the file changed or damaged
// by others; the output paper and the source settings dialogs; Cancel in
// each puts the record back; right-click help over the page and its
// dialogs.
#include <gtest/gtest.h>
#include <windows.h>

#include <prsht.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "PaperSheetSupport.h"
#include "UpDownArrow.h"
#include "SheetTestSupport.h"
#include "base/Owners.h"
#include "modeldata/CfgDat.h"
#include "modeldata/Ucf.h"
#include "pages/PaperDialogs.h"
#include "pages/PaperPage.h"
#include "settings/Data.h"
#include "sheets/HelpLink.h"
#include "sheets/PageFramework.h"
#include "tests/common/RefusedWrites.h"

namespace {

// The demo sheet feeder's limits of the custom size, in 0.1 mm and in
// 0.01 inch.
constexpr int kWidthMm[2] = {890, 2159}, kLengthMm[2] = {1270, 11176};

// Selects the user-defined entry at 210 x 297 mm. Index 5 is the last of the demo's six built-in
// papers counted from 0, and unit 1 makes the size count in 0.1 mm, so 2100 and 2970 are A4.
void UserDefinedA4(CDevMode& d) {
    d.SetPaperSize(kCustomPaperId);
    d.SetPaperIndex(5);
    d.SetUnit(1);
    const int size[2] = {2100, 2970};
    d.SetFreeSize(size);
}

// Reads the names in table order. Reset comes first so that papers saved or deleted through
// another settings object are seen too; several tests check the file through an object that did
// not do the writing.
std::vector<std::wstring> SavedNames(CData& data) {
    data.Reset();
    std::vector<std::wstring> names;
    int count = 0;
    data.GetPaperCount(&count);
    for (int r = 0; r < count; ++r) {
        // The buffer is zeroed for each paper, so a name that cannot be fetched shows up as an
        // empty string in the result instead of repeating the one before.
        wchar_t name[65] = {};
        data.GetUserPaperName(r, name, 65);
        names.emplace_back(name);
    }
    return names;
}

std::wstring UcfPath(CData& data) {
    wchar_t path[MAX_PATH] = {};
    data.Flnx().GetUcfFilePath(path, MAX_PATH, nullptr);
    return path;
}

// Returns the file's bytes, or an empty vector when it cannot be opened. The open shares reading
// only, so it fails while someone holds the file for writing or holds it without sharing; callers
// must let such handles go first.
std::vector<BYTE> ReadFile(const std::wstring& path) {
    std::vector<BYTE> bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    // The leading colons are needed: inside this namespace the plain name finds this helper, which
    // hides the system's function.
    if (!bytes.empty()) ::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(file);
    // Cuts the buffer to what was really read, so a short or failed read does not leave zero bytes
    // that look like file content.
    bytes.resize(read);
    return bytes;
}

// Replaces the whole file; an empty vector leaves a file of length zero. A failed open is a fatal
// failure that ends only this helper, and the calling test goes on.
void WriteFile(const std::wstring& path, const std::vector<BYTE>& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    if (!bytes.empty()) ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// A user paper record as a caller asks for it: 100 x 150 mm.
std::vector<BYTE> Request(const wchar_t* name) {
    // The zero fill matters twice: the fields not set below stay 0, and the name, copied without
    // its terminator, is ended by the zeros behind it.
    std::vector<BYTE> request(kUserPaperSize, 0);
    const short unit = 1;
    const int size[2] = {1000, 1500};
    // The record holds the unit at byte 4, width and length as two ints from byte 8, and the name
    // from byte 64. Unit 1 counts in 0.1 mm, so 1000 and 1500 are 100 x 150 mm.
    std::memcpy(request.data() + 4, &unit, sizeof unit);
    std::memcpy(request.data() + 8, size, sizeof size);
    std::memcpy(request.data() + 64, name, wcslen(name) * sizeof(wchar_t));
    return request;
}

// The user paper dialog over the sheet's settings, its steps given.
INT_PTR RunUserPaperDialog(PaperSheet& sheet, const std::function<void(ModalDriver&)>& steps) {
    ModalDriver driver;
    // The steps must be registered before the dialog starts, because RunDialog does not return
    // until the dialog has closed. They get the driver itself, so a step may add further
    // expectations while the dialog is open.
    steps(driver);
    const INT_PTR result = sheet.RunDialog(UserPaperSizeDlgProc, kUserPaperTemplate);
    // A dialog or message box that was expected and never came leaves the driver unfinished, and
    // that fails here even if the checks inside the steps passed.
    EXPECT_TRUE(driver.Done()) << driver.Report();
    return result;
}

}  // namespace

TEST(UserPaperDialog, SavedSizeIsPickedAgainAfterReopeningTheSheetAndDeleted) {
    // The file lives across both sheets; each sheet's settings object
    // reads it on its own.
    Settings holder = SettingsFor(kBase);
    FreshUserFile file(*holder);
    // Carries the settings of the first sheet to the second as raw bytes, the way a program keeps
    // them between two openings.
    std::vector<BYTE> applied;
    {
        // The inner block ends the first sheet and its settings object before the second is made,
        // so the second can know the saved paper only from the file and the copied bytes.
        PaperSheet sheet(kBase);
        CData& data = sheet.data();
        ModalDriver driver;
        driver
            .Expect(ModalKind::kSheet,
                    [&](ModalWindow& window) {
                        HWND page = window.Page();
                        const std::vector<std::wstring> names = Entries(page, kPaperList);
                        ASSERT_EQ(names.back(), DemoText(256));
                        // Choosing the user-defined entry opens the size dialog inside this call.
                        // The next expectation answers that dialog, and only then does this step
                        // go on, so the checks below already see the saved paper.
                        Choose(page, kPaperList, static_cast<int>(names.size()) - 1);
                        EXPECT_EQ(Text(page, kPaperList), L"Postcard");
                        // The six built-in papers have the indexes 0 to 5, so the first saved
                        // paper follows at 6.
                        EXPECT_EQ(data.GetPaperIndex(), 6);  // the built-in count + 0
                        window.Press(IDOK);
                    })
            .Expect(ModalKind::kDialog, [](ModalWindow& dialog) {
                // The paper was A4: the unit is the user's, 0.01 inch.
                EXPECT_TRUE(IsChecked(dialog.window, kUserPaperInches));
                TypeText(dialog.window, kUserPaperName, L"Postcard");
                // In 0.01 inch, 394 x 583 is about 100 x 148 mm, which lies inside the feeder's
                // limits of 350 to 850 and 500 to 4400.
                TypeText(dialog.window, kUserPaperWidth, L"394");
                TypeText(dialog.window, kUserPaperLength, L"583");
                Click(dialog.window, kUserPaperSave);
                EXPECT_EQ(Entries(dialog.window, kUserPaperNames),
                          (std::vector<std::wstring>{DemoText(256), L"Postcard"}));
                EXPECT_EQ(Selection(dialog.window, kUserPaperNames), 1);
                dialog.Press(IDOK);
            });
        sheet.Run(driver);
        // The copy is taken after Run has returned, when OK has been handled, and while the sheet
        // that owns the memory still exists.
        applied.assign(sheet.session.devMode, sheet.session.devMode + kDevModeSnapshotBytes);
    }
    EXPECT_EQ(SavedNames(*holder), std::vector<std::wstring>{L"Postcard"});

    // Overwrites the fresh settings with the bytes kept from the first sheet, so the second one
    // opens on the saved paper.
    PaperSheet again(kBase, [&](CDevMode& d) { std::memcpy(d.GetWholeDevMode(), applied.data(), applied.size()); });
    CData& data = again.data();
    ModalDriver driver;
    driver
        .Expect(ModalKind::kSheet,
                [&](ModalWindow& window) {
                    HWND page = window.Page();
                    EXPECT_EQ(Text(page, kPaperList), L"Postcard");
                    EXPECT_EQ(data.GetPaperSize(), kFirstUserId);
                    const std::vector<std::wstring> names = Entries(page, kPaperList);
                    // With one saved paper the user-defined entry is no longer the last but the
                    // last but one. The check is fatal because the choice below relies on that
                    // position.
                    ASSERT_EQ(names[names.size() - 2], DemoText(256));
                    // The call again contains the whole dialog. Postcard is deleted during it, so
                    // afterwards the page's list is one entry shorter than the copy in names.
                    Choose(page, kPaperList, static_cast<int>(names.size()) - 2);
                    EXPECT_EQ(data.GetPaperSize(), kCustomPaperId);
                    EXPECT_EQ(Text(page, kPaperList), DemoText(256));
                    EXPECT_EQ(Entries(page, kPaperList).size(), names.size() - 1);
                    window.Press(IDCANCEL);
                })
        .Expect(ModalKind::kDialog,
                [](ModalWindow& dialog) {
                    Choose(dialog.window, kUserPaperNames, 1);
                    EXPECT_EQ(Text(dialog.window, kUserPaperName), L"Postcard");
                    EXPECT_EQ(Text(dialog.window, kUserPaperWidth), L"394");
                    // Delete asks first. The message box therefore has its own step, and the same
                    // dialog is expected a second time to check what the deletion left in it.
                    dialog.Press(kUserPaperDelete);
                })
        .Expect(ModalKind::kMessageBox,
                [](ModalWindow& box) {
                    EXPECT_EQ(box.text, DemoText(8019));
                    EXPECT_EQ(box.style & MB_TYPEMASK, static_cast<UINT>(MB_OKCANCEL));
                    box.Press(IDOK);
                })
        .Expect(ModalKind::kDialog, [](ModalWindow& dialog) {
            EXPECT_EQ(Entries(dialog.window, kUserPaperNames), std::vector<std::wstring>{DemoText(256)});
            EXPECT_EQ(Text(dialog.window, kUserPaperName), DemoText(256));
            EXPECT_FALSE(IsEnabled(dialog.window, kUserPaperDelete));
            dialog.Press(IDOK);
        });
    again.Run(driver);
    // The sheet was closed with Cancel and the paper is gone all the same: deleting writes to the
    // user file at once and is not part of what Cancel takes back.
    EXPECT_TRUE(SavedNames(*holder).empty());
}

TEST(UserPaperDialog, NameRules) {
    PaperSheet sheet(kBase, UserDefinedA4);
    FreshUserFile file(sheet.data());
    // Gives the list one saved paper, at entry 1 behind the user-defined entry, for the row that
    // types its exact name.
    file.AddPaper(L"Saved", 1, 1000, 1500);
    RunUserPaperDialog(sheet, [](ModalDriver& driver) {
        driver.Expect(ModalKind::kDialog, [](ModalWindow& dialog) {
            HWND w = dialog.window;
            EXPECT_EQ(Text(w, kUserPaperName), DemoText(256));
            EXPECT_TRUE(IsEnabled(w, IDOK));
            EXPECT_FALSE(IsEnabled(w, kUserPaperSave) || IsEnabled(w, kUserPaperDelete));
            // Each row gives the text typed, the text then shown, whether Save, Delete and OK are
            // enabled, and the list entry selected, with -1 for none. The comparison with saved
            // names minds case: "Saved" selects entry 1 and enables Delete, while "saved" counts
            // as a new name that can only be saved.
            const struct {
                const wchar_t* typed;
                const wchar_t* shown;
                bool save, remove, ok;
                int selected;
            } cases[] = {
                // 30 characters are cut to 24, the caret at their end.
                {L"abcdefghijklmnopqrstuvwxyz1234", L"abcdefghijklmnopqrstuvwx", true, false, false, -1},
                // A built-in paper's name, trailing spaces or not.
                {L"A4 210 x 297 mm", L"A4 210 x 297 mm", false, false, false, -1},
                {L"A4 210 x 297 mm  ", L"A4 210 x 297 mm  ", false, false, false, -1},
                // A saved name chooses its record.
                {L"Saved", L"Saved", true, true, false, 1},
                {L"saved", L"saved", true, false, false, -1},
                {L"   ", L"   ", false, false, false, -1},
            };
            // The rows share one dialog and run in order, so a row also proves that the one before
            // it left nothing behind: after "Saved" has selected entry 1, "saved" must clear the
            // selection and disable Delete again.
            for (const auto& c : cases) {
                TypeText(w, kUserPaperName, c.typed);
                EXPECT_EQ(Text(w, kUserPaperName), c.shown);
                EXPECT_EQ(IsEnabled(w, kUserPaperSave), c.save) << Text(w, kUserPaperName);
                EXPECT_EQ(IsEnabled(w, kUserPaperDelete), c.remove) << Text(w, kUserPaperName);
                EXPECT_EQ(IsEnabled(w, IDOK), c.ok) << Text(w, kUserPaperName);
                EXPECT_EQ(Selection(w, kUserPaperNames), c.selected) << Text(w, kUserPaperName);
            }
            // The long name is typed once more because the last row left only spaces in the edit.
            // Equal start and end mean a caret without a selection, and 24 puts it right behind
            // the last character kept.
            TypeText(w, kUserPaperName, L"abcdefghijklmnopqrstuvwxyz1234");
            DWORD start = 0, end = 0;
            SendDlgItemMessageW(w, kUserPaperName, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                                reinterpret_cast<LPARAM>(&end));
            EXPECT_EQ(start, 24u);
            EXPECT_EQ(end, 24u);
            dialog.Press(IDCANCEL);
        });
    });
}

namespace {

// What the list draws for an entry, into a bitmap of its own: whether a
// pixel of the colour shows.
bool DrawnWith(HWND dialog, int entry, COLORREF colour) {
    HWND list = GetDlgItem(dialog, kUserPaperNames);
    HDC screen = GetDC(list);
    HDC dc = CreateCompatibleDC(screen);
    // The bitmap is made from the list's own device context. A new memory context holds a
    // monochrome bitmap, and one made to match it could not hold the grey looked for.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 24);
    ReleaseDC(list, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // A new device context starts with the system font, so the list's font is selected to have the
    // text drawn as the list shows it. The font belongs to the control and is not deleted here.
    SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0)));
    // The item state stays 0, neither selected nor focused, so the entry is drawn in its normal
    // colours and not in those of a selection.
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    item.CtlID = kUserPaperNames;
    item.itemID = static_cast<UINT>(entry);
    item.itemAction = ODA_DRAWENTIRE;
    item.hwndItem = list;
    item.hDC = dc;
    item.rcItem = {0, 0, 200, 24};
    SendMessageW(dialog, WM_DRAWITEM, kUserPaperNames, reinterpret_cast<LPARAM>(&item));
    bool found = false;
    // Both loops stop at the first pixel that matches exactly. A near shade does not count, so the
    // colour asked for has to be the very one the dialog draws with.
    for (int y = 0; y < 24 && !found; ++y)
        for (int x = 0; x < 200 && !found; ++x) found = GetPixel(dc, x, y) == colour;
    // The old bitmap goes back first, since a bitmap still selected into a device context cannot
    // be deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return found;
}

}  // namespace

// A saved paper the current source cannot take (wider than the sheet
// feeder's 215.9 mm) is drawn grey, shows the notice, and cannot be chosen:
// the list steps back to the last entry accepted, or to the user-defined
// entry when none was.
TEST(UserPaperDialog, APaperTheSourceCannotTakeIsNotChosen) {
    PaperSheet sheet(kBase, UserDefinedA4);
    FreshUserFile file(sheet.data());
    file.AddPaper(L"Fits", 1, 1000, 1500);
    // 3000 in 0.1 mm is 300 mm, beyond the feeder's 2159. "Fits" with 1000 x 1500 lies inside both
    // ranges, so the list has one paper of each kind.
    file.AddPaper(L"Wide", 1, 3000, 4000);
    RunUserPaperDialog(sheet, [](ModalDriver& driver) {
        driver.Expect(ModalKind::kDialog, [](ModalWindow& dialog) {
            HWND w = dialog.window;
            ASSERT_EQ(Entries(w, kUserPaperNames), (std::vector<std::wstring>{DemoText(256), L"Fits", L"Wide"}));
            // Makes the list paint before the call returns, so the notice is checked after the
            // entries have been drawn and not before some later paint message.
            RedrawWindow(GetDlgItem(w, kUserPaperNames), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            EXPECT_TRUE(IsShown(w, kUserPaperUnusableNote));
            const COLORREF grey = RGB(0xD2, 0xD2, 0xD2), text = GetSysColor(COLOR_WINDOWTEXT);
            // Each entry is tested for both colours, so an entry that is drawn with the two mixed
            // fails as well as one in the wrong colour.
            EXPECT_TRUE(DrawnWith(w, 2, grey));
            EXPECT_FALSE(DrawnWith(w, 2, text));
            EXPECT_TRUE(DrawnWith(w, 1, text));
            EXPECT_FALSE(DrawnWith(w, 1, grey));

            // The refused paper is chosen twice, once before and once after a good one, because
            // the entry the list returns to differs: 0 at first, then 1.
            Choose(w, kUserPaperNames, 2);
            EXPECT_EQ(Selection(w, kUserPaperNames), 0) << "nothing accepted before: the user-defined entry";
            EXPECT_EQ(Text(w, kUserPaperName), DemoText(256));
            Choose(w, kUserPaperNames, 1);
            EXPECT_EQ(Selection(w, kUserPaperNames), 1);
            EXPECT_EQ(Text(w, kUserPaperName), L"Fits");
            Choose(w, kUserPaperNames, 2);
            EXPECT_EQ(Selection(w, kUserPaperNames), 1) << "back to the paper accepted last";
            EXPECT_EQ(Text(w, kUserPaperName), L"Fits");
            // The return restores more than the selection: the width is again that of "Fits", not
            // the 3000 of the refused paper, and Delete again applies to a saved paper.
            EXPECT_EQ(Text(w, kUserPaperWidth), L"1000");
            EXPECT_TRUE(IsEnabled(w, kUserPaperDelete));
            dialog.Press(IDCANCEL);
        });
    });
}

TEST(UserPaperDialog, UnitSwitchConvertsAndCancelPutsTheRecordBack) {
    PaperSheet sheet(kBase, UserDefinedA4);
    FreshUserFile file(sheet.data());
    CData& data = sheet.data();
    // The record as the settings model leaves it with the user-defined size.
    data.SetPaperSize(kCustomPaperId);
    // Taken after the size has been set, so the comparison at the end covers just what the dialog
    // does to the record.
    const std::vector<BYTE> before = RecordOf(data);
    const INT_PTR result = RunUserPaperDialog(sheet, [&](ModalDriver& driver) {
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& dialog) {
            HWND w = dialog.window;
            EXPECT_TRUE(IsChecked(w, kUserPaperMillimetres));
            EXPECT_EQ(Text(w, kUserPaperWidthRange), L"[  890 ...  2159]");
            EXPECT_EQ(Text(w, kUserPaperLengthRange), L"[ 1270 ... 11176]");
            // Sizes and limits convert with rounding to the nearest unit: 2100 / 2.54 = 826.8
            // gives 827, 2970 / 2.54 = 1169.3 gives 1169, and the lower width limit 890 / 2.54 =
            // 350.4 gives 350.
            Click(w, kUserPaperInches);
            EXPECT_EQ(Text(w, kUserPaperWidth), L"827");
            EXPECT_EQ(Text(w, kUserPaperLength), L"1169");
            EXPECT_EQ(Text(w, kUserPaperWidthRange), L"[  350 ...   850]");
            EXPECT_EQ(Text(w, kUserPaperLengthRange), L"[  500 ...  4400]");
            EXPECT_EQ(data.GetUnit(), 2);
            // Going back does not restore the first numbers, since the rounded values are
            // converted: 827 x 2.54 = 2100.6 gives 2101, and 1169 x 2.54 = 2969.3 gives 2969.
            Click(w, kUserPaperMillimetres);
            EXPECT_EQ(Text(w, kUserPaperWidth), L"2101");
            EXPECT_EQ(Text(w, kUserPaperLength), L"2969");
            // Inches are left on when Cancel is pressed, so the record differs from the copy in
            // its unit at that moment and Cancel has something to put back.
            Click(w, kUserPaperInches);
            dialog.Press(IDCANCEL);
        });
    });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(RecordOf(data), before);
    // The dialog must leave no snapshot behind in the state the sheet's dialogs share.
    EXPECT_EQ(sheet.shared.colorSnapshot, nullptr);
}

TEST(UserPaperDialog, SizesOutsideTheLimitsAreCorrectedAndKeepTheDialogOpen) {
    PaperSheet sheet(kBase, UserDefinedA4);
    FreshUserFile file(sheet.data());
    CData& data = sheet.data();
    const INT_PTR result = RunUserPaperDialog(sheet, [&](ModalDriver& driver) {
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& dialog) {
            HWND w = dialog.window;
            // A width that is empty or not a number becomes the upper limit, 2159. A number
            // outside the range moves to the nearer limit: 100 and -5 become 890, 99999 becomes
            // 11176, and 1269 becomes 1270.
            const struct {
                int edit;
                const wchar_t* typed;
                const wchar_t* corrected;
            } cases[] = {{kUserPaperWidth, L"", L"2159"},        {kUserPaperWidth, L"x1", L"2159"},
                         {kUserPaperWidth, L"100", L"890"},      {kUserPaperWidth, L"-5", L"890"},
                         {kUserPaperLength, L"99999", L"11176"}, {kUserPaperLength, L"1269", L"1270"}};
            for (const auto& c : cases) {
                // Both sizes are made valid before each row, so the value typed next is the only
                // one OK can object to.
                TypeText(w, kUserPaperWidth, L"1000");
                TypeText(w, kUserPaperLength, L"1500");
                TypeText(w, c.edit, c.typed);
                Click(w, IDOK);
                // This check is fatal because a dialog that had closed would leave the rest of the
                // step working on a window that no longer exists.
                ASSERT_TRUE(IsWindow(w)) << c.typed;
                EXPECT_EQ(Text(w, c.edit), c.corrected) << c.typed;
            }
            // The arrows stay within the limits.
            TypeText(w, kUserPaperWidth, L"2159");
            PressArrow(w, kUserPaperWidthStep, true);
            EXPECT_EQ(Text(w, kUserPaperWidth), L"2159");
            PressArrow(w, kUserPaperWidthStep, false);
            EXPECT_EQ(Text(w, kUserPaperWidth), L"2158");
            TypeText(w, kUserPaperLength, L"1270");
            PressArrow(w, kUserPaperLengthStep, false);
            EXPECT_EQ(Text(w, kUserPaperLength), L"1270");
            PressArrow(w, kUserPaperLengthStep, true);
            EXPECT_EQ(Text(w, kUserPaperLength), L"1271");
            // The arrows left valid sizes. The length gets a value of its own here, so that the
            // record read after OK shows both numbers were taken: 2158 from the arrow and 1500
            // from the edit.
            TypeText(w, kUserPaperLength, L"1500");
            dialog.Press(IDOK);
        });
    });
    // OK gives -1 just as Cancel does in the unit test above, so the result does not tell them
    // apart; the sizes in the record do.
    EXPECT_EQ(result, -1);
    EXPECT_EQ(data.GetFreeWidth(), 2158);
    EXPECT_EQ(data.GetFreeLength(), 1500);
}

TEST(UserPaperDialog, AFullTableRefusesNewNamesButReplacesSavedOnes) {
    PaperSheet sheet(kBase, UserDefinedA4);
    FreshUserFile file(sheet.data());
    CData& data = sheet.data();
    int capacity = 0;
    data.GetItemCountE(&capacity);
    // The steps below count on eight places: the loop fills them, and later exactly eight names
    // are expected. A table of another size stops the test here.
    ASSERT_EQ(capacity, 8);
    for (int n = 1; n <= capacity; ++n) file.AddPaper((L"Paper " + std::to_wstring(n)).c_str(), 1, 1000, 1500);
    RunUserPaperDialog(sheet, [&](ModalDriver& driver) {
        // One dialog step raises three message boxes. They are expected in the order of the
        // clicks: the refusal of the new name, the question answered with Cancel, and the question
        // answered with OK.
        driver
            .Expect(ModalKind::kDialog,
                    [&](ModalWindow& dialog) {
                        HWND w = dialog.window;
                        TypeText(w, kUserPaperName, L"One more");
                        Click(w, kUserPaperSave);  // refused: message 8
                        TypeText(w, kUserPaperName, L"Paper 3");
                        TypeText(w, kUserPaperWidth, L"1200");
                        // The name is entered again after the width, and the 1200 has to survive
                        // that: the size read from the table at the end is the one typed here.
                        TypeText(w, kUserPaperName, L"Paper 3");
                        Click(w, kUserPaperSave);  // asked and not replaced
                        Click(w, kUserPaperSave);  // asked and replaced
                        // Entry 0 is the user-defined size, so "Paper 3" is entry 3 in this list,
                        // while in the saved table, counted from 0, it is record 2.
                        EXPECT_EQ(Selection(w, kUserPaperNames), 3);
                        dialog.Press(IDCANCEL);
                    })
            .Expect(ModalKind::kMessageBox,
                    [](ModalWindow& box) {
                        EXPECT_EQ(box.text, DemoText(8029));
                        box.Press(IDOK);
                    })
            .Expect(ModalKind::kMessageBox,
                    [](ModalWindow& box) {
                        EXPECT_EQ(box.text, DemoText(8030));
                        EXPECT_EQ(box.style & MB_TYPEMASK, static_cast<UINT>(MB_OKCANCEL));
                        box.Press(IDCANCEL);
                    })
            .Expect(ModalKind::kMessageBox, ModalDriver::Press(IDOK));
    });
    // The replaced paper took no new place, and the dialog's Cancel did not undo the saving: still
    // eight papers, one of them now 1200 wide.
    EXPECT_EQ(SavedNames(data).size(), 8u);
    int size[2] = {};
    data.GetUserPaperExtent(2, size, sizeof size);
    EXPECT_EQ(size[0], 1200);
}

// Every answer of the user file but "done" is told, and the dialog stays as
// the user left it: a size not saved keeps its name and sizes with Save
// enabled and the list as it was, a paper not deleted stays listed. A
// paper another writer deleted meanwhile is gone from the list as well.
TEST(UserPaperDialog, WhatTheFileDidNotTakeIsTold) {
    // Each row sets up one state of the file, does one save or delete, and gives the message
    // expected, the list in the open dialog and the names in the file afterwards. The last two are
    // separate because they differ when another writer was at work.
    enum class Action { Save, Delete };
    struct Row {
        const char* name;
        int papers;         // "Paper 1" ... saved before
        Action action;
        const wchar_t* paper;  // typed for Save, chosen for Delete
        bool damaged;       // the file cannot be loaded (answer 0)
        bool heldOpen;      // the file cannot be replaced (answer 4)
        // Another writer while the dialog asks to replace or delete.
        std::function<void(CData& other)> meanwhile;
        UINT told;  // the message's text, 0 none
        std::vector<std::wstring> listed, saved;
    };
    auto named = [](std::initializer_list<int> numbers) {
        std::vector<std::wstring> names;
        for (int n : numbers) names.push_back(L"Paper " + std::to_wstring(n));
        return names;
    };
    // The list in the dialog starts with the user-defined entry, which is not a saved paper, so it
    // is added to the listed names and not to the saved ones.
    auto withEntry = [](std::vector<std::wstring> names) {
        names.insert(names.begin(), DemoText(256));
        return names;
    };
    // Looks up the id that belongs to a name, because papers are deleted by id and not by
    // position. Reset reads the present table first, and 0 comes back when no paper has the name.
    auto idOf = [](CData& d, const wchar_t* name) {
        d.Reset();
        int count = 0, id = 0;
        d.GetPaperCount(&count);
        for (int i = 0; i < count; ++i) {
            wchar_t saved[65] = {};
            if (d.GetUserPaperName(i, saved, 65) && lstrcmpW(saved, name) == 0) d.GetUserPaperId(i, &id);
        }
        return id;
    };
    const Row rows[] = {
        {"save, the file cannot be loaded", 2, Action::Save, L"Mine", true, false, {}, 5040, withEntry({}), {}},
        {"save, the table filled meanwhile", 8, Action::Save, L"Paper 3", false, false,
         [&](CData& other) {
             // The dialog was told to replace "Paper 3". While it asks, the other writer deletes
             // that paper and fills the free place with "Paper 9", so the table again holds eight
             // papers and the name has become a new one: it is refused with 8029.
             EXPECT_EQ(other.DeletePaperById(idOf(other, L"Paper 3")), 1);
             EXPECT_EQ(other.AddUserPaper(Request(L"Paper 9").data(), 0), 1);
         },
         8029, withEntry(named({1, 2, 3, 4, 5, 6, 7, 8})), named({1, 2, 4, 5, 6, 7, 8, 9})},
        {"save, the file held open", 2, Action::Save, L"Mine", false, true, {}, 5040, withEntry(named({1, 2})),
         named({1, 2})},
        {"delete, the file held open", 2, Action::Delete, L"Paper 2", false, true, {}, 5040,
         withEntry(named({1, 2})), named({1, 2})},
        {"delete, deleted meanwhile", 2, Action::Delete, L"Paper 2", false, false,
         [&](CData& other) { EXPECT_EQ(other.DeletePaperById(idOf(other, L"Paper 2")), 1); }, 0,
         withEntry(named({1})), named({1})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PaperSheet sheet(kBase, UserDefinedA4);
        FreshUserFile file(sheet.data());
        CData& data = sheet.data();
        for (int n = 1; n <= row.papers; ++n) file.AddPaper((L"Paper " + std::to_wstring(n)).c_str(), 1, 1000, 1500);
        const std::wstring path = UcfPath(data);
        if (row.damaged) {
            // Another version's file is copied aside before it is made
            // again; one that cannot be read meanwhile is left as it is.
            std::vector<BYTE> bytes = ReadFile(path);
            // The first word of the file is its version, and 0xFFFF differs from the version this
            // code writes.
            PokeAt<WORD>(bytes, 0, 0xFFFF);
            WriteFile(path, bytes);
        }
        data.Reset();
        // Read before the file is locked below, because this helper could not open it then, and
        // after the Reset, so that whatever the Reset did to the file is not blamed on the dialog.
        const std::vector<BYTE> before = ReadFile(path);
        HandleOwner unreadable;
        if (row.damaged) {
            // The share mode is 0, so nobody else can open the file until this handle is closed.
            // That is what keeps it from being loaded while the dialog runs.
            unreadable.reset(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(unreadable);
        }
        Settings other = SettingsFor(kBase);
        // Declared outside the steps so that the file stays held after the step that locks it has
        // moved on, until the dialog has closed.
        std::unique_ptr<FileHeldOpen> held;
        RunUserPaperDialog(sheet, [&](ModalDriver& driver) {
            driver.Expect(ModalKind::kDialog, [&](ModalWindow& dialog) {
                HWND w = dialog.window;
                // Deleting asks in each row. Saving asks only when the name is already in the
                // table, and among these rows that is the one with another writer.
                const bool asks = row.action == Action::Delete || row.meanwhile != nullptr;
                if (asks) {
                    // The boxes are expected before the click that raises them, since the click
                    // does not return until they are answered. The question comes first and the
                    // report of the outcome second.
                    driver.Expect(ModalKind::kMessageBox, [&](ModalWindow& box) {
                        // The other writer acts while the question is on the screen, so after the
                        // dialog has looked at the table and before it writes.
                        if (row.meanwhile) row.meanwhile(*other);
                        box.Press(IDOK);
                    });
                }
                if (row.told != 0) {
                    driver.Expect(ModalKind::kMessageBox, [&](ModalWindow& box) {
                        EXPECT_EQ(box.text, DemoText(row.told));
                        EXPECT_EQ(box.caption, DemoText(8028));
                        box.Press(IDOK);
                    });
                }
                if (row.heldOpen) {
                    // Held only from here on, so the dialog could open and list its papers
                    // normally, and the saving or deleting is what meets the held file.
                    held = std::make_unique<FileHeldOpen>(path);
                    ASSERT_TRUE(held->held());
                }
                if (row.action == Action::Save) {
                    // The sizes go in before the name, and the checks after the click want them
                    // unchanged. Typing a saved name such as "Paper 3" must therefore not replace
                    // them with that paper's own.
                    TypeText(w, kUserPaperWidth, L"1200");
                    TypeText(w, kUserPaperLength, L"1600");
                    TypeText(w, kUserPaperName, row.paper);
                    Click(w, kUserPaperSave);
                    // Needs no condition on the row: the saves in this table are the ones that
                    // fail, so the name must stay ready to be saved again.
                    EXPECT_TRUE(IsEnabled(w, kUserPaperSave));
                    EXPECT_EQ(Text(w, kUserPaperWidth), L"1200");
                    EXPECT_EQ(Text(w, kUserPaperLength), L"1600");
                } else {
                    const std::vector<std::wstring> entries = Entries(w, kUserPaperNames);
                    // The paper is found by its text, and its place in the list already counts the
                    // user-defined entry at the top.
                    const auto at = std::find(entries.begin(), entries.end(), row.paper);
                    ASSERT_NE(at, entries.end());
                    Choose(w, kUserPaperNames, static_cast<int>(at - entries.begin()));
                    Click(w, kUserPaperDelete);
                }
                // The row without a message is the paper that was already deleted elsewhere. There
                // the entry is gone, so its name is not expected to stay in the edit.
                if (row.told != 0) {
                    EXPECT_EQ(Text(w, kUserPaperName), row.paper);
                    if (row.action == Action::Delete) {
                        EXPECT_TRUE(IsEnabled(w, kUserPaperDelete));
                    }
                }
                EXPECT_EQ(Entries(w, kUserPaperNames), row.listed);
                dialog.Press(IDCANCEL);
            });
        });
        // Both locks are let go before the file is read. With the unshared handle still open the
        // helper would return no bytes and the comparison would fail.
        held.reset();
        unreadable.reset();
        // The damaged file cannot be loaded for its names, so its bytes are compared instead.
        if (row.damaged) {
            EXPECT_EQ(ReadFile(path), before) << "the file as it was";
        } else {
            EXPECT_EQ(SavedNames(*other), row.saved);
        }
    }
}

// A deleted paper takes its place in the paper list with it: the current
// paper after it moves down one, one before it stays, and the current one
// itself gives way to the user-defined size (the entry before the saved
// papers).
TEST(UserPaperDialog, DeletingAPaperMovesTheCurrentPapersIndex) {
    constexpr int kBuiltIn = 6;  // the demo's built-in papers, the user-defined size last
    // With six built-in papers the saved ones start at index 6. Using the third (8) and deleting
    // the first gives 7; using the second (7) and deleting the third leaves 7; deleting the second
    // while it is in use gives 5, the user-defined entry.
    const struct {
        const char* name;
        int current;            // the saved paper in use, 0-based
        const wchar_t* deleted;
        int index;              // the paper index after the deletion
    } cases[] = {
        {"before the current", 2, L"Paper 1", kBuiltIn + 1},
        {"after the current", 1, L"Paper 3", kBuiltIn + 1},
        {"the current", 1, L"Paper 2", kBuiltIn - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaperSheet sheet(kBase, UserDefinedA4);
        FreshUserFile file(sheet.data());
        CData& data = sheet.data();
        // The widths 1001, 1002 and 1003 differ, so no two of the papers have the same size.
        for (int n = 1; n <= 3; ++n) file.AddPaper((L"Paper " + std::to_wstring(n)).c_str(), 1, 1000 + n, 1500);
        data.Reset();
        data.SetPaperListIndex(kBuiltIn + c.current);
        // Fatal, because an index that was not set as planned would make the value after the
        // deletion meaningless.
        ASSERT_EQ(data.GetPaperIndex(), kBuiltIn + c.current);
        RunUserPaperDialog(sheet, [&](ModalDriver& driver) {
            driver.Expect(ModalKind::kDialog, [&](ModalWindow& dialog) {
                HWND w = dialog.window;
                driver.Expect(ModalKind::kMessageBox, ModalDriver::Press(IDOK));
                const std::vector<std::wstring> entries = Entries(w, kUserPaperNames);
                const auto at = std::find(entries.begin(), entries.end(), c.deleted);
                ASSERT_NE(at, entries.end());
                Choose(w, kUserPaperNames, static_cast<int>(at - entries.begin()));
                Click(w, kUserPaperDelete);
                // Read while the dialog is still open, so it shows what the deletion itself did to
                // the index, before Cancel is pressed.
                EXPECT_EQ(data.GetPaperIndex(), c.index);
                dialog.Press(IDCANCEL);
            });
        });
    }
}

TEST(UserPaperDialog, PapersAnotherProcessSavedAreKept) {
    PaperSheet sheet(kBase, UserDefinedA4);
    FreshUserFile file(sheet.data());
    EXPECT_TRUE(SavedNames(sheet.data()).empty());
    // Another settings object of the printer, as another program has, saves
    // while the sheet's object still holds the empty table.
    Settings other = SettingsFor(kBase);
    EXPECT_EQ(other->AddUserPaper(Request(L"Theirs").data(), 0), 1);
    RunUserPaperDialog(sheet, [&](ModalDriver& driver) {
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& dialog) {
            HWND w = dialog.window;
            // The sheet's object last read an empty table, so "Theirs" can be listed only because
            // the table was read again for the dialog.
            EXPECT_EQ(Entries(w, kUserPaperNames), (std::vector<std::wstring>{DemoText(256), L"Theirs"}));
            // Saved by the other object while the dialog is open, after its list was filled.
            // Writing back the table as the dialog first saw it would lose this paper; the save
            // must add to what the file holds now.
            EXPECT_EQ(other->AddUserPaper(Request(L"Also theirs").data(), 0), 1);
            TypeText(w, kUserPaperName, L"Mine");
            Click(w, kUserPaperSave);
            EXPECT_EQ(Entries(w, kUserPaperNames),
                      (std::vector<std::wstring>{DemoText(256), L"Theirs", L"Also theirs", L"Mine"}));
            dialog.Press(IDCANCEL);
        });
    });
    // Checked through the other object, so it is the file that holds the three papers, in the
    // order they were saved.
    EXPECT_EQ(SavedNames(*other), (std::vector<std::wstring>{L"Theirs", L"Also theirs", L"Mine"}));
}

TEST(UserPaperDialog, DamagedUserFilesAreReadWithinTheirBounds) {
    // Random and mutated user custom files: the dialog opens on what can be
    // read, a save either refuses or writes the file whole, and nothing
    // reads past a table.
    PaperSheet sheet(kBase, UserDefinedA4);
    FreshUserFile file(sheet.data());
    CData& data = sheet.data();
    const std::wstring path = UcfPath(data);
    file.AddPaper(L"Seed paper", 1, 1000, 1500);
    // The second paper uses unit 2, 0.01 inch, so the undamaged file has records of both units.
    file.AddPaper(L"Another", 2, 400, 600);
    const std::vector<BYTE> good = ReadFile(path);
    ASSERT_FALSE(good.empty());
    // The fixed seed gives the same damage on each run, so a failure in a given round can be
    // repeated.
    std::mt19937 random(4711);
    for (int round = 0; round < 40; ++round) {
        std::vector<BYTE> damaged = good;
        switch (round % 4) {
            case 0:  // bytes flipped anywhere
                // The value combined by XOR is 1 to 255 and never 0, so each of the 16 strokes
                // really changes the byte it hits.
                for (int k = 0; k < 16; ++k)
                    damaged[random() % damaged.size()] ^= static_cast<BYTE>(1 + random() % 255);
                break;
            case 1:  // cut short
                // The new length is 0 to one less than the old, so an empty file is possible too.
                damaged.resize(random() % damaged.size());
                break;
            case 2:  // the paper table's records mangled, names without an end
                // The range is the table of eight paper records, which lies behind the 16-byte
                // header and four records of kUserSettingSize. Header and settings stay good, so
                // the file is accepted and the damage reaches the reading of the papers.
                for (size_t at = 16 + 4 * kUserSettingSize; at < 16 + 4 * kUserSettingSize + 8 * kUserPaperSize; ++at)
                    damaged[at] = static_cast<BYTE>(random());
                break;
            default:  // random bytes behind a good version word
                // Starts at byte 2 to keep the version word; the table sizes in the header become
                // random as well.
                for (size_t at = 2; at < damaged.size(); ++at) damaged[at] = static_cast<BYTE>(random());
                break;
        }
        WriteFile(path, damaged);
        data.Reset();
        SCOPED_TRACE(round);
        RunUserPaperDialog(sheet, [&](ModalDriver& driver) {
            driver.Expect(ModalKind::kDialog, [&](ModalWindow& dialog) {
                HWND w = dialog.window;
                const size_t entries = Entries(w, kUserPaperNames).size();
                // Choosing each listed entry makes the dialog take over the name and sizes of
                // whatever the damage left in the records.
                for (size_t e = 0; e < entries; ++e) Choose(w, kUserPaperNames, static_cast<int>(e));
                TypeText(w, kUserPaperName, L"Fuzzed");
                TypeText(w, kUserPaperWidth, L"1000");
                TypeText(w, kUserPaperLength, L"1500");
                // A table the damage filled refuses the name, a file that
                // cannot be read takes nothing: each with a message.
                const bool loaded = data.Reset() != 0;
                int count = 0, capacity = 0;
                data.GetPaperCount(&count);
                data.GetItemCountE(&capacity);
                if (!loaded || count >= capacity) driver.Expect(ModalKind::kMessageBox, ModalDriver::Press(IDOK));
                Click(w, kUserPaperSave);
                dialog.Press(IDCANCEL);
            });
        });
        const std::vector<BYTE> after = ReadFile(path);
        // A file that is unchanged means the save was refused, which is a valid outcome. Only a
        // rewritten one is checked for its form.
        if (after != damaged) {
            // Written again: whole, of the size its header gives.
            ASSERT_GE(after.size(), 20u);
            WORD header[8];
            std::memcpy(header, after.data(), sizeof header);
            EXPECT_EQ(header[0], kUcfFileVersion);
            DWORD profiles = 0;
            // Words 2 and 3 of the header multiply to the size of one table, words 4 and 5 to that
            // of the next. The factors are widened first, since two words of 65535 multiplied as
            // int would overflow.
            const size_t tables = 16 + size_t{header[2]} * header[3] + size_t{header[4]} * header[5];
            ASSERT_GE(after.size(), tables + 4);
            std::memcpy(&profiles, after.data() + tables, sizeof profiles);
            // Behind the tables come the number of profile names and then the names themselves,
            // and the file must end exactly there, with nothing missing and nothing left over.
            EXPECT_EQ(after.size(), tables + 4 + size_t{profiles} * kProfileNameSize);
        }
    }
    // The copies a file of another version leaves beside it.
    WIN32_FIND_DATAW found{};
    // Keeps the path up to and including the last backslash, because the search returns bare file
    // names that need the folder in front to be deleted.
    const std::wstring folder = path.substr(0, path.find_last_of(L'\\') + 1);
    HANDLE search = FindFirstFileW((path + L".old-version*").c_str(), &found);
    for (BOOL more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileW(search, &found))
        DeleteFileW((folder + found.cFileName).c_str());
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
}

TEST(OutputPaperDialog, OffersTheSourcesPapersAndFitsTheDocumentToTheChosenOne) {
    PaperSheet sheet(kBase);
    FreshUserFile file(sheet.data());
    file.AddPaper(L"Card", 1, 1000, 1500);
    CData& data = sheet.data();
    // Paper 9 is the document's size for the whole test. It is set before the copy is taken, so
    // Cancel is measured against it.
    data.SetPaperSize(9);
    const std::vector<BYTE> before = RecordOf(data);
    {
        ModalDriver driver;
        // Cancel after a choice puts the record back byte for byte.
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& dialog) {
            HWND w = dialog.window;
            EXPECT_EQ(Entries(w, kOutputPaperList), (std::vector<std::wstring>{DemoText(9), DemoText(1), DemoText(130),
                                                                               DemoText(11), DemoText(256), L"Card"}));
            // The entries carry the paper ids as item data, in the order of the names above: entry
            // 3 is paper 11 and entry 2 is paper 130, the two chosen below.
            EXPECT_EQ(ItemData(w, kOutputPaperList), (std::vector<LPARAM>{9, 1, 130, 11, 256, kFirstUserId}));
            // The user's measurement system chooses: Letter.
            EXPECT_EQ(Selection(w, kOutputPaperList), 1);
            Choose(w, kOutputPaperList, 3);
            EXPECT_EQ(data.GetOutputPaper(), 11);
            // Choosing an output paper that differs from the document's also turns on fitting, so
            // Cancel has two changes to take back.
            EXPECT_TRUE(data.TestLayoutFlags(dmflags::layout::kFit));
            dialog.Press(IDCANCEL);
        });
        EXPECT_EQ(sheet.RunDialog(OutputPaperDlgProc, kOutputPaperTemplate), 0);
        EXPECT_TRUE(driver.Done()) << driver.Report();
    }
    EXPECT_EQ(RecordOf(data), before);

    // OK keeps the choice; choosing the paper that is already the output
    // paper changes nothing more.
    ModalDriver ok;
    ok.Expect(ModalKind::kDialog, [&](ModalWindow& dialog) {
        Choose(dialog.window, kOutputPaperList, 2);
        const std::vector<BYTE> chosen = RecordOf(data);
        Choose(dialog.window, kOutputPaperList, 2);
        EXPECT_EQ(RecordOf(data), chosen);
        dialog.Press(IDOK);
    });
    EXPECT_EQ(sheet.RunDialog(OutputPaperDlgProc, kOutputPaperTemplate), 1);
    EXPECT_TRUE(ok.Done()) << ok.Report();
    EXPECT_EQ(data.GetOutputPaper(), 130);
    // The document keeps its own size, 9, although the output paper is now 130; the fit flag
    // connects the two.
    EXPECT_EQ(data.GetPaperSize(), 9);
    EXPECT_TRUE(data.TestLayoutFlags(dmflags::layout::kFit));
}

namespace {

// What the thread's windows were sent of a few messages while a test
// watched: the window and its wParam.
struct SentMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
};
// The hook procedure receives no pointer of its own to a test object, so what it records has to go
// into a variable it can reach directly.
std::vector<SentMessage> g_sent;

// Sees messages passed with SendMessage before their window gets them; posted ones do not come
// this way. The message data is looked at only when the code is HC_ACTION, and the call is handed
// on in either case.
LRESULT CALLBACK RecordSent(int code, WPARAM wParam, LPARAM lParam) {
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && (call->message == PSM_CHANGED || call->message == WM_ENTERMENULOOP))
        g_sent.push_back({call->hwnd, call->message, call->wParam});
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Records from construction to destruction, on the constructing thread only, so it must be made on
// the thread that runs the dialogs. The record is shared and cleared at the start, so one watcher
// at a time is the rule.
class SentMessages {
public:
    SentMessages() {
        g_sent.clear();
        m_hook = SetWindowsHookExW(WH_CALLWNDPROC, RecordSent, nullptr, GetCurrentThreadId());
    }
    ~SentMessages() { UnhookWindowsHookEx(m_hook); }
    // A copy would remove the same hook a second time in its destructor, so copying is ruled out.
    SentMessages(const SentMessages&) = delete;
    SentMessages& operator=(const SentMessages&) = delete;
    std::vector<SentMessage> Of(UINT message) const {
        std::vector<SentMessage> found;
        for (const SentMessage& sent : g_sent)
            if (sent.message == message) found.push_back(sent);
        return found;
    }

private:
    HHOOK m_hook = nullptr;
};

// Moves the real cursor to the middle of the control. The right-click message in the help test
// names only the page or dialog and gives 0 as its position, so the cursor is what tells which
// control is meant.
void PointAt(HWND window, int controlId) {
    RECT rect{};
    GetWindowRect(GetDlgItem(window, controlId), &rect);
    SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

}  // namespace

TEST(OutputPaperDialog, OverThePageInASheetRefreshesThatPage) {
    // Opened over the page of a real sheet, the dialog's owner is the
    // sheet's frame: the fit controls it refreshes and the change notice
    // are still the page's. From the rear feeder A5 has the caller's fit
    // choice 2 (its controls hidden), 4 x 6 the choice 0 (shown).
    PaperSheet sheet(kPageChecks, [](CDevMode& d) {
        d.SetSourceTableIndex(2);
        d.SetDefaultSource(256);
    });
    SentMessages sent;
    // Kept outside the steps because the dialog's step and the checks after the run both compare
    // with the page the first step found.
    HWND page = nullptr;
    INT_PTR result = -1;
    ModalDriver driver;
    driver
        .Expect(ModalKind::kSheet,
                [&](ModalWindow& window) {
                    page = window.Page();
                    // Blocks until the sub-dialog has closed. The second expectation works that
                    // dialog meanwhile, and the sheet is cancelled only afterwards.
                    result = RunSubDialog(page, OutputPaperDlgProc, kOutputPaperTemplate);
                    window.Press(IDCANCEL);
                })
        .Expect(ModalKind::kDialog, [&](ModalWindow& dialog) {
            HWND w = dialog.window;
            // Paper 130 stands between two choices of 11, so the controls are seen to appear and
            // to disappear again. The page is checked after each choice, while the dialog is still
            // open.
            for (const auto& [paper, shown] : {std::pair{11, false}, std::pair{130, true}, std::pair{11, false}}) {
                SCOPED_TRACE(paper);
                Choose(w, kOutputPaperList, EntryOf(w, kOutputPaperList, paper));
                EXPECT_EQ(sheet.data().GetOutputPaper(), paper);
                EXPECT_EQ(IsShown(page, kFitAlternateCheck), shown);
                EXPECT_EQ(IsShown(page, kFitLabel), shown);
            }
            dialog.Press(IDOK);
        });
    sheet.Run(driver);
    EXPECT_EQ(result, 1);
    const std::vector<SentMessage> notices = sent.Of(PSM_CHANGED);
    // Without this check an empty record would pass the loop below without testing anything. The
    // wParam of PSM_CHANGED is the page that has changed, so it must be the page and not the
    // frame.
    ASSERT_FALSE(notices.empty());
    for (const SentMessage& notice : notices) EXPECT_EQ(reinterpret_cast<HWND>(notice.wParam), page);
}

TEST(ContextHelp, RightClickMenuIsOwnedByTheWindowClicked) {
    // A right click on the page in its sheet and on a sub-dialog over it:
    // the one-item menu belongs to the window that got the click (the
    // system refuses a menu owner of another thread), and its item shows
    // the control's topic in the pop-up help type, the desktop calling the
    // viewer.
    PaperSheet sheet(kBase);
    CHHelp help;
    ASSERT_TRUE(help.IsHelpAvailable());
    sheet.context.help = &help;
    wchar_t file[MAX_PATH] = {};
    sheet.data().FlnxGetModuleName(file, MAX_PATH);
    const std::wstring wideFile = file;
    // Copies character by character, which keeps plain ASCII file names intact; the log of shell
    // calls is compared as narrow text.
    const std::string helpFile(wideFile.begin(), wideFile.end());
    ShellLogCapture shell;
    SentMessages sent;
    HWND page = nullptr, dialog = nullptr;
    ModalDriver driver;
    driver
        .Expect(ModalKind::kSheet,
                [&](ModalWindow& window) {
                    page = window.Page();
                    PointAt(page, kPaperList);
                    // Sent, not posted: the call returns only after the menu has been answered, so
                    // the sub-dialog opens when the first menu is done and the steps keep their
                    // order.
                    SendMessageW(page, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(page), 0);
                    RunSubDialog(page, SourceSettingsDlgProc, kSourceSettingsTemplate);
                    window.Press(IDCANCEL);
                })
        .Expect(ModalKind::kMenu, [](ModalWindow& menu) { menu.ChooseItem(0); })
        .Expect(ModalKind::kDialog,
                [&](ModalWindow& window) {
                    dialog = window.window;
                    PointAt(dialog, kSourceSettingsTrack);
                    SendMessageW(dialog, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(dialog), 0);
                    window.Press(kSourceSettingsCancel);
                })
        .Expect(ModalKind::kMenu, [](ModalWindow& menu) { menu.ChooseItem(0); });
    sheet.Run(driver);
    // The help object was declared after the sheet and is destroyed before it, so the sheet must
    // not keep the pointer.
    sheet.context.help = nullptr;
    std::vector<HWND> owners;
    // WM_ENTERMENULOOP goes to the window that owns the menu, so the two records name the owners
    // in order: first the page, then the dialog.
    for (const SentMessage& entered : sent.Of(WM_ENTERMENULOOP)) owners.push_back(entered.window);
    EXPECT_EQ(owners, (std::vector<HWND>{page, dialog}));
    // Large enough for the longest text: 9 characters of prefix, at most 16 hex digits and the
    // terminator make 26.
    char desktop[32];
    snprintf(desktop, sizeof desktop, "window=0x%llX", static_cast<unsigned long long>(
                                                            reinterpret_cast<ULONG_PTR>(GetDesktopWindow())));
    for (const char* topic : {"::/html/0X0201.htm>VXHelpType2", "::/html/0X1901.htm>VXHelpType2"}) {
        SCOPED_TRACE(topic);
        EXPECT_EQ(shell.Count({"htmlhelp", desktop, (helpFile + topic).c_str()}), 1u);
    }
}

TEST(SourceSettingsDialog, ThreeStepsOfTheMarginChoice) {
    // The track bar shows 2 - the stored value, and the model's 3 and 4 at
    // 2; OK stores 2 - the position when the thumb moved and tells whether
    // it did, so merely opening the dialog keeps a 3 or 4; Cancel puts the
    // record back byte for byte.
    const struct {
        int stored;
        int shown;
        int moved;  // -1 leaves the track bar
        int button;
        INT_PTR result;
        int value;
    } cases[] = {{2, 0, 2, kSourceSettingsOk, 1, 0},     {0, 2, -1, kSourceSettingsOk, 0, 0},
                 {1, 1, 0, kSourceSettingsOk, 1, 2},     {3, 2, -1, kSourceSettingsOk, 0, 3},
                 {4, 2, 2, kSourceSettingsOk, 0, 4},     {4, 2, 1, kSourceSettingsOk, 1, 1},
                 {3, 2, 0, kSourceSettingsOk, 1, 2},     {2, 0, 2, kSourceSettingsCancel, 0, 2},
                 {1, 1, 2, IDCANCEL, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored * 100 + c.moved * 10 + c.button);
        PaperSheet sheet(kPaperPageModel,
                         [&](CDevMode& d) { d.SetMarginChoice(static_cast<unsigned short>(c.stored)); });
        CData& data = sheet.data();
        // Set once more on the open settings object, so the dialog starts from the row's value
        // whatever opening the sheet made of it. The copy for the comparison is taken after that.
        data.SetMarginChoice(static_cast<unsigned short>(c.stored));
        const std::vector<BYTE> before = RecordOf(data);
        ModalDriver driver;
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& dialog) {
            HWND track = dialog.Control(kSourceSettingsTrack);
            // This track bar answers WM_USER itself: with 3 in wParam it returns the position,
            // with 2 it moves the thumb to the position in lParam.
            EXPECT_EQ(SendMessageW(track, WM_USER, 3, 0), c.shown);
            EXPECT_EQ(Text(dialog.window, kSourceSettingsFirstLabel), DemoText(2293));
            EXPECT_EQ(Text(dialog.window, kSourceSettingsNote), DemoText(2296));
            if (c.moved >= 0) SendMessageW(track, WM_USER, 2, c.moved);
            // The row with IDCANCEL closes the window instead of pressing the dialog's own Cancel
            // button, so both ways out must restore the record.
            if (c.button == IDCANCEL)
                dialog.Close();
            else
                dialog.Press(c.button);
        });
        EXPECT_EQ(sheet.RunDialog(SourceSettingsDlgProc, kSourceSettingsTemplate), c.result);
        EXPECT_TRUE(driver.Done()) << driver.Report();
        EXPECT_EQ(data.GetMarginChoice(), c.value);
        // A result of 0 covers Cancel as well as OK without a move, and in both cases the whole
        // record must be unchanged, not just the margin choice.
        if (c.result == 0) {
            EXPECT_EQ(RecordOf(data), before);
        }
        EXPECT_EQ(sheet.shared.layoutSnapshot, nullptr);
    }
}
