// Item rules beyond the catalogue's tables: the fit state, the source
// change's resets, quality texts, the advanced black-and-white snapshot.
#include <gtest/gtest.h>

#include "PicTestSupport.h"
#include "tests/common/ColourPresetReference.h"

namespace {

int ItemValue(CDataWrapperForPic& w, int item) {
    int value = 0;
    EXPECT_EQ(w.GetItemValue(item, &value, nullptr, false, false), kPicOk);
    return value;
}

}  // namespace

// The fit state: the print options' fit bit decides unless a paper or the
// model does; the fit re-derivation after a change of source or paper
// follows the same rules.
TEST(ItemRules, FitState) {
    auto w = Attached(kBase);
    EXPECT_EQ(ItemValue(*w, PIC_ITEM_FITMODE), 1);
    w->Settings()->ChangePrintOptions(dmflags::print_options::kRotatedMargins, 1);
    EXPECT_EQ(ItemValue(*w, PIC_ITEM_FITMODE), 2);

    // The options model's A5 decides by its field 46 (2: fit 1) on the rear
    // feeder, and its re-derivation clears the fit bit.
    auto options = Attached(kOptions);
    Apply(*options, {{PIC_ITEM_SOURCE, 256}});
    options->Settings()->ChangePrintOptions(dmflags::print_options::kRotatedMargins, 1);
    Apply(*options, {{PIC_ITEM_PAPER, 11}});
    EXPECT_EQ(options->Settings()->TestPrintOptions(dmflags::print_options::kRotatedMargins), 0);
    EXPECT_EQ(ItemValue(*options, PIC_ITEM_FITMODE), 1);
    // Its photo paper (field 46 = 1) sets it.
    Apply(*options, {{PIC_ITEM_SOURCE, 7}, {PIC_ITEM_PAPER, 130}});
    EXPECT_NE(options->Settings()->TestPrintOptions(dmflags::print_options::kRotatedMargins), 0);
    EXPECT_EQ(ItemValue(*options, PIC_ITEM_FITMODE), 2);
}

// Fit choices of the cutter: matte paper with the cutter's media-fit flag
// offers both values; the cutter's flag word adds the fourth bit, which no
// value stands for.
TEST(ItemRules, FitChoicesOfTheCutter) {
    auto w = Attached(kPicRules);
    Apply(*w, {{PIC_ITEM_SOURCE, 20}, {PIC_ITEM_MEDIA, 256}});
    PicValueList list;
    ASSERT_EQ(w->GetAllowedValues(PIC_ITEM_FITMODE, list, nullptr, false), kPicOk);
    EXPECT_EQ(list, (PicValueList{1, 2}));
    ASSERT_EQ(w->GetAllowedValues(PIC_ITEM_FITMODE, list, nullptr, true), kPicOk);
    EXPECT_EQ(list, (PicValueList{1, 2}));
}

// Under the borderless-extension flag the source list decides the fit:
// the sources of borderless layouts fit to the page, the special feeds and
// glossy paper (which fits by itself) do not; a borderless-layout feeder
// of the front trays' group keeps fit 1 for glossy paper.
TEST(ItemRules, FitUnderTheExtension) {
    auto w = Attached(kPicExtension);
    CData& d = *w->Settings();
    PicValueList list;
    ASSERT_EQ(w->GetAllowedValues(PIC_ITEM_FITMODE, list, nullptr, false), kPicOk);
    EXPECT_EQ(list, (PicValueList{1, 2})) << "plain paper on a source the list does not name";
    ASSERT_EQ(w->GetAllowedValues(PIC_ITEM_FITMODE, list, nullptr, true), kPicOk);
    EXPECT_EQ(list, (PicValueList{1, 2}));
    // Plain paper: a paper change leaves the fit bit to the paper (A4: as
    // it is).
    d.ChangePrintOptions(dmflags::print_options::kRotatedMargins, 1);
    Apply(*w, {{PIC_ITEM_PAPER, 9}});
    EXPECT_NE(d.TestPrintOptions(dmflags::print_options::kRotatedMargins), 0);
    // Glossy paper clears it.
    Apply(*w, {{PIC_ITEM_MEDIA, 3}, {PIC_ITEM_PAPER, 1}});
    EXPECT_EQ(d.TestPrintOptions(dmflags::print_options::kRotatedMargins), 0);
    // The listed borderless twin sets it; on matte paper it offers 2 alone.
    Apply(*w, {{PIC_ITEM_SOURCE, 259}, {PIC_ITEM_MEDIA, 256}});
    EXPECT_NE(d.TestPrintOptions(dmflags::print_options::kRotatedMargins), 0);
    EXPECT_EQ(ItemValue(*w, PIC_ITEM_FITMODE), 2);
    ASSERT_EQ(w->GetAllowedValues(PIC_ITEM_FITMODE, list, nullptr, false), kPicOk);
    EXPECT_EQ(list, (PicValueList{2}));
    // The special feed clears it; set again, glossy paper there keeps 1,
    // another media in the record reads 2.
    Apply(*w, {{PIC_ITEM_SOURCE, 257}});
    EXPECT_EQ(d.TestPrintOptions(dmflags::print_options::kRotatedMargins), 0);
    EXPECT_EQ(d.GetMediaType(), 3u);
    d.ChangePrintOptions(dmflags::print_options::kRotatedMargins, 1);
    EXPECT_EQ(ItemValue(*w, PIC_ITEM_FITMODE), 1);
    d.SetMediaId(1);
    EXPECT_EQ(ItemValue(*w, PIC_ITEM_FITMODE), 2);
}

