// The communication library stand-in: what the status library's binding,
// status threads and command channel will rely on.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "StandinTestSupport.h"
#include "base/ExportBinder.h"

namespace {

#if defined(_WIN64)
// A process can load only libraries of its own bitness, so the names follow the build. The second
// library lacks VQSend and the third lacks VQGetStatus.
constexpr wchar_t kLibrary[] = L"VQAPI64.DLL";
constexpr wchar_t kPartialLibrary[] = L"VQAPX64.DLL";
constexpr wchar_t kNoStatusLibrary[] = L"VQAPS64.DLL";
#else
constexpr wchar_t kLibrary[] = L"VQAPI32.DLL";
constexpr wchar_t kPartialLibrary[] = L"VQAPX32.DLL";
constexpr wchar_t kNoStatusLibrary[] = L"VQAPS32.DLL";
#endif

// All the exports of the full library. VQSetOption and VQGetOption are only looked up here; the
// Library struct does not bind them.
constexpr const char* kEntryPoints[] = {"VQInitialize",    "VQRelease",       "VQGetDeviceID", "VQGetAvailableChannel",
                                        "VQOpenChannel",   "VQCloseChannel",  "VQSetOption",   "VQGetOption",
                                        "VQReceiveCancel", "VQGetStatus",     "VQReceive",     "VQSend"};

using InitializeFn = int(WINAPI*)();
using DeviceIdFn = int(WINAPI*)(int, const char*, char*, int*);
using ChannelListFn = int(WINAPI*)(int, const char*, BYTE*, int*);
using ChannelOpenFn = int(WINAPI*)(int, const char*, DWORD);
using ChannelFn = int(WINAPI*)(int);
using StatusFn = int(WINAPI*)(int, BYTE*, int*);
using ReceiveFn = int(WINAPI*)(int, BYTE*, int*, DWORD);
using SendFn = int(WINAPI*)(int, const BYTE*, int);

// Must match the printer section in the scripts below.
constexpr char kPrinter[] = "Sim Printer";

// The library bound as the status library binds it.
struct Library {
    ModuleOwner module;
    InitializeFn initialize = nullptr, release = nullptr;
    DeviceIdFn deviceId = nullptr;
    ChannelListFn channels = nullptr;
    ChannelOpenFn open = nullptr;
    ChannelFn close = nullptr, receiveCancel = nullptr;
    StatusFn status = nullptr;
    ReceiveFn receive = nullptr;
    SendFn send = nullptr;

    // Loads the named library and binds ten entry points. If loading fails it returns early and
    // every pointer stays null, so a null module is the sign to look for.
    explicit Library(const wchar_t* name = kLibrary) {
        module.reset(LoadLibraryW(ProgramFolderFile(name).c_str()));
        if (!module) return;
        BindExports(module, {{"VQInitialize", initialize},
                             {"VQRelease", release},
                             {"VQGetDeviceID", deviceId},
                             {"VQGetAvailableChannel", channels},
                             {"VQOpenChannel", open},
                             {"VQCloseChannel", close},
                             {"VQReceiveCancel", receiveCancel},
                             {"VQGetStatus", status},
                             {"VQReceive", receive},
                             {"VQSend", send}});
    }

