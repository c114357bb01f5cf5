// The allocator this test program links in place of the engine's.
#pragma once

#include <stddef.h>

namespace rz {

// Blocks the engine has taken and not freed.
size_t LiveEngineBlocks();

}  // namespace rz
