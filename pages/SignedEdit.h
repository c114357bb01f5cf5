// The signed number edits of the colour and media adjustment dialogs: an
// edit that holds a magnitude, a sign box beside it that shows and turns
// the sign, and a state word per edit in the shared page data.
#pragma once
#include <windows.h>

// Flags of an edit's state word.
constexpr UINT16 kEditEnabled = 1;   // the edit and its slider take input
constexpr UINT16 kEditNegative = 2;  // the value is negative (a typed minus counts before any digit)
constexpr UINT16 kEditWriting = 4;   // the dialog writes the text itself: its EN_CHANGE is not the user's

// What a lone minus sign stores until the edit loses the focus.
constexpr int kLoneMinus = -100;

struct SignedEditRule {
    int positiveLimit;
    int negativeLimit;  // as a magnitude
    bool plusNegates;   // a typed '+' makes the value negative (an edit whose values are never positive)
};

struct SignedEditReading {
    int value;         // what the edit now stands for: kLoneMinus for a minus sign without digits
    bool rewrite;      // the edit's text is to become text
    wchar_t text[4];
};

// Reads what the user typed (only its first three characters count):
// digits stay, any other character is taken out and may set the sign; two
// digits at most, the magnitude within the limit of its sign. negative is
// the edit's flag before the change, current the value it held.
SignedEditReading ReadSignedEdit(const wchar_t* typed, bool negative, int current, const SignedEditRule& rule);

// Writes text into an edit with its writing flag set around the write, so
// that the EN_CHANGE it brings is known for the dialog's own.
void WriteEditText(HWND dialog, int editId, UINT16* state, const wchar_t* text);
void WriteEditNumber(HWND dialog, int editId, UINT16* state, int number);

// The sign box: '-' or '+' on the window colour (an edit that takes input)
// or the button face, in a sunken frame.
void DrawSignBox(const DRAWITEMSTRUCT* item, bool negative, bool windowBackground);
