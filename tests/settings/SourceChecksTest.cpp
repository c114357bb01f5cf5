// What may be used with a paper source, the item record that the settings
// block copies, and the paper record of the paper the source feeds. The
// settings start on the auto sheet feeder (index 0) with A4, plain paper
// and its standard colour print mode, a settings block that copies no item.
#include <gtest/gtest.h>

#include <functional>

#include "tests/common/SettingsSupport.h"

namespace {

// Indexes of the demo model's tables.
constexpr WORD kAutoBorderless = 1, kRear = 2, kManual = 3;
constexpr WORD kGlossy = 1;
constexpr WORD kGlossyColorStd = 5;  // print mode
constexpr WORD kLegal = 3;           // paper list
constexpr int kGlossyItem = 4;

}  // namespace

TEST(SourceChecks, WhatTheSourceRefuses) {
    const struct {
        const char* what;
        std::function<void(Settings&)> start;
        SourceCheckRecord record;
        int result;
    } cases[] = {
        {"the settings in force", {}, {}, 0},
        {"the manual feed", {}, {0x40, 0, 0, 0, 0, 0, 0, kManual}, 0},
        {"the borderless feeder takes neither plain paper nor its print mode", {}, {0x40, 0, 0, 0, 0, 0, 0, kAutoBorderless}, 0x30},
        {"glossy paper by hand", {}, {0x50, 0, 0, 0, 0, kGlossy, 0, kManual}, 0x10},
        {"glossy paper's print mode by hand", {}, {0x60, 0, 0, 0, 0, 0, kGlossyColorStd, kManual}, 0x20},
        {"Legal in the auto sheet feeder", {}, {0x4, 0, 0, kLegal, 0, 0, 0, 0}, 0x4},
        {"Legal in the rear feeder", {}, {0x44, 0, 0, kLegal, 0, 0, 0, kRear}, 0},
        {"a user setting that does not exist", {}, {0x2, 0, 99, 0, 0, 0, 0, 0}, 0x2},
        {"a user paper that does not exist", {}, {0x8, 0, 0, 0, 100, 0, 0, 0}, 0x8},
        {"glossy paper's item by hand", {}, {0x41, kGlossyItem, 0, 0, 0, 0, 0, kManual}, 0x1},
        {"the item the settings block copies", [](Settings& s) { s->ApplyItemRecord(kGlossyItem); },
         {0x40, 0, 0, 0, 0, 0, 0, kManual}, 0x31},
        {"a stored user setting has no item", [](Settings& s) {
             s->ApplyItemRecord(kGlossyItem);
             s.Put<short>(452, 2);
         }, {0x40, 0, 0, 0, 0, 0, 0, kManual}, 0x30},
        {"settings mode 3 has no item either", [](Settings& s) {
             s->ApplyItemRecord(kGlossyItem);
             s.Put<short>(452, 3);
         }, {0x40, 0, 0, 0, 0, 0, 0, kManual}, 0x30},
    };
    for (const auto& c : cases) {
        Settings s = SettingsFor(kBase);
        if (c.start) c.start(s);
        EXPECT_EQ(s->ValidateRecord(&c.record), c.result) << c.what;
    }
    Settings s = SettingsFor(kBase);
    EXPECT_EQ(s->ValidateRecord(nullptr), 0) << "no record: the settings in force";
}

