/*
 * Stands in for the taskbar's notification area, so that a test can see the icon calls programs
 * make. A thread of its own owns a hidden window that takes each call as a WM_COPYDATA record,
 * decodes it, logs it and, if the set answer is true, updates the list of shown icons. Test
 * threads read copies of the log and list under the same lock, or wait on the condition variable
 * for calls to arrive. The constructor waits for the window; the destructor closes it and waits
 * for the thread.
 */
#include "NotificationArea.h"

#include <algorithm>
#include <cstring>

namespace {

// The class name by which the taskbar's window is looked up; Ready uses the same lookup.
constexpr wchar_t kAreaClass[] = L"Shell_TrayWnd";

// Offsets of Wine's record.
constexpr size_t kWindowAt = 0, kIdAt = 4, kFlagsAt = 8, kCallbackAt = 12, kTipAt = 16, kTipChars = 128;
// Texts are two-byte characters, so the offsets follow from the lengths: the tip ends at 16 + 128
// * 2 = 272, where the state begins, and the info text at 280 + 256 * 2 = 792, where the version
// begins.
constexpr size_t kStateAt = 272, kStateMaskAt = 276, kInfoAt = 280, kInfoChars = 256, kVersionAt = 792;
constexpr size_t kTitleAt = 796, kTitleChars = 64, kInfoFlagsAt = 924, kIconWidthAt = 944, kIconHeightAt = 948;
constexpr size_t kRecordBytes = 960;

// Copies the bytes, so the record needs no particular alignment. The caller must have checked that
// at + sizeof(T) lies inside it.
template <class T>
T Field(const BYTE* record, size_t at) {
    T value;
    std::memcpy(&value, record + at, sizeof value);
    return value;
}

// The text ends at its first null; a field filled to the last character has none and is kept
// whole.
std::wstring Text(const BYTE* record, size_t at, size_t chars) {
    std::wstring text(chars, L'\0');
    std::memcpy(text.data(), record + at, chars * sizeof(wchar_t));
    text.resize(std::find(text.begin(), text.end(), L'\0') - text.begin());
    return text;
}

// An icon's identity is its window and id together; two windows may use the same id.
bool SameIcon(const IconCall& a, const IconCall& b) { return a.window == b.window && a.id == b.id; }

// What a later call changes of a shown icon.
void Apply(IconCall& icon, const IconCall& call) {
    if (call.flags & NIF_MESSAGE) icon.callbackMessage = call.callbackMessage;
    if (call.flags & NIF_TIP) icon.tip = call.tip;
    if (call.flags & NIF_ICON) {
        icon.hasIcon = call.hasIcon;
        icon.iconWidth = call.iconWidth;
        icon.iconHeight = call.iconHeight;
    }
    // Only bits in the mask change: state 3 with mask 1 and new state 0 gives (3 & ~1) | (0 & 1) =
    // 2.
    if (call.flags & NIF_STATE) icon.state = (icon.state & ~call.stateMask) | (call.state & call.stateMask);
    if (call.flags & NIF_INFO) {
        icon.info = call.info;
        icon.infoTitle = call.infoTitle;
        icon.infoFlags = call.infoFlags;
    }
    // Flags accumulate, so they tell which fields any call so far has set.
    icon.flags |= call.flags;
}

}  // namespace

// On false, *call is left untouched.
bool DecodeIconCall(const COPYDATASTRUCT& data, IconCall* call) {
    // One length check covers the fixed offsets below, the furthest of which ends at 948 + 4 =
    // 952.
    if (data.lpData == nullptr || data.cbData < kRecordBytes) return false;
    const auto* record = static_cast<const BYTE*>(data.lpData);
    IconCall decoded;
    decoded.message = static_cast<DWORD>(data.dwData);
    // The record holds the handle in 32 bits; going through LONG sign-extends it to pointer size
    // on 64-bit.
    decoded.window = reinterpret_cast<HWND>(static_cast<LONG_PTR>(Field<LONG>(record, kWindowAt)));
    decoded.id = Field<UINT>(record, kIdAt);
    decoded.flags = Field<UINT>(record, kFlagsAt);
    decoded.callbackMessage = Field<UINT>(record, kCallbackAt);
    decoded.tip = Text(record, kTipAt, kTipChars);
    decoded.state = Field<DWORD>(record, kStateAt);
    decoded.stateMask = Field<DWORD>(record, kStateMaskAt);
    decoded.info = Text(record, kInfoAt, kInfoChars);
    decoded.versionOrTimeout = Field<UINT>(record, kVersionAt);
    decoded.infoTitle = Text(record, kTitleAt, kTitleChars);
    decoded.infoFlags = Field<DWORD>(record, kInfoFlagsAt);
    // Anything beyond the 960 bytes is taken as icon data; a record of exactly 960 has no icon.
    decoded.hasIcon = data.cbData > kRecordBytes;
    if (decoded.hasIcon) {
        decoded.iconWidth = Field<UINT>(record, kIconWidthAt);
        decoded.iconHeight = Field<UINT>(record, kIconHeightAt);
    }
    *call = decoded;
    return true;
}

