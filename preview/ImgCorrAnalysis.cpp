// Correction analysis: from the built-in picture statistics and the mode
// record to the amounts of every correction step.
#include <algorithm>
#include <cmath>

#include "ImgCorrEngine.h"

namespace {

// Black point of the standard scene, the only one the engine selects.
constexpr int32_t kSceneBlack = -5;

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return std::min(std::max(v, lo), hi); }

// Cuts the fraction off. The argument must not be negative, and both users settle the sign of the
// difference before they call.
int32_t SqrtTrunc(int32_t v) { return static_cast<int32_t>(std::sqrt(static_cast<double>(v))); }

// scale maps the input level range onto the scene's black-to-top range;
// false when that range is empty.
bool LevelScale(const ImgCorrParams& params, const ImgCorrStatistics& stats, int32_t w, int32_t& scale) {
    // w counts in fifths: at 5 top equals whiteLevel, at 0 it stays 255. The built-in whiteLevel
    // of 255 gives a range of 260 and a scale of 65025 / 260 = 250; a whiteLevel of 235 at weight
    // 5 would give 65025 / 240 = 270.
    const int32_t top = 255 - ((255 - stats.whiteLevel) * w) / 5;
    const int32_t range = top - kSceneBlack;
    if (range <= 0) return false;
    scale = ((params.inputHigh - params.inputLow) * 255) / range;
    return true;
}

}  // namespace

namespace {

constexpr ImgCorrStatistics kSamplePicture = {
    .switches = 3,
    .whiteLevel = 255,
    .darkReference = 69,
    .balanceReference = 191,
    .balanceLevel = {188, 195, 190},
    .meanLevel = 131,
    .level = {218, 173, 136},
    .highlightCount = 49,
    .saturationMeasure = 135,
    .gammaBias = 0,
};

// The standard parameter set of the standard scene, the only one selected.
constexpr ImgCorrParams kStandardParams = {
    .inputLow = 0,
    .inputHigh = 255,
    .midtoneTarget = 168,
    .contrastWeight = 2,
    .balanceWeight = 4,
    .highlightTarget = {230, 191, 184},
    .saturationReference = 112,
    .highlightStrength = 17,
    .midtoneReference = 64,
    .flags = 0,
};

}  // namespace

void ImgCorrFillStatistics(ImgCorrStatistics* statistics) { *statistics = kSamplePicture; }

// Replaces the whole parameter record, so values the caller put there are lost. A missing argument
// is reported before anything is written.
int ImgCorrSetup(ImgCorrGeometry* geometry, const ImgCorrMode* mode, ImgCorrParams* params) {
    if (!geometry) return kImgCorrStatusNoGeometry;
    if (!params) return kImgCorrStatusNoParams;
    if (!mode) return kImgCorrStatusNoMode;
    *params = kStandardParams;
    if (mode->tintKind != kTintColour) params->flags = kImgCorrTintFlag;
    return kImgCorrStatusOk;
}

