// Colour, media and print-mode selection.
#include <gtest/gtest.h>

#include "tests/common/SettingsSupport.h"

namespace {

// The print-rules model's colour-only media, its item in force.
void ColorOnlyMedia(CDevMode& r) {
    r.SetMediaId(20);
    r.SetPrintModeId(1);
    r.SetItemId(1);
    r.SetColorModeWord(1);
    r.SetColor(DMCOLOR_COLOR);
}

}  // namespace

// Whichever strategy the colour-correction word picks, a colour mode that
// no print mode of the media supports brings the previous one back.
TEST(ColorSelection, UnsupportedColorModeIsRestored) {
    for (int correction : {0, 1}) {
        Settings s = SettingsFor(kPrintRules, [&](CDevMode& r) {
            ColorOnlyMedia(r);
            r.SetItemChoice(correction);
        });
        s->SetColorMode(0);
        EXPECT_EQ(s.At<short>(92), DMCOLOR_COLOR) << correction;
        EXPECT_EQ(s.At<short>(340), 1) << correction;
        EXPECT_EQ(s.At<int>(336), 20) << correction;
    }
}

TEST(ColorSelection, SupportedColorModeSelectsItsPrintMode) {
    for (int correction : {0, 1}) {
        Settings s = SettingsFor(kBase, [&](CDevMode& r) { r.SetItemChoice(correction); });
        s->SetColorMode(0);
        EXPECT_EQ(s.At<short>(92), DMCOLOR_MONOCHROME) << correction;
        EXPECT_EQ(s.At<short>(340), 0) << correction;
        EXPECT_EQ(s.At<short>(334), 3) << "plain paper's monochrome standard mode";
        EXPECT_EQ(s.At<WORD>(344), 0) << "monochrome has no colour-adjust method";
    }
}

TEST(ColorSelection, NoQualifyingPrintModeSelectsTheFallback) {
    Settings s = SettingsFor(kBase);
    EXPECT_EQ(s->FindBestPrintMode(243, 0, 99, -1, -1, 3), 0);
    EXPECT_EQ(s.At<short>(334), 4) << "the fourth record: plain paper, monochrome, fine";
    EXPECT_EQ(s.At<int>(336), 1);
}

TEST(ColorSelection, RankedSearchPrefersTheKeyWord) {
    Settings s = SettingsFor(kBase);
    // Glossy paper (media index 1) and key word 1 (fine), colour mode 1.
    EXPECT_EQ(s->FindBestPrintMode(243, 0, 1, 1, -1, 0), 6);
    EXPECT_EQ(s.At<int>(336), 3);
    EXPECT_EQ(s.At<short>(334), 2);
}

// A key word of kind 14 asked for in monochrome finds the key word before
// it. In the key-word-kinds model, "poster" (index 4) is of kind 14 and
// "vivid" comes before it; matte paper (media index 2) has a monochrome and
// colour print mode of each, ids 7 and 8.
TEST(ColorSelection, RankedSearchKeyWordOfKind14) {
    const wchar_t* keyWordKindsModel = L"QZDEMO-key-word-kinds.CFG";
    const struct {
        short colorMode;
        short printModeId;
    } cases[] = {
        {0, 7},  // "vivid", the key word before "poster"
        {1, 8},  // "poster" itself
    };
    for (const auto& c : cases) {
        Settings s = SettingsFor(keyWordKindsModel);
        s.Put<short>(340, c.colorMode);
        EXPECT_EQ(s->FindBestPrintMode(243, 0, 2, 4, -1, 0), 6) << c.colorMode;
        EXPECT_EQ(s.At<short>(334), c.printModeId) << c.colorMode;
        EXPECT_EQ(s.At<int>(336), 256) << c.colorMode;
    }
}

