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
    static constexpr size_t kGuard = 64;
    static constexpr BYTE kGuardByte = 0xA5;

    Record() : dm(reinterpret_cast<DEVMODEW*>(Bytes())) {
        std::memset(storage, kGuardByte, sizeof storage);
        Fill(0);
    }

    BYTE* Bytes() { return storage + kGuard; }
    void Fill(BYTE value) { std::memset(Bytes(), value, kDevModeSize); }

    // Little-endian value of width bytes at offset.
    unsigned long long Raw(size_t offset, size_t width) {
        unsigned long long v = 0;
        for (size_t i = 0; i < width; ++i) v |= static_cast<unsigned long long>(Bytes()[offset + i]) << (8 * i);
        return v;
    }
    void PutRaw(size_t offset, size_t width, unsigned long long v) {
        for (size_t i = 0; i < width; ++i) Bytes()[offset + i] = static_cast<BYTE>(v >> (8 * i));
    }

    bool GuardsIntact() {
        for (size_t i = 0; i < kGuard; ++i)
            if (storage[i] != kGuardByte || storage[kGuard + kDevModeSize + i] != kGuardByte) return false;
        return true;
    }

    // Offsets of record bytes that differ from before.
    std::vector<size_t> Changed(const std::vector<BYTE>& before) {
        std::vector<size_t> out;
        for (size_t i = 0; i < kDevModeSize; ++i)
            if (Bytes()[i] != before[i]) out.push_back(i);
        return out;
    }
    std::vector<BYTE> Snapshot() { return std::vector<BYTE>(Bytes(), Bytes() + kDevModeSize); }

    alignas(8) BYTE storage[kGuard + kDevModeSize + kGuard];
    CDevMode dm;
};

std::vector<size_t> Span(size_t offset, size_t width) {
    std::vector<size_t> out;
    for (size_t i = 0; i < width; ++i) out.push_back(offset + i);
    return out;
}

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
    std::function<long long(const CDevMode&)> get;
    std::function<void(CDevMode&, long long)> set;  // empty: no setter, or one with rules
};

