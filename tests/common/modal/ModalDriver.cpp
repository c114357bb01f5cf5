/*
 * Runs a list of scripted steps against the modal windows that open on a thread while the code
 * under test is blocked inside them. A CBT hook notes each dialog or menu as it is created, and a
 * timer, dispatched by whatever message loop is running, looks at the newest one, describes it
 * once it shows and runs the next step if the kinds match. Steps act through a copy of that
 * description and mostly post their messages, so that a tick can return before the window reacts.
 * The first fault ends the script: from then on ticks only close windows, newest first, so that
 * the blocked call comes back and the test can report.
 */
#include "ModalDriver.h"

#include <commctrl.h>
#include <commdlg.h>
#include <prsht.h>

#include <algorithm>
#include <utility>

namespace {

// The hook and timer callbacks get no pointer of ours, so they find the driver here. Both run on
// the thread that made them, which is why one driver per thread is the limit.
thread_local ModalDriver* t_driver = nullptr;

constexpr UINT kTickMs = 10;
// How often Close is tried before the window is ended by force.
constexpr int kCloseTries = 30;
constexpr int kFileNameCombo = 1148;  // cmb13: the file name of the explorer form
constexpr int kFileNameEdit = 1152;   // edt1: the file name of the old form
constexpr UINT kGetMenu = 0x01E1;     // MN_GETHMENU

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

std::wstring TextOf(HWND window) {
    const int length = GetWindowTextLengthW(window);
    // One character more for the terminator; the resize then cuts to what was really copied, as
    // the length asked for beforehand may be too large.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

std::vector<HWND> Children(HWND window) {
    std::vector<HWND> children;
    // Direct children only: the controls on a property sheet's page are not among them.
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

// Only static texts, the box's text among them, and the buttons a message
// box can have.
bool IsMessageBox(HWND window) {
    bool text = false;
    for (HWND child : Children(window)) {
        const std::wstring type = ClassOf(child);
        const int id = GetDlgCtrlID(child);
        if (lstrcmpiW(type.c_str(), L"Static") == 0) {
            // The box's text has the id 0xFFFF; an icon alone does not make a message box. A
            // program's own dialog with such a text and nothing but statics and buttons of ids 1
            // to 11 counts as one too.
            if (id == 0xFFFF) text = true;
        } else if (lstrcmpiW(type.c_str(), L"Button") != 0 || id < IDOK || id > IDCONTINUE) {
            return false;
        }
    }
    return text;
}

bool IsSheet(HWND window) {
    // The tab control is a direct child of the sheet's frame, so this holds whichever page is
    // shown.
    for (HWND child : Children(window))
        if (lstrcmpiW(ClassOf(child).c_str(), WC_TABCONTROLW) == 0) return true;
    return false;
}

bool IsFileBox(HWND window) {
    return (GetDlgItem(window, kFileNameCombo) || GetDlgItem(window, kFileNameEdit)) && GetDlgItem(window, IDOK);
}

// Icon, buttons and default button of a message box, as its MB_ flags.
UINT BoxStyle(HWND window) {
    const struct {
        LPCWSTR icon;
        UINT style;
    } icons[] = {{IDI_HAND, MB_ICONHAND},
                 {IDI_QUESTION, MB_ICONQUESTION},
                 {IDI_EXCLAMATION, MB_ICONEXCLAMATION},
                 {IDI_ASTERISK, MB_ICONASTERISK}};
    // Example: Yes (6) at left 100 and No (7) at 190 sort to {6, 7}, which gives MB_YESNO; with No
    // the default button, its index 1 adds 1 << 8, which is MB_DEFBUTTON2.
    UINT style = 0;
    std::vector<std::pair<LONG, int>> buttons;
    int defaultId = 0;
    for (HWND child : Children(window)) {
        const LONG bits = GetWindowLongW(child, GWL_STYLE);
        if (lstrcmpiW(ClassOf(child).c_str(), L"Static") == 0 && (bits & SS_TYPEMASK) == SS_ICON) {
            // The system's icons are shared, so loading one again gives the same handle and
            // comparing handles is enough. An icon that matches none keeps MB_USERICON.
            const HICON shown = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
            if (shown) style |= MB_USERICON;
            for (const auto& known : icons)
                if (shown && shown == LoadIconW(nullptr, known.icon)) style = (style & ~MB_USERICON) | known.style;
        } else if (lstrcmpiW(ClassOf(child).c_str(), L"Button") == 0 && (bits & WS_VISIBLE)) {
            RECT at{};
            GetWindowRect(child, &at);
            const int id = GetDlgCtrlID(child);
            // Help is a flag beside the button set; left in the list, it would keep any set from
            // matching.
            if (id == IDHELP) {
                style |= MB_HELP;
                continue;
            }
            buttons.emplace_back(at.left, id);
            if ((bits & BS_TYPEMASK) == BS_DEFPUSHBUTTON) defaultId = id;
        }
    }
    // Left to right, as the sets below list them: child order need not be the order on the screen.
    std::sort(buttons.begin(), buttons.end());
    std::vector<int> ids;
    for (const auto& button : buttons) ids.push_back(button.second);
    const struct {
        UINT style;
        std::vector<int> ids;
    } sets[] = {{MB_OK, {IDOK}},
                {MB_OKCANCEL, {IDOK, IDCANCEL}},
                {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}},
                {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}},
                {MB_YESNO, {IDYES, IDNO}},
                {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}},
                {MB_CANCELTRYCONTINUE, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}}};
    for (const auto& set : sets)
        if (set.ids == ids) style |= set.style;
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == defaultId) style |= static_cast<UINT>(i) << 8;
    return style;
}

