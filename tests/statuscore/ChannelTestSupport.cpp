/*
 * Provides the window, trace and byte helpers of the channel tests. Recording happens on the
 * thread that made the window: PumpUntil dispatches its messages, Proc stores those in range and
 * calls the handler, and the condition is then looked at. TraceCapture turns the trace on through
 * the registry for its own lifetime and reads the file back on demand.
 */
#include "ChannelTestSupport.h"
#include <shlobj.h>
#include "statuscore/FuncTrace.h"
#include "TestSupport.h"

namespace {

constexpr wchar_t kWindowClass[] = L"QzscRecordingWindow";
constexpr wchar_t kSwitchKey[] = L"Software\\Vexor\\QTM3";

// Off removes the value instead of writing 0. Either way the switch has to be loaded again to take
// effect.
void SetTraceSwitch(bool on) {
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kSwitchKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    DWORD value = 1;
    if (on)
        RegSetValueExW(key, L"log", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    else
        RegDeleteValueW(key, L"log");
    RegCloseKey(key);
    LoadTraceSwitch();
}

std::wstring TraceFile() { return CFuncTrace::TraceFilePath().GetString(); }

}  // namespace

RecordingWindow::RecordingWindow(UINT first, UINT last) : m_first(first), m_last(last) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &RecordingWindow::Proc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kWindowClass;
    // The result is ignored: from the second window on the class is already registered and is
    // simply used again.
    RegisterClassW(&windowClass);
    m_window = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                               nullptr);
    // Stored only after creation, so Proc meets a null pointer for the messages sent during it and
    // passes them on.
    SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

RecordingWindow::~RecordingWindow() { DestroyWindow(m_window); }

// The condition is looked at after the queue is emptied and at least once, even with a time of 0.
bool RecordingWindow::PumpUntil(const std::function<bool()>& condition, DWORD milliseconds) {
    const DWORD start = GetTickCount();
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        if (condition()) return true;
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 32.
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= milliseconds) return false;
        // Wakes for the next message; conditions that no message tells
        // (a file, another thread) are looked at again every 20 ms.
        const DWORD left = milliseconds - elapsed;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, left < 20 ? left : 20, QS_ALLINPUT);
    }
}

bool RecordingWindow::WaitForCount(size_t count, DWORD milliseconds) {
    return PumpUntil([&] { return messages.size() >= count; }, milliseconds);
}

LRESULT CALLBACK RecordingWindow::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<RecordingWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && message >= self->m_first && message <= self->m_last) {
        // A local copy, so the handler's argument stays valid even if the vector grows meanwhile.
        const Recorded recorded{message, wParam, lParam};
        self->messages.push_back(recorded);
        if (self->handler) self->handler(recorded);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The folder is made and the old file deleted before the switch goes on, so the text starts with
// this capture.
TraceCapture::TraceCapture() {
    const std::wstring file = TraceFile();
    SHCreateDirectoryExW(nullptr, file.substr(0, file.rfind(L'\\')).c_str(), nullptr);
    DeleteFileW(file.c_str());
    SetTraceSwitch(true);
}

TraceCapture::~TraceCapture() {
    SetTraceSwitch(false);
    DeleteFileW(TraceFile().c_str());
}

std::wstring TraceCapture::Text() const {
    const std::string bytes = ReadBytes(TraceFile());
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
}

int TraceCapture::Count(const wchar_t* part) const {
    const std::wstring text = Text();
    const std::wstring needle = part;
    int count = 0;
    // Goes on behind each match, so overlapping ones count once: "aa" is found twice in "aaaa".
    for (size_t at = text.find(needle); at != std::wstring::npos; at = text.find(needle, at + needle.size())) ++count;
    return count;
}

std::string HexValue(const BYTE* bytes, size_t count) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text = "hex";
    for (size_t i = 0; i < count; ++i) {
        text += ' ';
        // High digit first: 0x2D gives 2 and then 13, which is D.
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

std::string HexValue(const std::string& bytes) {
    return HexValue(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
}

std::wstring TraceHex(const BYTE* bytes, size_t count) {
    // Without bytes HexValue gives just "hex", three characters, and substr(4) would throw.
    if (count == 0) return L"";
    const std::string text = HexValue(bytes, count).substr(4);
    return std::wstring(text.begin(), text.end());
}

std::string BerElement(unsigned char tag, const std::string& content) {
    std::string out(1, static_cast<char>(tag));
    // Lengths below 128 take one byte. Longer ones are led by 0x80 plus the number of length
    // bytes, high byte first: 300 becomes 82 01 2C.
    if (content.size() < 0x80) {
        out += static_cast<char>(content.size());
    } else {
        std::string length;
        for (size_t n = content.size(); n; n >>= 8) length.insert(length.begin(), static_cast<char>(n & 0xFF));
        out += static_cast<char>(0x80 | length.size());
        out += length;
    }
    return out + content;
}
