// The print resolution, the layout code and the print-area record.
#include <gtest/gtest.h>

#include <functional>

#include "tests/common/SettingsSupport.h"

namespace {

// The colour-only media of the print-rules model: print mode 1 at
// 540 x 540 dpi, print mode 5 without a resolution.
void ColorOnlyMode(CDevMode& r, int printModeId) {
    r.SetMediaId(20);
    r.SetPrintModeId(printModeId);
}

}  // namespace

TEST(Resolution, FromThePrintMode) {
    const struct {
        const char* what;
        int printModeId;
        short multiPage;
        int x, y;
    } cases[] = {
        {"a mode without a resolution prints at 360 dpi", 5, 1, 360, 360},
        {"540 dpi as the mode gives it", 1, 1, 540, 540},
        {"a poster halves 540 dpi", 1, -2, 270, 270},
        {"a poster of a mode without a resolution stays at 360 dpi", 5, -3, 360, 360},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Settings s = SettingsFor(kPrintRules, [&](CDevMode& r) {
            ColorOnlyMode(r, c.printModeId);
            r.SetMultiPageWord(c.multiPage);
        });
        s->RecomputeResolution();
        EXPECT_EQ(s.At<short>(90), c.x);
        EXPECT_EQ(s.At<short>(96), c.y);
        EXPECT_EQ(s.At<int>(784), c.x);
        EXPECT_EQ(s.At<int>(788), c.y);
    }
}

// The print mode's own resolution becomes both pairs; a poster halves
// only the public fields.
TEST(Resolution, PrintModeResolutionForAPoster) {
    Settings s = SettingsFor(kBase, [](CDevMode& r) {
        r.SetPrintModeId(2);  // 720 x 720
        r.SetMultiPageWord(-1);
    });
    s->ApplyPrintModeResolution();
    EXPECT_EQ(s.At<int>(784), 720);
    EXPECT_EQ(s.At<int>(800), 720);
    EXPECT_EQ(s.At<short>(90), 360);
    EXPECT_EQ(s.At<short>(96), 360);
}

TEST(Resolution, PercentageScaleIsClamped) {
    const struct {
        WORD set, stored;
    } cases[] = {{450, 400}, {5, 10}, {250, 250}};
    for (const auto& c : cases) {
        Settings s = SettingsFor(kBase, [&](CDevMode& r) {
            r.SetLayoutFlags(dmflags::layout::kOutputPaper | dmflags::layout::kPercentage);
            r.SetScalePercent(c.set);
        });
        s->RecomputeResolution();
        EXPECT_EQ(s.At<WORD>(892), c.stored) << c.set;
    }
}

TEST(LayoutCode, Bits) {
    const struct {
        const char* what;
        std::function<void(CDevMode&)> start;
        int code;
    } cases[] = {
        {"nothing", nullptr, 0},
        {"fit to the output paper", [](CDevMode& r) { r.SetLayoutFlags(dmflags::layout::kOutputPaper | dmflags::layout::kFitToPage); }, 1},
        {"percentage of the output paper", [](CDevMode& r) { r.SetLayoutFlags(dmflags::layout::kOutputPaper | dmflags::layout::kPercentage); }, 2},
        {"two pages per sheet", [](CDevMode& r) { r.SetMultiPageWord(2); }, 4},
        {"poster", [](CDevMode& r) { r.SetMultiPageWord(-2); }, 8},
        {"duplex",
         [](CDevMode& r) {
             r.SetDuplex(DMDUP_VERTICAL);
         },
         0x10},
        {"duplex with layout 4",
         [](CDevMode& r) {
             r.SetDuplex(DMDUP_VERTICAL);
             r.SetDuplexFlags(0x4);
         },
         0x2010},
        {"booklet",
         [](CDevMode& r) {
             r.SetDuplex(DMDUP_VERTICAL);
             r.SetDuplexFlags(0x1);
         },
         0x20},
        {"borderless by the option flags", [](CDevMode& r) { r.SetOptionFlags(4); }, 0x40},
        {"option word 468 bit 1", [](CDevMode& r) { r.SetOptionWord(1); }, 0x180},
        {"bit 256 keeps 0x100 off", [](CDevMode& r) { r.SetOptionWord(1 | 256); }, 0x80},
        {"bit 8 adds 0x200", [](CDevMode& r) { r.SetOptionWord(8); }, 0x380},
        {"word 472 bit 1",
         [](CDevMode& r) {
             r.SetOptionWord(1);
             r.SetSourceOptions(1);
         },
         0x580},
        {"word 472 bits 1 and 2",
         [](CDevMode& r) {
             r.SetOptionWord(1);
             r.SetSourceOptions(3);
         },
         0x980},
        {"word 472 bits 1 and 8",
         [](CDevMode& r) {
             r.SetOptionWord(1);
             r.SetSourceOptions(9);
         },
         0x1180},
    };
    for (const auto& c : cases) {
        Settings s = SettingsFor(kBase, c.start);
        EXPECT_EQ(s->GetLayoutCode(), c.code) << c.what;
    }
}

