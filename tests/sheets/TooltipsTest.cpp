// The tooltip layer: tools for the controls, texts from the resource
// library, the mouse relay of the hook and the table of thread slots.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "SheetTestSupport.h"
#include "sheets/Tooltips.h"
#include "tests/common/SettingsSupport.h"

namespace {

bool IsTool(HWND tooltip, HWND dialog, HWND child) {
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = dialog;
    tool.uId = reinterpret_cast<UINT_PTR>(child);
    return SendMessageW(tooltip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool)) != 0;
}

void InitControls() {
    INITCOMMONCONTROLSEX init{sizeof init, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&init);
}

// Counts the relayed mouse messages of a tooltip window.
int g_relayed = 0;
WNDPROC g_tooltipProc = nullptr;
LRESULT CALLBACK CountingTooltip(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == TTM_RELAYEVENT) ++g_relayed;
    return CallWindowProcW(g_tooltipProc, window, message, wParam, lParam);
}

// Takes the posted message off the queue, which runs the thread's hooks;
// it is not handed on (a right click would open an edit's menu).
void Take(UINT posted) {
    MSG message;
    for (int i = 0; i < 100 && PeekMessageW(&message, nullptr, posted, posted, PM_REMOVE); ++i) {
    }
}

}  // namespace

TEST(Tooltips, EveryControlButStaticTextIsATool) {
    InitControls();
    SheetDialog dialog;
    ASSERT_TRUE(DialogHelpTips(dialog.window(), kTipColorDialog));
    const TipRecord* record = ThreadTipRecord(kTipColorDialog);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->dialog, dialog.window());
    ASSERT_NE(record->tooltip, nullptr);
    EXPECT_NE(record->hook, nullptr);
    for (int id : {1001, 1002, 1004, 1005, 1006}) EXPECT_TRUE(IsTool(record->tooltip, dialog.window(), dialog.Control(id))) << id;
    EXPECT_FALSE(IsTool(record->tooltip, dialog.window(), dialog.Control(1003)));
    RemoveDialogTips(kTipColorDialog);
    ReleaseThreadTips();
    EXPECT_EQ(ThreadTipRecord(kTipColorDialog), nullptr);
}

TEST(Tooltips, IndicesOutsideTheTable) {
    SheetDialog dialog;
    EXPECT_FALSE(DialogHelpTips(dialog.window(), -1));
    EXPECT_FALSE(DialogHelpTips(dialog.window(), kTipDialogs));
    EXPECT_FALSE(DialogHelpTips(nullptr, 0));
    RemoveDialogTips(-1);
    RemoveDialogTips(kTipDialogs);
    EXPECT_EQ(ThreadTipRecord(kTipDialogs), nullptr);
    ReleaseThreadTips();
}

TEST(Tooltips, HookRelaysTheMouseOfTheDialogOnly) {
    InitControls();
    SheetDialog dialog, other;
    ASSERT_TRUE(DialogHelpTips(dialog.window(), kTipMainPage));
    const TipRecord* record = ThreadTipRecord(kTipMainPage);
    g_tooltipProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(record->tooltip, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountingTooltip)));
    const struct {
        HWND target;
        UINT message;
        int relayed;
    } cases[] = {{dialog.Control(1001), WM_MOUSEMOVE, 1},  {dialog.Control(1003), WM_LBUTTONDOWN, 1},
                 {dialog.Control(1002), WM_RBUTTONUP, 1},  {dialog.Control(1001), WM_KEYDOWN, 0},
                 {other.Control(1001), WM_MOUSEMOVE, 0},   {dialog.window(), WM_MOUSEMOVE, 0}};
    for (const auto& c : cases) {
        Take(c.message);
        g_relayed = 0;
        PostMessageW(c.target, c.message, 0, 0);
        Take(c.message);
        EXPECT_EQ(g_relayed, c.relayed) << c.message;
    }
    SetWindowLongPtrW(record->tooltip, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_tooltipProc));
    ReleaseThreadTips();
    // Released: the hook is gone.
    g_relayed = 0;
    PostMessageW(dialog.Control(1001), WM_MOUSEMOVE, 0, 0);
    Take(WM_MOUSEMOVE);
    EXPECT_EQ(g_relayed, 0);
}

