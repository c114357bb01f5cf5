// The dialog framework: both runs over a table of cases, the routing of
// messages to the object, the font repair of double-byte systems and the
// two text operations.
#include <gtest/gtest.h>

#include <process.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <type_traits>
#include <string>
#include <vector>

#include "StatusUiTestIds.h"
#include "statusui/DialogBase.h"

namespace {

// With a null name this yields the executable's own module, where the test templates are looked
// up, and it takes no reference that would have to be released.
HMODULE ThisModule() { return GetModuleHandleW(nullptr); }

// A dialog that posts itself WM_APP once initialised, runs the test's
// check there and ends with its result (EndDialog, or a modeless run's
// own end).
template <class Base>
class ScriptedDialog : public Base {
public:
    explicit ScriptedDialog(UINT templateId) : Base(templateId) { this->m_hModule = ThisModule(); }

    // Its return value becomes the result of the run; left empty, the run ends with 1.
    std::function<INT_PTR(HWND)> onRun;
    // Messages in the order in which DialogProc got them; an empty list after a run means the
    // object was never reached.
    std::vector<UINT> messages;
    int preInitCalls = 0;
    bool preInitSawWindow = false;
    // Stays false when the dialog has no owner.
    bool ownerDisabledDuringRun = false;
    RECT frame{};
    LONG_PTR userSlot = 0;

    void PreInitDialog(HWND window, WPARAM, LPARAM) override {
        ++preInitCalls;
        // True when m_hWnd was already set to this window and DialogProc had not yet seen a
        // message.
        preInitSawWindow = this->m_hWnd == window && messages.empty();
    }
    INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
        messages.push_back(message);
        if (message == WM_INITDIALOG) {
            // Posted rather than sent, so the check runs from the loop of the run, after the
            // handling of WM_INITDIALOG has returned.
            PostMessageW(window, WM_APP, 0, 0);
            return TRUE;
        }
        if (message == WM_APP) {
            GetWindowRect(window, &frame);
            // Read while the run is on, because the tests compare it only after the window is
            // gone.
            userSlot = GetWindowLongPtrW(window, DWLP_USER);
            ownerDisabledDuringRun = this->m_hWndOwner && !IsWindowEnabled(this->m_hWndOwner);
            // A check may start another dialog here; its DoModal then runs to its end inside this
            // handler, before this dialog ends.
            INT_PTR result = onRun ? onRun(window) : 1;
            // The branch not taken is discarded at compile time, so a base without EndRun still
            // compiles. Ending a modeless run takes EndRun, as EndDialog belongs to the system's
            // own modal loop.
            if constexpr (std::is_base_of_v<CModelessDialog, ScriptedDialog>)
                this->EndRun(result);
            else
                EndDialog(window, result);
            return TRUE;
        }
        return Base::DialogProc(window, message, wParam, lParam);
    }
};

using ModalDialog = ScriptedDialog<CDialogBase>;
using ModelessDialog = ScriptedDialog<CModelessDialog>;

// A popup that is never shown, serving as a dialog's owner. It is destroyed with the object, so it
// has to outlive the dialog it owns.
class OwnerWindow {
public:
    OwnerWindow() {
        m_window = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, ThisModule(), nullptr);
    }
    ~OwnerWindow() {
        // The "owner that is gone" case destroys the window early, hence the test before
        // destroying it here.
        if (IsWindow(m_window)) DestroyWindow(m_window);
    }
    // Still returns the old handle value after the window has been destroyed, which the "gone"
    // case depends on.
    HWND get() const { return m_window; }

private:
    HWND m_window;
};

enum class OwnerKind { None, Enabled, Disabled, Gone };

struct RunCase {
    const char* name;
    UINT templateId;
    OwnerKind owner;
    bool moduleFromCurrent;   // the object's module is null, the current resource module set
    // Both the object's module and the current resource module are null.
    bool noModuleAnywhere;
    INT_PTR expected;         // -1: the run fails
};

