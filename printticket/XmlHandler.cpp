/*
 * Builds and searches print ticket and print capabilities XML through the MSXML DOM. A handler
 * holds one document, its root element and a table of prefix and URI pairs, and the table turns a
 * local name and URI into the written name, such as psk:Name. Names cannot be qualified until the
 * table is filled, either by attaching a document or by registering the standard namespaces for a
 * document still to be built. Attaching reads the root's own declarations first and adds the
 * missing standard ones after. S_FALSE mostly means "not found" or "passed over", and since it is
 * a success code, callers compare with S_OK where the difference matters.
 */
#include "XmlHandler.h"

#include <climits>
#include <cwctype>

#include "Namespaces.h"
#include "PrintTicketProvider.h"

namespace {

constexpr wchar_t kXmlnsColon[] = L"xmlns:";
// Must equal the length of kXmlnsColon without its terminator: it both limits the comparison and
// marks where the prefix starts in a declaration's name.
constexpr size_t kXmlnsColonChars = 6;

// A null node or one whose type cannot be read counts as no element, so callers may pass on what
// they were given without testing it first.
bool IsElement(IXMLDOMNode* node) {
    DOMNodeType type = NODE_INVALID;
    return node != nullptr && SUCCEEDED(node->get_nodeType(&type)) && type == NODE_ELEMENT;
}

// A null uri accepts the local name in any namespace. Nodes without a base name, such as text,
// never match.
bool HasName(IXMLDOMNode* node, const wchar_t* uri, const wchar_t* local) {
    Bstr base, ns;
    if (node->get_baseName(base.Put()) != S_OK || wcscmp(base.c_str(), local) != 0) return false;
    if (uri == nullptr) return true;
    node->get_namespaceURI(ns.Put());
    return wcscmp(ns.c_str(), uri) == 0;
}

// Every element below start in document order, without recursion (tickets
// come from outside and may nest deeply); visit answers false to stop.
template <class Visit>
HRESULT WalkElements(IXMLDOMNode* start, Visit visit) {
    ComRef<IXMLDOMNode> node;
    HRESULT hr = start->get_firstChild(node.Put());
    if (FAILED(hr)) return hr;
    // Depth counts levels below start, and reaching 0 means the climb is back at start, whose own
    // siblings are not part of the walk. For start holding a, which holds b: a is visited at 1 and
    // b at 2, then the climb goes to 1 and to 0 and ends.
    int depth = 1;
    while (node) {
        if (IsElement(node.get())) {
            auto element = node.As<IXMLDOMElement>(IID_IXMLDOMElement);
            if (element && !visit(element)) return S_OK;
        }
        // The next node is looked up from the current one after the visit, so visit must leave the
        // element in its place. A detached element has no sibling or parent to go on from, and the
        // walk would end in E_FAIL.
        ComRef<IXMLDOMNode> next;
        if (SUCCEEDED(node->get_firstChild(next.Put())) && next) {
            node = std::move(next);
            ++depth;
            continue;
        }
        while (depth > 0) {
            if (SUCCEEDED(node->get_nextSibling(next.Put())) && next) break;
            // Tested before the step to the parent: from a direct child of start that step would
            // land on start itself and continue with what follows it.
            if (--depth == 0) break;
            if (FAILED(node->get_parentNode(next.Put())) || !next) return E_FAIL;
            node = std::move(next);
        }
        if (depth == 0) break;
        node = std::move(next);
    }
    return S_OK;
}

// The attribute's qualified name as written, and its text.
HRESULT AttributeText(IXMLDOMNode* attribute, std::wstring& value) {
    // Only the text is handed out. The length comes from the BSTR and not from a terminator, and a
    // value that is no string, or a null one, is an error and leaves value as it was.
    Variant v;
    if (FAILED(attribute->get_nodeValue(v.out()))) return E_FAIL;
    if (v.get().vt != VT_BSTR || v.get().bstrVal == nullptr) return E_FAIL;
    value.assign(v.get().bstrVal, SysStringLen(v.get().bstrVal));
    return S_OK;
}

// The node kind travels as an integer VARIANT, which owns nothing and needs no clearing. S_OK
// without a node is turned into E_FAIL, so after S_OK out can be used unchecked.
HRESULT CreateNode(IXMLDOMDocument2* document, DOMNodeType kind, const wchar_t* name, const wchar_t* uri,
                   ComRef<IXMLDOMNode>& out) {
    VARIANT type;
    VariantInit(&type);
    type.vt = VT_I4;
    type.lVal = kind;
    Bstr bname(name), buri(uri);
    HRESULT hr = document->createNode(type, bname.get(), buri.get(), out.Put());
    if (hr == S_OK && !out) hr = E_FAIL;
    return hr;
}

// An attribute node of that name and namespace holding the value, set on
// the element.
HRESULT SetAttributeNode(IXMLDOMDocument2* document, IXMLDOMElement* element, const wchar_t* name, const wchar_t* uri,
                         const wchar_t* value) {
    ComRef<IXMLDOMNode> attribute;
    // The DOM fixes a node's namespace when the node is created, and setAttribute takes none, so a
    // namespaced attribute has to be made as a node and then attached.
    HRESULT hr = CreateNode(document, NODE_ATTRIBUTE, name, uri, attribute);
    if (FAILED(hr)) return hr;
    Variant text;
    text.SetText(value);
    if (FAILED(hr = attribute->put_nodeValue(text.get()))) return hr;
    auto typed = attribute.As<IXMLDOMAttribute>(IID_IXMLDOMAttribute);
    if (!typed) return E_FAIL;
    // Setting a node whose name the element already carries replaces the old attribute. The DOM
    // hands that one back as a reference, which is dropped here.
    ComRef<IXMLDOMAttribute> replaced;
    return element->setAttributeNode(typed.get(), replaced.Put());
}

// Each attribute the map hands out, with its name as written; visit
// answers false to stop. Some implementations cannot hand out a default
// namespace declaration: it is passed over.
template <class Visit>
HRESULT ForEachAttribute(IXMLDOMNamedNodeMap* attributes, Visit visit) {
    // Stays 0 when the length cannot be read, so the map then counts as empty and the result is
    // S_OK.
    long count = 0;
    attributes->get_length(&count);
    for (long i = 0; i < count; ++i) {
        ComRef<IXMLDOMNode> attribute;
        if (FAILED(attributes->get_item(i, attribute.Put())) || !attribute) continue;
        Bstr name;
        const HRESULT hr = attribute->get_nodeName(name.Put());
        // Unlike an item that is not handed out, one whose name cannot be read ends the walk with
        // an error.
        if (FAILED(hr)) return hr;
        if (!visit(name, attribute.get())) break;
    }
    return S_OK;
}

}  // namespace

