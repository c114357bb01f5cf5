// Partner sources and the operations the paper page adds: sources paired by
// their feed group, the partner's name number and index, the margin choice
// of the effective paper and the watermark switch.
#include <gtest/gtest.h>

#include "settings/SourcePairs.h"
#include "tests/common/SettingsSupport.h"

namespace {

// Sheet feeder (0) and its borderless partner (1) share feed group 0x10
// there; the rear feeder (2), manual feed (3) and front tray (4) pair with
// nothing.
constexpr wchar_t kPaperPage[] = L"QZDEMO-paper-page.CFG";

void OnSource(CDevMode& d, int sourceId, int index) {
    d.SetDefaultSource(sourceId);
    d.SetSourceTableIndex(static_cast<short>(index));
}

}  // namespace

TEST(SourcePartners, PairsByFeedGroup) {
    const struct {
        const wchar_t* model;
        int first, second;
        int paired;
    } cases[] = {
        {kBase, 0, 1, 0},                               // the sheet feeders share group 1 only
        {kBase, 2, 3, 0},       {kPaperPage, 0, 1, 1},  // group 0x10
        {kPaperPage, 1, 0, 1},  {kPaperPage, 0, 0, 1}, {kPaperPage, 0, 2, 0}, {kRoll, 4, 5, 1},  // group 0x40
        {kRoll, 3, 4, 0},       {kPaperPage, 0, 9, 0},                                           // outside the table
        {kPaperPage, -1, 0, 0},
    };
    for (const auto& c : cases) {
        Settings s = SettingsFor(c.model);
        EXPECT_EQ(s->AreSourcesPaired(c.first, c.second), c.paired)
            << std::string(c.model, c.model + wcslen(c.model)) << " " << c.first << "/" << c.second;
    }
}

TEST(SourcePartners, PartnerNameNumbers) {
    // The pairs both ways; the map the source list shows a partner under.
    for (const SourceNamePair& pair : kSourceNamePairs) {
        EXPECT_EQ(PairedSourceNameNumber(pair.base), pair.partner);
        EXPECT_EQ(PairedSourceNameNumber(pair.partner), pair.base);
        EXPECT_EQ(BaseSourceNameNumber(pair.partner), pair.base);
        EXPECT_EQ(BaseSourceNameNumber(pair.base), pair.base);
    }
    EXPECT_EQ(PairedSourceNameNumber(7), 7);
    const struct {
        const wchar_t* model;
        int name, partner;
    } cases[] = {
        {kBase, 0, 0},                                                                     // no source of name 12
        {kBase, 2, 2},                                                                     // nor of 4
        {kPaperPage, 0, 12}, {kPaperPage, 12, 0}, {kPaperPage, 2, 2}, {kPaperPage, 5, 5},  // no pair at all
    };
    for (const auto& c : cases) EXPECT_EQ(SettingsFor(c.model)->GetPartnerSourceId(c.name), c.partner) << c.name;
}

TEST(SourcePartners, PartnerIndexOfTheCurrentSource) {
    const struct {
        const wchar_t* model;
        int sourceId, index;
        int partner;
    } cases[] = {
        {kPaperPage, 7, 0, 1},
        {kPaperPage, 259, 1, 0},
        {kPaperPage, 256, 2, 2},  // no partner: the source itself
        {kBase, 7, 0, 0},
    };
    for (const auto& c : cases) {
        Settings s = SettingsFor(c.model, [&](CDevMode& d) { OnSource(d, c.sourceId, c.index); });
        ASSERT_EQ(s->GetSourceTableIndex(), c.index);
        EXPECT_EQ(s->GetPartnerSourceIndex(), c.partner) << c.sourceId;
    }
}

TEST(SourcePartners, EffectivePaperSettingIsThePapersMarginChoice) {
    // A4 has margin choice 0, 4 x 6 in choice 2; with the output paper in
    // use its paper counts.
    const struct {
        short paper, outputPaper;
        DWORD layout;
        int choice;
    } cases[] = {{9, 9, 0, 0}, {130, 9, 0, 2}, {9, 130, 0x2, 2}, {130, 9, 0x8, 0}};
    for (const auto& c : cases) {
        Settings s = SettingsFor(kBase, [&](CDevMode& d) {
            d.SetPaperSize(c.paper);
            d.SetPaperIndex(c.paper == 9 ? 0 : 2);
            d.SetOutputPaper(c.outputPaper);
            d.SetLayoutFlags(dmflags::LayoutWord{c.layout});
        });
        s->SetLayoutFlags(dmflags::LayoutWord{c.layout});
        EXPECT_EQ(s->GetEffectivePaperSetting(), c.choice) << c.paper << "/" << c.outputPaper;
        EXPECT_EQ(s->GetEffectivePaperSetting(), s->GetPaperMarginChoice());
    }
}

TEST(SourcePartners, WatermarkSwitch) {
    Settings s = SettingsFor(kBase, [](CDevMode& d) { d.SetWatermarkIndex(0); });
    int kind = 0;
    ASSERT_TRUE(s->GetMarkKind(0, &kind));
    const DWORD on = 1 | (kind == 0 ? 2u : kind == 1 ? 4u : 8u);
    s->SetWatermarkOn(1);
    EXPECT_EQ(s->GetWatermarkStyleWord(), on);
    s->SetWatermarkOn(0);
    EXPECT_EQ(s->GetWatermarkStyleWord(), 0u);
    s->SetWatermarkOn(5);  // any other value is on
    EXPECT_EQ(s->GetWatermarkStyleWord(), on);
}
