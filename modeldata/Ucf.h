// CUcf: the user custom file of the printer's model. It holds the user
// settings (named snapshots of the quality and colour settings), the user
// paper sizes and the short names of long colour-profile file names, each
// table of a size fixed by the model configuration. Loaded on first use,
// written whole after every change.
#pragma once
#include <windows.h>

#include "CfgDat.h"
#include "RecordFields.h"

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
using S64 = UcfField<UcfTable::Setting, 64, wchar_t[16]>;
using S96 = UcfField<UcfTable::Setting, 96, wchar_t[16]>;
using S128 = UcfField<UcfTable::Setting, 128, wchar_t[16]>;
using S160 = UcfField<UcfTable::Setting, 160, wchar_t[16]>;
using S192 = UcfField<UcfTable::Setting, 192, wchar_t[16]>;
using S224 = UcfField<UcfTable::Setting, 224, wchar_t[16]>;
using S256 = UcfField<UcfTable::Setting, 256, int>;
using S260 = UcfField<UcfTable::Setting, 260, int>;
using S264 = UcfField<UcfTable::Setting, 264, int>;
using S268 = UcfField<UcfTable::Setting, 268, DWORD>;
using S272 = UcfField<UcfTable::Setting, 272, int>;
using S286 = UcfField<UcfTable::Setting, 286, short>;
using S288 = UcfField<UcfTable::Setting, 288, DWORD>;
using S292 = UcfField<UcfTable::Setting, 292, short>;
using S296 = UcfField<UcfTable::Setting, 296, WORD>;
using S320 = UcfField<UcfTable::Setting, 320, WORD>;
using S322 = UcfField<UcfTable::Setting, 322, WORD>;
using S336 = UcfField<UcfTable::Setting, 336, short>;
using S338 = UcfField<UcfTable::Setting, 338, short>;
using S340 = UcfField<UcfTable::Setting, 340, short>;
using S342 = UcfField<UcfTable::Setting, 342, short>;
using S344 = UcfField<UcfTable::Setting, 344, short>;
using S346 = UcfField<UcfTable::Setting, 346, short>;
using S348 = UcfField<UcfTable::Setting, 348, short>;
using S376 = UcfField<UcfTable::Setting, 376, DWORD>;
using S380 = UcfField<UcfTable::Setting, 380, DWORD>;
using S384 = UcfField<UcfTable::Setting, 384, DWORD>;
using S388 = UcfField<UcfTable::Setting, 388, DWORD>;
using S404 = UcfField<UcfTable::Setting, 404, WORD>;
using S408 = UcfField<UcfTable::Setting, 408, wchar_t[256]>;
using SettingComment = UcfField<UcfTable::Setting, 920, wchar_t[256]>;
using SettingTime = UcfField<UcfTable::Setting, 1432, SYSTEMTIME>;
using SettingId = UcfField<UcfTable::Setting, 1448, DWORD>;
using PaperRecord = UcfField<UcfTable::Paper, 0, BYTE[kUserPaperSize]>;
using P0 = UcfField<UcfTable::Paper, 0, short>;
using P2 = UcfField<UcfTable::Paper, 2, short>;
using P4 = UcfField<UcfTable::Paper, 4, short>;
using P6 = UcfField<UcfTable::Paper, 6, WORD>;
using P8 = UcfField<UcfTable::Paper, 8, BYTE[8]>;
using P12 = UcfField<UcfTable::Paper, 12, int>;
using P16 = UcfField<UcfTable::Paper, 16, DWORD>;
using P20 = UcfField<UcfTable::Paper, 20, DWORD>;
using P24 = UcfField<UcfTable::Paper, 24, DWORD>;
using P28 = UcfField<UcfTable::Paper, 28, short>;
using P30 = UcfField<UcfTable::Paper, 30, short>;
using P32 = UcfField<UcfTable::Paper, 32, short>;
using P34 = UcfField<UcfTable::Paper, 34, short>;
using P36 = UcfField<UcfTable::Paper, 36, short>;
using P38 = UcfField<UcfTable::Paper, 38, short>;
using P40 = UcfField<UcfTable::Paper, 40, short>;
using P44 = UcfField<UcfTable::Paper, 44, short>;
using P46 = UcfField<UcfTable::Paper, 46, BYTE>;
using P56 = UcfField<UcfTable::Paper, 56, short>;
using P58 = UcfField<UcfTable::Paper, 58, short>;
using P64 = UcfField<UcfTable::Paper, 64, wchar_t[64]>;
}  // namespace ucf_fields