    // Size first, then the data; the reply or the first failing result.
    int ReadStatus(int handle, std::string& reply) const {
        // A call without a buffer answers -4 and sets the size. Any other result ends the read
        // here, and 0 means that there is no reply.
        int size = 0;
        int r = status(handle, nullptr, &size);
        if (r != -4) return r;
        std::string buffer(static_cast<size_t>(size), '\0');
        r = status(handle, reinterpret_cast<BYTE*>(buffer.data()), &size);
        // Takes no more than the call returned, the size it set, or the buffer itself: substr
        // stops at the buffer's end, so a claimed 80 on a 16-byte buffer gives 16 bytes.
        if (r > 0) reply = buffer.substr(0, static_cast<size_t>(std::min(r, size)));
        return r;
    }
    // Same two steps as ReadStatus, with a wait limit of 5000 passed to both calls. The reply is
    // changed only on success, so a caller that compares it after a failure has to clear it first.
    int Receive(int handle, std::string& reply) const {
        int size = 0;
        int r = receive(handle, nullptr, &size, 5000);
        if (r != -4) return r;
        std::string buffer(static_cast<size_t>(size), '\0');
        r = receive(handle, reinterpret_cast<BYTE*>(buffer.data()), &size, 5000);
        if (r > 0) reply = buffer;
        return r;
    }
    // Returns the number of bytes taken, or a negative result such as -16 for an unknown handle.
    int Send(int handle, const std::string& bytes) const {
        return send(handle, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<int>(bytes.size()));
    }
};

class SimulatedPrinterTest : public ScriptedStandinTest {
protected:
    // Gives the base the script's file name and the environment variable through which the library
    // finds it.
    SimulatedPrinterTest() : ScriptedStandinTest(L"printer.vqs", L"QZ_VQAPI_SCRIPT") {}
};

constexpr char kBasicScript[] =
    "# a printer with two channels\n"
    "[printer Sim Printer]\n"
    "deviceid MFG:VX;CMD:VXL,D4;MDL:QZ-100;\n"
    "channel 0x10000005 0x0007\n"
    "channel 4 0x8004\n"
    "status text ST:04;\n"
    "status binary 01 01 00 02 01 05\n"
    "status tagged FE 01 1C FF 00\n"
    "status \"@BDC ST\\r\\nST:00;\\xff\"\n"
    "[port USB001]\n"
    "deviceid MDL:QZ-PORT;\n";

TEST(SimulatedPrinterExportsTest, FullLibraryHasTwelveEntryPointsAndThePartialOnesLackOne) {
    struct Variant {
        const wchar_t* name;
        const char* missing;
    };
    // No entry point has an empty name, so with "" as the missing one all twelve are expected.
    for (const Variant& v : {Variant{kLibrary, ""}, Variant{kPartialLibrary, "VQSend"},
                             Variant{kNoStatusLibrary, "VQGetStatus"}}) {
        HMODULE module = LoadLibraryW(ProgramFolderFile(v.name).c_str());
        ASSERT_NE(module, nullptr);
        for (const char* entry : kEntryPoints) {
            // Tests both ways: the missing entry must really be absent, and the other eleven must
            // be there.
            bool wanted = std::strcmp(entry, v.missing) != 0;
            EXPECT_EQ(GetProcAddress(module, entry) != nullptr, wanted) << entry;
        }
        FreeLibrary(module);
    }
}

TEST_F(SimulatedPrinterTest, DeviceIdAndChannelListComeInTwoCalls) {
    Script(kBasicScript);
    Library vq;
    ASSERT_EQ(vq.initialize(), 0);

    int size = 0;
    // Without a buffer the call only announces the size, here 29 bytes, and -4 is the expected
    // answer and not an error.
    EXPECT_EQ(vq.deviceId(1, kPrinter, nullptr, &size), -4);
    const std::string id = "MFG:VX;CMD:VXL,D4;MDL:QZ-100;";
    EXPECT_EQ(size, static_cast<int>(id.size()));
    // One character more than announced, so that an added terminator would overwrite the last x
    // and show.
    std::string text(id.size() + 1, 'x');
    EXPECT_EQ(vq.deviceId(1, kPrinter, text.data(), &size), 0);
    EXPECT_EQ(text, id + "x") << "the announced size, not one byte more";

    // A buffer that is too small gets the same answer as none at all: -4 and the full size, so the
    // caller can try again.
    int small = 5;
    char tooSmall[5] = {'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(vq.deviceId(1, kPrinter, tooSmall, &small), -4);
    EXPECT_EQ(small, static_cast<int>(id.size()));
    EXPECT_EQ(tooSmall[0], 'x') << "nothing written into too small a buffer";

    // Names are matched without regard to case; a port is asked with kind 0.
    size = 0;
    EXPECT_EQ(vq.deviceId(0, "usb001", nullptr, &size), -4);
    EXPECT_EQ(vq.deviceId(1, "USB001", nullptr, &size), -3) << "a port is not a printer";
    EXPECT_EQ(vq.deviceId(1, "Nobody", nullptr, &size), -3);

    size = 0;
    EXPECT_EQ(vq.channels(1, kPrinter, nullptr, &size), -4);
    // Two channels at 8 bytes each.
    ASSERT_EQ(size, 16);
    BYTE records[16];
    std::memset(records, 0xEE, sizeof(records));
    // The result counts channels while size counts bytes: 2 against 16.
    EXPECT_EQ(vq.channels(1, kPrinter, records, &size), 2);
    // Each record is two little-endian DWORDs, the channel and the second number of its script
    // line: 0x10000005 gives 05 00 00 10, and 0x8004 gives 04 80 00 00.
    const BYTE expected[16] = {0x05, 0, 0, 0x10, 0x07, 0, 0, 0, 0x04, 0, 0, 0, 0x04, 0x80, 0, 0};
    EXPECT_EQ(std::memcmp(records, expected, 16), 0);

    size = 0;
    // With nothing to list the first call answers 0 at once, so there is no second call to make.
    EXPECT_EQ(vq.channels(0, "USB001", nullptr, &size), 0) << "a port without channels";
    EXPECT_EQ(size, 0);
    EXPECT_EQ(vq.release(), 0);
}

TEST_F(SimulatedPrinterTest, ChannelsOpenWithDistinctHandlesAndCloseOnce) {
    Script(kBasicScript);
    Library vq;
    ASSERT_EQ(vq.initialize(), 0);
    int first = vq.open(1, kPrinter, 0x10000005);
    int second = vq.open(1, kPrinter, 4);
    EXPECT_GT(first, 0);
    EXPECT_GT(second, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(vq.open(1, kPrinter, 0x10010003), -5) << "a channel the printer does not offer";
    EXPECT_EQ(vq.open(1, "Nobody", 4), -3);
    EXPECT_EQ(vq.close(first), 0);
    // A closed handle answers -16, to a second close as well as to a status read.
    EXPECT_EQ(vq.close(first), -16);
    std::string reply;
    EXPECT_EQ(vq.ReadStatus(first, reply), -16);
    EXPECT_EQ(vq.close(second), 0);
}

TEST_F(SimulatedPrinterTest, StatusRepliesAreServedInTurnAndTheLastRepeats) {
    Script(kBasicScript);
    Library vq;
    ASSERT_EQ(vq.initialize(), 0);
    int handle = vq.open(1, kPrinter, 0x10000005);
    // Each script form adds its own frame: text gets a header and a final 0C; binary gets its
    // header and a two-byte length, 06 00 for six bytes, 18 in all; tagged gets "hbm" in front; a
    // quoted string is sent as written. Explicit lengths keep the zero bytes in the middle and at
    // the end.
    const std::string expected[] = {
        std::string("@BDC ST\r\nST:04;\x0C"),
        std::string("@BDC ST2\r\n\x06\x00\x01\x01\x00\x02\x01\x05", 18),
        std::string("hbm\xFE\x01\x1C\xFF\x00", 8),
        std::string("@BDC ST\r\nST:00;\xFF"),
        std::string("@BDC ST\r\nST:00;\xFF"),
    };
    // Five reads for four replies: the fifth shows that the last reply is repeated.
    for (const auto& want : expected) {
        std::string reply;
        EXPECT_EQ(vq.ReadStatus(handle, reply), static_cast<int>(want.size()));
        EXPECT_EQ(reply, want);
    }
    vq.close(handle);
}

TEST_F(SimulatedPrinterTest, PrinterWithoutStatusRepliesAnswersNoReply) {
    Script("[printer Sim Printer]\nchannel 4 4\n");
    Library vq;
    ASSERT_EQ(vq.initialize(), 0);
    int handle = vq.open(1, kPrinter, 4);
    // Starts at 99 to show that the call itself sets the size to 0.
    int size = 99;
    EXPECT_EQ(vq.status(handle, nullptr, &size), 0);
    EXPECT_EQ(size, 0);
}

// Scripted failures, each with the calls that show it.
struct FailureCase {
    // One row of the table: the line is added to the printer's section, and check then runs with
    // an initialized library and an open handle.
    const char* name;
    const char* failLine;
    std::function<void(const Library&, int handle)> check;
};

// Reads once for each expected result and compares only the result; the text goes into a fresh
// string every time.
void ExpectRepliesInTurn(const Library& vq, int handle, std::initializer_list<int> results) {
    for (int want : results) {
        std::string reply;
        EXPECT_EQ(vq.ReadStatus(handle, reply), want);
    }
}

// In a fail line, ":size" means the call without a buffer and ":data" the one with it. "after N"
// lets N matching calls pass first, and "times N" limits how many fail; without it the failure
// stays.
const FailureCase kFailureCases[] = {
    {"size call fails once, on the second read", "fail VQGetStatus:size -17 after 1 times 1",
     [](const Library& vq, int h) {
         // Only size calls are counted, one for each ReadStatus. The first passes with 16 bytes,
         // the second fails, and the third gets the second reply of 18 bytes, which the failed
         // read left in place.
         std::string reply;
         EXPECT_EQ(vq.ReadStatus(h, reply), 16);
         EXPECT_EQ(vq.ReadStatus(h, reply), -17);
         EXPECT_EQ(vq.ReadStatus(h, reply), 18) << "a failed read does not use up a reply";
         EXPECT_EQ(reply.substr(0, 10), "@BDC ST2\r\n");
     }},
    {"data call fails", "fail VQGetStatus:data -5", [](const Library& vq, int h) { ExpectRepliesInTurn(vq, h, {-5, -5}); }},
    {"no reply", "fail VQGetStatus none times 1", [](const Library& vq, int h) { ExpectRepliesInTurn(vq, h, {0, 16}); }},
    {"negative size announced", "fail VQGetStatus:size -4 size -3",
     [](const Library& vq, int h) {
         // Calls status directly, because ReadStatus would turn the announced -3 into an enormous
         // buffer size.
         int size = 0;
         EXPECT_EQ(vq.status(h, nullptr, &size), -4);
         EXPECT_EQ(size, -3);
     }},
    {"more data than announced", "fail VQGetStatus:data overflow",
     [](const Library& vq, int h) {
         int size = 0;
         ASSERT_EQ(vq.status(h, nullptr, &size), -4);
         ASSERT_EQ(size, 16);
         // Twice the announced size and filled with '#'. The call claims 80 bytes but writes 16,
         // and the untouched second half proves it.
         std::string buffer(32, '#');
         EXPECT_EQ(vq.status(h, reinterpret_cast<BYTE*>(buffer.data()), &size), 16 + 64);
         EXPECT_EQ(size, 16 + 64);
         EXPECT_EQ(buffer.substr(0, 16), "@BDC ST\r\nST:04;\x0C");
         EXPECT_EQ(buffer.substr(16), std::string(16, '#')) << "nothing past the reply is written";
     }},
    {"more channels than the buffer holds", "fail VQGetAvailableChannel:data overflow",
     [](const Library& vq, int) {
         int size = 0;
         ASSERT_EQ(vq.channels(1, kPrinter, nullptr, &size), -4);
         // Room for the two records and 4 spare bytes. The call claims 66 channels, 528 bytes, yet
         // buffer[16] must keep its filling.
         std::vector<BYTE> buffer(static_cast<size_t>(size) + 4, 0xEE);
         EXPECT_EQ(vq.channels(1, kPrinter, buffer.data(), &size), 2 + 64);
         EXPECT_EQ(size, (2 + 64) * 8);
         EXPECT_EQ(buffer[16], 0xEE);
     }},
    {"device id: positive second answer", "fail VQGetDeviceID:data 1",
     [](const Library& vq, int) {
         int size = 0;
         ASSERT_EQ(vq.deviceId(1, kPrinter, nullptr, &size), -4);
         // Zero-filled, so the check of the first character shows that this answer comes without
         // any text.
         std::string text(static_cast<size_t>(size) + 1, '\0');
         EXPECT_EQ(vq.deviceId(1, kPrinter, text.data(), &size), 1);
         EXPECT_EQ(text[0], '\0');
     }},
    {"open refused", "fail VQOpenChannel -9 after 1 times 1",
     [](const Library& vq, int) {
         // The test has already opened a channel before the check runs. That was the call "after
         // 1" lets pass, so this second opening is the one refused, and the third works again.
         EXPECT_EQ(vq.open(1, kPrinter, 4), -9);
         EXPECT_GT(vq.open(1, kPrinter, 4), 0);
     }},
};

TEST_F(SimulatedPrinterTest, ScriptedFailuresAreReachable) {
    for (const auto& c : kFailureCases) {
        SCOPED_TRACE(c.name);
        // The section line is repeated because the basic script ends in the port's section, where
        // the fail line would otherwise land.
        Script(std::string(kBasicScript) + "[printer Sim Printer]\n" + c.failLine + "\n");
        Library vq;
        ASSERT_EQ(vq.initialize(), 0);
        int handle = vq.open(1, kPrinter, 0x10000005);
        c.check(vq, handle);
        // The library reads its script again only after the last user has released it, so each
        // case must give up its use before the next one writes its own.
        EXPECT_EQ(vq.release(), 0);
    }
}

TEST_F(SimulatedPrinterTest, LibraryFailuresApplyToEveryPrinter) {
    // Lines under [library] are not tied to a printer or port: VQGetDeviceID fails for both kinds
    // below.
    Script(std::string(kBasicScript) + "[library]\nfail VQInitialize -1 times 1\nfail VQGetDeviceID 7\n");
    Library vq;
    EXPECT_EQ(vq.initialize(), -1);
    // The failure was limited to one time, so the second attempt succeeds.
    EXPECT_EQ(vq.initialize(), 0);
    int size = 0;
    EXPECT_EQ(vq.deviceId(1, kPrinter, nullptr, &size), 7);
    EXPECT_EQ(vq.deviceId(0, "USB001", nullptr, &size), 7);
}

// The fault is a real access violation inside the stand-in, raised with no
// lock held: a handler that calls the library again does not dead-lock.
HMODULE g_faultModule = nullptr;
// A vectored handler gets no argument of its own, so what it needs is passed through these
// globals, set just before it is installed.
DeviceIdFn g_faultDeviceId = nullptr;
const CallLog* g_faultLog = nullptr;

// Ends the process with a code that tells what happened: 42 for an access violation at an address
// inside the library, with a second call answered and one fault line logged; 43 for another
// exception or place; 45 if the second call fails; 46 if the log line is missing. The faulting
// call is never resumed.
LONG CALLBACK FaultHandler(EXCEPTION_POINTERS* info) {
    bool inside = info->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION &&
                  AddressInModule(info->ExceptionRecord->ExceptionAddress, g_faultModule);
    int size = 0;
    // Calls the library again while the first call is still stopped at its fault. The normal size
    // answer of -4 shows that it still works.
    int again = g_faultDeviceId(1, kPrinter, nullptr, &size);
    bool logged = g_faultLog->Matching({"-> fault"}).size() == 1;
    ExitProcess(!inside ? 43 : again != -4 ? 45 : !logged ? 46 : 42);
}

// The call opens its own channel where it needs one, since in one case the opening itself is what
// faults.
struct FaultCase {
    const char* failLine;
    std::function<void(const Library&)> call;
};

TEST_F(SimulatedPrinterTest, FaultIsAnAccessViolationInsideTheCall) {
    // In this style the child process runs the test again from its start, so it writes the script
    // itself before it reaches the statement.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    const FaultCase cases[] = {
        {"fail VQGetStatus:size fault",
         [](const Library& vq) {
             int handle = vq.open(1, kPrinter, 4);
             int size = 0;
             vq.status(handle, nullptr, &size);
         }},
        {"fail VQGetAvailableChannel:data fault",
         [](const Library& vq) {
             // A buffer of 16 bytes for two records makes this the data call at once, without
             // asking for the size first.
             int size = 16;
             BYTE buffer[16];
             vq.channels(1, kPrinter, buffer, &size);
         }},
        {"fail VQOpenChannel fault", [](const Library& vq) { vq.open(1, kPrinter, 4); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failLine);
        Script(std::string(kBasicScript) + "[printer Sim Printer]\n" + c.failLine + "\n");
        // Everything in the statement happens in the child. The library is loaded there, so the
        // globals hold its addresses, and the handler goes in before the first call. Exit code 44
        // means that the call came back without a fault; only 42 passes.
        EXPECT_EXIT(
            {
                Library vq;
                g_faultModule = vq.module.get();
                g_faultDeviceId = vq.deviceId;
                g_faultLog = &log_;
                AddVectoredExceptionHandler(1, FaultHandler);
                vq.initialize();
                c.call(vq);
                ExitProcess(44);
            },
            testing::ExitedWithCode(42), "");
    }
}

TEST_F(SimulatedPrinterTest, CommandRepliesAreKeyedByTheRequest) {
    // The left side is the request and the right side its reply. Three lines with the same request
    // form a sequence, and "none" takes a turn in it without an answer.
    Script(std::string(kBasicScript) +
           "[printer Sim Printer]\n"
           "reply hex 65 78 06 00 00 00 00 00 19 00 = hex 65 78 3A 4F 4B 3B\n"
           "reply \"ii\\x02\\x00\\x01\\x01\" = \"first\"\n"
           "reply \"ii\\x02\\x00\\x01\\x01\" = none\n"
           "reply \"ii\\x02\\x00\\x01\\x01\" = \"third\"\n");
    Library vq;
    ASSERT_EQ(vq.initialize(), 0);
    int handle = vq.open(1, kPrinter, 0x10000005);
    // The length is given because the request contains zero bytes, which would otherwise cut it
    // short.
    const std::string ex("\x65\x78\x06\x00\x00\x00\x00\x00\x19\x00", 10);
    const std::string table("ii\x02\x00\x01\x01", 6);

    std::string reply;
    EXPECT_EQ(vq.Send(handle, ex), 10);
    EXPECT_EQ(vq.Receive(handle, reply), 6);
    EXPECT_EQ(reply, "ex:OK;");
    EXPECT_EQ(vq.Receive(handle, reply), -10) << "a reply is received once";

    // The empty string stands for the turn without a reply, where Receive gives -10. After the
    // third line the last reply repeats.
    for (const char* want : {"first", "", "third", "third"}) {
        // Receive leaves the string alone when nothing comes, so text from the round before would
        // spoil the comparison with "".
        reply.clear();
        ASSERT_EQ(vq.Send(handle, table), 6);
        EXPECT_EQ(vq.Receive(handle, reply), *want ? static_cast<int>(std::strlen(want)) : -10);
        EXPECT_EQ(reply, want);
    }

    // Sending succeeds even when no line matches; only the missing reply shows that the request
    // was unknown.
    EXPECT_EQ(vq.Send(handle, "zz"), 2);
    EXPECT_EQ(vq.Receive(handle, reply), -10) << "an unknown request gets no reply";

    EXPECT_EQ(vq.Send(handle, ex), 10);
    // Drops the reply that the Send before it had made ready.
    EXPECT_EQ(vq.receiveCancel(handle), 0);
    EXPECT_EQ(vq.Receive(handle, reply), -10) << "cancelled";
    EXPECT_EQ(vq.Send(999, ex), -16);
}

// An SNMP GetRequest carrying a command, laid out as print servers take it:
// the D4 form (the command as the object identifier's end) or the plain
// reset-job form (its lengths before the escaped command).
std::string Element(unsigned char tag, const std::string& content) {
    // Tag, length, content, as BER encodes them, so "public" with tag 0x04 becomes 04 06 and the
    // six letters. The single length byte allows at most 127 bytes of content.
    return std::string(1, static_cast<char>(tag)) + static_cast<char>(content.size()) + content;
}

std::string GetRequest(const std::string& community, const std::string& oidTail, char requestId = 1) {
    // A fixed start of ten bytes, followed by the tail that carries the command.
    const std::string oid = std::string("\x2B\x06\x01\x04\x01\x8E\x13\x01\x02\x02", 10) + oidTail;
    // A request has no value yet, so the identifier is paired with NULL, which is 05 00.
    const std::string binding = Element(0x30, Element(0x06, oid) + std::string("\x05\x00", 2));
    // Request id, error status, error index, then the list of bindings. The zeros are built with
    // std::string(1, '\0') because the literal "\0" would convert to an empty string.
    const std::string pdu = Element(0x02, std::string(1, requestId)) + Element(0x02, std::string(1, '\0')) +
                            Element(0x02, std::string(1, '\0')) + Element(0x30, binding);
    // Version 0 and the community come before the request, which has tag 0xA0. For "public" and a
    // six-byte command in the D4 form the whole message is 53 bytes.
    return Element(0x30, Element(0x02, std::string(1, '\0')) + Element(0x04, community) + Element(0xA0, pdu));
}

// Puts the five bytes that mark this form in front of the command. The caller must have escaped
// bytes of 0x80 and above already.
std::string D4(const std::string& escaped) { return std::string("\x2C\x01\x01\x02\x01", 5) + escaped; }

TEST_F(SimulatedPrinterTest, TheNetworkChannelAnswersCommandsInsideSnmpRequests) {
    Script(kBasicScript + std::string("[printer Sim Printer]\n"
                                      "reply hex 69 69 02 00 01 03 = \"ii:03;\"\n"
                                      "reply hex 72 6A 08 00 00 01 FF 00 00 00 41 C2 = \"rj:OK;\"\n"));
    Library vq;
    ASSERT_EQ(vq.initialize(), 0);
    const int network = vq.open(1, kPrinter, 4);
    const std::string table("ii\x02\x00\x01\x03", 6);
    std::string reply;

    // The response answers the request's id and community, one byte before
    // the command's reply.
    const std::string oid = std::string("\x2B\x06\x01\x04\x01\x8E\x13\x01\x02\x02", 10) + D4(table);
    const std::string pdu = Element(0x02, "\x07") + Element(0x02, std::string(1, '\0')) +
                            Element(0x02, std::string(1, '\0')) +
                            Element(0x30, Element(0x30, Element(0x06, oid) + Element(0x04, std::string("\0ii:03;", 7))));
    // Same envelope as the request, but with tag 0xA2 for a response.
    const std::string response =
        Element(0x30, Element(0x02, std::string(1, '\0')) + Element(0x04, "public") + Element(0xA2, pdu));
    ASSERT_EQ(vq.Send(network, GetRequest("public", D4(table), 7)), 53);
    ASSERT_EQ(vq.Receive(network, reply), static_cast<int>(response.size()));
    EXPECT_EQ(reply, response);

    // Escaped bytes of 0x80 and above, in both reset-job forms.
    const std::string escaped("rj\x08\x00\x00\x01\x81\x7F\x00\x00\x00\x41\x81\x42", 14);
    // An escaped byte takes two, the upper one worth 128: 81 7F is 0x80 + 0x7F = 0xFF, and 81 42
    // is 0xC2. The 14 bytes sent are thus a command of 12, and 0x0C in the plain form is the count
    // before escaping.
    for (const std::string& tail : {D4(escaped), std::string("\x28\x01\x01\x02\x0F\x08\x00\x0C", 8) + escaped}) {
        reply.clear();
        ASSERT_GT(vq.Send(network, GetRequest("public", tail)), 0);
        ASSERT_GT(vq.Receive(network, reply), 0);
        // The last seven bytes are the zero and the six characters of the reply; the rest of the
        // envelope was compared in full above.
        EXPECT_EQ(reply.substr(reply.size() - 7), std::string("\0rj:OK;", 7));
    }
    // Both forms must decode to the same twelve bytes, those of the second reply line.
    EXPECT_EQ(log_.Matching({"snmp D4 command=72 6A 08 00 00 01 FF 00 00 00 41 C2 enterprise=8E 13"}).size(), 1u);
    EXPECT_EQ(log_.Matching({"snmp plain command=72 6A 08 00 00 01 FF 00 00 00 41 C2"}).size(), 1u);

    // Another community gets nothing; a local channel takes the bytes as
    // they are.
    ASSERT_EQ(vq.Send(network, GetRequest("wrong!", D4(table))), 53);
    EXPECT_EQ(vq.Receive(network, reply), -10);
    EXPECT_EQ(log_.Matching({"community refused"}).size(), 1u);
    // Here the envelope is not unpacked, so the request is the whole message and matches no reply
    // line.
    const int local = vq.open(1, kPrinter, 0x10000005);
    vq.Send(local, GetRequest("public", D4(table)));
    EXPECT_EQ(vq.Receive(local, reply), -10);
}

TEST_F(SimulatedPrinterTest, RepliesCanComeLateOrTwiceAndTheSnmpAgentCanBeScripted) {
    Script(kBasicScript + std::string("[printer Sim Printer]\n"
                                      "reply hex 65 78 = \"late\" delay 200\n"
                                      "reply hex 69 69 = \"two\" twice\n"
                                      "reply hex 73 74 = \"st\"\n"
                                      "snmp community secret\n"
                                      "snmp response-id 9\n"
                                      "snmp response-community other!\n"
                                      "snmp error 2 1\n"));
    Library vq;
    ASSERT_EQ(vq.initialize(), 0);
    const int handle = vq.open(1, kPrinter, 0x10000005);
    std::string reply;
    ASSERT_EQ(vq.Send(handle, "ex"), 2);
    int size = 0;
    // A wait of 0 comes back at once with -10, and the delayed reply stays due for the next call.
    EXPECT_EQ(vq.receive(handle, nullptr, &size, 0), -10) << "not there yet for a caller that does not wait";
    EXPECT_EQ(vq.Receive(handle, reply), 4) << "a caller that waits long enough gets it";
    EXPECT_EQ(reply, "late");

    ASSERT_EQ(vq.Send(handle, "ii"), 2);
    // "twice" delivers two copies for one request, and a third attempt finds nothing.
    for (int copy = 0; copy < 2; ++copy) {
        reply.clear();
        EXPECT_EQ(vq.Receive(handle, reply), 3);
        EXPECT_EQ(reply, "two");
    }
    EXPECT_EQ(vq.Receive(handle, reply), -10);

    const int network = vq.open(1, kPrinter, 4);
    ASSERT_GT(vq.Send(network, GetRequest("secret", D4("st"))), 0);
    reply.clear();
    ASSERT_GT(vq.Receive(network, reply), 0);
    // The request was accepted under "secret", yet the answer carries the scripted community, as
    // it does the scripted id and errors below.
    EXPECT_NE(reply.find(Element(0x04, "other!")), std::string::npos);
    // Id 9 in place of the request's 1, then error status 2 and index 1, in the order in which a
    // response holds them.
    EXPECT_NE(reply.find(Element(0x02, "\x09") + Element(0x02, "\x02") + Element(0x02, "\x01")), std::string::npos);
}

// A cartridge's chip answers the chip-information request of its slot.
TEST_F(SimulatedPrinterTest, ChipsAnswerTheRequestOfTheirSlot) {
    Script(kBasicScript + std::string("[printer Sim Printer]\n"
                                      "chip 1 genuine\n"
                                      "chip 2 foreign OTHER year 14 month 0B ic1 2203 ic2 0001 ik1 0A ik2 0B version 02\n"
                                      "chip 3 empty\n"
                                      "chip 4 unreadable\n"
                                      "chip 1 foreign \"VEXOR\\x20CORP\"\n"
                                      "chip 1 short\n"
                                      "chip 2 none\n"
                                      "chip 5 genuine\n"
                                      "chip 3 genuine ic1 12\n"
                                      "chip 4 genuine colour 01\n"));
    Library vq;
    ASSERT_EQ(vq.initialize(), 0);
    const int handle = vq.open(1, kPrinter, 0x10000005);
    // Sends the request whose last byte is the slot and returns the text, or "(none)" so that a
    // missing reply can be compared like the others.
    auto ask = [&](char slot) {
        std::string reply;
        vq.Send(handle, std::string("ii\x02\x00\x01", 5) + slot);
        return vq.Receive(handle, reply) > 0 ? reply : std::string("(none)");
    };
    const std::string header = "@BDC PS\r\n";
    EXPECT_EQ(ask(1), header + "II:01;PDY:15;PDM:06;IC1:1001;IC2:0001;IK1:01;IK2:01;LOG:VEXOR;\xFF");
    // Each field given in the script replaces its default; the line for slot 1 above shows what
    // the defaults are.
    EXPECT_EQ(ask(2), header + "II:02;PDY:14;PDM:0B;IC1:2203;IC2:0001;IK1:0A;IK2:0B;LOG:OTHER;\xFF");
    EXPECT_EQ(ask(3), header + "II:00;\xFF");
    // An unreadable chip ends its answer with 0C, where the other complete answers end with FF.
    EXPECT_EQ(ask(4), header + "NA;\x0C");
    EXPECT_EQ(ask(1), header + "II:01;PDY:15;PDM:06;IC1:1001;IC2:0001;IK1:01;IK2:01;LOG:VEXOR CORP;\xFF")
        << "a slot's lines answer in turn";
    // The full answer ends in "LOG:VEXOR;" and FF; without its last six bytes it stops after the
    // V.
    EXPECT_EQ(ask(1), header + "II:01;PDY:15;PDM:06;IC1:1001;IC2:0001;IK1:01;IK2:01;LOG:V") << "six bytes short";
    EXPECT_EQ(ask(2), "(none)");
    // The basic script has 11 lines and the section line is the 12th, so the first chip line is 13
    // and "chip 5" is 20. A wrong line is logged and passed over, while the other lines still
    // work.
    EXPECT_EQ(log_.Matching({"script error: line 20: chip needs a slot 1 to 4 and a kind"}).size(), 1u);
    EXPECT_EQ(log_.Matching({"script error: line 21: chip fields"}).size(), 1u) << "four digits for a chip code";
    EXPECT_EQ(log_.Matching({"script error: line 22: chip fields"}).size(), 1u) << "an unknown field";
    vq.release();
}

TEST_F(SimulatedPrinterTest, EveryCallIsLoggedWithItsArguments) {
    Script(kBasicScript + std::string("[printer Sim Printer]\nbogus line\n"));
    {
        // The inner block ends the library's life before the log is searched, since the unload
        // line is expected too.
        Library vq;
        vq.initialize();
        int handle = vq.open(1, kPrinter, 0x10000005);
        std::string reply;
        vq.ReadStatus(handle, reply);
        vq.Send(handle, std::string("\x01\x02", 2));
        vq.close(handle);
        vq.release();
    }
    // The name is left open between the two pieces, because it holds 32 or 64 depending on the
    // build.
    EXPECT_EQ(log_.Matching({"VQAPI", " library loaded"}).size(), 1u);
    EXPECT_EQ(log_.Matching({"VQAPI", " library unloaded"}).size(), 1u);
    EXPECT_EQ(log_.Matching({"VQAPI", "VQInitialize -> 0 users=1"}).size(), 1u);
    EXPECT_EQ(log_.Matching({"VQOpenChannel kind=1 name=Sim Printer channel=0x10000005 -> 1"}).size(), 1u);
    // ReadStatus makes two calls, and each has its line: the first without a buffer, the second
    // with one and with the number and bytes of the reply served.
    EXPECT_EQ(log_.Matching({"VQGetStatus handle=1 buffer=no size=0 -> -4 size=16"}).size(), 1u);
    EXPECT_EQ(log_.Matching({"VQGetStatus handle=1 buffer=yes size=16 -> 16 size=16", "reply=0 40 42"}).size(), 1u);
    EXPECT_EQ(log_.Matching({"VQSend handle=1 length=2 data=01 02 -> 2"}).size(), 1u);
    EXPECT_EQ(log_.Matching({"VQCloseChannel handle=1 -> 0"}).size(), 1u);
    EXPECT_EQ(log_.Matching({"VQRelease -> 0 users=0"}).size(), 1u);
    // Eleven basic lines and the section line come before it, so the bogus line is the 13th.
    EXPECT_EQ(log_.Matching({"script error: line 13: unknown directive bogus"}).size(), 1u);
}

TEST_F(SimulatedPrinterTest, AHeldCallWaitsForItsEventWhileOtherCallsGoOn) {
    // Created before the library runs, because the hold finds the event by name and does not wait
    // for one that is missing. Manual reset keeps it set once it has been signalled.
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, L"QzSimHeldDeviceId");
    ASSERT_NE(event, nullptr);
    Script(kBasicScript + std::string("[printer Sim Printer]\nhold VQGetDeviceID:size QzSimHeldDeviceId\n"
                                      "hold VQGetStatus\n[library]\nhold VQOpenChannel NoSuchEvent\n"));
    Library vq;
    ASSERT_EQ(vq.initialize(), 0);
    int result = 0, size = 0;
    // The thread writes result and size through references, so they may be read only after the
    // join below.
    std::thread held([&] { result = vq.deviceId(1, kPrinter, nullptr, &size); });
    // The held call shows in the log before it waits.
    for (DWORD start = GetTickCount(); log_.Matching({"VQGetDeviceID held until QzSimHeldDeviceId"}).empty();) {
        // The unsigned difference stays right even if the tick count wraps to 0 during the wait.
        ASSERT_LT(GetTickCount() - start, 60000u);
        Sleep(10);
    }
    int handle = vq.open(1, kPrinter, 4);
    EXPECT_GT(handle, 0) << "other calls go on; a hold whose event is not there waits for nothing";
    vq.close(handle);
    // A call's line with its arguments is written when it finishes, so none may be there while it
    // is held.
    EXPECT_EQ(log_.Matching({"VQGetDeviceID kind=1"}).size(), 0u) << "still held";
    SetEvent(event);
    held.join();
    EXPECT_EQ(result, -4);
    EXPECT_EQ(size, 29);
    CloseHandle(event);
    EXPECT_EQ(log_.Matching({"script error: line 14: hold needs CALL[:PHASE] EVENT"}).size(), 1u);
    vq.release();
}

TEST_F(SimulatedPrinterTest, ScriptIsReadAfreshWhenTheLastUserReleases) {
    Script(kBasicScript);
    Library vq;
    ASSERT_EQ(vq.initialize(), 0);
    // The library counts its users, and this second one means that two releases are needed to shut
    // it down.
    ASSERT_EQ(vq.initialize(), 0);
    int handle = vq.open(1, kPrinter, 4);
    std::string reply;
    ASSERT_EQ(vq.ReadStatus(handle, reply), 16);
    EXPECT_EQ(vq.release(), 0);
    // The second reply, of 18 bytes, shows that both the open handle and the place in the sequence
    // outlived the first release.
    EXPECT_EQ(vq.ReadStatus(handle, reply), 18) << "one user left: state kept";
    EXPECT_EQ(vq.release(), 0);
    EXPECT_EQ(vq.ReadStatus(handle, reply), -16) << "the last release closes the channels";
    ASSERT_EQ(vq.initialize(), 0);
    handle = vq.open(1, kPrinter, 4);
    // 16 bytes is the first reply again; a kept position would have given the third one, of 8.
    EXPECT_EQ(vq.ReadStatus(handle, reply), 16) << "the replies start again";
}

TEST_F(SimulatedPrinterTest, ScriptCanBeNamedInTheRegistry) {
    Script(kBasicScript);
    // With the variable out of the way, the registry value is the only thing here that names the
    // script.
    ScopedEnvironment noVariable(L"QZ_VQAPI_SCRIPT", nullptr);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\QzStandins\\VqApi", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    const std::wstring& path = script_.Path();
    // The size of a REG_SZ value is in bytes and includes the terminator, hence the added
    // character.
    RegSetValueExW(key, L"Script", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
    {
        Library vq;
        ASSERT_EQ(vq.initialize(), 0);
        int size = 0;
        EXPECT_EQ(vq.deviceId(1, kPrinter, nullptr, &size), -4);
    }
    // Takes the setting back out of the user's registry, where it would outlast this process.
    RegDeleteValueW(key, L"Script");
    RegCloseKey(key);
}

TEST_F(SimulatedPrinterTest, ConcurrentUsersGetWholeRepliesAndTheirOwnHandles) {
    // Replies of one length, so that a reply taken by another thread between
    // the two calls still fits.
    Script(
        "[printer Sim Printer]\nchannel 4 4\n"
        "status text ST:01;\nstatus text ST:02;\nstatus text ST:03;\nstatus text ST:04;\n");
    // One library object and one initialization serve all eight threads, so they share the
    // sequence of replies.
    Library vq;
    ASSERT_EQ(vq.initialize(), 0);
    constexpr int kThreads = 8, kRounds = 40;
    // Sized before the threads start, so the outer vectors never move and each thread fills only
    // its own entry, without a lock.
    std::vector<std::vector<int>> handles(kThreads);
    std::vector<std::vector<std::string>> replies(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                int handle = vq.open(1, kPrinter, 4);
                handles[t].push_back(handle);
                std::string reply;
                // Failed reads are left out, so a thread that ends with fewer than 40 replies had
                // a failure. The checks themselves wait until the threads have joined.
                if (vq.ReadStatus(handle, reply) > 0) replies[t].push_back(reply);
                vq.close(handle);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    std::set<int> distinct;
    size_t count = 0;
    for (int t = 0; t < kThreads; ++t) {
        distinct.insert(handles[t].begin(), handles[t].end());
        EXPECT_EQ(replies[t].size(), static_cast<size_t>(kRounds));
        for (const auto& r : replies[t]) {
            EXPECT_EQ(r.size(), 16u);
            // Only the first 12 characters are fixed; which of the four codes follows depends on
            // the order in which the threads came.
            EXPECT_EQ(r.substr(0, 12), "@BDC ST\r\nST:");
        }
        count += handles[t].size();
    }
    // 8 threads times 40 rounds are 320 handles. Equal counts mean that no number was given out
    // twice, not even after its channel was closed.
    EXPECT_EQ(distinct.size(), count);
    EXPECT_EQ(*distinct.begin(), 1);
}

}  // namespace
