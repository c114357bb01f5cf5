/*
 * Finds, checks and copies the printer model's binary configuration file into memory blocks, then
 * answers field queries from those copies. An accessor goes through EnsureLoaded, which runs Load
 * on first use; Load picks the path, takes the bytes from the process-wide cache and hands them to
 * ParseImageFor, which fills the counts and tables or leaves the object unloaded. The variant
 * table of the plain file has to be read earlier, because it decides which file a printer with
 * several variants uses and where that file's tables start. Most accessors are generated by macros
 * from one operation list and share the index check in FieldAt.
 */
#include "CfgDat.h"

#include <cstring>
#include <cwchar>
#include <initializer_list>

#include "base/FileCache.h"
#include "base/GlobalBlock.h"
#include "base/TextPath.h"
#include "VXFile.h"
#include "base/StringHelpers.h"

namespace fields = cfgdat_fields;

namespace {

// The header holds three file offsets: the information block at byte 4, the item descriptor at 8
// and the LFP part at 12, where 0 means that there is none.
constexpr DWORD kHeaderSize = 16;
constexpr DWORD kInfoSize = 128;
// An entry starts with a 16-bit word; its 16-byte model key takes bytes 8 to 23.
constexpr DWORD kVariantEntrySize = 32;
constexpr DWORD kVariantKeyAt = 8;
constexpr DWORD kItemDescriptorSize = 16;
constexpr DWORD kLfpHeaderSize = 16;
constexpr DWORD kLfpRecordSize = 16;
// The tables lie in the file in this order. ParseImageFor pairs entry t with the t-th count, so
// the two lists must stay in step.
constexpr CfgTable kDatTables[8] = {CfgTable::Dat1, CfgTable::Dat2, CfgTable::Dat3, CfgTable::Dat4,
                                    CfgTable::Dat5, CfgTable::Dat6, CfgTable::Dat7, CfgTable::Dat8};

// The variant byte count of information word 36: its low byte, or its top
// byte when the word says the count is wide.
constexpr DWORD kWideVariantCount = 0x8000;
// For 0x03008000 the wide bit is set and the top byte gives 3; for 0x00000004 it is clear and the
// low byte gives 4.
DWORD VariantByteCount(DWORD variantWord) {
    return (variantWord & kWideVariantCount) ? variantWord >> 24 : variantWord & 0xFF;
}

// True when length bytes from at lie inside an image of size bytes; offsets
// and counts come from the file, so nothing here may wrap.
bool Fits(DWORD size, unsigned long long at, unsigned long long length) {
    // Testing at first keeps size - at from going below zero. With size 100, at 90 and length 20,
    // only 10 bytes are left and the answer is false.
    return at <= size && length <= size - at;
}

// A locked block holding a copy of length bytes, or null (also when length
// is 0: an empty table is never read).
BYTE* CopyBlock(const BYTE* from, SIZE_T capacity, SIZE_T length) {
    // capacity must not be less than length. It is larger only for the items, which need room for
    // records that the file does not hold.
    auto* block = static_cast<BYTE*>(AllocLockedBlock(capacity));
    if (block != nullptr && length != 0) std::memcpy(block, from, length);
    return block;
}

}  // namespace

// Reads no file: both version words start at 0, which is what IsLoaded takes as not loaded, so the
// first accessor triggers the load.
CCfgDat::CCfgDat()
    : m_wItemVersion(0), m_wCountA(0), m_wCountB(0), m_wCountC(0), m_wCountD(0), m_wCountE(0), m_wCountABCD(0),
      m_wCountMain(0), m_wCountAB(0), m_wDataVersion(0), m_dwModelFeatures(0), m_dwVariantWord(0), m_dwRenderInfoKinds(0), m_dwSpare(0),
      m_wDat1Count(0), m_wDat2Count(0), m_wDat3Count(0), m_wDat4Count(0), m_wDat5Count(0), m_wDat6Count(0),
      m_wDat7Count(0), m_wDat8Count(0), m_dwItemOptionBytes(0), m_bMaxMarginChoice(0), m_bIwfCount(0), m_bHtCount(0), m_wUnknown62(0),
      m_sUnknown64(0), m_sUnknown66(0), m_wLfpRecordOffset(0), m_wLfpWord2(0), m_dwLfpFlags(0), m_wLfpCount(0),
      m_pItems(nullptr), m_pInfo(nullptr), m_pDat{}, m_pLfpHeader(nullptr), m_pLfpRecords(nullptr),
      m_pVariants(nullptr), m_wVariantCount(0), m_dwVariantMask(0), m_wDefaultVariant(0), m_dwVariantBytes(0) {
    m_szFailedPath[0] = 0;
}

