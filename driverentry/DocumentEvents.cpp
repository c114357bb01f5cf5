// The document events of a print job, in the printing application's
// process: the job's DEVMODE at device-context creation, the temporary
// folders, the preview program and job monitor, and the items reset at
// the end of the document.
#include <windows.h>
#include <winspool.h>
#include <shlobj.h>
#include <winddiui.h>

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <cwchar>
#include <new>

#include "DriverEvents.h"
#include "EventHelpers.h"
#include "PrinterInterface.h"
#include "StatusLink.h"
#include "base/GlobalBlock.h"
#include "base/Owners.h"
#include "base/ProgramTrust.h"
#include "base/StringHelpers.h"
#include "base/TextPath.h"
#include "settings/Data.h"
#include "settings/PrinterInfo.h"

namespace {

constexpr DWORD kPrinterAttributeNetwork = 0x10;
// Counts characters with the terminator, so such a buffer holds at most 259 characters of text.
// Registry calls want bytes, which is this times sizeof(wchar_t), or 520.
constexpr size_t kPathChars = 260;
constexpr DriverFileId kFilePrePrint = 18;
constexpr WORD kToolJobMonitor = 7, kToolJobMonitorQuiet = 8;

// Atomic, so one thread can set the limit while another starts a program. A wait already under way
// keeps the value it was started with.
std::atomic<DWORD> g_programWaitMs{kDefaultProgramWaitMs};

// Builds the record in a temporary settings object: the caller's record is merged first and the
// port is looked at second, so the port marks are judged by the merged options. The result is a
// separate block that outlives the settings object and belongs to the caller; null means no
// settings or no memory.
DEVMODEW* CreateJobDevMode(HANDLE printer, const DEVMODEW* given) {
    EventSettings settings(printer);
    if (settings.data == nullptr) return nullptr;
    // A record that cannot be merged leaves the model's own.
    if (given != nullptr && !settings.data->MergeDevMode(given, printer))
        TraceEvent(L"document event: the caller's record was not merged");
    bool wsd = false;
    // The query fills wsd as well as giving its answer, so it has to run before the adjustment
    // reads the flag. Without a printer handle the options stay as merged.
    if (printer != nullptr && IsWsdOrNetworkPrinter(printer, &wsd)) AdjustDevModeForPort(settings.data, wsd);
    // GPTR gives fixed memory, so the handle is the address itself and OnCreateDcPost can hand the
    // same pointer to GlobalFree.
    auto* block = static_cast<DEVMODEW*>(GlobalAlloc(GPTR, kDriverDevModeBytes));
    if (block == nullptr) {
        TraceEvent(L"document event: no memory for the job's record");
        return nullptr;
    }
    std::memcpy(block, settings.data->GetPublicDevMode(), kDriverDevModeBytes);
    return block;
}

// The two events bring the caller's record in different shapes: the create event in the pdm field
// of a DOCEVENT_CREATEDCPRE, the reset event as the address of a DEVMODE pointer. Input that is
// missing or too short counts as no record, and the job then starts from the settings loaded for
// the printer.
int OnCreateDcPre(HANDLE printer, int escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
    const DEVMODEW* given = nullptr;
    if (escape == DOCUMENTEVENT_CREATEDCPRE) {
        if (in != nullptr && inSize >= sizeof(DOCEVENT_CREATEDCPRE))
            given = static_cast<const DOCEVENT_CREATEDCPRE*>(in)->pdm;
    } else if (in != nullptr && inSize >= sizeof(DEVMODEW*)) {
        given = *static_cast<DEVMODEW* const*>(in);
    }
    // Checked before the block is made, because without a place for its address nobody could free
    // it later.
    if (out == nullptr || outSize < sizeof(DEVMODEW*)) {
        TraceEvent(L"document event %d: no room for the record's address", escape);
        return DOCUMENTEVENT_FAILURE;
    }
    DEVMODEW* block = CreateJobDevMode(printer, given);
    if (block == nullptr) return DOCUMENTEVENT_FAILURE;
    *static_cast<DEVMODEW**>(out) = block;
    return DOCUMENTEVENT_SUCCESS;
}

// Counterpart of OnCreateDcPre: the input holds the address of the pointer handed out there, and
// the block is freed here. A null pointer or short input is skipped, and the event succeeds either
// way.
int OnCreateDcPost(ULONG inSize, PVOID in) {
    if (in != nullptr && inSize >= sizeof(DEVMODEW*)) {
        DEVMODEW* block = *static_cast<DEVMODEW* const*>(in);
        if (block != nullptr) GlobalFree(block);
    }
    return DOCUMENTEVENT_SUCCESS;
}

// Only missing settings make this event unsupported. Trouble with the temporary folders is traced
// and does not stop the document.
int OnStartDoc(HANDLE printer) {
    EventSettings settings(printer);
    if (settings.data == nullptr) return DOCUMENTEVENT_UNSUPPORTED;
    if (!RecordTempPath(printer, settings.data)) TraceEvent(L"start of document: temporary folders not recorded");
    DeleteVirtualizedAuditFile();
    return DOCUMENTEVENT_SUCCESS;
}

// The order of steps matters: ReadJobFlags merges the job's own record into the settings, and the
// preview program and the tool command are then worked out from that merged state. A program that
// does not start is traced, and the event still succeeds.
int OnStartDocPost(HANDLE printer, ULONG inSize, PVOID in) {
    EventSettings settings(printer);
    if (settings.data == nullptr) return DOCUMENTEVENT_UNSUPPORTED;
    // Input too short for a job id gives job 0, which ReadJobFlags handles like any other number:
    // if the job cannot be read, the monitor flag is the default.
    const DWORD jobId = in != nullptr && inSize >= sizeof(DWORD) ? *static_cast<const DWORD*>(in) : 0;

    wchar_t printerName[kPathChars] = {};
    {
        PrinterInfo2 info(printer);
        // The full printer name is preferred. The fallback, dmDeviceName, is a fixed array of 32
        // characters that may be filled to the end without a terminator, so its copy is bounded by
        // CCHDEVICENAME.
        if (info.get() != nullptr && info.get()->pPrinterName != nullptr)
            SafeCopyW(printerName, kPathChars, info.get()->pPrinterName);
        else
            SafeCopyNW(printerName, kPathChars, settings.data->GetPublicDevMode()->dmDeviceName, CCHDEVICENAME);
    }
    DWORD syncFlags = 0, setting = 0;
    SyncQtmSetting(printer, settings.data, &syncFlags, &setting);

    DWORD jobFlags = 0;
    ReadJobFlags(printer, jobId, &jobFlags, settings.data);
    // A preview that fails to start is only traced, so the job monitor below still gets its turn.
    if ((jobFlags & kJobFlagPreview) && !StartPreviewProgram(printer, printerName, jobId, settings.data))
        TraceEvent(L"start of document: preview program of job %lu not started", jobId);

    wchar_t command[MAX_PATH] = {};
    const WORD kind = (jobFlags & kJobFlagMonitor) ? kToolJobMonitor : kToolJobMonitorQuiet;
    const int tool = BuildToolCommand(command, printer, kind, &jobId, settings.data);
    // Result 4 starts the tool whatever the job asked for; 2 and 3 start it only when the job has
    // the monitor flag; other results start nothing. For example, a job without the flag asks for
    // kind 8: an answer of 2 ends here, while an answer of 4 runs the command.
    if (tool == 4 || ((tool == 2 || tool == 3) && (jobFlags & kJobFlagMonitor))) {
        if (!StartProgram(command)) TraceEvent(L"start of document: job monitor not started");
    }
    return DOCUMENTEVENT_SUCCESS;
}

// Searches entries 0 to count - 1 and stops at the first match. A count of zero or less finds
// nothing.
bool PaperListHas(CData* settings, int count, int id) {
    for (int i = 0; i < count; ++i)
        if (settings->GetPaperSizeId(i) == id) return true;
    return false;
}

bool WriteTextItem(CData* settings, RegValueId id, const wchar_t* text) {
    // REG_SZ data is stored with its terminator and measured in bytes: "abc" gives (3 + 1) * 2 =
    // 8.
    const DWORD bytes = static_cast<DWORD>((SafeLengthW(text, kPathChars) + 1) * sizeof(wchar_t));
    return SetPrinterItem(settings, id, REG_SZ, text, bytes);
}

}  // namespace

