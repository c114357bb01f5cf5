// The spooler's printer events: a printer added, connected to, deleted or
// shared. Every event answers TRUE, as a FALSE fails the spooler's printer
// add; what fails inside is traced.
#include <windows.h>
#include <winspool.h>
#include <shlobj.h>
#include <winddiui.h>

#include <cstddef>
#include <cstring>
#include <cwchar>
#include <new>
#include <vector>

#include "DriverEvents.h"
#include "EventHelpers.h"
#include "PrinterInterface.h"
#include "StatusLink.h"
#include "base/FileUtils.h"
#include "base/LibraryLoad.h"
#include "base/Owners.h"
#include "base/ProgramTrust.h"
#include "base/StringHelpers.h"
#include "base/TextPath.h"
#include "settings/Data.h"
#include "settings/PrinterInfo.h"
#include "settings/ToolCommand.h"

namespace {

constexpr wchar_t kFileSection[] = L"User Mode Printer Driver Information";
constexpr wchar_t kDriverDataSection[] = L"PrinterDriverData";
constexpr size_t kPathChars = 260;
// GetPrivateProfileSectionW returns this size less 2 when a section does not fit, which
// CopyPrinterDriverData uses to notice a cut section.
constexpr DWORD kSectionChars = 32768;
constexpr DriverFileId kFileInstaller = 21, kFileSetupData = 22, kFileExeNames = 28, kFileSharingProgram = 45,
                       kFileBroker = 58;
// The same bit as PRINTER_ATTRIBUTE_SHARED in winspool.h.
constexpr DWORD kAttributeShared = 0x8;

// A printer opened by name for one event; empty, and traced, when it
// cannot be.
PrinterOwner OpenEventPrinter(const wchar_t* name, ACCESS_MASK access) {
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, access};
    HANDLE handle = nullptr;
    // A null name is refused here because OpenPrinterW would take it as the local print server and
    // succeed.
    if (name == nullptr || !OpenPrinterW(const_cast<wchar_t*>(name), &handle, &defaults)) {
        TraceEvent(L"printer event: \"%s\" cannot be opened (error %lu)", name ? name : L"", GetLastError());
        return PrinterOwner();
    }
    return PrinterOwner(handle);
}

// True for versions 4.0 and 5.0 of the NT line, that is NT 4 and Windows 2000; 5.1 fails the minor
// test. An unreadable version counts as newer.
bool IsOlderPlatform() {
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExW(&version)) return false;
#pragma GCC diagnostic pop
    return version.dwPlatformId == VER_PLATFORM_WIN32_NT && (version.dwMajorVersion == 4 || version.dwMajorVersion == 5) &&
           version.dwMinorVersion == 0;
}

// A trial read of the driver information, the result of which is thrown away. The handlers use it
// to decide whether the default-printer request is touched at all.
bool DriverInfo2Readable(HANDLE printer) {
    DWORD needed = 0;
    // The sizing call must fail for want of a buffer; any other outcome means that there is
    // nothing to read.
    if (GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return false;
    std::vector<BYTE> block(needed);
    return GetPrinterDriverW(printer, nullptr, 2, block.data(), needed, &needed) != FALSE;
}

}  // namespace

// Starts the installer program with the setup file and the printer name, each in quotation marks.
// True means that the program was started, not that the installation worked.
bool RunPrinterInstaller(const wchar_t* installer, const wchar_t* setupData, const wchar_t* printerName) {
    if (installer == nullptr || setupData == nullptr || printerName == nullptr) return false;
    // The quoted name would end early and hand the installer switches of
    // the name's own.
    if (HasQuotationMark(printerName)) {
        TraceEvent(L"installer not run: the printer name holds a quotation mark");
        return false;
    }
    // The leading blank keeps the program path apart from its first switch.
    wchar_t arguments[kPathChars] = L" /IU:\"";
    bool fits = AppendTextW(arguments, kPathChars, setupData) && AppendTextW(arguments, kPathChars, L"\" /P:\"") &&
                AppendTextW(arguments, kPathChars, printerName) && AppendTextW(arguments, kPathChars, L"\"");
    // A cut command line would hand the installer another printer.
    if (!fits || SafeLengthW(installer, kPathChars) + SafeLengthW(arguments, kPathChars) + 2 >= kPathChars) {
        TraceEvent(L"installer command line too long");
        return false;
    }
    return StartHiddenProgram(installer, arguments, false) != 0;
}

