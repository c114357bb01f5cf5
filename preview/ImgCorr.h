// Image-correction engine: renders the sample picture the way a colour mode
// would print it. Plain functions over an opaque context; no windows, strings
// or files of its own.
#pragma once
#include <cstdint>

// Describes the input rows (ImgCorr_Create) or the output rows (ImgCorr_Process).
struct ImgCorrImage {
    int32_t width;
    int32_t height;
    int32_t bitCount;       // not read by the engine
    uint16_t layoutCode;    // 1, 2, 4 or 8
    uint16_t channelDepth;  // not read by the engine
    int32_t rowStride;
    int32_t reserved[3];    // never read
};

struct ImgCorrSettings {
    uint32_t size;         // kImgCorrSettingsSize
    int32_t revision;      // numbering of the colour modes
    int32_t colourMode;    // -1 none, 0-9
    int32_t toneMode;      // 0 or -1 none, 1-3
    int32_t strength;      // 0, 5 or 10
    int32_t smoothing;     // no effect on the pixels
    int32_t seventhWord;   // no effect
    uint8_t rest[28];      // never read
};
static_assert(sizeof(ImgCorrSettings) == 56, "settings record is 56 bytes");

constexpr uint32_t kImgCorrSettingsSize = 56;
// The colour-mode numbering the sample picture uses; tone modes draw nothing under it.
constexpr int32_t kImgCorrRevision = 3;

// Results of the entry points.
enum : int {
    kImgCorrDone = 0,
    kImgCorrBadLayout = 4,         // input descriptor unusable
    kImgCorrBadOutputLayout = 6,   // output layout code unknown
    kImgCorrNoMemory = 7,
    kImgCorrNoContext = 12,        // missing or already destroyed
    kImgCorrMissingArgument = 13,
    kImgCorrOutputMismatch = 17,   // output descriptor does not fit the input
};

struct ImgCorrContext;

// The input pixels are read during ImgCorr_Process: they must stay valid until then.
// The module is accepted for the caller's convenience and not used.
int ImgCorr_Create(const ImgCorrImage* image, const void* pixels, ImgCorrContext** context, void* module);
// palette: 256 entries of blue, green, red and a fourth byte left alone; may be null.
int ImgCorr_Process(ImgCorrContext* context, const ImgCorrSettings* settings, const ImgCorrImage* image,
                    void* pixels, void* palette);
int ImgCorr_Destroy(ImgCorrContext* context);
