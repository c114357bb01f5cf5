// Bitmap resources: headers, colour tables and bits checked against the
// resource's size, and a fuzz of random and mutated resources placed
// against a page without access.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "base/DibResource.h"
#include "tests/common/GuardedBuffer.h"

namespace {

// Builds a packed bitmap in memory: a 40-byte header, three 4-byte masks for BI_BITFIELDS, 4-byte
// colours, then the rows. With used left at 0, a depth of up to 8 bits gets its full table, 256
// entries at 8 bits. A negative height keeps its sign in the header but takes as many rows as the
// positive one.
std::vector<BYTE> InfoDib(int width, int height, int bits, DWORD used = 0, DWORD compression = BI_RGB) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bits);
    header.biCompression = compression;
    header.biClrUsed = used;
    size_t colours = used ? used : (bits <= 8 ? 1u << bits : 0);
    size_t table = colours * 4 + (compression == BI_BITFIELDS ? 12 : 0);
    // Rows are padded to 4 bytes: 33 pixels of one bit give (33 + 31) / 32 * 4 = 8 bytes.
    size_t stride = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
    // The size is exact, with no slack at the end, so taking a single byte off makes the bits too
    // short.
    std::vector<BYTE> dib(sizeof header + table + stride * static_cast<size_t>(height < 0 ? -height : height), 0x5A);
    memcpy(dib.data(), &header, sizeof header);
    return dib;
}

// The older header is 12 bytes, keeps its sizes in 16 bits and has 3-byte colours. 16 by 8 at 4
// bits gives 12 + 48 + 8 * 8 = 124 bytes.
std::vector<BYTE> CoreDib(int width, int height, int bits) {
    BITMAPCOREHEADER header{sizeof header, static_cast<WORD>(width), static_cast<WORD>(height), 1,
                            static_cast<WORD>(bits)};
    size_t table = bits <= 8 ? (1u << bits) * 3 : 0;
    size_t stride = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
    std::vector<BYTE> dib(sizeof header + table + stride * height, 0x33);
    memcpy(dib.data(), &header, sizeof header);
    return dib;
}

// Parses a copy of exactly the given length, so that a read past the end hits the guard. The copy
// ends with this call and dib.bits points into it, so callers may use only the numbers in dib
// afterwards.
bool Parse(const std::vector<BYTE>& bytes, DibResource& dib) {
    GuardedBuffer placed(bytes.size());
    // An empty vector may return null from data(), which memcpy must not be given even for a
    // length of 0.
    if (!bytes.empty()) memcpy(placed.data(), bytes.data(), bytes.size());
    bool ok = ParseDib(placed.data(), bytes.size(), dib);
    if (ok) {
        // What the parse hands out lies within the bytes.
        EXPECT_GE(dib.bits, placed.data());
        EXPECT_LE(dib.bits + dib.bitsBytes, placed.data() + bytes.size());
    }
    return ok;
}

