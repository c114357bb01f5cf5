/*
 * Writes three print ticket keywords as XML, both into the capabilities document and into a
 * ticket. Each keyword pairs a handler, which holds the selection type, options and current value,
 * with a CBpeKeyword subclass that turns them into elements. For capabilities, the base class
 * calls SelectionType, which builds the handler's options, and then WriteOptions, which reads
 * them. For a ticket, ValidateTicket attaches the document, applies it and has WriteTicket write
 * the current value.
 */
#include "BpeKeywords.h"

#include <new>

#include "KeywordTables.h"
#include "Namespaces.h"

namespace {

constexpr int kConstrainedDeviceSettings = 4;

template <class Handler>
std::unique_ptr<IOemKeywordHandler> MakeBpeHandler(IOemHandler* vendor) {
    // Allocation failure gives null instead of an exception, and the keyword then has no handler.
    // The typed Handler() casts turn that into null, which SelectionType and WriteTicket report as
    // failure.
    std::unique_ptr<Handler> handler(new (std::nothrow) Handler);
    if (!handler) return nullptr;
    handler->Init(vendor);
    return handler;
}

}  // namespace

// ------------------------------------------------------------ handlers

HRESULT CVXInkJobBPECalibrationDue::BuildOptions() {
    selectionType = kSelectionPickOne;
    // SelectionType calls this on each run, so the list is emptied first; otherwise the options
    // would pile up.
    options.clear();
    // Value 1 becomes the option "true" and carries the constraint; value 0 becomes "false".
    options.push_back({1, kConstrainedDeviceSettings});
    options.push_back({0, kConstrainedNone});
    m_bBuilt = 1;
    return S_OK;
}

// Reports 0, which WriteTicket compares with 1 and so writes as false.
HRESULT CVXInkJobBPECalibrationDue::CurrentOption(int* value) {
    if (value == nullptr) return E_INVALIDARG;
    *value = 0;
    return S_OK;
}

// Describes a single unconstrained option with the value 0 instead of a list.
HRESULT CVXInkJobBPELastCalibration::BuildOptions() {
    selectionType = kSelectionPickOne;
    constrained = kConstrainedNone;
    value = 0;
    m_bBuilt = 1;
    return S_OK;
}

HRESULT CVXInkJobBPELastCalibration::CurrentOption(int* out) {
    if (out == nullptr) return E_INVALIDARG;
    *out = 0;
    return S_OK;
}

HRESULT CVXInkJobAPPrinterUtilityPath::BuildOptions() {
    m_values.selectionType = kSelectionPickOne;
    m_values.constrained = kConstrainedNone;
    // With the path empty, WriteTicket removes the feature from the ticket instead of writing it.
    m_values.path.clear();
    m_bBuilt = 1;
    return S_OK;
}

// Builds the values on first use, so WriteTicket works even when no capabilities were written
// before. The caller gets its own copy.
HRESULT CVXInkJobAPPrinterUtilityPath::GetValues(Values* out) {
    if (out == nullptr) return E_INVALIDARG;
    if (!m_bBuilt && FAILED(BuildOptions())) return E_FAIL;
    *out = m_values;
    return S_OK;
}

// ------------------------------------------------------------ keywords

CBpeKeyword::CBpeKeyword(PtHandlerPair* pair, const wchar_t* name,
                         std::unique_ptr<IOemKeywordHandler> (*make)(IOemHandler*)) {
    // The factory arrives as a function pointer because a virtual call made from this constructor
    // would not reach the subclass.
    Init(pair);
    MakeKeywordHandler(make);
    SetKeyword(name, kBpeUri);
}

// Null when there is no handler or it is of another type.
CVXInkKeywordHandler* CBpeKeyword::KeywordHandler() const {
    return dynamic_cast<CVXInkKeywordHandler*>(m_pKeywordHandler.get());
}

// Adds one feature to the document's root, with its SelectionType property first and its options
// after it. The document must already exist and have a root element; it is not created here.
HRESULT CBpeKeyword::WriteCapabilities(IXMLDOMDocument2** document) {
    if (document == nullptr) return E_INVALIDARG;
    int type = 0;
    // SelectionType has to run before WriteOptions. Its success shows that the handler exists, has
    // the expected type and has built its options, which the WriteOptions overrides rely on
    // without testing the handler again.
    if (!IsInitialised() || *document == nullptr || !SelectionType(&type)) return E_FAIL;
    ComRef<IXMLDOMElement> root;
    if (FAILED((*document)->get_documentElement(root.Put())) || !root) return E_FAIL;
    ComRef<IXMLDOMElement> feature, selection;
    QName selectionType;
    // The selection type is written as a qualified name, so the value needs the namespace of the
    // name as well as the name itself.
    if (m_pXml->CreateFeature(m_name.c_str(), m_ns.c_str(), feature, root.get(), Placement::AppendToParent) != S_OK ||
        FAILED(m_pXml->CreateProperty(feature.get(), L"SelectionType", kPsfUri, selection)) ||
        KeywordHandler()->SelectionTypeOption(type, &selectionType) != S_OK ||
        FAILED(m_pXml->AddTypedValue(selection.get(), selectionType.name().c_str(), selectionType.ns().c_str(),
                                     L"QName")))
        return E_FAIL;
    // The result is not looked at: an option that could not be written does not fail the
    // capabilities.
    WriteOptions(feature.get());
    return S_OK;
}

