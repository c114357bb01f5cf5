// The two forms of item values and lists, their locators, the reads that
// need no item logic and the ANSI record forms.
#include <algorithm>
#include <cstring>

#include "PicInstance.h"
#include "PicInternal.h"
#include "modeldata/ResourceStrings.h"

namespace {

// Marks item codes that have no slot in the fixed record; SlotIndexOf and RecordSlot both rely on
// it never being a usable index.
constexpr int kNoSlot = -1;
// The item table below fills slots 0 to 16 exactly once each, so slot 17 belongs to no item code.
// GetData computes it for the caller.
constexpr int kDerivedSlot = 17;

// Slots do not follow item order: item 2 lives in slot 3 and item 12 in slot 16. Entry 0 of the
// table is only padding so that codes can index it directly; codes outside 1 to 17 give kNoSlot.
int SlotIndexOf(int item) {
    static const int kSlots[] = {kNoSlot, 0, 3, 10, 1, 2, 4, 5, 6, 7, 8, 9, 16, 11, 12, 13, 14, 15};
    return item >= 1 && item <= 17 ? kSlots[item] : kNoSlot;
}

constexpr size_t kAnsiSlotBytes = sizeof(PicItemValueA);
constexpr size_t kAnsiListBytes = sizeof(PicListHeaderA);

// Copies the leading bytes of the wide header and entries into the ANSI form. The count is clamped
// to the wide array's capacity, so a negative count copies no entries, and whatever lies past the
// count keeps the caller's zero fill.
template <class List>
void ShortenList(const List& from, auto& to) {
    std::memcpy(&to.header, &from.header, kAnsiListBytes);
    const int capacity = static_cast<int>(std::size(from.entries));
    const int count = std::clamp(from.header.count, 0, capacity);
    for (int i = 0; i < count; ++i) std::memcpy(&to.entries[i], &from.entries[i], kAnsiListBytes);
}

}  // namespace

// ------------------------------------------------------------ locating

bool PicInstance::HasRecordList(int item) {
    // These are the same thirteen codes that RecordList resolves, so a change to one switch must
    // be made in the other. Items 3, 6, 7 and 15 have a record slot but no list.
    switch (item) {
        case 1: case 2: case 4: case 5: case 8: case 9: case 10: case 11: case 12: case 13: case 14: case 16:
        case 17: return true;
        default: return false;
    }
}

// An item counts as mapped only when both its value and its list exist; GetItemValue and
// GetItemList rely on this before they index the maps.
bool PicInstance::HasMap(int item) const { return m_values.count(item) != 0 && m_lists.count(item) != 0; }

// Items from 22 up have no place in the fixed record and always use the maps. Lower items use them
// only while the form selector is 1.
bool PicInstance::UsesMap(int item) const { return HasMap(item) && (item >= 22 || m_formSelector == 1); }

// The two colour management items exclude each other: the feature flag decides which one is live,
// and the other is skipped by the range, value and list reads.
bool PicInstance::Skipped(int item) const {
    const bool ex = F(kPicFeatureColorManagementEx);
    return (item == PIC_ITEM_COLORMANAGEMENT && ex) || (item == PIC_ITEM_COLORMANAGEMENTEX && !ex);
}

bool PicInstance::Present(int item) const { return item < 22 || HasMap(item); }

PicItemValueW* PicInstance::RecordSlot(PicItemRecordW& record, int item) {
    const int index = SlotIndexOf(item);
    return index == kNoSlot ? nullptr : &record.slots[index];
}