// The variant table needs its own release, since FreeTables leaves it alone: it outlives each
// Unload.
CCfgDat::~CCfgDat() {
    FreeTables();
    FreeLockedBlock(m_pVariants);
}

void CCfgDat::FreeTables() {
    // Only entry 0 of m_pDat is an allocation. Entries 1 to 7 point into the same block, so they
    // are cleared below and must not be freed.
    for (BYTE** block : {&m_pInfo, &m_pItems, &m_pDat[0], &m_pLfpHeader, &m_pLfpRecords}) {
        FreeLockedBlock(*block);
        *block = nullptr;
    }
    for (BYTE*& table : m_pDat) table = nullptr;
}

// Every count and copy goes with the tables: a later file without an LFP
// part must not find the previous file's LFP count over a freed block.
void CCfgDat::Unload() {
    FreeTables();
    // Zero versions make IsLoaded false. The variant fields and the remembered failed path are
    // kept on purpose: Load needs the first to find its file and sets the second after unloading.
    m_wItemVersion = m_wDataVersion = 0;
    m_wCountA = m_wCountB = m_wCountC = m_wCountD = m_wCountE = 0;
    m_wCountABCD = m_wCountMain = m_wCountAB = 0;
    m_dwModelFeatures = m_dwVariantWord = m_dwRenderInfoKinds = m_dwItemOptionBytes = 0;
    m_wDat1Count = m_wDat2Count = m_wDat3Count = m_wDat4Count = 0;
    m_wDat5Count = m_wDat6Count = m_wDat7Count = m_wDat8Count = 0;
    m_bMaxMarginChoice = m_bIwfCount = m_bHtCount = 0;
    m_wUnknown62 = 0;
    m_sUnknown64 = m_sUnknown66 = 0;
    m_wLfpRecordOffset = m_wLfpWord2 = m_wLfpCount = 0;
    m_dwLfpFlags = 0;
}

// A damaged file is not loaded again while it keeps its version: every
// accessor would read it again otherwise.
int CCfgDat::EnsureLoaded() {
    if (IsLoaded()) return 1;
    // While the remembered file still has the version that failed, the answer is 0 without another
    // parse. A changed version falls through to Load.
    if (m_szFailedPath[0] != 0 && VersionOfFile(m_szFailedPath) == m_failedVersion) return 0;
    return Load();
}

// count is a reference because the first call may load the file: a value taken before EnsureLoaded
// would still be 0 and refuse every index. The && order makes the load come before the comparison.
int CCfgDat::IsValidIndex(const WORD& count, int index) {
    return EnsureLoaded() && index >= 0 && index < count ? 1 : 0;
}

// A null out is refused before the index check, so it does not cause a load.
int CCfgDat::IsValidIndexOut(const WORD& count, int index, const void* out) {
    return out != nullptr && IsValidIndex(count, index) ? 1 : 0;
}

int CCfgDat::Load() {
    Unload();
    m_szFailedPath[0] = 0;
    // The result can be ignored: ParseImageFor asks for the variant table again and decides by
    // what it finds.
    PrepareLoad();
    wchar_t path[MAX_PATH];
    if (!CfgFilePath(path)) {
        // The failed path was cleared above, so a missing path is not remembered and the next use
        // tries again.
        Unload();
        return 0;
    }
    // The file's bytes are read once per version for the whole process;
    // each object parses its own tables from them, as it may change them.
    FileVersion version;
    // version belongs to the bytes parsed here, and is used below only when an image was obtained
    // and found damaged.
    const FileImage image = CachedFileImage(path, &version);
    // Only a damaged file is remembered: one that was missing, held by
    // another process or met a shortage of memory is tried again.
    const ImageParse parse =
        image != nullptr ? ParseImageFor(image->data(), static_cast<DWORD>(image->size())) : ImageParse::Unjudged;
    const int loaded = parse == ImageParse::Loaded;
    if (!loaded) {
        Unload();
        // A damaged image whose version does not count as settled is not remembered either, so the
        // next use parses it again.
        if (parse == ImageParse::Damaged && IsSettledVersion(version)) {
            SafeCopyW(m_szFailedPath, MAX_PATH, path);
            m_failedVersion = version;
        }
    }
    return loaded;
}

// Folds Damaged and Unjudged into 0. The failed path is left as it was, since only Load keeps that
// record.
int CCfgDat::ParseImage(const BYTE* image, DWORD size) { return ParseImageFor(image, size) == ImageParse::Loaded; }

