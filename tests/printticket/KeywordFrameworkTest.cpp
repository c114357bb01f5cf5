// The keyword base's generic Feature operations, driven by a keyword of the
// test's own over a stand-in keyword handler, and the keyword factory.
#include <gtest/gtest.h>

#include "PtTestSupport.h"
#include "printticket/DevmodeSnapshot.h"
#include "printticket/Session.h"

namespace {

// Orientation as a bare value, translated by the query object.
class FakeOrientationHandler : public IOemKeywordHandler {
public:
    HRESULT BuildOptions() override { return S_OK; }
    // A value outside 1 to 4 fails and leaves setting untouched, so a test can tell a refused
    // selection from an applied one.
    HRESULT SelectOption(int value, const void*) override {
        if (value < 1 || value > 4) return E_FAIL;
        setting = value;
        return S_OK;
    }
    // There is no range check here: a test that stores 9 straight into setting gets it back with
    // S_OK, so the refusal has to come from a later step.
    HRESULT CurrentOption(int* value) override {
        if (value == nullptr) return E_INVALIDARG;
        *value = setting;
        return S_OK;
    }
    // The option names come from m_matching, not from a table here. The tests expect 1 as
    // Portrait, 2 as Landscape, 3 as ReversePortrait and 4 as ReverseLandscape.
    HRESULT ValueToOption(int value, QName* option) override { return m_matching.OrientationOption(value, option); }
    HRESULT OptionToValue(const QName* option, int* value) override {
        return m_matching.OrientationValue(option, value);
    }

    // Public so that tests can read it and can set it past SelectOption's check. The starting 1
    // also serves as the "nothing applied" mark.
    int setting = 1;

private:
    CVXInkQueryMatching m_matching;
};

class TestOrientation : public IFeatureKeyword, public CPTKeywordManagerBase {
public:
    explicit TestOrientation(PtHandlerPair* pair) {
        // The fake exists only if Init accepted the pair; otherwise handler stays null. The
        // keyword name is set in both cases.
        if (Init(pair) == S_OK) m_pKeywordHandler.reset(handler = new FakeOrientationHandler);
        SetKeyword(L"PageOrientation", kPskUri);
    }
    HRESULT WriteCapabilities(IXMLDOMDocument2**) override { return S_OK; }
    HRESULT ApplyTicket() override { return ApplyFeature(); }
    HRESULT WriteTicket(IXMLDOMDocument2* ticket) override { return WriteFeature(ticket); }
    HRESULT ValidateTicket(IXMLDOMDocument2* ticket) override { return ValidateFeature(ticket); }

