// Whether another user can have planted a file, decided on what was read
// of it: no link of either kind, owned by this process's user or by
// Administrators; and the program of a command line.
#include <gtest/gtest.h>

#include <windows.h>

#include <sddl.h>

#include <string>
#include <vector>

#include "base/ProgramTrust.h"
#include "tests/common/TestSupport.h"

namespace {

// This process's account: its token's user, in the buffer given.
PSID OwnAccount(BYTE (&buffer)[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE]) {
    HANDLE token = nullptr;
    DWORD size = 0;
    const bool read = OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) &&
                      GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size);
    if (token != nullptr) CloseHandle(token);
    return read ? reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid : nullptr;
}

TEST(ProgramTrust, OwnUserFileOnlyUnlinkedAndOwnedByTheUserOrAdministrators) {
    BYTE buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    const PSID user = OwnAccount(buffer);
    ASSERT_NE(user, nullptr);
    PSID administrators = nullptr, system = nullptr, other = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidW(L"S-1-5-32-544", &administrators));
    ASSERT_TRUE(ConvertStringSidToSidW(L"S-1-5-18", &system));
    ASSERT_TRUE(ConvertStringSidToSidW(L"S-1-5-21-1004336348-1177238915-682003330-1999", &other));
    const struct {
        const char* name;
        DWORD attributes;
        DWORD names;
        PSID owner;
        bool own;
    } decisions[] = {
        {"the user's", FILE_ATTRIBUTE_NORMAL, 1, user, true},
        {"the administrators'", FILE_ATTRIBUTE_ARCHIVE, 1, administrators, true},
        {"another user's", FILE_ATTRIBUTE_NORMAL, 1, other, false},
        {"the system's", FILE_ATTRIBUTE_NORMAL, 1, system, false},
        {"no owner", FILE_ATTRIBUTE_NORMAL, 1, nullptr, false},
        {"a link", FILE_ATTRIBUTE_REPARSE_POINT, 1, user, false},
        {"one of two names", FILE_ATTRIBUTE_NORMAL, 2, user, false},
    };
    for (const auto& d : decisions) {
        SCOPED_TRACE(d.name);
        EXPECT_EQ(IsOwnUserFileInfo(d.attributes, d.names, d.owner), d.own);
    }
    for (PSID sid : {administrators, system, other}) LocalFree(sid);
}

// The owner of what a program of the printer software leaves for the
// system to read (the calibration base) is one no ordinary user can give a
// file or take over: not even this process's own account, an
// administrator's under Wine, as a program run unelevated would make it.
TEST(ProgramTrust, MachineOwnersAreAdministratorsSystemAndTrustedInstaller) {
    BYTE buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    const PSID own = OwnAccount(buffer);
    ASSERT_NE(own, nullptr);
    const struct {
        const char* name;
        const wchar_t* sid;  // null: this process's account
        bool machine;
    } owners[] = {
        {"Administrators", L"S-1-5-32-544", true},
        {"SYSTEM", L"S-1-5-18", true},
        {"TrustedInstaller", L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", true},
        {"this process's account", nullptr, false},
        {"Users", L"S-1-5-32-545", false},
        {"another user", L"S-1-5-21-1004336348-1177238915-682003330-1999", false},
        {"another service", L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478465", false},
    };
    for (const auto& o : owners) {
        SCOPED_TRACE(o.name);
        PSID sid = own;
        if (o.sid != nullptr) {
            ASSERT_TRUE(ConvertStringSidToSidW(o.sid, &sid));
        }
        EXPECT_EQ(IsMachineOwner(sid), o.machine);
        if (o.sid != nullptr) LocalFree(sid);
    }
    EXPECT_FALSE(IsMachineOwner(nullptr));
}

// The program is never a shorter leading part of a path: an unquoted one
// runs to the first switch or the end.
TEST(ProgramTrust, TheProgramOfACommandLine) {
    const struct {
        const wchar_t* line;
        bool split;
        const wchar_t* program;
        const wchar_t* rest;
    } cases[] = {
        {L"\"C:\\Tools\\a b.exe\" /U x", true, L"C:\\Tools\\a b.exe", L" /U x"},
        {L"C:\\Vendor Tools\\util.exe /U", true, L"C:\\Vendor Tools\\util.exe", L" /U"},
        {L"C:\\Vendor Tools\\util.exe", true, L"C:\\Vendor Tools\\util.exe", L""},
        {L"  C:\\util.exe  /U", true, L"C:\\util.exe", L" /U"},
        {L"\"C:\\open /U", false, L"", L""},
        {L"", true, L"", L""},
        {L"\"C:\\x.exe\"", true, L"C:\\x.exe", L""},
        {L"\"C:\\x.exe\"\t/U", true, L"C:\\x.exe", L"\t/U"},
        // Text glued to the closing quote is neither the program nor an
        // argument of its own.
        {L"\"C:\\x.exe\"tail /U", false, L"", L""},
        {L"\"C:\\x.exe\"/U", false, L"", L""},
        {L"\"C:\\x.exe\"\"y\"", false, L"", L""},
    };
    for (const auto& c : cases) {
        std::wstring program, rest;
        EXPECT_EQ(SplitProgramLine(c.line, program, rest), c.split) << c.line;
        EXPECT_EQ(program, c.program) << c.line;
        EXPECT_EQ(rest, c.rest) << c.line;
    }
}

// Only an existing ".exe" by a path of a local drive is started: a batch
// or command file would run through the command interpreter, which reads
// its arguments again, and the share and device forms name a file that
// the drive rule cannot vouch for.
TEST(ProgramTrust, OnlyAnExeOfALocalDriveIsStarted) {
    const std::wstring folder = TempFolder() + L"qz-startable\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    CreateDirectoryW((folder + L"dir.exe").c_str(), nullptr);
    const std::vector<BYTE> text = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'r', 'o', 'g', 'r', 'a', 'm'};
    for (const wchar_t* name : {L"tool.exe", L"TOOL2.EXE", L"tool.bat", L"tool.cmd", L"tool.com", L"tool",
                                L"tool.exe.bat"})
        ASSERT_TRUE(WriteFileBytes(folder + name, text));
    const struct {
        const char* name;
        std::wstring program;
        bool startable;
    } cases[] = {
        {"an .exe", folder + L"tool.exe", true},
        {"an .EXE", folder + L"TOOL2.EXE", true},
        {"a batch file", folder + L"tool.bat", false},
        {"a command file", folder + L"tool.cmd", false},
        {"a .com", folder + L"tool.com", false},
        {"no extension", folder + L"tool", false},
        {"another extension after .exe", folder + L"tool.exe.bat", false},
        {"a folder named .exe", folder + L"dir.exe", false},
        {"a missing .exe", folder + L"missing.exe", false},
        {"the long-path form", L"\\\\?\\" + folder + L"tool.exe", false},
        {"the device form", L"\\\\.\\" + folder + L"tool.exe", false},
        {"a share", L"\\\\qz-no-server\\share\\tool.exe", false},
        {"a relative name", L"tool.exe", false},
        {"a quotation mark", folder + L"a\" \"tool.exe", false},
        {"empty", L"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsStartableProgram(c.program.c_str()), c.startable);
        if (!c.startable) {
            EXPECT_EQ(StartProcessChecked(c.program.c_str(), nullptr), 0) << "refused before any start";
        }
    }
    EXPECT_FALSE(IsStartableProgram(nullptr));
}

}  // namespace
