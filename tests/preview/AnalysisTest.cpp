/*
 * Runs ImgCorrAnalyse and ImgCorrSetup over the statistics from ImgCorrFillStatistics and pins the
 * exact integer corrections that come out. Every test builds its own Analysis, changes fields of
 * it where the case needs that, runs the engine and then reads the result, parameter or mode
 * records. Two tables drive the parameterised suites: one varies the tint kind over unchanged
 * statistics, the other varies the statistics. The remaining tests cover the switch, the error
 * statuses, the setup alone and a failing allocation.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "TestSupport.h"

namespace {

using Triple = std::array<int32_t, 3>;

// Copies into std::array because EXPECT_EQ on two plain arrays would compare their addresses, not
// their elements. The reference parameter accepts only arrays of exactly three.
Triple Of(const int32_t (&a)[3]) { return {a[0], a[1], a[2]}; }

// The standard scene with one tint kind, as the engine builds it.
ImgCorrMode StandardMode(int32_t tintKind) {
    ImgCorrMode mode{};
    mode.sceneNumber = 2;
    mode.sceneWeight = 5;
    mode.sceneWeight2 = 5;
    mode.tintKind = tintKind;
    // Both fields start non-zero so that the later checks for 0 show a run clearing them; starting
    // from 0, those checks would pass even if the engine never touched them.
    mode.sceneChanged = 7;
    mode.sceneMarker = 7;
    return mode;
}

// Owns the five records of one run, so no state passes from test to test. The constructor fills
// the statistics, so a test must make its changes after construction and before Run, or they would
// be overwritten.
struct Analysis {
    ImgCorrGeometry geometry{};
    ImgCorrParams params{};
    ImgCorrMode mode{};
    ImgCorrStatistics statistics{};
    ImgCorrResult result{};

    explicit Analysis(int32_t tintKind) : mode(StandardMode(tintKind)) {
        geometry.processingMode = 1;
        ImgCorrFillStatistics(&statistics);
    }
    // Returns only the status; the corrections are read from the members afterwards. No memory
    // argument is passed here, which is why the allocation test calls ImgCorrAnalyse itself.
    int Run() { return ImgCorrAnalyse(&geometry, &params, &mode, &statistics, &result); }
};

struct KindCase {
    int32_t tintKind;
    // The four triples share one type, so a table row with two of them swapped still compiles;
    // keep the rows in this order.
    Triple curveShift, offset, tintWeight, highlightShift;
};

class AnalysisByTintKind : public testing::TestWithParam<KindCase> {};

TEST_P(AnalysisByTintKind, GivesTheBuiltInPictureItsCorrections) {
    const auto& c = GetParam();
    Analysis a(c.tintKind);
    ASSERT_EQ(a.Run(), kImgCorrStatusOk);
    const ImgCorrResult& r = a.result;
    EXPECT_EQ(r.blackOffset, -5);
    EXPECT_EQ(r.whiteReduction, 0);
    EXPECT_EQ(r.contrast, 0);
    EXPECT_EQ(r.brightness, 11);
    EXPECT_EQ(r.gammaLevel, 12);
    EXPECT_EQ(Of(r.saturation), (Triple{0, 0, 0}));
    EXPECT_EQ(Of(r.channelBlack), (Triple{0, 0, 0}));
    EXPECT_EQ(Of(r.channelWhite), (Triple{0, 0, 0}));
    EXPECT_EQ(Of(r.curveShift), c.curveShift);
    EXPECT_EQ(Of(r.offset), c.offset);
    EXPECT_EQ(Of(r.tintWeight), c.tintWeight);
    EXPECT_EQ(Of(r.highlightShift), c.highlightShift);
    // Only the tint bit is compared, so other flag bits could change unnoticed here. The setup
    // test compares the whole value.
    EXPECT_EQ(a.params.flags & kImgCorrTintFlag, c.tintKind == kTintColour ? 0u : kImgCorrTintFlag);
    EXPECT_EQ(a.mode.sceneChanged, 0);
    EXPECT_EQ(a.mode.sceneMarker, 0);
}

constexpr Triple kNone{0, 0, 0};
// One weight serves all five tinted kinds, since they run over the same statistics; only colour
// expects none.
constexpr Triple kTinted{-57, 2, 52};

// The two sepia kinds use the same {25, 0, -25} but in different fields: old sepia as a curve
// shift, sepia as an offset. Their highlight shifts differ as well.
INSTANTIATE_TEST_SUITE_P(Analysis, AnalysisByTintKind,
                         testing::Values(KindCase{kTintColour, kNone, kNone, kNone, {2, 1, 5}},
                                         KindCase{kTintGrey, kNone, kNone, kTinted, {2, 1, 5}},
                                         KindCase{kTintOldSepia, {25, 0, -25}, kNone, kTinted, {-2, 1, 8}},
                                         KindCase{kTintSepia, kNone, {25, 0, -25}, kTinted, {-11, 1, 7}},
                                         KindCase{kTintCoolGrey, {-6, 0, 6}, kNone, kTinted, {3, 1, 4}},
                                         KindCase{kTintWarmGrey, {4, -1, -3}, kNone, kTinted, {2, 2, 5}}));

// Statistics other than the built-in ones reach the branches the sample
// picture never takes.
struct StatisticsCase {
    // Becomes the test name's suffix, so it must be unique in the table and hold only characters
    // gtest accepts, which excludes spaces and hyphens.
    const char* name;
    int32_t tintKind;
    // Applied to the filled statistics just before the run, so a case states only what differs
    // from the built-in picture.
    std::function<void(ImgCorrStatistics&)> change;
    std::function<void(const ImgCorrResult&)> check;
};

class AnalysisOfOtherStatistics : public testing::TestWithParam<StatisticsCase> {};

TEST_P(AnalysisOfOtherStatistics, FollowsTheFormulas) {
    const auto& c = GetParam();
    Analysis a(c.tintKind);
    c.change(a.statistics);
    ASSERT_EQ(a.Run(), kImgCorrStatusOk);
    c.check(a.result);
}

// Two limits show up beside the worked formulas. A saturation measure of 63 would give m = 250 ×
// 63 >> 8 = 61 and (112 - 61) / 2 = 25, yet 0 is expected, so low measures are left out of the
// formula. Tint weights stop at 70 either way, and the strong channel gets the negative one.
INSTANTIATE_TEST_SUITE_P(
    Analysis, AnalysisOfOtherStatistics,
    testing::Values(
        // m = 40 × 250 / 255 = 39; e = sqrt(64 - 39) × 2 / 4 = 2.
        StatisticsCase{"darkPictureGetsContrast", kTintColour, [](auto& s) { s.darkReference = 40; },
                       [](const auto& r) { EXPECT_EQ(r.contrast, 2); }},
        // top = 235, scale = 255 × 255 / 240 = 270; the brightness follows the
        // new scale: f = 138 + 5, g = 168 - 143, h = sqrt(100) × 64 / 73.
        StatisticsCase{"greyWhiteIsReduced", kTintColour, [](auto& s) { s.whiteLevel = 235; },
                       [](const auto& r) {
                           // The reduction is 255 - 235 = 20. The 240 in the scale is 235 less the
                           // black offset of -5.
                           EXPECT_EQ(r.whiteReduction, 20);
                           EXPECT_EQ(r.brightness, 8);
                       }},
        // (191 - 160) × 250 / 510 = 15 -> 4 × 15 / 5 = 12; blue: -14 -> -11.
        StatisticsCase{"castIsBalanced", kTintColour, [](auto& s) { s.balanceLevel[0] = 160, s.balanceLevel[2] = 220; },
                       [](const auto& r) { EXPECT_EQ(Of(r.curveShift), (Triple{12, 0, -11})); }},
        StatisticsCase{"equalLevelsNeedNoBalance", kTintColour,
                       [](auto& s) { s.balanceLevel[0] = s.balanceLevel[1] = s.balanceLevel[2] = 100; },
                       [](const auto& r) { EXPECT_EQ(Of(r.curveShift), kNone); }},
        // m = 250 × 100 >> 8 = 97; (112 - 97) / 2 = 7.
        StatisticsCase{"dullPictureGetsSaturation", kTintColour, [](auto& s) { s.saturationMeasure = 100; },
                       [](const auto& r) { EXPECT_EQ(Of(r.saturation), (Triple{7, 7, 7})); }},
        StatisticsCase{"lowMeasureLeavesSaturation", kTintColour, [](auto& s) { s.saturationMeasure = 63; },
                       [](const auto& r) { EXPECT_EQ(Of(r.saturation), kNone); }},
        StatisticsCase{"gammaBiasIsLimited", kTintColour, [](auto& s) { s.gammaBias = 100; },
                       [](const auto& r) { EXPECT_EQ(r.gammaLevel, 32); }},
        StatisticsCase{"tintWeightsAreLimited", kTintGrey,
                       [](auto& s) { s.level[0] = 255, s.level[1] = 0, s.level[2] = 0; },
                       [](const auto& r) { EXPECT_EQ(Of(r.tintWeight), (Triple{-70, 70, 70})); }},
        StatisticsCase{"noHighlightSamplesNoBlend", kTintColour, [](auto& s) { s.highlightCount = 0; },
                       [](const auto& r) { EXPECT_EQ(Of(r.highlightShift), kNone); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The result starts with a brightness of 99, so the expected 0 shows that the run clears old
// values instead of merely skipping the steps. Sepia would otherwise give an offset of {25, 0,
// -25}.
TEST(Analysis, AnalysisSwitchOffLeavesNoCorrection) {
    Analysis a(kTintSepia);
    a.statistics.switches = 2;
    a.result.brightness = 99;
    ASSERT_EQ(a.Run(), kImgCorrStatusOk);
    EXPECT_EQ(a.result.brightness, 0);
    EXPECT_EQ(Of(a.result.offset), kNone);
    EXPECT_EQ(a.params.midtoneTarget, 168);  // the setup still ran
}

// The range is the white level less the black offset: -5 - (-5) = 0, which could not divide 255 ×
// 255 for the scale. The status is the same one a null statistics record gives.
TEST(Analysis, EmptyLevelRangeStopsTheSteps) {
    Analysis a(kTintColour);
    a.statistics.whiteLevel = -5;  // top meets the black point
    EXPECT_EQ(a.Run(), kImgCorrStatusNoStatistics);
    EXPECT_EQ(a.result.brightness, 0);
    EXPECT_EQ(a.result.gammaLevel, 0);
}

// Each call leaves out exactly one record, so the status must name that one; the precedence among
// several missing records is not pinned. Note that ImgCorrSetup takes the mode before the
// parameters, ImgCorrAnalyse after them.
TEST(Analysis, MissingRecordsAreReported) {
    Analysis a(kTintColour);
    EXPECT_EQ(ImgCorrAnalyse(nullptr, &a.params, &a.mode, &a.statistics, &a.result), kImgCorrStatusNoGeometry);
    EXPECT_EQ(ImgCorrAnalyse(&a.geometry, nullptr, &a.mode, &a.statistics, &a.result), kImgCorrStatusNoParams);
    EXPECT_EQ(ImgCorrAnalyse(&a.geometry, &a.params, &a.mode, nullptr, &a.result), kImgCorrStatusNoStatistics);
    EXPECT_EQ(ImgCorrAnalyse(&a.geometry, &a.params, nullptr, &a.statistics, &a.result), kImgCorrStatusNoMode);
    EXPECT_EQ(ImgCorrAnalyse(&a.geometry, &a.params, &a.mode, &a.statistics, nullptr), kImgCorrStatusNoResult);
    EXPECT_EQ(ImgCorrSetup(nullptr, &a.mode, &a.params), kImgCorrStatusNoGeometry);
    EXPECT_EQ(ImgCorrSetup(&a.geometry, &a.mode, nullptr), kImgCorrStatusNoParams);
    EXPECT_EQ(ImgCorrSetup(&a.geometry, nullptr, &a.params), kImgCorrStatusNoMode);
}

TEST(Analysis, SetupFillsTheStandardParameters) {
    for (int32_t kind : {kTintColour, kTintWarmGrey}) {
        Analysis a(kind);
        // Stale bits that must be gone afterwards: the flags are compared whole, so a setup that
        // only added the tint bit to the old value would fail.
        a.params.flags = 0xF0;
        ASSERT_EQ(ImgCorrSetup(&a.geometry, &a.mode, &a.params), kImgCorrStatusOk);
        const ImgCorrParams& p = a.params;
        EXPECT_EQ(p.inputLow, 0);
        EXPECT_EQ(p.inputHigh, 255);
        EXPECT_EQ(p.midtoneTarget, 168);
        EXPECT_EQ(p.contrastWeight, 2);
        EXPECT_EQ(p.balanceWeight, 4);
        EXPECT_EQ(Of(p.highlightTarget), (Triple{230, 191, 184}));
        EXPECT_EQ(p.saturationReference, 112);
        EXPECT_EQ(p.highlightStrength, 17);
        EXPECT_EQ(p.midtoneReference, 64);
        EXPECT_EQ(p.flags, kind == kTintColour ? 0u : kImgCorrTintFlag);
    }
}

// The highlight shift must stay zero, where the same picture gets {2, 1, 5} in a full run, and the
// live count must be back at 0 on this failure path.
TEST(Analysis, WithoutMemoryForItsCurvesTheAnalysisStops) {
    Analysis a(kTintColour);
    CountingMemory memory;
    memory.failAt = 1;
    EXPECT_EQ(ImgCorrAnalyse(&a.geometry, &a.params, &a.mode, &a.statistics, &a.result, memory.get()),
              kImgCorrStatusNoMemory);
    EXPECT_EQ(memory.live, 0);
    EXPECT_EQ(Of(a.result.highlightShift), kNone);
}

}  // namespace
