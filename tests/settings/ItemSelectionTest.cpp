// Item operations: hidden items, the nearby item a source accepts, moving
// the settings block there and the best item for the current settings.
// The items model puts, at the front of the item table:
//   0       plain paper, colour mode 0 (auto feeder only)
//   1 - 7   the run: plain paper, colour mode 1, ids 31 - 37; 2 and 5
//           hidden; the rear feeder takes 1, the manual feed 3 and 7
//   8       glossy paper, colour mode 1 (every feeder)
//   9 - 15  matte paper, colour mode 2, ids 40 - 46, for the best match
//   16      the base's plain colour standard item, the default item
// and its second group counts 17 records, so the searches reach item 16.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "tests/common/SettingsSupport.h"

namespace {

constexpr wchar_t kItems[] = L"QZDEMO-items.CFG";

constexpr int kAuto = 7, kAutoBorderless = 259, kRear = 256, kManual = 4;

std::vector<BYTE> SettingsBlock(const Settings& s) {
    return std::vector<BYTE>(s.record.begin() + 328, s.record.begin() + 456);
}

std::vector<BYTE> ItemRecord(CData& data, int index) {
    std::vector<BYTE> record(128);
    EXPECT_EQ(data.GetItemRecord(index, record.data(), 128), 1);
    return record;
}

TEST(ItemSelection, HiddenAndDefaultItems) {
    Settings s = SettingsFor(kItems);
    for (const auto& [index, hidden] : std::vector<std::pair<WORD, int>>{
             {1, 0}, {2, 1}, {3, 0}, {5, 1}, {12, 1}, {16, 0}, {0xFFFF, 0}})
        EXPECT_EQ(s->IsItemHidden(index), hidden) << index;
    EXPECT_EQ(s->FindItemWithFlag128(), 16);
    EXPECT_EQ(SettingsFor(kNoModel)->FindItemWithFlag128(), 0);

    s.Put<WORD>(326, 0x8005);
    EXPECT_EQ(s->GetMediaQualityId(), 5) << "the top bit is no part of the code";
}

// Runs of the current colour mode and media; hidden items are passed over
// but not counted.
TEST(ItemSelection, NeighbourCounts) {
    const struct {
        short colorMode;
        int mediaId;
        WORD start;
        WORD forward, backward;
    } cases[] = {
        {1, 1, 3, 3, 1}, {1, 1, 7, 0, 4}, {1, 1, 1, 4, 0}, {1, 1, 0, 5, 0}, {2, 256, 9, 5, 0}, {2, 256, 15, 0, 5},
    };
    for (const auto& c : cases) {
        Settings s = SettingsFor(kItems, [&](CDevMode& d) {
            d.SetColorModeWord(c.colorMode);
            d.SetMediaId(c.mediaId);
        });
        WORD forward = 99, backward = 99;
        EXPECT_EQ(s->CountNeighbourItems(&forward, &backward, c.start), 1);
        EXPECT_EQ(forward, c.forward) << c.start;
        EXPECT_EQ(backward, c.backward) << c.start;
    }
    WORD forward = 99, backward = 99;
    EXPECT_EQ(SettingsFor(kNoModel)->CountNeighbourItems(&forward, &backward, 3), 1);
    EXPECT_EQ(forward, 0);
    EXPECT_EQ(backward, 0);
}

TEST(ItemSelection, NearbyItemWindows) {
    const struct {
        int code;
        WORD start;
        int source;
        int result;
        WORD index;
    } cases[] = {
        {0, 4, kManual, 1, 3},   // 4, 5 hidden, 6, then 3
        {4, 4, kManual, 1, 7},   // forward only
        {4, 3, kManual, 1, 3},   // the start first
        {6, 6, kManual, 1, 3},   // the start, then four back
        {6, 7, kManual, 1, 7},
        {5, 4, kManual, 1, 7},
        {1, 4, kManual, 1, 3},
        {1, 1, kManual, 0, 1},   // 1, 2, 0, then -1 and -2 name no item
        {2, 4, kManual, 0, 4},   // any other code: the start alone
        {2, 3, kManual, 1, 3},
        {15, 6, kManual, 1, 7},
        {15, 2, kRear, 1, 1},    // one visible item behind the hidden start
        {15, 7, kRear, 0, 7},    // four visible behind 7 reach 3, not 1
        {0, 3, kAutoBorderless, 0, 3},
        {0x10004, 4, kManual, 1, 7},  // the code is a 16-bit value
    };
    for (const auto& c : cases) {
        Settings s = SettingsFor(kItems);
        WORD index = c.start;
        EXPECT_EQ(s->FindNearbyItemForSource(c.code, &index, c.source), c.result) << c.code << " from " << c.start;
        EXPECT_EQ(index, c.index) << c.code << " from " << c.start;
    }
    WORD index = 3;
    EXPECT_EQ(SettingsFor(kNoModel)->FindNearbyItemForSource(0, &index, kAuto), 0);
    EXPECT_EQ(index, 3);
}

TEST(ItemSelection, StoreCustomItemCode) {
    for (const auto& [before, after] : std::vector<std::pair<WORD, WORD>>{{15, 33}, {0x800F, 33}, {4, 4}}) {
        Settings s = SettingsFor(kItems);
        s.Put<WORD>(326, before);
        EXPECT_EQ(s->StoreCustomItemCode(3), 1);
        EXPECT_EQ(s.At<WORD>(326), after) << before;
    }
}

// The quality-position code (word 326) names the window and, as an item
// id, the start; the settings block becomes the item found.
TEST(ItemSelection, AdjustToSource) {
    const struct {
        WORD code;
        short itemId;
        int source;
        int result;
        int foundIndex;  // -1: nothing changes
        WORD codeAfter;
    } cases[] = {
        {4, 1, kManual, 1, 3, 4},            // from item 0 forward: 3
        {0x8004, 1, kManual, 1, 3, 0x8004},  // the top bit is no part of the code
        {15, 1, kManual, 1, 3, 33},          // the custom code takes the item's id
        {4, 4, kManual, 4, -1, 4},           // the block holds that item already
        {2, 1, kAutoBorderless, 0, -1, 2},   // no item near the start for the source
    };
    for (const auto& c : cases) {
        Settings s = SettingsFor(kItems, [&](CDevMode& d) {
            d.SetQualityCode(c.code);
            d.SetItemId(c.itemId);
        });
        const std::vector<BYTE> before = s.record;
        EXPECT_EQ(s->AdjustItemForSource(c.source), c.result) << c.code;
        if (c.foundIndex < 0) {
            EXPECT_EQ(s.record, before) << c.code;
            continue;
        }
        EXPECT_EQ(SettingsBlock(s), ItemRecord(*s, c.foundIndex)) << c.code;
        EXPECT_EQ(s.At<WORD>(326), c.codeAfter) << c.code;
    }
    Settings none = SettingsFor(kNoModel, [](CDevMode& d) { d.SetQualityCode(4); });
    const std::vector<BYTE> before = none.record;
    EXPECT_EQ(none->AdjustItemForSource(kAuto), 0);
    EXPECT_EQ(none.record, before);
}

// The second form starts at the current item and acts only in the
// settings modes of the item table.
TEST(ItemSelection, AdjustToSourceBySettingsMode) {
    const struct {
        short mode;
        WORD code;
        int result;
        bool moves;
    } cases[] = {
        {0, 0, 1, true}, {1, 0, 1, true}, {4, 0, 1, true}, {2, 0, 0, false}, {5, 0, 0, false}, {0, 34, 34, false},
    };
    for (const auto& c : cases) {
        Settings s = SettingsFor(kItems, [&](CDevMode& d) {
            d.SetItemId(34);
            d.SetSettingsMode(c.mode);
            d.SetQualityCode(c.code);
        });
        const std::vector<BYTE> before = s.record;
        EXPECT_EQ(s->AdjustItemForSourceEx(kManual), c.result) << c.mode << "/" << c.code;
        if (c.moves)
            EXPECT_EQ(SettingsBlock(s), ItemRecord(*s, 3)) << c.mode;
        else
            EXPECT_EQ(s.record, before) << c.mode << "/" << c.code;
    }
}

// Matte paper, colour mode 2; print mode (id) to key word: 1 standard,
// 2 fine, 5 photo (kind 13), 6 draft, 7 vivid, 8 poster (kind 14), 10 last.
TEST(ItemSelection, BestItemForCurrent) {
    const struct {
        short printModeId;
        bool inkOption;
        int id;
    } cases[] = {
        {1, false, 42},  // key word, ink option and preferred
        {1, true, 41},   // the preferred one of the ink option is hidden
        {2, false, 45},
        {2, true, 45},   // preferred, though of the other ink option
        {7, true, 46},   // the only item of the key word
        {5, false, 6},   // a special key word that no item carries
        {8, true, 6},
        {6, false, 46},  // the next key word up that an item carries
        {10, false, 46}, // none above: the next one down
    };
    for (const auto& c : cases) {
        Settings s = SettingsFor(kItems, [&](CDevMode& d) {
            d.SetColorModeWord(2);
            d.SetMediaId(256);
            d.SetPrintModeId(c.printModeId);
            d.ChangeInkOptions(dmflags::ink::kOption4, c.inkOption ? 1 : 0);
        });
        EXPECT_EQ(s->FindBestItemForCurrent(), c.id) << c.printModeId << "/" << c.inkOption;
    }
    Settings none = SettingsFor(kItems, [](CDevMode& d) {
        d.SetColorModeWord(2);
        d.SetMediaId(1);
    });
    int count = 0, lastId = 0;
    ASSERT_EQ(none->GetItemCountB(&count), 1);
    ASSERT_EQ(none->GetItemRecordId(count - 1, &lastId), 1);
    EXPECT_EQ(none->FindBestItemForCurrent(), lastId) << "no item of the colour mode and media: the last one";
    EXPECT_EQ(SettingsFor(kNoModel)->FindBestItemForCurrent(), 0);
}

TEST(ItemSelection, KindBitOfMedia) {
    const struct {
        const wchar_t* model;
        int mediaId;
        int bit;
    } cases[] = {
        {kBase, 1, 2},      // level 1
        {kItems, 3, 8},     // level 3
        {kItems, 256, 1},   // level 0
        {kItems, 1, 0},     // level 9
        {kItems, 999, 0},   // no item
        {kNoModel, 1, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(SettingsFor(c.model)->GetItemKindBit(c.mediaId), c.bit) << c.mediaId;
}

}  // namespace
