// The watermark's rectangle from the bitmap's aspect, the size and the
// position. The built-in bitmaps of the resource module: 800 x 200 (aspect
// 400), a core-header 100 x 300 (aspect 33) and 1000 x 1, whose aspect
// fills the whole unsigned 16 bits.
#include <gtest/gtest.h>

#include "SettingsSupport.h"

namespace {

// The area is 1000 x 2000 and the size of 50 is a percentage; the resulting rectangles are in
// ten-thousandths of the area. The previous rectangle has its centre at (2000, 1500), which the
// position 9 case relies on. 908 starts non-zero so that a test can tell when it is cleared.
Settings OnArea(short index, short position, short orientation) {
    return SettingsFor(kBase, [&](CDevMode& r) {
        r.SetOrientation(orientation);
        const int page[2] = {1000, 2000};
        r.SetPriv848Pair(page);
        r.SetPriv904(index);
        r.SetPriv906(position);
        r.SetPriv932(50);
        r.SetPriv908(3);
        const int previous[4] = {1000, 1000, 3000, 2000};
        r.SetPrivBlock912(previous);
    });
}

}  // namespace

TEST(WatermarkRect, SizeAspectAndPosition) {
    // A wide bitmap takes half the width, 500 of 1000; at aspect 400 its height is 125 of 2000, or
    // 625 ten-thousandths. A tall one takes half the height, 1000 of 2000; at aspect 33 its width
    // is 330 of 1000, or 3300.
    const struct {
        const char* what;
        short index, position, orientation;
        int rect[4];
        WORD aspect;
    } cases[] = {
        {"wide bitmap, centred", 0, 0, DMORIENT_PORTRAIT, {2500, 4687, 7500, 5313}, 400},
        {"wide bitmap, bottom right", 0, 8, DMORIENT_PORTRAIT, {5000, 9375, 10000, 10000}, 400},
        {"wide bitmap keeps the previous centre", 0, 9, DMORIENT_PORTRAIT, {-500, 1188, 4500, 1813}, 400},
        {"tall bitmap, top left", 1, 1, DMORIENT_PORTRAIT, {0, 0, 3300, 5000}, 33},
        {"landscape exchanges the area's sides", 1, 2, DMORIENT_LANDSCAPE, {4587, 0, 5413, 5000}, 33},
        {"an aspect of 100000 kept in 16 bits", 2, 0, DMORIENT_PORTRAIT, {2500, 4996, 7500, 5004}, 34464},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Settings s = OnArea(c.index, c.position, c.orientation);
        s->UpdateWatermarkRect();
        // For the 1000 x 1 bitmap, 100000 - 65536 = 34464. The rectangle follows the shortened
        // value: 500 * 100 / 34464 is about 1.45 of 2000, some 7 ten-thousandths.
        EXPECT_EQ(s.At<WORD>(936), c.aspect);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(s.At<int>(912 + 4 * k), c.rect[k]) << k;
        EXPECT_NE(s.At<DWORD>(908), 0u);
    }
}

TEST(WatermarkRect, UnreadableBitmapSwitchesTheWatermarkOff) {
    Settings s = OnArea(50, 0, DMORIENT_PORTRAIT);  // no such watermark
    // Aspect 100 stands for a square, so half the width, centred, starts at 2500.
    s.Put<short>(936, 100);
    s->UpdateWatermarkRect();
    EXPECT_EQ(s.At<DWORD>(908), 0u);
    EXPECT_EQ(s.At<short>(936), 100) << "the aspect stays";
    EXPECT_EQ(s.At<int>(912), 2500) << "the rectangle is computed with it";
}
