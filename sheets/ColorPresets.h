// The colour presets of models whose colour treatment word is 7: four
// fixed rows of colour-adjust values and a user-defined state, in a list
// on the main page and in the colour adjustment dialog.
#pragma once
#include <windows.h>

#include "PageContext.h"

constexpr int kPresetUserDefined = 4;
constexpr int kPresetValues = 9;
// Columns in the order they are applied: colour-adjust values 9 and 10,
// the gamma index (item 13), colour-adjust values 0, 1, 6, 7, 8 and 11.
extern const INT16 kColorPresetRows[4][kPresetValues];

void FillPresetList(HWND window, PageSharedData* shared, int listId, int count);
void ShowPresetList(HWND window, CData* data, int which);
int PresetChanged(HWND window, PageContext* context, int listId, int code, BOOL refill);
