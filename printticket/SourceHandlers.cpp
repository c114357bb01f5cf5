/*
 * Builds, selects and reports the options for paper source, borderless printing and media type,
 * all read from and written to one shared set of driver settings. Source and borderless selections
 * both end in one switch routine, which compares the new source with the current media, paper and
 * duplex settings before storing its index. Media type works the other way round: it filters its
 * own list by the source, borderless and colour choices applied before it. Translation between
 * option values and ticket names is forwarded to the matching object.
 */
#include "SourceHandlers.h"

#include "settings/Data.h"

namespace {

constexpr wchar_t kInputBin[] = L"PageInputBin";
constexpr wchar_t kBorderless[] = L"PageBorderless";
constexpr wchar_t kOutputColor[] = L"PageOutputColor";
constexpr wchar_t kMediaType[] = L"PageMediaType";
constexpr wchar_t kMediaSize[] = L"PageMediaSize";
constexpr wchar_t kDuplex[] = L"JobDuplexAllDocumentsContiguously";

constexpr DWORD kConflictMedia = 0x10;
// Four separate paper conflicts share one mask (0xCC), since any of them leads to the same repair,
// a new paper choice.
constexpr DWORD kConflictPaper = 0x4 | 0x8 | 0x40 | 0x80;
constexpr DWORD kMediaColorOnly = 128;
constexpr DWORD kMediaColorOnBorderless = 0x10000;
// The same number as kMediaColorOnly, but tested against the second flags of a print mode record,
// not against a media record.
constexpr DWORD kPrintModeHidden = 128;
constexpr int kColorMonochrome = 0, kColorColor = 1, kColorAdvanced = 2;

// Language-module names of sources and media.
constexpr UINT kSourceNames = 1500;
constexpr UINT kMediaNames = 1100;
constexpr UINT kMediaNamesHigh = 4700;

// Clears the value first, so a caller that ignores the result sees 0 rather than a leftover from
// the previous record.
bool Read(CData& data, int (CCfgDat::*get)(int, int*), int index, int* value) {
    *value = 0;
    return (data.*get)(index, value) != 0;
}

}  // namespace

// ------------------------------------------------------------ source switch

namespace {

// Switches the paper source of the handler of keyword own to sourceIndex.
// Only the settings of keywords applied after own are repaired: theirs
// will still be read or replaced. Nothing is done when the source cannot
// be judged.
void SwitchSource(CVXInkKeywordHandler& handler, CData& data, const wchar_t* own, int sourceIndex) {
    // True when the later keyword is applied after own, so its setting may still be changed here.
    auto after = [&handler, own](const wchar_t* later) { return handler.AppliedBefore(own, later); };
    CVXInkBinUtility* bins = nullptr;
    DWORD conflicts = 0;
    // Everything that can fail is asked before the first write. The routine reports nothing, so
    // its callers return success even when the switch was not made.
    if (handler.GetQueryPrintTicket() != S_OK || handler.GetBinUtility(&bins) != S_OK ||
        bins->GetSourceConflicts(sourceIndex, &conflicts) != S_OK)
        return;
    // Conflicts of 0x14, for example, contain 0x10 and 0x4: the media is replaced first and then
    // the paper, each only if its keyword is still to come.
    if ((conflicts & kConflictMedia) && after(kMediaType)) {
        CVXInkMediaUtility* media = nullptr;
        if (handler.GetMediaUtility(&media) != S_OK) return;
        media->ChooseMediaForSource(sourceIndex);
    }
    if ((conflicts & kConflictPaper) && after(kMediaSize)) bins->ChoosePaperForSource(sourceIndex);
    if (!bins->IsDuplexSource(sourceIndex) && data.IsDuplexOn() && after(kDuplex))
        data.SetDuplex(static_cast<short>(DMDUP_SIMPLEX));
    // The index is stored last, after the repairs. The early returns above come before any change,
    // so they leave both the old source and its settings in place.
    data.SetPaperSourceIndex(sourceIndex, 0);
}

}  // namespace

// ------------------------------------------------------------ paper source

