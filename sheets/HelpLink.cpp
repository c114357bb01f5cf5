/*
 * Opens HTML Help topics in a main window or in a popup at the cursor, and closes them when the
 * object goes. ShowHelp and ShowContextHelp see to the window type, then show the topic through
 * DisplayTopicEx; the calls to the viewer go through CallHtmlHelp, which takes turns by a named
 * mutex. When the help file's own type cannot be read, DefineWindowType defines a hidden
 * placeholder and sets m_bDummyPending, and DisplayTopicEx then opens that placeholder and defines
 * the wanted type again. DisplayTopic records the window handles that later calls and the
 * destructor use.
 */
#include "HelpLink.h"

#include <htmlhelp.h>

#include <initializer_list>

#include "base/ShellSeams.h"
#include "base/StringHelpers.h"

namespace {

constexpr wchar_t kHelpControlKey[] = L"CLSID\\{ADB880A6-D8FF-11CF-9377-00AA003B7A11}";
constexpr DWORD kMutexWaitMs = 10000;
// The outside viewer answers within this bound or is left alone.
constexpr UINT kViewerAnswerMs = 5000;
constexpr UINT kViewerQuery = WM_APP + 10;
constexpr UINT kViewerClose = WM_APP + 12;

constexpr DWORD kVisibleMembers = 0xF52;
constexpr DWORD kPopupMembers = 0xD58;
constexpr DWORD kVisibleProperties = 0x3520;
constexpr BYTE kTabOrder[20] = {0, 1, 2, 3, 4, 255, 255, 255, 255, 255, 255, 11, 12, 13, 14, 15, 16, 17, 18, 19};
// DefineWindowType copies the table by its own size, so a mismatch would overrun tabOrder or leave
// part of it unset.
static_assert(sizeof kTabOrder == sizeof(HH_WINTYPE::tabOrder));

// Read by the CHHelp constructor alone: hooks must be set before an object is made, and a later
// change does not reach existing objects.
HelpLinkHooks g_hooks;

// The platform's HTML Help through the shell seam, so that a test or a
// logged run sees the call instead of a help window.
HWND WINAPI PlatformHtmlHelp(HWND window, const wchar_t* file, UINT command, DWORD_PTR data) {
    return ShellHtmlHelp(window, file, command, data);
}

// Ignores case; a null name equals nothing, not even another null.
bool SameType(const wchar_t* a, const wchar_t* b) { return a && b && lstrcmpiW(a, b) == 0; }

// Strings of the help file's own window type, as UTF-16.
struct MainTypeTexts {
    wchar_t caption[MAX_PATH] = {}, toc[MAX_PATH] = {}, index[MAX_PATH] = {}, file[MAX_PATH] = {},
            home[MAX_PATH] = {};
};

// The viewer's strings are declared wide but may be ANSI, which only the type's flag tells. A null
// text leaves the buffer as it was, and a failed conversion empties it, since it may be partly
// written.
void TakeText(wchar_t* out, const wchar_t* text, BOOL unicode) {
    if (text == nullptr) return;
    if (unicode)
        SafeCopyW(out, MAX_PATH, text);
    else if (!AnsiToWideBuffer(out, reinterpret_cast<const char*>(text), MAX_PATH))
        out[0] = 0;
}

// Turns an empty buffer into null, so that HTML Help sees a string that is not given.
const wchar_t* OrNull(const wchar_t* text) { return text[0] ? text : nullptr; }

// These capabilities describe the whole display, not the window whose DC is asked.
void ScreenSize(HWND window, int* width, int* height) {
    HDC dc = GetDC(window);
    *width = GetDeviceCaps(dc, HORZRES);
    *height = GetDeviceCaps(dc, VERTRES);
    ReleaseDC(window, dc);
}

// Plain functions with the object as first argument, because the callback block holds ordinary
// function pointers; each only forwards to its method.
HWND CALLBACK ShowHelpEntry(CHHelp* help, HWND window, const wchar_t* file, int topic, const wchar_t* type) {
    return help->ShowHelp(window, file, topic, type);
}
void CALLBACK ShowContextHelpEntry(CHHelp* help, HWND parent, HWND control, const wchar_t* file, UINT command,
                                   const HelpTopicRow* table) {
    help->ShowContextHelp(parent, control, file, command, table);
}
void CALLBACK SetMenuTextEntry(CHHelp* help, const wchar_t* text) { help->SetMenuText(text); }
int CALLBACK IsConstructedEntry(CHHelp* help) { return help->IsConstructed(); }

}  // namespace

// Returns the hooks in force before, so that a caller can put them back.
HelpLinkHooks SetHelpLinkHooks(const HelpLinkHooks& hooks) {
    HelpLinkHooks old = g_hooks;
    g_hooks = hooks;
    return old;
}

