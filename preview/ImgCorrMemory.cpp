// The engine's memory: movable global memory, locked for as long as it lives.
#include <windows.h>

#include <cstdint>

#include "ImgCorrEngine.h"

namespace {

void* GlobalAllocate(const ImgCorrMemory*, size_t bytes, bool zeroFill) {
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | (zeroFill ? GMEM_ZEROINIT : 0), bytes);
    if (!handle) return nullptr;
    void* block = GlobalLock(handle);
    // Without a lock there is no address to hand out, so the handle is freed here and the caller
    // sees null.
    if (!block) GlobalFree(handle);
    return block;
}

void GlobalRelease(const ImgCorrMemory*, void* block) {
    // Recovers the handle from the address, so it need not be stored with the block.
    HGLOBAL handle = GlobalHandle(block);
    if (!handle) return;
    GlobalUnlock(handle);
    GlobalFree(handle);
}

constexpr ImgCorrMemory kGlobalMemory = {GlobalAllocate, GlobalRelease};

}  // namespace

const ImgCorrMemory* ImgCorrGlobalMemory() { return &kGlobalMemory; }

void* ImgCorrAllocate(const ImgCorrMemory* memory, uint64_t count, size_t size, bool zeroFill) {
    // Dividing tests for overflow before the product is formed. A count of zero also yields null,
    // which callers treat as a failure.
    if (count == 0 || size == 0 || count > SIZE_MAX / size) return nullptr;
    const ImgCorrMemory* m = memory ? memory : ImgCorrGlobalMemory();
    return m->allocate(m, static_cast<size_t>(count * size), zeroFill);
}