// Returns pointers into b itself, so writes through the result change that structure. An item
// without a record list yields a ListRef that stays unset, which callers test before use.
PicInstance::ListRef PicInstance::RecordList(PicAllowedValuesW& b, int item) {
    ListRef ref;
    auto take = [&](auto& list) {
        ref.header = &list.header;
        ref.entries = list.entries;
        ref.capacity = static_cast<int>(std::size(list.entries));
    };
    switch (item) {
        case 1: take(b.source); break;
        case 4: take(b.borderless); break;
        case 5: take(b.fitMode); break;
        case 2: take(b.paper); break;
        case 8: take(b.color); break;
        case 9: take(b.media); break;
        case 10: take(b.quality); break;
        case 11: take(b.colorManagement); break;
        case 13: take(b.autoCut); break;
        case 14: take(b.borderlessLevel); break;
        case 16: take(b.poster); break;
        case 17: take(b.posterOptions); break;
        case 12: take(b.colorManagementEx); break;
        default: break;
    }
    return ref;
}

// Uses find rather than indexing, so asking for an unmapped item gives a null pointer and adds
// nothing to the map.
PicItemValueW* PicInstance::SlotIn(int item, bool map) {
    if (map) {
        auto at = m_values.find(item);
        return at == m_values.end() ? nullptr : &at->second;
    }
    return RecordSlot(m_record, item);
}

PicInstance::ListRef PicInstance::ListIn(int item, bool map) {
    if (!map) return RecordList(m_allowed, item);
    ListRef ref;
    auto at = m_lists.find(item);
    if (at == m_lists.end()) return ref;
    ref.header = &at->second.header;
    ref.entries = at->second.entries.data();
    ref.capacity = static_cast<int>(at->second.entries.size());
    // Only map lists carry grow; record lists have a fixed array. Entries and capacity are read at
    // this moment, so a caller that resizes the container has to fetch the reference again.
    ref.grow = &at->second.entries;
    return ref;
}

int PicInstance::PositionOf(int item, int value, int* position) {
    *position = -1;
    // The value -1 means nothing is set and passes through as success. Otherwise positions count
    // from 1 and the first match wins: in a list of 7, 3, 5 the value 3 gives position 2.
    if (value == -1) return kPicOk;
    const ListRef list = List(item);
    if (!list) return kPicNotAllowed;
    for (int i = 0; i < list.Count(); ++i) {
        if (static_cast<int>(list.entries[i].value) == value) {
            *position = i + 1;
            return kPicOk;
        }
    }
    return kPicNotAllowed;
}

int PicInstance::ValueAtPosition(int item, int position, int* value) {
    *value = -1;
    // The reverse of PositionOf: with the list 7, 3, 5, position 2 gives 3. Zero and positions
    // past the count are refused, with the output left at -1.
    if (position == -1) return kPicOk;
    const ListRef list = List(item);
    if (!list || position < 1 || position > list.Count()) return kPicNotAllowed;
    *value = static_cast<int>(list.entries[position - 1].value);
    return kPicOk;
}

// ------------------------------------------------------------ reads

int PicInstance::GetData(PicItemRecordW* out) {
    if (out == nullptr) return kPicNotAllowed;
    *out = m_record;
    PicItemValueW& derived = out->slots[kDerivedSlot];
    std::memset(&derived, 0, 22);
    // The derived slot becomes 1 only for info kind 2 with the colour item at 1 and an enabled
    // entry of value 3 in the live colour management list; otherwise it stays 0.
    if (m_printerInfo.infoKind == 2 && m_record.slots[SlotIndexOf(PIC_ITEM_COLOR)].value == 1) {
        const int item = F(kPicFeatureColorManagementEx) ? PIC_ITEM_COLORMANAGEMENTEX : PIC_ITEM_COLORMANAGEMENT;
        const ListRef list = ListIn(item, HasMap(item));
        for (int i = 0; list && i < list.Count(); ++i)
            if (list.entries[i].enabled && list.entries[i].value == 3) derived.value = 1;
    }
    bool roll = false;
    const int source = m_record.slots[SlotIndexOf(PIC_ITEM_SOURCE)].value;
    if (source != -1) PIC_TRY(IsRollSource(source, &roll));
    // A source of -1 also counts as no roll. The height is zeroed in the stored record as well as
    // in the copy, so this read changes the instance.
    if (!roll) {
        m_record.slots[SlotIndexOf(PIC_ITEM_ROLLPAPERHEIGHT)].value = 0;
        out->slots[SlotIndexOf(PIC_ITEM_ROLLPAPERHEIGHT)].value = 0;
    }
    // Clears the set marks in the caller's copy only; the stored record keeps its own.
    for (auto& slot : out->slots) slot.set = 0;
    return kPicOk;
}