PrivateName::PrivateName(std::wstring local) : name(std::move(local)), ns(kPrivateUri) {}

// ------------------------------------------------------------ NamespaceTable

HRESULT NamespaceTable::Add(const std::wstring& prefix, const std::wstring& uri, bool declared) {
    // Only the exact pair counts as a duplicate: one URI may have several prefixes and one prefix
    // several URIs, and lookups take the entry added first. A pair already held keeps its declared
    // flag, so adding it again with false does not undo an earlier true.
    for (const Entry& e : m_entries)
        if (e.prefix == prefix && e.uri == uri) return S_OK;
    m_entries.push_back({prefix, uri, declared});
    return S_OK;
}

// S_FALSE when the pair was never added. The flag records that the root really carries the
// declaration, so it is set only after the attribute has been written.
HRESULT NamespaceTable::MarkDeclared(const std::wstring& prefix, const std::wstring& uri) {
    for (Entry& e : m_entries)
        if (e.prefix == prefix && e.uri == uri) {
            e.declared = true;
            return S_OK;
        }
    return S_FALSE;
}

// The earliest entry for the URI wins, declared or not. On S_FALSE neither output is touched.
HRESULT NamespaceTable::PrefixOf(const std::wstring& uri, std::wstring& prefix, bool* declared) const {
    for (const Entry& e : m_entries)
        if (e.uri == uri) {
            prefix = e.prefix;
            if (declared != nullptr) *declared = e.declared;
            return S_OK;
        }
    return S_FALSE;
}

// Also finds prefixes that are registered but not yet written on a root; DeclaredUriOf leaves
// those out.
HRESULT NamespaceTable::UriOf(const std::wstring& prefix, std::wstring& uri) const {
    for (const Entry& e : m_entries)
        if (e.prefix == prefix) {
            uri = e.uri;
            return S_OK;
        }
    return S_FALSE;
}

HRESULT NamespaceTable::DeclaredUriOf(const std::wstring& prefix, std::wstring& uri) const {
    for (const Entry& e : m_entries)
        if (e.declared && e.prefix == prefix) {
            uri = e.uri;
            return S_OK;
        }
    return S_FALSE;
}

// ------------------------------------------------------------ CXmlHandlerBase

HRESULT CXmlHandlerBase::EnsureTable() {
    // An existing table is kept with its entries, so this can be called before any use.
    if (m_table) return S_OK;
    m_table.reset(new (std::nothrow) NamespaceTable);
    return m_table ? S_OK : E_OUTOFMEMORY;
}

void CXmlHandlerBase::Release() {
    m_root.Reset();
    m_document.Reset();
    m_table.reset();
}

