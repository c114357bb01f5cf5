// Tables, records and buffers that the driver library owns live in movable,
// zero-filled global memory, locked while in use and freed by their handle.
#pragma once
#include <windows.h>

// A locked, zero-filled block of size bytes, or null when it cannot be had.
void* AllocLockedBlock(SIZE_T size);
// Unlocks and frees a block of AllocLockedBlock. True when the block was
// freed; null counts as freed.
bool FreeLockedBlock(void* block);
