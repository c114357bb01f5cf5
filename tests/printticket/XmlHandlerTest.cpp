// The Print Schema document helper over MSXML: names resolved through the
// document's own prefixes, declarations added without disturbing a
// ticket's own, the searches and the value readers.
#include <gtest/gtest.h>

#include "PtTestSupport.h"
#include "printticket/Session.h"
#include "printticket/XmlHandler.h"

namespace {

// The attribute's raw text comes back with its prefix, so callers compare against the prefix the
// ticket itself uses, not against a namespace. The result of the read is dropped: a failure shows
// as a mismatch in the caller's EXPECT_EQ.
std::wstring NameOf(CPTXmlHandler& xml, IXMLDOMElement* element) {
    std::wstring name;
    xml.GetAttribute(element, L"name", nullptr, name);
    return name;
}

// Two prefixes name one namespace here. PrefixOf is expected to answer a although only b is
// flagged as declared, so the flag is reported to the caller but does not steer the choice.
TEST(NamespaceTable, PairsAndFlags) {
    NamespaceTable table;
    table.Add(L"a", L"u1", false);
    table.Add(L"b", L"u1", true);
    table.Add(L"a", L"u1", true);  // listed already: the flag stays
    std::wstring text;
    // Starts as the opposite of the expected answer, so the EXPECT_FALSE below holds only if
    // PrefixOf wrote the flag.
    bool declared = true;
    ASSERT_EQ(table.PrefixOf(L"u1", text, &declared), S_OK);
    EXPECT_EQ(text, L"a");
    EXPECT_FALSE(declared);
    EXPECT_EQ(table.PrefixOf(L"u2", text), S_FALSE);
    EXPECT_EQ(table.UriOf(L"b", text), S_OK);
    EXPECT_EQ(text, L"u1");
    // The pair has to match as a whole: a is listed, but with u1, so nothing is marked and the
    // answer is S_FALSE, not an error.
    EXPECT_EQ(table.MarkDeclared(L"a", L"u2"), S_FALSE);
    EXPECT_EQ(table.MarkDeclared(L"a", L"u1"), S_OK);
    ASSERT_EQ(table.PrefixOf(L"u1", text, &declared), S_OK);
    EXPECT_TRUE(declared);
}

TEST(XmlHandler, OwnPrefixesStayInUse) {
    // The keywords namespace under ns0000, the framework under ns0001.
    const std::wstring declarations = std::wstring(L"xmlns:ns0001=\"") + kPsfUri + L"\" xmlns:ns0000=\"" + kPskUri + L"\"";
    const std::wstring text = L"<?xml version=\"1.0\"?><ns0001:PrintTicket " + declarations +
                              L" version=\"1\"><ns0001:Feature name=\"ns0000:PageOrientation\">"
                              L"<ns0001:Option name=\"ns0000:Landscape\"/></ns0001:Feature></ns0001:PrintTicket>";
    ComRef<IXMLDOMDocument2> ticket = LoadXml(text);
    ASSERT_TRUE(ticket);
    CPTXmlHandler xml;
    // Attaching comes before every other call: root() and the prefix lookups below work on the
    // attached ticket.
    ASSERT_EQ(xml.AttachDocument(ticket.get()), S_OK);
    std::wstring qualified;
    ASSERT_EQ(xml.QualifyName(L"PageMediaSize", kPskUri, qualified), S_OK);
    EXPECT_EQ(qualified, L"ns0000:PageMediaSize");
    ComRef<IXMLDOMElement> feature;
    ASSERT_EQ(xml.CreateFeature(L"PageMediaSize", kPskUri, feature, xml.root(), Placement::AppendToParent), S_OK);
    EXPECT_EQ(NameOf(xml, feature.get()), L"ns0000:PageMediaSize");
    ComRef<IXMLDOMElement> option;
    // The Option is also needed for the final check: a ticket's Feature must hold exactly one
    // Option, so the new PageMediaSize Feature without ISOA4 would be reported.
    ASSERT_EQ(xml.CreateOption(feature.get(), L"ISOA4", kPskUri, option), S_OK);
    EXPECT_EQ(NameOf(xml, option.get()), L"ns0000:ISOA4");
    ComRef<IXMLDOMElement> found;
    // With a null start element the search covers the attached document.
    ASSERT_EQ(xml.FindNamedElement(nullptr, L"Feature", L"PageOrientation", kPskUri, found), S_OK);
    std::wstring local, uri;
    // The name is split and resolved on the way out: ns0000:Landscape comes back as Landscape and
    // the keywords namespace, so the caller never handles the ticket's prefix.
    ASSERT_EQ(xml.GetChildElementName(found.get(), L"Option", local, uri), S_OK);
    EXPECT_EQ(local, L"Landscape");
    EXPECT_EQ(uri, kPskUri);
    // No second declaration of either namespace; the missing ones added.
    const std::wstring written = XmlText(ticket.get());
    EXPECT_EQ(written.find(std::wstring(L"xmlns:psk=")), std::wstring::npos);
    EXPECT_EQ(written.find(std::wstring(L"xmlns:psf=")), std::wstring::npos);
    EXPECT_NE(written.find(std::wstring(L"xmlns:vxns200=\"") + kPrivateUri), std::wstring::npos);
    EXPECT_TRUE(CheckPrintSchema(written, L"PrintTicket").ok()) << CheckPrintSchema(written).Text();
}

// A prefix the ticket binds to something else is left as it is: the
// namespace it would name stays undeclared, and names in it are not written.
TEST(XmlHandler, ForeignPrefixKept) {
    const std::wstring declarations = std::wstring(L"xmlns:psf=\"") + kPsfUri + L"\" xmlns:psk=\"urn:other\"";
    ComRef<IXMLDOMDocument2> ticket = Ticket(L"<psf:Feature name=\"psk:Thing\"><psf:Option name=\"psk:A\"/></psf:Feature>",
                                             declarations);
    ASSERT_TRUE(ticket);
    CPTXmlHandler xml;
    ASSERT_EQ(xml.AttachDocument(ticket.get()), S_OK);
    std::wstring qualified;
    // The prefix psk is taken by urn:other, and binding it anew would change what the ticket's
    // existing names mean. With no prefix for the keywords namespace there is no way to write the
    // name, hence a failure and not a guess.
    EXPECT_EQ(xml.QualifyName(L"PageMediaSize", kPskUri, qualified), E_FAIL);
    ComRef<IXMLDOMElement> feature;
    EXPECT_EQ(xml.CreateFeature(L"PageMediaSize", kPskUri, feature, xml.root(), Placement::AppendToParent), E_FAIL);
    ComRef<IXMLDOMElement> found;
    // The search goes by namespace, not by prefix: psk:Thing resolves to urn:other here, and is
    // found under that.
    EXPECT_EQ(xml.FindNamedElement(nullptr, L"Feature", L"Thing", L"urn:other", found), S_OK);
    const std::wstring written = XmlText(ticket.get());
    EXPECT_TRUE(ParseXml(written).ok());
    // This also proves that psk was not bound a second time, since the checker reports a prefix
    // that stands for two namespaces. The names in urn:other pass because they resolve.
    EXPECT_TRUE(CheckPrintSchema(written).ok()) << CheckPrintSchema(written).Text();
}

TEST(XmlHandler, CapabilitiesDocument) {
    PtHandlerPair pair;
    // The document is built through the pair's XML handler, so the pair must have one; the last
    // case below leaves it out and gets E_FAIL.
    pair.m_pXml.reset(new CPTXmlHandler);
    CPTHandler handler;
    IXMLDOMDocument2* raw = nullptr;
    ASSERT_EQ(handler.CreateCapabilitiesDocument(&pair, &raw), S_OK);
    ComRef<IXMLDOMDocument2> document(raw);
    XmlTree tree = ParseXml(XmlText(document.get()));
    ASSERT_TRUE(tree.ok());
    EXPECT_EQ(tree.root->Expanded(), std::wstring(L"{") + kPsfUri + L"}PrintCapabilities");
    EXPECT_EQ(RootAttributeNames(document.get()), CapabilitiesRootAttributes());
    EXPECT_TRUE(tree.root->children.empty());
    // The pair's handler stays attached to the very document handed out, compared by pointer, so
    // later calls through the pair write into what the caller holds.
    EXPECT_EQ(pair.Xml()->document(), document.get());
    // A null pair is a wrong argument, while a pair without an XML handler is a plain failure; the
    // two codes keep them apart.
    EXPECT_EQ(handler.CreateCapabilitiesDocument(nullptr, &raw), E_INVALIDARG);
    PtHandlerPair empty;
    EXPECT_EQ(handler.CreateCapabilitiesDocument(&empty, &raw), E_FAIL);
}

TEST(XmlHandler, Searches) {
    ComRef<IXMLDOMDocument2> ticket = Ticket(
        L"<psf:Feature name=\"psk:Outer\"><psf:Feature name=\"psk:Inner\"><psf:Option/><psf:Option name=\"psk:B\"/>"
        L"</psf:Feature></psf:Feature><psf:Feature><psf:Option name=\"psk:A\"/></psf:Feature>"
        L"<psf:Feature name=\"nope:X\"/><psf:ParameterInit name=\"psk:Count\"/><psf:Property name=\"psk:P\"/>"
        L"<other:Feature xmlns:other=\"urn:x\" name=\"psk:Foreign\"/>");
    ASSERT_TRUE(ticket);
    CPTXmlHandler xml;
    ASSERT_EQ(xml.AttachDocument(ticket.get()), S_OK);
    ComRef<IXMLDOMElement> found;
    // Descendants count.
    ASSERT_EQ(xml.FindNamedElement(nullptr, L"Feature", L"Inner", kPskUri, found), S_OK);
    std::wstring local, uri;
    // The first Option that has a name.
    ASSERT_EQ(xml.GetChildElementName(found.get(), L"Option", local, uri), S_OK);
    EXPECT_EQ(local, L"B");
    EXPECT_EQ(xml.FindNamedElement(nullptr, L"Feature", L"Missing", kPskUri, found), S_FALSE);
    // found still held Inner from the search above; a miss has to clear it, or a caller that tests
    // only the reference would go on with the wrong element.
    EXPECT_FALSE(found);
    EXPECT_EQ(xml.FindParameterInit(L"Count", kPskUri, found), S_OK);
    // Direct children only, local name alone; no name or an unknown prefix
    // is skipped.
    std::vector<QName> names;
    // The root has four children called Feature. Outer is listed, the nameless one and nope:X are
    // skipped, and Foreign is listed although its element is in urn:x. Inner is one level too
    // deep.
    EXPECT_EQ(xml.CollectChildQNames(xml.root(), L"Feature", names), S_OK);
    EXPECT_EQ(names, (std::vector<QName>{QName(L"Outer", kPskUri), QName(L"Foreign", kPskUri)}));
    // A Feature whose Option names an undeclared prefix.
    ComRef<IXMLDOMDocument2> bad = Ticket(L"<psf:Feature name=\"psk:F\"><psf:Option name=\"zz:A\"/></psf:Feature>");
    // The same handler is attached to a second document, and the searches that follow must look in
    // that one.
    ASSERT_EQ(xml.AttachDocument(bad.get()), S_OK);
    ASSERT_EQ(xml.FindNamedElement(nullptr, L"Feature", L"F", kPskUri, found), S_OK);
    // An Option is there but its name cannot be resolved, which is a failure. On the next line
    // there is no such child at all, which is only S_FALSE. CollectChildQNames, by contrast, skips
    // an unresolvable name.
    EXPECT_EQ(xml.GetChildElementName(found.get(), L"Option", local, uri), E_FAIL);
    EXPECT_EQ(xml.GetChildElementName(found.get(), L"ScoredProperty", local, uri), S_FALSE);
}

// Each ParameterInit is one case for the integer reader. A holds a number typed as a string and is
// refused, B is read up to its first letter and gives 12, C has a leading blank and a sign, D has
// no Value, and E is beyond the range of int and is held at INT_MAX.
TEST(XmlHandler, ValueReaders) {
    ComRef<IXMLDOMDocument2> ticket = Ticket(
        L"<psf:ParameterInit name=\"psk:A\"><psf:Value xsi:type=\"xsd:string\">7</psf:Value></psf:ParameterInit>"
        L"<psf:ParameterInit name=\"psk:B\"><psf:Value xsi:type=\"xsd:integer\">12abc</psf:Value></psf:ParameterInit>"
        L"<psf:ParameterInit name=\"psk:C\"><psf:Value xsi:type=\"xsd:integer\"> -42</psf:Value></psf:ParameterInit>"
        L"<psf:ParameterInit name=\"psk:D\"/>"
        L"<psf:ParameterInit name=\"psk:E\"><psf:Value xsi:type=\"xsd:integer\">99999999999</psf:Value></psf:ParameterInit>");
    ASSERT_TRUE(ticket);
    CPTXmlHandler xml;
    ASSERT_EQ(xml.AttachDocument(ticket.get()), S_OK);
    const struct {
        const wchar_t* name;
        HRESULT result;
        int value;
    } cases[] = {{L"A", E_FAIL, -1}, {L"B", S_OK, 12}, {L"C", S_OK, -42}, {L"D", S_FALSE, -1}, {L"E", S_OK, INT_MAX}};
    for (const auto& c : cases) {
        ComRef<IXMLDOMElement> init;
        ASSERT_EQ(xml.FindParameterInit(c.name, kPskUri, init), S_OK);
        // Set to -1 for each case, so that A and D, which expect -1, show that the reader leaves
        // the caller's value alone when it has nothing to give.
        int value = -1;
        EXPECT_EQ(xml.GetIntegerValue(init.get(), value), c.result) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
    }
    ComRef<IXMLDOMElement> init;
    ASSERT_EQ(xml.FindParameterInit(L"A", kPskUri, init), S_OK);
    std::wstring text = L"kept";
    // The text reader takes the string-typed Value that the integer reader refused, and the last
    // argument may be null.
    EXPECT_EQ(xml.GetValueText(init.get(), text, nullptr), S_OK);
    EXPECT_EQ(text, L"7");
}

// The document is compared by its meaning and not put through CheckPrintSchema, which would report
// a ParameterRef in a ticket that has no ParameterInit.
TEST(XmlHandler, WritersQualifyThroughTheTable) {
    ComRef<IXMLDOMDocument2> ticket = Ticket(L"");
    CPTXmlHandler xml;
    ASSERT_EQ(xml.AttachDocument(ticket.get()), S_OK);
    ComRef<IXMLDOMElement> def;
    ASSERT_EQ(xml.CreateParameterDef(xml.root(), L"Count", kPskUri, def), S_OK);
    ASSERT_EQ(xml.AddDisplayName(def.get(), L"Copies"), S_OK);
    ComRef<IXMLDOMElement> prop;
    ASSERT_EQ(xml.CreateProperty(def.get(), L"DataType", kPsfUri, prop), S_OK);
    // The value is itself a qualified name. Both its type, QName, and its text, integer, have to
    // be written with a declared prefix, and the meaning below expects both expanded.
    ASSERT_EQ(xml.AddTypedValue(prop.get(), L"integer", kXsdUri, L"QName"), S_OK);
    ASSERT_EQ(xml.AddBooleanValue(def.get(), true), S_OK);
    ASSERT_EQ(xml.AddParameterRef(def.get(), L"Count"), S_OK);
    ASSERT_EQ(xml.SetConstrained(def.get(), L"None", kPskUri), S_OK);
    // An unknown namespace fails without touching the attribute: the None set just before must
    // still be there in the meaning checked below.
    EXPECT_EQ(xml.SetConstrained(def.get(), L"None", L"urn:unknown"), E_FAIL);
    // MeaningOf replaces prefixes by namespaces and sorts the attributes, so the searches below
    // depend on neither. It gives an empty string for text that does not parse, which would fail
    // them all.
    const std::wstring meaning = MeaningOf(XmlText(ticket.get()));
    const std::wstring psf = std::wstring(L"{") + kPsfUri + L"}";
    const std::wstring psk = std::wstring(L"{") + kPskUri + L"}";
    const std::wstring xsd = std::wstring(L"{") + kXsdUri + L"}";
    // Empty braces stand for an attribute in no namespace, and constrained comes before name
    // because the attributes are sorted.
    EXPECT_NE(meaning.find(L"<" + psf + L"ParameterDef {}constrained=\"" + psk + L"None\" {}name=\"" + psk + L"Count\">"),
              std::wstring::npos)
        << meaning;
    EXPECT_NE(meaning.find(L"<" + psf + L"Property {}name=\"" + psk + L"DisplayName\"><" + psf + L"Value {" + kXsiUri +
                           L"}type=\"" + xsd + L"string\">Copies</></>"),
              std::wstring::npos)
        << meaning;
    EXPECT_NE(meaning.find(L"type=\"" + xsd + L"QName\">" + xsd + L"integer</>"), std::wstring::npos) << meaning;
    EXPECT_NE(meaning.find(L"type=\"" + xsd + L"boolean\">true</>"), std::wstring::npos) << meaning;
}

// The caller's root as the helper is given it: every call goes to the real
// element, and those that would change the caller's document are counted.
class WatchedRoot : public IXMLDOMElement {
public:
    explicit WatchedRoot(IXMLDOMElement* real) : m_real(real) {}
    // Counts calls made on this element; the nodes and maps its readers hand out are the real
    // ones, and calls on those are not counted.
    int writes = 0;

