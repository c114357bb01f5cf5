// The print resolution and the print-area record that the record carries
// for the rendering module: pages and margins in device dots, the
// effective resolution at which the document page is rendered, the image
// size and the scale.
#include <algorithm>
#include <cstdlib>

#include "Data.h"
#include "LayoutCodes.h"
#include "Units.h"
#include "modeldata/CfgDatFlags.h"

using namespace cfgflags;

namespace {

// Values the record's bits named here must keep.
static_assert(dmflags::layout::kFit == 0x2 && dmflags::layout::kFitToPage == 0x6 && dmflags::layout::kPercentage == 0x8);

// Byte size of the four-int arrays that are passed to GetMarginSetRecord.
constexpr int kMarginSetSize = 16;
// A4 in 1/360 inch, for a paper id that nothing describes.
constexpr int kFallbackWidth = 2976, kFallbackLength = 4209;

enum { kLeft, kTop, kRight, kBottom };

// value * times / over in 64 bits; false (out unchanged) for over 0, so
// that a guarded result keeps what it held.
bool Scaled(long long value, long long times, long long over, int& out) {
    if (over == 0) return false;
    // The quotient truncates: 1000 * 254 / 360 gives 705, where Rounded gives 706.
    out = static_cast<int>(value * times / over);
    return true;
}

// (value * times + over / 2) / over, the rounded form.
bool Rounded(long long value, long long times, long long over, int& out) {
    if (over == 0) return false;
    out = static_cast<int>((value * times + over / 2) / over);
    return true;
}

// Rounds to the nearest whole for values of 0 and up: 33 percent of 360 is (11880 + 50) / 100 =
// 119.
int Percent(int value, int percent) { return static_cast<int>((static_cast<long long>(value) * percent + 50) / 100); }

}  // namespace

// The working record of the recomputation, in device dots.
struct PrintAreaRecord {
    int page[2];            // output page
    int pageMargins[4];
    // Taken after the right margin has been widened to the head's reach, and before the sides are
    // swapped for a rotated page.
    int difference;         // right minus left margin before equalising
    // Indexed by side like the margins. The amounts are already contained in pageMargins.
    int additions[4];       // binding-margin additions
    int document[2];        // document page
    int documentMargins[4];
    int scaled[2];          // document page at the effective resolution
    int scaledMargins[4];
    // Starts from the value held by the record, so a scaling whose divisor is 0 leaves the
    // previous resolution here.
    int effective[2];       // effective resolution
    int image[2];           // rendered image size
};

// ------------------------------------------------------------ small answers

int CData::GetBindingMarginDots() {
    // The flag tells whether the stored margin is metric. The result is in the unit of the paper
    // sizes, before MeasurePrintArea converts to the print resolution, so it can be compared with
    // the margins there.
    const int margin = GetBindingMargin();
    return static_cast<int>(
        DotsFromPaperUnit(margin, TestDuplexFlags(dmflags::duplex::kMetricMargin) != 0, Rounding::Down));
}

int CData::GetPosterLimitForPaper() {
    // A poster word of -n makes n + 1 pages a side. The three bounds are the largest sizes that,
    // times 4, 3 and 2, still fit a signed 32-bit int: 0x2AAAAAAA * 3 is 0x7FFFFFFE. Past the last
    // bound the answer is 1, which is no poster.
    const long long w = DotsFromMm(GetPaperWidth()), l = DotsFromMm(GetPaperLength());
    if (w <= 0x1FFFFFFF && l <= 0x1FFFFFFF) return -3;
    if (w <= 0x2AAAAAAA && l <= 0x2AAAAAAA) return -2;
    if (w <= 0x3FFFFFFF && l <= 0x3FFFFFFF) return -1;
    return 1;
}

// The paper is measured only while a poster is set; otherwise the answer is the full -3.
int CData::GetMaxPosterMode() { return GetMultiPageWord() >= 0 ? -3 : GetPosterLimitForPaper(); }

// Delivers the stored document page size, which RecomputeResolution has already brought to the
// effective resolution. A return of 0 means that pair was not written.
int CData::GetPrintAreaOrigin(int* pair) {
    if (pair == nullptr || !TestLayoutFlags(dmflags::layout::kScaled)) return 0;
    GetDocumentPageSize(pair);
    return 1;
}