// The 42 differs from the script's default of 1, so it proves that the value from onRun came
// through. Failing rows with an enabled owner also check that the owner is left enabled.
const RunCase kRunCases[] = {
    {"a dialog that ends with 42", IDD_TEST_PLAIN, OwnerKind::None, false, false, 42},
    {"no template id", 0, OwnerKind::Enabled, false, false, -1},
    {"a template that does not exist", 999, OwnerKind::Enabled, false, false, -1},
    {"a control that cannot be made", IDD_TEST_BROKEN, OwnerKind::Enabled, false, false, -1},
    {"an enabled owner", IDD_TEST_PLAIN, OwnerKind::Enabled, false, false, 42},
    {"a disabled owner", IDD_TEST_PLAIN, OwnerKind::Disabled, false, false, 42},
    {"an owner that is gone", IDD_TEST_PLAIN, OwnerKind::Gone, false, false, -1},
    {"the current resource module", IDD_TEST_PLAIN, OwnerKind::None, true, false, 42},
    {"no module anywhere", IDD_TEST_PLAIN, OwnerKind::Enabled, false, true, -1},
};

// Runs the table for one kind of dialog. The flag changes just the expectation for an owner that
// is gone, where the modal and the modeless run report failure differently.
template <class Dialog>
void RunTable(bool modeless) {
    for (const RunCase& c : kRunCases) {
        SCOPED_TRACE(c.name);
        // Declared before the dialog, so it is destroyed after it.
        OwnerWindow owner;
        Dialog dialog(c.templateId);
        dialog.onRun = [](HWND) { return INT_PTR(42); };
        if (c.owner != OwnerKind::None) dialog.m_hWndOwner = owner.get();
        if (c.owner == OwnerKind::Disabled) EnableWindow(owner.get(), FALSE);
        // The dialog keeps the handle, which now names no window.
        if (c.owner == OwnerKind::Gone) DestroyWindow(owner.get());
        // The current resource module is shared state, so it is saved here and put back right
        // after the run, before the results are checked.
        HMODULE savedCurrent = CRefString::GetResourceModule();
        if (c.moduleFromCurrent || c.noModuleAnywhere) dialog.m_hModule = nullptr;
        // In the ordinary rows the current module is null, so those runs can succeed only through
        // the object's own module.
        CRefString::SetResourceModule(c.moduleFromCurrent ? ThisModule() : nullptr);

        INT_PTR result = dialog.DoModal();
        CRefString::SetResourceModule(savedCurrent);

        if (c.owner == OwnerKind::Gone && !modeless) {
            // The platform refuses a modal dialog of an owner that is gone.
            EXPECT_LE(result, 0);
        } else {
            // A modeless run does its own check of the owner and must give exactly -1, where the
            // modal one may give 0 or less.
            EXPECT_EQ(result, c.expected);
        }
        const bool ran = c.expected != -1;
        // A failed run must not have reached DialogProc at all, not even in the row where the
        // template exists but one of its controls cannot be made.
        EXPECT_EQ(!dialog.messages.empty(), ran);
        if (ran) {
            // Nothing reached the object before its initialisation began.
            EXPECT_EQ(dialog.preInitCalls, 1);
            EXPECT_TRUE(dialog.preInitSawWindow);
            // The window's user slot holds the address of the object, which is how messages find
            // their way to it.
            EXPECT_EQ(dialog.userSlot, reinterpret_cast<LONG_PTR>(&dialog));
            // The object must still be attached to its window while that is being destroyed.
            EXPECT_NE(std::find(dialog.messages.begin(), dialog.messages.end(), static_cast<UINT>(WM_DESTROY)),
                      dialog.messages.end());
            // Centred on the primary screen.
            const int width = dialog.frame.right - dialog.frame.left, height = dialog.frame.bottom - dialog.frame.top;
            // Both sides use integer division: a screen of 1920 and a dialog 301 wide give (1920 -
            // 301) / 2 = 809. Rows with an owner expect the same place, so the owner's position
            // must not count.
            EXPECT_EQ(dialog.frame.left, (GetSystemMetrics(SM_CXSCREEN) - width) / 2);
            EXPECT_EQ(dialog.frame.top, (GetSystemMetrics(SM_CYSCREEN) - height) / 2);
        }
        if (c.moduleFromCurrent) {
            // The module found as the fallback is also stored in the object, not just used for the
            // run.
            EXPECT_EQ(dialog.m_hModule, ThisModule());
        }
        if (c.owner == OwnerKind::Enabled) {
            // Checked for failing rows too: a run that disabled its owner and then failed must
            // have enabled it again.
            EXPECT_TRUE(IsWindowEnabled(owner.get()));
            if (ran) {
                EXPECT_TRUE(dialog.ownerDisabledDuringRun);
            }
        }
        if (c.owner == OwnerKind::Disabled) {
            // The run restores the state it found, so an owner that was disabled beforehand must
            // not come back enabled.
            EXPECT_FALSE(IsWindowEnabled(owner.get()));
            if (ran) {
                EXPECT_TRUE(dialog.ownerDisabledDuringRun);
            }
        }
    }
}

