// The job-data, UI-data and ink-set queries on records the caller owns,
// each placed against a no-access page.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "RenderSupport.h"
#include "tests/common/GuardedBuffer.h"

namespace {

// An A4 record of 2976 x 4209 dots at 360 dpi, print margins 43 dots.
std::vector<BYTE> A4Record(const std::wstring& printer = DemoPrinter()) {
    std::vector<BYTE> r = OwnRecord(printer);
    PokeAt<int>(r, 784, 360);
    PokeAt<int>(r, 788, 360);
    PokeAt<int>(r, 808, 2976);
    PokeAt<int>(r, 812, 4209);
    for (int i = 0; i < 4; ++i) PokeAt<int>(r, 816 + 4 * i, 43);
    return r;
}

JobDataRecord* Fresh(GuardedBuffer& buffer, DWORD kind) {
    std::memset(buffer.data(), 0xEE, sizeof(JobDataRecord));
    auto* record = reinterpret_cast<JobDataRecord*>(buffer.data());
    record->kind = kind;
    return record;
}

TEST(JobData, OtherKindsUntouched) {
    std::vector<BYTE> devMode = A4Record();
    GuardedBuffer buffer(sizeof(JobDataRecord), 0);
    for (DWORD kind : {0u, 3u, 0xFFFFFFFFu}) {
        JobDataRecord* record = Fresh(buffer, kind);
        EXPECT_EQ(DRVUIGetJobDataEx2(reinterpret_cast<DEVMODEW*>(devMode.data()), record, DemoPrinter()), 1);
        const BYTE* bytes = buffer.data();
        for (size_t i = 4; i < sizeof(JobDataRecord); ++i) ASSERT_EQ(bytes[i], 0xEE) << "kind " << kind << ", byte " << i;
    }
}

TEST(JobData, Refused) {
    std::vector<BYTE> devMode = A4Record();
    GuardedBuffer buffer(sizeof(JobDataRecord), 0);
    JobDataRecord* record = Fresh(buffer, 1);
    EXPECT_EQ(DRVUIGetJobDataEx2(reinterpret_cast<DEVMODEW*>(devMode.data()), record, L"QZ no such printer"), 1);
    EXPECT_EQ(DRVUIGetJobDataEx2(nullptr, record, DemoPrinter()), 1);
    EXPECT_EQ(DRVUIGetJobDataEx2(reinterpret_cast<DEVMODEW*>(devMode.data()), nullptr, DemoPrinter()), 1);
    EXPECT_EQ(record->margins[0], static_cast<int>(0xEEEEEEEE)) << "left as given";
    // A short record at the end of readable memory is read by its sizes.
    GuardedBuffer shortRecord(kPublicDevModeSize, 0);
    std::memcpy(shortRecord.data(), devMode.data(), kPublicDevModeSize);
    PokeAt<WORD>(devMode, offsetof(DEVMODEW, dmDriverExtra), 0);
    reinterpret_cast<DEVMODEW*>(shortRecord.data())->dmDriverExtra = 0;
    EXPECT_EQ(DRVUIGetJobDataEx2(reinterpret_cast<DEVMODEW*>(shortRecord.data()), record, DemoPrinter()), 1);
}

// Geometry: margins by orientation and the 2048/256 option, offsets and
// the layout kind, worked out by hand. A4's margin set is 43 (1/360 inch)
// on every side; at 360 dpi that is 43 dots.
TEST(JobData, Geometry) {
    struct Case {
        const char* name;
        std::function<void(std::vector<BYTE>&)> adjust;
        int margins[4];
        int offsets[5];
        DWORD layoutKind, adjustFlag;
    };
    const Case cases[] = {
        // Portrait, single page.
        {"portrait", [](auto&) {}, {43, 43, 43, 43}, {0, 0, 0, 0, 0}, 0, 0},
        // Borderless layout (468 flag 1): top and bottom margins 0;
        // offset 1 the page length in dots for orientation 2.
        {"borderless landscape", [](auto& r) {
             PokeAt<DWORD>(r, 468, 0x1);
             PokeAt<short>(r, offsetof(DEVMODEW, dmOrientation), DMORIENT_LANDSCAPE);
         },
         {0, 43, 0, 43}, {4209, 0, 0, 0, 0}, 2, 1},
        // Portrait keeps the page upright: left, top, right, bottom; offset
        // 1 the page width.
        {"borderless portrait", [](auto& r) { PokeAt<DWORD>(r, 468, 0x101); }, {43, 0, 43, 0}, {2976, 0, 0, 0, 0}, 3, 1},
    };
    std::vector<BYTE> devMode;
    GuardedBuffer buffer(sizeof(JobDataRecord), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        devMode = A4Record();
        c.adjust(devMode);
        JobDataRecord* record = Fresh(buffer, 1);
        ASSERT_EQ(DRVUIGetJobDataEx2(reinterpret_cast<DEVMODEW*>(devMode.data()), record, DemoPrinter()), 1);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(record->margins[i], c.margins[i]) << "margin " << i;
        for (int i = 0; i < 5; ++i) EXPECT_EQ(record->offsets[i], c.offsets[i]) << "offset " << i + 1;
        EXPECT_EQ(record->layoutKind, c.layoutKind);
        EXPECT_EQ(record->adjust, c.adjustFlag);
        EXPECT_EQ(record->paperId, 9);
        EXPECT_EQ(record->unknown20[0], 0xEE) << "bytes between the fields stay";
        EXPECT_EQ(record->sourceName[0], 0xEEEE) << "kind 1 writes no names";
    }
}

// The job-data model's A4 has margin sets whose sides all differ: the
// plain set (left, top, right, bottom) 10, 20, 30, 40, the set of the
// turned paper 50, 60, 70, 80 and the set of margin choice 0 (the
// expansion e0..e3) 14, 22, 39, 50; its roll feed (index 4, id 265) has
// the flag 0x80000 at +8 and a printable width W of 13 inches, 4680
// (model/demo/scenarios/job-data.toml). Every record is A4Record's: 360
// dpi, so a length in 1/360 inch is as many dots, the page pw x pl =
// 2976 x 4209 and printable PW x PL = 2890 x 4123.
const std::wstring& JobDataPrinter() { return PrinterOf(L"QZDEMO-job-data.CFG"); }

struct GeometryCase {
    const char* name;
    std::function<void(std::vector<BYTE>&)> adjust;
    int margins[4];
    int offsets[5];
    DWORD layoutKind, adjustFlag;
    WORD paperId = 9;
};

void ExpectGeometry(const std::wstring& printer, const std::vector<GeometryCase>& cases) {
    GuardedBuffer buffer(sizeof(JobDataRecord), 0);
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> devMode = A4Record(printer);
        c.adjust(devMode);
        JobDataRecord* record = Fresh(buffer, 1);
        ASSERT_EQ(DRVUIGetJobDataEx2(reinterpret_cast<DEVMODEW*>(devMode.data()), record, printer.c_str()), 1);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(record->margins[i], c.margins[i]) << "margin " << "ABCD"[i];
        for (int i = 0; i < 5; ++i) EXPECT_EQ(record->offsets[i], c.offsets[i]) << "offset " << i + 1;
        EXPECT_EQ(record->layoutKind, c.layoutKind);
        EXPECT_EQ(record->adjust, c.adjustFlag);
        EXPECT_EQ(record->paperId, c.paperId);
    }
}