namespace {

bool DriverFolder(HANDLE printer, wchar_t (&folder)[MAX_PATH]) {
    DWORD needed = 0;
    // The result is ignored on purpose: only the size is wanted, which GetDriverDirectory takes as
    // its last argument.
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    return needed != 0 && GetDriverDirectory(printer, folder, needed) && folder[0] != 0;
}

void NotifyBroker(CData* settings) {
    // Nothing is loaded for the sake of the message: without a broker already in the process there
    // is nobody to notify. GetModuleHandleW adds no reference, so nothing has to be released
    // afterwards.
    if (!settings->Reg().IsBrokerLoaded()) return;
    wchar_t dataFile[MAX_PATH], broker[MAX_PATH];
    if (!settings->FlnxGetFilePath(dataFile, MAX_PATH) || !NamedDriverFile(kFileBroker, dataFile, broker)) return;
    CallBrokerNotify(GetModuleHandleW(broker));
}

// The common end of the add-connection and initialize events. Those handlers return early when the
// printer or its settings are not to be had, and then this part is skipped too.
void EventTail(CData* settings) {
    NotifyBroker(settings);
    settings->RegisterElevationPolicy(1);
    settings->RegisterElevationPolicy(2);
}

void OnAddConnection(const wchar_t* printerName) {
    // A connection is opened for reading only; the other three events ask for full access.
    const PrinterOwner printer = OpenEventPrinter(printerName, SERVER_READ);
    if (!printer) return;
    // Declared after the printer owner and so destroyed before it, while the handle is still open.
    // The other handlers rely on the same order.
    EventSettings settings(printer.get());
    if (settings.data == nullptr) return;
    DeleteTempPathItems(settings.data);
    RefreshPrinterSettings(printer.get());
    InstallComponentForConnection(printerName, printer.get(), settings.data);
    wchar_t exeNames[MAX_PATH];
    if (ReadExeNameKey(printer.get(), exeNames, settings.data)) RunStampProgram(printer.get(), exeNames);
    EventTail(settings.data);
}

// The fullest of the handlers: old path items go first, then the settings are refreshed, the
// driver data copied, the component installed, the helper programs started and the default-printer
// request served. Most steps report nothing back, so a failed one does not stop those after it.
void OnInitialize(const wchar_t* printerName) {
    const PrinterOwner printer = OpenEventPrinter(printerName, PRINTER_ALL_ACCESS);
    if (!printer) return;
    EventSettings settings(printer.get());
    if (settings.data == nullptr) return;
    DeleteTempPathItems(settings.data);
    RefreshPrinterSettings(printer.get());
    CopyPrinterDriverData(printerName, settings.data);
    InstallComponentForPrinter(printerName, printer.get(), settings.data);
    wchar_t exeNames[MAX_PATH];
    if (ReadExeNameKey(printer.get(), exeNames, settings.data)) {
        // The stamp and setup programs are independent; if the first does not start, the second is
        // still tried.
        if (!RunStampProgram(printer.get(), exeNames)) TraceEvent(L"printer event: no stamp program started");
        if (!RunSetupProgram(printer.get(), exeNames)) TraceEvent(L"printer event: no setup program started");
    }
    if (DriverInfo2Readable(printer.get())) ApplyDefaultPrinterRequest(settings.data, printerName);
    EventTail(settings.data);
}

// Sets a request that OnInitialize has used up back to pending, so that a later printer can become
// the default again.
void OnDelete(const wchar_t* printerName) {
    const PrinterOwner printer = OpenEventPrinter(printerName, PRINTER_ALL_ACCESS);
    if (!printer) return;
    EventSettings settings(printer.get());
    if (settings.data == nullptr) return;
    if (DriverInfo2Readable(printer.get())) RearmDefaultPrinterRequest(settings.data);
}

void OnAttributesChanged(const wchar_t* printerName, LPARAM lParam) {
    const auto* change = reinterpret_cast<const PrinterEventAttributesInfo*>(lParam);
    // The structure states its own size, and a shorter one lacks fields that are read below.
    if (change != nullptr && change->cbSize >= sizeof(PrinterEventAttributesInfo)) {
        const PrinterOwner printer = OpenEventPrinter(printerName, PRINTER_ALL_ACCESS);
        EventSettings settings(printer.get());
        if (settings.data != nullptr) {
            // The event also comes for attributes that are of no concern here. Going from 0x8 to
            // 0x48 leaves the shared bit as it was, so no program is started.
            const bool was = (change->dwOldAttributes & kAttributeShared) != 0;
            const bool is = (change->dwNewAttributes & kAttributeShared) != 0;
            if (was != is && !NotifySharingChange(settings.data, is))
                TraceEvent(L"printer event: sharing program not started");
        }
    }
    OutputDebugStringW(L"[PRINTER_EVENT_ATTRIBUTES_CHANGED]:LEAVE");
}

}  // namespace

