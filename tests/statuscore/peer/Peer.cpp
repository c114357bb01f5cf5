// A second process for the tests of what processes share: it claims a slot
// of the shared printer map with a window of its own, or holds the
// printing mapping of a printer, until the test lets it go.
//
//   qzsc_peer claim PRINTER TYPE OUTFILE READY QUIT release|crash
//   qzsc_peer mapping NAME READY QUIT
//
// OUTFILE receives "<result> <window>"; READY is set once done, QUIT is
// waited for (at most a minute). "crash" ends the process without
// releasing its slot.
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include "statuscore/PrinterSlotMap.h"

namespace {

constexpr DWORD kQuitWait = 60000;

void Signal(const wchar_t* name) {
    if (HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, name)) {
        SetEvent(event);
        CloseHandle(event);
    }
}

void Await(const wchar_t* name) {
    if (HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, name)) {
        WaitForSingleObject(event, kQuitWait);
        CloseHandle(event);
    }
}

int Claim(const wchar_t* printer, int type, const wchar_t* outFile, const wchar_t* ready, const wchar_t* quit,
          bool crash) {
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    HWND other = nullptr;
    HANDLE map = nullptr;
    const int result = MultiExecuteCheck(printer, L"", type, window, &other, &map);
    if (FILE* out = _wfopen(outFile, L"w")) {
        fprintf(out, "%d %llu\n", result, static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
        fclose(out);
    }
    Signal(ready);
    Await(quit);
    if (crash) ExitProcess(3);
    ClearMapPrinter(map, printer, L"", type);
    if (map) CloseHandle(map);
    DestroyWindow(window);
    return 0;
}

int HoldMapping(const wchar_t* name, const wchar_t* ready, const wchar_t* quit) {
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name);
    if (!mapping) return 2;
    Signal(ready);
    Await(quit);
    CloseHandle(mapping);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 8 && wcscmp(argv[1], L"claim") == 0)
        return Claim(argv[2], _wtoi(argv[3]), argv[4], argv[5], argv[6], wcscmp(argv[7], L"crash") == 0);
    if (argc == 5 && wcscmp(argv[1], L"mapping") == 0) return HoldMapping(argv[2], argv[3], argv[4]);
    return 1;
}
