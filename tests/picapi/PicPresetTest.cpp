// Presets over the demo printer: the driver's preset file, callers' files
// (fixtures/presets), filters, look-ups and the application of a preset.
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "PicApiSupport.h"
#include "tests/common/GuardedBuffer.h"
#include "tests/common/TestSupport.h"

namespace {

// What the demo model's preset file holds, by PresetID.
constexpr int kDriverPresets = 5;
constexpr int kPlainMedia = 1, kGlossy = 3;

std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

std::wstring CallerFile(const wchar_t* name) { return ProgramFolder() + L"presets\\" + name; }

// A printer of the demo driver whose model is a scenario file of the build
// and whose driver data file names no preset file that exists: a selection
// tries the caller's presets alone.
std::wstring ScenarioPrinter(const wchar_t* name, const wchar_t* modelFile) {
    return VariantPrinter(name, {FileKey(L"CfgFileI", modelFile), FileKey(L"CfgFileI052B", nullptr),
                                 {L"ExportAPI", L"PICPreset", L"QZDNONE.PRE"}});
}

PicPresetFilter AnyFilter() {
    PicPresetFilter filter{};
    filter.sourceKind = filter.sourceOption = filter.paperId = filter.presetType = filter.color = -1;
    return filter;
}

// A preset instance bound to a printer, disposed when it goes.
class PresetBound {
public:
    explicit PresetBound(const std::wstring& printer = DemoPrinter()) {
        EXPECT_EQ(Pic().PICPreset_CreateInstance(&m_handle, 100), 0);
        m_result = Pic().PICPreset_PrinterSpecifiesW(&m_handle, &m_info, printer.c_str());
    }
    ~PresetBound() { Pic().PIC_DisposeInstance(&m_handle); }
    PicHandle* get() { return &m_handle; }
    int result() const { return m_result; }

    int Select(const std::wstring& path, const PicPresetFilter& filter, int* count) {
        GuardedBuffer guarded(sizeof(PicPresetFilter));
        std::memcpy(guarded.data(), &filter, sizeof filter);
        return Pic().PICPreset_SelectPresetW(&m_handle, count, path.c_str(), guarded.data());
    }
    // The PresetIDs of the list, by list index.
    std::vector<int> Listed(int count) {
        std::vector<int> ids;
        for (int i = 0; i < count; ++i) {
            GuardedBuffer info(sizeof(PicPresetInfoW));
            EXPECT_EQ(Pic().PICPreset_GetPresetOfIndexW(&m_handle, info.data(), i), 0) << i;
            ids.push_back(static_cast<int>(reinterpret_cast<PicPresetInfoW*>(info.data())->presetId));
        }
        return ids;
    }

private:
    PicHandle m_handle{};
    PicPrinterInfoW m_info{};
    int m_result = -1;
};

// Item numbers of the record.
constexpr int kSourceItem = 1, kPaperItem = 2, kBorderlessItem = 4, kOrientationItem = 7, kColorItem = 8,
              kMediaItem = 9, kQualityItem = 10, kAutoCutItem = 13, kBidirectionalItem = 15;

int Item(PicHandle* handle, int item) { return DataOf(handle)->slots[SlotOf(item)].value; }

std::string ReadText(const std::wstring& path) {
    std::string text;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return text;
    char chunk[4096];
    DWORD read = 0;
    while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read != 0) text.append(chunk, read);
    CloseHandle(file);
    return text;
}

void WriteText(const std::wstring& path, const std::string& text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

std::wstring DriverPresetFile(const std::wstring& printer) {
    HANDLE handle = nullptr;
    EXPECT_TRUE(OpenPrinterW(const_cast<wchar_t*>(printer.c_str()), &handle, nullptr));
    const std::wstring folder = DriverFolderOf(handle);
    ClosePrinter(handle);
    return folder + L"QZD100.PRE";
}

}  // namespace

// ------------------------------------------------------------ binding

TEST(PicPresets, ExportsNeedAPresetBinding) {
    PicHandle plain{};
    ASSERT_EQ(Pic().PIC_CreateInstance(&plain, 100), 0);
    PicPrinterInfoW info{};
    ASSERT_EQ(Pic().PIC_PrinterSpecifiesW(&plain, &info, DemoPrinter()), 0);
    PicHandle preset{};
    ASSERT_EQ(Pic().PICPreset_CreateInstance(&preset, 100), 0);
    PicPresetFilter filter = AnyFilter();
    int count = -1;
    PicPresetInfoW found{};
    EXPECT_EQ(Pic().PICPreset_SelectPresetW(&plain, &count, L"", &filter), 11);
    // Created but not bound, then bound through the plain export: no preset
    // state either way.
    EXPECT_EQ(Pic().PICPreset_SelectPresetW(&preset, &count, L"", &filter), 8);
    ASSERT_EQ(Pic().PIC_PrinterSpecifiesW(&preset, &info, DemoPrinter()), 0);
    EXPECT_EQ(Pic().PICPreset_GetPresetOfPresetIDW(&preset, &found, 1), 8);
    EXPECT_EQ(Pic().PICPreset_SetPresetOfPresetID(&preset, 1, 1), 8);
    Pic().PIC_DisposeInstance(&plain);
    Pic().PIC_DisposeInstance(&preset);

    // A failed preset binding leaves none behind.
    PresetBound bound;
    ASSERT_EQ(bound.result(), 0);
    EXPECT_EQ(bound.Select(L"", filter, &count), 0);
    EXPECT_EQ(Pic().PICPreset_PrinterSpecifiesW(bound.get(), &info, L"No Such Printer"), 10);
    EXPECT_EQ(bound.Select(L"", filter, &count), 8);
}