    // A second pointer to the object handed to m_pKeywordHandler, for the tests' access only; it
    // must not be deleted through this one.
    FakeOrientationHandler* handler = nullptr;
};

// A pair without a printer: the generic operations need none.
struct Fixture {
    // Declared before keyword so that it is destroyed after it, since the keyword is given this
    // member's address.
    PtHandlerPair pair;
    std::unique_ptr<TestOrientation> keyword;
    // With a null ticket the XML handler gets no document, and a test then passes its ticket to
    // the keyword's method instead.
    explicit Fixture(IXMLDOMDocument2* ticket) {
        // Both handlers must be in place before the keyword is made, because its constructor
        // already calls Init on the pair.
        pair.m_pXml.reset(new CPTXmlHandler);
        pair.m_pVendor.reset(new CVXInkHandler);
        if (ticket != nullptr) {
            EXPECT_EQ(pair.Xml()->AttachDocument(ticket), S_OK);
        }
        keyword = std::make_unique<TestOrientation>(&pair);
    }
};

// Holds two options on purpose: applying it must give 2 (Landscape), not 1, and validating it must
// leave a single option.
const std::wstring kLandscapeFirst =
    L"<psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"psk:Landscape\"/>"
    L"<psf:Option name=\"psk:Portrait\"/></psf:Feature>";

// A ticket that says nothing about the keyword gives S_FALSE, an option name in the wrong
// namespace E_FAIL, and both leave setting at 1. The nested case shows that an option is also
// found below an inner feature, here giving 4.
TEST(KeywordFramework, ApplyFeature) {
    const struct {
        const wchar_t* label;
        std::wstring body;
        HRESULT result;
        int setting;
    } cases[] = {
        {L"first option", kLandscapeFirst, S_OK, 2},
        {L"private namespace", L"<psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"vxns200:Landscape\"/></psf:Feature>",
         E_FAIL, 1},
        {L"no feature", L"", S_FALSE, 1},
        {L"no option", L"<psf:Feature name=\"psk:PageOrientation\"/>", S_FALSE, 1},
        {L"nested option", L"<psf:Feature name=\"psk:PageOrientation\"><psf:Feature name=\"psk:X\">"
                           L"<psf:Option name=\"psk:ReverseLandscape\"/></psf:Feature></psf:Feature>",
         S_OK, 4},
    };
    for (const auto& c : cases) {
        ComRef<IXMLDOMDocument2> ticket = Ticket(c.body);
        // A new fixture for each case puts setting back to 1, so a value applied by one case
        // cannot satisfy the next.
        Fixture f(ticket.get());
        EXPECT_EQ(f.keyword->ApplyTicket(), c.result) << c.label;
        EXPECT_EQ(f.keyword->handler->setting, c.setting) << c.label;
    }
}

// The old feature stands between two other elements and holds an inner feature and two options.
// After the write it must still be the second of three children, with one option as its whole
// content.
TEST(KeywordFramework, WriteFeatureReplacesInPlace) {
    ComRef<IXMLDOMDocument2> ticket = Ticket(
        L"<psf:Feature name=\"psk:JobCollateAllDocuments\"><psf:Option name=\"psk:Collated\"/></psf:Feature>"
        L"<psf:Feature name=\"psk:PageOrientation\"><psf:Feature name=\"psk:Sub\"><psf:Option name=\"psk:A\"/>"
        L"</psf:Feature><psf:Option name=\"psk:Portrait\"/><psf:Option name=\"psk:Landscape\"/></psf:Feature>"
        L"<psf:ParameterInit name=\"psk:JobCopiesAllDocuments\"><psf:Value xsi:type=\"xsd:integer\">2</psf:Value>"
        L"</psf:ParameterInit>");
    Fixture f(ticket.get());
    // 3 matches neither option already in the ticket, so ReversePortrait in the result can only
    // come from this write.
    f.keyword->handler->setting = 3;
    ComRef<IXMLDOMElement> option;
    // Called directly rather than through WriteTicket, to reach the output parameter that returns
    // the new option element.
    ASSERT_EQ(f.keyword->WriteFeature(ticket.get(), &option), S_OK);
    ASSERT_TRUE(option);
    XmlTree tree = ParseXml(XmlText(ticket.get()));
    ASSERT_TRUE(tree.ok());
    ASSERT_EQ(tree.root->children.size(), 3u);
    const XmlElement& feature = *tree.root->children[1];
    ASSERT_EQ(feature.children.size(), 1u);
    std::wstring name;
    // The prefix is resolved to its namespace, so the check holds whichever prefix the writer
    // chose.
    ASSERT_TRUE(feature.children[0]->Resolve(feature.children[0]->Attribute(L"", L"name")->value, name));
    EXPECT_EQ(name, std::wstring(L"{") + kPskUri + L"}ReversePortrait");
    EXPECT_TRUE(IsPrintSchema(ticket.get(), L"PrintTicket"));
}

// Without an earlier feature of that name, the new one goes behind the existing children, so the
// count grows from one to two.
TEST(KeywordFramework, WriteFeatureAppends) {
    ComRef<IXMLDOMDocument2> ticket =
        Ticket(L"<psf:Feature name=\"psk:JobCollateAllDocuments\"><psf:Option name=\"psk:Collated\"/></psf:Feature>");
    Fixture f(ticket.get());
    ASSERT_EQ(f.keyword->WriteTicket(ticket.get()), S_OK);
    XmlTree tree = ParseXml(XmlText(ticket.get()));
    ASSERT_TRUE(tree.ok());
    ASSERT_EQ(tree.root->children.size(), 2u);
    EXPECT_EQ(tree.root->children[1]->Attribute(L"", L"name")->value, L"psk:PageOrientation");
    EXPECT_TRUE(IsPrintSchema(ticket.get(), L"PrintTicket"));
    // A value without an option writes nothing.
    f.keyword->handler->setting = 9;
    EXPECT_EQ(f.keyword->WriteTicket(ticket.get()), E_FAIL);
    // Still two: the refused write must not drop the feature written before it.
    EXPECT_EQ(ParseXml(XmlText(ticket.get())).root->children.size(), 2u);
}

// A known first option is kept and the surplus one removed; a missing feature is filled in from
// the current setting, 1, hence Portrait; an unknown option fails and leaves the ticket's meaning
// unchanged.
TEST(KeywordFramework, ValidateFeature) {
    const struct {
        const wchar_t* label;
        std::wstring body;
        HRESULT result;
        const wchar_t* option;  // the one Option afterwards; null: as it was
    } cases[] = {
        {L"known option", kLandscapeFirst, S_OK, L"psk:Landscape"},
        {L"missing", L"", S_OK, L"psk:Portrait"},
        {L"unknown option", L"<psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"psk:Diagonal\"/></psf:Feature>",
         E_FAIL, nullptr},
    };
    for (const auto& c : cases) {
        ComRef<IXMLDOMDocument2> ticket = Ticket(c.body);
        // Taken before the call, because validation edits the ticket in place.
        const std::wstring before = MeaningOf(XmlText(ticket.get()));
        // No document is attached, so validation has to work on the ticket passed as its argument.
        Fixture f(nullptr);
        EXPECT_EQ(f.keyword->ValidateTicket(ticket.get()), c.result) << c.label;
        if (c.option == nullptr) {
            EXPECT_EQ(MeaningOf(XmlText(ticket.get())), before) << c.label;
            continue;
        }
        XmlTree tree = ParseXml(XmlText(ticket.get()));
        ASSERT_EQ(tree.root->children.size(), 1u) << c.label;
        ASSERT_EQ(tree.root->children[0]->children.size(), 1u) << c.label;
        EXPECT_EQ(tree.root->children[0]->children[0]->Attribute(L"", L"name")->value, c.option) << c.label;
        EXPECT_TRUE(IsPrintSchema(ticket.get(), L"PrintTicket")) << c.label;
    }
}

TEST(KeywordFramework, ParameterInitAndRemoval) {
    ComRef<IXMLDOMDocument2> ticket = Ticket(kLandscapeFirst);
    Fixture f(ticket.get());
    ASSERT_EQ(f.keyword->WriteParameterInit(f.pair.Xml()->root(), L"PageMediaSizeMediaSizeWidth", 2100), S_OK);
    // A second write under the same name must replace the first value: 2100 disappears and 2970
    // remains.
    ASSERT_EQ(f.keyword->WriteParameterInit(f.pair.Xml()->root(), L"PageMediaSizeMediaSizeWidth", 2970), S_OK);
    const std::wstring meaning = MeaningOf(XmlText(ticket.get()));
    // The angle brackets make the search match an element's whole text, not digits inside a longer
    // value.
    EXPECT_EQ(meaning.find(L">2100<"), std::wstring::npos);
    EXPECT_NE(meaning.find(L">2970<"), std::wstring::npos);
    EXPECT_EQ(f.keyword->WriteParameterInit(nullptr, L"X", 1), E_INVALIDARG);

    ASSERT_EQ(f.keyword->RemoveFeature(ticket.get()), S_OK);
    EXPECT_EQ(MeaningOf(XmlText(ticket.get())).find(L"PageOrientation"), std::wstring::npos);
    EXPECT_TRUE(IsPrintSchema(ticket.get(), L"PrintTicket"));
    // Removing is not repeatable: once the feature is gone, the same call reports failure.
    EXPECT_EQ(f.keyword->RemoveFeature(ticket.get()), E_FAIL);
    EXPECT_EQ(f.keyword->RemoveFeature(nullptr), E_INVALIDARG);
}

// Init fails inside the constructor here, so keyword.handler is null and must not be used. A null
// ticket still gives E_INVALIDARG rather than E_FAIL, so the argument is checked before the
// initialised state.
TEST(KeywordFramework, UninitialisedKeywordRefusesEverything) {
    PtHandlerPair pair;  // no handlers
    TestOrientation keyword(&pair);
    ComRef<IXMLDOMDocument2> ticket = Ticket(kLandscapeFirst);
    EXPECT_FALSE(keyword.IsInitialised());
    EXPECT_EQ(keyword.ApplyTicket(), E_FAIL);
    EXPECT_EQ(keyword.WriteTicket(ticket.get()), E_FAIL);
    EXPECT_EQ(keyword.WriteTicket(nullptr), E_INVALIDARG);
    EXPECT_EQ(keyword.ValidateTicket(ticket.get()), E_FAIL);
    EXPECT_EQ(keyword.ValidateTicket(nullptr), E_INVALIDARG);
    EXPECT_EQ(keyword.RemoveFeature(ticket.get()), E_FAIL);
    EXPECT_EQ(keyword.Init(nullptr), E_INVALIDARG);
}

// The factory matches on local name and namespace together: PageOrientation under the private
// namespace is refused just like an unknown name.
TEST(KeywordFactory, NamesAndClasses) {
    Fixture f(nullptr);
    CPTHandler handler;
    // An arbitrary non-null value that is never dereferenced; finding it unchanged proves that a
    // failed call leaves the output alone.
    IKeywordRoot* sentinel = reinterpret_cast<IKeywordRoot*>(0x1234);
    IKeywordRoot* out = sentinel;
    EXPECT_EQ(handler.CreatePrintSchemaKeyword(&f.pair, QName(L"PageOrientation", kPrivateUri), &out), E_FAIL);
    EXPECT_EQ(out, sentinel);
    EXPECT_EQ(handler.CreatePrintSchemaKeyword(&f.pair, QName(L"NoSuchKeyword", kPskUri), &out), E_FAIL);
    EXPECT_EQ(handler.CreatePrintSchemaKeyword(nullptr, QName(L"PageDevmodeSnapshot", kPrivateUri), &out), E_INVALIDARG);
    EXPECT_EQ(handler.CreatePrintSchemaKeyword(&f.pair, QName(L"PageDevmodeSnapshot", kPrivateUri), nullptr), E_INVALIDARG);
    ASSERT_EQ(handler.CreatePrintSchemaKeyword(&f.pair, QName(L"PageDevmodeSnapshot", kPrivateUri), &out), S_OK);
    // The caller owns the keyword returned, so it goes into a unique_ptr at once, before out is
    // reused further down.
    std::unique_ptr<IKeywordRoot> made(out);
    auto* snapshot = dynamic_cast<CPageDevmodeSnapshot*>(made.get());
    ASSERT_NE(snapshot, nullptr);
    EXPECT_TRUE(snapshot->IsInitialised());
    EXPECT_EQ(snapshot->KeywordName(), L"PageDevmodeSnapshot");
    // One object has to serve both capabilities and tickets, so it must be reachable through
    // either interface.
    EXPECT_NE(dynamic_cast<IPrintCapabilitiesKeyword*>(made.get()), nullptr);
    EXPECT_NE(dynamic_cast<IPrintTicketKeyword*>(made.get()), nullptr);
    // Made even without handlers, then not initialised.
    PtHandlerPair bare;
    ASSERT_EQ(handler.CreatePrintSchemaKeyword(&bare, QName(L"PageDevmodeSnapshot", kPrivateUri), &out), S_OK);
    std::unique_ptr<IKeywordRoot> uninitialised(out);
    EXPECT_FALSE(dynamic_cast<CPageDevmodeSnapshot*>(out)->IsInitialised());
}

}  // namespace
