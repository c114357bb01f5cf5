#include "Pictures.h"

#include "statuscore/RefString.h"

namespace {
// Per thread, as the current resource module.
thread_local HMODULE t_bitmapModule = nullptr;
}

void SetBitmapModule(HMODULE module) { t_bitmapModule = module; }
HMODULE GetBitmapModule() { return t_bitmapModule; }

HMODULE PictureModule(HMODULE own) {
    if (own) return own;
    if (HMODULE bitmaps = t_bitmapModule) return bitmaps;
    return CRefString::GetResourceModule();
}
