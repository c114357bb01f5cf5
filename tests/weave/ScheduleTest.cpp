// Feeds, masks, pass stepping and the band transition rules, on states of
// the demo model whose bands are set as each case needs.
#include "DecodeSupport.h"
#include "WeaveTestSupport.h"

#include <gtest/gtest.h>

using namespace weavetest;

namespace {

struct ScheduleFixture : ::testing::Test {
    harness::WeaveJob job;
    RzState* s = nullptr;
    void SetUp() override {
        ASSERT_TRUE(LinkEngine(job));
        ASSERT_TRUE(job.Init(*harness::FindMode("fine"), 64, 3000));
        s = job.State();
    }
    std::vector<int> Feeds(int band, int n) {
        std::vector<int> v;
        for (int a = 0; a < n; ++a) {
            int f = -1;
            EXPECT_TRUE(rz::Feed(s, band, a, f)) << a;
            v.push_back(f);
        }
        return v;
    }
};

TEST_F(ScheduleFixture, FeedRules) {
    s->band[2].feedRule = -6;
    s->head[2].groups = 4;
    EXPECT_EQ((std::vector<int>{1, 0, 0, 0, 1, 0, 0, 0, 1}), Feeds(2, 9));
    s->band[1].feedRule = -6;
    s->head[1].groups = 4;
    EXPECT_EQ((std::vector<int>{0, 0, 0, 1, 0}), Feeds(1, 5));

    int16_t seq[3] = {13, 21, 13};
    s->band[3].feedRule = -5;
    s->band[3].feeds = seq;
    s->band[3].feedLen = 3;
    EXPECT_EQ((std::vector<int>{13, 21, 13, 13, 21, 13}), Feeds(3, 6));
    long long sum = 0;
    EXPECT_TRUE(rz::FeedSum(s, 3, 1, 5, sum));
    EXPECT_EQ(21 + 13 + 13 + 21, sum);
    s->band[3].feeds = nullptr;  // the state does not own this one
    s->band[3].feedLen = 0;

    struct Rule {
        int band, rule, feed;
    };
    s->head[2].g[0] = 43;
    s->head[4].g[0] = 30;
    s->band[2].feedRule = -4;
    for (Rule r : {Rule{0, -1, 1}, Rule{0, -2, 3}, Rule{0, -3, 5}, Rule{3, -4, 43}, Rule{4, -4, 30}, Rule{2, -8, 43},
                   Rule{0, -9, 0}, Rule{0, -12, 0}, Rule{3, -7, 43}}) {
        s->band[r.band].feedRule = r.rule;
        int f = -1;
        EXPECT_TRUE(rz::Feed(s, r.band, 0, f)) << r.rule;
        EXPECT_EQ(r.feed, f) << r.rule;
    }
    // Rules that name no feed, or a band that has none, are error 8.
    struct Bad {
        int band, rule;
    };
    s->band[0].passCount = 0;
    s->band[4].passCount = s->band[5].passCount = 0;
    for (Bad b : {Bad{0, -4}, Bad{0, -7}, Bad{4, -11}, Bad{0, -11}, Bad{2, -10}, Bad{2, 5}, Bad{2, -5}}) {
        s->band[b.band].feedRule = b.rule;
        s->error = 0;
        int f;
        EXPECT_FALSE(rz::Feed(s, b.band, 0, f)) << b.rule;
        EXPECT_EQ(rz::kErrTables, s->error) << b.rule;
    }
}

TEST_F(ScheduleFixture, MaskSequencesOfFewPhasesAreWidened) {
    RzState* built = nullptr;
    ASSERT_TRUE(rz::BuildState(&built, 1, 720, 360, 0, 0x10, 0, 64, 500, &job.client, nullptr));
    built->band[2].maskId = 0;  // 0x55, 0xAA in the demo tables
    built->pass = static_cast<rz::Pass*>(rz::Alloc(sizeof(rz::Pass)));
    built->pass->room = 64;
    ASSERT_TRUE(rz::SetUpBands(built));
    ASSERT_EQ(2, built->band[2].maskLen);
    EXPECT_EQ(0x5555, built->band[2].masks[0]);
    EXPECT_EQ(0xAAAA, built->band[2].masks[1]);
    // Band 3 reads band 2's sequence as a copy of its own.
    EXPECT_NE(built->band[2].masks, built->band[3].masks);
    rz::FreeState(built);
}

TEST_F(ScheduleFixture, OnePassRowsFinishAtOnce) {
    ASSERT_TRUE(job.Init(*harness::FindMode("draft"), 16, 200));
    s = job.State();
    harness::Page page = harness::TestPage(*harness::FindMode("draft"), 64, 200);
    ASSERT_EQ(1, job.Write(page, 0, 80, 1));
    ASSERT_TRUE(rz::PassStep(s));
    EXPECT_EQ(0, s->pass->first);
    int used = 0;
    for (int j = 0; j < s->pass->count; ++j) {
        const rz::PassRow& e = s->pass->rows[j];
        if (e.flags & rz::kRowSkip) continue;
        ++used;
        EXPECT_EQ(0xFFFF, e.mask);
        EXPECT_EQ(rz::kRowFinish, e.flags);
    }
    EXPECT_EQ(80, used);  // stepped by hand before rows 80 to 89 came
}

TEST_F(ScheduleFixture, RunningOutOfBandsDrains) {
    s->curBand = 5;
    s->band[5].passCount = 2;
    s->band[5].feedRule = -1;
    s->passIndex = 1;
    s->passCounter = 10;
    s->error = 0;
    EXPECT_FALSE(rz::StepToNextPass(s));
    EXPECT_EQ(rz::kErrDrained, s->error);
}

// Band 4 feeding 1 from row 100, band 5 with passes after it: band 4's
// next pass stays in band 4 while its first row is below the band's end;
// one at the end drains the page rather than moving on to band 5.
TEST_F(ScheduleFixture, ExtensionPassesEndAtTheBandsEnd) {
    struct Case {
        int end;
        bool stepped;
    };
    for (Case c : {Case{102, true}, Case{101, false}}) {
        SCOPED_TRACE(c.end);
        rz::Band& ext = s->band[4];
        ext.feedRule = rz::kFeedOne;
        ext.passCount = rz::kUnbounded;
        ext.start = 90;
        ext.end = c.end;
        rz::Band& tail = s->band[5];
        tail.feedRule = rz::kFeedOne;
        tail.passCount = 2;
        tail.start = 200;
        tail.end = 300;
        s->curBand = 4;
        s->passIndex = 3;
        s->passCounter = 10;
        s->pass->first = 100;
        s->error = 0;
        EXPECT_EQ(c.stepped, rz::StepToNextPass(s));
        if (c.stepped) {
            EXPECT_EQ(4, s->curBand);
            EXPECT_EQ(101, s->pass->first);
        } else {
            EXPECT_EQ(rz::kErrDrained, s->error);
        }
    }
}

TEST(BandRules, RotatingMovesEntryKToTheFront) {
    uint16_t v[4] = {10, 11, 12, 13};
    ASSERT_TRUE(rz::Rotate(v, 4, 5));
    EXPECT_EQ((std::vector<uint16_t>{11, 12, 13, 10}), std::vector<uint16_t>(v, v + 4));
    uint16_t big[300] = {};
    EXPECT_FALSE(rz::Rotate(big, 300, 1));
}

struct BottomCase {
    int entryRule, code, v;
    int step, passCount;  // passCount -1: unchanged
};

TEST_F(ScheduleFixture, BottomRuleExamples) {
    const int I = s->interleave, room = s->pass->room;
    const BottomCase cases[] = {
        {50, 8, 40, 11, 16},
        {50, 8, 3, 11, 16},
        {50, 47, 10, 13, 16},
        {50, 62, 10, 45, -1},
        {110, 0, 83, 82, 2 * 12},
        {110, 0, 82, 79, 2 * 12},
        {110, 0, 2, 1, 2 * 12},
        {110, 0, 50, 48, 2 * 12},
        {109, 0, 7, 6, 2 * 12},
    };
    for (const BottomCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "rule " << c.entryRule << " code " << c.code << " v " << c.v);
        rz::PageReset(s);
        s->band[3].entryRule = c.entryRule;
        s->band[3].feedRule = -1;
        s->band[3].passCount = 7;
        s->head[3].code = c.code;
        s->curBand = 2;
        s->passIndex = 5;
        int a = 1000;
        // v = I * (1 - room) + page length - a - 1
        s->pageLength = c.v - I * (1 - room) + a + 1;
        ASSERT_TRUE(rz::BottomRule(s, a));
        EXPECT_EQ(3, s->curBand);
        EXPECT_EQ(0, s->passIndex);
        EXPECT_EQ(a + c.step, s->pass->first);
        EXPECT_EQ(a + c.step, s->band[3].start);
        EXPECT_EQ(c.passCount < 0 ? 7 : c.passCount, s->band[3].passCount);
        EXPECT_EQ(c.v, s->rowsLeft);
    }
    // A code without a rule, or a rule over a band without pass groups.
    struct Bad {
        int entryRule, code, groups;
    };
    for (Bad b : {Bad{50, 9999, 2}, Bad{103, 0, 0}, Bad{111, 0, 2}}) {
        SCOPED_TRACE(testing::Message() << "rule " << b.entryRule << " code " << b.code);
        rz::PageReset(s);
        s->band[3].entryRule = b.entryRule;
        s->head[3].code = b.code;
        s->head[3].groups = b.groups;
        s->passIndex = 5;
        s->error = 0;
        EXPECT_FALSE(rz::BottomRule(s, 1000));
        EXPECT_EQ(rz::kErrTables, s->error);
    }
}