// ------------------------------------------------------------ selection

TEST(PicPresets, DriverFileListsItsPresetsInPresetIdOrder) {
    PresetBound pic;
    ASSERT_EQ(pic.result(), 0);
    const Readback before = ReadAll(pic.get());
    int count = -1;
    ASSERT_EQ(pic.Select(L"", AnyFilter(), &count), 0);
    EXPECT_EQ(count, kDriverPresets);
    EXPECT_EQ(pic.Listed(count), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(ReadAll(pic.get()) == before) << "the trial applications were not undone";

    PicPresetInfoW wide{};
    ASSERT_EQ(Pic().PICPreset_GetPresetOfIndexW(pic.get(), &wide, 2), 0);
    EXPECT_STREQ(wide.name, L"Glossy photo A4");
    GuardedBuffer ansi(sizeof(PicPresetInfoA));
    ASSERT_EQ(Pic().PICPreset_GetPresetOfIndex(pic.get(), ansi.data(), 0), 0);
    EXPECT_STREQ(reinterpret_cast<PicPresetInfoA*>(ansi.data())->name, "Plain paper A4, colour");
    EXPECT_EQ(Pic().PICPreset_GetPresetOfIndexW(pic.get(), &wide, count), 12);
    EXPECT_EQ(Pic().PICPreset_GetPresetOfIndexW(pic.get(), &wide, -1), 12);
}

TEST(PicPresets, FiltersGiveTheirCounts) {
    PresetBound pic;
    ASSERT_EQ(pic.result(), 0);
    struct Case {
        const char* name;
        int PicPresetFilter::*field;
        int value;
        std::vector<int> listed;
    };
    const Case cases[] = {
        {"plain presets", &PicPresetFilter::presetType, 1, {1, 2, 5}},
        {"photo presets", &PicPresetFilter::presetType, 2, {3, 4}},
        {"no such type", &PicPresetFilter::presetType, 7, {}},
        // Of the plain-paper presets, black (2) wins over colour (1) and the
        // colour of the moment (5).
        {"best preset", &PicPresetFilter::presetType, PIC_PRESET_TYPE_BEST, {2}},
        {"colour 2", &PicPresetFilter::color, 2, {2}},
        {"colour 3", &PicPresetFilter::color, 3, {5}},
        {"A4", &PicPresetFilter::paperId, kA4, {1, 3}},
        {"Letter", &PicPresetFilter::paperId, kLetter, {2}},
        {"sheet sources", &PicPresetFilter::sourceKind, 1, {1, 2, 3, 4, 5}},
        {"roll sources", &PicPresetFilter::sourceKind, 2, {}},
    };
    for (const Case& c : cases) {
        PicPresetFilter filter = AnyFilter();
        filter.*c.field = c.value;
        int count = -1;
        ASSERT_EQ(pic.Select(L"", filter, &count), 0) << c.name;
        EXPECT_EQ(pic.Listed(count), c.listed) << c.name;
    }
}

TEST(PicPresets, RefusedFiltersAndPaths) {
    PresetBound pic;
    ASSERT_EQ(pic.result(), 0);
    struct Case {
        const char* name;
        int offset;
        int value;
    };
    const Case cases[] = {
        {"source kind 3", 0, 3},     {"source kind 0", 0, 0},   {"source option 3", 4, 3},
        {"colour 4", 16, 4},         {"colour 0", 16, 0},       {"user-defined size", 8, 256},
        {"unknown paper", 8, 12345}, {"reserved byte", 24, 1},  {"last reserved byte", 148, 1},
        {"user presets without a file", 20, 1},
    };
    for (const Case& c : cases) {
        PicPresetFilter filter = AnyFilter();
        std::memcpy(reinterpret_cast<BYTE*>(&filter) + c.offset, &c.value, c.offset >= 24 ? 1 : sizeof c.value);
        int count = -1;
        EXPECT_EQ(pic.Select(L"", filter, &count), 5) << c.name;
        EXPECT_EQ(count, 0) << c.name;
    }
    int count = -1;
    EXPECT_EQ(pic.Select(CallerFile(L"NOSUCH.PRE"), AnyFilter(), &count), 5);
    EXPECT_EQ(pic.Select(std::wstring(300, L'x'), AnyFilter(), &count), 5);
    PicPresetFilter filter = AnyFilter();
    EXPECT_EQ(Pic().PICPreset_SelectPresetW(pic.get(), nullptr, L"", &filter), 5);
    EXPECT_EQ(Pic().PICPreset_SelectPresetW(pic.get(), &count, L"", nullptr), 5);
}

TEST(PicPresets, CallerFilesMergeOrFailTheSelection) {
    PresetBound pic;
    ASSERT_EQ(pic.result(), 0);
    const Readback before = ReadAll(pic.get());
    struct Case {
        const wchar_t* file;
        int result;
        int count;
    };
    const Case cases[] = {
        {L"CALLER.PRE", 0, kDriverPresets + 2},
        {L"MEDIA30.PRE", 0, kDriverPresets + 1},  // plain paper is among its media
        {L"LONGNAME.PRE", 0, kDriverPresets + 1},
        {L"EMPTYCODE.PRE", 0, kDriverPresets + 2},  // an empty code reads 0
        {L"REPEATKEY.PRE", 90, 0},
        {L"IDMISMATCH.PRE", 90, 0},
        {L"NEGATIVEID.PRE", 90, 0},
        {L"MEDIA31.PRE", 90, 0},
        {L"CODETRAIL.PRE", 90, 0},
        {L"NOSECTION.PRE", 90, 0},
        {L"NOPAPER.PRE", 90, 0},
        {L"EMPTY.PRE", 90, 0},
    };
    for (const Case& c : cases) {
        const std::string name(c.file, c.file + wcslen(c.file));
        int count = -1;
        EXPECT_EQ(pic.Select(CallerFile(c.file), AnyFilter(), &count), c.result) << name;
        EXPECT_EQ(count, c.count) << name;
        EXPECT_TRUE(ReadAll(pic.get()) == before) << name;
        // A failed selection leaves no list behind.
        PicPresetInfoW info{};
        EXPECT_EQ(Pic().PICPreset_GetPresetOfIndexW(pic.get(), &info, 0), c.result == 0 ? 0 : 8) << name;
    }

    // The long name is cut to the reader's length.
    int count = 0;
    ASSERT_EQ(pic.Select(CallerFile(L"LONGNAME.PRE"), AnyFilter(), &count), 0);
    PicPresetInfoA info{};
    ASSERT_EQ(Pic().PICPreset_GetPresetOfPresetID(pic.get(), &info, 10060), 0);
    EXPECT_EQ(std::string(info.name), std::string(255, 'N'));

    // Only the caller's presets.
    PicPresetFilter mine = AnyFilter();
    mine.userPresetsOnly = 1;
    ASSERT_EQ(pic.Select(CallerFile(L"CALLER.PRE"), mine, &count), 0);
    EXPECT_EQ(pic.Listed(count), (std::vector<int>{10001, 10002}));
    // The ANSI path names the same file.
    const std::wstring wide = CallerFile(L"CALLER.PRE");
    const std::string path(wide.begin(), wide.end());
    EXPECT_EQ(Pic().PICPreset_SelectPreset(pic.get(), &count, path.c_str(), &mine), 0);
    EXPECT_EQ(count, 2);
}

// CodeNo takes every 32-bit value: 0xFFFFFFFF, written either way, lists
// every preset; one more fails the selection.
TEST(PicPresets, CodeNoUpToTheTopOfItsRange) {
    PresetBound pic;
    ASSERT_EQ(pic.result(), 0);
    const struct {
        const wchar_t* file;
        int result;
        int count;
    } cases[] = {
        {L"CODETOP.PRE", 0, kDriverPresets + 2},
        {L"CODEOVER.PRE", 90, 0},
        {L"CODEOVERDEC.PRE", 90, 0},
    };
    for (const auto& c : cases) {
        const std::string name(c.file, c.file + wcslen(c.file));
        int count = -1;
        EXPECT_EQ(pic.Select(CallerFile(c.file), AnyFilter(), &count), c.result) << name;
        EXPECT_EQ(count, c.count) << name;
    }
    PicPresetFilter mine = AnyFilter();
    mine.userPresetsOnly = 1;
    int count = 0;
    ASSERT_EQ(pic.Select(CallerFile(L"CODETOP.PRE"), mine, &count), 0);
    EXPECT_EQ(pic.Listed(count), (std::vector<int>{10080, 10081}));
}

TEST(PicPresets, DriverFileForAnotherLanguageIsLeftOut) {
    const std::wstring printer = VariantPrinter(L"PresetLanguage", {{L"ExportAPI", L"PICPreset", L"QZDOTHER.PRE"}});
    const std::string demo = ReadText(DriverPresetFile(DemoPrinter()));
    const size_t at = demo.find("Location = 2");
    ASSERT_NE(at, std::string::npos);
    HANDLE handle = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<wchar_t*>(printer.c_str()), &handle, nullptr));
    const std::wstring other = DriverFolderOf(handle) + L"QZDOTHER.PRE";
    ClosePrinter(handle);

    // The demo file under other regions, read by an English user.
    struct Case {
        const char* location;
        int count;
    };
    const Case cases[] = {{"2", kDriverPresets}, {"3", kDriverPresets}, {"1", 0}, {"4", 0}, {"7", 0},
                          {"14", 0},             {"16", 0},             {"0", 0}, {"x", 0}};
    PresetBound pic(printer);
    ASSERT_EQ(pic.result(), 0);
    for (const Case& c : cases) {
        std::string text = demo;
        text.replace(at, 12, std::string("Location = ") + c.location);
        WriteText(other, text);
        int count = -1;
        ASSERT_EQ(pic.Select(L"", AnyFilter(), &count), 0) << c.location;
        EXPECT_EQ(count, c.count) << c.location;
    }

    // A file for another region: only the caller's presets count, and
    // repeating the driver's keys is no conflict.
    int count = -1;
    ASSERT_EQ(pic.Select(CallerFile(L"CALLER.PRE"), AnyFilter(), &count), 0);
    EXPECT_EQ(pic.Listed(count), (std::vector<int>{10001, 10002}));
    EXPECT_EQ(pic.Select(CallerFile(L"REPEATKEY.PRE"), AnyFilter(), &count), 0);
    EXPECT_EQ(pic.Listed(count), (std::vector<int>{1}));
    // No driver file at all.
    DeleteFileW(other.c_str());
    ASSERT_EQ(pic.Select(L"", AnyFilter(), &count), 0);
    EXPECT_EQ(count, 0);
}

