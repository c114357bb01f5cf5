// The paper size keyword's document side over a stand-in handler that
// records what the ticket asked for, with the paper-size limits of the
// demo printer's settings.
#include <gtest/gtest.h>

#include <climits>
#include <tuple>

#include "KeywordQueries.h"
#include "printticket/MediaSizeKeyword.h"
#include "printticket/QueryUtilities.h"
#include "tests/common/SettingsSupport.h"

namespace {

using SizeSelection = std::tuple<int, int, int>;  // paper, width, length

// The real handler's names and paper sizes, with the options, the current
// paper and the selections the test sets and reads.
class FakeMediaSize : public CVXInkPageMediaSize {
public:
    // Hands over a copy of the test's list as it is at this call, so a test has to fill options
    // before the keyword builds; later changes stay unseen until the next build. m_bBuilt then
    // marks the list as built.
    HRESULT BuildOptions() override {
        StartOptions(nullptr, 0);
        m_displayName = L"Paper size";
        m_options = options;
        m_bBuilt = 1;
        return S_OK;
    }
    // Records the call instead of checking it. extra is read without a null check as two ints,
    // width then length in tenths of a millimetre, so the caller must pass both even when the
    // ticket gives no size; that case arrives as -1, -1.
    HRESULT SelectOption(int value, const void* extra) override {
        const int* size = static_cast<const int*>(extra);
        selected.emplace_back(value, size[0], size[1]);
        return S_OK;
    }
    // Reports the paper the test set, whatever was selected before. Applying and writing a ticket
    // can therefore be checked apart from each other.
    HRESULT CurrentOption(int* value) override {
        *value = current;
        return S_OK;
    }

