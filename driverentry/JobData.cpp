// The rendering module's small queries: page geometry or display names
// of a job, the borderless extension values, and the ink set.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "PrinterInterface.h"
#include "RenderBuilder.h"
#include "RenderRecords.h"
#include "base/Owners.h"
#include "settings/Data.h"
#include "settings/Units.h"

namespace {

constexpr int kNameChars = 260;

// The margin record is written straight into this struct by size, so the four ints and their order
// must stay as they are.
struct Rect {
    int left, top, right, bottom;
};

// A failed read counts as 0, so callers can't tell a missing field from a stored zero.
int Field(CData* s, int (CCfgDat::*get)(int, int*), int index) {
    int value = 0;
    return (s->*get)(index, &value) ? value : 0;
}
int UserField(CData* s, int (CUcf::*get)(int, int*), int index) {
    int value = 0;
    return (s->*get)(index, &value) ? value : 0;
}

// A failed read resets the rectangle, so a partly written record can't leak into the margins.
Rect MarginSet(CData* s, int index) {
    Rect r{};
    if (index < 0 || !s->GetMarginSetRecord(index, &r, sizeof r)) r = {};
    return r;
}

// The job data cuts model lengths (1/360 inch) to the dot below.
int TruncatedDots(int value, int resolution) {
    // For example, 125 at 600 dots per inch is 208.33 and becomes 208, while 42 gives exactly 70.
    return static_cast<int>(DeviceDots(value, resolution, Rounding::Down));
}

// A printer and a settings object for one call, released with it.
class CallSettings {
public:
    // Each failing step returns early and leaves the settings pointer null, which the entry points
    // test. The printer may be open even so, and is still released with the object.
    CallSettings(const DEVMODEW* devMode, const wchar_t* printerName) {
        if (devMode == nullptr || printerName == nullptr) return;
        HANDLE opened = nullptr;
        if (!OpenPrinterW(const_cast<wchar_t*>(printerName), &opened, nullptr)) return;
        m_printer.reset(opened);
        // The settings work on a copy of the driver's size: the caller's
        // record may be shorter, and is not changed.
        if (devMode->dmSize < offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) return;
        // The cap keeps a longer caller record from overrunning the buffer; a shorter one leaves
        // the tail at zero, because the array is cleared first.
        const size_t bytes = std::min<size_t>(static_cast<size_t>(devMode->dmSize) + devMode->dmDriverExtra, kDevModeSize);
        std::memcpy(m_record, devMode, bytes);
        m_pData = NewPrinterDataForCallerRecord(reinterpret_cast<DEVMODEW*>(m_record), m_printer.get(), printerName);
    }
    // The destructor body runs before the members are destroyed, so the settings go first and the
    // printer after them.
    ~CallSettings() { DeletePrinterData(m_pData); }
    // A copy would delete the same settings object a second time.
    CallSettings(const CallSettings&) = delete;
    CallSettings& operator=(const CallSettings&) = delete;
    CData* get() const { return m_pData; }
    bool HasPrinter() const { return static_cast<bool>(m_printer); }

private:
    // Outlives the settings, which use it.
    PrinterOwner m_printer;
    // The alignment lets the byte array be used as a DEVMODEW.
    alignas(8) BYTE m_record[kDevModeSize] = {};
    CData* m_pData = nullptr;
};

// The free size of the record in 1/360 inch by the unit word.
int FreeWidth360(CData* s) {
    // Here a clear bit 0x2 means metric, whereas the user paper's unit word below means metric by
    // a set bit 0x1.
    const int width = s->GetFreeWidth();
    return static_cast<int>(DotsFromPaperUnit(width, (s->GetUnit() & 0x2) == 0, Rounding::Down));
}

int UserWidth360(CData* s, int index) {
    int size[2] = {};
    s->GetUserPaperExtent(index, size, sizeof size);
    const bool metric = (UserField(s, &CUcf::GetUserPaperUnit, index) & 0x1) != 0;
    return static_cast<int>(DotsFromPaperUnit(size[0], metric, Rounding::Down));
}

// The record of a paper id the margin routine and the user-size test read.
struct PaperOf {
    bool builtIn = true;
    bool freeSize = false;
    int index = 0;
};

// Searches table A, then the user papers of table B. The custom id skips both, and an id found in
// neither is treated as custom as well. A custom size keeps builtIn true, so a caller that must
// tell it from a table paper has to look at freeSize too. Without a custom record the index stays
// 0.
PaperOf FindPaper(CData* s, int paperId) {
    PaperOf p;
    int index = 0;
    if (paperId != kCustomPaperId && s->GetPaperRecordA(0, paperId, &index)) {
        p.index = index;
        return p;
    }
    if (paperId != kCustomPaperId && s->GetPaperRecordB(0, paperId, &index)) {
        p.builtIn = false;
        p.index = index;
        return p;
    }
    p.freeSize = true;
    if (s->GetPaperRecordA(0, kCustomPaperId, &index)) p.index = index;
    return p;
}

struct GeometryInputs {
    DWORD optionWord = 0, printOptions = 0, optionFlags = 0, sourceOptions = 0, jobOptions = 0, layoutFlags = 0;
    // The output paper margins in the order left, top, right, bottom: 0 and 2 widen the width, 1
    // and 3 belong to the length.
    int e[4] = {};
    int source = 0;
};

// Fills rect[0] with the paper's plain margins and rect[1] with its rotated ones, in 1/360 inch.
// The steps build on each other: borderless sides are cleared, the source's width limit is
// applied, a roll takes over the rotated set, and two-sided printing evens out the result.
void MarginRoutine(CData* s, const GeometryInputs& in, Rect (&rect)[2]) {
    const int paperId = (s->GetLayoutFlags() & dmflags::layout::kOutputPaper) != 0 ? s->GetOutputPaper() : s->GetPaperSize();
    int sourceCount = 0;
    s->GetSourceRecordCount(&sourceCount);
    int source = 0;
    while (source < sourceCount && Field(s, &CCfgDat::GetSourceRecordId, source) != s->GetDefaultSource()) ++source;
    int w = Field(s, &CCfgDat::GetSourcePrintableWidth, source);
    // Without width margins the image extends past the paper on both sides, so the width limit
    // grows by the same amount.
    if ((in.optionWord & dmflags::option_word::kNoWidthMargins) != 0) w += in.e[0] + in.e[2];
    const bool roll = s->TestSourceFlagsA(source, cfgflags::source_a::kSpecialFeedB) != 0;

    const PaperOf paper = FindPaper(s, paperId);
    DWORD mask = 0;
    int kind = 0, length = 0;
    if (paper.builtIn) {
        rect[0] = MarginSet(s, Field(s, &CCfgDat::GetPaperMarginSet, paper.index));
        rect[1] = MarginSet(s, Field(s, &CCfgDat::GetPaperRotatedMarginSet, paper.index));
        mask = static_cast<DWORD>(Field(s, &CCfgDat::GetPaperSourceBits, paper.index));
        kind = Field(s, &CCfgDat::GetPaperRecordKind, paper.index);
        length = paper.freeSize ? FreeWidth360(s) : s->GetFreeWidth();
    } else {
        rect[0] = MarginSet(s, UserField(s, &CUcf::GetUserPaperMarginSet, paper.index));
        rect[1] = MarginSet(s, UserField(s, &CUcf::GetUserPaperRotatedMarginSet, paper.index));
        mask = static_cast<DWORD>(UserField(s, &CUcf::GetUserPaperSourceMask, paper.index));
        kind = UserField(s, &CUcf::GetUserPaperLandscape, paper.index);
        length = UserWidth360(s, paper.index);
    }
    for (Rect& r : rect) {
        // The borderless source clears all four sides, the two option-word bits one direction
        // each. This comes before the width limit, which may still give a cleared right side a
        // margin.
        if ((in.optionWord & dmflags::option_word::kNoLengthMargins) != 0 || (in.optionFlags & dmflags::option::kBorderlessSource) != 0) r.top = r.bottom = 0;
        if ((in.optionWord & dmflags::option_word::kNoWidthMargins) != 0 || (in.optionFlags & dmflags::option::kBorderlessSource) != 0) r.left = r.right = 0;
    }
    // The mask has two bits per source and the lower one is tested: source 3 reads bit 6, or 0x40.
    // The bound of 16 keeps the shift inside 32 bits.
    if (source < 16 && (mask & (1u << (2 * source))) != 0)
        for (Rect& r : rect) {
            // What the source cannot print is added to the right margin. With a length of 2976,
            // margins of 42 and 42 and a w of 2880, the rest is 2892, so the right margin grows by
            // 12 to 54.
            const int rest = length - r.left - r.right;
            if (rest > w) r.right += rest - w;
        }
    // Must follow the width limit, so that the copied set already carries it.
    if (roll) rect[0] = rect[1];
    const int duplex = s->GetDuplex();
    if ((in.printOptions & dmflags::print_options::kEvenSides) != 0 || ((duplex == 2 || duplex == 3) && s->TestDuplexFlags(dmflags::duplex::kBooklet))) {
        for (int i = 0; i < 2; ++i) {
            Rect& r = rect[i];
            // Both sides take the wider margin: left 42 and right 54 become 54 and 54.
            r.left = r.right = std::max(r.left, r.right);
            // With this flag DeviceMargins reads rect[1], so the lengthwise margins of rect[0] can
            // stay uneven.
            if (i == 0 && (in.printOptions & dmflags::print_options::kRotatedMargins) != 0) continue;
            // For this kind the bottom is at least 42, and any excess over 42 is added to the top:
            // top 42 with bottom 60 gives top 60 and bottom 60, while a bottom of 30 becomes 42
            // and leaves the top alone.
            if (kind == 3) {
                if (r.bottom < 42)
                    r.bottom = 42;
                else
                    r.top += r.bottom - 42;
            } else {
                r.top = r.bottom = std::max(r.top, r.bottom);
            }
        }
    }
}

// Returns 1 when the output paper is about as wide as a table paper that the current source takes,
// else 0. ImageOffsets asks this for user sizes only.
int UserSizeTest(CData* s, const GeometryInputs& in) {
    const PaperOf paper = FindPaper(s, s->GetOutputPaper());
    int w = 0;
    // Tested before builtIn, which is also true for a custom size.
    if (paper.freeSize) {
        w = FreeWidth360(s);
    } else if (paper.builtIn) {
        int size[2] = {};
        s->GetPaperRecordSize(paper.index, size, sizeof size);
        w = size[0];
    } else {
        w = UserWidth360(s, paper.index);
    }
    const int sides = in.e[0] + in.e[2];
    if ((in.optionWord & dmflags::option_word::kNoWidthMargins) != 0) w += sides;
    int count = 0;
    s->GetPaperRecordCount(&count);
    const int source = s->GetSourceTableIndex();
    const DWORD bit = source < 16 ? 1u << (2 * source) : 0;
    for (int i = 0; i < count; ++i) {
        // The custom record has no fixed width to compare with.
        if (Field(s, &CCfgDat::GetPaperRecordId, i) == kCustomPaperId || !s->TestPaperSourceBits(i, bit)) continue;
        int size[2] = {};
        s->GetPaperRecordSize(i, size, sizeof size);
        // A difference of exactly 42 still matches. With sides of 60 and no width margins, a paper
        // 2980 wide gives w = 3040; a record of 2976 gives 3036, which is 4 away and returns 1.
        if (std::abs(size[0] + sides - w) <= 42) return 1;
    }
    return 0;
}

// The settings the geometry reads; a layout without width or length
// margins counts as flags 0x42.
GeometryInputs ReadGeometryInputs(CData* s) {
    GeometryInputs in;
    in.optionWord = s->GetOptionWord();
    in.printOptions = s->GetPrintOptions();
    in.optionFlags = s->GetOptionFlags();
    in.sourceOptions = s->GetSourceOptions();
    in.jobOptions = s->GetJobOptions();
    in.layoutFlags = s->GetLayoutFlags();
    // The bits are added to this copy alone. ImageOffsets sees them, but MarginRoutine asks the
    // settings object directly and does not.
    if ((in.optionFlags & dmflags::option::kBorderlessSource) != 0 || (in.optionWord & dmflags::option_word::kNoWidthMargins) != 0) in.layoutFlags |= 0x42;
    s->GetOutputPaperMargins(in.e, sizeof in.e);
    in.source = s->GetSourceTableIndex();
    return in;
}

// The output page in 1/360 inch, its resolution and how it is turned.
struct PageGeometry {
    int xres = 0, yres = 0;
    int printableWidth = 0, printableLength = 0, pageWidth = 0, pageLength = 0;
    int orientation = 0;
    int multiPage = 0;
    bool rotated180 = false, mirrored = false, rollFeed = false;
};

// False for a resolution of none.
bool ReadPageGeometry(CData* s, const GeometryInputs& in, PageGeometry& g) {
    g.orientation = s->GetOrientation();
    // Takes the low 16 bits as a signed number.
    g.multiPage = static_cast<short>(s->GetMultiPageWord());
    g.rotated180 = s->IsPageRotated180() != 0;
    g.mirrored = s->TestInkOptions(dmflags::ink::kOption8) != 0;
    g.rollFeed = s->TestSourceFlagsA(in.source, cfgflags::source_a::kSpecialFeedB) != 0;
    int page[2] = {};
    s->GetOutputPageSize(page);
    IntRect a{}, b{};
    s->GetOutputMargins(&a);
    s->GetBindingAdditions(&b);
    int resolution[2] = {};
    s->GetResolution(resolution);
    g.xres = resolution[0];
    g.yres = resolution[1];
    // The resolutions divide below, so zero or less must end here; FillGeometry then leaves the
    // record as it was.
    if (g.xres <= 0 || g.yres <= 0) return false;

    // Caller values: summed and scaled wide, so that no value overflows.
    using Wide = long long;
    // The margins are taken off the page and the binding additions put back. A page of 4760 dots
    // at 600 per inch with margins of 100 on both sides and no binding leaves 4560 dots, which is
    // 2736.
    g.printableWidth = static_cast<int>(
        DotsFromDeviceDots(Wide{page[0]} + b.right - a.right - a.left + b.left, g.xres, Rounding::Down));
    g.printableLength = static_cast<int>(
        DotsFromDeviceDots(Wide{page[1]} + b.bottom - a.bottom - a.top + b.top, g.yres, Rounding::Down));
    g.pageWidth = static_cast<int>(DotsFromDeviceDots(page[0], g.xres, Rounding::Down));
    g.pageLength = static_cast<int>(DotsFromDeviceDots(page[1], g.yres, Rounding::Down));
    return true;
}

// The margins in device dots as the page lies in the printer: A and C
// across, B and D along.
Rect DeviceMargins(CData* s, const GeometryInputs& in, const PageGeometry& g) {
    Rect rects[2] = {};
    MarginRoutine(s, in, rects);
    // The flag chooses between the plain and the rotated set that MarginRoutine has prepared.
    const Rect& r = rects[(in.printOptions & dmflags::print_options::kRotatedMargins) != 0 ? 1 : 0];
    const bool duplexTurn = s->TestDuplexFlags(dmflags::duplex::kBooklet) != 0;
    const int o = g.orientation, multiPage = g.multiPage;
    const bool x = g.rotated180, m = g.mirrored;
    // The page lies turned when exactly one or neither reason holds in the right pairing:
    // orientation 1 needs two pages per sheet or a booklet, any other orientation needs the
    // absence of both.
    const bool turned = (o == 1 && (multiPage == 2 || duplexTurn)) || (o != 1 && multiPage != 2 && !duplexTurn);
    int marginA360 = 0, marginB360 = 0, marginC360 = 0, marginD360 = 0;  // in 1/360 inch
    // A turn by 180 degrees swaps both pairs, mirroring swaps just A and C. With both, A and C are
    // back in place and only B and D stay swapped.
    if (!turned) {
        if (!x && !m) marginA360 = r.left, marginB360 = r.top, marginC360 = r.right, marginD360 = r.bottom;
        if (!x && m) marginA360 = r.right, marginB360 = r.top, marginC360 = r.left, marginD360 = r.bottom;
        if (x && !m) marginA360 = r.right, marginB360 = r.bottom, marginC360 = r.left, marginD360 = r.top;
        if (x && m) marginA360 = r.left, marginB360 = r.bottom, marginC360 = r.right, marginD360 = r.top;
    } else {
        // The quarter turn moves each margin on by one side: left 10, top 20, right 30, bottom 40
        // give A 20, B 30, C 40, D 10.
        if (!x && !m) marginA360 = r.top, marginB360 = r.right, marginC360 = r.bottom, marginD360 = r.left;
        if (!x && m) marginA360 = r.bottom, marginB360 = r.right, marginC360 = r.top, marginD360 = r.left;
        if (x && !m) marginA360 = r.bottom, marginB360 = r.left, marginC360 = r.top, marginD360 = r.right;
        if (x && m) marginA360 = r.top, marginB360 = r.left, marginC360 = r.bottom, marginD360 = r.right;
    }
    // A and C lie across and use the horizontal resolution, B and D the vertical one. The
    // rectangle's left, top, right and bottom carry A to D in that order.
    return {TruncatedDots(marginA360, g.xres), TruncatedDots(marginB360, g.yres), TruncatedDots(marginC360, g.xres),
            TruncatedDots(marginD360, g.yres)};
}

// The five offsets of the image on the page: the roll feed's, the plain
// page's, or the borderless page's expansion.
void ImageOffsets(CData* s, const GeometryInputs& in, const PageGeometry& g, const Rect& margins, int (&offset)[5]) {
    // Writes just the slots that the page's case uses, so the caller must pass the array cleared.
    // A sheet page with all its margins gets no offset at all.
    const int xres = g.xres, yres = g.yres, o = g.orientation;
    const bool x = g.rotated180, m = g.mirrored;
    int bigX = TruncatedDots(g.pageWidth, xres), bigY = TruncatedDots(g.pageLength, yres);
    // A scaled layout builds the size from the printable area plus the device margins instead of
    // the whole page.
    if ((in.layoutFlags & dmflags::layout::kScaled) != 0) {
        bigX = TruncatedDots(g.printableWidth, xres) + margins.left + margins.right;
        bigY = TruncatedDots(g.printableLength, yres) + margins.top + margins.bottom;
    }
    const bool borderless = (in.optionWord & dmflags::option_word::kNoWidthMargins) != 0 || (in.optionFlags & dmflags::option::kBorderlessSource) != 0;
    if (!borderless && (in.optionWord & dmflags::option_word::kNoLengthMargins) == 0) {
        if (g.rollFeed) {
            const int w = Field(s, &CCfgDat::GetSourcePrintableWidth, in.source);
            if ((in.jobOptions & dmflags::job::kAcrossRoll) == 0) {
                if (o == 2) {
                    offset[0] = bigY;
                    offset[2] = w - bigX;
                    // The width left over goes to slot 2, or to slot 4 on a page turned by 180
                    // degrees. Mirroring swaps the two, so both flags together cancel out.
                    if (x) offset[2] = 0, offset[4] = w - bigX;
                    if (m) std::swap(offset[2], offset[4]);
                } else {
                    offset[0] = w;
                    offset[3] = w - bigX;
                    if (x) offset[3] = 0, offset[1] = w - bigX;
                }
            } else {
                if (o == 2) {
                    offset[0] = w;
                    offset[1] = w - bigY;
                    if (x) offset[1] = 0, offset[3] = w - bigY;
                    if (m) std::swap(offset[1], offset[3]);
                } else {
                    offset[0] = bigX;
                    offset[2] = w - bigY;
                    if (x) offset[2] = 0, offset[4] = w - bigY;
                }
            }
        }
    } else if (!borderless) {
        // Length margins are off but the width margins remain, so no sideways shift is needed and
        // slot 0 alone is set.
        offset[0] = o == 2 ? bigY : bigX;
    } else {
        offset[0] = o == 2 ? bigY : bigX;
        // Papers that are not user sizes count as matched; a user size without a match gets the
        // fixed shift of 42 below.
        const int u = IsUserSizePaperId(s, s->GetPaperSize()) ? UserSizeTest(s, in) : 1;
        const int e0 = in.e[0], e1 = in.e[1], e2 = in.e[2], e3 = in.e[3];
        // Half of the added width, negative so that the extension is shared between both sides: 30
        // and 30 give -30, which is -50 dots at 600 per inch.
        const int h0 = -((e0 + e2) / 2);
        const bool layout = (in.layoutFlags & dmflags::layout::kScaled) != 0;
        const bool flag100 = (in.optionWord & 0x100) != 0;
        const bool special = (in.optionFlags & dmflags::option::kBorderlessSource) == 0 && flag100;
        // Orientation 1 keeps the widthwise shifts in slots 1 and 3 and the lengthwise ones in 2
        // and 4; the other branch has the pairs the other way round.
        if (o == 1) {
            if (layout || flag100) offset[0] -= TruncatedDots(e0 + e2, xres);
            offset[3] = u == 0 ? TruncatedDots(42, xres) : (layout ? TruncatedDots(h0, xres) : 0);
            if (special) {
                offset[2] = offset[4] = (in.sourceOptions & 0x2) != 0 ? -TruncatedDots(e0, yres) : 0;
            } else {
                offset[2] = -TruncatedDots(e1, yres);
                offset[4] = -TruncatedDots(e3, yres);
            }
            offset[1] = TruncatedDots(h0, xres);
        } else {
            if ((in.optionWord & dmflags::option_word::kNoLengthMargins) == 0 || !flag100) offset[0] -= TruncatedDots(e1 + e3, xres);
            if (special) {
                offset[1] = offset[3] = (in.sourceOptions & 0x2) != 0 ? -TruncatedDots(e0, yres) : 0;
            } else {
                offset[1] = -TruncatedDots(e1, yres);
                offset[3] = -TruncatedDots(e3, yres);
            }
            offset[2] = u == 0 ? TruncatedDots(42, xres) : TruncatedDots(h0, xres);
            offset[4] = TruncatedDots(h0, xres);
        }
    }
}

// The layout kind, the adjustment flag and the output paper.
void FillLayoutWords(CData* s, const GeometryInputs& in, bool rollFeed, JobDataRecord* record) {
    DWORD layoutKind = 0;
    // The kind is 0 with length margins, otherwise 2, or 3 with bit 0x100. The roll feed then sets
    // bit 2, which turns 0 into 2 and leaves 2 and 3 unchanged.
    if ((in.optionWord & dmflags::option_word::kNoLengthMargins) != 0) layoutKind = (in.optionWord & 0x100) != 0 ? 3 : 2;
    if (rollFeed) layoutKind |= 2;
    record->layoutKind = layoutKind;

    DWORD adjust = 0;
    if (s->TestModelFeatures(cfgflags::model_features::kNoWatermarks) || (in.optionWord & (dmflags::option_word::kNoLengthMargins | dmflags::option_word::kNoWidthMargins)) != 0 || (in.optionFlags & dmflags::option::kBorderlessSource) != 0 ||
        s->TestSourceFlagsA(in.source, 0x10000))
        adjust = 1;
    // A second, independent reason for the flag: two-sided printing that the model supports, is
    // switched on and is in state 3.
    if ((s->IsDuplexKindSupported(2) || s->IsDuplexKindSupported(3)) && s->IsDuplexOn() && s->GetDuplexState() == 3)
        adjust = 1;
    record->adjust = adjust;
    record->paperId = static_cast<WORD>(s->GetOutputPaper());
}

// The order matters: the page geometry needs the inputs, the device margins need both, and the
// offsets need the margins in dots.
void FillGeometry(CData* s, JobDataRecord* record) {
    const GeometryInputs in = ReadGeometryInputs(s);
    PageGeometry g;
    if (!ReadPageGeometry(s, in, g)) return;
    const Rect margins = DeviceMargins(s, in, g);
    record->margins[0] = margins.left;
    record->margins[1] = margins.top;
    record->margins[2] = margins.right;
    record->margins[3] = margins.bottom;
    // Cleared because ImageOffsets skips the slots its case doesn't use.
    int offset[5] = {};
    ImageOffsets(s, in, g, margins, offset);
    std::memcpy(record->offsets, offset, sizeof offset);
    FillLayoutWords(s, in, g.rollFeed, record);
}

// The whole buffer is copied, so out must hold kNameChars characters and gets zeros after the
// text. When the string is missing, out keeps what it had.
void LoadName(HMODULE module, UINT id, wchar_t* out) {
    wchar_t text[kNameChars] = {};
    if (LoadStringW(module, id, text, kNameChars) > 0) std::memcpy(out, text, sizeof text);
}

void FillNames(CData* s, JobDataRecord* record) {
    wchar_t path[MAX_PATH] = {};
    if (!s->FlnxGetPath(path, MAX_PATH)) return;
    // Loaded as data, the module runs no code and serves only its string resources; the owner
    // frees it on every return.
    const ModuleOwner library(LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE));
    if (!library) return;
    const HMODULE module = library.get();
    LoadName(module, 1500 + Field(s, &CCfgDat::GetSourceNameNumber, s->GetSourceTableIndex()), record->sourceName);
    const int media = s->FindMediaTypeIndexById(s->GetMediaId());
    const int u = Field(s, &CCfgDat::GetMediaNameNumber, media);
    // Media numbers map to two ranges of string ids: 5 gives 1105, while 100 gives 4800.
    LoadName(module, static_cast<UINT>(u >= 100 ? u + 4700 : u + 1100), record->mediaName);
    const int paper = static_cast<WORD>(s->GetOutputPaper());
    int index = 0;
    // Below the first user id the paper id is itself the string id. User papers have no string in
    // the module and take their name from table B.
    if (paper < kFirstUserId) {
        LoadName(module, static_cast<UINT>(paper), record->paperName);
    } else if (s->GetPaperRecordB(0, paper, &index)) {
        wchar_t name[kNameChars] = {};
        if (s->GetUserPaperName(index, name, kNameChars)) {
            // Ends the name inside the buffer before all of it is copied.
            name[kNameChars - 1] = 0;
            std::memcpy(record->paperName, name, sizeof name);
        }
    }
}

}  // namespace

