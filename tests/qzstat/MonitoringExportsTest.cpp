// The monitoring exports as a client calls them: start, the channel, the
// model, the timer, the status read again and again while the simulated
// printer changes, and the end; the failures each gives.
#include <gtest/gtest.h>
#include <windows.h>
#include <functional>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "ExportsSupport.h"
#include "TestSupport.h"
#include "ThreadTestSupport.h"
#include "tests/common/modal/CallerJobBlock.h"

namespace {

using namespace ConfigPrinter;

// The closing semicolon matters: the model test gets 0 for an MDL field that lacks one.
const char kPrinterLines[] = "deviceid MFG:VX;MDL:QZ-T;\n";

// The simulated printer gives its status replies in script order, one for each read, so the rows
// of the steps table must follow the script.
TEST_F(ExportsTest, AMonitoringClientFollowsThePrinterAndEnds) {
    // The first channel offers 0x0003, which lacks the 0x0004 bit, and is passed over. Both others
    // have the bit, and 0x10010003 is the one chosen.
    PrinterScript(std::string(kPrinterLines) +
                  "channel 0x10000005 0x0003\n"  // no status mode
                  "channel 0x10010003 0x0004\n"
                  "channel 0x02000001 0x0004\n"
                  "status text ST:04;IQ:4A3C2814;\n"
                  "status text ST:03;IQ:4A3C2813;\n"
                  "status text ST:00;ER:05;IQ:4A3C0012;WR:13;\n");
    ASSERT_EQ(Start(), 0);
    DWORD channel = 0;
    ASSERT_EQ(Pr().getChannel(&channel), 0);
    EXPECT_EQ(channel, 0x10010003u) << "the first candidate offered with the status mode";
    EXPECT_EQ(Pr().checkModel(), 1);
    int remote = -1;
    EXPECT_EQ(Pr().timer(channel, &remote), 10) << "the resource library's period";
    EXPECT_EQ(remote, 0);

    struct Step {
        const char* reply;
        int real, simple, printing, popup, sound;
    };
    // Only the third reply, which carries ER:05, is expected to raise the popup and the sound; the
    // change from ST:04 to ST:03 raises neither.
    const Step steps[] = {
        {"ST:04;IQ:4A3C2814;", 1, 1, 1, 0, 0},
        {"ST:03;IQ:4A3C2813;", 11, 999, 2, 0, 0},
        {"ST:00;ER:05;IQ:4A3C0012;WR:13;", 2, 10, 1, 1, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.reply);
        StatusOuts outs = GetStatus(0);
        EXPECT_EQ(outs.result, 1);
        EXPECT_EQ(outs.real, s.real);
        EXPECT_EQ(outs.simple, s.simple);
        EXPECT_EQ(outs.printing, s.printing);
        EXPECT_EQ(outs.popup, s.popup);
        EXPECT_EQ(outs.sound, s.sound);
        EXPECT_EQ(StatusValue(), TextReply(s.reply)) << "the raw reply for the status window";
        EXPECT_EQ(KeyValue(L"Channel"), 0x10010003u);
        EXPECT_EQ(KeyValue(L"ComStatus"), 1u);
    }
    EXPECT_EQ(Pr().end(), 0);
    // Nobody is reading when the end is called, so the close, the release and the unload are
    // already in the log when it returns. The counts show that each happened once, not their
    // order.
    EXPECT_EQ(Count("VQCloseChannel handle=1 -> 0"), 1);
    EXPECT_EQ(Count(" VQRelease "), 1);
    EXPECT_EQ(Count(" library unloaded"), 1);
    EXPECT_EQ(GetStatus(0).result, -1) << "monitoring ended";
}

// Runs one case for each reply form, with a start, a channel request, a single read and an end in
// each.
TEST_F(ExportsTest, EveryReplyFormIsRead) {
    struct Case {
        const char* name;
        const char* lines;
        int result, real, simple, printing;
        DWORD channel;
        const char* stored;  // the reply kept in "Status", or null when none is
    };
    // The script's three bytes FE 01 1C as they are stored, with "hbm" in front.
    const std::string tagged("hbm\xFE\x01\x1C", 6);
    // The binary row is stored as 21 bytes: ten of header, the two bytes 09 00 that give the
    // length 9, and the nine bytes of the script. It holds zero bytes, so the comparison needs the
    // explicit length.
    const Case cases[] = {
        {"binary", "channel 4 0x0004\nstatus binary 01 01 03 0F 04 03 01 00 4A\n", 1, 11, 999, 2, 4,
         "@BDC ST2\r\n\x09\x00\x01\x01\x03\x0F\x04\x03\x01\x00\x4A"},
        {"tagged", "channel 0x02000001 0x0004\nstatus tagged FE 01 1C\n", 1, -1, 11, 0, 0x02000001, nullptr},
        {"tagged communication error", "channel 0x02000001 0x0004\nstatus tagged FE 01 16\n", 1, 0, 11, 0,
         0x02000001, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the Status value of the case before, which could otherwise pass for one stored
        // by this case.
        DeleteUserTree(L"Software\\VEXOR\\QTM3\\QTMData");
        PrinterScript(std::string(kPrinterLines) + c.lines);
        ASSERT_EQ(Start(), 0);
        DWORD channel = 0;
        ASSERT_EQ(Pr().getChannel(&channel), 0);
        EXPECT_EQ(channel, c.channel);
        StatusOuts outs = GetStatus(0);
        EXPECT_EQ(outs.result, c.result);
        EXPECT_EQ(outs.real, c.real);
        EXPECT_EQ(outs.simple, c.simple);
        EXPECT_EQ(outs.printing, c.printing);
        // A null here stands for the six tagged bytes, an empty text for no stored reply, and
        // anything else for the 21 bytes of the binary row.
        if (!c.stored)
            EXPECT_EQ(StatusValue(), tagged);
        else if (!*c.stored)
            EXPECT_EQ(StatusValue(), "") << "a communication error is not kept";
        else
            EXPECT_EQ(StatusValue(), std::string(c.stored, 21));
        EXPECT_EQ(Pr().end(), 0);
    }
}

// Monitoring is started but no channel is requested, so the reads work from ComStatus and the
// offline flag alone.
TEST_F(ExportsTest, WithoutAChannelTheStatusComesFromTheCommunicationState) {
    PrinterScript(std::string(kPrinterLines) + "channel 4 0x0004\nstatus text ST:04;\n");
    ASSERT_EQ(Start(), 0);
    StatusOuts outs = GetStatus(0);
    EXPECT_EQ(outs.result, 1);
    EXPECT_EQ(outs.real, 0);
    EXPECT_EQ(outs.simple, 11) << "channel 0 has only the default row";
    EXPECT_EQ(KeyValue(L"ComStatus"), static_cast<DWORD>(-1)) << "nothing written";

    // The value is left at 3 by the read, which shows that it served as input and was not
    // replaced.
    SetKeyValue(L"ComStatus", 3);
    EXPECT_EQ(GetStatus(1).result, 1);
    EXPECT_EQ(KeyValue(L"ComStatus"), 3u) << "the status read from the registry";

    // Starts from 2 so that the 5 checked below can only come from the read that finds the printer
    // offline.
    SetKeyValue(L"ComStatus", 2);
    SetOffline(true);
    outs = GetStatus(0);
    EXPECT_EQ(outs.result, 1);
    EXPECT_EQ(KeyValue(L"ComStatus"), 5u) << "offline";
    // The log has not been cleared since SetUp, so this covers all three reads.
    EXPECT_EQ(Count("VQGetStatus"), 0) << "the printer is not asked";
}

// The switch decides how a failed data read is reported: on gives simple status 14 and ComStatus
// 4, off gives 11 and 0. An offline printer gives 12 and 5 even with the switch on. The last two
// rows fail earlier and report no status at all.
TEST_F(ExportsTest, FailedReadsBecomeCommunicationStatuses) {
    struct Case {
        const char* name;
        const char* lines;
        int statusErrorSwitch;
        bool offline;
        int result, simple;
        DWORD comStatus;
    };
    // In the last two rows ComStatus keeps the 2 that the loop puts there, while the results
    // differ: -1 for a failed size call and 0 when the printer has no reply.
    const Case cases[] = {
        {"status 21, error switch on", "status text ST:05;\n", 1, false, 1, 14, 4},
        {"status 21, error switch off", "status text ST:05;\n", 0, false, 1, 11, 0},
        {"status 21 while offline", "status text ST:05;\n", 1, true, 1, 12, 5},
        {"reply that cannot be parsed", "status \"@BDC ST\\r\\nER:00;\\x0C\"\n", 0, false, 1, 11, 0},
        {"the library's failure", "status text ST:04;\nfail VQGetStatus:data -3\n", 1, false, 1, 14, 4},
        {"a fault inside the library", "status text ST:04;\nfail VQGetStatus:data fault\n", 0, false, 1, 11, 0},
        {"read failure", "status text ST:04;\nfail VQGetStatus:size -17\n", 0, false, -1, 0, 2},
        {"no reply", "", 0, false, 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteUserTree(L"Software\\VEXOR\\QTM3\\QTMData");
        PrinterScript(std::string(kPrinterLines) + "channel 4 0x0004\n" + c.lines);
        ASSERT_EQ(Start(), 0);
        ASSERT_EQ(Pr().getChannel(nullptr), 0);
        // A known value before the read tells a ComStatus that was left alone from one that was
        // written.
        SetKeyValue(L"ComStatus", 2);
        // Set only after the channel is open, so that the offline state meets the status read and
        // not the channel request.
        SetOffline(c.offline);
        StatusOuts outs = GetStatus(c.statusErrorSwitch);
        EXPECT_EQ(outs.result, c.result);
        // The outs are 0 even in the rows whose result is -1 or 0, not the -1 they started with.
        EXPECT_EQ(outs.real, 0);
        EXPECT_EQ(outs.simple, c.simple);
        EXPECT_EQ(outs.printing, 0);
        EXPECT_EQ(KeyValue(L"ComStatus"), c.comStatus);
        EXPECT_EQ(StatusValue(), "") << "no status is kept";
        // The flag stays with the printer, so the next case would start offline without this.
        SetOffline(false);
        EXPECT_EQ(Pr().end(), 0);
    }
}

// A reply size past 64 KiB is refused before anything is allocated: no
// data call, and the export answers as for a failed allocation.
TEST_F(ExportsTest, AStatusSizePastTheBoundIsNeverAskedFor) {
    // 65536 is the largest size accepted and 65537 the first refused; 2147483632 lies near the top
    // of the signed 32-bit range.
    const struct {
        const char* size;
        int result;
        bool data;
    } cases[] = {
        {"2147483632", -1, false},
        {"65537", -1, false},
        {"65536", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        DeleteUserTree(L"Software\\VEXOR\\QTM3\\QTMData");
        // The size call answers -4 together with the size from the table. The last row shows that
        // this answer alone is no failure: the data call follows and the read succeeds.
        PrinterScript(std::string(kPrinterLines) + "channel 4 0x0004\nstatus text ST:04;\nfail VQGetStatus:size -4 size " +
                      c.size + "\n");
        ASSERT_EQ(Start(), 0);
        ASSERT_EQ(Pr().getChannel(nullptr), 0);
        SetKeyValue(L"ComStatus", 2);
        // Drops what the start and the channel request logged, so only the calls of the read below
        // are counted.
        ClearLog();
        StatusOuts outs = GetStatus(0);
        EXPECT_EQ(outs.result, c.result);
        // Counts the calls that did or did not pass a buffer. The searched text is 20 characters
        // long, so at + 20 is the first digit of the handle and the next space is where "
        // buffer=no" or " buffer=yes" has to begin.
        const auto statusCalls = [this](const char* buffer) {
            int n = 0;
            const std::string log = LogText();
            for (size_t at = log.find(" VQGetStatus handle="); at != std::string::npos;
                 at = log.find(" VQGetStatus handle=", at + 1))
                n += log.compare(log.find(' ', at + 20), strlen(buffer), buffer) == 0;
            return n;
        };
        EXPECT_EQ(statusCalls(" buffer=no"), 1);
        EXPECT_EQ(statusCalls(" buffer=yes"), c.data ? 1 : 0);
        // A refused size leaves ComStatus at the 2 set above and stores no reply.
        if (!c.data) {
            EXPECT_EQ(outs.simple, 0);
            EXPECT_EQ(KeyValue(L"ComStatus"), 2u) << "as for a failed allocation";
            EXPECT_EQ(StatusValue(), "");
        }
        EXPECT_EQ(Pr().end(), 0);
    }
}

// Two replies serve four reads: the first has no warning, the second brings WR:20, and the last
// two get that same reply again. The status stays 32 throughout, but popup and sound are raised
// only when the warning is new.
TEST_F(ExportsTest, TheSameWarningAgainIsNotAnnouncedAgain) {
    PrinterScript(std::string(kPrinterLines) + "channel 4 0x0004\nstatus text ST:04;\nstatus text ST:04;WR:20;\n");
    ASSERT_EQ(Start(), 0);
    ASSERT_EQ(Pr().getChannel(nullptr), 0);
    EXPECT_EQ(GetStatus(0).real, 1);
    StatusOuts first = GetStatus(0);
    EXPECT_EQ(first.real, 32);
    EXPECT_EQ(first.simple, 13);
    EXPECT_EQ(first.popup, 1) << "notification 501 is on";
    EXPECT_EQ(first.sound, 1);
    for (int again = 0; again < 2; ++again) {
        StatusOuts outs = GetStatus(0);
        EXPECT_EQ(outs.result, 1);
        EXPECT_EQ(outs.real, 32);
        EXPECT_EQ(outs.popup, 0);
        EXPECT_EQ(outs.sound, 0);
    }
}

TEST_F(ExportsTest, ASecondChannelRequestClosesTheFirstChannel) {
    PrinterScript(std::string(kPrinterLines) + "channel 4 0x0004\nstatus text ST:04;\n");
    // Starts at 7 so that the 0 checked below proves the failing export wrote to it.
    DWORD channel = 7;
    EXPECT_EQ(Pr().getChannel(&channel), 1) << "no monitoring";
    EXPECT_EQ(channel, 0u);
    ASSERT_EQ(Start(), 0);
    ASSERT_EQ(Pr().getChannel(&channel), 0);
    ASSERT_EQ(Pr().getChannel(&channel), 0);
    EXPECT_EQ(Count("VQCloseChannel handle=1 -> 0"), 1) << "closed before the next is opened";
    EXPECT_EQ(Count("VQOpenChannel kind=1 name=QZ Status Config Printer channel=0x4 -> 2"), 1);
    EXPECT_EQ(GetStatus(0).real, 1);
    // One read makes two library calls, one for the size and one for the data, and both must use
    // the new handle.
    EXPECT_EQ(Count("VQGetStatus handle=2"), 2);
    EXPECT_EQ(Pr().end(), 0);
    EXPECT_EQ(Count("VQCloseChannel handle=2 -> 0"), 1);
    // One close for each of the two handles, so the end did not close the first again.
    EXPECT_EQ(Count("VQCloseChannel"), 2);
}

// A printer that hangs in its status reads holds up no other export:
// while three readers wait in the library, the timer, the model check and
// the end answer from other threads; the channel the readers use is
// closed once the last of them is out, and the reads still come back.
TEST_F(ExportsTest, AHungPrinterHoldsUpNoOtherExport) {
    // The hold is on the size call, the first of a read's two library calls, and lasts until the
    // event of that name is set.
    PrinterScript(std::string(kPrinterLines) +
                  "channel 4 0x0004\nstatus text ST:04;\nhold VQGetStatus:size Local\\QzstStatusHung\n");
    // Manual reset, so a single SetEvent lets all three readers go and nobody waits on it
    // afterwards. The name must match the one in the script.
    HANDLE hung = CreateEventW(nullptr, TRUE, FALSE, L"Local\\QzstStatusHung");
    ASSERT_EQ(Start(), 0);
    DWORD channel = 0;
    ASSERT_EQ(Pr().getChannel(&channel), 0);
    // Polls every 20 ms. The unsigned difference of the tick counts stays right when the counter
    // wraps to 0.
    const auto eventually = [](const std::function<bool()>& done) {
        for (DWORD start = GetTickCount(); !done(); Sleep(20))
            if (GetTickCount() - start > kThreadWait) return false;
        return true;
    };

    // Declared before the readers, so the results they write to are destroyed after the threads.
    // Each reader has an element of its own.
    StatusOuts outs[3];
    std::vector<std::unique_ptr<TestThread>> readers;
    for (StatusOuts& out : outs) readers.push_back(std::make_unique<TestThread>([&out] { out = GetStatus(0); }));
    // All three must be inside the library before the end is called; a reader arriving later would
    // find no monitoring and get -1. The check does not stop the test, because the event still has
    // to be set.
    const bool held = eventually([&] { return Count("VQGetStatus held until") == 3; });
    EXPECT_TRUE(held) << LogText();

    int timer = 0, model = 0, ended = -1;
    // Runs on its own thread so that an export that blocks shows up as a failed Join instead of
    // hanging the test. The end comes last, since the timer and the model check need monitoring.
    TestThread others([&] {
        int remote = -1;
        timer = Pr().timer(channel, &remote);
        model = Pr().checkModel();
        ended = Pr().end();
    });
    const bool answered = others.Join();
    // Taken before the readers are let go, because the close is expected as soon as the last of
    // them is out.
    const int closedWhileHeld = Count(" VQCloseChannel ");
    // Set before the assertion below, so the readers are released even when the other exports did
    // not answer.
    SetEvent(hung);
    ASSERT_TRUE(answered) << "the other exports waited for the hung printer";
    EXPECT_EQ(timer, 10);
    EXPECT_EQ(model, 1);
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(closedWhileHeld, 0) << "the channel the readers use stays open";

    // The reads finish with ordinary results although monitoring was ended while they waited.
    for (auto& reader : readers) ASSERT_TRUE(reader->Join());
    for (const StatusOuts& out : outs) {
        EXPECT_EQ(out.result, 1);
        EXPECT_EQ(out.real, 1);
    }
    EXPECT_EQ(Count(" VQCloseChannel "), 1) << "closed by the last reader";
    EXPECT_EQ(Count("while in use"), 0);
    // Polled, unlike in the first test, because the unload may come a little after the readers
    // have returned.
    EXPECT_TRUE(eventually([&] { return Count(" library unloaded") == 1; }));
    EXPECT_EQ(GetStatus(0).result, -1) << "monitoring ended";
    CloseHandle(hung);
}

// Both channels offer 0x0003 without the 0x0004 bit, so there is no candidate and no open is
// attempted; the out is set to 0.
TEST_F(ExportsTest, ChannelRequestsWithoutAStatusChannelFail) {
    PrinterScript(std::string(kPrinterLines) + "channel 4 0x0003\nchannel 0x10000005 0x0003\n");
    ASSERT_EQ(Start(), 0);
    DWORD channel = 7;
    EXPECT_EQ(Pr().getChannel(&channel), 1);
    EXPECT_EQ(channel, 0u);
    EXPECT_EQ(Count("VQOpenChannel"), 0);
}

// The driver values of a printer that is not installed cannot be read, so
// neither can the library that would reach it.
TEST_F(ExportsTest, APrinterThatIsNotInstalledIsNotMonitored) {
    PrinterScript(std::string(kPrinterLines) + "channel 4 0x0004\nstatus text ST:04;\n");
    // After the failed start the other exports answer as they do when nothing is monitored: 1 for
    // the channel, 0 for the model and -1 for the status.
    EXPECT_EQ(Start(kModel, L"QZ No Such Printer"), 1);
    DWORD channel = 7;
    EXPECT_EQ(Pr().getChannel(&channel), 1);
    EXPECT_EQ(channel, 0u);
    EXPECT_EQ(Pr().checkModel(), 0);
    EXPECT_EQ(GetStatus(0).result, -1);
    EXPECT_EQ(Count("VQInitialize"), 0);
}

// A printing program's job block: a job that prints to a file (request
// code 7) has no printer to follow, so its end is waited for and nothing
// is monitored; the same job without that code is monitored.
TEST_F(ExportsTest, AJobThatPrintsToAFileIsWaitedForInsteadOfMonitored) {
    struct Case {
        const char* name;
        std::string codes;
        int result;
        bool monitored;
    };
    const Case cases[] = {
        {"the file port's code", "\x07", 1, false},
        {"another code", "\x06", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The check for VQInitialize below must see only the calls of this case.
        ClearLog();
        PrinterScript(std::string(kPrinterLines) + "channel 0x10010003 0x0004\nstatus text ST:04;\n");
        const std::string block = CallerJobBlock({{10, L"7"}}, c.codes);
        // Called directly because Start passes no job block. The string that holds the block has
        // to outlive the call.
        EXPECT_EQ(Pr().start(nullptr, kPrinter, kDriver, L"FILE:", kModel, m_profile.c_str(), m_resources.c_str(),
                             reinterpret_cast<const BYTE*>(block.data())),
                  c.result);
        DWORD channel = 0;
        // The channel request shows whether monitoring runs: it succeeds only for the job that is
        // followed.
        EXPECT_EQ(Pr().getChannel(&channel), c.monitored ? 0 : 1);
        if (c.monitored) {
            EXPECT_EQ(Pr().end(), 0);
        } else {
            EXPECT_EQ(Count("VQInitialize"), 0) << "the printer is not asked";
        }
    }
}

TEST_F(ExportsTest, AnUnusableLibraryStartsNoMonitoring) {
    // Names a library that the start cannot use. The start then fails as a whole, and even the end
    // returns 1 because there is nothing to end.
    DriverValues({}, kVqPartialLibrary);
    PrinterScript(std::string(kPrinterLines) + "channel 4 0x0004\n");
    EXPECT_EQ(Start(), 1);
    EXPECT_EQ(Pr().getChannel(nullptr), 1);
    EXPECT_EQ(Pr().checkModel(), 0);
    EXPECT_EQ(GetStatus(0).result, -1);
    EXPECT_EQ(Pr().end(), 1);
    DriverValues();
}

// The result is 1 for the same model, 2 for another one and 0 when no model can be read from the
// device id: no id, no MDL field, or an MDL field without its closing semicolon.
TEST_F(ExportsTest, TheModelCheckIgnoresLetterCase) {
    struct Case {
        const char* deviceId;
        const wchar_t* model;
        int result;
    };
    const Case cases[] = {
        {"deviceid MFG:VX;MDL:ABC;CLS:PRINTER;\n", L"abc", 1},
        {"deviceid MDL:QZ-T;\n", L"QZ-T", 1},
        {"deviceid MDL:QZ-OTHER;\n", L"QZ-T", 2},
        {"deviceid MFG:VX;MDL:ABC\n", L"ABC", 0},
        {"deviceid MFG:VX;\n", L"QZ-T", 0},
        {"", L"QZ-T", 0},
    };
    EXPECT_EQ(Pr().checkModel(), 0) << "no monitoring";
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deviceId);
        // A printer's device id is kept for the whole process, so each case needs a printer name
        // of its own; with one shared name the first case's id would answer for the rest.
        const std::wstring printer = L"QZ Model Check " + std::to_wstring(++index);
        ASSERT_TRUE(InstallOtherPrinter(printer.c_str()));
        Script("[printer " + Narrow(printer) + "]\n" + c.deviceId + "channel 4 0x0004\n");
        ASSERT_EQ(Start(c.model, printer.c_str()), 0);
        EXPECT_EQ(Pr().checkModel(), c.result);
        EXPECT_EQ(Pr().end(), 0);
    }
}

// The period comes from the driver's local or network value, else from a default, and the remote
// flag follows the channel. The channel is the one chosen earlier or, when none was, the one the
// caller gives.
TEST_F(ExportsTest, TheTimerComesFromTheDriverElseTheResourceLibrary) {
    struct Case {
        const char* name;
        const char* local;
        const char* network;
        const char* channels;
        bool getChannel;
        DWORD given;
        int period, remote;
    };
    // "15,30" gives 15, the number before the comma, while "0" and "never" give -1. The remote
    // rows differ by the 0x8000 bit in the channel's modes: without a network value the period is
    // 30 when the channel is only given, but 10 once it has been chosen.
    const Case cases[] = {
        {"local value", "\"15,30\"", nullptr, "channel 4 0x0004\n", true, 4, 15, 0},
        {"local value 0", "\"0\"", nullptr, "channel 4 0x0004\n", true, 4, -1, 0},
        {"no number", "\"never\"", nullptr, "channel 4 0x0004\n", true, 4, -1, 0},
        {"resource period", nullptr, nullptr, "channel 4 0x0004\n", true, 4, 10, 0},
        {"remote channel given, none chosen", nullptr, nullptr, "channel 4 0x8004\n", false, 4, 30, 1},
        {"remote value", nullptr, "\"45\"", "channel 4 0x8004\n", false, 4, 45, 1},
        {"remote channel chosen", nullptr, nullptr, "channel 4 0x8004\n", true, 4, 10, 1},
        {"given channel not offered", nullptr, nullptr, "channel 4 0x0004\n", false, 0x10000005, -1, -1},
        {"no channel given", "\"20\"", nullptr, "channel 4 0x8004\n", false, 0, 20, 0},
    };
    int remote = 0;
    EXPECT_EQ(Pr().timer(0, &remote), -1) << "no monitoring";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Value> values;
        // A null leaves the value out of the driver's set altogether, which is not the same as an
        // empty value.
        if (c.local) values.push_back(Driver("LocalMonitoringTimer", c.local));
        if (c.network) values.push_back(Driver("NetworkMonitoringTimer", c.network));
        DriverValues(values);
        PrinterScript(std::string(kPrinterLines) + c.channels);
        ASSERT_EQ(Start(), 0);
        if (c.getChannel) {
            ASSERT_EQ(Pr().getChannel(nullptr), 0);
        }
        // Shows whether the out was written: for a given channel that is not offered it is
        // expected to stay -1.
        remote = -1;
        EXPECT_EQ(Pr().timer(c.given, &remote), c.period);
        EXPECT_EQ(remote, c.remote);
        EXPECT_EQ(Pr().end(), 0);
    }
    DriverValues();
}

// Works without a start: the registry release itself makes the key and fills it from the profile.
TEST_F(ExportsTest, DefaultValuesAndTheRegistryRelease) {
    EXPECT_EQ(Pr().releaseRegistry(kPrinter, kDriver, L"FILE:", kModel), 0);
    const std::wstring key = MonitoringKey();
    ASSERT_FALSE(key.empty()) << "made for the printer with the profile's defaults";
    EXPECT_EQ(KeyValue(L"SoundNotifyEnable"), 1u);
    EXPECT_EQ(KeyValue(L"TrayIconEnable"), 1u);
    // Moves the value away from its default, so the 1 found after the next call must have been
    // written by it.
    SetKeyValue(L"SoundNotifyEnable", 0);
    EXPECT_EQ(Pr().setDefaults(kPrinter, kDriver, L"FILE:", kModel, nullptr), 0) << "the driver's profile";
    EXPECT_EQ(KeyValue(L"SoundNotifyEnable"), 1u);
    EXPECT_EQ(Pr().setDefaults(kPrinter, kDriver, L"FILE:", kModel, m_profile.c_str()), 0);

    // An empty driver name, an empty printer name and a null model are each refused with 1.
    EXPECT_EQ(Pr().releaseRegistry(kPrinter, L"", L"FILE:", kModel), 1);
    EXPECT_EQ(Pr().setDefaults(L"", kDriver, L"FILE:", kModel, nullptr), 1);
    EXPECT_EQ(Pr().setDefaults(kPrinter, kDriver, L"FILE:", nullptr, nullptr), 1);

    // A driver whose profile cannot be found leaves no key to fill.
    DeleteUserTree(L"Software\\VEXOR\\QTM3\\QTMData");
    // Leaves the driver with a model but no profile path, so the null profile passed below has
    // nothing to fall back on.
    WriteSetupData({Driver("ModelID", Quoted(kModel))});
    EXPECT_EQ(Pr().setDefaults(kPrinter, kDriver, L"FILE:", kModel, nullptr), 1);
    EXPECT_TRUE(MonitoringKey().empty());
    DriverValues();
}

}  // namespace