// The size counts characters including the closing null. Text that does not fit gives null instead
// of a shortened string, and the buffer may then be partly filled.
wchar_t* AnsiToWideBuffer(wchar_t* out, const char* text, int size) {
    if (out == nullptr || text == nullptr || size <= 0) return nullptr;
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, out, size) == 0) return nullptr;
    return out;
}

CHHelp::CHHelp() {
    m_pHtmlHelp = g_hooks.htmlHelp ? g_hooks.htmlHelp : PlatformHtmlHelp;
    m_bConstructed = 1;
    // Fixed memory makes the handle itself the pointer, which GetCallbackBlock relies on when it
    // casts it without locking.
    m_hCallbackBlock = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, kHelpCallbackBlockBytes);
    wchar_t name[MAX_PATH] = {};
    FormatString(name, MAX_PATH, L"vexor.chhelp.%x.mutex", 1);
    // The name is the same for each object, so help calls take turns across objects and across
    // processes of the session that use it.
    m_mutex.reset(CreateMutexW(nullptr, FALSE, name));
    KeyOwner key;
    // HTML Help counts as available when its control is registered; without it DisplayTopic and
    // ShowContextHelp show nothing.
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, g_hooks.controlKey ? g_hooks.controlKey : kHelpControlKey, 0, KEY_READ,
                      key.put()) == ERROR_SUCCESS)
        m_bHelpAvailable = 1;
    if (m_bHelpAvailable) FormatString(m_szMenuText, MAX_PATH, L"%s", L"&Help");
}

CHHelp::~CHHelp() {
    if (m_hCallbackBlock) GlobalFree(m_hCallbackBlock);
    if (m_bConstructed && m_bHelpAvailable) {
        CloseViewer();
        // The user may have closed a window already, hence the IsWindow test. The message is
        // posted, so the destructor does not wait for the window to close.
        for (HWND window : {m_hWndMain, m_hWndPopup, m_hWndPlaceholder})
            if (window && IsWindow(window)) PostMessageW(window, WM_CLOSE, 0, 0);
    }
}

HWND CHHelp::GetWindow(int kind) const {
    switch (kind) {
        case kHelpMain: return m_hWndMain;
        case kHelpPopup: return m_hWndPopup;
        case kHelpPlaceholder: return m_hWndPlaceholder;
        default: return nullptr;
    }
}

// The object keeps ownership of the block and frees it in its destructor, so the pointer and the
// entries in it are good only while the object lives.
HelpCallbackBlock* CHHelp::GetCallbackBlock() {
    auto* block = static_cast<HelpCallbackBlock*>(m_hCallbackBlock);
    if (block == nullptr) return nullptr;
    block->object = this;
    block->showHelp = ShowHelpEntry;
    block->showContextHelp = ShowContextHelpEntry;
    block->setMenuText = SetMenuTextEntry;
    block->isConstructed = IsConstructedEntry;
    return block;
}

void CHHelp::SetMenuText(const wchar_t* text) {
    if (text) SafeCopyW(m_szMenuText, MAX_PATH, text);
}

HWND CHHelp::CallHtmlHelp(HWND window, const wchar_t* file, UINT command, DWORD_PTR data) {
    DWORD wait = m_mutex ? WaitForSingleObject(m_mutex.get(), kMutexWaitMs) : WAIT_FAILED;
    // A help call that waited in vain is still made: help matters more than order.
    HWND result = m_pHtmlHelp(window, file, command, data);
    // An abandoned mutex also belongs to the waiter and must be released. After a timeout or a
    // failed wait this thread does not own it.
    if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) ReleaseMutex(m_mutex.get());
    return result;
}

HWND CHHelp::ShowHelp(HWND window, const wchar_t* helpFile, int topic, const wchar_t* windowType) {
    if (window == nullptr) window = GetDesktopWindow();
    // Only the built-in main type is defined here; a type named by the caller is used as it
    // stands.
    if (windowType == nullptr || windowType[0] == 0) {
        windowType = kHelpTypeMain;
        DefineWindowType(window, helpFile, windowType);
    }
    return DisplayTopicEx(window, helpFile, topic, windowType, kHelpMain);
}

HWND CHHelp::DisplayTopic(HWND window, const wchar_t* helpFile, int topic, const wchar_t* typeName, int kind) {
    if (!m_bHelpAvailable || helpFile == nullptr) return nullptr;
    wchar_t address[2 * MAX_PATH] = {};
    // Topics are pages named by four hexadecimal digits: topic 300 becomes /html/0X012C.htm, and a
    // window type follows after ">".
    if (typeName && typeName[0])
        FormatString(address, 2 * MAX_PATH, L"%s::/html/0X%04X.htm>%s", helpFile, topic, typeName);
    else
        FormatString(address, 2 * MAX_PATH, L"%s::/html/0X%04X.htm", helpFile, topic);
    HWND shown = CallHtmlHelp(window, address, HH_DISPLAY_TOPIC, 0);
    // A null result is stored as well, so a failed call clears the old handle.
    if (kind == kHelpMain) m_hWndMain = shown;
    else if (kind == kHelpPopup) m_hWndPopup = shown;
    else if (kind == kHelpPlaceholder) m_hWndPlaceholder = shown;
    return shown;
}