CCfgDat::ImageParse CCfgDat::ParseImageFor(const BYTE* image, DWORD size) {
    // Starts from an empty object, so parts that the image lacks keep zero counts and null tables.
    // The parse runs in a lambda so that each early return passes through the one cleanup after
    // it.
    Unload();
    const ImageParse parse = [&] {
        if (image == nullptr || !Fits(size, 0, kHeaderSize)) return ImageParse::Damaged;
        const DWORD infoAt = ReadAt<DWORD>(image, 4);
        const DWORD itemAt = ReadAt<DWORD>(image, 8);
        const DWORD lfpAt = ReadAt<DWORD>(image, 12);
        // Checked early, though the LFP part is read last, so that a bad offset fails before
        // anything is copied.
        if (lfpAt != 0 && !Fits(size, lfpAt, kLfpHeaderSize)) return ImageParse::Damaged;

        if (!Fits(size, itemAt, kItemDescriptorSize)) return ImageParse::Damaged;
        // The descriptor holds the version at byte 0 and the five group counts at bytes 2 to 10;
        // the item records start at byte 16.
        m_wItemVersion = ReadAt<WORD>(image, itemAt);
        if (m_wItemVersion != kCfgFileVersion) {
            ReportError(L"Version Error of cfg data. Please install again.");
            return ImageParse::Damaged;
        }
        if (!Fits(size, infoAt, kInfoSize)) return ImageParse::Damaged;
        const BYTE* info = image + infoAt;
        m_wDataVersion = ReadAt<WORD>(info, 2);
        if (m_wDataVersion != kCfgFileVersion) {
            ReportError(L"Version Error of dat data. Please install again.");
            return ImageParse::Damaged;
        }
        m_pInfo = CopyBlock(info, kInfoSize, kInfoSize);
        // Lack of memory says nothing about the file, hence Unjudged, which lets the next use try
        // again.
        if (m_pInfo == nullptr) return ImageParse::Unjudged;

        // The item groups A, B and C follow the descriptor; D more records
        // stay zero for the user settings.
        const BYTE* items = image + itemAt;
        m_wCountA = ReadAt<WORD>(items, 2);
        m_wCountB = ReadAt<WORD>(items, 4);
        m_wCountC = ReadAt<WORD>(items, 6);
        m_wCountD = ReadAt<WORD>(items, 8);
        m_wCountE = ReadAt<WORD>(items, 10);
        const DWORD main = DWORD{m_wCountA} + m_wCountB + m_wCountC;
        const DWORD all = main + m_wCountD;
        // The sums are kept in 16 bits. Counts of 0x8000 and 0x8000 add up to 0x10000, which would
        // be stored as 0, so such a file is refused. main is never above all and needs no test of
        // its own.
        if (all > 0xFFFF) return ImageParse::Damaged;
        m_wCountABCD = static_cast<WORD>(all);
        m_wCountMain = static_cast<WORD>(main);
        m_wCountAB = static_cast<WORD>(m_wCountA + m_wCountB);
        // Only groups A, B and C must be present in the file. With counts 2, 1, 1 and D = 3, four
        // records are checked and copied into a block for seven; the generated item accessors stop
        // at index 3, because CountOf gives the main count.
        const unsigned long long itemBytes = 1ULL * main * CfgRecordSize(CfgTable::Item);
        if (!Fits(size, 1ULL * itemAt + kItemDescriptorSize, itemBytes)) return ImageParse::Damaged;
        // With no records at all m_pItems stays null, which no accessor reaches because each index
        // fails against a count of 0.
        if (all != 0) {
            m_pItems = CopyBlock(items + kItemDescriptorSize, all * CfgRecordSize(CfgTable::Item), itemBytes);
            if (m_pItems == nullptr) return ImageParse::Unjudged;
        }

        WORD* datCounts[8] = {&m_wDat1Count, &m_wDat2Count, &m_wDat3Count, &m_wDat4Count,
                              &m_wDat5Count, &m_wDat6Count, &m_wDat7Count, &m_wDat8Count};
        // The eight counts are consecutive words at bytes 46, 48 and so on up to 60 of the
        // information block.
        for (int t = 0; t < 8; ++t) *datCounts[t] = ReadAt<WORD>(info, 46 + 2 * t);
        m_dwModelFeatures = ReadAt<DWORD>(info, 20);
        m_dwVariantWord = ReadAt<DWORD>(info, 36);
        m_dwRenderInfoKinds = ReadAt<DWORD>(info, 40);
        m_dwItemOptionBytes = ReadAt<DWORD>(info, 72);
        m_bMaxMarginChoice = info[76];
        m_bIwfCount = info[77];
        m_bHtCount = info[78];
        m_wUnknown62 = ReadAt<WORD>(info, 62);
        m_sUnknown64 = ReadAt<short>(info, 64);
        m_sUnknown66 = ReadAt<short>(info, 66);

        // The tables sit behind the variant table of the plain file; a file
        // whose own variant table is longer or shorter keeps them elsewhere.
        // Without the plain file's table this file cannot be judged.
        const bool variantsRead = LoadVariantTable() != 0;
        // The count must equal that of the plain file's table, since the position of the DAT
        // tables is computed from it below. A mismatch condemns this file only if the plain table
        // was really read; otherwise a later try may succeed.
        if (ReadAt<WORD>(info, 44) != m_wVariantCount) return variantsRead ? ImageParse::Damaged : ImageParse::Unjudged;
        unsigned long long datBytes = 0;
        // Summed in 64 bits, so that large counts cannot wrap round to a total that seems to fit.
        for (int t = 0; t < 8; ++t) datBytes += 1ULL * *datCounts[t] * CfgRecordSize(kDatTables[t]);
        // With the information block at 16 and 3 variants, the tables start at 16 + 128 + 96 =
        // 240.
        const unsigned long long datAt = 1ULL * infoAt + kInfoSize + 1ULL * kVariantEntrySize * m_wVariantCount;
        if (!Fits(size, datAt, datBytes)) return ImageParse::Damaged;
        if (datBytes != 0) {
            // All eight tables are copied as one block, which keeps them adjacent as in the file
            // and leaves a single pointer to free.
            m_pDat[0] = CopyBlock(image + datAt, static_cast<SIZE_T>(datBytes), static_cast<SIZE_T>(datBytes));
            if (m_pDat[0] == nullptr) return ImageParse::Unjudged;
            // Each table starts where the one before it ends, so the loop must run upwards. An
            // empty table shares its address with the next one, and its count of 0 keeps it from
            // being read.
            for (int t = 1; t < 8; ++t)
                m_pDat[t] = m_pDat[t - 1] + *datCounts[t - 1] * CfgRecordSize(kDatTables[t - 1]);
        }

        // Without an LFP part the load is complete; the LFP count is still 0 from Unload, so the
        // roll record accessors refuse every index.
        if (lfpAt == 0) return ImageParse::Loaded;
        const BYTE* lfp = image + lfpAt;
        m_wLfpRecordOffset = ReadAt<WORD>(lfp, 0);
        m_wLfpWord2 = ReadAt<WORD>(lfp, 2);
        m_dwLfpFlags = ReadAt<DWORD>(lfp, 4);
        m_wLfpCount = ReadAt<WORD>(lfp, 8);
        const unsigned long long lfpBytes = 1ULL * kLfpRecordSize * m_wLfpCount;
        // The record offset counts from the start of the LFP header, not from the start of the
        // file.
        if (!Fits(size, 1ULL * lfpAt + m_wLfpRecordOffset, lfpBytes)) return ImageParse::Damaged;
        m_pLfpHeader = CopyBlock(lfp, kLfpHeaderSize, kLfpHeaderSize);
        if (m_pLfpHeader == nullptr) return ImageParse::Unjudged;
        if (lfpBytes != 0) {
            m_pLfpRecords = CopyBlock(lfp + m_wLfpRecordOffset, lfpBytes, lfpBytes);
            if (m_pLfpRecords == nullptr) return ImageParse::Unjudged;
        }
        return ImageParse::Loaded;
    }();
    // A failed parse may have set versions, counts and some blocks already. Unloading keeps
    // IsLoaded from reporting a half-filled object as usable.
    if (parse != ImageParse::Loaded) Unload();
    return parse;
}

