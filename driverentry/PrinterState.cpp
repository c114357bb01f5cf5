/*
 * Obtains a printer's status reply, parses it into fields and answers questions about ink,
 * warnings and colour from those fields. A reply arrives by one of two roads: QueryStatusLibrary
 * calls a library inside the process, while RequestStatus works through registry items and a
 * hidden outside program. Both roads store the bytes with SetReply and then run ParseReply. The
 * const readers look only at the result of the last parse, so a reply has to be taken in before
 * they have anything to tell.
 */
#include "PrinterState.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "StatusLink.h"
#include "base/LibraryLoad.h"
#include "base/Owners.h"
#include "base/ProgramTrust.h"
#include "base/StringHelpers.h"
#include "base/TextBuffers.h"
#include "base/TextPath.h"
#include "modeldata/VXFile.h"
#include "settings/Data.h"
#include "settings/ToolCommand.h"

namespace {

// Items of the outside status program's road.
constexpr RegValueId kItemStoredTime = 101;    // VQ_TIME, the local time of the stored reply
constexpr RegValueId kItemStoredReply = 102;   // VQ_STATUS
constexpr RegValueId kItemRequestFlag = 113;   // VQ_FLAG
constexpr DWORD kStoredReplyBytes = 256;

// Set before the program is started; beside a fresh stored time it makes RequestStatus wait
// instead of starting another one.
constexpr DWORD kRequestRunning = 0;
// RequestStatus has no case for this value, so the next request starts the program again.
constexpr DWORD kRequestFailed = 1;
constexpr DWORD kRequestStored = 2;

constexpr size_t kCommandTextChars = 1024;

using GetPrinterStatus2Fn = int(WINAPI*)(const wchar_t* printerName, BYTE** reply, BYTE* flag);
using ReleasePrinterStatusFn = void(WINAPI*)(BYTE* reply);
using GetPrinterStatusFn = int(WINAPI*)(const char* printerName, BYTE** reply);

// The two answers for which GetToolPath has filled in a path; its other answers leave the output
// untouched.
bool ToolFound(int answer) { return answer == kToolGenerationOne || answer == kToolOther; }

// A stored time is a date-and-time record only when every field is in its
// range: a value of another kind that happens to have 16 bytes is not.
bool IsValidTime(const SYSTEMTIME& t) {
    return t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 && t.wDay <= 31 && t.wHour < 24 && t.wMinute < 60 &&
           t.wSecond < 60 && t.wMilliseconds < 1000;
}

}  // namespace

// Compares clock minutes and ignores seconds. Stored 10:58 and now 11:00 gives 0 + 60 - 58 = 2,
// which is fresh; stored 10:57 gives 3, which is not. The date must match, so a reply from 23:59
// is already stale at 00:00.
bool IsStoredTimeFresh(const SYSTEMTIME& stored, const SYSTEMTIME& now) {
    if (!IsValidTime(stored)) return false;
    if (stored.wYear != now.wYear || stored.wMonth != now.wMonth || stored.wDay != now.wDay) return false;
    int minutes;
    if (stored.wHour == now.wHour) minutes = now.wMinute - stored.wMinute;
    else if (stored.wHour + 1 == now.wHour) minutes = now.wMinute + 60 - stored.wMinute;
    else return false;
    return minutes < 3;
}

// Null names become empty strings. Without a printer handle the driver directory is not asked for,
// and GetToolPath fails as long as that directory is empty.
CPrinterState::CPrinterState(const wchar_t* modelName, const wchar_t* printerName, const PrinterVariant* variant,
                             HANDLE printer) {
    SafeCopyW(m_szModelName, MAX_PATH, modelName != nullptr ? modelName : L"");
    SafeCopyW(m_szPrinterName, MAX_PATH, printerName != nullptr ? printerName : L"");
    m_flnx.Init(m_szPrinterName, m_szModelName, printer);
    m_reg.Init(m_szPrinterName, m_szModelName, printer);
    if (variant != nullptr) {
        m_variant = *variant;
        m_bHasVariant = true;
    }
    if (printer != nullptr) m_flnx.GetDriverDirectory(m_szDriverDirectory);
}