void TraceEvent(const wchar_t* format, ...) {
    wchar_t text[512] = L"QZDRUI: ";
    const size_t head = wcslen(text);
    va_list args;
    va_start(args, format);
    // The prefix takes 8 characters, so the formatted part gets 512 - 8 - 2 = 502. The two held
    // back leave room for the newline that is appended afterwards.
    SafeFormatVW(text + head, 512 - head - 2, format, args);
    va_end(args);
    AppendTextW(text, 512, L"\n");
    OutputDebugStringW(text);
}

void SetProgramWaitLimit(DWORD milliseconds) { g_programWaitMs = milliseconds; }
DWORD ProgramWaitLimit() { return g_programWaitMs; }

// Returns 1 once the program has been started, even if the wait then runs out, and 0 when there is
// no program name or the start fails. The exit code is not read, so callers learn nothing about
// how the program ended.
int StartHiddenProgram(const wchar_t* program, const wchar_t* arguments, bool wait) {
    if (program == nullptr || program[0] == 0) return 0;
    // Closes the process handle when the function returns; that does not end the program.
    HandleOwner child;
    if (!StartProcessChecked(program, arguments, &child, SW_HIDE)) {
        TraceEvent(L"cannot start %s (error %lu)", program, GetLastError());
        return 0;
    }
    // Running out of time only leaves a trace: the program is not terminated and may still be
    // working when the caller goes on.
    if (wait && WaitForSingleObject(child.get(), ProgramWaitLimit()) != WAIT_OBJECT_0)
        TraceEvent(L"%s did not end in time", program);
    return 1;
}

