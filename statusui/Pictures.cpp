#include "Pictures.h"

#include <atomic>

#include "statuscore/RefString.h"

namespace {
std::atomic<HMODULE> g_bitmapModule{nullptr};
}

void SetBitmapModule(HMODULE module) { g_bitmapModule = module; }
HMODULE GetBitmapModule() { return g_bitmapModule; }

HMODULE PictureModule(HMODULE own) {
    if (own) return own;
    if (HMODULE bitmaps = g_bitmapModule) return bitmaps;
    return CRefString::GetResourceModule();
}
