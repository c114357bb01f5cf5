/*
 * Checks the access list that SharedObjectSecurity builds for a registry key, a folder and a
 * mutex. A table gives the entries expected for each kind, in order, and one parameterized test
 * reads the list back out of the security descriptor through the Windows calls. Entries are
 * matched by position, so a reordered list fails just as a wrong mask does.
 */
#include <gtest/gtest.h>

#include "base/OpenSecurity.h"

namespace {

struct AceExpectation {
    WELL_KNOWN_SID_TYPE who;
    DWORD mask;
    BYTE flags;
};

struct SecurityCase {
    const char* name;
    SharedObjectKind kind;
    std::vector<AceExpectation> aces;
};

class SharedSecurity : public testing::TestWithParam<SecurityCase> {};

// Everyone may read and change, never rewrite the permissions or take the
// object; administrators and SYSTEM keep full control.
TEST_P(SharedSecurity, GrantsModifyToEveryoneAndFullControlToAdministrators) {
    SharedObjectSecurity security(GetParam().kind);
    ASSERT_TRUE(security.IsValid());
    SECURITY_ATTRIBUTES* attributes = security.Attributes();
    EXPECT_FALSE(attributes->bInheritHandle);
    // Both flags start at the value the test rejects, so the checks below pass only if the call
    // wrote them. A descriptor with no list, or with a null one, would let everyone do anything,
    // hence the check for both.
    BOOL present = FALSE, defaulted = TRUE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(attributes->lpSecurityDescriptor, &present, &dacl, &defaulted));
    ASSERT_TRUE(present && dacl);
    EXPECT_FALSE(defaulted);
    // This must stop the test on a mismatch, because the loop uses the same index into the
    // expected entries.
    ASSERT_EQ(dacl->AceCount, GetParam().aces.size());
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
        const auto& want = GetParam().aces[i];
        EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
        EXPECT_TRUE(IsWellKnownSid(reinterpret_cast<PSID>(&ace->SidStart), want.who)) << "entry " << i;
        EXPECT_EQ(ace->Mask, want.mask) << "entry " << i;
        EXPECT_EQ(ace->Header.AceFlags, want.flags) << "entry " << i;
        // Checked apart from the table, so a table entry that granted these two rights by mistake
        // would fail as well.
        if (want.who == WinWorldSid) {
            EXPECT_EQ(ace->Mask & (WRITE_DAC | WRITE_OWNER), 0u);
        }
    }
}

// Read, set and query values, enumerate and create subkeys, notify, delete:
// no link, no change of the list or the owner.
constexpr DWORD kKeyModify = 0x3001F;
// 0x1F01FF without 0x40000 and 0x80000 leaves 0x1301FF.
constexpr DWORD kAllModify = 0x1F01FF & ~(WRITE_DAC | WRITE_OWNER);

INSTANTIATE_TEST_SUITE_P(
    Kinds, SharedSecurity,
    testing::Values(
        SecurityCase{"Key",
                     SharedObjectKind::RegistryKey,
                     {{WinWorldSid, kKeyModify, CONTAINER_INHERIT_ACE},
                      {WinBuiltinAdministratorsSid, KEY_ALL_ACCESS, CONTAINER_INHERIT_ACE},
                      {WinLocalSystemSid, KEY_ALL_ACCESS, CONTAINER_INHERIT_ACE}}},
        SecurityCase{"Folder",
                     SharedObjectKind::Folder,
                     {{WinWorldSid, kAllModify, CONTAINER_INHERIT_ACE},
                      {WinWorldSid, kAllModify, OBJECT_INHERIT_ACE},
                      {WinBuiltinAdministratorsSid, FILE_ALL_ACCESS, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE},
                      {WinLocalSystemSid, FILE_ALL_ACCESS, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE}}},
        SecurityCase{"Mutex",
                     SharedObjectKind::Mutex,
                     {{WinWorldSid, kAllModify, 0},
                      {WinBuiltinAdministratorsSid, 0x1F01FF, 0},
                      {WinLocalSystemSid, 0x1F01FF, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
