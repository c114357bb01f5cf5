// Plays the printer's utility library for the trouble-shooting choice:
// UtIsSupportTypeW answers from the bits of the environment variable
// QZSC_UTIL_SUPPORT (bit n: type n supported) and records what it was
// asked in QZSC_UTIL_ASKED; each variant's .def leaves out some entries.
#include <windows.h>
#include <cwchar>
#include <cstdlib>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

extern "C" {

int WINAPI UtIsSupportTypeW(const wchar_t* printerName, const wchar_t* driverName, int type) {
    wchar_t asked[512];
    _snwprintf(asked, 512, L"%s|%s|%d", printerName ? printerName : L"", driverName ? driverName : L"", type);
    asked[511] = 0;
    SetEnvironmentVariableW(L"QZSC_UTIL_ASKED", asked);
    wchar_t bits[32] = {};
    GetEnvironmentVariableW(L"QZSC_UTIL_SUPPORT", bits, 32);
    return type >= 0 && type < 31 && (wcstol(bits, nullptr, 0) >> type & 1) ? 1 : 0;
}

int WINAPI UtInkReplacementW(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*) { return 0; }
int WINAPI WndInkReplacementW(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*, WORD) { return 0; }
int WINAPI UtSetupfromQtmW(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*) { return 0; }
int WINAPI WndMethodPaperJamW(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*) { return 0; }

}  // extern "C"