TEST(DialogRun, ModalCases) { RunTable<ModalDialog>(false); }
TEST(DialogRun, ModelessCases) { RunTable<ModelessDialog>(true); }

// The modeless loop serves every window of the thread: an inner run ends
// first on its own end and the outer one goes on.
TEST(DialogRun, NestedModelessRuns) {
    std::vector<std::string> order;
    OwnerWindow owner;
    ModelessDialog outer(IDD_TEST_PLAIN);
    outer.m_hWndOwner = owner.get();
    INT_PTR innerResult = 0;
    bool outerDisabledDuringInner = false;
    outer.onRun = [&](HWND outerWindow) {
        // The inner dialog lives and ends within the outer one's WM_APP handler, so the outer loop
        // is suspended further up the stack meanwhile.
        ModelessDialog inner(IDD_TEST_HELV);
        inner.m_hWndOwner = outerWindow;
        inner.onRun = [&](HWND) {
            outerDisabledDuringInner = !IsWindowEnabled(outerWindow);
            order.push_back("inner");
            return INT_PTR(7);
        };
        innerResult = inner.DoModal();
        order.push_back("outer");
        // The inner run must have enabled its owner by the time DoModal returns, while the outer
        // run is still on.
        EXPECT_TRUE(IsWindowEnabled(outerWindow));
        return INT_PTR(9);
    };
    EXPECT_EQ(outer.DoModal(), 9);
    EXPECT_EQ(innerResult, 7);
    EXPECT_TRUE(outerDisabledDuringInner);
    EXPECT_EQ(order, (std::vector<std::string>{"inner", "outer"}));
    EXPECT_TRUE(IsWindowEnabled(owner.get()));
}

// Here the system's modal loop runs inside the modeless one. The differing results 5 and 6 show
// that neither end is taken for the other.
TEST(DialogRun, ModalInsideModeless) {
    ModelessDialog outer(IDD_TEST_PLAIN);
    INT_PTR innerResult = 0;
    outer.onRun = [&](HWND outerWindow) {
        ModalDialog inner(IDD_TEST_PLAIN);
        inner.m_hWndOwner = outerWindow;
        inner.onRun = [](HWND) { return INT_PTR(5); };
        innerResult = inner.DoModal();
        return INT_PTR(6);
    };
    EXPECT_EQ(outer.DoModal(), 6);
    EXPECT_EQ(innerResult, 5);
}

// A modeless run of the nesting cases: `onStart` runs once its loop runs,
// kEndRun ends it with wParam, and the cuts of its run are counted.
constexpr UINT kEndRun = WM_APP + 2;

// Unlike ScriptedDialog it does not end by itself: after onStart returns, its loop goes on until
// kEndRun, a cut or a quit arrives.
class NestedRun : public CModelessDialog {
public:
    NestedRun() : CModelessDialog(IDD_TEST_PLAIN) { m_hModule = ThisModule(); }
    std::function<void(HWND)> onStart;
    int cuts = 0;
    INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM) override {
        if (message == WM_INITDIALOG) {
            PostMessageW(window, WM_APP, 0, 0);
            return TRUE;
        }
        // For the outer run this call blocks in the inner DoModal, so a later kEndRun for the
        // outer window is handled while this handler is still on the stack.
        if (message == WM_APP && onStart) onStart(window);
        if (message == kEndRun) EndRun(static_cast<INT_PTR>(wParam));
        // A zero return leaves other messages to the default dialog handling.
        return message == WM_APP || message == kEndRun;
    }

protected:
    void OnRunCut() override {
        // Counts runs ended from outside, as opposed to by their own EndRun; the base is still
        // called so that the cut takes its normal course.
        ++cuts;
        CModelessDialog::OnRunCut();
    }
};

// Sends kEndRun to a window from a thread of its own.
unsigned __stdcall SendEnd(void* window) {
    // The call blocks this thread until the window's thread has handled the message. That thread
    // handles a sent message inside its wait, without GetMessage returning, so the waiting loop
    // has to learn of the end by other means.
    SendMessageW(static_cast<HWND>(window), kEndRun, 9, 0);
    return 0;
}