struct Band4Case {
    int code, v, step;
};

TEST_F(ScheduleFixture, Band4StartExamples) {
    s->band[4].entryRule = -200;
    s->band[4].feedRule = -4;
    s->head[4].g[0] = 43;
    for (Band4Case c : {Band4Case{1, 9, 6}, Band4Case{1, 3, 4}, Band4Case{18, 9, 9}, Band4Case{24, 9, 9},
                        Band4Case{26, 4, 4}, Band4Case{29, 9, 11}}) {
        SCOPED_TRACE(c.code);
        s->band[4].code = c.code;
        s->rowsLeft = c.v;
        int first = 0;
        ASSERT_TRUE(rz::ExtensionStart(s, 500, first));
        EXPECT_EQ(500 + c.step + 43, first);
        EXPECT_EQ(first, s->band[4].start);
    }
    s->band[4].entryRule = -7;
    s->rowsLeft = 20;
    int first = 0;
    ASSERT_TRUE(rz::ExtensionStart(s, 500, first));
    EXPECT_EQ(500 + 7 + 43, first);
    s->band[4].entryRule = -200;
    s->band[4].code = 2;
    EXPECT_FALSE(rz::ExtensionStart(s, 500, first));
}

TEST(BandRules, CoverageTestCountsNozzleHits) {
    rz::Head later;
    later.interleave = 2;
    later.groups = 2;
    later.g[0] = later.g[1] = 4;
    // K = 4 passes; rows left behind are hit by later passes r(k) + l * 2.
    int q[4] = {100, 101, 104, 105};
    int r[4] = {92, 93, 96, 97};
    EXPECT_TRUE(rz::CoverageTest(q, r, 4, later));
    int distant[4] = {200, 201, 204, 205};
    EXPECT_FALSE(rz::CoverageTest(q, distant, 4, later));
    EXPECT_TRUE(rz::CoverageTest(q, distant, 0, later));
}

}  // namespace

