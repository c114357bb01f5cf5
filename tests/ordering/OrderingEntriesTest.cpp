// The ordering entries: the ink-order dialog shown once per printer for its
// own ordering program, the ordering address opened, the wait for the
// driver's ordering configuration, the ordering program started for every
// printer of a driver, and the web-portal module's addresses.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "OrderingTestSupport.h"
#include "consumables/GoVexorUrl.h"
#include "consumables/InkOrderDialog.h"
#include "consumables/OrderingEntries.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/Qzkapa.h"
#include "tests/common/GuardedBuffer.h"
#include "tests/common/modal/ModalDriver.h"

namespace {

using namespace OrderingPrinter;

// The handle is closed before returning, so the probe itself does not keep the mutex alive.
// Without that, the later check that the mutex went away with the dialog would fail.
bool MutexExists(const std::wstring& name) {
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
    if (mutex) CloseHandle(mutex);
    return mutex != nullptr;
}

// Takes what follows the last backslash. A path with no backslash comes back whole, since npos + 1
// wraps to 0.
std::wstring OwnName() {
    const std::wstring path = OwnProgramPath();
    return path.substr(path.rfind(L'\\') + 1);
}

// Each test starts from a printer that is ready to show the dialog, and then takes away or changes
// what it examines. Tests that alter settings go through Values, SetOrderingText and WriteProfile
// again.
class OrderingEntriesTest : public OrderingPrinterTest {
protected:
    void SetUp() override {
        OrderingPrinterTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so it has to be checked
        // here before more is written on top of a half-made setup.
        if (HasFatalFailure()) return;
        SetOrderingText(L"INK_OrderURL", kOrderAddress);
        // The dialog is shown only when the driver's DepExe names the running program, so the test
        // program enters itself here.
        Values({Driver("DepExe", OwnProgramPath())});
        WriteProfile("BuyInkMsgDlg=0\r\n");
        key = SetPrinterInformation();
        ASSERT_FALSE(key.empty());
    }
    void TearDown() override {
        OrderingPrinterTest::TearDown();
    }
    // Builds the whole list anew from OrderingValues, so additions from an earlier call are not in
    // it. Passing false for tankType drops the last element, which relies on OrderingValues ending
    // with the ink tank type.
    void Values(const std::vector<Value>& more, bool tankType = true) {
        std::vector<Value> values = OrderingValues();
        if (!tankType) values.pop_back();
        values.insert(values.end(), more.begin(), more.end());
        WriteSetupData(values);
    }
    // The entry for the printer with the request, over the steps given.
    void Call(const wchar_t* mode, const std::function<void(ModalDriver&)>& steps, const wchar_t* port = L"LPT9:") {
        const InkOrderRequest request{mode, L"0F3C0064", L"02030401", L"03040501"};
        ModalDriver driver;
        // The expectations must be in place before the entry is called, because a modal dialog
        // holds the call until a step has pressed one of its buttons.
        steps(driver);
        {
            // The inner block ends the bound as soon as the entry returns, before the driver is
            // asked for its result.
            LoopBound bound;
            CallInkOrder2(kPrinter, kDriver, port, kModel, &request);
        }
        EXPECT_TRUE(driver.Done()) << driver.Report();
        // Counts every window the driver saw, not only the expected ones, so a test can tell
        // "nothing shown" (0) from "shown once" (1).
        shown = driver.seen().size();
    }
    std::wstring key;
    size_t shown = 0;
};

TEST_F(OrderingEntriesTest, TheDialogOfTheRequestsModeOncePerPrinter) {
    // The mutex name joins the last part of the printer's registry key and the program's file
    // name. A key ending in \P1 and a program Test.exe would give "/P P1/M Test.exe", with no
    // space before /M.
    const std::wstring mutex = L"/P " + key.substr(key.rfind(L'\\') + 1) + L"/M " + OwnName();
    // The mode is in lower case on purpose: this entry accepts it in either case, unlike
    // ExecuteInkOrderWithSameDrivers, which takes "MENU" but refuses "Menu".
    Call(L"auto10", [&](ModalDriver& driver) {
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& dialog) {
            // This has to be checked inside the step, since the mutex exists only while the dialog
            // is open.
            EXPECT_TRUE(MutexExists(mutex)) << Narrow(mutex);
            EXPECT_EQ(TextOf(dialog.Control(kItemHeadline)), L"Ink is running low");
            EXPECT_TRUE(IsWindowEnabled(dialog.Control(kItemRemindMeLater))) << "mode 5";
            // A second request while the dialog is shown returns at once.
            const InkOrderRequest again{L"AUTO00", L"00000000", L"02030401", L"03040501"};
            // The mode and the first ink text differ from the outer request, so it is the printer
            // and program that block a second dialog, not an identical request.
            CallInkOrder2(kPrinter, kDriver, L"LPT9:", kModel, &again);
            dialog.Press(kItemCancel);
        });
    });
    // The nested call ran under the same driver, so a second dialog from it would have made this
    // 2.
    EXPECT_EQ(shown, 1u);
    EXPECT_FALSE(MutexExists(mutex)) << "released with the dialog";

    // The menu mode: no ink levels reach the dialog; it takes the usual inks.
    Call(L"Menu", [](ModalDriver& driver) {
        driver.Expect(ModalKind::kDialog, [](ModalWindow& dialog) {
            EXPECT_FALSE(IsWindowEnabled(dialog.Control(kItemRemindMeLater))) << "mode 3";
            EXPECT_EQ(TextOf(dialog.Control(kItemFirstTankNumber + 2)), L"Yellow");
            dialog.Press(kItemCancel);
        });
    });
}

