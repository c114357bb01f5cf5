// Layout of the settings illustration. Integer arithmetic truncates at each
// division as the pages have always drawn it; every divisor that comes from
// the settings or the model is checked, and a zero one ends the layout.
#include "PreviewLayout.h"
#include "modeldata/DevModeFlags.h"
#include "settings/Units.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

using Wide = long long;

// a / b into out; false for b = 0.
bool Div(Wide a, Wide b, Wide& out) {
    // On failure out keeps its old value, so callers must give up without reading it.
    if (b == 0) return false;
    out = a / b;
    return true;
}

bool Portrait(const PreviewSettings& s) { return s.orientation == 1; }

// Turns a paper by a quarter: the sides change places and the margins move round with them. The
// braces read all four old margins before any is overwritten.
void Rotate(PreviewSize& size, PreviewMargins& m) {
    std::swap(size.width, size.length);
    m = {m.top, m.right, m.bottom, m.left};
}

// Works on margins that are not yet turned, so it has to run before Orient or Rotate. Evening
// comes first and mirroring second.
void AdjustMargins(const PreviewSettings& s, PreviewMargins& m, int shape) {
    if (s.printOptions & dmflags::print_options::kEvenSides) {
        m.left = m.right = std::max(m.left, m.right);
        // Shape 3 evens top and bottom by its own rule around 42. Top 20 with bottom 30 gives 20
        // and 20; top 20 with bottom 60 gives 38 and 60, so the two may still differ when
        // mirroring swaps them.
        if (shape == 3) {
            if (m.bottom < 42) m.bottom = m.top;
            else m.top = m.top + m.bottom - 42;
        } else {
            m.top = m.bottom = std::max(m.top, m.bottom);
        }
    }
    if (s.mirrored) {
        std::swap(m.left, m.right);
        std::swap(m.top, m.bottom);
    }
}

const PreviewMargins& MarginsOf(const PreviewSettings& s, const PreviewPaper& paper) {
    return (s.printOptions & dmflags::print_options::kRotatedMargins) ? paper.rotatedMargins : paper.margins;
}

// The size before any turning. A custom paper takes its sides from the settings and wins over a
// user paper, whose sides are converted by its unit word; other papers are used as stored.
PreviewSize PaperSize(const PreviewSettings& s, const PreviewPaper& paper) {
    PreviewSize size{paper.width, paper.length};
    if (paper.custom) {
        size = {DotsFromMm(s.customWidth), DotsFromMm(s.customLength)};
    } else if (paper.user) {
        if (paper.unitWord == 1) size = {DotsFromMm(paper.width), DotsFromMm(paper.length)};
        else size = {DotsFromHundredthsInch(paper.width), DotsFromHundredthsInch(paper.length)};
    }
    const PreviewMargins& extra = paper.sizeMargins;
    // Borderless printing enlarges the paper by its sizeMargins: both modes widen it, but only
    // borderlessAll lengthens it. The sums are made in Wide so that they cannot overflow an int.
    if (s.borderlessWide || s.borderlessAll) size.width += DotsFromMm(Wide{extra.left} + extra.right);
    if (s.borderlessAll) size.length += DotsFromMm(Wide{extra.top} + extra.bottom);
    return size;
}

// Portrait keeps the paper, landscape turns it; the 2-up sheet turns so
// that its two pages stand the way the document does.
void Orient(const PreviewSettings& s, PreviewSize& size, PreviewMargins& m, bool twoUpRule) {
    bool rotate = !Portrait(s);
    if (twoUpRule && s.multiPage == 2)
        rotate = !((Portrait(s) && size.length < size.width) || (!Portrait(s) && size.length >= size.width));
    if (rotate) Rotate(size, m);
}

PreviewMargins PrintableMargins(const PreviewSettings& s, const PreviewPaper& paper, const PreviewSize& size) {
    PreviewMargins m = MarginsOf(s, paper);
    if (s.borderlessWide || s.borderlessAll) m.left = m.right = 0;
    if (s.borderlessTopBottom || s.borderlessAll) m.top = m.bottom = 0;
    // Each source has two bits in sourceBits and the lower one is tested here, so index 3 looks at
    // bit 6. The limit of 16 keeps the shift at 30 or less, inside a DWORD.
    if (s.sourceIndex >= 0 && s.sourceIndex < 16 && (paper.sourceBits & (DWORD{1} << (2 * s.sourceIndex)))) {
        const int width = size.width - m.left - m.right;
        // What the source cannot cover goes to the right margin: a printable width of 3000 with
        // sourceWidest 2900 adds 100. AdjustMargins runs afterwards, so even sides pass the wider
        // margin on to the left as well.
        if (width > s.sourceWidest) m.right += width - s.sourceWidest;
    }
    return m;
}

