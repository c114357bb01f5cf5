// How a state reads its flag word, layout record, plane offsets and the
// limits of its tables.
#include "DecodeSupport.h"
#include "GuardedEngineMemory.h"
#include "WeaveTestSupport.h"

#include <gtest/gtest.h>

using namespace weavetest;

namespace {

struct PresetCase {
    int flags, preset;
    bool formFeed, reset;
};

TEST(Tables, FirstPresetBitWins) {
    const PresetCase cases[] = {
        {0x0108, 3, true, false}, {0x0008, 3, true, false}, {0x0100, 3, false, false},
        {0x2200, 0, false, true}, {0x2000, 3, false, true}, {0x0000, 0, true, true},
    };
    for (PresetCase c : cases) {
        RzState s;
        rz::DecodeFlags(&s, c.flags);
        EXPECT_EQ(c.preset, s.preset) << std::hex << c.flags;
        EXPECT_EQ(c.formFeed, s.formFeedPreset) << std::hex << c.flags;
        EXPECT_EQ(c.reset, s.resetPreset) << std::hex << c.flags;
    }
}

TEST(Tables, LayoutRecord) {
    RzState s;
    s.bpd = 1;
    signed char layoutByte = -5;
    RzLayout1 d{900, 7, "abc0AF3", &layoutByte, nullptr};
    RzPageLayout rec{1, &d};
    ASSERT_TRUE(rz::DecodeLayout(&s, &rec, 800));
    EXPECT_EQ(10, s.textOffset[0]);
    EXPECT_EQ(-13, s.textOffset[1]);
    EXPECT_EQ(0, s.textOffset[2]);  // the text ends: zero
    EXPECT_TRUE(s.textGiven);
    EXPECT_TRUE(s.extended);
    EXPECT_EQ(900, s.layoutLength);
    EXPECT_EQ(900, s.extStep);
    EXPECT_EQ(7, s.layoutValue);
    EXPECT_EQ(-5, s.layoutByte);

    RzState two;
    two.bpd = 2;
    RzLayout1 mixed{800, -1, "xyzffGg01", nullptr, nullptr};
    RzPageLayout rec2{1, &mixed};
    ASSERT_TRUE(rz::DecodeLayout(&two, &rec2, 800));
    EXPECT_EQ(-2, two.textOffset[0]);  // ff is -1, times two bits per dot
    EXPECT_EQ(0, two.textOffset[1]);   // other characters count 0
    EXPECT_EQ(2, two.textOffset[2]);
    EXPECT_FALSE(two.extended);

    RzState none;
    ASSERT_TRUE(rz::DecodeLayout(&none, nullptr, 600));
    EXPECT_EQ(600, none.layoutLength);
    EXPECT_EQ(-1, none.layoutValue);

    RzState shorter;
    RzLayout0 small{500, 0};
    RzPageLayout rec0{0, &small};
    EXPECT_FALSE(rz::DecodeLayout(&shorter, &rec0, 600));
    RzState presetExtended;
    presetExtended.preset = 3;
    RzLayout0 longer{700, 0};
    RzPageLayout rec3{0, &longer};
    EXPECT_FALSE(rz::DecodeLayout(&presetExtended, &rec3, 600));
    RzPageLayout odd{2, &longer};
    EXPECT_FALSE(rz::DecodeLayout(&none, &odd, 600));
}

struct OffsetCase {
    const char* mode;
    int offsets[4];  // engine planes K, C, M, Y
    int order[4];
};

TEST(Tables, PlaneOffsetsFollowTheVerticalResolution) {
    harness::WeaveJob job;
    ASSERT_TRUE(LinkEngine(job));
    // Row 8 of the offset table: base 360, offsets 2, 0, 1, 2.
    const OffsetCase cases[] = {
        {"fine", {8, 0, 4, 8}, {0, 3, 2, 1}},
        {"interleave", {2, 0, 1, 2}, {0, 3, 2, 1}},
        {"draft", {0, 0, 0, 0}, {0, 1, 2, 3}},  // weave code 237 clears them
    };
    for (const OffsetCase& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(job.Init(*harness::FindMode(c.mode), 64, 500));
        RzState* s = job.State();
        for (int p = 0; p < 4; ++p) {
            EXPECT_EQ(c.offsets[p], s->planeOffset[p]) << p;
            EXPECT_EQ(c.order[p], s->planeOrder[p]) << p;
        }
    }
    EXPECT_EQ(0, rz::ScaleRows(2, 120));
    EXPECT_EQ(4, rz::ScaleRows(2, 720));
    EXPECT_EQ(103, rz::ScaleRows(309, 120));
}

TEST(Tables, LayoutTextBeyondTheModelsLimitFailsTheInit) {
    harness::WeaveJob job;
    ASSERT_TRUE(LinkEngine(job));
    const harness::PrintMode& m = *harness::FindMode("fine");
    RzLayout1 d{500, -1, "abc01", nullptr, nullptr};
    RzPageLayout rec{1, &d};
    size_t before = rz::LiveEngineBlocks();
    RzState* s = nullptr;
    // The demo model allows no layout offsets (item 12 is 0).
    EXPECT_EQ(0, job.init2(&s, m.config, m.hres, m.vres, 0, m.flags, 0, 64, 500, &job.client, &rec));
    EXPECT_EQ(nullptr, s);
    EXPECT_EQ(before, rz::LiveEngineBlocks());
    RzLayout1 zero{500, -1, "abc00000000", nullptr, nullptr};
    rec.data = &zero;
    ASSERT_EQ(1, job.init2(&s, m.config, m.hres, m.vres, 0, m.flags, 0, 64, 500, &job.client, &rec));
    EXPECT_TRUE(s->textGiven);
    job.end(s);
    EXPECT_EQ(before, rz::LiveEngineBlocks());
}

}  // namespace

namespace {

// The slot rings hold 32 positions, one per row class of the interleave.
struct InterleaveCase {
    int vres, pitch;
    bool ok;
};

TEST(Tables, InterleaveBeyondTheSlotRingsFailsTheInit) {
    ChangedTables changed;
    ASSERT_TRUE(changed.Load());
    int row = changed.HeadRow(720, 1440);
    ASSERT_GE(row, 0);
    const InterleaveCase cases[] = {
        {2880, 90, true},    // 32
        {2880, 80, false},   // 36
        {1440, 40, false},   // 36
        {1440, 1, false},    // 1440
    };
    // The body starts as high above the page as the top offset lets it (model
    // value E); at 32 rows apart its passes reach every row twice only from
    // row 336 on.
    changed.SetHead(row, 13, -2400);
    for (const InterleaveCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vres << " / " << c.pitch);
        changed.SetHead(row, 2, c.vres);
        changed.SetHead(row, 8, c.pitch);
        ASSERT_TRUE(changed.Use());
        harness::PrintMode m = *harness::FindMode("fine");
        m.vres = c.vres;
        m.topRows = 336;
        harness::WeaveJob& job = changed.job;
        ASSERT_EQ(c.ok, job.Init(m, 100, 2000));
        if (!c.ok) continue;
        // The widest interleave prints a page back exactly.
        harness::Page page = harness::TestPage(m, 400, 2000);
        job.calls.clear();
        ASSERT_EQ(1, job.Write(page, 0, page.rows, 1));
        ASSERT_EQ(1, job.EndPage(1));
        streamdecoder::Report r = DecodeJob(job, m, page, job.TopOffset());
        EXPECT_TRUE(r.exact) << r.error;
    }
}

}  // namespace
