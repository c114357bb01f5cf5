// The ink-order dialog driven by messages: its buttons by mode, what each
// button writes, the ordering address opened (or asked about first), and
// the controls each model's template has.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>

#include "OrderingTestSupport.h"
#include "consumables/InkOrderDialog.h"
#include "consumables/OrderingEntries.h"
#include "controls/InkMeter.h"
#include "tests/common/modal/ModalDriver.h"

namespace {

using namespace OrderingPrinter;
using StatusControls::InkMeterState;
using StatusControls::MeterState;

// An indeterminate box counts as not checked, and so does a null handle, because SendMessageW
// answers 0 for a window that does not exist.
bool Checked(HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

#if defined(_WIN64)
// A process can load only DLLs of its own bitness, so each build names its own set of template
// modules.
constexpr wchar_t kGraphResources[] = L"QZSRGR64.DLL";
constexpr wchar_t kLevelBarResources[] = L"QZSRLB64.DLL";
constexpr wchar_t kMeterResources[] = L"QZSRMT64.DLL";
#else
constexpr wchar_t kGraphResources[] = L"QZSRGR32.DLL";
constexpr wchar_t kLevelBarResources[] = L"QZSRLB32.DLL";
constexpr wchar_t kMeterResources[] = L"QZSRMT32.DLL";
#endif

// Fixture for tests that open the real dialog. A test changes printer, colours or codes before it
// calls Run, which puts their current values into the request. GoogleTest builds a new fixture
// object for each test, so such a change does not reach the next one.
class InkOrderDialogTest : public OrderingPrinterTest {
protected:
    void SetUp() override {
        OrderingPrinterTest::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so it has to be asked
        // for here before the registry and profile are written.
        if (HasFatalFailure()) return;
        SetOrderingText(L"INK_OrderURL", kOrderAddress);
        SetOrderingNumber(L"EnablePopup", 1);
        WriteSetupData(OrderingValues());
        // With 0 Buy Now opens the address without asking. A test that wants the message box first
        // writes the profile again with 1.
        WriteProfile("BuyInkMsgDlg=0\r\n");
        // The per-user values that the buttons write are read and seeded under this key, so an
        // empty one ends the test here.
        key = SetPrinterInformation();
        ASSERT_FALSE(key.empty());
        ASSERT_NE(english.get(), nullptr);
    }
    void TearDown() override {
        // The step functions are handed over before the dialog exists, because ExpInkOrderDoModal
        // returns only once the dialog is closed. Each step therefore has to leave the dialog on
        // its way to closing, or the next expectation has to do so.
        OrderingPrinterTest::TearDown();
    }
    // Runs the dialog over the request with the steps given to a driver of
    // its own; its result.
    int Run(HMODULE module, int mode, const wchar_t* inkLeft, const std::function<void(ModalDriver&)>& steps) {
        // The request is filled by position and holds plain pointers, so the strings behind
        // printer, inkLeft, colours and codes must stay alive until the modal call returns.
        InkOrderExpInfo info{printer, kDriver, L"LPT9:", kModel, mode, inkLeft, kOrderAddress, L"QZ10", colours,
                             codes};
        ModalDriver driver;
        steps(driver);
        LoopBound bound;
        const int result = ExpInkOrderDoModal(module, &info);
        // Checks that each expected window came. Without it a dialog that closed too early would
        // still give the usual result.
        EXPECT_TRUE(driver.Done()) << driver.Report();
        return result;
    }
    std::wstring key;
    Library english{kStatusResources};
    // Points at a string owned elsewhere. Tests that set it to the c_str() of a case keep that
    // case alive beyond the Run call.
    const wchar_t* printer = kPrinter;
    // Both texts are read as decimal pairs, one pair per tank: here 2, 3, 4, 1 and below 3, 4, 5,
    // 1. With this pairing the tanks are named Cyan, Magenta, Yellow and Black.
    const wchar_t* colours = L"02030401";
    const wchar_t* codes = L"03040501";
};

TEST_F(InkOrderDialogTest, MissingArgumentsShowNothing) {
    ModalDriver driver;
    // The result 2 is also what a shown and closed dialog gives, so the number alone does not
    // prove that nothing appeared. The driver without steps is checked for that reason.
    EXPECT_EQ(ExpInkOrderDoModal(nullptr, nullptr), 2);
    EXPECT_EQ(ExpInkOrderDoModal(english.get(), nullptr), 2);
    EXPECT_TRUE(driver.Done()) << driver.Report();
}

TEST_F(InkOrderDialogTest, ButtonsHeadlineAndMessageByMode) {
    // Resource type 2 is RT_BITMAP, so this looks for bitmap 595 in the status module.
    EXPECT_NE(FindResourceW(english.get(), MAKEINTRESOURCEW(595), MAKEINTRESOURCEW(2)), nullptr) << "the banner";
    // Remind me later is enabled in modes 4 and 6 but not in 3 and 7. Mode 9 stands for an unknown
    // mode: the dialog still opens, with its three buttons disabled and no headline or message.
    const struct {
        int mode;
        bool buy, remind, cancel;
        const wchar_t* headline;
        bool message;
    } cases[] = {
        {3, true, false, true, L"", true},
        {4, true, true, true, L"Ink is running low", true},
        {6, true, true, true, L"Ink is running low", true},
        {7, true, false, true, L"Ink has run out", true},
        {9, false, false, false, L"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        // The ink text is hexadecimal, two digits per tank: 0F, 3C, 00, 64 are the levels 15, 60,
        // 0 and 100.
        EXPECT_EQ(Run(english.get(), c.mode, L"0F3C0064",
                      [&](ModalDriver& driver) {
                          driver.Expect(ModalKind::kDialog, [&](ModalWindow& dialog) {
                              EXPECT_EQ(dialog.caption, L"Ink Order");
                              // IsWindowEnabled gives a BOOL, in which any non-zero value means
                              // true; comparing with 0 turns it into a bool that can be matched
                              // with the table.
                              EXPECT_EQ(IsWindowEnabled(dialog.Control(kItemBuyNow)) != 0, c.buy);
                              EXPECT_EQ(IsWindowEnabled(dialog.Control(kItemRemindMeLater)) != 0, c.remind);
                              EXPECT_EQ(IsWindowEnabled(dialog.Control(kItemCancel)) != 0, c.cancel);
                              EXPECT_EQ(TextOf(dialog.Control(kItemHeadline)), c.headline);
                              // Only the presence of a message is compared here; its wording by
                              // mode is checked in the tests of CInkOrderInfo.
                              EXPECT_EQ(!TextOf(dialog.Control(kItemMainMessage)).empty(), c.message);
                              EXPECT_EQ(TextOf(dialog.Control(kItemBuyNow)), L"Buy Now");
                              EXPECT_TRUE(Checked(dialog.Control(kItemAutoPopup))) << "the driver's EnablePopup";
                              // Cancel is disabled in mode 9, so the cases end through WM_CLOSE.
                              // It is posted, not sent, so this step returns before the dialog
                              // handles it and goes away.
                              PostMessageW(dialog.window, WM_CLOSE, 0, 0);
                          });
                      }),
                  2);
    }
}

TEST_F(InkOrderDialogTest, RemindMeLaterLowersTheArmedThreshold) {
    // Starts at 20, above the second default threshold of 10, so the write made by the button in
    // mode 4 is visible.
    for (const wchar_t* name : kLevels) SetUserDword(key, name, 20);
    // A user's value of 0 overrides the driver's EnablePopup of 1 from SetUp, so the box must come
    // up clear.
    SetUserDword(key, L"IoEnablePopup", 0);
    EXPECT_EQ(Run(english.get(), 4, L"0F3C0064", [&](ModalDriver& driver) {
        driver.Expect(ModalKind::kDialog, [](ModalWindow& dialog) {
            EXPECT_FALSE(Checked(dialog.Control(kItemAutoPopup))) << "the user's own choice";
            // Ticks the box that came up clear. The button pressed next stores that state, which
            // is why IoEnablePopup reads 1 afterwards.
            dialog.Press(kItemAutoPopup);
            dialog.Press(kItemRemindMeLater);
        });
    }), 2);
    for (const wchar_t* name : kLevels) EXPECT_EQ(UserDword(key, name), 10u) << Narrow(name);
    EXPECT_EQ(UserDword(key, L"IoEnablePopup"), 1u);
    // The value -1 is how the tests read an absent entry: being reminded later does not switch the
    // pop-up off, unlike Cancel, which writes 1.
    EXPECT_EQ(UserDword(key, L"InkOrderDisable"), static_cast<DWORD>(-1));

    // The next ones lower it to the third and the fourth threshold; the
    // thresholds are read again when the button is pressed.
    SetOrderingText(L"BorderLine", L"30,20,12,3");
    const struct {
        int mode;
        DWORD level;
    } cases[] = {{5, 12}, {6, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(Run(english.get(), c.mode, L"0F3C0064", [&](ModalDriver& next) {
            next.Expect(ModalKind::kDialog, ModalDriver::Press(kItemRemindMeLater));
        }), 2);
        // The stored levels are 10 when mode 5 runs and become 12, so the button writes the
        // threshold as it is and does not keep the smaller of the two. Mode 6 then takes them from
        // 12 to 3.
        for (const wchar_t* name : kLevels) EXPECT_EQ(UserDword(key, name), c.level) << c.mode;
    }
}

// Both ways of leaving must write the same values, so the two cases share all their checks.
TEST_F(InkOrderDialogTest, CancelAndClosingSwitchTheAutomaticPopUpOff) {
    const struct {
        bool close;  // WM_CLOSE instead of the button
    } cases[] = {{false}, {true}};
    for (const auto& c : cases) {
        // The run before left 1 here and 0 in IoEnablePopup. Without seeding them again the second
        // case would pass on the values of the first.
        SetUserDword(key, L"InkOrderDisable", 0);
        SetUserDword(key, L"IoEnablePopup", static_cast<DWORD>(-1));  // the driver's choice: ticked
        // Any value other than a default threshold's write would do to show a change; 20 is
        // checked again after the run.
        for (const wchar_t* name : kLevels) SetUserDword(key, name, 20);
        EXPECT_EQ(Run(english.get(), 3, L"", [&](ModalDriver& driver) {
            driver.Expect(ModalKind::kDialog, [&](ModalWindow& dialog) {
                dialog.Press(kItemAutoPopup);  // clears it
                // Posted so that the step can return first; the click on the check box above has
                // been made by then and its state is what closing stores.
                if (c.close) PostMessageW(dialog.window, WM_CLOSE, 0, 0);
                else dialog.Press(kItemCancel);
            });
        }), 2);
        EXPECT_EQ(UserDword(key, L"InkOrderDisable"), 1u) << c.close;
        EXPECT_EQ(UserDword(key, L"IoEnablePopup"), 0u) << c.close;
        EXPECT_EQ(UserDword(key, L"InkOrderLevel_1"), 20u) << "the threshold stays";
    }
}

TEST_F(InkOrderDialogTest, BuyNowOpensTheOrderingAddressAndStaysOpen) {
    // Has to exist before the first Buy Now, since the addresses opened are read back from its
    // Openings list.
    ShellRecorder shell;
    // Asked first: Cancel opens nothing, OK opens it.
    WriteProfile("BuyInkMsgDlg=1\r\n");
    // Five steps for one dialog: Buy Now, Cancel in the box, Buy Now again, OK in the box, then
    // Cancel. The dialog is expected anew after each box because it stays open and becomes the
    // active modal window again.
    EXPECT_EQ(Run(english.get(), 4, L"0F3C0064", [&](ModalDriver& driver) {
        driver.Expect(ModalKind::kDialog, ModalDriver::Press(kItemBuyNow))
            .Expect(ModalKind::kMessageBox,
                    [](ModalWindow& box) {
                        EXPECT_EQ(box.caption, L"Online Ink Purchase");
                        // The masks keep the button set and the icon and drop the other style
                        // bits, such as the default button, which this test leaves open. The cast
                        // gives both sides the same unsigned type.
                        EXPECT_EQ(box.style & (MB_TYPEMASK | MB_ICONMASK), UINT(MB_OKCANCEL | MB_ICONINFORMATION));
                        box.Press(IDCANCEL);
                    })
            .Expect(ModalKind::kDialog,
                    [](ModalWindow& dialog) {
                        // Checked before the second press, so an opening found later can only come
                        // from the box answered with OK.
                        EXPECT_TRUE(ShellRecorder::Openings().empty());
                        dialog.Press(kItemBuyNow);
                    })
            .Expect(ModalKind::kMessageBox, ModalDriver::Press(IDOK))
            .Expect(ModalKind::kDialog, [](ModalWindow& dialog) {
                // The address has been opened by now, and the dialog must still be on the screen
                // until it is cancelled.
                EXPECT_TRUE(IsWindowVisible(dialog.window));
                dialog.Press(kItemCancel);
            });
    }), 2);
    ASSERT_EQ(ShellRecorder::Openings().size(), 1u);
    EXPECT_EQ(ShellRecorder::Openings()[0].verb, L"open");
    EXPECT_EQ(ShellRecorder::Openings()[0].file, kOrderAddress);

    // Not asked when the model's profile says so.
    WriteProfile("BuyInkMsgDlg=0\r\n");
    // Openings is shared by both runs. Without clearing it the count below would be 2 and the
    // first entry that of the first run.
    ShellRecorder::Openings().clear();
    // Two dialog steps in a row, with no message box between them, are what shows that Buy Now did
    // not ask.
    EXPECT_EQ(Run(english.get(), 7, L"0F3C0000", [&](ModalDriver& unasked) {
        unasked.Expect(ModalKind::kDialog, ModalDriver::Press(kItemBuyNow))
            .Expect(ModalKind::kDialog, ModalDriver::Press(kItemCancel));
    }), 2);
    ASSERT_EQ(ShellRecorder::Openings().size(), 1u);
    EXPECT_EQ(ShellRecorder::Openings()[0].file, kOrderAddress);
}

TEST_F(InkOrderDialogTest, TankLabelsOfTheRequestsInks) {
    Run(english.get(), 4, L"0F3C0064", [&](ModalDriver& driver) {
        driver.Expect(ModalKind::kDialog, [](ModalWindow& dialog) {
            const wchar_t* numbers[] = {L"Cyan", L"Magenta", L"Yellow", L"Black"};
            for (int k = 0; k < 4; ++k) {
                // Tanks and their numbers have consecutive control ids, so position k of the
                // request is found by adding k to the first id.
                EXPECT_NE(dialog.Control(kItemFirstTank + k), nullptr) << k;
                EXPECT_EQ(TextOf(dialog.Control(kItemFirstTankNumber + k)), numbers[k]) << k;
            }
            const std::wstring message = TextOf(dialog.Control(kItemMainMessage));
            // Mode 4 lists inks below 20. Of the levels 15, 60, 0 and 100 these are Cyan and
            // Yellow, which stand on adjacent lines because Magenta at 60 is left out.
            EXPECT_NE(message.find(L"Cyan\r\nYellow"), std::wstring::npos) << Narrow(message);
            dialog.Press(kItemCancel);
        });
    });

    // A first ink other than the expected one: no numbers, an empty line
    // for each of the two inks listed.
    codes = L"02040501";
    Run(english.get(), 4, L"0F3C0064", [&](ModalDriver& other) {
        other.Expect(ModalKind::kDialog, [](ModalWindow& dialog) {
            for (int k = 0; k < 4; ++k) EXPECT_EQ(TextOf(dialog.Control(kItemFirstTankNumber + k)), L"") << k;
            const std::wstring message = TextOf(dialog.Control(kItemMainMessage));
            // Three line breaks in a row: the first ends the heading, and the other two end the
            // empty lines of the inks at 15 and 0.
            EXPECT_NE(message.find(L"low:\r\n\r\n\r\nClick"), std::wstring::npos) << Narrow(message);
            dialog.Press(kItemCancel);
        });
    });

    // Without ink data the dialog takes the usual inks and asks the
    // printer, which does not answer here: the numbers are found.
    codes = L"";
    colours = L"";
    Run(english.get(), 3, L"", [&](ModalDriver& none) {
        none.Expect(ModalKind::kDialog, [](ModalWindow& dialog) {
            EXPECT_EQ(TextOf(dialog.Control(kItemFirstTankNumber)), L"Cyan");
            EXPECT_EQ(TextOf(dialog.Control(kItemFirstTankNumber + 3)), L"Black");
            dialog.Press(kItemCancel);
        });
    });
}

// Runs the dialog with empty ink texts against a scripted printer and compares the whole message.
// A reply counts only if the device id names the expected model: another model, or none, leaves
// each level at 0 and so lists all four inks.
TEST_F(InkOrderDialogTest, WithoutInkDataTheDialogAsksThePrinter) {
#if defined(_WIN64)
    const wchar_t library[] = L"VQAPI64.DLL";
#else
    const wchar_t library[] = L"VQAPI32.DLL";
#endif
    // The simulated printer reads its script once per process: one printer
    // of the driver per device id.
    const struct {
        std::wstring printer;
        const char* deviceId;
        const wchar_t* listed;
    } cases[] = {
        {kPrinter, "MFG:VX;MDL:qz-o;CLS:PRINTER;", L"\r\nCyan\r\nMagenta\r\nYellow\r\n"},
        {L"QZ Ordering Printer Of Another Model", "MFG:VX;MDL:QZ-OTHER;",
         L"\r\nCyan\r\nMagenta\r\nYellow\r\nBlack\r\n"},  // no data: every level 0
        {L"QZ Ordering Printer Without Model", "MFG:VX;CMD:VXL;", L"\r\nCyan\r\nMagenta\r\nYellow\r\nBlack\r\n"},
    };
    const std::wstring script = TempFolder() + L"qzor-printer.vqs";
    std::string text;
    // One script section per printer, all with the same status reply. Only the device id differs,
    // so the differences in the message come from the model check.
    for (const auto& c : cases)
        text += "[printer " + Narrow(c.printer) + "]\ndeviceid " + c.deviceId +
                "\nchannel 4 0x0004\nstatus text ST:04;IQ:4A3C0064;INK:0003,0004,0005,0001;\n";
    WriteBytes(script, text);
    // The first case uses the printer that the base fixture has already installed, so only the
    // other two are added here and removed at the end.
    ASSERT_TRUE(InstallMore({cases[1].printer, cases[2].printer}));
    // The script is read once per process, so it must be complete and its path set before the
    // first dialog makes the library ask the printer.
    SetEnvironmentVariableW(L"QZ_VQAPI_SCRIPT", script.c_str());
    std::vector<Value> values = OrderingValues();
    // The entry is named VQAPI32 in both builds; only the file it points to follows the bitness.
    values.push_back(Driver("VQAPI32", library));
    WriteSetupData(values);
    // The message's first variant lists the cartridges below the menu's
    // threshold of 100: the printer's levels are 74, 60, 0 and 100.
    WriteProfile("BuyInkMsgDlg=0\r\nShutOffDefON=1\r\n");
    codes = L"";
    colours = L"";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deviceId);
        printer = c.printer.c_str();
        Run(english.get(), 3, L"", [&](ModalDriver& driver) {
            driver.Expect(ModalKind::kDialog, [&](ModalWindow& dialog) {
                const std::wstring message = TextOf(dialog.Control(kItemMainMessage));
                // Equality over the whole text also catches an ink listed too many, which a search
                // for the names would let through.
                EXPECT_EQ(message, std::wstring(L"Click Buy Now to order ink cartridges for this printer online.") +
                                       c.listed);
                dialog.Press(kItemCancel);
            });
        });
    }
    // A null value removes the variable from the process, so tests that run later in it do not
    // find the path of a deleted script.
    SetEnvironmentVariableW(L"QZ_VQAPI_SCRIPT", nullptr);
    DeleteFileW(script.c_str());
    for (int i = 1; i < 3; ++i) RemovePrinter(cases[i].printer.c_str());
}

// The printer is asked on the communication library's status channels in
// their order (4, 0x10000005, 0x10010003, 0x10000003, 0x02000001), past a
// channel it does not offer or that does not open, on the first that opens.
// The tagged reply of 0x02000001 carries a status number and no ink levels.
TEST_F(InkOrderDialogTest, ThePrinterIsAskedOnTheFirstStatusChannelThatOpens) {
#if defined(_WIN64)
    const wchar_t library[] = L"VQAPI64.DLL";
#else
    const wchar_t library[] = L"VQAPI32.DLL";
#endif
    // The IQ field holds 4A, 3C, 28, 64, that is 74, 60, 40 and 100. None of them is 0, which
    // leaves 0 free in the table to mean that no data was shown.
    const char kReply[] = "status text ST:04;IQ:4A3C2864;INK:0003,0004,0005,0001;\n";
    // A channel that the printer does not offer is passed without an open: 0x10000003 comes fourth
    // in the order, yet its case counts one open. Where channel 4 is offered but its open fails
    // once with -1, the next candidate makes it two.
    const struct {
        std::wstring printer;
        std::string lines;
        int opens;           // channels whose open was tried
        // Written as the call log prints it, without leading zeros, hence 0x2000001 for
        // 0x02000001.
        const char* opened;  // the channel read
        int levels[4];       // 0: the no-data meters
    } cases[] = {
        {L"QZ Ordering Printer On 0x10000003", std::string("channel 0x10000003 0x0004\n") + kReply, 1, "0x10000003",
         {74, 60, 40, 100}},
        {L"QZ Ordering Printer Whose Channel 4 Fails",
         std::string("channel 4 0x0004\nchannel 0x10000005 0x0007\nfail VQOpenChannel -1 times 1\n") + kReply,
         2, "0x10000005", {74, 60, 40, 100}},
        {L"QZ Ordering Printer On 0x02000001", "channel 0x02000001 0x0004\nstatus tagged FE 01 1C FF 00\n",
         1, "0x2000001", {0, 0, 0, 0}},
    };
    const std::wstring script = TempFolder() + L"qzor-channels.vqs";
    std::string text;
    std::vector<std::wstring> printers;
    for (const auto& c : cases) {
        text += "[printer " + Narrow(c.printer) + "]\ndeviceid MFG:VX;MDL:qz-o;CLS:PRINTER;\n" + c.lines;
        printers.push_back(c.printer);
    }
    WriteBytes(script, text);
    ASSERT_TRUE(InstallMore(printers));
    SetEnvironmentVariableW(L"QZ_VQAPI_SCRIPT", script.c_str());
    std::vector<Value> values = OrderingValues();
    values.push_back(Driver("VQAPI32", library));
    WriteSetupData(values);
    // Without ink texts in the request the dialog has to ask the printer, which is what makes the
    // channel search run at all.
    codes = L"";
    colours = L"";
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.printer));
        printer = c.printer.c_str();
        // A log of its own for each case, opened before the dialog, so that the counts below
        // belong to one run.
        CallLog log(L"QZ_STANDIN_LOG");
        Run(english.get(), 4, L"", [&](ModalDriver& driver) {
            driver.Expect(ModalKind::kDialog, [&](ModalWindow& dialog) {
                for (int k = 0; k < 4; ++k) {
                    SCOPED_TRACE(k);
                    const InkMeterState* state = MeterState(dialog.Control(kItemFirstTank + k));
                    ASSERT_NE(state, nullptr);
                    // A zero in the table selects the special style, which the dialog uses for
                    // tanks without data; any other level here is 20 or more and so gets the plain
                    // level style.
                    EXPECT_EQ(state->style, c.levels[k] ? kMeterTankLevel : kMeterTankSpecial);
                    // Each meter keeps its level at the index of its own tank, not at index 0.
                    EXPECT_EQ(state->levels[k], c.levels[k]);
                }
                dialog.Press(kItemCancel);
            });
        });
        EXPECT_EQ(log.Count("VQOpenChannel"), c.opens);
        // The text after the number closes it, so a longer channel number with the same beginning
        // is not counted.
        EXPECT_EQ(log.Count(std::string("channel=") + c.opened + " -> "), 1);
        // Two calls for one reading also show that no second channel was read after the first one
        // that opened.
        EXPECT_EQ(log.Count("VQGetStatus"), 2) << "its size, then its data";
    }
    SetEnvironmentVariableW(L"QZ_VQAPI_SCRIPT", nullptr);
    DeleteFileW(script.c_str());
    for (const auto& c : cases) RemovePrinter(c.printer.c_str());
}

