/*
 * Reads a printer's job and model values by calling the printer's own driver library. The spooler
 * supplies the stored settings and the library's path; the library is then loaded and, where the
 * stored settings are too short, asked to make default ones. From these settings it creates a
 * handle, and from the handle a job and a model record, whose values are copied out at fixed
 * offsets. The records are given back before the handle they came from. A failure leaves a message
 * in error.
 */
#include "PrinterRecords.h"

#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/ExportBinder.h"

namespace harness {

namespace {

// The request and options as the driver library reads them.
struct Options {
    ULONG_PTR callerValue;
    DWORD flags;
};
struct Request {
    const void* devMode;
    const Options* options;
    const wchar_t* firstName;
    const wchar_t* secondName;
    ULONG_PTR callerValue;
    const wchar_t* printerName;
};

using ConvertRecord = BOOL(WINAPI*)(LPWSTR, DEVMODEW*, DEVMODEW*, LONG*, DWORD);
using CreateInfo = void*(WINAPI*)(const Request*);
using DestroyInfo = int(WINAPI*)(void*);
using CreateRecord = LONGLONG(WINAPI*)(int, void*, void*, LONGLONG);
using DestroyRecord = int(WINAPI*)(int, void*, void*);

constexpr DWORD kDriverDefault = 0x04;  // CDM_DRIVER_DEFAULT
constexpr int kDriverRecordBytes = 1016;
constexpr int kModelRecord = 0;
constexpr int kJobRecord = 1;
// The nozzle pointer follows twelve 32-bit words in either build.
constexpr size_t kModelNozzles = 48;

// Copies the bytes out, so the offset need not be aligned for T. Nothing checks the record's size;
// the offset must lie within it.
template <class T>
T At(const void* record, size_t offset) {
    T value{};
    std::memcpy(&value, static_cast<const BYTE*>(record) + offset, sizeof value);
    return value;
}

// Asks twice: the first call has no buffer and only yields the size, the second fills the block.
// An empty block means failure. The strings and the settings the structure points to lie in the
// same block, so it must outlive their use.
std::vector<BYTE> PrinterInfo(HANDLE printer, DWORD level, bool driver) {
    DWORD needed = 0;
    if (driver)
        GetPrinterDriverW(printer, nullptr, level, nullptr, 0, &needed);
    else
        GetPrinterW(printer, level, nullptr, 0, &needed);
    std::vector<BYTE> block(needed);
    if (needed == 0) return block;
    const BOOL read = driver ? GetPrinterDriverW(printer, nullptr, level, block.data(), needed, &needed)
                             : GetPrinterW(printer, level, block.data(), needed, &needed);
    if (!read) block.clear();
    return block;
}

// Reads at most 32 bytes and stops at 0xFF. The byte after "CW:" is shown as a number, and is
// tested before the printable range because it could fall into it: 43 57 3A 02 41 FF gives
// "CW:kind 2 A".
std::string NozzleText(const BYTE* block) {
    std::string text;
    for (size_t i = 0; i < 32 && block[i] != 0xFF; ++i) {
        if (block[i] == 0xFE) {
            text += ' ';
        } else if (i >= 3 && block[i - 1] == ':' && block[i - 2] == 'W' && block[i - 3] == 'C') {
            text += "kind " + std::to_string(block[i]) + ' ';
        } else if (block[i] >= 0x20 && block[i] < 0x7F) {
            text += static_cast<char>(block[i]);
        } else {
            char hex[8];
            snprintf(hex, sizeof hex, "<%02X>", block[i]);
            text += hex;
        }
    }
    return text;
}

}  // namespace

bool ReadPrinterJob(const std::wstring& printerName, PrinterJob& job, std::string& error) {
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<wchar_t*>(printerName.c_str()), &printer, nullptr)) {
        error = "cannot open the printer";
        return false;
    }
    const std::vector<BYTE> info = PrinterInfo(printer, 2, false);
    const std::vector<BYTE> driver = PrinterInfo(printer, 2, true);
    // Both blocks are copies, so the printer can be closed before they are used.
    ClosePrinter(printer);
    if (info.empty() || driver.empty()) {
        error = "cannot read the printer or its driver";
        return false;
    }
    const auto* printerInfo = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
    const auto* driverInfo = reinterpret_cast<const DRIVER_INFO_2W*>(driver.data());
    if (printerInfo->pDevMode == nullptr || driverInfo->pConfigFile == nullptr) {
        error = "the printer has no stored record or its driver no library";
        return false;
    }
    const ModuleOwner library(LoadLibraryW(driverInfo->pConfigFile));
    if (!library) {
        error = "cannot load the driver library";
        return false;
    }
    // The printer's settings as the driver makes them when the spooler's
    // stored record is not the driver's own (1016 bytes with its private
    // part), as it is not until the driver has written one.
    ConvertRecord convert = nullptr;
    BindExports(library, {{"DrvConvertDevMode", convert}});
    std::vector<BYTE> settings(4096);
    LONG size = static_cast<LONG>(settings.size());
    // The stored record stays in use unless it is too short and the conversion succeeds; a library
    // without DrvConvertDevMode is no error.
    const DEVMODEW* devMode = printerInfo->pDevMode;
    if (convert != nullptr && printerInfo->pDevMode->dmSize + printerInfo->pDevMode->dmDriverExtra < kDriverRecordBytes &&
        convert(const_cast<wchar_t*>(printerName.c_str()), nullptr, reinterpret_cast<DEVMODEW*>(settings.data()), &size,
                kDriverDefault))
        devMode = reinterpret_cast<const DEVMODEW*>(settings.data());
    CreateInfo createInfo = nullptr;
    DestroyInfo destroyInfo = nullptr;
    CreateRecord createRecord = nullptr;
    DestroyRecord destroyRecord = nullptr;
    const char* missing = BindExports(library, {{"CreateDorlanInfo", createInfo},
                                                {"DestroyDorlanInfo", destroyInfo},
                                                {"CreateStruct", createRecord},
                                                {"DestroyStruct", destroyRecord}});
    bool ok = false;
    if (missing == nullptr) {
        Options options{};
        // The request only points at the settings, the options and the name, so info, settings and
        // options have to stay alive while the handle is in use.
        Request request{devMode, &options, L"test page", L"rzharness", 0, printerName.c_str()};
        void* handle = createInfo(&request);
        if (handle == nullptr) {
            error = "the driver library made no settings handle";
        } else {
            // The library returns the record's address as a 64-bit number; going through LONG_PTR
            // brings it to pointer size in a 32-bit build as well.
            auto* jobRecord = reinterpret_cast<void*>(static_cast<LONG_PTR>(createRecord(kJobRecord, handle, nullptr, 0)));
            auto* modelRecord =
                reinterpret_cast<void*>(static_cast<LONG_PTR>(createRecord(kModelRecord, handle, nullptr, 0)));
            if (jobRecord == nullptr || modelRecord == nullptr) {
                error = "the driver library refused the job or model record";
            } else {
                job.version = At<WORD>(jobRecord, 0);
                job.printModeValue = At<DWORD>(jobRecord, 8);
                job.xres = At<int>(jobRecord, 12);
                job.yres = At<int>(jobRecord, 16);
                job.printableWidth = At<int>(jobRecord, 36);
                job.printableLength = At<int>(jobRecord, 40);
                job.jobFlags = At<DWORD>(jobRecord, 76);
                job.modelVersion = At<WORD>(modelRecord, 0);
                job.halftone = At<DWORD>(modelRecord, 4);
                job.passValue = At<DWORD>(modelRecord, 40);
                const BYTE* nozzles = At<const BYTE*>(modelRecord, kModelNozzles);
                // Turned into text here because the pointer comes from the model record, which is
                // given back below.
                if (nozzles != nullptr) job.nozzles = NozzleText(nozzles);
                ok = true;
            }
            // One record may exist without the other, so each is tested on its own. Both calls
            // take the handle and therefore come before destroyInfo.
            if (jobRecord != nullptr) destroyRecord(kJobRecord, jobRecord, handle);
            if (modelRecord != nullptr) destroyRecord(kModelRecord, modelRecord, handle);
            destroyInfo(handle);
        }
    } else {
        error = std::string("the driver library lacks ") + missing;
    }
    return ok;
}

}  // namespace harness