namespace {

int16_t* OwnedFeeds(std::initializer_list<int> v) {
    int16_t* p = static_cast<int16_t*>(rz::Alloc(v.size() * 2));
    int i = 0;
    for (int f : v) p[i++] = int16_t(f);
    return p;
}

struct SixBandCase {
    int code, passIndex;
    int step, passCount3;
    std::vector<int> feeds3, feeds5;
};

TEST_F(ScheduleFixture, SixBandRuleExamples) {
    // The index is that of the body pass being placed, which the stepping
    // has already counted on.
    const SixBandCase cases[] = {
        // 205, odd index: one pass fewer, both sequences rotated by one.
        {205, 4, 1, 24, {1, 2, 3}, {4, 5}},
        {205, 5, 2, 23, {2, 3, 1}, {5, 4}},
        // 259: step 8 at an even index, 7 and rotated at an odd one.
        {259, 5, 7, 24, {2, 3, 1}, {5, 4}},
        {259, 4, 8, 24, {1, 2, 3}, {4, 5}},
    };
    for (const SixBandCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " index " << c.passIndex);
        for (int b : {3, 5}) {
            if (s->band[b].feeds) rz::Free(s->band[b].feeds);
            s->band[b].feeds = nullptr;
        }
        rz::PageReset(s);
        rz::Band& b3 = s->band[3];
        rz::Band& b5 = s->band[5];
        b3.feeds = OwnedFeeds({1, 2, 3});
        b3.feedLen = 3;
        b3.feedRule = -5;
        b3.passCount = 24;
        b3.entryRule = -500;
        b3.masks = nullptr;
        b5.feeds = OwnedFeeds({4, 5});
        b5.feedLen = 2;
        b5.feedRule = -5;
        b5.passCount = rz::kUnbounded;
        b5.entryRule = -500;
        b5.refBand = 5;
        s->head[3].code = c.code;
        s->curBand = 2;
        s->passIndex = c.passIndex;
        ASSERT_TRUE(rz::SixBandRule(s, 1000));
        EXPECT_EQ(3, s->curBand);
        EXPECT_EQ(1000 + c.step, s->pass->first);
        EXPECT_EQ(c.passCount3, b3.passCount);
        EXPECT_EQ(c.feeds3, std::vector<int>(b3.feeds, b3.feeds + 3));
        EXPECT_EQ(c.feeds5, std::vector<int>(b5.feeds, b5.feeds + 2));
        if (c.code == 205) {
            // Band 5 starts where band 3's passes 1 to count end.
            long long sum = 0;
            ASSERT_TRUE(rz::FeedSum(s, 3, 1, b3.passCount + 1, sum));
            EXPECT_EQ(b3.start + sum, b5.start);
            EXPECT_EQ(b5.start, b3.end);
        } else {
            EXPECT_EQ(b3.end, b5.start);
        }
    }
}

