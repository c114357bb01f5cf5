// The conversions between the units of the settings and the device:
// tenths of a millimetre, hundredths of an inch, 1/360 inch (dots at
// 360 dpi) and device dots at a resolution. Each caller says how its
// record has always been rounded. The products are taken in 64 bits so
// that no table or caller value can overflow them; a result of 32 bits
// beyond their range stops at the nearest end of it.
#pragma once
#include <climits>

// To the nearest whole unit, halves up; or down, toward zero.
enum class Rounding { Nearest, Down };

// value * times / over.
constexpr long long Rescale(long long value, long long times, long long over, Rounding rounding) {
    return (value * times + (rounding == Rounding::Nearest ? over / 2 : 0)) / over;
}

constexpr int SaturatedInt(long long value) {
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

// Between the units of the settings, to the nearest unit.
constexpr int HundredthsInchFromMm(long long tenthsMm) {
    return SaturatedInt(Rescale(tenthsMm, 100, 254, Rounding::Nearest));
}
constexpr int MmFromHundredthsInch(long long hundredths) {
    return SaturatedInt(Rescale(hundredths, 254, 100, Rounding::Nearest));
}
// The binding margin's own rounding: over 50, not 100.
constexpr int MarginMmFromHundredthsInch(long long hundredths) {
    return SaturatedInt(Rescale(hundredths, 127, 50, Rounding::Nearest));
}
constexpr int MmFrom360(long long dots) { return SaturatedInt(Rescale(dots, 254, 360, Rounding::Nearest)); }
constexpr int DotsFromMm(long long tenthsMm) {
    return SaturatedInt(Rescale(tenthsMm, 360, 254, Rounding::Nearest));
}
constexpr int DotsFromHundredthsInch(long long hundredths) {
    return SaturatedInt(Rescale(hundredths, 360, 100, Rounding::Nearest));
}

// Tenths of a millimetre as the microns of Print Schema documents.
constexpr int MicronsFromTenthsMm(long long tenthsMm) { return SaturatedInt(tenthsMm * 100); }

// A free or user paper length, in tenths of a millimetre when metric, else
// in hundredths of an inch, as 1/360 inch.
constexpr long long DotsFromPaperUnit(long long value, bool metric, Rounding rounding) {
    return Rescale(value, 360, metric ? 254 : 100, rounding);
}

// A free or user paper length, in tenths of a millimetre when metric, else
// in hundredths of an inch, in tenths of a millimetre.
constexpr int MmFromPaperUnit(long long value, bool metric, Rounding rounding) {
    return SaturatedInt(metric ? value : Rescale(value, 254, 100, rounding));
}

// 1/360 inch as device dots at a resolution in dots per inch, and device
// dots back as 1/360 inch or tenths of a millimetre. The resolution is
// checked by the caller.
constexpr long long DeviceDots(long long dots360, long long resolution, Rounding rounding) {
    return Rescale(dots360, resolution, 360, rounding);
}
constexpr long long DotsFromDeviceDots(long long deviceDots, long long resolution, Rounding rounding) {
    return Rescale(deviceDots, 360, resolution, rounding);
}
constexpr long long MmFromDeviceDots(long long deviceDots, long long resolution, Rounding rounding) {
    return Rescale(deviceDots, 254, resolution, rounding);
}

// Values of the free size's unit word.
constexpr int kUnitTenthMillimetre = 1;
constexpr int kUnitHundredthInch = 2;
