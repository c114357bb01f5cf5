// The range check of the private settings a merged record brings, the
// colour-adjust presets, the reset to the model defaults and the small
// record operations.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/ColourPresetReference.h"
#include "tests/common/SettingsSupport.h"

namespace {

// Used by the OptionBytes and ItemFlag32 tests, which run the same stored value under this model,
// kBase and kNoModel, so that the effect of the model flags shows.
constexpr wchar_t kOptionBytes[] = L"QZDEMO-option-bytes.CFG";

// Applies adjust to a fresh record of the model, runs the check and hands
// back the settings.
Settings Checked(const std::wstring& model, const std::function<void(CDevMode&)>& adjust) {
    // The values from adjust go in before the check runs, so a test may store words that are out
    // of range on purpose.
    Settings s = SettingsFor(model, adjust);
    // The check returns 1 even when it had to correct something. This is EXPECT and not ASSERT
    // because gtest's fatal assertions need a function that returns void, and this one hands back
    // the settings.
    EXPECT_EQ(s->ValidatePrivateSettings(), 1);
    return s;
}

// A settings object that notes the setters the check calls, and whose
// model defaults are a given record.
class Recorder : public CData {
public:
    // The object works directly on the bytes of record, and tests compare that vector afterwards.
    // The vector must therefore outlive the object and must not be resized while the object
    // exists.
    Recorder(std::vector<BYTE>& record, const std::wstring& printer)
        : CData(reinterpret_cast<DEVMODEW*>(record.data()), HandleOf(printer), printer.c_str(), printer.c_str()) {}

    // Noted first and then forwarded, so the value still reaches the record.
    void SetColorAdjustValue(int number, int value) override {
        calls.emplace_back(number, value);
        CData::SetColorAdjustValue(number, value);
    }
    // Items are stored as 100 + item so that they share one ordered list with the adjustment
    // numbers without clashing: item 13 appears as 113. The call is not forwarded, so the record
    // shows no trace of it.
    void ApplyItemChange(int item, int value) override { calls.emplace_back(100 + item, value); }
    void SetColorCorrectionByMode() override { ++corrections; }
    // Plays the source of the model defaults for RestoreOrgDevMode. Empty defaults mean failure
    // (0). Otherwise the whole record is overwritten, the word at 944 included, so whatever should
    // survive a restore has to be put back by the caller. A filled vector must hold at least
    // kDevModeSize bytes.
    int GetOrgDevMode() override {
        if (defaults.empty()) return 0;
        std::memcpy(GetWholeDevMode(), defaults.data(), kDevModeSize);
        return 1;
    }
    void NoOperation() override { ++noOperations; }

