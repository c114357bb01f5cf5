/*
 * Answers small platform and text questions, starts programs and loads libraries. The message box
 * asks HasRtlChars about its text and its caption before it adds the right-to-left flags.
 * LoadPackageLibrary turns a bare name into a full path, first in the folder that OwnModuleFolder
 * finds, then in the system folder, so the loader is handed full paths only. No state is kept
 * between calls.
 */
#include "StatusHelpers.h"
#include "RefString.h"
#include "base/FileUtils.h"
#include "base/LibraryLoad.h"
#include "base/ProgramTrust.h"
#include <cwchar>
#include <memory>
#include <new>

OSVERSIONINFOW GetOsVersion() {
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof(version);
    // A failed query leaves platform 0, which is not VER_PLATFORM_WIN32_NT, so IsWinNT then
    // answers false.
    if (!GetVersionExW(&version)) version.dwPlatformId = 0;
    return version;
}

bool IsWinNT() { return GetOsVersion().dwPlatformId == VER_PLATFORM_WIN32_NT; }

CRefString ProgramCommandLine(const wchar_t* program, const wchar_t* arguments) {
    CRefString commandLine;
    if (!IsStartableProgram(program)) return commandLine;
    if (arguments && *arguments)
        commandLine.Format(L"\"%s\" %s", program, arguments);
    else
        commandLine.Format(L"\"%s\"", program);
    return commandLine;
}

bool RunProgram(const wchar_t* program, const wchar_t* arguments) {
    CRefString tail;
    // The tail brings its own leading space; without arguments null is passed on, not an empty
    // text.
    if (HasText(arguments)) tail.Format(L" %s", arguments);
    return StartProcessChecked(program, tail.IsEmpty() ? nullptr : tail.GetString()) == 1;
}

bool HasRtlChars(const wchar_t* text) {
    if (!text) return false;
    size_t length = wcslen(text);
    std::unique_ptr<WORD[]> types(new (std::nothrow) WORD[length + 1]());
    if (!types) return false;
    if (!GetStringTypeExW(LOCALE_SYSTEM_DEFAULT, CT_CTYPE2, text, static_cast<int>(length + 1), types.get()))
        return false;
    // CT_CTYPE2 gives each character a single direction value, not a set of bits, hence the test
    // for equality.
    for (size_t i = 0; i < length; ++i)
        if (types[i] == C2_RIGHTTOLEFT) return true;
    return false;
}

UINT RtlMessageBoxStyle(const wchar_t* text, const wchar_t* caption, UINT style) {
    if (HasRtlChars(text) || HasRtlChars(caption)) style |= MB_RTLREADING | MB_RIGHT;
    return style;
}

int RtlMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT style) {
    return MessageBoxW(owner, text, caption, RtlMessageBoxStyle(text, caption, style));
}

bool FileExists(const wchar_t* path) {
    return HasText(path) && FindFileExists(path);
}

bool CopyText(wchar_t* out, int size, const wchar_t* text) {
    if (!out || size <= 0) return false;
    out[0] = 0;
    size_t length = text ? wcslen(text) : 0;
    // The zero needs a place too: size 4 takes "abc" and refuses "abcd", leaving "" rather than a
    // shortened text.
    if (length == 0 || length >= static_cast<size_t>(size)) return false;
    wmemcpy(out, text, length + 1);
    return true;
}

bool IsChmFile(const wchar_t* name) {
    if (!name) return false;
    const wchar_t* dot = wcsrchr(name, L'.');
    return dot && _wcsnicmp(dot, L".chm", 4) == 0;
}

int AnsiStrNICmp(const char* a, const char* b, int count) {
    CRefString wideA(a ? a : ""), wideB(b ? b : "");
    if (count <= 0) return 0;
    return _wcsnicmp(wideA, wideB, static_cast<size_t>(count));
}

namespace {

// The folder of the module holding this code, with its trailing
// backslash; "" when it cannot be had.
CRefString OwnModuleFolder() {
    HMODULE module = nullptr;
    // The address of a function in this module picks the module out; its reference count stays as
    // it was, so nothing has to be freed.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<const wchar_t*>(&LoadPackageLibrary), &module))
        return CRefString();
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    // A path cut to fit is reported with a length of MAX_PATH, so that length counts as failure.
    if (length == 0 || length >= MAX_PATH) return CRefString();
    CRefString text(path);
    const int slash = text.ReverseFind(L'\\');
    return slash >= 0 ? text.Left(slash + 1) : CRefString();
}

HMODULE LoadByFullPath(const CRefString& path) {
    // Its own dependencies are looked for beside it and in the system folder only.
    return LoadLibraryByFullPath(path);
}

}  // namespace

HMODULE LoadPackageLibrary(const wchar_t* name) {
    if (!HasText(name)) return nullptr;
    if (IsFullPath(name)) return LoadByFullPath(CRefString(name));
    if (wcspbrk(name, L"\\/:")) {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    const CRefString own = OwnModuleFolder();
    if (!own.IsEmpty()) {
        const CRefString beside = own + name;
        // A file found beside the module settles the matter: if it fails to load, the system
        // folder is not tried.
        if (GetFileAttributesW(beside) != INVALID_FILE_ATTRIBUTES) return LoadByFullPath(beside);
    }
    wchar_t system[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    return LoadByFullPath(CRefString(system) + L"\\" + name);
}
