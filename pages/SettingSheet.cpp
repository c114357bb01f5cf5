// The setting sheet: a fixed remote-command sequence that makes the
// printer print its adjustment patterns, sent as a RAW job named "Setting
// Sheet" through the print system.
#include <windows.h>
#include <winspool.h>

#include <cstring>

#include "PrinterAdjustDialog.h"
#include "base/GlobalBlock.h"
#include "base/Owners.h"
#include "base/StringHelpers.h"
#include "settings/Data.h"

namespace {

// Values the record's and the model's bits named here must keep.
static_assert(cfgflags::model_features::kCbtEnable == 0x20 && cfgflags::model_variant_word::kClock == 0x2000 &&
              cfgflags::model_capabilities::kHpiInfo == 0x10000 && cfgflags::model_render_info_kinds::kIwfInfo == 0x1 &&
              cfgflags::model_render_info_kinds::kHtInfo == 0x2 && cfgflags::model_capabilities::kSingleAdjustValue == 0x4000);


// Each remote command is two letters, a 16-bit little-endian parameter
// length, then the parameters.
constexpr BYTE kPacketExit[] = {0x00, 0x00, 0x00, 0x1B, 0x01, '@', 'Q', 'V', 'K', ' ', '1', '2', '8', '4',
                                '.', '4', 0x0A, '@', 'Q', 'V', 'K', ' ', ' ', ' ', ' ', ' ', 0x0A};
constexpr BYTE kInitialise[] = {0x1B, 0x40, 0x1B, 0x40, 'P', 'r', 'i', 'n', 't', 'e', 'r', ' ', 'I', 'D', 0x0D,
                                0x0A, 0x00, 0x1B, 0x28, 0x52, 0x08, 0x00, 0x00, 'R', 'E', 'M', 'O', 'T', 'E', '1'};
constexpr BYTE kLeaveFormFeedRemote[] = {0x1B, 0x00, 0x00, 0x00, 0x0C, 0x1B, 0x40, 0x1B, 0x40,
                                         0x1B, 0x28, 0x52, 0x08, 0x00, 0x00, 'R',  'E',  'M',
                                         'O',  'T',  'E',  '1',  'L',  'D',  0x00, 0x00};
constexpr BYTE kEndOfJob[] = {'J', 'E', 0x01, 0x00, 0x00};
constexpr BYTE kLeaveRemote[] = {0x1B, 0x00, 0x00, 0x00};
// These sizes feed the 132-byte limit of the sheet. With all parts present the sequence is 27 + 30
// + 12 for the clock record + 4 inquiries of 7 + 26 + 5 + 4 = 132 bytes, so a longer part or
// another inquiry needs a larger kSettingSheetMaxBytes.
static_assert(sizeof kPacketExit == 27 && sizeof kInitialise == 30 && sizeof kLeaveFormFeedRemote == 26);

// Appends parts to a caller-owned buffer of fixed size. A part that does not fit is left out whole
// and marks the sequence as failed for good, so BuildSettingSheet can add every part without
// checking and learn the outcome from Length().
class Sequence {
public:
    Sequence(BYTE* out, size_t size) : m_out(out), m_size(size) {}
    template <size_t N>
    void Add(const BYTE (&bytes)[N]) {
        Add(bytes, N);
    }
    void Add(const BYTE* bytes, size_t count) {
        if (m_used + count > m_size) {
            m_fits = false;
            return;
        }
        std::memcpy(m_out + m_used, bytes, count);
        m_used += count;
    }
    void AdjustmentInquiry(BYTE group) {
        // The parameter length 3 covers the two zero bytes and the group number, which makes each
        // inquiry 7 bytes long.
        const BYTE command[] = {'A', 'I', 0x03, 0x00, 0x00, 0x00, group};
        Add(command);
    }
    // One missing part makes the length 0, even if shorter parts were added after it, so a
    // sequence with a gap is never reported as usable.
    size_t Length() const { return m_fits ? m_used : 0; }

private:
    BYTE* m_out;
    size_t m_size;
    size_t m_used = 0;
    bool m_fits = true;
};

// OpenPrinterW takes a non-const name, hence the local copy. A null name, a failed copy and a
// failed open all give nullptr, and RunRawJob then stops before it starts a document.
HANDLE OpenByName(const wchar_t* name) {
    wchar_t own[MAX_PATH] = {};
    if (name == nullptr || !SafeCopyW(own, MAX_PATH, name)) return nullptr;
    HANDLE printer = nullptr;
    return OpenPrinterW(own, &printer, nullptr) ? printer : nullptr;
}

// WritePrinter can report success after taking fewer bytes than it was given, so a short count is
// a failure too.
bool WritePrinterAll(void*, HANDLE printer, const BYTE* bytes, DWORD length) {
    DWORD written = 0;
    return WritePrinter(printer, const_cast<BYTE*>(bytes), length, &written) && written == length;
}

// An empty write succeeds without reaching the print system; this lets RawJobFlush be called on an
// empty buffer. The owner pointer is handed through for a replacement writer, and WritePrinterAll
// ignores it.
bool WriteOut(RawJobWriter* writer, const BYTE* bytes, DWORD length) {
    if (length == 0) return true;
    RawWriteFunction write = writer->write ? writer->write : WritePrinterAll;
    return write(writer->owner, writer->printer, bytes, length);
}

}  // namespace

