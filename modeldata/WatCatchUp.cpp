// The watermark file caught up with another writer: the changes this copy
// made since the file was last read or written here are made again on the
// file as it is now. Built-in marks are known by their place, the user's
// by their names.
#include <cstring>
#include <cwchar>

#include "Wat.h"
#include "VXFile.h"
#include "base/GlobalBlock.h"

namespace rec = wat_record;
namespace hdr = wat_header;

namespace {

struct Marks {
    const BYTE* records;
    int presets;
    int marks;
};

const BYTE* MarkAt(const BYTE* records, int index) { return records + static_cast<size_t>(index) * kWatRecordSize; }

// A record's place in the table is no change of its own.
bool SameMark(const BYTE* a, const BYTE* b) {
    return std::memcmp(a + sizeof(WORD), b + sizeof(WORD), kWatRecordSize - sizeof(WORD)) == 0;
}

bool SameName(const BYTE* a, const BYTE* b) {
    return std::wcsncmp(reinterpret_cast<const wchar_t*>(a + rec::kName), reinterpret_cast<const wchar_t*>(b + rec::kName),
                        rec::kNameChars) == 0;
}

const BYTE* FindUserMark(Marks in, const BYTE* like) {
    for (int i = in.presets; i < in.marks; ++i)
        if (SameName(MarkAt(in.records, i), like)) return MarkAt(in.records, i);
    return nullptr;
}

}  // namespace

void CWat::RememberFile(const SharedFileStamp& stamp) {
    m_stamp = stamp;
    m_nBasePresets = m_nPresetCount;
    m_nBaseMarks = m_nMarkCount;
    if (m_pBase == nullptr || m_nBaseRecords < m_nTableRecords) {
        FreeLockedBlock(m_pBase);
        m_nBaseRecords = 0;
        m_pBase = m_nTableRecords != 0 ? static_cast<BYTE*>(AllocLockedBlock(m_nTableRecords * kWatRecordSize)) : nullptr;
        if (m_pBase == nullptr) {
            // Without a base every mark counts as this copy's own.
            m_nBasePresets = m_nBaseMarks = 0;
            return;
        }
        m_nBaseRecords = m_nTableRecords;
    }
    if (m_nMarkCount > 0) std::memcpy(m_pBase, m_pTable, static_cast<size_t>(m_nMarkCount) * kWatRecordSize);
}

int CWat::CatchUp() {
    const SharedFileStamp now = StampOfFile(m_szWatFilePath);
    if (!now.present || SameStamp(now, m_stamp)) return 1;
    CVXFile file(m_szWatFilePath);
    if (!file.Open(0)) return 0;
    const SharedFileStamp read = StampOfHandle(file.GetHandle());
    BYTE header[kWatHeaderSize] = {};
    if (file.Read(header, kWatHeaderSize) != static_cast<int>(kWatHeaderSize) ||
        ReadAt<DWORD>(header, hdr::kVersion) != kWatFileVersion)
        return 0;
    int presets = 0, users = 0, capacity = 0;
    // Counts that do not fit the file are refused, as a load refuses them.
    if (!WatHeaderCountsFit(header, read.size, presets, users, capacity)) return 0;
    const unsigned long long records = 0ULL + presets + users, room = 0ULL + presets + capacity;
    if (room * kWatRecordSize > 0x7FFFFFFFULL) return 0;
    ScopedLockedBlock theirs(static_cast<SIZE_T>(room * kWatRecordSize) + 1);
    BYTE* merged = static_cast<BYTE*>(AllocLockedBlock(static_cast<SIZE_T>(room * kWatRecordSize) + 1));
    BYTE* base = static_cast<BYTE*>(AllocLockedBlock(static_cast<SIZE_T>(room * kWatRecordSize) + 1));
    auto fail = [&] {
        FreeLockedBlock(merged);
        FreeLockedBlock(base);
        return 0;
    };
    const DWORD bytes = static_cast<DWORD>(records * kWatRecordSize);
    if (theirs.get() == nullptr || merged == nullptr || base == nullptr ||
        (bytes != 0 && file.Read(theirs.get(), bytes) != static_cast<int>(bytes)))
        return fail();
    file.Close();

    const Marks before{m_pBase, m_nBasePresets, m_nBaseMarks};
    const Marks ours{m_pTable, m_nPresetCount, m_nMarkCount};
    const Marks other{theirs.get(), presets, static_cast<int>(records)};
    std::memcpy(merged, theirs.get(), bytes);
    // Built-in marks changed here (their placement) keep the change.
    for (int i = 0; i < presets && i < before.presets && i < ours.presets; ++i)
        if (!SameMark(MarkAt(before.records, i), MarkAt(ours.records, i)))
            std::memcpy(merged + static_cast<size_t>(i) * kWatRecordSize, MarkAt(ours.records, i), kWatRecordSize);
    int n = presets;
    auto put = [&](const BYTE* record) {
        if (n - presets >= capacity) return false;
        std::memcpy(merged + static_cast<size_t>(n) * kWatRecordSize, record, kWatRecordSize);
        WriteAt<WORD>(merged + static_cast<size_t>(n) * kWatRecordSize, rec::kIndex, static_cast<WORD>(n));
        ++n;
        return true;
    };
    for (int i = presets; i < other.marks; ++i) {
        const BYTE* record = MarkAt(other.records, i);
        const BYTE* was = FindUserMark(before, record);
        const BYTE* own = FindUserMark(ours, record);
        if (was != nullptr && own == nullptr) continue;
        if (!put(was != nullptr && !SameMark(was, own) ? own : record)) return fail();
    }
    // Marks added here, or changed here and deleted there.
    for (int i = ours.presets; i < ours.marks; ++i) {
        const BYTE* record = MarkAt(ours.records, i);
        const BYTE* was = FindUserMark(before, record);
        if (was != nullptr && (FindUserMark(other, record) != nullptr || SameMark(was, record))) continue;
        if (!put(record)) return fail();
    }

    std::memcpy(base, theirs.get(), bytes);
    FreeLockedBlock(m_pTable);
    FreeLockedBlock(m_pBase);
    m_pTable = merged;
    m_nTableRecords = room;
    m_pBase = base;
    m_nBaseRecords = room;
    std::memcpy(m_pHeader, header, kWatHeaderSize);
    WriteAt<int>(m_pHeader, hdr::kUsers, n - presets);
    m_nPresetCount = presets;
    m_nUserCount = n - presets;
    m_nMarkCount = n;
    m_nUserCapacity = capacity;
    m_nBasePresets = presets;
    m_nBaseMarks = static_cast<int>(records);
    m_stamp = read;
    return 1;
}
