/*
 * Turns the handler's paper choice into Print Schema markup and reads it back, converting between
 * microns in the documents and tenths of a millimetre in the settings. WriteSizeScoredProperties
 * writes an Option's two sizes and notes in m_bCustomSizeWritten whether that Option was the
 * custom one; WriteCapabilities and WriteTicket clear the flag beforehand and afterwards use it to
 * decide whether the size parameters are needed. ApplyTicket goes the other way, from the chosen
 * Option to SelectOption. Validation joins the two directions: it applies the ticket, then writes
 * the resulting choice back into it.
 */
#include "MediaSizeKeyword.h"

#include <algorithm>

#include "Namespaces.h"
#include "TypedProperties.h"
#include "QueryUtilities.h"
#include "Session.h"
#include "settings/Units.h"

namespace {

// Dividing by this drops the remainder: 215900 microns become 2159 tenths, and 50 microns become
// 0. Negative sizes skip the division in TenthsMm, because -1 / 100 would give 0 and lose the
// meaning "none" that SelectOption gives a negative size.
constexpr int kMicronsPerTenthMm = 100;

// Both parts must match: an option with the same local name in another namespace counts as a named
// paper and must carry its sizes itself.
bool IsCustomOption(const QName& name) { return name.name() == kCustomMediaSize && name.ns() == kPskUri; }

// Microns to tenths of a millimetre; 0 and below pass unchanged.
int TenthsMm(int microns) { return microns > 0 ? microns / kMicronsPerTenthMm : microns; }

}  // namespace

CPageMediaSize::CPageMediaSize(PtHandlerPair* pair) : CFeatureKeyword<CVXInkPageMediaSize>(pair, kKeywordMediaSize) {}

// Null covers both an absent handler and one that answers anything but S_OK, so callers need a
// single check before using the pointer.
CVXInkPaperSizeUtility* CPageMediaSize::PaperSizes() const {
    CVXInkPageMediaSize* handler = OwnHandler();
    CVXInkPaperSizeUtility* sizes = nullptr;
    return handler != nullptr && handler->GetPaperSizeUtility(&sizes) == S_OK ? sizes : nullptr;
}

void CPageMediaSize::WriteOptionProperties(IXMLDOMElement* option, const SizedKeywordOption& entry) {
    QName name;
    // An entry whose value has no option name leaves its Option without sizes.
    if (OwnHandler()->ValueToOption(entry.value, &name) != S_OK) return;
    WriteSizeScoredProperties(option, name, MicronsFromTenthsMm(entry.first), MicronsFromTenthsMm(entry.second));
}

HRESULT CPageMediaSize::WriteSizeScoredProperties(IXMLDOMElement* option, const QName& name, int width, int height) {
    if (option == nullptr) return E_INVALIDARG;
    if (!IsInitialised()) return E_FAIL;
    const bool custom = IsCustomOption(name);
    const struct {
        const wchar_t* property;
        const wchar_t* parameter;
        int value;
    } sizes[] = {{L"MediaSizeWidth", kMediaSizeWidthParameter, width},
                 {L"MediaSizeHeight", kMediaSizeHeightParameter, height}};
    // A property that cannot be written leaves the Option as far as it got.
    for (const auto& size : sizes) {
        ComRef<IXMLDOMElement> scored;
        if (FAILED(m_pXml->CreateScoredProperty(option, size.property, kPskUri, scored))) continue;
        // The custom option points to its parameters and ignores the width and height passed in. A
        // named paper carries the numbers themselves, for example 210000 for a width of 2100
        // tenths.
        if (custom)
            m_pXml->AddParameterRef(scored.get(), size.parameter);
        else
            m_pXml->AddIntegerValue(scored.get(), size.value);
    }
    // Tells WriteCapabilities and WriteTicket that the document needs the parameters this Option
    // refers to. The flag is set here but not cleared, so a caller that relies on it must clear it
    // first.
    if (custom) m_bCustomSizeWritten = 1;
    return S_OK;
}

HRESULT CPageMediaSize::WriteSizeParameterDef(IXMLDOMNode* root, const wchar_t* name, int minimum, int maximum,
                                              int defaultValue) {
    if (root == nullptr || name == nullptr) return E_INVALIDARG;
    if (!IsInitialised()) return E_FAIL;
    ComRef<IXMLDOMElement> definition;
    if (m_pXml->CreateParameterDef(root, name, kPskUri, definition) != S_OK) return E_FAIL;
    // Rows with text carry that text and its type; rows without text carry the number in the last
    // field. The limits and the default are in microns, and a Multiple of 1 admits any whole
    // number of microns between the limits.
    const TypedProperty properties[] = {
        {L"DataType", L"integer", kXsdUri, L"QName", 0},
        {L"UnitType", L"microns", nullptr, L"string", 0},
        {L"Multiple", nullptr, nullptr, nullptr, 1},
        {L"MaxValue", nullptr, nullptr, nullptr, maximum},
        {L"MinValue", nullptr, nullptr, nullptr, minimum},
        {L"DefaultValue", nullptr, nullptr, nullptr, defaultValue},
        {L"Mandatory", L"Conditional", kPskUri, L"QName", 0},
    };
    return AppendTypedProperties(m_pXml, definition.get(), properties, ARRAYSIZE(properties));
}