// The order matters: m_pXml is attached to this ticket before WriteTicket creates elements through
// it, and the ticket is applied before the keyword's value is written. The first failure stops the
// sequence and is returned.
HRESULT CBpeKeyword::ValidateTicket(IXMLDOMDocument2* ticket) {
    if (ticket == nullptr) return E_INVALIDARG;
    if (!IsInitialised()) return E_FAIL;
    HRESULT hr = m_pXml->AttachDocument(ticket);
    if (FAILED(hr)) return hr;
    if (FAILED(hr = ApplyTicket())) return hr;
    if (FAILED(hr = WriteTicket(ticket))) return hr;
    return S_OK;
}

// Adds an option with one scored property and hands that property back for the caller to fill with
// a typed value. S_OK means `scored` is set, so callers can use it without another test.
HRESULT CBpeKeyword::WriteScoredOption(IXMLDOMElement* feature, int constrained, const wchar_t* property,
                                       ComRef<IXMLDOMElement>& scored) {
    ComRef<IXMLDOMElement> option;
    HRESULT hr = m_pXml->CreateOption(feature, nullptr, nullptr, option);
    // A success code other than S_OK, or a missing element, is turned into E_FAIL so that callers
    // do not take it for success.
    if (hr != S_OK || !option) return FAILED(hr) ? hr : E_FAIL;
    QName name;
    // The constraint is optional: without a name for it the option is still written, only
    // unconstrained.
    if (constrained != 0 && KeywordHandler()->ConstrainedOption(constrained, &name) == S_OK)
        m_pXml->SetConstrained(option.get(), name.name().c_str(), name.ns().c_str());
    hr = m_pXml->CreateScoredProperty(option.get(), property, kBpeUri, scored);
    return hr != S_OK || !scored ? (FAILED(hr) ? hr : E_FAIL) : S_OK;
}

// Prepares the ticket side: a feature holding one empty option, to which the caller adds the
// scored property. Unlike in WriteCapabilities the feature is created detached, because
// PlaceInTicket decides where it goes.
HRESULT CBpeKeyword::WriteTicketFeature(IXMLDOMDocument2* ticket, ComRef<IXMLDOMElement>& option) {
    ComRef<IXMLDOMElement> root;
    if (FAILED(ticket->get_documentElement(root.Put())) || !root) return E_FAIL;
    ComRef<IXMLDOMElement> feature;
    HRESULT hr = m_pXml->CreateFeature(m_name.c_str(), m_ns.c_str(), feature, nullptr, Placement::Detached);
    if (hr != S_OK || !feature) return FAILED(hr) ? hr : E_FAIL;
    if (PlaceInTicket(root.get(), feature.get(), L"Feature") != S_OK) return E_FAIL;
    hr = m_pXml->CreateOption(feature.get(), nullptr, nullptr, option);
    return hr != S_OK || !option ? (FAILED(hr) ? hr : E_FAIL) : S_OK;
}

CJobBPECalibrationDue::CJobBPECalibrationDue(PtHandlerPair* pair)
    : CBpeKeyword(pair, L"JobBPECalibrationDue", &MakeBpeHandler<CVXInkJobBPECalibrationDue>) {}

CVXInkJobBPECalibrationDue* CJobBPECalibrationDue::Handler() const {
    return dynamic_cast<CVXInkJobBPECalibrationDue*>(m_pKeywordHandler.get());
}

// Rebuilds the options as well as reporting the type, which is what prepares the list for
// WriteOptions.
bool CJobBPECalibrationDue::SelectionType(int* type) {
    CVXInkJobBPECalibrationDue* handler = Handler();
    if (handler == nullptr || FAILED(handler->BuildOptions())) return false;
    *type = handler->selectionType;
    return true;
}

HRESULT CJobBPECalibrationDue::WriteOptions(IXMLDOMElement* feature) {
    // An option that cannot be created is passed over and the loop goes on with the next.
    for (const auto& entry : Handler()->options) {
        ComRef<IXMLDOMElement> scored;
        if (WriteScoredOption(feature, entry.constrained, L"TimeStamp", scored) == S_OK)
            m_pXml->AddBooleanValue(scored.get(), entry.value == 1);
    }
    return S_OK;
}

HRESULT CJobBPECalibrationDue::WriteTicket(IXMLDOMDocument2* ticket) {
    if (ticket == nullptr) return E_INVALIDARG;
    CVXInkJobBPECalibrationDue* handler = Handler();
    int value = 0;
    if (!IsInitialised() || handler == nullptr || FAILED(handler->CurrentOption(&value))) return E_FAIL;
    ComRef<IXMLDOMElement> option, scored;
    HRESULT hr = WriteTicketFeature(ticket, option);
    if (hr != S_OK) return hr;
    // A ticket holds just the chosen value, so failing to write it fails the call, unlike the
    // options in the capabilities.
    if (FAILED(m_pXml->CreateScoredProperty(option.get(), L"TimeStamp", kBpeUri, scored)) ||
        FAILED(m_pXml->AddBooleanValue(scored.get(), value == 1)))
        return E_FAIL;
    return S_OK;
}

