// The extended commands and the two callback tables of an instance: the
// DEVMODE and start-page commands, and the single-item, text, list and
// user-paper operations callers reach through the tables.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "PicInstance.h"
#include "PicInternal.h"
#include "settings/Data.h"

namespace {

// Length counts in units of Char, so this limit means bytes for a char name and UTF-16 units for a
// wchar_t name. The terminator is not counted: CallbackAddUserPaper accepts lengths 1 to 24.
constexpr int kUserPaperNameMax = 24;  // characters of a user paper's name

// Callback item ids and the items they stand for.
struct CallbackId {
    int id;
    int item;
};
// The ids have gaps: 15 to 49, 53 to 69 and 73 to 189 stand for nothing. ItemOfId takes the first
// match, so an id must appear once, and no row may use 0 as its item because callers read 0 as not
// found.
constexpr CallbackId kCallbackIds[] = {
    {1, PIC_ITEM_COLORMANAGEMENTEX}, {2, PIC_ITEM_SOURCE},       {3, PIC_ITEM_BORDERLESS},
    {4, PIC_ITEM_FITMODE},           {5, PIC_ITEM_PAPER},        {6, PIC_ITEM_COLOR},
    {7, PIC_ITEM_MEDIA},             {8, PIC_ITEM_QUALITY},      {9, PIC_ITEM_COLORMANAGEMENT},
    {10, PIC_ITEM_AUTOCUT},          {11, PIC_ITEM_BORDERLESSLEVEL}, {12, PIC_ITEM_POSTER},
    {13, PIC_ITEM_POSTEROPTIONS},    {14, PIC_ITEM_RESERVED19},  {50, PIC_ITEM_ADVANCEDMONOTYPE},
    {51, PIC_ITEM_ADVANCEDMONOLEVEL}, {52, PIC_ITEM_ADVANCEDMONOADJUST}, {70, PIC_ITEM_RESERVED25},
    {71, PIC_ITEM_RESERVED26},       {72, PIC_ITEM_OPTIONBIT64}, {190, PIC_ITEM_OPTIONBIT128},
};

// 0 when the id stands for no item.
int ItemOfId(int id) {
    for (const CallbackId& c : kCallbackIds)
        if (c.id == id) return c.item;
    return 0;
}

// Wrapper failures of the user-paper operations: their own meanings pass.
int PaperCode(int result) {
    // Codes outside this list collapse to kPicReadFailed, so a new wrapper code reaches callers
    // under its own value only once it is added here.
    switch (result) {
        case kPicOk:
        case kPicNoMemory:
        case kPicNotAllowed:
        case kPicCut:
        case kPicNameExists: return result;
        default: return kPicReadFailed;
    }
}

// Meant for failures alone: kPicOk would itself come out as kPicReadFailed, so the caller tests
// for success first.
int TextCode(int result) { return result == kPicNoMemory || result == kPicNotAllowed ? result : kPicReadFailed; }

// Reading stops at the limit, so a name without a terminator is not followed further. A result
// equal to the limit means no terminator was found within it.
size_t Length(const char* text, size_t limit) { return strnlen(text, limit); }
size_t Length(const wchar_t* text, size_t limit) { return wcsnlen(text, limit); }

// Index of the character form in m_texts: 0 for char, 1 for wchar_t, told apart by the size of one
// character.
template <class Char>
constexpr int TableOf() {
    return sizeof(Char) == 1 ? 0 : 1;
}

}  // namespace

// The table entries: each takes the instance from its context argument
// and lets no exception out.
struct PicCallbackEntries {
    // The cast is unchecked, so the context must be the PicInstance pointer itself, and the
    // entries test it for null before coming here.
    static PicInstance* Of(void* context) { return static_cast<PicInstance*>(context); }

    // The caller's pointer is written as the last step of CallbackGetText, so it keeps its old
    // value after a failure.
    template <class Char>
    static int WINAPI GetText(PicCallbackText** out, void* context, int kind, int value) {
        if (out == nullptr || context == nullptr) return kPicNotAllowed;
        return PicGuarded([&] { return Of(context)->CallbackGetText<Char>(out, kind, value); });
    }

