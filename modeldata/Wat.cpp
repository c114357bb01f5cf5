#include "Wat.h"

#include <winspool.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>

#include "base/FileCache.h"
#include "base/FileUtils.h"
#include "base/GlobalBlock.h"
#include "base/NamedLocalFile.h"
#include "RecordFields.h"
#include "ResourceStrings.h"
#include "base/TextPath.h"
#include "VXFile.h"
#include "base/StringHelpers.h"

namespace rec = wat_record;
namespace hdr = wat_header;

namespace {

// The question of the file caches this file asks.
constexpr int kQuestionModuleLanguage = 1;


constexpr DWORD kNoWatermarksFlag = 128;
constexpr DWORD kBitmapFileHeaderSize = 14;
constexpr DWORD kCoreHeaderSize = 12;

wchar_t* TextAt(BYTE* record, size_t offset) { return reinterpret_cast<wchar_t*>(record + offset); }

// Width x 100 / height of a bitmap file image (file header, then the bitmap
// header) of size bytes; 0 when it is no bitmap or has no height.
WORD AspectOfImage(const BYTE* image, DWORD size) {
    if (size < kBitmapFileHeaderSize + 4 || image[0] != 'B' || image[1] != 'M') return 0;
    const BYTE* header = image + kBitmapFileHeaderSize;
    unsigned width, height;
    if (ReadAt<DWORD>(header, 0) == kCoreHeaderSize) {
        if (size < kBitmapFileHeaderSize + 8) return 0;
        width = ReadAt<WORD>(header, 4);
        height = ReadAt<WORD>(header, 6);
    } else {
        if (size < kBitmapFileHeaderSize + 12) return 0;
        const LONG w = ReadAt<LONG>(header, 4), h = ReadAt<LONG>(header, 8);
        width = w < 0 ? 0u - static_cast<unsigned>(w) : static_cast<unsigned>(w);
        height = h < 0 ? 0u - static_cast<unsigned>(h) : static_cast<unsigned>(h);
    }
    if (height == 0) return 0;
    return static_cast<WORD>(width * 100u / height);
}

// The colour bytes (blue, green, red) of a colour letter.
void SetColour(BYTE* record, wchar_t letter) {
    const DWORD colour = WatermarkColourOfLetter(letter);
    std::memcpy(record + rec::kColour, &colour, 3);
}

int StoreInt(int* out, int value) {
    if (out == nullptr) return 0;
    *out = value;
    return 1;
}

}  // namespace

DWORD WatermarkColourOfLetter(wchar_t letter) {
    constexpr DWORD kBlue = 0xFF, kGreen = 0xFF00, kRed = 0xFF0000;
    switch (letter) {
        case L'B': return kBlue;
        case L'L': return kGreen;
        case L'R': return kRed;
        case L'A': return kBlue | kGreen;
        case L'F': return kBlue | kRed;
        case L'Y': return kGreen | kRed;
        default: return 0;
    }
}

CWat::CWat()
    : m_nMarkCount(0), m_nPresetCount(0), m_nUserCount(0), m_nUserCapacity(0), m_pHeader(nullptr),
      m_pTable(nullptr), m_nTableRecords(0), m_pBase(nullptr), m_nBaseRecords(0),
      m_nBasePresets(0), m_nBaseMarks(0), m_bLoadWaitRanOut(false) {
    m_szWatFilePath[0] = 0;
    m_szModulePath[0] = 0;
}

CWat::~CWat() {
    FreeLockedBlock(m_pHeader);
    FreeLockedBlock(m_pTable);
    FreeLockedBlock(m_pBase);
}

// ------------------------------------------------------------ loading

// Every accessor loads a file that is not loaded: while another holder
// keeps the lock of a missing file, each would wait out the bound again.
int CWat::LoadFile() { return LoadWaiting(m_bLoadWaitRanOut ? LockWait::None : LockWait::Load); }