// The box the sheet is fitted into: the middle 60 percent of the control's width, and nearly
// square. A control at the origin, 200 wide and 150 high, gives left 40, right 160, top 23 and
// bottom 141.
RECT SheetArea(const RECT& control) {
    const int w = control.right - control.left, h = control.bottom - control.top;
    RECT area;
    area.left = static_cast<int>(control.left + w * 0.4 * 0.5);
    area.right = static_cast<int>(area.left + w * 0.6);
    area.top = h / 6 - 2;
    area.bottom = static_cast<int>(area.top + w * 0.6 - 2.0);
    return area;
}

// The longer side of the paper fills the area and the shorter one is scaled in thousandths and
// centred. For 4000 by 3000 in an area 120 wide, ratio is 750 and g is 90, so the sheet starts 15
// below the area's top. A paper of size 0 by 0 fails here.
bool FitSheet(const RECT& area, const PreviewSize& printable, RECT& sheet) {
    const Wide s = area.right - area.left;
    Wide ratio, g;
    if (printable.length < printable.width) {
        if (!Div(Wide{printable.length} * 1000, printable.width, ratio)) return false;
        g = s * ratio / 1000;
        sheet = {area.left, static_cast<LONG>(area.top + (s - g) / 2), area.right, 0};
        sheet.bottom = static_cast<LONG>(sheet.top + g);
    } else {
        if (!Div(Wide{printable.width} * 1000, printable.length, ratio)) return false;
        g = s * ratio / 1000;
        sheet = {static_cast<LONG>(area.left + (s - g) / 2), area.top, 0, area.bottom};
        sheet.right = static_cast<LONG>(sheet.left + g);
    }
    return true;
}

// Cuts the sheet into n rows (i) and n columns (j) with 2 pixels between neighbours. Page sizes
// are kept in hundredths of a pixel and each edge is worked out afresh, so rounding does not add
// up. A sheet 120 wide with n 2 has u 5998: the first column ends 59 pixels in and the second
// starts at 61.
void CutPoster(const RECT& sheet, int n, RECT (&pages)[4][4]) {
    const Wide u = Wide{sheet.right - sheet.left} * 100 / n - (2 * n - 2);
    const Wide t = Wide{sheet.bottom - sheet.top} * 100 / n - (2 * n - 2);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            pages[i][j] = {static_cast<LONG>(sheet.left + 2 * j + j * u / 100),
                           static_cast<LONG>(sheet.top + 2 * i + i * t / 100),
                           static_cast<LONG>(sheet.left + 2 * j + (j + 1) * u / 100),
                           static_cast<LONG>(sheet.top + 2 * i + (i + 1) * t / 100)};
}

