// Item values and allowed-value lists kept in line with the settings
// object: the readers and checks, the lists built at binding and their
// refresh after every change.
#include <algorithm>
#include <cstring>

#include "PicInstance.h"
#include "PicInternal.h"
#include "settings/Data.h"

namespace {

// Builds per-item lists of allowed values, marks which entries the settings object permits at
// present, and copies its current values into item slots. InitItems builds the full lists with
// their entries disabled, and RefreshItems then enables entries before it reads values, because
// values are checked against those lists. An item may exist in two forms, in the fixed record and
// in a map, and m_formSelector is switched while the second form is handled. Readers and checks
// share -1 as the mark for no value. SyncPaperSizeList rebuilds the paper list and moves a
// vanished or resized selection to the custom paper.
constexpr int kRecordOrder[] = {1, 4, 5, 2, 6, 7, 8, 9, 10, 11, 3, 13, 14, 15, 16, 17, 12, 22, 23, 24, 25, 26, 27};
constexpr int kMaxCopies = 9999;

// Keeps success and out-of-memory and folds other results into kPicReadFailed. Callers that treat
// kPicNoDefault or kPicNotAllowed specially must therefore test the raw result before passing it
// here.
int WrapperCode(int result) { return result == kPicOk || result == kPicNoMemory ? result : kPicReadFailed; }

bool Contains(const PicValueList& list, int value) { return std::find(list.begin(), list.end(), value) != list.end(); }

}  // namespace

// ------------------------------------------------------------ small reads

int PicInstance::SourceFlags(int source, int* flags) {
    *flags = 0;
    if (m_wrapper == nullptr || m_wrapper->Settings() == nullptr) return kPicReadFailed;
    return WrapperCode(m_wrapper->GetSourceFlags(source, nullptr, flags));
}

int PicInstance::IsRollSource(int source, bool* roll) {
    int flags = 0;
    PIC_TRY(SourceFlags(source, &flags));
    *roll = (flags & kPicSourceRoll) != 0;
    return kPicOk;
}

// The extent comes back width first, so the two numbers are crossed into length and width. On
// failure the outputs keep what the caller put there.
int PicInstance::PaperSize(int paper, int* length, int* width) {
    int size[2] = {};
    PIC_TRY(WrapperCode(m_wrapper->GetPaperExtent(paper, size)));
    *width = size[0];
    *length = size[1];
    return kPicOk;
}

// The user-size length range of the current source, or nothing.
int PicInstance::RollRange(PicValueList& range) {
    range.clear();
    if (m_wrapper->Settings() == nullptr) return kPicReadFailed;
    int minimum[2], maximum[2];
    m_wrapper->GetUserSizeLimits(minimum, maximum);
    // The limits arrive length first, the opposite of GetPaperExtent in PaperSize. Two zero
    // lengths mean no range and leave the list empty, which RefreshAllowedIn turns into the range
    // 0 to 0.
    if (maximum[0] != 0 || minimum[0] != 0) range = {minimum[0], maximum[0]};
    return kPicOk;
}

int PicInstance::MapRead(int item, int value) {
    if (item != PIC_ITEM_COLORMANAGEMENTEX || !m_wrapper->IsRollPaperMode()) return value;
    if (value == 4 && m_substitute4To8) return 8;
    if (value == 6 && m_substitute6To9) return 9;
    return value;
}

// Outputs are preset to -1 and 0, and a result of kPicOk with -1 means the item has no value.
// Three items are answered from the settings object directly; the rest go through the wrapper and
// then MapRead, so colour management values match the substituted list.
int PicInstance::ReadItemValue(int item, int* value, int* extra) {
    *value = -1;
    *extra = 0;
    CData* d = m_wrapper != nullptr ? m_wrapper->Settings() : nullptr;
    if (d == nullptr) return kPicReadFailed;
    return PicGuarded([&] {
        if (item == PIC_ITEM_PAPER && F(kPicFeaturePaperEx)) {
            *value = d->GetPaperSize();
            return kPicOk;
        }
        if (item == PIC_ITEM_OPTIONBIT128) {
            *value = d->TestJobOptions(dmflags::job::kPreview) != 0 ? 2 : 1;
            return kPicOk;
        }
        if (item == PIC_ITEM_ROLLPAPERHEIGHT) {
            *value = 0;
            // The roll height has a meaning only with the custom paper, whose length it is. With
            // another paper the height is 0, which IsValueAllowed accepts for any source.
            if (d->GetPaperSize() != kCustomPaperId) return kPicOk;
            int width = 0;
            return PaperSize(kCustomPaperId, value, &width);
        }
        const bool extended = item == PIC_ITEM_POSTEROPTIONS || item == PIC_ITEM_ADVANCEDMONOTYPE;
        const int result = m_wrapper->GetItemValue(item, value, extra, false, extended);
        // A missing value is not an error here. This test has to precede WrapperCode, which would
        // turn the result into kPicReadFailed.
        if (result == kPicNoDefault) {
            *value = -1;
            return kPicOk;
        }
        if (result != kPicOk) return WrapperCode(result);
        *value = MapRead(item, *value);
        return kPicOk;
    });
}