// Whatever ends a run ends the runs nested in it: the outer run's own end
// while the inner one runs (from a message of the thread, or sent by
// another thread while the inner loop waits), both ends in one handler,
// and the thread's quit, which goes on to the caller's loop.
TEST(DialogRun, EveryEndReachesTheRunsNestedInIt) {
    struct Case {
        const char* name;
        std::function<void(HWND outerWindow, HWND innerWindow)> start;  // in the inner run
        INT_PTR outerResult, innerResult;
        // How often OnRunCut is expected for each run; a run that ended through its own EndRun has
        // 0.
        int outerCuts, innerCuts;
        int quitLeft;  // the exit code of the quit message left for the caller; -1: none
    };
    // In the first row the outer run ends itself with 9 and has no cut, while the inner one is cut
    // once and returns IDCANCEL. When both end in one handler, the inner run already has its own
    // result 7 before the outer one ends, so neither is cut.
    const Case cases[] = {
        {"the outer run ends", [](HWND outer, HWND) { PostMessageW(outer, kEndRun, 9, 0); }, 9, IDCANCEL, 0, 1, -1},
        {"both end in one handler",
         [](HWND outer, HWND inner) {
             // Sent within one thread, both messages are handled as direct calls, so both runs
             // have ended before either loop gets control back.
             SendMessageW(inner, kEndRun, 7, 0);
             SendMessageW(outer, kEndRun, 9, 0);
         },
         9, 7, 0, 0, -1},
        {"another thread ends the outer run",
         [](HWND outer, HWND) {
             HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, SendEnd, outer, 0, nullptr));
             // On failure this leaves just the lambda, not the test; the timer set below then ends
             // the runs.
             ASSERT_NE(thread, nullptr);
             // Closing the handle does not stop the thread.
             CloseHandle(thread);
         },
         9, IDCANCEL, 0, 1, -1},
        {"the thread's quit", [](HWND, HWND) { PostQuitMessage(5); }, IDCANCEL, IDCANCEL, 1, 1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A loop that missed its end is ended after a generous bound.
        const UINT_PTR bound = SetTimer(nullptr, 0, 30000, [](HWND, UINT, UINT_PTR timer, DWORD) {
            KillTimer(nullptr, timer);
            ADD_FAILURE() << "a run missed its end";
            PostQuitMessage(-1);
        });
        // Both objects live outside the callbacks, so their cut counts can still be read after the
        // runs.
        NestedRun outer, inner;
        INT_PTR innerResult = 0;
        outer.onStart = [&](HWND outerWindow) {
            inner.m_hWndOwner = outerWindow;
            inner.onStart = [&](HWND innerWindow) { c.start(outerWindow, innerWindow); };
            innerResult = inner.DoModal();
        };
        EXPECT_EQ(outer.DoModal(), c.outerResult);
        EXPECT_EQ(innerResult, c.innerResult);
        EXPECT_EQ(outer.cuts, c.outerCuts);
        EXPECT_EQ(inner.cuts, c.innerCuts);
        KillTimer(nullptr, bound);
        MSG message{};
        // Taking the message off the queue matters as much as checking it: a quit left behind
        // would end the runs of the next case at once.
        const bool quit = PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
        EXPECT_EQ(quit ? static_cast<int>(message.wParam) : -1, c.quitLeft);
    }
}

class WatchingDialog : public ModelessDialog {
public:
    using ModelessDialog::ModelessDialog;
    HWND watched = nullptr;
    int seen = 0;
    // Returning TRUE claims the message, FALSE lets the loop go on with it as usual.
    BOOL PreTranslateMessage(MSG* message) override {
        // WM_APP + 1 keeps clear of the WM_APP with which the script ends its own run.
        if (message->hwnd == watched && message->message == WM_APP + 1) {
            ++seen;
            return TRUE;
        }
        return FALSE;
    }
};

TEST(DialogRun, TheModelessLoopShowsOtherWindowsMessagesFirst) {
    OwnerWindow other;
    WatchingDialog dialog(IDD_TEST_PLAIN);
    dialog.watched = other.get();
    // Posted before the run starts, so it is queued ahead of the WM_APP that ends the dialog and
    // the loop meets it in time.
    PostMessageW(other.get(), WM_APP + 1, 0, 0);
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_EQ(dialog.seen, 1);
}

