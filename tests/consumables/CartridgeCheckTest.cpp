// Both generations of the cartridge check against the simulated printer:
// the logo-result field of a status reply, the chip information asked slot
// by slot on a local channel and through a network print server, every
// failure code, and both checks without a window of their own.
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <string>

#include "CartridgeTestSupport.h"
#include "ConfigPrinter.h"
#include "consumables/CartridgeCheck.h"
#include "statuscore/VqApi.h"
#include "statuscore/WorkerThread.h"

namespace {

using Flags = std::array<int, 4>;

Flags FlagsOf(const CartridgeOutcome& outcome) {
    return {outcome.flags[0], outcome.flags[1], outcome.flags[2], outcome.flags[3]};
}

struct FirstCase {
    const char* name;
    std::string lines;
    int mode;
    int result;
    int rc, logo;
    Flags flags;
};

TEST_F(CartridgeTest, FirstGenerationJudgesTheLogoResultOfOneStatus) {
    const FirstCase cases[] = {
        {"all four slots", StatusLine("0E 01 00 24 02 00 05"), 0, 0, 0, 5, {1, 0, 1, 0}},
        {"both low bytes count", StatusLine("24 02 08 01"), 0, 0, -1, 0x801, {1, 0, 0, 1}},
        {"mode 1, RC 0: all four", StatusLine("0E 01 00 24 02 00 05"), 1, 0, 0, 5, {1, 0, 1, 0}},
        {"mode 1, the RC's slots", StatusLine("0E 01 06 24 02 00 0F"), 1, 0, 6, 15, {0, 1, 1, 0}},
        {"mode 1, no RC: no judgement", StatusLine("24 02 00 0F"), 1, 0, -1, 15, {0, 0, 0, 0}},
        {"no logo result: no judgement", StatusLine("0E 01 03"), 0, 0, 3, -1, {0, 0, 0, 0}},
        {"a text status", "status text ST:04;IQ:4A3C2814;INK:0003,0004,0005,0001;\n", 0, 0, -1, -1, {0, 0, 0, 0}},
        {"three inks", ThreeInkStatusLine(), 0, -63, -1, -1, {0, 0, 0, 0}},
        {"a reply of ten bytes", "status hex 40 42 44 43 20 53 54 32 0D 0A\n", 0, -63, -1, -1, {0, 0, 0, 0}},
        {"no reply", "", 0, -63, -1, -1, {0, 0, 0, 0}},
        {"not a status", "status \"@BDC XX\\r\\nST:04;\\x0C\"\n", 0, -63, -1, -1, {0, 0, 0, 0}},
        {"the read fails", StatusLine() + "fail VQGetStatus:data -17\n", 0, -63, -1, -1, {0, 0, 0, 0}},
    };
    for (const FirstCase& c : cases) {
        SCOPED_TRACE(c.name);
        PrinterScript(c.lines);
        VmchStatusCheck check;
        EXPECT_EQ(check.CheckPrnStatus(ConfigPrinter::kPrinter, c.mode), c.result);
        EXPECT_EQ(check.GetRCCode(), c.rc);
        EXPECT_EQ(check.GetLogoResult(), c.logo);
        EXPECT_EQ(FlagsOf(check.GetOutcome()), c.flags);
    }
}

TEST_F(CartridgeTest, FirstGenerationWithoutAUsablePrinter) {
    struct Case {
        const char* name;
        std::string script;
        const wchar_t* printer;
        int result;
    };
    const Case cases[] = {
        {"no printer name", "", L"", -51},
        {"no status channel",
         "[printer QZ Status Config Printer]\ndeviceid " + std::string(kDeviceId) + "\nchannel 0x10000003 0x0004\n",
         ConfigPrinter::kPrinter, -61},
        {"a printer the library does not know", "[printer Someone Else]\nchannel 4 4\n", ConfigPrinter::kPrinter, -61},
        {"the library refuses to start", "[library]\nfail VQInitialize -7\n", ConfigPrinter::kPrinter, -62},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Script(c.script);
        VmchStatusCheck check;
        EXPECT_EQ(check.CheckPrnStatus(c.printer, 0), c.result);
        EXPECT_EQ(check.GetRCCode(), -1);
    }
}

struct SecondCase {
    const char* name;
    std::string lines;
    int mode, acceptMissingRc;
    int result;
    Flags flags;
    std::array<int, 4> analyses;
    std::array<int, 4> sent;
};

TEST_F(CartridgeTest, SecondGenerationAsksEachSlotAndJudgesItsLogo) {
    const std::string text = "status text ST:04;IQ:4A3C2814;INK:0003,0004,0005,0001;\n";
    const std::string genuine = "chip 1 genuine\nchip 2 genuine\nchip 3 genuine\nchip 4 genuine\n";
    const SecondCase cases[] = {
        {"four genuine", text + genuine, 0, 0, 0, {0, 0, 0, 0}, {1, 1, 1, 1}, {1, 1, 1, 1}},
        {"a foreign logo, the long maker's logo",
         text + "chip 1 genuine\nchip 2 foreign\nchip 3 foreign VEXOR_CORP\nchip 4 foreign \"VEXOR\\x20CORP\"\n", 0, 0, 0,
         {0, 1, 1, 0}, {1, 1, 1, 1}, {1, 1, 1, 1}},
        {"a zero byte inside or at the end of a maker's logo",
         text + "chip 1 foreign \"VEXOR\\0xyz\"\nchip 2 foreign \"VEXOR\\0\"\nchip 3 foreign \"VEXOR\\x20CORP\\0\"\n"
                "chip 4 genuine\n",
         0, 0, 0, {1, 1, 1, 0}, {1, 1, 1, 1}, {1, 1, 1, 1}},
        {"an empty slot is never flagged", text + "chip 1 empty\nchip 2 genuine\nchip 3 genuine\nchip 4 genuine\n", 0,
         0, 0, {0, 0, 0, 0}, {1, 1, 1, 1}, {1, 1, 1, 1}},
        {"an unreadable chip and a reply cut short are skipped",
         text + "chip 1 genuine\nchip 2 unreadable\nchip 3 short\nchip 4 foreign\n", 0, 0, 0, {0, 0, 0, 1},
         {1, -1, -1, 1}, {1, 1, 1, 1}},
        {"mode 1 without RC, accepted: all four", text + "chip 1 foreign\nchip 2 genuine\nchip 3 genuine\nchip 4 genuine\n",
         1, 1, 0, {1, 0, 0, 0}, {1, 1, 1, 1}, {1, 1, 1, 1}},
        {"mode 1 without RC, not accepted", text + genuine, 1, 0, -64, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"mode 1, the RC's slots only", StatusLine("0E 01 0A") + "chip 2 foreign\nchip 4 foreign\n", 1, 0, 0,
         {0, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}},
        {"mode 1, RC 0: all four", StatusLine("0E 01 00") + "chip 1 foreign\nchip 2 genuine\nchip 3 genuine\nchip 4 genuine\n",
         1, 0, 0, {1, 0, 0, 0}, {1, 1, 1, 1}, {1, 1, 1, 1}},
        {"mode 1, an RC without a slot", StatusLine("0E 01 30") + genuine, 1, 1, -64, {0, 0, 0, 0}, {0, 0, 0, 0},
         {0, 0, 0, 0}},
        {"mode 0 asks all four whatever the RC", StatusLine("0E 01 30") + genuine, 0, 0, 0, {0, 0, 0, 0}, {1, 1, 1, 1},
         {1, 1, 1, 1}},
        {"the first generation fails", ThreeInkStatusLine() + genuine, 0, 0, -63, {0, 0, 0, 0}, {0, 0, 0, 0},
         {0, 0, 0, 0}},
        {"the printer stops answering", text + "chip 1 genuine\nchip 2 none\nchip 3 genuine\n", 0, 0, -65,
         {0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}},
        {"a send fails", text + genuine + "fail VQSend -3 after 1\n", 0, 0, -65, {0, 0, 0, 0}, {1, 0, 0, 0},
         {1, 1, 0, 0}},
    };
    for (const SecondCase& c : cases) {
        SCOPED_TRACE(c.name);
        PrinterScript(c.lines);
        Log().Clear();
        VmchIIStatusCheck check;
        EXPECT_EQ(check.CheckComInkStatus(ConfigPrinter::kPrinter, c.mode, c.acceptMissingRc), c.result);
        EXPECT_EQ(FlagsOf(check.GetOutcome()), c.flags);
        for (int slot = 0; slot < 4; ++slot) {
            EXPECT_EQ(check.GetAnalysis(slot), c.analyses[slot]) << "slot " << slot;
            EXPECT_EQ(Sent(slot), c.sent[slot]) << "requests of slot " << slot;
        }
        if (c.result == 0) {
            EXPECT_EQ(check.GetState(), VmchIIStatusCheck::kDone);
        }
    }
}

TEST_F(CartridgeTest, SecondGenerationKeepsWhatTheChipsTold) {
    PrinterScript("status text ST:04;IQ:4A3C2814;INK:0003,0004,0005,0001;\n"
                  "chip 1 genuine version 02 year 21 month 0C ic1 1001 ic2 0002 ik1 0A ik2 0B\n"
                  "chip 2 foreign OTHER\nchip 3 empty\nchip 4 genuine\n");
    VmchIIStatusCheck check;
    ASSERT_EQ(check.CheckComInkStatus(ConfigPrinter::kPrinter, 0, 0), 0);
    const ChipRecord& first = check.GetChipRecord(0);
    EXPECT_EQ(first.formatVersion, 2);
    EXPECT_EQ(first.productionYear, 0x21);
    EXPECT_EQ(first.productionMonth, 0x0C);
    EXPECT_EQ(first.chipCode1, 0x1001);
    EXPECT_EQ(first.chipCode2, 0x0002);
    EXPECT_EQ(first.inkKind1, 0x0A);
    EXPECT_EQ(first.inkKind2, 0x0B);
    EXPECT_STREQ(first.logoText, L"VEXOR");
    EXPECT_STREQ(check.GetChipRecord(1).logoText, L"OTHER");
    EXPECT_EQ(check.GetChipRecord(2).formatVersion, 0);
    EXPECT_EQ(FlagsOf(check.GetOutcome()), (Flags{0, 1, 0, 0}));
}

TEST_F(CartridgeTest, SecondGenerationNeedsAChannelForCommands) {
    struct Case {
        const char* name;
        std::string script;
        int result;
    };
    const std::string status = "status text ST:04;IQ:4A3C2814;INK:0003,0004,0005,0001;\n";
    const Case cases[] = {
        {"no command channel", "channel 4 0x0004\n" + status, -61},
        {"a shared command channel",
         "channel 4 0x0004\nchannel 0x10000005 0x8007\n" + status, -61},
        {"a network printer that is no print server",
         "channel 4 0x0007\n" + status, -61},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BareScript(c.script);
        VmchIIStatusCheck check;
        EXPECT_EQ(check.CheckComInkStatus(ConfigPrinter::kPrinter, 0, 0), c.result);
    }
}

// Behind a network print server the requests travel in SNMP; a slot whose
// reply cannot be parsed is asked again, three times at most.
TEST_F(CartridgeTest, SecondGenerationThroughANetworkPrintServer) {
    const std::string printer = "channel 4 0x0007\nstatus text ST:04;IQ:4A3C2814;INK:0003,0004,0005,0001;\n"
                                "reply hex 73 74 01 00 01 = \"@BDC ST\\r\\nST:04;\\x0C\"\n";
    BareScript(printer + "chip 1 genuine\nchip 2 foreign\nchip 3 genuine\nchip 4 genuine\n");
    {
        VmchIIStatusCheck check;
        EXPECT_EQ(check.CheckComInkStatus(ConfigPrinter::kPrinter, 0, 0), 0);
        EXPECT_EQ(FlagsOf(check.GetOutcome()), (Flags{0, 1, 0, 0}));
        EXPECT_EQ(Count("snmp D4 command=69 69 02 00 01"), 4);
    }
    BareScript(printer + "chip 1 genuine\nchip 2 unreadable\nchip 2 unreadable\nchip 2 genuine\nchip 3 genuine\n"
                     "chip 4 genuine\n");
    Log().Clear();
    {
        VmchIIStatusCheck check;
        EXPECT_EQ(check.CheckComInkStatus(ConfigPrinter::kPrinter, 0, 0), 0) << "the third try answers";
        EXPECT_EQ(Sent(1), 3);
        EXPECT_EQ(check.GetAnalysis(1), 1);
    }
    BareScript(printer + "chip 1 genuine\nchip 2 unreadable\n");
    Log().Clear();
    {
        VmchIIStatusCheck check;
        EXPECT_EQ(check.CheckComInkStatus(ConfigPrinter::kPrinter, 0, 0), -66);
        EXPECT_EQ(Sent(1), 3);
        EXPECT_EQ(Sent(2), 0);
    }
}

// Without the hidden window (a resource module that lacks its template)
// the workers report through the callback on their own threads.
TEST_F(CartridgeTest, BothGenerationsWithoutAWindow) {
    CRefString::SetResourceModule(GetModuleHandleW(nullptr));
    PrinterScript(StatusLine("0E 01 00 24 02 00 02"));
    {
        VmchStatusCheck check;
        EXPECT_EQ(check.CheckPrnStatus(ConfigPrinter::kPrinter, 0), 0);
        EXPECT_EQ(check.m_hWnd, nullptr);
        EXPECT_EQ(FlagsOf(check.GetOutcome()), (Flags{0, 1, 0, 0}));
    }
    PrinterScript(ThreeInkStatusLine());
    {
        VmchStatusCheck check;
        EXPECT_EQ(check.CheckPrnStatus(ConfigPrinter::kPrinter, 0), -63);
    }
    PrinterScript("status text ST:04;IQ:4A3C2814;INK:0003,0004,0005,0001;\n"
                  "chip 1 genuine\nchip 2 genuine\nchip 3 foreign\nchip 4 unreadable\n");
    Log().Clear();
    {
        VmchIIStatusCheck check;
        EXPECT_EQ(check.CheckComInkStatus(ConfigPrinter::kPrinter, 0, 0), 0);
        EXPECT_EQ(check.m_hWnd, nullptr);
        EXPECT_EQ(FlagsOf(check.GetOutcome()), (Flags{0, 0, 1, 0}));
        EXPECT_EQ(Sent(3), 1);
    }
    PrinterScript("status text ST:04;IQ:4A3C2814;INK:0003,0004,0005,0001;\nchip 1 genuine\nchip 2 none\n");
    {
        VmchIIStatusCheck check;
        EXPECT_EQ(check.CheckComInkStatus(ConfigPrinter::kPrinter, 0, 0), -65);
    }
}

}  // namespace

