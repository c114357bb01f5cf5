// Item 2's user size set through the callback tables, on sheet and roll
// sources, and item 12 in and out of the roll-paper mode.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "PicTestSupport.h"
#include "appapi/PicInstance.h"

namespace {

constexpr wchar_t kRollMode[] = L"QZDEMO-roll-mode.CFG";
constexpr int kUserSize = 256;
constexpr int kCutterRoll = 20;  // the roll source of the item-rules model
// Record slots of items 1, 2, 3 and 12.
constexpr int kSourceSlot = 0, kPaperSlot = 3, kRollSlot = 10, kExtendedSlot = 16;

std::unique_ptr<PicItemRecordW> Request(std::initializer_list<std::pair<int, PicItemValueW>> slots) {
    auto r = std::make_unique<PicItemRecordW>();
    for (auto& s : r->slots) s.value = -1;
    for (auto [slot, value] : slots) {
        value.set = 1;
        r->slots[slot] = value;
    }
    return r;
}

PicItemValueW Value(int value, int length = 0, int width = 0) {
    PicItemValueW v{};
    v.value = value;
    v.length = length;
    v.width = width;
    return v;
}

std::unique_ptr<PicAllowedValuesW> RangeOf(PicInstance& pic) {
    auto range = std::make_unique<PicAllowedValuesW>();
    EXPECT_EQ(pic.GetRange(range.get()), kPicOk);
    return range;
}

std::unique_ptr<PicItemRecordW> DataOf(PicInstance& pic) {
    auto record = std::make_unique<PicItemRecordW>();
    EXPECT_EQ(pic.GetData(record.get()), kPicOk);
    return record;
}

// The settings object of the moment: a refused request gives back the
// DEVMODE it found by making a new one.
CData& SettingsNow(PicInstance& pic) { return *pic.Wrapper()->Settings(); }

// Item 2's entry of the user-defined size, with its range.
PicListEntryW UserSizeEntry(PicInstance& pic) {
    auto range = RangeOf(pic);
    for (int i = 0; i < range->paper.header.count; ++i)
        if (range->paper.entries[i].value == static_cast<DWORD>(kUserSize)) return range->paper.entries[i];
    ADD_FAILURE() << "no user-size entry";
    return {};
}

// The values item 12's list offers and those of them that are selectable.
std::pair<std::vector<int>, std::vector<int>> ExtendedList(PicInstance& pic) {
    auto range = RangeOf(pic);
    std::vector<int> all, selectable;
    for (int i = 0; i < range->colorManagementEx.header.count; ++i) {
        const PicListEntryW& e = range->colorManagementEx.entries[i];
        all.push_back(static_cast<int>(e.value));
        if (e.enabled) selectable.push_back(static_cast<int>(e.value));
    }
    return {all, selectable};
}

}  // namespace

// A user size asked through either table is the size the settings get
// and the table reads back, in the tenths of a millimetre of the request.
// On a roll source whose length item 3 holds, that length follows it, and
// item 3 is marked as the engine's change, no longer held.
TEST(PicCallbackUserSize, TheAskedSizeReachesTheSettings) {
    for (const bool ansi : {false, true}) {
        for (const bool roll : {false, true}) {
            SCOPED_TRACE(std::string(ansi ? "ANSI table" : "wide table") + (roll ? ", roll source" : ", sheet source"));
            PicInstance pic(2400);
            PicPrinterInfoW info{};
            ASSERT_EQ(pic.BindPrinter(PrinterOf(roll ? kPicRules : kBase).c_str(), &info), kPicOk);
            if (roll) {
                ASSERT_EQ(pic.SetData(*Request({{kSourceSlot, Value(kCutterRoll)}})), kPicOk);
                const PicListEntryW user = UserSizeEntry(pic);
                const int length = user.minimumLength + 2000, width = user.minimumWidth + 800;
                ASSERT_EQ(pic.SetData(*Request({{kPaperSlot, Value(kUserSize, length, width)}})), kPicOk);
                PicItemValueW held = Value(length);
                held.hold = 1;
                ASSERT_EQ(pic.SetData(*Request({{kRollSlot, held}})), kPicOk);
                ASSERT_EQ(DataOf(pic)->slots[kRollSlot].value, length);
                ASSERT_EQ(DataOf(pic)->slots[kRollSlot].hold, 1u);
            }
            const PicListEntryW user = UserSizeEntry(pic);
            const int length = user.minimumLength + 1000, width = user.minimumWidth + 500;
            ASSERT_LE(length, user.maximumLength);
            ASSERT_LE(width, user.maximumWidth);
            ASSERT_FALSE(SettingsNow(pic).GetPaperLength() == length && SettingsNow(pic).GetPaperWidth() == width);

            const PicCallbackTable& table =
                ansi ? pic.AnsiCallbackTable() : *static_cast<const PicCallbackTable*>(info.callbackTable);
            PicItemValueA asked{};
            asked.value = kUserSize;
            asked.length = length;
            asked.width = width;
            EXPECT_EQ(PicCallbackAt<PicCallbacksA::SetValue>(table, PIC_SLOT_SETVALUE)(5, &asked, table.instance), kPicOk);
            EXPECT_EQ(SettingsNow(pic).GetPaperSize(), kUserSize);
            EXPECT_EQ(SettingsNow(pic).GetPaperLength(), length);
            EXPECT_EQ(SettingsNow(pic).GetPaperWidth(), width);
            PicItemValueW read{};
            if (ansi) {
                PicItemValueA readA{};
                ASSERT_EQ(PicCallbackAt<PicCallbacksA::GetValue>(table, PIC_SLOT_GETVALUE)(5, &readA, table.instance), kPicOk);
                read.value = readA.value;
                read.length = readA.length;
                read.width = readA.width;
            } else {
                ASSERT_EQ(PicCallbackAt<PicCallbacksW::GetValue>(table, PIC_SLOT_GETVALUE)(5, &read, table.instance), kPicOk);
            }
            EXPECT_EQ(read.value, kUserSize);
            EXPECT_EQ(read.length, length);
            EXPECT_EQ(read.width, width);
            if (roll) {
                // The engine's change: no longer the caller's to keep.
                const auto after = DataOf(pic);
                EXPECT_EQ(after->slots[kRollSlot].value, length);
                EXPECT_EQ(after->slots[kRollSlot].hold, 0u);
                EXPECT_EQ(after->slots[kRollSlot].state, 1);
            }
        }
    }
}