// A URI the root already declares is left alone, whatever prefix was asked for: if the root binds
// it to p and psk is requested, nothing is written and QualifyName goes on producing p: names.
HRESULT CXmlHandlerBase::DeclareNamespace(const wchar_t* prefix, const wchar_t* uri) {
    if (!m_table || !m_document || !m_root || prefix == nullptr || uri == nullptr) return E_FAIL;
    std::wstring found;
    bool declared = false;
    HRESULT hr = m_table->PrefixOf(uri, found, &declared);
    if (FAILED(hr)) return hr;
    if (hr == S_OK && declared) return S_OK;
    // A root that binds the prefix to another URI keeps it: declaring it
    // again would rebind every name the document writes with it.
    if (m_table->DeclaredUriOf(prefix, found) == S_OK && found != uri) return S_FALSE;
    // Entered as undeclared and marked only once the attribute is on the root, so a failed write
    // does not leave an entry that claims to be declared.
    m_table->Add(prefix, uri, false);
    hr = SetAttributeNode(m_document.get(), m_root.get(), (std::wstring(kXmlnsColon) + prefix).c_str(), L"", uri);
    if (FAILED(hr)) return hr;
    return m_table->MarkDeclared(prefix, uri) == S_OK ? S_OK : E_FAIL;
}

HRESULT CXmlHandlerBase::LoadRootNamespaces() {
    if (!m_root) return E_FAIL;
    ComRef<IXMLDOMNamedNodeMap> attributes;
    HRESULT hr = m_root->get_attributes(attributes.Put());
    if (FAILED(hr)) return hr;
    long count = 0;
    // A root without attributes gives S_FALSE and leaves the table as it was. After Release that
    // means no table at all, which is why DeclareStandardNamespaces makes one itself.
    if (!attributes || FAILED(attributes->get_length(&count)) || count <= 0) return S_FALSE;
    std::unique_ptr<NamespaceTable> table(new (std::nothrow) NamespaceTable);
    if (!table) return E_OUTOFMEMORY;
    // The new table replaces the old one, dropping entries registered earlier, so that what the
    // root declares comes first in later lookups.
    m_table = std::move(table);
    bool plain = false;
    if (FAILED(hr = ReadRootDeclarations(attributes.get(), plain))) return hr;
    // Some implementations hand out a root's declarations by the wrong
    // positions while it has no other attribute: read them again beside
    // one of ours, on a copy of the root that belongs to no tree, so the
    // caller's document is never written.
    if (!plain) {
        static const wchar_t kProbe[] = L"qzNamespaceProbe";
        ComRef<IXMLDOMNode> copy;
        ComRef<IXMLDOMElement> element;
        if (SUCCEEDED(m_root->cloneNode(VARIANT_FALSE, copy.Put())) && copy)
            element = copy.As<IXMLDOMElement>(IID_IXMLDOMElement);
        Variant empty;
        empty.SetText(L"");
        Bstr probe(kProbe);
        // The second reading fills the same table, where Add ignores pairs already held. If the
        // copy cannot be made or given the extra attribute, the first reading stands.
        if (element && SUCCEEDED(element->setAttribute(probe.get(), empty.get())) &&
            SUCCEEDED(element->get_attributes(attributes.Put())) && attributes &&
            FAILED(hr = ReadRootDeclarations(attributes.get(), plain)))
            return hr;
    }
    return S_OK;
}

// Needs m_table to exist. Sets plain when an attribute is seen that is no namespace declaration
// and never clears it; a default xmlns declaration neither sets it nor enters the table.
HRESULT CXmlHandlerBase::ReadRootDeclarations(IXMLDOMNamedNodeMap* attributes, bool& plain) {
    HRESULT result = S_OK;
    HRESULT walked = ForEachAttribute(attributes, [&](const Bstr& name, IXMLDOMNode* attribute) {
        // The written name tells a declaration, whether the implementation
        // reports the xmlns prefix or not.
        if (wcsncmp(name.c_str(), kXmlnsColon, kXmlnsColonChars) != 0 || name.length() <= kXmlnsColonChars) {
            plain = plain || wcscmp(name.c_str(), L"xmlns") != 0;
            return true;
        }
        std::wstring uri;
        if (FAILED(result = AttributeText(attribute, uri))) return false;
        // The prefix is what follows the colon: xmlns:psk gives psk. The pair is marked declared
        // because it was read from the root.
        m_table->Add(name.c_str() + kXmlnsColonChars, uri, true);
        return true;
    });
    // The callback can only stop the walk, so a value that could not be read is carried out
    // through result; an error of the walk itself goes first.
    return FAILED(walked) ? walked : result;
}

// Joins the table's first prefix for the URI with the local name, as in psf and Feature giving
// psf:Feature. An unknown URI is E_FAIL here, not S_FALSE, because no correct name can be written
// without a prefix.
HRESULT CXmlHandlerBase::QualifyName(const wchar_t* local, const wchar_t* uri, std::wstring& out) const {
    if (!m_table || local == nullptr || uri == nullptr) return E_FAIL;
    std::wstring prefix;
    if (m_table->PrefixOf(uri, prefix) != S_OK) return E_FAIL;
    out = prefix + L":" + local;
    return S_OK;
}

