/*
 * Calls a printer driver library's event exports directly and prints each answer, standing in for
 * the spooler and for an application that prints. Each command first binds the exports through
 * EventExports, then opens the printer, since the events need its name, its handle or its driver
 * information. The install and uninstall commands send driver and printer events, the print
 * command walks one small job through the document events, and the pre-print command asks for a
 * status word and then lists the stored items. Failures to load or open end a command with 1,
 * while the drivers' answers are mostly just reported.
 */
#include "EventCommands.h"

#include <winspool.h>
#include <winddiui.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DriverLibrary.h"
#include "base/ExportBinder.h"
#include "PrePrintPrinter.h"
#include "driverentry/DriverEvents.h"
#include "driverentry/PrinterInterface.h"
#include "driverentry/StatusLink.h"
#include "modeldata/DevMode.h"
#include "settings/Data.h"

namespace {

// The event exports of a printer's driver library, loaded as the spooler
// loads it.
struct EventExports {
    DriverExports driver;
    // Taking the types from the declarations keeps each pointer's signature and calling convention
    // in step with the headers.
    decltype(&DrvDocumentEvent) document = nullptr;
    decltype(&DrvPrinterEvent) printerEvent = nullptr;
    decltype(&DrvDriverEvent) driverEvent = nullptr;
    decltype(&DRVUIGetPrePrintStatus) prePrint = nullptr;

