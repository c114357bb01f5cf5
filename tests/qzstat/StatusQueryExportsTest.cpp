// The one-shot status exports as the driver library calls them: the reply
// in a global block that PrReleasePrinterStatus frees, every failure code,
// the communication library each driver names; replies of every form fed
// at random to the status export; and the exports used from several
// threads at once.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <cctype>
#include <initializer_list>
#include <random>
#include <string>
#include <thread>
#include <vector>
#include "ExportsSupport.h"
#include "TestSupport.h"

namespace {

using namespace ConfigPrinter;

// A complete printer: a device id that names the model, channel 4 with mode bit 4, and one text
// status. A query against it succeeds with 16 bytes, the length of TextReply("ST:04;").
const char kReadyPrinterLines[] = "deviceid MFG:VX;MDL:QZ-T;\nchannel 4 0x0004\nstatus text ST:04;\n";
// The section belongs to a different printer, so the library answers -3 for kPrinter even though
// the model and channel would fit.
const char kOtherPrinter[] = "[printer QZ Someone Else]\ndeviceid MDL:QZ-T;\nchannel 4 0x0004\n";

// One query by either export: its result and the reply it handed over.
struct Query {
    // Above zero it is the length of the reply in bytes; zero and below mean that no block was
    // handed over.
    int result = 0;
    std::string reply;
    bool released = true;  // the block was handed back, or none was given
};

// Runs one query through PrGetPrinterStatus2 when second is set, otherwise through
// PrGetPrinterStatus, and checks what both owe the caller: a null block without a reply, or a
// zero-terminated block that is copied and released here. withOut set to false passes no place for
// the block at all.
Query Ask(bool second, const wchar_t* printer, bool withOut = true) {
    Query q;
    // The block starts as a pointer that is not null and is never followed. Starting from null,
    // the check on failed queries would pass even if the export left the variable untouched.
    BYTE* block = reinterpret_cast<BYTE*>(1);
    // Starts away from 0 for the same reason: the check below then proves that the export wrote
    // it, on failures too.
    BYTE flag = 9;
    if (second) {
        q.result = Pr().query2(printer, withOut ? &block : nullptr, &flag);
        EXPECT_EQ(flag, 0) << "no cartridge report for these printers";
    } else {
        // The first export takes a narrow name. The string lives until the call returns, and a
        // null printer is still passed as null below, so the null and the empty name stay two
        // separate cases.
        const std::string ansi = printer ? Narrow(printer) : "";
        q.result = Pr().query(printer ? ansi.c_str() : nullptr, withOut ? &block : nullptr);
    }
    // The export never received the address of block, which still holds the placeholder 1 and must
    // be neither read nor released.
    if (!withOut) return q;
    // Zero counts as no reply here, the same as a negative code.
    if (q.result <= 0) {
        EXPECT_EQ(block, nullptr) << "no block stays with the caller";
        return q;
    }
    EXPECT_NE(block, nullptr);
    if (!block) return q;
    // Copied by length because a reply can hold zero bytes, and before the release below, after
    // which the memory is gone.
    q.reply.assign(reinterpret_cast<const char*>(block), static_cast<size_t>(q.result));
    // A 16-byte reply needs at least 17 bytes. The comparison is not for equality because
    // GlobalSize may report more than was asked for.
    EXPECT_GE(GlobalSize(block), static_cast<SIZE_T>(q.result) + 1);
    EXPECT_EQ(block[q.result], 0) << "a zero byte after the reply";
    Pr().release(block);
    return q;
}

// Each row sets up the driver values and the simulated printer, asks once, and compares the code;
// both exports must agree on every row. Rows with a reply also check its bytes and that the
// channel and the library were closed again.
TEST_F(ExportsTest, OneShotQueriesAnswerTheReplyOrTheCode) {
    struct Case {
        const char* name;
        const char* lines;  // of the printer's section
        // Written to the driver values before the query, which picks the library to load from
        // them.
        const wchar_t* library;
        const wchar_t* printer;
        // A positive value is the reply's length. Codes scripted for a library call, such as -7
        // for VQInitialize or -17 for the status read, come back unchanged, while a fault inside
        // the library becomes -99.
        int result;
    };
    // The model must appear in the device id in the same letter case and with its closing
    // semicolon: "MDL:qz-t;" and "MDL:QZ-T" without the semicolon both give -57. A channel list
    // without a usable entry gives -55, but an empty list gives 0, the same as a printer with no
    // reply.
    const Case cases[] = {
        {"the reply", kReadyPrinterLines, kVqLibrary, kPrinter, 16},
        {"no printer name", kReadyPrinterLines, kVqLibrary, L"", -50},
        {"null printer name", kReadyPrinterLines, kVqLibrary, nullptr, -50},
        {"printer not installed", kReadyPrinterLines, kVqLibrary, L"QZ No Such Printer", -52},
        {"library missing", kReadyPrinterLines, L"QZNONE.DLL", kPrinter, -53},
        {"library without VQGetStatus", kReadyPrinterLines, kVqNoStatusLibrary, kPrinter, -54},
        {"start refused", "[library]\nfail VQInitialize -7\n", kVqLibrary, kPrinter, -7},
        {"another model", "deviceid MDL:QZ-OTHER;\nchannel 4 0x0004\nstatus text ST:04;\n", kVqLibrary, kPrinter, -57},
        {"letter case differs", "deviceid MDL:qz-t;\nchannel 4 0x0004\nstatus text ST:04;\n", kVqLibrary, kPrinter,
         -57},
        {"model without its end", "deviceid MDL:QZ-T\nchannel 4 0x0004\nstatus text ST:04;\n", kVqLibrary, kPrinter,
         -57},
        {"no device id", "channel 4 0x0004\nstatus text ST:04;\n", kVqLibrary, kPrinter, -4},
        {"printer unknown to the library", kOtherPrinter, kVqLibrary, kPrinter, -3},
        {"no channel with the status mode", "deviceid MDL:QZ-T;\nchannel 0x10000003 0x0003\nstatus text ST:04;\n",
         kVqLibrary, kPrinter, -55},
        {"the last candidate channel", "deviceid MDL:QZ-T;\nchannel 0x10000003 0x0004\nstatus text ST:04;\n",
         kVqLibrary, kPrinter, 16},
        {"no channels", "deviceid MDL:QZ-T;\nstatus text ST:04;\n", kVqLibrary, kPrinter, 0},
        {"no reply", "deviceid MDL:QZ-T;\nchannel 4 0x0004\n", kVqLibrary, kPrinter, 0},
        {"read failure", "deviceid MDL:QZ-T;\nchannel 4 0x0004\nstatus text ST:04;\nfail VQGetStatus:data -17\n",
         kVqLibrary, kPrinter, -17},
        {"fault reading the status",
         "deviceid MDL:QZ-T;\nchannel 4 0x0004\nstatus text ST:04;\nfail VQGetStatus:data fault\n", kVqLibrary,
         kPrinter, -99},
        {"fault reading the device id", "deviceid MDL:QZ-T;\nchannel 4 0x0004\nfail VQGetDeviceID fault\n",
         kVqLibrary, kPrinter, -99},
        {"more claimed than delivered",
         "deviceid MDL:QZ-T;\nchannel 4 0x0004\nstatus text ST:04;\nfail VQGetStatus:data overflow\n", kVqLibrary,
         kPrinter, 16},
    };
    for (bool second : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(second ? "PrGetPrinterStatus2: " : "PrGetPrinterStatus: ") + c.name);
            // Written anew for each row, so the library named by one row does not carry over into
            // the next.
            DriverValues({}, c.library);
            const std::string lines = c.lines;
            // The start of the text decides how it is used. A text with its own [printer line is a
            // whole script; a [library] text is appended to the ready printer's lines, so that the
            // refused start is the only thing wrong; anything else is the printer's section
            // itself.
            if (lines.rfind("[printer", 0) == 0)
                Script(lines);
            else
                PrinterScript(lines.rfind("[library]", 0) == 0 ? kReadyPrinterLines + lines : lines);
            // Cleared after the set-up, so the counts below cover this one query.
            ClearLog();
            Query q = Ask(second, c.printer);
            EXPECT_EQ(q.result, c.result);
            if (q.result > 0) {
                EXPECT_EQ(q.reply, TextReply("ST:04;"));
            }
            // Compares the two counts rather than expecting one of each, because rows such as the
            // missing printer name or the missing library may load nothing, and 0 equals 0 there.
            EXPECT_EQ(Count(" library loaded"), Count(" library unloaded")) << "nothing stays loaded";
            // A query that got its reply must also have closed its channel and released the
            // library, once each.
            if (c.result == 16) {
                EXPECT_EQ(Count("VQCloseChannel handle=1 -> 0"), 1);
                EXPECT_EQ(Count(" VQRelease "), 1);
            }
        }
    }
    // Valid driver values again, so the missing place for the block is the only reason left for a
    // failure.
    DriverValues();
    EXPECT_EQ(Ask(false, kPrinter, false).result, -51);
    EXPECT_EQ(Ask(true, kPrinter, false).result, -51);
    // Releasing null must be harmless: the threaded test below releases its block without looking
    // at the result first.
    Pr().release(nullptr);
}

