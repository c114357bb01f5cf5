// Drawing of the settings illustration over the demo model's settings,
// probed by pixels of the rendered bitmap away from every text; the picture
// numbers the settings choose; and what a failed or impossible drawing
// leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "IllustrationSupport.h"
#include "preview/PreviewDrawing.h"
#include "preview/PreviewGdi.h"
#include "preview/PreviewLayout.h"
#include "settings/Data.h"
#include "tests/common/GuardedBuffer.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kShadow = RGB(128, 128, 128);
constexpr RECT k200x150{0, 0, 200, 150};
constexpr RECT k200x300{0, 0, 200, 300};

// The layout the drawing works from, in the control's pixels.
PreviewLayout LayoutOf(PreviewPage& page, const RECT& client) {
    PreviewSettings settings;
    ReadPreviewSettings(*page.settings.data, settings);
    PreviewLayout layout{};
    EXPECT_TRUE(BuildPreviewLayout(settings, client, layout));
    return layout;
}

// A drawing's pixel lands one to the right and one down in the control.
COLORREF Drawn(const Rendered& r, int x, int y) { return r.At(x + 1, y + 1); }

// The top of the caption lines in a control of the height: five lines of
// the caption font stacked upward from 5 pixels above its bottom, 5 apart.
int CaptionTop(PreviewPage& page, int height) {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreatePreviewFont(dc, &page.context);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    return height - 5 - 5 * static_cast<int>(metrics.tmHeight) - 4 * 5;
}

constexpr COLORREF kPrinterFrame = RGB(90, 90, 90), kPrinterBody = RGB(200, 200, 200);

TEST(PreviewDrawing, PrinterPictureSitsBelowTheCentreAboveTheCaptions) {
    // 80 x 28 in 200 x 300: (60, 166), clear of the captions: frame, paper
    // slot, body, and the paper path's arrow ANDed into the bottom-right
    // corner.
    PreviewPage tall({}, 200, 300);
    ASSERT_LE(166 + 28 + 5, CaptionTop(tall, 300));
    const Rendered t = Render(tall, k200x300);
    ASSERT_EQ(t.result, 1);
    EXPECT_EQ(Drawn(t, 60 + 2, 166 + 15), kPrinterFrame);
    EXPECT_EQ(Drawn(t, 60 + 1, 166 + 15), kWhite);
    EXPECT_EQ(Drawn(t, 60 + 40, 166 + 3), RGB(60, 60, 60));
    EXPECT_EQ(Drawn(t, 60 + 40, 166 + 15), kPrinterBody);
    const COLORREF arrow = Drawn(t, 60 + 52 + 14, 166 + 14 + 7);
    EXPECT_GT(GetBValue(arrow), 150);
    EXPECT_LT(GetRValue(arrow), 100);
    // In 200 x 150 the centre's place would reach into the captions: the
    // picture ends 5 pixels above them, and none of it is among them.
    PreviewPage small;
    const int top = CaptionTop(small, 150) - 5 - 28;
    const Rendered r = Render(small, k200x150);
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(Drawn(r, 60 + 2, top + 15), kPrinterFrame);
    EXPECT_EQ(Drawn(r, 60 + 40, top + 26), kPrinterFrame) << "its bottom edge";
    for (int y = top + 28; y < 150 - 2; ++y)
        for (int x : {60 + 2, 60 + 77}) {
            const COLORREF seen = Drawn(r, x, y);
            EXPECT_TRUE(seen != kPrinterFrame && seen != kPrinterBody) << x << ", " << y;
        }
}

TEST(PreviewDrawing, PrinterPictureWithoutItsPathInBorderlessPrinting) {
    PreviewPage page([](CDevMode& d) { d.ChangeOptionWord(dmflags::option_word::kNoLengthMargins, 1); }, 200, 300);
    const Rendered r = Render(page, k200x300);
    ASSERT_EQ(r.result, 1);
    // Picture 10017 has no path laid over it: body grey where the arrow was.
    EXPECT_EQ(Drawn(r, 60 + 52 + 14, 166 + 14 + 7), kPrinterBody);
}

