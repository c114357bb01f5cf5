/*
 * Asks the print spooler about printers and installed drivers and turns its variable-size answers
 * into strings or blocks the caller owns. The printer opens here go through OpenPrinterForUse,
 * where a test can delay one or make it fail, and OpenPrinterOwned wraps the handle. A failed open
 * leaves its reason in the thread's last error, which callers must read before making another
 * call. CheckPrinterPresence and IsPrinterGone use that error to tell a deleted printer from one
 * that merely cannot be reached now.
 */
#include "PrinterDriverInfo.h"
#include "StatusHelpers.h"
#include <winspool.h>
#include <atomic>
#include <cwchar>
#include <new>

namespace {

// Asks `query` for the size first, then into a zeroed block of that size.
template <class Query>
std::unique_ptr<BYTE[]> QueryBlock(Query query) {
    DWORD needed = 0;
    // Expected to fail for want of room; only the size it reports counts. A size of 0 means there
    // is nothing to fetch or that the query itself failed.
    query(nullptr, 0, &needed);
    if (needed == 0) return nullptr;
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[needed]());
    // An answer that has grown since the first call no longer fits and gives null; there is no
    // second try.
    if (!block || !query(block.get(), needed, &needed)) return nullptr;
    return block;
}

// DRIVER_INFO_2W and DRIVER_INFO_3W begin alike.
template <class Info>
void FillFrom(const Info& info, DriverFiles& files) {
    files.driverName = info.pName;
    files.driverPath = info.pDriverPath;
    int slash = files.driverPath.ReverseFind(L'\\');
    // For "C:\drv\a.dll" the folder is "C:\drv"; a path without a backslash is taken whole.
    files.driverDir = slash >= 0 ? files.driverPath.Left(slash) : files.driverPath;
    files.dataFileEntry = info.pDataFile;
    files.dataFile = files.dataFileEntry;
    // Only a bare file name is joined to the driver's folder: "a.dat" becomes "C:\drv\a.dat",
    // while an entry with a backslash stays as reported.
    if (!wcschr(files.dataFile, L'\\') && !files.driverDir.IsEmpty())
        files.dataFile = files.driverDir + L"\\" + files.dataFile;
}

// Info must be the structure that belongs to `level`, because the block is read as an array of it.
// GetDriverFilesByDriver keeps the two in step.
template <class Info>
bool FindDriver(const CRefString& driverName, DWORD level, bool ignoreCase, DriverFiles& files) {
    // Filled through the reference the lambda captures; the value used is the one from the second,
    // successful call.
    DWORD count = 0;
    std::unique_ptr<BYTE[]> block = QueryBlock([&](BYTE* buffer, DWORD size, DWORD* needed) {
        return EnumPrinterDriversW(nullptr, nullptr, level, buffer, size, needed, &count);
    });
    if (!block) return false;
    auto* drivers = reinterpret_cast<Info*>(block.get());
    for (DWORD i = 0; i < count; ++i) {
        const wchar_t* name = drivers[i].pName;
        if (name && (ignoreCase ? _wcsicmp(name, driverName) : wcscmp(name, driverName)) == 0) {
            FillFrom(drivers[i], files);
            return true;
        }
    }
    return false;
}

// The error number of the fault file; 0 when none is named or it holds none.
DWORD PrinterOpenFault() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(kPrinterOpenFaultVariable, path, MAX_PATH);
    // A length of MAX_PATH or more is the room the value would need, in which case `path` does not
    // hold it.
    if (length == 0 || length >= MAX_PATH) return 0;
    const HandleOwner file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return 0;
    char text[16] = {};
    DWORD read = 0;
    // A pipe or a device could keep the read waiting, and with it the
    // caller's thread: only a file of a disk is read.
    const BOOL ok =
        GetFileType(file.get()) == FILE_TYPE_DISK && ReadFile(file.get(), text, sizeof text - 1, &read, nullptr);
    DWORD error = 0;
    // Reading stops at the first character that is no digit, so "12" and a line break give 12. The
    // limit lets at most nine digits in, 999999999, which fits a DWORD.
    for (DWORD i = 0; ok && i < read && text[i] >= '0' && text[i] <= '9' && error < 100000000; ++i)
        error = error * 10 + static_cast<DWORD>(text[i] - '0');
    return error;
}

// Set by a test between its cases, read by any opening thread.
std::atomic<PrinterOpenSeam> g_openSeam{nullptr};

}  // namespace

// Hands back the former seam in the same step, so that a test can put it back afterwards.
PrinterOpenSeam SetPrinterOpenSeam(PrinterOpenSeam seam) { return g_openSeam.exchange(seam); }

bool OpenPrinterForUse(const wchar_t* name, HANDLE* handle) {
    // Cleared first, so the early return for a fault leaves no stale handle with the caller.
    if (handle) *handle = nullptr;
    // Loaded once into a local, so a swap by another thread cannot turn it null between the test
    // and the call.
    if (const PrinterOpenSeam seam = g_openSeam.load()) seam(name ? name : L"");
    const DWORD fault = PrinterOpenFault();
    if (fault != 0) {
        // Makes the simulated failure look to callers like one of OpenPrinterW itself.
        SetLastError(fault);
        return false;
    }
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    return OpenPrinterW(const_cast<wchar_t*>(name), handle, &defaults) != FALSE;
}

