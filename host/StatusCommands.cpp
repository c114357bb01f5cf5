#include "StatusCommands.h"

#include <cstdio>
#include <cwchar>

#include "base/ExportBinder.h"
#include "statuscore/Configuration.h"
#include "statuscore/MonitorTargets.h"
#include "statuscore/RegKey.h"
#include "statuscore/exports/StatusExports.h"
#include "statuscore/status/StatusInfo.h"

namespace {

constexpr int kStatusReads = 3;

// The status library a monitoring client loads: the one the model's
// profile names in the driver's folder, with its monitoring exports.
struct StatusLibrary {
    HMODULE module = nullptr;
    decltype(&PrMonitoringStart) start = nullptr;
    decltype(&PrGetChannel) getChannel = nullptr;
    decltype(&PrCheckModelID) checkModel = nullptr;
    decltype(&PrGetTimerValue) timer = nullptr;
    decltype(&PrGetStatus) getStatus = nullptr;
    decltype(&PrMonitoringEnd) end = nullptr;

    ~StatusLibrary() {
        if (module) FreeLibrary(module);
    }
    bool Load(const wchar_t* path) {
        module = LoadLibraryW(path);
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
