// Drawing of the settings illustration. Everything is drawn into a memory
// bitmap in fixed layers; the control is touched once, by the final copy.
// A GDI object that cannot be made stops the drawing and leaves the control
// as it was; a picture that is missing only leaves its place empty.
#include "PreviewDrawing.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <initializer_list>

#include "PreviewGdi.h"
#include "PreviewLayout.h"
#include "base/DibResource.h"
#include "settings/Data.h"
#include "sheets/Drawing.h"

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kCellBorder = 0xA0A0A0;
constexpr COLORREF kPrintableFrame = 0x505050;
constexpr int kTextChars = 260;

// Null until SetPreviewWatermarkSource is called; Watermark then works with an empty picture.
PreviewWatermarkSource g_watermarkSource = nullptr;

HMODULE ModuleOf(PageContext* context) { return ResourceModuleOf(context); }

// The text is emptied first, so an id of -1, a missing module or a missing string all give an
// empty text. Callers pass -1 on purpose for a line without words.
void LoadText(HMODULE module, int id, wchar_t* text, int count = kTextChars) {
    text[0] = 0;
    if (module && id >= 0 && id <= 0xFFFF) LoadStringW(module, static_cast<UINT>(id), text, count);
}

// A rectangular GDI region leaves out its right and bottom edge; one more pixel each way lets
// lines drawn on those edges through the clip.
RECT Widened(RECT r) {
    ++r.right;
    ++r.bottom;
    return r;
}

// The memory DC with what the layers share; ok turns false for good at the
// first object that cannot be made.
struct Canvas {
    HDC dc;
    bool ok = true;

    // Passes the object through, so a creation call can be wrapped in place and its failure still
    // recorded in ok.
    template <class T>
    T Need(T object) {
        if (!object) ok = false;
        return object;
    }

    // Clips to the intersection of the regions (taken and deleted).
    bool Clip(std::initializer_list<HRGN> regions) {
        HRGN combined = nullptr;
        bool made = true;
        for (HRGN r : regions) {
            // The loop goes on after a missing region, because the remaining ones are owned here
            // too and have to be deleted.
            if (!r) made = false;
            else if (!combined) combined = r;
            else {
                CombineRgn(combined, combined, r, RGN_AND);
                PreviewGdi::Delete(r);
            }
        }
        // SelectClipRgn works on a copy, which is why the region can be deleted at once. If any
        // region is missing nothing is selected, and the caller needs no Unclip.
        if (made && combined) SelectClipRgn(dc, combined);
        PreviewGdi::Delete(combined);
        if (!made) ok = false;
        return made;
    }
    // Removes clipping altogether instead of restoring an earlier region, so clips cannot be
    // nested.
    void Unclip() { SelectClipRgn(dc, nullptr); }

    // Filling through a region draws no outline and leaves the pen and brush selected in the DC
    // alone. The brush stays the caller's.
    void FillPolygon(const POINT* points, int count, HBRUSH brush) {
        HRGN region = Need(PreviewGdi::PolygonRegion(points, count));
        if (!region) return;
        FillRgn(dc, region, brush);
        PreviewGdi::Delete(region);
    }
};

// A bitmap drawn with one raster operation, stretched or not.
void Blit(Canvas& c, HBITMAP bitmap, int x, int y, int width, int height, DWORD rop, bool stretch) {
    // A missing picture is passed over without touching ok, unlike a memory DC that cannot be
    // made.
    if (!bitmap || !c.ok) return;
    HDC source = c.Need(PreviewGdi::CompatibleDC(c.dc));
    if (!source) return;
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    HGDIOBJ old = SelectObject(source, bitmap);
    // Without stretching, the bitmap's own size is used and width and height are ignored;
    // PrinterPicture passes zeros for them.
    if (stretch) StretchBlt(c.dc, x, y, width, height, source, 0, 0, info.bmWidth, info.bmHeight, rop);
    else BitBlt(c.dc, x, y, info.bmWidth, info.bmHeight, source, 0, 0, rop);
    // The bitmap must leave the DC before the caller can delete it.
    SelectObject(source, old);
    PreviewGdi::DeleteMemoryDC(source);
}

// Gives 0 by 0 for a missing bitmap, so positions can be worked out before Blit skips it.
SIZE BitmapSize(HBITMAP bitmap) {
    BITMAP info{};
    if (bitmap) GetObjectW(bitmap, sizeof info, &info);
    return {info.bmWidth, info.bmHeight};
}

HBITMAP LoadPicture(PageContext* context, int id, HDC dc) {
    HBITMAP bitmap = nullptr;
    // The palette loader accepts only plain 256-colour bitmaps; anything it turns down goes to the
    // general loader. The caller deletes the result either way.
    if (LoadPaletteBitmap(context, id, &bitmap, dc)) return bitmap;
    return PreviewGdi::LoadPicture(ModuleOf(context), id);
}

int SourceIndex(CData& data) { return data.GetSourceTableIndex(); }

bool SourceHas(CData& data, DWORD bits) { return data.TestSourceFlagsB(SourceIndex(data), bits) != 0; }

// A negative multiPage means one document picture spread over pagesPerSide by pagesPerSide sheets,
// whereas otherwise the cells share a single sheet.
bool Poster(const PreviewSettings& s) { return s.multiPage < 0; }

// ------------------------------------------------------------ paper layers

void Shadows(Canvas& c, const PreviewLayout& l) {
    HBRUSH grey = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    for (int i = 0; i < l.pagesPerSide; ++i)
        for (int j = 0; j < l.pagesPerSide; ++j) {
            POINT shifted[5];
            // Moved 4 pixels right and down. The pages are drawn later on top, so only a narrow
            // rim of grey stays visible.
            for (int k = 0; k < 5; ++k) shifted[k] = {l.outlines[i][j][k].x + 4, l.outlines[i][j][k].y + 4};
            c.FillPolygon(shifted, 5, grey);
        }
}

