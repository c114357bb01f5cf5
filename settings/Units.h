// The rounded conversions between the units of the settings: tenths of a
// millimetre, hundredths of an inch and 1/360 inch (dots at 360 dpi). The
// products are taken in 64 bits so that no table value can overflow them.
#pragma once

inline int RoundedRatio(int value, long long times, long long plus, long long over) {
    return static_cast<int>((static_cast<long long>(value) * times + plus) / over);
}

inline int HundredthsInchFromMm(int tenthsMm) { return RoundedRatio(tenthsMm, 100, 127, 254); }
inline int MmFromHundredthsInch(int hundredths) { return RoundedRatio(hundredths, 254, 50, 100); }
// The binding margin's own rounding.
inline int MarginMmFromHundredthsInch(int hundredths) { return RoundedRatio(hundredths, 127, 25, 50); }
inline int MmFrom360(int dots) { return RoundedRatio(dots, 254, 180, 360); }
inline int DotsFromMm(int tenthsMm) { return RoundedRatio(tenthsMm, 360, 127, 254); }
inline int DotsFromHundredthsInch(int hundredths) { return RoundedRatio(hundredths, 360, 50, 100); }

// Values of the free size's unit word.
constexpr int kUnitTenthMillimetre = 1;
constexpr int kUnitHundredthInch = 2;
