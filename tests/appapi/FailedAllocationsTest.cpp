// The PIC_ exports with one allocation of the driver's code failing at a
// time: a request is all or nothing and leaves no mode of its own behind,
// and an instance whose DEVMODE could not be taken keeps its settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "PicTestSupport.h"
#include "appapi/PicApi.h"
#include "tests/common/FailingAllocations.h"

namespace {

constexpr int kVersion = 2400;  // the callback tables and the paper sizes
constexpr int kA4 = 9;

// The call arms the failure itself. Of the allocations it makes, the first
// ones and an even spread of the rest are failed in turn.
template <class Call>
void WalkFailures(long samples, Call call) {
    ASSERT_EQ(call(-1), 0);
    const long total = failing_allocations::g_seen;
    ASSERT_GT(total, 0);
    const long step = std::max(1L, total / samples);
    for (long at = 0; at < total; at += at < 30 ? 1 : step) call(at);
}

// What a caller reads back.
struct State {
    std::vector<BYTE> record, range, devMode;
    bool operator==(const State&) const = default;
};

State StateOf(PicHandle* handle) {
    State s;
    wchar_t message[1024];
    auto record = std::make_unique<PicItemRecordW>();
    EXPECT_EQ(PIC_GetDataW(handle, message, record.get()), 0);
    s.record.assign(reinterpret_cast<BYTE*>(record.get()), reinterpret_cast<BYTE*>(record.get() + 1));
    auto range = std::make_unique<PicAllowedValuesW>();
    EXPECT_EQ(PIC_GetRangeW(handle, range.get()), 0);
    s.range.assign(reinterpret_cast<BYTE*>(range.get()), reinterpret_cast<BYTE*>(range.get() + 1));
    int size = 0;
    EXPECT_EQ(PIC_GetDevModeW(handle, nullptr, &size), 0);
    s.devMode.assign(static_cast<size_t>(std::max(size, 0)), 0);
    EXPECT_EQ(PIC_GetDevModeW(handle, reinterpret_cast<DEVMODEW*>(s.devMode.data()), &size), 0);
    return s;
}

// An instance of a kind bound to the demo printer, disposed when it goes.
class Instance {
public:
    explicit Instance(bool presets) {
        EXPECT_EQ(presets ? PICPreset_CreateInstance(&m_handle, kVersion) : PIC_CreateInstance(&m_handle, kVersion), 0);
        EXPECT_EQ(presets ? PICPreset_PrinterSpecifiesW(&m_handle, &m_info, PrinterOf(kBase).c_str())
                          : PIC_PrinterSpecifiesW(&m_handle, &m_info, PrinterOf(kBase).c_str()),
                  0);
    }
    ~Instance() { PIC_DisposeInstance(&m_handle); }
    PicHandle* get() { return &m_handle; }
    const PicCallbackTable& table() const { return *static_cast<const PicCallbackTable*>(m_info.callbackTable); }

private:
    PicHandle m_handle{};
    PicPrinterInfoW m_info{};
};

std::unique_ptr<PicItemRecordW> Request(std::initializer_list<std::pair<int, int>> items) {
    static const int kSlots[] = {-1, 0, 3, 10, 1, 2, 4, 5, 6, 7, 8, 9, 16, 11, 12, 13, 14, 15};
    auto r = std::make_unique<PicItemRecordW>();
    std::memset(r.get(), 0, sizeof *r);
    for (auto& s : r->slots) s.value = -1;
    for (auto [item, value] : items) {
        r->slots[kSlots[item]].value = value;
        r->slots[kSlots[item]].set = 1;
    }
    return r;
}

PicPresetFilter AnyFilter() {
    PicPresetFilter filter{};
    filter.sourceKind = filter.sourceOption = filter.paperId = filter.presetType = filter.color = -1;
    return filter;
}

// A failed request, by the record or through the callback table, leaves
// everything as it was, and the same request then gives what it gives a
// fresh instance.
TEST(FailedAllocations, RequestsAreAllOrNothing) {
    const auto request = Request({{PIC_ITEM_ORIENTATION, 2}, {PIC_ITEM_PAPER, kA4}});
    PicItemValueA a4{};
    a4.value = kA4;
    struct Road {
        const char* label;
        std::function<int(Instance&)> call;
    } roads[] = {
        {"the request record",
         [&](Instance& pic) {
             wchar_t message[1024];
             return PIC_SetDataW(pic.get(), message, request.get());
         }},
        {"a single item of the callback table",
         [&](Instance& pic) {
             const auto set = PicCallbackAt<PicCallbacksW::SetValue>(pic.table(), PIC_SLOT_SETVALUE);
             return set(5, &a4, pic.table().instance);
         }},
    };
    for (const Road& road : roads) {
        State before, wanted;
        {
            Instance pic(false);
            before = StateOf(pic.get());
            ASSERT_EQ(road.call(pic), 0) << road.label;
            wanted = StateOf(pic.get());
        }
        WalkFailures(120, [&](long at) {
            Instance pic(false);
            int result;
            {
                FailingAllocation failing(at);
                result = road.call(pic);
            }
            if (result == 0) return 0;
            EXPECT_TRUE(StateOf(pic.get()) == before) << road.label << ", allocation " << at;
            EXPECT_EQ(road.call(pic), 0) << road.label << ", allocation " << at;
            EXPECT_TRUE(StateOf(pic.get()) == wanted) << road.label << ", allocation " << at;
            return 0;
        });
    }
}

// A DEVMODE that cannot be taken leaves the instance with its settings:
// its record is the one before or the one given, never a part of either,
// and the roads that read the settings still answer.
TEST(FailedAllocations, DevModeTakenWholeOrNotAtAll) {
    std::vector<BYTE> record, before, taken;
    {
        Instance pic(true);
        before = StateOf(pic.get()).devMode;
        record = before;
        reinterpret_cast<DEVMODEW*>(record.data())->dmOrientation = DMORIENT_LANDSCAPE;
        ASSERT_EQ(PIC_SetDevModeW(pic.get(), reinterpret_cast<DEVMODEW*>(record.data())), 0);
        taken = StateOf(pic.get()).devMode;
    }
    ASSERT_NE(taken, before);
    WalkFailures(100, [&](long at) {
        Instance pic(true);
        int count = 0;
        PicPresetFilter filter = AnyFilter();
        EXPECT_EQ(PICPreset_SelectPresetW(pic.get(), &count, L"", &filter), 0);
        EXPECT_GT(count, 0);
        int result;
        {
            FailingAllocation failing(at);
            result = PIC_SetDevModeW(pic.get(), reinterpret_cast<DEVMODEW*>(record.data()));
        }
        if (result == 0) return 0;
        const std::vector<BYTE> now = StateOf(pic.get()).devMode;
        EXPECT_TRUE(now == before || now == taken) << "allocation " << at;
        // A preset listed before, a filter by paper, a user paper that does
        // not fit: answers, none of them that the settings are missing.
        EXPECT_NE(PICPreset_SetPresetOfIndex(pic.get(), 0, 1), kPicNoSettings) << "allocation " << at;
        filter.paperId = kA4;
        EXPECT_NE(PICPreset_SelectPresetW(pic.get(), &count, L"", &filter), kPicNoSettings) << "allocation " << at;
        const auto add = PicCallbackAt<PicCallbacksW::AddUserPaper>(pic.table(), PIC_SLOT_ADDUSERPAPER);
        EXPECT_NE(add, nullptr);
        const int none[2] = {0, 0};
        int id = 0;
        if (add != nullptr) {
            EXPECT_EQ(add(pic.table().instance, L"Too small", none, &id, 0), kPicNotAllowed) << "allocation " << at;
        }
        EXPECT_EQ(PIC_SetDevModeW(pic.get(), reinterpret_cast<DEVMODEW*>(record.data())), 0) << "allocation " << at;
        return 0;
    });
}

}  // namespace
