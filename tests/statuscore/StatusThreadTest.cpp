// The status workers against the simulated printer: the one-shot worker's
// status or channel failure, the poller's messages in order while the
// printer changes, the registry road while another process prints, the
// model check, the poll intervals, stopping and a worker left in the
// library.
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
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
#include "statuscore/MonitorTargets.h"
#include "statuscore/RegKey.h"
#include "statuscore/StatusValues.h"
#include "statuscore/VqStatChannel.h"
#include "statuscore/WorkerThread.h"

namespace {

using namespace ConfigPrinter;
using Bytes = std::string;

// Three status replies in turn; the printer lists a status channel.
const char kPrinter3[] =
    "[printer QZ Status Config Printer]\n"
    "deviceid MFG:VX;MDL:QZ-T;\n"
    "channel 0x10000005 0x0007\n"
    "status \"first\"\n"
    "status \"second\"\n"
    "status \"third\"\n";

// Gives the status reply stored in the printer's monitoring key. A missing key gives "(no key)"
// and a key without a reply the empty string, so a test can tell the two apart.
Bytes StatusValue() {
    wchar_t path[MAX_PATH] = {};
    if (!FindMonitorKey(kPrinter, L"", path)) return "(no key)";
    RegKeyWrapper key(HKEY_CURRENT_USER, path, FALSE, KEY_READ);
    DWORD size = 0;
    BYTE* blob = key.ReadStatusBlob(&size);
    Bytes value = blob ? Bytes(reinterpret_cast<const char*>(blob), size) : Bytes();
    // ReadStatusBlob hands over an array that the caller frees; without a stored value blob is
    // null and the delete does nothing.
    delete[] blob;
    return value;
}

void WriteComStatusValue(DWORD value) { WriteComStatus(kPrinter, L"", value); }

// A process of the test that holds the printing mapping of the printer.
class PrintingProcess {
public:
    // Both events are created before the process starts, as it is given only their names.
    // Started() stays false when the process cannot be started or does not report in time, and the
    // test has to check it.
    explicit PrintingProcess(const std::wstring& mapping)
        : m_ready(CreateEventW(nullptr, TRUE, FALSE, L"Local\\QzscPrintingReady")),
          m_quit(CreateEventW(nullptr, TRUE, FALSE, L"Local\\QzscPrintingQuit")) {
        std::wstring line = L"\"" + ProgramFolderFile(L"qzsc_peer.exe") + L"\" mapping \"" + mapping +
                            L"\" Local\\QzscPrintingReady Local\\QzscPrintingQuit";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        // CreateProcessW may write into the command line, so it gets the string's own buffer and
        // not a constant.
        if (CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &m_process)) {
            CloseHandle(m_process.hThread);
            // The process sets the event once it is ready. Without this wait a poller could look
            // for the mapping before it exists.
            m_started = WaitForSingleObject(m_ready, kThreadWait) == WAIT_OBJECT_0;
        }
    }
    // Asks the process to quit before waiting for it; the other way round the wait would run to
    // its full limit. The events are closed last, after the process has ended.
    ~PrintingProcess() {
        SetEvent(m_quit);
        if (m_process.hProcess) {
            WaitForSingleObject(m_process.hProcess, kThreadWait);
            CloseHandle(m_process.hProcess);
        }
        CloseHandle(m_ready);
        CloseHandle(m_quit);
    }
    bool Started() const { return m_started; }

private:
    HANDLE m_ready;
    HANDLE m_quit;
    PROCESS_INFORMATION m_process{};
    bool m_started = false;
};