int CWat::LoadWaiting(LockWait wait) {
    if (TestModelFeatures(kNoWatermarksFlag)) return 0;
    Flnx().GetUIResModulePath(m_szModulePath, MAX_PATH);
    if (!Flnx().GetWatFilePath(m_szWatFilePath, MAX_PATH, 2)) return 0;
    // The file is read under its lock too: a reader holding it open would
    // keep a writer from replacing it. It is made or made again only under
    // the lock.
    const SharedFileLock lock(m_szWatFilePath, wait);
    if (lock.RanOut()) m_bLoadWaitRanOut = true;
    // Every user may change the folder: the file is read through opens that
    // follow no link, and a link or second name found is missing.
    CVXFile probe(m_szWatFilePath);
    if (!probe.OpenSharedForReading(FILE_SHARE_READ | FILE_SHARE_WRITE)) {
        // A file that exists but cannot be read is not ours to replace.
        if ((!probe.WasRefused() && !FileIsMissing(m_szWatFilePath)) || !lock.Held()) return 0;
        CreateDefaultFile();
    }
    probe.Close();
    if (ReadWatFile(lock.Held()) == 0 && lock.Held()) CheckFileVersion();
    if (m_pHeader == nullptr) return 0;
    m_bLoadWaitRanOut = false;
    return 1;
}

bool CWat::ReserveTable(unsigned long long records) {
    if (m_pTable != nullptr && records <= m_nTableRecords) return true;
    const unsigned long long bytes = records * kWatRecordSize;
    if (bytes == 0 || bytes > static_cast<SIZE_T>(-1) / 2) return false;
    BYTE* table = static_cast<BYTE*>(AllocLockedBlock(static_cast<SIZE_T>(bytes)));
    if (table == nullptr) return false;
    FreeLockedBlock(m_pTable);
    m_pTable = table;
    m_nTableRecords = records;
    return true;
}

int CWat::ReadWatFile(bool rebuild) {
    CVXFile file(m_szWatFilePath);
    if (!file.OpenSharedForReading(FILE_SHARE_READ | FILE_SHARE_WRITE)) return 0;
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file.GetHandle(), &size)) return 0;

    FreeLockedBlock(m_pHeader);
    m_pHeader = static_cast<BYTE*>(AllocLockedBlock(kWatHeaderSize));
    if (m_pHeader == nullptr) return 0;
    auto drop = [&] {
        FreeLockedBlock(m_pHeader);
        m_pHeader = nullptr;
        return 0;
    };
    // A short header keeps zeros, which no version matches.
    file.Read(m_pHeader, kWatHeaderSize);
    if (ReadAt<DWORD>(m_pHeader, hdr::kVersion) != kWatFileVersion) {
        ReportError(L"Version Error of wat file");
        return drop();
    }
    int presets = 0, users = 0, capacity = 0, modelCapacity = 0;
    GetModelUnknown62(&modelCapacity);
    // Presets that are not whole leave the file to be made again; of the
    // user marks only the whole ones are read.
    if (!WatHeaderCountsFit(m_pHeader, static_cast<ULONGLONG>(size.QuadPart), presets, users, capacity,
                            modelCapacity))
        return drop();
    if (!ReserveTable(0ULL + presets + capacity)) return drop();
    const DWORD bytes = static_cast<DWORD>((0ULL + presets + users) * kWatRecordSize);
    if (bytes != 0 && file.Read(m_pTable, bytes) != static_cast<int>(bytes)) return drop();
    m_nPresetCount = presets;
    m_nUserCount = users;
    m_nMarkCount = presets + users;
    m_nUserCapacity = capacity;
    // A save then claims no records that do not follow.
    WriteAt<int>(m_pHeader, hdr::kUsers, users);
    WriteAt<int>(m_pHeader, hdr::kCapacity, capacity);
    RememberFile(StampOfHandle(file.GetHandle()));
    file.Close();

    if (rebuild && ReadAt<WORD>(m_pHeader, hdr::kLanguage) != GetModuleLanguage()) {
        // The presets are made again in the module's language; the user's
        // watermarks follow them. They are written with the presets in one
        // go, so that no moment leaves a file without them. When the file
        // cannot be made again, the one read stays in use.
        ScopedLockedBlock kept(users != 0 ? static_cast<SIZE_T>(users) * kWatRecordSize : 1);
        if (kept.get() == nullptr) return 1;
        if (users != 0)
            std::memcpy(kept.get(), m_pTable + static_cast<size_t>(presets) * kWatRecordSize,
                        static_cast<size_t>(users) * kWatRecordSize);
        CreateDefaultFile(kept.get(), users);
        if (m_pHeader == nullptr) return 0;
    }
    return 1;
}

