// Ink ordering as the status window starts it: the thresholds of the
// driver's ordering configuration, the printer's armed threshold, the test
// for an open ordering pop-up and the ordering program started with its
// argument file.
#include <gtest/gtest.h>
#include <windows.h>

#include "OrderingTestSupport.h"
#include "consumables/InkOrder.h"
#include "statuscore/BaseInfo.h"

namespace {

using namespace OrderingPrinter;

// Builds a reply record from (level, code) pairs: {10, 3} becomes level 10 and code 3 at the same
// index. The record starts zeroed, so slots past the count read as 0. Nothing here checks the
// room, so pass no more pairs than the record's arrays hold.
StatusReplyRecord Inks(std::initializer_list<std::pair<BYTE, WORD>> inks) {
    StatusReplyRecord record{};
    for (const auto& ink : inks) {
        record.inkLevels[record.inkLevelCount] = ink.first;
        record.inkCodes[record.inkLevelCount] = ink.second;
        ++record.inkLevelCount;
    }
    return record;
}

class InkOrderTest : public OrderingPrinterTest {
protected:
    void SetUp() override {
        OrderingPrinterTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be asked
        // for here before its setup is built on.
        if (HasFatalFailure()) return;
        Values(true, ProgramFolderFile(kOrderProgram));
        WriteProfile();
        key = SetPrinterInformation();
        ASSERT_FALSE(key.empty());
    }
    void TearDown() override {
        OrderingPrinterTest::TearDown();
    }
    // Rewrites the driver's setup values. Leaving out the tank type relies on OrderingValues()
    // returning it as its last element, and the pop must come before DepExe is appended or it
    // would drop the program instead. An empty program leaves DepExe out altogether.
    void Values(bool tankType, const std::wstring& program) {
        std::vector<Value> values = OrderingValues();
        if (!tankType) values.pop_back();
        if (!program.empty()) values.push_back(Driver("DepExe", program));
        WriteSetupData(values);
    }
    // The printer's key path as SetPrinterInformation returned it. The tests read and write the
    // order levels and the disable flag under it, and its last part names the pop-up's mutex.
    std::wstring key;
};

// The text is a comma-separated list of up to four numbers. Absent or empty text gives the
// defaults, a short list repeats its last number (30,15 gives 30, 15, 15, 15) and a fifth number
// is ignored. Leading blanks and a sign are accepted, reading stops at the first character that is
// no digit (-2x is -2), a word counts as 0 and too large a number is held at 2147483647.
TEST_F(InkOrderTest, ThresholdsFromTheDriversBorderLine) {
    const struct {
        const wchar_t* text;  // null: no value
        int thresholds[4];
    } cases[] = {
        {nullptr, {20, 10, 5, 0}},
        {L"", {20, 10, 5, 0}},
        {L"15", {15, 15, 15, 15}},
        {L"30,15", {30, 15, 15, 15}},
        {L"25,12", {25, 12, 12, 12}},
        {L"1,2,3,4,5", {1, 2, 3, 4}},
        {L"  +7,-2x,abc,", {7, -2, 0, 0}},
        {L"99999999999,8", {2147483647, 8, 8, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? Narrow(c.text) : "absent");
        // Each case starts without the ordering key, so no text of the case before can stand in
        // for an absent one. EnablePopup goes with the key and has to be written again.
        RemoveOrderingKey();
        SetOrderingNumber(L"EnablePopup", 1);
        if (c.text) SetOrderingText(L"BorderLine", c.text);
        CInkOrder order(Record());
        for (int i = 0; i < 4; ++i) EXPECT_EQ(order.GetThreshold(i), c.thresholds[i]) << i;
    }
    // 129 characters and the zero fit the 260 bytes it is read into; one more does not.
    SetOrderingText(L"BorderLine", L"15" + std::wstring(127, L' '));
    // The fourth threshold tells the two outcomes apart: 15 is repeated up to it when the text was
    // read, while the defaults end in 0.
    EXPECT_EQ(CInkOrder(Record()).GetThreshold(3), 15);
    SetOrderingText(L"BorderLine", L"15" + std::wstring(128, L' '));
    EXPECT_EQ(CInkOrder(Record()).GetThreshold(3), 0);
}

TEST_F(InkOrderTest, WithoutAnInkTankTypeOrderingIsOff) {
    CallLog log(L"QZ_STANDIN_LOG");
    Values(false, ProgramFolderFile(kOrderProgram));
    // Starts at 1 so that both outcomes show: the object without a tank type must leave the 1
    // alone, and the one with a tank type below must turn it into 0.
    SetUserDword(key, L"InkOrderDisable", 1);
    CInkOrder order(Record());
    EXPECT_FALSE(order.IsOrderEnabled());
    // Level 10 lies under the threshold of 20, so the missing tank type is what keeps the order
    // from starting.
    EXPECT_FALSE(order.CallInkOrder(Inks({{10, 3}}), 20));
    order.SetDisableState(key.c_str());
    EXPECT_EQ(UserDword(key, L"InkOrderDisable"), 1u);
    EXPECT_EQ(log.Count("QZIORD01"), 0);

    Values(true, ProgramFolderFile(kOrderProgram));
    CInkOrder on(Record());
    EXPECT_TRUE(on.IsOrderEnabled());
    EXPECT_EQ(std::wstring(on.GetInkTankType()), L"QZ10");
    on.SetDisableState(key.c_str());
    EXPECT_EQ(UserDword(key, L"InkOrderDisable"), 0u);
}

// Nothing starts without a program, for one that is not there, for a bare
// name (it would be looked for in the current folder and along the path),
// or for names that a quotation mark would cut short in the argument file;
// no argument file is left behind.
TEST_F(InkOrderTest, WithoutAProgramToStartNothingStarts) {
    const std::wstring quotedPort = L"LPT\"9:";
    // A missing program counts as nothing to do and returns TRUE. A program that is named but
    // cannot be started, or arguments that cannot be written, return FALSE.
    const struct {
        const char* name;
        std::wstring program;
        const wchar_t* port;  // null: the printer's
        BOOL result;
    } cases[] = {
        {"no ordering program", L"", nullptr, TRUE},
        {"a program that is not there", ProgramFolderFile(L"QZNOSUCH.EXE"), nullptr, FALSE},
        {"a bare name", kOrderProgram, nullptr, FALSE},
        {"a port name with a quotation mark", ProgramFolderFile(kOrderProgram), quotedPort.c_str(), FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CallLog log(L"QZ_STANDIN_LOG");
        Values(true, c.program);
        // Only the last case registers another port. The argument file puts the port between
        // quotation marks, so this one would read /O "LPT"9:" and end after LPT.
        if (c.port)
            StatusProfile().printerInfo.SetPrinterInformation(kPrinter, kDriver, c.port, kModel, nullptr, nullptr,
                                                              nullptr);
        // Compared with the same listing after the call, so files already in the folder do not
        // matter.
        const std::vector<std::wstring> before = TempFiles(L"Q_S");
        CInkOrder order(Record());
        EXPECT_EQ(order.CallInkOrder(Inks({{10, 3}}), 20), c.result);
        EXPECT_FALSE(order.CheckPopupState(key.c_str()));
        EXPECT_EQ(TempFiles(L"Q_S"), before);
        EXPECT_EQ(log.Count("QZIORD01"), 0);
        // Registers the usual port again, so a case's own port does not reach the next one.
        SetPrinterInformation();
    }
}

// A level that is absent or holds -1 receives the first threshold, 25, whichever of the four it
// is; the second threshold, 12, is not used here. The 7 already stored stays. A printer key that
// does not exist gives FALSE and is not created.
TEST_F(InkOrderTest, TheArmedThresholdIsWrittenWhereItIsMissing) {
    SetOrderingText(L"BorderLine", L"25,12");
    SetUserDword(key, L"InkOrderLevel_2", 7);
    SetUserDword(key, L"InkOrderLevel_3", static_cast<DWORD>(-1));
    CInkOrder order(Record());
    EXPECT_TRUE(order.InitOrderLevels(key.c_str()));
    const DWORD expected[] = {25, 7, 25, 25};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(UserDword(key, kLevels[i]), expected[i]) << i;
    EXPECT_FALSE(order.InitOrderLevels((key + L"\\Missing").c_str()));
    EXPECT_FALSE(UserKeyExists(key + L"\\Missing"));
}

TEST_F(InkOrderTest, AnOpenPopUpIsFoundByItsMutex) {
    CInkOrder order(Record());
    EXPECT_FALSE(order.CheckPopupState(key.c_str()));
    // The mutex name uses only what follows the last backslash of the key path, joined as "/P
    // <part>/M <program>" with no blank before /M.
    const std::wstring part = key.substr(key.rfind(L'\\') + 1);
    HANDLE open = CreateMutexW(nullptr, FALSE, (L"/P " + part + L"/M " + kOrderProgram).c_str());
    EXPECT_TRUE(order.CheckPopupState(key.c_str()));
    // A named mutex disappears with its last handle, so the next check also shows that
    // CheckPopupState kept no handle of its own.
    CloseHandle(open);
    EXPECT_FALSE(order.CheckPopupState(key.c_str()));

    // A key path without a backslash is used whole.
    open = CreateMutexW(nullptr, FALSE, (std::wstring(L"/P Solo/M ") + kOrderProgram).c_str());
    EXPECT_TRUE(order.CheckPopupState(L"Solo"));
    CloseHandle(open);
    EXPECT_FALSE(order.CheckPopupState(std::wstring(300, L'x').c_str())) << "a key part longer than 259 characters";
}

// Levels are written as two hexadecimal digits (15 is 0F) and codes as at least two decimal digits
// (9 is 09, 105 stays 105). The colour is looked up from the code: 1 gives 01, 3 gives 02, 4 gives
// 03, 5 gives 04, and the others tried here give 00. The fifth and sixth inks are dropped, and an
// empty record leaves the quotation marks empty.
TEST_F(InkOrderTest, TheArgumentTextCarriesTheFirstFourInks) {
    const struct {
        StatusReplyRecord record;
        const char* levels;
        const char* colours;
        const char* codes;
    } cases[] = {
        {Inks({{15, 3}, {7, 4}}), "0F07", "0203", "0304"},
        {Inks({{1, 3}, {2, 4}, {3, 5}, {4, 1}, {5, 3}, {6, 4}}), "01020304", "02030401", "03040501"},
        {Inks({{255, 105}, {254, 9}, {253, 0}}), "FFFEFD", "000000", "1050900"},
        {Inks({}), "", "", ""},
    };
    for (const auto& c : cases) {
        // The returned string is a temporary that lives until the end of this statement, so its
        // text is copied into the wstring at once.
        const std::wstring text = CInkOrder::OrderArguments(L"AUTO10", L"P", L"D", L"M", L"O", c.record).GetString();
        EXPECT_EQ(Narrow(text), std::string(" /A\n /T \"AUTO10\"\n /P \"P\"\n /D \"D\"\n /M \"M\"\n /O \"O\"\n/L \"") +
                                    c.levels + "\"\n/N \"" + c.colours + "\"\n/IC \"" + c.codes + "\"\n");
    }
}

// With the thresholds 25, 12, 12, 12, the first one reached gives AUTO20 and the second gives
// AUTO00. 30 is none of them: the program still starts, but with an empty mode.
TEST_F(InkOrderTest, TheOrderingProgramStartsWithTheModeOfTheThresholdReached) {
    CallLog log(L"QZ_STANDIN_LOG");
    SetOrderingText(L"BorderLine", L"25,12");
    const struct {
        int threshold;
        const char* mode;
    } cases[] = {{25, "AUTO20"}, {12, "AUTO00"}, {30, ""}};
    int started = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.threshold);
        CInkOrder order(Record());
        ASSERT_TRUE(order.CallInkOrder(Inks({{15, 3}, {7, 4}}), c.threshold));
        // The log gathers the lines of all launches, so the wait is for one more return each time.
        // Without it the counts below could be read before the other process had written its
        // lines.
        ASSERT_TRUE(log.WaitFor("QZIORD01 PrTarvinPopUp returned 1", ++started));
        EXPECT_EQ(log.Count(std::string("QZIORD01 order mode=") + c.mode + " printer=" + Narrow(kPrinter) +
                            " driver=" + Narrow(kDriver) + " model=" + Narrow(kModel)),
                  1);
    }
    EXPECT_EQ(log.Count("levels=0F07 colours=0203 codes=0304"), 3);

    const std::vector<std::string> lines = log.After("QZIORD01 file| ");
    ASSERT_GE(lines.size(), 10u);
    // The file lines of all three launches follow one another; the first ten belong to the launch
    // at threshold 25. The empty tenth line comes from the line break that ends the text.
    const std::vector<std::string> first(lines.begin(), lines.begin() + 10);
    const std::string port = Narrow(Port());
    const std::vector<std::string> expected = {" /A",
                                               " /T \"AUTO20\"",
                                               " /P \"" + Narrow(kPrinter) + "\"",
                                               " /D \"" + Narrow(kDriver) + "\"",
                                               " /M \"" + Narrow(kModel) + "\"",
                                               " /O \"" + port + "\"",
                                               "/L \"0F07\"",
                                               "/N \"0203\"",
                                               "/IC \"0304\"",
                                               ""};
    EXPECT_EQ(first, expected);
    EXPECT_EQ(log.Count("bytes ending in a zero character)"), 3);
}

// The ink-order dialog of another process: a visible dialog window with the
// Remind me later and Cancel buttons.
BOOL CALLBACK MatchOrderDialog(HWND window, LPARAM context) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t type[16] = {};
    // A longer class name is cut to 15 characters and so cannot equal the dialog class.
    GetClassNameW(window, type, 16);
    // #32770 is the system's class for dialogs. Windows of the test's own process are passed over,
    // and both buttons must be there, so another program's dialog is not taken for this one. TRUE
    // lets the enumeration go on.
    if (process == GetCurrentProcessId() || wcscmp(type, L"#32770") != 0 || !IsWindowVisible(window) ||
        !GetDlgItem(window, 31021) || !GetDlgItem(window, 31023))
        return TRUE;
    *reinterpret_cast<HWND*>(context) = window;
    // FALSE ends the enumeration with the first match kept.
    return FALSE;
}

