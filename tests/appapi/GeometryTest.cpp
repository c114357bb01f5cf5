// The printing information: extents, offsets and device page of plain and
// borderless sources, the roll extent, the cut position, and the page and
// paper sizes in tenths of a millimetre.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "PicTestSupport.h"

using testing::ElementsAre;

namespace {

PicPrintingInfo InfoOf(CDataWrapperForPic& w) {
    PicPrintingInfo info{};
    EXPECT_EQ(w.GetPrintingInfo(&info), kPicOk);
    return info;
}

}  // namespace

// Letter on the auto sheet feeder at 360 dpi, portrait: the record's page
// (3060 x 3960 dots) and printable area (2974 x 3874) come back length
// first, the 3 mm margins (43 dots) are the offset, the page is the device
// page.
TEST(PrintingInfo, PlainSource) {
    auto w = Attached(kBase);
    const PicPrintingInfo info = InfoOf(*w);
    EXPECT_THAT(info.paperExtent, ElementsAre(3960, 3060));
    EXPECT_THAT(info.printableExtent, ElementsAre(3874, 2974));
    EXPECT_THAT(info.resolution, ElementsAre(360, 360));
    EXPECT_THAT(info.scale, ElementsAre(360, 360));
    EXPECT_THAT(info.offset, ElementsAre(43, 43));
    EXPECT_THAT(info.devicePage, ElementsAre(3960, 3060));
    EXPECT_THAT(info.rollExtent, ElementsAre(0, 0));
    EXPECT_EQ(info.cutLength, 0);
    EXPECT_EQ(info.cutMargin, 0);
    EXPECT_EQ(w->GetPrintingInfo(nullptr), kPicNotAllowed);
}

// Landscape keeps the record's pairs as they are and takes the offset from
// the top and right margins.
TEST(PrintingInfo, Landscape) {
    auto w = Attached(kBase);
    Apply(*w, {{PIC_ITEM_ORIENTATION, 2}});
    const std::vector<BYTE> r = RecordOf(*w);
    const PicPrintingInfo info = InfoOf(*w);
    EXPECT_THAT(info.paperExtent, ElementsAre(PeekAt<int>(r, 848), PeekAt<int>(r, 852)));
    EXPECT_THAT(info.printableExtent, ElementsAre(PeekAt<int>(r, 792), PeekAt<int>(r, 796)));
    EXPECT_THAT(info.offset, ElementsAre(PeekAt<int>(r, 864), PeekAt<int>(r, 860)));
}

// The borderless twin: the device page is the paper in device dots, the
// offset centres the paper widened by the margin set of the borderless
// level, and the extents and resolution are those of a device context made
// for the printer. Wine makes that context with its own PostScript driver
// (it never runs this driver's graphics side), so the values are compared
// with what that context reports; a printer name it cannot open gives the
// failure values, -1.
TEST(PrintingInfo, BorderlessSource) {
    auto w = Attached(kBase);
    Apply(*w, {{PIC_ITEM_SOURCE, 259}});
    ASSERT_EQ(w->Settings()->IsBorderlessAvailable(), 1);
    std::vector<BYTE> r = RecordOf(*w);
    PicPrintingInfo info = InfoOf(*w);
    EXPECT_THAT(info.scale, ElementsAre(360, 360));
    EXPECT_THAT(info.devicePage, ElementsAre(3060, 3960));
    // Letter 3060 x 3960 dots and the standard 43-dot set on every side.
    const int px = PeekAt<int>(r, 848), py = PeekAt<int>(r, 852);
    const int b = (px - 3146) / 2 + 43, c = (py - 4046) / 2 + 43;
    EXPECT_THAT(info.offset, ElementsAre(-c, -b));

    HDC dc = CreateICW(PrinterOf(kBase).c_str(), PrinterOf(kBase).c_str(), nullptr,
                       reinterpret_cast<const DEVMODEW*>(r.data()));
    ASSERT_NE(dc, nullptr);
    EXPECT_THAT(info.paperExtent, ElementsAre(GetDeviceCaps(dc, PHYSICALHEIGHT), GetDeviceCaps(dc, PHYSICALWIDTH)));
    EXPECT_THAT(info.printableExtent, ElementsAre(GetDeviceCaps(dc, VERTRES), GetDeviceCaps(dc, HORZRES)));
    EXPECT_THAT(info.resolution, ElementsAre(GetDeviceCaps(dc, LOGPIXELSY), GetDeviceCaps(dc, LOGPIXELSX)));
    DeleteDC(dc);

    w->Settings()->SetPrinterName(L"QZ no such printer");
    info = InfoOf(*w);
    EXPECT_THAT(info.paperExtent, ElementsAre(-1, -1));
    EXPECT_THAT(info.printableExtent, ElementsAre(-1, -1));
    EXPECT_THAT(info.resolution, ElementsAre(-1, -1));
    EXPECT_THAT(info.devicePage, ElementsAre(3060, 3960));
}

// A poster of 2 x 2 sheets on the borderless source doubles the device
// page.
TEST(PrintingInfo, BorderlessPoster) {
    auto w = Attached(kBase);
    Apply(*w, {{PIC_ITEM_SOURCE, 259}, {PIC_ITEM_POSTER, 2}});
    EXPECT_THAT(InfoOf(*w).devicePage, ElementsAre(6120, 7920));
}

