// Keeps the desktop window of a Wine session open for the session's life.
//
// Wine starts the desktop's process for the first program that needs the
// desktop, and that process inherits the program's standard error; it ends
// only once no other program has used the desktop for a second. Started by
// a test, it keeps CTest's output pipe of that test open for as long as
// other tests use the desktop, and CTest waits on it until its time limit.
// scripts/wine-run runs this program, with its output on /dev/null, before
// every program: the first run starts a holder that opens the desktop and
// stays, so no test ever starts the desktop's process.
//
//   desktopkeeper          returns once the desktop is held (exit code 0)
//   desktopkeeper /hold    the holder itself
#include <windows.h>

#include <cwchar>

namespace {

constexpr wchar_t kHolderName[] = L"Local\\QzDesktopKeeper";
constexpr wchar_t kReadyName[] = L"Local\\QzDesktopKeeperReady";
constexpr wchar_t kHoldSwitch[] = L"/hold";
// The desktop's process starts in a few seconds even on a loaded machine.
constexpr DWORD kReadyWaitMs = 120000;

struct Handle {
    HANDLE h = nullptr;
    explicit Handle(HANDLE handle) : h(handle) {}
    ~Handle() {
        if (h) CloseHandle(h);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
};

int Hold() {
    // The name marks a live holder for later runs.
    Handle holder(CreateMutexW(nullptr, FALSE, kHolderName));
    Handle ready(CreateEventW(nullptr, TRUE, FALSE, kReadyName));
    if (!holder.h || !ready.h || !GetDesktopWindow()) return 1;
    SetEvent(ready.h);
    // No window of ours: only posted thread messages could come, and none
    // is expected; the session's end (wineserver -k) ends the holder.
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    return 0;
}

// The holder's process, or nullptr.
HANDLE StartHolder() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    wchar_t command[MAX_PATH + 16];
    if (_snwprintf(command, MAX_PATH + 16, L"\"%ls\" %ls", path, kHoldSwitch) < 0) return nullptr;
    command[MAX_PATH + 15] = L'\0';
    // The holder outlives every caller: it keeps no folder of theirs.
    wchar_t system[MAX_PATH];
    const UINT systemLength = GetSystemDirectoryW(system, MAX_PATH);
    if (systemLength == 0 || systemLength >= MAX_PATH) return nullptr;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(path, command, nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, system, &startup,
                        &process))
        return nullptr;
    CloseHandle(process.hThread);
    return process.hProcess;
}

int Keep() {
    Handle ready(CreateEventW(nullptr, TRUE, FALSE, kReadyName));
    if (!ready.h) return 1;
    // Held from here until the holder has its own handle: a second caller
    // meanwhile finds the name and waits for the same holder.
    Handle holder(CreateMutexW(nullptr, FALSE, kHolderName));
    if (!holder.h) return 1;
    if (GetLastError() == ERROR_ALREADY_EXISTS)
        return WaitForSingleObject(ready.h, kReadyWaitMs) == WAIT_OBJECT_0 ? 0 : 1;
    Handle started(StartHolder());
    if (!started.h) return 1;
    // A holder that could not open the desktop ends at once.
    const HANDLE events[] = {ready.h, started.h};
    return WaitForMultipleObjects(2, events, FALSE, kReadyWaitMs) == WAIT_OBJECT_0 ? 0 : 1;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
    return commandLine && std::wcscmp(commandLine, kHoldSwitch) == 0 ? Hold() : Keep();
}
