// The job record: geometry in dots for layout codes, papers, orientations
// and duplex settings of the demo model, the borderless-extension model
// and the model-margins models, its ids, flags and sub-blocks. Unless a
// row says otherwise, every record below has an A4 page of 2976 x 4209
// dots at 360 dpi with print margins of 43 dots, the auto sheet feeder
// (printable 215.9 mm, 3060 dots) and the demo model's A4 margin sets
// (standard 3 mm = 43, wide bottom 14 mm = 198, in 1/360 inch); the
// expected values are worked out by hand from those numbers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "RenderSupport.h"
#include "settings/Data.h"

namespace {

constexpr wchar_t kRenderMargins[] = L"QZDEMO-margins.CFG";
constexpr wchar_t kRenderMarginsExt[] = L"QZDEMO-margins-ext.CFG";

void Page(std::vector<BYTE>& r, int width, int length, int xres = 360, int yres = 360) {
    PokeAt<int>(r, 784, xres);
    PokeAt<int>(r, 788, yres);
    PokeAt<int>(r, 808, width);
    PokeAt<int>(r, 812, length);
    for (int i = 0; i < 4; ++i) PokeAt<int>(r, 816 + 4 * i, 43);
    for (int i = 0; i < 4; ++i) PokeAt<int>(r, 832 + 4 * i, 0);
}

struct Geometry {
    int paperWidth, paperLength, printableWidth, printableLength, imageWidth, imageLength, topOffset, leftMargin;
};

struct PageBlock {
    WORD kind;
    int start, length;
};

struct Area {
    int printableWidth, printableLength, imageWidth, imageLength, horizontalOffset, verticalOffset;
};

struct Case {
    const char* name;
    std::function<void(std::vector<BYTE>&)> adjust;
    Geometry geometry;
    DWORD paperId;
    WORD pageKind;  // 0: no page block
    int pageStart, pageLength;
    const wchar_t* model = kBase;
    int code = -1;               // the layout code the row is about; -1: not checked
    std::optional<Area> area{};  // none: no area block
};

// The models' own borderless feeders: the demo's counterpart of the auto
// sheet feeder (259, index 1) and the extension model's rear feeder (257,
// index 3).
void Source(std::vector<BYTE>& r, short id, short index) {
    PokeAt<short>(r, offsetof(DEVMODEW, dmDefaultSource), id);
    PokeAt<short>(r, 324, index);
}

TEST(JobRecord, Geometry) {
    const Case cases[] = {
        // Code 0: the page less the print margins.
        {"plain", [](auto&) {}, {2976, 4209, 2890, 4123, 2890, 4123, 43, 0}, 9, 0, 0, 0},
        // Code 0x40 (borderless option): both expansions of the selected
        // margins (86 dots each), the model margins are the standard ones.
        {"borderless option", [](auto& r) { PokeAt<DWORD>(r, 456, 0x4); },
         {2890, 4123, 2890, 4037, 2890, 4123, 43, 43}, 9, 0, 0, 0},
        // Code 0x380 (468 flag 8): the image length shrinks as well.
        {"borderless layout", [](auto& r) { PokeAt<DWORD>(r, 468, 0x8); },
         {2890, 4123, 2890, 4037, 2890, 4037, 43, 43}, 9, 0, 0, 0},
        // Code 0x380 on the free size: no paper of the feeder lies within
        // 42 dots of 2890 - 86, so both widths lose 86 / 2 + 42.
        {"free size", [](auto& r) {
             PokeAt<DWORD>(r, 468, 0x8);
             PokeAt<short>(r, offsetof(DEVMODEW, dmPaperSize), 256);
             PokeAt<WORD>(r, 778, 256);
         },
         {2890, 4123, 2805, 4037, 2805, 4037, 43, 43}, 256, 0, 0, 0},
        // Code 0x180 (468 flag 1) on the free size of 200 mm: the nearest
        // paper of the feeder is A4 (2100 tenths of a mm).
        {"free size by width", [](auto& r) {
             PokeAt<DWORD>(r, 468, 0x1);
             PokeAt<short>(r, offsetof(DEVMODEW, dmPaperSize), 256);
             PokeAt<short>(r, offsetof(DEVMODEW, dmPaperWidth), 2000);
             PokeAt<WORD>(r, 778, 256);
         },
         {2976, 4209, 2890, 4123, 2890, 4123, 43, 0}, 9, 0, 0, 0},
        // User papers: up to 150.0 mm long (4252 dots at 720 dpi) the id is
        // 768, from 150.1 mm (4255 dots) the free size.
        {"user paper 150.0 mm", [](auto& r) {
             Page(r, 2976, 4252, 360, 720);
             PokeAt<WORD>(r, 778, 768);
         },
         {2976, 4252, 2890, 4166, 2890, 4166, 43, 0}, 768, 0, 0, 0},
        {"user paper 150.1 mm", [](auto& r) {
             Page(r, 2976, 4255, 360, 720);
             PokeAt<WORD>(r, 778, 768);
         },
         {2976, 4255, 2890, 4169, 2890, 4169, 43, 0}, 256, 0, 0, 0},
        // The feeder's printable width (3060 dots) caps both widths.
        {"wider than the feeder", [](auto& r) { PokeAt<int>(r, 808, 3300); },
         {3300, 4209, 3060, 4123, 3060, 4123, 43, 0}, 9, 0, 0, 0},
        // Turned page of the handle's own record: the pairs exchange.
        {"rotated", [](auto& r) { PokeAt<DWORD>(r, 460, 0x200); },
         {4209, 2976, 4123, 2890, 4123, 2890, 43, 0}, 9, 0, 0, 0},
        // The bottom offset for the upside-down page, less the extension.
        {"extension block", [](auto& r) {
             PokeAt<int>(r, 828, 60);
             PokeAt<int>(r, 836, 10);
         },
         {2976, 4209, 2890, 4116, 2890, 4116, 33, 0}, 9, 0, 0, 0},
        // Page blocks: code 0x480 (kind 3 over the page), 0x580 (kind 1),
        // 0xA80 (kind 3 from the left device margin).
        {"code 0x480", [](auto& r) {
             PokeAt<DWORD>(r, 468, 0x101);
             PokeAt<DWORD>(r, 472, 0x1);
         },
         {2976, 4209, 2890, 4123, 2890, 4123, 43, 0}, 9, 3, 0, 4209},
        {"code 0x580", [](auto& r) {
             PokeAt<DWORD>(r, 468, 0x1);
             PokeAt<DWORD>(r, 472, 0x1);
         },
         {2976, 4209, 2890, 4123, 2890, 4123, 43, 0}, 9, 1, 0, 4209},
        {"code 0xA80", [](auto& r) {
             PokeAt<DWORD>(r, 468, 0x109);
             PokeAt<DWORD>(r, 472, 0x3);
         },
         {2890, 4209, 2890, 4123, 2890, 4123, 43, 43}, 9, 3, 43, 4166},

        // The borderless-extension model, same page and margins. Code 0x40
        // (468 flag 8): the printable size is the whole page less the print
        // margins (2890 x 4123); the extension's adjustment then takes S =
        // (43 + 43) of the choice-0 margins + (43 + 43) of the standard
        // ones = 172 dots off both lengths: 3951.
        {"extension, code 0x40", [](auto& r) { PokeAt<DWORD>(r, 468, 0x8); },
         {2890, 4123, 2890, 3951, 2890, 3951, 43, 43}, 9, 0, 0, 0, kBorderlessExt, 0x40},
        // Glossy paper's media flag 0x200000 adds 156: 4123 - 328 = 3795.
        {"extension, code 0x40 on glossy paper", [](auto& r) {
             PokeAt<DWORD>(r, 468, 0x8);
             PokeAt<int>(r, 336, 3);
         },
         {2890, 4123, 2890, 3795, 2890, 3795, 43, 43}, 9, 0, 0, 0, kBorderlessExt, 0x40},
        // Margin choice 1 (476) selects A4's wide-bottom set: S = 43 + 198 of
        // it + 86 of the standard ones = 327 off both lengths, and its 241
        // off the paper's length.
        {"extension, code 0x40 with margin choice 1", [](auto& r) {
             PokeAt<DWORD>(r, 468, 0x8);
             PokeAt<WORD>(r, 476, 1);
         },
         {2890, 3968, 2890, 3796, 2890, 3796, 43, 43}, 9, 0, 0, 0, kBorderlessExt, 0x40},
        // Code 0x4040 (the roll word 478): no vertical expansion on this
        // model, so the paper keeps its 4209; nothing comes off the lengths.
        {"extension, code 0x4040", [](auto& r) {
             PokeAt<DWORD>(r, 468, 0x8);
             PokeAt<WORD>(r, 478, 1);
         },
         {2890, 4209, 2890, 4123, 2890, 4123, 43, 43}, 9, 0, 0, 0, kBorderlessExt, 0x4040},
        // Glossy paper with print option 2 (884): 156 dots off: 3967.
        {"extension, code 0x4040 on glossy paper with print option 2", [](auto& r) {
             PokeAt<DWORD>(r, 468, 0x8);
             PokeAt<WORD>(r, 478, 1);
             PokeAt<int>(r, 336, 3);
             PokeAt<DWORD>(r, 884, 0x2);
         },
         {2890, 4209, 2890, 3967, 2890, 3967, 43, 43}, 9, 0, 0, 0, kBorderlessExt, 0x4040},
        // Code 0xB80 (468 flags 1 and 8, 472 flags 1 and 2): the margins'
        // 86 dots come off the paper's length here (elsewhere it grows by
        // 142), and off both lengths; page block kind 2 at 0 over 0.
        {"extension, code 0xB80", [](auto& r) {
             PokeAt<DWORD>(r, 468, 0x9);
             PokeAt<DWORD>(r, 472, 0x3);
         },
         {2890, 4123, 2890, 4037, 2890, 4037, 43, 43}, 9, 2, 0, 0, kBorderlessExt, 0xB80},
        // Page kinds of the extension: 0x780 kind 1 and 0xA80 kind 2, both
        // with offsets 0 (elsewhere kind 1 over the page and kind 3).
        {"extension, code 0x780", [](auto& r) {
             PokeAt<DWORD>(r, 468, 0x9);
             PokeAt<DWORD>(r, 472, 0x1);
         },
         {2890, 4123, 2890, 4037, 2890, 4037, 43, 43}, 9, 1, 0, 0, kBorderlessExt, 0x780},
        {"extension, code 0xA80", [](auto& r) {
             PokeAt<DWORD>(r, 468, 0x109);
             PokeAt<DWORD>(r, 472, 0x3);
         },
         {2890, 4209, 2890, 4123, 2890, 4123, 43, 43}, 9, 2, 0, 0, kBorderlessExt, 0xA80},
        // Code 0x1380 (472 flags 1 and 8) expands both ways only on this
        // model: 86 off the paper and off both lengths, left margin 43.
        {"extension, code 0x1380", [](auto& r) {
             PokeAt<DWORD>(r, 468, 0x9);
             PokeAt<DWORD>(r, 472, 0x9);
         },
         {2890, 4123, 2890, 4037, 2890, 4037, 43, 43}, 9, 0, 0, 0, kBorderlessExt, 0x1380},

        // Model margins (the margins model: A4's own set 60, 70, 50,
        // 90) at 720 x 360 dpi on the borderless feeder, code 0x40 (456
        // flag 4). Standard margins 43 are 86 dots across; the expansions
        // are (86 * 720 + 180) / 360 = 172 and 86. The model set to dots
        // across: 120, 140, 100, 180. Top offset 140; the left margin 60
        // stays in 1/360 inch. Area: c = 120 + 100 - 86 - 86 = 48, offsets
        // 120 - 86 = 34 and 140 - 86 = 54, image length 4123 + (180 + 140
        // - 86 - 86) = 4271.
        {"model margins, code 0x40", [](auto& r) {
             Page(r, 5952, 4209, 720, 360);
             Source(r, 259, 1);
             PokeAt<DWORD>(r, 456, 0x4);
         },
         {5780, 4123, 5866, 4037, 5866, 4123, 140, 60}, 9, 0, 0, 0, kRenderMargins, 0x40,
         Area{5914, 4037, 5914, 4271, 34, 54}},
        // Code 0x380 is not one of the model-margin codes: the model margins
        // are 0 (c = -172, offsets -86, image length 4037 - 172), the top
        // offset is the record's, the left margin still the model set's.
        {"model margins, code 0x380", [](auto& r) {
             Page(r, 5952, 4209, 720, 360);
             Source(r, 259, 1);
             PokeAt<DWORD>(r, 468, 0x8);
         },
         {5780, 4123, 5866, 4037, 5866, 4037, 43, 60}, 9, 0, 0, 0, kRenderMargins, 0x380,
         Area{5694, 4037, 5694, 3865, -86, -86}},
        // The same margins on the extension model's rear borderless feeder:
        // code 0x40 gives c = 60 + 50 - 86 = 24 and offsets 17 and 0.
        {"extension with model margins, code 0x40", [](auto& r) {
             Source(r, 257, 3);
             PokeAt<DWORD>(r, 468, 0x8);
         },
         {2890, 4123, 2890, 3951, 2890, 3951, 70, 60}, 9, 0, 0, 0, kRenderMarginsExt, 0x40,
         Area{2914, 3951, 2914, 3951, 17, 0}},
        // Code 0x4040 takes the area unchanged, offsets 0.
        {"extension with model margins, code 0x4040", [](auto& r) {
             Source(r, 257, 3);
             PokeAt<DWORD>(r, 468, 0x8);
             PokeAt<WORD>(r, 478, 1);
         },
         {2890, 4209, 2890, 4123, 2890, 4123, 70, 60}, 9, 0, 0, 0, kRenderMarginsExt, 0x4040,
         Area{2890, 4123, 2890, 4123, 0, 0}},
        // Code 0xB80: model margins 0, c = -86, offset -43; no vertical one.
        {"extension with model margins, code 0xB80", [](auto& r) {
             Source(r, 257, 3);
             PokeAt<DWORD>(r, 468, 0x9);
             PokeAt<DWORD>(r, 472, 0x3);
         },
         {2890, 4123, 2890, 4037, 2890, 4037, 43, 60}, 9, 2, 0, 0, kRenderMarginsExt, 0xB80,
         Area{2804, 4037, 2804, 4037, -43, 0}},
    };
    NoLeak noLeak;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring& printer = PrinterOf(c.model);
        RequestParts parts = PartsFor(printer);
        Page(parts.record, 2976, 4209);
        c.adjust(parts.record);
        Handle handle(printer, parts);
        ASSERT_NE(handle.get(), nullptr);
        if (c.code >= 0) {
            ASSERT_EQ(handle.record()->settings->GetLayoutCode(), c.code) << "the row's layout code";
        }
        auto* job = handle.Make<RenderJobRecord>(kStructJob);
        ASSERT_NE(job, nullptr);
        const Geometry got{job->paperWidth,  job->paperLength, job->printableWidth, job->printableLength,
                           job->imageWidth,  job->imageLength, job->topOffset,      job->leftMargin};
        EXPECT_EQ(got.paperWidth, c.geometry.paperWidth);
        EXPECT_EQ(got.paperLength, c.geometry.paperLength);
        EXPECT_EQ(got.printableWidth, c.geometry.printableWidth);
        EXPECT_EQ(got.printableLength, c.geometry.printableLength);
        EXPECT_EQ(got.imageWidth, c.geometry.imageWidth);
        EXPECT_EQ(got.imageLength, c.geometry.imageLength);
        EXPECT_EQ(got.topOffset, c.geometry.topOffset);
        EXPECT_EQ(got.leftMargin, c.geometry.leftMargin);
        EXPECT_EQ(job->paperId, c.paperId);
        // No model here has the duplex kinds that would map the source.
        EXPECT_EQ(job->sourceId, PeekAt<WORD>(parts.record, offsetof(DEVMODEW, dmDefaultSource)));
        EXPECT_EQ(job->xResolution, PeekAt<int>(parts.record, 784));
        EXPECT_EQ(job->yResolution, PeekAt<int>(parts.record, 788));
        if (c.pageKind == 0) {
            EXPECT_EQ(job->page, nullptr);
        } else {
            ASSERT_NE(job->page, nullptr);
            EXPECT_EQ(job->page->version, 1);
            EXPECT_EQ(job->page->kind, c.pageKind);
            EXPECT_EQ(job->page->start, c.pageStart);
            EXPECT_EQ(job->page->length, c.pageLength);
        }
        if (!c.area) {
            EXPECT_EQ(job->area, nullptr);
        } else if (job->area == nullptr) {
            ADD_FAILURE() << "no area block";
        } else {
            const RenderAreaBlock& a = *job->area;
            EXPECT_EQ(a.version, 1);
            EXPECT_EQ(a.printableWidth, c.area->printableWidth);
            EXPECT_EQ(a.printableLength, c.area->printableLength);
            EXPECT_EQ(a.imageWidth, c.area->imageWidth);
            EXPECT_EQ(a.imageLength, c.area->imageLength);
            EXPECT_EQ(a.horizontalOffset, c.area->horizontalOffset);
            EXPECT_EQ(a.verticalOffset, c.area->verticalOffset);
        }
    }
}