bool WatHeaderCountsFit(const BYTE* header, ULONGLONG fileSize, int& presets, int& users, int& capacity,
                        int modelCapacity) {
    presets = ReadAt<int>(header, hdr::kPresets);
    users = ReadAt<int>(header, hdr::kUsers);
    capacity = ReadAt<int>(header, hdr::kCapacity);
    if (presets < 0 || presets > kMostWatermarkPresets || users > kMostUserWatermarks) return false;
    const unsigned long long whole = (fileSize > kWatHeaderSize ? fileSize - kWatHeaderSize : 0) / kWatRecordSize;
    if (static_cast<unsigned long long>(presets) > whole) return false;
    users = users < 0 ? 0 : static_cast<int>(std::min<unsigned long long>(users, whole - presets));
    // The capacity is room reserved, not records read: any user may write
    // the header, so no more is taken than the model's own word.
    if (capacity < 0 || capacity > modelCapacity) capacity = std::max(modelCapacity, 0);
    capacity = std::max(capacity, users);
    return true;
}

int CWat::CheckFileVersion() {
    BYTE header[kWatHeaderSize] = {};
    LARGE_INTEGER size = {};
    {
        CVXFile file(m_szWatFilePath);
        if (!file.OpenSharedForReading(FILE_SHARE_READ | FILE_SHARE_WRITE) || !GetFileSizeEx(file.GetHandle(), &size))
            return 0;
        file.Read(header, kWatHeaderSize);
    }
    // Presets that are negative or cut short are as unreadable as another
    // version's layout.
    int presets = 0, users = 0, capacity = 0;
    if (ReadAt<DWORD>(header, hdr::kVersion) == kWatFileVersion &&
        WatHeaderCountsFit(header, static_cast<ULONGLONG>(size.QuadPart), presets, users, capacity))
        return 1;
    // The old layout cannot be read; its copy stays beside the new file.
    if (!KeepCopyOfOldFile(m_szWatFilePath, kLargestWatFile)) return 0;
    return CreateDefaultFile();
}

int CWat::LoadModule() {
    if (!m_module) m_module.reset(LoadLibraryExW(m_szModulePath, nullptr, LOAD_LIBRARY_AS_DATAFILE));
    return m_module ? 1 : 0;
}

WORD CWat::GetModuleLanguage() { return ResourceModuleLanguage(m_szModulePath); }

namespace {

DWORD ReadModuleLanguage(const wchar_t* path) {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &handle);
    ScopedLockedBlock block(size != 0 ? size : 1);
    if (size == 0 || block.get() == nullptr) return 0x0409;
    WORD* translation = nullptr;
    UINT length = 0;
    if (!GetFileVersionInfoW(path, 0, size, block.get()) ||
        !VerQueryValueW(block.get(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                        &length) ||
        translation == nullptr || length < sizeof(WORD))
        return 1033;
    return translation[0];
}

}  // namespace

// Asked by every default record and every load of the watermark file; the
// module's version block is read once per version of the module.
WORD ResourceModuleLanguage(const wchar_t* path) {
    return static_cast<WORD>(CachedFileAnswer(path, kQuestionModuleLanguage, ReadModuleLanguage));
}

bool IsLocalPicturePath(const wchar_t* path) { return IsLocalFilePath(path); }

// ------------------------------------------------------------ presets

