/*
 * Gives one event a settings object that lives as long as its scope, and turns entries of the
 * driver data file into values and checked paths. The path lookup builds on the value lookup, so a
 * missing or empty entry ends it before a path is made.
 */
#include "EventHelpers.h"

#include "DriverEvents.h"
#include "PrinterInterface.h"
#include "base/FileUtils.h"

EventSettings::EventSettings(HANDLE printer)
    : data(printer != nullptr ? NewPrinterData(nullptr, printer, nullptr, nullptr) : nullptr) {
    if (data == nullptr) TraceEvent(L"event: no settings object");
}

EventSettings::~EventSettings() { DeletePrinterData(data); }

bool DataFileValue(DriverFileId id, const wchar_t* dataFile, wchar_t (&value)[MAX_PATH]) {
    return CFlnx::ReadDataFileKey(id, value, MAX_PATH, dataFile) && value[0] != 0;
}

bool NamedDriverFile(DriverFileId id, const wchar_t* dataFile, wchar_t (&path)[MAX_PATH]) {
    if (!DataFileValue(id, dataFile, path)) return false;
    CFlnx::MakeDriverPath(path, MAX_PATH, dataFile, 1);
    return IsExistingFile(path);
}

// The length of -1 converts the terminator too; text that needs more than MAX_PATH bytes makes the
// call return 0, and the result is false.
bool ToAnsiText(const wchar_t* text, char (&out)[MAX_PATH]) {
    return text != nullptr && WideCharToMultiByte(CP_ACP, 0, text, -1, out, MAX_PATH, nullptr, nullptr) > 0;
}

void CallBrokerNotify(HMODULE broker) {
    if (broker == nullptr) return;
    using NotifyFn = LONG(WINAPI*)(DWORD, LPDWORD, LPDWORD);
    auto notify = reinterpret_cast<NotifyFn>(
        reinterpret_cast<void*>(GetProcAddress(broker, reinterpret_cast<LPCSTR>(ULONG_PTR{20}))));
    if (notify == nullptr) return;
    DWORD first = 0, second = 0;
    notify(0x20006, &first, &second);
}