// The user-size correction on the user papers' ids: the "free size" row's
// setup (code 0x380, width 2890, M = 86, T = 42) with the output paper at
// 256 and one user paper. dmPaperSize 769 lies within 768 to 768 + 1, so
// both widths lose 86 / 2 + 42: 2805; 770 lies past it, and both stay.
TEST(JobRecord, TheUserSizeCorrectionCoversTheUserPapersIds) {
    const std::wstring& printer = PrinterOf(kBase);
    Settings own = SettingsOn(printer);
    FreshUserFile file(*own);
    file.AddPaper(L"Render user paper", 1, 1000, 1480);
    const struct {
        short paperSize;
        int width;
    } cases[] = {{769, 2805}, {770, 2890}};
    NoLeak noLeak;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paperSize);
        RequestParts parts = PartsFor(printer);
        Page(parts.record, 2976, 4209);
        PokeAt<DWORD>(parts.record, 468, 0x8);
        PokeAt<short>(parts.record, offsetof(DEVMODEW, dmPaperSize), c.paperSize);
        PokeAt<WORD>(parts.record, 778, 256);
        Handle handle(printer, parts);
        ASSERT_NE(handle.get(), nullptr);
        CData* settings = handle.record()->settings;
        int users = 0;
        settings->GetPaperCount(&users);
        ASSERT_EQ(users, 1) << "one user paper";
        ASSERT_EQ(settings->GetPaperSize(), c.paperSize) << "the record's paper kept";
        auto* job = handle.Make<RenderJobRecord>(kStructJob);
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->printableWidth, c.width);
        EXPECT_EQ(job->imageWidth, c.width);
    }
}

