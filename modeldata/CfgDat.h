// CCfgDat: the model configuration file of the printer's model, read whole
// on first use and answered from memory through one virtual accessor per
// field. It is the one virtual base of the user custom file and the
// watermark file inside the settings object, and never stands alone.
#pragma once
#include <windows.h>

#include <cstddef>

#include "base/FileCache.h"
#include "CfgDatFields.h"
#include "Flnx.h"
#include "Reg.h"

constexpr WORD kCfgFileVersion = 0x0710;
constexpr size_t kDeviceKeySize = 32;
constexpr size_t kModelKeySize = 16;
constexpr size_t kVariantSuffixChars = 64;
// Registry value id of the printer's device key.
constexpr RegValueId kDeviceKeyValueId = kRegInkInf;
// The device key, which names the model variant of a printer.
struct DeviceKeyLayout {
    DWORD kind;          // 1 when built from the model configuration file
    DWORD variantBytes;  // the variant byte count of the model
    BYTE modelKey[kModelKeySize];
    BYTE tail[8];  // 0 when built from the file
};
static_assert(sizeof(DeviceKeyLayout) == kDeviceKeySize);

// Every virtual operation in virtual-table order: OP(kind, name, field).
// The kind fixes the signature and the body; the field names an entry of
// QZ_CFGDAT_FIELDS or, for the member kinds, the member read. Kinds ending
// in a name of their own (ITEM_NAME ...) are written out in CfgDat.cpp.
// clang-format off
#define QZ_CFGDAT_OPERATIONS(OP) \
    OP(ITEM_NAME, GetItemName, _)                                    \
    OP(INFO_TEST, TestInfoFlags20, Info20)                           \
    OP(INFO_TEST, TestInfoFlags24, Info24)                           \
    OP(INFO_TEST, TestInfoFlags72, Info72)                           \
    OP(TEST, TestDat1Flags4, Dat1_4)                                 \
    OP(TEST, TestDat1Flags16, Dat1_16)                               \
    OP(TEST, TestDat1Flags20, Dat1_20)                               \
    OP(TEST, TestDat1Flags24, Dat1_24)                               \
    OP(TEST, TestDat3Flags8, Dat3_8)                                 \
    OP(TEST, TestDat3Flags12, Dat3_12)                               \
    OP(TEST, TestDat4Flags4, Dat4_4)                                 \
    OP(TEST, TestDat6Flags8, Dat6_8)                                 \
    OP(TEST, TestDat6Flags12, Dat6_12)                               \
    OP(TEST, TestDat8Flags20, Dat8_20)                               \
    OP(TEST, TestDat8Flags24, Dat8_24)                               \
    OP(TEST, TestDat8Flags66, Dat8_66)                               \
    OP(TEST, TestDat8Flags130, Dat8_130)                             \
    OP(TEST, TestDat8Flags70, Dat8_70)                               \
    OP(TEST, TestDat8Flags134, Dat8_134)                             \
    OP(TEST, TestDat8Flags76, Dat8_76)                               \
    OP(TEST, TestDat8Flags140, Dat8_140)                             \
    OP(TEST, TestDat8Flags100, Dat8_100)                             \
    OP(TEST, TestDat8Flags164, Dat8_164)                             \
    OP(TEST, TestDat8Flags94, Dat8_94)                               \
    OP(TEST, TestDat8Flags158, Dat8_158)                             \
    OP(TEST, TestDat8Flags194, Dat8_194)                             \
    OP(TEST, TestDat8Flags198, Dat8_198)                             \
    OP(TEST, TestDat8Flags204, Dat8_204)                             \
    OP(TEST, TestDat8Flags228, Dat8_228)                             \
    OP(TEST, TestDat8Flags222, Dat8_222)                             \
    OP(MEMBER_TEST, TestLfpFlags, m_dwLfpFlags)                      \
    OP(TEST, TestItemFlags100, Item100)                              \
    OP(TEST, TestItemFlags104, Item104)                              \
    OP(TEST, TestItemFlags108, Item108)                              \
    OP(TEST, TestItemFlags40, Item40)                                \
    OP(TEST, TestItemFlags42, Item42)                                \
    OP(TEST, TestDat8Flags40, Dat8_40)                               \
    OP(REPORT_ERROR, ReportError, _)                                 \
    OP(VARIANT_WORD, GetVariantBitCount, _)                          \
    OP(VARIANT_WORD, GetInfo36LowByte, _)                            \
    OP(MEMBER_TEST, TestInfoFlags36, m_dwInfo36)                     \
    OP(MEMBER_TEST, TestInfoFlags40, m_dwInfo40)                     \
    OP(PREPARE_LOAD, PrepareLoad, _)                                 \
    OP(VARIANT_INFO, GetVariantInfo, _)                              \
    OP(COUNT, GetItemVersion, m_wItemVersion)                        \
    OP(COUNT, GetItemCountA, m_wCountA)                              \
    OP(COUNT, GetItemCountB, m_wCountB)                              \
    OP(COUNT, GetItemCountC, m_wCountC)                              \
    OP(COUNT, GetItemCountD, m_wCountD)                              \
    OP(COUNT, GetItemCountE, m_wCountE)                              \
    OP(COUNT, GetItemCountABCD, m_wCountABCD)                        \
    OP(COUNT, GetItemCountMain, m_wCountMain)                        \
    OP(COUNT, GetItemCountAB, m_wCountAB)                            \
    OP(COUNT, GetItemCountSum2, (m_wCountA + m_wCountB))             \
    OP(COUNT, GetItemCountSum3, (m_wCountA + m_wCountB + m_wCountC)) \
    OP(COUNT, GetDat1Count, m_wDat1Count)                            \
    OP(COUNT, GetDat3Count, m_wDat3Count)                            \
    OP(COUNT, GetDat5Count, m_wDat5Count)                            \
    OP(COUNT, GetDat6Count, m_wDat6Count)                            \
    OP(COUNT, GetDat7Count, m_wDat7Count)                            \
    OP(COUNT, GetDat8Count, m_wDat8Count)                            \
    OP(COUNT, GetDat4Count, m_wDat4Count)                            \
    OP(COUNT, GetLfpCount, m_wLfpCount)                              \
    OP(COUNT, GetSpareWord, m_dwSpare)                               \
    OP(MEMBER_GET, GetInfo72, m_dwInfo72)                            \
    OP(MEMBER_GET, GetInfo76, m_bInfo76)                             \
    OP(MEMBER_GET, GetInfo77, m_bInfo77)                             \
    OP(MEMBER_GET, GetInfo78, m_bInfo78)                             \
    OP(MEMBER_GET, GetInfo62, m_wInfo62)                             \
    OP(MEMBER_GET, GetInfo64, m_sInfo64)                             \
    OP(MEMBER_GET, GetInfo66, m_sInfo66)                             \
    OP(COUNT, GetLfpRecordOffset, m_wLfpRecordOffset)                \
    OP(COUNT, GetLfpWord2, m_wLfpWord2)                              \
    OP(COUNT, GetLfpFlags, m_dwLfpFlags)                             \
    OP(GET, GetItemField2, Item2)                                    \
    OP(GET, GetItemField4, Item4)                                    \
    OP(GET, GetItemField6, Item6)                                    \
    OP(GET, GetItemField100, Item100)                                \
    OP(GET, GetItemField12, Item12)                                  \
    OP(GET, GetItemField124, Item124)                                \
    OP(GET, GetItemField36, Item36)                                  \
    OP(GET, GetItemField16, Item16)                                  \
    OP(GET_BYTES, GetItemRecord, ItemRecord)                         \
    OP(EQUAL_BYTES, IsItemRecordEqual, ItemRecord)                   \
    OP(GET, GetItemField0, Item0)                                    \
    OP(GET, GetItemField108, Item108)                                \
    OP(GET, GetItemField18, Item18)                                  \
    OP(GET, GetItemField8, Item8)                                    \
    OP(GET, GetItemField24, Item24)                                  \
    OP(SET, SetItemField36, Item36)                                  \
    OP(SET, SetItemField108, Item108)                                \
    OP(SET, SetItemField18, Item18)                                  \
    OP(GET, GetDat1Field0, Dat1_0)                                   \
    OP(GET, GetDat1Field4, Dat1_4)                                   \
    OP(GET, GetDat1Field20, Dat1_20)                                 \
    OP(GET_BYTES, GetDat1Qword8, Dat1_8)                             \
    OP(GET, GetDat1Field28, Dat1_28)                                 \
    OP(GET, GetDat1Field30, Dat1_30)                                 \
    OP(GET, GetDat1Field16, Dat1_16)                                 \
    OP(GET, GetDat1Field6, Dat1_6)                                   \
    OP(GET_BYTES, GetDat1Record, Dat1Record)                         \
    OP(GET, GetDat1Field32, Dat1_32)                                 \
    OP(GET, GetDat1Field24, Dat1_24)                                 \
    OP(GET, GetDat1Field34, Dat1_34)                                 \
    OP(GET, GetDat1Field36, Dat1_36)                                 \
    OP(GET, GetDat1Field42, Dat1_42)                                 \
    OP(GET, GetDat1Field38, Dat1_38)                                 \
    OP(GET, GetDat1Field40, Dat1_40)                                 \
    OP(GET, GetDat1Field44, Dat1_44)                                 \
    OP(GET, GetDat1Field46, Dat1_46)                                 \
    OP(GET_BYTES, GetDat2Record, Dat2Record)                         \
    OP(SET_BYTES, SetDat1Field8, Dat1_8)                             \
    OP(GET, GetDat3Field0, Dat3_0)                                   \
    OP(GET, GetDat3Field2, Dat3_2)                                   \
    OP(GET_BYTES, GetDat3Qword32, Dat3_32)                           \
    OP(GET_BYTES, GetDat3Qword40, Dat3_40)                           \
    OP(GET, GetDat3Field48, Dat3_48)                                 \
    OP(GET, GetDat3Field8, Dat3_8)                                   \
    OP(GET, GetDat3Field12, Dat3_12)                                 \
    OP(GET, GetDat4Field0, Dat4_0)                                   \
    OP(GET, GetDat4Field4, Dat4_4)                                   \
    OP(GET, GetDat4Field2, Dat4_2)                                   \
    OP(GET, GetDat5Field0, Dat5_0)                                   \
    OP(GET, GetDat6Field0, Dat6_0)                                   \
    OP(GET, GetDat6Field16, Dat6_16)                                 \
    OP(GET, GetDat6Field8, Dat6_8)                                   \
    OP(GET, GetDat6Field18, Dat6_18)                                 \
    OP(GET, GetDat6Field19, Dat6_19)                                 \
    OP(GET, GetDat6Field20, Dat6_20)                                 \
    OP(GET, GetDat6Field21, Dat6_21)                                 \
    OP(GET, GetDat6Field22, Dat6_22)                                 \
    OP(GET, GetDat7Field0, Dat7_0)                                   \
    OP(GET, GetDat7Field2, Dat7_2)                                   \
    OP(GET, GetDat7Field4, Dat7_4)                                   \
    OP(GET, GetDat8Field4, Dat8_4)                                   \
    OP(GET, GetDat8Field6, Dat8_6)                                   \
    OP(GET, GetDat8Field42, Dat8_42)                                 \
    OP(GET, GetDat8Field44, Dat8_44)                                 \
    OP(GET, GetDat8Field32, Dat8_32)                                 \
    OP(GET, GetDat8Field20, Dat8_20)                                 \
    OP(GET, GetDat8Field0, Dat8_0)                                   \
    OP(GET, GetDat8Field12, Dat8_12)                                 \
    OP(GET, GetDat8Field40, Dat8_40)                                 \
    OP(GET, GetDat8Field56, Dat8_56)                                 \
    OP(GET, GetDat8Field120, Dat8_120)                               \
    OP(GET, GetDat8Field58, Dat8_58)                                 \
    OP(GET, GetDat8Field122, Dat8_122)                               \
    OP(GET, GetDat8Field60, Dat8_60)                                 \
    OP(GET, GetDat8Field124, Dat8_124)                               \
    OP(GET, GetDat8Field62, Dat8_62)                                 \
    OP(GET, GetDat8Field126, Dat8_126)                               \
    OP(GET, GetDat8Field74, Dat8_74)                                 \
    OP(GET, GetDat8Field138, Dat8_138)                               \
    OP(GET, GetDat8Field76, Dat8_76)                                 \
    OP(GET, GetDat8Field140, Dat8_140)                               \
    OP(GET, GetDat8Field66, Dat8_66)                                 \
    OP(GET, GetDat8Field130, Dat8_130)                               \
    OP(GET, GetDat8Field70, Dat8_70)                                 \
    OP(GET, GetDat8Field134, Dat8_134)                               \
    OP(GET, GetDat8Field24, Dat8_24)                                 \
    OP(GET, GetDat8Field100, Dat8_100)                               \
    OP(GET, GetDat8Field164, Dat8_164)                               \
    OP(GET, GetDat8Field94, Dat8_94)                                 \
    OP(GET, GetDat8Field158, Dat8_158)                               \
    OP(GET, GetDat8Field96, Dat8_96)                                 \
    OP(GET, GetDat8Field160, Dat8_160)                               \
    OP(SET, SetDat8Field6, Dat8_6)                                   \
    OP(GET, GetLfpField0, Lfp0)                                      \
    OP(GET, GetLfpField2, Lfp2)                                      \
    OP(GET, GetLfpField4, Lfp4)                                      \
    OP(INFO_GET, GetInfo12, Info12)                                  \
    OP(INFO_TEST, TestInfoFlags12, Info12)                           \
    OP(INFO_TEST, TestInfoFlags28, Info28)                           \
    OP(INFO_TEST, TestInfoFlags32, Info32)                           \
    OP(INFO_BYTES, GetInfoBlock80, Info80Block)                      \
    OP(INFO_GET, GetInfo80, Info80)                                  \
    OP(INFO_GET, GetInfo81, Info81)                                  \
    OP(INFO_GET, GetInfo82, Info82)                                  \
    OP(INFO_GET, GetInfo83, Info83)                                  \
    OP(INFO_GET, GetInfo84, Info84)                                  \
    OP(INFO_GET, GetInfo85, Info85)                                  \
    OP(INFO_GET, GetInfo86, Info86)                                  \
    OP(INFO_GET, GetInfo87, Info87)                                  \
    OP(INFO_GET, GetInfo88, Info88)                                  \
    OP(INFO_GET, GetInfo89, Info89)                                  \
    OP(INFO_GET, GetInfo112, Info112)                                \
    OP(INFO_GET, GetInfo114, Info114)                                \
    OP(INFO_BYTES, GetInfoKey96, Info96Block)                        \
    OP(INFO_GET, GetInfo116, Info116)                                \
    OP(GET, GetDat1Field2, Dat1_2)                                   \
    OP(GET, GetItemField96, Item96)                                  \
    OP(TEST, TestItemFlags96, Item96)                                \
    OP(GET, GetDat3Field4, Dat3_4)                                   \
    OP(GET, GetDat3Field6, Dat3_6)                                   \
    OP(GET, GetDat6Field4, Dat6_4)                                   \
    OP(TEST, TestDat6Flags4, Dat6_4)                                 \
    OP(GET, GetDat6Field12, Dat6_12)                                 \
    OP(GET, GetDat8Field2, Dat8_2)                                   \
    OP(GET, GetDat8Field16, Dat8_16)                                 \
    OP(TEST, TestDat8Flags16, Dat8_16)                               \
    OP(GET, GetDat8Field36, Dat8_36)                                 \
    OP(GET, GetDat8Field48, Dat8_48)                                 \
    OP(GET, GetDat8Field112, Dat8_112)                               \
    OP(GET, GetDat8Field64, Dat8_64)                                 \
    OP(GET, GetDat8Field128, Dat8_128)                               \
    OP(GET, GetDat8Field68, Dat8_68)                                 \
    OP(GET, GetDat8Field132, Dat8_132)                               \
    OP(GET, GetDat8Field72, Dat8_72)                                 \
    OP(GET, GetDat8Field136, Dat8_136)                               \
    OP(GET, GetDat8Field78, Dat8_78)                                 \
    OP(GET, GetDat8Field142, Dat8_142)                               \
    OP(GET, GetDat8Field80, Dat8_80)                                 \
    OP(GET, GetDat8Field144, Dat8_144)                               \
    OP(GET, GetDat8Field82, Dat8_82)                                 \
    OP(GET, GetDat8Field146, Dat8_146)                               \
    OP(GET, GetDat8Field84, Dat8_84)                                 \
    OP(GET, GetDat8Field148, Dat8_148)                               \
    OP(GET, GetDat8Field86, Dat8_86)                                 \
    OP(GET, GetDat8Field150, Dat8_150)                               \
    OP(GET, GetDat8Field90, Dat8_90)                                 \
    OP(GET, GetDat8Field154, Dat8_154)                               \
    OP(GET, GetDat8Field92, Dat8_92)                                 \
    OP(GET, GetDat8Field156, Dat8_156)                               \
    OP(GET, GetDat6Field24, Dat6_24)                                 \
    OP(GET, GetDat6Field26, Dat6_26)                                 \
    OP(GET, GetDat6Field30, Dat6_30)                                 \
    OP(GET, GetDat6Field32, Dat6_32)                                 \
    OP(GET, GetDat6Field34, Dat6_34)                                 \
    OP(GET, GetDat6Field36, Dat6_36)                                 \
    OP(GET, GetDat8Field52, Dat8_52)                                 \
    OP(GET, GetDat8Field116, Dat8_116)                               \
    OP(GET, GetItemField56, Item56)                                  \
    OP(SET, SetItemField56, Item56)                                  \
    OP(GET, GetItemField58, Item58)                                  \
    OP(SET, SetItemField58, Item58)                                  \
    OP(GET, GetItemField60, Item60)                                  \
    OP(SET, SetItemField60, Item60)                                  \
    OP(GET, GetItemField62, Item62)                                  \
    OP(SET, SetItemField62, Item62)                                  \
    OP(GET, GetItemField64, Item64)                                  \
    OP(SET, SetItemField64, Item64)                                  \
    OP(GET, GetItemField66, Item66)                                  \
    OP(SET, SetItemField66, Item66)                                  \
    OP(GET, GetItemField68, Item68)                                  \
    OP(SET, SetItemField68, Item68)                                  \
    OP(GET, GetDat8Field184, Dat8_184)                               \
    OP(GET, GetDat8Field186, Dat8_186)                               \
    OP(GET, GetDat8Field188, Dat8_188)                               \
    OP(GET, GetDat8Field190, Dat8_190)                               \
    OP(GET, GetDat8Field202, Dat8_202)                               \
    OP(GET, GetDat8Field204, Dat8_204)                               \
    OP(GET, GetDat8Field194, Dat8_194)                               \
    OP(GET, GetDat8Field198, Dat8_198)                               \
    OP(GET, GetDat8Field228, Dat8_228)                               \
    OP(GET, GetDat8Field222, Dat8_222)                               \
    OP(GET, GetDat8Field224, Dat8_224)                               \
    OP(GET, GetDat8Field176, Dat8_176)                               \
    OP(GET, GetDat8Field192, Dat8_192)                               \
    OP(GET, GetDat8Field196, Dat8_196)                               \
    OP(GET, GetDat8Field200, Dat8_200)                               \
    OP(GET, GetDat8Field206, Dat8_206)                               \
    OP(GET, GetDat8Field208, Dat8_208)                               \
    OP(GET, GetDat8Field210, Dat8_210)                               \
    OP(GET, GetDat8Field212, Dat8_212)                               \
    OP(GET, GetDat8Field214, Dat8_214)                               \
    OP(GET, GetDat8Field88, Dat8_88)                                 \
    OP(GET, GetDat8Field152, Dat8_152)                               \
    OP(GET, GetDat8Field216, Dat8_216)                               \
    OP(GET, GetDat8Field218, Dat8_218)                               \
    OP(GET, GetDat8Field220, Dat8_220)                               \
    OP(GET, GetDat8Field180, Dat8_180)                               \
    OP(GET, GetDat8Field104, Dat8_104)                               \
    OP(GET, GetDat8Field168, Dat8_168)                               \
    OP(GET, GetDat8Field232, Dat8_232)                               \
    OP(GET, GetDat8Field46, Dat8_46)
