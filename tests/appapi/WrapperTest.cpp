// The settings wrapper: binding, DEVMODE exchange in both layouts, the
// DEVMODE check, names, the settings id and the option bit it keeps.
#include <gtest/gtest.h>

#include <cstring>

#include "PicTestSupport.h"
#include "tests/common/GuardedBuffer.h"

namespace {

constexpr size_t kAnsiPublic = sizeof(DEVMODEA);
constexpr size_t kAnsiRecord = kAnsiPublic + kPrivateDevModeSize;
constexpr RegValueId kOptionBit128Value = 266;

std::vector<BYTE> AnsiRecordOf(CDataWrapperForPic& w) {
    DWORD size = 0;
    EXPECT_EQ(w.GetDevModeA(nullptr, &size), kPicOk);
    std::vector<BYTE> record(size);
    EXPECT_EQ(w.GetDevModeA(reinterpret_cast<DEVMODEA*>(record.data()), &size), kPicOk);
    return record;
}

// The public fields other than the two names, by their offsets in the wide
// and the ANSI layout.
struct Span {
    size_t wide;
    size_t ansi;
    size_t size;
};
const Span kNumberBlocks[] = {{64, 32, 4}, {70, 38, 32}, {166, 102, 54}};

DWORD PortValue(CDataWrapperForPic& w, RegValueId id) {
    DWORD value = 0xFFFFFFFF, size = sizeof value;
    w.Settings()->RegReadPortValue(id, &value, &size, 0);
    return value;
}

}  // namespace

TEST(Wrapper, AttachArguments) {
    const HANDLE printer = HandleOf(PrinterOf(kBase));
    CDataWrapperForPic w;
    DEVMODEW wide{};
    DEVMODEA ansi{};
    EXPECT_EQ(w.Attach(&wide, &ansi, printer, false), kPicNotAllowed);
    EXPECT_EQ(w.Attach(nullptr, nullptr, nullptr, false), kPicNotAllowed);
    EXPECT_EQ(w.Settings(), nullptr);
    ASSERT_EQ(w.Attach(nullptr, nullptr, printer, false), kPicOk);
    EXPECT_NE(w.Settings(), nullptr);
    EXPECT_NE(w.ResourceModule(), nullptr) << "the model's resource module is loaded as data";
    EXPECT_EQ(w.LoadResourceModule(), kPicNoDefault) << "a module is loaded already";
    EXPECT_EQ(w.Attach(nullptr, nullptr, printer, false), kPicNoDefault) << "attached already";
    EXPECT_EQ(w.Detach(), kPicOk);
    EXPECT_EQ(w.Settings(), nullptr);
    EXPECT_EQ(w.ResourceModule(), nullptr);
    EXPECT_EQ(w.Detach(), kPicOk);
}

// Without a settings object every operation answers 8, before it looks at
// the item or the record.
TEST(Wrapper, DetachedAnswersEight) {
    CDataWrapperForPic w;
    int value = 5, extra = 0;
    EXPECT_EQ(w.GetItemValue(PIC_ITEM_SOURCE, &value, &extra, false, false), kPicNoSettings);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(w.GetItemValue(999, &value, &extra, false, true), kPicNoSettings);
    PicValueList list = {1};
    EXPECT_EQ(w.GetAllowedValues(999, list, nullptr, false), kPicNoSettings);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(w.SetItemValue(999, 1, 0, false), kPicNoSettings);
    DWORD size = 0;
    EXPECT_EQ(w.GetDevModeW(nullptr, &size), kPicNoSettings);
    EXPECT_EQ(w.GetDevModeA(nullptr, &size), kPicNoSettings);
    DEVMODEW wide{};
    EXPECT_EQ(w.SetDevModeW(&wide, false), kPicNoSettings);
    EXPECT_EQ(w.SetDevModeA(nullptr, false), kPicNoSettings);
    EXPECT_EQ(w.RevalidateDevMode(), kPicNoSettings);
    PicPrintingInfo info;
    EXPECT_EQ(w.GetPrintingInfo(&info), kPicNoSettings);
    int pair[2] = {};
    EXPECT_EQ(w.GetClampedPageSize(pair, false), kPicNoSettings);
    EXPECT_EQ(w.GetPaperExtent(-1, pair), kPicNoSettings);
    EXPECT_EQ(w.SetUserPaperSize(pair), kPicNoSettings);
    EXPECT_EQ(w.GetSettingsId(&value), kPicNoSettings);
    std::wstring name;
    EXPECT_EQ(w.GetModelNameW(name), kPicNoSettings);
    PicAdvancedMonoSnapshot snapshot{};
    EXPECT_EQ(w.GetAdvancedMonoSnapshot(&snapshot), kPicNoSettings);
    EXPECT_EQ(w.ApplyAdvancedMonoSnapshot(&snapshot), kPicNoSettings);
    EXPECT_EQ(w.ApplyOptionBit128(true), kPicNoSettings);
    EXPECT_EQ(w.FindQualityTextId(3, &value), kPicNoSettings);
}