TEST(PreviewDrawing, ShadowFallsFourPixelsRightAndDown) {
    PreviewPage page;
    const Rendered r = Render(page, k200x150);
    ASSERT_EQ(r.result, 1);
    const RECT sheet = LayoutOf(page, k200x150).pages[0][0];
    const int y = sheet.top + 30;
    for (int dx = 1; dx <= 3; ++dx) EXPECT_EQ(Drawn(r, sheet.right + dx, y), kShadow) << "x + " << dx;
    EXPECT_EQ(Drawn(r, sheet.right + 5, y), kWhite);
    EXPECT_EQ(Drawn(r, sheet.right, y), RGB(0, 0, 0)) << "the page's outline";
    // Nothing beside the page's top before the shadow starts.
    EXPECT_EQ(Drawn(r, sheet.right + 2, sheet.top + 1), kWhite);
    EXPECT_EQ(Drawn(r, sheet.right + 2, sheet.top + 5), kShadow);
}

// One pixel of the row is the colour, none is foreign to the line.
bool RowHas(const Rendered& r, int y, int left, int right, COLORREF colour) {
    for (int x = left; x <= right; ++x)
        if (Drawn(r, x, y) == colour) return true;
    return false;
}

TEST(PreviewDrawing, FramesOfThePrintableAreaAndTheCells) {
    PreviewPage page([](CDevMode& d) { d.SetMultiPageWord(2); }, 200, 300);
    const Rendered r = Render(page, k200x300);
    ASSERT_EQ(r.result, 1);
    const PreviewLayout layout = LayoutOf(page, k200x300);
    const RECT& p = layout.printable[0][0];
    EXPECT_TRUE(RowHas(r, p.top, p.left + 2, p.right - 2, RGB(0x50, 0x50, 0x50))) << "dotted printable frame";
    const RECT& cell = layout.cells[0];
    const int middle = (cell.left + cell.right) / 2;
    EXPECT_EQ(Drawn(r, middle, cell.top), RGB(0xA0, 0xA0, 0xA0)) << "grey cell border";
}

TEST(PreviewDrawing, ExcludedPosterPagesAreGrey) {
    // 2 x 2 poster, pages 0 and 2 left out; the same drawing with none out.
    auto poster = [](DWORD mask) {
        return [mask](CDevMode& d) {
            d.SetMultiPageWord(-1);
            d.SetMultiPageAux(static_cast<int>(mask));
        };
    };
    PreviewPage masked(poster(0b0101), 200, 300), whole(poster(0), 200, 300);
    const Rendered a = Render(masked, k200x300), b = Render(whole, k200x300);
    ASSERT_EQ(a.result, 1);
    ASSERT_EQ(b.result, 1);
    const PreviewLayout layout = LayoutOf(whole, k200x300);
    ASSERT_EQ(layout.pagesPerSide, 2);
    int lighter = 0;
    for (int page = 0; page < 4; ++page) {
        const RECT& p = layout.printable[page / 2][page % 2];
        // Inside the printable area, above the printer picture.
        for (int y = p.top + 2; y < p.bottom - 2 && y < 145; y += 3)
            for (int x = p.left + 2; x < p.right - 2; x += 3) {
                const COLORREF seen = Drawn(a, x, y), plain = Drawn(b, x, y);
                if (page == 0 || page == 2) {
                    // Light grey ANDed with what the page shows.
                    ASSERT_EQ(seen, plain & 0xC0C0C0) << "page " << page << " at " << x << ", " << y;
                    if (seen != plain) ++lighter;
                } else {
                    ASSERT_EQ(seen, plain) << "page " << page << " at " << x << ", " << y;
                }
            }
    }
    EXPECT_GT(lighter, 0);
}

// A watermark DIB: 8 x 8 solid dark blue, 24-bit.
struct SolidDib {
    BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), 8, 8, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    BYTE bits[8 * 24];
    SolidDib() {
        for (int i = 0; i < 8 * 24; i += 3) bits[i] = 0x80, bits[i + 1] = 0, bits[i + 2] = 0;
    }
};
SolidDib g_watermark;

WatermarkPicture WatermarkOf(PageContext*) { return {reinterpret_cast<const BYTE*>(&g_watermark), sizeof g_watermark}; }

// The picture a test hands over, as its own bytes.
WatermarkPicture g_picture{};
WatermarkPicture PictureOf(PageContext*) { return g_picture; }

// A shadow pixel beside the sheet: drawn before the watermark.
COLORREF ShadowPixel(PreviewPage& page, const Rendered& r) {
    const RECT sheet = LayoutOf(page, k200x150).pages[0][0];
    return Drawn(r, sheet.right + 2, sheet.top + 30);
}

