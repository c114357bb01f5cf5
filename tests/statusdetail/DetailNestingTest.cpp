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

HWND StatusWindow() { return CurrentDetail() ? CurrentDetail()->m_hWnd : nullptr; }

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
enum class Opened { kVersion, kTwoSided, kTroublePage, kErrorBox };
enum class End { kStatus, kSuspend };

const wchar_t kCommonKey[] = L"Software\\VEXOR\\QTM3\\QTMCommon";

// What the status window does once it has ended (its status channel gone,
// which only its end does) until it is destroyed: shown again, and a status
// object made after the end still there at its destruction. From the
// suspend taken by its loop on, the condition check of a status would
// leave its status number where the marker is put.
class AfterTheEnd {
public:
    static constexpr int kMarker = -7001;

    AfterTheEnd()
        : m_hook(SetWindowsHookExW(WH_CALLWNDPROC, Hook, nullptr, GetCurrentThreadId())),
          m_taken(SetWindowsHookExW(WH_GETMESSAGE, Taken, nullptr, GetCurrentThreadId())) {
        t_watch = this;
    }
    ~AfterTheEnd() {
        if (m_hook) UnhookWindowsHookEx(m_hook);
        if (m_taken) UnhookWindowsHookEx(m_taken);
        t_watch = nullptr;
    }
    AfterTheEnd(const AfterTheEnd&) = delete;
    AfterTheEnd& operator=(const AfterTheEnd&) = delete;