// clang-format on

#define QZ_CFGDAT_SIG_TEST(name, f) int name(int index, DWORD mask)
#define QZ_CFGDAT_SIG_INFO_TEST(name, f) int name(DWORD mask)
#define QZ_CFGDAT_SIG_MEMBER_TEST(name, m) int name(DWORD mask)
#define QZ_CFGDAT_SIG_GET(name, f) int name(int index, int* out)
#define QZ_CFGDAT_SIG_GET_BYTES(name, f) int name(int index, void* out, int size)
#define QZ_CFGDAT_SIG_EQUAL_BYTES(name, f) int name(int index, const void* record, int size)
#define QZ_CFGDAT_SIG_SET(name, f) int name(int index, const cfgdat_fields::f::Type* value)
#define QZ_CFGDAT_SIG_SET_BYTES(name, f) int name(int index, const void* value, int size)
#define QZ_CFGDAT_SIG_COUNT(name, m) int name(int* out)
#define QZ_CFGDAT_SIG_MEMBER_GET(name, m) int name(int* out)
#define QZ_CFGDAT_SIG_INFO_GET(name, f) int name(int* out)
#define QZ_CFGDAT_SIG_INFO_BYTES(name, f) int name(void* out, int size)
#define QZ_CFGDAT_SIG_ITEM_NAME(name, f) BYTE* name(int index)
#define QZ_CFGDAT_SIG_REPORT_ERROR(name, f) void name(const wchar_t* text)
#define QZ_CFGDAT_SIG_VARIANT_WORD(name, f) int name()
#define QZ_CFGDAT_SIG_PREPARE_LOAD(name, f) int name()
#define QZ_CFGDAT_SIG_VARIANT_INFO(name, f) void name(DWORD* out)

