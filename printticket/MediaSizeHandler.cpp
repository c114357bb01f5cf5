#include "MediaSizeHandler.h"

#include <cwchar>
#include <new>

#include "DisplayNames.h"
#include "KeywordTables.h"
#include "QueryUtilities.h"
#include "VendorHandler.h"
#include "settings/Data.h"

namespace {

constexpr int kConstrainedNone = 1;
constexpr int kPickOne = 1;
constexpr WORD kGivenPaperIds = 0x180;
constexpr int kPaperRefused = 0x80;
constexpr int kOutputPaperRefused = 0x40;
constexpr DWORD kScaledToOutputPaper = 1;
constexpr int kUserPaperNameChars = 260;
constexpr int kOptionNameChars = 64;
constexpr UINT kMediaSizeNameId = 12;

}  // namespace

HRESULT CVXInkPageMediaSize::Init(IOemHandler* vendor) {
    if (vendor == nullptr) return E_INVALIDARG;
    auto* handler = dynamic_cast<CVXInkHandler*>(vendor);
    if (handler == nullptr) return E_FAIL;
    m_pVendor = handler;
    return S_OK;
}

HRESULT CVXInkPageMediaSize::GetSettings(CData** settings) {
    return m_pVendor == nullptr ? E_FAIL : m_pVendor->GetSettings(settings);
}
HRESULT CVXInkPageMediaSize::GetResources(IPtDisplayNames** names) {
    return m_pVendor == nullptr ? E_FAIL : m_pVendor->GetResources(names);
}
HRESULT CVXInkPageMediaSize::GetQueryMatching(CVXInkQueryMatching** query) {
    return m_pVendor == nullptr ? E_FAIL : m_pVendor->GetQueryMatching(query);
}
HRESULT CVXInkPageMediaSize::GetQueryPrintTicket(CVXInkQueryPrintTicket** query) {
    return m_pVendor == nullptr ? E_FAIL : m_pVendor->GetQueryPrintTicket(query);
}
HRESULT CVXInkPageMediaSize::GetBinUtility(CVXInkBinUtility** utility) {
    return m_pVendor == nullptr ? E_FAIL : m_pVendor->GetBinUtility(utility);
}
HRESULT CVXInkPageMediaSize::GetPaperSizeUtility(CVXInkPaperSizeUtility** utility) {
    if (utility == nullptr) return E_INVALIDARG;
    return m_pVendor == nullptr ? E_FAIL : m_pVendor->GetPaperSizeUtility(utility);
}

bool CVXInkPageMediaSize::IsPaperAllowed(int listIndex) {
    CVXInkQueryPrintTicket* query = nullptr;
    CVXInkPaperSizeUtility* sizes = nullptr;
    CVXInkBinUtility* sources = nullptr;
    CData* settings = nullptr;
    if (GetQueryPrintTicket(&query) != S_OK || GetPaperSizeUtility(&sizes) != S_OK ||
        GetBinUtility(&sources) != S_OK || GetSettings(&settings) != S_OK || settings == nullptr)
        return false;
    DWORD id = 0;
    if (sizes->GetPaperIdAt(listIndex, &id) != S_OK) return false;
    SourceCheckRecordEx record{};
    record.flags = kGivenPaperIds;
    record.paperId = static_cast<WORD>(id);
    record.outputPaperId = static_cast<WORD>(id);
    const int conflicts = settings->ValidateRecordEx(&record);
    const int refusing = (settings->GetPriv888() & kScaledToOutputPaper) ? kPaperRefused : kOutputPaperRefused;
    return (conflicts & refusing) == 0;
}