// User papers: 300 mm wide only the rear and manual feeds take, 100 mm
// wide every feed.
TEST(SourceChecks, UserPapers) {
    Settings s = SettingsFor(kBase);
    FreshUserFile file(*s);
    file.AddPaper(L"Wide", 1, 3000, 4000);
    file.AddPaper(L"Narrow", 1, 1000, 1500);
    const int builtIn = [&] {
        int count = 0;
        s->GetPaperRecordCount(&count);
        return count;
    }();
    int wideId = 0, narrowId = 0;
    ASSERT_EQ(s->GetUserPaperId(0, &wideId), 1);
    ASSERT_EQ(s->GetUserPaperId(1, &narrowId), 1);

    const SourceCheckRecord givenWide{0x8, 0, 0, 0, 0, 0, 0, 0}, givenNarrow{0x8, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(s->ValidateRecord(&givenWide), 0x8);
    EXPECT_EQ(s->ValidateRecord(&givenNarrow), 0);

    s.Put<short>(322, static_cast<short>(builtIn));
    const SourceCheckRecord current{};
    EXPECT_EQ(s->ValidateRecord(&current), 0x8) << "the wide paper selected";
    const SourceCheckRecord rear{0x40, 0, 0, 0, 0, 0, 0, kRear};
    EXPECT_EQ(s->ValidateRecord(&rear), 0);
    const SourceCheckRecord legal{0x4, 0, 0, kLegal, 0, 0, 0, 0};
    EXPECT_EQ(s->ValidateRecord(&legal), 0x8) << "a user paper in force: the paper list is not asked";

    SourceCheckRecordEx byId{};
    byId.flags = 0x180;
    byId.paperId = static_cast<WORD>(narrowId);
    byId.outputPaperId = static_cast<WORD>(narrowId);
    EXPECT_EQ(s->ValidateRecordEx(&byId), 0);
    byId.paperId = byId.outputPaperId = static_cast<WORD>(wideId);
    EXPECT_EQ(s->ValidateRecordEx(&byId), 0xC0);
}

// The paper is looked up by the upper bit of the source's pair, the output
// paper by the lower one: the options model's A5 has only the upper bit in
// the auto sheet feeder.
TEST(SourceChecks, ExtendedFormWithPaperIds) {
    const struct {
        const char* what;
        const wchar_t* model;
        SourceCheckRecordEx record;
        int result;
    } cases[] = {
        {"the settings in force", kBase, {}, 0},
        {"Legal as paper", kBase, {0x100, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0}, 0x80},
        {"Legal as output paper", kBase, {0x80, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0}, 0x40},
        {"Legal as both", kBase, {0x180, 0, 0, 0, 5, 0, 5, 0, 0, 0, 0}, 0xC0},
        {"a paper id the model lacks", kBase, {0x100, 0, 0, 0, 77, 0, 0, 0, 0, 0, 0}, 0x80},
        {"A5 as paper", kOptions, {0x100, 0, 0, 0, 11, 0, 0, 0, 0, 0, 0}, 0},
        {"A5 as output paper", kOptions, {0x80, 0, 0, 0, 0, 0, 11, 0, 0, 0, 0}, 0x40},
        {"glossy paper by hand", kBase, {0x50, 0, 0, 0, 0, 0, 0, 0, kGlossy, 0, kManual}, 0x10},
        {"the borderless feeder", kBase, {0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, kAutoBorderless}, 0x30},
        {"a user setting that does not exist", kBase, {0x2, 0, 99, 0, 0, 0, 0, 0, 0, 0, 0}, 0x2},
    };
    for (const auto& c : cases) {
        Settings s = SettingsFor(c.model);
        EXPECT_EQ(s->ValidateRecordEx(&c.record), c.result) << c.what;
    }
}

// The papers of the extended form are tested against the source the
// record names, like its media and print mode; the source in force only
// when it names none. Legal (paper 5) is fed by the rear feeder, not by the
// auto sheet feeder.
TEST(SourceChecks, ExtendedFormTestsPapersAgainstTheGivenSource) {
    const struct {
        const char* what;
        short current;
        SourceCheckRecordEx record;
        int result;
    } cases[] = {
        {"Legal as paper, the rear feeder named", 0, {0x140, 0, 0, 0, 5, 0, 0, 0, 0, 0, kRear}, 0},
        {"Legal as output paper, the rear feeder named", 0, {0xC0, 0, 0, 0, 0, 0, 5, 0, 0, 0, kRear}, 0},
        {"Legal as both, the auto sheet feeder named", kRear, {0x1C0, 0, 0, 0, 5, 0, 5, 0, 0, 0, 0}, 0xC0},
        {"Legal as paper, no source named", kRear, {0x100, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0}, 0},
        {"Legal as paper, a source outside the table named", kRear, {0x140, 0, 0, 0, 5, 0, 0, 0, 0, 0, 40}, 0xF0},
    };
    for (const auto& c : cases) {
        Settings s = SettingsFor(kBase);
        s.Put<short>(324, c.current);
        EXPECT_EQ(s->ValidateRecordEx(&c.record), c.result) << c.what;
    }
}

// Modes 0, 1, 4 and 6 search the first, second and third item group and
// the first two; any other mode has no item.
TEST(CurrentItem, FoundInTheGroupOfTheSettingsMode) {
    Settings s = SettingsFor(kBase);
    int a = 0, b = 0, c = 0, ab = 0;
    s->GetItemCountA(&a);
    s->GetItemCountB(&b);
    s->GetItemCountC(&c);
    s->GetItemCountAB(&ab);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    ASSERT_GT(c, 0);
    struct Range {
        int mode, from, to;
    };
    const Range ranges[] = {{0, 0, a}, {1, a, a + b}, {4, a + b, a + b + c}, {6, 0, ab}, {2, 0, 0}, {3, 0, 0}, {5, 0, 0}, {7, 0, 0}};
    for (int item : {0, a - 1, a, a + b - 1, a + b, a + b + c - 1}) {
        s->ApplyItemRecord(item);
        for (const Range& r : ranges) {
            const bool inside = item >= r.from && item < r.to;
            int index = -1;
            EXPECT_EQ(s->FindCurrentItemIndex(r.mode, &index), inside ? 1 : 0) << "item " << item << " mode " << r.mode;
            if (r.mode == 2 || r.mode == 3 || r.mode == 5 || r.mode == 7)
                EXPECT_EQ(index, -1) << "mode " << r.mode << " searches nothing";
            else
                EXPECT_EQ(index, inside ? item : 0) << "item " << item << " mode " << r.mode;
        }
    }
    s.Put<short>(350, 999);
    int index = -1;
    EXPECT_EQ(s->FindCurrentItemIndex(4, &index), 0) << "an edited block copies no item";
    EXPECT_EQ(index, 0);
}

TEST(PaperForSource, BuiltInThenUserPapers) {
    Settings s = SettingsFor(kBase);
    FreshUserFile file(*s);
    file.AddPaper(L"Narrow", 1, 1000, 1500);
    int userId = 0;
    ASSERT_EQ(s->GetUserPaperId(0, &userId), 1);
    const struct {
        const char* what;
        short paper;
        DWORD layout;
        WORD outputPaper;
        short source;
        int kind, index;
    } cases[] = {
        {"A4 in the auto sheet feeder", 9, 0, 9, 0, 1, 0},
        {"Legal in the auto sheet feeder", 5, 0, 5, 0, 0, 0xFFFF},
        {"Legal in the rear feeder", 5, 0, 5, kRear, 1, kLegal},
        {"Legal printed on A5", 5, 1, 11, 0, 1, 4},
        {"A4 printed on Legal", 9, 1, 5, 0, 0, 0xFFFF},
        {"the user paper", static_cast<short>(userId), 0, 0, 0, 2, 0},
        {"a source outside the table", 9, 0, 9, 40, 0, 0xFFFF},
    };
    for (const auto& c : cases) {
        s->CDevMode::SetPaperSize(c.paper);
        s.Put<DWORD>(888, c.layout);
        s.Put<WORD>(778, c.outputPaper);
        s.Put<short>(324, c.source);
        int kind = -1;
        EXPECT_EQ(s->FindPaperForSource(&kind), c.index) << c.what;
        EXPECT_EQ(kind, c.kind) << c.what;
    }
}
