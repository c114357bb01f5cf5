// Reading and writing Print Schema documents over the MSXML 6.0 document
// object model: qualified names, the document's own namespace prefixes,
// and the element, attribute and value operations in the vocabulary of
// PrintTicket and PrintCapabilities documents. Names are resolved through
// the prefixes the document declares on its root, so tickets of other
// writers with other prefixes are understood. One helper per provider
// call, used by one thread.
#pragma once
#include <windows.h>
#include <msxml2.h>

#include <memory>
#include <string>
#include <vector>

#include "ComRef.h"

// A local name and a namespace URI.
struct QNameRef {
    const wchar_t* name;
    const wchar_t* ns;
};

class QName {
public:
    QName() = default;
    QName(std::wstring name, std::wstring ns) : m_name(std::move(name)), m_ns(std::move(ns)) {}
    explicit QName(const QNameRef& ref) : m_name(ref.name ? ref.name : L""), m_ns(ref.ns ? ref.ns : L"") {}

    const std::wstring& name() const { return m_name; }
    const std::wstring& ns() const { return m_ns; }
    void Assign(const wchar_t* name, const wchar_t* ns) {
        m_name = name;
        m_ns = ns;
    }

    // Exact, code unit by code unit; ordered by local name, then namespace.
    friend bool operator==(const QName& a, const QName& b) { return a.m_name == b.m_name && a.m_ns == b.m_ns; }
    friend bool operator<(const QName& a, const QName& b) {
        return a.m_name != b.m_name ? a.m_name < b.m_name : a.m_ns < b.m_ns;
    }

private:
    std::wstring m_name;
    std::wstring m_ns;
};

// A local name in the private namespace.
struct PrivateName {
    std::wstring name;
    const wchar_t* ns;
    explicit PrivateName(std::wstring local);
    QName ToQName() const { return QName(name, ns); }
};

// Prefixes and their URIs in the order they were added, each with a flag:
// declared on the document's root or only registered.
class NamespaceTable {
public:
    // Adds the pair unless that exact pair is listed (the flag then stays).
    HRESULT Add(const std::wstring& prefix, const std::wstring& uri, bool declared);
    // S_FALSE when the pair is not listed.
    HRESULT MarkDeclared(const std::wstring& prefix, const std::wstring& uri);
    // The first pair with the URI (or prefix); S_FALSE when there is none.
    HRESULT PrefixOf(const std::wstring& uri, std::wstring& prefix, bool* declared = nullptr) const;
    HRESULT UriOf(const std::wstring& prefix, std::wstring& uri) const;
    // The URI the root binds the prefix to; S_FALSE when it binds none.
    HRESULT DeclaredUriOf(const std::wstring& prefix, std::wstring& uri) const;

private:
    struct Entry {
        std::wstring prefix;
        std::wstring uri;
        bool declared;
    };
    std::vector<Entry> m_entries;
};

using ElementList = std::vector<ComRef<IXMLDOMElement>>;

class CXmlHandlerBase {
public:
    CXmlHandlerBase() = default;
    virtual ~CXmlHandlerBase() = default;
    CXmlHandlerBase(const CXmlHandlerBase&) = delete;
    CXmlHandlerBase& operator=(const CXmlHandlerBase&) = delete;

    IXMLDOMDocument2* document() const { return m_document.get(); }
    IXMLDOMElement* root() const { return m_root.get(); }
    NamespaceTable* table() const { return m_table.get(); }

    HRESULT DeclareNamespace(const wchar_t* prefix, const wchar_t* uri);
    HRESULT LoadRootNamespaces();
    HRESULT QualifyName(const wchar_t* local, const wchar_t* uri, std::wstring& out) const;
    static void SplitQualifiedName(const std::wstring& name, std::wstring& prefix, std::wstring& local);
    HRESULT CreateFrameworkElement(IXMLDOMDocument2* document, const wchar_t* local, ComRef<IXMLDOMElement>& out);
    HRESULT RemoveChild(IXMLDOMNode* parent, IXMLDOMNode* child);
    HRESULT ReplaceChild(IXMLDOMNode* parent, IXMLDOMNode* newChild, IXMLDOMNode* oldChild);
    HRESULT SetAttribute(IXMLDOMDocument2* document, IXMLDOMElement* element, const wchar_t* local,
                         const wchar_t* uri, const wchar_t* value);
    HRESULT GetAttribute(IXMLDOMNode* node, const wchar_t* local, const wchar_t* uri, std::wstring& value);
    HRESULT GetFrameworkElements(IXMLDOMNode* element, const wchar_t* local, ElementList& out);
    HRESULT AttributeEquals(IXMLDOMNode* node, const wchar_t* attributeLocal, const wchar_t* attributeUri,
                            const wchar_t* expectedLocal, const wchar_t* expectedUri);
    HRESULT AppendQualifiedText(IXMLDOMNode* element, const wchar_t* local, const wchar_t* uri);

protected:
    // The table, made when there is none.
    HRESULT EnsureTable();
    // Adds the declarations among the attributes to the table; plain is set
    // when another attribute is among them.
    HRESULT ReadRootDeclarations(IXMLDOMNamedNodeMap* attributes, bool& plain);
    void Release();

