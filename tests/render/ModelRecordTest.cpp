// The model record (halftone code, head, colour and pass values, the
// "CW:" nozzle block, the IWF block) and the file list of the rendering
// side. The render scenario's colour print mode carries the halftone
// values base 1, then 2, 9, 11, 5 and 8 (model/demo/scenarios/render.toml).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "RenderSupport.h"
#include "settings/Data.h"

namespace {

constexpr wchar_t kRender[] = L"QZDEMO-render.CFG";

const std::wstring& RenderPrinter() { return PrinterOf(kRender); }

// The halftone code by selector (344) and sub-selector (346), worked out
// by hand from the value table and the code map.
TEST(ModelRecord, HalftoneCodes) {
    struct Case {
        short selector, sub;
        DWORD recordFlags, flags468;
        DWORD code;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 10},  {0, 1, 0, 0, 0},  {0, 2, 0, 0, 2},   {0, 3, 0, 0, 4},  {0, 4, 0, 0, 5},
        {0, 5, 0, 0, 11},  {0, 6, 0, 0, 6},  {0, 8, 0, 0, 6},   {0, 9, 0, 0, 6},  {0, 10, 0, 0, 6},
        {0, 7, 0, 0, 0},   {0, 11, 0, 0, 0},                                        // base 1 -> 0
        {1, 0, 0, 0, 6},                                                             // V2 9
        {2, 0, 0, 0, 2},   {2, 0, 0x100, 0, 0}, {2, 0, 0, 0x101, 0}, {2, 0, 0, 0x1, 2},  // V1 2, or base
        {3, 0, 0, 0, 7},                                                             // V3 11
        {4, 0, 0, 0, 4},                                                             // 3 -> 4
        {5, 0, 0, 0, 2},                                                             // V1 2
        {6, 0, 0, 0, 11},  {6, 0, 0x100, 0, 0},                                      // V4 5, or base
        {7, 0, 0, 0, 6},                                                             // V5 8
        {8, 0, 0, 0, 0},   {-1, 0, 0, 0, 0},                                         // base
    };
    NoLeak noLeak;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "selector " << c.selector << ", sub " << c.sub << ", record 0x" << std::hex
                                        << c.recordFlags << ", 468 0x" << c.flags468);
        RequestParts parts = PartsFor(RenderPrinter());
        PokeAt<short>(parts.record, 344, c.selector);
        PokeAt<short>(parts.record, 346, c.sub);
        PokeAt<DWORD>(parts.record, 468, c.flags468);
        Handle handle(RenderPrinter(), parts);
        ASSERT_NE(handle.get(), nullptr);
        handle.record()->flags |= c.recordFlags;
        auto* model = handle.Make<RenderModelRecord>(kStructModel);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->halftone, c.code);
    }
}

TEST(ModelRecord, HeadColourAndPassValues) {
    struct Case {
        short selector, sub, color;
        bool head, colour;
        DWORD pass;
    };
    const Case cases[] = {
        {0, 0, DMCOLOR_COLOR, true, true, 300},
        {0, 3, DMCOLOR_COLOR, true, false, 300},
        {0, 0, DMCOLOR_MONOCHROME, true, false, 300},
        {0, 8, DMCOLOR_COLOR, false, false, 180},
        {0, 9, DMCOLOR_COLOR, false, false, 180},
        {3, 0, DMCOLOR_COLOR, false, false, 220},
        {1, 0, DMCOLOR_COLOR, false, false, 180},
    };
    NoLeak noLeak;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "selector " << c.selector << ", sub " << c.sub << ", colour " << c.color);
        RequestParts parts = PartsFor(RenderPrinter());
        PokeAt<short>(parts.record, offsetof(DEVMODEW, dmColor), c.color);
        PokeAt<short>(parts.record, 344, c.selector);
        PokeAt<short>(parts.record, 346, c.sub);
        PokeAt<WORD>(parts.record, 350, 300);
        PokeAt<short>(parts.record, 372, -3);
        PokeAt<short>(parts.record, 374, 4);
        const short colours[] = {1, -2, 3, -4};
        for (int i = 0; i < 4; ++i) PokeAt<short>(parts.record, 376 + 2 * i, colours[i]);
        Handle handle(RenderPrinter(), parts);
        ASSERT_NE(handle.get(), nullptr);
        auto* model = handle.Make<RenderModelRecord>(kStructModel);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->headX, c.head ? -3 : 0);
        EXPECT_EQ(model->headY, c.head ? 4 : 0);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(model->color[i], c.colour ? colours[i] : 0) << i;
        EXPECT_EQ(model->passValue, c.pass);
        EXPECT_EQ(model->unknown8, 0u);
        EXPECT_EQ(model->unknown44, 0u);
    }
}

