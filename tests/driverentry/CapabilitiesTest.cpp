// DrvDeviceCapabilities of the built driver library on printers of the demo
// model, asked as the print subsystem asks: first for a count with no
// buffer, then with a buffer of that many entries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "EntrySupport.h"
#include "tests/common/SettingsSupport.h"

namespace {

constexpr DWORD kNone = static_cast<DWORD>(-1);

DWORD Ask(HANDLE printer, WORD index, void* output, DEVMODEW* record = nullptr) {
    return Driver().capabilities(printer, nullptr, index, output, record);
}

HANDLE Demo() { return HandleOf(DemoPrinter()); }

struct FixedCase {
    WORD index;
    DWORD answer;
};

// Answers that need no list; the buffer given with them stays untouched.
const FixedCase kFixed[] = {
    {DC_FIELDS, 0x0780BF1F}, {DC_DUPLEX, 1},       {DC_SIZE, 220},        {DC_EXTRA, 796},
    {DC_VERSION, 0x401},     {DC_DRIVER, 0x520},   {DC_TRUETYPE, 0},      {DC_ORIENTATION, 270},
    {DC_COPIES, 9999},       {DC_BINADJUST, 2},    {DC_EMF_COMPLIANT, 1}, {DC_COLLATE, 1},
    {DC_STAPLE, 0},          {DC_COLORDEVICE, 1},  {DC_ENUMRESOLUTIONS, kNone}, {21, kNone},
    {23, kNone},             {24, kNone},          {26, kNone},           {27, kNone},
    {28, kNone},             {31, kNone},          {33, kNone},           {0, kNone},
    {36, kNone},             {0xFFFF, kNone},
};

TEST(Capabilities, FixedAnswersWithAndWithoutABuffer) {
    for (const FixedCase& c : kFixed) {
        SCOPED_TRACE(testing::Message() << "index " << c.index);
        EXPECT_EQ(Ask(Demo(), c.index, nullptr), c.answer);
        std::vector<BYTE> buffer(4096, 0xEE);
        EXPECT_EQ(Ask(Demo(), c.index, buffer.data()), c.answer);
        EXPECT_EQ(buffer, std::vector<BYTE>(4096, 0xEE));
    }
}

// Each list, counted with no buffer and filled into a buffer of exactly
// that count, whose next bytes must stay untouched.
template <class T>
std::vector<T> List(WORD index, size_t perEntry, DEVMODEW* record = nullptr, HANDLE printer = Demo()) {
    const DWORD count = Ask(printer, index, nullptr, record);
    EXPECT_NE(count, kNone);
    if (count == kNone) return {};
    GuardedBuffer buffer(count * perEntry * sizeof(T), 0xEE);
    EXPECT_EQ(Ask(printer, index, buffer.data(), record), count) << "the same count with a buffer";
    std::vector<T> values(count * perEntry);
    std::memcpy(values.data(), buffer.data(), values.size() * sizeof(T));
    return values;
}

std::vector<std::wstring> Names(WORD index, size_t slot, DEVMODEW* record = nullptr) {
    std::vector<wchar_t> slots = List<wchar_t>(index, slot, record);
    std::vector<std::wstring> names;
    for (size_t i = 0; i + slot <= slots.size(); i += slot) names.emplace_back(slots.data() + i);
    return names;
}

// The auto sheet feeder is the default record's source: its papers in the
// order of the model's paper table (Legal is not fed from it), and every
// source and media of the model. The run's locale is a U.S. one, so the
// names are the English module's and the user size is Letter's.
TEST(Capabilities, ListsOfTheCurrentSourceInTableOrder) {
    EXPECT_EQ(List<WORD>(DC_PAPERS, 1), (std::vector<WORD>{9, 1, 130, 11, 256}));
    EXPECT_EQ(List<int>(DC_PAPERSIZE, 2),
              (std::vector<int>{2100, 2970, 2159, 2794, 1016, 1524, 1480, 2100, 2159, 2794}));
    EXPECT_EQ(Names(DC_PAPERNAMES, 64), (std::vector<std::wstring>{L"A4 210 x 297 mm", L"Letter 8 1/2 x 11 in",
                                                                   L"4 x 6 in", L"A5 148 x 210 mm",
                                                                   L"User-Defined"}));
    EXPECT_EQ(List<WORD>(DC_BINS, 1), (std::vector<WORD>{7, 259, 256, 4}));
    // 24 characters a name, the terminator included.
    EXPECT_EQ(Names(DC_BINNAMES, 24), (std::vector<std::wstring>{L"Sheet Feeder", L"Sheet Feeder - Borderle",
                                                                 L"Rear Feeder", L"Manual Feed"}));
    EXPECT_EQ(List<DWORD>(DC_MEDIATYPES, 1), (std::vector<DWORD>{1, 3, 256}));
    EXPECT_EQ(Names(DC_MEDIATYPENAMES, 64),
              (std::vector<std::wstring>{L"Plain Paper", L"Glossy Photo Paper", L"Matte Paper"}));
}

TEST(Capabilities, ExtentsOfTheCurrentSource) {
    EXPECT_EQ(Ask(Demo(), DC_MINEXTENT, nullptr), static_cast<DWORD>(MAKELONG(890, 1270)));
    EXPECT_EQ(Ask(Demo(), DC_MAXEXTENT, nullptr), static_cast<DWORD>(MAKELONG(2159, 11176)));
}

// A roll source's length of 15 m does not fit 16 bits: it is answered as
// 32767. The roll printer's stored record of this driver selects the roll.
TEST(Capabilities, MaximumExtentIsLimitedTo32767) {
    const std::wstring& printer = PrinterOf(kRoll);
    StoredDefaultKept keep(printer);
    std::vector<BYTE> record = ModelDefaultRecord(printer);
    PokeAt<short>(record, 88, 530);
    PokeAt<short>(record, 324, 4);
    ASSERT_TRUE(StoreDefault(printer, record));
    EXPECT_EQ(Ask(HandleOf(printer), DC_MAXEXTENT, nullptr), static_cast<DWORD>(MAKELONG(3290, 0x7FFF)));
    EXPECT_EQ(Ask(HandleOf(printer), DC_MINEXTENT, nullptr), static_cast<DWORD>(MAKELONG(890, 1270)));
}

TEST(Capabilities, TextsGoIntoTheirSlots) {
    std::vector<wchar_t> slot(64, L'#');
    EXPECT_EQ(Ask(Demo(), DC_PERSONALITY, nullptr), 1u) << "no buffer: nothing written";
    EXPECT_EQ(Ask(Demo(), DC_PERSONALITY, slot.data()), 1u);
    EXPECT_STREQ(slot.data(), L"TRQLL2");
    EXPECT_EQ(slot[32], L'#');

    std::fill(slot.begin(), slot.end(), L'#');
    EXPECT_EQ(Ask(Demo(), DC_MEDIAREADY, nullptr), 1u);
    EXPECT_EQ(Ask(Demo(), DC_MEDIAREADY, slot.data()), 1u);
    EXPECT_STREQ(slot.data(), L"Letter 8 1/2 x 11 in") << "the paper of the default record";

    std::fill(slot.begin(), slot.end(), L'#');
    EXPECT_EQ(Ask(Demo(), DC_FILEDEPENDENCIES, nullptr), 0u);
    EXPECT_EQ(Ask(Demo(), DC_FILEDEPENDENCIES, slot.data()), 0u);
    EXPECT_EQ(slot[0], 0);
    EXPECT_EQ(slot[1], L'#');
}

// Printers that cannot be asked answer -1 for every index.
TEST(Capabilities, APrinterHandleThatIsNotOpen) {
    HANDLE closed = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<wchar_t*>(DemoPrinter()), &closed, nullptr));
    ClosePrinter(closed);
    for (HANDLE printer : {static_cast<HANDLE>(nullptr), closed})
        for (WORD index : {DC_FIELDS, DC_PAPERS, DC_ORIENTATION, DC_PERSONALITY}) {
            SCOPED_TRACE(testing::Message() << "index " << index);
            std::vector<BYTE> buffer(256, 0xEE);
            EXPECT_EQ(Ask(printer, index, buffer.data()), kNone);
            EXPECT_EQ(buffer, std::vector<BYTE>(256, 0xEE));
        }
}

// A caller's record is merged first: another driver's record asking for
// the rear feeder lists the rear feeder's papers (Legal, not the photo
// size); its private bytes change nothing.
TEST(Capabilities, ACallersRecordIsMergedFirst) {
    std::vector<BYTE> foreign(220 + 64, 0x5A);
    auto* record = reinterpret_cast<DEVMODEW*>(foreign.data());
    std::memset(foreign.data(), 0, 220);
    wcscpy(record->dmDeviceName, L"Another Printer");
    record->dmSpecVersion = 0x401;
    record->dmDriverVersion = 0x0600;
    record->dmSize = 220;
    record->dmDriverExtra = 64;
    record->dmFields = DM_DEFAULTSOURCE | DM_COPIES;
    record->dmDefaultSource = 256;
    record->dmCopies = 3;
    EXPECT_EQ(List<WORD>(DC_PAPERS, 1, record), (std::vector<WORD>{9, 1, 5, 11, 256}));
    EXPECT_EQ(Ask(Demo(), DC_MAXEXTENT, nullptr, record), static_cast<DWORD>(MAKELONG(3290, 11176)));
    EXPECT_EQ(Ask(Demo(), DC_SIZE, nullptr, record), 220u);
}

}  // namespace
