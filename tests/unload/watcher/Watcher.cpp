// See Watcher.h. What runs in the detach takes no lock another thread may
// have held and touches no heap: the exit has killed the other threads.
#include "Watcher.h"

namespace {

constexpr int kMostWatched = 16;
DWORD g_watched[kMostWatched] = {};
int g_watchedCount = 0;

// Every index a process may have.
constexpr int kMostIndexes = TLS_MINIMUM_AVAILABLE + 1024;
DWORD g_free[kMostIndexes] = {};

bool AnyWatchedIndexFree() {
    int count = 0;
    while (count < kMostIndexes) {
        const DWORD index = TlsAlloc();
        if (index == TLS_OUT_OF_INDEXES) break;
        g_free[count++] = index;
    }
    bool found = false;
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < g_watchedCount; ++j)
            if (g_free[i] == g_watched[j]) found = true;
        TlsFree(g_free[i]);
    }
    return found;
}

}  // namespace

extern "C" BOOL WINAPI WatchTakenIndexes(const DWORD* indexes, int count) {
    if (indexes == nullptr || count < 1 || count > kMostWatched) return FALSE;
    for (int i = 0; i < count; ++i) g_watched[i] = indexes[i];
    g_watchedCount = count;
    return TRUE;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_DETACH && g_watchedCount > 0)
        TerminateProcess(GetCurrentProcess(), AnyWatchedIndexFree() ? kWatchedIndexFreed : kWatchedIndexesTaken);
    return TRUE;
}
