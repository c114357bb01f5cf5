/*
 * Gives keyword handlers their access to the vendor handler's objects and to the name tables. Init
 * stores the link; after that each getter fetches its object on first use and keeps the pointer
 * for later calls. Lookups and keyword positions run through the same getters, so without a
 * successful Init they fail or return 0.
 */
#include "KeywordHandlerBase.h"

#include "Namespaces.h"
#include "VendorHandler.h"

// The link changes only on success. Objects already borrowed are not dropped by a second call, so
// Init belongs before the first getter.
HRESULT CVXInkKeywordHandler::Init(IOemHandler* vendor) {
    if (vendor == nullptr) return E_INVALIDARG;
    auto* ink = dynamic_cast<CVXInkHandler*>(vendor);
    if (ink == nullptr) return E_FAIL;
    m_pVendor = ink;
    return S_OK;
}

namespace {

// The borrowed field, made through the vendor handler when still empty.
template <class Object, class Get>
HRESULT Borrow(CVXInkHandler* vendor, Object*& field, Object** out, Get get) {
    // Checked before get runs, because the callers' lambdas dereference m_pVendor.
    if (vendor == nullptr) return E_FAIL;
    if (field == nullptr) {
        Object* made = nullptr;
        // Success with a null object counts as failure too. The field then stays empty, so the
        // next call tries again.
        if (FAILED(get(&made)) || made == nullptr) return E_FAIL;
        field = made;
    }
    if (out != nullptr) *out = field;
    return S_OK;
}

}  // namespace

HRESULT CVXInkKeywordHandler::GetQueryPrintTicket(CVXInkQueryPrintTicket** out) {
    return Borrow(m_pVendor, m_pQueryPrintTicket, out,
                  [this](CVXInkQueryPrintTicket** made) { return m_pVendor->GetQueryPrintTicket(made); });
}

HRESULT CVXInkKeywordHandler::GetQueryMatching(CVXInkQueryMatching** out) {
    return Borrow(m_pVendor, m_pQueryMatching, out,
                  [this](CVXInkQueryMatching** made) { return m_pVendor->GetQueryMatching(made); });
}

HRESULT CVXInkKeywordHandler::GetSettings(CData** out) {
    return Borrow(m_pVendor, m_pSettings, out, [this](CData** made) { return m_pVendor->GetSettings(made); });
}

HRESULT CVXInkKeywordHandler::GetResources(CVXRes** out) {
    return Borrow(m_pVendor, m_pResources, out,
                  [this](CVXRes** made) { return m_pVendor->GetResources(made); });
}

HRESULT CVXInkKeywordHandler::GetBinUtility(CVXInkBinUtility** out) {
    // The settings must be available before the utility is asked for; the paper size and media
    // getters keep the same order. The check also runs when the utility is already held.
    if (GetSettings() != S_OK) return E_FAIL;
    return Borrow(m_pVendor, m_pBinUtility, out,
                  [this](CVXInkBinUtility** made) { return m_pVendor->GetBinUtility(made); });
}

HRESULT CVXInkKeywordHandler::GetPaperSizeUtility(CVXInkPaperSizeUtility** out) {
    if (GetSettings() != S_OK) return E_FAIL;
    return Borrow(m_pVendor, m_pPaperSizeUtility, out,
                  [this](CVXInkPaperSizeUtility** made) { return m_pVendor->GetPaperSizeUtility(made); });
}

HRESULT CVXInkKeywordHandler::GetMediaUtility(CVXInkMediaUtility** out) {
    if (GetSettings() != S_OK) return E_FAIL;
    return Borrow(m_pVendor, m_pMediaUtility, out,
                  [this](CVXInkMediaUtility** made) { return m_pVendor->GetMediaUtility(made); });
}

// Answers from the shared tables, so 1 gives PickOne. The result is E_FAIL both for an unknown
// value and when the query object cannot be had.
HRESULT CVXInkKeywordHandler::SelectionTypeOption(int value, QName* out) {
    CVXInkQueryMatching* query = nullptr;
    if (GetQueryMatching(&query) != S_OK) return E_FAIL;
    return query->SelectionTypeOption(value, out);
}

HRESULT CVXInkKeywordHandler::ConstrainedOption(int value, QName* out) {
    CVXInkQueryMatching* query = nullptr;
    if (GetQueryMatching(&query) != S_OK) return E_FAIL;
    return query->ConstrainedOption(value, out);
}

HRESULT CVXInkKeywordHandler::ForwardValueToOption(ValueToOptionOf pair, int value, QName* out) {
    CVXInkQueryMatching* query = nullptr;
    if (GetQueryMatching(&query) != S_OK) return E_FAIL;
    // Calls the keyword's own lookup through a member pointer, which lets a derived handler choose
    // its table by naming one function.
    return (query->*pair)(value, out);
}

HRESULT CVXInkKeywordHandler::ForwardOptionToValue(OptionToValueOf pair, const QName* option, int* out) {
    CVXInkQueryMatching* query = nullptr;
    if (GetQueryMatching(&query) != S_OK) return E_FAIL;
    return (query->*pair)(option, out);
}

int CVXInkKeywordHandler::KeywordPosition(const wchar_t* name) {
    CVXInkQueryPrintTicket* query = nullptr;
    if (GetQueryPrintTicket(&query) != S_OK) return 0;
    // Only kPskUri is searched. PageInputBin gives 2, while JobBPECalibrationDue, listed under
    // kBpeUri, gives -1 and so 0.
    const int index = query->KeywordIndex(name, kPskUri);
    return index > 0 ? index : 0;
}

// PageInputBin (2) against PageMediaSize (7) is true, and the reverse is false. If either name is
// unknown the answer is false both ways, so false does not prove the opposite order.
bool CVXInkKeywordHandler::AppliedBefore(const wchar_t* earlier, const wchar_t* later) {
    const int first = KeywordPosition(earlier);
    const int second = KeywordPosition(later);
    return first > 0 && second > 0 && first < second;
}

std::wstring CVXInkKeywordHandler::NameFrom(CVXRes* names, NameOf getter, int value) {
    if (names == nullptr) return {};
    wchar_t text[kDisplayNameChars] = {};
    // The getter's count only tells success: zero or less gives an empty name. The text itself is
    // read up to its terminator, and the zeroed buffer provides one when the getter writes less
    // than the full length.
    return (names->*getter)(value, text, kDisplayNameChars) > 0 ? std::wstring(text) : std::wstring();
}

std::wstring CVXInkKeywordHandler::PrintTicketText(CVXRes* names, UINT id) {
    if (names == nullptr) return {};
    wchar_t text[kDisplayNameChars] = {};
    return names->GetPrintTicketString(id, text, kDisplayNameChars) > 0 ? std::wstring(text) : std::wstring();
}

std::wstring CVXInkKeywordHandler::LanguageText(CVXRes* names, UINT id) {
    if (names == nullptr) return {};
    wchar_t text[kDisplayNameChars] = {};
    return names->GetLanguageString(id, text, kDisplayNameChars) > 0 ? std::wstring(text) : std::wstring();
}