namespace {

// A worker let go ends as the binding's last holder, and the library's
// release sets `released`; the release is done once the binding's lock,
// under which the worker unloads the library, is free again.
::testing::AssertionResult WorkerReleasedTheBinding(HANDLE released) {
    if (WaitForSingleObject(released, 30000) != WAIT_OBJECT_0)
        return ::testing::AssertionFailure() << "the worker let go did not end as the binding's last holder";
    VqApiBase().AddUser();
    VqApiBase().RemoveUser();
    return ::testing::AssertionSuccess();
}

// Without its window a check waits for its worker: at most its bound. A
// worker held inside the library past it is stopped, the check fails, and
// what the worker finds once let go reaches no check; the worker then ends,
// the binding's last holder, which it releases.
TEST_F(CartridgeTest, AWindowlessCheckWhoseWorkerHangsFailsAfterItsBound) {
    CRefString::SetResourceModule(GetModuleHandleW(nullptr));
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, L"Local\\QzcsHeldStatus");
    HANDLE released = CreateEventW(nullptr, TRUE, FALSE, L"Local\\QzcsWindowlessWorkerReleased");
    ASSERT_NE(release, nullptr);
    ASSERT_NE(released, nullptr);
    PrinterScript(StatusLine("0E 01 00 24 02 00 02") +
                  "hold VQGetStatus:size Local\\QzcsHeldStatus\n"
                  "[library]\nsignal VQRelease Local\\QzcsWindowlessWorkerReleased\n");
    // Past the status thread's first pause, so that the worker is inside
    // the library when the bound passes.
    SetWindowlessCheckWait(2000);
    SetChannelWorkerEndWait(500);
    {
        VmchStatusCheck check;
        EXPECT_EQ(check.CheckPrnStatus(ConfigPrinter::kPrinter, 0), -63);
        EXPECT_EQ(check.m_hWnd, nullptr);
        EXPECT_EQ(FlagsOf(check.GetOutcome()), (Flags{0, 0, 0, 0}));
    }
    SetWindowlessCheckWait(0);
    SetChannelWorkerEndWait(0);
    EXPECT_EQ(Count("VQGetStatus held until"), 1);
    EXPECT_EQ(Count("VQGetStatus handle="), 0) << "the status was never read";
    SetEvent(release);
    // Not the channel's close: the worker's release of the binding comes
    // after it, and waiting for the close alone left the library loaded now
    // and then.
    ASSERT_TRUE(WorkerReleasedTheBinding(released));
    EXPECT_EQ(Count("VQCloseChannel"), 1) << "the worker let go read the status and closed its channel itself";
    CloseHandle(released);
    CloseHandle(release);
}

}  // namespace

