// Every item code: the value read, the current list and the full list, for
// the demo model's defaults and for a state or scenario where they differ.
// Expected values follow from the model source (model/demo) and the item
// rules, read by hand.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "PicTestSupport.h"

namespace {

using testing::ElementsAreArray;

// A result: the code and, when it is 0, the value or list.
struct Read {
    int code;
    int value;
    int extra = 0;
};
struct List {
    int code;
    PicValueList values;
    int extra = 0;
};
const List kRefused{kPicNotAllowed, {}};

struct CatalogueRow {
    const char* name;
    const wchar_t* model;
    Steps steps;
    int item;
    Read read;
    List current;
    List full;
};

const CatalogueRow kCatalogue[] = {
    // Sources: the hidden service source of the options model is listed
    // only when the registry lists every source.
    {"source, defaults", kBase, {}, S, {0, 7}, {0, {7, 259, 256, 4}}, {0, {7, 259, 256, 4}}},
    {"source, hidden service source", kOptions, {}, S, {0, 7}, {0, {7, 259, 256, 4, 16}}, {0, {7, 259, 256, 4, 15, 16}}},
    {"source, rear feeder", kBase, {{S, 256}}, S, {0, 256}, {0, {7, 259, 256, 4}}, {0, {7, 259, 256, 4}}},
    // Papers: the auto sheet feeder takes no Legal; the rear one no photo.
    {"paper, defaults", kBase, {}, P, {0, 1}, {0, {9, 1, 130, 11, 256}}, {0, {9, 1, 130, 5, 11, 256}}},
    {"paper, rear feeder", kBase, {{S, 256}}, P, {0, 1}, {0, {9, 1, 5, 11, 256}}, {0, {9, 1, 130, 5, 11, 256}}},
    {"paper ex, defaults", kBase, {}, PIC_ITEM_PAPEREX, {0, 1}, {0, {9, 1, 130, 11, 256}},
     {0, {9, 1, 130, 5, 11, 256}}},
    {"paper ex, A5", kBase, {{P, 11}}, PIC_ITEM_PAPEREX, {0, 11}, {0, {9, 1, 130, 11, 256}},
     {0, {9, 1, 130, 5, 11, 256}}},
    // Borderless: the auto feeder has a borderless twin, the rear none.
    {"borderless, defaults", kBase, {}, PIC_ITEM_BORDERLESS, {0, 1}, {0, {1, 2}}, {0, {1, 2}}},
    {"borderless, twin", kBase, {{S, 259}}, PIC_ITEM_BORDERLESS, {0, 2}, {0, {1, 2}}, {0, {1, 2}}},
    {"borderless, rear feeder", kBase, {{S, 256}}, PIC_ITEM_BORDERLESS, {0, 1}, {0, {1}}, {0, {1, 2}}},
    // Fit: nothing of the demo model decides it; the second variant fits
    // by the model; the options model's photo and A5 papers decide by
    // their field 46 and two of its sources by their flags.
    {"fit, defaults", kBase, {}, PIC_ITEM_FITMODE, {0, 1}, {0, {1}}, {0, {}}},
    {"fit, model fits", kPlus, {}, PIC_ITEM_FITMODE, {0, 2}, {0, {2}}, {0, {2}}},
    {"fit, paper decides", kOptions, {}, PIC_ITEM_FITMODE, {0, 1}, {0, {1}}, {0, {1, 2}}},
    {"copies, defaults", kBase, {}, PIC_ITEM_COPIES, {0, 1}, {0, {1, 9999}}, kRefused},
    {"copies, twelve", kBase, {{PIC_ITEM_COPIES, 12}}, PIC_ITEM_COPIES, {0, 12}, {0, {1, 9999}}, kRefused},
    {"orientation, defaults", kBase, {}, PIC_ITEM_ORIENTATION, {0, 1}, {0, {1, 2}}, {0, {1, 2}}},
    {"orientation, landscape", kBase, {{PIC_ITEM_ORIENTATION, 2}}, PIC_ITEM_ORIENTATION, {0, 2}, {0, {1, 2}},
     {0, {1, 2}}},
    // Colour: the third colour kind is offered on glossy paper, which the
    // manual feed does not take.
    {"colour, defaults", kBase, {}, C, {0, 1}, {0, {2, 1}}, {0, {2, 1}}},
    {"colour, monochrome", kBase, {{C, 2}}, C, {0, 2}, {0, {2, 1}}, {0, {2, 1}}},
    {"colour, third kind", kColorPresets, {{M, 3}, {C, 4}}, C, {0, 4}, {0, {2, 1, 4}}, {0, {2, 1, 4}}},
    {"colour, third kind not by hand", kColorPresets, {{S, 4}}, C, {0, 1}, {0, {2, 1}}, {0, {2, 1, 4}}},
    // Media: the manual feed takes no glossy paper, the rear one no matte.
    {"media, defaults", kBase, {}, M, {0, 1}, {0, {1, 3, 256}}, {0, {1, 3, 256}}},
    {"media, manual feed", kBase, {{S, 4}}, M, {0, 1}, {0, {1, 256}}, {0, {1, 3, 256}}},
    {"media, rear feeder glossy", kBase, {{M, 3}, {S, 256}}, M, {0, 3}, {0, {1, 3}}, {0, {1, 3, 256}}},
    {"media, monochrome without the colour-only glossy", kOptions, {{C, 2}}, M, {0, 1}, {0, {1, 256}},
     {0, {1, 3, 256}}},
    // Quality: levels 1 and 2 give 3 and 2; the items model adds levels 0
    // and 3; the special kinds 6 and 15 give 4 and 5.
    {"quality, defaults", kBase, {}, PIC_ITEM_QUALITY, {0, 3}, {0, {2, 3}}, {0, {2, 3}}},
    {"quality, fine", kBase, {{PIC_ITEM_QUALITY, 2}}, PIC_ITEM_QUALITY, {0, 2}, {0, {2, 3}}, {0, {2, 3}}},
    {"quality, more levels", kItems, {}, PIC_ITEM_QUALITY, {0, 3}, {0, {2, 3}}, {0, {1, 2, 3}}},
    {"quality, special kinds", kPicRules, {}, PIC_ITEM_QUALITY, {0, 3}, {0, {2, 3, 4, 5}}, {0, {2, 3, 4, 5}}},
    {"quality, special kind 15", kPicRules, {{PIC_ITEM_QUALITY, 5}}, PIC_ITEM_QUALITY, {0, 5}, {0, {2, 3, 4, 5}},
     {0, {2, 3, 4, 5}}},
    // Colour management: the standard colour mode's rules word offers 4;
    // the pic-rules model's offers every kind; monochrome offers only 1.
    {"colour management, defaults", kBase, {}, PIC_ITEM_COLORMANAGEMENT, {0, 5}, {0, {1, 4, 5}}, {0, {1, 4, 5}}},
    {"colour management ex, defaults", kBase, {}, PIC_ITEM_COLORMANAGEMENTEX, {0, 5}, {0, {1, 4, 5}},
     {0, {1, 4, 5}}},
    {"colour management, monochrome", kBase, {{C, 2}}, PIC_ITEM_COLORMANAGEMENT, {0, 1}, {0, {1}}, {0, {1, 4, 5}}},
    {"colour management, every kind", kPicRules, {}, PIC_ITEM_COLORMANAGEMENT, {0, 5}, {0, {1, 2, 3, 4, 5}},
     {0, {1, 2, 3, 4, 5}}},
    {"colour management ex, every kind", kPicRules, {}, PIC_ITEM_COLORMANAGEMENTEX, {0, 5},
     {0, {1, 2, 3, 4, 5, 6, 7}}, {0, {1, 2, 3, 4, 5, 6, 7}}},
    {"colour management ex, kind 10", kPicRules, {{PIC_ITEM_COLORMANAGEMENTEX, 7}}, PIC_ITEM_COLORMANAGEMENTEX,
     {0, 7}, {0, {1, 2, 3, 4, 5, 6, 7}}, {0, {1, 2, 3, 4, 5, 6, 7}}},
    {"colour management, kind 10 is beyond", kPicRules, {{PIC_ITEM_COLORMANAGEMENTEX, 7}}, PIC_ITEM_COLORMANAGEMENT,
     {0, -1}, {0, {1, 2, 3, 4, 5}}, {0, {1, 2, 3, 4, 5}}},
    // Auto cut: only the cutter source cuts; matte paper drops two kinds.
    {"auto cut, defaults", kBase, {}, PIC_ITEM_AUTOCUT, {0, -1}, {0, {}}, {0, {}}},
    {"auto cut, cutter", kPicRules, {{S, 20}}, PIC_ITEM_AUTOCUT, {0, 1}, {0, {1, 2, 3, 4, 5}}, {0, {1, 2, 3, 4, 5}}},
    {"auto cut, cutter on matte", kPicRules, {{S, 20}, {M, 256}}, PIC_ITEM_AUTOCUT, {0, 1}, {0, {1, 3, 5}},
     {0, {1, 2, 3, 4, 5}}},
    {"auto cut, cut and back", kPicRules, {{S, 20}, {PIC_ITEM_AUTOCUT, 5}}, PIC_ITEM_AUTOCUT, {0, 5},
     {0, {1, 2, 3, 4, 5}}, {0, {1, 2, 3, 4, 5}}},
    // Borderless level: only on a borderless source.
    {"borderless level, defaults", kBase, {}, PIC_ITEM_BORDERLESSLEVEL, {0, -1}, {0, {}}, {0, {1, 2}}},
    {"borderless level, borderless", kBase, {{S, 259}}, PIC_ITEM_BORDERLESSLEVEL, {0, 1}, {0, {1, 2}}, {0, {1, 2}}},
    {"borderless level, second", kBase, {{S, 259}, {PIC_ITEM_BORDERLESSLEVEL, 2}}, PIC_ITEM_BORDERLESSLEVEL,
     {0, 2}, {0, {1, 2}}, {0, {1, 2}}},
    // Bidirectional printing has no lists.
    {"bidirectional, defaults", kBase, {}, PIC_ITEM_BIDIRECTIONAL, {0, 1}, kRefused, kRefused},
    {"bidirectional, on", kBase, {{PIC_ITEM_BIDIRECTIONAL, 2}}, PIC_ITEM_BIDIRECTIONAL, {0, 2}, kRefused, kRefused},
    // Poster: the 4 x 6 in photo paper allows none.
    {"poster, defaults", kBase, {}, PIC_ITEM_POSTER, {0, 1}, {0, {1, 2, 3, 4}}, {0, {1, 2, 3, 4}}},
    {"poster, photo paper", kBase, {{P, 130}}, PIC_ITEM_POSTER, {0, 1}, {0, {1}}, {0, {1, 2, 3, 4}}},
    {"poster, 3 x 3", kBase, {{PIC_ITEM_POSTER, 3}}, PIC_ITEM_POSTER, {0, 3}, {0, {1, 2, 3, 4}}, {0, {1, 2, 3, 4}}},
    {"poster options, defaults", kBase, {}, PIC_ITEM_POSTEROPTIONS, {0, 1, 0}, {0, {1}, 0}, {0, {1, 2, 3}, 0}},
    {"poster options, 2 x 2", kBase, {{PIC_ITEM_POSTER, 2}}, PIC_ITEM_POSTEROPTIONS, {0, 1, 0xF},
     {0, {1, 2, 3}, 0xF}, {0, {1, 2, 3}, 0}},
    {"poster options, sheets left out", kBase, {{PIC_ITEM_POSTER, 2}, {PIC_ITEM_POSTEROPTIONS, 2, 0x6}},
     PIC_ITEM_POSTEROPTIONS, {0, 2, 0x6}, {0, {1, 2, 3}, 0xF}, {0, {1, 2, 3}, 0}},
    // Option bit 256 and option bit 64 live on the special feeds of the
    // borderless-extension model.
    {"option bit 256, defaults", kBase, {}, PIC_ITEM_OPTIONBIT256, {0, 2}, {0, {}}, {0, {}}},
    {"option bit 256, front tray", kBorderlessExt, {{S, 258}}, PIC_ITEM_OPTIONBIT256, {0, 2}, {0, {1}}, {0, {1, 2}}},
    {"option bit 256, cutter", kPicRules, {{S, 20}}, PIC_ITEM_OPTIONBIT256, {0, 2}, {0, {1, 2}}, {0, {1, 2}}},
    {"option bit 64, defaults", kBase, {}, PIC_ITEM_OPTIONBIT64, {0, 1}, {0, {}}, {0, {}}},
    {"option bit 64, front tray", kBorderlessExt, {{S, 258}}, PIC_ITEM_OPTIONBIT64, {0, 1}, {0, {1, 2}},
     {0, {1, 2}}},
    {"option bit 64, set", kBorderlessExt, {{S, 258}, {PIC_ITEM_OPTIONBIT64, 2}}, PIC_ITEM_OPTIONBIT64, {0, 2},
     {0, {1, 2}}, {0, {1, 2}}},
    {"reserved 19", kBase, {}, PIC_ITEM_RESERVED19, {0, -1}, {0, {}}, {0, {}}},
    {"reserved 25", kBase, {}, PIC_ITEM_RESERVED25, {0, -1}, {0, {}}, {0, {}}},
    {"reserved 26", kBase, {}, PIC_ITEM_RESERVED26, {0, -1}, {0, {}}, {0, {}}},
    // Advanced black-and-white: only with the model's presets, and listed
    // for the current settings only while it is in force.
    {"advanced type, defaults", kBase, {}, PIC_ITEM_ADVANCEDMONOTYPE, {0, -1, 0}, {0, {}}, {0, {}}},
    {"advanced type, presets", kColorPresets, {}, PIC_ITEM_ADVANCEDMONOTYPE, {0, -1, 0}, {0, {}},
     {0, {2, 3, 4, 5, 1}}},
    {"advanced type, in force", kColorPresets, {{M, 3}, {C, 4}, {PIC_ITEM_ADVANCEDMONOTYPE, 3, 1}},
     PIC_ITEM_ADVANCEDMONOTYPE, {0, 3, 1}, {0, {2, 3, 4, 5, 1}}, {0, {2, 3, 4, 5, 1}}},
    {"advanced level, defaults", kBase, {}, PIC_ITEM_ADVANCEDMONOLEVEL, {0, -1}, {0, {}}, {0, {}}},
    {"advanced level, in force", kColorPresets, {{M, 3}, {C, 4}, {PIC_ITEM_ADVANCEDMONOLEVEL, 5}},
     PIC_ITEM_ADVANCEDMONOLEVEL, {0, 5}, {0, {1, 2, 3, 4, 5}}, {0, {1, 2, 3, 4, 5}}},
    {"advanced adjust, defaults", kBase, {}, PIC_ITEM_ADVANCEDMONOADJUST, {0, -1}, {0, {}}, {0, {}}},
    {"advanced adjust, presets", kColorPresets, {}, PIC_ITEM_ADVANCEDMONOADJUST, {0, -1}, {0, {}}, {0, {1, 3}}},
    {"advanced adjust, third value", kPicRules, {{M, 3}, {C, 4}, {PIC_ITEM_ADVANCEDMONOADJUST, 2}},
     PIC_ITEM_ADVANCEDMONOADJUST, {0, 2}, {0, {1, 2, 3}}, {0, {1, 2, 3}}},
    // The colour kind has no lists and no default.
    {"colour kind, defaults", kBase, {}, PIC_ITEM_COLORKIND, {0, 3}, kRefused, kRefused},
    {"colour kind, monochrome", kBase, {{C, 2}}, PIC_ITEM_COLORKIND, {0, 1}, kRefused, kRefused},
    {"colour kind, type 2", kBase, {{PIC_ITEM_COLORMANAGEMENT, 4}}, PIC_ITEM_COLORKIND, {0, 1}, kRefused, kRefused},
    // Codes outside the catalogue.
    {"roll paper height", kBase, {}, PIC_ITEM_ROLLPAPERHEIGHT, {kPicNotAllowed, -1}, kRefused, kRefused},
    {"code 21", kBase, {}, 21, {kPicNotAllowed, -1}, kRefused, kRefused},
    {"code 0", kBase, {}, 0, {kPicNotAllowed, -1}, kRefused, kRefused},
    {"code 28", kBase, {}, 28, {kPicNotAllowed, -1}, kRefused, kRefused},
    {"code 51", kBase, {}, 51, {kPicNotAllowed, -1}, kRefused, kRefused},
    {"code -1", kBase, {}, -1, {kPicNotAllowed, -1}, kRefused, kRefused},
};

bool IsExtended(int item) { return item == PIC_ITEM_POSTEROPTIONS || item == PIC_ITEM_ADVANCEDMONOTYPE; }

}  // namespace

