// The unit conversions every record is computed with: a half unit rounds up
// to the nearest unit, the cut rounds toward zero, and values past 32 bits
// in the product stay exact.
#include <gtest/gtest.h>

#include <climits>

#include "settings/Units.h"

namespace {

struct ConversionCase {
    const char* what;
    long long got;
    long long expected;
};

TEST(UnitConversions, RoundAsTheirCallersSay) {
    const ConversionCase cases[] = {
        // A4 width: 2100 tenths of a millimetre, 2976.4 at 360 dpi.
        {"tenths of a mm to 1/360, nearest", DotsFromMm(2100), 2976},
        {"tenths of a mm to 1/360, cut", DotsFromPaperUnit(2100, true, Rounding::Down), 2976},
        {"hundredths of an inch to 1/360, nearest", DotsFromPaperUnit(851, false, Rounding::Nearest), 3064},
        {"hundredths of an inch to 1/360, cut", DotsFromPaperUnit(851, false, Rounding::Down), 3063},
        {"1/360 to tenths of a mm", MmFrom360(180), 127},
        {"hundredths of an inch to tenths of a mm", MmFromHundredthsInch(3), 8},
        {"binding margin over 50", MarginMmFromHundredthsInch(3), 8},
        {"tenths of a mm to hundredths of an inch", HundredthsInchFromMm(1), 0},
        {"paper unit to tenths of a mm, metric kept", MmFromPaperUnit(2101, true, Rounding::Down), 2101},
        {"paper unit to tenths of a mm, cut", MmFromPaperUnit(851, false, Rounding::Down), 2161},
        // 1/360 inch at 720 dpi and back.
        {"device dots, nearest", DeviceDots(1, 540, Rounding::Nearest), 2},
        {"device dots, half up", DeviceDots(1, 180, Rounding::Nearest), 1},
        {"device dots, cut", DeviceDots(1, 540, Rounding::Down), 1},
        {"device dots, cut toward zero", DeviceDots(-1, 540, Rounding::Down), -1},
        {"device dots back to 1/360, cut", DotsFromDeviceDots(719, 720, Rounding::Down), 359},
        {"device dots to tenths of a mm, nearest", MmFromDeviceDots(720, 720, Rounding::Nearest), 254},
        {"device dots to tenths of a mm, odd resolution", MmFromDeviceDots(1, 3, Rounding::Nearest), 85},
        {"a product past 32 bits", DeviceDots(0x7FFFFFFF, 2880, Rounding::Down), 0x7FFFFFFFLL * 8},
    };
    for (const ConversionCase& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

// Sizes of any record or table convert without leaving 32 bits: a result
// beyond them stops at the end of the range.
TEST(UnitConversions, RoundedAndBounded) {
    const struct {
        int (*convert)(long long);
        long long value;
        int expected;
    } cases[] = {
        {MmFrom360, 2976, 2100},          {MmFrom360, 0x7FFFFFFF, 1515169018},
        {MmFromHundredthsInch, 850, 2159},   {MmFromHundredthsInch, 2000000000, INT_MAX},
        {MmFromHundredthsInch, -2000000000, INT_MIN}, {MicronsFromTenthsMm, 2159, 215900},
        {MicronsFromTenthsMm, 21474837, INT_MAX},  {MicronsFromTenthsMm, -21474837, INT_MIN},
    };
    for (const auto& c : cases) {
        volatile long long value = c.value;  // converted at run time
        EXPECT_EQ(c.convert(value), c.expected) << c.value;
    }
}

}  // namespace