// The cutter reports its custom-length limit (3000, 100000) the other way
// round, at the resolution over 360; matte paper has no custom length.
TEST(PrintingInfo, RollExtent) {
    auto w = Attached(kPicRules);
    Apply(*w, {{PIC_ITEM_SOURCE, 20}});
    EXPECT_THAT(InfoOf(*w).rollExtent, ElementsAre(100000, 3000));
    Apply(*w, {{PIC_ITEM_ORIENTATION, 2}});
    EXPECT_THAT(InfoOf(*w).rollExtent, ElementsAre(3000, 100000));
    Apply(*w, {{PIC_ITEM_ORIENTATION, 1}, {PIC_ITEM_MEDIA, 256}});
    EXPECT_THAT(InfoOf(*w).rollExtent, ElementsAre(0, 0));
}

// The cut position of the cutter's layouts. The layout code comes from the
// option and cut words: with both cut bits (cut values 3 and 5), bit 8 of
// the option word makes code 2944 (margin: the top of the 43-dot expansion
// set; the length keeps the page height less it, the 142/360 inch that the
// code adds being taken off again), and with option bit 256 too code 2688
// (margin: the left of the set, taken off the length). A cut value other
// than 3 or 5, or a layout without a cut code, reports nothing.
TEST(PrintingInfo, CutPosition) {
    struct Row {
        const char* name;
        int cut;
        DWORD optionBits;
        int code;
        int length;  // from the output page height
        int margin;
    };
    const Row rows[] = {
        {"2944", 3, 8, 2944, -43, 43},
        {"2944, fifth cut value", 5, 8, 2944, -43, 43},
        {"2688 under option bit 256", 3, 8 | 256, 2688, -43, 43},
        {"no cut code", 3, 0, 0, 0, 0},
        {"cut value 2", 2, 8, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto w = Attached(kPicRules);
        Apply(*w, {{PIC_ITEM_SOURCE, 20}, {PIC_ITEM_AUTOCUT, row.cut}});
        CData& d = *w->Settings();
        d.SetPrivFlags468(row.optionBits, 1);
        if (row.code != 0) {
            ASSERT_EQ(d.GetPrintableFlags(), row.code);
        }
        const int height = FieldAt<int>(*w, 812);
        const PicPrintingInfo info = InfoOf(*w);
        EXPECT_EQ(info.cutMargin, row.margin);
        EXPECT_EQ(info.cutLength, row.code == 0 ? 0 : height + row.length);
    }
}

TEST(PageSizes, ClampedPageSize) {
    auto w = Attached(kBase);
    int size[2] = {};
    ASSERT_EQ(w->GetClampedPageSize(size, false), kPicOk);
    EXPECT_THAT(size, ElementsAre(2794, 2159));
    EXPECT_EQ(w->GetClampedPageSize(size, true), kPicNoDefault);
    EXPECT_EQ(w->GetClampedPageSize(nullptr, false), kPicNotAllowed);
    // A page beyond the auto feeder's 215.9 mm width is lowered to it.
    w->Settings()->SetPriv848(4000);
    ASSERT_EQ(w->GetClampedPageSize(size, false), kPicOk);
    EXPECT_THAT(size, ElementsAre(2794, 2159));
    w->Settings()->SetPriv848(500);
    ASSERT_EQ(w->GetClampedPageSize(size, false), kPicOk);
    EXPECT_THAT(size, ElementsAre(2794, 890)) << "and raised to its 89 mm minimum";
    // A source without user-defined sizes has no limits: the page as it is.
    auto twin = Attached(kBase);
    Apply(*twin, {{PIC_ITEM_SOURCE, 259}});
    ASSERT_EQ(twin->GetClampedPageSize(size, false), kPicOk);
    EXPECT_THAT(size, ElementsAre(2159, 2794));
}

TEST(PageSizes, PaperExtent) {
    auto w = Attached(kBase);
    int size[2] = {};
    ASSERT_EQ(w->GetPaperExtent(-1, size), kPicOk);
    EXPECT_THAT(size, ElementsAre(2159, 2794));
    ASSERT_EQ(w->GetPaperExtent(9, size), kPicOk);
    EXPECT_THAT(size, ElementsAre(2100, 2970));
    EXPECT_EQ(w->GetPaperExtent(5, size), kPicNotAllowed) << "Legal is not fed here";
    EXPECT_EQ(w->GetPaperExtent(12345, size), kPicNotAllowed);
    // The user-defined size in its own unit, within the source's limits.
    const int pair[2] = {2000, 1000};
    ASSERT_EQ(w->SetUserPaperSize(pair), kPicOk);
    ASSERT_EQ(w->GetPaperExtent(256, size), kPicOk);
    EXPECT_THAT(size, ElementsAre(1000, 2000));
    w->Settings()->SetPriv776(2);
    w->Settings()->SetPriv768(100);
    ASSERT_EQ(w->GetPaperExtent(256, size), kPicOk);
    EXPECT_THAT(size, ElementsAre(890, 5080)) << "hundredths of an inch, raised to the minimum width";
    // A saved user paper in hundredths of an inch.
    FreshUserFile file(*w->Settings());
    file.AddPaper(L"Card 5 x 7", 2, 500, 700);
    ASSERT_EQ(w->GetPaperExtent(768, size), kPicOk);
    EXPECT_THAT(size, ElementsAre(1270, 1778));
}