// A height of -5 comes back as 5, and depths above 8 bits report no colours. The entry size
// follows the header kind, 4 or 3, even where there is no table.
TEST(DibResource, AcceptsWhatFits) {
    const struct {
        const char* name;
        std::vector<BYTE> bytes;
        int width, height, bits, colours, entryBytes;
    } cases[] = {
        {"256 colours", InfoDib(64, 48, 8), 64, 48, 8, 256, 4},
        {"colours used", InfoDib(10, 3, 8, 7), 10, 3, 8, 7, 4},
        {"one bit", InfoDib(33, 2, 1), 33, 2, 1, 2, 4},
        {"24 bits", InfoDib(5, 5, 24), 5, 5, 24, 0, 4},
        {"top-down", InfoDib(5, -5, 24), 5, 5, 24, 0, 4},
        {"bit fields", InfoDib(4, 4, 32, 0, BI_BITFIELDS), 4, 4, 32, 0, 4},
        {"core header", CoreDib(16, 8, 4), 16, 8, 4, 16, 3},
        {"core 24 bits", CoreDib(16, 8, 24), 16, 8, 24, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DibResource dib;
        ASSERT_TRUE(Parse(c.bytes, dib));
        EXPECT_EQ(dib.width, c.width);
        EXPECT_EQ(dib.height, c.height);
        EXPECT_EQ(dib.bitCount, c.bits);
        EXPECT_EQ(dib.colours, c.colours);
        EXPECT_EQ(dib.entryBytes, c.entryBytes);
    }
}

TEST(DibResource, RefusesWhatDoesNotFit) {
    // Takes the vector by value, so good stays intact from one case to the next. Of value the low
    // bytes are written, 2 for the WORD fields at 12 and 14, 4 for the others.
    auto with = [](std::vector<BYTE> bytes, size_t at, DWORD value, size_t width) {
        memcpy(bytes.data() + at, &value, width);
        return bytes;
    };
    std::vector<BYTE> good = InfoDib(16, 16, 8);
    std::vector<BYTE> shortBits(good.begin(), good.end() - 1);
    // Leaves the header and 25 of the 256 colours.
    std::vector<BYTE> shortTable(good.begin(), good.begin() + 40 + 100);
    std::vector<BYTE> core = CoreDib(16, 8, 8);
    // The colour counts 257 and 17 are one above what 8 and 4 bits can index. The huge width is
    // there for the arithmetic: 0x7FFFFFFF * 8 + 31 wraps to 23 in 32 bits, which would give a
    // stride of 0 and seem to fit.
    const struct {
        const char* name;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"nothing", {}},
        {"three bytes", {40, 0, 0}},
        {"a header longer than the resource", with(good, 0, 5000, 4)},
        {"a header size between core and info", with(good, 0, 20, 4)},
        {"bits cut short", shortBits},
        {"colour table cut short", shortTable},
        {"more than 256 colours", with(good, 32, 257, 4)},
        {"more colours than the bit count holds", with(InfoDib(8, 8, 4, 16), 32, 17, 4)},
        {"width 0", with(good, 4, 0, 4)},
        {"negative width", with(good, 4, static_cast<DWORD>(-16), 4)},
        {"height 0", with(good, 8, 0, 4)},
        {"huge width", with(good, 4, 0x7FFFFFFF, 4)},
        {"two planes", with(good, 12, 2, 2)},
        {"bit count 7", with(good, 14, 7, 2)},
        {"run-length coded", with(good, 16, BI_RLE8, 4)},
        {"bit fields on 8 bits", with(good, 16, BI_BITFIELDS, 4)},
        {"core header cut", std::vector<BYTE>(core.begin(), core.begin() + 10)},
        {"core 32 bits", CoreDib(4, 4, 32)},
        {"core bits cut short", std::vector<BYTE>(core.begin(), core.end() - 4)},
    };
    for (const auto& c : cases) {
        DibResource dib;
        EXPECT_FALSE(Parse(c.bytes, dib)) << c.name;
    }
    DibResource dib;
    // A null pointer is refused whatever size comes with it. Resource numbers have 16 bits, so 0
    // and 0x10000 lie just outside the range at either end.
    EXPECT_FALSE(ParseDib(nullptr, 100, dib));
    EXPECT_FALSE(LoadDibResource(nullptr, 1, dib));
    EXPECT_FALSE(LoadDibResource(GetModuleHandleW(nullptr), 0, dib));
    EXPECT_FALSE(LoadDibResource(GetModuleHandleW(nullptr), 0x10000, dib));
}

TEST(DibResourceFuzz, RandomAndMutatedResourcesStayWithinTheirBytes) {
    // A fixed seed repeats the same sequence in each run, so a failing round can be reproduced.
    std::mt19937 random(20261214);
    const std::vector<BYTE> seeds[] = {InfoDib(17, 9, 8), InfoDib(3, 3, 1), InfoDib(7, -4, 24), CoreDib(9, 9, 4),
                                       InfoDib(4, 4, 32, 0, BI_BITFIELDS), InfoDib(6, 2, 4, 5)};
    int accepted = 0;
    for (int round = 0; round < 8000; ++round) {
        std::vector<BYTE> bytes;
        if (round % 4 == 0) {
            bytes.resize(random() % 200);
            for (BYTE& b : bytes) b = static_cast<BYTE>(random());
            // Four random bytes hardly ever form a known header size. Writing 40 or 12 into about
            // half of these takes them on to the later checks.
            if (bytes.size() >= 4 && random() % 2) {
                DWORD size = random() % 2 ? 40 : 12;
                memcpy(bytes.data(), &size, 4);
            }
        } else {
            bytes = seeds[random() % std::size(seeds)];
            for (int edits = 1 + random() % 4; edits > 0; --edits) {
                switch (random() % 3) {
                    // Aims at the header and what follows it closely; the smaller bound applies
                    // once a cut has left fewer than 48 bytes.
                    case 0: bytes[random() % std::min<size_t>(bytes.size(), 48)] = static_cast<BYTE>(random()); break;
                    case 1: bytes.resize(random() % (bytes.size() + 1)); break;
                    default: bytes[random() % bytes.size()] ^= static_cast<BYTE>(1u << (random() % 8)); break;
                }
                // This leaves the edit loop: another edit of an empty vector would divide by zero
                // in the modulo.
                if (bytes.empty()) break;
            }
        }
        DibResource dib;
        if (Parse(bytes, dib)) ++accepted;
    }
    // Either answer is fine for a single round, but if none were accepted the bounds checks in
    // Parse would never have run.
    EXPECT_GT(accepted, 0);
}

}  // namespace
