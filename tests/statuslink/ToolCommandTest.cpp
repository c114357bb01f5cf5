#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <string>

#include "StatusLinkSupport.h"
#include "driverentry/StatusLink.h"
#include "settings/ToolCommand.h"
#include "tests/common/GuardedBuffer.h"

namespace {

constexpr wchar_t kUntouched[] = L"untouched";
constexpr size_t kOutputBytes = MAX_PATH * sizeof(wchar_t);

// The demo printer's commands into an output that ends at a no-access page.
class ToolCommands : public testing::Test {
protected:
    void SetUp() override {
        wcscpy(Output(), kUntouched);
        before = ArgumentFiles();
    }
    wchar_t* Output() const { return reinterpret_cast<wchar_t*>(output.data()); }
    int Build(WORD kind, const DWORD* job = nullptr, HANDLE printer = HandleOf(DemoPrinter())) {
        return BuildToolCommand(Output(), printer, kind, job, DemoSettings().data.get());
    }
    std::vector<std::wstring> MadeFiles() const { return ArgumentFilesSince(before); }
    // The command file that the output names, read and removed.
    Bytes TakeCommandFile(const std::wstring& program, HANDLE printer = HandleOf(DemoPrinter())) {
        return TakeArgumentFile(Output(), DriverFolderOf(printer) + program + L" /FU \"");
    }

