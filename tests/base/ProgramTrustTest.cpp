// Whether another user can have planted a file, decided on what was read
// of it: no link of either kind, owned by this process's user or by
// Administrators; and the program of a command line.
#include <gtest/gtest.h>

#include <windows.h>

#include <sddl.h>

#include "base/ProgramTrust.h"

namespace {

TEST(ProgramTrust, OwnUserFileOnlyUnlinkedAndOwnedByTheUserOrAdministrators) {
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    BYTE buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD size = 0;
    ASSERT_TRUE(GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size));
    CloseHandle(token);
    const PSID user = reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;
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
    };
    for (const auto& c : cases) {
        std::wstring program, rest;
        EXPECT_EQ(SplitProgramLine(c.line, program, rest), c.split) << c.line;
        EXPECT_EQ(program, c.program) << c.line;
        EXPECT_EQ(rest, c.rest) << c.line;
    }
}

}  // namespace