// The watermark picture control, as large as the illustration, so that
// clearing it clears what was drawn before the watermark.
void AddPictureControl(PreviewPage& page) {
    CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 200, 150, page.window,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kWatermarkPicture)), nullptr, nullptr);
}

TEST(PreviewDrawing, WatermarkIsAndedIntoThePicture) {
    // The settings place the watermark; wherever it lands, it is dark blue
    // ANDed into the document picture and nothing outside the picture.
    auto watermark = [](int style) {
        return [style](CDevMode& d) {
            d.SetWatermarkStyleWord(style);
            d.SetWatermarkSize(60);
        };
    };
    PreviewPage with(watermark(1), 200, 300), without(watermark(0), 200, 300);
    SetPreviewWatermarkSource(WatermarkOf);
    const Rendered a = Render(with, k200x300), b = Render(without, k200x300);
    SetPreviewWatermarkSource(nullptr);
    ASSERT_EQ(a.result, 1);
    ASSERT_EQ(b.result, 1);
    RECT pic = LayoutOf(with, k200x300).pictures[0];
    OffsetRect(&pic, 1, 1);
    int changed = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const COLORREF seen = a.At(x, y), plain = b.At(x, y);
            if (seen == plain) continue;
            ++changed;
            const POINT at{x, y};
            ASSERT_TRUE(PtInRect(&pic, at) || (x == pic.right && y <= pic.bottom) || (y == pic.bottom && x <= pic.right))
                << x << ", " << y;
            ASSERT_EQ(seen, plain & RGB(0, 0, 0x80)) << x << ", " << y;
        }
    int block[4] = {};
    with.settings.data->GetWatermarkRect(block);
    EXPECT_GT(changed, 0) << "style " << with.settings.data->GetWatermarkStyleWord() << " flag80 "
                          << with.settings.data->TestModelFeatures(cfgflags::model_features::kNoWatermarks) << " block " << block[0] << " " << block[1]
                          << " " << block[2] << " " << block[3];
}

TEST(PreviewDrawing, WatermarkWithoutAPictureClearsItsControl) {
    PreviewPage with([](CDevMode& d) { d.SetWatermarkStyleWord(1); }), without([](CDevMode& d) { d.SetWatermarkStyleWord(0); });
    AddPictureControl(with);
    AddPictureControl(without);
    const Rendered a = Render(with, k200x150), b = Render(without, k200x150);
    ASSERT_EQ(a.result, 1);
    ASSERT_EQ(b.result, 1);
    EXPECT_EQ(ShadowPixel(without, b), kShadow);
    EXPECT_EQ(ShadowPixel(with, a), kWhite);
}

TEST(PreviewDrawing, APictureThatDoesNotFitItsBlockIsNotShown) {
    // Each picture lies against a page without access: a read past its
    // block stops the test.
    const BYTE* whole = reinterpret_cast<const BYTE*>(&g_watermark);
    BITMAPINFOHEADER paletted{sizeof(BITMAPINFOHEADER), 8, 8, 1, 8, BI_RGB, 0, 0, 0, 256, 0};
    BITMAPINFOHEADER tall = g_watermark.header;
    tall.biHeight = 4000;
    const struct {
        const char* name;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"rows cut short", std::vector<BYTE>(whole, whole + sizeof g_watermark - 1)},
        {"the header alone", std::vector<BYTE>(whole, whole + sizeof(BITMAPINFOHEADER))},
        {"less than a header", std::vector<BYTE>(whole, whole + 20)},
        {"a colour table that is not there",
         std::vector<BYTE>(reinterpret_cast<const BYTE*>(&paletted), reinterpret_cast<const BYTE*>(&paletted + 1))},
        {"more rows than bytes",
         [&] {
             std::vector<BYTE> b(whole, whole + sizeof g_watermark);
             memcpy(b.data(), &tall, sizeof tall);
             return b;
         }()},
        {"no bytes", {}},
    };
    SetPreviewWatermarkSource(PictureOf);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GuardedBuffer block(c.bytes.size());
        if (!c.bytes.empty()) memcpy(block.data(), c.bytes.data(), c.bytes.size());
        g_picture = {c.bytes.empty() ? nullptr : block.data(), c.bytes.size()};
        PreviewPage page([](CDevMode& d) { d.SetWatermarkStyleWord(1); });
        AddPictureControl(page);
        const Rendered r = Render(page, k200x150);
        ASSERT_EQ(r.result, 1);
        EXPECT_EQ(ShadowPixel(page, r), kWhite) << "treated as no picture";
    }
    // The whole picture is shown.
    GuardedBuffer block(sizeof g_watermark);
    memcpy(block.data(), whole, sizeof g_watermark);
    g_picture = {block.data(), block.size()};
    PreviewPage page([](CDevMode& d) { d.SetWatermarkStyleWord(1); });
    AddPictureControl(page);
    const Rendered r = Render(page, k200x150);
    SetPreviewWatermarkSource(nullptr);
    g_picture = {};
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(ShadowPixel(page, r), kShadow);
}

