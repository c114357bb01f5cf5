// The command worker against the simulated printer: requests sent one per
// cycle in order, replies to the owner window or the callback, the channel
// the worker opens, the D4 form on a network print server, failing and
// silent printers, stopping and a worker left in the library.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <memory>
#include <new>
#include <string>
#include <vector>
#include "ChannelTestSupport.h"
#include "ConfigPrinter.h"
#include "TestSupport.h"
#include "ThreadTestSupport.h"
#include "VqApiTestSupport.h"
#include "statuscore/VqCmdChnl.h"
#include "statuscore/WorkerThread.h"

namespace {

using namespace ConfigPrinter;
using Bytes = std::string;

const wchar_t kNetworkName[] = L"QZ Command Network Printer";
// Candidate channels in the order they are tried, ended by 0. The tests pass the size in bytes
// with that 0 included, here 8.
const DWORD kResetList[] = {kResetChannel, 0};
// The network channel comes first, so the worker falls back to the other one only when the first
// open gives no handle.
const DWORD kNetworkList[] = {kNetworkChannel, kResetChannel, 0};

// The config printer offers one channel and the network printer two, and only the latter answers
// the print-server probe. Every reply is six characters long, which is why 6 is the result of each
// successful exchange below. Tests add lines by appending another section with the same printer's
// name.
const char kPrinters[] =
    "[printer QZ Status Config Printer]\n"
    "deviceid MFG:VX;MDL:QZ-T;\n"
    "channel 0x10000005 0x0007\n"
    "reply hex 65 78 06 00 00 00 00 00 19 00 = \"ex:OK;\"\n"
    "reply hex 69 69 02 00 01 01 = \"ii:01;\"\n"
    "reply hex 69 69 02 00 01 03 = \"ii:03;\"\n"
    "[printer QZ Command Network Printer]\n"
    "deviceid MFG:VX;CMD:VXL,D4;MDL:QZ-T;\n"
    "channel 4 0x8007\n"
    "channel 0x10000005 0x0007\n"
    "reply hex 73 74 01 00 01 = \"st:OK;\"\n"
    "reply hex 69 69 02 00 01 03 = \"ii:03;\"\n";

// A null pointer or a count of zero or less gives an empty string, so a failed exchange can be
// compared with "".
Bytes Of(const BYTE* bytes, int count) { return bytes && count > 0 ? Bytes(reinterpret_cast<const char*>(bytes), count) : Bytes(); }

struct Taken {
    Bytes request;
    Bytes reply;
    // The length of the reply, or the library's negative code when the exchange failed: 6 for
    // "ii:03;", -7 for a send made to fail with -7.
    int result;
};

// Takes the oldest reply as a receiver does: copy, then discard.
bool TakeReply(CVqCmdChnl& channel, Taken& taken) {
    // Returns false once the queue is empty, which ends the loops that call it. The bytes are
    // copied into strings of their own before the reply is discarded, so a Taken stays valid
    // afterwards.
    CVqCmdPacket packet;
    if (!channel.GetReply(packet)) return false;
    taken = {Of(packet.GetRequest(), packet.GetRequestLength()), Of(packet.GetReply(), packet.GetReplyLength()),
             packet.GetResult()};
    channel.DiscardReply();
    return true;
}

// What a callback saw, on whichever thread called it.
struct CallbackLog {
    // Atomic, as the worker writes these while the test's thread polls them.
    std::atomic<int> calls{0};
    std::atomic<UINT> message{0};
    std::atomic<LPARAM> lParam{0};
    std::atomic<DWORD> thread{0};
    static void Called(void* userData, UINT message, WPARAM, LPARAM lParam) {
        auto* self = static_cast<CallbackLog*>(userData);
        self->message = message;
        self->lParam = lParam;
        self->thread = GetCurrentThreadId();
        // Counted last: a test that has seen the count rise can also read the message, parameter
        // and thread of that call.
        ++self->calls;
    }
};

// Each test gets the printers' script and a window that records the reply message alone.
class CmdChannelTest : public VqApiTest {
protected:
    void SetUp() override {
        VqApiTest::SetUp();
        Script(kPrinters);
    }
    void TearDown() override {
        // The hung-worker test sets this wait to 300, and the setting outlives its channel object,
        // so it is put back to 0 for the next test.
        SetChannelWorkerEndWait(0);
        VqApiTest::TearDown();
    }
    // Tests of the callback form use it too, merely for PumpUntil as a wait with a time limit.
    RecordingWindow window{WM_CMDCHNL_REPLY, WM_CMDCHNL_REPLY};
};

// Follows three commands from the queue to the owner window. The object is made with channel 0, so
// the worker has to choose and open one from the candidate list.
TEST_F(CmdChannelTest, QueuedCommandsAreSentOnePerCycleAndTheirRepliesReachTheWindowInOrder) {
    CVqCmdChnl channel(VQ_KIND_PRINTER, kPrinter, 0);
    channel.SendExCommand();
    EXPECT_EQ(channel.SendTableCommand(4, 0), 1);
    EXPECT_EQ(channel.SendTableCommand(4, 2), 1);
    EXPECT_EQ(channel.SendTableCommand(4, 4), 0) << "only four table commands";
    EXPECT_EQ(channel.SendTableCommand(4, -1), 0);
    // The ex command and the two accepted table commands; the refused indexes 4 and -1 added
    // nothing.
    EXPECT_EQ(channel.GetRequestCount(), 3);
    ASSERT_EQ(channel.StartBlockingThread(window.Handle(), kResetList, sizeof(kResetList)), 1);
    EXPECT_EQ(channel.GetRequestCount(), 0) << "a start drops what was queued before it";
    // The form with a window and a list runs at 1000; the callback form below runs at 500.
    EXPECT_EQ(channel.GetCyclePeriod(), 1000u);
    EXPECT_EQ(channel.GetOwnerWindow(), window.Handle());
    channel.SendExCommand();
    channel.SendTableCommand(4, 0);
    channel.SendTableCommand(4, 2);

    std::vector<Taken> taken;
    // Runs inside PumpUntil on the test's own thread, so the vector needs no lock.
    window.handler = [&](const Recorded&) {
        Taken one{};
        if (TakeReply(channel, one)) taken.push_back(one);
    };
    ASSERT_TRUE(window.WaitForCount(3));
    EXPECT_GT(channel.GetHandle(), 0) << "the worker's channel is the object's";
    EXPECT_EQ(channel.GetSelectedChannel(), kResetChannel);
    for (const Recorded& m : window.messages) {
        // The message carries the channel's handle and the result, not the reply itself; the
        // receiver fetches that from the object.
        EXPECT_EQ(m.wParam, static_cast<WPARAM>(channel.GetHandle()));
        EXPECT_EQ(m.lParam, 6);
    }
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0].request, Of(kExCommand, kExCommandLength));
    EXPECT_EQ(taken[0].reply, "ex:OK;");
    EXPECT_EQ(taken[1].reply, "ii:01;");
    EXPECT_EQ(taken[2].request, Of(kTableCommands[2], kTableCommandLength));
    EXPECT_EQ(taken[2].reply, "ii:03;");
    EXPECT_EQ(taken[2].result, 6);
    // The worker drops a request only after its reply was posted.
    EXPECT_TRUE(window.PumpUntil([&] { return channel.GetRequestCount() == 0; }));
    EXPECT_EQ(channel.GetReplyCount(), 0);
    EXPECT_EQ(Count(" VQOpenChannel "), 1) << "the channel stays open";

    // With 1 the call waits for the worker, so the thread handle is already gone when it returns.
    // The channel is not closed by it.
    channel.EndBlockingThread(1);
    EXPECT_EQ(channel.GetThreadHandle(), nullptr);
    EXPECT_EQ(channel.IsRunning(), 0);
    EXPECT_GT(channel.GetHandle(), 0) << "open until the object goes";
}

