// Correction tables and the pixel pass. Tables hold ten-bit values (four
// times the 8-bit scale) so that the last step down to 8 bits can dither.
#include <algorithm>
#include <cstdlib>

#include "ImgCorrEngine.h"

namespace {

// Four times 255. With the largest dither step of 3 added, 1023 >> 2 is still 255, so the bytes
// written by ImgCorrApplyRow cannot wrap.
constexpr int32_t kTableMax = 1020;
// Indexed by twice the row parity plus the pixel parity. A ten-bit value of 4n + 2 becomes n + 1
// under the steps 2 and 3 and n under 0 and 1, so half the pixels round up.
constexpr int32_t kDither[4] = {0, 2, 3, 1};

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return std::min(std::max(v, lo), hi); }

// Spreads an 8-bit curve over 0-1020 through a spline of its key points,
// keeping the flat runs at either end flat.
bool TenBitTable(const int32_t* v, int32_t* table, const ImgCorrMemory* memory) {
    int32_t lead = 0;
    int32_t tail = 0;
    // The caps keep lead at 127 or less and last at 129 or more, so every choice of knots below
    // stays strictly increasing around 128.
    for (int j = 1; j <= 254; ++j) {
        if (v[j] == v[0] && lead < 127) ++lead;
        if (v[j] == v[255] && tail < 126) ++tail;
    }
    const int32_t last = 255 - tail;
    const int32_t y0 = 4 * v[0];
    const int32_t yEnd = 4 * v[255];
    ImgCorrSpline s;
    bool fitted;
    // A quarter knot is used only where it lies strictly between the flat runs: a lead of 70 drops
    // the knot at 64, a last of 180 drops the one at 192.
    if (last > 192 && lead < 64) {
        fitted = s.Fit({lead, 64, 128, 192, last}, {y0, 4 * v[64], 4 * v[128], 4 * v[192], yEnd}, memory);
    } else if (last > 192) {
        fitted = s.Fit({lead, 128, 192, last}, {y0, 4 * v[128], 4 * v[192], yEnd}, memory);
    } else if (lead < 64) {
        fitted = s.Fit({lead, 64, 128, last}, {y0, 4 * v[64], 4 * v[128], yEnd}, memory);
    } else {
        fitted = s.Fit({lead, 128, last}, {y0, 4 * v[128], yEnd}, memory);
    }
    if (!fitted) return false;
    // A spline can swing past its key points between them, hence the clamp.
    for (int32_t l = 0; l < 256; ++l) table[l] = Clamp(s(l), 0, kTableMax);
    return true;
}

}  // namespace