// Fits a sheet with one side of the paper halved: the width for top binding, otherwise the length.
// For 3000 by 4000 and a span of 120, top binding gives ratio 375 and a sheet 45 high across the
// area; the other bindings give ratio 666 and a sheet 79 wide.
bool FitDuplexSheet(const PreviewSettings& s, const RECT& area, const PreviewSize& printable, RECT& sheet) {
    const Wide span = area.right - area.left;
    Wide ratio;
    if (s.bindingTop) {
        if (!Div(Wide{printable.width} * 1000 / 2, printable.length, ratio)) return false;
        const Wide g = span * ratio / 1000;
        sheet = {area.left, static_cast<LONG>(area.top + (span - g) / 2), area.right, 0};
        sheet.bottom = static_cast<LONG>(sheet.top + g);
    } else {
        if (!Div(Wide{printable.length} * 1000 / 2, printable.width, ratio)) return false;
        const Wide g = span * ratio / 1000;
        sheet = {static_cast<LONG>(area.left + (span - g) / 2), area.top, 0, area.bottom};
        sheet.right = static_cast<LONG>(sheet.left + g);
    }
    // A halved side can still be longer than the span, so g may exceed the area and the centring
    // offset turn negative. Landscape is corrected vertically here and portrait horizontally
    // below: first the sheet is moved back inside the control, then cut at the area's edge.
    if (!Portrait(s)) {
        if (sheet.top < 0) {
            const LONG by = area.top - sheet.top;
            sheet.top = area.top;
            sheet.bottom += by;
        }
        if (sheet.bottom > area.bottom) {
            Wide shrink;
            if (!Div(Wide{area.bottom} * 1000, sheet.bottom, shrink)) return false;
            const Wide width = span * shrink / 1000;
            sheet.bottom = area.bottom;
            sheet.left = static_cast<LONG>(area.left + (span - width) / 2);
            sheet.right = static_cast<LONG>(sheet.left + width);
        }
    } else {
        if (sheet.left < 0) {
            const LONG by = area.left - sheet.left;
            sheet.left = area.left;
            sheet.right += by;
        }
        if (sheet.right > area.right) {
            Wide shrink;
            // The shrink factor compares edge coordinates, not widths. With the area from 40 to
            // 160 and a sheet from 10 to 190, it is 842, so the height drops from 120 to 101 and
            // the sheet is centred again from top to bottom.
            if (!Div(Wide{area.right} * 1000, sheet.right, shrink)) return false;
            const Wide height = span * shrink / 1000;
            sheet.right = area.right;
            sheet.top = static_cast<LONG>(area.top + (span - height) / 2);
            sheet.bottom = static_cast<LONG>(sheet.top + height);
        }
    }
    return true;
}

// The binding margin in 1/360 inch.
int BindingDots(const PreviewSettings& s) {
    const Wide v = s.bindingMargin;
    if (s.metricUnits) return DotsFromMm(v);
    // Hundredths of an inch, rounded through tenths of a millimetre.
    return MmFromHundredthsInch(DotsFromMm(v));
}

// Margins in pixels of a drawn page, as ScaleMargins leaves them.
struct Scaled {
    Wide l, t, r, b;
};

// Multiplying before dividing keeps small margins from vanishing: 120 of a width of 3000 on a page
// 90 pixels wide gives 3600 thousandths, so 3 pixels. False when the printable size has a side of
// 0.
bool ScaleMargins(const PreviewMargins& m, const RECT& page, const PreviewSize& printable, Scaled& out) {
    const Wide w = page.right - page.left, h = page.bottom - page.top;
    Wide l, r, t, b;
    if (!Div(Wide{m.left} * w * 1000, printable.width, l) || !Div(Wide{m.right} * w * 1000, printable.width, r) ||
        !Div(Wide{m.top} * h * 1000, printable.length, t) || !Div(Wide{m.bottom} * h * 1000, printable.length, b))
        return false;
    out = {l / 1000, t / 1000, r / 1000, b / 1000};
    return true;
}

// The binding margin replaces the margin on its side, and with even sides the opposite one too;
// left is asked before right, and right before top. Only the copy m changes, so
// layout.printableMargins stays without binding for ContentCells.
bool PagePrintableRects(const PreviewSettings& s, PreviewLayout& layout) {
    PreviewMargins m = layout.printableMargins;
    const int b = BindingDots(s);
    const bool even = s.printOptions & dmflags::print_options::kEvenSides;
    if (s.bindingLeft) {
        m.left = b;
        if (even) m.right = b;
    } else if (s.bindingRight) {
        m.right = b;
        if (even) m.left = b;
    } else if (s.bindingTop) {
        m.top = b;
        if (even) m.bottom = b;
    }
    Scaled sc;
    if (!ScaleMargins(m, layout.pages[0][0], layout.printableSize, sc)) return false;
    // Without borders only the 1 pixel taken off on each side below remains.
    if (s.borderlessAll) sc = {0, 0, 0, 0};
    const int n = layout.pagesPerSide;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const RECT& p = layout.pages[i][j];
            layout.printable[i][j] = {static_cast<LONG>(p.left + sc.l + 1), static_cast<LONG>(p.top + sc.t + 1),
                                      static_cast<LONG>(p.right - sc.r - 1), static_cast<LONG>(p.bottom - sc.b - 1)};
        }
    return true;
}