// ------------------------------------------------------------ the export

extern "C" int WINAPI DrvDocumentEvent(HANDLE printer, HDC, int escape, ULONG inSize, PVOID in, ULONG outSize,
                                       PVOID out) {
    // This is the C boundary to the caller, so no C++ exception may pass it; each one is turned
    // into a return code below.
    try {
        switch (escape) {
            case DOCUMENTEVENT_CREATEDCPRE:
            case DOCUMENTEVENT_RESETDCPRE:
                return OnCreateDcPre(printer, escape, inSize, in, outSize, out);
            case DOCUMENTEVENT_CREATEDCPOST:
            case DOCUMENTEVENT_RESETDCPOST:
                return OnCreateDcPost(inSize, in);
            case DOCUMENTEVENT_STARTDOC:
                return OnStartDoc(printer);
            case DOCUMENTEVENT_ENDDOC:
                // EndDocReset has no result, so the event reports success even when there was
                // nothing to reset.
                EndDocReset(printer);
                return DOCUMENTEVENT_SUCCESS;
            case DOCUMENTEVENT_STARTDOCPOST:
                return OnStartDocPost(printer, inSize, in);
            default:
                return DOCUMENTEVENT_UNSUPPORTED;
        }
    } catch (...) {
        TraceEvent(L"document event %d failed", escape);
        // The two events that must deliver a record report failure, because the caller would
        // otherwise look for an address in its output. For the others an exception counts as an
        // event not handled.
        return escape == DOCUMENTEVENT_CREATEDCPRE || escape == DOCUMENTEVENT_RESETDCPRE ? DOCUMENTEVENT_FAILURE
                                                                                          : DOCUMENTEVENT_UNSUPPORTED;
    }
}

// ------------------------------------------------------------ the workers

bool HasWsdPort(const wchar_t* ports, size_t count) {
    if (ports == nullptr) return false;
    // The length is capped by count, so a list without a terminator is not read past its end.
    const size_t length = SafeLengthW(ports, count);
    // Walks the comma-separated list and compares only at the start of an entry, with case. In
    // "LPT1:,WSD-12" the test at 0 fails, the comma is found at 5, and the test at 6 matches.
    // "MY-WSD-1" does not match, since its prefix is not at the start.
    for (size_t at = 0; at < length;) {
        if (length - at >= 4 && std::wcsncmp(ports + at, L"WSD-", 4) == 0) return true;
        const wchar_t* comma = std::wmemchr(ports + at, L',', length - at);
        if (comma == nullptr) break;
        at = static_cast<size_t>(comma - ports) + 1;
    }
    return false;
}