void BindingMark(Canvas& c, CData& data, const PreviewSettings& s, const POINT* p, HBRUSH white) {
    const bool matching = data.IsOrientationMatchingPaper() != 0;
    const bool sideways = data.IsPaperLandscapeShaped() != 0;
    const bool turned = s.multiPage == 2 ? matching : !matching;
    // k picks which run of outline corners carries the mark: 4 takes the points 3, 2 and 1, 5
    // takes 4, 3 and 2. Two pages per sheet reverse the orientation test.
    const int k = turned ? (sideways ? 4 : 5) : (sideways ? 5 : 4);
    const POINT q = p[k - 1], q1 = p[k - 2], q2 = p[k - 3];
    if (data.IsBindingEdgeLeft()) {
        MoveToEx(c.dc, q.x, q.y, nullptr);
        LineTo(c.dc, q1.x - 3, q1.y - 4);
        LineTo(c.dc, q1.x - 3, q1.y);
    } else if (data.IsBindingEdgeRight()) {
        MoveToEx(c.dc, q1.x, q1.y, nullptr);
        LineTo(c.dc, q.x + 3, q.y - 4);
        LineTo(c.dc, q.x + 3, q.y);
    } else if (data.IsBindingEdgeTop()) {
        const POINT flap[3] = {q1, {q2.x + 7, q2.y - 5}, {q2.x, q2.y - 5}};
        c.FillPolygon(flap, 3, white);
        // Only two sides of the flap are stroked; the third, from the last point back to q1, stays
        // open.
        Polyline(c.dc, flap, 3);
    }
}

void Pages(Canvas& c, CData& data, const PreviewSettings& s, const PreviewLayout& l, HBRUSH white) {
    const DWORD excluded = static_cast<DWORD>(data.GetMultiPageAux());
    const int n = l.pagesPerSide;
    const bool duplex = data.IsDuplexOn() != 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // The mask holds one bit per sheet, row by row: with three sheets a side, row 1 and
            // column 2 is bit 5. The test against 32 comes first because a wider shift of a DWORD
            // is undefined.
            const bool grey = Poster(s) && i * n + j < 32 && (excluded >> (i * n + j) & 1);
            c.FillPolygon(l.outlines[i][j], 5, grey ? static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)) : white);
            if (duplex) BindingMark(c, data, s, l.outlines[i][j], white);
        }
}

// The six clipping points of the facing pages bound at the right in landscape.
void RightBoundLandscape(const POINT* p, POINT* out) {
    // e and x are the coordinates that DuplexOutline derives for its right-bound landscape fold.
    // Change both together, or the picture is clipped along a different edge from the one drawn.
    const int e = p[0].y + p[3].y - p[5].y;
    const int x = p[0].x + p[3].x - p[4].x;
    out[0] = {p[3].x, e};
    out[1] = {p[4].x, p[0].y};
    out[2] = p[1];
    out[3] = p[2];
    out[4] = {x, p[3].y};
    out[5] = {x, e};
}

void DocumentImage(Canvas& c, PageContext* context, CData& data, const PreviewSettings& s, const PreviewLayout& l) {
    if (Poster(s)) {
        // A poster uses one picture for all sheets. If it cannot be loaded the sheets simply stay
        // empty.
        HBITMAP picture = PreviewGdi::LoadPicture(ModuleOf(context), PagePictureId(data, 0, 1));
        if (!picture) return;
        const RECT& pic = l.pictures[0];
        const RECT& p0 = l.printable[0][0];
        const int pw = p0.right - p0.left, ph = p0.bottom - p0.top;
        int w = pic.right - pic.left, h = pic.bottom - pic.top;
        // The percentage is applied here, at drawing time, and again in Watermark, so that both
        // keep the same size.
        if (s.layoutFlags & dmflags::layout::kPercentage) {
            w = w * s.scale / 100;
            h = h * s.scale / 100;
        }
        for (int i = 0; i < l.pagesPerSide && c.ok; ++i)
            for (int j = 0; j < l.pagesPerSide && c.ok; ++j) {
                const RECT& p = l.printable[i][j];
                if (!c.Clip({c.Need(PreviewGdi::RectRegion(Widened(p)))})) break;
                // Every sheet draws the whole picture, shifted back by the sheets before it, and
                // the clip keeps its share. With a printable width of 40, column 1 starts the
                // picture 40 pixels further left. SRCAND lets the grey of excluded sheets show
                // through.
                Blit(c, picture, p.left + pic.left - j * pw, p.top + pic.top - i * ph, w, h, SRCAND, true);
                c.Unclip();
            }
        PreviewGdi::Delete(picture);
        return;
    }
    POINT outline[6];
    std::copy(l.outlines[0][0], l.outlines[0][0] + 6, outline);
    // In this one case the outline's own points do not describe the visible paper, so the clip
    // gets a polygon of its own.
    if (s.duplexSheet && s.bindingRight && s.orientation == 2) RightBoundLandscape(l.outlines[0][0], outline);
    for (int k = 0; k < l.cellCount && c.ok; ++k) {
        HBITMAP picture = PreviewGdi::LoadPicture(ModuleOf(context), PagePictureId(data, k, l.cellCount));
        if (!picture) continue;
        // The page outline keeps the picture off the turned corner, and the cell keeps it out of
        // its neighbours.
        if (c.Clip({c.Need(PreviewGdi::PolygonRegion(outline, 6)), c.Need(PreviewGdi::RectRegion(Widened(l.cells[k])))})) {
            const RECT& r = l.pictures[k];
            Blit(c, picture, r.left, r.top, r.right - r.left, r.bottom - r.top, SRCCOPY, true);
            c.Unclip();
        }
        PreviewGdi::Delete(picture);
    }
}

void StretchDib(Canvas& c, const DibResource& dib, int x, int y, int w, int h) {
    // SRCAND can only darken: white parts of the watermark leave the document picture below as it
    // is.
    StretchDIBits(c.dc, x, y, w, h, 0, 0, dib.width, dib.height, dib.bits, dib.info, DIB_RGB_COLORS, SRCAND);
}

