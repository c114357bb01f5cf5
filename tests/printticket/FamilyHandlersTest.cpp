// The keyword handlers' common base and the handlers of orientation,
// collation, output colour, colour management, rendering intent, duplex,
// copies, imageable size and destination profile, over printers of the
// demo model and its duplex scenario.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "HandlerSupport.h"
#include "printticket/FamilyHandlers.h"
#include "printticket/Namespaces.h"

namespace {

// A vendor handler of another kind than the driver's.
class ForeignVendor : public IOemHandler {
public:
    // Each method is a stub. The object is there to be turned down for its type, so a keyword
    // handler given it should never come to depend on one of these answers.
    HRESULT Init(HANDLE, DWORD, const DEVMODEW*) override { return S_OK; }
    DWORD GetDevmodeSize() override { return 0; }
    HRESULT CopyDevmode(DWORD, void*) override { return E_FAIL; }
    HRESULT GetPrinterDevmode(DWORD*, BYTE**) override { return E_FAIL; }
    HRESULT MergeDevmode(const DEVMODEW*) override { return E_FAIL; }
    DWORD GetDevmodeFlags() override { return 0; }
    DWORD GetShimOptions() override { return 0; }
};

// Init tells its two refusals apart: a missing vendor handler is a bad argument, E_INVALIDARG,
// while a vendor handler of a foreign class gives E_FAIL. A refused handler must then stay
// unusable through its whole interface, which the loop checks call by call.
TEST(KeywordHandlerBase, InitTakesOnlyTheDriversVendorHandler) {
    VendorOn v;
    ForeignVendor foreign;
    const struct {
        const char* label;
        IOemHandler* vendor;
        HRESULT result;
    } cases[] = {{"none", nullptr, E_INVALIDARG}, {"foreign", &foreign, E_FAIL}, {"driver's", &v.vendor, S_OK}};
    for (const auto& c : cases) {
        CVXInkPageOrientation handler;
        EXPECT_EQ(handler.Init(c.vendor), c.result) << c.label;
        // The calls after Init do not repeat its error code. A handler refused with E_INVALIDARG
        // still answers E_FAIL later, because by then its arguments are fine and only its state is
        // wrong.
        const HRESULT usable = c.result == S_OK ? S_OK : E_FAIL;
        // The getters are called without an output here, which lets them serve as a plain test of
        // readiness: S_OK on an initialised handler even though nothing is handed out.
        EXPECT_EQ(handler.GetSettings(), usable) << c.label;
        EXPECT_EQ(handler.GetResources(), usable) << c.label;
        EXPECT_EQ(handler.GetBinUtility(), usable) << c.label;
        QName name;
        EXPECT_EQ(handler.SelectionTypeOption(1, &name), usable) << c.label;
        EXPECT_EQ(handler.BuildOptions(), usable) << c.label;
        EXPECT_EQ(handler.SelectOption(1, nullptr), usable) << c.label;
        int value = 0;
        EXPECT_EQ(handler.CurrentOption(&value), usable) << c.label;
        EXPECT_EQ(handler.IsBuilt(), c.result == S_OK) << c.label;
    }
}

// Borrowed, the very objects of the vendor handler, which outlives them.
TEST(KeywordHandlerBase, BorrowsTheVendorsObjects) {
    VendorOn v;
    auto handler = v.Bind<CVXInkPageOrientation>();
    CData* data = nullptr;
    CVXRes *names = nullptr, *vendorNames = nullptr;
    CVXInkBinUtility *bins = nullptr, *vendorBins = nullptr;
    CVXInkMediaUtility *media = nullptr, *vendorMedia = nullptr;
    CVXInkQueryMatching *matching = nullptr, *vendorMatching = nullptr;
    // The comparisons below are of pointers, not contents, so a handler that kept an equal copy
    // would fail. That matters because the settings are shared: a change made through v must be
    // seen by the handler, as the later tests do when they alter v between two BuildOptions calls.
    ASSERT_EQ(handler->GetSettings(&data), S_OK);
    EXPECT_EQ(data, v.data);
    ASSERT_EQ(handler->GetResources(&names), S_OK);
    ASSERT_EQ(v.vendor.GetResources(&vendorNames), S_OK);
    EXPECT_EQ(names, vendorNames);
    ASSERT_EQ(handler->GetBinUtility(&bins), S_OK);
    ASSERT_EQ(v.vendor.GetBinUtility(&vendorBins), S_OK);
    EXPECT_EQ(bins, vendorBins);
    ASSERT_EQ(handler->GetMediaUtility(&media), S_OK);
    ASSERT_EQ(v.vendor.GetMediaUtility(&vendorMedia), S_OK);
    EXPECT_EQ(media, vendorMedia);
    ASSERT_EQ(handler->GetQueryMatching(&matching), S_OK);
    ASSERT_EQ(v.vendor.GetQueryMatching(&vendorMatching), S_OK);
    EXPECT_EQ(matching, vendorMatching);
    QName name;
    // These two names belong to the number 1 that the option tests meet again: SelectionType() of
    // 1 is written as PickOne, and a constrained value of 1 as None.
    ASSERT_EQ(handler->SelectionTypeOption(1, &name), S_OK);
    EXPECT_EQ(name.name(), L"PickOne");
    ASSERT_EQ(handler->ConstrainedOption(1, &name), S_OK);
    EXPECT_EQ(name.name(), L"None");
}

// Bind has already initialised the three handlers, so E_INVALIDARG can only come from the null
// output; a handler without its vendor would answer E_FAIL. The profile handler is included
// although its current option does not depend on the settings.
TEST(KeywordHandlerBase, NullOutputs) {
    VendorOn v;
    auto orientation = v.Bind<CVXInkPageOrientation>();
    auto copies = v.Bind<CVXInkJobCopiesAllDocuments>();
    auto profile = v.Bind<CVXInkPageDestinationColorProfile>();
    EXPECT_EQ(orientation->CurrentOption(nullptr), E_INVALIDARG);
    EXPECT_EQ(copies->CurrentOption(nullptr), E_INVALIDARG);
    EXPECT_EQ(profile->CurrentOption(nullptr), E_INVALIDARG);
}

// Forwards to the keyword's own pair of the option tables.
TEST(KeywordHandlerBase, ValuesAndOptionNames) {
    VendorOn v;
    auto orientation = v.Bind<CVXInkPageOrientation>();
    auto duplex = v.Bind<CVXInkJobDuplexAllDocumentsContiguously>();
    QName name;
    // Orientation values run from 1 to 4. The last of them gives a name, while 9 lies outside the
    // table and is refused rather than mapped to a default.
    ASSERT_EQ(orientation->ValueToOption(4, &name), S_OK);
    EXPECT_EQ(name.name(), L"ReverseLandscape");
    EXPECT_EQ(orientation->ValueToOption(9, &name), E_FAIL);
    int value = 0;
    // So far name has been only through the orientation table, so the duplex table cannot know it.
    // This shows that each handler looks in its own table and does not accept just any keyword of
    // the schema.
    ASSERT_EQ(duplex->OptionToValue(&name, &value), E_FAIL);
    const QName longEdge(L"TwoSidedLongEdge", kPskUri);
    ASSERT_EQ(duplex->OptionToValue(&longEdge, &value), S_OK);
    EXPECT_EQ(value, DMDUP_VERTICAL);
}

// Duplex halves the list: upright and landscape stay, the two rotated forms go. The same handler
// builds twice, so BuildOptions must replace the earlier list; appending would give six values
// instead of two.
TEST(OrientationHandler, OptionsFollowDuplexAndSource) {
    VendorOn v(kDuplex);
    auto handler = v.Bind<CVXInkPageOrientation>();
    ASSERT_EQ(handler->BuildOptions(), S_OK);
    EXPECT_EQ(handler->DisplayName(), L"Orientation");
    EXPECT_EQ(handler->SelectionType(), 1);
    EXPECT_EQ(ValuesOf(*handler), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(NamesOf(*handler), (std::vector<std::wstring>{L"Portrait", L"Landscape", L"Rotated portrait",
                                                             L"Rotated landscape"}));
    for (const auto& option : handler->Options()) EXPECT_EQ(option.constrained, 1);
    v->SetDuplex(static_cast<short>(DMDUP_VERTICAL));
    // Checks that the setting took effect before the shorter list is expected. If this printer had
    // not accepted duplex, the failure would otherwise seem to lie in the orientation handler.
    ASSERT_TRUE(v->IsDuplexOn());
    ASSERT_EQ(handler->BuildOptions(), S_OK);
    EXPECT_EQ(ValuesOf(*handler), (std::vector<int>{1, 2}));
}

// The result of SelectOption and the setting read back are checked apart, since success does not
// promise that the exact value was stored. With duplex on, value 4 returns S_OK but reads back as
// 2: landscape is kept and the rotation is dropped. Values 0 and 5 fail and leave portrait, 1, in
// place.
TEST(OrientationHandler, Select) {
    const struct {
        const char* label;
        bool duplex;
        bool reverseBefore;
        int value;
        HRESULT result;
        int current;
    } cases[] = {
        {"portrait", false, false, 1, S_OK, 1},
        {"portrait clears the reverse flag", false, true, 1, S_OK, 1},
        {"landscape", false, true, 2, S_OK, 2},
        {"reverse portrait", false, false, 3, S_OK, 3},
        {"reverse landscape", false, false, 4, S_OK, 4},
        {"reverse landscape with duplex", true, false, 4, S_OK, 2},
        {"out of range", false, false, 5, E_FAIL, 1},
        {"zero", false, false, 0, E_FAIL, 1},
    };
    for (const auto& c : cases) {
        // A new printer record for each case keeps the orientation and the reverse flag of one row
        // from reaching the next.
        VendorOn v(kDuplex);
        if (c.duplex) v->SetDuplex(static_cast<short>(DMDUP_VERTICAL));
        // Rotation is held as a flag beside the orientation. Left standing, it would make a
        // selected portrait read back as 3 and a selected landscape as 4, so choosing 1 or 2 has
        // to clear it.
        if (c.reverseBefore) v->SetPageReversed(1);
        auto handler = v.Bind<CVXInkPageOrientation>();
        EXPECT_EQ(handler->SelectOption(c.value, nullptr), c.result) << c.label;
        int current = 0;
        ASSERT_EQ(handler->CurrentOption(&current), S_OK) << c.label;
        EXPECT_EQ(current, c.current) << c.label;
    }
}

// The options are listed with Collated first, so the values run 1, 0. Selecting returns S_OK in
// all the cases here, even for a value that is not stored, so only CurrentOption shows what
// happened.
TEST(CollateHandler, OptionsAndSelection) {
    VendorOn v(kDuplex);
    auto handler = v.Bind<CVXInkJobCollateAllDocuments>();
    ASSERT_EQ(handler->BuildOptions(), S_OK);
    EXPECT_EQ(handler->DisplayName(), L"Collate");
    EXPECT_EQ(ValuesOf(*handler), (std::vector<int>{1, 0}));
    EXPECT_EQ(NamesOf(*handler), (std::vector<std::wstring>{L"Collated", L"Uncollated"}));
    int current = -1;
    ASSERT_EQ(handler->SelectOption(0, nullptr), S_OK);
    ASSERT_EQ(handler->CurrentOption(&current), S_OK);
    EXPECT_EQ(current, 0);
    ASSERT_EQ(handler->SelectOption(7, nullptr), S_OK);  // refused by the record
    ASSERT_EQ(handler->CurrentOption(&current), S_OK);
    EXPECT_EQ(current, 0);
    // Two-sided printing collates always.
    v->SetDuplex(static_cast<short>(DMDUP_VERTICAL));
    ASSERT_EQ(handler->BuildOptions(), S_OK);
    EXPECT_EQ(ValuesOf(*handler), (std::vector<int>{1}));
    ASSERT_EQ(handler->SelectOption(0, nullptr), S_OK);
    // The record held 0 before duplex was turned on, and 0 has just been selected again. The 1
    // read back therefore comes from duplex overriding collation, not from an old setting.
    ASSERT_EQ(handler->CurrentOption(&current), S_OK);
    EXPECT_EQ(current, 1);
}

// Option values and the colour word of the record count differently: option 1 is word 0,
// monochrome, and option 2 is word 1, colour. Values 3 and 7 start from monochrome and end at 2,
// so a value this model cannot honour turns to colour and does not leave the setting alone.
TEST(OutputColorHandler, SelectAndCurrent) {
    const struct {
        const char* label;
        int colorModeBefore;
        int value;
        int current;
    } cases[] = {
        {"monochrome", 1, 1, 1},
        {"colour", 0, 2, 2},
        {"advanced black and white where the model has none", 0, 3, 2},
        {"unknown value", 0, 7, 2},
        {"colour stays", 1, 2, 2},
    };
    for (const auto& c : cases) {
        VendorOn v;
        v->SetColorMode(c.colorModeBefore);
        // Confirms the starting word, without which the rows that begin in monochrome could end at
        // 2 merely because the record had been in colour from the start.
        ASSERT_EQ(v->GetColorModeWord(), c.colorModeBefore) << c.label;
        auto handler = v.Bind<CVXInkPageOutputColor>();
        EXPECT_EQ(handler->SelectOption(c.value, nullptr), S_OK) << c.label;
        int current = 0;
        ASSERT_EQ(handler->CurrentOption(&current), S_OK) << c.label;
        EXPECT_EQ(current, c.current) << c.label;
    }
}

// Every option is offered with the bits per pixel of the driver's output.
TEST(OutputColorHandler, OptionsOfThePrintMode) {
    VendorOn v;
    auto handler = v.Bind<CVXInkPageOutputColor>();
    // Both colour words are tried on one handler, so the second round also shows that BuildOptions
    // follows a change made after the handler was bound.
    for (const int mode : {1, 0}) {
        v->SetColorMode(mode);
        ASSERT_EQ(handler->BuildOptions(), S_OK);
        EXPECT_EQ(handler->DisplayName(), L"Output color");
        // An empty list would let the loop below pass without checking anything.
        ASSERT_FALSE(handler->Options().empty()) << mode;
        for (const auto& option : handler->Options()) {
            // The pair attached to an option holds two depths. The Feature written from it carries
            // them as DeviceBitsPerPixel, here 0, and DriverBitsPerPixel, here 24.
            EXPECT_EQ(option.first, 0);
            EXPECT_EQ(option.second, 24);
        }
        int current = 0;
        ASSERT_EQ(handler->CurrentOption(&current), S_OK);
        EXPECT_NE(std::find(ValuesOf(*handler).begin(), ValuesOf(*handler).end(), current), ValuesOf(*handler).end())
            << "the current mode is offered: " << mode;
    }
}

TEST(ColorManagementHandler, OptionsAndSelection) {
    VendorOn v;
    auto handler = v.Bind<CVXInkPageColorManagement>();
    ASSERT_EQ(v->GetColorModeWord(), 1);
    ASSERT_EQ(handler->BuildOptions(), S_OK);
    EXPECT_EQ(handler->DisplayName(), L"Color management");
    const std::vector<int> colour = ValuesOf(*handler);
    // Only the two ends of the colour list are fixed here, value 1 first and value 2 last; what
    // may stand between them is left open.
    EXPECT_EQ(colour.front(), 1);
    EXPECT_EQ(colour.back(), 2);
    // None on monochrome settings changes nothing.
    v->SetColorMode(0);
    ASSERT_EQ(handler->BuildOptions(), S_OK);
    for (const int value : ValuesOf(*handler)) EXPECT_EQ(value, 3);
    // Value 1 is not among those allowed on monochrome, yet selecting it returns S_OK. Both words
    // that could record a method are saved first, so that the call can be shown to have touched
    // neither.
    const int method = v->GetICMMethod(), word = v->GetColorAdjustMethod();
    ASSERT_EQ(handler->SelectOption(1, nullptr), S_OK);
    EXPECT_EQ(v->GetICMMethod(), method);
    EXPECT_EQ(v->GetColorAdjustMethod(), word);
}

// The four intents are offered from the highest value down, 4 to 1, and the display names follow
// the same order, with absolute colorimetric at the front.
TEST(RenderingIntentHandler, OptionsAndSelection) {
    VendorOn v;
    auto handler = v.Bind<CVXInkPageICMRenderingIntent>();
    ASSERT_EQ(handler->BuildOptions(), S_OK);
    EXPECT_EQ(handler->DisplayName(), L"Rendering intent");
    EXPECT_EQ(ValuesOf(*handler), (std::vector<int>{4, 3, 2, 1}));
    EXPECT_EQ(NamesOf(*handler).front(), L"Absolute colorimetric");
    // DM_ICMINTENT in the field mask says whether this record carries an intent at all. Where the
    // bit is missing, SelectOption still returns S_OK but the value read back stays as it was, so
    // the expectation has to depend on the bit.
    const bool kept = (v->GetFields() & DM_ICMINTENT) != 0;
    const int before = v->GetICMIntent();
    // Two different values are tried because one of them might equal the intent already stored; at
    // least one must then show a real change.
    for (const int value : {2, 4}) {
        ASSERT_EQ(handler->SelectOption(value, nullptr), S_OK);
        int current = 0;
        ASSERT_EQ(handler->CurrentOption(&current), S_OK);
        EXPECT_EQ(current, kept ? value : before);
    }
}

// Two-sided printing needs three things at once: a model that has it, a feeder that can do it and
// a paper that allows it. Each refusing row takes away one of these and must come down to value 1,
// one-sided, alone.
TEST(DuplexHandler, TwoSidedWhereSourceAndPaperAllow) {
    const struct {
        const char* label;
        const wchar_t* model;
        int source;
        int paperIndex;
        short paper;
        std::vector<int> values;
    } cases[] = {
        {"model without duplex", kBase, kAuto, 0, 9, {1}},
        {"duplex feeder and A4", kDuplex, kAuto, 0, 9, {1, 3, 2}},
        {"duplex rear feeder and A4", kDuplex, kRear, 0, 9, {1, 3, 2}},
        {"paper that refuses it", kDuplex, kRear, 3, 5, {1}},
        {"feeder without duplex", kDuplex, kManual, 0, 9, {1}},
    };
    for (const auto& c : cases) {
        VendorOn v(c.model);
        v->SetPaperSourceIndex(c.source, 0);
        v->SetPaperListIndex(c.paperIndex);
        // Papers are chosen by their place in a list, which says little by itself, so the paper
        // reached is checked by its Windows number: 9 is A4 and 5 is Legal.
        ASSERT_EQ(v->GetOutputPaper(), c.paper) << c.label;
        auto handler = v.Bind<CVXInkJobDuplexAllDocumentsContiguously>();
        ASSERT_EQ(handler->BuildOptions(), S_OK) << c.label;
        EXPECT_EQ(ValuesOf(*handler), c.values) << c.label;
    }
    VendorOn v(kDuplex);
    auto handler = v.Bind<CVXInkJobDuplexAllDocumentsContiguously>();
    ASSERT_EQ(handler->BuildOptions(), S_OK);
    EXPECT_EQ(handler->DisplayName(), L"Two-sided printing");
    EXPECT_EQ(NamesOf(*handler),
              (std::vector<std::wstring>{L"One-sided", L"Two-sided, short edge", L"Two-sided, long edge"}));
    // Each value differs from the one before it, so a selection that was ignored would show up as
    // the previous value. The list order 1, 3, 2 seen above is one-sided, short edge, long edge,
    // since DMDUP_HORIZONTAL is 3 and DMDUP_VERTICAL is 2.
    for (const int value : {DMDUP_HORIZONTAL, DMDUP_SIMPLEX, DMDUP_VERTICAL}) {
        ASSERT_EQ(handler->SelectOption(value, nullptr), S_OK);
        int current = 0;
        ASSERT_EQ(handler->CurrentOption(&current), S_OK);
        EXPECT_EQ(current, value);
    }
}

// Copies is a number with a range instead of a list of options. Values outside 1 to 9999 are
// brought to the nearer end and still return S_OK.
TEST(CopiesHandler, ParameterAndClamping) {
    VendorOn v;
    auto handler = v.Bind<CVXInkJobCopiesAllDocuments>();
    ASSERT_EQ(handler->BuildOptions(), S_OK);
    EXPECT_EQ(handler->DisplayName(), L"Copies");
    EXPECT_EQ(handler->Maximum(), 9999);
    EXPECT_EQ(handler->Minimum(), 1);
    EXPECT_EQ(handler->Default(), 1);
    const struct {
        int value;
        int stored;
    } cases[] = {{5, 5}, {0, 1}, {-3, 1}, {9999, 9999}, {20000, 9999}, {70000, 9999}};
    for (const auto& c : cases) {
        ASSERT_EQ(handler->SelectOption(c.value, nullptr), S_OK);
        int current = 0;
        ASSERT_EQ(handler->CurrentOption(&current), S_OK);
        EXPECT_EQ(current, c.stored) << c.value;
    }
    QName name;
    int value = 7;
    // A count has no option names, so both conversions succeed without doing anything. The 7 put
    // into value beforehand shows that the output is left alone, and callers must not take S_OK
    // here for a converted number.
    EXPECT_EQ(handler->ValueToOption(3, &name), S_OK);
    EXPECT_EQ(handler->OptionToValue(&name, &value), S_OK);
    EXPECT_EQ(value, 7);
}

TEST(ImageableSizeHandler, PortraitLandscapeAndBorderless) {
    VendorOn v;
    v->SetPaperListIndex(0);
    auto handler = v.Bind<CVXInkPageImageableSize>();
    ASSERT_EQ(handler->BuildOptions(), S_OK);
    // A4 in microns.
    EXPECT_EQ(handler->Width(), 210000);
    EXPECT_EQ(handler->Height(), 297000);
    // The upright measures are copied out because the second BuildOptions on this handler
    // overwrites them, and the landscape checks compare against them.
    const int width = handler->Width(), height = handler->Height();
    const int left = handler->OriginWidth(), top = handler->OriginHeight();
    const int extentWidth = handler->ExtentWidth(), extentHeight = handler->ExtentHeight();
    EXPECT_GT(left, 0);
    EXPECT_GT(top, 0);
    // Strictly less, so that a margin remains at the right and at the bottom as well; left and top
    // were checked just before.
    EXPECT_LT(left + extentWidth, width);
    EXPECT_LT(top + extentHeight, height);
    // Landscape swaps the pairs and starts at (top, left).
    v->SetOrientation(static_cast<short>(DMORIENT_LANDSCAPE));
    ASSERT_EQ(handler->BuildOptions(), S_OK);
    EXPECT_EQ(handler->Width(), height);
    EXPECT_EQ(handler->Height(), width);
    EXPECT_EQ(handler->OriginWidth(), top);
    EXPECT_EQ(handler->OriginHeight(), left);
    EXPECT_EQ(handler->ExtentWidth(), extentHeight);
    EXPECT_EQ(handler->ExtentHeight(), extentWidth);
    // Nothing else is asked of it.
    int value = 5;
    // Selecting does nothing and reading writes nothing, yet both return S_OK, so value must still
    // hold its 5.
    EXPECT_EQ(handler->SelectOption(1, nullptr), S_OK);
    EXPECT_EQ(handler->CurrentOption(&value), S_OK);
    EXPECT_EQ(value, 5);
}

// The borderless feeder, with its expansion chosen, prints on a page
// grown by the paper's expansion.
TEST(ImageableSizeHandler, BorderlessExpansion) {
    // The reference page comes from the same model with its source left at the default, so a
    // difference in size can only come from the feeder and the expansion set in a row. Both are
    // needed: the borderless feeder without expansion and the plain feeder with it must both stay
    // at the reference size.
    VendorOn plain(kBorderlessExt);
    plain->SetPaperListIndex(0);
    auto reference = plain.Bind<CVXInkPageImageableSize>();
    ASSERT_EQ(reference->BuildOptions(), S_OK);
    const struct {
        const char* label;
        int source;
        short expansion;
        bool grows;
    } cases[] = {
        {"borderless with expansion", kAutoBorderless, 1, true},
        {"borderless without expansion", kAutoBorderless, 0, false},
        {"plain feeder", kAuto, 1, false},
    };
    for (const auto& c : cases) {
        VendorOn v(kBorderlessExt);
        v->SetPaperSourceIndex(c.source, 0);
        v->SetPaperListIndex(0);
        v->SetSourceWord(c.expansion);
        ASSERT_EQ(v->GetSourceTableIndex(), c.source) << c.label;
        auto handler = v.Bind<CVXInkPageImageableSize>();
        ASSERT_EQ(handler->BuildOptions(), S_OK) << c.label;
        EXPECT_EQ(handler->Width() > reference->Width(), c.grows) << c.label;
        EXPECT_EQ(handler->Height() > reference->Height(), c.grows) << c.label;
    }
}

// A4 is 2100 x 2970 tenths of a millimetre; its margins of 43/360 inch
// are 30 tenths each, the alternate set's bottom of 198/360 inch 140. The
// borderless sheet feeder with the expansion chosen grows A4 by its
// expansion set, 43 + 43 dots a way: (86 * 254 + 180) / 360 = 61 tenths,
// and prints without margins. Values in microns.
TEST(ImageableSizeHandler, ExactArea) {
    // Worked in tenths of a millimetre, the upright extent is 2100 - 30 - 30 = 2040 by 2970 - 30 -
    // 30 = 2910. Alternate margins give 2970 - 30 - 140 = 2800 in height, and equal margins, with
    // 140 at both ends, 2970 - 280 = 2690. Turning moves the 140 from the bottom to the top, hence
    // the origin of 14000 microns. Borderless grows to 2100 + 61 = 2161 by 2970 + 61 = 3031.
    const struct {
        const char* label;
        const wchar_t* model;
        int source;  // source index, -1 the sheet feeder of the record
        short expansion;
        bool landscape;
        DWORD printOptions, optionFlags;
        int size[2], origin[2], extent[2];
    } cases[] = {
        {"upright", kBase, -1, 0, false, 0, 0, {210000, 297000}, {3000, 3000}, {204000, 291000}},
        {"on its side", kBase, -1, 0, true, 0, 0, {297000, 210000}, {3000, 3000}, {291000, 204000}},
        {"alternate margins", kBase, -1, 0, false, 0x2, 0, {210000, 297000}, {3000, 3000}, {204000, 280000}},
        {"alternate margins turned", kBase, -1, 0, false, 0x2, 0x100, {210000, 297000}, {3000, 14000},
         {204000, 280000}},
        {"alternate margins turned, on its side", kBase, -1, 0, true, 0x2, 0x100, {297000, 210000}, {14000, 3000},
         {280000, 204000}},
        {"equal margins", kBase, -1, 0, false, 0x3, 0, {210000, 297000}, {3000, 14000}, {204000, 269000}},
        {"borderless with the expansion", kBorderlessExt, kAutoBorderless, 1, false, 0, 0, {216100, 303100}, {0, 0},
         {216100, 303100}},
        {"borderless with the expansion, on its side", kBorderlessExt, kAutoBorderless, 1, true, 0, 0,
         {303100, 216100}, {0, 0}, {303100, 216100}},
        {"borderless without it", kBorderlessExt, kAutoBorderless, 0, false, 0, 0, {210000, 297000}, {0, 0},
         {210000, 297000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        VendorOn v(c.model);
        if (c.source >= 0) {
            v->SetPaperSourceIndex(c.source, 0);
            ASSERT_EQ(v->GetSourceTableIndex(), c.source);
        }
        v->SetPaperListIndex(0);
        v->SetSourceWord(c.expansion);
        // The qualified name calls the version of CDevMode itself, even where CData has one of its
        // own, so the orientation is set by the base class alone.
        v->CDevMode::SetOrientation(static_cast<short>(c.landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT));
        v->SetPrintOptions(c.printOptions);
        // Rows with a chosen source skip this call, and their option flags stay as the setters
        // above left them. A flag written into such a row of the table would have no effect.
        if (c.source < 0) v->SetOptionFlags(c.optionFlags);
        auto handler = v.Bind<CVXInkPageImageableSize>();
        ASSERT_EQ(handler->BuildOptions(), S_OK);
        EXPECT_EQ(handler->Width(), c.size[0]);
        EXPECT_EQ(handler->Height(), c.size[1]);
        EXPECT_EQ(handler->OriginWidth(), c.origin[0]);
        EXPECT_EQ(handler->OriginHeight(), c.origin[1]);
        EXPECT_EQ(handler->ExtentWidth(), c.extent[0]);
        EXPECT_EQ(handler->ExtentHeight(), c.extent[1]);
    }
}

// A path counts only if it begins with a drive. The network path, the relative path and the
// missing one leave the stored profile name as it was, though the selection still succeeds. Of an
// accepted path only the file name is stored, without drive or folders.
TEST(DestinationProfileHandler, OptionsAndSelection) {
    VendorOn v;
    auto handler = v.Bind<CVXInkPageDestinationColorProfile>();
    ASSERT_EQ(handler->BuildOptions(), S_OK);
    EXPECT_EQ(handler->DisplayName(), L"Destination color profile");
    EXPECT_EQ(ValuesOf(*handler), (std::vector<int>{0, 1}));
    EXPECT_EQ(NamesOf(*handler), (std::vector<std::wstring>{L"Driver configuration", L"Application profile"}));
    const struct {
        const char* label;
        int value;
        const wchar_t* path;
        const wchar_t* stored;  // null: the profile name before stays
        bool bit;
    } cases[] = {
        {"drive, folders, name, extension", 1, L"C:\\Profiles\\Sub\\Printer Glossy.icm", L"Printer Glossy.icm", true},
        {"forward slashes", 1, L"D:/x/y/other.icc", L"other.icc", true},
        {"no extension", 1, L"C:\\p\\plain", L"plain", true},
        {"no drive letter", 1, L"\\\\server\\share\\remote.icm", nullptr, true},
        {"relative", 1, L"relative.icm", nullptr, true},
        {"no path", 1, nullptr, nullptr, true},
        {"driver configuration", 0, L"C:\\p\\ignored.icm", nullptr, false},
    };
    for (const auto& c : cases) {
        // One record serves all the rows, so the name before a row is whatever the last accepted
        // path left; after the third row that is "plain". It is read again each time, and the
        // zeroed buffers hold an empty string should nothing be written.
        wchar_t before[MAX_PATH] = {}, after[MAX_PATH] = {};
        v->GetDestinationColorProfile(before, MAX_PATH);
        ASSERT_EQ(handler->SelectOption(c.value, c.path), S_OK) << c.label;
        v->GetDestinationColorProfile(after, MAX_PATH);
        EXPECT_STREQ(after, c.stored != nullptr ? c.stored : before) << c.label;
        // The flag follows the selected value and not the path: value 1 sets it even where no name
        // could be taken, and value 0 clears it while the stored name stays.
        EXPECT_EQ(v->TestColorManagementFlags(512) != 0, c.bit) << c.label;
        // Starting from 9 proves that CurrentOption writes its answer. That answer is 0 in each
        // row, so the selected profile cannot be read back this way; the flag above is what tells
        // the two choices apart.
        int current = 9;
        ASSERT_EQ(handler->CurrentOption(&current), S_OK);
        EXPECT_EQ(current, 0) << c.label;
    }
}

TEST(DestinationProfileHandler, FileNamesAreBounded) {
    std::wstring name;
    const std::wstring longName(300, L'n');
    ASSERT_TRUE(ProfileFileName((L"C:\\dir\\" + longName + L".icm").c_str(), &name));
    // The name part keeps 255 characters, then the whole is cut to 259.
    EXPECT_EQ(name, longName.substr(0, 255) + L".icm");
    const std::wstring longExtension(300, L'e');
    // The full name would be 200 + 1 + 300 = 501 characters. Cut to 259, it keeps the whole name
    // part, the dot and 58 characters of the extension; with the terminating null that fills a
    // MAX_PATH buffer of 260.
    ASSERT_TRUE(ProfileFileName((L"C:\\" + std::wstring(200, L'f') + L"." + longExtension).c_str(), &name));
    EXPECT_EQ(name.size(), 259u);
    // The name still holds the 259 characters of the call before, so the empty result shows that a
    // refusal clears the output and does not leave an old name behind.
    EXPECT_FALSE(ProfileFileName(L"C", &name));
    EXPECT_TRUE(name.empty());
    // A drive alone is accepted though there is no file name after it. A true result therefore
    // says only that a drive was found, and callers must still expect an empty name.
    ASSERT_TRUE(ProfileFileName(L"C:", &name));
    EXPECT_TRUE(name.empty());
}

// Paths come from tickets: any text gives a bounded name, or none.
TEST(DestinationProfileHandler, FuzzedPaths) {
    // The fixed seed gives the same paths on each run, so the round number printed by a failure is
    // enough to reach the same path again.
    std::mt19937 random(29);
    const std::wstring pieces[] = {L"C:", L"\\", L"/", L".", L"..", L"icm", L":", std::wstring(300, L'x'), L"\u00e9"};
    for (int round = 0; round < 3000; ++round) {
        std::wstring path;
        const int parts = static_cast<int>(random() % 8);
        for (int i = 0; i < parts; ++i) {
            // About a third of the parts are single random characters from 1 to 0xFFFE. Zero is
            // left out because the path is passed as a C string: an embedded null would end it
            // early, and path.size() would no longer describe what the function saw.
            if (random() % 3 == 0)
                path += static_cast<wchar_t>(1 + random() % 0xFFFE);
            else
                path += pieces[random() % (sizeof pieces / sizeof pieces[0])];
        }
        std::wstring name;
        const bool drive = ProfileFileName(path.c_str(), &name);
        // Only the second character decides; the first need not be a letter. A backslash followed
        // by a colon thus counts as a drive, just as "C:" does.
        EXPECT_EQ(drive, path.size() >= 2 && path[1] == L':') << round;
        EXPECT_LE(name.size(), 259u) << round;
        if (!drive) {
            EXPECT_TRUE(name.empty()) << round;
        }
        // A separator left in the name would mean that part of the folder path had come through
        // with it.
        EXPECT_EQ(name.find_first_of(L"\\/"), std::wstring::npos) << round;
    }
}

}  // namespace
