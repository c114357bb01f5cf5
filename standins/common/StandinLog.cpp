/*
 * Writes log lines as UTF-8 to the file named by an environment variable, and nothing when it is
 * not set. StandinLog formats one line, and StandinLogFileText passes on a UTF-16 file line by
 * line. Both end in AppendUtf8Line, which opens and closes the log for each line under a named
 * mutex shared between processes.
 */
#include "StandinLog.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

constexpr wchar_t kLogVariable[] = L"QZ_STANDIN_LOG";
// Wine's appends are not atomic: writers of several threads and processes
// at once lose lines. They take turns; one that keeps the turn past the
// bound is not waited for longer.
constexpr wchar_t kLogTurnName[] = L"Local\\QzStandinLogTurn";
constexpr DWORD kLogTurnWaitMs = 10000;

void AppendUtf8Line(const std::wstring& line) {
    wchar_t path[MAX_PATH];
    DWORD length = GetEnvironmentVariableW(kLogVariable, path, MAX_PATH);
    // 0 means unset or empty; a length of MAX_PATH or more means the path did not fit and the
    // buffer is not usable.
    if (length == 0 || length >= MAX_PATH) return;
    std::wstring text = line + L"\r\n";
    // The first call only measures. The length is passed in, so no closing zero is counted or
    // written.
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return;
    std::string utf8(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), utf8.data(), bytes, nullptr, nullptr);
    HANDLE turn = CreateMutexW(nullptr, FALSE, kLogTurnName);
    const DWORD waited = turn ? WaitForSingleObject(turn, kLogTurnWaitMs) : WAIT_FAILED;
    // With append access alone, the write goes to the end of the file. It also happens when the
    // wait timed out, so a stuck writer costs order but no line.
    HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
        CloseHandle(file);
    }
    // Only a thread that got the mutex may release it. An abandoned mutex counts as got; a timeout
    // does not.
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) ReleaseMutex(turn);
    if (turn) CloseHandle(turn);
}

}  // namespace

void StandinFormatV(wchar_t* out, size_t count, const wchar_t* format, va_list args) {
    int n = _vsnwprintf(out, count - 1, format, args);
    // A text that is too long gives a negative count and is cut: with 2048 characters the zero
    // goes to index 2047. A text of exactly 2047 gets no zero from the call, so it is set here.
    // The count must be at least 1.
    out[n < 0 ? count - 1 : static_cast<size_t>(n)] = 0;
}

void StandinFormat(wchar_t* out, size_t count, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    StandinFormatV(out, count, format, args);
    va_end(args);
}

void StandinLog(const wchar_t* standin, const wchar_t* format, ...) {
    wchar_t body[2048];
    va_list args;
    va_start(args, format);
    StandinFormatV(body, 2048, format, args);
    va_end(args);
    AppendUtf8Line(std::wstring(standin) + L" " + body);
}

void StandinLogFileText(const wchar_t* standin, const wchar_t* path) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        StandinLog(standin, L"file| (cannot open %s)", StandinText(path));
        return;
    }
    std::wstring text;
    wchar_t chunk[512];
    DWORD read = 0;
    // Reads up to 512 characters at a time and stops at the end of the file or on an error. An odd
    // last byte is dropped.
    while (ReadFile(file, chunk, sizeof(chunk), &read, nullptr) && read >= sizeof(wchar_t))
        text.append(chunk, read / sizeof(wchar_t));
    CloseHandle(file);
    // A text ended by a zero character ends there; lines end in a line
    // feed, with or without a carriage return before it.
    text.resize(wcsnlen(text.c_str(), text.size()));
    size_t start = 0;
    // Start may equal the size, so a text ending in a line feed logs one empty line after it, and
    // an empty file logs a single empty line.
    while (start <= text.size()) {
        size_t end = text.find(L'\n', start);
        std::wstring line = text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        AppendUtf8Line(std::wstring(standin) + L" file| " + line);
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
}
