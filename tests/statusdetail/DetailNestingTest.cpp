// The status window's dialogs that run loops of their own inside its loop
// (the version dialog, the print-wait dialogs): whatever ends the window
// while one is open ends both, and a wait that comes while a wait dialog
// runs opens its dialog only after that one has returned, answered by
// the button the user presses.
#include <functional>
#include <string>

#include "ConfigPrinter.h"
#include "DetailTestSupport.h"
#include "statuswindow/TroubleShootDlg.h"
#include "statuswindow/VersionDlg.h"
#include "statuswindow/WaitDialogs.h"

namespace {

using Steps = std::vector<std::pair<ModalKind, ModalDriver::Step>>;

constexpr DWORD kJob = 7, kSecondJob = 8;
const char kJob7[] = "[job 7]\nstate progress=1,2\nticks forever\n";
const char kJob7TwoSided[] = "[job 7]\nwait 0x4\nstate progress=1,2\nticks forever\n";

HWND StatusWindow() { return g_pDetail ? g_pDetail->m_hWnd : nullptr; }

// The wait bits the printer was told to clear for a job of the progress
// library stand-in (interface id 1000 + the job's).
DWORD ClearedWaits(const CallLog& log, DWORD job) {
    const std::string tag = "job=" + std::to_string(1000 + job) + " id=203 size=4 value=";
    DWORD bits = 0;
    for (const std::string& line : log.Lines()) {
        const size_t at = line.find(tag);
        if (at != std::string::npos) bits |= strtoul(line.c_str() + at + tag.size(), nullptr, 16);
    }
    return bits;
}


enum class Start { kPopup, kProgress };
enum class Opened { kVersion, kTwoSided, kTroublePage };
enum class End { kStatus, kSuspend };

TEST_F(DetailWindowTest, WhatEndsTheWindowWhileItsDialogRunsEndsBoth) {
    struct Case {
        const char* name;
        Start start;
        Opened opened;
        End end;
    };
    const Case cases[] = {
        {"pop-up, version dialog, ready", Start::kPopup, Opened::kVersion, End::kStatus},
        {"pop-up, version dialog, suspend", Start::kPopup, Opened::kVersion, End::kSuspend},
        {"pop-up, two-sided wait, the job cancelled", Start::kPopup, Opened::kTwoSided, End::kStatus},
        {"pop-up, two-sided wait, suspend", Start::kPopup, Opened::kTwoSided, End::kSuspend},
        {"progress, version dialog, the job cancelled", Start::kProgress, Opened::kVersion, End::kStatus},
        {"progress, version dialog, suspend", Start::kProgress, Opened::kVersion, End::kSuspend},
        {"progress, two-sided wait, the job cancelled", Start::kProgress, Opened::kTwoSided, End::kStatus},
        {"progress, two-sided wait, suspend", Start::kProgress, Opened::kTwoSided, End::kSuspend},
        {"pop-up, trouble page, suspend", Start::kPopup, Opened::kTroublePage, End::kSuspend},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool popup = c.start == Start::kPopup, version = c.opened == Opened::kVersion;
        const bool trouble = c.opened == Opened::kTroublePage;
        // A pop-up reads the printer step by step: its first ready status
        // would close it. Paper out offers the trouble page, shown as a
        // notified error.
        SetNotify(12, trouble ? 1 : 0);
        Printer({trouble ? kPaperOut : kReady}, popup);
        Jobs(version || trouble ? kJob7 : kJob7TwoSided);

        auto end = [&](ModalWindow& w) {
            if (trouble) {
                EXPECT_NE(w.Control(kTroubleNext), nullptr) << "the trouble page";
            } else if (version) {
                EXPECT_NE(w.Control(kVersionProfile), nullptr) << "the version dialog";
            } else {
                EXPECT_NE(w.Control(kDoubleSidesCancel), nullptr) << "the two-sided dialog";
            }
            if (c.end == End::kSuspend) {
                PostMessageW(StatusWindow(), WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
            } else if (version && popup) {
                Advance();  // ready, no job: the pop-up closes
            } else if (version) {
                PostMessageW(StatusWindow(), WM_COMMAND, kCmdJobCancel, 0);  // no job left: it closes
            } else {
                w.Press(kDoubleSidesCancel);
                if (popup) {
                    // A read once the job is gone closes the window.
                    PumpWindowUntil(w.window, [] { return g_pDetail && g_pDetail->Meter().GetJobCount() == 0; },
                                    30000);
                    Advance();
                }
            }
        };
        Steps steps;
        if (trouble) {
            steps.push_back({ModalKind::kDialog, [this](ModalWindow& w) {
                                 Advance();
                                 EXPECT_TRUE(Until(w.window, [] { return StatusNumber() == 6; }));
                                 PostMessageW(w.window, WM_COMMAND, kItemTroubleButton, 0);
                             }});
        } else if (version) {
            steps.push_back({ModalKind::kDialog, [](ModalWindow& w) {
                                 PostMessageW(w.window, WM_SYSCOMMAND, kCmdVersionMenu, 0);
                             }});
        } else if (popup) {
            // The window hides while the job waits; the next step is the
            // two-sided dialog's.
            steps.push_back({ModalKind::kDialog, [&](ModalWindow& w) {
                                 PostMessageW(w.window, WM_USERADDJOB, 1, kJob);
                                 Advance();
                                 EXPECT_TRUE(Until(w.window, [&] { return !IsWindowVisible(w.window); }));
                             }});
        }
        steps.push_back({ModalKind::kDialog, end});
        const std::vector<BYTE> block = CallerJobBlock(kJob);
        WindowEndBound bound(45000);
        const int result = popup ? Run(kDialogPopup, steps)
                                 : Run(kDialogProgress, steps, block.data(), static_cast<DWORD>(block.size()));
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(NoStatusWindowLeft());
        EXPECT_TRUE(StatusSlotFree());
    }
}

// The status window follows job 7 of the progress library stand-in,
// handed to it by a printing application; the meter leaves the ink-save
// question to the window.
void FollowJob7(HWND window) {
    CProgressMeter& meter = g_pDetail->Meter();
    meter.SetNotice(kNoticeAutoClear, static_cast<LONG_PTR>(meter.GetAutoClearMask() & ~kWaitInkSave));
    PostMessageW(window, WM_USERADDJOB, 1, kJob);
}

// Job 7 waits; each wait dialog comes as the window takes its reason up,
// and only the button the user presses answers the printer: a dialog that
// a further notice ends is asked again, and a wait that comes while a
// dialog runs opens its own once that one has returned. The steps: the
// status window, which hands the job over, pumps until every dialog has
// been dealt with and then looks at the answers; the dialogs in turn.
TEST_F(DetailWindowTest, AWaitThatComesWhileAWaitDialogRunsIsTakenUpAfterIt) {
    // One dialog as it comes: a control of its own, what is done in it, and
    // whether its answer has reached the printer (null: it answers none).
    struct Dialog {
        int control;
        std::function<void(ModalWindow&)> act;
        std::function<bool()> answered;
    };
    struct Case {
        const char* name;
        std::string jobs;
        std::vector<Dialog> dialogs;
    };
    const auto notice = [](ModalWindow& w) { PostMessageW(w.window, WM_PROGRESSIF_WAIT, 0, kJob); };
    const auto cleared = [this](DWORD job, DWORD wait) {
        return [this, job, wait] { return (ClearedWaits(Log(), job) & wait) != 0; };
    };
    const auto savedBlackInk = [this] { return Count("job=1007 id=201 size=4 value=0xa ") > 0; };
    const Case cases[] = {
        {"a second notice while the platen-gap dialog is open",
         "[job 7]\nwait 0x84\nstate progress=1,2\nticks forever\n",
         {{kPlatenGapResume, notice, cleared(kJob, kWaitPlatenGap)},
          {kPlatenGapResume, ModalDriver::Press(kPlatenGapResume), cleared(kJob, kWaitPlatenGap)},
          {kDoubleSidesContinue, ModalDriver::Press(kDoubleSidesContinue), cleared(kJob, kWaitDoubleSides)}}},
        {"a second notice while the ink-save dialog is open",
         "[job 7]\nwait 0x24\nstate progress=1,2\nticks forever\n",
         {{kInkSaveFirst, notice, savedBlackInk},
          {kInkSaveFirst, ModalDriver::Press(kInkSaveFirst), savedBlackInk},
          {kDoubleSidesContinue, ModalDriver::Press(kDoubleSidesContinue), cleared(kJob, kWaitDoubleSides)}}},
        {"the job ends while its dialog is open, a waiting job behind it",
         std::string(kJob7TwoSided) + "[job 8]\nwait 0x80\nstate progress=1,2\nticks forever\n",
         {{kDoubleSidesCancel,
           [](ModalWindow& w) {
               SendMessageW(StatusWindow(), WM_USERADDJOB, 1, kSecondJob);
               w.Press(kDoubleSidesCancel);
           },
           nullptr},
          {kPlatenGapResume, ModalDriver::Press(kPlatenGapResume), cleared(kSecondJob, kWaitPlatenGap)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log().Clear();
        Printer({kReady}, false);
        Jobs(c.jobs);
        size_t done = 0;
        HWND previous = nullptr;
        Steps steps{{ModalKind::kDialog, [&](ModalWindow& w) {
            FollowJob7(w.window);
            EXPECT_TRUE(Until(w.window, [&] { return done == c.dialogs.size(); }, 60000)) << done << " dialogs came";
            for (const Dialog& d : c.dialogs)
                if (d.answered) {
                    EXPECT_TRUE(Until(w.window, d.answered)) << "answered by its button";
                }
            HWND notices = nullptr;
            Window().Meter().GetNoticeWnd(&notices);
            EXPECT_EQ(notices, w.window) << "the meter's notices are the window's again";
            PostMessageW(w.window, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
        }}};
        for (const Dialog& d : c.dialogs)
            steps.push_back({ModalKind::kDialog, [&](ModalWindow& w) {
                EXPECT_FALSE(IsWindow(previous)) << "the dialog before has returned";
                ASSERT_NE(w.Control(d.control), nullptr) << "dialog " << done + 1;
                if (d.answered) {
                    EXPECT_FALSE(d.answered()) << "dialog " << done + 1 << ": nothing answered before its button";
                }
                previous = w.window;
                d.act(w);
                EXPECT_TRUE(PumpWindowUntil(w.window, [&] { return !IsWindowVisible(w.window); }, 30000))
                    << "dialog " << done + 1 << " ends";
                ++done;
            }});
        WindowEndBound bound(90000);
        EXPECT_EQ(Run(kDialogDetail, steps), 0);
        EXPECT_TRUE(NoStatusWindowLeft());
    }
}

// Dispatches a window's messages (not the thread's timers, which drive the
// steps) until the thread's quit comes, which it posts again for the loops
// around it, as a loop of the thread does; false when none came within the
// bound.
bool PumpWindowUntilQuit(HWND window, DWORD bound) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < bound) {
        MSG message;
        while (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) ||
               PeekMessageW(&message, window, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(message.wParam));
                return true;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return false;
}

// The thread's quit, posted while the ink-save dialog is open, ends the
// dialog and then the window; the question stays unanswered.
TEST_F(DetailWindowTest, AQuitWhileTheInkSaveDialogIsOpenAnswersNothing) {
    Printer({kReady}, false);
    Jobs("[job 7]\nwait 0x20\nstate progress=1,2\nticks forever\n");
    WindowEndBound bound(45000);
    const int result = Run(kDialogDetail, Steps{{ModalKind::kDialog, [&](ModalWindow& w) {
                                                     FollowJob7(w.window);
                                                     ASSERT_TRUE(PumpWindowUntilQuit(w.window, 30000));
                                                     DWORD pending = 0;
                                                     EXPECT_TRUE(Window().Meter().GetWaitReason(&pending));
                                                     EXPECT_EQ(pending, kWaitInkSave) << "the question stays";
                                                 }},
                                                {ModalKind::kDialog, [&](ModalWindow& w) {
                                                     ASSERT_NE(w.Control(kInkSaveFirst), nullptr);
                                                     PostQuitMessage(5);
                                                 }}});
    MSG quit{};
    EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit is the caller's again";
    EXPECT_EQ(quit.wParam, 5u);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(NoStatusWindowLeft());
    EXPECT_EQ(Count("job=1007 id=201 "), 0) << "no answer";
}

// Vetoes the dialogs the status window would own.
LRESULT CALLBACK RefuseOwnedDialogs(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && g_pDetail && g_pDetail->m_hWnd) {
        const CREATESTRUCTW* create = reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs;
        if (create->hwndParent == g_pDetail->m_hWnd && IS_INTRESOURCE(create->lpszClass) &&
            LOWORD(reinterpret_cast<ULONG_PTR>(create->lpszClass)) == LOWORD(WC_DIALOG))
            return 1;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The printer waits for an answer to its ink-save question: when the
// dialog cannot be made, it is told to print normally. The window leaves
// that question to the meter; a meter that hands it on reaches the dialog.
TEST_F(DetailWindowTest, AnInkSaveQuestionWhoseDialogCannotBeMadeIsAnsweredPrintNormally) {
    Printer({kReady});
    Jobs("[job 7]\nwait 0x20\nstate progress=1,2\nticks forever\n");
    HHOOK hook = SetWindowsHookExW(WH_CBT, RefuseOwnedDialogs, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    const std::string answer = "job=1007 id=201 size=4 value=0xb ";  // BKSAVE + 1
    WindowEndBound bound(45000);
    const int result = Run(kDialogPopup, Steps{{ModalKind::kDialog, [&](ModalWindow& w) {
        FollowJob7(w.window);
        Advance();
        EXPECT_TRUE(Until(w.window, [&] { return Count(answer.c_str()) > 0; }));
        PostMessageW(w.window, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    }}});
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(NoStatusWindowLeft());
}

}  // namespace
