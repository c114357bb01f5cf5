/*
 * Keeps a file of user-made print settings and user paper sizes, plus a list of profile names, as
 * record tables in memory. Accessors load the file on first use and then work on fixed-size
 * records by index; in both tables the used records stand at the front and the count marks where
 * they end. Operations such as AddUserPaper and DeleteUserSetting run inside ChangeFile, which
 * takes the file lock, calls CatchUp, applies the change and writes the whole file again. The text
 * setters and KeepUserSetting change memory only, so Save has to follow them. A version of 0 means
 * that nothing is loaded.
 */
#include "Ucf.h"

#include <cstring>
#include <cwchar>
#include <tuple>

#include "base/FileUtils.h"
#include "base/GlobalBlock.h"
#include "SharedFileBounds.h"
#include "VXFile.h"
#include "base/StringHelpers.h"

namespace fields = ucf_fields;

namespace {

// Capacity of the name table, in names, until a file with more of them makes GrowProfileTable
// enlarge it.
constexpr int kProfileTableStart = 50;
// A source mask is a DWORD with two bits per source, so 16 sources fill its 32 bits and later ones
// have no place in it.
constexpr DWORD kSourceMaskSources = 16;
constexpr DWORD kKeepAllSourceBitsFlag = 8;
constexpr DWORD kInkOptionKeepsBorderless = 1;
constexpr DWORD kBorderlessSourceFlag = 0x400000;
constexpr DWORD kBorderlessMediaItemFlag = 0x20000;
constexpr DWORD kHiddenPrintModeFlag = 128;

// Points into the record itself. The text there may fill its field with no terminator, so reading
// goes through a bounded copy.
template <class F>
wchar_t* TextOf(BYTE* record) {
    return reinterpret_cast<wchar_t*>(record + F::offset);
}

// Field sizes are in bytes; a field of 64 bytes holds 32 characters, a terminator included if
// there is one.
template <class F>
constexpr size_t CharsOf() {
    return F::size / sizeof(wchar_t);
}

// A text field read into a terminated buffer of its own size: a name in a
// file need not end inside its field.
template <class F>
void FieldText(BYTE* record, wchar_t (&out)[CharsOf<F>() + 1]) {
    SafeCopyNW(out, CharsOf<F>() + 1, TextOf<F>(record), CharsOf<F>());
}

}  // namespace

// Nothing is read here. Version 0 makes the first accessor load the file, and the capacities are
// asked for only then.
CUcf::CUcf()
    : m_wVersion(0), m_wSettingCount(0), m_wPaperCount(0), m_nSettingCapacity(0), m_nPaperCapacity(0),
      m_pSettings(nullptr), m_pPapers(nullptr), m_nProfileCount(0), m_nProfileCapacity(kProfileTableStart),
      m_pProfiles(nullptr), m_pBaseSettings(nullptr), m_pBasePapers(nullptr), m_wBaseSettingCount(0),
      m_wBasePaperCount(0), m_nBaseProfileCount(0), m_bLoadWaitRanOut(false) {
    m_szPath[0] = 0;
}

CUcf::~CUcf() {
    // FreeTables leaves the profile names alone, so they are freed separately.
    FreeTables();
    FreeLockedBlock(m_pProfiles);
}

// Frees both tables and their base copies. The pointers are cleared because later code tests them
// against nullptr to see whether a table exists.
void CUcf::FreeTables() {
    for (BYTE** table : {&m_pSettings, &m_pPapers, &m_pBaseSettings, &m_pBasePapers}) {
        FreeLockedBlock(*table);
        *table = nullptr;
    }
}

// Makes the next EnsureLoaded read the file again. The counts go to 0 with the version, so no
// index is valid in the meantime; the tables themselves stay allocated.
void CUcf::ForgetLoad() {
    m_wVersion = 0;
    m_wSettingCount = m_wPaperCount = 0;
    m_wBaseSettingCount = m_wBasePaperCount = 0;
    m_nBaseProfileCount = 0;
    m_stamp = {};
}

// The index is not checked here; callers compare it with the count or the capacity first. The
// product is formed in size_t, not in int.
BYTE* CUcf::SettingAt(int index) const { return m_pSettings + static_cast<size_t>(index) * kUserSettingSize; }
BYTE* CUcf::PaperAt(int index) const { return m_pPapers + static_cast<size_t>(index) * kUserPaperSize; }

// ------------------------------------------------------------ loading

int CUcf::EnsureLoaded() { return m_wVersion != 0 ? 1 : LoadFile(); }

// A change uses the bounded wait even if an earlier load ran out of time, whereas LoadFile stops
// waiting after that.
int CUcf::EnsureLoadedToChange() { return m_wVersion != 0 ? 1 : LoadWaiting(LockWait::Bounded); }

// Every accessor loads a file that is not loaded: while another holder
// keeps the lock of a missing file, each would wait out the bound again.
int CUcf::LoadFile() { return LoadWaiting(m_bLoadWaitRanOut ? LockWait::None : LockWait::Load); }

