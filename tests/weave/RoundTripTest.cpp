// Random pages through the engine, read back by the independent stream
// decoder: every demo mode, random block splits, gaps and writes with
// emitting off, every block in guarded memory; and the error word of the
// faults a caller cannot see.
#include "DecodeSupport.h"
#include "GuardedCaller.h"
#include "WeaveTestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace weavetest;
using harness::Page;
using harness::PrintMode;
using harness::WeaveJob;

namespace {

void ClearRows(Page& page, int from, int to) {
    for (auto& plane : page.planes)
        std::fill(plane.begin() + long(from) * page.rowBytes, plane.begin() + long(to) * page.rowBytes, 0);
}

// Feeds the page in random blocks, skipping some stretches (the engine
// fills them blank) and letting some blocks run with emitting off.
void FeedRandomly(WeaveJob& job, Page& page, std::mt19937& rng) {
    std::uniform_int_distribution<int> pct(0, 99);
    int next = 0;
    while (next < page.rows) {
        int n = std::min(page.rows - next, std::uniform_int_distribution<int>(1, 60)(rng));
        if (next > 0 && pct(rng) < 10) {
            int gap = std::min(page.rows - next, std::uniform_int_distribution<int>(1, 30)(rng));
            ClearRows(page, next, next + gap);
            next += gap;
            if (next >= page.rows) break;
            n = std::min(n, page.rows - next);
        }
        int emit = pct(rng) < 25 ? 0 : 1;
        if (GuardedWrite(job, page, next, n, emit) != 1) {
            ASSERT_EQ(0, emit) << "a write with emitting allowed failed, error " << job.State()->error;
            ASSERT_EQ(rz::kErrNoSlot, job.State()->error);
            // Rows before the refused one stay stored (the gap fill too).
            int from = std::max(next, job.State()->lastRow + 1);
            if (from < next + n) {
                ASSERT_EQ(1, GuardedWrite(job, page, from, next + n - from, 1));
            }
        }
        next += n;
    }
}

struct RoundTrip : ::testing::TestWithParam<const char*> {
    WeaveJob job;
    void SetUp() override { ASSERT_TRUE(LinkEngine(job)); }
};

TEST_P(RoundTrip, RandomPagesComeBackExact) {
    const PrintMode& m = *harness::FindMode(GetParam());
    std::mt19937 rng(12345u + unsigned(m.vres) + unsigned(m.flags));
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(testing::Message() << "page " << i);
        Page page = RandomPage(m, rng);
        ASSERT_TRUE(job.Init(m, page.rowBytes, page.rows));
        int top = job.TopOffset();
        job.calls.clear();
        FeedRandomly(job, page, rng);
        if (HasFatalFailure()) return;
        size_t before = job.calls.size();
        ASSERT_EQ(1, job.EndPage(0));
        EXPECT_EQ(before, job.calls.size()) << "an end of page without emitting printed";
        ASSERT_EQ(1, job.EndPage(1)) << "error " << job.State()->error;
        streamdecoder::Report r = DecodeJob(job, m, page, top);
        ASSERT_TRUE(r.exact) << r.error;
    }
    job.End();
}

INSTANTIATE_TEST_SUITE_P(DemoModes, RoundTrip, ::testing::ValuesIn(DemoModeNames()), ModeTestName());

TEST(RoundTripFaults, RefusedBytesAndOutOfOrderRows) {
    WeaveJob job;
    ASSERT_TRUE(LinkEngine(job));
    const PrintMode& m = *harness::FindMode("fine");
    Page page = harness::TestPage(m, 300, 600);
    ASSERT_TRUE(job.Init(m, page.rowBytes, page.rows));
    job.refuseAfter = 40;
    INT_PTR w = job.Write(page, 0, page.rows, 1);
    INT_PTR e = w ? job.EndPage(1) : 0;
    EXPECT_EQ(0, e);
    EXPECT_EQ(rz::kErrOutput, job.State()->error);

    job.refuseAfter = -1;
    ASSERT_TRUE(job.Init(m, page.rowBytes, page.rows));
    ASSERT_EQ(1, job.Write(page, 10, 5, 1));
    EXPECT_EQ(0, job.Write(page, 12, 5, 1));  // rows already written
    EXPECT_EQ(0, job.Write(page, 0, 1, 1));
    // Rows past the page length grow the page.
    ASSERT_EQ(1, job.Write(page, 15, page.rows - 15, 1));
    Page longer = harness::TestPage(m, 300, page.rows + 50);
    EXPECT_EQ(1, job.Write(longer, page.rows, 50, 1));
    EXPECT_GT(job.State()->layoutLength, page.rows);
    ASSERT_EQ(1, job.EndPage(0));
    EXPECT_EQ(0, job.Write(page, page.rows + 60, 1, 1));  // after the end of input
    EXPECT_EQ(1, job.EndPage(1));
}

TEST(RoundTripFaults, NoFreeSlotWithEmittingOff) {
    WeaveJob job;
    ASSERT_TRUE(LinkEngine(job));
    const PrintMode& m = *harness::FindMode("interleave");
    Page page = harness::TestPage(m, 300, 1000);
    ASSERT_TRUE(job.Init(m, page.rowBytes, page.rows));
    job.calls.clear();
    EXPECT_EQ(0, job.Write(page, 0, page.rows, 0));
    EXPECT_EQ(rz::kErrNoSlot, job.State()->error);
    int stored = job.State()->lastRow + 1;
    EXPECT_EQ(job.State()->slotCount, stored + 2);  // two head rows above the page
    for (const auto& c : job.calls) EXPECT_TRUE(c.marker);
    ASSERT_EQ(1, job.Write(page, stored, page.rows - stored, 1));
    ASSERT_EQ(1, job.EndPage(1));
    streamdecoder::Report r = DecodeJob(job, m, page, job.TopOffset());
    EXPECT_TRUE(r.exact) << r.error;
}

}  // namespace