void CWat::BuildPreset(BYTE* record, int index, const wchar_t* colours, size_t colourCount) {
    WriteAt<WORD>(record, rec::kIndex, static_cast<WORD>(index));
    WriteAt<DWORD>(record, rec::kResourceId, kWatBitmapFirstId + index);
    // A letter the colour string does not hold leaves the preset black.
    SetColour(record, static_cast<size_t>(index) < colourCount ? colours[index] : 0);
    std::memset(record + rec::kName, 0, rec::kNameChars * sizeof(wchar_t));
    std::memset(record + rec::kBitmapPath, 0, MAX_PATH * sizeof(wchar_t));
    std::memset(record + rec::kCompanionPath, 0, MAX_PATH * sizeof(wchar_t));
    std::memset(record + rec::kUnknown298, 0, 128);

    std::wstring text;
    LoadResourceStringW(m_module.get(), text, kWatNameStringFirst + index);
    SafeCopyW(TextAt(record, rec::kName), rec::kNameChars, text.c_str());

    std::wstring bitmap;
    LoadResourceStringW(m_module.get(), bitmap, kWatBitmapStringFirst + index);
    wchar_t driverFolder[MAX_PATH] = {};
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(driverFolder), sizeof driverFolder,
                                    &needed))
        driverFolder[0] = 0;
    wchar_t folder[MAX_PATH];
    SafeFormatW(folder, MAX_PATH, L"%s%s", driverFolder, L"\\3\\");
    SafeFormatW(TextAt(record, rec::kBitmapPath), MAX_PATH, L"%s%s", folder, bitmap.c_str());

    // The companion file sits beside the watermark file, named after the
    // bitmap with the extension SWB.
    wchar_t companion[MAX_PATH];
    SafeCopyW(companion, MAX_PATH, m_szWatFilePath);
    size_t cut = 0;
    for (size_t i = wcslen(companion); i-- > 1;) {
        if (companion[i] == L'\\' || companion[i] == L'/') {
            cut = i + 1;
            break;
        }
    }
    companion[cut] = 0;
    AppendTextW(companion, MAX_PATH, bitmap.c_str());
    // Only the file name's own dot counts: a dot in a folder name is no
    // extension.
    if (wchar_t* dot = wcsrchr(companion + cut, L'.')) {
        dot[1] = 0;
        AppendTextW(companion, MAX_PATH, L"SWB");
    }
    SafeCopyW(TextAt(record, rec::kCompanionPath), MAX_PATH, companion);

    WriteAt<WORD>(record, rec::kAspectRatio, ComputeAspectRatio(record, index));
}

int CWat::CreateDefaultFile(const BYTE* kept, int keptCount) {
    if (!LoadModule()) return 0;
    std::wstring text;
    LoadResourceStringW(m_module.get(), text, kWatPresetCountString);
    const long parsed = wcstol(text.c_str(), nullptr, 10);
    const int presets = parsed > 0 && parsed <= kMostWatermarkPresets ? static_cast<int>(parsed) : 0;
    std::wstring colours;
    LoadResourceStringW(m_module.get(), colours, kWatColourString);

    int capacity = 0;
    GetModelUnknown62(&capacity);
    // Kept user watermarks all stay, even where the model now holds fewer.
    if (capacity < keptCount) capacity = keptCount;

    const int records = presets + keptCount;
    const SIZE_T bytes = kWatHeaderSize + static_cast<SIZE_T>(records) * kWatRecordSize;
    ScopedLockedBlock image(bytes);
    if (image.get() == nullptr) return 0;
    BYTE* header = image.get();
    WriteAt<WORD>(header, hdr::kLanguage, GetModuleLanguage());
    WriteAt<DWORD>(header, hdr::kVersion, kWatFileVersion);
    WriteAt<int>(header, hdr::kPresets, presets);
    WriteAt<int>(header, hdr::kUsers, keptCount);
    WriteAt<int>(header, hdr::kCapacity, capacity);

    BYTE* table = header + kWatHeaderSize;
    for (int i = 0; i < presets; ++i) {
        BYTE* record = table + static_cast<size_t>(i) * kWatRecordSize;
        WriteAt<short>(record, rec::kSize, 50);
        WriteAt<int>(record, rec::kUnknown428, 0);
        WriteAt<int>(record, rec::kUnknown432, 0);
        WriteAt<short>(record, rec::kDensity, 20);
        WriteAt<short>(record, rec::kPosition, 0);
        WriteAt<WORD>(record, rec::kStyle, 1);
        WriteAt<int>(record, rec::kKind, 2);
        BuildPreset(record, i, colours.c_str(), colours.size());
    }
    for (int k = 0; k < keptCount; ++k) {
        BYTE* record = table + static_cast<size_t>(presets + k) * kWatRecordSize;
        std::memcpy(record, kept + static_cast<size_t>(k) * kWatRecordSize, kWatRecordSize);
        WriteAt<WORD>(record, rec::kIndex, static_cast<WORD>(presets + k));
    }
    if (!WriteFileReplacing(m_szWatFilePath, {{image.get(), static_cast<DWORD>(bytes)}}, FilePlace::SharedFolder))
        return 0;
    return ReadWatFile(false);
}

