// The frame's handling of the state: options, values cut at init, the
// memory budget, and the error word of refused writes.
#include "WeaveTestSupport.h"

#include <gtest/gtest.h>

using namespace weavetest;
using harness::PrintMode;
using harness::WeaveJob;

namespace {

struct FrameFixture : ::testing::Test {
    WeaveJob job;
    void SetUp() override { ASSERT_TRUE(LinkEngine(job)); }
    const PrintMode& Mode(const char* name) { return *harness::FindMode(name); }
};

TEST_F(FrameFixture, SetOption) {
    const PrintMode& m = Mode("fine");
    ASSERT_TRUE(job.Init(m, 200, 2000));
    RzState* s = job.State();
    EXPECT_EQ(1, job.setOption(s, 0, 99));
    EXPECT_EQ(1, job.setOption(s, 1, 64));
    EXPECT_EQ(1, job.setOption(s, 2, 40));
    EXPECT_EQ(40, s->blankBelow);
    // 2 bits per dot: 797 dots round up to 800, 200 bytes.
    EXPECT_EQ(1, job.setOption(s, 3, 797));
    EXPECT_EQ(200, s->widthOverride);
    EXPECT_EQ(0, job.setOption(s, 3, 8 * 4 * s->width));
    EXPECT_EQ(8 * s->width, s->widthOverride);
    EXPECT_EQ(0, job.setOption(s, 4, 0));
    EXPECT_EQ(0, job.setOption(s, -1, 0));
    EXPECT_EQ(0, job.setOption(nullptr, 0, 0));
    // Mirrored storage refuses a new horizontal start.
    PrintMode mirrored = m;
    mirrored.flags |= 4;
    ASSERT_TRUE(job.Init(mirrored, 200, 2000));
    EXPECT_EQ(0, job.setOption(job.State(), 1, 64));
}

TEST_F(FrameFixture, InitCutsFlagsAndWidthToSixteenBits) {
    const PrintMode& m = Mode("draft");
    RzState* s = nullptr;
    ASSERT_EQ(1, job.init(&s, m.config, m.hres, m.vres, 0, m.flags | 0x10000, 0,
                          0x10000 + 100, 500, &job.client));
    EXPECT_EQ(2, s->bpd);
    EXPECT_LT(s->width, 200);
    EXPECT_GE(s->width, 100);
    job.end(s);
}

TEST(FrameMemory, BudgetHasAFloor) {
    EXPECT_EQ(0x0EFFFFFFull, rz::SlotBudget(1000));
    EXPECT_EQ(0x0EFFFFFFull, rz::SlotBudget(0x0EFFFFFF));
    EXPECT_EQ(0x100000000ull, rz::SlotBudget(0x100000000ull));
}

TEST_F(FrameFixture, RowWiderThanTheBufferIsError12) {
    ASSERT_TRUE(job.Init(Mode("draft"), 16, 300));
    std::vector<BYTE> wide(4000, 0x55);
    RzShortBlock block{};
    block.planes[0] = wide.data();
    block.rowBytes = 4000;
    block.rowCount = 1;
    EXPECT_EQ(0, job.write(job.State(), &block, 0, 1, 0));
    EXPECT_EQ(rz::kErrTooWide, job.State()->error);
}

// This program links its own allocator in place of the engine's: every
// block ends at a page without access, so the tests catch any write past one.
TEST_F(FrameFixture, EngineBlocksEndAtAPageWithoutAccess) {
    ASSERT_TRUE(job.Init(Mode("fine"), 64, 500));
    const RzState* s = job.State();
    auto guarded = [](const void* block, size_t size) {
        MEMORY_BASIC_INFORMATION page{};
        const BYTE* past = static_cast<const BYTE*>(block) + (size + 7) / 8 * 8;
        return VirtualQuery(past, &page, sizeof page) && page.Protect == PAGE_NOACCESS;
    };
    EXPECT_TRUE(guarded(s, sizeof(RzState)));
    EXPECT_TRUE(guarded(s->compBuffer, size_t(s->compBufferSize)));
    EXPECT_TRUE(guarded(s->lineBuffer, size_t(s->lineBufferSize)));
    EXPECT_TRUE(guarded(s->repeatMap, sizeof(uint64_t) * size_t(rz::RepeatMapWords(s->width))));
    EXPECT_TRUE(guarded(s->slots, sizeof(rz::Slot) * size_t(s->slotCount)));
}

}  // namespace