// The band rules on a state of the fine mode made over for each case: an
// interleave of 1 and the heads, sequences and bands the case names. The
// sequences are the state's own, freed with it.
struct BandRuleFixture : ScheduleFixture {
    bool Fresh() {
        if (!job.Init(*harness::FindMode("fine"), 64, 3000)) return false;
        s = job.State();
        s->interleave = 1;
        return true;
    }
    void SetHead(int band, int groups, int g0) {
        rz::Head& h = s->head[band];
        h = rz::Head{};
        h.g[0] = g0;
        h.groups = groups;
        h.interleave = 1;
    }
    void SetFeeds(int band, const std::vector<int>& v) {
        rz::Band& b = s->band[band];
        if (b.feeds) rz::Free(b.feeds);
        b.feeds = static_cast<int16_t*>(rz::Alloc(v.size() * 2));
        for (size_t i = 0; i < v.size(); ++i) b.feeds[i] = int16_t(v[i]);
        b.feedLen = int(v.size());
        b.feedRule = rz::kFeedSequence;
    }
    void SetMasks(int band, std::initializer_list<int> v) {
        rz::Band& b = s->band[band];
        if (b.masks) rz::Free(b.masks);
        b.masks = static_cast<uint16_t*>(rz::Alloc(v.size() * 2));
        int i = 0;
        for (int m : v) b.masks[i++] = uint16_t(m);
        b.maskLen = int(v.size());
    }
    std::vector<int> Masks(int band) {
        const rz::Band& b = s->band[band];
        return std::vector<int>(b.masks, b.masks + b.maskLen);
    }
};

struct SearchCase {
    const char* what;
    std::vector<int> bodyFeeds;
    int x;
    int bottomStart, bottomG0;
    bool staysInBody;
    int first, start;  // the pass's first row and band 3's start after the rule
    int limitGrowth, endGrowth;
};

// Entry rule 100 with item 13 = 0. I = 1, both heads two pass groups, the
// body's of 8 nozzles, bottom feeds 1, a page of 104 rows, the body's last
// pass at a = 94. With body feeds 4 the rows left are q = 98 and 102 (a + b,
// then one feed more); a start s passes when its passes s and s + 1 hit 98
// at least once and 102 twice with nozzles 0 to g0 - 1.
TEST_F(BandRuleFixture, BottomBandSearchesDownward) {
    const SearchCase cases[] = {
        {"the start passes: band 3 begins there", {4}, 7, 96, 8, false, 96, 96, 0, 0},
        {"starts 90 to 94 fail: band 3 begins five rows lower", {4}, 7, 90, 8, false, 95, 95, 5, 0},
        // With 2 nozzles only s = 101 hits 102 twice, and then not 98: every
        // start up to a + b = 98 fails, 99 is taken, and a + b lies above it.
        {"no start passes: the body prints at a + b", {4}, 7, 90, 2, true, 98, 100, 98 - 90 + 2, 98 - 90 + 2},
        // b = feed(7) = 6 and then feed(8) = 1: q = 100, 101, which 96
        // covers; a + b = 100 lies below it.
        {"feeds 1 and 6 at index 7", {1, 6}, 7, 96, 8, false, 96, 96, 0, 0},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Fresh());
        SetHead(2, 2, 8);
        SetHead(3, 2, c.bottomG0);
        SetFeeds(2, c.bodyFeeds);
        rz::Band& bottom = s->band[3];
        bottom.feedRule = rz::kFeedOne;
        bottom.entryRule = 100;
        bottom.passCount = 2;
        bottom.start = c.bottomStart;
        bottom.limit = 104;
        bottom.end = 200;
        s->bottomRule = 0;
        s->pageLength = 104;
        s->curBand = 2;
        s->passIndex = c.x;
        ASSERT_TRUE(rz::BottomRule(s, 94));
        EXPECT_EQ(c.staysInBody ? 2 : 3, s->curBand);
        EXPECT_EQ(c.staysInBody ? c.x : 0, s->passIndex);
        EXPECT_EQ(c.first, s->pass->first);
        EXPECT_EQ(c.start, bottom.start);
        EXPECT_EQ(104 + c.limitGrowth, bottom.limit);
        EXPECT_EQ(200 + c.endGrowth, bottom.end);
    }
}

struct IndexCase {
    int entryRule, code;
    int x, v;
    int step, passCount;
};