// Sizes the tables from the model's item counts, fills them from the file, or makes a default file
// where there is none to read. Returns 1 when the tables can be used, and 0 with the version still
// 0 when a later call has to try again.
int CUcf::LoadWaiting(LockWait wait) {
    int settings = 0, papers = 0;
    GetItemCountD(&settings);
    GetItemCountE(&papers);
    m_nSettingCapacity = settings;
    m_nPaperCapacity = papers;
    // With room for neither table this is a success, yet the version stays 0 and no table exists.
    // That is why SetCount also tests the version and AddUserPaper the table pointer.
    if (settings == 0 && papers == 0) return 1;

    FreeTables();
    // Each table has its copy of the file as read, which this copy's own
    // changes are measured against.
    for (auto [table, base, count, size] : {std::tuple{&m_pSettings, &m_pBaseSettings, settings, kUserSettingSize},
                                            std::tuple{&m_pPapers, &m_pBasePapers, papers, kUserPaperSize}}) {
        if (count <= 0) continue;
        *table = static_cast<BYTE*>(AllocLockedBlock(static_cast<SIZE_T>(count) * size));
        *base = static_cast<BYTE*>(AllocLockedBlock(static_cast<SIZE_T>(count) * size));
        // Tables already allocated stay in their members, and the FreeTables of the next attempt
        // frees them.
        if (*table == nullptr || *base == nullptr) return 0;
    }
    // The fresh table holds no names yet, whatever an earlier load read.
    FreeLockedBlock(m_pProfiles);
    // The count goes to 0 before the allocation can fail, so it never promises names from the
    // table just freed.
    m_nProfileCount = 0;
    m_pProfiles = static_cast<BYTE*>(AllocLockedBlock(static_cast<SIZE_T>(m_nProfileCapacity) * kProfileNameSize));
    if (m_pProfiles == nullptr) return 0;

    wchar_t suffix[kVariantSuffixChars];
    // A printer with a variant suffix gets a path made with that suffix, others the plain path.
    const bool variants = GetPrinterVariantSuffix(suffix);
    if (!Flnx().GetUcfFilePath(m_szPath, MAX_PATH, variants ? suffix : nullptr)) return 0;

    // The file is read under its lock too: a reader holding it open would
    // keep a writer from replacing it. It is made only under the lock, so
    // that none made meanwhile is written over.
    const SharedFileLock lock(m_szPath, wait);
    // Remembered so that later reads through LoadFile do not wait again; a load that succeeds
    // clears it.
    if (lock.RanOut()) m_bLoadWaitRanOut = true;
    // Every user may change the folder: the file is read through one open
    // that follows no link, and a link or second name found is missing.
    CVXFile file(m_szPath);
    // Asked only of a file that did not open: the look-up costs an open.
    const bool opened = file.OpenSharedForReading(FILE_SHARE_READ);
    // Three outcomes are kept apart: a missing or refused file is replaced by a default one, one
    // that exists but did not open ends the load with 0, and an open one is read.
    const bool missing = !opened && !file.WasRefused() && FileIsMissing(m_szPath);
    if (missing || (!opened && file.WasRefused())) {
        if (!lock.Held()) return 0;
        // The version is set before the defaults are built, so that the load already counts as
        // done for whatever asks during CreateDefaultFile.
        m_wVersion = kUcfFileVersion;
        CreateDefaultFile();
    } else {
        // A file that is there but cannot be read is tried again next time.
        if (!opened) return 0;
        LARGE_INTEGER size = {};
        GetFileSizeEx(file.GetHandle(), &size);
        // Starts as zeros, so a file too short to hold a version reads as version 0, the value
        // that stands for not loaded.
        BYTE header[kUcfHeaderSize] = {};
        file.Read(header, kUcfHeaderSize);
        // A layout that cannot be read is made again; its copy stays beside
        // the new file, and without a copy the file stays as it is.
        auto madeAgain = [&] {
            // The handle is closed first because an open reader would stand in the way of
            // replacing the file.
            file.Close();
            if (!lock.Held() || !KeepCopyOfOldFile(m_szPath, LargestFileSize())) return false;
            m_wVersion = kUcfFileVersion;
            CreateDefaultFile();
            return true;
        };
        DWORD profiles = 0;
        if (ReadAt<WORD>(header, 0) != kUcfFileVersion) {
            ReportError(L"Version Error of ucf file");
            if (!madeAgain()) return 0;
        } else if (!ReadFileTables(file, static_cast<unsigned long long>(size.QuadPart), m_pSettings, m_pPapers,
                                   profiles)) {
            // Its tables as read are none of the new file's.
            ForgetLoad();
            // ReadFileTables has filled the tables before it rejects the name count.
            // CreateDefaultFile writes every paper record anew but no setting, so without this the
            // rejected settings would go into the new file.
            if (m_pSettings != nullptr)
                std::memset(m_pSettings, 0, static_cast<size_t>(m_nSettingCapacity) * kUserSettingSize);
            if (m_pPapers != nullptr) std::memset(m_pPapers, 0, static_cast<size_t>(m_nPaperCapacity) * kUserPaperSize);
            if (!madeAgain()) return 0;
        } else {
            // Names the table cannot grow for are left out.
            if (profiles <= static_cast<DWORD>(m_nProfileCapacity) || GrowProfileTable(static_cast<int>(profiles))) {
                // The file position is just past the name count, where ReadFileTables stopped, so
                // the names are next. When the table could not grow, the count stays 0 and the
                // records are still used.
                m_nProfileCount = static_cast<int>(profiles);
                if (profiles != 0) file.Read(m_pProfiles, profiles * kProfileNameSize);
            }
            m_wVersion = kUcfFileVersion;
            // The counts come from the state of each record; the file stores none for the two
            // tables.
            CountUsedRecords();
            // The stamp is taken from the handle that was read, so it describes this very file and
            // not one put in its place later.
            RememberFile(StampOfHandle(file.GetHandle()));
        }
    }
    m_bLoadWaitRanOut = false;
    return 1;
}

