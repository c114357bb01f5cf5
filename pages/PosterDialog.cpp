// Dialog 2950: the poster options and the picture of the poster's sheets,
// on which a click leaves a sheet out of printing or takes it back.
#include <windowsx.h>

#include <algorithm>
#include <cstdio>

#include "LayoutDialogs.h"
#include "LayoutPage.h"
#include "base/Owners.h"
#include "preview/PreviewDrawing.h"
#include "preview/PreviewLayout.h"
#include "settings/Data.h"
#include "sheets/Drawing.h"
#include "sheets/PageFramework.h"
#include "sheets/Tooltips.h"

namespace {

// Values the record's and the model's bits named here must keep.
static_assert(dmflags::poster::kMarkStyle1 == 0x1 && dmflags::poster::kMarkStyle2 == 0x2 && dmflags::poster::kDialogOpen == 0x4 &&
              dmflags::poster::kMarksWanted == 0x8);

constexpr HelpTopicRow kPosterTopics[] = {{2950, 1792}, {2954, 1797}, {2956, 1824}, {2957, 1824}, {2958, 1824},
                                        {2959, 1824}, {2981, -1},   {2980, -1},   {2955, -1},   {2951, -1},
                                        {0, 0}};
// A COLORREF holds blue in the high byte and red in the low one: 0xFFFFF0 is a white with slightly
// less red, and kNumber is pure blue.
constexpr COLORREF kBackground = 0xFFFFF0;
constexpr COLORREF kLeftOut = 0x808080;
constexpr COLORREF kNumber = 0xFF0000;
constexpr COLORREF kGuide = 0xA0A0A0;
// Pixels kept free around the poster, and also the gap between neighbouring sheets.
constexpr int kInset = 5;

// True when at least one of the given bits is set, not necessarily all of them.
bool Has(CData* data, DWORD bits) { return (data->GetPosterFlags() & bits) != 0; }

// The background is not erased, since DrawPoster copies a finished bitmap over the control; this
// avoids flicker.
void RepaintPicture(HWND dialog) { InvalidateRect(GetDlgItem(dialog, kPosterPicture), nullptr, FALSE); }

void PosterInit(HWND dialog, PageContext* context) {
    CData* data = context->settings;
    // Marks the record while the dialog is up. DrawPoster accepts this bit in place of
    // kMarksWanted, and IDOK clears it.
    data->SetPosterOption(dmflags::poster::kDialogOpen, 1);
    const bool borderless = data->IsBorderlessAvailable() == 1;
    for (int id : {kPosterMarks, kPosterMarkStyle1, kPosterMarkStyle2, kPosterMarksLabel})
        ShowWindow(GetDlgItem(dialog, id), borderless ? SW_HIDE : SW_SHOW);
    ShowWindow(GetDlgItem(dialog, kPosterBorderlessNote), borderless ? SW_SHOW : SW_HIDE);
    // With borderless printing the mark controls are hidden, and the stored mark bits are left as
    // they are.
    if (borderless) return;
    const DWORD word = data->GetPosterFlags();
    // Style 2 alone does not count as marks and is cleared below. A word of 0x8 means marks
    // without style 1, so style 2 is chosen and the low bits become 0xE, including the open bit.
    const bool marks = (word & (dmflags::poster::kMarkStyle1 | dmflags::poster::kMarksWanted)) != 0;
    CheckDlgButton(dialog, kPosterMarks, marks ? BST_CHECKED : BST_UNCHECKED);
    Enable(dialog, kPosterMarkStyle1, marks);
    Enable(dialog, kPosterMarkStyle2, marks);
    if (marks) {
        // Style 1 takes precedence when both style bits are set; the writes below leave exactly
        // one of them.
        const bool first = (word & dmflags::poster::kMarkStyle1) != 0;
        CheckRadioButton(dialog, kPosterMarkStyle1, kPosterMarkStyle2, first ? kPosterMarkStyle1 : kPosterMarkStyle2);
        data->SetPosterOption(dmflags::poster::kMarkStyle2, first ? 0 : 1);
        data->SetPosterOption(dmflags::poster::kMarkStyle1, first ? 1 : 0);
        data->SetPosterOption(dmflags::poster::kMarksWanted, 1);
    } else {
        data->SetPosterOption(dmflags::poster::kMarkStyle2, 0);
        data->SetPosterOption(dmflags::poster::kMarkStyle1, 0);
    }
}

void PosterCommand(HWND dialog, PageContext* context, int id, int code) {
    CData* data = context->settings;
    switch (id) {
        case kPosterMarks: {
            if (code != BN_CLICKED) return;
            const bool on = Checked(dialog, kPosterMarks);
            Enable(dialog, kPosterMarkStyle1, on);
            Enable(dialog, kPosterMarkStyle2, on);
            data->SetPosterOption(dmflags::poster::kMarksWanted, on ? 1 : 0);
            if (on) {
                // Switching the marks off clears both styles, so switching them on again comes
                // back with style 2.
                const bool first = Has(data, dmflags::poster::kMarkStyle1);
                data->SetPosterOption(dmflags::poster::kMarkStyle2, first ? 0 : 1);
                CheckRadioButton(dialog, kPosterMarkStyle1, kPosterMarkStyle2, first ? kPosterMarkStyle1 : kPosterMarkStyle2);
            } else {
                CheckDlgButton(dialog, kPosterMarkStyle1, BST_UNCHECKED);
                CheckDlgButton(dialog, kPosterMarkStyle2, BST_UNCHECKED);
                data->SetPosterOption(dmflags::poster::kMarkStyle1, 0);
                data->SetPosterOption(dmflags::poster::kMarkStyle2, 0);
            }
            RepaintPicture(dialog);
            return;
        }
        case kPosterMarkStyle1:
            if (code != BN_CLICKED) return;
            // Style 1 drops kMarksWanted, yet its cutting lines stay in the picture because
            // kDialogOpen is set. A click on the style already in force changes no bits.
            if (!Has(data, dmflags::poster::kMarkStyle1)) {
                data->SetPosterOption(dmflags::poster::kMarkStyle1, 1);
                data->SetPosterOption(dmflags::poster::kMarkStyle2 | dmflags::poster::kMarksWanted, 0);
            }
            RepaintPicture(dialog);
            return;
        case kPosterMarkStyle2:
            if (code != BN_CLICKED) return;
            // Acts only when coming from style 1; otherwise style 2 is already the one in force.
            if (Has(data, dmflags::poster::kMarkStyle1)) {
                data->SetPosterOption(dmflags::poster::kMarkStyle1, 0);
                data->SetPosterOption(dmflags::poster::kMarkStyle2 | dmflags::poster::kMarksWanted, 1);
            }
            RepaintPicture(dialog);
            return;
        case IDOK:
            // The open bit belongs to the dialog's lifetime and must be gone before the record is
            // accepted.
            data->SetPosterOption(dmflags::poster::kDialogOpen, 0);
            // PosterInit sets kMarksWanted for style 1 too; here it is kept only together with
            // style 2. Style 1 thus leaves as 0x1 and style 2 as 0xA.
            if (!Has(data, dmflags::poster::kMarkStyle2)) data->SetPosterOption(dmflags::poster::kMarksWanted, 0);
            EndLayoutSubDialog(dialog, &context->shared->layoutSnapshot, kTipLayout2950);
            return;
        case IDCANCEL: EndSubDialog(dialog, context, &context->shared->layoutSnapshot, kTipLayout2950, IDCANCEL); return;
        case kPosterHelpButton:
            if (code == BN_CLICKED) ShowPageHelp(dialog, context, kPosterTopic);
            return;
        default: return;
    }
}

// The document's picture, turned with the orientation and the paper.
int DocumentPicture(CData* data) {
    const int orientation = data->GetOrientation();
    // DMORIENT_PORTRAIT is 1 and DMORIENT_LANDSCAPE 2, so the pictures are base + 1 and base + 2,
    // or base + 5 and base + 6 for borderless.
    int id = (data->IsBorderlessAvailable() == 1 ? kPosterDocumentPictures + 4 : kPosterDocumentPictures) + orientation;
    int width = data->GetPaperWidth(), length = data->GetPaperLength();
    if (width < 1 || length < 1) data->GetDefaultPaperDimensions(&width, &length);
    // A paper wider than it is long looks turned already, so the two pictures swap: portrait goes
    // from 1 to 2, landscape from 2 to 1.
    if (width > length) id += orientation == DMORIENT_PORTRAIT ? 1 : -1;
    return id;
}

// The document's picture cut into the sheets' parts, each part stretched
// into its sheet.
void DrawDocumentParts(HDC dc, PageContext* context, const PosterLayout& l, DWORD mask, bool borderless) {
    CData* data = context->settings;
    const GdiOwner<HBITMAP> picture(LoadBitmapW(ResourceModuleOf(context), MAKEINTRESOURCEW(DocumentPicture(data))));
    BITMAP size{};
    if (!picture || !GetObjectW(picture.get(), sizeof size, &size) || size.bmWidth <= 0 || size.bmHeight <= 0) return;
    const DcOwner memory(CreateCompatibleDC(dc));
    HDC source = memory.get();
    HGDIOBJ old = SelectObject(source, picture.get());
    // Drops surplus pixels when shrinking instead of combining them, which keeps the colours of
    // the picture.
    SetStretchBltMode(dc, COLORONCOLOR);
    const int n = l.perSide;
    const bool overlap = Has(data, dmflags::poster::kMarkStyle2);
    const int partW = size.bmWidth / n, partH = size.bmHeight / n;
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k) {
            // Sheets are numbered row by row from the top left; bit s of the mask belongs to sheet
            // s.
            const int s = i * n + k;
            const bool leftOut = (mask >> s) & 1;
            // A left-out sheet stays plain grey in borderless mode; otherwise its part is still
            // drawn and the grey shows through.
            if (borderless && leftOut) continue;
            int sx = k * partW, sy = i * partH, sw = partW, sh = partH;
            // Style 2 makes neighbouring parts share a strip. With parts of 100 pixels the columns
            // start at 0, 90 and 180 and are 105 wide, so two neighbours have 15 pixels in common.
            if (overlap) {
                sx = k * (partW - partW * 2 / 20);
                sy = i * (partH - partH * 2 / 20);
                sw = partW * 21 / 20;
                sh = partH * 21 / 20;
            }
            sw = std::min<int>(sw, size.bmWidth - sx);
            sh = std::min<int>(sh, size.bmHeight - sy);
            RECT target = l.image[s];
            if (borderless) {
                // The part keeps the picture's proportions inside its sheet.
                const int tw = target.right - target.left, th = target.bottom - target.top;
                // Compares the proportions by cross-multiplying, without fractions. A sheet of 80
                // by 40 and a part of 30 by 30 give 2400 > 1200, so the width shrinks to 40 and
                // the part moves in by 20 on the left.
                if (sw > 0 && sh > 0 && tw * sh > th * sw) {
                    const int w = th * sw / sh;
                    target.left += (tw - w) / 2;
                    target.right = target.left + w;
                } else if (sw > 0 && sh > 0) {
                    // The sheet is relatively taller than the part: the full width is used and the
                    // height is reduced and centred.
                    const int h = tw * sh / sw;
                    target.top += (th - h) / 2;
                    target.bottom = target.top + h;
                }
            }
            // SRCAND keeps the sheet's white or grey wherever the picture is white, and does not
            // wipe out the black frame drawn before. A bitmap with fewer pixels than parts gives
            // parts of size 0, which are skipped.
            if (sw > 0 && sh > 0)
                StretchBlt(dc, target.left, target.top, target.right - target.left, target.bottom - target.top, source,
                           sx, sy, sw, sh, SRCAND);
        }
    SelectObject(source, old);
}