// Lines of the call log naming the call and holding the text.
int CallsWith(const std::string& log, const std::string& call, const std::string& text) {
    int n = 0;
    size_t start = 0;
    // A last line without a newline is still counted: end becomes the log's size, and start then
    // moves past it and ends the loop.
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        const std::string line = log.substr(start, end - start);
        // The spaces on both sides keep a call from matching inside a longer name. Both texts must
        // be on the same line, which two separate counts over the whole log could not show.
        if (line.find(" " + call + " ") != std::string::npos && line.find(text) != std::string::npos) ++n;
        start = end + 1;
    }
    return n;
}

// A size past 64 KiB announced by any of the three size calls is refused
// before anything is allocated: no data call follows, and the query ends
// as for a failed allocation.
TEST_F(ExportsTest, OneShotSizesPastTheBoundAreNeverAskedFor) {
    // 65536 is the largest size accepted and 65537 the first refused. 2147483632 is 16 below 2 to
    // the 31st, so it is still positive as a signed 32-bit number and only a check against the
    // bound catches it.
    const struct {
        const char* call;
        const char* size;
        int result;
    } cases[] = {
        {"VQGetDeviceID", "2147483632", -56},
        {"VQGetDeviceID", "65537", -56},
        {"VQGetDeviceID", "65536", 16},
        {"VQGetAvailableChannel", "2147483632", -56},
        {"VQGetAvailableChannel", "65537", -56},
        {"VQGetAvailableChannel", "65536", 16},
        {"VQGetStatus", "2147483632", -56},
        {"VQGetStatus", "65537", -56},
        {"VQGetStatus", "65536", 16},
    };
    for (bool second : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(second ? "PrGetPrinterStatus2: " : "PrGetPrinterStatus: ") + c.call + " " +
                         c.size);
            DriverValues({}, kVqLibrary);
            // The size call fails with -4 and announces the given size. In the 65536 rows the
            // query still ends with 16, because the result is the length delivered and not the
            // length announced.
            PrinterScript(std::string(kReadyPrinterLines) + "fail " + c.call + ":size -4 size " + c.size + "\n");
            ClearLog();
            const Query q = Ask(second, kPrinter);
            EXPECT_EQ(q.result, c.result);
            const std::string log = LogText();
            // The size call passes no buffer and must happen once in every row; the data call
            // passes one and must happen only when the size was accepted.
            EXPECT_EQ(CallsWith(log, c.call, "buffer=no"), 1);
            EXPECT_EQ(CallsWith(log, c.call, "buffer=yes"), c.result > 0 ? 1 : 0);
            EXPECT_EQ(Count(" library loaded"), Count(" library unloaded")) << "nothing stays loaded";
        }
    }
    DriverValues();
}