// Returns the default as the wrapper gives it, without MapRead. A default of 6 stays 6 even where
// the current value is shown as 9, and FoldDefaults allows for that difference.
int PicInstance::ReadItemDefault(int item, int* value) {
    *value = -1;
    if (item == PIC_ITEM_ROLLPAPERHEIGHT) return kPicOk;
    const bool extended = item == PIC_ITEM_POSTEROPTIONS || item == PIC_ITEM_ADVANCEDMONOTYPE;
    int extra = 0;
    const int result = m_wrapper->GetItemValue(item, value, &extra, true, extended);
    if (result == kPicNoDefault) {
        *value = -1;
        return kPicOk;
    }
    return WrapperCode(result);
}

int PicInstance::ReadItemValueIndexed(int item, int* value, int* extra) {
    PIC_TRY(ReadItemValue(item, value, extra));
    // Quality and borderless level are handed out as list positions instead of raw values. A value
    // that is not in the list becomes -1 while the call still succeeds.
    if (item == PIC_ITEM_QUALITY || item == PIC_ITEM_BORDERLESSLEVEL) {
        int position = -1;
        if (PositionOf(item, *value, &position) != kPicOk) position = -1;
        *value = position;
    }
    return kPicOk;
}

// ------------------------------------------------------------ checks

bool PicInstance::IsValueAllowed(int item, int value, bool byValue) {
    switch (item) {
        case PIC_ITEM_ROLLPAPERHEIGHT: {
            if (value == 0) return true;
            int source = -1, extra = 0;
            bool roll = false;
            if (ReadItemValue(PIC_ITEM_SOURCE, &source, &extra) != kPicOk || IsRollSource(source, &roll) != kPicOk)
                return false;
            // The range binds only roll sources. When RefreshAllowedIn found no range, both limits
            // are 0, so a roll source accepts no height except 0.
            return !roll || (value >= m_allowed.rollMinimum && value <= m_allowed.rollMaximum);
        }
        case PIC_ITEM_COPIES: return value >= 1 && value <= kMaxCopies;
        case PIC_ITEM_ORIENTATION:
        // -1 passes here too, so an orientation or bidirectional setting without a value is not
        // rejected.
        case PIC_ITEM_BIDIRECTIONAL: return value == 1 || value == 2 || value == -1;
        default: break;
    }
    const ListRef list = List(item);
    if (!list) return false;
    if (!byValue && (item == PIC_ITEM_QUALITY || item == PIC_ITEM_BORDERLESSLEVEL))
        return value >= 1 && value <= list.Count() && list.entries[value - 1].enabled != 0;
    for (int i = 0; i < list.Count(); ++i)
        if (static_cast<int>(list.entries[i].value) == value) return list.entries[i].enabled != 0;
    return false;
}

// The paper must be listed and enabled. Length and width matter only for papers with
// kPicPaperUserSize, where both ends of the ranges are included; for other papers they are
// ignored.
bool PicInstance::IsPaperSizeAllowed(int value, int length, int width) {
    const ListRef list = List(PIC_ITEM_PAPER);
    for (int i = 0; list && i < list.Count(); ++i) {
        const PicListEntryW& e = list.entries[i];
        if (static_cast<int>(e.value) != value) continue;
        if (!e.enabled) return false;
        int flags = 0;
        if (m_wrapper->GetPaperFlags(value, &flags) != kPicOk) return false;
        if (!(flags & kPicPaperUserSize)) return true;
        return length >= e.minimumLength && length <= e.maximumLength && width >= e.minimumWidth &&
               width <= e.maximumWidth;
    }
    return false;
}

