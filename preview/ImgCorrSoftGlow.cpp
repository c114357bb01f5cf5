// Soft glow (tone mode 1): every pixel becomes the weighted average of its
// 9 × 9 neighbourhood wherever that average is brighter than the pixel.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "ImgCorrEngine.h"

namespace {

constexpr int kTaps = 9;
constexpr int kCentre = 4;

// Strength 0 gives weights 1 2 3 4 4 4 3 2 1, sum 24, divisor 576. Strength 5 gives 1 1 1 2 1 2 1
// 1 1 and 121. Other values give eight ones around a centre of 0, divisor 64, so the pixel's own
// row and column drop out.
void SetWeights(ImgCorrGlow& glow, int32_t strength) {
    glow.strengthIndex = strength == 0 ? 1 : strength == 5 ? 3 : 10;
    const int32_t s = glow.strengthIndex;
    glow.weight[kCentre] = 4 / s;
    for (int32_t i = 0; i < kCentre; ++i) glow.weight[i] = glow.weight[kTaps - 1 - i] = i / s + 1;
    uint32_t sum = 0;
    for (int32_t w : glow.weight) sum += static_cast<uint32_t>(w);
    // Squared because the same weights are applied twice, once down the columns and once along the
    // row.
    glow.divisor = sum * sum;
}

// One output row from the nine window rows (window[kCentre] is the row itself).
void Filter(const ImgCorrGlow& glow, uint8_t* const* window, int32_t width, uint8_t* out) {
    for (int32_t x = 0; x < width; ++x) {
        for (int c = 0; c < 3; ++c) {
            uint32_t v = 0;
            // The column sums are finished for the whole row first, since the second pass reads up
            // to four columns on either side.
            for (int k = 0; k < kTaps; ++k) v += static_cast<uint32_t>(glow.weight[k]) * window[k][3 * x + c];
            glow.columnSum[c][x] = v;
        }
    }
    for (int32_t x = 0; x < width; ++x) {
        uint32_t f[3];
        for (int c = 0; c < 3; ++c) {
            uint32_t s = 0;
            for (int k = 0; k < kTaps; ++k) {
                // Repeats the edge pixels: at x = 0 the first five taps all read column 0.
                const int32_t at = std::clamp(x - kCentre + k, 0, width - 1);
                s += static_cast<uint32_t>(glow.weight[k]) * glow.columnSum[c][at];
            }
            f[c] = s / glow.divisor;
        }
        const uint8_t* own = window[kCentre] + 3 * x;
        const int32_t averaged = static_cast<int16_t>(f[0]) + static_cast<int16_t>(f[1]) + static_cast<int16_t>(f[2]);
        // Compares the sum of the three channels and then switches the whole pixel, so averaged
        // and own channels are never mixed. A tie keeps the pixel.
        const bool brighter = averaged > own[0] + own[1] + own[2];
        for (int c = 0; c < 3; ++c) out[3 * x + c] = brighter ? static_cast<uint8_t>(f[c]) : own[c];
    }
}

}  // namespace

void ImgCorrSoftGlow(ImgCorrContext* c, bool correcting) {
    ImgCorrGlow& glow = c->glow;
    glow = {};
    SetWeights(glow, c->settings.strength);
    const int32_t width = c->input.width;
    const int32_t height = c->input.height;

    bool obtained = true;
    // If one of the three sums cannot be had, no row is written, and the release at the end copes
    // with the null pointers.
    for (uint32_t*& sums : glow.columnSum) {
        sums = static_cast<uint32_t*>(ImgCorrAllocate(c->memory, static_cast<uint64_t>(width), sizeof(uint32_t), true));
        obtained = obtained && sums;
    }

    if (obtained && height > 0) {
        uint8_t* window[kTaps];
        // A local copy is rotated, so the context's own row order stays as it was.
        std::copy(std::begin(c->window), std::end(c->window), window);
        // Rows past the last are the last row again, so short pictures stay inside their rows.
        auto load = [&](int32_t row, uint8_t* dest) {
            row = std::min(row, height - 1);
            if (correcting) {
                ImgCorrGatherRow(c, row, c->workRow);
                ImgCorrApplyRow(&c->geometry, &c->params, &c->tables, c->workRow, dest);
            } else {
                ImgCorrGatherRow(c, row, dest);
            }
        };
        // Rotates pointers rather than pixels; the oldest row's buffer moves to the end, ready to
        // be overwritten.
        auto shift = [&] {
            uint8_t* first = window[0];
            std::copy(window + 1, window + kTaps, window);
            window[kTaps - 1] = first;
        };
        auto emit = [&](int32_t y) {
            Filter(glow, window, width, c->outRow);
            ImgCorrScatterRow(c, y, c->outRow);
        };

        // window[0] is shifted out before it is used.
        for (int k = 1; k <= kCentre + 1; ++k) load(0, window[k]);
        // Places rows 1 to 3 at 6 to 8. After the first shift, row 0 fills positions 0 to 4, which
        // repeats the top edge, and row 4 is loaded into the last.
        for (int k = kCentre + 2; k < kTaps; ++k) load(k - kCentre - 1, window[k]);
        int32_t y = 0;
        for (; y < height - kCentre; ++y) {
            shift();
            load(y + kCentre, window[kTaps - 1]);
            emit(y);
        }
        // The last four rows have no new row to load, so the bottom row is copied from its
        // neighbour instead of being corrected again.
        for (; y < height; ++y) {
            shift();
            std::memcpy(window[kTaps - 1], window[kTaps - 2], 3 * static_cast<size_t>(width));
            emit(y);
        }
    }

    for (uint32_t*& sums : glow.columnSum) ImgCorrRelease(c->memory, sums);
}