// Fields carried from the settings and the model as they are.
TEST(JobRecord, CarriedFields) {
    NoLeak noLeak;
    const std::wstring& printer = PrinterOf(kRender);
    RequestParts parts = PartsFor(printer);
    Page(parts.record, 2976, 4209);
    PokeAt<short>(parts.record, offsetof(DEVMODEW, dmCopies), 3);
    PokeAt<DWORD>(parts.record, offsetof(DEVMODEW, dmMediaType), 0x101);
    PokeAt<int>(parts.record, 780, 77);
    PokeAt<short>(parts.record, 760, 5);
    Handle handle(printer, parts);
    auto* job = handle.Make<RenderJobRecord>(kStructJob);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->version, 1);
    EXPECT_EQ(job->colorKind, 7u) << "the handle's own record";
    EXPECT_EQ(job->printModeValueA, 0x48u);
    EXPECT_EQ(job->printModeValueB, 0x52u);
    EXPECT_EQ(job->printModeUnknown36, 7);
    EXPECT_EQ(job->printModeUnknown38, -2);
    EXPECT_EQ(job->copies, 3u);
    EXPECT_EQ(job->mediaType, 0x101u);
    EXPECT_EQ(job->marginDifference, 77);
    EXPECT_EQ(job->duplexMedia, 5u);
    EXPECT_EQ(job->sides, 1u);
    EXPECT_EQ(job->unknown92, -1);
    EXPECT_EQ(job->unknown80, 0u);
    EXPECT_EQ(job->unknown96, nullptr);
    EXPECT_EQ(job->unknown176, 0u);
    EXPECT_EQ(job->status, nullptr) << "no stored status reply";
    EXPECT_EQ(job->module, nullptr) << "context flag 2 unset";
    EXPECT_EQ(job->portValue, nullptr);
    ASSERT_NE(job->modulePath, nullptr);
    const std::string path(job->modulePath);
    EXPECT_EQ(path.substr(path.size() - 12), "\\QZOUT64.DLL");
}

