/*
 * Answers questions about paper sources, paper sizes and media from the settings object's tables,
 * and makes the few changes that fit one setting to another. The methods check the settings
 * object, directly or through a method they call, before they read it. Paper sizes share one list
 * index: built-in records come first and user papers follow, so the built-in count is subtracted
 * before a user table is asked. Choosing a paper or media for a source takes the first match in
 * table order.
 */
#include "QueryUtilities.h"

#include <algorithm>

#include "settings/Data.h"
#include "settings/Units.h"

namespace {

constexpr DWORD kSourceBorderless = 0x400000;
constexpr DWORD kSourceBorderlessVariant = 0x40000;
constexpr DWORD kSourceDuplex = 0x100000;

// A field of a model record, 0 when it cannot be read.
template <class Table>
int Field(CData& data, int (Table::*get)(int, int*), int index, bool* read = nullptr) {
    // A stored value can itself be 0, so callers that must tell it from a failed read pass the
    // read flag. The member pointer lets one helper serve both the CCfgDat and the CUcf getters of
    // the settings object.
    int value = 0;
    const bool ok = (data.*get)(index, &value) != 0;
    if (read != nullptr) *read = ok;
    return ok ? value : 0;
}

template <class Table>
bool Count(CData& data, int (Table::*get)(int*), int* count) {
    *count = 0;
    // The count is zeroed before the call, so a caller that ignores the result simply loops over
    // nothing when the table cannot be read.
    return (data.*get)(count) != 0;
}

// Within one unit of the paper's size, both ways.
bool NearSize(const int* requested, int width, int length) {
    // A paper of 2100 by 2970 accepts widths from 2099 to 2101 and lengths from 2969 to 2971, so a
    // size that is one off after a unit conversion still matches.
    return requested[0] >= width - 1 && requested[0] <= width + 1 && requested[1] >= length - 1 &&
           requested[1] <= length + 1;
}

}  // namespace

bool CVXInkUtilityBase::CheckSettings() const { return m_pSettings != nullptr && m_pSettings->IsValid(); }

// ------------------------------------------------------------ sources

HRESULT CVXInkBinUtility::GetSourceCount(WORD* count) {
    if (!CheckSettings() || count == nullptr) return E_FAIL;
    int sources = 0;
    if (!Count(*m_pSettings, &CCfgDat::GetSourceRecordCount, &sources)) return E_FAIL;
    *count = static_cast<WORD>(sources);
    return S_OK;
}

HRESULT CVXInkBinUtility::GetCurrentSourceIndex(WORD* index) {
    if (!CheckSettings() || index == nullptr) return E_FAIL;
    *index = static_cast<WORD>(m_pSettings->GetSourceTableIndex());
    return S_OK;
}

HRESULT CVXInkBinUtility::GetSourceId(int sourceIndex, DWORD* id) {
    // The output is cleared before the checks, so a caller that gets a failure also finds 0 there.
    if (id != nullptr) *id = 0;
    if (!CheckSettings() || id == nullptr) return E_FAIL;
    bool read = false;
    const int value = Field(*m_pSettings, &CCfgDat::GetSourceRecordId, sourceIndex, &read);
    if (!read) return E_FAIL;
    *id = static_cast<DWORD>(value);
    return S_OK;
}

HRESULT CVXInkBinUtility::GetSourceConflicts(int sourceIndex, DWORD* bits) {
    if (!CheckSettings() || bits == nullptr) return E_FAIL;
    SourceCheckRecordEx record{};
    // Only the source index is filled in for this check. The quality handler's check passes 0x70
    // instead and fills in the media and print mode as well.
    record.flags = 0x40;
    record.sourceIndex = static_cast<WORD>(sourceIndex);
    *bits = static_cast<DWORD>(m_pSettings->ValidateRecordEx(&record));
    return S_OK;
}