void Landscape(std::vector<BYTE>& r) { PokeAt<short>(r, offsetof(DEVMODEW, dmOrientation), DMORIENT_LANDSCAPE); }
// x: the page turned by half a turn (byte 456: 0x100 or 0x800, not both).
void TurnedHalf(std::vector<BYTE>& r) { PokeAt<DWORD>(r, 456, PeekAt<DWORD>(r, 456) | 0x100); }
// m: flag 0x8 of byte 428.
void Mirrored(std::vector<BYTE>& r) { PokeAt<DWORD>(r, 428, PeekAt<DWORD>(r, 428) | 0x8); }
void FromRoll(std::vector<BYTE>& r) {
    PokeAt<short>(r, 324, 4);
    PokeAt<short>(r, offsetof(DEVMODEW, dmDefaultSource), 265);
}

// The margin table by base (upright for portrait, turned for landscape),
// x and m, with the plain set l, t, r, b = 10, 20, 30, 40.
TEST(JobData, MarginsByTurnAndMirror) {
    ExpectGeometry(JobDataPrinter(), {
        {"upright", [](auto&) {}, {10, 20, 30, 40}, {}, 0, 0},
        {"upright, mirrored: r t l b", [](auto& r) { Mirrored(r); }, {30, 20, 10, 40}, {}, 0, 0},
        {"upright, turned half: r b l t", [](auto& r) { TurnedHalf(r); }, {30, 40, 10, 20}, {}, 0, 0},
        {"upright, turned half by the output paper's bit", [](auto& r) { PokeAt<DWORD>(r, 456, 0x800); },
         {30, 40, 10, 20}, {}, 0, 0},
        {"upright, both half turns cancel", [](auto& r) { PokeAt<DWORD>(r, 456, 0x900); }, {10, 20, 30, 40}, {}, 0, 0},
        {"upright, turned half and mirrored: l b r t", [](auto& r) { TurnedHalf(r); Mirrored(r); }, {10, 40, 30, 20},
         {}, 0, 0},
        {"turned: t r b l", [](auto& r) { Landscape(r); }, {20, 30, 40, 10}, {}, 0, 0},
        {"turned, mirrored: b r t l", [](auto& r) { Landscape(r); Mirrored(r); }, {40, 30, 20, 10}, {}, 0, 0},
        {"turned, turned half: b l t r", [](auto& r) { Landscape(r); TurnedHalf(r); }, {40, 10, 20, 30}, {}, 0, 0},
        {"turned, turned half and mirrored: t l b r", [](auto& r) { Landscape(r); TurnedHalf(r); Mirrored(r); },
         {20, 10, 40, 30}, {}, 0, 0},
    });
}

