#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/SettingsSupport.h"
#include "base/StringHelpers.h"
#include "standins/common/StandinLog.h"

namespace {

constexpr size_t kOutChars = 520;
// Written into the buffer before a build, so that a buffer left alone can be told from one that
// received an empty string.
constexpr wchar_t kUntouched[] = L"untouched";

using ToolAnswer = ToolLibraryAnswer;

// Program names are appended directly to this path, so it has to end with its separator.
std::wstring DriverFolder(const std::wstring& printer) { return DriverFolderOf(HandleOf(printer)); }

// The settings member is constructed before SetUp runs, and googletest makes a new fixture for
// each test, so a printer name changed in one test does not reach the next. Nothing here removes
// argument files: a test whose build makes one has to take or delete it itself.
class UtilityCommand : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(settings->IsValid(), 1);
        wcscpy(out, kUntouched);
        // The snapshot has to come before the first build, since MadeFiles reports only the
        // difference from it.
        filesBefore = ArgumentFiles();
    }

    // Argument files made since the test began (full paths).
    std::vector<std::wstring> MadeFiles() const { return ArgumentFilesSince(filesBefore); }

    short Build(WORD kind, const DWORD* jobId = nullptr) {
        return settings->BuildUtilityCommand(out, kOutChars, kind, jobId);
    }

    // The argument file that the command line names: its bytes, and the
    // file removed.
    std::vector<BYTE> TakeArgumentFile(const std::wstring& program) {
        // The leading :: is needed because this member hides the free function of the same name.
        // The second argument is the exact start of the command line, up to the quote that opens
        // the file's path.
        return ::TakeArgumentFile(out, DriverFolder(DemoPrinter()) + program + L" /FU \"");
    }

    Settings settings = SettingsFor(kBase);
    wchar_t out[kOutChars];
    std::vector<std::wstring> filesBefore;
};

// ------------------------------------------------------------ results without a command

struct ResultCase {
    // The answer and mode are what the library is told to report; the result is what the build
    // must return for them.
    const char* name;
    WORD kind;
    int answer;
    int mode;
    short result;
};

class UtilityResults : public UtilityCommand, public testing::WithParamInterface<ResultCase> {};

TEST_P(UtilityResults, NoFileAndTheBufferUntouched) {
    ToolAnswer tool;
    tool.Report(GetParam().answer, GetParam().mode);
    EXPECT_EQ(Build(GetParam().kind), GetParam().result);
    EXPECT_STREQ(out, kUntouched);
    EXPECT_TRUE(MadeFiles().empty());
}

