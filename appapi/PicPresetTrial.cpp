// A preset applied to the instance: the filter's verdict, the base request
// (orientation, colour, source, paper), the dependent steps in the
// instance's apply order, the checks that the settings took, and the choice
// of one best preset.
#include <algorithm>
#include <cstring>

#include "PicInstance.h"
#include "PicInternal.h"
#include "PicPreset.h"

namespace {

constexpr int kNeverSources[] = {267, 268};
constexpr int kPlainMedia = 1;

// Borderless (item 4) and fit mode (item 5) of a source option; false when
// the option has none.
bool SourceOptionPair(int option, int* borderless, int* fit) {
    switch (option) {
        case 1: *borderless = 1, *fit = 1; return true;
        case 2: *borderless = 1, *fit = 2; return true;
        case 3: *borderless = 2, *fit = 1; return true;
        case 4: *borderless = 2, *fit = 2; return true;
        default: return false;
    }
}

template <int N>
bool Holds(const PresetList<N>& list, int value) {
    for (int i = 0; i < list.count; ++i)
        if (list.values[i] == value) return true;
    return false;
}

}  // namespace

int PicPresetState::Current(int item) const {
    const PicItemValueW* slot = PicInstance::RecordSlot(m_instance.m_record, item);
    return slot != nullptr ? slot->value : -1;
}

// The smaller of stored count and capacity keeps a walk inside the entries. A missing list and an
// empty one both return 0; exists tells them apart.
int PicPresetState::ListCount(int item, bool* exists) const {
    const PicInstance::ListRef list = m_instance.ListIn(item, false);
    *exists = static_cast<bool>(list);
    return list ? std::min(list.header->count, list.capacity) : 0;
}

bool PicPresetState::EnabledValue(int item, int value) const {
    const PicInstance::ListRef list = m_instance.ListIn(item, false);
    if (!list) return false;
    const int count = std::min(list.header->count, list.capacity);
    for (int i = 0; i < count; ++i)
        if (list.entries[i].enabled && static_cast<int>(list.entries[i].value) == value) return true;
    return false;
}

// All items go to SetData in one request, and m_presetCall can be 1 only around that call. A
// message buffer must hold 1024 bytes, as up to 1023 and a terminator are written. Each successful
// request replaces the text, and a message that cannot be read does not fail the request.
int PicPresetState::Apply(const std::vector<std::pair<int, int>>& items, char* message, bool presetFlag) {
    auto request = std::make_unique<PicItemRecordW>();
    for (auto [item, value] : items) {
        PicItemValueW* slot = PicInstance::RecordSlot(*request, item);
        if (slot == nullptr) return kPicNotAllowed;
        slot->value = value;
        slot->set = 1;
    }
    m_instance.m_presetCall = presetFlag ? 1 : 0;
    const int result = m_instance.SetData(*request);
    m_instance.m_presetCall = 0;
    if (result != kPicOk || message == nullptr) return result;
    std::string text;
    if (m_instance.GetMessageTextA(text) == kPicOk) {
        const size_t length = std::min(text.size(), size_t{1023});
        std::memcpy(message, text.data(), length);
        message[length] = 0;
    }
    return kPicOk;
}

// A criterion of -1 is left out. Source option 1 wants option 1 or 2 in the preset, and 2 wants 3
// or 4, so a preset with options 2 and 3 passes for either; CheckApplied decides later by the
// borderless value in force. PIC_PRESET_TYPE_BEST passes every type, as the best one is picked
// after the trials.
bool PicPresetState::FilterSelects(const PicPresetRecord& r) const {
    const PicPresetFilter& f = m_filter;
    if (f.sourceKind != -1 && f.sourceKind != r.source.value) return false;
    if (f.sourceOption != -1) {
        bool some = false;
        for (int i = 0; i < r.sourceOption.count; ++i) {
            const int v = r.sourceOption.values[i];
            some = some || (f.sourceOption == 1 && (v == 1 || v == 2)) || (f.sourceOption == 2 && (v == 3 || v == 4));
        }
        if (!some) return false;
    }
    if (f.paperId != -1 && f.paperId != r.paperId.value) return false;
    if (f.color != -1 && (f.color != r.colorSetting.value || f.color < 1 || f.color > 3)) return false;
    if (f.presetType != -1 && f.presetType != PIC_PRESET_TYPE_BEST && f.presetType != r.presetType) return false;
    return !m_userPresetsOnly || r.presetId >= PIC_PRESET_FIRST_USER_ID;
}