// Every virtual operation in virtual-table order: OP(kind, name, field).
// The kind fixes the signature and the body; kinds of a name of their own
// (SAVE ...) are written out in Ucf.cpp.
// clang-format off
#define QZ_UCF_OPERATIONS(OP) \
    OP(SAVE, Save, _)                                  \
    OP(ENSURE_LOADED, EnsureLoaded, _)                 \
    OP(TEST, TestSettingFlags380, S380)                \
    OP(TEST, TestSettingFlags384, S384)                \
    OP(TEST, TestSettingFlags320, S320)                \
    OP(TEST, TestSettingFlags322, S322)                \
    OP(TEST, TestSettingFlags388, S388)                \
    OP(TEST, TestPaperFlags4, P4)                      \
    OP(TEST, TestPaperFlags16, P16)                    \
    OP(TEST, TestPaperFlags20, P20)                    \
    OP(TEST, TestPaperFlags24, P24)                    \
    OP(COUNT, GetSettingCount, m_wSettingCount)        \
    OP(COUNT, GetPaperCount, m_wPaperCount)            \
    OP(GET, GetPaperField0, P0)                        \
    OP(GET, GetPaperField4, P4)                        \
    OP(GET_BYTES, GetPaperQword8, P8)                  \
    OP(GET, GetPaperField16, P16)                      \
    OP(GET, GetPaperField6, P6)                        \
    OP(GET, GetPaperField56, P56)                      \
    OP(GET, GetPaperField58, P58)                      \
    OP(GET_TEXT, GetPaperString64, P64)                \
    OP(GET_BYTES, GetPaperRecord, PaperRecord)         \
    OP(GET, GetPaperField20, P20)                      \
    OP(GET_TEXT, GetSettingString408, S408)            \
    OP(GET, GetSettingField286, S286)                  \
    OP(GET, GetSettingField292, S292)                  \
    OP(GET_BYTES, GetSettingRecord, SettingBlock)      \
    OP(EQUAL_BYTES, IsSettingRecordEqual, SettingBlock) \
    OP(GET, GetSettingField296, S296)                  \
    OP(GET, GetPaperField32, P32)                      \
    OP(GET, GetPaperField24, P24)                      \
    OP(GET, GetSettingField288, S288)                  \
    OP(GET, GetPaperField34, P34)                      \
    OP(GET, GetPaperField36, P36)                      \
    OP(GET, GetPaperField38, P38)                      \
    OP(GET, GetPaperField40, P40)                      \
    OP(GET, GetPaperField44, P44)                      \
    OP(GET, GetPaperField28, P28)                      \
    OP(GET, GetPaperField30, P30)                      \
    OP(GET, GetPaperField46, P46)                      \
    OP(SET_BYTES, SetSettingRecord, SettingBlock)      \
    OP(SET_TEXT, SetSettingString408, S408)            \
    OP(SET, SetSettingField404, S404)                  \
    OP(SET_COUNT, SetSettingCount, Setting)            \
    OP(SET, SetPaperField16, P16)                      \
    OP(SET_BYTES, SetPaperQword8, P8)                  \
    OP(SET, SetPaperField4, P4)                        \
    OP(SET, SetPaperField56, P56)                      \
    OP(SET_COUNT, SetPaperCount, Paper)                \
    OP(SET, SetPaperField6, P6)                        \
    OP(SET_BYTES, SetPaperRecord, PaperRecord)         \
    OP(SET, SetPaperField58, P58)                      \
    OP(SET_TEXT, SetPaperString64, P64)                \
    OP(SET, SetPaperField0, P0)                        \
    OP(SET, SetPaperField20, P20)                      \
    OP(SET, SetPaperField24, P24)                      \
    OP(SET, SetPaperField28, P28)                      \
    OP(SET, SetPaperField30, P30)                      \
    OP(SET, SetPaperField32, P32)                      \
    OP(SET, SetPaperField34, P34)                      \
    OP(SET, SetPaperField36, P36)                      \
    OP(SET, SetPaperField38, P38)                      \
    OP(SET, SetPaperField40, P40)                      \
    OP(SET, SetPaperField44, P44)                      \
    OP(GET, GetPaperField2, P2)                        \
    OP(GET, GetSettingField376, S376)                  \
    OP(TEST, TestSettingFlags376, S376)                \
    OP(SET, SetSettingField376, S376)                  \
    OP(GET, GetSettingField336, S336)                  \
    OP(GET, GetSettingField338, S338)                  \
    OP(GET, GetSettingField340, S340)                  \
    OP(GET, GetSettingField342, S342)                  \
    OP(GET, GetSettingField344, S344)                  \
    OP(GET, GetSettingField346, S346)                  \
    OP(GET, GetSettingField348, S348)                  \
    OP(GET_TEXT, GetSettingString64, S64)              \
    OP(SET_TEXT, SetSettingString64, S64)              \
    OP(GET_TEXT, GetSettingString96, S96)              \
    OP(SET_TEXT, SetSettingString96, S96)              \
    OP(GET_TEXT, GetSettingString128, S128)            \
    OP(SET_TEXT, SetSettingString128, S128)            \
    OP(GET_TEXT, GetSettingString160, S160)            \
    OP(SET_TEXT, SetSettingString160, S160)            \
    OP(GET_TEXT, GetSettingString192, S192)            \
    OP(SET_TEXT, SetSettingString192, S192)            \
    OP(GET_TEXT, GetSettingString224, S224)            \
    OP(SET_TEXT, SetSettingString224, S224)            \
    OP(GET, GetSettingField256, S256)                  \
    OP(SET, SetSettingField256, S256)                  \
    OP(GET, GetSettingField260, S260)                  \
    OP(SET, SetSettingField260, S260)                  \
    OP(GET, GetSettingField264, S264)                  \
    OP(SET, SetSettingField264, S264)                  \
    OP(TEST, TestSettingFlags268, S268)                \
    OP(GET, GetSettingField272, S272)                  \
    OP(SET, SetSettingField272, S272)                  \
    OP(DELETE_PAPER, DeletePaper, _)                   \
    OP(RESET, Reset, _)                                \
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
    // be read.
    int LoadFile();
    int CreateDefaultFile();
    // The count is one of the used-record counts of this object.
    int IsValidIndex(const WORD& count, int index);
    int IsValidIndexOut(const WORD& count, int index, const void* out);

    // 1 done, 2 the name exists and bit 0 of flags (replace) is clear, 3 the
    // table is full, 0 bad arguments or no file.
    int AddUserPaper(const BYTE* request, int flags);
    int AddUserSetting(const wchar_t* name, const wchar_t* comment, BYTE* record, int* id, int flags);
    // Stores a whole user setting at position, or as the newest (first) one
    // for position -1; 1 stored, 0 not.
    int StoreUserSetting(BYTE* record, int position, int* id);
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
    void FreeTables();
    void ForgetLoad();
    bool ReadFileTables(CVXFile& file, unsigned long long fileSize);
    void CountUsedRecords();
    bool GrowProfileTable(int capacity);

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
};
