/*
 * Gives the tests their files, registry clean-up and printers in the spooler. InstallTestPrinter
 * stages a driver from the dummy driver library and a data file written on the spot, has the
 * spooler copy it, and then adds a printer that uses it. InstallBrokerTestPrinters does this for
 * three drivers once both broker files are placed in the driver folder. The installers stop at the
 * first failure and return false, and whatever was staged or installed by then stays.
 */
#include "TestSupport.h"
#include <windows.h>
#include <winspool.h>
#include <fstream>
#include <iterator>
#include <vector>
#include "host/PrinterInstall.h"

std::wstring FixturePath(const wchar_t* name) { return std::wstring(QZ_STATUSCORE_FIXTURES) + L"\\" + name; }

// The cut is one past the last backslash, so the folder keeps its separator and the name can be
// appended directly.
std::wstring ProgramFolderFile(const wchar_t* name) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.rfind(L'\\') + 1) + name;
}

bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string ReadBytes(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

namespace {
// Each wide character is cut to one char, so driver and file names have to be plain ASCII to reach
// the data file unchanged.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }
}  // namespace

std::wstring PrinterDriverDirectory() {
    wchar_t dir[MAX_PATH] = {};
    DWORD needed = 0;
    GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(dir), sizeof(dir), &needed);
    return dir;
}

// The folder "3" goes with the driver version that InstallTestPrinter passes as cVersion.
std::wstring TestDriverDirectory() { return PrinterDriverDirectory() + L"\\3"; }

bool PlaceInDriverDirectory(const wchar_t* name) {
    std::wstring target = TestDriverDirectory() + L"\\" + name;
    return FileExists(target) || CopyFileW(ProgramFolderFile(name).c_str(), target.c_str(), TRUE);
}

void DeleteUserTree(const wchar_t* path) { RegDeleteTreeW(HKEY_CURRENT_USER, path); RegDeleteKeyW(HKEY_CURRENT_USER, path); }

bool InstallTestPrinter(const TestDriverSpec& spec) {
    std::wstring stage = TempFolder() + L"qzsc-stage\\";
    // The result is ignored because the folder is still there after an earlier install; a real
    // failure shows at the copy below.
    CreateDirectoryW(stage.c_str(), nullptr);
    // The library copy carries the data file's name, so drivers do not overwrite one another's:
    // QZSCBKD.DAT gives qzsc_QZSCBKD.DAT.dll.
    std::wstring dll = stage + L"qzsc_" + spec.dataFileName + L".dll";
    if (!CopyFileW(ProgramFolderFile(L"qzsc_dummydrv.dll").c_str(), dll.c_str(), FALSE)) return false;
    std::wstring data = stage + spec.dataFileName;
    std::string section = "[User Mode Printer Driver Information]\r\nDriverName=" + Narrow(spec.driverName) + "\r\n";
    section += spec.extraDataLines;
    if (!spec.setupDataName.empty()) section += "SADatI=" + Narrow(spec.setupDataName) + "\r\n";
    if (!WriteBytes(data, section)) return false;

    // A list of null-terminated paths closed by one more null. With a setup file it holds the path
    // and two nulls; without one, a single null, which is an empty list.
    std::vector<wchar_t> dependents;
    std::wstring setupStaged;
    if (!spec.setupSource.empty()) {
        setupStaged = stage + spec.setupDataName;
        if (!CopyFileW(spec.setupSource.c_str(), setupStaged.c_str(), FALSE)) return false;
        dependents.assign(setupStaged.begin(), setupStaged.end());
        dependents.push_back(0);
    }
    dependents.push_back(0);

    DRIVER_INFO_3W info{};
    info.cVersion = 3;
    info.pName = const_cast<wchar_t*>(spec.driverName.c_str());
    info.pDriverPath = const_cast<wchar_t*>(dll.c_str());
    info.pDataFile = const_cast<wchar_t*>(data.c_str());
    info.pConfigFile = const_cast<wchar_t*>(dll.c_str());
    info.pDependentFiles = dependents.data();
    if (!AddPrinterDriverExW(nullptr, 3, reinterpret_cast<BYTE*>(&info), APD_COPY_ALL_FILES | APD_COPY_FROM_DIRECTORY)) return false;

    PRINTER_INFO_2W printer{};
    printer.pPrinterName = const_cast<wchar_t*>(spec.printerName.c_str());
    const std::wstring port = PrintOutputPort();
    printer.pPortName = const_cast<wchar_t*>(port.c_str());
    printer.pDriverName = const_cast<wchar_t*>(spec.driverName.c_str());
    printer.pPrintProcessor = const_cast<wchar_t*>(L"WinPrint");
    printer.pDatatype = const_cast<wchar_t*>(L"RAW");
    HANDLE handle = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&printer));
    if (handle) {
        ClosePrinter(handle);
        return true;
    }
    // A printer left by an earlier run counts as success, since its driver was refreshed above.
    return GetLastError() == ERROR_PRINTER_ALREADY_EXISTS;
}

bool InstallBrokerTestPrinters() {
    // The brokers go first, because two of the data files below name QZKAPA64.DLL's counterparts
    // by file name in the driver folder.
    return PlaceInDriverDirectory(L"QZKAPA64.DLL") && PlaceInDriverDirectory(L"QZKAPX64.DLL") &&
           InstallTestPrinter({L"QZ Broker Default", L"QZ Broker Default Printer", L"QZSCBKD.DAT", L"", L"", ""}) &&
           InstallTestPrinter({L"QZ Broker Partial", L"QZ Broker Partial Printer", L"QZSCBKP.DAT", L"", L"",
                               "QZKAPA0164=QZKAPX64.DLL\r\n"}) &&
           InstallTestPrinter({L"QZ Broker Missing", L"QZ Broker Missing Printer", L"QZSCBKM.DAT", L"", L"",
                               "QZKAPA0164=QZNONE64.DLL\r\n"});
}