// Builds the code that selects the scaling family and the paper widening. Each part adds its own
// bit and no bit is added twice, so the sum acts as a bit set. The layout_codes lists hold
// complete sums, so a new bit here changes which lists match.
int CData::GetLayoutCode() {
    int code = 0;
    if (TestLayoutFlags(dmflags::layout::kOutputPaper)) code = TestLayoutFlags(dmflags::layout::kFit) ? 1 : 2;
    const int multiPage = GetMultiPageWord();
    // A word of 1 adds nothing, a larger one adds 4, and anything below 1 adds 8.
    if (multiPage != 1) code += multiPage > 0 ? 4 : 8;
    if (IsDuplexWithoutBooklet()) {
        code += 0x10;
        if (IsDuplexWithLayoutFlag()) code += 0x2000;
    }
    if (IsBookletDuplex()) code += 0x20;
    const bool extension = TestModelHardware(model_hardware::kBorderlessExtension) != 0;
    const bool noLengthMargins = TestOptionWord(dmflags::option_word::kNoLengthMargins) != 0;
    const bool noWidthMargins = TestOptionWord(dmflags::option_word::kNoWidthMargins) != 0;
    const bool bit128 = TestOptionWord(128) != 0;
    if (extension) {
        // With the extension, suppressed width margins alone end the code here, so 0x80 and the
        // bits above it are left out, except for 0x4000.
        if (noWidthMargins && !noLengthMargins && !bit128) {
            code += 0x40;
            if (GetSourceWord() == 1) code += 0x4000;
            return code;
        }
        // From here on either the width margins are suppressed, or the length margins are and bit
        // 128 is clear.
        if (!((noLengthMargins && !bit128) || noWidthMargins)) return code;
    } else {
        // Without the extension, 0x40 can stand together with 0x80, since this branch does not
        // return after adding it.
        if (TestOptionFlags(dmflags::option::kBorderlessSource)) code += 0x40;
        if (!noLengthMargins && !noWidthMargins) return code;
    }
    code += 0x80;
    // Set while bit 256 is clear. Example: a plain single page with the extension, both margin
    // bits set, 256 clear, source word 1 and source options 1 and 2 gives 0x80 + 0x100 + 0x200 +
    // 0x4000 + 0x800 = 0x4B80.
    const bool add100 = !TestOptionWord(256);
    if (add100) code += 0x100;
    if (noWidthMargins) code += 0x200;
    if (extension && add100 && noWidthMargins && GetSourceWord() == 1) code += 0x4000;
    // Bit 1 is required for all three codes. Alone it gives 0x400, with 2 it gives 0x800, with 8
    // it gives 0x1000; all three bits together add nothing.
    const bool b1 = TestSourceOptions(1) != 0, b2 = TestSourceOptions(2) != 0, b8 = TestSourceOptions(8) != 0;
    if (b1 && !b2 && !b8) code += 0x400;
    if (b1 && b2 && !b8) code += 0x800;
    if (b1 && b8 && !b2) code += 0x1000;
    return code;
}

// ------------------------------------------------------------ paper sizes and margins

int CData::GetPaperSizeEntry(int paperId, int* size, int kind) {
    if (size == nullptr) return 0;
    const int builtIn = PaperTableCount();
    // Table row whose margin set supplies the borderless extension below. User papers and free
    // sizes without a row of their own use the last built-in one.
    int position = builtIn - 1;
    int record = -1;
    for (int i = 0; i < builtIn && record < 0; ++i)
        if (IsPaperIdAt(paperId, i)) record = i;
    // The free size is stored in the user's unit, so the conversion depends on GetUnit.
    auto customSize = [&] {
        const bool metric = GetUnit() == 1;
        size[0] = metric ? DotsFromMm(GetFreeWidth()) : DotsFromHundredthsInch(GetFreeWidth());
        size[1] = metric ? DotsFromMm(GetFreeLength()) : DotsFromHundredthsInch(GetFreeLength());
    };
    int user = -1;
    // User papers are searched only for ids from kFirstUserId up; the first match wins.
    if (paperId >= kFirstUserId) {
        const int users = UserPaperCount();
        for (int j = 0; j < users && user < 0; ++j)
            if (FieldOf(&CUcf::GetUserPaperId, j) == paperId) user = j;
    }
    // The order of the cases matters. The custom id takes the free size even though it has a table
    // row, a user paper goes before a built-in row, and an unknown id falls back to the free size
    // if both sides are set, else to A4.
    if (paperId == kCustomPaperId && record >= 0) {
        customSize();
        position = record;
    } else if (user >= 0) {
        int stored[2] = {};
        GetUserPaperExtent(user, stored, sizeof stored);
        // Each user paper carries its own unit flag, independent of the unit used for the free
        // size.
        const bool metric = TestUserPaperUnit(user, 1) != 0;
        size[0] = metric ? DotsFromMm(stored[0]) : DotsFromHundredthsInch(stored[0]);
        size[1] = metric ? DotsFromMm(stored[1]) : DotsFromHundredthsInch(stored[1]);
    } else if (record >= 0 && paperId != kCustomPaperId) {
        GetPaperRecordSize(record, size, 2 * sizeof(int));
        position = record;
    } else if (GetFreeWidth() != 0 && GetFreeLength() != 0) {
        customSize();
    } else {
        size[0] = kFallbackWidth;
        size[1] = kFallbackLength;
    }
    const int code = GetLayoutCode();
    const bool widthOnly = layout_codes::IsIn(layout_codes::kWidenedPaper, code);
    // Full-page extension applies to the output page only (kind 1), while the widened codes apply
    // to both kinds.
    const bool whole = kind == 1 && layout_codes::IsIn(layout_codes::kFillPage, code);
    if (widthOnly || whole) {
        int key = 0, extension[4] = {};
        GetMarginSetIndex(&key, position, 1);
        GetMarginSetRecord(key, extension, kMarginSetSize);
        size[0] += extension[kLeft] + extension[kRight];
        // A code in both lists is widened but not lengthened.
        if (whole && !widthOnly) size[1] += extension[kTop] + extension[kBottom];
    }
    return 1;
}

