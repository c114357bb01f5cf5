// Layout of the settings illustration over records of settings: (control,
// settings) -> rectangles. Expected values are worked out by hand in the
// comments, truncating at every division.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "preview/PreviewLayout.h"

namespace {

// A4 in 1/360 inch: 210 mm = 2976, 297 mm = 4209.
constexpr int kA4Width = 2976;
// Truncated like the width: 297 * 360 / 25.4 = 4209.4.
constexpr int kA4Length = 4209;

PreviewPaper A4() {
    PreviewPaper paper{};
    paper.found = true;
    paper.width = kA4Width;
    paper.length = kA4Length;
    return paper;
}

// A4 portrait on A4, no margins, one page per sheet at 100 %.
PreviewSettings Plain() {
    // Each case starts from a fresh copy, so what one case adjusts cannot reach the next.
    PreviewSettings s{};
    s.output = s.document = A4();
    s.samePaper = true;
    s.orientation = 1;
    s.multiPage = 1;
    s.scale = 100;
    s.metricUnits = true;
    // No paper source is chosen, which keeps the limit by sourceWidest out of the cases that do
    // not set an index.
    s.sourceIndex = -1;
    return s;
}

::testing::AssertionResult SameRect(const RECT& actual, const RECT& expected) {
    // The failure text carries both rectangles, since a bare EXPECT_TRUE on EqualRect would only
    // say that they differ.
    if (EqualRect(&actual, &expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "{" << actual.left << ", " << actual.top << ", " << actual.right << ", "
                                         << actual.bottom << "} instead of {" << expected.left << ", "
                                         << expected.top << ", " << expected.right << ", " << expected.bottom << "}";
}

constexpr RECT kControlArea{0, 0, 200, 150};

// Two controls of different proportions tell the rules for the two directions apart. In both, the
// left edge lies at a fifth of the width (40 of 200, 60 of 300) and the area spans three fifths of
// it (120, 180). The top follows the height alone, and the area ends up 2 pixels less high than
// wide.
TEST(PreviewLayout, SheetAreaOfAControl) {
    // 40 + 120 = 160, 150 / 6 - 2 = 23, 23 + 120 - 2 = 141.
    PreviewLayout layout;
    // A failed build has to end the test here, because the rectangles compared next would mean
    // nothing.
    ASSERT_TRUE(BuildPreviewLayout(Plain(), kControlArea, layout));
    EXPECT_TRUE(SameRect(layout.sheetArea, {40, 23, 160, 141}));
    // 300 x 240: left 60, right 240, top 38, bottom 38 + 180 - 2 = 216.
    ASSERT_TRUE(BuildPreviewLayout(Plain(), {0, 0, 300, 240}, layout));
    EXPECT_TRUE(SameRect(layout.sheetArea, {60, 38, 240, 216}));
}

// One case changes Plain() and states four rectangles from the outside in. An adjust of nullptr
// becomes an empty std::function, which the loop tests before calling.
struct SheetCase {
    const char* name;
    std::function<void(PreviewSettings&)> adjust;
    RECT sheet, printable, cell0, picture0;
};

// The rectangles nest: the printable area lies 1 pixel plus the scaled margins inside the sheet,
// the cell 1 pixel inside that, and the picture is fitted into the cell. For the plain portrait
// the left edge goes 58, 59, 60. Centring down the page uses the span of 120 and not the area's
// height of 118: the landscape sheet starts at 23 + (120 - 84) / 2 = 41.
TEST(PreviewLayout, SheetPrintableAreaCellAndPicture) {
    // Portrait A4: ratio 2976000 / 4209 = 707, width 120 * 707 / 1000 = 84,
    // centred at 40 + 18. Landscape: the same 84 as height, centred at 23 + 18.
    const SheetCase cases[] = {
        {"portrait spans the area's height", nullptr, {58, 23, 142, 141}, {59, 24, 141, 140}, {60, 25, 140, 139},
         {60, 25, 140, 139}},
        {"landscape spans the area's width", [](PreviewSettings& s) { s.orientation = 2; }, {40, 41, 160, 125},
         {41, 42, 159, 124}, {42, 43, 158, 123}, {42, 43, 158, 123}},
        // Binding 10 mm = 142 dots; 142 * 84 * 1000 / 2976 / 1000 = 4 pixels.
        {"left binding margin",
         [](PreviewSettings& s) {
             s.bindingLeft = true;
             s.bindingMargin = 100;
         },
         {58, 23, 142, 141}, {63, 24, 141, 140}, {64, 25, 140, 139}, {64, 25, 140, 139}},
        {"left binding margin on both sides",
         [](PreviewSettings& s) {
             s.bindingLeft = true;
             s.bindingMargin = 100;
             // Option 1 levels opposite margins to the larger one, so the 4 pixels of the binding
             // come off the right as well: 141 - 4 = 137.
             s.printOptions = 1;
         },
         {58, 23, 142, 141}, {63, 24, 137, 140}, {64, 25, 136, 139}, {64, 25, 136, 139}},
        // 1 inch: (100 * 360 + 127) / 254 = 142, (142 * 254 + 50) / 100 = 361,
        // 361 * 84 * 1000 / 2976 / 1000 = 10.
        {"binding margin in hundredths of an inch",
         [](PreviewSettings& s) {
             s.bindingLeft = true;
             s.bindingMargin = 100;
             // The value passes through the metric conversion before it is scaled by 2.54, so one
             // inch becomes 361 dots and not 360. The extra dot is lost again in the pixels: both
             // come to 10.
             s.metricUnits = false;
         },
         {58, 23, 142, 141}, {69, 24, 141, 140}, {70, 25, 140, 139}, {70, 25, 140, 139}},
        // Top binding: 142 * 118 * 1000 / 4209 / 1000 = 3.
        {"top binding margin",
         [](PreviewSettings& s) {
             s.bindingTop = true;
             s.bindingMargin = 100;
         },
         {58, 23, 142, 141}, {59, 27, 141, 140}, {60, 28, 140, 139}, {60, 28, 140, 139}},
        // 2-up: the printable paper turns (4209 x 2976), the sheet lies
        // across; cut at x = (41 + 159) / 2 = 100.
        {"two pages per sheet", [](PreviewSettings& s) { s.multiPage = 2; }, {40, 41, 160, 125}, {41, 42, 159, 124},
         {42, 43, 99, 123}, {42, 43, 99, 123}},
        // Fit at 50 %: the picture 40 x 57 centred in the 80 x 114 cell.
        {"fit at half size",
         [](PreviewSettings& s) {
             // The spare height is halved and taken off both sides: (114 - 57) / 2 = 28, so the
             // top is 25 + 28 = 53 and the bottom 139 - 28 = 111. Through the truncated half the
             // rectangle is 58 high, one more than the scaled picture.
             s.layoutFlags = 2;
             s.scale = 50;
         },
         {58, 23, 142, 141}, {59, 24, 141, 140}, {60, 25, 140, 139}, {80, 53, 120, 111}},
        // Facing pages bound at the top: height 120 * (2976000 / 2 / 4209 =
        // 353) / 1000 = 42, centred at 23 + 39. The cell 116 x 38 keeps the
        // document's shape: (116000 - 707 * 38) / 2000 = 44 off each side.
        {"booklet bound at the top",
         [](PreviewSettings& s) {
             // With duplexSheet set the sheet's ratio is taken from half the paper's length, which
             // is why this sheet is only 42 high where the plain landscape one has 84.
             s.duplexSheet = true;
             s.bindingTop = true;
         },
         {40, 62, 160, 104}, {41, 63, 159, 103}, {86, 64, 114, 102}, {86, 64, 114, 102}},
    };
    // Only the first page and the first cell are compared. Several pages on one sheet are cells
    // inside pages[0][0]; the further entries of pages belong to posters, which have a test of
    // their own.
    for (const SheetCase& c : cases) {
        SCOPED_TRACE(c.name);
        PreviewSettings s = Plain();
        if (c.adjust) c.adjust(s);
        PreviewLayout layout;
        ASSERT_TRUE(BuildPreviewLayout(s, kControlArea, layout));
        EXPECT_TRUE(SameRect(layout.pages[0][0], c.sheet));
        EXPECT_TRUE(SameRect(layout.printable[0][0], c.printable));
        EXPECT_TRUE(SameRect(layout.cells[0], c.cell0));
        EXPECT_TRUE(SameRect(layout.pictures[0], c.picture0));
    }
}

// Facing pages of a booklet bound at the left, right or top, on A4 whose
// margins are 100, 200, 300 and 500 (left, top, right, bottom) with a
// binding margin of 10 mm: b = (100 * 360 + 127) / 254 = 142 takes the top
// margin's place (the left one's for the top binding). Landscape turns the
// paper to 4209 x 2976 and its margins to 200, 300, 500, 100 first.
TEST(PreviewLayout, BookletSheetsInsetByTheirMarginsPerBindingEdge) {
    const struct {
        const char* name;
        char edge;  // l, r, t
        short orientation;
        // The printable edges are written as the sheet's edge and an inset that already includes
        // the 1 pixel of the outline.
        RECT sheet, printable;
    } cases[] = {
        // Portrait, left or right: width 120 * (4209000 / 2 / 2976 = 707) /
        // 1000 = 84 at 40 + 18; 84 x 118. sl = 100 * 84 * 1000 / 2976 /
        // 1000 = 2, st = 142 * 118 * 1000 / 4209 / 1000 = 3, sr = 300 ... =
        // 8, sb = 500 * 118 * 1000 / 4209 / 1000 = 14.
        // Left: insets st, sr, sb, sl = 3, 8, 14, 2, each 1 more.
        {"left, portrait", 'l', 1, {58, 23, 142, 141}, {58 + 4, 23 + 9, 142 - 15, 141 - 3}},
        // Right: sb, sr, st, sl = 14, 8, 3, 2.
        {"right, portrait", 'r', 1, {58, 23, 142, 141}, {58 + 15, 23 + 9, 142 - 4, 141 - 3}},
        // Landscape, left or right: width 120 * (2976000 / 2 / 4209 = 353) /
        // 1000 = 42 at 40 + 39; 42 x 118 on 4209 x 2976, margins 200, 142,
        // 500, 100: sl = 200 * 42 * 1000 / 4209 / 1000 = 1, st = 142 * 118 *
        // 1000 / 2976 / 1000 = 5, sr = 500 * 42 ... = 4, sb = 100 * 118 ... = 3.
        // Left: st, sl, sb, sr = 5, 1, 3, 4.
        {"left, landscape", 'l', 2, {79, 23, 121, 141}, {79 + 6, 23 + 2, 121 - 4, 141 - 5}},
        // Right: sb, sl, st, sr = 3, 1, 5, 4.
        {"right, landscape", 'r', 2, {79, 23, 121, 141}, {79 + 4, 23 + 2, 121 - 6, 141 - 5}},
        // Top, portrait: height 120 * 353 / 1000 = 42 at 23 + 39; 120 x 42,
        // margins 142, 200, 300, 500: sl = 142 * 120 * 1000 / 2976 / 1000 =
        // 5, st = 200 * 42 * 1000 / 4209 / 1000 = 1, sr = 12, sb = 4.
        // Insets st, sl, sb, sr = 1, 5, 4, 12.
        {"top, portrait", 't', 1, {40, 62, 160, 104}, {40 + 2, 62 + 6, 160 - 5, 104 - 13}},
        // Top, landscape: height 120 * 707 / 1000 = 84 at 23 + 18; 120 x 84
        // on 4209 x 2976, margins 142, 300, 500, 100: sl = 142 * 120 * 1000
        // / 4209 / 1000 = 4, st = 300 * 84 * 1000 / 2976 / 1000 = 8, sr =
        // 14, sb = 2. Insets sb, sl, st, sr = 2, 4, 8, 14.
        {"top, landscape", 't', 2, {40, 41, 160, 125}, {40 + 3, 41 + 5, 160 - 9, 125 - 15}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PreviewSettings s = Plain();
        // Four different margins give four different insets in each case, so two sides exchanged
        // by mistake cannot pass unnoticed.
        s.output.margins = {100, 200, 300, 500};
        s.orientation = c.orientation;
        s.duplexSheet = true;
        // Exactly one binding flag is set per case; the edge letter picks it.
        s.bindingLeft = c.edge == 'l';
        s.bindingRight = c.edge == 'r';
        s.bindingTop = c.edge == 't';
        s.bindingMargin = 100;
        PreviewLayout layout;
        ASSERT_TRUE(BuildPreviewLayout(s, kControlArea, layout));
        EXPECT_TRUE(SameRect(layout.pages[0][0], c.sheet));
        EXPECT_TRUE(SameRect(layout.printable[0][0], c.printable));
    }
}

// A booklet sheet that would leave the sheet area is moved back into it
// and clipped, in the direction the orientation gives (area {40, 23, 160,
// 141}, S = 120).
TEST(PreviewLayout, BookletSheetBeyondTheAreaIsMovedAndClipped) {
    const struct {
        const char* name;
        char edge;
        short orientation;
        int length;  // of the paper, 2976 wide
        RECT sheet;
    } cases[] = {
        // Landscape: 9000 x 2976 bound at the top: height 120 * (9000000 / 2
        // / 2976 = 1512) / 1000 = 181, top 23 + (120 - 181) / 2 = -7. The
        // top moves down by 30 to 23, the bottom with it to 204; that is
        // beyond 141: width 120 * (141000 / 204 = 691) / 1000 = 82 at
        // 40 + 19, bottom 141.
        {"landscape, above and below the area", 't', 2, 9000, {59, 23, 141, 141}},
        // 6480 x 2976: height 120 * (6480000 / 2 / 2976 = 1088) / 1000 =
        // 130, top 23 - 5 = 18 stays; bottom 148 is clipped to 141: width
        // 120 * (141000 / 148 = 952) / 1000 = 114 at 40 + 3.
        {"landscape, below the area", 't', 2, 6480, {43, 18, 157, 141}},
        // Portrait: 2976 x 10500 bound at the left: width 120 * (10500000 /
        // 2 / 2976 = 1764) / 1000 = 211, left 40 - 45 = -5. The left moves
        // right by 45 to 40, the right with it to 251; clipped to 160:
        // height 120 * (160000 / 251 = 637) / 1000 = 76 at 23 + 22.
        {"portrait, left and right of the area", 'l', 1, 10500, {40, 45, 160, 121}},
        // 2976 x 7470: width 120 * (7470000 / 2 / 2976 = 1255) / 1000 = 150,
        // left 40 - 15 = 25 stays; right 175 is clipped to 160: height
        // 120 * (160000 / 175 = 914) / 1000 = 109 at 23 + 5.
        {"portrait, right of the area", 'l', 1, 7470, {25, 28, 160, 137}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PreviewSettings s = Plain();
        // Only the length grows. Half of it over the width of 2976 is the ratio that pushes the
        // sheet out of the area.
        s.output.length = c.length;
        s.orientation = c.orientation;
        s.duplexSheet = true;
        s.bindingLeft = c.edge == 'l';
        s.bindingTop = c.edge == 't';
        PreviewLayout layout;
        ASSERT_TRUE(BuildPreviewLayout(s, kControlArea, layout));
        EXPECT_TRUE(SameRect(layout.pages[0][0], c.sheet));
    }
}

TEST(PreviewLayout, FourPagesPerSheetAreQuartersOfThePrintableArea) {
    PreviewSettings s = Plain();
    // The word is a code and not a count: 3 means four pages in two rows of two.
    s.multiPage = 3;
    PreviewLayout layout;
    ASSERT_TRUE(BuildPreviewLayout(s, kControlArea, layout));
    // Printable {59, 24, 141, 140}, midpoints x 100, y 82, each less 1.
    ASSERT_EQ(layout.cellCount, 4);
    // Cells are numbered row by row from the top left. Each gives up a pixel at the shared
    // midpoint, so neighbours end at 99 and start again at 101.
    EXPECT_TRUE(SameRect(layout.cells[0], {60, 25, 99, 81}));
    EXPECT_TRUE(SameRect(layout.cells[1], {101, 25, 140, 81}));
    EXPECT_TRUE(SameRect(layout.cells[2], {60, 83, 99, 139}));
    EXPECT_TRUE(SameRect(layout.cells[3], {101, 83, 140, 139}));
}

TEST(PreviewLayout, PosterTilesHaveTwoPixelGaps) {
    PreviewSettings s = Plain();
    // A negative word asks for a poster; -3 gives four sheets along each side.
    s.multiPage = -3;
    PreviewLayout layout;
    ASSERT_TRUE(BuildPreviewLayout(s, kControlArea, layout));
    ASSERT_EQ(layout.pagesPerSide, 4);
    // Sheet {58, 23, 142, 141}: steps 84 * 100 / 4 - 6 = 2094 and
    // 118 * 100 / 4 - 6 = 2944 hundredths.
    const LONG columns[4][2] = {{58, 78}, {80, 101}, {103, 124}, {126, 147}};
    // Each edge is truncated from a running sum in hundredths, with 2 whole pixels added per gap.
    // The second row starts at 23 + 29.44 + 2 = 54 and ends at 23 + 58.88 + 2 = 83. Tiles can
    // therefore differ by a pixel (29 and 30 high) while the gap stays at 2. The gaps come on top
    // of the sheet's size, so the last row ends at 146, past the sheet's 141.
    const LONG rows[4][2] = {{23, 52}, {54, 83}, {85, 115}, {117, 146}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            SCOPED_TRACE(testing::Message() << "page " << i << ", " << j);
            EXPECT_TRUE(SameRect(layout.pages[i][j], {columns[j][0], rows[i][0], columns[j][1], rows[i][1]}));
            // The first column has no left neighbour. The gap is also checked by itself, so that a
            // wrong one is reported as such and not just as a shifted rectangle.
            if (j > 0) {
                EXPECT_EQ(layout.pages[i][j].left - layout.pages[i][j - 1].right, 2);
            }
            if (i > 0) {
                EXPECT_EQ(layout.pages[i][j].top - layout.pages[i - 1][j].bottom, 2);
            }
            // Without margins the printable area is the tile less its 1 pixel outline on every
            // side.
            EXPECT_TRUE(SameRect(layout.printable[i][j], {columns[j][0] + 1, rows[i][0] + 1, columns[j][1] - 1,
                                                          rows[i][1] - 1}));
        }
    // The document spans the four printable widths (18 x 27 each): cell
    // {0, 0, 72, 108}; the picture 72 wide, 1414 * 72 / 1000 = 101 high,
    // centred 3 down.
    EXPECT_EQ(layout.cellCount, 1);
    // The cell starts at 0, 0 and not at the sheet, because it describes the document across all
    // tiles. It takes four times the first tile's 18 pixels; adding up the real widths, 18 + 19 +
    // 19 + 19, would give 75.
    EXPECT_TRUE(SameRect(layout.cells[0], {0, 0, 72, 108}));
    EXPECT_TRUE(SameRect(layout.pictures[0], {0, 3, 72, 104}));
    // Flag 8 leaves out the centring: the picture keeps its 72 x 101 but begins at the cell's
    // corner. As samePaper is still set, the scale stays at 100 %.
    s.layoutFlags = 8;
    ASSERT_TRUE(BuildPreviewLayout(s, kControlArea, layout));
    EXPECT_TRUE(SameRect(layout.pictures[0], {0, 0, 72, 101}));
}

// The code names the folded corner: 0 top left, 1 top right, 2 bottom left, 3 bottom right. The
// outline starts at one end of the fold, runs through the three whole corners to the other end,
// and closes with the fold's inner point. For code 0 that is from 10, 27 round to 17, 20 and then
// 17, 27.
TEST(PreviewLayout, PageOutlineFoldsTheCornerOfTheOrder) {
    // 50 x 70: corner max(5, 7) = 7.
    const RECT page{10, 20, 60, 90};
    const struct {
        int code;
        POINT points[6];
    } cases[] = {
        {0, {{10, 27}, {10, 90}, {60, 90}, {60, 20}, {17, 20}, {17, 27}}},
        {1, {{60, 27}, {60, 90}, {10, 90}, {10, 20}, {53, 20}, {53, 27}}},
        {2, {{17, 90}, {60, 90}, {60, 20}, {10, 20}, {10, 83}, {17, 83}}},
        {3, {{53, 90}, {10, 90}, {10, 20}, {60, 20}, {60, 83}, {53, 83}}},
    };
    for (const auto& c : cases) {
        POINT points[6];
        PageOutline(page, c.code, points);
        // Points are counted from 1 in the messages, while the arrays start at 0.
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(points[k].x, c.points[k].x) << "code " << c.code << ", point " << k + 1;
            EXPECT_EQ(points[k].y, c.points[k].y) << "code " << c.code << ", point " << k + 1;
        }
    }
}

// Read with the corners of PageOutline, the table has a simple pattern for words 1 and 2.
// Landscape exchanges top and bottom (0 with 2, 1 with 3), and mirroring moves the fold to the
// opposite corner (0 to 3, 2 to 1). Word 2 starts at the bottom left where word 1 starts at the
// top left. 3 and -3 give what 1 gives, and the words 0 and 7 give 0 in spite of mirroring or
// landscape.
TEST(PreviewLayout, PageOrderCodeByWordMirrorAndOrientation) {
    const struct {
        int word;
        bool mirrored;
        int orientation;
        int code;
    } cases[] = {
        {1, false, 1, 0}, {1, false, 2, 2}, {1, true, 1, 3},  {1, true, 2, 1},  {3, false, 1, 0},
        {-3, true, 2, 1}, {2, false, 1, 2}, {2, false, 2, 0}, {2, true, 1, 1},  {2, true, 2, 3},
        {0, true, 1, 0},  {7, false, 2, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageOrderCode(c.word, c.mirrored, c.orientation), c.code)
            << "word " << c.word << (c.mirrored ? ", mirrored" : "") << ", orientation " << c.orientation;
}

// Shared by the tests of the output paper and of the printable paper; sizes and margins are in
// 1/360 inch, before any scaling to pixels.
struct PaperCase {
    const char* name;
    std::function<void(PreviewSettings&)> adjust;
    PreviewSize size;
    PreviewMargins margins;
};

// Calls LayoutPaperRect alone, so these values show before they are scaled to pixels. Turning the
// paper moves each margin on by one side: left takes the top's 20, top the right's 30, right the
// bottom's 5 and bottom the left's 10. Mirroring is a half turn, which exchanges left with right
// and top with bottom.
TEST(PreviewLayout, OutputPaperSizeAndMargins) {
    const PaperCase cases[] = {
        {"model paper as it is", nullptr, {2976, 4209}, {10, 20, 30, 5}},
        {"landscape turns size and margins", [](PreviewSettings& s) { s.orientation = 2; }, {4209, 2976},
         {20, 30, 5, 10}},
        {"rotated margin record", [](PreviewSettings& s) { s.printOptions = 2; }, {2976, 4209}, {1, 2, 3, 4}},
        {"even margins", [](PreviewSettings& s) { s.printOptions = 1; }, {2976, 4209}, {30, 20, 30, 20}},
        {"even margins, shape 3, bottom below 42",
         [](PreviewSettings& s) {
             s.printOptions = 1;
             s.output.shape = 3;
         },
         {2976, 4209}, {30, 20, 30, 20}},
        {"even margins, shape 3, bottom of 50",
         [](PreviewSettings& s) {
             s.printOptions = 1;
             s.output.shape = 3;
             // Plain levelling would put 50 at both top and bottom. For shape 3 the bottom keeps
             // its 50 and the top becomes 28, which is 22 less.
             s.output.margins.bottom = 50;
         },
         {2976, 4209}, {30, 28, 30, 50}},
        {"mirrored", [](PreviewSettings& s) { s.mirrored = true; }, {2976, 4209}, {30, 5, 10, 20}},
        // 2-up keeps a portrait sheet only when it is wider than long.
        {"two pages per sheet turn a portrait A4", [](PreviewSettings& s) { s.multiPage = 2; }, {4209, 2976},
         {20, 30, 5, 10}},
        {"two pages per sheet keep a landscape A4",
         [](PreviewSettings& s) {
             // Landscape and two pages per sheet each turn the paper, and together they cancel
             // out: size and margins are again those of the record.
             s.multiPage = 2;
             s.orientation = 2;
         },
         {2976, 4209}, {10, 20, 30, 5}},
        // 100 x 150 mm: (1000 * 360 + 127) / 254 = 1417, 2126.
        {"user size in tenths of a millimetre",
         [](PreviewSettings& s) {
             // The conversion adds half the divisor first and so rounds to the nearest dot: 1500 *
             // 360 / 254 = 2125.98 becomes 2126, where plain truncation would give 2125. The
             // margins are already in dots and stay as they are.
             s.output.custom = true;
             s.customWidth = 1000;
             s.customLength = 1500;
         },
         {1417, 2126}, {10, 20, 30, 5}},
        {"user paper in tenths of a millimetre",
         [](PreviewSettings& s) {
             s.output.user = true;
             // With the user flag the size comes from the paper's own width and length, and
             // unitWord tells their unit: 1 for tenths of a millimetre. The next case leaves the
             // word alone and is read in hundredths of an inch.
             s.output.unitWord = 1;
             s.output.width = 1000;
             s.output.length = 1500;
         },
         {1417, 2126}, {10, 20, 30, 5}},
        // 4 x 6 in: (400 * 360 + 50) / 100 = 1440, 2160.
        {"user paper in hundredths of an inch",
         [](PreviewSettings& s) {
             s.output.user = true;
             s.output.width = 400;
             s.output.length = 600;
         },
         {1440, 2160}, {10, 20, 30, 5}},
        // Extension {30, 40, 50, 60}: ((30 + 50) * 360 + 127) / 254 = 113,
        // ((40 + 60) * 360 + 127) / 254 = 142.
        {"borderless across the width", [](PreviewSettings& s) { s.borderlessWide = true; }, {3089, 4209},
         {10, 20, 30, 5}},
        {"borderless all round", [](PreviewSettings& s) { s.borderlessAll = true; }, {3089, 4351},
         {10, 20, 30, 5}},
    };
    for (const PaperCase& c : cases) {
        SCOPED_TRACE(c.name);
        PreviewSettings s = Plain();
        s.output.margins = {10, 20, 30, 5};
        // These replace the normal margins only under print option 2; the values differ from the
        // others so that a wrong choice shows.
        s.output.rotatedMargins = {1, 2, 3, 4};
        // Opposite extensions are added before they are converted. Left and right give 80 and so
        // 113 dots; converted one by one they would give 43 + 71 = 114.
        s.output.sizeMargins = {30, 40, 50, 60};
        if (c.adjust) c.adjust(s);
        PreviewLayout layout{};
        LayoutPaperRect(s, layout);
        EXPECT_EQ(layout.outputSize.width, c.size.width);
        EXPECT_EQ(layout.outputSize.length, c.size.length);
        EXPECT_EQ(layout.outputMargins.left, c.margins.left);
        EXPECT_EQ(layout.outputMargins.top, c.margins.top);
        EXPECT_EQ(layout.outputMargins.right, c.margins.right);
        EXPECT_EQ(layout.outputMargins.bottom, c.margins.bottom);
    }
}

// Here borderless printing clears the margins of the sides it covers and leaves the size alone,
// whereas LayoutPaperRect enlarges the size and keeps the margins.
TEST(PreviewLayout, PrintableMarginsFollowBorderlessAndTheSourceWidth) {
    const PaperCase cases[] = {
        {"margins of the record", nullptr, {2976, 4209}, {50, 20, 60, 30}},
        {"borderless across the width", [](PreviewSettings& s) { s.borderlessWide = true; }, {2976, 4209},
         {0, 20, 0, 30}},
        {"borderless at top and bottom", [](PreviewSettings& s) { s.borderlessTopBottom = true; }, {2976, 4209},
         {50, 0, 60, 0}},
        // 2976 - 110 = 2866 printable, 866 more than the source prints.
        {"wider than the source prints",
         [](PreviewSettings& s) {
             s.sourceIndex = 1;
             // Source index 1 is matched by bit 2 of the paper's sources, not by bit 1. The excess
             // of 866 goes to the right margin alone, 60 + 866 = 926, which leaves 2976 - 50 - 926
             // = 2000, just what the source prints.
             s.output.sourceBits = 1u << 2;
             s.sourceWidest = 2000;
         },
         {2976, 4209}, {50, 20, 926, 30}},
        {"a source the paper does not allow",
         [](PreviewSettings& s) {
             s.sourceIndex = 1;
             // With only bit 4 set the chosen source does not fit this paper, so its width of 2000
             // limits nothing.
             s.output.sourceBits = 1u << 4;
             s.sourceWidest = 2000;
         },
         {2976, 4209}, {50, 20, 60, 30}},
        {"two pages per sheet turn the portrait paper", [](PreviewSettings& s) { s.multiPage = 2; }, {4209, 2976},
         {20, 60, 30, 50}},
        {"two pages per sheet leave landscape paper upright",
         [](PreviewSettings& s) {
             s.multiPage = 2;
             s.orientation = 2;
         },
         {2976, 4209}, {50, 20, 60, 30}},
        {"a word that does not occur leaves it unset", [](PreviewSettings& s) { s.multiPage = 0; }, {0, 0},
         {0, 0, 0, 0}},
        {"a poster beyond 4 x 4 leaves it unset", [](PreviewSettings& s) { s.multiPage = -4; }, {0, 0},
         {0, 0, 0, 0}},
    };
    for (const PaperCase& c : cases) {
        SCOPED_TRACE(c.name);
        PreviewSettings s = Plain();
        s.output.margins = {50, 20, 60, 30};
        if (c.adjust) c.adjust(s);
        // The zeros matter: for the words 0 and -4 LayoutPrintableRect writes no size or margins,
        // and the expected zeros are the ones set here.
        PreviewLayout layout{};
        LayoutPrintableRect(s, layout);
        EXPECT_EQ(layout.printableSize.width, c.size.width);
        EXPECT_EQ(layout.printableSize.length, c.size.length);
        EXPECT_EQ(layout.printableMargins.left, c.margins.left);
        EXPECT_EQ(layout.printableMargins.top, c.margins.top);
        EXPECT_EQ(layout.printableMargins.right, c.margins.right);
        EXPECT_EQ(layout.printableMargins.bottom, c.margins.bottom);
    }
}

// The document turns the same way as the output paper: left takes the old top, top the old right,
// right the old bottom and bottom the old left, so 10, 20, 30, 40 become 20, 30, 40, 10.
TEST(PreviewLayout, DocumentPaperStandsInTheOrientation) {
    PreviewSettings s = Plain();
    s.document.margins = {10, 20, 30, 40};
    s.orientation = 2;
    PreviewLayout layout{};
    LayoutSourcePaperRect(s, layout);
    EXPECT_EQ(layout.documentSize.width, kA4Length);
    EXPECT_EQ(layout.documentSize.length, kA4Width);
    EXPECT_EQ(layout.documentMargins.left, 20);
    EXPECT_EQ(layout.documentMargins.top, 30);
    EXPECT_EQ(layout.documentMargins.right, 40);
    EXPECT_EQ(layout.documentMargins.bottom, 10);
}

// The layout divides by paper, document and resolution values, so a zero among them has to end in
// a return of false and not in a division. Callers must look at the result before they use the
// layout.
TEST(PreviewLayout, NothingToLayOutWhenASizeIsZero) {
    const struct {
        const char* name;
        std::function<void(PreviewSettings&)> adjust;
        RECT control;
    } cases[] = {
        {"empty control", nullptr, {0, 0, 0, 150}},
        {"control of negative height", nullptr, {0, 0, 200, -5}},
        {"paper of zero size",
         [](PreviewSettings& s) {
             s.output.width = s.output.length = 0;
         },
         kControlArea},
        {"paper of zero width",
         [](PreviewSettings& s) { s.output.width = 0; }, kControlArea},
        {"user size of zero",
         [](PreviewSettings& s) {
             s.output.custom = true;
             s.customWidth = s.customLength = 0;
         },
         kControlArea},
        {"document of zero size on two pages per sheet",
         [](PreviewSettings& s) {
             s.multiPage = 2;
             // The document's size only comes into play once its shape has to be fitted into a
             // cell, so the output paper is left valid here and the document alone has to cause
             // the refusal.
             s.document.width = s.document.length = 0;
         },
         kControlArea},
        {"document of zero size on a poster",
         [](PreviewSettings& s) {
             s.multiPage = -1;
             s.document.width = s.document.length = 0;
         },
         kControlArea},
        {"document margins as wide as the document",
         [](PreviewSettings& s) {
             s.multiPage = 3;
             // Left and right margins add up to 1488 + 1488 = 2976, the whole width, so nothing
             // printable is left of the document although its size is not zero.
             s.document.margins = {kA4Width / 2, 0, kA4Width - kA4Width / 2, 0};
         },
         kControlArea},
        {"poster count beyond the table", [](PreviewSettings& s) { s.multiPage = -4; }, kControlArea},
        {"multi-page word that does not occur", [](PreviewSettings& s) { s.multiPage = 5; }, kControlArea},
        {"booklet of a zero paper",
         [](PreviewSettings& s) {
             s.duplexSheet = true;
             s.bindingLeft = true;
             s.output.length = 0;
         },
         kControlArea},
        {"scaled to a paper of zero resolution",
         [](PreviewSettings& s) {
             // Flag 8 on differing papers scales by the ratio of resolutions, and Plain() sets
             // none.
             s.layoutFlags = 8;
             s.samePaper = false;
         },
         kControlArea},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PreviewSettings s = Plain();
        if (c.adjust) c.adjust(s);
        PreviewLayout layout;
        EXPECT_FALSE(BuildPreviewLayout(s, c.control, layout));
    }
}

// The width's ratio of 25 decides here and not the height's 50, which would give 200 %. The
// enlarged picture is not clipped by the layout: it reaches 380, 481 in a control of 200 x 150.
TEST(PreviewLayout, ScaleToPaperTakesTheRatioOfThePages) {
    PreviewSettings s = Plain();
    s.layoutFlags = 8;
    // The ratio of the pages only counts when the papers differ; with samePaper set, flag 8 keeps
    // the plain scale, as the poster test shows.
    s.samePaper = false;
    s.scale = 100;
    // rx = (300 * 100 / 600) * 4000 / 8000 = 25, ry = (300 * 100 / 600) *
    // 6000 / 6000 = 50: r = 100 * 100 / 25 = 400 % of the picture.
    s.resolution = {600, 600};
    s.effectiveResolution = {300, 300};
    s.outputPage = {4000, 6000};
    s.documentPage = {8000, 6000};
    PreviewLayout layout;
    ASSERT_TRUE(BuildPreviewLayout(s, kControlArea, layout));
    // Cell {60, 25, 140, 139} (80 x 114): fitted to 80 x 113, centred back
    // to the whole cell (half of 1 pixel is 0), then 4 times that from the
    // cell's corner.
    EXPECT_TRUE(SameRect(layout.pictures[0], {60, 25, 60 + 320, 25 + 456}));
}

}  // namespace
