// Whole pages through QZRZAP as the rendering module sends them, read back
// by the independent stream decoder.
#include "tests/weave/CallerSupport.h"
#include "tests/weave/DecodeSupport.h"

#include <gtest/gtest.h>

using namespace weavetest;
using harness::Page;
using harness::PrintMode;
using harness::WeaveJob;

namespace {

// Drives whole jobs for the demo modes and compares what comes out with the page that went in.
// SetUp loads the module; a test then calls Init, Write for the rows and EndPage, in that order,
// and DecodeJob reads the sends recorded in job.calls against the page. The RoundTrip tests empty
// that record after Init and before each page, so that it holds one page's sends alone.
struct RoundTrip : ::testing::TestWithParam<const char*> {
    WeaveJob job;
    void SetUp() override { ASSERT_TRUE(job.Load(BinDir())); }
};

TEST_P(RoundTrip, TestPageRowByRowAndInOneBlock) {
    const PrintMode& m = *harness::FindMode(GetParam());
    Page page = harness::TestPage(m, 500, 2 * m.vres);
    // Init runs again for each block size, so the whole-page run does not build on what the
    // row-by-row run left behind.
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
    // Reversing a plane's bytes turns the rows upside down and each row back to front: byte 0 ends
    // up last. This can move ink into rows that have to be blank, hence the clearing afterwards.
    for (auto& p : second.planes) std::reverse(p.begin(), p.end());
    ClearUnprintedRows(second, m);
    // Init runs once for both pages: anything the first page wrongly leaves in the state can then
    // show up when the second is decoded.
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
    // Each send has to open with ESC ( D or ESC ( m; one that opens with any other command fails
    // the test.
    for (const auto& b : sent) {
        ASSERT_GE(b.size(), 3u);
        EXPECT_EQ(0x1B, b[0]);
        EXPECT_EQ('(', b[1]);
        EXPECT_TRUE(b[2] == 'D' || b[2] == 'm') << b[2];
    }
}

INSTANTIATE_TEST_SUITE_P(DemoModes, RoundTrip, ::testing::ValuesIn(DemoModeNames()), ModeTestName());

TEST(RoundTripFaults, RefusedBytesFailThePageAndLeaveNoMemoryBehind) {
    WeaveJob job;
    ASSERT_TRUE(job.Load(BinDir()));
    const PrintMode& m = *harness::FindMode("fine");
    Page page = harness::TestPage(m, 300, 600);
    // Load stays outside the measured stretch and End inside it: what loading allocates does not
    // count, while what the job takes has to be given back.
    EXPECT_TRUE(LeavesHeapAsItWas([&] {
        ASSERT_TRUE(job.Init(m, page.rowBytes, page.rows));
        job.refuseAfter = 40;
        job.sentCalls = 0;
        INT_PTR w = job.Write(page, 0, page.rows, 1);
        // The refusal may surface in Write or not until EndPage. After a failed Write the page is
        // not ended and e is 0 as well, so one check covers both.
        INT_PTR e = w ? job.EndPage(1) : 0;
        EXPECT_EQ(0, e);
        job.End();
    }));
}

// A blank gap that runs past the page's end: the page grows for the gap's
// rows as for the block after it, and the gap prints blank like any row.
TEST(RoundTripFaults, BlankGapAcrossThePageEnd) {
    for (const PrintMode& m : harness::DemoModes()) {
        for (bool extended : {false, true}) {
            SCOPED_TRACE(testing::Message() << m.name << (extended ? " with a longer layout" : ""));
            WeaveJob job;
            ASSERT_TRUE(job.Load(BinDir()));
            const int end = 300;  // the page as laid out
            // 360 rows, of which 290 to 329 are blanked and not sent: the first Write ends with
            // row 289, the second starts at row 330, and the gap between them crosses row 300.
            Page page = harness::TestPage(m, 200, end + 60);
            for (auto& plane : page.planes)
                std::fill(plane.begin() + long(end - 10) * page.rowBytes, plane.begin() + long(end + 30) * page.rowBytes,
                          0);
            RzLayout0 longer{end, -1};
            RzPageLayout layout{0, &longer};
            // In the extended run Init is told 250 rows while the layout carries 300; otherwise
            // Init gets the 300 itself.
            ASSERT_TRUE(job.Init(m, page.rowBytes, extended ? end - 50 : end, 0, extended ? &layout : nullptr));
            ASSERT_EQ(1, job.Write(page, 0, end - 10, 1));
            ASSERT_EQ(1, job.Write(page, end + 30, 30, 1));
            ASSERT_EQ(1, job.EndPage(1));
            streamdecoder::Report r = DecodeJob(job, m, page, job.TopOffset());
            EXPECT_TRUE(r.exact) << r.error;
        }
    }
}

}  // namespace