// Short reads leave the rest of a table zero. The profile-name count is the
// one count the file gives: a file cut or claiming more gives the whole
// names that follow it, within the count's bound.
bool CUcf::ReadFileTables(CVXFile& file, unsigned long long fileSize, BYTE* settings, BYTE* papers,
                          DWORD& profiles) const {
    // The table sizes come from the model's capacities, not from the sizes in the file's header,
    // so a read cannot run past the allocated tables.
    const DWORD settingBytes = static_cast<DWORD>(m_nSettingCapacity) * kUserSettingSize;
    const DWORD paperBytes = static_cast<DWORD>(m_nPaperCapacity) * kUserPaperSize;
    if (settingBytes != 0) file.Read(settings, settingBytes);
    if (paperBytes != 0) file.Read(papers, paperBytes);
    profiles = 0;
    DWORD count = 0;
    // A file that ends before the name count is accepted, with no names.
    if (file.Read(&count, sizeof count) != static_cast<int>(sizeof count)) return true;
    // A count over the bound is the one thing that makes this method reject the file; the caller
    // then makes it again.
    if (count > kMostProfileNames) return false;
    const unsigned long long before = 0ULL + kUcfHeaderSize + settingBytes + paperBytes + sizeof count;
    // Only whole names are counted: if the count says 5 but the file has two and a half names
    // after it, room is 2 and two names are read.
    const unsigned long long room = fileSize > before ? (fileSize - before) / kProfileNameSize : 0;
    if (count > room) count = static_cast<DWORD>(room);
    profiles = count;
    return true;
}

// Header, both tables at full capacity, the name count and the greatest number of names. It is the
// size limit handed to KeepCopyOfOldFile.
unsigned long long CUcf::LargestFileSize() const {
    return 0ULL + kUcfHeaderSize + static_cast<unsigned long long>(m_nSettingCapacity) * kUserSettingSize +
           static_cast<unsigned long long>(m_nPaperCapacity) * kUserPaperSize + sizeof(DWORD) +
           0ULL + kMostProfileNames * kProfileNameSize;
}

int CUcf::UsedRecords(const BYTE* records, int capacity, DWORD size, size_t stateOffset) {
    // Both tables' in-use state reads alike as a signed or unsigned word.
    int used = 0;
    // Looks at the whole capacity, not just the front. The result serves as the end of the used
    // records, so adding and deleting must leave no gap between them.
    for (int i = 0; i < capacity; ++i)
        if (ReadAt<WORD>(records + static_cast<size_t>(i) * size, stateOffset) == kRecordInUse) ++used;
    return used;
}

void CUcf::CountUsedRecords() {
    m_wSettingCount = static_cast<WORD>(
        UsedRecords(m_pSettings, m_nSettingCapacity, kUserSettingSize, fields::UserSettingState::offset));
    m_wPaperCount =
        static_cast<WORD>(UsedRecords(m_pPapers, m_nPaperCapacity, kUserPaperSize, fields::UserPaperState::offset));
}

// A table of capacity records receives the records held so far; the old one
// is freed. False, with the old table kept, when memory runs out.
bool CUcf::GrowProfileTable(int capacity) {
    // The new table is allocated before the old one is touched, so a failure leaves names, count
    // and capacity as they were.
    BYTE* table = static_cast<BYTE*>(AllocLockedBlock(static_cast<SIZE_T>(capacity) * kProfileNameSize));
    if (table == nullptr) return false;
    if (m_pProfiles != nullptr && m_nProfileCount > 0)
        std::memcpy(table, m_pProfiles, static_cast<size_t>(m_nProfileCount) * kProfileNameSize);
    FreeLockedBlock(m_pProfiles);
    m_pProfiles = table;
    m_nProfileCapacity = capacity;
    return true;
}

// Finds the model's custom-size paper. If there is none among 12 papers, the result is 11 with
// orLast and -1 without; with no papers at all it is -1 either way.
int CUcf::FindCustomSizePaper(bool orLast) {
    int count = 0;
    GetPaperRecordCount(&count);
    for (int i = 0; i < count; ++i) {
        int id = 0;
        if (GetPaperRecordId(i, &id) && id == kCustomPaperId) return i;
    }
    return orLast && count > 0 ? count - 1 : -1;
}

