// The three-dimensional tank of the status library's meters: a box seen
// from above the front-left corner, filled to the level, with a filling
// port on its lid.
#include "InkMeter.h"

#if !defined(QZ_CONTROLS_DRIVER)

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "base/Owners.h"

namespace QZ_CONTROLS_NS {

namespace {

// Draws the tank as a projected box whose corners are worked out once from the client size and
// then shared by the fills, clips and outlines. DrawTankMeter paints back to front: the empty
// part, the ink faces, the surface outline, the filling port, the edges with their scale, the
// outer outline and last a warning or error mark. The helpers turn fractional points into pixels,
// derive colours and fill a face with coloured lines under a clip. Later steps cover earlier ones,
// so their order matters.
const COLORREF kLine = RGB(0x9B, 0x9B, 0x9B);
const double kPi = 3.14159265358979323846;

struct PointF {
    double x, y;
    // Screen y grows downward, so going up subtracts.
    PointF Up(double by) const { return {x, y - by}; }
};

// Rounding happens here, after the geometry is done, so faces that share a corner get the same
// pixel for it.
POINT Pixel(PointF p) { return {static_cast<LONG>(std::lround(p.x)), static_cast<LONG>(std::lround(p.y))}; }

std::vector<POINT> Pixels(std::initializer_list<PointF> points) {
    std::vector<POINT> out;
    for (PointF p : points) out.push_back(Pixel(p));
    return out;
}

COLORREF Tint(COLORREF colour) {
    // Adds 150 and stops at 255: 0 gives 150, 104 gives 254, and 105 or more gives 255.
    auto light = [](int c) { return c < 105 ? c + 150 : 255; };
    return RGB(light(GetRValue(colour)), light(GetGValue(colour)), light(GetBValue(colour)));
}

COLORREF Fade(COLORREF colour) {
    // Squeezes 0..255 into 50..205, so black and full channels both move toward grey.
    auto fade = [](int c) { return c * 155 / 255 + 50; };
    return RGB(fade(GetRValue(colour)), fade(GetGValue(colour)), fade(GetBValue(colour)));
}

COLORREF Between(COLORREF from, COLORREF to, int index, int count) {
    // A single step has no span to divide by, and count - 1 would be zero. Otherwise index 0 gives
    // `from` and count - 1 gives `to`: from 150 to 0, index 5 of 11 gives 75.
    if (count <= 1) return to;
    auto mix = [&](int a, int b) { return a + (b - a) * index / (count - 1); };
    return RGB(mix(GetRValue(from), GetRValue(to)), mix(GetGValue(from), GetGValue(to)),
               mix(GetBValue(from), GetBValue(to)));
}

// The GDI call of the same name leaves out the last pixel and does not close the figure, so closed
// outlines repeat their first point in the list.
void Polyline(HDC dc, const std::vector<POINT>& points, COLORREF colour) {
    const GdiOwner<HPEN> pen(CreatePen(PS_SOLID, 1, colour));
    HGDIOBJ old = SelectObject(dc, pen.get());
    ::Polyline(dc, points.data(), static_cast<int>(points.size()));
    SelectObject(dc, old);
}

// Clips the context to a polygon for the life of the object.
class PolygonClip {
public:
    PolygonClip(HDC dc, const std::vector<POINT>& points)
        : m_dc(dc), m_region(CreatePolygonRgn(points.data(), static_cast<int>(points.size()), WINDING)) {
        SelectClipRgn(dc, m_region.get());
    }
    // Removes the clip altogether instead of restoring an earlier one, so two of these must not be
    // nested on one context.
    ~PolygonClip() { SelectClipRgn(m_dc, nullptr); }
    PolygonClip(const PolygonClip&) = delete;
    PolygonClip& operator=(const PolygonClip&) = delete;

private:
    HDC m_dc;
    GdiOwner<HRGN> m_region;
};

// Lines across a face's bounding box, the colour running from `from` to
// `to`; slope 0 gives horizontal lines from the top down, +1 diagonals
// from the lower left, -1 diagonals from the upper left.
void GradientLines(HDC dc, const std::vector<POINT>& face, COLORREF from, COLORREF to, int slope, bool faded) {
    // The box starts from the first corner, so the face must not be empty.
    RECT box{face[0].x, face[0].y, face[0].x, face[0].y};
    for (POINT p : face) {
        box.left = std::min(box.left, p.x);
        box.right = std::max(box.right, p.x);
        box.top = std::min(box.top, p.y);
        box.bottom = std::max(box.bottom, p.y);
    }
    PolygonClip clip(dc, face);
    const int width = box.right - box.left + 1, height = box.bottom - box.top + 1;
    // A diagonal sweep needs height extra lines to cover the box from corner to corner. For a box
    // 10 wide and 4 high, i runs 0..13 and the start x goes from left - 4 to the right edge.
    const int count = slope == 0 ? height : width + height;
    for (int i = 0; i < count; ++i) {
        // A faded face alternates the gradient with grey: even lines keep their colour, odd ones
        // become kLine.
        COLORREF colour = faded && i % 2 ? kLine : Between(from, to, i, count);
        if (slope == 0) {
            DrawLine(dc, box.left, box.top + i, box.right + 1, box.top + i, colour);
        } else if (slope > 0) {
            // From the lower left toward the upper right.
            int x = box.left + i - height, y = box.bottom;
            DrawLine(dc, x, y + 1, x + height + 1, y - height, colour);
        } else {
            int x = box.left + i - height, y = box.top;
            // The mirror case: the colour runs from the lower left corner to the upper right.
            DrawLine(dc, x, y - 1, x + height + 1, y + height, colour);
        }
    }
}

}  // namespace

void DrawTankMeter(InkMeterState& state, HDC dc, const RECT& client) {
    const double W = client.right - 1, H = client.bottom - 1, yb = client.bottom;
    const double a = kPi / 3, b = kPi / 8;
    // C is chosen so that both receding edges together span the width: Cx + Dx = W. With W = 100,
    // Cx is about 81 and Dx about 19.
    const double C = 4 * W / (4 * std::cos(b) + std::sin(a)), D = C / 4;
    const double Cx = C * std::cos(b), Cy = C * std::sin(b), Dx = D * std::sin(a), Dy = D * std::cos(a);
    // The box height is what the two slopes leave over, which puts the rear top corner Kt at y =
    // 1.
    const double I = H - Dy - Cy;
    const int level = ShownLevel(state);
    const double w = I * level / 100.0, Yt = yb - I;
    const bool special = state.style == kMeterTankSpecial;

    // N is the nearest bottom corner, L and R its neighbours to the left and right, K the hidden
    // one behind. The suffix i lifts a corner to the ink surface, t to the lid.
    const PointF N{Dx, yb}, L{0, yb - Dy}, R{W, yb - Cy}, K{Cx, yb - Dy - Cy};
    const PointF Ni = N.Up(w), Li = L.Up(w), Ri = R.Up(w), Ki = K.Up(w);
    const PointF Nt = N.Up(I), Lt = L.Up(I), Rt = R.Up(I), Kt = K.Up(I);

    const COLORREF emptyColour = special ? RGB(0xC8, 0xC8, 0xC8) : RGB(255, 255, 255);
    COLORREF ink = InkColour(state, state.kind);
    if (special) ink = Fade(ink);

    // With no ink the empty part is the whole silhouette, front corner included; otherwise it
    // stops at the rear edges of the surface.
    if (level == 0) FillPolygon(dc, Pixels({R, Rt, Kt, Lt, L, N}).data(), 6, emptyColour);
    else FillPolygon(dc, Pixels({Ri, Rt, Kt, Lt, Li, Ki}).data(), 6, emptyColour);

    const std::vector<POINT> inkPart = Pixels({Ri, R, N, L, Li, Ki});
    // This clip reaches down to Ni, so it overlaps inkPart on the ink surface. The ink pass comes
    // second below and wins there.
    const std::vector<POINT> emptyPart =
        level == 0 ? Pixels({R, Rt, Kt, Lt, L, N}) : Pixels({Ri, Rt, Kt, Lt, Li, Ni});
    if (level != 0) {
        const int bits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
        // Displays with 4 or 8 bits per pixel and disabled meters get one flat colour instead of
        // gradients.
        if (bits == 4 || bits == 8 || !state.enabled) {
            FillPolygon(dc, inkPart.data(), static_cast<int>(inkPart.size()), ink);
        } else {
            const COLORREF tint = Tint(ink);
            GradientLines(dc, Pixels({Ri, Ki, Li, Ni}), tint, ink, +1, special);
            GradientLines(dc, Pixels({N, L, Li, Ni}), tint, ink, 0, special);
            GradientLines(dc, Pixels({Ri, R, N, Ni}), tint, ink, -1, special);
        }
    }
    // At 100 the surface coincides with the lid, whose edges are drawn further down.
    if (level != 100) {
        Polyline(dc, Pixels({Li, Ni, Ri, Ki, Li}), kLine);
        Polyline(dc, Pixels({Ki, Kt}), kLine);
    }

    // The filling port.
    const RECT port{static_cast<LONG>(Dx / 4 + 2 * Cx / 30), static_cast<LONG>(Yt - Dy / 4 - 2 * Cy / 30),
                    static_cast<LONG>(3 * Dx / 4 + 4 * Cx / 30), static_cast<LONG>(Yt - 3 * Dy / 4 - 4 * Cy / 30)};
    const RECT cap{static_cast<LONG>(Dx / 2 + 3 * Cx / 30), static_cast<LONG>(Yt - Dy / 2 - 3 * Cy / 30),
                   static_cast<LONG>(5 * Dx / 8 + 4 * Cx / 30), static_cast<LONG>(Yt - 5 * Dy / 8 - 4 * Cy / 30)};
    auto ellipse = [&](const RECT& box, COLORREF fill, COLORREF outline, bool filled) {
        const GdiOwner<HBRUSH> brush(filled ? CreateSolidBrush(fill) : nullptr);
        const GdiOwner<HPEN> pen(CreatePen(PS_SOLID, 1, outline));
        HGDIOBJ oldBrush = SelectObject(dc, filled ? static_cast<HGDIOBJ>(brush.get()) : GetStockObject(HOLLOW_BRUSH));
        HGDIOBJ oldPen = SelectObject(dc, pen.get());
        Ellipse(dc, box.left, box.bottom, box.right, box.top);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
    };
    ellipse(port, ink, ink, true);
    ellipse(cap, emptyColour, emptyColour, true);

    // Edges at the nearest corner and the scale on the front face.
    auto edges = [&](COLORREF colour) {
        Polyline(dc, Pixels({Lt, Nt, Rt}), colour);
        Polyline(dc, Pixels({Nt, N}), colour);
        for (double part : {0.25, 0.5, 0.75}) {
            // Scale marks use the same measure as the ink, so the 0.25 mark starts at the height
            // Ni has at level 25.
            PointF from{Dx, yb - I * part};
            Polyline(dc, Pixels({from, {from.x + 0.2 * Cx, from.y - 0.2 * Cy}}), colour);
        }
    };
    auto portOutlines = [&](COLORREF colour) {
        ellipse(port, 0, colour, false);
        ellipse(cap, 0, colour, false);
    };
    // For kind 1 the lines are drawn twice under separate clips, grey over the empty part and in
    // the lighter colour over the ink; other kinds use grey throughout.
    if (state.kind != 1) {
        edges(kLine);
        if (level != 0) {
            PolygonClip clip(dc, inkPart);
            portOutlines(kLine);
        }
    } else {
        {
            PolygonClip clip(dc, emptyPart);
            edges(kLine);
        }
        if (level != 0) {
            PolygonClip clip(dc, inkPart);
            COLORREF light = special ? kLine : RGB(255, 255, 255);
            edges(light);
            portOutlines(light);
        }
    }
    Polyline(dc, Pixels({L, Lt, Kt, Rt, R, N, L}), special ? kLine : RGB(0, 0, 0));

    if (!state.enabled) return;
    int baseId = 0;
    if (state.style == kMeterTankWarning) baseId = kWarningMarkId;
    else if (state.style == kMeterTankEmpty) baseId = kErrorMarkId;
    else if (special && state.specialShown) baseId = state.specialVariant ? kErrorMarkId : kWarningMarkId;
    if (!baseId) return;
    // Four candidates lie 4 ids apart, which leaves room for the mask at id + 2. The first one
    // that loads and is no wider than the client is recorded in the state and drawn in the lower
    // right corner.
    for (int step = 0; step < 4; ++step) {
        SIZE size;
        int id = baseId + 4 * step;
        if (!MarkBitmapSize(state.module, id, size) || size.cx > client.right) continue;
        state.markId = id;
        state.markSize = size.cx;
        DrawMark(dc, state.module, id, client.right - size.cx, client.bottom - size.cy);
        return;
    }
}

}  // namespace QZ_CONTROLS_NS

#endif
