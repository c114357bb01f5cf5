// The printing preferences and the device sheet through the common
// property-sheet library of the system folder, driven by messages: OK
// delivers the main page's changes to the caller's record, Cancel nothing,
// the start markers, the permission, the missing resource library, a
// refused page, a common library that cannot be loaded, and the leaks of
// many sheets.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>
#include <prsht.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "SessionSupport.h"
#include "controls/ControlLibrary.h"
#include "pages/MainPage.h"
#include "sheets/PageContext.h"
#include "sheets/Tooltips.h"
#include "sheetsession/CommonSheet.h"
#include "tests/common/SettingsSupport.h"
#include "tests/common/TestSupport.h"

namespace {

// This is the value stored with the list item, not its position and not the id: the list is
// searched for 1, while the record is later expected to hold 3.
constexpr LPARAM kGlossyMedia = 1;  // the demo model's second media (id 3)
// DM_PROMPT asks for the sheet and DM_COPY for the result in the output record, so each caller
// built with this mode has both a window to drive and a record to check.
constexpr DWORD kPromptCopy = DM_PROMPT | DM_COPY;

// Compares the data stored with each item in turn and gives the first match's position, so a test
// doesn't depend on the order in which the page fills its list. An empty list or an unknown value
// gives -1.
int IndexOfData(HWND list, LPARAM data) {
    const LRESULT count = SendMessageW(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        if (SendMessageW(list, CB_GETITEMDATA, i, 0) == data) return static_cast<int>(i);
    return -1;
}

// The offset counts bytes from the start of the record, and T must have the width of the field
// there: DWORD for the media id, short for the quality level.
template <class T>
T At(const std::vector<BYTE>& record, size_t offset) {
    return PeekAt<T>(record, offset);
}

// The user's road on the main page: glossy paper, one step towards the
// higher quality.
void ChangeMediaAndQuality(ModalDriver& driver) {
    // The steps are only queued here and run once the sheet is up, so this must be called before
    // the sheet is shown. Neither step closes the sheet; the caller has to queue the one that
    // presses OK or Cancel or the sheet stays open.
    driver
        .Expect(ModalKind::kSheet,
                [](ModalWindow& sheet) {
                    // A failed ASSERT inside a step leaves the lambda and not the test, so the
                    // queued steps after it can still close the sheet.
                    ASSERT_EQ(sheet.PageCount(), 4);
                    ASSERT_NE(sheet.Control(kQualityTrackBar), nullptr) << "the main page shows first";
                    sheet.SelectItem(kMediaList, IndexOfData(sheet.Control(kMediaList), kGlossyMedia));
                })
        .Expect(ModalKind::kSheet, [](ModalWindow& sheet) {
            // The last argument is the direction: 1 goes up one step, 0 goes back one. The
            // position of 2 reached here is the number the tests later look for at
            // kQualityLevelAt.
            SendMessageW(sheet.Control(kQualityTrackBar), WM_USER, kTrackStep, 1);
            EXPECT_EQ(SendMessageW(sheet.Control(kQualityTrackBar), WM_USER, kTrackGetPos, 0), 2);
        });
}

// Asks the sheet's tab control for the selected tab. The index starts at zero, so the main page is
// 0 and the maintenance page 3.
int CurrentPage(HWND sheet) {
    HWND tabs = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
    return static_cast<int>(SendMessageW(tabs, TCM_GETCURSEL, 0, 0));
}

// Counts the clicks of the colour adjustment button that reach the main
// page through the message queue.
struct PostedClicks {
    // A hook procedure gets no pointer to its object, so the count has to be static. Two objects
    // alive at once would share it, and each new one sets it back to zero.
    static int count;
    HHOOK hook;
    PostedClicks() {
        count = 0;
        // The hook covers the calling thread alone, where the sheet's message loop runs; for a
        // procedure inside this process no module handle is needed.
        hook = SetWindowsHookExW(WH_GETMESSAGE, Proc, nullptr, GetCurrentThreadId());
    }
    // Unhooking at the end of the scope keeps one round's hook from counting clicks in the next
    // round.
    ~PostedClicks() { UnhookWindowsHookEx(hook); }
    static LRESULT CALLBACK Proc(int code, WPARAM wParam, LPARAM lParam) {
        const auto* message = reinterpret_cast<const MSG*>(lParam);
        // A message that is merely peeked at passes the hook with PM_NOREMOVE and comes by again
        // when it is taken out, so counting the removal counts each click once. Clicks delivered
        // with SendMessage don't go through this hook at all.
        if (code == HC_ACTION && wParam == PM_REMOVE && message->message == WM_COMMAND &&
            LOWORD(message->wParam) == kColorAdjustButton && HIWORD(message->wParam) == BN_CLICKED)
            ++count;
        // Passes every message on, counted or not, so that other hooks of the thread still see it.
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
};
int PostedClicks::count = 0;

class Sheet : public testing::Test {
protected:
    // A failed ASSERT here makes the test framework skip the test's body, so no sheet is opened
    // through some other compstui.dll.
    void SetUp() override {
        InitCommonControls();
        ASSERT_TRUE(SystemStandinPlaced(L"compstui.dll"));
    }
    // As a member it is built before SetUp and destroyed after the test's body, so the stored
    // reply is there for as long as a sheet can be open. Each test gets a fixture, and with it a
    // reply, of its own.
    StoredStatus status{Printer(), ReadyReply(80, 60, 40, 20)};
};

// Follows both changes from the controls to the output record, and checks that the input record is
// read but not written.
TEST_F(Sheet, OkDeliversTheMainPagesChanges) {
    SheetCaller caller(Handle(), Printer(), kPromptCopy);
    // A copy taken before the sheet runs, since caller.in itself is what a stray write would
    // change.
    const std::vector<BYTE> input = caller.in;
    ModalDriver driver;
    ChangeMediaAndQuality(driver);
    driver.Expect(ModalKind::kSheet, ModalDriver::Press(IDOK));
    DWORD result = 0;
    EXPECT_EQ(ShowDocumentSheet(caller.header, &result), CPSUI_OK);
    // Checked before the record: if a step did not run, the values below would say nothing about
    // OK.
    ASSERT_TRUE(driver.Done()) << driver.Report();
    EXPECT_EQ(result, static_cast<DWORD>(CPSUI_OK));
    EXPECT_EQ(At<DWORD>(caller.out, kMediaIdAt), 3u);
    // The media id is expected twice, in the driver's own part of the record and in the public
    // DEVMODE field, which other programs read.
    EXPECT_EQ(caller.output()->dmMediaType, 3u);
    EXPECT_EQ(At<short>(caller.out, kQualityLevelAt), 2);
    EXPECT_STREQ(caller.output()->dmDeviceName, caller.input()->dmDeviceName);
    // The public DEVMODEW takes 220 bytes, and 220 + 796 gives the 1016 bytes of the whole record.
    EXPECT_EQ(caller.output()->dmDriverExtra, 796);
    EXPECT_TRUE(caller.in == input) << "the caller's input stays";
}

// The paper page is the sheet's second: OK hands its changes over too.
// (The pages' control names overlap; their numbers are the templates'.)
constexpr int kPaperListControl = 2201, kLandscapeControl = 2204, kMultiPageControl = 2436;

TEST_F(Sheet, OkDeliversThePaperPagesChanges) {
    SheetCaller caller(Handle(), Printer(), kPromptCopy);
    // Takes the paper the printer isn't set to, so the check at the end can't pass on an unchanged
    // record: Letter leads to A4, anything else to Letter.
    const short paper = caller.input()->dmPaperSize == DMPAPER_LETTER ? DMPAPER_A4 : DMPAPER_LETTER;
    wchar_t name[128] = {};
    HMODULE resources = LoadLibraryExW((DriverFolderOf(Handle()) + kResourceFile).c_str(), nullptr,
                                       LOAD_LIBRARY_AS_DATAFILE);
    // The paper's DMPAPER number is also the id of its name in the language library. The text is
    // copied into name, so the library can be released before the sheet opens.
    LoadStringW(resources, paper, name, 128);
    FreeLibrary(resources);
    ModalDriver driver;
    // Page numbers start at zero, so 1 is the paper page. Its controls are used in a step of their
    // own, after the change of page.
    driver.Expect(ModalKind::kSheet, [](ModalWindow& sheet) { sheet.ChoosePage(1); });
    driver.Expect(ModalKind::kSheet, [&](ModalWindow& sheet) {
        sheet.Press(kLandscapeControl);
        // The search starts at the top of the list (-1) and wants the whole name, so a longer name
        // that merely begins the same way is no match.
        const LRESULT at = SendMessageW(sheet.Control(kPaperListControl), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                        reinterpret_cast<LPARAM>(name));
        EXPECT_GE(at, 0) << "the paper list offers the paper";
        // A failed EXPECT goes on, so a missing paper is not chosen but OK is still pressed;
        // otherwise the sheet would stay open and the call below would not return.
        if (at >= 0) sheet.ChooseFromDropDown(kPaperListControl, static_cast<int>(at));
        sheet.Press(IDOK);
    });
    DWORD result = 0;
    EXPECT_EQ(ShowDocumentSheet(caller.header, &result), CPSUI_OK);
    ASSERT_TRUE(driver.Done()) << driver.Report();
    EXPECT_EQ(caller.output()->dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(caller.output()->dmPaperSize, paper);
}

// The layout page is the sheet's third: OK hands its choice over too.
TEST_F(Sheet, OkDeliversTheLayoutPagesChanges) {
    SheetCaller caller(Handle(), Printer(), kPromptCopy);
    ModalDriver driver;
    driver.Expect(ModalKind::kSheet, [](ModalWindow& sheet) { sheet.ChoosePage(2); });
    driver.Expect(ModalKind::kSheet, [](ModalWindow& sheet) {
        // One press takes the layout from one page per sheet to two, the change from 1 to 2 that
        // the two records show below.
        sheet.Press(kMultiPageControl);
        sheet.Press(IDOK);
    });
    DWORD result = 0;
    EXPECT_EQ(ShowDocumentSheet(caller.header, &result), CPSUI_OK);
    ASSERT_TRUE(driver.Done()) << driver.Report();
    // Checks the starting value as well, since a printer already set to 2 would let the next line
    // pass without any change.
    EXPECT_EQ(At<short>(caller.in, kMultiPageAt), 1) << "one page per sheet before";
    EXPECT_EQ(At<short>(caller.out, kMultiPageAt), 2) << "two pages per sheet";
}

// Makes the same changes as the OK test and differs in the last button, so whatever reaches the
// output record here got there despite Cancel.
TEST_F(Sheet, CancelLeavesTheCallersRecord) {
    SheetCaller caller(Handle(), Printer(), kPromptCopy);
    ModalDriver driver;
    ChangeMediaAndQuality(driver);
    driver.Expect(ModalKind::kSheet, ModalDriver::Press(IDCANCEL));
    // Starts at 7, which is neither CPSUI_OK nor CPSUI_CANCEL, so the check below proves that the
    // result was written.
    DWORD result = 7;
    EXPECT_EQ(ShowDocumentSheet(caller.header, &result), CPSUI_CANCEL);
    ASSERT_TRUE(driver.Done()) << driver.Report();
    EXPECT_EQ(result, static_cast<DWORD>(CPSUI_CANCEL));
    // All 1016 bytes must be zero, which also rules out a partial copy such as the public fields
    // without the driver's part.
    EXPECT_TRUE(caller.out == std::vector<BYTE>(kRecordBytes, 0));
}

// Goes through the driver's exports instead of the library's call, so each export has to bring up
// the sheet itself and turn the sheet's result into its own kind of answer.
TEST_F(Sheet, DocumentPropertiesAnswersOkOrCancel) {
    // A blank output record declares no size: it gets the whole record.
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        SheetCaller caller(Handle(), Printer(), kPromptCopy);
        {
            // The driver lives in a block of its own, so it is gone before the next one is made
            // for the second export.
            ModalDriver driver;
            driver.Expect(ModalKind::kSheet, ModalDriver::Press(ok ? IDOK : IDCANCEL));
            EXPECT_EQ(DrvDocumentProperties(nullptr, Handle(), const_cast<wchar_t*>(Printer().c_str()),
                                            caller.output(), caller.input(), kPromptCopy),
                      ok ? IDOK : IDCANCEL);
            ASSERT_TRUE(driver.Done()) << driver.Report();
        }
        // No control was touched, so OK must hand back the input byte for byte, and Cancel must
        // leave the blank record blank.
        EXPECT_TRUE(caller.out == (ok ? caller.in : std::vector<BYTE>(kRecordBytes, 0)));
        // The advanced form answers 1 or 0 and copies the same way.
        SheetCaller advanced(Handle(), Printer(), kPromptCopy);
        {
            ModalDriver driver;
            driver.Expect(ModalKind::kSheet, ModalDriver::Press(ok ? IDOK : IDCANCEL));
            EXPECT_EQ(DrvAdvancedDocumentProperties(nullptr, Handle(), const_cast<wchar_t*>(Printer().c_str()),
                                                    advanced.output(), advanced.input()),
                      ok ? 1 : 0);
            ASSERT_TRUE(driver.Done()) << driver.Report();
        }
        EXPECT_TRUE(advanced.out == caller.out);
    }
}

// The record must show the state at the moment of the apply: the quality is 2 then, goes back a
// step afterwards, and 2 is still what the caller gets, although the sheet ends with Cancel.
TEST_F(Sheet, ApplyThenCancelKeepsWhatWasApplied) {
    SheetCaller caller(Handle(), Printer(), kPromptCopy);
    ModalDriver driver;
    ChangeMediaAndQuality(driver);
    // PSM_APPLY is sent and not posted, so the pages have applied their changes when this step
    // ends. The sheet stays open for the next step.
    driver.Expect(ModalKind::kSheet, [](ModalWindow& sheet) { SendMessageW(sheet.window, PSM_APPLY, 0, 0); })
        .Expect(ModalKind::kSheet, [](ModalWindow& sheet) {
            // The quality goes back a step after the apply; Cancel keeps what was applied.
            SendMessageW(sheet.Control(kQualityTrackBar), WM_USER, kTrackStep, 0);
            sheet.Press(IDCANCEL);
        });
    DWORD result = 0;
    ShowDocumentSheet(caller.header, &result);
    ASSERT_TRUE(driver.Done()) << driver.Report();
    EXPECT_EQ(At<DWORD>(caller.out, kMediaIdAt), 3u);
    EXPECT_EQ(At<short>(caller.out, kQualityLevelAt), 2);
}

TEST_F(Sheet, MaintenanceMarkerOpensTheFourthPage) {
    SheetCaller caller(Handle(), Printer(), kPromptCopy);
    // The marker travels in the caller's input record, so it has to be in place before the sheet
    // is shown.
    PokeAt<UINT32>(caller.in, kStartMarkerAt, kMarkerMaintenance);
    // The number is stored with its lowest byte first, so the letters stand in reading order in
    // the record: T at byte 952, V at byte 955.
    EXPECT_EQ(std::string(caller.in.begin() + kStartMarkerAt, caller.in.begin() + kStartMarkerAt + 4), "TUXV");
    ModalDriver driver;
    driver.Expect(ModalKind::kSheet, [](ModalWindow& sheet) {
        EXPECT_EQ(CurrentPage(sheet.window), 3);
        // The track bar belongs to the main page, so a null answer confirms that another page is
        // showing.
        EXPECT_EQ(sheet.Control(kQualityTrackBar), nullptr);
        sheet.Press(IDOK);
    });
    DWORD result = 0;
    EXPECT_EQ(ShowDocumentSheet(caller.header, &result), CPSUI_OK);
    ASSERT_TRUE(driver.Done()) << driver.Report();
    // The main page was never shown, so nothing applied it: the sheet's OK
    // still hands the session's record over, marker cleared.
    EXPECT_EQ(At<UINT32>(caller.out, kStartMarkerAt), 0u);
}

// The maintenance page is the sheet's fourth, where the marker opens the
// sheet: an option of its job folder dialog and the folder reach the caller
// and the printer when the whole sheet is applied.
constexpr int kJobFolderControl = 2332, kJobOptionControl = 2501;
constexpr size_t kJobOptionsAt = 460;
// The value 16 is bit 0x10 of the DWORD at byte 460. The test masks it out because the other bits
// there are not its concern.
constexpr DWORD kJobOptionBit = 16;

// Covers two ways out of the same page: the option travels in the record, while the folder goes to
// the printer's key under the local machine.
TEST_F(Sheet, OkDeliversTheMaintenancePagesChanges) {
    const std::wstring folderKey = L"SOFTWARE\\VEXOR\\PRINTER\\" + Printer();
    // A value left from earlier is removed first, so what is read at the end must have been
    // written during this test.
    RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, folderKey.c_str(), L"TempFilePath");
    SheetCaller caller(Handle(), Printer(), kPromptCopy);
    PokeAt<UINT32>(caller.in, kStartMarkerAt, kMarkerMaintenance);
    // Keeps the option's state before the click, either 0 or 16, because the click toggles it and
    // the printer may start with either.
    const DWORD before = At<DWORD>(caller.in, kJobOptionsAt) & kJobOptionBit;
    ModalDriver driver;
    driver.Expect(ModalKind::kSheet, [](ModalWindow& sheet) {
                ASSERT_EQ(CurrentPage(sheet.window), 3);
                // The press opens the job folder dialog on top of the sheet, so the next expected
                // window is a dialog and after it the sheet again.
                sheet.Press(kJobFolderControl);
            })
        .Expect(ModalKind::kDialog, [](ModalWindow& dialog) {
            dialog.Press(kJobOptionControl);
            dialog.Press(IDOK);
        })
        .Expect(ModalKind::kSheet, ModalDriver::Press(IDOK));
    DWORD result = 0;
    EXPECT_EQ(ShowDocumentSheet(caller.header, &result), CPSUI_OK);
    ASSERT_TRUE(driver.Done()) << driver.Report();
    // The exclusive or gives the toggled state: 0 becomes 16, and 16 becomes 0.
    EXPECT_EQ(At<DWORD>(caller.out, kJobOptionsAt) & kJobOptionBit, before ^ kJobOptionBit) << "the option's click";
    EXPECT_EQ(At<UINT32>(caller.out, kStartMarkerAt), 0u);
    wchar_t folder[MAX_PATH] = {};
    // The registry call counts in bytes, not characters, and writes the size it used back into
    // this variable.
    DWORD size = sizeof folder;
    EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, folderKey.c_str(), L"TempFilePath", RRF_RT_REG_SZ, nullptr, folder, &size),
              ERROR_SUCCESS);
    EXPECT_NE(GetFileAttributesW(folder), INVALID_FILE_ATTRIBUTES) << "the folder the dialog offered";
    RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, folderKey.c_str(), L"TempFilePath");
}

