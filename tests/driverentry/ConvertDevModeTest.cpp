// DrvConvertDevMode of the built driver library: the driver's default
// record and the copy of a caller's record, never written past the count.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "EntrySupport.h"
#include "tests/common/SettingsSupport.h"

namespace {

// Exercises the convert entry point along its two paths, building a default record and converting
// one record into another, mostly by comparing whole buffers byte for byte. Most calls go through
// Convert, which gathers the result, the last error and the updated count into an Outcome. Sizes
// follow one sum: 220 public bytes plus 796 private bytes make 1016. Destinations hold a known
// fill beforehand, so a refused call can be shown to have written nothing. Two helpers,
// BuildDriverDefaultDevMode and CopyDevModeKeepHeader, are also called directly, for names and
// headers that need no matching printer.
constexpr DWORD kUntouched = 0x5EED;

struct Outcome {
    BOOL result;
    DWORD error;
    LONG count;
};

// The count goes in by value and comes back in Outcome, because the entry point rewrites it
// through the pointer.
Outcome Convert(const wchar_t* printer, DEVMODEW* in, DEVMODEW* out, LONG count, DWORD mode) {
    // Planting a known value tells a call that sets no error apart from one that does; a leftover
    // code from an earlier call could otherwise pass for this one's.
    SetLastError(kUntouched);
    // The entry point takes a writable name, so it gets a copy and the caller's literal is never
    // handed over.
    std::wstring name = printer;
    Outcome o{};
    o.count = count;
    o.result = Driver().convert(name.data(), in, out, &o.count, mode);
    // Read directly after the call, before anything else can change the thread's last error.
    o.error = GetLastError();
    return o;
}

// The default record for a count one byte short fails before anything is
// written; with the full count it is the model's default record.
TEST(ConvertDevMode, DriverDefaultNeeds1016Bytes) {
    GuardedBuffer shortBuffer(1015);
    Outcome o = Convert(DemoPrinter(), nullptr, shortBuffer.record(), 1015, kDriverDefaultDevMode);
    EXPECT_EQ(o.result, FALSE);
    EXPECT_EQ(o.error, static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // The count now holds the size needed, so a caller can allocate that much and ask again.
    EXPECT_EQ(o.count, 1016);
    EXPECT_EQ(shortBuffer.bytes(), std::vector<BYTE>(1015, 0xA5));

    // A null output is answered like a short buffer even though the count is large enough, which
    // makes it a way to ask for the size.
    o = Convert(DemoPrinter(), nullptr, nullptr, 1016, kDriverDefaultDevMode);
    EXPECT_EQ(o.result, FALSE);
    EXPECT_EQ(o.error, static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(o.count, 1016);

    GuardedBuffer buffer(1016);
    o = Convert(DemoPrinter(), nullptr, buffer.record(), 1016, kDriverDefaultDevMode);
    EXPECT_EQ(o.result, TRUE);
    EXPECT_EQ(o.count, 1016);
    EXPECT_EQ(buffer.bytes(), ModelDefaultRecord(DemoPrinter()));
    EXPECT_EQ(buffer.record()->dmSize, 220);
    EXPECT_STREQ(buffer.record()->dmDeviceName, DemoPrinter());
}

// The default record's device name is the printer name without an
// extension, cut to 31 characters, for names of any length up to the 259
// characters a printer name may have.
TEST(ConvertDevMode, DefaultRecordOfLongPrinterNames) {
    const std::wstring longName(259, L'P');
    // 257 letters, the backslash and the Q make 259 characters, so the folder part alone far
    // exceeds the 31 that are kept.
    const std::wstring longFolder = std::wstring(257, L'F') + L"\\Q";
    const struct {
        const char* what;
        std::wstring name;
        std::wstring device;
    } cases[] = {
        {"a plain name", L"Office printer", L"Office printer"},
        {"an extension is dropped", L"Office.printer", L"Office"},
        {"a server and queue", L"\\\\server\\queue", L"\\\\server\\queue"},
        {"a name of 259 characters", longName, longName.substr(0, 31)},
        {"a long name with an extension", longName.substr(0, 250) + L".ext", longName.substr(0, 31)},
        {"a folder part of 258 characters", longFolder, longFolder.substr(0, 31)},
    };
    for (const auto& c : cases) {
        GuardedBuffer buffer(1016);
        // The handle is the demo printer's in every case and only the name varies, so none of
        // these names has to exist as a printer.
        ASSERT_EQ(BuildDriverDefaultDevMode(buffer.record(), HandleOf(DemoPrinter()), c.name.c_str()), TRUE) << c.what;
        EXPECT_EQ(std::wstring(buffer.record()->dmDeviceName), c.device) << c.what;
        EXPECT_EQ(buffer.record()->dmSize, 220) << c.what;
    }
}

// The printer is named by what comes before the first comma; a printer
// that cannot be opened is answered TRUE with the output untouched.
TEST(ConvertDevMode, PrinterNames) {
    GuardedBuffer buffer(1016);
    const std::wstring withComma = std::wstring(DemoPrinter()) + L",LocalOnly";
    Outcome o = Convert(withComma.c_str(), nullptr, buffer.record(), 1016, kDriverDefaultDevMode);
    EXPECT_EQ(o.result, TRUE);
    // Equality with the plain name's record also shows that the suffix after the comma does not
    // reach the device name.
    EXPECT_EQ(buffer.bytes(), ModelDefaultRecord(DemoPrinter()));

    GuardedBuffer untouched(1016);
    o = Convert(L"QZ No Such Printer", nullptr, untouched.record(), 1016, kDriverDefaultDevMode);
    EXPECT_EQ(o.result, TRUE);
    EXPECT_EQ(untouched.bytes(), std::vector<BYTE>(1016, 0xA5));
    // A null name gets the same answer as an unknown printer: TRUE, with nothing written.
    EXPECT_EQ(Driver().convert(nullptr, nullptr, untouched.record(), &o.count, kDriverDefaultDevMode), TRUE);
    EXPECT_EQ(untouched.bytes(), std::vector<BYTE>(1016, 0xA5));
}

TEST(ConvertDevMode, BadModesAndCounts) {
    GuardedBuffer buffer(1016);
    std::wstring name = DemoPrinter();
    SetLastError(kUntouched);
    // Called without the helper, since Convert always passes a valid count pointer.
    EXPECT_EQ(Driver().convert(name.data(), nullptr, buffer.record(), nullptr, kDriverDefaultDevMode), FALSE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    Outcome o = Convert(DemoPrinter(), buffer.record(), buffer.record(), 1016, kConvertDevMode351);
    EXPECT_EQ(o.result, FALSE);
    EXPECT_EQ(o.error, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    o = Convert(DemoPrinter(), buffer.record(), buffer.record(), 1016, 8);
    EXPECT_EQ(o.result, FALSE);
    // An unknown mode fails without setting an error, unlike the 3.51 mode above, which reports an
    // invalid parameter.
    EXPECT_EQ(o.error, kUntouched);
    EXPECT_EQ(buffer.bytes(), std::vector<BYTE>(1016, 0xA5));
}

// Records with the driver's header and the given sizes and versions.
std::vector<BYTE> Header(WORD size, WORD extra, WORD driverVersion, size_t bytes, BYTE fill) {
    // The fill covers every byte first, so only the four header fields at offsets 64 to 71 differ
    // from it.
    std::vector<BYTE> record(bytes, fill);
    auto* r = reinterpret_cast<DEVMODEW*>(record.data());
    r->dmSpecVersion = 0x401;
    r->dmDriverVersion = driverVersion;
    r->dmSize = size;
    r->dmDriverExtra = extra;
    return record;
}

// The out fields form the header placed in the destination before the call. The count is both the
// size passed and the real size of the buffer; countAfter is what the call leaves in it, such as
// 188 + 796 = 984 for the old size. The error is compared only when the result is FALSE, so the 0
// in successful rows is a filler.
struct ConvertCase {
    const char* name;
    WORD outSize;
    WORD outExtra;
    WORD outDriverVersion;
    LONG count;
    bool in;
    BOOL result;
    DWORD error;
    LONG countAfter;
};

// The input is the model's default record. Whatever fails writes nothing.
const ConvertCase kConvertCases[] = {
    {"own record", 220, 796, 0x520, 1016, true, TRUE, 0, 1016},
    {"old size", 188, 796, 0x520, 1016, true, TRUE, 0, 984},
    {"one byte short", 220, 796, 0x520, 1015, true, FALSE, ERROR_INSUFFICIENT_BUFFER, 1016},
    {"another driver version", 220, 796, 0x400, 1016, true, FALSE, ERROR_INVALID_PARAMETER, 1016},
    {"declared past the count", 220, 2000, 0x520, 1016, true, FALSE, ERROR_INVALID_PARAMETER, 1016},
    {"no input", 220, 796, 0x520, 1016, false, FALSE, ERROR_INVALID_PARAMETER, 1016},
};

TEST(ConvertDevMode, ConvertsIntoTheCallersRecord) {
    std::vector<BYTE> in = ModelDefaultRecord(DemoPrinter());
    for (const ConvertCase& c : kConvertCases) {
        SCOPED_TRACE(c.name);
        // Sized to exactly the count passed, so a write past the count would leave the buffer.
        GuardedBuffer out(static_cast<size_t>(c.count));
        const std::vector<BYTE> header = Header(c.outSize, c.outExtra, c.outDriverVersion, out.bytes().size(), 0xA5);
        std::memcpy(out.data(), header.data(), header.size());
        Outcome o = Convert(DemoPrinter(), c.in ? reinterpret_cast<DEVMODEW*>(in.data()) : nullptr, out.record(),
                            c.count, kConvertDevMode);
        EXPECT_EQ(o.result, c.result);
        if (!c.result) {
            EXPECT_EQ(o.error, c.error);
        }
        EXPECT_EQ(o.count, c.countAfter);
        if (!c.result) {
            EXPECT_EQ(out.bytes(), header);
            continue;
        }
        const DEVMODEW* r = out.record();
        EXPECT_EQ(r->dmSize, c.outSize);
        EXPECT_EQ(r->dmDriverExtra, c.outExtra);
        // The destination came in with 0x401, so for the 188-byte size the call itself rewrites
        // the version to 0x320 to match.
        EXPECT_EQ(r->dmSpecVersion, c.outSize == 188 ? 0x320 : 0x401);
        EXPECT_EQ(std::memcmp(r->dmDeviceName, in.data(), 64), 0);
        // Starts at 72 because the bytes from 64 to 71 are the destination's own versions and
        // sizes; 116 bytes are compared for the old size and 148 for the full one.
        EXPECT_EQ(std::memcmp(out.data() + 72, in.data() + 72, c.outSize - 72), 0) << "public fields after the header";
        if (c.outSize == 220) {
            EXPECT_EQ(out.bytes(), in) << "the record comes back unchanged";
        }
    }
}

// The header is the destination's; the copy is as long as the shorter
// part of both.
TEST(ConvertDevMode, CopyKeepsTheDestinationsHeader) {
    // Different fills show for each byte whether it was copied (0x11) or kept (0x22).
    std::vector<BYTE> source = Header(220, 796, 0x520, 1016, 0x11);
    std::vector<BYTE> dest = Header(188, 796, 0x520, 1016, 0x22);
    auto* s = reinterpret_cast<DEVMODEW*>(source.data());
    auto* d = reinterpret_cast<DEVMODEW*>(dest.data());
    EXPECT_EQ(CopyDevModeKeepHeader(s, d), 188 + 796);
    EXPECT_EQ(d->dmSize, 188);
    EXPECT_EQ(d->dmDriverExtra, 796);
    EXPECT_EQ(d->dmSpecVersion, 0x320);
    EXPECT_EQ(dest[100], 0x11);
    EXPECT_EQ(dest[187], 0x11);
    EXPECT_EQ(dest[188], 0x11) << "the private part starts at the destination's size";
    EXPECT_EQ(dest[188 + 795], 0x11);
    // Offset 984 is the first byte after the copied 188 + 796, so it keeps the destination's fill.
    EXPECT_EQ(dest[188 + 796], 0x22);

    // Here the destination's private part is the shorter one: 16 bytes are copied out of 796, and
    // offset 236 is the first left alone.
    std::vector<BYTE> small = Header(220, 16, 0x520, 1016, 0x33);
    EXPECT_EQ(CopyDevModeKeepHeader(s, reinterpret_cast<DEVMODEW*>(small.data())), 220 + 16);
    EXPECT_EQ(small[236], 0x33);
    EXPECT_EQ(CopyDevModeKeepHeader(s, nullptr), -1);
    EXPECT_EQ(CopyDevModeKeepHeader(nullptr, d), -1);
    // One step away from the source's 0x520 is enough to be refused; the versions must be equal.
    d->dmDriverVersion = 0x521;
    EXPECT_EQ(CopyDevModeKeepHeader(s, d), -1);
}

}  // namespace
