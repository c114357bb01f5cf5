/*
 * Tests a registry key holder against real keys of the current user, all below one path that is
 * deleted before and after each test. A holder opens or creates its key, and that choice also sets
 * its access when none is given. Values are written through the holder, or through the raw API
 * with its handle where the data has to be odd, and then read back. Reads fall back to a default
 * or an empty result when a value is missing, does not fit or the holder is closed.
 */
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "statuscore/RegKey.h"
#include "TestSupport.h"
#include "RefStringText.h"

namespace {

const wchar_t kRoot[] = L"Software\\QZStatusTest\\RegKey";

std::wstring Path(const wchar_t* sub) { return std::wstring(kRoot) + L"\\" + sub; }

class RegKeyWrapperTest : public ::testing::Test {
protected:
    // Deletes first as well, because a run that was cut short never reached its TearDown.
    void SetUp() override { DeleteUserTree(kRoot); }
    void TearDown() override { DeleteUserTree(kRoot); }
};

TEST_F(RegKeyWrapperTest, CreateTellsNewKeysFromExistingOnes) {
    RegKeyWrapper key;
    EXPECT_TRUE(key.Create(HKEY_CURRENT_USER, kRoot));
    EXPECT_EQ(key.IsOpen(), 1);
    key.Close();
    EXPECT_EQ(key.IsOpen(), 0);
    // False does not mean failure here: the key is open afterwards, so a caller that needs to know
    // must ask IsOpen.
    EXPECT_FALSE(key.Create(HKEY_CURRENT_USER, kRoot)) << "an existing key is opened, not created";
    EXPECT_EQ(key.IsOpen(), 1);

    RegKeyWrapper missing(HKEY_CURRENT_USER, Path(L"Missing").c_str(), FALSE);
    EXPECT_EQ(missing.IsOpen(), 0);
    // The access follows from the last argument, reading for open and full access for create, and
    // is reported even though this key did not open.
    EXPECT_EQ(missing.GetAccess(), static_cast<REGSAM>(KEY_READ));
    RegKeyWrapper made(HKEY_CURRENT_USER, Path(L"Made").c_str(), TRUE);
    EXPECT_EQ(made.IsOpen(), 1);
    EXPECT_EQ(made.GetAccess(), static_cast<REGSAM>(KEY_ALL_ACCESS));
}

TEST_F(RegKeyWrapperTest, ValuesReadBackOrGiveTheirDefaults) {
    RegKeyWrapper key(HKEY_CURRENT_USER, kRoot, TRUE);
    ASSERT_TRUE(key.SetString(L"Name", L"QZ printer"));
    ASSERT_TRUE(key.SetDword(L"Timer", 10));
    ASSERT_TRUE(key.SetDword(L"Zero", 0));

    DWORD type = 0, bytes = 0;
    RegQueryValueExW(key.GetKey(), L"Name", nullptr, &type, nullptr, &bytes);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(bytes, 2u * (10 + 1)) << "the text and its zero";

    EXPECT_EQ(Text(key.QueryString(L"Name", L"none")), L"QZ printer");
    // The third argument is a size in bytes. The ten characters take 20 and their zero 2 more, so
    // 22 and 20 return the text, while 19 would cut the last character and gives the default.
    EXPECT_EQ(Text(key.QueryString(L"Name", L"none", 22)), L"QZ printer") << "an exact size";
    EXPECT_EQ(Text(key.QueryString(L"Name", L"none", 20)), L"QZ printer") << "the text without its zero";
    EXPECT_EQ(Text(key.QueryString(L"Name", L"none", 19)), L"none");
    EXPECT_EQ(Text(key.QueryString(L"Name", L"none", 8)), L"none") << "a size too small";
    EXPECT_EQ(Text(key.QueryString(L"Missing", L"none")), L"none");
    EXPECT_EQ(key.QueryDword(L"Timer", 7), 10u);
    // A stored 0 is a value like others and must not be replaced by the default 7.
    EXPECT_EQ(key.QueryDword(L"Zero", 7), 0u);
    EXPECT_EQ(key.QueryDword(L"Missing", 7), 7u);
    // The missing mark is itself a DWORD, so a stored 0xFFFFFFFF cannot be told from a missing
    // value.
    EXPECT_EQ(key.QueryDwordOrNone(L"Missing"), static_cast<DWORD>(-1));
    EXPECT_EQ(key.QueryDwordOrNone(L"Timer"), 10u);

    CRefString text;
    // Unlike QueryString, the result separates a missing value from one that holds empty text.
    EXPECT_FALSE(key.ReadString(L"Missing", text));
    ASSERT_TRUE(key.SetString(L"Empty", L""));
    EXPECT_TRUE(key.ReadString(L"Empty", text));
    EXPECT_TRUE(text.IsEmpty());

    RegKeyWrapper closed;
    EXPECT_EQ(Text(closed.QueryString(L"Name", L"none")), L"none");
    EXPECT_EQ(closed.QueryDword(L"Timer", 3), 3u);
    EXPECT_FALSE(closed.SetDword(L"Timer", 1));
    EXPECT_FALSE(closed.SetString(L"Name", L"x"));
}

TEST_F(RegKeyWrapperTest, OddSizedStringDataEndsWithinItsBuffer) {
    RegKeyWrapper key(HKEY_CURRENT_USER, kRoot, TRUE);
    const BYTE bytes[] = {'A', 0, 'B', 0, 'C'};  // no terminating zero, odd length
    ASSERT_EQ(RegSetValueExW(key.GetKey(), L"Odd", 0, REG_SZ, bytes, sizeof(bytes)), ERROR_SUCCESS);
    // The 5 bytes are A, B and the low half of a third character. Its high byte has to come out as
    // 0 for a C to appear, and a terminating zero must follow that the data does not bring.
    EXPECT_EQ(Text(key.QueryString(L"Odd", L"")), std::wstring(L"AB") + wchar_t(L'C'));
}

TEST_F(RegKeyWrapperTest, EnumeratesSubkeysAndValuesUntilTheEnd) {
    RegKeyWrapper key(HKEY_CURRENT_USER, kRoot, TRUE);
    // A temporary holder: the key is created and its handle closed by the end of the statement,
    // and the key itself stays.
    RegKeyWrapper(HKEY_CURRENT_USER, Path(L"A").c_str(), TRUE);
    RegKeyWrapper(HKEY_CURRENT_USER, Path(L"B").c_str(), TRUE);
    key.SetDword(L"One", 1);
    std::wstring keys, values;
    // An empty name marks the end, so no count is needed beforehand.
    for (DWORD i = 0; !key.EnumKey(i).IsEmpty(); ++i) keys += Text(key.EnumKey(i)) + L";";
    for (DWORD i = 0; !key.EnumValue(i).IsEmpty(); ++i) values += Text(key.EnumValue(i)) + L";";
    EXPECT_EQ(keys, L"A;B;");
    EXPECT_EQ(values, L"One;");
    RegKeyWrapper closed;
    EXPECT_TRUE(closed.EnumKey(0).IsEmpty());
    EXPECT_TRUE(closed.EnumValue(0).IsEmpty());
}

TEST_F(RegKeyWrapperTest, DeleteKeyTreeRemovesEveryLevel) {
    for (const wchar_t* sub : {L"Tree\\A\\A1", L"Tree\\A\\A2", L"Tree\\B\\B1", L"Tree\\C"}) {
        RegKeyWrapper made(HKEY_CURRENT_USER, Path(sub).c_str(), TRUE);
        made.SetDword(L"V", 1);
    }
    // Opening alone would give read access, which does not allow deleting, so full access is asked
    // for.
    RegKeyWrapper parent(HKEY_CURRENT_USER, kRoot, FALSE, KEY_ALL_ACCESS);
    ASSERT_EQ(parent.IsOpen(), 1);
    // Windows does not delete a key that still has subkeys with a plain delete, so the tree has to
    // go from the leaves up.
    EXPECT_TRUE(parent.DeleteKeyTree(L"Tree"));
    RegKeyWrapper gone(HKEY_CURRENT_USER, Path(L"Tree").c_str(), FALSE);
    EXPECT_EQ(gone.IsOpen(), 0);
    EXPECT_FALSE(parent.DeleteKeyTree(L"Tree")) << "nothing left to delete";
}

TEST_F(RegKeyWrapperTest, StatusBlobIsCopiedWhole) {
    RegKeyWrapper key(HKEY_CURRENT_USER, kRoot, TRUE);
    EXPECT_EQ(key.GetStatusSize(), 0u);
    EXPECT_EQ(key.ReadStatusBlob(), nullptr);
    // Contains a zero byte before its end, so a copy made as text would stop too early.
    const BYTE reply[] = {'@', 'B', 'D', 'C', ' ', 'S', 'T', 0x0C, 0, 0xFF};
    ASSERT_EQ(RegSetValueExW(key.GetKey(), L"Status", 0, REG_BINARY, reply, sizeof(reply)), ERROR_SUCCESS);
    EXPECT_EQ(key.GetStatusSize(), sizeof(reply));
    DWORD size = 0;
    // The caller owns the returned array and must free it with delete[], which this pointer type
    // does.
    std::unique_ptr<BYTE[]> copy(key.ReadStatusBlob(&size));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(size, sizeof(reply));
    EXPECT_EQ(memcmp(copy.get(), reply, sizeof(reply)), 0);
}

}  // namespace