// Goes from the device key to the matching variant entry and from there to its suffix. suffix is
// filled even when the result is false, so callers must go by the result before adding it to a
// file name.
bool CCfgDat::GetPrinterVariantSuffix(wchar_t* suffix) {
    LoadVariantTable();
    BYTE deviceKey[kDeviceKeySize];
    GetDeviceKey(deviceKey);
    GetVariantSuffix(FindModelEntry(deviceKey + offsetof(DeviceKeyLayout, modelKey)), suffix);
    return m_wVariantCount >= 2;
}

// Depends on the variant table, never on the loaded tables, as Load calls it before they exist.
bool CCfgDat::CfgFilePath(wchar_t (&path)[MAX_PATH]) {
    wchar_t suffix[kVariantSuffixChars];
    const bool variants = GetPrinterVariantSuffix(suffix);

    // A model with variants reads the file of the printer's variant when the
    // driver data file names one (the key with the suffix), else the plain
    // file; the remembered plain path is not used for it.
    if (variants) {
        wchar_t dataFile[MAX_PATH];
        return m_flnx.GetDataFilePath(dataFile, MAX_PATH) &&
               CFlnx::ReadDataFileKeyWithSuffix(1, path, MAX_PATH, dataFile, 1, suffix);
    }
    return m_flnx.GetCfgFilePath(path, MAX_PATH, nullptr) != 0;
}