// The page lies turned on a duplex sheet, so the paper's top and bottom margins become left and
// right insets and its left and right margins become top and bottom ones.
bool DuplexPrintableRect(const PreviewSettings& s, PreviewLayout& layout) {
    PreviewMargins m = layout.printableMargins;
    const int b = BindingDots(s);
    // The binding margin is stored under the name of the paper side that the mapping below carries
    // to the bound edge: for left binding m.top becomes sc.t and then inset[0], the left one; for
    // top binding m.left becomes inset[1].
    if (s.bindingLeft || s.bindingRight) m.top = b;
    else if (s.bindingTop) m.left = b;
    Scaled sc;
    if (!ScaleMargins(m, layout.pages[0][0], layout.printableSize, sc)) return false;
    Wide inset[4];  // left, top, right, bottom
    const bool portrait = s.orientation == 1;
    if (s.bindingLeft) {
        inset[0] = sc.t, inset[2] = sc.b;
        inset[1] = portrait ? sc.r : sc.l;
        inset[3] = portrait ? sc.l : sc.r;
    } else if (s.bindingRight) {
        inset[0] = sc.b, inset[2] = sc.t;
        inset[1] = portrait ? sc.r : sc.l;
        inset[3] = portrait ? sc.l : sc.r;
    } else if (s.orientation == 2) {
        inset[0] = sc.b, inset[1] = sc.l, inset[2] = sc.t, inset[3] = sc.r;
    } else {
        inset[0] = sc.t, inset[1] = sc.l, inset[2] = sc.b, inset[3] = sc.r;
    }
    const RECT& p = layout.pages[0][0];
    layout.printable[0][0] = {static_cast<LONG>(p.left + inset[0] + 1), static_cast<LONG>(p.top + inset[1] + 1),
                              static_cast<LONG>(p.right - inset[2] - 1), static_cast<LONG>(p.bottom - inset[3] - 1)};
    return true;
}

// The document's size less its margins.
bool DocumentArea(const PreviewLayout& layout, Wide& dw, Wide& dh) {
    dw = Wide{layout.documentSize.width} - layout.documentMargins.left - layout.documentMargins.right;
    dh = Wide{layout.documentSize.length} - layout.documentMargins.top - layout.documentMargins.bottom;
    // Callers divide by both values, so a zero in either ends the layout.
    return dw != 0 && dh != 0;
}

// Splits the first printable rectangle into one, two or four cells for the document pages, then
// may trim them to the document's proportions. CellPictures places the pictures inside the result.
bool ContentCells(const PreviewSettings& s, PreviewLayout& layout) {
    const int m = s.multiPage;
    const RECT p = layout.printable[0][0];
    RECT cells[4];
    int count = 1;
    cells[0] = p;
    if (m == 2) {
        const int pw = layout.printableSize.width - layout.printableMargins.left - layout.printableMargins.right;
        const int ph = layout.printableSize.length - layout.printableMargins.top - layout.printableMargins.bottom;
        count = 2;
        cells[1] = p;
        // Two pages divide the longer side of the printable area: one above the other when it is
        // taller than wide, else side by side. The paper's own sizes decide, not the rounded
        // pixels.
        if (pw < ph) {
            const LONG y = (p.top + p.bottom) / 2;
            cells[0].bottom = y;
            cells[1].top = y;
        } else {
            const LONG x = (p.left + p.right) / 2;
            cells[0].right = x;
            cells[1].left = x;
        }
    } else if (m == 3) {
        const LONG x = (p.left + p.right) / 2, y = (p.top + p.bottom) / 2;
        count = 4;
        cells[0] = {p.left, p.top, x, y};
        cells[1] = {x, p.top, p.right, y};
        cells[2] = {p.left, y, x, p.bottom};
        cells[3] = {x, y, p.right, p.bottom};
    }
    // Neighbouring cells share an edge until this step, which leaves 2 pixels between them.
    for (int k = 0; k < count; ++k) InflateRect(&cells[k], -1, -1);
    Wide hx = 0, vy = 0;
    if ((!(s.layoutFlags & dmflags::layout::kPercentage) && m >= 2) || s.duplexSheet) {
        Wide dw, dh;
        if (!DocumentArea(layout, dw, dh)) return false;
        const Wide cw = cells[0].right - cells[0].left, ch = cells[0].bottom - cells[0].top;
        // The tighter direction stays whole and the other loses its excess, half on each side. A
        // cell of 60 by 100 for a document area of 3000 by 4000 compares 20 with 25, so vy is
        // (100000 - 1333 * 60) / 2000 = 10 and the cell becomes 60 by 80.
        if (cw * 1000 / dw < ch * 1000 / dh) vy = (ch * 1000 - (dh * 1000 / dw) * cw) / 2000;
        else hx = (cw * 1000 - (dw * 1000 / dh) * ch) / 2000;
    }
    layout.cellCount = count;
    for (int k = 0; k < count; ++k) {
        layout.cells[k] = cells[k];
        // InflateRect with negative amounts shrinks. The amounts come from the first cell and
        // serve every cell, so the cells stay alike.
        InflateRect(&layout.cells[k], static_cast<int>(-hx), static_cast<int>(-vy));
    }
    return true;
}

