// The engine's memory: movable, zero-filled global blocks, locked at once.
// Alone in its file so that a test program can link its own allocator in
// its place.
#include "RzState.h"

#include <string.h>

namespace rz {

void* Alloc(size_t bytes) {
    if (bytes == 0) return nullptr;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (!h) return nullptr;
    void* p = GlobalLock(h);
    if (!p) {
        GlobalFree(h);
        return nullptr;
    }
    // A large block arrives as pages the system supplies on first touch;
    // writing its zeros now pays for them while the state is built, not
    // in the middle of the first page's rows.
    memset(p, 0, bytes);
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
