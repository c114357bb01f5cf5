/*
 * Moves one keyword's setting between a ticket document and the driver settings, for keywords
 * shaped as a plain Feature with one Option. Init has to succeed first, then MakeKeywordHandler
 * supplies the object that translates between option names and driver values. Applying goes from
 * Feature to Option name to value to SelectOption; writing runs the other way, from CurrentOption
 * to a new element put into the ticket. Searches that pass a null start go through the shared XML
 * helper, so the ticket in hand must be the one attached to it, which ValidateFeature sees to
 * itself.
 */
#include "Keywords.h"

#include "Namespaces.h"
#include "Session.h"

HRESULT CPTKeywordManagerBase::Init(PtHandlerPair* pair) {
    if (pair == nullptr) return E_INVALIDARG;
    m_pPair = pair;
    void* xml = nullptr;
    void* vendor = nullptr;
    // The pair hands out untyped pointers, so the casts below hold only if it stored exactly a
    // CPTXmlHandler* and an IOemHandler* under these kinds. The initialised flag is set last, so a
    // failed lookup leaves the object refusing work.
    if (FAILED(pair->Get(kHandlerXml, &xml)) || FAILED(pair->Get(kHandlerVendor, &vendor))) return E_FAIL;
    m_pXml = static_cast<CPTXmlHandler*>(xml);
    m_pVendor = static_cast<IOemHandler*>(vendor);
    m_bInitialised = 1;
    return S_OK;
}

void CPTKeywordManagerBase::SetKeyword(const wchar_t* name, const wchar_t* ns) {
    m_name = name;
    m_ns = ns;
}

// Does nothing before a successful Init, because the vendor pointer is not set until then. An
// exception from the factory is treated like a null result: the flag is cleared, and later calls
// answer E_FAIL instead of using a null handler.
void CPTKeywordManagerBase::MakeKeywordHandler(std::unique_ptr<IOemKeywordHandler> (*make)(IOemHandler* vendor)) {
    if (!m_bInitialised) return;
    try {
        m_pKeywordHandler = make(m_pVendor);
    } catch (...) {
        m_pKeywordHandler.reset();
    }
    if (!m_pKeywordHandler) m_bInitialised = 0;
}

HRESULT CPTKeywordManagerBase::PlaceInTicket(IXMLDOMElement* root, IXMLDOMElement* element, const wchar_t* tag) {
    ComRef<IXMLDOMElement> existing;
    if (FAILED(m_pXml->FindNamedElement(nullptr, tag, m_name.c_str(), m_ns.c_str(), existing))) return E_FAIL;
    // Anything but S_OK from the helper, S_FALSE included, becomes E_FAIL, so callers can test for
    // S_OK alone.
    if (!existing) return m_pXml->AppendChild(root, element) == S_OK ? S_OK : E_FAIL;
    // In place: at the position, and under the parent, of the old one.
    ComRef<IXMLDOMNode> parent;
    if (FAILED(existing->get_parentNode(parent.Put())) || !parent) return E_FAIL;
    return m_pXml->ReplaceChild(parent.get(), element, existing.get()) == S_OK ? S_OK : E_FAIL;
}

// The outputs are filled step by step: name and value may already be set when a later step fails,
// so they count only on S_OK.
HRESULT CPTKeywordManagerBase::FindChosenOption(QName& name, int& value, ComRef<IXMLDOMElement>& option) {
    if (!m_bInitialised || !m_pKeywordHandler) return E_FAIL;
    ComRef<IXMLDOMElement> feature;
    HRESULT hr = m_pXml->FindNamedElement(nullptr, L"Feature", m_name.c_str(), m_ns.c_str(), feature);
    if (hr != S_OK) return hr;
    std::wstring local, uri;
    if ((hr = m_pXml->GetChildElementName(feature.get(), L"Option", local, uri)) != S_OK) return hr;
    name = QName(std::move(local), std::move(uri));
    if (m_pKeywordHandler->OptionToValue(&name, &value) != S_OK) return E_FAIL;
    // The search starts at the Feature, so an Option of the same name under another Feature is not
    // picked up.
    hr = m_pXml->FindNamedElement(feature.get(), L"Option", name.name().c_str(), name.ns().c_str(), option);
    if (hr != S_OK) return hr;
    return option ? S_OK : E_FAIL;
}

HRESULT CPTKeywordManagerBase::ApplyFeature() {
    if (!m_bInitialised) return E_FAIL;
    ComRef<IXMLDOMElement> feature;
    HRESULT hr = m_pXml->FindNamedElement(nullptr, L"Feature", m_name.c_str(), m_ns.c_str(), feature);
    // S_FALSE is passed on as it is: a ticket without the Feature or its Option leaves the
    // settings untouched and is not an error.
    if (hr != S_OK) return hr;
    std::wstring local, uri;
    if ((hr = m_pXml->GetChildElementName(feature.get(), L"Option", local, uri)) != S_OK) return hr;
    if (!m_pKeywordHandler) return E_FAIL;
    const QName option(std::move(local), std::move(uri));
    int value = 0;
    if ((hr = m_pKeywordHandler->OptionToValue(&option, &value)) != S_OK) return hr;
    // No extra data is passed. A handler whose SelectOption needs some, such as
    // CVXInkPageMediaSize, answers E_INVALIDARG here, so its keyword has to apply the ticket by
    // another route.
    return m_pKeywordHandler->SelectOption(value, nullptr);
}

