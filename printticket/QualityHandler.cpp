/*
 * Presents output quality as levels of the preset rows in the settings object's item table, and
 * reads and applies those levels. FindPreset is the shared search: the option list starts at the
 * first usable row it finds, and applying a level repeats the search with falling levels. It
 * relies on IsPresetUsable, which checks a media, print mode and colour against the current
 * source. The public methods that touch the settings object call GetSettings before they use
 * m_pSettings, and changes go straight into that object's record.
 */
#include "QualityHandler.h"

#include <cstring>
#include <vector>

#include "settings/Data.h"

namespace {

constexpr WORD kQueryPresetsOnly = 2;
constexpr WORD kQueryLevel = 8;
constexpr DWORD kInfoMonochromeAsColor = 2048;
constexpr DWORD kInfoMediaOptions = 512;
constexpr DWORD kSourceBorderless = 0x400000;
constexpr DWORD kSourceFeedA = 0x4000;
constexpr DWORD kSourceFeedB = 0x80000;
constexpr DWORD kMediaColorOnBorderless = 0x10000;
constexpr DWORD kMediaOptionDefault = 0x2000000;
constexpr DWORD kMediaOptionClear = 4;
constexpr DWORD kMediaNoLayout4 = 512;

// PrintTicket strings: the only preset without a level, and the advanced
// setting.
constexpr UINT kSinglePresetName = 35;
constexpr UINT kAdvancedName = 34;

// The fields of a preset row that the search reads.
struct PresetRow {
    int level = 0;
    int type = 0;
    int printModeId = 0;
    int mediaId = 0;
    int colour = 0;
    int kind = 0;
};

PresetRow RowAt(CData& data, int row) {
    PresetRow r;
    data.GetItemQualityLevel(row, &r.level);
    data.GetItemUnknown4(row, &r.type);
    data.GetItemPrintModeId(row, &r.printModeId);
    data.GetItemMediaId(row, &r.mediaId);
    data.GetItemColorMode(row, &r.colour);
    data.GetItemSettingsMode(row, &r.kind);
    // The level and type are cut to 16 bits with sign, so a stored 65535 reads as -1, the type
    // that BuildOptions tests for.
    r.level = static_cast<short>(r.level);
    r.type = static_cast<short>(r.type);
    return r;
}

// SetMediaType in the media utility accepts the same two kinds, so a change here would let the two
// disagree on which rows are presets.
bool IsQualityPreset(const PresetRow& r) { return r.kind == 0 || r.kind == 6; }

// An unreadable count becomes 0, which leaves the searches with an empty range and so with nothing
// found.
int RowCount(CData& data) {
    int rows = 0;
    return data.GetItemCountAB(&rows) ? rows : 0;
}

}  // namespace

// A preset fits when monochrome is not barred for this media on a borderless source and the
// settings object raises neither of two conflict bits for the combination.
bool CVXInkPageOutputQuality::IsPresetUsable(int mediaId, int printModeIndex, int colour) {
    if (GetSettings() != S_OK) return false;
    CData& data = *m_pSettings;
    const int source = data.GetSourceTableIndex();
    const int media = data.FindMediaTypeIndexById(mediaId);
    if (colour == 0 && data.TestSourceFlagsA(source, kSourceBorderless) &&
        data.TestMediaRecordFlags(media, kMediaColorOnBorderless))
        return false;
    SourceCheckRecordEx record{};
    record.flags = 0x70;
    record.mediaIndex = static_cast<WORD>(media);
    record.printModeIndex = static_cast<WORD>(printModeIndex);
    record.sourceIndex = static_cast<WORD>(source);
    // Only bits 0x10 and 0x20 refuse the preset. An answer of 0x40 alone still passes, because
    // 0x40 & 0x30 is 0.
    return (data.ValidateRecordEx(&record) & 0x30) == 0;
}