// A mode with the first ink option on ranks one higher when its colour
// variant's colour block carries the bonus; the option alone is not enough.
TEST(ColorSelection, RankBonusOfTheColorVariant) {
    const struct {
        int key;
        int rank;
        short printModeId;
    } cases[] = {
        {1, 7, 7},  // the fine key word: the mode with the bonus
        {0, 6, 6},  // the standard key word: the ink option without the bonus
    };
    for (const auto& c : cases) {
        Settings s = SettingsFor(kPrintRules, ColorOnlyMedia);
        EXPECT_EQ(s->FindBestPrintMode(192, 64, 3, c.key, -1, 0), c.rank) << c.key;
        EXPECT_EQ(s.At<short>(334), c.printModeId) << c.key;
        EXPECT_EQ(s.At<int>(336), 20) << c.key;
    }
}

TEST(ColorSelection, MediaConstraintKeepsTheKeyWord) {
    Settings s = SettingsFor(kBase, [](CDevMode& r) {
        r.SetPrintModeId(2);  // plain paper, colour, fine
        r.SetInkOptions(0);
    });
    s->ApplyMediaConstraint(5, 2);  // matte
    EXPECT_EQ(s.At<int>(336), 256);
    EXPECT_EQ(s.At<short>(334), 2);
    EXPECT_EQ(s.At<DWORD>(428) & 1, 1u) << "the colour block's first ink option";
}

// A media the colour mode cannot print on changes the colour mode to what
// the media's first print mode offers.
TEST(ColorSelection, MediaConstraintTakesTheMediaColorMode) {
    Settings s = SettingsFor(kPrintRules, [](CDevMode& r) {
        r.SetColorModeWord(0);
        r.SetPrintModeId(3);
        r.SetColor(DMCOLOR_MONOCHROME);
    });
    s->ApplyMediaConstraint(5, 3);  // the colour-only media
    EXPECT_EQ(s.At<int>(336), 20);
    EXPECT_EQ(s.At<short>(340), 1);
    EXPECT_EQ(s.At<short>(92), DMCOLOR_COLOR);
}

TEST(ColorSelection, MediaChangeByStrategy) {
    const struct {
        int correction;
        short item;
        short mode;
    } cases[] = {
        {0, 1, 1},   // the second group: glossy, colour, same item id
        {2, 20, 4},  // the third group: glossy's media-group item
        {1, 1, 5},   // the first group by colour, media and level
    };
    for (const auto& c : cases) {
        Settings s = SettingsFor(kBase, [&](CDevMode& r) { r.SetItemChoice(c.correction); });
        s->ApplyItemChange(5, 1);  // glossy
        EXPECT_EQ(s.At<int>(336), 3) << c.correction;
        EXPECT_EQ(s.At<short>(328), c.item) << c.correction;
        EXPECT_EQ(s.At<DWORD>(196), 3u) << "dmMediaType follows";
        if (c.correction != 1) {
            EXPECT_EQ(s.At<short>(452), c.mode) << c.correction;
        }
    }
}

TEST(ColorSelection, ColorAdjustMethodOne) {
    Settings s = SettingsFor(kBase, [](CDevMode& r) {
        r.SetColorModeWord(0);
        r.SetCorrectionMethod(7);
        r.SetICMMethod(3);
        r.SetICMIntent(4);
    });
    s->ApplyItemChange(7, 1);
    EXPECT_EQ(s.At<WORD>(344), 1);
    EXPECT_EQ(s.At<short>(340), 1);
    EXPECT_EQ(s.At<DWORD>(188), 2u);
    EXPECT_EQ(s.At<DWORD>(192), 2u);
    EXPECT_EQ(s.At<DWORD>(196), 1u);
    EXPECT_EQ(s.At<WORD>(346), 0) << "the colour block's correction method for method 1";
}