class CCfgDat {
public:
    virtual ~CCfgDat();
    CCfgDat(const CCfgDat&) = delete;
    CCfgDat& operator=(const CCfgDat&) = delete;

#define QZ_CFGDAT_DECLARE(kind, name, f) virtual QZ_CFGDAT_SIG_##kind(name, f);
    QZ_CFGDAT_OPERATIONS(QZ_CFGDAT_DECLARE)
#undef QZ_CFGDAT_DECLARE

    // 1 loaded, 0 failed. A failed load is tried again on the next use
    // only once the file it read has changed (size or last-write time).
    int Load();
    void Unload();
    int EnsureLoaded();
    bool IsLoaded() const { return m_wItemVersion != 0 && m_wDataVersion != 0; }
    // The count is read after the load that EnsureLoaded may make.
    int IsValidIndex(const WORD& count, int index);
    int IsValidIndexOut(const WORD& count, int index, const void* out);

    // The file's size (null buffer) or the bytes read into buffer; 0 when
    // the file cannot be opened or read.
    DWORD ReadCfgFile(void* buffer, DWORD size);
    // The path of the printer's model configuration file.
    bool CfgFilePath(wchar_t (&path)[MAX_PATH]);
    int LoadVariantTable();
    void GetDeviceKey(BYTE* out);
    WORD FindModelEntry(const BYTE* modelKey);
    int GetModelKey(int index, BYTE* out);
    // The first 16-bit word of variant entry index; 0 when there is no
    // such entry.
    int GetModelVariantWord(int index, WORD* out);
    // out holds kVariantSuffixChars characters.
    void GetVariantSuffix(int index, wchar_t* out);
    // The suffix of the printer's own variant (its device key's entry);
    // true when the model has two or more variants, the only case in which
    // file names carry it.
    bool GetPrinterVariantSuffix(wchar_t* suffix);

