// The oracle must catch the faults it is there for.
#include "tests/weave/DecodeSupport.h"
#include "tests/weave/CallerSupport.h"

#include <gtest/gtest.h>

using namespace weavetest;

namespace {

// Captures one printed test page, checks that the decoder finds it exact, then damages a fresh
// copy in one way at a time and expects a fault with a text. Calls, geometry and page travel
// together, so a fault can sit in the stream, in what the decoder is told of the head, or in the
// input it compares with.
struct Captured {
    std::vector<streamdecoder::Call> calls;
    streamdecoder::Geometry g;
    streamdecoder::Page page;
};

Captured CaptureTestPage(const char* modeName) {
    harness::WeaveJob job;
    const harness::PrintMode& m = *harness::FindMode(modeName);
    harness::Page page = harness::TestPage(m, 200, 400);
    Captured c;
    // A failed load or set-up leaves the calls empty, which the test's first assertion reports.
    if (!job.Load(BinDir()) || !job.Init(m, page.rowBytes, page.rows)) return c;
    job.Write(page, 0, page.rows, 1);
    job.EndPage(1);
    c.calls = DecoderCalls(job.calls);
    c.g = GeometryOf(m, page, job.TopOffset());
    c.page = {page.rowBytes, page.rows, page.planes};
    return c;
}

size_t FirstRasterRow(const std::vector<streamdecoder::Call>& calls) {
    // Returns the index just past the header. 0 means no header was found, so callers that
    // subtract 1 need a stream that has one.
    for (size_t i = 0; i + 1 < calls.size(); ++i)
        if (calls[i].bytes.size() == 9 && calls[i].bytes[1] == 'i') return i + 1;
    return 0;
}

TEST(StreamDecoder, CatchesFaultsOfTheStream) {
    Captured good = CaptureTestPage("fine");
    ASSERT_FALSE(good.calls.empty());
    ASSERT_TRUE(streamdecoder::Decode(good.calls, good.g, good.page).exact);

    struct Fault {
        const char* what;
        void (*apply)(Captured&);
    };
    const Fault faults[] = {
        {"a changed input dot", [](Captured& c) { c.page.planes[1][c.page.rowBytes * 5 + 3] ^= 0x40; }},
        {"a dropped raster row flag", [](Captured& c) { c.calls[FirstRasterRow(c.calls)].more ^= 1; }},
        {"a header whose row count is off",
         [](Captured& c) { c.calls[FirstRasterRow(c.calls) - 1].bytes[7] += 1; }},
        {"a transfer sent twice",
         [](Captured& c) {
             size_t h = FirstRasterRow(c.calls) - 1;
             // The row count is stored low byte first: 0x2C, 0x01 is 300. The copy spans rows + 1
             // calls, the header and those after it, and goes in right behind the original.
             int rows = c.calls[h].bytes[7] | c.calls[h].bytes[8] << 8;
             std::vector<streamdecoder::Call> copy(c.calls.begin() + long(h), c.calls.begin() + long(h) + rows + 1);
             c.calls.insert(c.calls.begin() + long(h) + rows + 1, copy.begin(), copy.end());
         }},
        {"rows printed before they were written",
         [](Captured& c) {
             for (auto& k : c.calls)
                 if (k.marker) k.writtenTo = 3;
         }},
        {"a carriage return without its flag",
         [](Captured& c) {
             for (auto& k : c.calls)
                 if (k.bytes.size() == 1 && k.bytes[0] == 0x0D) {
                     k.carriageReturn = 0;
                     break;
                 }
         }},
        {"the wrong top offset", [](Captured& c) { c.g.topOffset += 1; }},
        {"the wrong passes per row", [](Captured& c) { c.g.passesPerRow = 1; }},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.what);
        Captured bad = good;
        f.apply(bad);
        streamdecoder::Report r = streamdecoder::Decode(bad.calls, bad.g, bad.page);
        EXPECT_FALSE(r.exact);
        EXPECT_FALSE(r.error.empty());
    }
}

}  // namespace
