// The sample picture: resource pixels through the correction engine into a
// device bitmap. The output pixels are kept in the shared page data while
// the picture is built, so that the pages' clean-up frees them if it is
// ever left half way.
#include "SamplePicture.h"

#include <cstring>

#include "PreviewGdi.h"
#include "settings/Data.h"

namespace {

// 256 colours of four bytes. The logical palette adds the 8 bytes of LOGPALETTE, which already
// hold one entry: 8 + 1024 = 1032.
constexpr int kPaletteBytes = 1024;
constexpr int kLogicalPaletteBytes = 1032;

}  // namespace

// Returns a pointer into the given bytes, not a copy, so it lives as long as they do. The length
// is tested before any field is read.
const BITMAPINFOHEADER* SamplePictureHeader(const void* data, DWORD bytes) {
    if (!data || bytes < sizeof(BITMAPINFOHEADER)) return nullptr;
    const auto* header = static_cast<const BITMAPINFOHEADER*>(data);
    // The pixels are found by adding biSize to the header's address, so it must cover the whole
    // structure and stay inside the resource.
    if (header->biSize < sizeof(BITMAPINFOHEADER) || header->biSize > bytes) return nullptr;
    if (header->biBitCount != 24 || header->biCompression != BI_RGB) return nullptr;
    // A negative height, which marks a top-down bitmap, is refused too. The upper limit of 16384
    // keeps the int arithmetic on widths and rows below from overflowing.
    if (header->biWidth <= 0 || header->biHeight <= 0 || header->biWidth > 0x4000 || header->biHeight > 0x4000)
        return nullptr;
    // Rows are padded to four bytes: a width of 101 needs 303 bytes and takes 304. The sum is done
    // in 64 bits so that a large picture cannot wrap round and pass the length test.
    const unsigned long long stride = (3ull * header->biWidth + 3) / 4 * 4;
    if (header->biSize + stride * header->biHeight > bytes) return nullptr;
    return header;
}

// Overwrites only the fields for which the page has a usable value, so the caller must fill the
// record with its defaults first. Without a context or settings the record is left as it came.
void BuildImgCorrSettings(PageContext* context, ImgCorrSettings* settings) {
    if (!context || !context->settings || !settings) return;
    CData& data = *context->settings;
    settings->size = kImgCorrSettingsSize;
    settings->revision = kImgCorrRevision;
    const int colour = data.GetOptionWord9();
    if (colour >= -1 && colour <= 9) settings->colourMode = colour;
    const int tone = data.GetOptionWord10();
    if (tone >= -1 && tone <= 3) settings->toneMode = tone;
    // The choices 1, 2 and 3 become strengths 0, 5 and 10; another value keeps the caller's
    // strength.
    switch (data.GetImageCorrection()) {
        case 1: settings->strength = 0; break;
        case 2: settings->strength = 5; break;
        case 3: settings->strength = 10; break;
        default: break;
    }
    settings->smoothing = data.GetSpecialMode();
    // Goes through 16 unsigned bits so that the word arrives without a sign: -1 becomes 65535.
    settings->seventhWord = static_cast<int32_t>(static_cast<uint16_t>(data.GetSpecialWord()));
}