    int TestItemFlag112(int index);
    int TestInfoFlags122(DWORD mask);
    // The application interface's two bytes of the information block.
    int GetInfo120(int* out);
    int GetInfo121(int* out);
    // The source record's custom-length limit (8 bytes at +56).
    int GetDat3Qword56(int index, void* out, int size);

    // The settings object initialises both with its printer and model.
    CFlnx& Flnx() { return m_flnx; }
    CReg& Reg() { return m_reg; }

protected:
    CCfgDat();

    // Fields that the settings object reads in place, as no accessor names
    // them: the alternative print mode (print-mode record offset 30) and
    // the further margin set of a paper (paper record offset 48).
    int ReadDat8Field30(int index, int* out);
    // The printable-area value of a print mode's option blocks (colour,
    // monochrome, third kind: record offsets 98, 162, 226).
    int ReadDat8Field98(int index, int* out);
    int ReadDat8Field162(int index, int* out);
    int ReadDat8Field226(int index, int* out);
    int ReadDat1Field48(int index, int* out);

    // Steps of the load that work on a file image in memory; every table is
    // checked against the image's size before it is copied, and a table
    // that does not fit fails the load.
    int ParseImage(const BYTE* image, DWORD size);
    int ParseVariantTable(const BYTE* image, DWORD size);

private:
    template <class F>
    BYTE* FieldAt(int index);
    template <class F>
    BYTE* InfoAt();
    template <class F>
    int TestField(int index, DWORD mask);
    template <class F>
    int TestInfoField(DWORD mask);
    template <class F>
    int GetField(int index, int* out);
    template <class F>
    int GetBytes(int index, void* out, int size);
    template <class F>
    int SetBytes(int index, const void* value, int size);
    template <class F>
    int GetInfoField(int* out);
    const WORD& CountOf(CfgTable table) const;
    BYTE* TableOf(CfgTable table) const;
    void FreeTables();

