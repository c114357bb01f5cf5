// The four fixed colour presets, written out once by hand for the tests of
// every copy of them that the product keeps (the colour pages' list and the
// application interface's advanced black-and-white types). Each copy is
// checked against these rows, never against itself.
#pragma once

struct ColourPresetReferenceRow {
    int preset;
    int adjust9;
    int adjust10;
    // The gamma index handed to item 13, and the gamma (times 100) it gives
    // where the five-value table 160, 180, 200, 220, 240 is in use.
    int gammaIndex;
    int gamma;
    int adjust0;
    int adjust1;
    int adjust6;
    int adjust7;
    int adjust8;
    int adjust11;
};

inline constexpr ColourPresetReferenceRow kColourPresetReference[4] = {
    {0, 0, 0, 3, 220, 0, 0, 0, 0, 0, 0},
    {1, -8, -45, 3, 220, 0, 0, 0, 0, 0, 0},
    {2, 4, 20, 3, 220, 0, 0, 0, 0, 0, 0},
    {3, 40, 48, 3, 220, 0, 0, 0, 0, -2, 0},
};

// A colour-adjust value that no preset writes, for the state before a
// preset is chosen, so that every column of a row is seen written.
inline constexpr int kColourPresetStartValue = 7;
// A gamma of the five-value table other than the presets' own.
inline constexpr int kColourPresetStartGamma = 160;