std::vector<std::wstring> MenuItems(HWND window) {
    std::vector<std::wstring> items;
    HMENU menu = reinterpret_cast<HMENU>(SendMessageW(window, kGetMenu, 0, 0));
    const int count = menu ? GetMenuItemCount(menu) : 0;
    // A separator gives an empty text and keeps its place, so the indexes are the menu's own
    // positions.
    for (int i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
        items.push_back(text);
    }
    return items;
}

ModalWindow Describe(HWND window) {
    ModalWindow found;
    found.window = window;
    found.caption = TextOf(window);
    // A menu is known by its class alone; the other kinds are told apart by their children, and a
    // dialog is what remains when no test fits. Text, items and style are a snapshot of this
    // moment and do not follow later changes.
    if (ClassOf(window) == L"#32768") {
        found.kind = ModalKind::kMenu;
        found.items = MenuItems(window);
    } else if (IsSheet(window)) {
        found.kind = ModalKind::kSheet;
    } else if (IsMessageBox(window)) {
        found.kind = ModalKind::kMessageBox;
        found.text = TextOf(GetDlgItem(window, 0xFFFF));
        found.style = BoxStyle(window);
    } else if (IsFileBox(window)) {
        found.kind = ModalKind::kFileBox;
    } else {
        found.kind = ModalKind::kDialog;
    }
    return found;
}

std::wstring Number(DWORD value) { return std::to_wstring(value); }

}  // namespace

const wchar_t* ModalKindName(ModalKind kind) {
    switch (kind) {
        case ModalKind::kSheet: return L"property sheet";
        case ModalKind::kDialog: return L"dialog";
        case ModalKind::kMessageBox: return L"message box";
        case ModalKind::kMenu: return L"menu";
        case ModalKind::kFileBox: return L"file box";
    }
    return L"window";
}

// ------------------------------------------------------------ the window

HWND ModalWindow::Control(int controlId) const {
    // The window's own controls come first, so on a sheet an id of the frame, such as IDOK, hides
    // the same id on the page.
    if (HWND own = GetDlgItem(window, controlId)) return own;
    if (kind == ModalKind::kSheet)
        if (HWND page = Page()) return GetDlgItem(page, controlId);
    return nullptr;
}