void Watermark(Canvas& c, HWND dialog, PageContext* context, CData& data, const PreviewSettings& s,
               const PreviewLayout& l, HBRUSH white) {
    if (data.GetWatermarkStyleWord() == 0 || data.TestModelFeatures(cfgflags::model_features::kNoWatermarks)) return;
    const WatermarkPicture picture = g_watermarkSource ? g_watermarkSource(context) : WatermarkPicture{};
    DibResource dib;
    if (!ParseDib(picture.dib, picture.bytes, dib)) {
        RECT picture{};
        if (HWND control = GetDlgItem(dialog, kWatermarkPicture)) GetClientRect(control, &picture);
        FillRect(c.dc, &picture, white);
        return;
    }
    data.UpdateWatermarkRect();
    // Shrinking drops surplus rows and columns instead of merging them, so no mixed colours arise.
    SetStretchBltMode(c.dc, COLORONCOLOR);
    HPALETTE palette = nullptr, oldPalette = nullptr;
    // Only palette displays of 8 bits or fewer need this. The palette is realized before the first
    // StretchDib so that the watermark's colours are matched against it.
    if (GetDeviceCaps(c.dc, BITSPIXEL) <= 8 && (GetDeviceCaps(c.dc, RASTERCAPS) & RC_PALETTE)) {
        palette = static_cast<HPALETTE>(PreviewGdi::Adopt(CreateDibPalette(dib.header)));
        if (palette) {
            oldPalette = SelectPalette(c.dc, palette, FALSE);
            RealizePalette(c.dc);
        }
    }
    int block[4] = {};
    data.GetWatermarkRect(block);
    // The block comes in hundredths of a percent and is cut to whole percents: 2550 becomes 25.
    const int xl = block[0] / 100, yt = block[1] / 100, xr = block[2] / 100, yb = block[3] / 100;
    if (!Poster(s)) {
        for (int k = 0; k < l.cellCount && c.ok; ++k) {
            const RECT& p = l.pictures[k];
            const int w = p.right - p.left, h = p.bottom - p.top;
            // The watermark block may reach beyond the picture, so the picture's own rectangle
            // joins the outline and the cell in the clip.
            if (!c.Clip({c.Need(PreviewGdi::PolygonRegion(l.outlines[0][0], 6)),
                         c.Need(PreviewGdi::RectRegion(Widened(l.cells[k]))), c.Need(PreviewGdi::RectRegion(Widened(p)))}))
                break;
            // Adding 50 rounds to the nearest pixel: a width of 90 at 25 percent gives 2300 / 100
            // = 23.
            StretchDib(c, dib, p.left + (w * xl + 50) / 100, p.top + (h * yt + 50) / 100, (w * (xr - xl) + 50) / 100,
                       (h * (yb - yt) + 50) / 100);
            c.Unclip();
        }
    } else {
        const RECT& pic = l.pictures[0];
        int W = pic.right - pic.left, H = pic.bottom - pic.top;
        if (s.layoutFlags & dmflags::layout::kPercentage) {
            W = W * s.scale / 100;
            H = H * s.scale / 100;
        }
        const RECT& p0 = l.printable[0][0];
        const int pw = p0.right - p0.left, ph = p0.bottom - p0.top;
        const int n = l.pagesPerSide;
        // The gaps between neighbouring sheets; with a single sheet there is no neighbour to
        // measure from.
        const int gx = n > 1 ? l.printable[0][1].left - p0.right : 0;
        const int gy = n > 1 ? l.printable[1][0].top - p0.bottom : 0;
        const int dx = xl * W / 100, dy = H * yt / 100;
        for (int i = 0; i < n && c.ok; ++i)
            for (int j = 0; j < n && c.ok; ++j) {
                const RECT& p = l.printable[i][j];
                // The poster picture's extent on the screen. Each column or row passed adds one
                // gap, because the picture continues on the next sheet as if the gap were not
                // there.
                const RECT whole{pic.left + p0.left, pic.top + p0.top, pic.left + p0.left + j * gx + W,
                                 pic.top + p0.top + i * gy + H};
                if (!c.Clip({c.Need(PreviewGdi::RectRegion(Widened(p))), c.Need(PreviewGdi::RectRegion(Widened(whole)))}))
                    break;
                // Uses the same shift per sheet as DocumentImage, which keeps the watermark in
                // place over the picture across sheet borders.
                StretchDib(c, dib, p.left + pic.left + dx - j * pw, p.top + pic.top + dy - i * ph, W * (xr - xl) / 100,
                           H * (yb - yt) / 100);
                c.Unclip();
            }
    }
    if (palette) {
        // A palette still selected in a DC must not be deleted, so the old one goes back first.
        SelectPalette(c.dc, oldPalette, FALSE);
        PreviewGdi::Delete(palette);
    }
}

void CellBorders(Canvas& c, CData& data, const PreviewSettings& s, const PreviewLayout& l) {
    // A single page on a plain sheet, and a poster with its negative multiPage, get no cell
    // border.
    if (!s.duplexSheet && s.multiPage < 2) return;
    const COLORREF colour = !s.duplexSheet && data.IsOptionFlag64On() ? 0 : kCellBorder;
    HPEN pen = c.Need(PreviewGdi::Pen(PS_SOLID, colour));
    if (!pen) return;
    if (c.Clip({c.Need(PreviewGdi::PolygonRegion(l.outlines[0][0], 6))})) {
        HGDIOBJ oldPen = SelectObject(c.dc, pen);
        // Rectangle also fills its inside with the current brush; the null brush keeps the
        // pictures drawn before.
        HGDIOBJ oldBrush = SelectObject(c.dc, GetStockObject(NULL_BRUSH));
        const int count = s.duplexSheet ? 1 : l.cellCount;
        for (int k = 0; k < count; ++k)
            Rectangle(c.dc, l.cells[k].left, l.cells[k].top, l.cells[k].right, l.cells[k].bottom);
        SelectObject(c.dc, oldBrush);
        SelectObject(c.dc, oldPen);
        c.Unclip();
    }
    PreviewGdi::Delete(pen);
}