#define FIELD(n, off, w, s) \
    {#n, off, w, s, [](const CDevMode& d) -> long long { return d.Get##n(); }, [](CDevMode& d, long long v) { d.Set##n(v); }}
#define GETTER(n, off, w, s) {#n, off, w, s, [](const CDevMode& d) -> long long { return d.Get##n(); }, nullptr}
constexpr bool S = true, U = false;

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
    FIELD(Priv220, 220, 2, U), FIELD(Priv222, 222, 2, U), FIELD(Priv292, 292, 4, U),
    FIELD(Priv320, 320, 2, U), FIELD(Priv322, 322, 2, S), FIELD(Priv324, 324, 2, S),
    FIELD(Priv326, 326, 2, U), FIELD(Priv328, 328, 2, S), GETTER(Priv330, 330, 2, S),
    GETTER(Priv332, 332, 2, S), FIELD(Priv334, 334, 2, S), FIELD(Priv336, 336, 4, S),
    FIELD(Priv340, 340, 2, S), FIELD(Priv342, 342, 2, U), FIELD(Priv344, 344, 2, U),
    FIELD(Priv346, 346, 2, U), GETTER(Priv348, 348, 2, U), FIELD(Priv350, 350, 2, U),
    FIELD(Priv352, 352, 4, S), FIELD(Priv356, 356, 4, S), FIELD(Priv360, 360, 4, S),
    FIELD(Priv364, 364, 4, S), FIELD(Priv368, 368, 2, U), FIELD(Priv370, 370, 2, U),
    FIELD(Priv372, 372, 2, S), FIELD(Priv374, 374, 2, S), FIELD(Priv376, 376, 2, S),
    FIELD(Priv378, 378, 2, S), FIELD(Priv380, 380, 2, S), FIELD(Priv382, 382, 2, S),
    FIELD(Priv384, 384, 2, S), FIELD(Priv386, 386, 2, S), FIELD(Priv388, 388, 2, S),
    FIELD(Priv390, 390, 2, S), FIELD(Priv392, 392, 2, S), FIELD(Priv394, 394, 2, S),
    FIELD(Priv396, 396, 2, S), FIELD(Priv408, 408, 1, S), FIELD(Priv409, 409, 1, S),
    FIELD(Priv410, 410, 1, U), FIELD(Priv411, 411, 1, U), FIELD(Priv412, 412, 1, U),
    FIELD(Priv413, 413, 1, U), FIELD(Priv414, 414, 1, U), FIELD(Priv415, 415, 1, U),
    FIELD(Priv416, 416, 1, U), FIELD(Priv417, 417, 1, U), FIELD(Priv418, 418, 1, U),
    FIELD(Priv424, 424, 4, U), FIELD(Priv428, 428, 4, U), FIELD(Priv432, 432, 4, U),
    FIELD(Priv436, 436, 4, U), FIELD(Priv452, 452, 2, S), FIELD(Priv456, 456, 4, U),
    FIELD(Priv460, 460, 4, U), FIELD(Priv464, 464, 4, U), FIELD(Priv468, 468, 4, U),
    FIELD(Priv472, 472, 4, U), FIELD(Priv476, 476, 2, U), FIELD(Priv478, 478, 2, U),
    FIELD(Priv736, 736, 4, S), FIELD(Priv736Alt, 736, 4, S), FIELD(Priv740, 740, 4, S),
    FIELD(Priv744, 744, 4, S), FIELD(Priv748, 748, 4, U), FIELD(Priv752, 752, 4, S),
    FIELD(Priv760, 760, 2, U), FIELD(Priv762, 762, 2, S), GETTER(Priv768, 768, 4, S),
    GETTER(Priv772, 772, 4, S), FIELD(Priv776, 776, 2, U), FIELD(Priv778, 778, 2, U),
    FIELD(Priv780, 780, 4, S), FIELD(Priv792, 792, 4, S), FIELD(Priv796, 796, 4, S),
    FIELD(Priv808, 808, 4, S), FIELD(Priv812, 812, 4, S), FIELD(Priv848, 848, 4, S),
    FIELD(Priv852, 852, 4, S), FIELD(Priv872, 872, 2, S), FIELD(Priv874, 874, 2, U),
    FIELD(Priv876, 876, 4, S), FIELD(Priv880, 880, 4, U), FIELD(Priv884, 884, 4, U),
    FIELD(Priv888, 888, 4, U), FIELD(Priv892, 892, 2, U), FIELD(Priv896, 896, 4, U),
    FIELD(Priv900, 900, 2, U), FIELD(Priv902, 902, 2, U), FIELD(Priv904, 904, 2, S),
    FIELD(Priv906, 906, 2, S), FIELD(Priv908, 908, 4, U), FIELD(Priv932, 932, 2, S),
    FIELD(Priv934, 934, 2, S), FIELD(Priv936, 936, 2, S), FIELD(Priv944, 944, 4, U),
    FIELD(Priv1014, 1014, 2, U),
    {"Priv928", 928, 4, U,
     [](const CDevMode& d) -> long long {
         DWORD colour = 0;
         return d.GetPriv928(&colour) == &colour ? colour : -1;
     },
     [](CDevMode& d, long long v) { d.SetPriv928(v); }},
};
#undef FIELD
#undef GETTER

// The top bit of every width is set, so a wrong widening shows.
constexpr unsigned long long kPattern = 0xF1E2D3C4ull;

TEST_F(Record, EveryScalarFieldSitsAtItsByteWithItsWidth) {
    for (const auto& f : kScalarFields) {
        SCOPED_TRACE(f.name);
        const unsigned long long raw = kPattern & ((1ull << (8 * f.width)) - 1);
        Fill(0);
        PutRaw(f.offset, f.width, raw);
        EXPECT_EQ(f.get(dm), Extend(raw, f.width, f.isSigned));
        if (!f.set) continue;
        Fill(0);
        auto before = Snapshot();
        f.set(dm, static_cast<long long>(kPattern));
        EXPECT_EQ(Raw(f.offset, f.width), raw);
        EXPECT_EQ(Changed(before), Span(f.offset, f.width)) << "wrote outside its field";
    }
}

