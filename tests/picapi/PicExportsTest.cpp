/*
 * Drives the exports against the demo printer, from creating a handle to seeded random requests. A
 * setting goes in as an item request or a DEVMODE and is read back through either, since the two
 * views of one instance have to agree. Tests of refusals compare a ReadAll snapshot from before
 * with one from after. Results are bare numbers: 0 is success, 5 a refused argument, 8 an instance
 * without a printer, 10 an unknown printer or foreign record, 14 a refused version. Memory handed
 * to an export often lies in a GuardedBuffer, so that an access past its end faults.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "PicApiSupport.h"
#include "tests/common/GuardedBuffer.h"
#include "tests/common/TestSupport.h"
#include "tests/common/modal/ModalDriver.h"

namespace {

// Ids of the demo model: two sources and a media. An id has meaning only with its item: 256 is the
// rear feeder here, but matte paper among the media and the user size among the papers.
constexpr int kSheetFeeder = 7;
constexpr int kRearFeeder = 256;
constexpr int kPlainPaper = 1;

// The handle's every export but creation and disposal, with arguments that
// would be valid for a bound instance.
struct ExportCall {
    // Not for messages alone: UnboundInstanceAnswersNotBound picks the expected code by it.
    const char* name;
    std::function<int(PicHandle*)> call;
};

std::vector<ExportCall> EveryExport() {
    // Static because the returned lambdas outlive this call. They share these buffers, so what a
    // buffer holds between two calls means nothing.
    static PicPrinterInfoA infoA;
    static PicPrinterInfoW info;
    static BYTE devMode[4096];
    static int size = sizeof devMode, accepted = 0, count = 0;
    static auto printingA = std::make_unique<PicPrintingInfoA>();
    static auto printing = std::make_unique<PicPrintingInfoW>();
    static auto recordA = std::make_unique<PicItemRecordA>();
    static auto record = std::make_unique<PicItemRecordW>();
    static auto rangeA = std::make_unique<PicAllowedValuesA>();
    static auto range = std::make_unique<PicAllowedValuesW>();
    static char text[1024];
    static wchar_t wide[1024];
    static BYTE preset[4096];
    const auto& p = Pic();
    // PIC_ExtendedCommand gets a known command but no block: a bound instance answers 5 to that,
    // an unbound one 8, since the binding is looked at first.
    return {
        {"PIC_PrinterSpecifies", [&](PicHandle* h) { return p.PIC_PrinterSpecifies(h, &infoA, ""); }},
        {"PIC_PrinterSpecifiesW", [&](PicHandle* h) { return p.PIC_PrinterSpecifiesW(h, &info, L""); }},
        {"PIC_SetToDriver", [&](PicHandle* h) { return p.PIC_SetToDriver(h); }},
        {"PIC_GetDevMode", [&](PicHandle* h) { return p.PIC_GetDevMode(h, reinterpret_cast<DEVMODEA*>(devMode), &size); }},
        {"PIC_GetDevModeW", [&](PicHandle* h) { return p.PIC_GetDevModeW(h, reinterpret_cast<DEVMODEW*>(devMode), &size); }},
        {"PIC_SetDevMode", [&](PicHandle* h) { return p.PIC_SetDevMode(h, reinterpret_cast<DEVMODEA*>(devMode)); }},
        {"PIC_SetDevModeW", [&](PicHandle* h) { return p.PIC_SetDevModeW(h, reinterpret_cast<DEVMODEW*>(devMode)); }},
        {"PIC_GetPrintingInfo", [&](PicHandle* h) { return p.PIC_GetPrintingInfo(h, printingA.get()); }},
        {"PIC_GetPrintingInfoW", [&](PicHandle* h) { return p.PIC_GetPrintingInfoW(h, printing.get()); }},
        {"PIC_PrintDialog", [&](PicHandle* h) { return p.PIC_PrintDialog(h, &accepted); }},
        {"PIC_SetData", [&](PicHandle* h) { return p.PIC_SetData(h, text, recordA.get()); }},
        {"PIC_SetDataW", [&](PicHandle* h) { return p.PIC_SetDataW(h, wide, record.get()); }},
        {"PIC_GetData", [&](PicHandle* h) { return p.PIC_GetData(h, text, recordA.get()); }},
        {"PIC_GetDataW", [&](PicHandle* h) { return p.PIC_GetDataW(h, wide, record.get()); }},
        {"PIC_GetRange", [&](PicHandle* h) { return p.PIC_GetRange(h, rangeA.get()); }},
        {"PIC_GetRangeW", [&](PicHandle* h) { return p.PIC_GetRangeW(h, range.get()); }},
        {"PIC_GetString", [&](PicHandle* h) { return p.PIC_GetString(h, text, 1, -1); }},
        {"PIC_GetStringW", [&](PicHandle* h) { return p.PIC_GetStringW(h, wide, 1, -1); }},
        {"PIC_ExtendedCommand", [&](PicHandle* h) { return p.PIC_ExtendedCommand(h, 1, 0, nullptr, 0, nullptr); }},
        {"PICPreset_PrinterSpecifies", [&](PicHandle* h) { return p.PICPreset_PrinterSpecifies(h, &infoA, ""); }},
        {"PICPreset_PrinterSpecifiesW", [&](PicHandle* h) { return p.PICPreset_PrinterSpecifiesW(h, &info, L""); }},
        {"PICPreset_SelectPreset", [&](PicHandle* h) { return p.PICPreset_SelectPreset(h, &count, "", preset); }},
        {"PICPreset_SelectPresetW", [&](PicHandle* h) { return p.PICPreset_SelectPresetW(h, &count, L"", preset); }},
        {"PICPreset_GetPresetOfIndex", [&](PicHandle* h) { return p.PICPreset_GetPresetOfIndex(h, preset, 0); }},
        {"PICPreset_GetPresetOfIndexW", [&](PicHandle* h) { return p.PICPreset_GetPresetOfIndexW(h, preset, 0); }},
        {"PICPreset_SetPresetOfIndex", [&](PicHandle* h) { return p.PICPreset_SetPresetOfIndex(h, 0, 1); }},
        {"PICPreset_GetPresetOfPresetID", [&](PicHandle* h) { return p.PICPreset_GetPresetOfPresetID(h, preset, 1); }},
        {"PICPreset_GetPresetOfPresetIDW", [&](PicHandle* h) { return p.PICPreset_GetPresetOfPresetIDW(h, preset, 1); }},
        {"PICPreset_SetPresetOfPresetID", [&](PicHandle* h) { return p.PICPreset_SetPresetOfPresetID(h, 1, 1); }},
    };
}

// ------------------------------------------------------------ handles and versions

TEST(PicHandles, EveryExportRefusesAHandleWithoutInstance) {
    for (const ExportCall& e : EveryExport()) {
        // New for each export, so that one call cannot prepare the handle for the next.
        PicHandle zeroed{};
        EXPECT_EQ(e.call(&zeroed), 5) << e.name;
        EXPECT_EQ(e.call(nullptr), 5) << e.name;
    }
    PicHandle zeroed{};
    // Disposal gives no result to check; it has to accept an empty handle and a null one, and
    // leave the empty one empty.
    Pic().PIC_DisposeInstance(&zeroed);
    Pic().PIC_DisposeInstance(nullptr);
    EXPECT_EQ(zeroed.kind, 0);
    EXPECT_EQ(zeroed.instance, nullptr);
}

TEST(PicHandles, DisposedHandleIsEmptyAndRefused) {
    PicHandle handle{};
    ASSERT_EQ(Pic().PIC_CreateInstance(&handle, 100), 0);
    EXPECT_EQ(handle.kind, 1);
    EXPECT_NE(handle.instance, nullptr);
    Pic().PIC_DisposeInstance(&handle);
    EXPECT_EQ(handle.kind, 0);
    EXPECT_EQ(handle.instance, nullptr);
    PicPrinterInfoW info{};
    // 5 as for a zeroed handle, not 8: with the instance gone there is nothing left to be unbound.
    EXPECT_EQ(Pic().PIC_PrinterSpecifiesW(&handle, &info, Demo().c_str()), 5);
}

TEST(PicHandles, RefusedVersionsShowAtTheFirstCall) {
    // 250 is not a whole number of hundreds, and 99 and 101 lie either side of the accepted 100.
    for (int version : {0, 250, 99, 101}) {
        PicHandle handle{};
        ASSERT_EQ(Pic().PIC_CreateInstance(&handle, version), 0) << version;
        PicPrinterInfoW info{};
        EXPECT_EQ(Pic().PIC_PrinterSpecifiesW(&handle, &info, Demo().c_str()), 14) << version;
        auto record = std::make_unique<PicItemRecordW>();
        wchar_t message[1024];
        // Still 14 and not 8: the version is looked at before the binding, and the refusal lasts
        // beyond the first call.
        EXPECT_EQ(Pic().PIC_GetDataW(&handle, message, record.get()), 14) << version;
        Pic().PIC_DisposeInstance(&handle);
    }
}

TEST(PicHandles, UnboundInstanceAnswersNotBound) {
    PicHandle handle{};
    ASSERT_EQ(Pic().PIC_CreateInstance(&handle, 100), 0);
    for (const ExportCall& e : EveryExport()) {
        const std::string name = e.name;
        // With an empty name these would bind the default printer, and the exports after them
        // would no longer meet an unbound instance.
        if (name.find("PrinterSpecifies") != std::string::npos) continue;
        // The preset exports refuse a plain instance's handle first.
        EXPECT_EQ(e.call(&handle), name.rfind("PICPreset_", 0) == 0 ? 11 : 8) << name;
    }
    Pic().PIC_DisposeInstance(&handle);
}

TEST(PicHandles, PresetHandleWorksAsPlainHandle) {
    PicHandle handle{};
    ASSERT_EQ(Pic().PICPreset_CreateInstance(&handle, 100), 0);
    EXPECT_EQ(handle.kind, 2);
    PicPrinterInfoW info{};
    ASSERT_EQ(Pic().PICPreset_PrinterSpecifiesW(&handle, &info, Demo().c_str()), 0);
    auto record = std::make_unique<PicItemRecordW>();
    wchar_t message[1024];
    EXPECT_EQ(Pic().PIC_GetDataW(&handle, message, record.get()), 0);
    EXPECT_EQ(record->slots[SlotOf(1)].value, kSheetFeeder);
    // It stays a preset handle: its selection checks its arguments.
    int count = -1;
    // 5, where a plain handle gets 11: the kind is right and the missing filter is what is
    // refused.
    EXPECT_EQ(Pic().PICPreset_SelectPresetW(&handle, &count, L"", nullptr), 5);

    // Both kinds of export work on the one instance: a request of the plain
    // exports is what the preset exports start from, and a preset applied
    // is what the plain exports read.
    auto landscape = EmptyRequest();
    Ask(*landscape, 7, 2);
    ASSERT_EQ(Pic().PIC_SetDataW(&handle, message, landscape.get()), 0);
    PicPresetFilter filter{};
    // -1 goes into the filter's fields as it does into the unset slots of a request; at least one
    // preset must then match.
    filter.sourceKind = filter.sourceOption = filter.paperId = filter.presetType = filter.color = -1;
    ASSERT_EQ(Pic().PICPreset_SelectPresetW(&handle, &count, L"", &filter), 0);
    ASSERT_GT(count, 0);
    EXPECT_EQ(DataOf(&handle)->slots[SlotOf(7)].value, 2) << "the selection leaves the settings as they were";
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(DevModeOf(&handle).data())->dmOrientation, DMORIENT_LANDSCAPE);
    // Glossy photo A4, portrait.
    ASSERT_EQ(Pic().PICPreset_SetPresetOfPresetID(&handle, 3, 1), 0);
    const auto applied = DataOf(&handle);
    EXPECT_EQ(applied->slots[SlotOf(9)].value, 3);
    EXPECT_EQ(applied->slots[SlotOf(2)].value, kA4);
    // Back to portrait: the landscape set before the preset is what makes this change visible.
    EXPECT_EQ(applied->slots[SlotOf(7)].value, 1);
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(DevModeOf(&handle).data())->dmPaperSize, kA4);
    Pic().PIC_DisposeInstance(&handle);
    EXPECT_EQ(handle.kind, 0);
}

// ------------------------------------------------------------ binding

TEST(PicBinding, PrinterInformationOfTheDemoModel) {
    Bound pic(Demo());
    ASSERT_EQ(pic.result(), 0);
    const PicPrinterInfoW& info = pic.info();
    EXPECT_EQ(info.recordVersion, 3u);
    EXPECT_EQ(info.modelClass, 1u);
    EXPECT_EQ(info.infoKind, 1u);
    EXPECT_EQ(info.year, 2005u);
    EXPECT_EQ(info.one, 1u);
    // Version 100 carries none of the level bits, hence no table and a feature word of 0.
    EXPECT_EQ(info.callbackTable, nullptr);
    EXPECT_EQ(info.features, 0u);
}

struct FeatureCase {
    int version;
    DWORD features;
};

class PicFeatures : public testing::TestWithParam<FeatureCase> {};

TEST_P(PicFeatures, LevelBitsGiveTheFeatureWord) {
    Bound pic(Demo(), GetParam().version);
    ASSERT_EQ(pic.result(), 0);
    EXPECT_EQ(pic.info().features, GetParam().features);
    // Bit 8 alone decides whether there is a table.
    EXPECT_EQ(pic.info().callbackTable != nullptr, (GetParam().features & 8) != 0);
}

// The version in hundreds is a sum of bits: 3000 is 30 = 2 + 4 + 8 + 16. The sum is not simply
// copied: 300 is 3 = 1 + 2 and still gives 0, as 100 does.
INSTANTIATE_TEST_SUITE_P(Levels, PicFeatures,
                         testing::Values(FeatureCase{100, 0}, FeatureCase{200, 2}, FeatureCase{300, 0},
                                         FeatureCase{400, 4}, FeatureCase{800, 8}, FeatureCase{1600, 16},
                                         FeatureCase{3000, 2 | 4 | 8 | 16}));

TEST(PicBinding, AnsiRecordCarriesTheAnsiCallbackTable) {
    PicHandle handle{};
    ASSERT_EQ(Pic().PIC_CreateInstance(&handle, 800), 0);
    PicPrinterInfoW wide{};
    ASSERT_EQ(Pic().PIC_PrinterSpecifiesW(&handle, &wide, Demo().c_str()), 0);
    const std::wstring printer = Demo();
    const std::string name(printer.begin(), printer.end());
    GuardedBuffer guarded(sizeof(PicPrinterInfoA));
    auto* ansi = reinterpret_cast<PicPrinterInfoA*>(guarded.data());
    ASSERT_EQ(Pic().PIC_PrinterSpecifies(&handle, ansi, name.c_str()), 0);
    // Both forms share the first 32 bytes; the table's address follows them, and the ANSI record
    // holds it as plain bytes.
    EXPECT_EQ(std::memcmp(ansi->head, &wide, 32), 0);
    void* table = nullptr;
    std::memcpy(&table, ansi->head + 32, sizeof table);
    EXPECT_NE(table, nullptr);
    EXPECT_NE(table, wide.callbackTable);
    EXPECT_EQ(ansi->features, 8u);
    // Each table begins with the instance's address.
    EXPECT_EQ(static_cast<PicCallbackTable*>(table)->instance, handle.instance);
    EXPECT_EQ(static_cast<PicCallbackTable*>(wide.callbackTable)->instance, handle.instance);
    Pic().PIC_DisposeInstance(&handle);
}

TEST(PicBinding, BadPrinterNamesLeaveTheInstanceUnbound) {
    const std::string tooLong(600, 'Q');
    struct Case {
        const char* what;
        std::function<int(PicHandle*)> bind;
        int result;
    } cases[] = {
        {"unknown wide", [](PicHandle* h) { PicPrinterInfoW i; return Pic().PIC_PrinterSpecifiesW(h, &i, L"No Such Printer"); }, 10},
        {"unknown ansi", [](PicHandle* h) { PicPrinterInfoA i; return Pic().PIC_PrinterSpecifies(h, &i, "No Such Printer"); }, 10},
        {"over-long ansi", [&](PicHandle* h) { PicPrinterInfoA i; return Pic().PIC_PrinterSpecifies(h, &i, tooLong.c_str()); }, 5},
        {"no record", [](PicHandle* h) { return Pic().PIC_PrinterSpecifiesW(h, nullptr, DemoPrinter()); }, 5},
    };
    // Each case starts from a good binding, so the 8 at the end shows that the failed call gave it
    // up. That holds even for the last case, where the name is right and just the record is
    // missing. An over-long name gives 5, an unknown one 10.
    for (const Case& c : cases) {
        Bound pic(Demo());
        ASSERT_EQ(pic.result(), 0);
        EXPECT_EQ(c.bind(pic.get()), c.result) << c.what;
        auto record = std::make_unique<PicItemRecordW>();
        wchar_t message[1024];
        EXPECT_EQ(Pic().PIC_GetDataW(pic.get(), message, record.get()), 8) << c.what;
    }
}

// The profile's default printer for the life of the object.
class DefaultPrinter {
public:
    // Changes a setting of the user's profile, not of the process. A failed ASSERT returns from
    // the test early, so the old printer is put back by the destructor.
    explicit DefaultPrinter(const std::wstring& name) {
        // Counted in characters, as GetDefaultPrinterW wants it, not in bytes.
        DWORD size = static_cast<DWORD>(std::size(m_old));
        // An empty m_old stands for no known default to put back; the destructor then passes null.
        if (!GetDefaultPrinterW(m_old, &size)) m_old[0] = 0;
        EXPECT_TRUE(SetDefaultPrinterW(name.c_str()));
    }
    ~DefaultPrinter() { SetDefaultPrinterW(m_old[0] != 0 ? m_old : nullptr); }

private:
    wchar_t m_old[512] = {};
};

TEST(PicBinding, EmptyNameBindsTheDefaultPrinter) {
    DefaultPrinter chosen(Demo());
    wchar_t device[512] = {};
    GetProfileStringW(L"windows", L"device", L"", device, 512);
    // The entry reads name,driver,port. The comma in the comparison makes sure that the whole name
    // matches and not just its beginning.
    ASSERT_EQ(std::wstring(device).substr(0, Demo().size() + 1), Demo() + L",");
    for (const wchar_t* name : {L"", static_cast<const wchar_t*>(nullptr)}) {
        PicHandle handle{};
        ASSERT_EQ(Pic().PIC_CreateInstance(&handle, 100), 0);
        PicPrinterInfoW info{};
        ASSERT_EQ(Pic().PIC_PrinterSpecifiesW(&handle, &info, name), 0);
        auto printing = std::make_unique<PicPrintingInfoW>();
        // The name passed in says nothing of the printer, so the model name and id show which one
        // was bound.
        ASSERT_EQ(Pic().PIC_GetPrintingInfoW(&handle, printing.get()), 0);
        EXPECT_STREQ(printing->modelName, L"VEXOR QZ-100 Demo");
        EXPECT_STREQ(printing->modelId, L"0x00001a05");
        Pic().PIC_DisposeInstance(&handle);
    }
    PicHandle handle{};
    ASSERT_EQ(Pic().PIC_CreateInstance(&handle, 100), 0);
    PicPrinterInfoA info{};
    EXPECT_EQ(Pic().PIC_PrinterSpecifies(&handle, &info, ""), 0);
    EXPECT_EQ(info.head[0], 3);
    Pic().PIC_DisposeInstance(&handle);
}

TEST(PicBinding, SameNameKeepsTheBindingAndItsHeldValues) {
    Bound pic(Demo());
    ASSERT_EQ(pic.result(), 0);
    auto request = EmptyRequest();
    Ask(*request, 7, 2);
    // A held value; the flag serves below as a sign whether the binding was kept or made anew.
    request->slots[SlotOf(7)].hold = 1;
    wchar_t message[1024];
    ASSERT_EQ(Pic().PIC_SetDataW(pic.get(), message, request.get()), 0);
    PicPrinterInfoW info{};
    ASSERT_EQ(Pic().PIC_PrinterSpecifiesW(pic.get(), &info, Demo().c_str()), 0);
    EXPECT_EQ(DataOf(pic.get())->slots[SlotOf(7)].hold, 1u);
    EXPECT_EQ(DataOf(pic.get())->slots[SlotOf(7)].value, 2);
    // The empty name leads to the same printer but is not the same name, so the instance is bound
    // afresh: the hold is gone and the orientation is back at the default 1.
    DefaultPrinter chosen(Demo());
    ASSERT_EQ(Pic().PIC_PrinterSpecifiesW(pic.get(), &info, L""), 0);
    EXPECT_EQ(DataOf(pic.get())->slots[SlotOf(7)].hold, 0u);
    EXPECT_EQ(DataOf(pic.get())->slots[SlotOf(7)].value, 1);
}

// ------------------------------------------------------------ items

TEST(PicItems, DemoModelDefaults) {
    Bound pic(Demo());
    ASSERT_EQ(pic.result(), 0);
    // Both outputs are guarded: the record at its exact size and the text at the 1024 characters
    // that callers provide here.
    GuardedBuffer guarded(sizeof(PicItemRecordW));
    auto* record = reinterpret_cast<PicItemRecordW*>(guarded.data());
    GuardedBuffer text(1024 * sizeof(wchar_t));
    ASSERT_EQ(Pic().PIC_GetDataW(pic.get(), reinterpret_cast<wchar_t*>(text.data()), record), 0);
    const auto& s = record->slots;
    EXPECT_EQ(s[SlotOf(1)].value, kSheetFeeder);
    EXPECT_EQ(s[SlotOf(2)].value, kLetter);
    EXPECT_EQ(s[SlotOf(3)].value, 0);
    EXPECT_EQ(s[SlotOf(6)].value, 1);
    EXPECT_EQ(s[SlotOf(7)].value, 1);
    EXPECT_EQ(s[SlotOf(8)].value, 1);
    EXPECT_EQ(s[SlotOf(9)].value, kPlainPaper);
    // Quality is reported only once a value has been given or accepted.
    EXPECT_EQ(s[SlotOf(10)].value, -1);
    // A plain reading marks no slot as set, and state 0 says that no value was replaced.
    for (const auto& slot : s) {
        EXPECT_EQ(slot.set, 0u);
        EXPECT_EQ(slot.state, 0);
    }
    EXPECT_STREQ(reinterpret_cast<wchar_t*>(text.data()), L"");
}

TEST(PicItems, OneRequestChangesOrientationPaperAndQuality) {
    Bound pic(Demo());
    ASSERT_EQ(pic.result(), 0);
    auto range = RangeOf(pic.get());
    // Quality is asked for by position. Two entries mean that position 2 below exists.
    ASSERT_EQ(range->quality.header.count, 2);
    auto request = EmptyRequest();
    Ask(*request, 7, 2);
    Ask(*request, 2, kA4);
    Ask(*request, 10, 2);
    // Filled beforehand, to see that a success empties the text; a refusal leaves it, as
    // PicRollback checks.
    wchar_t message[1024] = L"untouched";
    ASSERT_EQ(Pic().PIC_SetDataW(pic.get(), message, request.get()), 0);
    EXPECT_STREQ(message, L"");
    auto after = DataOf(pic.get());
    EXPECT_EQ(after->slots[SlotOf(7)].value, 2);
    EXPECT_EQ(after->slots[SlotOf(2)].value, kA4);
    EXPECT_EQ(after->slots[SlotOf(10)].value, 2);
    for (const auto& slot : after->slots) EXPECT_EQ(slot.set, 0u);
    const auto bytes = DevModeOf(pic.get());
    ASSERT_GE(bytes.size(), sizeof(DEVMODEW));
    const auto* record = reinterpret_cast<const DEVMODEW*>(bytes.data());
    EXPECT_EQ(record->dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(record->dmPaperSize, kA4);

    // The ANSI form of the same road.
    auto ansi = std::make_unique<PicItemRecordA>();
    std::memset(ansi.get(), 0, sizeof *ansi);
    for (auto& slot : ansi->slots) slot.value = -1;
    // Marks the orientation and asks for 1, portrait, and nothing else, so the A4 of the wide
    // request has to be still there at the end.
    ansi->slots[SlotOf(7)] = {1, 1};
    char text[1024];
    ASSERT_EQ(Pic().PIC_SetData(pic.get(), text, ansi.get()), 0);
    auto shortened = std::make_unique<PicItemRecordA>();
    ASSERT_EQ(Pic().PIC_GetData(pic.get(), text, shortened.get()), 0);
    EXPECT_EQ(shortened->slots[SlotOf(7)].value, 1);
    EXPECT_EQ(shortened->slots[SlotOf(2)].value, kA4);
}

struct BadRequest {
    const char* what;
    std::vector<std::pair<int, int>> items;  // item, value, in request order
    int version = 100;
};

class PicRollback : public testing::TestWithParam<BadRequest> {};

TEST_P(PicRollback, RefusedRequestLeavesEverythingAsItWas) {
    Bound pic(Demo(), GetParam().version);
    ASSERT_EQ(pic.result(), 0);
    const Readback before = ReadAll(pic.get());
    auto request = EmptyRequest();
    // Ask puts each pair into its item's own slot, so the export sees which items are set and not
    // the order of the list.
    for (auto [item, value] : GetParam().items) Ask(*request, item, value);
    wchar_t message[1024] = L"untouched";
    EXPECT_EQ(Pic().PIC_SetDataW(pic.get(), message, request.get()), 5);
    EXPECT_STREQ(message, L"untouched");
    EXPECT_TRUE(ReadAll(pic.get()) == before);
}

// In several rows a good item stands beside a bad one. In {7, 2}, {9, 9999} the orientation alone
// would be accepted; the unknown media has to undo it too. Quality position 9 fails because the
// list has two entries, and Legal because the sheet feeder does not take it.
INSTANTIATE_TEST_SUITE_P(
    Requests, PicRollback,
    testing::Values(BadRequest{"nothing set", {}},
                    BadRequest{"orientation then an unknown media", {{7, 2}, {9, 9999}}},
                    BadRequest{"paper then orientation 3", {{2, kA4}, {7, 3}}},
                    BadRequest{"the source again then a paper it does not take", {{1, kSheetFeeder}, {2, kLegal}}},
                    BadRequest{"copies then a quality position past the list", {{6, 3}, {10, 9}}},
                    BadRequest{"source then no copies", {{1, kSheetFeeder}, {7, 2}, {6, 0}}},
                    BadRequest{"the unused colour-management variant", {{12, 1}}},
                    BadRequest{"an unknown source", {{1, 4242}}},
                    BadRequest{"with paper sizes, another source then an unknown paper", {{1, kRearFeeder}, {2, 4242}}, 1600}),
    [](const testing::TestParamInfo<BadRequest>& info) { return "case" + std::to_string(info.index); });

// After each item a request writes, every other item is checked against
// what is selectable now: a value that still is stays; one that is not
// takes the first selectable value of its list, in the list's order, and
// says so by its state 1; items the request names keep what it asked for.
TEST(PicItems, DependencyPassReplacesValuesNoLongerSelectable) {
    constexpr int kManualFeed = 4, kGlossy = 3, kMatte = 256;
    struct Expect {
        int item;
        int value;
        int state;
    };
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> before;  // set by an earlier request
        std::vector<std::pair<int, int>> request;
        // Just the items the case is about, not the whole record.
        std::vector<Expect> after;
        short paperSize;  // the record's, after
        DWORD mediaType;
    };
    // First row, traced: the manual feed does not take glossy, 3, so the media becomes plain, 1,
    // with state 1; it does take Letter, which stays with state 0. The replacement is the first of
    // the list and not the model's default: Legal turns into A4, although the demo starts with
    // Letter.
    const Case cases[] = {
        // The manual feed takes plain and matte paper, in that order.
        {"glossy paper on the manual feed",
         {{9, kGlossy}},
         {{1, kManualFeed}},
         {{1, kManualFeed, 0}, {9, kPlainPaper, 1}, {2, kLetter, 0}},
         kLetter,
         kPlainPaper},
        {"matte paper on the manual feed stays",
         {{9, kMatte}},
         {{1, kManualFeed}},
         {{1, kManualFeed, 0}, {9, kMatte, 0}},
         kLetter,
         kMatte},
        {"a media asked for with the source is kept",
         {{9, kGlossy}},
         {{1, kManualFeed}, {9, kMatte}, {7, 2}},
         {{1, kManualFeed, 0}, {9, kMatte, 0}, {7, 2, 0}},
         kLetter,
         kMatte},
        // The sheet feeder takes A4, Letter, 4 x 6 in and A5, in that order,
        // and no Legal.
        {"Legal on the sheet feeder",
         {{1, kRearFeeder}, {2, kLegal}},
         {{1, kSheetFeeder}},
         {{1, kSheetFeeder, 0}, {2, kA4, 1}, {9, kPlainPaper, 0}},
         kA4,
         kPlainPaper},
        {"Legal and a paper asked for with the source",
         {{1, kRearFeeder}, {2, kLegal}},
         {{1, kSheetFeeder}, {2, kLetter}},
         {{1, kSheetFeeder, 0}, {2, kLetter, 0}},
         kLetter,
         kPlainPaper},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new instance for each case, so no value is left over from the one before.
        Bound pic(Demo());
        ASSERT_EQ(pic.result(), 0);
        wchar_t message[1024];
        // The starting values need a request of their own. An item named together with the source
        // is not replaced: it is kept or, as with Legal on the sheet feeder in PicRollback, the
        // whole request is refused.
        auto earlier = EmptyRequest();
        for (auto [item, value] : c.before) Ask(*earlier, item, value);
        ASSERT_EQ(Pic().PIC_SetDataW(pic.get(), message, earlier.get()), 0);
        auto request = EmptyRequest();
        for (auto [item, value] : c.request) Ask(*request, item, value);
        ASSERT_EQ(Pic().PIC_SetDataW(pic.get(), message, request.get()), 0);
        auto data = DataOf(pic.get());
        for (const Expect& e : c.after) {
            EXPECT_EQ(data->slots[SlotOf(e.item)].value, e.value) << "item " << e.item;
            EXPECT_EQ(data->slots[SlotOf(e.item)].state, e.state) << "item " << e.item;
            EXPECT_EQ(data->slots[SlotOf(e.item)].hold, 0u) << "item " << e.item;
        }
        // The DEVMODE has to carry the replaced value as well, not the one the earlier request put
        // there.
        const auto bytes = DevModeOf(pic.get());
        ASSERT_GE(bytes.size(), sizeof(DEVMODEW));
        const auto* record = reinterpret_cast<const DEVMODEW*>(bytes.data());
        EXPECT_EQ(record->dmPaperSize, c.paperSize);
        EXPECT_EQ(record->dmMediaType, c.mediaType);
    }
}

TEST(PicItems, RangeReportsPositionsAndClearsChangedFlags) {
    Bound pic(Demo());
    ASSERT_EQ(pic.result(), 0);
    auto first = RangeOf(pic.get());
    // The flag is 1 at the first reading after the binding; the second reading below finds it 0.
    EXPECT_EQ(first->source.header.changed, 1u);
    EXPECT_EQ(first->source.header.count, 4);
    EXPECT_EQ(first->source.entries[0].value, static_cast<DWORD>(kSheetFeeder));
    EXPECT_EQ(first->paper.header.count, 5);
    // A quality is reported by its position, counted from 1, which is also what a request gives.
    for (int i = 0; i < first->quality.header.count; ++i)
        EXPECT_EQ(first->quality.entries[i].value, static_cast<DWORD>(i + 1));
    EXPECT_EQ(first->rollMinimum, 0);
    EXPECT_EQ(first->rollMaximum, 0);

    GuardedBuffer guarded(sizeof(PicAllowedValuesW));
    auto* second = reinterpret_cast<PicAllowedValuesW*>(guarded.data());
    ASSERT_EQ(Pic().PIC_GetRangeW(pic.get(), second), 0);
    for (const PicListHeaderW* h :
         {&second->source.header, &second->borderless.header, &second->fitMode.header, &second->paper.header,
          &second->color.header, &second->media.header, &second->quality.header, &second->colorManagement.header,
          &second->autoCut.header, &second->borderlessLevel.header, &second->poster.header,
          &second->posterOptions.header})
        EXPECT_EQ(h->changed, 0u);

    // The ANSI form: the first 28 bytes of each header and entry, packed.
    GuardedBuffer guardedA(sizeof(PicAllowedValuesA));
    auto* ansi = reinterpret_cast<PicAllowedValuesA*>(guardedA.data());
    ASSERT_EQ(Pic().PIC_GetRange(pic.get(), ansi), 0);
    const BYTE* bytes = guardedA.data();
    // The paper header starts at 1876 and its entries 28 bytes later at 1904; the quality header
    // at 8484 has its entries at 8512 in the same way.
    EXPECT_EQ(std::memcmp(bytes + 1876, &second->paper.header, 28), 0);
    for (int i = 0; i < second->paper.header.count; ++i)
        EXPECT_EQ(std::memcmp(bytes + 1904 + 28 * i, &second->paper.entries[i], 28), 0) << i;
    EXPECT_EQ(std::memcmp(bytes + 8484, &second->quality.header, 28), 0);
    EXPECT_EQ(std::memcmp(bytes + 8512, &second->quality.entries[0], 28), 0);
    // Room for papers ends at 7504, and (7504 - 1904) / 28 = 200 entries. With 5 papers the used
    // part ends at 1904 + 140 = 2044; the rest has to be zero.
    for (size_t at = 1904 + 28 * static_cast<size_t>(second->paper.header.count); at < 7504; ++at)
        ASSERT_EQ(bytes[at], 0) << at;
}

TEST(PicItems, StringsOfValuesAndTheCurrentOnes) {
    Bound pic(Demo());
    ASSERT_EQ(pic.result(), 0);
    // A value of -1 asks for the name of the current setting. Type 3 is the media, which the
    // record numbers as item 9. The rows with result 5 have no text to compare.
    struct Case {
        int type, value;
        const wchar_t* text;
        int result;
    } cases[] = {
        {1, kSheetFeeder, L"Sheet Feeder", 0}, {1, -1, L"Sheet Feeder", 0}, {2, kA4, L"A4 210 x 297 mm", 0},
        {2, -1, L"Letter 8 1/2 x 11 in", 0},   {3, kPlainPaper, L"Plain Paper", 0}, {5, 1, L"", 5},
        {0, 1, L"", 5},                        {4, 99, L"", 5},
    };
    for (const Case& c : cases) {
        // Guarded at 256 characters, so a longer write than that would fault.
        GuardedBuffer wide(256 * sizeof(wchar_t));
        auto* text = reinterpret_cast<wchar_t*>(wide.data());
        EXPECT_EQ(Pic().PIC_GetStringW(pic.get(), text, c.type, c.value), c.result) << c.type << " " << c.value;
        if (c.result != 0) continue;
        EXPECT_STREQ(text, c.text) << c.type << " " << c.value;
        GuardedBuffer narrow(256);
        ASSERT_EQ(Pic().PIC_GetString(pic.get(), reinterpret_cast<char*>(narrow.data()), c.type, c.value), 0);
        // Widened byte by byte, which matches for texts in ASCII.
        EXPECT_EQ(std::wstring(text), std::wstring(narrow.data(), narrow.data() + std::strlen(
                                                                      reinterpret_cast<char*>(narrow.data()))));
    }
}

// With the paper-size extension the paper list carries sizes, and the
// user-defined size travels with its length and width.
TEST(PicItems, PaperExtensionCarriesSizes) {
    constexpr int kUserSize = 256;
    Bound pic(Demo(), 1600);
    ASSERT_EQ(pic.result(), 0);
    auto range = RangeOf(pic.get());
    const PicListEntryW* letter = nullptr;
    const PicListEntryW* user = nullptr;
    for (int i = 0; i < range->paper.header.count; ++i) {
        if (range->paper.entries[i].value == static_cast<DWORD>(kLetter)) letter = &range->paper.entries[i];
        if (range->paper.entries[i].value == static_cast<DWORD>(kUserSize)) user = &range->paper.entries[i];
    }
    ASSERT_NE(letter, nullptr);
    ASSERT_NE(user, nullptr);
    // Tenths of a millimetre: 11 in is 279.4 mm, so 2794, and 8 1/2 in is 215.9 mm, so 2159.
    EXPECT_EQ(letter->minimumLength, 2794);
    EXPECT_EQ(letter->minimumWidth, 2159);
    ASSERT_EQ(user->enabled, 1u);
    ASSERT_GT(user->maximumLength, user->minimumLength);
    auto data = DataOf(pic.get());
    EXPECT_EQ(data->slots[SlotOf(2)].length, 2794);
    EXPECT_EQ(data->slots[SlotOf(2)].width, 2159);

    // The middle is valid whatever limits the model gives.
    const int length = (user->minimumLength + user->maximumLength) / 2;
    const int width = (user->minimumWidth + user->maximumWidth) / 2;
    auto request = EmptyRequest();
    Ask(*request, 2, kUserSize);
    request->slots[SlotOf(2)].length = length;
    request->slots[SlotOf(2)].width = width;
    wchar_t message[1024];
    ASSERT_EQ(Pic().PIC_SetDataW(pic.get(), message, request.get()), 0);
    data = DataOf(pic.get());
    EXPECT_EQ(data->slots[SlotOf(2)].value, kUserSize);
    EXPECT_EQ(data->slots[SlotOf(2)].length, length);
    EXPECT_EQ(data->slots[SlotOf(2)].width, width);
    const auto bytes = DevModeOf(pic.get());
    const auto* record = reinterpret_cast<const DEVMODEW*>(bytes.data());
    EXPECT_EQ(record->dmPaperSize, kUserSize);

    // Outside the range: refused, nothing changes; the same record taken
    // back keeps the size.
    const Readback before = ReadAll(pic.get());
    // The same request, one unit too long; the width stays valid, so the length alone is refused.
    request->slots[SlotOf(2)].length = user->maximumLength + 1;
    EXPECT_EQ(Pic().PIC_SetDataW(pic.get(), message, request.get()), 5);
    EXPECT_TRUE(ReadAll(pic.get()) == before);
    // These bytes were read before the refused request and hold the user size.
    ASSERT_EQ(Pic().PIC_SetDevModeW(pic.get(), reinterpret_cast<const DEVMODEW*>(bytes.data())), 0);
    EXPECT_EQ(DataOf(pic.get())->slots[SlotOf(2)].value, kUserSize);
}

// ------------------------------------------------------------ DEVMODE and printing information

TEST(PicDevMode, SizeQueryGuardedCopyAndTooSmallBuffer) {
    Bound pic(Demo());
    ASSERT_EQ(pic.result(), 0);
    int size = 0;
    ASSERT_EQ(Pic().PIC_GetDevModeW(pic.get(), nullptr, &size), 0);
    // 220 bytes of DEVMODEW and 796 of the driver's own.
    EXPECT_EQ(size, 1016);
    GuardedBuffer exact(static_cast<size_t>(size));
    EXPECT_EQ(Pic().PIC_GetDevModeW(pic.get(), exact.record(), &size), 0);
    EXPECT_EQ(exact.record()->dmSize, sizeof(DEVMODEW));
    // One byte short is refused, but the needed size is written back, so a caller can try again
    // with it.
    int small = size - 1;
    GuardedBuffer shorter(static_cast<size_t>(small));
    EXPECT_EQ(Pic().PIC_GetDevModeW(pic.get(), shorter.record(), &small), 5);
    EXPECT_EQ(small, size);
    int ansiSize = 0;
    ASSERT_EQ(Pic().PIC_GetDevMode(pic.get(), nullptr, &ansiSize), 0);
    // The ANSI form is 64 bytes shorter: two names of 32 characters each take one byte a character
    // instead of two.
    EXPECT_EQ(ansiSize, 1016 - 64);
    // With neither buffer nor size there is nowhere to put an answer.
    EXPECT_EQ(Pic().PIC_GetDevModeW(pic.get(), nullptr, nullptr), 5);
}

TEST(PicDevMode, SetRecordIsTakenAndItemsFollow) {
    Bound pic(Demo());
    ASSERT_EQ(pic.result(), 0);
    std::vector<BYTE> bytes = DevModeOf(pic.get());
    auto* record = reinterpret_cast<DEVMODEW*>(bytes.data());
    // The record is the instance's own with one field changed, so item 7 can only follow from that
    // field.
    record->dmOrientation = DMORIENT_LANDSCAPE;
    ASSERT_EQ(Pic().PIC_SetDevModeW(pic.get(), record), 0);
    EXPECT_EQ(DataOf(pic.get())->slots[SlotOf(7)].value, 2);

    int size = 0;
    ASSERT_EQ(Pic().PIC_GetDevMode(pic.get(), nullptr, &size), 0);
    std::vector<BYTE> ansi(static_cast<size_t>(size));
    ASSERT_EQ(Pic().PIC_GetDevMode(pic.get(), reinterpret_cast<DEVMODEA*>(ansi.data()), &size), 0);
    auto* ansiRecord = reinterpret_cast<DEVMODEA*>(ansi.data());
    EXPECT_EQ(ansiRecord->dmOrientation, DMORIENT_LANDSCAPE);
    // Back the other way through the ANSI form, so both setters are seen to move the item.
    ansiRecord->dmOrientation = DMORIENT_PORTRAIT;
    ASSERT_EQ(Pic().PIC_SetDevMode(pic.get(), ansiRecord), 0);
    EXPECT_EQ(DataOf(pic.get())->slots[SlotOf(7)].value, 1);

    // Another driver's size is refused and nothing changes.
    const Readback before = ReadAll(pic.get());
    // The driver's part has 796 bytes; a record that declares 12 cannot be this driver's.
    record->dmDriverExtra = 12;
    EXPECT_EQ(Pic().PIC_SetDevModeW(pic.get(), record), 10);
    // A null record gets the 10 of a foreign one and not the 5 that null arguments get elsewhere.
    EXPECT_EQ(Pic().PIC_SetDevModeW(pic.get(), nullptr), 10);
    EXPECT_TRUE(ReadAll(pic.get()) == before);
    EXPECT_EQ(Pic().PIC_SetToDriver(pic.get()), 0);
}

TEST(PicDevMode, PrintingInformationOfTheDemoDefaults) {
    Bound pic(Demo());
    ASSERT_EQ(pic.result(), 0);
    GuardedBuffer guarded(sizeof(PicPrintingInfoA));
    auto* ansi = reinterpret_cast<PicPrintingInfoA*>(guarded.data());
    ASSERT_EQ(Pic().PIC_GetPrintingInfo(pic.get(), ansi), 0);
    EXPECT_EQ(ansi->orientation, 1);
    EXPECT_EQ(ansi->rollSource, 0u);
    EXPECT_EQ(ansi->media, kPlainPaper);
    EXPECT_STREQ(ansi->modelName, "VEXOR QZ-100 Demo");
    EXPECT_STREQ(ansi->modelId, "0x00001a05");
    EXPECT_EQ(ansi->borderlessKind, -1);
    EXPECT_EQ(ansi->resolution[0], 360);
    GuardedBuffer guardedW(sizeof(PicPrintingInfoW));
    auto* wide = reinterpret_cast<PicPrintingInfoW*>(guardedW.data());
    ASSERT_EQ(Pic().PIC_GetPrintingInfoW(pic.get(), wide), 0);
    // The first 60 bytes are the same in both forms. The names differ in character width and so
    // lie outside them; media and borderlessKind are compared field by field.
    EXPECT_EQ(std::memcmp(wide, ansi, 60), 0);
    EXPECT_STREQ(wide->modelName, L"VEXOR QZ-100 Demo");
    EXPECT_EQ(wide->media, ansi->media);
    EXPECT_EQ(wide->borderlessKind, ansi->borderlessKind);
}

// The print system runs the driver's sheet through the common
// property-sheet library (ours, as the load order chooses it). OK hands the
// sheet's record over; Wine's document properties answer 0 to a cancelled
// sheet instead of IDCANCEL, which the dialog road reports as the failed
// call, and nothing changes.
TEST(PicDevMode, PrintDialogRunsTheDriversSheet) {
    Bound pic(Demo());
    ASSERT_EQ(pic.result(), 0);
    const Readback before = ReadAll(pic.get());
    int accepted = -1;
    {
        ModalDriver driver;
        // Queued before the call, because PIC_PrintDialog does not return until the sheet is
        // closed.
        driver.Expect(ModalKind::kSheet, ModalDriver::Press(IDCANCEL));
        EXPECT_EQ(Pic().PIC_PrintDialog(pic.get(), &accepted), 10);
        EXPECT_TRUE(driver.Done()) << driver.Report();
    }
    // 2 for cancelled and 1 for accepted, the numbers of IDCANCEL and IDOK; it is written although
    // the call itself reports 10.
    EXPECT_EQ(accepted, 2);
    EXPECT_TRUE(ReadAll(pic.get()) == before);
    {
        ModalDriver driver;
        driver.Expect(ModalKind::kSheet, ModalDriver::Press(IDOK));
        EXPECT_EQ(Pic().PIC_PrintDialog(pic.get(), &accepted), 0);
        EXPECT_TRUE(driver.Done()) << driver.Report();
    }
    EXPECT_EQ(accepted, 1);
    // No ModalDriver waits here, so the null has to be refused before a sheet opens.
    EXPECT_EQ(Pic().PIC_PrintDialog(pic.get(), nullptr), 5);
}

// ------------------------------------------------------------ caller records

// Seeded random and mutated requests: every answer is a code of the
// interface, and a refused one leaves everything as it was.
TEST(PicFuzz, RandomRequests) {
    // 3000 has bits 2, 4, 8 and 16 on, so the requests meet the extended handling as well.
    Bound pic(Demo(), 3000);
    ASSERT_EQ(pic.result(), 0);
    // A fixed seed gives the same rounds on each run, so the round number in a message is enough
    // to repeat a failure.
    std::mt19937 random(20261214);
    auto valid = EmptyRequest();
    Ask(*valid, 7, 2);
    Ask(*valid, 2, kA4);
    for (int round = 0; round < 150; ++round) {
        GuardedBuffer guarded(sizeof(PicItemRecordW));
        auto* request = reinterpret_cast<PicItemRecordW*>(guarded.data());
        std::memcpy(request, valid.get(), sizeof *request);
        auto* bytes = guarded.data();
        // Every third round, 50 of the 150, is nothing but random bytes. The others change 2, 3, 5
        // or 6 slots of the valid request, for round % 6 is then 1, 2, 4 or 5; a slot can be drawn
        // twice.
        if (round % 3 == 0) {
            for (size_t i = 0; i < sizeof *request; ++i) bytes[i] = static_cast<BYTE>(random());
        } else {
            for (int n = 0; n < 1 + round % 6; ++n) {
                const int slot = static_cast<int>(random() % kPicRecordSlots);
                request->slots[slot].set = random() % 2;
                // -20 to 279, which takes in the -1 of an unset slot, real ids such as 9 and 256,
                // and other negative numbers.
                request->slots[slot].value = static_cast<int>(random() % 300) - 20;
            }
        }
        // A request that is accepted stays in force and the next round starts from it, so the
        // snapshot has to be taken again each time.
        const Readback before = ReadAll(pic.get());
        wchar_t message[1024];
        const int result = Pic().PIC_SetDataW(pic.get(), message, request);
        // Stops at the first bad round, since later ones would build on a state already in doubt.
        ASSERT_TRUE(result == 0 || result == 5 || result == 6 || result == 10) << result << " round " << round;
        if (result != 0) {
            ASSERT_TRUE(ReadAll(pic.get()) == before) << "round " << round;
        }
    }
}

}  // namespace