void PrintableFrames(Canvas& c, const PreviewSettings& s, const PreviewLayout& l) {
    HPEN pen = c.Need(PreviewGdi::Pen(PS_DOT, kPrintableFrame));
    if (!pen) return;
    HGDIOBJ oldPen = SelectObject(c.dc, pen);
    HGDIOBJ oldBrush = SelectObject(c.dc, GetStockObject(NULL_BRUSH));
    // On a duplex sheet the frame is left open towards the binding and its lines run on to the
    // page's edge, so it reads as continuing on the facing page.
    if (s.duplexSheet) {
        const RECT& p = l.printable[0][0];
        const RECT& S = l.pages[0][0];
        if (c.Clip({c.Need(PreviewGdi::PolygonRegion(l.outlines[0][0], 6))})) {
            if (s.bindingLeft) {
                // Three sides only, starting and ending at the left edge of the page.
                const POINT line[4] = {{S.left, p.top}, {p.right, p.top}, {p.right, p.bottom}, {S.left, p.bottom}};
                Polyline(c.dc, line, 4);
            } else if (s.bindingRight) {
                const POINT top[2] = {{p.left, p.top}, {S.right, p.top}};
                // The first stroke covers the top; this one returns along the bottom and closes
                // the left side, leaving the right side open.
                const POINT rest[3] = {{S.right, p.bottom}, {p.left, p.bottom}, {p.left, p.top}};
                Polyline(c.dc, top, 2);
                Polyline(c.dc, rest, 3);
            } else if (s.bindingTop) {
                const POINT line[4] = {{p.right, S.top}, {p.right, p.bottom}, {p.left, p.bottom}, {p.left, S.top}};
                Polyline(c.dc, line, 4);
            }
            c.Unclip();
        }
    } else {
        for (int i = 0; i < l.pagesPerSide && c.ok; ++i)
            for (int j = 0; j < l.pagesPerSide && c.ok; ++j) {
                if (!c.Clip({c.Need(PreviewGdi::PolygonRegion(l.outlines[i][j], 6))})) break;
                const RECT& p = l.printable[i][j];
                Rectangle(c.dc, p.left, p.top, p.right, p.bottom);
                c.Unclip();
            }
    }
    SelectObject(c.dc, oldBrush);
    SelectObject(c.dc, oldPen);
    PreviewGdi::Delete(pen);
}

// Strokes the outline of the bound sheet. The first three points are common to all bindings; the
// way back to P1 depends on the binding edge and the orientation, and each branch relies on the
// pen position left by the one before.
void DuplexOutline(HDC dc, const PreviewSettings& s, const POINT* p) {
    const POINT P1 = p[0], P2 = p[1], P3 = p[2], P4 = p[3], P5 = p[4], P6 = p[5];
    const bool landscape = s.orientation == 2;
    MoveToEx(dc, P1.x, P1.y, nullptr);
    LineTo(dc, P2.x, P2.y);
    LineTo(dc, P3.x, P3.y);
    // Right-bound landscape replaces P4 and P5 with the fold worked out below.
    if (!(s.bindingRight && landscape)) {
        LineTo(dc, P4.x, P4.y);
        LineTo(dc, P5.x, P5.y);
    }
    if (s.bindingRight && !landscape) {
        LineTo(dc, P6.x, P6.y);
        LineTo(dc, P1.x, P1.y);
        // One extra stroke after the outline is closed: the crease from P1 to P5.
        LineTo(dc, P5.x, P5.y);
    } else if (s.bindingRight) {
        // Carries the corner at P1 over to P4: d is the horizontal distance from P5 to P1, and e
        // lies as far from P4 as P1 does from P6. The next four strokes close a triangle there.
        const int d = P1.x - P5.x, e = P1.y + P4.y - P6.y;
        LineTo(dc, P4.x + d, P4.y);
        LineTo(dc, P4.x + d, e);
        LineTo(dc, P4.x, e);
        LineTo(dc, P4.x + d, P4.y);
        // Picks up the outline again at the triangle's inner corner, since the last stroke ended
        // on its outer one.
        MoveToEx(dc, P4.x, e, nullptr);
        LineTo(dc, P5.x, P1.y);
        LineTo(dc, P1.x, P1.y);
    } else if (s.bindingLeft) {
        if (!landscape) LineTo(dc, P1.x, P5.y);
        else LineTo(dc, P5.x, P1.y);
        LineTo(dc, P1.x, P1.y);
    } else if (s.bindingTop) {
        if (landscape) {
            LineTo(dc, P5.x, P1.y);
            LineTo(dc, P1.x, P1.y);
        } else {
            LineTo(dc, P1.x, P5.y);
            LineTo(dc, P1.x, P1.y);
            // Repeats the corner's size at P2: h is as far from P2 as P5 is from P1, and g is the
            // height between P5 and P6. The strokes that follow form a closed triangle.
            const int g = P6.y - P5.y, h = P5.x + P2.x - P1.x;
            MoveToEx(dc, P2.x, P2.y - g, nullptr);
            LineTo(dc, h, P2.y - g);
            LineTo(dc, h, P2.y);
            LineTo(dc, P2.x, P2.y - g);
        }
    }
}

void PageOutlines(Canvas& c, const PreviewSettings& s, const PreviewLayout& l) {
    HPEN pen = c.Need(PreviewGdi::Pen(PS_SOLID, 0));
    if (!pen) return;
    HGDIOBJ oldPen = SelectObject(c.dc, pen);
    for (int i = 0; i < l.pagesPerSide && c.ok; ++i)
        for (int j = 0; j < l.pagesPerSide && c.ok; ++j) {
            if (!c.Clip({c.Need(PreviewGdi::RectRegion(Widened(l.pages[i][j])))})) break;
            const POINT* p = l.outlines[i][j];
            if (s.duplexSheet) {
                DuplexOutline(c.dc, s, p);
            } else {
                MoveToEx(c.dc, p[0].x, p[0].y, nullptr);
                for (int k = 1; k < 6; ++k) LineTo(c.dc, p[k].x, p[k].y);
                LineTo(c.dc, p[0].x, p[0].y);
                // The outline runs through six points, but Pages fills only the first five. This
                // stroke from point 0 to point 4 is the edge of that fill and sets the corner
                // triangle apart.
                MoveToEx(c.dc, p[0].x, p[0].y, nullptr);
                LineTo(c.dc, p[4].x, p[4].y);
            }
            c.Unclip();
        }
    SelectObject(c.dc, oldPen);
    PreviewGdi::Delete(pen);
}