HRESULT CPageMediaSize::WriteCustomSizeParameters(IXMLDOMNode* root, int mode) {
    if (root == nullptr) return E_INVALIDARG;
    CVXInkPaperSizeUtility* sizes = IsInitialised() ? PaperSizes() : nullptr;
    // Index 0 is the width and index 1 the height, in tenths of a millimetre until they are
    // written.
    int maximum[2], minimum[2], current[2];
    if (sizes == nullptr || sizes->GetSizeLimits(maximum, minimum, current) != S_OK) return E_FAIL;
    if (mode == 2) {
        // A ticket gets the stored size as it is, without the clamping that the default of a
        // definition goes through below.
        if (FAILED(WriteParameterInit(root, kMediaSizeWidthParameter, MicronsFromTenthsMm(current[0]))) ||
            FAILED(WriteParameterInit(root, kMediaSizeHeightParameter, MicronsFromTenthsMm(current[1]))))
            return E_FAIL;
        return S_OK;
    }
    // The stored size may suit another source than this one: its default
    // shows what this source would take.
    int shown[2];
    // std::clamp is undefined when its upper bound lies below the lower one, so the upper bound is
    // raised to the minimum if need be. With limits of 900 and 3300 a stored 4200 is shown as
    // 3300; with a minimum of 1000 and a maximum of 800 the result is 1000.
    for (int k = 0; k < 2; ++k) shown[k] = std::clamp(current[k], minimum[k], std::max(minimum[k], maximum[k]));
    if (FAILED(WriteSizeParameterDef(root, kMediaSizeWidthParameter, MicronsFromTenthsMm(minimum[0]),
                                     MicronsFromTenthsMm(maximum[0]), MicronsFromTenthsMm(shown[0]))) ||
        FAILED(WriteSizeParameterDef(root, kMediaSizeHeightParameter, MicronsFromTenthsMm(minimum[1]),
                                     MicronsFromTenthsMm(maximum[1]), MicronsFromTenthsMm(shown[1]))))
        return E_FAIL;
    return S_OK;
}

HRESULT CPageMediaSize::WriteCapabilities(IXMLDOMDocument2** document) {
    // Must be cleared before the base class runs, since the Options written there set it by way of
    // WriteOptionProperties.
    m_bCustomSizeWritten = 0;
    const HRESULT hr = CFeatureKeyword<CVXInkPageMediaSize>::WriteCapabilities(document);
    if (hr != S_OK) return hr;
    if (m_bCustomSizeWritten) {
        ComRef<IXMLDOMElement> root;
        // ParameterDefs are children of the root element, beside the Feature and not inside it.
        if (FAILED((*document)->get_documentElement(root.Put())) || !root) return E_FAIL;
        if (FAILED(WriteCustomSizeParameters(root.get(), 1))) return E_FAIL;
    }
    return S_OK;
}

HRESULT CPageMediaSize::ReadSize(IXMLDOMElement* scored, bool custom, int& microns) {
    microns = 0;
    // A direct integer is accepted for the custom option too; its parameter is looked up when
    // there is none.
    if (m_pXml->GetIntegerValue(scored, microns) == S_OK) return S_OK;
    if (!custom) return E_FAIL;
    std::wstring local, uri;
    if (FAILED(m_pXml->GetChildElementName(scored, L"ParameterRef", local, uri))) return E_FAIL;
    ComRef<IXMLDOMElement> init;
    if (m_pXml->FindParameterInit(local.c_str(), uri.c_str(), init) != S_OK || !init) return E_FAIL;
    // Cleared again so that nothing left by the first attempt can pass for a size.
    microns = 0;
    // A ParameterInit without a Value leaves the size 0.
    if (FAILED(m_pXml->GetIntegerValue(init.get(), microns))) return E_FAIL;
    return S_OK;
}