// ------------------------------------------------------------ the export

extern "C" BOOL WINAPI DrvPrinterEvent(LPWSTR printerName, INT event, DWORD, LPARAM lParam) {
    // An exception must not leave the driver for the spooler that called it. It is traced here and
    // the answer stays TRUE.
    try {
        switch (event) {
            case PRINTER_EVENT_ADD_CONNECTION: OnAddConnection(printerName); break;
            case PRINTER_EVENT_INITIALIZE: OnInitialize(printerName); break;
            case PRINTER_EVENT_DELETE: OnDelete(printerName); break;
            case PRINTER_EVENT_ATTRIBUTES_CHANGED: OnAttributesChanged(printerName, lParam); break;
            default: break;
        }
    } catch (...) {
        TraceEvent(L"printer event %d failed", event);
    }
    return TRUE;
}

// ------------------------------------------------------------ the workers

void DeleteTempPathItems(CData* settings) {
    // Deletes two stored paths, each only if it can be read. The bytes read are not used; the read
    // serves as a test that the item exists.
    if (settings == nullptr) return;
    BYTE buffer[256];
    DWORD size = sizeof buffer;
    if (GetPrinterItem(settings, kRegTempFilePath, buffer, &size))
        settings->RegDeleteValue(nullptr, nullptr, kRegTempFilePath, kViewBoth);
    // The size is both input and output, so it has to be set again after the first read.
    size = sizeof buffer;
    if (GetPrinterItem(settings, kRegVxFilesPath, buffer, &size))
        settings->RegDeleteValue(nullptr, nullptr, kRegVxFilesPath, kViewBoth);
}

// Two ways to fill the printer's data: on the older platforms the paths of five driver files under
// fixed names, elsewhere the name and value pairs of a section in the driver's data file.
void CopyPrinterDriverData(const wchar_t* printerName, CData* settings) {
    if (settings == nullptr) return;
    // Opens a handle of its own with full access, since it writes printer data and gets only the
    // name from its caller.
    const PrinterOwner printer = OpenEventPrinter(printerName, PRINTER_ALL_ACCESS);
    if (!printer) return;
    if (IsOlderPlatform()) {
        wchar_t dataFile[MAX_PATH];
        if (!QueryDriverDataFile(printer.get(), dataFile)) return;
        // The order counts. File 38 comes first and the loop ends if it is missing, so nothing is
        // written then; any other missing file is just passed over.
        static const struct {
            int id;
            size_t chars;
            const wchar_t* name;
        } kRows[] = {{38, 13, L"VQPMON24Name"}, {23, 256, L"VQAPI4Name"}, {24, 256, L"VQPLPT4Name"},
                     {39, 256, L"VZBTEGName"},  {40, 256, L"VQPCHPName"}};
        for (const auto& row : kRows) {
            // The limits in the rows must not exceed this buffer; the largest of them equals it.
            wchar_t path[256];
            const bool found = settings->GetDriverFileById(row.id, path, row.chars, dataFile, 1) && IsExistingFile(path);
            if (found)
                settings->SetPrinterDataValue(
                    printer.get(), row.name, REG_SZ, reinterpret_cast<const BYTE*>(path),
                    static_cast<DWORD>((SafeLengthW(path, row.chars) + 1) * sizeof(wchar_t)));
            else if (row.id == 38)
                return;
        }
        return;
    }
    wchar_t dataFile[MAX_PATH];
    if (!settings->FlnxGetFilePath(dataFile, MAX_PATH)) return;
    std::vector<wchar_t> section(kSectionChars, 0);
    const DWORD count = GetPrivateProfileSectionW(kDriverDataSection, section.data(), kSectionChars, dataFile);
    // With 32768 characters of room, a return of 32766 means that the section was cut. Nothing is
    // written then, rather than a part of it.
    if (count == kSectionChars - 2) {
        // No box: one without an owner in the spooler's session would hold
        // its thread for ever, nobody there to answer it.
        TraceEvent(L"VIF Read Error: the size of a section exceeded 32KByte(s).");
        return;
    }
    // An empty section and one that begins with the text Error both mean that there is nothing to
    // copy.
    if (count == 0 || std::wcscmp(section.data(), L"Error") == 0) return;
    ForEachSectionPair(section.data(), count, [&](const wchar_t* name, const wchar_t* value) {
        // Bytes including the closing zero: a value of three characters gives 8.
        const DWORD bytes = static_cast<DWORD>((SafeLengthW(value, kPathChars + 1) + 1) * sizeof(wchar_t));
        // A pair that cannot be written is traced, and the walk goes on, as the callback has no
        // way to stop it.
        if (settings->SetPrinterDataValue(printer.get(), name, REG_SZ, reinterpret_cast<const BYTE*>(value), bytes) !=
            ERROR_SUCCESS)
            TraceEvent(L"printer data \"%s\" not written", name);
    });
}