TEST(Tooltips, ReattachAfterRemoveMakesNewWindowAndHook) {
    InitControls();
    HWND firstTooltip = nullptr;
    HHOOK firstHook = nullptr;
    {
        SheetDialog dialog;
        ASSERT_TRUE(DialogHelpTips(dialog.window(), kTipUserPaperDialog));
        firstTooltip = ThreadTipRecord(kTipUserPaperDialog)->tooltip;
        firstHook = ThreadTipRecord(kTipUserPaperDialog)->hook;
        ASSERT_NE(firstHook, nullptr);
        RemoveDialogTips(kTipUserPaperDialog);
    }
    EXPECT_FALSE(IsWindow(firstTooltip));  // it went with its dialog
    EXPECT_FALSE(UnhookWindowsHookEx(firstHook)) << "the removed tips' hook is still installed";
    SheetDialog again;
    ASSERT_TRUE(DialogHelpTips(again.window(), kTipUserPaperDialog));
    EXPECT_NE(ThreadTipRecord(kTipUserPaperDialog)->tooltip, firstTooltip);
    EXPECT_TRUE(IsWindow(ThreadTipRecord(kTipUserPaperDialog)->tooltip));
    const HHOOK secondHook = ThreadTipRecord(kTipUserPaperDialog)->hook;
    EXPECT_NE(secondHook, nullptr);
    EXPECT_NE(secondHook, firstHook);
    RemoveDialogTips(kTipUserPaperDialog);
    EXPECT_FALSE(UnhookWindowsHookEx(secondHook)) << "the second dialog's hook is still installed";
    ReleaseThreadTips();
}

TEST(Tooltips, AttachingAnIndexAgainLetsItsOldHookGo) {
    InitControls();
    SheetDialog first, second;
    ASSERT_TRUE(DialogHelpTips(first.window(), kTipMediaDialog));
    const HHOOK old = ThreadTipRecord(kTipMediaDialog)->hook;
    // The first dialog never removed its tips.
    ASSERT_TRUE(DialogHelpTips(second.window(), kTipMediaDialog));
    EXPECT_NE(ThreadTipRecord(kTipMediaDialog)->hook, nullptr);
    EXPECT_NE(ThreadTipRecord(kTipMediaDialog)->hook, old);
    EXPECT_FALSE(UnhookWindowsHookEx(old)) << "the first dialog's hook is still installed";
    RemoveDialogTips(kTipMediaDialog);
    ReleaseThreadTips();
}

TEST(Tooltips, RemovedTipsKeepNoHookToUnhookAgain) {
    InitControls();
    SheetDialog dialog;
    ASSERT_TRUE(DialogHelpTips(dialog.window(), kTipPaperPage));
    RemoveDialogTips(kTipPaperPage);
    ASSERT_NE(ThreadTipRecord(kTipPaperPage), nullptr);
    EXPECT_EQ(ThreadTipRecord(kTipPaperPage)->hook, nullptr);
    EXPECT_EQ(ThreadTipRecord(kTipPaperPage)->dialog, dialog.window());
    RemoveDialogTips(kTipPaperPage);  // again: nothing to do
    ReleaseThreadTips();
}

TEST(Tooltips, ReleasingTheThreadUnhooksWhatASubDialogLeft) {
    InitControls();
    SheetDialog page, sub;
    ASSERT_TRUE(DialogHelpTips(page.window(), kTipMainPage));
    ASSERT_TRUE(DialogHelpTips(sub.window(), kTipColorDialog));
    const HHOOK left = ThreadTipRecord(kTipColorDialog)->hook;
    ReleaseThreadTips();
    EXPECT_EQ(ThreadTipRecord(kTipColorDialog), nullptr);
    EXPECT_FALSE(UnhookWindowsHookEx(left));
}

