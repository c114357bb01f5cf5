// The poster dialog's picture: the square area, the page, the sheets and
// the document's part on each, in the control's pixels, for controls, output
// papers and documents of several shapes, each number worked out by hand.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>

#include "LayoutSheetSupport.h"
#include "pages/LayoutDialogs.h"
#include "preview/PreviewLayout.h"
#include "settings/Data.h"

namespace {

struct Box {
    LONG left, top, right, bottom;
    bool operator==(const Box&) const = default;
};
Box BoxOf(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }
std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "{" << b.left << ", " << b.top << ", " << b.right << ", " << b.bottom << "}";
}

}  // namespace

TEST(PosterDialog, PictureRectanglesOfControlSheetAndDocument) {
    const struct {
        const char* name;
        int width, height;      // the control's client area
        short output;           // the sheet: output paper (256: the free size, in 0.01 inch)
        int freeWidth, freeLength;
        short document, documentIndex;
        short orientation, multiPage;
        int sheetW, sheetH, documentW, documentH;  // the illustration's sizes (1/360 inch)
        Box area, page, first, last, firstImage, lastImage;
    } rows[] = {
        // A tall control: the page is the area's height less 10 and as wide
        // as the A4 ratio gives (2976000 / 4209 = 707; 707 x 170 / 1000 =
        // 120); each quarter is a little taller than the A4 document, whose
        // parts are inset at top and bottom.
        {"tall control, A4 on A4, 2 x 2", 180, 200, 9, 0, 0, 9, 0, DMORIENT_PORTRAIT, -1,
         2976, 4209, 2976, 4209,
         {0, 10, 180, 190}, {32, 17, 152, 187}, {32, 17, 87, 97}, {92, 102, 147, 182}, {32, 18, 87, 96},
         {92, 103, 147, 181}},
        // The page's width keeps the ratio's three decimals: 3060000 / 3960
        // = 772; 772 x 110 / 1000 = 84.
        {"narrow control, A4 on Letter, 2 x 2", 120, 140, 1, 0, 0, 9, 0, DMORIENT_PORTRAIT, -1,
         3060, 3960, 2976, 4209,
         {0, 10, 120, 130}, {20, 17, 104, 127}, {20, 17, 57, 67}, {62, 72, 99, 122}, {20, 17, 57, 67},
         {62, 72, 99, 122}},
        // A wide control, a landscape sheet: the page is the full width
        // (140) and 2976000 / 4209 x 140 / 1000 = 98 high; Letter is squarer
        // than the sheets, so its parts are inset at left and right.
        {"wide control, Letter on landscape A4, 3 x 3", 200, 150, 9, 0, 0, 1, 1, DMORIENT_LANDSCAPE, -2,
         4209, 2976, 3960, 3060,
         {25, 0, 175, 150}, {32, 28, 172, 126}, {32, 28, 73, 55}, {125, 93, 167, 121}, {35, 28, 70, 55},
         {128, 93, 164, 121}},
        // The same for the page's height.
        {"low control, landscape A4 on landscape Letter, 3 x 3", 200, 120, 1, 0, 0, 9, 0, DMORIENT_LANDSCAPE, -2,
         3960, 3060, 4209, 2976,
         {40, 0, 160, 120}, {47, 20, 157, 104}, {47, 20, 78, 43}, {120, 76, 152, 99}, {47, 20, 78, 43},
         {120, 76, 152, 99}},
        {"square control, landscape A4 on landscape 4 x 6 in, 3 x 3", 160, 160, 130, 0, 0, 9, 0, DMORIENT_LANDSCAPE, -2,
         2160, 1440, 4209, 2976,
         {0, 0, 160, 160}, {7, 33, 157, 132}, {7, 33, 52, 61}, {107, 99, 152, 127}, {9, 33, 50, 61},
         {109, 99, 150, 127}},
        // Sheets more than three times as wide as high, or as high as wide,
        // are drawn at three to one.
        {"a free size of 30 x 8 in drawn at 3 : 1", 180, 180, 256, 3000, 800, 9, 0, DMORIENT_PORTRAIT, -1,
         10800, 2880, 2976, 4209,
         {0, 0, 180, 180}, {7, 64, 177, 120}, {7, 64, 87, 87}, {92, 92, 172, 115}, {38, 64, 56, 87},
         {123, 92, 141, 115}},
        {"a free size of 8 x 30 in drawn at 1 : 3", 180, 180, 256, 800, 3000, 9, 0, DMORIENT_PORTRAIT, -1,
         2880, 10800, 2976, 4209,
         {0, 0, 180, 180}, {64, 7, 120, 177}, {64, 7, 87, 87}, {92, 92, 115, 172}, {64, 30, 87, 64},
         {92, 115, 115, 149}},
        // A control too small for 4 x 4 sheets: every sheet keeps one pixel.
        {"tiny control, 4 x 4", 24, 24, 9, 0, 0, 9, 0, DMORIENT_PORTRAIT, -3,
         2976, 4209, 2976, 4209,
         {0, 0, 24, 24}, {10, 7, 19, 21}, {10, 7, 11, 8}, {16, 17, 17, 18}, {10, 7, 11, 8}, {16, 17, 17, 18}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Settings settings = SettingsFor(kLayoutModel, [&](CDevMode& d) {
            d.SetMultiPageWord(r.multiPage);
            d.SetOrientation(r.orientation);
            d.SetPaperSize(r.document);
            d.SetPaperIndex(r.documentIndex);
            d.SetOutputPaper(r.output);
            if (r.output == 256) {
                d.SetFreeWidth(r.freeWidth);
                d.SetFreeLength(r.freeLength);
            }
        });
        CData& data = *settings.data;
        ASSERT_EQ(data.GetOutputPaper(), r.output);
        ASSERT_EQ(data.GetPaperSize(), r.document);
        PreviewLayout sizes{};
        LayoutPaperRect(data, r.output, sizes);
        LayoutSourcePaperRect(data, r.document, sizes);
        ASSERT_EQ(sizes.outputSize.width, r.sheetW);
        ASSERT_EQ(sizes.outputSize.length, r.sheetH);
        ASSERT_EQ(sizes.documentSize.width, r.documentW);
        ASSERT_EQ(sizes.documentSize.length, r.documentH);

        PosterLayout l{};
        ASSERT_TRUE(BuildPosterLayout(data, RECT{0, 0, r.width, r.height}, l));
        EXPECT_EQ(BoxOf(l.area), r.area);
        EXPECT_EQ(BoxOf(l.page), r.page);
        EXPECT_EQ(BoxOf(l.sheet[0]), r.first);
        EXPECT_EQ(BoxOf(l.sheet[l.sheets - 1]), r.last);
        EXPECT_EQ(BoxOf(l.image[0]), r.firstImage);
        EXPECT_EQ(BoxOf(l.image[l.sheets - 1]), r.lastImage);
    }
}
