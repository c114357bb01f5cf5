// The user custom file caught up with another writer: the changes this copy
// made since the file was last read or written here are made again on the
// file as it is now. User settings and user papers are known by their ids,
// profile names by their long names.
#include <cstring>

#include "SharedTableMerge.h"
#include "Ucf.h"
#include "VXFile.h"
#include "base/GlobalBlock.h"

namespace fields = ucf_fields;

namespace {

// How the records of one table are known and freed.
struct TableRule {
    DWORD size;
    DWORD (*idOf)(const BYTE* record);
    void (*setId)(BYTE* record, DWORD id);
    void (*markFree)(BYTE* record);
    bool newestFirst;  // records added here go before the others, else after
};

DWORD SettingIdOf(const BYTE* record) { return ReadAt<DWORD>(record, fields::SettingId::offset); }
void SetSettingId(BYTE* record, DWORD id) { WriteAt<DWORD>(record, fields::SettingId::offset, id); }
void FreeSetting(BYTE* record) { WriteAt<WORD>(record, fields::UserSettingState::offset, kRecordFree); }

DWORD PaperIdOf(const BYTE* record) { return static_cast<WORD>(ReadAt<short>(record, fields::UserPaperId::offset)); }
void SetPaperId(BYTE* record, DWORD id) { WriteAt<short>(record, fields::UserPaperId::offset, static_cast<short>(id)); }
void FreePaper(BYTE* record) {
    WriteAt<short>(record, fields::UserPaperState::offset, kRecordFree);
    WriteAt<short>(record, fields::UserPaperPosition::offset, static_cast<short>(0xFFFF));
    std::memset(record + fields::UserPaperName::offset, 0, fields::UserPaperName::size);
}

constexpr TableRule kSettingRule{kUserSettingSize, SettingIdOf, SetSettingId, FreeSetting, true};
constexpr TableRule kPaperRule{kUserPaperSize, PaperIdOf, SetPaperId, FreePaper, false};

using shared_table::Records;

// Theirs with our changes since base (SharedTableMerge.h); an added record
// gets an id of its own. The result goes to out (capacity records), free
// records after the used ones; false when it does not fit.
bool MergeTable(const TableRule& rule, Records base, Records ours, Records theirs, int capacity, BYTE* out,
                int& outUsed) {
    if (capacity <= 0) {
        outUsed = 0;
        return true;
    }
    ScopedLockedBlock added(static_cast<SIZE_T>(capacity));
    if (added.get() == nullptr) return false;
    std::memcpy(out, theirs.first, static_cast<size_t>(capacity) * rule.size);
    int n = 0;
    auto put = [&](const BYTE* record, bool own) {
        if (n >= capacity) return false;
        std::memcpy(out + static_cast<size_t>(n) * rule.size, record, rule.size);
        added.get()[n++] = own ? 1 : 0;
        return true;
    };
    auto sameId = [&](const BYTE* a, const BYTE* b) { return rule.idOf(a) == rule.idOf(b); };
    auto sameRecord = [&](const BYTE* a, const BYTE* b) { return std::memcmp(a, b, rule.size) == 0; };
    if (!shared_table::Merge(rule.size, base, ours, theirs, rule.newestFirst, sameId, sameRecord, put)) return false;

    // An added record whose id the other writer gave too takes the next
    // free one, as a record added here does.
    auto taken = [&](DWORD id, int except) {
        for (int j = 0; j < n; ++j)
            if (j != except && rule.idOf(out + static_cast<size_t>(j) * rule.size) == id) return true;
        return false;
    };
    for (int i = 0; i < n; ++i) {
        BYTE* record = out + static_cast<size_t>(i) * rule.size;
        if (!added.get()[i] || !taken(rule.idOf(record), i)) continue;
        DWORD id = kFirstUserId + static_cast<DWORD>(n);
        while (taken(id, i)) ++id;
        rule.setId(record, id);
    }
    for (int i = n; i < theirs.count; ++i) rule.markFree(out + static_cast<size_t>(i) * rule.size);
    outUsed = n;
    return true;
}

}  // namespace

