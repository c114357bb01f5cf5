// What a signed edit makes of typed text: digits kept, signs and other
// characters taken out, two digits at most, the limit of each sign.
#include <gtest/gtest.h>

#include <string>

#include "pages/SignedEdit.h"

TEST(SignedEdit, TypedTextToValueAndText) {
    constexpr SignedEditRule kColour{25, 25, false}, kGain{50, 50, true}, kMedia{20, 50, false};
    const struct {
        const wchar_t* typed;
        bool negative;  // the edit's flag before
        int current;
        SignedEditRule rule;
        int value;
        bool rewrite;
        const wchar_t* text;
    } cases[] = {
        {L"12", false, 0, kColour, 12, false, L"12"},
        {L"12", true, -3, kColour, -12, false, L"12"},        // the sign box's sign holds
        {L"30", false, 0, kColour, 25, true, L"25"},
        {L"-30", false, 0, kColour, -25, true, L"25"},
        {L"100", false, 7, kColour, 7, true, L"7"},           // three digits: the value stays
        {L"100", true, -7, kColour, -7, true, L"7"},
        {L"-", false, 0, kColour, kLoneMinus, true, L""},
        {L"", false, 5, kColour, 0, false, L""},
        {L"0", true, -5, kColour, 0, false, L"0"},
        {L"+5", true, -1, kColour, 5, true, L"5"},
        {L"+5", false, 0, kGain, -5, true, L"5"},             // never positive there
        {L"-70", false, 0, kGain, -50, true, L"50"},
        {L"x7", false, 0, kColour, 7, true, L"7"},
        {L"7x", false, 0, kColour, 7, true, L"7"},
        {L"-+4", false, 0, kColour, -4, true, L"4"},          // the character after a removed one is passed over
        {L"123456", false, 0, kColour, 0, true, L"0"},        // only three are read
        {L"30", false, 0, kMedia, 20, true, L"20"},
        {L"-60", false, 0, kMedia, -50, true, L"50"},
        {L"-20", false, 0, kMedia, -20, true, L"20"},
        {L"-", false, kLoneMinus, kMedia, kLoneMinus, true, L""},
        {L"555", false, kLoneMinus, kMedia, 0, true, L"0"},
    };
    for (const auto& c : cases) {
        const SignedEditReading r = ReadSignedEdit(c.typed, c.negative, c.current, c.rule);
        const std::string name(c.typed, c.typed + wcslen(c.typed));
        EXPECT_EQ(r.value, c.value) << name;
        EXPECT_EQ(r.rewrite, c.rewrite) << name;
        EXPECT_EQ(std::wstring(r.text), c.text) << name;
    }
    const SignedEditReading none = ReadSignedEdit(nullptr, false, 3, kColour);
    EXPECT_EQ(none.value, 0);
}
