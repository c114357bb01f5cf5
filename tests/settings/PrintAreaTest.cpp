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