HWND CHHelp::DisplayTopicEx(HWND window, const wchar_t* helpFile, int topic, const wchar_t* typeName, int kind) {
    if (m_bDummyPending) {
        // Cleared before the second definition, which may set it again. With a placeholder window
        // recorded, DefineWindowType returns early instead, so the placeholder is not set up
        // twice.
        m_bDummyPending = 0;
        DisplayTopic(window, helpFile, topic, kHelpTypePlaceholder, kHelpPlaceholder);
        DefineWindowType(window, helpFile, typeName);
    }
    return DisplayTopic(window, helpFile, topic, typeName, kind);
}

void CHHelp::PopupRect(HWND window, RECT* rect) {
    POINT cursor{};
    GetCursorPos(&cursor);
    int width = 0, height = 0;
    ScreenSize(window, &width, &height);
    // The popup takes a quarter of the screen each way and flips to the other side of the cursor
    // where it would run off. On 1920 x 1080 with the cursor at 1600, 200 it spans 1120 to 1600
    // across and 200 to 470 down.
    int w = width / 4, h = height / 4;
    if (cursor.x + w > width) {
        rect->left = cursor.x - w;
        rect->right = cursor.x;
    } else {
        rect->left = cursor.x;
        rect->right = cursor.x + w;
    }
    if (cursor.y + h > height) {
        rect->top = cursor.y - h;
        rect->bottom = cursor.y;
    } else {
        rect->top = cursor.y;
        rect->bottom = cursor.y + h;
    }
}

void CHHelp::DefineWindowType(HWND window, const wchar_t* helpFile, const wchar_t* typeName) {
    if (helpFile == nullptr || typeName == nullptr) return;
    wchar_t query[2 * MAX_PATH] = {};
    FormatString(query, 2 * MAX_PATH, L"%s>%s", helpFile, L"main");
    HH_WINTYPE* main = nullptr;
    HWND found = CallHtmlHelp(window, query, HH_GET_WIN_TYPE, reinterpret_cast<DWORD_PTR>(&main));
    // HTML Help answers -1 for a type it does not know. From here on the call defines the
    // placeholder and not the type asked for, unless a placeholder window is already recorded.
    if (found == reinterpret_cast<HWND>(-1) || main == nullptr) {
        main = nullptr;
        if (m_hWndPlaceholder) return;
        m_bDummyPending = 1;
        typeName = kHelpTypePlaceholder;
    }
    bool placeholder = SameType(typeName, kHelpTypePlaceholder);
    bool popup = SameType(typeName, kHelpTypePopup);

    // The type below points into these buffers, so they must live until HH_SET_WIN_TYPE has been
    // called.
    MainTypeTexts texts;
    HH_WINTYPE type{};
    type.cbStruct = sizeof type;
    type.fUniCodeStrings = TRUE;
    type.pszType = typeName;
    if (!placeholder) {
        if (main) {
            TakeText(texts.caption, main->pszCaption, main->fUniCodeStrings);
            TakeText(texts.toc, main->pszToc, main->fUniCodeStrings);
            TakeText(texts.index, main->pszIndex, main->fUniCodeStrings);
            TakeText(texts.file, main->pszFile, main->fUniCodeStrings);
            TakeText(texts.home, main->pszHome, main->fUniCodeStrings);
        }
        type.pszCaption = OrNull(texts.caption);
        type.pszToc = OrNull(texts.toc);
        type.pszIndex = OrNull(texts.index);
        type.pszFile = OrNull(texts.file);
        type.pszHome = OrNull(texts.home);
        type.nShowState = SW_RESTORE;
    } else {
        type.nShowState = SW_HIDE;
    }
    if (popup) {
        PopupRect(window, &type.rcWindowPos);
        // HTML Help reads only the fields that this mask marks as valid; a newly filled field
        // needs its bit here too.
        type.fsValidMembers = kPopupMembers;
        type.dwExStyles = WS_EX_TOOLWINDOW;
    } else {
        int width = 0, height = 0;
        ScreenSize(window, &width, &height);
        // The right third of the screen: on 1920 x 1080 from 1279 to 1919 across and 10 to 550
        // down.
        type.rcWindowPos = {width - width / 3 - 1, 10, width - 1, height / 2 + 10};
        type.fsValidMembers = kVisibleMembers;
        type.fsWinProperties = kVisibleProperties;
        if (!placeholder && main) {
            type.fNotExpanded = main->fNotExpanded;
            type.curNavType = main->curNavType;
            type.fsToolBarFlags = main->fsToolBarFlags;
        }
    }
    memcpy(type.tabOrder, kTabOrder, sizeof kTabOrder);
    CallHtmlHelp(window, helpFile, HH_SET_WIN_TYPE, reinterpret_cast<DWORD_PTR>(&type));
}

