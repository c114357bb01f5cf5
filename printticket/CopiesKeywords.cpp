/*
 * Publishes a copy count and a printable area in the capabilities document, and carries the copy
 * count between tickets and the keyword handler. Both classes write capabilities the same way: the
 * handler builds its options, a typed view of it fills a plain struct, and the struct's numbers
 * become XML through m_pXml. Copies also travel from a ticket's ParameterInit into SelectOption,
 * and from CurrentOption into a new ParameterInit. Reading a ticket searches the document m_pXml
 * already holds, while writing takes the ticket as an argument.
 */
#include "CopiesKeywords.h"

#include "TypedProperties.h"
#include "HandlerViews.h"
#include "MediaSizeKeyword.h"
#include "Namespaces.h"

// ------------------------------------------------------------ copies

CJobCopiesAllDocuments::CJobCopiesAllDocuments(PtHandlerPair* pair) : CJobCopiesAllDocuments(pair, NoHandler{}) {
    // The delegated constructor has already run Init and SetKeyword, so the handler is made for a
    // keyword that has its pair and name. A subclass using the NoHandler form gets those two steps
    // without a copies handler.
    MakeKeywordHandler(&MakeCopiesHandler);
}

CJobCopiesAllDocuments::CJobCopiesAllDocuments(PtHandlerPair* pair, NoHandler) {
    Init(pair);
    SetKeyword(L"JobCopiesAllDocuments", kPskUri);
}

// Cross-casts the general handler to its copies view. The result is null both when there is no
// handler and when the handler lacks that interface, so one test in WriteCapabilities covers both
// cases.
ICopiesValues* CJobCopiesAllDocuments::Values() const {
    return dynamic_cast<ICopiesValues*>(m_pKeywordHandler.get());
}

HRESULT CJobCopiesAllDocuments::WriteCapabilities(IXMLDOMDocument2** document) {
    if (document == nullptr) return E_INVALIDARG;
    ICopiesValues* values = Values();
    if (!IsInitialised() || values == nullptr || *document == nullptr) return E_FAIL;
    CopiesValues copies;
    // BuildOptions runs before the values are read, and both run before the document is touched,
    // so a handler that fails adds nothing to it.
    if (FAILED(m_pKeywordHandler->BuildOptions()) || FAILED(values->GetCopiesValues(&copies))) return E_FAIL;
    ComRef<IXMLDOMElement> root;
    if (FAILED((*document)->get_documentElement(root.Put())) || !root) return E_FAIL;
    ComRef<IXMLDOMElement> definition;
    if (m_pXml->CreateParameterDef(root.get(), m_name.c_str(), m_ns.c_str(), definition) != S_OK) return E_FAIL;
    // Rows with a text give its namespace and type; rows with a null text carry their integer in
    // the last column, so a maximum of 99 would be {L"MaxValue", nullptr, nullptr, nullptr, 99}.
    const TypedProperty properties[] = {
        {L"DataType", L"integer", kXsdUri, L"QName", 0},
        {L"UnitType", L"copies", nullptr, L"string", 0},
        {L"Multiple", nullptr, nullptr, nullptr, 1},
        {L"MaxValue", nullptr, nullptr, nullptr, copies.maximum},
        {L"MinValue", nullptr, nullptr, nullptr, copies.minimum},
        {L"DefaultValue", nullptr, nullptr, nullptr, copies.defaultCopies},
        {L"Mandatory", L"Unconditional", kPskUri, L"QName", 0},
    };
    if (FAILED(AppendTypedProperties(m_pXml, definition.get(), properties, ARRAYSIZE(properties)))) return E_FAIL;
    // An empty display name is left out and is not an error.
    if (!copies.displayName.empty() && FAILED(m_pXml->AddDisplayName(definition.get(), copies.displayName.c_str())))
        return E_FAIL;
    return S_OK;
}

HRESULT CJobCopiesAllDocuments::ApplyTicket() {
    if (!IsInitialised() || !m_pKeywordHandler) return E_FAIL;
    ComRef<IXMLDOMElement> init;
    HRESULT hr = m_pXml->FindNamedElement(nullptr, L"ParameterInit", m_name.c_str(), m_ns.c_str(), init);
    // Anything but S_OK goes back unchanged, so a ticket without this parameter leaves the
    // handler's current count alone.
    if (hr != S_OK) return hr;
    int copies = 0;
    if ((hr = m_pXml->GetIntegerValue(init.get(), copies)) != S_OK) return hr;
    // Zero and negative counts become 1: -3 selects 1, while 5 stays 5. No upper limit is applied
    // here.
    if (copies <= 0) copies = 1;
    return m_pKeywordHandler->SelectOption(copies, nullptr);
}