    ComRef<IXMLDOMDocument2> m_document;
    ComRef<IXMLDOMElement> m_root;
    std::unique_ptr<NamespaceTable> m_table;
};

// How CPTXmlHandler::CreateNamedElement places the new element.
enum class Placement { Detached = 1, AppendToParent = 2 };

class CPTXmlHandler : public CXmlHandlerBase {
public:
    static HRESULT CreateDocument(ComRef<IXMLDOMDocument2>& out);
    HRESULT CreateCapabilitiesRoot(IXMLDOMDocument2* document, ComRef<IXMLDOMElement>& root);
    HRESULT AttachDocument(IXMLDOMDocument2* document);
    HRESULT RegisterStandardNamespaces();
    HRESULT DeclareStandardNamespaces();

    HRESULT CollectChildQNames(IXMLDOMNode* element, const wchar_t* local, std::vector<QName>& list);
    HRESULT AddChildQName(IXMLDOMNode* node, const wchar_t* local, std::vector<QName>& list);

    HRESULT CreateNamedElement(const wchar_t* tag, const wchar_t* nameLocal, const wchar_t* nameUri,
                               ComRef<IXMLDOMElement>& out, IXMLDOMNode* parent, Placement placement);
    HRESULT CreateFeature(const wchar_t* nameLocal, const wchar_t* nameUri, ComRef<IXMLDOMElement>& out,
                          IXMLDOMNode* parent, Placement placement);
    HRESULT CreateProperty(IXMLDOMNode* parent, const wchar_t* nameLocal, const wchar_t* nameUri,
                           ComRef<IXMLDOMElement>& out);
    HRESULT CreateOption(IXMLDOMNode* parent, const wchar_t* nameLocal, const wchar_t* nameUri,
                         ComRef<IXMLDOMElement>& out);
    HRESULT CreateScoredProperty(IXMLDOMNode* parent, const wchar_t* nameLocal, const wchar_t* nameUri,
                                 ComRef<IXMLDOMElement>& out);
    HRESULT CreateParameterDef(IXMLDOMNode* parent, const wchar_t* nameLocal, const wchar_t* nameUri,
                               ComRef<IXMLDOMElement>& out);
    HRESULT CreateValue(IXMLDOMNode* parent, const wchar_t* type, ComRef<IXMLDOMElement>& out);
    HRESULT AddTypedValue(IXMLDOMNode* parent, const wchar_t* text, const wchar_t* textUri, const wchar_t* type);
    HRESULT AddIntegerValue(IXMLDOMNode* parent, int number);
    HRESULT AddBooleanValue(IXMLDOMNode* parent, bool flag);
    HRESULT AddDisplayName(IXMLDOMNode* parent, const wchar_t* text);
    HRESULT AddParameterRef(IXMLDOMNode* parent, const wchar_t* name);
    HRESULT SetConstrained(IXMLDOMElement* element, const wchar_t* local, const wchar_t* uri);

    HRESULT GetChildElementName(IXMLDOMNode* element, const wchar_t* tag, std::wstring& local, std::wstring& uri);
    HRESULT GetValueText(IXMLDOMNode* element, std::wstring& text, const wchar_t* type);
    HRESULT GetIntegerValue(IXMLDOMNode* element, int& number);
    HRESULT FindNamedElement(IXMLDOMNode* start, const wchar_t* tag, const wchar_t* nameLocal,
                             const wchar_t* nameUri, ComRef<IXMLDOMElement>& out);
    HRESULT FindParameterInit(const wchar_t* nameLocal, const wchar_t* nameUri, ComRef<IXMLDOMElement>& out);
    HRESULT FindScoredProperty(IXMLDOMNode* parent, const wchar_t* nameLocal, ComRef<IXMLDOMElement>& out);
    HRESULT AppendChild(IXMLDOMNode* parent, IXMLDOMNode* child);
    HRESULT GetText(IXMLDOMNode* node, std::wstring& text);
};

// The decimal value of a text as the integer reader takes it: leading
// white space and a sign, digits up to the first other character, 0 when
// there are none; values beyond the 32-bit range are clamped.
int ParseDecimal(const wchar_t* text);
