// CUcf: the user custom file of the printer's model. It holds the user
// settings (named snapshots of the quality and colour settings), the user
// paper sizes and the short names of long colour-profile file names, each
// table of a size fixed by the model configuration. Loaded on first use,
// written whole after every change. The object is its settings object's
// thread's; the file, which every process shares, is read and written only
// under its named lock (SharedDataFile.h).
#pragma once
#include <windows.h>

#include "CfgDat.h"
#include "RecordFields.h"
#include "SharedDataFile.h"

class CVXFile;

constexpr WORD kUcfFileVersion = 0x1001;
constexpr DWORD kUcfHeaderSize = 16;
constexpr DWORD kUserSettingSize = 1456;
constexpr DWORD kUserPaperSize = 192;
constexpr DWORD kProfileNameSize = 552;
// The part of a user setting that copies DEVMODE blocks.
constexpr DWORD kUserSettingBlockSize = 408;
constexpr int kProfileTableGrowth = 50;
// Ids of user settings and user papers start here.
constexpr int kFirstUserId = 768;
// Record states.
constexpr int kRecordInUse = 2;
constexpr int kRecordFree = 3;
// A change whose file could not be written: this copy is the file's again.
constexpr int kUcfNotWritten = 4;
// An addition that found the table full.
constexpr int kUcfTableFull = 3;

constexpr DWORD kExportHeaderSize = 284;
constexpr WORD kExportVersion = 0x1001;
constexpr WORD kExportVersionOld = 0x0710;
constexpr WORD kExportVersion1000 = 0x1000;

// Where the fields of the user records sit.
enum class UcfTable { Setting, Paper };

template <UcfTable Table, size_t Offset, class T>
using UcfField = RecordField<Table, Offset, T, Table == UcfTable::Setting ? kUserSettingSize : kUserPaperSize>;