    // Succeeds only when all four exports are found, even though a command uses just some of them.
    // A failure is reported on stderr under the command's name, so callers simply return.
    bool Load(const wchar_t* command, const wchar_t* printerName) {
        std::wstring error;
        if (!LoadDriverLibrary(printerName, driver, error)) {
            fwprintf(stderr, L"%ls: %ls\n", command, error.c_str());
            return false;
        }
        const char* missing = BindExports(driver.module, {{"DrvDocumentEvent", document},
                                                          {"DrvPrinterEvent", printerEvent},
                                                          {"DrvDriverEvent", driverEvent},
                                                          {"DRVUIGetPrePrintStatus", prePrint}});
        if (missing == nullptr) return true;
        fwprintf(stderr, L"%ls: %ls lacks %hs\n", command, driver.path.c_str(), missing);
        return false;
    }
};

// Returns a DRIVER_INFO_3W followed by the strings it points to, so the pointers inside are good
// only while the vector lives. An empty vector means the information could not be read.
std::vector<BYTE> DriverInfo3(HANDLE printer) {
    DWORD needed = 0;
    // This call is meant to fail: with no buffer it only reports the size needed.
    GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
    std::vector<BYTE> block(needed ? needed : 1);
    if (!GetPrinterDriverW(printer, nullptr, 3, block.data(), needed, &needed)) block.clear();
    return block;
}

// Returns null after reporting the error; otherwise the caller must close the handle. A record
// given here becomes the default DEVMODE of the handle, which jobs started on it then use.
HANDLE Open(const wchar_t* printerName, ACCESS_MASK access, DEVMODEW* record = nullptr) {
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW defaults = {nullptr, record, access};
    if (!OpenPrinterW(const_cast<wchar_t*>(printerName), &printer, &defaults)) {
        fwprintf(stderr, L"cannot open printer \"%ls\" (error %lu)\n", printerName, GetLastError());
        return nullptr;
    }
    return printer;
}

// Any value other than success or failure, including DOCUMENTEVENT_UNSUPPORTED, reads as not
// handled.
const wchar_t* DocumentAnswer(int answer) {
    return answer == DOCUMENTEVENT_SUCCESS ? L"success" : answer == DOCUMENTEVENT_FAILURE ? L"failure" : L"not handled";
}

// Bytes 0x0A and 0xFF give "0A FF"; the space goes before every pair but the first.
std::wstring Hex(const BYTE* bytes, size_t count) {
    std::wstring text;
    wchar_t pair[4];
    for (size_t i = 0; i < count; ++i) {
        swprintf(pair, 4, L"%02X", bytes[i]);
        text += (i ? L" " : L"") + std::wstring(pair);
    }
    return text;
}

// One item as the registry holds it: a number, text or bytes.
void ShowItem(CData& settings, const wchar_t* label, RegValueId id, bool port) {
    // The zeroed buffer is offered two bytes short, 510 of 512, so text stored without a
    // terminator still ends in a zero wchar_t.
    BYTE value[512] = {};
    DWORD size = sizeof value - 2;
    const bool read = port ? settings.RegReadPortValue(id, value, &size, kViewDefault) == ERROR_SUCCESS
                           : GetPrinterItem(&settings, id, value, &size);
    if (!read) {
        wprintf(L"preprint:   %ls: none\n", label);
        return;
    }
    // Copied out because the byte buffer has no DWORD alignment; the number is printed only for
    // items of exactly four bytes.
    DWORD number = 0;
    std::memcpy(&number, value, sizeof number);
    // The serial number is chosen by its id, before the size test, so a four-byte text is not
    // shown as a number. Other sizes are dumped up to 24 bytes: a 40-byte item prints its full
    // size and its first 24 bytes.
    if (id == kRegSerialNo)
        wprintf(L"preprint:   %ls: \"%ls\"\n", label, reinterpret_cast<const wchar_t*>(value));
    else if (size == 4)
        wprintf(L"preprint:   %ls: %ld (0x%08lX)\n", label, static_cast<long>(number), number);
    else
        wprintf(L"preprint:   %ls: %lu bytes: %ls\n", label, size, Hex(value, size < 24 ? size : 24).c_str());
}

// The first two items and the last are left out silently when they cannot be read, while those in
// the table print "none".
void ShowItems(CData& settings) {
    DWORD image[kHeadImageWords] = {};
    DWORD size = sizeof image;
    if (GetPrinterItem(&settings, kRegVqHeadId, image, &size))
        wprintf(L"preprint:   116 VQ_HEADID: valid %lu, count %lu, first set %lu %lu %lu %lu, field %lu/%lu, "
                L"bin %lu/%lu\n",
                image[0], image[1], image[2], image[3], image[4], image[5], image[12], image[13], image[14],
                image[15]);
    BYTE record[kStatusRecordBytes] = {};
    size = sizeof record;
    if (GetPrinterItem(&settings, kRegVqPrnStatus, record, &size)) {
        DWORD decision = 0;
        // The head check is the DWORD at byte 16 of the record, its fifth.
        std::memcpy(&decision, record + 16, sizeof decision);
        wprintf(L"preprint:   112 VQ_PRNSTATUS: head check %lu\n", decision);
    }
    static const struct {
        const wchar_t* label;
        RegValueId id;
        bool port;
    } kItems[] = {
        {L"110 VQPaperFlag", kRegVqPaperFlag, false}, {L"128 VQ_STACKER", kRegVqStacker, false},
        {L"129 VQ_PGPOS", kRegVqPgPos, false},        {L"130 VQ_OVTEMP", kRegVqOvTemp, false},
        {L"131 VX_BININFO", kRegBinInfo, false},      {L"134 VX_INKLEVEL", kRegInkLevel, false},
        {L"146 VXIWF_INFO", kRegIwfInfo, false},      {L"147 VXHT_INFO", kRegHtInfo, false},
        {L"150 VXRT_INFO", kRegRtInfo, false},        {L"156 HPIInfo", kRegHpiInfo, false},
        {L"158 CRIInfo", kRegCriInfo, false},         {L"159 SerialNo (and port 159)", kRegSerialNo, false},
        {L"162 PaperRemain", kRegPaperRemain, false}, {L"port 263 PPCK", kRegPpck, true},
        {L"port 281 IKInfo", kRegIkInfo, true},
    };
    for (const auto& item : kItems) ShowItem(settings, item.label, item.id, item.port);
    DWORD word = 0;
    if (settings.GetBrsInfo(&word)) wprintf(L"preprint:   259 BRSInfo: %lu\n", word);
}

}  // namespace

// Returns 0 once both events were sent, whatever the driver answered.
int SendInstallEvents(const wchar_t* printerName) {
    EventExports exports;
    if (!exports.Load(L"install", printerName)) return 1;
    HANDLE printer = Open(printerName, PRINTER_ALL_ACCESS);
    if (printer == nullptr) return 1;
    std::vector<BYTE> driver = DriverInfo3(printer);
    // The handle served only to read the driver information; the events take the name and the
    // block.
    ClosePrinter(printer);
    if (driver.empty()) {
        fwprintf(stderr, L"install: the driver's information cannot be read\n");
        return 1;
    }
    // The spooler's events of an added driver, then of an added printer.
    const BOOL driverAnswer = exports.driverEvent(DRIVER_EVENT_INITIALIZE, 3, driver.data(), 0);
    wprintf(L"install: DrvDriverEvent(INITIALIZE, 3) answered %ls\n", driverAnswer ? L"TRUE" : L"FALSE");
    const BOOL printerAnswer =
        exports.printerEvent(const_cast<wchar_t*>(printerName), PRINTER_EVENT_INITIALIZE, 0, 0);
    wprintf(L"install: DrvPrinterEvent(INITIALIZE) answered %ls\n", printerAnswer ? L"TRUE" : L"FALSE");
    return 0;
}

