// The tooltip layer: tools for the controls, texts from the resource
// library, the mouse relay of the hook and the table of thread slots.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SheetTestSupport.h"
#include "sheets/Tooltips.h"
#include "tests/common/SettingsSupport.h"

namespace {

// Looks a tool up by its owner window and its uId, which here is the child's window handle and not
// its control id. Only the return value matters, so no text buffer is given.
bool IsTool(HWND tooltip, HWND dialog, HWND child) {
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = dialog;
    tool.uId = reinterpret_cast<UINT_PTR>(child);
    return SendMessageW(tooltip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool)) != 0;
}

void InitControls() {
    // The tooltip class belongs to this set, so tests that attach tips call this first; calling it
    // again does no harm.
    INITCOMMONCONTROLSEX init{sizeof init, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&init);
}

// Counts the relayed mouse messages of a tooltip window.
int g_relayed = 0;
// The tooltip's own procedure, saved when the relay test puts CountingTooltip in its place; it
// must be set before messages reach that procedure.
WNDPROC g_tooltipProc = nullptr;
LRESULT CALLBACK CountingTooltip(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == TTM_RELAYEVENT) ++g_relayed;
    return CallWindowProcW(g_tooltipProc, window, message, wParam, lParam);
}

// Takes the posted message off the queue, which runs the thread's hooks;
// it is not handed on (a right click would open an edit's menu).
void Take(UINT posted) {
    MSG message;
    // The filter names one message as both lowest and highest, so other queued messages stay where
    // they are. The bound ends the loop even if the system keeps producing mouse moves.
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
    // The group frame 1004 is a tool like the rest, since it is a BUTTON by class; the static 1003
    // is the one control left out.
    for (int id : {1001, 1002, 1004, 1005, 1006}) EXPECT_TRUE(IsTool(record->tooltip, dialog.window(), dialog.Control(id))) << id;
    EXPECT_FALSE(IsTool(record->tooltip, dialog.window(), dialog.Control(1003)));
    RemoveDialogTips(kTipColorDialog);
    // Removing a dialog's tips leaves its record readable; it is the release of the thread that
    // makes ThreadTipRecord answer null.
    ReleaseThreadTips();
    EXPECT_EQ(ThreadTipRecord(kTipColorDialog), nullptr);
}

// kTipDialogs is the first index past the table, so it and -1 test both edges. Attaching must fail
// there and for a null window, and removing or releasing with nothing attached must be harmless.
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
    // The tooltip is subclassed after the attach, which creates it, so what the hook relays from
    // here on passes through the counter.
    g_tooltipProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(record->tooltip, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountingTooltip)));
    // Mouse messages of the dialog's children are relayed once each, even for the static 1003,
    // which is no tool itself. A key message, a child of another dialog and the dialog window
    // itself relay nothing.
    const struct {
        HWND target;
        UINT message;
        int relayed;
    } cases[] = {{dialog.Control(1001), WM_MOUSEMOVE, 1},  {dialog.Control(1003), WM_LBUTTONDOWN, 1},
                 {dialog.Control(1002), WM_RBUTTONUP, 1},  {dialog.Control(1001), WM_KEYDOWN, 0},
                 {other.Control(1001), WM_MOUSEMOVE, 0},   {dialog.window(), WM_MOUSEMOVE, 0}};
    for (const auto& c : cases) {
        // Clears real messages of the same kind first, such as a mouse move caused by the windows
        // appearing, so that the count below covers the posted message alone.
        Take(c.message);
        g_relayed = 0;
        // Posted and not sent, because a sent message would go straight to the window procedure
        // and Take would find nothing in the queue.
        PostMessageW(c.target, c.message, 0, 0);
        Take(c.message);
        EXPECT_EQ(g_relayed, c.relayed) << c.message;
    }
    // The tooltip gets its own procedure back before the release, while the record still leads to
    // its window.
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
    // The inner scope destroys the first dialog before the second one attaches, as when a user
    // closes a dialog and opens it again. The handles are copied out because the record is filled
    // anew by the next attach.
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
    // Unhooking serves as the probe: it fails for a handle that is no longer installed, so success
    // here would mean that RemoveDialogTips had left the hook behind.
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
    // Both dialogs live through the whole test, so the old hook cannot have gone because its
    // dialog was destroyed; the second attach itself has to take it out.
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
    // The record outlives the removal with its dialog still noted, but with a null hook. That null
    // is what lets a second removal pass without unhooking a stale handle.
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
    // Two indices are attached on one thread, and neither is removed by its own call, so the
    // release has to go through the thread's whole record set and not just the page's entry.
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
    // Bound to this thread, so windows made by other threads are not touched.
    HHOOK refusing = SetWindowsHookExW(WH_CBT, RefuseTooltips, nullptr, GetCurrentThreadId());
    ASSERT_NE(refusing, nullptr);
    EXPECT_FALSE(DialogHelpTips(dialog.window(), kTipLayoutPage));
    // Taken out right after the attempt, before the checks, so that a failing assertion cannot
    // leave later tests without tooltips.
    UnhookWindowsHookEx(refusing);
    const TipRecord* record = ThreadTipRecord(kTipLayoutPage);
    // A failed attach still leaves a record for this thread, with neither window nor hook in it,
    // so the thread has to be released all the same.
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->tooltip, nullptr);
    EXPECT_EQ(record->hook, nullptr);
    ReleaseThreadTips();
}

