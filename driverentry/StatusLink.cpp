/*
 * Keeps a DWORD setting in a printer's own data, with a registry item as fallback, and builds and
 * starts the command lines of tool programs. SyncQtmSetting drives the first part: it reads
 * through ReadQtmSetting, falls back to the registry, and stores the result with WriteQtmSetting.
 * BuildToolCommand collects the driver name, printer name and driver directory from the spooler
 * and hands them to BuildToolCommandLine; StartProgram takes a finished command line. The small
 * functions at the end reach registry items through CData and report plain failure when it is
 * null.
 */
#include "StatusLink.h"

#include <cstring>
#include <new>
#include <string>

#include "base/GlobalBlock.h"
#include "base/Owners.h"
#include "base/ProgramTrust.h"
#include "base/StringHelpers.h"
#include "settings/Data.h"
#include "settings/PrinterInfo.h"
#include "settings/ToolCommand.h"

namespace {

constexpr wchar_t kQtmValueName[] = L"QTMSetting";
// Consulted only when the printer's own data gives no value.
constexpr RegValueId kItemQtmSetting = 151;
constexpr size_t kNameChars = 256;
// The longest command line CreateProcessW takes.
constexpr size_t kCommandLineChars = 32768;

}  // namespace

// ------------------------------------------------------------ monitoring switch

int ReadQtmSetting(HANDLE printer, CData* settings, DWORD* value) {
    // Cleared first, so a caller sees 0 after any failure, and a value shorter than 4 bytes leaves
    // the remaining bytes 0.
    if (value != nullptr) *value = 0;
    if (settings == nullptr || value == nullptr) return 0;
    DWORD type = 0, stored = 0, needed = 0;
    // This call only learns the size; its result and the bytes in stored are ignored.
    settings->GetPrinterDataValue(printer, kQtmValueName, &type, reinterpret_cast<BYTE*>(&stored), sizeof stored,
                                  &needed);
    if (needed == 0) return 0;
    // A longer value is read whole, and only its first 4 bytes are kept.
    BYTE* data = new (std::nothrow) BYTE[needed];
    if (data == nullptr) return 0;
    DWORD read = 0;
    const DWORD result = settings->GetPrinterDataValue(printer, kQtmValueName, &type, data, needed, &read);
    if (result == ERROR_SUCCESS) {
        std::memcpy(value, data, read < sizeof(DWORD) ? read : sizeof(DWORD));
    }
    delete[] data;
    return result == ERROR_SUCCESS ? 1 : 0;
}

int WriteQtmSetting(HANDLE printer, CData* settings, DWORD value) {
    if (settings == nullptr) return 0;
    // The caller's handle serves only to find the printer's name. The write goes through a second
    // handle opened with PRINTER_ALL_ACCESS, as the caller's may carry fewer rights.
    PrinterInfo2 info(printer);
    if (info.get() == nullptr || info.get()->pPrinterName == nullptr) return 0;
    PrinterOwner opened;
    PRINTER_DEFAULTSW access = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(info.get()->pPrinterName, opened.put(), &access)) return 0;
    const DWORD result = settings->SetPrinterDataValue(opened.get(), kQtmValueName, REG_DWORD,
                                                       reinterpret_cast<const BYTE*>(&value), 4);
    return result == ERROR_SUCCESS ? 1 : 0;
}

// The value is written back even when it was just read from the printer, so the write also tests
// whether the printer accepts it. With neither source available, 0 is written.
DWORD SyncQtmSetting(HANDLE printer, CData* settings, DWORD* flags, DWORD* value) {
    DWORD setting = 0;
    if (!ReadQtmSetting(printer, settings, &setting)) {
        DWORD twin = 0;
        DWORD size = sizeof twin;
        setting = settings != nullptr && settings->RegQueryValueDirect(kItemQtmSetting, &twin, &size, kViewDefault)
                      ? twin
                      : 0;
    }
    const bool written = WriteQtmSetting(printer, settings, setting) != 0;
    // Bit 0 reports a failed write and the other bits stay: 6 becomes 7 on failure, 7 becomes 6 on
    // success.
    if (flags != nullptr) *flags = (*flags & ~1u) | (written ? 0u : 1u);
    if (value != nullptr) *value = setting;
    return setting;
}

// ------------------------------------------------------------ tool commands