// Fills margins in the order of the side enum and returns right minus left as it stood before
// equalising. The steps build on each other: table margins, borderless removal, the head's reach,
// equalising, rotation. A null margins returns 0, the same value as equal sides.
int CData::ComputePaperMargins(int kind, int paperId, int* margins) {
    if (margins == nullptr) return 0;
    const int builtIn = PaperTableCount();
    int record = -1, user = -1;
    for (int i = 0; i < builtIn && record < 0; ++i)
        if (IsPaperIdAt(paperId, i)) record = i;
    if (record < 0) {
        const int users = UserPaperCount();
        for (int j = 0; j < users && user < 0; ++j)
            if (FieldOf(&CUcf::GetUserPaperId, j) == paperId) user = j;
    }
    // Either condition selects the rotated margin set of the paper, built-in or user-defined.
    const bool alternate = TestPrintOptions(dmflags::print_options::kRotatedMargins) || TestOptionWord(128);
    int key = 0, paperKind = 0;
    DWORD sourceBits = 0;
    // For an id found in neither table the key stays 0, and with no source bits the head limit
    // below is skipped.
    if (record >= 0) {
        key = FieldOf(alternate ? &CCfgDat::GetPaperRotatedMarginSet : &CCfgDat::GetPaperMarginSet, record);
        paperKind = FieldOf(&CCfgDat::GetPaperRecordKind, record);
        sourceBits = static_cast<DWORD>(FieldOf(&CCfgDat::GetPaperSourceBits, record));
    } else if (user >= 0) {
        key = FieldOf(alternate ? &CUcf::GetUserPaperRotatedMarginSet : &CUcf::GetUserPaperMarginSet, user);
        paperKind = FieldOf(&CUcf::GetUserPaperLandscape, user);
        sourceBits = static_cast<DWORD>(FieldOf(&CUcf::GetUserPaperSourceMask, user));
    }
    int m[4] = {};
    GetMarginSetRecord(key, m, kMarginSetSize);

    const bool borderless8 = TestOptionWord(dmflags::option_word::kNoWidthMargins) != 0, borderless4 = TestOptionFlags(dmflags::option::kBorderlessSource) != 0;
    // Either borderless setting removes both side margins; top and bottom have their own rule.
    if (borderless8 || borderless4) m[kLeft] = m[kRight] = 0;
    bool keepTopBottom;
    const int s = GetSourceTableIndex();
    if (TestModelHardware(model_hardware::kBorderlessExtension)) {
        const bool sourceWord = GetSourceWord() != 0;
        // With the extension each borderless setting has an exception. A nonzero source word can
        // keep top and bottom despite either setting, but not when suppressed width margins meet
        // bit 128. The no-length-margins bit clears them unless the source has the kSpecialFeedB
        // flag.
        keepTopBottom = (!borderless8 || sourceWord) && (!borderless8 || !TestOptionWord(128)) &&
                        (!TestOptionWord(dmflags::option_word::kNoLengthMargins) || TestSourceFlagsA(s, source_a::kSpecialFeedB)) &&
                        (!borderless4 || sourceWord);
    } else {
        keepTopBottom = !TestOptionWord(dmflags::option_word::kNoLengthMargins) && !borderless4;
    }
    if (!keepTopBottom) m[kTop] = m[kBottom] = 0;

    // Nothing may be printed beyond what the source's head covers.
    if (s >= 0 && s < 16 && (sourceBits & (DWORD{1} << (2 * s)))) {
        // sourceBits uses two bits per source, and the lower of each pair switches this limit on.
        // Keeping s below 16 keeps the shift at 30 or less, inside the 32-bit DWORD.
        int widest;
        // In roll mode the limit comes from the roll's record instead of the source's.
        if (GetDefaultSource() == 530 && TestModelHardware(model_hardware::kRollPaper | model_hardware::kBorderlessExtension) &&
            TestOptionWord(dmflags::option_word::kRollMode))
            widest = FieldOf(&CCfgDat::GetRollPrintableWidth, GetRollIndex());
        else
            widest = FieldOf(&CCfgDat::GetSourcePrintableWidth, s);
        // Borderless printing may run past the paper edge, so the reach grows by the left and
        // right extension.
        if (borderless8 || borderless4) {
            int setKey = 0, extension[4] = {};
            GetMarginSetIndex(&setKey, record >= 0 ? record : builtIn - 1, 1);
            GetMarginSetRecord(setKey, extension, kMarginSetSize);
            widest += extension[kLeft] + extension[kRight];
        }
        int size[2] = {};
        GetPaperSizeEntry(paperId, size, kind);
        // The whole excess goes to the right margin, because the left one fixes where printing
        // starts. With a width of 3000, margins of 100 and a reach of 2700, the right margin
        // becomes 3000 - 100 - 2700 = 200. A reach of 0 means no limit.
        if (widest > 0 && size[0] - m[kLeft] - m[kRight] > widest) m[kRight] = size[0] - m[kLeft] - widest;
    }
    // Must be read before the sides are made equal, since afterwards it would be 0 each time.
    const int difference = m[kRight] - m[kLeft];
    // Equal sides use the larger margin, so neither side ends up below its own minimum.
    if (TestPrintOptions(dmflags::print_options::kEvenSides) || (kind == 1 && IsBookletDuplex()) || IsDuplexWithLayoutFlag()) {
        m[kLeft] = m[kRight] = std::max(m[kLeft], m[kRight]);
        // Kind 3, as the illustration draws it: a bottom of 42 or more stays
        // and adds its excess over 42 to the top, so that the area keeps out
        // of the declared bottom margin; a smaller bottom takes the top's.
        if (paperKind == 3) {
            // For example top 10 and bottom 50 become 18 and 50, while top 10 and bottom 30 become
            // 10 and 10.
            if (m[kBottom] >= 42)
                m[kTop] += m[kBottom] - 42;
            else
                m[kBottom] = m[kTop];
        } else {
            m[kTop] = m[kBottom] = std::max(m[kTop], m[kBottom]);
        }
    }
    // Swapped last, so that the rules above work on the unrotated sides. The returned difference
    // keeps its unrotated sign.
    if (IsPageRotated180()) {
        std::swap(m[kLeft], m[kRight]);
        std::swap(m[kTop], m[kBottom]);
    }
    std::copy(m, m + 4, margins);
    return difference;
}

