#include <gtest/gtest.h>

#include <vector>

#include "TestSupport.h"

namespace {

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

TEST(Curves, GammaTableOfExponentOneIsTheIdentity) {
    int32_t table[256];
    BuildGammaTable(2048, table);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(table[i], i) << "at " << i;
}

TEST(Curves, GammaTableOfLevelTwelveBrightensTheMidTones) {
    int32_t table[256];
    BuildGammaTable(((12 + 100) * 2048) / 100, table);
    EXPECT_EQ(((12 + 100) * 2048) / 100, 2293);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[64], 54);
    EXPECT_EQ(table[128], 118);
    EXPECT_EQ(table[192], 186);
    EXPECT_EQ(table[255], 255);
    for (int i = 1; i < 256; ++i) EXPECT_GE(table[i], table[i - 1]) << "at " << i;
}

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
    const char* name;
    std::vector<int32_t> x, y;
};

class SplineThroughPoints : public testing::TestWithParam<SplineCase> {};

TEST_P(SplineThroughPoints, PassesThroughEveryControlPoint) {
    const auto& c = GetParam();
    std::vector<double> sigma(c.x.size(), -1.0);
    const int n = static_cast<int>(c.x.size());
    ASSERT_TRUE(SplineSetup(c.x.data(), c.y.data(), sigma.data(), n));
    EXPECT_EQ(sigma.front(), 0.0);
    EXPECT_EQ(sigma.back(), 0.0);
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
    EXPECT_EQ(SplineValue(x, y, sigma, 3, 128), 141);
    EXPECT_EQ(SplineValue(x, y, sigma, 3, 192), 200);
}

TEST(Curves, OutsideThePointsTheEndSegmentsExtendStraight) {
    const int32_t x[] = {10, 64, 250};
    const int32_t y[] = {40, 100, 1000};
    double sigma[3];
    ASSERT_TRUE(SplineSetup(x, y, sigma, 3));
    // Below: 40 + 60 × (0 - 10) / 54, truncated towards zero.
    EXPECT_EQ(SplineValue(x, y, sigma, 3, 0), 40 + (60 * -10) / 54);
    EXPECT_EQ(SplineValue(x, y, sigma, 3, 0), 29);
    // Above: 1000 + 5 × 900 / 186.
    EXPECT_EQ(SplineValue(x, y, sigma, 3, 255), 1024);
}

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
    EXPECT_EQ(memory.calls, 2);
    EXPECT_EQ(memory.live, 0);
}

}  // namespace