// The query is changed as well as read: colour 0 may become 1, and BuildOptions goes on comparing
// rows with the changed value. Row 0 is a valid result, so found means something only when the
// return value is true.
bool CVXInkPageOutputQuality::FindPreset(PresetQuery& query) {
    query.found = 0;
    if (GetSettings() != S_OK) return false;
    CData& data = *m_pSettings;
    // Monochrome searches use the colour presets on such a model.
    if (data.TestModelCapabilities(kInfoMonochromeAsColor) && query.colour == 0) query.colour = 1;
    for (int j = query.first; j < query.end; ++j) {
        const PresetRow r = RowAt(data, j);
        if (r.colour != query.colour || r.mediaId != query.mediaId) continue;
        if ((query.flags & kQueryPresetsOnly) && !IsQualityPreset(r)) continue;
        // A row of level 0 matches whatever level is asked for. A search for level 3 therefore
        // takes rows of level 3 or 0 and skips those of level 2.
        if ((query.flags & kQueryLevel) && r.level != query.level && r.level != 0) continue;
        // Rows store the id of a print mode while the check takes its index, hence the lookup in
        // between.
        if (IsPresetUsable(r.mediaId, data.FindPrintModeIndex(r.mediaId, r.printModeId), r.colour)) {
            query.found = static_cast<WORD>(j);
            return true;
        }
    }
    return false;
}