// Fills every paper slot with a free record modelled on the custom-size paper, or on zeros if
// there is none, and writes the file. The caller must hold the file lock and have the tables
// allocated.
int CUcf::CreateDefaultFile() {
    BYTE record[kUserPaperSize] = {};
    const int custom = FindCustomSizePaper(false);
    if (custom >= 0) GetPaperTableRecord(custom, record, static_cast<int>(CfgRecordSize(CfgTable::Dat1)));
    WriteAt<short>(record, fields::UserPaperPosition::offset, static_cast<short>(0xFFFF));
    WriteAt<short>(record, fields::UserPaperState::offset, kRecordFree);
    std::memset(record + fields::UserPaperName::offset, 0, fields::UserPaperName::size);
    for (int j = 0; j < m_nPaperCapacity; ++j) {
        // Free slots have ids too, counting up from kFirstUserId by slot.
        WriteAt<short>(record, fields::UserPaperId::offset, static_cast<short>(kFirstUserId + j));
        std::memcpy(PaperAt(j), record, kUserPaperSize);
    }
    CountUsedRecords();
    // Saves without the load check: the load is still under way and its caller already holds the
    // lock that Save(1) would take.
    return Save(0);
}

// Drops what is in memory, unsaved changes included, and loads again. Clearing the capacities lets
// the load take them afresh from the model.
int CUcf::Reset() {
    ForgetLoad();
    m_nSettingCapacity = m_nPaperCapacity = 0;
    FreeTables();
    return LoadFile();
}

// ------------------------------------------------------------ saving

int CUcf::Save(int checkLoaded) {
    // Without the check the tables are written as they stand and no lock is taken here, so the
    // caller must hold it.
    if (checkLoaded != 1) return WriteOwnCopy() ? 1 : 0;
    if (!EnsureLoadedToChange()) return 0;
    const SharedFileLock lock(m_szPath);
    // CatchUp has to come before the write: WriteOwnCopy replaces the whole file, and would drop
    // whatever another holder wrote since the load.
    return lock.Held() && CatchUp() && WriteOwnCopy() ? 1 : 0;
}

// Writes the parts in the order ReadFileTables expects: header, settings, papers, name count,
// names. Tables go out at full capacity, free slots included, so each part's place does not depend
// on how many records are used.
bool CUcf::WriteOwnCopy() {
    const WORD header[8] = {kUcfFileVersion,
                            0,
                            static_cast<WORD>(kUserSettingSize),
                            static_cast<WORD>(m_nSettingCapacity),
                            static_cast<WORD>(kUserPaperSize),
                            static_cast<WORD>(m_nPaperCapacity),
                            0,
                            0};
    const DWORD count = m_pProfiles != nullptr ? static_cast<DWORD>(m_nProfileCount) : 0;
    if (!WriteFileReplacing(m_szPath, {{header, kUcfHeaderSize},
                                       {m_pSettings, static_cast<DWORD>(m_nSettingCapacity) * kUserSettingSize},
                                       {m_pPapers, static_cast<DWORD>(m_nPaperCapacity) * kUserPaperSize},
                                       {&count, sizeof count},
                                       {m_pProfiles, count * kProfileNameSize}},
                            FilePlace::SharedFolder))
        return false;
    // Taken after the replacement, so that the remembered stamp is that of the file just written.
    RememberFile(StampOfFile(m_szPath));
    return true;
}

// Runs apply under the lock on tables that are caught up, and writes only if it returns 1. Any
// other result goes straight back to the caller, so apply must then have left the tables
// unchanged. If the write fails, GoBackToFile is called and the answer is kUcfNotWritten. Searches
// for a record belong inside apply, after CatchUp.
template <class F>
int CUcf::ChangeFile(F apply) {
    const SharedFileLock lock(m_szPath);
    if (!lock.Held() || !CatchUp()) return kUcfNotWritten;
    const int result = apply();
    if (result != 1 || WriteOwnCopy()) return result;
    GoBackToFile();
    return kUcfNotWritten;
}

// ------------------------------------------------------------ accessors

int CUcf::IsValidIndex(const WORD& count, int index) {
    // The count comes by reference because EnsureLoaded may set it: a copy taken at the call would
    // still be 0 on first use.
    return EnsureLoaded() && index >= 0 && index < count ? 1 : 0;
}

int CUcf::IsValidIndexOut(const WORD& count, int index, const void* out) {
    return out != nullptr && IsValidIndex(count, index) ? 1 : 0;
}

// The field's table decides at compile time which count and record size apply. Returns nullptr for
// a bad index or a failed load; the pointer holds only until the tables are freed or their records
// move.
template <class F>
BYTE* CUcf::FieldAt(int index) {
    if constexpr (F::table == UcfTable::Setting) {
        if (!IsValidIndex(m_wSettingCount, index)) return nullptr;
        return SettingAt(index) + F::offset;
    } else {
        if (!IsValidIndex(m_wPaperCount, index)) return nullptr;
        return PaperAt(index) + F::offset;
    }
}

// Paper texts answer for the index; setting texts for the copy as well.
template <class F>
int CUcf::GetText(int index, wchar_t* buffer, int count) {
    if (buffer == nullptr || count <= 0) return 0;
    BYTE* field = FieldAt<F>(index);
    if (field == nullptr) return 0;
    const bool copied = SafeCopyNW(buffer, static_cast<size_t>(count), reinterpret_cast<const wchar_t*>(field),
                                   CharsOf<F>());
    return F::table == UcfTable::Paper || copied ? 1 : 0;
}

