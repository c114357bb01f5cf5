// The VXDD_ exports over a caller record of the demo printer: the record and
// its DEVMODE end at a page without access, so that a read or write past
// what the caller gave stops the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "PicTestSupport.h"
#include "appapi/VxddExports.h"
#include "appapi/VxddRecord.h"
#include "driverentry/RenderBuilder.h"
#include "settings/Data.h"
#include "tests/common/GuardedBuffer.h"
#include "tests/common/SettingsSupport.h"

namespace {

std::string Ansi(const std::wstring& text) { return std::string(text.begin(), text.end()); }

constexpr char kUnknownPrinter[] = "No such printer";

// A caller's record of the given size with the DEVMODE behind it.
class CallerRecord {
public:
    explicit CallerRecord(int size, const std::string& printer = Ansi(PrinterOf(kBase)))
        : m_buffer(static_cast<size_t>(size) + kVxddDevModeBytes) {
        BYTE* record = m_buffer.data();
        std::memset(record, 0, static_cast<size_t>(size));
        const SHORT word = static_cast<SHORT>(size);
        std::memcpy(record + kVxddSizeOffset, &word, sizeof(word));
        SetName(kVxddModelNameOffset, printer);
        SetName(kVxddPrinterNameOffset, printer);
        // The model's default record, as a caller starts.
        EXPECT_EQ(VXDD_GetOrgDevMode(record, record + size), printer == kUnknownPrinter ? 0 : 1);
    }
    void* get() const { return m_buffer.data(); }
    DEVMODEW* devMode() const { return reinterpret_cast<DEVMODEW*>(m_buffer.data() + Size()); }
    std::vector<BYTE> DevModeBytes() const {
        const BYTE* at = m_buffer.data() + Size();
        return std::vector<BYTE>(at, at + kVxddDevModeBytes);
    }
    int Size() const {
        SHORT size;
        std::memcpy(&size, m_buffer.data() + kVxddSizeOffset, sizeof(size));
        return size;
    }
    void SetName(size_t offset, const std::string& name) {
        std::memcpy(m_buffer.data() + offset, name.c_str(), name.size() + 1);
    }
    HGLOBAL Session() const {
        HGLOBAL session;
        std::memcpy(&session, m_buffer.data() + kVxddSessionOffset, sizeof(session));
        return session;
    }

private:
    GuardedBuffer m_buffer;
};

int GetScalar(void* record, int id, bool range = false) {
    SHORT value = -12345;
    const int result = range ? VXDD_GetRange(record, id, reinterpret_cast<INT_PTR>(&value))
                             : VXDD_GetData(record, id, reinterpret_cast<INT_PTR>(&value));
    EXPECT_EQ(result, kVxddOk) << "id " << id;
    return value;
}

TEST(VxddInfo, DriverInfoReportsItsSizeAndRefusesNamesThatDoNotFit) {
    EXPECT_EQ(VXDD_GetDrivInfo(nullptr, nullptr), 34);
    GuardedBuffer info(sizeof(VxddDriverInfo), 0);
    EXPECT_EQ(VXDD_GetDrivInfo(nullptr, info.data()), 0);

    CallerRecord record(kVxddSessionThreshold);
    const std::string fits(31, 'M');
    record.SetName(kVxddModelNameOffset, fits);
    ASSERT_EQ(VXDD_GetDrivInfo(record.get(), info.data()), 34);
    auto* block = reinterpret_cast<VxddDriverInfo*>(info.data());
    EXPECT_EQ(block->version, 48);
    EXPECT_EQ(std::string(block->modelName), fits);

    GuardedBuffer refused(sizeof(VxddDriverInfo), 0);
    record.SetName(kVxddModelNameOffset, std::string(32, 'M'));
    EXPECT_EQ(VXDD_GetDrivInfo(record.get(), refused.data()), 0);
    EXPECT_EQ(reinterpret_cast<VxddDriverInfo*>(refused.data())->version, 0);
}

TEST(VxddInfo, NameFieldsWithoutTerminatorAreReadWithinTheirExtent) {
    // A record that ends where the session field begins, every name byte set.
    GuardedBuffer record(kVxddSessionOffset, 'N');
    GuardedBuffer info(sizeof(VxddDriverInfo), 0);
    EXPECT_EQ(VXDD_GetDrivInfo(record.data(), info.data()), 0);
    GuardedBuffer devMode(kVxddDevModeBytes, 0);
    EXPECT_EQ(VXDD_GetOrgDevMode(record.data(), devMode.data()), 0);
}

TEST(VxddInfo, CommandLevelsComeFromTheTable) {
    const struct {
        int id;
        int level;
    } cases[] = {{20, 1}, {10, 2}, {30, 2},  {213, 2},  {80, 3},  {217, 3}, {1024, 3}, {232, 4}, {202, -1},
                 {215, -1}, {226, -1}, {227, -1}, {235, -1}, {0, -1}, {-1, -1}, {1025, -1}};
    for (const auto& c : cases) EXPECT_EQ(VXDD_GetCmdLevel(nullptr, c.id), c.level) << "id " << c.id;
}

TEST(VxddInfo, OriginalDevModeIsTheModelDefault) {
    CallerRecord record(kVxddSessionThreshold);
    GuardedBuffer devMode(kVxddDevModeBytes, 0);
    ASSERT_EQ(VXDD_GetOrgDevMode(record.get(), devMode.data()), 1);
    const auto* dm = reinterpret_cast<const DEVMODEW*>(devMode.data());
    EXPECT_EQ(std::wstring(dm->dmDeviceName), PrinterOf(kBase).substr(0, 31));
    EXPECT_EQ(dm->dmSize + dm->dmDriverExtra, kVxddDevModeBytes);
    EXPECT_EQ(dm->dmCopies, 1);

    CallerRecord unknown(kVxddSessionThreshold, kUnknownPrinter);
    EXPECT_EQ(VXDD_GetOrgDevMode(unknown.get(), devMode.data()), 0);
    EXPECT_EQ(VXDD_GetOrgDevMode(nullptr, devMode.data()), 0);
}

TEST(VxddSession, OpenAndCloseFollowTheRecordSize) {
    EXPECT_EQ(VXDD_Open(nullptr), kVxddBadArgument);
    EXPECT_EQ(VXDD_Close(nullptr), 0);

    CallerRecord small(kVxddSessionThreshold - 1);
    EXPECT_EQ(VXDD_Open(small.get()), kVxddOk);
    EXPECT_EQ(small.Session(), nullptr);
    EXPECT_EQ(VXDD_Close(small.get()), 0);
    EXPECT_EQ(VXDD_SetData(small.get(), 10, 3), kVxddOk);
    EXPECT_EQ(small.devMode()->dmCopies, 3);

    CallerRecord record(kVxddSessionThreshold);
    ASSERT_EQ(VXDD_Open(record.get()), kVxddOk);
    EXPECT_NE(record.Session(), nullptr);
    EXPECT_EQ(VXDD_Close(record.get()), 1);
    EXPECT_EQ(record.Session(), nullptr);
    EXPECT_EQ(VXDD_Close(record.get()), 0);
    // After the close a data call runs without the freed session.
    EXPECT_EQ(VXDD_SetData(record.get(), 10, 4), kVxddOk);
    EXPECT_EQ(record.devMode()->dmCopies, 4);
}

// What a session holds between two data calls.
VxddSession HeldBy(HGLOBAL session) {
    VxddSession held{};
    const auto* block = static_cast<const VxddSession*>(GlobalLock(session));
    if (block != nullptr) {
        held = *block;
        GlobalUnlock(session);
    }
    return held;
}

TEST(VxddSession, ValueSetByOneCallReadsBackInTheNext) {
    CallerRecord record(kVxddSessionThreshold + 64);
    ASSERT_EQ(VXDD_Open(record.get()), kVxddOk);
    EXPECT_EQ(HeldBy(record.Session()).settings, nullptr);
    EXPECT_EQ(VXDD_SetData(record.get(), 10, 7), kVxddOk);
    const VxddSession first = HeldBy(record.Session());
    ASSERT_NE(first.settings, nullptr);
    EXPECT_NE(first.printer, nullptr);
    // A mark on the object the first call built, which no data call touches.
    first.settings->SetUiState(0x5A);
    EXPECT_EQ(record.devMode()->dmCopies, 7);
    EXPECT_EQ(GetScalar(record.get(), 10), 7);
    EXPECT_EQ(VXDD_SetData(record.get(), 20, DMORIENT_LANDSCAPE), kVxddOk);
    EXPECT_EQ(GetScalar(record.get(), 20), DMORIENT_LANDSCAPE);
    // The later calls used the object and the printer of the first.
    const VxddSession later = HeldBy(record.Session());
    EXPECT_EQ(later.settings, first.settings);
    EXPECT_EQ(later.printer, first.printer);
    EXPECT_EQ(later.settings->GetUiState(), 0x5A);
    EXPECT_EQ(VXDD_Close(record.get()), 1);
}

TEST(VxddSession, RecordsWhoseDevModeWouldCoverTheNamesAreRefused) {
    for (int size : {-1, 0, kVxddMinimumRecordSize - 1}) {
        GuardedBuffer record(kVxddSessionOffset + kVxddDevModeBytes, 0);
        const SHORT word = static_cast<SHORT>(size);
        std::memcpy(record.data() + kVxddSizeOffset, &word, sizeof(word));
        SHORT value = 0;
        EXPECT_EQ(VXDD_GetData(record.data(), 10, reinterpret_cast<INT_PTR>(&value)), kVxddBadArgument) << size;
        EXPECT_EQ(VXDD_SetData(record.data(), 10, 2), kVxddBadArgument) << size;
    }
    EXPECT_EQ(VXDD_SetData(nullptr, 10, 2), kVxddBadArgument);
}

TEST(VxddSession, WithoutAModelNoSettingsObjectIsBuilt) {
    CallerRecord record(kVxddSessionThreshold, kUnknownPrinter);
    const auto before = record.DevModeBytes();
    EXPECT_EQ(VXDD_SetData(record.get(), 10, 2), kVxddNoSettings);
    EXPECT_EQ(record.DevModeBytes(), before);
}

struct SetCase {
    int id;
    int value;
    int result;
};

TEST(VxddSetting, ScalarSetsChangeTheDevModeOrLeaveItAsItWas) {
    const SetCase cases[] = {
        {10, 1, kVxddOk},           {10, 9999, kVxddOk},          {10, 0, kVxddBadArgument},
        {10, 10000, kVxddBadArgument}, {10, -1, kVxddBadArgument}, {20, 2, kVxddOk},
        {20, 3, kVxddBadArgument},  {20, 0, kVxddBadArgument},    {50, 1, kVxddUnsupported},
        {60, 1, kVxddUnsupported},  {216, 0, kVxddBadArgument},   {222, 0, kVxddBadArgument},
        {224, 0, kVxddBadArgument}, {218, 1, kVxddBadArgument},   {202, 1, kVxddUnsupported},
    };
    for (const SetCase& c : cases) {
        CallerRecord record(kVxddSessionThreshold);
        const auto before = record.DevModeBytes();
        EXPECT_EQ(VXDD_SetData(record.get(), c.id, c.value), c.result) << "id " << c.id << " value " << c.value;
        if (c.result != kVxddOk) {
            EXPECT_EQ(record.DevModeBytes(), before) << "id " << c.id << " value " << c.value;
        } else if (c.id == 10) {
            EXPECT_EQ(record.devMode()->dmCopies, c.value);
        } else if (c.id == 20) {
            EXPECT_EQ(record.devMode()->dmOrientation, c.value);
        }
    }
}

TEST(VxddSetting, ScalarGetsAndRanges) {
    CallerRecord record(kVxddSessionThreshold);
    EXPECT_EQ(GetScalar(record.get(), 10, true), 9999);
    EXPECT_EQ(GetScalar(record.get(), 50, true), 2);
    EXPECT_EQ(GetScalar(record.get(), 216, true), 0);
    EXPECT_EQ(GetScalar(record.get(), 20), DMORIENT_PORTRAIT);
    EXPECT_EQ(GetScalar(record.get(), 60), static_cast<int>(record.devMode()->dmMediaType & 0xFFFF));
    EXPECT_EQ(GetScalar(record.get(), 222), 0);
    SHORT cell;
    EXPECT_EQ(VXDD_GetRange(record.get(), 20, reinterpret_cast<INT_PTR>(&cell)), kVxddUnsupported);
    for (int id : {10, 20, 50, 60, 201, 212, 218, 222, 224, 236}) {
        EXPECT_EQ(VXDD_GetData(record.get(), id, 0), kVxddBadArgument) << "id " << id;
    }
    for (int id : {10, 50, 60, 201, 212, 216, 218, 222, 224, 236})
        EXPECT_EQ(VXDD_GetRange(record.get(), id, 0), kVxddBadArgument) << "id " << id;
}

TEST(VxddSetting, ValueListsReportTheirSizeFirstAndFillOnTheSecondCall) {
    CallerRecord record(kVxddSessionThreshold);
    for (int id : {60, 201, 236}) {
        VxddValueList list = {-1, -1, nullptr};
        ASSERT_EQ(VXDD_GetRange(record.get(), id, reinterpret_cast<INT_PTR>(&list)), kVxddOk) << id;
        ASSERT_GT(list.count, 0) << id;
        const int size = list.elementSize;
        EXPECT_EQ(size, id == 236 ? 4 : 2);
        GuardedBuffer elements(static_cast<size_t>(list.count) * size, 0xEE);
        VxddValueList filled = {0, 0, elements.data()};
        ASSERT_EQ(VXDD_GetRange(record.get(), id, reinterpret_cast<INT_PTR>(&filled)), kVxddOk) << id;
        EXPECT_EQ(filled.count, list.count);
        if (id == 60) {
            // Plain paper, the record's media, is offered by its source.
            bool plain = false;
            for (int i = 0; i < filled.count; ++i) plain = plain || reinterpret_cast<SHORT*>(elements.data())[i] == 1;
            EXPECT_TRUE(plain);
        }
        if (id == 236) {
            EXPECT_EQ(reinterpret_cast<int*>(elements.data())[0], 1);
        }
    }
    for (int id : {222, 224}) {
        VxddValueList list = {-1, -1, nullptr};
        ASSERT_EQ(VXDD_GetRange(record.get(), id, reinterpret_cast<INT_PTR>(&list)), kVxddOk);
        EXPECT_EQ(list.count, 0);
    }
}

TEST(VxddSetting, IntentSetIsCheckedAgainstItsList) {
    CallerRecord record(kVxddSessionThreshold);
    VxddValueList list = {0, 0, nullptr};
    ASSERT_EQ(VXDD_GetRange(record.get(), 201, reinterpret_cast<INT_PTR>(&list)), kVxddOk);
    std::vector<SHORT> values(list.count);
    list.elements = values.data();
    ASSERT_EQ(VXDD_GetRange(record.get(), 201, reinterpret_cast<INT_PTR>(&list)), kVxddOk);
    ASSERT_FALSE(values.empty());
    for (SHORT v : values) {
        EXPECT_EQ(VXDD_SetData(record.get(), 201, v), kVxddOk) << v;
        EXPECT_EQ(GetScalar(record.get(), 201), v);
    }
    const auto before = record.DevModeBytes();
    EXPECT_EQ(VXDD_SetData(record.get(), 201, 15), kVxddBadArgument);
    EXPECT_EQ(record.DevModeBytes(), before);
}

TEST(VxddSetting, ColourKindOutsideTheBlockValuesIsNotExpressible) {
    CallerRecord record(kVxddSessionThreshold);
    int value = 0;
    ASSERT_EQ(VXDD_GetData(record.get(), 236, reinterpret_cast<INT_PTR>(&value)), kVxddOk);
    EXPECT_EQ(value, 2);
    // A kind the blocks have no value for, as a foreign program may leave it.
    const SHORT kind = 3;
    std::memcpy(reinterpret_cast<BYTE*>(record.devMode()) + 340, &kind, sizeof(kind));
    EXPECT_EQ(VXDD_GetData(record.get(), 236, reinterpret_cast<INT_PTR>(&value)), kVxddNotExpressible);
}

TEST(VxddSetting, BlocksWithAnotherVersionOrSizeAreRefusedUntouched) {
    CallerRecord record(kVxddSessionThreshold);
    const DWORD good[3] = {1, 12, 0};
    DWORD block[3];
    std::memcpy(block, good, sizeof(block));
    ASSERT_EQ(VXDD_GetData(record.get(), 234, reinterpret_cast<INT_PTR>(block)), kVxddOk);
    const DWORD bad[][3] = {{2, 12, 77}, {1, 11, 77}, {1, 16, 77}, {0, 0, 77}};
    for (const auto& b : bad) {
        std::memcpy(block, b, sizeof(block));
        const auto before = record.DevModeBytes();
        EXPECT_EQ(VXDD_GetData(record.get(), 234, reinterpret_cast<INT_PTR>(block)), kVxddBadArgument);
        EXPECT_EQ(VXDD_SetData(record.get(), 234, reinterpret_cast<INT_PTR>(block)), kVxddBadArgument);
        EXPECT_EQ(block[2], 77u);
        EXPECT_EQ(record.DevModeBytes(), before);
    }
    GuardedBuffer spec(16, 0);
    EXPECT_EQ(VXDD_GetData(record.get(), 231, reinterpret_cast<INT_PTR>(spec.data())), kVxddOk);
    EXPECT_EQ(reinterpret_cast<DWORD*>(spec.data())[1], 16u);
}

TEST(VxddSetting, EveryBlockIsCheckedBeforeTheSettings) {
    const struct {
        int id;
        DWORD setSize, getSize, rangeSize;
    } blocks[] = {{204, 12, 12, 12}, {205, 12, 12, 12}, {219, 20, 20, 12}, {221, 0, 36, 0},
                  {228, 20, 20, 20}, {229, 24, 24, 24}, {233, 12, 16, sizeof(void*) == 8 ? 32u : 28u},
                  {234, 12, 12, sizeof(void*) == 8 ? 24u : 20u}, {232, 0, sizeof(VxddRenderRequest), 16}};
    CallerRecord record(kVxddSessionThreshold);
    for (const auto& b : blocks) {
        for (int operation = 0; operation < 3; ++operation) {
            const DWORD size = operation == 0 ? b.setSize : operation == 1 ? b.getSize : b.rangeSize;
            if (size == 0) continue;
            const DWORD headers[][2] = {{2, size}, {1, size - 1}, {1, size + 4}};
            for (const auto& header : headers) {
                GuardedBuffer block(size + 4, 0x5C);
                std::memcpy(block.data(), header, sizeof(header));
                const auto before = block.bytes();
                const auto devMode = record.DevModeBytes();
                const INT_PTR data = reinterpret_cast<INT_PTR>(block.data());
                const int result = operation == 0   ? VXDD_SetData(record.get(), b.id, data)
                                   : operation == 1 ? VXDD_GetData(record.get(), b.id, data)
                                                    : VXDD_GetRange(record.get(), b.id, data);
                EXPECT_EQ(result, kVxddBadArgument) << "id " << b.id << " operation " << operation;
                EXPECT_EQ(block.bytes(), before) << "id " << b.id << " operation " << operation;
                EXPECT_EQ(record.DevModeBytes(), devMode) << "id " << b.id << " operation " << operation;
            }
        }
    }
}

struct Block {
    std::vector<DWORD> words;
    Block(DWORD size, std::initializer_list<DWORD> fields) : words(size / 4, 0) {
        words[0] = 1;
        words[1] = size;
        std::copy(fields.begin(), fields.end(), words.begin() + 2);
    }
    INT_PTR data() { return reinterpret_cast<INT_PTR>(words.data()); }
};

TEST(VxddSetting, PosterChoicesFollowTheRangeAndTheMultiPageWord) {
    CallerRecord record(kVxddSessionThreshold);
    Block range(20, {});
    ASSERT_EQ(VXDD_GetRange(record.get(), 228, range.data()), kVxddOk);
    EXPECT_EQ(range.words[2], 15u);
    const struct {
        DWORD value;
        int result;
        SHORT multiPage;  // the word at 872 afterwards
    } cases[] = {{2, kVxddOk, -1}, {4, kVxddOk, -2}, {8, kVxddOk, -3}, {1, kVxddOk, 1},
                 {3, kVxddBadArgument, 1}, {0x10000, kVxddBadArgument, 1}, {0, kVxddBadArgument, 1}};
    for (const auto& c : cases) {
        Block set(20, {c.value});
        EXPECT_EQ(VXDD_SetData(record.get(), 228, set.data()), c.result) << c.value;
        SHORT word;
        std::memcpy(&word, reinterpret_cast<BYTE*>(record.devMode()) + 872, sizeof(word));
        EXPECT_EQ(word, c.multiPage) << c.value;
        Block get(20, {});
        ASSERT_EQ(VXDD_GetData(record.get(), 228, get.data()), kVxddOk);
        EXPECT_EQ(get.words[2], c.result == kVxddOk ? c.value : 1u) << c.value;
    }
}

TEST(VxddSetting, PosterOptionsExistOnlyForPosters) {
    CallerRecord record(kVxddSessionThreshold);
    Block range(24, {});
    ASSERT_EQ(VXDD_GetRange(record.get(), 229, range.data()), kVxddOk);
    EXPECT_EQ(range.words[3], 0u);
    Block none(24, {0, 1});
    EXPECT_EQ(VXDD_SetData(record.get(), 229, none.data()), kVxddBadArgument);

    Block poster(20, {2});  // two by two pages
    ASSERT_EQ(VXDD_SetData(record.get(), 228, poster.data()), kVxddOk);
    ASSERT_EQ(VXDD_GetRange(record.get(), 229, range.data()), kVxddOk);
    EXPECT_EQ(range.words[3], 0xFu);
    const struct {
        DWORD flags, pages;
        int result;
    } cases[] = {{0, 0x5, kVxddOk}, {0, 0xF, kVxddOk}, {3, 0xF, kVxddBadArgument}, {0, 0x10, kVxddBadArgument},
                 {0, 0, kVxddBadArgument}, {4, 0xF, kVxddBadArgument}};
    for (const auto& c : cases) {
        Block set(24, {c.flags, c.pages});
        EXPECT_EQ(VXDD_SetData(record.get(), 229, set.data()), c.result) << c.flags << " " << c.pages;
        if (c.result != kVxddOk) continue;
        Block get(24, {});
        ASSERT_EQ(VXDD_GetData(record.get(), 229, get.data()), kVxddOk);
        EXPECT_EQ(get.words[3], c.pages);
    }
}

// The borderless options of a cutter: bit 2 chooses the kind, bit 0 the
// option of the one kind and bit 1 that of the other; each is switched on
// and off again and read back.
TEST(VxddSetting, BorderlessOptionsSwitchBothWays) {
    CallerRecord record(kVxddSessionThreshold, Ansi(PrinterOf(kPicRules)));
    ASSERT_EQ(VXDD_SetData(record.get(), 40, 20), kVxddOk);
    for (const DWORD wanted : {4u | 1u, 4u, 2u, 0u, 4u | 1u, 2u, 0u}) {
        Block set(12, {wanted});
        ASSERT_EQ(VXDD_SetData(record.get(), 205, set.data()), kVxddOk) << wanted;
        Block get(12, {});
        ASSERT_EQ(VXDD_GetData(record.get(), 205, get.data()), kVxddOk) << wanted;
        EXPECT_EQ(get.words[2] & 7u, wanted) << wanted;
    }
}

// The demo model's options: on the sheet feeder centring (80), the option
// of id 210 and bidirectional printing (212) are free, the adjustment (220)
// needs a borderless source, and the borderless feeder offers its two; the
// cutter of the pic-rules model locks bidirectional printing.
TEST(VxddSetting, OptionsAreSetOnlyWithinTheirRange) {
    const struct {
        const wchar_t* model;
        int source;
        int id;
        int range;
        std::vector<int> accepted;  // in this order, each one read back
        std::vector<int> refused;
    } cases[] = {
        {kBase, 7, 80, 1, {1, 0}, {2, -1}},  {kBase, 7, 210, 1, {1, 0}, {2, -1}},
        {kBase, 7, 212, 1, {1, 0}, {2, -1}}, {kBase, 7, 220, -1, {}, {1, 0}},
        {kBase, 259, 220, 2, {2, 1}, {3, 0}}, {kPicRules, 20, 212, 0, {}, {0, 1}},
    };
    for (const auto& c : cases) {
        CallerRecord record(kVxddSessionThreshold, Ansi(PrinterOf(c.model)));
        ASSERT_EQ(VXDD_SetData(record.get(), 40, c.source), kVxddOk) << c.source;
        EXPECT_EQ(GetScalar(record.get(), c.id, true), c.range) << "id " << c.id << " source " << c.source;
        for (int v : c.accepted) {
            EXPECT_EQ(VXDD_SetData(record.get(), c.id, v), kVxddOk) << "id " << c.id << " value " << v;
            EXPECT_EQ(GetScalar(record.get(), c.id), v) << "id " << c.id << " source " << c.source;
        }
        for (int v : c.refused) {
            const auto before = record.DevModeBytes();
            EXPECT_EQ(VXDD_SetData(record.get(), c.id, v), kVxddBadArgument) << "id " << c.id << " value " << v;
            EXPECT_EQ(record.DevModeBytes(), before) << "id " << c.id << " value " << v;
        }
    }
    // The print-mode option bytes: the model offers the fourth and the
    // fifth; they are taken and read back, the others stay zero.
    CallerRecord record(kVxddSessionThreshold);
    Block range(12, {});
    ASSERT_EQ(VXDD_GetRange(record.get(), 219, range.data()), kVxddOk);
    EXPECT_EQ(range.words[2], 0x18u);
    Block set(20, {});
    auto* bytes = reinterpret_cast<BYTE*>(set.words.data()) + 8;
    for (int i = 0; i < 10; ++i) bytes[i] = static_cast<BYTE>(i + 1);
    EXPECT_EQ(VXDD_SetData(record.get(), 219, set.data()), kVxddOk);
    Block get(20, {});
    ASSERT_EQ(VXDD_GetData(record.get(), 219, get.data()), kVxddOk);
    const auto* got = reinterpret_cast<BYTE*>(get.words.data()) + 8;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(got[i], i == 3 || i == 4 ? i + 1 : 0) << i;
}

// Each media is judged by the print mode the look-up of mode id 0 finds:
// none has that id, so it is the first, plain paper's standard colour mode.
// In the pic-rules model its colour block offers intent 6 (rank flag 0x40)
// but neither 9 nor the bit its intent-8 field names (9 again), and its
// monochrome variant offers none; the base model offers no intent at all.
TEST(VxddSetting, ExtendedIntentListsTheMediaThatAllowIt) {
    CallerRecord record(kVxddSessionThreshold, Ansi(PrinterOf(kPicRules)));
    const DWORD rangeSize = sizeof(void*) == 8 ? 32 : 28;
    Block unknownIntent(rangeSize, {2, 7});
    EXPECT_EQ(VXDD_GetRange(record.get(), 233, unknownIntent.data()), kVxddBadArgument);
    Block unknownColour(rangeSize, {5, 6});
    EXPECT_EQ(VXDD_GetRange(record.get(), 233, unknownColour.data()), kVxddBadArgument);
    const struct {
        DWORD colour;
        DWORD intent;
        std::vector<SHORT> media;
    } cases[] = {{2, 6, {1, 3, 256}}, {2, 8, {}}, {2, 9, {}}, {1, 6, {}}, {1, 8, {}}, {1, 9, {}}, {256, 6, {}}};
    for (const auto& c : cases) {
        Block sizing(rangeSize, {c.colour, c.intent});
        ASSERT_EQ(VXDD_GetRange(record.get(), 233, sizing.data()), kVxddOk) << c.colour << "/" << c.intent;
        EXPECT_EQ(sizing.words[5], 2u);
        ASSERT_EQ(sizing.words[4], c.media.size()) << c.colour << "/" << c.intent;
        if (c.media.empty()) continue;
        GuardedBuffer media(c.media.size() * 2, 0);
        void* pointer = media.data();
        std::memcpy(&sizing.words[6], &pointer, sizeof(pointer));
        ASSERT_EQ(VXDD_GetRange(record.get(), 233, sizing.data()), kVxddOk);
        const auto* got = reinterpret_cast<const SHORT*>(media.data());
        EXPECT_EQ(std::vector<SHORT>(got, got + c.media.size()), c.media) << c.colour << "/" << c.intent;
    }

    // The record is in colour: only intent 6 is taken, and read back with
    // the class of its sheet-feed kind. No media list can be built for an
    // intent other than 6, 8 and 9.
    const struct {
        DWORD intent;
        int result;
    } refused[] = {{8, kVxddBadArgument}, {9, kVxddBadArgument}, {7, kVxddNoSettings}};
    for (const auto& r : refused) {
        const auto before = record.DevModeBytes();
        Block set(12, {r.intent});
        EXPECT_EQ(VXDD_SetData(record.get(), 233, set.data()), r.result) << r.intent;
        EXPECT_EQ(record.DevModeBytes(), before) << r.intent;
    }
    Block set(12, {6});
    ASSERT_EQ(VXDD_SetData(record.get(), 233, set.data()), kVxddOk);
    Block get(16, {});
    ASSERT_EQ(VXDD_GetData(record.get(), 233, get.data()), kVxddOk);
    EXPECT_EQ(get.words[2], 3u);
    EXPECT_EQ(get.words[3], 6u);
    // Where no media offers it, it is refused.
    CallerRecord base(kVxddSessionThreshold);
    const auto before = base.DevModeBytes();
    EXPECT_EQ(VXDD_SetData(base.get(), 233, set.data()), kVxddBadArgument);
    EXPECT_EQ(base.DevModeBytes(), before);
}

std::vector<int> ListOf(void* record, int id) {
    VxddValueList list = {0, 0, nullptr};
    EXPECT_EQ(VXDD_GetRange(record, id, reinterpret_cast<INT_PTR>(&list)), kVxddOk) << id;
    std::vector<int> values;
    if (list.count <= 0) return values;
    GuardedBuffer elements(static_cast<size_t>(list.count) * list.elementSize, 0);
    list.elements = elements.data();
    EXPECT_EQ(VXDD_GetRange(record, id, reinterpret_cast<INT_PTR>(&list)), kVxddOk) << id;
    for (int i = 0; i < list.count; ++i)
        values.push_back(list.elementSize == 2 ? reinterpret_cast<SHORT*>(elements.data())[i]
                                               : reinterpret_cast<int*>(elements.data())[i]);
    return values;
}

TEST(VxddItems, SourceIsSetFromItsListOnly) {
    CallerRecord record(kVxddSessionThreshold);
    const std::vector<int> sources = ListOf(record.get(), 40);
    ASSERT_FALSE(sources.empty());
    for (int source : sources) {
        EXPECT_EQ(VXDD_SetData(record.get(), 40, source), kVxddOk) << source;
        EXPECT_EQ(record.devMode()->dmDefaultSource, source);
        EXPECT_EQ(GetScalar(record.get(), 40), source);
        // The media in force is one that the source takes.
        const std::vector<int> media = ListOf(record.get(), 60);
        std::string listed;
        for (int m : media) listed += std::to_string(m) + " ";
        SHORT priv336;
        std::memcpy(&priv336, reinterpret_cast<BYTE*>(record.devMode()) + 336, 2);
        EXPECT_NE(std::find(media.begin(), media.end(), GetScalar(record.get(), 60)), media.end())
            << source << ": " << listed << " media " << GetScalar(record.get(), 60) << " priv336 " << priv336;
    }
    const auto before = record.DevModeBytes();
    EXPECT_EQ(VXDD_SetData(record.get(), 40, 999), kVxddBadArgument);
    EXPECT_EQ(record.DevModeBytes(), before);
}

struct Quality {
    WORD manual;
    SHORT level;
    WORD media;
    WORD colour;
};

TEST(VxddItems, QualityLevelsDescendToOneThatExists) {
    CallerRecord record(kVxddSessionThreshold);
    const int top = GetScalar(record.get(), 70, true);
    ASSERT_GT(top, 0);
    const WORD media = static_cast<WORD>(GetScalar(record.get(), 60));
    const struct {
        Quality block;
        int result;
    } cases[] = {{{1, 0, media, 2}, kVxddBadArgument},
                 {{1, static_cast<SHORT>(top + 1), media, 2}, kVxddBadArgument},
                 {{2, 1, media, 2}, kVxddBadArgument},
                 {{1, 1, 999, 2}, kVxddBadArgument}};
    for (const auto& c : cases) {
        const auto before = record.DevModeBytes();
        Quality block = c.block;
        EXPECT_EQ(VXDD_SetData(record.get(), 70, reinterpret_cast<INT_PTR>(&block)), c.result) << c.block.level;
        EXPECT_EQ(record.DevModeBytes(), before) << c.block.level;
    }
    for (SHORT level = 1; level <= top; ++level) {
        Quality block = {1, level, media, 2};
        EXPECT_EQ(VXDD_SetData(record.get(), 70, reinterpret_cast<INT_PTR>(&block)), kVxddOk) << level;
        Quality got = {};
        ASSERT_EQ(VXDD_GetData(record.get(), 70, reinterpret_cast<INT_PTR>(&got)), kVxddOk);
        EXPECT_EQ(got.manual, 1);
        EXPECT_GE(got.level, 1);
        EXPECT_LE(got.level, level);
        EXPECT_EQ(got.media, media);
        EXPECT_EQ(got.colour, 2);
    }
    Quality automatic = {0, 0, 0, 0};
    EXPECT_EQ(VXDD_SetData(record.get(), 70, reinterpret_cast<INT_PTR>(&automatic)), kVxddOk);
}

TEST(VxddItems, QualityLevelsOfAMediaCarryTheirLabels) {
    CallerRecord record(kVxddSessionThreshold);
    const DWORD media = static_cast<DWORD>(GetScalar(record.get(), 60));
    const DWORD size = sizeof(void*) == 8 ? 40 : 32;
    Block sizing(size, {media, 2});
    ASSERT_EQ(VXDD_GetRange(record.get(), 225, sizing.data()), kVxddOk);
    const DWORD count = sizing.words[4];
    ASSERT_GT(count, 0u);
    GuardedBuffer entries(12 * count, 0x77);
    Block filled(size, {media, 2});
    void* pointer = entries.data();
    std::memcpy(reinterpret_cast<BYTE*>(filled.words.data()) + (sizeof(void*) == 8 ? 24 : 20), &pointer,
                sizeof(pointer));
    ASSERT_EQ(VXDD_GetRange(record.get(), 225, filled.data()), kVxddOk);
    ASSERT_EQ(filled.words[4], count);
    const auto* e = reinterpret_cast<const DWORD*>(entries.data());
    if (count == 1) {
        EXPECT_EQ(e[0], 1u);
    }
    for (DWORD k = 0; k < count; ++k) {
        EXPECT_EQ(e[3 * k + 2], 0x77777777u) << "the caller's third word stays";
        if (count >= 3 && k > 0 && k + 1 < count) {
            EXPECT_EQ(e[3 * k + 1], 0u) << k;
        } else {
            EXPECT_NE(e[3 * k + 1], 0u) << k;
        }
    }
    Block none(size, {999, 2});
    none.words[4] = 5;
    EXPECT_EQ(VXDD_GetRange(record.get(), 225, none.data()), kVxddOk);
    EXPECT_EQ(none.words[4], 0u);
    for (int id : {225}) {
        Block any(size, {});
        EXPECT_EQ(VXDD_GetData(record.get(), id, any.data()), kVxddUnsupported);
        EXPECT_EQ(VXDD_SetData(record.get(), id, any.data()), kVxddUnsupported);
    }
}

// A print mode chosen by colour value, media and selector reads back as it
// was chosen: the colour value of the item's kind (1 monochrome, 2
// colour), its media and its selector. Each row differs from the plain
// colour record of id 1 that a caller starts with.
TEST(VxddItems, PrintModeSelectionReadsBackWhatItSet) {
    constexpr DWORD kPlain = 1, kGlossy = 3, kMatte = 256;
    const struct {
        DWORD colour;
        DWORD media;
        DWORD selector;
    } cases[] = {{2, kGlossy, 20}, {2, kMatte, 1}, {2, kPlain, 20}, {1, kGlossy, 1}, {1, kMatte, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "colour " << c.colour << ", media " << c.media << ", selector "
                                        << c.selector);
        CallerRecord record(kVxddSessionThreshold);
        Block set(20, {c.colour, c.media, c.selector});
        ASSERT_EQ(VXDD_SetData(record.get(), 214, set.data()), kVxddOk);
        Block get(20, {});
        get.words[0] = get.words[1] = 0;
        ASSERT_EQ(VXDD_GetData(record.get(), 214, get.data()), kVxddOk);
        EXPECT_EQ(get.words[2], c.colour);
        EXPECT_EQ(get.words[3], c.media);
        EXPECT_EQ(get.words[4], c.selector);
        EXPECT_EQ(record.devMode()->dmMediaType, c.media);
    }
}

// The automatic photo correction chooses the second-group item of selector
// 3 in colour for the media, in the photo-correction model: plain and
// glossy paper have one of class 2, which reads back as on; matte paper has
// a monochrome one of class 2 first and then a colour one of class 0, which
// reads back as off. An item counts only where the source takes both its
// media and its print mode: the rear feeder takes matte paper's print mode
// but not the paper, the manual feed glossy paper but not its print mode.
TEST(VxddItems, AutomaticCorrectionReadsBackWhatItSet) {
    constexpr WORD kPlain = 1, kGlossy = 3, kMatte = 256;
    const std::string printer = Ansi(PrinterOf(kPhotoCorrection));
    const struct {
        int source;
        WORD media;
        int result;
        WORD on;
    } cases[] = {
        {7, kPlain, kVxddOk, 1},   {7, kGlossy, kVxddOk, 1},           {7, kMatte, kVxddOk, 0},
        {256, kPlain, kVxddOk, 1}, {256, kMatte, kVxddBadArgument, 0}, {4, kMatte, kVxddOk, 0},
        {4, kGlossy, kVxddBadArgument, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "source " << c.source << ", media " << c.media);
        CallerRecord record(kVxddSessionThreshold, printer);
        ASSERT_EQ(VXDD_SetData(record.get(), 40, c.source), kVxddOk);
        const auto before = record.DevModeBytes();
        WORD set[2] = {1, c.media};
        EXPECT_EQ(VXDD_SetData(record.get(), 200, reinterpret_cast<INT_PTR>(set)), c.result);
        if (c.result != kVxddOk) {
            EXPECT_EQ(record.DevModeBytes(), before);
            continue;
        }
        WORD get[3] = {9, 9, 9};
        ASSERT_EQ(VXDD_GetData(record.get(), 200, reinterpret_cast<INT_PTR>(get)), kVxddOk);
        EXPECT_EQ(get[0], c.on);
        EXPECT_EQ(get[1], c.media);
        EXPECT_EQ(get[2], 0);
        EXPECT_EQ(record.devMode()->dmMediaType, c.media);
        const BYTE* dm = reinterpret_cast<const BYTE*>(record.devMode());
        SHORT selector, colorMode, correction;
        std::memcpy(&selector, dm + 328, sizeof selector);
        std::memcpy(&colorMode, dm + 340, sizeof colorMode);
        std::memcpy(&correction, dm + 320, sizeof correction);
        EXPECT_EQ(selector, 3);
        EXPECT_EQ(colorMode, 1) << "the colour item";
        EXPECT_EQ(correction, 0);
    }
}

// The media of the colour items of selector 3 that the source takes, in
// table order; the count and element size written, the two words after them
// cleared.
TEST(VxddItems, AutomaticCorrectionListsTheMediaOfTheSource) {
    const std::string printer = Ansi(PrinterOf(kPhotoCorrection));
    const struct {
        int source;
        std::vector<int> media;
    } cases[] = {{7, {1, 3, 256}}, {256, {1, 3}}, {4, {1, 256}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "source " << c.source);
        CallerRecord record(kVxddSessionThreshold, printer);
        ASSERT_EQ(VXDD_SetData(record.get(), 40, c.source), kVxddOk);
        EXPECT_EQ(ListOf(record.get(), 200), c.media);
        BYTE block[sizeof(VxddValueList)];
        std::memset(block, 0xA5, sizeof block);
        std::memset(block + offsetof(VxddValueList, elements), 0, sizeof(void*));
        ASSERT_EQ(VXDD_GetRange(record.get(), 200, reinterpret_cast<INT_PTR>(block)), kVxddOk);
        const auto* words = reinterpret_cast<const SHORT*>(block);
        EXPECT_EQ(words[0], static_cast<SHORT>(c.media.size()));
        EXPECT_EQ(words[1], 2);
        if (sizeof(void*) == 8) {
            EXPECT_EQ(words[2], 0);
            EXPECT_EQ(words[3], 0);
        }
    }
}

TEST(VxddItems, PrintModeSelectionAndCorrection) {
    CallerRecord record(kVxddSessionThreshold);
    Block get(20, {});
    get.words[0] = get.words[1] = 0;
    ASSERT_EQ(VXDD_GetData(record.get(), 214, get.data()), kVxddOk);
    EXPECT_EQ(get.words[0], 1u);
    EXPECT_EQ(get.words[1], 20u);
    EXPECT_EQ(get.words[2], 2u);
    EXPECT_EQ(get.words[3], static_cast<DWORD>(GetScalar(record.get(), 60)));

    Block range(sizeof(void*) == 8 ? 32 : 28, {2, 999});
    ASSERT_EQ(VXDD_GetRange(record.get(), 214, range.data()), kVxddOk);
    EXPECT_EQ(range.words[4], 0u);
    Block set(20, {2, get.words[3], 999});
    const auto before = record.DevModeBytes();
    EXPECT_EQ(VXDD_SetData(record.get(), 214, set.data()), kVxddBadArgument);
    Block shortSet(16, {2, get.words[3]});
    EXPECT_EQ(VXDD_SetData(record.get(), 214, shortSet.data()), kVxddBadArgument);
    EXPECT_EQ(record.DevModeBytes(), before);

    // Automatic correction: no item for an unknown media; the caller's list
    // count stays when nothing is found.
    WORD correction[2] = {1, 999};
    EXPECT_EQ(VXDD_SetData(record.get(), 200, reinterpret_cast<INT_PTR>(correction)), kVxddBadArgument);
    correction[0] = 2;
    EXPECT_EQ(VXDD_SetData(record.get(), 200, reinterpret_cast<INT_PTR>(correction)), kVxddBadArgument);
    EXPECT_EQ(record.DevModeBytes(), before);
    WORD state[3] = {9, 9, 9};
    ASSERT_EQ(VXDD_GetData(record.get(), 200, reinterpret_cast<INT_PTR>(state)), kVxddOk);
    EXPECT_EQ(state[2], 0);
    const std::vector<int> media = ListOf(record.get(), 200);
    for (int m : media) {
        WORD on[2] = {1, static_cast<WORD>(m)};
        EXPECT_EQ(VXDD_SetData(record.get(), 200, reinterpret_cast<INT_PTR>(on)), kVxddOk) << m;
    }
}

#pragma pack(push, 1)
struct PaperRange16 {
    SHORT maxWidth, maxLength, minWidth, minLength;
    WORD count;
    WORD* list;
};
#pragma pack(pop)

TEST(VxddPaper, PapersOfTheSourceAndTheUserSizeLimits) {
    CallerRecord record(kVxddSessionThreshold);
    PaperRange16 range = {};
    ASSERT_EQ(VXDD_GetRange(record.get(), 30, reinterpret_cast<INT_PTR>(&range)), kVxddOk);
    ASSERT_GT(range.count, 0);
    ASSERT_GT(range.maxWidth, range.minWidth);
    GuardedBuffer ids(range.count * sizeof(WORD), 0);
    range.list = reinterpret_cast<WORD*>(ids.data());
    ASSERT_EQ(VXDD_GetRange(record.get(), 30, reinterpret_cast<INT_PTR>(&range)), kVxddOk);
    const WORD* listed = reinterpret_cast<WORD*>(ids.data());
    EXPECT_NE(std::find(listed, listed + range.count, 9), listed + range.count) << "A4";

    Block wide(sizeof(void*) == 8 ? 40 : 32, {});
    ASSERT_EQ(VXDD_GetRange(record.get(), 203, wide.data()), kVxddOk);
    EXPECT_EQ(wide.words[6], range.count);
    EXPECT_EQ(static_cast<int>(wide.words[4]), range.minWidth);
    EXPECT_EQ(static_cast<int>(wide.words[5]), range.minLength);

    const SHORT w0 = range.minWidth, l0 = range.minLength, w1 = range.maxWidth, l1 = range.maxLength;
    const struct {
        SHORT width, length;
        WORD paper;
        int result;
    } cases[] = {{0, 0, 9, kVxddOk},
                 {0, 0, 999, kVxddBadArgument},
                 {-1, 0, 9, kVxddBadArgument},
                 {w0, l0, 256, kVxddOk},
                 {w1, l1, 256, kVxddOk},
                 {static_cast<SHORT>(w0 - 1), l0, 256, kVxddBadArgument},
                 {w0, static_cast<SHORT>(l0 - 1), 256, kVxddBadArgument},
                 {static_cast<SHORT>(w1 + 1), l1, 256, kVxddBadArgument},
                 {w1, static_cast<SHORT>(l1 + 1), 256, kVxddBadArgument}};
    for (const auto& c : cases) {
        CallerRecord fresh(kVxddSessionThreshold);
        const auto before = fresh.DevModeBytes();
        const WORD set[3] = {static_cast<WORD>(c.width), static_cast<WORD>(c.length), c.paper};
        EXPECT_EQ(VXDD_SetData(fresh.get(), 30, reinterpret_cast<INT_PTR>(set)), c.result)
            << c.paper << " " << c.width << "x" << c.length;
        const DEVMODEW* dm = fresh.devMode();
        if (c.result != kVxddOk) {
            EXPECT_EQ(fresh.DevModeBytes(), before) << c.paper << " " << c.width << "x" << c.length;
        } else if (c.paper == 9) {
            EXPECT_EQ(dm->dmPaperSize, 9);
            EXPECT_EQ(dm->dmPaperWidth, 2100);
            EXPECT_EQ(dm->dmPaperLength, 2970);
        } else {
            EXPECT_EQ(dm->dmPaperSize, 256);
            EXPECT_EQ(dm->dmPaperWidth, c.width);
            EXPECT_EQ(dm->dmPaperLength, c.length);
            EXPECT_EQ(dm->dmFields & 0xC, 0xCu);
        }
    }
}

TEST(VxddPaper, GeometryInBothFormsFollowsTheOrientation) {
    CallerRecord record(kVxddSessionThreshold);
    const WORD a4[3] = {0, 0, 9};
    ASSERT_EQ(VXDD_SetData(record.get(), 30, reinterpret_cast<INT_PTR>(a4)), kVxddOk);
    SHORT portrait[7] = {};
    ASSERT_EQ(VXDD_GetData(record.get(), 30, reinterpret_cast<INT_PTR>(portrait)), kVxddOk);
    EXPECT_NEAR(portrait[0], 2100, 2);
    EXPECT_NEAR(portrait[1], 2970, 2);
    EXPECT_GT(portrait[2], 0);
    EXPECT_LE(portrait[2] + portrait[4], portrait[0]);
    EXPECT_GT(portrait[3], 0);
    EXPECT_LE(portrait[3] + portrait[5], portrait[1]);
    EXPECT_EQ(portrait[6], 9);
    Block wide(36, {});
    ASSERT_EQ(VXDD_GetData(record.get(), 203, wide.data()), kVxddOk);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(static_cast<int>(wide.words[2 + i]), portrait[i]) << i;

    ASSERT_EQ(VXDD_SetData(record.get(), 20, DMORIENT_LANDSCAPE), kVxddOk);
    SHORT landscape[7] = {};
    ASSERT_EQ(VXDD_GetData(record.get(), 30, reinterpret_cast<INT_PTR>(landscape)), kVxddOk);
    EXPECT_EQ(landscape[0], portrait[1]);
    EXPECT_EQ(landscape[1], portrait[0]);

    Block bad(36, {});
    bad.words[1] = 32;
    EXPECT_EQ(VXDD_GetData(record.get(), 203, bad.data()), kVxddBadArgument);
}

TEST(VxddPaper, PrintableRectangleOnlyForOnePagePerSheet) {
    CallerRecord record(kVxddSessionThreshold);
    Block rectangle(48, {});
    ASSERT_EQ(VXDD_GetData(record.get(), 230, rectangle.data()), kVxddOk);
    EXPECT_GT(static_cast<int>(rectangle.words[4]), 0);
    EXPECT_GT(static_cast<int>(rectangle.words[5]), 0);
    EXPECT_GT(static_cast<int>(rectangle.words[8]), 0) << "x resolution";

    Block poster(20, {2});
    ASSERT_EQ(VXDD_SetData(record.get(), 228, poster.data()), kVxddOk);
    Block none(48, {});
    EXPECT_EQ(VXDD_GetData(record.get(), 230, none.data()), kVxddNotExpressible);
    for (int i = 2; i < 10; ++i) EXPECT_EQ(static_cast<int>(none.words[i]), -1) << i;
    SHORT cell;
    EXPECT_EQ(VXDD_SetData(record.get(), 230, reinterpret_cast<INT_PTR>(&cell)), kVxddUnsupported);
    EXPECT_EQ(VXDD_GetRange(record.get(), 230, reinterpret_cast<INT_PTR>(&cell)), kVxddUnsupported);
}

TEST(VxddInfo, PrinterInformationOfTheDemoModel) {
    for (bool session : {false, true}) {
        CallerRecord record(kVxddSessionThreshold);
        if (session) {
            ASSERT_EQ(VXDD_Open(record.get()), kVxddOk);
        }
        for (int call = 0; call < 2; ++call) {
            GuardedBuffer block(sizeof(VxddPrinterInfo), 0xCC);
            GuardedBuffer revision(kVxddRevisionBytes, 0xCC);
            auto* info = reinterpret_cast<VxddPrinterInfo*>(block.data());
            info->revision = reinterpret_cast<char*>(revision.data());
            ASSERT_EQ(VXDD_GetData(record.get(), 217, reinterpret_cast<INT_PTR>(info)), kVxddOk);
            EXPECT_EQ(info->version, 1u);
            EXPECT_EQ(info->category, 2u);
            EXPECT_EQ(info->inkCount, 4u);
            EXPECT_EQ(info->inkKind, 1u);
            EXPECT_EQ(info->cartridgeKind, 3u);
            EXPECT_EQ(info->revision, reinterpret_cast<char*>(revision.data()));
            EXPECT_STREQ(info->revision, "1.00.D");
            for (BYTE b : info->zero) EXPECT_EQ(b, 0);
            // Without a text buffer only the integers are given.
            info->revision = nullptr;
            ASSERT_EQ(VXDD_GetData(record.get(), 217, reinterpret_cast<INT_PTR>(info)), kVxddOk);
            EXPECT_EQ(info->revision, nullptr);
        }
        EXPECT_EQ(VXDD_GetData(record.get(), 217, 0), kVxddBadArgument);
        if (session) {
            EXPECT_EQ(VXDD_Close(record.get()), 1);
        }
    }
}

// A name request over buffers that end at the capacity the kind needs.
struct NameCall {
    int result;
    DWORD capacity;
    std::wstring text;
};

NameCall AskName(void* record, int id, DWORD kind, DWORD value) {
    GuardedBuffer block(sizeof(VxddNameQuery), 0);
    auto* query = reinterpret_cast<VxddNameQuery*>(block.data());
    query->version = 1;
    query->size = sizeof(VxddNameQuery);
    query->kind = kind;
    query->value = value;
    NameCall call{VXDD_GetData(record, id, reinterpret_cast<INT_PTR>(query)), query->capacity, L""};
    if (call.result != kVxddOk) return call;
    // Sized first, then filled, as a caller does.
    GuardedBuffer text(call.capacity, 0x5A);
    query->buffer = text.data();
    call.result = VXDD_GetData(record, id, reinterpret_cast<INT_PTR>(query));
    if (id == 1024) {
        call.text = reinterpret_cast<const wchar_t*>(text.data());
    } else {
        const std::string narrow(reinterpret_cast<const char*>(text.data()));
        call.text = std::wstring(narrow.begin(), narrow.end());
    }
    return call;
}

bool EndsWith(const std::wstring& text, const std::wstring& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(VxddNames, EveryKindInBothForms) {
    const struct {
        DWORD kind, value;
        int result;
        const wchar_t* text;  // whole text, or the end of a path
        bool wideToo;         // the UTF-16 form serves the kind as well
    } cases[] = {
        {1, 0, kVxddOk, nullptr, true},  // the paper in force
        {1, 9, kVxddOk, L"A4 210 x 297 mm", true},
        {1, 256, kVxddOk, L"User-Defined", true},
        {1, 777, kVxddBadArgument, L"", true},
        {2, 0, kVxddOk, L"Sheet Feeder", true},
        {2, 4, kVxddOk, L"Manual Feed", true},
        {2, 999, kVxddBadArgument, L"", true},
        {3, 0, kVxddOk, L"Plain Paper", true},
        {3, 256, kVxddOk, L"Matte Paper", true},  // name number 150: string 4850
        {3, 3, kVxddOk, L"Glossy Photo Paper", true},
        {3, 999, kVxddBadArgument, L"", true},
        // The demo model's output options are both 0 and name string 1580,
        // the first entry of the paper page's duplex media list.
        {6, 0, kVxddOk, L"Standard", true},
        {6, 5, kVxddBadArgument, L"", true},
        {7, 0, kVxddOk, L"", true},
        {7, 1, kVxddOk, L"Quality", true},
        {7, 0x10000, kVxddBadArgument, L"", true},
        {8, 0, kVxddOk, L"", true},
        {8, 100, kVxddOk, L"Quality", true},
        {9, 0, kVxddOk, L"", false},
        {9, 2, kVxddOk, L"QZHTEN64.DLL", false},
        {9, 3, kVxddOk, L"QZRZAP64.DLL", false},
        {9, 4, kVxddOk, L"QZD100OR.DAT", false},
        {9, 7, kVxddOk, L"QZD100OR.DAT", false},
        {9, 8, kVxddBadArgument, L"", false},
        {0, 0, kVxddBadArgument, L"", true},
        {10, 1, kVxddBadArgument, L"", true},
    };
    for (bool session : {false, true}) {
        CallerRecord record(kVxddSessionThreshold);
        if (session) {
            ASSERT_EQ(VXDD_Open(record.get()), kVxddOk);
        }
        for (const auto& c : cases) {
            for (int id : {213, 1024}) {
                const NameCall call = AskName(record.get(), id, c.kind, c.value);
                const int expected = id == 1024 && !c.wideToo ? kVxddBadArgument : c.result;
                const std::string where = "id " + std::to_string(id) + " kind " + std::to_string(c.kind) + " value " +
                                          std::to_string(c.value) + (session ? " in a session" : "");
                EXPECT_EQ(call.result, expected) << where;
                if (expected != kVxddOk) continue;
                if (c.text == nullptr) {
                    // The default paper follows the locale of the run.
                    const short paper = record.devMode()->dmPaperSize;
                    EXPECT_EQ(call.text, paper == DMPAPER_A4 ? L"A4 210 x 297 mm" : L"Letter 8 1/2 x 11 in") << where;
                    EXPECT_TRUE(paper == DMPAPER_A4 || paper == DMPAPER_LETTER) << paper;
                } else if (c.kind == 9 && c.value != 0) {
                    EXPECT_TRUE(EndsWith(call.text, c.text)) << where;
                } else {
                    EXPECT_EQ(call.text, c.text) << where;
                }
            }
        }
        // The paths of the kinds without a value.
        for (DWORD kind : {4u, 5u}) {
            const NameCall narrow = AskName(record.get(), 213, kind, 0);
            const NameCall wide = AskName(record.get(), 1024, kind, 0);
            EXPECT_EQ(narrow.result, kVxddOk);
            EXPECT_EQ(wide.result, kVxddOk);
            EXPECT_FALSE(narrow.text.empty()) << kind;
            EXPECT_EQ(narrow.text, wide.text) << kind;
        }
        if (session) {
            EXPECT_EQ(VXDD_Close(record.get()), 1);
        }
    }
}

TEST(VxddNames, CapacityFirstAndTheBlockChecks) {
    CallerRecord record(kVxddSessionThreshold);
    const struct {
        int id;
        DWORD kind, capacity;
    } sizes[] = {{213, 4, 260}, {1024, 4, 520}, {213, 5, 260}, {1024, 5, 520}, {213, 9, 260},
                 {213, 1, 128}, {1024, 1, 256}, {213, 7, 128}, {1024, 8, 256}};
    for (const auto& c : sizes) {
        const NameCall call = AskName(record.get(), c.id, c.kind, 0);
        EXPECT_EQ(call.result, kVxddOk) << c.id << " kind " << c.kind;
        EXPECT_EQ(call.capacity, c.capacity) << c.id << " kind " << c.kind;
    }
    // The ANSI form takes any header and writes its own; the UTF-16 form
    // wants version 1 and at least its size, and then writes nothing else.
    const struct {
        int id;
        DWORD version, size;
        int result;
    } headers[] = {{213, 7, 3, kVxddOk},
                   {1024, 1, sizeof(VxddNameQuery) - 1, kVxddBadArgument},
                   {1024, 2, sizeof(VxddNameQuery), kVxddBadArgument},
                   {1024, 0, 0, kVxddBadArgument},
                   {1024, 1, sizeof(VxddNameQuery) + 8, kVxddOk}};
    for (const auto& h : headers) {
        GuardedBuffer block(sizeof(VxddNameQuery), 0);
        auto* query = reinterpret_cast<VxddNameQuery*>(block.data());
        *query = {h.version, h.size, 0, 1, 9, nullptr};
        EXPECT_EQ(VXDD_GetData(record.get(), h.id, reinterpret_cast<INT_PTR>(query)), h.result) << h.size;
        EXPECT_EQ(query->capacity, h.result == kVxddOk ? (h.id == 213 ? 128u : 256u) : 0u);
        EXPECT_EQ(query->version, h.id == 213 ? 1u : h.version);
        EXPECT_EQ(query->size, h.id == 213 ? sizeof(VxddNameQuery) : h.size);
    }
    // A refused name leaves an empty text behind.
    char text[128];
    std::memset(text, 'x', sizeof(text));
    VxddNameQuery query = {1, sizeof(VxddNameQuery), 0, 2, 999, text};
    EXPECT_EQ(VXDD_GetData(record.get(), 213, reinterpret_cast<INT_PTR>(&query)), kVxddBadArgument);
    EXPECT_EQ(text[0], '\0');
    for (int id : {213, 1024}) {
        EXPECT_EQ(VXDD_GetData(record.get(), id, 0), kVxddBadArgument) << id;
        EXPECT_EQ(VXDD_SetData(record.get(), id, reinterpret_cast<INT_PTR>(&query)), kVxddUnsupported) << id;
        EXPECT_EQ(VXDD_GetRange(record.get(), id, reinterpret_cast<INT_PTR>(&query)), kVxddUnsupported) << id;
    }
}

TEST(VxddInfo, InkIdentificationOfTheDemoModel) {
    CallerRecord record(kVxddSessionThreshold);
    GuardedBuffer block(24, 0xEE);
    ASSERT_EQ(VXDD_GetData(record.get(), 223, reinterpret_cast<INT_PTR>(block.data())), kVxddOk);
    DWORD words[6];
    std::memcpy(words, block.data(), sizeof(words));
    EXPECT_EQ(words[0], 1u);
    EXPECT_EQ(words[1], 24u);
    EXPECT_EQ(words[2], record.devMode()->dmMediaType);
    EXPECT_EQ(words[3], 1u) << "the word of the demo model's own variant entry";
    EXPECT_EQ(words[4], 0u);
    EXPECT_EQ(words[5], 0u);
    EXPECT_EQ(VXDD_GetData(record.get(), 223, 0), kVxddBadArgument);
    EXPECT_EQ(VXDD_SetData(record.get(), 223, reinterpret_cast<INT_PTR>(block.data())), kVxddUnsupported);
    EXPECT_EQ(VXDD_GetRange(record.get(), 223, reinterpret_cast<INT_PTR>(block.data())), kVxddUnsupported);
}

// A request of the rendering-record command against a no-access page.
class RenderRequest {
public:
    RenderRequest(DWORD kind, DWORD action, void* made = nullptr) : m_block(sizeof(VxddRenderRequest), 0) {
        *get() = {1, sizeof(VxddRenderRequest), kind, action, made, {}};
    }
    VxddRenderRequest* get() const { return reinterpret_cast<VxddRenderRequest*>(m_block.data()); }
    int Run(void* record) const { return VXDD_GetData(record, 232, reinterpret_cast<INT_PTR>(get())); }

private:
    GuardedBuffer m_block;
};

TEST(VxddRender, RecordsOfASessionAreOnePerKindAndReleasedByClose) {
    const LONG live = RenderBlocksLive();
    CallerRecord record(kVxddSessionThreshold);
    ASSERT_EQ(VXDD_Open(record.get()), kVxddOk);
    GuardedBuffer range(16, 0);
    const DWORD header[2] = {1, 16};
    std::memcpy(range.data(), header, sizeof(header));
    ASSERT_EQ(VXDD_GetRange(record.get(), 232, reinterpret_cast<INT_PTR>(range.data())), kVxddOk);
    EXPECT_EQ(reinterpret_cast<DWORD*>(range.data())[2], 7u);

    void* made[3] = {};
    for (DWORD kind = 0; kind < 3; ++kind) {
        RenderRequest create(kind, 1);
        ASSERT_EQ(create.Run(record.get()), kVxddOk) << kind;
        made[kind] = create.get()->record;
        ASSERT_NE(made[kind], nullptr) << kind;
        RenderRequest again(kind, 1);
        EXPECT_EQ(again.Run(record.get()), kVxddBadArgument) << "one record per kind, " << kind;
    }
    // What each kind holds: the settings record, the job record and the
    // list of the driver's files.
    EXPECT_EQ(static_cast<RenderModelRecord*>(made[0])->version, 3);
    EXPECT_EQ(static_cast<RenderJobRecord*>(made[1])->version, 1);
    const std::string rz = static_cast<RenderFileListRecord*>(made[2])->rzModule;
    EXPECT_TRUE(EndsWith(std::wstring(rz.begin(), rz.end()), L"QZRZAP64.DLL")) << rz;

    const struct {
        DWORD kind, action;
        void* record;
        int result;
    } refused[] = {{0, 2, made[1], kVxddBadArgument},  // another kind's record
                   {1, 2, nullptr, kVxddBadArgument}, {3, 0, nullptr, kVxddBadArgument},
                   {0, 3, nullptr, kVxddBadArgument}, {2, 0, nullptr, kVxddOk}};
    for (const auto& r : refused) {
        RenderRequest request(r.kind, r.action, r.record);
        EXPECT_EQ(request.Run(record.get()), r.result) << r.kind << " action " << r.action;
    }
    RenderRequest release(1, 2, made[1]);
    EXPECT_EQ(release.Run(record.get()), kVxddOk);
    EXPECT_EQ(release.Run(record.get()), kVxddBadArgument) << "released already";
    RenderRequest recreate(1, 1);
    EXPECT_EQ(recreate.Run(record.get()), kVxddOk);
    // Close releases the three records the caller left.
    EXPECT_EQ(VXDD_Close(record.get()), 1);
    EXPECT_EQ(RenderBlocksLive(), live);
}

TEST(VxddRender, RequestBlocksAreChecked) {
    CallerRecord record(kVxddSessionThreshold);
    ASSERT_EQ(VXDD_Open(record.get()), kVxddOk);
    const DWORD sizes[][2] = {{2, sizeof(VxddRenderRequest)}, {1, sizeof(VxddRenderRequest) - 4},
                              {1, sizeof(VxddRenderRequest) + 4}};
    for (const auto& h : sizes) {
        RenderRequest request(0, 1);
        request.get()->version = h[0];
        request.get()->size = h[1];
        EXPECT_EQ(request.Run(record.get()), kVxddBadArgument) << h[0] << " " << h[1];
        EXPECT_EQ(request.get()->record, nullptr);
    }
    EXPECT_EQ(VXDD_GetData(record.get(), 232, 0), kVxddBadArgument);
    RenderRequest request(0, 1);
    EXPECT_EQ(VXDD_SetData(record.get(), 232, reinterpret_cast<INT_PTR>(request.get())), kVxddUnsupported);
    for (DWORD size : {12u, 20u}) {
        GuardedBuffer range(16, 0);
        const DWORD header[2] = {1, size};
        std::memcpy(range.data(), header, sizeof(header));
        EXPECT_EQ(VXDD_GetRange(record.get(), 232, reinterpret_cast<INT_PTR>(range.data())), kVxddBadArgument);
        EXPECT_EQ(reinterpret_cast<DWORD*>(range.data())[2], 0u);
    }
    EXPECT_EQ(VXDD_Close(record.get()), 1);
}

TEST(VxddRender, FailedBuildsLeaveNoRecordBehind) {
    const LONG live = RenderBlocksLive();
    CallerRecord record(kVxddSessionThreshold);
    ASSERT_EQ(VXDD_Open(record.get()), kVxddOk);
    // Each allocation of the builders fails in turn, until a record is made
    // before the failing one is reached.
    for (DWORD kind = 0; kind < 3; ++kind) {
        bool made = false;
        for (LONG nth = 1; nth < 64 && !made; ++nth) {
            FailRenderAllocation(nth);
            RenderRequest create(kind, 1);
            const int result = create.Run(record.get());
            FailRenderAllocation(0);
            ASSERT_TRUE(result == kVxddOk || result == kVxddNoSettings) << kind << " nth " << nth;
            if (result == kVxddNoSettings) {
                EXPECT_EQ(create.get()->record, nullptr) << kind << " nth " << nth;
                EXPECT_EQ(RenderBlocksLive(), live) << kind << " nth " << nth;
                continue;
            }
            made = true;
            RenderRequest release(kind, 2, create.get()->record);
            EXPECT_EQ(release.Run(record.get()), kVxddOk) << kind;
        }
        EXPECT_TRUE(made) << kind;
    }
    EXPECT_EQ(VXDD_Close(record.get()), 1);
    EXPECT_EQ(RenderBlocksLive(), live);
}

TEST(VxddRender, RecordThatCannotBeFilledIsFreed) {
    // This model's nozzle groups do not fit the settings record.
    const std::string printer = Ansi(PrinterOf(L"QZDEMO-render-overflow.CFG"));
    const LONG live = RenderBlocksLive();
    for (bool session : {false, true}) {
        CallerRecord record(session ? kVxddSessionThreshold : kVxddSessionThreshold - 1, printer);
        ASSERT_EQ(VXDD_Open(record.get()), kVxddOk);
        for (int attempt = 0; attempt < 2; ++attempt) {
            RenderRequest create(0, 1);
            // Not -2 the second time: the failed record took no slot.
            EXPECT_EQ(create.Run(record.get()), kVxddNoSettings) << session;
            EXPECT_EQ(create.get()->record, nullptr) << session;
            EXPECT_EQ(RenderBlocksLive(), live) << session;
        }
        if (session) {
            RenderRequest job(1, 1);
            EXPECT_EQ(job.Run(record.get()), kVxddOk) << "the other kinds are still made";
        }
        VXDD_Close(record.get());
        EXPECT_EQ(RenderBlocksLive(), live) << session;
    }
}

TEST(VxddRender, WithoutASessionTheCallerKeepsTheRecord) {
    const LONG live = RenderBlocksLive();
    CallerRecord record(kVxddSessionThreshold - 1);
    RenderRequest create(1, 1);
    ASSERT_EQ(create.Run(record.get()), kVxddOk);
    void* made = create.get()->record;
    ASSERT_NE(made, nullptr);
    // The interface cannot take it back; the test frees it so that nothing
    // is left behind.
    RenderRequest release(1, 2, made);
    EXPECT_EQ(release.Run(record.get()), kVxddBadArgument);
    RenderStructContext context = {};
    EXPECT_EQ(FreeRenderStruct(&context, kRenderKindJob, made), 1);
    EXPECT_EQ(RenderBlocksLive(), live);
}

// The ids whose Set takes its value in the data argument.
bool ScalarSet(int id) {
    for (int scalar : {10, 20, 40, 50, 60, 80, 201, 210, 212, 216, 218, 220, 222, 224})
        if (id == scalar) return true;
    return false;
}

// Random ids and data over the demo record: every answer is one of the
// interface's codes and nothing is written outside the caller's memory.
TEST(VxddFuzz, RandomIdsAndData) {
    // Offsets of the pointers that the blocks of the built ids carry; the
    // fuzz keeps them null, as a caller that sizes its buffers first does.
    const struct {
        int id;
        size_t pointer;
    } pointers[] = {{60, offsetof(VxddValueList, elements)},  {201, offsetof(VxddValueList, elements)},
                    {222, offsetof(VxddValueList, elements)}, {224, offsetof(VxddValueList, elements)},
                    {236, offsetof(VxddValueList, elements)}, {234, 16}, {233, 24},
                    {40, offsetof(VxddValueList, elements)},  {200, offsetof(VxddValueList, elements)},
                    {214, 24}, {225, sizeof(void*) == 8 ? 24u : 20u}, {30, 10},
                    {203, sizeof(void*) == 8 ? 32u : 28u}, {217, offsetof(VxddPrinterInfo, revision)}};
    std::vector<int> ids;
    for (int id = -2; id <= 1030; ++id)
        if (VXDD_GetCmdLevel(nullptr, id) > 0) ids.push_back(id);
    std::mt19937 random(34);
    const LONG live = RenderBlocksLive();
    GuardedBuffer text(520, 0);
    CallerRecord record(kVxddSessionThreshold);
    ASSERT_EQ(VXDD_Open(record.get()), kVxddOk);
    for (int round = 0; round < 600; ++round) {
        const int id = random() % 8 == 0 ? static_cast<int>(random() % 1100) : ids[random() % ids.size()];
        GuardedBuffer block(64, 0);
        for (size_t i = 0; i < block.size(); ++i) block.data()[i] = static_cast<BYTE>(random());
        if (random() % 2) {
            const DWORD header[2] = {1, static_cast<DWORD>(8 + 4 * (random() % 8))};
            std::memcpy(block.data(), header, sizeof(header));
        }
        for (const auto& p : pointers)
            if (p.id == id) std::memset(block.data() + p.pointer, 0, sizeof(void*));
        // Names: a kind and value that mostly exist, and a buffer of the
        // largest capacity or none.
        auto* names = reinterpret_cast<VxddNameQuery*>(block.data());
        if ((id == 213 || id == 1024) && random() % 2) {
            names->kind = random() % 11;
            names->value = random() % 4 == 0 ? random() : random() % 300;
        }
        if (id == 213 || id == 1024) names->buffer = random() % 4 == 0 ? nullptr : text.data();
        // Rendering records: kinds and actions around the offered ones; a
        // release names a random record, which must not be freed.
        auto* render = reinterpret_cast<VxddRenderRequest*>(block.data());
        if (id == 232 && random() % 2) {
            render->version = 1;
            render->size = sizeof(VxddRenderRequest);
            render->kind = random() % 4;
            render->action = random() % 4;
        }
        // A scalar Set takes the value itself, everything else a pointer.
        const INT_PTR scalar = static_cast<INT_PTR>(random() % 0x20000) - 0x10000;
        const INT_PTR pointer = random() % 16 == 0 ? 0 : reinterpret_cast<INT_PTR>(block.data());
        int result = 0;
        switch (random() % 3) {
            case 0: result = VXDD_SetData(record.get(), id, ScalarSet(id) ? scalar : pointer); break;
            case 1: result = VXDD_GetData(record.get(), id, pointer); break;
            default: result = VXDD_GetRange(record.get(), id, pointer); break;
        }
        EXPECT_TRUE(result == 0 || result == -1 || result == -2 || result == -5 || result == -7 || result == -9)
            << "id " << id << " result " << result;
        EXPECT_EQ(record.devMode()->dmSize + record.devMode()->dmDriverExtra, kVxddDevModeBytes);
    }
    EXPECT_EQ(VXDD_Close(record.get()), 1);
    EXPECT_EQ(RenderBlocksLive(), live) << "the session's records go with it";
}

}  // namespace

// ------------------------------------------------------------ colour commands

namespace {

constexpr wchar_t kVxddModel[] = L"QZDEMO-vxdd.CFG";

void PutWord(const CallerRecord& record, size_t offset, WORD value) {
    std::memcpy(reinterpret_cast<BYTE*>(record.devMode()) + offset, &value, sizeof value);
}
int WordAt(const CallerRecord& record, size_t offset) {
    SHORT value;
    std::memcpy(&value, reinterpret_cast<const BYTE*>(record.devMode()) + offset, sizeof value);
    return value;
}

std::vector<SHORT> ListOf(const CallerRecord& record, int id) {
    VxddValueList list = {-1, -1, nullptr};
    EXPECT_EQ(VXDD_GetRange(record.get(), id, reinterpret_cast<INT_PTR>(&list)), kVxddOk) << id;
    EXPECT_EQ(list.elementSize, 2) << id;
    std::vector<SHORT> values(static_cast<size_t>(std::max<SHORT>(list.count, 0)));
    if (values.empty()) return values;
    list.elements = values.data();
    EXPECT_EQ(VXDD_GetRange(record.get(), id, reinterpret_cast<INT_PTR>(&list)), kVxddOk) << id;
    return values;
}

// The colour-management block of id 234: (version, size, value).
struct CmmBlock {
    DWORD version = 1, size = 12, value = 0;
};
struct CmmRange {
    DWORD version = 1, size = sizeof(void*) == 8 ? 24 : 20, count = 0, elementSize = 0;
    SHORT* values = nullptr;
};

}  // namespace

// Intents: one per set intent bit of the colour block, 0 left out while the
// private flag 32 is set, then 3 for a colour rule among 0x3C; nothing but
// in colour with the colour-adjust method 0, 6 or 2.
TEST(VxddColour, IntentList) {
    const struct {
        const char* what;
        short printModeId, colorKind, adjustMethod;
        bool flag32;
        std::vector<SHORT> intents;
    } rows[] = {
        {"standard colour", 1, 1, 0, false, {0, 6, 8, 3}},
        {"private flag 32", 1, 1, 0, true, {6, 8, 3}},
        {"method 6", 1, 1, 6, false, {0, 6, 8, 3}},
        {"method 2", 1, 1, 2, false, {0, 6, 8, 3}},
        {"method 4", 1, 1, 4, false, {}},
        {"monochrome", 1, 0, 0, false, {}},
        {"third colour kind", 1, 2, 0, false, {}},
        {"fine, no colour rule among 0x3C", 2, 1, 0, false, {8, 9}},
    };
    for (const auto& row : rows) {
        CallerRecord record(kVxddSessionThreshold, Ansi(PrinterOf(kVxddModel)));
        PutWord(record, 334, static_cast<WORD>(row.printModeId));
        PutWord(record, 340, static_cast<WORD>(row.colorKind));
        PutWord(record, 344, static_cast<WORD>(row.adjustMethod));
        DWORD flags = 0;
        std::memcpy(&flags, reinterpret_cast<BYTE*>(record.devMode()) + 436, sizeof flags);
        flags = row.flag32 ? flags | 0x20 : flags & ~0x20u;
        std::memcpy(reinterpret_cast<BYTE*>(record.devMode()) + 436, &flags, sizeof flags);
        EXPECT_EQ(ListOf(record, 201), row.intents) << row.what;
    }
}

// An intent set: 3 takes the colour-adjust method 4, the others 0; 6, 8
// and 9 zero the six colour adjustments; the correction words are reset.
// Intent 9 is offered by the fine mode only.
TEST(VxddColour, IntentSetEffects) {
    const struct {
        short printModeId;
        SHORT intent;
        int method;
        bool zeroed;
    } rows[] = {{1, 3, 4, false}, {1, 6, 0, true}, {1, 8, 0, true}, {1, 0, 0, false}, {2, 9, 0, true}};
    for (const auto& row : rows) {
        CallerRecord record(kVxddSessionThreshold, Ansi(PrinterOf(kVxddModel)));
        PutWord(record, 334, static_cast<WORD>(row.printModeId));
        for (size_t at = 372; at <= 382; at += 2) PutWord(record, at, 7);
        PutWord(record, 320, 1);
        ASSERT_EQ(VXDD_SetData(record.get(), 201, row.intent), kVxddOk) << row.intent;
        EXPECT_EQ(WordAt(record, 344), row.method) << row.intent;
        EXPECT_EQ(WordAt(record, 346), row.intent) << row.intent;
        EXPECT_EQ(GetScalar(record.get(), 201), row.intent);
        for (size_t at = 372; at <= 382; at += 2) EXPECT_EQ(WordAt(record, at), row.zeroed ? 0 : 7) << row.intent << " at " << at;
        EXPECT_EQ(WordAt(record, 320), 0) << row.intent;
        EXPECT_EQ(WordAt(record, 452), 5) << row.intent;
    }
}

// The extended intent 8 on plain paper's standard colour mode, whose
// colour block offers the intent bit its intent-8 field names (bit 0): a
// kind the blocks have no value for lists the media as colour, so plain
// paper is found, but has no intent-8 field to take the intent from.
TEST(VxddColour, ExtendedIntentEightTakesTheKindsBitNumber) {
    const struct {
        short colorKind;
        int result;
        int intent;  // the word at 346 afterwards
    } rows[] = {{1, kVxddOk, 0}, {3, kVxddNotExpressible, 7}};
    for (const auto& row : rows) {
        CallerRecord record(kVxddSessionThreshold, Ansi(PrinterOf(kVxddModel)));
        PutWord(record, 340, static_cast<WORD>(row.colorKind));
        PutWord(record, 346, 7);
        const auto before = record.DevModeBytes();
        Block set(12, {8});
        EXPECT_EQ(VXDD_SetData(record.get(), 233, set.data()), row.result) << row.colorKind;
        EXPECT_EQ(WordAt(record, 346), row.intent) << row.colorKind;
        if (row.result != kVxddOk) {
            EXPECT_EQ(record.DevModeBytes(), before) << row.colorKind;
        }
    }
}

// Automatic correction (218), offered on a colour record whose item option
// is 2 or more: on with method 2 or 6, or 0 with bit 1 of the item flags;
// it can only be switched off.
TEST(VxddColour, AutomaticCorrection) {
    const struct {
        const char* what;
        short option, colorKind, method, itemFlags;
        int range, value, setOff;
    } rows[] = {
        {"method 0 with item flag 2", 2, 1, 0, 2, 1, 1, kVxddOk},
        {"method 0 without it", 2, 1, 0, 0, 1, 0, kVxddOk},
        {"method 6", 3, 1, 6, 0, 1, 1, kVxddOk},
        {"method 2", 2, 1, 2, 0, 1, 1, kVxddOk},
        {"method 4", 2, 1, 4, 2, 0, 0, kVxddBadArgument},
        {"item option 1", 1, 1, 0, 2, 0, 0, kVxddBadArgument},
        {"monochrome", 2, 0, 0, 2, 0, 0, kVxddBadArgument},
    };
    for (const auto& row : rows) {
        CallerRecord record(kVxddSessionThreshold, Ansi(PrinterOf(kVxddModel)));
        PutWord(record, 348, static_cast<WORD>(row.option));
        PutWord(record, 340, static_cast<WORD>(row.colorKind));
        PutWord(record, 344, static_cast<WORD>(row.method));
        PutWord(record, 370, static_cast<WORD>(row.itemFlags | 4));
        EXPECT_EQ(GetScalar(record.get(), 218, true), row.range) << row.what;
        EXPECT_EQ(GetScalar(record.get(), 218), row.value) << row.what;
        EXPECT_EQ(VXDD_SetData(record.get(), 218, 1), kVxddBadArgument) << row.what;
        const auto before = record.DevModeBytes();
        EXPECT_EQ(VXDD_SetData(record.get(), 218, 0), row.setOff) << row.what;
        if (row.setOff != kVxddOk) {
            EXPECT_EQ(record.DevModeBytes(), before) << row.what;
            continue;
        }
        EXPECT_EQ(WordAt(record, 370), 4) << row.what;
        EXPECT_EQ(WordAt(record, 344), 0) << row.what;
        EXPECT_EQ(WordAt(record, 452), 5) << row.what;
        EXPECT_EQ(GetScalar(record.get(), 218), 0) << row.what;
    }
}

// Colour management (234): bit 0 of the kind's colour-management bits
// lists 0, bit 9 lists 6, no other bit lists anything; a set takes a
// listed value only and writes it with colour-management method 3.
TEST(VxddColour, ColourManagementMethods) {
    const struct {
        const char* what;
        const wchar_t* model;
        short printModeId;
        std::vector<SHORT> values;
    } lists[] = {
        {"bits 0 and 9", kVxddModel, 1, {0, 6}},
        {"bit 10 alone", kVxddModel, 2, {}},
        {"bits 9 and 10", kBase, 1, {6}},
    };
    for (const auto& row : lists) {
        CallerRecord record(kVxddSessionThreshold, Ansi(PrinterOf(row.model)));
        PutWord(record, 334, static_cast<WORD>(row.printModeId));
        CmmRange range;
        ASSERT_EQ(VXDD_GetRange(record.get(), 234, reinterpret_cast<INT_PTR>(&range)), kVxddOk) << row.what;
        std::vector<SHORT> values(range.count);
        range.values = values.data();
        ASSERT_EQ(VXDD_GetRange(record.get(), 234, reinterpret_cast<INT_PTR>(&range)), kVxddOk) << row.what;
        EXPECT_EQ(range.elementSize, 2u) << row.what;
        EXPECT_EQ(values, row.values) << row.what;
        if (!row.values.empty()) continue;
        CmmBlock block;
        const auto before = record.DevModeBytes();
        EXPECT_EQ(VXDD_SetData(record.get(), 234, reinterpret_cast<INT_PTR>(&block)), kVxddBadArgument) << row.what;
        EXPECT_EQ(record.DevModeBytes(), before) << row.what;
    }
    CallerRecord record(kVxddSessionThreshold, Ansi(PrinterOf(kVxddModel)));
    CmmBlock block;
    block.value = 2;
    const auto before = record.DevModeBytes();
    EXPECT_EQ(VXDD_SetData(record.get(), 234, reinterpret_cast<INT_PTR>(&block)), kVxddBadArgument);
    EXPECT_EQ(record.DevModeBytes(), before);
    block.value = 6;
    ASSERT_EQ(VXDD_SetData(record.get(), 234, reinterpret_cast<INT_PTR>(&block)), kVxddOk);
    EXPECT_EQ(WordAt(record, 344), 6);
    EXPECT_EQ(record.devMode()->dmICMMethod, 3u);
    CmmBlock read;
    ASSERT_EQ(VXDD_GetData(record.get(), 234, reinterpret_cast<INT_PTR>(&read)), kVxddOk);
    EXPECT_EQ(read.value, 6u);
    block.value = 0;
    ASSERT_EQ(VXDD_SetData(record.get(), 234, reinterpret_cast<INT_PTR>(&block)), kVxddOk);
    EXPECT_EQ(WordAt(record, 344), 0);
}

// The model-variant value takes the key bytes of the mask's set bits from
// the lowest, at most four: mask 0x3B over the key 05 1A 00 31 42 53 takes
// bytes 0, 1, 3 and 4 and leaves byte 5.
TEST(VxddInfo, ModelVariantValueTakesAtMostFourKeyBytes) {
    const struct {
        const wchar_t* model;
        DWORD value;
    } rows[] = {{kVxddModel, 0x42311A05u}, {kBase, 0x1A05u}};
    for (const auto& row : rows) {
        CallerRecord record(kVxddSessionThreshold, Ansi(PrinterOf(row.model)));
        VxddPrinterInfo info{};
        ASSERT_EQ(VXDD_GetData(record.get(), 217, reinterpret_cast<INT_PTR>(&info)), kVxddOk);
        EXPECT_EQ(info.modelVariant, row.value) << NameOf(row.model);
    }
}

// The margins of a borderless adjustment number (221) are the paper's margin
// set of that choice, in 1/360 inch, with 360 and 360 after them: Letter's
// choice 0 is the 3 mm set (43 each), choice 1 the one with a 14 mm bottom
// (198). The demo model keeps two choices; a source without borderless
// printing has none.
TEST(VxddOptions, BorderlessAdjustmentMargins) {
    struct Block {
        DWORD version = 1, size = 36, number = 0;
        int values[4] = {-1, -1, -1, -1};
        int resolution[2] = {};
    };
    const struct {
        const char* what;
        short source;
        DWORD number;
        int result;
        std::vector<int> values;
    } rows[] = {
        {"choice 1", 259, 1, kVxddOk, {43, 43, 43, 43}},
        {"choice 2", 259, 2, kVxddOk, {43, 43, 43, 198}},
        {"choice 3", 259, 3, kVxddBadArgument, {}},
        {"choice 0", 259, 0, kVxddBadArgument, {}},
        {"sheet feeder", 7, 1, kVxddBadArgument, {}},
    };
    for (const auto& row : rows) {
        CallerRecord record(kVxddSessionThreshold);
        ASSERT_EQ(VXDD_SetData(record.get(), 40, row.source), kVxddOk) << row.what;
        ASSERT_EQ(record.devMode()->dmPaperSize, DMPAPER_LETTER) << row.what;
        Block block;
        block.number = row.number;
        EXPECT_EQ(VXDD_GetData(record.get(), 221, reinterpret_cast<INT_PTR>(&block)), row.result) << row.what;
        if (row.result != kVxddOk) continue;
        EXPECT_EQ(std::vector<int>(block.values, block.values + 4), row.values) << row.what;
        EXPECT_EQ(block.resolution[0], 360) << row.what;
        EXPECT_EQ(block.resolution[1], 360) << row.what;
    }
}

// The paper commands over the vxdd model's standard mode at 720 x 360 dpi,
// Letter (3060 x 3960 in 1/360 inch) on the sheet feeder, whose margins are
// the 3 mm set (43 each) and which adds none of its own.
// In dots: page 3060 x 720 / 360 = 6120 by 3960; margins 86, 43, 86, 43.
// Id 30 and 203, (v x 254 + r / 2) / r with r = 720 across and 360 down:
// width (6120 x 254 + 360) / 720 = 2159, length (3960 x 254 + 180) / 360 =
// 2794, printable (5948 x 254 + 360) / 720 = 2098 and (3874 x 254 + 180) /
// 360 = 2733, left (86 x 254 + 360) / 720 = 30, top (43 x 254 + 180) / 360
// = 30; landscape gives the same in the other order.
// Id 230: the fit rule renders the document at min(720, 360) = 360 dpi both
// ways, so its page is 6120 x 360 / 720 = 3060 by 3960 with margins
// (86 x 360 + 360) / 720 = 43 and 43: x 0, y 0, 3060 - 86 = 2974 wide,
// 3960 - 86 = 3874 high (traded in landscape), then 360, 360, 720, 360.
TEST(VxddPaper, GeometryInExactValuesAtAResolutionOfTwoAxes) {
    const struct {
        short orientation;
        std::vector<int> paper;      // ids 30 and 203
        std::vector<int> rectangle;  // id 230
    } rows[] = {
        {DMORIENT_PORTRAIT, {2159, 2794, 2098, 2733, 30, 30}, {0, 0, 2974, 3874, 360, 360, 720, 360}},
        {DMORIENT_LANDSCAPE, {2794, 2159, 2733, 2098, 30, 30}, {0, 0, 3874, 2974, 360, 360, 720, 360}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "orientation " << row.orientation);
        CallerRecord record(kVxddSessionThreshold, Ansi(PrinterOf(kVxddModel)));
        ASSERT_EQ(VXDD_SetData(record.get(), 40, 7), kVxddOk);
        ASSERT_EQ(VXDD_SetData(record.get(), 20, row.orientation), kVxddOk);
        ASSERT_EQ(record.devMode()->dmPaperSize, DMPAPER_LETTER);
        ASSERT_EQ(WordAt(record, 334), 1) << "the standard colour mode";
        SHORT narrow[7] = {};
        ASSERT_EQ(VXDD_GetData(record.get(), 30, reinterpret_cast<INT_PTR>(narrow)), kVxddOk);
        EXPECT_EQ(std::vector<int>(narrow, narrow + 6), row.paper);
        EXPECT_EQ(narrow[6], DMPAPER_LETTER);
        Block wide(36, {});
        ASSERT_EQ(VXDD_GetData(record.get(), 203, wide.data()), kVxddOk);
        EXPECT_EQ(std::vector<int>(wide.words.begin() + 2, wide.words.begin() + 8), row.paper);
        EXPECT_EQ(wide.words[8], static_cast<DWORD>(DMPAPER_LETTER));
        Block rectangle(48, {});
        ASSERT_EQ(VXDD_GetData(record.get(), 230, rectangle.data()), kVxddOk);
        EXPECT_EQ(std::vector<int>(rectangle.words.begin() + 2, rectangle.words.begin() + 10), row.rectangle);
    }
}

// The limits are the sheet feeder's own, in tenths of a millimetre: 215.9
// by 1117.6 mm at most, 89 by 127 mm at least.
TEST(VxddPaper, SizeLimitsOfTheSource) {
    CallerRecord record(kVxddSessionThreshold, Ansi(PrinterOf(kVxddModel)));
    ASSERT_EQ(VXDD_SetData(record.get(), 40, 7), kVxddOk);
    PaperRange16 narrow = {};
    ASSERT_EQ(VXDD_GetRange(record.get(), 30, reinterpret_cast<INT_PTR>(&narrow)), kVxddOk);
    EXPECT_EQ(std::vector<int>({narrow.maxWidth, narrow.maxLength, narrow.minWidth, narrow.minLength}),
              std::vector<int>({2159, 11176, 890, 1270}));
    Block wide(sizeof(void*) == 8 ? 40 : 32, {});
    ASSERT_EQ(VXDD_GetRange(record.get(), 203, wide.data()), kVxddOk);
    EXPECT_EQ(std::vector<int>(wide.words.begin() + 2, wide.words.begin() + 6), std::vector<int>({2159, 11176, 890, 1270}));
    EXPECT_EQ(wide.words[6], narrow.count);
}

// The quality levels of a media and colour value (225) over the
// vxdd-levels model, each entry {level, label}. The label is that of the
// item's label group g and level l less 1699: g 0 gives 1700 for l 1 and
// 1710 for l 2 or 3 (1, 11); g 1 gives 1701 and 1700 (2, 1); g 2, 3, 4 give
// 1702, 1703, 1704 for l 1 and 1712, 1713, 1714 for l 2 or 3 (3, 4, 5 and
// 13, 14, 15); any other group or level gives 0. The walk counts items of
// usable class 0 or 6 and passes others; of three or more entries the
// middle labels are cleared; a single entry takes level 1.
TEST(VxddItems, QualityLevelLabelsOfEachGroupAndLevel) {
    constexpr DWORD kPlain = 1, kGlossy = 3, kMatte = 256, kMono = 1, kColour = 2;
    const struct {
        const char* what;
        int source;
        DWORD media, colour;
        std::vector<DWORD> entries;  // level, label, ...
    } rows[] = {
        {"group 0, levels 1 and 3", 7, kPlain, kColour, {1, 1, 3, 11}},
        {"group 1, levels 1 and 2, a hidden item passed", 7, kPlain, kMono, {1, 2, 2, 1}},
        {"group 2, levels 1 and 2", 7, kGlossy, kColour, {1, 3, 2, 13}},
        {"group 3, levels 1 and 3", 7, kGlossy, kMono, {1, 4, 3, 14}},
        {"group 4, levels 1 and 2, two middle entries", 7, kMatte, kColour, {1, 5, 1, 0, 1, 0, 2, 15}},
        {"group 5 and level 4", 7, kMatte, kMono, {1, 0, 4, 0}},
        {"a single entry", 4, kMatte, kMono, {1, 0}},
    };
    const DWORD size = sizeof(void*) == 8 ? 40 : 32;
    const size_t entriesAt = sizeof(void*) == 8 ? 24 : 20;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        CallerRecord record(kVxddSessionThreshold, Ansi(PrinterOf(L"QZDEMO-vxdd-levels.CFG")));
        ASSERT_EQ(VXDD_SetData(record.get(), 40, row.source), kVxddOk);
        const DWORD count = static_cast<DWORD>(row.entries.size() / 2);
        GuardedBuffer entries(12 * count, 0x77);
        Block block(size, {row.media, row.colour});
        void* pointer = entries.data();
        std::memcpy(reinterpret_cast<BYTE*>(block.words.data()) + entriesAt, &pointer, sizeof(pointer));
        ASSERT_EQ(VXDD_GetRange(record.get(), 225, block.data()), kVxddOk);
        ASSERT_EQ(block.words[4], count);
        const auto* e = reinterpret_cast<const DWORD*>(entries.data());
        std::vector<DWORD> got;
        for (DWORD k = 0; k < count; ++k) {
            got.push_back(e[3 * k]);
            got.push_back(e[3 * k + 1]);
            EXPECT_EQ(e[3 * k + 2], 0x77777777u) << k;
        }
        EXPECT_EQ(got, row.entries);
    }
}