int PicInstance::EnumerateAllowed(int item, bool positions, PicValueList& out) {
    out.clear();
    switch (item) {
        case PIC_ITEM_ROLLPAPERHEIGHT: out = {m_allowed.rollMinimum}; return kPicOk;
        case PIC_ITEM_COPIES: out = {1}; return kPicOk;
        case PIC_ITEM_ORIENTATION:
        case PIC_ITEM_BIDIRECTIONAL: out = {2, 1}; return kPicOk;
        default: break;
    }
    const ListRef list = List(item);
    // Positions count disabled entries as well: if the first and third of three entries are
    // enabled, the result is 1 and 3. These are the numbers that IsValueAllowed expects with
    // byValue false.
    const bool asPosition = positions && (item == PIC_ITEM_QUALITY || item == PIC_ITEM_BORDERLESSLEVEL);
    for (int i = 0; list && i < list.Count(); ++i)
        if (list.entries[i].enabled) out.push_back(asPosition ? i + 1 : static_cast<int>(list.entries[i].value));
    return kPicOk;
}

// ------------------------------------------------------------ building lists

int PicInstance::FilterList(int item, PicValueList& values) {
    if (item != PIC_ITEM_PAPER) return kPicOk;
    PicValueList kept;
    for (int v : values) {
        if (!F(kPicFeaturePaperEx)) {
            if (v != kCustomPaperId) kept.push_back(v);
            continue;
        }
        int flags = 0;
        PIC_TRY(WrapperCode(m_wrapper->GetPaperFlags(v, &flags)));
        if (flags & kPicPaperLowerBits) kept.push_back(v);
    }
    values.swap(kept);
    return kPicOk;
}

// Adds the roll-paper stand-ins of item 12 to a full list (adding), or
// maps a selectable list onto them.
void PicInstance::Substitute(int item, PicValueList& values, bool adding) {
    if (item != PIC_ITEM_COLORMANAGEMENTEX) return;
    if (adding) {
        if (m_printerInfo.substitutions != 1) return;
        if (Contains(values, 4) && !Contains(values, 8)) {
            values.push_back(8);
            m_substitute4To8 = 1;
        }
        if (Contains(values, 6) && !Contains(values, 9)) {
            values.push_back(9);
            m_substitute6To9 = 1;
        }
    } else {
        if (!m_wrapper->IsRollPaperMode()) return;
        for (int& v : values) v = MapRead(item, v);
    }
    std::sort(values.begin(), values.end());
}

int PicInstance::BuildItemList(int item, bool map) {
    if (!HasRecordList(item) && item < 22) return kPicOk;
    PicValueList values;
    int extra = 0;
    const int code = item == PIC_ITEM_PAPER && F(kPicFeaturePaperEx) ? PIC_ITEM_PAPEREX : item;
    const int result = m_wrapper->GetAllowedValues(code, values, &extra, true);
    if (result == kPicNoDefault) values.clear();
    else if (result != kPicOk) return WrapperCode(result);
    PIC_TRY(FilterList(item, values));
    Substitute(item, values, true);
    const bool sizes = item == PIC_ITEM_PAPER && F(kPicFeaturePaperEx);
    auto fill = [&](PicListEntryW& entry, int value) {
        entry = {};
        entry.value = static_cast<DWORD>(value);
        if (!sizes) return kPicOk;
        int flags = 0;
        PIC_TRY(WrapperCode(m_wrapper->GetPaperFlags(value, &flags)));
        // User-size papers keep zero sizes here because RefreshAllowedIn fills in their ranges.
        // Fixed papers carry their one size in the minimum fields, where SyncPaperSizeList later
        // compares it.
        if (flags & kPicPaperUserSize) return kPicOk;
        // A paper the current source does not feed has no size here.
        int size[2] = {};
        const int read = m_wrapper->GetPaperExtent(value, size);
        // Tested before WrapperCode, since a paper unknown to the current source must not make the
        // whole build fail. Its size stays 0 by 0.
        if (read == kPicNotAllowed) return kPicOk;
        PIC_TRY(WrapperCode(read));
        entry.minimumWidth = size[0];
        entry.minimumLength = size[1];
        return kPicOk;
    };
    if (!map) {
        const ListRef list = RecordList(m_allowed, item);
        const int count = std::min(static_cast<int>(values.size()), list.capacity);
        // The record has room for a fixed number of entries. A longer list is refused with kPicCut
        // before anything is overwritten, except for papers, which are shortened to the capacity.
        if (count < static_cast<int>(values.size()) && item != PIC_ITEM_PAPER) return kPicCut;
        *list.header = {};
        list.header->changed = 1;
        list.header->count = count;
        for (int i = 0; i < count; ++i) PIC_TRY(fill(list.entries[i], values[i]));
        return kPicOk;
    }
    // An empty list for one of these items creates neither a list nor a value slot in the maps.
    if (item >= 22 && values.empty()) return kPicOk;
    MapList list;
    list.header.changed = 1;
    list.header.count = static_cast<int>(values.size());
    list.entries.resize(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        PIC_TRY(fill(list.entries[i], values[i]));
        if (item == PIC_ITEM_RESERVED26) list.entries[i].minimumWidth = 0;
    }
    // The list is complete before it is moved in, so a failure in fill leaves the previous map
    // list in place.
    m_lists[item] = std::move(list);
    // A slot is created only once, with -1 for no value. Rebuilding the list, as SyncPaperSizeList
    // does, therefore keeps the value already held.
    if (m_values.count(item) == 0) {
        PicItemValueW value{};
        value.value = -1;
        m_values[item] = value;
    }
    return kPicOk;
}