CPrinterState::~CPrinterState() = default;

// Takes a copy, so the caller may release its block afterwards. The length is zeroed first and set
// last: when memory runs out, the holder is left with an empty reply and not with part of one.
bool CPrinterState::SetReply(const BYTE* reply, size_t length) {
    m_nReplyLength = 0;
    try {
        m_reply.assign(reply, reply + length);
        // This zero byte ends the buffer but is not counted: m_reply is one byte longer than
        // m_nReplyLength, and even a reply of length 0 leaves m_reply non-empty.
        m_reply.push_back(0);
    } catch (const std::bad_alloc&) {
        m_reply.clear();
        return false;
    }
    m_nReplyLength = length;
    return true;
}

int CPrinterState::ParseReply() {
    // Clearing first keeps fields of an earlier reply from showing through when the new one lacks
    // them or there is no reply at all.
    m_fields = PrinterStateFields();
    if (m_reply.empty()) return -1;
    return ParseStatusReply(m_reply.data(), m_nReplyLength, m_variant, m_fields, m_bBinary);
}

// Returns the tool query's answer, with the joined path in out only when a tool was found. An
// unknown kind or a missing driver directory gives kToolFailed.
int CPrinterState::GetToolPath(WORD kind, wchar_t* out) {
    if (kind != kToolStatusProgram && kind != kToolStatusLibrary) return kToolFailed;
    ToolQuery query;
    query.Run(m_flnx, m_szPrinterName, m_szModelName, true);
    const short answer = ToolAnswer(query);
    if (answer == kToolFailed || answer == kToolNone) return answer;
    const wchar_t* name = query.Text(kind == kToolStatusProgram ? &ToolRecord::statusProgram : &ToolRecord::statusLibrary);
    // Without the driver's folder the name alone would be looked for along
    // the search order, where a user's folder may come first.
    if (m_szDriverDirectory[0] == 0) return kToolFailed;
    if (out == nullptr) DriverDebugBreak();
    else JoinInto(out, MAX_PATH, {m_szDriverDirectory, name});
    return answer;
}

// Returns the number of reply bytes taken in, or 0 when no reply was had. The outcome of the parse
// is not part of the result; it shows only in the fields.
int CPrinterState::QueryStatusLibrary() {
    m_nLibraryMode = 0;
    m_dwLibraryFlag = 0;
    wchar_t path[MAX_PATH] = {};
    if (!ToolFound(GetToolPath(kToolStatusLibrary, path))) return 0;
    // The library has to stay loaded until the reply has been released, because the release
    // function lives in it.
    const ModuleOwner library(LoadLibraryByFullPath(path));
    if (!library) return 0;

    auto query2 = reinterpret_cast<GetPrinterStatus2Fn>(GetProcAddress(library.get(), "PrGetPrinterStatus2"));
    auto release =
        reinterpret_cast<ReleasePrinterStatusFn>(GetProcAddress(library.get(), "PrReleasePrinterStatus"));
    BYTE* reply = nullptr;
    int answer = 0;
    // The newer call is used only when its release function is exported too, since its block can
    // be given back in no other way.
    if (query2 != nullptr && release != nullptr) {
        m_nLibraryMode = 1;
        // The library sees the flag as bytes; the zeroing at the top keeps the bytes it does not
        // write at 0.
        answer = query2(m_szPrinterName, &reply, reinterpret_cast<BYTE*>(&m_dwLibraryFlag));
    } else {
        auto query = reinterpret_cast<GetPrinterStatusFn>(GetProcAddress(library.get(), "PrGetPrinterStatus"));
        char* name = query != nullptr ? WideToAnsiAlloc(m_szPrinterName) : nullptr;
        // Covers both a missing export and a name that could not be converted.
        if (name == nullptr) return 0;
        answer = query(name, &reply);
        GlobalFree(name);
    }
    auto releaseReply = [&] {
        if (reply == nullptr) return;
        if (m_nLibraryMode == 1) release(reply);
        else GlobalFree(reply);
    };

    // The block is the library's: its length is trusted only as far as the
    // block reaches.
    size_t length = 0;
    bool copied = false;
    if (answer > 0 && reply != nullptr) {
        if (const void* data = GlobalLock(reply)) {
            // An answer of 300 for a block of 256 bytes copies 256.
            length = std::min<size_t>(static_cast<size_t>(answer), GlobalSize(reply));
            copied = SetReply(static_cast<const BYTE*>(data), length);
            GlobalUnlock(reply);
        }
    }
    // Runs on failure as well, so a block returned along with an answer of 0 or less is still
    // given back.
    releaseReply();
    if (!copied) return 0;
    ParseReply();
    return static_cast<int>(length);
}