namespace {

// The tooltip strings of every dialog index, whole, as (control, string)
// rows; index 0's ink meters compose their text instead. Rows that follow
// the settings are apart, by the state: mode word 320 at 2 or not, bit 1 of
// the word at 468, the multi-page word at 872 at 3 or not.
using TipRows = std::vector<std::pair<int, UINT>>;

// Pairs consecutive controls with consecutive strings, both ends included: Range(2070, 2075, 3117)
// runs from 2070 with 3117 to 2075 with 3122.
TipRows Range(int firstControl, int lastControl, UINT firstId) {
    TipRows rows;
    for (int c = firstControl; c <= lastControl; ++c) rows.push_back({c, firstId + static_cast<UINT>(c - firstControl)});
    return rows;
}

// The expected answers, written out as plain rows so that they check TipStringId independently.
// The flag changes tables 0, 1 and 8: control 2003 answers 3011 or 3001, control 2201 answers 3219
// or 3200, and table 8 swaps all its strings. Several controls may share one string, as 2207 and
// 2248 do with 3208.
std::vector<TipRows> WholeTipTables(bool settingsRows) {
    std::vector<TipRows> t(16);
    t[0] = {{2001, 3002}, {2002, 3012}, {2003, settingsRows ? 3011u : 3001u}, {2004, 3004}, {2012, 3010},
            {2015, 3009}, {2030, 3000}, {2031, 3003}, {2032, 3008}, {2033, 3041}, {2038, 3040}, {2040, 3005},
            {2041, 3006}, {2047, 3013}, {2053, 3014}, {2055, 3110}, {2056, 3016}, {8108, 3042}, {8113, 3043}};
    t[1] = {{2201, settingsRows ? 3219u : 3200u}, {2202, 3201}, {2203, 3206}, {2204, 3207}, {2205, 3210},
            {2206, 3211}, {2207, 3208}, {2248, 3208}, {2208, 3209}, {2209, 3202}, {2219, 3204}, {2220, 3205},
            {2222, 3203}, {2223, 3203}, {2225, 3212}, {2226, 3213}, {2227, 3214}, {2228, 3215}, {2229, 3216},
            {2230, 3218}, {2231, 3217}, {2233, 3220}, {2237, 3321}, {2238, 3222}, {2239, 3221}, {2247, 3225},
            {2254, 3224}, {2260, 3226}};
    t[2] = {{2405, 3807}, {2406, 3806}, {2407, 3806}, {2409, 3818}, {2410, 3801}, {2411, 3802}, {2413, 3809},
            {2414, 3810}, {2415, 3808}, {2417, 3803}, {2418, 3804}, {2419, 3805}, {2422, 3800}, {2423, 3817},
            {2424, 3811}, {2425, 3812}, {2426, 3813}, {2427, 3814}, {2428, 3815}, {2429, 3816}, {2431, 3819},
            {2433, 3820}, {2434, 3821}, {2435, 3822}, {2436, 3823}, {2440, 3825}};
    t[3] = {{2310, 3300}, {2311, 3302}, {2312, 3303}, {2313, 3301}, {2314, 3305},
            {2315, 3306}, {2316, 3307}, {2317, 3308}, {2332, 3304}};
    // The two blocks run against the control order: 2080 to 2085 take 3111 to 3116, while 2070 to
    // 2075 take 3117 to 3122.
    t[4] = Range(2070, 2075, 3117);
    for (const auto& row : Range(2080, 2085, 3111)) t[4].push_back(row);
    for (const auto& row : TipRows{{2099, 3148}, {2102, 3136}, {2104, 3138}, {2105, 3137}, {2109, 3124},
                                   {2110, 3125}, {2111, 3123}, {2112, 3128}, {2113, 3135}, {2114, 3103},
                                   {2117, 3102}, {2119, 3110}, {2122, 3134}, {2125, 3101}, {2128, 3100},
                                   {2130, 3105}, {2134, 3104}, {2137, 3107}, {2139, 3108}, {2154, 3109},
                                   {2178, 3106}, {2180, 3132}, {2184, 3139}, {2186, 3140}, {2188, 3141},
                                   {2189, 3142}, {2190, 3143}, {2193, 3147}, {8120, 3160}, {8501, 3161},
                                   {8503, 3162}, {8510, 3163}, {8511, 3165}, {8512, 3167}, {8513, 3169},
                                   {8514, 3171}, {8515, 3164}, {8516, 3166}, {8517, 3168}, {8518, 3170},
                                   {8519, 3172}, {8521, 3173}, {8571, 3173}, {8557, 3174}, {8558, 3174},
                                   {8560, 3175}, {8561, 3175}, {25010, 3149}, {25011, 3150}, {25012, 3150}})
        t[4].push_back(row);
    t[5] = {{2, 3604},    {2601, 3600}, {2602, 3601}, {2603, 3602}, {2604, 3603}, {2605, 3605},
            {2606, 3606}, {2607, 3607}, {2610, 3608}, {2612, 3609}, {2613, 3610}};
    t[6] = {{2802, 3702}, {2803, 3701}, {2808, 3700}, {2812, 3705}, {2817, 3703}, {2823, 3704}};
    t[7] = {{2901, 3900}, {2902, 3901}, {2903, 3903}, {2904, 3902}, {2908, 3904}, {2909, 3905}, {2910, 3906}};
    // Control 2455 has a string in the settings state alone; in the other state it must answer 0.
    t[8] = settingsRows ? TipRows{{2452, 3920}, {2453, 3921}, {2454, 3922}, {2455, 3923}}
                        : TipRows{{2452, 3924}, {2453, 3925}, {2454, 3926}};
    t[9] = {{2501, 3400}, {2505, 3402}, {2506, 3401}, {2508, 3403}, {2511, 3406}, {2512, 3405},
            {2513, 3407}, {2514, 3408}, {2517, 3409}, {2518, 3410}, {2519, 3411}};
    t[10] = {{2551, 3500}, {2552, 3501}, {2553, 3506}, {2554, 3507}, {2555, 3503},
             {2558, 3503}, {2556, 3502}, {2557, 3502}, {2559, 3504}, {2560, 3505}};
    t[11] = {{2952, 3940}, {2953, 3941}, {2954, 3942}, {2956, 3943}, {2958, 3945}, {2959, 3944}};
    t[12] = {{2963, 3950}, {2964, 3951}, {2965, 3952}, {2966, 3953}, {2967, 3953}, {2970, 3955}, {2971, 3956}};
    t[13] = {{2766, 4005}, {2767, 4006}, {2770, 4000}, {2780, 4000}, {2790, 4000}, {2771, 4001}, {2781, 4001},
             {2772, 4002}, {2782, 4002}, {2791, 4002}, {2773, 4004}, {2783, 4003}, {8214, 4007}, {8215, 4008}};
    t[14] = {{2262, 4101}, {2263, 4102}, {2284, 4100}};
    t[15] = {{8252, 3450}, {8253, 3451}};
    return t;
}

}  // namespace

