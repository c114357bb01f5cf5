#include "PrinterInstall.h"

#include <winspool.h>

#include <algorithm>
#include <cwctype>
#include <iterator>

const wchar_t kDemoPrinterName[] = L"VEXOR QZ-100 Demo";
const wchar_t kDemoDriverName[] = L"VEXOR QZ-100 Demo";
const wchar_t kDemoDataFile[] = L"QZDEMO.VIF";
#if defined(_WIN64)
const wchar_t kDriverLibraryFile[] = L"QZDRUI64.DLL";
#else
const wchar_t kDriverLibraryFile[] = L"QZDRUI32.DLL";
#endif

namespace {

constexpr wchar_t kFileSection[] = L"User Mode Printer Driver Information";
constexpr wchar_t kRenderingModuleKey[] = L"OutputModuleI";
// The status library's files go with the driver too: the setup data places
// them in the driver's folder and the model's profile names them there; the
// communication library (the simulated printer) lies beside them.
#if defined(_WIN64)
const wchar_t* const kStatusFiles[] = {L"QZSTAT64.DLL", L"QZSRES64.DLL", L"QZ100ST.INI", L"VQAPI64.DLL",
                                       L"QZSRJA64.DLL", L"QZSWAV64.DLL"};
#else
const wchar_t* const kStatusFiles[] = {L"QZSTAT32.DLL", L"QZSRES32.DLL", L"QZ100ST.INI", L"VQAPI32.DLL",
                                       L"QZSRJA32.DLL", L"QZSWAV32.DLL"};
#endif

// The status monitor's programs that the tool library names (the status
// program and the job monitor), the tray launcher that the setup data
// names and the program of one of its menu items, placed in the driver's
// folder too.
#if defined(_WIN64)
const wchar_t* const kStatusProgramFiles[] = {L"QZSRUN01.EXE", L"QZSREP01.EXE", L"QZTRAY64.EXE", L"QZGUID01.EXE"};
#else
const wchar_t* const kStatusProgramFiles[] = {L"QZSRUN01.EXE", L"QZSREP01.EXE", L"QZTRAY32.EXE", L"QZGUID01.EXE"};
#endif

// The ordering program, the low-ink monitor and the ordering service's
// module that the setup data names in the driver's folder.
#if defined(_WIN64)
const wchar_t* const kOrderingFiles[] = {L"QZIORD01.EXE", L"QZIMON01.EXE", L"QZTARV64.DLL"};
#else
const wchar_t* const kOrderingFiles[] = {L"QZIORD01.EXE", L"QZIMON01.EXE", L"QZTARV32.DLL"};
#endif

std::wstring Upper(std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towupper(c); });
    return text;
}