// Calls the two procedures directly on a plain static window that no dialog object was ever
// attached to. Ordinary messages must give -1 and WM_DESTROY 0, without an object being needed.
TEST(DialogRun, TheProceduresAnswerForAWindowWithoutItsObject) {
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, ThisModule(), nullptr);
    EXPECT_EQ(ModalDialogProc(window, WM_COMMAND, IDOK, 0), -1);
    EXPECT_EQ(ModelessDialogProc(window, WM_SIZE, 0, 0), -1);
    EXPECT_EQ(ModalDialogProc(window, WM_DESTROY, 0, 0), 0);
    DestroyWindow(window);
}

// The font repair: the dialog's font and the font the replacement has.
struct FontRun {
    bool replaced = false;
    LONG height = 0;
    std::wstring face;
    // Judged by one control, IDC_TEST_TEXT, standing for the children.
    bool childrenHaveIt = false;
    // Kept beyond the run merely to check that the handle has become invalid.
    HFONT font = nullptr;
};

FontRun RunFontDialog(UINT templateId) {
    FontRun run;
    ModalDialog dialog(templateId);
    // The font is examined during the run because the dialog gives it up on WM_DESTROY, before
    // DoModal returns.
    dialog.onRun = [&](HWND window) {
        run.font = dialog.m_hFont;
        run.replaced = dialog.m_hFont != nullptr;
        if (run.replaced) {
            LOGFONTW face{};
            GetObjectW(dialog.m_hFont, sizeof face, &face);
            run.height = face.lfHeight;
            run.face = face.lfFaceName;
            run.childrenHaveIt =
                SendMessageW(GetDlgItem(window, IDC_TEST_TEXT), WM_GETFONT, 0, 0) == reinterpret_cast<LRESULT>(run.font);
        }
        return INT_PTR(1);
    };
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_EQ(dialog.m_hFont, nullptr) << "the replacement lives until WM_DESTROY";
    if (run.font) {
        // GetObjectType gives 0 for a handle that no longer names an object.
        EXPECT_EQ(GetObjectType(run.font), 0u) << "and is deleted there";
    }
    return run;
}

// The caller of the test states through the environment which kind of system to expect; unset, or
// not starting with 1, means no double-byte support.
bool ExpectDbcs() {
    const char* value = std::getenv("QZ_EXPECT_DBCS");
    return value && *value == '1';
}

TEST(DbcsFont, ReplacesTheOldSansSerifFacesOnDoubleByteSystems) {
    // Stops the test when system and expectation disagree, since the rows below would then be
    // judged by the wrong rule.
    ASSERT_EQ(GetSystemMetrics(SM_DBCSENABLED) != 0, ExpectDbcs()) << "the test's locale did not take effect";
    LOGFONTW stock{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof stock, &stock);
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    const struct {
        const char* name;
        UINT templateId;
        bool replaced;
        // A negative height means character height in pixels. For 10 points at 96 dpi, MulDiv(10,
        // 96, 72) rounds 13.33 to 13, so -13 is expected.
        LONG height;
    } cases[] = {
        {"MS Sans Serif 8 pt: the default GUI font's own height", IDD_TEST_PLAIN, true, stock.lfHeight},
        {"MS Sans Serif 10 pt: the default GUI font at 10 pt", IDD_TEST_SANS10, true, -MulDiv(10, dpi, 72)},
        {"Helv 8 pt", IDD_TEST_HELV, true, stock.lfHeight},
        {"another face", IDD_TEST_OTHER_FACE, false, 0},
        {"the face in lower case", IDD_TEST_LOWER_CASE, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FontRun run = RunFontDialog(c.templateId);
        if (!ExpectDbcs()) {
            EXPECT_FALSE(run.replaced) << "no replacement without double-byte support";
            continue;
        }
        // The face name is compared with regard to case: the lower-case row must keep its own
        // font.
        EXPECT_EQ(run.replaced, c.replaced);
        if (!c.replaced) continue;
        EXPECT_EQ(run.height, c.height);
        // The replacement takes its face from the default GUI font whatever size the template asks
        // for.
        EXPECT_EQ(run.face, std::wstring(stock.lfFaceName));
        EXPECT_TRUE(run.childrenHaveIt);
    }
}

// A static item whose WM_GETTEXT requests are counted.
class CountingText {
public:
    explicit CountingText(const std::wstring& text) {
        m_window = CreateWindowExW(0, L"STATIC", text.c_str(), WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, ThisModule(), nullptr);
        // Set before the procedure is replaced, because Proc fetches the object from this slot for
        // each message it gets.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        m_old = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingText::Proc)));
    }
    // Destroying the window still sends messages through Proc, which is fine here as the members
    // exist until this body has finished.
    ~CountingText() { DestroyWindow(m_window); }
    HWND get() const { return m_window; }
    // The wParam of each WM_GETTEXT: the buffer size in characters, terminator included.
    std::vector<WPARAM> capacities;

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<CountingText*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_GETTEXT) self->capacities.push_back(wParam);
        // The former procedure has to be called through CallWindowProcW, as the value stored may
        // be a handle rather than a plain function address.
        return CallWindowProcW(self->m_old, window, message, wParam, lParam);
    }
    HWND m_window;
    WNDPROC m_old;
};