class StatusThreadTest : public VqApiTest {
protected:
    // The tree is deleted before the key is added, so that StatusValue cannot find a reply stored
    // by an earlier test.
    void SetUp() override {
        VqApiTest::SetUp();
        Script(kPrinter3);
        DeleteUserTree(L"Software\\VEXOR\\QTM3\\QTMData");
        // The printer's monitoring key, as the status window finds it.
        wchar_t path[MAX_PATH] = {};
        ASSERT_EQ(AddTargetPrnKey(kPrinter, MonitorTargets::Local, path), 0);
    }
    // Two tests shorten the wait for a worker's end to 300; the 0 takes that back for the tests
    // that follow.
    void TearDown() override {
        SetChannelWorkerEndWait(0);
        DeleteUserTree(L"Software\\VEXOR\\QTM3\\QTMData");
        VqApiTest::TearDown();
    }
    // A poller of the config printer that polls at each wake-up.
    static void Prepare(CDetailVqStatus& poller) {
        // An assertion that fails here leaves only this function, not the test that called it. The
        // interval of 1 replaces the 5 a poller starts with.
        ASSERT_EQ(poller.Initialize(kPrinter, L"FILE:", kModel, kPrinter), 1);
        poller.SetLocalInterval(1);
    }
    // A member of the fixture, so it outlives the channels and pollers that the tests create as
    // locals and that post to it.
    RecordingWindow window{WM_RESULT_DEVICEID, WM_RESULT_VQSTATUS};
};

struct CallbackLog {
    // The worker's thread writes these while the test's thread reads them, hence the atomics.
    std::atomic<int> calls{0};
    std::atomic<UINT> message{0};
    std::atomic<int> result{0};
    static void Called(void* argument, UINT message, WPARAM wParam, LPARAM) {
        auto* self = static_cast<CallbackLog*>(argument);
        self->message = message;
        self->result = static_cast<int>(wParam);
        // Counted last: a test that sees calls reach 1 can rely on the message and the result
        // being in place.
        ++self->calls;
    }
};

TEST_F(StatusThreadTest, TheOneShotWorkerReadsOneReplyOrReportsTheChannel) {
    {
        CVqStatChannel channel(VQ_KIND_PRINTER, kPrinter);
        ASSERT_EQ(channel.StartStatusThread(window.Handle(), nullptr, nullptr), 1);
        EXPECT_EQ(channel.StartStatusThread(window.Handle(), nullptr, nullptr), 0) << "one worker at a time";
        ASSERT_TRUE(window.WaitForCount(1));
        EXPECT_EQ(window.messages[0].message, WM_RESULT_VQSTATUS);
        EXPECT_EQ(static_cast<int>(window.messages[0].wParam), 1);
        BYTE reply[16] = {};
        // The reply is stored in the channel object; its size, 5, is that of "first".
        ASSERT_EQ(channel.GetReplySize(), 5);
        EXPECT_EQ(channel.CopyReply(reply, sizeof(reply)), 5);
        EXPECT_EQ(Bytes(reinterpret_cast<char*>(reply), 5), "first");
        EXPECT_EQ(channel.CopyReply(reply, 2), 2) << "never more than the caller's buffer";
        EXPECT_EQ(channel.GetSelectedChannel(), 0x10000005u) << "the worker's channel is the object's";
        EXPECT_GT(channel.GetHandle(), 0);
        // The worker is ended before the channel is closed, as it reads through that same channel.
        channel.EndStatusThread(1);
        channel.CloseChannel();
    }
    // The callback form, and a printer without a status channel.
    Script("[printer QZ Status Config Printer]\ndeviceid MDL:QZ-T;\nchannel 0x10000005 0x0003\n");
    // Declared before the channel and so destroyed after it, as the worker gets its address. The
    // script's channel has the flags 0x0003, without the bit 0x0004 that kPrinter3's 0x0007 has.
    CallbackLog log;
    CVqStatChannel channel(VQ_KIND_PRINTER, kPrinter);
    ASSERT_EQ(channel.StartStatusThread(nullptr, &CallbackLog::Called, &log), 1);
    ASSERT_TRUE(window.PumpUntil([&] { return log.calls == 1; }));
    // No channel could be chosen, so the worker reports on the channel with -1 instead of a
    // status, and no reply is kept.
    EXPECT_EQ(log.message, WM_RESULT_CHANNEL);
    EXPECT_EQ(log.result, -1);
    channel.EndStatusThread(1);
    EXPECT_EQ(channel.GetReplySize(), 0);
}

