// Row storage, run-length coding and dot repacking.
#include "WeaveTestSupport.h"
#include "weave/RzBytes.h"

#include <gtest/gtest.h>

#include <random>

using namespace weavetest;

namespace {

struct RleCase {
    int param;
    std::vector<uint8_t> in, out;
};

std::vector<uint8_t> Repeat(int n, int v) { return std::vector<uint8_t>(size_t(n), uint8_t(v)); }

std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> v;
    for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
}

// The 32-byte forms allowed or not while it lives.
struct WideVectorsAs {
    explicit WideVectorsAs(bool allowed) { rz::WideVectorsAllowed() = allowed; }
    ~WideVectorsAs() { rz::WideVectorsAllowed() = true; }
};

TEST(RunLength, BlocksAsThePrinterReadsThem) {
    std::vector<uint8_t> ramp;
    for (int i = 0; i < 130; ++i) ramp.push_back(uint8_t(i));
    const std::vector<RleCase> cases = {
        {-3, Bytes({5, 5, 5, 5, 7}), Bytes({0xFD, 5, 0, 7})},
        {-3, Bytes({1, 2, 3}), Bytes({2, 1, 2, 3})},
        {-3, Bytes({1, 2}), Bytes({1, 1, 2})},
        {-3, Bytes({1, 1, 2, 2, 2}), Bytes({1, 1, 1, 0xFE, 2})},
        // A run of 130: one repeat of 128, then the two left form a literal.
        {-3, Repeat(130, 9), Bytes({0x81, 9, 1, 9, 9})},
        // Literals stop at 127 bytes; the rest starts the next block.
        {-3, ramp, Cat({Bytes({126}), std::vector<uint8_t>(ramp.begin(), ramp.begin() + 127), Bytes({2, 127, 128, 129})})},
        // A positive parameter starts a literal with that many bytes.
        {3, Bytes({1, 4, 4, 4, 4}), Bytes({4, 1, 4, 4, 4, 4})},
        {3, Bytes({1, 2, 3, 7, 7, 7, 7}), Bytes({2, 1, 2, 3, 0xFD, 7})},
        {-3, {}, {}},
    };
    for (const RleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "case of " << c.in.size() << " bytes, param " << c.param);
        std::vector<uint8_t> out(c.in.size() * 2 + 8);
        int n = rz::RunLength(c.param, c.in.data(), int(c.in.size()), out.data());
        out.resize(size_t(n));
        EXPECT_EQ(c.out, out);
        EXPECT_EQ(n, rz::RunLength(c.param, c.in.data(), int(c.in.size()), nullptr));
    }
}

// The coding rules read one run at a time, as the printer's manual puts them.
std::vector<uint8_t> ReferenceRunLength(int param, const std::vector<uint8_t>& in) {
    int n = int(in.size()), m = param < 0 ? -param : param, i = 0;
    std::vector<uint8_t> out;
    auto runAt = [&](int at) {
        int r = 1;
        while (at + r < n && r < 128 && in[size_t(at + r)] == in[size_t(at)]) ++r;
        return r;
    };
    auto literal = [&](int from, int len) {
        out.push_back(uint8_t(len - 1));
        out.insert(out.end(), in.begin() + from, in.begin() + from + len);
    };
    while (i < n) {
        if (n - i < m) {
            literal(i, n - i);
            break;
        }
        int run = runAt(i);
        if (run >= m) {
            out.push_back(uint8_t(1 - run));
            out.push_back(in[size_t(i)]);
            i += run;
            continue;
        }
        int from = i, len = param <= 0 ? run : std::min(m, n - i);
        i += len;
        while (i < n && len < 127) {
            int r = runAt(i);
            if (r >= m) break;
            int take = std::min(r, 127 - len);
            len += take;
            i += take;
            if (take < r) break;
        }
        literal(from, len);
    }
    return out;
}

// States whose tables give each run-length parameter (item 0): the coder
// writes into the state's own compression buffer, which ends where a page
// without access begins.
struct CodingFixture : ::testing::Test {
    ChangedTables changed;
    void SetUp() override { ASSERT_TRUE(changed.Load()); }
    RzState* StateFor(int param, int rowBytes) {
        changed.tables.Table(1001).at(1) = int16_t(param);
        if (!changed.Use() || !changed.job.Init(*harness::FindMode("interleave"), rowBytes, 500)) return nullptr;
        return changed.job.State();
    }
};