    std::vector<SizedKeywordOption> options;
    // Paper 9 is the one the keyword writes as psk:ISOA4, so a test that leaves this alone works
    // with A4.
    int current = 9;
    std::vector<SizeSelection> selected;
};

class TestMediaSize : public CPageMediaSize {
public:
    // Swaps the handler made by the base constructor for the fake, which has to happen before the
    // first keyword call. The fake is bound to the same m_pVendor, and m_pKeywordHandler owns it
    // from the reset on. If the base did not initialise there is nothing to swap and fake stays
    // null.
    explicit TestMediaSize(PtHandlerPair* pair) : CPageMediaSize(pair) {
        if (!IsInitialised()) return;
        fake = new FakeMediaSize;
        fake->Init(m_pVendor);
        m_pKeywordHandler.reset(fake);
    }
    // A borrowed pointer, valid only as long as the keyword that owns the fake. The null is set
    // before the constructor's body runs, so it does not undo the assignment there.
    FakeMediaSize* fake = nullptr;
};

// The text goes in as it stands while the type still says integer. That lets a case pass words
// such as "wide" or numbers too large for an int.
std::wstring Value(const std::wstring& number) {
    return L"<psf:Value xsi:type=\"xsd:integer\">" + number + L"</psf:Value>";
}
std::wstring ScoredProperty(const wchar_t* property, const std::wstring& inside) {
    return std::wstring(L"<psf:ScoredProperty name=\"psk:") + property + L"\">" + inside + L"</psf:ScoredProperty>";
}
// Stands where a value would, and names the ParameterInit that carries the number elsewhere in the
// ticket.
std::wstring Ref(const wchar_t* parameter) {
    return std::wstring(L"<psf:ParameterRef name=\"psk:") + parameter + L"\"/>";
}
std::wstring ParamInit(const wchar_t* parameter, const std::wstring& inside) {
    return std::wstring(L"<psf:ParameterInit name=\"psk:") + parameter + L"\">" + inside + L"</psf:ParameterInit>";
}
// The option name must bring its own prefix, as in psk:ISOA4, while the property and parameter
// helpers above add psk: themselves.
std::wstring Media(const std::wstring& option, const std::wstring& inside) {
    return L"<psf:Feature name=\"psk:PageMediaSize\"><psf:Option name=\"" + option + L"\">" + inside +
           L"</psf:Option></psf:Feature>";
}
// Width and height are in microns, the unit of the ticket; the handler is expected to receive them
// divided by 100.
std::wstring Sized(const std::wstring& option, const std::wstring& width, const std::wstring& height) {
    return Media(option, ScoredProperty(L"MediaSizeWidth", Value(width)) + ScoredProperty(L"MediaSizeHeight", Value(height)));
}
// References and values are kept apart so that a case can leave out either half, or join the
// references to a standard paper.
const std::wstring kCustomRefs = ScoredProperty(L"MediaSizeWidth", Ref(kMediaSizeWidthParameter)) +
                                 ScoredProperty(L"MediaSizeHeight", Ref(kMediaSizeHeightParameter));
// 100000 by 150000 microns is 100 by 150 mm, which the fake records as 1000 by 1500.
const std::wstring kCustomInits =
    ParamInit(kMediaSizeWidthParameter, Value(L"100000")) + ParamInit(kMediaSizeHeightParameter, Value(L"150000"));

// Checks both the result code and the exact list of selections, so a refused ticket must not reach
// the handler at all. Sizes are cut to tenths of a millimetre, not rounded: 279499 microns give
// 2794, and 99 give 0. A too large number is first held at INT_MAX and then divided by 100. The
// keyword sets no lower limit here, so 0 and -5 go through as they are.
TEST(MediaSizeKeyword, ApplyTicket) {
    const struct {
        const char* label;
        std::wstring body;
        HRESULT result;
        std::vector<SizeSelection> selected;
    } cases[] = {
        {"A4 with its size", Sized(L"psk:ISOA4", L"210000", L"297000"), S_OK, {{9, 2100, 2970}}},
        {"microns truncate", Sized(L"psk:NorthAmericaLetter", L"215900", L"279499"), S_OK, {{1, 2159, 2794}}},
        {"under a tenth is 0", Sized(L"psk:ISOA4", L"99", L"297000"), S_OK, {{9, 0, 2970}}},
        {"0 and negative pass", Sized(L"psk:ISOA4", L"0", L"-5"), S_OK, {{9, 0, -5}}},
        {"not a number is 0", Sized(L"psk:ISOA4", L"wide", L"297000"), S_OK, {{9, 0, 2970}}},
        {"huge is clamped to the integer range", Sized(L"psk:ISOA4", L"99999999999", L"297000"), S_OK,
         {{9, INT_MAX / 100, 2970}}},
        {"a name alone selects at the paper's size", Media(L"psk:ISOA4", L""), S_OK, {{9, -1, -1}}},
        {"height without width", Media(L"psk:ISOA4", ScoredProperty(L"MediaSizeHeight", Value(L"297000"))), S_FALSE, {}},
        {"width without height", Media(L"psk:ISOA4", ScoredProperty(L"MediaSizeWidth", Value(L"210000"))), E_FAIL, {}},
        {"custom through its parameters", Media(L"psk:CustomMediaSize", kCustomRefs) + kCustomInits, S_OK,
         {{256, 1000, 1500}}},
        {"custom with plain values", Sized(L"psk:CustomMediaSize", L"120000", L"130000") + kCustomInits, S_OK,
         {{256, 1200, 1300}}},
        {"custom reference without its value", Media(L"psk:CustomMediaSize", kCustomRefs), E_FAIL, {}},
        {"custom values without references",
         Media(L"psk:CustomMediaSize", ScoredProperty(L"MediaSizeWidth", L"") + ScoredProperty(L"MediaSizeHeight", L"")) +
             kCustomInits,
         E_FAIL, {}},
        {"custom parameter without a Value",
         Media(L"psk:CustomMediaSize", kCustomRefs) + ParamInit(kMediaSizeWidthParameter, L"") +
             ParamInit(kMediaSizeHeightParameter, Value(L"150000")),
         S_OK, {{256, 0, 1500}}},
        {"references on a standard paper", Media(L"psk:ISOA4", kCustomRefs) + kCustomInits, E_FAIL, {}},
        {"unknown paper", Sized(L"psk:NoSuchPaper", L"841000", L"1189000"), E_FAIL, {}},
        {"no paper size", L"", S_FALSE, {}},
    };
    for (const auto& c : cases) {
        // Each case gets its own ticket, pair and keyword, so no recorded selection carries over.
        // The ticket is declared first and therefore released last, after the objects that work on
        // it.
        ComRef<IXMLDOMDocument2> ticket = Ticket(c.body);
        DemoPair demo(ticket.get());
        TestMediaSize keyword(&demo.pair);
        ASSERT_TRUE(keyword.fake) << c.label;
        EXPECT_EQ(keyword.ApplyTicket(), c.result) << c.label;
        // Comparing the whole vector also shows that the option was selected once and not
        // repeated.
        EXPECT_EQ(keyword.fake->selected, c.selected) << c.label;
    }
}

// first and second hold width and length in tenths of a millimetre, which the keyword writes as
// microns: 2100 becomes 210000.
SizedKeywordOption Paper(int value, const wchar_t* name, int width, int length) {
    SizedKeywordOption option;
    option.value = value;
    option.displayName = name;
    option.first = width;
    option.second = length;
    return option;
}

// Paper 4242 has no option name in the print schema, so it must drop out of the capabilities. With
// the custom paper the list has three entries, but only two options are expected.
std::vector<SizedKeywordOption> TwoPapers(bool custom) {
    std::vector<SizedKeywordOption> options = {Paper(9, L"A4", 2100, 2970), Paper(4242, L"no option name", 1, 1)};
    if (custom) options.push_back(Paper(256, L"", 0, 0));
    return options;
}

TEST(MediaSizeKeyword, CapabilitiesCarrySizesAndCustomParameters) {
    DemoPair demo;
    CData* settings = demo.settings();
    ASSERT_TRUE(settings);
    // Unit 1 is tenths of a millimetre, so the pair below means 100 by 150 mm. It comes back as
    // the parameter defaults 100000 and 150000 microns.
    settings->SetUnits(1);
    const int current[2] = {1000, 1500};
    settings->SetFreeSize(current);
    ComRef<IXMLDOMDocument2> document = demo.Capabilities();
    TestMediaSize keyword(&demo.pair);
    // The list has to be in place before WriteCapabilities, which reads it through the fake's
    // BuildOptions.
    keyword.fake->options = TwoPapers(true);
    // The call wants the address of a document pointer, so it gets a plain copy while the ComRef
    // keeps its reference. The test then reads the result from the same document.
    IXMLDOMDocument2* raw = document.get();
    ASSERT_EQ(keyword.WriteCapabilities(&raw), S_OK);
    EXPECT_TRUE(IsPrintSchema(document.get(), L"PrintCapabilities"));
    XmlTree tree = ParseXml(XmlText(document.get()));
    ASSERT_TRUE(tree.ok());
    // The names are compared in order: the feature comes first, then the definitions of width and
    // height.
    EXPECT_EQ(RootNames(tree), (std::vector<std::wstring>{Psk(L"PageMediaSize"), Psk(kMediaSizeWidthParameter),
                                                           Psk(kMediaSizeHeightParameter)}));
    const XmlElement& feature = *tree.root->children[0];
    ASSERT_EQ(Children(feature, L"Option").size(), 2u);
    const XmlElement* a4 = Child(feature, L"Option", Psk(L"ISOA4"));
    ASSERT_TRUE(a4);
    EXPECT_EQ(ValueOf(Child(*a4, L"ScoredProperty", Psk(L"MediaSizeWidth"))), L"210000");
    EXPECT_EQ(ValueOf(Child(*a4, L"ScoredProperty", Psk(L"MediaSizeHeight"))), L"297000");
    // The properties follow the option's display name.
    EXPECT_EQ(a4->children[0]->local, L"Property");
    const XmlElement* custom = Child(feature, L"Option", Psk(L"CustomMediaSize"));
    ASSERT_TRUE(custom);
    const XmlElement* width = Child(*custom, L"ScoredProperty", Psk(L"MediaSizeWidth"));
    ASSERT_TRUE(width);
    // The custom paper has no fixed size, so its property holds a reference to the parameter where
    // A4 holds a number. The name must match the ParameterDef checked below, or the reference
    // would lead nowhere.
    ASSERT_EQ(Children(*width, L"ParameterRef").size(), 1u);
    EXPECT_EQ(NameOf(*Children(*width, L"ParameterRef")[0]), Psk(kMediaSizeWidthParameter));
    // Range of the demo's auto sheet feeder, default the current custom size;
    // every property in its order.
    const struct {
        const wchar_t* parameter;
        const wchar_t* minimum;
        const wchar_t* maximum;
        const wchar_t* defaultValue;
    } definitions[] = {
        {kMediaSizeWidthParameter, L"89000", L"215900", L"100000"},
        {kMediaSizeHeightParameter, L"127000", L"1117600", L"150000"},
    };
    for (const auto& d : definitions) {
        const XmlElement* definition = Child(*tree.root, L"ParameterDef", Psk(d.parameter));
        ASSERT_TRUE(definition);
        const std::wstring qname = Xsd(L"QName"), integer = Xsd(L"integer"), text = Xsd(L"string");
        const std::vector<PropertyValue> expected = {
            {Psf(L"DataType"), qname, integer},     {Psf(L"UnitType"), text, L"microns"},
            {Psf(L"Multiple"), integer, L"1"},      {Psf(L"MaxValue"), integer, d.maximum},
            {Psf(L"MinValue"), integer, d.minimum}, {Psf(L"DefaultValue"), integer, d.defaultValue},
            {Psf(L"Mandatory"), qname, Psk(L"Conditional")},
        };
        EXPECT_EQ(PropertiesOf(*definition), expected);
    }

    // Without the custom option no parameter is defined.
    DemoPair plain;
    ComRef<IXMLDOMDocument2> second = plain.Capabilities();
    TestMediaSize builtInOnly(&plain.pair);
    // The same two papers without 256, on a pair and document of their own, so nothing from the
    // first half can be left in the result.
    builtInOnly.fake->options = TwoPapers(false);
    raw = second.get();
    ASSERT_EQ(builtInOnly.WriteCapabilities(&raw), S_OK);
    EXPECT_EQ(RootNames(ParseXml(XmlText(second.get()))), std::vector<std::wstring>{Psk(L"PageMediaSize")});
}

TEST(MediaSizeKeyword, TicketCustomSizeThenBuiltIn) {
    ComRef<IXMLDOMDocument2> ticket = Ticket(L"");
    DemoPair demo(ticket.get());
    CData* settings = demo.settings();
    ASSERT_TRUE(settings);
    settings->SetUnits(1);
    const int current[2] = {1234, 2345};
    settings->SetFreeSize(current);
    TestMediaSize keyword(&demo.pair);
    // With paper 256 current, the size comes from the settings' free size: 1234 and 2345 tenths of
    // a millimetre are written as 123400 and 234500 microns.
    keyword.fake->current = 256;
    ASSERT_EQ(keyword.WriteTicket(ticket.get()), S_OK);
    EXPECT_TRUE(IsPrintSchema(ticket.get(), L"PrintTicket"));
    XmlTree tree = ParseXml(XmlText(ticket.get()));
    EXPECT_EQ(RootNames(tree), (std::vector<std::wstring>{Psk(L"PageMediaSize"), Psk(kMediaSizeWidthParameter),
                                                           Psk(kMediaSizeHeightParameter)}));
    EXPECT_EQ(ValueOf(Child(*tree.root, L"ParameterInit", Psk(kMediaSizeWidthParameter))), L"123400");
    EXPECT_EQ(ValueOf(Child(*tree.root, L"ParameterInit", Psk(kMediaSizeHeightParameter))), L"234500");
    // Written again: one pair of values, never two.
    ASSERT_EQ(keyword.WriteTicket(ticket.get()), S_OK);
    // The feature and its two ParameterInit elements make three. A second write that appended
    // instead of replacing would give more.
    EXPECT_EQ(ParseXml(XmlText(ticket.get())).root->children.size(), 3u);

    // A built-in paper takes the custom values of the earlier ticket away.
    keyword.fake->current = 9;
    // Taking the two values away counts as a change and gives S_OK. The repeat below gives
    // S_FALSE, which is still a success code, so callers must not read it as a failure.
    EXPECT_EQ(keyword.WriteTicket(ticket.get()), S_OK);
    tree = ParseXml(XmlText(ticket.get()));
    EXPECT_EQ(RootNames(tree), std::vector<std::wstring>{Psk(L"PageMediaSize")});
    const XmlElement* a4 = Child(*tree.root->children[0], L"Option", Psk(L"ISOA4"));
    ASSERT_TRUE(a4);
    EXPECT_EQ(ValueOf(Child(*a4, L"ScoredProperty", Psk(L"MediaSizeHeight"))), L"297000");
    EXPECT_TRUE(IsPrintSchema(ticket.get(), L"PrintTicket"));
    // Nothing left to take away.
    EXPECT_EQ(keyword.WriteTicket(ticket.get()), S_FALSE);
    // A paper without an option name leaves the ticket as it was.
    keyword.fake->current = 4242;
    const std::wstring before = MeaningOf(XmlText(ticket.get()));
    EXPECT_EQ(keyword.WriteTicket(ticket.get()), E_FAIL);
    EXPECT_EQ(MeaningOf(XmlText(ticket.get())), before);
}

TEST(MediaSizeKeyword, ValidateRewritesFromTheSettings) {
    // The ticket asks for the custom paper with both parameters, so the rewrite has an option to
    // replace and two root elements to remove.
    ComRef<IXMLDOMDocument2> ticket = Ticket(Media(L"psk:CustomMediaSize", kCustomRefs) + kCustomInits);
    // The pair is made without a ticket; the one to validate comes in only as the argument of
    // ValidateTicket.
    DemoPair demo;
    TestMediaSize keyword(&demo.pair);
    keyword.fake->current = 11;  // the fake keeps its paper: what was applied is not what is written
    ASSERT_EQ(keyword.ValidateTicket(ticket.get()), S_OK);
    // First half of the call: the ticket was applied to the handler, with 100000 by 150000 microns
    // arriving as 1000 by 1500.
    EXPECT_EQ(keyword.fake->selected, (std::vector<SizeSelection>{{256, 1000, 1500}}));
    XmlTree tree = ParseXml(XmlText(ticket.get()));
    // Second half: the ticket is written again from the current paper 11, which is ISOA5. As that
    // is a built-in paper, the custom values are gone too.
    EXPECT_EQ(RootNames(tree), std::vector<std::wstring>{Psk(L"PageMediaSize")});
    EXPECT_TRUE(Child(*tree.root->children[0], L"Option", Psk(L"ISOA5")));
    EXPECT_EQ(keyword.ValidateTicket(nullptr), E_INVALIDARG);
}

// A pair without handlers leaves the keyword uninitialised. Each call must then return E_FAIL even
// for a well-formed ticket, which is why the ticket here is one that the first test applies with
// success.
TEST(MediaSizeKeyword, RefusesWithoutItsHandler) {
    PtHandlerPair empty;
    CPageMediaSize unbound(&empty);
    ComRef<IXMLDOMDocument2> ticket = Ticket(Sized(L"psk:ISOA4", L"210000", L"297000"));
    IXMLDOMDocument2* raw = ticket.get();
    EXPECT_FALSE(unbound.IsInitialised());
    EXPECT_EQ(unbound.ApplyTicket(), E_FAIL);
    EXPECT_EQ(unbound.WriteTicket(ticket.get()), E_FAIL);
    // The null argument is reported ahead of the missing handler: E_INVALIDARG, not E_FAIL. The
    // order of the two checks is part of what callers see.
    EXPECT_EQ(unbound.WriteTicket(nullptr), E_INVALIDARG);
    EXPECT_EQ(unbound.WriteCapabilities(&raw), E_FAIL);
    EXPECT_EQ(unbound.WriteCapabilities(nullptr), E_INVALIDARG);
    EXPECT_EQ(unbound.ValidateTicket(ticket.get()), E_FAIL);
}

}  // namespace