TEST_F(CmdChannelTest, TheCallbackFormOnAChannelOpenedByItsOwner) {
    // Declared before the channel, so it is destroyed after it and the worker never calls into a
    // log that is gone.
    CallbackLog log;
    // Naming the channel here selects it at once, so the worker needs no candidate list.
    CVqCmdChnl channel(VQ_KIND_PRINTER, kPrinter, kResetChannel);
    ASSERT_EQ(channel.IsSelected(), 1);
    // Opened before the start; the worker takes over this handle, and the log below shows a single
    // open.
    ASSERT_GT(channel.OpenChannel(), 0);
    ASSERT_EQ(channel.StartBlockingThread(nullptr, &CallbackLog::Called, &log), 1);
    EXPECT_EQ(channel.GetCyclePeriod(), 500u);
    channel.SendTableCommand(4, 2);
    ASSERT_TRUE(window.PumpUntil([&] { return log.calls == 1; }));
    EXPECT_EQ(log.message, WM_CMDCHNL_REPLY);
    EXPECT_EQ(log.lParam, 6);
    EXPECT_NE(log.thread, GetCurrentThreadId()) << "called on the worker";
    Taken taken{};
    // The callback only tells that a reply is there; it waits in the object's queue until any
    // thread takes it.
    ASSERT_TRUE(TakeReply(channel, taken));
    EXPECT_EQ(taken.reply, "ii:03;");
    EXPECT_EQ(Count(" VQOpenChannel "), 1) << "the owner's channel is used";
    channel.EndBlockingThread(1);
}