struct RuleCase {
    const char* name;
    void (CDevMode::*set)(int);
    size_t offset;
    int before;
    int value;
    int stored;
};

TEST_F(Record, PublicSettersKeepTheirRules) {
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
        PutRaw(c.offset, 2, static_cast<unsigned>(c.before));
        auto before = Snapshot();
        (dm.*c.set)(c.value);
        EXPECT_EQ(Raw(c.offset, 2), static_cast<unsigned>(c.stored));
        for (size_t i : Changed(before)) EXPECT_TRUE(i == c.offset || i == c.offset + 1) << i;
    }
}

// Getters that a derived class answers differently.
class FixedAnswers : public CDevMode {
public:
    using CDevMode::CDevMode;
    int GetPriv320() const override { return 7; }
    int GetPriv326() const override { return 7; }
    DWORD GetPriv944() const override { return 7; }
    DWORD GetPriv896() const override { return 7; }
};

TEST_F(Record, ChangeOnlySettersAskTheVirtualGetter) {
    FixedAnswers fixed(reinterpret_cast<DEVMODEW*>(Bytes()));
    fixed.SetPriv320(7);
    fixed.SetPriv326(7);
    fixed.SetPriv944(7);
    EXPECT_EQ(Raw(320, 2), 0u);
    EXPECT_EQ(Raw(326, 2), 0u);
    EXPECT_EQ(Raw(944, 4), 0u);
    // Byte 896 is compared with what is stored.
    fixed.SetPriv896(7);
    EXPECT_EQ(Raw(896, 4), 7u);
    fixed.SetPriv320(9);
    fixed.SetPriv326(9);
    fixed.SetPriv944(9);
    EXPECT_EQ(Raw(320, 2), 9u);
    EXPECT_EQ(Raw(326, 2), 9u);
    EXPECT_EQ(Raw(944, 4), 9u);
}

TEST_F(Record, ResolutionAndFreeSizeKeepWhatIsNotGiven) {
    PutRaw(784, 4, 360);
    PutRaw(788, 4, 360);
    dm.SetPriv784Pair(0, 600);
    EXPECT_EQ(Raw(784, 4), 360u);
    EXPECT_EQ(Raw(788, 4), 600u);
    dm.SetPriv784Pair(720, 0);
    EXPECT_EQ(Raw(784, 4), 720u);
    EXPECT_EQ(Raw(788, 4), 600u);
    dm.SetPriv784Pair(-1, -2);
    EXPECT_EQ(Raw(784, 4), 0xFFFFFFFFu);
    EXPECT_EQ(Raw(788, 4), 0xFFFFFFFEu);
    int pair[2];
    dm.GetPriv784Pair(pair);
    EXPECT_EQ(pair[0], -1);
    EXPECT_EQ(pair[1], -2);

    PutRaw(768, 4, 2100);
    PutRaw(772, 4, 2970);
    for (auto bad : {std::pair{0, 100}, std::pair{100, 0}, std::pair{-5, 100}, std::pair{100, -5}}) {
        const int values[2] = {bad.first, bad.second};
        dm.SetPriv768Pair(values);
    }
    dm.SetPriv768(0);
    dm.SetPriv772(-1);
    EXPECT_EQ(Raw(768, 4), 2100u);
    EXPECT_EQ(Raw(772, 4), 2970u);
    const int size[2] = {1000, 1500};
    dm.SetPriv768Pair(size);
    EXPECT_EQ(Raw(768, 4), 1000u);
    EXPECT_EQ(Raw(772, 4), 1500u);
    dm.SetPriv768(1);
    dm.SetPriv772(2);
    dm.GetPriv768Pair(pair);
    EXPECT_EQ(pair[0], 1);
    EXPECT_EQ(pair[1], 2);
}

struct FlagWord {
    size_t offset;
    size_t width;
    void (CDevMode::*set)(DWORD, int);
    int (CDevMode::*test)(DWORD) const;
    bool onlyOneSets;
};