// Kind 0 measures the document paper and kind 1 the output paper; another kind yields zeros.
// Results are gathered in locals and copied at the end, so each output pointer may be null.
void CData::GetPaperDimensions(int* page, int* margins, int* additions, int* difference, int kind) {
    int p[2] = {}, m[4] = {}, a[4] = {}, d = 0;
    if (kind == 0 || kind == 1) {
        const int paperId = kind == 1 ? GetOutputPaper() : GetPaperSize();
        GetPaperSizeEntry(paperId, p, kind);
        // A scaled document with one or more pages per sheet gets its size only; margins,
        // additions and difference stay 0.
        if (!(kind == 0 && TestLayoutFlags(dmflags::layout::kScaled) && GetMultiPageWord() > 0)) {
            d = ComputePaperMargins(kind, paperId, m);
            if (IsDuplexWithoutBooklet() && !TestDuplexFlags(dmflags::duplex::kLayoutState3)) {
                const int binding = GetBindingMarginDots();
                const int width = p[0] - m[kLeft] - m[kRight];
                const int height = p[1] - m[kTop] - m[kBottom];
                // The edge word is relative to the page as read. Two pages on an upright area turn
                // the pages, so portrait and landscape exchange roles: word 0 is left for a
                // portrait page, top for a landscape one, and left again for a landscape one
                // printed two to a sheet.
                const bool portrait = GetOrientation() == DMORIENT_PORTRAIT;
                const bool twoUpright = GetMultiPageWord() == 2 && width < height;
                int side;
                switch (GetBindingEdgeWord()) {
                    case 0: side = portrait != twoUpright ? kLeft : kTop; break;
                    case 1: side = portrait != twoUpright ? kRight : kBottom; break;
                    case 2: side = portrait != twoUpright ? kTop : kRight; break;
                    default: side = kLeft; break;
                }
                // The binding margin is a minimum, not a sum. With a margin of 40 and a binding of
                // 60 the margin becomes 60 and the addition 20; a margin already wide enough is
                // left alone.
                if (m[side] < binding) {
                    a[side] = binding - m[side];
                    m[side] = binding;
                }
            }
        }
    }
    if (page) std::copy(p, p + 2, page);
    if (margins) std::copy(m, m + 4, margins);
    if (additions) std::copy(a, a + 4, additions);
    if (difference) *difference = d;
}