// The size the library announces may be 64 KiB, not a byte more, to the
// one-shot worker and to the poller alike: past it nothing is allocated,
// the data call is never made and the read ends as for a failed
// allocation.
TEST_F(StatusThreadTest, AReplyIsReadUpTo64KiB) {
    // 64 KiB is 65536 bytes. At that size the read goes on and the reply has the 5 bytes the data
    // call really gave, not the announced size. One byte more gives -2 and no data call.
    const struct {
        const char* size;
        int result;
        Bytes reply;
        int dataCalls;
    } cases[] = {
        {"65536", 1, "first", 1},
        {"65537", -2, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // The size call answers -4 and announces the size of the case, once. As the first case
        // still succeeds, -4 does not end a read by itself.
        Script(std::string(kPrinter3) + "fail VQGetStatus:size -4 size " + c.size + " times 1\n");
        // Log and messages are cleared for each case, since the counts and messages[0] below must
        // belong to it alone.
        Log().Clear();
        window.messages.clear();
        {
            // The one-shot worker; the library is let go with it.
            CVqStatChannel channel(VQ_KIND_PRINTER, kPrinter);
            ASSERT_EQ(channel.StartStatusThread(window.Handle(), nullptr, nullptr), 1);
            ASSERT_TRUE(window.WaitForCount(1));
            EXPECT_EQ(window.messages[0].message, WM_RESULT_VQSTATUS);
            EXPECT_EQ(static_cast<int>(window.messages[0].wParam), c.result);
            BYTE reply[16] = {};
            ASSERT_EQ(channel.GetReplySize(), static_cast<int>(c.reply.size()));
            // CopyReply fills the buffer while the arguments are evaluated, before the string
            // reads it. For the refused size it copies 0 bytes and the string is empty.
            EXPECT_EQ(Bytes(reinterpret_cast<char*>(reply), channel.CopyReply(reply, sizeof(reply))), c.reply);
            channel.EndStatusThread(1);
            channel.CloseChannel();
        }
        // A read takes two calls: one without a buffer for the size, one with a buffer for the
        // data. They are counted here, before the poller adds calls of its own to the log.
        int sizeCalls = 0, dataCalls = 0;
        for (const std::string& line : Log().Lines()) {
            if (line.find(" VQGetStatus ") == std::string::npos) continue;
            sizeCalls += line.find("buffer=no") != std::string::npos;
            dataCalls += line.find("buffer=yes") != std::string::npos;
        }
        EXPECT_EQ(sizeCalls, 1);
        EXPECT_EQ(dataCalls, c.dataCalls);

        // The status window's poller, which stores the reply in the
        // printer's monitoring key.
        DeleteUserTree(L"Software\\VEXOR\\QTM3\\QTMData");
        wchar_t path[MAX_PATH] = {};
        // The key is new in each case. Otherwise the reply stored in the first case would still be
        // there in the second, which expects none.
        ASSERT_EQ(AddTargetPrnKey(kPrinter, MonitorTargets::Local, path), 0);
        // Its first read only: the next waits for the event again.
        Script(std::string(kPrinter3) + "fail VQGetStatus:size -4 size " + c.size +
               " times 1\nhold VQGetStatus:size Local\\QzscBoundRead\n");
        // Resets itself and starts set: the first read passes and uses it up, the second waits.
        HANDLE nextRead = CreateEventW(nullptr, FALSE, TRUE, L"Local\\QzscBoundRead");
        window.messages.clear();
        // Differs from the empty string, which is the expected result for the refused size, so
        // that "not looked yet" and "nothing stored" stay apart.
        Bytes stored = "(no read)";
        window.handler = [&](const Recorded& m) {
            // Looks at the registry at the first status message only; later messages leave the
            // value as it is.
            if (m.message == WM_RESULT_VQSTATUS && stored == "(no read)") stored = StatusValue();
        };
        CDetailVqStatus poller(VQ_KIND_PRINTER, kPrinter);
        Prepare(poller);
        ASSERT_EQ(poller.StartStatusThread(window.Handle(), nullptr, nullptr), 1);
        ASSERT_TRUE(window.PumpUntil([&] { return stored != "(no read)"; }));
        // A stop without waiting comes first, then the event lets a held read go on. The worker
        // then finds itself stopped, ends, and the second call can finish the stop before the
        // channel is closed.
        poller.EndStatusThread(0);
        SetEvent(nextRead);
        EXPECT_TRUE(WaitForThreadEnd(poller.GetThreadHandle(), kThreadWait));
        poller.EndStatusThread(1);
        poller.CloseChannel();
        CloseHandle(nextRead);
        // The handler refers to locals of this round, so it must be gone before they are.
        window.handler = nullptr;
        // Searched for by its type, so that the check does not depend on a status message being
        // the first to arrive.
        const auto first = std::find_if(window.messages.begin(), window.messages.end(),
                                        [](const Recorded& m) { return m.message == WM_RESULT_VQSTATUS; });
        ASSERT_NE(first, window.messages.end());
        EXPECT_EQ(static_cast<int>(first->wParam), c.result) << "the poller";
        EXPECT_EQ(stored, c.reply) << "the poller";
    }
}

TEST_F(StatusThreadTest, ThePollerTellsTheWindowInOrderWhileThePrinterChanges) {
    // Each status read waits for the window to have read the registry after
    // the last one (an event that lets one read through each time it is
    // set), as a busy window thread may take longer than a poll interval.
    Script(std::string(kPrinter3) +
           "fail VQOpenChannel -5 times 1\n"
           "fail VQGetStatus:size -17 after 2 times 1\n"
           "hold VQGetStatus:size Local\\QzscNextRead\n");
    // Set at the start, so the first read passes without a message before it. Each read uses the
    // event up, and the handler sets it again.
    HANDLE nextRead = CreateEventW(nullptr, FALSE, TRUE, L"Local\\QzscNextRead");
    std::vector<Bytes> seen;
    window.handler = [&](const Recorded& m) {
        if (m.message != WM_RESULT_VQSTATUS) return;
        // The registry is read before the event is set. In the other order the worker could store
        // the next reply first, and seen would miss one.
        seen.push_back(StatusValue());
        SetEvent(nextRead);
    };
    CDetailVqStatus poller(VQ_KIND_PRINTER, kPrinter);
    Prepare(poller);
    ASSERT_EQ(poller.StartStatusThread(window.Handle(), nullptr, nullptr), 1);
    ASSERT_TRUE(window.WaitForCount(5));
    poller.EndStatusThread(0);
    // Frees a worker that is held before its next read; without it the thread would not end and
    // the wait below would fail.
    SetEvent(nextRead);
    const HANDLE worker = poller.GetThreadHandle();
    EXPECT_TRUE(WaitForThreadEnd(worker, kThreadWait));
    poller.EndStatusThread(1);
    CloseHandle(nextRead);
    struct Expected {
        UINT message;
        int result;
    };
    // The opening fails in the first poll, the second opens and reads "first", the next reads
    // "second". The third size call fails with -17, reported as -2. That failure uses up no reply,
    // so the read after it gets "third".
    const Expected expected[] = {{WM_RESULT_CHANNEL, 1},
                                 {WM_RESULT_VQSTATUS, 1},
                                 {WM_RESULT_VQSTATUS, 1},
                                 {WM_RESULT_VQSTATUS, -2},
                                 {WM_RESULT_VQSTATUS, 1}};
    // Only the first five messages are compared: the handler sets the event after the fifth too,
    // so a further read may come before the stop.
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(window.messages[i].message, expected[i].message);
        EXPECT_EQ(static_cast<int>(window.messages[i].wParam), expected[i].result);
    }
    // The window finds each new status in the registry; a failed read
    // leaves the last one there.
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[0], "first");
    EXPECT_EQ(seen[1], "second");
    EXPECT_EQ(seen[2], "second");
    EXPECT_EQ(seen[3], "third");
    EXPECT_EQ(poller.GetSelectedChannel(), 0x10000005u);
    poller.CloseChannel();
}

