// Helpers shared by the correction-engine tests: a memory that fails on
// demand and counts what is still held, buffers that fault when touched past
// their end, and pictures in any of the engine's layouts.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "tests/common/GuardedBuffer.h"
#include "preview/ImgCorrEngine.h"

// Fails the failAt-th allocation (1-based; 0: never) and every one after it
// when failAll is set. With keepFreed, freed blocks stay readable until the
// memory itself goes, so a test may look at a context after its end.
struct CountingMemory : ImgCorrMemory {
    int failAt = 0;
    bool failAll = false;
    bool keepFreed = false;
    int calls = 0;
    int live = 0;
    std::vector<void*> kept;

    CountingMemory() : ImgCorrMemory{Allocate, Release} {}
    CountingMemory(const CountingMemory&) = delete;
    CountingMemory& operator=(const CountingMemory&) = delete;
    ~CountingMemory() {
        const ImgCorrMemory* global = ImgCorrGlobalMemory();
        for (void* block : kept) global->release(global, block);
    }

    static void* Allocate(const ImgCorrMemory* self, size_t bytes, bool zeroFill) {
        auto* m = const_cast<CountingMemory*>(static_cast<const CountingMemory*>(self));
        ++m->calls;
        if (m->failAt && (m->calls == m->failAt || (m->failAll && m->calls > m->failAt))) return nullptr;
        const ImgCorrMemory* global = ImgCorrGlobalMemory();
        void* block = global->allocate(global, bytes, zeroFill);
        if (block) ++m->live;
        return block;
    }
    static void Release(const ImgCorrMemory* self, void* block) {
        auto* m = const_cast<CountingMemory*>(static_cast<const CountingMemory*>(self));
        --m->live;
        if (m->keepFreed) {
            m->kept.push_back(block);
            return;
        }
        const ImgCorrMemory* global = ImgCorrGlobalMemory();
        global->release(global, block);
    }
    const ImgCorrMemory* get() const { return this; }
};

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

inline int BytesPerPixel(uint16_t layout) { return layout == 4 || layout == 8 ? 4 : 3; }

// Byte positions of red, green and blue in a pixel of the layout.
inline void ChannelPositions(uint16_t layout, int& r, int& g, int& b) {
    switch (layout) {
    case 1: r = 0, g = 1, b = 2; break;
    case 4: r = 1, g = 2, b = 3; break;
    default: r = 2, g = 1, b = 0; break;  // 2 and 8
    }
}

inline ImgCorrImage Descriptor(int32_t width, int32_t height, uint16_t layout, int32_t stride = 0) {
    ImgCorrImage image{};
    image.width = width;
    image.height = height;
    image.bitCount = 8 * BytesPerPixel(layout);
    image.layoutCode = layout;
    image.channelDepth = 8;
    image.rowStride = stride ? stride : (BytesPerPixel(layout) * width + 3) / 4 * 4;
    return image;
}

inline void PutPixel(uint8_t* pixels, const ImgCorrImage& image, int x, int y, Rgb c) {
    int r, g, b;
    ChannelPositions(image.layoutCode, r, g, b);
    uint8_t* p = pixels + static_cast<size_t>(y) * image.rowStride + static_cast<size_t>(x) * BytesPerPixel(image.layoutCode);
    p[r] = c.r;
    p[g] = c.g;
    p[b] = c.b;
}

inline Rgb GetPixel(const uint8_t* pixels, const ImgCorrImage& image, int x, int y) {
    int r, g, b;
    ChannelPositions(image.layoutCode, r, g, b);
    const uint8_t* p =
        pixels + static_cast<size_t>(y) * image.rowStride + static_cast<size_t>(x) * BytesPerPixel(image.layoutCode);
    return {p[r], p[g], p[b]};
}

inline ImgCorrSettings Settings(int32_t colourMode, int32_t toneMode = 0, int32_t revision = kImgCorrRevision,
                                int32_t strength = 0) {
    ImgCorrSettings s{};
    s.size = kImgCorrSettingsSize;
    s.revision = revision;
    s.colourMode = colourMode;
    s.toneMode = toneMode;
    s.strength = strength;
    return s;
}