// The channel opened is the first of the candidates 4, 0x10000005,
// 0x10010003, 0x10000003 and 0x2000001 in that order that the printer
// offers with mode bit 4, whatever the order of its list: each row offers
// two neighbours of the order, the later one first.
TEST_F(ExportsTest, OneShotQueryOpensTheFirstCandidateChannel) {
    // Mode bit 4 is what counts, not the whole mode: 0x000C contains it, 0x0003 and 0x0008 do not.
    // The last row shows that ids are compared exactly, since the direct neighbours of 0x2000001
    // are refused.
    const struct {
        const char* name;
        const char* channels;
        // The text runs on to the arrow so that the id must end there; "channel=0x4" alone would
        // also match a longer id starting with the same digit.
        const char* opened;  // the log's "channel=..." of the open, or none
        int result;
    } cases[] = {
        {"4 before 0x10000005", "channel 0x10000005 0x0004\nchannel 4 0x0004\n", "channel=0x4 ->", 16},
        {"0x10000005 before 0x10010003", "channel 0x10010003 0x0004\nchannel 0x10000005 0x0004\n",
         "channel=0x10000005 ->", 16},
        {"0x10010003 before 0x10000003", "channel 0x10000003 0x0004\nchannel 0x10010003 0x0004\n",
         "channel=0x10010003 ->", 16},
        {"0x10000003 before 0x2000001", "channel 0x02000001 0x0004\nchannel 0x10000003 0x0004\n",
         "channel=0x10000003 ->", 16},
        {"4 without the status mode", "channel 4 0x0003\nchannel 0x10000005 0x000C\n", "channel=0x10000005 ->", 16},
        {"0x2000001 alone", "channel 0x02000001 0x0004\n", "channel=0x2000001 ->", 16},
        {"0x2000001 with mode 8 only", "channel 0x02000001 0x0008\n", nullptr, -55},
        {"ids beside 0x2000001", "channel 0x02000000 0x0004\nchannel 0x02000002 0x0004\n", nullptr, -55},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DriverValues();
        PrinterScript(std::string("deviceid MDL:QZ-T;\n") + c.channels + "status text ST:04;\n");
        ClearLog();
        const Query q = Ask(false, kPrinter);
        EXPECT_EQ(q.result, c.result);
        // With no candidate to use, the query must end with -55 before it tries to open anything.
        EXPECT_EQ(Count("VQOpenChannel"), c.opened ? 1 : 0);
        if (c.opened) {
            EXPECT_EQ(Count(c.opened), 1);
        }
    }
    // The last candidate's tagged reply, handed over whole.
    DriverValues();
    // The script gives five bytes and the reply arrives with "hbm" in front of them, hence the
    // length of 8.
    PrinterScript("deviceid MDL:QZ-T;\nchannel 0x02000001 0x0004\nstatus tagged FE 01 1C FF 00\n");
    const Query q = Ask(false, kPrinter);
    EXPECT_EQ(q.result, 8);
    // The length is given explicitly because the last byte is zero and would otherwise be dropped
    // from the expected text.
    EXPECT_EQ(q.reply, std::string("hbm\xFE\x01\x1C\xFF\x00", 8));
}