TEST_F(Record, FlagSettersAndTests) {
    const FlagWord words[] = {
        {288, 4, &CDevMode::SetPrivFlags288, &CDevMode::TestPrivFlags288, false},
        {292, 4, &CDevMode::SetPrivFlags292, &CDevMode::TestPrivFlags292, false},
        {368, 2, &CDevMode::SetPrivFlags368, &CDevMode::TestPrivFlags368, false},
        {370, 2, &CDevMode::SetPrivFlags370, &CDevMode::TestPrivFlags370, false},
        {428, 4, &CDevMode::SetPrivFlags428, &CDevMode::TestPrivFlags428, false},
        {432, 4, &CDevMode::SetPrivFlags432, &CDevMode::TestPrivFlags432, false},
        {436, 4, &CDevMode::SetPrivFlags436, &CDevMode::TestPrivFlags436, false},
        {456, 4, &CDevMode::SetPrivFlags456, &CDevMode::TestPrivFlags456, false},
        {460, 4, &CDevMode::SetPrivFlags460, &CDevMode::TestPrivFlags460, false},
        {464, 4, &CDevMode::SetPrivFlags464, &CDevMode::TestPrivFlags464, false},
        {468, 4, &CDevMode::SetPrivFlags468, &CDevMode::TestPrivFlags468, false},
        {472, 4, &CDevMode::SetPrivFlags472, &CDevMode::TestPrivFlags472, false},
        {748, 4, &CDevMode::SetPrivFlags748, &CDevMode::TestPrivFlags748, false},
        {880, 4, &CDevMode::SetPrivFlags880, &CDevMode::TestPrivFlags880, true},
        {884, 4, &CDevMode::SetPrivFlags884, &CDevMode::TestPrivFlags884, false},
        {888, 4, &CDevMode::SetPrivFlags888, &CDevMode::TestPrivFlags888, true},
        {896, 4, &CDevMode::SetPrivFlags896, &CDevMode::TestPrivFlags896, false},
        {908, 4, &CDevMode::SetPrivFlags908, &CDevMode::TestPrivFlags908, false},
        {944, 4, &CDevMode::SetPrivFlags944, &CDevMode::TestPrivFlags944, true},
    };
    for (const auto& w : words) {
        SCOPED_TRACE(w.offset);
        Fill(0);
        auto before = Snapshot();
        (dm.*w.set)(0x0102, 1);
        EXPECT_EQ(Raw(w.offset, w.width), 0x0102u);
        EXPECT_EQ((dm.*w.test)(0x0003), 1) << "any of the bits";
        EXPECT_EQ((dm.*w.test)(0x0004), 0);
        (dm.*w.set)(0x0004, 2);
        EXPECT_EQ(Raw(w.offset, w.width), w.onlyOneSets ? 0x0102u : 0x0106u) << "on = 2";
        (dm.*w.set)(0x0100, 2);
        EXPECT_EQ(Raw(w.offset, w.width) & 0x0100, w.onlyOneSets ? 0u : 0x0100u) << "on = 2 clears";
        (dm.*w.set)(0x0102, 0);
        EXPECT_EQ(Raw(w.offset, w.width) & 0x0102, 0u);
        // A 16-bit word takes only the low bits and spills into nothing.
        (dm.*w.set)(0xFFFFFFFF, 1);
        EXPECT_EQ(Raw(w.offset, w.width), w.width == 4 ? 0xFFFFFFFFu : 0xFFFFu);
        std::vector<size_t> expected = Span(w.offset, w.width);
        if (w.offset == 460) expected = {460, 461, 462, 463, 964, 965, 966, 967};
        EXPECT_EQ(Changed(before), expected);
    }
    Fill(0);
    PutRaw(424, 4, 0x30);
    EXPECT_EQ(dm.TestPrivFlags424(0x10), 1);
    EXPECT_EQ(dm.TestPrivFlags424(0x0F), 0);
}