    // Answers for itself and does not pass the question on: the real element would hand out
    // itself, and every write after that would miss the count. An interface not listed here is
    // refused for the same reason.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, IID_IXMLDOMNode) ||
            IsEqualIID(iid, IID_IXMLDOMElement)) {
            *out = static_cast<IXMLDOMElement*>(this);
            // By the COM rules the caller gets a reference of its own and will release it.
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The count is kept but deletes nothing at zero, because the object is a local variable of the
    // test.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override { return --m_references; }
    // The interface inherits these from IDispatch, so they have to exist; late-bound calls are
    // refused and cannot get past the counter.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

// Both lists arrive with their parentheses, so the name followed by args forms a complete call:
// QZ_READ(get_text, (BSTR * a), (a)) becomes a get_text that returns m_real->get_text(a).
#define QZ_READ(name, params, args) \
    HRESULT STDMETHODCALLTYPE name params override { return m_real->name args; }
// The count goes up before the call is passed on, so a write that the real element refuses is
// counted too.
#define QZ_WRITE(name, params, args) \
    HRESULT STDMETHODCALLTYPE name params override { \
        ++writes;                                   \
        return m_real->name args;                   \
    }
    // Each pure method of the interface needs a row, or the class stays abstract. The choice of
    // macro is what the test rests on: a method that alters this element or its tree belongs under
    // QZ_WRITE. So normalize, which merges text nodes, is a write, while cloneNode, whose copy
    // stands outside the tree, is a read.
    QZ_READ(get_nodeName, (BSTR * a), (a))
    QZ_READ(get_nodeValue, (VARIANT * a), (a))
    QZ_WRITE(put_nodeValue, (VARIANT a), (a))
    QZ_READ(get_nodeType, (DOMNodeType * a), (a))
    QZ_READ(get_parentNode, (IXMLDOMNode * *a), (a))
    QZ_READ(get_childNodes, (IXMLDOMNodeList * *a), (a))
    QZ_READ(get_firstChild, (IXMLDOMNode * *a), (a))
    QZ_READ(get_lastChild, (IXMLDOMNode * *a), (a))
    QZ_READ(get_previousSibling, (IXMLDOMNode * *a), (a))
    QZ_READ(get_nextSibling, (IXMLDOMNode * *a), (a))
    QZ_READ(get_attributes, (IXMLDOMNamedNodeMap * *a), (a))
    QZ_WRITE(insertBefore, (IXMLDOMNode * a, VARIANT b, IXMLDOMNode** c), (a, b, c))
    QZ_WRITE(replaceChild, (IXMLDOMNode * a, IXMLDOMNode* b, IXMLDOMNode** c), (a, b, c))
    QZ_WRITE(removeChild, (IXMLDOMNode * a, IXMLDOMNode** b), (a, b))
    QZ_WRITE(appendChild, (IXMLDOMNode * a, IXMLDOMNode** b), (a, b))
    QZ_READ(hasChildNodes, (VARIANT_BOOL * a), (a))
    QZ_READ(get_ownerDocument, (IXMLDOMDocument * *a), (a))
    QZ_READ(cloneNode, (VARIANT_BOOL a, IXMLDOMNode** b), (a, b))
    QZ_READ(get_nodeTypeString, (BSTR * a), (a))
    QZ_READ(get_text, (BSTR * a), (a))
    QZ_WRITE(put_text, (BSTR a), (a))
    QZ_READ(get_specified, (VARIANT_BOOL * a), (a))
    QZ_READ(get_definition, (IXMLDOMNode * *a), (a))
    QZ_READ(get_nodeTypedValue, (VARIANT * a), (a))
    QZ_WRITE(put_nodeTypedValue, (VARIANT a), (a))
    QZ_READ(get_dataType, (VARIANT * a), (a))
    QZ_WRITE(put_dataType, (BSTR a), (a))
    QZ_READ(get_xml, (BSTR * a), (a))
    QZ_READ(transformNode, (IXMLDOMNode * a, BSTR* b), (a, b))
    QZ_READ(selectNodes, (BSTR a, IXMLDOMNodeList** b), (a, b))
    QZ_READ(selectSingleNode, (BSTR a, IXMLDOMNode** b), (a, b))
    QZ_READ(get_parsed, (VARIANT_BOOL * a), (a))
    QZ_READ(get_namespaceURI, (BSTR * a), (a))
    QZ_READ(get_prefix, (BSTR * a), (a))
    QZ_READ(get_baseName, (BSTR * a), (a))
    QZ_READ(transformNodeToObject, (IXMLDOMNode * a, VARIANT b), (a, b))
    QZ_READ(get_tagName, (BSTR * a), (a))
    QZ_READ(getAttribute, (BSTR a, VARIANT* b), (a, b))
    QZ_WRITE(setAttribute, (BSTR a, VARIANT b), (a, b))
    QZ_WRITE(removeAttribute, (BSTR a), (a))
    QZ_READ(getAttributeNode, (BSTR a, IXMLDOMAttribute** b), (a, b))
    QZ_WRITE(setAttributeNode, (IXMLDOMAttribute * a, IXMLDOMAttribute** b), (a, b))
    QZ_WRITE(removeAttributeNode, (IXMLDOMAttribute * a, IXMLDOMAttribute** b), (a, b))
    QZ_READ(getElementsByTagName, (BSTR a, IXMLDOMNodeList** b), (a, b))
    QZ_WRITE(normalize, (), ())
#undef QZ_READ
#undef QZ_WRITE

private:
    // Not owned: no reference is taken, so the test keeps the real element alive for as long as
    // this wrapper is used.
    IXMLDOMElement* m_real;
    // One for the local variable itself.
    ULONG m_references = 1;
};

// Runs LoadRootNamespaces alone. AttachDocument would not do here, since it also adds missing
// declarations to the root.
class RootReader : public CXmlHandlerBase {
public:
    HRESULT Read(IXMLDOMElement* root) {
        // LoadRootNamespaces takes no argument, so the root has to be in place before the call.
        m_root = ComRef<IXMLDOMElement>::Share(root);
        return LoadRootNamespaces();
    }
};

// The root's declarations are read, whatever else the root holds, without
// a change to the caller's document.
TEST(XmlHandler, RootDeclarationsReadWithoutWriting) {
    const std::wstring declarations = std::wstring(L"xmlns:ns0001=\"") + kPsfUri + L"\" xmlns:ns0000=\"" + kPskUri + L"\"";
    // The same two declarations stand alone, after a default namespace and before an ordinary
    // attribute, so that neither neighbour may keep them from being read. The label tells which
    // root failed.
    const struct {
        const char* label;
        std::wstring root;
    } cases[] = {
        {"declarations alone", L"<ns0001:PrintTicket " + declarations + L"/>"},
        {"with a default namespace", L"<ns0001:PrintTicket xmlns=\"urn:x\" " + declarations + L"/>"},
        {"with another attribute", L"<ns0001:PrintTicket " + declarations + L" version=\"1\"/>"},
    };
    for (const auto& c : cases) {
        ComRef<IXMLDOMDocument2> ticket = LoadXml(c.root);
        ASSERT_TRUE(ticket) << c.label;
        ComRef<IXMLDOMElement> real;
        ASSERT_EQ(ticket->get_documentElement(real.Put()), S_OK) << c.label;
        WatchedRoot watched(real.get());
        {
            // The inner block ends the reader before the writes are counted, so anything it does
            // while letting go of the root is included, and the wrapper outlives it.
            RootReader reader;
            ASSERT_EQ(reader.Read(&watched), S_OK) << c.label;
            std::wstring uri;
            ASSERT_TRUE(reader.table()) << c.label;
            EXPECT_EQ(reader.table()->DeclaredUriOf(L"ns0001", uri), S_OK) << c.label;
            EXPECT_EQ(uri, kPsfUri) << c.label;
            EXPECT_EQ(reader.table()->DeclaredUriOf(L"ns0000", uri), S_OK) << c.label;
            EXPECT_EQ(uri, kPskUri) << c.label;
        }
        EXPECT_EQ(watched.writes, 0) << c.label;
    }
}

// A ticket with a default namespace on its root and none of the standard
// prefixes still gets them.
TEST(XmlHandler, RootWithoutStandardPrefixes) {
    ComRef<IXMLDOMDocument2> ticket =
        LoadXml(std::wstring(L"<PrintTicket xmlns=\"") + kPsfUri + L"\" version=\"1\"><Feature/></PrintTicket>");
    ASSERT_TRUE(ticket);
    CPTXmlHandler xml;
    ASSERT_EQ(xml.AttachDocument(ticket.get()), S_OK);
    std::wstring qualified;
    // The framework namespace is already the default one, but the answer must carry a prefix, so
    // psf has to be declared beside it. Two bindings for one namespace are legal XML.
    ASSERT_EQ(xml.QualifyName(L"X", kPsfUri, qualified), S_OK);
    EXPECT_EQ(qualified, L"psf:X");
    EXPECT_TRUE(IsWellFormed(ticket.get()));
}

}  // namespace