void CHHelp::ShowContextHelp(HWND parent, HWND control, const wchar_t* helpFile, UINT command,
                             const HelpTopicRow* table) {
    // The menu belongs to a window of this thread (the system refuses an
    // owner of another thread, such as the desktop): the caller's, else the
    // window that got the right click. The desktop only calls the viewer.
    HWND menuOwner = parent ? parent : control;
    if (parent == nullptr) parent = GetDesktopWindow();
    POINT cursor{};
    GetCursorPos(&cursor);
    // ScreenToClient changes its point, and the screen position is still needed for
    // WindowFromPoint and the menu.
    POINT inside = cursor;
    HWND under = nullptr;
    // Tried first because it also finds a disabled child, which WindowFromPoint passes over.
    if (control && ScreenToClient(control, &inside)) under = RealChildWindowFromPoint(control, inside);
    if (under == nullptr) under = WindowFromPoint(cursor);
    if (!m_bHelpAvailable || table == nullptr) return;

    // A right click asks about the control under the cursor, other commands about the control
    // given.
    int id = GetDlgCtrlID(command == HELP_CONTEXTMENU ? under : control);
    if (id == 0) return;
    int topic = 0;
    // The table ends with a row of control 0, and the first match counts. A topic of -1 marks a
    // control without help and is treated like one not listed.
    for (const HelpTopicRow* row = table; row->controlId != 0; ++row) {
        if (row->controlId == id) {
            topic = row->topic == -1 ? 0 : row->topic;
            break;
        }
    }
    if (topic == 0) return;

    if (command == HELP_CONTEXTMENU) {
        HMENU menu = CreatePopupMenu();
        if (menu == nullptr) return;
        AppendMenuW(menu, MF_STRING, 1, m_szMenuText);
        // Returns the chosen command, 1 for the single entry, or 0 when the menu is dismissed.
        BOOL chosen = TrackPopupMenu(menu, TPM_RETURNCMD, cursor.x, cursor.y, 0, menuOwner, nullptr);
        DestroyMenu(menu);
        if (chosen != 1) return;
    }

    wchar_t query[2 * MAX_PATH] = {};
    FormatString(query, 2 * MAX_PATH, L"%s>%s", helpFile, kHelpTypePopup);
    HH_WINTYPE* existing = nullptr;
    HWND reported = nullptr;
    if (m_hWndPopup && IsWindow(m_hWndPopup))
        reported = CallHtmlHelp(parent, query, HH_GET_WIN_TYPE, reinterpret_cast<DWORD_PTR>(&existing));
    // The popup is still open and its type known, so it is only moved to the cursor; otherwise the
    // type is defined anew with its place.
    if (reported && reported != reinterpret_cast<HWND>(-1)) {
        RECT rect{};
        PopupRect(parent, &rect);
        MoveWindow(m_hWndPopup, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
    } else {
        DefineWindowType(parent, helpFile, kHelpTypePopup);
    }
    DisplayTopicEx(parent, helpFile, topic, kHelpTypePopup, kHelpPopup);
}

void CHHelp::CloseViewer() {
    wchar_t className[MAX_PATH] = {}, title[MAX_PATH] = {};
    DWORD process = GetCurrentProcessId();
    // The process id in hexadecimal ends both names, so only the viewer of this process is found:
    // id 4660 gives 1234.
    FormatString(className, MAX_PATH, L"VEXOR.%s.%X", L"VXECLASS", process);
    FormatString(title, MAX_PATH, L"VEXOR.%s.%X", L"VXEMENU", process);
    HWND viewer = FindWindowW(className, title);
    if (viewer == nullptr) return;
    DWORD_PTR answer = 0;
    // Zero means that the viewer failed or did not answer in time; there is then no window to
    // close.
    if (!SendMessageTimeoutW(viewer, kViewerQuery, 0, 0, SMTO_ABORTIFHUNG, kViewerAnswerMs, &answer)) return;
    // The answer is the viewer's own window: all of it, not its low word.
    HWND frame = reinterpret_cast<HWND>(answer);
    if (frame != nullptr && IsWindow(frame))
        SendMessageTimeoutW(frame, kViewerClose, 0, 0, SMTO_ABORTIFHUNG, kViewerAnswerMs, nullptr);
}