    // Once the pointers are accepted, the outputs are cleared before the request is looked at, so
    // the refusals that follow leave a null list and a count of 0.
    static int WINAPI GetMediaDetails(void** list, int* count, void* context, int request, int) {
        if (list == nullptr || count == nullptr || context == nullptr) return kPicNotAllowed;
        *list = nullptr;
        *count = 0;
        if (request != 1) return kPicNotAllowed;
        if (Of(context)->m_wrapper == nullptr) return kPicNoSettings;
        // The printer information's media-detail flag, which no binding sets.
        return kPicUnsupported;
    }

    static int WINAPI ShowSettingsPage(PicSettingsPageRequest* request, void* context) {
        if (request == nullptr || context == nullptr) return kPicNotAllowed;
        return PicGuarded([&] { return Of(context)->ShowSettingsPage(request); });
    }

    // A null paperId is allowed: the paper is then added without its id being reported. The size
    // must point to two ints.
    template <class Char>
    static int WINAPI AddUserPaper(void* context, const Char* name, const int* size, int* paperId, int flag) {
        if (context == nullptr || name == nullptr || size == nullptr) return kPicNotAllowed;
        return PicGuarded([&] { return Of(context)->CallbackAddUserPaper<Char>(name, size, paperId, flag); });
    }

    static int WINAPI DeleteUserPaper(void* context, int paperId) {
        if (context == nullptr) return kPicNotAllowed;
        return PicGuarded([&] { return Of(context)->CallbackDeleteUserPaper(paperId); });
    }

    // A null value is let through because CallbackSetItem refuses it. SetValue tests it here
    // instead, since CallbackSetValue copies from it without a check.
    static int WINAPI SetItem(void* context, int request, const PicItemValueA* value) {
        if (context == nullptr) return kPicNotAllowed;
        return PicGuarded([&] { return Of(context)->CallbackSetItem(request, value); });
    }

    static int WINAPI SetValue(int id, const PicItemValueA* value, void* context) {
        if (context == nullptr || value == nullptr) return kPicNotAllowed;
        return PicGuarded([&] { return Of(context)->CallbackSetValue(id, value); });
    }

    template <class Value>
    static int WINAPI GetValue(int id, Value* out, void* context) {
        if (out == nullptr || context == nullptr) return kPicNotAllowed;
        // Tested before the record is cleared, so an id that stands for no item leaves the
        // caller's record untouched. Failures after this point leave it zeroed.
        if (ItemOfId(id) == 0) return kPicNotAllowed;
        std::memset(out, 0, sizeof *out);
        return PicGuarded([&] {
            // The value is read into a local record and copied out on success, so a read that
            // fails halfway shows the caller nothing partial.
            PicItemValueW value{};
            PIC_TRY(Of(context)->CallbackGetValue(id, &value));
            // Both table forms receive just the leading bytes that make up PicItemValueA. In the
            // wide record the bytes beyond them stay zero from the memset.
            std::memcpy(out, &value, sizeof(PicItemValueA));
            return kPicOk;
        });
    }

    template <class Header, class Entry>
    static int WINAPI GetRange(int id, Header* header, Entry** entries, void* context) {
        if (header == nullptr || entries == nullptr || context == nullptr) return kPicNotAllowed;
        return PicGuarded([&] { return Of(context)->CallbackGetRange<Header, Entry>(id, header, entries); });
    }

    static int WINAPI Query(int kind, int id, int reserved, INT_PTR reserved2, int size, int* answer,
                            void* context) {
        if (context == nullptr) return kPicNotAllowed;
        return PicGuarded([&] { return Of(context)->CallbackQuery(kind, id, reserved, reserved2, size, answer); });
    }