// An open that answers 0 gave no channel: the next candidate is opened and
// read.
TEST_F(InkOrderDialogTest, AnOpenThatAnswersZeroLeavesTheNextChannel) {
#if defined(_WIN64)
    const wchar_t library[] = L"VQAPI64.DLL";
#else
    const wchar_t library[] = L"VQAPI32.DLL";
#endif
    const std::wstring name = L"QZ Ordering Printer Whose Channel 4 Opens As 0";
    const std::wstring script = TempFolder() + L"qzor-open-zero.vqs";
    // The script offers channels 4 and 0x10000005 and lets the first open answer 0 once. Unlike
    // the -1 of the test above, 0 is not negative, so a check for negative answers alone would
    // take it for a channel and read from it.
    WriteBytes(script, "[printer " + Narrow(name) +
                           "]\ndeviceid MFG:VX;MDL:qz-o;CLS:PRINTER;\nchannel 4 0x0004\nchannel 0x10000005 0x0007\n"
                           "fail VQOpenChannel 0 times 1\n"
                           "status text ST:04;IQ:4A3C2864;INK:0003,0004,0005,0001;\n");
    ASSERT_TRUE(InstallMore({name}));
    SetEnvironmentVariableW(L"QZ_VQAPI_SCRIPT", script.c_str());
    std::vector<Value> values = OrderingValues();
    values.push_back(Driver("VQAPI32", library));
    WriteSetupData(values);
    codes = L"";
    colours = L"";
    printer = name.c_str();
    const int levels[4] = {74, 60, 40, 100};
    CallLog log(L"QZ_STANDIN_LOG");
    Run(english.get(), 4, L"", [&](ModalDriver& driver) {
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& dialog) {
            for (int k = 0; k < 4; ++k) {
                SCOPED_TRACE(k);
                const InkMeterState* state = MeterState(dialog.Control(kItemFirstTank + k));
                ASSERT_NE(state, nullptr);
                EXPECT_EQ(state->style, kMeterTankLevel);
                EXPECT_EQ(state->levels[k], levels[k]);
            }
            dialog.Press(kItemCancel);
        });
    });
    EXPECT_EQ(log.Count("VQOpenChannel"), 2);
    // Pins the answer of the first open. If the script line did not take effect, the test would
    // otherwise pass or fail for another reason.
    EXPECT_EQ(log.Count("channel=0x4 -> 0"), 1);
    EXPECT_EQ(log.Count("channel=0x10000005 -> "), 1);
    // Both status calls belong to the second channel; a reading tried on the channel that answered
    // 0 would raise the count.
    EXPECT_EQ(log.Count("VQGetStatus"), 2) << "its size, then its data";
    SetEnvironmentVariableW(L"QZ_VQAPI_SCRIPT", nullptr);
    DeleteFileW(script.c_str());
    RemovePrinter(name.c_str());
}