// Two ways to end up without a channel, first with no candidates at all and then with candidates
// that cannot be opened. The worker must keep cycling in both and send nothing.
TEST_F(CmdChannelTest, WithoutCandidatesOrChannelNothingIsSent) {
    TraceCapture trace;
    CallbackLog log;
    CVqCmdChnl channel(VQ_KIND_PRINTER, kPrinter, 0);
    channel.SendExCommand();
    ASSERT_EQ(channel.StartBlockingThread(nullptr, &CallbackLog::Called, &log), 1);
    // A second line shows that the worker came round again instead of giving up after the first
    // cycle.
    ASSERT_TRUE(window.PumpUntil([&] { return trace.Count(L"Channel selected table NULL\n") >= 2; }));
    channel.EndBlockingThread(1);
    EXPECT_EQ(Count(" VQOpenChannel "), 0);
    EXPECT_EQ(Count(" VQSend "), 0);
    EXPECT_EQ(log.calls, 0);

    // Candidates that all fail are tried again at each cycle.
    const DWORD unlisted[] = {0x10010003, 0x02000001, 0};
    ASSERT_EQ(channel.StartBlockingThread(window.Handle(), unlisted, sizeof(unlisted)), 1);
    ASSERT_TRUE(window.PumpUntil([&] { return trace.Count(L"Channel select error\n") >= 2; }));
    channel.EndBlockingThread(1);
    EXPECT_EQ(Count(" VQSend "), 0);
}

// The library opens with a handle above 0: after an open answered with 0
// the next candidate is opened, and nothing goes to handle 0.
TEST_F(CmdChannelTest, AnOpenAnsweredWithZeroGoesOnToTheNextCandidate) {
    Script("[printer QZ Command Network Printer]\n"
           "deviceid MFG:VX;CMD:VXL,D4;MDL:QZ-T;\n"
           "channel 4 0x8007\n"
           "channel 0x10000005 0x0007\n"
           "reply hex 69 69 02 00 01 03 = \"ii:03;\"\n"
           "fail VQOpenChannel 0 times 1\n");
    // The one scripted failure is used up by the network channel, so the second candidate opens
    // normally; hence two opens in the log and the reset channel selected.
    CVqCmdChnl channel(VQ_KIND_PRINTER, kNetworkName, 0);
    ASSERT_EQ(channel.StartBlockingThread(window.Handle(), kNetworkList, sizeof(kNetworkList)), 1);
    channel.SendTableCommand(4, 2);
    ASSERT_TRUE(window.WaitForCount(1));
    EXPECT_GT(channel.GetHandle(), 0);
    EXPECT_EQ(channel.GetSelectedChannel(), kResetChannel);
    EXPECT_EQ(window.messages[0].wParam, static_cast<WPARAM>(channel.GetHandle()));
    EXPECT_EQ(window.messages[0].lParam, 6);
    Taken taken{};
    ASSERT_TRUE(TakeReply(channel, taken));
    EXPECT_EQ(taken.reply, "ii:03;");
    channel.EndBlockingThread(1);
    EXPECT_EQ(Count(" VQOpenChannel "), 2);
    // The blank after the 0 ends the number, so that only a handle of exactly 0 is counted.
    EXPECT_EQ(Count("handle=0 "), 0) << "nothing sent to, received from or closed on handle 0";
}

