/*
 * Holds the bitmap module in a per-thread slot, so PictureModule can answer differently on two
 * threads unless the caller passes a module of its own.
 */
#include "Pictures.h"

#include "base/ThreadSlot.h"
#include "statuscore/RefString.h"

namespace {
// Per thread, as the current resource module.
constinit ThreadSlot g_bitmapModule;
}

void SetBitmapModule(HMODULE module) { g_bitmapModule.Set(module); }
HMODULE GetBitmapModule() { return static_cast<HMODULE>(g_bitmapModule.Get()); }

HMODULE PictureModule(HMODULE own) {
    if (own) return own;
    if (HMODULE bitmaps = GetBitmapModule()) return bitmaps;
    return CRefString::GetResourceModule();
}