// ------------------------------------------------------------ resolution

namespace {

// The print mode's resolution pair (x in the low word), 360 x 360 when
// either is missing.
void ModeResolution(DWORD pair, int& x, int& y) {
    x = static_cast<int>(pair & 0xFFFF);
    y = static_cast<int>(pair >> 16);
    if (x == 0 || y == 0) x = y = 360;
}

// Posters are printed at half the finest resolutions.
void PosterResolution(int& x, int& y) {
    // Only these two exact pairs are halved; a mixed pair such as 720 x 360 passes unchanged.
    if (x == 720 && y == 720) x = y = 360;
    if (x == 540 && y == 540) x = y = 270;
}

}  // namespace

// Takes the resolution straight from the print mode without computing the print area. The
// resolution and the effective resolution get the mode's own pair, and only the print quality and
// y resolution get the poster's halved one.
void CData::ApplyPrintModeResolution() {
    int x, y;
    ModeResolution(static_cast<DWORD>(FieldOf(&CCfgDat::GetPrintModeResolution, GetPrintModeIndex())), x, y);
    const int pair[2] = {x, y};
    SetResolution(x, y);
    SetEffectiveResolution(pair);
    if (GetMultiPageWord() < 0) PosterResolution(x, y);
    SetPrintQuality(x);
    SetYResolution(y);
}

// Brings every derived field of the record up to date: resolution, page sizes, margins, image size
// and finally the scale percentage. Layout, paper, margin and mode settings must be in place
// before the call.
void CData::RecomputeResolution() {
    int x, y;
    ModeResolution(static_cast<DWORD>(FieldOf(&CCfgDat::GetPrintModeResolution, GetPrintModeIndex())), x, y);
    if (GetMultiPageWord() < 0) PosterResolution(x, y);
    SetPrintQuality(x);
    SetYResolution(y);
    // Must come before ComputePrintArea, which reads the resolution back from the record.
    SetResolution(x, y);

    PrintAreaRecord area{};
    ComputePrintArea(area);
    SetOutputPageSize(area.page);
    SetOutputMargins(area.pageMargins);
    SetMarginDifference(area.difference);
    SetBindingAdditions(area.additions);
    // The record keeps the document page at the effective resolution; area.document, at the device
    // resolution, is not stored.
    SetDocumentPageSize(area.scaled);
    SetDocumentMargins(area.scaledMargins);
    SetEffectiveResolution(area.effective);
    SetImageWidth(area.image[0]);
    SetImageHeight(area.image[1]);

    const int code = GetLayoutCode();
    int scale = GetScalePercent();
    int resolution[2];
    GetResolution(resolution);
    if (TestLayoutFlags(dmflags::layout::kPercentage)) {
        scale = std::clamp(scale, 10, 400);
    } else if (layout_codes::IsIn(layout_codes::kScaleAgainstPlainPage, code)) {
        // The same page at 100 % tells what the layout's resolution means
        // as a percentage.
        const dmflags::LayoutWord layout = GetLayoutFlags();
        const int saved = GetScalePercent();
        // The layout flags and percentage are changed only for this second computation, because
        // ComputePrintArea reads them from the record. Both must be restored before the scale is
        // stored, and the plain result itself is not stored.
        SetLayoutFlags((layout & ~dmflags::layout::kFitToPage) | dmflags::layout::kPercentage);
        SetScalePercent(100);
        PrintAreaRecord plain{};
        ComputePrintArea(plain);
        SetLayoutFlags(layout);
        SetScalePercent(saved);
        int sx = scale, sy = scale;
        // Both axes must divide, otherwise the old percentage stays. The larger axis wins.
        if (Rounded(area.effective[0], 100, plain.effective[0], sx) &&
            Rounded(area.effective[1], 100, plain.effective[1], sy))
            scale = std::max(sx, sy);
    } else {
        int sx = scale, sy = scale;
        // An effective resolution of 254 against 360 gives (25400 + 180) / 360 = 71 percent.
        if (Rounded(area.effective[0], 100, resolution[0], sx) && Rounded(area.effective[1], 100, resolution[1], sy))
            scale = std::max(sx, sy);
    }
    // The stored percentage is at least 1, even when the effective resolution came out as 0.
    SetScalePercent(scale <= 0 ? 1 : scale);
}

// ------------------------------------------------------------ the print area