// The library opens with a handle above 0: an open answered with 0 leaves
// no channel to read or close, and the next run or poll opens again.
TEST_F(StatusThreadTest, TheOneShotWorkerKeepsNoChannelFromAnOpenAnsweredWithZero) {
    Script(std::string(kPrinter3) + "fail VQOpenChannel 0 times 1\n");
    {
        CVqStatChannel channel(VQ_KIND_PRINTER, kPrinter);
        ASSERT_EQ(channel.StartStatusThread(window.Handle(), nullptr, nullptr), 1);
        ASSERT_TRUE(window.WaitForCount(1));
        EXPECT_EQ(window.messages[0].message, WM_RESULT_CHANNEL);
        EXPECT_EQ(static_cast<int>(window.messages[0].wParam), 0);
        channel.EndStatusThread(1);
        // The object shows -1, its value for no channel, and not the 0 that the opening returned.
        EXPECT_EQ(channel.GetHandle(), -1);
        // The same object can start a worker again once the last one has been ended.
        ASSERT_EQ(channel.StartStatusThread(window.Handle(), nullptr, nullptr), 1);
        ASSERT_TRUE(window.WaitForCount(2));
        EXPECT_EQ(window.messages[1].message, WM_RESULT_VQSTATUS);
        EXPECT_EQ(static_cast<int>(window.messages[1].wParam), 1) << "the second run opens and reads";
        channel.EndStatusThread(1);
        channel.CloseChannel();
    }
    // Both runs opened, but only the handle of the second was closed.
    EXPECT_EQ(Count(" VQOpenChannel "), 2);
    EXPECT_EQ(Count(" VQCloseChannel "), 1);
    EXPECT_EQ(Count("handle=0 "), 0) << "nothing read or closed on handle 0";
}

