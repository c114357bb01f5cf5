// The paper-source, paper-size and media questions of the keyword
// handlers, over settings objects of the demo model: auto feeder (7) with
// its borderless counterpart (259), rear feeder (256), manual feed (4);
// A4, Letter, 4x6 photo, Legal, A5 and the custom size; plain, glossy and
// matte media.
#include <gtest/gtest.h>

#include <functional>

#include "HandlerSupport.h"
#include "printticket/QueryUtilities.h"
#include "settings/Units.h"
#include "tests/common/SettingsSupport.h"

namespace {


// Sources are addressed by their index in the table, while GetSourceId turns an index into the
// feeder's id, so kAutoBorderless gives 259. The outputs start at 99, which no call here should
// return, so a getter that answers S_OK without writing is noticed.
TEST(BinUtility, Sources) {
    Settings s = SettingsFor(kBase);
    CVXInkBinUtility bins(s.data.get());
    WORD count = 0, index = 99;
    ASSERT_EQ(bins.GetSourceCount(&count), S_OK);
    EXPECT_EQ(count, 4);
    ASSERT_EQ(bins.GetCurrentSourceIndex(&index), S_OK);
    EXPECT_EQ(index, kAuto);
    DWORD id = 99;
    EXPECT_EQ(bins.GetSourceId(kAutoBorderless, &id), S_OK);
    EXPECT_EQ(id, 259u);
    // An index beyond the four sources fails and also clears the output, which still held 259 from
    // the call before.
    EXPECT_EQ(bins.GetSourceId(9, &id), E_FAIL);
    EXPECT_EQ(id, 0u);
    EXPECT_FALSE(bins.IsBorderlessSource(kAuto));
    EXPECT_TRUE(bins.IsBorderlessSource(kAutoBorderless));
    EXPECT_FALSE(bins.IsCurrentSourceBorderless());
    WORD sibling = 99;
    ASSERT_EQ(bins.FindBorderlessSibling(kAuto, &sibling), S_OK);
    EXPECT_EQ(sibling, kAutoBorderless);
    ASSERT_EQ(bins.FindPlainSibling(kAutoBorderless, &sibling), S_OK);
    EXPECT_EQ(sibling, kAuto);
    // The rear feeder has no borderless counterpart. The output is set back to 99 first, so the 0
    // afterwards shows that a failed search clears it; callers must go by the result and not by
    // the index.
    sibling = 99;
    EXPECT_EQ(bins.FindBorderlessSibling(kRear, &sibling), E_FAIL);
    EXPECT_EQ(sibling, 0);
    EXPECT_FALSE(bins.IsDuplexSource(kAuto));
    // Duplex depends on the model as well as the source: the same kAuto index answers no on the
    // base model and yes on this one, whose manual feed still answers no.
    Settings duplex = SettingsFor(kDuplex);
    CVXInkBinUtility duplexBins(duplex.data.get());
    EXPECT_TRUE(duplexBins.IsDuplexSource(kAuto));
    EXPECT_FALSE(duplexBins.IsDuplexSource(kManual));
}

// Plain paper and its print mode feed from the auto feeder but not from
// its borderless counterpart.
TEST(BinUtility, Conflicts) {
    // Conflicts come back as bits, 0 meaning that the source suits the current settings. The
    // borderless case masks with 0x30 and wants both bits, 0x10 and 0x20, while leaving room for
    // others.
    Settings s = SettingsFor(kBase);
    CVXInkBinUtility bins(s.data.get());
    DWORD bits = 99;
    ASSERT_EQ(bins.GetSourceConflicts(kAuto, &bits), S_OK);
    EXPECT_EQ(bits, 0u);
    ASSERT_EQ(bins.GetSourceConflicts(kAutoBorderless, &bits), S_OK);
    EXPECT_EQ(bits & 0x30, 0x30u);
}

TEST(BinUtility, PaperForSource) {
    Settings s = SettingsFor(kBase);
    CVXInkBinUtility bins(s.data.get());
    s->SetPaperSize(130);
    // The read-back matters because 9 is also the paper these settings start with: had 130 not
    // been taken, the final check would pass without the call having done anything.
    ASSERT_EQ(s->GetPaperSize(), 130);
    // The first paper of the table that the rear feeder takes.
    ASSERT_EQ(bins.ChoosePaperForSource(kRear), S_OK);
    EXPECT_EQ(s->GetPaperSize(), 9);
}

// The utilities can be built over null settings. Their calls then fail with E_FAIL, and the
// yes-or-no questions answer false, without touching a record.
TEST(QueryUtilities, RefuseWithoutSettings) {
    CVXInkBinUtility bins(nullptr);
    CVXInkPaperSizeUtility papers(nullptr);
    CVXInkMediaUtility media(nullptr);
    WORD count = 0;
    EXPECT_EQ(bins.GetSourceCount(&count), E_FAIL);
    EXPECT_FALSE(bins.IsBorderlessSource(1));
    EXPECT_EQ(bins.ChoosePaperForSource(0), E_FAIL);
    EXPECT_EQ(papers.GetBuiltInPaperCount(&count), E_FAIL);
    int size[2] = {1, 1};
    EXPECT_EQ(papers.SelectPaper(0, size), E_FAIL);
    // The size pointer is checked before the settings: with both missing the answer is E_POINTER,
    // not E_FAIL.
    EXPECT_EQ(papers.SelectPaper(0, nullptr), E_POINTER);
    EXPECT_FALSE(papers.IsCurrentPaper(9, size));
    EXPECT_EQ(media.SetMediaType(1, 1), E_FAIL);
}

TEST(PaperSizeUtility, PapersAndDimensions) {
    Settings s = SettingsFor(kBase);
    CVXInkPaperSizeUtility papers(s.data.get());
    WORD builtIn = 0, index = 99;
    ASSERT_EQ(papers.GetBuiltInPaperCount(&builtIn), S_OK);
    EXPECT_EQ(builtIn, 6);
    DWORD id = 99;
    EXPECT_EQ(papers.GetPaperIdAt(0, &id), S_OK);
    EXPECT_EQ(id, 9u);
    // An unknown paper gives S_FALSE, unlike an unknown source, which gives E_FAIL. SUCCEEDED
    // accepts S_FALSE, so callers must compare with S_OK before using the cleared id.
    EXPECT_EQ(papers.GetPaperIdAt(40, &id), S_FALSE);
    EXPECT_EQ(id, 0u);
    ASSERT_EQ(papers.FindPaperIndex(1, &index), S_OK);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(papers.FindPaperIndex(4242, &index), S_FALSE);
    int width = 0, length = 0;
    // A4 is held as 2976 x 4209 in 1/360 inch.
    ASSERT_EQ(papers.GetPaperDimensions(9, &width, &length), S_OK);
    EXPECT_EQ(width, 2100);
    EXPECT_EQ(length, 2970);
    EXPECT_EQ(papers.GetPaperDimensions(4242, &width, &length), S_FALSE);
    // The custom size in hundredths of an inch.
    s->SetUnit(2);
    s->SetFreeWidth(827);
    s->SetFreeLength(1169);
    ASSERT_EQ(papers.GetPaperDimensions(256, &width, &length), S_OK);
    EXPECT_EQ(width, 2101);
    EXPECT_EQ(length, 2969);
    // Changing the unit does not convert the stored numbers: the same 827 is now read as tenths of
    // a millimetre and comes back unchanged.
    s->SetUnit(1);
    ASSERT_EQ(papers.GetPaperDimensions(256, &width, &length), S_OK);
    EXPECT_EQ(width, 827);
    // Element 0 is the width and element 1 the length, in tenths of a millimetre. A caller may
    // pass null for the limits it does not want, as the last call does for all three.
    int maximum[2], minimum[2], current[2];
    ASSERT_EQ(papers.GetSizeLimits(maximum, minimum, current), S_OK);
    EXPECT_EQ(maximum[0], 2159);
    EXPECT_EQ(maximum[1], 11176);
    EXPECT_EQ(minimum[0], 890);
    EXPECT_EQ(minimum[1], 1270);
    EXPECT_EQ(current[0], 827);
    EXPECT_EQ(current[1], 1169);
    EXPECT_EQ(papers.GetSizeLimits(nullptr, nullptr, nullptr), S_OK);
}

TEST(PaperSizeUtility, UserPapers) {
    Settings s = SettingsFor(kBase);
    FreshUserFile file(*s);
    file.AddPaper(L"Card", 1, 1000, 1500);
    file.AddPaper(L"Inch card", 2, 400, 600);
    CVXInkPaperSizeUtility papers(s.data.get());
    DWORD first = 0, second = 0;
    // User papers follow the six built-in ones in the table, so the two cards sit at indexes 6 and
    // 7.
    ASSERT_EQ(papers.GetPaperIdAt(6, &first), S_OK);
    ASSERT_EQ(papers.GetPaperIdAt(7, &second), S_OK);
    EXPECT_TRUE(papers.IsUserPaperId(first));
    EXPECT_FALSE(papers.IsUserPaperId(9));
    WORD index = 0;
    ASSERT_EQ(papers.FindPaperIndex(second, &index), S_OK);
    EXPECT_EQ(index, 7);
    int width = 0, length = 0;
    ASSERT_EQ(papers.GetPaperDimensions(first, &width, &length), S_OK);
    EXPECT_EQ(width, 1000);
    EXPECT_EQ(length, 1500);
    ASSERT_EQ(papers.GetPaperDimensions(second, &width, &length), S_OK);
    // The second card was added in unit 2, so its 400 x 600 hundredths of an inch become 1016 x
    // 1524 tenths of a millimetre.
    EXPECT_EQ(width, 1016);
    EXPECT_EQ(length, 1524);
}

TEST(PaperSizeUtility, Margins) {
    const auto expected = [](int l, int t, int r, int b) { return std::vector<int>{l, t, r, b}; };
    // The expected margins come from the model's own sets, converted from 1/360 inch, so the cases
    // state just which value each side takes, in the order left, top, right, bottom. The equalised
    // case gives the top the second set's wide bottom margin as well.
    Settings plain = SettingsFor(kBase);
    int set[4] = {}, wide[4] = {};
    ASSERT_TRUE(plain->GetMarginSetRecord(0, set, sizeof set));   // standard
    ASSERT_TRUE(plain->GetMarginSetRecord(1, wide, sizeof wide)); // wide bottom
    const auto tenths = [](int v) { return MmFrom360(v); };
    const int s = tenths(set[0]), wb = tenths(wide[3]);
    const struct {
        const char* label;
        std::function<void(CDevMode&)> adjust;
        std::vector<int> margins;
    } cases[] = {
        {"standard set", {}, expected(s, s, s, s)},
        {"second set", [](CDevMode& r) { r.ChangePrintOptions(dmflags::print_options::kRotatedMargins, 1); }, expected(s, s, s, wb)},
        {"no side margins", [](CDevMode& r) { r.ChangeOptionWord(dmflags::option_word::kNoWidthMargins, 1); }, expected(0, s, 0, s)},
        {"no top and bottom", [](CDevMode& r) { r.ChangeOptionWord(dmflags::option_word::kNoLengthMargins, 1); }, expected(s, 0, s, 0)},
        {"none", [](CDevMode& r) { r.ChangeOptionFlags(dmflags::option::kBorderlessSource, 1); }, expected(0, 0, 0, 0)},
        {"equalised", [](CDevMode& r) { r.ChangePrintOptions(dmflags::print_options::kEvenSides | dmflags::print_options::kRotatedMargins, 1); }, expected(s, wb, s, wb)},
        {"layout without margins", [](CDevMode& r) { r.SetLayoutFlags(dmflags::layout::kPercentage); }, expected(0, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        Settings settings = SettingsFor(kBase);
        // The first case has no adjustment, and calling an empty std::function throws. Fresh
        // settings in each round keep the flags of one case out of the next.
        if (c.adjust) c.adjust(*settings);
        CVXInkPaperSizeUtility papers(settings.data.get());
        // Starting at -1 tells a margin that was written as 0 from one that was not written.
        int m[4] = {-1, -1, -1, -1};
        ASSERT_EQ(papers.GetPaperMargins(9, &m[0], &m[1], &m[2], &m[3]), S_OK) << c.label;
        EXPECT_EQ(std::vector<int>(m, m + 4), c.margins) << c.label;
    }
    CVXInkPaperSizeUtility papers(plain.data.get());
    int m[4];
    EXPECT_EQ(papers.GetPaperMargins(4242, &m[0], &m[1], &m[2], &m[3]), S_FALSE);
}

TEST(PaperSizeUtility, SelectPaper) {
    WORD customIndex = 0;
    {
        Settings s = SettingsFor(kBase);
        CVXInkPaperSizeUtility papers(s.data.get());
        ASSERT_EQ(papers.FindPaperIndex(256, &customIndex), S_OK);
    }
    // A request within 0.1 mm per side counts as A4: 2101 x 2969 against 2100 x 2970. At 2102 the
    // width is two tenths off, so the free size takes the request while the paper id stays 9. 5000
    // x 100 is held to the largest width and the smallest length, 2159 x 1270.
    const struct {
        const char* label;
        int index;
        int size[2];
        int paper;
        int custom[2];  // the custom size afterwards, tenths of a millimetre
    } cases[] = {
        {"0.1 mm off A4", 0, {2101, 2969}, 9, {0, 0}},
        {"0.2 mm off A4: custom at the request", 0, {2102, 2970}, 9, {2102, 2970}},
        {"custom, clamped to the feeder", customIndex, {5000, 100}, 256, {2159, 1270}},
        {"custom, no size: kept", customIndex, {-1, -1}, 256, {1000, 1500}},
    };
    for (const auto& c : cases) {
        Settings s = SettingsFor(kBase);
        s->SetUnit(1);
        s->SetFreeWidth(1000);
        s->SetFreeLength(1500);
        // A first custom value of 0 marks a case without a custom size: its free size starts at 0
        // and is not compared afterwards.
        if (c.custom[0] == 0) {
            s->SetFreeWidth(0);
            s->SetFreeLength(0);
        }
        CVXInkPaperSizeUtility papers(s.data.get());
        ASSERT_EQ(papers.SelectPaper(c.index, c.size), S_OK) << c.label;
        EXPECT_EQ(s->GetPaperSize(), c.paper) << c.label;
        if (c.custom[0] != 0) {
            EXPECT_EQ(s->GetUnit(), 1) << c.label;
            EXPECT_EQ(s->GetFreeWidth(), c.custom[0]) << c.label;
            EXPECT_EQ(s->GetFreeLength(), c.custom[1]) << c.label;
        }
    }
}

TEST(PaperSizeUtility, CurrentPaper) {
    Settings s = SettingsFor(kBase);
    CVXInkPaperSizeUtility papers(s.data.get());
    // For a listed paper the size has no say, so 1 x 1 still matches A4, but the pointer must not
    // be null.
    const int any[2] = {1, 1};
    EXPECT_TRUE(papers.IsCurrentPaper(9, any));
    EXPECT_FALSE(papers.IsCurrentPaper(1, any));
    EXPECT_FALSE(papers.IsCurrentPaper(9, nullptr));
    WORD customIndex = 0;
    ASSERT_EQ(papers.FindPaperIndex(256, &customIndex), S_OK);
    const int size[2] = {1500, 2000};
    ASSERT_EQ(papers.SelectPaper(customIndex, size), S_OK);
    EXPECT_TRUE(papers.IsCurrentPaper(256, size));
    // The custom size matches within one tenth of a millimetre per side: 1501 x 1999 passes
    // against 1500 x 2000, while 1502 is two tenths off and fails.
    const int close[2] = {1501, 1999};
    EXPECT_TRUE(papers.IsCurrentPaper(256, close));
    const int apart[2] = {1502, 2000};
    EXPECT_FALSE(papers.IsCurrentPaper(256, apart));
}

TEST(MediaUtility, MediaTypes) {
    Settings s = SettingsFor(kBase);
    CVXInkMediaUtility media(s.data.get());
    EXPECT_EQ(s->GetMediaId(), 1);
    const std::vector<BYTE> before = s.record;
    // An unknown media id is answered with S_FALSE and must leave the record untouched; an unknown
    // colour mode, 7, is answered the same way for a media that exists.
    EXPECT_EQ(media.SetMediaType(999, 1), S_FALSE);
    EXPECT_EQ(s.record, before);
    EXPECT_EQ(media.SetMediaType(3, 7), S_FALSE);
    ASSERT_EQ(media.SetMediaType(3, 1), S_OK);
    EXPECT_EQ(s->GetMediaId(), 3);
    // The first media the manual feed takes is plain paper.
    ASSERT_EQ(media.ChooseMediaForSource(kManual), S_OK);
    EXPECT_EQ(s->GetMediaId(), 1);
    // The borderless source does not take plain paper, so the choice moves on from media 1 to
    // media 3. Index 12 lies beyond the four sources and fails.
    ASSERT_EQ(media.ChooseMediaForSource(kAutoBorderless), S_OK);
    EXPECT_EQ(s->GetMediaId(), 3);
    EXPECT_EQ(media.ChooseMediaForSource(12), E_FAIL);
}

}  // namespace