namespace {

// With its window too a check waits for its worker at most its bound: a
// worker held inside the library past it is stopped, the window ends and
// the check fails; the worker, once let go, closes its channel and ends,
// the last holder of the binding, which it releases.
TEST_F(CartridgeTest, ACheckWindowWhoseWorkerHangsEndsAfterItsBound) {
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, L"Local\\QzcsHeldWindowStatus");
    HANDLE released = CreateEventW(nullptr, TRUE, FALSE, L"Local\\QzcsWindowWorkerReleased");
    ASSERT_NE(release, nullptr);
    ASSERT_NE(released, nullptr);
    PrinterScript(StatusLine("0E 01 00 24 02 00 02") +
                  "hold VQGetStatus:size Local\\QzcsHeldWindowStatus\n"
                  "[library]\nsignal VQRelease Local\\QzcsWindowWorkerReleased\n");
    SetWindowlessCheckWait(2000);
    SetChannelWorkerEndWait(500);
    {
        VmchStatusCheck check;
        EXPECT_EQ(check.CheckPrnStatus(ConfigPrinter::kPrinter, 0), -63);
        EXPECT_NE(check.m_hWnd, nullptr) << "the check ran in its window";
        EXPECT_FALSE(IsWindow(check.m_hWnd));
        EXPECT_EQ(FlagsOf(check.GetOutcome()), (Flags{0, 0, 0, 0}));
    }
    SetWindowlessCheckWait(0);
    SetChannelWorkerEndWait(0);
    EXPECT_EQ(Count("VQGetStatus held until"), 1);
    EXPECT_EQ(Count("VQGetStatus handle="), 0) << "the status was never read";
    SetEvent(release);
    ASSERT_TRUE(WorkerReleasedTheBinding(released));
    EXPECT_EQ(Count("VQCloseChannel"), 1) << "the worker closed its channel itself";
    CloseHandle(released);
    CloseHandle(release);
}