WORD CWat::ComputeAspectRatio(const BYTE* record, int index) {
    if (record == nullptr) return 0;
    if (ReadAt<DWORD>(record, rec::kResourceId) != 0 && LoadModule()) {
        HRSRC found = FindResourceW(m_module.get(), MAKEINTRESOURCEW(kWatBitmapFirstId + index),
                                    MAKEINTRESOURCEW(kWatBitmapType));
        if (found == nullptr) return 0;
        HGLOBAL loaded = LoadResource(m_module.get(), found);
        const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
        return bytes != nullptr ? AspectOfImage(static_cast<const BYTE*>(bytes), SizeofResource(m_module.get(), found)) : 0;
    }
    wchar_t path[MAX_PATH + 1];
    SafeCopyNW(path, MAX_PATH + 1, reinterpret_cast<const wchar_t*>(record + rec::kBitmapPath), MAX_PATH);
    // Every merge with a mark on reads this, in the spooler too: only a
    // path IsLocalPicturePath takes, through no link in any folder of it.
    const HandleOwner file = OpenNamedLocalFile(path, GENERIC_READ);
    BYTE image[kBitmapFileHeaderSize + 40] = {};
    DWORD read = 0;
    if (!file || !ReadFile(file.get(), image, sizeof image, &read, nullptr)) return 0;
    return read > 0 ? AspectOfImage(image, read) : 0;
}

// ------------------------------------------------------------ saving

int CWat::Save() {
    if (m_pHeader == nullptr && !LoadWaiting(LockWait::Bounded)) return 0;
    const SharedFileLock lock(m_szWatFilePath);
    if (!lock.Held() || !CatchUp()) return 0;
    if (m_nMarkCount < 0 || static_cast<unsigned long long>(m_nMarkCount) > m_nTableRecords) return 0;
    if (!WriteFileReplacing(m_szWatFilePath, {{m_pHeader, kWatHeaderSize},
                                              {m_pTable, static_cast<DWORD>(m_nMarkCount) * kWatRecordSize}},
                            FilePlace::SharedFolder))
        return 0;
    RememberFile(StampOfFile(m_szWatFilePath));
    return 1;
}

// ------------------------------------------------------------ accessors

BYTE* CWat::RecordAt(WORD index) {
    if (m_pHeader == nullptr && !LoadFile()) return nullptr;
    if (index >= m_nMarkCount || index >= m_nTableRecords) return nullptr;
    return m_pTable + static_cast<size_t>(index) * kWatRecordSize;
}

int CWat::GetMarkCount(int* count) { return m_pHeader != nullptr || LoadFile() ? StoreInt(count, m_nMarkCount) : 0; }
int CWat::GetPresetCount(int* count) {
    return m_pHeader != nullptr || LoadFile() ? StoreInt(count, m_nPresetCount) : 0;
}
int CWat::GetUserCount(int* count) { return m_pHeader != nullptr || LoadFile() ? StoreInt(count, m_nUserCount) : 0; }
int CWat::GetExtraCount(int* count) {
    return m_pHeader != nullptr || LoadFile() ? StoreInt(count, m_nUserCapacity) : 0;
}

namespace {

int CopyText(BYTE* record, size_t offset, size_t fieldChars, wchar_t* buffer, int count) {
    if (record == nullptr || buffer == nullptr || count <= 0) return 0;
    SafeCopyNW(buffer, static_cast<size_t>(count), TextAt(record, offset), fieldChars);
    return 1;
}

template <class T>
int GetValue(BYTE* record, size_t offset, int* value) {
    if (record == nullptr || value == nullptr) return 0;
    *value = static_cast<int>(ReadAt<T>(record, offset));
    return 1;
}

template <class T>
int SetValue(BYTE* record, size_t offset, int value) {
    if (record == nullptr) return 0;
    WriteAt<T>(record, offset, static_cast<T>(value));
    return 1;
}

int CopyOut(BYTE* record, size_t offset, size_t length, void* out, int size) {
    if (record == nullptr || out == nullptr || size != static_cast<int>(length)) return 0;
    std::memcpy(out, record + offset, length);
    return 1;
}

int CopyIn(BYTE* record, size_t offset, size_t length, const void* in, int size) {
    if (record == nullptr || in == nullptr || size != static_cast<int>(length)) return 0;
    std::memmove(record + offset, in, length);
    return 1;
}

}  // namespace

