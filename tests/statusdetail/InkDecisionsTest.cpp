// The status window's ink decisions through PrStartView: the ordering
// program offered from the levels of each status read, and the low-ink
// monitor started from the inks of each progress update.
#include <string>

#include "ConfigPrinter.h"
#include "JobRoadSupport.h"
#include "TestSupport.h"
#include "statuscore/RegKey.h"

namespace {

using namespace ConfigPrinter;

const wchar_t kMachineSwitch[] = L"software\\VEXOR\\QZ Status Config IC_JP";
// The recorders that stand for the ordering program and the monitor.
const char kOrderProgram[] = "QZPREP01";
const char kMonitorProgram[] = "QZSETP01";

class InkDecisionsTest : public JobRoadTest {
protected:
    void SetUp() override {
        JobRoadTest::SetUp();
        Setup({Driver("DepExe", Quoted(ProgramFolderFile(L"QZPREP01.exe"))),
               Driver("INKMONITOR_NAME", Quoted(ProgramFolderFile(L"QZSETP01.exe"))), {"O", "InkTankType", "\"QZ10\""}});
        RegKeyWrapper machine(HKEY_LOCAL_MACHINE, kMachineSwitch, TRUE, KEY_ALL_ACCESS);
        machine.SetDword(L"Initialize", 0);
        machine.SetDword(L"Disable", 0);
    }
    void TearDown() override {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, kMachineSwitch);
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, kMachineSwitch);
        JobRoadTest::TearDown();
    }
    DWORD Value(const wchar_t* name, const std::wstring& subkey = L"") const {
        RegKeyWrapper key(HKEY_CURRENT_USER, (m_key + subkey).c_str(), FALSE, KEY_READ);
        return key.IsOpen() ? key.QueryDwordOrNone(name) : static_cast<DWORD>(-2);
    }
    void ClearValues(std::initializer_list<const wchar_t*> names) {
        RegKeyWrapper key(HKEY_CURRENT_USER, m_key.c_str(), FALSE, KEY_ALL_ACCESS);
        for (const wchar_t* name : names) RegDeleteValueW(key.GetKey(), name);
    }
    std::wstring Ink(int ink) const { return L"\\IC_JP\\PopupInk0" + std::to_wstring(ink); }
    // The four inks' keys at half, none shown or marked for a pop-up.
    void ResetInks() const {
        const wchar_t* colours[4] = {L"C", L"M", L"Y", L"BK"};
        for (int ink = 0; ink < 4; ++ink) {
            RegKeyWrapper key(HKEY_CURRENT_USER, (m_key + Ink(ink)).c_str(), TRUE, KEY_ALL_ACCESS);
            key.SetString(L"Color", colours[ink]);
            key.SetDword(L"InkRemain", 50);
            key.SetDword(L"Popup", 0);
            key.SetDword(L"IsPopup", 0);
        }
    }
};

// The ordering program's mode, as its argument file says it.
std::string Mode(const char* mode) { return std::string(kOrderProgram) + " file|  /T \"" + mode + "\""; }