    ToolLibraryAnswer tool;
    GuardedBuffer output{kOutputBytes};
    std::vector<std::wstring> before;
};

struct CommandCase {
    const char* name;
    WORD kind;
    int answer;
    int generation;
    bool withJob;
    const wchar_t* program;  // null: no command file
    const wchar_t* command;  // after the driver folder, for commands without a file; null: untouched
    const wchar_t* text;     // the command file, "%s" the printer's name
    int result;
};

class ToolCommandKinds : public ToolCommands, public testing::WithParamInterface<CommandCase> {};

TEST_P(ToolCommandKinds, OutputAndCommandFile) {
    const CommandCase& c = GetParam();
    tool.Report(c.answer, c.generation).Programs();
    const DWORD job = 12;
    EXPECT_EQ(Build(c.kind, c.withJob ? &job : nullptr), c.result);
    if (c.program != nullptr) {
        std::wstring text = c.text;
        const size_t at = text.find(L"%s");
        if (at != std::wstring::npos) text.replace(at, 2, DemoPrinter());
        EXPECT_EQ(TakeCommandFile(c.program), Utf16Bytes(text));
    } else if (c.command != nullptr) {
        EXPECT_EQ(std::wstring(Output()), DriverFolderOf(HandleOf(DemoPrinter())) + c.command);
    } else {
        EXPECT_STREQ(Output(), kUntouched);
    }
    EXPECT_TRUE(MadeFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ToolCommandKinds,
    testing::Values(
        CommandCase{"Install", 0, 1, 2, false, nullptr, L"INSTALL.EXE /I:\"ARGUMENT\"", nullptr, 4},
        CommandCase{"StatusLibrary", 6, 1, 1, false, nullptr, L"PLAIN.EXE", nullptr, 3},
        CommandCase{"StatusLibraryReportTwo", 6, 2, 2, false, nullptr, L"PLAIN.EXE", nullptr, 2},
        CommandCase{"AvailabilityGenerationTwo", 5, 1, 2, false, nullptr, nullptr, nullptr, 4},
        CommandCase{"AvailabilityGenerationOne", 5, 1, 1, false, nullptr, nullptr, nullptr, 3},
        CommandCase{"NoToolForThePrinter", 7, 0, 2, true, nullptr, nullptr, nullptr, 1},
        CommandCase{"StatusWindowGenerationTwo", 3, 1, 2, false, L"WINDOW.EXE", nullptr, L"/P \"%s\"\r\n/E", 4},
        CommandCase{"StatusWindowGenerationOne", 3, 1, 1, false, L"WINDOW.EXE", nullptr, L"/P \"%s\"", 3},
        // The worked command file of kind 7.
        CommandCase{"JobMonitorJob12", 7, 1, 2, true, L"JOBS.EXE", nullptr, L"/P \"%s\"\r\n/J \"12\"\r\n/VXM \"1\"", 4},
        CommandCase{"JobMonitorNoJob", 7, 1, 2, false, L"JOBS.EXE", nullptr, L"/P \"%s\"\r\n\r\n/VXM \"1\"", 4},
        CommandCase{"JobMonitorGenerationOne", 7, 2, 1, true, L"JOBS.EXE", nullptr, L"/P \"%s\"\r\n/J \"12\"", 2},
        CommandCase{"QuietJobMonitor", 8, 1, 2, true, L"JOBS.EXE", nullptr, L"/P \"%s\"\r\n/J \"12\"\r\n/VXM \"0\"", 4},
        CommandCase{"QuietJobMonitorGenerationOne", 8, 1, 1, true, nullptr, nullptr, nullptr, 3},
        CommandCase{"QuietJobMonitorGenerationOneReportTwo", 8, 2, 1, true, nullptr, nullptr, nullptr, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Kinds the monitor does not build leave an empty command file and the
// output as it was, unlike the utility command line.
TEST_F(ToolCommands, OtherKindsLeaveAnEmptyFile) {
    tool.Report(1, 2).Programs();
    for (WORD kind : {1, 2, 4, 9}) {
        before = ArgumentFiles();
        EXPECT_EQ(Build(kind), 4) << kind;
        EXPECT_STREQ(Output(), kUntouched);
        const std::vector<std::wstring> made = MadeFiles();
        ASSERT_EQ(made.size(), 1u) << kind;
        EXPECT_TRUE(ReadFileBytes(made[0]).empty());
        DeleteFileW(made[0].c_str());
    }
}

// The names are the handle's printer's: a handle of another printer gets
// that printer's command.
TEST_F(ToolCommands, NamesOfTheHandlesPrinter) {
    tool.Report(1, 2).Programs();
    const std::wstring other = VariantPrinter(L"ToolOther", {});
    EXPECT_EQ(Build(3, nullptr, HandleOf(other)), 4);
    EXPECT_EQ(TakeCommandFile(L"WINDOW.EXE", HandleOf(other)), Utf16Bytes(L"/P \"" + other + L"\"\r\n/E"));
}

// A command longer than the output is cut within it.
TEST_F(ToolCommands, LongCommandIsCut) {
    tool.Report(1, 2).Text(L"InstallProgram", std::wstring(250, L'P').c_str()).Text(L"InstallArgument", L"A");
    EXPECT_EQ(Build(0), 4);
    const std::wstring expected = (DriverFolderOf(HandleOf(DemoPrinter())) + std::wstring(250, L'P')).substr(0, 259);
    EXPECT_EQ(std::wstring(Output()), expected);
}

struct FailureCase {
    const char* name;
    const wchar_t* library;  // the printer's tool library key; null: the demo printer's
    bool noSettings;
    bool noPrinter;
};

class ToolCommandFailures : public ToolCommands, public testing::WithParamInterface<FailureCase> {};

TEST_P(ToolCommandFailures, EveryKindFails) {
    const FailureCase& c = GetParam();
    tool.Report(1, 2).Programs();
    Settings settings = c.library ? SettingsOn(VariantPrinter(L"ToolFail", {FileKey(L"QTM3ModuleI64", c.library)}))
                                  : Settings{};
    CData* data = c.library ? settings.data.get() : c.noSettings ? nullptr : DemoSettings().data.get();
    HANDLE printer = c.noPrinter ? nullptr : c.library ? data->GetPrinterHandle() : HandleOf(DemoPrinter());
    for (WORD kind : {0, 3, 5, 6, 7, 8}) {
        EXPECT_EQ(BuildToolCommand(Output(), printer, kind, nullptr, data), -1) << kind;
        EXPECT_STREQ(Output(), kUntouched);
    }
    EXPECT_TRUE(MadeFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(Paths, ToolCommandFailures,
                         testing::Values(FailureCase{"ToolLibraryMissing", L"NOTOOL64.DLL", false, false},
                                         FailureCase{"NoSettings", nullptr, true, false},
                                         FailureCase{"NoPrinter", nullptr, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without the driver's folder no program or library is named alone (it
// would be looked for along the search order): the commands that name one
// fail and make no file; the availability still answers.
TEST_F(ToolCommands, WithoutTheDriverFolderNothingIsNamedAlone) {
    tool.Report(1, 2).Programs();
    const DWORD job = 12;
    const auto build = [&](WORD kind, const wchar_t* folder, const wchar_t* printer = DemoPrinter()) {
        const ToolCommandRequest request{printer, L"QZ Driver", folder, kind, &job, false};
        return BuildToolCommandLine(DemoSettings().data->Flnx(), request, Output(), MAX_PATH);
    };
    for (WORD kind : {0, 3, 6, 7, 8}) {
        EXPECT_EQ(build(kind, L""), -1) << kind;
        EXPECT_EQ(build(kind, nullptr), -1) << kind;
        EXPECT_STREQ(Output(), kUntouched);
    }
    EXPECT_EQ(build(5, L""), 4);
    EXPECT_TRUE(MadeFiles().empty());
}

// A printer name with a quotation mark would end its quoted text in the
// command file early and hand the program switches of its own: no
// command file is written for it.
TEST_F(ToolCommands, APrinterNameWithAQuotationMarkGetsNoCommandFile) {
    tool.Report(1, 2).Programs();
    const std::wstring folder = DriverFolderOf(HandleOf(DemoPrinter()));
    const DWORD job = 12;
    for (WORD kind : {3, 7, 8}) {
        const ToolCommandRequest request{L"QZ \" /E \"Named", L"QZ Driver", folder.c_str(), kind, &job, false};
        EXPECT_EQ(BuildToolCommandLine(DemoSettings().data->Flnx(), request, Output(), MAX_PATH), -1) << kind;
        EXPECT_STREQ(Output(), kUntouched);
    }
    EXPECT_TRUE(MadeFiles().empty());
}

// ------------------------------------------------------------ the driver folder

TEST(DriverDirectory, FolderOfTheDriverPath) {
    HANDLE printer = HandleOf(DemoPrinter());
    DWORD needed = 0;
    ASSERT_FALSE(GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed));
    GuardedBuffer out(kOutputBytes);
    auto text = reinterpret_cast<wchar_t*>(out.data());
    EXPECT_EQ(GetDriverDirectory(printer, text, needed), 1);
    EXPECT_EQ(std::wstring(text), DriverFolderOf(printer));
    EXPECT_EQ(text[wcslen(text) - 1], L'\\');
    EXPECT_EQ(GetDriverDirectory(printer, text, needed / 2), 0) << "a block too small";
    EXPECT_STREQ(text, L"");
    EXPECT_EQ(GetDriverDirectory(nullptr, text, needed), 0);
    EXPECT_EQ(GetDriverDirectory(printer, nullptr, needed), 0);
}

// ------------------------------------------------------------ starting programs

// The status program stand-in, copied into a folder whose name has a blank.
class StartPrograms : public testing::Test {
protected:
    void SetUp() override {
        folder = scratch.path() + L"\\with blank";
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        program = folder + L"\\QZSRUN01.EXE";
        ASSERT_TRUE(CopyFileW((BuiltFolder() + L"QZSRUN01.EXE").c_str(), program.c_str(), FALSE));
        WriteFileBytes(scratch.File(L"args.txt"), Utf16Bytes(L"/P \"QZ Start Test\""));
        const std::string script = "[printer QZ Start Test]\nsignal QzPsStartProgramDone\n";
        WriteFileBytes(scratch.File(L"script.txt"), Bytes(script.begin(), script.end()));
        done = CreateEventW(nullptr, TRUE, FALSE, L"QzPsStartProgramDone");
    }
    void TearDown() override {
        CloseHandle(done);
        DeleteFileW(program.c_str());
        RemoveDirectoryW(folder.c_str());
    }
    std::string Narrow(const std::wstring& text) const { return std::string(text.begin(), text.end()); }

    ScratchFolder scratch;
    std::wstring folder, program;
    StandinLogCapture log;
    ScopedVariable script{L"QZ_STATUSPROG_SCRIPT", scratch.File(L"script.txt")};
    HANDLE done = nullptr;
};

TEST_F(StartPrograms, PathQuotedAndGivenAsTheProgram) {
    const std::wstring arguments = L" /FU \"" + scratch.File(L"args.txt") + L"\"";
    for (const std::wstring& line : {program + arguments, L"\"" + program + L"\"" + arguments}) {
        ResetEvent(done);
        EXPECT_EQ(StartProgram(line.c_str()), 1);
        ASSERT_EQ(WaitForSingleObject(done, 60000), WAIT_OBJECT_0);
    }
    EXPECT_EQ(log.Count({("QZSRUN01 start commandline=[\"" + Narrow(program) + "\"" + Narrow(arguments) + "]").c_str()}),
              2u);
    EXPECT_EQ(log.Count({"QZSRUN01 file| /P \"QZ Start Test\""}), 2u);
}

TEST_F(StartPrograms, NothingToStart) {
    EXPECT_EQ(StartProgram(nullptr), 0);
    EXPECT_EQ(StartProgram(L""), 0);
    EXPECT_EQ(StartProgram((folder + L"\\QZNOPROG.EXE /FU \"x\"").c_str()), 0);
    EXPECT_EQ(StartProgram(L"\"unterminated /FU"), 0);
    // Only the part before the first switch is the program: the folder
    // alone is no program.
    EXPECT_EQ(StartProgram((folder + L" /QZSRUN01.EXE").c_str()), 0);
    // A program named without its folder is not looked for in the current
    // one, which holds a program of the name here.
    wchar_t previous[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));
    EXPECT_EQ(StartProgram((L"QZSRUN01.EXE /FU \"" + scratch.File(L"args.txt") + L"\"").c_str()), 0);
    EXPECT_EQ(StartProgram(L"\"QZSRUN01.EXE\""), 0);
    SetCurrentDirectoryW(previous);
    EXPECT_EQ(log.Count({"QZSRUN01 start"}), 0u);
}

}  // namespace
