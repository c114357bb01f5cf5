#include "StateCommands.h"

#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <memory>
#include <string>

#include "driverentry/PrinterInterface.h"
#include "driverentry/PrinterState.h"
#include "settings/Data.h"

namespace {

std::wstring BitList(DWORD bits, int first, int count) {
    std::wstring list;
    for (int i = 0; i < count; ++i)
        if (bits & (1u << (first + i))) list += (list.empty() ? L"" : L",") + std::to_wstring(i + 1);
    return list.empty() ? L"none" : list;
}

const wchar_t* FlagText(BYTE flag) {
    switch (flag) {
        case kInkFlagLevel: return L"";
        case kInkFlagCartridge: return L" (CI)";
        case kInkFlagNotAvailable: return L" (NA)";
        case kInkFlagRefill: return L" (RE)";
        case kInkFlagWrong: return L" (WE)";
        default: return L" (?)";
    }
}

void ShowAnswers(const CPrinterState& state) {
    const PrinterStateFields& f = state.fields();
    if (!f.status.present) {
        wprintf(L"state:   no status field\n");
    } else {
        wprintf(L"state:   status %u", f.status.value);
        if (f.error.present) wprintf(L", error %u", f.error.value);
        wprintf(L"\n");
    }
    std::wstring inks;
    for (size_t i = 0; i < f.inkLevels.value.size(); ++i) {
        const BYTE level = f.inkLevels.value[i];
        inks += L" " + (level == kInkStateLevel ? std::wstring(L"-") : std::to_wstring(level) + L"%") +
                FlagText(i < f.inkFlags.size() ? f.inkFlags[i] : 0);
    }
    wprintf(L"state:   ink levels:%ls\n", inks.empty() ? L" none" : inks.c_str());
    const DWORD bits = state.GetErrorBits();
    wprintf(L"state:   error bits 0x%08lX, in error: %ls\n", bits, CPrinterState::HasError(bits) ? L"yes" : L"no");
    if (bits != kNoStatusField) {
        wprintf(L"state:   empty inks: %ls; unusable inks: %ls; ink warnings: %ls\n", BitList(bits, 10, 10).c_str(),
                BitList(bits, 20, 10).c_str(), BitList(bits, 0, 10).c_str());
    }
    const DWORD summary = state.GetWarningInkSummary();
    wprintf(L"state:   low ink: colour %ls, black %ls\n", (summary >> 16) & 1 ? L"yes" : L"no",
            summary & 1 ? L"yes" : L"no");
}

int AskOnce(CData& settings, const wchar_t* label) {
    std::unique_ptr<CPrinterState> state(NewPrinterState(&settings));
    if (!state) {
        fwprintf(stderr, L"state: no holder\n");
        return 1;
    }
    const int length = state->QueryStatusLibrary();
    wprintf(L"state: %ls: the status library answered %d bytes (%ls interface, flag %lu)\n", label, length,
            state->GetStatusLibraryMode() == 1 ? L"second" : L"older", state->GetStatusLibraryFlag());
    if (length <= 0) return 1;
    wprintf(L"state:   %ls reply\n", state->IsBinaryReply() ? L"binary" : L"text");
    ShowAnswers(*state);
    return 0;
}

}  // namespace

int ShowPrinterState(const wchar_t* printerName, int scriptCount, wchar_t** scripts) {
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<wchar_t*>(printerName), &printer, nullptr)) {
        fwprintf(stderr, L"state: printer \"%ls\" cannot be opened\n", printerName);
        return 1;
    }
    int result = 0;
    {
        std::unique_ptr<CData> settings(NewPrinterData(nullptr, printer, printerName, nullptr));
        if (!settings) {
            fwprintf(stderr, L"state: no settings object for \"%ls\"\n", printerName);
            result = 1;
        } else if (scriptCount == 0) {
            result = AskOnce(*settings, L"the printer");
        } else {
            for (int i = 0; i < scriptCount; ++i) {
                // The simulated printer reads its script anew at each load.
                SetEnvironmentVariableW(L"QZ_VQAPI_SCRIPT", scripts[i]);
                const wchar_t* name = wcsrchr(scripts[i], L'\\');
                result |= AskOnce(*settings, name ? name + 1 : scripts[i]);
            }
        }
    }
    ClosePrinter(printer);
    return result;
}
