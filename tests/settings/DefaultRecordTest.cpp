// The demo model's default record, for a user whose locale measures in
// metric units and for a U.S. user: every field that is not 0, with the
// rule it comes from, so that the record can be checked by reading. All
// bytes that no row names must be 0.
//
// The printer has no stored record of this driver, so the settings object
// builds the default itself. CTest runs these cases once per locale
// (settings_defaults_metric, settings_defaults_us); QZ_EXPECT_MEASURE says
// which one the run must have, so that a locale that did not take effect
// fails instead of checking the other column.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/common/SettingsSupport.h"

namespace {

// How a row's bytes are read and compared. The four number kinds differ in width and sign and go
// through NumberAt; Text and ModelKey have no number and get a comparison of their own in the
// test. A new kind needs a width in WidthOf, and also a case in NumberAt or in the test's switch,
// because the default of the former yields 0.
enum class Kind { U16, I16, U32, I32, Text, ModelKey };

// One non-zero field of the record: its byte offset from the start, its expected value per locale
// and the rule printed when it fails. The values are long long so that the whole range of both
// DWORD and int fits unchanged and one comparison serves the four number kinds.
struct Row {
    size_t offset;
    Kind kind;
    long long metric;
    long long us;
    const char* rule;
};

// Text rows hold no number: the printer's name at 0 (cut to 31
// characters) and the model (driver) name at 224. The model key row holds
// the key of variant 0 of the demo model (05 1A 00, then zeros).
const Row kRows[] = {
    {0, Kind::Text, 0, 0, "dmDeviceName: the printer's name, set after the record is built"},
    {64, Kind::U16, 0x401, 0x401, "dmSpecVersion of the driver's records"},
    {66, Kind::U16, 0x520, 0x520, "dmDriverVersion of the driver's records"},
    {68, Kind::U16, 220, 220, "dmSize: the public part"},
    {70, Kind::U16, 796, 796, "dmDriverExtra: the private part"},
    {72, Kind::U32, 0x0780BF1F, 0x0780BF1F, "dmFields: the model's field word (information block, offset 12)"},
    {76, Kind::I16, 1, 1, "dmOrientation: portrait, the first setter of the defaults"},
    {78, Kind::I16, 9, 1, "dmPaperSize: the locale's default paper (A4 flagged metric, Letter flagged inch)"},
    {80, Kind::I16, 2970, 2794, "dmPaperLength: the paper's length, 1/360 inch to 0.1 mm"},
    {82, Kind::I16, 2100, 2159, "dmPaperWidth: the paper's width, 1/360 inch to 0.1 mm"},
    {84, Kind::I16, 100, 100, "dmScale: stored 100"},
    {86, Kind::I16, 1, 1, "dmCopies: stored 1"},
    {88, Kind::I16, 7, 7, "dmDefaultSource: the id of source record 0 (the auto sheet feeder)"},
    {90, Kind::I16, 360, 360, "dmPrintQuality: the x resolution of the print mode in force (plain colour standard)"},
    {92, Kind::I16, 2, 2, "dmColor: colour, as the colour-mode setter gives for colour mode 1"},
    {94, Kind::I16, 1, 1, "dmDuplex: the duplex setter with simplex"},
    {96, Kind::I16, 360, 360, "dmYResolution: the y resolution of the print mode in force"},
    {188, Kind::U32, 3, 3, "dmICMMethod: 3, as the colour-adjust method word is not 1"},
    {192, Kind::U32, 2, 2, "dmICMIntent: the first colour intent, 2"},
    {196, Kind::U32, 1, 1, "dmMediaType: the media id of the media in force (plain paper)"},
    {200, Kind::U32, 5, 5, "dmDitherType: stored 5"},
    {220, Kind::U16, 0x1000, 0x1000, "version word of the private part"},
    {222, Kind::U16, 1041, 1033,
     "language of the UI resource module: the first translation of its version information (the metric locale "
     "here is not the driver's language, so the second-language module is taken)"},
    {224, Kind::Text, 0, 0, "model name: the model (driver) name given to the reset"},
    {292, Kind::U32, 1, 1, "communication word: 1 for the model's bidirectional flag (information word 28, bit 1)"},
    {304, Kind::ModelKey, 0, 0, "model key of the variant that information word 112 names (variant 0)"},
    {320, Kind::U16, 1, 1, "colour-correction word: the setter with 1"},
    {322, Kind::I16, 0, 1, "paper-list index: the locale paper's place in the paper table"},
    {328, Kind::I16, 1, 1, "item id: item record of the default media (plain paper, the first item naming it)"},
    {330, Kind::I16, 1, 1, "quality level of that item (standard)"},
    {334, Kind::I16, 1, 1, "print-mode id of that item"},
    {336, Kind::I32, 1, 1, "media id of that item"},
    {340, Kind::I16, 1, 1, "colour mode of that item (colour)"},
    {350, Kind::U16, 180, 180, "gamma word of that item"},
    {410, Kind::U16, 0x100, 0x100, "option bytes 410 and 411 of that item (0, 1)"},
    {412, Kind::U16, 100, 100, "option byte 412 of that item (100)"},
    {424, Kind::U32, 0xF3, 0xF3, "source mask of that item (auto, rear and manual feeders)"},
    {436, Kind::U32, 0x180, 0x180, "item flags of that item (default item, preferred)"},
    {460, Kind::U32, 0x50, 0x50,
     "job-option flags: 0x50 with no progress-monitor setting in the registry and no NoBidComm key"},
    {736, Kind::I32, 2, 2, "first colour intent"},
    {740, Kind::I32, 2, 2, "second colour intent"},
    {744, Kind::I32, 2, 2, "third colour intent"},
    {768, Kind::I32, 2100, 850, "free width: the paper's width in the locale's unit (0.1 mm or 0.01 inch)"},
    {772, Kind::I32, 2970, 1100, "free length in the locale's unit"},
    {776, Kind::U16, 1, 2, "unit word: 1 tenths of a millimetre, 2 hundredths of an inch"},
    {778, Kind::U16, 9, 1, "output paper: the paper, by the output-paper setter"},
    {784, Kind::I32, 360, 360, "resolution pair x"},
    {788, Kind::I32, 360, 360, "resolution pair y"},
    {792, Kind::I32, 2890, 2974, "image width: the document's printable width fitted at 360 dpi (page less 43 + 43)"},
    {796, Kind::I32, 4123, 3874, "image height: the printable height fitted at 360 dpi"},
    {800, Kind::I32, 360, 360, "effective resolution x: fit of the page onto the same page"},
    {804, Kind::I32, 360, 360, "effective resolution y"},
    {808, Kind::I32, 2976, 3060, "output page width in dots at 360 dpi (A4 210 mm, Letter 8.5 in)"},
    {812, Kind::I32, 4209, 3960, "output page height in dots (A4 297 mm, Letter 11 in)"},
    {816, Kind::I32, 43, 43, "output page left margin: the standard margin set, 3 mm in dots"},
    {820, Kind::I32, 43, 43, "output page top margin"},
    {824, Kind::I32, 43, 43, "output page right margin"},
    {828, Kind::I32, 43, 43, "output page bottom margin"},
    {848, Kind::I32, 2976, 3060, "document page width: the page itself, the effective resolution being the print one"},
    {852, Kind::I32, 4209, 3960, "document page height"},
    {856, Kind::I32, 43, 43, "document page left margin"},
    {860, Kind::I32, 43, 43, "document page top margin"},
    {864, Kind::I32, 43, 43, "document page right margin"},
    {868, Kind::I32, 43, 43, "document page bottom margin"},
    {872, Kind::I16, 1, 1, "multi-page word: one page per sheet"},
    {892, Kind::U16, 100, 100, "scale: the effective resolution over the print resolution, in percent"},
    {896, Kind::U32, 0x10, 0, "duplex flags: bit 16 marks the binding margin as metric"},
    {902, Kind::U16, 30, 12, "binding margin: 3.0 mm or 0.12 inch, the lower end of the margin range"},
    {928, Kind::U32, 0x0000FF00, 0x00FF0000,
     "watermark colour from the first letter of the module's colour string: L (green) or R (red)"},
    {932, Kind::I16, 50, 50, "watermark size"},
    {934, Kind::I16, 20, 20, "watermark density"},
    {964, Kind::U32, 1, 1, "preview marker: 1, as the preview bit of the job-option flags was cleared"},
    {1014, Kind::U16, 0x1000, 0x1000, "version word at the end of the private part"},
};

// Bytes a row accounts for, which the test strikes off the list of bytes that must be 0. Text is
// 64 bytes, 32 UTF-16 units with the terminator, so the row at 224 covers 224 to 287 and the next
// four bytes up to the row at 292 still have to be 0.
size_t WidthOf(Kind kind) {
    switch (kind) {
        case Kind::U16: case Kind::I16: return 2;
        case Kind::U32: case Kind::I32: return 4;
        case Kind::Text: return 64;
        case Kind::ModelKey: return kModelKeySize;
    }
    // Reached only by a value outside the enumeration; a width of 0 names no byte, so the field
    // would still have to be 0.
    return 0;
}

// Copies the bytes out instead of casting the pointer, so that neither the alignment of the offset
// nor the aliasing rules matter. The caller has to keep offset plus the size of T inside the
// record.
template <class T>
T ReadField(const BYTE* record, size_t offset) {
    T value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

// Widens the field according to its sign: the bytes FF FF give 65535 as U16 but -1 as I16, so a
// wrong kind in a row shows up as soon as the top bit is set.
long long NumberAt(const BYTE* record, const Row& row) {
    switch (row.kind) {
        case Kind::U16: return ReadField<WORD>(record, row.offset);
        case Kind::I16: return ReadField<short>(record, row.offset);
        case Kind::U32: return ReadField<DWORD>(record, row.offset);
        case Kind::I32: return ReadField<int>(record, row.offset);
        // Text and ModelKey rows end here; the test handles both before it would ask for their
        // number.
        default: return 0;
    }
}

// Reads a 32-character name field up to its first zero; what follows the terminator has no
// influence on the result.
std::wstring TextAt(const BYTE* record, size_t offset) {
    // One element more than the 64 bytes copied, so the string ends even if the field is filled
    // without a terminator.
    wchar_t text[33] = {};
    std::memcpy(text, record + offset, 64);
    return text;
}

}  // namespace

// Builds a default record from nothing, compares each row of the table with the column of the
// running locale, then requires 0 in the bytes left over. A field that becomes non-zero therefore
// needs a row here before the test passes again.
TEST(DefaultRecord, MatchesTheReviewedFields) {
    const char* expected = std::getenv("QZ_EXPECT_MEASURE");
    const std::wstring& printer = PrinterOf(kBase);
    // The model's default is what a printer without a record of this driver
    // gets: one stored before (the demo stores one) is set aside meanwhile.
    StoredDefaultKept kept(printer);
    std::vector<BYTE> stored = StoredDefault(printer);
    // The size is checked first because the record is only looked into once it is long enough; an
    // empty or short one is left as it is.
    if (stored.size() >= kDevModeSize &&
        IsDriverOwnDevMode(reinterpret_cast<const DEVMODEW*>(stored.data()), printer.c_str())) {
        // Cuts off the private part and sets dmDriverExtra to 0 to match, so that the header does
        // not announce bytes that are gone.
        stored.resize(kPublicDevModeSize);
        PokeAt<WORD>(stored, offsetof(DEVMODEW, dmDriverExtra), 0);
        // Fatal on failure, as the comparison below would otherwise run against the stored
        // settings instead of the built default.
        ASSERT_TRUE(StoreDefault(printer, stored));
    }

    // Created after the stored record has been replaced, with no record of a caller to start from.
    CData data(nullptr, HandleOf(printer), nullptr, nullptr);
    ASSERT_EQ(data.IsValid(), 1);
    const bool metric = data.IsMetricLocale() == 1;
    // Without the variable the test accepts either locale and takes the column that fits it. With
    // it, "metric" demands a metric locale and other text an inch one.
    if (expected != nullptr) {
        ASSERT_EQ(metric, std::string(expected) == "metric") << "the run's locale";
    }
    const BYTE* record = reinterpret_cast<const BYTE*>(data.GetWholeDevMode());

    // One flag per byte of the record. Rows must stay inside it, since the index is unchecked: the
    // last one, 1014 plus 2 bytes, ends at 1016, which is the 220 public and 796 private bytes of
    // rows 68 and 70.
    std::vector<bool> named(kDevModeSize, false);
    for (const Row& row : kRows) {
        SCOPED_TRACE(testing::Message() << "byte " << row.offset << ": " << row.rule);
        for (size_t i = 0; i < WidthOf(row.kind); ++i) named[row.offset + i] = true;
        switch (row.kind) {
            case Kind::Text:
                // Both text rows expect the same string, so the test relies on the demo printer
                // bearing its model's name. The cut at 31 leaves room for the terminator in 32
                // characters.
                EXPECT_EQ(TextAt(record, row.offset), printer.substr(0, 31));
                break;
            case Kind::ModelKey: {
                // The initialiser fills the rest of the array with zeros, so the comparison covers
                // the key's full size.
                const BYTE key[kModelKeySize] = {0x05, 0x1A, 0x00};
                EXPECT_EQ(std::memcmp(record + row.offset, key, kModelKeySize), 0);
                break;
            }
            default: EXPECT_EQ(NumberAt(record, row), metric ? row.metric : row.us); break;
        }
    }
    for (size_t i = 0; i < kDevModeSize; ++i)
        if (!named[i]) {
            // Checked byte by byte so that each stray byte is reported with its offset; bytes 98
            // to 187, for example, lie between two rows and must all be 0.
            EXPECT_EQ(record[i], 0) << "byte " << i << " is named by no row";
        }
}

// The same default, asked of a settings object over a record of its
// caller: the printer's name replaces the device name, cut to 31
// characters.
TEST(DefaultRecord, OrgDevModeCutsTheDeviceName) {
    Settings s = SettingsFor(kBase);
    // Longer than the 31 characters that fit, so the cut really takes place.
    const std::wstring longName(40, L'N');
    // Has to come before GetOrgDevMode, which puts this name into the record it builds.
    s->SetPrinterName(longName.c_str());
    EXPECT_EQ(s->GetOrgDevMode(), 1);
    EXPECT_EQ(TextAt(s.record.data(), 0), longName.substr(0, 31));
    EXPECT_EQ(TextAt(s.record.data(), 224), PrinterOf(kBase).substr(0, 31)) << "the record's model name stays";
    EXPECT_EQ(s.At<WORD>(68), 220);
}
