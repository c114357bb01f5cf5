// The icon program's registration: its start now with an argument file (or
// its switches on the command line), the start-up entry in both forms, the
// registration for the printers of a driver, and the registration
// dialog's mutex.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "PrefsTestSupport.h"
#include "consumables/OrderingEntries.h"
#include "monitorprefs/IconRegistration.h"
#include "statusui/MonitoredPrinters.h"

namespace {

using namespace OrderingPrinter;
using namespace Prefs;

std::wstring Quoted(const wchar_t* text) { return std::to_wstring(wcslen(text)) + L" \"" + text + L"\""; }

// TMP and TEMP name a folder that is not there while it lives, when
// `missing`; their values come back after.
class MissingTemporaryFolder {
public:
    explicit MissingTemporaryFolder(bool missing = true) {
        GetEnvironmentVariableW(L"TMP", m_tmp, MAX_PATH);
        GetEnvironmentVariableW(L"TEMP", m_temp, MAX_PATH);
        if (!missing) return;
        const std::wstring folder = TempFolder() + L"qzmp-no-such-folder\\";
        SetEnvironmentVariableW(L"TMP", folder.c_str());
        SetEnvironmentVariableW(L"TEMP", folder.c_str());
    }
    ~MissingTemporaryFolder() {
        SetEnvironmentVariableW(L"TMP", m_tmp);
        SetEnvironmentVariableW(L"TEMP", m_temp);
    }
    MissingTemporaryFolder(const MissingTemporaryFolder&) = delete;
    MissingTemporaryFolder& operator=(const MissingTemporaryFolder&) = delete;

private:
    wchar_t m_tmp[MAX_PATH] = {}, m_temp[MAX_PATH] = {};
};

// TMP and TEMP name the folder while it lives; their values come back
// after.
class TemporaryFolderAt {
public:
    explicit TemporaryFolderAt(const std::wstring& folder) {
        GetEnvironmentVariableW(L"TMP", m_tmp, MAX_PATH);
        GetEnvironmentVariableW(L"TEMP", m_temp, MAX_PATH);
        SetEnvironmentVariableW(L"TMP", folder.c_str());
        SetEnvironmentVariableW(L"TEMP", folder.c_str());
    }
    ~TemporaryFolderAt() {
        SetEnvironmentVariableW(L"TMP", m_tmp);
        SetEnvironmentVariableW(L"TEMP", m_temp);
    }
    TemporaryFolderAt(const TemporaryFolderAt&) = delete;
    TemporaryFolderAt& operator=(const TemporaryFolderAt&) = delete;

private:
    wchar_t m_tmp[MAX_PATH] = {}, m_temp[MAX_PATH] = {};
};

class IconRegistrationTest : public PrefsTest {
protected:
    void SetUp() override {
        PrefsTest::SetUp();
        SetInkOrderRegWait(1);
    }
    void TearDown() override {
        SetInkOrderRegWait(0);
        PrefsTest::TearDown();
    }
    // The argument file of the recorder's n-th start.
    std::wstring StartedWith(const CallLog& log, int n) {
        if (!log.WaitFor(kIconLog, n + 1)) return L"(not started)";
        return ArgumentText(ArgumentFileOf(Widen(log.After(kIconLog)[n])));
    }
};

TEST_F(IconRegistrationTest, TheIconProgramStartsWithAnArgumentFileToShowOrRemoveTheIcon) {
    CallLog log(L"QZ_STANDIN_LOG");
    const std::wstring port = Port();
    // The program is not waited for: the second start follows the first's
    // record, or the two records could come in either order.
    ASSERT_EQ(StartTrayIconExe(1, kPrinter, kDriver, port.c_str(), kModel), 1);
    const std::wstring shown = StartedWith(log, 0);
    ASSERT_EQ(StartTrayIconExe(0, kPrinter, kDriver, port.c_str(), kModel), 1);
    const std::wstring removed = StartedWith(log, 1);
    for (const std::wstring& text : {shown, removed}) {
        EXPECT_NE(text.find(L"/P" + Quoted(kPrinter)), std::wstring::npos) << Narrow(text);
        EXPECT_NE(text.find(L"/O" + Quoted(port.c_str())), std::wstring::npos) << Narrow(text);
        EXPECT_NE(text.find(L"/M" + Quoted(kModel)), std::wstring::npos) << Narrow(text);
    }
    EXPECT_EQ(shown.find(L"/R"), std::wstring::npos);
    EXPECT_NE(removed.find(L"/R"), std::wstring::npos);
}

TEST_F(IconRegistrationTest, AMissingIconProgramLeavesNoArgumentFile) {
    WriteSetup({Driver("QZ_SICN", ProgramFolderFile(L"QZNOSUCH.EXE"))});
    const std::vector<std::wstring> before = TempFiles(L"Q_S");
    EXPECT_EQ(StartTrayIconExe(1, kPrinter, kDriver, Port().c_str(), kModel), 0);
    EXPECT_EQ(TempFiles(L"Q_S"), before);
}

TEST_F(IconRegistrationTest, WithoutATemporaryFolderTheSwitchesGoOnTheCommandLine) {
    CallLog log(L"QZ_STANDIN_LOG");
    int started = 0;
    {
        const MissingTemporaryFolder missing;
        started = StartTrayIconExe(0, kPrinter, kDriver, L"PORT1:", kModel);
    }
    ASSERT_EQ(started, 1);
    ASSERT_TRUE(log.WaitFor(kIconLog));
    const std::string line = log.After(kIconLog)[0];
    EXPECT_NE(line.find(Narrow(L"/P" + Quoted(kPrinter) + L" /O6 \"PORT1:\" /M" + Quoted(kModel))), std::string::npos)
        << line;
    EXPECT_EQ(line.substr(line.size() - 3), " /R") << line;
}

// The launcher is handed its argument file by full path, quoted whole: a
// name alone would be looked for in the folder it starts in.
TEST_F(IconRegistrationTest, TheIconProgramIsGivenItsArgumentFileByFullPath) {
    ScratchFolder scratch;
    const std::wstring folder = scratch.File(L"temp with blanks") + L"\\";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    CallLog log(L"QZ_STANDIN_LOG");
    int started = 0;
    {
        const TemporaryFolderAt temporary(folder);
        started = StartTrayIconExe(1, kPrinter, kDriver, L"PORT1:", kModel);
    }
    ASSERT_EQ(started, 1);
    ASSERT_TRUE(log.WaitFor(kIconLog));
    const std::wstring line = Widen(log.After(kIconLog)[0]);
    const size_t at = line.find(L"/FU \"");
    ASSERT_NE(at, std::wstring::npos) << Narrow(line);
    const size_t open = at + 4, close = line.find(L'"', open + 1);
    ASSERT_NE(close, std::wstring::npos) << Narrow(line);
    const std::wstring file = line.substr(open + 1, close - open - 1);
    EXPECT_EQ(file.rfind(folder, 0), 0u) << Narrow(line);
    EXPECT_EQ(file.find(L'\\', folder.size()), std::wstring::npos) << "a file of the folder itself";
    const std::wstring text = ArgumentText(file);
    EXPECT_NE(text.find(L"/P" + Quoted(kPrinter)), std::wstring::npos) << Narrow(text);
    EXPECT_NE(text.find(L"/O6 \"PORT1:\""), std::wstring::npos) << Narrow(text);
}

TEST_F(IconRegistrationTest, TheStartUpEntryIsWrittenWithItsOwnFileAndDeletedWithIt) {
    const std::wstring port = Port();
    EXPECT_EQ(RegStartupEntry(1, kPrinter, kDriver, port.c_str(), kModel), 1);
    const std::wstring first = RunValue();
    EXPECT_EQ(first.rfind(L"\"" + IconProgram() + L"\" /FU \"" + TempFolder(), 0), 0u) << Narrow(first);
    EXPECT_EQ(first.substr(first.size() - 11), L" /EF \"HKCU\"");
    const std::wstring firstFile = ArgumentFileOf(first);
    EXPECT_NE(ArgumentText(firstFile).find(L"/P" + Quoted(kPrinter)), std::wstring::npos);
    // A new entry deletes the old one's file.
    RegStartupEntry(1, kPrinter, kDriver, port.c_str(), kModel);
    const std::wstring second = RunValue();
    EXPECT_NE(second, first);
    EXPECT_FALSE(FileExists(firstFile));
    EXPECT_TRUE(FileExists(ArgumentFileOf(second)));
    // Any other state deletes the entry and its file.
    EXPECT_EQ(RegStartupEntry(0, kPrinter, kDriver, port.c_str(), kModel), 1);
    EXPECT_EQ(RunValue(), L"(none)");
    EXPECT_FALSE(FileExists(ArgumentFileOf(second)));
    // Without a printer name the entry is named after the port.
    RegStartupEntry(1, L"", kDriver, L"QZTESTPORT:", kModel);
    EXPECT_NE(RunValue(L"QZTESTPORT:"), L"(none)");
    RegStartupEntry(0, L"", kDriver, L"QZTESTPORT:", kModel);
    EXPECT_EQ(RunValue(L"QZTESTPORT:"), L"(none)");
}

TEST_F(IconRegistrationTest, TheDriversFormWritesItsSwitchTextAndKeepsTheOldFile) {
    RegStartupEntry(1, kPrinter, kDriver, Port().c_str(), kModel);
    const std::wstring oldFile = ArgumentFileOf(RunValue());
    RegStartupEntry(kPrinter, kDriver, L"PORT1:", kModel);
    const std::wstring entry = RunValue();
    EXPECT_EQ(entry.rfind(L"\"" + IconProgram() + L"\" /FU \"", 0), 0u) << Narrow(entry);
    EXPECT_EQ(ArgumentText(ArgumentFileOf(entry)),
              L"/P" + Quoted(kPrinter) + L"\n/O6 \"PORT1:\"\n/M \"" + std::wstring(kModel) + L"\"");
    EXPECT_TRUE(FileExists(oldFile));
    DeleteFileW(oldFile.c_str());
    DeleteFileW(ArgumentFileOf(entry).c_str());
}

// The icon program under a folder with a blank: the logon runs the entry
// as a command line, which starts that program, not the file that the
// part before the blank names.
TEST_F(IconRegistrationTest, AnIconProgramUnderAFolderWithABlankStartsFromItsEntry) {
    const std::wstring scratch = TempFolder() + L"qzmp-icon";
    const std::wstring folder = scratch + L"\\QZ Icon", planted = scratch + L"\\QZ.exe";
    CreateDirectoryW(scratch.c_str(), nullptr);
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring program = folder + L"\\QZGUID01.exe";
    ASSERT_TRUE(CopyFileW(IconProgram().c_str(), program.c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(ProgramFolderFile(L"QZDLUP01.exe").c_str(), planted.c_str(), FALSE));
    WriteSetup({Driver("QZ_SICN", program)});
    const std::wstring port = Port();
    for (int form = 0; form < 2; ++form) {
        SCOPED_TRACE(form == 0 ? "the entry of the preferences" : "the entry of a driver's printers");
        if (form == 0)
            RegStartupEntry(1, kPrinter, kDriver, port.c_str(), kModel);
        else
            RegStartupEntry(kPrinter, kDriver, port.c_str(), kModel);
        std::wstring entry = RunValue();
        EXPECT_EQ(entry.rfind(L"\"" + program + L"\" /FU \"", 0), 0u) << Narrow(entry);
        CallLog log(L"QZ_STANDIN_LOG");
        STARTUPINFOW startup = {sizeof startup};
        PROCESS_INFORMATION process = {};
        ASSERT_TRUE(CreateProcessW(nullptr, entry.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                   &process));
        EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), static_cast<DWORD>(WAIT_OBJECT_0));
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        EXPECT_TRUE(log.WaitFor(kIconLog));
        EXPECT_TRUE(log.After("QZDLUP01 started").empty());
        DeleteFileW(ArgumentFileOf(RunValue()).c_str());
    }
    DeleteRunValue();
    DeleteFileW(program.c_str());
    DeleteFileW(planted.c_str());
    RemoveDirectoryW(folder.c_str());
    RemoveDirectoryW(scratch.c_str());
}

