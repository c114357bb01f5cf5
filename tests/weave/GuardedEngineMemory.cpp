// The engine's allocator for this test program: every block the engine
// takes (its state, the slot table and buffers, the work buffers, the
// sequences) ends where a page without access begins, so a write past any
// of them stops the test. Linked in place of weave/RzMemory.cpp, which the
// linker then leaves out of this program.
#include "GuardedEngineMemory.h"

#include "weave/RzState.h"

#include <map>
#include <string.h>
#include <vector>

namespace rz {

namespace {

size_t PageSize() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}

// Freed regions by body size, to be handed out again: the fuzz makes and
// ends thousands of states. Only this test program's one thread uses it.
std::map<size_t, std::vector<BYTE*>>& FreeRegions() {
    static std::map<size_t, std::vector<BYTE*>> regions;
    return regions;
}

constexpr size_t kKeptBody = 1 << 20;

size_t g_live = 0;

}  // namespace

size_t LiveEngineBlocks() { return g_live; }

void* Alloc(size_t bytes) {
    if (bytes == 0) return nullptr;
    const size_t page = PageSize();
    // Blocks keep the alignment of the engine's records.
    const size_t size = (bytes + 7) / 8 * 8;
    const size_t body = (size + page - 1) / page * page;
    BYTE* region = nullptr;
    auto& kept = FreeRegions()[body];
    if (!kept.empty()) {
        region = kept.back();
        kept.pop_back();
        memset(region, 0, body);
    } else {
        region = static_cast<BYTE*>(VirtualAlloc(nullptr, body + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        if (!region) return nullptr;
        DWORD old = 0;
        if (!VirtualProtect(region + body, page, PAGE_NOACCESS, &old)) {
            VirtualFree(region, 0, MEM_RELEASE);
            return nullptr;
        }
    }
    ++g_live;
    return region + body - size;
}

bool Free(void* block) {
    if (!block) return false;
    MEMORY_BASIC_INFORMATION where;
    if (!VirtualQuery(block, &where, sizeof where)) return false;
    --g_live;
    BYTE* region = static_cast<BYTE*>(where.AllocationBase);
    size_t body = where.RegionSize - size_t(static_cast<BYTE*>(where.BaseAddress) - region);
    if (where.BaseAddress == region && body <= kKeptBody) {
        FreeRegions()[body].push_back(region);
        return true;
    }
    return VirtualFree(region, 0, MEM_RELEASE) != 0;
}

}  // namespace rz