// The first enabled source of item 1's list that serves the preset's kind:
// sources without a borderless mark first, the marked ones only when the
// list's last entry was looked at and refused.
int PicPresetState::FindSource(const PicPresetRecord& r, int* source) {
    const PicInstance::ListRef list = m_instance.ListIn(PIC_ITEM_SOURCE, false);
    const int count = list ? std::min(list.header->count, list.capacity) : 0;
    if (count == 0) return kPicPresetUnfit;
    const int kind = r.source.value;
    if (kind != 1 && kind != 2) return kPicPresetUnfit;
    for (int pass = 1; pass <= 2; ++pass) {
        // Skipped entries do not set this mark. With a fitting borderless source first and a
        // disabled entry last, the search ends after pass 1 without it; if the last entry is
        // enabled but of the wrong kind, pass 2 takes the borderless one.
        bool lastRefused = false;
        for (int i = 0; i < count; ++i) {
            const PicListEntryW& entry = list.entries[i];
            const int value = static_cast<int>(entry.value);
            if (!entry.enabled || std::find(std::begin(kNeverSources), std::end(kNeverSources), value) !=
                                      std::end(kNeverSources))
                continue;
            int flags = 0;
            if (m_instance.SourceFlags(value, &flags) != kPicOk) flags = 0;
            const bool kindFits = kind == 1 ? (flags & kPicSourcePlain) != 0 : (flags & kPicSourceRoll) != 0;
            const bool mediaFits = !r.mediaFlag || (flags & kPicSourceCustomLength) != 0;
            const bool marked = (flags & (kPicSourceBorderless | kPicSourceBorderlessAlt)) != 0;
            if (kindFits && mediaFits && marked == (pass == 2)) {
                *source = value;
                return kPicOk;
            }
            if (i == count - 1) lastRefused = true;
        }
        if (!lastRefused) break;
    }
    return kPicPresetUnfit;
}

// Compares the kind, not the number, so another source of the same kind that the instance settled
// on still passes. The plain flag is tested first: a source with both flags counts as kind 1.
bool PicPresetState::MatchesSource(int source, const PicPresetRecord& r) {
    int flags = 0;
    if (m_instance.SourceFlags(source, &flags) != kPicOk) return false;
    bool fits = false;
    if (flags & kPicSourcePlain)
        fits = r.source.value == 1;
    else if (flags & kPicSourceRoll)
        fits = r.source.value == 2;
    return fits && (!r.mediaFlag || (flags & kPicSourceCustomLength) != 0);
}

// Picks the six dependent items in the sequence of kPicApplyOrder. Unless exactly six are found
// the preset is unfit; the default branch in TestPreset relies on the one not named there being
// the bidirectional item.
int PicPresetState::BuildApplyOrder(std::vector<int>& order) {
    order.clear();
    for (int item : kPicApplyOrder)
        if (item == PIC_ITEM_FITMODE || item == PIC_ITEM_MEDIA || item == PIC_ITEM_QUALITY ||
            item == PIC_ITEM_COLORMANAGEMENTEX || item == PIC_ITEM_AUTOCUT || item == PIC_ITEM_BIDIRECTIONAL)
            order.push_back(item);
    return order.size() == 6 ? kPicOk : kPicPresetUnfit;
}