// Splits at the first colon: psk:A4 gives psk and A4, a:b:c gives a and b:c. Without a colon the
// prefix is empty and the whole name is local.
void CXmlHandlerBase::SplitQualifiedName(const std::wstring& name, std::wstring& prefix, std::wstring& local) {
    const size_t colon = name.find(L':');
    if (colon == std::wstring::npos) {
        prefix.clear();
        local = name;
    } else {
        prefix = name.substr(0, colon);
        local = name.substr(colon + 1);
    }
}

// A null document means the attached one. Passing a document allows elements to be made before
// anything is attached, but the table must already know the framework URI.
HRESULT CXmlHandlerBase::CreateFrameworkElement(IXMLDOMDocument2* document, const wchar_t* local,
                                                ComRef<IXMLDOMElement>& out) {
    out.Reset();
    IXMLDOMDocument2* doc = document != nullptr ? document : m_document.get();
    if (doc == nullptr) return E_FAIL;
    std::wstring name;
    HRESULT hr = QualifyName(local, kPsfUri, name);
    if (FAILED(hr)) return hr;
    ComRef<IXMLDOMNode> node;
    if (FAILED(hr = CreateNode(doc, NODE_ELEMENT, name.c_str(), kPsfUri, node))) return hr;
    out = node.As<IXMLDOMElement>(IID_IXMLDOMElement);
    return out ? S_OK : E_FAIL;
}

HRESULT CXmlHandlerBase::RemoveChild(IXMLDOMNode* parent, IXMLDOMNode* child) {
    if (parent == nullptr || child == nullptr) return E_INVALIDARG;
    ComRef<IXMLDOMNode> removed;
    return parent->removeChild(child, removed.Put());
}

HRESULT CXmlHandlerBase::ReplaceChild(IXMLDOMNode* parent, IXMLDOMNode* newChild, IXMLDOMNode* oldChild) {
    if (parent == nullptr || newChild == nullptr || oldChild == nullptr) return E_FAIL;
    ComRef<IXMLDOMNode> replaced;
    return parent->replaceChild(newChild, oldChild, replaced.Put()) == S_OK ? S_OK : E_FAIL;
}

// With a null uri the name is written as given; otherwise it gets the table's prefix and its
// namespace through an attribute node. The table must exist in both cases.
HRESULT CXmlHandlerBase::SetAttribute(IXMLDOMDocument2* document, IXMLDOMElement* element, const wchar_t* local,
                                      const wchar_t* uri, const wchar_t* value) {
    IXMLDOMDocument2* doc = document != nullptr ? document : m_document.get();
    if (doc == nullptr || !m_table) return E_FAIL;
    if (element == nullptr || local == nullptr || value == nullptr) return E_INVALIDARG;
    if (uri == nullptr) {
        Variant text;
        text.SetText(value);
        return element->setAttribute(Bstr(local).get(), text.get());
    }
    std::wstring name;
    HRESULT hr = QualifyName(local, uri, name);
    if (FAILED(hr)) return hr;
    return SetAttributeNode(doc, element, name.c_str(), uri, value);
}

// S_FALSE covers a node that is no element and an attribute that is absent, and value is then
// untouched. A URI without a prefix in the table is an error instead, since there is no written
// name to look for.
HRESULT CXmlHandlerBase::GetAttribute(IXMLDOMNode* node, const wchar_t* local, const wchar_t* uri,
                                      std::wstring& value) {
    if (!IsElement(node) || local == nullptr) return S_FALSE;
    std::wstring name = local;
    HRESULT hr = S_OK;
    if (uri != nullptr && FAILED(hr = QualifyName(local, uri, name))) return hr;
    ComRef<IXMLDOMNamedNodeMap> attributes;
    if (FAILED(hr = node->get_attributes(attributes.Put())) || !attributes) return S_FALSE;
    // By the written name: attributes an implementation made itself need
    // not report their namespace.
    HRESULT result = S_FALSE;
    hr = ForEachAttribute(attributes.get(), [&](const Bstr& written, IXMLDOMNode* attribute) {
        if (name != written.c_str()) return true;
        result = AttributeText(attribute, value);
        return false;
    });
    return FAILED(hr) ? hr : result;
}

// Collects matches at any depth below element, not just its children, in document order. The
// element itself is not considered, and out is emptied first.
HRESULT CXmlHandlerBase::GetFrameworkElements(IXMLDOMNode* element, const wchar_t* local, ElementList& out) {
    out.clear();
    if (element == nullptr || local == nullptr) return E_INVALIDARG;
    return WalkElements(element, [&](ComRef<IXMLDOMElement>& found) {
        if (HasName(found.get(), kPsfUri, local)) out.push_back(found);
        return true;
    });
}

