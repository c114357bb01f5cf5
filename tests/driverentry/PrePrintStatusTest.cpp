// DRVUIGetPrePrintStatus of the built driver library as the rendering
// module calls it before a job, on a printer whose model reads every item
// of the pre-print status: the real status library asks the simulated
// printer (the demo's pre-print scripts), and the items, port values and
// folded word are checked. The decision of the head check, the fold and
// the derived items are also driven directly with replies the test sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "EventSupport.h"
#include "driverentry/PrinterInterface.h"
#include "driverentry/PrinterState.h"
#include "driverentry/StatusLink.h"
#include "host/PrePrintPrinter.h"
#include "tests/common/SettingsSupport.h"

namespace {

constexpr wchar_t kPrePrintModel[] = L"QZDEMO-preprint.CFG";
constexpr DWORD kItemMissing = 0xFFFFFFFF;    // item missing
constexpr DWORD kMinusOne = 0xFFFFFFFE;  // placeholder: the item reads -1 (0xFFFFFFFF)
constexpr size_t kJobStatus = 464;

// The demo's pre-print printer, whose driver the status library knows.
const std::wstring& PrePrintPrinter() {
    static const std::wstring name = [] {
        const PrinterSetup setup = PrePrintPrinterSetup();
        InstallReport report;
        EXPECT_TRUE(InstallPrinter(setup, report)) << Utf8(report.error);
        return setup.printerName;
    }();
    return name;
}

std::unique_ptr<CData> SettingsOf(const std::wstring& printer) {
    return std::unique_ptr<CData>(NewPrinterData(nullptr, HandleOf(printer), nullptr, nullptr));
}

DWORD Item(CData& data, RegValueId id) {
    DWORD value = 0, size = sizeof value;
    if (!GetPrinterItem(&data, id, &value, &size)) return kItemMissing;
    return size == 4 ? value : kItemMissing - 1;
}

std::vector<BYTE> Bytes(CData& data, RegValueId id, bool port) {
    BYTE value[512] = {};
    DWORD size = sizeof value;
    const bool read = port ? data.RegReadPortValue(id, value, &size, kViewDefault) == ERROR_SUCCESS
                           : GetPrinterItem(&data, id, value, &size);
    return read ? std::vector<BYTE>(value, value + size) : std::vector<BYTE>{};
}

std::wstring Text(const std::vector<BYTE>& bytes) {
    if (bytes.size() < 2) return L"(none)";
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2).c_str();
}

const RegValueId kAllItems[] = {kRegVqPaperFlag, kRegVqPrnStatus, kRegVqHeadId,    kRegVqStacker,  kRegVqPgPos,
                                kRegVqOvTemp,    kRegBinInfo,     kRegInkLevel,    kRegIwfInfo,    kRegHtInfo,
                                kRegRtInfo,      kRegHpiInfo,     kRegHighPrecisionId, kRegCriInfo, kRegSerialNo,
                                kRegPaperRemain, kRegBrsInfo};

// Every item and port value of the pre-print status gone, in both views.
void ClearItems(CData& data) {
    std::vector<RegValueId> ids(std::begin(kAllItems), std::end(kAllItems));
    ids.insert(ids.end(), {kRegPpck, kRegIkInfo});
    for (RegValueId id : ids) DeleteItem(data, id);
}

// The demo's pre-print script, for this printer; more fields may be added
// to the end of its status reply.
std::wstring ScriptFor(const ScratchFolder& folder, const wchar_t* name, const std::wstring& printer,
                       const std::string& moreStatusFields = "") {
    std::vector<BYTE> bytes = ReadFileBytes(std::wstring(QZPP_SCRIPTS) + L"\\" + name);
    std::string text(bytes.begin(), bytes.end());
    const std::string header = "[printer VEXOR QZ-100 Pre-print]";
    const size_t at = text.find(header);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) text.replace(at, header.size(), "[printer " + Utf8(printer) + "]");
    const size_t status = text.find("status binary ");
    if (!moreStatusFields.empty() && status != std::string::npos) {
        const size_t end = text.find_first_of("\r\n", status);
        text.insert(end == std::string::npos ? text.size() : end, " " + moreStatusFields);
    }
    const std::wstring path = folder.File(name);
    WriteFileBytes(path, std::vector<BYTE>(text.begin(), text.end()));
    return path;
}

