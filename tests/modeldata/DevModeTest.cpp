/*
 * Checks CDevMode, an accessor object laid over a 1016-byte printer settings record, by comparing
 * what its methods read and write with the raw bytes at literal offsets. The tables pair accessors
 * with the offset and size they should touch, and the loops run one table row at a time on a
 * freshly filled record. A typical check takes a snapshot, calls one setter, then compares both
 * the stored value and the list of changed offsets, so a stray write fails as well as a wrong
 * value. Later tests cover records allocated by the object itself, saving and restoring a record,
 * and deciding whether a record belongs to a given model.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "modeldata/DevMode.h"

namespace {

// A 1016-byte record with guard bytes on both sides, and an accessor
// object over it.
class Record : public testing::Test {
protected:
    // A multiple of 8, so the record behind the guard keeps the 8-byte alignment of the storage.
    static constexpr size_t kGuard = 64;
    // Differs from the fill values the tests use (0, 0x11, 0x41, 0x5A, 0xFF), so a fill that runs
    // over the edge shows up in the guards.
    static constexpr BYTE kGuardByte = 0xA5;

    // Bytes() only computes an address, so handing it to dm is fine before the storage has been
    // filled.
    Record() : dm(reinterpret_cast<DEVMODEW*>(Bytes())) {
        // The guard value goes over the whole storage first, then the record is zeroed inside it.
        // In the other order the record would start as guard bytes, and tests that count on a zero
        // record would fail.
        std::memset(storage, kGuardByte, sizeof storage);
        Fill(0);
    }

    BYTE* Bytes() { return storage + kGuard; }
    void Fill(BYTE value) { std::memset(Bytes(), value, kDevModeSize); }

    // Little-endian value of width bytes at offset.
    unsigned long long Raw(size_t offset, size_t width) {
        unsigned long long v = 0;
        // The cast comes before the shift because a BYTE would otherwise be promoted to int, which
        // cannot take shifts of 32 or more. Bytes 34 12 with width 2 give 0x1234.
        for (size_t i = 0; i < width; ++i) v |= static_cast<unsigned long long>(Bytes()[offset + i]) << (8 * i);
        return v;
    }
    // The reverse of Raw: bits of v above the width are dropped, and neighbouring bytes stay as
    // they are.
    void PutRaw(size_t offset, size_t width, unsigned long long v) {
        for (size_t i = 0; i < width; ++i) Bytes()[offset + i] = static_cast<BYTE>(v >> (8 * i));
    }

    // The upper guard starts at 64 + 1016 = 1080 in the storage; both guards are walked in one
    // loop.
    bool GuardsIntact() {
        for (size_t i = 0; i < kGuard; ++i)
            if (storage[i] != kGuardByte || storage[kGuard + kDevModeSize + i] != kGuardByte) return false;
        return true;
    }

    // Offsets of record bytes that differ from before.
    std::vector<size_t> Changed(const std::vector<BYTE>& before) {
        // A byte rewritten with the value it already had is not listed. Tests that expect a full
        // span must therefore write bytes that differ from the fill.
        std::vector<size_t> out;
        for (size_t i = 0; i < kDevModeSize; ++i)
            if (Bytes()[i] != before[i]) out.push_back(i);
        return out;
    }
    std::vector<BYTE> Snapshot() { return std::vector<BYTE>(Bytes(), Bytes() + kDevModeSize); }

    // Accessors may read 2-byte and 4-byte values straight from the record, so its start has to be
    // aligned; a plain BYTE array would not promise that.
    alignas(8) BYTE storage[kGuard + kDevModeSize + kGuard];
    CDevMode dm;
};

// Offsets ascend, as they do in Changed(), so the two vectors can be compared directly.
std::vector<size_t> Span(size_t offset, size_t width) {
    std::vector<size_t> out;
    for (size_t i = 0; i < width; ++i) out.push_back(offset + i);
    return out;
}

// Widens a raw value the way a getter should. For signed fields the XOR and subtraction copy the
// top bit upwards: 0xD3C4 with width 2 has top 0x8000, becomes 0x53C4, and minus 0x8000 gives
// -11324. The raw value must have no bits above its width.
long long Extend(unsigned long long raw, size_t width, bool isSigned) {
    if (!isSigned || width >= 8) return static_cast<long long>(raw);
    const unsigned long long top = 1ull << (8 * width - 1);
    return static_cast<long long>((raw ^ top) - top);
}

// Every scalar field with its byte offset, width and how its getter widens
// (the 16-bit public fields sign-extend, but for five).
struct ScalarField {
    const char* name;
    size_t offset;
    size_t width;
    bool isSigned;
    // The result is long long so that an unsigned 32-bit field stays positive while a signed one
    // comes out negative; a getter with the wrong signedness then gives a different number.
    std::function<long long(const CDevMode&)> get;
    std::function<void(CDevMode&, long long)> set;  // empty: no setter, or one with rules
};

// Builds one table row from a name: the getter and setter are found by pasting Get and Set before
// it. The setter's argument is first cast to the getter's return type, which cuts a wide test
// value down.
#define FIELD(n, off, w, s) \
    {#n, off, w, s, [](const CDevMode& d) -> long long { return d.Get##n(); }, [](CDevMode& d, long long v) { d.Set##n(static_cast<decltype(d.Get##n())>(v)); }}
// A row with an empty set function, for which the scalar test skips the writing half.
#define GETTER(n, off, w, s) {#n, off, w, s, [](const CDevMode& d) -> long long { return d.Get##n(); }, nullptr}
constexpr bool S = true, U = false;

// Offsets and widths are written out as numbers instead of taken from the structure, so a change
// of layout there makes the test fail. ProfileIntent1 and ProfileIntent1Alt share offset 736 on
// purpose: both names must reach the same four bytes.
const ScalarField kScalarFields[] = {
    FIELD(SpecVersion, 64, 2, U), FIELD(DriverVersion, 66, 2, U), FIELD(Size, 68, 2, U),
    FIELD(DriverExtra, 70, 2, U), FIELD(Fields, 72, 4, U), GETTER(Orientation, 76, 2, S),
    FIELD(PaperSize, 78, 2, S), FIELD(PaperLength, 80, 2, S), FIELD(PaperWidth, 82, 2, S),
    FIELD(Scale, 84, 2, S), GETTER(Copies, 86, 2, S), FIELD(DefaultSource, 88, 2, S),
    FIELD(PrintQuality, 90, 2, S), GETTER(Color, 92, 2, S), GETTER(Duplex, 94, 2, S),
    FIELD(YResolution, 96, 2, S), FIELD(TTOption, 98, 2, S), GETTER(Collate, 100, 2, S),
    FIELD(LogPixels, 166, 2, U), FIELD(BitsPerPel, 168, 4, U), FIELD(PelsWidth, 172, 4, U),
    FIELD(PelsHeight, 176, 4, U), FIELD(Nup, 180, 4, U), FIELD(DisplayFrequency, 184, 4, U),
    FIELD(ICMMethod, 188, 4, U), FIELD(ICMIntent, 192, 4, U), FIELD(MediaType, 196, 4, U),
    FIELD(DitherType, 200, 4, U),
    FIELD(PrivateVersion, 220, 2, U), FIELD(ResourceLanguage, 222, 2, U), FIELD(CommWord, 292, 4, U),
    FIELD(ItemChoice, 320, 2, U), FIELD(PaperIndex, 322, 2, S), FIELD(SourceTableIndex, 324, 2, S),
    FIELD(QualityCode, 326, 2, U), FIELD(ItemId, 328, 2, S), GETTER(QualityLevel, 330, 2, S),
    GETTER(Unknown332, 332, 2, S), FIELD(PrintModeId, 334, 2, S), FIELD(MediaId, 336, 4, S),
    FIELD(ColorModeWord, 340, 2, S), FIELD(PrintModeOption, 342, 2, U), FIELD(ColorAdjustMethod, 344, 2, U),
    FIELD(CorrectionMethod, 346, 2, U), GETTER(ItemOption, 348, 2, U), FIELD(Gamma, 350, 2, U),
    FIELD(OptionWord9, 352, 4, S), FIELD(OptionWord10, 356, 4, S), FIELD(ImageCorrection, 360, 4, S),
    FIELD(SpecialMode, 364, 4, S), FIELD(SpecialWord, 368, 2, U), FIELD(ExtraItemFlags, 370, 2, U),
    FIELD(ColorAdjust0, 372, 2, S), FIELD(ColorAdjust1, 374, 2, S), FIELD(ColorAdjust2, 376, 2, S),
    FIELD(ColorAdjust3, 378, 2, S), FIELD(ColorAdjust4, 380, 2, S), FIELD(ColorAdjust5, 382, 2, S),
    FIELD(ColorAdjustExtra, 384, 2, S), FIELD(ColorAdjust9, 386, 2, S), FIELD(ColorAdjust10, 388, 2, S),
    FIELD(ColorAdjust6, 390, 2, S), FIELD(ColorAdjust7, 392, 2, S), FIELD(ColorAdjust8, 394, 2, S),
    FIELD(ColorAdjust11, 396, 2, S), FIELD(MediaAdjustA, 408, 1, S), FIELD(MediaAdjustC, 409, 1, S),
    FIELD(UnknownOption410, 410, 1, U), FIELD(MediaOptionForSource, 411, 1, U), FIELD(MediaAdjustE, 412, 1, U),
    FIELD(MediaAdjustF, 413, 1, U), FIELD(MediaAdjustB, 414, 1, U), FIELD(MediaAdjustDone, 415, 1, U),
    FIELD(MediaOptionForRender, 416, 1, U), FIELD(MediaAdjustH, 417, 1, U), FIELD(RecordKeptOption, 418, 1, U),
    FIELD(SourceMask, 424, 4, U), FIELD(InkOptions, 428, 4, U), FIELD(CompanionFlags, 432, 4, U),
    FIELD(ItemFlags, 436, 4, U), FIELD(SettingsMode, 452, 2, S), FIELD(OptionFlags, 456, 4, U),
    FIELD(JobOptions, 460, 4, U), FIELD(JobStatus, 464, 4, U), FIELD(OptionWord, 468, 4, U),
    FIELD(SourceOptions, 472, 4, U), FIELD(MarginChoice, 476, 2, U), FIELD(SourceWord, 478, 2, U),
    FIELD(ProfileIntent1, 736, 4, S), FIELD(ProfileIntent1Alt, 736, 4, S), FIELD(ProfileIntent2, 740, 4, S),
    FIELD(ProfileIntent3, 744, 4, S), FIELD(ColorManagementFlags, 748, 4, U), FIELD(ColorManagementMode, 752, 4, S),
    FIELD(DuplexMedia, 760, 2, U), FIELD(RollIndex, 762, 2, S), GETTER(FreeWidth, 768, 4, S),
    GETTER(FreeLength, 772, 4, S), FIELD(Unit, 776, 2, U), FIELD(OutputPaper, 778, 2, U),
    FIELD(MarginDifference, 780, 4, S), FIELD(ImageWidth, 792, 4, S), FIELD(ImageHeight, 796, 4, S),
    FIELD(OutputPageWidth, 808, 4, S), FIELD(OutputPageHeight, 812, 4, S), FIELD(DocumentPageWidth, 848, 4, S),
    FIELD(DocumentPageHeight, 852, 4, S), FIELD(MultiPageWord, 872, 2, S), FIELD(PageOrderWord, 874, 2, U),
    FIELD(MultiPageAux, 876, 4, S), FIELD(PosterFlags, 880, 4, U), FIELD(PrintOptions, 884, 4, U),
    FIELD(LayoutFlags, 888, 4, U), FIELD(ScalePercent, 892, 2, U), FIELD(DuplexFlags, 896, 4, U),
    FIELD(BindingEdgeWord, 900, 2, U), FIELD(BindingMargin, 902, 2, U), FIELD(WatermarkIndex, 904, 2, S),
    FIELD(WatermarkPosition, 906, 2, S), FIELD(WatermarkStyleWord, 908, 4, U), FIELD(WatermarkSize, 932, 2, S),
    FIELD(WatermarkDensity, 934, 2, S), FIELD(WatermarkAspect, 936, 2, S), FIELD(SessionFlags, 944, 4, U),
    FIELD(EndVersion, 1014, 2, U),
    {"WatermarkColor", 928, 4, U,
     [](const CDevMode& d) -> long long {
         DWORD colour = 0;
         // This getter delivers through a pointer and must also return that pointer. If it does
         // not, -1 is reported, which no unsigned 32-bit value can equal, so the comparison fails.
         return d.GetWatermarkColor(&colour) == &colour ? colour : -1;
     },
     [](CDevMode& d, long long v) { d.SetWatermarkColor(v); }},
};
#undef FIELD
#undef GETTER

// The top bit of every width is set, so a wrong widening shows.
constexpr unsigned long long kPattern = 0xF1E2D3C4ull;

// First plants raw bytes and reads them through the getter, then clears the record and writes
// through the setter. The two halves are checked apart, so matching mistakes in a getter and its
// setter cannot cancel out.
TEST_F(Record, EveryScalarFieldSitsAtItsByteWithItsWidth) {
    for (const auto& f : kScalarFields) {
        SCOPED_TRACE(f.name);
        // Keeps the low bytes of the pattern: 0xC4 for width 1, 0xD3C4 for width 2, all of it for
        // width 4. A width of 8 would shift by 64, which is undefined, so rows need narrower
        // fields.
        const unsigned long long raw = kPattern & ((1ull << (8 * f.width)) - 1);
        Fill(0);
        PutRaw(f.offset, f.width, raw);
        EXPECT_EQ(f.get(dm), Extend(raw, f.width, f.isSigned));
        if (!f.set) continue;
        Fill(0);
        auto before = Snapshot();
        // The uncut pattern goes in, so a narrow field also shows that the surplus high bits are
        // dropped.
        f.set(dm, static_cast<long long>(kPattern));
        EXPECT_EQ(Raw(f.offset, f.width), raw);
        // No byte of the pattern is zero, so after clearing the record every byte of the field has
        // to appear as changed.
        EXPECT_EQ(Changed(before), Span(f.offset, f.width)) << "wrote outside its field";
    }
}

struct RuleCase {
    const char* name;
    // Setters are called with a full int, so values beyond 16 bits reach their range checks uncut.
    void (CDevMode::*set)(int);
    size_t offset;
    int before;
    int value;
    int stored;
};

TEST_F(Record, PublicSettersKeepTheirRules) {
    // Copies are clamped to 1..9999, orientation, color and collate keep the old value when given
    // a bad one, and duplex falls back to 1. The large values catch a cut to 16 bits before the
    // check: 70000 would become 4464 and 65537 would become 1, both of which would look valid.
    const RuleCase cases[] = {
        {"copies 0", &CDevMode::SetCopies, 86, 5, 0, 1},
        {"copies -5", &CDevMode::SetCopies, 86, 5, -5, 1},
        {"copies 1", &CDevMode::SetCopies, 86, 5, 1, 1},
        {"copies 9999", &CDevMode::SetCopies, 86, 5, 9999, 9999},
        {"copies 10000", &CDevMode::SetCopies, 86, 5, 10000, 9999},
        {"copies 32767", &CDevMode::SetCopies, 86, 5, 32767, 9999},
        {"copies 70000", &CDevMode::SetCopies, 86, 5, 70000, 9999},
        {"orientation 1", &CDevMode::SetOrientation, 76, 2, 1, 1},
        {"orientation 2", &CDevMode::SetOrientation, 76, 1, 2, 2},
        {"orientation 3", &CDevMode::SetOrientation, 76, 2, 3, 2},
        {"orientation 0", &CDevMode::SetOrientation, 76, 1, 0, 1},
        {"orientation 65537", &CDevMode::SetOrientation, 76, 2, 65537, 2},
        {"color 1", &CDevMode::SetColor, 92, 2, 1, 1},
        {"color 2", &CDevMode::SetColor, 92, 1, 2, 2},
        {"color 0", &CDevMode::SetColor, 92, 2, 0, 2},
        {"color 3", &CDevMode::SetColor, 92, 1, 3, 1},
        {"collate 0", &CDevMode::SetCollate, 100, 1, 0, 0},
        {"collate 1", &CDevMode::SetCollate, 100, 0, 1, 1},
        {"collate 2", &CDevMode::SetCollate, 100, 1, 2, 1},
        {"collate -1", &CDevMode::SetCollate, 100, 0, -1, 0},
        {"duplex 2", &CDevMode::SetDuplex, 94, 1, 2, 2},
        {"duplex 3", &CDevMode::SetDuplex, 94, 1, 3, 3},
        {"duplex 7", &CDevMode::SetDuplex, 94, 3, 7, 1},
        {"duplex 0", &CDevMode::SetDuplex, 94, 3, 0, 1},
        {"duplex -2", &CDevMode::SetDuplex, 94, 2, -2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fill(0);
        // The starting value tells a refused write from an accepted one: orientation 3 over 2 must
        // leave 2, while duplex 7 over 3 must end as 1.
        PutRaw(c.offset, 2, static_cast<unsigned>(c.before));
        auto before = Snapshot();
        (dm.*c.set)(c.value);
        EXPECT_EQ(Raw(c.offset, 2), static_cast<unsigned>(c.stored));
        // The span is a limit here, not an exact match, because a refused value changes nothing
        // and a small one may change just the low byte.
        for (size_t i : Changed(before)) EXPECT_TRUE(i == c.offset || i == c.offset + 1) << i;
    }
}

// Getters that a derived class answers differently.
class FixedAnswers : public CDevMode {
public:
    using CDevMode::CDevMode;
    // These answers ignore the record, so a setter that consults the getter behaves differently
    // from one that looks at the stored bytes.
    int GetItemChoice() const override { return 7; }
    int GetQualityCode() const override { return 7; }
    DWORD GetSessionFlags() const override { return 7; }
    DWORD GetDuplexFlags() const override { return 7; }
};

TEST_F(Record, ChangeOnlySettersAskTheVirtualGetter) {
    FixedAnswers fixed(reinterpret_cast<DEVMODEW*>(Bytes()));
    // The getter already answers 7, so setting 7 counts as no change and the zero bytes stay,
    // although the record does not hold 7.
    fixed.SetItemChoice(7);
    fixed.SetQualityCode(7);
    fixed.SetSessionFlags(7);
    EXPECT_EQ(Raw(320, 2), 0u);
    EXPECT_EQ(Raw(326, 2), 0u);
    EXPECT_EQ(Raw(944, 4), 0u);
    // Byte 896 is compared with what is stored.
    fixed.SetDuplexFlags(7);
    // The overridden getter says 7 here too, yet the value is written, because the stored value
    // was 0.
    EXPECT_EQ(Raw(896, 4), 7u);
    // 9 differs from the getter's 7, so now the write has to happen.
    fixed.SetItemChoice(9);
    fixed.SetQualityCode(9);
    fixed.SetSessionFlags(9);
    EXPECT_EQ(Raw(320, 2), 9u);
    EXPECT_EQ(Raw(326, 2), 9u);
    EXPECT_EQ(Raw(944, 4), 9u);
}

TEST_F(Record, ResolutionAndFreeSizeKeepWhatIsNotGiven) {
    PutRaw(784, 4, 360);
    PutRaw(788, 4, 360);
    // A zero means that this direction is not given: the horizontal 360 stays and only the second
    // value is stored.
    dm.SetResolution(0, 600);
    EXPECT_EQ(Raw(784, 4), 360u);
    EXPECT_EQ(Raw(788, 4), 600u);
    dm.SetResolution(720, 0);
    EXPECT_EQ(Raw(784, 4), 720u);
    EXPECT_EQ(Raw(788, 4), 600u);
    // Zero alone is treated as missing; negative values are stored as they are and come back with
    // their sign.
    dm.SetResolution(-1, -2);
    EXPECT_EQ(Raw(784, 4), 0xFFFFFFFFu);
    EXPECT_EQ(Raw(788, 4), 0xFFFFFFFEu);
    int pair[2];
    dm.GetResolution(pair);
    EXPECT_EQ(pair[0], -1);
    EXPECT_EQ(pair[1], -2);

    PutRaw(768, 4, 2100);
    PutRaw(772, 4, 2970);
    // One bad half rejects the whole pair. For {100, 0} the width must still read 2100, so the
    // good 100 may not be stored before the length has been checked.
    for (auto bad : {std::pair{0, 100}, std::pair{100, 0}, std::pair{-5, 100}, std::pair{100, -5}}) {
        const int values[2] = {bad.first, bad.second};
        dm.SetFreeSize(values);
    }
    // The single setters refuse zero and negative values as well, unlike the resolution setter
    // above.
    dm.SetFreeWidth(0);
    dm.SetFreeLength(-1);
    EXPECT_EQ(Raw(768, 4), 2100u);
    EXPECT_EQ(Raw(772, 4), 2970u);
    const int size[2] = {1000, 1500};
    dm.SetFreeSize(size);
    EXPECT_EQ(Raw(768, 4), 1000u);
    EXPECT_EQ(Raw(772, 4), 1500u);
    // 1 is the smallest size that gets through, which pins the limit to greater than zero.
    dm.SetFreeWidth(1);
    dm.SetFreeLength(2);
    dm.GetFreeSize(pair);
    EXPECT_EQ(pair[0], 1);
    EXPECT_EQ(pair[1], 2);
}

// The words with types of their own take the same bits through their type.
template <class>
struct BitsOf;
// Picks the argument type out of a method pointer. The primary template has no body, so a method
// with another signature fails to compile instead of being called with the wrong type.
template <class Bits>
struct BitsOf<void (CDevMode::*)(Bits, int)> {
    using Type = Bits;
};
// The method is a template argument, so every instance is an ordinary function with one common
// signature, whatever type its word uses. That lets words of different types share one table.
template <auto Change>
void ChangeBits(CDevMode& d, DWORD bits, int on) {
    (d.*Change)(static_cast<typename BitsOf<decltype(Change)>::Type>(bits), on);
}
// The same for the test methods, which are const, take no on argument and return int.
template <class Bits>
struct BitsOf<int (CDevMode::*)(Bits) const> {
    using Type = Bits;
};
template <auto Test>
int TestBits(const CDevMode& d, DWORD bits) {
    return (d.*Test)(static_cast<typename BitsOf<decltype(Test)>::Type>(bits));
}

struct FlagWord {
    size_t offset;
    size_t width;
    void (*set)(CDevMode&, DWORD, int);
    int (*test)(const CDevMode&, DWORD);
    // Tells how on = 2 is treated: when true it clears the bits, when false it sets them like 1.
    bool onlyOneSets;
};
// Expands to two initialisers separated by a comma, filling set and test in that order.
#define WORD_BITS(change, test) &ChangeBits<&CDevMode::change>, &TestBits<&CDevMode::test>

TEST_F(Record, FlagSettersAndTests) {
    const FlagWord words[] = {
        {288, 4, WORD_BITS(ChangeSourceState, TestSourceState), false},
        {292, 4, WORD_BITS(ChangeCommWord, TestCommWord), false},
        {368, 2, WORD_BITS(ChangeSpecialWord, TestSpecialWord), false},
        {370, 2, WORD_BITS(ChangeExtraItemFlags, TestExtraItemFlags), false},
        {428, 4, WORD_BITS(ChangeInkOptions, TestInkOptions), false},
        {432, 4, WORD_BITS(ChangeCompanionFlags, TestCompanionFlags), false},
        {436, 4, WORD_BITS(ChangeItemFlags, TestItemFlags), false},
        {456, 4, WORD_BITS(ChangeOptionFlags, TestOptionFlags), false},
        {460, 4, WORD_BITS(ChangeJobOptions, TestJobOptions), false},
        {464, 4, WORD_BITS(ChangeJobStatus, TestJobStatus), false},
        {468, 4, WORD_BITS(ChangeOptionWord, TestOptionWord), false},
        {472, 4, WORD_BITS(ChangeSourceOptions, TestSourceOptions), false},
        {748, 4, WORD_BITS(ChangeColorManagementFlags, TestColorManagementFlags), false},
        {880, 4, WORD_BITS(ChangePosterFlags, TestPosterFlags), true},
        {884, 4, WORD_BITS(ChangePrintOptions, TestPrintOptions), false},
        {888, 4, WORD_BITS(ChangeLayoutFlags, TestLayoutFlags), true},
        {896, 4, WORD_BITS(ChangeDuplexFlags, TestDuplexFlags), false},
        {908, 4, WORD_BITS(ChangeWatermarkStyleWord, TestWatermarkStyleWord), false},
        {944, 4, WORD_BITS(ChangeSessionFlags, TestSessionFlags), true},
    };
    for (const auto& w : words) {
        SCOPED_TRACE(w.offset);
        Fill(0);
        auto before = Snapshot();
        w.set(dm, 0x0102, 1);
        EXPECT_EQ(Raw(w.offset, w.width), 0x0102u);
        // The word holds 0x0102, and 0x0003 shares just bit 0x0002 with it. One common bit is
        // enough, and the answer must be exactly 1.
        EXPECT_EQ(w.test(dm, 0x0003), 1) << "any of the bits";
        EXPECT_EQ(w.test(dm, 0x0004), 0);
        // Where any nonzero value sets, 0x0102 becomes 0x0106. Where only 1 sets, bit 0x0004 was
        // not there to clear, so the word stays 0x0102.
        w.set(dm, 0x0004, 2);
        EXPECT_EQ(Raw(w.offset, w.width), w.onlyOneSets ? 0x0102u : 0x0106u) << "on = 2";
        // This bit is already set, so here clearing can be told from ignoring the call, which the
        // step before cannot do.
        w.set(dm, 0x0100, 2);
        EXPECT_EQ(Raw(w.offset, w.width) & 0x0100, w.onlyOneSets ? 0u : 0x0100u) << "on = 2 clears";
        w.set(dm, 0x0102, 0);
        EXPECT_EQ(Raw(w.offset, w.width) & 0x0102, 0u);
        // A 16-bit word takes only the low bits and spills into nothing.
        w.set(dm, 0xFFFFFFFF, 1);
        EXPECT_EQ(Raw(w.offset, w.width), w.width == 4 ? 0xFFFFFFFFu : 0xFFFFu);
        std::vector<size_t> expected = Span(w.offset, w.width);
        // All bits include the preview bit of the job options, which also writes the marker at
        // 964. The expected list needs all four marker bytes to change from zero, so a marker
        // value containing a zero byte would fail here.
        if (w.offset == 460) expected = {460, 461, 462, 463, 964, 965, 966, 967};
        EXPECT_EQ(Changed(before), expected);
    }
    Fill(0);
    // This word is checked through its test method alone, with the bits planted directly: 0x30
    // shares a bit with 0x10 and none with 0x0F.
    PutRaw(424, 4, 0x30);
    EXPECT_EQ(dm.TestSourceMask(0x10), 1);
    EXPECT_EQ(dm.TestSourceMask(0x0F), 0);
}
#undef WORD_BITS

TEST_F(Record, PreviewNeedsTheMarker) {
    using dmflags::JobOptionWord;
    constexpr JobOptionWord kPreview = dmflags::job::kPreview;
    EXPECT_EQ(dm.TestJobOptions(kPreview), 0) << "fresh record";
    // The plain setter stores the word without touching the marker; turning preview on takes
    // ChangeJobOptions.
    dm.SetJobOptions(kPreview);
    EXPECT_EQ(dm.TestJobOptions(kPreview), 0) << "the bit alone";
    dm.ChangeJobOptions(kPreview, 1);
    EXPECT_EQ(dm.TestJobOptions(kPreview), 1);
    EXPECT_EQ(Raw(964, 4), kPreviewMarker);
    // With the preview bit asked for, only the marker counts.
    dm.SetJobOptions(JobOptionWord{});
    // The word is now zero, but the marker from the change above still stands, so the answer is 1
    // although neither bit of 0x81 is stored.
    EXPECT_EQ(dm.TestJobOptions(JobOptionWord{0x81}), 1);
    // Switching preview off works when its bit comes together with others, and it leaves 1 in the
    // marker, not 0.
    dm.ChangeJobOptions(kPreview | JobOptionWord{0x10}, 0);
    EXPECT_EQ(dm.TestJobOptions(kPreview), 0);
    EXPECT_EQ(Raw(964, 4), 1u);
    // Both bits are stored but the marker is off. Asking with the preview bit included gives 0,
    // while asking for 0x01 alone looks at the word and gives 1.
    dm.SetJobOptions(JobOptionWord{0x81});
    EXPECT_EQ(dm.TestJobOptions(JobOptionWord{0x81}), 0);
    EXPECT_EQ(dm.TestJobOptions(JobOptionWord{0x01}), 1);
    // Other bits leave the marker alone.
    dm.ChangeJobOptions(dmflags::job::kProgressMonitor, 1);
    EXPECT_EQ(Raw(964, 4), 1u);
    // 0 is what a fresh record holds and 1 is what switching off leaves, so a marker equal to
    // either would make preview look switched on.
    EXPECT_NE(kPreviewMarker, 0u);
    EXPECT_NE(kPreviewMarker, 1u);
}

struct TextField {
    const char* name;
    size_t offset;
    // Counts characters with the terminator included, so the longest text that fits is one
    // shorter.
    size_t chars;
    void (CDevMode::*set)(const WCHAR*);
    // Null where the table has no pointer getter to compare, as for the device name.
    WCHAR* (CDevMode::*pointer)() const;
};

TEST_F(Record, TextFieldsAreCutAndTerminated) {
    // Several rows share an offset: two setters write the device name, and two pointer getters
    // return the profile at 640.
    const TextField fields[] = {
        {"DeviceName", 0, 32, &CDevMode::SetDeviceName, nullptr},
        {"PutDeviceName", 0, 32, &CDevMode::PutDeviceName, nullptr},
        {"FormName", 102, 32, &CDevMode::SetFormName, &CDevMode::GetFormNamePtr},
        {"ModelName", 224, 32, &CDevMode::SetModelName, &CDevMode::GetModelNamePtr},
        {"Profile544", 544, 16, &CDevMode::SetSourceProfile1, &CDevMode::GetSourceProfile1Ptr},
        {"Profile576", 576, 16, &CDevMode::SetSourceProfile2, &CDevMode::GetSourceProfile2Ptr},
        {"Profile608", 608, 16, &CDevMode::SetSourceProfile3, &CDevMode::GetSourceProfile3Ptr},
        {"Profile640", 640, 16, &CDevMode::SetPrinterProfile1, &CDevMode::GetPrinterProfile1Ptr},
        {"Profile640Alt", 640, 16, &CDevMode::SetPrinterProfile1, &CDevMode::GetPrinterProfile1PtrAlt},
        {"Profile672", 672, 16, &CDevMode::SetPrinterProfile2, &CDevMode::GetPrinterProfile2Ptr},
        {"Profile704", 704, 16, &CDevMode::SetPrinterProfile3, &CDevMode::GetPrinterProfile3Ptr},
    };
    // Longer than both field sizes, 32 and 16, so every row has to cut it.
    const std::wstring longText(40, L'x');
    for (const auto& f : fields) {
        SCOPED_TRACE(f.name);
        // The bytes of an x are 78 00, and neither equals 0x5A, so each written byte, the
        // terminator included, shows as changed.
        Fill(0x5A);
        auto before = Snapshot();
        (dm.*f.set)(longText.c_str());
        const WCHAR* field = reinterpret_cast<const WCHAR*>(Bytes() + f.offset);
        if (f.pointer) {
            EXPECT_EQ((dm.*f.pointer)(), field);
        }
        EXPECT_EQ(std::wstring(field), longText.substr(0, f.chars - 1));
        // The whole field has to be written and nothing after it: for 32 characters that is 31
        // letters and a terminator, 64 bytes.
        EXPECT_EQ(Changed(before), Span(f.offset, f.chars * 2));
        (dm.*f.set)(L"ab");
        EXPECT_EQ(std::wstring(field), L"ab");
    }
}

TEST_F(Record, NameGettersReadNoFurtherThanTheField) {
    Fill(0x41);  // 'A' everywhere: no terminator anywhere in the record
    // Larger than the 32-character field, so the size passed in does not stop a getter that reads
    // too far.
    WCHAR buffer[80];
    for (auto get : {&CDevMode::GetDeviceName, &CDevMode::GetFormName}) {
        std::wmemset(buffer, L'#', 80);
        (dm.*get)(buffer, 80);
        // All 32 characters come back with a terminator added in the buffer, because the field has
        // none of its own.
        EXPECT_EQ(std::wcslen(buffer), 32u);
        (dm.*get)(buffer, 10);
        // The size includes the terminator, so 10 leaves room for 9 characters.
        EXPECT_EQ(std::wcslen(buffer), 9u);
    }
    dm.SetFormName(L"Letter");
    dm.GetFormName(buffer, 80);
    EXPECT_STREQ(buffer, L"Letter");
}

struct BlockField {
    const char* name;
    size_t offset;
    size_t size;
    // Left empty for blocks that are checked for writing alone; the loop then skips the read half.
    std::function<void(CDevMode&, void*)> get;
    std::function<void(CDevMode&, const void*)> set;
};

TEST_F(Record, BlocksCopyExactlyTheirBytes) {
#define BLOCK(n, off, size) \
    {#n, off, size, [](CDevMode& d, void* b) { d.Get##n(b); }, [](CDevMode& d, const void* b) { d.Set##n(b); }}
// Pairs are two ints, 8 bytes; the casts let them share the table with the untyped blocks.
#define PAIR(n, off)                                                                           \
    {#n, off, 8, [](CDevMode& d, void* b) { d.Get##n(static_cast<int*>(b)); },                   \
     [](CDevMode& d, const void* b) { d.Set##n(static_cast<const int*>(b)); }}
    const BlockField blocks[] = {
        BLOCK(SettingsBlock, 328, 128), BLOCK(ColorManagementBlock, 480, 280), BLOCK(OutputMargins, 816, 16),
        BLOCK(BindingAdditions, 832, 16),  BLOCK(DocumentMargins, 856, 16),  BLOCK(WatermarkBlock, 904, 40),
        BLOCK(WatermarkRect, 912, 16),  PAIR(EffectiveResolution, 800),        PAIR(OutputPageSize, 808),
        PAIR(DocumentPageSize, 848),
        {"PrinterProfile1Block", 640, 32, nullptr, [](CDevMode& d, const void* b) { d.SetPrinterProfile1Block(b); }},
        {"PublicDevMode", 0, 220, nullptr, [](CDevMode& d, const void* b) { d.SetPublicDevMode(b); }},
        {"WholeDevMode", 0, 1016, nullptr, [](CDevMode& d, const void* b) { d.SetWholeDevMode(b); }},
    };
#undef BLOCK
#undef PAIR
    // Longer than the 1016-byte record, so the largest block can be copied and one byte after it
    // is still there to inspect.
    BYTE source[1100], dest[1100];
    // Neighbouring values differ by 13 modulo 255 (8, 21, 34 and so on), so a copy shifted by one
    // byte fails the comparison. Having no zeros lets every copied byte count as changed from the
    // cleared record.
    for (size_t i = 0; i < sizeof source; ++i) source[i] = static_cast<BYTE>((i * 13 + 7) % 255 + 1);  // never 0
    for (const auto& b : blocks) {
        SCOPED_TRACE(b.name);
        Fill(0);
        auto before = Snapshot();
        b.set(dm, source);
        EXPECT_EQ(std::memcmp(Bytes() + b.offset, source, b.size), 0);
        // The block itself has just been compared, so a count equal to its size means nothing
        // outside it changed.
        EXPECT_EQ(Changed(before).size(), b.size);
        EXPECT_TRUE(GuardsIntact());
        if (!b.get) continue;
        std::memset(dest, 0xEE, sizeof dest);
        b.get(dm, dest);
        EXPECT_EQ(std::memcmp(dest, source, b.size), 0);
        // The byte right after the block must still hold the fill; a getter that copies too much
        // overwrites it.
        EXPECT_EQ(dest[b.size], 0xEE);
    }

    Fill(0);
    dm.SetSettingsBlock(source);
    dm.SetWatermarkBlock(source + 200);
    EXPECT_EQ(dm.IsSettingsBlockEqual(source), 1);
    EXPECT_EQ(dm.IsWatermarkBlockEqual(source + 200), 1);
    // Flips one bit in the last byte of each block, offsets 455 and 943. A comparison that stops
    // one byte early would still call them equal.
    Bytes()[328 + 127] ^= 1;
    Bytes()[904 + 39] ^= 1;
    EXPECT_EQ(dm.IsSettingsBlockEqual(source), 0);
    EXPECT_EQ(dm.IsWatermarkBlockEqual(source + 200), 0);
}

TEST_F(Record, ModelKeyNeedsExactlySixteenBytes) {
    BYTE key[20];
    for (int i = 0; i < 20; ++i) key[i] = static_cast<BYTE>(0x30 + i);
    // One too small, one too large, empty, and the right size with a minus sign; both directions
    // must return 0 for each.
    for (int size : {15, 17, 0, -16}) {
        EXPECT_EQ(dm.SetPrinterModelKey(key, size), 0);
        EXPECT_EQ(dm.GetPrinterModelKey(key, size), 0);
    }
    // The size is right here, so it is the null pointer that has to be refused.
    EXPECT_EQ(dm.SetPrinterModelKey(nullptr, 16), 0);
    EXPECT_EQ(dm.GetPrinterModelKey(nullptr, 16), 0);
    // The fixture starts from a zero record, so this proves that none of the refused calls wrote a
    // byte.
    EXPECT_EQ(Changed(std::vector<BYTE>(kDevModeSize, 0)).size(), 0u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(key[i], 0x30 + i) << "buffer untouched";

    EXPECT_EQ(dm.SetPrinterModelKey(key, 16), 1);
    EXPECT_EQ(std::memcmp(Bytes() + 304, key, 16), 0);
    EXPECT_EQ(Changed(std::vector<BYTE>(kDevModeSize, 0)), Span(304, 16));
    BYTE out[17];
    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(dm.GetPrinterModelKey(out, 16), 1);
    EXPECT_EQ(std::memcmp(out, key, 16), 0);
    EXPECT_EQ(out[16], 0xEE);
}

// Every writing operation with out-of-range arguments, record full of
// ones: nothing lands outside the 1016 bytes.
TEST_F(Record, NoOperationReachesOutsideTheRecord) {
    // Ones leave the text fields without a terminator and turn signed words into -1, so operations
    // start from content no ordinary setter sequence would leave.
    Fill(0xFF);
    // Larger than the record, so the setter that copies all 1016 bytes does not read past its
    // source.
    static BYTE bigBlock[2048];
    std::memset(bigBlock, 0x7F, sizeof bigBlock);
    const std::wstring longText(300, L'z');
    const int bigPair[2] = {0x7FFFFFFF, 0x7FFFFFFF};
    WCHAR textOut[400];
    BYTE blockOut[2048];
    int pairOut[2];
    DWORD colourOut;
#define CALL_GET(name, f) (void)dm.name();
// The value type is looked up from the field, so -1 is converted to what that setter accepts.
#define CALL_SET(name, f) dm.name(static_cast<QZ_DEVMODE_VALUE(f)>(-1));
#define CALL_SETX CALL_SET
// Asks for all 32 bits; the cast brings them to the type of the word in question.
#define CALL_FLAGS_SET(name, f) dm.name(static_cast<DevModeBits<QZ_DEVMODE_FIELD(f)>>(0xFFFFFFFF), 1);
#define CALL_FLAGS_SET1 CALL_FLAGS_SET
#define CALL_FLAGS_SETX CALL_FLAGS_SET
#define CALL_FLAGS_TEST(name, f) (void)dm.name(static_cast<DevModeBits<QZ_DEVMODE_FIELD(f)>>(0xFFFFFFFF));
#define CALL_FLAGS_TESTX CALL_FLAGS_TEST
#define CALL_TEXT_PTR(name, f) (void)dm.name();
#define CALL_TEXT_SET(name, f) dm.name(longText.c_str());
#define CALL_TEXT_GET(name, f) dm.name(textOut, 400);
#define CALL_BLOCK_GET(name, f) dm.name(blockOut);
#define CALL_BLOCK_SET(name, f) dm.name(bigBlock);
#define CALL_BLOCK_EQUAL(name, f) (void)dm.name(bigBlock);
#define CALL_BLOCK_GET_SIZED(name, f) (void)dm.name(blockOut, 16);
#define CALL_BLOCK_SET_SIZED(name, f) (void)dm.name(bigBlock, 16);
#define CALL_PAIR_GET(name, f) dm.name(pairOut);
#define CALL_PAIR_SET(name, f) dm.name(bigPair);
#define CALL_PAIR_SETX CALL_PAIR_SET
#define CALL_RESOLUTION_SETX(name, f) dm.name(-1, -1);
#define CALL_OUT_GET(name, f) (void)dm.name(&colourOut);
#define CALL_PUBLIC_PTR(name, f) (void)dm.name();
#define CALL_WHOLE_PTR(name, f) (void)dm.name();
#define CALL_MEMORY(name, f)  // exercised on its own record below
// Pastes the kind onto CALL_ to choose one of the macros above. A new kind in the operations list
// needs its own CALL_ macro, or this test does not compile.
#define CALL(kind, name, f) CALL_##kind(name, f)
    QZ_DEVMODE_OPERATIONS(CALL)
#undef CALL
    EXPECT_TRUE(GuardsIntact());
    // 31 letters and a terminator fill the 32-character field. The number depends on the order of
    // the operations list, since each text read overwrites textOut.
    EXPECT_EQ(std::wcslen(textOut), 31u) << "form name, last text read";
}

TEST(DevModeMemory, AllocatesMovableZeroFilledRecords) {
    CDevMode dm;
    EXPECT_EQ(dm.GetWholeDevMode(), nullptr);
    ASSERT_EQ(dm.AllocDevMode(), 1);
    auto* whole = dm.GetWholeDevMode();
    // Stops the test on failure, because the lines below read through this pointer.
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(static_cast<void*>(dm.GetDevMode()), static_cast<void*>(whole));
    EXPECT_EQ(dm.GetPublicDevMode(), dm.GetDevMode());
    const BYTE* bytes = reinterpret_cast<const BYTE*>(whole);
    for (size_t i = 0; i < kDevModeSize; ++i) ASSERT_EQ(bytes[i], 0) << i;
    HGLOBAL handle = GlobalHandle(whole);
    ASSERT_NE(handle, nullptr);
    // For a fixed block the handle and the pointer are the same value, so a difference shows that
    // the block is movable.
    EXPECT_NE(static_cast<void*>(handle), static_cast<void*>(whole)) << "a movable block";
    EXPECT_EQ(GlobalSize(handle), kDevModeSize);
    // A movable block has to be locked while its pointer is in use; one lock is held after
    // allocation.
    EXPECT_EQ(GlobalFlags(handle) & GMEM_LOCKCOUNT, 1u);
    dm.SetCopies(3);
    // The setter's effect is seen through the pointer fetched earlier, so both work on the same
    // memory.
    EXPECT_EQ(whole->pub.dmCopies, 3);
    EXPECT_EQ(dm.FreeDevMode(), 1);
    // Freeing also resets the object to having no record, so no stale pointer is handed out.
    EXPECT_EQ(dm.GetWholeDevMode(), nullptr);
    EXPECT_EQ(dm.GetDevMode(), nullptr);
}

class PushPop : public Record {
protected:
    // Prepares two records that differ in model name, copies and scale, so a check can tell which
    // of them a value came from. The snapshot is taken after the setters and is what a pop must
    // bring back.
    void SetUp() override {
        dm.SetModelName(L"Model One");
        dm.SetCopies(2);
        dm.SetMultiPageWord(3);
        original = Snapshot();
        other.resize(kDevModeSize);
        CDevMode view(reinterpret_cast<DEVMODEW*>(other.data()));
        // Longer than the other name, so its tail is still visible after the shorter name has been
        // written over it.
        view.SetModelName(L"Another Model With A Long Name");
        view.SetCopies(9);
        view.SetScalePercent(150);
    }
    std::vector<BYTE> original;
    std::vector<BYTE> other;
};

TEST_F(PushPop, KeepsTheModelNameAndRestoresByteForByte) {
    // A push saves the current record and takes over the given one, except for the model name,
    // which stays.
    ASSERT_EQ(dm.PushDevMode(other.data()), 1);
    EXPECT_EQ(dm.GetCopies(), 9);
    EXPECT_EQ(dm.GetScalePercent(), 150);
    EXPECT_STREQ(dm.GetModelNamePtr(), L"Model One");
    // The pushed record's bytes beyond the kept name's terminator remain.
    EXPECT_EQ(std::memcmp(Bytes() + 224 + 20, other.data() + 224 + 20, 64 - 20), 0);
    // Changes made after the push belong to the temporary record. The pop hands them out in its
    // buffer and does not carry them into the restored one.
    dm.SetCopies(4);
    dm.SetDuplexFlags(0x80);
    const auto mixed = Snapshot();

    std::vector<BYTE> out(kDevModeSize + 8, 0xEE);
    ASSERT_EQ(dm.PopDevMode(out.data()), 1);
    EXPECT_EQ(std::memcmp(out.data(), mixed.data(), kDevModeSize), 0);
    EXPECT_EQ(out[kDevModeSize], 0xEE);
    EXPECT_EQ(Snapshot(), original);
    EXPECT_EQ(dm.PopDevMode(nullptr), 0) << "nothing saved any more";
}

TEST_F(PushPop, OneLevelOnly) {
    ASSERT_EQ(dm.PushDevMode(other.data()), 1);
    const auto pushed = Snapshot();
    std::vector<BYTE> third(kDevModeSize, 0x33);
    // A second push must be refused before anything is copied. If it saved again, the original
    // record would be lost and the pop below would return the wrong one.
    EXPECT_EQ(dm.PushDevMode(third.data()), 0);
    EXPECT_EQ(Snapshot(), pushed) << "second push changes nothing";
    // A null buffer is accepted: the temporary record is dropped and the restore still takes
    // place.
    ASSERT_EQ(dm.PopDevMode(nullptr), 1);
    EXPECT_EQ(Snapshot(), original) << "the first push's record comes back";
}

TEST_F(PushPop, PopWithoutPushCopiesNothing) {
    std::vector<BYTE> out(kDevModeSize, 0xEE);
    // With nothing saved, neither the caller's buffer nor the record may change.
    EXPECT_EQ(dm.PopDevMode(out.data()), 0);
    EXPECT_EQ(out, std::vector<BYTE>(kDevModeSize, 0xEE));
    EXPECT_EQ(Snapshot(), original);
}

TEST_F(Record, ColourAdjustmentNumbersMapToTheirBytes) {
    // The index is the adjustment number. The order is not ascending: numbers 6 to 8 sit at 390 to
    // 394, 9 and 10 go back to 386 and 388, and offset 384 has no number.
    const size_t offsets[] = {372, 374, 376, 378, 380, 382, 390, 392, 394, 386, 388, 396};
    for (int number = 0; number < 12; ++number) {
        SCOPED_TRACE(number);
        Fill(0);
        // -3 is stored as FD FF, so both bytes differ from zero, and reading it back also checks
        // the sign.
        WriteColorAdjustment(dm, number, -3);
        EXPECT_EQ(Changed(std::vector<BYTE>(kDevModeSize, 0)), Span(offsets[number], 2));
        EXPECT_EQ(ReadColorAdjustment(dm, number), -3);
    }
    // With a nonzero fill, the 0 returned for a bad number cannot come from the record.
    Fill(0x11);
    const auto before = Snapshot();
    for (int number : {12, -1, 100}) {
        WriteColorAdjustment(dm, number, 5);
        EXPECT_EQ(ReadColorAdjustment(dm, number), 0);
    }
    EXPECT_EQ(Snapshot(), before);
}

class Identity : public Record {
protected:
    // A record as the driver makes it, for a driver named "QZ Model 100".
    static void MakeOwn(CDevMode& d) {
        // These are the header words, the two version words and the name that the identity checks
        // look at. Tests break one of them at a time.
        d.SetSpecVersion(kDevModeSpecVersion);
        d.SetDriverVersion(kDevModeDriverVersion);
        d.SetSize(kPublicDevModeSize);
        d.SetDriverExtra(kPrivateDevModeSize);
        d.SetPrivateVersion(kPrivateDevModeVersion);
        d.SetEndVersion(kPrivateDevModeVersion);
        d.SetModelName(L"QZ Model 100");
    }
    // Tests also call this directly to undo a change. It rewrites the identity fields and does not
    // clear the rest of dm's record, so a test that alters another field has to reset it itself.
    void SetUp() override {
        MakeOwn(dm);
        second.assign(kDevModeSize, 0);
        // The view is temporary; what it writes stays in the vector.
        CDevMode view(Second());
        MakeOwn(view);
    }
    DEVMODEW* Own() { return reinterpret_cast<DEVMODEW*>(Bytes()); }
    DEVMODEW* Second() { return reinterpret_cast<DEVMODEW*>(second.data()); }
    std::vector<BYTE> second;
};

TEST_F(Identity, OwnRecordNeedsHeaderAndModelName) {
    EXPECT_TRUE(IsDriverOwnDevMode(Own(), L"QZ Model 100"));
    EXPECT_FALSE(IsDriverOwnDevMode(Own(), L"QZ MODEL 100")) << "case counts";
    // One character shorter and, below, one longer: the names must match in full, so a common
    // beginning is not enough.
    EXPECT_FALSE(IsDriverOwnDevMode(Own(), L"QZ Model 10"));
    EXPECT_FALSE(IsDriverOwnDevMode(Own(), L"QZ Model 1000"));
    EXPECT_FALSE(IsDriverOwnDevMode(nullptr, L"QZ Model 100"));

    struct Breaker {
        const char* name;
        void (CDevMode::*set)(int);
        int value;
    } breakers[] = {
        {"spec version", &CDevMode::SetSpecVersion, 0x400},
        {"driver version", &CDevMode::SetDriverVersion, 0x521},
        {"size", &CDevMode::SetSize, 156},
        {"driver extra", &CDevMode::SetDriverExtra, 800},
    };
    for (const auto& b : breakers) {
        SCOPED_TRACE(b.name);
        // Restores a valid record first, so the one word changed next is the sole reason for the
        // refusal.
        SetUp();
        (dm.*b.set)(b.value);
        EXPECT_FALSE(IsDriverOwnDevMode(Own(), L"QZ Model 100"));
    }

    // A name that fills the field can never have been stored whole.
    const std::wstring longName(32, L'M');
    SetUp();
    // Copied in directly because the setter would cut the name to 31 characters. The field then
    // holds 32 letters and no terminator, and it must be refused although all 64 bytes match.
    std::memcpy(Bytes() + 224, longName.c_str(), 64);
    EXPECT_FALSE(IsDriverOwnDevMode(Own(), longName.c_str()));
}

TEST_F(Identity, SameKindAlsoComparesVersionWords) {
    EXPECT_TRUE(IsSameDevModeKind(Own(), Second()));
    // The second record keeps its value, so the two now differ in this word alone; the later steps
    // do the same with the end version, the name and the size.
    dm.SetPrivateVersion(0x1001);
    EXPECT_FALSE(IsSameDevModeKind(Own(), Second()));
    SetUp();
    dm.SetEndVersion(0x0FFF);
    EXPECT_FALSE(IsSameDevModeKind(Own(), Second()));
    SetUp();
    dm.SetModelName(L"QZ Model 200");
    EXPECT_FALSE(IsSameDevModeKind(Own(), Second()));
    SetUp();
    dm.SetSize(156);
    EXPECT_FALSE(IsSameDevModeKind(Own(), Second()));
    EXPECT_FALSE(IsSameDevModeKind(nullptr, Second()));
}

}  // namespace
