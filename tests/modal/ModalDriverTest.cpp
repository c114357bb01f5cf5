// The driver of modal windows: each kind found as it opens, acted on by
// messages and closed; and a test whose window does not come, or does not
// go, ends with a fault instead of waiting for a person.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>

#include <string>
#include <vector>

#include "standins/uires/ResourceIds.h"
#include "tests/common/TestSupport.h"
#include "tests/common/modal/ModalDriver.h"
#include "tests/common/modal/TestSheet.h"

namespace {

// Blocks until the dialog ends and gives the value it ended with. The run goes along as the
// dialog's parameter, so that the tests can read from it afterwards what the dialog recorded.
INT_PTR RunDetails(TestSheetRun& run, HWND owner = nullptr) {
    return DialogBoxParamW(run.resources, MAKEINTRESOURCEW(IDD_TEST_DETAILS), owner, TestDetailsProc,
                           reinterpret_cast<LPARAM>(&run));
}

INT_PTR RunSheet(TestSheetRun& run) {
    HPROPSHEETPAGE pages[2] = {MakeTestPage(run, 0), MakeTestPage(run, 1)};
    PROPSHEETHEADERW sheet{};
    sheet.dwSize = sizeof sheet;
    sheet.pszCaption = L"Sheet of the test";
    sheet.nPages = 2;
    // Without PSH_PROPSHEETPAGE in dwFlags, phpage is read as an array of page handles, as
    // MakeTestPage gives them. The sheet frees the pages when it goes, so a further run needs new
    // ones.
    sheet.phpage = pages;
    return PropertySheetW(&sheet);
}

class ModalDriverTest : public testing::Test {
protected:
    void SetUp() override {
        InitCommonControls();
        run.resources = TestSheetResources();
        // A fatal failure here keeps the test's body from running, so no dialog is opened from a
        // missing module.
        ASSERT_NE(run.resources, nullptr);
    }
    TestSheetRun run;
};

TEST_F(ModalDriverTest, MessageBoxesWithTheirStyle) {
    // Some answers are not the default button: MB_DEFBUTTON2 makes No the default of the box with
    // Yes and No, and the answer is Yes. A driver that merely confirmed the default would be found
    // out.
    const struct {
        UINT style;
        int answer;
    } cases[] = {
        {MB_OK | MB_ICONINFORMATION, IDOK},
        {MB_OKCANCEL | MB_ICONHAND, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, IDYES},
        {MB_YESNOCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON3, IDNO},
        {MB_RETRYCANCEL, IDRETRY},
        {MB_ABORTRETRYIGNORE | MB_ICONHAND | MB_DEFBUTTON2, IDIGNORE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << std::hex << c.style);
        // The driver is set up before the box opens, because MessageBoxW holds this thread until
        // the box is closed.
        ModalDriver driver;
        driver.Expect(ModalKind::kMessageBox, ModalDriver::Press(c.answer));
        EXPECT_EQ(MessageBoxW(nullptr, L"The text\nof two lines", L"The caption", c.style), c.answer);
        ASSERT_TRUE(driver.Done()) << driver.Report();
        ASSERT_EQ(driver.seen().size(), 1u);
        EXPECT_EQ(driver.seen()[0].kind, ModalKind::kMessageBox);
        EXPECT_EQ(driver.seen()[0].style, c.style);
        EXPECT_EQ(driver.seen()[0].text, L"The text\nof two lines");
        EXPECT_EQ(driver.seen()[0].caption, L"The caption");
    }
}

TEST_F(ModalDriverTest, ADialogIsTypedInSelectedInAndEnded) {
    ModalDriver driver;
    driver.Expect(ModalKind::kDialog, [](ModalWindow& dialog) {
        EXPECT_EQ(dialog.caption, L"Details");
        dialog.Type(IDC_TEST_NOTE, L"Both sides");
        dialog.SelectItem(IDC_TEST_TRAY, 2);
        dialog.Press(IDOK);
    });
    EXPECT_EQ(RunDetails(run), IDOK);
    EXPECT_TRUE(driver.Done()) << driver.Report();
    EXPECT_EQ(run.note, L"Both sides");
    EXPECT_EQ(run.tray, 2);
    // The ten characters of the note arrive as one change, not as one for each character.
    EXPECT_EQ(run.noteChanges, 1);
    EXPECT_EQ(run.trayChanges, 1);
}

TEST_F(ModalDriverTest, ASheetsPagesAndASubDialogOverOne) {
    ModalDriver driver;
    HWND firstPage = nullptr;
    driver
        .Expect(ModalKind::kSheet,
                [&](ModalWindow& sheet) {
                    EXPECT_EQ(sheet.PageCount(), 2);
                    firstPage = sheet.Page();
                    sheet.SelectItem(IDC_TEST_PAPER, 2);
                    sheet.ChoosePage(1);
                })
        .Expect(ModalKind::kSheet,
                [&](ModalWindow& sheet) {
                    // A page change leaves the same sheet open, and the next expected step runs on
                    // it with the other page in front.
                    EXPECT_NE(sheet.Page(), firstPage);
                    EXPECT_NE(sheet.Control(IDC_TEST_LANDSCAPE), nullptr);
                    sheet.Press(IDC_TEST_LANDSCAPE);
                    sheet.ChoosePage(0);
                })
        .Expect(ModalKind::kSheet,
                [&](ModalWindow& sheet) {
                    // The page's window is kept while another is in front, so the same handle
                    // comes back and, further below, the choice of entry 2 is still there.
                    EXPECT_EQ(sheet.Page(), firstPage);
                    sheet.Press(IDC_TEST_DETAILS);
                })
        .Expect(ModalKind::kDialog,
                [&](ModalWindow& details) {
                    // A dialog cannot be owned by a child window: given the page, Windows takes
                    // the top-level window above it, the sheet.
                    EXPECT_EQ(GetWindow(details.window, GW_OWNER), GetParent(firstPage));
                    details.Press(IDCANCEL);
                })
        .Expect(ModalKind::kSheet, [&](ModalWindow& sheet) {
            EXPECT_EQ(SendDlgItemMessageW(sheet.Page(), IDC_TEST_PAPER, CB_GETCURSEL, 0, 0), 2);
            sheet.Press(IDOK);
        });
    EXPECT_GT(RunSheet(run), 0);
    EXPECT_TRUE(driver.Done()) << driver.Report();
    EXPECT_EQ(run.detailsAnswer, IDCANCEL);
    // Both pages were shown, and a sheet sends its OK to the pages it has created; a page that was
    // not opened would not be counted.
    EXPECT_EQ(run.applies, 2);
    // Five steps but two windows: the sheet is noted once, although four of the steps ran on it.
    ASSERT_EQ(driver.seen().size(), 2u);
    EXPECT_EQ(driver.seen()[0].caption.find(L"Sheet of the test"), 0u);
}

// The notifications of the paper drop-down list that reach the page, sent
// or posted, in order.
std::vector<WORD> g_paperCodes;
// In WM_COMMAND from a control the low word of wParam is the control's number and the high word
// its notification. The list is a global because a hook procedure is given no pointer of the
// test's own.
void NotePaperCode(const MSG& message) {
    if (message.message == WM_COMMAND && LOWORD(message.wParam) == IDC_TEST_PAPER)
        g_paperCodes.push_back(HIWORD(message.wParam));
}
LRESULT CALLBACK SentToPage(int code, WPARAM wParam, LPARAM lParam) {
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    // CWPSTRUCT holds the same values as the start of MSG in another order, so they are moved by
    // name. The call is then passed on, so that other hooks of the thread still run.
    if (code == HC_ACTION) NotePaperCode(MSG{call->hwnd, call->message, call->wParam, call->lParam, 0, {}});
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
LRESULT CALLBACK PostedToPage(int code, WPARAM wParam, LPARAM lParam) {
    // A message that is merely peeked at passes this hook too, and passes it again when it is
    // removed; counting removals alone notes it once.
    if (code == HC_ACTION && wParam == PM_REMOVE) NotePaperCode(*reinterpret_cast<const MSG*>(lParam));
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(ModalDriverTest, ADropDownListIsOpenedChosenFromAndClosed) {
    g_paperCodes.clear();
    HHOOK sent = SetWindowsHookExW(WH_CALLWNDPROC, SentToPage, nullptr, GetCurrentThreadId());
    HHOOK posted = SetWindowsHookExW(WH_GETMESSAGE, PostedToPage, nullptr, GetCurrentThreadId());
    ModalDriver driver;
    driver.Expect(ModalKind::kSheet, [](ModalWindow& sheet) { sheet.ChooseFromDropDown(IDC_TEST_PAPER, 1); })
        .Expect(ModalKind::kSheet, [](ModalWindow& sheet) {
            EXPECT_EQ(SendDlgItemMessageW(sheet.Page(), IDC_TEST_PAPER, CB_GETCURSEL, 0, 0), 1);
            sheet.Press(IDCANCEL);
        });
    RunSheet(run);
    UnhookWindowsHookEx(sent);
    UnhookWindowsHookEx(posted);
    EXPECT_TRUE(driver.Done()) << driver.Report();
    // The whole list is compared, so a notification too many fails the test as well as one missing
    // or out of order.
    EXPECT_EQ(g_paperCodes, (std::vector<WORD>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
}

TEST_F(ModalDriverTest, MenusAreReadChosenAndDismissed) {
    HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                                 nullptr, nullptr);
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 11, L"First");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, 12, L"Second");
    AppendMenuW(menu, MF_STRING, 13, L"Third");
    // Entries to choose are counted without the separator: ChooseItem(1) takes Second, whose
    // command is 12, though the separator stands before it. The list of seen items does keep the
    // separator, as an empty text.
    const struct {
        const char* name;
        ModalDriver::Step step;
        int chosen;
    } cases[] = {
        {"the second that can be chosen", [](ModalWindow& m) { m.ChooseItem(1); }, 12},
        {"the first", [](ModalWindow& m) { m.ChooseItem(0); }, 11},
        {"dismissed", ModalDriver::Close(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModalDriver driver;
        driver.Expect(ModalKind::kMenu, c.step);
        // TPM_RETURNCMD makes the call return the chosen command instead of posting it to the
        // owner, and 0 when the menu is dismissed.
        EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 10, 10, 0, owner, nullptr), c.chosen);
        EXPECT_TRUE(driver.Done()) << driver.Report();
        ASSERT_EQ(driver.seen().size(), 1u);
        EXPECT_EQ(driver.seen()[0].items, (std::vector<std::wstring>{L"First", L"", L"Second", L"Third"}));
    }
    // The menu belongs to no window, so destroying the owner would not free it.
    DestroyMenu(menu);
    DestroyWindow(owner);
}

TEST_F(ModalDriverTest, AFileBoxTakesATypedName) {
    ScratchFolder folder;
    wchar_t file[MAX_PATH] = {};
    OPENFILENAMEW box{};
    box.lStructSize = sizeof box;
    box.lpstrFile = file;
    box.nMaxFile = MAX_PATH;
    box.lpstrFilter = L"Settings\0*.txt\0";
    box.lpstrInitialDir = folder.path().c_str();
    box.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST;
    {
        // This driver ends with its block, so that the second box below has a driver of its own.
        ModalDriver driver;
        driver.Expect(ModalKind::kFileBox, [](ModalWindow& files) {
            files.Type(1148, L"kept settings.txt");
            files.Press(IDOK);
        });
        ASSERT_TRUE(GetSaveFileNameW(&box)) << CommDlgExtendedError();
        EXPECT_TRUE(driver.Done()) << driver.Report();
        EXPECT_EQ(lstrcmpiW(file, folder.File(L"kept settings.txt").c_str()), 0) << std::wstring(file).size();
    }
    // Cancelled, it gives nothing.
    ModalDriver driver;
    driver.Expect(ModalKind::kFileBox, ModalDriver::Close());
    EXPECT_FALSE(GetOpenFileNameW(&box));
    EXPECT_TRUE(driver.Done()) << driver.Report();
}

TEST_F(ModalDriverTest, AWindowThatIsNotExpectedIsAFaultAndIsClosed) {
    ModalDriver driver;
    driver.Expect(ModalKind::kSheet, ModalDriver::Press(IDOK));
    // A box of Yes and No has no Cancel, so the driver, which has to close it at the fault, is
    // expected to answer No.
    EXPECT_EQ(MessageBoxW(nullptr, L"Unexpected", L"Box", MB_YESNO), IDNO);
    EXPECT_FALSE(driver.Done());
    EXPECT_NE(driver.Report().find("message box \"Box\" opened where a property sheet was expected"), std::string::npos)
        << driver.Report();
    // Once at fault, the driver closes what comes after too.
    EXPECT_EQ(RunDetails(run), IDCANCEL);
}

TEST_F(ModalDriverTest, AWindowThatStaysOpenIsClosedAfterTheBound) {
    // Long enough that a loaded machine still shows the window within it.
    ModalDriver driver(5000);
    // The step leaves the dialog as it is, so it is the bound that ends it, and the test takes at
    // least those five seconds.
    driver.Expect(ModalKind::kDialog, [](ModalWindow&) {});
    EXPECT_EQ(RunDetails(run), IDCANCEL);
    EXPECT_FALSE(driver.Done());
    EXPECT_NE(driver.Report().find("dialog \"Details\" was still open 5000 ms after its last step"), std::string::npos)
        << driver.Report();
}

TEST_F(ModalDriverTest, AStepWhoseWindowNeverComesIsReported) {
    ModalDriver driver;
    // The dialog uses up the first step; the second is still waiting when the report is asked for,
    // and the report counts steps from 1.
    driver.Expect(ModalKind::kDialog, ModalDriver::Press(IDOK)).Expect(ModalKind::kMessageBox, ModalDriver::Press(IDOK));
    EXPECT_EQ(RunDetails(run), IDOK);
    EXPECT_FALSE(driver.Done());
    EXPECT_NE(driver.Report().find("step 2 did not run: no message box came"), std::string::npos) << driver.Report();
}

TEST_F(ModalDriverTest, PressingWhatIsNotThereOrDisabledIsAFault) {
    const struct {
        const char* name;
        ModalDriver::Step step;
        const char* fault;
    } cases[] = {
        {"missing", ModalDriver::Press(4711), "pressed the missing button 4711"},
        {"disabled",
         [](ModalWindow& d) {
             EnableWindow(d.Control(IDOK), FALSE);
             d.Press(IDOK);
         },
         "pressed the disabled button 1"},
        {"no such entry", [](ModalWindow& d) { d.SelectItem(IDC_TEST_TRAY, 9); }, "no entry 9 to select"},
        {"not a drop-down list", [](ModalWindow& d) { d.ChooseFromDropDown(IDC_TEST_TRAY, 0); },
         "no drop-down list"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModalDriver driver;
        driver.Expect(ModalKind::kDialog, c.step);
        // A fault cancels the dialog, so the call returns instead of waiting for a button.
        EXPECT_EQ(RunDetails(run), IDCANCEL);
        EXPECT_NE(driver.Report().find(c.fault), std::string::npos) << driver.Report();
    }
}

}  // namespace