// Rules that read the index x of the body pass being placed: rule 108's
// c = feed(x - 1) of the body feeds {4, 5}, and code 10's f0, the bottom
// feed {3, 5} at phase x of a body that feeds by its sequence.
TEST_F(BandRuleFixture, BottomRulesTakeTheIndexOfThePassBeingPlaced) {
    const IndexCase cases[] = {
        // c = feed(2) = 4 is even: v even gives v - 1 (1 at most 0), v odd v.
        {108, 0, 3, 2, 1, 2},
        {108, 0, 3, 10, 9, 2},
        {108, 0, 3, 7, 7, 2},
        // c = feed(3) = 5 is odd: v odd gives v - 1.
        {108, 0, 4, 7, 6, 2},
        // f0 = feed(3) = 5; (40 - 1) / 5 + 16 passes.
        {50, 10, 3, 40, 5, 23},
    };
    for (const IndexCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "rule " << c.entryRule << " x " << c.x << " v " << c.v);
        ASSERT_TRUE(Fresh());
        SetHead(2, 2, 8);
        SetHead(3, 2, 8);
        s->head[3].code = c.code;
        SetFeeds(2, {4, 5});
        SetFeeds(3, {3, 5});
        s->band[3].entryRule = c.entryRule;
        s->band[3].passCount = 7;
        s->curBand = 2;
        s->passIndex = c.x;
        const int a = 1000, I = 1, room = s->pass->room;
        s->pageLength = c.v - I * (1 - room) + a + 1;
        ASSERT_TRUE(rz::BottomRule(s, a));
        EXPECT_EQ(c.v, s->rowsLeft);
        EXPECT_EQ(3, s->curBand);
        EXPECT_EQ(a + c.step, s->pass->first);
        EXPECT_EQ(c.passCount, s->band[3].passCount);
    }
}

// Band 3's masks are aligned with the body's from phase x: with I = 1 and
// three pass groups, entry j takes the body's mask of pass (x + j) mod 3.
TEST_F(BandRuleFixture, BottomMasksAlignFromThePassBeingPlaced) {
    for (int x : {4, 6}) {
        SCOPED_TRACE(testing::Message() << "x " << x);
        const std::vector<int> want = x == 4 ? std::vector<int>{0x0202, 0x0404, 0x0101}
                                             : std::vector<int>{0x0101, 0x0202, 0x0404};
        // Bottom rule, entry rule 104: the first bottom feed.
        ASSERT_TRUE(Fresh());
        for (int b : {2, 3}) SetHead(b, 3, 8);
        SetMasks(2, {0x0101, 0x0202, 0x0404});
        SetMasks(3, {0, 0, 0});
        s->band[3].feedRule = rz::kFeedOne;
        s->band[3].entryRule = 104;
        s->band[3].passCount = 6;
        s->curBand = 2;
        s->passIndex = x;
        ASSERT_TRUE(rz::BottomRule(s, 1000));
        EXPECT_EQ(want, Masks(3));

        // Six-band rule: band 3 keeps the step (-200), band 5 follows it
        // from band 3's pass count 6, phase 0, so it takes band 3's masks.
        ASSERT_TRUE(Fresh());
        for (int b : {2, 3, 5}) SetHead(b, 3, 8);
        SetMasks(2, {0x0101, 0x0202, 0x0404});
        SetMasks(3, {0, 0, 0});
        SetMasks(5, {0, 0, 0});
        rz::Band& b3 = s->band[3];
        rz::Band& b5 = s->band[5];
        b3.feedRule = rz::kFeedOne;
        b3.entryRule = -200;
        b3.passCount = 6;
        b5.feedRule = rz::kFeedOne;
        b5.entryRule = -400;
        b5.passCount = rz::kUnbounded;
        b5.refBand = 5;
        s->curBand = 2;
        s->passIndex = x;
        ASSERT_TRUE(rz::SixBandRule(s, 1000));
        EXPECT_EQ(want, Masks(3));
        EXPECT_EQ(want, Masks(5));
    }
}

struct CheckCase {
    const char* what;
    std::vector<int> bodyFeeds;
    int first, g3, extraBottom, lastRow;
    bool endOfInput, staysInBody;
};