int RenderSamplePicture(int resourceId, PageContext* context, HBITMAP* bitmap, HDC dc) {
    HMODULE module = ResourceModuleOf(context);
    if (!module || !bitmap || !context->settings || resourceId < 0 || resourceId > 0xFFFF) return 0;
    // Resource type 2 is RT_BITMAP. Such a resource has no file header, so its first bytes are the
    // bitmap header itself.
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(resourceId), MAKEINTRESOURCEW(2));
    if (!found) return 0;
    HGLOBAL loaded = LoadResource(module, found);
    const BITMAPINFOHEADER* header =
        SamplePictureHeader(loaded ? LockResource(loaded) : nullptr, SizeofResource(module, found));
    if (!header) return 0;
    const BYTE* pixels = reinterpret_cast<const BYTE*>(header) + header->biSize;

    const int width = header->biWidth, height = header->biHeight;
    // Whole bytes per row, rounded up to four: 101 pixels give 2424 bits, 303 bytes, 76 groups,
    // 304 bytes. This must agree with rowStride below, because the fallback copy writes rowStride
    // times height bytes into this block.
    const size_t outputBytes =
        static_cast<size_t>((((header->biBitCount * width + 7) >> 3) + 3) >> 2) * static_cast<size_t>(height) * 4;
    // Each block is asked for only when the one before it was had, so a single test of the last
    // covers all three.
    BYTE* palette = static_cast<BYTE*>(PreviewGdi::LockedBlock(kPaletteBytes));
    BYTE* output = palette ? static_cast<BYTE*>(PreviewGdi::LockedBlock(outputBytes)) : nullptr;
    auto* logical = output ? static_cast<LOGPALETTE*>(PreviewGdi::LockedBlock(kLogicalPaletteBytes)) : nullptr;
    if (!logical) {
        PreviewGdi::Free(output);
        PreviewGdi::Free(palette);
        return 0;
    }
    PageSharedData* shared = context->shared;
    if (shared) shared->previewImageBlock = output;

    ImgCorrImage image{};
    image.width = width;
    image.height = height;
    image.bitCount = header->biBitCount;
    image.layoutCode = 2;
    image.channelDepth = 8;
    image.rowStride = (3 * width + 3) / 4 * 4;
    // Fields the settings leave alone: no correction, no tone.
    ImgCorrSettings settings{};
    settings.colourMode = -1;
    BuildImgCorrSettings(context, &settings);

    ImgCorrContext* engine = nullptr;
    bool corrected = false;
    // The engine is destroyed whether or not the processing succeeded; only the flag decides which
    // pixels are shown.
    if (ImgCorr_Create(&image, pixels, &engine, module) == kImgCorrDone && engine) {
        corrected = ImgCorr_Process(engine, &settings, &image, output, palette) == kImgCorrDone;
        ImgCorr_Destroy(engine);
    }
    // The engine draws nothing for a tone mode under this revision: the
    // dialog then shows the picture as it is, as it does when the engine
    // cannot run at all.
    if (!corrected || (settings.toneMode >= 1 && settings.toneMode <= 3))
        std::memcpy(output, pixels, static_cast<size_t>(image.rowStride) * height);

    logical->palVersion = 0x300;
    logical->palNumEntries = 256;
    // The engine's entries hold blue, green, red, while a palette entry wants red first, so bytes
    // 2, 1 and 0 are taken in that order.
    for (int i = 0; i < 256; ++i)
        logical->palPalEntry[i] = {palette[4 * i + 2], palette[4 * i + 1], palette[4 * i], 0};
    HPALETTE made = static_cast<HPALETTE>(PreviewGdi::Palette(logical));
    HPALETTE old = nullptr;
    // The palette is in the device context while the bitmap is made from it, and old remembers
    // what to put back.
    if (made && dc) {
        old = SelectPalette(dc, made, FALSE);
        RealizePalette(dc);
    }
    *bitmap = PreviewGdi::DeviceBitmap(dc, header, output, reinterpret_cast<const BITMAPINFO*>(header));
    // The old palette goes back before the new one is deleted, as GDI objects must not be deleted
    // while selected.
    if (old) SelectPalette(dc, old, FALSE);
    PreviewGdi::Delete(made);

    PreviewGdi::Free(output);
    // Without this the pages' clean-up would find the pointer and free the block a second time.
    if (shared) shared->previewImageBlock = nullptr;
    PreviewGdi::Free(logical);
    PreviewGdi::Free(palette);
    return 1;
}

// Rendering can report 1 with a null bitmap, so a null result here covers both a failed rendering
// and a bitmap that could not be made.
HBITMAP CorrectSamplePicture(PageContext* context, int pictureId, HDC dc) {
    HBITMAP bitmap = nullptr;
    return RenderSamplePicture(pictureId, context, &bitmap, dc) ? bitmap : nullptr;
}