TEST_F(OrderingEntriesTest, APrinterNotInTheListGetsItsDefaultsFirst) {
    // The session is ended before the tree is deleted, so that the call starts with neither an
    // open session nor stored values for the printer.
    StatusProfile().printerInfo.EndSession();
    DeleteUserTree(kTree);
    Call(L"AUTO20", [](ModalDriver& driver) {
        driver.Expect(ModalKind::kDialog, [](ModalWindow& dialog) {
            // With no key known when the name is made, the part between "/P " and "/M " is empty.
            // The key created during the call does not change the name.
            EXPECT_TRUE(MutexExists(L"/P /M " + OwnName())) << "the mutex has an empty key part";
            dialog.Press(kItemCancel);
        });
    });
    EXPECT_TRUE(UserKeyExists(std::wstring(kLocalList) + L"\\P0000000000000000"));
    EXPECT_EQ(UserDword(std::wstring(kLocalList) + L"\\P0000000000000000", L"InkOrderDisable"), 1u);
}

TEST_F(OrderingEntriesTest, NothingIsShownWithoutWhatTheDialogNeeds) {
    // Each case spoils one precondition and leaves the others valid, so the missing dialog can be
    // put down to that one. The prepare functions run in the loop, not when the table is built.
    const struct {
        const char* what;
        std::function<void()> prepare;
        const wchar_t* mode;
        const wchar_t* port;
    } cases[] = {
        {"a mode of no threshold", [] {}, L"AUTO15", L"LPT9:"},
        {"no port", [] {}, L"AUTO20", L""},
        {"another program's printer", [this] { Values({Driver("DepExe", ProgramFolderFile(kOrderProgram))}); },
         L"AUTO20", L"LPT9:"},
        {"no ordering address", [] { RemoveOrderingKey(); }, L"AUTO20", L"LPT9:"},
        {"no ink tank type", [this] { Values({Driver("DepExe", OwnProgramPath())}, false); }, L"AUTO20", L"LPT9:"},
        {"no resource library", [] { WriteBytes(ProfilePath(), "[QZ-O]\r\n"); }, L"AUTO20", L"LPT9:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        // No window is expected, so the steps are empty, and the count below must stay 0.
        Call(c.mode, [](ModalDriver&) {}, c.port);
        EXPECT_EQ(shown, 0u);
        // These three calls undo whatever a case's prepare changed (address, driver values or
        // profile), so the next case again starts complete.
        SetOrderingText(L"INK_OrderURL", kOrderAddress);
        Values({Driver("DepExe", OwnProgramPath())});
        WriteProfile("BuyInkMsgDlg=0\r\n");
    }
    ModalDriver driver;
    // Called directly because Call always passes a request. A null one must return without a
    // window.
    CallInkOrder2(kPrinter, kDriver, L"LPT9:", kModel, nullptr);
    EXPECT_TRUE(driver.Done()) << driver.Report();
}

TEST_F(OrderingEntriesTest, TheOrderingAddressWithTheLibrarysHeadAndTheGivenTail) {
    ShellRecorder shell;
    const HMODULE previous = CRefString::GetResourceModule();
    // The test program's own module serves as the resource library for this part. It has no
    // caption string, so the built-in caption is expected.
    CRefString::SetResourceModule(GetModuleHandleW(nullptr));
    SetOrderingText(L"INK_OrderURL", L"shop.invalid/order");
    // With BuyInkMsgDlg=1 a message box comes before the address is opened, and OK lets it go on.
    // The later part sets 0, so no box waits there without a driver to answer it.
    WriteProfile("BuyInkMsgDlg=1\r\n");
    {
        ModalDriver driver;
        driver.Expect(ModalKind::kMessageBox, [](ModalWindow& box) {
            EXPECT_EQ(box.caption, L"Online Ink Purchase Utility") << "the library has no caption of its own";
            box.Press(IDOK);
        });
        OpenBuyNowURL(nullptr, L"&ink=0F");
        EXPECT_TRUE(driver.Done()) << driver.Report();
    }
    ASSERT_EQ(ShellRecorder::Openings().size(), 1u);
    EXPECT_EQ(ShellRecorder::Openings()[0].file, L"https://redirect.invalid/?to=shop.invalid/order&ink=0F");

    // Only web addresses are opened: a driver value naming a program is not.
    HMODULE english = LoadLibraryW(ProgramFolderFile(kStatusResources).c_str());
    // This library has no address head, so each value below is judged by itself. Behind an https
    // head even a file path would look like a web address.
    CRefString::SetResourceModule(english);
    ShellRecorder::Openings().clear();
    WriteProfile("BuyInkMsgDlg=0\r\n");
    for (const wchar_t* value : {L"C:\\windows\\notepad.exe", L"file:///C:/windows/notepad.exe", L""}) {
        SetOrderingText(L"INK_OrderURL", value);
        OpenBuyNowURL(nullptr, nullptr);
    }
    EXPECT_TRUE(ShellRecorder::Openings().empty());
    // The earlier module is put back before the library is freed, so that CRefString is not left
    // with a handle to an unloaded module.
    CRefString::SetResourceModule(previous);
    FreeLibrary(english);
}

TEST_F(OrderingEntriesTest, AddressValuesAreReadInto260Bytes) {
    CRefString text;
    // 129 characters and the terminator take 130 * 2 = 260 bytes and just fit. One character more
    // needs 262 bytes and is refused.
    SetOrderingText(L"INK_OrderURL", std::wstring(129, L'a'));
    EXPECT_TRUE(GetNewInkOrderURL(L"INK_OrderURL", kDriver, kNameOfDriver, text));
    EXPECT_EQ(text.GetLength(), 129);
    SetOrderingText(L"INK_OrderURL", std::wstring(130, L'a'));
    EXPECT_FALSE(GetNewInkOrderURL(L"INK_OrderURL", kDriver, kNameOfDriver, text));
    // The text still held the 129 characters of the call before, so this shows that a failed read
    // empties it.
    EXPECT_TRUE(text.IsEmpty());

    SetOrderingText(L"INK_IntroURL", L"https://shop.invalid/intro");
    // The value name given is ignored here and in GetInkTankType: "anything" still reads the
    // introduction address and the tank type.
    EXPECT_TRUE(GetSmrtTarvinIntroURL(L"anything", kDriver, kNameOfDriver, text));
    EXPECT_EQ(std::wstring(text), L"https://shop.invalid/intro");
    EXPECT_TRUE(GetInkTankType(L"anything", kPrinter, kNameOfPrinter, text));
    EXPECT_EQ(std::wstring(text), L"QZ10");
    EXPECT_FALSE(GetInkTankType(L"InkTankType", L"No Such Printer", kNameOfPrinter, text));
    RemoveOrderingKey();
    EXPECT_FALSE(GetNewInkOrderURL(L"INK_OrderURL", kDriver, kNameOfDriver, text));
    EXPECT_FALSE(GetNewInkOrderURL(L"INK_OrderURL", std::wstring(260, L'd').c_str(), kNameOfDriver, text));
}

TEST_F(OrderingEntriesTest, TheWaitForTheOrderingConfiguration) {
    CallLog log(L"QZ_STANDIN_LOG");
    SetInkOrderRegWait(1);
    ASSERT_NE(QzkapaSessionBegin(QZKAPA_BY_DRIVER, kDriver), -1);
    const std::string opens = "OpenKey";
    const std::string path = Narrow(kOrderingKey);
    // Counts the log lines that have both the call name and the key path; each match adds 1. The
    // log is read afresh each time, so the count runs over the whole test. The first check is 0,
    // so the 4 all belong to the second call.
    auto brokerOpens = [&] {
        int count = 0;
        for (const std::string& line : log.Lines())
            count += line.find(opens) != std::string::npos && line.find(path) != std::string::npos;
        return count;
    };
    CheckInkOrderReg(kDriver);
    EXPECT_EQ(brokerOpens(), 0) << "found directly";
    RemoveOrderingKey();
    CheckInkOrderReg(kDriver);
    EXPECT_EQ(brokerOpens(), 4) << "once, then after each of three waits";
    QzkapaSessionEnd();
    // The wait is a setting outside the fixture, so it is put back for the tests that follow.
    SetInkOrderRegWait(0);
}

// Every printer of the driver but one whose name a quotation mark would
// cut short on the program's command line (a print server chooses its
// connections' names).
TEST_F(OrderingEntriesTest, TheOrderingProgramForEveryPrinterOfTheDriver) {
    const std::vector<std::wstring> more = {L"QZ Ordering Printer 2", L"QZ Ordering \"Printer\" 3"};
    ASSERT_TRUE(InstallMore(more));
    ShellRecorder shell;
    // Only the exact text "MENU" starts anything; another case or an automatic mode returns false.
    EXPECT_FALSE(ExecuteInkOrderWithSameDrivers(kDriver, kModel, L"Menu"));
    EXPECT_FALSE(ExecuteInkOrderWithSameDrivers(kDriver, kModel, L"AUTO20"));
    EXPECT_TRUE(ShellRecorder::Openings().empty());

    const std::string port = Narrow(Port());
    // The service value decides the first switch. An empty value and one naming QZNONE.DLL both
    // give "/A", so a value that is merely present is not enough for "/ASMRT".
    const struct {
        std::wstring service;  // SMRT_TARVIN
        const char* head;
    } cases[] = {{L"", "/A"}, {ProgramFolderFile(L"QZNONE.DLL"), "/A"}, {ProgramFolderFile(kOrderService), "/ASMRT"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.service));
        Values({Driver("DepExe", OwnProgramPath()), Driver("SMRT_TARVIN", c.service)});
        ShellRecorder::Openings().clear();
        EXPECT_TRUE(ExecuteInkOrderWithSameDrivers(kDriver, kModel, L"MENU"));
        std::vector<std::string> started;
        for (const ShellOpening& opening : ShellRecorder::Openings()) {
            EXPECT_EQ(opening.file, OwnProgramPath());
            started.push_back(Narrow(opening.parameters));
        }
        // Both lists are sorted because the order in which the printers are visited is not part of
        // what is tested.
        std::sort(started.begin(), started.end());
        std::vector<std::string> expected;
        // more[1] has quotation marks in its name and is left out. Comparing whole lists also
        // catches a start for it that should not happen.
        for (const std::wstring& printer : {std::wstring(kPrinter), more[0]})
            expected.push_back(std::string(c.head) + " /T \"MENU\" /P \"" + Narrow(printer) + "\" /O\"" + port +
                               "\" /D \"" + Narrow(kDriver) + "\" /M \"" + Narrow(kModel) + "\"");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(started, expected);
    }
    // True does not mean that a program was started: an accepted mode returns it even when no
    // printer matches.
    EXPECT_TRUE(ExecuteInkOrderWithSameDrivers(L"QZ No Such Driver", kModel, L"MENU")) << "no printer matched";
    for (const std::wstring& printer : more) RemovePrinter(printer.c_str());
}

