// The model record (halftone code, head, colour and pass values, the
// "CW:" nozzle block, the IWF block) and the file list of the rendering
// side. The render scenario's colour print mode carries the halftone
// values base 1, then 2, 9, 11, 5 and 8 (model/demo/scenarios/render.toml).
#include <gtest/gtest.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include "RenderSupport.h"
#include "base/HeldFolders.h"
#include "modeldata/VXFile.h"
#include "settings/Data.h"
#include "tests/common/PlantedLinks.h"
#include "tests/common/PlantedOwners.h"
#include "tests/common/WineShare.h"

namespace {

const std::wstring& RenderPrinter() { return PrinterOf(kRender); }

// The model record's optional roads (model/demo/scenarios/render-model.toml)
// and the nozzle kind bytes of four and seven positions.
constexpr wchar_t kRenderModel[] = L"QZDEMO-render-model.CFG";
constexpr wchar_t kNozzle4[] = L"QZDEMO-nozzle-4.CFG";
constexpr wchar_t kNozzle7[] = L"QZDEMO-nozzle-7.CFG";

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

// A special-source colour job (a colour job of sub-selector 6, 8 or 9 whose
// colour print mode has the rank bonus, outside the colour-preset mode 2)
// keeps the head values 0 and the pass value 180.
TEST(ModelRecord, HeadColourAndPassValues) {
    struct Case {
        short selector, sub, color;
        bool head, colour;
        DWORD pass;
        const wchar_t* model = kRender;
        short colorMode = 1;  // DEVMODE 340; 2 on the preset model: the special case
    };
    const Case cases[] = {
        {0, 0, DMCOLOR_COLOR, true, true, 300},
        {0, 3, DMCOLOR_COLOR, true, false, 300},
        {0, 0, DMCOLOR_MONOCHROME, true, false, 300},
        {0, 8, DMCOLOR_COLOR, false, false, 180},
        {0, 9, DMCOLOR_COLOR, false, false, 180},
        {3, 0, DMCOLOR_COLOR, false, false, 220},
        {1, 0, DMCOLOR_COLOR, false, false, 180},
        {0, 6, DMCOLOR_COLOR, true, true, 300},  // no rank bonus
        {0, 6, DMCOLOR_COLOR, false, false, 180, kRenderModel},
        {0, 5, DMCOLOR_COLOR, true, true, 300, kRenderModel},
        {0, 6, DMCOLOR_MONOCHROME, true, false, 300, kRenderModel},
        {0, 6, DMCOLOR_COLOR, true, true, 300, kRenderModel, 2},
    };
    NoLeak noLeak;
    for (const Case& c : cases) {
        const std::wstring& printer = PrinterOf(c.model);
        SCOPED_TRACE(testing::Message() << std::string(printer.begin(), printer.end()) << ", selector " << c.selector
                                        << ", sub " << c.sub << ", colour " << c.color << ", mode " << c.colorMode);
        RequestParts parts = PartsFor(printer);
        PokeAt<short>(parts.record, 340, c.colorMode);
        PokeAt<short>(parts.record, offsetof(DEVMODEW, dmColor), c.color);
        PokeAt<short>(parts.record, 344, c.selector);
        PokeAt<short>(parts.record, 346, c.sub);
        PokeAt<WORD>(parts.record, 350, 300);
        PokeAt<short>(parts.record, 372, -3);
        PokeAt<short>(parts.record, 374, 4);
        const short colours[] = {1, -2, 3, -4};
        for (int i = 0; i < 4; ++i) PokeAt<short>(parts.record, 376 + 2 * i, colours[i]);
        Handle handle(printer, parts);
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

// The demo model has three layout positions (its variant bytes, kind byte
// 1); the render scenario writes two groups, the second from the item's
// second set. Four, six and seven positions give kind bytes 2, 3 and 4.
// The render-model's one group takes the second set for plain paper's
// standard colour mode (print-mode flag 0x400000 with word-36 flag 0x4000),
// not for its fine mode (id 2); the seven-position model has the print-mode
// flag alone and keeps the first set.
TEST(ModelRecord, NozzleBlock) {
    struct Case {
        const wchar_t* model;
        DWORD use;  // the item's first value; 0: no item
        std::vector<std::vector<BYTE>> groups;
        BYTE kind;
        short printModeId = 1;
    };
    const Case cases[] = {
        {kBase, 0, {{'2', '2', '2'}}, 1},
        {kRender, 0, {{'2', '2', '2'}, {'2', '2', '2'}}, 1},
        {kRender, 1, {{0x10, 0x11, 0x12}, {0x40, 0x41, 0x42}}, 1},
        {kRender, 2, {{'2', '2', '2'}, {'2', '2', '2'}}, 1},
        {kNozzle4, 0, {{'2', '2', '2', '2'}}, 2},
        {kRenderModel, 0, {{'2', '2', '2', '2', '2', '2'}}, 3},
        {kRenderModel, 1, {{0x40, 0x41, 0x42, 0x43, 0x44, 0x45}}, 3},
        {kRenderModel, 1, {{0x10, 0x11, 0x12, 0x13, 0x14, 0x15}}, 3, 2},
        {kNozzle7, 1, {{0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16}}, 4},
    };
    NoLeak noLeak;
    for (const Case& c : cases) {
        const std::wstring& printer = PrinterOf(c.model);
        SCOPED_TRACE(testing::Message() << std::string(printer.begin(), printer.end()) << ", item " << c.use
                                        << ", print mode " << c.printModeId);
        PrinterValues values(printer, {L"VQ_HEADID"});
        if (c.use != 0) {
            const std::vector<BYTE> item = HeadId(c.use, 0x10, 0x40);
            SetPrinterValue(printer, L"VQ_HEADID", REG_BINARY, item.data(), static_cast<DWORD>(item.size()));
        }
        RequestParts parts = PartsFor(printer);
        PokeAt<short>(parts.record, 334, c.printModeId);
        Handle handle(printer, parts);
        ASSERT_NE(handle.get(), nullptr);
        auto* model = handle.Make<RenderModelRecord>(kStructModel);
        ASSERT_NE(model, nullptr);
        ASSERT_NE(model->nozzles, nullptr);
        EXPECT_EQ(std::vector<BYTE>(model->nozzles, model->nozzles + kNozzleBlockBytes), NozzleImage(c.groups, c.kind));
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

// The colour block of the colour-preset mode 2: the DEVMODE words at 386,
// 388, 350, 372, 374, 390, 392 and 394 in that order, and 396 as 0 or 1.
TEST(ModelRecord, ColourBlock) {
    struct Case {
        const char* name;
        const wchar_t* model;
        short colorMode;  // DEVMODE 340
        short adjust11;   // DEVMODE 396
        bool made;
        DWORD on;
    };
    const Case cases[] = {
        {"preset mode 2", kRenderModel, 2, 2, true, 1},
        {"preset mode 2, adjustment 11 off", kRenderModel, 2, 0, true, 0},
        {"preset mode 2, adjustment 11 negative", kRenderModel, 2, -1, true, 1},
        {"colour mode 1", kRenderModel, 1, 2, false, 0},
        {"a model without the presets", kBase, 2, 2, false, 0},
    };
    NoLeak noLeak;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring& printer = PrinterOf(c.model);
        RequestParts parts = PartsFor(printer);
        PokeAt<short>(parts.record, 340, c.colorMode);
        PokeAt<short>(parts.record, 386, -3);
        PokeAt<short>(parts.record, 388, 5);
        PokeAt<WORD>(parts.record, 350, 300);
        PokeAt<short>(parts.record, 372, -7);
        PokeAt<short>(parts.record, 374, 8);
        PokeAt<short>(parts.record, 390, -9);
        PokeAt<short>(parts.record, 392, 10);
        PokeAt<short>(parts.record, 394, -11);
        PokeAt<short>(parts.record, 396, c.adjust11);
        Handle handle(printer, parts);
        ASSERT_NE(handle.get(), nullptr);
        auto* model = handle.Make<RenderModelRecord>(kStructModel);
        ASSERT_NE(model, nullptr);
        if (!c.made) {
            EXPECT_EQ(model->colorBlock, nullptr);
            continue;
        }
        EXPECT_NE(model->colorBlock, nullptr);
        if (model->colorBlock == nullptr) continue;
        const RenderColorBlock& b = *model->colorBlock;
        EXPECT_EQ(b.version, 1u);
        const int expected[8] = {-3, 5, 300, -7, 8, -9, 10, -11};
        for (int i = 0; i < 8; ++i) EXPECT_EQ(b.values[i], expected[i]) << "value " << i;
        EXPECT_EQ(b.colorAdjust11On, c.on);
    }
}

// The item-157 data: read whole when the model asks for it and item 156
// has flag 1 or 2.
TEST(ModelRecord, HighPrecisionData) {
    struct Case {
        const char* name;
        const wchar_t* model;
        long long hpi;  // item 156; -1: none
        bool data;      // item 157 stored
        bool copied;
    };
    const Case cases[] = {
        {"flag 1", kRenderModel, 1, true, true},
        {"flag 2", kRenderModel, 2, true, true},
        {"flag 4", kRenderModel, 4, true, false},
        {"no item 156", kRenderModel, -1, true, false},
        {"no data", kRenderModel, 1, false, false},
        {"a model that does not ask", kBase, 1, true, false},
    };
    const std::vector<BYTE> stored = {0x20, 3, 1, 2, 3, 0, 0xFF};
    NoLeak noLeak;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring& printer = PrinterOf(c.model);
        PrinterValues values(printer, {L"HPIInfo", L"HighPrecisionID"});
        if (c.hpi >= 0) {
            const DWORD hpi = static_cast<DWORD>(c.hpi);
            SetPrinterValue(printer, L"HPIInfo", REG_DWORD, &hpi, sizeof hpi);
        }
        if (c.data)
            SetPrinterValue(printer, L"HighPrecisionID", REG_BINARY, stored.data(), static_cast<DWORD>(stored.size()));
        Handle handle(printer, PartsFor(printer));
        ASSERT_NE(handle.get(), nullptr);
        auto* model = handle.Make<RenderModelRecord>(kStructModel);
        ASSERT_NE(model, nullptr);
        if (!c.copied) {
            EXPECT_EQ(model->highPrecisionId, nullptr);
            continue;
        }
        EXPECT_NE(model->highPrecisionId, nullptr);
        if (model->highPrecisionId == nullptr) continue;
        EXPECT_EQ(std::vector<BYTE>(model->highPrecisionId, model->highPrecisionId + stored.size()), stored);
        EXPECT_EQ(GlobalSize(GlobalHandle(model->highPrecisionId)), stored.size()) << "a block of the item's size";
    }
}

// The item-157 data's second byte claims the data bytes after the first
// two, which the rendering module reads: the block holds at least that
// many, zeros after the value.
TEST(ModelRecord, HighPrecisionDataHeldAsLongAsItClaims) {
    struct Case {
        const char* name;
        std::vector<BYTE> stored;
        size_t block;
    };
    const Case cases[] = {
        {"two bytes claiming 255", {0x20, 0xFF}, 257},
        {"one byte", {0x20}, 2},
        {"one short of its claim", {0x20, 0x03, 0x01, 0x02}, 5},
        {"as many as claimed", {0x20, 0x03, 0x01, 0x02, 0x03}, 5},
        {"two short of its claim", {0x20, 0x03, 0x01}, 5},
        {"more than claimed", {0x20, 0x00, 0x01}, 3},
    };
    const std::wstring& printer = PrinterOf(kRenderModel);
    PrinterValues values(printer, {L"HPIInfo", L"HighPrecisionID"});
    const DWORD hpi = 1;
    SetPrinterValue(printer, L"HPIInfo", REG_DWORD, &hpi, sizeof hpi);
    NoLeak noLeak;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetPrinterValue(printer, L"HighPrecisionID", REG_BINARY, c.stored.data(), static_cast<DWORD>(c.stored.size()));
        Handle handle(printer, PartsFor(printer));
        ASSERT_NE(handle.get(), nullptr);
        auto* model = handle.Make<RenderModelRecord>(kStructModel);
        ASSERT_NE(model, nullptr);
        ASSERT_NE(model->highPrecisionId, nullptr);
        ASSERT_EQ(GlobalSize(GlobalHandle(model->highPrecisionId)), c.block);
        std::vector<BYTE> held = c.stored;
        held.resize(c.block, 0);
        EXPECT_EQ(std::vector<BYTE>(model->highPrecisionId, model->highPrecisionId + c.block), held);
    }
}

std::wstring CommonDataFolder() {
    wchar_t common[MAX_PATH] = {};
    EXPECT_TRUE(SHGetSpecialFolderPathW(nullptr, common, CSIDL_COMMON_APPDATA, TRUE));
    return std::wstring(common) + L"\\VEXOR";
}

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// A registry key of the 32-bit view, with its values, removed again at the
// end.
class Key32 {
public:
    explicit Key32(std::wstring path) : m_path(std::move(path)) { Remove(); }
    ~Key32() { Remove(); }
    void Set(const wchar_t* name, DWORD type, const void* data, DWORD size) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, m_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(key);
    }
    void Remove() { RegDeleteKeyExW(HKEY_LOCAL_MACHINE, m_path.c_str(), KEY_WOW64_32KEY, 0); }

private:
    std::wstring m_path;
};

// A data file of the maker's common application-data folder and the
// folders made for it below that folder, removed again however the test
// ends.
class DataFile {
public:
    DataFile(std::wstring path, std::vector<std::wstring> folders)
        : m_path(std::move(path)), m_folders(std::move(folders)) {}
    ~DataFile() { Remove(); }
    void Write(const std::wstring& text) {
        CreateDirectoryW(CommonDataFolder().c_str(), nullptr);
        for (const auto& folder : m_folders) CreateDirectoryW(folder.c_str(), nullptr);
        WriteTextFile(m_path, text);
    }
    void Remove() {
        DeleteFileW(m_path.c_str());
        for (auto folder = m_folders.rbegin(); folder != m_folders.rend(); ++folder) RemoveDirectoryW(folder->c_str());
    }

private:
    std::wstring m_path;
    std::vector<std::wstring> m_folders;  // outermost first; removed only when empty
};

// The folder the held walk judges a link (a junction, which Wine cannot
// make), by its path.
std::wstring g_linkedFolder;

DWORD JudgeLinkedFolder(const wchar_t* folder, DWORD attributes) {
    return _wcsicmp(folder, g_linkedFolder.c_str()) == 0 ? attributes | FILE_ATTRIBUTE_REPARSE_POINT : attributes;
}

struct HeldFolderSeam {
    explicit HeldFolderSeam(const std::wstring& folder) {
        g_linkedFolder = folder;
        SetHeldFolderAttributes(JudgeLinkedFolder);
    }
    ~HeldFolderSeam() {
        SetHeldFolderAttributes(nullptr);
        g_linkedFolder.clear();
    }
};

// Which look-up of CCM.DAT finds it swapped for a file not to take since
// the other: its flag's or its path's.
enum SwappedAt { kNeither, kAtTheFlag, kAtThePath };
SwappedAt g_swappedAt = kNeither;

bool RefuseSwapped(CcmLookUp lookUp) {
    return (g_swappedAt == kAtTheFlag && lookUp == CcmLookUp::Flag) ||
           (g_swappedAt == kAtThePath && lookUp == CcmLookUp::Path);
}

struct LookUpSeam {
    explicit LookUpSeam(SwappedAt at) {
        g_swappedAt = at;
        SetCcmLookUpSeam(RefuseSwapped);
    }
    ~LookUpSeam() {
        SetCcmLookUpSeam(nullptr);
        g_swappedAt = kNeither;
    }
};

// The calibration base of the demo's model key (driver data key 32,
// "QZ100DEMO"): its flag from CCM.DAT of the model key's device folder
// with the file's path, or, without the file or its flag, from the
// registry's CCM key (32-bit view) with that key's path. Every user may
// make those folders and files: the file counts only when it, its folder
// and the device folder are owned by Administrators (or SYSTEM), whatever
// their lists; one found otherwise, or behind a link, gives no calibration
// base at all, whichever of its two look-ups found it so (the file swapped
// between them, through a seam: no test can time that). Wine makes every
// file its user's: the owners are judged through the seam.
TEST(ModelRecord, CalibrationBase) {
    const std::wstring folder = CommonDataFolder() + L"\\QZ100DEMO";
    const std::wstring device = folder + L"\\XXXXXXXXXXXXXXXXXX";
    const std::wstring file = device + L"\\CCM.DAT";
    const std::wstring keyPath = L"SOFTWARE\\VEXOR\\PRINTER\\CCM\\QZ100DEMO\\XXXXXXXXXXXXXXXXXX";
    const std::wstring none;
    struct Case {
        const char* name;
        const wchar_t* fileFlag;  // null: no CCM.DAT
        long long keyFlag;        // -1: no registry value
        const std::wstring& userOwned;  // empty: file and folders the administrators'
        const std::wstring& link;       // a folder judged a link, or empty
        std::string path;               // empty: null
        bool secondName = false;        // CCM.DAT another name of a file beside its folder
        SwappedAt swapped = kNeither;
    };
    const Case cases[] = {
        {"file flag 1", L"1", -1, none, none, Narrow(file)},
        {"file flag 2", L"2", 2, none, none, Narrow(file)},
        {"file flag 4", L"4", 1, none, none, ""},
        {"registry flag 1", nullptr, 1, none, none, Narrow(keyPath)},
        {"registry flag 4", nullptr, 4, none, none, ""},
        {"neither", nullptr, -1, none, none, ""},
        {"file flag 1, the file a user's", L"1", -1, file, none, ""},
        {"file flag 1, its folder a user's", L"1", -1, device, none, ""},
        {"file flag 1, the device folder a user's", L"1", -1, folder, none, ""},
        {"registry flag 1, the file's folder a link", L"1", 1, none, device, ""},
        {"registry flag 1, the device folder a link", nullptr, 1, none, folder, ""},
        {"file flag 1, a second name of another file", L"1", -1, none, none, "", true},
        // No characters read is no flag.
        {"registry flag 1, the file's flag empty", L"", 1, none, none, Narrow(file)},
        {"file and registry flag 1, refused at the flag", L"1", 1, none, none, "", false, kAtTheFlag},
        {"file and registry flag 1, refused at the path", L"1", 1, none, none, "", false, kAtThePath},
    };
    const std::wstring other = folder + L"\\other.dat";
    NoLeak noLeak;
    Key32 key(keyPath);
    DataFile data(file, {folder, device});
    PlantedOwners owners;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data.Remove();
        key.Remove();
        owners.Clear();
        // The folders stand in every row, the file where it has a flag.
        data.Write(c.fileFlag != nullptr ? std::wstring(L"[CCM]\r\nFlag=") + c.fileFlag + L"\r\n" : L"");
        if (c.fileFlag == nullptr || c.secondName) DeleteFileW(file.c_str());
        if (c.secondName) {
            WriteTextFile(other, L"[CCM]\r\nFlag=1\r\n");
            ASSERT_TRUE(CreateHardLinkW(file.c_str(), other.c_str(), nullptr));
        }
        for (const std::wstring* planted : {&file, &device, &folder})
            owners.Plant(*planted, *planted == c.userOwned ? WinBuiltinUsersSid : WinBuiltinAdministratorsSid);
        if (c.keyFlag >= 0) {
            const DWORD flag = static_cast<DWORD>(c.keyFlag);
            key.Set(L"Flag", REG_DWORD, &flag, sizeof flag);
        }
        const HeldFolderSeam seam(c.link);
        const LookUpSeam swapped(c.swapped);
        Handle handle(DemoPrinter(), PartsFor(DemoPrinter()));
        ASSERT_NE(handle.get(), nullptr);
        auto* model = handle.Make<RenderModelRecord>(kStructModel);
        ASSERT_NE(model, nullptr);
        if (c.path.empty()) {
            EXPECT_EQ(model->calibrationBase, nullptr);
        } else if (model->calibrationBase == nullptr) {
            ADD_FAILURE() << "no calibration base";
        } else {
            EXPECT_EQ(std::string(model->calibrationBase), c.path);
        }
        DeleteFileW(other.c_str());
    }
}

