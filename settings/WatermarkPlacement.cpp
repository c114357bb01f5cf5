// Where the watermark lies on the page: its rectangle, in 1/10000 of the
// printable width and height of the document page, from the bitmap's
// aspect, the size and the position the user chose.
#include "Data.h"

namespace {

constexpr long long kWhole = 10000;
constexpr int kKeepCentre = 9;

enum { kLeft, kTop, kRight, kBottom };

}  // namespace

void CData::UpdateWatermarkRect() {
    int page[2] = {}, margins[4] = {};
    GetAreaBlock(page, margins, 0);
    long long width = static_cast<long long>(page[0]) - margins[kRight] - margins[kLeft];
    long long height = static_cast<long long>(page[1]) - margins[kBottom] - margins[kTop];
    if (GetOrientation() == DMORIENT_LANDSCAPE) std::swap(width, height);

    // A picture that cannot be read switches the watermark off and keeps
    // the aspect it had; a zero aspect is no picture either.
    const int index = GetWatermarkIndex();
    int aspect = 0;
    if (index >= 0 && index <= 0xFFFF) {
        BYTE record[kWatRecordSize];
        if (CWat::GetRecord(static_cast<WORD>(index), record, kWatRecordSize) == 1)
            aspect = GetWatermarkAspectRatio(record, index);
    }
    if (aspect != 0)
        SetWatermarkAspect(aspect);
    else
        SetWatermarkStyle(0);

    // Nothing to place against without an area or an aspect.
    const long long a = static_cast<WORD>(GetWatermarkAspect());
    if (width == 0 || height == 0 || a == 0) return;
    const long long s = static_cast<long long>(GetWatermarkSize()) * 100;
    const long long r = static_cast<short>(width * 100 / height);
    long long w, h;
    if (a < r) {
        h = s;
        w = a * (s * height / width) / 100;
    } else {
        w = s;
        h = (s * width / height) * 100 / a;
    }

    int previous[4] = {};
    GetWatermarkRect(previous);
    long long left, top, right, bottom;
    switch (GetWatermarkPosition()) {
        case 1: left = 0; top = 0; right = w; bottom = h; break;
        case 2: left = (kWhole - w) / 2; top = 0; right = kWhole - left; bottom = h; break;
        case 3: left = kWhole - w; top = 0; right = kWhole; bottom = h; break;
        case 4: left = 0; top = (kWhole - h) / 2; right = w; bottom = kWhole - top; break;
        case 5: left = kWhole - w; top = (kWhole - h) / 2; right = kWhole; bottom = kWhole - top; break;
        case 6: left = 0; top = kWhole - h; right = w; bottom = kWhole; break;
        case 7: left = (kWhole - w) / 2; top = kWhole - h; right = kWhole - left; bottom = kWhole; break;
        case 8: left = kWhole - w; top = kWhole - h; right = kWhole; bottom = kWhole; break;
        case kKeepCentre: {
            const long long l = previous[kLeft], t = previous[kTop];
            left = l + (previous[kRight] - l) / 2 - w / 2;
            top = t + (previous[kBottom] - t) / 2 - h / 2;
            right = left + w;
            bottom = top + h;
            break;
        }
        default: left = (kWhole - w) / 2; top = (kWhole - h) / 2; right = kWhole - left; bottom = kWhole - top; break;
    }
    const int rectangle[4] = {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
                              static_cast<int>(bottom)};
    SetWatermarkRect(rectangle);
}