// Gives two answers: the return value is true for a network printer or a WSD port, while wsd tells
// of the port alone. The flag is cleared first, so it is defined even when the printer cannot be
// queried. Callers that do not need it may pass null.
bool IsWsdOrNetworkPrinter(HANDLE printer, bool* wsd) {
    if (wsd != nullptr) *wsd = false;
    PrinterInfo2 info(printer);
    if (info.get() == nullptr) return false;
    const wchar_t* ports = info.get()->pPortName;
    // The port name lies inside the block returned for the printer, so BytesFrom supplies the
    // limit for the search, converted here from bytes to characters.
    const bool port = ports != nullptr && HasWsdPort(ports, info.BytesFrom(ports) / sizeof(wchar_t));
    if (wsd != nullptr) *wsd = port;
    return (info.get()->Attributes & kPrinterAttributeNetwork) != 0 || port;
}

// Decides whether the job carries the network printer bit. On a WSD port only a preview job gets
// it. On other ports preview, an odd watermark style word, settings mode 2 or a paper size missing
// from the model's list leads to it. The function only adds the bit: one that is already set stays
// set.
void AdjustDevModeForPort(CData* settings, bool wsd) {
    if (settings == nullptr) return;
    const dmflags::JobOptionWord word = settings->GetJobOptions();
    const dmflags::JobOptionWord marked = word | dmflags::job::kNetworkPrinter;
    const bool preview = settings->TestJobOptions(dmflags::job::kPreview) != 0;
    if (wsd) {
        if (preview) settings->SetJobOptions(marked);
        return;
    }
    if (preview || (settings->GetWatermarkStyleWord() & 1) || settings->GetSettingsMode() == 2) {
        settings->SetJobOptions(marked);
        return;
    }
    // Starts at zero, so if no count is delivered no paper is known and the job is marked.
    int count = 0;
    settings->GetPaperRecordCount(&count);
    // Both sizes have to be listed. A job laid out on a listed paper but put out on an unlisted
    // one is therefore marked as well.
    const bool known = PaperListHas(settings, count, settings->GetPaperSize()) &&
                       PaperListHas(settings, count, settings->GetOutputPaper());
    settings->SetJobOptions(known ? word : marked);
}

// Keeps two items with different rules: the user item follows the current temporary folder, while
// the other is written once and then left alone. The result tells only whether the two buffers
// could be allocated; a failed folder query or write does not show in it.
bool RecordTempPath(HANDLE, CData* settings) {
    wchar_t* folder = new (std::nothrow) wchar_t[kPathChars];
    wchar_t* stored = new (std::nothrow) wchar_t[kPathChars];
    const bool buffers = folder != nullptr && stored != nullptr;
    if (buffers) {
        const DWORD length = GetTempPathW(kPathChars, folder);
        // GetTempPathW returns 0 on failure and the size it would need when the buffer is too
        // small. Only a length below the buffer size means that the folder was filled in.
        if (length != 0 && length < kPathChars) {
            DWORD size = kPathChars * sizeof(wchar_t);
            std::memset(stored, 0, size);
            const bool user = GetPrinterItem(settings, kRegTempFilePathUser, stored, &size);
            // Registry text may be stored without a terminator, and the comparison below relies on
            // one.
            stored[kPathChars - 1] = 0;
            // Written when the item is absent or names another folder, so an unchanged folder
            // causes no write.
            if (!user || std::wcscmp(stored, folder) != 0) WriteTextItem(settings, kRegTempFilePathUser, folder);
            // The size was passed by address to the previous read and may have changed, so it is
            // set back to the full buffer.
            size = kPathChars * sizeof(wchar_t);
            if (!GetPrinterItem(settings, kRegTempFilePath, stored, &size))
                WriteTextItem(settings, kRegTempFilePath, folder);
        }
    }
    delete[] folder;
    delete[] stored;
    return buffers;
}

