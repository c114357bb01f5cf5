// The launcher's line log: one line per event, appended to
// "QZMLOG01.LOG" of the common application-data folder while the user's
// switch "QZ_SIC" is set, never through a link (of the file or of a folder
// of its path) or into a file of another user's. Any thread may write; a
// line is written whole.
#pragma once
#include <windows.h>

namespace TrayLog {

// Reads the switch and forms the path; the program does it once at start.
void Start();
// Switches the log on to a file of the caller's (tests), or off with null.
void StartAt(const wchar_t* path);
bool IsOn();
const wchar_t* Path();

// 1 when a line was written: "%s", "%s : %s" and "%s : %d" after the
// process id and the tick count.
int Write(const wchar_t* text);
int WritePair(const wchar_t* name, const wchar_t* text);
int WriteNumber(const wchar_t* name, long long number);

// The prefix of a line: process id and the tick count as minutes, seconds
// and milliseconds.
void FormatPrefix(char* out, size_t size, DWORD processId, DWORD tick);

}  // namespace TrayLog