// Drains the queue, then asks done(), then checks the bound, so done() is asked at least once.
// Given a window, it takes messages of that window and its children only; the driver's timer
// belongs to no window, so this loop itself dispatches no ticks.
bool PumpWindowUntil(HWND window, const std::function<bool()>& done, DWORD boundMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, window, 0, 0, PM_REMOVE)) {
            if (!IsDialogMessageW(window, &message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        if (done()) return true;
        if (GetTickCount() - start > boundMs) return false;
        // Wakes after 10 ms without input too, since done() may depend on something that sends no
        // message.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// The click is posted, not sent: a button that opens another modal window would otherwise hold the
// step inside the click. Faults are reported only on the copy a step receives, which has its
// driver set.
void ModalWindow::Press(int controlId) const {
    HWND button = Control(controlId);
    if (!button || !IsWindowEnabled(button)) {
        if (m_driver)
            m_driver->Fault(std::wstring(button ? L"pressed the disabled button " : L"pressed the missing button ") +
                            std::to_wstring(controlId) + L" of the " + ModalKindName(kind) + L" \"" + caption + L"\"");
        return;
    }
    // Clicked as a user would: a check box or radio button changes too.
    PostMessageW(button, BM_CLICK, 0, 0);
}

void ModalWindow::SelectItem(int controlId, int index) const {
    HWND list = Control(controlId);
    const std::wstring type = list ? ClassOf(list) : L"";
    const bool isList = lstrcmpiW(type.c_str(), L"ListBox") == 0, isCombo = lstrcmpiW(type.c_str(), L"ComboBox") == 0;
    LRESULT done = LB_ERR;
    if (index >= 0 && isList) done = SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    if (index >= 0 && isCombo) done = SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // Also reached for a control that is missing or is neither kind of list, as done then still
    // has its first value.
    if (done == LB_ERR || done == CB_ERR) {
        if (m_driver)
            m_driver->Fault(L"no entry " + std::to_wstring(index) + L" to select in control " +
                            std::to_wstring(controlId) + L" of \"" + caption + L"\"");
        return;
    }
    // Selecting by message does not notify the parent, so the notice a user's choice would cause
    // is posted here. It goes to the list's real parent, which on a sheet is the page.
    PostMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(controlId, isList ? LBN_SELCHANGE : CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
}

void ModalWindow::ChooseFromDropDown(int controlId, int index) const {
    HWND list = Control(controlId);
    if (!list || lstrcmpiW(ClassOf(list).c_str(), L"ComboBox") != 0 || !IsWindowEnabled(list)) {
        if (m_driver)
            m_driver->Fault(L"no drop-down list " + std::to_wstring(controlId) + L" to choose from in \"" + caption + L"\"");
        return;
    }
    HWND owner = GetParent(list);
    // Sent, so that an owner that fills the list when it drops down has done so before the entry
    // is selected. The list itself is not opened.
    SendMessageW(owner, WM_COMMAND, MAKEWPARAM(controlId, CBN_DROPDOWN), reinterpret_cast<LPARAM>(list));
    if (index < 0 || SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0) == CB_ERR) {
        if (m_driver)
            m_driver->Fault(L"no entry " + std::to_wstring(index) + L" to choose in drop-down list " +
                            std::to_wstring(controlId) + L" of \"" + caption + L"\"");
        // Pairs the drop-down notice already sent, so the owner is not left thinking the list is
        // open.
        SendMessageW(owner, WM_COMMAND, MAKEWPARAM(controlId, CBN_CLOSEUP), reinterpret_cast<LPARAM>(list));
        return;
    }
    for (WORD code : {static_cast<WORD>(CBN_SELCHANGE), static_cast<WORD>(CBN_SELENDOK), static_cast<WORD>(CBN_CLOSEUP)})
        PostMessageW(owner, WM_COMMAND, MAKEWPARAM(controlId, code), reinterpret_cast<LPARAM>(list));
}

// Text is sent, not posted: the pointer has to stay valid until the control has taken it. A file
// box gets it through its own message to the dialog, with no check that the control exists.
void ModalWindow::Type(int controlId, const wchar_t* text) const {
    if (kind == ModalKind::kFileBox) {
        SendMessageW(window, CDM_SETCONTROLTEXT, static_cast<WPARAM>(controlId), reinterpret_cast<LPARAM>(text));
        return;
    }
    HWND edit = Control(controlId);
    if (!edit) {
        if (m_driver) m_driver->Fault(L"no control " + std::to_wstring(controlId) + L" to type in, in \"" + caption + L"\"");
        return;
    }
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

void ModalWindow::ChoosePage(int index) const {
    if (kind != ModalKind::kSheet) {
        if (m_driver) m_driver->Fault(L"chose a page of the " + std::wstring(ModalKindName(kind)) + L" \"" + caption + L"\"");
        return;
    }
    // Posted, so the old page is still current until the step returns; controls of the new page
    // belong in a later step.
    PostMessageW(window, PSM_SETCURSEL, static_cast<WPARAM>(index), 0);
}

HWND ModalWindow::Page() const {
    return kind == ModalKind::kSheet ? reinterpret_cast<HWND>(SendMessageW(window, PSM_GETCURRENTPAGEHWND, 0, 0))
                                     : nullptr;
}

int ModalWindow::PageCount() const {
    HWND tabs = kind == ModalKind::kSheet ? PropSheet_GetTabControl(window) : nullptr;
    return tabs ? static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0)) : 0;
}

void ModalWindow::ChooseItem(int position) const {
    if (kind != ModalKind::kMenu) {
        if (m_driver) m_driver->Fault(L"chose a menu item of the " + std::wstring(ModalKindName(kind)));
        return;
    }
    ChooseMenuItem(window, position);
}

void ChooseMenuItem(HWND menu, int position) {
    // The first Down selects the first entry, hence one press more than the position: position 2
    // posts three Downs, then Return. Down steps over separators, so they do not count here.
    for (int i = 0; i <= position; ++i) PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
}

// Finds menus by searching the top-level windows, as the driver's hook sees only its own thread.
// It sleeps without pumping messages, so it suits menus of another process. It looks at least
// once, even with a bound of 0.
HWND WaitForProcessMenu(DWORD processId, DWORD boundMs) {
    const DWORD start = GetTickCount();
    do {
        for (HWND window = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); window;
             window = FindWindowExW(nullptr, window, L"#32768", nullptr)) {
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == processId && IsWindowVisible(window)) return window;
        }
        Sleep(20);
    } while (GetTickCount() - start < boundMs);
    return nullptr;
}

