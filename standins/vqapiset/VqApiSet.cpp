// Stand-in of the communication library's setting program: logs its command
// line and posts the reply message to the window that "/Ret=WM:" names
// (window and message in hexadecimal), unless QZ_VQAPISET_REPLY is "none".
#include <windows.h>

#include <cwchar>
#include <string>

#include "standins/common/StandinLog.h"
#include "standins/script/StandinScript.h"

namespace {

constexpr wchar_t kLogName[] = L"vqapiset";
constexpr wchar_t kReturnSwitch[] = L"/Ret=WM:";

// "/Ret=WM:<window>;<message>" of the command line; false without it.
bool ReplyAddress(const std::wstring& line, unsigned long long& window, unsigned long& message) {
    size_t at = line.find(kReturnSwitch);
    if (at == std::wstring::npos) return false;
    const wchar_t* text = line.c_str() + at + wcslen(kReturnSwitch);
    wchar_t* end = nullptr;
    window = wcstoull(text, &end, 16);
    if (end == text || *end != L';') return false;
    text = end + 1;
    message = wcstoul(text, &end, 16);
    return end != text;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const std::wstring line = GetCommandLineW();
    StandinLog(kLogName, L"command line: %s", line.c_str());
    unsigned long long window = 0;
    unsigned long message = 0;
    if (!ReplyAddress(line, window, message)) {
        StandinLog(kLogName, L"no reply address");
        return 2;
    }
    wchar_t reply[16] = {};
    GetEnvironmentVariableW(L"QZ_VQAPISET_REPLY", reply, 16);
    if (standin::Lower(reply) == L"none") {
        StandinLog(kLogName, L"reply withheld");
        return 0;
    }
    const HWND target = reinterpret_cast<HWND>(static_cast<UINT_PTR>(window));
    const BOOL posted = window != 0 && PostMessageW(target, static_cast<UINT>(message), 0, 0);
    StandinLog(kLogName, L"posted %#lx to %#llx: %s", message, window, posted ? L"yes" : L"no");
    return posted ? 0 : 1;
}