    // The user-paper slots are not set here; FillUserPapers sets them separately. SetItem and
    // SetValue are the same functions in both tables, so wide callers also pass their values in
    // the PicItemValueA layout.
    template <class Ops, class Char, class Value, class Header, class Entry>
    static void Fill(PicCallbackTable& table) {
        PicSetCallbackAt<typename Ops::GetText>(table, PIC_SLOT_GETTEXT, &GetText<Char>);
        PicSetCallbackAt<typename Ops::GetMediaDetails>(table, PIC_SLOT_GETMEDIADETAILS, &GetMediaDetails);
        PicSetCallbackAt<typename Ops::ShowSettingsPage>(table, PIC_SLOT_SHOWSETTINGSPAGE, &ShowSettingsPage);
        PicSetCallbackAt<typename Ops::SetItem>(table, PIC_SLOT_SETITEM, &SetItem);
        PicSetCallbackAt<typename Ops::SetValue>(table, PIC_SLOT_SETVALUE, &SetValue);
        PicSetCallbackAt<typename Ops::GetValue>(table, PIC_SLOT_GETVALUE, &GetValue<Value>);
        PicSetCallbackAt<typename Ops::GetRange>(table, PIC_SLOT_GETRANGE, &GetRange<Header, Entry>);
        PicSetCallbackAt<typename Ops::Query>(table, PIC_SLOT_QUERY, &Query);
    }

    template <class Ops, class Char>
    static void FillUserPapers(PicCallbackTable& table) {
        PicSetCallbackAt<typename Ops::AddUserPaper>(table, PIC_SLOT_ADDUSERPAPER, &AddUserPaper<Char>);
        PicSetCallbackAt<typename Ops::DeleteUserPaper>(table, PIC_SLOT_DELETEUSERPAPER, &DeleteUserPaper);
    }
};

// ------------------------------------------------------------ tables

void PicInstance::InitCallbackTables() {
    PicCallbackEntries::Fill<PicCallbacksA, char, PicItemValueA, PicListHeaderA, PicListEntryA>(m_ansiTable);
    PicCallbackEntries::Fill<PicCallbacksW, wchar_t, PicItemValueW, PicListHeaderW, PicListEntryW>(m_wideTable);
}

// Separate from InitCallbackTables so that the two user-paper operations can be offered on their
// own condition. ReleaseCallbackState does not take the slots back.
void PicInstance::EnableUserPaperCallbacks() {
    PicCallbackEntries::FillUserPapers<PicCallbacksA, char>(m_ansiTable);
    PicCallbackEntries::FillUserPapers<PicCallbacksW, wchar_t>(m_wideTable);
}

// Frees the text records and list arrays that CallbackGetText and CallbackGetRange handed out.
// Pointers a caller still holds from either are invalid afterwards, while the tables themselves
// stay filled.
void PicInstance::ReleaseCallbackState() {
    for (auto& table : m_texts)
        for (HandedText& text : table) text = HandedText{};
    for (auto& ranges : m_ranges) ranges.clear();
}

// ------------------------------------------------------------ extended commands

int PicInstance::RunExtendedCommand(int command, int size, void* block) {
    // This test also protects the switch below: its default branch runs the wide clear-start
    // command, so a number let through without a case of its own would run as that command.
    if (command < PIC_COMMAND_SETDEVMODE || command > PIC_COMMAND_SETDEVMODEW_CLEARSTART) return kPicNotAllowed;
    // A version must be a nonzero multiple of 100: 300 passes, while 0 and 350 give
    // kPicBadVersion. The check sits here because PIC_ExtendedCommand asks Worker for the handle
    // test alone.
    if (m_version == 0 || m_version % 100 != 0) return kPicBadVersion;
    if (!IsBound()) return kPicNoSettings;
    return PicGuarded([&] {
        switch (command) {
            case PIC_COMMAND_SETDEVMODE: return SetDevModeBlock<PicDevModeBlockA, DEVMODEA>(size, block);
            case PIC_COMMAND_SETDEVMODEW: return SetDevModeBlock<PicDevModeBlockW, DEVMODEW>(size, block);
            case PIC_COMMAND_SETSTARTPAGE: return SetStartPage(size, block);
            case PIC_COMMAND_SETDEVMODE_CLEARSTART:
                return SetDevModeBlockClearStart<PicDevModeBlockA, DEVMODEA>(size, block);
            default: return SetDevModeBlockClearStart<PicDevModeBlockW, DEVMODEW>(size, block);
        }
    });
}

