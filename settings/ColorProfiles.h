// The entries of the settings object's two colour-profile lists: every
// valid profile of the system's colour folder, and the printer profiles.
#pragma once
#include <windows.h>
#include <icm.h>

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

// The profiles the settings know by name.
inline constexpr wchar_t kSrgbProfile[] = L"sRGB Color Space Profile.icm";
inline constexpr wchar_t kAdobeRgbProfile[] = L"AdobeRGB1998.icc";
inline constexpr wchar_t kColorMatchRgbProfile[] = L"ColorMatchRGB.icc";

// Profile names compare with ASCII letters folded.
inline bool SameProfileName(const wchar_t* a, const wchar_t* b) {
    for (;; ++a, ++b) {
        wchar_t x = *a, y = *b;
        if (x >= L'A' && x <= L'Z') x = static_cast<wchar_t>(x - L'A' + L'a');
        if (y >= L'A' && y <= L'Z') y = static_cast<wchar_t>(y - L'A' + L'a');
        if (x != y) return false;
        if (x == 0) return true;
    }
}

// The system's colour folder.
inline bool ColorFolder(wchar_t (&folder)[MAX_PATH]) {
    DWORD size = sizeof folder;
    folder[0] = 0;
    return GetColorDirectoryW(nullptr, folder, &size) != FALSE;
}