TEST(WindowText, ReadsTheWholeTextInGrowingBuffers) {
    // Buffers grow by 64. A text of 62 leaves room in the first one, but 63 fills it up to the
    // terminator and looks the same as a cut text, so a second read with 128 follows. Likewise 300
    // fills 64, 128, 192 and 256 and is complete at 320.
    const struct {
        size_t length;
        std::vector<WPARAM> capacities;
    } cases[] = {
        {0, {64}}, {5, {64}}, {62, {64}}, {63, {64, 128}}, {127, {64, 128, 192}}, {300, {64, 128, 192, 256, 320}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        std::wstring text;
        // The letters run through the alphabet, so a piece lost or repeated between reads would
        // show in the comparison.
        for (size_t i = 0; i < c.length; ++i) text += static_cast<wchar_t>(L'a' + i % 26);
        CountingText window(text);
        // Drops whatever was requested before the call under test.
        window.capacities.clear();
        // Starts with other content, so the empty text also proves that the string is overwritten.
        CRefString read(L"old");
        GetWndText(CWndItem(window.get()), read);
        EXPECT_EQ(std::wstring(read.GetString()), text);
        EXPECT_EQ(window.capacities, c.capacities);
    }
    CRefString read(L"old");
    // Without a window the old content must be cleared, not kept.
    GetWndText(CWndItem(nullptr), read);
    EXPECT_TRUE(read.IsEmpty());
}

std::wstring TextOf(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

int TextWidth(HWND window, const std::wstring& text) {
    HDC dc = GetDC(window);
    // A fresh device context does not carry the window's font, so it is selected for measuring and
    // the previous one put back before the release.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return extent.cx;
}

TEST(EllipsisText, ShortensInFrontOfTheEllipsisUntilItFits) {
    const std::wstring longText(60, L'W');
    const struct {
        const char* name;
        int width;
        std::wstring text;
    } cases[] = {
        {"fits", 200, L"short"}, {"too long", 100, longText}, {"nothing fits", 1, longText}, {"empty", 100, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A popup without a border has a client area as wide as the window, so c.width is the
        // width available to the text. The initial x shows that an empty text is really set.
        HWND window = CreateWindowExW(0, L"STATIC", L"x", WS_POPUP, 0, 0, c.width, 20, nullptr, nullptr, ThisModule(), nullptr);
        SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
        SetEllipsisText(CWndItem(window), c.text.c_str());
        const std::wstring shown = TextOf(window);
        // The expectation follows the measured width instead of a fixed length, since the font
        // differs between systems. A text exactly as wide as the window counts as too long.
        if (TextWidth(window, c.text) < c.width) {
            EXPECT_EQ(shown, c.text);
        } else if (c.width == 1) {
            // The ellipsis itself is never shortened, even where it is wider than the window.
            EXPECT_EQ(shown, L"...");
        } else {
            // Guards the unsigned subtraction below, which would wrap around for a text shorter
            // than the ellipsis.
            ASSERT_GT(shown.size(), 3u);
            const size_t kept = shown.size() - 3;
            EXPECT_EQ(shown.substr(kept), L"...");
            EXPECT_EQ(shown.substr(0, kept), c.text.substr(0, kept));
            EXPECT_LT(TextWidth(window, shown), c.width);
            // With one more character kept it would no longer fit, so the text shown is the
            // longest possible: if 5 characters were kept, 6 and the ellipsis must reach the full
            // width.
            EXPECT_GE(TextWidth(window, c.text.substr(0, kept + 1) + L"..."), c.width);
        }
        DestroyWindow(window);
    }
}

}  // namespace