int PicInstance::InitItems() {
    for (int item : kRecordOrder) {
        // Only one of the two colour management items gets a record list: the plain one gives way
        // when the extended feature is on. Without that feature the extended item is built in the
        // map alone.
        if (item == PIC_ITEM_COLORMANAGEMENT && F(kPicFeatureColorManagementEx)) continue;
        if (item >= 22 || (item == PIC_ITEM_COLORMANAGEMENTEX && !F(kPicFeatureColorManagementEx))) {
            PIC_TRY(BuildItemList(item, true));
            continue;
        }
        PIC_TRY(BuildItemList(item, false));
        if (!HasRecordList(item)) continue;
        m_formSelector = 1;
        const int result = BuildItemList(item, true);
        // The selector goes back to 0 before the result is tested, because PIC_TRY may leave the
        // function and would otherwise leave the map form selected.
        m_formSelector = 0;
        PIC_TRY(result);
    }
    return kPicOk;
}

// ------------------------------------------------------------ refresh

int PicInstance::RefreshAllowed(int item) {
    if (item >= 22) return HasMap(item) ? RefreshAllowedIn(item, true) : kPicOk;
    if (HasMap(item)) PIC_TRY(RefreshAllowedIn(item, true));
    return RefreshAllowedIn(item, false);
}