// Colour kind by record flag 1, DEVMODE flag 0x400 at 428 and dmColor.
TEST(JobRecord, ColourKind) {
    struct Case {
        bool own;
        DWORD flags428;
        short color;
        DWORD kind;
    };
    const Case cases[] = {
        {true, 0, DMCOLOR_MONOCHROME, 7}, {true, 0, DMCOLOR_COLOR, 7},       {false, 0, DMCOLOR_MONOCHROME, 0},
        {false, 0, DMCOLOR_COLOR, 2},     {false, 0x400, DMCOLOR_MONOCHROME, 2},
    };
    NoLeak noLeak;
    for (const Case& c : cases) {
        RequestParts parts = PartsFor(DemoPrinter());
        PokeAt<short>(parts.record, offsetof(DEVMODEW, dmColor), c.color);
        PokeAt<DWORD>(parts.record, 428, c.flags428);
        Handle handle(DemoPrinter(), parts);
        if (!c.own) handle.record()->flags &= ~dorlan_flag::kOwnRecord;
        auto* job = handle.Make<RenderJobRecord>(kStructJob);
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->colorKind, c.kind) << c.own << " " << c.flags428 << " " << c.color;
    }
}

// Job flags of the demo model by hand: the feeder's group bit 1 gives
// 0x4000200, every record has 0x80000000.
TEST(JobRecord, JobFlags) {
    struct Case {
        const char* name;
        std::function<void(std::vector<BYTE>&)> adjust;
        DWORD recordFlags;
        DWORD flags;
    };
    const Case cases[] = {
        {"plain", [](auto&) {}, 0, 0x84000200},
        {"borderless option", [](auto& r) { PokeAt<DWORD>(r, 456, 0x4); }, 0, 0x84010210},
        {"borderless layout", [](auto& r) { PokeAt<DWORD>(r, 468, 0x8); }, 0, 0x84000600},
        {"record flags 0x400 and 0x200", [](auto&) {}, 0x600, 0x8C000202 | 0x200},
        {"reverse and preview bits", [](auto& r) {
             PokeAt<DWORD>(r, 460, 0x1);
             PokeAt<DWORD>(r, 288, 0x1);
             PokeAt<DWORD>(r, 428, 0x8);
         },
         0, 0x84000200 | 0x4 | 0x8 | 0x80},
        {"negative multi-page", [](auto& r) { PokeAt<short>(r, 872, -1); }, 0, 0x84000200},
    };
    NoLeak noLeak;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RequestParts parts = PartsFor(DemoPrinter());
        Page(parts.record, 2976, 4209);
        c.adjust(parts.record);
        Handle handle(DemoPrinter(), parts);
        handle.record()->flags |= c.recordFlags;
        auto* job = handle.Make<RenderJobRecord>(kStructJob);
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->jobFlags, c.flags) << std::hex << job->jobFlags;
    }
}

