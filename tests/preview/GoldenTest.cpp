// Golden runs: synthetic pictures in every layout through every colour mode
// (and the soft glow), compared byte for byte with what the reference model
// in golden/ computed. Regenerate with golden/make_golden.py.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

// Bytes are hex text of stride × height bytes, padding included. The output may use a different
// stride from the input.
struct GoldenPicture {
    const char* name;
    uint16_t layout;
    int32_t width, height, stride, outStride;
    const char* bytes;
};

// GoldenRun refers to a palette by this kind, so several runs can share one.
struct GoldenPalette {
    const char* kind;
    const char* bytes;
};

struct GoldenRun {
    // Index into kGoldenPictures.
    int picture;
    int32_t revision, colour, tone, strength;
    const char* palette;  // empty: none written
    const char* bytes;
};

#include "golden/golden_data.inc"

// Whole buffers are compared, so bytes the engine leaves alone must appear in the golden data with
// this value. Changing it means regenerating the data.
constexpr uint8_t kPrefill = 0xCD;

std::vector<uint8_t> FromHex(const char* hex) {
    std::vector<uint8_t> out;
    // Two digits make one byte, so "3CCD" gives 0x3C and 0xCD. An odd digit at the end is dropped,
    // and stoi throws if a pair does not start with a hex digit.
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
    return out;
}

std::string Describe(const GoldenRun& run) {
    const GoldenPicture& p = kGoldenPictures[run.picture];
    return std::string(p.name) + ", layout " + std::to_string(p.layout) + ", revision " + std::to_string(run.revision) +
           ", colour " + std::to_string(run.colour) + ", tone " + std::to_string(run.tone) + ", strength " +
           std::to_string(run.strength);
}

class Golden : public testing::TestWithParam<GoldenRun> {};

TEST_P(Golden, MatchesTheReferenceModel) {
    const GoldenRun& run = GetParam();
    const GoldenPicture& p = kGoldenPictures[run.picture];
    SCOPED_TRACE(Describe(run));
    const std::vector<uint8_t> pixels = FromHex(p.bytes);
    // Stops before the engine is given a descriptor that claims more rows than the buffer holds.
    ASSERT_EQ(pixels.size(), static_cast<size_t>(p.stride) * p.height);
    // Both buffers end on an inaccessible page: no row may reach past them.
    GuardedBuffer input(pixels.size(), 0);
    std::memcpy(input.data(), pixels.data(), pixels.size());
    GuardedBuffer output(static_cast<size_t>(p.outStride) * p.height, kPrefill);
    GuardedBuffer palette(1024, kPrefill);

    ImgCorrImage in = Descriptor(p.width, p.height, p.layout, p.stride);
    ImgCorrImage out = Descriptor(p.width, p.height, p.layout, p.outStride);
    ImgCorrContext* context = nullptr;
    ASSERT_EQ(ImgCorr_Create(&in, input.data(), &context, nullptr), kImgCorrDone);
    // Settings takes colour and tone before revision, unlike the field order of GoldenRun.
    ImgCorrSettings settings = Settings(run.colour, run.tone, run.revision, run.strength);
    EXPECT_EQ(ImgCorr_Process(context, &settings, &out, output.data(), palette.data()), kImgCorrDone);
    ImgCorr_Destroy(context);

    EXPECT_EQ(output.bytes(), FromHex(run.bytes));
    // If no kind matches, the expectation stays at the prefill and the palette must be untouched.
    std::vector<uint8_t> expectedPalette(1024, kPrefill);
    for (const GoldenPalette& g : kGoldenPalettes) {
        if (std::strcmp(g.kind, run.palette) == 0) expectedPalette = FromHex(g.bytes);
    }
    EXPECT_EQ(palette.bytes(), expectedPalette) << "palette " << run.palette;
}

INSTANTIATE_TEST_SUITE_P(Engine, Golden, testing::ValuesIn(kGoldenRuns));

// Checks the data only and never calls the engine. Each of the 4 × 12 pairs of layout and colour
// needs a run without tone under kImgCorrRevision, so a regenerated set cannot lose one unnoticed.
TEST(GoldenData, CoversEveryColourModeInEveryLayout) {
    for (uint16_t layout : {1, 2, 4, 8}) {
        for (int32_t colour = -1; colour <= 10; ++colour) {
            bool found = false;
            for (const GoldenRun& run : kGoldenRuns) {
                found = found || (kGoldenPictures[run.picture].layout == layout && run.colour == colour &&
                                  run.revision == kImgCorrRevision && run.tone == 0);
            }
            EXPECT_TRUE(found) << "layout " << layout << ", colour " << colour;
        }
    }
}

}  // namespace
