#include "ShellSeams.h"

#include <commctrl.h>
#include <mmsystem.h>

#include <atomic>
#include <cstddef>
#include <cwchar>

#include "FileUtils.h"
#include "LibraryLoad.h"
#include "NamedLocalFile.h"
#include "Owners.h"
#include "StringHelpers.h"

namespace {

constexpr size_t kShellTargetChars = 32768;

SRWLOCK g_callsLock = SRWLOCK_INIT;
ShellCalls g_calls;  // guarded by g_callsLock

ShellCalls CurrentCalls() {
    AcquireSRWLockShared(&g_callsLock);
    ShellCalls calls = g_calls;
    ReleaseSRWLockShared(&g_callsLock);
    return calls;
}

// The file that QZ_SHELL_LOG names, read at every call so that a test may
// switch it for every module of its process.
bool ShellLogPath(wchar_t* path, DWORD size) {
    DWORD length = GetEnvironmentVariableW(kShellLogVariable, path, size);
    return length != 0 && length < size;
}

// Writers of every module and process take turns: under Wine two appends
// through handles of their own may land at the same end of the file.
constexpr wchar_t kLogTurnName[] = L"Local\\QzShellLogTurn";
constexpr DWORD kLogTurnWaitMs = 10000;

// One line, appended with one write in the writers' turn.
void AppendLine(const wchar_t* path, const wchar_t* line) {
    wchar_t text[1600];
    if (!SafeFormatW(text, 1600, L"shell %s\r\n", line)) {
        // A line cut short still ends its line.
        SafeFormatW(text + 1600 - 3, 3, L"\r\n");
    }
    char utf8[1600 * 3];
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
    if (bytes <= 1) return;
    // A writer that does not give the turn back within the bound is not
    // waited for longer: the line is written anyway.
    const NamedMutexHold turn(kLogTurnName, kLogTurnWaitMs);
    const HandleOwner file(CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) {
        DWORD written = 0;
        WriteFile(file.get(), utf8, static_cast<DWORD>(bytes - 1), &written, nullptr);
    }
}

// Text of a caller's string for a line: quoted, at most limit characters,
// line breaks as spaces, "-" for none.
struct Quoted {
    wchar_t text[600] = L"-";
    Quoted(const wchar_t* value, size_t limit = 520) {
        if (value == nullptr) return;
        wchar_t cut[522] = {};
        if (limit > 520) limit = 520;
        SafeCopyNW(cut, 522, value, limit);  // stops at the limit, ended or not
        for (wchar_t& c : cut)
            if (c == L'\r' || c == L'\n') c = L' ';
        SafeFormatW(text, 600, L"\"%s\"", cut);
    }
};

unsigned long long Number(ULONG_PTR value) { return value; }
unsigned long long Handle(const void* value) { return reinterpret_cast<ULONG_PTR>(value); }

const wchar_t* IconMessageName(DWORD message) {
    switch (message) {
        case NIM_ADD: return L"add";
        case NIM_MODIFY: return L"modify";
        case NIM_DELETE: return L"delete";
        case NIM_SETFOCUS: return L"focus";
        case NIM_SETVERSION: return L"version";
        default: return L"other";
    }
}

// The caller's record may be of an older, shorter form: its size says
// which members are there.
bool Holds(const NOTIFYICONDATAW* data, size_t offset, size_t bytes) {
    return data->cbSize >= offset + bytes;
}

void LogNotifyIcon(const wchar_t* path, DWORD message, const NOTIFYICONDATAW* data) {
    wchar_t line[1500];
    constexpr size_t kTipAt = offsetof(NOTIFYICONDATAW, szTip);
    if (data == nullptr || !Holds(data, kTipAt, 64 * sizeof(wchar_t))) {
        SafeFormatW(line, 1500, L"icon %s message=%lu record=-", IconMessageName(message), message);
        AppendLine(path, line);
        return;
    }
    // The texts are fixed arrays that need not end: never read past them.
    const size_t tipChars = Holds(data, kTipAt, sizeof data->szTip) ? ARRAYSIZE(data->szTip) : 64;
    const bool info = (data->uFlags & NIF_INFO) && Holds(data, offsetof(NOTIFYICONDATAW, dwInfoFlags), 0);
    const bool version = Holds(data, offsetof(NOTIFYICONDATAW, uVersion), sizeof data->uVersion);
    Quoted tip(data->uFlags & NIF_TIP ? data->szTip : nullptr, tipChars - 1);
    Quoted infoText(info ? data->szInfo : nullptr, ARRAYSIZE(data->szInfo) - 1);
    Quoted title(info ? data->szInfoTitle : nullptr, ARRAYSIZE(data->szInfoTitle) - 1);
    SafeFormatW(line, 1500,
                L"icon %s window=0x%I64X id=%u flags=0x%X callback=%u icon=0x%I64X tip=%s info=%s title=%s "
                L"version=%u",
                IconMessageName(message), Handle(data->hWnd), data->uID, data->uFlags, data->uCallbackMessage,
                Handle(data->hIcon), tip.text, infoText.text, title.text, version ? data->uVersion : 0u);
    AppendLine(path, line);
}

void LogPlaySound(const wchar_t* path, LPCWSTR sound, HMODULE module, DWORD flags) {
    wchar_t line[800];
    if (sound == nullptr)
        SafeFormatW(line, 800, L"sound stop flags=0x%lX", flags);
    else if ((flags & SND_RESOURCE) == SND_RESOURCE && IS_INTRESOURCE(sound))
        SafeFormatW(line, 800, L"sound resource=%u module=0x%I64X flags=0x%lX",
                    static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(sound)), Handle(module), flags);
    else
        SafeFormatW(line, 800, L"sound name=%s module=0x%I64X flags=0x%lX", Quoted(sound).text, Handle(module),
                    flags);
    AppendLine(path, line);
}