// Reads the file from disk, past the cache and the parsed tables, and needs no load. A caller can
// ask for the size with a null buffer, allocate, and call again.
DWORD CCfgDat::ReadCfgFile(void* buffer, DWORD size) {
    wchar_t path[MAX_PATH];
    if (!CfgFilePath(path)) return 0;
    CVXFile file(path);
    if (!file.Open(0)) return 0;
    if (buffer == nullptr) {
        DWORD fileSize = GetFileSize(file.GetHandle(), nullptr);
        return fileSize == INVALID_FILE_SIZE ? 0 : fileSize;
    }
    // A negative result of Read is a failure and must not become a huge unsigned count.
    int read = file.Read(buffer, size);
    return read < 0 ? 0 : static_cast<DWORD>(read);
}

int CCfgDat::LoadVariantTable() {
    // A table with entries is kept for the object's life. A model without variants has nothing to
    // keep, so each call for it goes to the cached image again.
    if (m_pVariants != nullptr && m_wVariantCount != 0) return 1;
    wchar_t path[256];
    // This is always the plain file, not the variant's: CfgFilePath needs this table to choose the
    // variant's file, so asking it here would go round in circles.
    if (!m_flnx.GetCfgFilePath(path, 256, nullptr)) return 0;
    const FileImage image = CachedFileImage(path);
    return image != nullptr && ParseVariantTable(image->data(), static_cast<DWORD>(image->size()));
}

int CCfgDat::ParseVariantTable(const BYTE* image, DWORD size) {
    if (image == nullptr || !Fits(size, 0, kHeaderSize)) return 0;
    const DWORD infoAt = ReadAt<DWORD>(image, 4);
    if (!Fits(size, infoAt, kInfoSize)) return 0;
    const BYTE* info = image + infoAt;
    // Only the data version matters here; the item descriptor is not looked at. Up to the size
    // check below, a refused image leaves an earlier table untouched.
    if (ReadAt<WORD>(info, 2) != kCfgFileVersion) {
        ReportError(L"Version Error of dat2 data. Please install again.");
        return 0;
    }
    const WORD count = ReadAt<WORD>(info, 44);
    const DWORD tableBytes = kVariantEntrySize * count;
    if (!Fits(size, 1ULL * infoAt + kInfoSize, tableBytes)) return 0;
    // Taken over before the count is tested, so mask, default index and byte count are set even
    // for a model without entries.
    m_dwVariantMask = ReadAt<DWORD>(info, 116);
    m_wDefaultVariant = ReadAt<WORD>(info, 114);
    m_dwVariantBytes = VariantByteCount(ReadAt<DWORD>(info, 36));

    FreeLockedBlock(m_pVariants);
    m_pVariants = nullptr;
    // Pointer and count are cleared together before the copy, so that a failed copy cannot leave a
    // count over a missing table.
    m_wVariantCount = 0;
    if (count == 0) return 1;
    m_pVariants = CopyBlock(info + kInfoSize, tableBytes, tableBytes);
    if (m_pVariants == nullptr) return 0;
    m_wVariantCount = count;
    return 1;
}

void CCfgDat::GetDeviceKey(BYTE* out) {
    BYTE key[kDeviceKeySize] = {};
    DWORD size = kDeviceKeySize;
    // The registry value wins. Only when the query fails is a key built from the plain file's
    // default variant.
    if (m_reg.QueryIdValue(kDeviceKeyValueId, key, &size, kViewDefault) != ERROR_SUCCESS) {
        // Wipes whatever the failed query may have written, so the fields not set below, such as
        // the tail, are 0.
        std::memset(key, 0, sizeof key);
        if (LoadVariantTable()) {
            const DWORD kind = 1;
            std::memcpy(key + offsetof(DeviceKeyLayout, kind), &kind, sizeof kind);
            std::memcpy(key + offsetof(DeviceKeyLayout, variantBytes), &m_dwVariantBytes, sizeof m_dwVariantBytes);
            // A default index outside the table names no entry.
            if (m_wDefaultVariant < m_wVariantCount)
                std::memcpy(key + offsetof(DeviceKeyLayout, modelKey),
                            m_pVariants + m_wDefaultVariant * kVariantEntrySize + kVariantKeyAt, kModelKeySize);
        }
    }
    std::memcpy(out, key, kDeviceKeySize);
}

// Returns the first entry with this key. No match, or no table, also gives 0, so an unknown
// printer is treated as the first variant and the caller cannot tell the two apart. The table must
// have been loaded before.
WORD CCfgDat::FindModelEntry(const BYTE* modelKey) {
    for (WORD i = 0; m_pVariants != nullptr && i < m_wVariantCount; ++i)
        if (std::memcmp(m_pVariants + i * kVariantEntrySize + kVariantKeyAt, modelKey, kModelKeySize) == 0) return i;
    return 0;
}