TEST_F(CodingFixture, MatchesTheRunByRunRulesForEveryParameter) {
    std::mt19937 rng(7);
    for (int param = -5; param <= 5; ++param) {
        SCOPED_TRACE(testing::Message() << "param " << param);
        RzState* s = StateFor(param, 700);
        ASSERT_NE(nullptr, s);
        for (int round = 0; round < 300; ++round) {
            int n = std::uniform_int_distribution<int>(0, 700)(rng);
            int alphabet = std::uniform_int_distribution<int>(1, 256)(rng);
            // Some rows repeat their last byte often: runs past a block's length.
            int repeating = round % 3 == 0 ? std::uniform_int_distribution<int>(50, 99)(rng) : 0;
            std::vector<uint8_t> in(static_cast<size_t>(n));
            for (size_t k = 0; k < in.size(); ++k)
                in[k] = k > 0 && std::uniform_int_distribution<int>(0, 99)(rng) < repeating
                            ? in[k - 1]
                            : uint8_t(std::uniform_int_distribution<int>(0, alphabet - 1)(rng));
            int len = rz::RunLength(param, in.data(), n, nullptr);
            ASSERT_LE(len, s->compBufferSize) << "round " << round;
            ASSERT_EQ(len, rz::RunLength(param, in.data(), n, s->compBuffer));
            const std::vector<uint8_t> reference = ReferenceRunLength(param, in);
            ASSERT_EQ(reference, std::vector<uint8_t>(s->compBuffer, s->compBuffer + len)) << "round " << round;
            // With room around both buffers literals are copied whole; bytes
            // past the input that continue its last run change nothing.
            std::vector<uint8_t> padded(in);
            padded.resize(size_t(n) + 128, n ? in.back() : 0);
            ASSERT_EQ(len, rz::RunLength(param, padded.data(), n, s->compBuffer, n + 128, s->compBufferSize));
            ASSERT_EQ(reference, std::vector<uint8_t>(s->compBuffer, s->compBuffer + len)) << "round " << round;
            // The same with the row's repeat map, as the repacking gives it.
            std::vector<uint64_t> repeats(size_t(rz::RepeatMapWords(n)), 0);
            for (int p = 1; p < n; ++p)
                if (in[size_t(p)] == in[size_t(p - 1)]) repeats[size_t(p / 64)] |= 1ull << (p % 64);
            ASSERT_EQ(len, rz::RunLength(param, padded.data(), n, s->compBuffer, n + 128, s->compBufferSize,
                                         repeats.data()));
            ASSERT_EQ(reference, std::vector<uint8_t>(s->compBuffer, s->compBuffer + len)) << "round " << round;
        }
    }
}

// Rows longer than the stretch the coder maps at once, with and without the
// repeat map and room around the buffers.
TEST(RunLength, LongRowsMatchTheRunByRunRules) {
    std::mt19937 rng(11);
    for (int param : {-3, -2, 3, -5}) {
        for (int round = 0; round < 4; ++round) {
            int n = std::uniform_int_distribution<int>(9000, 30000)(rng);
            std::vector<uint8_t> in(size_t(n) + 128);
            for (int k = 0; k < n; ++k) {
                int stretch = (k / 3000) % 3;  // random, sparse and long runs
                in[size_t(k)] = stretch == 0   ? uint8_t(rng())
                                : stretch == 1 ? ((rng() % 4) ? 0 : uint8_t(rng()))
                                : (k > 0 && rng() % 200) ? in[size_t(k - 1)] : uint8_t(rng());
            }
            std::vector<uint8_t> exact(in.begin(), in.begin() + n);
            const std::vector<uint8_t> reference = ReferenceRunLength(param, exact);
            std::vector<uint64_t> repeats(size_t(rz::RepeatMapWords(n)), 0);
            for (int p = 1; p < n; ++p)
                if (in[size_t(p)] == in[size_t(p - 1)]) repeats[size_t(p / 64)] |= 1ull << (p % 64);
            std::vector<uint8_t> out(size_t(n) * 2 + 256);
            int len = rz::RunLength(param, exact.data(), n, out.data());
            ASSERT_EQ(reference, std::vector<uint8_t>(out.begin(), out.begin() + len)) << param << " " << n;
            for (bool wide : {true, false}) {
                WideVectorsAs form(wide);
                len = rz::RunLength(param, in.data(), n, out.data(), n + 128, int(out.size()), repeats.data());
                ASSERT_EQ(reference, std::vector<uint8_t>(out.begin(), out.begin() + len))
                    << param << " " << n << " wide " << wide;
            }
        }
    }
}