// With item 16 and the input complete, the body's passes from the one being
// placed (index x = 3) are followed from the last pass's first row until a
// first row reaches d = layout length - item 16 - I g3 - e; the page stays
// in band 2 when the last row written reaches band 3's start + e or that
// first row reaches the last row written. I = 1, g0 = 4 (e = 4), layout 40;
// band 3 starts at the body's next row, so the body would leave for it.
// Otherwise the bottom rule places band 3 one row on (entry rule 104, band
// 3 feeds 1).
TEST_F(BandRuleFixture, BottomCheckKeepsThePageInTheBody) {
    const CheckCase cases[] = {
        // Feeds 4, 6: x = 3 starts 28 + 6 = 34 >= d = 33; band 3 at 34.
        {"the followed row reaches the last row written", {4, 6}, 28, 0, 3, 34, true, true},
        {"rows written reach band 3's start + e", {4, 6}, 28, 0, 3, 38, true, true},
        {"neither", {4, 6}, 28, 0, 3, 36, true, false},
        // Feeds 4: 32, then 36 >= 33 passes the last row 34.
        {"the row followed on past d", {4}, 28, 0, 3, 34, true, true},
        // d = 40 - 3 - 2 - 4 = 31: 32 already reaches it.
        {"g3 lowers d", {4}, 28, 2, 3, 34, true, false},
        {"item 16 lowers d", {4}, 28, 0, 5, 34, true, false},
        {"input not complete", {4}, 28, 0, 3, 34, false, false},
        {"no item 16", {4}, 28, 0, 0, 34, true, false},
        // d = 40 - 8 - 4 = 28, which the last pass at 28 already reaches: the
        // following starts with the pass being placed, 28 + 4 = 32, and that
        // reaches the last row written.
        {"the last pass already at d: the pass being placed is compared", {4}, 28, 0, 8, 32, true, true},
        {"the last pass already at d, the pass being placed short of the last row", {4}, 28, 0, 8, 33, true, false},
        // Feeds 0, 6 from 22: 28, 28, 34 >= 33 passes the last row 31, while
        // band 3 at 28 + e = 32 is not reached.
        {"a feed of 0 on the way", {0, 6}, 22, 0, 3, 31, true, true},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Fresh());
        SetHead(2, 1, 4);
        s->head[2].g[3] = c.g3;
        SetHead(3, 1, 4);
        SetFeeds(2, c.bodyFeeds);
        const int next = c.first + c.bodyFeeds[3 % c.bodyFeeds.size()];
        rz::Band& body = s->band[2];
        rz::Band& bottom = s->band[3];
        body.passCount = rz::kUnbounded;
        body.end = 1000;
        bottom.start = next;
        bottom.passCount = 1;
        bottom.feedRule = rz::kFeedOne;
        bottom.entryRule = 104;
        s->band[5].passCount = 0;
        s->extraBottom = c.extraBottom;
        s->layoutLength = s->pageLength = 40;
        s->endOfInput = c.endOfInput;
        s->lastRow = c.lastRow;
        s->curBand = 2;
        s->passIndex = 2;
        s->passCounter = 10;
        s->pass->first = c.first;
        ASSERT_TRUE(rz::StepToNextPass(s));
        if (c.staysInBody) {
            EXPECT_EQ(2, s->curBand);
            EXPECT_EQ(next, s->pass->first);
            EXPECT_EQ(40, bottom.start);
            EXPECT_EQ(40, body.end);
        } else {
            EXPECT_EQ(3, s->curBand);
            EXPECT_EQ(c.first + 1, s->pass->first);
        }
    }
}

struct FollowCase {
    int bottomStart, step;
};

// Band 4's code 41 follows the body from its start with the feeds of passes
// 1, 2, ... until the row reaches band 3's start: 0, 21, 34, 47, 68, 81, 94,
// 115 with feeds 13, 21, 13, 13, 21, 13, 13, 21. The step is v + 4, and 8
// more when the last feed was 13; band 4's g0 of 43 is added.
TEST_F(BandRuleFixture, Band4Code41FollowsTheBody) {
    const int v = 9;
    const FollowCase cases[] = {
        {100, v + 4},      // ends at 115 after a feed of 21
        {90, v + 4 + 8},   // ends at 94 after a feed of 13
        {21, v + 4},       // ends at 21 after the feed of pass 1
        {34, v + 4 + 8},   // ends at 34 after the feed of pass 2
    };
    for (FollowCase c : cases) {
        SCOPED_TRACE(testing::Message() << "band 3 at " << c.bottomStart);
        ASSERT_TRUE(Fresh());
        SetFeeds(2, {13, 21, 13, 13, 21, 13, 13, 21});
        s->band[2].start = 0;
        s->band[2].passCount = rz::kUnbounded;
        s->band[3].start = c.bottomStart;
        rz::Band& ext = s->band[4];
        ext.entryRule = -200;
        ext.code = 41;
        ext.feedRule = rz::kFeedBodyGroup;
        s->head[4].g[0] = 43;
        s->rowsLeft = v;
        int first = 0;
        ASSERT_TRUE(rz::ExtensionStart(s, 500, first));
        EXPECT_EQ(500 + c.step + 43, first);
    }
}

struct UpwardCase {
    int I, g0, start1, passes1, feed2;
    bool ok;
    int start2;
};