TEST(ModelRecord, Value342) {
    NoLeak noLeak;
    const std::pair<short, DWORD> cases[] = {{0, 0}, {1, 2}, {2, 3}, {3, 1}, {-1, 1}};
    for (auto [stored, value] : cases) {
        RequestParts parts = PartsFor(DemoPrinter());
        PokeAt<short>(parts.record, 342, stored);
        Handle handle(DemoPrinter(), parts);
        auto* model = handle.Make<RenderModelRecord>(kStructModel);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->printModeOption, value) << stored;
        EXPECT_EQ(model->version, 3);
    }
}

std::vector<BYTE> HeadId(DWORD use, BYTE firstBase, BYTE secondBase) {
    std::vector<BYTE> item(112, 0);
    PokeAt<DWORD>(item, 0, use);
    for (int j = 0; j < 16; ++j) PokeAt<DWORD>(item, 8 + 4 * j, static_cast<DWORD>(firstBase + j));
    for (int j = 0; j < 10; ++j) PokeAt<DWORD>(item, 72 + 4 * j, static_cast<DWORD>(secondBase + j));
    return item;
}

std::vector<BYTE> NozzleImage(const std::vector<std::vector<BYTE>>& groups, BYTE kind) {
    std::vector<BYTE> image;
    for (const auto& layout : groups) {
        image.insert(image.end(), {'C', 'W', ':', kind});
        image.insert(image.end(), layout.begin(), layout.end());
        image.push_back(0xFE);
    }
    image.push_back(0xFF);
    image.resize(kNozzleBlockBytes, 0);
    return image;
}

// The demo model has three layout positions (its variant bytes); the
// render scenario writes two groups, the second from the item's second set.
TEST(ModelRecord, NozzleBlock) {
    struct Case {
        const wchar_t* model;
        DWORD use;  // the item's first value; 0: no item
        std::vector<std::vector<BYTE>> groups;
    };
    const Case cases[] = {
        {kBase, 0, {{'2', '2', '2'}}},
        {kRender, 0, {{'2', '2', '2'}, {'2', '2', '2'}}},
        {kRender, 1, {{0x10, 0x11, 0x12}, {0x40, 0x41, 0x42}}},
        {kRender, 2, {{'2', '2', '2'}, {'2', '2', '2'}}},
    };
    NoLeak noLeak;
    for (const Case& c : cases) {
        const std::wstring& printer = PrinterOf(c.model);
        SCOPED_TRACE(testing::Message() << std::string(printer.begin(), printer.end()) << ", item " << c.use);
        PrinterValues values(printer, {L"VQ_HEADID"});
        if (c.use != 0) {
            const std::vector<BYTE> item = HeadId(c.use, 0x10, 0x40);
            SetPrinterValue(printer, L"VQ_HEADID", REG_BINARY, item.data(), static_cast<DWORD>(item.size()));
        }
        Handle handle(printer, PartsFor(printer));
        ASSERT_NE(handle.get(), nullptr);
        auto* model = handle.Make<RenderModelRecord>(kStructModel);
        ASSERT_NE(model, nullptr);
        ASSERT_NE(model->nozzles, nullptr);
        const BYTE kind = model->nozzles[3];
        EXPECT_TRUE(kind >= 1 && kind <= 4);
        EXPECT_EQ(std::vector<BYTE>(model->nozzles, model->nozzles + kNozzleBlockBytes), NozzleImage(c.groups, kind));
    }
}

// The IWF block: the model's count and that many bytes of the item, or
// "2" for each when the item is missing or of another count.
TEST(ModelRecord, IwfBlock) {
    struct Case {
        std::vector<BYTE> item;
        std::vector<BYTE> block;
    };
    const Case cases[] = {
        {{}, {3, '2', '2', '2'}},
        {{3, 7, 8, 9, 0, 0, 0, 0}, {3, 7, 8, 9}},
        {{2, 7, 8, 0, 0, 0, 0, 0}, {3, '2', '2', '2'}},
    };
    NoLeak noLeak;
    for (const Case& c : cases) {
        PrinterValues values(DemoPrinter(), {L"VXIWF_INFO"});
        if (!c.item.empty())
            SetPrinterValue(DemoPrinter(), L"VXIWF_INFO", REG_BINARY, c.item.data(), static_cast<DWORD>(c.item.size()));
        Handle handle(DemoPrinter(), PartsFor(DemoPrinter()));
        auto* model = handle.Make<RenderModelRecord>(kStructModel);
        ASSERT_NE(model, nullptr);
        ASSERT_NE(model->iwfInfo, nullptr);
        std::vector<BYTE> block(model->iwfInfo, model->iwfInfo + kRenderSmallBlock);
        std::vector<BYTE> expected = c.block;
        expected.resize(kRenderSmallBlock, 0);
        EXPECT_EQ(block, expected);
    }
}

