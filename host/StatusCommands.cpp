#include "StatusCommands.h"

#include <cstdio>
#include <cwchar>

#include "base/ExportBinder.h"
#include "printerstatus/StatusInfo.h"
#include "statuscore/Configuration.h"
#include "statuscore/MonitorTargets.h"
#include "statuscore/RegKey.h"
#include "statusexports/StatusExports.h"
#include "tests/common/modal/ModalDriver.h"

namespace {

constexpr int kStatusReads = 3;

// The status library a monitoring client loads: the one the model's
// profile names in the driver's folder, with its monitoring exports.
struct StatusLibrary {
    ModuleOwner module;
    decltype(&PrMonitoringStart) start = nullptr;
    decltype(&PrGetChannel) getChannel = nullptr;
    decltype(&PrCheckModelID) checkModel = nullptr;
    decltype(&PrGetTimerValue) timer = nullptr;
    decltype(&PrGetStatus) getStatus = nullptr;
    decltype(&PrMonitoringEnd) end = nullptr;

    bool Load(const wchar_t* path) {
        module.reset(LoadLibraryW(path));
        if (!module) return false;
        return BindExports(module, {{"PrMonitoringStart", start},
                                    {"PrGetChannel", getChannel},
                                    {"PrCheckModelID", checkModel},
                                    {"PrGetTimerValue", timer},
                                    {"PrGetStatus", getStatus},
                                    {"PrMonitoringEnd", end}}) == nullptr;
    }
};

const wchar_t* CheckText(int result) {
    switch (result) {
        case 1: return L"the printer reports the expected model";
        case 2: return L"the printer reports another model";
        default: return L"the model cannot be told";
    }
}

// The status row of a status number, as the status window finds it.
const StatusClassInfo* RowOf(DWORD channel, int statusNumber) {
    const int form = CStatusInfo::ReplyFormOf(channel);
    int index = CStatusInfo::SearchStatusInfo(form, statusNumber);
    if (index < 0) index = CStatusInfo::SearchStatusInfo(form, -1);
    return index < 0 ? nullptr : &StatusInfoRow(index);
}

DWORD ComStatusOf(const wchar_t* printerName) {
    wchar_t key[MAX_PATH] = {};
    if (GetTargetPrnKey(printerName, MonitorTargets::Local, key, MAX_PATH) != 0) return 0;
    return RegKeyWrapper(HKEY_CURRENT_USER, key, FALSE, KEY_READ).QueryDwordOrNone(L"ComStatus");
}

}  // namespace

