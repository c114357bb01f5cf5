// CHHelp: the sheet's link to the platform's HTML Help control. One object
// per property sheet; every call of every process into HTML Help goes
// through one named mutex. Runs on the sheet's thread only.
#pragma once
#include <windows.h>

#include "base/Owners.h"

class CHHelp;

// Control id and topic pairs ended by a control id of 0; topic -1 is no help.
struct HelpTopicRow {
    INT32 controlId;
    INT32 topic;
};

// The block handed to outside libraries so that their dialogs can show
// help: plain functions taking the object first.
struct HelpCallbackBlock {
    CHHelp* object;
    HWND(CALLBACK* showHelp)(CHHelp*, HWND, const wchar_t*, int, const wchar_t*);
    void(CALLBACK* showContextHelp)(CHHelp*, HWND, HWND, const wchar_t*, UINT, const HelpTopicRow*);
    void(CALLBACK* setMenuText)(CHHelp*, const wchar_t*);
    int(CALLBACK* isConstructed)(CHHelp*);
};
#if defined(_WIN64)
static_assert(sizeof(HelpCallbackBlock) == 40);
#else
static_assert(sizeof(HelpCallbackBlock) == 20);
#endif
// The block is always allocated at the 64-bit size.
constexpr SIZE_T kHelpCallbackBlockBytes = 40;

// Help kinds: the window a shown topic is kept as.
enum HelpWindowKind : int { kHelpMain = 1, kHelpPopup = 2, kHelpPlaceholder = 3 };

inline constexpr wchar_t kHelpTypeMain[] = L"VXHelpType1";
inline constexpr wchar_t kHelpTypePopup[] = L"VXHelpType2";
inline constexpr wchar_t kHelpTypePlaceholder[] = L"VXDUMMY";

// What the link calls, replaceable by tests: the HTML Help entry and the
// key whose presence says the HTML Help control is there.
using HtmlHelpFunction = HWND(WINAPI*)(HWND, const wchar_t*, UINT, DWORD_PTR);
struct HelpLinkHooks {
    HtmlHelpFunction htmlHelp = nullptr;      // null: the platform's
    const wchar_t* controlKey = nullptr;      // null: the platform's class key
};
// Replaces the hooks for objects made afterwards; returns the old ones.
HelpLinkHooks SetHelpLinkHooks(const HelpLinkHooks& hooks);

class CHHelp {
public:
    CHHelp();
    virtual ~CHHelp();
    CHHelp(const CHHelp&) = delete;
    CHHelp& operator=(const CHHelp&) = delete;

    HelpCallbackBlock* GetCallbackBlock();
    HWND ShowHelp(HWND window, const wchar_t* helpFile, int topic, const wchar_t* windowType);
    // F1 (HELP_WM_HELP) or right-click (HELP_CONTEXTMENU) help of the
    // control under the cursor. The viewer is called for the parent (null:
    // the desktop); the right-click menu is owned by the parent, or without
    // one by the control window, which must be of the calling thread.
    void ShowContextHelp(HWND parent, HWND control, const wchar_t* helpFile, UINT command,
                         const HelpTopicRow* table);
    HWND DisplayTopic(HWND window, const wchar_t* helpFile, int topic, const wchar_t* typeName, int kind);
    HWND DisplayTopicEx(HWND window, const wchar_t* helpFile, int topic, const wchar_t* typeName, int kind);
    void DefineWindowType(HWND window, const wchar_t* helpFile, const wchar_t* typeName);
    HWND CallHtmlHelp(HWND window, const wchar_t* file, UINT command, DWORD_PTR data);
    void CloseViewer();
    void SetMenuText(const wchar_t* text);

    int IsConstructed() const { return m_bConstructed; }
    int IsHelpAvailable() const { return m_bHelpAvailable; }
    int IsDummyPending() const { return m_bDummyPending; }
    const wchar_t* GetMenuText() const { return m_szMenuText; }
    HWND GetWindow(int kind) const;

private:
    void PopupRect(HWND window, RECT* rect);

    int m_bConstructed = 0;
    int m_bHelpAvailable = 0;
    int m_bDummyPending = 0;
    HGLOBAL m_hCallbackBlock = nullptr;
    wchar_t m_szMenuText[MAX_PATH] = {};
    HandleOwner m_mutex;
    HWND m_hWndMain = nullptr;
    HWND m_hWndPopup = nullptr;
    HWND m_hWndPlaceholder = nullptr;
    HtmlHelpFunction m_pHtmlHelp = nullptr;
};

// Converts ANSI text into out (size characters); out, or null when either
// pointer is null or the conversion fails.
wchar_t* AnsiToWideBuffer(wchar_t* out, const char* text, int size);
