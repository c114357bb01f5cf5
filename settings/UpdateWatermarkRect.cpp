// The watermark's rectangle on the page, in 1/10000 of the printable width
// and height, from the bitmap's aspect, the size and the position chosen.
#include <utility>
#include <vector>

#include "Data.h"

namespace {

constexpr int kUnits = 10000;

enum { kLeft, kTop, kRight, kBottom };

}  // namespace

void CData::UpdateWatermarkRect() {
    int page[2], margins[4];
    GetPriv848Pair(page);
    GetPrivBlock856(margins);
    long long w = static_cast<long long>(page[0]) - margins[kRight] - margins[kLeft];
    long long h = static_cast<long long>(page[1]) - margins[kBottom] - margins[kTop];
    if (GetOrientation() == DMORIENT_LANDSCAPE) std::swap(w, h);

    // A bitmap that cannot be read switches the watermark off and keeps
    // the aspect it had.
    const int index = GetPriv904();
    std::vector<BYTE> record(kWatRecordSize);
    const WORD aspect = index >= 0 && GetRecord(static_cast<WORD>(index), record.data(), kWatRecordSize)
                            ? ComputeAspectRatio(record.data(), index)
                            : 0;
    if (aspect != 0)
        SetPriv936(aspect);
    else
        SetWatermarkStyle(0);

    // Sizes the page or the bitmap make 0 keep the rectangle as it is.
    // The aspect is written as an unsigned 16-bit value.
    const long long a = static_cast<WORD>(GetPriv936());
    if (w <= 0 || h <= 0 || a == 0) return;
    const long long s = static_cast<long long>(GetPriv932()) * 100;
    const long long r = static_cast<short>(w * 100 / h);
    long long fw, fh;
    if (a < r) {
        fh = s;
        fw = a * (s * h / w) / 100;
    } else {
        fw = s;
        fh = (s * w / h) * 100 / a;
    }

    int previous[4];
    GetPrivBlock912(previous);
    long long left, top, right, bottom;
    switch (GetPriv906()) {
        case 1: left = 0; top = 0; right = fw; bottom = fh; break;
        case 2: left = (kUnits - fw) / 2; top = 0; right = kUnits - left; bottom = fh; break;
        case 3: left = kUnits - fw; top = 0; right = kUnits; bottom = fh; break;
        case 4: left = 0; top = (kUnits - fh) / 2; right = fw; bottom = kUnits - top; break;
        case 5: left = kUnits - fw; top = (kUnits - fh) / 2; right = kUnits; bottom = kUnits - top; break;
        case 6: left = 0; top = kUnits - fh; right = fw; bottom = kUnits; break;
        case 7: left = (kUnits - fw) / 2; top = kUnits - fh; right = kUnits - left; bottom = kUnits; break;
        case 8: left = kUnits - fw; top = kUnits - fh; right = kUnits; bottom = kUnits; break;
        case 9:
            left = previous[kLeft] + (static_cast<long long>(previous[kRight]) - previous[kLeft]) / 2 - fw / 2;
            top = previous[kTop] + (static_cast<long long>(previous[kBottom]) - previous[kTop]) / 2 - fh / 2;
            right = left + fw;
            bottom = top + fh;
            break;
        default:
            left = (kUnits - fw) / 2;
            top = (kUnits - fh) / 2;
            right = kUnits - left;
            bottom = kUnits - top;
            break;
    }
    const int rectangle[4] = {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
                              static_cast<int>(bottom)};
    SetPrivBlock912(rectangle);
}