// Copies of rows and literal blocks, in the form a build without vector
// instructions uses for every length and this one for the short ones.
TEST(RowCopies, CopyEveryByteOfAnyLength) {
    std::mt19937 rng(5);
    for (int n = 0; n <= 200; ++n) {
        std::vector<uint8_t> from(static_cast<size_t>(n)), to(size_t(n) + 16, 0xEE), wide(size_t(n) + 16, 0xEE);
        for (auto& b : from) b = uint8_t(rng());
        rz::CopyWords(to.data(), from.data(), n);
        rz::CopyBytes(wide.data(), from.data(), n);
        ASSERT_EQ(from, std::vector<uint8_t>(to.begin(), to.begin() + n)) << n;
        ASSERT_EQ(from, std::vector<uint8_t>(wide.begin(), wide.begin() + n)) << n;
        for (int k = n; k < n + 16; ++k) ASSERT_EQ(0xEE, to[size_t(k)]) << n;
        for (int k = n; k < n + 16; ++k) ASSERT_EQ(0xEE, wide[size_t(k)]) << n;
    }
}

// The first and last bytes with dots, wherever a row holds them and
// however long it is.
TEST(RowCopies, FindTheFirstAndLastDots) {
    for (int n = 0; n <= 200; ++n) {
        for (int dot : {-1, 0, 1, 7, 8, 15, 16, 63, 64, 65, 127, 128, 150, 199}) {
            if (dot >= n) continue;
            std::vector<uint8_t> row(static_cast<size_t>(n), 0);
            if (dot >= 0) row[size_t(dot)] = 0x40;
            int last = dot;
            if (dot >= 0 && dot + 3 < n) row[size_t(last = dot + 3)] = 0x01;
            SCOPED_TRACE(testing::Message() << n << " bytes, dot at " << dot);
            EXPECT_EQ(dot < 0 ? n : dot, rz::FirstDot(row.data(), 0, n));
            EXPECT_EQ(dot < 0 ? -1 : last, rz::LastDot(row.data(), 0, n));
            if (dot >= 0) {
                // Parts of the row: before the first dot, and after it.
                EXPECT_EQ(dot, rz::FirstDot(row.data(), 0, dot));
                EXPECT_EQ(-1, rz::LastDot(row.data(), 0, dot));
                EXPECT_EQ(last > dot ? last : n, rz::FirstDot(row.data(), dot + 1, n));
                EXPECT_EQ(last > dot ? last : dot, rz::LastDot(row.data(), dot + 1, n));
            }
        }
    }
}

// Rows that code to the most bytes: every byte unlike its neighbours (one
// block per byte when a run of one is a repeat), a byte then a pair (a
// literal and a repeat per three bytes), a byte then three alike.
TEST_F(CodingFixture, WorstRowsFitTheCompressionBuffer) {
    for (int param = -4; param <= 4; ++param) {
        SCOPED_TRACE(testing::Message() << "param " << param);
        RzState* s = StateFor(param, 1000);
        ASSERT_NE(nullptr, s);
        const int n = s->width;  // no transfer row is wider
        for (int pattern = 0; pattern < 3; ++pattern) {
            std::vector<uint8_t> in(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) {
                int period = pattern + 2;
                in[size_t(i)] = pattern == 0 ? uint8_t(i & 1) : uint8_t(i % period == 0 ? 0x11 : 0x22 + (i / period) % 2);
            }
            int len = rz::RunLength(param, in.data(), n, nullptr);
            EXPECT_LE(len, s->compBufferSize) << "pattern " << pattern;
            if (len <= s->compBufferSize) {
                EXPECT_EQ(len, rz::RunLength(param, in.data(), n, s->compBuffer));
                // With the repeat map and room past the input, as a pass
                // codes a repacked row: whole copies stay in the buffer.
                const std::vector<uint8_t> plain(s->compBuffer, s->compBuffer + len);
                std::vector<uint64_t> repeats(size_t(rz::RepeatMapWords(n)), 0);
                for (int p = 1; p < n; ++p)
                    if (in[size_t(p)] == in[size_t(p - 1)]) repeats[size_t(p / 64)] |= 1ull << (p % 64);
                in.resize(size_t(n) + 128);
                EXPECT_EQ(len, rz::RunLength(param, in.data(), n, s->compBuffer, n + 128, s->compBufferSize,
                                             repeats.data()));
                EXPECT_EQ(plain, std::vector<uint8_t>(s->compBuffer, s->compBuffer + len)) << "pattern " << pattern;
            }
        }
    }
}