HRESULT CVXInkPageInputBin::BuildOptions() {
    CVXInkBinUtility* bins = nullptr;
    CVXRes* names = nullptr;
    if (GetBinUtility(&bins) != S_OK || GetResources(&names) != S_OK) return E_FAIL;
    StartOptions(names, 14);
    WORD count = 0;
    HRESULT hr = bins->GetSourceCount(&count);
    if (hr != S_OK) return hr;
    // Only the snapshot comes earlier: no other check applies.
    for (int i = 0; i < count; ++i) {
        DWORD id = 0;
        int nameNumber = 0;
        // Borderless variants are left out because they are offered through the borderless
        // keyword. A source without an id or a name number is skipped and does not fail the list.
        if (bins->IsBorderlessSource(i) || bins->GetSourceId(i, &id) != S_OK ||
            !Read(*m_pSettings, &CCfgDat::GetSourceNameNumber, i, &nameNumber))
            continue;
        // The option value is the source id, not its index, and the text number is the base plus
        // the name number: 3 gives 1503.
        if (AddOption(static_cast<int>(id), LanguageText(names, kSourceNames + nameNumber)) == nullptr)
            return E_OUTOFMEMORY;
    }
    // Set only once the list is complete; each early return above leaves it untouched.
    m_bBuilt = 1;
    return S_OK;
}

HRESULT CVXInkPageInputBin::SelectOption(int value, const void*) {
    CVXInkBinUtility* bins = nullptr;
    if (GetBinUtility(&bins) != S_OK) return E_FAIL;
    CData& data = *m_pSettings;
    if (value == data.GetDefaultSource()) return S_OK;
    WORD count = 0;
    HRESULT hr = bins->GetSourceCount(&count);
    if (hr != S_OK) return hr;
    HRESULT last = S_FALSE;
    for (int i = 0; i < count; ++i) {
        DWORD id = 0;
        last = bins->GetSourceId(i, &id);
        if (last != S_OK || static_cast<int>(id) != value) continue;
        SwitchSource(*this, data, kInputBin, i);
        return S_OK;
    }
    // Without a match the answer depends on the last id lookup: a failure code is passed on,
    // anything else becomes S_FALSE, as does a model with no sources.
    return FAILED(last) ? last : S_FALSE;
}

HRESULT CVXInkPageInputBin::CurrentOption(int* value) {
    if (value == nullptr) return E_INVALIDARG;
    CVXInkBinUtility* bins = nullptr;
    if (GetBinUtility(&bins) != S_OK) return E_FAIL;
    WORD index = 0, plain = 0;
    DWORD id = 0;
    HRESULT hr = bins->GetCurrentSourceIndex(&index);
    // The index is mapped to its plain sibling before the id is read, so the reported id belongs
    // to a source that BuildOptions can list. The caller's value is written only after all three
    // lookups succeed.
    if (hr == S_OK) hr = bins->FindPlainSibling(index, &plain);
    if (hr == S_OK) hr = bins->GetSourceId(plain, &id);
    if (hr != S_OK) return hr;
    *value = static_cast<int>(id);
    return S_OK;
}

HRESULT CVXInkPageInputBin::ValueToOption(int value, QName* option) {
    return ForwardValueToOption(&CVXInkQueryMatching::InputBinOption, value, option);
}

HRESULT CVXInkPageInputBin::OptionToValue(const QName* option, int* value) {
    return ForwardOptionToValue(&CVXInkQueryMatching::InputBinValue, option, value);
}

// ------------------------------------------------------------ borderless

bool CVXInkPageBorderless::BorderlessAvailable() {
    CVXInkBinUtility* bins = nullptr;
    if (GetQueryPrintTicket() != S_OK || GetBinUtility(&bins) != S_OK) return false;
    const int source = m_pSettings->GetSourceTableIndex();
    WORD sibling = 0;
    DWORD conflicts = 0;
    // The conflict bits themselves are not looked at. It only matters that they can be computed,
    // because SwitchSource gives up silently when they cannot. The index is also checked for being
    // negative before it is passed on as a source number.
    return source >= 0 && bins->FindBorderlessSibling(source, &sibling) == S_OK &&
           bins->GetSourceConflicts(sibling, &conflicts) == S_OK;
}