// Sends the ex and then a table command in each case. A fault marked "times 1" hits only the first
// exchange, so the second shows what the failure left behind: a clean channel, or a late reply
// that answers the wrong request.
TEST_F(CmdChannelTest, RepliesThatFailNeverComeComeTwiceOrOverflow) {
    struct Case {
        const char* name;
        const char* lines;
        std::vector<int> results;  // of the ex and the table command, in turn
        std::vector<Bytes> replies;
    };
    // The printer's answer to "ex" is each case's own.
    const std::string answered = "reply hex 65 78 06 00 00 00 00 00 19 00 = \"ex:OK;\"\n";
    // Results and replies are listed in sending order. In "receive fails" the first gives -12 and
    // no bytes, then the table command gets "ex:OK;", six bytes long, so its result is 6 although
    // the reply belongs to the other request.
    const Case cases[] = {
        {"no reply", "reply hex 65 78 06 00 00 00 00 00 19 00 = none\n", {0, 6}, {"", "ii:01;"}},
        {"send fails", "fail VQSend -7 times 1\n", {-7, 6}, {"", "ii:01;"}},
        // A reply not received stays on the channel for the next request.
        {"receive fails", "fail VQReceive:size -12 times 1\n", {-12, 6}, {"", "ex:OK;"}},
        // The second copy waits on the channel and answers the next request.
        {"reply twice", "reply hex 65 78 06 00 00 00 00 00 19 00 = \"ex:OK;\" twice\n", {6, 6}, {"ex:OK;", "ex:OK;"}},
        {"overflow", "fail VQReceive:data overflow times 1\n", {6, 6}, {"ex:OK;", "ii:01;"}},
        {"size too large", "fail VQReceive:size -4 size 70000 times 1\n", {kVqSizeReturned, 6}, {"", "ex:OK;"}},
        // A reply may be 64 KiB, not a byte more.
        {"size at the bound", "fail VQReceive:size -4 size 65536 times 1\n", {6, 6}, {"ex:OK;", "ii:01;"}},
        {"size past the bound", "fail VQReceive:size -4 size 65537 times 1\n", {kVqSizeReturned, 6}, {"", "ex:OK;"}},
    };
    std::string printers = kPrinters;
    // Taken out of the shared script so that a case can put its own answer in its place without
    // two lines for the same request.
    printers.erase(printers.find(answered), answered.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // True when the case's line begins with "reply ". The "no reply" case therefore gets no
        // normal answer, while "send fails" begins with "fail" and has it added again.
        const bool ownAnswer = std::string(c.lines).compare(0, 6, "reply ") == 0;
        Script(printers + "[printer QZ Status Config Printer]\n" + (ownAnswer ? "" : answered) + c.lines);
        CallbackLog log;
        std::vector<Taken> taken;
        {
            // In a block of its own, so the worker has ended and the channel is closed before the
            // results are compared and the next script is loaded.
            CVqCmdChnl channel(VQ_KIND_PRINTER, kPrinter, kResetChannel);
            ASSERT_GT(channel.OpenChannel(), 0);
            ASSERT_EQ(channel.StartBlockingThread(nullptr, &CallbackLog::Called, &log), 1);
            channel.SendExCommand();
            channel.SendTableCommand(4, 0);
            // A reply is queued before its callback, so after two calls both can be taken.
            ASSERT_TRUE(window.PumpUntil([&] { return log.calls == 2; }));
            Taken one{};
            while (TakeReply(channel, one)) taken.push_back(one);
        }
        ASSERT_EQ(taken.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(taken[i].result, c.results[i]);
            EXPECT_EQ(taken[i].reply, c.replies[i]);
        }
        // The last callback belongs to the table command, so its parameter is the second result.
        EXPECT_EQ(log.lParam, static_cast<LPARAM>(c.results[1]));
    }
}

