// The user-settings export file: a header that names the model, then user
// settings with their texts in the ANSI code page, so that they can be read
// into the user custom file of another computer with the same model.
#include <cstring>

#include "base/FileUtils.h"
#include "base/GlobalBlock.h"
#include "base/TextBuffers.h"
#include "Ucf.h"
#include "VXFile.h"
#include "base/StringHelpers.h"

namespace fields = ucf_fields;

namespace {

constexpr size_t kHeaderCount = 4;
constexpr size_t kHeaderModelKey = 12;
constexpr size_t kHeaderModelName = 28;
constexpr size_t kModelNameBytes = 256;
constexpr size_t kProfileNameOffsets[] = {64, 96, 128, 160, 192, 224};
constexpr size_t kProfileNameBytes = 32;
constexpr DWORD kColourAdjustmentSkipped = 7;

// Wide text of at most chars characters (terminated or not) into a cleared
// ANSI field of bytes bytes, always terminated.
void WideFieldToAnsi(const BYTE* from, size_t chars, BYTE* to, size_t bytes) {
    wchar_t text[257];
    SafeCopyNW(text, chars + 1, reinterpret_cast<const wchar_t*>(from), chars);
    std::memset(to, 0, bytes);
    if (char* ansi = WideToAnsiAlloc(text)) {
        SafeCopyNA(reinterpret_cast<char*>(to), bytes, ansi, bytes - 1);
        GlobalFree(ansi);
    }
}

// ANSI text of a field of bytes bytes (terminated or not) into a cleared
// wide field of chars characters, always terminated.
void AnsiFieldToWide(const BYTE* from, size_t bytes, BYTE* to, size_t chars) {
    char text[513];
    SafeCopyNA(text, bytes + 1, reinterpret_cast<const char*>(from), bytes);
    std::memset(to, 0, chars * sizeof(wchar_t));
    if (wchar_t* wide = AnsiToWideAlloc(text)) {
        SafeCopyNW(reinterpret_cast<wchar_t*>(to), chars, wide, chars - 1);
        GlobalFree(wide);
    }
}

DWORD RecordSizeOf(WORD version) {
    if (version == kExportVersionOld) return kUserSettingBlockSize;
    if (version == kExportVersion1000 || version == kExportVersion) return kUserSettingSize;
    return 0;
}

}  // namespace

void CUcf::ToExportRecord(const BYTE* record, BYTE* out) {
    std::memset(out, 0, kUserSettingSize);
    std::memcpy(out, record, kUserSettingBlockSize);
    WideFieldToAnsi(record, 32, out, 64);
    for (size_t at : kProfileNameOffsets) WideFieldToAnsi(record + at, 16, out + at, kProfileNameBytes);
    WideFieldToAnsi(record + fields::UserSettingName::offset, 256, out + fields::UserSettingName::offset, fields::UserSettingName::size);
    WideFieldToAnsi(record + fields::SettingComment::offset, 256, out + fields::SettingComment::offset,
                    fields::SettingComment::size);
    std::memcpy(out + fields::SettingTime::offset, record + fields::SettingTime::offset, fields::SettingTime::size);
}

void CUcf::FromExportRecord(const BYTE* exported, BYTE* out) {
    std::memcpy(out, exported, kUserSettingBlockSize);
    AnsiFieldToWide(exported, 64, out, 32);
    for (size_t at : kProfileNameOffsets) AnsiFieldToWide(exported + at, kProfileNameBytes, out + at, 16);
}