namespace ucf_fields {
using SettingText0 = UcfField<UcfTable::Setting, 0, wchar_t[32]>;
using SettingBlock = UcfField<UcfTable::Setting, 0, BYTE[kUserSettingBlockSize]>;
using UserSettingSourceProfile1 = UcfField<UcfTable::Setting, 64, wchar_t[16]>;
using UserSettingSourceProfile2 = UcfField<UcfTable::Setting, 96, wchar_t[16]>;
using UserSettingSourceProfile3 = UcfField<UcfTable::Setting, 128, wchar_t[16]>;
using UserSettingPrinterProfile1 = UcfField<UcfTable::Setting, 160, wchar_t[16]>;
using UserSettingPrinterProfile2 = UcfField<UcfTable::Setting, 192, wchar_t[16]>;
using UserSettingPrinterProfile3 = UcfField<UcfTable::Setting, 224, wchar_t[16]>;
using UserSettingProfileIntent1 = UcfField<UcfTable::Setting, 256, int>;
using UserSettingProfileIntent2 = UcfField<UcfTable::Setting, 260, int>;
using UserSettingProfileIntent3 = UcfField<UcfTable::Setting, 264, int>;
using UserSettingColorManagementFlags = UcfField<UcfTable::Setting, 268, DWORD>;
using UserSettingColorManagementMode = UcfField<UcfTable::Setting, 272, int>;
using UserSettingPrintModeId = UcfField<UcfTable::Setting, 286, short>;
using UserSettingMediaId = UcfField<UcfTable::Setting, 288, DWORD>;
using UserSettingColorMode = UcfField<UcfTable::Setting, 292, short>;
using UserSettingColorAdjustMethod = UcfField<UcfTable::Setting, 296, WORD>;
using UserSettingSpecialWord = UcfField<UcfTable::Setting, 320, WORD>;
using UserSettingExtraFlags = UcfField<UcfTable::Setting, 322, WORD>;
using UserSettingColorAdjustExtra = UcfField<UcfTable::Setting, 336, short>;
using UserSettingColorAdjust9 = UcfField<UcfTable::Setting, 338, short>;
using UserSettingColorAdjust10 = UcfField<UcfTable::Setting, 340, short>;
using UserSettingColorAdjust6 = UcfField<UcfTable::Setting, 342, short>;
using UserSettingColorAdjust7 = UcfField<UcfTable::Setting, 344, short>;
using UserSettingColorAdjust8 = UcfField<UcfTable::Setting, 346, short>;
using UserSettingColorAdjust11 = UcfField<UcfTable::Setting, 348, short>;
using UserSettingSourceMask = UcfField<UcfTable::Setting, 376, DWORD>;
using UserSettingInkOptions = UcfField<UcfTable::Setting, 380, DWORD>;
using UserSettingCompanionFlags = UcfField<UcfTable::Setting, 384, DWORD>;
using UserSettingItemFlags = UcfField<UcfTable::Setting, 388, DWORD>;
using UserSettingState = UcfField<UcfTable::Setting, 404, WORD>;
using UserSettingName = UcfField<UcfTable::Setting, 408, wchar_t[256]>;
using SettingComment = UcfField<UcfTable::Setting, 920, wchar_t[256]>;
using SettingTime = UcfField<UcfTable::Setting, 1432, SYSTEMTIME>;
using SettingId = UcfField<UcfTable::Setting, 1448, DWORD>;
using PaperRecord = UcfField<UcfTable::Paper, 0, BYTE[kUserPaperSize]>;
using UserPaperId = UcfField<UcfTable::Paper, 0, short>;
using UserPaperCopiedWord2 = UcfField<UcfTable::Paper, 2, short>;
using UserPaperUnit = UcfField<UcfTable::Paper, 4, short>;
using UserPaperLandscape = UcfField<UcfTable::Paper, 6, WORD>;
using UserPaperExtent = UcfField<UcfTable::Paper, 8, BYTE[8]>;
using P12 = UcfField<UcfTable::Paper, 12, int>;
using UserPaperSourceMask = UcfField<UcfTable::Paper, 16, DWORD>;
using UserPaperFlags = UcfField<UcfTable::Paper, 20, DWORD>;
using UserPaperChoiceWord = UcfField<UcfTable::Paper, 24, DWORD>;
using UserPaperMarginSet = UcfField<UcfTable::Paper, 28, short>;
using UserPaperRotatedMarginSet = UcfField<UcfTable::Paper, 30, short>;
using UserPaperMarginSetForChoice0 = UcfField<UcfTable::Paper, 32, short>;
using UserPaperMarginSetForChoice1 = UcfField<UcfTable::Paper, 34, short>;
using UserPaperMarginSetForChoice2 = UcfField<UcfTable::Paper, 36, short>;
using UserPaperMarginSetForChoice3 = UcfField<UcfTable::Paper, 38, short>;
using UserPaperMarginSetForChoice4 = UcfField<UcfTable::Paper, 40, short>;
using UserPaperModelMarginSet = UcfField<UcfTable::Paper, 44, short>;
using UserPaperPrintOption = UcfField<UcfTable::Paper, 46, BYTE>;
using UserPaperPosition = UcfField<UcfTable::Paper, 56, short>;
using UserPaperState = UcfField<UcfTable::Paper, 58, short>;
using UserPaperName = UcfField<UcfTable::Paper, 64, wchar_t[64]>;
}  // namespace ucf_fields