// The order of the parts matters: the clock record and the inquiries are remote commands, so they
// must stand between the part that enters remote mode and the one that leaves it. A model with
// none of the tested bits and a zero low byte gets only the three fixed parts, 30 + 26 + 4 = 60
// bytes.
size_t BuildSettingSheet(CData* data, const SYSTEMTIME& now, BYTE* out, size_t size) {
    if (data == nullptr || out == nullptr) return 0;
    Sequence sequence(out, size);
    const bool clock = data->TestModelVariantWord(cfgflags::model_variant_word::kClock) != 0;
    if (data->TestModelFeatures(cfgflags::model_features::kCbtEnable)) sequence.Add(kPacketExit);
    sequence.Add(kInitialise);
    if (clock) {
        // The length 8 counts the zero byte and the seven time bytes. The year goes high byte
        // first, unlike the little-endian length: 2024 is 0x07E8 and is sent as 0x07, 0xE8.
        const BYTE record[] = {'T',
                               'I',
                               0x08,
                               0x00,
                               0x00,
                               static_cast<BYTE>(now.wYear >> 8),
                               static_cast<BYTE>(now.wYear & 0xFF),
                               static_cast<BYTE>(now.wMonth),
                               static_cast<BYTE>(now.wDay),
                               static_cast<BYTE>(now.wHour),
                               static_cast<BYTE>(now.wMinute),
                               static_cast<BYTE>(now.wSecond)};
        sequence.Add(record);
    }
    if (data->GetVariantWordLowByte() > 0 && !data->TestModelCapabilities(cfgflags::model_capabilities::kHpiInfo))
        sequence.AdjustmentInquiry(0);
    if (data->TestModelRenderInfoKinds(cfgflags::model_render_info_kinds::kIwfInfo)) sequence.AdjustmentInquiry(1);
    if (data->TestModelRenderInfoKinds(cfgflags::model_render_info_kinds::kHtInfo)) sequence.AdjustmentInquiry(2);
    if (data->TestModelCapabilities(cfgflags::model_capabilities::kSingleAdjustValue)) sequence.AdjustmentInquiry(3);
    sequence.Add(kLeaveFormFeedRemote);
    // The same flag guards this command and the clock record above, so a sheet has both or
    // neither.
    if (clock) sequence.Add(kEndOfJob);
    sequence.Add(kLeaveRemote);
    return sequence.Length();
}

void SendPrinterSettings(PageContext* context) {
    if (context == nullptr || context->settings == nullptr) return;
    ScopedLockedBlock block(kSettingSheetMaxBytes);
    if (block.get() == nullptr) return;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    const size_t length = BuildSettingSheet(context->settings, now, block.get(), kSettingSheetMaxBytes);
    if (length == 0) return;
    // The zero initialisation is needed: a null write function selects WritePrinterAll, and
    // RunRawJob tests jobId at its end even when it started no document.
    RawJobWriter writer{};
    // Failures reach no one: the user sees whether a sheet came out.
    RunRawJob(&writer, context->settings->GetPrinterName(), block.get(), static_cast<DWORD>(length));
}