// The icon program started for a printer of a driver: its argument file
// holds the names with their length, and it is left behind only for a
// program that started. The program is the one the setup data names by a
// full path: a name looked for along the search order (beside this
// program, in the current folder) or a shorter part of a missing
// program's path is not started.
TEST_F(IconRegistrationTest, TheIconProgramStartsWithItsFileOrLeavesNone) {
    const std::wstring quoted = L"QZ Ordering \"Quoted\" Printer";
    ASSERT_TRUE(InstallMore({quoted}));
    ScratchFolder scratch;
    CreateDirectoryW(scratch.File(L"icons").c_str(), nullptr);
    for (const wchar_t* planted : {L"icons\\QZGUID01.exe", L"QZ"})
        ASSERT_TRUE(CopyFileW(IconProgram().c_str(), scratch.File(planted).c_str(), FALSE));
    const CurrentFolder current(scratch.path());
    ASSERT_TRUE(current.Set());
    const struct {
        const char* name;
        std::wstring program;  // of the setup data; empty: none
        bool temporaryFolder;
        bool started;
    } cases[] = {
        {"the program", IconProgram(), true, true},
        {"no program", L"", true, false},
        {"a program that is not there", ProgramFolderFile(L"QZNOSUCH.EXE"), true, false},
        {"no argument file can be written", IconProgram(), false, false},
        {"a bare name", L"QZGUID01.exe", true, false},
        {"a relative name", L"icons\\QZGUID01.exe", true, false},
        {"a shorter part names a program", scratch.File(L"QZ Icons\\QZGUID01.exe"), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSetup({Driver("QZ_SICN", c.program)});
        CallLog log(L"QZ_STANDIN_LOG");
        const std::vector<std::wstring> before = TempFiles(L"Q_S");
        int result = 0;
        {
            const MissingTemporaryFolder missing(!c.temporaryFolder);
            result = ExecuteIcon(quoted.c_str(), kDriver, kModel, 1);
        }
        EXPECT_EQ(result, c.started ? 1 : 0);
        if (!c.started) {
            EXPECT_EQ(TempFiles(L"Q_S"), before);
            continue;
        }
        const std::wstring text = StartedWith(log, 0);
        EXPECT_EQ(text, L"/P" + Quoted(quoted.c_str()) + L"\n/M" + Quoted(kModel) + L"\n/I\n");
    }
    RemovePrinter(quoted.c_str());
}

// Without an icon program, named by a full path and there, neither form
// writes a start-up entry or an argument file: the entry would start
// nothing at logon, and its file would stay.
TEST_F(IconRegistrationTest, WithoutAnIconProgramNoStartUpEntryIsWritten) {
    const std::wstring port = Port();
    const struct {
        const char* name;
        std::wstring program;  // QZ_SICN
    } cases[] = {
        {"none named", L""},
        {"one that is not there", ProgramFolderFile(L"QZNOSUCH.EXE")},
        {"a bare name", L"QZGUID01.exe"},
    };
    for (const auto& c : cases) {
        for (int form = 0; form < 2; ++form) {
            SCOPED_TRACE(std::string(c.name) + (form == 0 ? ", the preferences' form" : ", the driver's form"));
            WriteSetup({Driver("QZ_SICN", c.program)});
            DeleteRunValue();
            const std::vector<std::wstring> before = TempFiles(L"Q_S");
            if (form == 0)
                EXPECT_EQ(RegStartupEntry(1, kPrinter, kDriver, port.c_str(), kModel), 1);
            else
                RegStartupEntry(kPrinter, kDriver, port.c_str(), kModel);
            EXPECT_EQ(RunValue(), L"(none)");
            EXPECT_EQ(TempFiles(L"Q_S"), before);
        }
    }
}

TEST_F(IconRegistrationTest, EveryOwnPrinterOfTheDriverIsRegisteredAndStarted) {
    struct Case {
        const char* what;
        const wchar_t* option;
        bool registered;
    } cases[] = {
        {"every printer", L"", true},
        {"the printer by name", kPrinter, true},
        {"a name cut at its comma, one blank dropped", L"QZ Ordering Printer ,winspool,Ne00:", true},
        {"another printer", L"QZ No Such Printer", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteRunValue();
        DeleteUserTree(kTree);
        CallLog log(L"QZ_STANDIN_LOG");
        EXPECT_EQ(StartCallingIcon(c.option, kDriver, kModel), 1);
        EXPECT_EQ(RunValue() != L"(none)", c.registered);
        if (!c.registered) continue;
        DWORD state = 0;
        EXPECT_EQ(GetTrayIconInfo(kPrinter, &state), 1) << "the printer's entry with its defaults";
        const std::wstring text = StartedWith(log, 0);
        EXPECT_NE(text.find(L"/P" + Quoted(kPrinter)), std::wstring::npos) << Narrow(text);
        EXPECT_NE(text.find(L"/I\n"), std::wstring::npos);
    }
}

TEST_F(IconRegistrationTest, AnIconSwitchedOffIsStillRegisteredWithTheRemoveSwitch) {
    WriteModelProfile("TrayIconEnable=0\r\n");
    CallLog log(L"QZ_STANDIN_LOG");
    EXPECT_EQ(StartCallingIcon(L"", kDriver, kModel), 1);
    EXPECT_NE(RunValue(), L"(none)");
    EXPECT_NE(StartedWith(log, 0).find(L"/R\n/I\n"), std::wstring::npos);
}

TEST_F(IconRegistrationTest, NoModelIdMeansNothingIsListed) {
    std::vector<Value> values{Driver("InstallPath", ProgramFolderFile(L"")), Driver("Profile", ProfilePath()),
                              Driver("DepExe", OwnProgramPath()), Driver("QZ_SICN", IconProgram())};
    WriteSetupData(values);
    EXPECT_EQ(StartCallingIcon(kPrinter, kDriver, L""), 0);
    EXPECT_EQ(RunValue(), L"(none)");
    // Given by the caller, it serves.
    EXPECT_EQ(StartCallingIcon(kPrinter, kDriver, kModel), 1);
    EXPECT_NE(RunValue(), L"(none)");
}

TEST_F(IconRegistrationTest, APrinterOfAnotherOrderingProgramIsLeftAlone) {
    WriteSetup({Driver("DepExe", ProgramFolderFile(kOrderProgram))});
    EXPECT_EQ(StartCallingIcon(L"", kDriver, kModel), 1);
    EXPECT_EQ(RunValue(), L"(none)");
}

TEST_F(IconRegistrationTest, OneRegistrationQuestionPerPrinter) {
    const wchar_t* names[] = {kPrinter, L"\\\\server\\Shared Printer"};
    for (const wchar_t* name : names) {
        SCOPED_TRACE(Narrow(name));
        EXPECT_EQ(CEntryIconDlg::MultiEntryIconDlgCheck(name), 0);
        HANDLE mutex = nullptr;
        ASSERT_EQ(CEntryIconDlg::CreateMutex(name, &mutex), 1);
        EXPECT_EQ(CEntryIconDlg::MultiEntryIconDlgCheck(name), 1);
        HANDLE second = nullptr;
        EXPECT_EQ(CEntryIconDlg::CreateMutex(name, &second), 0);
        EXPECT_EQ(second, nullptr);
        EXPECT_EQ(CEntryIconDlg::MultiEntryIconDlgCheck(L"Another Printer"), 0);
        CloseHandle(mutex);
        EXPECT_EQ(CEntryIconDlg::MultiEntryIconDlgCheck(name), 0);
    }
    EXPECT_EQ(CEntryIconDlg::CreateMutex(kPrinter, nullptr), 0);
    EXPECT_EQ(CEntryIconDlg::MultiEntryIconDlgCheck(L""), 0);
}

}  // namespace