HRESULT CVXInkPageBorderless::BuildOptions() {
    CVXRes* names = nullptr;
    if (GetResources(&names) != S_OK) return E_FAIL;
    StartOptions(names, 28);
    // Option 1 depends on the current source having a usable borderless sibling; option 2 is
    // offered in every case, so the list has at least one entry.
    if (BorderlessAvailable() && AddOption(1, NameFrom(names, &CVXRes::GetBorderlessString, 1)) == nullptr)
        return E_OUTOFMEMORY;
    if (AddOption(2, NameFrom(names, &CVXRes::GetBorderlessString, 2)) == nullptr) return E_OUTOFMEMORY;
    m_bBuilt = 1;
    return S_OK;
}

HRESULT CVXInkPageBorderless::SelectOption(int value, const void*) {
    CVXInkBinUtility* bins = nullptr;
    if (GetBinUtility(&bins) != S_OK) return E_FAIL;
    WORD source = 0, sibling = 0;
    HRESULT hr = bins->GetCurrentSourceIndex(&source);
    if (hr != S_OK) return hr;
    const bool borderless = bins->IsBorderlessSource(source);
    if (value == 1) {
        // Asking for borderless where it is already on, or where the source has no usable sibling,
        // counts as success and changes nothing.
        if (borderless || !BorderlessAvailable()) return S_OK;
        hr = bins->FindBorderlessSibling(source, &sibling);
    } else if (value == 2) {
        if (!borderless) return S_OK;
        hr = bins->FindPlainSibling(source, &sibling);
    } else {
        return E_INVALIDARG;
    }
    // Both directions are plain source switches, from feeder to sibling or back, with this keyword
    // as own. The media, paper and duplex repairs therefore follow the borderless keyword's place
    // in the order, not that of the input bin.
    if (SUCCEEDED(hr)) SwitchSource(*this, *m_pSettings, kBorderless, sibling);
    return hr;
}

HRESULT CVXInkPageBorderless::CurrentOption(int* value) {
    if (value == nullptr) return E_INVALIDARG;
    CVXInkBinUtility* bins = nullptr;
    if (GetBinUtility(&bins) != S_OK) return E_FAIL;
    *value = bins->IsCurrentSourceBorderless() ? 1 : 2;
    return S_OK;
}

HRESULT CVXInkPageBorderless::ValueToOption(int value, QName* option) {
    return ForwardValueToOption(&CVXInkQueryMatching::BorderlessOption, value, option);
}

HRESULT CVXInkPageBorderless::OptionToValue(const QName* option, int* value) {
    return ForwardOptionToValue(&CVXInkQueryMatching::BorderlessValue, option, value);
}

// ------------------------------------------------------------ media type

bool CVXInkPageMediaType::Allowed(int mediaIndex) {
    CVXInkBinUtility* bins = nullptr;
    if (GetQueryPrintTicket() != S_OK || GetSettings() != S_OK || GetBinUtility(&bins) != S_OK) return false;
    CData& data = *m_pSettings;
    int id = 0;
    if (!Read(data, &CCfgDat::GetMediaRecordId, mediaIndex, &id)) return false;
    const int mode = data.GetColorModeWord();
    if (AppliedBefore(kInputBin, kMediaType)) {
        // The record is zeroed apart from its flags and the media index, and only the media
        // conflict bit of the answer is used.
        SourceCheckRecordEx record{};
        record.flags = 0x10;
        record.mediaIndex = static_cast<WORD>(mediaIndex);
        if (data.ValidateRecordEx(&record) & kConflictMedia) return false;
    }
    if (AppliedBefore(kBorderless, kMediaType) && bins->IsCurrentSourceBorderless() && mode == kColorMonochrome &&
        data.TestMediaRecordFlags(mediaIndex, kMediaColorOnBorderless))
        return false;
    if (AppliedBefore(kOutputColor, kMediaType)) {
        // Monochrome needs no print mode search: a media is refused only if its record is marked
        // as colour only.
        if (mode == kColorMonochrome) return !data.TestMediaRecordFlags(mediaIndex, kMediaColorOnly);
        // For the colour modes some visible print mode must name this media id and serve the
        // wanted kind: mode 2 tests mask 8, mode 1 tests mask 2. With no such record, or a count
        // of 0, the media is refused.
        const DWORD serves = mode == kColorAdvanced ? 8 : 2;
        int modes = 0;
        data.GetPrintModeRecordCount(&modes);
        for (int r = 0; r < modes; ++r) {
            int mediaId = 0;
            if (!data.TestPrintModeSecondFlags(r, kPrintModeHidden) && Read(data, &CCfgDat::GetPrintModeMediaId, r, &mediaId) &&
                mediaId == id && data.TestPrintModeColorKinds(r, serves))
                return true;
        }
        return false;
    }
    return true;
}