bool FileExists(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring LastErrorText(const wchar_t* what) {
    return std::wstring(what) + L" failed with error " + std::to_wstring(GetLastError());
}

// The values of the data file's file section, in file order.
std::vector<std::wstring> FileSectionValues(const std::wstring& dataFile) {
    std::vector<wchar_t> text(32768);
    DWORD count = GetPrivateProfileSectionW(kFileSection, text.data(), static_cast<DWORD>(text.size()),
                                            dataFile.c_str());
    std::vector<std::wstring> values;
    for (const wchar_t* line = text.data(); line < text.data() + count && *line; line += wcslen(line) + 1) {
        const wchar_t* equals = wcschr(line, L'=');
        if (!equals || !equals[1]) continue;
        // A list of programs ("Stamp:NAME,Setup:NAME") names each of them.
        std::wstring value = equals + 1;
        for (size_t at = 0; at <= value.size();) {
            size_t comma = value.find(L',', at);
            if (comma == std::wstring::npos) comma = value.size();
            std::wstring entry = value.substr(at, comma - at);
            const size_t colon = entry.find(L':');
            if (colon != std::wstring::npos && colon > 1) entry = entry.substr(colon + 1);
            if (!entry.empty()) values.push_back(entry);
            at = comma + 1;
        }
    }
    return values;
}

std::wstring ReadKey(const std::wstring& dataFile, const wchar_t* key) {
    wchar_t value[MAX_PATH] = {};
    GetPrivateProfileStringW(kFileSection, key, L"", value, MAX_PATH, dataFile.c_str());
    return value;
}

bool AddOrUpdatePrinter(const PrinterSetup& setup, InstallReport& report) {
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW access = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (OpenPrinterW(const_cast<wchar_t*>(setup.printerName.c_str()), &printer, &access)) {
        DWORD needed = 0;
        GetPrinterW(printer, 2, nullptr, 0, &needed);
        std::vector<BYTE> block(needed ? needed : 1);
        bool ok = GetPrinterW(printer, 2, block.data(), needed, &needed) != FALSE;
        auto* info = reinterpret_cast<PRINTER_INFO_2W*>(block.data());
        const std::wstring port = PrintOutputPort();
        if (ok && (setup.driverName != info->pDriverName || port != info->pPortName)) {
            info->pDriverName = const_cast<wchar_t*>(setup.driverName.c_str());
            info->pPortName = const_cast<wchar_t*>(port.c_str());
            info->pSecurityDescriptor = nullptr;
            ok = SetPrinterW(printer, 2, block.data(), 0) != FALSE;
            report.steps.push_back(L"updated printer \"" + setup.printerName + L"\"");
        } else if (ok) {
            report.steps.push_back(L"printer \"" + setup.printerName + L"\" is already there");
        }
        if (!ok) report.error = LastErrorText(L"updating the printer");
        ClosePrinter(printer);
        return ok;
    }
    const std::wstring port = PrintOutputPort();
    PRINTER_INFO_2W info = {};
    info.pPrinterName = const_cast<wchar_t*>(setup.printerName.c_str());
    info.pPortName = const_cast<wchar_t*>(port.c_str());
    info.pDriverName = const_cast<wchar_t*>(setup.driverName.c_str());
    info.pPrintProcessor = const_cast<wchar_t*>(L"winprint");
    info.pDatatype = const_cast<wchar_t*>(L"RAW");
    printer = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info));
    if (printer == nullptr) {
        report.error = LastErrorText(L"AddPrinterW");
        return false;
    }
    ClosePrinter(printer);
    report.steps.push_back(L"added printer \"" + setup.printerName + L"\" on port " + port);
    return true;
}

}  // namespace

std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    wchar_t* last = wcsrchr(path, L'\\');
    if (last) last[1] = 0;
    return path;
}

std::wstring PrintOutputPort() {
    // A port named by a file path is a file port of the local monitor: jobs
    // land in the build tree, never in whatever folder the program ran in
    // (which "FILE:" would write to).
    // A port the spooler does not know fails the printer's installation.
    std::wstring folder = ProgramFolder() + L"..\\printed";
    wchar_t full[MAX_PATH] = {};
    if (GetFullPathNameW(folder.c_str(), MAX_PATH, full, nullptr)) folder = full;
    CreateDirectoryW(folder.c_str(), nullptr);
    std::wstring port = folder + L"\\jobs.prn";
    HKEY ports = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Ports", 0, nullptr, 0,
                        KEY_SET_VALUE, nullptr, &ports, nullptr) == ERROR_SUCCESS) {
        RegSetValueExW(ports, port.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(L""), sizeof(wchar_t));
        RegCloseKey(ports);
    }
    return port;
}

std::wstring ModelFolder() { return ProgramFolder() + L"" QZ_MODEL_FOLDER L"/"; }