// ------------------------------------------------------------ look-ups and application

TEST(PicPresets, LookupBeforeSelectionLoadsTheDriverFile) {
    // The demo's file under a name of this test's own printer, so that it
    // can be changed between the calls.
    const std::wstring printer = VariantPrinter(L"PresetOnce", {{L"ExportAPI", L"PICPreset", L"QZDONCE.PRE"}});
    const std::string demo = ReadText(DriverPresetFile(DemoPrinter()));
    HANDLE handle = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<wchar_t*>(printer.c_str()), &handle, nullptr));
    const std::wstring file = DriverFolderOf(handle) + L"QZDONCE.PRE";
    ClosePrinter(handle);
    WriteText(file, demo);

    PresetBound pic(printer);
    ASSERT_EQ(pic.result(), 0);
    PicPresetInfoW info{};
    ASSERT_EQ(Pic().PICPreset_GetPresetOfPresetIDW(pic.get(), &info, 3), 0);
    EXPECT_EQ(info.presetId, 3u);
    EXPECT_STREQ(info.name, L"Glossy photo A4");
    // No colour was read before the automatic load: colour 3 does not fit.
    EXPECT_EQ(Pic().PICPreset_GetPresetOfPresetIDW(pic.get(), &info, 5), 12);
    EXPECT_EQ(Pic().PICPreset_GetPresetOfPresetIDW(pic.get(), &info, 99), 12);
    EXPECT_EQ(Pic().PICPreset_GetPresetOfIndexW(pic.get(), &info, 0), 8);
    EXPECT_EQ(Pic().PICPreset_SetPresetOfIndex(pic.get(), 0, 1), 8);

    // The file is read once: later look-ups answer from what was read...
    std::string renamed = demo;
    const size_t at = renamed.find("Glossy photo A4");
    ASSERT_NE(at, std::string::npos);
    renamed.replace(at, 15, "Glossy photo renamed");
    WriteText(file, renamed);
    ASSERT_EQ(Pic().PICPreset_GetPresetOfPresetIDW(pic.get(), &info, 3), 0);
    EXPECT_STREQ(info.name, L"Glossy photo A4");
    // ...until a selection reads the file anew.
    int count = 0;
    ASSERT_EQ(pic.Select(L"", AnyFilter(), &count), 0);
    ASSERT_EQ(Pic().PICPreset_GetPresetOfPresetIDW(pic.get(), &info, 3), 0);
    EXPECT_STREQ(info.name, L"Glossy photo renamed");
    DeleteFileW(file.c_str());
}