TEST(PaperSize, EntriesIn360thInch) {
    Settings s = SettingsFor(kBase);
    int size[2] = {};
    EXPECT_EQ(s->GetPaperSizeEntry(999, size, 0), 1);
    EXPECT_EQ(size[0], 2976) << "a paper nothing describes measures A4";
    EXPECT_EQ(size[1], 4209);
    s.Put<WORD>(776, 2);
    s.Put<int>(768, 400);
    s.Put<int>(772, 600);
    s->GetPaperSizeEntry(999, size, 0);
    EXPECT_EQ(size[0], 1440) << "or the free size, here 4 x 6 inches";
    EXPECT_EQ(size[1], 2160);
    s->GetPaperSizeEntry(256, size, 0);
    EXPECT_EQ(size[0], 1440) << "the user size is the free size";
    s.Put<WORD>(776, 1);
    s.Put<int>(768, 1000);
    s->GetPaperSizeEntry(256, size, 0);
    EXPECT_EQ(size[0], 1417) << "100 mm";
    s->GetPaperSizeEntry(1, size, 0);
    EXPECT_EQ(size[0], 3060);
    EXPECT_EQ(size[1], 3960);

    int width = 0, length = 0;
    s.Put<short>(78, 1);
    EXPECT_EQ(s->GetDefaultPaperDimensions(&width, &length), 1);
    EXPECT_EQ(width, 2159);
    EXPECT_EQ(length, 2794);
}

TEST(PaperSize, PosterLimits) {
    Settings s = SettingsFor(kBase, [](CDevMode& r) {
        r.SetPaperWidth(32767);
        r.SetPaperLength(32767);
    });
    EXPECT_EQ(s->GetPosterLimitForPaper(), -3) << "every real paper takes the largest poster";
    EXPECT_EQ(s->GetMaxPosterMode(), -3);
}

TEST(PrintArea, FitToASmallerOutputPaper) {
    Settings s = SettingsFor(kBase, [](CDevMode& r) {
        r.SetLayoutFlags(dmflags::layout::kOutputPaper | dmflags::layout::kFitToPage);  // fit: A4 onto A5
        r.SetOutputPaper(11);
    });
    s->RecomputeResolution();
    // A fitted document page has no margins: A4 whole, 2976 x 4209 dots,
    // onto A5 printable 2012 x 2890 (148 x 210 mm less 3 mm margins):
    // s = min(2012 * 360 / 2976, 360 * 2890 / 4209) = 243.
    EXPECT_EQ(s.At<int>(808), 2098);
    EXPECT_EQ(s.At<int>(812), 2976);
    EXPECT_EQ(s.At<int>(800), 243);
    EXPECT_EQ(s.At<int>(804), 243);
    EXPECT_EQ(s.At<int>(792), 2009) << "(2976 * 243 + 180) / 360";
    EXPECT_EQ(s.At<int>(796), 2841);
    EXPECT_EQ(s.At<int>(848), 2008) << "the document page at 243 dpi";
    EXPECT_EQ(s.At<int>(852), 2841);
    for (size_t at : {856, 860, 864, 868}) EXPECT_EQ(s.At<int>(at), 0) << at;
    EXPECT_EQ(s.At<WORD>(892), 68) << "243 / 360 in percent, rounded";
}