HRESULT CJobCopiesAllDocuments::WriteTicket(IXMLDOMDocument2* ticket) {
    if (ticket == nullptr) return E_INVALIDARG;
    if (!IsInitialised() || !m_pKeywordHandler) return E_FAIL;
    int copies = 0;
    // Fetched before any element is created, so a failing handler leaves the ticket as it was.
    if (FAILED(m_pKeywordHandler->CurrentOption(&copies))) return E_FAIL;
    ComRef<IXMLDOMElement> root;
    if (FAILED(ticket->get_documentElement(root.Put())) || !root) return E_FAIL;
    ComRef<IXMLDOMElement> init;
    if (m_pXml->CreateNamedElement(L"ParameterInit", m_name.c_str(), m_ns.c_str(), init, nullptr,
                                   Placement::Detached) != S_OK)
        return E_FAIL;
    if (PlaceInTicket(root.get(), init.get(), L"ParameterInit") != S_OK) return E_FAIL;
    return FAILED(m_pXml->AddIntegerValue(init.get(), copies)) ? E_FAIL : S_OK;
}

HRESULT CJobCopiesAllDocuments::ValidateTicket(IXMLDOMDocument2* ticket) {
    return ApplyThenWrite(m_pXml, this, IsInitialised(), ticket);
}

// ------------------------------------------------------------ imageable size

CPageImageableSize::CPageImageableSize(PtHandlerPair* pair) : CPageImageableSize(pair, NoHandler{}) {
    MakeKeywordHandler(&MakeImageableSizeHandler);
}

CPageImageableSize::CPageImageableSize(PtHandlerPair* pair, NoHandler) {
    Init(pair);
    SetKeyword(L"PageImageableSize", kPskUri);
}

IImageableSizeValues* CPageImageableSize::Values() const {
    return dynamic_cast<IImageableSizeValues*>(m_pKeywordHandler.get());
}

HRESULT CPageImageableSize::WriteCapabilities(IXMLDOMDocument2** document) {
    if (document == nullptr) return E_INVALIDARG;
    IImageableSizeValues* values = Values();
    if (!IsInitialised() || values == nullptr || *document == nullptr) return E_FAIL;
    ImageableValues area;
    if (FAILED(m_pKeywordHandler->BuildOptions()) || FAILED(values->GetImageableValues(&area))) return E_FAIL;
    ComRef<IXMLDOMElement> root;
    if (FAILED((*document)->get_documentElement(root.Put())) || !root) return E_FAIL;
    ComRef<IXMLDOMElement> property;
    if (FAILED(m_pXml->CreateProperty(root.get(), m_name.c_str(), m_ns.c_str(), property))) return E_FAIL;
    // Adds one named child holding an integer. The && stops at the first failure, and the calls
    // below are chained with || so that later values are not written after one has failed.
    auto integer = [&](IXMLDOMNode* parent, const wchar_t* name, int value) {
        ComRef<IXMLDOMElement> element;
        return SUCCEEDED(m_pXml->CreateProperty(parent, name, kPskUri, element)) &&
               SUCCEEDED(m_pXml->AddIntegerValue(element.get(), value));
    };
    if (!integer(property.get(), L"ImageableSizeWidth", area.imageableWidth) ||
        !integer(property.get(), L"ImageableSizeHeight", area.imageableHeight))
        return E_FAIL;
    ComRef<IXMLDOMElement> imageable;
    // The origin and extent go inside this nested property, not beside the width and height above.
    if (FAILED(m_pXml->CreateProperty(property.get(), L"ImageableArea", kPskUri, imageable))) return E_FAIL;
    if (!integer(imageable.get(), L"OriginWidth", area.originWidth) ||
        !integer(imageable.get(), L"OriginHeight", area.originHeight) ||
        !integer(imageable.get(), L"ExtentWidth", area.extentWidth) ||
        !integer(imageable.get(), L"ExtentHeight", area.extentHeight))
        return E_FAIL;
    return S_OK;
}

// The three ticket operations succeed without examining their arguments, so even a null ticket
// gives S_OK here, unlike in the copies keyword.
HRESULT CPageImageableSize::ApplyTicket() { return S_OK; }
HRESULT CPageImageableSize::WriteTicket(IXMLDOMDocument2*) { return S_OK; }
HRESULT CPageImageableSize::ValidateTicket(IXMLDOMDocument2*) { return S_OK; }
