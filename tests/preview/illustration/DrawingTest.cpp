// Drawing of the settings illustration over the demo model's settings,
// probed by pixels of the rendered bitmap away from every text; the picture
// numbers the settings choose; and what a failed or impossible drawing
// leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>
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
    // Reads the settings and builds the layout for the same client rectangle as the rendering, so
    // a probe follows the page wherever the settings move it.
    PreviewSettings settings;
    ReadPreviewSettings(*page.settings.data, settings);
    PreviewLayout layout{};
    EXPECT_TRUE(BuildPreviewLayout(settings, client, layout));
    return layout;
}

// A drawing's pixel lands one to the right and one down in the control.
COLORREF Drawn(const Rendered& r, int x, int y) { return r.At(x + 1, y + 1); }

constexpr COLORREF kPrinterFrame = RGB(90, 90, 90), kPrinterBody = RGB(200, 200, 200);

// The demo's resources in a copy of their own whose bitmaps of the given
// numbers are pictures of one colour and the given size.
class PictureResources {
public:
    struct Picture {
        int id;
        int width, height;
        COLORREF colour;
    };
    // Copies the demo library from the test program's folder, replaces the bitmaps in the copy and
    // loads that. Any step that fails leaves the module null, so a test has to check module()
    // before using it.
    explicit PictureResources(std::initializer_list<Picture> pictures) {
        wchar_t path[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        std::wstring original(path);
        original.resize(original.find_last_of(L'\\') + 1);
        original += L"QZDRRS64.DLL";
        const std::wstring copy = m_folder.File(L"pictures.dll");
        if (!CopyFileW(original.c_str(), copy.c_str(), FALSE)) return;
        HANDLE update = BeginUpdateResourceW(copy.c_str(), FALSE);
        if (!update) return;
        bool written = true;
        // One failed update stops all further ones, because the flag is tested before each call.
        for (const Picture& p : pictures) {
            const std::vector<BYTE> dib = Solid(p);
            for (WORD language : LanguagesOf(p.id))
                written = written && UpdateResourceW(update, RT_BITMAP, MAKEINTRESOURCEW(p.id), language,
                                                     const_cast<BYTE*>(dib.data()), static_cast<DWORD>(dib.size()));
        }
        // The second argument discards the changes when an update failed. The copy is loaded only
        // after it was written completely, and as a data file, so that none of its code runs.
        if (EndUpdateResourceW(update, !written) && written)
            m_module = LoadLibraryExW(copy.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    }
    // The destructor's body runs before the members go, so the library is unloaded before the
    // scratch folder that holds its file is destroyed.
    ~PictureResources() {
        if (m_module) FreeLibrary(m_module);
    }
    PictureResources(const PictureResources&) = delete;
    PictureResources& operator=(const PictureResources&) = delete;
    HMODULE module() const { return m_module; }

private:
    // The languages the demo's resources hold the bitmap in, so that the
    // copy replaces each instead of adding one beside it.
    static std::vector<WORD> LanguagesOf(int id) {
        std::vector<WORD> languages;
        // The callback has no captures, as a Windows callback must be a plain function, so the
        // vector travels through the LONG_PTR argument. Returning TRUE keeps the enumeration
        // going.
        EnumResourceLanguagesW(
            DemoResources(), RT_BITMAP, MAKEINTRESOURCEW(id),
            [](HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR list) {
                reinterpret_cast<std::vector<WORD>*>(list)->push_back(language);
                return TRUE;
            },
            reinterpret_cast<LONG_PTR>(&languages));
        // A number the demo does not hold is added as a neutral resource, since there is nothing
        // to replace.
        if (languages.empty()) languages.push_back(MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
        return languages;
    }
    // A 24-bit picture, header and rows.
    static std::vector<BYTE> Solid(const Picture& p) {
        // Rows of a DIB are padded to four bytes: 101 pixels take 303 bytes and a stride of 304.
        const int stride = (p.width * 3 + 3) & ~3;
        // A bitmap resource begins with this header, without the file header of a .bmp. An image
        // size of 0 is allowed for BI_RGB.
        BITMAPINFOHEADER header{sizeof header, p.width, p.height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        std::vector<BYTE> dib(sizeof header + static_cast<size_t>(stride) * p.height, 0);
        memcpy(dib.data(), &header, sizeof header);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                BYTE* pixel = dib.data() + sizeof header + static_cast<size_t>(y) * stride + 3 * x;
                // A 24-bit DIB stores blue first.
                pixel[0] = GetBValue(p.colour), pixel[1] = GetGValue(p.colour), pixel[2] = GetRValue(p.colour);
            }
        return dib;
    }
    ScratchFolder m_folder;
    HMODULE m_module = nullptr;
};

TEST(PreviewDrawing, PrinterPictureSitsThirtyPixelsBelowTheCentre) {
    // x = (control width - w) / 2, y = (control height - h) / 2 + 30,
    // whatever the caption lines drawn over it afterwards.
    constexpr COLORREF kPicture = RGB(0, 160, 0);
    // The first case gives x = (200 - 100) / 2 = 50 and y = (150 - 60) / 2 + 30 = 75. In the
    // second, 99 / 2 truncates to 49 and 89 / 2 to 44, which makes y 74.
    const struct {
        const char* name;
        int width, height;  // of the control
        int w, h;           // of the picture
        POINT at;
    } cases[] = {
        {"100 x 60 in 200 x 150", 200, 150, 100, 60, {50, 75}},
        {"101 x 61 in 200 x 150: halves truncated", 200, 150, 101, 61, {49, 74}},
        {"100 x 100 in 200 x 150, lower than half the control", 200, 150, 100, 100, {50, 55}},
        {"100 x 60 in 200 x 300", 200, 300, 100, 60, {50, 150}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PreviewPage page({}, c.width, c.height);
        int shape = 0;
        // The number comes from the page's own settings, so the replaced bitmap is the one the
        // drawing asks for. The shape it reports is needed to find the matching paper path.
        const int printer = PrinterPictureId(*page.settings.data, &shape);
        // The paper path is white: ANDed over the printer it changes nothing.
        PictureResources resources({{printer, c.w, c.h, kPicture},
                                    {OverlayPictureId(*page.settings.data, shape), 4, 4, RGB(255, 255, 255)}});
        ASSERT_NE(resources.module(), nullptr);
        page.shared.resourceModule = resources.module();
        const Rendered r = Render(page, {0, 0, c.width, c.height});
        ASSERT_EQ(r.result, 1);
        // Its corners at the top, above the caption lines, which cover the
        // left of it lower down.
        const int left = c.at.x, top = c.at.y, right = c.at.x + c.w - 1;
        EXPECT_EQ(Drawn(r, left, top), kPicture);
        EXPECT_EQ(Drawn(r, right, top), kPicture);
        EXPECT_EQ(Drawn(r, right - 5, top + 5), kPicture);
        // The pixels just outside the corners must differ, which fixes the position exactly; the
        // corners alone would also match a picture that is too large.
        EXPECT_NE(Drawn(r, left, top - 1), kPicture);
        EXPECT_NE(Drawn(r, right, top - 1), kPicture);
        EXPECT_NE(Drawn(r, left - 1, top), kPicture);
        EXPECT_NE(Drawn(r, right + 1, top), kPicture);
    }
}

TEST(PreviewDrawing, DemoPrinterPictureAndItsPaperPath) {
    // 80 x 28 in 200 x 300: (60, 166): frame, paper slot, body, and the
    // paper path's arrow ANDed into the bottom-right corner.
    PreviewPage tall({}, 200, 300);
    const Rendered t = Render(tall, k200x300);
    ASSERT_EQ(t.result, 1);
    EXPECT_EQ(Drawn(t, 60 + 2, 166 + 15), kPrinterFrame);
    EXPECT_EQ(Drawn(t, 60 + 1, 166 + 15), kWhite);
    EXPECT_EQ(Drawn(t, 60 + 40, 166 + 3), RGB(60, 60, 60));
    EXPECT_EQ(Drawn(t, 60 + 40, 166 + 15), kPrinterBody);
    // The paper path starts 52 to the right and 14 down in the 80 x 28 picture, which leaves 28 x
    // 14 for it in the corner. The probe is the middle of that area.
    const COLORREF arrow = Drawn(t, 60 + 52 + 14, 166 + 14 + 7);
    // Ranges instead of one exact colour: the arrow has to be clearly blue, which neither the grey
    // body nor white is.
    EXPECT_GT(GetBValue(arrow), 150);
    EXPECT_LT(GetRValue(arrow), 100);
}

TEST(PreviewDrawing, PrinterPictureWithoutItsPathInBorderlessPrinting) {
    // OverlayPictureId still answers 9501 for these settings, as the picture number tests below
    // expect, so its number alone does not mean that a path is drawn.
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
    // The page's outline takes the column at sheet.right itself, so the visible shadow begins one
    // pixel further right. Thirty pixels below the top the probe is well past the point where the
    // shadow starts.
    for (int dx = 1; dx <= 3; ++dx) EXPECT_EQ(Drawn(r, sheet.right + dx, y), kShadow) << "x + " << dx;
    EXPECT_EQ(Drawn(r, sheet.right + 5, y), kWhite);
    EXPECT_EQ(Drawn(r, sheet.right, y), RGB(0, 0, 0)) << "the page's outline";
    // Nothing beside the page's top before the shadow starts.
    EXPECT_EQ(Drawn(r, sheet.right + 2, sheet.top + 1), kWhite);
    // The shadow begins four pixels below the sheet's top, so the same column is white at + 1 and
    // grey at + 5.
    EXPECT_EQ(Drawn(r, sheet.right + 2, sheet.top + 5), kShadow);
}

std::wstring ResourceText(int id) {
    const wchar_t* text = nullptr;
    // With a buffer size of 0, LoadStringW stores a pointer to the text in the loaded resource
    // instead of copying it. That text need not end with a zero, so the returned length has to
    // bound the string. A missing string gives an empty one.
    const int length = LoadStringW(DemoResources(), static_cast<UINT>(id), reinterpret_cast<LPWSTR>(&text), 0);
    return length > 0 ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
}

// On the borderless sheet feeder the source line names the source and the
// margin choice's text, 2295, 2294 or 2293 for choices 0, 1 and 2.
TEST(PreviewDrawing, InformationLinesReadAsText) {
    for (int choice : {0, 1, 2}) {
        // The source number and its table index are set together to select the sheet feeder entry;
        // the margin choice is the one setting that changes from round to round.
        PreviewPage page([&](CDevMode& d) {
            d.SetDefaultSource(259);
            d.SetSourceTableIndex(1);
            d.SetMarginChoice(choice);
        }, 400, 300);
        std::vector<std::wstring> lines;
        // The log points at a local vector, so it is taken away right after the drawing, before an
        // assertion can leave the loop.
        SetPreviewTextLog(&lines);
        const Rendered r = Render(page, {0, 0, 400, 300});
        SetPreviewTextLog(nullptr);
        ASSERT_EQ(r.result, 1);
        ASSERT_GE(lines.size(), 3u) << "two information lines and the captions";
        // The number of a paper size is also the number of its name in the string table.
        EXPECT_EQ(lines[0], ResourceText(page.record().GetPaperSize())) << choice;
        EXPECT_EQ(lines[1], ResourceText(1521) + L"(" + ResourceText(2295 - choice) + L")") << choice;
    }
    // ResourceText returns an empty string for a missing number, so the comparisons above could
    // agree on nothing. The literal text shows that the strings really load.
    EXPECT_EQ(ResourceText(1521) + L"(" + ResourceText(2295) + L")", L"Manual feed(extended)");
}

// One pixel of the row is the colour, none is foreign to the line.
bool RowHas(const Rendered& r, int y, int left, int right, COLORREF colour) {
    // Both ends belong to the span, and the scan stops at the first match. A span whose left lies
    // beyond its right gives false.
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
    // The frame is dotted, so one fixed pixel could fall into a gap; any hit in the row counts.
    // The two pixels left out at each end keep the frame's vertical sides out of the search.
    EXPECT_TRUE(RowHas(r, p.top, p.left + 2, p.right - 2, RGB(0x50, 0x50, 0x50))) << "dotted printable frame";
    const RECT& cell = layout.cells[0];
    const int middle = (cell.left + cell.right) / 2;
    EXPECT_EQ(Drawn(r, middle, cell.top), RGB(0xA0, 0xA0, 0xA0)) << "grey cell border";
}

TEST(PreviewDrawing, ExcludedPosterPagesAreGrey) {
    // 2 x 2 poster, pages 0 and 2 left out; the same drawing with none out.
    auto poster = [](DWORD mask) {
        // Word -1 gives the poster of two by two pages. Bit n of the mask leaves out page n, so
        // 0b0101 leaves out 0 and 2 and a mask of 0 none.
        return [mask](CDevMode& d) {
            d.SetMultiPageWord(-1);
            d.SetMultiPageAux(static_cast<int>(mask));
        };
    };
    PreviewPage masked(poster(0b0101), 200, 300), whole(poster(0), 200, 300);
    // The unmasked drawing is the reference. Comparing pixel by pixel needs no knowledge of what
    // the document picture shows at a place.
    const Rendered a = Render(masked, k200x300), b = Render(whole, k200x300);
    ASSERT_EQ(a.result, 1);
    ASSERT_EQ(b.result, 1);
    const PreviewLayout layout = LayoutOf(whole, k200x300);
    ASSERT_EQ(layout.pagesPerSide, 2);
    int lighter = 0;
    for (int page = 0; page < 4; ++page) {
        // Pages count row by row: page 2 is row 1, column 0. So the two excluded pages make up the
        // left column.
        const RECT& p = layout.printable[page / 2][page % 2];
        // Inside the printable area, above the printer picture.
        for (int y = p.top + 2; y < p.bottom - 2 && y < 145; y += 3)
            for (int x = p.left + 2; x < p.right - 2; x += 3) {
                const COLORREF seen = Drawn(a, x, y), plain = Drawn(b, x, y);
                if (page == 0 || page == 2) {
                    // Light grey ANDed with what the page shows.
                    ASSERT_EQ(seen, plain & 0xC0C0C0) << "page " << page << " at " << x << ", " << y;
                    // Black stays black under the AND, while white turns into 0xC0C0C0. Counting
                    // the pixels that changed makes sure that the mask was applied at all, as an
                    // untouched black area would satisfy the check above.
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
    // A row of 8 pixels takes 24 bytes, already a multiple of four, so there is no padding. The
    // bits follow the 40 bytes of the header directly, and the struct can be handed over as one
    // block of 40 + 192 = 232 bytes.
    BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), 8, 8, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    BYTE bits[8 * 24];
    SolidDib() {
        for (int i = 0; i < 8 * 24; i += 3) bits[i] = 0x80, bits[i + 1] = 0, bits[i + 2] = 0;
    }
};
SolidDib g_watermark;

// Hands out a pointer to the global, which outlives every drawing, and the size of the whole
// block.
WatermarkPicture WatermarkOf(PageContext*) { return {reinterpret_cast<const BYTE*>(&g_watermark), sizeof g_watermark}; }

// The picture a test hands over, as its own bytes.
WatermarkPicture g_picture{};
// The picture passes through a global, so a test can change it between drawings without installing
// another source. It points into the test's own buffer and must be reset before anything draws
// after that buffer is gone.
WatermarkPicture PictureOf(PageContext*) { return g_picture; }

// A shadow pixel beside the sheet: drawn before the watermark.
COLORREF ShadowPixel(PreviewPage& page, const Rendered& r) {
    // Lies in the three visible columns of the shadow. Grey means that nothing was cleared; white
    // means that the control over the illustration was cleared after the shadow had been drawn.
    const RECT sheet = LayoutOf(page, k200x150).pages[0][0];
    return Drawn(r, sheet.right + 2, sheet.top + 30);
}

// The watermark picture control, as large as the illustration, so that
// clearing it clears what was drawn before the watermark.
void AddPictureControl(PreviewPage& page) {
    // For a child window the menu argument carries the control's number, by which a dialog item is
    // found.
    CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 200, 150, page.window,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kWatermarkPicture)), nullptr, nullptr);
}

TEST(PreviewDrawing, WatermarkIsAndedIntoThePicture) {
    // The settings place the watermark; wherever it lands, it is dark blue
    // ANDed into the document picture and nothing outside the picture.
    auto watermark = [](int style) {
        // Both pages get the same size and differ only in the style word, where 1 turns the
        // watermark on and 0 off, so any pixel that differs comes from the watermark.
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
    // The layout is in the drawing's pixels, but the loop below reads the bitmap directly, so the
    // rectangle gets the same shift by one that Drawn applies.
    OffsetRect(&pic, 1, 1);
    int changed = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const COLORREF seen = a.At(x, y), plain = b.At(x, y);
            if (seen == plain) continue;
            ++changed;
            const POINT at{x, y};
            // PtInRect leaves out the right and bottom edges. The two extra conditions admit
            // exactly one more column and one more row, so the picture's edge pixels count as part
            // of it.
            ASSERT_TRUE(PtInRect(&pic, at) || (x == pic.right && y <= pic.bottom) || (y == pic.bottom && x <= pic.right))
                << x << ", " << y;
            // White becomes the watermark's dark blue and black stays black. Black pixels under
            // the watermark do not differ and are therefore not counted.
            ASSERT_EQ(seen, plain & RGB(0, 0, 0x80)) << x << ", " << y;
        }
    int block[4] = {};
    with.settings.data->GetWatermarkRect(block);
    EXPECT_GT(changed, 0) << "style " << with.settings.data->GetWatermarkStyleWord() << " flag80 "
                          << with.settings.data->TestModelFeatures(cfgflags::model_features::kNoWatermarks) << " block " << block[0] << " " << block[1]
                          << " " << block[2] << " " << block[3];
}

TEST(PreviewDrawing, WatermarkWithoutAPictureClearsItsControl) {
    // No watermark source is set in this test, so the style word asks for a watermark that has no
    // picture. The page without a watermark shows that the control alone clears nothing.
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
    // The header announces 256 colours, which would take 1024 bytes after it, but the case built
    // from it ends with the header.
    BITMAPINFOHEADER paletted{sizeof(BITMAPINFOHEADER), 8, 8, 1, 8, BI_RGB, 0, 0, 0, 256, 0};
    BITMAPINFOHEADER tall = g_watermark.header;
    // 4000 rows of 24 bytes would need 96000 bytes, while the block holds 192 for them.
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
        // The buffer has exactly the size of the case, so the first byte read beyond it already
        // faults.
        GuardedBuffer block(c.bytes.size());
        if (!c.bytes.empty()) memcpy(block.data(), c.bytes.data(), c.bytes.size());
        // A case without bytes is handed over as a null pointer with size 0 instead of a pointer
        // to an empty buffer.
        g_picture = {c.bytes.empty() ? nullptr : block.data(), c.bytes.size()};
        PreviewPage page([](CDevMode& d) { d.SetWatermarkStyleWord(1); });
        AddPictureControl(page);
        const Rendered r = Render(page, k200x150);
        ASSERT_EQ(r.result, 1);
        EXPECT_EQ(ShadowPixel(page, r), kWhite) << "treated as no picture";
    }
    // The whole picture is shown.
    GuardedBuffer block(sizeof g_watermark);
    // The counterpart to the cases above: without it, a drawing that refused every picture would
    // pass them all.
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
    // The header takes 40 bytes, the 256 colours 1024 and the 16 x 16 pixels 256, so a complete
    // picture has 1320 bytes.
    BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), 16, 16, 1, 8, BI_RGB, 256, 0, 0, 256, 0};
    memcpy(valid.data(), &header, sizeof header);
    for (size_t i = sizeof header; i < valid.size(); ++i) valid[i] = static_cast<BYTE>(i * 7);
    // The fixed seed gives the same pictures on every run, so the round named in a failure can be
    // repeated.
    std::mt19937 random(4711);
    SetPreviewWatermarkSource(PictureOf);
    PreviewPage page([](CDevMode& d) { d.SetWatermarkStyleWord(1); });
    for (int round = 0; round < 300; ++round) {
        std::vector<BYTE> bytes;
        if (round % 3 == 0) {
            // Every third round is pure noise of 0 to 1399 bytes, which may be shorter or longer
            // than a complete picture.
            bytes.resize(random() % 1400);
            for (BYTE& b : bytes) b = static_cast<BYTE>(random());
        } else {
            bytes = valid;
            // Cuts the picture to anything from 0 to all 1320 bytes, so the header's promises
            // often exceed what is left.
            bytes.resize(random() % (valid.size() + 1));
            // One to four bytes change within the first 48: the header and the first two colours,
            // where sizes, bit depth and colour count stand. The limit by the block's own size
            // keeps the writes inside a picture cut shorter than that.
            const int changes = 1 + random() % 4;
            for (int k = 0; k < changes && !bytes.empty(); ++k)
                bytes[random() % std::min<size_t>(bytes.size(), 48)] = static_cast<BYTE>(random());
        }
        GuardedBuffer block(bytes.size());
        if (!bytes.empty()) memcpy(block.data(), bytes.data(), bytes.size());
        g_picture = {bytes.empty() ? nullptr : block.data(), bytes.size()};
        // Whether the picture is shown does not matter here. The drawing has to finish, and a read
        // past the block ends at the inaccessible page.
        ASSERT_EQ(Render(page, k200x150).result, 1) << "round " << round;
    }
    SetPreviewWatermarkSource(nullptr);
    g_picture = {};
}

