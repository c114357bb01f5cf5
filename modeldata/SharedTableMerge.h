// A table of fixed-size records of a shared data file (SharedDataFile.h)
// caught up with another writer: the file's table with the changes this
// copy made since the base, the table as it was last read or written here.
// Records are known across the three by a key of their own (an id, a name).
#pragma once
#include <windows.h>

namespace shared_table {

// count records, one after the other.
struct Records {
    const BYTE* first;
    int count;
};

template <class SameKey>
const BYTE* FindKey(DWORD size, Records in, const BYTE* like, SameKey sameKey) {
    for (int i = 0; i < in.count; ++i) {
        const BYTE* record = in.first + static_cast<size_t>(i) * size;
        if (sameKey(record, like)) return record;
    }
    return nullptr;
}

// Theirs with our changes since base: deleted here is gone; changed here is
// ours; added here, or changed here and deleted there, is added (before
// theirs when addedFirst, else after). put(record, added) takes each record
// of the result in order; false when it refuses one.
template <class SameKey, class SameRecord, class Put>
bool Merge(DWORD size, Records base, Records ours, Records theirs, bool addedFirst, SameKey sameKey,
           SameRecord sameRecord, Put put) {
    auto putAdded = [&] {
        for (int i = 0; i < ours.count; ++i) {
            const BYTE* record = ours.first + static_cast<size_t>(i) * size;
            const BYTE* before = FindKey(size, base, record, sameKey);
            const bool added = before == nullptr ||
                               (FindKey(size, theirs, record, sameKey) == nullptr && !sameRecord(before, record));
            if (added && !put(record, true)) return false;
        }
        return true;
    };
    if (addedFirst && !putAdded()) return false;
    for (int i = 0; i < theirs.count; ++i) {
        const BYTE* record = theirs.first + static_cast<size_t>(i) * size;
        const BYTE* before = FindKey(size, base, record, sameKey);
        const BYTE* own = FindKey(size, ours, record, sameKey);
        if (before != nullptr && own == nullptr) continue;
        const bool mine = before != nullptr && !sameRecord(before, own);
        if (!put(mine ? own : record, false)) return false;
    }
    return addedFirst || putAdded();
}

}  // namespace shared_table
