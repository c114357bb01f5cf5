// A small XML reader of the test tree, independent of MSXML and of the
// provider's code: elements with their attributes, text and the namespaces
// in scope, for checking and comparing the documents the provider makes.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

struct XmlAttribute {
    std::wstring qname;   // as written
    std::wstring prefix;  // empty when none
    std::wstring local;
    std::wstring uri;     // resolved; empty for an unprefixed attribute
    std::wstring value;
    bool declaration = false;  // xmlns or xmlns:prefix
};

struct XmlElement {
    std::wstring qname, prefix, local, uri;
    std::vector<XmlAttribute> attributes;  // in document order
    // The bindings this element declares, prefix (empty: default) to URI.
    std::vector<std::pair<std::wstring, std::wstring>> declarations;
    // Every binding in scope here.
    std::map<std::wstring, std::wstring> scope;
    std::wstring text;  // the character data directly inside
    std::vector<std::unique_ptr<XmlElement>> children;
    const XmlElement* parent = nullptr;

    const XmlAttribute* Attribute(const std::wstring& uri, const std::wstring& local) const;
    // A QName value resolved as "{uri}local" in this element's scope; false
    // when its prefix is not bound.
    bool Resolve(const std::wstring& qname, std::wstring& expanded) const;
    std::wstring Expanded() const { return L"{" + uri + L"}" + local; }
};

struct XmlTree {
    std::unique_ptr<XmlElement> root;
    std::vector<std::wstring> errors;  // empty for a well-formed document
    bool ok() const { return root != nullptr && errors.empty(); }
};

XmlTree ParseXml(const std::wstring& text);