namespace {

// What both installs need: the data file, the installer's path and the
// installer mode ("" or "3" the library, "4" the program).
struct InstallerOf {
    // Filled by the constructor and to be used only when found is true. The texts start out empty,
    // and the mode is not read unless both paths were.
    wchar_t dataFile[MAX_PATH] = {}, installer[MAX_PATH] = {}, mode[16] = {};
    bool found = false;
    InstallerOf(HANDLE printer, CData* settings) {
        // The order is needed: the installer's path is looked up in the data file that the call
        // before it finds.
        found = settings != nullptr && QueryDriverDataFile(printer, dataFile) &&
                settings->GetDriverFileById(kFileInstaller, installer, MAX_PATH, dataFile, 1);
        if (found) settings->GetIniString(kFileSection, L"VQAPIX", mode, 16, L"", nullptr);
    }
};

}  // namespace

// A connection gets an installation only in mode 4, through the installer program. In the library
// modes nothing happens here, unlike in InstallComponentForPrinter.
void InstallComponentForConnection(const wchar_t* printerName, HANDLE printer, CData* settings) {
    const InstallerOf of(printer, settings);
    if (!of.found) return;
    const wchar_t* const dataFile = of.dataFile;
    const wchar_t* const installer = of.installer;
    const wchar_t* const mode = of.mode;
    wchar_t setupData[MAX_PATH];
    if (std::wcscmp(mode, L"4") == 0 && NamedDriverFile(kFileSetupData, dataFile, setupData))
        RunPrinterInstaller(installer, setupData, printerName);
}

// Mode 4 runs the installer program; an empty mode or 3 calls the installer library, with the
// status tool as substitute when the library or its function is missing. Any other mode installs
// nothing.
void InstallComponentForPrinter(const wchar_t* printerName, HANDLE printer, CData* settings) {
    const InstallerOf of(printer, settings);
    if (!of.found) return;
    const wchar_t* const dataFile = of.dataFile;
    const wchar_t* const installer = of.installer;
    const wchar_t* const mode = of.mode;
    wchar_t setupData[MAX_PATH];
    if (std::wcscmp(mode, L"4") == 0) {
        if (NamedDriverFile(kFileSetupData, dataFile, setupData)) RunPrinterInstaller(installer, setupData, printerName);
        return;
    }
    if (mode[0] != 0 && std::wcscmp(mode, L"3") != 0) return;

    // Must outlive the call through the function pointer below, which is valid only while the
    // library is loaded.
    const ModuleOwner library(LoadLibraryByFullPath(installer));
    using InstallExFn = BOOL(WINAPI*)(const char*, const char*);
    auto install =
        library ? reinterpret_cast<InstallExFn>(GetProcAddress(library.get(), "PrInstallOrvelEx")) : nullptr;
    if (install != nullptr) {
        char setupText[MAX_PATH], printerText[MAX_PATH];
        // The library takes narrow text, so both names must convert. If one does not, nothing is
        // installed, and the status tool does not step in either.
        if (NamedDriverFile(kFileSetupData, dataFile, setupData) && ToAnsiText(setupData, setupText) &&
            ToAnsiText(printerName, printerText))
            install(setupText, printerText);
    } else {
        TraceEvent(L"installer library missing; the status tool installs");
        wchar_t command[MAX_PATH] = {};
        const int tool = BuildToolCommand(command, printer, kToolInstall, nullptr, settings);
        if (tool == 2 || tool == 3 || tool == 4) StartProgram(command);
    }
}