// Returns the lowest index in the source's group that is borderless or plain as asked; the source
// itself is not excluded. Without a match the output is 0, which is also a valid index, so the
// result code has to be tested.
HRESULT CVXInkBinUtility::FindSibling(int sourceIndex, bool borderless, WORD* sibling) {
    if (sibling != nullptr) *sibling = 0;
    if (!CheckSettings() || sibling == nullptr) return E_FAIL;
    int sources = 0;
    if (!Count(*m_pSettings, &CCfgDat::GetSourceRecordCount, &sources)) return E_FAIL;
    for (int i = 0; i < sources; ++i)
        // The settings model names the family test after the source group.
        if (m_pSettings->IsSameSourceGroup(sourceIndex, i) && IsBorderlessSource(i) == borderless) {
            *sibling = static_cast<WORD>(i);
            return S_OK;
        }
    return E_FAIL;
}

HRESULT CVXInkBinUtility::FindBorderlessSibling(int sourceIndex, WORD* sibling) {
    return FindSibling(sourceIndex, true, sibling);
}

HRESULT CVXInkBinUtility::FindPlainSibling(int sourceIndex, WORD* sibling) {
    return FindSibling(sourceIndex, false, sibling);
}

// Either of the two flags makes a source borderless. FindSibling depends on this to split a group
// into borderless and plain sources.
bool CVXInkBinUtility::IsBorderlessSource(int sourceIndex) {
    if (!CheckSettings()) return false;
    return m_pSettings->TestSourceFlagsA(sourceIndex, kSourceBorderless) ||
           m_pSettings->TestSourceFlagsA(sourceIndex, kSourceBorderlessVariant);
}

bool CVXInkBinUtility::IsCurrentSourceBorderless() {
    WORD index = 0;
    // If the index cannot be read the answer is false, the same as for a plain source.
    return GetCurrentSourceIndex(&index) == S_OK && IsBorderlessSource(index);
}

bool CVXInkBinUtility::IsDuplexSource(int sourceIndex) {
    return CheckSettings() && m_pSettings->TestSourceFlagsA(sourceIndex, kSourceDuplex);
}

HRESULT CVXInkBinUtility::ChoosePaperForSource(int sourceIndex) {
    if (!CheckSettings()) return E_FAIL;
    CData& data = *m_pSettings;
    // The source's bit in the papers' availability masks.
    const DWORD bit = data.GetSourceBitForIndex(sourceIndex);
    int papers = 0;
    Count(data, &CCfgDat::GetPaperRecordCount, &papers);
    for (int i = 0; i < papers; ++i) {
        // The current paper is not consulted: the first paper available for the source replaces
        // it. If no paper matches, the size stays as it is and the method still returns S_OK.
        if (!data.TestPaperSourceBits(i, bit)) continue;
        data.SetPaperSize(static_cast<short>(Field(data, &CCfgDat::GetPaperRecordId, i)));
        // The derived values are refreshed after the new size is in place, so they do not lag
        // behind it.
        data.RefreshDerived();
        break;
    }
    return S_OK;
}

// ------------------------------------------------------------ paper sizes

HRESULT CVXInkPaperSizeUtility::GetBuiltInPaperCount(WORD* count) {
    if (!CheckSettings() || count == nullptr) return E_FAIL;
    int papers = 0;
    if (!Count(*m_pSettings, &CCfgDat::GetPaperRecordCount, &papers)) return E_FAIL;
    *count = static_cast<WORD>(papers);
    return S_OK;
}

HRESULT CVXInkPaperSizeUtility::GetPaperIdAt(int listIndex, DWORD* id) {
    if (id != nullptr) *id = 0;
    WORD builtIn = 0;
    if (id == nullptr || GetBuiltInPaperCount(&builtIn) != S_OK) return E_FAIL;
    bool read = false;
    // With 20 built-in papers, index 19 is the last built-in one and index 22 is user paper 2.
    const int value = listIndex < builtIn ? Field(*m_pSettings, &CCfgDat::GetPaperRecordId, listIndex, &read)
                                          : Field(*m_pSettings, &CUcf::GetUserPaperId, listIndex - builtIn, &read);
    if (!read) return S_FALSE;
    *id = static_cast<DWORD>(value);
    return S_OK;
}

