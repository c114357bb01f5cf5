// The paper-source, borderless and media-type handlers and the repairs of
// a source switch, over printers of the demo model, its duplex scenario
// and the keyword scenario.
#include <gtest/gtest.h>

#include "HandlerSupport.h"
#include "printticket/SourceHandlers.h"

namespace {

// The expected values are source ids rather than table indexes, listed in the order the options
// are built. The borderless variant is not among them, although the Select test shows that its id
// 259 can still be chosen.
TEST(InputBinHandler, OffersTheFeedersOnly) {
    VendorOn v;
    auto handler = v.Bind<CVXInkPageInputBin>();
    ASSERT_EQ(handler->BuildOptions(), S_OK);
    EXPECT_EQ(handler->DisplayName(), L"Paper source");
    EXPECT_EQ(ValuesOf(*handler), (std::vector<int>{7, 256, 4}));
    EXPECT_EQ(NamesOf(*handler), (std::vector<std::wstring>{L"Sheet Feeder", L"Rear Feeder", L"Manual Feed"}));
    // On the borderless variant the list is the same.
    v->SetPaperSourceIndex(kAutoBorderless, 0);
    // This second build runs on the same handler, so the unchanged list also shows that a rebuild
    // replaces the earlier options instead of adding to them.
    ASSERT_EQ(handler->BuildOptions(), S_OK);
    EXPECT_EQ(ValuesOf(*handler), (std::vector<int>{7, 256, 4}));
}

// Source index and reported option are checked separately because they can differ: id 259 moves
// the settings to kAutoBorderless, yet the current option reads 7, the id of the feeder the
// variant belongs to. Unknown and negative ids answer S_FALSE, which still passes a SUCCEEDED
// test, and leave the source as it was.
TEST(InputBinHandler, Select) {
    const struct {
        const char* label;
        int value;
        HRESULT result;
        int index;    // source index afterwards
        int current;  // the option the settings then amount to
    } cases[] = {
        {"the current source", 7, S_OK, kAuto, 7},
        {"rear feeder", 256, S_OK, kRear, 256},
        {"manual feed", 4, S_OK, kManual, 4},
        {"borderless variant by its id", 259, S_OK, kAutoBorderless, 7},
        {"a source the model does not have", 999, S_FALSE, kAuto, 7},
        {"negative", -1, S_FALSE, kAuto, 7},
    };
    for (const auto& c : cases) {
        // Each row gets a new printer, so it starts at kAuto. The S_FALSE rows depend on this:
        // kAuto afterwards means that nothing moved.
        VendorOn v;
        auto handler = v.Bind<CVXInkPageInputBin>();
        EXPECT_EQ(handler->SelectOption(c.value, nullptr), c.result) << c.label;
        EXPECT_EQ(v->GetSourceTableIndex(), c.index) << c.label;
        int current = 0;
        ASSERT_EQ(handler->CurrentOption(&current), S_OK) << c.label;
        EXPECT_EQ(current, c.current) << c.label;
    }
}

// A source that does not take the media, the paper or two-sided printing
// of the settings gets its own.
TEST(InputBinHandler, SwitchRepairsLaterKeywords) {
    {
        VendorOn v;
        v->SetPaperListIndex(0);
        // Plain has to be set beforehand, otherwise finding glossy after the switch would not
        // prove that the media was replaced.
        ASSERT_EQ(static_cast<int>(v->GetMediaType()), kPlain);
        auto handler = v.Bind<CVXInkPageInputBin>();
        ASSERT_EQ(handler->SelectOption(259, nullptr), S_OK);
        // Plain paper does not feed there: the first media that does.
        EXPECT_EQ(static_cast<int>(v->GetMediaType()), kGlossy);
    }
    {
        VendorOn v;
        // The source moves before the paper because the size at list entry 3 is not taken by the
        // automatic feeder. The check for 5, the Windows id of Legal, confirms that the choice
        // held.
        v->SetPaperSourceIndex(kRear, 0);
        v->SetPaperListIndex(3);  // Legal: the rear feeder and manual feed only
        ASSERT_EQ(v->GetPaperSize(), 5);
        auto handler = v.Bind<CVXInkPageInputBin>();
        ASSERT_EQ(handler->SelectOption(7, nullptr), S_OK);
        EXPECT_EQ(v->GetSourceTableIndex(), kAuto);
        // This pins just that Legal is gone after the switch; which size replaces it is left open.
        EXPECT_NE(v->GetPaperSize(), 5);
    }
    // The two rows work against each other: source 4 must turn two-sided printing off, while 256
    // must leave it on. A switch that reset duplex every time would pass the first row and fail
    // the second.
    const struct {
        const char* label;
        int value;
        bool duplex;
    } cases[] = {{"feeder without duplex", 4, false}, {"duplex feeder", 256, true}};
    for (const auto& c : cases) {
        VendorOn v(kDuplex);
        v->SetDuplex(static_cast<short>(DMDUP_VERTICAL));
        ASSERT_TRUE(v->IsDuplexOn()) << c.label;
        auto handler = v.Bind<CVXInkPageInputBin>();
        ASSERT_EQ(handler->SelectOption(c.value, nullptr), S_OK) << c.label;
        EXPECT_EQ(v->IsDuplexOn() != 0, c.duplex) << c.label;
    }
}

// Value 1 is borderless and 2 is with margins. Both are offered from either half of the feeder and
// variant pair, so the user can switch back; the rear feeder has no variant and keeps just 2.
TEST(BorderlessHandler, OptionsWhereTheFeederHasAVariant) {
    const struct {
        const char* label;
        int source;
        std::vector<int> values;
    } cases[] = {
        {"sheet feeder", kAuto, {1, 2}},
        {"its variant", kAutoBorderless, {1, 2}},
        {"rear feeder", kRear, {2}},
    };
    for (const auto& c : cases) {
        VendorOn v;
        v->SetPaperSourceIndex(c.source, 0);
        auto handler = v.Bind<CVXInkPageBorderless>();
        ASSERT_EQ(handler->BuildOptions(), S_OK) << c.label;
        EXPECT_EQ(handler->DisplayName(), L"Borderless");
        EXPECT_EQ(ValuesOf(*handler), c.values) << c.label;
        // With margins comes last in every row, even where it is the sole option, so back() finds
        // it without a case for each source.
        EXPECT_EQ(NamesOf(*handler).back(), L"With margins");
    }
}

// Choosing 1 or 2 is carried out as a source change between the feeder and its variant. S_OK does
// not mean that borderless is on: at the rear feeder a request for 1 succeeds, but the source
// stays and the current option reads 2. Values outside 1 and 2 give E_INVALIDARG and change
// nothing.
TEST(BorderlessHandler, Select) {
    const struct {
        const char* label;
        int source;
        int value;
        HRESULT result;
        int index;
        int current;
    } cases[] = {
        {"borderless from the feeder", kAuto, 1, S_OK, kAutoBorderless, 1},
        {"borderless again", kAutoBorderless, 1, S_OK, kAutoBorderless, 1},
        {"margins from the variant", kAutoBorderless, 2, S_OK, kAuto, 2},
        {"margins already", kAuto, 2, S_OK, kAuto, 2},
        {"borderless where there is none", kRear, 1, S_OK, kRear, 2},
        {"out of range", kAuto, 3, E_INVALIDARG, kAuto, 2},
        {"zero", kAutoBorderless, 0, E_INVALIDARG, kAutoBorderless, 1},
    };
    for (const auto& c : cases) {
        VendorOn v;
        v->SetPaperSourceIndex(c.source, 0);
        auto handler = v.Bind<CVXInkPageBorderless>();
        // A second handler on the same printer reads the settings after the first has changed
        // them, which shows that the two keywords stay consistent.
        auto bins = v.Bind<CVXInkPageInputBin>();
        EXPECT_EQ(handler->SelectOption(c.value, nullptr), c.result) << c.label;
        EXPECT_EQ(v->GetSourceTableIndex(), c.index) << c.label;
        int current = 0;
        ASSERT_EQ(handler->CurrentOption(&current), S_OK) << c.label;
        EXPECT_EQ(current, c.current) << c.label;
        // The bin stays the feeder's.
        ASSERT_EQ(bins->CurrentOption(&current), S_OK) << c.label;
        // The starting source is enough to work out the expected bin, since no row leaves its
        // feeder: kAuto and kAutoBorderless both report 7, and kRear reports 256.
        EXPECT_EQ(current, c.source == kRear ? 256 : 7) << c.label;
    }
}

// Two-sided printing survives the move to a variant that prints it too.
TEST(BorderlessHandler, DuplexVariantKeepsDuplex) {
    VendorOn v(kTicketModel);
    v->SetDuplex(static_cast<short>(DMDUP_VERTICAL));
    ASSERT_TRUE(v->IsDuplexOn());
    auto handler = v.Bind<CVXInkPageBorderless>();
    ASSERT_EQ(handler->SelectOption(1, nullptr), S_OK);
    // Without this check, duplex could still be on simply because the source had never moved.
    EXPECT_EQ(v->GetSourceTableIndex(), kAutoBorderless);
    EXPECT_TRUE(v->IsDuplexOn());
}

// A media is listed when both the source and the colour mode accept it. On kTicketModel in
// monochrome, glossy is missing at both sources, while matte is missing just at the borderless
// variant, which leaves photo alone there.
TEST(MediaTypeHandler, OptionsFollowSourceAndColour) {
    const struct {
        const char* label;
        const wchar_t* model;
        int source;
        int colourMode;
        std::vector<int> values;
    } cases[] = {
        {"colour at the feeder", kBase, kAuto, 1, {kPlain, kGlossy, kMatte}},
        {"colour at the rear feeder", kBase, kRear, 1, {kPlain, kGlossy}},
        {"colour at the borderless variant", kBase, kAutoBorderless, 1, {kGlossy, kMatte}},
        {"monochrome leaves out colour-only media", kTicketModel, kAuto, 0, {kPlain, kMatte, kPhoto}},
        {"monochrome borderless leaves out more", kTicketModel, kAutoBorderless, 0, {kPhoto}},
        {"colour keeps them", kTicketModel, kAutoBorderless, 1, {kGlossy, kMatte, kPhoto}},
        // Advanced black-and-white: a print mode of the media serves it (not
        // colour alone), hidden print modes not counted.
        {"advanced black-and-white", kTicketModesModel, kAuto, 2, {kMatte}},
    };
    for (const auto& c : cases) {
        VendorOn v(c.model);
        v->SetPaperSourceIndex(c.source, 0);
        // Only matte paper prints in advanced black-and-white.
        if (c.colourMode == 2) CVXInkMediaUtility(v.data).SetMediaType(kMatte, 2);
        v->SetColorMode(c.colourMode);
        // The list depends on the mode in force, so the row stops here if the settings did not
        // take the mode it names.
        ASSERT_EQ(v->GetColorModeWord(), c.colourMode) << c.label;
        auto handler = v.Bind<CVXInkPageMediaType>();
        ASSERT_EQ(handler->BuildOptions(), S_OK) << c.label;
        EXPECT_EQ(handler->DisplayName(), L"Media type");
        EXPECT_EQ(ValuesOf(*handler), c.values) << c.label;
    }
    VendorOn v;
    auto handler = v.Bind<CVXInkPageMediaType>();
    ASSERT_EQ(handler->BuildOptions(), S_OK);
    EXPECT_EQ(NamesOf(*handler), (std::vector<std::wstring>{L"Plain Paper", L"Glossy Photo Paper", L"Matte Paper"}));
}

// A media that the source refuses and one that the model lacks are answered alike, with S_FALSE
// and the old media kept. Matte at the rear feeder is the first kind, matching its option list of
// plain and glossy.
TEST(MediaTypeHandler, Select) {
    const struct {
        const char* label;
        int source;
        int value;
        HRESULT result;
        int media;
    } cases[] = {
        {"the current media", kAuto, kPlain, S_OK, kPlain},
        {"glossy", kAuto, kGlossy, S_OK, kGlossy},
        {"matte", kAuto, kMatte, S_OK, kMatte},
        {"a media the source refuses", kRear, kMatte, S_FALSE, kPlain},
        {"a media the model does not have", kAuto, 77, S_FALSE, kPlain},
    };
    for (const auto& c : cases) {
        VendorOn v;
        v->SetPaperSourceIndex(c.source, 0);
        // Plain at the start lets the refused rows prove that nothing changed, and shows that
        // moving to the rear feeder keeps this media.
        ASSERT_EQ(static_cast<int>(v->GetMediaType()), kPlain) << c.label;
        auto handler = v.Bind<CVXInkPageMediaType>();
        EXPECT_EQ(handler->SelectOption(c.value, nullptr), c.result) << c.label;
        int current = 0;
        ASSERT_EQ(handler->CurrentOption(&current), S_OK) << c.label;
        EXPECT_EQ(current, c.media) << c.label;
    }
    VendorOn v;
    auto handler = v.Bind<CVXInkPageMediaType>();
    EXPECT_EQ(handler->CurrentOption(nullptr), E_FAIL);
}

// A media without monochrome presets is set in colour.
TEST(MediaTypeHandler, OtherColourModeWhenNeeded) {
    VendorOn v(kTicketModel);
    CVXInkMediaUtility(v.data).SetMediaType(kPlain, 0);
    ASSERT_EQ(v->GetColorModeWord(), 0);
    auto handler = v.Bind<CVXInkPageMediaType>();
    ASSERT_EQ(handler->SelectOption(kPhoto, nullptr), S_OK);
    EXPECT_EQ(static_cast<int>(v->GetMediaType()), kPhoto);
    EXPECT_EQ(v->GetColorModeWord(), 1);
}

}  // namespace
