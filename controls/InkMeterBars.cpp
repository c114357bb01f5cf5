// The bar meters: a body with an oblique lid and a side face, filled to the
// level, with scale ticks, warning and error marks and a percentage strip.
#include <algorithm>
#include <cstdio>

#include "InkMeter.h"
#include "base/Owners.h"

namespace QZ_CONTROLS_NS {

namespace {

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);

// One cartridge's front: equal segments from left to right, each percent of the front's width,
// with the ink colours in drawing order.
struct CartridgeKind {
    int segments;
    int percent;
    // Set where the rounded-up percentages add up to more than 100 (3 x 34 and 6 x 17 both give
    // 102); the last segment then ends exactly at the front's edge.
    bool lastToEdge;
    COLORREF colours[6];
};

// The table is indexed by kind - 2, so the order of its rows matters. For a kind without a row the
// result is null, and DrawCartridge then draws no segments.
const CartridgeKind* CartridgeOf(int kind) {
    static const CartridgeKind kinds[] = {
        {2, 50, false, {0xFFFF00, 0xFFFF80}},
        {2, 50, false, {0xFF00FF, 0xFF80FF}},
        {3, 34, true, {0xFFFF00, 0xFF00FF, 0x00FFFF}},
        {4, 25, false, {0xFFFF00, 0x00FFFF, 0x000000, 0xFF00FF}},
        {5, 20, false, {0xFFFF00, 0xFFFF80, 0xFF00FF, 0xFF80FF, 0x00FFFF}},
        {6, 17, true, {0xFFFF00, 0xFFFF80, 0xFF00FF, 0xFF80FF, 0x008080, 0x00FFFF}},
        {4, 25, false, {0x000000, 0xFF00FF, 0xFFFF00, 0x00FFFF}},
    };
#if defined(QZ_CONTROLS_DRIVER)
    // The driver's copy knows no four-segment cartridges.
    if (kind == 5 || kind == 8) return nullptr;
#endif
    return kind >= 2 && kind <= 8 ? &kinds[kind - 2] : nullptr;
}

bool IsWarningStyle(int style) { return style == 2 || style == 7 || style == 11 || style == 15; }
bool IsErrorStyle(int style) { return style == 3 || style == 8 || style == 12 || style == 16; }
bool IsSpecialStyle(int style) { return style >= 18 && style <= 20; }

// Gives the id of the largest size of the mark, from which MarkLayout::Choose steps to the smaller
// ones, or 0 when the style shows no mark. A special style shows one only while specialShown is
// set.
int MarkOfStyle(const InkMeterState& state) {
    if (IsWarningStyle(state.style)) return kWarningMarkId;
    if (IsErrorStyle(state.style)) return kErrorMarkId;
    if (IsSpecialStyle(state.style) && state.specialShown) return state.specialVariant ? kErrorMarkId : kWarningMarkId;
    return 0;
}

bool BackIsBlackOrWhite(const InkMeterState& state) {
#if defined(QZ_CONTROLS_DRIVER)
    (void)state;
    return false;
#else
    return state.opaque && (state.backColour == 0xFFFFFF || state.backColour == 0x000000);
#endif
}

// Special styles are outlined in white. On an opaque white or black background they use light grey
// instead.
COLORREF OutlineColour(const InkMeterState& state) {
    if (!IsSpecialStyle(state.style)) return GetSysColor(COLOR_WINDOWTEXT);
    return BackIsBlackOrWhite(state) ? RGB(0xC0, 0xC0, 0xC0) : kWhite;
}

COLORREF TickColour(const InkMeterState& state) {
#if !defined(QZ_CONTROLS_DRIVER)
    // On an opaque black background the ticks are white in every style, not just in the special
    // ones.
    if (state.opaque && state.backColour == 0x000000) return kWhite;
#endif
    return OutlineColour(state);
}

// The colour of the cut-out bottom-left corner: the background of the picture.
COLORREF CornerColour(const InkMeterState& state) {
#if defined(QZ_CONTROLS_DRIVER)
    (void)state;
    return GetSysColor(COLOR_BTNFACE);
#else
    // The corner must match what lies around the picture: the caller's colour when opaque,
    // otherwise the key colour that stands for nothing drawn.
    return state.opaque ? state.backColour : kTransparentKey;
#endif
}

// Brush of the empty part of the body.
HBRUSH EmptyBrush(const InkMeterState& state) {
    // Each path makes a new brush, which the caller owns and must delete. The disabled test comes
    // first, so a disabled special style gets the plain face colour and no checker.
    if (!state.enabled) return CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    if (IsSpecialStyle(state.style)) return CheckerBrush(kBlack, kWhite);
    return CreateSolidBrush(kWhite);
}

// Brush of the ink part of a single, selected or scaled bar; `code` picks
// the fill variant.
HBRUSH InkBrush(const InkMeterState& state, COLORREF ink, int code) {
    if (state.enabled && (state.style == kMeterScaledSpecial || state.style == kMeterSingleSpecial)) {
        // The second checker colour is white for these codes and black for the others; black ink
        // alternating with black would look solid.
        bool light = code == 1 || code == 7 || code == 8 || code == 11;
        return CheckerBrush(ink, light ? kWhite : kBlack);
    }
    return CreateSolidBrush(ink);
}

// The cartridge table holds colours and no ink codes, so the choice of white or black for the
// checker is made by comparing the colour itself.
HBRUSH SegmentBrush(const InkMeterState& state, COLORREF ink) {
    if (state.enabled && state.style == kMeterCartridgeSpecial)
        return CheckerBrush(ink, ink == 0x000000 || ink == 0x008080 ? kWhite : kBlack);
    return CreateSolidBrush(state.enabled ? ink : GetSysColor(COLOR_BTNFACE));
}

// Rectangle leaves out the right and bottom edges, so callers pass one more than the last row they
// want. The brush stays the caller's. Both old objects are selected back before the pen's owner
// deletes it, because GDI does not delete a pen that is still selected.
void OutlinedRectangle(HDC dc, int left, int top, int right, int bottom, HBRUSH brush, COLORREF outline) {
    if (right <= left || bottom <= top) return;
    const GdiOwner<HPEN> pen(CreatePen(PS_SOLID, 1, outline));
    HGDIOBJ oldPen = SelectObject(dc, pen.get());
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    Rectangle(dc, left, top, right, bottom);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
}

// The geometry of a bar, in the meter's client coordinates.
struct Bar {
    // The depth of the oblique view in pixels: the lid and the side face run this far to the right
    // and this far up.
    int u = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    int f = 0;          // used body height
    int bodyTop = 0, bodyBottom = 0;
    int levelY = 0;
};

// The geometry comes from the creation size and the level. For 70 x 100 pixels u is min(11, 11) =
// 11, the body height is 100 - 16 - 2 = 82 and the body spans rows 16 to 97. Level 40 gives levelY
// = 60 * 82 / 100 + 16 = 65. Level 100 puts levelY on bodyTop, and level 0 puts it one row below
// bodyBottom, so that no ink is drawn.
Bar BarGeometry(InkMeterState& state, MeterGroup group, int level) {
    Bar bar;
    RECT r = state.creationRect;
    const int width = r.right - r.left, height = r.bottom - r.top;
    bar.u = std::min(height / 10 + 1, width / 7 + 1);
    if (group == MeterGroup::Single) {
        // The single bar takes the middle half of the width, but u was already derived from the
        // full width: at 70 pixels, 17 are cut from each side and u stays 11.
        r.left += width / 4;
        r.right -= width / 4;
    }
    const int u = bar.u;
    const int h = r.bottom - r.top - 3 * u / 2 - 2;
    bar.f = h;
    if (group == MeterGroup::Scaled) {
        // With a body height of 82 and a scale of 50, 41 rows are used and 41 are empty. Bottom
        // alignment moves the rectangle down by the empty part, and this must happen before the
        // tops and levelY are taken from it.
        bar.f = h * state.scale / 100;
        state.emptyHeight = h - h * state.scale / 100;
        if (state.bottomAligned) OffsetRect(&r, 0, state.emptyHeight);
    }
    bar.left = r.left;
    bar.top = r.top;
    bar.right = r.right;
    bar.bottom = r.bottom;
    bar.levelY = (100 - level) * bar.f / 100 + 3 * u / 2 + r.top;
    bar.bodyTop = r.top + 3 * u / 2;
    bar.bodyBottom = group == MeterGroup::Scaled ? bar.bodyTop + bar.f - 1 : r.bottom - 3;
    state.levelY = bar.levelY;
    return bar;
}

void DrawTicks(const InkMeterState& state, HDC dc, const Bar& bar) {
    COLORREF colour = TickColour(state);
    for (int k = 0; k <= 4; ++k) {
        // Ticks stand at 0, 25, 50, 75 and 100 percent of the used height; with u 11 and a height
        // of 82 they fall 16, 36, 57, 77 and 98 rows below the top.
        int y = bar.top + 3 * bar.u / 2 + 25 * k * bar.f / 100;
        DrawLine(dc, bar.left + 1, y, bar.left + 4, y, colour);
        // A second line in the highlight colour, one pixel right and down, gives the disabled
        // ticks an etched look.
        if (!state.enabled) DrawLine(dc, bar.left + 2, y + 1, bar.left + 5, y + 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    }
}

// Must run before DrawFront: the band under the lid reaches past the top of the body. With u 11 it
// covers rows 11 to 17 below the top while the body starts at row 16, and the front face then
// paints over the overlap.
void DrawLid(HDC dc, const Bar& bar) {
    const int u = bar.u, left = bar.left, right = bar.right, top = bar.top;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    RECT band{left, top + u, right - u + 1, top + u + 6 * u / 10 + 1};
    FillRect(dc, &band, GdiOwner<HBRUSH>(CreateSolidBrush(face)).get());
    const POINT topFace[] = {{left + u, top}, {right, top}, {right - u, top + u}, {left, top + u}};
    FillPolygon(dc, topFace, 4, face);
    const POINT side[] = {{right - u, top + u}, {right, top}, {right, top + u / 2}, {right - u, top + 3 * u / 2}};
    FillPolygon(dc, side, 4, GetSysColor(COLOR_BTNSHADOW));
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    DrawLine(dc, left, top + u, right - u, top + u, light);
    DrawLine(dc, right - u, top + u, right, top, light);
}

// The ink and empty parts of the front face between two x, with the level.
void DrawFront(const InkMeterState& state, HDC dc, const Bar& bar, int x1, int x2, HBRUSH ink, bool gradient) {
    const COLORREF outline = OutlineColour(state);
    {
        const GdiOwner<HBRUSH> empty(EmptyBrush(state));
        // The empty part includes row levelY, so its lower outline falls on the row where the ink
        // rectangle starts. The line at the end of this method recolours that shared row between
        // the two side outlines.
        OutlinedRectangle(dc, x1, bar.bodyTop, x2, bar.levelY + 1, empty.get(), outline);
    }
    if (bar.levelY < bar.bodyBottom) {
        if (gradient) {
            HGDIOBJ hollow = GetStockObject(HOLLOW_BRUSH);
            // The hollow brush draws just the outline; the loop below fills the inside. A stock
            // object needs no deleting.
            OutlinedRectangle(dc, x1, bar.levelY, x2, bar.bodyBottom + 1, static_cast<HBRUSH>(hollow), outline);
            // White at the bottom to light grey at the level, on the palette.
            const int height = bar.bodyBottom - bar.levelY;
            for (int i = 0; i < height - 1; ++i) {
                // For a height of 50 the grey runs from 255 in the bottom row to 255 - 60 = 195 at
                // i = 48, the row just below the level line.
                int grey = 255 - MulDiv(i, 63, height);
                DrawLine(dc, x1 + 1, bar.bodyBottom - 1 - i, x2 - 1, bar.bodyBottom - 1 - i, PALETTERGB(grey, grey, grey));
            }
        } else {
            OutlinedRectangle(dc, x1, bar.levelY, x2, bar.bodyBottom + 1, ink, outline);
        }
    }
    if (bar.levelY > bar.bodyTop && bar.levelY < bar.bodyBottom)
        DrawLine(dc, x1 + 1, bar.levelY, x2 - 1, bar.levelY, GetSysColor(COLOR_BTNFACE));
}

void DrawSideFace(HDC dc, const Bar& bar) {
    const int u = bar.u, right = bar.right;
    // At level 100 levelY - 1 lies above the body; the limit brings it back to bodyTop, and the
    // part above the ink is then left out.
    const int level = std::max(bar.levelY - 1, bar.bodyTop);
    const POINT below[] = {{right - u, level}, {right, level - u}, {right, bar.bodyBottom - u}, {right - u, bar.bodyBottom}};
    FillPolygon(dc, below, 4, GetSysColor(COLOR_BTNSHADOW));
    if (level > bar.bodyTop) {
        const POINT above[] = {{right - u, bar.bodyTop}, {right, bar.bodyTop - u}, {right, level - u}, {right - u, level}};
        FillPolygon(dc, above, 4, GetSysColor(COLOR_BTNFACE));
    }
}

// Runs after the front and side faces, since its lines go over their borders. The order inside
// counts too, because later lines replace pixels of earlier ones.
void DrawEdges(const InkMeterState& state, HDC dc, const Bar& bar) {
    const int u = bar.u, left = bar.left, right = bar.right, top = bar.bodyTop, bottom = bar.bodyBottom;
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF outline = OutlineColour(state);
    DrawLine(dc, left + 1, top + 1, left + 1, bottom + 1, shadow);
    DrawLine(dc, left + 1, top + 1, right - u + 1, top + 1, shadow);
    // Carries the level line across the side face; it is left out when the level is too near the
    // top or the bottom edge.
    if (bar.levelY > top + 2 && bar.levelY < bottom)
        DrawLine(dc, right - u + 1, bar.levelY - 2, right, bar.levelY - u - 1, shadow);
    DrawLine(dc, right - u, top, right, top - u, shadow);
    DrawLine(dc, right - u, bottom, right, bottom - u, shadow);
    // The front face's right edge: white above the ink, highlight below.
    if (bar.levelY > top + 2) {
        DrawLine(dc, right - u, top + 2, right - u, std::min(bar.levelY, bottom), kWhite);
        if (bar.levelY < bottom) DrawLine(dc, right - u, bar.levelY, right - u, bottom, light);
    } else {
        DrawLine(dc, right - u, top + 2, right - u, bottom, light);
    }
    DrawLine(dc, left, top, right - u, top, outline);
    // The bottom-left corner is cut out in the picture's background.
    const COLORREF corner = CornerColour(state);
    // The whole bottom row is first set to the background and then redrawn in the outline colour
    // from one pixel further right, which leaves the corner pixel cut out.
    DrawLine(dc, left, bottom, right - u, bottom, corner);
    SetPixel(dc, left, bottom, corner);
    SetPixel(dc, left, bottom + 1, corner);
    SetPixel(dc, left + 1, bottom + 1, corner);
    DrawLine(dc, left + 1, bottom, right - u, bottom, outline);
    DrawLine(dc, left + 2, bottom + 1, right - u + 1, bottom + 1, outline);
    DrawLine(dc, left + 2, bottom + 1, left + 3, bottom + 1, shadow);
    // The outer shadow.
    DrawLine(dc, left + 3, bottom + 2, right - u + 1, bottom + 2, shadow);
    // Column right + 1 still lies inside the meter because DrawBarMeter has moved bar.right in by
    // 2; likewise bodyBottom + 2 is the last row of a full-height bar.
    DrawLine(dc, right + 1, bar.top + 1, right + 1, bottom - u, shadow);
    DrawLine(dc, right - u + 1, bottom + 2, right + 1, bottom - u + 2, shadow);
    DrawLine(dc, right - u + 1, bottom + 1, right + 1, bottom - u + 1, shadow);
}

// All segments are filled to the same height, since bar.levelY comes from the smallest of the
// cartridge's levels. DrawFront is called once for each segment with that segment's own brush.
void DrawCartridge(const InkMeterState& state, HDC dc, const Bar& bar) {
    const CartridgeKind* kind = CartridgeOf(state.kind);
    if (!kind) return;
    const int frontWidth = bar.right - bar.left - bar.u + 1;
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
    for (int i = 0; i < kind->segments; ++i) {
        // Multiplying before dividing keeps rounding errors from adding up. With a front 53 wide,
        // three segments of 34 percent start at 0, 18 and 36; the last would end at 54 and is held
        // to 53.
        int x1 = bar.left + frontWidth * kind->percent * i / 100;
        int x2 = bar.left + frontWidth * kind->percent * (i + 1) / 100;
        if (kind->lastToEdge && i == kind->segments - 1) x2 = bar.left + frontWidth;
        x2 = std::min(x2, bar.left + frontWidth);
        {
            const GdiOwner<HBRUSH> ink(SegmentBrush(state, kind->colours[i]));
            DrawFront(state, dc, bar, x1, x2, ink.get(), false);
        }
        DrawLine(dc, x2 - 2, bar.bodyTop + 1, x2 - 2, bar.bodyBottom, light);
        DrawLine(dc, x1 + 1, bar.bodyTop + 1, x1 + 1, bar.bodyBottom, shadow);
        if (i > 0) SetPixel(dc, x1, bar.bodyBottom + 2, GetSysColor(COLOR_WINDOWTEXT));
    }
}

// Marks: which size fits and where the mark and the percentage strip go.
struct MarkLayout {
    // The results go into the state: markId, markSize, textTop, markTop and layoutCase.
    // DrawBarMeter and DrawPercentStrip read them after Place. Case 0 puts the percentage inside
    // the body, cases 11 to 25 put it on a strip across the client area, and 31 to 34 leave it
    // out.
    InkMeterState& state;
    const Bar& bar;
    int clientTop;
    int clientBottom;  // raised by 2
    int baseId;

    int ClientHeight() const { return clientBottom - clientTop; }
    bool Warning() const { return IsWarningStyle(state.style); }

    // The first of the four sizes, from the largest, that fits; else the
    // smallest size's id, the size left as it was.
    bool Choose(bool byHeight) {
        // For the error mark the ids tried are 15001, 15005, 15009 and 15013. A size the module
        // lacks is passed over. Fitting by height also keeps 17 rows free, enough for the 15-row
        // strip and a 2-row margin.
        for (int step = 0; step < 4; ++step) {
            SIZE size;
            int id = baseId + 4 * step;
            if (!MarkBitmapSize(state.module, id, size)) continue;
            if (size.cx > bar.right) continue;
            if (byHeight && size.cy > clientBottom - bar.bodyTop - 17) continue;
            state.markId = id;
            state.markSize = byHeight ? size.cy : size.cx;
            return true;
        }
        state.markId = baseId + 12;
        return false;
    }

    // Takes the layout when the empty part above the level can hold the strip: with bodyTop 16,
    // levelY must be at least 33. A warning mark goes below the strip, other marks start at the
    // top of the body. Nothing in the state changes on failure.
    bool Inside() {
        int y = Warning() ? bar.bodyTop + 17 : bar.bodyTop + 2;
        if (!(bar.levelY - (bar.bodyTop + 2) > 14 && clientBottom - y >= state.markSize)) return false;
        state.layoutCase = 0;
        state.textTop = bar.bodyTop + 2;
        state.markTop = state.bottomAligned ? clientBottom - state.markSize : y;
        return true;
    }

    // Uses free space under a body that is not bottom aligned. Take bodyTop 16, bodyBottom 39,
    // clientBottom 98 and a warning mark of 32: markBottom is 50 and 98 >= 80, so case 14 puts the
    // mark at 33 and the strip right below it at 65.
    bool BelowBody() {
        if (state.bottomAligned || clientBottom - bar.bodyBottom <= 14) return false;
        const int size = state.markSize;
        if (clientBottom - bar.bodyTop - 2 < size + 15) {
            // Too little room for mark and strip from the body's top down: the strip takes the
            // last 15 rows and the mark sits directly above it, provided the strip stays clear of
            // the body.
            if (ClientHeight() - 15 < size || clientBottom - 17 < bar.bodyBottom) return false;
            state.layoutCase = 11;
            state.textTop = clientBottom - 15;
            state.markTop = clientBottom - size - 15;
            return true;
        }
        const int markBottom = bar.bodyTop + size + 2;
        const bool roomBelow = Warning() && clientBottom >= markBottom + 30;
        if (bar.bodyBottom < markBottom) {
            state.layoutCase = roomBelow ? 14 : 12;
            state.textTop = roomBelow ? markBottom + 15 : markBottom;
            state.markTop = roomBelow ? bar.bodyTop + 17 : bar.bodyTop + 2;
        } else if (roomBelow) {
            bool stripBelowMark = bar.bodyBottom + 3 < markBottom + 15;
            state.layoutCase = stripBelowMark ? 16 : 15;
            state.textTop = stripBelowMark ? markBottom + 15 : bar.bodyBottom + 3;
            state.markTop = bar.bodyTop + 17;
        } else {
            state.layoutCase = 13;
            state.textTop = bar.bodyBottom + 3;
            state.markTop = bar.bodyTop + 2;
        }
        return true;
    }

    // The counterpart for a bottom-aligned bar: the mark stands at the bottom and the strip goes
    // into the empty space above the bar. With u 11, an empty height of 41 and a mark of 32 this
    // is case 23, with the strip at row 18, ending above the lid at row 41.
    bool AtBottom() {
        const int size = state.markSize, u = bar.u;
        if (!state.bottomAligned || state.emptyHeight <= 14 || ClientHeight() - 15 < size) return false;
        state.markTop = clientBottom - size;
        if (size + 3 * u / 2 + 17 >= clientBottom) {
            state.layoutCase = 21;
            state.textTop = 0;
        } else if (3 * u / 2 + 17 < state.emptyHeight) {
            state.layoutCase = 23;
            state.textTop = 3 * u / 2 + 2;
        } else if (bar.bodyTop - 3 * u / 2 < clientBottom - size) {
            state.layoutCase = 24;
            // Directly above the lid. The empty height was checked to be at least 15, so the strip
            // does not start above row 0.
            state.textTop = bar.bodyTop - 3 * u / 2 - 15;
        } else {
            state.layoutCase = 25;
            state.textTop = clientBottom - size - 15;
        }
        return true;
    }

    bool InsideOrFallbacks() { return Inside() || BelowBody() || AtBottom(); }

    // The last resort places a mark without a percentage: its cases start at 31, and DrawBarMeter
    // draws the strip only below that. It fails when the chosen bitmap does not exist, which can
    // happen after Choose has fallen back to the smallest id.
    bool Top() {
        SIZE size;
        if (!MarkBitmapSize(state.module, state.markId, size) || ClientHeight() < state.markSize) return false;
        const int markSize = state.markSize;
        const bool special = IsSpecialStyle(state.style) && state.specialShown;
        if (!state.bottomAligned && ClientHeight() - (bar.bodyTop + 2) - 15 >= markSize) {
            state.layoutCase = 33;
            state.markTop = state.showPercent && !special ? bar.bodyTop + 17 : bar.bodyTop + 2;
        } else if (clientBottom - (bar.bodyTop + 2) >= markSize) {
            state.layoutCase = 32;
            state.markTop = bar.bodyTop + 2;
        } else if (markSize < clientBottom - bar.u - 15) {
            state.layoutCase = 34;
            state.markTop = clientTop + 3 * bar.u / 2 + 15;
        } else {
            state.layoutCase = 31;
            state.markTop = 0;
        }
        // Bottom alignment overrides the row picked above, but the layout case stays.
        if (state.bottomAligned) state.markTop = clientBottom - markSize;
        return true;
    }

    // True when a mark is to be drawn.
    bool Place() {
        // The attempts run from the largest mark that fits by width to one that also fits by
        // height. Choose's answer is ignored, as its fallback id is tried too. The third Choose
        // undoes the height choice before Top, which gives up the percentage. With the percentage
        // hidden, Top comes first.
        state.textTop = state.markTop = 0;
        if (!state.showPercent) {
            Choose(false);
            if (Top()) return true;
        }
        Choose(false);
        if (InsideOrFallbacks()) return true;
        Choose(true);
        if (InsideOrFallbacks()) return true;
        Choose(false);
        return Top();
    }
};

void DrawPercentStrip(InkMeterState& state, HDC dc, const Bar& bar, const RECT& client, int level) {
    RECT strip{7, state.textTop, bar.right - bar.u - 6, state.textTop + 15};
    COLORREF back = kWhite;
    // Outside the body the strip spans the whole client width on the button face; inside, it stays
    // white like the empty part.
    if (state.layoutCase > 0) {
        strip.left = client.left;
        strip.right = client.right;
        back = GetSysColor(COLOR_BTNFACE);
    }
    if (strip.right <= strip.left) return;
    FillRect(dc, &strip, GdiOwner<HBRUSH>(CreateSolidBrush(back)).get());

    char text[16];
    snprintf(text, sizeof text, "%d%%", level);
    lstrcpynA(state.faceName, "Arial", sizeof state.faceName);
    // Each painting starts again at 9 points, so a size reduced for "100%" does not stay for "5%".
    state.pointSize = 9;
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    GdiOwner<HFONT> font;
    SIZE extent{};
    // Smaller one point at a time while the text is wider, then taller,
    // than the strip.
    for (bool byHeight : {false, true}) {
        for (;;) {
            // The negative height asks for the character height: 9 points at 96 dpi give -12.
            // reset drops the previous font, which is no longer selected by then. The second pass
            // goes on from the size the first one reached, and 1 point ends the search even if the
            // text is still too large.
            font.reset(CreateFontA(-MulDiv(state.pointSize, dpi, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET,
                                   OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0x22, state.faceName));
            HGDIOBJ old = SelectObject(dc, font.get());
            GetTextExtentPoint32A(dc, text, lstrlenA(text), &extent);
            SelectObject(dc, old);
            int measure = byHeight ? extent.cy : extent.cx;
            int room = byHeight ? strip.bottom - strip.top : strip.right - strip.left;
            if (measure <= room || state.pointSize <= 1) break;
            --state.pointSize;
        }
    }
    HGDIOBJ old = SelectObject(dc, font.get());
    int oldMode = SetBkMode(dc, TRANSPARENT);
    COLORREF oldColour = SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    DrawTextA(dc, text, -1, &strip, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
    // The old font must be back in the context before the owner deletes this one on return.
    SelectObject(dc, old);
}

}  // namespace

void DrawBarMeter(InkMeterState& state, HDC dc, const RECT& client) {
    const MeterGroup group = GroupOfStyle(state.style);
    const int level = ShownLevel(state);
    Bar bar = BarGeometry(state, group, level);
    // Ticks are drawn before the bar is narrowed: they use the leftmost five columns, which the
    // body then leaves free. The two columns given up on the right hold the outer shadow.
    DrawTicks(state, dc, bar);
    bar.left += 5;
    bar.right -= 2;
    DrawLid(dc, bar);

    if (group == MeterGroup::Cartridge) {
        DrawCartridge(state, dc, bar);
    } else {
        // The single bar is black; its kind only picks the fill variant.
        const int code = state.kind;
        const COLORREF ink = InkColour(state, group == MeterGroup::Single ? 1 : code);
        // Kind 11 is drawn as a grey ramp instead of with the brush; a scaled special style keeps
        // its checker, and a disabled meter its plain face colour.
        const bool gradient = state.enabled && code == 11 && state.style != kMeterScaledSpecial;
        const GdiOwner<HBRUSH> brush(InkBrush(state, ink, code));
        DrawFront(state, dc, bar, bar.left, bar.right - bar.u, brush.get(), gradient);
    }
    DrawSideFace(dc, bar);
    DrawEdges(state, dc, bar);

    if (!state.enabled) return;
    const int baseId = MarkOfStyle(state);
    if (!baseId) return;
    RECT area = client;
    area.bottom -= 2;
    // MarkLayout holds a reference to bar, so it must be built after left and right have been
    // adjusted: Choose compares the mark's width with bar.right. The bottom is raised by 2 to keep
    // marks off the last rows.
    MarkLayout layout{state, bar, area.top, area.bottom, baseId};
    if (!layout.Place()) return;
    int y = state.markTop;
    // Only the scaled bar uses the row found by Place. The others start 2 rows into the body, 15
    // lower when a percentage may stand above the mark, but they still need Place for the mark's
    // id and size.
    if (group != MeterGroup::Scaled) {
        y = bar.top + 3 * bar.u / 2 + 2;
        if (state.showPercent && (state.style == kMeterSelectedWarning ||
                                  (state.style == kMeterCartridgeWarning && (state.kind == 2 || state.kind == 3))))
            y += 15;
    }
    DrawMark(dc, state.module, state.markId, bar.right - state.markSize, y);

    // These are the warnings that carry a real level from the request; those set to a fixed 5
    // percent show no number.
    const bool stripStyle = state.style == kMeterSelectedWarning || state.style == kMeterScaledWarning ||
                            (state.style == kMeterCartridgeWarning && (state.kind == 2 || state.kind == 3));
    if (stripStyle && state.showPercent && state.layoutCase < 31) DrawPercentStrip(state, dc, bar, client, level);
}

}  // namespace QZ_CONTROLS_NS