void ModalWindow::Close() const {
    switch (kind) {
        // Ends the calling thread's active menu, whichever window this object describes.
        case ModalKind::kMenu: EndMenu(); return;
        case ModalKind::kSheet: PostMessageW(window, PSM_PRESSBUTTON, PSBTN_CANCEL, 0); return;
        case ModalKind::kMessageBox:
            // The most declining answer the box offers: a Yes/No box gets No, Abort/Retry/Ignore
            // gets Abort, and a box with OK alone gets OK.
            for (int id : {IDCANCEL, IDNO, IDABORT, IDOK})
                if (HWND button = GetDlgItem(window, id)) {
                    PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
                    return;
                }
            return;
        case ModalKind::kDialog:
        case ModalKind::kFileBox:
            PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(window, IDCANCEL)));
            return;
    }
}

// ------------------------------------------------------------ the driver

ModalDriver::ModalDriver(DWORD boundMs) : m_bound(boundMs), m_thread(GetCurrentThreadId()), m_waitStart(GetTickCount()) {
    // The first driver stays in charge; this one gets no hook or timer, and its fault keeps Done()
    // false.
    if (t_driver) {
        m_faults.push_back(L"a second driver on the thread");
        return;
    }
    t_driver = this;
    m_hook = SetWindowsHookExW(WH_CBT, CbtHook, nullptr, m_thread);
    // A timer without a window: any loop on the thread that takes all its messages dispatches it,
    // including those inside message boxes, dialogs and menus.
    m_timer = SetTimer(nullptr, 0, kTickMs, Tick);
    if (!m_hook || !m_timer) m_faults.push_back(L"the hook or the timer could not be made");
}

