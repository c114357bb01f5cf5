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

namespace {

// The test model's 360 x 720 head row (four planes) with plane offset row 0:
// offsets 0, 3, 1, 2 at base 360, that is 0, 6, 2, 4 rows at 720, in the
// order 1, 3, 2, 0; corrections by the divisor and factors 100, -100, 53, 0.
struct CorrectionCase {
    const char* what;
    int layoutByte, divisor;
    int offsets[4];
    int order[4];
};

// c = f x L x (-10) / d, the offset growing by (c x 720 / 25400 + 5) / 10,
// or (... - 5) / 10 when c is 0 or less, every division truncating; then the
// smallest offset is taken from all and the planes sorted again, ties
// keeping the lower plane first. L = -5, d = 3:
//   f 100:  c = 5000 / 3 = 1666,  1666 x 720 / 25400 = 47,  (47 + 5) / 10 = 5
//   f -100: c = -1666,            -47,                       (-47 - 5) / 10 = -5
//   f 53:   c = 2650 / 3 = 883,   25,                        (25 + 5) / 10 = 3
//   f 0:    c = 0,                0,                         (0 - 5) / 10 = 0
//   0 + 5, 6 - 5, 2 + 3, 4 + 0 = 5, 1, 5, 4; less 1: 4, 0, 4, 3.
// L = 5 turns every c round: -5, +5, (-25 - 5) / 10 = -3, 0: -5, 11, -1, 4;
// less -5: 0, 16, 4, 9.
TEST(Tables, OffsetCorrectionsMoveAndReorderThePlanes) {
    TestModelTables model;
    ASSERT_TRUE(model.Load());
    model.Item(8) = 0;
    model.tables.Table(107) = TableWords({20, 360, 0, 0, 3, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    const CorrectionCase cases[] = {
        {"corrected", -5, 3, {4, 0, 4, 3}, {0, 2, 3, 1}},
        {"corrected the other way", 5, 3, {0, 16, 4, 9}, {1, 3, 2, 0}},
        {"a divisor of 0", -5, 0, {0, 6, 2, 4}, {1, 3, 2, 0}},
    };
    harness::PrintMode mode{"test model", 1, 360, 720, 0, 1, {0, 0, 0, 0}};
    for (const CorrectionCase& c : cases) {
        SCOPED_TRACE(c.what);
        model.tables.Table(108) =
            TableWords({20, 0, c.divisor, 100, -100, 53, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        ASSERT_TRUE(model.Use());
        signed char layoutByte = static_cast<signed char>(c.layoutByte);
        RzLayout1 data{16, -1, nullptr, &layoutByte, nullptr};
        RzPageLayout layout{1, &data};
        ASSERT_TRUE(model.job.Init(mode, 4, 16, 0, &layout));
        const RzState* s = model.job.State();
        for (int p = 0; p < 4; ++p) {
            EXPECT_EQ(c.offsets[p], s->planeOffset[p]) << p;
            EXPECT_EQ(c.order[p], s->planeOrder[p]) << p;
        }
    }
}

struct WidthCase {
    const char* what;
    int start;
    int phase;  // model option 2: set, the start is not split
    bool text;
    int width, added, rightPad, slotPad, startUnits, bitShift;
};

// Starts at 720 rows an inch, 360 dots an inch across, 2 bits a dot, band
// 2's dot step 2, row buffers of 10 bytes, four planes; option 6 clear, so a
// start counts at c = min(360, 720) = 360: 143 / (720 / 360) = 71, 175 / 2 =
// 87. Split, the unit is b = 2 x 2 x 8 = 32 and the rest goes back to 720.
//   Split 71: whole units 64, rest 7 x 2 = 14, times 2 bits: shift 28. Width
//   10 + max(ceil(28 / 8) = 4, 2 x 2 x 2 = 8) = 18, up to a multiple of 2 x
//   2: 20; added 10; right padding 10 - 28 / 8 - 1 (not a whole byte) = 6;
//   4 x 20 = 80, slot padding 176.
//   Split 87: whole units 64, rest 23 x 2 x 2: shift 92. Width 10 + max(12,
//   8) = 22, up to 24; added 14; right padding 14 - 11 - 1 = 2; 4 x 24 = 96,
//   slot padding 160.
//   No split 71: no whole units, all 71 the shift, times 2: 142. Width 10 +
//   max(ceil(142 / 8) = 18, 8) = 28; added 18; right padding 18 - 17 - 1 =
//   0; 4 x 28 = 112, slot padding 144.
//   Split 71 with a layout text, item 11 = 720, item 12 = 20: e = (20 x 2 +
//   7) / 8 / (720 / 360) = 2; width 18 + 2e = 22, up to 24; added 14; right
//   padding 14 - 2e - 3 - 1 = 6; 4 x 24 = 96, slot padding 160.
TEST(Tables, WidthAndStartByNumber) {
    TestModelTables model;
    ASSERT_TRUE(model.Load());
    model.SetHead(1, 7, 2);                  // the 360 x 720 row prints 2 bits a dot
    model.tables.RowWord(1, 2, 13) = 2;      // its weave's dot step
    model.Option(rz::kOptFullResolutionStart) = 0;
    model.Item(11) = 720;
    model.Item(12) = 20;
    const WidthCase cases[] = {
        {"split", 143, 0, false, 20, 10, 6, 176, 64, 28},
        {"split, a rest of more than half a unit", 175, 0, false, 24, 14, 2, 160, 64, 92},
        {"no split", 143, 1, false, 28, 18, 0, 144, 0, 142},
        {"split, with a layout text", 143, 0, true, 24, 14, 6, 160, 64, 28},
    };
    harness::PrintMode mode{"test model", 1, 360, 720, 0x80, 1, {0, 0, 0, 0}};
    static const char kText[] = "abc00000000";
    RzLayout1 data{16, -1, kText, nullptr, nullptr};
    RzPageLayout layout{1, &data};
    for (const WidthCase& c : cases) {
        SCOPED_TRACE(c.what);
        model.Option(rz::kOptPhasePositioning) = int16_t(c.phase);
        ASSERT_TRUE(model.Use());
        ASSERT_TRUE(model.job.Init(mode, 10, 16, c.start, c.text ? &layout : nullptr));
        const RzState* s = model.job.State();
        EXPECT_EQ(c.width, s->width);
        EXPECT_EQ(c.added, s->addedBytes);
        EXPECT_EQ(c.rightPad, s->rightPad);
        EXPECT_EQ(c.slotPad, s->slotPad);
        EXPECT_EQ(c.startUnits, s->hstartUnits);
        EXPECT_EQ(c.bitShift, s->bitShift);
    }
}

}  // namespace