// Cuts one program name out of a comma-separated list. In "Stamp:a.exe,Setup:b.exe" the entry
// "Stamp:" gives a.exe, ended by the comma, and "Setup:" gives b.exe, ended by the end of the
// text. The first match counts, wherever it stands.
bool FindExeEntry(const wchar_t* exeNames, const wchar_t* entry, wchar_t (&name)[MAX_PATH]) {
    name[0] = 0;
    if (exeNames == nullptr || entry == nullptr || entry[0] == 0) return false;
    const wchar_t* at = std::wcsstr(exeNames, entry);
    if (at == nullptr) return false;
    at += std::wcslen(entry);
    const wchar_t* end = std::wcschr(at, L',');
    const size_t length = end != nullptr ? static_cast<size_t>(end - at) : std::wcslen(at);
    // An entry without a name, or with one too long for the caller's buffer, counts as not found;
    // the name is not cut.
    if (length == 0 || length >= MAX_PATH) return false;
    return SafeCopyNW(name, MAX_PATH, at, length);
}

// The buffer must hold MAX_PATH characters, as its size is not passed. An empty key counts as a
// failure.
bool ReadExeNameKey(HANDLE printer, wchar_t* buffer, CData*) {
    if (buffer == nullptr) return false;
    buffer[0] = 0;
    wchar_t dataFile[MAX_PATH];
    if (!QueryDriverDataFile(printer, dataFile)) return false;
    return CFlnx::ReadDataFileKey(kFileExeNames, buffer, MAX_PATH, dataFile) && buffer[0] != 0;
}

bool RunStampProgram(HANDLE printer, const wchar_t* exeNames) {
    wchar_t folder[MAX_PATH], name[MAX_PATH];
    if (!DriverFolder(printer, folder)) return false;
    // With no buffer the call returns the size needed, including the closing zero.
    const UINT systemChars = GetSystemDirectoryW(nullptr, 0);
    if (systemChars == 0) return false;
    std::vector<wchar_t> system(systemChars + 1, 0);
    if (GetSystemDirectoryW(system.data(), systemChars + 1) == 0) return false;
    if (!FindExeEntry(exeNames, L"Stamp:", name)) return false;
    wchar_t program[kPathChars], arguments[kPathChars];
    // The folder and the name are joined without a separator, so the folder has to end in one.
    if (FAILED(FormatString(program, kPathChars, L"%s%s", folder, name)) ||
        FAILED(FormatString(arguments, kPathChars, L" %s", system.data())))
        return false;
    return StartHiddenProgram(program, arguments, false) != 0;
}

// Starts the program named under "Setup:" from the driver's folder, with the printer name in
// quotation marks and the /s switch.
bool RunSetupProgram(HANDLE printer, const wchar_t* exeNames) {
    wchar_t folder[MAX_PATH], name[MAX_PATH];
    if (!DriverFolder(printer, folder)) return false;
    // Blank, quotation marks, switch and closing zero take 7 characters, which leaves 93 for the
    // printer name. A longer one is refused, not cut.
    wchar_t arguments[100];
    {
        // The block frees the printer information before the program is started; the name is
        // already copied into the arguments by then.
        PrinterInfo2 info(printer);
        if (info.get() == nullptr || info.get()->pPrinterName == nullptr) return false;
        // The quoted name would end early and hand the program switches of
        // the name's own.
        if (HasQuotationMark(info.get()->pPrinterName)) {
            TraceEvent(L"setup program not started: the printer name holds a quotation mark");
            return false;
        }
        // The blank keeps the program's name apart from its quoted argument.
        if (FAILED(FormatString(arguments, 100, L" \"%s\" /s", info.get()->pPrinterName))) {
            TraceEvent(L"setup program: printer name too long");
            return false;
        }
    }
    if (!FindExeEntry(exeNames, L"Setup:", name)) return false;
    wchar_t program[kPathChars];
    if (FAILED(FormatString(program, kPathChars, L"%s%s", folder, name))) return false;
    return StartHiddenProgram(program, arguments, false) != 0;
}