// Changes the instance and does not undo it: ReadPresetList wraps each call in a Rollback,
// ApplyRecord does not. In mode 1 a refusal by the filter only clears selected and the trial goes
// on, so that usable can still be found out.
int PicPresetState::TestPreset(PicPresetRecord& r, int orientation) {
    if (m_mode == 1)
        r.selected = FilterSelects(r) ? 1 : 0;
    else if (m_mode != 2)
        return kPicNotAllowed;

    CDataWrapperForPic& wrapper = *m_instance.m_wrapper;
    // One listed media with the custom-length flag is enough to set mediaFlag, which then demands
    // custom length of the source and the paper too.
    r.mediaFlag = 0;
    for (int i = 0; i < r.mediaId.count; ++i) {
        int flags = 0;
        if (wrapper.GetMediaFlags(r.mediaId.values[i], &flags) == kPicOk && (flags & kPicMediaCustomLength))
            r.mediaFlag = 1;
    }

    // The base request.
    std::vector<std::pair<int, int>> base = {{PIC_ITEM_ORIENTATION, orientation}};
    if (r.colorSetting.present) {
        int color = r.colorSetting.value;
        // A ColorSetting of 3 takes the colour SelectPreset noted: with m_colorValue at 4 the
        // request asks for 4, with 0 the preset is unfit.
        if (color == 3) color = m_colorValue == 1 || m_colorValue == 2 || m_colorValue == 4 ? m_colorValue : -1;
        else if (color != 1 && color != 2) color = -1;
        if (color == -1) return kPicPresetUnfit;
        base.push_back({PIC_ITEM_COLOR, color});
    }
    bool roll = false;
    if (r.source.present) {
        int source = -1;
        PIC_TRY(FindSource(r, &source));
        base.push_back({PIC_ITEM_SOURCE, source});
        int flags = 0;
        roll = m_instance.SourceFlags(source, &flags) == kPicOk && (flags & kPicSourceRoll) != 0;
    }
    if (r.paperId.present) {
        int flags = 0;
        if (wrapper.GetPaperFlags(r.paperId.value, &flags) != kPicOk ||
            (flags & (kPicPaperUserSize | kPicPaperSavedUser)) != 0 ||
            (r.mediaFlag && !(flags & kPicPaperCustomLength)))
            return kPicPresetUnfit;
        base.push_back({PIC_ITEM_PAPER, r.paperId.value});
        const int height = r.rollPaperHeight.present ? r.rollPaperHeight.value : 0;
        base.push_back({PIC_ITEM_ROLLPAPERHEIGHT, height});
        // Either a roll source or a nonzero height sets roll, which switches off the paper
        // comparison below and in CheckApplied.
        roll = roll || height != 0;
    }
    PIC_TRY(Apply(base, r.message));
    if (!MatchesSource(Current(PIC_ITEM_SOURCE), r)) return kPicPresetUnfit;
    if (!roll && Current(PIC_ITEM_PAPER) != r.paperId.value) return kPicPresetUnfit;

    std::vector<int> order;
    PIC_TRY(BuildApplyOrder(order));
    bool inUse = false;
    for (int item : order) {
        switch (item) {
            case PIC_ITEM_FITMODE: PIC_TRY(ApplySourceOption(r, &inUse)); break;
            case PIC_ITEM_MEDIA: PIC_TRY(ApplyMedia(r)); break;
            case PIC_ITEM_QUALITY: PIC_TRY(ApplyQuality(r)); break;
            case PIC_ITEM_COLORMANAGEMENTEX: PIC_TRY(ApplyColorManagement(r)); break;
            case PIC_ITEM_AUTOCUT: PIC_TRY(ApplyAutoCut(r)); break;
            default: PIC_TRY(ApplyBidirectional(r)); break;
        }
    }
    return CheckApplied(r, inUse, roll);
}

// Source and paper are compared a second time because the dependent steps have sent further
// requests since the checks in TestPreset.
int PicPresetState::CheckApplied(PicPresetRecord& r, bool inUse, bool roll) {
    std::wstring wide;
    if (m_instance.GetMessageText(wide) == kPicOk) {
        const size_t length = std::min(wide.size(), std::size(r.wideMessage) - 1);
        std::memcpy(r.wideMessage, wide.data(), length * sizeof(wchar_t));
        r.wideMessage[length] = 0;
    }
    if (!MatchesSource(Current(PIC_ITEM_SOURCE), r)) return kPicPresetUnfit;
    const int borderless = Current(PIC_ITEM_BORDERLESS), fit = Current(PIC_ITEM_FITMODE);
    bool optionFits = false;
    for (int i = 0; i < r.sourceOption.count; ++i) {
        const int v = r.sourceOption.values[i];
        int h = 0, w = 0;
        // With a fit mode set, one option must match both values: option 2 needs borderless 1 and
        // fit 2. Otherwise the fit mode has to read -1, and the borderless value alone decides.
        if (inUse)
            optionFits = optionFits || (SourceOptionPair(v, &h, &w) && h == borderless && w == fit);
        else
            optionFits = optionFits || (fit == -1 && ((borderless == 1 && (v == 1 || v == 2)) ||
                                                      (borderless == 2 && (v == 3 || v == 4))));
    }
    if (!optionFits) return kPicPresetUnfit;
    if (!roll && Current(PIC_ITEM_PAPER) != r.paperId.value) return kPicPresetUnfit;
    if (!Holds(r.mediaId, Current(PIC_ITEM_MEDIA))) return kPicPresetUnfit;
    // From here on only flags change, not the result: a preset whose borderless value misses the
    // filter loses its selection but stays usable for ById.
    if (m_mode == 1 && r.selected) {
        if (Current(PIC_ITEM_MEDIA) == kPlainMedia) {
            r.plainMedia = 1;
            r.keptQuality = Current(PIC_ITEM_QUALITY);
        }
        if (m_filter.sourceOption != -1)
            r.selected = (m_filter.sourceOption == 1 || m_filter.sourceOption == 2) &&
                                  borderless == m_filter.sourceOption
                              ? 1
                              : 0;
    }
    return kPicOk;
}