HRESULT CVXInkPaperSizeUtility::FindPaperIndex(DWORD id, WORD* listIndex) {
    WORD builtIn = 0;
    if (listIndex == nullptr || GetBuiltInPaperCount(&builtIn) != S_OK) return E_FAIL;
    int index = 0;
    // Built-in papers are searched first, so an id present in both tables resolves to the built-in
    // one. A user paper found at 2 behind 20 built-in papers is returned as 22, the form that
    // GetPaperIdAt takes.
    if (m_pSettings->GetPaperRecordA(0, static_cast<int>(id), &index)) {
        *listIndex = static_cast<WORD>(index);
        return S_OK;
    }
    if (m_pSettings->GetPaperRecordB(0, static_cast<int>(id), &index)) {
        *listIndex = static_cast<WORD>(index + builtIn);
        return S_OK;
    }
    return S_FALSE;
}

bool CVXInkPaperSizeUtility::IsUserPaperId(DWORD id) {
    if (!CheckSettings()) return false;
    int papers = 0;
    Count(*m_pSettings, &CUcf::GetPaperCount, &papers);
    for (int i = 0; i < papers; ++i) {
        bool read = false;
        // The call sets the flag before it is tested. Without that test a failed read, which
        // yields 0, would pass for a user paper with id 0.
        if (Field(*m_pSettings, &CUcf::GetUserPaperId, i, &read) == static_cast<int>(id) && read) return true;
    }
    return false;
}

// Sizes come from three places with different units: the free size for the custom paper, the
// built-in record, or the user paper record. Each is brought to the same unit before it is
// returned.
HRESULT CVXInkPaperSizeUtility::GetPaperDimensions(DWORD id, int* width, int* length) {
    if (!CheckSettings() || width == nullptr || length == nullptr) return E_FAIL;
    CData& data = *m_pSettings;
    if (id == kCustomPaperId) {
        *width = data.GetFreeWidth();
        *length = data.GetFreeLength();
        // A unit of 1 means the free size is already in the unit returned here, which is why
        // SelectPaper sets unit 1 before it stores a size.
        if (data.GetUnit() != 1) {
            *width = MmFromHundredthsInch(*width);
            *length = MmFromHundredthsInch(*length);
        }
        return S_OK;
    }
    WORD index = 0, builtIn = 0;
    HRESULT hr = FindPaperIndex(id, &index);
    if (hr != S_OK) return hr;
    // FindPaperIndex has just read the same count successfully, so the result is not tested again.
    GetBuiltInPaperCount(&builtIn);
    int size[2] = {};
    if (index < builtIn) {
        if (!data.GetPaperRecordSize(index, size, sizeof size)) return E_FAIL;
        *width = MmFrom360(size[0]);
        *length = MmFrom360(size[1]);
        return S_OK;
    }
    const int user = index - builtIn;
    if (!data.GetUserPaperExtent(user, size, sizeof size)) return E_FAIL;
    // Each user paper carries its own unit flag, independent of the unit of the free size.
    const bool metric = data.TestUserPaperUnit(user, 1) != 0;
    *width = metric ? size[0] : MmFromHundredthsInch(size[0]);
    *length = metric ? size[1] : MmFromHundredthsInch(size[1]);
    return S_OK;
}

