// The ten plain Feature keywords over the vendor handler of a printer of
// the keyword scenario: their capabilities Features (every document run
// through the checker), tickets turned into settings and written back,
// and tickets the handlers refuse.
#include <gtest/gtest.h>

#include <functional>

#include "HandlerSupport.h"
#include "PtTestSupport.h"
#include "printticket/FeatureKeywords.h"
#include "printticket/Session.h"

namespace {

// Names are compared in their expanded form, the namespace in braces followed by the local name.
// Prefixes are free to differ between documents, so comparing the text "psk:Landscape" would tie
// the tests to one choice of prefix.
const std::wstring kPsf = kPsfUri, kPsk = kPskUri, kPriv = kPrivateUri;

std::wstring Psk(const wchar_t* local) { return L"{" + kPsk + L"}" + local; }
std::wstring Priv(const wchar_t* local) { return L"{" + kPriv + L"}" + local; }

// A session's pair over a printer of the model, its ticket attached.
struct Pair {
    // The factory is declared before the pair, so the pair is destroyed first. data is borrowed
    // from the pair's vendor handler: it must not be deleted and is valid only as long as this
    // object lives.
    CPTHandler factory;
    std::unique_ptr<PtHandlerPair> pair;
    CData* data = nullptr;

    // The record is built for the model's printer, the pair is created from it together with the
    // ticket, and adjust is then run on the live settings. Keywords are made only afterwards
    // through Make, so they already see the adjusted settings.
    explicit Pair(const std::wstring& model = kTicketModel, IXMLDOMDocument2* ticket = nullptr,
                  const std::function<void(CData&)>& adjust = {}) {
        const std::wstring printer = PrinterOf(model);
        std::vector<BYTE> record = OwnRecord(printer);
        pair = factory.CreatePair(ticket, HandleOf(printer), static_cast<DWORD>(record.size()),
                                  reinterpret_cast<const DEVMODEW*>(record.data()));
        // The ASSERT macros return from the function they stand in and cannot be used in a
        // constructor. A failure is therefore only recorded here, and the checks for null below
        // keep the rest from running on a missing pair.
        EXPECT_NE(pair, nullptr);
        if (pair) {
            EXPECT_EQ(static_cast<CVXInkHandler*>(pair->Vendor())->GetSettings(&data), S_OK);
        }
        if (data != nullptr && adjust) adjust(*data);
    }