// Fits the document area into the joined poster area that BuildPreviewLayout put in cells[0]. That
// cell starts at 0, 0, so the picture is relative to the joined area, not to the control. In 200
// by 300 a document of 3000 by 4000 becomes 200 by 266; it is centred from 17 to 283, or stays at
// the top left with kPercentage.
bool PosterPicture(const PreviewSettings& s, PreviewLayout& layout) {
    Wide dw, dh;
    if (!DocumentArea(layout, dw, dh)) return false;
    const Wide cw = layout.cells[0].right - layout.cells[0].left, ch = layout.cells[0].bottom - layout.cells[0].top;
    Wide w, h;
    if (ch * 1000 / dh < cw * 1000 / dw) {
        h = ch;
        w = (dw * 1000 / dh) * ch / 1000;
    } else {
        w = cw;
        h = (dh * 1000 / dw) * cw / 1000;
    }
    RECT& r = layout.pictures[0];
    if (s.layoutFlags & dmflags::layout::kPercentage) {
        r = {0, 0, static_cast<LONG>(w), static_cast<LONG>(h)};
    } else {
        r.left = static_cast<LONG>((cw - w) / 2);
        r.top = static_cast<LONG>((ch - h) / 2);
        r.right = static_cast<LONG>(r.left + w);
        r.bottom = static_cast<LONG>(r.top + h);
    }
    return true;
}

