// The printing information: extents, offsets and device page of plain and
// borderless sources, the roll extent, the cut position, and the page and
// paper sizes in tenths of a millimetre.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "PicTestSupport.h"
#include "appapi/VxddExports.h"
#include "appapi/VxddRecord.h"

using testing::ElementsAre;

namespace {

PicPrintingInfo InfoOf(CDataWrapperForPic& w) {
    PicPrintingInfo info{};
    EXPECT_EQ(w.GetPrintingInfo(&info), kPicOk);
    return info;
}

// A VXDD_ caller's record of the printer holding the wrapper's DEVMODE.
std::vector<BYTE> CallerRecordOf(CDataWrapperForPic& w, const std::wstring& printer) {
    std::vector<BYTE> record(kVxddSessionThreshold + kVxddDevModeBytes, 0);
    const SHORT size = kVxddSessionThreshold;
    std::memcpy(record.data() + kVxddSizeOffset, &size, sizeof size);
    const std::string name(printer.begin(), printer.end());
    std::memcpy(record.data() + kVxddModelNameOffset, name.c_str(), name.size() + 1);
    std::memcpy(record.data() + kVxddPrinterNameOffset, name.c_str(), name.size() + 1);
    const std::vector<BYTE> devMode = RecordOf(w);
    std::memcpy(record.data() + kVxddSessionThreshold, devMode.data(), kVxddDevModeBytes);
    return record;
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
    ASSERT_EQ(PeekAt<int>(r, 848), 3153);
    ASSERT_EQ(PeekAt<int>(r, 852), 4081);
    PicPrintingInfo info = InfoOf(*w);
    EXPECT_THAT(info.scale, ElementsAre(360, 360));
    EXPECT_THAT(info.devicePage, ElementsAre(3060, 3960));
    // Letter is 3060 x 3960 dots, the standard set 43 on every side:
    // left (3153 - 3146) / 2 + 43, top (4081 - 4046) / 2 + 43.
    EXPECT_THAT(info.offset, ElementsAre(-60, -46));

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

// The borderless offset's variants. The page (848) is the record's after
// each change; e0 to e3 the margin set of the paper's record for the
// level. On the borderless twin, Letter (3060 x 3960): level 2 takes the
// wide-bottom set (bottom 198), landscape adds the right edge and swaps,
// and the reverse orientation mirrors the offset into the page. On the
// extension model's rear feeder of borderless layouts, A4 (2976 x 4209)
// on a 3062 x 4209 page: a free length drops the top and bottom from the
// height, and both cut bits then add the left edge as the top one.
TEST(PrintingInfo, BorderlessOffset) {
    struct Row {
        const char* name;
        const wchar_t* model;
        Steps steps;
        DWORD optionWord;   // bits set in byte 468
        DWORD cutWord;      // bits set in byte 472
        DWORD optionFlags;  // bits set in byte 456
        int page[2];
        int offset[2];
    };
    const Row rows[] = {
        // (4202 - 4201) / 2 + 43 and (3247 - 3146) / 2 + 43
        {"level 2", kBase, {{PIC_ITEM_SOURCE, 259}, {PIC_ITEM_BORDERLESSLEVEL, 2}}, 0, 0, 0, {3247, 4202}, {-43, -93}},
        // left (3153 - 3146) / 2 + 43 = 46 becomes the top
        {"landscape", kBase, {{PIC_ITEM_SOURCE, 259}, {PIC_ITEM_ORIENTATION, 2}}, 0, 0, 0, {3153, 4081}, {-46, -60}},
        // 4081 - 60 - 3960 and 3153 - 46 - 3060
        {"reverse orientation", kBase, {{PIC_ITEM_SOURCE, 259}}, 0, 0, 256, {3153, 4081}, {-61, -47}},
        // (4209 - 4295) / 2 + 43 and (3062 - 3062) / 2 + 43
        {"borderless layouts", kPicExtension, {{PIC_ITEM_SOURCE, 257}}, 0, 0, 0, {3062, 4209}, {0, -43}},
        // (4209 - 4209) / 2
        {"free length", kPicExtension, {{PIC_ITEM_SOURCE, 257}}, 256, 0, 0, {3062, 4209}, {0, -43}},
        // (4209 - 4209) / 2 + 43
        {"free length, both cuts", kPicExtension, {{PIC_ITEM_SOURCE, 257}}, 256, 2, 0, {3062, 4209},
         {-43, -43}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto w = Attached(row.model);
        Apply(*w, row.steps);
        CData& d = *w->Settings();
        d.ChangeOptionWord(row.optionWord, 1);
        d.ChangeSourceOptions(row.cutWord, 1);
        d.ChangeOptionFlags(row.optionFlags, 1);
        ASSERT_EQ(FieldAt<int>(*w, 848), row.page[0]);
        ASSERT_EQ(FieldAt<int>(*w, 852), row.page[1]);
        EXPECT_THAT(InfoOf(*w).offset, ElementsAre(row.offset[0], row.offset[1]));
    }
}

// The output paper of a borderless layout may be a saved user paper that
// the source does not feed while the user-defined size does: its size is
// read at its own place among the user papers. A 300 x 400 mm paper (4252
// x 5669) on the 3062 x 4209 page: left (3062 - 4338) / 2 + 43, top
// (4209 - 5755) / 2 + 43. The user-defined size itself takes the free size
// words (Letter in hundredths of an inch, 3060 x 3960).
TEST(PrintingInfo, BorderlessOffsetOfAUserPaper) {
    auto w = Attached(kPicExtension);
    FreshUserFile file(*w->Settings());
    file.AddPaper(L"Large", 1, 3000, 4000);
    Apply(*w, {{PIC_ITEM_SOURCE, 257}});
    int index = 0;
    ASSERT_FALSE(w->Settings()->GetPaperRecordB(2, 768, &index)) << "the source does not feed the user paper";
    ASSERT_TRUE(w->Settings()->GetPaperRecordA(2, 256, &index)) << "but takes the user-defined size";
    w->Settings()->SetOutputPaper(768);
    EXPECT_THAT(InfoOf(*w).offset, ElementsAre(730, 595));
    CData& d = *w->Settings();
    d.SetOutputPaper(256);
    d.SetUnit(2);
    d.SetFreeWidth(850);
    d.SetFreeLength(1100);
    EXPECT_THAT(InfoOf(*w).offset, ElementsAre(-124, -1));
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
        d.ChangeOptionWord(row.optionBits, 1);
        if (row.code != 0) {
            ASSERT_EQ(d.GetLayoutCode(), row.code);
        }
        const int height = FieldAt<int>(*w, 812);
        const PicPrintingInfo info = InfoOf(*w);
        EXPECT_EQ(info.cutMargin, row.margin);
        EXPECT_EQ(info.cutLength, row.code == 0 ? 0 : height + row.length);
    }
}

// Leaving the cutter and coming back to it clears the first two bits of the
// cut word and keeps the third: no cut is asked for, so the item reads 1
// and the page has no cut position.
TEST(PrintingInfo, CutWordWithoutItsFirstBit) {
    auto w = Attached(kPicRules);
    Apply(*w, {{PIC_ITEM_SOURCE, 20}, {PIC_ITEM_AUTOCUT, 5}, {PIC_ITEM_SOURCE, 7}, {PIC_ITEM_SOURCE, 20}});
    CData& d = *w->Settings();
    ASSERT_EQ(d.GetSourceOptions() & 7u, 4u);
    d.ChangeOptionWord(dmflags::option_word::kNoWidthMargins, 1);
    int value = -1, extra = 0;
    ASSERT_EQ(w->GetItemValue(PIC_ITEM_AUTOCUT, &value, &extra, false, false), kPicOk);
    EXPECT_EQ(value, 1);
    const PicPrintingInfo info = InfoOf(*w);
    EXPECT_EQ(info.cutLength, 0);
    EXPECT_EQ(info.cutMargin, 0);
}

TEST(PageSizes, ClampedPageSize) {
    auto w = Attached(kBase);
    int size[2] = {};
    ASSERT_EQ(w->GetClampedPageSize(size, false), kPicOk);
    EXPECT_THAT(size, ElementsAre(2794, 2159));
    EXPECT_EQ(w->GetClampedPageSize(size, true), kPicNoDefault);
    EXPECT_EQ(w->GetClampedPageSize(nullptr, false), kPicNotAllowed);
    // A page beyond the auto feeder's 215.9 mm width is lowered to it.
    w->Settings()->SetDocumentPageWidth(4000);
    ASSERT_EQ(w->GetClampedPageSize(size, false), kPicOk);
    EXPECT_THAT(size, ElementsAre(2794, 2159));
    w->Settings()->SetDocumentPageWidth(500);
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
    w->Settings()->SetUnit(2);
    w->Settings()->SetFreeWidth(100);
    ASSERT_EQ(w->GetPaperExtent(256, size), kPicOk);
    EXPECT_THAT(size, ElementsAre(890, 5080)) << "hundredths of an inch, raised to the minimum width";
    // A saved user paper in hundredths of an inch.
    FreshUserFile file(*w->Settings());
    file.AddPaper(L"Card 5 x 7", 2, 500, 700);
    ASSERT_EQ(w->GetPaperExtent(768, size), kPicOk);
    EXPECT_THAT(size, ElementsAre(1270, 1778));
}

// VXDD_ 203 and 30 for a saved user paper of 200 x 250 mm on the extension
// model's rear feeder of borderless layouts, whose own record names the
// wide-bottom margin set (3 mm, 3 mm, 3 mm, 14 mm: 43, 43, 43, 198 dots at
// 360 dpi) where the user-defined size's names the standard one. The page
// (808) is the paper's 2835 x 3543 dots widened by the standard set to
// 2921, without print margins. Width: 2921 - 43 - 43 = 2835 dots, (2835 x
// 254 + 180) / 360 = 2000. Length: without the source word the height
// loses top and bottom, 3543 - 43 - 198 = 3302 dots, 2330; with it the
// margins are dropped and the height stays, 3543 dots, 2500.
TEST(PaperGeometry, SavedUserPaperOnABorderlessSource) {
    auto w = Attached(kPicExtension);
    CData& d = *w->Settings();
    FreshUserFile file(d);
    file.AddPaper(L"Card", 1, 2000, 2500);
    const int wideBottom = 1;
    ASSERT_EQ(d.SetUserPaperMarginSetForChoice0(0, &wideBottom), 1);
    ASSERT_EQ(d.CUcf::Save(1), 1);
    Apply(*w, {{PIC_ITEM_SOURCE, 257}, {PIC_ITEM_PAPEREX, 768}});
    const struct {
        int sourceWord;
        int values[7];  // widths, lengths, margins and the paper of the 32-bit block
    } rows[] = {{0, {2000, 2330, 2000, 2330, 0, 0, 768}}, {1, {2000, 2500, 2000, 2500, 0, 0, 768}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.sourceWord);
        d.SetSourceWord(row.sourceWord);
        ASSERT_EQ(FieldAt<int>(*w, 808), 2921);
        ASSERT_EQ(FieldAt<int>(*w, 812), 3543);
        std::vector<BYTE> record = CallerRecordOf(*w, PrinterOf(kPicExtension));
        std::vector<int> wide = {1, 36, 0, 0, 0, 0, 0, 0, 0};
        ASSERT_EQ(VXDD_GetData(record.data(), 203, reinterpret_cast<INT_PTR>(wide.data())), kVxddOk);
        EXPECT_EQ(std::vector<int>(wide.begin() + 2, wide.end()), std::vector<int>(row.values, row.values + 7));
        SHORT narrow[7] = {};
        ASSERT_EQ(VXDD_GetData(record.data(), 30, reinterpret_cast<INT_PTR>(narrow)), kVxddOk);
        EXPECT_EQ(std::vector<int>(narrow, narrow + 7), std::vector<int>(row.values, row.values + 7));
    }
}

// VXDD_ 230, the printable rectangle of A4 (2976 x 4209 dots) on the
// extension model's rear feeder of borderless layouts, whose standard set
// (43 dots each side) widens the page (848) to 3062 x 4209, without print
// margins. The paper with the set is 3062 x 4295 dots: x = (3062 - 3062) /
// 2 + 43, y = (4209 - 4295) / 2 + 43. A free length (option bit 0x100)
// leaves top and bottom out of the height and y at the centre, 0; with the
// second cut bit too, the left and right edges stand for top and bottom:
// y = 0 + 43 and the height 4209 - 86. Landscape exchanges the sizes and
// takes x from the top edge and y from the right one.
TEST(PaperGeometry, BorderlessRectangle) {
    const struct {
        const char* name;
        DWORD optionWord;  // bits set in byte 468
        DWORD cutWord;     // bits set in byte 472
        int orientation;
        int rectangle[4];  // x, y, width, height
    } rows[] = {
        {"portrait", 0, 0, 1, {43, 0, 2976, 4209}},
        {"free length", 0x100, 0, 1, {43, 0, 2976, 4209}},
        {"free length, both cuts", 0x100, 2, 1, {43, 43, 2976, 4123}},
        {"landscape", 0, 0, 2, {0, 43, 4209, 2976}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto w = Attached(kPicExtension);
        Apply(*w, {{PIC_ITEM_SOURCE, 257}, {PIC_ITEM_PAPER, 9}, {PIC_ITEM_ORIENTATION, row.orientation}});
        CData& d = *w->Settings();
        d.ChangeOptionWord(row.optionWord, 1);
        d.ChangeSourceOptions(row.cutWord, 1);
        ASSERT_EQ(FieldAt<int>(*w, 848), 3062);
        ASSERT_EQ(FieldAt<int>(*w, 852), 4209);
        for (size_t at = 856; at < 872; at += 4) ASSERT_EQ(FieldAt<int>(*w, at), 0) << at;
        std::vector<BYTE> record = CallerRecordOf(*w, PrinterOf(kPicExtension));
        std::vector<int> block(12, 0);
        block[0] = 1;
        block[1] = 48;
        ASSERT_EQ(VXDD_GetData(record.data(), 230, reinterpret_cast<INT_PTR>(block.data())), kVxddOk);
        EXPECT_EQ(std::vector<int>(block.begin() + 2, block.begin() + 6),
                  std::vector<int>(row.rectangle, row.rectangle + 4));
        EXPECT_EQ(block[8], 360);
        EXPECT_EQ(block[9], 360);
    }
}

// VXDD_ 230 with margins that differ on every side: A4 (2976 x 4209 dots at
// 360 dpi) on the rear feeder of borderless layouts (257, flag 0x40000)
// with the set 30, 60, 90, 200 (left, top, right, bottom), which widens the
// page to 3096 x 4209. The paper with the set is 3096 x 4469: cx = 0, cy =
// -130. Portrait: x = 0 + 30, y = -130 + 60; ink option 8 exchanges left
// and right (x = 90). Landscape: x = cy + top = -70, y = cx + right = 90,
// the sizes exchanged; ink option 8 exchanges top and bottom (x = -130 +
// 200). A free length drops top and bottom: cy = 0, y = 0; with both cuts
// top and bottom become left and right (30 and 90) and the height loses
// 120. On the sheet feeder's borderless twin (259, flag 0x400000), whose
// page is the paper, the margin choice picks A4's set where the model has
// its flag (word 20, 0x8000): choice 1 the wide bottom (43, 43, 43, 198:
// cx = -43, cy = (4209 - 4450) / 2 = -120), choice 2 none; without the
// flag, and on 257, the set of choice 0 (on 259: cx = -60, cy = -130).
TEST(PaperGeometry, RectangleOfUnevenMargins) {
    constexpr wchar_t kUneven[] = L"QZDEMO-rend-margins.CFG";
    const struct {
        const char* name;
        const wchar_t* model;
        short source;
        WORD choice;
        DWORD optionWord, cutWord, inkOptions;
        int orientation;
        int page[2];
        int rectangle[4];  // x, y, width, height
    } rows[] = {
        {"portrait", kUneven, 257, 0, 0, 0, 0, 1, {3096, 4209}, {30, -70, 2976, 4209}},
        {"portrait, ink option 8", kUneven, 257, 0, 0, 0, 8, 1, {3096, 4209}, {90, -70, 2976, 4209}},
        {"landscape", kUneven, 257, 0, 0, 0, 0, 2, {3096, 4209}, {-70, 90, 4209, 2976}},
        {"landscape, ink option 8", kUneven, 257, 0, 0, 0, 8, 2, {3096, 4209}, {70, 90, 4209, 2976}},
        {"free length", kUneven, 257, 0, 0x100, 0, 0, 1, {3096, 4209}, {30, 0, 2976, 4209}},
        {"free length, both cuts", kUneven, 257, 0, 0x100, 2, 0, 1, {3096, 4209}, {30, 30, 2976, 4089}},
        {"free length, both cuts, landscape", kUneven, 257, 0, 0x100, 2, 0, 2, {3096, 4209}, {30, 90, 4089, 2976}},
        {"margin choice 1", kUneven, 259, 1, 0, 0, 0, 1, {2976, 4209}, {0, -77, 2976, 4209}},
        {"margin choice 2", kUneven, 259, 2, 0, 0, 0, 1, {2976, 4209}, {0, 0, 2976, 4209}},
        {"margin choice 2 on a source without 0x400000", kUneven, 257, 2, 0, 0, 0, 1, {3096, 4209}, {30, -70, 2976, 4209}},
        {"margin choice 1 on a model without the flag", L"QZDEMO-rend-margins-nochoice.CFG", 259, 1, 0, 0, 0, 1,
         {2976, 4209}, {-30, -70, 2976, 4209}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto w = Attached(row.model);
        Apply(*w, {{PIC_ITEM_SOURCE, row.source}, {PIC_ITEM_PAPER, 9}, {PIC_ITEM_ORIENTATION, row.orientation}});
        CData& d = *w->Settings();
        d.SetMarginChoice(row.choice);
        d.ChangeOptionWord(row.optionWord, 1);
        d.ChangeSourceOptions(row.cutWord, 1);
        d.ChangeInkOptions(row.inkOptions, 1);
        ASSERT_EQ(FieldAt<int>(*w, 848), row.page[0]);
        ASSERT_EQ(FieldAt<int>(*w, 852), row.page[1]);
        for (size_t at = 856; at < 872; at += 4) ASSERT_EQ(FieldAt<int>(*w, at), 0) << at;
        std::vector<BYTE> record = CallerRecordOf(*w, PrinterOf(row.model));
        std::vector<int> block(12, 0);
        block[0] = 1;
        block[1] = 48;
        ASSERT_EQ(VXDD_GetData(record.data(), 230, reinterpret_cast<INT_PTR>(block.data())), kVxddOk);
        EXPECT_EQ(std::vector<int>(block.begin() + 2, block.begin() + 6),
                  std::vector<int>(row.rectangle, row.rectangle + 4));
    }
}