TEST(PrintArea, LayoutWithoutARuleKeepsThePrintResolution) {
    Settings s = SettingsFor(kBase, [](CDevMode& r) {
        r.SetMultiPageWord(-1);
        r.SetDuplex(DMDUP_VERTICAL);
        r.SetImageWidth(77);
    });
    ASSERT_EQ(s->GetLayoutCode(), 24);
    s->RecomputeResolution();
    EXPECT_EQ(s.At<int>(800), 360);
    EXPECT_EQ(s.At<int>(804), 360);
    EXPECT_EQ(s.At<int>(792), 0);
    EXPECT_EQ(s.At<int>(796), 0);
}

TEST(PrintArea, BindingMarginWidensTheMarginAtTheEdge) {
    Settings s = SettingsFor(kBase, [](CDevMode& r) {
        r.SetDuplex(DMDUP_HORIZONTAL);
        r.SetBindingEdgeWord(0);
        r.SetBindingMargin(100);  // 1 inch
    });
    EXPECT_EQ(s->GetBindingMarginDots(), 360);
    s->RecomputeResolution();
    EXPECT_EQ(s.At<int>(816), 360) << "left margin";
    EXPECT_EQ(s.At<int>(832), 317) << "what the binding margin added to it";
    EXPECT_EQ(s.At<int>(824), 43) << "right margin";
}

TEST(PrintArea, EqualMarginsAndBorderlessExtension) {
    Settings equal = SettingsFor(kBase, [](CDevMode& r) {
        r.SetDefaultSource(256);
        r.SetSourceTableIndex(2);
        r.SetPaperSize(5);
        r.SetPaperIndex(3);
        r.SetOutputPaper(5);
        r.SetPrintOptions(1);
    });
    equal->RecomputeResolution();
    EXPECT_EQ(equal.At<int>(820), 198) << "top grows to the 14 mm bottom";
    EXPECT_EQ(equal.At<int>(828), 198);

    Settings borderless = SettingsFor(kBase, [](CDevMode& r) { r.SetOptionFlags(4); });
    ASSERT_EQ(borderless->GetLayoutCode(), 0x40);
    borderless->RecomputeResolution();
    EXPECT_EQ(borderless.At<int>(808), 2976 + 86) << "the output page grows by the extensions";
    EXPECT_EQ(borderless.At<int>(812), 4209 + 86);
    for (size_t at : {816, 820, 824, 828}) EXPECT_EQ(borderless.At<int>(at), 0) << at;
}

// A document page of no printable size gives nothing to divide by: the
// effective resolution and the image size keep what the record held.
TEST(PrintArea, PaperOfZeroSizeKeepsTheScaling) {
    Settings s = SettingsFor(kBase, [](CDevMode& r) {
        r.SetOptionFlags(4);  // borderless: no margins either
        r.SetPaperSize(256);
        r.SetPaperIndex(5);
        const int effective[2] = {123, 123};
        r.SetEffectiveResolution(effective);
        r.SetImageWidth(77);
        r.SetImageHeight(88);
    });
    ASSERT_EQ(s.At<int>(768), 0);
    ASSERT_EQ(s->GetLayoutCode(), 0x40);
    s->RecomputeResolution();
    EXPECT_EQ(s.At<int>(800), 123);
    EXPECT_EQ(s.At<int>(804), 123);
    EXPECT_EQ(s.At<int>(792), 77);
    EXPECT_EQ(s.At<int>(796), 88);
    EXPECT_EQ(s.At<int>(848), 0) << "the document page is 0 x 0";
    EXPECT_EQ(s.At<WORD>(892), 34) << "123 / 360 in percent";
}

