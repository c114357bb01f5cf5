// Script files of the stand-ins that play a device: UTF-8 text, one
// directive a line, "[kind name]" section headers, "#" or ";" comments.
// The pieces every such stand-in shares: finding and reading the file, byte
// values, numbers and scripted failures.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace standin {

// Raw bytes of a reply, a request or a text in the ANSI code page.
using Bytes = std::string;

struct ScriptLine {
    int number = 0;
    bool header = false;   // the "[kind name]" line that opens a section
    std::wstring section;  // kind of the enclosing section, lower case; empty before the first
    std::wstring sectionName;
    std::wstring keyword;  // first word of the line, lower case
    std::wstring rest;     // the remainder, trimmed
};

// The script's path: the environment variable when set, else the value
// "Script" under HKCU\Software\QzStandins\<settingsKey>; empty when neither.
std::wstring FindScriptPath(const wchar_t* variable, const wchar_t* settingsKey);

// Reads a script file; false with a message when it cannot be read.
bool ReadScript(const std::wstring& path, std::vector<ScriptLine>& lines, std::wstring& error);

// A byte value:  hex 40 42 ...  |  "quoted, with \r \n \t \0 \\ \" \xHH"  |
//   text FIELDS      -> "@BDC ST\r\n" FIELDS 0x0C
//   binary HH ...    -> "@BDC ST2\r\n", the 16-bit length, the field bytes
//   tagged HH ...    -> "hbm" and the record bytes
// With plainText, anything else is taken as it stands (with the escapes).
bool ParseBytes(const std::wstring& text, Bytes& out, std::wstring& error, bool plainText = false);

// Decimal or 0x hexadecimal, optionally negative.
bool ParseNumber(const std::wstring& text, long long& value);

std::vector<std::wstring> SplitWords(const std::wstring& text);
std::wstring Trim(const std::wstring& text);
std::wstring Lower(const std::wstring& text);

// Case-insensitive comparison of printer, port and call names.
bool SameName(const std::wstring& a, const std::wstring& b);

// A text in the ANSI code page (names passed by the callers) as UTF-16.
std::wstring FromAnsi(const char* text);

// printf-style text (%s takes a wide string), cut at 2047 characters.
std::wstring Format(const wchar_t* format, ...);

// Bytes as hexadecimal for the call log, cut after limit bytes.
std::wstring HexText(const void* data, size_t size, size_t limit = 64);

// A scripted failure:  fail CALL[:QUALIFIER] ACTION [after N] [times N]
//   ACTION: a result number, optionally "size N" (the size it announces);
//   "fault" (an access violation inside the call); "overflow" (reports
//   more data than it delivers); "none" (the call's no-reply answer).
// A rule counts every call that it matches; it fires on the calls after
// the first "after" ones, "times" times (for ever without "times").
enum class FailKind { Result, Fault, Overflow, NoReply };

struct FailRule {
    std::wstring call;
    std::wstring qualifier;  // empty: any
    FailKind kind = FailKind::Result;
    long long result = 0;
    bool hasSize = false;
    long long size = 0;
    long long after = 0;
    long long times = -1;
    long long seen = 0;
    long long fired = 0;
};

bool ParseFailRule(const std::wstring& text, FailRule& rule, std::wstring& error);

// Counts the call against every rule that matches it and returns a copy
// of the first that fires; false when none does.
bool TakeFailure(std::vector<FailRule>& rules, const wchar_t* call, const std::wstring& qualifier, FailRule& fired);

// A real access violation, raised at this point of the stand-in.
void RaiseAccessViolation();

// The base name of the module holding this code (log name of a stand-in).
std::wstring ModuleBaseName(HMODULE module);

// Exclusive lock over a stand-in's state; never held while faulting.
class ScopedLock {
public:
    explicit ScopedLock(SRWLOCK& lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_); }
    ~ScopedLock() { ReleaseSRWLockExclusive(&lock_); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    SRWLOCK& lock_;
};

}  // namespace standin
