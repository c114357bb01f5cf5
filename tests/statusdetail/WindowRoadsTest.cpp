// The status window's own roads through PrStartView: its start with a
// caller's job block, the second request, where it stands, the delay of
// communication errors, the statuses of failed reads, the trouble button,
// and its buttons and system menu.
#include <process.h>

#include <cstring>
#include <string>

#include "ConfigPrinter.h"
#include "JobRoadSupport.h"
#include "TestSupport.h"
#include "printerstatus/PrinterStatus.h"
#include "printerstatus/StatusTables.h"
#include "statuscore/RegKey.h"
#include "statuswindow/SpoolerQueue.h"

#include <winspool.h>

namespace {

using namespace ConfigPrinter;

constexpr DWORD kNoPosition = 0x70000000;
const wchar_t kCommonKey[] = L"Software\\VEXOR\\QTM3\\QTMCommon";
const wchar_t kSupportKey[] = L"software\\VEXOR\\QZ Status Config TS_URL";

void SetOffline(bool offline) {
    EXPECT_TRUE(EditPrinterInformation(kPrinter, [&](PRINTER_INFO_2W& i) {
        i.Attributes = offline ? i.Attributes | PRINTER_ATTRIBUTE_WORK_OFFLINE : i.Attributes & ~PRINTER_ATTRIBUTE_WORK_OFFLINE;
    }));
}

// A spooler queue of the test's own, in its order; a job cancelled stays
// listed for two more listings, as the spooler keeps a job a while when it
// deletes it.
struct TestQueue {
    struct Job {
        DWORD id;
        int listingsLeft;  // -1 while not cancelled
    };
    std::vector<Job> jobs;
    std::vector<DWORD> cancelled;
};
TestQueue* g_queue = nullptr;

bool ListTestQueue(HANDLE, std::vector<DWORD>& ids) {
    ids.clear();
    for (TestQueue::Job& job : g_queue->jobs) {
        if (job.listingsLeft == 0) continue;
        ids.push_back(job.id);
        if (job.listingsLeft > 0) --job.listingsLeft;
    }
    return true;
}

bool CancelTestJob(HANDLE, DWORD id) {
    for (TestQueue::Job& job : g_queue->jobs)
        if (job.id == id && job.listingsLeft < 0) {
            job.listingsLeft = 2;
            g_queue->cancelled.push_back(id);
            return true;
        }
    return false;
}

// The offline status of a printer whose queue holds a job: its sub button
// cancels the watched jobs. (The status object makes it only while the
// spooler lists a job, which Wine's never does.)
CPrinterStatus* OfflineWithAJobQueued() {
    const StatusClassInfo& row = StatusInfoRow(CStatusInfo::SearchStatusInfo(1, kStatusOffline));
    const StatusViewRow* view = FindViewRow(row.viewType);
    return new CPrinterStatus(nullptr, row, view ? *view : StatusViewRow{}, TroubleDialogInfo{}, 0);
}

class WindowRoadsTest : public JobRoadTest {
protected:
    DWORD Value(const wchar_t* name) const {
        RegKeyWrapper key(HKEY_CURRENT_USER, m_key.c_str(), FALSE, KEY_READ);
        return key.QueryDwordOrNone(name);
    }
    void ClearValue(const wchar_t* name) const {
        RegKeyWrapper key(HKEY_CURRENT_USER, m_key.c_str(), FALSE, KEY_ALL_ACCESS);
        RegDeleteValueW(key.GetKey(), name);
    }
};

// A progress request's job block counts only from four bytes on: without
// one the hidden window of a ready printer has nothing to follow and ends
// at the first status; with it, it shows the job's progress.
TEST_F(WindowRoadsTest, AProgressStartTakesTheCallersJobBlock) {
    Jobs(JobSection(7, "state status=0 sheets=1,2 progress=1,2\nticks forever\n"));
    const std::vector<BYTE> block = CallerJobBlock(7);
    Printer({kReady}, false);
    EXPECT_EQ(Run(kDialogProgress, {}, block.data(), 3), 0) << "no job: the window ends by itself";
    EXPECT_TRUE(NoStatusWindowLeft());

    const int result = Run(kDialogProgress, Steps{{ModalKind::kDialog, [&](ModalWindow& w) {
        EXPECT_EQ(Window().Meter().GetJobCount(), 1);
        EXPECT_TRUE(Until(w.window, [] { return Shows(7); }));
        EXPECT_EQ(Window().Layout().GetDialogType(), kDialogProgress);
        Suspend(w.window);
    }}}, block.data(), static_cast<DWORD>(block.size()));
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(NoStatusWindowLeft());
}

// A second progress request for the printer, on another caller's thread:
// its job block goes to the open window, which follows the job.
struct ProgressRequest {
    DetailWindowTest* test;
    std::vector<BYTE> block;
    int result = -1;
    static unsigned __stdcall Run(void* argument) {
        auto* self = static_cast<ProgressRequest*>(argument);
        self->result =
            self->test->StartView(kDialogProgress, self->block.data(), static_cast<DWORD>(self->block.size()));
        return 0;
    }
};

TEST_F(WindowRoadsTest, ASecondProgressRequestHandsItsJobToTheOpenWindow) {
    Jobs(JobSection(7, "state status=0 sheets=1,2 progress=1,2\nticks forever\n"));
    Printer({kReady}, false);
    const int result = Run(kDialogDetail, Steps{{ModalKind::kDialog, [&](ModalWindow& w) {
        ASSERT_TRUE(Until(w.window, [] { return StatusNumber() == 1; }));
        ProgressRequest second{this, CallerJobBlock(7)};
        HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ProgressRequest::Run, &second, 0, nullptr));
        ASSERT_NE(thread, nullptr);
        EXPECT_TRUE(Until(w.window, [&] { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }));
        CloseHandle(thread);
        EXPECT_EQ(second.result, 0);
        EXPECT_EQ(Window().Meter().GetJobCount(), 1);
        EXPECT_TRUE(Until(w.window, [] { return Shows(7); }));
        Suspend(w.window);
    }}});
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(NoStatusWindowLeft());
    EXPECT_TRUE(StatusSlotFree());
}