// Does not load the table itself, unlike GetModelVariantWord; GetVariantSuffix loads it before
// calling here.
int CCfgDat::GetModelKey(int index, BYTE* out) {
    if (out == nullptr || m_pVariants == nullptr || index < 0 || index >= m_wVariantCount) return 0;
    std::memcpy(out, m_pVariants + index * kVariantEntrySize + kVariantKeyAt, kModelKeySize);
    return 1;
}

int CCfgDat::GetModelVariantWord(int index, WORD* out) {
    LoadVariantTable();
    if (out == nullptr || m_pVariants == nullptr || index < 0 || index >= m_wVariantCount) return 0;
    std::memcpy(out, m_pVariants + index * kVariantEntrySize, sizeof(WORD));
    return 1;
}

// Writes two hex digits for each key byte whose mask bit is set, lowest bit first. With mask 5, a
// byte count of 3 and a key starting 12 AB 7F, bits 0 and 2 select 12 and 7F and the suffix is
// "127F". All 16 bytes would give 32 digits, well inside the buffer.
void CCfgDat::GetVariantSuffix(int index, wchar_t* out) {
    LoadVariantTable();
    // Clearing comes before the entry is looked up, so a missing entry yields an empty suffix and
    // the appends start from a terminated string.
    wmemset(out, 0, kVariantSuffixChars);
    BYTE key[kModelKeySize];
    if (!GetModelKey(index, key)) return;
    // Only the key's own bytes can be selected, whatever the count says.
    for (DWORD i = 0; i < m_dwVariantBytes && i < kModelKeySize; ++i) {
        if ((m_dwVariantMask >> i) & 1) {
            wchar_t pair[3];
            // Three characters hold two digits and the terminator. The leading zero matters: 0x0A
            // must become "0A" to keep each byte two digits wide.
            SafeFormatW(pair, 3, L"%02X", key[i]);
            AppendTextW(out, kVariantSuffixChars, pair);
        }
    }
}

// ------------------------------------------------------------ accessors

const WORD& CCfgDat::CountOf(CfgTable table) const {
    // Returns the member itself, not a copy, because IsValidIndex reads it after a possible load.
    // The default serves the items and gives A + B + C, without the D records.
    switch (table) {
        case CfgTable::Dat1: return m_wDat1Count;
        case CfgTable::Dat2: return m_wDat2Count;
        case CfgTable::Dat3: return m_wDat3Count;
        case CfgTable::Dat4: return m_wDat4Count;
        case CfgTable::Dat5: return m_wDat5Count;
        case CfgTable::Dat6: return m_wDat6Count;
        case CfgTable::Dat7: return m_wDat7Count;
        case CfgTable::Dat8: return m_wDat8Count;
        case CfgTable::Lfp: return m_wLfpCount;
        default: return m_wCountMain;
    }
}

BYTE* CCfgDat::TableOf(CfgTable table) const {
    switch (table) {
        case CfgTable::Item: return m_pItems;
        case CfgTable::Lfp: return m_pLfpRecords;
        case CfgTable::Info: return m_pInfo;
        // Relies on Dat1 to Dat8 being consecutive enumerators: Dat3 gives index 2.
        default: return m_pDat[static_cast<int>(table) - static_cast<int>(CfgTable::Dat1)];
    }
}

// The field of record [index], or null when the file is not loaded or the
// index is not below its table's count.
template <class F>
BYTE* CCfgDat::FieldAt(int index) {
    static_assert(F::table != CfgTable::Info);
    // This check must come before TableOf, since it may load the file and so set the table
    // pointer. The address is then table start + index * record size + field offset, with the
    // product taken in size_t.
    if (!IsValidIndex(CountOf(F::table), index)) return nullptr;
    return TableOf(F::table) + static_cast<size_t>(index) * CfgRecordSize(F::table) + F::offset;
}

template <class F>
BYTE* CCfgDat::InfoAt() {
    // The information block is a single record, so there is no index to check; null means that the
    // load failed.
    static_assert(F::table == CfgTable::Info);
    return EnsureLoaded() ? m_pInfo + F::offset : nullptr;
}

// This and the wrappers below pass the lookup as a callable, so the shared helper runs it, and
// with it any load, at the point where it needs the address.
template <class F>
int CCfgDat::TestField(int index, DWORD mask) {
    return TestFieldBits<F>([&] { return FieldAt<F>(index); }, mask);
}

template <class F>
int CCfgDat::TestInfoField(DWORD mask) {
    return TestFieldBits<F>([&] { return InfoAt<F>(); }, mask);
}

template <class F>
int CCfgDat::GetField(int index, int* out) {
    return GetFieldValue<F>([&] { return FieldAt<F>(index); }, out);
}

