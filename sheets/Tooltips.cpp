/*
 * Gives the controls of a dialog their tooltips. DialogHelpTips claims the calling thread's slot,
 * makes a tooltip window, registers the child windows as tools and installs a message hook;
 * TipHook then passes mouse messages on to that window through Relay. When a text is due, the
 * tooltip notifies the dialog, and AnswerTipText turns the control's id into a string number
 * through the tables below. Attaching, removing and releasing must happen on the same thread,
 * because the slot is found by thread id.
 */
#include "Tooltips.h"

#include <array>
#include <utility>

#include "InkLevels.h"
#include "settings/Data.h"

namespace {

constexpr int kClassChars = 64;
constexpr wchar_t kStaticClass[] = L"Static";

struct ThreadSlot {
    volatile LONG threadId;  // 0: free
    TipRecord records[kTipDialogs];
};
ThreadSlot g_slots[kTipThreadSlots];

ThreadSlot* FindSlot() {
    LONG self = static_cast<LONG>(GetCurrentThreadId());
    // No other thread stores this thread's id, so a match can neither appear nor vanish while the
    // scan runs, although other slots may change meanwhile.
    for (ThreadSlot& slot : g_slots)
        if (slot.threadId == self) return &slot;
    return nullptr;
}

ThreadSlot* ClaimSlot() {
    if (ThreadSlot* own = FindSlot()) return own;
    LONG self = static_cast<LONG>(GetCurrentThreadId());
    for (ThreadSlot& slot : g_slots) {
        // Two threads may see the same free slot; the exchange gives 0 back to just one of them,
        // and the other goes on to the next.
        if (InterlockedCompareExchange(&slot.threadId, self, 0) == 0) {
            // Wiped only after the claim, since until then the slot may belong to another thread.
            // ReleaseThreadTips clears just the hooks, so old window handles can still be here.
            for (TipRecord& record : slot.records) record = {};
            return &slot;
        }
    }
    return nullptr;
}

HMODULE ThisModule() {
    HMODULE module = nullptr;
    // Looked up by the address of this function, so it is the module holding this code even when
    // that is a DLL. The reference count is left alone, so the handle must not be freed.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

void Relay(const TipRecord& record, const MSG* message) {
    switch (message->message) {
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP: {
            MSG copy{};
            copy.hwnd = message->hwnd;
            copy.message = message->message;
            copy.wParam = message->wParam;
            copy.lParam = message->lParam;
            SendMessageW(record.tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&copy));
            break;
        }
        default:
            break;
    }
}

// A hook procedure gets no user data, so the dialog index is compiled in: one function per index,
// each reading its own record. A thread hook runs on the thread it was set for, so FindSlot gives
// the right slot.
template <int Index>
LRESULT CALLBACK TipHook(int code, WPARAM wParam, LPARAM lParam) {
    ThreadSlot* slot = FindSlot();
    if (slot == nullptr) return 0;
    const TipRecord& record = slot->records[Index];
    const MSG* message = reinterpret_cast<const MSG*>(lParam);
    // A negative code must be passed on unhandled. IsChild is true for descendants at any depth
    // but not for the dialog itself, so messages to its bare background are not relayed.
    if (code >= 0 && message && record.dialog && IsChild(record.dialog, message->hwnd)) Relay(record, message);
    return CallNextHookEx(record.hook, code, wParam, lParam);
}

template <int... I>
constexpr std::array<HOOKPROC, sizeof...(I)> MakeHooks(std::integer_sequence<int, I...>) {
    return {TipHook<I>...};
}
constexpr auto kHooks = MakeHooks(std::make_integer_sequence<int, kTipDialogs>{});

// Lives on the stack of DialogHelpTips, which works because EnumChildWindows returns only after
// its last callback.
struct AddToolsState {
    HWND dialog;
    int index;
};

// Returns TRUE even for children it skips, since FALSE would end the enumeration and leave later
// children without tools.
BOOL CALLBACK AddTool(HWND child, LPARAM lParam) {
    const auto* state = reinterpret_cast<const AddToolsState*>(lParam);
    wchar_t name[kClassChars] = {};
    GetClassNameW(child, name, kClassChars);
    if (lstrcmpiW(name, kStaticClass) == 0) return TRUE;
    ThreadSlot* slot = FindSlot();
    if (slot == nullptr) return TRUE;
    TTTOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    // With TTF_IDISHWND uId is a window handle, so the tool covers the whole control without a
    // rectangle, and AnswerTipText later gets that handle in idFrom.
    tool.uFlags = TTF_IDISHWND;
    tool.hwnd = state->dialog;
    tool.uId = reinterpret_cast<UINT_PTR>(child);
    // No text is stored: the tooltip asks the dialog when it needs one, so the answer can follow
    // the current settings.
    tool.lpszText = LPSTR_TEXTCALLBACKA;
    SendMessageW(slot->records[state->index].tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    return TRUE;
}

struct TipRow {
    int control;
    UINT id;
};

// The fixed rows of each index; the rows that depend on the settings are
// answered before these are looked up.
constexpr TipRow kMainRows[] = {{2001, 3002}, {2002, 3012}, {2004, 3004}, {2012, 3010}, {2015, 3009},
                                {2030, 3000}, {2031, 3003}, {2032, 3008}, {2033, 3041}, {2038, 3040},
                                {2040, 3005}, {2041, 3006}, {2047, 3013}, {2053, 3014}, {2055, 3110},
                                {2056, 3016}, {8108, 3042}, {8113, 3043}};
constexpr TipRow kPaperRows[] = {{2202, 3201}, {2203, 3206}, {2204, 3207}, {2205, 3210}, {2206, 3211},
                                 {2207, 3208}, {2248, 3208}, {2208, 3209}, {2209, 3202}, {2219, 3204},
                                 {2220, 3205}, {2222, 3203}, {2223, 3203}, {2225, 3212}, {2226, 3213},
                                 {2227, 3214}, {2228, 3215}, {2229, 3216}, {2230, 3218}, {2231, 3217},
                                 {2233, 3220}, {2237, 3321}, {2238, 3222}, {2239, 3221}, {2247, 3225},
                                 {2254, 3224}, {2260, 3226}};
constexpr TipRow kLayoutRows[] = {{2405, 3807}, {2406, 3806}, {2407, 3806}, {2409, 3818}, {2410, 3801},
                                  {2411, 3802}, {2413, 3809}, {2414, 3810}, {2415, 3808}, {2417, 3803},
                                  {2418, 3804}, {2419, 3805}, {2422, 3800}, {2423, 3817}, {2424, 3811},
                                  {2425, 3812}, {2426, 3813}, {2427, 3814}, {2428, 3815}, {2429, 3816},
                                  {2431, 3819}, {2433, 3820}, {2434, 3821}, {2435, 3822}, {2436, 3823},
                                  {2440, 3825}};
constexpr TipRow kMaintenanceRows[] = {{2310, 3300}, {2311, 3302}, {2312, 3303}, {2313, 3301}, {2314, 3305},
                                       {2315, 3306}, {2316, 3307}, {2317, 3308}, {2332, 3304}};
constexpr TipRow kColorRows[] = {
    {2070, 3117}, {2071, 3118}, {2072, 3119}, {2073, 3120}, {2074, 3121}, {2075, 3122}, {2080, 3111},
    {2081, 3112}, {2082, 3113}, {2083, 3114}, {2084, 3115}, {2085, 3116}, {2099, 3148}, {2102, 3136},
    {2104, 3138}, {2105, 3137}, {2109, 3124}, {2110, 3125}, {2111, 3123}, {2112, 3128}, {2113, 3135},
    {2114, 3103}, {2117, 3102}, {2119, 3110}, {2122, 3134}, {2125, 3101}, {2128, 3100}, {2130, 3105},
    {2134, 3104}, {2137, 3107}, {2139, 3108}, {2154, 3109}, {2178, 3106}, {2180, 3132}, {2184, 3139},
    {2186, 3140}, {2188, 3141}, {2189, 3142}, {2190, 3143}, {2193, 3147}, {8120, 3160}, {8501, 3161},
    {8503, 3162}, {8510, 3163}, {8511, 3165}, {8512, 3167}, {8513, 3169}, {8514, 3171}, {8515, 3164},
    {8516, 3166}, {8517, 3168}, {8518, 3170}, {8519, 3172}, {8521, 3173}, {8571, 3173}, {8557, 3174},
    {8558, 3174}, {8560, 3175}, {8561, 3175}, {25010, 3149}, {25011, 3150}, {25012, 3150}};
constexpr TipRow kCustomRows[] = {{2, 3604},    {2601, 3600}, {2602, 3601}, {2603, 3602}, {2604, 3603}, {2605, 3605},
                                  {2606, 3606}, {2607, 3607}, {2610, 3608}, {2612, 3609}, {2613, 3610}};
constexpr TipRow kIndex6Rows[] = {{2802, 3702}, {2803, 3701}, {2808, 3700}, {2812, 3705}, {2817, 3703}, {2823, 3704}};
constexpr TipRow kIndex7Rows[] = {{2901, 3900}, {2902, 3901}, {2903, 3903}, {2904, 3902},
                                  {2908, 3904}, {2909, 3905}, {2910, 3906}};
// Same controls as the table below with other strings: 2454 gives 3922 here and 3926 there, and
// 2455 has a row only here.
constexpr TipRow kLayout2450ThreeRows[] = {{2452, 3920}, {2453, 3921}, {2454, 3922}, {2455, 3923}};
constexpr TipRow kLayout2450Rows[] = {{2452, 3924}, {2453, 3925}, {2454, 3926}};
constexpr TipRow kJobFolderRows[] = {{2501, 3400}, {2505, 3402}, {2506, 3401}, {2508, 3403}, {2511, 3406}, {2512, 3405},
                                     {2513, 3407}, {2514, 3408}, {2517, 3409}, {2518, 3410}, {2519, 3411}};
constexpr TipRow kUserPaperRows[] = {{2551, 3500}, {2552, 3501}, {2553, 3506}, {2554, 3507}, {2555, 3503},
                                     {2558, 3503}, {2556, 3502}, {2557, 3502}, {2559, 3504}, {2560, 3505}};
constexpr TipRow kLayout2950Rows[] = {{2952, 3940}, {2953, 3941}, {2954, 3942}, {2956, 3943}, {2958, 3945}, {2959, 3944}};
constexpr TipRow kLayout2960Rows[] = {{2963, 3950}, {2964, 3951}, {2965, 3952}, {2966, 3953},
                                      {2967, 3953}, {2970, 3955}, {2971, 3956}};
constexpr TipRow kMediaRows[] = {{2766, 4005}, {2767, 4006}, {2770, 4000}, {2780, 4000}, {2790, 4000},
                                 {2771, 4001}, {2781, 4001}, {2772, 4002}, {2782, 4002}, {2791, 4002},
                                 {2773, 4004}, {2783, 4003}, {8214, 4007}, {8215, 4008}};
constexpr TipRow kPaper2280Rows[] = {{2262, 4101}, {2263, 4102}, {2284, 4100}};
constexpr TipRow kPrinterAdjustRows[] = {{8252, 3450}, {8253, 3451}};

// Linear search, so the rows need no order; a doubled control would give its first row. 0 means no
// row, which is why no string in the tables may be numbered 0.
template <size_t N>
UINT Find(const TipRow (&rows)[N], int control) {
    for (const TipRow& row : rows)
        if (row.control == control) return row.id;
    return 0;
}

constexpr int kFirstInkMeter = 25000, kLastInkMeter = 25008;

}  // namespace

bool DialogHelpTips(HWND dialog, int index) {
    if (index < 0 || index >= kTipDialogs || dialog == nullptr) return false;
    ThreadSlot* slot = ClaimSlot();
    if (slot == nullptr) return false;
    TipRecord& record = slot->records[index];
    // A dialog of this index that never removed its tips still has its hook.
    if (record.hook) UnhookWindowsHookEx(record.hook);
    // Cleared after the unhook, which still needs the old handle. The dialog is stored before the
    // new hook exists, so the first hooked message already finds it.
    record = {};
    record.dialog = dialog;
    HMODULE module = ThisModule();
    // The dialog owns the tooltip window, so the system destroys it along with the dialog; no code
    // here has to.
    record.tooltip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                                     CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr, module, nullptr);
    if (record.tooltip == nullptr) return false;
    AddToolsState state{dialog, index};
    BOOL enumerated = EnumChildWindows(dialog, AddTool, reinterpret_cast<LPARAM>(&state));
    // Limited to the current thread, whose slot the hook procedure looks up. A false result can
    // still leave this hook in place when only the enumeration failed, so the index needs removing
    // all the same.
    record.hook = SetWindowsHookExW(WH_GETMESSAGE, kHooks[index], module, GetCurrentThreadId());
    return enumerated && record.hook != nullptr;
}

