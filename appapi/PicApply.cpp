// Callers' item requests applied in a fixed order: each value checked
// against what is selectable, written, every other item re-validated, the
// result re-checked, and the whole previous state restored on failure.
#include <algorithm>
#include <cstring>

#include "PicInstance.h"
#include "PicInternal.h"
#include "settings/Data.h"

namespace {

// One order serves three passes: SetData applies requests in it, ApplyDependencies re-checks items
// in it and ReapplyHeldValues writes held values in it. Each pass walks it once, so an item is
// settled against what the earlier ones left, and reordering the table changes results.
constexpr const int (&kApplyOrder)[std::size(kPicApplyOrder)] = kPicApplyOrder;
constexpr int kRollSlot = 10;  // item 3 in the record

// Narrows wrapper results to three outcomes: success and out-of-memory pass through, and other
// codes become kPicReadFailed. A refusal by the wrapper therefore never reads as kPicNotAllowed,
// which this code returns for its own checks.
int WrapperCode(int result) { return result == kPicOk || result == kPicNoMemory ? result : kPicReadFailed; }

}  // namespace

// ------------------------------------------------------------ snapshots

int PicInstance::TakeSnapshot(Snapshot& s, bool withDevMode) {
    // The item state is copied before the DEVMODE is asked for. If either read below fails, Take
    // leaves m_taken false and nothing is restored from the half-filled snapshot.
    s.record = m_record;
    s.allowed = m_allowed;
    s.values = m_values;
    s.lists = m_lists;
    s.withDevMode = withDevMode;
    if (!withDevMode) return kPicOk;
    DWORD size = 0;
    // Called twice: with a null buffer to learn the size, then with a buffer of that size to be
    // filled.
    PIC_TRY(WrapperCode(m_wrapper->GetDevModeW(nullptr, &size)));
    s.devMode.assign(size, 0);
    return WrapperCode(m_wrapper->GetDevModeW(reinterpret_cast<DEVMODEW*>(s.devMode.data()), &size));
}

// Runs while an exception may be on its way out: nothing leaves it, and the
// item state is put back whatever the DEVMODE's return reached.
void PicInstance::Restore(Snapshot& s) noexcept {
    try {
        m_record = s.record;
        m_allowed = s.allowed;
        m_values = s.values;
        m_lists = s.lists;
        // The old item state is already in place here, so SetDevModeW works against the values
        // that belong to the DEVMODE it puts back.
        if (s.withDevMode) SetDevModeW(reinterpret_cast<const DEVMODEW*>(s.devMode.data()), false, false, true);
    } catch (...) {
    }
    // The synchronisation above may touch the lists; what the caller sees
    // is the state before the call. The snapshot is spent.
    m_record = s.record;
    m_allowed = s.allowed;
    // Swapped, not copied: this part stands outside the try block, and a copy could allocate and
    // throw from a noexcept function. The snapshot's containers are left with the discarded state.
    m_values.swap(s.values);
    m_lists.swap(s.lists);
}

PicInstance::Rollback::Rollback(PicInstance& instance) : m_instance(instance), m_snapshot(std::make_unique<Snapshot>()) {}

// Restores unless Commit was reached, so early returns through PIC_TRY and exceptions need no
// cleanup code of their own. Callers build the object inside the PicGuarded lambda, which makes
// the restore run as that lambda is left.
PicInstance::Rollback::~Rollback() {
    if (m_taken && !m_committed) m_instance.Restore(*m_snapshot);
}

int PicInstance::Rollback::Take(bool withDevMode) {
    const int result = m_instance.TakeSnapshot(*m_snapshot, withDevMode);
    m_taken = result == kPicOk;
    return result;
}

// ------------------------------------------------------------ requests

