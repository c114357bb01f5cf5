// Stand-in of the printer's utility library: the maintenance functions
// that the driver's maintenance page and the tray launcher run. Every call
// is logged with its arguments and answered as the script says. It offers
// none of the status window's trouble-shooting functions, so a printer
// whose model names it keeps the trouble-shooting pages of its resource
// library.
//
// Script (QZ_UTILITY_SCRIPT, else HKCU\Software\QzStandins\Utility
// "Script"), a section per entry point, "*" for any:
//   [call UtCleanHeadW]
//   answer success | busy | error | NUMBER   success 1, busy 2, error 0
//   signal EVENT     a named event set when the call begins
//   hold EVENT       the call waits for that named event (at most a
//                    minute) before it answers: a utility that runs
// Without a script every function answers success.
#include <windows.h>

#include <string>
#include <vector>

#include "standins/common/StandinLog.h"
#include "standins/script/StandinScript.h"

namespace {

constexpr DWORD kHoldLimitMs = 60000;
constexpr long long kSuccess = 1, kBusy = 2, kError = 0;

struct Plan {
    long long answer = kSuccess;
    std::wstring signal;
    std::wstring hold;
};

bool ParseAnswer(const std::wstring& text, long long& answer) {
    const std::wstring word = standin::Lower(standin::Trim(text));
    if (word == L"success") answer = kSuccess;
    else if (word == L"busy") answer = kBusy;
    else if (word == L"error") answer = kError;
    else return standin::ParseNumber(word, answer);
    return true;
}

Plan ReadPlan(const std::wstring& module, const wchar_t* call) {
    Plan plan;
    const std::wstring path = standin::FindScriptPath(L"QZ_UTILITY_SCRIPT", L"Utility");
    if (path.empty()) return plan;
    std::vector<standin::ScriptLine> lines;
    std::wstring error;
    if (!standin::ReadScript(path, lines, error)) {
        StandinLog(module.c_str(), L"script error: %s", error.c_str());
        return plan;
    }
    // A section of the call's own name counts after one for "*".
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& line : lines) {
            if (line.header || line.section != L"call") continue;
            const bool any = line.sectionName == L"*";
            if (pass == 0 ? !any : !standin::SameName(line.sectionName, call)) continue;
            if (line.keyword == L"answer") {
                if (!ParseAnswer(line.rest, plan.answer))
                    StandinLog(module.c_str(), L"script error: line %d: %s", line.number, line.rest.c_str());
            } else if (line.keyword == L"signal") {
                plan.signal = line.rest;
            } else if (line.keyword == L"hold") {
                plan.hold = line.rest;
            } else {
                StandinLog(module.c_str(), L"script error: line %d: %s", line.number, line.keyword.c_str());
            }
        }
    }
    return plan;
}

HMODULE ThisModule() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<const wchar_t*>(&ThisModule), &module);
    return module;
}

void SetNamedEvent(const std::wstring& module, const std::wstring& name) {
    HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, name.c_str());
    StandinLog(module.c_str(), L"signal %s -> %s", name.c_str(), event ? L"set" : L"no event");
    if (!event) return;
    SetEvent(event);
    CloseHandle(event);
}

void Hold(const std::wstring& module, const std::wstring& name) {
    HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, name.c_str());
    if (!event) {
        StandinLog(module.c_str(), L"hold %s: no event", name.c_str());
        return;
    }
    const DWORD waited = WaitForSingleObject(event, kHoldLimitMs);
    CloseHandle(event);
    StandinLog(module.c_str(), L"hold %s -> %s", name.c_str(), waited == WAIT_OBJECT_0 ? L"released" : L"timed out");
}

// Logs the call, plays its plan and gives the scripted answer.
long long Answer(const wchar_t* call, const std::wstring& arguments) {
    const std::wstring module = standin::ModuleBaseName(ThisModule());
    const Plan plan = ReadPlan(module, call);
    StandinLog(module.c_str(), L"%s %s", call, arguments.c_str());
    if (!plan.signal.empty()) SetNamedEvent(module, plan.signal);
    if (!plan.hold.empty()) Hold(module, plan.hold);
    StandinLog(module.c_str(), L"%s -> %lld", call, plan.answer);
    return plan.answer;
}

std::wstring Texts(const wchar_t* a, const wchar_t* b, const wchar_t* c, const wchar_t* d) {
    return standin::Format(L"[%s] [%s] [%s] [%s]", StandinText(a), StandinText(b), StandinText(c), StandinText(d));
}

WORD Maintenance(const wchar_t* call, const wchar_t* printer, const wchar_t* second, const wchar_t* third,
                 const wchar_t* fourth) {
    return static_cast<WORD>(Answer(call, Texts(printer, second, third, fourth)));
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

extern "C" {

// The maintenance functions: printer name, then three texts whose meaning
// is the caller's (model name, nothing and model key from the page; three
// empty texts from the launcher); a 16-bit answer.
WORD WINAPI UtPrintNozzleTestPatternW(const wchar_t* a, const wchar_t* b, const wchar_t* c, const wchar_t* d) {
    return Maintenance(L"UtPrintNozzleTestPatternW", a, b, c, d);
}
WORD WINAPI UtCleanHeadW(const wchar_t* a, const wchar_t* b, const wchar_t* c, const wchar_t* d) {
    return Maintenance(L"UtCleanHeadW", a, b, c, d);
}
WORD WINAPI UtAlignGapW(const wchar_t* a, const wchar_t* b, const wchar_t* c, const wchar_t* d) {
    return Maintenance(L"UtAlignGapW", a, b, c, d);
}
WORD WINAPI UtAbsInkRepW(const wchar_t* a, const wchar_t* b, const wchar_t* c, const wchar_t* d) {
    return Maintenance(L"UtAbsInkRepW", a, b, c, d);
}
WORD WINAPI UtAlignCutterW(const wchar_t* a, const wchar_t* b, const wchar_t* c, const wchar_t* d) {
    return Maintenance(L"UtAlignCutterW", a, b, c, d);
}
WORD WINAPI UtCleanCutterW(const wchar_t* a, const wchar_t* b, const wchar_t* c, const wchar_t* d) {
    return Maintenance(L"UtCleanCutterW", a, b, c, d);
}
WORD WINAPI UtAutoCleanHeadW(const wchar_t* a, const wchar_t* b, const wchar_t* c, const wchar_t* d) {
    return Maintenance(L"UtAutoCleanHeadW", a, b, c, d);
}

}  // extern "C"
