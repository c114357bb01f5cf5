// The low-ink monitor's starter: the per-ink values that allow a start, the
// program started once per printer and ink with its argument file, and what
// it leaves behind when it does not start.
#include <gtest/gtest.h>
#include <windows.h>

#include "OrderingTestSupport.h"
#include "consumables/InkMonitor.h"

namespace {

using namespace OrderingPrinter;

// Each test gets a printer key with inks 00, 01 and 10, both values 0. Inks 5 and 7 are left
// without a key on purpose, for the cases where it is missing.
class InkMonitorTest : public OrderingPrinterTest {
protected:
    void SetUp() override {
        OrderingPrinterTest::SetUp();
        // A failed ASSERT in the base class only ends its own SetUp, so this one has to stop by
        // itself.
        if (HasFatalFailure()) return;
        Values(true);
        WriteProfile();
        key = SetPrinterInformation();
        ASSERT_FALSE(key.empty());
        for (const wchar_t* ink : {L"00", L"01", L"10"}) {
            SetUserDword(InkKey(key, ink), L"IsPopup", 0);
            SetUserDword(InkKey(key, ink), L"Popup", 0);
        }
    }
    void TearDown() override {
        OrderingPrinterTest::TearDown();
    }
    // Chooses between the program's full path and no entry at all. A plain wide literal passed to
    // Values would land in this overload, since a pointer turns into bool before it turns into a
    // wstring; callers with a text therefore build the wstring themselves.
    void Values(bool withMonitor) { Values(withMonitor ? ProgramFolderFile(kMonitorProgram) : L""); }
    void Values(const std::wstring& monitor) {
        std::vector<Value> values = OrderingValues();
        if (!monitor.empty()) values.push_back(Driver("INKMONITOR_NAME", monitor));
        WriteSetupData(values);
    }
    // Uses a new monitor object for each call, so what one start remembers for the next lies in
    // the registry and not in the object. The ink index is set even when the start is refused.
    BOOL Exec(const wchar_t* kind, DWORD ink, const wchar_t* port = L"LPT9:") {
        CInkMonitor monitor(key.c_str());
        const BOOL started = monitor.InkMonitorExec(CRefString(kPrinter), CRefString(kDriver), CRefString(port),
                                                    CRefString(kModel), CRefString(kind), ink);
        EXPECT_EQ(monitor.m_inkIndex, ink);
        return started;
    }
    std::wstring key;
};

// Windows reads a backslash in a mutex name as the end of a namespace prefix, so a shared
// printer's name needs slashes instead. The ink follows in two digits: \\srv\p with ink 3 gives
// //srv/p03.
TEST(InkMonitorNames, MutexAndIndexTexts) {
    EXPECT_EQ(std::wstring(ReplaceBackslashes(L"\\\\server\\Printer One")), L"//server/Printer One");
    EXPECT_EQ(std::wstring(ReplaceBackslashes(L"")), L"");
    EXPECT_EQ(std::wstring(InkMutexName(L"Plain Printer", InkIndexText(10))), L"Plain Printer10");
    EXPECT_EQ(std::wstring(InkMutexName(L"\\\\srv\\p", InkIndexText(3))), L"//srv/p03");
    EXPECT_EQ(std::wstring(InkIndexText(0)), L"00");
}

// IsPopup is decisive: with 1 even the empty kind is refused, which passes with 0 at the same
// Popup of 2. Kinds are compared with their case, so "l" is not the low state and passes where "L"
// does not.
TEST_F(InkMonitorTest, TheInksValuesAllowAStart) {
    const struct {
        DWORD isPopup, popup;
        const wchar_t* kind;
        BOOL allowed;
    } cases[] = {
        {1, 0, L"L", FALSE}, {1, 0, L"E", FALSE}, {1, 2, L"", FALSE},  // switched off for the ink
        {0, 0, L"L", TRUE},  {0, 0, L"E", TRUE},                       // not shown yet
        {0, 1, L"L", FALSE}, {0, 1, L"E", TRUE},                       // shown for the low state
        {0, 2, L"E", FALSE}, {0, 2, L"L", FALSE},                      // shown for the end state
        {0, 2, L"", TRUE},   {0, 2, L"X", TRUE},  {0, 1, L"l", TRUE},  // other kinds
    };
    // One object serves all rows while the values change beneath it, so PopupCheck has to read
    // them anew at each call.
    CInkMonitor monitor(key.c_str());
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "IsPopup " << c.isPopup << " Popup " << c.popup << " kind "
                                        << Narrow(c.kind));
        SetUserDword(InkKey(key, L"01"), L"IsPopup", c.isPopup);
        SetUserDword(InkKey(key, L"01"), L"Popup", c.popup);
        EXPECT_EQ(monitor.PopupCheck(CRefString(kPrinter), CRefString(c.kind), 1), c.allowed);
    }
    EXPECT_FALSE(monitor.PopupCheck(CRefString(L""), CRefString(L"L"), 1)) << "no printer";
    EXPECT_FALSE(monitor.PopupCheck(CRefString(kPrinter), CRefString(L"L"), 7)) << "the ink's key is missing";
    // Here the key stays and only its values go, unlike ink 7 above, which has no key and is
    // refused.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, InkKey(key, L"01").c_str(), L"Popup");
    RegDeleteKeyValueW(HKEY_CURRENT_USER, InkKey(key, L"01").c_str(), L"IsPopup");
    EXPECT_TRUE(monitor.PopupCheck(CRefString(kPrinter), CRefString(L"L"), 1)) << "absent values count as 0";
}

