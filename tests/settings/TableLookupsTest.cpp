#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/common/SettingsSupport.h"
#include "TestStrings.h"

namespace {

using Ids = std::vector<int>;

HMODULE TestStrings() { return GetModuleHandleW(nullptr); }

template <class T>
Ids ListOf(int count, const std::vector<T>& values) {
    return Ids(values.begin(), values.begin() + count);
}

std::vector<std::wstring> Slots(const std::vector<wchar_t>& names, int count, int slot) {
    std::vector<std::wstring> out;
    for (int i = 0; i < count; ++i) out.emplace_back(names.data() + static_cast<size_t>(i) * slot);
    return out;
}

std::wstring Wide(const char* text) { return std::wstring(text, text + strlen(text)); }

// ------------------------------------------------------------ sources

TEST(SourceBits, OfIndexesAndIds) {
    Settings s = SettingsFor(kOptions);
    const struct {
        short index;
        DWORD bit;
    } current[] = {{0, 0x1}, {1, 0x4}, {3, 0x40}, {5, 0x400}, {15, 0x40000000}, {16, 0}, {-1, 0}};
    for (const auto& c : current) {
        s.Put<short>(324, c.index);
        EXPECT_EQ(s->GetSourceBit(), c.bit) << c.index;
    }
    // Page layout bit 1 moves a source without flag 0x2000 to its upper bit.
    for (DWORD layout : {0u, 1u}) {
        s.Put<DWORD>(888, layout);
        EXPECT_EQ(s->GetSourceBitForIndex(0), layout ? 0x2u : 0x1u);
        EXPECT_EQ(s->GetSourceBitForIndex(5), 0x400u) << "source 16 keeps its lower bit";
        EXPECT_EQ(s->GetSourceBitForId(256), layout ? 0x20u : 0x10u);
        EXPECT_EQ(s->GetSourceBitForId(99), layout ? 0x2000u : 0x1000u) << "no record: the index after the table";
    }
    EXPECT_EQ(s->FindSourceIndexByBin(99), 0);
    EXPECT_EQ(s->FindSourceIndexByBin(7), 0);
    EXPECT_EQ(s->FindSourceIndexByBin(256), 2);
    EXPECT_EQ(s->FindSourceIndexByBin(16), 5);
}

// Source lists of each model; a hidden source only when the registry's
// record lists every source.
TEST(SourceBits, SourceLists) {
    const std::wstring& printer = PrinterOf(kOptions);
    PrinterValues values(printer, {L"VQ_HEADID"});
    const struct {
        const wchar_t* file;
        int word56, word60;
        Ids ids;
        int pair;
    } cases[] = {
        {kBase, 1, 1, {7, 259, 256, 4}, 0},
        {kBorderlessExt, 0, 0, {7, 259, 256, 257, 4, 258, 264}, 0},
        {kOptions, 0, 0, {7, 259, 256, 4, 16}, 0},
        {kOptions, 1, 0, {7, 259, 256, 4, 16}, 0},
        {kOptions, 1, 1, {7, 259, 256, 4, 15, 16}, 1},
    };
    for (const auto& c : cases) {
        Settings s = SettingsFor(c.file);
        std::vector<BYTE> record(112, 0);
        PokeAt<DWORD>(record, 56, c.word56);
        PokeAt<DWORD>(record, 60, c.word60);
        SetPrinterValue(PrinterOf(c.file), L"VQ_HEADID", REG_BINARY, record.data(), 112);
        EXPECT_EQ(s->GetRegistryPair(), c.pair);
        std::vector<WORD> ids(16);
        const int count = s->GetSourceList(ids.data());
        EXPECT_EQ(ListOf(count, ids), c.ids);
        EXPECT_EQ(s->GetSourceList(nullptr), count);
        DeletePrinterValue(PrinterOf(c.file), L"VQ_HEADID");
    }
    Settings s = SettingsFor(kOptions);
    std::vector<BYTE> shortRecord(100, 0);
    PokeAt<DWORD>(shortRecord, 56, 1);
    PokeAt<DWORD>(shortRecord, 60, 1);
    SetPrinterValue(printer, L"VQ_HEADID", REG_BINARY, shortRecord.data(), 100);
    EXPECT_EQ(s->GetRegistryPair(), 0) << "a record of another size";
}

// Kind bits of the sources of each model, from their flag words.
TEST(SourceBits, EntryFlags) {
    const struct {
        const wchar_t* file;
        int index;
        DWORD flags;
    } cases[] = {
        {kBase, 0, 16},           // B 1
        {kBase, 1, 16},           // B 1, A 0x400000
        {kBase, 2, 0x1000},       // B 2
        {kBase, 3, 64},           // B 4
        {kBorderlessExt, 3, 0x1400},  // A 0x4000 | 0x40000 | 0x80000, B 2, model flag 0x200
        {kBorderlessExt, 5, 1},       // A 0x4000, B 0x10
        {kBorderlessExt, 6, 5},       // A 0x4000, B 0x10 | 0x8
        {kOptions, 4, 0x10000},       // B 0x80
        {kOptions, 5, 4},             // A 0x4000, B 0x8, no model flag 0x200
        {kRoll, 4, 1},                // B 0x40 only
        {kBase, 99, 1},               // no record
    };
    for (const auto& c : cases) {
        Settings s = SettingsFor(c.file);
        EXPECT_EQ(s->GetEntryFlags(c.index), c.flags) << c.index;
    }
}

// Every kind of a source's entry, on sources of the test whose flag words
// take each road: first over the plain model, then over the borderless
// extension, which gives the special feeds their kinds only with flag B 8
// (4 or 8) and with flag A 0x80000 (512 or 1024).
TEST(SourceBits, EntryKindOfEveryRoad) {
    const struct {
        short id;
        DWORD plain, extension;
    } cases[] = {
        {301, 2, 2},            // B 0x10; A 0x400000 before 0x40000
        {302, 256, 256},        // B 0x10, A 0x40000
        {303, 8, 1},            // A 0x4000 | 0x40000: with the extension only with B 8
        {304, 8, 8},            // A 0x4000 | 0x40000, B 8
        {305, 4, 512},          // A 0x4000 | 0x80000: with the extension 4 only with B 8
        {306, 128, 128},        // B 4; A 0x400000 before 0x40000
        {307, 2048, 2048},      // B 4, A 0x40000
        {308, 32, 32},          // B 1, A 0x40000
        {309, 0x20000, 0x20000},  // B 0x80, A 0x400000
    };
    for (const wchar_t* file : {L"QZDEMO-entry-kinds.CFG", L"QZDEMO-entry-kinds-ext.CFG"}) {
        const bool extension = std::wstring(file).find(L"ext") != std::wstring::npos;
        Settings s = SettingsFor(file);
        for (const auto& c : cases) {
            const int index = s->FindSourceIndexByBin(c.id);
            ASSERT_GT(index, 3) << c.id;
            EXPECT_EQ(s->GetEntryFlags(index), extension ? c.extension : c.plain) << c.id << (extension ? " extension" : "");
        }
    }
}

// ------------------------------------------------------------ papers

// Demo papers by list index: A4 (9), Letter (1), 4 x 6 (130), Legal (5),
// A5 (11) and the user size (256); user papers follow.
TEST(Papers, IdsAndListIndexes) {
    Settings s = SettingsFor(kBase);
    FreshUserFile papers(*s);
    papers.AddPaper(L"Card", 1, 1000, 1500);
    const struct {
        short listIndex;
        int user, userIndex, id;
    } cases[] = {{0, 0, 0, 9}, {2, 0, 0, 130}, {5, 0, 0, 256}, {6, 1, 0, 768}, {8, 1, 2, 0}};
    for (const auto& c : cases) {
        s.Put<short>(322, c.listIndex);
        EXPECT_EQ(s->IsUserPaperSelected(), c.user) << c.listIndex;
        EXPECT_EQ(s->GetUserPaperIndex(), c.userIndex) << c.listIndex;
        EXPECT_EQ(s->GetPaperSizeId(c.listIndex), c.id) << c.listIndex;
    }
    EXPECT_EQ(s->IsPaperIdAt(130, 2), 1);
    EXPECT_EQ(s->IsPaperIdAt(130, 3), 0);
    EXPECT_EQ(s->IsPaperIdAt(9, 99), 0);
    EXPECT_EQ(s->IsPaperForSourceBits(3, 0x10), 1) << "Legal on the rear feeder";
    EXPECT_EQ(s->IsPaperForSourceBits(3, 0x3), 0);
    EXPECT_EQ(s->IsPaperForSourceBits(3, 0x3), 0);
    for (const auto& [id, index] : std::vector<std::pair<int, int>>{{9, 0}, {5, 3}, {256, 5}, {768, 6}, {1234, 0}})
        EXPECT_EQ(s->FindPaperListIndexById(id), index) << id;
    EXPECT_EQ(s->CountPapersForSource(0x1, 0), 5);
    EXPECT_EQ(s->CountPapersForSource(0x40, 0), 4);
    EXPECT_EQ(s->CountPapersForSource(0x3, 1), 6);
    EXPECT_EQ(s->CountPapersForSource(0x4, 1), 3) << "the user paper does not fit source 259";

    std::vector<WORD> ids(16);
    s.Put<short>(324, 3);
    EXPECT_EQ(ListOf(s->GetPaperSizeList(ids.data()), ids), (Ids{9, 1, 5, 256}));
    s.Put<short>(324, 0);
    EXPECT_EQ(ListOf(s->GetPaperSizeList(ids.data()), ids), (Ids{9, 1, 130, 11, 256}));
    EXPECT_EQ(s->GetPaperSizeList(nullptr), 5);
}

// The paper lists of the current source (dmDefaultSource): built-in papers
// in table order, then the user papers when the source takes them.
TEST(Papers, ListsOfTheCurrentSource) {
    const struct {
        const wchar_t* file;
        short source;
        Ids ids;
    } cases[] = {
        {kBase, 7, {9, 1, 130, 11, 256, 768, 769}},
        {kBase, 259, {9, 1, 130}},
        {kBase, 4, {9, 1, 5, 256, 768}},
        {kBase, 99, {9, 1, 130, 11, 256, 768, 769}},  // no record: source 0
        {kOptions, 7, {9, 1, 130, 5, 11, 256, 768, 769}},  // Legal on the lower, A5 on the upper bit
        {kOptions, 16, {5}},                               // the upper bit alone does not count here
    };
    for (const auto& c : cases) {
        Settings s = SettingsFor(c.file);
        FreshUserFile papers(*s);
        papers.AddPaper(L"Card", 1, 1000, 1500);
        papers.AddPaper(L"Inch card", 2, 400, 500);
        s.Put<short>(88, c.source);
        std::vector<WORD> ids(16);
        const int count = s->GetPaperIdList(ids.data());
        EXPECT_EQ(ListOf(count, ids), c.ids) << c.source;
        EXPECT_EQ(s->GetPaperIdList(nullptr), count);
        EXPECT_EQ(s->LoadStringListC(nullptr, nullptr), count);
        EXPECT_EQ(s->GetPaperDimensionList(nullptr), count);
    }
}

TEST(Papers, NamesAndSizesOfTheList) {
    Settings s = SettingsFor(kBase);
    FreshUserFile papers(*s);
    papers.AddPaper(L"Card", 1, 1000, 1500);
    papers.AddPaper(L"Inch card", 2, 400, 500);
    s.Put<short>(88, 256);
    std::vector<wchar_t> names(16 * kPaperNameSlot, L'#');
    int count = s->LoadStringListC(names.data(), TestStrings());
    EXPECT_EQ(Slots(names, count, kPaperNameSlot),
              (std::vector<std::wstring>{L"A4", L"Letter", Wide(QZ_TEXT_70).substr(0, 63), L"A5", L"Custom", L"Card",
                                         L"Inch card"}));
    count = s->LoadStringListC(names.data(), nullptr);
    EXPECT_EQ(Slots(names, 2, kPaperNameSlot), (std::vector<std::wstring>{L"A4 210 x 297 mm", L"Letter 8 1/2 x 11 in"}))
        << "the printer's own resource module";

    s.Put<int>(768, 2000);
    s.Put<int>(772, 3000);
    std::vector<int> sizes(32);
    for (WORD unit : {1, 2}) {
        s.Put<WORD>(776, unit);
        ASSERT_EQ(s->GetPaperDimensionList(sizes.data()), 7);
        const int custom[2] = {unit == 1 ? 2000 : 5080, unit == 1 ? 3000 : 7620};
        // 1/360 inch of the tables to 0.1 mm: (x * 254 + 180) / 360.
        EXPECT_EQ(std::vector<int>(sizes.begin(), sizes.begin() + 14),
                  (std::vector<int>{2100, 2970, 2159, 2794, 2159, 3556, 1480, 2100, custom[0], custom[1], 1000, 1500,
                                    1016, 1270}));
    }
}

TEST(Papers, NameOfTheCurrentPaper) {
    Settings s = SettingsFor(kBase);
    FreshUserFile papers(*s);
    papers.AddPaper(L"Card", 1, 1000, 1500);
    wchar_t name[kPaperNameSlot] = L"old";
    EXPECT_EQ(s->LoadItemStringEx(name, TestStrings()), 6);
    EXPECT_EQ(std::wstring(name), L"A4");
    s.Put<short>(78, 5);
    EXPECT_EQ(s->LoadItemStringEx(name, TestStrings()), 6);
    EXPECT_EQ(std::wstring(name), Wide(QZ_TEXT_70).substr(0, 63));
    s.Put<short>(78, 768);
    EXPECT_EQ(s->LoadItemStringEx(name, TestStrings()), 6);
    EXPECT_EQ(std::wstring(name), L"Card");
    s.Put<short>(78, 1234);
    EXPECT_EQ(s->LoadItemStringEx(name, TestStrings()), 6);
    EXPECT_EQ(std::wstring(name), L"");
    EXPECT_EQ(s->LoadItemStringEx(nullptr, nullptr), 6);
}

TEST(Papers, SizeLimitsOfTheCurrentSource) {
    Settings s = SettingsFor(kBase);
    int pair[2] = {};
    EXPECT_EQ(s->GetCurrentSourceSizeLimit(1, pair), 1);
    EXPECT_EQ(pair[0], 2159);
    EXPECT_EQ(pair[1], 11176);
    EXPECT_EQ(s->GetCurrentSourceSizeLimit(0, pair), 1);
    EXPECT_EQ(pair[0], 890);
    EXPECT_EQ(pair[1], 1270);
    s.Put<short>(78, 1234);
    EXPECT_EQ(s->GetCurrentSourceSizeLimit(0, pair), 1);
    EXPECT_EQ(pair[0], 2159) << "an unknown paper gets the maximum";
    s.Put<short>(88, 99);
    pair[0] = pair[1] = -1;
    EXPECT_EQ(s->GetCurrentSourceSizeLimit(1, pair), 1);
    EXPECT_EQ(pair[0], -1) << "no source record: nothing copied";
}

// ------------------------------------------------------------ media

// Demo media by index: plain (1, name 0), glossy (3, name 1), matte (256,
// name 150). Print modes 5 and 9 are glossy and matte.
TEST(Media, IndexesIdsAndNames) {
    Settings s = SettingsFor(kBase);
    for (const auto& [id, index] : std::vector<std::pair<int, int>>{{1, 0}, {3, 1}, {256, 2}, {99, 0}}) {
        s.Put<int>(336, id);
        EXPECT_EQ(s->GetMediaTypeIndex(), index) << id;
        EXPECT_EQ(s->FindMediaTypeIndexById(id), index) << id;
    }
    s.Put<int>(336, 3);
    EXPECT_EQ(s->GetMediaTypeIndexEx(), 1);
    EXPECT_EQ(s->FindMediaTypeEntry(5), 1);
    EXPECT_EQ(s->FindMediaTypeEntry(9), 2);
    EXPECT_EQ(s->FindMediaTypeEntry(99), 0);
    EXPECT_EQ(s->FindMediaTypeById(9), 150);
    EXPECT_EQ(s->FindMediaTypeById(0), 0);
    EXPECT_EQ(s->IsMediaIdInTable(256), 1);
    EXPECT_EQ(s->IsMediaIdInTable(2), 0);
    EXPECT_EQ(s->IsMediaIdInTableSlot2(256), 1);
    std::vector<DWORD> ids(8);
    EXPECT_EQ(ListOf(s->GetMediaIdList(ids.data()), ids), (Ids{1, 3, 256}));
    EXPECT_EQ(s->GetMediaIdList(nullptr), 3);
}

// Name numbers above 99 are strings 4700 + n, the others 1100 + n; each is
// cut to 64 ANSI bytes.
TEST(Media, NameList) {
    const struct {
        const wchar_t* file;
        std::vector<std::wstring> names;
    } cases[] = {{kBase, {Wide(QZ_TEXT_70).substr(0, 63), L"Glossy", L"Matte"}},
                 {kOptions, {Wide(QZ_TEXT_70).substr(0, 63), L"Twelve", L"Matte"}}};
    for (const auto& c : cases) {
        Settings s = SettingsFor(c.file);
        std::vector<wchar_t> names(8 * kPaperNameSlot, L'#');
        const int count = s->LoadItemString(names.data(), TestStrings());
        EXPECT_EQ(Slots(names, count, kPaperNameSlot), c.names);
        EXPECT_EQ(s->LoadItemString(nullptr, TestStrings()), 0) << "no list, no count";
    }
    Settings s = SettingsFor(kBase);
    std::vector<wchar_t> names(8 * kPaperNameSlot);
    EXPECT_EQ(s->LoadItemString(names.data(), nullptr), 3);
    EXPECT_EQ(Slots(names, 3, kPaperNameSlot),
              (std::vector<std::wstring>{L"Plain Paper", L"Glossy Photo Paper", L"Matte Paper"}));
}

TEST(Media, WithoutTheResourceModule) {
    const std::wstring printer =
        VariantPrinter(L"NoUiModule", {FileKey(L"UIRESModuleI64", nullptr), FileKey(L"UIRES2ModuleI64", nullptr),
                                       FileKey(L"UIRESModuleI", nullptr), FileKey(L"UIRES2ModuleI", nullptr)});
    Settings on = SettingsOn(printer);
    CData& data = *on;
    ASSERT_EQ(data.IsValid(), 1);
    std::vector<wchar_t> names(16 * kPaperNameSlot);
    EXPECT_EQ(data.LoadItemString(names.data(), nullptr), 0);
    EXPECT_EQ(data.LoadStringListC(names.data(), nullptr), 0);
    EXPECT_EQ(data.LoadStringListC(nullptr, nullptr), 5) << "the count needs no names";
}

// ------------------------------------------------------------ print modes

// Plain paper's print modes are records 0-4 (4 the hidden alternative, id
// 9), glossy's 5-8 and matte's 9-12, each colour standard, colour fine,
// mono standard, mono fine.
TEST(PrintModes, Searches) {
    Settings s = SettingsFor(kBase);
    EXPECT_EQ(s->FindPrintModeIndex(1, 2), 1);
    EXPECT_EQ(s->FindPrintModeIndex(3, 4), 8);
    EXPECT_EQ(s->FindPrintModeIndex(1, 9), 0) << "hidden";
    EXPECT_EQ(s->FindPrintModeIndex(99, 1), 0);
    s.Put<int>(336, 3);
    s.Put<short>(334, 2);
    EXPECT_EQ(s->GetPrintModeIndex(), 6);
    EXPECT_EQ(s->GetPrintModeIndexAlias(), 6);
    EXPECT_EQ(s->GetPrintModeField(), 1u) << "the key word of a fine mode";

    s.Put<int>(336, 1);
    EXPECT_EQ(s->PickPrintModeIdForMedia(2), 2);
    EXPECT_EQ(s->PickPrintModeIdForMedia(9), 1) << "hidden: the first of the media";
    s.Put<int>(336, 99);
    EXPECT_EQ(s->PickPrintModeIdForMedia(1), 0);

    const struct {
        int index, color, mono, kind2;
    } companions[] = {{1, 1, 3, 1}, {7, 5, 7, 5}, {12, 10, 12, 10}};
    for (const auto& c : companions) {
        EXPECT_EQ(s->GetCompanionPrintModeColor(c.index), c.color);
        EXPECT_EQ(s->GetCompanionPrintModeMono(c.index), c.mono);
        EXPECT_EQ(s->GetCompanionPrintModeKind2(c.index), c.kind2);
    }
}

// Items 0-11 are group A (per media: colour standard, colour fine, mono
// standard, mono fine), 12-17 group B, 18-20 group C.
TEST(PrintModes, Items) {
    Settings s = SettingsFor(kBase);
    EXPECT_EQ(s->GetPrintModeForEntry(4), 1);
    EXPECT_EQ(s->GetPrintModeForEntry(9), 2);
    s.Put<int>(336, 3);
    EXPECT_EQ(s->FindMediaEntry(), 4);
    EXPECT_EQ(s->FindItemForMediaAndColor(2), 5);
    s.Put<short>(340, 0);
    EXPECT_EQ(s->FindItemForMediaAndColor(2), 0) << "glossy mono fine lies past the first B items";
    s.Put<int>(336, 1);
    EXPECT_EQ(s->PickItemPrintModeId(2), 2);
    EXPECT_EQ(s->PickItemPrintModeId(7), 1);
    s.Put<int>(336, 256);
    EXPECT_EQ(s->PickItemPrintModeId(3), 3);
    s.Put<int>(336, 3);
    EXPECT_EQ(s->PickItemPrintModeIdFrom(5), 1);
    s.Put<int>(336, 99);
    EXPECT_EQ(s->PickItemPrintModeId(1), 0);
    EXPECT_EQ(s->PickItemPrintModeIdFrom(1), 0);
}

TEST(PrintModes, ColorKinds) {
    const struct {
        const wchar_t* file;
        int media, printMode;
        short colorMode;
        int wanted, count, kind, flags;
    } cases[] = {
        {kBase, 1, 1, 1, 0, 2, 1, 0x2A},          {kBase, 1, 1, 1, 0x80, 2, 3, 0x2A},
        {kBase, 1, 1, 1, 0x10, 2, 1, 0x2A},       {kBase, 1, 1, 1, 0xA0, 2, 3, 0x2A},
        {kBase, 1, 1, 0, 0, 1, 0, 0x11},          {kBase, 1, 1, 2, 0x40, 0, 0, 0},
        {kColorPresets, 1, 1, 1, 0x30, 2, 1, 0x13}, {kColorPresets, 1, 1, 1, 0, 2, 0, 0x13},
        {kColorPresets, 3, 1, 2, 0, 1, 2, 0x44},  {kOptions, 1, 1, 1, 0x20, 0, 3, -1},
    };
    for (const auto& c : cases) {
        Settings s = SettingsFor(c.file);
        s.Put<int>(336, c.media);
        s.Put<short>(334, static_cast<short>(c.printMode));
        s.Put<short>(340, c.colorMode);
        int kind = -1, flags = -1;
        EXPECT_EQ(s->GetColorKindCount(c.wanted, &kind, &flags), c.count) << c.wanted;
        EXPECT_EQ(kind, c.kind) << c.wanted;
        EXPECT_EQ(flags, c.flags) << c.wanted;
        EXPECT_EQ(s->GetColorKindCount(c.wanted, nullptr, nullptr), c.count);
    }
}

TEST(PrintModes, SelectVisibleRecords) {
    Settings s = SettingsFor(kBase);
    s->SelectPrintModeRecord(5);
    EXPECT_EQ(s.At<int>(336), 3);
    EXPECT_EQ(s.At<short>(334), 1);
    s->SelectPrintModeRecord(4);
    s->SelectPrintModeRecord(99);
    EXPECT_EQ(s.At<int>(336), 3) << "hidden and missing records are not selected";
}

// Plain paper's fine colour mode has the hidden alternative 9; in the
// options model the alternative sets ink bit 4 and clears bit 2, where the
// standard mode would clear bit 4.
TEST(PrintModes, AlternativeRecord) {
    for (const wchar_t* file : {kBase, kOptions}) {
        Settings s = SettingsFor(file);
        s.Put<short>(334, 1);
        EXPECT_EQ(s->CheckPrintModeRecord(), 0) << "no alternative";
        EXPECT_EQ(s.At<short>(334), 1);

        s.Put<short>(334, 2);
        s.Put<DWORD>(428, 0x2);
        s.Put<DWORD>(432, 0x2);
        EXPECT_EQ(s->CheckPrintModeRecord(), 1);
        EXPECT_EQ(s.At<short>(334), 9);
        EXPECT_EQ(s->GetPrintModeIndex(), 4) << "hidden records count while it is in force";
        if (std::wstring(file) == kOptions) {
            EXPECT_EQ(s.At<DWORD>(428), 0x5u);
            EXPECT_EQ(s.At<DWORD>(432), 0x1u);
        }
        s.Put<short>(334, 1);
        EXPECT_EQ(s->CheckPrintModeRecord(), 0);
        EXPECT_EQ(s->FindPrintModeIndex(1, 9), 0) << "and hidden again after";
    }
}

}  // namespace
