// Inside the image-correction engine: the context, the records its stages
// share, and the stages themselves (analysis, tables, pixel pass, soft glow,
// curve routines). Only the engine and its tests include this.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "ImgCorr.h"

// ------------------------------------------------------------------ memory

// Every block of the engine comes from one of these. The engine's own is
// movable global memory; tests hand in one that fails on demand.
struct ImgCorrMemory {
    void* (*allocate)(const ImgCorrMemory* self, size_t bytes, bool zeroFill);
    void (*release)(const ImgCorrMemory* self, void* block);
};

const ImgCorrMemory* ImgCorrGlobalMemory();
// count × size bytes, or null when that does not fit or cannot be had. A null
// memory means the global one.
void* ImgCorrAllocate(const ImgCorrMemory* memory, uint64_t count, size_t size, bool zeroFill);
// Frees the block (if any) and clears the reference.
template <typename T>
void ImgCorrRelease(const ImgCorrMemory* memory, T*& block) {
    if (block) {
        const ImgCorrMemory* m = memory ? memory : ImgCorrGlobalMemory();
        m->release(m, const_cast<void*>(static_cast<const void*>(block)));
        block = nullptr;
    }
}

// ------------------------------------------------------------------ curves

// Natural cubic spline: coefficients receives one sixth of the second
// derivative at each point. False when its work memory cannot be had (the
// coefficients are then zero: straight segments).
bool SplineSetup(const int32_t* x, const int32_t* y, double* coefficients, int n,
                 const ImgCorrMemory* memory = nullptr);
int32_t SplineValue(const int32_t* x, const int32_t* y, const double* coefficients, int n, int32_t a);
// 5000 × ln(n), for 1 <= n <= 511.
int32_t IntLog(int32_t n);
// table[i] = 255 × (i / 255) ^ (exponent / 2048); 256 entries.
void BuildGammaTable(int32_t exponent, int32_t* table);

// Up to five control points with their fitted coefficients.
struct ImgCorrSpline {
    int32_t x[5];
    int32_t y[5];
    double sigma[5];
    int n;

    bool Fit(std::initializer_list<int32_t> xs, std::initializer_list<int32_t> ys, const ImgCorrMemory* memory);
    int32_t operator()(int32_t a) const { return SplineValue(x, y, sigma, n, a); }
};

// ------------------------------------------------------------------ records

// Internal statuses of the stages; they never reach the caller.
enum : int {
    kImgCorrStatusOk = 0,
    kImgCorrStatusNoGeometry = 1102,
    kImgCorrStatusNoParams = 1103,
    kImgCorrStatusNoStatistics = 1104,  // also an empty level range
    kImgCorrStatusNoMode = 1105,
    kImgCorrStatusNoResult = 1106,
    kImgCorrStatusNoMemory = 1200,
    kImgCorrStatusTablesNoResult = 1202,
    kImgCorrStatusNoTables = 1203,
    kImgCorrStatusBadGeometry = 1204,
};

enum ImgCorrTintKind : int32_t {
    kTintColour = 0,
    kTintGrey = 1,
    kTintOldSepia = 2,
    kTintSepia = 3,
    kTintCoolGrey = 4,
    kTintWarmGrey = 5,
};

struct ImgCorrMode {
    int32_t sceneNumber;
    int32_t sceneWeight;
    int32_t sceneWeight2;  // scales the brightness
    int32_t contrastClass;
    int32_t brightnessClass;
    int32_t gammaClass;
    int32_t balanceClass;
    int32_t saturationClass;
    int32_t highlightClass;
    int32_t furtherClass[5];
    int32_t tintKind;
    int32_t sceneChanged;
    int32_t sceneMarker;
};

struct ImgCorrGeometry {
    int32_t rowBytes;        // 3 × width
    int32_t processingMode;
    int32_t sampleBits;
    int32_t workingLayout;   // 0: red, green, blue bytes
    int32_t width;
    int32_t height;
    int32_t width2;
    int32_t height2;
    const void* imageStatistics[2];  // always absent
};

// The sample picture's statistics, built in rather than measured.
struct ImgCorrStatistics {
    uint32_t switches;  // bit 0: the analysis runs
    int32_t whiteLevel;
    int32_t darkReference;
    int32_t balanceReference;
    int32_t balanceLevel[3];
    int32_t meanLevel;
    int32_t level[3];
    int32_t highlightCount;
    int32_t saturationMeasure;
    int32_t gammaBias;
};