// Changes the table in memory only; the file follows with the next Save or ChangeFile. The limit
// bounds how much of the source is read, the field size how much is stored.
template <class F>
int CUcf::SetText(int index, const wchar_t* source, int limit) {
    if (source == nullptr || limit < 0) return 0;
    BYTE* field = FieldAt<F>(index);
    if (field == nullptr) return 0;
    const bool copied =
        SafeCopyNW(reinterpret_cast<wchar_t*>(field), CharsOf<F>(), source, static_cast<size_t>(limit));
    return F::table == UcfTable::Paper || copied ? 1 : 0;
}

// A used count past the capacity would let every accessor reach past its
// table.
int CUcf::SetCount(UcfTable table, const WORD* count) {
    // The version is tested after the load because a model without any user records loads with
    // success but has no tables.
    if (count == nullptr || !EnsureLoaded() || m_wVersion == 0) return 0;
    if (table == UcfTable::Setting) {
        if (*count > m_nSettingCapacity) return 0;
        m_wSettingCount = *count;
    } else {
        if (*count > m_nPaperCapacity) return 0;
        m_wPaperCount = *count;
    }
    return 1;
}

// The field of record [index] of its table, looked up after the arguments
// are checked.
#define QZ_UCF_AT(f) [&] { return FieldAt<fields::f>(index); }
// The bodies use parameter names such as index, bits and out, which the matching QZ_UCF_SIG macro
// has to declare.
#define QZ_UCF_BODY_TEST(f) { return TestFieldBits<fields::f>(QZ_UCF_AT(f), bits); }
#define QZ_UCF_BODY_GET(f) { return GetFieldValue<fields::f>(QZ_UCF_AT(f), out); }
// The low bytes of the value, as wide as the field.
#define QZ_UCF_BODY_SET(f) \
    {                                                                                        \
        static_assert(fields::f::size <= sizeof(int));                                       \
        return CopyFieldIn<fields::f>(QZ_UCF_AT(f), value, static_cast<int>(fields::f::size)); \
    }
#define QZ_UCF_BODY_GET_BYTES(f) { return CopyFieldOut<fields::f>(QZ_UCF_AT(f), out, size); }
#define QZ_UCF_BODY_SET_BYTES(f) { return CopyFieldIn<fields::f>(QZ_UCF_AT(f), value, size); }
#define QZ_UCF_BODY_EQUAL_BYTES(f) { return FieldEquals<fields::f>(QZ_UCF_AT(f), record, size); }
#define QZ_UCF_BODY_GET_TEXT(f) { return GetText<fields::f>(index, buffer, count); }
#define QZ_UCF_BODY_SET_TEXT(f) { return SetText<fields::f>(index, source, limit); }
#define QZ_UCF_BODY_SET_COUNT(t) { return SetCount(UcfTable::t, count); }
// Counts store 0 when the file cannot be loaded.
#define QZ_UCF_BODY_COUNT(m)          \
    {                                 \
        if (out == nullptr) return 0; \
        if (!EnsureLoaded()) {        \
            *out = 0;                 \
            return 0;                 \
        }                             \
        *out = m;                     \
        return 1;                     \
    }

// A GENERATED operation becomes a signature and a body, both picked by pasting the kind: GET gives
// QZ_UCF_SIG_GET followed by QZ_UCF_BODY_GET. The third argument is a field for most kinds, a
// table for SET_COUNT and a member for COUNT.
#define QZ_UCF_DEFINE_GENERATED(kind, name, f) QZ_UCF_SIG_##kind(CUcf::name, f) QZ_UCF_BODY_##kind(f)
#define QZ_UCF_DEFINE_WRITTEN(kind, name, f)
#define QZ_UCF_DEFINE_TEST QZ_UCF_DEFINE_GENERATED
#define QZ_UCF_DEFINE_GET QZ_UCF_DEFINE_GENERATED
#define QZ_UCF_DEFINE_SET QZ_UCF_DEFINE_GENERATED
#define QZ_UCF_DEFINE_GET_BYTES QZ_UCF_DEFINE_GENERATED
#define QZ_UCF_DEFINE_SET_BYTES QZ_UCF_DEFINE_GENERATED
#define QZ_UCF_DEFINE_EQUAL_BYTES QZ_UCF_DEFINE_GENERATED
#define QZ_UCF_DEFINE_GET_TEXT QZ_UCF_DEFINE_GENERATED
#define QZ_UCF_DEFINE_SET_TEXT QZ_UCF_DEFINE_GENERATED
#define QZ_UCF_DEFINE_SET_COUNT QZ_UCF_DEFINE_GENERATED
#define QZ_UCF_DEFINE_COUNT QZ_UCF_DEFINE_GENERATED
// The kinds from here on expand to nothing, since their methods are written out by hand in this
// file.
#define QZ_UCF_DEFINE_SAVE QZ_UCF_DEFINE_WRITTEN
#define QZ_UCF_DEFINE_ENSURE_LOADED QZ_UCF_DEFINE_WRITTEN
#define QZ_UCF_DEFINE_DELETE_PAPER QZ_UCF_DEFINE_WRITTEN
#define QZ_UCF_DEFINE_RESET QZ_UCF_DEFINE_WRITTEN
#define QZ_UCF_DEFINE_DELETE_BY_ID QZ_UCF_DEFINE_WRITTEN
// Pasting the kind selects one of the lines above, so a new kind needs its own line there, or the
// list does not compile.
#define QZ_UCF_DEFINE(kind, name, f) QZ_UCF_DEFINE_##kind(kind, name, f)
QZ_UCF_OPERATIONS(QZ_UCF_DEFINE)