// Leaves the 8-bit curve in v. The adjustments move three key points only; one last spline through
// them is then applied to the stretched values. gamma is scratch space, written only when
// gammaLevel is not zero.
int ImgCorrBuildCurve(const ImgCorrResult& r, int ch, bool clampStages, int32_t* v, int32_t* gamma,
                      const ImgCorrMemory* memory) {
    // Stretch between the black and white points.
    const int32_t b = r.blackOffset + r.channelBlack[ch];
    const int32_t w = r.whiteReduction + r.channelWhite[ch];
    const double span = static_cast<double>(255 - b - w);
    for (int32_t j = 0; j < 256; ++j) {
        // With b = 10 and w = 5 the span is 240: j = 10 gives 0, j = 130 gives 127.5 and is cut to
        // 127, j = 250 gives 255.
        const double x = (255.0 / span) * j + static_cast<double>(-255 * b) / span;
        v[j] = Clamp(static_cast<int32_t>(x), 0, 255);
    }

    // Key points at a quarter, half and three quarters, moved by each step.
    int32_t key[3] = {64, 128, 192};
    auto through = [&](const ImgCorrSpline& s) {
        for (int32_t& k : key) k = clampStages ? Clamp(s(k), 0, 255) : s(k);
    };
    ImgCorrSpline s;
    if (const int32_t c = r.contrast) {
        // A contrast of 10 maps 64 to 54 and 192 to 202, steepening the middle.
        if (!s.Fit({0, 64, 192, 255}, {0, 64 - c, 192 + c, 255}, memory)) return kImgCorrStatusNoMemory;
        through(s);
    }
    if (const int32_t g = r.brightness) {
        // Brightening lifts the curve at 64, darkening pulls it down at 192, so -20 maps 192 to
        // 172.
        const bool fitted = g > 0 ? s.Fit({0, 64, 255}, {0, 64 + g, 255}, memory)
                                  : s.Fit({0, 192, 255}, {0, 192 + g, 255}, memory);
        if (!fitted) return kImgCorrStatusNoMemory;
        through(s);
    }
    if (const int32_t shift = r.curveShift[ch]) {
        if (!s.Fit({0, 192, 255}, {0, 192 + shift, 255}, memory)) return kImgCorrStatusNoMemory;
        through(s);
    }
    if (const int32_t level = r.gammaLevel) {
        BuildGammaTable(((level + 100) * 2048) / 100, gamma);
        // The key points index a table of 256 entries, so they are clamped here even when
        // clampStages is false.
        for (int32_t& k : key) k = gamma[Clamp(k, 0, 255)];
    }

    if (!s.Fit({0, 64, 128, 192, 255}, {0, key[0], key[1], key[2], 255}, memory)) return kImgCorrStatusNoMemory;
    for (int32_t j = 0; j < 256; ++j) v[j] = Clamp(s(v[j]), 0, 255);
    return kImgCorrStatusOk;
}

int ImgCorrBuildTables(const ImgCorrGeometry* geometry, const ImgCorrParams* params, const ImgCorrResult* result,
                       ImgCorrTables* tables, const ImgCorrMemory* memory) {
    if (!tables) return kImgCorrStatusNoTables;
    if (!result) return kImgCorrStatusTablesNoResult;
    if (!geometry || geometry->processingMode < 0 || geometry->processingMode > 2) return kImgCorrStatusBadGeometry;
    const ImgCorrResult& r = *result;
    ImgCorrTables& t = *tables;
    // Overwrites the table pointers without releasing them, so tables built earlier must be freed
    // before this call.
    t = {};
    t.memory = memory;
    t.redPos = 0;
    t.greenPos = 1;
    t.bluePos = 2;
    t.step = 3;
    static constexpr int32_t kGreyWeight[3] = {38, 76, 14};
    for (int c = 0; c < 3; ++c) {
        // Percent to 128ths, rounded: 50 becomes 6450 / 100 = 64. Zero leaves colours as they are.
        t.saturationGain[c] = (r.saturation[c] * 128 + 50) / 100;
        // The fixed weights add up to 128, matching the shift by 7 in ImgCorrApplyRow.
        t.greyWeight[c] = kGreyWeight[c] + r.tintWeight[c];
    }

    bool obtained = true;
    for (int32_t** table : {&t.gamma, &t.base[0], &t.base[1], &t.base[2], &t.blend[0], &t.blend[1], &t.blend[2]}) {
        *table = static_cast<int32_t*>(ImgCorrAllocate(memory, 256, sizeof(int32_t), false));
        obtained = obtained && *table;
    }
    if (!obtained) {
        ImgCorrFreeTables(tables);
        return kImgCorrStatusNoMemory;
    }

    int32_t curve[256];
    for (int c = 0; c < 3; ++c) {
        if (ImgCorrBuildCurve(r, c, false, curve, t.gamma, memory) != kImgCorrStatusOk ||
            !TenBitTable(curve, t.base[c], memory)) {
            ImgCorrFreeTables(tables);
            return kImgCorrStatusNoMemory;
        }
        if (const int32_t o = r.offset[c]) {
            for (int j = 0; j < 256; ++j) t.base[c][j] = Clamp(t.base[c][j] + 4 * o, 0, kTableMax);
        }
    }

    // Red-tone blend: lifts or lowers each channel's upper range a little.
    if (r.highlightShift[0] || r.highlightShift[1] || r.highlightShift[2]) {
        for (int c = 0; c < 3; ++c) {
            ImgCorrSpline s;
            if (!s.Fit({0, 192, 255}, {0, 768 + 4 * r.highlightShift[c], kTableMax}, memory)) {
                ImgCorrFreeTables(tables);
                return kImgCorrStatusNoMemory;
            }
            // The blend starts from the finished base value, offset included, rounded back to 8
            // bits to index the spline.
            for (int j = 0; j < 256; ++j) t.blend[c][j] = Clamp(s((t.base[c][j] + 2) >> 2), 0, kTableMax);
        }
        // Set only once all three tables are filled; without it ImgCorrApplyRow does not read
        // them.
        t.blendFlags |= kImgCorrBlendFilled;
    }
    return kImgCorrStatusOk;
}