// Compares written text: the expected name is given the table's prefix and must equal the
// attribute's value exactly. A missing attribute and a different value both answer S_FALSE.
HRESULT CXmlHandlerBase::AttributeEquals(IXMLDOMNode* node, const wchar_t* attributeLocal,
                                         const wchar_t* attributeUri, const wchar_t* expectedLocal,
                                         const wchar_t* expectedUri) {
    if (expectedLocal == nullptr) return E_INVALIDARG;
    std::wstring expected = expectedLocal;
    if (expectedUri != nullptr && FAILED(QualifyName(expectedLocal, expectedUri, expected))) return E_FAIL;
    std::wstring value;
    HRESULT hr = GetAttribute(node, attributeLocal, attributeUri, value);
    if (hr != S_OK) return hr;
    return value == expected ? S_OK : S_FALSE;
}

// With a URI the text becomes a qualified name; with a null one it is written literally, as for
// numbers and display names.
HRESULT CXmlHandlerBase::AppendQualifiedText(IXMLDOMNode* element, const wchar_t* local, const wchar_t* uri) {
    if (!m_document) return E_FAIL;
    if (element == nullptr || local == nullptr) return E_INVALIDARG;
    std::wstring text = local;
    HRESULT hr = S_OK;
    if (uri != nullptr && m_table && FAILED(hr = QualifyName(local, uri, text))) return E_FAIL;
    ComRef<IXMLDOMText> node;
    if (FAILED(hr = m_document->createTextNode(Bstr(text.c_str()).get(), node.Put())) || !node) return E_FAIL;
    ComRef<IXMLDOMNode> appended;
    return element->appendChild(node.get(), appended.Put());
}

// ------------------------------------------------------------ CPTXmlHandler

HRESULT CPTXmlHandler::CreateDocument(ComRef<IXMLDOMDocument2>& out) {
    out.Reset();
    ComRef<IXMLDOMDocument2> document;
    if (FAILED(CoCreateInstance(kClsidDomDocument60, nullptr, CLSCTX_INPROC_SERVER, kIidXmlDomDocument2,
                                reinterpret_cast<void**>(document.Put()))) ||
        !document)
        return E_FAIL;
    // Set before anything is loaded: loading then completes before the call returns, and the
    // parser neither validates nor fetches external definitions.
    if (FAILED(document->put_async(VARIANT_FALSE)) || FAILED(document->put_validateOnParse(VARIANT_FALSE)) ||
        FAILED(document->put_resolveExternals(VARIANT_FALSE)))
        return E_FAIL;
    ComRef<IXMLDOMProcessingInstruction> declaration;
    if (FAILED(document->createProcessingInstruction(Bstr(L"xml").get(),
                                                     Bstr(L"version=\"1.0\" encoding=\"UTF-8\"").get(),
                                                     declaration.Put())) ||
        !declaration)
        return E_FAIL;
    ComRef<IXMLDOMNode> appended;
    // The XML declaration has to be the first node of a document, so it is appended here, before
    // any root can be.
    if (FAILED(document->appendChild(declaration.get(), appended.Put()))) return E_FAIL;
    out = std::move(document);
    return S_OK;
}

// The table must already hold the framework namespace, for instance from
// RegisterStandardNamespaces, or no element can be named. If appending fails the root is reset, so
// the caller is not left with one outside the document.
HRESULT CPTXmlHandler::CreateCapabilitiesRoot(IXMLDOMDocument2* document, ComRef<IXMLDOMElement>& root) {
    if (document == nullptr) return E_INVALIDARG;
    HRESULT hr = CreateFrameworkElement(document, L"PrintCapabilities", root);
    if (FAILED(hr)) return hr;
    ComRef<IXMLDOMNode> appended;
    if (FAILED(hr = document->appendChild(root.get(), appended.Put()))) root.Reset();
    return hr;
}

// The previous document is let go first, even if the new one is then refused. A table filled by
// RegisterStandardNamespaces goes with it and is rebuilt from the new root.
HRESULT CPTXmlHandler::AttachDocument(IXMLDOMDocument2* document) {
    Release();
    if (document == nullptr) return E_INVALIDARG;
    m_document = ComRef<IXMLDOMDocument2>::Share(document);
    if (FAILED(m_document->get_documentElement(m_root.Put())) || !m_root) {
        Release();
        return E_FAIL;
    }
    HRESULT hr = LoadRootNamespaces();
    if (FAILED(hr)) {
        Release();
        return hr;
    }
    // Comes after the root's declarations are read, since DeclareNamespace relies on them to avoid
    // repeating a URI or rebinding a prefix in use. Attaching can therefore add attributes to the
    // caller's root.
    return DeclareStandardNamespaces();
}