int PicInstance::SetData(const PicItemRecordW& request) {
    return PicGuarded([&]() -> int {
        // The whole request or nothing of it, on every road out.
        Rollback rollback(*this);
        PIC_TRY(rollback.Take(true));
        int result = ApplySourceRule(m_record.slots[0].value);
        // A nonzero set flag marks a slot as fixed by the current request: StoreItemValue copies
        // it from the request, and ReconcileItem changes only slots whose flag is 0. Flags left
        // from earlier would shield values that this request may need to move.
        for (auto& slot : m_record.slots) slot.set = 0;
        for (auto& [item, value] : m_values) value.set = 0;
        std::vector<int> applied;
        // The cast only satisfies RecordSlot's parameter type; the request is read here and not
        // written.
        auto& req = const_cast<PicItemRecordW&>(request);
        for (int item : kApplyOrder) {
            if (result != kPicOk) break;
            if (item >= 22 || Skipped(item) || UsesMap(item)) continue;
            const PicItemValueW* slot = RecordSlot(req, item);
            if (slot == nullptr || slot->set == 0) continue;
            if (item == PIC_ITEM_PAPER && F(kPicFeaturePaperEx)) {
                // A paper the model does not know has no flags; the apply
                // below refuses it.
                int flags = 0;
                if (slot->value != -1 && m_wrapper->GetPaperFlags(slot->value, &flags) != kPicOk) flags = 0;
                const PicItemValueW* roll = RecordSlot(req, PIC_ITEM_ROLLPAPERHEIGHT);
                // A user-sized paper that comes with a positive roll height is not applied on its
                // own. The roll height item carries the length instead, through the paper and roll
                // coupling in CommitItem.
                if ((flags & kPicPaperUserSize) && roll->set && roll->value > 0) continue;
            }
            result = ApplyItem(item, *slot);
            applied.push_back(item);
        }
        // A request that applies no item is refused. An item asked for with value -1 still counts
        // as applied, since CommitItem accepts it and takes over its hold flag.
        if (result == kPicOk && applied.empty()) result = kPicNotAllowed;
        // Checked only after the last item is applied, because a later item can move the driver's
        // value of an earlier one. Value -1 wrote nothing, so there is nothing to compare.
        for (size_t i = 0; result == kPicOk && i < applied.size(); ++i) {
            const PicItemValueW* slot = RecordSlot(req, applied[i]);
            if (slot->set && slot->value != -1 && !VerifyItem(applied[i], *slot)) result = kPicNotAllowed;
        }
        if (result != kPicOk) return result;
        rollback.Commit();
        for (auto& slot : m_record.slots) slot.set = 0;
        for (auto& [item, value] : m_values) value.set = 0;
        return kPicOk;
    });
}

// Items below 22 with a map entry are kept in two forms. The value is committed in the form in
// use, then the selector is flipped and the other form is brought into line without a further
// write. An ordinary call commits in form 0 and reconciles form 1; a callback or preset call does
// the reverse.
int PicInstance::ApplyItem(int item, const PicItemValueW& request) {
    if (item >= 22 || !HasMap(item)) return CommitItem(item, request);
    ScopedValue<int> form(m_formSelector, m_callbackCall || m_presetCall ? 1 : 0);
    int result = CommitItem(item, request);
    if (result == kPicOk) {
        m_formSelector ^= 1;
        result = ReconcileItem(item, true, &request);
    }
    return result;
}

