// Command lines of the maker's utility programs, which the outside tool
// library names for the printer. The programs that want the printer (and a
// job) get them through an argument file read with "/FU"; nothing is
// started here.
#include <cwchar>

#include "Data.h"
#include "base/TextPath.h"
#include "modeldata/VXFile.h"
#include "base/StringHelpers.h"
#include "modeldata/ToolLibrary.h"

namespace {

constexpr short kUtilityFailed = -1;
constexpr short kNoUtility = 1;
constexpr short kReportedTwo = 2;
constexpr short kModeOne = 3;
constexpr short kOtherReport = 4;

constexpr WORD kKindInstall = 0;
constexpr WORD kKindInstallNoPrompt = 1;
constexpr WORD kKindStatus = 2;
constexpr WORD kKindStatusWindow = 3;
constexpr WORD kKindQuery = 5;
constexpr WORD kKindPlainProgram = 6;
constexpr WORD kKindJobFirst = 7;
constexpr WORD kKindJobSecond = 8;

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
void ArgumentText(wchar_t (&text)[kArgumentChars], WORD kind, const wchar_t* printerName, int mode,
                  const DWORD* jobId) {
    text[0] = 0;
    switch (kind) {
        case kKindStatus:
            JoinInto(text, kArgumentChars, {L"/P \"", printerName, L"\""});
            break;
        case kKindStatusWindow:
            JoinInto(text, kArgumentChars, {L"/P \"", printerName, L"\""});
            if (mode == 2) AppendTextW(text, kArgumentChars, L"\r\n/E");
            break;
        case kKindJobFirst:
        case kKindJobSecond:
            JoinInto(text, kArgumentChars, {L"/P \"", printerName, L"\"\r\n"});
            if (jobId != nullptr) {
                wchar_t job[32];
                SafeFormatW(job, 32, L"/J \"%d\"", static_cast<int>(*jobId));
                AppendTextW(text, kArgumentChars, job);
            }
            if (mode == 2)
                AppendTextW(text, kArgumentChars, kind == kKindJobFirst ? L"\r\n/VXM \"1\"" : L"\r\n/VXM \"0\"");
            break;
        default:
            break;
    }
}

}  // namespace

short CData::BuildUtilityCommand(wchar_t* out, size_t count, WORD kind, const DWORD* jobId) {
    ToolQuery query;
    switch (query.Run(Flnx(), m_szPrinterName, GetPrivPtr224(), true)) {
        case ToolQueryStatus::Answered: break;
        case ToolQueryStatus::NothingKnown: return kNoUtility;
        default: return kUtilityFailed;
    }
    const int mode = query.Generation();
    const short result = query.answer() == 2 ? kReportedTwo : mode == 1 ? kModeOne : kOtherReport;

    wchar_t dir[MAX_PATH] = {};
    Flnx().GetDriverDirectory(dir);

    switch (kind) {
        case kKindQuery:
            return result;
        case kKindPlainProgram:
            // The record's last member names this program's file.
            BuildInto(out, count, {dir, query.Text(&ToolRecord::statusLibrary)});
            return result;
        case kKindInstall:
        case kKindInstallNoPrompt:
            BuildInto(out, count,
                      {dir, query.Text(&ToolRecord::installProgram), L" /I:\"",
                       query.Text(&ToolRecord::installArgument), L"\"", kind == kKindInstallNoPrompt ? L" /NP" : L""});
            return result;
        case kKindJobSecond:
            if (mode == 1) return result;
            break;
        default:
            break;
    }

    CVXFile file(nullptr);
    if (!MakeArgumentFile(file)) return kUtilityFailed;
    const wchar_t* program = nullptr;
    switch (kind) {
        case kKindStatus: program = query.Text(&ToolRecord::statusProgram); break;
        case kKindStatusWindow: program = query.Text(&ToolRecord::statusWindowProgram); break;
        case kKindJobFirst:
        case kKindJobSecond: program = query.Text(&ToolRecord::jobMonitorProgram); break;
        default: break;
    }
    if (program != nullptr) BuildInto(out, count, {dir, program, L" /FU \"", file.GetFileName(), L"\""});

    wchar_t text[kArgumentChars];
    ArgumentText(text, kind, m_szPrinterName, mode, jobId);
    const DWORD bytes = static_cast<DWORD>(SafeLengthW(text, kArgumentChars) * sizeof(wchar_t));
    if (file.Write(text, bytes) != static_cast<int>(bytes)) return kUtilityFailed;
    file.Close();
    return result;
}
