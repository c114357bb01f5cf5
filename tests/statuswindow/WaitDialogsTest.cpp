// The print-wait dialogs over a job of the progress library stand-in that
// waits for the user: each takes the meter's notices over while it is
// open, is driven by the notices and by its buttons, and hands the
// notices back to the status window when it ends.
#include <algorithm>
#include <functional>
#include <vector>

#include "ConfigPrinter.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "statuswindow/WaitDialogs.h"
#include "tests/common/modal/ModalDriver.h"

namespace {

// WaitingJob writes its EnableProgress value under this key before the meter is initialized and
// deletes the value again afterwards, so the key is machine-wide state that has to be writable for
// these tests.
const wchar_t kDebugKey[] = L"Software\\Vexor\\QTM3\\Debug";
// The number also stands as literal text in the script that WaitingJob::Start writes, "[job 7]",
// so the two have to change together.
constexpr DWORD kJob = 7;

// The status window the dialogs stand in front of: it records what they
// send and post to it.
class StatusWindow {
public:
    // Keeps the raw parameters, since the tests tell messages apart by lParam: a dialog's window
    // handle, 0, or the marker 77.
    struct Received {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    StatusWindow() {
        WNDCLASSW type{};
        type.lpfnWndProc = Proc;
        type.hInstance = GetModuleHandleW(nullptr);
        type.lpszClassName = L"QzTestStatusWindow";
        // The class stays registered when the window goes. Each test builds a new StatusWindow, so
        // from the second one on this call fails because the name exists, and the window is
        // created from the earlier registration; the result is therefore not checked.
        RegisterClassW(&type);
        m_window = CreateWindowExW(0, L"QzTestStatusWindow", L"status", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30,
                                   300, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        // Set after the window is created, so messages that arrive during creation are not
        // recorded.
        s_current = this;
    }
    ~StatusWindow() {
        // Cleared before the window is destroyed, so that Proc no longer reaches into this object
        // for messages sent during the destruction.
        s_current = nullptr;
        DestroyWindow(m_window);
    }
    HWND window() const { return m_window; }
    // The messages of one kind it received, in order.
    std::vector<Received> Of(UINT message) const {
        std::vector<Received> found;
        for (const Received& r : m_received)
            if (r.message == message) found.push_back(r);
        return found;
    }
    void Clear() { m_received.clear(); }

private:
    // A window procedure has no object of its own, so it finds the recorder through s_current.
    // Only the two wait messages are kept; these too go on to the default handling, so recording
    // does not change what the sender gets back.
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (s_current && (message == WM_USERWAITDLG || message == WM_PROGRESSIF_WAIT))
            s_current->m_received.push_back({message, wParam, lParam});
        return DefWindowProcW(window, message, wParam, lParam);
    }
    // One pointer serves the whole window class, so only one StatusWindow may exist at a time; a
    // second would take over the recording from the first.
    static inline StatusWindow* s_current = nullptr;
    HWND m_window = nullptr;
    std::vector<Received> m_received;
};

// A job of the config printer that waits with a reason; the meter follows
// it, and the status window has the meter's notices.
class WaitingJob {
public:
    // Only prepares the surroundings: the registry value here, the script variable through
    // m_variable. The script itself is written and the meter started in Start, which a test has to
    // call before it uses the meter.
    explicit WaitingJob(HWND statusWindow) : m_status(statusWindow) {
        const DWORD on = 1;
        RegSetKeyValueW(HKEY_LOCAL_MACHINE, kDebugKey, L"EnableProgress", REG_DWORD, &on, sizeof on);
    }
    // The meter is ended first, while the setting and the script it was started with still exist.
    // The environment variable goes last, when the members are destroyed after this body.
    ~WaitingJob() {
        meter.Destroy();
        RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kDebugKey, L"EnableProgress");
        DeleteFileW(m_script.c_str());
    }
    // The meter follows the job until it waits with the reason (0: a job
    // that does not wait; the meter then has no reason pending).
    bool Start(DWORD reason) {
        // Written before the meter is initialized, so the script is complete by the time the job
        // is added. The reason goes in as a decimal number, and for a job without a wait the line
        // reads "wait 0".
        WriteBytes(m_script, "[job 7]\nwait " + std::to_string(reason) + "\nstate progress=1,2\nticks forever\n");
        if (meter.Initialize(ConfigPrinter::kPrinter, L"FILE:") != 1) return false;
        // The status window gets the notices before the job is added. It is thus the receiver that
        // each dialog finds when it opens, and the one the tests expect to see again afterwards.
        meter.SetNotice(kNoticeWindow, reinterpret_cast<LONG_PTR>(m_status));
        if (meter.AddPMJob(kJob, 1) != 1) return false;
        // With no reason to wait for, it returns without pumping any messages.
        if (!reason) return true;
        // Messages have to be pumped while waiting. The call succeeding is not enough: the pending
        // reason must also be the one asked for, so a test never opens its dialog over some other
        // wait.
        return PumpUntil([&] {
            DWORD pending = 0;
            return meter.GetWaitReason(&pending) && pending == reason;
        });
    }
    // Asks the meter itself who receives its notices, so the tests check the real hand-over and
    // not only what a dialog says about it. It gives null if the meter stores no window.
    HWND Notices() {
        HWND notice = nullptr;
        meter.GetNoticeWnd(&notice);
        return notice;
    }

