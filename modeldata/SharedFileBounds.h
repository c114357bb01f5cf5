// The bounds of the counts the files of the shared data folder give, which
// every user may write: one per kind, for each reader of them (a load, the
// catch-up with another writer) and for what this library writes, so that
// no file written here is refused when it is read again. A file whose
// count passes its bound was not written here and is refused as a file of
// another version is: a copy of at most the largest file the bounds allow
// is kept aside, and the file is made again.
#pragma once
#include <windows.h>

// Profile names of the user custom file: as many as their short names,
// "VZFN" and four hexadecimal digits, can number.
constexpr DWORD kMostProfileNames = 0x10000;
// Built-in watermarks of the watermark file: the most a user-interface
// module's count string gives, as the default file takes it. (The two
// modules of a language pair may count differently, and a file made by one
// is read with the other to keep the user's marks.)
constexpr int kMostWatermarkPresets = 0xFFFF;
// User watermarks, and the capacity for them: the model's 16-bit word.
constexpr int kMostUserWatermarks = 0xFFFF;