NotificationArea::NotificationArea() {
    // Must exist before the thread starts, because Run sets it.
    m_ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_thread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
    // Run sets the event even when the window could not be made, so a failure ends this wait early
    // and shows in Ready.
    if (m_thread) WaitForSingleObject(m_ready, 30000);
}

NotificationArea::~NotificationArea() {
    // Posted because only the thread that made a window may destroy it. WM_CLOSE leads to
    // WM_DESTROY, whose quit message ends Run's loop.
    if (m_window) PostMessageW(m_window, WM_CLOSE, 0, 0);
    if (m_thread) {
        WaitForSingleObject(m_thread, 30000);
        CloseHandle(m_thread);
    }
    if (m_ready) CloseHandle(m_ready);
}

DWORD WINAPI NotificationArea::Run(void* self) {
    auto* area = static_cast<NotificationArea*>(self);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kAreaClass;
    RegisterClassW(&windowClass);  // already there for a second area of the process
    // A zero-sized popup that is never shown, but still top-level, so FindWindowW can find it. The
    // last argument brings the area to WM_NCCREATE.
    area->m_window = CreateWindowExW(0, kAreaClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                     windowClass.hInstance, area);
    // Set after m_window is written, so the constructor's thread sees the final value.
    SetEvent(area->m_ready);
    if (!area->m_window) return 1;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
}

LRESULT CALLBACK NotificationArea::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Stores the area, then goes on to DefWindowProcW below, whose answer lets the creation
    // continue.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* area = reinterpret_cast<NotificationArea*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        case WM_COPYDATA:
            // The sender waits for this answer, and its data is valid only until then; Receive
            // keeps a decoded copy.
            if (area) return area->Receive(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
            return FALSE;
        case WM_CLOSE: DestroyWindow(window); return 0;
        case WM_DESTROY: PostQuitMessage(0); return 0;
        default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT NotificationArea::Receive(const COPYDATASTRUCT* data) {
    IconCall call;
    if (data == nullptr || !DecodeIconCall(*data, &call)) return FALSE;
    AcquireSRWLockExclusive(&m_lock);
    // Read once under the lock, so the reply and the change to the icons agree even if SetAnswer
    // runs meanwhile.
    const BOOL answer = m_answer;
    // Refused calls are logged too; they just leave the icons alone.
    m_calls.push_back(call);
    if (answer) {
        auto shown = std::find_if(m_icons.begin(), m_icons.end(), [&](const IconCall& i) { return SameIcon(i, call); });
        // Adding a shown icon, or changing or deleting an unknown one, does nothing here yet still
        // returns the set answer. Adding one icon twice gives two calls and one icon.
        if (call.message == NIM_ADD && shown == m_icons.end()) m_icons.push_back(call);
        else if (call.message == NIM_MODIFY && shown != m_icons.end()) Apply(*shown, call);
        else if (call.message == NIM_DELETE && shown != m_icons.end()) m_icons.erase(shown);
    }
    ReleaseSRWLockExclusive(&m_lock);
    WakeAllConditionVariable(&m_arrived);
    return answer;
}

// False as well when the lookup finds another window of this class first.
bool NotificationArea::Ready() const { return m_window && FindWindowW(kAreaClass, nullptr) == m_window; }

void NotificationArea::SetAnswer(BOOL answer) {
    AcquireSRWLockExclusive(&m_lock);
    m_answer = answer;
    ReleaseSRWLockExclusive(&m_lock);
}

std::vector<IconCall> NotificationArea::Calls() const {
    AcquireSRWLockShared(&m_lock);
    std::vector<IconCall> calls = m_calls;
    ReleaseSRWLockShared(&m_lock);
    return calls;
}

// Counts refused calls as well as accepted ones.
size_t NotificationArea::Count(DWORD message) const {
    AcquireSRWLockShared(&m_lock);
    size_t count = std::count_if(m_calls.begin(), m_calls.end(), [&](const IconCall& c) { return c.message == message; });
    ReleaseSRWLockShared(&m_lock);
    return count;
}

bool NotificationArea::WaitForCalls(size_t count, DWORD timeoutMs) const {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    AcquireSRWLockExclusive(&m_lock);
    // The sleep releases the lock so that Receive can add calls. Each wake rechecks the size,
    // since it may come before enough calls are there, and sleeps only for the time left.
    while (m_calls.size() < count) {
        const ULONGLONG now = GetTickCount64();
        // Testing now >= end first keeps the unsigned subtraction from wrapping.
        if (now >= end || !SleepConditionVariableSRW(&m_arrived, &m_lock, static_cast<DWORD>(end - now), 0)) break;
    }
    // Checked again after a timeout, so a call that arrived at the last moment still counts.
    const bool arrived = m_calls.size() >= count;
    ReleaseSRWLockExclusive(&m_lock);
    return arrived;
}

// Icons come in the order they were added; a change keeps an icon's place.
std::vector<IconCall> NotificationArea::Icons() const {
    AcquireSRWLockShared(&m_lock);
    std::vector<IconCall> icons = m_icons;
    ReleaseSRWLockShared(&m_lock);
    return icons;
}