CJobBPELastCalibration::CJobBPELastCalibration(PtHandlerPair* pair)
    : CBpeKeyword(pair, L"JobBPELastCalibration", &MakeBpeHandler<CVXInkJobBPELastCalibration>) {}

CVXInkJobBPELastCalibration* CJobBPELastCalibration::Handler() const {
    return dynamic_cast<CVXInkJobBPELastCalibration*>(m_pKeywordHandler.get());
}

bool CJobBPELastCalibration::SelectionType(int* type) {
    CVXInkJobBPELastCalibration* handler = Handler();
    if (handler == nullptr || FAILED(handler->BuildOptions())) return false;
    *type = handler->selectionType;
    return true;
}

// The handler is used untested here because WriteCapabilities calls SelectionType first and stops
// if there is none.
HRESULT CJobBPELastCalibration::WriteOptions(IXMLDOMElement* feature) {
    CVXInkJobBPELastCalibration* handler = Handler();
    ComRef<IXMLDOMElement> scored;
    if (WriteScoredOption(feature, handler->constrained, L"TimeStamp", scored) == S_OK)
        m_pXml->AddIntegerValue(scored.get(), handler->value);
    return S_OK;
}

HRESULT CJobBPELastCalibration::WriteTicket(IXMLDOMDocument2* ticket) {
    if (ticket == nullptr) return E_INVALIDARG;
    int value = 0;
    // CurrentOption is called through the handler interface, so no typed cast is needed. It yields
    // 0, which goes into the ticket as an integer.
    if (!IsInitialised() || !m_pKeywordHandler || FAILED(m_pKeywordHandler->CurrentOption(&value))) return E_FAIL;
    ComRef<IXMLDOMElement> option, scored;
    HRESULT hr = WriteTicketFeature(ticket, option);
    if (hr != S_OK) return hr;
    if (FAILED(m_pXml->CreateScoredProperty(option.get(), L"TimeStamp", kBpeUri, scored)) ||
        FAILED(m_pXml->AddIntegerValue(scored.get(), value)))
        return E_FAIL;
    return S_OK;
}

CJobAPPrinterUtilityPath::CJobAPPrinterUtilityPath(PtHandlerPair* pair)
    : CBpeKeyword(pair, L"JobAPPrinterUtilityPath", &MakeBpeHandler<CVXInkJobAPPrinterUtilityPath>) {}

CVXInkJobAPPrinterUtilityPath* CJobAPPrinterUtilityPath::Handler() const {
    return dynamic_cast<CVXInkJobAPPrinterUtilityPath*>(m_pKeywordHandler.get());
}

bool CJobAPPrinterUtilityPath::SelectionType(int* type) {
    CVXInkJobAPPrinterUtilityPath* handler = Handler();
    CVXInkJobAPPrinterUtilityPath::Values values;
    // BuildOptions runs even if the values were built before, so the copy taken by GetValues holds
    // freshly reset values.
    if (handler == nullptr || FAILED(handler->BuildOptions()) || FAILED(handler->GetValues(&values))) return false;
    *type = values.selectionType;
    return true;
}

HRESULT CJobAPPrinterUtilityPath::WriteOptions(IXMLDOMElement* feature) {
    CVXInkJobAPPrinterUtilityPath::Values values;
    // Without values there is nothing to list, and that is not treated as an error.
    if (FAILED(Handler()->GetValues(&values))) return S_OK;
    ComRef<IXMLDOMElement> scored;
    if (WriteScoredOption(feature, values.constrained, L"FullyQualifiedPath", scored) == S_OK)
        m_pXml->AddTypedValue(scored.get(), values.path.c_str(), nullptr, L"string");
    return S_OK;
}

// Two outcomes: an empty path takes the feature out of the ticket, any other path is written as
// the option's string value.
HRESULT CJobAPPrinterUtilityPath::WriteTicket(IXMLDOMDocument2* ticket) {
    CVXInkJobAPPrinterUtilityPath* handler = Handler();
    CVXInkJobAPPrinterUtilityPath::Values values;
    if (ticket == nullptr) return E_INVALIDARG;
    if (!IsInitialised() || handler == nullptr || FAILED(handler->GetValues(&values))) return E_FAIL;
    // No utility on this family: a ticket never carries one.
    if (values.path.empty()) return RemoveFeature(ticket);
    ComRef<IXMLDOMElement> option, scored;
    HRESULT hr = WriteTicketFeature(ticket, option);
    if (hr != S_OK) return hr;
    // The type is "string" and no namespace is passed, since a path is not a qualified name.
    if (FAILED(m_pXml->CreateScoredProperty(option.get(), L"FullyQualifiedPath", kBpeUri, scored)) ||
        FAILED(m_pXml->AddTypedValue(scored.get(), values.path.c_str(), nullptr, L"string")))
        return E_FAIL;
    return S_OK;
}