// ------------------------------------------------------------ dependent steps

int PicPresetState::ApplySourceOption(PicPresetRecord& r, bool* inUse) {
    *inUse = false;
    bool sources = false, borderless = false, fits = false;
    if (ListCount(PIC_ITEM_SOURCE, &sources) == 0 || !sources) return kPicPresetUnfit;
    ListCount(PIC_ITEM_BORDERLESS, &borderless);
    if (!borderless || !(EnabledValue(PIC_ITEM_BORDERLESS, 1) || EnabledValue(PIC_ITEM_BORDERLESS, 2)))
        return kPicPresetUnfit;
    ListCount(PIC_ITEM_FITMODE, &fits);
    if (!fits) return kPicPresetUnfit;
    if (r.sourceOption.count == 0) return kPicPresetInvalid;

    char scratch[1024] = {};
    int chosen = -1;
    // Options are tried in the file's order, and one whose borderless value is disabled is passed
    // over. With options 1 and 3 and borderless 1 disabled, option 3 sends borderless 2 and then
    // looks for fit mode 1.
    for (int i = 0; i < r.sourceOption.count && chosen == -1; ++i) {
        int h = 0, w = 0;
        if (!SourceOptionPair(r.sourceOption.values[i], &h, &w) || !EnabledValue(PIC_ITEM_BORDERLESS, h)) continue;
        PIC_TRY(Apply({{PIC_ITEM_BORDERLESS, h}}, scratch));
        // Fetched after the borderless request, so that the fit modes are judged as they stand
        // with it. If none is enabled, the step succeeds with inUse false.
        const PicInstance::ListRef fitList = m_instance.ListIn(PIC_ITEM_FITMODE, false);
        bool anyEnabled = false;
        for (int e = 0; fitList && e < std::min(fitList.header->count, fitList.capacity); ++e)
            anyEnabled = anyEnabled || fitList.entries[e].enabled != 0;
        if (!anyEnabled) return kPicOk;
        if (!EnabledValue(PIC_ITEM_FITMODE, w)) continue;
        // Without custom-length media the first enabled fit mode is chosen and sent after the
        // loop. With it, the fit mode is sent at once, because the source in force has to be
        // checked for custom length afterwards; if that is missing, the next option is tried.
        if (!r.mediaFlag) {
            chosen = w;
            break;
        }
        PIC_TRY(Apply({{PIC_ITEM_FITMODE, w}}, r.message));
        int flags = 0;
        if (m_instance.SourceFlags(Current(PIC_ITEM_SOURCE), &flags) == kPicOk && (flags & kPicSourceCustomLength)) {
            *inUse = true;
            return kPicOk;
        }
    }
    if (chosen == -1) return kPicPresetUnfit;
    PIC_TRY(Apply({{PIC_ITEM_FITMODE, chosen}}, r.message));
    *inUse = true;
    return kPicOk;
}

// Tens digit 1 or 2 of a priority code looks among the first qualityMatchCount entries, 3 or 4
// among all; odd tens count from the front, even ones from the back, and the units digit is the
// offset among enabled entries. Codes outside 10 to 49 or past the end are skipped. The first that
// resolves is applied, and its result is final.
int PicPresetState::ApplyQuality(PicPresetRecord& r) {
    if (r.priority.count == 0) return kPicPresetInvalid;
    const PicInstance::ListRef list = m_instance.ListIn(PIC_ITEM_QUALITY, false);
    if (!list) return kPicPresetUnfit;
    const int count = std::min(list.header->count, list.capacity);
    const int matches = std::min(m_instance.m_allowed.qualityMatchCount, count);
    std::vector<int> all, range;
    for (int i = 0; i < count; ++i) {
        if (!list.entries[i].enabled) continue;
        all.push_back(i);
        if (i < matches) range.push_back(i);
    }
    if (all.empty() || range.empty()) return kPicPresetUnfit;
    for (int i = 0; i < r.priority.count; ++i) {
        const int code = r.priority.values[i];
        if (code < 10 || code > 49) continue;
        const int k = code % 10;
        const std::vector<int>& over = code < 30 ? range : all;
        if (k >= static_cast<int>(over.size())) continue;
        const bool upward = (code / 10) % 2 == 1;
        // With five entries, index 1 disabled and three matches, range holds 0, 2 and all holds 0,
        // 2, 3, 4. Code 11 gives index 2, code 40 index 4, and code 12 was skipped above. The
        // value sent is the index plus 1, so code 11 sends 3.
        const int position = upward ? over[k] : over[over.size() - 1 - k];
        return Apply({{PIC_ITEM_QUALITY, position + 1}}, r.message);
    }
    return kPicPresetUnfit;
}