// Gives -1 when the item is missing or is not exactly four bytes long.
int CPrinterState::GetRequestFlag() {
    DWORD flag = 0;
    DWORD size = sizeof flag;
    if (m_reg.QueryValue(nullptr, nullptr, kItemRequestFlag, &flag, &size, kViewDefault) != ERROR_SUCCESS ||
        size != sizeof flag)
        return -1;
    return static_cast<int>(flag);
}

bool CPrinterState::WriteRequestFlag(DWORD flag) {
    return m_reg.SetValue(nullptr, nullptr, kItemRequestFlag, REG_BINARY, &flag, sizeof flag, kViewBoth) ==
           ERROR_SUCCESS;
}

int CPrinterState::LoadStoredReply() {
    BYTE stored[kStoredReplyBytes];
    DWORD size = sizeof stored;
    if (m_reg.QueryValue(nullptr, nullptr, kItemStoredReply, stored, &size, kViewDefault) != ERROR_SUCCESS ||
        size > sizeof stored)
        return -1;
    if (!SetReply(stored, size)) return -1;
    return ParseReply();
}

// Besides a recent time this needs the status library to be found for the printer; otherwise the
// stored reply is not used.
bool CPrinterState::IsStoredReplyFresh() {
    SYSTEMTIME stored = {};
    DWORD size = sizeof stored;
    if (m_reg.QueryValue(nullptr, nullptr, kItemStoredTime, &stored, &size, kViewDefault) != ERROR_SUCCESS ||
        size != sizeof stored)
        return false;
    wchar_t path[MAX_PATH] = {};
    if (!ToolFound(GetToolPath(kToolStatusLibrary, path))) return false;
    SYSTEMTIME now = {};
    // A clock set on the object replaces the system's local time.
    if (m_clock) now = m_clock();
    else GetLocalTime(&now);
    return IsStoredTimeFresh(stored, now);
}

// Returns 0 when a fresh reply is marked as stored, 1 when the program is running or was just
// started, and 2 when it could not be started. A running mark counts only beside a fresh time, so
// one left behind by a program that never finished does not block new starts for good.
int CPrinterState::RequestStatus() {
    const int flag = GetRequestFlag();
    if (flag != -1 && IsStoredReplyFresh()) {
        if (flag == static_cast<int>(kRequestStored)) {
            LoadStoredReply();
            return 0;
        }
        if (flag == static_cast<int>(kRequestRunning)) return 1;
    }
    return StartStatusProgram() ? 1 : 2;
}