// Report 0 gives 1 and report 2 gives 2, whatever the mode. Any other report here gives the mode
// plus 2: report 7 with mode 2 returns 4. Kind 8 ends without a command in mode one, but in mode
// two with report 1 it writes an argument file, which is why that pair stands in the argument file
// cases instead.
INSTANTIATE_TEST_SUITE_P(
    Reports, UtilityResults,
    testing::Values(ResultCase{"QueryNothingForThePrinter", 5, 0, 1, 1}, ResultCase{"QueryModeOne", 5, 1, 1, 3},
                    ResultCase{"QueryModeTwo", 5, 1, 2, 4}, ResultCase{"QueryReportTwo", 5, 2, 2, 2},
                    ResultCase{"QueryOtherReport", 5, 7, 2, 4}, ResultCase{"SecondJobKindModeOne", 8, 1, 1, 3},
                    ResultCase{"SecondJobKindModeOneReportTwo", 8, 2, 1, 2},
                    ResultCase{"SecondJobKindNothingForThePrinter", 8, 0, 2, 1},
                    ResultCase{"StatusNothingForThePrinter", 2, 0, 2, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Kind 5 only asks for the state and writes no command, so a null buffer of size 0 is accepted.
// Report 1 with mode 2 still gives 4.
TEST_F(UtilityCommand, QueryWithoutABuffer) {
    ToolAnswer tool;
    tool.Report(1, 2);
    EXPECT_EQ(settings->BuildUtilityCommand(nullptr, 0, 5, nullptr), 4);
}

// ------------------------------------------------------------ command lines without an argument file

struct DirectCase {
    const char* name;
    WORD kind;
    const wchar_t* command;  // after the driver's folder
};

class DirectCommands : public UtilityCommand, public testing::WithParamInterface<DirectCase> {};

// Report 2 returns 2 here as it does for the queries, yet for these kinds the command is written
// all the same. A result of 2 therefore does not tell whether the buffer was filled.
TEST_P(DirectCommands, DriverFolderAndProgram) {
    ToolAnswer tool;
    tool.Report(2, 2).Programs();
    EXPECT_EQ(Build(GetParam().kind), 2);
    EXPECT_EQ(std::wstring(out), DriverFolder(DemoPrinter()) + GetParam().command);
    EXPECT_TRUE(MadeFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, DirectCommands,
                         testing::Values(DirectCase{"Install", 0, L"INSTALL.EXE /I:\"ARGUMENT\""},
                                         DirectCase{"InstallNoPrompt", 1, L"INSTALL.EXE /I:\"ARGUMENT\" /NP"},
                                         DirectCase{"PlainProgram", 6, L"PLAIN.EXE"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ argument files

struct FileCase {
    const char* name;
    WORD kind;
    // The mode affects both the result and, for some kinds, the text in the file.
    int mode;
    bool withJob;
    const wchar_t* program;
    const wchar_t* text;  // "%s" stands for the printer's name
    short result;
};

class ArgumentFileCases : public UtilityCommand, public testing::WithParamInterface<FileCase> {};

// Taking the file also removes it, so the empty list at the end proves that the build made exactly
// one. The bytes are compared as UTF-16 in full, so a byte order mark or a terminator would fail
// the test.
TEST_P(ArgumentFileCases, CommandAndFileBytes) {
    const FileCase& c = GetParam();
    ToolAnswer tool;
    tool.Report(1, c.mode).Programs();
    const DWORD job = 4711;
    EXPECT_EQ(Build(c.kind, c.withJob ? &job : nullptr), c.result);
    std::wstring expected = c.text;
    const size_t at = expected.find(L"%s");
    if (at != std::wstring::npos) expected.replace(at, 2, DemoPrinter());
    EXPECT_EQ(TakeArgumentFile(c.program), Utf16Bytes(expected));
    EXPECT_TRUE(MadeFiles().empty()) << "one file only";
}

// Mode two adds lines to some kinds: /E for kind 3, /VXM "1" for kind 7 and /VXM "0" for kind 8.
// For kind 7 the line break after the printer's name is written even without a job, so mode one
// ends in a break and mode two has an empty line where /J would stand.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ArgumentFileCases,
    testing::Values(
        FileCase{"StatusModeTwo", 2, 2, false, L"STATUS.EXE", L"/P \"%s\"", 4},
        FileCase{"StatusWindowModeOne", 3, 1, false, L"WINDOW.EXE", L"/P \"%s\"", 3},
        FileCase{"StatusWindowModeTwo", 3, 2, false, L"WINDOW.EXE", L"/P \"%s\"\r\n/E", 4},
        FileCase{"FirstJobKindNoJobModeTwo", 7, 2, false, L"JOBS.EXE", L"/P \"%s\"\r\n\r\n/VXM \"1\"", 4},
        FileCase{"FirstJobKindModeTwo", 7, 2, true, L"JOBS.EXE", L"/P \"%s\"\r\n/J \"4711\"\r\n/VXM \"1\"", 4},
        FileCase{"FirstJobKindModeOne", 7, 1, true, L"JOBS.EXE", L"/P \"%s\"\r\n/J \"4711\"", 3},
        FileCase{"FirstJobKindNoJobModeOne", 7, 1, false, L"JOBS.EXE", L"/P \"%s\"\r\n", 3},
        FileCase{"SecondJobKindModeTwo", 8, 2, true, L"JOBS.EXE", L"/P \"%s\"\r\n/J \"4711\"\r\n/VXM \"0\"", 4}),
    [](const auto& info) { return std::string(info.param.name); });

// Kinds without a program of their own leave an empty file behind.
TEST_F(UtilityCommand, OtherKindLeavesAnEmptyFile) {
    ToolAnswer tool;
    tool.Report(1, 2);
    EXPECT_EQ(Build(4), 4);
    EXPECT_STREQ(out, kUntouched);
    // With the buffer untouched, no command line names the file, so it has to be found by
    // comparing the folder with the snapshot.
    const std::vector<std::wstring> made = MadeFiles();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(ReadFileBytes(made[0]).empty());
    EXPECT_TRUE(DeleteFileW(made[0].c_str()));
}

// Texts too long for their buffers are cut, and the command still stands.
TEST_F(UtilityCommand, LongTextsAreCut) {
    ToolAnswer tool;
    tool.Report(1, 1).Programs();
    const std::wstring longName(256, L'Q');
    settings->SetPrinterName(longName.c_str());
    const unsigned long hooks = DriverDebugHookCalls();
    EXPECT_EQ(Build(2), 3);
    EXPECT_GT(DriverDebugHookCalls(), hooks);
    // The whole text would be 4 + 256 + 1 = 261 characters. Cut to 259, it keeps 255 of the 256
    // letters and loses the closing quote.
    EXPECT_EQ(TakeArgumentFile(L"STATUS.EXE"), Utf16Bytes((L"/P \"" + longName + L"\"").substr(0, 259)));

    settings->SetPrinterName(DemoPrinter());
    // A buffer of 12 characters holds 11 and the terminator, so only the start of the driver's
    // folder fits. The result is still 3, so the return value does not reveal the cut.
    EXPECT_EQ(settings->BuildUtilityCommand(out, 12, 2, nullptr), 3);
    EXPECT_EQ(std::wstring(out), DriverFolder(DemoPrinter()).substr(0, 11));
    const std::vector<std::wstring> made = MadeFiles();
    ASSERT_EQ(made.size(), 1u) << "the file is made all the same";
    EXPECT_EQ(ReadFileBytes(made[0]), Utf16Bytes(L"/P \"" + std::wstring(DemoPrinter()) + L"\""));
    EXPECT_TRUE(DeleteFileW(made[0].c_str()));
}

// A call for the same printer elsewhere holds the library back until it
// is done: the holder keeps the printer's lock until the build has loaded
// the library (the step just before the lock), notes its release in the
// stand-ins' log while it still holds it, and only then lets go; every
// call into the library comes after that note.
TEST_F(UtilityCommand, WaitsForTheLockOfThePrinter) {
#if defined(_WIN64)
    constexpr wchar_t kToolLibrary[] = L"QZTOOL64.DLL";
#else
    constexpr wchar_t kToolLibrary[] = L"QZTOOL32.DLL";
#endif
    ToolAnswer tool;
    tool.Report(1, 1);
    StandinLogCapture log;
    // If the library were already loaded, the holder would see it at once and release the lock
    // before the build had reached it, and the test would prove nothing.
    ASSERT_EQ(GetModuleHandleW(kToolLibrary), nullptr) << "loaded only by the build";
    HANDLE taken = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> sawLoad{false};
    // The lock needs a thread of its own: a Windows mutex belongs to the thread that took it, and
    // that thread can take it again without waiting. Held by the test's main thread, it would not
    // stop the build. The same thread also has to release it.
    std::thread holder([&] {
        HANDLE mutex = CreateMutexW(nullptr, TRUE, (std::wstring(L"VXUICORE_") + DemoPrinter()).c_str());
        SetEvent(taken);
        // The time limit keeps a build that never loads the library from hanging the test; sawLoad
        // then stays false. The unsigned difference stays right when the tick count wraps.
        for (const DWORD start = GetTickCount(); GetTickCount() - start < 60000; Sleep(1))
            if (GetModuleHandleW(kToolLibrary) != nullptr) {
                sawLoad = true;
                break;
            }
        // The note has to precede the release. Written after it, the build could call the library
        // first and the log would show the wrong order.
        StandinLog(L"TEST", L"holder releases the lock");
        ReleaseMutex(mutex);
        CloseHandle(mutex);
    });
    // The build may start only once the holder owns the mutex, or it could pass the lock
    // unhindered.
    ASSERT_EQ(WaitForSingleObject(taken, 60000), WAIT_OBJECT_0);
    EXPECT_EQ(Build(5), 3);
    holder.join();
    CloseHandle(taken);
    EXPECT_TRUE(sawLoad);
    const std::vector<std::string> lines = log.Lines();
    const auto released = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("TEST holder releases the lock") != std::string::npos;
    });
    const auto firstCall = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("VSM_GetInfoW") != std::string::npos;
    });
    // Both lines must be found before their positions are compared, because a missing one would
    // yield end() and a meaningless order.
    ASSERT_NE(released, lines.end());
    ASSERT_NE(firstCall, lines.end());
    EXPECT_LT(released - lines.begin(), firstCall - lines.begin()) << "the library was called under another's lock";
}

// ------------------------------------------------------------ failures

struct FailureCase {
    const char* name;
    const wchar_t* variant;  // a printer without the library, or null
    const wchar_t* library;  // its library key's value
    int answer;
    bool noSize;  // the library asks for no record
};

// Not based on UtilityCommand, whose settings are fixed to the demo printer, while some cases here
// need a printer with another library value.
class UtilityFailures : public testing::TestWithParam<FailureCase> {};

TEST_P(UtilityFailures, MinusOneAndNothingMade) {
    const FailureCase& c = GetParam();
    ToolAnswer tool;
    tool.Report(c.answer, 2);
    if (c.noSize) tool.Number(L"NeededSize", 0);
    Settings settings = c.variant ? SettingsOn(VariantPrinter(c.variant, {FileKey(L"QTM3ModuleI64", c.library)}))
                                  : SettingsFor(kBase);
    ASSERT_EQ(settings->IsValid(), 1);
    const size_t before = ArgumentFiles().size();
    // These kinds cover a direct command, a status file, a plain query and a job file, so a
    // failure has to stop each of them before any output.
    for (WORD kind : {0, 2, 5, 7}) {
        wchar_t out[kOutChars];
        wcscpy(out, kUntouched);
        EXPECT_EQ(settings->BuildUtilityCommand(out, kOutChars, kind, nullptr), -1) << kind;
        EXPECT_STREQ(out, kUntouched);
    }
    EXPECT_EQ(ArgumentFiles().size(), before);
}

INSTANTIATE_TEST_SUITE_P(Paths, UtilityFailures,
                         testing::Values(FailureCase{"NoLibraryPath", L"UtilityNoTool", nullptr, 1, false},
                                         FailureCase{"LibraryMissing", L"UtilityToolAbsent", L"NOTOOL64.DLL", 1, false},
                                         FailureCase{"EntryMissing", L"UtilityToolNoEntry", L"QZKAPA64.DLL", 1, false},
                                         FailureCase{"LibraryFails", nullptr, nullptr, -1, false},
                                         FailureCase{"NoRecord", nullptr, nullptr, 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without its temporary folder the argument file cannot be made.
TEST_F(UtilityCommand, NoTemporaryFolder) {
    ToolAnswer tool;
    tool.Report(1, 2).Programs();
    wchar_t tmp[MAX_PATH] = {}, temp[MAX_PATH] = {};
    GetEnvironmentVariableW(L"TMP", tmp, MAX_PATH);
    GetEnvironmentVariableW(L"TEMP", temp, MAX_PATH);
    // The folder's name has to be worked out before TMP and TEMP change.
    const std::wstring missing = TempFolder() + L"qz-no-such-folder";
    SetEnvironmentVariableW(L"TMP", missing.c_str());
    SetEnvironmentVariableW(L"TEMP", missing.c_str());
    const short result = Build(2);
    // The environment belongs to the whole process, so it is restored before anything is checked.
    // A variable that was empty or unset is removed by passing null.
    SetEnvironmentVariableW(L"TMP", tmp[0] ? tmp : nullptr);
    SetEnvironmentVariableW(L"TEMP", temp[0] ? temp : nullptr);
    EXPECT_EQ(result, -1);
    EXPECT_STREQ(out, kUntouched);
    EXPECT_EQ(Build(6), 4) << "kinds without a file are not held back";
}

}  // namespace