// Asks for the values permitted now and marks the existing entries to match. Entries are not added
// or removed, except for quality, whose list is rewritten. The changed mark is only ever set here,
// so an earlier change stays noted.
int PicInstance::RefreshAllowedIn(int item, bool map) {
    ListRef list = ListIn(item, map);
    if (!list && item != PIC_ITEM_ROLLPAPERHEIGHT) return kPicOk;
    PicValueList values;
    int extra = 0;
    if (item == PIC_ITEM_ROLLPAPERHEIGHT) {
        PIC_TRY(RollRange(values));
        const bool pair = values.size() == 2;
        m_allowed.rollMinimum = pair ? values[0] : 0;
        m_allowed.rollMaximum = pair ? values[1] : 0;
        return kPicOk;
    }
    const int code = item == PIC_ITEM_PAPER && F(kPicFeaturePaperEx) ? PIC_ITEM_PAPEREX : item;
    const int result = m_wrapper->GetAllowedValues(code, values, &extra, false);
    if (result == kPicNoDefault) values.clear();
    else if (result != kPicOk) return WrapperCode(result);
    Substitute(item, values, false);

    // All or nothing: the list as it was comes back on a failure.
    const PicListHeaderW savedHeader = *list.header;
    // The whole capacity is saved, not just the counted entries, because the quality branch may
    // write past the old count.
    const std::vector<PicListEntryW> savedEntries(list.entries, list.entries + list.capacity);
    auto body = [&]() -> int {
        // The quality list holds just the permitted values, so positions in it shift when the
        // permitted set changes. Only a different count sets the changed mark.
        if (item == PIC_ITEM_QUALITY) {
            const int count = std::min(static_cast<int>(values.size()), list.capacity);
            if (count != list.header->count) list.header->changed = 1;
            for (int i = 0; i < count; ++i) {
                list.entries[i] = {};
                list.entries[i].value = static_cast<DWORD>(values[i]);
                list.entries[i].enabled = 1;
            }
            list.header->count = count;
            PicValueList levels;
            PIC_TRY(WrapperCode(m_wrapper->GetLevelKinds(levels)));
            int matches = 0;
            // Counts the permitted qualities that are also level kinds. With kinds {1, 2, 3} and
            // values {2, 3, 5} the count is 2 and the flag is 1.
            for (int v : values) matches += Contains(levels, v) ? 1 : 0;
            m_allowed.qualityMatchCount = matches;
            m_allowed.qualityMatchFlag = matches > 0 ? 1 : 0;
            return kPicOk;
        }
        const WORD mask = static_cast<WORD>(item == PIC_ITEM_POSTEROPTIONS ? extra : 0);
        if (list.header->extra != mask) list.header->changed = 1;
        list.header->extra = mask;
        PIC_TRY(FilterList(item, values));
        const bool sizes = item == PIC_ITEM_PAPER && F(kPicFeaturePaperEx);
        int minimum[2] = {}, maximum[2] = {};
        if (sizes) m_wrapper->GetUserSizeLimits(minimum, maximum);
        for (int i = 0; i < list.Count(); ++i) {
            PicListEntryW& e = list.entries[i];
            const DWORD enabled = Contains(values, static_cast<int>(e.value)) ? 1 : 0;
            if (e.enabled != enabled) list.header->changed = 1;
            e.enabled = enabled;
            if (!sizes) continue;
            int flags = 0;
            const int known = m_wrapper->GetPaperFlags(static_cast<int>(e.value), &flags);
            // A user paper deleted since the list was built is no longer
            // known; the rebuild that follows drops it.
            if (known == kPicNotAllowed && !enabled) continue;
            PIC_TRY(WrapperCode(known));
            if (!(flags & kPicPaperUserSize)) continue;
            // The limits are length first. A disabled user-size paper gets 0 throughout, so
            // switching it on or off also changes its range.
            const int range[4] = {enabled ? minimum[0] : 0, enabled ? minimum[1] : 0, enabled ? maximum[0] : 0,
                                  enabled ? maximum[1] : 0};
            if (e.minimumLength != range[0] || e.minimumWidth != range[1] || e.maximumLength != range[2] ||
                e.maximumWidth != range[3])
                list.header->changed = 1;
            e.minimumLength = range[0];
            e.minimumWidth = range[1];
            e.maximumLength = range[2];
            e.maximumWidth = range[3];
        }
        return kPicOk;
    };
    const int outcome = PicGuarded(body);
    if (outcome != kPicOk) {
        *list.header = savedHeader;
        std::copy(savedEntries.begin(), savedEntries.end(), list.entries);
    }
    return outcome;
}

