// The shell as the windows reach it: notification-area icons, sounds, help
// and the opening of documents and addresses. Code calls these instead of
// the platform's functions (same arguments, same answers); each goes to
// the platform unless replaced:
// - SetShellCalls replaces them for this module's copy of the code (tests
//   that link the folder libraries, with answers of their own);
// - when the environment variable QZ_SHELL_LOG names a file, every call of
//   every module of the process is written to it as one UTF-8 line
//   ("shell <call> <arguments>") and not made: icons, sounds and help
//   answer success (HTML Help a null window), openings a value above 32.
//   A replaced call is still written, then made through the replacement.
// Any thread may call them.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <initializer_list>

using NotifyIconFunction = BOOL(WINAPI*)(DWORD message, PNOTIFYICONDATAW data);
using PlaySoundFunction = BOOL(WINAPI*)(LPCWSTR sound, HMODULE module, DWORD flags);
using WinHelpFunction = BOOL(WINAPI*)(HWND window, LPCWSTR file, UINT command, ULONG_PTR data);
using HtmlHelpCallFunction = HWND(WINAPI*)(HWND window, LPCWSTR file, UINT command, DWORD_PTR data);
using ShellExecuteFunction = HINSTANCE(WINAPI*)(HWND window, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                                                LPCWSTR folder, INT show);

// A null member is the platform's function.
struct ShellCalls {
    NotifyIconFunction notifyIcon = nullptr;
    PlaySoundFunction playSound = nullptr;
    WinHelpFunction winHelp = nullptr;
    HtmlHelpCallFunction htmlHelp = nullptr;
    ShellExecuteFunction shellExecute = nullptr;
};

// Replaces the whole table; returns the one it replaced.
ShellCalls SetShellCalls(const ShellCalls& calls);

inline constexpr wchar_t kShellLogVariable[] = L"QZ_SHELL_LOG";

// Shell_NotifyIconW.
BOOL ShellNotifyIcon(DWORD message, PNOTIFYICONDATAW data);
// PlaySoundW (winmm).
BOOL ShellPlaySound(LPCWSTR sound, HMODULE module, DWORD flags);
// WinHelpW: the platform's starts a help program that stays running.
BOOL ShellWinHelp(HWND window, LPCWSTR file, UINT command, ULONG_PTR data);
// HtmlHelpW of the HTML Help control of the system folder; null when the
// control is missing.
HWND ShellHtmlHelp(HWND window, LPCWSTR file, UINT command, DWORD_PTR data);
// ShellExecuteW: documents, programs and addresses (an address goes to
// the machine's browser).
//
// Three roads hand a program to the shell rather than to
// StartProcessChecked: the driver update (the launcher's item and the
// maintenance page's button), whose program may ask to run as an
// administrator, which only the shell's start puts to the user; the
// launcher's items 950 and up, which open documents and addresses as well
// as programs, each by what the shell opens it with; and the ordering
// program started for each printer of its driver, the running program's
// own path, through this seam so that the tests see each start. Their
// program is a value of the driver's installed files or the running
// program's own path, and what they pass from a name refuses a quotation
// mark (HasQuotationMark).
HINSTANCE ShellOpen(HWND window, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR folder, INT show);

// The one check of whatever the system hands the shell to open: a web
// address only as http or https; anything else only as an existing file
// (no folder) by a full local path (IsLocalFilePath) that leads through no
// link (OpenNamedLocalFile, before anything else touches it). Never a name the
// shell would look for, a share (a drive mapped to one too), a device, or
// a shortcut, which the shell follows to wherever it points (".lnk",
// ".url", ".website", ".library-ms", ".pif").
bool IsOpenableShellTarget(const wchar_t* target);
// The web half of that check: an http or https address it lets through.
bool IsWebAddress(const wchar_t* target);
// Whether the file name at the end of path ends in one of the extensions
// (".htm"), case ignored, as the system reads a name: dots and blanks at
// its end dropped.
bool NameHasExtension(const wchar_t* path, std::initializer_list<const wchar_t*> extensions);
// ShellOpen of a target that passes IsOpenableShellTarget; SE_ERR_FNF,
// with nothing opened or written to the shell log, for one that does not.
HINSTANCE OpenShellTarget(HWND window, LPCWSTR verb, LPCWSTR target, LPCWSTR parameters, LPCWSTR folder, INT show);

// Initialises the common-control classes (ICC_ flags) that a window needs
// before it is made; each class once per process. True when all of them
// are initialised.
bool EnsureCommonControls(DWORD classes);