namespace {

// Starts of the print-area rows below, over the tests' own record: A4 (2976
// x 4209 dots at 360 dpi, 43 dots of margin all round) from the sheet
// feeder, 360 dpi, one page per sheet.
using AreaStart = std::function<void(CDevMode&)>;

AreaStart Layout(DWORD layout, short multiPage, WORD percent = 100) {
    return [=](CDevMode& r) {
        r.SetLayoutFlags(dmflags::LayoutWord{layout});
        r.SetMultiPageWord(multiPage);
        r.SetScalePercent(percent);
    };
}

AreaStart Both(AreaStart first, AreaStart second) {
    return [=](CDevMode& r) {
        first(r);
        second(r);
    };
}

void Duplex(CDevMode& r) { r.SetDuplex(DMDUP_VERTICAL); }

// A booklet with a binding margin of 1 inch: 360 dots.
void Booklet(CDevMode& r) {
    r.SetDuplex(DMDUP_VERTICAL);
    r.SetDuplexFlags(dmflags::duplex::kBooklet);
    r.SetBindingMargin(100);
}

// The free size in 0.1 mm as paper or output paper, from the rear feeder,
// which prints 329 mm wide.
AreaStart FreeSizeFromRear(int width, int length, bool asPaper, bool asOutput) {
    return [=](CDevMode& r) {
        r.SetDefaultSource(256);
        r.SetSourceTableIndex(2);
        r.SetUnit(1);
        const int size[2] = {width, length};
        r.SetFreeSize(size);
        if (asPaper) {
            r.SetPaperSize(256);
            r.SetPaperIndex(5);
        }
        if (asOutput) r.SetOutputPaper(256);
    };
}

// Output scaling (bit 1) fitted (bits 2 and 4) or by the percentage (bit 8).
constexpr DWORD kFitLayout = 0x7, kPercentLayout = 0x9;

struct AreaRow {
    const char* what;
    AreaStart start;
    int code;
    int effective;         // both axes
    int image[2];          // rendered image
    int scaled[2];         // document page at the effective resolution
    int scaledMargins[4];  // its margins
    int scale;             // the scale word
};

void RunAreaRows(const std::vector<AreaRow>& rows) {
    for (const AreaRow& row : rows) {
        SCOPED_TRACE(row.what);
        Settings s = SettingsFor(kBase, row.start);
        ASSERT_EQ(s->GetLayoutCode(), row.code);
        s->RecomputeResolution();
        EXPECT_EQ(s.At<int>(800), row.effective);
        EXPECT_EQ(s.At<int>(804), row.effective);
        EXPECT_EQ(s.At<int>(792), row.image[0]);
        EXPECT_EQ(s.At<int>(796), row.image[1]);
        EXPECT_EQ(s.At<int>(848), row.scaled[0]);
        EXPECT_EQ(s.At<int>(852), row.scaled[1]);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(s.At<int>(856 + 4 * k), row.scaledMargins[k]) << "margin " << k;
        EXPECT_EQ(s.At<WORD>(892), row.scale);
    }
}

}  // namespace