// Brings one slot in line with the settings object. A held slot keeps its value, unless the dialog
// was accepted or the DEVMODE is being set. When no usable value is read, the old one stays unless
// one of the clearing conditions below applies. A failed read sets state 2, drops the hold and
// still returns kPicOk, so the remaining items are refreshed.
int PicInstance::RefreshCurrentValue(int item) {
    PicItemValueW* slot = Slot(item);
    if (slot == nullptr) return kPicOk;
    slot->state = 0;
    if (m_dialogAccepted) slot->hold = 0;
    int d = -1, extra = 0;
    if (ReadItemValue(item, &d, &extra) != kPicOk) {
        slot->state = 2;
        slot->hold = 0;
    } else {
        if (item == PIC_ITEM_ADVANCEDMONOTYPE) extra = 0;
        // A value of 4 is reported as no value, and so is 8 when it merely stands for 4 on roll
        // paper.
        if (item == PIC_ITEM_COLORMANAGEMENTEX && (d == 4 || (d == 8 && m_substitute4To8))) d = -1;
        if (item == PIC_ITEM_COLORMANAGEMENT && d == 4) d = -1;
        if (item == PIC_ITEM_QUALITY && !m_dialogAccepted) d = -1;
        if (item == PIC_ITEM_PAPER && d == kCustomPaperId &&
            (!F(kPicFeaturePaperEx) || (m_storeToDriver && m_record.slots[10].value != 0)))
            d = -1;
        if (item == PIC_ITEM_ROLLPAPERHEIGHT && m_storeToDriver && m_record.slots[10].value == 0) d = 0;
        if (d != -1 && !slot->hold) {
            const bool unchecked = item == PIC_ITEM_ROLLPAPERHEIGHT || item == PIC_ITEM_COPIES || Skipped(item);
            // The check uses the raw value, hence byValue true; the conversion to a position comes
            // only after it has passed.
            if (!unchecked && !IsValueAllowed(item, d, true)) {
                d = -1;
                extra = 0;
            }
        }
        if (d != -1 && !slot->hold) {
            int value = d;
            if (item == PIC_ITEM_QUALITY || item == PIC_ITEM_BORDERLESSLEVEL) {
                if (PositionOf(item, d, &value) != kPicOk) value = -1;
            }
            slot->value = value;
            slot->extra = static_cast<WORD>(extra);
        }
        // Clearing on refresh respects a hold, while setting the DEVMODE overrides it. Accepting
        // the dialog has already released the hold above.
        if (d == -1 && ((m_clearOnRefresh && !slot->hold) || m_devModeBeingSet || m_dialogAccepted)) {
            slot->value = -1;
            slot->extra = 0;
        }
    }
    if (item == PIC_ITEM_PAPER && F(kPicFeaturePaperEx) && !slot->hold) {
        if (PaperSize(-1, &slot->length, &slot->width) != kPicOk) slot->state = 2;
    }
    if (item == PIC_ITEM_RESERVED26 && !slot->hold) slot->width = 0;
    slot->sourceFlags = 0;
    if (item == PIC_ITEM_SOURCE && slot->value != -1) {
        int flags = 0;
        // Uses the slot's value, not the one just read, so a held source gets matching flags. Only
        // the low four bits are kept: 0x13 is stored as 0x3.
        if (SourceFlags(slot->value, &flags) == kPicOk) slot->sourceFlags = static_cast<DWORD>(flags) & 0xF;
    }
    return kPicOk;
}

int PicInstance::FoldDefaults(bool map) {
    PicItemValueW* ex = SlotIn(PIC_ITEM_COLORMANAGEMENTEX, map);
    PicItemValueW* plain = SlotIn(PIC_ITEM_COLORMANAGEMENT, map);
    if (ex == nullptr) return kPicOk;
    int g = -1;
    PIC_TRY(ReadItemDefault(PIC_ITEM_COLORMANAGEMENTEX, &g));
    if (g == 4) g = -1;
    if (g != -1 && (ex->value == g || (ex->value == 9 && m_substitute6To9 && g == 6))) ex->value = 1;
    if (!F(kPicFeatureColorManagementEx)) {
        if (plain != nullptr && ex->value == 1) plain->value = 1;
        *ex = {};
    } else if (plain != nullptr && !map) {
        *plain = {};
    }
    return kPicOk;
}

int PicInstance::RefreshItemsBody() {
    // Lists for the items come first, values second: RefreshCurrentValue checks against the
    // enabled marks and converts qualities to positions in the refreshed list.
    for (int item : kRecordOrder) {
        if (Skipped(item) || !Present(item)) continue;
        PIC_TRY(RefreshAllowed(item));
    }
    for (int item : kRecordOrder) {
        if (!Present(item)) continue;
        PIC_TRY(RefreshCurrentValue(item));
        if (item < 22 && HasMap(item)) {
            // Flipping the selector lets the same call fill the item's other form. It is flipped
            // back before the result is tested, so an early return cannot leave it switched.
            m_formSelector ^= 1;
            const int result = RefreshCurrentValue(item);
            m_formSelector ^= 1;
            PIC_TRY(result);
        }
    }
    PIC_TRY(FoldDefaults(false));
    PIC_TRY(FoldDefaults(true));
    // RefreshCurrentValue may leave an older value in place when nothing usable was read. For
    // these three items such a leftover is checked once more against the record's list, with the
    // selector forced to 0, and cleared if it is no longer allowed and not held.
    for (int item : {PIC_ITEM_PAPER, PIC_ITEM_MEDIA, PIC_ITEM_POSTER}) {
        PicItemValueW* slot = RecordSlot(m_record, item);
        const int saved = m_formSelector;
        m_formSelector = 0;
        const bool allowed = slot->value == -1 || IsValueAllowed(item, slot->value, true);
        m_formSelector = saved;
        if (!slot->hold && !allowed) slot->value = -1;
    }
    return kPicOk;
}