// Composes the picture in a memory bitmap and copies it over in one step. The order matters: sheet
// fills first, then the document ANDed onto them, then numbers and guide lines on top.
void DrawPoster(PageContext* context, const DRAWITEMSTRUCT* item) {
    CData* data = context->settings;
    RECT client;
    GetClientRect(item->hwndItem, &client);
    PosterLayout l{};
    // Without a valid layout nothing is painted at all.
    if (!BuildPosterLayout(*data, client, l)) return;
    const int width = client.right - client.left - 2, height = client.bottom - client.top - 2;
    if (width <= 0 || height <= 0) return;
    const DcOwner memory(CreateCompatibleDC(item->hDC));
    const GdiOwner<HBITMAP> bitmap(CreateCompatibleBitmap(item->hDC, width, height));
    if (!memory || !bitmap) return;
    HDC dc = memory.get();
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap.get());
    // Drawn in the control's pixels; the bitmap starts 1 pixel inside it.
    SetViewportOrgEx(dc, -1, -1, nullptr);
    const GdiOwner<HBRUSH> background(CreateSolidBrush(kBackground)), grey(CreateSolidBrush(kLeftOut)),
        white(CreateSolidBrush(RGB(255, 255, 255)));
    // In control coordinates; with the shifted origin this covers the bitmap from its pixel 0 to
    // its last.
    RECT all{1, 1, width + 1, height + 1};
    FillRect(dc, &all, background.get());

    const DWORD mask = static_cast<DWORD>(data->GetMultiPageAux());
    const bool borderless = data->IsBorderlessAvailable() == 1;
    // Takes the smaller count, so that the loops stay within the sheets the layout has filled in.
    const int sheets = std::min(l.sheets, data->GetMultiPageCode());
    for (int s = 0; s < sheets; ++s) {
        const bool leftOut = (mask >> s) & 1;
        FillRect(dc, &l.sheet[s], leftOut ? grey.get() : white.get());
        FrameRect(dc, &l.sheet[s], static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    DrawDocumentParts(dc, context, l, mask, borderless);

    const GdiOwner<HFONT> font(CreatePreviewFont(dc, context));
    HGDIOBJ oldFont = font ? SelectObject(dc, font.get()) : nullptr;
    SetTextColor(dc, kNumber);
    int paperW = l.page.right - l.page.left, paperH = l.page.bottom - l.page.top;
    const int longer = std::max(paperW, paperH), shorter = std::max(1, std::min(paperW, paperH));
    // The whole-number ratio is 3 for the longest papers the layout allows. Their sheets are
    // narrow, so the number sits closer to the corner. The lower bound of 1 on the shorter side
    // prevents a division by zero.
    const POINT at = longer / shorter == 3 ? POINT{2, 1} : POINT{5, 5};
    for (int s = 0; s < sheets; ++s) {
        wchar_t number[8];
        swprintf(number, 8, L"%d", s + 1);
        // TextOutW fills the box behind the digits, so its colour has to match the sheet's own
        // fill.
        SetBkColor(dc, ((mask >> s) & 1) ? kLeftOut : RGB(255, 255, 255));
        TextOutW(dc, l.sheet[s].left + at.x, l.sheet[s].top + at.y, number, static_cast<int>(wcslen(number)));
    }
    if (oldFont) SelectObject(dc, oldFont);

    if (!borderless) {
        const DWORD options = data->GetPrintOptions();
        const bool rotated = (options & dmflags::print_options::kRotatedMargins) != 0;
        const bool even = (options & dmflags::print_options::kEvenSides) != 0;
        // Margins of the dotted frame in pixels: 2 all round with rotated margins; otherwise 4 at
        // the bottom, and 4 at the top as well only for even sides.
        const int left = 2, right = 2, top = rotated ? 2 : even ? 4 : 2, bottom = rotated ? 2 : 4;
        const GdiOwner<HPEN> dotted(CreatePen(PS_DOT, 1, kGuide)), solid(CreatePen(PS_SOLID, 1, RGB(0, 0, 0)));
        HGDIOBJ oldPen = SelectObject(dc, dotted.get());
        // The hollow brush lets Rectangle draw just the outline, so the document beneath stays
        // visible.
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        const DWORD poster = data->GetPosterFlags();
        // Cutting lines belong to style 1. While the dialog is open the open bit is enough,
        // because choosing style 1 there clears kMarksWanted.
        const bool lines =
            (poster & dmflags::poster::kMarkStyle1) && (poster & (dmflags::poster::kMarksWanted | dmflags::poster::kDialogOpen));
        for (int s = 0; s < sheets; ++s) {
            const RECT& r = l.sheet[s];
            const RECT in{r.left + left, r.top + top, r.right - right, r.bottom - bottom};
            // Selected anew for each sheet, as the previous one may have left the solid pen in the
            // context.
            SelectObject(dc, dotted.get());
            Rectangle(dc, in.left, in.top, in.right, in.bottom);
            if (!lines) continue;
            // Cutting lines on the edges that lie inside the page.
            const int row = s / l.perSide, column = s % l.perSide;
            SelectObject(dc, solid.get());
            // With three sheets per side, sheet 0 gets lines only on its right and bottom, while
            // the middle sheet 4 gets all four.
            if (column > 0) MoveToEx(dc, in.left, in.top, nullptr), LineTo(dc, in.left, in.bottom);
            // Rectangle leaves out its right and bottom coordinates, so the line needs the 1
            // subtracted to fall on the dotted edge.
            if (column < l.perSide - 1) MoveToEx(dc, in.right - 1, in.top, nullptr), LineTo(dc, in.right - 1, in.bottom);
            if (row > 0) MoveToEx(dc, in.left, in.top, nullptr), LineTo(dc, in.right, in.top);
            if (row < l.perSide - 1) MoveToEx(dc, in.left, in.bottom - 1, nullptr), LineTo(dc, in.right, in.bottom - 1);
        }
        // The original brush and pen go back before the pens created here are released.
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
    }
    // The origin must be reset before copying, so that 0, 0 names the bitmap's first pixel again.
    SetViewportOrgEx(dc, 0, 0, nullptr);
    BitBlt(item->hDC, client.left + 1, client.top + 1, width, height, dc, 0, 0, SRCCOPY);
    SelectObject(dc, oldBitmap);
}

void PosterClick(HWND dialog, PageContext* context, LPARAM lParam) {
    CData* data = context->settings;
    HWND control = GetDlgItem(dialog, kPosterPicture);
    RECT client;
    GetClientRect(control, &client);
    PosterLayout l{};
    if (control == nullptr || !BuildPosterLayout(*data, client, l)) return;
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // The click comes in dialog coordinates, while the layout is built from the control's client
    // area.
    MapWindowPoints(dialog, control, &point, 1);
    const int sheet = PosterSheetAt(l, point);
    // The gaps between sheets give -1, and sheets past the record's count cannot be toggled.
    if (sheet < 0 || sheet >= data->GetMultiPageCode()) return;
    const DWORD mask = static_cast<DWORD>(data->GetMultiPageAux());
    const DWORD next = ToggledPosterMask(mask, sheet, data->GetMultiPageCode());
    // The mask comes back unchanged when the click would have left out the last remaining sheet;
    // nothing is stored or redrawn then.
    if (next == mask) return;
    data->SetMultiPageAux(static_cast<int>(next));
    RepaintPicture(dialog);
}

}  // namespace

