#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include "StatusLinkSupport.h"

namespace {

constexpr DWORD kProgramWait = 60000;

const Bytes& StoredReply() {
    static const Bytes reply = BinaryReply({1, 1, 0, 2, 1, 5, 4, 1, 0x10, 15, 7, 3, 1, 0, 0, 3, 1, 'n'});
    return reply;
}

// A local time on a day of December 2026.
constexpr SYSTEMTIME At(WORD day, WORD hour, WORD minute) { return SYSTEMTIME{2026, 12, 1, day, hour, minute, 30, 0}; }

// The registry road of the demo printer: the status library named by the
// tool library is absent, the status program is the stand-in, the reply
// values start empty, and the holder's clock reads `now`.
class RegistryRoad : public testing::Test {
protected:
    void SetUp() override {
        tool.Report(1, 2).Text(L"StatusLibrary", L"QZPSABSENT.DLL");
        done = CreateEventW(nullptr, TRUE, FALSE, kDoneEvent);
        ASSERT_NE(done, nullptr);
        argumentFilesBefore = FilesMatching(TempFolder(), L"qzk*.tmp");
        state.reset(NewPrinterState(DemoSettings().data.get()));
        ASSERT_NE(state, nullptr);
        state->SetClock([this] { return now; });
    }
    void TearDown() override {
        CloseHandle(done);
        for (const auto& name : FilesMatching(TempFolder(), L"qzk*.tmp"))
            if (std::find(argumentFilesBefore.begin(), argumentFilesBefore.end(), name) == argumentFilesBefore.end())
                DeleteFileW((TempFolder() + name).c_str());
    }

    // The stand-in's script for the demo printer; it always signals the end.
    void Script(const std::string& lines) {
        const std::string text = "[printer VEXOR QZ-100 Demo]\n" + lines + "signal QzPsStatusProgramDone\n";
        WriteFileBytes(scratch.File(L"program.txt"), Bytes(text.begin(), text.end()));
    }
    bool ProgramDone() { return WaitForSingleObject(done, kProgramWait) == WAIT_OBJECT_0; }

    void Store(const SYSTEMTIME& time, DWORD flag) {
        SetPrinterValue(DemoPrinter(), L"VQ_STATUS", REG_BINARY, StoredReply().data(),
                        static_cast<DWORD>(StoredReply().size()));
        SetPrinterValue(DemoPrinter(), L"VQ_TIME", REG_BINARY, &time, sizeof time);
        SetPrinterValue(DemoPrinter(), L"VQ_FLAG", REG_BINARY, &flag, sizeof flag);
    }
    size_t Starts() const { return log.Count({"QZSRUN01 start"}); }