// Pages per sheet: a cell of the output page less the 20-dot gap. Unscaled
// (code 4) the document keeps its margins: 2890 x 4123 dots; fitted
// (code 5) it has none: 2976 x 4209. Two pages on the upright A4 sheet:
// cells of 2061 x 2890, four: 1445 x 2061.
// The scale word compares the effective resolution with that of the same
// page laid out at 100 % (layout bits 2 and 4 off, 8 on, which drops the
// document's margins), rounded.
TEST(PrintArea, PagesPerSheet) {
    RunAreaRows({
        // s = min(360 * 2041 / 2890, 360 * 2870 / 4123) = min(254, 250);
        // image (2890 * 250 + 180) / 360 = 2007, (4123 * 250 + 180) / 360 =
        // 2863; page 2976 * 250 / 360 = 2066, 4209 * 250 / 360 = 2922;
        // margins (43 * 250 + 180) / 360 = 30, then 2066 - 2007 - 30 = 29.
        // At 100 %: min(360 * 2041 / 2976, 360 * 2870 / 4209) = 245, and
        // (250 * 100 + 122) / 245 = 102.
        {"two pages (code 4)", Layout(0, 2), 4, 250, {2007, 2863}, {2066, 2922}, {30, 30, 29, 29}, 102},
        // min(360 * 1425 / 2890, 360 * 2041 / 4123) = min(177, 178); at 100 %
        // min(360 * 1425 / 2976, 360 * 2041 / 4209) = 172: (17700 + 86) / 172.
        {"four pages (code 4)", Layout(0, 4), 4, 177, {1421, 2027}, {1463, 2069}, {21, 21, 21, 21}, 103},
        {"two pages printed on both sides (code 20)", Both(Layout(0, 2), Duplex), 0x14, 250, {2007, 2863},
         {2066, 2922}, {30, 30, 29, 29}, 102},
        // min(360 * 2041 / 2976, 360 * 2870 / 4209) = 245; the page at 100 %
        // is code 6: min(360 * 2041 / 2890, 360 * 2870 / 4123) = 250, and
        // (245 * 100 + 125) / 250 = 98.
        {"two pages fitted (code 5)", Layout(kFitLayout, 2), 5, 245, {2025, 2864}, {2025, 2864}, {0, 0, 0, 0}, 98},
        {"two pages fitted on both sides (code 21)", Both(Layout(kFitLayout, 2), Duplex), 0x15, 245, {2025, 2864},
         {2025, 2864}, {0, 0, 0, 0}, 98},
    });
}

// Cells at a percentage: x = 360 * (cell width - 20) / 2890 and y = 360 *
// (cell height - 20) / 4123, each scaled by the percentage; the image is
// the cell less the gap and the scaled page keeps no right and bottom
// margins.
TEST(PrintArea, CellsByPercentage) {
    RunAreaRows({
        // x = 254, y = 250; at 50 %: (12700 + 50) / 100 = 127, 125.
        {"two pages at 50 % (code 6)", Layout(kPercentLayout, 2, 50), 6, 125, {2041, 2870}, {1033, 1461},
         {0, 0, 0, 0}, 50},
        // x = 177, y = 178; at 150 %: 266, 267.
        {"four pages at 150 % on both sides (code 22)", Both(Layout(kPercentLayout, 4, 150), Duplex), 0x16, 266,
         {1425, 2041}, {2198, 3109}, {0, 0, 0, 0}, 150},
    });
}

