// The black-point-compensation job keywords: fixed values in the
// capabilities, a fixed ticket form, and nothing taken from a ticket.
#include <gtest/gtest.h>

#include "KeywordQueries.h"
#include "printticket/BpeKeywords.h"

namespace {

// Drives the calibration-due, last-calibration and utility-path keywords against demo documents
// and against tickets built from markup. The keyword tests serialise the changed document and
// parse it again, so they judge the finished text and not the objects that wrote it. Features are
// then reduced to rows of constrained name, value type and value, which are compared as whole
// lists, so a surplus or missing Option fails as surely as a wrong value. The last test skips the
// documents and calls two of the handlers directly.
const std::wstring kBpeDeclaration = std::wstring(L" xmlns:bpe=\"") + kBpeUri + L"\"";

// Gives the name as {namespace}local, so expectations hold whatever prefix the writer picks.
std::wstring Bpe(const std::wstring& local) { return std::wstring(L"{") + kBpeUri + L"}" + local; }

std::wstring Constrained(const XmlElement& option) {
    // The namespace is empty because an attribute without a prefix belongs to no namespace,
    // whatever its element is in.
    const XmlAttribute* attribute = option.Attribute(L"", L"constrained");
    std::wstring expanded;
    return attribute != nullptr && option.Resolve(attribute->value, expanded) ? expanded : L"<none>";
}

struct Scored {
    std::wstring constrained;
    std::wstring type;  // the Value's xsi:type as written
    std::wstring value;
};

// Makes one row for each Option, even one that lacks the property, so the length of the list
// checks the number of Options too.
std::vector<Scored> OptionsOf(const XmlElement& feature, const std::wstring& property) {
    std::vector<Scored> options;
    for (const XmlElement* option : Children(feature, L"Option")) {
        // EXPECT records the failure and carries on. ASSERT could not stand here, since it returns
        // without a value and this function returns a vector.
        EXPECT_EQ(option->Attribute(L"", L"name"), nullptr);
        const XmlElement* scored = Child(*option, L"ScoredProperty", Bpe(property));
        const std::vector<const XmlElement*> values =
            scored != nullptr ? Children(*scored, L"Value") : std::vector<const XmlElement*>{};
        // The type is kept as raw text, so rows compare "xsd:boolean" including its prefix, unlike
        // the constrained names, which are resolved.
        const XmlAttribute* type =
            values.empty() ? nullptr : values[0]->Attribute(L"http://www.w3.org/2001/XMLSchema-instance", L"type");
        options.push_back({Constrained(*option), type != nullptr ? type->value : L"<none>", ValueOf(scored)});
    }
    return options;
}

// Has to live in the namespace of Scored, so that argument-dependent lookup finds it when
// EXPECT_EQ compares two vectors of rows.
bool operator==(const Scored& a, const Scored& b) {
    return a.constrained == b.constrained && a.type == b.type && a.value == b.value;
}
// GoogleTest finds this by its name and prints rows with it when a comparison fails. Each wide
// character is cut to a char, which is enough for the ASCII text used here.
void PrintTo(const Scored& s, std::ostream* os) {
    *os << std::string(s.constrained.begin(), s.constrained.end()) << " "
        << std::string(s.type.begin(), s.type.end()) << " " << std::string(s.value.begin(), s.value.end());
}

TEST(BpeKeywords, Capabilities) {
    DemoPair demo;
    ComRef<IXMLDOMDocument2> document = demo.Capabilities();
    CJobBPECalibrationDue due(&demo.pair);
    CJobBPELastCalibration last(&demo.pair);
    CJobAPPrinterUtilityPath path(&demo.pair);
    // WriteCapabilities wants the address of a plain pointer. This copy supplies one, while the
    // ComRef keeps its own reference.
    IXMLDOMDocument2* raw = document.get();
    ASSERT_EQ(due.WriteCapabilities(&raw), S_OK);
    ASSERT_EQ(last.WriteCapabilities(&raw), S_OK);
    ASSERT_EQ(path.WriteCapabilities(&raw), S_OK);
    EXPECT_TRUE(IsPrintSchema(document.get(), L"PrintCapabilities"));
    XmlTree tree = ParseXml(XmlText(document.get()));
    // The Features come in the order of the three calls above. ASSERT, because the loop below
    // indexes the first three children.
    ASSERT_EQ(RootNames(tree), (std::vector<std::wstring>{Bpe(L"JobBPECalibrationDue"), Bpe(L"JobBPELastCalibration"),
                                                           Bpe(L"JobAPPrinterUtilityPath")}));
    // One entry for each root child, in the same order. Only the calibration-due Feature offers
    // two Options: true under DeviceSettings and false under None.
    const struct {
        const wchar_t* property;
        std::vector<Scored> options;
    } expected[] = {
        {L"TimeStamp", {{Psk(L"DeviceSettings"), L"xsd:boolean", L"true"}, {Psk(L"None"), L"xsd:boolean", L"false"}}},
        {L"TimeStamp", {{Psk(L"None"), L"xsd:integer", L"0"}}},
        {L"FullyQualifiedPath", {{Psk(L"None"), L"xsd:string", L""}}},
    };
    for (size_t i = 0; i < 3; ++i) {
        const XmlElement& feature = *tree.root->children[i];
        EXPECT_EQ(ValueOf(Child(feature, L"Property", Psf(L"SelectionType"))), L"psk:PickOne");
        EXPECT_EQ(OptionsOf(feature, expected[i].property), expected[i].options) << i;
    }
    EXPECT_EQ(due.WriteCapabilities(nullptr), E_INVALIDARG);
}

// Holds true and a second, empty Option, so validation has both a value to change and an Option to
// drop: two Options go in, and one with false is expected back.
const std::wstring kDueTrue =
    L"<psf:Feature name=\"bpe:JobBPECalibrationDue\"><psf:Option><psf:ScoredProperty name=\"bpe:TimeStamp\">"
    L"<psf:Value xsi:type=\"xsd:boolean\">true</psf:Value></psf:ScoredProperty></psf:Option>"
    L"<psf:Option constrained=\"psk:None\"/></psf:Feature>";
// 1234 differs from the fixed 0, so a value that was merely left alone would show.
const std::wstring kLast =
    L"<psf:Feature name=\"bpe:JobBPELastCalibration\"><psf:Option><psf:ScoredProperty name=\"bpe:TimeStamp\">"
    L"<psf:Value xsi:type=\"xsd:integer\">1234</psf:Value></psf:ScoredProperty></psf:Option></psf:Feature>";
// With this Feature present the utility path's validation succeeds and removes it. Without it the
// same call gives E_FAIL.
const std::wstring kPath =
    L"<psf:Feature name=\"bpe:JobAPPrinterUtilityPath\"><psf:Option><psf:ScoredProperty "
    L"name=\"bpe:FullyQualifiedPath\"><psf:Value xsi:type=\"xsd:string\">C:\\Tools\\cal.exe</psf:Value>"
    L"</psf:ScoredProperty></psf:Option></psf:Feature>";

TEST(BpeKeywords, ValidateRewritesToTheFixedForm) {
    const struct {
        const char* label;
        std::wstring body;
        std::vector<std::wstring> names;  // the root's children afterwards
        std::vector<Scored> due;           // the options of the calibration-due Feature
        std::vector<Scored> last;
    } cases[] = {
        {"held values rewritten", kDueTrue + kLast + kPath,
         {Bpe(L"JobBPECalibrationDue"), Bpe(L"JobBPELastCalibration")},
         {{L"<none>", L"xsd:boolean", L"false"}},
         {{L"<none>", L"xsd:integer", L"0"}}},
        {"missing added, no utility path", L"",
         {Bpe(L"JobBPECalibrationDue"), Bpe(L"JobBPELastCalibration")},
         {{L"<none>", L"xsd:boolean", L"false"}},
         {{L"<none>", L"xsd:integer", L"0"}}},
    };
    for (const auto& c : cases) {
        // The bodies name their Features with the bpe prefix, so it has to be declared on the root
        // for those names to resolve.
        ComRef<IXMLDOMDocument2> ticket = Ticket(c.body, StandardDeclarations() + kBpeDeclaration);
        DemoPair demo;
        CJobBPECalibrationDue due(&demo.pair);
        CJobBPELastCalibration last(&demo.pair);
        CJobAPPrinterUtilityPath path(&demo.pair);
        EXPECT_EQ(due.ValidateTicket(ticket.get()), S_OK) << c.label;
        EXPECT_EQ(last.ValidateTicket(ticket.get()), S_OK) << c.label;
        // No utility path: the Feature goes, and a ticket without it fails.
        EXPECT_EQ(path.ValidateTicket(ticket.get()), c.body.empty() ? E_FAIL : S_OK) << c.label;
        EXPECT_TRUE(IsPrintSchema(ticket.get(), L"PrintTicket")) << c.label;
        XmlTree tree = ParseXml(XmlText(ticket.get()));
        // The utility path is missing from both name lists, which is how its removal is checked.
        // ASSERT also guards the two indexed children below.
        ASSERT_EQ(RootNames(tree), c.names) << c.label;
        EXPECT_EQ(OptionsOf(*tree.root->children[0], L"TimeStamp"), c.due) << c.label;
        EXPECT_EQ(OptionsOf(*tree.root->children[1], L"TimeStamp"), c.last) << c.label;
    }
}

TEST(BpeKeywords, TicketWithoutTheirPrefixGainsIt) {
    // No bpe declaration is passed here. The expanded name expected below can come out only if the
    // write also declares the namespace.
    ComRef<IXMLDOMDocument2> ticket = Ticket(L"");
    DemoPair demo(ticket.get());
    CJobBPECalibrationDue due(&demo.pair);
    ASSERT_EQ(due.WriteTicket(ticket.get()), S_OK);
    EXPECT_TRUE(IsPrintSchema(ticket.get(), L"PrintTicket"));
    EXPECT_EQ(RootNames(ParseXml(XmlText(ticket.get()))), std::vector<std::wstring>{Bpe(L"JobBPECalibrationDue")});
}

TEST(BpeKeywords, HandlersChangeNothing) {
    DemoPair demo;
    CVXInkJobBPECalibrationDue due;
    // A refused Init does not spoil the object: the same one is initialised successfully on the
    // next line.
    EXPECT_EQ(due.Init(nullptr), E_INVALIDARG);
    ASSERT_EQ(due.Init(demo.pair.Vendor()), S_OK);
    // Starts at 5 so that the 0 expected below must have been written by the call.
    int value = 5;
    EXPECT_EQ(due.CurrentOption(&value), S_OK);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(due.CurrentOption(nullptr), E_INVALIDARG);
    EXPECT_EQ(due.SelectOption(1, nullptr), S_OK);
    ASSERT_EQ(due.BuildOptions(), S_OK);
    ASSERT_EQ(due.BuildOptions(), S_OK);  // rebuilt, not appended
    ASSERT_EQ(due.options.size(), 2u);
    EXPECT_EQ(due.options[0].value, 1);
    EXPECT_EQ(due.options[0].constrained, 4);
    CVXInkJobAPPrinterUtilityPath path;
    // Every field starts with a value other than the expected one, so each check below proves that
    // GetValues filled it in.
    CVXInkJobAPPrinterUtilityPath::Values values{7, 7, L"x"};
    ASSERT_EQ(path.GetValues(&values), S_OK);
    // BuildOptions was not called on this object, so GetValues must have done the building itself.
    EXPECT_TRUE(path.IsBuilt());
    EXPECT_EQ(values.selectionType, 1);
    EXPECT_EQ(values.constrained, 1);
    EXPECT_TRUE(values.path.empty());
    // Unlike the calibration-due handler, this one reports S_OK and leaves the caller's 5 in
    // place, so S_OK alone does not mean that a value was stored.
    value = 5;
    EXPECT_EQ(path.CurrentOption(&value), S_OK);
    EXPECT_EQ(value, 5);
}

}  // namespace
