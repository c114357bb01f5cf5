// Entry points of the image-correction engine: the context, the dispatch of
// a settings record to the plain copy, the correction or the soft glow, and
// the palette for palette displays.
#include <cstring>
#include <type_traits>

#include "ImgCorrEngine.h"

namespace {

constexpr uint32_t kContextSignature = 0x49436378;  // "xcCI"
// Bytes of a settings record the engine keeps; the rest is never read.
constexpr size_t kSettingsKept = 48;
// A toneMode of 0 in the settings is turned into this value, so later code has one value to test.
constexpr int32_t kNoTone = -1;
constexpr int32_t kNoColour = -1;
constexpr int32_t kSoftGlow = 1;
// Spare bytes after each working row.
constexpr uint64_t kRowSlack = 15;

struct Layout {
    int32_t red, green, blue, step;
};

// Gives byte offsets within a pixel and the pixel size. Codes 4 and 8 carry a fourth byte, first
// or last, which the gather step skips. An unknown code leaves layout untouched.
bool LayoutOf(uint16_t code, Layout& layout) {
    switch (code) {
    case 1: layout = {0, 1, 2, 3}; return true;
    case 2: layout = {2, 1, 0, 3}; return true;
    case 4: layout = {1, 2, 3, 4}; return true;
    case 8: layout = {2, 1, 0, 4}; return true;
    default: return false;
    }
}

enum class Palette { Cube, Grey, Sepia, BlueGrey, RedGrey };

// The same colour mode can mean different things by revision: 3 is kTintSepia for kImgCorrRevision
// and kTintOldSepia otherwise, and 4 is grey only in the other revisions. Unlisted modes,
// kNoColour among them, count as colour.
int32_t TintKindOf(int32_t revision, int32_t colourMode) {
    if (revision == kImgCorrRevision) {
        switch (colourMode) {
        case 3: return kTintSepia;
        case 7: return kTintGrey;
        case 8: return kTintCoolGrey;
        case 9: return kTintWarmGrey;
        default: return kTintColour;
        }
    }
    switch (colourMode) {
    case 3: return kTintOldSepia;
    case 4: return kTintGrey;
    default: return kTintColour;
    }
}

Palette PaletteOf(int32_t tintKind) {
    switch (tintKind) {
    case kTintSepia:
    case kTintOldSepia: return Palette::Sepia;
    case kTintGrey: return Palette::Grey;
    case kTintCoolGrey: return Palette::BlueGrey;
    case kTintWarmGrey: return Palette::RedGrey;
    default: return Palette::Cube;
    }
}

// The index packs red in the low three bits, green in the next three and blue in the top two.
// Entry 77 is red 160, green 32, blue 64, with a grey value of 9408 >> 7 = 73. Entries are four
// bytes apart, and the fourth byte is not written.
void WritePalette(uint8_t* palette, Palette kind) {
    for (int32_t i = 0; i < 256; ++i) {
        const int32_t r = 32 * (i % 8);
        const int32_t g = 32 * ((i / 8) % 8);
        const int32_t b = 64 * (i / 64);
        const int32_t y = (38 * r + 76 * g + 14 * b) >> 7;
        int32_t red = y, green = y, blue = y;
        switch (kind) {
        case Palette::Cube: red = r, green = g, blue = b; break;
        case Palette::Grey: break;
        case Palette::Sepia:
            red = y + 32 > 255 ? 255 : y + 32;
            blue = y - 16 < 0 ? 0 : y - 16;
            break;
        // Needs no limit: the brightest cube entry has a grey value of 220, so adding 32 reaches
        // 252 at most.
        case Palette::BlueGrey: blue = y + 32; break;
        case Palette::RedGrey: red = y + 32; break;
        }
        uint8_t* entry = palette + 4 * i;
        entry[0] = static_cast<uint8_t>(blue);
        entry[1] = static_cast<uint8_t>(green);
        entry[2] = static_cast<uint8_t>(red);
    }
}

// The standard scene preset; only the tint kind comes from the settings.
constexpr ImgCorrMode kStandardScene = {
    .sceneNumber = 2,
    .sceneWeight = 5,
    .sceneWeight2 = 5,
    .contrastClass = 2,
    .brightnessClass = 4,
    .gammaClass = 4,
    .balanceClass = 3,
    .saturationClass = 2,
    .highlightClass = 2,
    .furtherClass = {2, 0, 0, 0, 0},
    .tintKind = kTintColour,
    .sceneChanged = 0,
    .sceneMarker = 0,
};

// The one list of the context's working rows, used for both allocation and release, so a row added
// here is handled by both. The callback must accept byte and int32_t pointers by reference.
template <typename F>
void ForEachBuffer(ImgCorrContext* c, F&& f) {
    f(c->workRow);
    f(c->wideRow);
    for (uint8_t*& row : c->window) f(row);
    f(c->outRow);
    f(c->wideRow2);
}

void FreeBuffers(ImgCorrContext* c) {
    ForEachBuffer(c, [c](auto*& block) { ImgCorrRelease(c->memory, block); });
}

// Copies the input stride in full, padding included. This relies on ImgCorr_Process having refused
// an output stride smaller than the input's.
void PlainCopy(ImgCorrContext* c) {
    const uint8_t* in = c->inputPixels;
    uint8_t* out = c->outputPixels;
    for (int32_t y = 0; y < c->input.height; ++y) {
        std::memcpy(out, in, static_cast<size_t>(c->input.rowStride));
        in += c->input.rowStride;
        out += c->output.rowStride;
    }
}

// Analysis and tables for the whole picture; false when the tables could
// not be built, and then no row may be written.
bool PrepareCorrection(ImgCorrContext* c) {
    // A failed analysis leaves its results partly filled; the tables still follow them.
    ImgCorrAnalyse(&c->geometry, &c->params, &c->mode, &c->statistics, &c->result, c->memory);
    // The tables are built from the parameters and result the analysis has just written, so the
    // order matters.
    return ImgCorrBuildTables(&c->geometry, &c->params, &c->result, &c->tables, c->memory) == kImgCorrStatusOk;
}

void CorrectRows(ImgCorrContext* c) {
    for (int32_t y = 0; y < c->input.height; ++y) {
        ImgCorrGatherRow(c, y, c->workRow);
        ImgCorrApplyRow(&c->geometry, &c->params, &c->tables, c->workRow, c->outRow);
        ImgCorrScatterRow(c, y, c->outRow);
    }
}

bool ValidContext(const ImgCorrContext* c) { return c && c->signature == kContextSignature; }

}  // namespace