HRESULT CPageMediaSize::ApplyTicket() {
    if (!IsInitialised() || OwnHandler() == nullptr) return E_FAIL;
    QName name;
    int paper = 0;
    ComRef<IXMLDOMElement> option;
    HRESULT hr = FindChosenOption(name, paper, option);
    // S_FALSE also ends here, before SelectOption, so the paper choice stays as it was.
    if (hr != S_OK) return hr;
    ComRef<IXMLDOMElement> widthProperty, heightProperty;
    hr = m_pXml->FindScoredProperty(option.get(), L"MediaSizeWidth", widthProperty);
    if (FAILED(hr)) return hr;
    if (hr != S_OK || !widthProperty) {
        // An Option that only names its paper selects it at the paper's own
        // size; one with a height but no width is not understood.
        if (m_pXml->FindScoredProperty(option.get(), L"MediaSizeHeight", heightProperty) != S_FALSE) return S_FALSE;
        const int none[2] = {-1, -1};
        return FAILED(m_pKeywordHandler->SelectOption(paper, none)) ? E_FAIL : S_OK;
    }
    const bool custom = IsCustomOption(name);
    int size[2] = {};
    if (FAILED(ReadSize(widthProperty.get(), custom, size[0]))) return E_FAIL;
    // Once a width is present the height is required; half a size selects nothing.
    if (m_pXml->FindScoredProperty(option.get(), L"MediaSizeHeight", heightProperty) != S_OK || !heightProperty)
        return E_FAIL;
    if (FAILED(ReadSize(heightProperty.get(), custom, size[1]))) return E_FAIL;
    size[0] = TenthsMm(size[0]);
    size[1] = TenthsMm(size[1]);
    return FAILED(m_pKeywordHandler->SelectOption(paper, size)) ? E_FAIL : S_OK;
}

HRESULT CPageMediaSize::WriteTicket(IXMLDOMDocument2* ticket) {
    if (ticket == nullptr) return E_INVALIDARG;
    if (!IsInitialised() || OwnHandler() == nullptr) return E_FAIL;
    ComRef<IXMLDOMElement> option;
    HRESULT hr = WriteFeature(ticket, &option);
    if (hr != S_OK || !option) return FAILED(hr) ? hr : E_FAIL;
    int paper = 0;
    QName name;
    if (m_pKeywordHandler->CurrentOption(&paper) != S_OK || m_pKeywordHandler->ValueToOption(paper, &name) != S_OK)
        return E_FAIL;
    CVXInkPaperSizeUtility* sizes = PaperSizes();
    int width = 0, length = 0;
    if (sizes == nullptr || sizes->GetPaperDimensions(static_cast<DWORD>(paper), &width, &length) != S_OK)
        return E_FAIL;
    // Cleared after WriteFeature, so that the flag speaks for the current paper's Option alone.
    m_bCustomSizeWritten = 0;
    if (FAILED(WriteSizeScoredProperties(option.get(), name, MicronsFromTenthsMm(width),
                                         MicronsFromTenthsMm(length))))
        return E_FAIL;
    ComRef<IXMLDOMElement> root;
    if (FAILED(ticket->get_documentElement(root.Put())) || !root) return E_FAIL;
    if (m_bCustomSizeWritten) {
        hr = WriteCustomSizeParameters(root.get(), 2);
        return FAILED(hr) ? E_FAIL : hr;
    }
    // The custom size of an earlier ticket goes with it.
    for (const wchar_t* parameter : {kMediaSizeWidthParameter, kMediaSizeHeightParameter}) {
        ComRef<IXMLDOMElement> init;
        hr = m_pXml->FindNamedElement(nullptr, L"ParameterInit", parameter, kPskUri, init);
        if (FAILED(hr)) return hr;
        // A parameter the ticket does not have is no error, and the loop goes on to the other one.
        if (hr != S_OK) continue;
        ComRef<IXMLDOMNode> parent;
        if (FAILED(init->get_parentNode(parent.Put())) || !parent) return E_FAIL;
        const HRESULT removed = m_pXml->RemoveChild(parent.get(), init.get());
        if (FAILED(removed)) return removed;
    }
    // Holds the result of the height lookup, which need not be S_OK when the ticket had no such
    // parameter. ApplyThenWrite tests for failure alone and answers S_OK in that case.
    return hr;
}

HRESULT ApplyThenWrite(CPTXmlHandler* xml, IPrintTicketKeyword* keyword, bool initialised, IXMLDOMDocument2* ticket) {
    if (ticket == nullptr) return E_INVALIDARG;
    if (!initialised || xml == nullptr) return E_FAIL;
    // Attaching comes first because ApplyTicket takes no document and reads through the XML
    // helper. If the ticket's choice cannot be applied, WriteTicket puts the handler's current
    // choice in its place.
    HRESULT hr = xml->AttachDocument(ticket);
    if (FAILED(hr)) return hr;
    keyword->ApplyTicket();
    return FAILED(keyword->WriteTicket(ticket)) ? E_FAIL : S_OK;
}

HRESULT CPageMediaSize::ValidateTicket(IXMLDOMDocument2* ticket) {
    return ApplyThenWrite(m_pXml, this, IsInitialised(), ticket);
}