TEST(PreviewDrawing, RandomAndMutatedPicturesAreReadWithinTheirBlock) {
    // A 16 x 16 picture of 256 colours, as the watermark cache makes them.
    std::vector<BYTE> valid(sizeof(BITMAPINFOHEADER) + 1024 + 256);
    BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), 16, 16, 1, 8, BI_RGB, 256, 0, 0, 256, 0};
    memcpy(valid.data(), &header, sizeof header);
    for (size_t i = sizeof header; i < valid.size(); ++i) valid[i] = static_cast<BYTE>(i * 7);
    std::mt19937 random(4711);
    SetPreviewWatermarkSource(PictureOf);
    PreviewPage page([](CDevMode& d) { d.SetWatermarkStyleWord(1); });
    for (int round = 0; round < 300; ++round) {
        std::vector<BYTE> bytes;
        if (round % 3 == 0) {
            bytes.resize(random() % 1400);
            for (BYTE& b : bytes) b = static_cast<BYTE>(random());
        } else {
            bytes = valid;
            bytes.resize(random() % (valid.size() + 1));
            const int changes = 1 + random() % 4;
            for (int k = 0; k < changes && !bytes.empty(); ++k)
                bytes[random() % std::min<size_t>(bytes.size(), 48)] = static_cast<BYTE>(random());
        }
        GuardedBuffer block(bytes.size());
        if (!bytes.empty()) memcpy(block.data(), bytes.data(), bytes.size());
        g_picture = {bytes.empty() ? nullptr : block.data(), bytes.size()};
        ASSERT_EQ(Render(page, k200x150).result, 1) << "round " << round;
    }
    SetPreviewWatermarkSource(nullptr);
    g_picture = {};
}

TEST(PreviewDrawing, NothingDrawnWhenThereIsNothingToLayOut) {
    const struct {
        const char* name;
        std::function<void(CDevMode&)> adjust;
        RECT client;
    } cases[] = {
        {"empty control", nullptr, {0, 0, 0, 150}},
        {"control of negative size", nullptr, {0, 0, -20, -20}},
        {"user size of zero",
         [](CDevMode& d) {
             d.SetOutputPaper(256);
             d.SetFreeWidth(0);
             d.SetFreeLength(0);
         },
         k200x150},
        {"poster count outside the table", [](CDevMode& d) { d.SetMultiPageWord(-7); }, k200x150},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PreviewGdiCounter counter;
        PreviewPage page(c.adjust);
        SetPreviewGdiCounter(&counter);
        const Rendered r = Render(page, c.client);
        SetPreviewGdiCounter(nullptr);
        EXPECT_EQ(r.result, 0);
        EXPECT_TRUE(r.AllEqual(kSentinel));
        EXPECT_EQ(counter.live, 0);
    }
}

TEST(PreviewDrawing, MissingPicturesLeaveTheirPlaceEmpty) {
    PreviewPage page;
    page.shared.resourceModule = nullptr;
    const Rendered r = Render(page, k200x150);
    ASSERT_EQ(r.result, 1);
    // No printer: white where its body would be; the sheet is still drawn.
    EXPECT_EQ(Drawn(r, 60 + 40, CaptionTop(page, 150) - 5 - 28 + 15), kWhite);
    const RECT sheet = LayoutOf(page, k200x150).pages[0][0];
    EXPECT_EQ(Drawn(r, sheet.right + 2, sheet.top + 30), kShadow);
}