// The result is a 32-bit int and the parameter a pointer-sized one. On 64-bit, -7 must arrive as
// 0xFFFFFFFFFFFFFFF9; widened without its sign it would be 4294967289, and a receiver testing for
// below zero would take it for a length.
TEST_F(CmdChannelTest, ANegativeResultReachesTheWindowSignExtended) {
    // No "times" here, so the failure is not limited to one send.
    Script(std::string(kPrinters) + "[printer QZ Status Config Printer]\nfail VQSend -7\n");
    CVqCmdChnl channel(VQ_KIND_PRINTER, kPrinter, 0);
    ASSERT_EQ(channel.StartBlockingThread(window.Handle(), kResetList, sizeof(kResetList)), 1);
    channel.SendExCommand();
    ASSERT_TRUE(window.WaitForCount(1));
    EXPECT_EQ(window.messages[0].lParam, static_cast<LPARAM>(-7));
    Taken taken{};
    ASSERT_TRUE(TakeReply(channel, taken));
    EXPECT_EQ(taken.result, -7);
    EXPECT_EQ(taken.reply, "");
}

// Tries both forms of the start on a running worker, each with another window. Both must return 0
// and leave the running one's settings alone.
TEST_F(CmdChannelTest, AStartWhileRunningChangesNothing) {
    RecordingWindow other(WM_CMDCHNL_REPLY, WM_CMDCHNL_REPLY);
    CVqCmdChnl channel(VQ_KIND_PRINTER, kPrinter, 0);
    ASSERT_EQ(channel.StartBlockingThread(window.Handle(), kResetList, sizeof(kResetList)), 1);
    const HANDLE worker = channel.GetThreadHandle();
    EXPECT_EQ(channel.StartBlockingThread(other.Handle(), &CallbackLog::Called, nullptr), 0);
    EXPECT_EQ(channel.StartBlockingThread(other.Handle(), kResetList, sizeof(kResetList)), 0);
    EXPECT_EQ(channel.GetThreadHandle(), worker);
    EXPECT_EQ(channel.GetOwnerWindow(), window.Handle());
    // Still the period of the list form; 500 would mean that the refused callback form had stored
    // its own.
    EXPECT_EQ(channel.GetCyclePeriod(), 1000u);
    channel.SendExCommand();
    ASSERT_TRUE(window.WaitForCount(1));
    // The reply went to the first window although the refused starts named this one.
    EXPECT_TRUE(other.messages.empty());

    // Stopped, it starts again on the same object.
    channel.EndBlockingThread(1);
    ASSERT_EQ(channel.StartBlockingThread(other.Handle(), kResetList, sizeof(kResetList)), 1);
    channel.SendTableCommand(4, 0);
    ASSERT_TRUE(other.WaitForCount(1));
}