// A change to a cutting source resets the cut word and the roll options.
TEST(ItemRules, SourceChangeResetsTheCutOptions) {
    auto w = Attached(kPicRules);
    CData& d = *w->Settings();
    d.ChangeSourceOptions(1 | 2, 1);
    d.ChangeOptionWord(32 | 64 | 256, 1);
    Apply(*w, {{PIC_ITEM_SOURCE, 20}});
    EXPECT_EQ(d.GetSourceOptions() & 3u, 0u);
    EXPECT_EQ(d.GetOptionWord() & (32u | 64u | 256u), 0u);
    EXPECT_EQ(ItemValue(*w, PIC_ITEM_AUTOCUT), 1);

    // A front tray whose flag word refuses the cut word resets all of it;
    // the other front tray only its first two bits.
    for (const int source : {258, 264}) {
        SCOPED_TRACE(source);
        auto ext = Attached(kBorderlessExt);
        CData& e = *ext->Settings();
        e.ChangeSourceOptions(1 | 2 | 4 | 8, 1);
        Apply(*ext, {{PIC_ITEM_SOURCE, source}});
        EXPECT_EQ(e.GetSourceOptions() & 0xFu, source == 264 ? 0u : 0xCu);
    }
}

// The text of a quality value: the entry that gives it names the text,
// the first column of its label group for level 1, the second for the
// middle level (group 1's second column is 1700, group 0's first), special
// kinds 1600 plus their key. The labels model gives plain, glossy and
// matte paper's colour items groups 1-3, plain monochrome group 4 and
// glossy monochrome group 5, beyond the table.
TEST(ItemRules, QualityTextIds) {
    struct Row {
        const wchar_t* model;
        Steps steps;
        int wanted;
        int result;
        int textId;
    };
    const Row rows[] = {
        {kBase, {}, 3, kPicOk, 1700},
        {kBase, {}, 2, kPicOk, 1710},
        {kBase, {}, 1, kPicNotAllowed, -7},
        {kPicRules, {}, 4, kPicOk, 1606},
        {kPicRules, {}, 5, kPicOk, 1615},
        {kPicLabels, {}, 3, kPicOk, 1701},
        {kPicLabels, {}, 2, kPicOk, 1700},
        {kPicLabels, {{M, 3}}, 3, kPicOk, 1702},
        {kPicLabels, {{M, 3}}, 2, kPicOk, 1712},
        {kPicLabels, {{M, 256}}, 3, kPicOk, 1703},
        {kPicLabels, {{M, 256}}, 2, kPicOk, 1713},
        {kPicLabels, {{C, 2}}, 3, kPicOk, 1704},
        {kPicLabels, {{C, 2}}, 2, kPicOk, 1714},
        {kPicLabels, {{M, 3}, {C, 2}}, 3, kPicOk, 0},
        {kPicLabels, {{M, 3}, {C, 2}}, 2, kPicOk, 0},
        {kPicLabels, {{M, 256}, {C, 2}}, 3, kPicOk, 1700},
        {kPicLabels, {{M, 256}, {C, 2}}, 2, kPicOk, 1710},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << NameOf(row.model) << " value " << row.wanted << " after "
                                        << row.steps.size() << " steps");
        auto w = Attached(row.model);
        Apply(*w, row.steps);
        int textId = -7;
        EXPECT_EQ(w->FindQualityTextId(row.wanted, &textId), row.result);
        EXPECT_EQ(textId, row.textId);
        // The text search leaves the lists as they were.
        PicValueList list;
        EXPECT_EQ(w->GetAllowedValues(PIC_ITEM_QUALITY, list, nullptr, false), kPicOk);
        EXPECT_FALSE(list.empty());
    }
}