// The file's order is the order of preference: with media 5 and 1 listed and 5 disabled, 1 is
// applied. If that request fails, no further media is tried.
int PicPresetState::ApplyMedia(PicPresetRecord& r) {
    if (r.mediaId.count == 0) return kPicPresetInvalid;
    bool exists = false;
    ListCount(PIC_ITEM_MEDIA, &exists);
    if (!exists) return kPicPresetUnfit;
    for (int i = 0; i < r.mediaId.count; ++i)
        if (EnabledValue(PIC_ITEM_MEDIA, r.mediaId.values[i]))
            return Apply({{PIC_ITEM_MEDIA, r.mediaId.values[i]}}, r.message);
    return kPicPresetUnfit;
}

int PicPresetState::ApplyColorManagement(PicPresetRecord& r) {
    if (!r.colorManagementMode.present) return kPicOk;
    // Index 0 only pads the table, as modes run from 1 to 4: mode 2 sends 4 and mode 4 sends 2.
    static const int kMap[] = {-1, 1, 4, 3, 2};
    const int mode = r.colorManagementMode.value;
    if (mode < 1 || mode > 4) return kPicPresetUnfit;
    const int item = m_instance.F(kPicFeatureColorManagementEx) ? PIC_ITEM_COLORMANAGEMENTEX : PIC_ITEM_COLORMANAGEMENT;
    return Apply({{item, kMap[mode]}}, r.message);
}

int PicPresetState::ApplyAutoCut(PicPresetRecord& r) {
    bool exists = false;
    const int count = ListCount(PIC_ITEM_AUTOCUT, &exists);
    if (!exists) return kPicPresetUnfit;
    const PicInstance::ListRef list = m_instance.ListIn(PIC_ITEM_AUTOCUT, false);
    bool anyEnabled = false;
    for (int i = 0; i < count; ++i) anyEnabled = anyEnabled || list.entries[i].enabled != 0;
    if (!anyEnabled) return kPicOk;
    if (r.autoCutMode.count == 0) return kPicPresetInvalid;
    for (int i = 0; i < r.autoCutMode.count; ++i) {
        const int mode = r.autoCutMode.values[i];
        // Mode 0 accepts the setting as it stands and ends the search. With modes 3 and 0 listed,
        // 3 is applied if enabled; otherwise nothing is changed.
        if (mode == 0) return kPicOk;
        if (mode >= 1 && mode <= 5 && EnabledValue(PIC_ITEM_AUTOCUT, mode))
            return Apply({{PIC_ITEM_AUTOCUT, mode}}, r.message);
    }
    return kPicPresetUnfit;
}

// The file's values are crossed: 1 sends 2, and 2 sends 1. Passing false keeps m_presetCall at 0
// during these requests.
int PicPresetState::ApplyBidirectional(PicPresetRecord& r) {
    switch (r.bidirectional.value) {
        case 1: return Apply({{PIC_ITEM_BIDIRECTIONAL, 2}}, r.message, false);
        case 2: return Apply({{PIC_ITEM_BIDIRECTIONAL, 1}}, r.message, false);
        case 3: return kPicOk;
        default: return kPicPresetUnfit;
    }
}

// ------------------------------------------------------------ best preset

void PicPresetState::PickBestPreset(int* count) {
    PicPresetRecord* best = nullptr;
    for (PicPresetRecord& r : m_records) {
        // Only records whose trial ended on plain media compete, since CheckApplied sets
        // keptQuality for those alone.
        if (!r.selected || !r.plainMedia) continue;
        if (best == nullptr) {
            best = &r;
            continue;
        }
        // A later record takes over only if its quality value is not higher and its colour does
        // not rank behind, 2 coming before 3 and 3 before 1; with equal colours a higher presetId
        // loses. A best of quality 2, colour 3, ID 8 gives way to quality 2, colour 2, ID 11.
        if (r.keptQuality > best->keptQuality) continue;
        const int mine = r.colorSetting.value, theirs = best->colorSetting.value;
        if ((mine == 3 && theirs == 2) || (mine == 1 && (theirs == 2 || theirs == 3)) ||
            (mine == theirs && r.presetId > best->presetId))
            continue;
        best = &r;
    }
    // Cleared for all records first, so without a candidate the selection ends up empty.
    for (PicPresetRecord& r : m_records) r.selected = 0;
    if (best != nullptr) best->selected = 1;
    *count = best != nullptr ? 1 : 0;
}