// ------------------------------------------------------------ texts

// The name of a paper id: a user paper's own, else its resource string.
void PaperName(CData& data, HMODULE module, int paperId, wchar_t* text) {
    int index = 0;
    text[0] = 0;
    // A user paper's name is taken only if the id is absent from the first record table and
    // present in the second.
    if (!data.GetPaperRecordA(0, paperId, &index) && data.GetPaperRecordB(0, paperId, &index)) {
        data.GetUserPaperName(index, text, kTextChars);
        // Ends the text even if the name fills the whole buffer.
        text[kTextChars - 1] = 0;
        return;
    }
    LoadText(module, paperId, text);
}

// On success the caller has to select old back and then delete the font. On failure nothing is
// selected and old is not set.
bool SelectFont(Canvas& c, PageContext* context, HFONT& font, HGDIOBJ& old) {
    font = c.Need(CreatePreviewFont(c.dc, context));
    if (!font) return false;
    old = SelectObject(c.dc, font);
    return true;
}

void InformationLines(Canvas& c, HWND dialog, int controlId, PageContext* context, CData& data,
                      const PreviewLayout& l) {
    HMODULE module = ModuleOf(context);
    HFONT font;
    HGDIOBJ oldFont;
    if (!SelectFont(c, context, font, oldFont)) return;
    if (c.Clip({c.Need(PreviewGdi::RectRegion(l.control))})) {
        TEXTMETRICW metrics{};
        GetTextMetricsW(c.dc, &metrics);
        const int step = metrics.tmHeight + 1;
        int y = l.control.top + 1;
        const int x = l.control.left + 1;
        wchar_t text[kTextChars];
        // y moves on even when the text is empty, so later lines keep their places.
        auto line = [&](wchar_t* t) {
            FitTextToControl(dialog, c.dc, t, controlId);
            PreviewGdi::Text(c.dc, x, y, t);
            y += step;
        };
        PaperName(data, module, data.GetPaperSize(), text);
        line(text);
        const int source = SourceIndex(data);
        // Scaled output takes two more lines, the symbol with its percentage and the output paper.
        // Otherwise a single line about the source follows.
        if (data.GetLayoutFlags() & dmflags::layout::kScaled) {
            HBITMAP symbol = PreviewGdi::LoadPicture(module, 7504);
            Blit(c, symbol, x, y, 3 * metrics.tmAveCharWidth, metrics.tmHeight, SRCAND, true);
            PreviewGdi::Delete(symbol);
            swprintf(text, kTextChars, L"%d%%", static_cast<int>(data.GetScalePercent()));
            // The symbol is three average characters wide, so starting the text at four leaves a
            // gap of one.
            PreviewGdi::Text(c.dc, x + 4 * metrics.tmAveCharWidth, y, text);
            y += step;
            PaperName(data, module, data.GetOutputPaper(), text);
            line(text);
        } else {
            int flags = 0;
            data.GetSourceFlagsA(source, &flags);
            const DWORD bits = static_cast<DWORD>(flags);
            // The higher bit wins when both are set. With neither, -1 gives an empty line.
            LoadText(module, bits & 0x400000 ? 1521 : bits & 0x40000 ? 1520 : -1, text);
            if (data.TestModelFeatures(cfgflags::model_features::kMarginChoice) && (bits & 0x400000)) {
                const int adjustment = data.GetMarginChoice();
                if (adjustment >= 0 && adjustment <= 2) {
                    wchar_t extra[kTextChars], joined[kTextChars];
                    // The ids run backwards: choice 0 loads 2295, choice 1 loads 2294 and choice 2
                    // loads 2293.
                    LoadText(module, 2295 - adjustment, extra);
                    // A pair too long for the line leaves the source's text alone.
                    if (swprintf(joined, kTextChars, L"%ls(%ls)", text, extra) >= 0) wcscpy_s(text, kTextChars, joined);
                }
            }
            line(text);
        }
        c.Unclip();
    }
    SelectObject(c.dc, oldFont);
    PreviewGdi::Delete(font);
}

// The printer picture sits 30 pixels below the centre; the caption lines
// are drawn over it afterwards.
void PrinterPicture(Canvas& c, PageContext* context, CData& data, const PreviewLayout& l) {
    int shape = 0;
    // The shape found here is handed to OverlayPictureId, so that both pictures show the same
    // paper form.
    const int id = PrinterPictureId(data, &shape);
    HBITMAP printer = LoadPicture(context, id, c.dc);
    if (!printer) return;
    const int width = l.control.right - l.control.left, height = l.control.bottom - l.control.top;
    const SIZE size = BitmapSize(printer);
    // In a control 200 high, a picture 100 high starts at 50 + 30 = 80.
    const int x = (width - size.cx) / 2, y = (height - size.cy) / 2 + 30;
    Blit(c, printer, x, y, 0, 0, SRCCOPY, false);
    if (!data.TestOptionWord(dmflags::option_word::kNoLengthMargins)) {
        HBITMAP overlay = LoadPicture(context, OverlayPictureId(data, shape), c.dc);
        const SIZE o = BitmapSize(overlay);
        // The overlay is lined up with the printer picture's lower right corner and darkens it
        // through SRCAND. A missing overlay measures 0 by 0 and is skipped by Blit.
        Blit(c, overlay, x + size.cx - o.cx, y + size.cy - o.cy, 0, 0, SRCAND, false);
        PreviewGdi::Delete(overlay);
    }
    PreviewGdi::Delete(printer);
}

