// The driver's preset file by the user's language: the region codes each
// language takes, the sublanguage deciding where a language has two.
#include <gtest/gtest.h>

#include <vector>

#include "appapi/PicPreset.h"

TEST(PresetLocation, EachLanguageTakesItsRegions) {
    const struct {
        const char* language;
        LANGID id;
        int accepted, refused;
    } cases[] = {
        {"French (Canada)", 0x0C0C, 14, 5},
        {"French (France)", 0x040C, 5, 14},
        {"Chinese (Traditional)", 0x0404, 12, 11},
        {"Chinese (Simplified)", 0x0804, 11, 12},
        {"Portuguese (Brazil)", 0x0416, 16, 9},
        {"Portuguese (Portugal)", 0x0816, 9, 16},
        {"English (United Kingdom)", 0x0809, 2, 7},
        {"English (United States)", 0x0409, 3, 1},
        {"German", 0x0407, 7, 2},
        {"Japanese", 0x0411, 1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(PresetLocationAccepted(c.id, c.accepted)) << c.language << " takes " << c.accepted;
        EXPECT_FALSE(PresetLocationAccepted(c.id, c.refused)) << c.language << " refuses " << c.refused;
    }
}

// The languages of one region and Spanish's two, each refusing the codes
// beside its own.
TEST(PresetLocation, EachLanguageRefusesTheNeighbouringCodes) {
    const struct {
        const char* language;
        LANGID id;
        std::vector<int> accepted, refused;
    } cases[] = {
        {"Spanish (modern sort)", 0x0C0A, {8, 15}, {7, 9, 14, 16}},
        {"Spanish (Mexico)", 0x080A, {8, 15}, {7, 9, 14, 16}},
        {"Dutch", 0x0413, {4}, {3, 5}},
        {"Italian", 0x0410, {6}, {5, 7}},
        {"Russian", 0x0419, {10}, {9, 11}},
        {"Korean", 0x0412, {13}, {12, 14}},
        {"Swedish", 0x041D, {}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
    };
    for (const auto& c : cases) {
        for (int code : c.accepted)
            EXPECT_TRUE(PresetLocationAccepted(c.id, code)) << c.language << " takes " << code;
        for (int code : c.refused)
            EXPECT_FALSE(PresetLocationAccepted(c.id, code)) << c.language << " refuses " << code;
    }
}
