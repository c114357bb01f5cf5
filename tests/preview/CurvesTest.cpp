/*
 * Pins the curve arithmetic to values worked out by hand: integer logarithms, gamma tables and
 * natural cubic splines. A spline takes two steps: SplineSetup fills one sigma per point, then
 * SplineValue reads the same x, y and sigma arrays, so the three must stay together. When its work
 * memory fails, SplineSetup returns false but leaves a sigma that SplineValue can still use, which
 * then gives straight segments. CountingMemory takes the allocator's place where failure and
 * release are checked.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "TestSupport.h"

namespace {

// The expected values are 5000 × ln of each prime factor, rounded first and added afterwards. For
// 6 that is 3466 + 5493 = 8959. For 256 eight rounded logs add up to 27728, while rounding 5000 ×
// ln 256 once would give 27726, so the order matters.
struct LogCase {
    int32_t n;
    int32_t expected;
};

class IntLogValues : public testing::TestWithParam<LogCase> {};

TEST_P(IntLogValues, SumsThePrimeFactorLogs) { EXPECT_EQ(IntLog(GetParam().n), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Curves, IntLogValues,
                         testing::Values(LogCase{1, 0}, LogCase{2, 3466}, LogCase{6, 8959}, LogCase{509, 31162},
                                         // Repeated factors, a large prime factor, the domain's end.
                                         LogCase{256, 8 * 3466}, LogCase{507, 5493 + 2 * 12825},
                                         LogCase{511, 9730 + 21452}, LogCase{29, 16836}, LogCase{254, 3466 + 24221}));

// Exponents are fixed point with 2048 as one.
TEST(Curves, GammaTableOfExponentOneIsTheIdentity) {
    int32_t table[256];
    BuildGammaTable(2048, table);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(table[i], i) << "at " << i;
}

TEST(Curves, GammaTableOfLevelTwelveBrightensTheMidTones) {
    int32_t table[256];
    // 112 × 2048 / 100 is 2293.76, which integer division cuts to 2293, an exponent of about 1.12.
    // Entry 64 is then 255 × (64 / 255) to that power, about 54.2, so 54 is expected.
    BuildGammaTable(((12 + 100) * 2048) / 100, table);
    EXPECT_EQ(((12 + 100) * 2048) / 100, 2293);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[64], 54);
    EXPECT_EQ(table[128], 118);
    EXPECT_EQ(table[192], 186);
    EXPECT_EQ(table[255], 255);
    for (int i = 1; i < 256; ++i) EXPECT_GE(table[i], table[i - 1]) << "at " << i;
}

// The limits give the exponents 50 × 2048 / 100 = 1024 and 150 × 2048 / 100 = 3072, one half and
// one and a half. As the entries may not fall, the bound on entries 1 to 255 also holds for entry
// 0.
TEST(Curves, GammaTableAtTheLevelLimitsStaysInEightBits) {
    for (int32_t level : {-50, 50}) {
        int32_t table[256];
        BuildGammaTable(((level + 100) * 2048) / 100, table);
        for (int i = 1; i < 256; ++i) {
            EXPECT_GE(table[i], table[i - 1]) << level << " at " << i;
            EXPECT_LE(table[i], 255);
        }
    }
}

struct SplineCase {
    // Becomes the last part of the generated test name, so it needs letters and digits only and
    // must differ from the other cases.
    const char* name;
    std::vector<int32_t> x, y;
};

class SplineThroughPoints : public testing::TestWithParam<SplineCase> {};

TEST_P(SplineThroughPoints, PassesThroughEveryControlPoint) {
    const auto& c = GetParam();
    // Filled with -1 so that the zeros expected at both ends must have been written by
    // SplineSetup.
    std::vector<double> sigma(c.x.size(), -1.0);
    const int n = static_cast<int>(c.x.size());
    ASSERT_TRUE(SplineSetup(c.x.data(), c.y.data(), sigma.data(), n));
    EXPECT_EQ(sigma.front(), 0.0);
    EXPECT_EQ(sigma.back(), 0.0);
    // At t = 0 the cubic leaves y0 + 0.5, which truncates to y0. At t = h it comes to y1 within
    // rounding error, and the added half absorbs that error.
    for (int i = 0; i < n; ++i) EXPECT_EQ(SplineValue(c.x.data(), c.y.data(), sigma.data(), n, c.x[i]), c.y[i]);
}

INSTANTIATE_TEST_SUITE_P(
    Curves, SplineThroughPoints,
    testing::Values(SplineCase{"three", {0, 64, 255}, {0, 75, 255}},
                    SplineCase{"four", {0, 64, 192, 255}, {0, 58, 198, 255}},
                    SplineCase{"five", {0, 64, 128, 192, 255}, {0, 54, 118, 186, 255}},
                    SplineCase{"tenBit", {3, 64, 128, 192, 250}, {16, 300, 540, 800, 1020}},
                    SplineCase{"falling", {0, 100, 255}, {255, 40, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Both segments have slope 1, so the right side of the inner equation is 0 and no bend is left.
TEST(Curves, CollinearPointsGiveAStraightLine) {
    const int32_t x[] = {0, 64, 255};
    const int32_t y[] = {0, 64, 255};
    double sigma[3];
    ASSERT_TRUE(SplineSetup(x, y, sigma, 3));
    EXPECT_EQ(SplineValue(x, y, sigma, 3, 128), 128);
    for (int32_t a = 0; a <= 255; ++a) EXPECT_EQ(SplineValue(x, y, sigma, 3, a), a);
}

TEST(Curves, KnownCurveValues) {
    // Natural spline through (0,0), (64,75), (255,255): the one inner
    // equation gives sigma1 = (180/191 - 75/64) / (2 × 255).
    const int32_t x[] = {0, 64, 255};
    const int32_t y[] = {0, 75, 255};
    double sigma[3];
    ASSERT_TRUE(SplineSetup(x, y, sigma, 3));
    EXPECT_DOUBLE_EQ(sigma[1], (180.0 / 191.0 - 75.0 / 64.0) / 510.0);
    // 128 lies at t = 64 in the segment that starts at 64. The cubic adds 66.40 there, and 75 +
    // 66.40 + 0.5 = 141.90 is cut to 141. A straight segment would give 135.
    EXPECT_EQ(SplineValue(x, y, sigma, 3, 128), 141);
    EXPECT_EQ(SplineValue(x, y, sigma, 3, 192), 200);
}

TEST(Curves, FourAndFivePointCurvesBetweenTheirPoints) {
    // The forward and backward passes worked in fractions, then
    // ((y1 - y0) / h - (2 s0 + s1) h + ((s1 - s0) t / h + 3 s0) t) t + y0 + 0.5
    // on the segment of a, truncated.
    const struct {
        // In the sums below, h are the gaps between positions and m the slopes across them. q and
        // r are the pivots and right sides after the forward pass, and l is the factor used to
        // eliminate the previous row.
        const char* name;
        std::vector<int32_t> x, y;
        std::vector<double> sigma;
        std::vector<std::pair<int32_t, int32_t>> values;  // a, curve at a
    } cases[] = {
        // h = 64, 64, 64, 63; m = 54/64, 1, 68/64, 69/63. r1 = 10/64,
        // q1 = 256; l = 1/4: r2 = 4/64 - 10/256 = 3/128, q2 = 240; l = 4/15:
        // r3 = 11/336 - 1/160 = 89/3360, q3 = 254 - 256/15 = 3554/15.
        // s3 = 89/796096, s2 = (3/128 - 64 s3) / 240 = 5185/76425216,
        // s1 = (10/64 - 64 s2) / 256 = 22675/38212608. At 100 (t = 36 from
        // 64): 89.53..., at 160 (t = 32 from 128): 152.22...
        {"five points of the brightness curve",
         {0, 64, 128, 192, 255},
         {0, 54, 118, 186, 255},
         {0.0, 22675.0 / 38212608.0, 5185.0 / 76425216.0, 89.0 / 796096.0, 0.0},
         {{100, 89}, {160, 152}}},
        // h = 64, 128, 63; m = 58/64, 140/128, 57/63. r1 = 3/16, q1 = 384;
        // l = 1/3: r2 = -127/672 - 1/16 = -169/672, q2 = 382 - 128/3 =
        // 1018/3. s2 = -169/228032, s1 = (3/16 - 128 s2) / 384 =
        // 16097/21891072. At 100 (t = 36 from 64): 96.83..., at 224 (t = 32
        // from 192): 228.54...
        {"four points",
         {0, 64, 192, 255},
         {0, 58, 198, 255},
         {0.0, 16097.0 / 21891072.0, -169.0 / 228032.0, 0.0},
         {{100, 96}, {224, 228}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.x.size());
        std::vector<double> sigma(c.x.size(), -1.0);
        ASSERT_TRUE(SplineSetup(c.x.data(), c.y.data(), sigma.data(), n));
        for (int i = 0; i < n; ++i) EXPECT_NEAR(sigma[i], c.sigma[i], 1e-15) << "sigma " << i;
        for (const auto& [a, value] : c.values)
            EXPECT_EQ(SplineValue(c.x.data(), c.y.data(), sigma.data(), n, a), value) << "at " << a;
    }
}

// Outside the points the value follows the chord of the end segment, not the tangent of the curve,
// and it is not held within the range of y.
TEST(Curves, OutsideThePointsTheEndSegmentsExtendStraight) {
    const int32_t x[] = {10, 64, 250};
    const int32_t y[] = {40, 100, 1000};
    double sigma[3];
    ASSERT_TRUE(SplineSetup(x, y, sigma, 3));
    // Below: 40 + 60 × (0 - 10) / 54, truncated towards zero.
    EXPECT_EQ(SplineValue(x, y, sigma, 3, 0), 40 + (60 * -10) / 54);
    // -600 / 54 is -11.11, cut to -11. Rounding down would give -12 and a value of 28.
    EXPECT_EQ(SplineValue(x, y, sigma, 3, 0), 29);
    // Above: 1000 + 5 × 900 / 186.
    EXPECT_EQ(SplineValue(x, y, sigma, 3, 255), 1024);
}

// The gap between the last two positions is 0 and would be the divisor of the slope. Sigma is
// written by hand, so only SplineValue runs here.
TEST(Curves, BeyondTwoEqualLastPositionsTheValueIsTheMarker) {
    const int32_t x[] = {0, 128, 128};
    const int32_t y[] = {0, 100, 200};
    const double sigma[3] = {0, 0, 0};
    EXPECT_EQ(SplineValue(x, y, sigma, 3, 129), 100000);
}

TEST(Curves, SplineWithoutWorkMemoryFallsBackToStraightSegments) {
    CountingMemory memory;
    memory.failAt = 1;
    const int32_t x[] = {0, 64, 255};
    const int32_t y[] = {0, 75, 255};
    // The nines show that the failed setup still clears sigma. If they stayed, the value at 32
    // would be far from the straight line.
    double sigma[3] = {9, 9, 9};
    EXPECT_FALSE(SplineSetup(x, y, sigma, 3, memory.get()));
    EXPECT_EQ(memory.live, 0);
    EXPECT_EQ(sigma[1], 0.0);
    EXPECT_EQ(SplineValue(x, y, sigma, 3, 32), 38);  // 75 × 32 / 64 + 0.5
}

TEST(Curves, SplineWorkMemoryIsGivenBack) {
    CountingMemory memory;
    const int32_t x[] = {0, 64, 128, 192, 255};
    const int32_t y[] = {0, 50, 128, 200, 255};
    double sigma[5];
    EXPECT_TRUE(SplineSetup(x, y, sigma, 5, memory.get()));
    // Two work blocks are requested for the whole solve, and both must be released before it
    // returns.
    EXPECT_EQ(memory.calls, 2);
    EXPECT_EQ(memory.live, 0);
}

}  // namespace