// Builds the path under the internet cache that mirrors the common application data folder, then
// deletes the audit file there. With a cache of "C:\Cache" and a common folder of "C:\ProgramData"
// the path begins "C:\Cache\virtualized\C\ProgramData" and goes on with the fixed rest.
void DeleteVirtualizedAuditFile() {
    wchar_t cache[MAX_PATH] = {}, common[MAX_PATH] = {}, path[kPathChars] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_INTERNET_CACHE, nullptr, SHGFP_TYPE_CURRENT, cache))) return;
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, common))) return;
    const wchar_t* colon = std::wcschr(common, L':');
    // Without a drive letter before a colon, as in a network path, the mirrored path cannot be
    // formed and nothing is deleted.
    if (colon == nullptr || colon == common) return;
    const wchar_t drive[2] = {common[0], 0};
    if (FAILED(FormatString(path, kPathChars, L"%s\\virtualized\\%s%s\\VEXOR\\PRINTER\\QZKAPA01.AUD", cache, drive,
                            colon + 1)))
        return;
    // The result is ignored, because a file that does not exist is no error here.
    DeleteFileW(path);
}

// Works out the flags from the job's own record and, as a side effect, leaves that record merged
// into settings for the caller's next steps. It returns true even for a job that cannot be read;
// such a job gets the monitor flag alone.
bool ReadJobFlags(HANDLE printer, DWORD jobId, DWORD* flags, CData* settings) {
    DWORD result = kJobFlagMonitor;
    DWORD needed = 0;
    // The first call passes no buffer and is expected to fail; what counts is the size it reports.
    if (!GetJobW(printer, jobId, 2, nullptr, 0, &needed) && needed != 0) {
        ScopedLockedBlock block(needed);
        if (block.get() != nullptr && GetJobW(printer, jobId, 2, block.get(), needed, &needed)) {
            const auto* job = reinterpret_cast<const JOB_INFO_2W*>(block.get());
            // From here the job itself decides: the default is dropped, and the monitor flag comes
            // back only if the options ask for it.
            result = 0;
            if (settings != nullptr) {
                // The record lies inside the job block, so it has to be merged before the block
                // goes out of scope. A job without one is judged by the settings as they were
                // loaded.
                if (job->pDevMode != nullptr) settings->MergeDevMode(job->pDevMode, printer);
                if (settings->TestJobOptions(dmflags::job::kPreview)) result |= kJobFlagPreview;
                if (settings->TestJobOptions(dmflags::job::kProgressMonitor)) result |= kJobFlagMonitor;
            }
        } else {
            TraceEvent(L"job %lu cannot be read", jobId);
        }
    } else {
        TraceEvent(L"job %lu cannot be read", jobId);
    }
    if (flags != nullptr) *flags = result;
    return true;
}

// The buffers come without sizes: programName must hold 256 characters and dataFile MAX_PATH. Use
// them only after a true result, since programName may already be filled when the data file query
// fails.
bool QueryPreviewProgramName(HANDLE printer, wchar_t* programName, wchar_t* dataFile, CData* settings) {
    if (programName == nullptr || dataFile == nullptr || settings == nullptr) return false;
    wchar_t path[MAX_PATH] = {};
    if (!settings->GetDriverFileName(kFilePrePrint, path, MAX_PATH)) return false;
    wchar_t name[256], extension[256];
    SplitFileName(path, name, extension);
    // Joining name and extension drops the folder, which StartPreviewProgram puts back from its
    // own split of the same path.
    JoinInto(programName, 256, {name, extension});
    wchar_t file[MAX_PATH];
    if (!QueryDriverDataFile(printer, file)) return false;
    SafeCopyW(dataFile, MAX_PATH, file);
    return programName[0] != 0;
}

// Takes the folder and the bare program name apart and joins them again, then passes the job's
// details as one argument text. False means that nothing was started; true comes only after the
// pause at the end.
bool StartPreviewProgram(HANDLE printer, const wchar_t* printerName, DWORD jobId, CData* settings) {
    if (settings == nullptr) return false;
    wchar_t path[MAX_PATH] = {};
    wchar_t check[MAX_PATH];
    if (!QueryDriverDataFile(printer, check) || !settings->GetDriverFileName(kFilePrePrint, path, MAX_PATH))
        return false;
    // Room for the drive letter, the colon and the terminator.
    wchar_t drive[3], directory[256];
    SplitDriveDirectory(path, drive, directory);
    wchar_t programName[256] = {}, dataFile[MAX_PATH] = {};
    if (!QueryPreviewProgramName(printer, programName, dataFile, settings)) return false;
    wchar_t program[kPathChars];
    if (FAILED(FormatString(program, kPathChars, L"%s%s%s", drive, directory, programName))) return false;
    int modelFlag = settings->TestModelFeatures(cfgflags::model_features::kNoWatermarks) ? 1 : 0;
    wchar_t arguments[2 * kPathChars];
    // Job 12 with data file "d.dat", printer "P" and model flag 0 gives "
    // VEXORPPEXESMNAME12,d.dat,P,2,0". The fields are told apart by position, so their order is
    // part of the contract with the program. Text that does not fit starts nothing.
    if (FAILED(FormatString(arguments, 2 * kPathChars, L" VEXORPPEXESMNAME%u,%s,%s,%d,%d", jobId, dataFile,
                            printerName != nullptr ? printerName : L"", 2, modelFlag)))
        return false;
    if (!StartHiddenProgram(program, arguments, false)) return false;
    // The program reads the job's record while the job waits.
    Sleep(1000);
    return true;
}