HWND OrderDialogOfAnotherProcess() {
    HWND found = nullptr;
    // The result of EnumWindows is no help here, since a callback that stops early makes it report
    // failure too; found stays null when nothing matched.
    EnumWindows(MatchOrderDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

TEST_F(InkOrderTest, TheOrderingProgramsDialogIsAnsweredWithRemindMeLater) {
    CallLog log(L"QZ_STANDIN_LOG");
    SetOrderingText(L"INK_OrderURL", L"https://shop.invalid/order");
    CInkOrder order(Record());
    // No BorderLine is set, so the levels are armed with the first default, 20. Remind me later
    // must bring all four down to 10, the next default, which is checked at the end.
    ASSERT_TRUE(order.InitOrderLevels(key.c_str()));
    ASSERT_TRUE(order.CallInkOrder(Inks({{15, 3}, {60, 4}, {45, 5}, {0, 1}}), 20));
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (dialog = OrderDialogOfAnotherProcess()) != nullptr; }));
    EXPECT_TRUE(order.CheckPopupState(key.c_str())) << "the ordering program holds the pop-up's mutex";
    HWND remind = GetDlgItem(dialog, 31021);
    EXPECT_TRUE(IsWindowEnabled(remind));
    wchar_t headline[64] = {};
    // The control belongs to another process, so the read has a limit of ten seconds and gives up
    // on a hung window instead of blocking the test.
    SendMessageTimeoutW(GetDlgItem(dialog, 31084), WM_GETTEXT, 64, reinterpret_cast<LPARAM>(headline),
                        SMTO_ABORTIFHUNG, 10000, nullptr);
    EXPECT_STREQ(headline, L"Ink is running low");
    // Posted, not sent: the call returns at once, and the log line below tells when the program
    // has dealt with the click.
    PostMessageW(remind, BM_CLICK, 0, 0);
    ASSERT_TRUE(log.WaitFor("QZIORD01 PrTarvinPopUp returned 1"));
    for (const wchar_t* name : kLevels) EXPECT_EQ(UserDword(key, name), 10u) << Narrow(name);
    EXPECT_FALSE(order.CheckPopupState(key.c_str()));
    EXPECT_EQ(log.Count("QZIORD01 order mode=AUTO20"), 1);
}

TEST_F(InkOrderTest, TheCustomCaptionOfTheOrderingButtons) {
    EXPECT_EQ(std::wstring(GetCustomBtnWhereToBuy(kDriver)), L"");
    const std::wstring caption(400, L'B');
    SetOrderingText(L"Custom_BtnWhereToBuy", caption);
    EXPECT_EQ(std::wstring(GetCustomBtnWhereToBuy(kDriver)), caption) << "of any length";
    // A driver name of 260 characters gives an empty caption.
    EXPECT_EQ(std::wstring(GetCustomBtnWhereToBuy(std::wstring(260, L'd').c_str())), L"");
}

}  // namespace