// Borderless by flag 0x8 of byte 468 (no width margins) or 0x4 of byte 456
// (the borderless source): the layout flags take 0x42, so X = PW + A + C
// and Y = PL + B + D; with e0..e3 = 14, 22, 39, 50, h0 = -((14 + 39) / 2)
// = -26. Upright: O1 = X - (e0 + e2), O2 = O4 = h0, O3 = -e1, O5 = -e3;
// with 0x100 of 468, O3 = O5 = 0. Turned: O1 = Y - (e1 + e3), O2 = -e1,
// O4 = -e3, O3 = O5 = h0; with 0x100 of 468 and 0x2 of 472, O2 = O4 = -e0.
TEST(JobData, BorderlessOffsets) {
    ExpectGeometry(JobDataPrinter(), {
        // Left and right margins 0; X = 2890, O1 = 2890 - 53.
        {"no width margins, upright", [](auto& r) { PokeAt<DWORD>(r, 468, 0x8); }, {0, 20, 0, 40},
         {2837, -26, -22, -26, -50}, 0, 1},
        // Every margin 0; Y = 4123, O1 = 4123 - 72.
        {"borderless source, turned",
         [](auto& r) {
             PokeAt<DWORD>(r, 456, 0x4);
             Landscape(r);
         },
         {0, 0, 0, 0}, {4051, -22, -26, -50, -26}, 0, 1},
        {"no width margins with 0x100, upright", [](auto& r) { PokeAt<DWORD>(r, 468, 0x108); }, {0, 20, 0, 40},
         {2837, -26, 0, -26, 0}, 0, 1},
        // Turned: A = t, C = b; Y = 4123 + B + D = 4123.
        {"no width margins with 0x100 and source option 0x2, turned",
         [](auto& r) {
             PokeAt<DWORD>(r, 468, 0x108);
             PokeAt<DWORD>(r, 472, 0x2);
             Landscape(r);
         },
         {20, 0, 40, 0}, {4051, -14, -26, -14, -26}, 0, 1},
    });
}