TEST_F(Record, PreviewNeedsTheMarker) {
    EXPECT_EQ(dm.TestPrivFlags460(kPreviewFlag), 0) << "fresh record";
    dm.SetPriv460(kPreviewFlag);
    EXPECT_EQ(dm.TestPrivFlags460(kPreviewFlag), 0) << "the bit alone";
    dm.SetPrivFlags460(kPreviewFlag, 1);
    EXPECT_EQ(dm.TestPrivFlags460(kPreviewFlag), 1);
    EXPECT_EQ(Raw(964, 4), kPreviewMarker);
    // With the preview bit asked for, only the marker counts.
    dm.SetPriv460(0);
    EXPECT_EQ(dm.TestPrivFlags460(0x81), 1);
    dm.SetPrivFlags460(kPreviewFlag | 0x10, 0);
    EXPECT_EQ(dm.TestPrivFlags460(kPreviewFlag), 0);
    EXPECT_EQ(Raw(964, 4), 1u);
    dm.SetPriv460(0x81);
    EXPECT_EQ(dm.TestPrivFlags460(0x81), 0);
    EXPECT_EQ(dm.TestPrivFlags460(0x01), 1);
    // Other bits leave the marker alone.
    dm.SetPrivFlags460(0x40, 1);
    EXPECT_EQ(Raw(964, 4), 1u);
    EXPECT_NE(kPreviewMarker, 0u);
    EXPECT_NE(kPreviewMarker, 1u);
}

struct TextField {
    const char* name;
    size_t offset;
    size_t chars;
    void (CDevMode::*set)(const WCHAR*);
    WCHAR* (CDevMode::*pointer)() const;
};

TEST_F(Record, TextFieldsAreCutAndTerminated) {
    const TextField fields[] = {
        {"DeviceName", 0, 32, &CDevMode::SetDeviceName, nullptr},
        {"PutDeviceName", 0, 32, &CDevMode::PutDeviceName, nullptr},
        {"FormName", 102, 32, &CDevMode::SetFormName, &CDevMode::GetFormNamePtr},
        {"ModelName", 224, 32, &CDevMode::SetPrivString224, &CDevMode::GetPrivPtr224},
        {"Profile544", 544, 16, &CDevMode::SetPrivString544, &CDevMode::GetPrivPtr544},
        {"Profile576", 576, 16, &CDevMode::SetPrivString576, &CDevMode::GetPrivPtr576},
        {"Profile608", 608, 16, &CDevMode::SetPrivString608, &CDevMode::GetPrivPtr608},
        {"Profile640", 640, 16, &CDevMode::SetPrivString640, &CDevMode::GetPrivPtr640},
        {"Profile640Alt", 640, 16, &CDevMode::SetPrivString640, &CDevMode::GetPrivPtr640Alt},
        {"Profile672", 672, 16, &CDevMode::SetPrivString672, &CDevMode::GetPrivPtr672},
        {"Profile704", 704, 16, &CDevMode::SetPrivString704, &CDevMode::GetPrivPtr704},
    };
    const std::wstring longText(40, L'x');
    for (const auto& f : fields) {
        SCOPED_TRACE(f.name);
        Fill(0x5A);
        auto before = Snapshot();
        (dm.*f.set)(longText.c_str());
        const WCHAR* field = reinterpret_cast<const WCHAR*>(Bytes() + f.offset);
        if (f.pointer) {
            EXPECT_EQ((dm.*f.pointer)(), field);
        }
        EXPECT_EQ(std::wstring(field), longText.substr(0, f.chars - 1));
        EXPECT_EQ(Changed(before), Span(f.offset, f.chars * 2));
        (dm.*f.set)(L"ab");
        EXPECT_EQ(std::wstring(field), L"ab");
    }
}