int GetDriverDirectory(HANDLE printer, wchar_t* output, DWORD needed) {
    // needed is the byte size of the DRIVER_INFO_2W block, not the length of output, which must
    // hold MAX_PATH characters.
    if (output == nullptr) return 0;
    output[0] = 0;
    if (needed == 0) return 0;
    ScopedLockedBlock block(needed);
    if (block.get() == nullptr || !GetPrinterDriverW(printer, nullptr, 2, block.get(), needed, &needed)) return 0;
    const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(block.get());
    SafeCopyW(output, MAX_PATH, info->pDriverPath != nullptr ? info->pDriverPath : L"");
    // The trailing backslash is kept: C:\\a\\b.dll gives C:\\a\\. A path without one gives an
    // empty string, still with result 1.
    wchar_t* last = wcsrchr(output, L'\\');
    if (last != nullptr) last[1] = 0;
    else output[0] = 0;
    return 1;
}

int BuildToolCommand(wchar_t* output, HANDLE printer, WORD kind, const DWORD* jobId, CData* settings) {
    if (settings == nullptr) return kToolFailed;

    // The printer's own names, as the print subsystem gives them for the handle.
    wchar_t driverName[kNameChars] = {}, printerName[kNameChars] = {};
    DWORD needed = 0;
    // A sizing call with no buffer is expected to fail; success or a zero size means there is
    // nothing to read. The error is saved at once, before later calls can replace it.
    const BOOL sized = GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    const DWORD sizeError = GetLastError();
    if (sized || needed == 0) return kToolFailed;
    {
        ScopedLockedBlock block(needed);
        DWORD read = needed;
        if (block.get() == nullptr || !GetPrinterDriverW(printer, nullptr, 2, block.get(), needed, &read))
            return kToolFailed;
        const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(block.get());
        // The name points into the block, so it is copied out before the block's scope ends.
        SafeCopyW(driverName, kNameChars, info->pName != nullptr ? info->pName : L"");
    }
    {
        PrinterInfo2 info(printer);
        if (info.get() == nullptr) return kToolFailed;
        SafeCopyW(printerName, kNameChars, info.get()->pPrinterName != nullptr ? info.get()->pPrinterName : L"");
    }

    wchar_t directory[MAX_PATH] = {};
    // The result is ignored: if the directory can't be found, the request carries an empty one.
    if (sizeError == ERROR_INSUFFICIENT_BUFFER) GetDriverDirectory(printer, directory, needed);
    const ToolCommandRequest request{printerName, driverName, directory, kind, jobId, false};
    // output must hold MAX_PATH characters, and the builder's own result code is passed on.
    return BuildToolCommandLine(settings->Flnx(), request, output, MAX_PATH);
}

int StartProgram(const wchar_t* commandLine) {
    if (commandLine == nullptr || commandLine[0] == 0) return 0;
    const std::wstring text(commandLine, SafeLengthW(commandLine, kCommandLineChars));
    std::wstring program, arguments;
    if (!SplitProgramLine(text.c_str(), program, arguments)) return 0;
    // Nothing waits on the program.
    return StartProcessChecked(program.c_str(), arguments.c_str(), nullptr, SW_SHOW);
}

// ------------------------------------------------------------ per-printer items

bool SetPrinterItem(CData* settings, RegValueId id, DWORD type, const void* data, DWORD size) {
    if (settings == nullptr) return false;
    // Writes use kViewBoth, while GetPrinterItem reads with kViewDefault.
    return settings->RegWriteValue(nullptr, nullptr, id, type, data, size, kViewBoth) == ERROR_SUCCESS;
}

bool GetPrinterItem(CData* settings, RegValueId id, void* data, DWORD* size) {
    if (settings == nullptr) return false;
    return settings->RegReadValue(nullptr, nullptr, id, data, size, kViewDefault) == ERROR_SUCCESS;
}

WORD QueryDriverKeyString(CData* settings, wchar_t* buffer, DWORD count) {
    if (settings == nullptr) return 0;
    // The 64-bit view is tried only when the 32-bit one yields 0, so a string in the 32-bit view
    // wins.
    WORD found = static_cast<WORD>(settings->RegQueryString(buffer, count, kView32));
    if (found == 0) found = static_cast<WORD>(settings->RegQueryString(buffer, count, kView64));
    return found;
}