// Where a window that remembers its place stands: a stored place off the
// screen falls back to the centre, or in the progress types to the
// lower-right corner, and the place used is stored.
TEST_F(WindowRoadsTest, TheWindowsPlaceFallsBackAndIsStored) {
    struct Case {
        const char* name;
        int viewType;
        DWORD x, y;
        bool corner;  // else centred; a stored place on the screen is kept
        bool kept;
    };
    const Case cases[] = {
        {"a pop-up start without a place: centred", kDialogPopup, kNoPosition, kNoPosition, false, false},
        {"a progress start without a place: the corner", kDialogProgress, kNoPosition, kNoPosition, true, false},
        {"a place off the screen's left", kDialogPopup, static_cast<DWORD>(-5000), 40, false, false},
        {"a place on the screen", kDialogPopup, 30, 40, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetMonitoringValue(L"PopupPOSX", c.x);
        SetMonitoringValue(L"PopupPOSY", c.y);
        // A progress window shows once it follows a job.
        Jobs(JobSection(7, "state status=0 sheets=1,2 progress=1,2\nticks forever\n"));
        const std::vector<BYTE> block = CallerJobBlock(7);
        Printer({kReady}, c.viewType != kDialogProgress);
        const int result = Run(c.viewType, Steps{{ModalKind::kDialog, [&](ModalWindow& w) {
            RECT frame{};
            GetWindowRect(w.window, &frame);
            const int width = frame.right - frame.left, height = frame.bottom - frame.top;
            const int fullWidth = GetSystemMetrics(SM_CXFULLSCREEN);
            const int fullHeight = GetSystemMetrics(SM_CYFULLSCREEN) + GetSystemMetrics(SM_CYCAPTION);
            LONG x = c.corner ? fullWidth - width : (fullWidth - width) / 2;
            LONG y = c.corner ? fullHeight - height : (fullHeight - height) / 2;
            if (c.kept) x = static_cast<LONG>(c.x), y = static_cast<LONG>(c.y);
            if (c.x == static_cast<DWORD>(-5000)) y = static_cast<LONG>(c.y);
            EXPECT_EQ(frame.left, x);
            // The progress window's height changed since it was placed.
            if (!c.corner) {
                EXPECT_EQ(frame.top, y);
            }
            y = frame.top;
            EXPECT_EQ(Value(L"PopupPOSX"), static_cast<DWORD>(x));
            EXPECT_EQ(Value(L"PopupPOSY"), static_cast<DWORD>(y));
            Suspend(w.window);
        }}}, block.data(), static_cast<DWORD>(block.size()));
        EXPECT_EQ(result, 0);
    }
}

// The driver's local monitoring period goes into the printer's key as
// "Timer"; the network period does not.
TEST_F(WindowRoadsTest, TheLocalPeriodIsWrittenAsTheKeysTimer) {
    using namespace ConfigPrinter;
    const std::vector<ConfigPrinter::Value> fixture = m_fixtureSetup;
    m_fixtureSetup.clear();
    Setup({Driver("LocalMonitoringTimer", Quoted(L"7")), Driver("NetworkMonitoringTimer", Quoted(L"3"))});
    SetMonitoringValue(L"Timer", 10);
    Printer({kReady});
    const int result = Run(kDialogDetail, Steps{{ModalKind::kDialog, [&](ModalWindow& w) {
        EXPECT_EQ(Value(L"Timer"), 7u);
        Suspend(w.window);
    }}});
    EXPECT_EQ(result, 0);
    m_fixtureSetup = fixture;
    Setup();
}

// The window's meter clears by itself every wait reason of a job but
// those the window answers with a dialog (0x1, 0x4, 0x80, 0x800): they
// stay, the rest is told back to the job at once as one mask.
TEST_F(WindowRoadsTest, TheMeterClearsEveryWaitButThoseTheWindowAnswers) {
    Jobs(JobSection(7, "wait 0x7FFFFFFF\nstate status=0 sheets=1,2 progress=1,2\nticks forever\n"));
    Printer({kReady});
    const int result = Run(kDialogDetail, Steps{{ModalKind::kDialog, [&](ModalWindow& w) {
        TakenMessages waits(w.window, WM_PROGRESSIF_WAIT);
        Advance();
        ASSERT_TRUE(Until(w.window, [] { return StatusNumber() == 1; }));
        // While the window is moved its wait dialog is held back.
        SendMessageW(w.window, WM_ENTERSIZEMOVE, 0, 0);
        HandJob(w.window, 7);
        ASSERT_TRUE(Until(w.window, [&] { return waits.Count(7) >= 1; }));
        EXPECT_EQ(Lines({"VXMA_SetJobInfo", "job=1007 id=203 "}), 1);
        EXPECT_EQ(Lines({"VXMA_SetJobInfo", "job=1007 id=203 size=4 value=0x7ffff77a "}), 1);
        DWORD pending = 0;
        EXPECT_TRUE(Window().Meter().GetWaitReason(&pending));
        EXPECT_EQ(pending, 0x1u) << "0x1 first of what is left";
        Suspend(w.window);
    }}});
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(NoStatusWindowLeft());
}

// The statuses made of failed reads: the status thread's results, the
// printer offline, the delay of communication errors at a detail start,
// and the communication library's error box, once per window.
TEST_F(WindowRoadsTest, FailedReadsBecomeStatusesOfTheirOwn) {
    struct Case {
        const char* name;
        UINT message;
        int result;
        bool offline;
        int number;
    };
    const Case cases[] = {
        {"no answer", WM_RESULT_DEVICEID, -2, false, kStatusNoAnswer},
        {"the channel is taken", WM_RESULT_CHANNEL, -4, false, kStatusOffline},
        {"a failure while the printer is offline", WM_RESULT_CHANNEL, -1, true, kStatusOffline},
        {"a failure of the read", WM_RESULT_VQSTATUS, -1, false, kStatusCommError},
        {"a failure of the read, offline", WM_RESULT_VQSTATUS, -1, true, kStatusOffline},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetOffline(c.offline);
        Printer({kReady}, false);
        const int result = Run(kDialogDetail, Steps{{ModalKind::kDialog, [&](ModalWindow& w) {
            // A failure's status belongs to the status channel once it is open.
            ASSERT_TRUE(Until(w.window, [] { return Window().VqStatus()->GetHandle() > 0; }));
            SendMessageW(w.window, c.message, static_cast<WPARAM>(c.result), 0);
            EXPECT_EQ(StatusNumber(), c.number);
            Suspend(w.window);
        }}});
        EXPECT_EQ(result, 0);
        SetOffline(false);
    }
}

TEST_F(WindowRoadsTest, CommunicationErrorsWaitForTheDelayOfADetailStart) {
    struct Case {
        const char* name;
        const char* delay;
        bool delayed;
    };
    const Case cases[] = {{"a delay of two seconds", "2000", true}, {"no delay", "0", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Profile(std::string("CommErrDisableTime=") + c.delay + "\r\n", "");
        Printer({kReady});
        const int result = Run(kDialogDetail, Steps{{ModalKind::kDialog, [&](ModalWindow& w) {
            EXPECT_EQ(Window().CommErrEnable(), !c.delayed);
            ASSERT_TRUE(Until(w.window, [] { return Window().VqStatus()->GetHandle() > 0; }));
            SendMessageW(w.window, WM_RESULT_VQSTATUS, static_cast<WPARAM>(-1), 0);
            EXPECT_EQ(StatusNumber(), c.delayed ? kStatusBeforeReply : kStatusCommError);
            if (c.delayed) {
                EXPECT_TRUE(Until(w.window, [] { return Window().CommErrEnable() != FALSE; }));
                SendMessageW(w.window, WM_RESULT_VQSTATUS, static_cast<WPARAM>(-1), 0);
                EXPECT_EQ(StatusNumber(), kStatusCommError) << "after the delay";
            }
            Suspend(w.window);
        }}});
        EXPECT_EQ(result, 0);
    }
    Profile("", "");
}

TEST_F(WindowRoadsTest, TheCommunicationLibrarysErrorBoxComesOncePerWindow) {
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, kCommonKey, nullptr, REG_SZ, L"", sizeof(wchar_t));
    const DWORD on = 1;
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, kCommonKey, L"ERR_VQAPIINUSE", REG_DWORD, &on, sizeof on);
    Printer({kReady});
    int boxes = 0;
    std::wstring text;
    const int result = Run(kDialogDetail, Steps{
        {ModalKind::kDialog, [&](ModalWindow& w) {
            SendMessageW(w.window, WM_RESULT_CHANNEL, static_cast<WPARAM>(-1), 0);
            EXPECT_EQ(boxes, 1);
            SendMessageW(w.window, WM_RESULT_DEVICEID, static_cast<WPARAM>(-1), 0);
            SendMessageW(w.window, WM_RESULT_CHANNEL, static_cast<WPARAM>(-1), 0);
            EXPECT_EQ(boxes, 1) << "once per window";
            Suspend(w.window);
        }},
        {ModalKind::kMessageBox, [&](ModalWindow& box) {
            ++boxes;
            text = box.text;
            box.Press(IDOK);
        }}});
    EXPECT_EQ(result, 0);
    EXPECT_EQ(text, String(kStringApiErrFirst + 1));
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kCommonKey);
}