// Windows 10 reports major version 10 on the NT platform and so gets 6. RunRawJob treats 3 to 6
// alike; only 0, 1 and 2 change which calls it makes.
int RawJobSystemClass(DWORD platform, DWORD major, DWORD minor) {
    switch (platform) {
        case VER_PLATFORM_WIN32s: return 0;
        case VER_PLATFORM_WIN32_WINDOWS: return major == 4 ? 1 : major > 4 ? 2 : 0;
        case VER_PLATFORM_WIN32_NT:
            if (major > 3) return 6;
            if (major == 3 && minor == 5) return 4;
            if (major == 3 && minor == 51) return 5;
            return 3;
        default: return 0;
    }
}

// Newer Windows can report an older version to a program whose manifest does not name it, but that
// is still above major version 3, so the class stays 6. A failed query gives 0, which makes
// RunRawJob write nothing and return false.
int RawJobSystemClassNow() {
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const BOOL known = GetVersionExW(&version);
#pragma GCC diagnostic pop
    return known ? RawJobSystemClass(version.dwPlatformId, version.dwMajorVersion, version.dwMinorVersion) : 0;
}

// Bytes that fit are only collected, so success here does not mean that they reached the printer;
// the caller must flush at the end. The subtraction cannot wrap, because filled never exceeds the
// buffer size.
bool RawJobWrite(RawJobWriter* writer, const BYTE* bytes, DWORD length) {
    if (length == 0) return true;
    if (bytes == nullptr) return false;
    if (length <= kRawJobBufferBytes - writer->filled) {
        std::memcpy(writer->buffer + writer->filled, bytes, length);
        writer->filled += length;
        return true;
    }
    // The older bytes must go out first to keep the order. With an empty buffer and 5000 new
    // bytes, the loop writes 2048 twice and 904 stay in the buffer; a remainder of exactly 2048 is
    // buffered as well.
    if (!RawJobFlush(writer)) return false;
    while (length > kRawJobBufferBytes) {
        if (!WriteOut(writer, bytes, kRawJobBufferBytes)) return false;
        bytes += kRawJobBufferBytes;
        length -= kRawJobBufferBytes;
    }
    std::memcpy(writer->buffer, bytes, length);
    writer->filled = length;
    return true;
}

bool RawJobFlush(RawJobWriter* writer) {
    const DWORD filled = writer->filled;
    // Cleared before the write, so bytes whose write failed are dropped and a later flush does not
    // send them again.
    writer->filled = 0;
    return WriteOut(writer, writer->buffer, filled);
}

bool RunRawJob(RawJobWriter* writer, const wchar_t* printerName, const BYTE* bytes, DWORD length) {
    PrinterOwner printer(OpenByName(printerName));
    if (!printer) return false;
    writer->printer = printer.get();
    writer->filled = 0;
    const int kind = RawJobSystemClassNow();
    bool ok = kind != 0;
    // Class 2 gets neither a document nor a page: its bytes are written straight to the opened
    // printer.
    const bool document = kind == 1 || kind >= 3, page = kind >= 3;
    if (ok && document) {
        DOC_INFO_1W info{const_cast<wchar_t*>(kSettingSheetDocument), nullptr, const_cast<wchar_t*>(L"RAW")};
        writer->jobId = StartDocPrinterW(writer->printer, 1, reinterpret_cast<BYTE*>(&info));
        ok = writer->jobId != 0;
        if (ok && page) ok = StartPagePrinter(writer->printer) != FALSE;
    }
    if (ok) ok = RawJobWrite(writer, bytes, length);
    // The flush stands left of && so that it runs even after a failure. It has nothing to send
    // then, because a failed RawJobWrite leaves the buffer empty.
    if (kind != 0) ok = RawJobFlush(writer) && ok;
    // A started document is ended even when the page or a write failed, so the job is not left
    // open; the earlier failure still decides the result.
    if (writer->jobId != 0) {
        if (page) ok = EndPagePrinter(writer->printer) != FALSE && ok;
        ok = EndDocPrinter(writer->printer) != FALSE && ok;
    }
    writer->jobId = 0;
    // The close ends the job's writes: it counts.
    ok = printer.close() && ok;
    writer->printer = nullptr;
    return ok;
}