TEST(ItemCatalogue, ValueCurrentListAndFullList) {
    for (const CatalogueRow& row : kCatalogue) {
        SCOPED_TRACE(testing::Message() << row.name << " (" << NameOf(row.model) << ", item " << row.item << ")");
        auto w = Attached(row.model);
        Apply(*w, row.steps);
        int value = 99, extra = 99;
        EXPECT_EQ(w->GetItemValue(row.item, &value, &extra, false, IsExtended(row.item)), row.read.code);
        EXPECT_EQ(value, row.read.value);
        if (IsExtended(row.item)) {
            EXPECT_EQ(extra, row.read.extra) << "extra word";
        }
        for (const List* expected : {&row.current, &row.full}) {
            const bool full = expected == &row.full;
            PicValueList list = {99};
            int mask = 99;
            EXPECT_EQ(w->GetAllowedValues(row.item, list, &mask, full), expected->code) << (full ? "full" : "current");
            EXPECT_THAT(list, ElementsAreArray(expected->values)) << (full ? "full" : "current");
            if (row.item == PIC_ITEM_POSTEROPTIONS) {
                EXPECT_EQ(mask, expected->extra) << "list mask";
            }
        }
    }
}

// The colour-management lists of the current print mode by its rank bits
// (the labels model): 0x40 alone adds 3, 0x100 alone 6, to the working list
// 1, 5 and the 4 of the colour rules' bit 2; item 11 keeps 1 to 5 only.
// Monochrome lists 1 alone.
TEST(ItemCatalogue, ColourManagementListsFollowTheRankBits) {
    const struct {
        const char* name;
        Steps steps;
        PicValueList extended, plain;
    } rows[] = {
        {"rank bit 0x40", {}, {1, 3, 4, 5}, {1, 3, 4, 5}},
        {"rank bit 0x100", {{PIC_ITEM_QUALITY, 2}}, {1, 4, 5, 6}, {1, 4, 5}},
        {"monochrome", {{C, 2}}, {1}, {1}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto w = Attached(kPicLabels);
        Apply(*w, row.steps);
        PicValueList list;
        EXPECT_EQ(w->GetAllowedValues(PIC_ITEM_COLORMANAGEMENTEX, list, nullptr, false), kPicOk);
        EXPECT_THAT(list, ElementsAreArray(row.extended)) << "item 12";
        list.clear();
        EXPECT_EQ(w->GetAllowedValues(PIC_ITEM_COLORMANAGEMENT, list, nullptr, false), kPicOk);
        EXPECT_THAT(list, ElementsAreArray(row.plain)) << "item 11";
    }
}

// Default mode asks for the model's default of the current settings; most
// items have none.
TEST(ItemCatalogue, DefaultMode) {
    struct DefaultRow {
        const wchar_t* model;
        Steps steps;
        int item;
        Read read;
    };
    const DefaultRow rows[] = {
        {kBase, {}, S, {kPicNoDefault, -1}},
        {kBase, {}, P, {kPicNoDefault, -1}},
        {kBase, {}, PIC_ITEM_BORDERLESS, {kPicNoDefault, -1}},
        {kBase, {}, PIC_ITEM_QUALITY, {kPicNoDefault, -1}},
        {kBase, {}, PIC_ITEM_AUTOCUT, {kPicNoDefault, -1}},
        {kBase, {}, PIC_ITEM_OPTIONBIT64, {kPicNoDefault, -1}},
        {kBase, {{PIC_ITEM_COPIES, 40}}, PIC_ITEM_COPIES, {0, 1}},
        // The default entry of plain paper's standard colour item: (0, 0).
        {kBase, {{PIC_ITEM_COLORMANAGEMENT, 4}}, PIC_ITEM_COLORMANAGEMENT, {0, 5}},
        {kBase, {}, PIC_ITEM_COLORMANAGEMENTEX, {0, 5}},
        {kBase, {{C, 2}}, PIC_ITEM_COLORMANAGEMENT, {0, 1}},
        // The special kind 6 entry carries (0, 6), the kind 15 one (2, 0).
        {kPicRules, {{PIC_ITEM_QUALITY, 4}}, PIC_ITEM_COLORMANAGEMENTEX, {0, 3}},
        {kPicRules, {{PIC_ITEM_QUALITY, 5}}, PIC_ITEM_COLORMANAGEMENTEX, {0, 4}},
        {kBase, {{S, 259}, {PIC_ITEM_BORDERLESSLEVEL, 2}}, PIC_ITEM_BORDERLESSLEVEL, {0, 1}},
        {kBase, {}, PIC_ITEM_BORDERLESSLEVEL, {0, -1}},
        {kBase, {{PIC_ITEM_POSTER, 2}, {PIC_ITEM_POSTEROPTIONS, 2, 0x6}}, PIC_ITEM_POSTEROPTIONS, {0, 1, 77}},
        {kBase, {}, PIC_ITEM_RESERVED19, {0, -1}},
        {kBase, {}, PIC_ITEM_ADVANCEDMONOTYPE, {0, -1, 0}},
        {kColorPresets, {{M, 3}, {C, 4}}, PIC_ITEM_ADVANCEDMONOTYPE, {kPicNoDefault, -1, 0}},
        {kColorPresets, {{M, 3}, {C, 4}}, PIC_ITEM_ADVANCEDMONOADJUST, {kPicNoDefault, -1}},
        {kBase, {}, PIC_ITEM_COLORKIND, {kPicNotAllowed, -1}},
    };
    for (const DefaultRow& row : rows) {
        SCOPED_TRACE(testing::Message() << NameOf(row.model) << ", item " << row.item);
        auto w = Attached(row.model);
        Apply(*w, row.steps);
        int value = 99, extra = 77;
        EXPECT_EQ(w->GetItemValue(row.item, &value, &extra, true, IsExtended(row.item)), row.read.code);
        EXPECT_EQ(value, row.read.value);
        if (IsExtended(row.item)) {
            EXPECT_EQ(extra, row.read.extra);
        }
    }
}

// Items 17 and 22 exist only in the extended form, every other item only
// in the plain one; a missing value record is refused.
TEST(ItemCatalogue, ExtendedFormOnlyForItsItems) {
    auto w = Attached(kBase);
    const std::vector<BYTE> before = RecordOf(*w);
    int value = 0, extra = 0;
    EXPECT_EQ(w->GetItemValue(PIC_ITEM_POSTEROPTIONS, &value, &extra, false, false), kPicNotAllowed);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(w->GetItemValue(PIC_ITEM_SOURCE, &value, &extra, false, true), kPicNotAllowed);
    EXPECT_EQ(w->GetItemValue(PIC_ITEM_ADVANCEDMONOTYPE, &value, &extra, false, false), kPicNotAllowed);
    EXPECT_EQ(w->SetItemValue(PIC_ITEM_POSTEROPTIONS, 1, 0, false), kPicNotAllowed);
    EXPECT_EQ(w->SetItemValue(PIC_ITEM_ORIENTATION, 2, 0, true), kPicNotAllowed);
    EXPECT_EQ(w->GetItemValue(PIC_ITEM_SOURCE, nullptr, &extra, false, false), kPicNotAllowed);
    EXPECT_EQ(RecordOf(*w), before);
}
