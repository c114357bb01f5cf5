// The sets of layout codes (CData::GetLayoutCode) that the print area, the
// render records and the application interface decide by. A code sums up
// the page layout (1 fit, 2 percentage), multi-page printing (4 pages per
// sheet, 8 poster), duplex (0x10, 0x20 booklet, 0x2000 with a duplex
// layout) and borderless printing (0x40 the whole page; 0x80 by the option
// word, with 0x100 to 0x1000 and 0x4000 telling how). The sets are written
// in one notation, in rising order, so that equal sets read alike.
#pragma once

#include <cstddef>

namespace layout_codes {

template <size_t N>
constexpr bool IsIn(const int (&codes)[N], int code) {
    for (int c : codes)
        if (c == code) return true;
    return false;
}

// How the print area scales the document page.
inline constexpr int kFitPage[] = {0x0,   0x1,   0x10,   0x11,   0x80,   0x180,  0x280,  0x480,
                                   0x580, 0x680, 0x880,  0x980,  0xA80,  0x1080, 0x1180, 0x1280,
                                   0x2010, 0x2011, 0x4040, 0x4380, 0x4780, 0x4B80, 0x5380};
inline constexpr int kFillPage[] = {0x40, 0x41, 0x48, 0x380, 0x381, 0x780, 0x781, 0xB80, 0xB81, 0x1380, 0x1381, 0x2050};
inline constexpr int kByPercent[] = {0x2, 0x12, 0x2012};
inline constexpr int kFitCells[] = {0x4, 0x5, 0x14, 0x15, 0x2014, 0x2015};
inline constexpr int kCellsByPercent[] = {0x6, 0x16, 0x2016};
inline constexpr int kPoster[] = {0x8, 0x9, 0xA};
inline constexpr int kPosterByPercent = 0xA;
inline constexpr int kFitBindingCell[] = {0x20, 0x21, 0x2020, 0x2021};
inline constexpr int kBindingByPercent[] = {0x22, 0x2022};
// The scaled page keeps no right and bottom margins.
inline constexpr int kNoTrailingMargin[] = {0x6, 0x16, 0x21, 0x22, 0x2016, 0x2021, 0x2022};
// The scale word is measured against the same page at 100 %.
inline constexpr int kScaleAgainstPlainPage[] = {0x4,  0x5,  0x8,  0x9,  0x14,   0x15,   0x18,
                                                 0x19, 0x20, 0x21, 0x2014, 0x2015, 0x2020, 0x2021};
// The paper's width grows by the borderless extension; the output paper
// grows both ways under kFillPage.
inline constexpr int kWidenedPaper[] = {0x280, 0x680, 0xA80, 0x1280, 0x4040, 0x4380, 0x4780, 0x4B80, 0x5380};

// The page grows by the borderless margins across (width) and along
// (length); the extension sets count only on a borderless-extension model.
inline constexpr int kWidthExpansion[] = {0x40,  0x41,  0x48,  0x280, 0x380, 0x381, 0x680,
                                          0x780, 0x781, 0xA80, 0xB80, 0xB81, 0x4040};
inline constexpr int kExtensionWidthExpansion[] = {0x1280, 0x1380, 0x1381, 0x4380, 0x4780, 0x4B80, 0x5380};
inline constexpr int kLengthExpansion[] = {0x40, 0x41, 0x48, 0x380, 0x381, 0x780, 0x781, 0x4040};
inline constexpr int kExtensionLengthExpansion[] = {0xB80, 0xB81, 0x1380, 0x1381};
// Without the extension the length shrinks by kShortening360 instead.
inline constexpr int kShortenedLength[] = {0xB80, 0x4B80};
inline constexpr int kShortening360 = 142;  // in 1/360 inch
inline constexpr int kBorderlessDuplexLayout = 0x2050;
// The whole page borderless on the roll-paper source.
inline constexpr int kBorderlessRoll = 0x4040;

// How a code grows the page; each caller measures the margins its own way.
// The job record counts kBorderlessDuplexLayout as growing both ways, the
// application interface does not.
struct Expansion {
    enum class Length { None, Margins, Shortened };
    bool width;
    Length length;
};

constexpr Expansion ExpansionOf(int code, bool extension, bool countDuplexLayout) {
    using Length = Expansion::Length;
    const bool duplexLayout = countDuplexLayout && code == kBorderlessDuplexLayout;
    Expansion e{IsIn(kWidthExpansion, code) || duplexLayout || (extension && IsIn(kExtensionWidthExpansion, code)), Length::None};
    if (IsIn(kLengthExpansion, code) || duplexLayout) e.length = Length::Margins;
    if (extension) {
        if (code == kBorderlessRoll) e.length = Length::None;
        if (IsIn(kExtensionLengthExpansion, code)) e.length = Length::Margins;
    } else if (IsIn(kShortenedLength, code)) {
        e.length = Length::Shortened;
    }
    return e;
}

// The job record: the model's own margins, the image length without the
// vertical expansion, the whole page of a borderless-extension model, the
// area block taken unchanged, and the side margins left out of the width
// of a free-size paper.
inline constexpr int kModelMargins[] = {0x40, 0x41, 0x48, 0x2050, 0x4040};
inline constexpr int kImageLengthExpansion[] = {0x380, 0x381, 0x780, 0x781, 0xB80, 0xB81, 0x1380, 0x1381};
inline constexpr int kExtensionWholePage[] = {0x40, 0x41, 0x4040};
inline constexpr int kExtensionPlainArea[] = {0x4040, 0x4380, 0x4780, 0x4B80, 0x5380};
inline constexpr int kSideMarginsOffWidth[] = {0x280, 0x680, 0xA80, 0x1280};
// The page block's kind on a borderless-extension model.
inline constexpr int kExtensionPageKind1[] = {0x480, 0x580, 0x680, 0x780, 0x781, 0x4780};
inline constexpr int kExtensionPageKind2[] = {0x980, 0xA80, 0xB80, 0xB81, 0x4B80};

}  // namespace layout_codes