TEST(PicPresets, ApplyingAPresetChangesTheSettings) {
    PresetBound pic;
    ASSERT_EQ(pic.result(), 0);
    int count = 0;
    ASSERT_EQ(pic.Select(L"", AnyFilter(), &count), 0);
    const std::vector<BYTE> before = DevModeOf(pic.get());

    // Glossy photo A4 (list index 2), landscape.
    ASSERT_EQ(Pic().PICPreset_SetPresetOfIndex(pic.get(), 2, 2), 0);
    EXPECT_EQ(Item(pic.get(), kMediaItem), kGlossy);
    EXPECT_EQ(Item(pic.get(), kPaperItem), kA4);
    EXPECT_EQ(Item(pic.get(), kOrientationItem), 2);
    const auto* glossy = reinterpret_cast<const DEVMODEW*>(DevModeOf(pic.get()).data());
    EXPECT_EQ(glossy->dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(glossy->dmPaperSize, kA4);
    EXPECT_NE(DevModeOf(pic.get()), before);

    // Black on Letter by PresetID; the quality counted down the range.
    ASSERT_EQ(Pic().PICPreset_SetPresetOfPresetID(pic.get(), 2, 1), 0);
    EXPECT_EQ(Item(pic.get(), kMediaItem), kPlainMedia);
    EXPECT_EQ(Item(pic.get(), kPaperItem), kLetter);
    EXPECT_EQ(Item(pic.get(), kColorItem), 2);
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(DevModeOf(pic.get()).data())->dmPaperSize, kLetter);
    EXPECT_EQ(Pic().PICPreset_SetPresetOfPresetID(pic.get(), 77, 1), 12);
}