namespace {

// The pending request: the PreInstall file, else item 264; false when
// neither can be read.
bool ReadDefaultPrinterRequest(CData* settings, int* value) {
    // These two helpers report success as 0. The stored user value is consulted only if the file
    // cannot give an answer.
    if (settings->Reg().GetPreInstallDefaultPrinter(value) == 0) return true;
    DWORD stored = 0, size = sizeof stored;
    if (settings->RegReadUserValue(nullptr, nullptr, kRegPreInstallDefaultPrinter, &stored, &size, kViewDefault) !=
        ERROR_SUCCESS)
        return false;
    *value = static_cast<int>(stored);
    return true;
}

void WriteDefaultPrinterRequest(CData* settings, int value) {
    // Tries the places in the same order as the read above, so that a value written to the file is
    // also the one found next time.
    if (settings->Reg().SetPreInstallDefaultPrinter(value) == 0) return;
    const DWORD stored = static_cast<DWORD>(value);
    settings->RegWriteUserValue(nullptr, nullptr, kRegPreInstallDefaultPrinter, REG_DWORD, &stored, sizeof stored,
                                kViewDefault);
}

}  // namespace

// Serves a request of 1 once: the printer becomes the default and the request goes to 0, which
// keeps later printers from taking the default over.
void ApplyDefaultPrinterRequest(CData* settings, const wchar_t* printerName) {
    int request = 0;
    if (settings == nullptr || !ReadDefaultPrinterRequest(settings, &request) || request != 1) return;
    if (!SetDefaultPrinterW(printerName)) {
        TraceEvent(L"\"%s\" not made the default printer (error %lu)", printerName ? printerName : L"",
                   GetLastError());
        // The request stays at 1, so the next initialize event tries again.
        return;
    }
    WriteDefaultPrinterRequest(settings, 0);
}

void RearmDefaultPrinterRequest(CData* settings) {
    int request = 0;
    // Only a request that exists and stands at 0 is set again. Where none can be read, none is
    // created.
    if (settings == nullptr || !ReadDefaultPrinterRequest(settings, &request) || request != 0) return;
    WriteDefaultPrinterRequest(settings, 1);
}

// Starts the helper program that is told of a sharing change. The result is 0 whenever nothing was
// started, which the caller traces.
int NotifySharingChange(CData* settings, bool shared) {
    if (settings == nullptr || IsOlderPlatform()) return 0;
    // The name is quoted on the command line.
    if (HasQuotationMark(settings->GetPrinterName())) {
        TraceEvent(L"sharing program skipped: the printer name holds a quotation mark");
        return 0;
    }
    wchar_t path[MAX_PATH];
    if (!settings->GetDriverFileName(kFileSharingProgram, path, MAX_PATH)) return 0;
    wchar_t name[256], extension[256];
    // Only the file's name and extension are used further; the folder is replaced by the one under
    // the common application data.
    SplitFileName(path, name, extension);
    if (name[0] == 0) return 0;

    WideTextBuffer folder, program, arguments;
    // The allocation stops at the first failure, yet all three buffers are freed, so Free has to
    // cope with one that was never allocated.
    if (!folder.Allocate(kPathChars) || !program.Allocate(kPathChars) || !arguments.Allocate(kPathChars)) {
        folder.Free();
        program.Free();
        arguments.Free();
        return 0;
    }
    int started = 0;
    wchar_t common[MAX_PATH] = {};
    // The conditions run in order, as the program path needs the folder and the folder needs the
    // common path. The flag has Windows create the common folder if it is absent. The arguments
    // carry /IS for a printer now shared and /IR for one no longer shared.
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT,
                                   common)) &&
        folder.Format(L"%s\\VEXOR\\QZAUXPROG\\", common) && program.Format(L"%s%s%s", folder.text, name, extension) &&
        arguments.Format(L" %s /PN:\"%s\"", shared ? L"/IS" : L"/IR", settings->GetPrinterName())) {
        // The spooler runs what lies there with its rights: only a program
        // that ordinary users could neither have put there nor changed,
        // under a maker's folder they cannot swap it in, held so while it
        // starts.
        PrepareTrustedProgramFolder(folder.text);
        started = StartTrustedProgram(folder.text, program.text, arguments.text);
        // Negative results name the reason for a refusal and only choose the text of the trace.
        // They become 0 so that the caller sees a single value for not started.
        if (started < 0) {
            TraceEvent(L"sharing program skipped: %s%s may be changed by ordinary users",
                       started == kUntrustedMakerFolder ? L"the folder above " : L"",
                       started == kUntrustedProgramFile ? program.text : folder.text);
            started = 0;
        }
    }
    folder.Free();
    program.Free();
    arguments.Free();
    return started;
}