int PicInstance::GetRange(PicAllowedValuesW* out) {
    if (out == nullptr) return kPicNotAllowed;
    // The copy comes before the changed flags are cleared, so the caller sees each flag once and
    // the next call reports only newer changes.
    std::memcpy(out, &m_allowed, sizeof m_allowed);
    for (int item : {1, 4, 5, 2, 8, 9, 10, 13, 14, 16, 17, 11, 12})
        if (!Skipped(item)) RecordList(m_allowed, item).header->changed = 0;
    // Callers receive these two lists as positions instead of raw values, so a quality list of 3,
    // 2, 1 goes out as 1, 2, 3. Lookups run against the stored list while the copy is rewritten.
    for (int item : {PIC_ITEM_QUALITY, PIC_ITEM_BORDERLESSLEVEL}) {
        const ListRef list = RecordList(*out, item);
        for (int i = 0; i < list.Count(); ++i) {
            int position = -1;
            const int saved = m_formSelector;
            // Selector 0 keeps UsesMap false for these items during the lookup. The saved selector
            // is put back before the result is checked, so an early return cannot leave it
            // altered.
            m_formSelector = 0;
            const int result = PositionOf(item, static_cast<int>(list.entries[i].value), &position);
            m_formSelector = saved;
            PIC_TRY(result);
            list.entries[i].value = static_cast<DWORD>(position);
        }
    }
    bool roll = false;
    const int source = m_record.slots[SlotIndexOf(PIC_ITEM_SOURCE)].value;
    if (source != -1) PIC_TRY(IsRollSource(source, &roll));
    if (!roll) out->rollMinimum = out->rollMaximum = 0;
    return kPicOk;
}

int PicInstance::GetItemValue(int item, PicItemValueW* out) {
    // The map test has to come first, because the indexing that follows would otherwise create an
    // empty value for an unknown item.
    if (out == nullptr || Skipped(item) || !HasMap(item)) return kPicNotAllowed;
    *out = m_values[item];
    out->set = 0;
    return kPicOk;
}

int PicInstance::GetItemList(int item, PicListHeaderW* header, PicListEntryW* entries) {
    if (header == nullptr || Skipped(item) || !HasMap(item)) return kPicNotAllowed;
    MapList& list = m_lists[item];
    *header = list.header;
    // A null entries pointer asks for the header alone, which lets a caller learn the count first.
    // When entries is given it needs room for that count, since no capacity is passed in.
    if (entries != nullptr) {
        const int count = std::clamp(list.header.count, 0, static_cast<int>(list.entries.size()));
        for (int i = 0; i < count; ++i) {
            entries[i] = list.entries[i];
            // Quality and borderless level are handed out by position, matching GetRange.
            if (item == PIC_ITEM_QUALITY || item == PIC_ITEM_BORDERLESSLEVEL)
                entries[i].value = static_cast<DWORD>(i + 1);
        }
    }
    list.header.changed = 0;
    return kPicOk;
}

int PicInstance::GetItemString(int type, int value, std::wstring& text) {
    if (m_wrapper == nullptr) return kPicNoSettings;
    return PicGuarded([&] {
        static const int kItems[] = {0, PIC_ITEM_SOURCE, PIC_ITEM_PAPER, PIC_ITEM_MEDIA, PIC_ITEM_QUALITY};
        if (type < 1 || type > 4) return kPicNotAllowed;
        const int item = kItems[type];
        // A value of -1 asks for the text of the current setting. It fails if nothing can be read
        // or if the setting itself is -1.
        if (value == -1) {
            int extra = 0;
            if (ReadItemValueIndexed(item, &value, &extra) != kPicOk || value == -1) return kPicNotAllowed;
        }
        // Quality arrives as a list position and is turned into the raw value here. Passing value
        // twice works because the position is taken by copy before the output is reset.
        if (type == 4) PIC_TRY(ValueAtPosition(item, value, &value));
        PIC_TRY(m_wrapper->GetValueText(type, value, text));
        if (text.empty() && type != 4) text = L"Unknown";
        return kPicOk;
    });
}

