// The printer's utility library, which runs the maintenance functions
// (nozzle check, head cleaning and alignment, ink replacement, the cutter):
// a binding lives for one call, on the caller's stack, and leaves nothing
// loaded behind it. Sheet thread only.
#pragma once
#include <windows.h>

#include "base/Owners.h"

class CData;

// Utility numbers of the library's maintenance functions.
enum UtilityNumber : int {
    kUtilityNozzleCheck = 1,
    kUtilityHeadCleaning = 2,
    kUtilityHeadAlignment = 3,
    kUtilityInkReplacement = 7,
    kUtilityCutterAlignment = 9,
    kUtilityCutterCleaning = 10,
    kUtilityAutoCleaning = 11,
};

constexpr int kUtilityModelKeyChars = 32;

// The binding: the settings object, the library's path (MAX_PATH
// characters) and the model key (32 characters) in locked global blocks,
// and the library while a call holds it.
struct UtilityLibrary {
    CData* settings;
    wchar_t* libraryPath;
    wchar_t* modelKey;
    ModuleOwner module;
};

void OpenUtilityLibrary(UtilityLibrary* binding, CData* settings);
// Unloads the library and frees both blocks.
void CloseUtilityLibrary(UtilityLibrary* binding);
// The library's path, resolved once per binding; null when the driver
// names no library.
const wchar_t* UtilityLibraryPath(UtilityLibrary* binding);
// The entry point's name of a utility number, or null.
const char* UtilityEntryName(int number);
// Runs a utility: 1 when the function reported success (a nonzero answer),
// 0 when it reported failure, -1 when it could not be run (no path or
// model key, the library missing, an unknown number or a missing entry
// point).
int RunUtility(UtilityLibrary* binding, int number);
// The utility number of a button of the maintenance page or the printer
// adjustment dialog, 0 for another control.
int UtilityForControl(int controlId);
// The run-by-control operation of both: runs the button's utility with a
// binding of its own, whatever it answers.
void RunUtilityForControl(CData* settings, int controlId);
