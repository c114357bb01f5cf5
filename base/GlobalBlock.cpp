/*
 * Callers hold only the locked pointer; the handle is not kept but recovered from it by
 * GlobalHandle when freeing.
 */
#include "GlobalBlock.h"

void* AllocLockedBlock(SIZE_T size) {
    HGLOBAL handle = GlobalAlloc(GHND, size);
    if (handle == nullptr) return nullptr;
    void* block = GlobalLock(handle);
    if (block == nullptr) GlobalFree(handle);
    return block;
}

bool FreeLockedBlock(void* block) {
    if (block == nullptr) return true;
    HGLOBAL handle = GlobalHandle(block);
    GlobalUnlock(handle);
    return GlobalFree(handle) == nullptr;
}