// Checks, stores and writes one value, then lets the other items react. It may fail after the slot
// or the driver has changed, so callers must hold a Rollback. A clear set flag is a successful
// no-op, and value -1 changes the hold flag alone.
int PicInstance::CommitItem(int item, const PicItemValueW& req) {
    if (req.set == 0) return kPicOk;
    PicItemValueW* slot = Slot(item);
    if (slot == nullptr) return kPicNotAllowed;
    slot->hold = req.hold;
    if (req.value == -1) return kPicOk;
    const ListRef list = List(item);
    const WORD supported = list ? list.header->extra : 0;
    // An unchanged value normally ends here without a write. Two items carry more than their
    // value: a user-sized paper going from length 2000 to 2500 keeps its value but must be
    // written, and so must poster options with a new mask.
    bool check = req.value != slot->value;
    if (!check) {
        // An unchanged paper is a known one; a changed value is checked
        // against the list first, so an unknown paper is refused, not a failure.
        int flags = 0;
        if (item == PIC_ITEM_PAPER) PIC_TRY(WrapperCode(m_wrapper->GetPaperFlags(req.value, &flags)));
        if (item == PIC_ITEM_PAPER && (flags & kPicPaperUserSize) &&
            (req.length != slot->length || req.width != slot->width))
            check = true;
        else if (item == PIC_ITEM_POSTEROPTIONS && req.extra != slot->extra)
            check = true;
        else
            return kPicOk;
    }
    const bool allowed = item == PIC_ITEM_PAPER ? IsPaperSizeAllowed(req.value, req.length, req.width)
                                                : IsValueAllowed(item, req.value, false);
    if (!allowed) return kPicNotAllowed;
    // The mask must be non-empty and within the supported bits. With 0x6 supported, 0x2 passes and
    // 0x9 is refused. Without a list, supported is 0 and no mask passes.
    if (item == PIC_ITEM_POSTEROPTIONS && (req.extra == 0 || (req.extra & ~supported) != 0)) return kPicNotAllowed;
    // Must come before the store: it looks at the colour slot, which may be about to change, and
    // saves the settings as they stand under the old value.
    PIC_TRY(SaveMonoSnapshot());
    PIC_TRY(StoreItemValue(item, req));
    if (F(kPicFeaturePaperEx) && (item == PIC_ITEM_PAPER || item == PIC_ITEM_ROLLPAPERHEIGHT)) {
        // Item 2 as just stored: a callback-table call stores it in the map.
        PicItemValueW* paper = Slot(PIC_ITEM_PAPER);
        PicItemValueW* roll = RecordSlot(m_record, PIC_ITEM_ROLLPAPERHEIGHT);
        int paperFlags = 0;
        if (paper->value != -1) PIC_TRY(WrapperCode(m_wrapper->GetPaperFlags(paper->value, &paperFlags)));
        // With a user-sized paper, the paper length and a nonzero roll height must agree, and the
        // item being set wins. For paper length 2500 and roll height 3000, setting the paper makes
        // the roll height 2500, while setting the roll height makes the length 3000. The adjusted
        // side loses its hold and gets state 1.
        if ((paperFlags & kPicPaperUserSize) && roll->value != 0 && roll->value != paper->length) {
            if (item == PIC_ITEM_PAPER) {
                roll->value = paper->length;
                roll->hold = 0;
                roll->state = 1;
            } else {
                for (PicItemValueW* s : {paper, HasMap(PIC_ITEM_PAPER) ? &m_values[PIC_ITEM_PAPER] : nullptr}) {
                    if (s == nullptr || s->value == -1) continue;
                    s->length = roll->value;
                    s->hold = 0;
                    s->state = 1;
                }
            }
        }
    }
    if (WriteItemValue(item, slot->value, slot->extra) != kPicOk) return kPicReadFailed;
    if (item == PIC_ITEM_ADVANCEDMONOTYPE || item == PIC_ITEM_ADVANCEDMONOLEVEL ||
        item == PIC_ITEM_ADVANCEDMONOADJUST) {
        // Writing one of the three can move the others, so their slots are read again before the
        // snapshot is renewed. The one just requested keeps its value, because its set flag is on.
        for (int mono : {PIC_ITEM_ADVANCEDMONOTYPE, PIC_ITEM_ADVANCEDMONOLEVEL, PIC_ITEM_ADVANCEDMONOADJUST})
            if (HasMap(mono)) PIC_TRY(ReconcileItem(mono, true, nullptr));
        PIC_TRY(SaveMonoSnapshot());
    }
    return ApplyDependencies(nullptr);
}

// The advanced black-and-white settings are kept while item 22 stands at 1.
int PicInstance::SaveMonoSnapshot() {
    // Does nothing unless the colour slot holds 4 and the mono type is mapped with value 1.
    // ReconcileItem later puts the saved record back through ApplyAdvancedMonoSnapshot.
    PicItemValueW* color = Slot(PIC_ITEM_COLOR);
    if (color == nullptr || color->value != 4 || !HasMap(PIC_ITEM_ADVANCEDMONOTYPE) ||
        m_values[PIC_ITEM_ADVANCEDMONOTYPE].value != 1)
        return kPicOk;
    int read = -1, extra = 0;
    // The driver must also read 4 for colour. If it disagrees with the slot, the commit is refused
    // and no snapshot is taken.
    if (!m_wrapper->Settings()->TestModelCapabilities(cfgflags::model_capabilities::kColorAdjustPresets) || ReadItemValue(PIC_ITEM_COLOR, &read, &extra) != kPicOk ||
        read != 4)
        return kPicNotAllowed;
    return WrapperCode(m_wrapper->GetAdvancedMonoSnapshot(&m_item22Record));
}