bool IsPrinterGone(const wchar_t* name, DWORD openError) {
    if (openError != ERROR_INVALID_PRINTER_NAME || !name || !*name) return false;
    // A list that cannot be had is no answer.
    constexpr DWORD kFlags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    DWORD needed = 0, count = 0;
    // Being short of room is the normal answer when there are printers. Any other error says
    // nothing about the name, so the printer counts as still there.
    if (!EnumPrintersW(kFlags, nullptr, 4, nullptr, 0, &needed, &count) && GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return false;
    // The list was read and is empty, so the name cannot be in it.
    if (needed == 0) return true;
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[needed]());
    // A list that grew between the two calls fails here and again gives false, the answer that
    // deletes nothing.
    if (!block || !EnumPrintersW(kFlags, nullptr, 4, block.get(), needed, &needed, &count)) return false;
    const auto* printers = reinterpret_cast<const PRINTER_INFO_4W*>(block.get());
    for (DWORD i = 0; i < count; ++i)
        if (printers[i].pPrinterName && _wcsicmp(printers[i].pPrinterName, name) == 0) return false;
    return true;
}

PrinterPresence CheckPrinterPresence(const wchar_t* name, DWORD* openError) {
    if (openError) *openError = 0;
    if (!name || !*name) return PrinterPresence::Unknown;
    if (OpenPrinterOwned(name)) return PrinterPresence::Present;
    // Taken at once, as the enumeration in IsPrinterGone can replace the last error.
    const DWORD error = GetLastError();
    if (openError) *openError = error;
    return IsPrinterGone(name, error) ? PrinterPresence::Gone : PrinterPresence::Unknown;
}

PrinterOwner OpenPrinterOwned(const wchar_t* name) {
    PrinterOwner printer;
    if (!name || !*name) {
        // Gives an empty name an error like a failed open. IsPrinterGone still answers false for
        // it, through its own test of the name.
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return printer;
    }
    // The result shows in the handle, which stays null after a failure; nothing may come between
    // this and the return that would change the last error.
    OpenPrinterForUse(name, printer.put());
    return printer;
}

// The strings of the structure lie inside the block, so pointers taken from it are good only while
// the block lives.
std::unique_ptr<BYTE[]> ReadPrinterInfo2(HANDLE printer) {
    return QueryBlock([&](BYTE* buffer, DWORD size, DWORD* needed) {
        return GetPrinterW(printer, 2, buffer, size, needed);
    });
}

bool GetDriverFilesByHandle(HANDLE printer, DriverFiles& files) {
    std::unique_ptr<BYTE[]> block = QueryBlock([&](BYTE* buffer, DWORD size, DWORD* needed) {
        // Level 3 has to match the DRIVER_INFO_3W the block is read as below.
        return GetPrinterDriverW(printer, nullptr, 3, buffer, size, needed);
    });
    if (!block) return false;
    FillFrom(*reinterpret_cast<DRIVER_INFO_3W*>(block.get()), files);
    return true;
}

bool GetDriverFilesByPrinter(const CRefString& printerName, DriverFiles& files) {
    const PrinterOwner printer = OpenPrinterOwned(printerName);
    return printer && GetDriverFilesByHandle(printer.get(), files);
}

bool GetDriverFilesByDriver(const CRefString& driverName, DriverFiles& files, DWORD level, bool ignoreCase) {
    if (driverName.IsEmpty()) return false;
    if (level == 2) return FindDriver<DRIVER_INFO_2W>(driverName, level, ignoreCase, files);
    // Any level other than 2 is treated as 3.
    return FindDriver<DRIVER_INFO_3W>(driverName, 3, ignoreCase, files);
}

CRefString SetupDataFileOf(const DriverFiles& files) {
    if (files.dataFile.IsEmpty()) return CRefString();
    // Room for 63 characters; a longer name is cut.
    wchar_t name[64] = {};
    if (IsWinNT()) {
        GetPrivateProfileStringW(L"User Mode Printer Driver Information", L"SADatI", L"", name, 64, files.dataFile);
    } else {
        GetPrivateProfileStringW(files.driverName, L"52", L"", name, 64, files.dataFile);
        // The entry may carry more fields after the name: "a.dat,1" is cut to "a.dat".
        if (wchar_t* comma = wcschr(name, L',')) *comma = 0;
    }
    if (!name[0]) return CRefString();
    // With no folder known the bare name is returned, not a full path.
    if (files.driverDir.IsEmpty()) return CRefString(name);
    return files.driverDir + L"\\" + name;
}

bool GetPrinterDriverName(const wchar_t* printerName, wchar_t* driverName) {
    return GetPrinterDriverAndPort(printerName, driverName, nullptr);
}

bool GetPrinterDriverAndPort(const wchar_t* printerName, wchar_t* driverName, wchar_t* portName) {
    const PrinterOwner printer = OpenPrinterOwned(printerName);
    if (!printer) return false;
    std::unique_ptr<BYTE[]> block = ReadPrinterInfo2(printer.get());
    if (!block) return false;
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(block.get());
    bool copied = CopyText(driverName, MAX_PATH, info->pDriverName);
    // The copy stands before `|| copied` so that it runs even when the driver name was already
    // copied. One name of the two is enough for true.
    copied = CopyText(portName, MAX_PATH, info->pPortName) || copied;
    return copied;
}
