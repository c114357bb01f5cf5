/*
 * Offers the paper sizes as options of the media size keyword and translates between paper ids and
 * option names. The list index counts built-in papers first and user papers after them, and
 * IsPaperAllowed tests an index against the current settings both when the list is built and when
 * a paper is selected. Built-in ids get their option names from the matching table, while user
 * papers get a private name made of a prefix and the id, which OptionToValue takes apart again.
 */
#include "MediaSizeHandler.h"

#include <cwchar>

#include "settings/Data.h"

namespace {

constexpr int kUserPaperNameChars = 260;
constexpr int kOptionNameChars = 64;
constexpr UINT kMediaSizeNameId = 12;

}  // namespace

// A helper that cannot be obtained, or an index without an id, counts as not allowed, so
// BuildOptions skips such a paper and SelectOption answers S_FALSE.
bool CVXInkPageMediaSize::IsPaperAllowed(int listIndex) {
    CVXInkPaperSizeUtility* sizes = nullptr;
    CData* settings = nullptr;
    if (GetQueryPrintTicket() != S_OK || GetPaperSizeUtility(&sizes) != S_OK || GetBinUtility() != S_OK ||
        GetSettings(&settings) != S_OK)
        return false;
    DWORD id = 0;
    if (sizes->GetPaperIdAt(listIndex, &id) != S_OK) return false;
    // The paper is asked about as both papers; the layout decides which
    // answer counts.
    SourceCheckRecordEx record{};
    record.flags = source_check::kGivenPaperId | source_check::kGivenOutputPaperId;
    record.paperId = static_cast<WORD>(id);
    record.outputPaperId = static_cast<WORD>(id);
    const int conflicts = settings->ValidateRecordEx(&record);
    // One refusal bit is looked at and the other ignored. With kOutputPaper set in the layout, a
    // result holding just kOutputPaperIdRefused still leaves the paper allowed.
    const int refusing = (settings->GetLayoutFlags() & dmflags::layout::kOutputPaper)
                             ? source_check::kPaperIdRefused
                             : source_check::kOutputPaperIdRefused;
    return (conflicts & refusing) == 0;
}

HRESULT CVXInkPageMediaSize::BuildOptions() {
    CVXInkPaperSizeUtility* sizes = nullptr;
    CVXRes* names = nullptr;
    HRESULT hr = GetPaperSizeUtility(&sizes);
    if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
    if ((hr = GetResources(&names)) != S_OK) return FAILED(hr) ? hr : E_FAIL;
    CData& settings = *m_pSettings;
    StartOptions(names, kMediaSizeNameId);
    WORD builtIn = 0;
    if ((hr = sizes->GetBuiltInPaperCount(&builtIn)) != S_OK) return FAILED(hr) ? hr : E_FAIL;
    for (int i = 0; i < builtIn; ++i) {
        DWORD id = 0;
        int size[2] = {};
        // A paper that is refused or has no dimensions is left out without failing the list, so
        // positions in the options need not match list indices.
        if (!IsPaperAllowed(i) || sizes->GetPaperIdAt(i, &id) != S_OK ||
            sizes->GetPaperDimensions(id, &size[0], &size[1]) != S_OK)
            continue;
        SizedKeywordOption* option = AddOption(static_cast<int>(id), LanguageText(names, static_cast<UINT>(id)));
        if (option == nullptr) return E_OUTOFMEMORY;
        option->first = size[0];
        option->second = size[1];
    }
    // A user file that cannot be read leaves no list at all.
    int userPapers = 0;
    if (!settings.GetPaperCount(&userPapers)) {
        m_options.clear();
        return E_FAIL;
    }
    for (int j = 0; j < userPapers; ++j) {
        // Two numberings meet here: with 40 built-in papers, user paper 2 has list index 42 for
        // the id and the check, but its name is read with 2.
        const int listIndex = builtIn + j;
        DWORD id = 0;
        wchar_t name[kUserPaperNameChars] = {};
        int size[2] = {};
        if (!IsPaperAllowed(listIndex) || sizes->GetPaperIdAt(listIndex, &id) != S_OK ||
            !settings.GetUserPaperName(j, name, kUserPaperNameChars) ||
            sizes->GetPaperDimensions(id, &size[0], &size[1]) != S_OK)
            continue;
        // Ends the string even if the name filled all 260 characters.
        name[kUserPaperNameChars - 1] = 0;
        SizedKeywordOption* option = AddOption(static_cast<int>(id), name);
        if (option == nullptr) return E_OUTOFMEMORY;
        option->first = size[0];
        option->second = size[1];
    }
    // Set last, so a build that returned early is not marked as done.
    m_bBuilt = 1;
    return S_OK;
}

// The extra data is mandatory and is read as ints holding the paper's dimensions, since an id
// alone does not settle the size. S_FALSE means the current settings refuse the paper, and nothing
// has been changed.
HRESULT CVXInkPageMediaSize::SelectOption(int value, const void* extra) {
    if (extra == nullptr) return E_INVALIDARG;
    const int* size = static_cast<const int*>(extra);
    CVXInkPaperSizeUtility* sizes = nullptr;
    HRESULT hr = GetPaperSizeUtility(&sizes);
    if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
    const DWORD id = static_cast<DWORD>(value);
    // Selecting the paper already in force succeeds at once, without the check against the
    // settings.
    if (sizes->IsCurrentPaper(id, size)) return S_OK;
    WORD index = 0;
    if ((hr = sizes->FindPaperIndex(id, &index)) != S_OK) return hr;
    if (!IsPaperAllowed(index)) return S_FALSE;
    return sizes->SelectPaper(index, size);
}

HRESULT CVXInkPageMediaSize::CurrentOption(int* value) {
    if (value == nullptr) return E_INVALIDARG;
    CData* settings = nullptr;
    if (GetSettings(&settings) != S_OK) return E_FAIL;
    *value = settings->GetPaperSize();
    return S_OK;
}

HRESULT CVXInkPageMediaSize::ValueToOption(int value, QName* option) {
    if (option == nullptr) return E_INVALIDARG;
    CVXInkPaperSizeUtility* sizes = nullptr;
    CVXInkQueryMatching* matching = nullptr;
    if (GetPaperSizeUtility(&sizes) != S_OK || GetQueryMatching(&matching) != S_OK) return E_FAIL;
    const HRESULT hr = matching->MediaSizeOption(value, option);
    // The table has precedence; the private name is built only for an id the table lacks and the
    // paper utility knows as a user paper. Any other id returns the table's own error.
    if (SUCCEEDED(hr)) return hr;
    if (!sizes->IsUserPaperId(static_cast<DWORD>(value))) return hr;
    // For a user paper with id 300 the name is the prefix followed by 300. A result that does not
    // fit in 64 characters makes swprintf return a negative number, hence E_FAIL.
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
    // Skips leading characters that occur anywhere in the prefix, in whatever order, and parses
    // from the first other one. An empty name, or one made up of such characters alone, has
    // nothing to parse and fails.
    const size_t digits = name.find_first_not_of(kUserPaperPrefix);
    if (digits == std::wstring::npos) return E_FAIL;
    const int id = ParseDecimal(name.c_str() + digits);
    *value = id;
    // The parsed id must belong to a user paper. The output is written before this test, so it
    // means nothing unless S_OK is returned.
    return sizes->IsUserPaperId(static_cast<DWORD>(id)) ? S_OK : E_FAIL;
}