// Clears what the last document left in the printer's items. Status and kRegPpck are touched only
// where they can be read, so these resets do not create them; the other items depend on what the
// model supports.
void EndDocReset(HANDLE printer) {
    EventSettings settings(printer);
    CData* data = settings.data;
    if (data == nullptr) return;
    BYTE status[20] = {};
    DWORD size = sizeof status;
    if (GetPrinterItem(data, kRegVqPrnStatus, status, &size)) {
        std::memset(status, 0, sizeof status);
        SetPrinterItem(data, kRegVqPrnStatus, REG_BINARY, status, sizeof status);
    }
    // Two different resting values: bin info goes to 0, which ApplyBinInfoFlags treats as no bin,
    // while the items in the table go to 0xFFFFFFFF because 0 could be a real reading.
    const DWORD zero = 0, noReading = 0xFFFFFFFF;
    if (data->TestModelHardware(cfgflags::model_hardware::kBinInfo)) SetPrinterItem(data, kRegBinInfo, REG_DWORD, &zero, sizeof zero);
    // Each row ties a capability bit to the item it governs. An item that needs the same reset
    // value needs only a new row.
    static const struct {
        DWORD bits;
        RegValueId item;
    } kResets[] = {
        {cfgflags::model_capabilities::kStackerStatus, kRegVqStacker},
        {cfgflags::model_capabilities::kPaperChecks, kRegVqPgPos},
        {cfgflags::model_capabilities::kOverTemperatureStatus, kRegVqOvTemp},
        {cfgflags::model_capabilities::kPaperRemain, kRegPaperRemain},
    };
    for (const auto& row : kResets)
        if (data->TestModelCapabilities(row.bits)) SetPrinterItem(data, row.item, REG_DWORD, &noReading, sizeof noReading);
    DWORD ppck = 0;
    size = sizeof ppck;
    // The value is read in the default view but cleared in both, so 32-bit and 64-bit readers see
    // the same zero.
    if (data->RegReadPortValue(kRegPpck, &ppck, &size, kViewDefault) == ERROR_SUCCESS)
        data->RegWritePortValue(kRegPpck, &zero, sizeof zero, kViewBoth);
}

void ApplyBinInfoFlags(CData* settings) {
    if (settings == nullptr) return;
    // Both marks are dropped before the bin is looked at, so one from an earlier call cannot
    // survive a change of bin or source. At most one is set again below.
    DWORD word = settings->GetJobStatus() & ~(dmflags::preprint::kBinNotForSource | dmflags::preprint::kBinNotForSource2);
    DWORD bin = 0;
    DWORD size = sizeof bin;
    // A failed read counts as bin 0, which sets neither mark.
    if (!GetPrinterItem(settings, kRegBinInfo, &bin, &size)) bin = 0;
    const int source = settings->GetDefaultSource();
    if (bin == 1) {
        // Bin 1 accepts a source that passes either test, one by its id and one by its table
        // index; the mark is set only when both fail. Bin 2 has a single test, membership in group
        // 1.
        if (!settings->IsSourceFlag4000(source) && !settings->TestSourceFlagsB(settings->GetSourceTableIndex(), cfgflags::source_b::kGroup80))
            word |= dmflags::preprint::kBinNotForSource;
    } else if (bin == 2) {
        if (!settings->IsSourceInGroup1(source)) word |= dmflags::preprint::kBinNotForSource2;
    }
    settings->SetJobStatus(word);
}