// Module names in the call log carry the letters the library was asked by.
class LibraryChoiceTest : public ExportsTest {
protected:
    // Counts on lower-case copies of both the log and the wanted text, so "QZVQT library loaded"
    // is found however the driver values spelled the name.
    int CountIgnoringCase(const char* part) const {
        std::string log = LogText(), wanted = part;
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which a plain char above 0x7F can have.
        for (auto* text : {&log, &wanted})
            for (char& ch : *text) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
        int count = 0;
        for (size_t at = log.find(wanted); at != std::string::npos; at = log.find(wanted, at + 1)) ++count;
        return count;
    }
};

// The same simulated library is placed in an install folder under two names, and VQAPI.DLL beside
// the program only for the row that needs it. Which copy loads, or -53 when none does, shows how
// the driver values were read.
TEST_F(LibraryChoiceTest, TheOneShotQueryLoadsTheLibraryTheDriverNames) {
    const std::wstring install = TempFolder() + L"qzst-install";
    CreateDirectoryW(install.c_str(), nullptr);
    const std::wstring copies[] = {install + L"\\VQAPI4.DLL", install + L"\\QZVQT.DLL"};
    // FALSE lets the copy overwrite a file left over from an interrupted run.
    for (const std::wstring& copy : copies) CopyFileW(ProgramFolderFile(kVqLibrary).c_str(), copy.c_str(), FALSE);
    const std::wstring fallback = ProgramFolderFile(L"VQAPI.DLL");
    // A leftover VQAPI.DLL could let a row succeed that is meant to find no library.
    DeleteFileW(fallback.c_str());
    struct Case {
        const char* name;
        std::vector<Value> values;
        // Whether VQAPI.DLL exists in the program folder while this row runs.
        bool fallback;
        int result;
        const char* loaded;
    };
    const std::string folder = Quoted(install);
    // Rows 1 and 2 differ only in the version: 4 joins the install folder to the name, 3 uses the
    // name alone and fails although the file is in that folder. Row 3 has no version, and the name
    // vqapi4.dll, in any letter case, is enough to use the folder.
    const Case cases[] = {
        {"version 4: from the install folder",
         {Driver("VQAPI_VERSION", "4"), Driver("VQAPI32", "\"QZVQT.DLL\""), Driver("InstallPath", folder)}, false, 16,
         "QZVQT library loaded"},
        {"version 3: by name alone",
         {Driver("VQAPI_VERSION", "3"), Driver("VQAPI32", "\"QZVQT.DLL\""), Driver("InstallPath", folder)}, false, -53,
         nullptr},
        {"no version, the version-4 library in small letters: from the install folder",
         {Driver("VQAPI32", "\"vqapi4.dll\""), Driver("InstallPath", folder)}, false, 16, "vqapi4 library loaded"},
        {"version 4 without an install folder",
         {Driver("VQAPI_VERSION", "4"), Driver("VQAPI32", "\"QZVQT.DLL\"")}, false, -53, nullptr},
        {"no values: VQAPI.DLL by name", {Driver("InstallPath", folder)}, true, 16, "VQAPI library loaded"},
    };
    PrinterScript(kReadyPrinterLines);
    // A name alone is never looked for in the current folder, which holds
    // both copies here.
    wchar_t previous[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, previous);
    // Stops the test on failure, because the rows expecting -53 prove something about the current
    // folder only while it holds the copies.
    ASSERT_TRUE(SetCurrentDirectoryW(install.c_str()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The model is added to every row; the query compares it with the printer's device id and
        // could not reach 16 without it.
        std::vector<Value> values = {Driver("ModelID", Quoted(kModel))};
        values.insert(values.end(), c.values.begin(), c.values.end());
        WriteSetupData(values);
        if (c.fallback) CopyFileW(ProgramFolderFile(kVqLibrary).c_str(), fallback.c_str(), FALSE);
        ClearLog();
        EXPECT_EQ(Ask(true, kPrinter).result, c.result);
        if (c.loaded) {
            EXPECT_EQ(CountIgnoringCase(c.loaded), 1);
        }
        DeleteFileW(fallback.c_str());
    }
    // Goes back first, since Windows does not remove a folder that is a process's current one.
    SetCurrentDirectoryW(previous);
    DriverValues();
    for (const std::wstring& copy : copies) DeleteFileW(copy.c_str());
    RemoveDirectoryW(install.c_str());
}

// Replies of each form, random and mutated from valid ones, served by the
// simulated printer to the status export and to the one-shot query.
TEST_F(ExportsTest, FuzzedRepliesThroughTheExports) {
    // One valid reply of each form: text, binary and tagged. The last two are built with explicit
    // lengths because they contain zero bytes. Their headers are 9, 12 and 3 bytes long, the sizes
    // passed to mutated below.
    const std::string seeds[] = {
        TextReply("ST:04;ER:00;IQ:4A3C2814;WR:10,11;RC:01;INK:0003,0004,0005,0001;CA:81;"),
        std::string("@BDC ST2\r\n\x1C\x00", 12) +
            std::string("\x01\x01\x04\x02\x01\x00\x04\x02\x10\x11\x0F\x07\x04\x03\x01\x32\x00\x09\x02\x6E\x19\x03\x00\x01"
                        "\x02\x1F\x01\x05",
                        28),
        std::string("hbm\x10\x01\x00\xFE\x01\x1C\xFF\x00", 11),
    };
    // A fixed seed gives the same replies on each run, so a failing index can be looked at again.
    std::mt19937 random(7031);
    // Replies mutated from one seed: bytes changed, cut, or random after the header.
    auto mutated = [&](const std::string& seed, int headerSize, int count) {
        std::vector<std::string> replies;
        // The three kinds of damage take turns, so 120 replies hold 40 of each.
        for (int i = 0; i < count; ++i) {
            std::string reply = seed;
            switch (i % 3) {
                case 0:
                    // Changes one to four bytes and keeps the length; the same position may be hit
                    // twice.
                    for (int n = 1 + random() % 4; n > 0; --n)
                        reply[random() % reply.size()] = static_cast<char>(random());
                    break;
                case 1:
                    // Keeps between one byte and the whole seed, so a reply is never empty.
                    reply.resize(1 + random() % reply.size());
                    break;
                default:
                    reply.resize(static_cast<size_t>(headerSize));
                    // Adds 0 to 59 random bytes after the intact header, which takes the reply
                    // past a check of the header alone.
                    for (int n = random() % 60; n > 0; --n) reply += static_cast<char>(random());
                    break;
            }
            replies.push_back(reply);
        }
        return replies;
    };
    std::vector<std::string> replies = mutated(seeds[0], 9, 120), binary = mutated(seeds[1], 12, 120);
    // Interleaves the lists. Each insertion moves the later text replies up by one, so binary[0]
    // lands at 1, binary[1] at 3 and the last at 239; text replies end up at even indexes and
    // binary ones at odd.
    for (size_t i = 0; i < binary.size(); ++i) replies.insert(replies.begin() + static_cast<long>(2 * i + 1), binary[i]);
    auto hex = [](const std::string& bytes) {
        std::string text = "status hex";
        char piece[4];
        // Read as unsigned char, so a byte such as 0xFE prints as two digits. A space, two digits
        // and the terminator fill piece exactly.
        for (unsigned char b : bytes) {
            snprintf(piece, sizeof piece, " %02X", b);
            text += piece;
        }
        return text + "\n";
    };
    std::string lines = "deviceid MDL:QZ-T;\nchannel 4 0x0004\n";
    // One status line per reply, in order: the status call number i below is compared with
    // replies[i], so no other status read may come between them.
    for (const std::string& reply : replies) lines += hex(reply);
    PrinterScript(lines);
    ASSERT_EQ(Start(), 0);
    ASSERT_EQ(Pr().getChannel(nullptr), 0);
    int written = 0;
    for (size_t i = 0; i < replies.size(); ++i) {
        SCOPED_TRACE(i);
        // The argument alternates with the form of the reply: 0 for the text ones, 1 for the
        // binary ones.
        StatusOuts outs = GetStatus(static_cast<int>(i % 2));
        ASSERT_TRUE(outs.result == 1 || outs.result == 0 || outs.result == -1);
        // A damaged reply may be rejected, and that is no failure. Only a status reported as made
        // from the reply must have stored it byte for byte.
        if (outs.result == 1 && outs.real != 0) {
            EXPECT_EQ(StatusValue(), replies[i]) << "a status made of a reply keeps that reply";
            ++written;
        }
    }
    // Without this the loop would also pass if every reply were rejected and nothing were ever
    // compared.
    EXPECT_GT(written, 0);
    EXPECT_EQ(Pr().end(), 0);

    // Tagged replies on the channel that delivers them.
    const std::vector<std::string> tagged = mutated(seeds[2], 3, 90);
    lines = "deviceid MDL:QZ-T;\nchannel 0x02000001 0x0004\n";
    for (const std::string& reply : tagged) lines += hex(reply);
    PrinterScript(lines);
    ASSERT_EQ(Start(), 0);
    ASSERT_EQ(Pr().getChannel(nullptr), 0);
    for (size_t i = 0; i < tagged.size(); ++i) {
        SCOPED_TRACE(i);
        StatusOuts outs = GetStatus(0);
        ASSERT_TRUE(outs.result == 1 || outs.result == 0 || outs.result == -1);
        if (outs.result == 1 && outs.real != 0) {
            EXPECT_EQ(StatusValue(), tagged[i]);
        }
    }
    EXPECT_EQ(Pr().end(), 0);
    lines = "deviceid MDL:QZ-T;\nchannel 4 0x0004\n";
    for (const std::string& reply : replies) lines += hex(reply);

    // The one-shot query hands over each reply as it came, whatever it holds.
    PrinterScript(lines);
    // Both exports take turns. Every query gets replies[0] and not the next line, because a
    // freshly loaded library starts again at the first status.
    for (size_t i = 0; i < 12; ++i) {
        Query q = Ask(i % 2 == 1, kPrinter);
        EXPECT_EQ(q.result, static_cast<int>(replies[0].size()));
        EXPECT_EQ(q.reply, replies[0]) << "each query loads the library anew";
    }
}

// Threads of one process use the exports together: a monitoring client
// reads the status while other threads set the printer information for
// the same printer and ask it once. No reader sees the printer
// information half written.
TEST_F(ExportsTest, ExportsFromSeveralThreadsAtOnce) {
    PrinterScript(kReadyPrinterLines);
    ASSERT_EQ(Start(), 0);
    ASSERT_EQ(Pr().getChannel(nullptr), 0);
    constexpr int kRounds = 60;
    std::atomic<int> badStatus{0}, badSetting{0}, badQuery{0};
    // Holds the threads back until all three exist, so that their work overlaps instead of the
    // first finishing before the last starts.
    std::atomic<bool> go{false};
    std::thread reader([&] {
        while (!go) std::this_thread::yield();
        for (int i = 0; i < kRounds; ++i) {
            StatusOuts outs = GetStatus(0);
            // Each read must give a real status, even while the setter is between its two calls.
            if (outs.result != 1 || outs.real != 1) ++badStatus;
        }
    });
    std::thread setter([&] {
        while (!go) std::this_thread::yield();
        for (int i = 0; i < kRounds; ++i) {
            if (Pr().releaseRegistry(kPrinter, kDriver, L"FILE:", kModel) != 0) ++badSetting;
            if (Pr().setDefaults(kPrinter, kDriver, L"FILE:", kModel, nullptr) != 0) ++badSetting;
        }
    });
    std::thread asker([&] {
        while (!go) std::this_thread::yield();
        // Ten queries against 60 rounds elsewhere, as each one loads and unloads the library.
        for (int i = 0; i < kRounds / 6; ++i) {
            BYTE* block = nullptr;
            BYTE flag = 0;
            if (Pr().query2(kPrinter, &block, &flag) != 16) ++badQuery;
            // Called after a failed query as well; block is then null, which the release accepts.
            Pr().release(block);
        }
    });
    go = true;
    // All threads must end before the session is closed below and before the locals they hold by
    // reference go away.
    reader.join();
    setter.join();
    asker.join();
    EXPECT_EQ(badStatus, 0);
    EXPECT_EQ(badSetting, 0);
    EXPECT_EQ(badQuery, 0);
    EXPECT_EQ(Pr().end(), 0);
}

}  // namespace