// Without the calibration sources the optional fields stay null; a
// version-2 record has no version-3 fields.
TEST(ModelRecord, OptionalFields) {
    NoLeak noLeak;
    Handle handle(DemoPrinter(), PartsFor(DemoPrinter()));
    auto* model = handle.Make<RenderModelRecord>(kStructModel);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->calibrationBase, nullptr);
    EXPECT_EQ(model->highPrecisionId, nullptr);
    EXPECT_EQ(model->calibrationFile, nullptr);
    EXPECT_EQ(model->colorBlock, nullptr);

    RenderStructContext context{};
    ReadRenderVersions(&context, handle.record()->settings);
    context.modelVersion = 2;
    RenderModelRecord* v2 = AllocModelRecord(&context);
    ASSERT_NE(v2, nullptr);
    EXPECT_EQ(FillModelRecord(&context, v2, handle.record()), 1);
    EXPECT_EQ(v2->version, 2);
    EXPECT_EQ(v2->highPrecisionId, nullptr);
    EXPECT_EQ(v2->calibrationFile, nullptr);
    EXPECT_EQ(v2->colorBlock, nullptr);
    EXPECT_EQ(FreeModelRecord(&context, v2), 1);
}

bool EndsWith(const char* text, const std::string& tail) {
    const std::string s(text);
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(FileList, ModulesAndOneResource) {
    NoLeak noLeak;
    Handle handle(DemoPrinter(), PartsFor(DemoPrinter()));
    auto* list = handle.Make<RenderFileListRecord>(kStructFileList);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(EndsWith(list->halftoneModule, "\\QZHTEN64.DLL")) << list->halftoneModule;
    EXPECT_TRUE(EndsWith(list->rzModule, "\\QZRZAP64.DLL")) << list->rzModule;
    ASSERT_EQ(list->count, 1u);
    ASSERT_NE(list->list, nullptr);
    EXPECT_TRUE(EndsWith(list->list[0], "\\QZD100OR.DAT")) << list->list[0];
    EXPECT_EQ(list->requestValue, 0x1234u);
    EXPECT_EQ(list->optionsValue, 0x5678u);
}

// Each further entry adds one to the sixth character of the file name.
TEST(FileList, NumberedResources) {
    NoLeak noLeak;
    const std::wstring printer = VariantPrinter(L"S_RENDER_FILES", {FileKey(L"OutPutResouceNum", L"3.DAT"),
                                                                    FileKey(L"OutPutResource", L"ABCDE0.DAT")});
    Handle handle(printer, PartsFor(printer));
    ASSERT_NE(handle.get(), nullptr);
    auto* list = handle.Make<RenderFileListRecord>(kStructFileList);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 3u);
    const std::string first(list->list[0]);
    ASSERT_TRUE(EndsWith(first.c_str(), "\\ABCDE0.DAT")) << first;
    const std::string folder = first.substr(0, first.size() - std::strlen("ABCDE0.DAT"));
    EXPECT_EQ(std::string(list->list[1]), folder + "ABCDE1.DAT");
    EXPECT_EQ(std::string(list->list[2]), folder + "ABCDE2.DAT");
    // The pointers name the strings that follow them in the one block.
    EXPECT_EQ(reinterpret_cast<BYTE*>(list->list[0]), reinterpret_cast<BYTE*>(list->list) + 3 * sizeof(char*));
    EXPECT_EQ(list->list[1] - list->list[0], static_cast<ptrdiff_t>(kRenderPathBytes));
}

TEST(FileList, NoResources) {
    NoLeak noLeak;
    const std::wstring printer = VariantPrinter(L"S_RENDER_NOFILES", {FileKey(L"OutPutResouceNum", nullptr)});
    Handle handle(printer, PartsFor(printer));
    ASSERT_NE(handle.get(), nullptr);
    auto* list = handle.Make<RenderFileListRecord>(kStructFileList);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, 0u);
    EXPECT_EQ(list->list, nullptr);
}

}  // namespace