// The second generation's window has the same bound: its worker held in
// its request's send past it is stopped and the check fails well within a
// minute; the worker, once let go, ends as the binding's last holder,
// which it releases. The RC names one slot, so one request is sent.
TEST_F(CartridgeTest, ASecondGenerationCheckWindowWhoseWorkerHangsEndsAfterItsBound) {
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, L"Local\\QzcsHeldSend");
    HANDLE released = CreateEventW(nullptr, TRUE, FALSE, L"Local\\QzcsSendWorkerReleased");
    ASSERT_NE(release, nullptr);
    ASSERT_NE(released, nullptr);
    PrinterScript(StatusLine("0E 01 01") + "chip 1 genuine\nhold VQSend Local\\QzcsHeldSend\n"
                  "[library]\nsignal VQRelease Local\\QzcsSendWorkerReleased\n");
    SetWindowlessCheckWait(3000);
    SetChannelWorkerEndWait(500);
    {
        VmchIIStatusCheck check;
        const ULONGLONG start = GetTickCount64();
        EXPECT_EQ(check.CheckComInkStatus(ConfigPrinter::kPrinter, 1, 0), -65);
        EXPECT_LT(GetTickCount64() - start, 60000u);
        EXPECT_NE(check.m_hWnd, nullptr) << "the check ran in its window";
        EXPECT_FALSE(IsWindow(check.m_hWnd));
        EXPECT_EQ(FlagsOf(check.GetOutcome()), (Flags{0, 0, 0, 0}));
    }
    SetWindowlessCheckWait(0);
    SetChannelWorkerEndWait(0);
    EXPECT_EQ(Count("VQSend held until"), 1);
    SetEvent(release);
    ASSERT_TRUE(WorkerReleasedTheBinding(released));
    CloseHandle(released);
    CloseHandle(release);
}

}  // namespace