// Print flags by hand: the colour-ink bits of word 428 (0x1, 0x2, 0x4)
// each give their own; the demo model has colour kinds, so any of 0x200,
// 0x400, 0x800 gives 0x10, with 0x20 for 0x400 alone and 0x40 for 0x800
// alone; the colour-preset model gives 0x80 for colour mode 2 and 0x200
// with it for adjustment 11 at 2; the context's print-mode check 0x100.
TEST(JobRecord, PrintFlags) {
    struct Case {
        const char* name;
        const wchar_t* model;
        std::function<void(std::vector<BYTE>&)> adjust;
        DWORD contextFlags;
        DWORD flags;
    };
    const wchar_t* const demo = DemoPrinter();
    const std::wstring& presets = PrinterOf(L"QZDEMO-color-presets.CFG");
    const auto ink = [](DWORD bits) { return [bits](std::vector<BYTE>& r) { PokeAt<DWORD>(r, 428, bits); }; };
    const Case cases[] = {
        {"plain", demo, [](auto&) {}, 0, 0},
        {"ink option 1", demo, ink(0x1), 0, 0x1},
        {"ink option 2", demo, ink(0x2), 0, 0x2},
        {"ink option 4", demo, ink(0x4), 0, 0x4},
        {"colour kind 0", demo, ink(0x200), 0, 0x10},
        {"colour kind 1", demo, ink(0x400), 0, 0x10 | 0x20},
        {"colour kind 2", demo, ink(0x800), 0, 0x10 | 0x40},
        {"colour kinds 1 and 2", demo, ink(0x400 | 0x800), 0, 0x10},
        {"print-mode check", demo, [](auto&) {}, render_context::kCheckPrintMode, 0x100},
        {"colour mode 2", presets.c_str(), [](auto& r) { PokeAt<short>(r, 340, 2); }, 0, 0x80},
        {"colour mode 2, adjustment 11 at 2", presets.c_str(),
         [](auto& r) {
             PokeAt<short>(r, 340, 2);
             PokeAt<short>(r, 396, 2);
         },
         0, 0x80 | 0x200},
    };
    NoLeak noLeak;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RequestParts parts = PartsFor(c.model);
        Page(parts.record, 2976, 4209);
        c.adjust(parts.record);
        Handle handle(c.model, parts);
        handle.context()->flags |= c.contextFlags;
        auto* job = handle.Make<RenderJobRecord>(kStructJob);
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->printFlags, c.flags) << std::hex << job->printFlags;
    }
}