// The same reset is sent over each kind of channel, and the log shows the form it went out in. The
// form follows from the selected channel together with the print-server type, and that type is
// known only after a probe.
TEST_F(CmdChannelTest, TheResetJobTakesTheFormOfTheChannel) {
    const BYTE name[] = {0x41, 0x42};
    struct Case {
        const char* name;
        const wchar_t* printer;
        DWORD channel;
        int probed;  // the print-server type the probe finds; -1: not probed
        const char* logged;
    };
    const Case cases[] = {
        {"local channel", kPrinter, kResetChannel, -1, "data=72 6A 08 00 00 01 02 01 00 00 41 42"},
        {"network, type not known", kNetworkName, kNetworkChannel, -1, "data=72 6A 08 00 00 01 02 01 00 00 41 42"},
        {"D4 print server", kNetworkName, kNetworkChannel, 1, "snmp D4 command=72 6A 08 00 00 01 02 01 00 00 41 42"},
        // The probe unanswered: a network printer that takes the plain SNMP form.
        {"network printer without D4", kNetworkName, kNetworkChannel, 0,
         "snmp plain command=72 6A 08 00 00 01 02 01 00 00 41 42"},
    };
    // Removing this answer makes the probe go unanswered, which gives type 0 while the printer
    // otherwise behaves as before.
    const std::string probeAnswer = "reply hex 73 74 01 00 01 = \"st:OK;\"\n";
    std::string silent = kPrinters;
    silent.erase(silent.find(probeAnswer), probeAnswer.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Script(c.probed == 0 ? silent : std::string(kPrinters));
        // The counts below look at the whole log, so lines of the previous case must not remain.
        Log().Clear();
        CallbackLog log;
        CVqCmdChnl channel(VQ_KIND_PRINTER, c.printer, c.channel);
        ASSERT_GT(channel.OpenChannel(), 0);
        // The second case skips the probe on purpose: on the same network channel, but with the
        // type unknown, the command goes out as plain data.
        if (c.probed >= 0) {
            ASSERT_EQ(channel.CheckPrintServer(), c.probed);
            ASSERT_EQ(channel.GetPrintServerType(), c.probed);
        }
        ASSERT_EQ(channel.StartBlockingThread(nullptr, &CallbackLog::Called, &log), 1);
        // 258 is 0x0102 and appears in the logged bytes as 01 02, followed by 01 for the second
        // argument; the two name bytes 41 42 come last. The 08 00 near the front matches the eight
        // bytes after it, low byte first.
        channel.ResetPrinterRJ(258, 1, name, 2);
        ASSERT_TRUE(window.PumpUntil([&] { return log.calls == 1; }));
        EXPECT_EQ(Count(c.logged), 1);
    }
}

// On the network channel of a D4 print server the reset of a job goes in
// the D4 form. (Whether a busy printer is asked again is the status
// window's rule, tested with it.)
TEST_F(CmdChannelTest, AResetGoesInTheD4FormToAPrintServer) {
    // Adds an answer for the reset, so that the test can also check that the reply to a D4 command
    // reaches the owner.
    Script(std::string(kPrinters) +
           "[printer QZ Command Network Printer]\n"
           "reply hex 72 6A 08 00 00 01 02 01 00 00 41 42 = \"rj:OK;\"\n");
    const BYTE name[] = {0x41, 0x42};
    CVqCmdChnl channel(VQ_KIND_PRINTER, kNetworkName, 0);
    ASSERT_EQ(channel.StartBlockingThread(window.Handle(), kNetworkList, sizeof(kNetworkList)), 1);
    // The worker opens the network channel and finds a D4 print server.
    ASSERT_TRUE(window.PumpUntil([&] { return channel.GetHandle() > 0 && channel.GetPrintServerType() == 1; }));
    EXPECT_EQ(channel.GetSelectedChannel(), kNetworkChannel);

    std::vector<Bytes> replies;
    // Takes each reply as it is announced, on the test's own thread.
    window.handler = [&](const Recorded&) {
        Taken taken{};
        if (TakeReply(channel, taken)) replies.push_back(taken.reply);
    };
    channel.ResetPrinterRJ(258, 1, name, 2);
    ASSERT_TRUE(window.WaitForCount(1)) << Log().Text();
    EXPECT_EQ(replies, (std::vector<Bytes>{"rj:OK;"}));
    EXPECT_EQ(Count("snmp D4 command=72 6A 08 00 00 01 02 01 00 00 41 42"), 1);
    EXPECT_EQ(Count(" VQSend "), 2) << "the probe and the reset";
}