int PicInstance::StoreItemValue(int item, const PicItemValueW& req) {
    PicItemValueW* slot = Slot(item);
    if (slot == nullptr) return kPicNotAllowed;
    slot->value = req.value;
    slot->set = req.set;
    slot->hold = req.hold;
    // State 0 means the value is the one asked for. ReconcileItem sets 1 when it changes a value,
    // and ReapplyHeldValues sets 2 when a held one could not be kept.
    slot->state = 0;
    if (item == PIC_ITEM_POSTEROPTIONS) slot->extra = req.extra;
    if (item == PIC_ITEM_PAPER && F(kPicFeaturePaperEx)) {
        int flags = 0;
        PIC_TRY(WrapperCode(m_wrapper->GetPaperFlags(req.value, &flags)));
        // Only a user-sized paper takes its dimensions from the request. For other papers the
        // requested length and width are ignored and PaperSize supplies them.
        if (flags & kPicPaperUserSize) {
            slot->length = req.length;
            slot->width = req.width;
        } else {
            PIC_TRY(PaperSize(req.value, &slot->length, &slot->width));
        }
    }
    if (item == PIC_ITEM_RESERVED26) slot->width = 0;
    if (item == PIC_ITEM_SOURCE) {
        int flags = 0;
        PIC_TRY(SourceFlags(req.value, &flags));
        slot->sourceFlags = static_cast<DWORD>(flags) & 0xF;
    }
    return kPicOk;
}

// ------------------------------------------------------------ writing

int PicInstance::WritePaperSize(int value, int length, int width, int rollLength) {
    if (value != -1) {
        int flags = 0;
        PIC_TRY(WrapperCode(m_wrapper->GetPaperFlags(value, &flags)));
        if (F(kPicFeaturePaperEx) && (flags & kPicPaperUserSize)) {
            const int pair[2] = {length, width};
            return WrapperCode(m_wrapper->SetUserPaperSize(pair));
        }
        const int code = F(kPicFeaturePaperEx) ? PIC_ITEM_PAPEREX : PIC_ITEM_PAPER;
        PIC_TRY(WrapperCode(m_wrapper->SetItemValue(code, value, 0, false)));
    }
    int source = -1, extra = 0;
    bool roll = false;
    PIC_TRY(ReadItemValue(PIC_ITEM_SOURCE, &source, &extra));
    if (source != -1) PIC_TRY(IsRollSource(source, &roll));
    if (!roll || rollLength <= 0) return kPicOk;
    PicValueList range;
    PIC_TRY(RollRange(range));
    if (range.size() != 2) return kPicOverflow;
    // A roll length out of range is passed over without an error: with a range of 500 to 3000, a
    // length of 4000 returns kPicOk and the paper written above stands.
    if (rollLength < range[0] || rollLength > range[1]) return kPicOk;
    int userLength = 0, userWidth = 0;
    PIC_TRY(PaperSize(kCustomPaperId, &userLength, &userWidth));
    // The roll length replaces only the length; the width is the one the custom paper already has.
    const int pair[2] = {rollLength, userWidth};
    return WrapperCode(m_wrapper->SetUserPaperSize(pair));
}

// Turns a slot value into what the driver takes. Value -1 is not written and succeeds, so callers
// need not test for it.
int PicInstance::WriteItemValue(int item, int v, int extra, bool valueGiven) {
    if (v == -1) return kPicOk;
    int code = v;
    switch (item) {
        case PIC_ITEM_SOURCE:
            PIC_TRY(WrapperCode(m_wrapper->SetItemValue(item, v, 0, false)));
            return ApplySourceRule(v);
        // The size travels in item 2's slot of the form in use.
        case PIC_ITEM_PAPER: {
            const PicItemValueW* slot = Slot(PIC_ITEM_PAPER);
            return WritePaperSize(v, slot->length, slot->width, m_record.slots[kRollSlot].value);
        }
        case PIC_ITEM_ROLLPAPERHEIGHT: {
            const PicItemValueW* slot = Slot(PIC_ITEM_PAPER);
            // The roll height has no write of its own: the stored paper is written again with the
            // new height as its roll length.
            return WritePaperSize(slot->value, slot->length, slot->width, v);
        }
        case PIC_ITEM_BORDERLESS: {
            PIC_TRY(WrapperCode(m_wrapper->SetItemValue(item, v, 0, false)));
            int source = -1, unused = 0;
            // The source is read back from the driver after the borderless write, so the rule
            // applies to the source now in force and not to the slot.
            PIC_TRY(ReadItemValue(PIC_ITEM_SOURCE, &source, &unused));
            return ApplySourceRule(source);
        }
        case PIC_ITEM_QUALITY:
        case PIC_ITEM_BORDERLESSLEVEL:
            // Slots of these two items hold a position in the list, not the driver's value, so
            // position 2 is translated to the value found there. With valueGiven set, v is already
            // the driver's value.
            if (!valueGiven) PIC_TRY(ValueAtPosition(item, v, &code));
            break;
        case PIC_ITEM_COLORMANAGEMENTEX:
            // Undoes the substitution used in the slots: with m_substitute4To8 set, 8 is written
            // as 4. ReconcileItem and VerifyItem make the same allowance when they compare with
            // the default.
            if (v == 8 && m_substitute4To8) code = 4;
            if (v == 9 && m_substitute6To9) code = 6;
            break;
        case PIC_ITEM_POSTEROPTIONS: return WrapperCode(m_wrapper->SetItemValue(item, v, extra, true));
        case PIC_ITEM_ADVANCEDMONOTYPE: return WrapperCode(m_wrapper->SetItemValue(item, v, 2, true));
        default: break;
    }
    return WrapperCode(m_wrapper->SetItemValue(item, code, 0, false));
}