    bool ended = false;
    bool shownAgain = false;
    bool statusLeft = false;
    bool suspended = false;

private:
    static LRESULT CALLBACK Taken(int code, WPARAM wParam, LPARAM lParam) {
        const auto* message = reinterpret_cast<const MSG*>(lParam);
        if (code == HC_ACTION && wParam == PM_REMOVE && t_watch && CurrentDetail() && message->hwnd == CurrentDetail()->m_hWnd &&
            message->message == WM_POWERBROADCAST && message->wParam == PBT_APMSUSPEND) {
            t_watch->suspended = true;
            CDetail::s_iLastStatusNo = kMarker;
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
        AfterTheEnd* watch = t_watch;
        if (code == HC_ACTION && watch && CurrentDetail() && sent->hwnd && sent->hwnd == CurrentDetail()->m_hWnd) {
            if (CurrentDetail()->VqStatus()) watch->m_working = true;
            if (watch->m_working && !CurrentDetail()->VqStatus()) watch->ended = true;
            if (watch->ended) {
                if (sent->message == WM_SHOWWINDOW && sent->wParam) watch->shownAgain = true;
                if (sent->message == WM_WINDOWPOSCHANGING &&
                    (reinterpret_cast<const WINDOWPOS*>(sent->lParam)->flags & SWP_SHOWWINDOW))
                    watch->shownAgain = true;
                if (sent->message == WM_DESTROY && CurrentDetail()->Status()) watch->statusLeft = true;
            }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static thread_local AfterTheEnd* t_watch;
    HHOOK m_hook;
    HHOOK m_taken;
    bool m_working = false;
};
thread_local AfterTheEnd* AfterTheEnd::t_watch = nullptr;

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
        {"pop-up, the communication library's error box, suspend", Start::kPopup, Opened::kErrorBox,
         End::kSuspend},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool popup = c.start == Start::kPopup, version = c.opened == Opened::kVersion;
        const bool trouble = c.opened == Opened::kTroublePage, box = c.opened == Opened::kErrorBox;
        if (box) {
            RegSetKeyValueW(HKEY_LOCAL_MACHINE, kCommonKey, nullptr, REG_SZ, L"", sizeof(wchar_t));
            const DWORD on = 1;
            RegSetKeyValueW(HKEY_LOCAL_MACHINE, kCommonKey, L"ERR_VQAPIINUSE", REG_DWORD, &on, sizeof on);
        }
        // A pop-up reads the printer step by step: its first ready status
        // would close it. Paper out offers the trouble page, shown as a
        // notified error.
        SetNotify(12, trouble ? 1 : 0);
        Printer({trouble ? kPaperJam : kReady}, popup);
        Jobs(version || trouble ? kJob7 : kJob7TwoSided);

        auto end = [&](ModalWindow& w) {
            if (box) {
                EXPECT_EQ(w.text, String(kStringApiErrFirst + 1)) << "the error box";
            } else if (trouble) {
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
                    PumpWindowUntil(w.window, [] { return CurrentDetail() && CurrentDetail()->Meter().GetJobCount() == 0; },
                                    30000);
                    Advance();
                }
            }
        };
        Steps steps;
        if (box) {
            steps.push_back({ModalKind::kDialog, [](ModalWindow& w) {
                                 PostMessageW(w.window, WM_RESULT_DEVICEID, static_cast<WPARAM>(-1), 0);
                             }});
        } else if (trouble) {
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
        steps.push_back({box ? ModalKind::kMessageBox : ModalKind::kDialog, end});
        const std::vector<BYTE> block = CallerJobBlock(kJob);
        AfterTheEnd after;
        WindowEndBound bound(45000);
        const int result = popup ? Run(kDialogPopup, steps)
                                 : Run(kDialogProgress, steps, block.data(), static_cast<DWORD>(block.size()));
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(NoStatusWindowLeft());
        EXPECT_TRUE(StatusSlotFree());
        EXPECT_TRUE(after.ended);
        EXPECT_FALSE(after.shownAgain) << "the window stays hidden after its end";
        EXPECT_FALSE(after.statusLeft) << "no status is made after the end";
        if (c.end == End::kSuspend) {
            EXPECT_TRUE(after.suspended);
            EXPECT_EQ(CDetail::s_iLastStatusNo, AfterTheEnd::kMarker) << "no status is handled after the suspend";
        }
        if (box) RegDeleteKeyW(HKEY_LOCAL_MACHINE, kCommonKey);
    }
}

// A window class of the test's, served by the dialog manager like a
// dialog, but of another class than dialogs.
const wchar_t kPanelClass[] = L"QzscOwnedPanel";

bool RegisterPanelClass() {
    WNDCLASSW panel{};
    panel.lpfnWndProc = DefDlgProcW;
    panel.cbWndExtra = DLGWINDOWEXTRA;
    panel.hInstance = GetModuleHandleW(nullptr);
    panel.lpszClassName = kPanelClass;
    return RegisterClassW(&panel) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// The window's end ends the dialogs it owns and leaves its other owned
// windows to their own end.
TEST_F(DetailWindowTest, TheWindowsEndEndsOnlyTheDialogsItOwns) {
    ASSERT_TRUE(RegisterPanelClass());
    Printer({kReady});
    bool panelShown = false;
    WindowEndBound bound(45000);
    const int result = Run(kDialogDetail, Steps{{ModalKind::kDialog, [&](ModalWindow& w) {
        HWND panel = CreateWindowExW(0, kPanelClass, L"", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, w.window, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(panel, nullptr);
        SendMessageW(w.window, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
        panelShown = IsWindowVisible(panel) != FALSE;
    }}});
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(panelShown) << "an owned window of another class is not ended as a dialog";
    EXPECT_TRUE(NoStatusWindowLeft());
}

// The status window follows job 7 of the progress library stand-in,
// handed to it by a printing application; the meter leaves the ink-save
// question to the window.
void FollowJob7(HWND window) {
    CProgressMeter& meter = CurrentDetail()->Meter();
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
        // Any answer to its question (null: its own answer).
        std::function<bool()> anyAnswer;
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
    const auto inkSaveAnswered = [this] { return Count("job=1007 id=201 ") > 0; };
    const Case cases[] = {
        {"a second notice while the platen-gap dialog is open",
         "[job 7]\nwait 0x84\nstate progress=1,2\nticks forever\n",
         {{kPlatenGapResume, notice, cleared(kJob, kWaitPlatenGap)},
          {kPlatenGapResume, ModalDriver::Press(kPlatenGapResume), cleared(kJob, kWaitPlatenGap)},
          {kDoubleSidesContinue, ModalDriver::Press(kDoubleSidesContinue), cleared(kJob, kWaitDoubleSides)}}},
        {"a second notice while the ink-save dialog is open",
         "[job 7]\nwait 0x24\nstate progress=1,2\nticks forever\n",
         {{kInkSaveFirst, notice, savedBlackInk, inkSaveAnswered},
          {kInkSaveFirst, ModalDriver::Press(kInkSaveFirst), savedBlackInk, inkSaveAnswered},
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
                if (d.anyAnswer) {
                    // Two passes of the meter's wait loop, each of which sends
                    // a command set for the job, while the dialog is open.
                    const int passes = Lines({"VXMA_TestJob", "job=1007"});
                    EXPECT_TRUE(PumpWindowUntil(
                        w.window, [&] { return Lines({"VXMA_TestJob", "job=1007"}) >= passes + 2; }, 30000));
                }
                if (d.answered) {
                    EXPECT_FALSE(d.anyAnswer ? d.anyAnswer() : d.answered())
                        << "dialog " << done + 1 << ": nothing answered before its button";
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
    if (code == HCBT_CREATEWND && CurrentDetail() && CurrentDetail()->m_hWnd) {
        const CREATESTRUCTW* create = reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs;
        if (create->hwndParent == CurrentDetail()->m_hWnd && IS_INTRESOURCE(create->lpszClass) &&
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
