/*
 * Turns a handler's option list into a Feature element and hands the written Options back for
 * further additions. The handler builds its list first, IFeatureValues then delivers it as plain
 * data, and the handler is asked again for the name of each value. Callers can use
 * AppendTypedProperties to add Properties below an element they hold.
 */
#include "FeatureWriter.h"

#include "KeywordTables.h"
#include "Namespaces.h"

HRESULT WriteFeatureCapabilities(CPTXmlHandler* xml, IXMLDOMDocument2* document, const std::wstring& name,
                                 const std::wstring& ns, IOemKeywordHandler* handler, IFeatureValues* values,
                                 std::vector<WrittenOption>& written) {
    // Cleared before the checks, so a failed call never leaves the caller with Options of an
    // earlier one.
    written.clear();
    if (xml == nullptr || document == nullptr || handler == nullptr || values == nullptr) return E_FAIL;
    if (FAILED(handler->BuildOptions())) return E_FAIL;
    ComRef<IXMLDOMElement> root;
    if (FAILED(document->get_documentElement(root.Put())) || !root) return E_FAIL;
    ComRef<IXMLDOMElement> feature;
    if (xml->CreateFeature(name.c_str(), ns.c_str(), feature, root.get(), Placement::AppendToParent) != S_OK)
        return E_FAIL;
    ComRef<IXMLDOMElement> selection;
    if (FAILED(xml->CreateProperty(feature.get(), L"SelectionType", kPsfUri, selection))) return E_FAIL;
    FeatureValues data;
    // Has to follow BuildOptions, which fills the list that is read here.
    if (FAILED(values->GetFeatureValues(&data))) return E_FAIL;
    CVXInkQueryMatching matching;
    QName selectionType;
    if (matching.SelectionTypeOption(data.selectionType, &selectionType) != S_OK ||
        FAILED(xml->AddTypedValue(selection.get(), selectionType.name().c_str(), selectionType.ns().c_str(),
                                  L"QName")))
        return E_FAIL;
    if (!data.displayName.empty() && FAILED(xml->AddDisplayName(feature.get(), data.displayName.c_str())))
        return E_FAIL;
    for (FeatureOptionValues& entry : data.options) {
        QName option;
        // Entries without a name are dropped, so positions in written can differ from those in the
        // handler's list. Repeated names are not filtered here.
        if (handler->ValueToOption(entry.value, &option) != S_OK) continue;
        ComRef<IXMLDOMElement> element;
        if (xml->CreateOption(feature.get(), option.name().c_str(), option.ns().c_str(), element) != S_OK || !element)
            continue;
        QName constrained;
        if (matching.ConstrainedOption(entry.constrained, &constrained) == S_OK)
            xml->SetConstrained(element.get(), constrained.name().c_str(), constrained.ns().c_str());
        if (!entry.displayName.empty()) xml->AddDisplayName(element.get(), entry.displayName.c_str());
        // Must stay the last use of entry, option and element, since all three are moved from. The
        // result keeps its own reference to the element.
        written.push_back({std::move(entry), std::move(option), std::move(element)});
    }
    return S_OK;
}

HRESULT AppendTypedProperties(CPTXmlHandler* xml, IXMLDOMNode* parent, const TypedProperty* properties, int count) {
    for (int i = 0; i < count; ++i) {
        const TypedProperty& p = properties[i];
        ComRef<IXMLDOMElement> element;
        if (FAILED(xml->CreateProperty(parent, p.property, kPsfUri, element))) return E_FAIL;
        // The text pointer alone decides the form: with text set, number is ignored; with text
        // null, textUri and type are.
        const HRESULT hr = p.text != nullptr ? xml->AddTypedValue(element.get(), p.text, p.textUri, p.type)
                                             : xml->AddIntegerValue(element.get(), p.number);
        if (FAILED(hr)) return E_FAIL;
    }
    return S_OK;
}
