// The paper size handler over the demo printer's settings, and the paper
// size keyword it serves on the provider's roads: built-in and user
// papers, the custom size and its limits, the private user-paper options.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>

#include "HandlerSupport.h"
#include "KeywordQueries.h"
#include "printticket/MediaSizeHandler.h"
#include "printticket/MediaSizeKeyword.h"
#include "printticket/QueryUtilities.h"
#include "tests/common/SettingsSupport.h"

namespace {

// The value of CustomMediaSize in the media size table: the one paper whose size comes from the
// caller or from the settings.
constexpr int kCustom = 256;

// A paper size handler bound to the demo printer. The pair is declared first, so it exists before
// Init takes its vendor handler and is destroyed after the size handler.
struct Handler {
    DemoPair demo;
    CVXInkPageMediaSize handler;
    explicit Handler(std::vector<BYTE> record = DemoRecord()) : demo(nullptr, std::move(record)) {
        // A non-fatal check, because the asserting macros return from the function and cannot be
        // used in a constructor.
        EXPECT_EQ(handler.Init(demo.pair.Vendor()), S_OK);
    }
    // The settings of the same vendor handler, so a change made through them before BuildOptions
    // or SelectOption counts in that call.
    CData& settings() { return *demo.settings(); }
};

// Points into the list it is given, so the result must not be used after the options are built
// again. Null means the paper is not offered.
const SizedKeywordOption* Find(const std::vector<SizedKeywordOption>& options, int id) {
    for (const auto& option : options)
        if (option.value == id) return &option;
    return nullptr;
}

// The user papers the test adds: their ids in the order added.
std::vector<int> UserPaperIds(CData& data) {
    std::vector<int> ids;
    // Stays 0 if the count is not filled in, which gives an empty list and fails the size check in
    // the calling test.
    int count = 0;
    data.GetPaperCount(&count);
    for (int i = 0; i < count; ++i) {
        int id = 0;
        // An index whose id cannot be read is left out, so the result may be shorter than the
        // count.
        if (data.GetUserPaperId(i, &id)) ids.push_back(id);
    }
    return ids;
}

TEST(MediaSizeHandler, BuiltInPapers) {
    Handler h;
    ASSERT_EQ(h.handler.BuildOptions(), S_OK);
    EXPECT_TRUE(h.handler.IsBuilt());
    const std::vector<SizedKeywordOption>& values = h.handler.Options();
    EXPECT_EQ(h.handler.SelectionType(), 1);
    EXPECT_EQ(h.handler.DisplayName(), L"Paper size");
    const struct {
        int id;
        const wchar_t* name;
        int width, length;
    } papers[] = {
        {9, L"A4 210 x 297 mm", 2100, 2970},
        {1, L"Letter 8 1/2 x 11 in", 2159, 2794},
    };
    // Sizes are in tenths of a millimetre: A4 is 2100 by 2970, and Letter's 8 1/2 inches, 215.9
    // mm, are 2159.
    for (const auto& p : papers) {
        const SizedKeywordOption* option = Find(values, p.id);
        ASSERT_TRUE(option) << p.id;
        EXPECT_EQ(option->displayName, p.name);
        EXPECT_EQ(option->first, p.width);
        EXPECT_EQ(option->second, p.length);
        EXPECT_EQ(option->constrained, 1);
    }
    EXPECT_TRUE(Find(values, kCustom));
    // Built again: the same list, not a longer one.
    const size_t count = values.size();
    ASSERT_EQ(h.handler.BuildOptions(), S_OK);
    EXPECT_EQ(h.handler.Options().size(), count);
}

// User papers get their ids when they are added, so the test reads them back and builds the
// expected option names from them.
TEST(MediaSizeHandler, UserPapers) {
    Handler h;
    FreshUserFile file(h.settings());
    file.AddPaper(L"Card", 1, 1000, 1500);
    // Unit 2 counts in hundredths of an inch: 400 is 4 inches, or 101.6 mm, so the option's width
    // below is 1016. Unit 1 is already tenths of a millimetre and is taken as it stands.
    file.AddPaper(L"Inch card", 2, 400, 600);
    const std::vector<int> ids = UserPaperIds(h.settings());
    ASSERT_EQ(ids.size(), 2u);
    ASSERT_EQ(h.handler.BuildOptions(), S_OK);
    const SizedKeywordOption* card = Find(h.handler.Options(), ids[0]);
    const SizedKeywordOption* inch = Find(h.handler.Options(), ids[1]);
    ASSERT_TRUE(card && inch);
    EXPECT_EQ(card->displayName, L"Card");
    EXPECT_EQ(card->first, 1000);
    EXPECT_EQ(inch->displayName, L"Inch card");
    EXPECT_EQ(inch->first, 1016);

    const std::wstring name = kUserPaperPrefix + std::to_wstring(ids[0]);
    QName option;
    ASSERT_EQ(h.handler.ValueToOption(ids[0], &option), S_OK);
    EXPECT_EQ(option, QName(name, kPrivateUri));
    // Standard names are tried first, then the user form, whose number must be the id of a user
    // paper that exists. So 9 in user form fails although 9 is A4, and so does the number after
    // the last id.
    const struct {
        const char* label;
        QName option;
        HRESULT result;
        int value;
    } back[] = {
        {"its own name", QName(name, kPrivateUri), S_OK, ids[0]},
        {"namespace not looked at", QName(name, kPskUri), S_OK, ids[0]},
        {"prefix read as a set of characters", QName(L"PaperUser" + std::to_wstring(ids[1]), L""), S_OK, ids[1]},
        {"standard name first", QName(L"ISOA4", kPskUri), S_OK, 9},
        {"no such user paper", QName(kUserPaperPrefix + std::to_wstring(ids[1] + 1), kPrivateUri), E_FAIL, -1},
        {"prefix alone", QName(kUserPaperPrefix, kPrivateUri), E_FAIL, -1},
        {"a built-in id in user form", QName(kUserPaperPrefix + std::wstring(L"9"), kPrivateUri), E_FAIL, -1},
    };
    for (const auto& c : back) {
        int value = -1;
        EXPECT_EQ(h.handler.OptionToValue(&c.option, &value), c.result) << c.label;
        // On failure only the result is checked; what the call leaves in the value is not fixed by
        // this test.
        if (c.result == S_OK) {
            EXPECT_EQ(value, c.value) << c.label;
        }
    }
    EXPECT_EQ(h.handler.OptionToValue(nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(h.handler.ValueToOption(4242, &option), E_FAIL);
}

// A user custom file that cannot be read, held open by another handle that
// shares no reading: no list at all, the built-in papers neither, and the
// build fails.
TEST(MediaSizeHandler, AnUnreadableUserFileLeavesNoList) {
    Handler h;
    FreshUserFile file(h.settings());
    file.AddPaper(L"Card", 1, 1000, 1500);
    // This build succeeds, so there is a filled list that the failing build below must empty.
    ASSERT_EQ(h.handler.BuildOptions(), S_OK);
    ASSERT_TRUE(Find(h.handler.Options(), 9));
    wchar_t path[MAX_PATH] = {};
    ASSERT_EQ(h.settings().Flnx().GetUcfFilePath(path, MAX_PATH, nullptr), 1);
    // A share mode of 0 makes other attempts to open the file fail for as long as this handle is
    // open.
    HANDLE held = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // Comes after the file is held and before the build, so that anything the settings have to
    // read again meets the held file.
    h.settings().Reset();
    const HRESULT built = h.handler.BuildOptions();
    // The build's result is stored first so that the handle can be closed before the checks; only
    // the build needs the file held.
    CloseHandle(held);
    EXPECT_TRUE(FAILED(built)) << std::hex << built;
    EXPECT_TRUE(h.handler.Options().empty());
}

// Each case selects a starting paper, then the paper under test, and reads back both the selection
// and the stored custom size. A refused paper must leave the two as they were.
TEST(MediaSizeHandler, SelectOption) {
    const struct {
        const char* label;
        int start;  // the paper selected first, at its size
        int paper;
        // Tenths of a millimetre; -1 for both means that no size is given and the paper is chosen
        // by its id alone.
        int size[2];
        // A refusal is S_FALSE, which the SUCCEEDED macro accepts, so the exact code has to be
        // compared.
        HRESULT result;
        int afterPaper;
        // Built-in papers leave it alone. A custom size is clamped: 2209 by 11226 becomes 2159 by
        // 11176, and zero becomes 890 by 1270. One that is a tenth off the current size keeps the
        // current one, so 1001 by 1499 stays 1000 by 1500.
        int afterCustom[2];  // tenths of a millimetre
    } cases[] = {
        {"current built-in paper, any size", 9, 9, {1, 1}, S_OK, 9, {1000, 1500}},
        {"A5 at its size", 9, 11, {1480, 2100}, S_OK, 11, {1000, 1500}},
        {"A5 by name alone", 9, 11, {-1, -1}, S_OK, 11, {1000, 1500}},
        {"custom 0.1 mm off the current custom size", kCustom, kCustom, {1001, 1499}, S_OK, kCustom, {1000, 1500}},
        {"custom 5 mm over the feeder's maximum", 9, kCustom, {2159 + 50, 11176 + 50}, S_OK, kCustom, {2159, 11176}},
        {"custom of zero clamped to the minimum", 9, kCustom, {0, 0}, S_OK, kCustom, {890, 1270}},
        {"custom without a size keeps the current one", 9, kCustom, {-1, -1}, S_OK, kCustom, {1000, 1500}},
        {"Legal, which the sheet feeder cannot feed", 9, 5, {2159, 3556}, S_FALSE, 9, {1000, 1500}},
        {"unknown paper", 9, 4242, {2100, 2970}, S_FALSE, 9, {1000, 1500}},
    };
    for (const auto& c : cases) {
        // New settings for each case, so a paper or custom size taken in one does not become the
        // start of the next.
        Handler h;
        h.settings().SetUnits(1);
        const int current[2] = {1000, 1500};
        // Gives the settings a known custom size before any selection, the one most cases expect
        // to find unchanged.
        h.settings().SetFreeSize(current);
        int startSize[2] = {-1, -1};
        // Starting on custom passes the size already stored, so the first selection does not alter
        // it.
        if (c.start == kCustom) std::copy(current, current + 2, startSize);
        if (c.start == 9) startSize[0] = 2100, startSize[1] = 2970;
        ASSERT_EQ(h.handler.SelectOption(c.start, startSize), S_OK) << c.label;
        EXPECT_EQ(h.handler.SelectOption(c.paper, c.size), c.result) << c.label;
        int paper = 0;
        ASSERT_EQ(h.handler.CurrentOption(&paper), S_OK);
        EXPECT_EQ(paper, c.afterPaper) << c.label;
        EXPECT_EQ(h.settings().GetFreeWidth(), c.afterCustom[0]) << c.label;
        EXPECT_EQ(h.settings().GetFreeLength(), c.afterCustom[1]) << c.label;
    }
    Handler h;
    // A null size is an invalid argument, unlike a pair of -1, which asks for the paper without
    // naming a size.
    EXPECT_EQ(h.handler.SelectOption(9, nullptr), E_INVALIDARG);
    EXPECT_EQ(h.handler.CurrentOption(nullptr), E_INVALIDARG);
}

// A paper the current source cannot feed is neither offered nor taken.
// Legal feeds from the rear feeder and manual feed only; on the keyword
// modes scenario A5 feeds from the sheet feeder as the document's paper
// only, so it is the paper's source bit for the document, not for the
// paper printed on, that counts once the output paper differs.
TEST(MediaSizeHandler, PapersOfTheCurrentSource) {
    constexpr int kLegal = 5, kA5 = 11;
    const struct {
        const char* label;
        const wchar_t* model;
        int source;
        bool otherOutputPaper;
        int paper;
        int size[2];
        bool offered;
        HRESULT selected;
        int after;
    } cases[] = {
        {"Legal at the sheet feeder", kBase, kAuto, false, kLegal, {2159, 3556}, false, S_FALSE, 9},
        {"Legal at the rear feeder", kBase, kRear, false, kLegal, {2159, 3556}, true, S_OK, kLegal},
        {"A5 printed on itself", kTicketModesModel, kAuto, false, kA5, {1480, 2100}, false, S_FALSE, 9},
        {"A5 printed on another paper", kTicketModesModel, kAuto, true, kA5, {1480, 2100}, true, S_OK, kA5},
    };
    // The list and the selection must agree: a paper missing from Options is refused by
    // SelectOption with S_FALSE, and one that is listed is taken.
    for (const auto& c : cases) {
        VendorOn v(c.model);
        auto handler = v.Bind<CVXInkPageMediaSize>();
        const int a4[2] = {2100, 2970};
        // A4 is selected before the source is changed, so a refused paper has a known selection to
        // fall back on.
        ASSERT_EQ(handler->SelectOption(9, a4), S_OK) << c.label;
        v->SetPaperSourceIndex(c.source, 0);
        // Confirms that the source was accepted and that A4 survived the change; otherwise a
        // refusal below could have another cause.
        ASSERT_EQ(v->GetSourceTableIndex(), c.source) << c.label;
        ASSERT_EQ(v->GetPaperSize(), 9) << c.label;
        // Adds the flag to those already set, so the other layout settings stay. It must come
        // before BuildOptions, since it decides whether A5 is listed.
        if (c.otherOutputPaper) v->SetLayoutFlags(v->GetLayoutFlags() | dmflags::layout::kOutputPaper);
        ASSERT_EQ(handler->BuildOptions(), S_OK) << c.label;
        EXPECT_TRUE(Find(handler->Options(), 9)) << c.label;
        const SizedKeywordOption* option = Find(handler->Options(), c.paper);
        EXPECT_EQ(option != nullptr, c.offered) << c.label;
        // A paper that is not offered has no entry to compare; its size in the table then serves
        // only as the argument to SelectOption.
        if (option != nullptr) {
            EXPECT_EQ(option->first, c.size[0]) << c.label;
            EXPECT_EQ(option->second, c.size[1]) << c.label;
        }
        EXPECT_EQ(handler->SelectOption(c.paper, c.size), c.selected) << c.label;
        int paper = 0;
        ASSERT_EQ(handler->CurrentOption(&paper), S_OK) << c.label;
        EXPECT_EQ(paper, c.after) << c.label;
    }
}

// A refused Init leaves the handler unbound, and the calls that need the printer then return
// E_FAIL. Their arguments are valid, so the result comes from the missing vendor handler and not
// from an argument check, which gives E_INVALIDARG.
TEST(MediaSizeHandler, WithoutVendorHandler) {
    CVXInkPageMediaSize handler;
    EXPECT_EQ(handler.Init(nullptr), E_INVALIDARG);
    const int size[2] = {1, 1};
    int value = 0;
    QName option;
    EXPECT_EQ(handler.BuildOptions(), E_FAIL);
    EXPECT_EQ(handler.SelectOption(9, size), E_FAIL);
    EXPECT_EQ(handler.CurrentOption(&value), E_FAIL);
    EXPECT_EQ(handler.ValueToOption(9, &option), E_FAIL);
    // The failed build must not mark the list as built.
    EXPECT_FALSE(handler.IsBuilt());
}

}  // namespace
