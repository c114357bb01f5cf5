#include "ToolCommand.h"

#include <cwchar>

#include "base/StringHelpers.h"
#include "base/TextPath.h"
#include "modeldata/Flnx.h"
#include "modeldata/VXFile.h"

namespace {

// Room of the argument file's text, its terminating NUL included.
constexpr size_t kArgumentChars = MAX_PATH;

// Builds into the caller's buffer; without room the text is dropped like
// any cut text, through the debug hook.
void BuildInto(wchar_t* out, size_t count, std::initializer_list<const wchar_t*> parts) {
    if (out == nullptr || count == 0) {
        DriverDebugBreak();
        return;
    }
    JoinInto(out, count, parts);
}

// The argument file: unique in the user's temporary folder and created
// there by the name's own call, then opened for writing.
bool MakeArgumentFile(CVXFile& file) {
    wchar_t folder[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH, folder);
    // Without the folder the name would fall back to the current one.
    if (length == 0 || length >= MAX_PATH) return false;
    wchar_t name[MAX_PATH];
    if (GetTempFileNameW(folder, L"vxi", 0, name) == 0) return false;
    file.SetFileName(name);
    return file.Open(1) != 0;
}

// The switch lines of the argument file for a kind; empty for the kinds
// that take none.
void ArgumentText(wchar_t (&text)[kArgumentChars], const ToolCommandRequest& request, int generation) {
    text[0] = 0;
    switch (request.kind) {
        case kToolStatusProgram:
            if (request.utilityKinds) JoinInto(text, kArgumentChars, {L"/P \"", request.printerName, L"\""});
            break;
        case kToolStatusWindow:
            JoinInto(text, kArgumentChars, {L"/P \"", request.printerName, L"\""});
            if (generation == 2) AppendTextW(text, kArgumentChars, L"\r\n/E");
            break;
        case kToolJobMonitor:
        case kToolJobMonitorQuiet:
            JoinInto(text, kArgumentChars, {L"/P \"", request.printerName, L"\"\r\n"});
            if (request.jobId != nullptr) {
                wchar_t job[32];
                SafeFormatW(job, 32, L"/J \"%d\"", static_cast<int>(*request.jobId));
                AppendTextW(text, kArgumentChars, job);
            }
            if (generation == 2)
                AppendTextW(text, kArgumentChars,
                            request.kind == kToolJobMonitor ? L"\r\n/VXM \"1\"" : L"\r\n/VXM \"0\"");
            break;
        default:
            break;
    }
}

// The program whose command line names the argument file; null for the
// kinds whose file stays empty.
const wchar_t* ArgumentFileProgram(const ToolQuery& query, const ToolCommandRequest& request) {
    switch (request.kind) {
        case kToolStatusProgram:
            return request.utilityKinds ? query.Text(&ToolRecord::statusProgram) : nullptr;
        case kToolStatusWindow: return query.Text(&ToolRecord::statusWindowProgram);
        case kToolJobMonitor:
        case kToolJobMonitorQuiet: return query.Text(&ToolRecord::jobMonitorProgram);
        default: return nullptr;
    }
}

}  // namespace

short ToolAnswer(const ToolQuery& query) {
    switch (query.status()) {
        case ToolQueryStatus::Answered: break;
        case ToolQueryStatus::NothingKnown: return kToolNone;
        default: return kToolFailed;
    }
    if (query.answer() == 2) return kToolReportedTwo;
    return query.Generation() == 1 ? kToolGenerationOne : kToolOther;
}

short BuildToolCommandLine(CFlnx& flnx, const ToolCommandRequest& request, wchar_t* out, size_t count) {
    ToolQuery query;
    query.Run(flnx, request.printerName, request.driverName, true);
    const short result = ToolAnswer(query);
    if (result == kToolFailed || result == kToolNone) return result;
    const wchar_t* dir = request.driverDirectory != nullptr ? request.driverDirectory : L"";
    // Paths are built only in the driver's folder: a program or library
    // named alone would be looked for along the search order, where a
    // user's folder may come first.
    const bool noFolder = dir[0] == 0;

    switch (request.kind) {
        case kToolQuery:
            return result;
        case kToolStatusLibrary:
            if (noFolder) return kToolFailed;
            BuildInto(out, count, {dir, query.Text(&ToolRecord::statusLibrary)});
            return result;
        case kToolInstallNoPrompt:
            if (!request.utilityKinds) break;
            [[fallthrough]];
        case kToolInstall:
            if (noFolder) return kToolFailed;
            BuildInto(out, count,
                      {dir, query.Text(&ToolRecord::installProgram), L" /I:\"",
                       query.Text(&ToolRecord::installArgument), L"\"",
                       request.kind == kToolInstallNoPrompt ? L" /NP" : L""});
            return result;
        case kToolJobMonitorQuiet:
            if (query.Generation() == 1) return result;
            break;
        default:
            break;
    }

    const wchar_t* program = ArgumentFileProgram(query, request);
    if (program != nullptr && noFolder) return kToolFailed;
    // The program reads the quoted name up to the next quotation mark: a
    // name holding one would hand it switches of the name's choosing.
    if (program != nullptr && HasQuotationMark(request.printerName)) return kToolFailed;
    CVXFile file(nullptr);
    if (!MakeArgumentFile(file)) return kToolFailed;
    if (program != nullptr) BuildInto(out, count, {dir, program, L" /FU \"", file.GetFileName(), L"\""});

    wchar_t text[kArgumentChars];
    ArgumentText(text, request, query.Generation());
    const DWORD bytes = static_cast<DWORD>(SafeLengthW(text, kArgumentChars) * sizeof(wchar_t));
    if (file.Write(text, bytes) != static_cast<int>(bytes) || !file.Close()) return kToolFailed;
    return result;
}
