// CWat: the watermarks of the printer's model. The built-in watermarks come
// from the user-interface resource module; the user's own follow them. All
// live as fixed records in one watermark file of the driver's shared data
// folder, which is made on first use and made again when the module speaks
// another language than the one stamped in the file. The object is its
// settings object's thread's; the file, which every process shares, is
// read and written only under its named lock (SharedDataFile.h).
#pragma once
#include <windows.h>

#include "CfgDat.h"
#include "SharedDataFile.h"
#include "SharedFileBounds.h"
#include "base/Owners.h"

constexpr DWORD kWatFileVersion = 0x1000;
constexpr DWORD kWatHeaderSize = 18;
constexpr DWORD kWatRecordSize = 1496;
// Resource type of the built-in watermarks' bitmaps; preset i has the id
// kWatBitmapFirstId + i.
constexpr WORD kWatBitmapType = 16000;
constexpr WORD kWatBitmapFirstId = 16001;
// Strings of the resource module that describe the built-in watermarks.
constexpr UINT kWatPresetCountString = 1830;
constexpr UINT kWatColourString = 1831;
constexpr UINT kWatNameStringFirst = 1840;
constexpr UINT kWatBitmapStringFirst = 1860;

// Where the fields of the file's header sit.
namespace wat_header {
constexpr size_t kLanguage = 0;   // WORD
constexpr size_t kVersion = 2;    // DWORD
constexpr size_t kPresets = 6;    // int
constexpr size_t kUsers = 10;     // int
constexpr size_t kCapacity = 14;  // int
}  // namespace wat_header

// Reads a header's counts for a file of fileSize bytes, which any user may
// have written or a write left short. False when the presets are negative,
// not whole or more than kMostWatermarkPresets, or the users more than
// kMostUserWatermarks (SharedFileBounds.h): no such file was written here.
// Users: the header's count within 0 and the whole records that follow the
// presets. Capacity: the header's when within 0 and modelCapacity (the
// model's word), else modelCapacity; at least the users.
bool WatHeaderCountsFit(const BYTE* header, ULONGLONG fileSize, int& presets, int& users, int& capacity,
                        int modelCapacity = 0);
// The largest file the bounds allow: the most a copy kept aside takes of a
// refused file.
constexpr unsigned long long kLargestWatFile =
    kWatHeaderSize + (0ULL + kMostWatermarkPresets + kMostUserWatermarks) * kWatRecordSize;

// Where the fields of a watermark record sit.
namespace wat_record {
constexpr size_t kIndex = 0;         // WORD
constexpr size_t kResourceId = 2;    // DWORD
constexpr size_t kKind = 6;        // int
constexpr size_t kName = 10;         // 32 wide characters
constexpr size_t kNameChars = 32;
constexpr size_t kPosition = 122;    // short
constexpr size_t kStyle = 124;    // WORD
constexpr size_t kRect = 126;    // 16 bytes
constexpr size_t kUnknown298 = 298;    // 128 bytes
constexpr size_t kSize = 426;    // short
constexpr size_t kUnknown428 = 428;    // int
constexpr size_t kUnknown432 = 432;    // int
constexpr size_t kColour = 436;      // blue, green, red, fourth byte
constexpr size_t kDensity = 440;    // short
constexpr size_t kBitmapPath = 442;  // MAX_PATH wide characters
// What the picture file was when its cache file was made.
constexpr size_t kPictureFileSize = 962;  // int
constexpr size_t kPictureFileDate = 966;  // WORD, DOS date
constexpr size_t kPictureFileTime = 968;  // WORD, DOS time
constexpr size_t kCompanionPath = 970;
constexpr size_t kAspectRatio = 1490;  // 16 bits
}  // namespace wat_record

// The colour word (bytes blue, green, red, 0) that a letter of the colour
// string names: A, B, F, L, R or Y; black for any other character.
DWORD WatermarkColourOfLetter(wchar_t letter);

// The first language of a resource module's version information; 1033
// when it has none or it cannot be read.
WORD ResourceModuleLanguage(const wchar_t* path);

// The records are written by any user of the machine: a picture path is
// used only when it names a file of a local drive ("X:\..." on a drive
// that is not a network one), no device and no stream.
bool IsLocalPicturePath(const wchar_t* path);

class CWat : public virtual CCfgDat {
public:
    ~CWat() override;