// Settings that reach every layer: pages per sheet, poster, booklet,
// watermark, scale symbol.
const std::function<void(CDevMode&)> kEveryLayer[] = {
    nullptr,
    [](CDevMode& d) { d.SetOrientation(2); },
    [](CDevMode& d) { d.SetMultiPageWord(3); },
    [](CDevMode& d) {
        d.SetMultiPageWord(-2);
        d.SetMultiPageAux(0b10);
    },
    [](CDevMode& d) {
        d.SetDuplex(DMDUP_VERTICAL);
        d.ChangeDuplexFlags(dmflags::duplex::kBooklet, 1);
        d.SetBindingEdgeWord(2);
    },
    [](CDevMode& d) {
        d.SetWatermarkStyleWord(1);
        d.ChangeLayoutFlags(dmflags::layout::kFit, 1);
        d.SetScalePercent(50);
    },
};

TEST(PreviewDrawing, EveryObjectMadeIsDeletedOverManyDrawings) {
    SetPreviewWatermarkSource(WatermarkOf);
    for (const auto& adjust : kEveryLayer) {
        PreviewPage page(adjust);
        PreviewGdiCounter counter;
        SetPreviewGdiCounter(&counter);
        for (int i = 0; i < 20; ++i) EXPECT_EQ(Render(page, k200x150).result, 1);
        SetPreviewGdiCounter(nullptr);
        EXPECT_GT(counter.made, 20);
        EXPECT_EQ(counter.live, 0);
    }
    SetPreviewWatermarkSource(nullptr);
}

TEST(PreviewDrawing, AnObjectThatCannotBeMadeDrawsNothingAndLeaksNothing) {
    SetPreviewWatermarkSource(WatermarkOf);
    for (const auto& adjust : kEveryLayer) {
        PreviewPage page(adjust);
        PreviewGdiCounter all;
        SetPreviewGdiCounter(&all);
        ASSERT_EQ(Render(page, k200x150).result, 1);
        for (int failAt = 1; failAt <= all.made; ++failAt) {
            PreviewGdiCounter counter;
            counter.failAt = failAt;
            SetPreviewGdiCounter(&counter);
            const Rendered r = Render(page, k200x150);
            ASSERT_EQ(counter.live, 0) << "failing request " << failAt;
            // A picture that cannot be loaded only leaves its place empty.
            if (r.result == 0) {
                ASSERT_TRUE(r.AllEqual(kSentinel)) << "failing request " << failAt;
            }
        }
        SetPreviewGdiCounter(nullptr);
    }
    SetPreviewWatermarkSource(nullptr);
}

struct PictureCase {
    const char* name;
    std::function<void(CDevMode&)> adjust;
    int printer, shape, overlay;
};

TEST(PreviewPictures, PrinterAndPathByPaperSourceAndOrientation) {
    const PictureCase cases[] = {
        {"A4 portrait from the feeder", nullptr, 9500, 0, 9501},
        {"landscape", [](CDevMode& d) { d.SetOrientation(2); }, 9500, 0, 9511},
        {"mirrored margins", [](CDevMode& d) { d.ChangeOptionFlags(dmflags::option::kOutputPaperReversed, 1); }, 9500, 0, 9506},
        {"borderless portrait", [](CDevMode& d) { d.ChangeOptionWord(dmflags::option_word::kNoLengthMargins, 1); }, 10017, 0, 9501},
        {"borderless landscape",
         [](CDevMode& d) {
             d.ChangeOptionWord(dmflags::option_word::kNoLengthMargins, 1);
             d.SetOrientation(2);
         },
         10018, 0, 9511},
        {"source 270 wins over borderless",
         [](CDevMode& d) {
             d.ChangeOptionWord(dmflags::option_word::kNoLengthMargins, 1);
             d.SetDefaultSource(270);
         },
         10051, 0, 9501},
        {"manual feed", [](CDevMode& d) { d.SetDefaultSource(4); }, 10051, 0, 9501},
        {"front feed portrait", [](CDevMode& d) { d.SetDefaultSource(267); }, 10027, 0, 10027},
        {"front feed landscape",
         [](CDevMode& d) {
             d.SetDefaultSource(268);
             d.SetOrientation(2);
         },
         10028, 0, 10028},
        // Photo 4 x 6 is paper record 2, of kind 2.
        {"paper of kind 2",
         [](CDevMode& d) {
             d.SetPaperSize(130);
             d.SetPaperIndex(2);
         },
         9700, 2, 9701},
        {"user size wider than long",
         [](CDevMode& d) {
             d.SetOutputPaper(256);
             d.SetFreeWidth(2000);
             d.SetFreeLength(1000);
         },
         9600, 1, 9601},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        PreviewPage page(c.adjust);
        int shape = -1;
        EXPECT_EQ(PrinterPictureId(*page.settings.data, &shape), c.printer);
        EXPECT_EQ(shape, c.shape);
        EXPECT_EQ(OverlayPictureId(*page.settings.data, shape), c.overlay);
    }
}