// The roll feed: the margins are those of the turned paper's set (50, 60,
// 70, 80), the layout kind takes 2, and W - X = 4680 - 2976 = 1704 or
// W - Y = 4680 - 4209 = 471 lands by orientation, x and m. Along the roll
// upright: O1 = W, O4 = W - X (x: O2 instead); turned: O1 = Y, O3 = W - X
// (x: O5 instead; m exchanges O3 and O5). Across the roll (0x200 of 460)
// turned: O1 = W, O2 = W - Y (x: O4 instead); upright: O1 = X, O3 = W - Y
// (x: O5 instead).
TEST(JobData, RollFeedOffsets) {
    ExpectGeometry(JobDataPrinter(), {
        {"along, upright", [](auto& r) { FromRoll(r); }, {50, 60, 70, 80}, {4680, 0, 0, 1704, 0}, 2, 0},
        {"along, upright, turned half", [](auto& r) { FromRoll(r); TurnedHalf(r); }, {70, 80, 50, 60},
         {4680, 1704, 0, 0, 0}, 2, 0},
        {"along, turned", [](auto& r) { FromRoll(r); Landscape(r); }, {60, 70, 80, 50}, {4209, 0, 1704, 0, 0}, 2, 0},
        {"along, turned, turned half", [](auto& r) { FromRoll(r); Landscape(r); TurnedHalf(r); }, {80, 50, 60, 70},
         {4209, 0, 0, 0, 1704}, 2, 0},
        {"along, turned, mirrored", [](auto& r) { FromRoll(r); Landscape(r); Mirrored(r); }, {80, 70, 60, 50},
         {4209, 0, 0, 0, 1704}, 2, 0},
        {"along, turned, turned half and mirrored",
         [](auto& r) { FromRoll(r); Landscape(r); TurnedHalf(r); Mirrored(r); }, {60, 50, 80, 70},
         {4209, 0, 1704, 0, 0}, 2, 0},
        {"across, turned", [](auto& r) { FromRoll(r); Landscape(r); PokeAt<DWORD>(r, 460, 0x200); }, {60, 70, 80, 50},
         {4680, 471, 0, 0, 0}, 2, 0},
        {"across, turned, turned half",
         [](auto& r) { FromRoll(r); Landscape(r); TurnedHalf(r); PokeAt<DWORD>(r, 460, 0x200); }, {80, 50, 60, 70},
         {4680, 0, 0, 471, 0}, 2, 0},
        {"across, upright", [](auto& r) { FromRoll(r); PokeAt<DWORD>(r, 460, 0x200); }, {50, 60, 70, 80},
         {2976, 0, 471, 0, 0}, 2, 0},
        {"across, upright, turned half", [](auto& r) { FromRoll(r); TurnedHalf(r); PokeAt<DWORD>(r, 460, 0x200); },
         {70, 80, 50, 60}, {2976, 0, 0, 0, 471}, 2, 0},
    });
}

// Equal margins (byte 884: 0x1 equal, 0x2 the turned paper's set, which
// the record then reads) on papers of kind 3: a bottom below 42 becomes
// 42, one of 42 or more adds its excess over 42 to the top and stays. A5
// of the print-options model has the sets 43 all round and 43, 43, 43,
// 198; in the margin-rules model its turned set is 43, 43, 43, 30 and
// Legal's 43, 43, 43, 41. Portrait at 360 dpi: A, B, C, D = l, t, r, b.
TEST(JobData, KindThreeEqualMargins) {
    // Legal comes from the rear feeder (256, index 2) only.
    auto paper = [](short id, DWORD printOptions) {
        return [=](std::vector<BYTE>& r) {
            if (id == 5) {
                PokeAt<short>(r, offsetof(DEVMODEW, dmDefaultSource), 256);
                PokeAt<short>(r, 324, 2);
            }
            PokeAt<short>(r, offsetof(DEVMODEW, dmPaperSize), id);
            PokeAt<WORD>(r, 778, static_cast<WORD>(id));
            PokeAt<DWORD>(r, 884, printOptions);
        };
    };
    constexpr short kA5 = 11, kLegal = 5;
    // Booklet printing (dmDuplex 2, flag 0x1 at 896) turns the portrait
    // page: A, B, C, D = t, r, b, l, of equal margins.
    auto booklet = [paper](short id) {
        return [=](std::vector<BYTE>& r) {
            paper(id, 0)(r);
            PokeAt<short>(r, offsetof(DEVMODEW, dmDuplex), DMDUP_VERTICAL);
            PokeAt<DWORD>(r, 896, 0x1);
        };
    };
    ExpectGeometry(PrinterOf(L"QZDEMO-print-options.CFG"), {
        {"plain set, 43 at the bottom: 1 more at the top", paper(kA5, 0x1), {43, 44, 43, 43}, {}, 0, 0, kA5},
        {"booklet, plain set: turned", booklet(kA5), {44, 43, 43, 43}, {}, 0, 0, kA5},
        {"turned set, 198 at the bottom: 156 more at the top", paper(kA5, 0x3), {43, 199, 43, 198}, {}, 0, 0, kA5},
    });
    ExpectGeometry(PrinterOf(L"QZDEMO-margin-rules.CFG"), {
        {"turned set, 30 at the bottom: 42, the top stays", paper(kA5, 0x3), {43, 43, 43, 42}, {}, 0, 0, kA5},
        {"turned set, 41 at the bottom: 42, the top stays", paper(kLegal, 0x3), {43, 43, 43, 42}, {}, 0, 0, kLegal},
        {"turned set without equal margins", paper(kA5, 0x2), {43, 43, 43, 30}, {}, 0, 0, kA5},
    });
}