// Duplex jobs of the duplex model: the record's duplex flags pick the
// job's duplex bits.
TEST(JobRecord, DuplexFlags) {
    struct Case {
        DWORD options;
        DWORD bits;  // of 0x1000 | 0x2000 | 0x4000 | 0x8000 | 0x200
    };
    const Case cases[] = {
        {0, 0x1000 | 0x4000 | 0x200},
        {dorlan_option::kDuplexFlag2, 0x1000 | 0x2000 | 0x200},
        {dorlan_option::kDuplexFlag8, 0x1000 | 0xA000},
    };
    NoLeak noLeak;
    const std::wstring& printer = PrinterOf(kDuplex);
    for (const Case& c : cases) {
        RequestParts parts = PartsFor(printer);
        Page(parts.record, 2976, 4209);
        PokeAt<short>(parts.record, offsetof(DEVMODEW, dmDuplex), DMDUP_VERTICAL);
        PokeAt<DWORD>(parts.record, 896, 0x80);
        parts.options.flags = c.options;
        Handle handle(printer, parts);
        auto* job = handle.Make<RenderJobRecord>(kStructJob);
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->jobFlags & (0x1000 | 0x2000 | 0x4000 | 0x8000 | 0x200 | 0x400000), c.bits)
            << std::hex << job->jobFlags;
        ASSERT_NE(job->duplex, nullptr);
        EXPECT_EQ(job->duplex->version, 1);
    }
}

// The duplex block's values from DEVMODE bytes 408 to 418.
TEST(JobRecord, DuplexBlock) {
    NoLeak noLeak;
    RequestParts parts = PartsFor(DemoPrinter());
    const BYTE bytes[] = {0xF6, 0xFB, 3, 4, 5, 6, 7, 0, 9, 10, 11};  // 408: -10, 409: -5
    std::memcpy(parts.record.data() + 408, bytes, sizeof bytes);
    Handle handle(DemoPrinter(), parts);
    auto* job = handle.Make<RenderJobRecord>(kStructJob);
    ASSERT_NE(job, nullptr);
    ASSERT_NE(job->duplex, nullptr);
    const RenderDuplexBlock& d = *job->duplex;
    EXPECT_EQ(d.mediaAdjustAScaled, 921u) << "(-10 + 100) * 1024 / 100";
    EXPECT_EQ(d.mediaAdjustC, -5);
    EXPECT_EQ(d.unknownOption410, 3);
    EXPECT_EQ(d.mediaOptionForSource, 4);
    EXPECT_EQ(d.mediaAdjustE, 5);
    EXPECT_EQ(d.mediaAdjustF, 6u);
    EXPECT_EQ(d.mediaAdjustB, 7);
    EXPECT_EQ(d.mediaOptionForRender, 9);
    EXPECT_EQ(d.mediaAdjustH, 10);
    EXPECT_EQ(d.recordKeptOption, 11);
}

