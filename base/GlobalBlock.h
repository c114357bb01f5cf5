// Tables, records and buffers that the driver library owns live in movable,
// zero-filled global memory, locked while in use and freed by their handle.
#pragma once
#include <windows.h>

// A locked, zero-filled block of size bytes, or null when it cannot be had.
void* AllocLockedBlock(SIZE_T size);
// Unlocks and frees a block of AllocLockedBlock. True when the block was
// freed; null counts as freed.
bool FreeLockedBlock(void* block);

// A block of AllocLockedBlock for the length of a scope; get() is null when
// it could not be had.
class ScopedLockedBlock {
public:
    explicit ScopedLockedBlock(SIZE_T size) : m_block(static_cast<BYTE*>(AllocLockedBlock(size))) {}
    ~ScopedLockedBlock() { FreeLockedBlock(m_block); }
    ScopedLockedBlock(const ScopedLockedBlock&) = delete;
    ScopedLockedBlock& operator=(const ScopedLockedBlock&) = delete;
    BYTE* get() const { return m_block; }
    // The block, now the caller's to free.
    BYTE* release() {
        BYTE* block = m_block;
        m_block = nullptr;
        return block;
    }

private:
    BYTE* m_block;
};