// The trouble button of a status whose help is one of the printer utility
// library's functions: called with the printer's four names.
TEST_F(WindowRoadsTest, TheTroubleButtonCallsTheUtilitysFunctionOfTheStatus) {
    struct Case {
        const char* name;
        const char* status;
        const wchar_t* support;  // types the library supports, one bit each
        std::wstring called;
    };
    const std::wstring names = L"|QZ Status Config Printer|QZ Status Config|FILE:|QZ-T";
    const Case cases[] = {
        {"ink out, the utility replaces inks", "ST:00;ER:05;IQ:00646464;INK:0003,0004,0005,0001;", L"1",
         L"UtInkReplacementW" + names},
        {"ink out, the window replaces inks", "ST:00;ER:05;IQ:00646464;INK:0003,0004,0005,0001;", L"0",
         L"WndInkReplacementW" + names + L"|0"},
        {"the printer's set-up", "ST:08;IQ:64646464;INK:0003,0004,0005,0001;", L"0", L"UtSetupfromQtmW" + names},
        {"a paper jam", kPaperJam, L"16", L"WndMethodPaperJamW" + names},
    };
    Profile("UTILITY=qzsc_util_All.dll\r\nSetupUtility=1\r\n", "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetEnvironmentVariableW(L"QZSC_UTIL_SUPPORT", c.support);
        SetEnvironmentVariableW(L"QZSC_UTIL_CALLED", nullptr);
        Printer({c.status});
        const int result = Run(kDialogDetail, Steps{{ModalKind::kDialog, [&](ModalWindow& w) {
            Advance();
            ASSERT_TRUE(Until(w.window, [] { return StatusNumber() > 0 && StatusNumber() != kStatusBeforeReply; }));
            TakenMessages reads(w.window, WM_RESULT_VQSTATUS);
            Click(w.window, kItemTroubleButton);
            wchar_t called[512] = {};
            GetEnvironmentVariableW(L"QZSC_UTIL_CALLED", called, 512);
            EXPECT_EQ(std::wstring(called), c.called);
            EXPECT_TRUE(Until(w.window, [&] { return reads.Count(0) >= 1; })) << "the stored status is read again";
            Suspend(w.window);
        }}});
        EXPECT_EQ(result, 0);
    }
    SetEnvironmentVariableW(L"QZSC_UTIL_SUPPORT", nullptr);
    SetEnvironmentVariableW(L"QZSC_UTIL_CALLED", nullptr);
    Profile("", "");
}

