// The setting sheet: its command sequence by the model's flags, the RAW
// job's buffered writes and the system classes, and the job as the print
// system hands it to the printer's port, read back from the port's file.
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <cstring>
#include <string>
#include <vector>

#include "MaintSheetSupport.h"
#include "SheetTestSupport.h"
#include "host/PrinterInstall.h"
#include "pages/MaintenancePage.h"
#include "pages/PrinterAdjustDialog.h"
#include "settings/Data.h"

namespace {

using Bytes = std::vector<BYTE>;

// strlen stops at the first NUL, so the zero bytes of a sequence stand in byte lists beside the
// text and never inside it.
Bytes Ascii(const char* text) { return Bytes(text, text + strlen(text)); }
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Bytes kPacketExit = Bytes{0x00, 0x00, 0x00, 0x1B, 0x01} + Ascii("@QVK 1284.4\n@QVK     \n");
const Bytes kInitialise = Bytes{0x1B, 0x40, 0x1B, 0x40} + Ascii("Printer ID\r\n") + Bytes{0x00, 0x1B, 0x28, 0x52, 0x08, 0x00, 0x00} +
                          Ascii("REMOTE1");
const Bytes kLeave = Bytes{0x1B, 0x00, 0x00, 0x00, 0x0C, 0x1B, 0x40, 0x1B, 0x40, 0x1B, 0x28, 0x52, 0x08, 0x00, 0x00} +
                     Ascii("REMOTE1") + Bytes{'L', 'D', 0x00, 0x00};
const Bytes kEndOfJob = {'J', 'E', 0x01, 0x00, 0x00};
const Bytes kLeaveRemote = {0x1B, 0x00, 0x00, 0x00};
// The two bytes after the letters hold the length of what follows, low byte first: 03 00 covers
// the two zeros and the group.
Bytes Inquiry(BYTE group) { return {'A', 'I', 0x03, 0x00, 0x00, 0x00, group}; }

// SYSTEMTIME puts the weekday before the day of the month: here 2 is the weekday and 5 the day.
constexpr SYSTEMTIME kNow = {2024, 3, 2, 5, 14, 7, 9, 0};
// The year goes high byte first, 07 E8 for 2024, unlike the length 08 00 before it; month, day,
// hour, minute and second follow in a byte each, and the weekday is left out.
const Bytes kClock = {'T', 'I', 0x08, 0x00, 0x00, 0x07, 0xE8, 0x03, 0x05, 0x0E, 0x07, 0x09};

Bytes SheetOf(const std::wstring& model, const SYSTEMTIME& now = kNow) {
    Settings settings = SettingsFor(model);
    // The fill of 0xEE makes a byte that the builder counts but does not write show up in a
    // comparison. A result of 0 leaves an empty vector.
    Bytes out(kSettingSheetMaxBytes, 0xEE);
    out.resize(BuildSettingSheet(settings.data.get(), now, out.data(), out.size()));
    return out;
}

// What a fake printer was handed, write by write.
struct Writes {
    std::vector<Bytes> calls;
    bool fail = false;
    static bool Record(void* owner, HANDLE, const BYTE* bytes, DWORD length) {
        auto* self = static_cast<Writes*>(owner);
        // The bytes are copied, since the writer's buffer may be filled anew after the call, and
        // they are recorded before the answer, so a refused write stands in calls too.
        self->calls.emplace_back(bytes, bytes + length);
        return !self->fail;
    }
};

// A port of the test's own: a file beside the other jobs of the build.
std::wstring SheetPort() {
    wchar_t folder[MAX_PATH] = {};
    // GetFullPathNameW takes the ".." out, so the port's name is an absolute path. Both tests that
    // print share this one file and delete it before and after.
    GetFullPathNameW((ProgramFolder() + L"..\\printed\\setting-sheet.prn").c_str(), MAX_PATH, folder, nullptr);
    return folder;
}

// Looks at the printer's job while it is open, then writes as the print
// system's WritePrinter does.
struct JobWatch {
    const RawJobWriter* writer = nullptr;
    std::wstring document;
    static bool Write(void* owner, HANDLE printer, const BYTE* bytes, DWORD length) {
        auto* self = static_cast<JobWatch*>(owner);
        DWORD needed = 0;
        // The first call has no buffer and gives the size the job record needs; the second fills
        // it. The job number is read through the writer at this moment, because the job does not
        // exist yet when the watch is set up.
        GetJobW(printer, self->writer->jobId, 1, nullptr, 0, &needed);
        std::vector<BYTE> job(needed);
        if (needed && GetJobW(printer, self->writer->jobId, 1, job.data(), needed, &needed)) {
            const auto* info = reinterpret_cast<const JOB_INFO_1W*>(job.data());
            // pDocument points into the job buffer, so the name is copied out before that buffer
            // goes.
            self->document = info->pDocument ? info->pDocument : L"";
        }
        DWORD written = 0;
        return WritePrinter(printer, const_cast<BYTE*>(bytes), length, &written) && written == length;
    }
};

}  // namespace