int CWat::GetName(WORD index, wchar_t* buffer, int count) {
    return CopyText(RecordAt(index), rec::kName, rec::kNameChars, buffer, count);
}
int CWat::GetMarkBitmapPath(WORD index, wchar_t* buffer, int count) {
    if (buffer == nullptr || count <= 0) return 0;
    wchar_t path[MAX_PATH + 1] = {};
    if (!CopyText(RecordAt(index), rec::kBitmapPath, MAX_PATH, path, MAX_PATH + 1)) return 0;
    if (!IsLocalPicturePath(path)) path[0] = 0;
    SafeCopyNW(buffer, static_cast<size_t>(count), path, MAX_PATH);
    return path[0] != 0 ? 1 : 0;
}
int CWat::GetMarkCompanionPath(WORD index, wchar_t* buffer, int count) {
    return CopyText(RecordAt(index), rec::kCompanionPath, MAX_PATH, buffer, count);
}
int CWat::GetMarkKind(WORD index, int* value) { return GetValue<int>(RecordAt(index), rec::kKind, value); }
int CWat::GetResourceId(WORD index, int* value) {
    return GetValue<DWORD>(RecordAt(index), rec::kResourceId, value);
}
int CWat::GetColor(WORD index, void* value, int size) { return CopyOut(RecordAt(index), rec::kColour, 4, value, size); }
int CWat::GetMarkDensity(WORD index, int* value) { return GetValue<short>(RecordAt(index), rec::kDensity, value); }
int CWat::GetMarkPosition(WORD index, int* value) { return GetValue<short>(RecordAt(index), rec::kPosition, value); }
int CWat::GetMarkRect(WORD index, void* block, int size) {
    return CopyOut(RecordAt(index), rec::kRect, 16, block, size);
}
int CWat::GetMarkSize(WORD index, int* value) { return GetValue<short>(RecordAt(index), rec::kSize, value); }
int CWat::GetMarkStyle(WORD index, int* value) { return GetValue<WORD>(RecordAt(index), rec::kStyle, value); }
int CWat::GetRecord(WORD index, void* record, int size) {
    return CopyOut(RecordAt(index), 0, kWatRecordSize, record, size);
}
int CWat::GetAspectRatio(WORD index, int* value) {
    return GetValue<short>(RecordAt(index), rec::kAspectRatio, value);
}

// The counts must keep the table's bounds: the user count never passes the
// capacity and the mark count never the records the table holds, since
// saving writes that many.
int CWat::SetUserCount(int count) {
    if ((m_pHeader == nullptr && !LoadFile()) || count < 0 || count > m_nUserCapacity) return 0;
    m_nUserCount = count;
    WriteAt<int>(m_pHeader, hdr::kUsers, count);
    return 1;
}

int CWat::SetMarkCount(int count) {
    if ((m_pHeader == nullptr && !LoadFile()) || count < 0 || static_cast<unsigned long long>(count) > m_nTableRecords)
        return 0;
    m_nMarkCount = count;
    return 1;
}

int CWat::SetMarkPosition(WORD index, int value) { return SetValue<short>(RecordAt(index), rec::kPosition, value); }
int CWat::SetMarkRect(WORD index, const void* block, int size) {
    return CopyIn(RecordAt(index), rec::kRect, 16, block, size);
}
int CWat::SetMarkSize(WORD index, int value) { return SetValue<short>(RecordAt(index), rec::kSize, value); }
int CWat::SetMarkStyle(WORD index, int value) { return SetValue<WORD>(RecordAt(index), rec::kStyle, value); }
int CWat::SetRecord(WORD index, const void* record, int size) {
    return CopyIn(RecordAt(index), 0, kWatRecordSize, record, size);
}
int CWat::SetAspectRatio(WORD index, int value) {
    return SetValue<short>(RecordAt(index), rec::kAspectRatio, value);
}

BYTE* CWat::GetTable() { return m_pHeader != nullptr || LoadFile() ? m_pTable : nullptr; }

int CWat::SetTable(const void* records, SIZE_T length) {
    if (records == nullptr || (m_pHeader == nullptr && !LoadFile())) return 0;
    const unsigned long long room = (0ULL + m_nUserCapacity + m_nPresetCount) * kWatRecordSize;
    if (length > room || length > m_nTableRecords * kWatRecordSize) return 0;
    std::memmove(m_pTable, records, length);
    return 1;
}