// The offline printer's sub button cancels in the spooler every job the
// window watches, pass by pass over the whole queue, and no other; the
// jobs just cancelled stay listed meanwhile.
TEST_F(WindowRoadsTest, TheOfflineCancelDeletesEveryWatchedJobOfTheQueue) {
    TestQueue queue{{{5, -1}, {7, -1}, {8, -1}}, {}};
    g_queue = &queue;
    SpoolerQueueCalls calls;
    calls.listJobs = ListTestQueue;
    calls.cancelJob = CancelTestJob;
    const SpoolerQueueCalls saved = SetSpoolerQueueCalls(calls);
    Printer({kReady});
    const int result = Run(kDialogDetail, Steps{{ModalKind::kDialog, [&](ModalWindow& w) {
        Advance();
        ASSERT_TRUE(Until(w.window, [] { return StatusNumber() == 1; }));
        // Watched, not printing: the stand-in has no such jobs.
        HandJob(w.window, 7);
        HandJob(w.window, 8);
        ASSERT_EQ(Window().Meter().GetJobCount(), 2);
        Window().ReplaceStatus(OfflineWithAJobQueued());
        Window().Layout().SetViewStatus(Window().Status(), &Window().Progress());
        ASSERT_EQ(Window().Layout().GetSubCaptionId(), kButtonCancelOffline);
        Click(w.window, kItemSubButton);
        EXPECT_EQ(Window().Meter().GetJobCount(), 0);
        EXPECT_EQ(queue.cancelled, (std::vector<DWORD>{7, 8}));
        Suspend(w.window);
    }}});
    SetSpoolerQueueCalls(saved);
    g_queue = nullptr;
    EXPECT_EQ(result, 0);
}

