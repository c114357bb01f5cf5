// The track bar's window procedure, its state and its geometry.
#pragma once
#include <windows.h>

#include "ControlLibrary.h"
#include "ControlVariant.h"

namespace QZ_CONTROLS_NS {

inline constexpr UINT_PTR kRepeatTimer = 99;
inline constexpr UINT kRepeatPeriod = 100;

// One per track-bar window, in movable global memory locked for the
// window's life; window-extra slot 0 holds it. Positions are relative to
// base, so the first is 0.
struct TrackBarState {
    INT32 thumbX;
    INT32 trackY;
    INT32 rangeMax;
    INT32 rangeMin;
    INT32 pageStep;
    INT32 ticksOn;
    INT32 hasFocus;
    INT32 dragging;
    INT32 selTick;
    INT32 tickFreq;
    INT32 base;
    INT32 arrowPending;
    HHOOK hook;
    RECT clientRect;
    INT32 channelLen;
    INT32 stepPixels;  // in compressed mode, positions per pixel
    INT32 thumbInset;
    INT32 thumbTopInset;
    INT32 thumbBottomInset;
    INT32 thumbWidth;
    INT32 rightMargin;
    INT32 leftMargin;
    INT32 pos;
    INT32 prevPos;
    INT32 spread1;
    INT32 spread2;
    INT32 spread3;
    INT32 enabled;
    INT32 keyState;  // 0 idle, 1 arrow down, 2 repeating, 3 repeating and another arrow down
    INT32 keyCode;
    INT32 keyCode2;
    INT32 compressed;
    INT32 leftOver;
    INT32 notifyStyle;
};

LRESULT CALLBACK TrackBarWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK TrackBarKeyHook(int code, WPARAM wParam, LPARAM lParam);

// The state of a track-bar window; null for another window.
TrackBarState* TrackState(HWND window);

// Spreads the channel's pixels over the range.
void RecomputeScale(TrackBarState& state);
// The x of a position's centre line.
int TrackBarPosToX(const TrackBarState& state, int pos);
// The position nearest to the thumb moved by `offset` pixels.
int TrackBarXToPos(const TrackBarState& state, int offset);

void PaintTrackBar(const TrackBarState& state, HDC target);

}  // namespace QZ_CONTROLS_NS