// The block's checks and the DEVMODE taken: 0, 15 (a list was cut) or the
// failure.
template <class Block, class DevMode>
int PicInstance::TakeDevModeBlock(int size, void* block, bool* refresh) {
    // The size argument covers the block only. The DEVMODE that follows it is measured by the
    // block's own size field.
    if (size != static_cast<int>(sizeof(Block)) || block == nullptr) return kPicNotAllowed;
    const auto* head = static_cast<const Block*>(block);
    // The DEVMODE starts at the first byte after the block, with no pointer or offset stored for
    // it.
    const auto* record = reinterpret_cast<const DevMode*>(static_cast<const BYTE*>(block) + sizeof(Block));
    // The record's header is read only when the caller declares it.
    constexpr long long kHeader = offsetof(DevMode, dmDriverExtra) + sizeof(WORD);
    // The minimum comes first because the second test reads dmSize and dmDriverExtra. For DEVMODEA
    // those fields end at byte 40, so a declared size of 39 stops before the read. After that the
    // size must match exactly: dmSize 156 with dmDriverExtra 1000 needs 1156.
    if (head->size < kHeader || head->size != static_cast<long long>(record->dmSize) + record->dmDriverExtra)
        return kPicNotAllowed;
    *refresh = head->mode == 1;
    // The block type selects the setter by its size, so the two block types must keep different
    // sizes. The last argument is false when the caller asked for a refresh, which the two callers
    // of this method then carry out themselves.
    if constexpr (sizeof(Block) == sizeof(PicDevModeBlockW))
        return SetDevModeW(record, false, false, !*refresh);
    else
        return SetDevModeA(record, false, false, !*refresh);
}

// A cut list does not stop the work, but it is reported only with a refresh: kPicCut comes back as
// such when the mode is 1 and as kPicOk otherwise. SetDevModeBlockClearStart reports it in both
// cases.
template <class Block, class DevMode>
int PicInstance::SetDevModeBlock(int size, void* block) {
    bool refresh = false;
    const int taken = TakeDevModeBlock<Block, DevMode>(size, block, &refresh);
    if (taken != kPicOk && taken != kPicCut) return taken;
    if (!refresh) return kPicOk;
    PIC_TRY(RefreshWithHeldValues());
    return taken;
}

template <class Block, class DevMode>
int PicInstance::SetDevModeBlockClearStart(int size, void* block) {
    bool refresh = false;
    const int taken = TakeDevModeBlock<Block, DevMode>(size, block, &refresh);
    if (taken != kPicOk && taken != kPicCut) return taken;
    // The marker is cleared after the new DEVMODE is taken, since clearing it earlier would touch
    // the record being replaced, and before RefreshItems runs. Without a whole DEVMODE there is
    // nothing to clear, which counts as a failure only when the DEVMODE was taken uncut and no
    // refresh follows.
    CData* d = m_wrapper != nullptr ? m_wrapper->Settings() : nullptr;
    if (d != nullptr && d->GetWholeDevMode() != nullptr)
        d->GetWholeDevMode()->priv.startMarker = 0;
    else if (taken == kPicOk && !refresh)
        return kPicReadFailed;
    if (!refresh) return taken;
    {
        // The inner block limits the value 1 to the refresh, including the early return of
        // PIC_TRY.
        ScopedValue<int> accepted(m_dialogAccepted, 1);
        PIC_TRY(RefreshItems());
    }
    return taken;
}

// Held values are applied before and after the refresh, and all three steps run even if an earlier
// one fails. The first failure is returned: if the refresh fails and the last step succeeds, the
// caller gets the refresh's code.
int PicInstance::RefreshWithHeldValues() {
    int first = ReapplyHeldValues(true);
    m_clearOnRefresh = 1;
    const int refreshed = RefreshItems();
    m_clearOnRefresh = 0;
    if (first == kPicOk) first = refreshed;
    const int again = ReapplyHeldValues(false);
    return first != kPicOk ? first : again;
}

