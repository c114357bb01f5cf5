// Call log shared by the stand-ins of the outside libraries and programs.
// When the environment variable QZ_STANDIN_LOG names a file, every call is
// appended to it as one UTF-8 line: "<stand-in> <call> <arguments>".
#pragma once
#include <windows.h>

#include <cstdarg>
#include <cstddef>

// printf-style wide format; %s takes a wide string.
void StandinLog(const wchar_t* standin, const wchar_t* format, ...);

// Bounded wide formatting; the text is cut to count - 1 characters.
void StandinFormat(wchar_t* out, size_t count, const wchar_t* format, ...);
void StandinFormatV(wchar_t* out, size_t count, const wchar_t* format, va_list args);

// Logs the text of a UTF-16LE file (an argument file) as one line per line
// of the file, each prefixed "<stand-in> file| ".
void StandinLogFileText(const wchar_t* standin, const wchar_t* path);

// Text of a possibly null wide string for logging.
inline const wchar_t* StandinText(const wchar_t* text) { return text ? text : L"(null)"; }