bool BuildPosterLayout(CData& data, const RECT& client, PosterLayout& l) {
    // Cleared first, so a failed call leaves a layout without sheets.
    l = {};
    const int n = data.GetMultiPageCount();
    const int cw = client.right - client.left, ch = client.bottom - client.top;
    // Two to four sheets per side, thus at most 16 sheets, and room for more than the inset on
    // both sides.
    if (n < 2 || n > 4 || cw <= 2 * kInset || ch <= 2 * kInset) return false;
    const int side = std::min(cw, ch);
    l.area = {client.left + (cw - side) / 2, client.top + (ch - side) / 2, 0, 0};
    l.area.right = l.area.left + side;
    l.area.bottom = l.area.top + side;

    PreviewLayout paper{};
    LayoutPaperRect(data, data.GetOutputPaper(), paper);
    LayoutPrintableRect(data, data.GetOutputPaper(), paper);
    LayoutSourcePaperRect(data, data.GetPaperSize(), paper);
    long long W = paper.outputSize.width, H = paper.outputSize.length;
    const long long docW = paper.documentSize.width, docH = paper.documentSize.length;
    if (W <= 0 || H <= 0 || docW <= 0 || docH <= 0) return false;
    const long long g = side - 2 * kInset;
    long long pw, ph;
    if (W > H) {
        // Papers longer than three times their width are shown as 3 to 1, so the sheets do not
        // become too thin to use.
        if (W > 3 * H) W = 3 * H;
        pw = g;
        // The longer side fills the space and the other follows in thousandths. For 420 by 297 and
        // g = 200 the ratio is 707 and the height 141.
        ph = H * 1000 / W * g / 1000;
    } else {
        if (H > 3 * W) H = 3 * W;
        pw = std::min(g, W * 1000 / H * g / 1000);
        ph = g;
    }
    // Half an inset is added because the last sheet ends one inset short of the page. With cw =
    // 210 and pw = 200 the page starts at 7 and the last sheet ends at 202, leaving 7 and 8 pixels
    // at the sides.
    const long long pl = (cw - pw + kInset) / 2, pt = (ch - ph + kInset) / 2;
    l.page = {static_cast<LONG>(pl), static_cast<LONG>(pt), static_cast<LONG>(pl + pw), static_cast<LONG>(pt + ph)};
    l.perSide = n;
    l.sheets = n * n;
    for (int i = 1; i <= n; ++i)
        for (int k = 1; k <= n; ++k) {
            RECT& r = l.sheet[(i - 1) * n + (k - 1)];
            // Edges are computed from the full width, so rounding does not add up. For pl = 7, pw
            // = 200 and n = 3 the columns run 7 to 68, 73 to 135 and 140 to 202.
            r.left = static_cast<LONG>(pl + pw * (k - 1) / n);
            r.right = static_cast<LONG>(pl + pw * k / n - kInset);
            r.top = static_cast<LONG>(pt + ph * (i - 1) / n);
            r.bottom = static_cast<LONG>(pt + ph * i / n - kInset);
        }
    for (int s = 0; s < l.sheets; ++s) {
        // A cell no wider than the gap would give an empty or reversed rectangle; one pixel is
        // kept, which also protects the division by w1 below.
        if (l.sheet[s].right - l.sheet[s].left < 1) l.sheet[s].right = l.sheet[s].left + 1;
        if (l.sheet[s].bottom - l.sheet[s].top < 1) l.sheet[s].bottom = l.sheet[s].top + 1;
    }
    // The first sheet is the measure for all of them; the others can differ from it by a pixel
    // through rounding.
    const long long w1 = l.sheet[0].right - l.sheet[0].left, h1 = l.sheet[0].bottom - l.sheet[0].top;
    const long long e = docH * 1000 / docW;
    for (int s = 0; s < l.sheets; ++s) {
        RECT r = l.sheet[s];
        // The document is relatively wider than the sheet, so it is inset at top and bottom. A
        // sheet of 60 by 60 and a document of 420 by 297 give e = 707 and an inset of 17580 / 2000
        // = 8.
        if (e < h1 * 1000 / w1) {
            const LONG inset = static_cast<LONG>((h1 * 1000 - w1 * e) / 2000);
            r.top += inset;
            r.bottom -= inset;
        } else {
            // The same calculation with the sides exchanged: the document fills the height and is
            // inset left and right.
            const LONG inset = static_cast<LONG>((w1 * 1000 - h1 * (docW * 1000 / docH)) / 2000);
            r.left += inset;
            r.right -= inset;
        }
        l.image[s] = r;
    }
    return true;
}