// The colour kind a search wants for a colour value. A model with the
// colour-adjust presets (capability 0x8000) wants 0 for 1, 2 for 256 and 1
// for any other value; any other model 1 for 2 and 0 otherwise. A quality
// set (70) applies the item it finds, whose kind is then the record's
// colour kind; glossy paper has items of each kind in the presets model.
TEST(VxddItems, SearchWantsTheKindOfTheColourValue) {
    constexpr wchar_t kPresets[] = L"QZDEMO-color-presets.CFG";
    constexpr WORD kGlossy = 3;
    const struct {
        const wchar_t* model;
        WORD colour;
        int kind;
    } rows[] = {
        {kPresets, 1, 0}, {kPresets, 2, 1}, {kPresets, 256, 2}, {kPresets, 3, 1},
        {kBase, 1, 0},    {kBase, 2, 1},    {kBase, 256, 0},    {kBase, 3, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << NameOf(row.model) << ", colour value " << row.colour);
        CallerRecord record(kVxddSessionThreshold, Ansi(PrinterOf(row.model)));
        ASSERT_EQ(VXDD_SetData(record.get(), 40, 7), kVxddOk);
        Quality block = {1, 1, kGlossy, row.colour};
        ASSERT_EQ(VXDD_SetData(record.get(), 70, reinterpret_cast<INT_PTR>(&block)), kVxddOk);
        EXPECT_EQ(record.devMode()->dmMediaType, kGlossy);
        EXPECT_EQ(WordAt(record, 340), row.kind);
    }
}