HRESULT CPTKeywordManagerBase::WriteFeature(IXMLDOMDocument2* ticket, ComRef<IXMLDOMElement>* option) {
    if (ticket == nullptr) return E_INVALIDARG;
    if (!m_bInitialised || !m_pKeywordHandler) return E_FAIL;
    int value = 0;
    if (FAILED(m_pKeywordHandler->CurrentOption(&value))) return E_FAIL;
    ComRef<IXMLDOMElement> root;
    if (FAILED(ticket->get_documentElement(root.Put())) || !root) return E_FAIL;
    ComRef<IXMLDOMElement> feature;
    // Created detached, so that the search by name in PlaceInTicket finds the old Feature and not
    // this new one.
    HRESULT hr = m_pXml->CreateFeature(m_name.c_str(), m_ns.c_str(), feature, nullptr, Placement::Detached);
    if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
    QName optionName;
    // The option name is settled before the ticket is touched: a value without a name returns here
    // and leaves the old Feature in place.
    if ((hr = m_pKeywordHandler->ValueToOption(value, &optionName)) != S_OK) return hr;
    if (PlaceInTicket(root.get(), feature.get(), L"Feature") != S_OK) return E_FAIL;
    ComRef<IXMLDOMElement> written;
    hr = m_pXml->CreateOption(feature.get(), optionName.name().c_str(), optionName.ns().c_str(), written);
    if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
    if (option != nullptr) *option = std::move(written);
    return S_OK;
}

HRESULT CPTKeywordManagerBase::ValidateFeature(IXMLDOMDocument2* ticket) {
    if (ticket == nullptr) return E_INVALIDARG;
    if (!m_bInitialised) return E_FAIL;
    HRESULT hr = m_pXml->AttachDocument(ticket);
    if (FAILED(hr)) return hr;
    // Only failures stop here. If the ticket lacks the Feature, or the handler answers S_FALSE to
    // a choice, WriteFeature still runs and the ticket ends up showing the setting in force. The
    // caller then gets S_OK, not S_FALSE.
    if (FAILED(hr = ApplyFeature())) return hr;
    if (FAILED(hr = WriteFeature(ticket))) return hr;
    return S_OK;
}

// The parent is used just when the document has no such ParameterInit yet; otherwise the new
// element takes the old one's place. The whole element is swapped, so the old value goes with it,
// and the new value is added once the element is in the document.
HRESULT CPTKeywordManagerBase::WriteParameterInit(IXMLDOMNode* parent, const wchar_t* parameter, int value) {
    if (parent == nullptr || parameter == nullptr) return E_INVALIDARG;
    if (!m_bInitialised) return E_FAIL;
    ComRef<IXMLDOMElement> init;
    if (m_pXml->CreateNamedElement(L"ParameterInit", parameter, kPskUri, init, nullptr, Placement::Detached) != S_OK)
        return E_FAIL;
    ComRef<IXMLDOMElement> existing;
    HRESULT hr = m_pXml->FindNamedElement(nullptr, L"ParameterInit", parameter, kPskUri, existing);
    if (FAILED(hr)) return E_FAIL;
    if (existing) {
        // In place, under whatever holds the old one.
        ComRef<IXMLDOMNode> holder;
        if (FAILED(existing->get_parentNode(holder.Put())) || !holder) return E_FAIL;
        hr = m_pXml->ReplaceChild(holder.get(), init.get(), existing.get());
    } else {
        hr = m_pXml->AppendChild(parent, init.get());
    }
    if (FAILED(hr)) return E_FAIL;
    if (FAILED(m_pXml->AddIntegerValue(init.get(), value))) return E_FAIL;
    return S_OK;
}

HRESULT CPTKeywordManagerBase::RemoveFeature(IXMLDOMDocument2* document) {
    if (document == nullptr) return E_INVALIDARG;
    if (!m_bInitialised) return E_FAIL;
    ComRef<IXMLDOMElement> root;
    if (FAILED(document->get_documentElement(root.Put())) || !root) return E_FAIL;
    ComRef<IXMLDOMElement> feature;
    HRESULT hr = m_pXml->FindNamedElement(nullptr, L"Feature", m_name.c_str(), m_ns.c_str(), feature);
    if (FAILED(hr)) return hr;
    // Unlike ApplyFeature, a missing Feature is a failure here, so a caller for whom absence is
    // fine must allow for E_FAIL.
    if (!feature) return E_FAIL;
    return m_pXml->RemoveChild(root.get(), feature.get()) == S_OK ? S_OK : E_FAIL;
}