// Sets PIC_ITEM_OPTIONBIT256 to 1 for a roll source that has neither of the two entry flags,
// unless it already reads 1. Other sources leave the option as it is, and the rule is off while
// m_item27Set is nonzero.
int PicInstance::ApplySourceRule(int value) {
    if (m_item27Set || value == -1) return kPicOk;
    if (m_wrapper == nullptr || m_wrapper->Settings() == nullptr) return kPicReadFailed;
    int flags = 0;
    PIC_TRY(SourceFlags(value, &flags));
    if (!(flags & kPicSourceRoll) || (flags & (kPicSourceEntryCut | kPicSourceEntrySheet))) return kPicOk;
    int option = -1, extra = 0;
    PIC_TRY(ReadItemValue(PIC_ITEM_OPTIONBIT256, &option, &extra));
    if (option == 1) return kPicOk;
    return WrapperCode(m_wrapper->SetItemValue(PIC_ITEM_OPTIONBIT256, 1, 0, false));
}

// ------------------------------------------------------------ dependencies

int PicInstance::ApplyDependencies(const PicItemRecordW* request) {
    for (int item : kApplyOrder) {
        if (Skipped(item) || !Present(item)) continue;
        const PicItemValueW* asked = request != nullptr ? RecordSlot(const_cast<PicItemRecordW&>(*request), item) : nullptr;
        if (item >= 22 || !HasMap(item)) {
            PIC_TRY(ReconcileItem(item, false, asked));
            continue;
        }
        ScopedValue<int> form(m_formSelector, m_callbackCall || m_presetCall ? 1 : 0);
        int result = ReconcileItem(item, false, asked);
        if (result == kPicOk) {
            m_formSelector ^= 1;
            result = ReconcileItem(item, true, asked);
        }
        PIC_TRY(result);
    }
    return kPicOk;
}

