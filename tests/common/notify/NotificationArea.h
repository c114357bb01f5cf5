// The notification area that the tests' prefix lacks (there,
// Shell_NotifyIconW fails): a window of the class "Shell_TrayWnd" on a
// thread of its own. Shell_NotifyIconW of every process on the desktop
// finds it by its class and sends it each call as one WM_COPYDATA, which
// it decodes and answers. There is one per desktop: a test program that
// makes one takes the CTest resource lock qz_notification_area.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

// One call as the area received it.
struct IconCall {
    DWORD message = 0;  // NIM_ADD, NIM_MODIFY, NIM_DELETE, NIM_SETFOCUS, NIM_SETVERSION
    HWND window = nullptr;
    UINT id = 0;
    UINT flags = 0;  // NIF_ bits of the record
    UINT callbackMessage = 0;
    std::wstring tip;
    DWORD state = 0;
    DWORD stateMask = 0;
    std::wstring info;
    UINT versionOrTimeout = 0;
    std::wstring infoTitle;
    DWORD infoFlags = 0;
    // The icon's picture travels with the call when the record has one.
    bool hasIcon = false;
    UINT iconWidth = 0;
    UINT iconHeight = 0;
};

class NotificationArea {
public:
    NotificationArea();
    ~NotificationArea();
    NotificationArea(const NotificationArea&) = delete;
    NotificationArea& operator=(const NotificationArea&) = delete;

    // Whether Shell_NotifyIconW of this desktop now reaches this area.
    bool Ready() const;
    // What the next calls answer (Shell_NotifyIconW's result); TRUE at first.
    void SetAnswer(BOOL answer);

    std::vector<IconCall> Calls() const;
    size_t Count(DWORD message) const;
    // Waits until at least count calls have arrived; false after the bound.
    bool WaitForCalls(size_t count, DWORD timeoutMs = 10000) const;
    // The icons shown now: added and not deleted, as the later calls for
    // them changed them (the members their flags name).
    std::vector<IconCall> Icons() const;

private:
    static DWORD WINAPI Run(void* self);
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Receive(const COPYDATASTRUCT* data);

    HANDLE m_thread = nullptr;
    HANDLE m_ready = nullptr;  // set once the window is made (or failed)
    HWND m_window = nullptr;   // written by the area's thread before m_ready
    // Guarded by m_lock; written by the area's thread, read by the test's.
    mutable SRWLOCK m_lock = SRWLOCK_INIT;
    mutable CONDITION_VARIABLE m_arrived = CONDITION_VARIABLE_INIT;
    std::vector<IconCall> m_calls;
    std::vector<IconCall> m_icons;
    BOOL m_answer = TRUE;
};

// Decodes one call's record (Wine's layout: the window as 32 bits, id,
// flags, callback message, tip[128], state, state mask, info[256], timeout
// or version, info title[64], info flags, item GUID, then the icon's
// width, height, planes and bits per pixel, 960 bytes, followed by the
// icon's pixels when it has one). False when the record is too short.
bool DecodeIconCall(const COPYDATASTRUCT& data, IconCall* call);
