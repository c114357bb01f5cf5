/*
 * Offers the destination profile choice in the capabilities and passes a ticket's choice, with the
 * profile text if there is one, to the handler. The text is reached in steps: the chosen Option's
 * ScoredProperty holds a ParameterRef, which names the ParameterInit whose Value is the text.
 * Validation does not touch the handler's selection; it adds the Feature to a ticket that lacks
 * it.
 */
#include "ProfileKeyword.h"

#include "TypedProperties.h"
#include "Namespaces.h"

namespace {

constexpr wchar_t kProfileParameter[] = L"PageDestinationColorProfileURI";

}  // namespace

CPageDestinationColorProfile::CPageDestinationColorProfile(PtHandlerPair* pair)
    : CFeatureKeyword<CVXInkPageDestinationColorProfile>(pair, kKeywordDestinationColorProfile) {}

void CPageDestinationColorProfile::WriteOptionProperties(IXMLDOMElement* option, const KeywordOption& entry) {
    // The other options stand for themselves and take no parameter.
    if (entry.value != kProfileApplication) return;
    ComRef<IXMLDOMElement> scored;
    if (SUCCEEDED(m_pXml->CreateScoredProperty(option, L"DestinationColorProfileURI", kPskUri, scored)))
        m_pXml->AddParameterRef(scored.get(), kProfileParameter);
}

HRESULT CPageDestinationColorProfile::WriteCapabilities(IXMLDOMDocument2** document) {
    const HRESULT hr = CFeatureKeyword<CVXInkPageDestinationColorProfile>::WriteCapabilities(document);
    if (hr != S_OK) return hr;
    ComRef<IXMLDOMElement> root;
    if (FAILED((*document)->get_documentElement(root.Put())) || !root) return E_FAIL;
    ComRef<IXMLDOMElement> definition;
    // Unlike the paper size's parameters, this definition does not depend on which Options were
    // written; it follows whenever the base class returns S_OK.
    if (m_pXml->CreateParameterDef(root.get(), kProfileParameter, kPskUri, definition) != S_OK) return E_FAIL;
    const TypedProperty properties[] = {
        {L"DataType", L"string", kXsdUri, L"QName", 0},
        {L"UnitType", L"characters", nullptr, L"string", 0},
        {L"MaxLength", nullptr, nullptr, nullptr, kProfileTextMaxLength},
        // 0, not 1: the empty default must lie within the definition.
        {L"MinLength", nullptr, nullptr, nullptr, 0},
        {L"DefaultValue", L"", nullptr, L"string", 0},
        {L"Mandatory", L"Conditional", kPskUri, L"QName", 0},
    };
    return AppendTypedProperties(m_pXml, definition.get(), properties, ARRAYSIZE(properties));
}

HRESULT CPageDestinationColorProfile::ApplyTicket() {
    if (!IsInitialised() || OwnHandler() == nullptr) return E_FAIL;
    QName name;
    int value = 0;
    ComRef<IXMLDOMElement> option;
    HRESULT hr = FindChosenOption(name, value, option);
    if (hr != S_OK) return hr;
    // Stays empty for an option other than Application, and SelectOption then receives an empty
    // string, not a null pointer.
    std::wstring profile;
    if (name.name() == L"Application" && name.ns() == kPskUri) {
        ComRef<IXMLDOMElement> scored;
        hr = m_pXml->FindScoredProperty(option.get(), L"DestinationColorProfileURI", scored);
        // Application chosen without the property ends before SelectOption, so the earlier
        // selection stands. A reference that leads to no ParameterInit is a failure instead.
        if (hr == S_FALSE) return S_FALSE;
        if (hr != S_OK || !scored) return FAILED(hr) ? hr : E_FAIL;
        std::wstring local, uri;
        if (FAILED(m_pXml->GetChildElementName(scored.get(), L"ParameterRef", local, uri))) return E_FAIL;
        ComRef<IXMLDOMElement> init;
        if (m_pXml->FindParameterInit(local.c_str(), uri.c_str(), init) != S_OK || !init) return E_FAIL;
        if (FAILED(m_pXml->GetValueText(init.get(), profile, nullptr))) return E_FAIL;
    }
    // The pointer is valid for the duration of this call, as the string is local.
    return FAILED(m_pKeywordHandler->SelectOption(value, profile.c_str())) ? E_FAIL : S_OK;
}

HRESULT CPageDestinationColorProfile::ValidateTicket(IXMLDOMDocument2* ticket) {
    if (ticket == nullptr) return E_INVALIDARG;
    if (!IsInitialised()) return E_FAIL;
    HRESULT hr = m_pXml->AttachDocument(ticket);
    if (FAILED(hr)) return hr;
    ComRef<IXMLDOMElement> feature;
    // Looks for the Feature by name and namespace, whatever option it holds. Applying is a
    // separate call.
    hr = m_pXml->FindNamedElement(nullptr, L"Feature", m_name.c_str(), m_ns.c_str(), feature);
    if (FAILED(hr)) return hr;
    // A ticket that chose already keeps its choice untouched.
    if (hr == S_OK) return S_OK;
    return WriteFeature(ticket);
}