// Each preset of TRIAL.PRE differs from plain A4 in colour by one key.
TEST(PicPresets, TrialRulesOfSingleKeys) {
    PresetBound pic;
    ASSERT_EQ(pic.result(), 0);
    // Black when the selection begins: colour 3 keeps it.
    auto black = EmptyRequest();
    Ask(*black, kColorItem, 2);
    wchar_t message[1024];
    ASSERT_EQ(Pic().PIC_SetDataW(pic.get(), message, black.get()), 0);
    PicPresetFilter mine = AnyFilter();
    mine.userPresetsOnly = 1;
    int count = 0;
    ASSERT_EQ(pic.Select(CallerFile(L"TRIAL.PRE"), mine, &count), 0);
    // The demo's colour management offers no value 2, which 4 maps to.
    ASSERT_EQ(pic.Listed(count), (std::vector<int>{10101, 10102, 10103, 10105, 10106, 10107, 10108}));
    PicPresetInfoW info{};
    EXPECT_EQ(Pic().PICPreset_GetPresetOfPresetIDW(pic.get(), &info, 10104), 12);

    // Plain A4 in colour offers two qualities, standard and fine, both
    // enabled and both matching: code 21 counts down from the last one,
    // 31 up from the first, and of 99, 5, 10 only 10 (up, the first) is a
    // code that picks.
    ASSERT_EQ(Pic().PICPreset_SetPresetOfPresetID(pic.get(), 10101, 1), 0);
    const auto range = RangeOf(pic.get());
    ASSERT_EQ(range->quality.header.count, 2);
    EXPECT_EQ(range->qualityMatchCount, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(range->quality.entries[i].value, static_cast<DWORD>(i + 1)) << i;
        EXPECT_TRUE(range->quality.entries[i].enabled) << i;
    }
    struct Case {
        int presetId;
        int item;
        int expected;
    };
    const Case cases[] = {
        {10101, 15, 2}, {10102, 15, 1}, {10103, 11, 4}, {10105, 10, 1},
        {10106, 10, 2}, {10107, 10, 1}, {10108, kColorItem, 2},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Pic().PICPreset_SetPresetOfPresetID(pic.get(), c.presetId, 1), 0) << c.presetId;
        EXPECT_EQ(Item(pic.get(), c.item), c.expected) << c.presetId;
        EXPECT_EQ(Item(pic.get(), kMediaItem), kPlainMedia) << c.presetId;
    }
}

