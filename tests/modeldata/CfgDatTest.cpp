/*
 * Checks how CCfgDat loads a printer model file and answers from it. Some tests go through an
 * installed printer, where the first accessor called loads the file and a failed load is either
 * tried again or remembered. The others read an image into memory, patch fields at known offsets
 * and call the parsers directly, the variant table before the image. TestCfgDat serves both and
 * keeps the reported error texts. Failures show as results of 0 with outputs left as they were,
 * while counts are set to 0.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <cstring>
#include <string>
#include <vector>

#include "modeldata/CfgDat.h"
#include "tests/common/GuardedBuffer.h"
#include "tests/common/TestSupport.h"

namespace {

// Layout facts of the demo files that the crafted cases patch.
constexpr DWORD kInfoAt = 16;
// The information block is 128 bytes long and starts at 16, so the variant table starts at 144,
// and its entries take 32 bytes each.
constexpr DWORD kVariantsAt = kInfoAt + 128;

std::vector<BYTE> ModelFile(const wchar_t* name) { return ReadFileBytes(ModelFolder() + name); }

// Copies with memcpy because a field may lie at an address that is not aligned for T. The caller
// has to keep the whole field, from at to its last byte, inside the image.
template <class T>
T Peek(const std::vector<BYTE>& image, size_t at) {
    T value;
    std::memcpy(&value, image.data() + at, sizeof value);
    return value;
}

// T is named in the calls because it sets how many bytes are overwritten: a plain 0x0700 would be
// an int and would also change the two bytes after a WORD. The image keeps its length.
template <class T>
void Poke(std::vector<BYTE>& image, size_t at, T value) {
    std::memcpy(image.data() + at, &value, sizeof value);
}

// The DWORD at 8 is the offset of the item block from the start of the file; the one at 4 leads to
// the information block and the one at 12 to the LFP part.
size_t ItemAt(const std::vector<BYTE>& image) { return Peek<DWORD>(image, 8); }

// Start of DAT table t (1 to 8) of an image.
size_t TableAt(const std::vector<BYTE>& image, int t) {
    static const size_t kSizes[8] = {56, 16, 64, 16, 8, 48, 8, 240};
    // The tables follow one another without gaps, so a start is the sum of what lies before it.
    // With the demo file's two variants table 1 starts at 144 + 2 * 32 = 208, and table 2 lies 56
    // bytes further for each paper counted at kInfoAt + 46.
    size_t at = kVariantsAt + 32 * Peek<WORD>(image, kInfoAt + 44);
    for (int i = 1; i < t; ++i) at += kSizes[i - 1] * Peek<WORD>(image, kInfoAt + 46 + 2 * (i - 1));
    return at;
}

// The model tables as the settings object holds them, with the texts the
// loader reports kept for the tests.
class TestCfgDat : public virtual CCfgDat {
public:
    TestCfgDat() = default;
    TestCfgDat(const std::wstring& printerName, HANDLE printer) {
        // The handle is not closed here: a TestPrinterHandle in the tests owns it and has to
        // outlive this object.
        Reg().Init(printerName.c_str(), printerName.c_str(), printer);
        Flnx().Init(printerName.c_str(), printerName.c_str(), printer);
    }
    // Keeps the texts in the order they are reported, so that a test can tell by their number
    // whether the file was read again.
    void ReportError(const wchar_t* text) override { errors.push_back(text); }
    // The variant table first, as a load through the printer reads it.
    int Parse(const std::vector<BYTE>& image) {
        ParseVariantTable(image.data(), static_cast<DWORD>(image.size()));
        return ParseImage(image.data(), static_cast<DWORD>(image.size()));
    }
    using CCfgDat::ParseImage;
    using CCfgDat::ParseVariantTable;

    std::vector<std::wstring> errors;
};

// The pattern comes back when the getter fails or reports success without writing, so the caller's
// comparison fails as well. An EXPECT is used because a fatal check cannot stand in a function
// that returns a value.
int Value(CCfgDat& model, int (CCfgDat::*get)(int, int*), int index) {
    int value = 0x5A5A5A5A;
    EXPECT_EQ((model.*get)(index, &value), 1) << "index " << index;
    return value;
}

int Value(CCfgDat& model, int (CCfgDat::*get)(int*)) {
    int value = 0x5A5A5A5A;
    EXPECT_EQ((model.*get)(&value), 1);
    return value;
}

// ------------------------------------------------ the demo printer's file

class DemoModel : public testing::Test {
protected:
    // Nothing is loaded here. The first accessor that a test calls has to load the file.
    void SetUp() override {
        printer = std::make_unique<TestPrinterHandle>(DemoPrinter());
        model = std::make_unique<TestCfgDat>(DemoPrinter(), printer->get());
    }
    // Declared before the model, so that it is destroyed after it and the handle stays open as
    // long as the model may use it.
    std::unique_ptr<TestPrinterHandle> printer;
    std::unique_ptr<TestCfgDat> model;
};

TEST_F(DemoModel, CountsOfEveryTable) {
    CCfgDat& m = *model;
    EXPECT_EQ(Value(m, &CCfgDat::GetItemVersion), 0x0710);
    EXPECT_EQ(Value(m, &CCfgDat::GetPaperRecordCount), 6) << "papers";
    EXPECT_EQ(Value(m, &CCfgDat::GetSourceRecordCount), 4) << "sources";
    EXPECT_EQ(Value(m, &CCfgDat::GetOutputOptionRecordCount), 2);
    EXPECT_EQ(Value(m, &CCfgDat::GetQualityRecordCount), 3) << "key words";
    EXPECT_EQ(Value(m, &CCfgDat::GetMediaRecordCount), 3) << "media";
    EXPECT_EQ(Value(m, &CCfgDat::GetPrintModeOptionRecordCount), 2);
    EXPECT_EQ(Value(m, &CCfgDat::GetPrintModeRecordCount), 13) << "print modes";
    // The groups hold A 12, B 6, C 3 and D 4 records. All four make 25, A to C 21, and A with B
    // 18.
    EXPECT_EQ(Value(m, &CCfgDat::GetItemCountA), 12);
    EXPECT_EQ(Value(m, &CCfgDat::GetItemCountB), 6);
    EXPECT_EQ(Value(m, &CCfgDat::GetItemCountC), 3);
    EXPECT_EQ(Value(m, &CCfgDat::GetItemCountD), 4) << "user settings";
    EXPECT_EQ(Value(m, &CCfgDat::GetItemCountE), 8) << "user papers";
    EXPECT_EQ(Value(m, &CCfgDat::GetItemCountABCD), 25);
    EXPECT_EQ(Value(m, &CCfgDat::GetItemCountMain), 21);
    EXPECT_EQ(Value(m, &CCfgDat::GetItemCountSum3), 21);
    EXPECT_EQ(Value(m, &CCfgDat::GetItemCountAB), 18);
    EXPECT_EQ(Value(m, &CCfgDat::GetItemCountSum2), 18);
    EXPECT_EQ(Value(m, &CCfgDat::GetRollRecordCount), 0) << "no LFP part";
    int out = 7;
    EXPECT_EQ(m.GetRollPrintableWidth(0, &out), 0);
    EXPECT_EQ(out, 7);
}

TEST_F(DemoModel, RecordsOfEveryTable) {
    CCfgDat& m = *model;
    // Papers: a4 and photo_4x6 of the source.
    EXPECT_EQ(Value(m, &CCfgDat::GetPaperRecordId, 0), 9);
    EXPECT_EQ(m.TestPaperLocales(0, cfgflags::paper_locale::kMetricDefault), 1) << "metric default";
    EXPECT_EQ(m.TestPaperLocales(1, cfgflags::paper_locale::kInchDefault), 1) << "letter: inch default";
    int extent[2] = {};
    // The 8 is the size of the two ints in bytes. 210 / 25.4 * 360 = 2976.4 and 297 / 25.4 * 360 =
    // 4209.4, so the file holds whole units.
    ASSERT_EQ(m.GetPaperRecordSize(0, extent, 8), 1);
    EXPECT_EQ(extent[0], 2976) << "210 mm in 1/360 inch";
    EXPECT_EQ(extent[1], 4209) << "297 mm";
    EXPECT_EQ(Value(m, &CCfgDat::GetPaperRecordKind, 2), 2) << "photo kind";
    EXPECT_EQ(Value(m, &CCfgDat::GetPaperChoiceWord, 2), 3) << "margin choice 2, stored plus one";
    EXPECT_EQ(Value(m, &CCfgDat::GetPaperRotatedMarginSet, 0), 1) << "alternate set: wide_bottom";
    EXPECT_EQ(Value(m, &CCfgDat::GetPaperMarginSetForChoice2, 0), 2) << "choice 2: none";
    EXPECT_EQ(Value(m, &CCfgDat::GetPaperPrintOption, 2), 1);
    // Margin sets: wide_bottom.
    int margins[4] = {};
    ASSERT_EQ(m.GetMarginSetRecord(1, margins, 16), 1);
    EXPECT_EQ(margins[1], 43);
    EXPECT_EQ(margins[3], 198) << "14 mm";
    // Sources: the borderless counterpart of the sheet feeder.
    EXPECT_EQ(Value(m, &CCfgDat::GetSourceRecordId, 1), 259);
    EXPECT_EQ(Value(m, &CCfgDat::GetSourceNameNumber, 1), 1);
    EXPECT_EQ(m.TestSourceFlagsA(1, cfgflags::source_a::kBorderless), 1) << "borderless";
    EXPECT_EQ(m.TestSourceFlagsB(1, cfgflags::source_b::kBorderlessLayout), 1) << "borderless layout";
    int maxExtent[2] = {};
    ASSERT_EQ(m.GetSourceMaxCustomSize(3, maxExtent, 8), 1);
    EXPECT_EQ(maxExtent[0], 3290) << "manual feed, 0.1 mm";
    EXPECT_EQ(maxExtent[1], 4830);
    // Key words, media.
    EXPECT_EQ(Value(m, &CCfgDat::GetQualityNameNumber, 2), 13);
    EXPECT_EQ(Value(m, &CCfgDat::GetMediaRecordId, 2), 256) << "matte";
    EXPECT_EQ(Value(m, &CCfgDat::GetMediaNameNumber, 2), 150);
    EXPECT_EQ(m.TestMediaRecordFlags(0, cfgflags::media::kDefaultForSource), 1) << "plain: default for its sources";
    EXPECT_EQ(Value(m, &CCfgDat::GetMediaOrdinaryFeedOption, 1), 3);
    // Print modes: plain paper's hidden 720 x 1440 alternative.
    EXPECT_EQ(Value(m, &CCfgDat::GetPrintModeRecordId, 4), 9);
    // Two resolutions share one int: 720 in the low word and 1440 in the high word.
    EXPECT_EQ(Value(m, &CCfgDat::GetPrintModeResolution, 4), 720 | 1440 << 16);
    EXPECT_EQ(m.TestPrintModeSecondFlags(4, cfgflags::printmode2::kHidden), 1) << "hidden";
    EXPECT_EQ(m.TestPrintModeColorKinds(4, cfgflags::color_kinds::kColor), 1) << "colour";
    EXPECT_EQ(Value(m, &CCfgDat::GetPrintModeMonoVariant, 1), 4) << "monochrome companion";
    EXPECT_EQ(Value(m, &CCfgDat::GetPrintModeMediaId, 12), 256);
    // Items of the three groups.
    EXPECT_EQ(Value(m, &CCfgDat::GetItemProperties, 0), 0x180) << "default and preferred";
    // Items are numbered on through the groups: A takes 0 to 11, B 12 to 17 and C 18 to 20.
    EXPECT_EQ(Value(m, &CCfgDat::GetItemRecordId, 18), 20) << "first of group C";
    EXPECT_EQ(Value(m, &CCfgDat::GetItemSettingsMode, 12), 1) << "first of group B";
    EXPECT_EQ(Value(m, &CCfgDat::GetItemMediaId, 2), 1);
    EXPECT_EQ(Value(m, &CCfgDat::GetItemColorMode, 2), 0) << "monochrome";
    ASSERT_NE(m.GetItemName(0), nullptr);
    BYTE record[128];
    ASSERT_EQ(m.GetItemRecord(3, record, 128), 1);
    EXPECT_EQ(m.IsItemRecordEqual(3, record, 128), 1);
    EXPECT_EQ(m.IsItemRecordEqual(4, record, 128), 0);
    // Information block.
    EXPECT_EQ(m.TestModelFeatures(cfgflags::model_features::kMarginChoice), 1) << "margin choice";
    EXPECT_EQ(m.TestModelCapabilities(cfgflags::model_capabilities::kColorKinds), 1) << "colour kinds";
    EXPECT_EQ(m.TestModelRenderInfoKinds(cfgflags::model_render_info_kinds::kHtInfo), 1) << "HT records";
    EXPECT_EQ(Value(m, &CCfgDat::GetModelMaxMarginChoice), 2);
    EXPECT_EQ(Value(m, &CCfgDat::GetModelIwfCount), 3);
    EXPECT_EQ(Value(m, &CCfgDat::GetModelHtCount), 7);
    EXPECT_EQ(Value(m, &CCfgDat::GetModelItemOptionBytes), 0x18);
    EXPECT_EQ(Value(m, &CCfgDat::GetModelVariantMask), 0x3);
    EXPECT_EQ(m.GetVariantBitCount(), 3);
}

TEST_F(DemoModel, PlainVariantWithoutADeviceKey) {
    std::wstring name = VariantPrinter(L"NoDeviceKey", {});
    TestPrinterHandle printer(name);
    TestCfgDat m(name, printer.get());
    // With the stored value gone, GetDeviceKey has to build the key from the variant table. The
    // test has loaded no table, so it is read on the way.
    RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, m.Reg().GetPrinterKeyPath(), L"INKINF");
    BYTE key[kDeviceKeySize];
    m.GetDeviceKey(key);
    // The model key starts at byte 8; the bytes not listed are zero and are compared too. The
    // suffix below comes from the first two bytes of that model key, 05 and 1A.
    const BYTE expected[kDeviceKeySize] = {1, 0, 0, 0, 3, 0, 0, 0, 0x05, 0x1A, 0x00};
    EXPECT_EQ(std::memcmp(key, expected, kDeviceKeySize), 0) << "built from the default entry";
    EXPECT_EQ(Value(m, &CCfgDat::GetModelOwnVariant), 0) << "the plain file";
    wchar_t suffix[kVariantSuffixChars];
    m.GetVariantSuffix(0, suffix);
    EXPECT_STREQ(suffix, L"051A");
}

// The second variant's device key in the registry selects its own file,
// named by the key that carries its suffix.
TEST_F(DemoModel, SecondVariantByItsDeviceKey) {
    std::wstring name = VariantPrinter(L"SecondVariant", {});
    TestPrinterHandle printer(name);
    TestCfgDat m(name, printer.get());
    ASSERT_EQ(m.LoadVariantTable(), 1);
    BYTE modelKey[kModelKeySize];
    ASSERT_EQ(m.GetModelKey(1, modelKey), 1);
    const BYTE demoPlus[kModelKeySize] = {0x05, 0x2B, 0x01};
    EXPECT_EQ(std::memcmp(modelKey, demoPlus, kModelKeySize), 0);
    // The same head of 1 and 3 as in a built key, with the second entry's model key put at byte 8.
    // It is stored before the first accessor loads the model file, since this key chooses which
    // file that is.
    BYTE stored[kDeviceKeySize] = {1, 0, 0, 0, 3};
    std::memcpy(stored + 8, modelKey, kModelKeySize);
    ASSERT_EQ(m.Reg().SetIdValue(kDeviceKeyValueId, stored, kDeviceKeySize, kViewDefault), ERROR_SUCCESS);

    BYTE key[kDeviceKeySize];
    m.GetDeviceKey(key);
    EXPECT_EQ(std::memcmp(key, stored, kDeviceKeySize), 0);
    EXPECT_EQ(m.FindModelEntry(key + 8), 1);
    wchar_t suffix[kVariantSuffixChars];
    m.GetVariantSuffix(1, suffix);
    EXPECT_STREQ(suffix, L"052B") << "id bytes 0 and 1 of 05 2B 01 by mask 0x3";
    EXPECT_EQ(Value(m, &CCfgDat::GetModelOwnVariant), 1) << "the second variant's own file";
    EXPECT_EQ(Value(m, &CCfgDat::GetPaperRecordCount), 7) << "with its B5 paper";
    EXPECT_EQ(Value(m, &CCfgDat::GetPaperRecordId, 5), 13);
    EXPECT_EQ(m.TestModelFeatures(cfgflags::model_features::kDuplexKind1), 1) << "duplex";
}

// ------------------------------------------- version errors and retries

// A printer whose model file is written by the test into its driver folder.
class ModelFileOfPrinter : public testing::Test {
protected:
    // Makes the printer and the path but not the file, which a test writes or leaves out. The
    // checks inside end just this helper, so a caller has to wrap the call in
    // ASSERT_NO_FATAL_FAILURE. Before a second call in one test the model has to be reset, and
    // then the printer, because the model uses that printer's handle.
    void Install(const wchar_t* name, const wchar_t* fileName) {
        printerName = VariantPrinter(name, {FileKey(L"CfgFileI", fileName), FileKey(L"CfgFileI052B", nullptr)});
        printer = std::make_unique<TestPrinterHandle>(printerName);
        model = std::make_unique<TestCfgDat>(printerName, printer->get());
        wchar_t folder[MAX_PATH];
        ASSERT_EQ(model->Flnx().GetDriverDirectory(folder), 1);
        path = std::wstring(folder) + fileName;
    }
    void Write(const std::vector<BYTE>& image) {
        // Shares nothing while writing and closes the file before returning, so that the next load
        // can open it. CREATE_ALWAYS empties an existing file first, so no old tail is left behind
        // a shorter image.
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(file, image.data(), static_cast<DWORD>(image.size()), &written, nullptr);
        CloseHandle(file);
    }
    // A settled version: a load that fails on it may be remembered.
    void DateAnHourAgo() {
        FILETIME now = {};
        GetSystemTimeAsFileTime(&now);
        ULARGE_INTEGER hourAgo;
        hourAgo.LowPart = now.dwLowDateTime;
        hourAgo.HighPart = now.dwHighDateTime;
        // File times count units of 100 ns, so an hour is 3600 * 10,000,000 = 36,000,000,000. That
        // is more than 32 bits hold, hence the two halves are joined first.
        hourAgo.QuadPart -= 3600ULL * 10000000ULL;
        const FILETIME past = {hourAgo.LowPart, hourAgo.HighPart};
        HANDLE file =
            CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &past));
        CloseHandle(file);
    }
    std::wstring printerName, path;
    std::unique_ptr<TestPrinterHandle> printer;
    std::unique_ptr<TestCfgDat> model;
};

// Every operation of the table on an object whose file does not load: the
// tests and gets give 0 and leave their output, counts clear theirs.
void ExpectEveryAccessorFails(CCfgDat& m) {
    BYTE buffer[256];
    int out;
    // Both outputs get a pattern before a call, so that untouched can tell a failed getter that
    // wrote something from one that did not.
    auto fresh = [&] {
        out = 0x5A5A;
        std::memset(buffer, 0xA5, sizeof buffer);
    };
    auto untouched = [&] {
        for (BYTE b : buffer)
            if (b != 0xA5) return false;
        return out == 0x5A5A;
    };
    auto fails = [](const char* name, bool failed) { EXPECT_TRUE(failed) << name; };
// All bits are asked for, so a single set flag would be enough to give 1.
#define QZ_CALL_TEST(name, f) fresh(); fails(#name, m.name(0, 0xFFFFFFFF) == 0);
#define QZ_CALL_INFO_TEST(name, f) fresh(); fails(#name, m.name(0xFFFFFFFF) == 0);
#define QZ_CALL_MEMBER_TEST QZ_CALL_INFO_TEST
#define QZ_CALL_GET(name, f) fresh(); fails(#name, m.name(0, &out) == 0 && untouched());
#define QZ_CALL_GET_BYTES(name, f) \
    fresh(); fails(#name, m.name(0, buffer, cfgdat_fields::f::size) == 0 && untouched());
#define QZ_CALL_EQUAL_BYTES(name, f) fresh(); fails(#name, m.name(0, buffer, cfgdat_fields::f::size) == 0);
#define QZ_CALL_SET(name, f)                       \
    {                                              \
        const cfgdat_fields::f::Type value = 1;    \
        fails(#name, m.name(0, &value) == 0);      \
    }
#define QZ_CALL_SET_BYTES QZ_CALL_EQUAL_BYTES
// Counts differ from the getters: at a failure they write 0, so a loop over the records runs no
// round.
#define QZ_CALL_COUNT(name, f) fresh(); fails(#name, m.name(&out) == 0 && out == 0);
#define QZ_CALL_MEMBER_GET(name, f) fresh(); fails(#name, m.name(&out) == 0 && untouched());
#define QZ_CALL_INFO_GET QZ_CALL_MEMBER_GET
#define QZ_CALL_INFO_BYTES(name, f) fresh(); fails(#name, m.name(buffer, cfgdat_fields::f::size) == 0 && untouched());
#define QZ_CALL_ITEM_NAME(name, f) fails(#name, m.name(0) == nullptr);
// This kind and the empty ones below stand in the list of operations but are not called here;
// their empty macros let the list compile.
#define QZ_CALL_REPORT_ERROR(name, f)
#define QZ_CALL_VARIANT_WORD(name, f) fails(#name, m.name() == 0);
#define QZ_CALL_PREPARE_LOAD(name, f)
#define QZ_CALL_VARIANT_INFO(name, f)
#define QZ_CALL(kind, name, f) QZ_CALL_##kind(name, f)
    // Goes through the list of operations once, and the kind of an entry picks its macro. A new
    // operation of a known kind is thus taken in without a change here, while a new kind needs a
    // macro above or the file does not compile.
    QZ_CFGDAT_OPERATIONS(QZ_CALL)
#undef QZ_CALL
    EXPECT_EQ(m.TestItemUnknown112(0), 0);
    EXPECT_EQ(m.TestModelUnknown122(0xFFFF), 0);
    EXPECT_FALSE(m.IsLoaded());
}

struct VersionCase {
    const char* name;
    bool itemVersion;  // else the data version
    std::vector<std::wstring> texts;
};

class VersionErrors : public ModelFileOfPrinter, public testing::WithParamInterface<VersionCase> {};

TEST_P(VersionErrors, FailEveryAccessorUntilTheFileIsRight) {
    const VersionCase& c = GetParam();
    std::wstring fileName = std::wstring(L"QZT_") + (c.itemVersion ? L"ITEMV" : L"DATAV") + L".CFG";
    ASSERT_NO_FATAL_FAILURE(Install(c.itemVersion ? L"ItemVersion" : L"DataVersion", fileName.c_str()));
    std::vector<BYTE> good = ModelFile(L"QZDEMO.CFG"), bad = good;
    ASSERT_FALSE(good.empty());
    // The item version is the first word of the item block, the data version the second word of
    // the information block. The demo file's item version reads 0x0710, so 0x0700 differs from it
    // in one digit.
    Poke<WORD>(bad, c.itemVersion ? ItemAt(bad) : kInfoAt + 2, 0x0700);
    ASSERT_NO_FATAL_FAILURE(Write(bad));

    ExpectEveryAccessorFails(*model);
    ASSERT_GE(model->errors.size(), c.texts.size());
    for (const auto& text : c.texts)
        EXPECT_NE(std::find(model->errors.begin(), model->errors.end(), text), model->errors.end());
    // Once the damaged file has settled (written a while ago), a use reads
    // it once more and then no more while it keeps its size and date.
    ASSERT_NO_FATAL_FAILURE(DateAnHourAgo());
    // The changed date makes one more read due, and that read adds to the reported texts. After it
    // the number has to stand still through two further uses.
    size_t reported = model->errors.size();
    int count = 7;
    EXPECT_EQ(model->GetPaperRecordCount(&count), 0);
    EXPECT_GT(model->errors.size(), reported) << "a changed file is read again";
    reported = model->errors.size();
    EXPECT_EQ(model->GetPaperRecordCount(&count), 0);
    EXPECT_EQ(model->GetItemCountA(&count), 0);
    EXPECT_EQ(model->errors.size(), reported) << "the same damaged file is not read again";

    // The new write changes the file's date again, which lifts the remembered failure.
    ASSERT_NO_FATAL_FAILURE(Write(good));
    EXPECT_EQ(Value(*model, &CCfgDat::GetPaperRecordCount), 6) << "the next use loads the mended file";
    EXPECT_TRUE(model->IsLoaded());
}

// The short names become part of the test names, where blanks are not allowed. A wrong data
// version has to be reported with two texts, a wrong item version with one.
INSTANTIATE_TEST_SUITE_P(
    Versions, VersionErrors,
    testing::Values(VersionCase{"Item", true, {L"Version Error of cfg data. Please install again."}},
                    VersionCase{"Data",
                                false,
                                {L"Version Error of dat2 data. Please install again.",
                                 L"Version Error of dat data. Please install again."}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModelFileOfPrinter, MissingFileFailsAndIsLookedForAgain) {
    ASSERT_NO_FATAL_FAILURE(Install(L"MissingModel", L"QZT_NONE.CFG"));
    DeleteFileW(path.c_str());
    int count = 7;
    EXPECT_EQ(model->GetItemCountA(&count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(model->errors.empty()) << "a missing file is reported to no one";
    ASSERT_NO_FATAL_FAILURE(Write(ModelFile(L"QZDEMO.CFG")));
    // A missing file is not remembered as a failure, so the next use finds the one just written.
    EXPECT_EQ(Value(*model, &CCfgDat::GetItemCountA), 12);
    DeleteFileW(path.c_str());
}

// A sound file that another process holds open on the first use, settled
// so that a failed load could be remembered: the load shares reading and
// writing, and a file it could not open is no damaged file, so the next use
// after the holder closed it loads.
TEST_F(ModelFileOfPrinter, AFileAnotherProcessHoldsIsLoadedOnceItCanBeRead) {
    // A holder that shares nothing makes the load's open fail. In the second case the holder has
    // the file open for writing, so the load can open it because it shares writing in its turn.
    const struct {
        const char* name;
        const wchar_t* printer;
        const wchar_t* file;
        DWORD access;
        DWORD share;
        bool firstUseLoads;
    } cases[] = {
        {"held without sharing", L"HeldModel", L"QZT_HELD.CFG", GENERIC_READ, 0, false},
        {"open for writing, sharing reading and writing", L"WrittenModel", L"QZT_WRITTEN.CFG",
         GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Install(c.printer, c.file));
        ASSERT_NO_FATAL_FAILURE(Write(ModelFile(L"QZDEMO.CFG")));
        ASSERT_NO_FATAL_FAILURE(DateAnHourAgo());
        HANDLE holder = CreateFileW(path.c_str(), c.access, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
        int count = 7;
        EXPECT_EQ(model->GetPaperRecordCount(&count), c.firstUseLoads ? 1 : 0);
        EXPECT_EQ(count, c.firstUseLoads ? 6 : 0);
        CloseHandle(holder);
        EXPECT_EQ(Value(*model, &CCfgDat::GetPaperRecordCount), 6) << "the next use";
        EXPECT_TRUE(model->errors.empty());
        // The model goes before the printer, whose handle it uses; the next round installs both
        // anew.
        model.reset();
        printer.reset();
        DeleteFileW(path.c_str());
    }
}

// The second variant's file named by the driver data file but not there:
// no load, and the plain file is not taken in its place.
TEST(VariantFile, MissingVariantFileFailsTheLoad) {
    std::wstring name = VariantPrinter(L"MissingVariant", {FileKey(L"CfgFileI052B", L"QZT_NOVAR.CFG")});
    TestPrinterHandle printer(name);
    TestCfgDat m(name, printer.get());
    ASSERT_EQ(m.LoadVariantTable(), 1);
    BYTE stored[kDeviceKeySize] = {1, 0, 0, 0, 3};
    ASSERT_EQ(m.GetModelKey(1, stored + 8), 1);
    ASSERT_EQ(m.Reg().SetIdValue(kDeviceKeyValueId, stored, kDeviceKeySize, kViewDefault), ERROR_SUCCESS);
    int count = 7;
    EXPECT_EQ(m.GetPaperRecordCount(&count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(m.errors.empty());
}

// ------------------------------------------------- file images in memory

// A file image placed so that its last byte is the last readable byte before
// a page that may not be touched: reading one byte past it faults.
class GuardedImage {
public:
    explicit GuardedImage(size_t capacity) : m_pages(capacity, 0) {}
    // The image may be cut: the first length bytes are copied so that they end at the guard. A
    // later call uses the same pages again, so a pointer from an earlier one no longer leads to
    // its data. The length must not go beyond the capacity.
    const BYTE* Place(const std::vector<BYTE>& image, size_t length) {
        BYTE* at = m_pages.Tail(length);
        std::memcpy(at, image.data(), length);
        return at;
    }
    bool valid() const { return m_pages.data() != nullptr; }

private:
    GuardedBuffer m_pages;
};

class Truncated : public testing::TestWithParam<const wchar_t*> {};

// Every table ends inside the file, so any shorter copy must fail.
TEST_P(Truncated, EveryShorterCopyFailsWithoutReadingPastIt) {
    std::vector<BYTE> image = ModelFile(GetParam());
    ASSERT_GT(image.size(), 1000u);
    GuardedImage guarded(image.size());
    ASSERT_TRUE(guarded.valid());
    TestCfgDat m;
    // The last round is the whole file and the one that has to load; one byte less already cuts a
    // table. The same object goes through all lengths, so a failed parse must leave nothing behind
    // that lets the next one succeed.
    for (size_t length = 0; length <= image.size(); ++length) {
        const BYTE* at = guarded.Place(image, length);
        m.ParseVariantTable(at, static_cast<DWORD>(length));
        int loaded = m.ParseImage(at, static_cast<DWORD>(length));
        EXPECT_EQ(loaded, length == image.size() ? 1 : 0) << "length " << length;
    }
    EXPECT_EQ(Value(m, &CCfgDat::GetPaperRecordCount), Peek<WORD>(image, kInfoAt + 46));
}

INSTANTIATE_TEST_SUITE_P(DemoFiles, Truncated, testing::Values(L"QZDEMO.CFG", L"QZDEMO-roll.CFG"));

struct CraftCase {
    const char* name;
    const wchar_t* file;
    void (*patch)(std::vector<BYTE>&);
};

class CraftedTables : public testing::TestWithParam<CraftCase> {};

TEST_P(CraftedTables, TablesThatDoNotFitFailTheLoad) {
    std::vector<BYTE> image = ModelFile(GetParam().file);
    ASSERT_FALSE(image.empty());
    TestCfgDat m;
    // The unpatched file loads first. This shows that the failure below comes from the patch, and
    // it lets the end of the test show that a failed load drops the earlier tables.
    ASSERT_EQ(m.Parse(image), 1) << "as generated";
    GetParam().patch(image);
    GuardedImage guarded(image.size());
    const BYTE* at = guarded.Place(image, image.size());
    EXPECT_EQ(m.ParseImage(at, static_cast<DWORD>(image.size())), 0);
    EXPECT_FALSE(m.IsLoaded());
    int count = 7;
    EXPECT_EQ(m.GetItemCountA(&count), 0) << "nothing kept";
}

// 100 more print modes need 24,000 more bytes, and 0xFFFF papers need 65535 * 56 = 3,669,960. An
// item count of 0xFFFF added to another count passes 16 bits and would wrap to a small sum. The
// offset 0xFFFFFFF0 plus the 128 bytes of the block is 0x70 in 32 bits, a place inside the file,
// so a range check cannot rest on a sum that wraps.
INSTANTIATE_TEST_SUITE_P(
    Counts, CraftedTables,
    testing::Values(
        CraftCase{"PrintModesBeyondTheFile", L"QZDEMO.CFG",
                  [](std::vector<BYTE>& i) { Poke<WORD>(i, kInfoAt + 60, Peek<WORD>(i, kInfoAt + 60) + 100); }},
        CraftCase{"PapersBeyondTheFile", L"QZDEMO.CFG", [](std::vector<BYTE>& i) { Poke<WORD>(i, kInfoAt + 46, 0xFFFF); }},
        CraftCase{"OneItemTooMany", L"QZDEMO.CFG",
                  [](std::vector<BYTE>& i) { Poke<WORD>(i, ItemAt(i) + 6, Peek<WORD>(i, ItemAt(i) + 6) + 1); }},
        CraftCase{"ItemCountsPastSixteenBits", L"QZDEMO.CFG",
                  [](std::vector<BYTE>& i) { Poke<WORD>(i, ItemAt(i) + 8, 0xFFFF); }},
        CraftCase{"InfoOffsetWraps", L"QZDEMO.CFG", [](std::vector<BYTE>& i) { Poke<DWORD>(i, 4, 0xFFFFFFF0); }},
        CraftCase{"ItemOffsetPastTheEnd", L"QZDEMO.CFG",
                  [](std::vector<BYTE>& i) { Poke<DWORD>(i, 8, static_cast<DWORD>(i.size())); }},
        CraftCase{"LfpOffsetPastTheEnd", L"QZDEMO.CFG",
                  [](std::vector<BYTE>& i) { Poke<DWORD>(i, 12, static_cast<DWORD>(i.size() - 8)); }},
        CraftCase{"OneRollTooMany", L"QZDEMO-roll.CFG",
                  [](std::vector<BYTE>& i) {
                      size_t lfp = Peek<DWORD>(i, 12);
                      Poke<WORD>(i, lfp + 8, Peek<WORD>(i, lfp + 8) + 1);
                  }},
        CraftCase{"RollRecordsOffsetPastTheEnd", L"QZDEMO-roll.CFG",
                  [](std::vector<BYTE>& i) { Poke<WORD>(i, Peek<DWORD>(i, 12), 0xFFF0); }},
        // The tables sit behind a variant table as long as the plain file's.
        CraftCase{"VariantTableOfAnotherLength", L"QZDEMO.CFG",
                  [](std::vector<BYTE>& i) { Poke<WORD>(i, kInfoAt + 44, 3); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Crafted images for the field and variant rules.
class ImageModel : public testing::Test {
protected:
    void SetUp() override {
        image = ModelFile(L"QZDEMO.CFG");
        ASSERT_FALSE(image.empty());
    }
    size_t PrintMode(int index) const { return TableAt(image, 8) + 240 * index; }
    size_t Paper(int index) const { return TableAt(image, 1) + 56 * index; }
    std::vector<BYTE> image;
    TestCfgDat m;
};

TEST_F(ImageModel, FieldsWidenByTheirSign) {
    // The same bits go into a signed and an unsigned field: 0xFFFF reads as -1 or as 65535. 0x8000
    // widens to 0xFFFF8000 when signed, which has bit 16 set, and to 0x00008000 when unsigned,
    // which does not.
    Poke<WORD>(image, PrintMode(0) + 4, 0xFFFF);
    Poke<WORD>(image, PrintMode(0) + 40, 0xFFFF);
    Poke<WORD>(image, PrintMode(1) + 76, 0x8000);
    Poke<WORD>(image, PrintMode(1) + 66, 0x8000);
    Poke<WORD>(image, Paper(0) + 4, 0x0001);
    Poke<WORD>(image, Paper(1) + 4, 0x0002);
    ASSERT_EQ(m.Parse(image), 1);
    EXPECT_EQ(Value(m, &CCfgDat::GetPrintModeQuality, 0), -1) << "signed";
    EXPECT_EQ(Value(m, &CCfgDat::GetPrintModeColorKinds, 0), 65535) << "unsigned";
    EXPECT_EQ(m.TestPrintModeColorBlockRankFlags(1, 0x10000), 1) << "signed: the sign reaches bit 16";
    EXPECT_EQ(m.TestPrintModeColorBlockAllowedOptions(1, 0x10000), 0) << "unsigned";
    EXPECT_EQ(m.TestPaperLocales(0, 0x10002), 0) << "bit 2 only";
    EXPECT_EQ(m.TestPaperLocales(1, 0x10002), 1);
}

TEST_F(ImageModel, SizedCopiesAndIndexRules) {
    ASSERT_EQ(m.Parse(image), 1);
    BYTE bytes[128];
    // Sizes are in bytes, and one below the field's own is refused as a whole instead of cutting
    // the copy to fit: 4 of 8, 15 of 16, 127 of 128.
    EXPECT_EQ(m.GetPaperRecordSize(0, bytes, 4), 0);
    EXPECT_EQ(m.GetMarginSetRecord(0, bytes, 15), 0);
    EXPECT_EQ(m.GetItemRecord(0, bytes, 127), 0);
    EXPECT_EQ(m.IsItemRecordEqual(0, bytes, 64), 0);
    EXPECT_EQ(m.GetModelUnknown96(bytes, 8), 0);
    EXPECT_EQ(m.GetModelRecordVersions(bytes, 16), 1);
    int out = 0;
    EXPECT_EQ(m.GetItemRecordId(20, &out), 1);
    EXPECT_EQ(m.GetItemRecordId(21, &out), 0) << "A+B+C; the D records are not items";
    EXPECT_EQ(m.GetItemName(21), nullptr);
    EXPECT_EQ(m.GetItemName(-1), nullptr) << "a negative index is checked too";
    EXPECT_EQ(m.GetPrintModeRecordId(-1, &out), 0);
    EXPECT_EQ(m.GetPrintModeRecordId(12, nullptr), 0);
    EXPECT_EQ(m.GetItemCountA(nullptr), 0);
    // The name points into the loaded table, where neighbouring names lie 128 places apart; it is
    // not a copy in a shared buffer.
    EXPECT_EQ(m.GetItemName(5), m.GetItemName(4) + 128);
}

TEST_F(ImageModel, InMemoryChangesLastUntilTheNextLoad) {
    ASSERT_EQ(m.Parse(image), 1);
    const int fileFlags = Value(m, &CCfgDat::GetItemProperties, 2);
    const DWORD flags = 0x12345678;
    const short mode = -3;
    const int extent[2] = {100, 200};
    EXPECT_EQ(m.SetItemProperties(2, &flags), 1);
    EXPECT_EQ(m.SetPrintModeSecondKey(3, &mode), 1);
    EXPECT_EQ(m.SetPaperRecordSize(5, extent, 8), 1);
    EXPECT_EQ(m.SetPaperRecordSize(5, extent, 4), 0);
    EXPECT_EQ(m.SetItemProperties(21, &flags), 0);
    EXPECT_EQ(Value(m, &CCfgDat::GetItemProperties, 2), 0x12345678);
    EXPECT_EQ(Value(m, &CCfgDat::GetPrintModeSecondKey, 3), -3);
    int read[2] = {};
    ASSERT_EQ(m.GetPaperRecordSize(5, read, 8), 1);
    EXPECT_EQ(read[1], 200);
    // The image still gives the values of the file, so the setters changed the object's own copy
    // and not these bytes.
    ASSERT_EQ(m.ParseImage(image.data(), static_cast<DWORD>(image.size())), 1);
    EXPECT_EQ(Value(m, &CCfgDat::GetItemProperties, 2), fileFlags);
    EXPECT_EQ(Value(m, &CCfgDat::GetPrintModeSecondKey, 3), 0);
}

TEST_F(ImageModel, VariantWordAndInfo) {
    struct Case {
        DWORD word36;
        int bits, lowByte;
        WORD rows;
    };
    // Without bit 0x8000 the bit count is the low byte; with it, the top byte: 0x04008003 gives 4,
    // while its low byte is still read as 3. Bit 0x4000 makes the rows 2 instead of 1.
    for (const Case& c : {Case{0x4005, 5, 5, 2}, Case{0x04008003, 4, 3, 1}, Case{0x0003, 3, 3, 1}}) {
        Poke<DWORD>(image, kInfoAt + 36, c.word36);
        ASSERT_EQ(m.Parse(image), 1);
        EXPECT_EQ(m.GetVariantBitCount(), c.bits) << std::hex << c.word36;
        EXPECT_EQ(m.GetVariantWordLowByte(), c.lowByte);
        // Filled beforehand to show what is written: the third value gets a new low word under its
        // old high word, and the last has to come back as 0.
        DWORD info[4] = {9, 9, 0xBEEF0000, 9};
        m.GetVariantInfo(info);
        EXPECT_EQ(info[0], static_cast<DWORD>(c.bits));
        EXPECT_EQ(info[1], static_cast<DWORD>(c.lowByte));
        EXPECT_EQ(info[2], 0xBEEF0000 | c.rows) << "bytes 10 and 11 stay";
        EXPECT_EQ(info[3], 0u);
    }
}

TEST_F(ImageModel, SuffixDigitsOfTheSelectedIdBytes) {
    const BYTE key[3] = {0x00, 0x0F, 0xA5};
    std::memcpy(image.data() + kVariantsAt + 8, key, 3);
    // Bits 0 to 2 of the mask choose id bytes 0 to 2. A byte gives two digits with its leading
    // zero kept: 00, 0F, A5.
    Poke<DWORD>(image, kInfoAt + 116, 0x7);
    ASSERT_EQ(m.ParseVariantTable(image.data(), static_cast<DWORD>(image.size())), 1);
    wchar_t suffix[kVariantSuffixChars];
    m.GetVariantSuffix(0, suffix);
    EXPECT_STREQ(suffix, L"000FA5");
    m.GetVariantSuffix(2, suffix);
    EXPECT_STREQ(suffix, L"") << "no entry 2";
    // A count beyond the 16 id bytes selects no more than the key holds.
    Poke<DWORD>(image, kInfoAt + 36, 0xFF008000);
    Poke<DWORD>(image, kInfoAt + 116, 0xFFFFFFFF);
    ASSERT_EQ(m.ParseVariantTable(image.data(), static_cast<DWORD>(image.size())), 1);
    m.GetVariantSuffix(0, suffix);
    EXPECT_EQ(wcslen(suffix), 32u);
}

TEST_F(ImageModel, DeviceKeyFromTheDefaultEntry) {
    // Three entries (the third over the first DAT bytes, which only the
    // variant table is read from here) and default index 2.
    Poke<WORD>(image, kInfoAt + 44, 3);
    Poke<WORD>(image, kInfoAt + 114, 2);
    // The third entry starts as a copy of the second, whose key begins 05 2B 01; byte 1 then
    // becomes 3C, which sets the key apart from both others.
    std::memcpy(image.data() + kVariantsAt + 64, image.data() + kVariantsAt + 32, 32);
    image[kVariantsAt + 64 + 8 + 1] = 0x3C;
    ASSERT_EQ(m.ParseVariantTable(image.data(), static_cast<DWORD>(image.size())), 1);
    BYTE key[kDeviceKeySize];
    m.GetDeviceKey(key);
    const BYTE expected[kDeviceKeySize] = {1, 0, 0, 0, 3, 0, 0, 0, 0x05, 0x3C, 0x01};
    EXPECT_EQ(std::memcmp(key, expected, kDeviceKeySize), 0);
    EXPECT_EQ(m.FindModelEntry(key + 8), 2);
    const BYTE first[kModelKeySize] = {0x05, 0x1A};
    // Entry 0 is the answer for a match there and for no match at all, so a result of 0 does not
    // prove that the key is known.
    EXPECT_EQ(m.FindModelEntry(first), 0);
    const BYTE unknown[kModelKeySize] = {0x77};
    EXPECT_EQ(m.FindModelEntry(unknown), 0) << "no match: the first entry";

    // A default index outside the table names no model key.
    Poke<WORD>(image, kInfoAt + 114, 3);
    ASSERT_EQ(m.ParseVariantTable(image.data(), static_cast<DWORD>(image.size())), 1);
    m.GetDeviceKey(key);
    const BYTE keyless[kDeviceKeySize] = {1, 0, 0, 0, 3};
    EXPECT_EQ(std::memcmp(key, keyless, kDeviceKeySize), 0);
    EXPECT_EQ(m.GetModelKey(3, key), 0);
    EXPECT_EQ(m.GetModelKey(0, nullptr), 0);
}

TEST_F(ImageModel, VariantWordOfAnEntryInTheTable) {
    // The demo file's two entries carry 1 and 2; the word is read as it
    // stands, high byte included.
    Poke<WORD>(image, kVariantsAt + 32, 0x8102);
    ASSERT_EQ(m.ParseVariantTable(image.data(), static_cast<DWORD>(image.size())), 1);
    const struct {
        int index;
        int result;
        WORD word;
    } cases[] = {{0, 1, 1}, {1, 1, 0x8102}, {2, 0, 0xBEEF}, {-1, 0, 0xBEEF}};
    for (const auto& c : cases) {
        WORD word = 0xBEEF;
        EXPECT_EQ(m.GetModelVariantWord(c.index, &word), c.result) << c.index;
        EXPECT_EQ(word, c.word) << c.index;
    }
    EXPECT_EQ(m.GetModelVariantWord(0, nullptr), 0);
    Poke<WORD>(image, kInfoAt + 44, 0);
    ASSERT_EQ(m.ParseVariantTable(image.data(), static_cast<DWORD>(image.size())), 1);
    WORD word = 0xBEEF;
    EXPECT_EQ(m.GetModelVariantWord(0, &word), 0) << "no table";
    EXPECT_EQ(word, 0xBEEF);
}

TEST_F(ImageModel, NoVariantTable) {
    Poke<WORD>(image, kInfoAt + 44, 0);
    // A count of 0 is no error for the parser, so it gives 1, and the lookups below fall back on
    // entry 0 and on an empty suffix.
    ASSERT_EQ(m.ParseVariantTable(image.data(), static_cast<DWORD>(image.size())), 1);
    const BYTE key[kModelKeySize] = {0x05, 0x1A};
    EXPECT_EQ(m.FindModelEntry(key), 0);
    wchar_t suffix[kVariantSuffixChars];
    m.GetVariantSuffix(0, suffix);
    EXPECT_STREQ(suffix, L"");
    BYTE device[kDeviceKeySize];
    m.GetDeviceKey(device);
    // Byte 0 is 1 in a key built from a table and 0 here, which tells the two apart.
    EXPECT_EQ(device[0], 0) << "no table could be read for it";
}

// A file without an LFP part after one with it: the LFP operations fail
// instead of reading the records of the earlier file.
TEST_F(ImageModel, LfpPartGoesWithItsFile) {
    std::vector<BYTE> roll = ModelFile(L"QZDEMO-roll.CFG");
    // The roll file is parsed first so that its two roll records are there to be left over if the
    // next load did not clear them.
    ASSERT_EQ(m.Parse(roll), 1);
    EXPECT_EQ(Value(m, &CCfgDat::GetRollRecordCount), 2);
    EXPECT_EQ(Value(m, &CCfgDat::GetRollPrintableWidth, 1), 4663) << "329 mm in 1/360 inch";
    EXPECT_EQ(Value(m, &CCfgDat::GetRollRecordOffset), 16);
    ASSERT_EQ(m.ParseImage(image.data(), static_cast<DWORD>(image.size())), 1);
    EXPECT_EQ(Value(m, &CCfgDat::GetRollRecordCount), 0);
    int out = 7;
    EXPECT_EQ(m.GetRollPrintableWidth(0, &out), 0);
    EXPECT_EQ(m.TestRollFlags(0xFFFFFFFF), 0);
}

}  // namespace