// The roll-paper mode's test of the print mode: the standard colour mode
// of the model has the roll bit of the second flag word, the fine one
// only the print-mode flag of the first.
TEST(PicRollPaperMode, TheWrapperTakesTheSecondFlagWord) {
    auto w = Attached(kRollMode);
    CData& d = *w->Settings();
    ASSERT_EQ(d.GetPrintModeId(), 1);
    EXPECT_TRUE(w->IsRollPaperMode());
    d.SetPrintModeId(2);
    EXPECT_FALSE(w->IsRollPaperMode());
}

// A model that asks for the substitutions offers 8 and 9 for 4 and 6;
// the roll-paper mode shows 4 and 6 as 8 and 9, and 8 asked there writes
// 4. Out of that mode 4 and 6 read as they are and 8 is refused.
TEST(PicRollPaperMode, ColorManagementSubstitutions) {
    PicInstance pic(200);
    PicPrinterInfoW info{};
    ASSERT_EQ(pic.BindPrinter(PrinterOf(kRollMode).c_str(), &info), kPicOk);
    EXPECT_EQ(info.substitutions, 1u);
    ASSERT_EQ(SettingsNow(pic).GetPrintModeId(), 1);
    const std::vector<int> full = {1, 4, 5, 6, 8, 9};

    auto [all, selectable] = ExtendedList(pic);
    EXPECT_EQ(all, full);
    EXPECT_EQ(selectable, (std::vector<int>{1, 5, 8, 9}));
    EXPECT_EQ(pic.SetData(*Request({{kExtendedSlot, Value(4)}})), kPicNotAllowed);
    ASSERT_EQ(pic.SetData(*Request({{kExtendedSlot, Value(8)}})), kPicOk);
    EXPECT_EQ(DataOf(pic)->slots[kExtendedSlot].value, 8);
    int written = -1;
    ASSERT_EQ(pic.Wrapper()->GetItemValue(PIC_ITEM_COLORMANAGEMENTEX, &written, nullptr, false, false), kPicOk);
    EXPECT_EQ(written, 4);
    ASSERT_EQ(pic.SetData(*Request({{kExtendedSlot, Value(9)}})), kPicOk);
    ASSERT_EQ(pic.Wrapper()->GetItemValue(PIC_ITEM_COLORMANAGEMENTEX, &written, nullptr, false, false), kPicOk);
    EXPECT_EQ(written, 6);

    // The fine print mode, with the settings' value 6 kept, leaves the
    // roll-paper mode: the value and the list read as they are.
    SettingsNow(pic).SetPrintModeId(2);
    ASSERT_EQ(pic.RefreshItems(), kPicOk);
    EXPECT_EQ(DataOf(pic)->slots[kExtendedSlot].value, 6);
    std::tie(all, selectable) = ExtendedList(pic);
    EXPECT_EQ(all, full);
    EXPECT_EQ(selectable, (std::vector<int>{1, 4, 5, 6}));
    EXPECT_EQ(pic.SetData(*Request({{kExtendedSlot, Value(8)}})), kPicNotAllowed);
}

// Without the model's colour print-mode flag the same print mode is not the
// roll-paper mode: 4 and 6 are offered and written as they are.
TEST(PicRollPaperMode, NoSubstitutionsWithoutTheModelFlag) {
    PicInstance pic(200);
    PicPrinterInfoW info{};
    ASSERT_EQ(pic.BindPrinter(PrinterOf(L"QZDEMO-roll-mode-unflagged.CFG").c_str(), &info), kPicOk);
    ASSERT_EQ(SettingsNow(pic).GetPrintModeId(), 1);
    EXPECT_FALSE(pic.Wrapper()->IsRollPaperMode());
    auto [all, selectable] = ExtendedList(pic);
    EXPECT_EQ(selectable, (std::vector<int>{1, 4, 5, 6}));
    EXPECT_EQ(pic.SetData(*Request({{kExtendedSlot, Value(8)}})), kPicNotAllowed);
    for (int value : {4, 6}) {
        ASSERT_EQ(pic.SetData(*Request({{kExtendedSlot, Value(value)}})), kPicOk) << value;
        EXPECT_EQ(DataOf(pic)->slots[kExtendedSlot].value, value);
        int written = -1;
        ASSERT_EQ(pic.Wrapper()->GetItemValue(PIC_ITEM_COLORMANAGEMENTEX, &written, nullptr, false, false), kPicOk);
        EXPECT_EQ(written, value);
    }
}