// Every virtual operation in virtual-table order: OP(kind, name, field),
// named for the field's meaning; the comment keeps the old offset name.
// The kind fixes the signature and the body; kinds of a name of their own
// (SAVE ...) are written out in Ucf.cpp.
// clang-format off
#define QZ_UCF_OPERATIONS(OP) \
    OP(SAVE, Save, _) \
    OP(ENSURE_LOADED, EnsureLoaded, _) \
    OP(TEST, TestUserSettingInkOptions, UserSettingInkOptions) /* TestSettingFlags380 */ \
    OP(TEST, TestUserSettingCompanionFlags, UserSettingCompanionFlags) /* TestSettingFlags384 */ \
    OP(TEST, TestUserSettingSpecialWord, UserSettingSpecialWord) /* TestSettingFlags320 */ \
    OP(TEST, TestUserSettingExtraFlags, UserSettingExtraFlags) /* TestSettingFlags322 */ \
    OP(TEST, TestUserSettingItemFlags, UserSettingItemFlags) /* TestSettingFlags388 */ \
    OP(TEST, TestUserPaperUnit, UserPaperUnit) /* TestPaperFlags4 */ \
    OP(TEST, TestUserPaperSourceMask, UserPaperSourceMask) /* TestPaperFlags16 */ \
    OP(TEST, TestUserPaperFlags, UserPaperFlags) /* TestPaperFlags20 */ \
    OP(TEST, TestUserPaperChoiceWord, UserPaperChoiceWord) /* TestPaperFlags24 */ \
    OP(COUNT, GetSettingCount, m_wSettingCount) \
    OP(COUNT, GetPaperCount, m_wPaperCount) \
    OP(GET, GetUserPaperId, UserPaperId) /* GetPaperField0 */ \
    OP(GET, GetUserPaperUnit, UserPaperUnit) /* GetPaperField4 */ \
    OP(GET_BYTES, GetUserPaperExtent, UserPaperExtent) /* GetPaperQword8 */ \
    OP(GET, GetUserPaperSourceMask, UserPaperSourceMask) /* GetPaperField16 */ \
    OP(GET, GetUserPaperLandscape, UserPaperLandscape) /* GetPaperField6 */ \
    OP(GET, GetUserPaperPosition, UserPaperPosition) /* GetPaperField56 */ \
    OP(GET, GetUserPaperState, UserPaperState) /* GetPaperField58 */ \
    OP(GET_TEXT, GetUserPaperName, UserPaperName) /* GetPaperString64 */ \
    OP(GET_BYTES, GetPaperRecord, PaperRecord) \
    OP(GET, GetUserPaperFlags, UserPaperFlags) /* GetPaperField20 */ \
    OP(GET_TEXT, GetUserSettingName, UserSettingName) /* GetSettingString408 */ \
    OP(GET, GetUserSettingPrintModeId, UserSettingPrintModeId) /* GetSettingField286 */ \
    OP(GET, GetUserSettingColorMode, UserSettingColorMode) /* GetSettingField292 */ \
    OP(GET_BYTES, GetSettingRecord, SettingBlock) \
    OP(EQUAL_BYTES, IsSettingRecordEqual, SettingBlock) \
    OP(GET, GetUserSettingColorAdjustMethod, UserSettingColorAdjustMethod) /* GetSettingField296 */ \
    OP(GET, GetUserPaperMarginSetForChoice0, UserPaperMarginSetForChoice0) /* GetPaperField32 */ \
    OP(GET, GetUserPaperChoiceWord, UserPaperChoiceWord) /* GetPaperField24 */ \
    OP(GET, GetUserSettingMediaId, UserSettingMediaId) /* GetSettingField288 */ \
    OP(GET, GetUserPaperMarginSetForChoice1, UserPaperMarginSetForChoice1) /* GetPaperField34 */ \
    OP(GET, GetUserPaperMarginSetForChoice2, UserPaperMarginSetForChoice2) /* GetPaperField36 */ \
    OP(GET, GetUserPaperMarginSetForChoice3, UserPaperMarginSetForChoice3) /* GetPaperField38 */ \
    OP(GET, GetUserPaperMarginSetForChoice4, UserPaperMarginSetForChoice4) /* GetPaperField40 */ \
    OP(GET, GetUserPaperModelMarginSet, UserPaperModelMarginSet) /* GetPaperField44 */ \
    OP(GET, GetUserPaperMarginSet, UserPaperMarginSet) /* GetPaperField28 */ \
    OP(GET, GetUserPaperRotatedMarginSet, UserPaperRotatedMarginSet) /* GetPaperField30 */ \
    OP(GET, GetUserPaperPrintOption, UserPaperPrintOption) /* GetPaperField46 */ \
    OP(SET_BYTES, SetSettingRecord, SettingBlock) \
    OP(SET_TEXT, SetUserSettingName, UserSettingName) /* SetSettingString408 */ \
    OP(SET, SetUserSettingState, UserSettingState) /* SetSettingField404 */ \
    OP(SET_COUNT, SetSettingCount, Setting) \
    OP(SET, SetUserPaperSourceMask, UserPaperSourceMask) /* SetPaperField16 */ \
    OP(SET_BYTES, SetUserPaperExtent, UserPaperExtent) /* SetPaperQword8 */ \
    OP(SET, SetUserPaperUnit, UserPaperUnit) /* SetPaperField4 */ \
    OP(SET, SetUserPaperPosition, UserPaperPosition) /* SetPaperField56 */ \
    OP(SET_COUNT, SetPaperCount, Paper) \
    OP(SET, SetUserPaperLandscape, UserPaperLandscape) /* SetPaperField6 */ \
    OP(SET_BYTES, SetPaperRecord, PaperRecord) \
    OP(SET, SetUserPaperState, UserPaperState) /* SetPaperField58 */ \
    OP(SET_TEXT, SetUserPaperName, UserPaperName) /* SetPaperString64 */ \
    OP(SET, SetUserPaperId, UserPaperId) /* SetPaperField0 */ \
    OP(SET, SetUserPaperFlags, UserPaperFlags) /* SetPaperField20 */ \
    OP(SET, SetUserPaperChoiceWord, UserPaperChoiceWord) /* SetPaperField24 */ \
    OP(SET, SetUserPaperMarginSet, UserPaperMarginSet) /* SetPaperField28 */ \
    OP(SET, SetUserPaperRotatedMarginSet, UserPaperRotatedMarginSet) /* SetPaperField30 */ \
    OP(SET, SetUserPaperMarginSetForChoice0, UserPaperMarginSetForChoice0) /* SetPaperField32 */ \
    OP(SET, SetUserPaperMarginSetForChoice1, UserPaperMarginSetForChoice1) /* SetPaperField34 */ \
    OP(SET, SetUserPaperMarginSetForChoice2, UserPaperMarginSetForChoice2) /* SetPaperField36 */ \
    OP(SET, SetUserPaperMarginSetForChoice3, UserPaperMarginSetForChoice3) /* SetPaperField38 */ \
    OP(SET, SetUserPaperMarginSetForChoice4, UserPaperMarginSetForChoice4) /* SetPaperField40 */ \
    OP(SET, SetUserPaperModelMarginSet, UserPaperModelMarginSet) /* SetPaperField44 */ \
    OP(GET, GetUserPaperCopiedWord2, UserPaperCopiedWord2) /* GetPaperField2 */ \
    OP(GET, GetUserSettingSourceMask, UserSettingSourceMask) /* GetSettingField376 */ \
    OP(TEST, TestUserSettingSourceMask, UserSettingSourceMask) /* TestSettingFlags376 */ \
    OP(SET, SetUserSettingSourceMask, UserSettingSourceMask) /* SetSettingField376 */ \
    OP(GET, GetUserSettingColorAdjustExtra, UserSettingColorAdjustExtra) /* GetSettingField336 */ \
    OP(GET, GetUserSettingColorAdjust9, UserSettingColorAdjust9) /* GetSettingField338 */ \
    OP(GET, GetUserSettingColorAdjust10, UserSettingColorAdjust10) /* GetSettingField340 */ \
    OP(GET, GetUserSettingColorAdjust6, UserSettingColorAdjust6) /* GetSettingField342 */ \
    OP(GET, GetUserSettingColorAdjust7, UserSettingColorAdjust7) /* GetSettingField344 */ \
    OP(GET, GetUserSettingColorAdjust8, UserSettingColorAdjust8) /* GetSettingField346 */ \
    OP(GET, GetUserSettingColorAdjust11, UserSettingColorAdjust11) /* GetSettingField348 */ \
    OP(GET_TEXT, GetUserSettingSourceProfile1, UserSettingSourceProfile1) /* GetSettingString64 */ \
    OP(SET_TEXT, SetUserSettingSourceProfile1, UserSettingSourceProfile1) /* SetSettingString64 */ \
    OP(GET_TEXT, GetUserSettingSourceProfile2, UserSettingSourceProfile2) /* GetSettingString96 */ \
    OP(SET_TEXT, SetUserSettingSourceProfile2, UserSettingSourceProfile2) /* SetSettingString96 */ \
    OP(GET_TEXT, GetUserSettingSourceProfile3, UserSettingSourceProfile3) /* GetSettingString128 */ \
    OP(SET_TEXT, SetUserSettingSourceProfile3, UserSettingSourceProfile3) /* SetSettingString128 */ \
    OP(GET_TEXT, GetUserSettingPrinterProfile1, UserSettingPrinterProfile1) /* GetSettingString160 */ \
    OP(SET_TEXT, SetUserSettingPrinterProfile1, UserSettingPrinterProfile1) /* SetSettingString160 */ \
    OP(GET_TEXT, GetUserSettingPrinterProfile2, UserSettingPrinterProfile2) /* GetSettingString192 */ \
    OP(SET_TEXT, SetUserSettingPrinterProfile2, UserSettingPrinterProfile2) /* SetSettingString192 */ \
    OP(GET_TEXT, GetUserSettingPrinterProfile3, UserSettingPrinterProfile3) /* GetSettingString224 */ \
    OP(SET_TEXT, SetUserSettingPrinterProfile3, UserSettingPrinterProfile3) /* SetSettingString224 */ \
    OP(GET, GetUserSettingProfileIntent1, UserSettingProfileIntent1) /* GetSettingField256 */ \
    OP(SET, SetUserSettingProfileIntent1, UserSettingProfileIntent1) /* SetSettingField256 */ \
    OP(GET, GetUserSettingProfileIntent2, UserSettingProfileIntent2) /* GetSettingField260 */ \
    OP(SET, SetUserSettingProfileIntent2, UserSettingProfileIntent2) /* SetSettingField260 */ \
    OP(GET, GetUserSettingProfileIntent3, UserSettingProfileIntent3) /* GetSettingField264 */ \
    OP(SET, SetUserSettingProfileIntent3, UserSettingProfileIntent3) /* SetSettingField264 */ \
    OP(TEST, TestUserSettingColorManagementFlags, UserSettingColorManagementFlags) /* TestSettingFlags268 */ \
    OP(GET, GetUserSettingColorManagementMode, UserSettingColorManagementMode) /* GetSettingField272 */ \
    OP(SET, SetUserSettingColorManagementMode, UserSettingColorManagementMode) /* SetSettingField272 */ \
    OP(DELETE_PAPER, DeletePaper, _) \
    OP(RESET, Reset, _) \
    OP(DELETE_BY_ID, DeletePaperById, _)
