// Program start, the right-to-left aware message box and small platform
// and text tests shared by the status library and the launcher.
#pragma once
#include <windows.h>
#include "RefString.h"
#include "base/FileUtils.h"

// The version that the platform reports to this process.
OSVERSIONINFOW GetOsVersion();
bool IsWinNT();

// Starts `program` with `arguments` and does not wait: StartProcessChecked,
// a full path to an existing file, started by that path alone.
bool RunProgram(const wchar_t* program, const wchar_t* arguments);
// The command line RunProgram starts; empty for a program it refuses.
CRefString ProgramCommandLine(const wchar_t* program, const wchar_t* arguments);

int RtlMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT style);
// The style RtlMessageBox hands to MessageBoxW.
UINT RtlMessageBoxStyle(const wchar_t* text, const wchar_t* caption, UINT style);
bool HasRtlChars(const wchar_t* text);

// FindFirstFileW finds the file or folder.
bool FileExists(const wchar_t* path);
// Loads a library of the printer software that this process runs code of:
// a full path as it stands; a bare file name from the folder of the module
// holding this code, else from the system folder. Never along the search
// order (the program's and the current folder, PATH): a relative path or
// an empty name loads nothing.
HMODULE LoadPackageLibrary(const wchar_t* name);
inline bool HasText(const wchar_t* text) { return text && *text; }
// Copies a non-empty text that fits `size` characters with its zero; the
// output is "" otherwise.
bool CopyText(wchar_t* out, int size, const wchar_t* text);

bool IsChmFile(const wchar_t* name);
int AnsiStrNICmp(const char* a, const char* b, int count);