TEST_F(InkMonitorTest, StartsTheMonitorWithItsArgumentFileAndNotesTheState) {
    CallLog log(L"QZ_STANDIN_LOG");
    ASSERT_TRUE(Exec(L"L", 10));
    EXPECT_EQ(UserDword(InkKey(key, L"10"), L"Popup"), 1u);
    // The monitor is a process of its own; its log lines are complete only after it has closed.
    ASSERT_TRUE(log.WaitFor("QZIMON01 closed"));
    const std::string printer = Narrow(kPrinter);
    const std::vector<std::string> expected = {"/PPOP",
                                               " /p\"" + printer + "\"",
                                               " /d\"" + Narrow(kDriver) + "\"",
                                               " /o\"LPT9:\"",
                                               " /m\"" + Narrow(kModel) + "\"",
                                               " /PS \"L\"",
                                               " /X \"10\"",
                                               ""};
    EXPECT_EQ(log.After("QZIMON01 file| "), expected);
    // Seven lines and one zero character, two bytes each.
    size_t characters = 0;
    // The added one is the line break for the seven lines and the zero character for the empty
    // last entry: "/PPOP" counts 6 characters, or 12 bytes, and the last entry 1.
    for (const std::string& line : expected) characters += line.size() + 1;
    const std::vector<std::string> shape = log.After("QZIMON01 argument file ");
    ASSERT_EQ(shape.size(), 1u);
    EXPECT_NE(shape[0].find("(" + std::to_string(characters * 2) + " bytes ending in a zero character)"),
              std::string::npos)
        << shape[0];
    EXPECT_EQ(log.Count("QZIMON01 shows low ink 10 of printer=" + printer), 1);

    // The end state after the low state is announced once more, then not again.
    ASSERT_TRUE(Exec(L"E", 10));
    EXPECT_EQ(UserDword(InkKey(key, L"10"), L"Popup"), 2u);
    EXPECT_FALSE(Exec(L"E", 10));
    EXPECT_FALSE(Exec(L"L", 10));
    ASSERT_TRUE(log.WaitFor("QZIMON01 closed", 2));
    EXPECT_EQ(log.Count("QZIMON01 start"), 2);
}

// The mutex only has to exist; nobody owns it here. The refused start leaves Popup at 0, so the
// same state can still be announced once the other monitor has closed.
TEST_F(InkMonitorTest, AMonitorOnScreenForThePrinterAndInkKeepsAnotherAway) {
    CallLog log(L"QZ_STANDIN_LOG");
    HANDLE running = CreateMutexW(nullptr, FALSE, InkMutexName(kPrinter, L"01"));
    ASSERT_NE(running, nullptr);
    EXPECT_FALSE(Exec(L"L", 1));
    EXPECT_EQ(UserDword(InkKey(key, L"01"), L"Popup"), 0u);
    // Closing the last handle destroys the mutex, and with it the sign that a monitor is running.
    CloseHandle(running);
    EXPECT_TRUE(Exec(L"L", 1)) << "another ink or a closed monitor does not count";
    ASSERT_TRUE(log.WaitFor("QZIMON01 closed"));
    EXPECT_EQ(log.Count("QZIMON01 start"), 1);
}

TEST_F(InkMonitorTest, RefusedStartsLeaveNoArgumentFile) {
    CallLog log(L"QZ_STANDIN_LOG");
    // The lists before and after are compared, so files left by something else do not disturb the
    // check.
    const std::vector<std::wstring> before = TempFiles(L"Q_S");
    EXPECT_FALSE(Exec(L"L", 0, L"")) << "no port";
    EXPECT_FALSE(Exec(L"", 0)) << "no kind";
    EXPECT_FALSE(Exec(L"L", 5)) << "no key for the ink";
    EXPECT_FALSE(Exec(L"L", 0, L"LPT\"9:")) << "a port name whose quotation mark would end it early";
    Values(std::wstring(kMonitorProgram));
    EXPECT_FALSE(Exec(L"E", 0)) << "a bare program name, which would be looked for along the path";
    Values(false);
    EXPECT_FALSE(Exec(L"E", 0)) << "no monitor program";
    EXPECT_EQ(TempFiles(L"Q_S"), before);
    // A refused start is not noted as shown, or the ink's next warning would be lost.
    EXPECT_EQ(UserDword(InkKey(key, L"00"), L"Popup"), 0u);
    EXPECT_FALSE(UserKeyExists(InkKey(key, L"05"))) << "the key is not made here";
    EXPECT_EQ(log.Count("QZIMON01"), 0);
}

}  // namespace