    // Kept in call order, since RowsInColumnOrder compares the sequence as well as the values.
    std::vector<std::pair<int, int>> calls;
    int corrections = 0;
    int noOperations = 0;
    std::vector<BYTE> defaults;
};

// Multi-page values outside the accepted ones, here 0, 4 and -4, become 1. The aux and poster
// words survive only in the rows with -2 and -3, while the order word survives only in the row
// with 3. For example, 2 with order 7 keeps the 2 but ends with order, aux and poster all 0.
TEST(RangeCheck, MultiPageWords) {
    const struct {
        short multiPage;
        WORD order;
        int aux;
        DWORD poster;
        short multiPageAfter;
        WORD orderAfter;
        int auxAfter;
        DWORD posterAfter;
    } cases[] = {
        {0, 2, 5, 7, 1, 0, 0, 0},   {1, 3, 5, 7, 1, 0, 0, 0},    {2, 7, 5, 7, 2, 0, 0, 0},
        {3, 3, 5, 7, 3, 3, 0, 0},   {-2, 3, 5, 7, -2, 0, 5, 7},  {-3, 1, 5, 7, -3, 0, 5, 7},
        {-4, 1, 5, 7, 1, 0, 0, 0},  {4, 1, 5, 7, 1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        Settings s = Checked(kBase, [&](CDevMode& d) {
            d.SetMultiPageWord(c.multiPage);
            d.SetPageOrderWord(c.order);
            d.SetMultiPageAux(c.aux);
            d.SetPosterFlags(c.poster);
        });
        // Read by byte offset and not through a getter, which also pins where each word sits in
        // the record.
        EXPECT_EQ(s.At<short>(872), c.multiPageAfter) << c.multiPage;
        EXPECT_EQ(s.At<WORD>(874), c.orderAfter) << c.multiPage;
        EXPECT_EQ(s.At<int>(876), c.auxAfter) << c.multiPage;
        EXPECT_EQ(s.At<DWORD>(880), c.posterAfter) << c.multiPage;
    }
}

TEST(RangeCheck, LayoutAndRunTimeWords) {
    // Bit 1 counts only together with 2 or 8, and 2 wins over 8; other bits are dropped. So 1|2|8
    // = 11 gives 3, 1|8|64 = 73 gives 9, and 1|4 gives 0 because nothing valid is left beside bit
    // 1. A lone 2 also gives 0.
    for (const auto& [layout, after] : std::vector<std::pair<DWORD, DWORD>>{
             {1 | 4, 0}, {1 | 2 | 8, 3}, {1 | 8 | 64, 9}, {2, 0}, {1 | 2, 3}, {0xFFFFFFFF, 3}}) {
        Settings s = Checked(kBase, [&](CDevMode& d) {
            d.SetLayoutFlags(dmflags::LayoutWord{layout});
            // This word and the three set after it start non-zero and must end at 0 whatever the
            // layout word is, which is why they are checked in each round.
            d.SetJobStatus(77);
            d.SetColorManagementMode(2);
            d.SetDuplexMedia(3);
            d.SetRollIndex(4);
        });
        EXPECT_EQ(s.At<DWORD>(888), after) << layout;
        EXPECT_EQ(s.At<DWORD>(464), 0u);
        EXPECT_EQ(s.At<int>(752), 0);
        EXPECT_EQ(s.At<WORD>(760), 0);
        EXPECT_EQ(s.At<short>(762), 0);
    }
}

TEST(RangeCheck, UnitWordOutsideItsTwoValuesTakesTheLocales) {
    Settings probe = SettingsFor(kBase);
    // Taken from an unchanged record, so the expected unit follows the locale of the machine the
    // test runs on: 1 when metric, 2 otherwise.
    const WORD localeUnit = probe->IsMetricLocale() ? 1 : 2;
    for (const auto& [unit, after] : std::vector<std::pair<WORD, WORD>>{
             {1, 1}, {2, 2}, {0, localeUnit}, {3, localeUnit}, {152, localeUnit}, {0xFFFF, localeUnit}}) {
        Settings s = Checked(kBase, [&](CDevMode& d) {
            d.SetUnit(unit);
            // The sizes are set along with a bad unit to show that replacing the unit does not
            // convert them: 350 by 882 stays as stored.
            d.SetFreeWidth(350);
            d.SetFreeLength(882);
        });
        EXPECT_EQ(s.At<WORD>(776), after) << unit;
        EXPECT_EQ(s.At<int>(768), 350) << "the free size itself stays";
        EXPECT_EQ(s.At<int>(772), 882);
    }
}

TEST(RangeCheck, PreviewSwitchedOffInTheRegistry) {
    const std::wstring& printer = PrinterOf(kBase);
    PrinterValues guard(printer, {L"PRINTPREVIEWOFF"});
    // Only a stored 1 switches the preview off; a missing value, 0 and 2 all leave it on. Each
    // round starts with the preview option set, so a 0 afterwards comes from the check.
    const struct {
        bool stored;
        DWORD value;
        int previewAfter;
    } cases[] = {{false, 0, 1}, {true, 1, 0}, {true, 0, 1}, {true, 2, 1}};
    for (const auto& c : cases) {
        // A row without a stored value deletes it explicitly, so that nothing already in the
        // registry decides the result.
        if (c.stored)
            SetPrinterValue(printer, L"PRINTPREVIEWOFF", REG_DWORD, &c.value, sizeof c.value);
        else
            DeletePrinterValue(printer, L"PRINTPREVIEWOFF");
        Settings s = Checked(kBase, [](CDevMode& d) { d.ChangeJobOptions(dmflags::job::kPreview, 1); });
        EXPECT_EQ(s->TestJobOptions(dmflags::job::kPreview), c.previewAfter) << c.stored << "/" << c.value;
    }
}

// The index is kept while the watermark is on and lies below the number
// of watermarks (as signed numbers); otherwise the watermark goes off.
TEST(RangeCheck, Watermark) {
    int marks = 0;
    // Fatal, because the second row uses the count as the first index that is too high.
    ASSERT_EQ(SettingsFor(kBase)->GetMarkCount(&marks), 1);
    // Style 9 has bit 1 set and style 8 does not, and that bit decides whether the watermark is
    // on. Index -1 stays because the signed comparison puts it below the count. When the watermark
    // goes off, style and index are both cleared.
    const struct {
        DWORD style;
        short index;
        DWORD styleAfter;
        short indexAfter;
    } cases[] = {
        {9, 2, 9, 2},
        {9, static_cast<short>(marks), 0, 0},
        {9, -1, 9, -1},
        {8, 2, 0, 0},
        {0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        Settings s = Checked(kBase, [&](CDevMode& d) {
            d.SetWatermarkStyleWord(c.style);
            d.SetWatermarkIndex(c.index);
        });
        EXPECT_EQ(s.At<DWORD>(908), c.styleAfter) << c.index;
        EXPECT_EQ(s.At<short>(904), c.indexAfter) << c.index;
    }
}

// Plain paper (1) has print modes 1 to 4 and the hidden 9, glossy (3)
// 1 to 4.
TEST(RangeCheck, MediaAndPrintMode) {
    // The media is corrected first and the print mode is then judged under the corrected media.
    // Media 77 becomes 1, so mode 9 survives there, whereas media 3 keeps its id and loses mode 9
    // to 0. Without a model the media id is left as it is and the print mode becomes 0.
    const struct {
        const wchar_t* model;
        int media;
        short printMode;
        int mediaAfter;
        short printModeAfter;
    } cases[] = {
        {kBase, 77, 4, 1, 4},   // media record 0's id, and the print mode under it
        {kBase, 77, 9, 1, 9},   // hidden print modes count
        {kBase, 3, 9, 3, 0},
        {kBase, 256, 2, 256, 2},
        {kNoModel, 77, 1, 77, 0},
    };
    for (const auto& c : cases) {
        Settings s = Checked(c.model, [&](CDevMode& d) {
            d.SetMediaId(c.media);
            d.SetPrintModeId(c.printMode);
        });
        EXPECT_EQ(s.At<int>(336), c.mediaAfter) << c.media << "/" << c.printMode;
        EXPECT_EQ(s.At<short>(334), c.printModeAfter) << c.media << "/" << c.printMode;
    }
}

TEST(RangeCheck, ColourWords) {
    // The method is settled before the gamma, whose accepted values depend on it. In the first row
    // method 9 becomes 0, and gamma 160 is then replaced by 180, although the third row keeps 160
    // under method 3. Colour modes outside 0 to 2, here 3 and -1, become 1.
    const struct {
        short colorMode;
        WORD method, gamma;
        short colorModeAfter;
        WORD methodAfter, gammaAfter;
    } cases[] = {
        {3, 9, 160, 1, 0, 180},  {-1, 0, 150, 1, 0, 150}, {2, 3, 160, 2, 3, 160},
        {0, 0, 220, 0, 0, 220},  {1, 0, 0, 1, 0, 180},     {1, 7, 200, 1, 7, 200},
    };
    for (const auto& c : cases) {
        Settings s = Checked(kBase, [&](CDevMode& d) {
            d.SetColorModeWord(c.colorMode);
            d.SetColorAdjustMethod(c.method);
            d.SetGamma(c.gamma);
        });
        EXPECT_EQ(s.At<short>(340), c.colorModeAfter) << c.colorMode;
        EXPECT_EQ(s.At<WORD>(344), c.methodAfter) << c.method;
        EXPECT_EQ(s.At<WORD>(350), c.gammaAfter) << c.method << "/" << c.gamma;
    }

    // Adjustments 0 to 5 are clamped to -25 to 25, both ends included. They lie as consecutive
    // shorts from offset 372, so number 5 is at 382.
    const short values[6] = {-30, 30, -25, 25, 0, 100};
    const short clamped[6] = {-25, 25, -25, 25, 0, 25};
    Settings s = Checked(kBase, [&](CDevMode& d) {
        for (int n = 0; n < 6; ++n) WriteColorAdjustment(d, n, values[n]);
    });
    for (int n = 0; n < 6; ++n) EXPECT_EQ(s.At<short>(372 + 2 * n), clamped[n]) << n;
}

TEST(RangeCheck, CorrectionMethodIsRecomputedAboveEleven) {
    // 11 is the last method left alone. 0xFFFF must be compared unsigned: as a signed short it
    // would be -1 and pass as below 12.
    for (const auto& [method, recomputed] : std::vector<std::pair<WORD, int>>{{11, 0}, {12, 1}, {0xFFFF, 1}}) {
        std::vector<BYTE> record = OwnRecord(PrinterOf(kBase));
        PokeAt<WORD>(record, 346, method);
        Recorder data(record, PrinterOf(kBase));
        EXPECT_EQ(data.ValidatePrivateSettings(), 1);
        EXPECT_EQ(data.corrections, recomputed) << method;
    }
}

// A byte lives only while its model flag is set; the option-bytes model
// sets all of them, the base only those of 411 and 412.
TEST(RangeCheck, OptionBytes) {
    // Some bytes are clamped to the nearest end, others fall back to a fixed value. At 408, 25
    // becomes 20 and -60 becomes -50; at 413, 4 becomes 0 and not 3; at 412, both 0 and 40 become
    // 100. The last two columns are the results under kOptionBytes and under kBase.
    const struct {
        size_t offset;
        int value;
        int withFlag;
        int base;
    } cases[] = {
        {408, -60, -50, 0}, {408, 25, 20, 0},   {408, -10, -10, 0}, {409, -80, -70, 0}, {409, 80, 70, 0},
        {410, 30, 20, 0},   {410, 5, 5, 0},     {411, 0, 1, 1},     {411, 20, 15, 15},  {411, 7, 7, 7},
        {412, 40, 100, 100}, {412, 50, 50, 50}, {412, 6, 6, 6},    {412, 0, 100, 100}, {413, 4, 0, 0},
        {413, 3, 3, 0},     {414, 25, 20, 0},   {416, 5, 0, 0},     {416, 4, 4, 0},     {417, 4, 0, 0},
        {417, 2, 2, 0},
    };
    auto read = [](const Settings& s, size_t offset) {
        // The bytes at 408 and 409 hold signed values. Read as a BYTE, -50 would come back as 206.
        return offset < 410 ? static_cast<int>(s.At<signed char>(offset)) : static_cast<int>(s.At<BYTE>(offset));
    };
    for (const auto& c : cases) {
        for (const auto& [model, expected] :
             std::vector<std::pair<const wchar_t*, int>>{{kOptionBytes, c.withFlag}, {kBase, c.base}, {kNoModel, 0}}) {
            Settings s = SettingsFor(model);
            s.Put<BYTE>(c.offset, static_cast<BYTE>(c.value));
            // Byte 415 sits among the checked bytes and must keep its 99 under all three models,
            // even under kNoModel, where the tested bytes are zeroed.
            s.Put<BYTE>(415, 99);
            EXPECT_EQ(s->ValidatePrivateSettings(), 1);
            EXPECT_EQ(read(s, c.offset), expected) << c.offset << " = " << c.value;
            EXPECT_EQ(s.At<BYTE>(415), 99) << "byte 415 has no rule";
        }
    }
}

TEST(RangeCheck, ItemFlag32) {
    // 0x21 is 0x20 and 0x01 together. Only 0x20 depends on the model: kBase keeps it, the other
    // two lose it, and 0x01 stays in each case. It is the bit that SetSecondOutputModule switches
    // in the OptionBits test.
    for (const auto& [model, after] : std::vector<std::pair<const wchar_t*, DWORD>>{
             {kBase, 0x21}, {kOptionBytes, 0x01}, {kNoModel, 0x01}}) {
        Settings s = Checked(model, [](CDevMode& d) { d.SetItemFlags(0x21); });
        EXPECT_EQ(s.At<DWORD>(436), after);
    }
}

// The rows: values 9 and 10, the gamma item, values 0, 1, 6, 7, 8 and 11.
TEST(ColourAdjustPresets, RowsInColumnOrder) {
    // Only four entries differ between presets; the other five are always 0. Entry 113 is item 13
    // as Recorder notes it, and its value is an index, not the gamma itself.
    auto row = [](int v9, int v10, int gamma, int v8) {
        return std::vector<std::pair<int, int>>{{9, v9}, {10, v10}, {113, gamma}, {0, 0}, {1, 0},
                                                {6, 0},  {7, 0},    {8, v8},      {11, 0}};
    };
    // The gamma index follows the method, 2 with method 0 and 3 with method 7, whatever the
    // preset. Preset 4 has no row here because its values are checked and not overwritten;
    // CustomValuesAreChecked covers it.
    const struct {
        short preset;
        WORD method;
        std::vector<std::pair<int, int>> calls;
    } cases[] = {
        {0, 0, row(0, 0, 2, 0)},     {1, 0, row(-8, -45, 2, 0)}, {2, 0, row(4, 20, 2, 0)},
        {3, 0, row(40, 48, 2, -2)},  {3, 7, row(40, 48, 3, -2)}, {5, 0, row(0, 0, 2, 0)},
        {-1, 7, row(0, 0, 3, 0)},
    };
    const std::wstring& printer = PrinterOf(kColorPresets);
    for (const auto& c : cases) {
        std::vector<BYTE> record = OwnRecord(printer);
        PokeAt<short>(record, 340, 2);
        PokeAt<short>(record, 384, c.preset);
        PokeAt<WORD>(record, 344, c.method);
        PokeAt<short>(record, 386, 33);
        Recorder data(record, printer);
        data.ValidateColorAdjustPreset();
        // Comparing the whole list fails on a changed order and on a missing or extra call, not
        // just on a wrong value.
        EXPECT_EQ(data.calls, c.calls) << c.preset << "/" << c.method;
        EXPECT_EQ(PeekAt<short>(record, 384), c.preset) << "the preset word stays";
    }
}

// Each preset word writes the row of its preset as written out by hand,
// over a state in which every value it writes differs; the gamma is the one
// its index gives in the five-value table, which colour-adjust method 7
// uses. A word outside 0 to 4 writes row 0; the word itself stays.
TEST(ColourAdjustPresets, WordsWriteTheRowsOfThePresets) {
    const struct {
        short word;
        int row;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {5, 0}, {-1, 0}};
    for (const auto& c : cases) {
        const ColourPresetReferenceRow& row = kColourPresetReference[c.row];
        SCOPED_TRACE(testing::Message() << "preset word " << c.word);
        Settings s = SettingsFor(kColorPresets, [&](CDevMode& d) {
            d.SetColorModeWord(2);
            d.SetColorAdjustMethod(7);
            d.SetColorAdjustExtra(c.word);
            d.SetGamma(kColourPresetStartGamma);
            // These are the adjustment numbers a preset row writes; 2 to 5 are not part of it.
            for (int n : {0, 1, 6, 7, 8, 9, 10, 11}) WriteColorAdjustment(d, n, kColourPresetStartValue);
        });
        // Fatal, because the test proves nothing unless the start value really arrived: a row
        // value could then match without having been written.
        ASSERT_EQ(s->GetColorAdjustValue(9), kColourPresetStartValue);
        s->ValidateColorAdjustPreset();
        EXPECT_EQ(s->GetColorAdjustValue(9), row.adjust9);
        EXPECT_EQ(s->GetColorAdjustValue(10), row.adjust10);
        // These are plain settings and not a Recorder, so the item change really runs and the
        // gamma word itself can be read.
        EXPECT_EQ(s.At<WORD>(350), row.gamma);
        EXPECT_EQ(s->GetColorAdjustValue(0), row.adjust0);
        EXPECT_EQ(s->GetColorAdjustValue(1), row.adjust1);
        EXPECT_EQ(s->GetColorAdjustValue(6), row.adjust6);
        EXPECT_EQ(s->GetColorAdjustValue(7), row.adjust7);
        EXPECT_EQ(s->GetColorAdjustValue(8), row.adjust8);
        EXPECT_EQ(s->GetColorAdjustValue(11), row.adjust11);
        EXPECT_EQ(s.At<short>(384), c.word);
    }
}

TEST(ColourAdjustPresets, CustomValuesAreChecked) {
    // Values 9 and 10 are clamped to -75 to 75, 6 and 7 to -25 to 25, and 8 to -50 to 0. Value 11
    // is reset instead: both 3 and -1 become 0, while 2 stays. Gammas 150 and 170 are replaced by
    // 220, although ColourWords shows 150 being kept under method 0.
    const struct {
        WORD gamma;
        short v9, v10, v6, v7, v8, v11;
        WORD gammaAfter;
        short v9After, v10After, v6After, v7After, v8After, v11After;
    } cases[] = {
        {170, -80, 80, -30, 30, 10, 3, 220, -75, 75, -25, 25, 0, 0},
        {200, 75, -75, 25, -25, -60, -1, 200, 75, -75, 25, -25, -50, 0},
        {240, 0, 0, 0, 0, -50, 2, 240, 0, 0, 0, 0, -50, 2},
        {150, 0, 0, 0, 0, 0, 0, 220, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        Settings s = SettingsFor(kColorPresets, [&](CDevMode& d) {
            d.SetColorModeWord(2);
            // Preset word 4 stands for custom values: they are range-checked one by one, where
            // other words overwrite them with a fixed row.
            d.SetColorAdjustExtra(4);
            d.SetGamma(c.gamma);
            for (const auto& [n, v] : std::vector<std::pair<int, int>>{
                     {9, c.v9}, {10, c.v10}, {6, c.v6}, {7, c.v7}, {8, c.v8}, {11, c.v11}})
                WriteColorAdjustment(d, n, v);
        });
        s->ValidateColorAdjustPreset();
        EXPECT_EQ(s.At<WORD>(350), c.gammaAfter) << c.gamma;
        EXPECT_EQ(s->GetColorAdjustValue(9), c.v9After);
        EXPECT_EQ(s->GetColorAdjustValue(10), c.v10After);
        EXPECT_EQ(s->GetColorAdjustValue(6), c.v6After);
        EXPECT_EQ(s->GetColorAdjustValue(7), c.v7After);
        EXPECT_EQ(s->GetColorAdjustValue(8), c.v8After) << c.v8;
        EXPECT_EQ(s->GetColorAdjustValue(11), c.v11After) << c.v11;
        EXPECT_EQ(s.At<short>(384), 4);
    }
}

// Only the second colour kind of a model with presets has them.
TEST(ColourAdjustPresets, OnlyForTheSecondColourKind) {
    // The first two pairs have a model with presets but the wrong colour kind; the last has the
    // right kind but a model without presets.
    for (const auto& [model, colorMode] : std::vector<std::pair<const wchar_t*, short>>{
             {kColorPresets, 1}, {kColorPresets, 0}, {kBase, 2}}) {
        std::vector<BYTE> record = OwnRecord(PrinterOf(model));
        PokeAt<short>(record, 340, colorMode);
        PokeAt<short>(record, 384, 4);
        PokeAt<short>(record, 394, 10);
        const std::vector<BYTE> before = record;
        Recorder data(record, PrinterOf(model));
        data.ValidateColorAdjustPreset();
        // Both checks are needed. The call list catches an item change, which Recorder does not
        // forward to the record, and the byte comparison catches a write that bypasses the
        // setters.
        EXPECT_TRUE(data.calls.empty()) << colorMode;
        EXPECT_EQ(record, before) << colorMode;
    }
}

// Value 120 of the printer under the current user, in both views.
void DeleteValue120(const std::wstring& printer) {
    const std::wstring key = L"SOFTWARE\\VEXOR\\PRINTER\\" + printer;
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        HKEY handle = nullptr;
        // A key that is missing in one view is skipped, since the aim is only that the value is
        // gone afterwards.
        if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_ALL_ACCESS | view, &handle) != ERROR_SUCCESS) continue;
        RegDeleteValueW(handle, L"MESDLG_FLAG");
        RegCloseKey(handle);
    }
}

TEST(RestoreDefaults, TakesTheDefaultsAndKeepsTheSessionFlags) {
    const std::wstring& printer = PrinterOf(kBase);
    for (const bool stored : {true, false}) {
        // Each round starts without the value; otherwise the 7 stored in the first round would
        // still be there in the second.
        DeleteValue120(printer);
        std::vector<BYTE> record = OwnRecord(printer);
        // These two bits must survive the restore, while the 0x40 in the defaults must not come
        // through.
        PokeAt<DWORD>(record, 944, 0x8 | 0x2);
        Recorder data(record, printer);
        if (stored) {
            // Here 0 means success, unlike GetMessageDialogFlag, which returns 1 for it.
            ASSERT_EQ(data.SetMessageDialogFlag(7), 0);
        }
        data.defaults = OwnRecord(printer);
        // Record and defaults come from the same helper, so paper and colour mode are changed to
        // make the copy visible.
        PokeAt<short>(data.defaults, 78, DMPAPER_A5);
        PokeAt<short>(data.defaults, 340, 0);
        PokeAt<DWORD>(data.defaults, 944, 0x40);

        data.RestoreOrgDevMode();
        // The expected record is the defaults with only the word at 944 put back, so the
        // comparison covers every other byte too.
        std::vector<BYTE> expected = data.defaults;
        PokeAt<DWORD>(expected, 944, 0x8 | 0x2);
        EXPECT_EQ(record, expected) << stored;
        // Starts at 99 so that a call that leaves the output untouched does not pass for a stored
        // 0 or 7.
        DWORD value = 99;
        EXPECT_EQ(data.GetMessageDialogFlag(&value), 1) << "written back even when it was missing";
        EXPECT_EQ(value, stored ? 7u : 0u);
        EXPECT_EQ(data.noOperations, 1);
    }
    DeleteValue120(printer);
}

TEST(RestoreDefaults, NothingChangesWhenTheDefaultsCannotBeHad) {
    const std::wstring& printer = PrinterOf(kBase);
    DeleteValue120(printer);
    std::vector<BYTE> record = OwnRecord(printer);
    PokeAt<DWORD>(record, 944, 0x8);
    const std::vector<BYTE> before = record;
    {
        // defaults stays empty here, so GetOrgDevMode returns 0 and the restore has to stop before
        // it touches the registry value or calls NoOperation.
        Recorder data(record, printer);
        data.RestoreOrgDevMode();
        EXPECT_EQ(record, before) << "no default record";
        DWORD value = 99;
        EXPECT_EQ(data.GetMessageDialogFlag(&value), 0) << "value 120 is left alone";
        EXPECT_EQ(data.noOperations, 0);
    }
    {
        Recorder data(record, printer);
        data.defaults = OwnRecord(printer);
        PokeAt<short>(data.defaults, 78, DMPAPER_A5);
        // This time the defaults are available. Pushing the held record makes it the current one
        // and puts the original in the save slot, which is what stops the restore: the paper stays
        // Legal and does not become A5.
        std::vector<BYTE> held = before;
        PokeAt<short>(held, 78, DMPAPER_LEGAL);
        ASSERT_EQ(data.PushDevMode(held.data()), 1);
        data.RestoreOrgDevMode();
        EXPECT_EQ(PeekAt<short>(record, 78), DMPAPER_LEGAL) << "the save slot is taken: nothing changes";
        // Popping brings back the original bytes, which shows that the refused restore did not
        // overwrite the saved copy.
        ASSERT_EQ(data.PopDevMode(nullptr), 1);
        EXPECT_EQ(record, before);
    }
}

TEST(SmallRecordOperations, SaveUserCustomFile) {
    Settings s = SettingsFor(kBase);
    FreshUserFile fresh(*s);  // loaded, the file made anew
    wchar_t path[MAX_PATH];
    ASSERT_EQ(s->Flnx().GetUcfFilePath(path, MAX_PATH, nullptr), 1);
    // The file is removed first, so finding it afterwards proves that the save wrote it.
    ASSERT_TRUE(DeleteFileW(path));
    EXPECT_EQ(s->SaveUserCustomFile(), 1);
    EXPECT_NE(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(SettingsFor(kNoModel)->SaveUserCustomFile(), 0) << "no model, no user custom file";
}

TEST(SmallRecordOperations, OptionBits) {
    // Other bits are set beforehand in both words to show that the setters leave them alone: 0x5
    // becomes 0x25 and returns to 0x5, and 0x3 becomes 0xB and returns to 0x3.
    Settings s = SettingsFor(kBase, [](CDevMode& d) {
        d.SetItemFlags(0x5);
        d.SetSessionFlags(0x3);
    });
    EXPECT_EQ(s->IsSecondOutputModule(), 0);
    s->SetSecondOutputModule(1);
    EXPECT_EQ(s->IsSecondOutputModule(), 1);
    EXPECT_EQ(s.At<DWORD>(436), 0x25u);
    s->SetSecondOutputModule(0);
    EXPECT_EQ(s.At<DWORD>(436), 0x5u);
    // The 8 is the mask 0x8, not a bit number. It is one of the two bits that
    // TakesTheDefaultsAndKeepsTheSessionFlags expects to outlive a restore.
    s->SetOption944Bit8(1);
    EXPECT_EQ(s.At<DWORD>(944), 0xBu);
    s->SetOption944Bit8(0);
    EXPECT_EQ(s.At<DWORD>(944), 0x3u);
}

}  // namespace