// clang-format on

#define QZ_UCF_SIG_SAVE(name, f) int name(int checkLoaded)
#define QZ_UCF_SIG_ENSURE_LOADED(name, f) int name()
#define QZ_UCF_SIG_TEST(name, f) int name(int index, DWORD bits)
#define QZ_UCF_SIG_COUNT(name, m) int name(int* out)
#define QZ_UCF_SIG_GET(name, f) int name(int index, int* out)
#define QZ_UCF_SIG_SET(name, f) int name(int index, const int* value)
#define QZ_UCF_SIG_GET_BYTES(name, f) int name(int index, void* out, int size)
#define QZ_UCF_SIG_SET_BYTES(name, f) int name(int index, const void* value, int size)
#define QZ_UCF_SIG_EQUAL_BYTES(name, f) int name(int index, const void* record, int size)
#define QZ_UCF_SIG_GET_TEXT(name, f) int name(int index, wchar_t* buffer, int count)
#define QZ_UCF_SIG_SET_TEXT(name, f) int name(int index, const wchar_t* source, int limit)
#define QZ_UCF_SIG_SET_COUNT(name, t) int name(const WORD* count)
#define QZ_UCF_SIG_DELETE_PAPER(name, f) int name(int index)
#define QZ_UCF_SIG_RESET(name, f) int name()
#define QZ_UCF_SIG_DELETE_BY_ID(name, f) int name(int id)