namespace {

// Refuses every tooltip window of the thread.
LRESULT CALLBACK RefuseTooltips(int code, WPARAM wParam, LPARAM lParam) {
    wchar_t name[64] = {};
    if (code == HCBT_CREATEWND) GetClassNameW(reinterpret_cast<HWND>(wParam), name, 64);
    if (code == HCBT_CREATEWND && lstrcmpiW(name, TOOLTIPS_CLASSW) == 0) return 1;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

TEST(Tooltips, WithoutATooltipWindowNoHook) {
    InitControls();
    SheetDialog dialog;
    HHOOK refusing = SetWindowsHookExW(WH_CBT, RefuseTooltips, nullptr, GetCurrentThreadId());
    ASSERT_NE(refusing, nullptr);
    EXPECT_FALSE(DialogHelpTips(dialog.window(), kTipLayoutPage));
    UnhookWindowsHookEx(refusing);
    const TipRecord* record = ThreadTipRecord(kTipLayoutPage);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->tooltip, nullptr);
    EXPECT_EQ(record->hook, nullptr);
    ReleaseThreadTips();
}

TEST(Tooltips, TextsByDialogAndControl) {
    Settings settings = SettingsFor(kBase);
    PageSharedData shared{};
    shared.resourceModule = DemoResources();
    PageContext context{settings.data.get(), &shared, nullptr, nullptr};
    const struct {
        int index, control;
        UINT id;
    } cases[] = {{0, 2001, 3002},  {0, 2004, 3004},  {0, 8113, 3043},  {0, 2013, 0},     {1, 2207, 3208},
                 {1, 2248, 3208},  {1, 2237, 3321},  {2, 2440, 3825},  {3, 2332, 3304},  {4, 2128, 3100},
                 {4, 2085, 3116},  {4, 25012, 3150}, {5, 2, 3604},     {6, 2823, 3704},  {7, 2910, 3906},
                 {9, 2519, 3411},  {10, 2558, 3503}, {11, 2959, 3944}, {12, 2967, 3953}, {13, 2790, 4000},
                 {14, 2284, 4100}, {15, 8253, 3451}, {15, 8252, 3450}, {16, 2001, 0},    {-1, 2001, 0}};
    for (const auto& c : cases) EXPECT_EQ(TipStringId(&context, c.index, c.control), c.id) << c.index << "/" << c.control;

    // Rows that follow the settings.
    EXPECT_EQ(TipStringId(&context, 0, 2003), 3001u);
    settings.Put<WORD>(320, 2);
    EXPECT_EQ(TipStringId(&context, 0, 2003), 3011u);
    EXPECT_EQ(TipStringId(&context, 1, 2201), (settings.At<DWORD>(468) & 1) ? 3219u : 3200u);
    settings.Put<DWORD>(468, settings.At<DWORD>(468) | 1);
    EXPECT_EQ(TipStringId(&context, 1, 2201), 3219u);
    settings.Put<DWORD>(468, settings.At<DWORD>(468) & ~1u);
    EXPECT_EQ(TipStringId(&context, 1, 2201), 3200u);
    settings.Put<INT16>(872, 3);
    EXPECT_EQ(TipStringId(&context, 8, 2455), 3923u);
    EXPECT_EQ(TipStringId(&context, 8, 2452), 3920u);
    settings.Put<INT16>(872, 1);
    EXPECT_EQ(TipStringId(&context, 8, 2455), 0u);
    EXPECT_EQ(TipStringId(&context, 8, 2452), 3924u);
}

namespace {

PageContext* g_answerContext = nullptr;
WNDPROC g_dialogProc = nullptr;
LRESULT CALLBACK AnsweringDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY) {
        AnswerTipText(reinterpret_cast<NMHDR*>(lParam), g_answerContext, kTipColorDialog);
        return 0;
    }
    return CallWindowProcW(g_dialogProc, window, message, wParam, lParam);
}

std::wstring AskedText(HWND tooltip, HWND dialog, HWND child) {
    wchar_t text[256] = L"unchanged";
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = dialog;
    tool.uId = reinterpret_cast<UINT_PTR>(child);
    tool.lpszText = text;
    SendMessageW(tooltip, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&tool));
    return text;
}

}  // namespace

TEST(Tooltips, TheTooltipAsksTheDialogForItsText) {
    InitControls();
    Settings settings = SettingsFor(kBase);
    PageSharedData shared{};
    shared.resourceModule = DemoResources();
    ASSERT_NE(shared.resourceModule, nullptr);
    PageContext context{settings.data.get(), &shared, nullptr, nullptr};
    g_answerContext = &context;
    SheetDialog dialog;
    HWND quality = CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | CBS_DROPDOWNLIST, 150, 5, 80, 60, dialog.window(),
                                   reinterpret_cast<HMENU>(2128), nullptr, nullptr);
    g_dialogProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(dialog.window(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AnsweringDialog)));
    ASSERT_TRUE(DialogHelpTips(dialog.window(), kTipColorDialog));
    HWND tooltip = ThreadTipRecord(kTipColorDialog)->tooltip;
    EXPECT_EQ(AskedText(tooltip, dialog.window(), quality), L"Choose the print quality of the colour settings.");
    EXPECT_EQ(AskedText(tooltip, dialog.window(), dialog.Control(1001)), L"");
    SetWindowLongPtrW(dialog.window(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_dialogProc));
    RemoveDialogTips(kTipColorDialog);
    ReleaseThreadTips();
    g_answerContext = nullptr;
}