// The advanced black-and-white snapshot: read while it is in force with
// the model's presets, written back as the presets are.
TEST(ItemRules, AdvancedMonoSnapshot) {
    auto colour = Attached(kColorPresets);
    PicAdvancedMonoSnapshot snapshot{};
    EXPECT_EQ(colour->GetAdvancedMonoSnapshot(&snapshot), kPicNotAllowed) << "not in force";
    auto plain = Attached(kBase);
    EXPECT_EQ(plain->GetAdvancedMonoSnapshot(&snapshot), kPicNotAllowed) << "no presets";

    auto w = Attached(kColorPresets);
    Apply(*w, {{PIC_ITEM_MEDIA, 3}, {PIC_ITEM_COLOR, 4}, {PIC_ITEM_ADVANCEDMONOTYPE, 5, 2}});
    ASSERT_EQ(w->GetAdvancedMonoSnapshot(&snapshot), kPicOk);
    EXPECT_EQ(snapshot.adjust9, 40);
    EXPECT_EQ(snapshot.adjust10, 48);
    EXPECT_EQ(snapshot.levelPosition, 3);
    EXPECT_EQ(snapshot.adjust8, -2);
    EXPECT_EQ(snapshot.adjust11, 0);
    EXPECT_EQ(w->GetAdvancedMonoSnapshot(nullptr), kPicNotAllowed);

    const PicAdvancedMonoSnapshot other{-8, -45, 1, 0, 0, 0, 0, 0, 2};
    ASSERT_EQ(w->ApplyAdvancedMonoSnapshot(&other), kPicOk);
    PicAdvancedMonoSnapshot back{};
    ASSERT_EQ(w->GetAdvancedMonoSnapshot(&back), kPicOk);
    EXPECT_EQ(back.adjust9, -8);
    EXPECT_EQ(back.adjust10, -45);
    EXPECT_EQ(back.levelPosition, 1);
    EXPECT_EQ(back.adjust8, 0);
    EXPECT_EQ(back.adjust11, 2);
    EXPECT_EQ(ItemValue(*w, PIC_ITEM_ADVANCEDMONOLEVEL), 2);
    EXPECT_EQ(ItemValue(*w, PIC_ITEM_ADVANCEDMONOADJUST), 2);

    // A level outside the level table cannot be read back.
    w->Settings()->SetGamma(170);
    EXPECT_EQ(w->GetAdvancedMonoSnapshot(&back), kPicNotAllowed);
    EXPECT_EQ(ItemValue(*w, PIC_ITEM_ADVANCEDMONOLEVEL), -1);
}

// Types 2 to 5 of the advanced black-and-white setting write presets 0 to
// 3 as written out by hand, over a state in which every value they write
// differs; the gamma index gives the gamma in force and its level.
TEST(ItemRules, AdvancedMonoTypesWriteThePresetRows) {
    for (const ColourPresetReferenceRow& row : kColourPresetReference) {
        SCOPED_TRACE(testing::Message() << "preset " << row.preset);
        auto w = Attached(kColorPresets);
        Apply(*w, {{PIC_ITEM_MEDIA, 3}, {PIC_ITEM_COLOR, 4}});
        CData& d = *w->Settings();
        for (int k : {0, 1, 6, 7, 8, 9, 10, 11}) d.SetColorAdjustValue(k, kColourPresetStartValue);
        d.SetGamma(kColourPresetStartGamma);
        ASSERT_EQ(d.GetColorAdjustValue(9), kColourPresetStartValue);
        ASSERT_EQ(w->SetItemValue(PIC_ITEM_ADVANCEDMONOTYPE, row.preset + 2, 0, true), kPicOk);
        EXPECT_EQ(d.GetColorAdjustExtra(), row.preset);
        EXPECT_EQ(d.GetColorAdjustValue(9), row.adjust9);
        EXPECT_EQ(d.GetColorAdjustValue(10), row.adjust10);
        EXPECT_EQ(d.GetGamma(), row.gamma);
        EXPECT_EQ(d.GetColorAdjustValue(0), row.adjust0);
        EXPECT_EQ(d.GetColorAdjustValue(1), row.adjust1);
        EXPECT_EQ(d.GetColorAdjustValue(6), row.adjust6);
        EXPECT_EQ(d.GetColorAdjustValue(7), row.adjust7);
        EXPECT_EQ(d.GetColorAdjustValue(8), row.adjust8);
        EXPECT_EQ(d.GetColorAdjustValue(11), row.adjust11);
        // The level reads the gamma's place in 160, 180, 200, 220, 240.
        EXPECT_EQ(ItemValue(*w, PIC_ITEM_ADVANCEDMONOLEVEL), row.gammaIndex + 1);
        PicAdvancedMonoSnapshot snapshot{};
        ASSERT_EQ(w->GetAdvancedMonoSnapshot(&snapshot), kPicOk);
        EXPECT_EQ(snapshot.levelPosition, row.gammaIndex);
    }
}