constexpr uint32_t kImgCorrTintFlag = 1;

struct ImgCorrParams {
    int32_t inputLow;
    int32_t inputHigh;
    int32_t midtoneTarget;
    int32_t contrastWeight;
    int32_t balanceWeight;
    int32_t highlightTarget[3];
    int32_t saturationReference;
    int32_t highlightStrength;  // percent
    int32_t midtoneReference;
    uint32_t flags;
};

// What the analysis decides; channel arrays are red, green, blue.
struct ImgCorrResult {
    int32_t blackOffset;
    int32_t channelBlack[3];
    int32_t whiteReduction;
    int32_t channelWhite[3];
    int32_t contrast;
    int32_t brightness;
    int32_t curveShift[3];
    int32_t offset[3];
    int32_t saturation[3];
    int32_t highlightShift[3];
    int32_t gammaLevel;
    int32_t tintWeight[3];
};

constexpr uint32_t kImgCorrBlendFilled = 1;

struct ImgCorrTables {
    const ImgCorrMemory* memory;
    uint32_t rowCounter;
    int32_t redPos, greenPos, bluePos, step;
    int32_t saturationGain[3];
    int32_t greyWeight[3];
    uint32_t blendFlags;
    int32_t* gamma;
    int32_t* base[3];
    int32_t* blend[3];
};

struct ImgCorrGlow {
    int32_t strengthIndex;
    int32_t weight[9];
    uint32_t divisor;
    uint32_t* columnSum[3];
};

struct ImgCorrContext {
    uint32_t signature;  // cleared by ImgCorr_Destroy
    const ImgCorrMemory* memory;
    ImgCorrSettings settings;  // first 48 bytes of the last record
    ImgCorrImage input;
    const uint8_t* inputPixels;
    ImgCorrImage output;
    uint8_t* outputPixels;
    int32_t redPos, greenPos, bluePos, pixelStep;
    ImgCorrMode mode;
    ImgCorrGeometry geometry;
    ImgCorrStatistics statistics;
    ImgCorrParams params;
    ImgCorrResult result;
    ImgCorrTables tables;
    ImgCorrGlow glow;
    uint8_t* workRow;
    int32_t* wideRow;
    uint8_t* window[9];
    uint8_t* outRow;
    int32_t* wideRow2;
};

// ------------------------------------------------------------------ stages

// ImgCorr_Create with the memory routines to use for everything the context owns.
int ImgCorrCreate(const ImgCorrImage* image, const void* pixels, ImgCorrContext** context,
                  const ImgCorrMemory* memory);

void ImgCorrFillStatistics(ImgCorrStatistics* statistics);
int ImgCorrSetup(ImgCorrGeometry* geometry, const ImgCorrMode* mode, ImgCorrParams* params);
int ImgCorrAnalyse(ImgCorrGeometry* geometry, ImgCorrParams* params, ImgCorrMode* mode,
                   const ImgCorrStatistics* statistics, ImgCorrResult* result,
                   const ImgCorrMemory* memory = nullptr);

// The 8-bit curve of one channel (stretch, contrast, brightness, curve shift,
// gamma, five-point curve). clampStages clamps every stage to 0-255, as the
// analysis' preview curves do; gamma is a 256-entry scratch table.
int ImgCorrBuildCurve(const ImgCorrResult& result, int channel, bool clampStages, int32_t* curve,
                      int32_t* gamma, const ImgCorrMemory* memory);

int ImgCorrBuildTables(const ImgCorrGeometry* geometry, const ImgCorrParams* params, const ImgCorrResult* result,
                       ImgCorrTables* tables, const ImgCorrMemory* memory = nullptr);
int ImgCorrApplyRow(const ImgCorrGeometry* geometry, const ImgCorrParams* params, ImgCorrTables* tables,
                    const uint8_t* workingRow, uint8_t* outputRow);
void ImgCorrFreeTables(ImgCorrTables* tables);

// Tone mode 1 over the whole picture; correcting runs every loaded row
// through the pixel pass first (the tables must be built).
void ImgCorrSoftGlow(ImgCorrContext* context, bool correcting);

// Input row y into red, green, blue bytes; a working row out to output row y.
void ImgCorrGatherRow(const ImgCorrContext* context, int32_t y, uint8_t* working);
void ImgCorrScatterRow(ImgCorrContext* context, int32_t y, const uint8_t* working);