#define QZ_UCF_COUNT_OPERATION(kind, name, f) +1
static_assert(0 QZ_UCF_OPERATIONS(QZ_UCF_COUNT_OPERATION) == 99, "the user custom file has 99 operations");

// ------------------------------------------------------------ user papers

void CUcf::ComputePaperSourceMask(BYTE* paper) {
    // Unit 1 is metric, and the size is then compared in the same tenths of a millimetre as the
    // source limits.
    const bool metric = ReadAt<short>(paper, fields::UserPaperUnit::offset) == 1;
    const int width = ReadAt<int>(paper, 8), length = ReadAt<int>(paper, 12);
    int sources = 0;
    GetSourceRecordCount(&sources);
    DWORD mask = 0;
    // Stops at 16 sources, as the shift by 2 * s would otherwise leave the 32 bits of the mask.
    for (int s = 0; s < sources && s < static_cast<int>(kSourceMaskSources); ++s) {
        int largest[2] = {}, smallest[2] = {};
        if (!GetSourceMaxCustomSize(s, largest, 8) || !GetSourceMinCustomSize(s, smallest, 8)) continue;
        // Widened to long long so that multiplying by 100 below cannot overflow.
        long long limits[4] = {largest[0], largest[1], smallest[0], smallest[1]};
        // Source limits are in tenths of a millimetre.
        if (!metric)
            for (long long& limit : limits) limit = (limit * 100 + 127) / 254;
        // The limits themselves are allowed. A source that fits gets both its bits; source 2 adds
        // 0x30.
        if (limits[2] <= width && width <= limits[0] && limits[3] <= length && length <= limits[1])
            mask |= 3u << (2 * s);
    }
    int customMask = 0;
    const int custom = FindCustomSizePaper(true);
    // Without a custom-size paper, or if its bits cannot be read, the mask becomes 0 and the paper
    // fits no source.
    if (custom < 0 || !GetPaperSourceBits(custom, &customMask)) customMask = 0;
    WriteAt<DWORD>(paper, fields::UserPaperSourceMask::offset, mask & static_cast<DWORD>(customMask));
}

// Takes only name, unit, width and length from the request. Returns 1 when stored, 2 when the name
// exists and bit 0 of flags does not allow replacing it, 3 when the table is full, 0 for a null
// request or a failed load, or kUcfNotWritten.
int CUcf::AddUserPaper(const BYTE* request, int flags) {
    if (request == nullptr || !EnsureLoadedToChange() || m_pPapers == nullptr) return 0;
    wchar_t name[CharsOf<fields::UserPaperName>() + 1];
    SafeCopyNW(name, CharsOf<fields::UserPaperName>() + 1,
               reinterpret_cast<const wchar_t*>(request + fields::UserPaperName::offset), CharsOf<fields::UserPaperName>());
    return ChangeFile([&] {
        BYTE record[kUserPaperSize] = {};
        int position = -1;
        for (int i = 0; i < m_wPaperCount; ++i) {
            wchar_t existing[CharsOf<fields::UserPaperName>() + 1];
            FieldText<fields::UserPaperName>(PaperAt(i), existing);
            if (lstrcmpW(existing, name) == 0) {
                if ((flags & 1) == 0) return 2;
                // A replaced paper starts from its old record and so keeps its id and its slot.
                std::memcpy(record, PaperAt(i), kUserPaperSize);
                position = i;
                break;
            }
        }
        if (position < 0) {
            if (m_wPaperCount >= m_nPaperCapacity) return 3;
            const int custom = FindCustomSizePaper(true);
            if (custom >= 0) GetPaperTableRecord(custom, record, static_cast<int>(CfgRecordSize(CfgTable::Dat1)));
            position = m_wPaperCount;
            // The first guess can be taken after a deletion. Of three papers with ids B, B+1 and
            // B+2 the first is deleted: the count is 2, B+2 is in use, and the new paper gets B+3.
            int id = kFirstUserId + m_wPaperCount;
            for (bool taken = true; taken;) {
                taken = false;
                for (int i = 0; i < m_wPaperCount && !taken; ++i) taken = ReadAt<short>(PaperAt(i), 0) == id;
                if (taken) ++id;
            }
            WriteAt<short>(record, fields::UserPaperId::offset, static_cast<short>(id));
        }
        // The whole field is cleared first, so nothing of a longer earlier name stays behind the
        // new one.
        std::memset(record + fields::UserPaperName::offset, 0, fields::UserPaperName::size);
        SafeCopyW(TextOf<fields::UserPaperName>(record), CharsOf<fields::UserPaperName>(), name);
        WriteAt<short>(record, fields::UserPaperPosition::offset, static_cast<short>(position));
        WriteAt<short>(record, fields::UserPaperState::offset, kRecordInUse);
        WriteAt<short>(record, fields::UserPaperUnit::offset, ReadAt<short>(request, fields::UserPaperUnit::offset));
        const int width = ReadAt<int>(request, 8), length = ReadAt<int>(request, 12);
        WriteAt<int>(record, 8, width);
        WriteAt<int>(record, 12, length);
        // Has to come after unit, width and length are in the record, since the mask is computed
        // from them.
        ComputePaperSourceMask(record);
        WriteAt<WORD>(record, fields::UserPaperLandscape::offset, width > length ? 1 : 0);

        // The table is touched only here, once the record is complete, so the earlier returns of 2
        // and 3 leave it as it was.
        std::memcpy(PaperAt(position), record, kUserPaperSize);
        if (position == m_wPaperCount) ++m_wPaperCount;
        return 1;
    });
}