// Makes the standard prefixes usable for names without writing to any root, which serves a
// document whose root does not exist yet.
HRESULT CPTXmlHandler::RegisterStandardNamespaces() {
    HRESULT hr = EnsureTable();
    if (FAILED(hr)) return hr;
    for (const StandardNamespace& ns : kStandardNamespaces)
        if (FAILED(hr = m_table->Add(ns.prefix, ns.uri, false))) return hr;
    return S_OK;
}

HRESULT CPTXmlHandler::DeclareStandardNamespaces() {
    if (!m_root) return E_FAIL;
    HRESULT hr = EnsureTable();
    if (FAILED(hr)) return hr;
    // DeclareNamespace answers S_FALSE where the root uses the prefix for another URI. That does
    // not stop the loop, and the result is still S_OK.
    for (const StandardNamespace& ns : kStandardNamespaces)
        if (FAILED(hr = DeclareNamespace(ns.prefix, ns.uri))) return hr;
    return S_OK;
}

// Looks at direct children only and appends to list without clearing it, so several calls can
// gather into one list. Repeated names are kept.
HRESULT CPTXmlHandler::CollectChildQNames(IXMLDOMNode* element, const wchar_t* local, std::vector<QName>& list) {
    if (element == nullptr || local == nullptr) return E_INVALIDARG;
    ComRef<IXMLDOMNode> child;
    HRESULT hr = element->get_firstChild(child.Put());
    if (FAILED(hr)) return hr;
    while (child) {
        hr = AddChildQName(child.get(), local, list);
        if (hr != S_OK && hr != S_FALSE) return FAILED(hr) ? hr : E_FAIL;
        ComRef<IXMLDOMNode> next;
        if (FAILED(hr = child->get_nextSibling(next.Put()))) return hr;
        child = std::move(next);
    }
    return S_OK;
}

// The tag is matched in any namespace. S_FALSE passes over a child that is another element, has no
// name attribute, or uses a prefix the table does not know.
HRESULT CPTXmlHandler::AddChildQName(IXMLDOMNode* node, const wchar_t* local, std::vector<QName>& list) {
    if (!IsElement(node) || !HasName(node, nullptr, local)) return S_FALSE;
    std::wstring value;
    HRESULT hr = GetAttribute(node, L"name", nullptr, value);
    if (hr != S_OK) return hr;
    std::wstring prefix, name, uri;
    SplitQualifiedName(value, prefix, name);
    if (!m_table || m_table->UriOf(prefix, uri) != S_OK) return S_FALSE;
    list.emplace_back(name, uri);
    return S_OK;
}

// With a null nameLocal the element gets no name attribute, and with a null nameUri the name is
// written without a prefix. With another placement than AppendToParent the element comes back
// detached, for the caller to insert.
HRESULT CPTXmlHandler::CreateNamedElement(const wchar_t* tag, const wchar_t* nameLocal, const wchar_t* nameUri,
                                          ComRef<IXMLDOMElement>& out, IXMLDOMNode* parent, Placement placement) {
    out.Reset();
    if (placement == Placement::AppendToParent && parent == nullptr) return E_INVALIDARG;
    ComRef<IXMLDOMElement> element;
    HRESULT hr = CreateFrameworkElement(nullptr, tag, element);
    if (FAILED(hr)) return hr;
    if (nameLocal != nullptr) {
        std::wstring name = nameLocal;
        if (nameUri != nullptr && FAILED(hr = QualifyName(nameLocal, nameUri, name))) return hr;
        if (FAILED(hr = SetAttribute(nullptr, element.get(), L"name", nullptr, name.c_str()))) return hr;
    }
    // Appended last, so a name that cannot be qualified or set leaves the parent unchanged.
    if (placement == Placement::AppendToParent && FAILED(hr = AppendChild(parent, element.get()))) return hr;
    out = std::move(element);
    return S_OK;
}

HRESULT CPTXmlHandler::CreateFeature(const wchar_t* nameLocal, const wchar_t* nameUri, ComRef<IXMLDOMElement>& out,
                                     IXMLDOMNode* parent, Placement placement) {
    return CreateNamedElement(L"Feature", nameLocal, nameUri, out, parent, placement);
}

HRESULT CPTXmlHandler::CreateProperty(IXMLDOMNode* parent, const wchar_t* nameLocal, const wchar_t* nameUri,
                                      ComRef<IXMLDOMElement>& out) {
    return CreateNamedElement(L"Property", nameLocal, nameUri, out, parent, Placement::AppendToParent);
}

HRESULT CPTXmlHandler::CreateOption(IXMLDOMNode* parent, const wchar_t* nameLocal, const wchar_t* nameUri,
                                    ComRef<IXMLDOMElement>& out) {
    return CreateNamedElement(L"Option", nameLocal, nameUri, out, parent, Placement::AppendToParent);
}