// The name block: the model-key bytes the mask selects and the two names,
// cut at 62 and 126 bytes.
TEST(JobRecord, NameBlock) {
    NoLeak noLeak;
    const std::wstring& printer = PrinterOf(kRender);
    RequestParts parts = PartsFor(printer);
    parts.firstName = std::wstring(70, L'a');
    parts.secondName = L"job";
    Handle handle(printer, parts);
    auto* job = handle.Make<RenderJobRecord>(kStructJob);
    ASSERT_NE(job, nullptr);
    ASSERT_NE(job->names, nullptr);
    const RenderNameBlock& n = *job->names;
    EXPECT_EQ(n.version, 1);
    ASSERT_EQ(n.keyByteCount, 2u) << "variant mask 0x3";
    EXPECT_EQ(n.keyBytes[0], 0x05);
    EXPECT_EQ(n.keyBytes[1], 0x1A);
    EXPECT_EQ(n.firstNameLength, 62u);
    EXPECT_EQ(std::string(n.firstName), std::string(62, 'a'));
    EXPECT_EQ(n.secondNameLength, 3u);
    EXPECT_STREQ(n.secondName, "job");

    Handle plain(DemoPrinter(), PartsFor(DemoPrinter()));
    auto* other = plain.Make<RenderJobRecord>(kStructJob);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->names, nullptr) << "the model has no name block";
}

// Names cut under the Japanese code page (run by a CTest entry of its own):
// U+65E5 is 0x93 0xFA there, a trail byte that also lies in the lead
// bytes' range. A cut that ends on a whole character keeps it; one that
// leaves a lead byte alone clears it, the length staying as measured.
TEST(JobRecord, DoubleByteNamesAreCutBetweenCharacters) {
    wchar_t expected[8] = {};
    const bool required = GetEnvironmentVariableW(L"QZ_EXPECT_ACP", expected, 8) != 0;
    if (GetACP() != 932) {
        ASSERT_FALSE(required) << "the Japanese code page was asked for, the code page is " << GetACP();
        GTEST_SKIP() << "needs the Japanese ANSI code page";
    }
    auto days = [](size_t count) {
        std::string bytes;
        for (size_t i = 0; i < count; ++i) bytes += "\x93\xFA";
        return bytes;
    };
    const struct {
        const char* name;
        std::wstring first, second;
        std::string firstBytes;
        DWORD firstLength;
        std::string secondBytes;
        DWORD secondLength;
    } cases[] = {
        {"35 characters of two bytes: 31 whole", std::wstring(35, L'\x65E5'), L"job", days(31), 62, "job", 3},
        {"61 of one byte, then one of two: its lead byte cleared", std::wstring(61, L'a') + L'\x65E5', L"job",
         std::string(61, 'a'), 62, "job", 3},
        {"30 of two bytes, then of one: the last one kept", std::wstring(30, L'\x65E5') + L"bcd", L"job",
         days(30) + "bc", 62, "job", 3},
        {"63 characters of two bytes as the second name: whole", L"job", std::wstring(63, L'\x65E5'), "job", 3,
         days(63), 126},
    };
    NoLeak noLeak;
    const std::wstring& printer = PrinterOf(kRender);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RequestParts parts = PartsFor(printer);
        parts.firstName = c.first;
        parts.secondName = c.second;
        Handle handle(printer, parts);
        auto* job = handle.Make<RenderJobRecord>(kStructJob);
        ASSERT_NE(job, nullptr);
        ASSERT_NE(job->names, nullptr);
        EXPECT_EQ(std::string(job->names->firstName), c.firstBytes);
        EXPECT_EQ(job->names->firstNameLength, c.firstLength);
        EXPECT_EQ(std::string(job->names->secondName), c.secondBytes);
        EXPECT_EQ(job->names->secondNameLength, c.secondLength);
    }
}