// Plain A4 in colour on the auto sheet feeder of the preset model offers
// the levels fine and standard (values 2, 3) and after them the special
// kinds 6 and 15 (values 4, 5): a list of four positions whose first two
// are the range of levels. Codes 1x and 2x count within the levels, 3x and
// 4x over the whole list; item 10 reads back the position taken.
TEST(PicPresets, QualityCodesCountTheLevelsOrTheWholeList) {
    PresetBound pic(ScenarioPrinter(L"PresetQuality", L"QZDEMO-pic-presets.CFG"));
    ASSERT_EQ(pic.result(), 0);
    PicPresetFilter mine = AnyFilter();
    mine.userPresetsOnly = 1;
    int count = 0;
    ASSERT_EQ(pic.Select(CallerFile(L"PRIORITY.PRE"), mine, &count), 0);
    // No code of the last one finds an entry: it does not fit.
    EXPECT_EQ(pic.Listed(count), (std::vector<int>{10201, 10202, 10203, 10204, 10205, 10206, 10207, 10208, 10209,
                                                   10210, 10211}));
    EXPECT_EQ(Pic().PICPreset_SetPresetOfPresetID(pic.get(), 10212, 1), 12);

    // The caller reads the list as positions.
    ASSERT_EQ(Pic().PICPreset_SetPresetOfPresetID(pic.get(), 10201, 1), 0);
    const auto range = RangeOf(pic.get());
    ASSERT_EQ(range->quality.header.count, 4);
    EXPECT_EQ(range->qualityMatchCount, 2);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(range->quality.entries[i].value, static_cast<DWORD>(i + 1)) << i;
        EXPECT_TRUE(range->quality.entries[i].enabled) << i;
    }

    // Item 10's position and the print item it stands for (DEVMODE word
    // 328): 1 and 2 the levels fine and standard, 3 and 4 the kinds 6, 15.
    struct Case {
        int presetId;
        const char* codes;
        int position;
        int item;
    };
    const Case cases[] = {
        {10201, "10", 1, 2},     {10202, "11", 2, 1},    {10203, "20", 2, 1},
        {10204, "21", 1, 2},     {10205, "30", 1, 2},    {10206, "33", 4, 15},
        {10207, "40", 4, 15},    {10208, "41", 3, 6},    {10209, "12, 40", 4, 15},
        {10210, "22, 43", 1, 2}, {10211, "50, 9, 31", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Priority " << c.codes);
        ASSERT_EQ(Pic().PICPreset_SetPresetOfPresetID(pic.get(), c.presetId, 1), 0);
        EXPECT_EQ(Item(pic.get(), kQualityItem), c.position);
        SHORT item = 0;
        std::memcpy(&item, DevModeOf(pic.get()).data() + 328, sizeof item);
        EXPECT_EQ(item, c.item);
        EXPECT_EQ(Item(pic.get(), kSourceItem), 7);
    }
}

// Glossy A4 from a roll source: the only roll-kind source of the preset
// model (257) is marked for borderless layouts, which the search's first
// pass passes over. The list's last entry, the manual feed, is enabled and
// refused by the first pass, so the second pass takes 257. When the last
// entry is a hidden source, offered disabled, there is no second pass and
// the preset does not fit; the sheet-feeder preset fits on both.
TEST(PicPresets, MarkedSourcesOnlyInTheSecondPass) {
    const struct {
        const wchar_t* printer;
        const wchar_t* model;
        DWORD lastSource;
        bool lastEnabled;
        std::vector<int> listed;
        int rollResult;
    } cases[] = {
        {L"PresetSources", L"QZDEMO-pic-presets.CFG", 4, true, {10301, 10302}, 0},
        {L"PresetHiddenLast", L"QZDEMO-pic-presets-hidden.CFG", 15, false, {10302}, 12},
    };
    for (const auto& c : cases) {
        const std::string name(c.model, c.model + wcslen(c.model));
        PresetBound pic(ScenarioPrinter(c.printer, c.model));
        ASSERT_EQ(pic.result(), 0) << name;
        const auto range = RangeOf(pic.get());
        const int sources = range->source.header.count;
        ASSERT_GT(sources, 0) << name;
        EXPECT_EQ(range->source.entries[sources - 1].value, c.lastSource) << name;
        EXPECT_EQ(range->source.entries[sources - 1].enabled != 0, c.lastEnabled) << name;

        PicPresetFilter mine = AnyFilter();
        mine.userPresetsOnly = 1;
        int count = 0;
        ASSERT_EQ(pic.Select(CallerFile(L"ROLLSOURCE.PRE"), mine, &count), 0) << name;
        EXPECT_EQ(pic.Listed(count), c.listed) << name;

        ASSERT_EQ(Pic().PICPreset_SetPresetOfPresetID(pic.get(), 10302, 1), 0) << name;
        EXPECT_EQ(Item(pic.get(), kSourceItem), 7) << name;
        EXPECT_EQ(Pic().PICPreset_SetPresetOfPresetID(pic.get(), 10301, 1), c.rollResult) << name;
        if (c.rollResult != 0) continue;
        EXPECT_EQ(Item(pic.get(), kSourceItem), 257) << name;
        EXPECT_EQ(Item(pic.get(), kMediaItem), kGlossy) << name;
        EXPECT_EQ(Item(pic.get(), kBorderlessItem), 2) << name;
    }
}