// A poster, a the size of the multi-page word: s = min((2890 (a + 1) - o) *
// 360 / 2890, 360 * (4123 (a + 1) - o) / 4123) with the overlap o = (a b +
// e (a + 1)) * 2 + a d: b the 20-dot gap under poster bits 1 and 8, d = 142
// and e = 98 under bits 2 and 8. The image is not rounded. The page at
// 100 % is the same poster: scale 100.
TEST(PrintArea, Poster) {
    RunAreaRows({
        // o = 0: min(5780 * 360 / 2890, 360 * 8246 / 4123) = 720; margins
        // (43 * 720 + 180) / 360 = 86.
        {"a = 1 (code 8)", Layout(0, -1), 8, 720, {5780, 8246}, {5952, 8418}, {86, 86, 86, 86}, 100},
        // o = 80: min(8590 * 360 / 2890, 360 * 12289 / 4123) = min(1070, 1073).
        {"a = 2 with the gap", Both(Layout(0, -2), [](CDevMode& r) { r.SetPosterFlags(0x9); }), 8, 1070,
         {8589, 12254}, {8845, 12510}, {128, 128, 128, 128}, 100},
        // o = (98 * 4) * 2 + 3 * 142 = 1210: min(10350 * 360 / 2890, ...) = 1289.
        {"a = 3 with the overlap", Both(Layout(0, -3), [](CDevMode& r) { r.SetPosterFlags(0xA); }), 8, 1289,
         {10347, 14762}, {10655, 15070}, {154, 154, 154, 154}, 100},
        // o = (20 + 98 * 2) * 2 + 142 = 574: min(5206 * 360 / 2890, ...) = 648.
        {"a = 1 with gap and overlap", Both(Layout(0, -1), [](CDevMode& r) { r.SetPosterFlags(0xB); }), 8, 648,
         {5202, 7421}, {5356, 7576}, {77, 77, 77, 78}, 100},
        // Onto A5, printable 2012 x 2890: min(4024 * 360 / 2890, 360 * 5780
        // / 4123) = min(501, 504); the document keeps its margins.
        {"a = 1 fitted to A5 (code 9)",
         Both(Layout(kFitLayout, -1), [](CDevMode& r) { r.SetOutputPaper(11); }), 9, 501, {4021, 5737}, {4141, 5857},
         {60, 60, 60, 60}, 100},
        // (720 * 75 + 50) / 100 = 540.
        {"a = 1 at 75 % (code 10)", Layout(kPercentLayout, -1, 75), 10, 540, {4335, 6184}, {4464, 6313},
         {65, 65, 64, 64}, 75},
    });
}

// A booklet page beside the binding margin m (360 dots): the sheet is
// split across its longer side and m is taken from the cell along the fold
// only, so an upright A4 sheet (2890 x 4123 printable) gives cells of 2890
// x (2061 - 360).
TEST(PrintArea, BindingCells) {
    RunAreaRows({
        // min(360 * 2890 / 2890, 360 * 1701 / 4123) = 148; at 100 % (code 34,
        // no document margins) min(349, 145) = 145: (14800 + 72) / 145 = 102.
        {"a booklet (code 32)", Booklet, 0x20, 148, {1188, 1695}, {1223, 1730}, {18, 18, 17, 17}, 102},
        // A sheet lying on its side, the free size 297 x 210 mm: 4209 x 2976
        // dots, printable 4123 x 2890, cells of (2061 - 360) x 2890:
        // min(360 * 1701 / 2890, 360 * 2890 / 4123) = min(211, 252).
        {"a booklet on a sheet lying on its side", Both(Booklet, FreeSizeFromRear(2970, 2100, false, true)), 0x20,
         211, {1694, 2417}, {1744, 2466}, {25, 25, 25, 24}, 103},
        // A document lying on its side (4123 x 2890 printable) on upright A4
        // with a margin of 0.09 inch, 32 dots: cells of 2890 x (2061 - 32),
        // min(360 * 2890 / 4123, 360 * 2029 / 2890) = min(252, 252); taken
        // from both sides it would be 360 * 2858 / 4123 = 249. At 100 %:
        // min(360 * 2890 / 4209, 360 * 2029 / 2976) = 245, (25200 + 122) / 245.
        {"a narrow binding margin",
         Both(Both(Booklet, FreeSizeFromRear(2970, 2100, true, false)), [](CDevMode& r) { r.SetBindingMargin(9); }),
         0x20, 252, {2886, 2023}, {2946, 2083}, {30, 30, 30, 30}, 103},
        // Fitted, no document margins: min(360 * 2890 / 2976, 360 * 1701 /
        // 4209) = min(349, 145).
        {"a booklet fitted (code 33)", Both(Booklet, Layout(kFitLayout, 1)), 0x21, 145, {1199, 1695}, {1198, 1695},
         {0, 0, 0, 0}, 100},
        // At 80 %: min((349 * 80 + 50) / 100, (145 * 80 + 50) / 100) =
        // min(279, 116); the image is the cell.
        {"a booklet at 80 % (code 34)", Both(Booklet, Layout(kPercentLayout, 1, 80)), 0x22, 116, {2890, 1701},
         {958, 1356}, {0, 0, 0, 0}, 80},
    });
}