TEST_F(StatusThreadTest, ThePollerOpensAgainAfterAnOpenAnsweredWithZero) {
    Script(std::string(kPrinter3) + "fail VQOpenChannel 0 times 1\n");
    CDetailVqStatus poller(VQ_KIND_PRINTER, kPrinter);
    Prepare(poller);
    ASSERT_EQ(poller.StartStatusThread(window.Handle(), nullptr, nullptr), 1);
    ASSERT_TRUE(window.WaitForCount(2));
    poller.EndStatusThread(1);
    EXPECT_EQ(window.messages[0].message, WM_RESULT_CHANNEL);
    // The poller's channel message carries 1 here, while the one-shot worker reports the same
    // answer of the library with 0.
    EXPECT_EQ(static_cast<int>(window.messages[0].wParam), 1);
    EXPECT_EQ(window.messages[1].message, WM_RESULT_VQSTATUS);
    EXPECT_EQ(static_cast<int>(window.messages[1].wParam), 1) << "the next poll opens and reads";
    EXPECT_EQ(StatusValue(), "first");
    EXPECT_GT(poller.GetHandle(), 0);
    poller.CloseChannel();
    EXPECT_EQ(Count(" VQOpenChannel "), 2);
    EXPECT_EQ(Count("handle=0 "), 0) << "nothing read or closed on handle 0";
}

TEST_F(StatusThreadTest, WhileAnotherProcessPrintsTheRegistryIsReadInsteadOfThePrinter) {
    CDetailVqStatus poller(VQ_KIND_PRINTER, kPrinter);
    Prepare(poller);
    // The printing process left its status in the printer's key.
    const BYTE left[] = {'l', 'e', 'f', 't'};
    // The value, the communication status and the printing process are all in place before the
    // poller starts, so its first poll already takes the registry road.
    ASSERT_EQ(WriteStatusValue(kPrinter, L"", left, sizeof(left), 0x10000005), 0);
    WriteComStatusValue(1);
    // The mapping's name is formed by Initialize, so Prepare has to come before this.
    PrintingProcess printing(poller.GetMappingName().GetString());
    ASSERT_TRUE(printing.Started());

    // Begins before the worker starts, so that its first loop head is counted as well.
    TraceCapture trace;
    ASSERT_EQ(poller.StartStatusThread(window.Handle(), nullptr, nullptr), 1);
    ASSERT_TRUE(window.WaitForCount(1));
    EXPECT_EQ(window.messages[0].message, WM_RESULT_VQSTATUS);
    EXPECT_EQ(static_cast<int>(window.messages[0].wParam), 1);
    // The poller turns the 1 into a 2 once it has reported the status. A 2 maps to 0, nothing new,
    // which is why the later polls are silent.
    EXPECT_EQ(ReadComStatus(kPrinter, L""), 2u) << "the poller has seen the printing process's status";
    EXPECT_EQ(poller.IsPrinting(), 1);
    EXPECT_EQ(poller.GetPollInterval(), 1);
    // While it stays 2, polls go on every second and post nothing.
    ASSERT_TRUE(window.PumpUntil([&] { return trace.Count(L"Status loop head\n") >= 3; }));
    // By the third loop head at least one more poll has run after the one that posted, and the
    // window still has a single message.
    EXPECT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(StatusValue(), "left");
    EXPECT_EQ(Count(" VQGetStatus "), 0) << "the printer is not asked while another process prints";

    // A communication failure of the printing process is reported each poll.
    WriteComStatusValue(5);
    // The 5 maps to -4 and, unlike the 1, is not marked as seen, so two polls give two messages.
    ASSERT_TRUE(window.WaitForCount(3));
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(window.messages[i].message, WM_RESULT_DEVICEID);
        EXPECT_EQ(static_cast<int>(window.messages[i].wParam), -4);
    }
    // Ends the worker while the trace, the printing process and the poller all still exist.
    poller.EndStatusThread(1);
    poller.CloseChannel();
}