TEST(SettingSheet, SequenceFollowsTheModel) {
    const struct {
        const char* name;
        const wchar_t* model;
        Bytes expected;
    } cases[] = {
        {"nothing to adjust: initialise, leave and leave remote mode", kPlainModel, kInitialise + kLeave + kLeaveRemote},
        {"every block", kMaintModel,
         kPacketExit + kInitialise + kClock + Inquiry(0) + Inquiry(1) + Inquiry(2) + Inquiry(3) + kLeave + kEndOfJob +
             kLeaveRemote},
        {"the demo model: the first group and both further groups", kBase,
         kInitialise + Inquiry(0) + Inquiry(1) + Inquiry(2) + kLeave + kLeaveRemote},
        {"the first inquiry left out, the single value asked", L"QZDEMO-preprint.CFG",
         kInitialise + Inquiry(1) + Inquiry(2) + Inquiry(3) + kLeave + kLeaveRemote},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SheetOf(c.model), c.expected);
    }
    // 30 bytes to initialise, 26 to leave and 4 to leave remote mode make 60. The full sequence
    // adds the packet exit of 27, the clock of 12, four inquiries of 7 and the end of job of 5: 60
    // + 27 + 12 + 28 + 5 = 132.
    EXPECT_EQ(SheetOf(kPlainModel).size(), 60u);
    EXPECT_EQ(SheetOf(kMaintModel).size(), 132u);
    // Too little room gives nothing rather than a cut sequence.
    Settings settings = SettingsFor(kMaintModel);
    // One byte short of the 132 the sequence needs.
    Bytes small(131);
    EXPECT_EQ(BuildSettingSheet(settings.data.get(), kNow, small.data(), small.size()), 0u);
}

