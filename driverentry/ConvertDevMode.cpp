// DrvConvertDevMode: a caller's record copied into this driver's record, and
// the driver's default record.
#include <cstring>
#include <cwchar>
#include <new>

#include "PrinterInterface.h"
#include "base/Owners.h"
#include "base/StringHelpers.h"
#include "settings/Data.h"

namespace {

constexpr WORD kSpecVersion188 = 0x320;

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

BOOL ConvertRecord(HANDLE printer, const DEVMODEW* in, DEVMODEW* out, LONG* count) {
    if (in == nullptr || out == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    // The settings object works on a whole record of this driver in place:
    // a smaller buffer is never written to.
    if (*count < kDriverDevModeBytes) {
        *count = kDriverDevModeBytes;
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    if (static_cast<LONG>(out->dmSize) + out->dmDriverExtra > *count || CopyDevModeKeepHeader(in, out) <= 0)
        return Fail(ERROR_INVALID_PARAMETER);
    CData* data = NewPrinterData(out, printer, nullptr, nullptr);
    if (data == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    data->StoreUiResourceLanguage();
    // The object's record is the output record itself.
    *count = static_cast<LONG>(out->dmSize) + out->dmDriverExtra;
    DeletePrinterData(data);
    return TRUE;
}

}  // namespace

int CopyDevModeKeepHeader(const DEVMODEW* source, DEVMODEW* destination) {
    if (source == nullptr || destination == nullptr || source->dmDriverVersion != destination->dmDriverVersion)
        return -1;
    const WORD size = destination->dmSize, extra = destination->dmDriverExtra;
    const WORD driverVersion = destination->dmDriverVersion;
    WORD specVersion = destination->dmSpecVersion;
    if (size == 188) specVersion = kSpecVersion188;
    else if (size == kPublicDevModeSize) specVersion = kDevModeSpecVersion;

    const int publicBytes = size < source->dmSize ? size : source->dmSize;
    std::memcpy(destination, source, static_cast<size_t>(publicBytes));
    destination->dmSpecVersion = specVersion;
    destination->dmDriverVersion = driverVersion;
    destination->dmSize = size;
    destination->dmDriverExtra = extra;

    const int privateBytes = extra < source->dmDriverExtra ? extra : source->dmDriverExtra;
    std::memcpy(reinterpret_cast<BYTE*>(destination) + size, reinterpret_cast<const BYTE*>(source) + source->dmSize,
                static_cast<size_t>(privateBytes));
    return publicBytes + privateBytes;
}

namespace {

// The printer name as a path: its folder and file-name parts, without a
// drive or an extension. Written out rather than split by the runtime,
// whose parts hold fewer characters than a printer name may have.
void PrinterNameWithoutExtension(const wchar_t* printerName, wchar_t (&name)[MAX_PATH]) {
    const wchar_t* from = printerName != nullptr ? printerName : L"";
    if (from[0] != 0 && from[1] == L':') from += 2;
    const wchar_t* file = from;
    for (const wchar_t* p = from; *p != 0; ++p)
        if (*p == L'\\' || *p == L'/') file = p + 1;
    const wchar_t* extension = wcsrchr(file, L'.');
    const size_t length = extension != nullptr ? static_cast<size_t>(extension - from) : wcslen(from);
    SafeCopyNW(name, MAX_PATH, from, length);
}

}  // namespace

BOOL BuildDriverDefaultDevMode(DEVMODEW* out, HANDLE printer, const wchar_t* printerName) {
    std::memset(out, 0, kDriverDevModeBytes);
    wchar_t driverName[kDriverNameChars];
    if (!QueryDriverName(printer, driverName)) return FALSE;
    wchar_t name[MAX_PATH];
    PrinterNameWithoutExtension(printerName, name);
    CData* data = new (std::nothrow) CData(out, printer, name, driverName);
    if (data == nullptr) return FALSE;
    data->GetOrgDevMode();
    delete data;
    return TRUE;
}

BOOL ConvertDevModeByMode(HANDLE printer, const wchar_t* printerName, const DEVMODEW* in, DEVMODEW* out,
                          LONG* count, DWORD mode) {
    switch (mode) {
        case kConvertDevMode: return ConvertRecord(printer, in, out, count);
        case kConvertDevMode351: return Fail(ERROR_INVALID_PARAMETER);
        case kDriverDefaultDevMode:
            if (out == nullptr || *count < kDriverDevModeBytes) {
                *count = kDriverDevModeBytes;
                return Fail(ERROR_INSUFFICIENT_BUFFER);
            }
            *count = kDriverDevModeBytes;
            return BuildDriverDefaultDevMode(out, printer, printerName);
        default: return FALSE;
    }
}

extern "C" BOOL WINAPI DrvConvertDevMode(LPWSTR printerName, PDEVMODEW in, PDEVMODEW out, PLONG count,
                                         DWORD mode) {
    // The part before the first comma names the printer.
    wchar_t name[MAX_PATH] = {};
    SafeCopyW(name, MAX_PATH, printerName != nullptr ? printerName : L"");
    if (wchar_t* comma = wcschr(name, L','); comma != nullptr) *comma = 0;
    PrinterOwner printer;
    if (printerName == nullptr || !OpenPrinterW(name, printer.put(), nullptr)) return TRUE;
    BOOL ok = count == nullptr ? Fail(ERROR_INVALID_PARAMETER)
                               : ConvertDevModeByMode(printer.get(), name, in, out, count, mode);
    // The caller reads the conversion's error, not the close's.
    const DWORD error = GetLastError();
    printer.reset();
    SetLastError(error);
    return ok;
}
