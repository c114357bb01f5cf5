// Plays the printer's utility library for the trouble-shooting choice:
// UtIsSupportTypeW answers from the bits of the environment variable
// QZSC_UTIL_SUPPORT (bit n: type n supported) and records what it was
// asked in QZSC_UTIL_ASKED; the four trouble-shooting functions record
// their call in QZSC_UTIL_CALLED; each variant's .def leaves out some
// entries.
#include <windows.h>
#include <cwchar>
#include <cstdlib>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

namespace {

const wchar_t* Text(const wchar_t* text) { return text ? text : L""; }

void Called(const wchar_t* name, const wchar_t* printer, const wchar_t* driver, const wchar_t* port,
            const wchar_t* model, int parameter = -1) {
    wchar_t called[1024];
    _snwprintf(called, 1024, L"%s|%s|%s|%s|%s", name, Text(printer), Text(driver), Text(port), Text(model));
    called[1023] = 0;
    if (parameter >= 0) {
        const size_t length = wcslen(called);
        _snwprintf(called + length, 1024 - length, L"|%d", parameter);
        called[1023] = 0;
    }
    SetEnvironmentVariableW(L"QZSC_UTIL_CALLED", called);
}

}  // namespace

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

int WINAPI UtInkReplacementW(const wchar_t* printer, const wchar_t* driver, const wchar_t* port, const wchar_t* model) {
    Called(L"UtInkReplacementW", printer, driver, port, model);
    return 0;
}
int WINAPI WndInkReplacementW(const wchar_t* printer, const wchar_t* driver, const wchar_t* port, const wchar_t* model,
                              WORD parameter) {
    Called(L"WndInkReplacementW", printer, driver, port, model, parameter);
    return 0;
}
int WINAPI UtSetupfromQtmW(const wchar_t* printer, const wchar_t* driver, const wchar_t* port, const wchar_t* model) {
    Called(L"UtSetupfromQtmW", printer, driver, port, model);
    return 0;
}
int WINAPI WndMethodPaperJamW(const wchar_t* printer, const wchar_t* driver, const wchar_t* port, const wchar_t* model) {
    Called(L"WndMethodPaperJamW", printer, driver, port, model);
    return 0;
}

}  // extern "C"