// Returns 1 on every path, so the caller can't tell failure from the result; a failed call leaves
// the record unchanged. The record's kind is an input and must be set beforehand: 1 asks for the
// geometry, 2 for the names.
extern "C" int WINAPI DRVUIGetJobDataEx2(const DEVMODEW* devMode, JobDataRecord* record, const wchar_t* printerName) {
    if (record == nullptr) return 1;
    const DWORD kind = record->kind;
    if (kind != 1 && kind != 2) return 1;
    CallSettings settings(devMode, printerName);
    if (settings.get() == nullptr) return 1;
    if (kind == 1)
        FillGeometry(settings.get(), record);
    else
        FillNames(settings.get(), record);
    return 1;
}

extern "C" int WINAPI DRVUIGetUIData2(const DEVMODEW* devMode, UIDataRecord* record, void*, const wchar_t* printerName) {
    if (record == nullptr) return 1;
    CallSettings settings(devMode, printerName);
    CData* s = settings.get();
    if (s == nullptr) return 1;
    int e[4] = {};
    s->GetOutputPaperMargins(e, sizeof e);
    // The extension counts only when both margin directions are off and neither source option 0x2
    // nor option bit 0x100 is set. Margins of 30, 20, 30, 25 then give top 20 and bottom 25,
    // passed on without conversion to dots; otherwise both are 0.
    const bool extended = s->TestOptionWord(dmflags::option_word::kNoLengthMargins) && s->TestOptionWord(dmflags::option_word::kNoWidthMargins) && !s->TestSourceOptions(0x2) &&
                          !s->TestOptionWord(0x100);
    record->unknown0 = 0;
    record->extensionTop = extended ? e[1] : 0;
    record->unknown8 = 0;
    record->extensionBottom = extended ? e[3] : 0;
    record->unknown16 = 0;
    std::memset(record->unknown20, 0, sizeof record->unknown20);
    record->unknown40 = 0;
    return 1;
}

// Clears kInkSetBytes bytes, which the caller's buffer must hold, and only once the settings could
// be made. Otherwise the buffer is left alone, and the answer is 1 in both cases.
extern "C" int WINAPI DRVUIGetInkSet(const DEVMODEW* devMode, BYTE* record, const wchar_t* printerName) {
    CallSettings settings(devMode, printerName);
    if (settings.get() != nullptr && record != nullptr) std::memset(record, 0, kInkSetBytes);
    return 1;
}
