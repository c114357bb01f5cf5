/*
 * Drives the engine through its life cycle on tiny pictures: create a context over input pixels,
 * process into an output buffer and an optional palette, then destroy. Buffers start with known
 * fill bytes, so a test can tell what was written and what was left alone, and they end on
 * inaccessible pages, so an overrun faults. Rig bundles one context with its buffers for most
 * tests, while CountingMemory makes chosen allocations fail and counts the blocks still held. The
 * context reads the input buffer during processing, so that buffer has to outlive the last process
 * call.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "TestSupport.h"

namespace {

// The two fills differ, so input bytes copied to the output always show up as a change.
constexpr uint8_t kInputFill = 0x3C;
constexpr uint8_t kOutputFill = 0xCD;
// 256 entries of four bytes.
constexpr int kPaletteBytes = 1024;
// The context and its thirteen row buffers.
constexpr int kCreateAllocations = 14;

// A context over a 7 × 5 picture, an output buffer and a palette, each
// ending on an inaccessible page.
struct Rig {
    // Members are initialized in this order: the input size is taken from image and the output
    // size from input, so moving them would read unset values.
    ImgCorrImage image;
    GuardedBuffer input;
    GuardedBuffer output;
    GuardedBuffer palette{kPaletteBytes, kOutputFill};
    // Stays null when create fails, which makes the destructor skip the destroy call.
    ImgCorrContext* context = nullptr;

    // A height of 0 or below still gets buffers of one row, because a negative height cast to
    // size_t would ask for a huge block. A memory object passed in must outlive the Rig, since the
    // destructor gives blocks back through it.
    explicit Rig(uint16_t layout = 2, int32_t width = 7, int32_t height = 5, const ImgCorrMemory* memory = nullptr)
        : image(Descriptor(width, height, layout)),
          input(static_cast<size_t>(image.rowStride) * (height > 0 ? height : 1), kInputFill),
          output(input.size(), kOutputFill) {
        // EXPECT rather than ASSERT, because ASSERT returns from the function and cannot be used
        // in a constructor.
        EXPECT_EQ(ImgCorrCreate(&image, input.data(), &context, memory), kImgCorrDone);
    }
    ~Rig() {
        if (context) ImgCorr_Destroy(context);
    }
    // The input descriptor also describes the output, so both have the same layout, size and
    // stride.
    int Process(const ImgCorrSettings& settings, bool withPalette = true) {
        return ImgCorr_Process(context, &settings, &image, output.data(), withPalette ? palette.data() : nullptr);
    }
    // Compares the whole buffer, row padding included.
    bool OutputUntouched() const { return output.bytes() == std::vector<uint8_t>(output.size(), kOutputFill); }
    bool PaletteUntouched() const { return palette.bytes() == std::vector<uint8_t>(kPaletteBytes, kOutputFill); }
};

// ---------------------------------------------------------------- create

struct CreateCase {
    const char* name;
    // Applied to a valid 7 × 5 descriptor, so each case breaks one thing only. For example, a
    // stride of 20 is one byte short of the 21 that seven three-byte pixels need.
    std::function<void(ImgCorrImage&)> change;
    // False passes a null pointer for that argument.
    bool pixels, contextOut;
    int expected;
};

class CreateRefuses : public testing::TestWithParam<CreateCase> {};

TEST_P(CreateRefuses, BadDescriptorsAndMissingReferences) {
    const auto& c = GetParam();
    ImgCorrImage image = Descriptor(7, 5, 2);
    c.change(image);
    std::vector<uint8_t> pixels(4096);
    // A non-null address that is never followed. With it, even a null written to the out pointer
    // by a refused call would be noticed.
    auto* sentinel = reinterpret_cast<ImgCorrContext*>(&pixels);
    ImgCorrContext* context = sentinel;
    CountingMemory memory;
    EXPECT_EQ(ImgCorrCreate(&image, c.pixels ? pixels.data() : nullptr, c.contextOut ? &context : nullptr,
                            memory.get()),
              c.expected);
    EXPECT_EQ(context, sentinel);
    // Arguments have to be checked before the first allocation, so a refusal has nothing to
    // release.
    EXPECT_EQ(memory.calls, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Engine, CreateRefuses,
    testing::Values(CreateCase{"noPixels", [](auto&) {}, false, true, kImgCorrMissingArgument},
                    CreateCase{"noContextOut", [](auto&) {}, true, false, kImgCorrMissingArgument},
                    CreateCase{"layoutThree", [](auto& i) { i.layoutCode = 3; }, true, true, kImgCorrBadLayout},
                    CreateCase{"layoutZero", [](auto& i) { i.layoutCode = 0; }, true, true, kImgCorrBadLayout},
                    CreateCase{"zeroWidth", [](auto& i) { i.width = 0; }, true, true, kImgCorrBadLayout},
                    CreateCase{"negativeWidth", [](auto& i) { i.width = -3; }, true, true, kImgCorrBadLayout},
                    CreateCase{"strideBelowRow", [](auto& i) { i.rowStride = 20; }, true, true, kImgCorrBadLayout},
                    CreateCase{"negativeStride", [](auto& i) { i.rowStride = -24; }, true, true, kImgCorrBadLayout},
                    CreateCase{"rowPastAddressing", [](auto& i) { i.width = 0x30000000, i.rowStride = 0x7FFFFFFF; },
                               true, true, kImgCorrBadLayout}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Engine, CreateWithoutImageIsRefused) {
    uint8_t pixels[16] = {};
    ImgCorrContext* context = nullptr;
    EXPECT_EQ(ImgCorr_Create(nullptr, pixels, &context, nullptr), kImgCorrMissingArgument);
    EXPECT_EQ(context, nullptr);
}

TEST(Engine, CreateThatRunsOutOfMemoryLeavesNothingBehind) {
    const ImgCorrImage image = Descriptor(7, 5, 2);
    std::vector<uint8_t> pixels(image.rowStride * 5);
    // Fails each allocation in turn. Number 1 is the context itself, and without it nothing more
    // is requested. Numbers 2 to 14 are row buffers, where the other requests still go ahead and
    // all that succeeded must be released.
    for (int failAt = 1; failAt <= kCreateAllocations; ++failAt) {
        CountingMemory memory;
        memory.failAt = failAt;
        ImgCorrContext* context = nullptr;
        EXPECT_EQ(ImgCorrCreate(&image, pixels.data(), &context, memory.get()), kImgCorrNoMemory) << failAt;
        EXPECT_EQ(context, nullptr);
        EXPECT_EQ(memory.live, 0) << failAt;
        // The buffers are all asked for even after one failed.
        EXPECT_EQ(memory.calls, failAt == 1 ? 1 : kCreateAllocations) << failAt;
    }
}

TEST(Engine, DestroyGivesBackEverything) {
    CountingMemory memory;
    {
        // The inner scope ends the Rig before the final count is taken.
        Rig run(8, 7, 5, memory.get());
        EXPECT_EQ(memory.live, kCreateAllocations);
        EXPECT_EQ(run.Process(Settings(3)), kImgCorrDone);
        // The arguments are colour, tone, revision and strength, so this run takes the glow path.
        // The count must be back at 14 after both runs, which means process releases its own work
        // blocks before it returns.
        EXPECT_EQ(run.Process(Settings(0, 1, 2, 5)), kImgCorrDone);
        EXPECT_EQ(memory.live, kCreateAllocations);
    }
    EXPECT_EQ(memory.live, 0);
}

// --------------------------------------------------------------- process

struct ProcessCase {
    const char* name;
    // Changes copies of the output descriptor and the settings. The context and its input stay
    // valid, so the refusal can only come from the change or from a null argument.
    std::function<void(ImgCorrImage&, ImgCorrSettings&)> change;
    bool settings, image, pixels;
    int expected;
};

class ProcessRefuses : public testing::TestWithParam<ProcessCase> {};

TEST_P(ProcessRefuses, WithoutTouchingTheOutput) {
    const auto& c = GetParam();
    Rig run;
    ImgCorrImage out = run.image;
    // Colour -1 with no tone is a plain copy, so a call accepted by mistake would leave input
    // bytes in the output.
    ImgCorrSettings settings = Settings(-1);
    c.change(out, settings);
    // The output buffer holds exactly what the output descriptor claims, so
    // rows of the input's size written into it would fault.
    const int32_t rows = out.height > 0 ? out.height : 0;
    // Stands in one byte or one row for sizes of 0 or below, to keep the buffer from being empty.
    GuardedBuffer output(static_cast<size_t>(out.rowStride > 0 ? out.rowStride : 1) * (rows ? rows : 1), kOutputFill);
    EXPECT_EQ(ImgCorr_Process(run.context, c.settings ? &settings : nullptr, c.image ? &out : nullptr,
                              c.pixels ? output.data() : nullptr, run.palette.data()),
              c.expected);
    EXPECT_EQ(output.bytes(), std::vector<uint8_t>(output.size(), kOutputFill));
    EXPECT_TRUE(run.PaletteUntouched());
}

INSTANTIATE_TEST_SUITE_P(
    Engine, ProcessRefuses,
    testing::Values(
        ProcessCase{"noSettings", [](auto&, auto&) {}, false, true, true, kImgCorrMissingArgument},
        ProcessCase{"noImage", [](auto&, auto&) {}, true, false, true, kImgCorrMissingArgument},
        ProcessCase{"noPixels", [](auto&, auto&) {}, true, true, false, kImgCorrMissingArgument},
        ProcessCase{"shortSettings", [](auto&, auto& s) { s.size = 48; }, true, true, true, kImgCorrMissingArgument},
        ProcessCase{"longSettings", [](auto&, auto& s) { s.size = 60; }, true, true, true, kImgCorrMissingArgument},
        ProcessCase{"layoutThree", [](auto& i, auto&) { i.layoutCode = 3; }, true, true, true,
                    kImgCorrBadOutputLayout},
        ProcessCase{"otherLayout", [](auto& i, auto&) { i.layoutCode = 1; }, true, true, true, kImgCorrOutputMismatch},
        ProcessCase{"narrowerOutput", [](auto& i, auto&) { i.width = 6, i.rowStride = 18; }, true, true, true,
                    kImgCorrOutputMismatch},
        ProcessCase{"widerOutput", [](auto& i, auto&) { i.width = 8; }, true, true, true, kImgCorrOutputMismatch},
        ProcessCase{"strideBelowInput", [](auto& i, auto&) { i.rowStride = 21; }, true, true, true,
                    kImgCorrOutputMismatch},
        ProcessCase{"fewerRows", [](auto& i, auto&) { i.height = 4; }, true, true, true, kImgCorrOutputMismatch}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Engine, ProcessWithoutContextIsRefused) {
    ImgCorrImage image = Descriptor(7, 5, 2);
    ImgCorrSettings settings = Settings(-1);
    std::vector<uint8_t> out(image.rowStride * 5, kOutputFill);
    EXPECT_EQ(ImgCorr_Process(nullptr, &settings, &image, out.data(), nullptr), kImgCorrNoContext);
    EXPECT_EQ(out, std::vector<uint8_t>(out.size(), kOutputFill));
    // Destroy reports a null context with the same code as process.
    EXPECT_EQ(ImgCorr_Destroy(nullptr), kImgCorrNoContext);
}

TEST(Engine, ContextUsedAfterDestroyIsRefused) {
    CountingMemory memory;
    memory.keepFreed = true;  // the ended context stays readable
    Rig run(2, 7, 5, memory.get());
    ASSERT_EQ(ImgCorr_Destroy(run.context), kImgCorrDone);
    EXPECT_EQ(memory.live, 0);
    // The pointer is stale but not null, so the engine has to recognise the ended context from the
    // memory it points to. That works here only because keepFreed holds the block.
    EXPECT_EQ(run.Process(Settings(-1)), kImgCorrNoContext);
    EXPECT_TRUE(run.OutputUntouched());
    EXPECT_TRUE(run.PaletteUntouched());
    EXPECT_EQ(ImgCorr_Destroy(run.context), kImgCorrNoContext);
    // A count other than 0 would mean that the second destroy released blocks again.
    EXPECT_EQ(memory.live, 0);
    // Keeps the Rig destructor from destroying the context once more.
    run.context = nullptr;
}

TEST(Engine, PlainCopyIsByteIdenticalAndAcceptsALargerOutputStride) {
    for (uint16_t layout : {1, 2, 4, 8}) {
        const ImgCorrImage in = Descriptor(5, 3, layout);
        std::vector<uint8_t> pixels(in.rowStride * 3);
        // 37 is odd, so the values repeat only after 256 bytes and a shifted or swapped byte
        // shows. Index 7 gives 270, stored as 14.
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 37 + 11);
        ImgCorrContext* context = nullptr;
        ASSERT_EQ(ImgCorr_Create(&in, pixels.data(), &context, nullptr), kImgCorrDone);
        ImgCorrImage out = in;
        // Six extra bytes per output row, which must keep the fill.
        out.rowStride = in.rowStride + 6;
        GuardedBuffer output(out.rowStride * 3, kOutputFill);
        // Tone 0 and tone -1 both mean that no tone step runs.
        for (int32_t tone : {0, -1}) {
            const ImgCorrSettings settings = Settings(-1, tone);
            EXPECT_EQ(ImgCorr_Process(context, &settings, &out, output.data(), nullptr), kImgCorrDone);
            for (int y = 0; y < 3; ++y) {
                const uint8_t* row = output.data() + y * out.rowStride;
                // Compares the full input stride, so any bytes behind the last pixel must be
                // copied as well.
                EXPECT_EQ(std::vector<uint8_t>(row, row + in.rowStride),
                          std::vector<uint8_t>(pixels.begin() + y * in.rowStride, pixels.begin() + (y + 1) * in.rowStride));
                EXPECT_EQ(std::vector<uint8_t>(row + in.rowStride, row + out.rowStride),
                          std::vector<uint8_t>(6, kOutputFill));
            }
        }
        ImgCorr_Destroy(context);
    }
}

// The call reports success although neither pixels nor palette are written, so a caller cannot
// tell this from the return value. A new Rig per pair keeps one run from hiding another.
TEST(Engine, ToneModesDrawNothingUnderTheSamplePictureRevision) {
    for (int32_t colour : {-1, 0, 7}) {
        for (int32_t tone : {1, 2, 3}) {
            Rig run;
            EXPECT_EQ(run.Process(Settings(colour, tone)), kImgCorrDone);
            EXPECT_TRUE(run.OutputUntouched()) << colour << "/" << tone;
            EXPECT_TRUE(run.PaletteUntouched()) << colour << "/" << tone;
        }
    }
}

TEST(Engine, OverlayAndUnknownToneModesDrawNothingUnderOtherRevisions) {
    // Tone 1 is left out because it runs the glow under revision 2.
    for (int32_t tone : {2, 3, 4, -2}) {
        Rig run;
        EXPECT_EQ(run.Process(Settings(0, tone, 2)), kImgCorrDone);
        EXPECT_TRUE(run.OutputUntouched()) << tone;
        EXPECT_TRUE(run.PaletteUntouched()) << tone;
    }
}

TEST(Engine, WithoutPaletteThePixelsAreStillWritten) {
    Rig run;
    EXPECT_EQ(run.Process(Settings(0), false), kImgCorrDone);
    EXPECT_FALSE(run.OutputUntouched());
    EXPECT_TRUE(run.PaletteUntouched());
}

// Unlike a width of 0, a height of 0 or below is accepted by create. Process then succeeds and
// still fills the palette, whether it copies, corrects or glows.
TEST(Engine, PictureWithoutRowsWritesOnlyThePalette) {
    for (int32_t height : {0, -2}) {
        for (const ImgCorrSettings& settings : {Settings(-1), Settings(0), Settings(3, 1, 2)}) {
            Rig run(2, 7, height);
            EXPECT_EQ(run.Process(settings), kImgCorrDone);
            EXPECT_TRUE(run.OutputUntouched());
            EXPECT_FALSE(run.PaletteUntouched());
        }
    }
}

struct PaletteCase {
    // The same colour mode can select another palette under another revision: mode 7 is grey under
    // 3, but its entry 64 is pure blue under 2.
    int32_t revision, colour, entry;
    Rgb expected;
};

class PaletteEntries : public testing::TestWithParam<PaletteCase> {};

TEST_P(PaletteEntries, FollowTheColourMode) {
    const auto& c = GetParam();
    Rig run;
    ASSERT_EQ(run.Process(Settings(c.colour, 0, c.revision)), kImgCorrDone);
    // Entries are stored as blue, green, red and a fourth byte that the engine leaves alone. The
    // cube rows fit an index with red in the low three bits, green in the next three and blue in
    // the top two: 255 gives 7 × 32, 7 × 32 and 3 × 64.
    const uint8_t* e = run.palette.data() + 4 * c.entry;
    EXPECT_EQ((Rgb{e[2], e[1], e[0]}), c.expected);
    EXPECT_EQ(e[3], kOutputFill);
}

INSTANTIATE_TEST_SUITE_P(Engine, PaletteEntries,
                         testing::Values(PaletteCase{3, 7, 255, {220, 220, 220}},  // grey
                                         PaletteCase{3, 3, 0, {32, 0, 0}},        // sepia
                                         PaletteCase{3, -1, 7, {224, 0, 0}},      // colour cube
                                         PaletteCase{3, 0, 255, {224, 224, 192}},
                                         PaletteCase{3, 8, 255, {220, 220, 252}},  // blue-tinted grey
                                         PaletteCase{3, 9, 0, {32, 0, 0}},         // red-tinted grey
                                         PaletteCase{3, 4, 8, {0, 32, 0}},         // cube under revision 3
                                         PaletteCase{2, 4, 8, {19, 19, 19}},       // grey under others
                                         PaletteCase{2, 3, 64, {39, 7, 0}},        // sepia under others
                                         PaletteCase{2, 7, 64, {0, 0, 64}}));

// Whole-pipeline values of flat colours at all four dither positions.
struct FlatCase {
    int32_t colour;
    Rgb in, out;
};

class FlatColours : public testing::TestWithParam<FlatCase> {};

TEST_P(FlatColours, ComeOutTheSameAtEveryDitherPosition) {
    const auto& c = GetParam();
    // A three-byte and a four-byte layout must give the same colours.
    for (uint16_t layout : {2, 8}) {
        Rig run(layout, 2, 2);
        for (int y = 0; y < 2; ++y) {
            // The pixels are set after the context was created, so the test relies on process
            // reading the caller's buffer and not a copy made at creation.
            for (int x = 0; x < 2; ++x) PutPixel(run.input.data(), run.image, x, y, c.in);
        }
        ASSERT_EQ(run.Process(Settings(c.colour)), kImgCorrDone);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 2; ++x) EXPECT_EQ(GetPixel(run.output.data(), run.image, x, y), c.out) << x << "," << y;
        }
    }
}

// The rows for mode 3 are those for mode 7 with 25 added to red and taken from blue, held at 0:
// 131 becomes 156, 131, 106, and 4 becomes 29, 4, 0.
INSTANTIATE_TEST_SUITE_P(Engine, FlatColours,
                         testing::Values(FlatCase{0, {128, 128, 128}, {134, 134, 134}},
                                         FlatCase{0, {0, 0, 0}, {4, 4, 4}},
                                         FlatCase{0, {255, 255, 255}, {255, 255, 255}},
                                         FlatCase{3, {128, 128, 128}, {156, 131, 106}},
                                         FlatCase{3, {0, 0, 0}, {29, 4, 0}},
                                         FlatCase{7, {128, 128, 128}, {131, 131, 131}},
                                         FlatCase{7, {0, 0, 0}, {4, 4, 4}}));

TEST(Engine, WithoutMemoryForTheTablesNoRowIsWritten) {
    for (const ImgCorrSettings& settings : {Settings(0), Settings(3, 1, 2, 5)}) {
        CountingMemory memory;
        // Create uses up the first 14 requests, so the first one to fail is made by process.
        memory.failAt = kCreateAllocations + 1;
        memory.failAll = true;
        {
            Rig run(2, 7, 5, memory.get());
            // Running out of memory here is not reported: the result is still success, with the
            // palette written and the pixels left as they were.
            EXPECT_EQ(run.Process(settings), kImgCorrDone);
            EXPECT_TRUE(run.OutputUntouched());
            EXPECT_FALSE(run.PaletteUntouched());
        }
        EXPECT_EQ(memory.live, 0);
    }
}

TEST(Engine, WithoutMemoryForTheColumnSumsTheGlowDoesNotRun) {
    CountingMemory memory;
    // Without the correction the three column-sum rows are the first blocks asked for.
    for (int failAt = 1; failAt <= 3; ++failAt) {
        // The failing request is number 15, 16 or 17, one per pass. The memory object is shared by
        // the passes, so its call count has to restart for that number to fit the new Rig.
        memory.failAt = kCreateAllocations + failAt;
        memory.calls = 0;
        {
            Rig run(2, 7, 5, memory.get());
            EXPECT_EQ(run.Process(Settings(-1, 1, 2)), kImgCorrDone);
            // Not even a plain copy replaces the missing glow.
            EXPECT_TRUE(run.OutputUntouched());
            EXPECT_FALSE(run.PaletteUntouched());
        }
        EXPECT_EQ(memory.live, 0);
    }
}

TEST(Engine, FourthByteOfFourBytePixelsIsKept) {
    for (uint16_t layout : {4, 8}) {
        for (int32_t colour : {0, 3, 9}) {
            Rig run(layout, 7, 5);
            ASSERT_EQ(run.Process(Settings(colour)), kImgCorrDone);
            // Layout 4 has the unused byte before the colour bytes, layout 8 behind them.
            const int spare = layout == 4 ? 0 : 3;
            for (int y = 0; y < 5; ++y) {
                for (int x = 0; x < 7; ++x) {
                    // The byte keeps what the output held before, not the input's value. The plain
                    // copy of colour -1 does carry it over, so that mode is not in the list.
                    EXPECT_EQ(run.output.data()[y * run.image.rowStride + 4 * x + spare], kOutputFill);
                }
            }
        }
    }
}

}  // namespace