    // Writes this copy under the file's lock; when another writer replaced
    // the file since it was read here, this copy's changes since then are
    // first made again on that file (built-in marks known by their place,
    // the user's by their names). 1 written, 0 not.
    virtual int Save();
    virtual int GetMarkCount(int* count);
    virtual int GetPresetCount(int* count);
    virtual int GetUserCount(int* count);
    virtual int GetExtraCount(int* count);
    virtual int GetName(WORD index, wchar_t* buffer, int count);
    // 0, and an empty buffer, for a path IsLocalPicturePath refuses.
    virtual int GetMarkBitmapPath(WORD index, wchar_t* buffer, int count);
    virtual int GetMarkCompanionPath(WORD index, wchar_t* buffer, int count);
    virtual int GetMarkKind(WORD index, int* value);
    virtual int GetResourceId(WORD index, int* value);
    virtual int GetColor(WORD index, void* value, int size);
    virtual int GetMarkDensity(WORD index, int* value);
    virtual int GetMarkPosition(WORD index, int* value);
    virtual int GetMarkRect(WORD index, void* block, int size);
    virtual int GetMarkSize(WORD index, int* value);
    virtual int GetMarkStyle(WORD index, int* value);
    virtual int GetRecord(WORD index, void* record, int size);
    virtual int GetAspectRatio(WORD index, int* value);
    virtual int SetUserCount(int count);
    virtual int SetMarkPosition(WORD index, int value);
    virtual int SetMarkRect(WORD index, const void* block, int size);
    virtual int SetMarkSize(WORD index, int value);
    virtual int SetMarkStyle(WORD index, int value);
    virtual int SetMarkCount(int count);
    virtual int SetRecord(WORD index, const void* record, int size);
    virtual int SetAspectRatio(WORD index, int value);
    virtual BYTE* GetTable();
    virtual int SetTable(const void* records, SIZE_T length);

    // 1 when the file is loaded (made first when it is missing), else 0.
    // Once a load's wait for another holder of the file's lock ran out, the
    // loads that follow do not wait for it until one succeeds, nor a load of
    // any object of the process while that run-out is recent
    // (RanOutLately): a file still missing reads as none, one that has
    // appeared is read, and nothing is made or replaced without the lock.
    int LoadFile();
    // After a Save that failed: the marks go back to the file's as last
    // read or written here.
    void GoBackToFile();
    // The width x 100 / height of a record's bitmap, kept in 16 bits: the
    // module's bitmap resource when the record names one, else its bitmap
    // file; 0 when there is none or it is no bitmap.
    WORD ComputeAspectRatio(const BYTE* record, int index);
    // The first language of the resource module's version information.
    WORD GetModuleLanguage();
    // The watermark file, in the shared data folder ("" before loading).
    const wchar_t* GetWatermarkFilePath() const { return m_szWatFilePath; }

protected:
    CWat();

    // Makes the file from the module's presets, followed by keptCount user
    // records taken from kept (renumbered), and reads it.
    int CreateDefaultFile(const BYTE* kept = nullptr, int keptCount = 0);
    // Reads the file; a language other than the module's rebuilds it when
    // rebuild is set. 0 when it cannot be read, has another version or its
    // presets are not whole.
    int ReadWatFile(bool rebuild);
    int CheckFileVersion();

private:
    // The record at index after loading, or null.
    BYTE* RecordAt(WORD index);
    int LoadModule();
    void BuildPreset(BYTE* record, int index, const wchar_t* colours, size_t colourCount);
    // Makes room for records records in the table (kept when big enough).
    bool ReserveTable(unsigned long long records);
    int CatchUp();
    int LoadWaiting(LockWait wait);
    // The file as read or written here becomes the base that this copy's
    // own changes are measured against.
    void RememberFile(const SharedFileStamp& stamp);

    int m_nMarkCount;
    int m_nPresetCount;
    int m_nUserCount;
    int m_nUserCapacity;
    BYTE* m_pHeader;
    BYTE* m_pTable;
    // Records the table has room for.
    unsigned long long m_nTableRecords;
    wchar_t m_szWatFilePath[MAX_PATH];
    wchar_t m_szModulePath[MAX_PATH];
    ModuleOwner m_module;
    // The file as it was last read or written here.
    SharedFileStamp m_stamp;
    BYTE* m_pBase;
    unsigned long long m_nBaseRecords;
    int m_nBasePresets;
    int m_nBaseMarks;
    // A load's wait for the file's lock ran out and no load succeeded since.
    bool m_bLoadWaitRanOut;
};