// Thresholds 20, 10, 5 and 0; the levels armed at 20 when the window starts.
TEST_F(InkDecisionsTest, TheOrderingProgramIsOfferedAtTheThresholdTheLowestInkCrossed) {
    struct Case {
        const char* name;
        DWORD popup;       // the user's pop-up switch
        DWORD lastFirst;   // the first ink's level stored before, or none
        DWORD armed;       // the levels armed after the read
        DWORD lastAfter;   // the first ink's level stored after
        const char* mode;  // the call made, or none
    };
    const Case cases[] = {
        {"ink at 15 of 100: the call passes 20", 1, DWORD(-1), 20, 15, "AUTO20"},
        {"the levels rose: armed again at 10, no call", 1, 10, 10, 15, nullptr},
        {"the pop-up switched off", 0, DWORD(-1), 20, DWORD(-1), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log().Clear();
        ClearValues({L"InkOrderLevel_1", L"InkOrderLevel_2", L"InkOrderLevel_3", L"InkOrderLevel_4", L"InkOrderLast_1",
                     L"InkOrderLast_2", L"InkOrderLast_3", L"InkOrderLast_4"});
        SetMonitoringValue(L"IoEnablePopup", c.popup);
        if (c.lastFirst != DWORD(-1)) SetMonitoringValue(L"InkOrderLast_1", c.lastFirst);
        // Then an empty ink, offered at 0 whatever came before.
        Printer({"ST:04;IQ:0F646464;INK:0003,0004,0005,0001;", "ST:04;IQ:00646464;INK:0003,0004,0005,0001;"});
        const int result = Run(kDialogDetail, Steps{{ModalKind::kDialog, [&](ModalWindow& w) {
            Advance();
            ASSERT_TRUE(Until(w.window, [] { return StatusNumber() == 1; }));
            EXPECT_EQ(Value(L"InkOrderLevel_1"), c.armed);
            EXPECT_EQ(Value(L"InkOrderLevel_4"), c.armed);
            EXPECT_EQ(Value(L"InkOrderLast_1"), c.lastAfter);
            if (c.mode) {
                EXPECT_TRUE(UntilLines(w.window, {Mode(c.mode).c_str()}));
            }
            if (c.popup) {
                Advance();
                EXPECT_TRUE(UntilLines(w.window, {Mode("AUTO00").c_str()}));
            }
            Suspend(w.window);
        }}});
        EXPECT_EQ(result, 0);
        for (const char* mode : {"AUTO20", "AUTO10", "AUTO05"})
            EXPECT_EQ(Lines({Mode(mode).c_str()}), c.mode && std::string(c.mode) == mode ? 1 : 0) << mode;
    }
}

// The low-ink monitor after a progress update: each ink's key keeps its
// colour and level; an empty ink of an ink-end status and an ink that a
// low-ink warning names start the monitor ("Popup" 2 and 1).
TEST_F(InkDecisionsTest, TheLowInkMonitorFollowsTheInksOfEachProgressUpdate) {
    struct Case {
        const char* name;
        const char* status;
        DWORD popups[4];    // "Popup" per ink; -1: the ink's key is not there
        DWORD remains[4];   // "InkRemain" per ink
    };
    const DWORD none = DWORD(-2);
    const Case cases[] = {
        {"two empty inks at the ink end", "ST:00;ER:05;IQ:00006464;INK:0003,0004,0005,0001;", {2, 2, 0, 0},
         {0, 0, 100, 100}},
        {"a low-ink warning for the second ink", "ST:04;IQ:64146464;WR:11;INK:0003,0004,0005,0001;", {0, 1, 0, 0},
         {100, 20, 100, 100}},
        {"an ink code outside the table ends the pass", "ST:04;IQ:64146464;WR:10;INK:0003,0009,0005,0001;",
         {0, DWORD(-1), none, none}, {100, DWORD(-1), none, none}},
        {"special levels leave the remains", "ST:04;IQ:NARECI1E;INK:0003,0004,0005,0001;", {0, 0, 0, 0},
         {50, 50, 50, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log().Clear();
        RegDeleteTreeW(HKEY_CURRENT_USER, (m_key + L"\\IC_JP").c_str());
        SetMonitoringValue(L"IoEnablePopup", 0);
        ResetInks();
        if (c.popups[1] == DWORD(-1))
            for (int ink = 1; ink < 4; ++ink) RegDeleteKeyW(HKEY_CURRENT_USER, (m_key + Ink(ink)).c_str());
        Jobs(JobSection(7, "state status=0 sheets=1,2 progress=1,2\nticks forever\n"));
        Printer({c.status}, false);
        const int result = Run(kDialogDetail, Steps{{ModalKind::kDialog, [&](ModalWindow& w) {
            ASSERT_TRUE(Until(w.window, [] { return StatusNumber() > 0 && StatusNumber() != kStatusBeforeReply; }));
            TakenMessages updates(w.window, WM_PROGRESSIF_STATUS);
            HandJob(w.window, 7);
            ASSERT_TRUE(Until(w.window, [&] { return updates.Count() >= 1; })) << "a progress update after the read";
            for (int ink = 0; ink < 4; ++ink) {
                SCOPED_TRACE(ink);
                EXPECT_EQ(Value(L"Popup", Ink(ink)), c.popups[ink]);
                EXPECT_EQ(Value(L"InkRemain", Ink(ink)), c.remains[ink]);
            }
            int started = 0;
            for (DWORD popup : c.popups) started += popup == 1 || popup == 2;
            if (started) {
                EXPECT_TRUE(UntilLines(w.window, {kMonitorProgram, "started"}, started));
            }
            Suspend(w.window);
        }}});
        EXPECT_EQ(result, 0);
    }
}

// The window's ink decisions are its own printer's while another printer,
// whose ordering thresholds, switches and keys differ, is set: the ordering
// levels armed from its driver's thresholds in its monitoring key and the
// ordering program offered its names; the low-ink monitor's marks in its
// monitoring key and the monitor started for it.
TEST_F(InkDecisionsTest, TheInkDecisionsAreThePrintersItsCallerSetWhateverAnotherThreadSetsMeanwhile) {
    using Other = OtherPrinterMeanwhile;
    const std::wstring otherOrdering = std::wstring(L"software\\VEXOR\\") + Other::kDriver + L" IO_URL";
    const std::wstring otherSwitch = std::wstring(L"software\\VEXOR\\") + Other::kDriver + L" IC_JP";
    struct Restore {
        std::vector<std::wstring> keys;
        ~Restore() {
            for (const std::wstring& key : keys) {
                RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str());
                RegDeleteKeyW(HKEY_LOCAL_MACHINE, key.c_str());
            }
        }
    } restore{{otherOrdering, otherSwitch}};
    Other other("", {Driver("DepExe", Quoted(ProgramFolderFile(L"QZPREP01.exe"))),
                     Driver("INKMONITOR_NAME", Quoted(ProgramFolderFile(L"QZSETP01.exe"))),
                     {"O", "InkTankType", "\"QZ20\""}});
    ASSERT_TRUE(other.Ready());
    {
        RegKeyWrapper ordering(HKEY_LOCAL_MACHINE, otherOrdering.c_str(), TRUE, KEY_ALL_ACCESS);
        ASSERT_TRUE(ordering.SetString(L"BorderLine", L"40,30,20,10"));
        RegKeyWrapper machine(HKEY_LOCAL_MACHINE, otherSwitch.c_str(), TRUE, KEY_ALL_ACCESS);
        machine.SetDword(L"Initialize", 0);
        machine.SetDword(L"Disable", 0);
        RegKeyWrapper key(HKEY_CURRENT_USER, other.Key().c_str(), FALSE, KEY_ALL_ACCESS);
        ASSERT_TRUE(key.IsOpen());
        key.SetDword(L"IoEnablePopup", 0);
    }

    // Ordering: the first ink at 15 of 100 (thresholds 20, 10, 5 and 0).
    Log().Clear();
    SetMonitoringValue(L"IoEnablePopup", 1);
    Printer({"ST:04;IQ:0F646464;INK:0003,0004,0005,0001;"});
    other.Arm();
    int result = Run(kDialogDetail, Steps{{ModalKind::kDialog, [&](ModalWindow& w) {
        Advance();
        ASSERT_TRUE(Until(w.window, [] { return StatusNumber() == 1; }));
        EXPECT_TRUE(UntilLines(w.window, {Mode("AUTO20").c_str()}));
        Suspend(w.window);
    }}});
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(other.WasSet()) << "the other printer was set meanwhile";
    const std::wstring offeredTo = ArgumentLine(kOrderProgram, " /P");

    // The low-ink monitor: two empty inks at the ink end.
    Log().Clear();
    ResetInks();
    Jobs(JobSection(7, "state status=0 sheets=1,2 progress=1,2\nticks forever\n"));
    Printer({"ST:00;ER:05;IQ:00006464;INK:0003,0004,0005,0001;"}, false);
    other.Arm();
    result = Run(kDialogDetail, Steps{{ModalKind::kDialog, [&](ModalWindow& w) {
        ASSERT_TRUE(Until(w.window, [] { return StatusNumber() > 0 && StatusNumber() != kStatusBeforeReply; }));
        TakenMessages updates(w.window, WM_PROGRESSIF_STATUS);
        HandJob(w.window, 7);
        ASSERT_TRUE(Until(w.window, [&] { return updates.Count() >= 1; })) << "a progress update after the read";
        EXPECT_TRUE(UntilLines(w.window, {kMonitorProgram, "started"}, 2));
        Suspend(w.window);
    }}});
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(other.WasSet()) << "the other printer was set meanwhile";

    const struct {
        const char* read;
        std::wstring seen, expected;
    } rows[] = {
        {"the ordering levels armed from the printer's driver", UserValue(m_key, L"InkOrderLevel_1"), L"20"},
        {"... and none in the other printer's key", UserValue(other.Key(), L"InkOrderLevel_1"), L"(none)"},
        {"the printer the ordering program is offered", offeredTo, L" /P \"QZ Status Config Printer\""},
        {"the low-ink monitor's mark in the printer's monitoring key", UserValue(m_key + Ink(0), L"Popup"), L"2"},
        {"... and none in the other printer's", UserValue(other.Key() + Ink(0), L"Popup"), L"(none)"},
        {"the printer the low-ink monitor is started for", ArgumentLine(kMonitorProgram, " /p"),
         L" /p\"QZ Status Config Printer\""},
    };
    for (const auto& row : rows) EXPECT_EQ(row.seen, row.expected) << row.read;
}

}  // namespace