// The ink block: the model's count and the item's bytes when its count
// matches, else zero; the area block only on the borderless feeder.
TEST(JobRecord, InkAndAreaBlocks) {
    struct Case {
        std::vector<BYTE> item;
        bool copied;
    };
    const Case cases[] = {{{}, false}, {{7, 1, 2, 3, 4, 5, 6, 7}, true}, {{6, 1, 2, 3, 4, 5, 6, 0}, false}};
    NoLeak noLeak;
    for (const Case& c : cases) {
        PrinterValues values(DemoPrinter(), {L"VXHT_INFO"});
        if (!c.item.empty())
            SetPrinterValue(DemoPrinter(), L"VXHT_INFO", REG_BINARY, c.item.data(), static_cast<DWORD>(c.item.size()));
        Handle handle(DemoPrinter(), PartsFor(DemoPrinter()));
        auto* job = handle.Make<RenderJobRecord>(kStructJob);
        ASSERT_NE(job, nullptr);
        ASSERT_NE(job->ink, nullptr);
        EXPECT_EQ(job->ink->version, 1);
        const std::vector<BYTE> got(job->ink->bytes, job->ink->bytes + kRenderSmallBlock);
        EXPECT_EQ(got, c.copied ? c.item : std::vector<BYTE>(kRenderSmallBlock, 0));
        EXPECT_EQ(job->area, nullptr) << "the auto feeder is not borderless";
    }
    // The borderless feeder (source index 1): offsets of the model margins
    // over the device margins, both the standard ones here.
    RequestParts parts = PartsFor(DemoPrinter());
    Page(parts.record, 2976, 4209);
    PokeAt<short>(parts.record, offsetof(DEVMODEW, dmDefaultSource), 259);
    PokeAt<short>(parts.record, 324, 1);
    Handle handle(DemoPrinter(), parts);
    auto* job = handle.Make<RenderJobRecord>(kStructJob);
    ASSERT_NE(job, nullptr);
    ASSERT_NE(job->area, nullptr);
    EXPECT_EQ(job->area->version, 1);
    EXPECT_EQ(job->area->horizontalOffset, 0);
    EXPECT_EQ(job->area->verticalOffset, 0);
    EXPECT_EQ(job->area->printableWidth, job->printableWidth);
    EXPECT_EQ(job->area->imageLength, job->imageLength);
}

// Port value 281, which the pre-print model asks for: null without data,
// with fewer than two bytes or with two zero bytes; a first zero byte
// before a non-zero one becomes 15, any other first byte stays. Its second
// byte claims the data bytes after the first two, which the rendering
// module reads: the block holds at least that many, zeros after the value.
TEST(JobRecord, PortValue) {
    struct Case {
        const char* name;
        std::vector<BYTE> stored;  // empty: none
        std::vector<BYTE> copied;  // empty: null
        size_t block;              // bytes of the block handed on
    };
    const Case cases[] = {
        {"none", {}, {}, 0},
        {"one byte", {0x05}, {}, 0},
        {"two zero bytes", {0x00, 0x00, 0x07}, {}, 0},
        {"a first zero byte", {0x00, 0x05}, {15, 0x05}, 7},
        {"another first byte", {0x07, 0x00, 0x09}, {0x07, 0x00, 0x09}, 3},
        {"two bytes claiming 255", {0x20, 0xFF}, {0x20, 0xFF}, 257},
        {"as many as claimed", {0x07, 0x02, 0x01, 0x02}, {0x07, 0x02, 0x01, 0x02}, 4},
        {"one short of its claim", {0x07, 0x02, 0x01}, {0x07, 0x02, 0x01}, 4},
        {"more than claimed", {0x07, 0x01, 0x01, 0x02}, {0x07, 0x01, 0x01, 0x02}, 4},
    };
    const std::wstring& printer = PrinterOf(L"QZDEMO-preprint.CFG");
    PrinterValues cleared(printer, {L"IKInfo"});
    NoLeak noLeak;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeletePrinterValue(printer, L"IKInfo");
        if (!c.stored.empty())
            SetPrinterValue(printer, L"IKInfo", REG_BINARY, c.stored.data(), static_cast<DWORD>(c.stored.size()));
        Handle handle(printer, PartsFor(printer));
        auto* job = handle.Make<RenderJobRecord>(kStructJob);
        ASSERT_NE(job, nullptr);
        if (c.copied.empty()) {
            EXPECT_EQ(job->portValue, nullptr);
        } else {
            ASSERT_NE(job->portValue, nullptr);
            ASSERT_EQ(GlobalSize(GlobalHandle(job->portValue)), c.block);
            std::vector<BYTE> held = c.copied;
            held.resize(c.block, 0);
            EXPECT_EQ(std::vector<BYTE>(job->portValue, job->portValue + c.block), held);
        }
    }
}

// The demo model does not ask for port value 281; the status copy takes
// the record's field up to its first zero.
TEST(JobRecord, StatusCopy) {
    NoLeak noLeak;
    Handle handle(DemoPrinter(), PartsFor(DemoPrinter()));
    DorlanRecord* record = handle.record();
    static BYTE field[] = {'S', 'B', ':', 'x', 'y', 0, 'z'};
    record->status = field;
    record->statusLength = sizeof field;
    auto* job = handle.Make<RenderJobRecord>(kStructJob);
    record->status = nullptr;
    record->statusLength = 0;
    ASSERT_NE(job, nullptr);
    ASSERT_NE(job->status, nullptr);
    EXPECT_STREQ(job->status, "SB:xy");
}

}  // namespace
