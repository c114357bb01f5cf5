// The colour dialog's sample picture: its bits against the engine's own
// output for the same settings, missing and unusable resources, buffers
// that cannot be had, the settings record, and the resource header read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "IllustrationSupport.h"
#include "preview/ImgCorr.h"
#include "preview/PreviewDrawing.h"
#include "preview/PreviewGdi.h"
#include "preview/SamplePicture.h"
#include "tests/common/GuardedBuffer.h"

namespace {

// Draws the sample picture through RenderSamplePicture and compares the bitmap byte for byte with
// expected rows, made either by running the correction engine directly on the resource pixels or
// by copying those pixels unchanged. The helpers fetch the resource, read a bitmap back and run
// the engine, while the tests supply demo pages whose device record a lambda adjusts. Failure
// paths are watched through a counter that is installed around the calls and replaced or taken out
// afterwards. The marker handle here shows whether a failing call wrote to its output.
const HBITMAP kUntouched = reinterpret_cast<HBITMAP>(static_cast<INT_PTR>(0x7A7A));

// The resource picture as the library holds it.
const BITMAPINFOHEADER* SampleResource(DWORD* bytes) {
    // Type 2 is RT_BITMAP, which is stored without the file header of a .bmp, so the locked bytes
    // begin with the info header. The memory belongs to the module and is not freed by the caller.
    HMODULE module = DemoResources();
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(kSamplePictureId), MAKEINTRESOURCEW(2));
    // A missing picture returns before *bytes is written, so the size counts only beside a
    // non-null result.
    if (!found) return nullptr;
    *bytes = SizeofResource(module, found);
    return static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(module, found)));
}

// Bytes in one 24-bit row, rounded up to the multiple of four that DIB rows need: width 5 has 15
// bytes of pixels and gives (15 + 3) / 4 * 4 = 16.
int Stride(int width) { return (3 * width + 3) / 4 * 4; }

