// The cartridge information dialog: the profile's cartridge entries, the
// ink icons of the ink codes, and the dialog asking the simulated printer
// slot by slot, driven by messages.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "CartridgeTestSupport.h"
#include "ConfigPrinter.h"
#include "consumables/InkInfoDlg.h"

namespace {

std::string Hex(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : text) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

TEST_F(CartridgeTest, ProfileEntriesAreHexadecimalTexts) {
    struct Case {
        const char* name;
        std::string value;  // none: the key is missing
        int result;
        WORD chip1, chip2;
        std::wstring cartridge;
    };
    const Case cases[] = {
        {"codes and a name", Hex("4097,2,@ QZ20BK"), 1, 4097, 2, L"VEXOR QZ20BK"},
        {"the digits 4041 are @ and A", "2C2C" "4041", 1, 0, 0, L"VEXORA"},
        {"small letters", Hex("12,34,ab"), 1, 12, 34, L"ab"},
        {"a third comma ends the name", Hex("1,2,name,more"), 1, 1, 2, L"name"},
        {"no name", Hex("17,18"), 1, 17, 18, L""},
        {"an odd number of digits", Hex("1,2,x") + "4", 1, 0, 0, L""},
        {"a zero character ends the text", Hex("5,6,ab") + "00" + Hex("cd"), 1, 5, 6, L"ab"},
        {"not a number", Hex("x1,2y,z"), 1, 0, 2, L"z"},
        {"a bad second digit leaves the first", "3G2C39", 1, 0, 9, L""},
        {"an empty value", "", 0, 0, 0, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Profile("ENTRY=" + c.value + "\r\n");
        VmchEntry entry;
        entry.chipCode1 = 77;
        EXPECT_EQ(CInkInfoDlg::GetInfoFileVMCHData(m_profile.c_str(), L"ENTRY", entry), c.result);
        if (c.result == 0) continue;
        EXPECT_EQ(entry.chipCode1, c.chip1);
        EXPECT_EQ(entry.chipCode2, c.chip2);
        EXPECT_STREQ(entry.name, c.cartridge.c_str());
    }
    // Each "@" of a long value stands for five characters: the text is cut
    // at 259, then split.
    const std::string longName(125, '@');  // 258 digits
    Profile("ENTRY=" + Hex("1,1,") + Hex(longName) + "\r\n");
    VmchEntry entry;
    EXPECT_EQ(CInkInfoDlg::GetInfoFileVMCHData(m_profile.c_str(), L"ENTRY", entry), 1);
    EXPECT_EQ(entry.name.GetLength(), 259 - 4);
    EXPECT_EQ(std::wstring(entry.name).substr(0, 10), L"VEXORVEXOR");
    EXPECT_EQ(CInkInfoDlg::GetInfoFileVMCHData(m_profile.c_str(), L"MISSING", entry), 0);
    EXPECT_EQ(CInkInfoDlg::GetInfoFileVMCHData(L"", L"ENTRY", entry), 0);
}

TEST(InkIcons, EachInkCodeItsIcon) {
    const std::pair<WORD, UINT> cases[] = {
        {1, 779},    {11, 779},   {0x1101, 779}, {0x1140, 779}, {0xB101, 779}, {10, 780}, {0xA140, 780},
        {3, 781},    {0x3202, 781}, {4, 782},    {0x4304, 782}, {6, 783},      {0x6210, 783}, {7, 784},
        {0x7320, 784}, {5, 785},  {0x5408, 785}, {9, 786},      {12, 787},     {13, 788}, {14, 789},
        {15, 790},   {16, 791},   {0, 0},        {2, 0},        {8, 0},        {17, 0},   {0x1102, 0},
    };
    for (const auto& [code, icon] : cases) EXPECT_EQ(InkIconOf(code), icon) << std::hex << code;
}

}  // namespace