int StatusCommand(const wchar_t* printerName) {
    wchar_t driver[MAX_PATH] = {}, port[MAX_PATH] = {}, model[MAX_PATH] = {};
    if (!GetPrinterDriverAndPort(printerName, driver, port) || !GetDriverModelID(printerName, driver, model)) {
        fwprintf(stderr, L"status: printer \"%ls\" or its model not found\n", printerName);
        return 1;
    }
    wchar_t profile[MAX_PATH] = {}, resources[MAX_PATH] = {}, library[MAX_PATH] = {};
    GetProfileFileName(profile, MAX_PATH, driver, model, printerName);
    GetResDllPath(resources, MAX_PATH, driver, model, printerName);
    StatusLibrary status;
    if (!GetPrnDllPath(library, MAX_PATH, driver, model, printerName) || !status.Load(library)) {
        fwprintf(stderr, L"status: the status library of the printer's model cannot be loaded\n");
        return 1;
    }
    wprintf(L"status: status library %ls\n", library);
    HMODULE messages = LoadLibraryExW(resources, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    wprintf(L"status: resource library %ls\n", resources);

    int start = status.start(nullptr, printerName, driver, port, model, profile, resources, nullptr);
    wprintf(L"status: PrMonitoringStart %d\n", start);
    DWORD channel = 0;
    int result = start;
    if (start == 0) {
        int chosen = status.getChannel(&channel);
        wprintf(L"status: PrGetChannel %d, status channel %#010lx\n", chosen, channel);
        int check = status.checkModel();
        wprintf(L"status: PrCheckModelID %d, %ls\n", check, CheckText(check));
        int remote = 0;
        int period = status.timer(channel, &remote);
        wprintf(L"status: PrGetTimerValue %d seconds, %ls printer\n", period, remote ? L"remote" : L"local");
        result = chosen;
        for (int read = 1; read <= kStatusReads; ++read) {
            int popup = 0, sound = 0, printing = 0, real = 0, simple = 0;
            int got = status.getStatus(1, &popup, &sound, &printing, &real, &simple);
            const StatusClassInfo* row = RowOf(channel, real);
            wchar_t text[MAX_PATH] = L"";
            if (row && messages) LoadStringW(messages, static_cast<UINT>(row->messageId), text, MAX_PATH);
            wprintf(L"status: PrGetStatus %d: status %d, simple status %d, \"%ls\", view type %d, printing %d, "
                    L"pop-up %d, sound %d, ComStatus %lu\n",
                    got, real, simple, text, row ? row->viewType : 0, printing, popup, sound,
                    ComStatusOf(printerName));
            if (got != 1) result = 1;
        }
    }
    wprintf(L"status: PrMonitoringEnd %d\n", status.end());
    if (messages) FreeLibrary(messages);
    return result == 0 ? 0 : 1;
}

namespace {

// What the warning dialog says, as a person would read it.
void ShowWarning(const ModalWindow& window) {
    wprintf(L"cartridge: the warning \"%ls\" shows:\n", window.caption.c_str());
    for (int item : {32110, 32112, 32900, 32901, 32902, 32903, 32113, 32114}) {
        wchar_t text[512] = {};
        GetDlgItemTextW(window.window, item, text, 512);
        if (text[0]) wprintf(L"cartridge:   %ls\n", text);
    }
}

}  // namespace

int CartridgeCommand(const wchar_t* printerName, int scripts, wchar_t** scriptPaths) {
    wchar_t driver[MAX_PATH] = {}, port[MAX_PATH] = {}, model[MAX_PATH] = {}, library[MAX_PATH] = {};
    if (!GetPrinterDriverAndPort(printerName, driver, port) || !GetDriverModelID(printerName, driver, model) ||
        !GetPrnDllPath(library, MAX_PATH, driver, model, printerName)) {
        fwprintf(stderr, L"cartridge: printer \"%ls\" or its status library not found\n", printerName);
        return 1;
    }
    HMODULE module = LoadLibraryW(library);
    auto check = module ? reinterpret_cast<decltype(&PrCheckGenuineCartridgeW)>(
                              GetProcAddress(module, "PrCheckGenuineCartridgeW"))
                        : nullptr;
    if (!check) {
        fwprintf(stderr, L"cartridge: %ls has no PrCheckGenuineCartridgeW\n", library);
        if (module) FreeLibrary(module);
        return 1;
    }
    int failures = 0;
    for (int i = 0; i < scripts; ++i) {
        SetEnvironmentVariableW(L"QZ_VQAPI_SCRIPT", scriptPaths[i]);
        wprintf(L"cartridge: the simulated printer of %ls\n", scriptPaths[i]);
        // A warning is answered as a user who prints anyway.
        ModalDriver driver;
        driver.Expect(ModalKind::kDialog, [](ModalWindow& window) {
            ShowWarning(window);
            wprintf(L"cartridge:   (Continue pressed)\n");
            window.Press(32102);
        });
        BYTE record[64] = {};
        DWORD size = sizeof record;
        ULONGLONG summary = 0;
        const int result = check(printerName, &summary, record, &size);
        wprintf(L"cartridge: PrCheckGenuineCartridgeW %d: %ls, the user's answer %lu (%ls)\n", result,
                (summary & 0xFFFFFFFF) ? L"a cartridge is not the maker's" : L"every cartridge is the maker's",
                static_cast<unsigned long>(summary >> 32), (summary >> 32) == 2 ? L"cancel printing" : L"continue");
        if (result != 0) ++failures;
        const size_t entries = 4 + sizeof(void*);
        for (int slot = 0; slot < 4 && result == 0; ++slot) {
            const BYTE* entry = record + entries + 8 * slot;
            DWORD flag = 0;
            memcpy(&flag, entry + 4, sizeof flag);
            wprintf(L"cartridge:   slot %d: ink code %u, ink colour %u, %ls\n", slot, entry[0], entry[1],
                    flag ? L"logo error" : L"the maker's logo");
        }
        // The simulated printer shows no warning for the genuine set; the
        // driver fails only when the other set shows none.
        if (!driver.Done() && (summary & 0xFFFFFFFF)) {
            fwprintf(stderr, L"cartridge: %hs", driver.Report().c_str());
            ++failures;
        }
    }
    SetEnvironmentVariableW(L"QZ_VQAPI_SCRIPT", nullptr);
    FreeLibrary(module);
    return failures ? 1 : 0;
}