// Whether a preset fits is decided from the settings the caller left, not
// from what the presets tried before it changed. On the preset model the
// quality kinds 6 and 15 (positions 3 and 4 of plain A4 in colour) follow a
// preset that switches bidirectional printing on (item 15 = 2): the demo's
// own preset 1, tried first when the demo's preset file is the driver's, or
// a caller's preset between two of the same kind. Each special-kind preset
// is listed, and applying it gives its position and print item (DEVMODE
// word 328).
TEST(PicPresets, PresetsTriedBeforeDecideNothing) {
    const struct {
        const char* name;
        std::wstring printer;
        const wchar_t* file;
        int bidirectionalOn;  // PresetID
        std::vector<int> listed;
        std::vector<std::pair<int, int>> special;  // PresetID, position
    } cases[] = {
        {"the demo's preset file as the driver's",
         VariantPrinter(L"PresetDriverFile",
                        {FileKey(L"CfgFileI", L"QZDEMO-pic-presets.CFG"), FileKey(L"CfgFileI052B", nullptr)}),
         L"PRIORITY.PRE",
         1,
         {10201, 10202, 10203, 10204, 10205, 10206, 10207, 10208, 10209, 10210, 10211},
         {{10206, 4}, {10207, 4}, {10208, 3}, {10209, 4}}},
        {"a caller's preset between",
         ScenarioPrinter(L"PresetQuality", L"QZDEMO-pic-presets.CFG"),
         L"SPECIAL.PRE",
         10402,
         {10401, 10402, 10403, 10404},
         {{10401, 4}, {10403, 4}, {10404, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PresetBound pic(c.printer);
        ASSERT_EQ(pic.result(), 0);
        const Readback before = ReadAll(pic.get());
        PicPresetFilter mine = AnyFilter();
        mine.userPresetsOnly = 1;
        int count = 0;
        ASSERT_EQ(pic.Select(CallerFile(c.file), mine, &count), 0);
        EXPECT_EQ(pic.Listed(count), c.listed);
        EXPECT_TRUE(ReadAll(pic.get()) == before) << "the trial applications were not undone";

        for (auto [presetId, position] : c.special) {
            SCOPED_TRACE(testing::Message() << "PresetID " << presetId);
            PicPresetInfoW info{};
            EXPECT_EQ(Pic().PICPreset_GetPresetOfPresetIDW(pic.get(), &info, presetId), 0);
            const int applied = Pic().PICPreset_SetPresetOfPresetID(pic.get(), presetId, 1);
            EXPECT_EQ(applied, 0);
            if (applied != 0) continue;
            EXPECT_EQ(Item(pic.get(), kQualityItem), position);
            SHORT item = 0;
            std::memcpy(&item, DevModeOf(pic.get()).data() + 328, sizeof item);
            EXPECT_EQ(item, position == 4 ? 15 : 6);
        }
        // The preset tried before them fits and switches bidirectional
        // printing on.
        ASSERT_EQ(Pic().PICPreset_SetPresetOfPresetID(pic.get(), c.bidirectionalOn, 1), 0);
        EXPECT_EQ(Item(pic.get(), kBidirectionalItem), 2);
    }
}

// A filter on the source option selects by the borderless item (4) the
// trial leaves: the first source option that fits ends the search, so a
// preset offering 3 (borderless) before 1 keeps item 4 at 2 and a filter
// for 1 or 2 drops it, and the other way round.
TEST(PicPresets, SourceOptionFilterReadsTheOptionKept) {
    PresetBound pic;
    ASSERT_EQ(pic.result(), 0);
    const struct {
        int sourceOption;
        std::vector<int> listed;
    } cases[] = {{-1, {10501, 10502}}, {1, {10502}}, {2, {10501}}};
    for (const auto& c : cases) {
        PicPresetFilter filter = AnyFilter();
        filter.userPresetsOnly = 1;
        filter.sourceOption = c.sourceOption;
        int count = -1;
        ASSERT_EQ(pic.Select(CallerFile(L"SOURCEOPTION.PRE"), filter, &count), 0) << c.sourceOption;
        EXPECT_EQ(pic.Listed(count), c.listed) << "source option " << c.sourceOption;
    }
    const struct {
        int presetId, borderless;
    } applied[] = {{10501, 2}, {10502, 1}};
    for (const auto& a : applied) {
        ASSERT_EQ(Pic().PICPreset_SetPresetOfPresetID(pic.get(), a.presetId, 1), 0) << a.presetId;
        EXPECT_EQ(Item(pic.get(), kBorderlessItem), a.borderless) << a.presetId;
    }
}

// Preset type 10000 keeps one plain-media preset: a greater kept quality
// never takes the first one's place (before the colour rule, which would
// prefer black); of equal quality and colour the smaller PresetID wins,
// whether the list (in its keys' text order) holds it first or last;
// without a plain-media preset none is left.
TEST(PicPresets, BestPresetOfEqualsAndOfNone) {
    PresetBound pic;
    ASSERT_EQ(pic.result(), 0);
    const struct {
        const wchar_t* file;
        int presetType;
        std::vector<int> listed;
    } cases[] = {
        {L"BESTDOWN.PRE", PIC_PRESET_TYPE_BEST, {10601}},
        {L"BESTUP.PRE", PIC_PRESET_TYPE_BEST, {10601}},
        {L"BESTQUALITY.PRE", -1, {10611, 10612}},
        {L"BESTQUALITY.PRE", PIC_PRESET_TYPE_BEST, {10611}},
        {L"ROLLSOURCE.PRE", -1, {10302}},  // glossy paper from the sheet feeder
        {L"ROLLSOURCE.PRE", PIC_PRESET_TYPE_BEST, {}},
    };
    for (const auto& c : cases) {
        const std::string name(c.file, c.file + wcslen(c.file));
        PicPresetFilter filter = AnyFilter();
        filter.userPresetsOnly = 1;
        filter.presetType = c.presetType;
        int count = -1;
        ASSERT_EQ(pic.Select(CallerFile(c.file), filter, &count), 0) << name;
        EXPECT_EQ(pic.Listed(count), c.listed) << name << ", preset type " << c.presetType;
    }
    // The kept qualities differ.
    int count = -1;
    PicPresetFilter mine = AnyFilter();
    mine.userPresetsOnly = 1;
    ASSERT_EQ(pic.Select(CallerFile(L"BESTQUALITY.PRE"), mine, &count), 0);
    for (const auto& [presetId, quality] : {std::pair{10611, 1}, std::pair{10612, 2}}) {
        ASSERT_EQ(Pic().PICPreset_SetPresetOfPresetID(pic.get(), presetId, 1), 0) << presetId;
        EXPECT_EQ(Item(pic.get(), kQualityItem), quality) << presetId;
    }
}

// Plain paper of the pic-cutter model carries the media mark 0x100: only a
// paper (Letter) and a source (the cutter, 20, of the roll kind) with the
// marks for such media serve it. The cutter cuts in modes 1 to 5; a
// preset whose cut modes the list lacks does not fit.
TEST(PicPresets, MarkedMediaAndCutModesOnTheCutter) {
    PresetBound pic(ScenarioPrinter(L"PresetCutter", L"QZDEMO-pic-cutter.CFG"));
    ASSERT_EQ(pic.result(), 0);
    PicPresetFilter mine = AnyFilter();
    mine.userPresetsOnly = 1;
    int count = 0;
    ASSERT_EQ(pic.Select(CallerFile(L"CUTMODES.PRE"), mine, &count), 0);
    EXPECT_EQ(pic.Listed(count), (std::vector<int>{10701, 10702, 10703, 10704, 10705}));
    for (int mode = 1; mode <= 5; ++mode) {
        SCOPED_TRACE(testing::Message() << "cut mode " << mode);
        ASSERT_EQ(Pic().PICPreset_SetPresetOfPresetID(pic.get(), 10700 + mode, 1), 0);
        EXPECT_EQ(Item(pic.get(), kAutoCutItem), mode);
        EXPECT_EQ(Item(pic.get(), kSourceItem), 20);
        EXPECT_EQ(Item(pic.get(), kPaperItem), kLetter);
        EXPECT_EQ(Item(pic.get(), kMediaItem), kPlainMedia);
    }
    // Cut modes 6 and 7, a sheet feeder, A4: none fits.
    for (int presetId : {10706, 10707, 10708})
        EXPECT_EQ(Pic().PICPreset_SetPresetOfPresetID(pic.get(), presetId, 1), 12) << presetId;
}

// ------------------------------------------------------------ fuzz

// Random and mutated preset files: every selection answers a code, leaves
// the settings as they were and nothing crashes.
TEST(PicPresets, FuzzedCallerFiles) {
    PresetBound pic;
    ASSERT_EQ(pic.result(), 0);
    const Readback before = ReadAll(pic.get());
    const std::string seed = ReadText(CallerFile(L"CALLER.PRE"));
    ASSERT_FALSE(seed.empty());
    const std::wstring path = TempFolder() + L"qz-fuzz-preset.pre";
    std::mt19937 random(33);
    const char pieces[] = "[]=,\"\r\n;#0123456789-x PresetIDMediaID";
    for (int round = 0; round < 40; ++round) {
        std::string text = seed;
        if (round % 4 == 3) {
            text.assign(random() % 600, 0);
            for (char& c : text) c = static_cast<char>(random());
        } else {
            for (int m = 0; m < 1 + static_cast<int>(random() % 8); ++m) {
                const size_t at = random() % (text.size() + 1);
                switch (random() % 3) {
                    case 0: text.insert(at, 1, pieces[random() % (sizeof pieces - 1)]); break;
                    case 1: if (at < text.size()) text.erase(at, 1 + random() % 20); break;
                    default: if (at < text.size()) text[at] = static_cast<char>(random()); break;
                }
            }
        }
        WriteText(path, text);
        int count = -1;
        const int result = pic.Select(path, AnyFilter(), &count);
        EXPECT_TRUE(result == 0 || result == 90) << round << ": " << result;
        EXPECT_GE(count, 0) << round;
    }
    DeleteFileW(path.c_str());
    EXPECT_TRUE(ReadAll(pic.get()) == before);
}