HRESULT CPTXmlHandler::CreateScoredProperty(IXMLDOMNode* parent, const wchar_t* nameLocal, const wchar_t* nameUri,
                                            ComRef<IXMLDOMElement>& out) {
    return CreateNamedElement(L"ScoredProperty", nameLocal, nameUri, out, parent, Placement::AppendToParent);
}

HRESULT CPTXmlHandler::CreateParameterDef(IXMLDOMNode* parent, const wchar_t* nameLocal, const wchar_t* nameUri,
                                          ComRef<IXMLDOMElement>& out) {
    return CreateNamedElement(L"ParameterDef", nameLocal, nameUri, out, parent, Placement::AppendToParent);
}

// Two prefixes are looked up: one for the type attribute's own name and one for the type in its
// text, as in xsi:type holding xsd:integer. A null type leaves the value untyped.
HRESULT CPTXmlHandler::CreateValue(IXMLDOMNode* parent, const wchar_t* type, ComRef<IXMLDOMElement>& out) {
    out.Reset();
    if (parent == nullptr) return E_INVALIDARG;
    ComRef<IXMLDOMElement> value;
    HRESULT hr = CreateFrameworkElement(nullptr, L"Value", value);
    if (FAILED(hr)) return hr;
    if (type != nullptr) {
        std::wstring typeName;
        if (FAILED(hr = QualifyName(type, kXsdUri, typeName))) return hr;
        if (FAILED(hr = SetAttribute(nullptr, value.get(), L"type", kXsiUri, typeName.c_str()))) return hr;
    }
    if (FAILED(hr = AppendChild(parent, value.get()))) return hr;
    out = std::move(value);
    return S_OK;
}

HRESULT CPTXmlHandler::AddTypedValue(IXMLDOMNode* parent, const wchar_t* text, const wchar_t* textUri,
                                     const wchar_t* type) {
    ComRef<IXMLDOMElement> value;
    HRESULT hr = CreateValue(parent, type, value);
    if (FAILED(hr)) return hr;
    return AppendQualifiedText(value.get(), text, textUri);
}

HRESULT CPTXmlHandler::AddIntegerValue(IXMLDOMNode* parent, int number) {
    // Room enough for the longest int, -2147483648, which takes 11 characters and a terminator.
    wchar_t text[16];
    swprintf(text, 16, L"%d", number);
    return AddTypedValue(parent, text, nullptr, L"integer");
}

HRESULT CPTXmlHandler::AddBooleanValue(IXMLDOMNode* parent, bool flag) {
    return AddTypedValue(parent, flag ? L"true" : L"false", nullptr, L"boolean");
}

HRESULT CPTXmlHandler::AddDisplayName(IXMLDOMNode* parent, const wchar_t* text) {
    ComRef<IXMLDOMElement> property;
    HRESULT hr = CreateProperty(parent, L"DisplayName", kPskUri, property);
    if (FAILED(hr)) return hr;
    return AddTypedValue(property.get(), text, nullptr, L"string");
}

HRESULT CPTXmlHandler::AddParameterRef(IXMLDOMNode* parent, const wchar_t* name) {
    ComRef<IXMLDOMElement> reference;
    return CreateNamedElement(L"ParameterRef", name, kPskUri, reference, parent, Placement::AppendToParent);
}

HRESULT CPTXmlHandler::SetConstrained(IXMLDOMElement* element, const wchar_t* local, const wchar_t* uri) {
    std::wstring name;
    if (FAILED(QualifyName(local, uri, name))) return E_FAIL;
    return SetAttribute(nullptr, element, L"constrained", nullptr, name.c_str());
}

// Searches at any depth and takes the first matching element that has a name attribute. If that
// name's prefix is unknown the answer is E_FAIL; later elements are not tried. The outputs change
// only on S_OK.
HRESULT CPTXmlHandler::GetChildElementName(IXMLDOMNode* element, const wchar_t* tag, std::wstring& local,
                                           std::wstring& uri) {
    ElementList found;
    HRESULT hr = GetFrameworkElements(element, tag, found);
    if (FAILED(hr)) return hr;
    for (const auto& candidate : found) {
        std::wstring name;
        if (GetAttribute(candidate.get(), L"name", nullptr, name) != S_OK) continue;
        std::wstring prefix, part, resolved;
        SplitQualifiedName(name, prefix, part);
        if (!m_table || m_table->UriOf(prefix, resolved) != S_OK) return E_FAIL;
        local = std::move(part);
        uri = std::move(resolved);
        return S_OK;
    }
    return S_FALSE;
}