int CUcf::ExportUserSettings(const wchar_t* modelName, const wchar_t* path, const int* positions, int count) {
    if (path == nullptr || count < 0 || (count > 0 && positions == nullptr) || count > 0xFFFF || !EnsureLoaded())
        return 0;
    const SIZE_T bytes = kExportHeaderSize + static_cast<SIZE_T>(count) * kUserSettingSize;
    ScopedLockedBlock image(bytes);
    if (image.get() == nullptr) return 0;
    BYTE* header = image.get();
    const WORD version = kExportVersion, records = static_cast<WORD>(count);
    std::memcpy(header, &version, sizeof version);
    std::memcpy(header + kHeaderCount, &records, sizeof records);
    int own = 0;
    if (GetModelOwnVariant(&own)) GetModelKey(own, header + kHeaderModelKey);
    if (char* ansi = WideToAnsiAlloc(modelName != nullptr ? modelName : L"")) {
        SafeCopyNA(reinterpret_cast<char*>(header + kHeaderModelName), kModelNameBytes, ansi, kModelNameBytes - 1);
        GlobalFree(ansi);
    }
    // The list counts from the oldest setting, the end of the table.
    BYTE setting[kUserSettingSize];
    for (int k = 0; k < count; ++k) {
        if (!CopyUserSetting(m_wSettingCount - 1 - positions[k], setting)) return 0;
        ToExportRecord(setting, header + kExportHeaderSize + static_cast<size_t>(k) * kUserSettingSize);
    }
    // Written whole into a fresh file: a failure leaves no partial export
    // and any earlier file as it was.
    return WriteFileReplacing(path, {{image.get(), static_cast<DWORD>(bytes)}}, FilePlace::Chosen) ? 1 : 0;
}

int CUcf::CheckExportFile(const wchar_t* modelName, CVXFile* file, BYTE* header) {
    if (file == nullptr || header == nullptr) return 2;
    std::memset(header, 0, kExportHeaderSize);
    if (file->Read(header, kExportHeaderSize) != static_cast<int>(kExportHeaderSize)) return 2;
    const WORD version = ReadAt<WORD>(header, 0);
    const DWORD recordSize = RecordSizeOf(version);
    if (recordSize == 0 || ReadAt<WORD>(header, 2) != 0) return 2;
    // The records the header counts must all be in the file.
    LARGE_INTEGER size = {};
    const WORD records = ReadAt<WORD>(header, kHeaderCount);
    if (!GetFileSizeEx(file->GetHandle(), &size) ||
        kExportHeaderSize + 1ULL * records * recordSize > static_cast<unsigned long long>(size.QuadPart))
        return 2;

    int own = 0;
    BYTE key[kModelKeySize];
    if (!GetModelOwnVariant(&own) || !GetModelKey(own, key)) return 1;
    if (std::memcmp(header + kHeaderModelKey, key, kModelKeySize) != 0) return 3;

    char name[kModelNameBytes + 1];
    SafeCopyNA(name, sizeof name, reinterpret_cast<const char*>(header + kHeaderModelName), kModelNameBytes);
    char* ansi = WideToAnsiAlloc(modelName != nullptr ? modelName : L"");
    const bool sameName = ansi != nullptr && lstrcmpA(ansi, name) == 0;
    if (ansi != nullptr) GlobalFree(ansi);
    if (!sameName) return 4;

    int used = 0;
    GetSettingCount(&used);
    if (used + records > m_nSettingCapacity) return 5;
    return 0;
}

int CUcf::ReadExportedSetting(CVXFile* file, BYTE* record, WORD version) {
    if (file == nullptr || record == nullptr) return 1;
    const DWORD recordSize = RecordSizeOf(version);
    BYTE exported[kUserSettingSize] = {};
    if (recordSize == 0 || file->Read(exported, recordSize) != static_cast<int>(recordSize)) {
        file->Close();
        return 1;
    }
    if (recordSize == kUserSettingBlockSize) {
        // The old form: the setting's name is its first text; no comment.
        BYTE converted[kUserSettingBlockSize];
        FromExportRecord(exported, converted);
        std::memset(record, 0, kUserSettingSize);
        std::memcpy(record, converted, kUserSettingBlockSize);
        SafeCopyNW(reinterpret_cast<wchar_t*>(record + fields::UserSettingName::offset), 256,
                   reinterpret_cast<const wchar_t*>(record), 255);
        SYSTEMTIME now;
        GetLocalTime(&now);
        std::memcpy(record + fields::SettingTime::offset, &now, sizeof now);
    } else {
        FromExportRecord(exported, record);
        AnsiFieldToWide(exported + fields::UserSettingName::offset, fields::UserSettingName::size, record + fields::UserSettingName::offset, 256);
        AnsiFieldToWide(exported + fields::SettingComment::offset, fields::SettingComment::size,
                        record + fields::SettingComment::offset, 256);
        std::memcpy(record + fields::SettingTime::offset, exported + fields::SettingTime::offset,
                    fields::SettingTime::size);
    }
    return ReadAt<WORD>(record, fields::UserSettingColorAdjustMethod::offset) == 1 ? kColourAdjustmentSkipped : 0;
}
