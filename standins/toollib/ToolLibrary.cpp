// Stand-in of the tool library. VSM_GetInfoW answers information kind 3
// with a tool record whose members, answer and size a test sets as values
// of HKCU\Software\QzStandins\ToolLibrary; without them it answers for
// the demo printer. A buffer shorter than the record is refused (-1),
// unless ShortAnswered is set: then it gets the scripted answer and
// nothing written, as a library whose record is shorter would answer.
// Every call is logged.
#include <windows.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "standins/common/StandinLog.h"

namespace {

#if defined(_WIN64)
constexpr wchar_t kName[] = L"QZTOOL64";
constexpr wchar_t kDefaultStatusLibrary[] = L"QZSTAT64.DLL";
#else
constexpr wchar_t kName[] = L"QZTOOL32";
constexpr wchar_t kDefaultStatusLibrary[] = L"QZSTAT32.DLL";
#endif
constexpr wchar_t kSettingsKey[] = L"Software\\QzStandins\\ToolLibrary";

// The record as its readers take it: pointers at 0, 8, 16, 24, 32, the
// generation at 48 and the status library at 60 in the 64-bit build.
#pragma pack(push, 4)
struct ToolRecord {
    const wchar_t* installArgument;
    const wchar_t* statusProgram;
    const wchar_t* statusWindowProgram;
    const wchar_t* jobMonitorProgram;
    const wchar_t* installProgram;
    const wchar_t* unused1;
    int generation;
    const void* unused2;
    const wchar_t* statusLibrary;
};
#pragma pack(pop)
#if defined(_WIN64)
static_assert(offsetof(ToolRecord, generation) == 48 && offsetof(ToolRecord, statusLibrary) == 60);
#else
static_assert(offsetof(ToolRecord, generation) == 24 && offsetof(ToolRecord, statusLibrary) == 32);
#endif

struct Settings {
    HKEY key = nullptr;
    Settings() { RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key); }
    ~Settings() {
        if (key) RegCloseKey(key);
    }
    bool Number(const wchar_t* name, DWORD& value) const {
        DWORD size = sizeof(value);
        return key && RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) == 0 &&
               size == sizeof(value);
    }
    std::wstring Text(const wchar_t* name, const wchar_t* fallback) const {
        wchar_t text[MAX_PATH] = {};
        DWORD size = sizeof(text) - sizeof(wchar_t);
        if (key && RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size) == 0)
            return text;
        return fallback;
    }
};

struct Answer {
    int result = 1;
    int generation = 2;
    std::wstring texts[6];  // the members in record order, status library last
    DWORD needed = 0;
    bool shortAnswered = false;

    Answer(const Settings& settings, const wchar_t* printerName) {
        DWORD number = 0;
        if (settings.Number(L"Answer", number)) result = static_cast<int>(number);
        if (settings.Number(L"ShortAnswered", number)) shortAnswered = number != 0;
        if (settings.Number(L"Generation", number)) generation = static_cast<int>(number);
        texts[0] = settings.Text(L"InstallArgument", StandinText(printerName));
        texts[1] = settings.Text(L"StatusProgram", L"QZSRUN01.EXE");
        texts[2] = settings.Text(L"StatusWindowProgram", L"QZSRUN01.EXE");
        texts[3] = settings.Text(L"JobMonitorProgram", L"QZSREP01.EXE");
        texts[4] = settings.Text(L"InstallProgram", L"QZSICN01.EXE");
        texts[5] = settings.Text(L"StatusLibrary", kDefaultStatusLibrary);
        needed = sizeof(ToolRecord);
        for (const auto& t : texts) needed += static_cast<DWORD>((t.size() + 1) * sizeof(wchar_t));
        if (settings.Number(L"NeededSize", number)) needed = number;
    }

    void Fill(BYTE* buffer) const {
        auto* record = reinterpret_cast<ToolRecord*>(buffer);
        std::memset(record, 0, sizeof(*record));
        auto* place = reinterpret_cast<wchar_t*>(buffer + sizeof(ToolRecord));
        const wchar_t** members[] = {&record->installArgument, &record->statusProgram, &record->statusWindowProgram,
                                     &record->jobMonitorProgram, &record->installProgram, &record->statusLibrary};
        for (int i = 0; i < 6; ++i) {
            std::memcpy(place, texts[i].c_str(), (texts[i].size() + 1) * sizeof(wchar_t));
            *members[i] = place;
            place += texts[i].size() + 1;
        }
        record->generation = generation;
    }
};

}  // namespace

extern "C" int WINAPI VSM_GetInfoW(const wchar_t* printerName, const wchar_t* driverName, WORD kind, BYTE* buffer,
                                   DWORD size, DWORD* needed) {
    Settings settings;
    Answer answer(settings, printerName);
    int result = answer.result;
    if (kind != 3) {
        result = -1;
    } else if (buffer == nullptr) {
        if (needed) *needed = answer.needed;
    } else if (size < answer.needed || (size < sizeof(ToolRecord) && !answer.shortAnswered)) {
        // Never write past what the caller gave.
        if (needed) *needed = answer.needed;
        result = -1;
    } else if (size < sizeof(ToolRecord)) {
        // The scripted answer, and nothing written.
    } else if (result != -1 && result != 0) {
        answer.Fill(buffer);
    }
    StandinLog(kName, L"VSM_GetInfoW printer=%s driver=%s kind=%u buffer=%s size=%lu needed=%lu -> %d",
               StandinText(printerName), StandinText(driverName), kind, buffer ? L"yes" : L"no", size,
               needed ? *needed : 0, result);
    return result;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
    return TRUE;
}
