// The track bar's picture: a sunken channel, ticks below it and a thumb
// shaped like a house pointing down.
#include <algorithm>

#include "ControlDrawing.h"
#include "TrackBar.h"

namespace QZ_CONTROLS_NS {

namespace {

void Line(HDC dc, int x1, int y1, int x2, int y2, int colourIndex) {
    DrawLine(dc, x1, y1, x2, y2, GetSysColor(colourIndex));
}

// The first multiple of `every` at or after `from`.
long long NextMultiple(long long from, long long every) { return (from + every - 1) / every * every; }

void DrawTicks(const TrackBarState& state, HDC dc) {
    const int y0 = state.trackY - state.thumbBottomInset + 14;
    if (state.ticksOn && state.tickFreq > 0) {
        // One tick a pixel at most: positions that share a pixel share it.
        long long i = NextMultiple(std::max(state.rangeMin, 0), state.tickFreq);
        while (i < state.rangeMax) {
            const int x = TrackBarPosToX(state, static_cast<int>(i));
            Line(dc, x, y0, x, y0 + 3, COLOR_WINDOWTEXT);
            int low = static_cast<int>(i) + 1, high = state.rangeMax;
            while (low < high) {
                int middle = low + (high - low) / 2;
                if (TrackBarPosToX(state, middle) <= x) low = middle + 1;
                else high = middle;
            }
            i = NextMultiple(low, state.tickFreq);
        }
    }
    for (int pos : {state.rangeMin, state.rangeMax}) {
        const int x = TrackBarPosToX(state, pos);
        Line(dc, x, y0, x, y0 + 4, COLOR_WINDOWTEXT);
    }
    if (state.selTick > 0) {
        const int x = TrackBarPosToX(state, state.selTick);
        Line(dc, x, y0, x, y0 + 4, COLOR_WINDOWTEXT);
    }
}

void DrawThumb(const TrackBarState& state, HDC dc) {
    const int x = state.thumbX, inset = state.thumbInset;
    const int top = state.trackY + state.thumbTopInset - 8;
    const int sideBottom = state.trackY - inset + 7;
    const int point = state.trackY - state.thumbBottomInset + 12;
    const int left = x - (5 - inset), right = x + (5 - inset);
    if (!state.dragging && state.enabled) {
        for (int y = state.trackY - 1; y <= state.trackY + 2; ++y)
            Line(dc, x + inset - 4, y, x - inset + 5, y, COLOR_BTNFACE);
    } else {
        // A dotted body while held or disabled.
        const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), face = GetSysColor(COLOR_BTNFACE);
        for (int y = top; y <= point; ++y) {
            int halfWidth = y <= sideBottom ? right - x : std::max(0, (right - x) - (y - sideBottom));
            for (int px = x - halfWidth; px <= x + halfWidth; ++px) SetPixel(dc, px, y, (px + y) % 2 ? light : face);
        }
    }
    // Outer top, left side and left slope lit; the right side and slope dark.
    Line(dc, left, top, right + 1, top, COLOR_BTNHIGHLIGHT);
    Line(dc, left, top, left, sideBottom, COLOR_BTNHIGHLIGHT);
    Line(dc, left, sideBottom, x, point, COLOR_BTNHIGHLIGHT);
    Line(dc, left + 1, top + 1, right, top + 1, COLOR_BTNFACE);
    Line(dc, left + 1, top + 1, left + 1, sideBottom, COLOR_BTNFACE);
    Line(dc, left + 1, sideBottom, x, point - 1, COLOR_BTNFACE);
    Line(dc, right - 1, top + 1, right - 1, sideBottom, COLOR_BTNSHADOW);
    Line(dc, right - 1, sideBottom, x, point - 1, COLOR_BTNSHADOW);
    Line(dc, right, top, right, sideBottom, COLOR_WINDOWTEXT);
    Line(dc, right, sideBottom, x - 1, point + 1, COLOR_WINDOWTEXT);
}

}  // namespace

void PaintTrackBar(const TrackBarState& state, HDC target) {
    const RECT& client = state.clientRect;
    const int width = client.right - client.left, height = client.bottom - client.top;
    if (width <= 0 || height <= 0) return;
    OffscreenPicture offscreen(target, width, height);
    HDC dc = offscreen.dc();
    if (!dc) return;
    // Both builds paint on the button face: the key colour of the meters
    // would show here, as the bar is copied without a transparent colour.
    RECT all{0, 0, width, height};
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));

    const int xl = client.left + state.thumbWidth / 2;
    const int xr = client.right - state.thumbWidth / 2 - state.leftOver;
    const int y = state.trackY;
    Line(dc, xr, y - 1, xl, y - 1, COLOR_BTNSHADOW);
    Line(dc, xl, y - 1, xl, y + 2, COLOR_BTNSHADOW);
    Line(dc, xl, y + 2, xr + 1, y + 2, COLOR_BTNHIGHLIGHT);
    Line(dc, xr, y - 1, xr, y + 2, COLOR_BTNHIGHLIGHT);
    Line(dc, xl + 1, y, xr - 1, y, COLOR_WINDOWTEXT);
    DrawTicks(state, dc);
    DrawThumb(state, dc);
    if (state.hasFocus) DrawFocusRect(dc, &all);

    BitBlt(target, 0, 0, width, height, dc, 0, 0, SRCCOPY);
}

}  // namespace QZ_CONTROLS_NS