// The caption lines, the bottom one first; an empty text keeps its line.
constexpr int kCaptionLines = 5;
constexpr int kCaptionGap = 5;
// ComposeCaptions adds at most five lines, two of them conditional, which fills these arrays
// exactly. A further line needs a larger kCaptionLines.
struct Captions {
    wchar_t text[kCaptionLines][kTextChars] = {};
    bool fit[kCaptionLines] = {};
    int count = 0;
};

void ComposeCaptions(PageContext* context, CData& data, Captions& captions) {
    HMODULE module = ModuleOf(context);
    // Returns the stored text itself, so that a caption can still be shortened, extended or
    // emptied in place after it was added.
    auto line = [&](int id, bool fit) {
        LoadText(module, id, captions.text[captions.count]);
        captions.fit[captions.count] = fit;
        return captions.text[captions.count++];
    };
    const int inkOptions = data.GetInkOptions();
    if (data.TestModelCapabilities(cfgflags::model_capabilities::kColorKinds))
        line(inkOptions & dmflags::ink::kColorKind0   ? 8141
             : inkOptions & dmflags::ink::kColorKind1 ? 8142
             : inkOptions & dmflags::ink::kColorKind2 ? 8143
                                                      : 8140,
             false);
    wchar_t* sheet = line(data.TestInkOptions(dmflags::ink::kOption4) ? 8006 : 8007, true);
    if (SourceHas(data, 0x200)) sheet[0] = 0;
    const int printMode = data.GetPrintModeIndex();
    if (!data.TestModelLayoutOptions(2)) {
        // The first match decides: a print mode limited to 8003 overrides both ink options, and
        // kOption2 goes before kOption1.
        int id = 8004;
        if (data.TestPrintModeFlags(printMode, cfgflags::printmode::kBidirectionalOnly)) id = 8003;
        else if (inkOptions & dmflags::ink::kOption2) id = 8005;
        else if (data.TestInkOptions(dmflags::ink::kOption1)) id = 8003;
        line(id, true);
    }
    // A method without a case keeps -1, which yields an empty caption; the line is still counted
    // and the media caption above it does not drop.
    int colourId = -1;
    switch (data.GetColorAdjustMethod()) {
        case 2: colourId = 8010; break;
        case 0:
        case 7: colourId = 8009; break;
        case 1: colourId = 8008; break;
        case 3: colourId = 8054; break;
        case 4: colourId = 8063; break;
        case 6: colourId = 8139; break;
        default: break;
    }
    line(colourId, true);
    int record = 0, quality = 0;
    // Two steps: the print mode gives a record, and the record gives the number added to 1200.
    // Both start at 0, which leads to text 1200.
    data.GetPrintModeQuality(printMode, &record);
    data.GetQualityNameNumber(record, &quality);
    wchar_t* media = line(1200 + quality, true);
    if (quality != 16 && data.TestPrintModeFlags(printMode, 0x8000)) {
        wchar_t extra[kTextChars];
        LoadText(module, 1250, extra);
        // _TRUNCATE cuts an addition that is too long instead of treating it as an error.
        wcsncat_s(media, kTextChars, extra, _TRUNCATE);
    }
    const int itemChoice = data.GetItemChoice();
    if (itemChoice == 1 || itemChoice == 2) {
        // Keeps only what stands before the first dash, including when the addition above was
        // joined on.
        if (wchar_t* dash = wcschr(media, L'-')) *dash = 0;
    }
}

// The printer picture, then the caption lines stacked upward from the
// control's bottom.
void PrinterAndCaptions(Canvas& c, HWND dialog, int controlId, PageContext* context, CData& data,
                        const PreviewLayout& l) {
    PrinterPicture(c, context, data, l);
    Captions captions;
    ComposeCaptions(context, data, captions);
    HFONT font;
    HGDIOBJ oldFont;
    if (!SelectFont(c, context, font, oldFont)) return;
    TEXTMETRICW metrics{};
    GetTextMetricsW(c.dc, &metrics);
    const int bottom = l.control.bottom - kCaptionGap;
    const int x = l.control.left + 5;
    int base = bottom;
    for (int i = 0; i < captions.count; ++i) {
        wchar_t* text = captions.text[i];
        // Only the colour-kind caption has fit off; it is drawn as loaded.
        if (captions.fit[i]) FitTextToControl(dialog, c.dc, text, controlId);
        const int lineTop = base - metrics.tmHeight;
        PreviewGdi::Text(c.dc, x, lineTop, text);
        // With the control's bottom at 200 and a text height of 13, the first line starts at 182
        // and the next at 164.
        base = lineTop - kCaptionGap;
    }
    SelectObject(c.dc, oldFont);
    PreviewGdi::Delete(font);
}

}  // namespace

// Only the pointer is kept, and it is called during each later paint that shows a watermark, so
// the function has to stay callable until it is replaced. Null switches it off.
void SetPreviewWatermarkSource(PreviewWatermarkSource source) { g_watermarkSource = source; }

// Point size and face name come from the string resources, so translations can choose their own.
// The caller deletes the font.
HFONT CreatePreviewFont(HDC dc, PageContext* context) {
    HMODULE module = ModuleOf(context);
    wchar_t size[16] = {};
    LOGFONTW font{};
    LoadText(module, 8049, size, 16);
    LoadText(module, 8048, font.lfFaceName, LF_FACESIZE);
    // The negative value asks for character height instead of cell height: 9 points at 96 dpi give
    // -12.
    font.lfHeight = -MulDiv(_wtoi(size), GetDeviceCaps(dc, LOGPIXELSY), 72);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = static_cast<BYTE>(GetTextCharset(dc));
    return PreviewGdi::Font(font);
}