TEST(PreviewPictures, DocumentPagesByOrientationAndPageOrder) {
    const struct {
        const char* name;
        std::function<void(CDevMode&)> adjust;
        int count;
        std::vector<int> ids;
    } cases[] = {
        {"one upright page", nullptr, 1, {9050}},
        {"landscape", [](CDevMode& d) { d.SetOrientation(2); }, 1, {9150}},
        {"two pages in order", nullptr, 2, {9050, 9051}},
        {"two pages, order 1", [](CDevMode& d) { d.SetPageOrderWord(1); }, 2, {9051, 9050}},
        {"four pages, order 1", [](CDevMode& d) { d.SetPageOrderWord(1); }, 4, {9051, 9050, 9053, 9052}},
        {"four pages, order 2", [](CDevMode& d) { d.SetPageOrderWord(2); }, 4, {9050, 9052, 9051, 9053}},
        {"four pages, order 3", [](CDevMode& d) { d.SetPageOrderWord(3); }, 4, {9052, 9050, 9053, 9051}},
        {"a paper wider than long, upright",
         [](CDevMode& d) {
             d.SetPaperSize(256);
             d.SetFreeWidth(2000);
             d.SetFreeLength(1000);
         },
         1, {9150}},
        {"a paper wider than long, landscape",
         [](CDevMode& d) {
             d.SetPaperSize(256);
             d.SetFreeWidth(2000);
             d.SetFreeLength(1000);
             d.SetOrientation(2);
         },
         1, {9050}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PreviewPage page(c.adjust);
        for (int k = 0; k < c.count; ++k) EXPECT_EQ(PagePictureId(*page.settings.data, k, c.count), c.ids[k]);
    }
}

TEST(PreviewPictures, PaletteBitmapOnlyForPicturesOf256Colours) {
    PreviewPage page;
    HDC dc = GetDC(nullptr);
    HBITMAP bitmap = nullptr;
    // 9500 is 8-bit: made with the page's palette, which is kept.
    ASSERT_EQ(LoadPaletteBitmap(&page.context, 9500, &bitmap, dc), 1);
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 80);
    EXPECT_EQ(info.bmHeight, 28);
    DeleteObject(bitmap);
    HPALETTE kept = page.shared.illustrationPalette;
    EXPECT_NE(kept, nullptr);
    ASSERT_EQ(LoadPaletteBitmap(&page.context, 9500, &bitmap, dc), 1);
    DeleteObject(bitmap);
    EXPECT_EQ(page.shared.illustrationPalette, kept);
    // 24-bit and missing pictures are left to the caller.
    bitmap = reinterpret_cast<HBITMAP>(static_cast<INT_PTR>(0x5A5A));
    EXPECT_EQ(LoadPaletteBitmap(&page.context, 9600, &bitmap, dc), 0);
    EXPECT_EQ(LoadPaletteBitmap(&page.context, 4321, &bitmap, dc), 0);
    EXPECT_EQ(bitmap, reinterpret_cast<HBITMAP>(static_cast<INT_PTR>(0x5A5A)));
    ReleaseDC(nullptr, dc);
}

TEST(PreviewPictures, CaptionFontFromTheResourceStrings) {
    PreviewPage page;
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreatePreviewFont(dc, &page.context);
    ASSERT_NE(font, nullptr);
    LOGFONTW made{};
    GetObjectW(font, sizeof made, &made);
    EXPECT_STREQ(made.lfFaceName, L"Tahoma");
    EXPECT_EQ(made.lfHeight, -MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72));
    EXPECT_EQ(made.lfWeight, FW_NORMAL);
    EXPECT_FALSE(made.lfUnderline);
    DeleteObject(font);
    DeleteDC(dc);
}

}  // namespace