    CProgressMeter meter;

private:
    HWND m_status;
    std::wstring m_script = TempFolder() + L"qzsw-progress.pms";
    // Has to stay below m_script: members are initialized in the order of their declaration, and
    // this one takes the finished path.
    ScopedVariable m_variable{L"QZ_PROGRESS_SCRIPT", m_script};
};

class WaitDialogsTest : public StatusWindowTest {
protected:
    // Runs a dialog while the driver acts on it; the dialog's result.
    template <class Run>
    INT_PTR Driven(ModalDriver::Step step, Run run) {
        ModalDriver driver;
        // The expectation is set before run() because run() blocks in the dialog's modal loop; the
        // step is carried out from inside that loop. A step that never came shows up afterwards,
        // when Done() is false.
        driver.Expect(ModalKind::kDialog, std::move(step));
        const INT_PTR result = run();
        EXPECT_TRUE(driver.Done()) << driver.Report();
        return result;
    }
    const wchar_t* Printer() const { return ConfigPrinter::kPrinter; }

    // Built anew for each test, but shared by all cases within one, which is why the cases clear
    // it before they count messages.
    StatusWindow m_status;
};

// Makes a step that posts a message to the open dialog, with wParam 0. Posting lets the step
// return first; the dialog then takes the message from its own loop, as it would a notice that
// comes while it is open.
const auto post = [](UINT message, LPARAM lParam = 0) {
    return [message, lParam](ModalWindow& window) { PostMessageW(window.window, message, 0, lParam); };
};

TEST_F(WaitDialogsTest, TwoSidedPrintingByItsButtonsAndNotices) {
    struct Case {
        const char* name;
        ModalDriver::Step step;
        INT_PTR result;
        size_t forwarded;  // wait notices handed on to the status window
    };
    // The 77 is only a marker in lParam. It lets the forwarded notice be told from wait notices
    // that the job itself caused.
    const Case cases[] = {
        {"continue", ModalDriver::Press(kDoubleSidesContinue), kWaitContinue, 0},
        {"the job went on", post(WM_PROGRESSIF_STATUS), kWaitEnded, 0},
        {"a further wait", post(WM_PROGRESSIF_WAIT, 77), kWaitPending, 1},
        {"the status window's error", post(WM_USERWAITERROR), kWaitEnded, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaitingJob job(m_status.window());
        ASSERT_TRUE(job.Start(kWaitDoubleSides));
        // Start pumps messages while the status window has the notices, so some may be recorded
        // already. They are dropped here so that the counts below cover the dialog alone.
        m_status.Clear();
        CDoubleSidesDlg dialog(m_status.window());
        // Kept outside the step because the handle is compared with the registration message after
        // the dialog has closed.
        HWND shown = nullptr;
        const INT_PTR result = Driven(
            [&](ModalWindow& window) {
                // All these checks run while the dialog is open; the step that ends it comes last,
                // since none of them would hold afterwards.
                shown = window.window;
                EXPECT_TRUE(dialog.IsRegistered());
                EXPECT_EQ(job.Notices(), window.window) << "the dialog has the notices";
                EXPECT_FALSE(IsWindowEnabled(m_status.window())) << "the status window waits";
                EXPECT_EQ(TextOf(dialog.TextBox()), String(kStringDoubleSides));
                EXPECT_EQ(dialog.TextBox(), GetDlgItem(window.window, kDoubleSidesText));
                EXPECT_FALSE(dialog.IsRightToLeft());
                c.step(window);
            },
            [&] { return dialog.Run(kWaitDoubleSides, &job.meter, 1, Printer(), kJob); });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(job.Notices(), m_status.window()) << "handed back";
        EXPECT_TRUE(IsWindowEnabled(m_status.window()));
        const auto registered = m_status.Of(WM_USERWAITDLG);
        // Exactly two messages make up one dialog's life: the first carries its window handle, the
        // second 0 to take the registration back.
        ASSERT_EQ(registered.size(), 2u);
        EXPECT_EQ(registered[0].lParam, reinterpret_cast<LPARAM>(shown));
        EXPECT_EQ(registered[1].lParam, 0);
        EXPECT_FALSE(dialog.IsRegistered());
        // The condition is never true and the time is 0, so this only lets messages still queued
        // for the status window be delivered before they are counted.
        PumpUntil([] { return false; }, 0);
        const auto forwarded = m_status.Of(WM_PROGRESSIF_WAIT);
        // Counts the marked notices only. In the "a further wait" case there must be one with
        // lParam 77, however many unmarked ones stand beside it.
        ASSERT_EQ(std::count_if(forwarded.begin(), forwarded.end(), [](const auto& r) { return r.lParam == 77; }),
                  static_cast<long>(c.forwarded));
    }
}

// The thread's quit, which the caller's loop is to get, cuts each dialog
// short: it hands the notices back and ends pending, answering nothing.
TEST_F(WaitDialogsTest, TheThreadsQuitCutsEachDialogShort) {
    struct Case {
        const char* name;
        DWORD reason;
        // The three dialogs take the meter and the reason in different places, the ink-save dialog
        // in its constructor and the others in the call that runs them, so each case wraps its own
        // construction and run.
        std::function<INT_PTR(CProgressMeter&)> run;
        INT_PTR result;
    };
    const HWND status = m_status.window();
    const Case cases[] = {
        {"two-sided", kWaitDoubleSides,
         [&](CProgressMeter& meter) {
             CDoubleSidesDlg dialog(status);
             return dialog.Run(kWaitDoubleSides, &meter, 1, Printer(), kJob);
         },
         kWaitPending},
        {"ink-save", kWaitInkSave,
         [&](CProgressMeter& meter) {
             CInkSaveDlg dialog(status, &meter);
             return dialog.DoModal();
         },
         kWaitPending},
        {"platen gap", kWaitPlatenGap,
         [&](CProgressMeter& meter) {
             CPGapDlg dialog(status);
             return dialog.DoModal(kWaitPlatenGap, &meter, 1, Printer(), kJob);
         },
         kWaitPending},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaitingJob job(status);
        ASSERT_TRUE(job.Start(c.reason));
        // The exit code 5 is arbitrary but not 0, so the check below can tell that the same quit
        // came through with its code.
        EXPECT_EQ(Driven([](ModalWindow&) { PostQuitMessage(5); }, [&] { return c.run(job.meter); }), c.result);
        EXPECT_EQ(job.Notices(), status) << "handed back";
        MSG message{};
        // A modal loop that takes the quit has to post it again for the caller, and this proves
        // that it did. Removing it matters too: left in the queue, it would cut the next case's
        // dialog short before its own step.
        ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
        EXPECT_EQ(message.wParam, 5u);
    }
}

TEST_F(WaitDialogsTest, TwoSidedCancelWaitsForTheJobToGo) {
    WaitingJob job(m_status.window());
    ASSERT_TRUE(job.Start(kWaitDoubleSides));
    // Start may have left entries in the log; from here on they come from the dialog's run.
    Log().Clear();
    CDoubleSidesDlg dialog(m_status.window());
    const INT_PTR result = Driven(
        [&](ModalWindow& window) {
            // Clicked at once, to see the dialog right after it.
            SendMessageW(window.Control(kDoubleSidesCancel), BM_CLICK, 0, 0);
            // Both buttons are disabled by the click itself, so neither a second cancel nor a
            // continue can follow while the job is being deleted.
            EXPECT_FALSE(IsWindowEnabled(window.Control(kDoubleSidesCancel)));
            EXPECT_FALSE(IsWindowEnabled(window.Control(kDoubleSidesContinue)));
            EXPECT_TRUE(IsWindow(window.window)) << "open until the meter tells";
        },
        [&] { return dialog.Run(kWaitDoubleSides, &job.meter, 1, Printer(), kJob); });
    // The step posts no notice of its own. The dialog ends here because the meter reports on the
    // job after the cancel.
    EXPECT_EQ(result, kWaitEnded);
    // The reason is set and the job deleted once each; a repeated request would make either count
    // 2.
    EXPECT_EQ(Count("id=202 size=4 value=0xffff0000"), 1) << "the two-sided dialog's reason";
    EXPECT_EQ(Count("id=201 size=4 value=0x3"), 1) << "the job deleted";
    EXPECT_EQ(job.Notices(), m_status.window());
}

// No driver is used here: Run has to return without opening a dialog, as nothing would press a
// button in it.
TEST_F(WaitDialogsTest, TwoSidedEndsAtOnceWithoutItsWait) {
    struct Case {
        const char* name;
        DWORD jobWaits;   // the meter's pending reason (0: none)
        DWORD runReason;  // the reason the dispatch gives
        bool meter, printer, jobId;
        INT_PTR result;
    };
    // Missing arguments give a different result from a missing wait. With jobWaits 0 and
    // everything passed, the result is kWaitEnded; take away the meter, the printer or the job
    // number and it is kWaitContinue, although no reason is pending there either.
    const Case cases[] = {
        {"the last sides done", kWaitDoubleSides, kWaitDoubleSidesEnd, true, true, true, kWaitContinue},
        {"no reason pending", 0, kWaitDoubleSides, true, true, true, kWaitEnded},
        {"another reason pending", kWaitInkSave, kWaitDoubleSides, true, true, true, kWaitContinue},
        {"no meter", 0, kWaitDoubleSides, false, true, true, kWaitContinue},
        {"no printer", 0, kWaitDoubleSides, true, false, true, kWaitContinue},
        {"no job", 0, kWaitDoubleSides, true, true, false, kWaitContinue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaitingJob job(m_status.window());
        ASSERT_TRUE(job.Start(c.jobWaits));
        m_status.Clear();
        CDoubleSidesDlg dialog(m_status.window());
        // The three flags turn into the empty forms of the arguments: a null meter, an empty
        // printer name and job number 0.
        EXPECT_EQ(dialog.Run(c.runReason, c.meter ? &job.meter : nullptr, 1, c.printer ? Printer() : L"",
                             c.jobId ? kJob : 0),
                  c.result);
        EXPECT_EQ(job.Notices(), m_status.window());
        // A message that takes a registration back is allowed, with lParam 0; one that carries a
        // window handle is not.
        for (const auto& r : m_status.Of(WM_USERWAITDLG)) EXPECT_EQ(r.lParam, 0) << "never registered";
    }
}

TEST_F(WaitDialogsTest, TheHiddenStatusWindowFollowsTheTwoSidedDialog) {
    WaitingJob job(m_status.window());
    ASSERT_TRUE(job.Start(kWaitDoubleSides));
    RECT status{};
    GetWindowRect(m_status.window(), &status);
    CDoubleSidesDlg dialog(m_status.window());
    Driven(
        [&](ModalWindow& window) {
            RECT placed{};
            GetWindowRect(window.window, &placed);
            EXPECT_EQ(placed.left, status.left) << "at the status window's corner";
            EXPECT_EQ(placed.top, status.top);
            // The status window follows the dialog only in this hidden state, so it is hidden
            // before the dialog is moved.
            ShowWindow(m_status.window(), SW_HIDE);
            // The move is reported to the dialog within this call, so the status window's new
            // place can be read right after it without pumping messages.
            SetWindowPos(window.window, nullptr, 120, 90, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            // The status window's outer corner goes to the corner of the dialog's client area, not
            // to 120, 90, which is the corner of the dialog's frame. The client origin is
            // therefore converted to screen coordinates for the comparison.
            POINT client{0, 0};
            ClientToScreen(window.window, &client);
            RECT moved{};
            GetWindowRect(m_status.window(), &moved);
            EXPECT_EQ(moved.left, client.x);
            EXPECT_EQ(moved.top, client.y);
            window.Press(kDoubleSidesContinue);
        },
        [&] { return dialog.Run(kWaitDoubleSides, &job.meter, 1, Printer(), kJob); });
    ShowWindow(m_status.window(), SW_SHOW);
}

// At the status window's corner, moved back so that it ends at the full
// screen's right edge and at its bottom below the caption when it would
// pass them.
TEST_F(WaitDialogsTest, TheTwoSidedDialogStaysWithinTheFullScreen) {
    const int right = GetSystemMetrics(SM_CXFULLSCREEN);
    // SM_CYFULLSCREEN is the height of a full-screen window's client area, without its caption, so
    // the caption is added to get the lower limit.
    const int bottom = GetSystemMetrics(SM_CYFULLSCREEN) + GetSystemMetrics(SM_CYCAPTION);
    const struct {
        const char* name;
        int x, y;            // the status window's corner
        // Each direction is corrected by itself, so a dialog may be moved back along one axis and
        // keep the status window's coordinate on the other.
        bool left, up;       // the dialog moved back from it
    } cases[] = {
        {"within the screen", 40, 30, false, false},
        {"past the right edge", right - 10, 30, true, false},
        {"past the bottom", 40, bottom - 10, false, true},
        {"past both", right - 10, bottom - 10, true, true},
    };
    RECT saved{};
    GetWindowRect(m_status.window(), &saved);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetWindowPos(m_status.window(), nullptr, c.x, c.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        RECT status{};
        GetWindowRect(m_status.window(), &status);
        // Makes sure the window really stands where the case wants it, since the expected places
        // below are worked out from c.x and c.y.
        ASSERT_EQ(status.left, c.x);
        ASSERT_EQ(status.top, c.y);
        WaitingJob job(m_status.window());
        ASSERT_TRUE(job.Start(kWaitDoubleSides));
        CDoubleSidesDlg dialog(m_status.window());
        Driven(
            [&](ModalWindow& window) {
                RECT placed{};
                GetWindowRect(window.window, &placed);
                const int width = placed.right - placed.left, height = placed.bottom - placed.top;
                // With right at 1920, the second case puts the status window at 1910. A dialog 400
                // wide would end at 2310, so it is expected at 1920 - 400 = 1520. Without the
                // correction it stays at c.x. The vertical check works the same way with bottom
                // and the height.
                EXPECT_EQ(placed.left, c.left ? right - width : c.x);
                EXPECT_EQ(placed.top, c.up ? bottom - height : c.y);
                window.Press(kDoubleSidesContinue);
            },
            [&] { return dialog.Run(kWaitDoubleSides, &job.meter, 1, Printer(), kJob); });
    }
    SetWindowPos(m_status.window(), nullptr, saved.left, saved.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A dialog whose window reads right to left.
class RightToLeftDoubleSides : public CDoubleSidesDlg {
public:
    using CDoubleSidesDlg::CDoubleSidesDlg;
    // The window exists by now, and the style is added before the base class runs, so its set-up
    // already finds a right-to-left dialog. The other extended styles are kept.
    BOOL OnInitDialog() override {
        SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE) | WS_EX_RTLREADING);
        return CDoubleSidesDlg::OnInitDialog();
    }
};

TEST_F(WaitDialogsTest, ARightToLeftTextBoxReplacesTheTemplates) {
    WaitingJob job(m_status.window());
    ASSERT_TRUE(job.Start(kWaitDoubleSides));
    RightToLeftDoubleSides dialog(m_status.window());
    Driven(
        [&](ModalWindow& window) {
            ASSERT_TRUE(dialog.IsRightToLeft());
            // TextBox() gives the box in use, here the replacement; the template's own box is
            // still there under its old identifier, only hidden.
            HWND box = dialog.TextBox(), original = GetDlgItem(window.window, kDoubleSidesText);
            EXPECT_EQ(GetDlgCtrlID(box), kDoubleSidesReplacement);
            EXPECT_FALSE(IsWindowVisible(original));
            EXPECT_TRUE(GetWindowLongPtrW(box, GWL_EXSTYLE) & WS_EX_RTLREADING);
            RECT dialogClient{}, boxClient{}, originalClient{};
            GetClientRect(window.window, &dialogClient);
            GetClientRect(original, &originalClient);
            GetClientRect(box, &boxClient);
            EXPECT_EQ(boxClient.right, originalClient.right);
            const POINT at = ItemAt(window.window, kDoubleSidesReplacement);
            EXPECT_EQ(at.y, 150);
            // The replacement keeps the original's width and is centred in the dialog: a client
            // width of 400 and a box of 300 give (400 - 300) / 2 = 50. Its top is fixed at 150.
            EXPECT_EQ(at.x, (dialogClient.right - originalClient.right) / 2);
            EXPECT_EQ(TextOf(box), String(kStringDoubleSides));
            window.Press(kDoubleSidesContinue);
        },
        [&] { return dialog.Run(kWaitDoubleSides, &job.meter, 1, Printer(), kJob); });
}

TEST_F(WaitDialogsTest, InkSavingAnswersByButtonOrEnd) {
    struct Case {
        const char* name;
        ModalDriver::Step step;
        INT_PTR result;
        size_t forwarded;
    };
    // A button's result is its distance from kInkSaveFirst: 0, 1 or 2. Closing the dialog and the
    // job going on both count as 1, the same as printing normally, so black ink is saved only when
    // the user chose it. A further wait gives kWaitPending and is handed on.
    const Case cases[] = {
        {"save black ink", ModalDriver::Press(kInkSaveFirst), 0, 0},
        {"print normally", ModalDriver::Press(kInkSaveFirst + 1), 1, 0},
        {"print normally, ask no more", ModalDriver::Press(kInkSaveFirst + 2), 2, 0},
        {"closed", post(WM_CLOSE), 1, 0},
        {"the job went on", post(WM_PROGRESSIF_STATUS), 1, 0},
        {"a further wait", post(WM_PROGRESSIF_WAIT, 77), kWaitPending, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaitingJob job(m_status.window());
        ASSERT_TRUE(job.Start(kWaitInkSave));
        m_status.Clear();
        CInkSaveDlg dialog(m_status.window(), &job.meter);
        const INT_PTR result = Driven(
            [&](ModalWindow& window) {
                EXPECT_EQ(job.Notices(), window.window);
                EXPECT_EQ(ItemText(window.window, kInkSaveText), String(kStringInkSaveText));
                // The strings are numbered in a row after the dialog's text, so button i has
                // string kStringInkSaveText + 1 + i; the last button, i = 2, has the one 3 after
                // the text.
                for (int i = 0; i < 3; ++i)
                    EXPECT_EQ(ItemText(window.window, kInkSaveFirst + i), String(kStringInkSaveText + 1 + i));
                c.step(window);
            },
            [&] { return dialog.DoModal(); });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(job.Notices(), m_status.window());
        PumpUntil([] { return false; }, 0);
        const auto forwarded = m_status.Of(WM_PROGRESSIF_WAIT);
        EXPECT_EQ(std::count_if(forwarded.begin(), forwarded.end(), [](const auto& r) { return r.lParam == 77; }),
                  static_cast<long>(c.forwarded));
    }
    // Without a pending reason it ends at once.
    WaitingJob idle(m_status.window());
    ASSERT_TRUE(idle.Start(0));
    CInkSaveDlg dialog(m_status.window(), &idle.meter);
    // No driver stands by, so this returns only if no dialog opens. The answer is again 1, to
    // print normally.
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_EQ(idle.Notices(), m_status.window());
}

TEST_F(WaitDialogsTest, ThePlatenGapLever) {
    struct Case {
        const char* name;
        DWORD reason;
        ModalDriver::Step step;
        INT_PTR result;
        bool cancelled;
        size_t forwarded;
    };
    // Both reasons open the same dialog with a different picture. Only the stop button cancels the
    // job; when the job goes on by itself the result is also kWaitEnded, but no deletion is
    // expected.
    const Case cases[] = {
        {"resumed", kWaitPlatenGap, ModalDriver::Press(kPlatenGapResume), kWaitContinue, false, 0},
        {"stopped", kWaitPlatenGapWide, ModalDriver::Press(kPlatenGapStop), kWaitEnded, true, 0},
        {"the job went on", kWaitPlatenGap, post(WM_PROGRESSIF_STATUS), kWaitEnded, false, 0},
        {"a further wait", kWaitPlatenGapWide, post(WM_PROGRESSIF_WAIT, 77), kWaitPending, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaitingJob job(m_status.window());
        ASSERT_TRUE(job.Start(c.reason));
        m_status.Clear();
        Log().Clear();
        CPGapDlg dialog(m_status.window());
        const INT_PTR result = Driven(
            [&](ModalWindow& window) {
                const bool wide = c.reason == kWaitPlatenGapWide;
                EXPECT_EQ(dialog.Picture().m_nBitmapId, wide ? kBitmapPlatenGapWide : kBitmapPlatenGap);
                // The text is compared only for the wide gap; for the other reason the picture
                // alone is checked.
                if (wide) {
                    EXPECT_EQ(ItemText(window.window, kPlatenGapText), String(kStringPlatenGapWide));
                }
                EXPECT_TRUE(Shown(window.window, kPlatenGapPicture));
                c.step(window);
            },
            [&] { return dialog.DoModal(c.reason, &job.meter, 1, Printer(), kJob); });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(job.Notices(), m_status.window());
        if (c.cancelled) {
            // The deletion may reach the log only after the dialog has returned, so it is awaited
            // while messages are pumped, not checked once.
            EXPECT_TRUE(PumpUntil([&] { return Count("id=201 size=4 value=0x3") == 1; })) << Log().Text();
            EXPECT_EQ(Count("id=202 size=4 value=0x70000"), 1) << "the lever's reason";
        }
        PumpUntil([] { return false; }, 0);
        const auto forwarded = m_status.Of(WM_PROGRESSIF_WAIT);
        EXPECT_EQ(std::count_if(forwarded.begin(), forwarded.end(), [](const auto& r) { return r.lParam == 77; }),
                  static_cast<long>(c.forwarded));
    }
    CPGapDlg none(m_status.window());
    EXPECT_EQ(none.DoModal(kWaitPlatenGap, nullptr, 1, Printer(), kJob), kWaitContinue);
    // The pointer value 1 is no real meter and would crash if used. The test thus shows that job
    // number 0 is turned away before the meter is touched.
    EXPECT_EQ(none.DoModal(kWaitPlatenGap, reinterpret_cast<CProgressMeter*>(1), 1, Printer(), 0), kWaitContinue);
}

}  // namespace