void LogHelp(const wchar_t* path, const wchar_t* kind, HWND window, LPCWSTR file, UINT command, ULONG_PTR data) {
    wchar_t line[800];
    SafeFormatW(line, 800, L"%s window=0x%I64X file=%s command=0x%X data=0x%I64X", kind, Handle(window),
                Quoted(file).text, command, Number(data));
    AppendLine(path, line);
}

void LogOpen(const wchar_t* path, HWND window, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR folder,
             INT show) {
    wchar_t line[1500];
    Quoted verbText(verb), fileText(file), parameterText(parameters, 260), folderText(folder, 260);
    SafeFormatW(line, 1500, L"open window=0x%I64X verb=%s file=%s parameters=%s folder=%s show=%d", Handle(window),
                verbText.text, fileText.text, parameterText.text, folderText.text, show);
    AppendLine(path, line);
}

// The entries found so far: their libraries are pinned, so an entry stays
// good for the process's life.
std::atomic<FARPROC> g_htmlHelpEntry{nullptr};
std::atomic<FARPROC> g_playSoundEntry{nullptr};

// An entry of a library of the system folder (a bare name would be searched
// in the program's folder first), loaded on first use and pinned: a sound
// may still play, and a help window stay open, after this library is
// unloaded, and a reference kept per load would never be given back.
FARPROC SystemEntry(std::atomic<FARPROC>& kept, const wchar_t* library, const char* entry) {
    if (FARPROC found = kept.load(std::memory_order_acquire)) return found;
    wchar_t path[MAX_PATH] = {};
    UINT length = GetSystemDirectoryW(path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || !SafeFormatW(path + length, MAX_PATH - length, L"\\%s", library))
        return nullptr;
    HMODULE module = LoadLibraryByFullPath(path);
    if (module == nullptr) return nullptr;
    HMODULE pinned = nullptr;
    FARPROC found = GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                       reinterpret_cast<LPCWSTR>(module), &pinned)
                        ? GetProcAddress(module, entry)
                        : nullptr;
    FreeLibrary(module);
    if (found != nullptr) kept.store(found, std::memory_order_release);
    return found;
}

HWND WINAPI PlatformHtmlHelp(HWND window, LPCWSTR file, UINT command, DWORD_PTR data) {
    const auto entry = reinterpret_cast<HtmlHelpCallFunction>(SystemEntry(g_htmlHelpEntry, L"hhctrl.ocx", "HtmlHelpW"));
    return entry ? entry(window, file, command, data) : nullptr;
}

// Sounds are rare: the sound library is not loaded with every program.
BOOL WINAPI PlatformPlaySound(LPCWSTR sound, HMODULE module, DWORD flags) {
    const auto entry = reinterpret_cast<PlaySoundFunction>(SystemEntry(g_playSoundEntry, L"winmm.dll", "PlaySoundW"));
    return entry ? entry(sound, module, flags) : FALSE;
}

}  // namespace

ShellCalls SetShellCalls(const ShellCalls& calls) {
    AcquireSRWLockExclusive(&g_callsLock);
    ShellCalls old = g_calls;
    g_calls = calls;
    ReleaseSRWLockExclusive(&g_callsLock);
    return old;
}

BOOL ShellNotifyIcon(DWORD message, PNOTIFYICONDATAW data) {
    NotifyIconFunction replaced = CurrentCalls().notifyIcon;
    wchar_t log[MAX_PATH];
    bool logged = ShellLogPath(log, MAX_PATH);
    if (logged) LogNotifyIcon(log, message, data);
    if (replaced) return replaced(message, data);
    return logged ? TRUE : Shell_NotifyIconW(message, data);
}

BOOL ShellPlaySound(LPCWSTR sound, HMODULE module, DWORD flags) {
    PlaySoundFunction replaced = CurrentCalls().playSound;
    wchar_t log[MAX_PATH];
    bool logged = ShellLogPath(log, MAX_PATH);
    if (logged) LogPlaySound(log, sound, module, flags);
    if (replaced) return replaced(sound, module, flags);
    return logged ? TRUE : PlatformPlaySound(sound, module, flags);
}