// The result follows the printer's deletion alone: a driver that stays behind still gives 0.
int UninstallPrinter(const wchar_t* printerName) {
    EventExports exports;
    if (!exports.Load(L"uninstall", printerName)) return 1;
    HANDLE printer = Open(printerName, PRINTER_ALL_ACCESS);
    if (printer == nullptr) return 1;
    // Read before the deletion, because the driver is found through the printer's handle.
    std::vector<BYTE> driver = DriverInfo3(printer);
    const BOOL printerAnswer = exports.printerEvent(const_cast<wchar_t*>(printerName), PRINTER_EVENT_DELETE, 0, 0);
    wprintf(L"uninstall: DrvPrinterEvent(DELETE) answered %ls\n", printerAnswer ? L"TRUE" : L"FALSE");
    const bool deleted = DeletePrinter(printer) != FALSE;
    // Closed before the driver is deleted, since Windows refuses to delete a driver that a printer
    // still uses.
    ClosePrinter(printer);
    wprintf(L"uninstall: printer \"%ls\" %ls\n", printerName, deleted ? L"deleted" : L"not deleted");
    // Without the driver's information there is no name to delete by, so the driver event and
    // deletion are skipped.
    if (driver.empty()) return deleted ? 0 : 1;
    const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(driver.data());
    const BOOL driverAnswer = exports.driverEvent(DRIVER_EVENT_DELETE, 3, driver.data(), 0);
    wprintf(L"uninstall: DrvDriverEvent(DELETE, 3) answered %ls\n", driverAnswer ? L"TRUE" : L"FALSE");
    // Other printers may still use the driver: then it stays.
    const bool driverDeleted = DeletePrinterDriverW(nullptr, nullptr, info->pName) != FALSE;
    wprintf(L"uninstall: driver \"%ls\" %ls\n", info->pName, driverDeleted ? L"deleted" : L"kept");
    return deleted ? 0 : 1;
}

// Returns 1 when loading, opening or getting a record fails. Past that point it returns 0, even if
// the spooler gives no job.
int PrintJob(const wchar_t* printerName, bool preview) {
    EventExports exports;
    if (!exports.Load(L"print", printerName)) return 1;
    HANDLE printer = Open(printerName, PRINTER_ACCESS_USE);
    if (printer == nullptr) return 1;

    // Device-context creation: the driver hands back the job's record.
    DOCEVENT_CREATEDCPRE pre = {const_cast<wchar_t*>(exports.driver.path.c_str()),
                                const_cast<wchar_t*>(printerName), nullptr, FALSE};
    // The driver writes the address of its own record here, so the event gets a pointer to this
    // pointer.
    DEVMODEW* created = nullptr;
    int answer = exports.document(printer, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, sizeof created,
                                  &created);
    wprintf(L"print: CREATEDCPRE answered %ls", DocumentAnswer(answer));
    std::vector<BYTE> record;
    if (answer == DOCUMENTEVENT_SUCCESS && created != nullptr) {
        // Copied now because CREATEDCPOST hands the pointer back for the driver to free.
        record.assign(reinterpret_cast<BYTE*>(created), reinterpret_cast<BYTE*>(created) + kDriverDevModeBytes);
        wprintf(L": a record of %u + %u bytes for \"%ls\"", created->dmSize, created->dmDriverExtra,
                created->dmDeviceName);
    }
    wprintf(L"\n");
    answer = exports.document(printer, nullptr, DOCUMENTEVENT_CREATEDCPOST, sizeof created, &created, 0, nullptr);
    wprintf(L"print: CREATEDCPOST answered %ls\n", DocumentAnswer(answer));
    ClosePrinter(printer);
    if (record.empty()) return 1;

    // The job carries the record the application prints with.
    CDevMode view(reinterpret_cast<DEVMODEW*>(record.data()));
    // Both options go in before the printer is opened again, since that open passes the record as
    // the job's defaults.
    view.ChangeJobOptions(dmflags::job::kPreview, preview ? 1 : 0);
    view.ChangeJobOptions(dmflags::job::kProgressMonitor, 1);
    printer = Open(printerName, PRINTER_ACCESS_USE, reinterpret_cast<DEVMODEW*>(record.data()));
    if (printer == nullptr) return 1;
    answer = exports.document(printer, nullptr, DOCUMENTEVENT_STARTDOC, 0, nullptr, 0, nullptr);
    wprintf(L"print: STARTDOC answered %ls\n", DocumentAnswer(answer));
    DOC_INFO_1W document = {const_cast<wchar_t*>(L"qzhost test job"), nullptr, const_cast<wchar_t*>(L"RAW")};
    // Must fall between STARTDOC and STARTDOCPOST, as the latter passes on the job number; 0 means
    // no job was started.
    DWORD job = StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&document));
    wprintf(L"print: the spooler gave job %lu\n", job);
    answer = exports.document(printer, nullptr, DOCUMENTEVENT_STARTDOCPOST, sizeof job, &job, 0, nullptr);
    wprintf(L"print: STARTDOCPOST answered %ls (the record asks for print preview %ls and progress monitoring)\n",
            DocumentAnswer(answer), preview ? L"on" : L"off");
    if (job != 0) {
        static const char kPage[] = "qzhost test job\r\n";
        DWORD written = 0;
        // The size less one drops the terminating zero, so 17 bytes are sent.
        WritePrinter(printer, const_cast<char*>(kPage), sizeof kPage - 1, &written);
        EndDocPrinter(printer);
    }
    // Sent even when no job started, so the driver's STARTDOC gets its matching end.
    answer = exports.document(printer, nullptr, DOCUMENTEVENT_ENDDOC, 0, nullptr, 0, nullptr);
    wprintf(L"print: ENDDOC answered %ls\n", DocumentAnswer(answer));
    ClosePrinter(printer);
    return 0;
}