// OK by its caption while a job is followed: "stop" cancels the job in the
// pop-up only; "cancel" sends "rs" and, in the pop-up, cancels the job too,
// or, when the status asks for a reset, resets the job instead of "rs";
// the plain caption hides the window while a job is watched.
TEST_F(WindowRoadsTest, OkByItsCaptionWhileAJobIsFollowed) {
    const char kRs[] = "data=72 73 01 00 01";
    const char kJobReset[] = "data=72 6A 08 00 00 01 07 00 00 00 41 42";  // job 7, host "AB"
    struct Case {
        const char* name;
        const char* status;
        int notify;         // the notify number shown as an error (0: none)
        int type;           // the dialog type the status gives while printing
        bool resetFlag;     // the status asks for a reset
        const char* sent;   // the printer command OK sends (null: none)
        bool cancelled;
    };
    const Case cases[] = {
        {"stop in the pop-up", kInkLow, 9, kDialogPopup, false, nullptr, true},
        {"stop in the progress window", kInkLow, 0, kDialogProgress, false, nullptr, false},
        {"cancel in the pop-up", kInkOut, 12, kDialogPopup, false, kRs, true},
        {"cancel in the pop-up, the status asks for a reset", kInkOut, 12, kDialogPopup, true, kJobReset, true},
        {"the plain caption hides the window", kPrinting, 0, kDialogProgress, false, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log().Clear();
        SetNotify(9, c.notify == 9);
        SetNotify(12, c.notify == 12);
        Jobs(JobSection(7, "host hex 02 01 41 42\nstate status=0 sheets=1,2 progress=1,2\nticks forever\n"));
        Printer({c.status}, false);
        const int result = Run(kDialogDetail, Steps{{ModalKind::kDialog, [&](ModalWindow& w) {
            ASSERT_TRUE(Until(w.window, [] { return StatusNumber() > 0 && StatusNumber() != kStatusBeforeReply; }));
            HandJob(w.window, 7);
            ASSERT_TRUE(Until(w.window, [&] { return Shows(7) && Window().Layout().GetDialogType() == c.type; }));
            ASSERT_TRUE(Until(w.window, [] { return Window().ResetChannel()->GetHandle() > 0; }));
            if (c.resetFlag) {
                // No status of the tables asks for a reset: the shown one,
                // asking, made here and clicked before the next read.
                const CPrinterStatus& shown = *Window().Status();
                StatusClassInfo row = shown.StatusRow();
                row.reserved = 1;
                Window().ReplaceStatus(new CPrinterStatus(shown.IsValid() ? &shown.Record() : nullptr, row,
                                                          shown.ViewRow(), TroubleDialogInfo{}, 0));
                ASSERT_EQ(Window().Status()->GetResetFlag(), 1);
            }
            Click(w.window, IDOK);
            EXPECT_EQ(!Window().FollowProgress(), c.cancelled);
            if (c.cancelled) {
                EXPECT_TRUE(UntilLines(w.window, {"VXMA_SetJobInfo", "job=1007 id=201 size=4 value=0x3"}));
            }
            if (c.sent) {
                EXPECT_TRUE(UntilLines(w.window, {"VQSend", c.sent}));
            }
            if (c.status == kPrinting) {
                EXPECT_EQ(Window().Layout().GetDialogType(), kDialogHideProgress);
                EXPECT_TRUE(Window().AutoMode());
                EXPECT_FALSE(IsWindowVisible(w.window));
            }
            Suspend(w.window);
        }}});
        EXPECT_EQ(result, 0);
        EXPECT_EQ(Lines({"id=201 size=4 value=0x3"}) > 0, c.cancelled);
        for (const char* command : {kRs, kJobReset})
            if (!c.sent || strcmp(command, c.sent) != 0) {
                EXPECT_EQ(Lines({command}), 0) << command;
            }
    }
}

// The support button of a support address: with the model's question on,
// the user is asked first, and only Yes opens it.
TEST_F(WindowRoadsTest, TheSupportAddressIsOpenedAfterTheQuestion) {
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, (std::wstring(kSupportKey) + L"\\E").c_str(), L"TSupportURL", REG_SZ,
                    L"https://support.invalid/qz", sizeof L"https://support.invalid/qz");
    struct Case {
        const char* name;
        bool asked;
        int answer;
        bool opened;
    };
    const Case cases[] = {{"asked, yes", true, IDYES, true}, {"asked, no", true, IDNO, false},
                          {"not asked", false, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Profile(c.asked ? "SupportDialog=1\r\n" : "", "");
        Printer({kReady});
        const std::wstring shellLog = TempFolder() + L"qzsd-shell.log";
        DeleteFileW(shellLog.c_str());
        ScopedVariable shell(L"QZ_SHELL_LOG", shellLog);
        Steps steps{{ModalKind::kDialog, [&](ModalWindow& w) {
            EXPECT_EQ(Window().SupportType(), 2);
            Click(w.window, kItemSupport);
            Suspend(w.window);
        }}};
        if (c.asked) steps.push_back({ModalKind::kMessageBox, ModalDriver::Press(c.answer)});
        EXPECT_EQ(Run(kDialogDetail, steps), 0);
        EXPECT_EQ(ReadBytes(shellLog).find("https://support.invalid/qz") != std::string::npos, c.opened);
    }
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kSupportKey);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kSupportKey);
    Profile("", "");
}

