// The Feature of a keyword in a capabilities document, written from its
// handler's option list: the SelectionType, the DisplayName and one Option
// per entry that has an option name. The keyword classes with additions
// of their own get the Options back to add to them.
#pragma once
#include <windows.h>
#include <msxml2.h>

#include <string>
#include <vector>

#include "KeywordHandler.h"
#include "KeywordValues.h"
#include "XmlHandler.h"

struct WrittenOption {
    FeatureOptionValues entry;
    QName name;
    ComRef<IXMLDOMElement> element;
};

// S_OK; E_FAIL when the handler cannot build or an element of the Feature
// itself cannot be made (what was appended stays). Entries without an
// option, or whose Option cannot be made, are left out.
HRESULT WriteFeatureCapabilities(CPTXmlHandler* xml, IXMLDOMDocument2* document, const std::wstring& name,
                                 const std::wstring& ns, IOemKeywordHandler* handler, IFeatureValues* values,
                                 std::vector<WrittenOption>& written);

// A Property named in the framework namespace holding one typed Value.
struct TypedProperty {
    const wchar_t* property;
    const wchar_t* text;     // null: number is written
    const wchar_t* textUri;  // the namespace of a QName text
    const wchar_t* type;     // xsd type
    int number;
};
// Appends the Properties in order; E_FAIL at the first that fails (those
// written stay).
HRESULT AppendTypedProperties(CPTXmlHandler* xml, IXMLDOMNode* parent, const TypedProperty* properties, int count);