// Places the pictures in up to three passes, each of which may overwrite the one before: fit at
// the cell's top left, centre, then return to the top left at a relative size. The later passes
// start from the size of pictures[0], so their order matters.
bool CellPictures(const PreviewSettings& s, PreviewLayout& layout) {
    const DWORD f = s.layoutFlags;
    const int m = s.multiPage, n = layout.cellCount;
    const RECT& c0 = layout.cells[0];
    const Wide cw = c0.right - c0.left, ch = c0.bottom - c0.top;
    Wide dx = 0, dy = 0;
    if (((f & dmflags::layout::kPercentage) && m >= 2) || ((f & dmflags::layout::kScaled) && !s.samePaper)) {
        Wide dw, dh;
        if (!DocumentArea(layout, dw, dh)) return false;
        Wide fw, fh;
        if (cw * 1000 / dw < ch * 1000 / dh) {
            fw = cw;
            fh = (dh * 1000 / dw) * cw / 1000;
        } else {
            fw = (dw * 1000 / dh) * ch / 1000;
            fh = ch;
        }
        // dx and dy are the room that the fitted document leaves in the cell. They stay 0 when no
        // fitting applies, and the picture then fills its cell.
        dx = cw - fw;
        dy = ch - fh;
    }
    for (int k = 0; k < n; ++k) {
        const RECT& c = layout.cells[k];
        layout.pictures[k] = {c.left, c.top, static_cast<LONG>(c.right - dx), static_cast<LONG>(c.bottom - dy)};
    }
    if ((f & dmflags::layout::kScaled) || m >= 2) {
        Wide qw = layout.pictures[0].right - layout.pictures[0].left;
        Wide qh = layout.pictures[0].bottom - layout.pictures[0].top;
        // On the same paper the scale is a plain percentage of the picture: a cell of 100 by 140
        // at 50 percent gives 50 by 70, with insets hx 25 and hy 35.
        if (s.samePaper) {
            qw = qw * s.scale / 100;
            qh = qh * s.scale / 100;
        }
        const Wide hx = (cw - qw) / 2, hy = (ch - qh) / 2;
        for (int k = 0; k < n; ++k) {
            const RECT& c = layout.cells[k];
            layout.pictures[k] = {static_cast<LONG>(c.left + hx), static_cast<LONG>(c.top + hy),
                                  static_cast<LONG>(c.right - hx), static_cast<LONG>(c.bottom - hy)};
        }
    }
    if (f & 8) {
        Wide r = 100;
        // On different papers the scale is measured against the percentage at which the document
        // would just fill the output. With equal resolutions, 2000 usable on the output and 4000
        // in the document, in both directions, that is 50; a scale of 25 then gives r 50, half the
        // fitted size.
        if (!s.samePaper) {
            Wide rx, ry, a, b;
            if (!Div(Wide{s.effectiveResolution.x} * 100, s.resolution.x, a) ||
                !Div(a * (Wide{s.outputPage.x} - s.outputPageMargins.left - s.outputPageMargins.right),
                     Wide{s.documentPage.x} - s.documentPageMargins.left - s.documentPageMargins.right, rx) ||
                !Div(Wide{s.effectiveResolution.y} * 100, s.resolution.y, b) ||
                !Div(b * (Wide{s.outputPage.y} - s.outputPageMargins.top - s.outputPageMargins.bottom),
                     Wide{s.documentPage.y} - s.documentPageMargins.top - s.documentPageMargins.bottom, ry))
                return false;
            // The smaller of the two percentages decides, as both directions have to fit. The
            // floor of 1 keeps the next division from a zero or negative divisor.
            const Wide smaller = std::max<Wide>(std::min(rx, ry), 1);
            r = Wide{s.scale} * 100 / smaller;
        }
        // The size is taken before the loop because its first round overwrites pictures[0].
        const Wide pw = layout.pictures[0].right - layout.pictures[0].left;
        const Wide ph = layout.pictures[0].bottom - layout.pictures[0].top;
        for (int k = 0; k < n; ++k) {
            const RECT& c = layout.cells[k];
            layout.pictures[k] = {c.left, c.top, static_cast<LONG>(c.left + pw * r / 100),
                                  static_cast<LONG>(c.top + ph * r / 100)};
        }
    }
    return true;
}

}  // namespace

void LayoutPaperRect(const PreviewSettings& s, PreviewLayout& layout) {
    PreviewMargins m = MarginsOf(s, s.output);
    AdjustMargins(s, m, s.output.shape);
    PreviewSize size = PaperSize(s, s.output);
    Orient(s, size, m, true);
    layout.outputSize = size;
    layout.outputMargins = m;
}

// Prepares the size and margins that the sheet is fitted from. Words below -3, 0 and above 3
// return early and leave both as BuildPreviewLayout reset them.
void LayoutPrintableRect(const PreviewSettings& s, PreviewLayout& layout) {
    PreviewSize size = PaperSize(s, s.output);
    PreviewMargins m = PrintableMargins(s, s.output, size);
    AdjustMargins(s, m, s.output.shape);
    const int word = s.multiPage;
    if (word < -3) return;
    if (word == 1 || word == 3 || word < 0) {
        Orient(s, size, m, false);
    } else if (word == 2) {
        // Here 2-up turns the paper by the orientation alone, whereas LayoutPaperRect also looks
        // at which side is longer.
        if (Portrait(s)) Rotate(size, m);
    } else {
        return;
    }
    layout.printableSize = size;
    layout.printableMargins = m;
}

void LayoutSourcePaperRect(const PreviewSettings& s, PreviewLayout& layout) {
    PreviewMargins m = MarginsOf(s, s.document);
    AdjustMargins(s, m, s.document.shape);
    PreviewSize size = PaperSize(s, s.document);
    // The document's own page follows the orientation only; the 2-up turn concerns the output
    // sheet.
    if (!Portrait(s)) Rotate(size, m);
    layout.documentSize = size;
    layout.documentMargins = m;
}