HRESULT CVXInkPageMediaType::BuildOptions() {
    CVXRes* names = nullptr;
    if (GetSettings() != S_OK || GetResources(&names) != S_OK) return E_FAIL;
    StartOptions(names, 13);
    CData& data = *m_pSettings;
    int count = 0;
    // An unreadable count gives an empty list that still counts as built.
    if (!data.GetMediaRecordCount(&count)) count = 0;
    for (int m = 0; m < count; ++m) {
        if (!Allowed(m)) continue;
        int id = 0, number = 0;
        // The result needs no check, because Allowed has just read the same id successfully.
        Read(data, &CCfgDat::GetMediaRecordId, m, &id);
        const bool named = Read(data, &CCfgDat::GetMediaNameNumber, m, &number);
        // Name numbers fall into two ranges of texts: 99 gives 1199, while 100 gives 4800. A media
        // without a name number is still offered, with an empty text.
        const UINT string = static_cast<UINT>(number) + (number < 100 ? kMediaNames : kMediaNamesHigh);
        if (AddOption(id, named ? LanguageText(names, string) : std::wstring()) == nullptr) return E_OUTOFMEMORY;
    }
    m_bBuilt = 1;
    return S_OK;
}

HRESULT CVXInkPageMediaType::SelectOption(int value, const void*) {
    CVXInkMediaUtility* media = nullptr;
    if (GetSettings() != S_OK || GetMediaUtility(&media) != S_OK) return E_FAIL;
    CData& data = *m_pSettings;
    if (value == static_cast<int>(data.GetMediaType())) return S_OK;
    // The settings answer index 0 for an id they do not know.
    const int index = data.FindMediaTypeIndexById(value);
    int id = 0;
    // Comparing the id read back exposes the fallback: if 77 is unknown and record 0 has id 5,
    // then 5 differs from 77 and the answer is S_FALSE.
    if (!Read(data, &CCfgDat::GetMediaRecordId, index, &id) || id != value || !Allowed(index)) return S_FALSE;
    const int mode = data.GetColorModeWord();
    HRESULT hr = media->SetMediaType(value, mode);
    // If the media is refused in the current colour mode, one more try is made with another:
    // colour falls back to monochrome, while monochrome and advanced fall back to colour. The
    // second result is the one returned.
    if (hr != S_OK) hr = media->SetMediaType(value, mode == kColorColor ? kColorMonochrome : kColorColor);
    return hr;
}

HRESULT CVXInkPageMediaType::CurrentOption(int* value) {
    if (value == nullptr) return E_FAIL;
    if (GetSettings() != S_OK) return E_FAIL;
    *value = static_cast<int>(m_pSettings->GetMediaType());
    return S_OK;
}

HRESULT CVXInkPageMediaType::ValueToOption(int value, QName* option) {
    return ForwardValueToOption(&CVXInkQueryMatching::MediaTypeOption, value, option);
}

HRESULT CVXInkPageMediaType::OptionToValue(const QName* option, int* value) {
    return ForwardOptionToValue(&CVXInkQueryMatching::MediaTypeValue, option, value);
}