ModalDriver::~ModalDriver() {
    // A second driver that was refused owns nothing to take down.
    if (t_driver != this) return;
    if (m_timer) KillTimer(nullptr, m_timer);
    if (m_hook) UnhookWindowsHookEx(m_hook);
    t_driver = nullptr;
}

ModalDriver& ModalDriver::Expect(ModalKind kind, Step step) {
    // With no step waiting the clock has run on idle; it restarts here so that the new step gets
    // the full bound.
    if (m_next == m_steps.size()) m_waitStart = GetTickCount();
    m_steps.push_back({kind, std::move(step)});
    return *this;
}

ModalDriver::Step ModalDriver::Press(int controlId) {
    return [controlId](ModalWindow& window) { window.Press(controlId); };
}

ModalDriver::Step ModalDriver::Close() {
    return [](ModalWindow& window) { window.Close(); };
}

bool ModalDriver::Done() const { return m_faults.empty() && m_next == m_steps.size(); }

std::string ModalDriver::Report() const {
    std::wstring text;
    for (const std::wstring& fault : m_faults) text += fault + L"\n";
    // With two of four steps run, this lists steps 3 and 4.
    for (size_t i = m_next; i < m_steps.size(); ++i)
        text += L"step " + std::to_wstring(i + 1) + L" did not run: no " + ModalKindName(m_steps[i].kind) + L" came\n";
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                          nullptr);
    std::string narrow(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), narrow.data(), bytes, nullptr,
                            nullptr);
    return narrow;
}

// Does not throw, since the code under test may be deep in a modal loop. The fault is kept for the
// report, and from the next tick on windows are closed and no further step runs.
void ModalDriver::Fault(const std::wstring& what) {
    m_faults.push_back(what);
    m_closing = true;
}