int PicInstance::SetStartPage(int size, void* block) {
    if (size != static_cast<int>(sizeof(PicStartPageBlock)) || block == nullptr) return kPicNotAllowed;
    // Kept as long long until the range is checked. Narrowed first, 4294967297 would become 1 and
    // pass.
    const long long choice = static_cast<const PicStartPageBlock*>(block)->choice;
    if (choice < 1 || choice > 4) return kPicNotAllowed;
    // Choice 4 depends on another setting: it is accepted only while the colour item currently
    // reads 4. The -1 start value cannot pass for that.
    if (choice == 4) {
        int color = -1, extra = 0;
        PIC_TRY(ReadItemValue(PIC_ITEM_COLOR, &color, &extra));
        if (color != 4) return kPicNotAllowed;
    }
    const int result = m_wrapper->SetStartPage(static_cast<int>(choice));
    if (result == kPicOk) return kPicOk;
    return result == kPicNoMemory ? kPicNoMemory : kPicReadFailed;
}

// ------------------------------------------------------------ texts

template <class Char>
int PicInstance::CallbackGetText(PicCallbackText** out, int kind, int value) {
    // Kinds 1 and 1001 ask for a module path and need value 1. Kinds 2 to 5 take a value from an
    // item's list, and kind 6 takes 1 or 2. Anything else is refused before the binding is looked
    // at.
    const bool module = kind == 1 || kind == 1001;
    if ((module && value != 1) || (kind == 6 && value != 1 && value != 2) || (!module && (kind < 2 || kind > 6)))
        return kPicNotAllowed;
    if (m_wrapper == nullptr) return kPicNoSettings;
    std::basic_string<Char> text;
    if (module) {
        const int file = kind == 1 ? 56 : 43;
        int read = kPicOk;
        if constexpr (sizeof(Char) == 1)
            read = m_wrapper->GetDriverModulePathA(file, text);
        else
            read = m_wrapper->GetDriverModulePath(file, text);
        // Any failure to read a module path is reported as kPicUnsupported, without the
        // distinctions TextCode keeps for the other kinds.
        if (read != kPicOk) return kPicUnsupported;
    } else {
        if (kind != 6) {
            // Indexed by kind - 2, so the order is fixed: kind 2 uses the first item and kind 5
            // the last.
            static const int kListItems[] = {PIC_ITEM_ADVANCEDMONOTYPE, PIC_ITEM_ADVANCEDMONOLEVEL,
                                             PIC_ITEM_ADVANCEDMONOADJUST, PIC_ITEM_RESERVED26};
            PicValueList list;
            int extra = 0;
            // A text is given only for a value the item allows at present. A failed read and an
            // empty list are refused with the same code as a value that is not in the list.
            if (m_wrapper->GetAllowedValues(kListItems[kind - 2], list, &extra, false) != kPicOk || list.empty() ||
                std::find(list.begin(), list.end(), value) == list.end())
                return kPicNotAllowed;
        }
        int read = kPicOk;
        if constexpr (sizeof(Char) == 1)
            read = m_wrapper->GetFixedTextA(kind, value, text);
        else
            read = m_wrapper->GetFixedText(kind, value, text);
        if (read != kPicOk) return TextCode(read);
    }
    // Each kind from 2 to 6 has its own slot, 0 to 4, in the table of its character form. Both
    // module kinds share the last slot, so asking for one replaces the other.
    HandedText& slot = m_texts[TableOf<Char>()][module ? kTextSlots - 1 : kind - 2];
    // The old text goes before the new one is allocated. A pointer handed out earlier from this
    // slot is therefore invalid from here on, even if the allocation fails.
    slot = HandedText{};
    // Built aside and moved in at the end, so an exception from new leaves the slot empty and not
    // half filled.
    HandedText fresh;
    fresh.record.reset(new PicCallbackText{});
    // One extra character for the terminator: five wchar_t characters take 12 bytes.
    fresh.text.reset(new BYTE[(text.size() + 1) * sizeof(Char)]);
    std::memcpy(fresh.text.get(), text.c_str(), (text.size() + 1) * sizeof(Char));
    // The record points into the buffer owned by the same HandedText. Moving the owner into the
    // slot does not move the buffer, so this pointer stays good.
    fresh.record->text = fresh.text.get();
    fresh.record->isModuleName = module ? 1 : 0;
    slot = std::move(fresh);
    *out = slot.record.get();
    return kPicOk;
}

// ------------------------------------------------------------ user papers