TEST_F(ScheduleFixture, Band2StartSearchesUpward) {
    const UpwardCase cases[] = {
        // Band 1 ends at -9; band 2's first feed is 5: candidate -4 passes.
        {1, 5, -10, 2, 5, true, -4},
        // With an interleave of 2 no candidate covers the rows band 1 leaves.
        {2, 4, -20, 4, 4, false, 0},
        // Band 1 with more passes than band 2's pass groups: the start stays.
        {1, 5, -10, 3, 5, true, -3},
    };
    for (const UpwardCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "I " << c.I << " g0 " << c.g0);
        s->interleave = c.I;
        s->modeValue = 1;
        for (int b : {1, 2}) {
            rz::Head& h = s->head[b];
            h = rz::Head{};
            h.g[0] = h.g[1] = c.g0;
            h.groups = 2;
            h.interleave = c.I;
        }
        s->pass->room = 2 * c.g0;
        s->band[1].start = c.start1;
        s->band[1].passCount = c.passes1;
        s->band[1].feedRule = -1;
        s->band[2].feedRule = -4;
        s->band[2].entryRule = -1;
        s->error = 0;
        EXPECT_EQ(c.ok, rz::BodyStart(s));
        if (c.ok) {
            EXPECT_EQ(c.start2, s->band[2].start);
        }
    }
}

}  // namespace

namespace {

TEST_F(ScheduleFixture, FeedsThatNeverMoveEndThePage) {
    harness::Page page = harness::TestPage(*harness::FindMode("fine"), 64, 3000);
    ASSERT_EQ(1, job.Write(page, 0, 200, 1));
    s->band[2].feedRule = -9;
    s->band[3].start = 1 << 29;
    s->band[2].end = 1 << 29;
    EXPECT_EQ(0, job.EndPage(1));
    EXPECT_EQ(rz::kErrLayout, s->error);
    EXPECT_GT(s->passCounter, 10000);  // stopped by the bound, not by a fault
}

}  // namespace

