// The Properties of a ParameterDef: each named in the framework namespace
// and holding one typed Value.
#pragma once
#include <windows.h>
#include <msxml2.h>

#include "XmlHandler.h"

struct TypedProperty {
    const wchar_t* property;
    const wchar_t* text;     // null: number is written as an integer
    const wchar_t* textUri;  // the namespace of a QName text
    const wchar_t* type;     // xsd type of the text
    int number;
};

// Appends the Properties in order; E_FAIL at the first that fails (those
// written stay).
HRESULT AppendTypedProperties(CPTXmlHandler* xml, IXMLDOMNode* parent, const TypedProperty* properties, int count);