// A null name first installs the printer described by PrePrintPrinterSetup and then queries that
// one.
int ShowPrePrintStatus(const wchar_t* printerName, int scriptCount, wchar_t** scripts) {
    const PrinterSetup setup = PrePrintPrinterSetup();
    if (printerName == nullptr) {
        InstallReport report;
        if (!InstallPrinter(setup, report)) {
            fwprintf(stderr, L"preprint: %ls\n", report.error.c_str());
            return 1;
        }
        wprintf(L"preprint: installed \"%ls\" (model file %ls)\n", setup.printerName.c_str(),
                setup.changes.front().value->c_str());
        // The name now points into setup, which therefore has to live until the function ends.
        printerName = setup.printerName.c_str();
    }
    EventExports exports;
    if (!exports.Load(L"preprint", printerName)) return 1;
    HANDLE printer = Open(printerName, PRINTER_ACCESS_USE);
    if (printer == nullptr) return 1;
    int result = 0;
    {
        // The inner block destroys the settings object before the printer handle it was given is
        // closed.
        std::unique_ptr<CData> settings(NewPrinterData(nullptr, printer, printerName, nullptr));
        if (!settings) {
            fwprintf(stderr, L"preprint: no settings object for \"%ls\"\n", printerName);
            ClosePrinter(printer);
            return 1;
        }
        // The rendering module asks for the ink and page-position checks.
        std::vector<BYTE> record(reinterpret_cast<BYTE*>(settings->GetPublicDevMode()),
                                 reinterpret_cast<BYTE*>(settings->GetPublicDevMode()) + kDriverDevModeBytes);
        CDevMode view(reinterpret_cast<DEVMODEW*>(record.data()));
        // Set once, ahead of the loop: every pass hands the same record to the driver.
        view.SetJobStatus(0x40 | 0x200);
        // Three scripts give three passes; none gives a single pass with the environment variable
        // left alone.
        for (int i = 0; i < (scriptCount > 0 ? scriptCount : 1); ++i) {
            const wchar_t* label = L"the printer";
            if (scriptCount > 0) {
                // The simulated printer reads its script anew at each load.
                SetEnvironmentVariableW(L"QZ_VQAPI_SCRIPT", scripts[i]);
                // Only the part after the last backslash labels the output: "C:\runs\low.txt"
                // shows as "low.txt".
                const wchar_t* name = wcsrchr(scripts[i], L'\\');
                label = name ? name + 1 : scripts[i];
            }
            const DWORD word = exports.prePrint(reinterpret_cast<DEVMODEW*>(record.data()), printer);
            wprintf(L"preprint: %ls: request 0x%08lX, pre-print status word 0x%08lX\n", label, view.GetJobStatus(),
                    word);
            // Listed after each call, so the items appear as they stand after that pass.
            ShowItems(*settings);
        }
    }
    ClosePrinter(printer);
    return result;
}
