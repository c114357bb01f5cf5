// The judging rule of the logo-result field, the country table and the
// date rules that decide whether a waiting job is checked.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>

#include "consumables/CartridgeDialogs.h"
#include "tests/common/GuardedBuffer.h"
#include "tests/common/Mutations.h"

namespace {

// Each row gives a logo value, a mask and the four flags expected. The two low bytes are ORed, the
// mask is applied, and bits 0 to 3 of the outcome become slots 0 to 3. So 0x00F8 under mask 15
// leaves 8, which is slot 3 alone.
TEST(LogoResult, FoldedLowBytesMaskedFlagTheSlots) {
    struct Case {
        DWORD logo, mask;
        int flags[4];
    };
    const Case cases[] = {
        {0x0000, 15, {0, 0, 0, 0}},
        {0x0001, 15, {1, 0, 0, 0}},
        {0x0100, 15, {1, 0, 0, 0}},      // the second byte counts as well
        {0x0A05, 15, {1, 1, 1, 1}},      // 0x0A | 0x05
        {0x0F00, 0x6, {0, 1, 1, 0}},     // only the masked slots
        {0xFFFF0000, 15, {0, 0, 0, 0}},  // the high half plays no part
        {0x00F8, 15, {0, 0, 0, 1}},      // bits above the four slots
        {0xFFFFFFFF, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        CartridgeOutcome outcome;
        // A stale value other than 0 and 1 goes in first, so the rows that expect 0 for slot 2
        // pass only if CheckLOGOflagErr writes the unflagged slots too instead of just setting the
        // flagged ones.
        outcome.flags[2] = 7;
        VmchWrDlg::CheckLOGOflagErr(c.logo, c.mask, outcome);
        for (int slot = 0; slot < 4; ++slot)
            EXPECT_EQ(outcome.flags[slot], c.flags[slot]) << std::hex << c.logo << " mask " << c.mask << " slot " << slot;
    }
}

// Walks the table from its start and tallies the nations by their three rule values. The loop has
// no bound but the row with GeoID -1, so that row must exist and stay last: nations placed behind
// it would not be counted.
TEST(CountryRules, EachNationOnceInSevenGroupsAndTheDefaultLast) {
    std::set<int> seen;
    std::map<std::tuple<int, int, int>, int> groups;
    int rows = 0;
    for (const CountryRule* row = kCountryRules;; ++row) {
        ++rows;
        if (row->geoId == -1) {
            EXPECT_EQ(std::make_tuple(row->dialogKind, row->intervalRule, row->helpFlag), std::make_tuple(0, 0, 0));
            break;
        }
        EXPECT_TRUE(seen.insert(row->geoId).second) << "GeoID " << row->geoId << " twice";
        ++groups[std::make_tuple(row->dialogKind, row->intervalRule, row->helpFlag)];
    }
    // The seven groups below add up to 170 nations (120 + 21 + 18 + 4 + 3 + 2 + 2), and the
    // default row, counted before the loop breaks, makes 171. A nation added to the table changes
    // both this number and the count of its group.
    EXPECT_EQ(rows, 171);
    const std::map<std::tuple<int, int, int>, int> expected = {
        {{0, 3, 1}, 120}, {{2, 1, 0}, 21}, {{2, 3, 1}, 18}, {{1, 0, 0}, 4},
        {{1, 3, 1}, 3},   {{1, 2, 1}, 2},  {{3, 3, 1}, 2},
    };
    // Comparing whole maps also catches a combination of rule values that is not listed, not only
    // a wrong count.
    EXPECT_EQ(groups, expected);
    const std::pair<std::tuple<int, int, int>, std::set<int>> named[] = {
        {{2, 1, 0}, {11, 246, 66}}, {{2, 3, 1}, {113, 111}}, {{1, 0, 0}, {39, 244, 12, 183}},
        {{1, 3, 1}, {151, 104, 237}}, {{1, 2, 1}, {134, 122}}, {{3, 3, 1}, {154, 45}},
    };
    // The counts alone would not notice two nations that swapped groups, so some members of the
    // six smaller groups are looked up by GeoID.
    for (const auto& [group, ids] : named)
        for (int id : ids) {
            const CountryRule& row = FindCountryRule(id);
            EXPECT_EQ(row.geoId, id);
            EXPECT_EQ(std::make_tuple(row.dialogKind, row.intervalRule, row.helpFlag), group) << "GeoID " << id;
        }
    EXPECT_EQ(FindCountryRule(1).geoId, -1) << "an unknown nation takes the default row";
    EXPECT_EQ(FindCountryRule(-1).geoId, -1);
}

TEST(CheckDates, TextsAndDayNumbers) {
    struct Case {
        const wchar_t* text;
        int year, month, day;
    };
    // A part is its leading digits, and what follows them up to the comma is skipped:
    // "2024x,3y,9,9" gives 2024, 3, 9 and the fourth part is ignored. A part that is missing,
    // empty or starts with a blank is 0. Digits after the ninth are dropped, so eleven nines read
    // as 999999999.
    const Case cases[] = {
        {L"2024,2,29", 2024, 2, 29}, {L"2024,0003,0005", 2024, 3, 5}, {L"2024,,7", 2024, 0, 7},
        {L"2024x,3y,9,9", 2024, 3, 9}, {L" 2024,3,5", 0, 3, 5},   {L"2024", 2024, 0, 0},
        {L"", 0, 0, 0},              {L"99999999999,1,1", 999999999, 1, 1},
    };
    for (const Case& c : cases) {
        const CheckDate date = ParseCheckDate(c.text);
        EXPECT_EQ(std::make_tuple(date.year, date.month, date.day), std::make_tuple(c.year, c.month, c.day)) << c.text;
    }
    // 31 days of January plus 29 make 60; in the same way 30 December is 334 + 30 = 364.
    EXPECT_EQ(DayNumber(ParseCheckDate(L"2024,2,29")), 60);
    EXPECT_EQ(DayNumber({2022, 1, 3}), 3);
    EXPECT_EQ(DayNumber({2021, 12, 30}), 364);
    EXPECT_EQ(DayNumber({2021, 13, 30}), 30) << "a month outside the year adds nothing";
}

// Date texts come from the registry: random and mutated ones, each ending
// against a page without access, give parts of at most nine digits.
TEST(CheckDates, RandomAndMutatedTextsAreReadWithinThemselves) {
    const std::string seeds[] = {"2024,0003,0005", "2024,2,29", ",,", "99999999999,1,1"};
    const char alphabet[] = "0123456789,,, -x";
    // The fixed seed gives the same texts on every run, so a failing round can be repeated.
    std::mt19937 random(20240305);
    // Every fifth round builds a text of up to 29 characters from the alphabet; the others mutate
    // a seed. As 4 and 5 share no factor, 20 rounds pair each seed with each of the mutation
    // values 0 to 3.
    for (int round = 0; round < 4000; ++round) {
        const std::string& seed = seeds[round % 4];
        std::string bytes;
        if (round % 5 == 4) {
            for (int n = random() % 30; n > 0; --n) bytes += alphabet[random() % (sizeof alphabet - 1)];
        } else {
            bytes = Mutated(seed, static_cast<Mutation>(round % 5), random, 5);
        }
        // Zero bytes are left out because one inside the text would end it early, and reading past
        // the terminator would then no longer run straight into the guarded page.
        std::wstring text;
        // Now and then a character beyond one byte.
        for (char c : bytes)
            if (c) text += static_cast<wchar_t>(static_cast<unsigned char>(c) | (random() % 8 ? 0 : 0xFF00));
        // The size counts the terminator, which makes it the last character of the buffer.
        const size_t size = (text.size() + 1) * sizeof(wchar_t);
        GuardedBuffer placed(size);
        memcpy(placed.data(), text.c_str(), size);
        const CheckDate date = ParseCheckDate(reinterpret_cast<const wchar_t*>(placed.data()));
        for (int part : {date.year, date.month, date.day}) {
            EXPECT_GE(part, 0);
            EXPECT_LE(part, 999999999);
        }
        const int day = DayNumber(date);
        EXPECT_GE(day, 0);
        // With day 0 only the days before the month remain, at most 334 for December. That is the
        // sum for a common year, and it is expected for leap years as well.
        if (date.day == 0) {
            EXPECT_LE(day, 334);
        }
    }
    EXPECT_EQ(ParseCheckDate(nullptr).year, 0);
}

TEST(CheckDates, DueByRuleAgainstTheLastCheck) {
    struct Case {
        const char* name;
        int rule, rc;
        CheckDate today;
        bool stored;
        CheckDate last;
        bool due;
    };
    // Weekly means at least seven days: 26 May is day 146 and 2 June day 153, so the check is due,
    // while 1 June is one day short. Over the new year the count goes on, 30 December to 3 January
    // being 4 days. A last check in the future counts as due, so a wrong clock cannot put checks
    // off.
    const Case cases[] = {
        {"weekly: never checked", 1, -1, {2022, 5, 12}, false, {}, true},
        {"weekly: years apart by 367 days", 1, -1, {2022, 5, 12}, true, {2021, 5, 10}, true},
        {"weekly: over the new year by 4 days", 1, -1, {2022, 1, 3}, true, {2021, 12, 30}, false},
        {"weekly: seven days later in the month", 1, -1, {2022, 5, 17}, true, {2022, 5, 10}, true},
        {"weekly: the same month", 1, -1, {2022, 5, 16}, true, {2022, 5, 10}, false},
        {"weekly: next month, 7 days", 1, -1, {2022, 6, 2}, true, {2022, 5, 26}, true},
        {"weekly: next month, 6 days", 1, -1, {2022, 6, 1}, true, {2022, 5, 26}, false},
        {"weekly: a last check in the future", 1, -1, {2022, 1, 3}, true, {2023, 1, 1}, true},
        {"daily: never checked", 2, -1, {2024, 3, 5}, false, {}, true},
        {"daily: checked today", 2, -1, {2024, 3, 5}, true, {2024, 3, 5}, false},
        {"daily: checked yesterday", 2, -1, {2024, 3, 5}, true, {2024, 3, 4}, true},
        {"daily: a later day of an earlier month", 2, -1, {2024, 3, 5}, true, {2024, 2, 28}, true},
        {"every job", 3, -1, {2024, 3, 5}, true, {2024, 3, 5}, true},
        {"never", 0, -1, {2024, 3, 5}, false, {}, false},
        {"never, unless the printer asks", 0, 0, {2024, 3, 5}, false, {}, true},
        {"never, the printer names a slot", -1, 0x10, {2024, 3, 5}, false, {}, false},
    };
    // A null last date stands for a job that was never checked.
    for (const Case& c : cases)
        EXPECT_EQ(IsCheckDueByRule(c.rule, c.rc, c.today, c.stored ? &c.last : nullptr), c.due) << c.name;
}

}  // namespace