template <class F>
int CCfgDat::GetBytes(int index, void* out, int size) {
    return CopyFieldOut<F>([&] { return FieldAt<F>(index); }, out, size);
}

template <class F>
int CCfgDat::SetBytes(int index, const void* value, int size) {
    return CopyFieldIn<F>([&] { return FieldAt<F>(index); }, value, size);
}

template <class F>
int CCfgDat::GetInfoField(int* out) {
    return GetFieldValue<F>([&] { return InfoAt<F>(); }, out);
}

#define QZ_CFGDAT_BODY_TEST(f) { return TestField<fields::f>(index, mask); }
#define QZ_CFGDAT_BODY_INFO_TEST(f) { return TestInfoField<fields::f>(mask); }
// The member is evaluated after EnsureLoaded, so a first call tests the loaded value and not the
// initial 0.
#define QZ_CFGDAT_BODY_MEMBER_TEST(m) { return EnsureLoaded() && (static_cast<DWORD>(m) & mask) != 0 ? 1 : 0; }
#define QZ_CFGDAT_BODY_GET(f) { return GetField<fields::f>(index, out); }
#define QZ_CFGDAT_BODY_GET_BYTES(f) { return GetBytes<fields::f>(index, out, size); }
#define QZ_CFGDAT_BODY_EQUAL_BYTES(f) \
    { return FieldEquals<fields::f>([&] { return FieldAt<fields::f>(index); }, record, size); }
// The size comes from the typed pointer in the signature, so the caller passes none.
#define QZ_CFGDAT_BODY_SET(f) { return SetBytes<fields::f>(index, value, static_cast<int>(sizeof *value)); }
#define QZ_CFGDAT_BODY_SET_BYTES(f) { return SetBytes<fields::f>(index, value, size); }
// Counts set their output to 0 when the file cannot be loaded.
#define QZ_CFGDAT_BODY_COUNT(m)       \
    {                                 \
        if (out == nullptr) return 0; \
        if (!EnsureLoaded()) {        \
            *out = 0;                 \
            return 0;                 \
        }                             \
        *out = static_cast<int>(m);   \
        return 1;                     \
    }
// Unlike the count body, this one leaves *out untouched when the load fails, so the caller has to
// look at the result.
#define QZ_CFGDAT_BODY_MEMBER_GET(m)                        \
    {                                                       \
        if (out == nullptr || !EnsureLoaded()) return 0;    \
        *out = static_cast<int>(m);                         \
        return 1;                                           \
    }
#define QZ_CFGDAT_BODY_INFO_GET(f) { return GetInfoField<fields::f>(out); }
#define QZ_CFGDAT_BODY_INFO_BYTES(f) \
    { return CopyFieldOut<fields::f>([&] { return InfoAt<fields::f>(); }, out, size); }

// Joins the signature macro and the body macro of the same kind. A new generated kind therefore
// needs three things: a SIG macro in the header, a BODY macro and a DEFINE line here.
#define QZ_CFGDAT_DEFINE_GENERATED(kind, name, f) QZ_CFGDAT_SIG_##kind(CCfgDat::name, f) QZ_CFGDAT_BODY_##kind(f)
// Expands to nothing: these operations are still declared by the class, so each needs its
// definition written by hand in this file.
#define QZ_CFGDAT_DEFINE_WRITTEN(kind, name, f)
#define QZ_CFGDAT_DEFINE_TEST QZ_CFGDAT_DEFINE_GENERATED
#define QZ_CFGDAT_DEFINE_INFO_TEST QZ_CFGDAT_DEFINE_GENERATED
#define QZ_CFGDAT_DEFINE_MEMBER_TEST QZ_CFGDAT_DEFINE_GENERATED
#define QZ_CFGDAT_DEFINE_GET QZ_CFGDAT_DEFINE_GENERATED
#define QZ_CFGDAT_DEFINE_GET_BYTES QZ_CFGDAT_DEFINE_GENERATED
#define QZ_CFGDAT_DEFINE_EQUAL_BYTES QZ_CFGDAT_DEFINE_GENERATED
#define QZ_CFGDAT_DEFINE_SET QZ_CFGDAT_DEFINE_GENERATED
#define QZ_CFGDAT_DEFINE_SET_BYTES QZ_CFGDAT_DEFINE_GENERATED
#define QZ_CFGDAT_DEFINE_COUNT QZ_CFGDAT_DEFINE_GENERATED
#define QZ_CFGDAT_DEFINE_MEMBER_GET QZ_CFGDAT_DEFINE_GENERATED
#define QZ_CFGDAT_DEFINE_INFO_GET QZ_CFGDAT_DEFINE_GENERATED
#define QZ_CFGDAT_DEFINE_INFO_BYTES QZ_CFGDAT_DEFINE_GENERATED
#define QZ_CFGDAT_DEFINE_ITEM_NAME QZ_CFGDAT_DEFINE_WRITTEN
#define QZ_CFGDAT_DEFINE_REPORT_ERROR QZ_CFGDAT_DEFINE_WRITTEN
#define QZ_CFGDAT_DEFINE_VARIANT_WORD QZ_CFGDAT_DEFINE_WRITTEN
#define QZ_CFGDAT_DEFINE_PREPARE_LOAD QZ_CFGDAT_DEFINE_WRITTEN
#define QZ_CFGDAT_DEFINE_VARIANT_INFO QZ_CFGDAT_DEFINE_WRITTEN
#define QZ_CFGDAT_DEFINE(kind, name, f) QZ_CFGDAT_DEFINE_##kind(kind, name, f)
// Emits one definition per generated row. OP(TEST, TestPaperLocales, PaperLocales) becomes int
// CCfgDat::TestPaperLocales(int index, DWORD mask) { return TestField<fields::PaperLocales>(index,
// mask); }.
QZ_CFGDAT_OPERATIONS(QZ_CFGDAT_DEFINE)