class CUcf : public virtual CCfgDat {
public:
    ~CUcf() override;

#define QZ_UCF_DECLARE(kind, name, f) virtual QZ_UCF_SIG_##kind(name, f);
    QZ_UCF_OPERATIONS(QZ_UCF_DECLARE)
#undef QZ_UCF_DECLARE

    // 1 loaded (or the model has no user custom file), 0 when a table
    // cannot be had, the path cannot be built or the file exists and cannot
    // be read. Once a load's wait for another holder of the file's lock ran
    // out, the loads that follow do not wait for it until one succeeds, nor
    // a load of any object of the process while that run-out is recent
    // (RanOutLately): a file still missing reads as none, one that has
    // appeared is read, and nothing is made or replaced without the lock.
    int LoadFile();
    // Save(1) writes this copy under the file's lock; the changes of this
    // copy since the file was last read or written here are first made
    // again on the file when another writer replaced it. Save(0) writes at
    // once (the default file, while loading).
    int CreateDefaultFile();
    // The count is one of the used-record counts of this object.
    int IsValidIndex(const WORD& count, int index);
    int IsValidIndexOut(const WORD& count, int index, const void* out);

    // Each change below is made under the file's lock on the file as it is
    // then (read again when another writer replaced it) and written at
    // once; kUcfNotWritten when the lock or the file could not be had.
    // 1 done, 2 the name exists and bit 0 of flags (replace) is clear, 3 the
    // table is full, 0 bad arguments or no file.
    int AddUserPaper(const BYTE* request, int flags);
    int AddUserSetting(const wchar_t* name, const wchar_t* comment, BYTE* record, int* id, int flags);
    // Stores a whole user setting over the one at position, or as the
    // newest (first) one for position -1, into this copy only, which Save
    // then writes with whatever another writer stored meanwhile (an
    // import's records go in one write); 1 stored, 0 not.
    int KeepUserSetting(BYTE* record, int position, int* id);
    // 1 deleted, 0 no such name or no file.
    int DeleteUserSetting(const wchar_t* name);
    int CopyUserSetting(int index, BYTE* buffer);
    int GetUserSettingId(int index, int* id);
    int FindUserSetting(const wchar_t* name);
    void ComputePaperSourceMask(BYTE* paper);
    void ComputeSettingSourceMask(BYTE* setting);