TEST(PreviewDrawing, NothingDrawnWhenThereIsNothingToLayOut) {
    // Each case fails at a different input: the control's rectangle, the paper's size or the
    // number of poster pages. A null function leaves the demo's settings as they are.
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
        // Set after the page is made, so the objects of its setup are not counted.
        SetPreviewGdiCounter(&counter);
        const Rendered r = Render(page, c.client);
        SetPreviewGdiCounter(nullptr);
        // A result of 0 promises three things together: it is reported, the bitmap keeps the
        // colour it was filled with, and no GDI object remains.
        EXPECT_EQ(r.result, 0);
        EXPECT_TRUE(r.AllEqual(kSentinel));
        EXPECT_EQ(counter.live, 0);
    }
}

TEST(PreviewDrawing, MissingPicturesLeaveTheirPlaceEmpty) {
    PreviewPage page;
    // Without a module no picture can be loaded, yet the result stays 1: a missing picture is no
    // failed drawing, unlike the cases of NothingDrawnWhenThereIsNothingToLayOut.
    page.shared.resourceModule = nullptr;
    const Rendered r = Render(page, k200x150);
    ASSERT_EQ(r.result, 1);
    // No printer: white where its body would be, (60, 91) + (40, 3); the
    // sheet is still drawn.
    EXPECT_EQ(Drawn(r, 60 + 40, 91 + 3), kWhite);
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
        // Negative words select a poster; mask 0b10 leaves out page 1, so the grey over an
        // excluded page is drawn too.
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
        // More than one object per drawing shows that the counter really sees the requests.
        // Otherwise a live count of 0 would prove nothing.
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
        // The first drawing counts the requests, then each number from 1 to that count is made to
        // fail once in a drawing of its own.
        for (int failAt = 1; failAt <= all.made; ++failAt) {
            PreviewGdiCounter counter;
            counter.failAt = failAt;
            SetPreviewGdiCounter(&counter);
            const Rendered r = Render(page, k200x150);
            ASSERT_EQ(counter.live, 0) << "failing request " << failAt;
            // A picture that cannot be loaded only leaves its place empty.
            if (r.result == 0) {
                // A drawing that gives up must not leave part of its work in the bitmap. Results
                // of 1 are not looked at further, since a failed request for a picture is allowed
                // to end that way.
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
    // The expected values: the printer's picture, the shape that PrinterPictureId reports beside
    // it, and the overlay that OverlayPictureId finds from that shape.
    int printer, shape, overlay;
};

TEST(PreviewPictures, PrinterAndPathByPaperSourceAndOrientation) {
    // For shape 0, landscape moves the overlay from 9501 to 9511 and reversed paper to 9506, while
    // the printer stays at 9500. The front feed is the exception: printer and overlay share one
    // number.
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
             // Both conditions hold at once here, so the case fixes their order: the source
             // decides before the borderless printer 10017 is considered.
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
             // 2000 wide by 1000 long gives shape 1, with its own printer and overlay, although
             // the orientation is still portrait.
             d.SetOutputPaper(256);
             d.SetFreeWidth(2000);
             d.SetFreeLength(1000);
         },
         9600, 1, 9601},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        PreviewPage page(c.adjust);
        // Starts outside the expected values 0 to 2, so a call that does not set the shape is
        // noticed.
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
        // Entry k is the picture expected at position k. Read as two rows of two, order 1 runs
        // each row from right to left, order 2 runs down the columns from the left, and order 3
        // down the columns from the right.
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
             // A paper wider than long already lies on its side, so the two turns cancel:
             // landscape brings back the upright picture 9050, and without it the page takes 9150.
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
    // The bitmap belongs to the caller, who deletes it after each successful call. The palette
    // stays with the page's shared data and is not deleted here.
    DeleteObject(bitmap);
    HPALETTE kept = page.shared.illustrationPalette;
    EXPECT_NE(kept, nullptr);
    ASSERT_EQ(LoadPaletteBitmap(&page.context, 9500, &bitmap, dc), 1);
    DeleteObject(bitmap);
    // The second call must use the palette already kept; a new one for each picture would replace
    // it.
    EXPECT_EQ(page.shared.illustrationPalette, kept);
    // 24-bit and missing pictures are left to the caller.
    bitmap = reinterpret_cast<HBITMAP>(static_cast<INT_PTR>(0x5A5A));
    // A result of 0 must leave the caller's variable alone. The made-up handle shows this, and it
    // is never passed to DeleteObject.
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
    // Eight points in pixels of the device: at 96 dots per inch 8 × 96 / 72 = 10.67, which MulDiv
    // rounds to 11. The negative sign asks for the height of the characters, not of the cell.
    EXPECT_EQ(made.lfHeight, -MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72));
    EXPECT_EQ(made.lfWeight, FW_NORMAL);
    EXPECT_FALSE(made.lfUnderline);
    DeleteObject(font);
    DeleteDC(dc);
}

}  // namespace