// Compares a slot with the driver's reading d. With reconcile true the slot follows the driver and
// nothing is written. With it false, a slot value that is still allowed is generally kept, an
// invalid one gets a fallback, and the driver is written if it differs. A slot fixed by the
// current request is not altered, but may be written again.
int PicInstance::ReconcileItem(int item, bool reconcile, const PicItemValueW* request) {
    PicItemValueW* slot = Slot(item);
    if (slot == nullptr) return kPicOk;
    const int oldValue = slot->value;
    const WORD oldExtra = slot->extra;
    PIC_TRY(RefreshAllowed(item));
    PicValueList allowed;
    PIC_TRY(EnumerateAllowed(item, true, allowed));
    const ListRef list = List(item);
    const WORD supported = list ? list.header->extra : 0;
    const bool isPair = item == PIC_ITEM_COLORMANAGEMENT || item == PIC_ITEM_COLORMANAGEMENTEX;
    auto defaultMatches = [&](int d) {
        int g = -1;
        if (ReadItemDefault(item, &g) != kPicOk || g == -1) return false;
        // With m_substitute4To8 set, a reading of 8 counts as equal to a default of 4, and
        // likewise 9 to 6. An unreadable default matches nothing.
        return g == d || (d == 8 && m_substitute4To8 && g == 4) || (d == 9 && m_substitute6To9 && g == 6);
    };
    int d = -1, g = 0;
    int length = 0, width = 0;
    bool maskOnly = false;
    if (!allowed.empty()) {
        PIC_TRY(ReadItemValueIndexed(item, &d, &g));
        if (item == PIC_ITEM_PAPER) {
            if (request != nullptr) {
                length = request->length;
                width = request->width;
            } else {
                bool roll = false;
                int source = m_record.slots[0].value;
                if (source != -1) PIC_TRY(IsRollSource(source, &roll));
                // A roll length is written as a user paper size, so reading the custom paper here
                // does not mean that the paper slot is out of date. The slot is left alone.
                if (d == kCustomPaperId && roll && m_record.slots[kRollSlot].value != 0) return kPicOk;
                if (d != -1) PIC_TRY(PaperSize(d, &length, &width));
            }
        }
        // For these two items, 1 stands for the driver's default. A slot holding 1 is in step as
        // long as the reading equals that default, although the numbers differ.
        if (isPair && oldValue == 1 && defaultMatches(d)) return kPicOk;
        const bool ok = item == PIC_ITEM_PAPER ? IsPaperSizeAllowed(d, length, width) : IsValueAllowed(item, d, false);
        if (!ok) {
            d = -1;
            g = 0;
        }
        // Equal values mean there is nothing to do, apart from items that carry more: a user-sized
        // paper must match in length and width, poster options in their mask, and the mono type
        // must read back the 2 that WriteItemValue sends with it.
        if (oldValue != -1 && oldValue == d) {
            if (item == PIC_ITEM_PAPER) {
                int flags = 0;
                if (d != -1) PIC_TRY(WrapperCode(m_wrapper->GetPaperFlags(d, &flags)));
                if (!(flags & kPicPaperUserSize) || (length == slot->length && width == slot->width)) return kPicOk;
            } else if (item == PIC_ITEM_POSTEROPTIONS) {
                if (g == oldExtra) return kPicOk;
                maskOnly = true;
            } else if (item == PIC_ITEM_ADVANCEDMONOTYPE) {
                if (g == 2) return kPicOk;
            } else {
                return kPicOk;
            }
        }
    } else {
        // With nothing selectable, an empty slot is already right. Poster options with a leftover
        // mask go on, so that the mask can be reset.
        if (oldValue == -1) {
            if (item != PIC_ITEM_POSTEROPTIONS || oldExtra == 0) return kPicOk;
            maskOnly = true;
        }
        d = -1;
    }
    if (slot->set == 0) {
        if (reconcile) {
            if (isPair && (oldValue == 1 || oldValue != d) && d != -1 && defaultMatches(d)) d = 1;
            slot->value = d;
            if (item == PIC_ITEM_POSTEROPTIONS) slot->extra = supported;
        } else if (maskOnly) {
            slot->extra = supported;
        } else if (allowed.empty()) {
            slot->value = -1;
            if (item == PIC_ITEM_POSTEROPTIONS) slot->extra = supported;
        } else {
            const int f = oldValue;
            const PicItemValueW* current = SlotIn(item, HasMap(item));
            // An empty slot in form 0 stays empty, and gets no fallback, while the slot returned
            // by SlotIn holds a value.
            const bool keep = m_formSelector == 0 && f == -1 && current != nullptr && current->value != -1;
            if (item == PIC_ITEM_SOURCE || item == PIC_ITEM_BORDERLESS) {
                // These two follow the driver even if the old value would still be allowed.
                slot->value = d;
            } else if (item == PIC_ITEM_PAPER) {
                if (!keep && !IsPaperSizeAllowed(f, slot->length, slot->width)) {
                    int first = allowed[0], flags = 0;
                    PIC_TRY(WrapperCode(m_wrapper->GetPaperFlags(first, &flags)));
                    // A user-sized paper is no usable fallback without dimensions from a caller,
                    // so the second entry is taken, or -1 if the list has only one.
                    if (flags & kPicPaperUserSize) first = allowed.size() > 1 ? allowed[1] : -1;
                    slot->value = first;
                    if (F(kPicFeaturePaperEx) && first != -1) PIC_TRY(PaperSize(first, &slot->length, &slot->width));
                }
            } else if (!keep && !IsValueAllowed(item, f, false)) {
                if (item == PIC_ITEM_AUTOCUT || item >= 22) {
                    slot->value = d;
                } else if (item == PIC_ITEM_QUALITY) {
                    // A match count that names no position would fail the
                    // whole request: the first selectable one is taken then.
                    const int count = m_allowed.qualityMatchCount;
                    // A match count of 3 selects position 3 if that is allowed; a count of 0 gives
                    // the first allowed entry.
                    slot->value = count >= 1 && IsValueAllowed(item, count, false) ? count : allowed[0];
                } else if (item == PIC_ITEM_BORDERLESSLEVEL) {
                    int def = -1, position = -1;
                    PIC_TRY(ReadItemDefault(item, &def));
                    // The default is a driver value while the slot holds a position, so it is
                    // converted before being checked and stored.
                    if (def != -1 && PositionOf(item, def, &position) == kPicOk && IsValueAllowed(item, position, false))
                        slot->value = position;
                    else
                        slot->value = allowed[0];
                } else {
                    slot->value = allowed[0];
                }
            }
            if (item == PIC_ITEM_POSTEROPTIONS) slot->extra = supported;
        }
    }
    // A changed value is no longer the one the caller asked to hold, so the hold is dropped and
    // state 1 reports the change.
    if (slot->value != oldValue || slot->extra != oldExtra) {
        slot->state = 1;
        slot->hold = 0;
    }
    if (item == PIC_ITEM_SOURCE) {
        int flags = 0;
        if (slot->value != -1 && SourceFlags(slot->value, &flags) == kPicOk)
            slot->sourceFlags = static_cast<DWORD>(flags) & 0xF;
    }
    if (reconcile && item == PIC_ITEM_PAPER && F(kPicFeaturePaperEx) && slot->value != -1)
        PIC_TRY(PaperSize(slot->value, &slot->length, &slot->width));
    if (item == PIC_ITEM_RESERVED26) slot->width = 0;
    if (reconcile) return kPicOk;
    int now = -1, nowExtra = 0;
    // Read afresh because d may have been reset to -1 above. Writing only on a difference avoids
    // needless writes, which could themselves move other items.
    PIC_TRY(ReadItemValueIndexed(item, &now, &nowExtra));
    if (slot->value != -1 && (now != slot->value || (item == PIC_ITEM_POSTEROPTIONS && nowExtra != slot->extra)))
        PIC_TRY(WriteItemValue(item, slot->value, slot->extra));
    // The mono type stayed at 1 through the pass, so the settings kept by SaveMonoSnapshot are put
    // back, under the same colour conditions as when they were saved.
    if (item == PIC_ITEM_ADVANCEDMONOTYPE && oldValue == 1 && slot->value == 1) {
        PicItemValueW* color = Slot(PIC_ITEM_COLOR);
        if (color != nullptr && color->value == 4) {
            int read = -1, extra = 0;
            if (!m_wrapper->Settings()->TestModelCapabilities(cfgflags::model_capabilities::kColorAdjustPresets) ||
                ReadItemValue(PIC_ITEM_COLOR, &read, &extra) != kPicOk || read != 4)
                return kPicReadFailed;
            return WrapperCode(m_wrapper->ApplyAdvancedMonoSnapshot(&m_item22Record));
        }
    }
    return kPicOk;
}