namespace {

// How the print area scales the document page for a layout code.
enum class AreaFamily {
    FitPage,          // the whole page, the smaller of the two scales
    FillPage,         // the page filled, the larger scale
    ByPercent,        // the record's scale percentage
    FitCells,         // one cell of the multi-page sheet
    CellsByPercent,   // one cell, at the scale percentage
    Poster,           // one piece of the poster
    FitBindingCell,   // one page beside the binding margin
    BindingByPercent, // one page beside the binding margin, at the percentage
    Unscaled,         // the device resolution, no image
};

// Points at a code list of layout_codes without copying it.
struct LayoutFamilyRow {
    AreaFamily family;
    const int* codes;
    size_t count;
};
// The count is deduced from the array, so a list can grow without a change to the table.
template <size_t N>
constexpr LayoutFamilyRow Row(AreaFamily family, const int (&codes)[N]) {
    return {family, codes, N};
}
// Searched from the top, so a code present in two lists belongs to the earlier row. Unscaled has
// no row; it is the answer for a code found in none.
constexpr LayoutFamilyRow kLayoutFamilies[] = {
    Row(AreaFamily::FitPage, layout_codes::kFitPage),
    Row(AreaFamily::FillPage, layout_codes::kFillPage),
    Row(AreaFamily::ByPercent, layout_codes::kByPercent),
    Row(AreaFamily::FitCells, layout_codes::kFitCells),
    Row(AreaFamily::CellsByPercent, layout_codes::kCellsByPercent),
    Row(AreaFamily::Poster, layout_codes::kPoster),
    Row(AreaFamily::FitBindingCell, layout_codes::kFitBindingCell),
    Row(AreaFamily::BindingByPercent, layout_codes::kBindingByPercent),
};

AreaFamily FamilyOfLayout(int code) {
    for (const LayoutFamilyRow& row : kLayoutFamilies)
        if (std::find(row.codes, row.codes + row.count, code) != row.codes + row.count) return row.family;
    return AreaFamily::Unscaled;
}

// The scaling of the document page into the area of one layout: the
// resolution, the printable sizes of the document (sw, sh) and of the
// output page (dw, dh) in dots, the scale percentage and the gap of
// 20/360 inch between cells. A division by a size the tables or the
// record made 0 keeps what the area held.
class AreaScaling {
public:
    // The printable sizes are computed here once, so the area must be measured before the object
    // is built. It must also outlive the object, which keeps a reference and writes the results
    // into it.
    AreaScaling(PrintAreaRecord& area, int rx, int ry, int percent)
        : m_area(area), m_rx(rx), m_ry(ry), m_percent(percent),
          m_sw(area.document[0] - area.documentMargins[kRight] - area.documentMargins[kLeft]),
          m_sh(area.document[1] - area.documentMargins[kBottom] - area.documentMargins[kTop]),
          m_dw(area.page[0] - area.pageMargins[kRight] - area.pageMargins[kLeft]),
          m_dh(area.page[1] - area.pageMargins[kBottom] - area.pageMargins[kTop]),
          m_gap(DeviceDots(20, rx, Rounding::Down)) {}