int CPrinterState::StartStatusProgram() {
    // Written before the start, so that it cannot overwrite a flag the program itself sets later.
    WriteRequestFlag(kRequestRunning);

    wchar_t folder[MAX_PATH], file[MAX_PATH] = {};
    // The call returns 0 on failure and the needed size when the buffer is too small, so both ends
    // are checked below.
    const DWORD folderLength = GetTempPathW(MAX_PATH, folder);
    bool started = false;
    // The argument file quotes the printer's name and key.
    if (!HasQuotationMark(m_szPrinterName) && folderLength != 0 && folderLength < MAX_PATH &&
        GetTempFileNameW(folder, L"qzk", 0, file) != 0) {
        // The program stores its reply under the key the holder reads.
        wchar_t text[kCommandTextChars];
        JoinInto(text, kCommandTextChars,
                 {L"/BSR /P \"", m_szPrinterName, L"\" /RP \"", m_reg.GetPrinterKeyPath(), L"\""});
        const DWORD bytes = static_cast<DWORD>(SafeLengthW(text, kCommandTextChars) * sizeof(wchar_t));
        CVXFile argumentFile(file);
        bool written = argumentFile.Open(1) && argumentFile.Write(text, bytes) == static_cast<int>(bytes);
        // Close stands first so that it runs even after a failed write; the file must be closed
        // before the program reads it.
        written = argumentFile.Close() && written;

        wchar_t program[MAX_PATH] = {};
        // CreateProcessW may change the command line in place, so it needs a writable array.
        wchar_t commandLine[MAX_PATH];
        JoinInto(commandLine, MAX_PATH, {L" /FU \"", file, L"\""});
        // Its command line is the switches alone, as the program reads it:
        // the checked path goes only as the application name.
        if (written && ToolFound(GetToolPath(kToolStatusProgram, program)) && IsStartableProgram(program)) {
            STARTUPINFOW startup = {};
            startup.cb = sizeof startup;
            startup.dwFlags = STARTF_USESHOWWINDOW;
            startup.wShowWindow = SW_HIDE;
            PROCESS_INFORMATION process = {};
            if (CreateProcessW(program, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process)) {
                // Nothing waits on the program.
                const HandleOwner thread(process.hThread), child(process.hProcess);
                started = true;
            }
        }
        // Nobody else will take a file whose program did not start.
        if (!started) DeleteFileW(file);
    }
    // Reached by every failure above, including a quotation mark in the printer's name, so the
    // running mark does not stay behind.
    if (!started) WriteRequestFlag(kRequestFailed);
    return started ? 1 : 0;
}

// Bits 0 to 9 are the warning codes 0x10 to 0x19, bits 10 to 19 the empty inks and bits 20 to 29
// the unusable ones. Warning 0x13 sets bit 3; kInkStateLevel at index 2 sets bit 22.
DWORD CPrinterState::GetErrorBits() const {
    if (!m_fields.status.present) return kNoStatusField;
    DWORD bits = 0;
    const std::vector<BYTE>& levels = m_fields.inkLevels.value;
    // The set holds ten empty and ten unusable inks: past the tenth entry
    // the empty bits would run into the unusable ones, and a twelfth
    // unusable ink would set the no-status bit.
    const size_t count = std::min<size_t>(levels.size(), 10);
    // A level of 0 counts as empty only when the reply reports status 0 together with error 5.
    const bool inkOut = m_fields.status.value == 0 && m_fields.error.present && m_fields.error.value == 5;
    for (size_t i = 0; i < count; ++i) {
        if (levels[i] == kInkStateLevel) bits |= 1u << (20 + i);
        if (inkOut && levels[i] == 0) bits |= 1u << (10 + i);
    }
    for (BYTE code : m_fields.warnings.value)
        if (code >= 0x10 && code <= 0x19) bits |= 1u << (code - 0x10);
    return bits;
}

// The mask covers the thirty bits GetErrorBits can set, so a mere ink warning counts as an error
// here too.
bool CPrinterState::HasError(DWORD bits) { return bits == kNoStatusField || (bits & 0x3FFFFFFF) != 0; }

// The high word tells of colour inks, the low word of black: in a text reply code 0x10 gives
// 0x00000001, code 0x12 gives 0x00010000 and both give 0x00010001.
DWORD CPrinterState::GetWarningInkSummary() const {
    DWORD colour = 0, black = 0;
    for (BYTE code : m_fields.warnings.value) {
        if ((code & 0xF0) != 0x10) continue;
        const size_t n = code & 0x0F;
        bool isColour;
        if (m_bBinary) {
            const std::vector<DWORD>& ids = m_fields.inkIds.value;
            // In a binary reply the low nibble indexes the ink ids, and an id whose low byte is 0
            // is black. An ink without an id counts as colour.
            isColour = !m_fields.inkIds.present || n >= ids.size() || (ids[n] & 0xFF) != 0;
        } else {
            isColour = n != 0;
        }
        (isColour ? colour : black) = 1;
    }
    return colour << 16 | black;
}