// The print resolution scaled by the percentage, (360 * 73 + 50) / 100 =
// 263, the image rounded.
TEST(PrintArea, Percentage) {
    RunAreaRows({
        {"73 % (code 2)", Layout(kPercentLayout, 1, 73), 2, 263, {2174, 3075}, {2174, 3074}, {0, 0, 0, 0}, 73},
        {"73 % on both sides (code 18)", Both(Layout(kPercentLayout, 1, 73), Duplex), 0x12, 263, {2174, 3075},
         {2174, 3074}, {0, 0, 0, 0}, 73},
    });
}

namespace {

struct MarginRow {
    const char* what;
    const wchar_t* model;
    AreaStart start;
    int margins[4];   // of the output page, left, top, right, bottom
    int difference;   // right minus left before equalising
};

void RunMarginRows(const std::vector<MarginRow>& rows) {
    for (const MarginRow& row : rows) {
        SCOPED_TRACE(row.what);
        Settings s = SettingsFor(row.model, row.start);
        s->RecomputeResolution();
        ASSERT_EQ(s.At<int>(784), 360);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(s.At<int>(816 + 4 * k), row.margins[k]) << "margin " << k;
        EXPECT_EQ(s.At<int>(780), row.difference);
    }
}

// The free size of 300 x 200 mm (4252 x 2835 dots) as paper and output
// paper.
AreaStart WideFreeSize(short source, short sourceIndex) {
    return [=](CDevMode& r) {
        r.SetDefaultSource(source);
        r.SetSourceTableIndex(sourceIndex);
        r.SetUnit(1);
        const int size[2] = {3000, 2000};
        r.SetFreeSize(size);
        r.SetPaperSize(256);
        r.SetPaperIndex(5);
        r.SetOutputPaper(256);
    };
}

}  // namespace

// Nothing is printed beyond the source's widest printable width: the right
// margin grows to 4252 - 43 - widest.
TEST(PrintArea, WidestPrintableWidth) {
    RunMarginRows({
        {"the sheet feeder prints 8.5 inches: 3060 dots", kBase, WideFreeSize(7, 0), {43, 43, 1149, 43}, 1106},
        {"the rear feeder prints 329 mm", kBase, WideFreeSize(256, 2), {43, 43, 43, 43}, 0},
        // Roll 0 prints 10 inches, 3600 dots; roll 1 329 mm.
        {"a roll's width on the roll source", kRoll,
         Both(WideFreeSize(530, 4), [](CDevMode& r) { r.SetOptionWord(dmflags::option_word::kRollMode); }),
         {43, 43, 609, 43}, 566},
        {"the wider roll", kRoll,
         Both(WideFreeSize(530, 4),
              [](CDevMode& r) {
                  r.SetOptionWord(dmflags::option_word::kRollMode);
                  r.SetRollIndex(1);
              }),
         {43, 43, 43, 43}, 0},
        {"without the roll word bit the source's own width", kRoll, WideFreeSize(530, 4), {43, 43, 43, 43}, 0},
    });
    // Borderless from the sheet feeder: no margins, the widest width grows
    // by the paper's extensions (43 + 43), and the output page itself by
    // them both ways (code 64): 4338 x 2921, so its right margin is 4338 -
    // 3146 and the document's 4252 - 3146.
    Settings s = SettingsFor(
        kBase, Both(WideFreeSize(7, 0), [](CDevMode& r) { r.SetOptionFlags(dmflags::option::kBorderlessSource); }));
    ASSERT_EQ(s->GetLayoutCode(), 0x40);
    s->RecomputeResolution();
    EXPECT_EQ(s.At<int>(808), 4338);
    EXPECT_EQ(s.At<int>(812), 2921);
    const int expected[4] = {0, 0, 1192, 0};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(s.At<int>(816 + 4 * k), expected[k]) << "margin " << k;
    EXPECT_EQ(s.At<int>(780), 1192);
    // Filled: s = max(ceil(360 * 3146 / 3146), ceil(360 * 2921 / 2835)) = 371;
    // the scaled page 4252 * 371 / 360 = 4381 keeps 4381 - 3242 on the right.
    EXPECT_EQ(s.At<int>(800), 371);
    EXPECT_EQ(s.At<int>(792), 3242);
    EXPECT_EQ(s.At<int>(796), 2921);
    EXPECT_EQ(s.At<int>(864), 1139);
}

