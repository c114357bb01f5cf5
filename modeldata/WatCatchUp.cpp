// The watermark file caught up with another writer: the changes this copy
// made since the file was last read or written here are made again on the
// file as it is now. Built-in marks are known by their place, the user's
// by their names.
#include <cstring>
#include <cwchar>

#include "SharedTableMerge.h"
#include "Wat.h"
#include "VXFile.h"
#include "base/GlobalBlock.h"

namespace rec = wat_record;
namespace hdr = wat_header;

namespace {

const BYTE* MarkAt(const BYTE* records, int index) { return records + static_cast<size_t>(index) * kWatRecordSize; }

// A record's place in the table is no change of its own.
bool SameMark(const BYTE* a, const BYTE* b) {
    return std::memcmp(a + sizeof(WORD), b + sizeof(WORD), kWatRecordSize - sizeof(WORD)) == 0;
}

bool SameName(const BYTE* a, const BYTE* b) {
    return std::wcsncmp(reinterpret_cast<const wchar_t*>(a + rec::kName), reinterpret_cast<const wchar_t*>(b + rec::kName),
                        rec::kNameChars) == 0;
}

// The user's marks of a table, which follow its presets.
shared_table::Records UserMarks(const BYTE* records, int presets, int marks) {
    return {MarkAt(records, presets), marks - presets};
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

void CWat::GoBackToFile() {
    // Without a base the file is read again.
    if (m_pHeader == nullptr || m_pBase == nullptr || m_nBaseMarks < m_nBasePresets ||
        static_cast<unsigned long long>(m_nBaseMarks) > m_nTableRecords) {
        LoadFile();
        return;
    }
    if (m_nBaseMarks > 0) std::memcpy(m_pTable, m_pBase, static_cast<size_t>(m_nBaseMarks) * kWatRecordSize);
    m_nPresetCount = m_nBasePresets;
    m_nMarkCount = m_nBaseMarks;
    m_nUserCount = m_nBaseMarks - m_nBasePresets;
    WriteAt<int>(m_pHeader, hdr::kUsers, m_nUserCount);
}

int CWat::CatchUp() {
    const SharedFileStamp now = StampOfFile(m_szWatFilePath);
    if (!now.present || SameStamp(now, m_stamp)) return 1;
    CVXFile file(m_szWatFilePath);
    // A link or second name found under the name is missing: this copy
    // makes the file again.
    if (!file.OpenSharedForReading(FILE_SHARE_READ | FILE_SHARE_WRITE)) return file.WasRefused() ? 1 : 0;
    const SharedFileStamp read = StampOfHandle(file.GetHandle());
    BYTE header[kWatHeaderSize] = {};
    if (file.Read(header, kWatHeaderSize) != static_cast<int>(kWatHeaderSize) ||
        ReadAt<DWORD>(header, hdr::kVersion) != kWatFileVersion)
        return 0;
    int presets = 0, users = 0, capacity = 0, modelCapacity = 0;
    GetModelUnknown62(&modelCapacity);
    // Only the whole marks count, as a load reads them; presets that are
    // not whole leave nothing to catch up with.
    if (!WatHeaderCountsFit(header, read.size, presets, users, capacity, modelCapacity)) return 0;
    const unsigned long long records = 0ULL + presets + users, room = 0ULL + presets + capacity;
    if (room * kWatRecordSize > 0x7FFFFFFFULL) return 0;
    ScopedLockedBlock theirs(static_cast<SIZE_T>(room * kWatRecordSize) + 1);
    ScopedLockedBlock merged(static_cast<SIZE_T>(room * kWatRecordSize) + 1);
    const DWORD bytes = static_cast<DWORD>(records * kWatRecordSize);
    if (theirs.get() == nullptr || merged.get() == nullptr ||
        (bytes != 0 && file.Read(theirs.get(), bytes) != static_cast<int>(bytes)))
        return 0;
    file.Close();

    std::memcpy(merged.get(), theirs.get(), bytes);
    // Built-in marks changed here (their placement) keep the change.
    for (int i = 0; i < presets && i < m_nBasePresets && i < m_nPresetCount; ++i)
        if (!SameMark(MarkAt(m_pBase, i), MarkAt(m_pTable, i)))
            std::memcpy(merged.get() + static_cast<size_t>(i) * kWatRecordSize, MarkAt(m_pTable, i), kWatRecordSize);
    int n = presets;
    auto put = [&](const BYTE* record, bool) {
        if (n - presets >= capacity) return false;
        BYTE* to = merged.get() + static_cast<size_t>(n) * kWatRecordSize;
        std::memcpy(to, record, kWatRecordSize);
        WriteAt<WORD>(to, rec::kIndex, static_cast<WORD>(n));
        ++n;
        return true;
    };
    if (!shared_table::Merge(kWatRecordSize, UserMarks(m_pBase, m_nBasePresets, m_nBaseMarks),
                             UserMarks(m_pTable, m_nPresetCount, m_nMarkCount),
                             UserMarks(theirs.get(), presets, static_cast<int>(records)), false, SameName, SameMark, put))
        return 0;

    FreeLockedBlock(m_pTable);
    FreeLockedBlock(m_pBase);
    m_pTable = merged.release();
    m_nTableRecords = room;
    // What was read is the new base.
    m_pBase = theirs.release();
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