TEST(Wrapper, DevModeSizes) {
    auto w = Attached(kBase);
    DWORD size = 0;
    EXPECT_EQ(w->GetDevModeW(nullptr, &size), kPicOk);
    EXPECT_EQ(size, kDevModeSize);
    EXPECT_EQ(w->GetDevModeA(nullptr, &size), kPicOk);
    EXPECT_EQ(size, kAnsiRecord);
    EXPECT_EQ(w->GetDevModeW(nullptr, nullptr), kPicNotAllowed);
    // Copies end exactly at the reported size.
    GuardedBuffer wide(kDevModeSize), ansi(kAnsiRecord);
    EXPECT_EQ(w->GetDevModeW(wide.record(), &size), kPicOk);
    EXPECT_EQ(w->GetDevModeA(reinterpret_cast<DEVMODEA*>(ansi.data()), &size), kPicOk);
    EXPECT_EQ(wide.bytes(), RecordOf(*w));
}

// ANSI to wide to ANSI gives back the public fields and the private part;
// each direction writes its own dmSize.
TEST(Wrapper, AnsiAndWideRoundTrip) {
    auto w = Attached(kBase);
    const std::vector<BYTE> wide = RecordOf(*w);
    const std::vector<BYTE> ansi = AnsiRecordOf(*w);
    ASSERT_EQ(ansi.size(), kAnsiRecord);
    EXPECT_EQ(PeekAt<WORD>(ansi, offsetof(DEVMODEA, dmSize)), kAnsiPublic);
    for (const Span& span : kNumberBlocks)
        EXPECT_EQ(std::memcmp(wide.data() + span.wide, ansi.data() + span.ansi, span.size), 0) << span.wide;
    EXPECT_EQ(std::memcmp(wide.data() + kPublicDevModeSize, ansi.data() + kAnsiPublic, kPrivateDevModeSize), 0);
    const std::string device(reinterpret_cast<const char*>(ansi.data()));
    EXPECT_EQ(device, NameOf(PrinterOf(kBase)).substr(0, 31));

    std::vector<BYTE> back(kDevModeSize);
    ASSERT_EQ(AnsiToWideDevMode(reinterpret_cast<const DEVMODEA*>(ansi.data()), back.data()), kPicOk);
    EXPECT_EQ(back, wide);

    // Through the wrapper: the ANSI record set back gives the same settings.
    ASSERT_EQ(w->SetDevModeA(reinterpret_cast<const DEVMODEA*>(ansi.data()), true), kPicOk);
    EXPECT_EQ(AnsiRecordOf(*w), ansi);
    EXPECT_EQ(RecordOf(*w), wide);
}

TEST(Wrapper, ConversionSetsItsOwnSize) {
    std::vector<BYTE> ansi(kAnsiPublic + 4, 0);
    reinterpret_cast<DEVMODEA*>(ansi.data())->dmSize = 124;
    reinterpret_cast<DEVMODEA*>(ansi.data())->dmDriverExtra = 4;
    std::memcpy(ansi.data() + kAnsiPublic, "\x01\x02\x03\x04", 4);
    std::vector<BYTE> wide(kPublicDevModeSize + 4, 0xCC);
    ASSERT_EQ(AnsiToWideDevMode(reinterpret_cast<const DEVMODEA*>(ansi.data()), wide.data()), kPicOk);
    EXPECT_EQ(PeekAt<WORD>(wide, 68), kPublicDevModeSize);
    EXPECT_EQ(PeekAt<DWORD>(wide, kPublicDevModeSize), 0x04030201u);
    EXPECT_EQ(wide[10], 0) << "the public part is cleared first";
    reinterpret_cast<DEVMODEW*>(wide.data())->dmSize = 300;
    std::vector<BYTE> again(kAnsiPublic + 4, 0xCC);
    ASSERT_EQ(WideToAnsiDevMode(reinterpret_cast<const DEVMODEW*>(wide.data()), again.data()), kPicOk);
    EXPECT_EQ(PeekAt<WORD>(again, offsetof(DEVMODEA, dmSize)), kAnsiPublic);
    EXPECT_EQ(PeekAt<DWORD>(again, kAnsiPublic), 0x04030201u);
    EXPECT_EQ(AnsiToWideDevMode(nullptr, wide.data()), kPicNotAllowed);
    EXPECT_EQ(WideToAnsiDevMode(nullptr, again.data()), kPicNotAllowed);
}

