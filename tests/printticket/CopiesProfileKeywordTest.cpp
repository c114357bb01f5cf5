// The destination profile, copies and imageable size keywords' document
// sides over stand-in handlers that record what a ticket asked for.
#include <gtest/gtest.h>

#include <string>

#include "KeywordQueries.h"
#include "printticket/CopiesKeywords.h"
#include "printticket/ProfileKeyword.h"

namespace {

using Selection = std::pair<int, std::wstring>;

// The real handler's options, with the selections recorded.
class FakeProfile : public CVXInkPageDestinationColorProfile {
public:
    // Succeeds whatever it is given, so any other result from ApplyTicket is the keyword's own
    // decision.
    HRESULT SelectOption(int value, const void* extra) override {
        // The extra pointer is read as a zero-terminated wide string. Null is recorded as "<null>"
        // to keep it apart from a pointer to an empty string, which the driver configuration case
        // expects.
        selected.emplace_back(value, extra != nullptr ? static_cast<const wchar_t*>(extra) : L"<null>");
        return S_OK;
    }
    HRESULT CurrentOption(int* value) override {
        *value = current;
        return S_OK;
    }

    // Read by CurrentOption, so a test sets here which Option the keyword writes: 0 gives
    // DriverConfiguration and 1 gives Application.
    int current = 0;
    // Keeps every call in order, so an empty list proves that nothing was selected.
    std::vector<Selection> selected;
};

class TestProfile : public CPageDestinationColorProfile {
public:
    // The base class is constructed first with its own handler, and the body then swaps in the
    // recording one.
    explicit TestProfile(PtHandlerPair* pair) : CPageDestinationColorProfile(pair) {
        // If the base could not initialise, fake stays null, and the tests that assert on it stop
        // there.
        if (!IsInitialised()) return;
        fake = new FakeProfile;
        // The fake inherits the real handler's options, so it needs the same vendor object as the
        // handler it replaces.
        fake->Init(m_pVendor);
        // From here the keyword owns the handler. The member fake only points at it and is valid
        // as long as the keyword lives.
        m_pKeywordHandler.reset(fake);
    }
    // The null is set before the constructor's body runs, so it does not undo the assignment made
    // there.
    FakeProfile* fake = nullptr;
};

// The option is passed with its prefix, so a case can also name one the keyword does not know,
// such as psk:Printer. The inner markup goes inside the Option, not beside it.
std::wstring Profile(const wchar_t* option, const std::wstring& inside = L"") {
    return std::wstring(L"<psf:Feature name=\"psk:PageDestinationColorProfile\"><psf:Option name=\"") + option +
           L"\">" + inside + L"</psf:Option></psf:Feature>";
}
// This is only the reference. The path itself sits in a ParameterInit under the root, so a
// complete application choice needs this and ProfileInit together.
const std::wstring kProfileRef =
    L"<psf:ScoredProperty name=\"psk:DestinationColorProfileURI\"><psf:ParameterRef "
    L"name=\"psk:PageDestinationColorProfileURI\"/></psf:ScoredProperty>";
std::wstring ProfileInit(const std::wstring& inside) {
    return L"<psf:ParameterInit name=\"psk:PageDestinationColorProfileURI\">" + inside + L"</psf:ParameterInit>";
}
std::wstring Text(const std::wstring& text) {
    return L"<psf:Value xsi:type=\"xsd:string\">" + text + L"</psf:Value>";
}

// Three outcomes are kept apart. S_OK comes with exactly one selection. S_FALSE means that the
// ticket asks for nothing usable, for example no Feature or no reference to a parameter. E_FAIL
// marks an unknown option or a reference whose parameter is missing. In the last two nothing may
// reach the handler.
TEST(ProfileKeyword, ApplyTicket) {
    // The escaped blank is there on purpose: %20 and the file scheme must reach the handler as
    // written, neither decoded nor turned into a path.
    const std::wstring path = L"file:///C:/Colour/Proof%20Paper.icc";
    const struct {
        const char* label;
        std::wstring body;
        HRESULT result;
        std::vector<Selection> selected;
    } cases[] = {
        {"application profile passed unchanged", Profile(L"psk:Application", kProfileRef) + ProfileInit(Text(path)),
         S_OK, {{1, path}}},
        {"any value type", Profile(L"psk:Application", kProfileRef) +
                               ProfileInit(L"<psf:Value xsi:type=\"xsd:integer\">7</psf:Value>"),
         S_OK, {{1, L"7"}}},
        {"parameter without a Value", Profile(L"psk:Application", kProfileRef) + ProfileInit(L""), S_OK,
         {{1, L""}}},
        {"application without the property", Profile(L"psk:Application") + ProfileInit(Text(path)), S_FALSE, {}},
        {"reference without its parameter", Profile(L"psk:Application", kProfileRef), E_FAIL, {}},
        {"driver configuration ignores parameters",
         Profile(L"psk:DriverConfiguration", kProfileRef) + ProfileInit(Text(path)), S_OK, {{0, L""}}},
        {"unknown option", Profile(L"psk:Printer"), E_FAIL, {}},
        {"no feature", L"", S_FALSE, {}},
        {"no named option", L"<psf:Feature name=\"psk:PageDestinationColorProfile\"><psf:Option/></psf:Feature>",
         S_FALSE, {}},
    };
    for (const auto& c : cases) {
        ComRef<IXMLDOMDocument2> ticket = Ticket(c.body);
        // ApplyTicket takes no argument, so the ticket has to be handed over through the pair.
        DemoPair demo(ticket.get());
        TestProfile keyword(&demo.pair);
        ASSERT_TRUE(keyword.fake) << c.label;
        EXPECT_EQ(keyword.ApplyTicket(), c.result) << c.label;
        // Compares the number of calls as well as their content, so a second selection fails even
        // if it repeats the first.
        EXPECT_EQ(keyword.fake->selected, c.selected) << c.label;
    }
}

TEST(ProfileKeyword, Capabilities) {
    DemoPair demo;
    ComRef<IXMLDOMDocument2> document = demo.Capabilities();
    TestProfile keyword(&demo.pair);
    IXMLDOMDocument2* raw = document.get();
    ASSERT_EQ(keyword.WriteCapabilities(&raw), S_OK);
    EXPECT_TRUE(IsPrintSchema(document.get(), L"PrintCapabilities"));
    XmlTree tree = ParseXml(XmlText(document.get()));
    EXPECT_EQ(RootNames(tree), (std::vector<std::wstring>{Psk(L"PageDestinationColorProfile"),
                                                           Psk(L"PageDestinationColorProfileURI")}));
    const XmlElement& feature = *tree.root->children[0];
    const XmlElement* driver = Child(feature, L"Option", Psk(L"DriverConfiguration"));
    const XmlElement* application = Child(feature, L"Option", Psk(L"Application"));
    ASSERT_TRUE(driver && application);
    // Only the Application Option refers to the parameter. The driver's own configuration needs no
    // path.
    EXPECT_TRUE(Children(*driver, L"ScoredProperty").empty());
    const XmlElement* scored = Child(*application, L"ScoredProperty", Psk(L"DestinationColorProfileURI"));
    ASSERT_TRUE(scored);
    // The at call throws when there is no ParameterRef, which GoogleTest reports as a failure,
    // where plain indexing would be undefined.
    EXPECT_EQ(NameOf(*Children(*scored, L"ParameterRef").at(0)), Psk(L"PageDestinationColorProfileURI"));
    const XmlElement* definition = tree.root->children[1].get();
    EXPECT_EQ(ValueOf(Child(*definition, L"Property", Psf(L"DefaultValue"))), L"");
    EXPECT_EQ(ValueOf(Child(*definition, L"Property", Psf(L"MinLength"))), L"0");
    EXPECT_EQ(ValueOf(Child(*definition, L"Property", Psf(L"MaxLength"))), L"260");
}

// Covers writing and validating. A written ticket gets the Feature with a bare Option and no path,
// while validation leaves an existing choice alone and adds one only where there is none.
TEST(ProfileKeyword, TicketsCarryTheChoiceOnly) {
    ComRef<IXMLDOMDocument2> ticket = Ticket(L"");
    DemoPair demo(ticket.get());
    TestProfile keyword(&demo.pair);
    // Differs from the fake's initial 0, so the Application Option found below must come from
    // CurrentOption.
    keyword.fake->current = 1;
    ASSERT_EQ(keyword.WriteTicket(ticket.get()), S_OK);
    XmlTree tree = ParseXml(XmlText(ticket.get()));
    // The list has one entry, so it also shows that no ParameterInit was written beside the
    // Feature.
    ASSERT_EQ(RootNames(tree), std::vector<std::wstring>{Psk(L"PageDestinationColorProfile")});
    const XmlElement* option = Child(*tree.root->children[0], L"Option", Psk(L"Application"));
    ASSERT_TRUE(option);
    EXPECT_TRUE(option->children.empty());

    // A ticket that chose keeps its choice, even one unknown here; one that
    // did not gains the current one.
    const struct {
        const char* label;
        std::wstring body;
        std::wstring option;
    } cases[] = {
        {"unknown choice kept", Profile(L"psk:Printer"), Psk(L"Printer")},
        {"application kept with its text", Profile(L"psk:Application", kProfileRef) + ProfileInit(Text(L"a.icc")),
         Psk(L"Application")},
        {"missing added", L"", Psk(L"DriverConfiguration")},
    };
    for (const auto& c : cases) {
        ComRef<IXMLDOMDocument2> validated = Ticket(c.body);
        // Taken before validation, because ValidateTicket changes the document in place.
        const std::wstring before = MeaningOf(XmlText(validated.get()));
        // This pair holds no ticket. Validation works on the document passed to it.
        DemoPair other;
        TestProfile validator(&other.pair);
        EXPECT_EQ(validator.ValidateTicket(validated.get()), S_OK) << c.label;
        // Unlike the copies keyword further down, validating here must not select anything in the
        // handler.
        EXPECT_TRUE(validator.fake->selected.empty()) << c.label;
        XmlTree after = ParseXml(XmlText(validated.get()));
        const XmlElement* feature = Child(*after.root, L"Feature", Psk(L"PageDestinationColorProfile"));
        ASSERT_TRUE(feature) << c.label;
        // For psk:Printer this shows the difference between the two paths: ApplyTicket fails on
        // that option, while validation succeeds and keeps it.
        EXPECT_EQ(NameOf(*Children(*feature, L"Option").at(0)), c.option) << c.label;
        // An empty ticket gains a Feature, so its meaning has to change and only the other cases
        // can be compared.
        if (!c.body.empty()) {
            EXPECT_EQ(MeaningOf(XmlText(validated.get())), before) << c.label;
        }
    }
}

// ------------------------------------------------------------ copies

class FakeCopies : public IOemKeywordHandler, public ICopiesValues {
public:
    HRESULT BuildOptions() override { return S_OK; }
    // Records the number and leaves current alone, so a test can tell the copies asked for from
    // the copies the settings report.
    HRESULT SelectOption(int value, const void*) override {
        selected.push_back(value);
        return S_OK;
    }
    HRESULT CurrentOption(int* value) override {
        *value = current;
        return S_OK;
    }
    HRESULT ValueToOption(int, QName*) override { return S_OK; }
    HRESULT OptionToValue(const QName*, int*) override { return S_OK; }
    // The fields are filled by position: display name, maximum, minimum, default. The maximum
    // comes before the minimum, and swapping them would still compile.
    HRESULT GetCopiesValues(CopiesValues* out) override {
        *out = {displayName, maximum, minimum, defaultCopies};
        return S_OK;
    }