// Byte 0 takes the field's size and the data follows; the rest stays zero. An absent field yields
// an all-zero record and 0.
int CPrinterState::CopyInfo(const ReplyField<std::vector<BYTE>>& field, BYTE (&out)[kInfoRecordBytes]) const {
    std::memset(out, 0, sizeof out);
    if (!field.present) return 0;
    out[0] = static_cast<BYTE>(field.value.size());
    const size_t n = std::min(field.value.size(), kInfoRecordBytes - 1);
    if (n > 0) std::memcpy(out + 1, field.value.data(), n);
    return 1;
}

int CPrinterState::GetIwfInfo(BYTE (&out)[kInfoRecordBytes]) const { return CopyInfo(m_fields.iwfInfo, out); }
int CPrinterState::GetHtInfo(BYTE (&out)[kInfoRecordBytes]) const { return CopyInfo(m_fields.htInfo, out); }

// Only some words are written, and several only under a condition, so the caller must clear the
// record beforehand.
void CPrinterState::GetColorRecord(DWORD (&record)[kColorRecordWords]) const {
    const bool weights = m_fields.colorLead.present && !m_fields.colorWeights.empty() && m_bHasVariant;
    record[0] = weights ? 1 : 0;
    if (weights) {
        // The rows hold ten words each.
        const size_t channels = std::min<size_t>(m_variant.channels, 255);
        const size_t count = std::min<size_t>(channels, 10);
        // The second row starts after all channels, not after the ten copied ones. With 6
        // channels, entries 0 to 5 go to words 2 to 7 and entries 6 to 11 to words 18 to 23; with
        // 12 channels the second row starts at entry 12.
        const std::vector<BYTE>& list = m_fields.colorWeights;
        record[1] = static_cast<DWORD>(count);
        for (size_t i = 0; i < count && i < list.size(); ++i) record[2 + i] = list[i];
        if (m_variant.rows > 1)
            for (size_t i = 0; i < count && channels + i < list.size(); ++i) record[18 + i] = list[channels + i];
    }
    const BYTE last = m_fields.cartridge.value.g;
    record[12] = last != 0 ? 1 : 0;
    record[13] = last;
    if (m_fields.paperPath[0].value != 255) record[14] = record[15] = 1;
}

// A null buffer with a size pointer asks for the size and returns 1. A buffer that is too small
// returns 0 with the needed size stored, while a missing record returns 0 and leaves the size
// alone.
int CPrinterState::FindInkRecord(BYTE* buffer, DWORD* size) const {
    if (!m_bBinary || !m_fields.inkRecord.present) return 0;
    const std::vector<BYTE>& record = m_fields.inkRecord.value;
    const DWORD bytes = static_cast<DWORD>(record.size());
    if (buffer != nullptr && size != nullptr && *size < bytes) {
        *size = bytes;
        return 0;
    }
    if (buffer != nullptr) std::memcpy(buffer, record.data(), bytes);
    if (size != nullptr) *size = bytes;
    return 1;
}

// The caller owns the result, which is null without settings or when the object cannot be
// allocated. The constructor copies the variant, so the local one may go out of scope.
CPrinterState* NewPrinterState(CData* settings) {
    if (settings == nullptr) return nullptr;
    DWORD info[4] = {};
    settings->GetVariantInfo(info);
    PrinterVariant variant;
    variant.bitCount = info[0];
    variant.channels = info[1];
    variant.rows = info[2];
    return new (std::nothrow)
        CPrinterState(settings->GetModelNamePtr(), settings->GetPrinterName(), &variant, settings->GetPrinterHandle());
}
