// Whole pages through the library, read back by the independent stream
// decoder: every demo mode, random pages, random block splits.
#include "DecodeSupport.h"
#include "WeaveTestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace weavetest;
using harness::Page;
using harness::PrintMode;
using harness::WeaveJob;

namespace {

streamdecoder::Report DecodeJob(const WeaveJob& job, const PrintMode& m, const Page& page, int top) {
    streamdecoder::Page in{page.rowBytes, page.rows, page.planes};
    return streamdecoder::Decode(DecoderCalls(job.calls), GeometryOf(m, page, top), in);
}

// Random dots in random bands of random density, with blank stretches.
Page RandomPage(const PrintMode& m, std::mt19937& rng) {
    Page page;
    page.bpd = (m.flags & 0x80) ? 2 : 1;
    page.rowBytes = std::uniform_int_distribution<int>(4, 40)(rng);
    page.rows = std::uniform_int_distribution<int>(1, 420)(rng);
    page.planes.assign(size_t(harness::ColourCount(m)), std::vector<uint8_t>(size_t(page.rowBytes) * page.rows, 0));
    std::uniform_int_distribution<int> byte(0, 255), pct(0, 99);
    int r = 0;
    while (r < page.rows) {
        int band = std::uniform_int_distribution<int>(1, 120)(rng);
        int density = pct(rng) < 30 ? 0 : pct(rng);
        int left = std::uniform_int_distribution<int>(0, page.rowBytes - 1)(rng);
        for (int y = r; y < std::min(page.rows, r + band); ++y)
            for (auto& plane : page.planes)
                for (int x = left; x < page.rowBytes; ++x)
                    if (pct(rng) < density) plane[size_t(y) * page.rowBytes + x] = uint8_t(byte(rng));
        r += band;
    }
    return page;
}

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
        if (job.Write(page, next, n, emit) != 1) {
            ASSERT_EQ(0, emit) << "a write with emitting allowed failed, error " << job.State()->error;
            ASSERT_EQ(rz::kErrNoSlot, job.State()->error);
            // Rows before the refused one stay stored (the gap fill too).
            int from = std::max(next, job.State()->lastRow + 1);
            if (from < next + n) {
                ASSERT_EQ(1, job.Write(page, from, next + n - from, 1));
            }
        }
        next += n;
    }
}

struct RoundTrip : ::testing::TestWithParam<const char*> {
    WeaveJob job;
    void SetUp() override { ASSERT_TRUE(job.Load(BinDir())); }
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

TEST_P(RoundTrip, TestPageRowByRowAndInOneBlock) {
    const PrintMode& m = *harness::FindMode(GetParam());
    Page page = harness::TestPage(m, 500, 2 * m.vres);
    for (int block : {1, page.rows}) {
        SCOPED_TRACE(block);
        ASSERT_TRUE(job.Init(m, page.rowBytes, page.rows));
        job.calls.clear();
        for (int first = 0; first < page.rows; first += block)
            ASSERT_EQ(1, job.Write(page, first, std::min(block, page.rows - first), 1));
        ASSERT_EQ(1, job.EndPage(1));
        streamdecoder::Report r = DecodeJob(job, m, page, job.TopOffset());
        ASSERT_TRUE(r.exact) << r.error;
        EXPECT_GT(r.passes, 0);
    }
}

TEST_P(RoundTrip, PagesFollowOneAnotherOnOneState) {
    const PrintMode& m = *harness::FindMode(GetParam());
    std::mt19937 rng(99);
    Page first = RandomPage(m, rng);
    Page second = first;
    for (auto& p : second.planes) std::reverse(p.begin(), p.end());
    ASSERT_TRUE(job.Init(m, first.rowBytes, first.rows));
    for (Page* page : {&first, &second}) {
        job.calls.clear();
        ASSERT_EQ(1, job.Write(*page, 0, page->rows, 1));
        ASSERT_EQ(1, job.EndPage(1));
        streamdecoder::Report r = DecodeJob(job, m, *page, job.TopOffset());
        ASSERT_TRUE(r.exact) << r.error;
    }
}

TEST_P(RoundTrip, BlankPageSendsOnlyTheJobStart) {
    const PrintMode& m = *harness::FindMode(GetParam());
    Page page;
    page.bpd = (m.flags & 0x80) ? 2 : 1;
    page.rowBytes = 20;
    page.rows = 300;
    page.planes.assign(size_t(harness::ColourCount(m)), std::vector<uint8_t>(size_t(20) * 300, 0));
    ASSERT_TRUE(job.Init(m, 20, 300));
    job.calls.clear();
    ASSERT_EQ(1, job.Write(page, 0, 300, 1));
    ASSERT_EQ(1, job.EndPage(1));
    std::vector<std::vector<uint8_t>> sent;
    for (const auto& c : job.calls)
        if (!c.marker) sent.push_back(c.bytes);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(Bytes({0x1B, '(', 'D', 4, 0, 0x40, 0x38}), std::vector<uint8_t>(sent[0].begin(), sent[0].begin() + 7));
    for (const auto& b : sent) {
        ASSERT_GE(b.size(), 3u);
        EXPECT_EQ(0x1B, b[0]);
        EXPECT_EQ('(', b[1]);
        EXPECT_TRUE(b[2] == 'D' || b[2] == 'm') << b[2];
    }
}

INSTANTIATE_TEST_SUITE_P(DemoModes, RoundTrip,
                         ::testing::Values("draft", "draft-mono", "interleave", "interleave-2bit", "fine"),
                         [](const auto& info) {
                             std::string s = info.param;
                             for (char& c : s)
                                 if (c == '-') c = '_';
                             return s;
                         });

TEST(RoundTripFaults, RefusedBytesAndOutOfOrderRows) {
    WeaveJob job;
    ASSERT_TRUE(job.Load(BinDir()));
    const PrintMode& m = *harness::FindMode("fine");
    Page page = harness::TestPage(m, 300, 600);
    HeapUse before = Heap();
    ASSERT_TRUE(job.Init(m, page.rowBytes, page.rows));
    job.refuseAfter = 40;
    INT_PTR w = job.Write(page, 0, page.rows, 1);
    INT_PTR e = w ? job.EndPage(1) : 0;
    EXPECT_EQ(0, e);
    EXPECT_EQ(rz::kErrOutput, job.State()->error);
    job.End();
    EXPECT_EQ(before, Heap());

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
    ASSERT_TRUE(job.Load(BinDir()));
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