TEST_F(StatusThreadTest, AnotherModelIsReportedAtEachPollWithoutOpeningAChannel) {
    Script("[printer QZ Status Other Model Printer]\ndeviceid MFG:VX;MDL:QZ-OTHER;\nchannel 0x10000005 0x0007\n");
    CDetailVqStatus poller(VQ_KIND_PRINTER, L"QZ Status Other Model Printer");
    // Set up by hand, since Prepare names the config printer. The model asked for stays kModel,
    // which the device id of this printer does not give.
    ASSERT_EQ(poller.Initialize(L"QZ Status Other Model Printer", L"FILE:", kModel, L"QZ Status Other Model Printer"),
              1);
    poller.SetLocalInterval(1);
    ASSERT_EQ(poller.StartStatusThread(window.Handle(), nullptr, nullptr), 1);
    // Two messages show that the poller goes on after a wrong model and checks it anew each time.
    ASSERT_TRUE(window.WaitForCount(2));
    poller.EndStatusThread(1);
    for (const Recorded& m : window.messages) {
        EXPECT_EQ(m.message, WM_RESULT_DEVICEID);
        EXPECT_EQ(static_cast<int>(m.wParam), -2);
    }
    EXPECT_EQ(Count(" VQOpenChannel "), 0);
}

TEST_F(StatusThreadTest, TheModelCheckAndTheComStatusMapping) {
    Script("[printer QZ Status Config Printer]\ndeviceid MFG:VX;MDL:qz-t;\n"
           "[printer QZ Status No Model Printer]\ndeviceid MFG:VX;\n"
           "[printer QZ Status Cut Model Printer]\ndeviceid MFG:VX;MDL:QZ-T\n"
           "[port QZSTAT01:]\ndeviceid MDL:QZ-X;\n");
    struct ModelCase {
        const wchar_t* printer;
        const wchar_t* port;
        int result;
    };
    // 1 means the model fits, -1 that no complete model was found in the device id and -2 that it
    // is another one. In the last row the printer name is empty, so the device id QZ-X of the port
    // is used.
    const ModelCase models[] = {
        {kPrinter, L"", 1},                                // case ignored
        {L"QZ Status No Model Printer", L"", -1},
        {L"QZ Status Cut Model Printer", L"", -1},         // no ";" after the model
        {L"", L"QZSTAT01:", -2},                           // by port when the printer has no name
    };
    for (const ModelCase& c : models) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.printer) + L"|" + c.port));
        CDetailVqStatus poller(VQ_KIND_PRINTER, c.printer);
        poller.Initialize(c.printer, c.port, kModel, c.printer);
        // Called directly, without a worker; the printer, port and model it works with are those
        // given to Initialize.
        EXPECT_EQ(poller.CheckModelIDFromVQAPI(), c.result);
    }

    CDetailVqStatus poller(VQ_KIND_PRINTER, kPrinter);
    Prepare(poller);
    const struct {
        DWORD value;
        // 1 stays 1, a status to read; 3, 4 and 5 become -2, -3 and -4, each one less with its
        // sign turned. A value of 0 gives -1, while 2 and all values above 5 tried here give 0.
        int mapped;
    } values[] = {{0, -1}, {1, 1}, {2, 0}, {3, -2}, {4, -3}, {5, -4}, {6, 0}, {0xFFFFFFFF, 0}};
    for (const auto& v : values) {
        WriteComStatusValue(v.value);
        EXPECT_EQ(poller.GetComStatus(), v.mapped) << v.value;
    }
}