// Every control id of every index answers its row, or 0 without one; an
// index outside 0-15 answers 0 for all.
TEST(Tooltips, TextsByDialogAndControl) {
    Settings settings = SettingsFor(kBase);
    PageSharedData shared{};
    shared.resourceModule = DemoResources();
    // The context points at the settings' own buffer, so each Put below is seen by the next
    // TipStringId call without building the context again.
    PageContext context{settings.data.get(), &shared, nullptr, nullptr};
    for (const bool settingsRows : {false, true}) {
        SCOPED_TRACE(settingsRows ? "mode word 2, bit 1 at 468, multi-page word 3" : "the record's own state");
        // All three settings move together, matching the single flag of WholeTipTables. The other
        // bits of the word at 468 are kept, so just the tested bit differs between the two rounds.
        settings.Put<WORD>(320, settingsRows ? 2 : 1);
        const DWORD options = settings.At<DWORD>(468);
        settings.Put<DWORD>(468, settingsRows ? options | 1 : options & ~1u);
        settings.Put<INT16>(872, settingsRows ? 3 : 1);
        const std::vector<TipRows> tables = WholeTipTables(settingsRows);
        for (int index = 0; index < 16; ++index) {
            // One entry for each id from 0 to 32767, zero unless a row fills it, so a string given
            // to a control without a row is caught as well as a wrong or missing one.
            std::vector<UINT> expected(0x8000, 0);
            for (const auto& [control, id] : tables[index]) expected[control] = id;
            for (int control = 0; control < 0x8000; ++control) {
                if (index == 0 && control >= 25000 && control <= 25008) continue;  // the ink meters' own text
                // ASSERT stops at the first mismatch; with about a million comparisons, a shifted
                // table would otherwise flood the log.
                ASSERT_EQ(TipStringId(&context, index, control), expected[control]) << index << "/" << control;
            }
        }
        // These controls have strings in tables 5, 0, 1, 8 and 15, so an index that was clamped or
        // wrapped into the table would answer something other than 0.
        for (int index : {-1, 16})
            for (int control : {2, 2001, 2201, 2452, 8253}) EXPECT_EQ(TipStringId(&context, index, control), 0u);
    }
}