LRESULT CALLBACK ModalDriver::CbtHook(int code, WPARAM wParam, LPARAM lParam) {
    ModalDriver* self = t_driver;
    // At this point the window has no text or children yet, so only its handle is noted;
    // describing it waits until it is visible.
    if (self && code == HCBT_CREATEWND) {
        HWND window = reinterpret_cast<HWND>(wParam);
        const CREATESTRUCTW* create = reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs;
        const std::wstring type = ClassOf(window);
        // The classes of dialogs and of menus. Child dialogs, such as the pages of a sheet, are
        // left out: they are reached through their parent.
        if (!(create->style & WS_CHILD) && (type == L"#32770" || type == L"#32768"))
            self->m_open.push_back({window, -1, 0, GetTickCount(), 0});
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void CALLBACK ModalDriver::Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (t_driver) t_driver->OnTick();
}

// Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
bool ModalDriver::Expired(DWORD since) const { return GetTickCount() - since > m_bound; }

ModalDriver::Open* ModalDriver::Newest() {
    // Windows that went away, or hid after they had shown, are done with.
    m_open.erase(std::remove_if(m_open.begin(), m_open.end(),
                                [](const Open& open) {
                                    return !IsWindow(open.window) ||
                                           (open.seenIndex >= 0 && !IsWindowVisible(open.window));
                                }),
                 m_open.end());
    // Windows are kept in order of creation, so the last is the newest. The pointer holds only
    // until the hook adds another window or this runs again.
    return m_open.empty() ? nullptr : &m_open.back();
}

void ModalDriver::CloseNewest() {
    Open* top = Newest();
    if (!top) return;
    // Windows met while closing are recorded as well, so the list of those seen has them too.
    if (top->seenIndex < 0 && IsWindowVisible(top->window)) {
        top->seenIndex = static_cast<int>(m_seen.size());
        m_seen.push_back(Describe(top->window));
    }
    HWND window = top->window;
    const int tries = top->closeTries++;
    ModalWindow described = top->seenIndex >= 0 ? m_seen[static_cast<size_t>(top->seenIndex)] : Describe(window);
    // Asks at tries 0, 5, 10, 15, 20 and 25, which leaves the window a few ticks to react to each
    // request.
    if (tries % 5 == 0 && tries < kCloseTries) {
        described.Close();
    } else if (tries >= kCloseTries) {
        // From try 30 on by force: EndDialog once, which lets a dialog's modal call return as
        // cancelled, then DestroyWindow if the window is still there.
        if (described.kind == ModalKind::kMenu) EndMenu();
        else if (tries == kCloseTries) EndDialog(window, IDCANCEL);
        else DestroyWindow(window);
    }
}

void ModalDriver::OnTick() {
    // A step that runs a modal loop lets the timer tick again inside this tick, so calls nest; a
    // ninth level returns without doing anything.
    if (++m_depth > 8) {  // steps that open windows inside steps, without end
        --m_depth;
        return;
    }
    // Takes the depth down again on every return below, and when a step throws.
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{m_depth};

    if (m_closing) {
        CloseNewest();
        return;
    }
    Open* top = Newest();
    if (!top) {
        // No window is only a fault while a step waits for one; with all steps run the driver
        // stays idle.
        if (m_next < m_steps.size() && Expired(m_waitStart))
            Fault(L"no " + std::wstring(ModalKindName(m_steps[m_next].kind)) + L" opened within " + Number(m_bound) +
                  L" ms");
        return;
    }
    // The newest window blocks those beneath it even before it shows; its time counts from its
    // creation.
    if (!IsWindowVisible(top->window)) {
        if (Expired(top->lastAction)) Fault(L"a window made did not show within " + Number(m_bound) + L" ms");
        return;
    }
    // Described once, on the first tick that finds it visible; later ticks use the kind found
    // here.
    if (top->seenIndex < 0) {
        top->seenIndex = static_cast<int>(m_seen.size());
        top->lastAction = m_waitStart = GetTickCount();
        m_seen.push_back(Describe(top->window));
    }
    const size_t index = static_cast<size_t>(top->seenIndex);
    const ModalKind kind = m_seen[index].kind;
    // One step a tick. Timer messages come only when no posted message is waiting, so what a step
    // posted is normally handled before the next step runs on the same window.
    if (m_next < m_steps.size() && m_steps[m_next].kind == kind) {
        // Advanced before the call, so a tick nested inside the step goes on to the next one. The
        // step is copied because it may add steps itself, which can move the list.
        Step step = m_steps[m_next++].step;
        ++top->steps;
        top->lastAction = m_waitStart = GetTickCount();
        // A copy, as nested ticks may add to the list of seen windows and move it.
        ModalWindow window = m_seen[index];
        window.m_driver = this;
        step(window);  // may open windows of its own: do not hold top past here
        return;
    }
    const std::wstring name = std::wstring(ModalKindName(kind)) + L" \"" + m_seen[index].caption + L"\"";
    // No step has matched this window yet, so it came at the wrong point of the script: a fault at
    // once, without waiting for the bound.
    if (top->steps == 0) {
        Fault(L"the " + name + L" opened where " +
              (m_next < m_steps.size() ? L"a " + std::wstring(ModalKindName(m_steps[m_next].kind)) + L" was expected"
                                       : std::wstring(L"no window was expected")));
        CloseNewest();
        return;
    }
    // A window that has had a step may stay while the next is awaited: a dialog whose button opens
    // a message box remains the newest until the box appears. Only the bound, counted from its
    // last step, makes that a fault.
    if (Expired(top->lastAction)) {
        Fault(L"the " + name + L" was still open " + Number(m_bound) + L" ms after its last step");
        CloseNewest();
    }
}