    static constexpr wchar_t kDoneEvent[] = L"QzPsStatusProgramDone";
    ToolLibraryAnswer tool;
    PrinterValues values{DemoPrinter(), {L"VQ_STATUS", L"VQ_TIME", L"VQ_FLAG"}};
    ScratchFolder scratch;
    ScopedVariable script{L"QZ_STATUSPROG_SCRIPT", scratch.File(L"program.txt")};
    StandinLogCapture log;
    HANDLE done = nullptr;
    SYSTEMTIME now = At(14, 10, 20);
    std::vector<std::wstring> argumentFilesBefore;
    std::unique_ptr<CPrinterState> state;
};

// The holder starts the program with its argument file, the program stores
// a reply, and the next request loads it.
TEST_F(RegistryRoad, StartsTheProgramAndReadsItsFreshReply) {
    std::string store = "store hex";
    for (BYTE b : StoredReply()) {
        char hex[4];
        snprintf(hex, sizeof hex, " %02X", b);
        store += hex;
    }
    Script(store + "\n");
    EXPECT_EQ(state->GetRequestFlag(), -1);
    EXPECT_EQ(state->RequestStatus(), 1);
    ASSERT_TRUE(ProgramDone());

    const std::vector<std::string> lines = log.Lines();
    auto start = std::find_if(lines.begin(), lines.end(),
                              [](const std::string& l) { return l.rfind("QZSRUN01 start commandline=", 0) == 0; });
    ASSERT_NE(start, lines.end());
    // The program path is the application name; the command line holds the
    // switch and the quoted argument file only.
    const std::string prefix = "QZSRUN01 start commandline=[ /FU \"";
    ASSERT_EQ(start->rfind(prefix, 0), 0u) << *start;
    const std::string file = start->substr(prefix.size(), start->size() - prefix.size() - 2);
    EXPECT_EQ(start->substr(start->size() - 2), "\"]");
    const std::wstring temp = TempFolder();
    const std::string folder(temp.begin(), temp.end());
    EXPECT_EQ(file.rfind(folder + "qzk", 0), 0u) << file;
    EXPECT_EQ(log.Count({"QZSRUN01 file| /BSR /P \"VEXOR QZ-100 Demo\" /RP "
                         "\"SOFTWARE\\VEXOR\\PRINTER\\VEXOR QZ-100 Demo\\VEXOR QZ-100 Demo\""}),
              1u);
    const std::wstring wideFile(file.begin(), file.end());
    EXPECT_EQ(ReadFileBytes(wideFile),
              Utf16Bytes(L"/BSR /P \"VEXOR QZ-100 Demo\" /RP \"SOFTWARE\\VEXOR\\PRINTER\\VEXOR QZ-100 "
                         L"Demo\\VEXOR QZ-100 Demo\""))
        << "UTF-16 without a byte-order mark or terminator";

    // Asked at the time the program stored by its own clock.
    DWORD size = sizeof now;
    ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, PrinterKeyOf(DemoPrinter()).c_str(), L"VQ_TIME", RRF_RT_REG_BINARY,
                           nullptr, &now, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(state->GetRequestFlag(), 2);
    EXPECT_EQ(state->RequestStatus(), 0);
    EXPECT_EQ(Starts(), 1u) << "a fresh reply starts nothing";
    EXPECT_EQ(state->GetErrorBits(), 0x200401u);
    EXPECT_EQ(state->GetWarningInkSummary(), 0x1u) << "the black ink is low";
}

struct StoredCase {
    const char* name;
    SYSTEMTIME stored, now;
    DWORD flag;
    int answer;
    bool starts;
    int toolAnswer = 1;  // the tool library's answer for the printer
};

class StoredReplies : public RegistryRoad, public testing::WithParamInterface<StoredCase> {};

TEST_P(StoredReplies, FreshOrStartedAgain) {
    const StoredCase& c = GetParam();
    Script("");
    now = c.now;
    Store(c.stored, c.flag);
    tool.Report(c.toolAnswer, 2);
    EXPECT_EQ(state->RequestStatus(), c.answer);
    if (c.answer == 2) {
        EXPECT_EQ(state->GetRequestFlag(), 1) << "the start failed";
    }
    if (c.starts) {
        ASSERT_TRUE(ProgramDone());
        EXPECT_EQ(Starts(), 1u);
        EXPECT_EQ(state->GetRequestFlag(), 0) << "set to running before the start";
    } else {
        // The argument file is made before a start, so its absence shows
        // at once what the program's log would show only later.
        EXPECT_EQ(FilesMatching(TempFolder(), L"qzk*.tmp").size(), argumentFilesBefore.size()) << "nothing started";
        EXPECT_EQ(Starts(), 0u);
    }
    EXPECT_EQ(state->GetErrorBits(), c.answer == 0 ? 0x200401u : kNoStatusField);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, StoredReplies,
    testing::Values(StoredCase{"FreshAndStored", At(14, 10, 20), At(14, 10, 20), 2, 0, false},
                    StoredCase{"TwoMinutesOldAndStored", At(14, 10, 20), At(14, 10, 22), 2, 0, false},
                    StoredCase{"FreshAndRunning", At(14, 10, 20), At(14, 10, 20), 0, 1, false},
                    StoredCase{"FreshAndFailed", At(14, 10, 20), At(14, 10, 20), 1, 1, true},
                    StoredCase{"FreshWithAnUnknownFlag", At(14, 10, 20), At(14, 10, 20), 7, 1, true},
                    StoredCase{"FourMinutesOld", At(14, 10, 20), At(14, 10, 24), 2, 1, true},
                    StoredCase{"OfYesterday", At(13, 10, 20), At(14, 10, 20), 2, 1, true},
                    StoredCase{"StoredBeforeMidnightReadAfter", At(14, 23, 59), At(15, 0, 1), 2, 1, true},
                    // A tool answer of 2 leaves the status library unavailable,
                    // so the reply is not fresh and is not loaded; the same
                    // answer leaves the status program without a path, so
                    // nothing starts either.
                    StoredCase{"TwoMinutesOldWithoutTheStatusLibrary", At(14, 10, 20), At(14, 10, 22), 2, 2, false,
                               2}),
    [](const auto& info) { return std::string(info.param.name); });

// Values of another type or size count as not there.
TEST_F(RegistryRoad, ValuesOfAnotherTypeOrSize) {
    Script("");
    struct Case {
        const char* name;
        std::function<void()> store;
        bool starts;
        DWORD errorBits;
    };
    const DWORD stored = 2;
    const Bytes longReply(300, 'x');
    const std::vector<Case> cases = {
        {"TimeAsText", [&] { SetPrinterValue(DemoPrinter(), L"VQ_TIME", REG_SZ, L"1214100", 16); }, true,
         kNoStatusField},
        {"TimeTooShort", [&] { SetPrinterValue(DemoPrinter(), L"VQ_TIME", REG_BINARY, &now, 12); }, true,
         kNoStatusField},
        {"FlagAsText", [&] { SetPrinterValue(DemoPrinter(), L"VQ_FLAG", REG_SZ, L"2", 4); }, true, kNoStatusField},
        {"FlagTooLong",
         [&] {
             const ULONGLONG wide = 2;
             SetPrinterValue(DemoPrinter(), L"VQ_FLAG", REG_BINARY, &wide, sizeof wide);
         },
         true, kNoStatusField},
        // A reply longer than its value may be is not read: the holder has none.
        {"ReplyTooLong",
         [&] {
             SetPrinterValue(DemoPrinter(), L"VQ_STATUS", REG_BINARY, longReply.data(),
                             static_cast<DWORD>(longReply.size()));
         },
         false, kNoStatusField},
        {"ReplyNotAReply",
         [&] { SetPrinterValue(DemoPrinter(), L"VQ_STATUS", REG_BINARY, "@BDC ST2\r\n\xFF", 11); }, false,
         kNoStatusField},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store(now, stored);
        c.store();
        ResetEvent(done);
        const size_t before = Starts();
        EXPECT_EQ(state->RequestStatus(), c.starts ? 1 : 0);
        if (c.starts) {
            ASSERT_TRUE(ProgramDone());
        }
        EXPECT_EQ(Starts() - before, c.starts ? 1u : 0u);
        EXPECT_EQ(state->GetErrorBits(), c.errorBits);
    }
}

// A status program that cannot start leaves the failed flag.
TEST_F(RegistryRoad, ProgramThatCannotStart) {
    tool.Text(L"StatusProgram", L"QZNOPROG.EXE");
    EXPECT_EQ(state->RequestStatus(), 2);
    EXPECT_EQ(state->GetRequestFlag(), 1);
    EXPECT_EQ(state->StartStatusProgram(), 0);
    EXPECT_EQ(FilesMatching(TempFolder(), L"qzk*.tmp").size(), argumentFilesBefore.size())
        << "no argument file is left for a program that never ran";
    tool.Report(0, 2);
    EXPECT_EQ(state->RequestStatus(), 2) << "no tool";
}

// ------------------------------------------------------------ freshness by the clock

struct TimeCase {
    const char* name;
    SYSTEMTIME stored;
    SYSTEMTIME now;
    bool fresh;
};

class StoredTimes : public testing::TestWithParam<TimeCase> {};

TEST_P(StoredTimes, Fresh) { EXPECT_EQ(IsStoredTimeFresh(GetParam().stored, GetParam().now), GetParam().fresh); }

INSTANTIATE_TEST_SUITE_P(
    Clock, StoredTimes,
    testing::Values(TimeCase{"SameMinute", At(14, 10, 20), At(14, 10, 20), true},
                    TimeCase{"TwoMinutesOld", At(14, 10, 20), At(14, 10, 22), true},
                    TimeCase{"ThreeMinutesOld", At(14, 10, 20), At(14, 10, 23), false},
                    TimeCase{"FourMinutesOld", At(14, 10, 20), At(14, 10, 24), false},
                    TimeCase{"IntoTheNextHour", At(14, 10, 59), At(14, 11, 1), true},
                    TimeCase{"ThreeIntoTheNextHour", At(14, 10, 58), At(14, 11, 1), false},
                    TimeCase{"TwoHoursOld", At(14, 9, 59), At(14, 11, 0), false},
                    TimeCase{"OverMidnight", At(14, 23, 59), At(15, 0, 1), false},
                    TimeCase{"OtherDay", At(13, 10, 20), At(14, 10, 20), false},
                    TimeCase{"NotATime", SYSTEMTIME{2026, 13, 1, 14, 10, 20, 0, 0}, At(14, 10, 20), false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