void CUcf::RememberFile(const SharedFileStamp& stamp) {
    if (m_pBaseSettings && m_pSettings)
        std::memcpy(m_pBaseSettings, m_pSettings, static_cast<size_t>(m_nSettingCapacity) * kUserSettingSize);
    if (m_pBasePapers && m_pPapers)
        std::memcpy(m_pBasePapers, m_pPapers, static_cast<size_t>(m_nPaperCapacity) * kUserPaperSize);
    m_wBaseSettingCount = m_wSettingCount;
    m_wBasePaperCount = m_wPaperCount;
    m_nBaseProfileCount = m_nProfileCount;
    m_stamp = stamp;
}

void CUcf::GoBackToFile() {
    if (m_pBaseSettings && m_pSettings)
        std::memcpy(m_pSettings, m_pBaseSettings, static_cast<size_t>(m_nSettingCapacity) * kUserSettingSize);
    if (m_pBasePapers && m_pPapers)
        std::memcpy(m_pPapers, m_pBasePapers, static_cast<size_t>(m_nPaperCapacity) * kUserPaperSize);
    m_wSettingCount = m_wBaseSettingCount;
    m_wPaperCount = m_wBasePaperCount;
}

int CUcf::CatchUp() {
    const SharedFileStamp now = StampOfFile(m_szPath);
    // A file gone since is made again from this copy.
    if (!now.present || SameStamp(now, m_stamp)) return 1;
    CVXFile file(m_szPath);
    // A link or second name found under the name is missing: this copy
    // makes the file again.
    if (!file.OpenSharedForReading(FILE_SHARE_READ)) return file.WasRefused() ? 1 : 0;
    const SharedFileStamp read = StampOfHandle(file.GetHandle());
    BYTE header[kUcfHeaderSize] = {};
    if (file.Read(header, kUcfHeaderSize) != static_cast<int>(kUcfHeaderSize) ||
        ReadAt<WORD>(header, 0) != kUcfFileVersion)
        return 0;
    const DWORD settingBytes = static_cast<DWORD>(m_nSettingCapacity) * kUserSettingSize;
    const DWORD paperBytes = static_cast<DWORD>(m_nPaperCapacity) * kUserPaperSize;
    ScopedLockedBlock settings(settingBytes + 1), papers(paperBytes + 1);
    ScopedLockedBlock mergedSettings(settingBytes + 1), mergedPapers(paperBytes + 1);
    if (!settings.get() || !papers.get() || !mergedSettings.get() || !mergedPapers.get()) return 0;
    DWORD profiles = 0;
    if (!ReadFileTables(file, read.size, settings.get(), papers.get(), profiles)) return 0;
    ScopedLockedBlock names(static_cast<SIZE_T>(profiles) * kProfileNameSize + 1);
    if (names.get() == nullptr) return 0;
    if (profiles != 0 && file.Read(names.get(), profiles * kProfileNameSize) !=
                             static_cast<int>(profiles * kProfileNameSize))
        return 0;
    file.Close();

    const int theirSettings =
        UsedRecords(settings.get(), m_nSettingCapacity, kUserSettingSize, fields::UserSettingState::offset);
    const int theirPapers = UsedRecords(papers.get(), m_nPaperCapacity, kUserPaperSize, fields::UserPaperState::offset);
    int settingCount = 0, paperCount = 0;
    if (!MergeTable(kSettingRule, {m_pBaseSettings, m_wBaseSettingCount}, {m_pSettings, m_wSettingCount},
                    {settings.get(), theirSettings}, m_nSettingCapacity, mergedSettings.get(), settingCount) ||
        !MergeTable(kPaperRule, {m_pBasePapers, m_wBasePaperCount}, {m_pPapers, m_wPaperCount},
                    {papers.get(), theirPapers}, m_nPaperCapacity, mergedPapers.get(), paperCount) ||
        !MergeProfileNames(names.get(), static_cast<int>(profiles)))
        return 0;

    if (settingBytes != 0) {
        std::memcpy(m_pSettings, mergedSettings.get(), settingBytes);
        std::memcpy(m_pBaseSettings, settings.get(), settingBytes);
    }
    if (paperBytes != 0) {
        std::memcpy(m_pPapers, mergedPapers.get(), paperBytes);
        std::memcpy(m_pBasePapers, papers.get(), paperBytes);
    }
    m_wSettingCount = static_cast<WORD>(settingCount);
    m_wPaperCount = static_cast<WORD>(paperCount);
    m_wBaseSettingCount = static_cast<WORD>(theirSettings);
    m_wBasePaperCount = static_cast<WORD>(theirPapers);
    m_stamp = read;
    return 1;
}