TEST_F(StatusThreadTest, ThePollIntervalFollowsTheConnection) {
    // The two channels differ only in the flag 0x8000, which marks the remote connection.
    Script("[printer QZ Status Config Printer]\ndeviceid MDL:QZ-T;\nchannel 0x10000005 0x0007\n"
           "[printer QZ Status Shared Printer]\ndeviceid MDL:QZ-T;\nchannel 0x10000005 0x8007\n");
    CDetailVqStatus local(VQ_KIND_PRINTER, kPrinter);
    CDetailVqStatus shared(VQ_KIND_PRINTER, L"QZ Status Shared Printer");
    EXPECT_EQ(local.GetLocalInterval(), 5);
    EXPECT_EQ(local.GetRemoteInterval(), 30);
    // Until a channel is open the connection is not known, and the local interval is used.
    EXPECT_EQ(local.GetPollInterval(), 5) << "no channel open";
    ASSERT_EQ(local.OpenStatusChannel(), 1);
    ASSERT_EQ(shared.OpenStatusChannel(), 1);
    EXPECT_EQ(local.GetPollInterval(), 5);
    EXPECT_EQ(shared.GetPollInterval(), 30) << "a remote connection";
    shared.SetRemoteInterval(12);
    EXPECT_EQ(shared.GetPollInterval(), 12);
    shared.SetPrinting(1);
    // Printing goes before both intervals: the 12 just set is passed over.
    EXPECT_EQ(shared.GetPollInterval(), 1) << "every second while another process prints";
    local.CloseChannel();
    shared.CloseChannel();
}

TEST_F(StatusThreadTest, InitialiseFormsTheMappingNameAndWaitsForAStop) {
    CDetailVqStatus poller(VQ_KIND_PORT, L"\\\\server\\queue");
    EXPECT_EQ(poller.Initialize(L"", L"\\\\server\\queue", kModel, L"\\\\server\\queue"), 1);
    // The prefix is followed by the name with each backslash turned into a slash, as Windows reads
    // a backslash in the name of a mapping as the end of a namespace such as Local.
    EXPECT_EQ(std::wstring(poller.GetMappingName()), L"QZ_QTMS_//server/queue");
    EXPECT_EQ(poller.Initialize(nullptr, nullptr, L"QZ-X", nullptr), 1);
    EXPECT_EQ(std::wstring(poller.GetPortName()), L"\\\\server\\queue") << "null texts leave fields as they were";
    EXPECT_EQ(std::wstring(poller.GetModelId()), L"QZ-X");
    ASSERT_EQ(poller.StartStatusThread(window.Handle(), nullptr, nullptr), 1);
    // The worker uses these texts, so they may not change under it; the call is refused and not
    // put off.
    EXPECT_EQ(poller.Initialize(kPrinter, nullptr, nullptr, nullptr), 0) << "not while its worker runs";
    poller.EndStatusThread(0);
    // Tells whether a stop was asked for, not whether the thread has ended: it is 0 at once, while
    // the thread still has to be waited for.
    EXPECT_EQ(poller.IsRunning(), 0);
    const HANDLE worker = poller.GetThreadHandle();
    EXPECT_TRUE(WaitForThreadEnd(worker, kThreadWait)) << "it leaves at its next look";
    // Once the thread has ended the texts may change again, even though no waiting stop was made.
    EXPECT_EQ(poller.Initialize(kPrinter, nullptr, nullptr, nullptr), 1);
}