    // The user-settings export file (text in the ANSI code page).
    int ExportUserSettings(const wchar_t* modelName, const wchar_t* path, const int* positions, int count);
    // 0 readable, 1 no model key, 2 not an export file, 3 another model key,
    // 4 another model name, 5 not enough free user settings.
    int CheckExportFile(const wchar_t* modelName, CVXFile* file, BYTE* header);
    // 0 read, 7 read and its colour-adjustment method is 1, 1 read error
    // (the file is then closed).
    int ReadExportedSetting(CVXFile* file, BYTE* record, WORD version);
    void ToExportRecord(const BYTE* record, BYTE* out);
    void FromExportRecord(const BYTE* exported, BYTE* out);

    // Colour-profile short names kept in the profile-name table.
    int GetProfileShortName(const wchar_t* longName, wchar_t* out, int count);
    int GetProfileLongName(const wchar_t* shortName, wchar_t* out);

    const wchar_t* GetFilePath() const { return m_szPath; }

protected:
    CUcf();

private:
    template <class F>
    BYTE* FieldAt(int index);
    template <class F>
    int GetText(int index, wchar_t* buffer, int count);
    template <class F>
    int SetText(int index, const wchar_t* source, int limit);
    int SetCount(UcfTable table, const WORD* count);
    BYTE* SettingAt(int index) const;
    BYTE* PaperAt(int index) const;
    // The model's custom-size paper record (id 256), or its last paper when
    // orLast is set and none has that id; -1 when there is none.
    int FindCustomSizePaper(bool orLast);
    int LoadWaiting(LockWait wait);
    // A change loads the file with the lock's bounded wait.
    int EnsureLoadedToChange();
    void FreeTables();
    void ForgetLoad();
    // Reads the two tables into settings and papers and the profile-name
    // count that follows them, cut to the whole names the file holds; false
    // when the count passes kMostProfileNames (SharedFileBounds.h), which
    // no file written here has: the file is refused as another version is.
    bool ReadFileTables(CVXFile& file, unsigned long long fileSize, BYTE* settings, BYTE* papers,
                        DWORD& profiles) const;
    // The largest file the model's tables and the bound of the profile
    // names allow: the most a copy kept aside takes of a refused file.
    unsigned long long LargestFileSize() const;
    // The records of a table of capacity records that are in use.
    static int UsedRecords(const BYTE* records, int capacity, DWORD size, size_t stateOffset);
    void CountUsedRecords();
    bool GrowProfileTable(int capacity);
    // The store of a user setting without a write.
    int PutUserSetting(BYTE* record, int position, int* id);
    // The lock taken, this copy caught up with the file, apply run and,
    // when it answers 1, the copy written.
    template <class F>
    int ChangeFile(F apply);
    int CatchUp();
    bool WriteOwnCopy();
    // The file as it was last read or written here becomes the base that
    // this copy's own changes are measured against.
    void RememberFile(const SharedFileStamp& stamp);
    // The user settings and papers go back to the file's.
    void GoBackToFile();
    // The file's profile names (count records) followed by the names this
    // copy added since the file was read here, which the file lacks; false
    // when the table cannot be had (nothing changed then).
    bool MergeProfileNames(const BYTE* theirs, int count);

    WORD m_wVersion;
    WORD m_wSettingCount;
    WORD m_wPaperCount;
    int m_nSettingCapacity;
    int m_nPaperCapacity;
    BYTE* m_pSettings;
    BYTE* m_pPapers;
    wchar_t m_szPath[MAX_PATH];
    int m_nProfileCount;
    int m_nProfileCapacity;
    BYTE* m_pProfiles;
    // The file as it was last read or written here.
    SharedFileStamp m_stamp;
    BYTE* m_pBaseSettings;
    BYTE* m_pBasePapers;
    WORD m_wBaseSettingCount;
    WORD m_wBasePaperCount;
    int m_nBaseProfileCount;
    // A load's wait for the file's lock ran out and no load succeeded since.
    bool m_bLoadWaitRanOut;
};