// Each tank shows what its level says: a level, a warning below 20, the
// empty cartridge drawn at 1 %, or for the reply codes 253 to 255 a full
// tank with the error mark (none for 253). Without ink data every tank is
// shown empty, without a mark.
TEST_F(InkOrderDialogTest, TankStatesFollowTheLevels) {
    // What one meter must hold. The last two are separate: markShown says whether the mark is
    // drawn, errorMark which variant is set, so code 253 has the variant without showing it.
    struct Tank {
        int style, level, markShown, errorMark;
    };
    // CI, RE, FF and 00 stand for 253, 254, 255 and 0. In the second case 01, 13, 14 and 64 are 1,
    // 19, 20 and 100, so 19 still warns and 20 does not. A level of 1 and an empty tank are both
    // drawn at 1 and differ in style.
    const struct {
        const char* name;
        const wchar_t* inkLeft;
        const wchar_t* colours;
        Tank tanks[4];
    } cases[] = {
        {"reply codes and an empty cartridge", L"CIREFF00", L"02030401",
         {{kMeterTankSpecial, 100, 0, 1}, {kMeterTankSpecial, 100, 1, 1}, {kMeterTankSpecial, 100, 1, 1},
          {kMeterTankEmpty, 1, 0, 0}}},
        {"levels on either side of the warning", L"01131464", L"02030401",
         {{kMeterTankWarning, 1, 0, 0}, {kMeterTankWarning, 19, 0, 0}, {kMeterTankLevel, 20, 0, 0},
          {kMeterTankLevel, 100, 0, 0}}},
        // The printer does not answer here: no data.
        {"no ink data", L"", L"",
         {{kMeterTankSpecial, 0, 0, 0}, {kMeterTankSpecial, 0, 0, 0}, {kMeterTankSpecial, 0, 0, 0},
          {kMeterTankSpecial, 0, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        colours = c.colours;
        // Codes and colours are given or left out together. With codes alone the request would
        // still carry ink data and the last case would not be the one without any.
        codes = *c.colours ? L"03040501" : L"";
        Run(english.get(), 4, c.inkLeft, [&](ModalDriver& driver) {
            driver.Expect(ModalKind::kDialog, [&](ModalWindow& dialog) {
                for (int k = 0; k < 4; ++k) {
                    SCOPED_TRACE(k);
                    const InkMeterState* state = MeterState(dialog.Control(kItemFirstTank + k));
                    ASSERT_NE(state, nullptr);
                    const Tank& tank = c.tanks[k];
                    EXPECT_EQ(state->style, tank.style);
                    // The slot counts from 1, while the index into levels counts from 0.
                    EXPECT_EQ(state->slot, k + 1);
                    EXPECT_EQ(state->levels[k], tank.level);
                    EXPECT_EQ(state->specialShown, tank.markShown);
                    EXPECT_EQ(state->specialVariant, tank.errorMark);
                    EXPECT_EQ(state->showPercent, 1);
                }
                dialog.Press(kItemCancel);
            });
        });
    }
}

TEST_F(InkOrderDialogTest, EachModelsFormOfTheInkDisplay) {
    // The modules stay loaded until the end of the test, since a dialog made from a template needs
    // its module for as long as it is open.
    Library graph(kGraphResources), levelBar(kLevelBarResources), meters(kMeterResources);
    ASSERT_NE(graph.get(), nullptr);
    ASSERT_NE(levelBar.get(), nullptr);
    ASSERT_NE(meters.get(), nullptr);

    Run(graph.get(), 4, L"0F3C0064", [&](ModalDriver& graphRun) {
        graphRun.Expect(ModalKind::kDialog, [](ModalWindow& dialog) {
            EXPECT_EQ(TextOf(dialog.Control(kItemGraphLabel1)), L"Empty");
            EXPECT_EQ(TextOf(dialog.Control(kItemGraphLabel2)), L"Full");
            // In this template and in the level-bar one the first ink's number is in kItemNumber2;
            // in the meter template it is in kItemNumber1 and the second ink follows in
            // kItemNumber2.
            EXPECT_EQ(TextOf(dialog.Control(kItemNumber2)), L"Cyan");
            dialog.Press(kItemCancel);
        });
    });

    Run(meters.get(), 4, L"0F3C0064", [&](ModalDriver& meterRun) {
        meterRun.Expect(ModalKind::kDialog, [](ModalWindow& dialog) {
            EXPECT_EQ(TextOf(dialog.Control(kItemNumber1)), L"Cyan");
            EXPECT_EQ(TextOf(dialog.Control(kItemNumber2)), L"Magenta");
            dialog.Press(kItemCancel);
        });
    });

    // The level-bar form when the model's profile switches the message's
    // first variant on.
    WriteProfile("BuyInkMsgDlg=0\r\nShutOffDefON=1\r\n");
    Run(levelBar.get(), 4, L"0F3C0064", [&](ModalDriver& barRun) {
        barRun.Expect(ModalKind::kDialog, [](ModalWindow& dialog) {
            EXPECT_TRUE(IsWindowVisible(dialog.Control(kItemLevelBar)));
            EXPECT_EQ(TextOf(dialog.Control(kItemLevelText)), L"Ink left in the cartridge");
            EXPECT_EQ(TextOf(dialog.Control(kItemNumber2)), L"Cyan");
            // Searching backwards from position 0 can match only at the start, so a result of 0
            // means that the message begins with this text; the cartridge list behind it is left
            // open.
            EXPECT_EQ(TextOf(dialog.Control(kItemMainMessage)).rfind(L"Ink is getting low. Click Buy Now", 0), 0u);
            dialog.Press(kItemCancel);
        });
    });
}

// Uses the test program itself as the module, whose dialog template has no check box. Cancel must
// then leave the user's pop-up choice absent, not store it as cleared, while InkOrderDisable is
// still written.
TEST_F(InkOrderDialogTest, ATemplateWithoutTheCheckBoxWritesNoChoice) {
    EXPECT_EQ(Run(GetModuleHandleW(nullptr), 4, L"0F3C0064", [&](ModalDriver& driver) {
        driver.Expect(ModalKind::kDialog, [](ModalWindow& dialog) {
            EXPECT_EQ(dialog.Control(kItemAutoPopup), nullptr);
            EXPECT_EQ(TextOf(dialog.Control(kItemMainMessage)), L"") << "its message form has no message";
            dialog.Press(kItemCancel);
        });
    }), 2);
    EXPECT_EQ(UserDword(key, L"IoEnablePopup"), static_cast<DWORD>(-1));
    EXPECT_EQ(UserDword(key, L"InkOrderDisable"), 1u);
}

}  // namespace
