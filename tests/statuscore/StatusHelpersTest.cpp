/*
 * Checks the helpers that start a program, choose message box flags, recognise help file names and
 * compare ANSI text. The program tests work on real files: one copies cmd.exe below a folder with
 * a blank in its name and waits for the file its command writes, the other passes paths that must
 * be refused. The remaining tests run small tables of inputs against expected results and need no
 * files.
 */
#include <gtest/gtest.h>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include "statuscore/StatusHelpers.h"
#include "TestSupport.h"

namespace {

TEST(RunProgramTest, AProgramPathWithBlanksStartsThatProgram) {
    std::wstring base = TempFolder() + L"qzsc-run";
    CreateDirectoryW(base.c_str(), nullptr);
    CreateDirectoryW((base + L"\\qz run").c_str(), nullptr);
    // Unquoted, the command line would name this file first.
    ASSERT_TRUE(WriteBytes(base + L"\\qz.exe", "not a program"));
    std::wstring program = base + L"\\qz run\\cmd.exe";
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    ASSERT_TRUE(CopyFileW((std::wstring(system) + L"\\cmd.exe").c_str(), program.c_str(), FALSE));
    std::wstring marker = base + L"\\started.txt";
    // A marker left by an earlier run would end the wait below without anything having been
    // started, so it is removed first.
    DeleteFileW(marker.c_str());

    ASSERT_TRUE(RunProgram(program.c_str(), (L"/c echo started> \"" + marker + L"\"").c_str()));
    // The program writes the marker in its own time, after RunProgram has returned, so the file is
    // polled for: 100 tries of 100 ms, about ten seconds at most.
    for (int i = 0; i < 100 && !FileExists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(FileExists(marker));
}

// Only a full path to an existing file is started, never a name the
// search order would find (the system folder holds a cmd.exe).
TEST(RunProgramTest, MissingOrMalformedProgramsDoNotStart) {
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring systemFolder = system;
    const struct {
        const char* name;
        std::wstring program;
    } cases[] = {
        {"missing", L"C:\\no such folder\\none.exe"},
        {"a quotation mark", L"C:\\a\" \"b.exe"},
        {"a bare name", L"cmd.exe"},
        {"a relative name", L".\\cmd.exe"},
        {"a wildcard", systemFolder + L"\\cmd.ex?"},
        {"a folder", systemFolder},
        {"empty", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(RunProgram(c.program.c_str(), L"/c exit"));
        // The refusal already shows in the command line, which comes back empty for a program that
        // RunProgram turns down.
        EXPECT_TRUE(ProgramCommandLine(c.program.c_str(), L"/c exit").IsEmpty());
    }
    EXPECT_FALSE(RunProgram(nullptr, L"/x"));
}

TEST(StatusHelpersTest, RightToLeftTextsAreShownRightAligned) {
    const wchar_t* hebrew = L"\x05E9\x05DC\x05D5\x05DD";
    const wchar_t* arabic = L"\x0645\x0631\x062D\x0628\x0627";
    struct Case {
        const char* name;
        const wchar_t* text;
        const wchar_t* caption;
        bool rtl;
    };
    const Case cases[] = {
        {"Hebrew text", hebrew, L"Caption", true},
        {"Arabic caption", L"Message", arabic, true},
        {"mixed text", L"Printer \x05D0", L"Caption", true},
        {"Latin", L"Message", L"Caption", false},
        {"null texts", nullptr, nullptr, false},
    };
    const UINT style = MB_OK | MB_ICONWARNING;
    for (const Case& c : cases) {
        // One Hebrew or Arabic letter in either text is enough. Both flags are then added and the
        // caller's own bits stay as they were.
        UINT expected = c.rtl ? style | MB_RTLREADING | MB_RIGHT : style;
        EXPECT_EQ(RtlMessageBoxStyle(c.text, c.caption, style), expected) << c.name;
    }
    EXPECT_FALSE(HasRtlChars(nullptr));
    EXPECT_FALSE(HasRtlChars(L""));
    EXPECT_TRUE(HasRtlChars(arabic));
}

TEST(StatusHelpersTest, ChmNamesAndAnsiComparison) {
    struct ChmCase {
        const wchar_t* name;
        BOOL chm;
    };
    const ChmCase chmCases[] = {
        {L"help.chm", TRUE}, {L"HELP.CHM", TRUE}, {L"x.Chm", TRUE},      {L"noext", FALSE},
        {L"a.chm.txt", FALSE}, {L"guide.hlp", FALSE}, {L"", FALSE}, {nullptr, FALSE},
    };
    for (const ChmCase& c : chmCases) EXPECT_EQ(IsChmFile(c.name), c.chm) << (c.name ? "name" : "null");

    EXPECT_EQ(AnsiStrNICmp("Hello", "hELLo world", 5), 0);
    EXPECT_LT(AnsiStrNICmp("abc", "ABD", 3), 0);
    EXPECT_GT(AnsiStrNICmp("abd", "ABC", 3), 0);
    // Only the first two characters count, so the differing c and D are not reached.
    EXPECT_EQ(AnsiStrNICmp("abc", "ABD", 2), 0);
    EXPECT_TRUE(IsWinNT());
}

}  // namespace