// PtInRect leaves out the right and bottom edges, so a point there counts as part of the gap.
int PosterSheetAt(const PosterLayout& l, POINT point) {
    for (int s = 0; s < l.sheets; ++s)
        if (PtInRect(&l.sheet[s], point)) return s;
    return -1;
}

DWORD ToggledPosterMask(DWORD mask, int sheet, int sheets) {
    if (sheet < 0 || sheet >= sheets || sheets <= 0 || sheets > 16) return mask;
    // One bit for each sheet, 0xF for four; the limit of 16 above keeps the shift within the 32
    // bits.
    const DWORD all = (DWORD{1} << sheets) - 1;
    const DWORD next = mask ^ (DWORD{1} << sheet);
    // At least one sheet must stay printable. With four sheets and mask 0x7, toggling sheet 3
    // would give 0xF, so 0x7 is returned; toggling sheet 0 gives 0x6.
    return (next & all) == all ? mask : next;
}

INT_PTR CALLBACK PosterDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // The member pointer names the snapshot slot, which must be the one PosterCommand passes
        // on when the dialog ends.
        if (PageContext* context = StartLayoutSubDialog(dialog, lParam, &PageSharedData::layoutSnapshot)) {
            PosterInit(dialog, context);
            DialogHelpTips(dialog, kTipLayout2950);
        }
        return FALSE;
    }
    PageContext* context = ContextOf(dialog);
    // Also catches messages that Windows sends before WM_INITDIALOG has stored the context.
    if (context == nullptr || context->settings == nullptr || context->shared == nullptr) return FALSE;
    switch (message) {
        case WM_COMMAND: PosterCommand(dialog, context, LOWORD(wParam), HIWORD(wParam)); break;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (item->CtlID == static_cast<UINT>(kPosterPicture)) DrawPoster(context, item);
            break;
        }
        case WM_LBUTTONDOWN:
        // Windows replaces the second press of a quick pair with a double click; handling both
        // lets fast clicks toggle the sheet every time.
        case WM_LBUTTONDBLCLK: PosterClick(dialog, context, lParam); break;
        case WM_NOTIFY: AnswerTipText(reinterpret_cast<const NMHDR*>(lParam), context, kTipLayout2950); break;
        case WM_HELP: {
            const auto* help = reinterpret_cast<const HELPINFO*>(lParam);
            ShowPageContextHelp(dialog, static_cast<HWND>(help->hItemHandle), HELP_WM_HELP, kPosterTopics);
            break;
        }
        case WM_CONTEXTMENU: ShowPageContextHelp(dialog, dialog, HELP_CONTEXTMENU, kPosterTopics); break;
        default: break;
    }
    return FALSE;
}