// A model key of 259 characters: its CCM.DAT path does not fit a path's
// 259 characters, so it names no file, least of all the one its cut names
// (the common folder's VEXOR and the key's first characters), and no path
// longer than the 260-character buffer it is asked into is handed on.
TEST(ModelRecord, ACalibrationBaseWhosePathDoesNotFitIsNone) {
    const std::wstring key(259, L'K');
    const std::wstring printer = VariantPrinter(L"S_LONG_MODEL_KEY", {FileKey(L"ModelNameI", key.c_str())});
    const std::wstring cut = (CommonDataFolder() + L"\\" + key).substr(0, MAX_PATH - 1);
    ASSERT_EQ(cut.find(L'\\', CommonDataFolder().size() + 1), std::wstring::npos) << "cut inside the key";
    DataFile data(cut, {});
    data.Write(L"[CCM]\r\nFlag=1\r\n");
    NoLeak noLeak;
    Handle handle(printer, PartsFor(printer));
    ASSERT_NE(handle.get(), nullptr);
    auto* model = handle.Make<RenderModelRecord>(kStructModel);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->calibrationBase, nullptr);
}

// The calibration file of the render-model: serial number SN42 (item 159)
// and the colour print mode's number 42 name the section "SN42.000042" of
// the model's QLMERE.DAT, or the key "SN42\000042" under the model's
// calibration key (32-bit view); its flag must be 1 and its file exist,
// named by a full path of a local drive: any user may set the name, so a
// share or a name looked for in the current folder is no calibration file.
TEST(ModelRecord, CalibrationFile) {
    ScratchFolder scratch;
    const std::wstring calibration = scratch.File(L"cal.bin");
    WriteTextFile(calibration, L"calibration");
    const std::wstring missing = scratch.File(L"none.bin");
    WineShare share(L"qzcalserver", L"cal", {});
    ASSERT_FALSE(share.root.empty()) << "a share of Wine's";
    const std::wstring onShare = share.root + L"\\cal.bin";
    WriteTextFile(onShare, L"calibration");
    struct ShareFile {
        std::wstring path;
        ~ShareFile() { DeleteFileW(path.c_str()); }
    } shareFile{onShare};
    ASSERT_NE(GetFileAttributesW(onShare.c_str()), INVALID_FILE_ATTRIBUTES);
    const std::wstring relative = L"cal.bin";
    CurrentFolder current(scratch.path());
    ASSERT_TRUE(current.Set());
    const std::wstring& printer = PrinterOf(kRenderModel);
    const std::wstring modelName = printer;  // the test printers' driver is named as the printer
    const std::wstring folder = CommonDataFolder() + L"\\" + modelName;
    const std::wstring file = folder + L"\\QLMERE.DAT";
    struct Case {
        const char* name;
        const wchar_t* fileFlag;  // null: no QLMERE.DAT
        const wchar_t* keyFlag;   // null: no registry key
        const std::wstring* named;
        DWORD cri;
        short color;
        bool own;
        bool found;
    };
    const Case cases[] = {
        {"the data file", L"1", nullptr, &calibration, 1, DMCOLOR_COLOR, true, true},
        {"the registry", nullptr, L"1", &calibration, 2, DMCOLOR_COLOR, true, true},
        {"flag 2", L"2", L"1", &calibration, 1, DMCOLOR_COLOR, true, false},
        {"a file that does not exist", L"1", nullptr, &missing, 1, DMCOLOR_COLOR, true, false},
        {"item 158 without flags 1 and 2", L"1", nullptr, &calibration, 4, DMCOLOR_COLOR, true, false},
        {"a monochrome job", L"1", nullptr, &calibration, 1, DMCOLOR_MONOCHROME, true, false},
        {"another interface's record", L"1", nullptr, &calibration, 1, DMCOLOR_COLOR, false, false},
        {"a file on a share", L"1", nullptr, &onShare, 1, DMCOLOR_COLOR, true, false},
        {"a share in the registry", nullptr, L"1", &onShare, 2, DMCOLOR_COLOR, true, false},
        {"a name of the current folder", L"1", nullptr, &relative, 1, DMCOLOR_COLOR, true, false},
    };
    NoLeak noLeak;
    PrinterValues values(printer, {L"CRIInfo", L"SerialNo"});
    Key32 key(L"SOFTWARE\\VEXOR\\PRINTER\\VEXOR Quillmere\\" + modelName + L"\\SN42\\000042");
    const wchar_t serial[] = L"SN42";
    SetPrinterValue(printer, L"SerialNo", REG_SZ, serial, sizeof serial);
    DataFile data(file, {folder});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data.Remove();
        key.Remove();
        SetPrinterValue(printer, L"CRIInfo", REG_DWORD, &c.cri, sizeof c.cri);
        if (c.fileFlag != nullptr)
            data.Write(std::wstring(L"[SN42.000042]\r\nFlag=") + c.fileFlag + L"\r\nCalFN=" + *c.named + L"\r\n");
        if (c.keyFlag != nullptr) {
            const DWORD flag = static_cast<DWORD>(_wtoi(c.keyFlag));
            key.Set(L"Flag", REG_DWORD, &flag, sizeof flag);
            key.Set(L"CalFN", REG_SZ, c.named->c_str(), static_cast<DWORD>((c.named->size() + 1) * sizeof(wchar_t)));
        }
        RequestParts parts = PartsFor(printer);
        PokeAt<short>(parts.record, offsetof(DEVMODEW, dmColor), c.color);
        Handle handle(printer, parts);
        ASSERT_NE(handle.get(), nullptr);
        ASSERT_EQ(std::wstring(handle.record()->settings->GetModelNamePtr()), modelName);
        if (!c.own) handle.record()->flags &= ~dorlan_flag::kOwnRecord;
        auto* model = handle.Make<RenderModelRecord>(kStructModel);
        ASSERT_NE(model, nullptr);
        if (!c.found) {
            EXPECT_EQ(model->calibrationFile, nullptr);
        } else if (model->calibrationFile == nullptr) {
            ADD_FAILURE() << "no calibration file";
        } else {
            EXPECT_EQ(std::string(model->calibrationFile), Narrow(calibration));
        }
    }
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


