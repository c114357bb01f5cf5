/*
 * Sends small pictures through the engine's soft glow and checks which pixels it may change. Glow
 * packs rows of colours into an image of layout 2, runs one context through create, process and
 * destroy, and unpacks the output, so the tests compare plain pictures. The parameterised tests
 * hold at strengths 0, 5 and 10, while the others pin the reach and the weights of the window at
 * chosen strengths.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "TestSupport.h"

namespace {

constexpr int32_t kOtherRevision = 2;
constexpr int32_t kSoftGlow = 1;

// Runs the soft glow without correction over a picture given as rows of colours.
std::vector<std::vector<Rgb>> Glow(const std::vector<std::vector<Rgb>>& picture, int32_t strength,
                                   int32_t colour = -1) {
    const int32_t height = static_cast<int32_t>(picture.size());
    // The first row gives the width, so a picture needs at least one row and every row needs that
    // length.
    const int32_t width = static_cast<int32_t>(picture[0].size());
    const ImgCorrImage image = Descriptor(width, height, 2);
    GuardedBuffer input(static_cast<size_t>(image.rowStride) * height, 0);
    // Filled with 0xCD, not zero, so that a pixel the engine leaves unwritten does not pass for
    // black. The size includes the row padding: 13 pixels take 39 bytes in a stride of 40.
    GuardedBuffer output(input.size(), 0xCD);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) PutPixel(input.data(), image, x, y, picture[y][x]);
    }
    ImgCorrContext* context = nullptr;
    EXPECT_EQ(ImgCorr_Create(&image, input.data(), &context, nullptr), kImgCorrDone);
    const ImgCorrSettings settings = Settings(colour, kSoftGlow, kOtherRevision, strength);
    EXPECT_EQ(ImgCorr_Process(context, &settings, &image, output.data(), nullptr), kImgCorrDone);
    ImgCorr_Destroy(context);
    std::vector<std::vector<Rgb>> result(height, std::vector<Rgb>(width));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) result[y][x] = GetPixel(output.data(), image, x, y);
    }
    return result;
}

using Picture = std::vector<std::vector<Rgb>>;

Picture Flat(int width, int height, Rgb colour) { return Picture(height, std::vector<Rgb>(width, colour)); }

class GlowStrength : public testing::TestWithParam<int32_t> {};

TEST_P(GlowStrength, LeavesAFlatPictureAlone) {
    for (Rgb colour : {Rgb{0, 0, 0}, Rgb{255, 255, 255}, Rgb{200, 30, 90}}) {
        const Picture flat = Flat(13, 11, colour);
        EXPECT_EQ(Glow(flat, GetParam()), flat);
    }
}

TEST_P(GlowStrength, NeverDarkensAPixel) {
    Picture picture = Flat(12, 10, {40, 40, 40});
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 12; ++x) {
            // Row 0 gets its bright pixels at x = 0, 5 and 10. The largest values, 20 × 11 = 220
            // and 25 × 9 = 225, still fit a byte.
            if ((x * 7 + y * 3) % 5 == 0) picture[y][x] = {250, uint8_t(20 * x), uint8_t(25 * y)};
        }
    }
    const Picture out = Glow(picture, GetParam());
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 12; ++x) {
            const Rgb a = picture[y][x], b = out[y][x];
            // The sum of the channels is compared, so one channel may fall if the others make up
            // for it.
            EXPECT_GE(b.r + b.g + b.b, a.r + a.g + a.b) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SoftGlow, GlowStrength, testing::Values(0, 5, 10));

TEST(SoftGlow, WhiteSpotSpreadsIntoItsNineByNineSquare) {
    Picture picture = Flat(21, 21, {0, 0, 0});
    picture[10][10] = {255, 255, 255};
    const Picture out = Glow(picture, 0);
    EXPECT_EQ(out[10][10], (Rgb{255, 255, 255}));
    // Brightness falls with the distance from the spot and ends at the square's edge.
    int brightest = 0;
    std::vector<int> byDistance(11, 0);
    for (int y = 0; y < 21; ++y) {
        for (int x = 0; x < 21; ++x) {
            // The larger of the two offsets makes rings of equal distance square: (14, 14) is at
            // distance 4, still inside the nine by nine window.
            const int d = std::max(std::abs(x - 10), std::abs(y - 10));
            const Rgb p = out[y][x];
            EXPECT_TRUE(p.r == p.g && p.g == p.b);
            if (d > 4) {
                EXPECT_EQ(p.r, 0) << x << "," << y;
            }
            if (d >= 1) {
                byDistance[d] = std::max<int>(byDistance[d], p.r);
                brightest = std::max<int>(brightest, p.r);
            }
        }
    }
    EXPECT_GT(byDistance[1], 0);
    EXPECT_EQ(byDistance[1], brightest);
    for (int d = 2; d <= 4; ++d) EXPECT_LE(byDistance[d], byDistance[d - 1]) << d;
    // Right next to the spot: 255 × 4 × 4 / 576.
    EXPECT_EQ(out[10][11].r, 255 * 16 / 576);
}

TEST(SoftGlow, StrongestSettingIgnoresThePixelItsRowAndItsColumn) {
    // A black pixel whose row and column are white and everything else black.
    Picture picture = Flat(9, 9, {0, 0, 0});
    // In a 9 x 9 picture the window around (4, 4) covers exactly the whole picture, so the white
    // cross is all the light it can collect.
    for (int i = 0; i < 9; ++i) picture[4][i] = picture[i][4] = {255, 255, 255};
    picture[4][4] = {0, 0, 0};
    EXPECT_EQ(Glow(picture, 10)[4][4], (Rgb{0, 0, 0}));
    EXPECT_GT(Glow(picture, 0)[4][4].r, 0);
    EXPECT_GT(Glow(picture, 5)[4][4].r, 0);
}

TEST(SoftGlow, PicturesShorterThanTheWindowRepeatTheirLastRow) {
    // Every row the same: whatever rows are repeated, the glow sees one picture.
    std::vector<Rgb> row;
    for (int x = 0; x < 9; ++x) row.push_back({uint8_t(x == 4 ? 255 : 10), 10, 10});
    const Picture tall(9, row);
    // With at most four rows, no row has four neighbours below it, whereas row 4 of the tall
    // picture has four on both sides.
    for (int height = 1; height <= 4; ++height) {
        const Picture shortOne(height, row);
        const Picture out = Glow(shortOne, 0);
        for (int y = 0; y < height; ++y) EXPECT_EQ(out[y], Glow(tall, 0)[4]) << height << " row " << y;
    }
}

}  // namespace