// The dialog and tooltip handles stay in the record until the next attach or claim; only the hook
// is forgotten. A second call finds no hook and does nothing.
void RemoveDialogTips(int index) {
    if (index < 0 || index >= kTipDialogs) return;
    ThreadSlot* slot = FindSlot();
    if (slot == nullptr || slot->records[index].hook == nullptr) return;
    UnhookWindowsHookEx(slot->records[index].hook);
    slot->records[index].hook = nullptr;
}

// The pages' hooks, and any a sub-dialog left: once the slot is free no
// one could unhook them.
void ReleaseThreadTips() {
    ThreadSlot* slot = FindSlot();
    if (slot == nullptr) return;
    for (TipRecord& record : slot->records) {
        if (record.hook) UnhookWindowsHookEx(record.hook);
        record.hook = nullptr;
    }
    // Must come last: once the id is 0, another thread may claim the slot and wipe its records,
    // hook handles included.
    InterlockedExchange(&slot->threadId, 0);
}

const TipRecord* ThreadTipRecord(int index) {
    ThreadSlot* slot = FindSlot();
    return slot && index >= 0 && index < kTipDialogs ? &slot->records[index] : nullptr;
}

UINT TipStringId(PageContext* context, int index, int controlId) {
    // Without a context or settings the choices below fall to their default string: 2003 gives
    // 3001 and 2201 gives 3200.
    CData* data = context ? context->settings : nullptr;
    switch (index) {
        case kTipMainPage:
            if (controlId == 2003) return data && data->GetItemChoice() == 2 ? 3011 : 3001;
            return Find(kMainRows, controlId);
        case kTipPaperPage:
            if (controlId == 2201) return data && (data->GetOptionWord() & 1) ? 3219 : 3200;
            return Find(kPaperRows, controlId);
        case kTipLayoutPage: return Find(kLayoutRows, controlId);
        case kTipMaintenancePage: return Find(kMaintenanceRows, controlId);
        case kTipColorDialog: return Find(kColorRows, controlId);
        case kTipCustomDialog: return Find(kCustomRows, controlId);
        case 6: return Find(kIndex6Rows, controlId);
        case 7: return Find(kIndex7Rows, controlId);
        case kTipLayout2450:
            return data && data->GetMultiPageWord() == 3 ? Find(kLayout2450ThreeRows, controlId)
                                                   : Find(kLayout2450Rows, controlId);
        case kTipJobFolderDialog: return Find(kJobFolderRows, controlId);
        case kTipUserPaperDialog: return Find(kUserPaperRows, controlId);
        case kTipLayout2950: return Find(kLayout2950Rows, controlId);
        case kTipLayout2960: return Find(kLayout2960Rows, controlId);
        case kTipMediaDialog: return Find(kMediaRows, controlId);
        case kTipPaper2280: return Find(kPaper2280Rows, controlId);
        case kTipPrinterAdjustDialog: return Find(kPrinterAdjustRows, controlId);
        default: return 0;
    }
}

void AnswerTipText(const NMHDR* notification, PageContext* context, int index) {
    if (notification == nullptr || notification->code != TTN_GETDISPINFOW) return;
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(const_cast<NMHDR*>(notification));
    // Static because the tooltip reads the text after this function has returned.
    static wchar_t s_empty[1] = {0};
    int controlId = GetDlgCtrlID(reinterpret_cast<HWND>(notification->idFrom));
    // Meter texts go back as a pointer with hinst null, not as a string number. Both ends of the
    // range count, so control 25003 is meter 3 and 25008 is meter 8.
    if (index == kTipMainPage && controlId >= kFirstInkMeter && controlId <= kLastInkMeter) {
        info->hinst = nullptr;
        info->lpszText = const_cast<wchar_t*>(SetInkToolTipText(context, controlId - kFirstInkMeter));
        return;
    }
    UINT id = TipStringId(context, index, controlId);
    if (id == 0) {
        info->hinst = nullptr;
        info->lpszText = s_empty;
        return;
    }
    // With a module in hinst the tooltip takes lpszText as a string number and loads the text from
    // there itself.
    info->hinst = ResourceModuleOf(context);
    info->lpszText = MAKEINTRESOURCEW(id);
}