// Stops with 0 while the worker is held inside the library. The call only tells the worker to
// stop: its handle stays with the object and can still be waited on.
TEST_F(CmdChannelTest, EndWithoutWaitReturnsWhileAReplyIsPending) {
    Script(std::string(kPrinters) + "[printer QZ Status Config Printer]\nhold VQReceive:size Local\\QzscReceiveHeld\n");
    // The script names this event as the one the receive waits for. It is manual-reset, so once
    // set it holds up no later receive either.
    HANDLE held = CreateEventW(nullptr, TRUE, FALSE, L"Local\\QzscReceiveHeld");
    CallbackLog log;
    {
        CVqCmdChnl channel(VQ_KIND_PRINTER, kPrinter, kResetChannel);
        ASSERT_GT(channel.OpenChannel(), 0);
        ASSERT_EQ(channel.StartBlockingThread(nullptr, &CallbackLog::Called, &log), 1);
        channel.SendExCommand();
        // Waits until the worker is really inside the receive, as a stop before that would test
        // something else.
        ASSERT_TRUE(window.PumpUntil([&] { return Count("VQReceive held until") == 1; }));
        // Ended from another thread, so that a call that did block would fail the Join with a
        // message instead of hanging the test.
        TestThread ender([&] { channel.EndBlockingThread(0); });
        EXPECT_TRUE(ender.Join()) << "no wait for the worker";
        EXPECT_EQ(channel.IsRunning(), 0);
        const HANDLE worker = channel.GetThreadHandle();
        ASSERT_NE(worker, nullptr);
        // Lets the receive finish. The worker still queues the reply it got, but skips the
        // callback because it has been told to stop.
        SetEvent(held);
        EXPECT_TRUE(WaitForThreadEnd(worker, kThreadWait)) << "it leaves its loop once the reply is in";
        EXPECT_EQ(log.calls, 0) << "nothing is told once stopped";
        EXPECT_EQ(channel.GetReplyCount(), 1) << "the reply stays queued";
    }
    CloseHandle(held);
}

// Stopping cancels the receive the worker waits in instead of waiting out
// its time-out, and the channel is closed only once nothing is in the
// library on it; with the worker's own channel and with the owner's.
TEST_F(CmdChannelTest, AStopCancelsThePendingReceiveBeforeWaitingAndClosing) {
    const std::string answered = "reply hex 65 78 06 00 00 00 00 00 19 00 = \"ex:OK;\"\n";
    std::string printers = kPrinters;
    printers.erase(printers.find(answered), answered.size());
    // The answer is delayed by 600000 ms, ten minutes, so within the test's waits only a cancel
    // can end the receive.
    Script(printers + "[printer QZ Status Config Printer]\n"
                      "reply hex 65 78 06 00 00 00 00 00 19 00 = \"ex:OK;\" delay 600000\n");
    // Both ways of getting a channel are run, as the worker's own and the owner's must follow the
    // same order of cancel, wait and close.
    for (const bool ownerOpens : {false, true}) {
        SCOPED_TRACE(ownerOpens ? "the owner's channel" : "the worker's channel");
        Log().Clear();
        CallbackLog log;
        {
            CVqCmdChnl channel(VQ_KIND_PRINTER, kPrinter, ownerOpens ? kResetChannel : 0);
            if (ownerOpens) {
                ASSERT_GT(channel.OpenChannel(), 0);
                ASSERT_EQ(channel.StartBlockingThread(nullptr, &CallbackLog::Called, &log), 1);
            } else {
                ASSERT_EQ(channel.StartBlockingThread(window.Handle(), kResetList, sizeof(kResetList)), 1);
            }
            channel.SendExCommand();
            // Makes sure that there is a pending receive to cancel; a stop before it would leave
            // nothing to show.
            ASSERT_TRUE(window.PumpUntil([&] { return Count(" waiting") == 1; }));
            channel.EndBlockingThread(1);
            EXPECT_GE(Count(" VQReceiveCancel "), 1);
            // A receive that waits has a line for that as well, so taking those away leaves the
            // receives that ended. One shows that it had returned before EndBlockingThread did.
            EXPECT_EQ(Count("VQReceive handle=") - Count(" waiting"), 1);
            EXPECT_EQ(Count(" cancelled"), 1) << "the receive ended by the cancel, not by its time-out";
            EXPECT_EQ(Count(" VQCloseChannel "), 0) << "open until the object goes";
        }
        // The close comes from the destructor, after the worker has ended, so nothing is using the
        // channel at that point.
        EXPECT_EQ(Count(" VQCloseChannel "), 1);
        EXPECT_EQ(Count("while in use"), 0);
        // Neither the callback nor the window is told about the cancelled command.
        EXPECT_EQ(log.calls, 0);
        EXPECT_TRUE(window.messages.empty());
    }
}