const BITMAPINFOHEADER* PaletteBitmapHeader(const void* data, DWORD bytes) {
    const auto* header = static_cast<const BITMAPINFOHEADER*>(data);
    // Accepts only an uncompressed bitmap with a plain header and 256 colours. The limits on width
    // and height come before the size sum, so neither abs nor the product below can overflow.
    if (!header || bytes < sizeof(BITMAPINFOHEADER) || header->biSize != sizeof(BITMAPINFOHEADER) ||
        DibNumColors(header) != 256 || header->biCompression != BI_RGB || header->biWidth <= 0 ||
        header->biWidth > 0x4000 || header->biHeight == 0 || header->biHeight > 0x4000 || header->biHeight < -0x4000 ||
        header->biBitCount == 0 || header->biBitCount > 32)
        return nullptr;
    // Every row the bitmap is made from lies inside the resource.
    const unsigned long long stride = (static_cast<unsigned long long>(header->biWidth) * header->biBitCount + 31) / 32 * 4;
    // Rows are padded to four bytes: 101 pixels at 8 bits take 104. The 1024 bytes are the 256
    // colour entries of four bytes each.
    if (header->biSize + 1024ull + stride * static_cast<unsigned long long>(std::abs(header->biHeight)) > bytes)
        return nullptr;
    return header;
}

int LoadPaletteBitmap(PageContext* context, int bitmapId, HBITMAP* bitmap, HDC dc) {
    HMODULE module = ModuleOf(context);
    if (!module || !bitmap || !dc) return 0;
    // Resource type 2 is RT_BITMAP, whose data starts directly with the info header, without a
    // file header.
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(bitmapId), MAKEINTRESOURCEW(2));
    if (!found) return 0;
    HGLOBAL loaded = LoadResource(module, found);
    const BITMAPINFOHEADER* header =
        PaletteBitmapHeader(loaded ? LockResource(loaded) : nullptr, SizeofResource(module, found));
    if (!header) return 0;
    PageSharedData* shared = context->shared;
    // The first bitmap loaded supplies the palette for all later ones. It is kept in the shared
    // data and not released here.
    if (!shared->illustrationPalette) shared->illustrationPalette = CreateDibPalette(header);
    HPALETTE old = shared->illustrationPalette ? SelectPalette(dc, shared->illustrationPalette, FALSE) : nullptr;
    // Has to come before the bitmap is made, so that its colours are matched against the palette
    // in the DC.
    if (shared->illustrationPalette) RealizePalette(dc);
    const BYTE* bits = reinterpret_cast<const BYTE*>(header) + header->biSize + 1024;
    *bitmap = PreviewGdi::DeviceBitmap(dc, header, bits, reinterpret_cast<const BITMAPINFO*>(header));
    if (old) SelectPalette(dc, old, FALSE);
    return *bitmap ? 1 : 0;
}

// Works as a ladder in which later tests replace the id found earlier, so the order of the tests
// is the priority. The returns in between skip the rest.
int PrinterPictureId(CData& data, int* shapeOut) {
    int width = data.GetPaperWidth(), length = data.GetPaperLength();
    if (width <= 0 || length <= 0) data.GetDefaultPaperDimensions(&width, &length);
    int shape = 0;
    // Set before the first return, so the caller has a defined shape on every path.
    if (shapeOut) *shapeOut = 0;
    if (SourceHas(data, 2)) return 10052;
    const int output = data.GetOutputPaper();
    int index = 0;
    if (data.GetLayoutFlags() & dmflags::layout::kScaled) {
        int size[2] = {};
        data.GetPaperSizeEntry(output, size, 0);
        // The dimensions give a first answer; a paper record, where one is found, may replace it.
        if (size[0] >= size[1]) shape = 1;
        if (data.GetPaperRecordA(0, output, &index)) data.GetPaperRecordKind(index, &shape);
        else if (data.GetPaperRecordB(0, output, &index)) data.GetUserPaperLandscape(index, &shape);
    } else {
        if (width >= length) shape = 1;
        if (data.IsUserPaperSelected()) {
            int users = 0;
            data.GetPaperCount(&users);
            const int user = data.GetUserPaperIndex();
            // An index beyond the number of user papers stands for the custom paper, which has its
            // record under kCustomPaperId.
            if (user > users) {
                if (data.GetPaperRecordA(0, kCustomPaperId, &index)) data.GetPaperRecordKind(index, &shape);
            } else {
                data.GetUserPaperLandscape(user, &shape);
            }
        } else {
            data.GetPaperRecordKind(data.GetPaperIndex(), &shape);
        }
    }
    // For the custom output paper the free dimensions overrule whatever the records said.
    if (output == kCustomPaperId) shape = data.GetFreeLength() < data.GetFreeWidth() ? 1 : 0;
    if (shapeOut) *shapeOut = shape;
    // Shapes 1 to 5 give 9600 to 10000; any other value falls back to 9500.
    int id = shape >= 1 && shape <= 5 ? 9500 + 100 * shape : 9500;
    if (data.TestModelCapabilities(0x40000)) {
        if (SourceHas(data, 0x40)) {
            int outputIndex = 0;
            data.GetOutputPaperId(&outputIndex);
            if (data.TestMediaRecordFlags(data.GetMediaTypeIndex(), 0x800000) && data.TestPaperRecordFlags(outputIndex, 0x1000) &&
                !data.IsDuplexOn())
                id = 10100;
        } else if (SourceHas(data, 4)) {
            // Returns at once, so neither the option word nor the default source can change this
            // choice.
            return data.GetPaperIndex() != 0 ? 10200 : 10052;
        }
    }
    const bool portrait = data.GetOrientation() == 1;
    if (data.TestOptionWord(dmflags::option_word::kNoLengthMargins)) id = portrait ? 10017 : 10018;
    const int source = data.GetDefaultSource();
    if (source == 4 || source == 270) id = 10051;
    else if (source == 267 || source == 268) id = portrait ? 10027 : 10028;
    return id;
}