    // With rx 360, a printable document width of 4000 and an output width of 2800, the x candidate
    // is 360 * 2800 / 4000 = 252, and at 252 the image is 2800 wide again.
    void FitPage() {
        if (FitInto(m_dw, m_dh)) RoundedImage();
    }
    void FillPage() {
        if (m_sw == 0 || m_sh == 0) return;
        // Rounded up, and the larger axis taken, so that the truncated image still covers the
        // whole printable page. Rounding down could leave it a dot short.
        const long long a = (static_cast<long long>(m_rx) * m_dw + m_sw - 1) / m_sw;
        const long long b = (static_cast<long long>(m_ry) * m_dh + m_sh - 1) / m_sh;
        SetBoth(static_cast<int>(std::max(a, b)));
        PlainImage();
    }
    // The axes stay separate here, so an uneven device resolution keeps its ratio. The output
    // page's size plays no part.
    void ByPercent() {
        m_area.effective[0] = Percent(m_rx, m_percent);
        m_area.effective[1] = Percent(m_ry, m_percent);
        RoundedImage();
    }
    // One gap is taken off each side of the cell before the document is fitted into it.
    void FitCells(int multiPage) {
        long long cw, ch;
        Cells(multiPage, cw, ch);
        if (FitInto(cw - m_gap, ch - m_gap)) RoundedImage();
    }
    // The cell is measured against the output page's printable size, not the document's. The
    // percentage changes the resolution only; the image is the cell less the gap.
    void CellsByPercent(int multiPage) {
        long long f, h;
        Cells(multiPage, f, h);
        int x, y;
        if (Scaled(f - m_gap, m_rx, m_dw, x) && Scaled(h - m_gap, m_ry, m_dh, y)) {
            SetBoth(std::min(Percent(x, m_percent), Percent(y, m_percent)));
            m_area.image[0] = static_cast<int>(f - m_gap);
            m_area.image[1] = static_cast<int>(h - m_gap);
        }
    }
    // pieces: the multi-page word (its size is the poster's); the poster
    // flags 0x9 add the gap, 0xA the overlap of the pieces.
    void Poster(int code, int pieces, DWORD posterFlags) {
        // a + 1 pages a side are joined into one area, less o for gaps and overlaps. At 720 dpi
        // with a = 1 and overlap only, d is 284 and e is 196, so o = 196 * 2 * 2 + 284 = 1068.
        // Both flag tests need their two bits set, and they share bit 8.
        const long long a = std::abs(pieces);
        const long long b = (posterFlags & 0x9) == 0x9 ? m_gap : 0;
        const bool overlap = (posterFlags & 0xA) == 0xA;
        const long long d = overlap ? DeviceDots(142, m_rx, Rounding::Down) : 0;
        const long long e = overlap ? DeviceDots(98, m_rx, Rounding::Down) : 0;
        const long long o = (a * b + e * (a + 1)) * 2 + a * d;
        if (FitInto(m_dw * (a + 1) - o, m_dh * (a + 1) - o)) {
            // The percentage applies to the resolution already fitted, so 100 percent fills the
            // poster exactly as without it.
            if (code == layout_codes::kPosterByPercent) SetBoth(Percent(m_area.effective[0], m_percent));
            PlainImage();
        }
    }
    void FitBindingCell(int bindingDots) {
        long long cw, ch;
        BindingCell(bindingDots, cw, ch);
        if (FitInto(cw, ch)) RoundedImage();
    }
    // Here the ratio is taken against the document's printable size, and the image is the whole
    // cell whatever the percentage.
    void BindingByPercent(int bindingDots) {
        long long cw, ch;
        BindingCell(bindingDots, cw, ch);
        int x, y;
        if (Scaled(cw, m_rx, m_sw, x) && Scaled(ch, m_ry, m_sh, y)) {
            SetBoth(std::min(Percent(x, m_percent), Percent(y, m_percent)));
            m_area.image[0] = static_cast<int>(cw);
            m_area.image[1] = static_cast<int>(ch);
        }
    }
    void Unscaled() {
        m_area.effective[0] = m_rx;
        m_area.effective[1] = m_ry;
        // A size of 0 x 0 stands for no rendered image.
        m_area.image[0] = m_area.image[1] = 0;
    }

    // The document page and its margins at the effective resolution.
    void ScaleDocument(int code) {
        PrintAreaRecord& area = m_area;
        // At the device resolution the measured values are copied as they are, trailing margins
        // included. Otherwise those would be recomputed from the image size, which Unscaled sets
        // to 0.
        if (area.effective[0] == m_rx && area.effective[1] == m_ry) {
            std::copy(area.document, area.document + 2, area.scaled);
            std::copy(area.documentMargins, area.documentMargins + 4, area.scaledMargins);
            return;
        }
        Scaled(area.document[0], area.effective[0], m_rx, area.scaled[0]);
        Scaled(area.document[1], area.effective[1], m_ry, area.scaled[1]);
        Rounded(area.documentMargins[kLeft], area.effective[0], m_rx, area.scaledMargins[kLeft]);
        Rounded(area.documentMargins[kTop], area.effective[1], m_ry, area.scaledMargins[kTop]);
        if (layout_codes::IsIn(layout_codes::kNoTrailingMargin, code)) {
            area.scaledMargins[kRight] = area.scaledMargins[kBottom] = 0;
        } else {
            // The trailing margins are what remains after the leading margin and the image, so
            // that the parts add up to the page. A page of 2100 with an image of 2000 and a left
            // margin of 60 leaves 40. Rounding can push the remainder below 0, hence the limit.
            area.scaledMargins[kRight] = std::max(0, area.scaled[0] - area.image[0] - area.scaledMargins[kLeft]);
            area.scaledMargins[kBottom] = std::max(0, area.scaled[1] - area.image[1] - area.scaledMargins[kTop]);
        }
    }

private:
    void SetBoth(int s) { m_area.effective[0] = m_area.effective[1] = s; }
    // The image at the effective resolution, rounded or not.
    void SetImage(bool rounded) {
        const auto divide = rounded ? Rounded : Scaled;
        // Worked out in locals so that width and height change together or not at all.
        int w = m_area.image[0], h = m_area.image[1];
        if (divide(m_sw, m_area.effective[0], m_rx, w) && divide(m_sh, m_area.effective[1], m_ry, h)) {
            m_area.image[0] = w;
            m_area.image[1] = h;
        }
    }
    void RoundedImage() { SetImage(true); }
    void PlainImage() { SetImage(false); }
    // min(rx * cw / sw, ry * ch / sh) into both axes of the resolution.
    bool FitInto(long long cw, long long ch) {
        int a, b;
        if (!Scaled(cw, m_rx, m_sw, a) || !Scaled(ch, m_ry, m_sh, b)) return false;
        SetBoth(std::min(a, b));
        return true;
    }
    // One cell: half of the page, or of its longer side for two pages.
    void Cells(int multiPage, long long& cw, long long& ch) const {
        // Two pages on an upright sheet lie sideways, so the cell's width comes from half the
        // sheet's height: 2800 x 4000 gives a cell of 2000 x 2800. Counts other than 2 get a
        // quarter of the page.
        if (multiPage == 2) {
            if (m_dw < m_dh) {
                cw = m_dh / 2;
                ch = m_dw;
            } else {
                cw = m_dw / 2;
                ch = m_dh;
            }
        } else {
            cw = m_dw / 2;
            ch = m_dh / 2;
        }
    }
    // The binding margin takes its share from the side the two pages of a
    // sheet are split along.
    void BindingCell(int bindingDots, long long& cw, long long& ch) const {
        // Unlike Cells, the cell is not turned: 2800 x 4000 with a binding of 100 dots gives 2800
        // x 1900.
        const long long m = DeviceDots(bindingDots, m_rx, Rounding::Down);
        if (m_dw >= m_dh) {
            cw = m_dw / 2 - m;
            ch = m_dh;
        } else {
            cw = m_dw;
            ch = m_dh / 2 - m;
        }
    }