// S_FALSE means there is no Value below element, E_FAIL that there are some but none of the wanted
// type. The first fitting one decides.
HRESULT CPTXmlHandler::GetValueText(IXMLDOMNode* element, std::wstring& text, const wchar_t* type) {
    ElementList values;
    HRESULT hr = GetFrameworkElements(element, L"Value", values);
    if (FAILED(hr)) return hr;
    if (values.empty()) return S_FALSE;
    for (const auto& value : values) {
        if (type != nullptr) {
            hr = AttributeEquals(value.get(), L"type", kXsiUri, type, kXsdUri);
            if (FAILED(hr)) return hr;
            if (hr != S_OK) continue;
        }
        Bstr content;
        if (FAILED(hr = value->get_text(content.Put()))) return hr;
        // An empty Value still answers S_OK but leaves text as the caller passed it.
        if (content.length() > 0) text.assign(content.c_str(), content.length());
        return S_OK;
    }
    return E_FAIL;
}

HRESULT CPTXmlHandler::GetIntegerValue(IXMLDOMNode* element, int& number) {
    std::wstring text;
    HRESULT hr = GetValueText(element, text, L"integer");
    if (hr != S_OK) return hr;
    // The text starts out empty here, so an empty integer value reads as 0. When the result is not
    // S_OK, number keeps its old value.
    number = ParseDecimal(text.c_str());
    return S_OK;
}

// A null start means the root. Only elements below start are tested, never start itself, and the
// first match in document order is returned.
HRESULT CPTXmlHandler::FindNamedElement(IXMLDOMNode* start, const wchar_t* tag, const wchar_t* nameLocal,
                                        const wchar_t* nameUri, ComRef<IXMLDOMElement>& out) {
    out.Reset();
    if (start == nullptr) start = m_root.get();
    if (start == nullptr) return E_FAIL;
    if (tag == nullptr || nameLocal == nullptr) return E_INVALIDARG;
    HRESULT result = S_FALSE;
    HRESULT walked = WalkElements(start, [&](ComRef<IXMLDOMElement>& element) {
        if (!HasName(element.get(), kPsfUri, tag)) return true;
        HRESULT hr = AttributeEquals(element.get(), L"name", nullptr, nameLocal, nameUri);
        // A different or missing name lets the walk go on; a match or an error ends it, and result
        // carries which of the two it was.
        if (hr == S_FALSE) return true;
        result = hr;
        if (hr == S_OK) out = element;
        return false;
    });
    return FAILED(walked) ? walked : result;
}

HRESULT CPTXmlHandler::FindParameterInit(const wchar_t* nameLocal, const wchar_t* nameUri,
                                         ComRef<IXMLDOMElement>& out) {
    return FindNamedElement(nullptr, L"ParameterInit", nameLocal, nameUri, out);
}

HRESULT CPTXmlHandler::FindScoredProperty(IXMLDOMNode* parent, const wchar_t* nameLocal,
                                          ComRef<IXMLDOMElement>& out) {
    // Refused here because FindNamedElement would take a null start as the root and search the
    // whole document.
    if (parent == nullptr) return E_INVALIDARG;
    return FindNamedElement(parent, L"ScoredProperty", nameLocal, kPskUri, out);
}

HRESULT CPTXmlHandler::AppendChild(IXMLDOMNode* parent, IXMLDOMNode* child) {
    if (parent == nullptr || child == nullptr) return E_INVALIDARG;
    ComRef<IXMLDOMNode> appended;
    HRESULT hr = parent->appendChild(child, appended.Put());
    // Success codes other than S_OK become errors, so callers that test only with FAILED know the
    // child was appended.
    return hr == S_OK ? S_OK : (FAILED(hr) ? hr : E_FAIL);
}

HRESULT CPTXmlHandler::GetText(IXMLDOMNode* node, std::wstring& text) {
    if (node == nullptr) return E_INVALIDARG;
    Bstr content;
    HRESULT hr = node->get_text(content.Put());
    if (FAILED(hr)) return hr;
    // Empty text is S_FALSE and leaves the caller's string alone, so a default put there
    // beforehand survives.
    if (content.length() == 0) return S_FALSE;
    text.assign(content.c_str(), content.length());
    return S_OK;
}

// Reads leading white space, one optional sign and digits, and stops at the first other character:
// 12.7 gives 12. Null or text without digits gives 0.
int ParseDecimal(const wchar_t* text) {
    if (text == nullptr) return 0;
    while (iswspace(*text)) ++text;
    bool negative = false;
    if (*text == L'+' || *text == L'-') negative = *text++ == L'-';
    long long value = 0;
    for (; *text >= L'0' && *text <= L'9'; ++text) {
        value = value * 10 + (*text - L'0');
        // Capped after each digit at 2147483648, one above INT_MAX, so long input cannot overflow
        // the wider type and INT_MIN can still be reached. -9999999999 stops at the cap and gives
        // -2147483648; without the sign the later check lowers it to 2147483647.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}