namespace {

// The window procedure below is given no context of its own, so the test leaves it here before it
// subclasses the dialog.
PageContext* g_answerContext = nullptr;
WNDPROC g_dialogProc = nullptr;
LRESULT CALLBACK AnsweringDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Tooltip notifications reach the owner as WM_NOTIFY; they are answered as the color dialog's,
    // and the rest goes to the dialog's former procedure.
    if (message == WM_NOTIFY) {
        AnswerTipText(reinterpret_cast<NMHDR*>(lParam), g_answerContext, kTipColorDialog);
        return 0;
    }
    return CallWindowProcW(g_dialogProc, window, message, wParam, lParam);
}

std::wstring AskedText(HWND tooltip, HWND dialog, HWND child) {
    // The starting text tells an empty answer from no answer: a control without a tip must
    // overwrite it with an empty string.
    wchar_t text[256] = L"unchanged";
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = dialog;
    tool.uId = reinterpret_cast<UINT_PTR>(child);
    tool.lpszText = text;
    // For a tool whose text is supplied on demand, the tooltip sends its question to the dialog
    // during this call, so AnsweringDialog has run before it returns.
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
    // Made before the attach, so that it exists when the dialog's controls are turned into tools.
    // Its id 2128 has a row in the tables, unlike the controls of SheetDialog.
    HWND quality = CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | CBS_DROPDOWNLIST, 150, 5, 80, 60, dialog.window(),
                                   reinterpret_cast<HMENU>(2128), nullptr, nullptr);
    g_dialogProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(dialog.window(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AnsweringDialog)));
    ASSERT_TRUE(DialogHelpTips(dialog.window(), kTipColorDialog));
    HWND tooltip = ThreadTipRecord(kTipColorDialog)->tooltip;
    EXPECT_EQ(AskedText(tooltip, dialog.window(), quality), L"Choose the print quality of the colour settings.");
    EXPECT_EQ(AskedText(tooltip, dialog.window(), dialog.Control(1001)), L"");
    // The former procedure returns before the context pointer is cleared, so no late notification
    // can be answered with a null context; the pointer itself would dangle once this test's locals
    // are gone.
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
    // 25000 is the first of the ids that TextsByDialogAndControl skips for index 0, because their
    // text is composed and not taken from a string row.
    HWND meter = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 5, 5, dialog.window(),
                                 reinterpret_cast<HMENU>(25000), nullptr, nullptr);
    // The notification is built by hand, so no tooltip window or hook is involved. idFrom carries
    // the control's window handle, just as the tools are keyed.
    NMTTDISPINFOW info{};
    info.hdr.code = TTN_GETDISPINFOW;
    info.hdr.idFrom = reinterpret_cast<UINT_PTR>(meter);
    AnswerTipText(&info.hdr, &context, kTipMainPage);
    ASSERT_NE(info.lpszText, nullptr);
    // A composed text has to be a real pointer with no module beside it; a value that passes as a
    // resource id would make the tooltip load a string instead.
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
    // A null header must simply return; getting past this call is the check.
    AnswerTipText(nullptr, &context, kTipMainPage);
}