    PrintAreaRecord& m_area;
    const int m_rx, m_ry, m_percent;
    const long long m_sw, m_sh, m_dw, m_dh, m_gap;
};

}  // namespace

// The document and output pages with their margins in device dots.
void CData::MeasurePrintArea(PrintAreaRecord& area, int rx, int ry) {
    // Works for sizes and margins alike, because both alternate horizontal and vertical values.
    auto toDots = [&](int* values, int count) {
        for (int k = 0; k < count; ++k) {
            const int r = k % 2 == 0 ? rx : ry;
            values[k] = static_cast<int>(DeviceDots(values[k], r, Rounding::Down));
        }
    };
    int r24 = 0;
    // The output page must be measured second: both calls write area.additions, and those of the
    // output page are to remain. The document's own difference is dropped.
    GetPaperDimensions(area.document, area.documentMargins, area.additions, &r24, 0);
    GetPaperDimensions(area.page, area.pageMargins, area.additions, &area.difference, 1);
    toDots(area.document, 2);
    toDots(area.documentMargins, 4);
    toDots(area.page, 2);
    toDots(area.pageMargins, 4);
    toDots(area.additions, 4);
    area.difference = static_cast<int>(DeviceDots(area.difference, rx, Rounding::Down));
}

// Computes the area from the record's current settings and writes only into area, so
// RecomputeResolution can run it twice and store one result.
void CData::ComputePrintArea(PrintAreaRecord& area) {
    int resolution[2];
    GetResolution(resolution);
    const int rx = resolution[0], ry = resolution[1];
    MeasurePrintArea(area, rx, ry);

    const int code = GetLayoutCode();
    AreaScaling scaling(area, rx, ry, GetScalePercent());
    // Loaded before the scaling so that a guarded division of 0 keeps the record's last resolution
    // and image size.
    GetEffectiveResolution(area.effective);
    area.image[0] = GetImageWidth();
    area.image[1] = GetImageHeight();
    switch (FamilyOfLayout(code)) {
        case AreaFamily::FitPage: scaling.FitPage(); break;
        case AreaFamily::FillPage: scaling.FillPage(); break;
        case AreaFamily::ByPercent: scaling.ByPercent(); break;
        case AreaFamily::FitCells: scaling.FitCells(GetMultiPageWord()); break;
        case AreaFamily::CellsByPercent: scaling.CellsByPercent(GetMultiPageWord()); break;
        case AreaFamily::Poster: scaling.Poster(code, GetMultiPageWord(), GetPosterFlags()); break;
        case AreaFamily::FitBindingCell: scaling.FitBindingCell(GetBindingMarginDots()); break;
        case AreaFamily::BindingByPercent: scaling.BindingByPercent(GetBindingMarginDots()); break;
        case AreaFamily::Unscaled: scaling.Unscaled(); break;
    }
    // Has to follow the switch, since it uses the effective resolution and image size set there.
    scaling.ScaleDocument(code);
}