// Monochrome on a model that prints it as colour (capability 0x800): a
// search that does not ask for a usable class fails at once, so the
// print-mode selection's range (214, selector 1) lists no media for colour
// value 1; the quality levels (225) walk from a colour item while they want
// kind 0, and so list none either. Colour value 2 and the base model list
// as usual: the sheet feeder's three media of selector 1 (plain, glossy,
// matte), and plain paper's two quality levels.
TEST(VxddItems, MonochromeOfAModelThatPrintsItAsColourFindsNothing) {
    constexpr wchar_t kMerge[] = L"QZDEMO-merge.CFG";
    const struct {
        const wchar_t* model;
        DWORD colour;
        DWORD media214, levels225;
    } rows[] = {
        {kMerge, 1, 0, 0}, {kMerge, 2, 3, 2}, {kBase, 1, 3, 2}, {kBase, 2, 3, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << NameOf(row.model) << ", colour value " << row.colour);
        CallerRecord record(kVxddSessionThreshold, Ansi(PrinterOf(row.model)));
        ASSERT_EQ(VXDD_SetData(record.get(), 40, 7), kVxddOk);
        Block selection(sizeof(void*) == 8 ? 32 : 28, {row.colour, 1});
        ASSERT_EQ(VXDD_GetRange(record.get(), 214, selection.data()), kVxddOk);
        EXPECT_EQ(selection.words[4], row.media214);
        Block levels(sizeof(void*) == 8 ? 40 : 32, {1, row.colour});
        levels.words[4] = 9;
        ASSERT_EQ(VXDD_GetRange(record.get(), 225, levels.data()), kVxddOk);
        EXPECT_EQ(levels.words[4], row.levels225);
    }
}