BOOL ShellWinHelp(HWND window, LPCWSTR file, UINT command, ULONG_PTR data) {
    WinHelpFunction replaced = CurrentCalls().winHelp;
    wchar_t log[MAX_PATH];
    bool logged = ShellLogPath(log, MAX_PATH);
    if (logged) LogHelp(log, L"winhelp", window, file, command, data);
    if (replaced) return replaced(window, file, command, data);
    return logged ? TRUE : WinHelpW(window, file, command, data);
}

HWND ShellHtmlHelp(HWND window, LPCWSTR file, UINT command, DWORD_PTR data) {
    HtmlHelpCallFunction replaced = CurrentCalls().htmlHelp;
    wchar_t log[MAX_PATH];
    bool logged = ShellLogPath(log, MAX_PATH);
    if (logged) LogHelp(log, L"htmlhelp", window, file, command, data);
    if (replaced) return replaced(window, file, command, data);
    return logged ? nullptr : PlatformHtmlHelp(window, file, command, data);
}

HINSTANCE ShellOpen(HWND window, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR folder, INT show) {
    ShellExecuteFunction replaced = CurrentCalls().shellExecute;
    wchar_t log[MAX_PATH];
    bool logged = ShellLogPath(log, MAX_PATH);
    if (logged) LogOpen(log, window, verb, file, parameters, folder, show);
    if (replaced) return replaced(window, verb, file, parameters, folder, show);
    // Above 32 is success.
    return logged ? reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(33))
                  : ShellExecuteW(window, verb, file, parameters, folder, show);
}

namespace {

// A text the shell may take whole: bounded, without control characters or
// a quotation mark that would end it early.
bool IsPlainTarget(const wchar_t* target, size_t* length) {
    *length = target ? SafeLengthW(target, kShellTargetChars) : 0;
    if (*length == 0 || *length >= kShellTargetChars) return false;
    for (size_t i = 0; i < *length; ++i)
        if (target[i] < L' ' || target[i] == L'"') return false;
    return true;
}

bool HasWebScheme(const wchar_t* target, size_t length) {
    for (const wchar_t* scheme : {L"http://", L"https://"}) {
        const size_t schemeLength = wcslen(scheme);
        if (length > schemeLength && _wcsnicmp(target, scheme, schemeLength) == 0) return true;
    }
    return false;
}

// A file the shell follows to whatever it names: another file, a share, a
// scheme the web rule refuses, or a program with its switches.
bool IsShortcutName(const wchar_t* path) {
    return NameHasExtension(path, {L".lnk", L".url", L".website", L".library-ms", L".pif"});
}

// The same of the long name a short (8.3) name stands for.
bool IsShortcutFile(const wchar_t* path) {
    if (IsShortcutName(path)) return true;
    wchar_t longName[MAX_PATH] = {};
    const DWORD length = GetLongPathNameW(path, longName, MAX_PATH);
    return length == 0 || length >= MAX_PATH || IsShortcutName(longName);
}

}  // namespace

bool NameHasExtension(const wchar_t* path, std::initializer_list<const wchar_t*> extensions) {
    const wchar_t* name = path;
    for (const wchar_t* at = path; *at; ++at)
        if (*at == L'\\' || *at == L'/') name = at + 1;
    size_t length = wcslen(name);
    while (length > 0 && (name[length - 1] == L'.' || name[length - 1] == L' ')) --length;
    for (const wchar_t* extension : extensions) {
        const size_t extensionLength = wcslen(extension);
        if (length > extensionLength && _wcsnicmp(name + length - extensionLength, extension, extensionLength) == 0)
            return true;
    }
    return false;
}

bool IsWebAddress(const wchar_t* target) {
    size_t length = 0;
    return IsPlainTarget(target, &length) && HasWebScheme(target, length);
}

bool IsOpenableShellTarget(const wchar_t* target) {
    size_t length = 0;
    if (!IsPlainTarget(target, &length)) return false;
    if (HasWebScheme(target, length)) return true;
    // The no-link walk before anything else touches the path. The shell
    // opens it again by name, which this cannot guard: it only narrows that
    // window.
    return static_cast<bool>(OpenNamedLocalFile(target, FILE_READ_ATTRIBUTES)) && !IsShortcutFile(target);
}

HINSTANCE OpenShellTarget(HWND window, LPCWSTR verb, LPCWSTR target, LPCWSTR parameters, LPCWSTR folder, INT show) {
    if (!IsOpenableShellTarget(target)) return reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(SE_ERR_FNF));
    return ShellOpen(window, verb, target, parameters, folder, show);
}

bool EnsureCommonControls(DWORD classes) {
    static std::atomic<DWORD> initialised{0};
    DWORD missing = classes & ~initialised.load();
    if (missing == 0) return true;
    INITCOMMONCONTROLSEX init{sizeof init, missing};
    if (!InitCommonControlsEx(&init)) return false;
    initialised.fetch_or(missing);
    return true;
}