TEST(ColorSelection, OptionsRecord) {
    Settings s = SettingsFor(kBase);
    BYTE options[kPrintModeOptionsSize];
    EXPECT_EQ(s->GetPrintModeOptions(options), 1);
    EXPECT_EQ(PeekAt<WORD>(std::vector<BYTE>(options, options + sizeof options), 0), 1) << "first ink option";
    EXPECT_EQ(PeekAt<WORD>(std::vector<BYTE>(options, options + sizeof options), 6), 0xA) << "word 342 values 0, 1";
    s.Put<int>(336, 99);
    EXPECT_EQ(s->GetPrintModeOptions(options), 0) << "no print mode of that media";
}

TEST(ColorSelection, OptionWord342TakesTheNearestAllowedValue) {
    const struct {
        WORD current, stored;
    } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 4}};  // values 0 and 1 allowed
    for (const auto& c : cases) {
        Settings s = SettingsFor(kBase, [&](CDevMode& r) { r.SetPrintModeOption(c.current); });
        s->RefreshOptionWord342();
        EXPECT_EQ(s.At<WORD>(342), c.stored) << c.current;
    }
}

// The order the current value tries the allowed ones in: from 0: 0, 3, 1,
// 2; from 1: 1, 3, 2, 0; from 2: 2, 3, 1, 0; from 3: 3, 1, 2, 0. The
// option-word-342 model's colour modes 20 to 24 of plain paper allow one
// pair each.
TEST(ColorSelection, OptionWord342OrderByCurrentValue) {
    const struct {
        const char* allowed;
        short printModeId;
        WORD fromCurrent[4];
    } cases[] = {
        {"3, 1", 20, {3, 1, 3, 3}}, {"3, 2", 21, {3, 3, 2, 3}}, {"1, 2", 22, {1, 1, 2, 1}},
        {"0, 3", 23, {0, 3, 3, 3}}, {"0, 2", 24, {0, 2, 2, 2}},
    };
    for (const auto& c : cases) {
        for (WORD current = 0; current < 4; ++current) {
            Settings s = SettingsFor(L"QZDEMO-option-word-342.CFG");
            s.Put<short>(334, c.printModeId);
            s.Put<WORD>(342, current);
            s->RefreshOptionWord342();
            EXPECT_EQ(s.At<WORD>(342), c.fromCurrent[current]) << "allowed " << c.allowed << ", from " << current;
        }
    }
}

TEST(ColorSelection, CorrectionModes) {
    Settings s = SettingsFor(kBase);
    for (WORD method : {4, 5, 7}) {
        s.Put<WORD>(346, method);
        EXPECT_EQ(s->IsCorrectionMode4Or5Or7(), 1) << method;
    }
    s.Put<WORD>(346, 6);
    EXPECT_EQ(s->IsCorrectionMode4Or5Or7(), 0);
    s.Put<WORD>(344, 4);
    EXPECT_EQ(s->GetColorCorrectionValue(), 3);
    s.Put<WORD>(344, 0);
    EXPECT_EQ(s->GetColorCorrectionValue(), 1) << "the colour block's correction method of method 0";
}

// Item 14 switches the first ink option and takes the print mode of the
// same media and key words that has it.
TEST(ColorSelection, InkOptionSelectsItsPrintMode) {
    Settings s = SettingsFor(kPrintRules, ColorOnlyMedia);
    s->ApplyItemChange(14, 1);
    EXPECT_EQ(s.At<short>(334), 6);
    EXPECT_EQ(s.At<DWORD>(428) & 1, 1u);
    s->ApplyItemChange(14, 0);
    EXPECT_EQ(s.At<short>(334), 1);
}

namespace {

constexpr wchar_t kPrintOptionsModel[] = L"QZDEMO-print-options.CFG";

// The print-options model's plain-paper colour modes: the standard one with
// both ink groups off, one with each group on, the second key word's twin.
constexpr short kStandard = 1, kInk4On = 10, kInk2On = 11, kSecondKey = 12;

}  // namespace