bool InstallPrinter(const PrinterSetup& setup, InstallReport& report) {
    std::wstring source = setup.sourceFolder.empty() ? ProgramFolder() : setup.sourceFolder;
    if (!source.empty() && source.back() != L'\\') source += L'\\';
    const std::wstring models = ModelFolder();
    // Built files sit beside the program, generated model files apart.
    auto built = [&](const std::wstring& name) {
        return FileExists(source + name) ? source + name : FileExists(models + name) ? models + name : std::wstring();
    };

    wchar_t folder[MAX_PATH] = {};
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(folder), sizeof(folder), &needed)) {
        report.error = LastErrorText(L"GetPrinterDriverDirectoryW");
        return false;
    }
    std::wstring staging = std::wstring(folder) + L"\\";

    // The driver data file, with the setup's changes.
    std::wstring dataFile = staging + setup.dataFileName;
    if (!CopyFileW((source + kDemoDataFile).c_str(), dataFile.c_str(), FALSE)) {
        report.error = LastErrorText((L"copying " + std::wstring(kDemoDataFile)).c_str());
        return false;
    }
    for (const auto& change : setup.changes)
        WritePrivateProfileStringW(change.section.c_str(), change.key.c_str(),
                                   change.value ? change.value->c_str() : nullptr, dataFile.c_str());
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, dataFile.c_str());  // flush
    report.steps.push_back(L"placed driver data file " + dataFile);

    // Every file the data file names that the build produced goes along.
    const std::wstring configFile = kDriverLibraryFile;
    const std::wstring driverFile = ReadKey(dataFile, kRenderingModuleKey);
    std::vector<std::wstring> placed;
    for (const std::wstring& name : [&] {
             std::vector<std::wstring> names = {configFile, driverFile};
             for (auto& v : FileSectionValues(dataFile)) names.push_back(v);
             // The preset file of the application settings interface.
             wchar_t preset[MAX_PATH] = {};
             GetPrivateProfileStringW(L"ExportAPI", L"PICPreset", L"", preset, MAX_PATH, dataFile.c_str());
             if (preset[0] != 0) names.push_back(preset);
             // The driver-update program of the maintenance page.
             wchar_t update[MAX_PATH] = {};
             GetPrivateProfileStringW(L"Download", L"DOWN_EXE", L"", update, MAX_PATH, dataFile.c_str());
             if (update[0] != 0) names.push_back(update);
             names.insert(names.end(), std::begin(kStatusFiles), std::end(kStatusFiles));
             names.insert(names.end(), std::begin(kStatusProgramFiles), std::end(kStatusProgramFiles));
             names.insert(names.end(), std::begin(kOrderingFiles), std::end(kOrderingFiles));
             return names;
         }()) {
        // Only file names count: some keys hold numbers or modes.
        if (name.find(L'.') == std::wstring::npos || name.find_first_of(L"\\/:") != std::wstring::npos) continue;
        if (std::find(placed.begin(), placed.end(), Upper(name)) != placed.end()) continue;
        if (Upper(name) == Upper(setup.dataFileName)) continue;
        const std::wstring from = built(name);
        if (from.empty()) {
            if (std::find(report.missingFiles.begin(), report.missingFiles.end(), name) == report.missingFiles.end())
                report.missingFiles.push_back(name);
            continue;
        }
        if (!CopyFileW(from.c_str(), (staging + name).c_str(), FALSE)) {
            report.error = LastErrorText((L"copying " + name).c_str());
            return false;
        }
        placed.push_back(Upper(name));
        report.steps.push_back(L"placed " + name);
    }
    if (!FileExists(staging + configFile) || driverFile.empty() || !FileExists(staging + driverFile)) {
        report.error = L"the driver library or the rendering module was not built";
        return false;
    }

    std::wstring dependent;
    for (const auto& name : placed)
        if (name != Upper(configFile) && name != Upper(driverFile)) dependent += staging + name + L'\0';
    dependent += L'\0';
    std::wstring driverPath = staging + driverFile, configPath = staging + configFile;
    DRIVER_INFO_3W driver = {};
    driver.cVersion = 3;
    driver.pName = const_cast<wchar_t*>(setup.driverName.c_str());
    driver.pDriverPath = driverPath.data();
    driver.pDataFile = dataFile.data();
    driver.pConfigFile = configPath.data();
    driver.pDependentFiles = dependent.data();
    driver.pDefaultDataType = const_cast<wchar_t*>(L"RAW");

    if (!AddPrinterDriverExW(nullptr, 3, reinterpret_cast<BYTE*>(&driver), APD_COPY_ALL_FILES)) {
        report.error = LastErrorText(L"AddPrinterDriverExW");
        return false;
    }
    report.steps.push_back(L"added driver \"" + setup.driverName + L"\" with configuration file " + configFile);
    return AddOrUpdatePrinter(setup, report);
}
