// The output-quality handler over the keyword scenario: plain paper in
// colour has presets of levels 1 to 4 (types 0, 1, 1, 0), glossy of
// levels 1 and 2 (type 0), matte's do not feed from the rear feeder.
#include <gtest/gtest.h>

#include <cstring>

#include "HandlerSupport.h"
#include "printticket/QualityHandler.h"

namespace {

// The source, then the media's first preset in the colour mode.
void Prepare(VendorOn& v, int source, int media, int colour) {
    // The source goes in before the media, so the feeder is already in place when SetMediaType
    // picks a preset; the matte cases depend on that pairing. The read-backs use EXPECT, so a
    // mismatch is reported without stopping the calling test.
    v->SetPaperSourceIndex(source, 0);
    CVXInkMediaUtility utility(v.data);
    EXPECT_EQ(utility.SetMediaType(media, colour), S_OK);
    EXPECT_EQ(static_cast<int>(v->GetMediaType()), media);
    EXPECT_EQ(v->GetColorModeWord(), colour);
}

// Copies the whole driver record out of the settings, so that a copy taken before a call can be
// compared byte for byte with the state after it.
std::vector<BYTE> RecordOf(CData* data) {
    const auto* bytes = reinterpret_cast<const BYTE*>(data->GetWholeDevMode());
    return std::vector<BYTE>(bytes, bytes + sizeof(DriverDevMode));
}

// The two type-1 presets of plain paper share one value and one name, so its levels 1 to 4 are
// offered as 1, 2, 2, 4. Glossy has type 0 alone and offers its own levels 1 and 2.
TEST(QualityHandler, LevelsOfTheMediaPresets) {
    const struct {
        const char* label;
        int media;
        std::vector<int> values;
        std::vector<std::wstring> names;
    } cases[] = {
        {"four presets", kPlain, {1, 2, 2, 4}, {L"Quality", L"Custom photo", L"Custom photo", L""}},
        {"two presets", kGlossy, {1, 2}, {L"Quality", L"Standard"}},
    };
    for (const auto& c : cases) {
        VendorOn v(kTicketModel);
        Prepare(v, kAuto, c.media, 1);
        // AdvancedSetting turns colour correction to 0 and finds an extra option 999 at the end;
        // with 1 the lists here must match exactly, without such an entry.
        v->SetColorCorrection(1);
        ASSERT_EQ(static_cast<int>(v->GetMediaType()), c.media) << c.label;
        auto handler = v.Bind<CVXInkPageOutputQuality>();
        ASSERT_EQ(handler->BuildOptions(), S_OK) << c.label;
        EXPECT_EQ(handler->DisplayName(), L"Draft") << c.label;
        EXPECT_EQ(ValuesOf(*handler), c.values) << c.label;
        EXPECT_EQ(NamesOf(*handler), c.names) << c.label;
    }
}

// Settings no preset describes are offered as they are.
TEST(QualityHandler, AdvancedSetting) {
    VendorOn v(kTicketModel);
    v->SetColorCorrection(0);
    auto handler = v.Bind<CVXInkPageOutputQuality>();
    int current = 0;
    ASSERT_EQ(handler->CurrentOption(&current), S_OK);
    EXPECT_EQ(current, 999);
    ASSERT_EQ(handler->BuildOptions(), S_OK);
    EXPECT_EQ(ValuesOf(*handler).back(), 999);
    EXPECT_EQ(NamesOf(*handler).back(), L"Normal");
    const std::vector<BYTE> before = RecordOf(v.data);
    // Option 999 stands for the settings already held, so selecting it must succeed and still
    // leave the record byte for byte as it was.
    ASSERT_EQ(handler->SelectOption(999, nullptr), S_OK);
    EXPECT_EQ(RecordOf(v.data), before);
    ASSERT_EQ(handler->CurrentOption(&current), S_OK);
    EXPECT_EQ(current, 999);
    EXPECT_EQ(handler->CurrentOption(nullptr), E_FAIL);
}

// With matte in the rear feeder no preset is usable, so the build must fail as a whole: an empty
// option list and a handler that does not count as built.
TEST(QualityHandler, NoPresetForTheMedia) {
    VendorOn v(kTicketModel);
    Prepare(v, kRear, kMatte, 1);
    auto handler = v.Bind<CVXInkPageOutputQuality>();
    EXPECT_EQ(handler->BuildOptions(), E_FAIL);
    EXPECT_TRUE(handler->Options().empty());
    EXPECT_FALSE(handler->IsBuilt());
}

// A level the media lacks may fall to a lower one: glossy has levels 1 and 2, so 3 gives 2. Plain
// paper's highest is 4, yet 5 is refused with E_INVALIDARG instead of falling to 4, as are 0 and
// -2.
TEST(QualityHandler, Select) {
    const struct {
        const char* label;
        int media;
        int source;
        int level;
        HRESULT result;
        int current;  // 0: the record is left as it was
        int printMode;
    } cases[] = {
        {"highest level", kPlain, kAuto, 4, S_OK, 4, 10},
        {"a middle level", kPlain, kAuto, 3, S_OK, 3, 9},
        {"a level the media lacks falls to the next lower", kGlossy, kAuto, 3, S_OK, 2, 2},
        {"above every preset", kPlain, kAuto, 5, E_INVALIDARG, 0, 0},
        {"zero", kPlain, kAuto, 0, E_INVALIDARG, 0, 0},
        {"negative", kPlain, kAuto, -2, E_INVALIDARG, 0, 0},
        {"no usable preset even in colour", kMatte, kRear, 2, S_FALSE, 0, 0},
    };
    for (const auto& c : cases) {
        VendorOn v(kTicketModel);
        Prepare(v, c.source, c.media, 1);
        const std::vector<BYTE> before = RecordOf(v.data);
        auto handler = v.Bind<CVXInkPageOutputQuality>();
        EXPECT_EQ(handler->SelectOption(c.level, nullptr), c.result) << c.label;
        // S_FALSE passes a SUCCEEDED check although nothing was selected, so the untouched record
        // is checked for that case as for the refused levels.
        if (c.current == 0) {
            EXPECT_EQ(RecordOf(v.data), before) << c.label;
            continue;
        }
        int current = 0;
        ASSERT_EQ(handler->CurrentOption(&current), S_OK) << c.label;
        EXPECT_EQ(current, c.current) << c.label;
        EXPECT_EQ(static_cast<int>(v->GetMediaType()), c.media) << c.label;
        EXPECT_EQ(v->GetPrintModeId(), c.printMode) << c.label;
    }
}

// Monochrome has its own presets; where none is usable, colour's are.
TEST(QualityHandler, MonochromeSearches) {
    // Plain paper in monochrome goes up to level 2, so asking for 4 gives 2 and the colour word
    // stays 0. Matte from the borderless source has no usable monochrome preset; the search moves
    // to colour's, gives level 1 and turns the colour word to 1, with the media kept.
    const struct {
        const char* label;
        int source;
        int media;
        int level;
        int current;
        int colour;
    } cases[] = {
        {"monochrome presets", kAuto, kPlain, 4, 2, 0},
        {"monochrome presets refused borderless", kAutoBorderless, kMatte, 1, 1, 1},
    };
    for (const auto& c : cases) {
        VendorOn v(kTicketModel);
        Prepare(v, c.source, c.media, 0);
        auto handler = v.Bind<CVXInkPageOutputQuality>();
        ASSERT_EQ(handler->SelectOption(c.level, nullptr), S_OK) << c.label;
        int current = 0;
        ASSERT_EQ(handler->CurrentOption(&current), S_OK) << c.label;
        EXPECT_EQ(current, c.current) << c.label;
        EXPECT_EQ(v->GetColorModeWord(), c.colour) << c.label;
        EXPECT_EQ(static_cast<int>(v->GetMediaType()), c.media) << c.label;
    }
}

// On a model that searches monochrome presets among the colour ones, a
// monochrome setting is offered the colour levels and given their presets.
TEST(QualityHandler, MonochromeAsColour) {
    // The first two cases ask for level 4 from the same monochrome start. The first model gives
    // level 2 in print mode 4; the other gives level 4 in print mode 10 and turns to colour. Modes
    // 10 and 9 are those the Select test gets for plain paper's colour levels 4 and 3.
    const struct {
        const char* label;
        const wchar_t* model;
        std::vector<int> values;
        int level;
        int current;
        int colour;
        int printMode;
    } cases[] = {
        {"monochrome presets", kTicketModel, {1, 2}, 4, 2, 0, 4},
        {"colour presets, highest", kTicketModesModel, {1, 2, 2, 4}, 4, 4, 1, 10},
        {"colour presets, a middle level", kTicketModesModel, {1, 2, 2, 4}, 3, 3, 1, 9},
    };
    for (const auto& c : cases) {
        VendorOn v(c.model);
        Prepare(v, kAuto, kPlain, 0);
        v->SetColorCorrection(1);
        auto handler = v.Bind<CVXInkPageOutputQuality>();
        ASSERT_EQ(handler->BuildOptions(), S_OK) << c.label;
        // The offered values are read before the selection, because on the second model
        // SelectOption changes the colour word they were built from.
        EXPECT_EQ(ValuesOf(*handler), c.values) << c.label;
        ASSERT_EQ(handler->SelectOption(c.level, nullptr), S_OK) << c.label;
        int current = 0;
        ASSERT_EQ(handler->CurrentOption(&current), S_OK) << c.label;
        EXPECT_EQ(current, c.current) << c.label;
        EXPECT_EQ(v->GetColorModeWord(), c.colour) << c.label;
        EXPECT_EQ(static_cast<int>(v->GetMediaType()), kPlain) << c.label;
        EXPECT_EQ(v->GetPrintModeId(), c.printMode) << c.label;
    }
}

}  // namespace