HRESULT CVXInkPageMediaSize::BuildOptions() {
    CVXInkPaperSizeUtility* sizes = nullptr;
    IPtDisplayNames* names = nullptr;
    CData* settings = nullptr;
    HRESULT hr = GetPaperSizeUtility(&sizes);
    if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
    if ((hr = GetResources(&names)) != S_OK) return FAILED(hr) ? hr : E_FAIL;
    if ((hr = GetSettings(&settings)) != S_OK || settings == nullptr) return E_FAIL;
    m_values.selectionType = kPickOne;
    wchar_t text[kDisplayNameChars];
    m_values.displayName = names->GetPrintTicketString(kMediaSizeNameId, text, kDisplayNameChars) > 0 ? text : L"";
    m_values.options.clear();
    WORD builtIn = 0;
    if ((hr = sizes->GetBuiltInPaperCount(&builtIn)) != S_OK) return FAILED(hr) ? hr : E_FAIL;
    for (int i = 0; i < builtIn; ++i) {
        DWORD id = 0;
        FeatureOptionValues entry;
        if (!IsPaperAllowed(i) || sizes->GetPaperIdAt(i, &id) != S_OK ||
            sizes->GetPaperDimensions(id, &entry.width, &entry.length) != S_OK)
            continue;
        entry.value = static_cast<int>(id);
        entry.constrained = kConstrainedNone;
        if (names->GetLanguageString(static_cast<UINT>(id), text, kDisplayNameChars) > 0) entry.displayName = text;
        m_values.options.push_back(std::move(entry));
    }
    int userPapers = 0;
    if (!settings->GetPaperCount(&userPapers)) {
        m_values.options.clear();
        return E_FAIL;
    }
    for (int j = 0; j < userPapers; ++j) {
        const int listIndex = builtIn + j;
        DWORD id = 0;
        wchar_t name[kUserPaperNameChars] = {};
        FeatureOptionValues entry;
        if (!IsPaperAllowed(listIndex) || sizes->GetPaperIdAt(listIndex, &id) != S_OK ||
            !settings->GetPaperString64(j, name, kUserPaperNameChars) ||
            sizes->GetPaperDimensions(id, &entry.width, &entry.length) != S_OK)
            continue;
        name[kUserPaperNameChars - 1] = 0;
        entry.value = static_cast<int>(id);
        entry.constrained = kConstrainedNone;
        entry.displayName = name;
        m_values.options.push_back(std::move(entry));
    }
    m_bBuilt = 1;
    return S_OK;
}

HRESULT CVXInkPageMediaSize::GetFeatureValues(FeatureValues* out) {
    if (out == nullptr) return E_INVALIDARG;
    if (!m_bBuilt) {
        const HRESULT hr = BuildOptions();
        if (FAILED(hr)) return hr;
    }
    *out = m_values;
    return S_OK;
}

HRESULT CVXInkPageMediaSize::SelectOption(int value, const void* extra) {
    if (extra == nullptr) return E_INVALIDARG;
    const int* size = static_cast<const int*>(extra);
    CVXInkPaperSizeUtility* sizes = nullptr;
    HRESULT hr = GetPaperSizeUtility(&sizes);
    if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
    const DWORD id = static_cast<DWORD>(value);
    if (sizes->IsCurrentPaper(id, size)) return S_OK;
    WORD index = 0;
    if ((hr = sizes->FindPaperIndex(id, &index)) != S_OK) return hr;
    if (!IsPaperAllowed(index)) return S_FALSE;
    return sizes->SelectPaper(index, size);
}

HRESULT CVXInkPageMediaSize::CurrentOption(int* value) {
    if (value == nullptr) return E_INVALIDARG;
    CData* settings = nullptr;
    if (GetSettings(&settings) != S_OK || settings == nullptr) return E_FAIL;
    *value = settings->GetPaperSize();
    return S_OK;
}

HRESULT CVXInkPageMediaSize::ValueToOption(int value, QName* option) {
    if (option == nullptr) return E_INVALIDARG;
    CVXInkPaperSizeUtility* sizes = nullptr;
    CVXInkQueryMatching* matching = nullptr;
    if (GetPaperSizeUtility(&sizes) != S_OK || GetQueryMatching(&matching) != S_OK) return E_FAIL;
    const HRESULT hr = matching->MediaSizeOption(value, option);
    if (SUCCEEDED(hr)) return hr;
    if (!sizes->IsUserPaperId(static_cast<DWORD>(value))) return hr;
    wchar_t name[kOptionNameChars];
    if (swprintf(name, kOptionNameChars, L"%ls%d", kUserPaperPrefix, value) < 0) return E_FAIL;
    *option = PrivateName(name).ToQName();
    return S_OK;
}

HRESULT CVXInkPageMediaSize::OptionToValue(const QName* option, int* value) {
    if (option == nullptr || value == nullptr) return E_INVALIDARG;
    CVXInkPaperSizeUtility* sizes = nullptr;
    CVXInkQueryMatching* matching = nullptr;
    if (GetPaperSizeUtility(&sizes) != S_OK || GetQueryMatching(&matching) != S_OK) return E_FAIL;
    if (SUCCEEDED(matching->MediaSizeValue(option, value))) return S_OK;
    // The characters of the prefix, as a set, then the id in decimal; the
    // namespace is not looked at.
    const std::wstring& name = option->name();
    const size_t digits = name.find_first_not_of(kUserPaperPrefix);
    if (digits == std::wstring::npos) return E_FAIL;
    const int id = ParseDecimal(name.c_str() + digits);
    *value = id;
    return sizes->IsUserPaperId(static_cast<DWORD>(id)) ? S_OK : E_FAIL;
}

std::unique_ptr<IOemKeywordHandler> MakeMediaSizeHandler(IOemHandler* vendor) {
    std::unique_ptr<CVXInkPageMediaSize> handler(new (std::nothrow) CVXInkPageMediaSize);
    if (!handler) return nullptr;
    handler->Init(vendor);
    return handler;
}
