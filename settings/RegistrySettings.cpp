// Registry-backed settings of the settings object: per-printer and
// per-model values of the registry store, with the defaults used when a
// value is missing.
#include <cstring>

#include "Data.h"

namespace {

constexpr DWORD kLargestWholeValue = 112;

}  // namespace

bool CData::ReadWhole(RegValueId id, void* buffer, DWORD size) {
    if (buffer == nullptr || size > kLargestWholeValue) return false;
    BYTE value[kLargestWholeValue] = {};
    DWORD read = size;
    if (RegReadPortValue(id, value, &read, kViewDefault) != ERROR_SUCCESS || read != size) return false;
    std::memcpy(buffer, value, size);
    return true;
}

int CData::WriteBoth(RegValueId id, const void* data, DWORD size) { return RegWritePortValue(id, data, size, kViewBoth); }

// The automatic feeder's defaults: the stored media and paper indexes, else
// the model's default media and the source's default paper.
int CData::IsAutoBinDefault() {
    DWORD mediaDefault = 0;
    if (!ReadWhole(276, &mediaDefault, sizeof mediaDefault)) {
        const int count = MediaCount();
        for (int i = 0; i < count; ++i) {
            if (TestDat6Flags12(i, 0x10)) {
                mediaDefault = static_cast<DWORD>(i);
                break;
            }
        }
    }
    DWORD sizeDefault = 0;
    if (!ReadWhole(277, &sizeDefault, sizeof sizeDefault))
        sizeDefault = static_cast<DWORD>(GetDefaultPaperIndexForSource());

    const int outputPaper = GetPriv778();
    int paper = -1;
    const int builtIn = PaperTableCount();
    for (int i = 0; i < builtIn && paper < 0; ++i)
        if (GetPaperSizeId(i) == outputPaper) paper = i;
    const int users = UserPaperCount();
    for (int j = 0; j < users && paper < 0; ++j)
        if (GetPaperSizeId(builtIn + j) == outputPaper) paper = builtIn + j;
    if (paper < 0) paper = 0;
    return mediaDefault == static_cast<DWORD>(GetMediaTypeIndex()) && sizeDefault == static_cast<DWORD>(paper) ? 1 : 0;
}