DWORD AskPrePrintStatus(const std::wstring& printer, DWORD request) {
    std::vector<BYTE> record = OwnRecord(printer);
    PokeAt<DWORD>(record, kJobStatus, request);
    GuardedBuffer caller(record.size());
    std::memcpy(caller.data(), record.data(), record.size());
    const DWORD word = Events().prePrint(caller.record(), HandleOf(printer));
    EXPECT_EQ(caller.bytes(), record) << "the caller's record is not changed";
    return word;
}

struct ReplyCase {
    const char* name;
    const wchar_t* script;
    DWORD word;
    DWORD stacker, position, temperature, bin, inkLevel, rt, hpi, cri, remain, brs;
    const wchar_t* serialItem;  // the serial number value; null: missing
    bool infoRecords;
};

class PrePrintStatus : public testing::TestWithParam<ReplyCase> {};

TEST_P(PrePrintStatus, ItemsAndFoldedWordOfEachReply) {
    const ReplyCase& c = GetParam();
    const std::wstring& printer = PrePrintPrinter();
    std::unique_ptr<CData> data = SettingsOf(printer);
    ASSERT_TRUE(data);
    ClearItems(*data);
    ScratchFolder folder;
    SetEnvironmentVariableW(L"QZ_VQAPI_SCRIPT", ScriptFor(folder, c.script, printer).c_str());
    const DWORD word = AskPrePrintStatus(printer, 0x40 | 0x200);
    SetEnvironmentVariableW(L"QZ_VQAPI_SCRIPT", nullptr);
    EXPECT_EQ(word, c.word) << std::hex << word;

    auto expect = [&](RegValueId id, DWORD value) {
        EXPECT_EQ(Item(*data, id), value == kMinusOne ? 0xFFFFFFFF : value) << "item " << id;
    };
    expect(kRegVqStacker, c.stacker);
    expect(kRegVqPgPos, c.position);
    expect(kRegVqOvTemp, c.temperature);
    expect(kRegBinInfo, c.bin);
    expect(kRegInkLevel, c.inkLevel);
    expect(kRegRtInfo, c.rt);
    expect(kRegHpiInfo, c.hpi);
    expect(kRegCriInfo, c.cri);
    expect(kRegPaperRemain, c.remain);
    DWORD brs = kItemMissing;
    EXPECT_TRUE(data->GetBrsInfo(&brs));
    EXPECT_EQ(brs, c.brs);
    expect(kRegVqPaperFlag, 1);
    EXPECT_EQ(Item(*data, kRegPpck), kItemMissing) << "no port bit applies";

    // The head image and the status record of the head check.
    const std::vector<BYTE> image = Bytes(*data, kRegVqHeadId, false);
    ASSERT_EQ(image.size(), kHeadImageWords * 4);
    EXPECT_EQ(PeekAt<DWORD>(image, 0), 1u);
    EXPECT_LE(PeekAt<DWORD>(image, 4), kHeadPositions);
    EXPECT_EQ(Bytes(*data, kRegVqPrnStatus, false), std::vector<BYTE>(kStatusRecordBytes, 0))
        << "the status library's second interface reports no head check";

    // The serial number's text, then its hexadecimal digits in the same value.
    EXPECT_EQ(Text(Bytes(*data, kRegSerialNo, true)), c.serialItem ? c.serialItem : L"(none)");
    const std::vector<BYTE> ink = Bytes(*data, kRegIkInfo, true);
    ASSERT_GE(ink.size(), 2u);
    EXPECT_EQ(ink[0], 0x0F) << "the ink record of the reply";
    if (c.infoRecords) {
        EXPECT_EQ(Bytes(*data, kRegIwfInfo, false), (std::vector<BYTE>{3, 2, 0x10, 0x20, 0, 0, 0, 0}));
        EXPECT_EQ(Bytes(*data, kRegHtInfo, false), (std::vector<BYTE>{3, 2, 0x30, 0x40, 0, 0, 0, 0}));
        EXPECT_EQ(Bytes(*data, kRegHighPrecisionId, false), (std::vector<BYTE>{0x20, 3, 1, 2, 3}));
    } else {
        EXPECT_TRUE(Bytes(*data, kRegIwfInfo, false).empty());
        EXPECT_TRUE(Bytes(*data, kRegHighPrecisionId, false).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, PrePrintStatus,
    testing::Values(
        // Bin information 1 for a source that does not suit it; no ink
        // warning, so the first half of the ink word is zero; stacker 2.
        ReplyCase{"Idle", L"idle.vqs", 0x20 | 0x80 | 0x100, 1, 0, 0, 1, 0, 7, 2, 2, 0, 8, L"515A3130302D30303432", true},
        // A colour ink low, the page position reported, over-temperature.
        ReplyCase{"InkLow", L"ink-low.vqs", 0x80 | 0x200 | 0x1000, 0, 1, 1, 2, 0x10000, 0, 0, 2, 0, 8,
                  L"515A3130302D30303432", false},
        // Without paper path, stacker and temperature fields: -1 items.
        ReplyCase{"Error", L"error.vqs", 0x40 | 0x8000, kMinusOne, kMinusOne, kMinusOne, kMinusOne, 1, 0, 0, 0, 1, 4,
                  nullptr, false}),
    [](const testing::TestParamInfo<ReplyCase>& info) { return info.param.name; });

// Without the status library the query is not made: the stored items are
// folded, and only the word of item 259 and port value 281 are kept right.
TEST(PrePrintStatusWithoutLibrary, FoldsTheStoredItems) {
    const std::wstring& printer = PrePrintPrinter();
    std::unique_ptr<CData> data = SettingsOf(printer);
    ASSERT_TRUE(data);
    ClearItems(*data);
    const DWORD one = 1, minus = 0xFFFFFFFF;
    SetPrinterItem(data.get(), kRegVqStacker, REG_DWORD, &one, 4);
    SetPrinterItem(data.get(), kRegVqOvTemp, REG_DWORD, &one, 4);
    SetPrinterItem(data.get(), kRegInkLevel, REG_DWORD, &minus, 4);
    data->SetBrsInfo(7);
    const BYTE empty[] = {0, 0, 5};
    data->RegWritePortValue(kRegIkInfo, empty, sizeof empty, kViewBoth);
    // The tool library answers, but names no status library to use.
    ToolLibraryAnswer tool;
    tool.Report(2, 2);
    EXPECT_EQ(AskPrePrintStatus(printer, 0x40 | 0x200), 0x100u | 0x1000u);
    DWORD word = 0;
    EXPECT_TRUE(data->GetBrsInfo(&word));
    EXPECT_EQ(word, 1u);
    EXPECT_EQ(Bytes(*data, kRegIkInfo, true), (std::vector<BYTE>{0, 0}));
    EXPECT_EQ(Item(*data, kRegInkLevel), 0xFFFFFFFFu);
    EXPECT_EQ(Item(*data, kRegVqStacker), 1u);
    // An ink record that is there stays.
    const BYTE stored[] = {0x0F, 1, 2};
    data->RegWritePortValue(kRegIkInfo, stored, sizeof stored, kViewBoth);
    AskPrePrintStatus(printer, 0);
    EXPECT_EQ(Bytes(*data, kRegIkInfo, true), (std::vector<BYTE>{0x0F, 1, 2}));
    ClearItems(*data);
}

// The head check follows the status library's cartridge check: asked when
// the printer's logo result flags a cartridge, not when it flags none.
TEST(PrePrintStatusHeadCheck, FollowsTheCartridgeCheck) {
    const std::wstring& printer = PrePrintPrinter();
    std::unique_ptr<CData> data = SettingsOf(printer);
    ASSERT_TRUE(data);
    struct Case {
        const char* name;
        const char* fields;  // the logo-result field of the status reply
        DWORD decision;
    };
    const Case cases[] = {
        {"a cartridge without the maker's logo", "24 02 00 04", 1},
        {"every cartridge the maker's", "24 02 00 00", 0},
        {"a flag outside the four slots", "24 02 00 30", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearItems(*data);
        ScratchFolder folder;
        SetEnvironmentVariableW(L"QZ_VQAPI_SCRIPT", ScriptFor(folder, L"idle.vqs", printer, c.fields).c_str());
        AskPrePrintStatus(printer, 0x40 | 0x200);
        SetEnvironmentVariableW(L"QZ_VQAPI_SCRIPT", nullptr);
        const std::vector<BYTE> record = Bytes(*data, kRegVqPrnStatus, false);
        ASSERT_EQ(record.size(), kStatusRecordBytes);
        EXPECT_EQ(PeekAt<DWORD>(record, 16), c.decision);
    }
    ClearItems(*data);
}

TEST(PrePrintStatusExport, NoSettingsObjectAnswersZero) {
    EXPECT_EQ(Events().prePrint(nullptr, nullptr), 0u);
    std::vector<BYTE> record = OwnRecord(PrePrintPrinter());
    EXPECT_EQ(Events().prePrint(reinterpret_cast<DEVMODEW*>(record.data()), nullptr), 0u);
}

// ------------------------------------------------------------ the fold

struct FoldCase {
    const char* name;
    DWORD request;
    DWORD inkLevel, position, ppck;  // kItemMissing: missing
    DWORD word;
    DWORD bin = kItemMissing;
    short source = 7;  // the auto sheet feeder, of source group 1
};

class Fold : public testing::TestWithParam<FoldCase> {};

TEST_P(Fold, TurnsItemsIntoBits) {
    const FoldCase& c = GetParam();
    std::unique_ptr<CData> data = SettingsOf(PrePrintPrinter());
    ASSERT_TRUE(data);
    ClearItems(*data);
    if (c.inkLevel != kItemMissing) SetPrinterItem(data.get(), kRegInkLevel, REG_DWORD, &c.inkLevel, 4);
    if (c.position != kItemMissing) SetPrinterItem(data.get(), kRegVqPgPos, REG_DWORD, &c.position, 4);
    if (c.ppck != kItemMissing) data->RegWritePortValue(kRegPpck, &c.ppck, 4, kViewBoth);
    if (c.bin != kItemMissing) SetPrinterItem(data.get(), kRegBinInfo, REG_DWORD, &c.bin, 4);
    data->SetDefaultSource(c.source);
    data->SetJobStatus(c.request);
    FoldPrePrintStatus(HandleOf(PrePrintPrinter()), data.get());
    EXPECT_EQ(data->GetJobStatus(), c.word) << std::hex << data->GetJobStatus();
    // The demo asks the same printer.
    ClearItems(*data);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Fold,
    testing::Values(FoldCase{"InkCheckSecondHalfOne", 0x40 | 0x80, 0x00010005, kItemMissing, kItemMissing, 0},
                    FoldCase{"InkCheckStillOpen", 0x40 | 0x80, 0x00020005, kItemMissing, kItemMissing, 0x40},
                    FoldCase{"InkFirstHalfZero", 0x40, 0x00020000, kItemMissing, kItemMissing, 0x80},
                    FoldCase{"InkWithoutRequest", 0x80, 0x00020000, kItemMissing, kItemMissing, 0},
                    FoldCase{"InkUnknown", 0x40 | 0x80, 0xFFFFFFFF, kItemMissing, kItemMissing, 0},
                    FoldCase{"PositionAsRequested", 0x200, kItemMissing, 1, kItemMissing, 0x200},
                    FoldCase{"PositionReportedNotRequested", 0, kItemMissing, 0, kItemMissing, 0x400},
                    FoldCase{"PositionRequestedNotReported", 0x200 | 0x800, kItemMissing, 0, kItemMissing, 0},
                    FoldCase{"PositionUnknown", 0x200 | 0x400, kItemMissing, kItemMissing, kItemMissing, 0},
                    FoldCase{"PortBitsOredIn", 0, kItemMissing, kItemMissing, 0x30000, 0x30000},
                    // Bin information 2 on the rear feeder, of source group 2.
                    FoldCase{"BinTwoOnASourceOutsideGroupOne", 0, kItemMissing, kItemMissing, kItemMissing, 0x4000, 2,
                             256}),
    [](const testing::TestParamInfo<FoldCase>& info) { return info.param.name; });

// ------------------------------------------------------------ replies set by the test

std::unique_ptr<CPrinterState> Holder(CData& data, std::initializer_list<int> records) {
    std::vector<BYTE> reply = {'@', 'B', 'D', 'C', ' ', 'S', 'T', '2', '\r', '\n', 0, 0, 1, 1, 4};
    for (int r : records) reply.push_back(static_cast<BYTE>(r));
    PokeAt<WORD>(reply, 10, static_cast<WORD>(reply.size() - 10));
    std::unique_ptr<CPrinterState> state(NewPrinterState(&data));
    EXPECT_TRUE(state);
    if (!state) return state;
    EXPECT_TRUE(state->SetReply(reply.data(), reply.size()));
    EXPECT_EQ(state->ParseReply(), 0);
    return state;
}

// Port value 263: the paper path (field 6) against a source fed from the
// rear or by hand (flags B 2 and 4), and, for a print mode with flag
// 0x4000 printed in colour, the ink warnings: 0x100000 without a colour
// warning, else 0x80000 without a black one.
TEST(DerivedItems, PortValueOfPaperPathAndInkWarnings) {
    constexpr size_t kSourceIndex = 324, kPrintModeId = 334, kColor = 92;
    constexpr BYTE kInkRecord[] = {0x0F, 7, 3, 0x01, 0x00, 0x4A, 0x03, 0x01, 0x3C};  // black, then a colour
    const struct {
        const char* name;
        short source, printMode, color;
        std::vector<int> records;
        DWORD port;  // kItemMissing: not written
    } cases[] = {
        {"path 2, sheet feeder", 0, 1, 2, {6, 2, 2, 1}, 0x10000},
        {"path 3, sheet feeder", 0, 1, 2, {6, 2, 3, 1}, kItemMissing},
        {"path 3, rear feeder", 2, 1, 2, {6, 2, 3, 1}, 0x20000},
        {"path 3, manual feed", 3, 1, 2, {6, 2, 3, 1}, 0x20000},
        {"path 2, rear feeder", 2, 1, 2, {6, 2, 2, 1}, kItemMissing},
        {"path 2, manual feed", 3, 1, 2, {6, 2, 2, 1}, kItemMissing},
        {"no path, rear feeder", 2, 1, 2, {}, kItemMissing},
        {"no warning", 0, 2, 2, {6, 2, 3, 1}, 0x100000},
        {"a black warning alone", 0, 2, 2, {4, 1, 0x10}, 0x100000},
        {"a colour warning", 0, 2, 2, {4, 1, 0x11}, 0x80000},
        {"colour and black warnings", 0, 2, 2, {4, 2, 0x10, 0x11}, kItemMissing},
        {"printed in monochrome", 0, 2, 1, {}, kItemMissing},
        {"a print mode without the flag", 0, 1, 2, {4, 1, 0x11}, kItemMissing},
        {"both rules", 0, 2, 2, {6, 2, 2, 1, 4, 1, 0x11}, 0x10000 | 0x80000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s = SettingsFor(L"QZDEMO-preprint-ink.CFG");
        s.Put<short>(kSourceIndex, c.source);
        s.Put<short>(kPrintModeId, c.printMode);
        s.Put<short>(kColor, c.color);
        ClearItems(*s);
        std::vector<int> records = c.records;
        records.insert(records.end(), std::begin(kInkRecord), std::end(kInkRecord));
        std::unique_ptr<CPrinterState> state(NewPrinterState(s.data.get()));
        ASSERT_TRUE(state);
        std::vector<BYTE> reply = {'@', 'B', 'D', 'C', ' ', 'S', 'T', '2', '\r', '\n', 0, 0, 1, 1, 4};
        for (int r : records) reply.push_back(static_cast<BYTE>(r));
        PokeAt<WORD>(reply, 10, static_cast<WORD>(reply.size() - 10));
        ASSERT_TRUE(state->SetReply(reply.data(), reply.size()));
        ASSERT_EQ(state->ParseReply(), 0);
        EXPECT_EQ(StoreDerivedStatusItems(state.get(), s.data.get()), 1);
        DWORD port = 0, size = sizeof port;
        if (s->RegReadPortValue(kRegPpck, &port, &size, kViewDefault) != ERROR_SUCCESS || size != sizeof port)
            port = kItemMissing;
        EXPECT_EQ(port, c.port) << std::hex << port;
        ClearItems(*s);
    }
}

TEST(DerivedItems, SerialBytesBecomeHexDigits) {
    std::unique_ptr<CData> data = SettingsOf(PrePrintPrinter());
    ASSERT_TRUE(data);
    ClearItems(*data);
    auto state = Holder(*data, {0x1F, 2, 0x12, 0xAB});
    ASSERT_TRUE(state);
    EXPECT_EQ(StoreDerivedStatusItems(state.get(), data.get()), 1);
    EXPECT_EQ(Text(Bytes(*data, kRegSerialNo, true)), L"12AB0000000000000000");
    DWORD word = 0;
    EXPECT_TRUE(data->GetBrsInfo(&word));
    EXPECT_EQ(word, 8u);
    // Once the word has bit 31, the serial number keeps its text.
    ClearItems(*data);
    data->SetBrsInfo(0x80000000);
    auto text = Holder(*data, {0x1F, 2, 'A', 'B'});
    ASSERT_TRUE(text);
    EXPECT_EQ(StoreDerivedStatusItems(text.get(), data.get()), 1);
    EXPECT_EQ(Text(Bytes(*data, kRegSerialNo, true)), L"AB");
    EXPECT_TRUE(data->GetBrsInfo(&word));
    EXPECT_EQ(word, 0x80000000u);
}

struct HeadCheckCase {
    const char* name;
    bool mkiwt;
    std::initializer_list<int> records;
    int decision;
};

TEST(HeadCheck, DecisionOfTheReplyFields) {
    const std::wstring mkiwtPrinter =
        VariantPrinter(L"PrePrint MKIWT", {FileKey(L"CfgFileI", kPrePrintModel), FileKey(L"CfgFileI052B", nullptr),
                                           FileKey(L"MKIWT", L"1")});
    // Records {type, length, data}: every data byte is an entry.
    const HeadCheckCase cases[] = {
        {"NothingToCheck", false, {}, 0},
        {"ReplyCode", false, {0x0E, 1, 0}, 1},
        {"EmptyReplyCode", false, {0x0E, 0}, 0},
        {"Data42AllZero", false, {0x2A, 3, 0, 0, 0}, 0},
        {"Data42Set", false, {0x2A, 3, 2, 0, 9}, 1},
        {"Data42FirstByteSet", false, {0x2A, 2, 7, 0}, 1},
        {"Data36IgnoredWithoutMkiwt", false, {0x24, 2, 1, 1}, 0},
        {"MkiwtWithoutData36", true, {}, 1},
        {"MkiwtData36Zero", true, {0x24, 1, 0}, 0},
        {"MkiwtData36Set", true, {0x24, 2, 1, 3}, 1},
        {"MkiwtData36FirstByteSet", true, {0x24, 2, 7, 0}, 1},
        {"MkiwtData41Set", true, {0x24, 1, 0, 0x29, 2, 1, 5}, 1},
        {"MkiwtData41Zero", true, {0x24, 1, 0, 0x29, 1, 0}, 0},
        {"MkiwtData41FirstByteSet", true, {0x24, 1, 0, 0x29, 2, 7, 0}, 1},
        {"MkiwtReplyCodeIgnored", true, {0x24, 1, 0, 0x0E, 1, 1}, 0},
    };
    for (const HeadCheckCase& c : cases) {
        std::unique_ptr<CData> data = SettingsOf(c.mkiwt ? mkiwtPrinter : PrePrintPrinter());
        ASSERT_TRUE(data);
        auto state = Holder(*data, c.records);
        ASSERT_TRUE(state);
        EXPECT_EQ(DecideHeadCheck(state.get(), data.get()), c.decision) << c.name;
    }
    // A model without the head check never asks for one.
    std::unique_ptr<CData> plain = SettingsOf(DemoPrinter());
    auto state = Holder(*plain, {0x0E, 1, 1});
    EXPECT_EQ(DecideHeadCheck(state.get(), plain.get()), 0);
}

// The head image takes the holder's nozzle values: the first set always,
// the second only from a holder of two rows; a holder of one row leaves
// the image's second set as it was, also when it has more channels than
// the image holds.
TEST(HeadImage, TakesTheSecondSetOfTwoRowsOnly) {
    struct Case {
        const char* name;
        DWORD channels, rows;
        std::vector<DWORD> first, second;  // the image's sets afterwards
    };
    const std::vector<DWORD> kept(kHeadPositions, 0x32);
    const Case cases[] = {
        {"three channels, two rows", 3, 2, {1, 2, 3, 0, 0, 0, 0, 0, 0, 0}, {4, 5, 6, 0, 0, 0, 0, 0, 0, 0}},
        {"three channels, one row", 3, 1, {1, 2, 3, 0, 0, 0, 0, 0, 0, 0}, kept},
        {"twelve channels, one row", 12, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, kept},
    };
    const std::wstring& printer = PrePrintPrinter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A colour-weight record: the lead byte, channels x rows weights
        // 1, 2, 3 ..., and the byte after them.
        std::vector<BYTE> reply = {'@', 'B', 'D', 'C', ' ', 'S', 'T', '2', '\r', '\n', 0, 0, 1, 1, 4};
        const BYTE weights = static_cast<BYTE>(c.channels * c.rows);
        reply.insert(reply.end(), {0x0B, static_cast<BYTE>(weights + 2), 0x40});
        for (BYTE i = 1; i <= weights; ++i) reply.push_back(i);
        reply.push_back(0x77);
        PokeAt<WORD>(reply, 10, static_cast<WORD>(reply.size() - 10));
        const PrinterVariant variant{0, c.channels, c.rows, 0};
        CPrinterState state(printer.c_str(), printer.c_str(), &variant, HandleOf(printer));
        ASSERT_TRUE(state.SetReply(reply.data(), reply.size()));
        ASSERT_EQ(state.ParseReply(), 0);

        DWORD image[kHeadImageWords] = {};
        for (size_t i = 0; i < kHeadPositions; ++i) image[18 + i] = 0x32;
        TakeHolderNozzleData(state, image);
        EXPECT_EQ(image[0], 1u);
        EXPECT_EQ(image[1], std::min<DWORD>(c.channels, kHeadPositions));
        EXPECT_EQ(std::vector<DWORD>(image + 2, image + 12), c.first);
        EXPECT_EQ(std::vector<DWORD>(image + 18, image + 28), c.second);
    }
}

}  // namespace