// Each pixel is read whole before it is written, so in and out may be the same row. rowBytes has
// to be a multiple of the pixel step.
int ImgCorrApplyRow(const ImgCorrGeometry* geometry, const ImgCorrParams* params, ImgCorrTables* tables,
                    const uint8_t* in, uint8_t* out) {
    ImgCorrTables& t = *tables;
    ++t.rowCounter;
    const int32_t p = static_cast<int32_t>(t.rowCounter % 2);
    const bool tint = params->flags & kImgCorrTintFlag;
    const bool blend = t.blendFlags & kImgCorrBlendFilled;
    const int32_t step = t.step;
    for (int32_t q = 0; q < geometry->rowBytes; q += step) {
        int32_t R = in[q + t.redPos];
        int32_t G = in[q + t.greenPos];
        int32_t B = in[q + t.bluePos];
        if (tint) {
            const int32_t y = Clamp((t.greyWeight[0] * R + t.greyWeight[1] * G + t.greyWeight[2] * B) >> 7, 0, 255);
            R = G = B = y;
        }
        int32_t r = t.base[0][R];
        int32_t g = t.base[1][G];
        int32_t b = t.base[2][B];
        if (blend) {
            // Measures how far red exceeds the mean of green and blue. At 128 the blend table
            // counts fully, at 64 or 192 by half, and it fades out towards 0 and 256.
            const int32_t tone = 2 * R - B - G;
            if (tone >= 1 && tone <= 255) {
                const int32_t a = std::abs(128 - tone);
                r = (t.blend[0][R] * (128 - a) + r * a) >> 7;
                g = (t.blend[1][G] * (128 - a) + g * a) >> 7;
                b = (t.blend[2][B] * (128 - a) + b * a) >> 7;
            }
        }
        // All three channels are pushed away from the same mean, taken before any of them changes.
        // With a gain of 64, a distance of 100 grows by 50; a grey pixel stays grey.
        const int32_t m = (r + g + b) / 3;
        r = Clamp(r + (((r - m) * t.saturationGain[0] + 64) >> 7), 0, kTableMax);
        g = Clamp(g + (((g - m) * t.saturationGain[1] + 64) >> 7), 0, kTableMax);
        b = Clamp(b + (((b - m) * t.saturationGain[2] + 64) >> 7), 0, kTableMax);
        const int32_t d = kDither[2 * p + (q / step) % 2];
        out[q + t.redPos] = static_cast<uint8_t>((r + d) >> 2);
        out[q + t.greenPos] = static_cast<uint8_t>((g + d) >> 2);
        out[q + t.bluePos] = static_cast<uint8_t>((b + d) >> 2);
    }
    return kImgCorrStatusOk;
}

// Also serves ImgCorrBuildTables when it gives up halfway. Releases through the memory interface
// stored in the tables, so the caller need not pass it again.
void ImgCorrFreeTables(ImgCorrTables* tables) {
    if (!tables) return;
    ImgCorrTables& t = *tables;
    for (int32_t** table : {&t.gamma, &t.base[0], &t.base[1], &t.base[2], &t.blend[0], &t.blend[1], &t.blend[2]}) {
        ImgCorrRelease(t.memory, *table);
    }
}