// Names from the English resource module: the feeder's, plain paper's
// and A4's; paper ids from 768 come from the user custom file.
TEST(JobData, Names) {
    std::vector<BYTE> devMode = A4Record();
    GuardedBuffer buffer(sizeof(JobDataRecord), 0);
    JobDataRecord* record = Fresh(buffer, 2);
    ASSERT_EQ(DRVUIGetJobDataEx2(reinterpret_cast<DEVMODEW*>(devMode.data()), record, DemoPrinter()), 1);
    EXPECT_STREQ(record->sourceName, L"Sheet Feeder");
    EXPECT_STREQ(record->mediaName, L"Plain Paper");
    EXPECT_STREQ(record->paperName, L"A4 210 x 297 mm");
    EXPECT_EQ(record->margins[0], static_cast<int>(0xEEEEEEEE)) << "kind 2 writes no geometry";

    Settings settings = SettingsOn(DemoPrinter());
    FreshUserFile users(*settings);
    users.AddPaper(L"Postcard", 1, 1000, 1480);
    PokeAt<WORD>(devMode, 778, 768);
    record = Fresh(buffer, 2);
    ASSERT_EQ(DRVUIGetJobDataEx2(reinterpret_cast<DEVMODEW*>(devMode.data()), record, DemoPrinter()), 1);
    EXPECT_STREQ(record->paperName, L"Postcard");
}

TEST(UIData, BorderlessExtension) {
    struct Case {
        DWORD optionWord, sourceOptions;
        bool values;
    };
    const Case cases[] = {{0x9, 0, true}, {0x1, 0, false}, {0x9, 0x2, false}, {0x109, 0, false}};
    GuardedBuffer buffer(sizeof(UIDataRecord), 0);
    for (const Case& c : cases) {
        std::vector<BYTE> devMode = A4Record();
        PokeAt<DWORD>(devMode, 468, c.optionWord);
        PokeAt<DWORD>(devMode, 472, c.sourceOptions);
        std::memset(buffer.data(), 0xEE, sizeof(UIDataRecord));
        auto* record = reinterpret_cast<UIDataRecord*>(buffer.data());
        ASSERT_EQ(DRVUIGetUIData2(reinterpret_cast<DEVMODEW*>(devMode.data()), record, nullptr, DemoPrinter()), 1);
        EXPECT_EQ(record->unknown0, 0u);
        EXPECT_EQ(record->unknown8, 0u);
        EXPECT_EQ(record->unknown16, 0);
        EXPECT_EQ(record->unknown18, 0xEEEE);
        EXPECT_EQ(record->unknown40, 0);
        // The A4 output paper's margin set: 43 on every side.
        EXPECT_EQ(record->extensionTop, c.values ? 43 : 0) << std::hex << c.optionWord << " " << c.sourceOptions;
        EXPECT_EQ(record->extensionBottom, c.values ? 43 : 0);
    }
    auto* record = reinterpret_cast<UIDataRecord*>(buffer.data());
    std::memset(buffer.data(), 0xEE, sizeof(UIDataRecord));
    std::vector<BYTE> devMode = A4Record();
    EXPECT_EQ(DRVUIGetUIData2(reinterpret_cast<DEVMODEW*>(devMode.data()), record, nullptr, L"QZ no such printer"), 1);
    EXPECT_EQ(record->unknown0, 0xEEEEEEEEu);
}

TEST(InkSet, Cleared) {
    GuardedBuffer buffer(kInkSetBytes, 0);
    std::vector<BYTE> devMode = A4Record();
    std::memset(buffer.data(), 0xEE, kInkSetBytes);
    EXPECT_EQ(DRVUIGetInkSet(reinterpret_cast<DEVMODEW*>(devMode.data()), buffer.data(), L"QZ no such printer"), 1);
    EXPECT_EQ(buffer.data()[0], 0xEE);
    EXPECT_EQ(DRVUIGetInkSet(reinterpret_cast<DEVMODEW*>(devMode.data()), buffer.data(), DemoPrinter()), 1);
    for (size_t i = 0; i < kInkSetBytes; ++i) ASSERT_EQ(buffer.data()[i], 0) << i;
}

}  // namespace