// Names fill their 32-character fields without a terminator; nothing is
// read or written past the records, which end at a page without access.
TEST(Wrapper, FullLengthNamesConvertWithinTheirFields) {
    GuardedBuffer ansi(kAnsiPublic, 0);
    auto* a = reinterpret_cast<DEVMODEA*>(ansi.data());
    std::memset(a->dmDeviceName, 'D', sizeof a->dmDeviceName);
    std::memset(a->dmFormName, 'F', sizeof a->dmFormName);
    GuardedBuffer wide(kPublicDevModeSize, 0xCC);
    ASSERT_EQ(AnsiToWideDevMode(a, wide.data()), kPicOk);
    const auto* w = wide.record();
    EXPECT_EQ(std::wstring(w->dmDeviceName, 32), std::wstring(32, L'D'));
    EXPECT_EQ(std::wstring(w->dmFormName, 32), std::wstring(32, L'F'));

    GuardedBuffer back(kAnsiPublic, 0xCC);
    ASSERT_EQ(WideToAnsiDevMode(w, back.data()), kPicOk);
    const auto* b = reinterpret_cast<const DEVMODEA*>(back.data());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b->dmDeviceName), 32), std::string(32, 'D'));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b->dmFormName), 32), std::string(32, 'F'));
}

// The check: this driver's version and size, and with names compared the
// same device; a refused record changes nothing.
TEST(Wrapper, CheckAndSetRefuseOtherRecords) {
    auto w = Attached(kBase);
    const std::vector<BYTE> before = RecordOf(*w);
    struct Case {
        const char* name;
        void (*change)(DEVMODEW&);
        bool compareNames;
        int result;
    };
    const Case cases[] = {
        {"as it is", [](DEVMODEW&) {}, true, kPicOk},
        {"other driver version", [](DEVMODEW& d) { d.dmDriverVersion = 0x400; }, false, kPicNotAllowed},
        {"shorter private part", [](DEVMODEW& d) { d.dmDriverExtra = 100; }, false, kPicNotAllowed},
        {"other device, names compared", [](DEVMODEW& d) { d.dmDeviceName[0] = L'#'; }, true, kPicNotAllowed},
        {"other device, names not compared", [](DEVMODEW& d) { d.dmDeviceName[0] = L'#'; }, false, kPicOk},
        {"empty device name", [](DEVMODEW& d) { d.dmDeviceName[0] = 0; }, true, kPicOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> record = before;
        c.change(*reinterpret_cast<DEVMODEW*>(record.data()));
        const std::vector<BYTE> given = record;
        EXPECT_EQ(w->CheckDevMode(reinterpret_cast<DEVMODEW*>(record.data()), nullptr, c.compareNames), c.result);
        if (c.result != kPicOk) {
            EXPECT_EQ(w->SetDevModeW(reinterpret_cast<DEVMODEW*>(record.data()), c.compareNames), c.result);
            EXPECT_EQ(RecordOf(*w), before);
        }
        EXPECT_EQ(record, given) << "the caller's record is only read";
    }
    DEVMODEW wide{};
    DEVMODEA ansi{};
    EXPECT_EQ(w->CheckDevMode(&wide, &ansi, false), kPicNotAllowed);
    EXPECT_EQ(w->CheckDevMode(nullptr, nullptr, false), kPicNotAllowed);
    EXPECT_EQ(w->SetDevModeW(nullptr, false), kPicNotAllowed);
    EXPECT_EQ(w->SetDevModeA(nullptr, false), kPicNotAllowed);
    EXPECT_EQ(RecordOf(*w), before);
}

// ANSI records of odd sizes: a private part of another size is refused
// before anything changes, whatever dmSize says.
TEST(Wrapper, AnsiRecordsOfOddSizes) {
    auto w = Attached(kBase);
    const std::vector<BYTE> before = RecordOf(*w);
    const std::vector<BYTE> own = AnsiRecordOf(*w);
    for (WORD extra : {WORD(0), WORD(1), WORD(795), WORD(797), WORD(4000)}) {
        SCOPED_TRACE(extra);
        GuardedBuffer record(kAnsiPublic + extra, 0);
        std::memcpy(record.data(), own.data(), std::min<size_t>(record.size(), own.size()));
        reinterpret_cast<DEVMODEA*>(record.data())->dmDriverExtra = extra;
        EXPECT_EQ(w->SetDevModeA(reinterpret_cast<DEVMODEA*>(record.data()), false), kPicNotAllowed);
        EXPECT_EQ(RecordOf(*w), before);
    }
    // Each record as long as its header declares, ending at the page
    // without access: the private part follows at dmSize, and a shorter
    // public part leaves the other public fields as they were.
    const size_t privateBytes = own.size() - kAnsiPublic;
    for (WORD size : {WORD(40), WORD(124), WORD(157), WORD(220)}) {
        SCOPED_TRACE(size);
        GuardedBuffer record(size + privateBytes, 0);
        std::memcpy(record.data(), own.data(), std::min<size_t>(size, kAnsiPublic));
        std::memcpy(record.data() + size, own.data() + kAnsiPublic, privateBytes);
        reinterpret_cast<DEVMODEA*>(record.data())->dmSize = size;
        EXPECT_EQ(w->SetDevModeA(reinterpret_cast<DEVMODEA*>(record.data()), true), kPicOk);
        EXPECT_EQ(RecordOf(*w), before) << "the same settings, whatever the public part's length";
    }
    // A record shorter than its own header is refused.
    for (WORD size : {WORD(0), WORD(39)}) {
        SCOPED_TRACE(size);
        GuardedBuffer record(kAnsiRecord, 0);
        std::memcpy(record.data(), own.data(), own.size());
        reinterpret_cast<DEVMODEA*>(record.data())->dmSize = size;
        EXPECT_EQ(w->SetDevModeA(reinterpret_cast<DEVMODEA*>(record.data()), true), kPicNotAllowed);
        EXPECT_EQ(RecordOf(*w), before);
    }
}

// A record with other settings is merged through the settings model's
// validation into a fresh settings object.
TEST(Wrapper, SetDevModeMergesTheSettings) {
    auto w = Attached(kBase);
    std::vector<BYTE> record = RecordOf(*w);
    auto* d = reinterpret_cast<DEVMODEW*>(record.data());
    d->dmOrientation = DMORIENT_LANDSCAPE;
    d->dmCopies = 3;
    d->dmDefaultSource = 256;
    const std::vector<BYTE> given = record;
    ASSERT_EQ(w->SetDevModeW(d, true), kPicOk);
    EXPECT_EQ(record, given);
    int value = 0;
    EXPECT_EQ(w->GetItemValue(PIC_ITEM_ORIENTATION, &value, nullptr, false, false), kPicOk);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(w->GetItemValue(PIC_ITEM_COPIES, &value, nullptr, false, false), kPicOk);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(w->GetItemValue(PIC_ITEM_SOURCE, &value, nullptr, false, false), kPicOk);
    EXPECT_EQ(value, 256);
    EXPECT_EQ(FieldAt<short>(*w, 324), 2) << "the source index follows the source";
    // The merged record merged again stays as it is.
    const std::vector<BYTE> merged = RecordOf(*w);
    ASSERT_EQ(w->SetDevModeW(reinterpret_cast<const DEVMODEW*>(merged.data()), true), kPicOk);
    EXPECT_EQ(RecordOf(*w), merged);
    EXPECT_EQ(w->RevalidateDevMode(), kPicOk);
    EXPECT_EQ(RecordOf(*w), merged);
}

// A record given at attach is used as it is, in a buffer of at least the
// driver's record even when the caller's private part is shorter.
TEST(Wrapper, AttachWithRecords) {
    const HANDLE printer = HandleOf(PrinterOf(kBase));
    auto source = Attached(kBase);
    Apply(*source, {{PIC_ITEM_ORIENTATION, 2}});
    const std::vector<BYTE> wide = RecordOf(*source);
    CDataWrapperForPic w;
    ASSERT_EQ(w.Attach(reinterpret_cast<const DEVMODEW*>(wide.data()), nullptr, printer, false), kPicOk);
    EXPECT_EQ(RecordOf(w), wide);
    w.Detach();
    const std::vector<BYTE> ansi = AnsiRecordOf(*source);
    ASSERT_EQ(w.Attach(nullptr, reinterpret_cast<const DEVMODEA*>(ansi.data()), printer, false), kPicOk);
    EXPECT_EQ(RecordOf(w), wide);
    w.Detach();
    GuardedBuffer shortRecord(kPublicDevModeSize + 8, 0);
    std::memcpy(shortRecord.data(), wide.data(), kPublicDevModeSize);
    shortRecord.record()->dmDriverExtra = 8;
    ASSERT_EQ(w.Attach(shortRecord.record(), nullptr, printer, false), kPicOk);
    DWORD size = 0;
    EXPECT_EQ(w.GetDevModeW(nullptr, &size), kPicOk);
    EXPECT_EQ(size, kPublicDevModeSize + 8u);
}

// The model's defaults: the option bit of byte 460 survives the reset, and
// its registry-backed value is written as 0.
TEST(Wrapper, DefaultsKeepTheOptionBit) {
    const HANDLE printer = HandleOf(PrinterOf(kBase));
    auto w = Attached(kBase);
    EXPECT_EQ(PortValue(*w, kOptionBit128Value), 0u);
    ASSERT_EQ(w->ApplyOptionBit128(true), kPicOk);
    EXPECT_TRUE(w->Settings()->TestJobOptions(dmflags::job::kPreview));
    const DWORD one = 1;
    w->Settings()->RegWritePortValue(kOptionBit128Value, &one, sizeof one, 0);
    EXPECT_EQ(PortValue(*w, kOptionBit128Value), 1u);
    const std::vector<BYTE> marked = RecordOf(*w);

    CDataWrapperForPic again;
    ASSERT_EQ(again.Attach(reinterpret_cast<const DEVMODEW*>(marked.data()), nullptr, printer, true), kPicOk);
    EXPECT_TRUE(again.Settings()->TestJobOptions(dmflags::job::kPreview));
    EXPECT_EQ(PortValue(again, kOptionBit128Value), 0u) << "the per-printer option value is reset";
    ASSERT_EQ(again.ApplyOptionBit128(false), kPicOk);
    EXPECT_FALSE(again.Settings()->TestJobOptions(dmflags::job::kPreview));
}

TEST(Wrapper, ModelName) {
    auto w = Attached(kBase);
    std::wstring wide;
    std::string ansi;
    EXPECT_EQ(w->GetModelNameW(wide), kPicOk);
    EXPECT_EQ(wide, PrinterOf(kBase).substr(0, 32));
    EXPECT_EQ(w->GetModelNameA(ansi), kPicOk);
    EXPECT_EQ(ansi, NameOf(PrinterOf(kBase)).substr(0, 32));
}

// The settings id: bytes of the model key that the model's mask selects,
// ORed into the caller's value; it follows the model variant, not the
// item settings.
TEST(Wrapper, SettingsId) {
    auto w = Attached(kBase);
    int id = 0;
    ASSERT_EQ(w->GetSettingsId(&id), kPicOk);
    EXPECT_EQ(id, 0x1A05);
    id = static_cast<int>(0xFF000000);
    ASSERT_EQ(w->GetSettingsId(&id), kPicOk);
    EXPECT_EQ(static_cast<unsigned>(id), 0xFF001A05u);
    EXPECT_EQ(w->GetSettingsId(nullptr), kPicNotAllowed);

    Apply(*w, {{PIC_ITEM_SOURCE, 256}, {PIC_ITEM_COLOR, 2}, {PIC_ITEM_COPIES, 7}});
    ASSERT_EQ(w->SetDevModeW(reinterpret_cast<DEVMODEW*>(RecordOf(*w).data()), true), kPicOk);
    id = 0;
    ASSERT_EQ(w->GetSettingsId(&id), kPicOk);
    EXPECT_EQ(id, 0x1A05);

    auto plus = Attached(kPlus);
    id = 0;
    ASSERT_EQ(plus->GetSettingsId(&id), kPicOk);
    EXPECT_EQ(id, 0x2B05);
}