int ImgCorrAnalyse(ImgCorrGeometry* geometry, ImgCorrParams* params, ImgCorrMode* mode,
                   const ImgCorrStatistics* statistics, ImgCorrResult* result, const ImgCorrMemory* memory) {
    if (!geometry) return kImgCorrStatusNoGeometry;
    if (!params) return kImgCorrStatusNoParams;
    if (!statistics) return kImgCorrStatusNoStatistics;
    if (!mode) return kImgCorrStatusNoMode;
    if (!result) return kImgCorrStatusNoResult;
    *result = {};
    // The result is zero from here on, so a return before the first step, as with bit 0 of
    // switches off, means no correction at all.
    ImgCorrResult& r = *result;
    const ImgCorrStatistics& st = *statistics;
    const ImgCorrParams& pa = *params;
    const int32_t w = mode->sceneWeight;

    mode->sceneChanged = 0;
    mode->sceneMarker = 0;
    // pa refers to the record that is refilled here, so the steps below work with the standard
    // values.
    if (int status = ImgCorrSetup(geometry, mode, params)) return status;
    if (!(st.switches & 1)) return kImgCorrStatusOk;

    int32_t scale = 0;
    // Black, white and contrast.
    if (!LevelScale(pa, st, w, scale)) return kImgCorrStatusNoStatistics;
    int32_t m = (st.darkReference * scale) / 255;
    // Only a dark reference below the mid-tone reference raises the contrast. The sample gives 69
    // * 250 / 255 = 67, not below 64, so 0; a darkReference of 30 would give 29, then the root of
    // 35 cut to 5, and 5 * 2 / 4 = 2.
    const int32_t e = m < pa.midtoneReference ? SqrtTrunc(pa.midtoneReference - m) * pa.contrastWeight / 4 : 0;
    r.contrast = (e * w) / 5;
    r.whiteReduction = ((255 - st.whiteLevel) * w) / 5;
    r.blackOffset = kSceneBlack;

    // Brightness: towards the mid-tone target.
    if (!LevelScale(pa, st, w, scale)) return kImgCorrStatusNoStatistics;
    const int32_t e2 = (kSceneBlack * scale) / 255;
    m = (st.darkReference * scale) / 255;
    const int32_t f = (st.meanLevel * scale) / 255 - e2;
    const int32_t g = pa.midtoneTarget - f;
    // Brightening gets twice the root that darkening gets: a gap of 36 yields 12, a gap of -36
    // yields -6. The sample has f = 128 + 4 = 132 and so g = 36.
    int32_t h = g > 0 ? SqrtTrunc(4 * g) : -SqrtTrunc(-g);
    // A darker reference strengthens the change, and a reference of zero would divide by zero, so
    // h then stays as it is. The sample gives 64 * 12 / 67 = 11.
    if (m != 0) h = (pa.midtoneReference * h) / m;
    r.brightness = (h * mode->sceneWeight2) / 5;

    // Colour balance.
    if (!LevelScale(pa, st, w, scale)) return kImgCorrStatusNoStatistics;
    auto setShifts = [](int32_t* target, int32_t red, int32_t green, int32_t blue) {
        target[0] = red;
        target[1] = green;
        target[2] = blue;
    };
    // The fixed tints differ in where they act: curveShift goes into the building of the curve,
    // while offset is added to the finished curve value, as the highlight step below does.
    switch (mode->tintKind) {
    case kTintOldSepia: setShifts(r.curveShift, 25, 0, -25); break;
    case kTintSepia: setShifts(r.offset, 25, 0, -25); break;
    case kTintCoolGrey: setShifts(r.curveShift, -6, 0, 6); break;
    case kTintWarmGrey: setShifts(r.curveShift, 4, -1, -3); break;
    case kTintColour:
        // Three equal levels mean a neutral picture, and the shifts stay zero.
        if (st.balanceLevel[0] != st.balanceLevel[1] || st.balanceLevel[1] != st.balanceLevel[2]) {
            for (int c = 0; c < 3; ++c) {
                // Dividing by 510 takes half the scaled distance. Small casts vanish in the
                // truncation: red gives 3 * 250 / 510 = 1, and 4 * 1 / 5 is 0.
                const int32_t d = ((st.balanceReference - st.balanceLevel[c]) * scale) / 510;
                r.curveShift[c] = (w * ((pa.balanceWeight * d) / 5)) / 5;
            }
        }
        break;
    default: break;  // grey: neutral
    }

    // Saturation.
    if (!LevelScale(pa, st, w, scale)) return kImgCorrStatusNoStatistics;
    // Weakly coloured pictures are left alone. The sample's 135 scales to 131, above the reference
    // of 112, so o is negative and nothing is raised.
    if (st.saturationMeasure >= 64) {
        m = (scale * st.saturationMeasure) >> 8;
        int32_t o = (pa.saturationReference - m) / 2;
        if (o >= 1) {
            o = std::min(o, 50);
            for (int32_t& s : r.saturation) s = (o * w) / 5;
        }
    }

    // Gamma; processing mode 1 brightens the mid-tones a little.
    r.gammaLevel = Clamp((st.gammaBias * w) / 5, -50, 20) + (geometry->processingMode == 1 ? 12 : 0);

    // Grey-conversion weights of the tinted modes.
    if (mode->tintKind != kTintColour) {
        params->flags |= kImgCorrTintFlag;
        // Channels below the mean gain weight and those above it lose. The sample mean is 527 / 3
        // = 175, which leads to weights of -57, 2 and 52.
        const int32_t c = (st.level[0] + st.level[1] + st.level[2]) / 3;
        for (int k = 0; k < 3; ++k) {
            int32_t change = (c - st.level[k]) * 2;
            change = (4 * change) / 3;
            r.tintWeight[k] = (change * w) / 10;
        }
    }

    // Highlight-blend shifts, measured on the 8-bit preview curves.
    if (st.highlightCount >= 1) {
        int32_t curve[256];
        int32_t gamma[256];
        for (int c = 0; c < 3; ++c) {
            if (int status = ImgCorrBuildCurve(r, c, true, curve, gamma, memory)) return status;
            const int32_t x = Clamp(curve[Clamp(st.level[c], 0, 255)] + r.offset[c], 0, 255);
            // A point on either end leaves no curve to fit.
            if (x <= 0 || x >= 255) continue;
            ImgCorrSpline s;
            if (!s.Fit({0, x, 255}, {0, pa.highlightTarget[c], 255}, memory)) return kImgCorrStatusNoMemory;
            // The shift is how far the fitted curve moves level 192, taken at 17 percent. If
            // s(192) were 212, then 20 * 17 / 100 = 3, which weight 5 leaves at 3.
            r.highlightShift[c] = ((((s(192) - 192) * pa.highlightStrength) / 100) * w) / 5;
        }
    }

    // Limits.
    for (int32_t* v : {&r.blackOffset, &r.whiteReduction, &r.contrast, &r.brightness, &r.gammaLevel}) {
        *v = Clamp(*v, -50, 50);
    }
    // channelBlack and channelWhite are set by no step above and are still zero here.
    for (int32_t* a : {r.channelBlack, r.channelWhite, r.curveShift, r.offset, r.saturation, r.highlightShift}) {
        for (int c = 0; c < 3; ++c) a[c] = Clamp(a[c], -50, 50);
    }
    // The wider limit lets the sample's red weight of -57 through, which a limit of 50 would cut.
    for (int32_t& v : r.tintWeight) v = Clamp(v, -70, 70);
    return kImgCorrStatusOk;
}