    int current = 1;
    std::wstring displayName = L"Copies";
    int maximum = 9999, minimum = 1, defaultCopies = 1;
    std::vector<int> selected;
};

class TestCopies : public CJobCopiesAllDocuments {
public:
    // NoHandler builds the base without a handler of its own, and the fake then takes the empty
    // place.
    explicit TestCopies(PtHandlerPair* pair) : CJobCopiesAllDocuments(pair, NoHandler{}) {
        // The assignment inside the call keeps a plain pointer for the tests while ownership
        // passes to the keyword.
        if (IsInitialised()) m_pKeywordHandler.reset(fake = new FakeCopies);
    }
    FakeCopies* fake = nullptr;
};

// Copies are a parameter directly under the root and not a Feature with Options, so there is no
// reference to resolve as there is for the profile.
std::wstring CopiesInit(const std::wstring& inside) {
    return L"<psf:ParameterInit name=\"psk:JobCopiesAllDocuments\">" + inside + L"</psf:ParameterInit>";
}
// Takes text and not a number, so that cases can hold "many" as well as digits.
std::wstring Integer(const std::wstring& number) {
    return L"<psf:Value xsi:type=\"xsd:integer\">" + number + L"</psf:Value>";
}

// Values below one are raised to one, so 0 and -3 both select 1, and so does text that is no
// number. There is no upper limit at this stage: 20000 is passed on although the fake's maximum is
// 9999. The declared type counts too, so a 5 typed as a string fails, whereas the profile keyword
// accepts any type.
TEST(CopiesKeyword, ApplyTicket) {
    const struct {
        const char* label;
        std::wstring body;
        HRESULT result;
        std::vector<int> selected;
    } cases[] = {
        {"five", CopiesInit(Integer(L"5")), S_OK, {5}},
        {"zero is one", CopiesInit(Integer(L"0")), S_OK, {1}},
        {"negative is one", CopiesInit(Integer(L"-3")), S_OK, {1}},
        {"above the maximum passed on", CopiesInit(Integer(L"20000")), S_OK, {20000}},
        {"not a number is one", CopiesInit(Integer(L"many")), S_OK, {1}},
        {"no Value", CopiesInit(L""), S_FALSE, {}},
        {"not an integer", CopiesInit(L"<psf:Value xsi:type=\"xsd:string\">5</psf:Value>"), E_FAIL, {}},
        {"no parameter", L"", S_FALSE, {}},
    };
    for (const auto& c : cases) {
        ComRef<IXMLDOMDocument2> ticket = Ticket(c.body);
        DemoPair demo(ticket.get());
        TestCopies keyword(&demo.pair);
        ASSERT_TRUE(keyword.fake) << c.label;
        EXPECT_EQ(keyword.ApplyTicket(), c.result) << c.label;
        EXPECT_EQ(keyword.fake->selected, c.selected) << c.label;
    }
}

// The handler's maximum, minimum and default (in that order) made
// distinct, so that each lands in its own property.
TEST(CopiesKeyword, CapabilitiesDefinition) {
    // Runs once with a display name and once with an empty one, since that property is written
    // only when there is text for it.
    for (const wchar_t* name : {L"Copies", L""}) {
        DemoPair demo;
        ComRef<IXMLDOMDocument2> document = demo.Capabilities();
        TestCopies keyword(&demo.pair);
        keyword.fake->displayName = name;
        // With these changes the numbers are 9999, 2 and 5, so an exchange of any two would show.
        // The fake's own defaults have 1 for both minimum and default.
        keyword.fake->minimum = 2;
        keyword.fake->defaultCopies = 5;
        IXMLDOMDocument2* raw = document.get();
        ASSERT_EQ(keyword.WriteCapabilities(&raw), S_OK);
        EXPECT_TRUE(IsPrintSchema(document.get(), L"PrintCapabilities"));
        XmlTree tree = ParseXml(XmlText(document.get()));
        const XmlElement* definition = Child(*tree.root, L"ParameterDef", Psk(L"JobCopiesAllDocuments"));
        ASSERT_TRUE(definition);
        // Names are collected first to check the order in which the properties are written. Their
        // types and values follow separately.
        std::vector<std::wstring> properties;
        for (const XmlElement* p : Children(*definition, L"Property")) properties.push_back(NameOf(*p));
        std::vector<std::wstring> expected = {Psf(L"DataType"), Psf(L"UnitType"),     Psf(L"Multiple"),
                                              Psf(L"MaxValue"), Psf(L"MinValue"),     Psf(L"DefaultValue"),
                                              Psf(L"Mandatory")};
        // The display name comes last, and only when there is one.
        if (*name != 0) expected.push_back(Psk(L"DisplayName"));
        EXPECT_EQ(properties, expected);
        std::vector<PropertyValue> values = PropertiesOf(*definition);
        // Drops the display name, which the order check above expects at the end, so that one
        // table serves both runs.
        if (*name != 0) values.pop_back();
        // The name integer does double duty below: it is the type of the numeric properties and
        // also the value of DataType, a QName that is compared in expanded form.
        const std::wstring qname = Xsd(L"QName"), integer = Xsd(L"integer"), text = Xsd(L"string");
        EXPECT_EQ(values, (std::vector<PropertyValue>{
                              {Psf(L"DataType"), qname, integer},  {Psf(L"UnitType"), text, L"copies"},
                              {Psf(L"Multiple"), integer, L"1"},   {Psf(L"MaxValue"), integer, L"9999"},
                              {Psf(L"MinValue"), integer, L"2"},   {Psf(L"DefaultValue"), integer, L"5"},
                              {Psf(L"Mandatory"), qname, Psk(L"Unconditional")},
                          }));
    }
}

TEST(CopiesKeyword, TicketHoldsOneParameter) {
    // The ticket already asks for 2 copies, so the write has to replace that parameter and not add
    // a second one.
    ComRef<IXMLDOMDocument2> ticket = Ticket(L"<psf:Feature name=\"psk:PageOrientation\"><psf:Option "
                                             L"name=\"psk:Portrait\"/></psf:Feature>" +
                                             CopiesInit(Integer(L"2")));
    DemoPair demo(ticket.get());
    TestCopies keyword(&demo.pair);
    // Neither the 2 in the ticket nor the fake's initial 1, so the 7 read back can only come from
    // the handler.
    keyword.fake->current = 7;
    ASSERT_EQ(keyword.WriteTicket(ticket.get()), S_OK);
    XmlTree tree = ParseXml(XmlText(ticket.get()));
    // The unrelated orientation Feature stays, and there is still a single copies parameter after
    // it.
    EXPECT_EQ(RootNames(tree), (std::vector<std::wstring>{Psk(L"PageOrientation"), Psk(L"JobCopiesAllDocuments")}));
    EXPECT_EQ(ValueOf(tree.root->children[1].get()), L"7");
    EXPECT_TRUE(IsPrintSchema(ticket.get(), L"PrintTicket"));
    // Validation applies, then writes what the settings kept.
    ComRef<IXMLDOMDocument2> validated = Ticket(CopiesInit(Integer(L"0")));
    DemoPair other;
    TestCopies validator(&other.pair);
    // The ticket's 0 is applied as 1, but the fake goes on reporting 3. Finding 3 in the ticket
    // afterwards proves that validation writes what the handler reports and not the number it has
    // just selected.
    validator.fake->current = 3;
    EXPECT_EQ(validator.ValidateTicket(validated.get()), S_OK);
    EXPECT_EQ(validator.fake->selected, std::vector<int>{1});
    EXPECT_EQ(ValueOf(ParseXml(XmlText(validated.get())).root->children[0].get()), L"3");
}

// ------------------------------------------------------------ imageable size

class FakeImageable : public IOemKeywordHandler, public IImageableSizeValues {
public:
    HRESULT BuildOptions() override { return S_OK; }
    // This and the three methods below fail on purpose. If the keyword called one of them for a
    // ticket and passed on its result, the S_OK expected in the test would not come back.
    HRESULT SelectOption(int, const void*) override { return E_UNEXPECTED; }
    HRESULT CurrentOption(int*) override { return E_UNEXPECTED; }
    HRESULT ValueToOption(int, QName*) override { return E_UNEXPECTED; }
    HRESULT OptionToValue(const QName*, int*) override { return E_UNEXPECTED; }
    // The order is width and height of the sheet, then the origin, then the extent. The figures
    // fit together: 3400 + 196800 = 200200 lies within 203200, and 3000 + 266700 = 269700 within
    // 271399.
    HRESULT GetImageableValues(ImageableValues* out) override {
        *out = {203200, 271399, 3400, 3000, 196800, 266700};
        return S_OK;
    }
};

class TestImageable : public CPageImageableSize {
public:
    explicit TestImageable(PtHandlerPair* pair) : CPageImageableSize(pair, NoHandler{}) {
        // No pointer to the fake is kept, because the test reads nothing back from it.
        if (IsInitialised()) m_pKeywordHandler.reset(new FakeImageable);
    }
};

TEST(ImageableSizeKeyword, PropertyAsGivenAndNoTicketPart) {
    DemoPair demo;
    ComRef<IXMLDOMDocument2> document = demo.Capabilities();
    TestImageable keyword(&demo.pair);
    IXMLDOMDocument2* raw = document.get();
    ASSERT_EQ(keyword.WriteCapabilities(&raw), S_OK);
    EXPECT_TRUE(IsPrintSchema(document.get(), L"PrintCapabilities"));
    XmlTree tree = ParseXml(XmlText(document.get()));
    // The size is a Property directly under the root, with further Properties nested in it, and
    // has neither Options nor a parameter.
    const XmlElement* property = Child(*tree.root, L"Property", Psk(L"PageImageableSize"));
    ASSERT_TRUE(property);
    EXPECT_EQ(ValueOf(Child(*property, L"Property", Psk(L"ImageableSizeWidth"))), L"203200");
    EXPECT_EQ(ValueOf(Child(*property, L"Property", Psk(L"ImageableSizeHeight"))), L"271399");
    const XmlElement* area = Child(*property, L"Property", Psk(L"ImageableArea"));
    ASSERT_TRUE(area);
    EXPECT_EQ(ValueOf(area), L"<none>");
    const struct {
        const wchar_t* name;
        const wchar_t* value;
    } extents[] = {{L"OriginWidth", L"3400"}, {L"OriginHeight", L"3000"}, {L"ExtentWidth", L"196800"},
                   {L"ExtentHeight", L"266700"}};
    // The six numbers differ from one another, so a value written under the wrong name is noticed.
    for (const auto& e : extents) EXPECT_EQ(ValueOf(Child(*area, L"Property", Psk(e.name))), e.value) << e.name;

    // A ticket's property is neither read nor rewritten.
    ComRef<IXMLDOMDocument2> ticket = Ticket(
        L"<psf:Property name=\"psk:PageImageableSize\"><psf:Value xsi:type=\"xsd:integer\">1</psf:Value></psf:Property>");
    // The ticket holds a size Property with a value of 1, which any rewriting would disturb. One
    // comparison at the end covers all three calls.
    const std::wstring before = MeaningOf(XmlText(ticket.get()));
    DemoPair other(ticket.get());
    TestImageable ticketSide(&other.pair);
    // S_OK and not S_FALSE: a keyword without a ticket part reports success even though it has
    // nothing to apply.
    EXPECT_EQ(ticketSide.ApplyTicket(), S_OK);
    EXPECT_EQ(ticketSide.ValidateTicket(ticket.get()), S_OK);
    EXPECT_EQ(ticketSide.WriteTicket(ticket.get()), S_OK);
    EXPECT_EQ(MeaningOf(XmlText(ticket.get())), before);
}

}  // namespace