TEST(SettingSheet, WritesGoThroughTheBufferInPieces) {
    // The expected lengths rest on a buffer of 2048 bytes. 5000 bytes give two full pieces and
    // leave 904 for the flush. 10 bytes and then 4097 send the 10 first, then two full pieces, and
    // 4097 - 4096 = 1 byte waits.
    const struct {
        const char* name;
        std::vector<DWORD> writes;
        std::vector<size_t> handed;  // the lengths the printer is handed, the final flush included
    } cases[] = {{"small writes gather", {100, 100}, {200}},
                 {"a full buffer is one write", {2048}, {2048}},
                 {"a large write in pieces, the rest kept", {5000}, {2048, 2048, 904}},
                 {"what does not fit flushes first", {2000, 100}, {2000, 100}},
                 {"a large write after a small one", {10, 4097}, {10, 2048, 2048, 1}},
                 {"empty writes", {0, 0}, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Writes writes;
        RawJobWriter writer{};
        writer.write = Writes::Record;
        writer.owner = &writes;
        Bytes all;
        BYTE next = 0;
        for (DWORD length : c.writes) {
            Bytes chunk(length);
            for (BYTE& b : chunk) b = next++;
            EXPECT_TRUE(RawJobWrite(&writer, chunk.data(), length));
            all = all + chunk;
        }
        EXPECT_TRUE(RawJobFlush(&writer));
        std::vector<size_t> lengths;
        Bytes handed;
        for (const Bytes& call : writes.calls) {
            lengths.push_back(call.size());
            handed = handed + call;
        }
        EXPECT_EQ(lengths, c.handed);
        EXPECT_EQ(handed, all) << "every byte once, in order";
    }
    // A write the printer refuses fails the job.
    Writes refusing;
    refusing.fail = true;
    RawJobWriter writer{};
    writer.write = Writes::Record;
    writer.owner = &refusing;
    // 3000 bytes are more than the buffer holds, so the refusal comes back from the write itself.
    // The 10 bytes below merely wait in the buffer, and their refusal is seen at the flush; a
    // caller has to check both results.
    Bytes big(3000, 1);
    EXPECT_FALSE(RawJobWrite(&writer, big.data(), static_cast<DWORD>(big.size())));
    Bytes small(10, 2);
    RawJobWriter buffered{};
    buffered.write = Writes::Record;
    buffered.owner = &refusing;
    EXPECT_TRUE(RawJobWrite(&buffered, small.data(), 10));
    EXPECT_FALSE(RawJobFlush(&buffered));
}

TEST(SettingSheet, SystemClasses) {
    // On the NT platform 3.10 is a lower class than 3.5, although 10 is greater than 5, so the
    // minor number cannot be compared by size alone. An unknown platform such as 7 gives 0 even
    // with version 10.0.
    const struct {
        DWORD platform, major, minor;
        int kind;
    } cases[] = {{VER_PLATFORM_WIN32s, 3, 1, 0},  {VER_PLATFORM_WIN32_WINDOWS, 4, 10, 1},
                 {VER_PLATFORM_WIN32_WINDOWS, 5, 0, 2}, {VER_PLATFORM_WIN32_NT, 3, 10, 3},
                 {VER_PLATFORM_WIN32_NT, 2, 0, 3}, {VER_PLATFORM_WIN32_NT, 3, 5, 4},
                 {VER_PLATFORM_WIN32_NT, 3, 51, 5}, {VER_PLATFORM_WIN32_NT, 10, 0, 6},
                 {VER_PLATFORM_WIN32_NT, 4, 0, 6}, {7, 10, 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(RawJobSystemClass(c.platform, c.major, c.minor), c.kind) << c.platform << " " << c.major << "." << c.minor;
    // The test has to run on a system of class 6, which the cases above give for NT 4.0 and 10.0.
    EXPECT_EQ(RawJobSystemClassNow(), 6);
}

TEST(SettingSheet, PrintedSheetReachesThePortAsARawJob) {
    const std::wstring printer = MaintPrinter(L"MaintSheetPort", kMaintModel, {});
    const std::wstring port = SheetPort();
    ASSERT_TRUE(SetPrinterPort(printer, port));
    DeleteFileW(port.c_str());
    ToolLibraryAnswer tool;
    tool.Report(1, 2);
    MaintSheet sheet(SettingsOn(printer));
    StatusProgramScript program(printer, "flag 1\n");
    SYSTEMTIME before{};
    GetLocalTime(&before);
    ModalDriver driver;
    driver.Expect(ModalKind::kDialog, [&](ModalWindow& dialog) {
        ASSERT_TRUE(PumpUntil(dialog.window, [&] { return IsEnabled(dialog.window, kAdjustPrintSheet); }));
        EXPECT_FALSE(IsEnabled(dialog.window, kAdjustFirstRow[0]));
        Click(dialog.window, kAdjustPrintSheet);
        EXPECT_TRUE(IsEnabled(dialog.window, kAdjustFirstRow[0])) << "the values may be typed once the sheet is out";
        EXPECT_TRUE(IsEnabled(dialog.window, kAdjustGroup2[3]));
        dialog.Press(kAdjustCancel);
    });
    sheet.RunDialog(PrinterSettingsDlgProc, kPrinterAdjustTemplate);
    ASSERT_TRUE(driver.Done()) << driver.Report();

    // The port's file holds the job's bytes: the sequence of the model, its
    // clock the local time of the print.
    const Bytes printed = ReadFileBytes(port);
    // The length is asserted first because the fixed indexes below need it. The clock block starts
    // after 27 bytes of packet exit and 30 of initialise, and its date after 5 more, so the year
    // is at 27 + 30 + 5 = 62.
    ASSERT_EQ(printed.size(), 132u);
    SYSTEMTIME at{};
    at.wYear = static_cast<WORD>(printed[62] << 8 | printed[63]);
    at.wMonth = printed[64];
    at.wDay = printed[65];
    at.wHour = printed[66];
    at.wMinute = printed[67];
    at.wSecond = printed[68];
    // The expected sheet is built from the clock just read, since the second of the print cannot
    // be known beforehand. The clock itself is then checked against the day on which the test
    // began.
    EXPECT_EQ(printed, SheetOf(kMaintModel, at));
    EXPECT_EQ(at.wYear, before.wYear);
    EXPECT_EQ(at.wMonth, before.wMonth);
    EXPECT_EQ(at.wDay, before.wDay);
    DeleteFileW(port.c_str());
}

TEST(SettingSheet, JobIsARawDocumentNamedForTheSheet) {
    const std::wstring printer = MaintPrinter(L"MaintSheetPort", kMaintModel, {});
    const std::wstring port = SheetPort();
    ASSERT_TRUE(SetPrinterPort(printer, port));
    DeleteFileW(port.c_str());
    const Bytes data(5000, 0x5A);
    RawJobWriter writer{};
    JobWatch watch;
    // The watch needs the writer's address because RunRawJob fills in jobId while it runs.
    watch.writer = &writer;
    writer.write = JobWatch::Write;
    writer.owner = &watch;
    EXPECT_TRUE(RunRawJob(&writer, printer.c_str(), data.data(), static_cast<DWORD>(data.size())));
    // Wine's spooler names the job but keeps no data type for it.
    EXPECT_EQ(watch.document, kSettingSheetDocument);
    EXPECT_EQ(writer.printer, nullptr) << "closed";
    EXPECT_EQ(writer.jobId, 0u);
    EXPECT_EQ(ReadFileBytes(port), data);
    // A printer that does not exist: nothing opened, no success.
    RawJobWriter none{};
    EXPECT_FALSE(RunRawJob(&none, L"QZ No Such Printer", data.data(), 10));
    DeleteFileW(port.c_str());
}
