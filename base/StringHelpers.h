// Bounded string operations, the debug hook they report through, an owned
// wide-text buffer and the DEVMODE copy used across the driver library.
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdarg>
#include <cwchar>

// Largest count the bounded operations accept (characters).
constexpr unsigned long long kMaxStringCount = 0x7FFFFFFFull;

constexpr HRESULT kResultInvalidArg = static_cast<HRESULT>(0x80070057);
constexpr HRESULT kResultInsufficientBuffer = static_cast<HRESULT>(0x8007007A);

HRESULT FormatString(wchar_t* dest, unsigned long long count, const wchar_t* format, ...);
HRESULT FormatStringV(wchar_t* dest, unsigned long long count, const wchar_t* format, va_list args);

bool SafeFormatW(wchar_t* dest, size_t count, const wchar_t* format, ...);
bool SafeFormatVW(wchar_t* dest, size_t count, const wchar_t* format, va_list args);
bool SafeCopyW(wchar_t* dest, size_t count, const wchar_t* source);
bool SafeCopyA(char* dest, size_t count, const char* source);
bool SafeCopyNW(wchar_t* dest, size_t count, const wchar_t* source, size_t sourceLimit);
bool SafeCopyNA(char* dest, size_t count, const char* source, size_t sourceLimit);

// Every caller's destination is a 520-byte narrow buffer.
constexpr size_t kAppendBufferSize = 520;
bool SafeAppendA520(char* dest, const char* source);

size_t SafeLengthW(const wchar_t* text, size_t bound);
size_t SafeLengthA(const char* text, size_t bound);

// Breaks into a debugger when HKCU "SOFTWARE\VEXOR\PRINTER" "VXDRV_DEBUG"
// has bit 0 set (read once per process) and a debugger is attached.
void DriverDebugBreak();
// Diagnostics: whether the switch was found set, and how often the hook ran.
bool DriverDebugBreakArmed();
unsigned long DriverDebugHookCalls();

struct WideTextBuffer {
    wchar_t* text = nullptr;
    int byteSize = 0;
    int charCount = 0;

    bool Allocate(int count);
    void Free();
    bool Format(const wchar_t* format, ...);
};

int TruncateWideString(wchar_t* text, size_t count, int limit);

// A name holding a quotation mark cannot be quoted on a command line or in
// an argument file, whose reader takes the text up to the next one: the
// programs and commands that would carry such a name are refused.
inline bool HasQuotationMark(const wchar_t* text) { return text != nullptr && std::wcschr(text, L'"') != nullptr; }

// Copies dmSize public and dmDriverExtra private bytes, never more than
// destSize bytes (the library's own records are 1016 bytes).
void CopyDevMode(const DEVMODEW* source, DEVMODEW* dest, size_t destSize = 1016);