// Reads the item back and compares it with the request. Quality and PIC_ITEM_BIDIRECTIONAL are
// accepted without a reading. A request of 1 for the two colour management items is compared with
// the default, since the driver never returns the 1 itself from this write path.
bool PicInstance::VerifyItem(int item, const PicItemValueW& req) {
    if (item == PIC_ITEM_QUALITY || item == PIC_ITEM_BIDIRECTIONAL) return true;
    int value = -1, extra = 0;
    if (ReadItemValueIndexed(item, &value, &extra) != kPicOk) return false;
    if ((item == PIC_ITEM_COLORMANAGEMENT || item == PIC_ITEM_COLORMANAGEMENTEX) && req.value == 1) {
        int g = -1;
        if (ReadItemDefault(item, &g) != kPicOk) return false;
        int read = value;
        if (read == 8 && m_substitute4To8) read = 4;
        if (read == 9 && m_substitute6To9) read = 6;
        return g == read;
    }
    // With a roll height in force the driver may report the custom paper instead of the one
    // requested, and that counts as a match.
    if (item == PIC_ITEM_PAPER && value == kCustomPaperId && m_record.slots[kRollSlot].value != 0) return true;
    if (item == PIC_ITEM_ROLLPAPERHEIGHT && F(kPicFeaturePaperEx) && req.value == 0) return true;
    if (value != req.value) return false;
    return item != PIC_ITEM_POSTEROPTIONS || extra == req.extra;
}