// A worker left by a bounded stop while the printer hangs in the channel's
// opening tells its owner nothing once the printer answers: the callback's
// owner may be gone. Both workers, whose failed opening is their first
// message.
TEST_F(StatusThreadTest, AWorkerLeftByABoundedStopCallsNoCallback) {
    // The opening is held until the event is set and then fails with -5, so a worker that had not
    // been stopped would have a failure to tell.
    Script(std::string(kPrinter3) + "hold VQOpenChannel Local\\QzscOpenHeld\nfail VQOpenChannel -5\n");
    SetChannelWorkerEndWait(300);
    for (const bool poller : {false, true}) {
        SCOPED_TRACE(poller ? "the poller" : "the one-shot worker");
        HANDLE held = CreateEventW(nullptr, TRUE, FALSE, L"Local\\QzscOpenHeld");
        Log().Clear();
        // Lives outside the block of the worker, so that a wrong late callback would be counted
        // and not write into memory that is gone.
        CallbackLog log;
        {
            std::unique_ptr<CVqStatChannel> worker;
            if (poller) {
                auto* detail = new CDetailVqStatus(VQ_KIND_PRINTER, kPrinter);
                Prepare(*detail);
                worker.reset(detail);
            } else {
                worker.reset(new CVqStatChannel(VQ_KIND_PRINTER, kPrinter));
            }
            ASSERT_EQ(worker->StartStatusThread(nullptr, &CallbackLog::Called, &log), 1);
            // Waits until the worker is inside the opening. A stop before that would end it early
            // and leave nothing behind.
            ASSERT_TRUE(window.PumpUntil([&] { return Count("VQOpenChannel held until") == 1; }));
            worker->EndStatusThread(1);
        }
        // Set only after the stop has given up and the object is destroyed, so the worker comes
        // back to find its owner gone.
        SetEvent(held);
        // The left worker fails to open the channel, ends and lets the
        // library go.
        ASSERT_TRUE(window.PumpUntil([&] { return Count(" library unloaded") == 1; }));
        EXPECT_EQ(Count("VQOpenChannel kind=1"), 1);
        EXPECT_EQ(log.calls, 0) << "nothing is told once stopped";
        // An event of this name that still existed would be opened again by the next round in its
        // set state, and nothing would be held.
        CloseHandle(held);
    }
}

TEST_F(StatusThreadTest, AWorkerHungInTheLibraryIsLeftAndTouchesNothingOfTheObject) {
    Script(std::string(kPrinter3) + "hold VQGetStatus:size Local\\QzscStatusHung\n");
    HANDLE hung = CreateEventW(nullptr, TRUE, FALSE, L"Local\\QzscStatusHung");
    SetChannelWorkerEndWait(300);
    // The object gets pages of its own, so that after they are released a touch by the left worker
    // faults instead of reading stale memory.
    void* pages = VirtualAlloc(nullptr, sizeof(CDetailVqStatus), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(pages, nullptr);
    // Built in place, so it is never deleted: the destructor is called by hand and the pages are
    // released separately.
    auto* poller = new (pages) CDetailVqStatus(VQ_KIND_PRINTER, kPrinter);
    Prepare(*poller);
    ASSERT_EQ(poller->StartStatusThread(window.Handle(), nullptr, nullptr), 1);
    ASSERT_TRUE(window.PumpUntil([&] { return Count("VQGetStatus held until") == 1; }));
    // The stop runs on a thread of its own, so that one that never returns fails the Join and does
    // not hang the test.
    TestThread stopper([&] {
        poller->EndStatusThread(1);
        poller->CloseChannel();
        poller->~CDetailVqStatus();
    });
    ASSERT_TRUE(stopper.Join()) << "the stop waits a bounded time";
    // Released while the worker is still held in the library, before the event is set; whatever
    // the worker does afterwards, it does without the object.
    VirtualFree(pages, 0, MEM_RELEASE);
    EXPECT_EQ(Count(" VQCloseChannel "), 0) << "the channel the worker is in stays open";
    SetEvent(hung);
    ASSERT_TRUE(window.PumpUntil([&] { return Count(" library unloaded") == 1; }));
    EXPECT_TRUE(window.messages.empty()) << "a stopped worker tells nothing";
    // The unloading was awaited above, so by now the left worker has closed the channel and let
    // the library go.
    EXPECT_EQ(Count(" VQCloseChannel "), 1) << "the left worker closes it once out of the library";
    EXPECT_EQ(Count("while in use"), 0);
    CloseHandle(hung);
}

}  // namespace