// Two pass groups of one nozzle group each: every row is printed whole in
// one pass, with a dot step of 2 it goes out coded at its full width, and
// the worst rows reach the compression buffer whole.
TEST_F(CodingFixture, CodedPagesOfEveryParameterStayInTheirBuffer) {
    const harness::PrintMode& draft = *harness::FindMode("draft");
    changed.tables.RowWord(1, 237, 11) = 2;
    harness::Page page;
    page.bpd = 2;
    page.rowBytes = 300;
    page.rows = 200;
    page.planes.assign(4, std::vector<uint8_t>(size_t(page.rowBytes) * page.rows));
    for (auto& plane : page.planes)
        for (size_t i = 0; i < plane.size(); ++i) plane[i] = uint8_t(1 + i % 2);
    for (int param = -3; param <= 3; ++param) {
        SCOPED_TRACE(testing::Message() << "param " << param);
        changed.tables.Table(1001).at(1) = int16_t(param);
        ASSERT_TRUE(changed.Use());
        harness::WeaveJob& job = changed.job;
        ASSERT_TRUE(job.Init(draft, page.rowBytes, page.rows));
        job.keepCalls = false;
        ASSERT_EQ(1, job.Write(page, 0, page.rows, 1));
        EXPECT_EQ(1, job.EndPage(1));
    }
}

struct EngineFixture : ::testing::Test {
    harness::WeaveJob job;
    void SetUp() override { ASSERT_TRUE(LinkEngine(job)); }
    RzState* Init(const char* mode, int extraFlags = 0, int rowBytes = 64, int rows = 500) {
        harness::PrintMode m = *harness::FindMode(mode);
        m.flags |= extraFlags;
        if (!job.Init(m, rowBytes, rows)) return nullptr;
        return job.State();
    }
};

struct RepackCase {
    const char* mode;
    uint16_t mask;
    std::vector<uint8_t> in, out;
};

TEST_F(EngineFixture, RepackingKeepsTheColumnsOfTheMask) {
    const std::vector<RepackCase> cases = {
        // Two passes, dot step 2, one bit per dot: 0xAAAA keeps the even
        // columns, two source bytes make one.
        {"interleave", 0xAAAA, Bytes({0xAA, 0xAA, 0xFF, 0x00, 0x80, 0x01}), Bytes({0xFF, 0xF0, 0x80})},
        {"interleave", 0x5555, Bytes({0xAA, 0x55, 0x0F, 0xF0, 0x01, 0x80}), Bytes({0x0F, 0x3C, 0x10})},
        {"interleave", 0xAAAA, Bytes({0xAA, 0xAA, 0xC0}), Bytes({0xFF, 0x80})},
        // Two bits per dot: 0xCCCC keeps dots 0 and 2 of each byte.
        {"interleave-2bit", 0xCCCC, Bytes({0xE4, 0x1B}), Bytes({0xD2})},
        {"interleave-2bit", 0x3333, Bytes({0xE4, 0x1B}), Bytes({0x87})},
    };
    for (const RepackCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " mask " << std::hex << c.mask);
        RzState* s = Init(c.mode);
        ASSERT_NE(nullptr, s);
        std::vector<uint8_t> out(c.in.size() + 4);
        int n = rz::Repack(s, s->head[2], c.mask, c.in.data(), int(c.in.size()), out.data());
        ASSERT_GE(n, 0);
        out.resize(size_t(n));
        EXPECT_EQ(c.out, out);
    }
    RzState* s = Init("interleave");
    uint8_t in[2] = {1, 2}, out[4];
    EXPECT_EQ(-1, rz::Repack(s, s->head[2], 0x1234, in, 2, out));
}

struct FourPhaseCase {
    int step;
    uint16_t mask;
    std::vector<uint8_t> in, out;
};