// Writes held record values again without a Rollback, so values already written stay if a later
// one fails. With direct false, each value is checked first and failures show only as state 2.
// With direct true, values are written unchecked and the result is that of the last write.
int PicInstance::ReapplyHeldValues(bool direct) {
    return PicGuarded([&]() -> int {
        int last = kPicOk;
        std::vector<int> written;
        for (int item : kApplyOrder) {
            if (item >= 22 || Skipped(item) || UsesMap(item)) continue;
            PicItemValueW* slot = RecordSlot(m_record, item);
            if (slot == nullptr || !slot->hold) continue;
            if (direct) {
                last = WriteItemValue(item, slot->value, slot->extra);
            } else {
                const bool allowed = item == PIC_ITEM_PAPER ? IsPaperSizeAllowed(slot->value, slot->length, slot->width)
                                                            : IsValueAllowed(item, slot->value, false);
                if (!allowed || WriteItemValue(item, slot->value, slot->extra) != kPicOk) {
                    slot->state = 2;
                    continue;
                }
            }
            written.push_back(item);
        }
        // A second pass, because a later write may have displaced a value written earlier.
        for (int item : written) {
            PicItemValueW* slot = RecordSlot(m_record, item);
            if (slot->value != -1 && !VerifyItem(item, *slot)) slot->state = 2;
        }
        return direct ? last : kPicOk;
    });
}

// ------------------------------------------------------------ single items

int PicInstance::SetItem(int item, const PicItemValueW& request) {
    if (Skipped(item) || !HasMap(item)) return kPicNotAllowed;
    return PicGuarded([&]() -> int {
        // Set before ApplySourceRule runs, so the rule is already off for this call.
        if (item == PIC_ITEM_OPTIONBIT64) m_item27Set = 1;
        Rollback rollback(*this);
        PIC_TRY(rollback.Take(true));
        int result = kPicOk;
        {
            // Makes the call work on the map form. The scope ends before the Rollback is
            // destroyed, so a restore runs with the caller's flag back in place.
            ScopedValue<int> callback(m_callbackCall, 1);
            result = ApplySourceRule(m_record.slots[0].value);
            m_values[item].set = 0;
            if (result == kPicOk) result = ApplyItem(item, request);
            if (result == kPicOk && request.value != -1 && !VerifyItem(item, request)) result = kPicNotAllowed;
        }
        if (result == kPicOk) rollback.Commit();
        m_values[item].set = 0;
        return result;
    });
}

// Writes one value in the form chosen by selector and skips the reconciliation of other items;
// only their allowed values are refreshed. Value -1 succeeds without a change.
int PicInstance::SetItemDirect(int item, const PicItemValueW& request, int selector) {
    if (m_wrapper == nullptr) return kPicNoSettings;
    if (request.value == -1) return kPicOk;
    return PicGuarded([&]() -> int {
        Rollback rollback(*this);
        int result = kPicOk;
        {
            ScopedValue<int> form(m_formSelector, selector);
            const ListRef list = List(item);
            const bool allowed = item == PIC_ITEM_PAPER
                                     ? IsPaperSizeAllowed(request.value, request.length, request.width)
                                     : IsValueAllowed(item, request.value, false);
            const WORD supported = list ? list.header->extra : 0;
            // Refused before the snapshot is taken, so the Rollback has nothing to restore and the
            // driver is not touched.
            if (!allowed ||
                (item == PIC_ITEM_POSTEROPTIONS && (request.extra == 0 || (request.extra & ~supported) != 0)))
                return kPicNotAllowed;
            result = rollback.Take(true);
            if (result == kPicOk) result = StoreItemValue(item, request);
            if (result == kPicOk) {
                Slot(item)->hold = 0;
                const int write = item == PIC_ITEM_PAPER
                                      ? WritePaperSize(request.value, request.length, request.width, 0)
                                      : WriteItemValue(item, request.value, request.extra);
                if (write != kPicOk) result = kPicReadFailed;
            }
        }
        for (int i = 1; result == kPicOk && i <= 27; ++i)
            if (Present(i)) result = RefreshAllowed(i);
        if (result == kPicOk) rollback.Commit();
        return result;
    });
}
