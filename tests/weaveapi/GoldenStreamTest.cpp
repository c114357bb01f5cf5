// The command streams of fixed pages, byte for byte, against digests
// recorded from an engine whose streams the decoder round trips had proved,
// before its hot loops were reworked for speed. A change that keeps
// the pages decodable but sends other bytes (other run-length blocks, other
// extents, other call boundaries) shows here and nowhere else.
#include "tests/weave/CallerSupport.h"
#include "harness/WeaveJob.h"

#include <gtest/gtest.h>

#include <inttypes.h>
#include <stdio.h>

using namespace weavetest;
using harness::Coverage;
using harness::Page;
using harness::PrintMode;
using harness::WeaveJob;

namespace {

enum PageKind { kPicture, kEveryDot, kThirtyPercent, kThirtyRows };

struct GoldenCase {
    const char* mode;
    PageKind page;
    int extraFlags;  // 4: mirrored rows
    int hstart;
    uint64_t digest;
};

// FNV-1a over every call: its length, carriage-return flag, more flag and
// bytes.
struct Digest {
    uint64_t h = 0xCBF29CE484222325ull;
    void Add(const uint8_t* p, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            h ^= p[i];
            h *= 0x100000001B3ull;
        }
    }
    template <class T>
    void AddValue(T v) {
        Add(reinterpret_cast<const uint8_t*>(&v), sizeof v);
    }
};

Page MakePage(const PrintMode& m, PageKind kind) {
    const int width = 1000, rows = std::max(m.shortestPage, 3 * m.vres / 2);
    switch (kind) {
    case kPicture: return harness::TestPage(m, width, rows);
    case kEveryDot: return harness::CoveragePage(m, width, rows, Coverage::kEveryDot);
    case kThirtyPercent: return harness::CoveragePage(m, width, rows, Coverage::kThirtyPercent);
    case kThirtyRows: break;
    }
    return harness::CoveragePage(m, width, rows, Coverage::kThirtyRows, 37);
}

const GoldenCase kCases[] = {
    {"draft", kPicture, 0, 0, 0x9BBFB57EBDB83A10ull},
    {"draft", kEveryDot, 0, 0, 0x52B926D763B01E52ull},
    {"draft", kThirtyPercent, 0, 0, 0x0F59441CD173E12Aull},
    {"draft", kThirtyRows, 0, 0, 0xE5422F7C26750E9Cull},
    {"draft-mono", kPicture, 0, 0, 0x6A311E59F3BC6CCEull},
    {"draft-mono", kThirtyPercent, 0, 0, 0x0B9CFA701E158E32ull},
    {"interleave", kPicture, 0, 0, 0x853FBD1576283B83ull},
    {"interleave", kEveryDot, 0, 0, 0x337FD4F3DDD6660Eull},
    {"interleave", kThirtyPercent, 0, 0, 0x5566315E4B773D6Bull},
    {"interleave", kThirtyRows, 0, 0, 0x33B01E92507827F8ull},
    {"interleave-2bit", kPicture, 0, 0, 0xB93FC88118374275ull},
    {"interleave-2bit", kThirtyPercent, 0, 0, 0x758BCE457C3F7A1Dull},
    {"fine", kPicture, 0, 0, 0x815B54B6495B3DD4ull},
    {"fine", kEveryDot, 0, 0, 0xA70AB155ACE3C53Aull},
    {"fine", kThirtyPercent, 0, 0, 0x57D85680C9AF3294ull},
    {"fine", kThirtyRows, 0, 0, 0x331FD01F3C2D6E66ull},
    {"six-band", kPicture, 0, 0, 0xDE0DBA9EC6D1ABB6ull},
    {"six-band", kThirtyPercent, 0, 0, 0xA54059B540884A35ull},
    {"six-band", kThirtyRows, 0, 0, 0x9C5D78950D3E1CB7ull},
    // Mirrored rows and a horizontal start that shifts rows by bits.
    {"draft", kThirtyPercent, 4, 0, 0x9E66E0209C1B42E5ull},
    {"interleave", kThirtyPercent, 4, 0, 0x839F8F93B44F535Full},
    {"fine", kThirtyPercent, 4, 0, 0xD4EA739C490481A0ull},
    {"draft", kThirtyPercent, 0, 3, 0xA24068B8F3E63E85ull},
    {"interleave", kPicture, 0, 5, 0xA678358FDD94B57Full},
    {"fine", kThirtyPercent, 0, 7, 0xB2FBC58E169D11D2ull},
};

TEST(GoldenStreams, FixedPagesSendTheSameBytes) {
    WeaveJob job;
    ASSERT_TRUE(job.Load(BinDir()));
    for (const GoldenCase& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.mode << " page " << c.page << " flags +" << c.extraFlags << " start "
                                        << c.hstart);
        PrintMode m = *harness::FindMode(c.mode);
        m.flags |= c.extraFlags;
        Page page = MakePage(m, c.page);
        ASSERT_TRUE(job.Init(m, page.rowBytes, page.rows, c.hstart));
        job.calls.clear();
        // Blocks of 64 rows, as the rendering module writes a band.
        for (int first = 0; first < page.rows; first += 64)
            ASSERT_EQ(1, job.Write(page, first, std::min(64, page.rows - first), 1));
        ASSERT_EQ(1, job.EndPage(1));
        Digest d;
        size_t sent = 0;
        for (const harness::CapturedCall& call : job.calls) {
            if (call.marker) continue;
            d.AddValue(uint32_t(call.bytes.size()));
            d.AddValue(call.carriageReturn);
            d.AddValue(call.more);
            d.Add(call.bytes.data(), call.bytes.size());
            sent += call.bytes.size();
        }
        EXPECT_GT(sent, 0u);
        char got[32];
        snprintf(got, sizeof got, "0x%016" PRIX64 "ull", d.h);
        EXPECT_EQ(c.digest, d.h) << "digest " << got << " over " << sent << " bytes";
    }
    job.End();
}

}  // namespace