TEST(Tooltips, AnswerForTheMetersAndOtherCodes) {
    Settings settings = SettingsFor(kBase);
    PageSharedData shared{};
    shared.resourceModule = DemoResources();
    PageContext context{settings.data.get(), &shared, nullptr, nullptr};
    SheetDialog dialog;
    HWND meter = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 5, 5, dialog.window(),
                                 reinterpret_cast<HMENU>(25000), nullptr, nullptr);
    NMTTDISPINFOW info{};
    info.hdr.code = TTN_GETDISPINFOW;
    info.hdr.idFrom = reinterpret_cast<UINT_PTR>(meter);
    AnswerTipText(&info.hdr, &context, kTipMainPage);
    ASSERT_NE(info.lpszText, nullptr);
    EXPECT_FALSE(IS_INTRESOURCE(info.lpszText));
    EXPECT_EQ(info.hinst, nullptr);
    // The demo model names no ink: the tip string 0 and the name are empty.
    EXPECT_STREQ(info.lpszText, L" ");
    // The same id on another dialog is a plain control without a tip.
    info.lpszText = nullptr;
    AnswerTipText(&info.hdr, &context, kTipPaperPage);
    ASSERT_NE(info.lpszText, nullptr);
    EXPECT_STREQ(info.lpszText, L"");
    // Other notifications are left alone.
    NMTTDISPINFOW other{};
    other.hdr.code = TTN_SHOW;
    other.hdr.idFrom = reinterpret_cast<UINT_PTR>(dialog.Control(1001));
    AnswerTipText(&other.hdr, &context, kTipMainPage);
    EXPECT_EQ(other.lpszText, nullptr);
    AnswerTipText(nullptr, &context, kTipMainPage);
}

namespace {

// Threads that own visible windows activate one another's as they come and
// go; a thread that waits without serving its messages would hold the others.
DWORD WaitServingMessages(HANDLE object, DWORD timeout) {
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD spent = GetTickCount() - start;
        if (spent >= timeout) return WAIT_TIMEOUT;
        const DWORD result = MsgWaitForMultipleObjects(1, &object, FALSE, timeout - spent, QS_ALLINPUT);
        if (result != WAIT_OBJECT_0 + 1) return result;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
}

struct TipThread {
    HANDLE attached = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = nullptr;
    bool result = false;

    // A page with a button only: the slots are what is tested, and Wine's
    // text shaping, which edit and list controls use, once hung with many
    // threads making them at once.
    static DWORD WINAPI Run(void* parameter) {
        auto* self = static_cast<TipThread*>(parameter);
        HWND page = CreatePageWindow(300, 200);
        CreateWindowExW(0, L"BUTTON", L"x", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 5, 120, 25, page,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(1001)), nullptr, nullptr);
        self->result = DialogHelpTips(page, kTipMainPage);
        SetEvent(self->attached);
        WaitServingMessages(self->release, 60000);
        ReleaseThreadTips();
        DestroyWindow(page);
        return 0;
    }
    void Start() { thread = CreateThread(nullptr, 0, Run, this, 0, nullptr); }
    // Released, a thread ends at once; a bound short enough that a thread
    // stuck elsewhere fails the test instead of holding it past its limit.
    ~TipThread() {
        SetEvent(release);
        if (thread) {
            WaitServingMessages(thread, 10000);
            CloseHandle(thread);
        }
        CloseHandle(attached);
        CloseHandle(release);
    }
};

}  // namespace

TEST(Tooltips, SeventeenthThreadGetsNoTooltips) {
    InitControls();
    std::vector<std::unique_ptr<TipThread>> threads;
    for (int i = 0; i < kTipThreadSlots + 1; ++i) threads.push_back(std::make_unique<TipThread>());
    // Sixteen threads at once claim the sixteen slots.
    for (int i = 0; i < kTipThreadSlots; ++i) threads[i]->Start();
    for (int i = 0; i < kTipThreadSlots; ++i) ASSERT_EQ(WaitServingMessages(threads[i]->attached, 60000), WAIT_OBJECT_0);
    for (int i = 0; i < kTipThreadSlots; ++i) EXPECT_TRUE(threads[i]->result) << i;
    threads[kTipThreadSlots]->Start();
    ASSERT_EQ(WaitServingMessages(threads[kTipThreadSlots]->attached, 60000), WAIT_OBJECT_0);
    EXPECT_FALSE(threads[kTipThreadSlots]->result);
    // One released slot serves the next thread.
    threads[0].reset();
    TipThread next;
    next.Start();
    ASSERT_EQ(WaitServingMessages(next.attached, 60000), WAIT_OBJECT_0);
    EXPECT_TRUE(next.result);
}