// Both markers must behave alike: the button is clicked without the user, once, and not again when
// the main page comes back.
TEST_F(Sheet, ColourAdjustmentMarkersClickTheButtonOnce) {
    for (UINT32 marker : {kMarkerColorAdjust, kMarkerColorAdjustW}) {
        SheetCaller caller(Handle(), Printer(), kPromptCopy);
        PokeAt<UINT32>(caller.in, kStartMarkerAt, marker);
        // Set up before the sheet is shown, because the click comes while the sheet is opening.
        PostedClicks clicks;
        ModalDriver driver;
        // The dialog is expected before any step on the sheet, as no step presses the button: the
        // marker alone must open it. Cancel closes it, so the sheet can be looked at next.
        driver.Expect(ModalKind::kDialog, ModalDriver::Press(IDCANCEL))
            .Expect(ModalKind::kSheet,
                    [](ModalWindow& sheet) {
                        EXPECT_EQ(CurrentPage(sheet.window), 0);
                        EXPECT_EQ(PostedClicks::count, 1);
                        // Leaving for the second page and coming back activates the main page a
                        // second time, which is where a marker that was still set would click
                        // again.
                        sheet.ChoosePage(1);
                    })
            .Expect(ModalKind::kSheet, [](ModalWindow& sheet) { sheet.ChoosePage(0); })
            .Expect(ModalKind::kSheet, [](ModalWindow& sheet) {
                EXPECT_EQ(PostedClicks::count, 1) << "a second activation opens nothing";
                sheet.Press(IDOK);
            });
        DWORD result = 0;
        EXPECT_EQ(ShowDocumentSheet(caller.header, &result), CPSUI_OK);
        ASSERT_TRUE(driver.Done()) << driver.Report();
        EXPECT_EQ(At<UINT32>(caller.out, kStartMarkerAt), 0u);
    }
}

