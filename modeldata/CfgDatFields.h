// Where each field of the model configuration file's records sits: one
// entry per field that an accessor or a reader of the tables uses, so that
// every offset lives here alone. Record layouts, widths and signs are those
// of the file; lengths are in 1/360 inch unless a reader says otherwise.
// X(name, table, byte offset in the record, stored type)
#pragma once
#include <windows.h>

#include <cstddef>

#include "RecordFields.h"

// The info block and the record tables of the file.
enum class CfgTable { Info, Item, Dat1, Dat2, Dat3, Dat4, Dat5, Dat6, Dat7, Dat8, Lfp };

constexpr size_t CfgRecordSize(CfgTable table) {
    switch (table) {
        case CfgTable::Info: return 128;
        case CfgTable::Item: return 128;
        case CfgTable::Dat1: return 56;
        case CfgTable::Dat2: return 16;
        case CfgTable::Dat3: return 64;
        case CfgTable::Dat4: return 16;
        case CfgTable::Dat5: return 8;
        case CfgTable::Dat6: return 48;
        case CfgTable::Dat7: return 8;
        case CfgTable::Dat8: return 240;
        case CfgTable::Lfp: return 16;
    }
    return 0;
}

// clang-format off
#define QZ_CFGDAT_FIELDS(X) \
    X(Info12, Info, 12, DWORD)               \
    X(Info20, Info, 20, DWORD)               \
    X(Info24, Info, 24, DWORD)               \
    X(Info28, Info, 28, DWORD)               \
    X(Info32, Info, 32, DWORD)               \
    X(Info36, Info, 36, DWORD)               \
    X(Info40, Info, 40, DWORD)               \
    X(Info44, Info, 44, WORD)                \
    X(Info46, Info, 46, WORD)                \
    X(Info48, Info, 48, WORD)                \
    X(Info50, Info, 50, WORD)                \
    X(Info52, Info, 52, WORD)                \
    X(Info54, Info, 54, WORD)                \
    X(Info56, Info, 56, WORD)                \
    X(Info58, Info, 58, WORD)                \
    X(Info60, Info, 60, WORD)                \
    X(Info62, Info, 62, WORD)                \
    X(Info64, Info, 64, short)               \
    X(Info66, Info, 66, short)               \
    X(Info72, Info, 72, DWORD)               \
    X(Info76, Info, 76, BYTE)                \
    X(Info77, Info, 77, BYTE)                \
    X(Info78, Info, 78, BYTE)                \
    X(Info80Block, Info, 80, BYTE[16])       \
    X(Info80, Info, 80, BYTE)                \
    X(Info81, Info, 81, BYTE)                \
    X(Info82, Info, 82, BYTE)                \
    X(Info83, Info, 83, BYTE)                \
    X(Info84, Info, 84, BYTE)                \
    X(Info85, Info, 85, BYTE)                \
    X(Info86, Info, 86, BYTE)                \
    X(Info87, Info, 87, BYTE)                \
    X(Info88, Info, 88, BYTE)                \
    X(Info89, Info, 89, BYTE)                \
    X(Info96Block, Info, 96, BYTE[16])       \
    X(Info112, Info, 112, WORD)              \
    X(Info114, Info, 114, WORD)              \
    X(Info116, Info, 116, DWORD)             \
    X(Info122, Info, 122, WORD)              \
    X(ItemRecord, Item, 0, BYTE[128])        \
    X(Item0, Item, 0, short)                 \
    X(Item2, Item, 2, short)                 \
    X(Item4, Item, 4, short)                 \
    X(Item6, Item, 6, short)                 \
    X(Item8, Item, 8, DWORD)                 \
    X(Item12, Item, 12, short)               \
    X(Item16, Item, 16, WORD)                \
    X(Item18, Item, 18, WORD)                \
    X(Item24, Item, 24, DWORD)               \
    X(Item36, Item, 36, DWORD)               \
    X(Item40, Item, 40, WORD)                \
    X(Item42, Item, 42, WORD)                \
    X(Item56, Item, 56, short)               \
    X(Item58, Item, 58, short)               \
    X(Item60, Item, 60, short)               \
    X(Item62, Item, 62, short)               \
    X(Item64, Item, 64, short)               \
    X(Item66, Item, 66, short)               \
    X(Item68, Item, 68, short)               \
    X(Item96, Item, 96, DWORD)               \
    X(Item100, Item, 100, DWORD)             \
    X(Item104, Item, 104, DWORD)             \
    X(Item108, Item, 108, DWORD)             \
    X(Item112, Item, 112, DWORD)             \
    X(Item124, Item, 124, short)             \
    X(Dat1Record, Dat1, 0, BYTE[56])         \
    X(Dat1_0, Dat1, 0, short)                \
    X(Dat1_2, Dat1, 2, short)                \
    X(Dat1_4, Dat1, 4, WORD)                 \
    X(Dat1_6, Dat1, 6, WORD)                 \
    X(Dat1_8, Dat1, 8, BYTE[8])              \
    X(Dat1_16, Dat1, 16, DWORD)              \
    X(Dat1_20, Dat1, 20, DWORD)              \
    X(Dat1_24, Dat1, 24, DWORD)              \
    X(Dat1_28, Dat1, 28, short)              \
    X(Dat1_30, Dat1, 30, short)              \
    X(Dat1_32, Dat1, 32, short)              \
    X(Dat1_34, Dat1, 34, short)              \
    X(Dat1_36, Dat1, 36, short)              \
    X(Dat1_38, Dat1, 38, short)              \
    X(Dat1_40, Dat1, 40, short)              \
    X(Dat1_42, Dat1, 42, short)              \
    X(Dat1_44, Dat1, 44, short)              \
    X(Dat1_46, Dat1, 46, BYTE)               \
    X(Dat1_48, Dat1, 48, short)              \
    X(Dat2Record, Dat2, 0, BYTE[16])         \
    X(Dat3_0, Dat3, 0, short)                \
    X(Dat3_2, Dat3, 2, short)                \
    X(Dat3_4, Dat3, 4, WORD)                 \
    X(Dat3_6, Dat3, 6, WORD)                 \
    X(Dat3_8, Dat3, 8, DWORD)                \
    X(Dat3_12, Dat3, 12, DWORD)              \
    X(Dat3_32, Dat3, 32, BYTE[8])            \
    X(Dat3_40, Dat3, 40, BYTE[8])            \
    X(Dat3_48, Dat3, 48, DWORD)              \
    X(Dat3_56, Dat3, 56, BYTE[8])            \
    X(Dat4_0, Dat4, 0, short)                \
    X(Dat4_2, Dat4, 2, short)                \
    X(Dat4_4, Dat4, 4, DWORD)                \
    X(Dat5_0, Dat5, 0, short)                \
    X(Dat6_0, Dat6, 0, DWORD)                \
    X(Dat6_4, Dat6, 4, DWORD)                \
    X(Dat6_8, Dat6, 8, DWORD)                \
    X(Dat6_12, Dat6, 12, DWORD)              \
    X(Dat6_16, Dat6, 16, short)              \
    X(Dat6_18, Dat6, 18, BYTE)               \
    X(Dat6_19, Dat6, 19, BYTE)               \
    X(Dat6_20, Dat6, 20, BYTE)               \
    X(Dat6_21, Dat6, 21, BYTE)               \
    X(Dat6_22, Dat6, 22, BYTE)               \
    X(Dat6_24, Dat6, 24, short)              \
    X(Dat6_26, Dat6, 26, short)              \
    X(Dat6_30, Dat6, 30, short)              \
    X(Dat6_32, Dat6, 32, short)              \
    X(Dat6_34, Dat6, 34, short)              \
    X(Dat6_36, Dat6, 36, short)              \
    X(Dat7_0, Dat7, 0, short)                \
    X(Dat7_2, Dat7, 2, short)                \
    X(Dat7_4, Dat7, 4, short)                \
    X(Dat8_0, Dat8, 0, short)                \
    X(Dat8_2, Dat8, 2, short)                \
    X(Dat8_4, Dat8, 4, short)                \
    X(Dat8_6, Dat8, 6, short)                \
    X(Dat8_12, Dat8, 12, DWORD)              \
    X(Dat8_16, Dat8, 16, DWORD)              \
    X(Dat8_20, Dat8, 20, DWORD)              \
    X(Dat8_24, Dat8, 24, DWORD)              \
    X(Dat8_30, Dat8, 30, short)              \
    X(Dat8_32, Dat8, 32, DWORD)              \
    X(Dat8_36, Dat8, 36, DWORD)              \
    X(Dat8_40, Dat8, 40, WORD)               \
    X(Dat8_42, Dat8, 42, short)              \
    X(Dat8_44, Dat8, 44, short)              \
    X(Dat8_46, Dat8, 46, short)              \
    X(Dat8_48, Dat8, 48, DWORD)              \
    X(Dat8_52, Dat8, 52, DWORD)              \
    X(Dat8_56, Dat8, 56, short)              \
    X(Dat8_58, Dat8, 58, short)              \
    X(Dat8_60, Dat8, 60, short)              \
    X(Dat8_62, Dat8, 62, short)              \
    X(Dat8_64, Dat8, 64, short)              \
    X(Dat8_66, Dat8, 66, WORD)               \
    X(Dat8_68, Dat8, 68, WORD)               \
    X(Dat8_70, Dat8, 70, WORD)               \
    X(Dat8_72, Dat8, 72, WORD)               \
    X(Dat8_74, Dat8, 74, short)              \
    X(Dat8_76, Dat8, 76, short)              \
    X(Dat8_78, Dat8, 78, short)              \
    X(Dat8_80, Dat8, 80, short)              \
    X(Dat8_82, Dat8, 82, short)              \
    X(Dat8_84, Dat8, 84, short)              \
    X(Dat8_86, Dat8, 86, short)              \
    X(Dat8_88, Dat8, 88, short)              \
    X(Dat8_90, Dat8, 90, short)              \
    X(Dat8_92, Dat8, 92, short)              \
    X(Dat8_94, Dat8, 94, WORD)               \
    X(Dat8_96, Dat8, 96, WORD)               \
    X(Dat8_98, Dat8, 98, short)              \
    X(Dat8_100, Dat8, 100, DWORD)            \
    X(Dat8_104, Dat8, 104, DWORD)            \
    X(Dat8_112, Dat8, 112, DWORD)            \
    X(Dat8_116, Dat8, 116, DWORD)            \
    X(Dat8_120, Dat8, 120, short)            \
    X(Dat8_122, Dat8, 122, short)            \
    X(Dat8_124, Dat8, 124, short)            \
    X(Dat8_126, Dat8, 126, short)            \
    X(Dat8_128, Dat8, 128, short)            \
    X(Dat8_130, Dat8, 130, WORD)             \
    X(Dat8_132, Dat8, 132, WORD)             \
    X(Dat8_134, Dat8, 134, WORD)             \
    X(Dat8_136, Dat8, 136, WORD)             \
    X(Dat8_138, Dat8, 138, short)            \
    X(Dat8_140, Dat8, 140, short)            \
    X(Dat8_142, Dat8, 142, short)            \
    X(Dat8_144, Dat8, 144, short)            \
    X(Dat8_146, Dat8, 146, short)            \
    X(Dat8_148, Dat8, 148, short)            \
    X(Dat8_150, Dat8, 150, short)            \
    X(Dat8_152, Dat8, 152, short)            \
    X(Dat8_154, Dat8, 154, short)            \
    X(Dat8_156, Dat8, 156, short)            \
    X(Dat8_158, Dat8, 158, WORD)             \
    X(Dat8_160, Dat8, 160, WORD)             \
    X(Dat8_162, Dat8, 162, short)            \
    X(Dat8_164, Dat8, 164, DWORD)            \
    X(Dat8_168, Dat8, 168, DWORD)            \
    X(Dat8_176, Dat8, 176, DWORD)            \
    X(Dat8_180, Dat8, 180, DWORD)            \
    X(Dat8_184, Dat8, 184, short)            \
    X(Dat8_186, Dat8, 186, short)            \
    X(Dat8_188, Dat8, 188, short)            \
    X(Dat8_190, Dat8, 190, short)            \
    X(Dat8_192, Dat8, 192, short)            \
    X(Dat8_194, Dat8, 194, WORD)             \
    X(Dat8_196, Dat8, 196, WORD)             \
    X(Dat8_198, Dat8, 198, WORD)             \
    X(Dat8_200, Dat8, 200, WORD)             \
    X(Dat8_202, Dat8, 202, short)            \
    X(Dat8_204, Dat8, 204, short)            \
    X(Dat8_206, Dat8, 206, short)            \
    X(Dat8_208, Dat8, 208, short)            \
    X(Dat8_210, Dat8, 210, short)            \
    X(Dat8_212, Dat8, 212, short)            \
    X(Dat8_214, Dat8, 214, short)            \
    X(Dat8_216, Dat8, 216, short)            \
    X(Dat8_218, Dat8, 218, short)            \
    X(Dat8_220, Dat8, 220, short)            \
    X(Dat8_222, Dat8, 222, WORD)             \
    X(Dat8_224, Dat8, 224, WORD)             \
    X(Dat8_226, Dat8, 226, short)            \
    X(Dat8_228, Dat8, 228, DWORD)            \
    X(Dat8_232, Dat8, 232, DWORD)            \
    X(Lfp0, Lfp, 0, WORD)                    \
    X(Lfp2, Lfp, 2, WORD)                    \
    X(Lfp4, Lfp, 4, DWORD)
// clang-format on

template <CfgTable Table, size_t Offset, class T>
using CfgField = RecordField<Table, Offset, T, CfgRecordSize(Table)>;

namespace cfgdat_fields {
#define QZ_CFGDAT_FIELD_TYPE(name, table, offset, type) using name = CfgField<CfgTable::table, offset, type>;
QZ_CFGDAT_FIELDS(QZ_CFGDAT_FIELD_TYPE)
#undef QZ_CFGDAT_FIELD_TYPE
}  // namespace cfgdat_fields