// Looks up the paper's margin set, reads its four margins, and adjusts them for the current
// settings in a fixed order. The values stay in the record's units until the conversion at the
// end.
HRESULT CVXInkPaperSizeUtility::GetPaperMargins(DWORD id, int* left, int* top, int* right, int* bottom) {
    if (!CheckSettings() || left == nullptr || top == nullptr || right == nullptr || bottom == nullptr) return E_FAIL;
    CData& data = *m_pSettings;
    WORD index = 0, builtIn = 0;
    HRESULT hr = FindPaperIndex(id, &index);
    if (hr != S_OK) return hr;
    GetBuiltInPaperCount(&builtIn);
    const bool second = data.TestPrintOptions(dmflags::print_options::kRotatedMargins) != 0;
    bool read = false;
    // The paper record holds only the number of a margin set, taken from the normal or the rotated
    // field. Set 0 may be a real one, so the read flag decides whether the number counts.
    const int set = index < builtIn
                        ? Field(data, second ? &CCfgDat::GetPaperRotatedMarginSet : &CCfgDat::GetPaperMarginSet, index, &read)
                        : Field(data, second ? &CUcf::GetUserPaperRotatedMarginSet : &CUcf::GetUserPaperMarginSet, index - builtIn, &read);
    int margins[4] = {};  // left, top, right, bottom
    if (!read || !data.GetMarginSetRecord(set, margins, sizeof margins)) return E_FAIL;
    int& l = margins[0];
    int& t = margins[1];
    int& r = margins[2];
    int& b = margins[3];
    // A borderless source clears both pairs of margins, while each of the two option words clears
    // just its own pair.
    if (data.TestOptionWord(dmflags::option_word::kNoWidthMargins) || data.TestOptionFlags(dmflags::option::kBorderlessSource)) l = r = 0;
    if (data.TestOptionWord(dmflags::option_word::kNoLengthMargins) || data.TestOptionFlags(dmflags::option::kBorderlessSource)) t = b = 0;
    // Opposite margins are made equal by raising the smaller one: left 10 and right 30 become 30
    // and 30. The half-turn swap below then changes nothing.
    if (data.GetPrintOptions() & 1) {
        l = r = std::max(l, r);
        t = b = std::max(t, b);
    }
    if (data.IsPageRotated180()) {
        std::swap(l, r);
        std::swap(t, b);
    }
    // Comes last because these layouts drop the margins whatever the steps above produced.
    if (data.GetLayoutFlags() & (2 | 8)) l = t = r = b = 0;
    *left = MmFrom360(l);
    *top = MmFrom360(t);
    *right = MmFrom360(r);
    *bottom = MmFrom360(b);
    return S_OK;
}

// The limits belong to the current source, so they change when another source is selected. The
// current size is that of the custom paper, even if another paper is in use.
HRESULT CVXInkPaperSizeUtility::GetSizeLimits(int* maximum, int* minimum, int* current) {
    if (!CheckSettings()) return E_FAIL;
    CData& data = *m_pSettings;
    const int source = data.GetSourceTableIndex();
    int pair[2] = {};
    if (maximum != nullptr) {
        if (!data.GetSourceMaxCustomSize(source, pair, sizeof pair)) return E_FAIL;
        maximum[0] = pair[0];
        maximum[1] = pair[1];
    }
    if (minimum != nullptr) {
        if (!data.GetSourceMinCustomSize(source, pair, sizeof pair)) return E_FAIL;
        minimum[0] = pair[0];
        minimum[1] = pair[1];
    }
    if (current != nullptr) return GetPaperDimensions(kCustomPaperId, &current[0], &current[1]);
    return S_OK;
}

// Selects a list entry by index alone when the requested size matches its paper. Otherwise it
// stores the requested size as the free size, held within the source's limits, and then selects
// the entry.
HRESULT CVXInkPaperSizeUtility::SelectPaper(int listIndex, const int* size) {
    if (size == nullptr) return E_POINTER;
    if (!CheckSettings()) return E_FAIL;
    CData& data = *m_pSettings;
    DWORD id = 0;
    HRESULT hr = GetPaperIdAt(listIndex, &id);
    if (FAILED(hr)) return hr;
    // S_FALSE, an index that names no paper, falls through to the free size path instead of
    // failing.
    if (hr == S_OK) {
        int width = 0, length = 0;
        if ((hr = GetPaperDimensions(id, &width, &length)) != S_OK) return hr;
        // The custom paper is excluded because its size is the free size itself, which has to be
        // written again below.
        if (NearSize(size, width, length) && id != kCustomPaperId) {
            data.SetPaperListIndex(listIndex);
            return S_OK;
        }
    }
    int maximum[2], minimum[2], current[2];
    if ((hr = GetSizeLimits(maximum, minimum, current)) != S_OK) return hr;
    int chosen[2] = {current[0], current[1]};
    // One negative value is enough to keep the whole current size, so a width is not combined with
    // an old length.
    if (size[0] >= 0 && size[1] >= 0) {
        // With limits 890 and 2159, a request of 3000 becomes 2159. The inner maximum keeps the
        // upper bound from dropping below the lower one, which std::clamp does not allow.
        chosen[0] = std::clamp(size[0], minimum[0], std::max(minimum[0], maximum[0]));
        chosen[1] = std::clamp(size[1], minimum[1], std::max(minimum[1], maximum[1]));
    }
    // The unit goes first because the chosen size is in the form that unit 1 stands for; under
    // another unit GetPaperDimensions would convert it again.
    data.SetUnits(1);
    data.SetFreeSize(chosen);
    data.SetPaperListIndex(listIndex);
    return S_OK;
}

