// Stand-in of the communication component's installer library: each entry
// point logs its arguments (ANSI texts, as the driver passes them) and
// answers success.
#include <windows.h>

#include <string>

#include "standins/common/StandinLog.h"

namespace {

constexpr wchar_t kName[] = L"QZSAIN";

std::wstring Wide(const char* text) {
    if (text == nullptr) return L"(null)";
    const int count = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (count <= 0) return L"";
    std::wstring wide(static_cast<size_t>(count), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), count);
    wide.resize(static_cast<size_t>(count - 1));
    return wide;
}

}  // namespace

extern "C" {

BOOL WINAPI PrInstallOrvel(const char* setupData) {
    StandinLog(kName, L"PrInstallOrvel setup=%s", Wide(setupData).c_str());
    return TRUE;
}

BOOL WINAPI PrInstallOrvelEx(const char* setupData, const char* printerName) {
    StandinLog(kName, L"PrInstallOrvelEx setup=%s printer=%s", Wide(setupData).c_str(), Wide(printerName).c_str());
    return TRUE;
}

BOOL WINAPI PrUnInstallOrvel(const char* driverName) {
    StandinLog(kName, L"PrUnInstallOrvel driver=%s", Wide(driverName).c_str());
    return TRUE;
}

}  // extern "C"
