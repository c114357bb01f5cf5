// What the command-channel, status-worker and agent tests share: a window
// that records the messages it is sent, the trace file read back, and byte
// values written into the simulated printer's script.
#pragma once
#include <windows.h>
#include <functional>
#include <string>
#include <vector>

struct Recorded {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A message-only window of the test's thread that records the messages in
// [first, last] and hands each to a handler (which may act as the real
// receiver would); messages are pumped only while PumpUntil waits.
class RecordingWindow {
public:
    RecordingWindow(UINT first, UINT last);
    ~RecordingWindow();
    RecordingWindow(const RecordingWindow&) = delete;
    RecordingWindow& operator=(const RecordingWindow&) = delete;

    HWND Handle() const { return m_window; }
    // Pumps this thread's messages until the condition holds or the time is
    // up; false then.
    bool PumpUntil(const std::function<bool()>& condition, DWORD milliseconds = 30000);
    // Pumps until `count` messages were recorded.
    bool WaitForCount(size_t count, DWORD milliseconds = 30000);

    std::vector<Recorded> messages;
    std::function<void(const Recorded&)> handler;

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HWND m_window = nullptr;
    UINT m_first;
    UINT m_last;
};

// The status library's trace switched on while it lives, into an empty
// file.
class TraceCapture {
public:
    TraceCapture();
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;
    std::wstring Text() const;
    int Count(const wchar_t* part) const;
};

// Bytes as "hex 30 2D ..." for a script.
std::string HexValue(const BYTE* bytes, size_t count);
std::string HexValue(const std::string& bytes);
// "AB CD" of the bytes, as the trace dumps them.
std::wstring TraceHex(const BYTE* bytes, size_t count);

// A whole SNMP GetResponse (or any element) from its parts.
std::string BerElement(unsigned char tag, const std::string& content);