// The rows of a bitmap, 24-bit, bottom row first.
std::vector<BYTE> BitsOf(HBITMAP bitmap, int width, int height) {
    std::vector<BYTE> rows(static_cast<size_t>(Stride(width)) * height);
    BITMAPINFO info{};
    // A positive height asks GDI for bottom-up rows, the order the resource has, so the two
    // compare without turning either over.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    HDC dc = GetDC(nullptr);
    GetDIBits(dc, bitmap, 0, height, rows.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    return rows;
}

// What the engine makes of the resource pixels under the settings.
std::vector<BYTE> EngineOutput(const BITMAPINFOHEADER* header, const ImgCorrSettings& settings) {
    // One description serves as the source for Create and the destination for Process, so the
    // output has the resource's size, depth and row stride.
    ImgCorrImage image{};
    image.width = header->biWidth;
    image.height = header->biHeight;
    image.bitCount = 24;
    image.layoutCode = 2;
    image.channelDepth = 8;
    image.rowStride = Stride(header->biWidth);
    std::vector<BYTE> out(static_cast<size_t>(image.rowStride) * image.height);
    ImgCorrContext* context = nullptr;
    // At 24 bits no colour table follows the header, so the pixels start biSize bytes in. EXPECT
    // is used because ASSERT works only in functions that return void.
    EXPECT_EQ(ImgCorr_Create(&image, reinterpret_cast<const BYTE*>(header) + header->biSize, &context, nullptr),
              kImgCorrDone);
    EXPECT_EQ(ImgCorr_Process(context, &settings, &image, out.data(), nullptr), kImgCorrDone);
    ImgCorr_Destroy(context);
    return out;
}

// Takes biHeight as positive; a negative one would turn into a huge count in the size_t product.
std::vector<BYTE> ResourceRows(const BITMAPINFOHEADER* header) {
    const BYTE* rows = reinterpret_cast<const BYTE*>(header) + header->biSize;
    return {rows, rows + static_cast<size_t>(Stride(header->biWidth)) * header->biHeight};
}

TEST(SamplePicture, BitsAreTheEnginesOutputForEveryColourMode) {
    DWORD bytes = 0;
    const BITMAPINFOHEADER* header = SampleResource(&bytes);
    ASSERT_NE(header, nullptr);
    ASSERT_EQ(header->biBitCount, 24);
    HDC dc = GetDC(nullptr);
    // The tone word stays 0 here because other tone modes can switch the correction off, as the
    // next test shows.
    for (int mode = -1; mode <= 9; ++mode) {
        SCOPED_TRACE(testing::Message() << "colour mode " << mode);
        PreviewPage page([mode](CDevMode& d) {
            d.SetOptionWord9(mode);
            d.SetOptionWord10(0);
        });
        ImgCorrSettings settings{};
        // BuildImgCorrSettings leaves a colour mode outside its set as it found it, so the field
        // starts at -1, no correction.
        settings.colourMode = -1;
        BuildImgCorrSettings(&page.context, &settings);
        HBITMAP bitmap = kUntouched;
        ASSERT_EQ(RenderSamplePicture(kSamplePictureId, &page.context, &bitmap, dc), 1);
        ASSERT_NE(bitmap, nullptr);
        const std::vector<BYTE> made = BitsOf(bitmap, header->biWidth, header->biHeight);
        // After a result of 1 the caller owns the bitmap, so each round frees its own.
        DeleteObject(bitmap);
        // Whole strides are compared, so any padding at the row ends has to match too.
        EXPECT_EQ(made, EngineOutput(header, settings));
        if (mode == -1) {
            EXPECT_EQ(made, ResourceRows(header)) << "no correction: the picture as it is";
        }
        EXPECT_EQ(page.shared.previewImageBlock, nullptr);
    }
    ReleaseDC(nullptr, dc);
}

TEST(SamplePicture, ToneModesAndUnknownColourModesShowThePictureAsItIs) {
    DWORD bytes = 0;
    const BITMAPINFOHEADER* header = SampleResource(&bytes);
    ASSERT_NE(header, nullptr);
    // Colour mode 3 matches the engine's output when the tone word is 0, so the first row shows
    // that tone 1 alone is enough to bypass it. 10 and -2 lie one step outside the modes -1 to 9.
    // The call still has to return 1 for all four.
    const struct {
        const char* name;
        int colour, tone;
    } cases[] = {{"tone mode 1", 3, 1}, {"tone mode 3", -1, 3}, {"colour mode 10", 10, 0}, {"colour mode -2", -2, 0}};
    HDC dc = GetDC(nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PreviewPage page([&](CDevMode& d) {
            d.SetOptionWord9(c.colour);
            d.SetOptionWord10(c.tone);
        });
        HBITMAP bitmap = nullptr;
        ASSERT_EQ(RenderSamplePicture(kSamplePictureId, &page.context, &bitmap, dc), 1);
        EXPECT_EQ(BitsOf(bitmap, header->biWidth, header->biHeight), ResourceRows(header));
        DeleteObject(bitmap);
    }
    ReleaseDC(nullptr, dc);
}

TEST(SamplePicture, UnusableResourceGivesZeroAndLeavesTheOutputAlone) {
    // MAKEINTRESOURCEW keeps only the low word, so 0x17803 would pass as 0x7803, a different id,
    // unless it is refused first. Picture 9500 exists but is not 24-bit.
    const struct {
        const char* name;
        int id;
        bool withModule;
    } cases[] = {
        {"picture missing", 7802, true},
        {"a 256-colour picture", 9500, true},
        {"id beyond 16 bits", 0x17803, true},
        {"no resource library", kSamplePictureId, false},
    };
    HDC dc = GetDC(nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PreviewPage page;
        if (!c.withModule) page.shared.resourceModule = nullptr;
        PreviewGdiCounter counter;
        SetPreviewGdiCounter(&counter);
        HBITMAP bitmap = kUntouched;
        EXPECT_EQ(RenderSamplePicture(c.id, &page.context, &bitmap, dc), 0);
        // The counter is local to this round, so its pointer is taken out before it dies. The
        // CorrectSamplePicture call below therefore runs uncounted.
        SetPreviewGdiCounter(nullptr);
        EXPECT_EQ(bitmap, kUntouched);
        // The refusal has to come before the first counted request, not after a buffer was made
        // and released again.
        EXPECT_EQ(counter.made, 0) << "nothing allocated";
        EXPECT_EQ(CorrectSamplePicture(&page.context, c.id, dc), nullptr);
    }
    ReleaseDC(nullptr, dc);
}

TEST(SamplePicture, ABufferThatCannotBeHadLeaksNothing) {
    PreviewPage page([](CDevMode& d) { d.SetOptionWord9(2); });
    HDC dc = GetDC(nullptr);
    // A successful first run counts the requests, and that count sets the number of rounds below:
    // were it 3, requests 1, 2 and 3 would fail in turn.
    PreviewGdiCounter all;
    SetPreviewGdiCounter(&all);
    HBITMAP bitmap = nullptr;
    ASSERT_EQ(RenderSamplePicture(kSamplePictureId, &page.context, &bitmap, dc), 1);
    DeleteObject(bitmap);
    for (int failAt = 1; failAt <= all.made; ++failAt) {
        PreviewGdiCounter counter;
        counter.failAt = failAt;
        SetPreviewGdiCounter(&counter);
        bitmap = kUntouched;
        const int result = RenderSamplePicture(kSamplePictureId, &page.context, &bitmap, dc);
        // The device bitmap is the one allowed to fail after the buffers:
        // it then comes back null.
        if (result == 1) PreviewGdi::Delete(bitmap);
        if (result == 0) {
            EXPECT_EQ(bitmap, kUntouched) << "failing request " << failAt;
        }
        // A bitmap that was handed back has been released through PreviewGdi by now, so anything
        // still live was left behind by the call itself.
        EXPECT_EQ(counter.live, 0) << "failing request " << failAt;
        EXPECT_EQ(page.shared.previewImageBlock, nullptr);
    }
    SetPreviewGdiCounter(nullptr);
    ReleaseDC(nullptr, dc);
}

TEST(SamplePicture, SettingsRecordFromTheColourFields) {
    const struct {
        const char* name;
        int colour, tone, strength, smoothing;
        int seventh;
        ImgCorrSettings expected;
    } cases[] = {
        {"plain values", 4, 0, 1, 2, 7, {56, 3, 4, 0, 0, 2, 7, {}}},
        {"strength 2 and tone -1", -1, -1, 2, 0, 0, {56, 3, -1, -1, 5, 0, 0, {}}},
        {"strength 3 and tone 3", 9, 3, 3, 0, 0, {56, 3, 9, 3, 10, 0, 0, {}}},
        // Out of their sets: the fields keep what the storage held (77).
        {"out of range", 10, 4, 4, 0, 0xFFFF, {56, 3, 77, 77, 77, 0, 0xFFFF, {}}},
        {"below the range", -2, -2, 0, -5, 0, {56, 3, 77, 77, 77, -5, 0, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PreviewPage page([&](CDevMode& d) {
            d.SetOptionWord9(c.colour);
            d.SetOptionWord10(c.tone);
            d.SetImageCorrection(c.strength);
            d.SetSpecialMode(c.smoothing);
            d.SetSpecialWord(static_cast<uint16_t>(c.seventh));
        });
        ImgCorrSettings s{};
        // 77 is outside the expected results for these three fields, so finding it afterwards
        // proves that the builder did not write them.
        s.colourMode = s.toneMode = s.strength = 77;
        BuildImgCorrSettings(&page.context, &s);
        EXPECT_EQ(s.size, c.expected.size);
        EXPECT_EQ(s.revision, c.expected.revision);
        EXPECT_EQ(s.colourMode, c.expected.colourMode);
        EXPECT_EQ(s.toneMode, c.expected.toneMode);
        // Strengths 1, 2 and 3 become 0, 5 and 10; 0 and 4 have no counterpart and leave the field
        // alone.
        EXPECT_EQ(s.strength, c.expected.strength);
        // Smoothing is passed on without a range check, so -5 arrives as -5.
        EXPECT_EQ(s.smoothing, c.expected.smoothing);
        EXPECT_EQ(s.seventhWord, c.expected.seventhWord);
    }
}

// Random and mutated resource bytes against a guard page, for both readers
// of bitmap resources: whatever is accepted has every row inside the bytes.
TEST(SamplePicture, ResourceHeaderReadsStayInsideTheResource) {
    const struct {
        const char* name;
        int id;
        const BITMAPINFOHEADER* (*read)(const void*, DWORD);
        DWORD table;  // colour-table bytes between header and rows
    } readers[] = {
        {"sample picture", kSamplePictureId, SamplePictureHeader, 0},
        {"256-colour picture", 9500, PaletteBitmapHeader, 1024},
    };
    // The fixed seed repeats the same bytes on every run, so a failing round can be reproduced.
    std::mt19937 random(27);
    for (const auto& reader : readers) {
        SCOPED_TRACE(reader.name);
        HMODULE module = DemoResources();
        HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(reader.id), MAKEINTRESOURCEW(2));
        ASSERT_NE(found, nullptr);
        const BYTE* start = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
        const std::vector<BYTE> valid(start, start + SizeofResource(module, found));
        for (int round = 0; round < 4000; ++round) {
            std::vector<BYTE> data;
            // Even rounds use 0 to 119 bytes of noise, often less than a 40-byte header.
            if (round % 2 == 0) {
                data.resize(random() % 120);
                for (BYTE& b : data) b = static_cast<BYTE>(random());
            } else {
                data = valid;
                // Odd rounds cut the real picture at a random length, from nothing to whole, then
                // overwrite up to five of its first 40 bytes, the header, to get past the simpler
                // checks.
                data.resize(random() % (valid.size() + 1));
                for (int k = random() % 6; k > 0 && !data.empty(); --k)
                    data[random() % std::min<size_t>(data.size(), 40)] = static_cast<BYTE>(random());
            }
            GuardedBuffer buffer(data.size());
            if (!data.empty()) std::memcpy(buffer.data(), data.data(), data.size());
            const BITMAPINFOHEADER* accepted = reader.read(buffer.data(), static_cast<DWORD>(data.size()));
            if (!accepted) continue;
            // Worked out in 64 bits so that a large mutated width does not wrap. Width 5 at 24
            // bits gives (120 + 31) / 32 * 4 = 16, the same as Stride.
            const unsigned long long stride =
                (static_cast<unsigned long long>(accepted->biWidth) * accepted->biBitCount + 31) / 32 * 4;
            // A negative height marks top-down rows, so its absolute value is the row count.
            const unsigned long long need =
                accepted->biSize + reader.table + stride * static_cast<unsigned long long>(std::abs(accepted->biHeight));
            // This has to hold before the read below, which would otherwise go past the buffer.
            ASSERT_LE(need, data.size());
            // Reading the last row touches no byte past the resource.
            volatile BYTE last = buffer.data()[need - 1];
            (void)last;
        }
        // A reader that refused everything would pass the loop above; the unchanged picture has to
        // be accepted, with the pointer at its first byte.
        EXPECT_EQ(reader.read(valid.data(), static_cast<DWORD>(valid.size())),
                  reinterpret_cast<const BITMAPINFOHEADER*>(valid.data()));
    }
}

}  // namespace