int PicInstance::RefreshItems() {
    if (m_wrapper == nullptr) return kPicNoSettings;
    return PicGuarded([&] { return RefreshItemsBody(); });
}

// Rebuilds the paper list after user papers may have been added, resized or deleted, and sets the
// changed mark only for a real difference. With reselect, a selected paper that has vanished, or a
// saved one whose size changed, is replaced by the custom paper with the old dimensions.
int PicInstance::SyncPaperSizeList(bool reselect) {
    if (!F(kPicFeaturePaperEx)) return kPicOk;
    return PicGuarded([&]() -> int {
        PIC_TRY(RefreshAllowed(PIC_ITEM_PAPER));
        // The fresh list is built over the instance's own and compared
        // with what it held.
        auto before = std::make_unique<PicAllowedValuesW>(m_allowed);
        const bool mapped = HasMap(PIC_ITEM_PAPER);
        PIC_TRY(BuildItemList(PIC_ITEM_PAPER, false));
        if (mapped) PIC_TRY(BuildItemList(PIC_ITEM_PAPER, true));
        const ListRef old = RecordList(*before, PIC_ITEM_PAPER);
        const ListRef fresh = RecordList(m_allowed, PIC_ITEM_PAPER);
        // A change already noted by the refresh above settles the matter, and the entry comparison
        // is skipped.
        DWORD changed = old.header->changed;
        if (changed == 0) {
            if (old.Count() != fresh.Count()) changed = 1;
            for (int i = 0; changed == 0 && i < fresh.Count(); ++i) {
                const PicListEntryW& a = old.entries[i];
                const PicListEntryW& b = fresh.entries[i];
                int flags = 0;
                PIC_TRY(WrapperCode(m_wrapper->GetPaperFlags(static_cast<int>(b.value), &flags)));
                if (a.value != b.value ||
                    ((flags & kPicPaperSavedUser) &&
                     (a.minimumLength != b.minimumLength || a.minimumWidth != b.minimumWidth)))
                    changed = 1;
            }
        }
        // The rebuild left the entries disabled, so they are enabled again here. The check of the
        // custom paper further down depends on it.
        PIC_TRY(RefreshAllowed(PIC_ITEM_PAPER));
        // BuildItemList sets the mark to 1 unconditionally; the result of the comparison replaces
        // it in both forms.
        fresh.header->changed = changed;
        if (mapped) m_lists[PIC_ITEM_PAPER].header.changed = changed;
        PicItemValueW* slot = RecordSlot(m_record, PIC_ITEM_PAPER);
        if (!reselect || slot->value == -1) return kPicOk;
        const PicListEntryW* entry = nullptr;
        for (int i = 0; i < fresh.Count(); ++i)
            if (static_cast<int>(fresh.entries[i].value) == slot->value) entry = &fresh.entries[i];
        int flags = 0;
        if (entry != nullptr) PIC_TRY(WrapperCode(m_wrapper->GetPaperFlags(slot->value, &flags)));
        const bool sizeDiffers = entry != nullptr && (flags & kPicPaperSavedUser) &&
                                 (slot->length != entry->minimumLength || slot->width != entry->minimumWidth);
        if (entry != nullptr && !sizeDiffers) return kPicOk;
        int length = slot->length;
        // A nonzero value in slot 10 takes precedence over the length stored with the paper.
        if (m_record.slots[10].value != 0) length = m_record.slots[10].value;
        // If the custom paper cannot take this size, the old selection stays and the call still
        // succeeds.
        if (!IsPaperSizeAllowed(kCustomPaperId, length, slot->width)) return kPicOk;
        const int pair[2] = {length, slot->width};
        PIC_TRY(WrapperCode(m_wrapper->SetUserPaperSize(pair)));
        // Both forms receive the same custom size, so record and map cannot disagree about the
        // selected paper.
        for (PicItemValueW* s : {slot, mapped ? &m_values[PIC_ITEM_PAPER] : nullptr}) {
            if (s == nullptr) continue;
            s->value = kCustomPaperId;
            s->length = length;
            s->width = pair[1];
            s->hold = 0;
            s->state = 1;
        }
        return kPicOk;
    });
}