// The working row is in red, green, blue order whatever the layout, so the later stages need not
// know it.
void ImgCorrGatherRow(const ImgCorrContext* c, int32_t y, uint8_t* working) {
    const uint8_t* in = c->inputPixels + static_cast<ptrdiff_t>(y) * c->input.rowStride;
    for (int32_t x = 0; x < c->input.width; ++x, in += c->pixelStep, working += 3) {
        working[0] = in[c->redPos];
        working[1] = in[c->greenPos];
        working[2] = in[c->bluePos];
    }
}

// Writes three bytes per pixel; the fourth byte of a four-byte layout keeps what the output
// already held. The input's positions apply because both layouts must be equal.
void ImgCorrScatterRow(ImgCorrContext* c, int32_t y, const uint8_t* working) {
    uint8_t* out = c->outputPixels + static_cast<ptrdiff_t>(y) * c->output.rowStride;
    for (int32_t x = 0; x < c->output.width; ++x, out += c->pixelStep, working += 3) {
        out[c->redPos] = working[0];
        out[c->greenPos] = working[1];
        out[c->bluePos] = working[2];
    }
}

// Keeps the pixel and memory pointers without copying what they point to, so both must outlive the
// context. The caller's context pointer is set only on success.
int ImgCorrCreate(const ImgCorrImage* image, const void* pixels, ImgCorrContext** context,
                  const ImgCorrMemory* memory) {
    if (!image || !pixels || !context) return kImgCorrMissingArgument;
    Layout layout;
    if (!LayoutOf(image->layoutCode, layout)) return kImgCorrBadLayout;
    // Rows must fit their stride, and a working row must be addressable.
    const int64_t rowBytes = static_cast<int64_t>(image->width) * layout.step;
    // The product is formed in 64 bits so that a huge width cannot wrap. As a pixel has at least
    // three bytes, the limit also keeps 3 * width within int32_t below. Height is not tested; the
    // row loops do nothing for zero or less.
    if (image->width <= 0 || rowBytes > INT32_MAX || image->rowStride < rowBytes) return kImgCorrBadLayout;
    if (!memory) memory = ImgCorrGlobalMemory();

    auto* c = static_cast<ImgCorrContext*>(ImgCorrAllocate(memory, 1, sizeof(ImgCorrContext), true));
    if (!c) return kImgCorrNoMemory;
    c->memory = memory;
    c->input = *image;
    c->inputPixels = static_cast<const uint8_t*>(pixels);

    // Counts elements, not bytes: a width of 100 gives 315, which is 315 bytes for a byte row and
    // 1260 for an int32_t row.
    const uint64_t n = 3 * static_cast<uint64_t>(image->width) + kRowSlack;
    bool obtained = true;
    ForEachBuffer(c, [&](auto*& block) {
        using Element = std::remove_reference_t<decltype(*block)>;
        block = static_cast<Element*>(ImgCorrAllocate(memory, n, sizeof(Element), true));
        // Goes on after a failure, so every pointer ends up as a block or null and FreeBuffers can
        // handle them all.
        obtained = obtained && block;
    });
    if (!obtained) {
        FreeBuffers(c);
        ImgCorrRelease(memory, c);
        return kImgCorrNoMemory;
    }

    c->redPos = layout.red;
    c->greenPos = layout.green;
    c->bluePos = layout.blue;
    c->pixelStep = layout.step;
    ImgCorrGeometry& g = c->geometry;
    g.rowBytes = 3 * image->width;
    g.processingMode = 1;
    g.sampleBits = 8;
    g.workingLayout = 0;
    g.width = g.width2 = image->width;
    g.height = g.height2 = image->height;
    ImgCorrFillStatistics(&c->statistics);
    // Set last, so the context counts as valid only once it is complete.
    c->signature = kContextSignature;
    *context = c;
    return kImgCorrDone;
}