// Items 15, 16 and 17 switch an option of the print mode and take the
// mode of the same media and key words that has it.
TEST(ColorSelection, PrintModeOptionItemsFindAnotherMode) {
    const struct {
        const char* what;
        short start;
        int item, value;
        short printModeId;
        DWORD inkOptions;  // of the bits 2 and 4 of word 428
    } cases[] = {
        {"item 15 on", kStandard, 15, 1, kInk4On, 4},
        {"item 15 off", kInk4On, 15, 0, kStandard, 0},
        {"item 16 on", kStandard, 16, 1, kInk2On, 2},
        {"item 16 off", kInk2On, 16, 0, kStandard, 0},
        {"item 17 on: the second key word 1", kStandard, 17, 1, kSecondKey, 0},
        {"item 17 off: the second key word 0", kSecondKey, 17, 0, kStandard, 0},
    };
    for (const auto& c : cases) {
        Settings s = SettingsFor(kPrintOptionsModel, [&](CDevMode& r) {
            r.SetPrintModeId(c.start);
            r.SetInkOptions(c.start == kInk4On ? 4 : c.start == kInk2On ? 2 : 0);
        });
        s->ApplyItemChange(c.item, c.value);
        EXPECT_EQ(s.At<short>(334), c.printModeId) << c.what;
        EXPECT_EQ(s.At<int>(336), 1) << c.what << ": the media stays";
        EXPECT_EQ(s.At<DWORD>(428) & 6, c.inkOptions) << c.what;
        if (c.item == 16) {
            EXPECT_EQ(s.At<DWORD>(432) & 2, c.inkOptions) << c.what << ": the companion bit follows";
        }
    }
}

// The colour rules of the print mode's colour block decide which
// colour-adjust method survives the options of the mode. A reset is method
// 0, dmICMMethod 3 and method 0's correction; the standard mode keeps
// methods 2, 6 and 7 and method 1 under option value 0, the second key
// word's twin keeps none: method 6 takes its default method 3, method 7
// also takes the colour-adjust item of method 0.
TEST(ColorSelection, OptionColorRules) {
    const struct {
        const char* what;
        short printMode;
        WORD option342, method;
        WORD methodAfter;
        DWORD icmAfter;
        WORD correctionAfter;
        WORD gammaAfter;
    } cases[] = {
        {"method 1 with option value 0 allowed", kStandard, 0, 1, 1, 2, 9, 999},
        {"method 1 with option value 1", kStandard, 1, 1, 0, 3, 1, 999},
        {"method 2 kept", kStandard, 0, 2, 2, 2, 9, 999},
        {"method 6 kept", kStandard, 0, 6, 6, 2, 9, 999},
        {"method 7 kept", kStandard, 0, 7, 7, 2, 9, 999},
        {"method 1 without rules", kSecondKey, 0, 1, 0, 3, 2, 999},
        {"method 2 without rules", kSecondKey, 0, 2, 0, 3, 2, 999},
        {"method 6 without rules: the default method", kSecondKey, 0, 6, 3, 3, 5, 999},
        {"method 7 without rules: reset and the item", kSecondKey, 0, 7, 0, 3, 2, 180},
    };
    for (const auto& c : cases) {
        Settings s = SettingsFor(kPrintOptionsModel, [&](CDevMode& r) {
            r.SetPrintModeId(c.printMode);
            r.SetPrintModeOption(c.option342);
            r.SetColorAdjustMethod(c.method);
            r.SetCorrectionMethod(9);
            r.SetGamma(999);
            r.SetICMMethod(2);
        });
        s->ApplyPrintModeOptions();
        EXPECT_EQ(s.At<WORD>(344), c.methodAfter) << c.what;
        EXPECT_EQ(s.At<DWORD>(188), c.icmAfter) << c.what;
        EXPECT_EQ(s.At<WORD>(346), c.correctionAfter) << c.what;
        EXPECT_EQ(s.At<WORD>(350), c.gammaAfter) << c.what;
        EXPECT_EQ(s.At<WORD>(342), c.option342) << c.what << ": an allowed option value stays";
    }
}