int OverlayPictureId(CData& data, int shape) {
    if (SourceHas(data, 2)) return 10052;
    const bool portrait = data.GetOrientation() == 1;
    const bool mirrored = data.IsPageRotated180() != 0;
    // Matches the case in which PrinterPictureId returns 10200 or 10052: bit 0x40 is tested first
    // there, so it has to be excluded here.
    if (data.TestModelCapabilities(0x40000) && SourceHas(data, 4) && !SourceHas(data, 0x40)) {
        if (data.GetPaperIndex() == 0) return 10052;
        return mirrored ? (portrait ? 10206 : 10216) : (portrait ? 10201 : 10211);
    }
    // Upright portrait gives 9501 and landscape 9511; turned by 180 degrees they become 9506 and
    // 9516. The shape then adds hundreds, as it does for the printer picture.
    const int base = 10 * data.GetOrientation() + (mirrored ? 9496 : 9491);
    const int source = data.GetDefaultSource();
    if (source == 4) return base;
    // The same ids that PrinterPictureId gives for these sources. The overlay then covers the
    // picture exactly, and combining it with itself by AND changes nothing.
    if (source == 267 || source == 268) return portrait ? 10027 : 10028;
    return shape >= 1 && shape <= 5 ? base + 100 * shape : base;
}

int PagePictureId(CData& data, int page, int count) {
    // One row for each page order word from 1 to 3, giving the picture for each cell of four. With
    // word 1, cell 0 shows picture 1 and cell 1 shows picture 0.
    static const int kOrders[3][4] = {{1, 0, 3, 2}, {0, 2, 1, 3}, {2, 0, 3, 1}};
    const int word = data.GetPageOrderWord();
    int order = page;
    // With two pages only word 1 changes anything: it swaps them.
    if (word == 1 && count == 2) order = 1 - page;
    else if (word >= 1 && word <= 3 && count == 4 && page >= 0 && page < 4) order = kOrders[word - 1][page];
    const int orientation = data.GetOrientation();
    int id = 100 * orientation + order + 8950;
    PreviewPaper paper;
    ReadPreviewPaper(data, data.GetPaperSize(), paper);
    int width = paper.width, length = paper.length;
    if (paper.custom) width = data.GetFreeWidth(), length = data.GetFreeLength();
    // On paper wider than it is long the two sets change places: portrait page 0 goes from 9050 to
    // 9150, landscape page 0 from 9150 to 9050.
    if (width > length) id += orientation == 1 ? 100 : -100;
    return id;
}

// Returns 1 only if every layer was drawn and copied. The settings object is not just read: it is
// recomputed and constrained on the way.
int PaintSettingsPreview(HDC target, HWND dialog, PageContext* context, int controlId, const RECT& client) {
    if (!target || !context || !context->settings || !context->shared) return 0;
    const int width = client.right - client.left, height = client.bottom - client.top;
    if (width <= 0 || height <= 0) return 0;
    CData& data = *context->settings;
    data.RecomputeResolution();

    PreviewSettings settings;
    PreviewLayout layout;
    Canvas c{PreviewGdi::CompatibleDC(target)};
    // Each object is made only if the one before exists, so a valid brush proves that all three
    // are there.
    HBITMAP bitmap = c.dc ? PreviewGdi::CompatibleBitmap(target, width, height) : nullptr;
    HBRUSH white = bitmap ? PreviewGdi::SolidBrush(kWhite) : nullptr;
    c.ok = white != nullptr;
    HGDIOBJ oldBitmap = c.ok ? SelectObject(c.dc, bitmap) : nullptr;
    if (c.ok) {
        HGDIOBJ oldBrush = SelectObject(c.dc, white);
        // A new compatible bitmap has no defined content, so all of it is painted white first.
        PatBlt(c.dc, 0, 0, width, height, PATCOPY);
        SelectObject(c.dc, oldBrush);
        // Comes before ReadPreviewSettings, so that the layout is built from the settings as
        // constrained.
        data.ApplyBorderlessConstraints();
        // In the default opaque mode a dotted pen paints its gaps in the background colour, so the
        // printable frames depend on this being white.
        SetBkColor(c.dc, kWhite);
        SetTextColor(c.dc, 0);
        ReadPreviewSettings(data, settings);
        c.ok = BuildPreviewLayout(settings, client, layout);
    }
    if (c.ok) {
        // The order is the stacking: paper covers the shadows, pictures cover the paper, lines go
        // over the pictures and texts over everything before them.
        Shadows(c, layout);
        Pages(c, data, settings, layout, white);
        DocumentImage(c, context, data, settings, layout);
        Watermark(c, dialog, context, data, settings, layout, white);
        CellBorders(c, data, settings, layout);
        PrintableFrames(c, settings, layout);
        PageOutlines(c, settings, layout);
        InformationLines(c, dialog, controlId, context, data, layout);
        PrinterAndCaptions(c, dialog, controlId, context, data, layout);
    }
    const bool drawn = c.ok;
    // Leaves a one-pixel margin: a client area of 200 by 100 receives 198 by 98 pixels starting at
    // 1, 1.
    if (drawn) BitBlt(target, client.left + 1, client.top + 1, client.right - 2, client.bottom - 2, c.dc, 0, 0, SRCCOPY);
    // Reached on success and failure alike. The bitmap has to be out of the DC before it can be
    // deleted.
    if (oldBitmap) SelectObject(c.dc, oldBitmap);
    PreviewGdi::Delete(white);
    PreviewGdi::Delete(bitmap);
    PreviewGdi::DeleteMemoryDC(c.dc);
    return drawn ? 1 : 0;
}

// Draws straight to the control outside a paint message, so the DC comes from GetDC and is
// released whether or not the drawing worked.
int DrawSettingsPreview(HWND dialog, PageContext* context, int controlId) {
    HWND control = GetDlgItem(dialog, controlId);
    if (!control) return 0;
    RECT client{};
    GetClientRect(control, &client);
    HDC dc = GetDC(control);
    if (!dc) return 0;
    const int drawn = PaintSettingsPreview(dc, dialog, context, controlId, client);
    ReleaseDC(control, dc);
    return drawn;
}