// The index is checked like every other record index: a name outside the
// three item groups is no name.
BYTE* CCfgDat::GetItemName(int index) { return FieldAt<fields::ItemColorAdjustMethod>(index); }

// The loader's texts reach no user.
void CCfgDat::ReportError(const wchar_t*) {}

// The result is a number of bytes, despite the name, and comes from the loaded file's own word,
// while m_dwVariantBytes comes from the plain file.
int CCfgDat::GetVariantBitCount() {
    if (!EnsureLoaded()) return 0;
    return static_cast<int>(VariantByteCount(m_dwVariantWord));
}

// Ignores the wide flag: for 0x03008010 this gives 16, while GetVariantBitCount gives 3.
int CCfgDat::GetVariantWordLowByte() { return EnsureLoaded() ? static_cast<int>(m_dwVariantWord & 0xFF) : 0; }

// Without both a printer and a model name there is no file to look for, and the result is 0.
// Otherwise it is that of loading the variant table.
int CCfgDat::PrepareLoad() {
    wchar_t printer[256], model[256];
    SafeCopyW(printer, 256, m_flnx.GetPrinterName());
    SafeCopyW(model, 256, m_flnx.GetModelName());
    if (wcslen(printer) == 0 || wcslen(model) == 0) return 0;
    return LoadVariantTable();
}

// Four 32-bit words; bytes 10 and 11 are left as the caller had them.
void CCfgDat::GetVariantInfo(DWORD* out) {
    // out must have room for four DWORDs. If the file cannot be loaded, the first two are 0 and
    // the row number is 1, because the flag test then fails.
    out[0] = static_cast<DWORD>(GetVariantBitCount());
    out[1] = static_cast<DWORD>(GetVariantWordLowByte());
    const WORD rows = TestModelVariantWord(cfgflags::model_variant_word::kVariantInfoTwo) ? 2 : 1;
    std::memcpy(&out[2], &rows, sizeof rows);
    out[3] = 0;
}

// The accessors from here on are not in the operation list and so are not virtual, but they share
// the same lookup, load and index check.
int CCfgDat::ReadPrintModeAlternative(int index, int* out) { return GetField<fields::PrintModeAlternative>(index, out); }

int CCfgDat::ReadColorBlockPrintableArea(int index, int* out) { return GetField<fields::PrintModeColorBlockPrintableArea>(index, out); }
int CCfgDat::ReadMonoBlockPrintableArea(int index, int* out) { return GetField<fields::PrintModeMonoBlockPrintableArea>(index, out); }
int CCfgDat::ReadThirdBlockPrintableArea(int index, int* out) { return GetField<fields::PrintModeThirdBlockPrintableArea>(index, out); }

int CCfgDat::ReadPaperExpansionMarginSet(int index, int* out) { return GetField<fields::PaperExpansionMarginSet>(index, out); }

int CCfgDat::TestItemUnknown112(int index) {
    // The mask is fixed at 1, so only the lowest bit of the field counts.
    return TestField<fields::ItemUnknown112>(index, 1);
}

int CCfgDat::TestModelUnknown122(DWORD mask) { return TestInfoField<fields::ModelUnknown122>(mask); }
int CCfgDat::GetModelProfileSubstitution(int* out) { return GetInfoField<fields::ModelProfileSubstitution>(out); }
int CCfgDat::GetModelClass(int* out) { return GetInfoField<fields::ModelClass>(out); }

int CCfgDat::GetSourceUnknown56(int index, void* out, int size) { return GetBytes<fields::SourceUnknown56>(index, out, size); }
