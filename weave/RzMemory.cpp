// The engine's memory: movable, zero-filled global blocks, locked at once.
// Alone in its file so that a test program can link its own allocator in
// its place.
#include "RzState.h"

namespace rz {

void* Alloc(size_t bytes) {
    if (bytes == 0) return nullptr;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (!h) return nullptr;
    void* p = GlobalLock(h);
    if (!p) GlobalFree(h);
    return p;
}

bool Free(void* block) {
    if (!block) return false;
    HGLOBAL h = GlobalHandle(block);
    if (!h) return false;
    GlobalUnlock(h);
    return GlobalFree(h) == nullptr;
}

}  // namespace rz