TEST_F(EngineFixture, RepackingAtFourPassesPerRow) {
    const std::vector<FourPhaseCase> cases = {
        // Dot step 1: the mask's columns stay where they are.
        {1, 0x1111, Bytes({0xFF, 0x0F}), Bytes({0x11, 0x01})},
        // Dot step 2: columns 2 and 6 of each byte, two bytes per output byte.
        {2, 0x2222, Bytes({0xFF, 0xFF}), Bytes({0x55})},
        {2, 0x2222, Bytes({0x20, 0x02, 0x20}), Bytes({0x41, 0x40})},
        // Dot step 4: columns 0 and 4, four bytes per output byte.
        {4, 0x8888, Bytes({0x88, 0x80, 0x08, 0x00}), Bytes({0xE4})},
    };
    for (const FourPhaseCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step);
        RzState* s = nullptr;
        ASSERT_TRUE(rz::BuildState(&s, 1, 720, 360, 0, 0x10, 0, 64, 500, &job.client, nullptr));
        for (rz::Head& h : s->head) h = rz::Head{};
        s->head[2].g[0] = 8;
        s->head[2].g[1] = 24;
        s->head[2].groups = 4;
        s->head[2].step = c.step;
        ASSERT_TRUE(rz::BuildColumnTables(s));
        std::vector<uint8_t> out(c.in.size() + 4);
        int n = rz::Repack(s, s->head[2], c.mask, c.in.data(), int(c.in.size()), out.data());
        rz::FreeState(s);
        ASSERT_GE(n, 0);
        out.resize(size_t(n));
        EXPECT_EQ(c.out, out);
    }
}

// Rows of every length through the sixteen-at-once lookups give the bytes
// the tables give one at a time, tails included.
TEST_F(EngineFixture, RepackingLongRowsMatchesTheTablesByteByByte) {
    struct Form {
        const char* mode;
        int step;  // 0: the mode's own head
    };
    const Form forms[] = {{"interleave", 0}, {"interleave-2bit", 0}, {"fine", 0}, {"interleave", 1}};
    std::mt19937 rng(7);
    for (const Form& f : forms) {
        SCOPED_TRACE(testing::Message() << f.mode << " step " << f.step);
        RzState* s = nullptr;
        const harness::PrintMode& m = *harness::FindMode(f.mode);
        ASSERT_TRUE(rz::BuildState(&s, 1, m.hres, m.vres, 0, m.flags, 0, 64, 500, &job.client, nullptr));
        if (f.step) {
            for (rz::Head& h : s->head) h = rz::Head{};
            s->head[2].g[0] = 8;
            s->head[2].g[1] = 8;
            s->head[2].groups = 2;
            s->head[2].step = f.step;
        }
        ASSERT_TRUE(rz::BuildColumnTables(s));
        rz::Head oneByOne = s->head[2];
        for (auto& set : oneByOne.nibbles)
            for (auto& phase : set)
                for (auto& table : phase) table = nullptr;
        EXPECT_NE(nullptr, s->head[2].nibbles[0][0][0]) << "the demo tables split by halves";
        // Every length to 100, and lengths about the whole words of the
        // repeat map, which the vector paths gather before storing them.
        std::vector<int> lengths;
        for (int n = 0; n <= 100; ++n) lengths.push_back(n);
        for (int n : {127, 128, 129, 191, 192, 255, 256, 257, 300, 383, 384, 385}) lengths.push_back(n);
        for (uint16_t mask : {0x5555, 0xAAAA, 0x3333, 0xCCCC}) {
            for (int n : lengths) {
                std::vector<uint8_t> in(static_cast<size_t>(n), 0);
                // Every other length from two byte values, for repeats.
                for (auto& b : in) b = n % 2 ? uint8_t(rng()) : (rng() & 1) ? 0xFF : 0x00;
                std::vector<uint8_t> fast(size_t(n) + 4, 0xEE), slow(size_t(n) + 4, 0xEE);
                int a = rz::Repack(s, s->head[2], mask, in.data(), n, fast.data());
                int b = rz::Repack(s, oneByOne, mask, in.data(), n, slow.data());
                ASSERT_EQ(b, a) << "length " << n << " mask " << mask;
                ASSERT_EQ(slow, fast) << "length " << n << " mask " << mask;
                // The repeat map written beside the row, over a map of a
                // longer row: every bit of it, and the clear words past it;
                // by the tables alone and by vectors of 32 and 16 bytes.
                for (bool wide : {true, false}) {
                    WideVectorsAs form(wide);
                    for (const rz::Head* h : {&s->head[2], &oneByOne}) {
                        std::vector<uint64_t> repeats(size_t(rz::RepeatMapWords(n)), ~0ull);
                        std::vector<uint8_t> mapped(size_t(n) + 4, 0xEE);
                        ASSERT_EQ(a, rz::Repack(s, *h, mask, in.data(), n, mapped.data(), repeats.data()));
                        ASSERT_EQ(slow, mapped);
                        for (int p = 0; p < 64 * rz::RepeatMapWords(a); ++p) {
                            bool repeated = p > 0 && p < a && mapped[size_t(p)] == mapped[size_t(p - 1)];
                            ASSERT_EQ(repeated, ((repeats[size_t(p / 64)] >> (p % 64)) & 1) != 0)
                                << "length " << n << " mask " << mask << " byte " << p << " wide " << wide;
                        }
                    }
                }
            }
        }
        rz::FreeState(s);
    }
}