bool CVXInkPaperSizeUtility::IsCurrentPaper(DWORD id, const int* size) {
    if (size == nullptr || !CheckSettings()) return false;
    if (static_cast<int>(id) != m_pSettings->GetPaperSize()) return false;
    int width = 0, length = 0;
    if (GetPaperDimensions(id, &width, &length) != S_OK) return false;
    // Custom and user papers are compared by size as well, since their dimensions can differ under
    // the same id. For a built-in paper the id is enough.
    if (id == kCustomPaperId || IsUserPaperId(id)) return NearSize(size, width, length);
    return true;
}

// ------------------------------------------------------------ media

HRESULT CVXInkMediaUtility::ChooseMediaForSource(int sourceIndex) {
    if (!CheckSettings()) return E_FAIL;
    CData& data = *m_pSettings;
    bool read = false;
    // Availability is asked by the source's id, not by its table index, so the id is read first.
    const int sourceId = Field(data, &CCfgDat::GetSourceRecordId, sourceIndex, &read);
    if (!read) return E_FAIL;
    int media = 0;
    Count(data, &CCfgDat::GetMediaRecordCount, &media);
    for (int i = 0; i < media; ++i)
        if (data.IsMediaAvailableForSource(i, sourceId)) {
            // The current colour mode is kept, so the change depends on the media having an entry
            // for that mode.
            SetMediaType(Field(data, &CCfgDat::GetMediaRecordId, i), data.GetColorModeWord());
            break;
        }
    return S_OK;
}

// Looks for an entry that supports the media in the given colour mode before it changes anything,
// so S_FALSE leaves the settings untouched. The entry comes from the item table or the print
// modes, depending on the CM mode.
HRESULT CVXInkMediaUtility::SetMediaType(int mediaId, int colorMode) {
    if (!CheckSettings()) return E_FAIL;
    CData& data = *m_pSettings;
    if (data.IsCmModeZero()) {
        int rows = 0;
        Count(data, &CCfgDat::GetItemCountAB, &rows);
        int found = -1;
        for (int r = 0; r < rows && found < 0; ++r) {
            const int kind = Field(data, &CCfgDat::GetItemSettingsMode, r);
            if (Field(data, &CCfgDat::GetItemMediaId, r) == mediaId &&
                Field(data, &CCfgDat::GetItemColorMode, r) == colorMode && (kind == 0 || kind == 6))
                found = r;
        }
        if (found < 0) return S_FALSE;
        data.SetColorMode(colorMode);
        // Applies the item record, or the user setting beyond the items.
        data.ApplySettingsListEntry(found);
    } else {
        // Colour modes map to bits: 0 to 1, 1 to 2 and 2 to 8. Other modes give 0, which the loop
        // rejects, so they end in S_FALSE.
        const DWORD serves = colorMode == 1 ? 2 : colorMode == 0 ? 1 : colorMode == 2 ? 8 : 0;
        int rows = 0;
        Count(data, &CCfgDat::GetPrintModeRecordCount, &rows);
        bool found = false;
        for (int r = 0; r < rows && !found; ++r)
            found = !data.TestPrintModeSecondFlags(r, cfgflags::printmode2::kHidden) && Field(data, &CCfgDat::GetPrintModeMediaId, r) == mediaId &&
                    serves != 0 && data.TestPrintModeColorKinds(r, serves);
        if (!found) return S_FALSE;
    }
    int media = 0;
    Count(data, &CCfgDat::GetMediaRecordCount, &media);
    for (int j = 0; j < media; ++j) {
        bool read = false;
        // The flag keeps a failed read, which yields 0, from matching a media id of 0. The index
        // is needed because ApplyItemChange is given the table position, not the id.
        if (Field(data, &CCfgDat::GetMediaRecordId, j, &read) != mediaId || !read) continue;
        data.ApplyItemChange(5, j);
        data.ApplyInkOptionFlags(1);
        return S_OK;
    }
    return S_OK;
}
