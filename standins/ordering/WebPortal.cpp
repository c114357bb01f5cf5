// Stand-in of the web-portal module that a driver data file names: it
// hands out the address of a category for a model (with the caller's
// additional text behind it) in a block the caller gives back with
// GV_freeW. Every call is logged.
#include <windows.h>

#include <cwchar>

#include "standins/common/StandinLog.h"

namespace {

constexpr wchar_t kName[] = L"QZGVUR";
constexpr size_t kAddressChars = 1024;

const wchar_t* CategoryPage(int category) {
    switch (category) {
        case 2: return L"order";
        case 6: return L"support";
        case 7: return L"smart";
        case 11: return L"intro";
        default: return L"page";
    }
}

}  // namespace

extern "C" int WINAPI GV_GetURLW(int category, const wchar_t* modelName, const wchar_t* additional,
                                 wchar_t** address) {
    StandinLog(kName, L"GV_GetURLW category=%d model=%s additional=%s", category, StandinText(modelName),
               StandinText(additional));
    if (!address) return 0;
    *address = nullptr;
    if (!modelName || !*modelName) return 0;
    wchar_t text[kAddressChars];
    StandinFormat(text, kAddressChars, L"https://portal.invalid/%s/%d?model=%s%s%s", CategoryPage(category), category,
                  modelName, additional && *additional ? L"&" : L"", additional ? additional : L"");
    const size_t length = wcslen(text);
    auto* block = static_cast<wchar_t*>(GlobalAlloc(GPTR, (length + 1) * sizeof(wchar_t)));
    if (!block) return 0;
    wmemcpy(block, text, length + 1);
    *address = block;
    StandinLog(kName, L"address %s", block);
    return static_cast<int>(length);
}

extern "C" void WINAPI GV_freeW(wchar_t* address) {
    StandinLog(kName, L"GV_freeW");
    if (address) GlobalFree(address);
}
