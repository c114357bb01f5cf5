/*
 * Builds settings objects over raw printer records and checks which bytes they change, which names
 * they ask the printer for and when they refuse to become valid. Most tests hand a byte vector to
 * the constructor and then read the same vector at fixed offsets, so the vector has to outlive the
 * object. One test passes no record and compares the object's copy with the default the spooler
 * returns. The parameterised test at the end reaches the duplex field by two setters and expects
 * the same result from both.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "RecordOffsets.h"
#include "tests/common/SettingsSupport.h"

namespace {

// Byte offset from the start of the record. The text there has room for 32 wchar_t, 64 bytes,
// terminator included.
constexpr size_t kModelNameAt = 224;
constexpr DWORD kDuplexOn = 128;

// The offset counts bytes but the length counts characters. wcsnlen stops at the terminator or
// after the given count, so an unterminated field is not read past its end, provided the field
// itself lies inside the record.
std::wstring TextAt(const std::vector<BYTE>& record, size_t offset, size_t chars) {
    const auto* text = reinterpret_cast<const wchar_t*>(record.data() + offset);
    return std::wstring(text, wcsnlen(text, chars));
}

TEST(SettingsObject, WorksInTheCallersRecord) {
    const std::wstring& printer = PrinterOf(kBase);
    std::vector<BYTE> record = OwnRecord(printer);
    // Blanked first, so the model name found below can only have come from the constructor.
    std::memset(record.data() + kModelNameAt, 0, 64);
    CData data(reinterpret_cast<DEVMODEW*>(record.data()), HandleOf(printer), printer.c_str(), L"Given model");

    ASSERT_EQ(data.IsValid(), 1);
    EXPECT_EQ(TextAt(record, kModelNameAt, 32), L"Given model");
    // The same address means no copy was made, which is why the setters' results can be read from
    // the vector.
    EXPECT_EQ(data.GetWholeDevMode(), reinterpret_cast<DriverDevMode*>(record.data()));
    EXPECT_EQ(data.GetPrinterHandle(), HandleOf(printer));
    EXPECT_EQ(std::wstring(data.GetPrinterName()), printer);

    data.SetCmModeTwo();
    data.SetBindingEdgeTop();
    data.SetColorAdjustValue(11, -7);
    EXPECT_EQ(PeekAt<short>(record, 452), 2);
    EXPECT_EQ(PeekAt<WORD>(record, 900), 2);
    EXPECT_EQ(PeekAt<short>(record, kDuplexAt), 2);
    EXPECT_EQ(PeekAt<short>(record, 396), -7);
}

TEST(SettingsObject, AsksThePrinterOnlyForMissingNames) {
    const std::wstring& printer = PrinterOf(kBase);
    std::vector<BYTE> record = OwnRecord(printer);
    CData queried(reinterpret_cast<DEVMODEW*>(record.data()), HandleOf(printer), nullptr, nullptr);
    ASSERT_EQ(queried.IsValid(), 1);
    EXPECT_EQ(std::wstring(queried.GetPrinterName()), printer);
    EXPECT_EQ(TextAt(record, kModelNameAt, 32), std::wstring(kDemoDriverName));

    // A handle that no printer answers to: with both names it is never asked.
    const HANDLE stranger = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(0x5A5A));
    CData named(reinterpret_cast<DEVMODEW*>(record.data()), stranger, L"Someone", L"Some model");
    EXPECT_EQ(named.IsValid(), 1);
    EXPECT_EQ(std::wstring(named.GetPrinterName()), L"Someone");
    // One missing name is enough to need the printer, and this handle cannot answer, so the object
    // is invalid.
    CData halfNamed(reinterpret_cast<DEVMODEW*>(record.data()), stranger, L"Someone", nullptr);
    EXPECT_EQ(halfNamed.IsValid(), 0);
}

TEST(SettingsObject, CutsLongNames) {
    const std::wstring& printer = PrinterOf(kBase);
    std::vector<BYTE> record = OwnRecord(printer);
    // 40 characters are cut to 31 plus a terminator in the record. The printer name below goes
    // from 300 to 259 plus a terminator, which is MAX_PATH.
    const std::wstring longModel(40, L'm');
    CData data(reinterpret_cast<DEVMODEW*>(record.data()), HandleOf(printer), printer.c_str(), longModel.c_str());
    EXPECT_EQ(TextAt(record, kModelNameAt, 32), std::wstring(31, L'm'));
    data.SetPrinterName(std::wstring(300, L'p').c_str());
    EXPECT_EQ(std::wstring(data.GetPrinterName()), std::wstring(259, L'p'));
}

TEST(SettingsObject, NoPrinterHandleNoObject) {
    CData data(nullptr, nullptr, L"Printer", L"Model");
    EXPECT_EQ(data.IsValid(), 0);
    EXPECT_EQ(data.GetWholeDevMode(), nullptr) << "nothing is allocated without a printer";
    // Zeroed so that even the first character of a written model name would show.
    std::vector<BYTE> record(kDevModeSize, 0);
    CData withRecord(reinterpret_cast<DEVMODEW*>(record.data()), nullptr, L"Printer", L"Model");
    EXPECT_EQ(withRecord.IsValid(), 0);
    EXPECT_EQ(PeekAt<WORD>(record, kModelNameAt), 0) << "the caller's record is left alone";
}

TEST(SettingsObject, UiStateStartsAtZero) {
    Settings s = SettingsFor(kBase);
    EXPECT_EQ(s->GetUiState(), 0);
    s->SetUiState(0x12345);
    EXPECT_EQ(s->GetUiState(), 0x2345) << "a 16-bit word";
    // The second read shows that getting the value does not clear it.
    EXPECT_EQ(s->GetUiState(), 0x2345);
}

TEST(SettingsObject, QueriesPrinterNames) {
    Settings s = SettingsFor(kBase);
    wchar_t printerName[MAX_PATH] = {}, driverName[MAX_PATH] = {};
    ASSERT_EQ(s->QueryPrinterNames(printerName, MAX_PATH, driverName, MAX_PATH), 1);
    EXPECT_EQ(std::wstring(printerName), PrinterOf(kBase));
    EXPECT_EQ(std::wstring(driverName), std::wstring(kDemoDriverName));
    // Sizes are in characters: 8 leaves room for 7 and the terminator. A cut name still counts as
    // success.
    wchar_t shortName[8] = {};
    EXPECT_EQ(s->QueryPrinterNames(shortName, 8, driverName, MAX_PATH), 1);
    EXPECT_EQ(std::wstring(shortName), PrinterOf(kBase).substr(0, 7));

    const std::wstring& printer = PrinterOf(kBase);
    std::vector<BYTE> record = OwnRecord(printer);
    // Both names are given, so construction does not need the handle; the explicit query does, and
    // fails.
    CData stranger(reinterpret_cast<DEVMODEW*>(record.data()), reinterpret_cast<HANDLE>(static_cast<INT_PTR>(0x5A5A)),
                   L"P", L"M");
    EXPECT_EQ(stranger.QueryPrinterNames(printerName, MAX_PATH, driverName, MAX_PATH), 0);
}

// Without a record of its own caller, the object copies the printer's
// stored default when it is this driver's record for this driver; its
// names end at their terminators, whatever the spooler gives past them.
TEST(SettingsObject, TakesThePrintersStoredDefault) {
    const std::wstring& printer = PrinterOf(kOptions);
    std::vector<BYTE> stored = OwnRecord(printer);
    // The pattern starts past the 220 bytes of the public DEVMODEW, so a copy that stopped there
    // would differ.
    for (size_t i = 300; i < 1000; ++i) stored[i] = static_cast<BYTE>(i * 13);
    CDevMode view(reinterpret_cast<DEVMODEW*>(stored.data()));
    view.SetModelName(printer.c_str());
    // Each name field is 64 bytes. The walk goes by whole characters to the terminator and fills
    // the rest: a three-letter device name ends at byte 6, so bytes 8 to 63 become Q. A name that
    // uses the full field leaves nothing to fill.
    for (const size_t name : {offsetof(DEVMODEW, dmDeviceName), offsetof(DEVMODEW, dmFormName)}) {
        const size_t end = name + CCHDEVICENAME * sizeof(wchar_t);
        size_t at = name;
        while (at < end - 2 && (stored[at] != 0 || stored[at + 1] != 0)) at += 2;
        std::fill(stored.begin() + at + 2, stored.begin() + end, BYTE{'Q'});
    }
    ASSERT_TRUE(StoreDefault(printer, stored));
    // Read back because the spooler's version, not the vector handed in, is what the object is
    // compared with.
    const std::vector<BYTE> spooled = StoredDefault(printer);
    ASSERT_EQ(spooled.size(), kDevModeSize);

    // A handle opened before the record was stored may still give the
    // printer's information as it was then.
    TestPrinterHandle handle(printer);
    CData data(nullptr, handle.get(), nullptr, nullptr);
    ASSERT_EQ(data.IsValid(), 1);
    ASSERT_NE(data.GetWholeDevMode(), nullptr);
    const BYTE* whole = reinterpret_cast<const BYTE*>(data.GetWholeDevMode());
    const std::vector<BYTE> taken(whole, whole + kDevModeSize);
    EXPECT_EQ(taken, spooled);
}

// The dmDuplex writer keeps the duplex-on flag, whichever way it is reached.
struct DuplexCase {
    int value;
    int stored;
    // Whether bit 0x80 of the flags must be set afterwards.
    bool on;
};

class DuplexField : public testing::TestWithParam<DuplexCase> {};

TEST_P(DuplexField, StoresAndFlags) {
    const DuplexCase& c = GetParam();
    for (bool throughRecordAccessor : {false, true}) {
        Settings s = SettingsFor(kBase);
        // Starts with the flag opposite to the expected one, so the setter has to change it: 0x11
        // must become 0x91, or the reverse. The 0x11 bits must survive.
        s.Put<DWORD>(kDuplexFlagsAt, c.on ? 0x11 : 0x91);
        // No case expects 7, so a setter that leaves the field alone fails.
        s.Put<short>(kDuplexAt, 7);
        if (throughRecordAccessor)
            static_cast<CDevMode&>(*s).SetDuplex(c.value);
        else
            s->PutDuplexField(c.value);
        EXPECT_EQ(s.At<short>(kDuplexAt), c.stored) << c.value;
        EXPECT_EQ(s.At<DWORD>(kDuplexFlagsAt), c.on ? 0x91u : 0x11u) << c.value;
    }
}

// Only 2 and 3 are kept and switch the flag on; 0, 4 and -2 are stored as 1 with the flag off.
INSTANTIATE_TEST_SUITE_P(Values, DuplexField,
                         testing::Values(DuplexCase{0, 1, false}, DuplexCase{1, 1, false}, DuplexCase{2, 2, true},
                                         DuplexCase{3, 3, true}, DuplexCase{4, 1, false}, DuplexCase{-2, 1, false}));

}  // namespace
