// The ink meter's window procedure, its state and its painting.
#pragma once
#include <windows.h>

#include "ControlDrawing.h"
#include "ControlLibrary.h"
#include "ControlVariant.h"

namespace QZ_CONTROLS_NS {

// Slots 1..12 hold the levels the meter shows, in percent.
inline constexpr int kLevelSlots = 12;
// The colour a meter draws where nothing of it should show.
inline constexpr COLORREF kTransparentKey = 0x808000;

// One per meter window, in movable global memory locked for the window's
// life; window-extra slot 0 holds it.
struct InkMeterState {
    INT32 kind;
    INT32 levels[63];  // slot i at levels[i - 1]
    INT32 style;       // the last command received
    INT32 enabled;
    RECT creationRect;
    HMODULE module;    // of the mark bitmaps
    char faceName[260];
    signed char pointSize;
    INT32 slot;        // shown by the scaled bar and the tank
    INT32 scale;       // percent of the body height the scaled bar uses
    INT32 markId;
    INT32 markSize;
    INT32 textTop;
    INT32 markTop;
    INT32 layoutCase;
    INT32 emptyHeight;
    INT32 levelY;
    INT32 showPercent;
    INT32 clickCommand;
    INT32 bottomAligned;
    INT32 specialVariant;
    INT32 specialShown;
    HPALETTE palette;
#if !defined(QZ_CONTROLS_DRIVER)
    COLORREF backColour;
    INT32 opaque;
    INT32 greyBlack;
#endif
};

enum class MeterGroup { Blank, Single, Cartridge, Selected, Scaled, Tank };

LRESULT CALLBACK InkMeterWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The state of a meter window; null for another window.
InkMeterState* MeterState(HWND window);

// A slot number of a caller's record, kept within the shown slots.
int LevelSlot(int slot);
inline INT32& Level(InkMeterState& state, int slot) { return state.levels[LevelSlot(slot) - 1]; }
inline INT32 Level(const InkMeterState& state, int slot) { return state.levels[LevelSlot(slot) - 1]; }

// Applies one command to the state; request may be null.
void ApplyMeterCommand(InkMeterState& state, int command, LPARAM request);

MeterGroup GroupOfStyle(int style);
// The level the meter's style shows.
int ShownLevel(const InkMeterState& state);
// The colour of an ink colour code, as the meter's state draws it.
COLORREF InkColour(const InkMeterState& state, int code);

// Draws the meter into the window's device context.
void PaintMeter(HWND window, InkMeterState& state, HDC target);
// Draws the meter's picture into an off-screen context of the client size.
void DrawMeterPicture(InkMeterState& state, HDC dc, const RECT& client);

// Parts of the picture, by group.
void DrawBarMeter(InkMeterState& state, HDC dc, const RECT& client);
#if !defined(QZ_CONTROLS_DRIVER)
void DrawTankMeter(InkMeterState& state, HDC dc, const RECT& client);
#endif

// The size of a bitmap resource, or false when the module has none.
bool MarkBitmapSize(HMODULE module, int id, SIZE& size);
// Draws a mark's mask and image at (x, y) on the picture.
void DrawMark(HDC dc, HMODULE module, int id, int x, int y);

}  // namespace QZ_CONTROLS_NS