// Works in memory only; DeletePaperById wraps it in ChangeFile to get it written.
int CUcf::DeletePaper(int index) {
    if (m_wVersion == 0 || m_pPapers == nullptr || index < 0 || index >= m_wPaperCount) return 0;
    // Everything up to the capacity moves down, free slots too. With capacity 5 and index 1, slots
    // 2 to 4 move to 1 to 3 and slot 4 is freed.
    const int last = m_nPaperCapacity - 1;
    if (index < last)
        std::memmove(PaperAt(index), PaperAt(index + 1), static_cast<size_t>(last - index) * kUserPaperSize);
    BYTE* freed = PaperAt(last);
    // After the move the last slot still holds its old record. In a full table that is a second
    // copy marked in use, which the next load would count.
    WriteAt<short>(freed, fields::UserPaperState::offset, kRecordFree);
    WriteAt<short>(freed, fields::UserPaperPosition::offset, static_cast<short>(0xFFFF));
    std::memset(freed + fields::UserPaperName::offset, 0, fields::UserPaperName::size);
    --m_wPaperCount;
    return 1;
}

// 1 deleted, 0 no such id or no file, kUcfNotWritten.
int CUcf::DeletePaperById(int id) {
    if (!EnsureLoadedToChange()) return 0;
    return ChangeFile([&] {
        for (int i = 0; i < m_wPaperCount; ++i)
            if (ReadAt<short>(PaperAt(i), fields::UserPaperId::offset) == id) return DeletePaper(i);
        return 0;
    });
}

// ------------------------------------------------------------ user settings

void CUcf::ComputeSettingSourceMask(BYTE* setting) {
    // Media and print mode must already be in the record; they choose the model records whose
    // source masks are combined.
    const DWORD media = ReadAt<DWORD>(setting, fields::UserSettingMediaId::offset);
    const short printMode = ReadAt<short>(setting, fields::UserSettingPrintModeId::offset);

    int mediaCount = 0, modeCount = 0;
    GetMediaRecordCount(&mediaCount);
    GetPrintModeRecordCount(&modeCount);
    // Stays 0 when no record matches, so an unknown media is treated as the model's first one; the
    // print mode below does the same.
    int m = 0;
    for (int i = 0; i < mediaCount; ++i) {
        int id = 0;
        if (GetMediaRecordId(i, &id) && static_cast<DWORD>(id) == media) {
            m = i;
            break;
        }
    }
    int p = 0;
    for (int i = 0; i < modeCount; ++i) {
        int id = 0, modeMedia = 0;
        // A mode matches only if it is not hidden and belongs to this media, as the same mode id
        // may occur with several media.
        if (!TestPrintModeSecondFlags(i, kHiddenPrintModeFlag) && GetPrintModeRecordId(i, &id) && id == printMode &&
            GetPrintModeMediaId(i, &modeMedia) && static_cast<DWORD>(modeMedia) == media) {
            p = i;
            break;
        }
    }
    int mediaMask = 0, modeMask = 0;
    GetMediaSourceMask(m, &mediaMask);
    GetPrintModeSourceMask(p, &modeMask);
    // A source stays only if both media and print mode allow it. A mask that could not be read is
    // 0 and allows none.
    DWORD mask = static_cast<DWORD>(mediaMask) & static_cast<DWORD>(modeMask);

    if (!TestModelHardware(kKeepAllSourceBitsFlag) &&
        (ReadAt<DWORD>(setting, fields::UserSettingInkOptions::offset) & kInkOptionKeepsBorderless) == 0) {
        int sources = 0;
        GetSourceRecordCount(&sources);
        for (int s = 0; s < sources; ++s) {
            if (TestSourceFlagsA(s, kBorderlessSourceFlag)) {
                // Clears the upper bit of the first source that has the flag and leaves its lower
                // bit: for source 1 that is bit 3, value 8.
                if (s < static_cast<int>(kSourceMaskSources)) mask &= ~(1u << (2 * s + 1));
                break;
            }
        }
    }
    WriteAt<DWORD>(setting, fields::UserSettingSourceMask::offset, mask);
    // The bit is cleared before it is set from the media record, so an old value in the caller's
    // record does not survive.
    DWORD itemFlags = ReadAt<DWORD>(setting, fields::UserSettingItemFlags::offset) & ~kBorderlessMediaItemFlag;
    if (TestMediaRecordFlags(m, kBorderlessSourceFlag)) itemFlags |= kBorderlessMediaItemFlag;
    WriteAt<DWORD>(setting, fields::UserSettingItemFlags::offset, itemFlags);
}