template <class Char>
int PicInstance::CallbackAddUserPaper(const Char* name, const int* size, int* paperId, int flag) {
    if (m_wrapper == nullptr) return kPicNoSettings;
    // The limit is one more than the maximum, so that too long can be told from just fitting: 24
    // characters give 24, and any longer name gives 25 and is refused.
    const size_t length = Length(name, kUserPaperNameMax + 1);
    if (!IsPaperSizeAllowed(kCustomPaperId, size[0], size[1]) || length < 1 ||
        length > static_cast<size_t>(kUserPaperNameMax))
        return kPicNotAllowed;
    int id = -1;
    int added = kPicOk;
    if constexpr (sizeof(Char) == 1)
        added = m_wrapper->AddUserPaperA(name, size, flag != 0, &id);
    else
        added = m_wrapper->AddUserPaper(name, size, flag != 0, &id);
    PIC_TRY(PaperCode(added));
    // The size list is brought up to date before the id is reported, so paperId is written only
    // when both the addition and this step succeeded.
    PIC_TRY(SyncPaperSizeList(true));
    if (paperId != nullptr) *paperId = id;
    return kPicOk;
}

int PicInstance::CallbackDeleteUserPaper(int paperId) {
    if (m_wrapper == nullptr || m_wrapper->Settings() == nullptr) return kPicNoSettings;
    // Ids below kFirstUserId are not user papers and cannot be deleted through the table, whatever
    // the list contains.
    if (paperId < kFirstUserId) return kPicNotAllowed;
    PicValueList papers;
    int extra = 0;
    PIC_TRY(PaperCode(m_wrapper->GetAllowedValues(PIC_ITEM_PAPEREX, papers, &extra, false)));
    // The id must also be in the current paper list, so DeletePaperById is not asked for a paper
    // the list does not offer.
    if (std::find(papers.begin(), papers.end(), paperId) == papers.end()) return kPicNotAllowed;
    switch (m_wrapper->Settings()->DeletePaperById(paperId)) {
        case 1: return SyncPaperSizeList(true);
        case 0: return kPicReadFailed;
        // The file kept the paper.
        default: return kPicOtherFailure;
    }
}

// ------------------------------------------------------------ single items

int PicInstance::CallbackSetItem(int request, const PicItemValueA* value) {
    if (value == nullptr || request != 1) return kPicNotAllowed;
    // The caller's shorter record fills the front of a zeroed wide one, so the fields past
    // PicItemValueA are zero and not random.
    PicItemValueW wide{};
    std::memcpy(&wide, value, sizeof *value);
    ScopedValue<int> callback(m_callbackCall, 1);
    // The same value goes through twice, with 1 and then 0 as the last argument. The second call
    // runs only if the first returned kPicOk, and its result is then the answer.
    const int result = SetItemDirect(PIC_ITEM_COLORMANAGEMENTEX, wide, 1);
    return result == kPicOk ? SetItemDirect(PIC_ITEM_COLORMANAGEMENTEX, wide, 0) : result;
}

int PicInstance::CallbackSetValue(int id, const PicItemValueA* value) {
    const int item = ItemOfId(id);
    if (item == 0) return kPicNotAllowed;
    PicItemValueW wide{};
    std::memcpy(&wide, value, sizeof *value);
    // Whatever the caller put in these two fields is overwritten: a value set through the table is
    // marked as set and not held.
    wide.set = 1;
    wide.hold = 0;
    // This item bypasses SetItem. A value of -1 changes nothing and succeeds, 1 passes false and 2
    // passes true; other values are refused.
    if (item == PIC_ITEM_OPTIONBIT128) {
        if (m_wrapper == nullptr) return kPicNoSettings;
        if (wide.value == -1) return kPicOk;
        if (wide.value != 1 && wide.value != 2) return kPicNotAllowed;
        return m_wrapper->ApplyOptionBit128(wide.value == 2);
    }
    ScopedValue<int> callback(m_callbackCall, 1);
    return SetItem(item, wide);
}

int PicInstance::CallbackGetValue(int id, PicItemValueW* out) {
    const int item = ItemOfId(id);
    if (item == 0) return kPicNotAllowed;
    if (m_wrapper == nullptr) return kPicNoSettings;
    // Only value and extra are filled for this item, and extra is cut to 16 bits. The other fields
    // keep the zeros the caller started with.
    if (item == PIC_ITEM_OPTIONBIT128) {
        int value = -1, extra = 0;
        PIC_TRY(ReadItemValue(item, &value, &extra));
        out->value = value;
        out->extra = static_cast<WORD>(extra);
        return kPicOk;
    }
    ScopedValue<int> callback(m_callbackCall, 1);
    return GetItemValue(item, out);
}