TEST_F(EngineFixture, MirroredStorageReversesTheRow) {
    RzState* s = Init("interleave", 4);
    ASSERT_NE(nullptr, s);
    s->rightPad = 0;
    s->baseShift = s->bitShift = 0;
    BYTE row = 0x01;
    RzShortBlock block{};
    for (int p = 0; p < 4; ++p) block.planes[p] = &row;
    block.rowBytes = 1;
    block.rowCount = 1;
    ASSERT_EQ(1, job.write(s, &block, 0, 1, 0));
    int sl = rz::SlotFor(s, 0);
    ASSERT_GE(sl, 0);
    const rz::Slot& slot = s->slots[sl];
    int W = s->width;
    EXPECT_EQ(0x80, slot.buffer[W - 1]);
    for (int i = 0; i < W - 1; ++i) ASSERT_EQ(0, slot.buffer[i]) << i;
    EXPECT_EQ(W - 1, slot.lead[0]);
    EXPECT_EQ(0, slot.trail[0]);
}

TEST_F(EngineFixture, ForwardStorageCountsZerosAndRefusesWideRows) {
    RzState* s = Init("interleave", 0, 16);
    ASSERT_NE(nullptr, s);
    BYTE row[16] = {};
    row[3] = 0x10;
    row[9] = 0x01;
    RzShortBlock block{};
    block.planes[0] = row;
    block.leftOffset = 2;
    block.rowBytes = 16;
    block.rowCount = 1;
    ASSERT_EQ(1, job.write(s, &block, 0, 1, 0));
    const rz::Slot& slot = s->slots[rz::SlotFor(s, 0)];
    int W = s->width;
    // Caller plane 0 (cyan) is engine plane 1; black has no pointer.
    EXPECT_EQ(5, slot.lead[1]);
    EXPECT_EQ(W - 12, slot.trail[1]);
    EXPECT_EQ(0, slot.blank[1]);
    EXPECT_EQ(1, slot.blank[0]);
    EXPECT_EQ(W, slot.lead[0]);
    block.firstRow = 1;
    block.leftOffset = W - 15;
    EXPECT_EQ(0, job.write(s, &block, 0, 1, 0));
    EXPECT_EQ(rz::kErrTooWide, s->error);
}

TEST_F(EngineFixture, GapRowsAreStoredBlank) {
    RzState* s = Init("interleave");
    ASSERT_NE(nullptr, s);
    BYTE row[8] = {0xFF, 0xFF};
    RzShortBlock block{};
    for (int p = 0; p < 4; ++p) block.planes[p] = row;
    block.rowBytes = 8;
    block.rowCount = 1;
    ASSERT_EQ(1, job.write(s, &block, 0, 1, 0));
    block.firstRow = 5;
    ASSERT_EQ(1, job.write(s, &block, 0, 1, 0));
    EXPECT_EQ(5, s->lastRow);
    for (int r = 1; r <= 4; ++r) {
        int sl = rz::SlotFor(s, r);
        ASSERT_GE(sl, 0) << r;
        for (int p = 0; p < 4; ++p) EXPECT_EQ(1, s->slots[sl].blank[p]) << r;
    }
    EXPECT_EQ(0, s->slots[rz::SlotFor(s, 5)].blank[0]);
    // Rows above the option-2 row are stored blank.
    EXPECT_EQ(1, job.setOption(s, 2, 10));
    block.firstRow = 6;
    ASSERT_EQ(1, job.write(s, &block, 0, 1, 0));
    EXPECT_EQ(1, s->slots[rz::SlotFor(s, 6)].blank[0]);
}

}  // namespace