    // Ownership of the new keyword passes to the caller through the unique_ptr. If the factory
    // fails, out stays null unless it was set, and the failure is recorded under the keyword's
    // name.
    std::unique_ptr<IKeywordRoot> Make(const wchar_t* name) {
        IKeywordRoot* out = nullptr;
        EXPECT_EQ(factory.CreatePrintSchemaKeyword(pair.get(), QName(name, kPskUri), &out), S_OK) << name;
        return std::unique_ptr<IKeywordRoot>(out);
    }
};

// The result is borrowed, so the unique_ptr has to outlive its use. It is null when the keyword is
// not a Feature, which MadeByTheFactory uses as a check.
IFeatureKeyword* AsFeature(const std::unique_ptr<IKeywordRoot>& keyword) {
    return dynamic_cast<IFeatureKeyword*>(keyword.get());
}

// The Feature of that keyword in a document, or null.
const XmlElement* FeatureOf(const XmlTree& tree, const std::wstring& expanded) {
    // Only direct children of the root are searched, since that is where the Features of these
    // documents stand. The name is resolved at the element itself, where the prefixes in scope are
    // known. The pointer returned leads into the tree, which the caller must keep alive.
    for (const auto& child : tree.root->children) {
        const XmlAttribute* name = child->Attribute(L"", L"name");
        std::wstring resolved;
        if (child->local == L"Feature" && name != nullptr && child->Resolve(name->value, resolved) &&
            resolved == expanded)
            return child.get();
    }
    return nullptr;
}

// An element without a name attribute gives an empty string, which matches no expanded name, so
// callers need no separate check.
std::wstring NameOf(const XmlElement& e) {
    const XmlAttribute* name = e.Attribute(L"", L"name");
    std::wstring resolved;
    if (name != nullptr) e.Resolve(name->value, resolved);
    return resolved;
}

// The names come in document order, so a comparison with an expected list checks the order of the
// options as well as their presence. Property children are passed over.
std::vector<std::wstring> OptionNames(const XmlElement& feature) {
    std::vector<std::wstring> names;
    for (const auto& child : feature.children)
        if (child->local == L"Option") names.push_back(NameOf(*child));
    return names;
}

// The text of the value of the named Property child.
std::wstring PropertyText(const XmlElement& e, const std::wstring& expanded) {
    for (const auto& child : e.children)
        if (child->local == L"Property" && NameOf(*child) == expanded && !child->children.empty())
            return child->children[0]->text;
    // The marker keeps a missing Property apart from one whose text is empty, so a test can demand
    // that a display name is absent.
    return L"<none>";
}

// The keyword writes into a document the factory has prepared. The result is checked against the
// schema and then parsed again from its text, so the tests look at what a reader of the document
// would get and not at the object tree that was written.
XmlTree CapabilitiesOf(Pair& p, const wchar_t* keyword) {
    ComRef<IXMLDOMDocument2> document;
    EXPECT_EQ(p.factory.CreateCapabilitiesDocument(p.pair.get(), document.Put()), S_OK);
    std::unique_ptr<IKeywordRoot> made = p.Make(keyword);
    // The call takes the address of a document pointer. A plain copy is passed so that the ComRef
    // keeps its own pointer and the reference it holds.
    IXMLDOMDocument2* raw = document.get();
    EXPECT_EQ(AsFeature(made)->WriteCapabilities(&raw), S_OK) << keyword;
    EXPECT_TRUE(IsPrintSchema(document.get(), L"PrintCapabilities")) << keyword;
    return ParseXml(XmlText(document.get()));
}

const wchar_t* const kFeatures[] = {
    L"PageInputBin",          L"PageBorderless",         L"PageOutputColor",
    L"PageMediaType",         L"PageOutputQuality",      L"JobDuplexAllDocumentsContiguously",
    L"PageColorManagement",   L"PageICMRenderingIntent", L"JobCollateAllDocuments",
    L"PageOrientation",
};

// Making a keyword and initialising it are separate matters. With a full pair the keyword is ready
// at once; with an empty pair the factory still returns S_OK and an object, but that object
// refuses to work.
TEST(FeatureKeywords, MadeByTheFactory) {
    Pair p;
    for (const wchar_t* name : kFeatures) {
        std::unique_ptr<IKeywordRoot> made = p.Make(name);
        auto* base = dynamic_cast<CPTKeywordManagerBase*>(made.get());
        ASSERT_NE(base, nullptr) << name;
        EXPECT_TRUE(base->IsInitialised());
        EXPECT_EQ(base->KeywordName(), name);
        EXPECT_EQ(base->KeywordNamespace(), kPsk);
        EXPECT_NE(AsFeature(made), nullptr);
    }
    // Without handlers they are made but refuse.
    PtHandlerPair bare;
    IKeywordRoot* out = nullptr;
    ASSERT_EQ(p.factory.CreatePrintSchemaKeyword(&bare, QName(L"PageOrientation", kPskUri), &out), S_OK);
    std::unique_ptr<IKeywordRoot> uninitialised(out);
    ComRef<IXMLDOMDocument2> document;
    // This document comes from the complete pair, so E_FAIL below can only be due to the keyword's
    // missing handlers.
    ASSERT_EQ(p.factory.CreateCapabilitiesDocument(p.pair.get(), document.Put()), S_OK);
    IXMLDOMDocument2* raw = document.get();
    EXPECT_EQ(AsFeature(uninitialised)->WriteCapabilities(&raw), E_FAIL);
    // Even on a keyword that is not initialised the null argument is reported as E_INVALIDARG, so
    // the argument is checked before the state.
    EXPECT_EQ(AsFeature(uninitialised)->WriteCapabilities(nullptr), E_INVALIDARG);
    EXPECT_EQ(AsFeature(uninitialised)->ApplyTicket(), E_FAIL);
}

// Every Feature of the capabilities: PickOne, its display name, the
// handler's options with constraint None and a display name.
TEST(FeatureKeywords, CapabilitiesOfTheDefaultSettings) {
    const struct {
        const wchar_t* keyword;
        std::vector<std::wstring> options;
    } cases[] = {
        {L"PageInputBin", {Psk(L"AutoSheetFeeder"), Priv(L"RollPaper"), Psk(L"Manual")}},
        {L"PageBorderless", {Psk(L"Borderless"), Psk(L"None")}},
        {L"PageOutputColor", {Psk(L"Color"), Psk(L"Monochrome")}},
        {L"PageMediaType", {Psk(L"Plain"), Psk(L"PhotographicGlossy")}},
        {L"PageOutputQuality", {Priv(L"Level1"), Priv(L"Level2"), Priv(L"Level4")}},
        {L"JobDuplexAllDocumentsContiguously", {Psk(L"OneSided"), Psk(L"TwoSidedShortEdge"), Psk(L"TwoSidedLongEdge")}},
        {L"PageColorManagement", {Psk(L"None"), Psk(L"Driver"), Psk(L"System")}},
        {L"PageICMRenderingIntent",
         {Psk(L"AbsoluteColorimetric"), Psk(L"RelativeColorimetric"), Psk(L"Photographs"), Psk(L"BusinessGraphics")}},
        {L"JobCollateAllDocuments", {Psk(L"Collated"), Psk(L"Uncollated")}},
        {L"PageOrientation", {Psk(L"Portrait"), Psk(L"Landscape"), Psk(L"ReversePortrait"), Psk(L"ReverseLandscape")}},
    };
    for (const auto& c : cases) {
        // With colour correction at 0 the settings match no quality preset, and PageOutputQuality
        // would list a fourth option, AdvancedSetting. The value 1 keeps the list to the three
        // levels expected here.
        Pair p(kTicketModel, nullptr, [](CData& data) { data.SetColorCorrection(1); });
        const XmlTree tree = CapabilitiesOf(p, c.keyword);
        const XmlElement* feature = FeatureOf(tree, Psk(c.keyword));
        ASSERT_NE(feature, nullptr) << c.keyword;
        // SelectionType has to be the first child of the Feature, ahead of the display name and
        // the options.
        EXPECT_EQ(NameOf(*feature->children[0]), L"{" + kPsf + L"}SelectionType");
        EXPECT_EQ(PropertyText(*feature, L"{" + kPsf + L"}SelectionType"), L"psk:PickOne");
        EXPECT_NE(PropertyText(*feature, Psk(L"DisplayName")), L"<none>") << c.keyword;
        EXPECT_EQ(OptionNames(*feature), c.options) << c.keyword;
        for (const auto& option : feature->children) {
            // The Feature's own Property children stand in the same list as the options and have
            // no constrained attribute, so they must be skipped.
            if (option->local != L"Option") continue;
            const XmlAttribute* constrained = option->Attribute(L"", L"constrained");
            std::wstring resolved;
            ASSERT_NE(constrained, nullptr) << c.keyword;
            EXPECT_TRUE(option->Resolve(constrained->value, resolved));
            EXPECT_EQ(resolved, Psk(L"None")) << c.keyword;
        }
    }
}

TEST(FeatureKeywords, OptionDetails) {
    // One pair serves both documents below. Colour correction is set to 1 so that the settings
    // match a preset and the last quality option is Level4, not AdvancedSetting.
    Pair p(kTicketModel, nullptr, [](CData& data) { data.SetColorCorrection(1); });
    // Bits per pixel under every output colour.
    XmlTree tree = CapabilitiesOf(p, L"PageOutputColor");
    const XmlElement* feature = FeatureOf(tree, Psk(L"PageOutputColor"));
    ASSERT_NE(feature, nullptr);
    for (const auto& option : feature->children) {
        if (option->local != L"Option") continue;
        EXPECT_EQ(PropertyText(*option, L"{" + kPsf + L"}DeviceBitsPerPixel"), L"0");
        EXPECT_EQ(PropertyText(*option, L"{" + kPsf + L"}DriverBitsPerPixel"), L"24");
        EXPECT_NE(PropertyText(*option, Psk(L"DisplayName")), L"<none>");
    }
    // Private quality options with the private prefix, constraint still a
    // keyword; names from the level and preset type.
    tree = CapabilitiesOf(p, L"PageOutputQuality");
    // The pointer has to be looked up again: assigning the new tree destroyed the elements that
    // the old one pointed to.
    feature = FeatureOf(tree, Psk(L"PageOutputQuality"));
    ASSERT_NE(feature, nullptr);
    // Two Property children, the selection type and the display name, come before the options, so
    // index 2 is the first Option. The assertion after it guards that count.
    const XmlElement& first = *feature->children[2];
    ASSERT_EQ(first.local, L"Option");
    // Here the raw text is compared, not the expanded name, because the prefix itself is under
    // test: the option is private and the constraint is not, so one element carries two prefixes.
    EXPECT_EQ(first.Attribute(L"", L"name")->value, L"vxns200:Level1");
    EXPECT_EQ(first.Attribute(L"", L"constrained")->value, L"psk:None");
    EXPECT_EQ(PropertyText(first, Psk(L"DisplayName")), L"Quality");
    // An option without a name carries no display name.
    const XmlElement& last = *feature->children.back();
    EXPECT_EQ(NameOf(last), Priv(L"Level4"));
    EXPECT_EQ(PropertyText(last, Psk(L"DisplayName")), L"<none>");
}

// Fewer options where the settings allow fewer.
TEST(FeatureKeywords, CapabilitiesFollowTheSettings) {
    // Each row changes one setting and names the list that must result. Set against the default
    // lists above, the four orientations come down to two and the three duplex choices to one. The
    // quality row goes the other way and gains AdvancedSetting, because settings that fit no
    // preset still need an option to stand for them.
    const struct {
        const char* label;
        const wchar_t* keyword;
        std::function<void(CData&)> adjust;
        std::vector<std::wstring> options;
    } cases[] = {
        {"orientations with duplex on", L"PageOrientation",
         [](CData& d) { d.SetDuplex(static_cast<short>(DMDUP_VERTICAL)); }, {Psk(L"Portrait"), Psk(L"Landscape")}},
        {"orientations at a feeder without rotation", L"PageOrientation",
         [](CData& d) { d.SetPaperSourceIndex(kRear, 0); }, {Psk(L"Portrait"), Psk(L"Landscape")}},
        {"duplex at a feeder without it", L"JobDuplexAllDocumentsContiguously",
         [](CData& d) { d.SetPaperSourceIndex(kManual, 0); }, {Psk(L"OneSided")}},
        {"collation at a collating feeder", L"JobCollateAllDocuments",
         [](CData& d) { d.SetPaperSourceIndex(kManual, 0); }, {Psk(L"Collated")}},
        {"borderless where there is no variant", L"PageBorderless",
         [](CData& d) { d.SetPaperSourceIndex(kRear, 0); }, {Psk(L"None")}},
        {"quality with settings of no preset", L"PageOutputQuality", [](CData& d) { d.SetColorCorrection(0); },
         {Priv(L"Level1"), Priv(L"Level2"), Priv(L"Level4"), Priv(L"AdvancedSetting")}},
        {"media at the borderless variant", L"PageMediaType", [](CData& d) { d.SetPaperSourceIndex(kAutoBorderless, 0); },
         {Psk(L"PhotographicGlossy")}},
    };
    for (const auto& c : cases) {
        // A new pair for each row starts again from the model's default settings, so one row's
        // feeder cannot narrow the list of the next.
        Pair p(kTicketModel, nullptr, c.adjust);
        const XmlTree tree = CapabilitiesOf(p, c.keyword);
        const XmlElement* feature = FeatureOf(tree, Psk(c.keyword));
        ASSERT_NE(feature, nullptr) << c.label;
        EXPECT_EQ(OptionNames(*feature), c.options) << c.label;
    }
}

// A ticket's Option becomes the settings, and the ticket written from
// them names it again.
TEST(FeatureKeywords, TicketOptionsBothWays) {
    // The field function reads the setting straight from the record and not through the keyword. A
    // mistake made alike in reading and in writing the ticket would cancel out in the round trip,
    // but not in this value.
    const struct {
        const char* label;
        const wchar_t* keyword;
        const wchar_t* option;
        const wchar_t* ns;
        std::function<int(CData&)> field;
        int value;
    } cases[] = {
        {"landscape", L"PageOrientation", L"Landscape", kPskUri, [](CData& d) { return int(d.GetOrientation()); }, 2},
        {"rotated portrait", L"PageOrientation", L"ReversePortrait", kPskUri,
         [](CData& d) { return d.TestOptionFlags(dmflags::option::kReversed) ? 1 : 0; }, 1},
        {"manual feed", L"PageInputBin", L"Manual", kPskUri, [](CData& d) { return int(d.GetDefaultSource()); }, 4},
        {"rear feeder", L"PageInputBin", L"RollPaper", kPrivateUri, [](CData& d) { return int(d.GetDefaultSource()); },
         256},
        {"photo paper", L"PageMediaType", L"PhotographicGlossy", kPskUri,
         [](CData& d) { return int(d.GetMediaType()); }, 273},
        {"monochrome", L"PageOutputColor", L"Monochrome", kPskUri, [](CData& d) { return int(d.GetColorModeWord()); }, 0},
        {"level 4", L"PageOutputQuality", L"Level4", kPrivateUri, [](CData& d) { return int(d.GetPrintModeId()); }, 10},
        {"two-sided", L"JobDuplexAllDocumentsContiguously", L"TwoSidedShortEdge", kPskUri,
         [](CData& d) { return int(d.GetDuplex()); }, DMDUP_HORIZONTAL},
        {"uncollated", L"JobCollateAllDocuments", L"Uncollated", kPskUri, [](CData& d) { return int(d.GetCollate()); },
         0},
        {"business graphics", L"PageICMRenderingIntent", L"BusinessGraphics", kPskUri,
         [](CData& d) { return int(d.GetICMIntent()); }, 1},
        {"borderless", L"PageBorderless", L"Borderless", kPskUri, [](CData& d) { return int(d.GetSourceTableIndex()); },
         kAutoBorderless},
    };
    for (const auto& c : cases) {
        // Turning the namespace into a wstring makes this a comparison of text. Comparing the two
        // pointers would depend on where the constants are stored.
        const std::wstring prefix = std::wstring(c.ns) == kPskUri ? L"psk:" : L"vxns200:";
        ComRef<IXMLDOMDocument2> ticket = Ticket(std::wstring(L"<psf:Feature name=\"psk:") + c.keyword +
                                                 L"\"><psf:Option name=\"" + prefix + c.option + L"\"/></psf:Feature>");
        Pair p(kTicketModel, ticket.get());
        std::unique_ptr<IKeywordRoot> keyword = p.Make(c.keyword);
        EXPECT_EQ(AsFeature(keyword)->ApplyTicket(), S_OK) << c.label;
        EXPECT_EQ(c.field(*p.data), c.value) << c.label;
        // Written over the same ticket, as the roads do.
        ASSERT_EQ(AsFeature(keyword)->WriteTicket(ticket.get()), S_OK) << c.label;
        EXPECT_TRUE(IsPrintSchema(ticket.get(), L"PrintTicket")) << c.label;
        const XmlTree tree = ParseXml(XmlText(ticket.get()));
        const XmlElement* feature = FeatureOf(tree, Psk(c.keyword));
        ASSERT_NE(feature, nullptr) << c.label;
        EXPECT_EQ(OptionNames(*feature), std::vector<std::wstring>{L"{" + std::wstring(c.ns) + L"}" + c.option})
            << c.label;
    }
}

// Borderless moves to the feeder's variant; the ticket written back
// still names the feeder, with borderless on.
TEST(FeatureKeywords, BorderlessKeepsTheBin) {
    ComRef<IXMLDOMDocument2> ticket = Ticket(
        L"<psf:Feature name=\"psk:PageInputBin\"><psf:Option name=\"psk:AutoSheetFeeder\"/></psf:Feature>"
        L"<psf:Feature name=\"psk:PageBorderless\"><psf:Option name=\"psk:Borderless\"/></psf:Feature>");
    // The settings start at the manual feeder, so the sheet feeder can only have come from
    // applying the ticket.
    Pair p(kTicketModel, ticket.get(), [](CData& d) { d.SetPaperSourceIndex(kManual, 0); });
    std::unique_ptr<IKeywordRoot> bin = p.Make(L"PageInputBin"), borderless = p.Make(L"PageBorderless");
    // The order matters: a borderless variant belongs to a feeder, so the bin has to be settled
    // first. Applied the other way round, borderless would be looked for at the manual feeder.
    ASSERT_EQ(AsFeature(bin)->ApplyTicket(), S_OK);
    ASSERT_EQ(AsFeature(borderless)->ApplyTicket(), S_OK);
    // 259 is the source number of the borderless variant, not of the sheet feeder the ticket
    // named. Writing must therefore lead back from the variant to its feeder, giving
    // AutoSheetFeeder for the bin and Borderless as a Feature of its own.
    EXPECT_EQ(p.data->GetDefaultSource(), 259);
    ASSERT_EQ(AsFeature(bin)->WriteTicket(ticket.get()), S_OK);
    ASSERT_EQ(AsFeature(borderless)->WriteTicket(ticket.get()), S_OK);
    const XmlTree tree = ParseXml(XmlText(ticket.get()));
    ASSERT_NE(FeatureOf(tree, Psk(L"PageInputBin")), nullptr);
    EXPECT_EQ(OptionNames(*FeatureOf(tree, Psk(L"PageInputBin"))), std::vector<std::wstring>{Psk(L"AutoSheetFeeder")});
    EXPECT_EQ(OptionNames(*FeatureOf(tree, Psk(L"PageBorderless"))), std::vector<std::wstring>{Psk(L"Borderless")});
}

// Options a handler refuses leave the settings as they were.
TEST(FeatureKeywords, RefusedOptionsChangeNothing) {
    // The rows cover names that do not belong to the Feature, levels no preset has, and options
    // that are valid in themselves but do not fit the model or its current feeder. The last row
    // lacks a prefix, so its name belongs to no namespace although the word itself is right.
    const struct {
        const char* label;
        const wchar_t* keyword;
        const wchar_t* option;
        std::function<void(CData&)> adjust;
    } cases[] = {
        {"an Option of another Feature", L"PageOrientation", L"psk:OneSided", {}},
        {"an unknown private Option", L"PageOutputQuality", L"vxns200:Level77", {}},
        {"a level above every preset", L"PageOutputQuality", L"vxns200:Level9", {}},
        {"a source the model does not have", L"PageInputBin", L"psk:Tractor", {}},
        {"a media the source does not feed", L"PageMediaType", L"psk:Plain",
         [](CData& d) {
             // The borderless variant feeds glossy photo paper and not plain paper. Media 273 is
             // set first, so that the settings are consistent before the ticket asks for plain
             // paper and a wrongly accepted option would show as a change.
             d.SetPaperSourceIndex(kAutoBorderless, 0);
             CVXInkMediaUtility(&d).SetMediaType(273, 1);
         }},
        {"borderless without a variant", L"PageBorderless", L"psk:Borderless",
         [](CData& d) { d.SetPaperSourceIndex(kRear, 0); }},
        {"an option name of no namespace", L"PageOrientation", L"Landscape", {}},
    };
    for (const auto& c : cases) {
        ComRef<IXMLDOMDocument2> ticket = Ticket(std::wstring(L"<psf:Feature name=\"psk:") + c.keyword +
                                                 L"\"><psf:Option name=\"" + c.option + L"\"/></psf:Feature>");
        Pair p(kTicketModel, ticket.get(), c.adjust);
        // The pointer leads to the live record, while before is a copy of it taken once adjust has
        // run. After the ticket is applied, the same pointer is read again, so the comparison
        // covers the whole DriverDevMode and not only the field the keyword deals with.
        const auto* bytes = reinterpret_cast<const BYTE*>(p.data->GetWholeDevMode());
        const std::vector<BYTE> before(bytes, bytes + sizeof(DriverDevMode));
        std::unique_ptr<IKeywordRoot> keyword = p.Make(c.keyword);
        // The return value is left out of the check on purpose of scope: what counts for each row
        // is that the record stays the same, whichever code the handler answers with.
        AsFeature(keyword)->ApplyTicket();
        EXPECT_TRUE(SameRecord(std::vector<BYTE>(bytes, bytes + sizeof(DriverDevMode)), before)) << c.label;
    }
}

}  // namespace