// The source command on the borderless extension (the vxdd-sources model):
// the fit mode it chooses for the new source, the option bits a special
// source clears, the option word a print item sets on one, and a source
// whose media prints only in monochrome.
namespace {

constexpr wchar_t kVxddSources[] = L"QZDEMO-vxdd-sources.CFG";
constexpr int kFrontTray = 258, kMonoFeed = 330;

DWORD DwordAt(const CallerRecord& record, size_t offset) {
    DWORD value;
    std::memcpy(&value, reinterpret_cast<const BYTE*>(record.devMode()) + offset, sizeof value);
    return value;
}
void PutDword(const CallerRecord& record, size_t offset, DWORD value) {
    std::memcpy(reinterpret_cast<BYTE*>(record.devMode()) + offset, &value, sizeof value);
}
int SetQualityOf(const CallerRecord& record, WORD media) {
    Quality block = {1, 1, media, 2};
    return VXDD_SetData(record.get(), 70, reinterpret_cast<INT_PTR>(&block));
}
int SetPaperOf(const CallerRecord& record, WORD paper) {
    SHORT block[3] = {0, 0, static_cast<SHORT>(paper)};
    return VXDD_SetData(record.get(), 30, reinterpret_cast<INT_PTR>(block));
}

}  // namespace

// The fit mode is bit 2 of the print-option word at 884 (fit 3 sets it, 2
// clears it), set against the new source before each change: the special
// front tray fits 2; on a plain source the paper's own choice decides, A5's
// 1 fitting 3 and Legal's 2 fitting 2.
TEST(VxddItems, FitModeAfterASourceChange) {
    CallerRecord record(kVxddSessionThreshold, Ansi(PrinterOf(kVxddSources)));
    ASSERT_EQ(SetQualityOf(record, 256), kVxddOk) << "matte paper";
    PutDword(record, 884, DwordAt(record, 884) | 2);
    ASSERT_EQ(VXDD_SetData(record.get(), 40, kFrontTray), kVxddOk);
    EXPECT_EQ(DwordAt(record, 884) & 2, 0u) << "special source: fit 2";

    ASSERT_EQ(VXDD_SetData(record.get(), 40, 7), kVxddOk);
    ASSERT_EQ(SetQualityOf(record, 1), kVxddOk) << "plain paper";
    ASSERT_EQ(SetPaperOf(record, 11), kVxddOk) << "A5";
    PutDword(record, 884, DwordAt(record, 884) & ~2u);
    ASSERT_EQ(VXDD_SetData(record.get(), 40, 256), kVxddOk);
    EXPECT_EQ(DwordAt(record, 884) & 2, 2u) << "A5's choice 1: fit 3";

    ASSERT_EQ(SetPaperOf(record, 5), kVxddOk) << "Legal";
    PutDword(record, 884, DwordAt(record, 884) | 2);
    ASSERT_EQ(VXDD_SetData(record.get(), 40, 4), kVxddOk);
    EXPECT_EQ(record.devMode()->dmPaperSize, 5);
    EXPECT_EQ(DwordAt(record, 884) & 2, 0u) << "Legal's choice 2: fit 2";
}

