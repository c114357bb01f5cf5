// The job-data, UI-data and ink-set queries on records the caller owns,
// each placed against a no-access page.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "RenderSupport.h"
#include "tests/common/GuardedBuffer.h"

namespace {

// An A4 record of 2976 x 4209 dots at 360 dpi, print margins 43 dots.
std::vector<BYTE> A4Record() {
    std::vector<BYTE> r = OwnRecord(DemoPrinter());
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