// The permitted round is the control: the same five controls must be enabled there, so the second
// round shows that the missing permission is what locks them.
TEST_F(Sheet, WithoutPermissionThePageLocksItsControls) {
    for (bool permitted : {true, false}) {
        SCOPED_TRACE(permitted ? "permitted" : "no permission");
        // The permission is taken away by one more bit in the caller's mode; the record and the
        // printer are the same in both rounds.
        SheetCaller caller(Handle(), Printer(), kPromptCopy | (permitted ? 0 : kModeNoPermission));
        ModalDriver driver;
        driver.Expect(ModalKind::kSheet, [permitted](ModalWindow& sheet) {
            // RDW_UPDATENOW paints the page and its children before the call returns, so the
            // states read next are those the page has after painting.
            RedrawWindow(sheet.Page(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            for (int id : {kMediaList, kColorRadio, kMonoRadio, kModeCustom, kPreviewOption})
                EXPECT_EQ(IsWindowEnabled(sheet.Control(id)) != 0, permitted) << id;
            sheet.Press(IDCANCEL);
        });
        DWORD result = 0;
        ShowDocumentSheet(caller.header, &result);
        ASSERT_TRUE(driver.Done()) << driver.Report();
    }
}

TEST_F(Sheet, DeviceSheetShowsTheDriversVersion) {
    wchar_t label[MAX_PATH] = {};
    // Opened as a data file, the library gives its strings without running any of its code.
    HMODULE resources = LoadLibraryExW((DriverFolderOf(Handle()) + kResourceFile).c_str(), nullptr,
                                       LOAD_LIBRARY_AS_DATAFILE);
    LoadStringW(resources, kVersionLabelString, label, MAX_PATH);
    FreeLibrary(resources);
    for (bool ok : {true, false}) {
        ModalDriver driver;
        driver.Expect(ModalKind::kSheet, [&](ModalWindow& sheet) {
            EXPECT_EQ(sheet.PageCount(), 1);
            wchar_t text[MAX_PATH] = {};
            GetWindowTextW(sheet.Control(kDeviceVersionText), text, MAX_PATH);
            // The expected text is put together from the library's own label, so the test holds
            // for any language: a label "Version" would have to show as "Version 1.00".
            EXPECT_EQ(std::wstring(text), std::wstring(label) + L" 1.00");
            EXPECT_FALSE(IsWindowVisible(sheet.Control(kDeviceHiddenControl)));
            sheet.Press(ok ? IDOK : IDCANCEL);
        });
        // The sheet's button comes back as the export's answer, TRUE for OK and FALSE for Cancel.
        EXPECT_EQ(PrinterProperties(nullptr, Handle()), ok ? TRUE : FALSE);
        ASSERT_TRUE(driver.Done()) << driver.Report();
    }
}

// Without the common library no sheet is shown: the exports answer the
// failure and the caller's record stays unwritten.
TEST_F(Sheet, WithoutTheCommonLibraryTheExportsFail) {
    // The call hands back the name used until now. It is kept because the setting outlasts this
    // test and has to be put back below.
    const wchar_t* name = SetCommonSheetLibraryName(L"QZNOSHEET.DLL");
    SheetCaller caller(Handle(), Printer(), kPromptCopy);
    // Filled with 0xA5 instead of zeros, so that even clearing the record would be noticed.
    std::fill(caller.out.begin(), caller.out.end(), BYTE{0xA5});
    const std::vector<BYTE> untouched = caller.out;
    ModalDriver driver;  // expects no window at all
    // Failure is negative here and so differs from both IDOK and IDCANCEL. The two exports below
    // have no such third answer and give 0 and FALSE, the same as for Cancel.
    EXPECT_LT(DrvDocumentProperties(nullptr, Handle(), const_cast<wchar_t*>(Printer().c_str()), caller.output(),
                                    caller.input(), kPromptCopy),
              0);
    EXPECT_EQ(DrvAdvancedDocumentProperties(nullptr, Handle(), const_cast<wchar_t*>(Printer().c_str()),
                                            caller.output(), caller.input()),
              0);
    EXPECT_EQ(PrinterProperties(nullptr, Handle()), FALSE);
    // Put back before the last checks. The checks above are EXPECTs, which go on after a failure,
    // so this line is reached either way.
    SetCommonSheetLibraryName(name);
    EXPECT_TRUE(driver.Done()) << driver.Report();
    EXPECT_TRUE(driver.seen().empty());
    EXPECT_TRUE(caller.out == untouched);
}

TEST_F(Sheet, MissingResourceLibraryIsToldAndRefused) {
    // Names a missing file under both the 64-bit and the 32-bit keys, so the same variant printer
    // serves either build; the file the message must name is chosen below.
    const std::wstring printer = VariantPrinter(
        L"NoDialogs", {FileKey(L"UIRESModuleI64", L"QZMISSING64.DLL"), FileKey(L"UIRES2ModuleI64", L"QZMISSING64.DLL"),
                       FileKey(L"UIRESModuleI", L"QZMISSING32.DLL"), FileKey(L"UIRES2ModuleI", L"QZMISSING32.DLL")});
    HANDLE handle = HandleOf(printer);
#if defined(_WIN64)
    // Kept without its extension because the two messages differ: the document sheet's has the
    // driver folder and ".DLL", the device sheet's the bare name and ".dll".
    const std::wstring file = L"QZMISSING64";
#else
    const std::wstring file = L"QZMISSING32";
#endif
    {
        SheetCaller caller(handle, printer, kPromptCopy);
        ModalDriver driver;
        driver.Expect(ModalKind::kMessageBox, ModalDriver::Press(IDOK));
        DWORD result = 9;
        EXPECT_LT(ShowDocumentSheet(caller.header, &result), 0);
        ASSERT_TRUE(driver.Done()) << driver.Report();
        // One window in all means that no sheet followed the message.
        ASSERT_EQ(driver.seen().size(), 1u);
        EXPECT_EQ(driver.seen()[0].caption, L"Dlg DLL Message");
        EXPECT_EQ(driver.seen()[0].text, L"DLL file (" + DriverFolderOf(handle) + file + L".DLL) not found!");
        EXPECT_EQ(driver.seen()[0].style, static_cast<UINT>(MB_OK));
        EXPECT_TRUE(caller.out == std::vector<BYTE>(kRecordBytes, 0));
    }
    {
        ModalDriver driver;
        driver.Expect(ModalKind::kMessageBox, ModalDriver::Press(IDOK));
        DevicePropertyHeader header;
        BuildDeviceHeader(handle, &header);
        DWORD result = 9;
        EXPECT_LT(ShowDeviceSheet(header, &result), 0);
        ASSERT_TRUE(driver.Done()) << driver.Report();
        ASSERT_EQ(driver.seen().size(), 1u);
        EXPECT_EQ(driver.seen()[0].caption, L"Dlg DLL Message");
        EXPECT_EQ(driver.seen()[0].text, L"DLL file (" + file + L".dll) not found!");
    }
}

// A common library that takes pages until it refuses one.
struct RefusingHost {
    // The limit is the number of pages to accept: with 2, the first and second are taken and the
    // third is refused.
    int taken = 0, limit = 0;
    std::vector<HPROPSHEETPAGE> pages;
    static LONG_PTR CALLBACK Function(HANDLE handle, UINT function, LPARAM page, LPARAM) {
        // The handle is whatever the caller put into hComPropSheet, here the address of the host
        // itself, so the host must outlive the calls that use it.
        auto* host = static_cast<RefusingHost*>(handle);
        // Zero is the refusal. A request other than adding a ready page gets it too, so the driver
        // can add pages in this one way only.
        if (function != CPSFUNC_ADD_HPROPSHEETPAGE || host->taken == host->limit) return 0;
        ++host->taken;
        host->pages.push_back(reinterpret_cast<HPROPSHEETPAGE>(page));
        // Any value other than zero means the page was taken; the page's own handle serves.
        return page;
    }
};

// Runs INIT with a library that refuses the page after limit, then DESTROY.
LONG InitRefused(int limit, DocumentPropertyHeader& header) {
    // Plays the library's part by hand: INIT with the host behind it, then the library's own
    // clean-up of its pages, then DESTROY with the same info, whose UserData leads back to the
    // session.
    RefusingHost host;
    host.limit = limit;
    PROPSHEETUI_INFO info{};
    info.cbSize = sizeof info;
    info.Reason = PROPSHEETUI_REASON_INIT;
    info.hComPropSheet = &host;
    info.pfnComPropSheet = RefusingHost::Function;
    info.lParamInit = reinterpret_cast<LPARAM>(&header);
    const LONG answer = DrvDocumentPropertySheets(&info, reinterpret_cast<LPARAM>(&header));
    // Shows that the failure came from the page meant to be refused: an earlier failure would
    // leave fewer pages taken than the limit.
    EXPECT_EQ(host.taken, limit);
    EXPECT_NE(info.UserData, 0u) << "the session waits for DESTROY";
    // The pages the library took are its own to destroy.
    for (HPROPSHEETPAGE page : host.pages) DestroyPropertySheetPage(page);
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    // DESTROY is needed even after a failed INIT, as it is the step that ends the session and sets
    // UserData back to zero. The pages are destroyed before it, while the session still exists.
    EXPECT_EQ(DrvDocumentPropertySheets(&info, 0), 1);
    EXPECT_EQ(info.UserData, 0u);
    return answer;
}

// Stops between INIT and DESTROY, with no window shown, to look at the data the pages share. Each
// case varies the tool's answer, the monitoring value or the permission and names the two flags
// that must follow.
TEST_F(Sheet, PreparedPagesShareWhatTheSessionFound) {
    const struct {
        const char* name;
        bool monitoringOff;
        int toolAnswer;
        DWORD mode;
        INT32 statusTool, permission;
    } cases[] = {
        {"status tool of the second generation", false, 1, kPromptCopy, 1, 1},
        {"no status tool", false, 0, kPromptCopy, 0, 1},
        {"monitoring switched off", true, 1, kPromptCopy, 0, 1},
        {"no permission", false, 1, kPromptCopy | kModeNoPermission, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToolLibraryAnswer tool;
        tool.Report(c.toolAnswer, 2).Programs();
        // A stored 1 switches monitoring off. With it, the status tool flag must be 0 even though
        // the tool library answers 1.
        const DWORD qtm = c.monitoringOff ? 1 : 0;
        SetPrinterDataValue(Handle(), L"QTMSetting", REG_DWORD, &qtm, sizeof qtm);
        SheetCaller caller(Handle(), Printer(), c.mode);
        PokeAt<UINT32>(caller.in, kStartMarkerAt, kMarkerColorAdjust);
        RefusingHost host;
        // Accepts exactly the sheet's own number of pages; one page more would be refused and
        // would make INIT fail.
        host.limit = kSheetPages;
        PROPSHEETUI_INFO info{};
        info.cbSize = sizeof info;
        info.Reason = PROPSHEETUI_REASON_INIT;
        info.hComPropSheet = &host;
        info.pfnComPropSheet = RefusingHost::Function;
        info.lParamInit = reinterpret_cast<LPARAM>(&caller.header);
        ASSERT_EQ(DrvDocumentPropertySheets(&info, info.lParamInit), 1);
        // UserData carries the session's address between the calls, which lets the test read the
        // session directly. The pointer is good until DESTROY.
        const auto* session = reinterpret_cast<const SheetSession*>(info.UserData);
        ASSERT_NE(session, nullptr);
        ASSERT_NE(session->context, nullptr);
        const PageSharedData* shared = session->context->shared;
        EXPECT_EQ(session->pagesPrepared, 1);
        EXPECT_EQ(session->permission, c.permission);
        EXPECT_EQ(shared->resourceModule, session->resourceLibrary);
        EXPECT_EQ(shared->statusToolFlag, c.statusTool);
        // The colour adjustment's marker waits for the first page; the
        // record no longer carries it.
        EXPECT_EQ(shared->startMarker, kMarkerColorAdjust);
        // The session's 1016 bytes are copied into a vector because PeekAt reads from one.
        EXPECT_EQ(PeekAt<UINT32>(std::vector<BYTE>(session->devMode, session->devMode + kRecordBytes), kStartMarkerAt), 0u);
        EXPECT_EQ(session->context->settings, session->settings);
        EXPECT_EQ(session->context->session, session);
        // Compares the last page, which shows that the handles are stored up to the end of the
        // array and in the order the library got them.
        EXPECT_EQ(session->pageHandles[kSheetPages - 1], reinterpret_cast<HANDLE>(host.pages.back()));
        for (HPROPSHEETPAGE page : host.pages) DestroyPropertySheetPage(page);
        info.Reason = PROPSHEETUI_REASON_DESTROY;
        EXPECT_EQ(DrvDocumentPropertySheets(&info, 0), 1);
    }
    // The value lies with the printer and not with the session, so it is removed for the tests
    // that follow.
    RemovePrinterDataValue(Printer(), L"QTMSetting");
}

// Preparing the pages takes the user's message dialog flag (MESDLG_FLAG of
// the model key under the current user) into the record at byte 944, and
// clears bits 0x4F of the layout word at byte 888 when it has 0x40. The
// session's record is set as the test needs: a caller's record would have
// its layout word put in order by the merge first.
TEST_F(Sheet, PreparedPagesTakeTheDialogFlagAndClearTheFurtherLayout) {
    const std::wstring modelKey = L"SOFTWARE\\VEXOR\\PRINTER\\" + std::wstring(kDemoDriverName);
    const DWORD flag = 0x00A5C3E1;
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, modelKey.c_str(), L"MESDLG_FLAG", REG_DWORD, &flag, sizeof flag),
              ERROR_SUCCESS);
    const struct {
        const char* name;
        // Traced for 0xC3: it has 0x40, so the bits of 0x4F go and 0x80 stays. 0x8F lacks 0x40, so
        // its low four bits stay although 0x4F covers them.
        DWORD layout, after;
    } cases[] = {
        {"further layout: 0x4F cleared", 0x4F, 0x00},
        {"further layout beside a bit it keeps", 0xC3, 0x80},
        {"without it nothing is cleared", 0x8F, 0x8F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SheetCaller caller(Handle(), Printer(), kPromptCopy);
        SheetSession* session = CreateSheetSession(Handle(), nullptr, 2);
        ASSERT_NE(session, nullptr);
        std::vector<BYTE> record(session->devMode, session->devMode + kRecordBytes);
        // Byte 944 starts with a different value, so finding the flag there later proves that it
        // was written.
        PokeAt<UINT32>(record, 944, 0x11);
        PokeAt<DWORD>(record, 888, c.layout);
        std::memcpy(session->devMode, record.data(), kRecordBytes);
        // Zeroed and taken from the session's own heap, then hung on the session, since
        // PrepareSheetPages is called directly here and expects the context as an argument.
        auto* context = static_cast<PageContext*>(HeapAlloc(session->heap, HEAP_ZERO_MEMORY, sizeof(PageContext)));
        ASSERT_NE(context, nullptr);
        session->context = context;
        EXPECT_TRUE(PrepareSheetPages(context, &caller.header, session));
        ASSERT_NE(session->settings, nullptr);
        // The pointer leads to the settings' own record, so the bytes are copied out while the
        // session still exists.
        const BYTE* prepared = reinterpret_cast<const BYTE*>(session->settings->GetWholeDevMode());
        const std::vector<BYTE> bytes(prepared, prepared + kRecordBytes);
        EXPECT_EQ(PeekAt<DWORD>(bytes, 944), flag);
        EXPECT_EQ(PeekAt<DWORD>(bytes, 888), c.after);
        PROPSHEETUI_INFO info{};
        info.cbSize = sizeof info;
        info.Reason = PROPSHEETUI_REASON_DESTROY;
        // The session was made without INIT, so its address is put into UserData by hand; the
        // usual DESTROY can then end it.
        info.UserData = reinterpret_cast<ULONG_PTR>(session);
        EXPECT_EQ(DrvDocumentPropertySheets(&info, 0), 1);
    }
    RegDeleteKeyValueW(HKEY_CURRENT_USER, modelKey.c_str(), L"MESDLG_FLAG");
}

TEST_F(Sheet, ARefusedPageEndsTheSheetAndLeaksNothing) {
    SheetCaller caller(Handle(), Printer(), kPromptCopy);
    // Refuses each of the four pages once before anything is counted, which also gets one-time
    // allocations out of the way.
    for (int limit = 0; limit < 4; ++limit) EXPECT_EQ(InitRefused(limit, caller.header), -1) << limit;
    const Holdings before = HoldingsNow();
    // Two hundred runs are fifty for each limit, so even a block lost at just one of the four
    // refusals adds 50 and fails the margin below.
    for (int i = 0; i < 200; ++i) InitRefused(i % 4, caller.header);
    const Holdings after = HoldingsNow();
    EXPECT_EQ(after.heaps, before.heaps);
    EXPECT_EQ(after.gdiObjects, before.gdiObjects);
    EXPECT_LT(after.busyBlocks, before.busyBlocks + 50);
    EXPECT_EQ(after.threadWindows, before.threadWindows);
}

// TRUE for WM_INITDIALOG lets the dialog manager set the focus; every other message gets FALSE and
// with it the default handling.
INT_PTR CALLBACK PlainPage(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// What the platform's own property sheet keeps of each showing of four
// pages with icons, in GDI objects (Wine's keeps the icons it loads).
int PlatformSheetKeeps() {
    // Shows plain pages with the same library's icons and no driver code behind them, and measures
    // how far the count of GDI objects grows for each showing. ManySheetsLeakNothing allows its
    // own sheets that much.
    HMODULE resources = LoadLibraryExW((DriverFolderOf(Handle()) + kResourceFile).c_str(), nullptr,
                                       LOAD_LIBRARY_AS_DATAFILE);
    auto show = [resources] {
        HPROPSHEETPAGE pages[kSheetPages];
        for (int i = 0; i < kSheetPages; ++i) {
            PROPSHEETPAGEW page{};
            page.dwSize = sizeof page;
            page.dwFlags = PSP_USEICONID;
            page.hInstance = resources;
            // Three templates serve four pages, 901, 902, 903 and 901 again, while each page has
            // an icon of its own, 7200 to 7203.
            page.pszTemplate = MAKEINTRESOURCEW(901 + i % 3);
            page.pszIcon = MAKEINTRESOURCEW(7200 + i);
            page.pfnDlgProc = PlainPage;
            pages[i] = CreatePropertySheetPageW(&page);
        }
        PROPSHEETHEADERW sheet{};
        sheet.dwSize = sizeof sheet;
        sheet.nPages = kSheetPages;
        sheet.phpage = pages;
        sheet.pszCaption = L"Plain";
        ModalDriver driver;
        driver.Expect(ModalKind::kSheet, ModalDriver::Press(IDCANCEL));
        PropertySheetW(&sheet);
    };
    // The first showing is not counted, so objects made once for the process don't enter the
    // average.
    show();
    const int before = HoldingsNow().gdiObjects;
    constexpr int kShows = 10;
    for (int i = 0; i < kShows; ++i) show();
    // Whole-number division: 40 more objects after ten showings give 4 per showing, and so would
    // 43.
    const int kept = (HoldingsNow().gdiObjects - before) / kShows;
    // Released after the last showing, because the pages take their templates and icons from it.
    FreeLibrary(resources);
    return kept;
}

// Heaps, GDI objects and windows are compared exactly, so a leak of one per
// sheet shows after any number of sheets; three hundred also let a block lost
// every few sheets pass the margin. Each sheet costs a quarter of a second
// alone, a second on a loaded two-core machine.
TEST_F(Sheet, ManySheetsLeakNothing) {
    constexpr int kCycles = 300;
    const int platformKeeps = PlatformSheetKeeps();
    SheetCaller caller(Handle(), Printer(), kPromptCopy);
    // Filled in by each sheet and read after the last one, to ask for the control classes under
    // the module that registered them.
    HINSTANCE classModule = nullptr;
    auto cycle = [&](bool ok) {
        ModalDriver driver;
        driver.Expect(ModalKind::kSheet, [&](ModalWindow& sheet) {
            classModule = reinterpret_cast<HINSTANCE>(GetClassLongPtrW(sheet.Control(kQualityTrackBar), GCLP_HMODULE));
            sheet.Press(ok ? IDOK : IDCANCEL);
        });
        DWORD result = 0;
        ShowDocumentSheet(caller.header, &result);
        EXPECT_TRUE(driver.Done()) << driver.Report();
    };
    // Twenty sheets, OK and Cancel in turn, run before the first count, so that what is set up
    // once and kept is in both counts.
    for (int i = 0; i < 20; ++i) cycle(i % 2 == 0);
    const Holdings before = HoldingsNow();
    // Stops at the first failure, so a broken sheet isn't repeated hundreds of times.
    for (int i = 0; i < kCycles && !HasFailure(); ++i) {
        // The stored reply is fresh for three minutes. A hundred sheets at a second each take
        // about 100 seconds, so renewing it at 0, 100 and 200 keeps it fresh throughout.
        if (i % 100 == 0) status.Refresh();
        cycle(i % 2 == 0);
    }
    const Holdings after = HoldingsNow();
    EXPECT_EQ(after.heaps, before.heaps);
    // Nothing beyond what the platform's sheet keeps of the same pages.
    EXPECT_EQ(after.gdiObjects - before.gdiObjects, kCycles * platformKeeps) << platformKeeps << " per sheet";
    // Other blocks may come and go, hence a margin: over 300 sheets, one block lost every sixth
    // sheet adds 50 and fails.
    EXPECT_LT(after.busyBlocks, before.busyBlocks + 50);
    EXPECT_EQ(after.threadWindows, before.threadWindows);
    // The control classes went with the resource library, the tooltips'
    // hook with the pages.
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    ASSERT_NE(classModule, nullptr);
    // The lookup goes by class name and module together, so it fails once the class is
    // unregistered. A class left behind would still be found under the old handle.
    EXPECT_FALSE(GetClassInfoExW(classModule, L"VXTrackBarLIB", &type));
    EXPECT_FALSE(GetClassInfoExW(classModule, L"VXInkMeterLIB", &type));
    // The thread's record may outlive the pages; what must be gone is the hook in it.
    const TipRecord* tips = ThreadTipRecord(kTipMainPage);
    EXPECT_TRUE(tips == nullptr || tips->hook == nullptr);
}

}  // namespace