namespace {

// A pass that cannot be laid out fails its step with error 10, whatever
// failed inside the layout.
TEST_F(ScheduleFixture, PassLayoutFailuresAreError10) {
    harness::Page page = harness::TestPage(*harness::FindMode("fine"), 64, 3000);
    struct Case {
        const char* what;
        void (*set)(RzState*);
    };
    const Case cases[] = {
        {"a dot step that no plane position fits", [](RzState* s) { s->head[s->curBand].step = 0; }},
        {"a feed rule the first-row search cannot read",
         [](RzState* s) {
             s->curBand = 1;
             s->passIndex = 0;
             s->pass->first = 100;
             s->band[2].feedRule = -10;
         }},
        {"a first-row search no pass ends",
         [](RzState* s) {
             // Band 2 feeds whole interleaves from a row of another class
             // than the one the search looks for.
             s->curBand = 1;
             s->passIndex = 0;
             s->pass->first = 100;
             s->band[1].passCount = 2;
             s->band[1].feedRule = rz::kFeedOne;
             rz::Band& body = s->band[2];
             body.feedRule = rz::kFeedSequence;
             body.feeds = static_cast<int16_t*>(rz::Alloc(2));
             body.feeds[0] = int16_t(s->interleave);
             body.feedLen = 1;
             body.start = 105;
             body.passCount = rz::kUnbounded;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(job.Init(*harness::FindMode("fine"), 64, 3000));
        s = job.State();
        ASSERT_EQ(1, job.Write(page, 0, 150, 0));
        ASSERT_EQ(1, job.EndPage(0));
        c.set(s);
        s->passDone = false;
        // Passes above the page's rows print nothing and step on.
        for (int steps = 0; rz::PassStep(s) && steps < 100000; ++steps) {
        }
        EXPECT_EQ(rz::kErrLayout, s->error);
    }
    int firstIndex = 0;
    EXPECT_FALSE(rz::FirstRowIndex(s, firstIndex));
}

// The six-band set-up over band set 272 of the demo tables, changed per case.
struct SixBandFixture : ::testing::Test {
    ChangedTables changed;
    void SetUp() override { ASSERT_TRUE(changed.Load()); }
    RzState* Init(const RzPageLayout* layout = nullptr) {
        if (!changed.Use() || !changed.job.Init(*harness::FindMode("six-band"), 64, 600, 0, layout)) return nullptr;
        return changed.job.State();
    }
};

struct TopRuleCase {
    int leadInFeed, topFeed;
    int leadInPasses, topPasses;
};

TEST_F(SixBandFixture, TopBandsHavePassesByTheTopBandsFeedRule) {
    const TopRuleCase cases[] = {
        {-8, -8, 1, 1},
        {-8, -12, 0, 0},
        {-9, -8, 1, 1},
        {-12, -9, 0, 0},
    };
    for (TopRuleCase c : cases) {
        SCOPED_TRACE(testing::Message() << "feeds " << c.leadInFeed << " " << c.topFeed);
        changed.BandWord(272, 0, 6) = int16_t(c.leadInFeed);
        changed.BandWord(272, 1, 6) = int16_t(c.topFeed);
        RzState* s = Init();
        ASSERT_NE(nullptr, s);
        EXPECT_EQ(c.leadInPasses, s->band[0].passCount);
        EXPECT_EQ(c.topPasses, s->band[1].passCount);
    }
}

TEST_F(SixBandFixture, ExtensionFeedsByTheBodyGroupRule) {
    changed.BandWord(272, 4, 0) = 30;
    changed.BandWord(272, 4, 6) = 1;  // a feed sequence
    RzState* s = Init();
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(rz::kFeedBodyGroup, s->band[4].feedRule);
    EXPECT_EQ(nullptr, s->band[4].feeds);
    // An extended page whose extension names a feed sequence is refused.
    RzLayout0 longer{700, -1};
    RzPageLayout layout{0, &longer};
    EXPECT_EQ(nullptr, Init(&layout));
    changed.BandWord(272, 4, 6) = -1;
    s = Init(&layout);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(rz::kFeedBodyGroup, s->band[4].feedRule);
}

TEST_F(SixBandFixture, BottomBandTakesTheBodysMaskSequence) {
    changed.BandWord(272, 2, 7) = 0;  // 0x55, 0xAA
    changed.BandWord(272, 3, 7) = 1;  // 0x33, 0xCC
    RzState* s = Init();
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(0, s->band[3].maskId);
    ASSERT_EQ(2, s->band[3].maskLen);
    EXPECT_EQ(0x5555, s->band[3].masks[0]);
    EXPECT_EQ(0xAAAA, s->band[3].masks[1]);
}

}  // namespace

namespace {

// The vertical moves of a captured stream, in rows (32-bit form).
std::vector<long long> VerticalMoves(const harness::WeaveJob& job) {
    std::vector<long long> moves;
    for (const harness::CapturedCall& c : job.calls) {
        const std::vector<uint8_t>& b = c.bytes;
        if (c.marker || b.size() != 9 || b[0] != 0x1B || b[1] != '(' || b[2] != 'v') continue;
        moves.push_back(static_cast<long long>(b[5] | b[6] << 8 | b[7] << 16 | uint32_t(b[8]) << 24));
    }
    return moves;
}

// A draft page of 1403 rows, every row inked. Draft: I = 1, one pass group
// of 90 nozzles, body feeds 90 from row 0, band 3 of one pass with feed 1
// from 1403 - 90 = 1313 (entry rule 100). The body prints at 0, 90, ...,
// 1260; its next pass (index 15) at 1350 is not above 1313, so the bottom
// rule runs with a = 1260, b = 90: the one row left, q = 1350, is nozzle 37
// of a pass at 1313, which band 3 takes at once. Its pass at 1313 is the
// page's last: rows 1313 to 1349 are finished and have no slot, rows 1350 to
// 1402 print; then band 3 has no pass left and the page drains.
TEST(BottomBand, DraftPageEndsWithTheBottomBandsPass) {
    harness::WeaveJob job;
    ASSERT_TRUE(LinkEngine(job));
    const harness::PrintMode& m = *harness::FindMode("draft");
    harness::Page page = harness::CoveragePage(m, 64, 1403, harness::Coverage::kEveryDot);
    ASSERT_TRUE(job.Init(m, page.rowBytes, page.rows));
    const int top = job.TopOffset();
    for (int first = 0; first < page.rows; first += 64)
        ASSERT_EQ(1, job.Write(page, first, std::min(64, page.rows - first), 1));
    RzState* s = job.State();
    EXPECT_EQ(2, s->curBand);
    EXPECT_EQ(1260, s->pass->first);
    EXPECT_EQ(14, s->passIndex);
    ASSERT_EQ(1, job.EndPage(0));
    struct Step {
        int band, first, index;
        bool operator==(const Step& o) const { return band == o.band && first == o.first && index == o.index; }
    };
    std::vector<Step> steps;
    while (rz::PassStep(s) && steps.size() < 100) steps.push_back({s->curBand, s->pass->first, s->passIndex});
    EXPECT_EQ(rz::kErrDrained, s->error);
    ASSERT_EQ(1u, steps.size());
    EXPECT_TRUE(steps[0] == (Step{3, 1313, 0})) << steps[0].band << " " << steps[0].first;
    EXPECT_EQ(1313, s->band[3].start);

    std::vector<long long> moves = VerticalMoves(job);
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(1313 - 1260, moves.back());
    long long paper = 0;
    for (long long v : moves) paper += v;
    EXPECT_EQ(top + 1313, paper);
    streamdecoder::Report r = DecodeJob(job, m, page, top);
    EXPECT_TRUE(r.exact) << r.error;
}

}  // namespace