TEST_F(Record, NameGettersReadNoFurtherThanTheField) {
    Fill(0x41);  // 'A' everywhere: no terminator anywhere in the record
    WCHAR buffer[80];
    for (auto get : {&CDevMode::GetDeviceName, &CDevMode::GetFormName}) {
        std::wmemset(buffer, L'#', 80);
        (dm.*get)(buffer, 80);
        EXPECT_EQ(std::wcslen(buffer), 32u);
        (dm.*get)(buffer, 10);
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
    std::function<void(CDevMode&, void*)> get;
    std::function<void(CDevMode&, const void*)> set;
};

TEST_F(Record, BlocksCopyExactlyTheirBytes) {
#define BLOCK(n, off, size) \
    {#n, off, size, [](CDevMode& d, void* b) { d.Get##n(b); }, [](CDevMode& d, const void* b) { d.Set##n(b); }}
#define PAIR(n, off)                                                                           \
    {#n, off, 8, [](CDevMode& d, void* b) { d.Get##n(static_cast<int*>(b)); },                   \
     [](CDevMode& d, const void* b) { d.Set##n(static_cast<const int*>(b)); }}
    const BlockField blocks[] = {
        BLOCK(PrivBlock328, 328, 128), BLOCK(PrivBlock480, 480, 280), BLOCK(PrivBlock816, 816, 16),
        BLOCK(PrivBlock832, 832, 16),  BLOCK(PrivBlock856, 856, 16),  BLOCK(PrivBlock904, 904, 40),
        BLOCK(PrivBlock912, 912, 16),  PAIR(Priv800Pair, 800),        PAIR(Priv808Pair, 808),
        PAIR(Priv848Pair, 848),
        {"PrivBlock640", 640, 32, nullptr, [](CDevMode& d, const void* b) { d.SetPrivBlock640(b); }},
        {"PublicDevMode", 0, 220, nullptr, [](CDevMode& d, const void* b) { d.SetPublicDevMode(b); }},
        {"WholeDevMode", 0, 1016, nullptr, [](CDevMode& d, const void* b) { d.SetWholeDevMode(b); }},
    };
#undef BLOCK
#undef PAIR
    BYTE source[1100], dest[1100];
    for (size_t i = 0; i < sizeof source; ++i) source[i] = static_cast<BYTE>((i * 13 + 7) % 255 + 1);  // never 0
    for (const auto& b : blocks) {
        SCOPED_TRACE(b.name);
        Fill(0);
        auto before = Snapshot();
        b.set(dm, source);
        EXPECT_EQ(std::memcmp(Bytes() + b.offset, source, b.size), 0);
        EXPECT_EQ(Changed(before).size(), b.size);
        EXPECT_TRUE(GuardsIntact());
        if (!b.get) continue;
        std::memset(dest, 0xEE, sizeof dest);
        b.get(dm, dest);
        EXPECT_EQ(std::memcmp(dest, source, b.size), 0);
        EXPECT_EQ(dest[b.size], 0xEE);
    }

    Fill(0);
    dm.SetPrivBlock328(source);
    dm.SetPrivBlock904(source + 200);
    EXPECT_EQ(dm.IsPrivBlock328Equal(source), 1);
    EXPECT_EQ(dm.IsPrivBlock904Equal(source + 200), 1);
    Bytes()[328 + 127] ^= 1;
    Bytes()[904 + 39] ^= 1;
    EXPECT_EQ(dm.IsPrivBlock328Equal(source), 0);
    EXPECT_EQ(dm.IsPrivBlock904Equal(source + 200), 0);
}

TEST_F(Record, ModelKeyNeedsExactlySixteenBytes) {
    BYTE key[20];
    for (int i = 0; i < 20; ++i) key[i] = static_cast<BYTE>(0x30 + i);
    for (int size : {15, 17, 0, -16}) {
        EXPECT_EQ(dm.SetPrivBlock304(key, size), 0);
        EXPECT_EQ(dm.GetPrivBlock304(key, size), 0);
    }
    EXPECT_EQ(dm.SetPrivBlock304(nullptr, 16), 0);
    EXPECT_EQ(dm.GetPrivBlock304(nullptr, 16), 0);
    EXPECT_EQ(Changed(std::vector<BYTE>(kDevModeSize, 0)).size(), 0u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(key[i], 0x30 + i) << "buffer untouched";

    EXPECT_EQ(dm.SetPrivBlock304(key, 16), 1);
    EXPECT_EQ(std::memcmp(Bytes() + 304, key, 16), 0);
    EXPECT_EQ(Changed(std::vector<BYTE>(kDevModeSize, 0)), Span(304, 16));
    BYTE out[17];
    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(dm.GetPrivBlock304(out, 16), 1);
    EXPECT_EQ(std::memcmp(out, key, 16), 0);
    EXPECT_EQ(out[16], 0xEE);
}

// Every writing operation with out-of-range arguments, record full of
// ones: nothing lands outside the 1016 bytes.
TEST_F(Record, NoOperationReachesOutsideTheRecord) {
    Fill(0xFF);
    static BYTE bigBlock[2048];
    std::memset(bigBlock, 0x7F, sizeof bigBlock);
    const std::wstring longText(300, L'z');
    const int bigPair[2] = {0x7FFFFFFF, 0x7FFFFFFF};
    WCHAR textOut[400];
    BYTE blockOut[2048];
    int pairOut[2];
    DWORD colourOut;
#define CALL_GET(name) (void)dm.name();
#define CALL_SET(name) dm.name(-1);
#define CALL_SETX CALL_SET
#define CALL_FLAGS_SET(name) dm.name(0xFFFFFFFF, 1);
#define CALL_FLAGS_SET1 CALL_FLAGS_SET
#define CALL_FLAGS_SETX CALL_FLAGS_SET
#define CALL_FLAGS_TEST(name) (void)dm.name(0xFFFFFFFF);
#define CALL_FLAGS_TESTX CALL_FLAGS_TEST
#define CALL_TEXT_PTR(name) (void)dm.name();
#define CALL_TEXT_SET(name) dm.name(longText.c_str());
#define CALL_TEXT_GET(name) dm.name(textOut, 400);
#define CALL_BLOCK_GET(name) dm.name(blockOut);
#define CALL_BLOCK_SET(name) dm.name(bigBlock);
#define CALL_BLOCK_EQUAL(name) (void)dm.name(bigBlock);
#define CALL_BLOCK_GET_SIZED(name) (void)dm.name(blockOut, 16);
#define CALL_BLOCK_SET_SIZED(name) (void)dm.name(bigBlock, 16);
#define CALL_PAIR_GET(name) dm.name(pairOut);
#define CALL_PAIR_SET(name) dm.name(bigPair);
#define CALL_PAIR_SETX CALL_PAIR_SET
#define CALL_RESOLUTION_SETX(name) dm.name(-1, -1);
#define CALL_OUT_GET(name) (void)dm.name(&colourOut);
#define CALL_PUBLIC_PTR(name) (void)dm.name();
#define CALL_WHOLE_PTR(name) (void)dm.name();
#define CALL_MEMORY(name)  // exercised on its own record below
#define CALL(kind, name, f) CALL_##kind(name)
    QZ_DEVMODE_OPERATIONS(CALL)
#undef CALL
    EXPECT_TRUE(GuardsIntact());
    EXPECT_EQ(std::wcslen(textOut), 31u) << "form name, last text read";
}

TEST(DevModeMemory, AllocatesMovableZeroFilledRecords) {
    CDevMode dm;
    EXPECT_EQ(dm.GetWholeDevMode(), nullptr);
    ASSERT_EQ(dm.AllocDevMode(), 1);
    auto* whole = dm.GetWholeDevMode();
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(static_cast<void*>(dm.GetDevMode()), static_cast<void*>(whole));
    EXPECT_EQ(dm.GetPublicDevMode(), dm.GetDevMode());
    const BYTE* bytes = reinterpret_cast<const BYTE*>(whole);
    for (size_t i = 0; i < kDevModeSize; ++i) ASSERT_EQ(bytes[i], 0) << i;
    HGLOBAL handle = GlobalHandle(whole);
    ASSERT_NE(handle, nullptr);
    EXPECT_NE(static_cast<void*>(handle), static_cast<void*>(whole)) << "a movable block";
    EXPECT_EQ(GlobalSize(handle), kDevModeSize);
    EXPECT_EQ(GlobalFlags(handle) & GMEM_LOCKCOUNT, 1u);
    dm.SetCopies(3);
    EXPECT_EQ(whole->pub.dmCopies, 3);
    EXPECT_EQ(dm.FreeDevMode(), 1);
    EXPECT_EQ(dm.GetWholeDevMode(), nullptr);
    EXPECT_EQ(dm.GetDevMode(), nullptr);
}

class PushPop : public Record {
protected:
    void SetUp() override {
        dm.SetPrivString224(L"Model One");
        dm.SetCopies(2);
        dm.SetPriv872(3);
        original = Snapshot();
        other.resize(kDevModeSize);
        CDevMode view(reinterpret_cast<DEVMODEW*>(other.data()));
        view.SetPrivString224(L"Another Model With A Long Name");
        view.SetCopies(9);
        view.SetPriv892(150);
    }
    std::vector<BYTE> original;
    std::vector<BYTE> other;
};

TEST_F(PushPop, KeepsTheModelNameAndRestoresByteForByte) {
    ASSERT_EQ(dm.PushDevMode(other.data()), 1);
    EXPECT_EQ(dm.GetCopies(), 9);
    EXPECT_EQ(dm.GetPriv892(), 150);
    EXPECT_STREQ(dm.GetPrivPtr224(), L"Model One");
    // The pushed record's bytes beyond the kept name's terminator remain.
    EXPECT_EQ(std::memcmp(Bytes() + 224 + 20, other.data() + 224 + 20, 64 - 20), 0);
    dm.SetCopies(4);
    dm.SetPriv896(0x80);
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
    EXPECT_EQ(dm.PushDevMode(third.data()), 0);
    EXPECT_EQ(Snapshot(), pushed) << "second push changes nothing";
    ASSERT_EQ(dm.PopDevMode(nullptr), 1);
    EXPECT_EQ(Snapshot(), original) << "the first push's record comes back";
}

TEST_F(PushPop, PopWithoutPushCopiesNothing) {
    std::vector<BYTE> out(kDevModeSize, 0xEE);
    EXPECT_EQ(dm.PopDevMode(out.data()), 0);
    EXPECT_EQ(out, std::vector<BYTE>(kDevModeSize, 0xEE));
    EXPECT_EQ(Snapshot(), original);
}

TEST_F(Record, ColourAdjustmentNumbersMapToTheirBytes) {
    const size_t offsets[] = {372, 374, 376, 378, 380, 382, 390, 392, 394, 386, 388, 396};
    for (int number = 0; number < 12; ++number) {
        SCOPED_TRACE(number);
        Fill(0);
        WriteColorAdjustment(dm, number, -3);
        EXPECT_EQ(Changed(std::vector<BYTE>(kDevModeSize, 0)), Span(offsets[number], 2));
        EXPECT_EQ(ReadColorAdjustment(dm, number), -3);
    }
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
        d.SetSpecVersion(kDevModeSpecVersion);
        d.SetDriverVersion(kDevModeDriverVersion);
        d.SetSize(kPublicDevModeSize);
        d.SetDriverExtra(kPrivateDevModeSize);
        d.SetPriv220(kPrivateDevModeVersion);
        d.SetPriv1014(kPrivateDevModeVersion);
        d.SetPrivString224(L"QZ Model 100");
    }
    void SetUp() override {
        MakeOwn(dm);
        second.assign(kDevModeSize, 0);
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
        SetUp();
        (dm.*b.set)(b.value);
        EXPECT_FALSE(IsDriverOwnDevMode(Own(), L"QZ Model 100"));
    }

    // A name that fills the field can never have been stored whole.
    const std::wstring longName(32, L'M');
    SetUp();
    std::memcpy(Bytes() + 224, longName.c_str(), 64);
    EXPECT_FALSE(IsDriverOwnDevMode(Own(), longName.c_str()));
}

TEST_F(Identity, SameKindAlsoComparesVersionWords) {
    EXPECT_TRUE(IsSameDevModeKind(Own(), Second()));
    dm.SetPriv220(0x1001);
    EXPECT_FALSE(IsSameDevModeKind(Own(), Second()));
    SetUp();
    dm.SetPriv1014(0x0FFF);
    EXPECT_FALSE(IsSameDevModeKind(Own(), Second()));
    SetUp();
    dm.SetPrivString224(L"QZ Model 200");
    EXPECT_FALSE(IsSameDevModeKind(Own(), Second()));
    SetUp();
    dm.SetSize(156);
    EXPECT_FALSE(IsSameDevModeKind(Own(), Second()));
    EXPECT_FALSE(IsSameDevModeKind(nullptr, Second()));
}

}  // namespace