// Finds the first usable preset of the current media and colour, gathers the levels that follow
// it, and turns them into options. The built mark is set only on success.
HRESULT CVXInkPageOutputQuality::BuildOptions() {
    CVXRes* names = nullptr;
    if (GetResources(&names) != S_OK || GetSettings() != S_OK) return E_FAIL;
    CData& data = *m_pSettings;
    StartOptions(names, 33);
    PresetQuery query{kQueryPresetsOnly, 0, static_cast<WORD>(RowCount(data)), data.GetColorModeWord(),
                      static_cast<int>(data.GetMediaType()), 0, 0};
    if (!FindPreset(query)) return E_FAIL;
    struct Entry {
        int level;
        int type;
    };
    std::vector<Entry> levels;
    // Growing the vector can throw, and the exception is turned into a result code here.
    try {
        for (int j = query.found; j < query.end; ++j) {
            const PresetRow r = RowAt(data, j);
            // The run ends at the first row of another colour or media, so the presets of one
            // media and colour have to lie next to each other in the table to be gathered
            // together.
            if (r.colour != query.colour || r.mediaId != query.mediaId) break;
            if (IsQualityPreset(r)) levels.push_back({r.level, r.type});
        }
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    // Between the lowest and the highest, one middle level for all.
    if (levels.size() > 2)
        for (size_t i = 1; i + 1 < levels.size(); ++i) levels[i].level = -4;
    HRESULT hr = E_FAIL;
    // A lone preset without a level is offered as option 1, the value that CurrentOption reports
    // for level 0.
    if (levels.size() == 1 && levels[0].level == 0 && levels[0].type == -1) {
        std::wstring name = PrintTicketText(names, kSinglePresetName);
        if (!name.empty()) {
            if (AddOption(1, std::move(name)) == nullptr) return E_OUTOFMEMORY;
            hr = S_OK;
        }
    } else if (!levels.empty()) {
        for (const Entry& e : levels) {
            wchar_t text[kDisplayNameChars] = {};
            names->GetOutputQualityString(e.level, e.type, text, kDisplayNameChars);
            // The rewritten middle level gets its text from -4 but is offered as value 2. Gathered
            // levels 1, 2 and 3 thus become the options 1, 2 and 3.
            if (AddOption(e.level == -4 ? 2 : e.level, text) == nullptr) return E_OUTOFMEMORY;
        }
        hr = S_OK;
    }
    int current = 0;
    // The advanced option is listed only while it is the current one. It can also make the list
    // succeed when no preset option was added.
    if (CurrentOption(&current) == S_OK && current == kAdvancedSetting) {
        std::wstring name = PrintTicketText(names, kAdvancedName);
        if (!name.empty()) {
            if (AddOption(kAdvancedSetting, std::move(name)) == nullptr) return E_OUTOFMEMORY;
            hr = S_OK;
        }
    }
    if (hr == S_OK) m_bBuilt = 1;
    return hr;
}

HRESULT CVXInkPageOutputQuality::CurrentOption(int* value) {
    if (value == nullptr) return E_FAIL;
    if (GetSettings() != S_OK) return E_FAIL;
    CData& data = *m_pSettings;
    // Level 0 is reported as 1 so that it matches the option built for a lone preset; an item
    // choice other than 1 counts as advanced.
    if (data.GetItemChoice() == 1) {
        const int level = data.GetQualityLevel();
        *value = level == 0 ? 1 : level;
    } else {
        *value = kAdvancedSetting;
    }
    return S_OK;
}

HRESULT CVXInkPageOutputQuality::SelectOption(int value, const void*) {
    if (GetSettings() != S_OK) return E_FAIL;
    CData& data = *m_pSettings;
    // The advanced setting stands for whatever the record already holds, so choosing it changes
    // nothing.
    if (value == kAdvancedSetting) return S_OK;
    // A refused level leaves the record as it was before the request.
    DriverDevMode* record = data.GetWholeDevMode();
    DriverDevMode before;
    // The copy is taken before SelectLevel because that method writes to the settings ahead of its
    // own checks. S_FALSE restores the record just as an error does.
    std::memcpy(&before, record, sizeof before);
    const HRESULT hr = SelectLevel(data, value);
    if (hr != S_OK) std::memcpy(record, &before, sizeof before);
    return hr;
}

HRESULT CVXInkPageOutputQuality::SelectLevel(CData& data, int level) {
    // Set before the range check so that it also holds when the preset is already in effect and
    // the method returns early.
    data.SetColorCorrection(1);
    const int rows = RowCount(data);
    int highest = 0;
    // The highest level is taken over the presets of all media and colours. A level can therefore
    // pass the range check and still have no preset for the current media.
    for (int j = 0; j < rows; ++j) {
        const PresetRow r = RowAt(data, j);
        if (IsQualityPreset(r) && r.level > highest) highest = r.level;
    }
    if (level < 1 || level > highest) return E_INVALIDARG;
    // The level asked for or the best below it, in the current colour mode
    // and then in colour.
    PresetQuery query{};
    bool found = false;
    for (const int colour : {data.GetColorModeWord(), 1}) {
        // With level 3 asked for in monochrome, the order is 3, 2, 1 in monochrome and then 3, 2,
        // 1 in colour. A lower level in the current colour mode is preferred to the exact level in
        // colour.
        for (int n = level; n >= 1 && !found; --n) {
            query = PresetQuery{kQueryPresetsOnly | kQueryLevel, 0, static_cast<WORD>(rows), colour,
                                static_cast<int>(data.GetMediaType()), static_cast<short>(n), 0};
            found = FindPreset(query);
        }
        if (found) break;
    }
    if (!found) return S_FALSE;
    const PresetRow r = RowAt(data, query.found);
    // When the row's media, colour and print mode are already set, the steps below are skipped, so
    // they do not reset defaults over the current settings.
    if (data.IsCmModeZero() && static_cast<int>(data.GetMediaType()) == r.mediaId && data.GetColorModeWord() == r.colour &&
        data.GetPrintModeId() == r.printModeId)
        return S_OK;
    data.SetColorCorrection(1);
    data.SetMediaType(r.mediaId);
    data.ApplySettingsListEntry(query.found);
    data.SetColorMode(r.colour);
    data.ApplyPrintModeResolution();
    data.ApplyIcmDefaults();
    data.RecomputeResolution();
    data.RecomputeMediaDefaults();
    const int source = data.GetSourceTableIndex();
    if (data.TestModelHardware(kInfoMediaOptions) &&
        (data.TestSourceFlagsA(source, kSourceFeedA) || data.TestSourceFlagsA(source, kSourceFeedB))) {
        const int media = data.FindMediaTypeIndexById(data.GetMediaId());
        if (data.TestMediaRecordFlags(media, kMediaOptionDefault) && data.TestSourceOptions(1) &&
            !data.TestSourceOptions(2) && !data.TestSourceOptions(8)) {
            int sourceWord = 0;
            data.GetSourceUnknown4(source, &sourceWord);
            // Only the lowest bit of the source's value is passed on: 3 gives 1 and 2 gives 0. The
            // word starts at 0 in case the getter leaves it alone.
            data.ChangeSourceOptions(1 | 2, sourceWord & 1);
            data.ChangeSourceOptions(8, 0);
        }
        // This comes after the default step, so for a media with both flags the call that passes 0
        // for all three bits has the last word.
        if (data.TestMediaRecordFlags(media, kMediaOptionClear)) data.ChangeSourceOptions(1 | 2 | 8, 0);
    }
    if (data.TestMediaRecordFlags(data.GetMediaTypeIndex(), kMediaNoLayout4)) data.SetDuplexLayoutState2(0);
    return S_OK;
}

HRESULT CVXInkPageOutputQuality::ValueToOption(int value, QName* option) {
    return ForwardValueToOption(&CVXInkQueryMatching::OutputQualityOption, value, option);
}

HRESULT CVXInkPageOutputQuality::OptionToValue(const QName* option, int* value) {
    return ForwardOptionToValue(&CVXInkQueryMatching::OutputQualityValue, option, value);
}