// The print-queue button starts the status program with an argument file;
// a start that fails leaves no file behind.
TEST_F(WindowRoadsTest, ThePrintQueueButtonLeavesNoFileWhenItsStartFails) {
    const std::wstring notAProgram = TempFolder() + L"QZNOPROG.EXE";
    WriteBytes(notAProgram, "not a program");
    struct Case {
        const char* name;
        std::wstring program;
        bool started;
    };
    const Case cases[] = {{"the status program", ProgramFolderFile(L"QZSRUN01.EXE"), true},
                          {"a file that does not start", notAProgram, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log().Clear();
        Setup({Driver("QZ_SRUN", Quoted(c.program))});
        Printer({kReady});
        // The argument files go to a folder of their own.
        const std::wstring files = TempFolder() + L"qzsd-queue";
        CreateDirectoryW(files.c_str(), nullptr);
        const int result = Run(kDialogDetail, Steps{{ModalKind::kDialog, [&](ModalWindow& w) {
            ScopedVariable tmp(L"TMP", files);
            ScopedVariable tempVariable(L"TEMP", files);
            Click(w.window, kItemQueueButton);
            if (c.started) {
                EXPECT_TRUE(UntilLines(w.window, {"QZSRUN01", "file| /SPL"}));
            }
            Suspend(w.window);
        }}});
        EXPECT_EQ(result, 0);
        WIN32_FIND_DATAW found{};
        HANDLE search = FindFirstFileW((files + L"\\Q_S*").c_str(), &found);
        const bool left = search != INVALID_HANDLE_VALUE;
        if (left) FindClose(search);
        if (!c.started) {
            EXPECT_FALSE(left) << "no argument file is left";
        }
        if (left) DeleteFileW((files + L"\\" + found.cFileName).c_str());
        RemoveDirectoryW(files.c_str());
    }
    DeleteFileW(notAProgram.c_str());
    Setup();
}

// The tips button shows or hides the tips and stores the choice.
TEST_F(WindowRoadsTest, TheTipsButtonStoresTheChoice) {
    for (DWORD shown : {1u, 0u}) {
        SCOPED_TRACE(shown);
        SetMonitoringValue(L"DisplayTips", shown);
        Printer({kReady});
        const int result = Run(kDialogDetail, Steps{{ModalKind::kDialog, [&](ModalWindow& w) {
            EXPECT_EQ(Window().Layout().TipView().GetDisplayTips(), static_cast<BOOL>(shown));
            Click(w.window, kItemTipButton);
            EXPECT_EQ(Window().Layout().TipView().GetDisplayTips(), static_cast<BOOL>(!shown));
            EXPECT_EQ(Value(L"DisplayTips"), shown ? 0u : 1u);
            Suspend(w.window);
        }}});
        EXPECT_EQ(result, 0);
    }
}

// The version item of the system menu, whose low four bits do not count.
TEST_F(WindowRoadsTest, TheSystemMenusVersionItemOpensTheVersionDialog) {
    for (WPARAM command : {WPARAM{kCmdVersionMenu}, WPARAM{kCmdVersionMenu + 1}}) {
        SCOPED_TRACE(command);
        Printer({kReady});
        bool shown = false;
        const int result = Run(kDialogDetail, Steps{
            {ModalKind::kDialog, [&](ModalWindow& w) {
                PostMessageW(w.window, WM_SYSCOMMAND, command, 0);
                EXPECT_TRUE(Until(w.window, [&] { return shown; }));
                Suspend(w.window);
            }},
            {ModalKind::kDialog, [&](ModalWindow& version) {
                shown = true;
                version.Press(IDOK);
            }}});
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(NoStatusWindowLeft());
    }
}

}  // namespace
