/*
 * Writes a table of named values into an XML node as Property elements, each holding either typed
 * text or an integer.
 */
#include "TypedProperties.h"

#include "Namespaces.h"

HRESULT AppendTypedProperties(CPTXmlHandler* xml, IXMLDOMNode* parent, const TypedProperty* properties, int count) {
    for (int i = 0; i < count; ++i) {
        const TypedProperty& p = properties[i];
        ComRef<IXMLDOMElement> element;
        if (FAILED(xml->CreateProperty(parent, p.property, kPsfUri, element))) return E_FAIL;
        // The text pointer alone decides: when it is set, the entry's number is ignored.
        const HRESULT hr = p.text != nullptr ? xml->AddTypedValue(element.get(), p.text, p.textUri, p.type)
                                             : xml->AddIntegerValue(element.get(), p.number);
        if (FAILED(hr)) return E_FAIL;
    }
    return S_OK;
}