namespace {

// Threads that own visible windows activate one another's as they come and
// go; a thread that waits without serving its messages would hold the others.
DWORD WaitServingMessages(HANDLE object, DWORD timeout) {
    const DWORD start = GetTickCount();
    for (;;) {
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 32 ms.
        const DWORD spent = GetTickCount() - start;
        // Tested before the wait, because timeout - spent would otherwise wrap round to a very
        // long one.
        if (spent >= timeout) return WAIT_TIMEOUT;
        const DWORD result = MsgWaitForMultipleObjects(1, &object, FALSE, timeout - spent, QS_ALLINPUT);
        // With one handle, WAIT_OBJECT_0 + 1 means that messages arrived; the object's signal, a
        // timeout or a failure goes back to the caller. The queue is then emptied, since the next
        // wait wakes for new input and may not report messages already seen.
        if (result != WAIT_OBJECT_0 + 1) return result;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
}

// One thread with its own page and tips, held at a known point by two manual-reset events:
// attached says that the result can be read, release lets the thread finish. Run works on the
// object through a raw pointer, so the object must stay in place until the thread has ended.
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
        // The result is stored before the event is set, so a test that has waited for attached
        // reads a finished value. The event is set after a failed attach too, otherwise the test
        // would wait out its timeout.
        self->result = DialogHelpTips(page, kTipMainPage);
        SetEvent(self->attached);
        WaitServingMessages(self->release, 60000);
        // The slot belongs to the calling thread, so it has to be given back here and not by the
        // test's thread; a window too can be destroyed only by the thread that made it.
        ReleaseThreadTips();
        DestroyWindow(page);
        return 0;
    }
    void Start() { thread = CreateThread(nullptr, 0, Run, this, 0, nullptr); }
    // Released, a thread ends at once; a bound short enough that a thread
    // stuck elsewhere fails the test instead of holding it past its limit.
    ~TipThread() {
        SetEvent(release);
        // An object that was never started has no thread to wait for, as happens when an assertion
        // ends the test early.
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
    // The objects exist from the start, but a thread runs only from Start, so the extra one claims
    // nothing yet.
    for (int i = 0; i < kTipThreadSlots + 1; ++i) threads.push_back(std::make_unique<TipThread>());
    // Sixteen threads at once claim the sixteen slots.
    for (int i = 0; i < kTipThreadSlots; ++i) threads[i]->Start();
    // Once all have reported, each still sits in its wait for release and holds its slot, so the
    // table is full when the extra thread starts.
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
