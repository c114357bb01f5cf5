/*
 * Builds the correction tables from a geometry, a parameter and a result record, then checks the
 * tables and the pixels they produce. A Pass holds these records together: a test sets their
 * fields, calls Build, then sends pixels through Row, and the destructor frees the tables.
 * Analysed puts the picture analysis before the build for tests that need a computed result
 * record. Table values are in quarters of an output level; applying a row adds a dither value from
 * 0 to 3 and shifts right by two. That value depends on the rows already sent through the same
 * Pass, so the order of Row calls matters.
 */
#include <gtest/gtest.h>

#include <vector>

#include "TestSupport.h"

namespace {

// Tables and a row of pixels for one results record.
struct Pass {
    ImgCorrGeometry geometry{};
    ImgCorrParams params{};
    ImgCorrResult result{};
    ImgCorrTables tables{};

    // Mode 1 passes the geometry check of the build; MissingRecordsAreReported sets 3 to have it
    // refused.
    Pass() { geometry.processingMode = 1; }
    // Also runs for a Pass that was never built and for one whose tables the test has already
    // freed, so freeing must accept empty tables.
    ~Pass() { ImgCorrFreeTables(&tables); }

    int Build(const ImgCorrMemory* memory = nullptr) {
        return ImgCorrBuildTables(&geometry, &params, &result, &tables, memory);
    }
    std::vector<Rgb> Row(const std::vector<Rgb>& pixels) {
        // The row length counts the pixels alone, 12 bytes for four of them, although both buffers
        // are 15 bytes longer.
        geometry.rowBytes = 3 * static_cast<int32_t>(pixels.size());
        std::vector<uint8_t> in(3 * pixels.size() + 15), out(3 * pixels.size() + 15);
        for (size_t i = 0; i < pixels.size(); ++i) {
            in[3 * i] = pixels[i].r;
            in[3 * i + 1] = pixels[i].g;
            in[3 * i + 2] = pixels[i].b;
        }
        EXPECT_EQ(ImgCorrApplyRow(&geometry, &params, &tables, in.data(), out.data()), kImgCorrStatusOk);
        // From here on this local hides the ImgCorrResult member of the same name.
        std::vector<Rgb> result(pixels.size());
        for (size_t i = 0; i < pixels.size(); ++i) result[i] = {out[3 * i], out[3 * i + 1], out[3 * i + 2]};
        return result;
    }
};

// The analysis of the built-in picture for one tint kind, then its tables.
void Analysed(Pass& pass, int32_t tintKind) {
    // The ASSERT_ macros need a function returning void, and they leave this helper, not the test
    // that called it.
    ImgCorrMode mode{};
    mode.sceneNumber = 2;
    mode.sceneWeight = mode.sceneWeight2 = 5;
    mode.tintKind = tintKind;
    ImgCorrStatistics statistics;
    ImgCorrFillStatistics(&statistics);
    ASSERT_EQ(ImgCorrAnalyse(&pass.geometry, &pass.params, &mode, &statistics, &pass.result), kImgCorrStatusOk);
    ASSERT_EQ(pass.Build(), kImgCorrStatusOk);
}

TEST(Tables, WithNoCorrectionEveryPixelComesOutAsItWent) {
    Pass pass;
    ASSERT_EQ(pass.Build(), kImgCorrStatusOk);
    for (int c = 0; c < 3; ++c) {
        for (int j = 0; j < 256; ++j) ASSERT_EQ(pass.tables.base[c][j], 4 * j) << c << " at " << j;
    }
    EXPECT_EQ(pass.tables.blendFlags, 0u);
    std::vector<Rgb> row;
    // Each channel meets all 256 values once, in a different order, so channels mixed up with one
    // another would show.
    for (int v = 0; v < 256; ++v) row.push_back({uint8_t(v), uint8_t(255 - v), uint8_t(v ^ 0x5A)});
    // Two rows meet both dither patterns. No dither value may change a pixel here: 4 × 255 = 1020,
    // and (1020 + 3) >> 2 is still 255.
    for (int r = 0; r < 2; ++r) EXPECT_EQ(pass.Row(row), row) << "row " << r;
}

TEST(Tables, ColourAndGreyTablesAreEqualAndRiseFromTheLiftedBlack) {
    for (int32_t kind : {kTintColour, kTintGrey}) {
        Pass pass;
        Analysed(pass, kind);
        const auto& t = pass.tables;
        for (int j = 0; j < 256; ++j) {
            ASSERT_EQ(t.base[0][j], t.base[1][j]) << j;
            ASSERT_EQ(t.base[0][j], t.base[2][j]) << j;
            if (j) {
                ASSERT_GT(t.base[0][j], t.base[0][j - 1]) << j;
            }
        }
        // 16 is output level 4 under every dither value, since (16 + 3) >> 2 is 4 as well.
        EXPECT_EQ(t.base[0][0], 16);
        EXPECT_EQ(t.base[0][255], 1020);
        EXPECT_EQ(t.blendFlags, kImgCorrBlendFilled);
        // The plain weights 38, 76 and 14 add up to 128, which the conversion divides out with a
        // shift by 7. The grey tint adds -57, 2 and 52 to them, giving -19, 78 and 66.
        EXPECT_EQ(t.greyWeight[0], kind == kTintGrey ? 38 - 57 : 38);
        EXPECT_EQ(t.greyWeight[1], kind == kTintGrey ? 76 + 2 : 76);
        EXPECT_EQ(t.greyWeight[2], kind == kTintGrey ? 14 + 52 : 14);
    }
}

TEST(Tables, SepiaOffsetsMoveRedUpAndBlueDown) {
    Pass grey, sepia;
    Analysed(grey, kTintGrey);
    Analysed(sepia, kTintSepia);
    for (int j = 0; j < 256; ++j) {
        const int32_t g = grey.tables.base[1][j];
        // 100 table units are 25 output levels. At j = 0 the grey value is 16, so red becomes 116
        // and blue stops at 0; at j = 255 red stops at 1020 and blue becomes 920.
        EXPECT_EQ(sepia.tables.base[0][j], std::min(g + 100, 1020)) << j;
        EXPECT_EQ(sepia.tables.base[1][j], g) << j;
        EXPECT_EQ(sepia.tables.base[2][j], std::max(g - 100, 0)) << j;
    }
}

TEST(Tables, FlatEndsOfACurveStayFlat) {
    Pass pass;
    pass.result.blackOffset = 50;      // everything up to 50 is black
    pass.result.whiteReduction = 50;   // everything from 205 is white
    ASSERT_EQ(pass.Build(), kImgCorrStatusOk);
    const int32_t* t = pass.tables.base[0];
    for (int j = 0; j <= 50; ++j) EXPECT_EQ(t[j], 0) << j;
    for (int j = 205; j < 256; ++j) EXPECT_EQ(t[j], 1020) << j;
    // Not falling is all that can be asked here, as the flat ends repeat one value.
    for (int j = 1; j < 256; ++j) EXPECT_GE(t[j], t[j - 1]) << j;
}

TEST(Tables, DitherAlternatesByPixelAndByRow) {
    Pass pass;
    ASSERT_EQ(pass.Build(), kImgCorrStatusOk);
    // Table values 1, 2 and 3 show the dither value D through which of
    // (v + D) >> 2 reach 1: red when D = 3, green when D >= 2, blue when D >= 1.
    for (int j = 0; j < 256; ++j) {
        pass.tables.base[0][j] = 1;
        pass.tables.base[1][j] = 2;
        pass.tables.base[2][j] = 3;
    }
    const std::vector<Rgb> row(4, Rgb{9, 9, 9});
    // Each name carries its dither value: with D = 1 the sums are 2, 3 and 4, so after the shift
    // only blue reaches 1.
    const Rgb d0{0, 0, 0}, d1{0, 0, 1}, d2{0, 1, 1}, d3{1, 1, 1};
    EXPECT_EQ(pass.Row(row), (std::vector<Rgb>{d3, d1, d3, d1}));
    EXPECT_EQ(pass.Row(row), (std::vector<Rgb>{d0, d2, d0, d2}));
    // The third row repeats the first, so the pattern has a period of two rows.
    EXPECT_EQ(pass.Row(row), (std::vector<Rgb>{d3, d1, d3, d1}));
}

TEST(Tables, RedToneBlendLeavesGreysAlone) {
    Pass pass;
    Analysed(pass, kTintColour);
    ASSERT_EQ(pass.tables.blendFlags, kImgCorrBlendFilled);
    const auto& t = pass.tables;
    const auto out = pass.Row({{90, 90, 90}, {200, 100, 100}});
    // First row, first pixel: D = 3; no blend for t = 0.
    EXPECT_EQ(out[0], (Rgb{uint8_t((t.base[0][90] + 3) >> 2), uint8_t((t.base[1][90] + 3) >> 2),
                           uint8_t((t.base[2][90] + 3) >> 2)}));
    // t = 400 - 200 = 200, a = 72: mostly the blend table; D = 1.
    auto mix = [&](int c, int v) { return uint8_t((((t.blend[c][v] * 56 + t.base[c][v] * 72) >> 7) + 1) >> 2); };
    EXPECT_EQ(out[1], (Rgb{mix(0, 200), mix(1, 100), mix(2, 100)}));
    // If both tables agreed at 200, the mix would equal the plain value in red and the check above
    // could not tell whether any blending took place.
    EXPECT_NE(t.blend[0][200], t.base[0][200]);
}

TEST(Tables, SaturationPushesChannelsAwayFromTheirMean) {
    Pass pass;
    pass.result.saturation[0] = pass.result.saturation[1] = pass.result.saturation[2] = 7;
    ASSERT_EQ(pass.Build(), kImgCorrStatusOk);
    // The mean is 1400 / 3 = 466, and the channels lie 334, -66 and -266 from it. Times 9 and
    // shifted by 7 these become 23, -5 and -19, which makes 823, 395 and 181 before the dither.
    EXPECT_EQ(pass.tables.saturationGain[0], 9);  // (7 × 128 + 50) / 100
    // 800, 400, 200 around 466: +23, -5, -19 (shifts round down), then D = 3.
    EXPECT_EQ(pass.Row({{200, 100, 50}})[0], (Rgb{206, 99, 46}));
}

TEST(Tables, TintedPassConvertsToGreyFirst) {
    Pass pass;
    pass.params.flags = kImgCorrTintFlag;
    ASSERT_EQ(pass.Build(), kImgCorrStatusOk);
    // (38 × 100 + 76 × 150 + 14 × 200) >> 7 = 140.
    EXPECT_EQ(pass.Row({{100, 150, 200}})[0], (Rgb{140, 140, 140}));

    Pass weighted;
    weighted.params.flags = kImgCorrTintFlag;
    // 38 - 57 = -19, so pure red gives (255 × -19) >> 7 = -38.
    weighted.result.tintWeight[0] = -57;
    ASSERT_EQ(weighted.Build(), kImgCorrStatusOk);
    // A negative red weight takes pure red below black: clamped to 0.
    EXPECT_EQ(weighted.Row({{255, 0, 0}})[0], (Rgb{0, 0, 0}));
}

TEST(Tables, MissingRecordsAreReported) {
    Pass pass;
    EXPECT_EQ(ImgCorrBuildTables(&pass.geometry, &pass.params, &pass.result, nullptr), kImgCorrStatusNoTables);
    EXPECT_EQ(ImgCorrBuildTables(&pass.geometry, &pass.params, nullptr, &pass.tables), kImgCorrStatusTablesNoResult);
    // A null geometry and an unsupported mode share one status; the other two missing records have
    // their own.
    EXPECT_EQ(ImgCorrBuildTables(nullptr, &pass.params, &pass.result, &pass.tables), kImgCorrStatusBadGeometry);
    pass.geometry.processingMode = 3;
    EXPECT_EQ(pass.Build(), kImgCorrStatusBadGeometry);
}

TEST(Tables, AnyFailedAllocationFreesEveryTable) {
    // Seven tables, then the spline work memory of every curve.
    Pass probe;
    Analysed(probe, kTintColour);
    CountingMemory counter;
    ASSERT_EQ(probe.Build(counter.get()), kImgCorrStatusOk);
    ImgCorrFreeTables(&probe.tables);
    ASSERT_EQ(counter.live, 0);
    ASSERT_GT(counter.calls, 7);
    // The counted build tells how many requests there are, so each one gets its turn to fail.
    for (int failAt = 1; failAt <= counter.calls; ++failAt) {
        Pass pass;
        pass.result = probe.result;
        CountingMemory memory;
        // This memory is destroyed before the Pass, whose destructor frees tables once more. A
        // failed build must therefore leave no table behind.
        memory.failAt = failAt;
        EXPECT_EQ(pass.Build(memory.get()), kImgCorrStatusNoMemory) << "allocation " << failAt;
        EXPECT_EQ(memory.live, 0) << "allocation " << failAt;
        EXPECT_EQ(pass.tables.base[0], nullptr);
    }
}

}  // namespace