// A driver name is put between quotes on each printer's command line too:
// one with a quotation mark starts nothing.
TEST_F(OrderingEntriesTest, ADriverNameWithAQuotationMarkStartsNothing) {
    const std::wstring driver = L"QZ Ordering \"Quoted\" Driver";
    // The printer's name has no quotation mark, so only the driver's name can be what stops the
    // start.
    const std::wstring printer = L"QZ Ordering Quoted-Driver Printer";
    ASSERT_TRUE(InstallTestPrinter({driver, printer, L"QZQUOTED.DAT", L"", L"", ""}));
    ShellRecorder shell;
    EXPECT_TRUE(ExecuteInkOrderWithSameDrivers(driver.c_str(), kModel, L"MENU"));
    EXPECT_TRUE(ShellRecorder::Openings().empty());
    // The printer goes first, because Windows refuses to delete a driver that a printer still
    // uses.
    RemovePrinter(printer.c_str());
    DeletePrinterDriverW(nullptr, nullptr, const_cast<wchar_t*>(driver.c_str()));
}

TEST_F(OrderingEntriesTest, TheWebPortalsAddressForTheDriversModel) {
    CallLog log(L"QZ_STANDIN_LOG");
    CGoVexorUrl urls(kPrinter);
    EXPECT_EQ(std::wstring(urls.GetModelNameText()), L"QZ Ordering Model");
    const std::wstring dataFile = urls.GetDriverDataFileName().GetString();
    // Only the file name is compared, as the folder depends on where the system keeps its drivers.
    EXPECT_EQ(dataFile.substr(dataFile.rfind(L'\\') + 1), L"QZORDER.DAT");

    const std::wstring expected = L"https://portal.invalid/support/6?model=QZ Ordering Model&a=1";
    DWORD size = 0;
    // Without a buffer the result is 2 and size receives the bytes needed, terminator included.
    // The second call, with a buffer of just that size, returns 0.
    EXPECT_EQ(urls.GetGoVexorUrl(nullptr, L"a=1", 6, &size), 2);
    EXPECT_EQ(size, (expected.size() + 1) * sizeof(wchar_t));
    GuardedBuffer exact(size);
    EXPECT_EQ(urls.GetGoVexorUrl(reinterpret_cast<wchar_t*>(exact.data()), L"a=1", 6, &size), 0);
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(exact.data())), expected);
    // Asking for the size and copying the text each call the module, hence two calls and two frees
    // for one address.
    EXPECT_EQ(log.Count("QZGVUR GV_GetURLW category=6 model=QZ Ordering Model additional=a=1"), 2);
    EXPECT_EQ(log.Count("QZGVUR GV_freeW"), 2) << "the module's address is given back to it";

    // 8 bytes hold four characters. The call must leave the buffer alone, return 2 and replace
    // size with the full need. With no additional text, the address ends after the model without
    // an "&".
    DWORD small = 8;
    GuardedBuffer tooSmall(small);
    EXPECT_EQ(urls.GetGoVexorUrl(reinterpret_cast<wchar_t*>(tooSmall.data()), nullptr, 11, &small), 2);
    EXPECT_EQ(small, (wcslen(L"https://portal.invalid/intro/11?model=QZ Ordering Model") + 1) * sizeof(wchar_t));

    // An empty or unknown printer name gives 1, distinct from the 2 of a short buffer, so a caller
    // does not go on to allocate.
    EXPECT_EQ(CGoVexorUrl(L"").GetGoVexorUrl(nullptr, nullptr, 6, &size), 1);
    EXPECT_EQ(CGoVexorUrl(L"No Such Printer").GetGoVexorUrl(nullptr, nullptr, 6, &size), 1);
    EXPECT_EQ(std::wstring(CGoVexorUrl(L"No Such Printer").GetDriverDataFileName()), L"");
}

}  // namespace