// A special source (the front tray) clears bit 1 of the option word at 472
// and bits 0x40, 0x20 and 0x100 of the word at 468, then bit 2 at 472.
TEST(VxddItems, ASpecialSourceClearsItsOptionBits) {
    CallerRecord record(kVxddSessionThreshold, Ansi(PrinterOf(kVxddSources)));
    PutDword(record, 468, DwordAt(record, 468) | 0x160);
    PutDword(record, 472, DwordAt(record, 472) | 0x3);
    ASSERT_EQ(VXDD_SetData(record.get(), 40, kFrontTray), kVxddOk);
    EXPECT_EQ(DwordAt(record, 468) & 0x160, 0u);
    EXPECT_EQ(DwordAt(record, 472) & 0x3, 0u);
}

// A print item applied on the front tray (a special source of the
// extension): matte paper (media flag 0x2000000) with bit 1 of the word at
// 472 set and bits 2 and 8 clear takes bit 1 of the tray's first
// application word (set) into bits 1 and 2; glossy paper (media flag 4)
// clears bits 1, 2 and 8.
TEST(VxddItems, APrintItemSetsTheSpecialSourcesOptionWord) {
    CallerRecord record(kVxddSessionThreshold, Ansi(PrinterOf(kVxddSources)));
    ASSERT_EQ(VXDD_SetData(record.get(), 40, kFrontTray), kVxddOk);
    const struct {
        const char* name;
        WORD media;
        DWORD before, after;
    } rows[] = {
        {"matte, bit 1 alone", 256, 0x1, 0x3},
        {"matte, bit 8 beside it", 256, 0x9, 0x9},
        {"glossy", 3, 0xB, 0x0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PutDword(record, 472, (DwordAt(record, 472) & ~0xFu) | row.before);
        ASSERT_EQ(SetQualityOf(record, row.media), kVxddOk);
        EXPECT_EQ(record.devMode()->dmMediaType, row.media);
        EXPECT_EQ(DwordAt(record, 472) & 0xB, row.after);
    }
}

// The feeder takes matte paper only, and that only in monochrome: from
// plain paper in colour the source change finds no colour item of matte
// paper and takes its monochrome one.
TEST(VxddItems, ASourceWhoseMediaPrintsOnlyMonochromeTakesIt) {
    CallerRecord record(kVxddSessionThreshold, Ansi(PrinterOf(kVxddSources)));
    ASSERT_EQ(record.devMode()->dmColor, DMCOLOR_COLOR);
    EXPECT_EQ(VXDD_SetData(record.get(), 40, kMonoFeed), kVxddOk);
    EXPECT_EQ(record.devMode()->dmDefaultSource, kMonoFeed);
    EXPECT_EQ(record.devMode()->dmMediaType, 256u);
    EXPECT_EQ(record.devMode()->dmColor, DMCOLOR_MONOCHROME);
}

// The page-fit options (204) on the sheet feeder and Letter, which neither
// the source's flags nor the paper's restrict: bit 0 is centring (bit 1 of
// the print-option word at 884), bit 1 the second option (its bit 2). The
// pic-extension model offers the second option; the demo model does not,
// so a request its source cannot take is refused, after the centring set
// has run.
TEST(VxddSetting, PageFitOptions) {
    const struct {
        const char* what;
        const wchar_t* model;
        DWORD before;   // bits 1 and 2 of the word at 884
        DWORD request;  // the block's flags
        int result;
        DWORD after;
    } rows[] = {
        {"both", kPicExtension, 0, 3, kVxddOk, 3},
        {"centring alone", kPicExtension, 3, 1, kVxddOk, 1},
        {"no second option, centring off", kBase, 0, 0, kVxddBadArgument, 0},
        {"no second option, centring on", kBase, 1, 0, kVxddBadArgument, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        CallerRecord record(kVxddSessionThreshold, Ansi(PrinterOf(row.model)));
        ASSERT_EQ(record.devMode()->dmDefaultSource, 7);
        ASSERT_EQ(record.devMode()->dmPaperSize, 1);
        PutDword(record, 884, (DwordAt(record, 884) & ~3u) | row.before);
        const auto before = record.DevModeBytes();
        Block set(12, {row.request});
        EXPECT_EQ(VXDD_SetData(record.get(), 204, set.data()), row.result);
        EXPECT_EQ(DwordAt(record, 884) & 3u, row.after);
        if (row.before == row.after) {
            EXPECT_EQ(record.DevModeBytes(), before);
        }
        if (row.result != kVxddOk) continue;
        Block get(12, {});
        ASSERT_EQ(VXDD_GetData(record.get(), 204, get.data()), kVxddOk);
        EXPECT_EQ(get.words[2], row.after);
    }
}