// Returns the index of the setting, or -1 when there is no match, the name is null or the file
// cannot be loaded.
int CUcf::FindUserSetting(const wchar_t* name) {
    if (name == nullptr || !EnsureLoaded()) return -1;
    for (int i = 0; i < m_wSettingCount; ++i) {
        wchar_t existing[256];
        SafeCopyNW(existing, 256, TextOf<fields::UserSettingName>(SettingAt(i)), 255);
        if (lstrcmpW(existing, name) == 0) return i;
    }
    return -1;
}

// Writes name and comment into the caller's record, a null text as an empty one. Returns 2 when
// the name exists and bit 0 of flags is not set, and 3 when the table is full.
int CUcf::AddUserSetting(const wchar_t* name, const wchar_t* comment, BYTE* record, int* id, int flags) {
    if (record == nullptr || id == nullptr || !EnsureLoadedToChange()) return 0;
    SafeCopyW(TextOf<fields::UserSettingName>(record), CharsOf<fields::UserSettingName>(), name != nullptr ? name : L"");
    SafeCopyW(TextOf<fields::SettingComment>(record), CharsOf<fields::SettingComment>(),
              comment != nullptr ? comment : L"");
    wchar_t stored[CharsOf<fields::UserSettingName>() + 1];
    // The name is read back from the field so that the search compares the text as it is stored,
    // not as it was passed.
    FieldText<fields::UserSettingName>(record, stored);
    return ChangeFile([&] {
        const int found = FindUserSetting(stored);
        if (found < 0) {
            if (m_wSettingCount >= m_nSettingCapacity) return 3;
            return PutUserSetting(record, -1, id);
        }
        if ((flags & 1) == 0) return 2;
        return PutUserSetting(record, found, id);
    });
}

// Stores a setting in memory without writing the file. Position -1 adds a new one, 0 up to the
// count less one replaces that setting, and anything else gives 0.
int CUcf::KeepUserSetting(BYTE* record, int position, int* id) {
    if (record == nullptr || !EnsureLoaded() || m_pSettings == nullptr) return 0;
    if (position < -1 || position >= m_wSettingCount) return 0;
    return PutUserSetting(record, position, id);
}

int CUcf::PutUserSetting(BYTE* record, int position, int* id) {
    // Adding moves the used records up by one slot, so at least one slot must be free.
    if (position == -1 && m_wSettingCount >= m_nSettingCapacity) return 0;
    ComputeSettingSourceMask(record);
    DWORD newId;
    if (position == -1) {
        // Counts up from this guess until no used setting has the id; deletions can leave the
        // guess itself in use.
        newId = kFirstUserId + m_wSettingCount;
        for (bool taken = true; taken;) {
            taken = false;
            for (int i = 0; i < m_wSettingCount && !taken; ++i)
                taken = ReadAt<DWORD>(SettingAt(i), fields::SettingId::offset) == newId;
            if (taken) ++newId;
        }
        // The newest setting is always first.
        if (m_wSettingCount != 0)
            std::memmove(SettingAt(1), SettingAt(0), static_cast<size_t>(m_wSettingCount) * kUserSettingSize);
        position = 0;
        ++m_wSettingCount;
    } else {
        // A replaced setting keeps its id, whatever id the caller's record holds.
        newId = ReadAt<DWORD>(SettingAt(position), fields::SettingId::offset);
    }
    WriteAt<DWORD>(record, fields::SettingId::offset, newId);
    WriteAt<WORD>(record, fields::UserSettingState::offset, kRecordInUse);
    if (id != nullptr) *id = static_cast<int>(newId);
    BYTE* stored = SettingAt(position);
    // From here the caller's record and the table differ: the time below goes into the stored copy
    // only, while mask, id and state were set in both.
    std::memmove(stored, record, kUserSettingSize);
    SYSTEMTIME now;
    GetLocalTime(&now);
    WriteAt<SYSTEMTIME>(stored, fields::SettingTime::offset, now);
    return 1;
}

int CUcf::DeleteUserSetting(const wchar_t* name) {
    if (name == nullptr || !EnsureLoadedToChange()) return 0;
    return ChangeFile([&] {
        const int found = FindUserSetting(name);
        if (found < 0) return 0;
        // Only used records move, unlike in DeletePaper. With 4 settings and index 1 found, slots
        // 2 and 3 move to 1 and 2 and slot 3 is marked free.
        const int last = m_wSettingCount - 1;
        if (found < last)
            std::memmove(SettingAt(found), SettingAt(found + 1), static_cast<size_t>(last - found) * kUserSettingSize);
        WriteAt<WORD>(SettingAt(last), fields::UserSettingState::offset, kRecordFree);
        --m_wSettingCount;
        return 1;
    });
}

// The buffer must have room for a whole record of kUserSettingSize bytes.
int CUcf::CopyUserSetting(int index, BYTE* buffer) {
    if (!IsValidIndexOut(m_wSettingCount, index, buffer)) return 0;
    std::memcpy(buffer, SettingAt(index), kUserSettingSize);
    return 1;
}

// Ids stay with a setting while its index shifts, since each new setting is put in front of the
// others.
int CUcf::GetUserSettingId(int index, int* id) {
    if (!IsValidIndexOut(m_wSettingCount, index, id)) return 0;
    *id = static_cast<int>(ReadAt<DWORD>(SettingAt(index), fields::SettingId::offset));
    return 1;
}