    WORD m_wItemVersion;
    WORD m_wCountA, m_wCountB, m_wCountC, m_wCountD, m_wCountE;
    WORD m_wCountABCD, m_wCountMain, m_wCountAB;
    WORD m_wDataVersion;
    DWORD m_dwInfo20, m_dwInfo36, m_dwInfo40;
    DWORD m_dwSpare;
    WORD m_wDat1Count, m_wDat2Count, m_wDat3Count, m_wDat4Count;
    WORD m_wDat5Count, m_wDat6Count, m_wDat7Count, m_wDat8Count;
    DWORD m_dwInfo72;
    BYTE m_bInfo76, m_bInfo77, m_bInfo78;
    WORD m_wInfo62;
    short m_sInfo64, m_sInfo66;
    WORD m_wLfpRecordOffset, m_wLfpWord2;
    DWORD m_dwLfpFlags;
    WORD m_wLfpCount;
    CFlnx m_flnx;
    CReg m_reg;
    BYTE* m_pItems;
    BYTE* m_pInfo;
    // The DAT block; entry 0 is the block itself and the start of Dat1.
    BYTE* m_pDat[8];
    BYTE* m_pLfpHeader;
    BYTE* m_pLfpRecords;
    BYTE* m_pVariants;
    WORD m_wVariantCount;
    DWORD m_dwVariantMask;
    WORD m_wDefaultVariant;
    DWORD m_dwVariantBytes;
    // The file of the last failed load and its version then ("" none).
    wchar_t m_szFailedPath[MAX_PATH];
    FileVersion m_failedVersion;
};
