// The reset of the job the status window follows: the printer's replies to
// it, sent again while the printer is busy behind a print server, and the
// printer's own request to cancel, carried out only for the job the
// printer names.
#include <string>

#include "ConfigPrinter.h"
#include "JobRoadSupport.h"
#include "TestSupport.h"

namespace {

// The reset command of job 7 whose host information names "AB" (type 1).
const char kReset[] = "72 6A 08 00 00 01 07 00 00 00 41 42";
const char kJob7[] = "host hex 02 01 41 42\nstate status=0 sheets=1,2 progress=1,2\nticks forever\n";
const char kPrinterSection[] = "[printer QZ Status Config Printer]\n";
// One device id for all: the process keeps the first it reads.
const char kDeviceId[] = "deviceid MFG:VX;CMD:VXL,BDC,D4;MDL:QZ-T;\n";
// A print server that takes commands in the D4 form.
const char kPrintServer[] = "deviceid MFG:VX;CMD:VXL,BDC,D4;MDL:QZ-T;\nchannel 0x10000005 0x0007\nchannel 4 0x8007\n"
                            "reply hex 73 74 01 00 01 = \"st:OK;\"\n";

class ResetRoadsTest : public JobRoadTest {};

TEST_F(ResetRoadsTest, ABusyPrinterBehindAPrintServerIsAskedAgainAtMostThreeTimes) {
    struct Case {
        const char* name;
        bool server;
        std::vector<const char*> replies;
        int sends;
        int counted;  // resets counted once the replies are in
    };
    const Case cases[] = {
        {"done at once", true, {"rj:OK;"}, 1, 0},
        {"busy four times: three more resets", true, {"rj:BUSY;", "rj:BUSY;", "rj:BUSY;", "rj:BUSY;", "rj:OK;"}, 4, 4},
        {"not available, then done", true, {"rj:NA;", "rj:OK;"}, 2, 0},
        {"busy on a channel of another kind", false, {"rj:BUSY;", "rj:OK;"}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log().Clear();
        // The job stays while the printer is asked: its cancel is refused.
        Jobs("[printer QZ Status Config Printer]\nfail VXMA_SetJobInfo:201 0\n" + JobSection(7, kJob7));
        std::string script = std::string(kPrinterSection) +
                             (c.server ? kPrintServer : std::string(kDeviceId) + "channel 0x10000005 0x0007\n") +
                             "status text " + kReady + "\n";
        for (const char* reply : c.replies) script += "reply hex " + std::string(kReset) + " = \"" + reply + "\"\n";
        Script(script);
        const int result = Run(kDialogDetail, Steps{{ModalKind::kDialog, [&](ModalWindow& w) {
            ASSERT_TRUE(Until(w.window, [] { return StatusNumber() == 1; }));
            HandJob(w.window, 7);
            ProgressData record{};
            ASSERT_TRUE(Until(w.window, [&] { return Shows(7, &record) && record.hostInfoResult; }));
            CVqCmdChnl* reset = Window().ResetChannel();
            ASSERT_TRUE(Until(w.window, [&] { return reset->GetHandle() > 0; }));
            if (c.server) {
                ASSERT_TRUE(Until(w.window, [&] { return reset->GetPrintServerType() == 1; }));
            }
            TakenMessages replies(w.window, WM_CMDCHNL_REPLY);
            const WPARAM handle = static_cast<WPARAM>(reset->GetHandle());
            Click(w.window, kItemStopButton);
            EXPECT_TRUE(Until(w.window, [&] { return replies.CountWith(handle) >= c.sends; }));
            const std::string sent = std::string(c.server ? "snmp D4 command=" : "data=") + kReset;
            EXPECT_EQ(Lines({sent.c_str()}), c.sends);
            EXPECT_EQ(Window().ResetRetry(), c.counted);
            Suspend(w.window);
        }}});
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(NoStatusWindowLeft());
    }
}

// Each reset of a window meets a busy printer afresh: a second one, by the
// stop button or by the printer's own request to cancel, is retried as
// often as the first. A request for another job sends no reset and leaves
// the count of the one before as it was.
TEST_F(ResetRoadsTest, EachResetOfAWindowIsRetriedAsOftenAsTheFirst) {
    struct Case {
        const char* name;
        bool byRequest;        // the second reset comes with the printer's request
        const char* job;       // the job the request names
        int sends;             // resets sent in all
    };
    const Case cases[] = {
        {"the stop button twice", false, "07", 8},
        {"the stop button, then the printer's request", true, "07", 8},
        {"the stop button, then a request for another job", true, "08", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log().Clear();
        Jobs("[printer QZ Status Config Printer]\nfail VXMA_SetJobInfo:201 0\n" + JobSection(7, kJob7));
        // Printing, the request to cancel the job named "AB", four inks.
        const std::string cancelRequest = std::string("status binary 01 01 03 13 01 81 19 07 00 ") + c.job +
                                          " 00 00 00 41 42 0F 0D 03 01 00 4A 03 01 3C 04 02 28 05 03 14\n";
        std::string script = std::string(kPrinterSection) + kPrintServer + "status text " + kReady + "\n" +
                             cancelRequest + HeldReads();
        for (int busy = 0; busy < 8; ++busy) script += "reply hex " + std::string(kReset) + " = \"rj:BUSY;\"\n";
        Script(script);
        const std::string sent = std::string("snmp D4 command=") + kReset;
        const int result = Run(kDialogDetail, Steps{{ModalKind::kDialog, [&](ModalWindow& w) {
            Advance();
            ASSERT_TRUE(Until(w.window, [] { return StatusNumber() == 1; }));
            HandJob(w.window, 7);
            ProgressData record{};
            ASSERT_TRUE(Until(w.window, [&] { return Shows(7, &record) && record.hostInfoResult; }));
            CVqCmdChnl* reset = Window().ResetChannel();
            ASSERT_TRUE(Until(w.window, [&] { return reset->GetHandle() > 0 && reset->GetPrintServerType() == 1; }));
            TakenMessages replies(w.window, WM_CMDCHNL_REPLY);
            const WPARAM handle = static_cast<WPARAM>(reset->GetHandle());
            Click(w.window, kItemStopButton);
            ASSERT_TRUE(Until(w.window, [&] { return replies.CountWith(handle) >= 4; }));
            EXPECT_EQ(Lines({sent.c_str()}), 4) << "the first reset and three more";
            if (c.byRequest) {
                Advance();
                ASSERT_TRUE(Until(w.window, [] { return Window().Status() && Window().Status()->Record().cancelFlag; }));
            } else {
                Click(w.window, kItemStopButton);
            }
            EXPECT_TRUE(Until(w.window, [&] { return replies.CountWith(handle) >= c.sends; }));
            EXPECT_EQ(Lines({sent.c_str()}), c.sends) << "the second reset and three more, or none";
            EXPECT_EQ(Window().ResetRetry(), 4);
            Suspend(w.window);
        }}});
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(NoStatusWindowLeft());
    }
}

// A status that asks to cancel the data being printed: the job followed is
// reset and cancelled when the printer names it, by its id and, where the
// connection is shared with others, by its name.
TEST_F(ResetRoadsTest, APrintersCancelRequestStopsOnlyTheJobItNames) {
    struct Case {
        const char* name;
        std::string connection;
        const char* statusJob;  // the job field: kind, id, name
        bool host;              // the job has host information
        bool done;
        const char* sent;       // the form the reset takes
    };
    const std::string local = std::string(kDeviceId) + "channel 0x10000005 0x0007\n";
    const std::string shared = std::string(kDeviceId) + "channel 0x10000005 0x8007\n";
    const Case cases[] = {
        {"local, another name: names are not compared", local, "00 07 00 00 00 5A 5A", true, true, "data="},
        {"local, another job", local, "00 08 00 00 00 41 42", true, false, nullptr},
        {"shared, the same name", shared, "00 07 00 00 00 41 42", true, true, "data="},
        {"shared, another name", shared, "00 07 00 00 00 5A 5A", true, false, nullptr},
        {"network, the same name", kPrintServer, "00 07 00 00 00 41 42", true, true, "snmp D4 command="},
        {"network, another name", kPrintServer, "00 07 00 00 00 5A 5A", true, false, nullptr},
        {"no host information", local, "00 07 00 00 00 41 42", false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log().Clear();
        Jobs(JobSection(7, std::string(c.host ? "host hex 02 01 41 42\n" : "") +
                               "state status=0 sheets=1,2 progress=1,2\nticks forever\n"));
        // Printing, the request to cancel, the job's field, four inks.
        const std::string cancel = std::string("status binary 01 01 03 13 01 81 19 07 ") + c.statusJob +
                                   " 0F 0D 03 01 00 4A 03 01 3C 04 02 28 05 03 14\n";
        // The request is read once the job is followed: only a change of
        // status is acted on.
        Script(std::string(kPrinterSection) + c.connection + "status text " + kReady + "\n" + cancel +
               HeldReads());
        const int result = Run(kDialogDetail, Steps{{ModalKind::kDialog, [&](ModalWindow& w) {
            Advance();
            ASSERT_TRUE(Until(w.window, [] { return StatusNumber() == 1; }));
            HandJob(w.window, 7);
            ASSERT_TRUE(Until(w.window, [] { return Shows(7); }));
            CVqCmdChnl* reset = Window().ResetChannel();
            ASSERT_TRUE(Until(w.window, [&] {
                return reset->GetHandle() > 0 && (c.connection != kPrintServer || reset->GetPrintServerType() == 1);
            }));
            Advance();
            ASSERT_TRUE(Until(w.window, [] { return Window().Status() && Window().Status()->Record().cancelFlag; }));
            // Set as the reset is queued (its count goes back to 0 with the
            // printer's reply).
            EXPECT_EQ(Window().FollowProgress(), !c.done) << "the job is no longer followed";
            if (c.done) {
                EXPECT_TRUE(UntilLines(w.window, {(std::string(c.sent) + kReset).c_str()}));
                EXPECT_TRUE(UntilLines(w.window, {"VXMA_SetJobInfo", "job=1007 id=201 size=4 value=0x3"}));
            }
            Suspend(w.window);
        }}});
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(NoStatusWindowLeft());
        if (!c.done) {
            EXPECT_EQ(Lines({kReset}), 0);
            EXPECT_EQ(Lines({"id=201 size=4 value=0x3"}), 0);
        }
    }
}

}  // namespace