// The calibration file's name is any user's to set and the spooler reads
// it: a file behind a link in any folder of its path is no calibration
// file; one behind another kind of reparse point (a synced folder's) is.
TEST(ModelRecord, CalibrationFileBehindALink) {
    ScratchFolder scratch;
    const std::wstring folder = scratch.File(L"calibration");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring calibration = folder + L"\\cal.bin";
    WriteTextFile(calibration, L"calibration");
    const std::wstring& printer = PrinterOf(kRenderModel);
    const std::wstring modelName = printer;  // the test printers' driver is named as the printer
    const struct {
        const char* name;
        const std::wstring* planted;
        DWORD tag;
        bool found;
    } cases[] = {
        {"no link", nullptr, 0, true},
        {"a junction at the scratch folder", &scratch.path(), kTagMountPoint, false},
        {"a symbolic link at the file's folder", &folder, kTagSymbolicLink, false},
        {"a symbolic link as the file", &calibration, kTagSymbolicLink, false},
        {"a cloud placeholder", &calibration, kTagCloud, true},
    };
    NoLeak noLeak;
    PrinterValues values(printer, {L"CRIInfo", L"SerialNo"});
    Key32 key(L"SOFTWARE\\VEXOR\\PRINTER\\VEXOR Quillmere\\" + modelName + L"\\SN42\\000042");
    const wchar_t serial[] = L"SN42";
    SetPrinterValue(printer, L"SerialNo", REG_SZ, serial, sizeof serial);
    const DWORD cri = 2, flag = 1;
    SetPrinterValue(printer, L"CRIInfo", REG_DWORD, &cri, sizeof cri);
    key.Set(L"Flag", REG_DWORD, &flag, sizeof flag);
    key.Set(L"CalFN", REG_SZ, calibration.c_str(), static_cast<DWORD>((calibration.size() + 1) * sizeof(wchar_t)));
    PlantedLinks links;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        links.Clear();
        if (c.planted != nullptr) links.Plant(*c.planted, c.tag);
        Handle handle(printer, PartsFor(printer));
        ASSERT_NE(handle.get(), nullptr);
        auto* model = handle.Make<RenderModelRecord>(kStructModel);
        ASSERT_NE(model, nullptr);
        if (!c.found) {
            EXPECT_EQ(model->calibrationFile, nullptr);
        } else if (model->calibrationFile == nullptr) {
            ADD_FAILURE() << "no calibration file";
        } else {
            EXPECT_EQ(std::string(model->calibrationFile), Narrow(calibration));
        }
    }
    DeleteFileW(calibration.c_str());
    RemoveDirectoryW(folder.c_str());
}

}  // namespace
