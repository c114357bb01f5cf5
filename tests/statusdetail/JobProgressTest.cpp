// The status window's job roads through PrStartView: the progress of the
// jobs it follows and the timer between them, and the waits the meter
// reports, each answered by the dialog of its reason.
#include <cstdio>
#include <string>

#include "ConfigPrinter.h"
#include "JobRoadSupport.h"
#include "TestSupport.h"
#include "consumables/CartridgeWarning.h"
#include "statuswindow/WaitDialogs.h"

namespace {


std::string Hex(DWORD value) {
    char text[16];
    snprintf(text, sizeof text, "%#x", static_cast<unsigned>(value));
    return text;
}

class JobProgressTest : public JobRoadTest {
protected:
    static bool ShowsJob(DWORD jobId, DWORD done = 0, DWORD total = 0) {
        ProgressData record{};
        return Shows(jobId, &record) &&
               (total == 0 || (record.progress[0] == done && record.progress[1] == total));
    }
};

TEST_F(JobProgressTest, AJobShownIsCompletedAtItsEndAndTheNextIsTakenAtTheNextUpdate) {
    struct Case {
        const char* name;
        std::string jobs;
        bool cancel;        // the user cancels the first job
        bool completed;     // the first job is shown at 100 %
        DWORD next;         // the job shown afterwards (0: the record is cleared)
    };
    const std::string first = JobSection(7, "state status=0 sheets=1,2 progress=1,2\nstate sheets=2,2 progress=2,2\n"
                                            "ticks 4\n");
    const std::string endless = JobSection(7, "state status=0 sheets=1,2 progress=1,2\nticks forever\n");
    const std::string second = JobSection(8, "state status=0 sheets=5,10 progress=5,10\nticks forever\n");
    const Case cases[] = {
        {"a job that ends", first, false, true, 0},
        {"a job the user cancelled: its end clears it", endless, true, false, 0},
        {"a second job after the first", first + second, false, true, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log().Clear();
        Jobs(c.jobs);
        Printer({kReady}, false);
        bool sawComplete = false;
        const int result = Run(kDialogDetail, Steps{{ModalKind::kDialog, [&](ModalWindow& w) {
            ASSERT_TRUE(Until(w.window, [] { return StatusNumber() == 1; }));
            HandJob(w.window, 7);
            if (c.next) HandJob(w.window, c.next);
            ASSERT_TRUE(Until(w.window, [] { return ShowsJob(7); })) << "the first job is followed";
            if (c.cancel) {
                Click(w.window, kCmdJobCancel);
                EXPECT_FALSE(Window().FollowProgress());
                EXPECT_TRUE(UntilLines(w.window, {"VXMA_SetJobInfo", "job=1007 id=201 size=4 value=0x3"}));
            }
            // Watched at every message the window takes: the completion
            // lasts one period of the timer.
            const bool ended = Until(w.window, [&] {
                sawComplete = sawComplete || ShowsJob(7, 100, 100);
                ProgressData record{};
                const bool none = !CurrentDetail()->Progress().GetProgressData(&record, 0);
                return c.next ? ShowsJob(c.next, 5, 10) : none && Window().Meter().GetJobCount() == 0;
            });
            EXPECT_TRUE(ended);
            Suspend(w.window);
        }}});
        EXPECT_EQ(result, 0);
        EXPECT_EQ(sawComplete, c.completed);
        EXPECT_TRUE(NoStatusWindowLeft());
    }
}

// The meter's wait notices: a notice without a job does nothing, one that
// comes while the window is moved is posted again until the move ends,
// and a two-sided wait under a notified error waits for the error to go,
// also when it came at the job's first query, before any job status.
TEST_F(JobProgressTest, WaitNoticesAreDeferredOrReservedUntilTheWindowCanShowTheirDialog) {
    struct Case {
        const char* name;
        DWORD reason;
        bool moving;          // the window is being moved when the notice comes
        bool error;           // a notified error is shown when the notice comes
        int button;           // the button that answers the dialog
        bool firstQuery;      // the job waits from its first query on
    };
    const Case cases[] = {
        {"a platen-gap wait while the window moves", kWaitPlatenGap, true, false, kPlatenGapResume, false},
        {"a two-sided wait under a notified error", kWaitDoubleSides, false, true, kDoubleSidesContinue, false},
        {"a two-sided wait at the job's first query under a notified error", kWaitDoubleSides, false, true,
         kDoubleSidesContinue, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log().Clear();
        SetNotify(12, c.error ? 1 : 0);
        const std::string wait = "wait=" + std::to_string(c.reason);
        Jobs(JobSection(7, c.firstQuery ? "state status=0 sheets=1,2 progress=1,2 " + wait + "\nticks forever\n"
                                        : "state status=0 sheets=1,2 progress=1,2\nstate " + wait +
                                              "\nticks forever\n"));
        Printer(c.error ? std::vector<std::string>{kPaperJam, kReady} : std::vector<std::string>{kReady});
        bool opened = false;
        const int result = Run(kDialogDetail, Steps{
            {ModalKind::kDialog, [&](ModalWindow& w) {
                TakenMessages waits(w.window, WM_PROGRESSIF_WAIT);
                Advance();
                ASSERT_TRUE(Until(w.window, [&] { return StatusNumber() == (c.error ? 6 : 1); }));
                if (c.moving) {
                    SendMessageW(w.window, WM_ENTERSIZEMOVE, 0, 0);
                    PostMessageW(w.window, WM_PROGRESSIF_WAIT, 0, 0);
                }
                HandJob(w.window, 7);
                // The notice, and twice more when it is posted again.
                ASSERT_TRUE(Until(w.window, [&] { return waits.Count(7) >= (c.moving ? 3 : 1); }));
                EXPECT_FALSE(opened);
                DWORD pending = 0;
                EXPECT_TRUE(Window().Meter().GetWaitReason(&pending));
                EXPECT_EQ(pending, c.reason) << "the reason stays set";
                if (c.moving) {
                    EXPECT_EQ(waits.Count(0), 1) << "a notice without a job is not posted again";
                    SendMessageW(w.window, WM_EXITSIZEMOVE, 0, 0);
                } else {
                    Advance();
                }
                EXPECT_TRUE(Until(w.window, [&] { return opened; })) << "its dialog comes now";
                if (c.error) {
                    EXPECT_GE(waits.Count(7), 2) << "the window posted the notice again, for job 7";
                }
                EXPECT_TRUE(UntilLines(w.window, {"VXMA_SetJobInfo", "job=1007 id=203 size=4",
                                                  ("value=" + Hex(c.reason)).c_str()}))
                    << "the answered wait is cleared";
                Suspend(w.window);
            }},
            {ModalKind::kDialog, [&](ModalWindow& dialog) {
                opened = true;
                dialog.Press(c.button);
            }}});
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(NoStatusWindowLeft());
    }
}

// The cartridge check of a waiting job: all genuine, the job goes on ("ex"
// on the reset channel, the wait cleared); the user stops at the warning,
// the job is stopped as the stop button does and its wait stays; the
// window ends under the warning, which ends with it, and nothing is done.
// Only the user's button answers: a wait notice that ends the warning
// leaves the wait set, and the whole check runs again (the printer asked
// again) until the user continues; the thread's quit at the warning sends
// nothing. A job that waits from its first query on, before any job
// status, is reset by its own id.
TEST_F(JobProgressTest, TheCartridgeCheckOfAWaitingJob) {
    enum class Outcome { kGoesOn, kStopped, kWindowEnded, kNoticeThenContinue, kQuit };
    struct Case {
        const char* name;
        const char* chips;
        Outcome outcome;
        bool firstQuery = false;  // the job waits from its first query on
    };
    const char kForeign[] = "chip 1 genuine\nchip 2 foreign\nchip 3 genuine\nchip 4 genuine\n";
    const Case cases[] = {
        {"genuine cartridges", "chip 1 genuine\nchip 2 genuine\nchip 3 genuine\nchip 4 genuine\n", Outcome::kGoesOn},
        {"a foreign cartridge, printing stopped", kForeign, Outcome::kStopped},
        {"a foreign cartridge at the job's first query, printing stopped", kForeign, Outcome::kStopped, true},
        {"a foreign cartridge, the window suspended at the warning", kForeign, Outcome::kWindowEnded},
        {"a foreign cartridge, a wait notice at the warning, then continue", kForeign,
         Outcome::kNoticeThenContinue},
        {"a foreign cartridge, the thread's quit at the warning", kForeign, Outcome::kQuit},
    };
    // A ready printer whose reply names all four slots for the check.
    const char kBinaryReady[] = "status binary 01 01 04 0E 01 0F 0F 0D 03 01 00 4A 03 01 3C 04 02 28 05 03 14\n";
    const char kStopLine[] = "job=1007 id=201 size=4 value=0x3";
    const char kResetLine[] = "data=72 6A 08 00 00 01 07 00 00 00 41 42";
    const char kExLine[] = "data=65 78 06 00 00 00 00 00 19 00";
    const char kClearLine[] = "job=1007 id=203 size=4 value=0x1";
    const char kSecondChip[] = "data=69 69 02 00 01 02";
    // Nothing has answered the printer for the user yet.
    const auto unanswered = [&](const char* when) {
        EXPECT_EQ(Lines({kExLine}), 0) << when;
        EXPECT_EQ(Lines({kClearLine}), 0) << when;
        EXPECT_EQ(Lines({kStopLine}), 0) << when;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log().Clear();
        Jobs(JobSection(7, std::string("host hex 02 01 41 42\nstate status=0 sheets=1,2 progress=1,2") +
                               (c.firstQuery ? " wait=1\n" : "\nstate wait=1\n") + "ticks forever\n"));
        Script(std::string("[printer QZ Status Config Printer]\ndeviceid MFG:VX;CMD:VXL,BDC;MDL:QZ-T;\n"
                           "channel 4 0x0004\nchannel 0x10000005 0x0007\n") +
               kBinaryReady + c.chips);
        HWND warning = nullptr;
        Steps steps{{ModalKind::kDialog, [&](ModalWindow& w) {
            ASSERT_TRUE(Until(w.window, [] { return StatusNumber() == 1; }));
            // A wait at the first query may come at once: the reset channel is open first.
            ASSERT_TRUE(Until(w.window, [] { return Window().ResetChannel()->GetHandle() > 0; }));
            HandJob(w.window, 7);
            switch (c.outcome) {
                case Outcome::kStopped:
                    EXPECT_TRUE(UntilLines(w.window, {"VXMA_SetJobInfo", kStopLine})) << "the job is stopped";
                    EXPECT_TRUE(UntilLines(w.window, {"VQSend", kResetLine})) << "with the printer's reset of the job";
                    EXPECT_TRUE(UntilLines(w.window, {"VXMA_TestJob", "job=1007", "-> 0"})) << "the job ends";
                    EXPECT_EQ(Lines({"job=1007 id=203 size=4 value=0x1"}), 0) << "its wait was not cleared";
                    break;
                case Outcome::kGoesOn:
                    EXPECT_TRUE(UntilLines(w.window, {"VQSend", kExLine})) << "\"ex\" on the reset channel";
                    EXPECT_TRUE(UntilLines(w.window, {"job=1007 id=203 size=4 value=0x1"})) << "the wait is cleared";
                    break;
                case Outcome::kWindowEnded:
                    EXPECT_TRUE(Until(w.window, [&] { return warning && !IsWindow(warning); }))
                        << "the warning went with the window";
                    EXPECT_EQ(Lines({kStopLine}) + Lines({kResetLine}) + Lines({kExLine}), 0) << "nothing is done";
                    break;
                case Outcome::kNoticeThenContinue:
                    EXPECT_TRUE(UntilLines(w.window, {"VQSend", kExLine})) << "\"ex\" after continue";
                    EXPECT_TRUE(UntilLines(w.window, {kClearLine})) << "the wait is cleared";
                    EXPECT_EQ(Lines({"VQSend", kSecondChip}), 2) << "the chips were asked again";
                    break;
                case Outcome::kQuit: {
                    ASSERT_TRUE(PumpWindowUntilQuit(w.window, 30000));
                    unanswered("after the quit");
                    DWORD pending = 0;
                    EXPECT_TRUE(Window().Meter().GetWaitReason(&pending));
                    EXPECT_EQ(pending, 0x1u) << "the job still waits for the check";
                    return;  // the quit ends the window
                }
            }
            Suspend(w.window);
        }}};
        if (c.outcome == Outcome::kNoticeThenContinue) {
            steps.push_back({ModalKind::kDialog, [&](ModalWindow& w) {
                                 unanswered("at the first warning");
                                 PostMessageW(w.window, WM_PROGRESSIF_WAIT, 0, 7);
                                 EXPECT_TRUE(PumpWindowUntil(w.window, [&] { return !IsWindowVisible(w.window); },
                                                             30000));
                             }});
            steps.push_back({ModalKind::kDialog, [&](ModalWindow& w) {
                                 unanswered("at the warning shown again");
                                 w.Press(kWarnContinue);
                             }});
        }
        if (c.outcome == Outcome::kQuit)
            steps.push_back({ModalKind::kDialog, [&](ModalWindow& w) {
                                 ASSERT_NE(w.Control(kWarnContinue), nullptr) << "the warning";
                                 unanswered("at the warning");
                                 PostQuitMessage(5);
                             }});
        if (c.outcome == Outcome::kStopped) steps.push_back({ModalKind::kDialog, ModalDriver::Press(IDCANCEL)});
        if (c.outcome == Outcome::kWindowEnded)
            steps.push_back({ModalKind::kDialog, [&](ModalWindow& w) {
                                 warning = w.window;
                                 PostMessageW(CurrentDetail()->m_hWnd, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
                             }});
        EXPECT_EQ(Run(kDialogDetail, steps), 0);
        if (c.outcome == Outcome::kQuit) {
            MSG quit{};
            EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit is the caller's again";
            EXPECT_EQ(quit.wParam, 5u);
            unanswered("after the window's end");
        }
        EXPECT_TRUE(NoStatusWindowLeft());
        if (c.outcome == Outcome::kWindowEnded) {
            EXPECT_EQ(Lines({kStopLine}) + Lines({kResetLine}) + Lines({kExLine}), 0) << "nothing was done after";
        }
    }
}

}  // namespace
