// The print-progress meter against the progress library stand-in: the
// messages of a followed job, its record, job commands, wait reasons and
// the worker's life.
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>
#include <atomic>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>
#include "statuscore/BaseInfo.h"
#include "ConfigPrinter.h"
#include "statuscore/ProgressIF.h"
#include "statuscore/ProgressMeter.h"
#include "TestSupport.h"
#include "ThreadTestSupport.h"
#include "VqApiTestSupport.h"

namespace {

using namespace ConfigPrinter;

// A message as it arrived. The wParam is kept so that Count can insist on its being zero.
struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A message-only window that records what the meter tells it and plays the
// status window's part: it copies the record at each status and deals with
// the wait reasons it is shown.
class NoticeWindow {
public:
    // The result of RegisterClassW is ignored on purpose of repeated use: the class stays
    // registered after the first window, a later registration fails, and CreateWindowExW then uses
    // the class already there.
    NoticeWindow() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &NoticeWindow::Proc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"QzscProgressNotice";
        RegisterClassW(&windowClass);
        m_window = CreateWindowExW(0, L"QzscProgressNotice", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
        // Messages sent during CreateWindowExW come before this pointer is set. Proc then reads
        // null and leaves them to DefWindowProcW.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    // Windows lets just the creating thread destroy a window, so a NoticeWindow must be made and
    // dropped on the same thread.
    ~NoticeWindow() { DestroyWindow(m_window); }
    HWND Handle() const { return m_window; }

    // Pumps messages until the condition holds or the time is up.
    bool PumpUntil(const std::function<bool()>& condition, DWORD milliseconds = 30000) {
        // The unsigned difference survives a wrap of the tick count: a start of 0xFFFFFFF0 and a
        // current value of 0x10 give 0x20, that is 32 milliseconds.
        DWORD start = GetTickCount();
        // The condition is tested before the queue is read, so the loop can end with messages
        // still waiting in it. A caller that counts messages afterwards has to pump once more, as
        // Follow does.
        while (!condition()) {
            if (GetTickCount() - start > milliseconds) return false;
            // With a null window PeekMessageW takes the messages of the calling thread's windows
            // and also lets in messages sent from other threads. PumpUntil must therefore run on
            // the thread that made the window.
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
            Sleep(10);
        }
        return true;
    }
    // Counts exact matches, including a wParam of zero: a message with the right number and job
    // but another wParam is left out, so the expectation on the count fails.
    int Count(UINT message, LPARAM lParam) const {
        int count = 0;
        for (const Message& m : messages)
            count += m.message == message && m.lParam == lParam && m.wParam == 0;
        return count;
    }

    // Must be set before the window handle is given to the meter, because Proc uses it without a
    // null check. Attach keeps that order.
    CProgressMeter* meter = nullptr;
    std::vector<Message> messages;
    std::vector<ProgressData> records;
    std::vector<DWORD> waitReasons;
    // Wait bits cleared when a wait is shown; all shown bits when zero.
    DWORD clearOnWait = 0;

private:
    // Runs on the window's thread while it pumps, or while it waits in a way that takes sent
    // messages. The test's vectors are filled here and read on that same thread, so they need no
    // lock.
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<NoticeWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        // The range has to enclose WM_PROGRESSIF_WAIT too, or the wait branch below would not be
        // reached.
        if (self && message >= WM_PROGRESSIF_STATUS && message <= WM_PROGRESSIF_NOTICE) {
            self->messages.push_back({message, wParam, lParam});
            ProgressData record;
            // The copy is taken inside the handler, so records is a history and not just the
            // latest state. A status that finds no record still counts in messages, hence records
            // may be the shorter of the two.
            if (message == WM_PROGRESSIF_STATUS && self->meter->CopyRecordIfPresent(record))
                self->records.push_back(record);
            DWORD reason = 0;
            if (message == WM_PROGRESSIF_WAIT && self->meter->GetWaitReason(&reason)) {
                self->waitReasons.push_back(reason);
                // Clearing here is what lets the worker go on to the next reason. With clearOnWait
                // at 0x4000 and 0xC000 pending, 0x8000 stays; with zero the mask becomes ~0u and
                // covers all 32 bits.
                self->meter->ClearWaitReason(self->clearOnWait ? self->clearOnWait : ~0u);
            }
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    HWND m_window = nullptr;
};

// One SetJobInfo call of the progress library, as its log tells it.
struct SetCall {
    unsigned id;
    unsigned long value;
    bool operator==(const SetCall& other) const { return id == other.id && value == other.value; }
};

// Googletest finds this function by argument-dependent lookup and uses it in failure messages,
// where it would otherwise print raw bytes. The value is in hex like the expected values of the
// wait cases.
void PrintTo(const SetCall& call, std::ostream* out) { *out << "{" << call.id << ", " << std::hex << call.value << "}"; }

// Each test writes a job script to a file whose path reaches the progress library through an
// environment variable, lets a meter follow the jobs, and then compares the window's messages and
// records and the library's call log with the script.
class ProgressMeterTest : public ::testing::Test {
protected:
    ProgressMeterTest()
        : m_scriptPath(TempFolder() + L"qzsc-progress.pms"), m_scriptVariable(L"QZ_PROGRESS_SCRIPT", m_scriptPath) {}

    void SetUp() override {
        ASSERT_TRUE(Install());
        // The scripted jobs are not in the spooler: keep them listed.
        SetProgressSwitch(true);
        WriteValues({});
        ASSERT_EQ(StatusProfile().printerInfo.SetPrinterInformation(kPrinter, kDriver, L"FILE:", kModel, L"", L"",
                                                                      nullptr),
                  0);
    }
    // The switch lies in the machine-wide registry and would outlast the test, so it is removed
    // here, even after a failed assertion in the test body.
    void TearDown() override {
        SetProgressSwitch(false);
        DeleteFileW(m_scriptPath.c_str());
    }

    // Off is expressed by deleting the value, not by writing 0. If the key cannot be opened the
    // setting stays as it was.
    static void SetProgressSwitch(bool on) {
        HKEY key;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Vexor\\QTM3\\Debug", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr) != ERROR_SUCCESS)
            return;
        DWORD value = 1;
        if (on)
            RegSetValueExW(key, L"EnableProgress", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
        else
            RegDeleteValueW(key, L"EnableProgress");
        RegCloseKey(key);
    }

    // The list is taken by value because ModelID is appended to it: callers name just the values
    // their test adds, and the model is present in each set.
    void WriteValues(std::vector<Value> values) {
        values.push_back(Driver("ModelID", Quoted(kModel)));
        WriteSetupData(values);
    }
    void Script(const std::string& text) { WriteBytes(m_scriptPath, text); }

    // The window plays the owner of a meter of the test printer.
    void Attach(NoticeWindow& window, CProgressMeter& meter) {
        // The meter pointer comes before SetNotice, since from then on the window can be told
        // something. Initialize succeeds once per meter, so a meter can be attached once. An
        // ASSERT in here leaves this function alone, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        window.meter = &meter;
        ASSERT_EQ(meter.Initialize(kPrinter, L"FILE:"), 1);
        meter.SetNotice(kNoticeWindow, reinterpret_cast<LONG_PTR>(window.Handle()));
    }

    // Follows the jobs with a meter of this printer until the list is empty.
    void Follow(NoticeWindow& window, CProgressMeter& meter, std::initializer_list<DWORD> jobs) {
        ASSERT_NO_FATAL_FAILURE(Attach(window, meter));
        // The option 1 given here comes back as dwParam in the job's records.
        for (DWORD job : jobs) EXPECT_EQ(meter.AddPMJob(job, 1), 1);
        EXPECT_TRUE(window.PumpUntil([&] { return meter.GetJobCount() == 0; }));
        // Destroy comes before the last pumping: once the worker has ended, the remaining posted
        // messages are already in the queue. The condition that is always false then makes
        // PumpUntil drain it for 50 milliseconds, and its false result is expected.
        meter.Destroy();
        window.PumpUntil([] { return false; }, 50);
    }

    // Rebuilds the SetJobInfo calls from the log in the order they were made. The log covers
    // everything since it was last cleared, so a test that loops over cases has to clear it for
    // each one.
    std::vector<SetCall> SetCalls() const {
        std::vector<SetCall> calls;
        for (const std::string& line : m_log.Lines()) {
            size_t at = line.find("VXMA_SetJobInfo");
            if (at == std::string::npos) continue;
            unsigned id = 0;
            unsigned long value = 0;
            // Both searches start at the call's name, so the same field names earlier in the line
            // cannot be picked up. A tail holding " id=202" and " value=10000" yields {202,
            // 0x10000}, as %lx reads hex with or without a prefix.
            size_t idAt = line.find(" id=", at), valueAt = line.find(" value=", at);
            if (idAt == std::string::npos || valueAt == std::string::npos) continue;
            std::sscanf(line.c_str() + idAt, " id=%u", &id);
            std::sscanf(line.c_str() + valueAt, " value=%lx", &value);
            calls.push_back({id, value});
        }
        return calls;
    }

    // Declared before m_scriptVariable because members are initialized in declaration order and
    // the variable is built from this path.
    std::wstring m_scriptPath;
    ScopedVariable m_scriptVariable;
    CallLog m_log;
};

// The two state lines differ in progress, 10 and then 60 of 100, so that a test can tell the first
// record from the last one.
constexpr char kReportJob[] =
    "[job 7]\n"
    "document Report.txt\n"
    "properties 1 2 3\n"
    "source Sheet feeder\n"
    "media Plain paper\n"
    "papersize A4\n"
    "host hex 05 01 41 42 43\n"
    "value104 5\n"
    "state status=0 sheets=1,3 progress=10,100\n"
    "state sheets=2,3 progress=60,100\n";

TEST_F(ProgressMeterTest, AFollowedJobFillsTheRecordAndPostsItsProgress) {
    Script(kReportJob);
    // The window is declared before the meter, so the meter is destroyed first and its window
    // still exists until then.
    NoticeWindow window;
    CProgressMeter meter;
    Follow(window, meter, {7});

    // A lower bound, because the number of statuses depends on how the worker's polling falls.
    EXPECT_GE(window.Count(WM_PROGRESSIF_STATUS, 7), 2) << "each status and the job's end";
    EXPECT_EQ(window.Count(WM_PROGRESSIF_WAIT, 7), 0);
    ASSERT_FALSE(window.records.empty());
    const ProgressData& first = window.records.front();
    EXPECT_EQ(first.dwJobId, 7u);
    EXPECT_EQ(first.dwParam, 1u);
    EXPECT_STREQ(first.szDocument, L"Report.txt");
    EXPECT_EQ(first.jobProperties[0], 1);
    EXPECT_EQ(first.jobProperties[2], 3);
    EXPECT_STREQ(first.szPaperSource, L"Sheet feeder");
    EXPECT_STREQ(first.szMediaType, L"Plain paper");
    EXPECT_STREQ(first.szPaperSize, L"A4");
    EXPECT_EQ(first.sheets[0], 1u);
    EXPECT_EQ(first.progress[0], 10u);
    EXPECT_EQ(first.progress[1], 100u);
    EXPECT_EQ(first.info104Present, 1u);
    EXPECT_EQ(first.info104Value, 5u);
    // The script's bytes are 05 01 41 42 43, so index 0 holds 5 and index 2 holds 0x41, the letter
    // A.
    EXPECT_EQ(first.hostInfo[0], 5);
    EXPECT_EQ(first.hostInfo[2], 'A');
    EXPECT_EQ(first.hostInfoResult, 1u);
    EXPECT_EQ(window.records.back().progress[0], 60u) << "the record follows the job";

    // The blank after the job number is part of the searched text: without it, job=70 would match
    // as well.
    EXPECT_EQ(m_log.Count("VXMA_Open printer=QZ Status Config Printer port=FILE: level=1 job=7 "), 1);
    // One start and one end, both with the same handle: the worker must close the progress it
    // opened. These calls carry 1007 and not the job id 7 that was passed to the open call.
    EXPECT_EQ(m_log.Count("VXMA_StartProgress handle=0x1001 job=1007 -> 1"), 1);
    EXPECT_EQ(m_log.Count("VXMA_EndProgress handle=0x1001 job=1007 -> 1"), 1);
    EXPECT_EQ(m_log.Count("qzrelk10 library unloaded"), 1);
    EXPECT_TRUE(SetCalls().empty());
    ProgressData record{};
    EXPECT_FALSE(meter.CopyRecordIfPresent(record)) << "nothing followed any more";
}

// A delete takes two calls, first 202 with the value from CancelJob, or 0 from SetCommand, and
// then 201 with 3. Pause is 201 with 1 and resume 201 with 2, and both are held back when the
// job's status shows there is nothing to change.
TEST_F(ProgressMeterTest, JobCommandsSetTheirValuesInOrder) {
    struct Case {
        const char* name;
        const char* status;
        std::function<void(CProgressMeter&)> command;
        std::vector<SetCall> sent;
    };
    const Case cases[] = {
        {"delete", "0", [](CProgressMeter& m) { m.CancelJob(7, 0x10000); }, {{202, 0x10000}, {201, 3}}},
        {"delete for any job", "0", [](CProgressMeter& m) { m.SetCommand(0, VXM_COMMAND_DELETE); },
         {{202, 0}, {201, 3}}},
        {"pause", "0", [](CProgressMeter& m) { m.SetCommand(7, VXM_COMMAND_PAUSE); }, {{201, 1}}},
        {"pause a paused job", "0x10", [](CProgressMeter& m) { m.SetCommand(7, VXM_COMMAND_PAUSE); }, {}},
        {"pause a held job", "0x08", [](CProgressMeter& m) { m.SetCommand(7, VXM_COMMAND_PAUSE); }, {}},
        {"resume a paused job", "0x10", [](CProgressMeter& m) { m.SetCommand(7, VXM_COMMAND_RESUME); }, {{201, 2}}},
        {"resume a running job", "0", [](CProgressMeter& m) { m.SetCommand(7, VXM_COMMAND_RESUME); }, {}},
        {"ink save kind 2", "0", [](CProgressMeter& m) { m.SendInkSaveCommand(7, 2); }, {{201, 12}}},
        {"ink save of another kind", "0", [](CProgressMeter& m) { m.SendInkSaveCommand(7, 6); }, {}},
        {"another job's command", "0", [](CProgressMeter& m) { m.CancelJob(99, 1); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_log.Clear();
        Script(std::string("[job 7]\nstatus ") + c.status + "\nstate sheets=1,1 progress=1,1\nticks 1\n");
        NoticeWindow window;
        CProgressMeter meter;
        // The command is given before the meter is initialized or has a job, so the meter has to
        // keep it until job 7 is followed. Job id 0 fits whichever job comes, while a command for
        // job 99 must not reach job 7.
        c.command(meter);
        Follow(window, meter, {7});
        EXPECT_EQ(SetCalls(), c.sent);
    }
}

TEST_F(ProgressMeterTest, WaitReasonsAreAcknowledgedClearedAndShownByPriority) {
    // autoClear is the mask of bits the meter clears by itself, and clearOnWait is what the window
    // clears. The lists shown and sent hold the expected beginnings, not the complete sequences.
    struct Case {
        const char* name;
        const char* wait;
        DWORD autoClear;
        DWORD clearOnWait;
        std::vector<DWORD> shown;
        std::vector<SetCall> sent;
        int notices;  // WM_USER+32
    };
    // In the second case, 0x80002001 is taken apart step by step: 0x80000000 is acknowledged
    // first, 0x2000 matches the auto-clear mask and brings one notice, and the remaining 0x1 is
    // shown to the window, whose clearing sends the third call.
    const Case cases[] = {
        {"acknowledged, one bit left", "0x80000001", 0x4000, 0, {0x1}, {{203, 0x80000000}, {203, 0x1}}, 0},
        {"auto-cleared, notice", "0x80002001", 0x2000, 0, {0x1}, {{203, 0x80000000}, {203, 0x2000}, {203, 0x1}}, 1},
        {"all auto-cleared", "0x4001", 0xFFFFFFFF, 0, {}, {{203, 0x4001}}, 0},
        {"priority 0x4000 over 0x8000", "0xC000", 0, 0x4000, {0x4000}, {{203, 0x4000}}, 0},
        {"quiet bit 0x20", "0x20", 0, 0, {0x20}, {}, 0},
        {"quiet bit 0x20000", "0x20000", 0, 0, {0x20000}, {}, 0},
        // Only a change of exactly one quiet bit goes untold.
        {"both quiet bits at once", "0x20020", 0, 0, {0x20}, {{203, 0x20020}}, 0},
        {"ink set unavailable", "0x08", 0, 0, {}, {{203, 0x08}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_log.Clear();
        // A bit that the interface is not told about stays: the job ends
        // after three steps whatever the window does.
        Script(std::string("[job 7]\nwait ") + c.wait + "\nstate progress=1,2\nticks 3\n");
        NoticeWindow window;
        window.clearOnWait = c.clearOnWait;
        CProgressMeter meter;
        // Set before Follow adds the job, so that the mask already applies to the first wait flag
        // the worker reads.
        meter.SetNotice(kNoticeAutoClear, static_cast<LONG_PTR>(c.autoClear));
        Follow(window, meter, {7});
        // Bits that stay pending can be shown again: of 0xC000 the window clears 0x4000, and
        // 0x8000 may follow. So just the first entries are compared. If too few were shown, the
        // shorter list still differs from the expected one.
        std::vector<DWORD> firstShown(window.waitReasons.begin(),
                                      window.waitReasons.begin() +
                                          std::min(window.waitReasons.size(), c.shown.size()));
        EXPECT_EQ(firstShown, c.shown);
        std::vector<SetCall> calls = SetCalls();
        calls.resize(std::min(calls.size(), c.sent.size()));
        EXPECT_EQ(calls, c.sent);
        // Cutting the calls to the expected length makes an empty expectation match whatever was
        // sent, so that case needs its own check on the full list.
        if (c.sent.empty()) {
            EXPECT_TRUE(SetCalls().empty());
        }
        EXPECT_EQ(window.Count(WM_PROGRESSIF_NOTICE, 0), c.notices);
        // Needed for the cases that show nothing, where the comparison of the cut list above holds
        // whatever the window was shown.
        EXPECT_EQ(window.Count(WM_PROGRESSIF_WAIT, 7) > 0, !c.shown.empty());
    }
}

TEST_F(ProgressMeterTest, WaitReasonPriority) {
    // 0x10000 and 0x40000 are missing from the list below. A listed bit goes before them, so
    // 0x30000 gives 0x20000; between the two of them the lower wins, so 0x50000 gives 0x10000.
    const std::pair<DWORD, DWORD> cases[] = {
        {0x4001, 0x1},      {0xC000, 0x4000}, {0x2004, 0x04},   {0x2000, 0x2000},
        {0x30000, 0x20000}, {0x40000, 0x40000}, {0x50000, 0x10000}, {0x108, 0x100},
    };
    for (const auto& c : cases) EXPECT_EQ(CProgressMeter::PickWaitReason(c.first), c.second) << std::hex << c.first;
    // Each reason before the next one of the list, whichever bit is lower.
    const DWORD order[] = {0x1, 0x4000, 0x8000, 0x40, 0x80, 0x100, 0x20, 0x20000,
                           0x10, 0x200, 0x08, 0x400, 0x02, 0x04, 0x2000};
    // Fifteen reasons give fourteen neighbouring pairs. For instance 0x8000 | 0x40 must give the
    // higher bit, but 0x40 | 0x80 the lower, so neither a lowest-bit nor a highest-bit rule
    // passes.
    for (size_t i = 0; i + 1 < sizeof order / sizeof order[0]; ++i)
        EXPECT_EQ(CProgressMeter::PickWaitReason(order[i] | order[i + 1]), order[i])
            << std::hex << order[i] << " before " << order[i + 1];
    CProgressMeter meter;
    // An arbitrary mark: with no job followed the call must return 0 and leave the caller's
    // variable untouched.
    DWORD reason = 77;
    EXPECT_EQ(meter.GetWaitReason(&reason), 0);
    EXPECT_EQ(reason, 77u);
}

TEST_F(ProgressMeterTest, JobsAddedWhileTheWorkerRunsAreTakenUpByIt) {
    Script(std::string(kReportJob) + "[job 8]\ndocument Second\nstate progress=1,1\n");
    NoticeWindow window;
    CProgressMeter meter;
    ASSERT_NO_FATAL_FAILURE(Attach(window, meter));
    EXPECT_EQ(meter.AddPMJob(7, 1), 1);
    EXPECT_EQ(meter.AddPMJob(7, 1), 0) << "listed already";
    // A first record proves that the worker is already following job 7, so job 8 really is added
    // to a running worker.
    EXPECT_TRUE(window.PumpUntil([&] { return !window.records.empty(); }));
    EXPECT_EQ(meter.AddPMJob(8, 0), 1);
    // The job being followed stays in the list at index 0 until it ends, so the new one stands at
    // index 1.
    EXPECT_EQ(meter.GetJobCount(), 2);
    EXPECT_EQ(meter.GetJobIdAt(1), 8u);
    EXPECT_TRUE(window.PumpUntil([&] { return meter.GetJobCount() == 0; }));
    meter.Destroy();
    EXPECT_GE(window.Count(WM_PROGRESSIF_STATUS, 8), 1);
    EXPECT_EQ(m_log.Count("qzrelk10 library loaded"), 1) << "one worker";
    // Jobs are followed in list order, so the last record belongs to job 8, which was added with
    // option 0.
    EXPECT_EQ(window.records.back().dwParam, 0u) << "the second job's option";
}

// The status window takes a job off by its id while the worker takes
// finished ones off: the others stay, in their order.
TEST_F(ProgressMeterTest, AJobTakenOffByItsIdLeavesTheOthers) {
    // Job 7 never ends, which keeps the worker from emptying the list while the test checks its
    // count and order.
    Script("[job 7]\nstate progress=1,4\nticks forever\n");
    CProgressMeter meter;
    ASSERT_EQ(meter.Initialize(kPrinter, L"FILE:"), 1);
    for (DWORD job : {7u, 8u, 9u}) ASSERT_EQ(meter.AddPMJob(job, 1), 1);
    EXPECT_TRUE(meter.RemoveJob(8));
    EXPECT_FALSE(meter.RemoveJob(8)) << "not watched any more";
    ASSERT_EQ(meter.GetJobCount(), 2);
    EXPECT_EQ(meter.GetJobIdAt(0), 7u);
    EXPECT_EQ(meter.GetJobIdAt(1), 9u);
    meter.Destroy();
}

TEST_F(ProgressMeterTest, DestroyEndsOnlyItsOwnMetersWorker) {
    // Job 7 never ends: the second meter's worker keeps asking for the
    // current job, which is not its own.
    Script("[job 7]\nstate progress=1,4\nticks forever\n[job 9]\nstate progress=1,1\n");
    CProgressMeter endless, other;
    ASSERT_EQ(endless.Initialize(kPrinter, L"FILE:"), 1);
    ASSERT_EQ(endless.AddPMJob(7, 1), 1);
    // This window is not given to either meter. It serves for the timed waiting of PumpUntil.
    NoticeWindow window;
    // The second meter starts only after the first has begun its job. That fixes the handles:
    // 0x1001 for the endless meter and 0x1002 for the other, which the log searches below rely on.
    EXPECT_TRUE(window.PumpUntil([&] { return m_log.Count("VXMA_StartProgress") == 1; }));
    ASSERT_EQ(other.Initialize(kPrinter, L"FILE:"), 1);
    ASSERT_EQ(other.AddPMJob(9, 1), 1);
    EXPECT_TRUE(window.PumpUntil([&] { return m_log.Count("VXMA_GetCurrentJob handle=0x1002") > 0; }));
    {
        CProgressMeter meanwhile;  // made and gone while the others run
    }
    EXPECT_EQ(endless.Destroy(), 1);
    EXPECT_TRUE(endless.IsThreadEnd());
    EXPECT_FALSE(other.IsThreadEnd());
    const int asked = m_log.Count("VXMA_GetCurrentJob handle=0x1002");
    // Two further calls are required, since one may have been under way in the worker when the
    // count was taken.
    EXPECT_TRUE(window.PumpUntil([&] { return m_log.Count("VXMA_GetCurrentJob handle=0x1002") > asked + 1; }))
        << "the other meter's worker goes on";
    EXPECT_EQ(other.GetJobCount(), 1);
    EXPECT_EQ(other.Destroy(), 1);
}

TEST_F(ProgressMeterTest, TheLibraryAndServiceNamesComeFromTheDriver) {
    {
        CProgressMeter meter;
        EXPECT_EQ(meter.Initialize(kPrinter, L"FILE:"), 1);
        EXPECT_EQ(Text(meter.GetLibraryName()), L"qzrelk10.dll");
        EXPECT_EQ(meter.GetInterfaceLevel(), 1);
        EXPECT_TRUE(meter.GetServiceName().IsEmpty());
        // A second Initialize is refused, even with another printer and port.
        EXPECT_EQ(meter.Initialize(L"Other", L"LPT1:"), 0) << "set once";
    }
    // With a library named by the driver the level is 2 until the worker tries to load it. That
    // load fails, the default library is taken, and name and level change to the default's, which
    // is why they are checked again after the job.
    WriteValues({Driver("ProgressDllName", "\"QZNONE.DLL\""), Driver("QTMSRV_INTERNALNAME", "\"QZ_SERVICE\"")});
    Script(kReportJob);
    NoticeWindow window;
    CProgressMeter meter;
    window.meter = &meter;
    ASSERT_EQ(meter.Initialize(kPrinter, L"FILE:"), 1);
    EXPECT_EQ(Text(meter.GetLibraryName()), L"QZNONE.DLL");
    EXPECT_EQ(meter.GetInterfaceLevel(), 2);
    EXPECT_EQ(Text(meter.GetServiceName()), L"QZ_SERVICE");
    meter.SetNotice(kNoticeWindow, reinterpret_cast<LONG_PTR>(window.Handle()));
    ASSERT_EQ(meter.AddPMJob(7, 1), 1);
    EXPECT_TRUE(window.PumpUntil([&] { return meter.GetJobCount() == 0; }));
    meter.Destroy();
    EXPECT_EQ(Text(meter.GetLibraryName()), L"qzrelk10.dll") << "the default library took over";
    EXPECT_EQ(meter.GetInterfaceLevel(), 1);
    EXPECT_GE(window.Count(WM_PROGRESSIF_STATUS, 7), 1);
}

TEST_F(ProgressMeterTest, LongTextsAndOverlongAnswersStayInTheirFields) {
    // 70 and 80 characters are both longer than the 63 that are expected to remain in front of the
    // terminating null.
    const std::string longName(70, 'n');
    Script("[job 7]\ndocument " + longName + "\nsource " + std::string(80, 's') +
           "\nstate progress=1,2\n"
           "fail VXMA_GetJobInfo:24 overflow\nfail VXMA_GetJobInfo:4 overflow\n");
    NoticeWindow window;
    CProgressMeter meter;
    Follow(window, meter, {7});
    ASSERT_FALSE(window.records.empty());
    const ProgressData& record = window.records.front();
    EXPECT_EQ(std::wstring(record.szDocument), std::wstring(63, L'n')) << "cut when the job was found";
    EXPECT_EQ(std::wstring(record.szPaperSource), std::wstring(63, L's'));
    // These members are expected to stay zero, so a text or answer written too far into them would
    // show here. The OR is zero only if both elements are.
    EXPECT_EQ(record.zero1, 0);
    EXPECT_EQ(record.zero2[0] | record.zero2[1], 0);
}

TEST_F(ProgressMeterTest, AMeterFollowsJobsAgainAfterDestroy) {
    struct Case {
        const char* name;
        bool duringJob;  // Destroy while job 7 is followed, else after it ended
    };
    const Case cases[] = {{"after its job", false}, {"during its job", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_log.Clear();
        Script("[job 7]\nstate progress=1,2\nticks 3\n[job 8]\ndocument Second\nstate progress=1,1\n");
        NoticeWindow window;
        CProgressMeter meter;
        ASSERT_NO_FATAL_FAILURE(Attach(window, meter));
        ASSERT_EQ(meter.AddPMJob(7, 1), 1);
        if (c.duringJob)
            EXPECT_TRUE(window.PumpUntil([&] { return m_log.Count("VXMA_StartProgress") == 1; }));
        else
            EXPECT_TRUE(window.PumpUntil([&] { return meter.GetJobCount() == 0; }));
        EXPECT_EQ(meter.Destroy(), 1);
        EXPECT_TRUE(meter.IsThreadEnd());
        // Destroy ends the worker but keeps the list: an interrupted job 7 is still in it, a
        // finished one is gone. After the restart the interrupted job is followed along with job
        // 8.
        EXPECT_EQ(meter.GetJobCount(), c.duringJob ? 1 : 0);

        ASSERT_EQ(meter.AddPMJob(8, 1), 1);
        EXPECT_FALSE(meter.IsThreadEnd()) << "cleared when the meter starts again";
        EXPECT_TRUE(window.PumpUntil([&] { return meter.GetJobCount() == 0; })) << "the jobs are followed";
        meter.Destroy();
        EXPECT_GE(window.Count(WM_PROGRESSIF_STATUS, 8), 1);
        EXPECT_GE(window.Count(WM_PROGRESSIF_STATUS, 7), 1);
    }
}

TEST_F(ProgressMeterTest, JobsAddedFromSeveralThreadsAtOnceShareOneWorker) {
    Script("[job 7]\nstate progress=1,1\n[job 8]\nstate progress=1,1\n[job 9]\nstate progress=1,1\n");
    NoticeWindow window;
    CProgressMeter meter;
    ASSERT_NO_FATAL_FAILURE(Attach(window, meter));
    // The threads wait on this event so that their calls fall together as closely as possible.
    Event go;
    volatile LONG added = 0;
    std::vector<std::unique_ptr<TestThread>> threads;
    for (DWORD job : {7u, 8u, 9u})
        threads.push_back(std::make_unique<TestThread>([&, job] {
            go.Wait();
            // Each thread also adds job 7: only one of those is listed.
            InterlockedExchangeAdd(&added, meter.AddPMJob(job, 1) + (job == 7 ? 0 : meter.AddPMJob(7, 1)));
        }));
    go.Set();
    for (auto& thread : threads) EXPECT_TRUE(thread->Join());
    // Five calls are made in total, one from the first thread and two from each of the others.
    // Jobs 8 and 9 are listed once each, and of the three attempts for job 7 one returns 1, so the
    // sum is 3. Joining first makes the value final.
    EXPECT_EQ(added, 3);
    EXPECT_TRUE(window.PumpUntil([&] { return meter.GetJobCount() == 0; }));
    meter.Destroy();
    for (LPARAM job : {7, 8, 9}) EXPECT_GE(window.Count(WM_PROGRESSIF_STATUS, job), 1) << job;
    EXPECT_EQ(m_log.Count("qzrelk10 library loaded"), 1) << "one worker";
}

// Both progress libraries missing: every load fails, the first only once
// the test lets it go on, so that jobs are added while it loads.
struct MissingLibraries {
    // The members are static because the loader is a plain function pointer and cannot carry an
    // object along.
    static HANDLE asked;
    static HANDLE goOn;
    static std::atomic<int> driverLoads;
    static std::atomic<int> defaultLoads;
    static HMODULE Load(const wchar_t* path) {
        // Worked out before the counter goes up, so it is true for the first load after the
        // counters were reset. Later loads fail at once without waiting.
        const bool first = driverLoads + defaultLoads == 0;
        ++(wcsstr(path, L"QZNONE.DLL") ? driverLoads : defaultLoads);
        if (first) {
            SetEvent(asked);
            // The limit keeps a worker from hanging for good if the test ends without letting it
            // go.
            WaitForSingleObject(goOn, kThreadWait);
        }
        return nullptr;
    }
};
HANDLE MissingLibraries::asked = nullptr;
HANDLE MissingLibraries::goOn = nullptr;
std::atomic<int> MissingLibraries::driverLoads{0};
std::atomic<int> MissingLibraries::defaultLoads{0};

// The libraries missing while it lives, or until Present().
class NoProgressLibrary {
public:
    NoProgressLibrary() {
        // Both events are manual-reset and stay signalled: once goOn is set, a load that comes to
        // the wait later passes it too.
        MissingLibraries::asked = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        MissingLibraries::goOn = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        MissingLibraries::driverLoads = 0;
        MissingLibraries::defaultLoads = 0;
        // Installed last, when the events and counters are ready, since a worker may call the
        // loader from this moment on.
        m_previous = SetProgressLibraryLoader(&MissingLibraries::Load);
    }
    ~NoProgressLibrary() {
        Present();
        // A load still waiting has been let go: it finds its events closed.
        CloseHandle(MissingLibraries::asked);
        CloseHandle(MissingLibraries::goOn);
    }
    NoProgressLibrary(const NoProgressLibrary&) = delete;
    NoProgressLibrary& operator=(const NoProgressLibrary&) = delete;
    bool WaitLoading() { return WaitForSingleObject(MissingLibraries::asked, kThreadWait) == WAIT_OBJECT_0; }
    void FailLoads() { SetEvent(MissingLibraries::goOn); }
    // Can be called more than once. m_missing makes sure the previous loader is put back a single
    // time, although the destructor calls this again.
    void Present() {
        FailLoads();
        if (m_missing) SetProgressLibraryLoader(m_previous);
        m_missing = false;
    }

private:
    ProgressLibraryLoader m_previous = nullptr;
    bool m_missing = true;
};

// Without a library the worker drops the oldest job and ends; a job added
// later starts a worker although the list still holds one: the worker's
// running flag decides, not whether the list was empty.
TEST_F(ProgressMeterTest, WithoutALibraryTheOldestJobIsDroppedAndTheNextJobStartsAWorker) {
    Script("[job 8]\ndocument Eight\nstate progress=1,1\n[job 9]\ndocument Nine\nstate progress=1,1\n");
    WriteValues({Driver("ProgressDllName", "\"QZNONE.DLL\"")});
    NoticeWindow window;
    CProgressMeter meter;
    // Declared after the meter and so destroyed before it: if an assertion ends the test early,
    // the held load is let go before the meter's own destructor runs.
    NoProgressLibrary missing;
    ASSERT_NO_FATAL_FAILURE(Attach(window, meter));
    ASSERT_EQ(meter.AddPMJob(7, 1), 1);
    ASSERT_TRUE(missing.WaitLoading()) << "the worker loads the driver's library";
    EXPECT_EQ(meter.AddPMJob(8, 1), 1) << "added before the load fails";
    missing.FailLoads();
    // Both conditions are needed. The default library is tried after the driver's, and the job is
    // dropped only once that has failed too, so the count alone or the load alone would not show
    // that the worker is done.
    EXPECT_TRUE(window.PumpUntil([&] { return MissingLibraries::defaultLoads == 1 && meter.GetJobCount() == 1; }));
    EXPECT_EQ(meter.GetJobIdAt(0), 8u) << "7, the oldest, was dropped";
    EXPECT_EQ(MissingLibraries::driverLoads.load(), 1) << "one worker";
    EXPECT_EQ(Text(meter.GetLibraryName()), L"qzrelk10.dll") << "the default library after the driver's";

    missing.Present();
    ASSERT_EQ(meter.AddPMJob(9, 1), 1);
    EXPECT_TRUE(window.PumpUntil([&] { return meter.GetJobCount() == 0; })) << "a worker follows 8 and 9";
    meter.Destroy();
    EXPECT_GE(window.Count(WM_PROGRESSIF_STATUS, 8), 1);
    EXPECT_GE(window.Count(WM_PROGRESSIF_STATUS, 9), 1);
    EXPECT_EQ(window.Count(WM_PROGRESSIF_STATUS, 7), 0);
    // The failed loads leave no such line, so the single entry belongs to the worker started by
    // adding job 9.
    EXPECT_EQ(m_log.Count("qzrelk10 library loaded"), 1) << "one worker for both";
}

// The meter over a progress library whose calls the test holds midway.
class ProgressMeterGateTest : public ProgressMeterTest {
protected:
    ProgressMeterGateTest() : m_gate(kGateProgressLibrary) {}
    void SetUp() override {
        ProgressMeterTest::SetUp();
        ASSERT_TRUE(m_gate.Loaded());
        // Makes the gate library the driver's progress library, so the meters of these tests load
        // it and their calls can be held by name and information id.
        WriteValues({Driver("ProgressDllName", Quoted(kGateProgressLibrary))});
        m_gate.BeginJob(7, 0);
    }
    void TearDown() override {
        // The job is finished and the held call released before the base class cleans up, so a
        // worker left by a failed test can run to its end.
        m_gate.FinishJob();
        m_gate.Release();
        ProgressMeterTest::TearDown();
    }

    GateControl m_gate;
};

TEST_F(ProgressMeterGateTest, TheWindowIsAnsweredWhileTheWorkerWaitsOnTheInterface) {
    struct Case {
        const char* name;
        DWORD infoId;
    };
    const Case cases[] = {{"host information", VXM_JOBINFO_HOSTINFO},
                          {"job properties", VXM_JOBINFO_PROPERTIES},
                          {"paper source", VXM_JOBINFO_PAPERSOURCE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_gate.Reset();
        m_gate.BeginJob(7, 0);
        // The hold is set before the job is added, otherwise the worker could be past the call
        // already.
        m_gate.Hold("VXMA_GetJobInfo", c.infoId);
        CProgressMeter meter;
        ASSERT_EQ(meter.Initialize(kPrinter, L"FILE:"), 1);
        ASSERT_EQ(meter.AddPMJob(7, 1), 1);
        ASSERT_TRUE(m_gate.WaitHeld()) << "the worker is inside the interface";
        // What the status window does on its own thread meanwhile.
        Event answered;
        // The calls run on a thread of their own: if the meter held its lock across the interface
        // call, this thread would block and not the test.
        TestThread owner([&] {
            DWORD reason = 0;
            ProgressData record;
            HWND notice = nullptr;
            meter.GetJobCount();
            meter.GetWaitReason(&reason);
            meter.CopyRecordIfPresent(record);
            meter.GetNoticeWnd(&notice);
            meter.SetCommand(0, 0);
            answered.Set();
        });
        // The result is kept and checked after the release. Failing here at once would leave both
        // the worker and the blocked thread waiting.
        const bool quick = answered.Wait();
        m_gate.Release();
        EXPECT_TRUE(quick) << "the meter's lock is held across the call";
        EXPECT_TRUE(owner.Join());
        EXPECT_EQ(meter.Destroy(), 1);
    }
}

TEST_F(ProgressMeterGateTest, DestroyOnTheWindowsThreadTakesTheWorkersNoticeAndEnds) {
    // Wait bit 0x2000: the worker sends its notice to the window while the
    // window's thread is in Destroy, waiting for the worker.
    m_gate.BeginJob(7, 0x2000);
    m_gate.Hold("VXMA_GetJobInfo", VXM_JOBINFO_WAITFLAG);
    Event destroying;
    // The -1 tells a thread that never got as far as counting from one that counted no notice.
    int destroyed = 0, notices = -1;
    TestThread owner([&] {
        // The window is created on this thread because sent messages are delivered to the thread
        // that owns the window, and that is the one that will be inside Destroy.
        NoticeWindow window;
        auto meter = std::make_unique<CProgressMeter>();
        window.meter = meter.get();
        meter->Initialize(kPrinter, L"FILE:");
        meter->SetNotice(kNoticeWindow, reinterpret_cast<LONG_PTR>(window.Handle()));
        meter->AddPMJob(7, 1);
        // Leaving here keeps the event below unset, so the test's wait for it fails instead of
        // going on.
        if (!m_gate.WaitHeld()) return;
        destroying.Set();
        destroyed = meter->Destroy();
        // Nothing has pumped messages on this thread since the window was made, so a notice
        // counted here must have been taken inside Destroy.
        notices = window.Count(WM_PROGRESSIF_NOTICE, 0);
    });
    ASSERT_TRUE(destroying.Wait());
    m_gate.Release();
    ASSERT_TRUE(owner.Join()) << "the window's thread and the worker wait on each other";
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(notices, 1) << "the notice is still sent, and taken while Destroy waits";
}

TEST_F(ProgressMeterGateTest, DestroyLeavesAWorkerHungInTheInterfaceWhichEndsAloneLater) {
    m_gate.Hold("VXMA_GetJobInfo", VXM_JOBINFO_HOSTINFO);
    // The meter lies on a page that is taken away once the meter is gone:
    // the worker, when it comes back, must not touch it.
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    // A page of its own is used because heap memory often stays readable after being freed. Once
    // this page is released, a touch by the late worker raises an access violation.
    void* page = VirtualAlloc(nullptr, system.dwPageSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    ASSERT_NE(page, nullptr);
    static_assert(sizeof(CProgressMeter) <= 4096, "the meter fits a page");
    auto* meter = new (page) CProgressMeter;
    ASSERT_EQ(meter->Initialize(kPrinter, L"FILE:"), 1);
    ASSERT_EQ(meter->AddPMJob(7, 1), 1);
    ASSERT_TRUE(m_gate.WaitHeld()) << "the worker hangs in the interface";

    int destroyed = 0;
    // Destroy runs on another thread, so that an endless wait shows as a failed Join. The
    // destructor is called by hand because the meter was built in place, and the page goes last.
    TestThread owner([&] {
        destroyed = meter->Destroy();
        meter->~CProgressMeter();
        VirtualFree(page, 0, MEM_RELEASE);
    });
    // Noted before the release and reported after it, so the held worker is freed even when the
    // expectation fails.
    const bool bounded = owner.Join();
    m_gate.Release();
    EXPECT_TRUE(bounded) << "Destroy waits for the hung worker without a limit";
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(m_gate.WaitHolderGone()) << "the worker ends once the interface answers";
    // The worker has to close its handle by itself, with the meter already gone.
    EXPECT_EQ(m_gate.Count("VXMA_Close"), 1);
    EXPECT_TRUE(owner.Join());
}

TEST(ProgressInfoTest, AHolderGivesItsRecordWhenShownOrForced) {
    CProgressInfo info;
    ProgressData out;
    // The filling shows that a refused call still writes the record: dwJobId must come back as 0
    // and not as 0xABABABAB.
    memset(&out, 0xAB, sizeof(out));
    EXPECT_EQ(info.GetProgressData(&out, 1), 0) << "not valid";
    EXPECT_EQ(out.dwJobId, 0u);
    ProgressData record{};
    record.dwJobId = 7;
    info.Store(record);
    EXPECT_EQ(info.GetProgressData(&out, 0), 0) << "option 0 is not shown";
    EXPECT_EQ(out.dwJobId, 0u);
    EXPECT_EQ(info.GetProgressData(&out, 1), 1);
    EXPECT_EQ(out.dwJobId, 7u);
    // With dwParam at 1 the stored record is given out even for option 0, whereas with dwParam at
    // 0 it took an option of 1.
    record.dwParam = 1;
    info.Store(record);
    EXPECT_EQ(info.GetProgressData(&out, 0), 1);
}

TEST(ProgressMeterListTest, JobListRemovesByIndexAndKeepsItsOrder) {
    JobList list;
    for (DWORD id : {5u, 6u, 7u}) EXPECT_TRUE(list.Append(id, id * 10));
    // Indexes 3 and -1 lie just outside a list of three and must change nothing.
    list.RemoveRange(3);
    list.RemoveRange(-1);
    EXPECT_EQ(list.GetCount(), 3);
    // The list goes from 5, 6, 7 to 5, 6, then 5, 6, 8, and after the removal of index 0 to 6, 8.
    // This covers removal at both ends and an append in between.
    list.RemoveRange(2);
    EXPECT_TRUE(list.Append(8, 80));
    list.RemoveRange(0);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.At(0)->dwJobId, 6u);
    EXPECT_EQ(list.At(1)->dwJobId, 8u);
    EXPECT_EQ(list.At(2), nullptr);
    EXPECT_EQ(list.Find(8)->dwParam, 80u);
}

}  // namespace

namespace {

TEST_F(ProgressMeterTest, JobsTheSpoolerDoesNotKnowAreDropped) {
    // SetUp turned the switch on to keep scripted jobs listed. Off, the meter goes by what the
    // spooler knows, so this test needs a real job.
    SetProgressSwitch(false);
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<wchar_t*>(kPrinter), &printer, nullptr));
    DOC_INFO_1W document{const_cast<wchar_t*>(L"Spooled"), nullptr, const_cast<wchar_t*>(L"RAW")};
    // Gives a real job id, and the document is left open so that the job stays in the spooler
    // while the meter follows it. The script is then written for that id.
    DWORD job = StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&document));
    ASSERT_NE(job, 0u);
    Script("[job " + std::to_string(job) + "]\ndocument Spooled\nstate progress=1,1\n");

    NoticeWindow window;
    CProgressMeter meter;
    window.meter = &meter;
    ASSERT_EQ(meter.Initialize(kPrinter, L"FILE:"), 1);
    EXPECT_EQ(meter.IsProgressSwitchOn(), 0);
    meter.SetNotice(kNoticeWindow, reinterpret_cast<LONG_PTR>(window.Handle()));
    ASSERT_EQ(meter.AddPMJob(job, 1), 1);
    // An id far from the spooled one, which the spooler is not expected to know.
    ASSERT_EQ(meter.AddPMJob(job + 4242, 1), 1);
    EXPECT_TRUE(window.PumpUntil([&] { return meter.GetJobCount() == 0; }));
    meter.Destroy();
    EXPECT_GE(window.Count(WM_PROGRESSIF_STATUS, static_cast<LPARAM>(job)), 1) << "the spooled job is followed";
    EXPECT_EQ(m_log.Count(("job=" + std::to_string(job + 4242)).c_str()), 0) << "the unknown one never asked for";
    // The job was created only for this test and is removed from the print queue before the handle
    // is closed.
    SetJobW(printer, job, 0, nullptr, JOB_CONTROL_DELETE);
    ClosePrinter(printer);
}

}  // namespace
