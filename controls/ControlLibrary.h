// The ink-meter and track-bar window classes that dialog templates of the
// resource libraries name. The same sources are built twice: for the status
// library, and for the driver library, whose copy paints through the
// window's own device context on the button face and has no tanks. Each
// build keeps its code in a namespace of its own, so that one program may
// hold both: plain names are the status library's, DriverControls:: names
// the driver library's (plain inside its build, which defines
// QZ_CONTROLS_DRIVER).
#pragma once
#include <windows.h>

#include <cstddef>

inline constexpr char kInkMeterClass[] = "VXInkMeterLIB";
inline constexpr char kTrackBarClass[] = "VXTrackBarLIB";

// Registering puts this copy's procedure on the module, in place of a
// class of the same name left there with another one (when no window of it
// is left). Unregistering fails for a class whose windows still exist:
// FALSE then, and the class stays until the next registration replaces it.
namespace StatusControls {
// Registers both classes on the module; 1 whatever the registrations gave.
BOOL RegisterInkMeterClasses(HMODULE module);
// TRUE when neither class is left on the module.
BOOL UnregisterInkMeterClasses(HMODULE module);
}  // namespace StatusControls

namespace DriverControls {
BOOL RegisterInkMeterClasses(HMODULE module);
BOOL UnregisterInkMeterClasses(HMODULE module);
}  // namespace DriverControls

#if defined(QZ_CONTROLS_DRIVER)
using DriverControls::RegisterInkMeterClasses;
using DriverControls::UnregisterInkMeterClasses;
#else
using StatusControls::RegisterInkMeterClasses;
using StatusControls::UnregisterInkMeterClasses;
#endif

// Ink-meter commands: WM_USER with the command in wParam and the address of
// a request (or null where the command reads none) in lParam. Inside a
// group the command after the set-up shows a level, the next a warning,
// the next an error.
enum InkMeterCommand : int {
    kMeterSingleSetup = 0,
    kMeterSingleLevel = 1,
    kMeterSingleWarning = 2,
    kMeterSingleError = 3,
    kMeterBlank = 4,
    kMeterCartridgeSetup = 5,
    kMeterCartridgeLevel = 6,
    kMeterCartridgeWarning = 7,
    kMeterCartridgeError = 8,
    kMeterSelectedSetup = 9,
    kMeterSelectedLevel = 10,
    kMeterSelectedWarning = 11,
    kMeterSelectedError = 12,
    kMeterScaledSetup = 13,
    kMeterScaledLevel = 14,
    kMeterScaledWarning = 15,
    kMeterScaledError = 16,
    kMeterHidePercent = 17,
    kMeterScaledSpecial = 18,
    kMeterSingleSpecial = 19,
    kMeterCartridgeSpecial = 20,
    kMeterTankSetup = 21,
    kMeterTankLevel = 22,
    kMeterTankWarning = 23,
    kMeterTankEmpty = 24,
    kMeterTankSpecial = 25,
    kMeterOpaque = 26,
    kMeterGreyBlack = 27,
};

// The set-up form of a request (commands 0, 5 and 9).
struct InkMeterSetup {
    INT32 kind;
    HMODULE module;
};

// The level form of a request. Levels are in percent by ink colour code:
// levels[0] is slot 1 (black) ... levels[11] slot 12; the others are not read.
struct InkMeterRequest {
    INT32 kind;
    INT32 levels[63];
    HMODULE module;
    INT32 slot;
    INT32 scale;
    INT32 flagA;
    INT32 flagB;
};

#if defined(_WIN64)
static_assert(offsetof(InkMeterSetup, module) == 8 && sizeof(InkMeterSetup) == 16);
static_assert(offsetof(InkMeterRequest, module) == 256 && offsetof(InkMeterRequest, slot) == 264);
static_assert(offsetof(InkMeterRequest, flagB) == 276 && sizeof(InkMeterRequest) == 280);
#else
static_assert(offsetof(InkMeterSetup, module) == 4 && sizeof(InkMeterSetup) == 8);
static_assert(offsetof(InkMeterRequest, module) == 256 && offsetof(InkMeterRequest, slot) == 260);
static_assert(offsetof(InkMeterRequest, flagB) == 272 && sizeof(InkMeterRequest) == 276);
#endif

// Mark bitmaps of the module given at set-up: four sizes from the largest at
// id, id + 4, id + 8 and id + 12, each with its mask at + 2.
inline constexpr int kWarningMarkId = 15000;
inline constexpr int kErrorMarkId = 15001;

// Track-bar commands: WM_USER with the command in wParam and its argument
// in lParam; positions are absolute values.
enum TrackBarCommand : int {
    kTrackSetRange = 0,     // low word minimum, high word maximum
    kTrackSetPageStep = 1,
    kTrackSetPos = 2,
    kTrackGetPos = 3,
    kTrackShowTicks = 4,
    kTrackSetMark = 5,      // 1 when the position lies in the range
    kTrackSetTickFreq = 6,
    kTrackStep = 7,         // 0 toward the minimum, 1 toward the maximum
    kTrackSetMax = 8,
    kTrackGetMax = 9,
    kTrackNotifyWithPos = 11,
};