// Picks the corner that PageOutline cuts: 0 top left, 1 top right, 2 bottom left, 3 bottom right.
// Mirroring moves the cut to the opposite corner, and 2-up swaps the portrait and landscape
// choices because its sheet is turned.
int PageOrderCode(int m, bool mirrored, int orientation) {
    const bool portrait = orientation == 1;
    if (m == 2) return mirrored ? (portrait ? 1 : 3) : (portrait ? 2 : 0);
    if (m == -3 || m == -2 || m == -1 || m == 1 || m == 3) return mirrored ? (portrait ? 3 : 1) : (portrait ? 0 : 2);
    return 0;
}

// A page as a polygon with a square notch in one corner, a tenth of the longer side wide: 12 for a
// page of 90 by 120. In each case p[0] and p[4] are the ends of the notch on the page's edges and
// p[5] is its inner point, so code that uses the points can rely on these places.
void PageOutline(const RECT& r, int code, POINT p[6]) {
    const int k = std::max((r.right - r.left) / 10, (r.bottom - r.top) / 10);
    switch (code) {
        case 1:
            p[0] = {r.right, r.top + k}, p[1] = {r.right, r.bottom}, p[2] = {r.left, r.bottom};
            p[3] = {r.left, r.top}, p[4] = {r.right - k, r.top}, p[5] = {r.right - k, r.top + k};
            break;
        case 2:
            p[0] = {r.left + k, r.bottom}, p[1] = {r.right, r.bottom}, p[2] = {r.right, r.top};
            p[3] = {r.left, r.top}, p[4] = {r.left, r.bottom - k}, p[5] = {r.left + k, r.bottom - k};
            break;
        case 3:
            p[0] = {r.right - k, r.bottom}, p[1] = {r.left, r.bottom}, p[2] = {r.left, r.top};
            p[3] = {r.right, r.top}, p[4] = {r.right, r.bottom - k}, p[5] = {r.right - k, r.bottom - k};
            break;
        default:
            p[0] = {r.left, r.top + k}, p[1] = {r.left, r.bottom}, p[2] = {r.right, r.bottom};
            p[3] = {r.right, r.top}, p[4] = {r.left + k, r.top}, p[5] = {r.left + k, r.top + k};
            break;
    }
}

// Each step reads what earlier ones stored: paper sizes, then sheet, pages, printable areas, cells
// and pictures. On false the layout may be partly filled and should not be drawn.
bool BuildPreviewLayout(const PreviewSettings& s, const RECT& control, PreviewLayout& layout) {
    layout = PreviewLayout{};
    layout.control = control;
    if (control.right - control.left <= 0 || control.bottom - control.top <= 0) return false;
    LayoutPaperRect(s, layout);
    LayoutPrintableRect(s, layout);
    LayoutSourcePaperRect(s, layout);
    layout.sheetArea = SheetArea(control);

    const int m = s.multiPage;
    // The facing pages of a booklet are one sheet, whatever the poster word.
    const int n = m < 0 && !s.duplexSheet ? std::abs(m) + 1 : 1;
    // Words -1 to -3 cut the sheet into 2 by 2 up to 4 by 4 pages, and the page arrays hold no
    // more than 4 by 4.
    if (n > 4) return false;
    layout.pagesPerSide = n;
    RECT sheet;
    if (s.duplexSheet ? !FitDuplexSheet(s, layout.sheetArea, layout.printableSize, sheet)
                      : !FitSheet(layout.sheetArea, layout.printableSize, sheet))
        return false;
    layout.pages[0][0] = sheet;
    if (n > 1) CutPoster(sheet, n, layout.pages);

    layout.pageOrderCode = PageOrderCode(m, s.mirrored, s.orientation);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) PageOutline(layout.pages[i][j], layout.pageOrderCode, layout.outlines[i][j]);

    if (s.duplexSheet ? !DuplexPrintableRect(s, layout) : !PagePrintableRects(s, layout)) return false;

    if (m < 0) {
        const RECT& p = layout.printable[0][0];
        layout.cellCount = 1;
        // The printable areas count as joined without margins or gaps: 50 by 70 with n 3 makes a
        // cell of 150 by 210.
        layout.cells[0] = {0, 0, (p.right - p.left) * n, (p.bottom - p.top) * n};
        return PosterPicture(s, layout);
    }
    return ContentCells(s, layout) && CellPictures(s, layout);
}