template <class Header, class Entry>
int PicInstance::CallbackGetRange(int id, Header* header, Entry** entries) {
    const int item = ItemOfId(id);
    // Refused before the outputs are cleared, so a wrong id leaves them as they were. Later
    // failures leave a zeroed header and a null array.
    if (item == 0 || item == PIC_ITEM_OPTIONBIT128) return kPicNotAllowed;
    std::memset(header, 0, sizeof *header);
    *entries = nullptr;
    if (m_wrapper == nullptr) return kPicNoSettings;
    PicListHeaderW full{};
    std::vector<PicListEntryW> filled;
    int result = kPicOk;
    {
        ScopedValue<int> callback(m_callbackCall, 1);
        // The first call, without an array, yields the count, and the second fills an array of
        // that size. The list must not grow between them. The second header is dropped in favour
        // of the first.
        result = GetItemList(item, &full, nullptr);
        if (result == kPicOk) {
            // A negative count is treated as an empty list; cast directly to size_t it would ask
            // for an enormous array.
            filled.resize(static_cast<size_t>(std::max(full.count, 0)));
            PicListHeaderW again{};
            result = GetItemList(item, &again, filled.data());
        }
    }
    PIC_TRY(result);
    auto& cache = m_ranges[sizeof(Entry) == sizeof(PicListEntryA) ? 0 : 1];
    // Reached only after a successful read, so a failed call keeps the array handed out earlier
    // for this id. A successful one invalidates it, within the same table form only.
    cache.erase(id);
    std::unique_ptr<BYTE[]> array;
    if (!filled.empty()) {
        // The entries are spaced by the caller's Entry type, but only the PicListEntryA part of
        // each is copied. The trailing parentheses zero the array, so the rest of a wide entry is
        // zero.
        array.reset(new BYTE[filled.size() * sizeof(Entry)]());
        for (size_t i = 0; i < filled.size(); ++i)
            std::memcpy(array.get() + i * sizeof(Entry), &filled[i], sizeof(PicListEntryA));
    }
    *entries = reinterpret_cast<Entry*>(array.get());
    // The cache takes ownership while the caller's pointer stays valid, since moving the owner
    // does not move the array. An empty list stores nothing and gives the caller null.
    if (array) cache[id] = std::move(array);
    std::memcpy(header, &full, sizeof(PicListHeaderA));
    return kPicOk;
}

int PicInstance::CallbackQuery(int kind, int id, int reserved, INT_PTR reserved2, int size, int* answer) {
    if (kind != 1 && kind != 2) return kPicWrongKind;
    if (reserved != 0 || reserved2 != 0 || size != static_cast<int>(sizeof(int)) || answer == nullptr)
        return kPicNotAllowed;
    *answer = 2;
    // The answer is 1 for yes and 2 for no, and it already holds 2 at the refusals below. Kind 2
    // does not look the id up: 3 gives yes, and any other number, even one missing from the table,
    // gives no.
    if (kind == 2) {
        *answer = id == 3 ? 1 : 2;
        return kPicOk;
    }
    const int item = ItemOfId(id);
    // The range test relies on the numeric order of the item constants, so an item numbered
    // between these two is refused as well.
    if (item == 0 || item == PIC_ITEM_OPTIONBIT128 || (item >= PIC_ITEM_ADVANCEDMONOTYPE && item <= PIC_ITEM_OPTIONBIT64))
        return kPicNotAllowed;
    const bool ex = F(kPicFeatureColorManagementEx);
    // Only one of the two colour management items applies at a time. The one the feature flag
    // rules out keeps the answer 2 without HasMap being asked.
    if ((item == PIC_ITEM_COLORMANAGEMENT && ex) || (item == PIC_ITEM_COLORMANAGEMENTEX && !ex)) return kPicOk;
    *answer = HasMap(item) ? 1 : 2;
    return kPicOk;
}