int PicInstance::GetItemStringA(int type, int value, std::string& text) {
    std::wstring wide;
    // A failure returns before text is touched. An empty wide string is a success and skips the
    // conversion.
    PIC_TRY(GetItemString(type, value, wide));
    return PicGuarded([&] {
        text.clear();
        if (wide.empty()) return kPicOk;
        return AssignWideToAnsi(text, wide.c_str()) == kStringOk ? kPicOk : kPicOverflow;
    });
}

int PicInstance::GetMessageText(std::wstring& text) {
    if (m_wrapper == nullptr) return kPicNoSettings;
    if (m_wrapper->Settings() == nullptr || m_wrapper->ResourceModule() == nullptr) return kPicReadFailed;
    return PicGuarded([&] {
        text.clear();
        int id = 0, value = -1;
        const int result = m_wrapper->GetAdvisoryMessage(&id, &value);
        // Running out of memory keeps its own code, while other failures are reported as a read
        // failure. An id of 0 means there is no message and succeeds with empty text.
        if (result != kPicOk) return result == kPicNoMemory ? kPicNoMemory : kPicReadFailed;
        if (id == 0) return kPicOk;
        return LoadResourceStringW(m_wrapper->ResourceModule(), text, static_cast<UINT>(id)) == kStringOk
                   ? kPicOk
                   : kPicReadFailed;
    });
}

int PicInstance::GetMessageTextA(std::string& text) {
    std::wstring wide;
    PIC_TRY(GetMessageText(wide));
    return PicGuarded([&] {
        text.clear();
        if (wide.empty()) return kPicOk;
        return AssignWideToAnsi(text, wide.c_str()) == kStringOk ? kPicOk : kPicOverflow;
    });
}

// ------------------------------------------------------------ ANSI forms

void PicInstance::ExpandRecord(const PicItemRecordA& from, PicItemRecordW* to) {
    // The ANSI slot is copied as the leading part of the wide slot; zeroing first leaves the
    // remaining wide bytes at 0.
    std::memset(to, 0, sizeof *to);
    for (int i = 0; i < kPicRecordSlots; ++i) std::memcpy(&to->slots[i], &from.slots[i], kAnsiSlotBytes);
}

void PicInstance::ShortenRecord(const PicItemRecordW& from, PicItemRecordA* to) {
    std::memset(to, 0, sizeof *to);
    for (int i = 0; i < kPicRecordSlots; ++i) std::memcpy(&to->slots[i], &from.slots[i], kAnsiSlotBytes);
}

void PicInstance::ShortenRange(const PicAllowedValuesW& from, PicAllowedValuesA* to) {
    // Zeroing first matters because ShortenList writes only the entries in use.
    std::memset(to, 0, sizeof *to);
    ShortenList(from.source, to->source);
    ShortenList(from.borderless, to->borderless);
    ShortenList(from.fitMode, to->fitMode);
    ShortenList(from.paper, to->paper);
    ShortenList(from.color, to->color);
    ShortenList(from.media, to->media);
    ShortenList(from.quality, to->quality);
    ShortenList(from.colorManagement, to->colorManagement);
    ShortenList(from.autoCut, to->autoCut);
    ShortenList(from.borderlessLevel, to->borderlessLevel);
    to->qualityMatchFlag = from.qualityMatchFlag;
    to->qualityMatchCount = from.qualityMatchCount;
    to->rollMinimum = from.rollMinimum;
    to->rollMaximum = from.rollMaximum;
    ShortenList(from.poster, to->poster);
    ShortenList(from.posterOptions, to->posterOptions);
    ShortenList(from.colorManagementEx, to->colorManagementEx);
}