// Equal margins and the half turn. A4's alternate margins are 43, 43, 43,
// 198 (14 mm at the bottom); A5 is a paper of kind 3 in the print-options
// model, and in the margin-rules model, whose A5 has 43 at the top and 30
// at the bottom in its alternate set and whose A6 (kind 3) has 43 at the
// top and 42 at the bottom.
TEST(PrintArea, EqualAndTurnedMargins) {
    const wchar_t* printOptionsModel = L"QZDEMO-print-options.CFG";
    const wchar_t* marginRulesModel = L"QZDEMO-margin-rules.CFG";
    auto a5 = [](DWORD printOptions) {
        return [=](CDevMode& r) {
            r.SetPaperSize(11);
            r.SetPaperIndex(4);
            r.SetOutputPaper(11);
            r.SetPrintOptions(printOptions);
        };
    };
    auto a6 = [](DWORD printOptions) {
        return [=](CDevMode& r) {
            r.SetPaperSize(70);
            r.SetPaperIndex(5);
            r.SetOutputPaper(70);
            r.SetPrintOptions(printOptions);
        };
    };
    auto a4 = [](DWORD printOptions, DWORD optionFlags) {
        return [=](CDevMode& r) {
            r.SetPrintOptions(printOptions);
            r.SetOptionFlags(optionFlags);
        };
    };
    using namespace dmflags;
    constexpr DWORD kEqual = print_options::kEvenSides, kAlternate = print_options::kRotatedMargins;
    RunMarginRows({
        {"other papers: top and bottom both take the larger", kBase, a4(kEqual | kAlternate, 0), {43, 198, 43, 198}, 0},
        // Kind 3: a bottom of 42 or more adds its excess over 42 to the top
        // and stays (43 + 198 - 42); a smaller one takes the top's value.
        {"kind 3: the bottom's excess goes to the top, the bottom stays", printOptionsModel, a5(kEqual | kAlternate),
         {43, 199, 43, 198}, 0},
        {"kind 3: 43 all round adds 1 to the top", printOptionsModel, a5(kEqual), {43, 44, 43, 43}, 0},
        {"kind 3: a bottom below 42 takes the top's", marginRulesModel, a5(kEqual | kAlternate), {43, 43, 43, 43}, 0},
        {"kind 3: a bottom of 42 stays and adds nothing", marginRulesModel, a6(kEqual), {43, 43, 43, 42}, 0},
        {"kind 3 below 42 without equal margins", marginRulesModel, a5(kAlternate), {43, 43, 43, 30}, 0},
        {"kind 3 without equal margins", printOptionsModel, a5(kAlternate), {43, 43, 43, 198}, 0},
        {"the half turn swaps top and bottom", kBase, a4(kAlternate, option::kReversed), {43, 198, 43, 43}, 0},
        {"the output paper's own turn undoes it", kBase,
         a4(kAlternate, option::kReversed | option::kOutputPaperReversed), {43, 43, 43, 198}, 0},
    });
}