int ImgCorr_Create(const ImgCorrImage* image, const void* pixels, ImgCorrContext** context, void* /*module*/) {
    return ImgCorrCreate(image, pixels, context, ImgCorrGlobalMemory());
}

// Checks everything before touching the context, then resets mode, parameters and geometry, so one
// call does not inherit another's values. Only the settings, never the picture, choose the path.
int ImgCorr_Process(ImgCorrContext* c, const ImgCorrSettings* settings, const ImgCorrImage* image, void* pixels,
                    void* palette) {
    if (!ValidContext(c)) return kImgCorrNoContext;
    if (!settings || !image || !pixels || settings->size != kImgCorrSettingsSize) return kImgCorrMissingArgument;
    Layout layout;
    if (!LayoutOf(image->layoutCode, layout)) return kImgCorrBadOutputLayout;
    // Gather and scatter share one set of channel positions, so the layouts have to match.
    if (image->layoutCode != c->input.layoutCode) return kImgCorrOutputMismatch;
    // The rows written are the input's: the output must have room for each of them.
    if (image->width != c->input.width || image->height != c->input.height ||
        image->rowStride < c->input.rowStride) {
        return kImgCorrOutputMismatch;
    }

    c->output = *image;
    c->outputPixels = static_cast<uint8_t*>(pixels);
    std::memcpy(&c->settings, settings, kSettingsKept);
    ImgCorrSettings& s = c->settings;
    if (s.toneMode == 0) s.toneMode = kNoTone;

    const int32_t tintKind = TintKindOf(s.revision, s.colourMode);
    c->mode = kStandardScene;
    c->mode.tintKind = tintKind;
    c->params = {};
    c->geometry.processingMode = 1;
    c->geometry.sampleBits = 8;
    ImgCorrSetup(&c->geometry, &c->mode, &c->params);

    const bool correcting = s.colourMode != kNoColour;
    if (s.toneMode == kNoTone) {
        if (!correcting) {
            PlainCopy(c);
        } else {
            // The tables live for one call only and are released even when building them failed.
            // In that case the output pixels stay as they were.
            if (PrepareCorrection(c)) CorrectRows(c);
            ImgCorrFreeTables(&c->tables);
        }
    } else if (s.revision == kImgCorrRevision || s.toneMode != kSoftGlow) {
        // The sample picture's revision draws nothing for a tone mode, and
        // the overlay tone modes are not offered.
        return kImgCorrDone;
    } else if (!correcting) {
        ImgCorrSoftGlow(c, false);
    } else {
        if (PrepareCorrection(c)) ImgCorrSoftGlow(c, true);
        ImgCorrFreeTables(&c->tables);
    }

    // The palette follows the tint kind even when no correction ran; plain colour gets the cube.
    if (palette) WritePalette(static_cast<uint8_t*>(palette), PaletteOf(tintKind));
    return kImgCorrDone;
}

int ImgCorr_Destroy(ImgCorrContext* c) {
    if (!ValidContext(c)) return kImgCorrNoContext;
    FreeBuffers(c);
    // Cleared before the block is given back, so the freed memory no longer carries a valid
    // signature.
    c->signature = 0;
    const ImgCorrMemory* memory = c->memory;
    // Clears only the local pointer; the caller must drop its own. The input and output pixels
    // belong to the caller and are not freed.
    ImgCorrRelease(memory, c);
    return kImgCorrDone;
}
