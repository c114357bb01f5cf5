// The Print Schema checker of the tests finds each fault it is there for,
// passes what is only written differently, and compares by meaning.
#include <gtest/gtest.h>

#include "tests/printticket/checker/PrintSchemaChecker.h"
#include "tests/printticket/checker/XmlTree.h"

namespace {

// Feeds small handwritten documents to the schema checker, to the function that reduces a document
// to its meaning, and to the XML reader. Helpers supply the surrounding markup, so a case spells
// out little more than the part it is about. Faults are matched by a fragment of the reported
// text, meanings by equality of the reduced strings, and reader cases by plain success or failure.
const std::wstring kPsf = L"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";
const std::wstring kPsk = L"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords";
// Binds the four prefixes that the bodies use. It is kept apart from Doc because some cases write
// their own root: an unclosed one, one with a repeated prefix, one with another version.
const std::wstring kDeclarations = L"xmlns:psf=\"" + kPsf + L"\" xmlns:psk=\"" + kPsk +
                                   L"\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                   L"xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"";

// The root is named without its prefix, for example PrintTicket, and is used for the start and the
// end tag. The extra text lands directly behind the last declaration, so it must begin with its
// own space.
std::wstring Doc(const wchar_t* root, const std::wstring& body, const std::wstring& extra = L"") {
    return std::wstring(L"<?xml version=\"1.0\"?><psf:") + root + L" " + kDeclarations + extra + L" version=\"1\">" +
           body + L"</psf:" + root + L">";
}

// A Feature in a capabilities document is reported when it has no selection type. Cases about some
// other fault include this, so that they stay limited to the fault they name.
const std::wstring kSelection =
    L"<psf:Property name=\"psf:SelectionType\"><psf:Value xsi:type=\"xsd:QName\">psk:PickOne</psf:Value></psf:Property>";

// The type is used twice, as the value of DataType and as the type of the default, so the two
// always agree. The limits are ready-made markup and may be several Limit results joined together,
// or empty.
std::wstring Definition(const std::wstring& type, const std::wstring& value, const std::wstring& limits) {
    return L"<psf:ParameterDef name=\"psk:P\"><psf:Property name=\"psf:DataType\"><psf:Value xsi:type=\"xsd:QName\">xsd:" +
           type + L"</psf:Value></psf:Property><psf:Property name=\"psf:DefaultValue\"><psf:Value xsi:type=\"xsd:" + type +
           L"\">" + value + L"</psf:Value></psf:Property><psf:Property name=\"psf:Mandatory\"><psf:Value "
                            L"xsi:type=\"xsd:QName\">psk:Optional</psf:Value></psf:Property>" +
           limits + L"</psf:ParameterDef>";
}

// The value is typed as an integer even when it limits a string, since MinLength and MaxLength
// count characters.
std::wstring Limit(const wchar_t* name, int value) {
    return std::wstring(L"<psf:Property name=\"psf:") + name + L"\"><psf:Value xsi:type=\"xsd:integer\">" +
           std::to_wstring(value) + L"</psf:Value></psf:Property>";
}

// Good documents stand among the faulty ones so that a checker which reports everything fails as
// well. The limit cases exceed only their maximum: a default of 12 against 1 to 9 is "above", and
// the six characters of abcdef against a maximum length of 3 are "longer". In the integer case
// 12abc must be refused as a whole, not read as 12.
TEST(Checker, FindsFaults) {
    const struct {
        const char* label;
        std::wstring xml;
        // The fragment is matched as it stands, including its case, so rewording a finding in the
        // checker can break a case here.
        const wchar_t* problem;  // part of the expected finding; null: none
    } cases[] = {
        {"a good ticket",
         Doc(L"PrintTicket", L"<psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"psk:Portrait\"/></psf:Feature>"),
         nullptr},
        {"a good capabilities document",
         Doc(L"PrintCapabilities", L"<psf:Feature name=\"psk:PageOrientation\">" + kSelection +
                                       L"<psf:Option name=\"psk:Portrait\"/><psf:Option name=\"psk:Landscape\"/></psf:Feature>" +
                                       Definition(L"integer", L"5", Limit(L"MinValue", 1) + Limit(L"MaxValue", 9))),
         nullptr},
        {"redundant declarations lower down",
         Doc(L"PrintTicket", L"<psf:Feature xmlns:psf=\"" + kPsf + L"\" name=\"psk:A\"><psf:Option name=\"psk:B\"/></psf:Feature>"),
         nullptr},
        {"not closed", L"<psf:PrintTicket " + kDeclarations + L" version=\"1\">", L"missing"},
        {"a prefix declared twice", L"<psf:PrintTicket " + kDeclarations + L" xmlns:psf=\"" + kPsf + L"\" version=\"1\"/>",
         L"twice"},
        {"a prefix bound to two namespaces",
         Doc(L"PrintTicket", L"<psf:Feature xmlns:psk=\"urn:x\" name=\"psk:A\"><psf:Option name=\"psk:B\"/></psf:Feature>"),
         L"bound to"},
        {"an undeclared prefix", Doc(L"PrintTicket", L"<q:Feature/>"), L"undeclared"},
        {"a foreign root", L"<x:Ticket xmlns:x=\"urn:x\" version=\"1\"/>", L"not a framework"},
        {"version 2", L"<psf:PrintTicket " + kDeclarations + L" version=\"2\"/>", L"version"},
        {"a Feature without selection type",
         Doc(L"PrintCapabilities", L"<psf:Feature name=\"psk:A\"><psf:Option name=\"psk:B\"/></psf:Feature>"),
         L"selection type"},
        {"an Option twice", Doc(L"PrintCapabilities", L"<psf:Feature name=\"psk:A\">" + kSelection +
                                                          L"<psf:Option name=\"psk:B\"/><psf:Option name=\"psk:B\"/></psf:Feature>"),
         L"twice"},
        {"two Options in a ticket",
         Doc(L"PrintTicket", L"<psf:Feature name=\"psk:A\"><psf:Option name=\"psk:B\"/><psf:Option name=\"psk:C\"/></psf:Feature>"),
         L"holds 2"},
        {"a Feature twice",
         Doc(L"PrintTicket", L"<psf:Feature name=\"psk:A\"><psf:Option name=\"psk:B\"/></psf:Feature>"
                             L"<psf:Feature name=\"psk:A\"><psf:Option name=\"psk:B\"/></psf:Feature>"),
         L"twice under one parent"},
        {"a name that does not resolve", Doc(L"PrintTicket", L"<psf:Feature name=\"zz:A\"><psf:Option/></psf:Feature>"),
         L"does not resolve"},
        {"an unmatched ParameterRef in a ticket",
         Doc(L"PrintTicket", L"<psf:Feature name=\"psk:A\"><psf:Option name=\"psk:B\"><psf:ScoredProperty name=\"psk:S\">"
                             L"<psf:ParameterRef name=\"psk:Missing\"/></psf:ScoredProperty></psf:Option></psf:Feature>"),
         L"ParameterRef"},
        {"a default above its maximum",
         Doc(L"PrintCapabilities", Definition(L"integer", L"12", Limit(L"MinValue", 1) + Limit(L"MaxValue", 9))),
         L"above"},
        {"a default longer than allowed",
         Doc(L"PrintCapabilities", Definition(L"string", L"abcdef", Limit(L"MinLength", 0) + Limit(L"MaxLength", 3))),
         L"longer"},
        {"a definition without default",
         Doc(L"PrintCapabilities", L"<psf:ParameterDef name=\"psk:P\"/>"), L"DefaultValue"},
        {"a ParameterInit without value", Doc(L"PrintTicket", L"<psf:ParameterInit name=\"psk:P\"/>"), L"no Value"},
        {"an integer that is not", Doc(L"PrintTicket", L"<psf:ParameterInit name=\"psk:P\"><psf:Value "
                                                         L"xsi:type=\"xsd:integer\">12abc</psf:Value></psf:ParameterInit>"),
         L"integer"},
        {"an unknown framework element", Doc(L"PrintTicket", L"<psf:Setting/>"), L"unknown framework element"},
        {"a framework property the framework does not have",
         Doc(L"PrintCapabilities", L"<psf:Feature name=\"psk:A\">" + kSelection +
                                       L"<psf:Option name=\"psk:B\"><psf:Property name=\"psf:Colors\"><psf:Value "
                                       L"xsi:type=\"xsd:integer\">3</psf:Value></psf:Property></psf:Option></psf:Feature>"),
         L"not one of the framework's"},
        {"bits per pixel in the framework namespace, as the output colour writes them",
         Doc(L"PrintCapabilities", L"<psf:Feature name=\"psk:PageOutputColor\">" + kSelection +
                                       L"<psf:Option name=\"psk:Color\"><psf:Property name=\"psf:DeviceBitsPerPixel\">"
                                       L"<psf:Value xsi:type=\"xsd:integer\">0</psf:Value></psf:Property>"
                                       L"<psf:Property name=\"psf:DriverBitsPerPixel\"><psf:Value "
                                       L"xsi:type=\"xsd:integer\">24</psf:Value></psf:Property></psf:Option></psf:Feature>"),
         nullptr},
        {"a document type", L"<!DOCTYPE x><psf:PrintTicket " + kDeclarations + L" version=\"1\"/>", L"document type"},
    };
    for (const auto& c : cases) {
        // Without a second argument either kind of root is accepted, so tickets and capabilities
        // can share one table.
        const SchemaReport report = CheckPrintSchema(c.xml);
        // A good document must give no finding at all. The report is printed on failure, since it
        // names what was wrongly objected to.
        if (c.problem == nullptr) {
            EXPECT_TRUE(report.ok()) << c.label << "\n" << report.Text();
            continue;
        }
        // ASSERT leaves the whole test, so once a fault goes unnoticed the later cases do not run.
        ASSERT_FALSE(report.ok()) << c.label;
        bool found = false;
        // One matching finding is enough. Others are tolerated, because a single mistake in the
        // markup can lead to several findings.
        for (const std::wstring& p : report.problems) found = found || p.find(c.problem) != std::wstring::npos;
        EXPECT_TRUE(found) << c.label << "\n" << report.Text();
    }
    // The second argument names the root the caller wants, so a ticket is refused where
    // capabilities are asked for.
    EXPECT_FALSE(CheckPrintSchema(Doc(L"PrintTicket", L""), L"PrintCapabilities").ok());
}

TEST(Checker, Meaning) {
    const std::wstring a = Doc(L"PrintTicket", L"<psf:Feature name=\"psk:A\"><psf:Option name=\"psk:B\"/></psf:Feature>");
    // Other prefixes, redundant declarations, attribute order and white
    // space change nothing.
    const std::wstring b = L"<n:PrintTicket version=\"1\" xmlns:n=\"" + kPsf + L"\" xmlns:k=\"" + kPsk +
                           L"\">\n\t<n:Feature xmlns:n=\"" + kPsf + L"\" name=\"k:A\">\n\t\t<n:Option name=\"k:B\"/>\n"
                           L"\t</n:Feature>\n</n:PrintTicket>";
    // An unreadable document has an empty meaning, as the last check shows. Without this line two
    // failed readings would count as equal.
    EXPECT_FALSE(MeaningOf(a).empty());
    EXPECT_EQ(MeaningOf(a), MeaningOf(b));
    // Only the Option's name differs, B against C, so the equality above cannot come from a result
    // that ignores the content.
    const std::wstring c = Doc(L"PrintTicket", L"<psf:Feature name=\"psk:A\"><psf:Option name=\"psk:C\"/></psf:Feature>");
    EXPECT_NE(MeaningOf(a), MeaningOf(c));
    // A QName value resolves too.
    const std::wstring typed = Doc(L"PrintTicket", L"<psf:ParameterInit name=\"psk:P\"><psf:Value xsi:type=\"xsd:QName\">"
                                                   L"psk:X</psf:Value></psf:ParameterInit>");
    std::wstring other = typed;
    // The 5 is the length of "psk:X". The first match is the Value's text, since the parameter
    // itself is called psk:P.
    other.replace(other.find(L"psk:X"), 5, L"kw:X");
    // The closing quote in the search text matters: the XML declaration comes first with
    // version="1.0", and a search that stopped after the 1 would put the namespace there instead
    // of on the root.
    other.insert(other.find(L" version=\"1\""), L" xmlns:kw=\"" + kPsk + L"\"");
    // The texts psk:X and kw:X differ but expand to the same name. They count as equal because the
    // Value is typed as a QName.
    EXPECT_EQ(MeaningOf(typed), MeaningOf(other));
    // A document that cannot be parsed gives an empty string, so callers must test for that before
    // they compare two meanings.
    EXPECT_EQ(MeaningOf(L"<a>"), L"");
}

// The refused inputs are a repeated attribute, an unknown entity, a mismatched end tag, a second
// root, a bare < in an attribute and empty text. In the case with p and q both prefixes stand for
// the namespace u, so p:x and q:x are the same attribute given twice, although they are spelled
// differently.
TEST(Checker, ReaderEdges) {
    const struct {
        const wchar_t* xml;
        bool ok;
    } cases[] = {
        {L"<a x='1' y=\"&lt;&#65;&#x42;\"/>", true},
        {L"<a><![CDATA[<b>]]><!-- c --><?pi x?></a>", true},
        {L"<a x='1' x='2'/>", false},
        {L"<a xmlns:p='u' xmlns:q='u' p:x='1' q:x='2'/>", false},
        {L"<a>&unknown;</a>", false},
        {L"<a></b>", false},
        {L"<a/><b/>", false},
        {L"<a x='<'/>", false},
        {L"", false},
    };
    // The message is narrowed character by character, because the wide text does not print
    // readably on GoogleTest's narrow stream. The inputs are plain ASCII, so nothing is lost.
    for (const auto& c : cases) EXPECT_EQ(ParseXml(c.xml).ok(), c.ok) << std::string(c.xml, c.xml + wcslen(c.xml));
    std::wstring deep;
    for (int i = 0; i < 600; ++i) deep += L"<a>";
    EXPECT_FALSE(ParseXml(deep).ok());
    // Covers a named entity, a decimal reference and a hexadecimal one: &lt; is <, 65 is A and
    // hexadecimal 42 is B, which gives <AB.
    const XmlTree tree = ParseXml(L"<a y='&lt;&#65;&#x42;'><b>t&amp;u</b></a>");
    // The root is dereferenced below, so a failed parse has to end the test here.
    ASSERT_TRUE(tree.ok());
    EXPECT_EQ(tree.root->Attribute(L"", L"y")->value, L"<AB");
    // The entity in the middle does not split the text: t, & and u arrive as one string.
    EXPECT_EQ(tree.root->children[0]->text, L"t&u");
}

}  // namespace