// The worker outlives the object here. It must go on with what it holds itself, close the channel
// it was in and release the library, without reading or writing the freed object.
TEST_F(CmdChannelTest, AWorkerHungInTheLibraryIsLeftAndTouchesNothingOfTheObject) {
    Script(std::string(kPrinters) + "[printer QZ Status Config Printer]\nhold VQReceive:size Local\\QzscReceiveHung\n");
    HANDLE hung = CreateEventW(nullptr, TRUE, FALSE, L"Local\\QzscReceiveHung");
    // Shortens the destructor's wait for a worker that does not come back, so that it gives up
    // soon.
    SetChannelWorkerEndWait(300);
    // The object lives on pages that are given back once it is gone.
    void* pages = VirtualAlloc(nullptr, sizeof(CVqCmdChnl), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(pages, nullptr);
    // Built in place, so the destructor can be run by hand and the memory released apart from it.
    auto* channel = new (pages) CVqCmdChnl(VQ_KIND_PRINTER, kPrinter, 0);
    ASSERT_EQ(channel->StartBlockingThread(window.Handle(), kResetList, sizeof(kResetList)), 1);
    channel->SendExCommand();
    ASSERT_TRUE(window.PumpUntil([&] { return Count("VQReceive held until") == 1; }));
    // Run on its own thread, as a destructor that waited without limit would otherwise hang the
    // whole test.
    TestThread destroyer([&] { channel->~CVqCmdChnl(); });
    ASSERT_TRUE(destroyer.Join()) << "the destructor waits a bounded time";
    // Released and not just reused: any later access of the worker to the object would fault at
    // once.
    VirtualFree(pages, 0, MEM_RELEASE);
    EXPECT_EQ(VqApiBase().GetUseCount(), 1) << "the left worker holds the binding";
    EXPECT_GE(Count(" VQReceiveCancel "), 1) << "its receive was cancelled before the wait";
    EXPECT_EQ(Count(" VQCloseChannel "), 0) << "the channel the worker is in stays open";

    // Only now can the held receive return, with the object already gone.
    SetEvent(hung);
    // The worker ends alone, closes the channel it was left with and lets
    // the library go.
    ASSERT_TRUE(window.PumpUntil([&] { return Count(" library unloaded") == 1; }));
    EXPECT_EQ(Count(" VQCloseChannel "), 1);
    EXPECT_EQ(Count("while in use"), 0);
    EXPECT_TRUE(window.messages.empty());
    CloseHandle(hung);
}

// Three threads post two commands each while the worker is taking from the same queue, so six
// replies must come back and none may be lost or doubled.
TEST_F(CmdChannelTest, CommandsPostedFromSeveralThreadsAreAllAnswered) {
    CallbackLog log;
    CVqCmdChnl channel(VQ_KIND_PRINTER, kPrinter, kResetChannel);
    ASSERT_GT(channel.OpenChannel(), 0);
    ASSERT_EQ(channel.StartBlockingThread(nullptr, &CallbackLog::Called, &log), 1);
    Event go;
    std::vector<std::unique_ptr<TestThread>> posters;
    for (int t = 0; t < 3; ++t)
        posters.push_back(std::make_unique<TestThread>([&channel, &go, t] {
            // All posters wait here and are let go together, to make their posts overlap.
            go.Wait();
            // Threads 0 and 2 send table command 0 and thread 1 sends command 2, each followed by
            // the ex command.
            channel.SendTableCommand(4, t % 2 == 0 ? 0 : 2);
            channel.SendExCommand();
        }));
    go.Set();
    for (auto& poster : posters) ASSERT_TRUE(poster->Join());
    int taken = 0;
    ASSERT_TRUE(window.PumpUntil([&] {
        Taken one{};
        while (TakeReply(channel, one)) {
            // The order between threads is not fixed, so only the result is checked; all three
            // possible replies are six characters long.
            EXPECT_EQ(one.result, 6);
            ++taken;
        }
        return taken == 6;
    }));
    // A reply is queued before its callback: the last callback is waited
    // for, not read at once.
    EXPECT_TRUE(window.PumpUntil([&] { return log.calls == 6; }));
    // Waits for the worker, so the count checked next can no longer change.
    channel.EndBlockingThread(1);
    EXPECT_EQ(log.calls, 6) << "one call for each reply";
    EXPECT_EQ(Count(" VQSend "), 6);
}

}  // namespace
