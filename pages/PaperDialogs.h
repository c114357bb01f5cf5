// The paper page's sub-dialogs, run modally through RunSubDialog with the
// page's context: the user paper size dialog (template 2550), the output
// paper dialog (2250) and the source settings dialog (2280). Each edits the
// sheet's live settings object and takes its own snapshot of the whole
// DEVMODE, which Cancel writes back.
#pragma once
#include <windows.h>

#include "sheets/PageContext.h"

// User paper size dialog: a custom size typed in 0.1 mm or 0.01 inch within
// the current source's limits, named and kept as a user paper record of the
// user custom file. Result: -1 for the user-defined size itself (OK with
// entry 0 or nothing chosen, and Cancel), else the list position of the
// chosen saved paper (its record index + 1).
enum UserPaperControl : int {
    kUserPaperNames = 2551,
    kUserPaperName = 2552,
    kUserPaperSave = 2553,
    kUserPaperDelete = 2554,
    kUserPaperLength = 2555,  // the value at byte 772
    kUserPaperWidth = 2556,   // the value at byte 768
    kUserPaperWidthStep = 2557,
    kUserPaperLengthStep = 2558,
    kUserPaperMillimetres = 2559,  // 0.1 mm
    kUserPaperInches = 2560,       // 0.01 inch
    kUserPaperWidthRange = 2561,
    kUserPaperLengthRange = 2562,
    kUserPaperUnusableNote = 2563,
    kUserPaperHelp = 2569,
};
// Item data of the list's first entry, the user-defined size itself.
constexpr LPARAM kUserDefinedEntry = 100;
// The longest name the dialog takes, and the names it reads back.
constexpr int kUserPaperNameLimit = 24;
constexpr int kUserPaperNameRead = 31;
constexpr int kUserPaperTopic = 5888;
INT_PTR CALLBACK UserPaperSizeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The text of a range label: "[" minimum " ... " maximum "]", both padded
// to five characters.
void FormatSizeRange(wchar_t* out, int size, int minimum, int maximum);
// A size value of one unit in the other: to 0.1 mm (unit 1) or to 0.01
// inch (unit 2).
int ConvertSizeValue(int value, int toUnit);

// Output paper dialog: the paper that is loaded when the chosen paper size
// cannot be fed from the source; the document is fitted to it. Result 1
// after OK, 0 after Cancel.
enum OutputPaperControl : int {
    kOutputPaperText = 2251,
    kOutputPaperList = 2252,
};
constexpr UINT kOutputPaperTextId = 8041;
INT_PTR CALLBACK OutputPaperDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);  // Dlg2250Proc

// Source settings dialog: a three-step track bar over the margin choice
// (the word at byte 476: 0, 1 or 2 shown at position 2 - value; the model's
// 3 and 4 at position 2, kept unless the thumb moves). Result 1 when OK
// changed the value, else 0.
enum SourceSettingsControl : int {
    kSourceSettingsFirstLabel = 2281,
    kSourceSettingsMiddleLabel = 2282,
    kSourceSettingsLastLabel = 2283,
    kSourceSettingsTrack = 2284,
    kSourceSettingsOk = 2285,
    kSourceSettingsCancel = 2286,
    kSourceSettingsHelp = 2287,
    kSourceSettingsFirstPicture = 2288,
    kSourceSettingsLastPicture = 2290,
    kSourceSettingsNote = 2292,
};
constexpr int kSourceSettingsFirstBitmap = 2289;
constexpr int kSourceSettingsLastBitmap = 2291;
constexpr UINT kSourceSettingsFirstText = 2293;  // 2293-2295 the labels, 2296 the note
constexpr int kSourceSettingsTopic = 6400;
INT_PTR CALLBACK SourceSettingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);  // Dlg2280Proc
