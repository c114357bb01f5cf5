// The entries of the settings object's two colour-profile lists: every
// valid profile of the system's colour folder, and the printer profiles.
#pragma once
#include <windows.h>

constexpr int kProfileTextChars = MAX_PATH;
constexpr int kProfileShortChars = 16;
constexpr int kProfileMediaIds = 10;

struct ColorProfileEntry {
    wchar_t fileName[kProfileTextChars];
    wchar_t description[kProfileTextChars];
    wchar_t shortName[kProfileShortChars];
    DWORD flags;
    DWORD mediaIds[kProfileMediaIds];
    DWORD date[3];  // as the profile header gives it: year and month, day, time
};

// Flags of an entry.
namespace profile_flag {
constexpr DWORD kSelectable = 0x1;
constexpr DWORD kStandardRgb = 0x2;
constexpr DWORD kDefaultSource = 0x4;
constexpr DWORD kForModel = 0x8;
constexpr DWORD kMediaTag = 0x10;
constexpr DWORD kCallerMark = 0x20;
constexpr DWORD kLutTag = 0x40;
constexpr DWORD kDriverTag = 0x80;
constexpr DWORD kValid = 0x100;
constexpr DWORD kPrinter = 0x200;
constexpr DWORD kThisDriver = 0x400;
}  // namespace profile_flag

// Flags of DEVMODE word 748.
namespace profile_pair {
constexpr DWORD kAnyProfile = 0x4;
constexpr DWORD kPair1 = 0x8, kPair2 = 0x10, kPair3 = 0x20;
constexpr DWORD kAutomatic1 = 0x40, kAutomatic2 = 0x80, kAutomatic3 = 0x100;
}  // namespace profile_pair
