// Where each field of the model configuration file's records sits: one
// entry per field that an accessor or a reader of the tables uses, so that
// every offset lives here alone. Record layouts, widths and signs are those
// of the file; lengths are in 1/360 inch unless a reader says otherwise.
// X(name, table, byte offset in the record, stored type, meaning); a field
// whose purpose nothing here states says "unknown" and who reads it.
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
    X(Info12, Info, 12, DWORD, "default dmFields of the model (cfgflags::dm_fields)") \
    X(Info20, Info, 20, DWORD, "model flags (cfgflags::info20)") \
    X(Info24, Info, 24, DWORD, "model flags (cfgflags::info24)") \
    X(Info28, Info, 28, DWORD, "model flags (cfgflags::info28)") \
    X(Info32, Info, 32, DWORD, "model flags (cfgflags::info32)") \
    X(Info36, Info, 36, DWORD, "variant byte count (low byte; top byte under 0x8000), model flags (cfgflags::info36)") \
    X(Info40, Info, 40, DWORD, "model flags (cfgflags::info40)") \
    X(Info44, Info, 44, WORD, "number of model-variant entries") \
    X(Info46, Info, 46, WORD, "number of paper records") \
    X(Info48, Info, 48, WORD, "number of margin sets") \
    X(Info50, Info, 50, WORD, "number of paper sources") \
    X(Info52, Info, 52, WORD, "number of Dat4 records") \
    X(Info54, Info, 54, WORD, "number of key words") \
    X(Info56, Info, 56, WORD, "number of media") \
    X(Info58, Info, 58, WORD, "number of Dat7 records") \
    X(Info60, Info, 60, WORD, "number of print modes") \
    X(Info62, Info, 62, WORD, "unknown: a model value nothing here interprets") \
    X(Info64, Info, 64, short, "unknown: a model value nothing here interprets") \
    X(Info66, Info, 66, short, "unknown: a model value nothing here interprets") \
    X(Info72, Info, 72, DWORD, "option bytes an item brings or keeps (cfgflags::info72)") \
    X(Info76, Info, 76, BYTE, "highest margin choice (DEVMODE word 476)") \
    X(Info77, Info, 77, BYTE, "element count of the IWF block of the rendering records") \
    X(Info78, Info, 78, BYTE, "element count of the HT block of the rendering records") \
    X(Info80Block, Info, 80, BYTE[16], "version numbers of the rendering-record blocks (bytes 80 to 89 used)") \
    X(Info80, Info, 80, BYTE, "version number of rendering-record block 0") \
    X(Info81, Info, 81, BYTE, "version number of rendering-record block 1") \
    X(Info82, Info, 82, BYTE, "version number of rendering-record block 2") \
    X(Info83, Info, 83, BYTE, "version number of rendering-record block 3") \
    X(Info84, Info, 84, BYTE, "version number of rendering-record block 4") \
    X(Info85, Info, 85, BYTE, "version number of rendering-record block 5") \
    X(Info86, Info, 86, BYTE, "version number of rendering-record block 6") \
    X(Info87, Info, 87, BYTE, "version number of rendering-record block 7") \
    X(Info88, Info, 88, BYTE, "version number of rendering-record block 8") \
    X(Info89, Info, 89, BYTE, "version number of rendering-record block 9") \
    X(Info96Block, Info, 96, BYTE[16], "unknown: 16 bytes read whole for the rendering records") \
    X(Info112, Info, 112, WORD, "index of this file's own model-variant entry") \
    X(Info114, Info, 114, WORD, "default model-variant index") \
    X(Info116, Info, 116, DWORD, "variant selection mask: bit i puts model-key byte i into the file-name suffix") \
    X(Info120, Info, 120, BYTE, "application interface: 1 when the model takes the colour-management substitutions") \
    X(Info121, Info, 121, BYTE, "application interface: model class reported to callers (1 or 2)") \
    X(Info122, Info, 122, WORD, "unknown: flag word tested as a whole") \
    X(ItemRecord, Item, 0, BYTE[128], "the whole item; the DEVMODE settings block (byte 328) is a copy of one") \
    X(Item0, Item, 0, short, "item id") \
    X(Item2, Item, 2, short, "quality level") \
    X(Item4, Item, 4, short, "unknown: read only by the application settings interface") \
    X(Item6, Item, 6, short, "print-mode id") \
    X(Item8, Item, 8, DWORD, "media id") \
    X(Item12, Item, 12, short, "colour mode") \
    X(Item16, Item, 16, WORD, "colour-adjust method") \
    X(Item18, Item, 18, WORD, "correction method (DEVMODE word 346)") \
    X(Item24, Item, 24, DWORD, "option word of item 9 (DEVMODE 352)") \
    X(Item36, Item, 36, DWORD, "option word of item 11 (DEVMODE 364)") \
    X(Item40, Item, 40, WORD, "item flag word (DEVMODE 368)") \
    X(Item42, Item, 42, WORD, "item flag word (DEVMODE 370)") \
    X(Item56, Item, 56, short, "colour-adjustment word outside the numbered set (DEVMODE 384)") \
    X(Item58, Item, 58, short, "colour-adjustment value 9") \
    X(Item60, Item, 60, short, "colour-adjustment value 10") \
    X(Item62, Item, 62, short, "colour-adjustment value 6") \
    X(Item64, Item, 64, short, "colour-adjustment value 7") \
    X(Item66, Item, 66, short, "colour-adjustment value 8") \
    X(Item68, Item, 68, short, "colour-adjustment value 11") \
    X(Item96, Item, 96, DWORD, "source mask, two bits per source") \
    X(Item100, Item, 100, DWORD, "ink flags (cfgflags::item100)") \
    X(Item104, Item, 104, DWORD, "unknown: flag word nothing here tests by name") \
    X(Item108, Item, 108, DWORD, "item flags (cfgflags::item108)") \
    X(Item112, Item, 112, DWORD, "flag word; bit 0 tested") \
    X(Item124, Item, 124, short, "settings-mode word (DEVMODE 452)") \
    X(Dat1Record, Dat1, 0, BYTE[56], "the whole paper record") \
    X(Dat1_0, Dat1, 0, short, "paper id (dmPaperSize; also its name string)") \
    X(Dat1_2, Dat1, 2, short, "unknown: read only by the application settings interface") \
    X(Dat1_4, Dat1, 4, WORD, "locales the paper is the default of (cfgflags::paper_locale)") \
    X(Dat1_6, Dat1, 6, WORD, "paper kind (2 and 3 exclude multi-page and poster printing)") \
    X(Dat1_8, Dat1, 8, BYTE[8], "width and length, 1/360 inch") \
    X(Dat1_16, Dat1, 16, DWORD, "source bits, two per source") \
    X(Dat1_20, Dat1, 20, DWORD, "paper flags (cfgflags::paper)") \
    X(Dat1_24, Dat1, 24, DWORD, "margin choice plus 1 in the low four bits; also read for the duplex decision") \
    X(Dat1_28, Dat1, 28, short, "margin set") \
    X(Dat1_30, Dat1, 30, short, "margin set of the rotated paper") \
    X(Dat1_32, Dat1, 32, short, "margin set of margin choice 0") \
    X(Dat1_34, Dat1, 34, short, "margin set of margin choice 1") \
    X(Dat1_36, Dat1, 36, short, "margin set of margin choice 2") \
    X(Dat1_38, Dat1, 38, short, "margin set of margin choice 3") \
    X(Dat1_40, Dat1, 40, short, "margin set of margin choice 4") \
    X(Dat1_42, Dat1, 42, short, "value for the rendering records") \
    X(Dat1_44, Dat1, 44, short, "margin set of the model margins") \
    X(Dat1_46, Dat1, 46, BYTE, "print option 1 or 2 of the paper") \
    X(Dat1_48, Dat1, 48, short, "paper column: margin set of the expansion record") \
    X(Dat2Record, Dat2, 0, BYTE[16], "margin set: left, top, right, bottom, 1/360 inch") \
    X(Dat3_0, Dat3, 0, short, "source id (dmDefaultSource)") \
    X(Dat3_2, Dat3, 2, short, "source-name number (string 1500 + n)") \
    X(Dat3_4, Dat3, 4, WORD, "unknown: read only by the application settings interface") \
    X(Dat3_6, Dat3, 6, WORD, "unknown: read only by the application settings interface") \
    X(Dat3_8, Dat3, 8, DWORD, "first flag word (cfgflags::source_a)") \
    X(Dat3_12, Dat3, 12, DWORD, "second flag word (cfgflags::source_b)") \
    X(Dat3_32, Dat3, 32, BYTE[8], "maximum custom width and length, 0.1 mm") \
    X(Dat3_40, Dat3, 40, BYTE[8], "minimum custom width and length, 0.1 mm") \
    X(Dat3_48, Dat3, 48, DWORD, "widest printable width, 1/360 inch") \
    X(Dat3_56, Dat3, 56, BYTE[8], "unknown: read only by the application settings interface") \
    X(Dat4_0, Dat4, 0, short, "unknown: read by the property sheets") \
    X(Dat4_2, Dat4, 2, short, "unknown: read by the property sheets") \
    X(Dat4_4, Dat4, 4, DWORD, "unknown: flag word of the property sheets") \
    X(Dat5_0, Dat5, 0, short, "kind of the key word (14: the print-mode search compares key - 1 in monochrome)") \
    X(Dat6_0, Dat6, 0, DWORD, "media id (dmMediaType)") \
    X(Dat6_4, Dat6, 4, DWORD, "source mask, a bit per source") \
    X(Dat6_8, Dat6, 8, DWORD, "media flags (cfgflags::media)") \
    X(Dat6_12, Dat6, 12, DWORD, "second media flags (cfgflags::media2)") \
    X(Dat6_16, Dat6, 16, short, "media-name number (string 1100 + n, or 4700 + n above 99)") \
    X(Dat6_18, Dat6, 18, BYTE, "option byte 411 under an ordinary source") \
    X(Dat6_19, Dat6, 19, BYTE, "option byte 411 under a special-feed source") \
    X(Dat6_20, Dat6, 20, BYTE, "option byte 416, passed to the rendering module") \
    X(Dat6_21, Dat6, 21, BYTE, "unknown: read by the property sheets") \
    X(Dat6_22, Dat6, 22, BYTE, "unknown: read by the property sheets") \
    X(Dat6_24, Dat6, 24, short, "unknown: no reader") \
    X(Dat6_26, Dat6, 26, short, "unknown: no reader") \
    X(Dat6_30, Dat6, 30, short, "unknown: no reader") \
    X(Dat6_32, Dat6, 32, short, "unknown: no reader") \
    X(Dat6_34, Dat6, 34, short, "unknown: no reader") \
    X(Dat6_36, Dat6, 36, short, "unknown: no reader") \
    X(Dat7_0, Dat7, 0, short, "unknown: no reader") \
    X(Dat7_2, Dat7, 2, short, "value the default DEVMODE reads") \
    X(Dat7_4, Dat7, 4, short, "unknown: read by the property sheets") \
    X(Dat8_0, Dat8, 0, short, "print-mode id") \
    X(Dat8_2, Dat8, 2, short, "unknown: no reader") \
    X(Dat8_4, Dat8, 4, short, "key word") \
    X(Dat8_6, Dat8, 6, short, "second key word (may be set in memory)") \
    X(Dat8_12, Dat8, 12, DWORD, "media id") \
    X(Dat8_16, Dat8, 16, DWORD, "source mask, a bit per source") \
    X(Dat8_20, Dat8, 20, DWORD, "option flags (cfgflags::printmode)") \
    X(Dat8_24, Dat8, 24, DWORD, "second flag word (cfgflags::printmode2)") \
    X(Dat8_30, Dat8, 30, short, "print-mode id the record check switches to") \
    X(Dat8_32, Dat8, 32, DWORD, "resolution: x in the low, y in the high 16 bits") \
    X(Dat8_36, Dat8, 36, DWORD, "value for the rendering records") \
    X(Dat8_40, Dat8, 40, WORD, "colour kinds (cfgflags::color_kinds)") \
    X(Dat8_42, Dat8, 42, short, "print-mode id of the colour variant") \
    X(Dat8_44, Dat8, 44, short, "print-mode id of the monochrome variant") \
    X(Dat8_46, Dat8, 46, short, "print-mode id of the third-kind variant") \
    X(Dat8_48, Dat8, 48, DWORD, "value for the rendering records") \
    X(Dat8_52, Dat8, 52, DWORD, "value for the rendering records") \
    X(Dat8_56, Dat8, 56, short, "colour block: ink option word 4 (DEVMODE 428 bit 4)") \
    X(Dat8_58, Dat8, 58, short, "colour block: ink option word 1 (DEVMODE 428 bit 1)") \
    X(Dat8_60, Dat8, 60, short, "colour block: ink option word 2 (DEVMODE 428 bit 2)") \
    X(Dat8_62, Dat8, 62, short, "colour block: ink option word 8 (DEVMODE 428 bit 8)") \
    X(Dat8_64, Dat8, 64, short, "colour block: printable-area value") \
    X(Dat8_66, Dat8, 66, WORD, "colour block: allowed values of DEVMODE word 342 (cfgflags::word342_allowed)") \
    X(Dat8_68, Dat8, 68, WORD, "colour block: unknown: read only") \
    X(Dat8_70, Dat8, 70, WORD, "colour block: colour rules (cfgflags::color_rules)") \
    X(Dat8_72, Dat8, 72, WORD, "colour block: default colour-adjust method") \
    X(Dat8_74, Dat8, 74, short, "colour block: printable-area value") \
    X(Dat8_76, Dat8, 76, short, "colour block: value and flags (cfgflags::block20)") \
    X(Dat8_78, Dat8, 78, short, "colour block: correction method under colour-adjust method 0") \
    X(Dat8_80, Dat8, 80, short, "colour block: correction method under method 2") \
    X(Dat8_82, Dat8, 82, short, "colour block: correction method under method 1") \
    X(Dat8_84, Dat8, 84, short, "colour block: correction method under method 3") \
    X(Dat8_86, Dat8, 86, short, "colour block: correction method under method 6") \
    X(Dat8_88, Dat8, 88, short, "colour block: correction method under method 7") \
    X(Dat8_90, Dat8, 90, short, "colour block: unknown: no reader") \
    X(Dat8_92, Dat8, 92, short, "colour block: unknown: no reader") \
    X(Dat8_94, Dat8, 94, WORD, "colour block: printable-area value") \
    X(Dat8_96, Dat8, 96, WORD, "colour block: colour kinds of the block (cfgflags::block_kinds)") \
    X(Dat8_98, Dat8, 98, short, "colour block: printable-area value") \
    X(Dat8_100, Dat8, 100, DWORD, "colour block: value for the rendering records") \
    X(Dat8_104, Dat8, 104, DWORD, "colour block: value for the rendering records") \
    X(Dat8_112, Dat8, 112, DWORD, "colour block: value for the rendering records") \
    X(Dat8_116, Dat8, 116, DWORD, "colour block: value for the rendering records") \
    X(Dat8_120, Dat8, 120, short, "monochrome block: ink option word 4 (DEVMODE 428 bit 4)") \
    X(Dat8_122, Dat8, 122, short, "monochrome block: ink option word 1 (DEVMODE 428 bit 1)") \
    X(Dat8_124, Dat8, 124, short, "monochrome block: ink option word 2 (DEVMODE 428 bit 2)") \
    X(Dat8_126, Dat8, 126, short, "monochrome block: ink option word 8 (DEVMODE 428 bit 8)") \
    X(Dat8_128, Dat8, 128, short, "monochrome block: printable-area value") \
    X(Dat8_130, Dat8, 130, WORD, "monochrome block: allowed values of DEVMODE word 342 (cfgflags::word342_allowed)") \
    X(Dat8_132, Dat8, 132, WORD, "monochrome block: unknown: read only") \
    X(Dat8_134, Dat8, 134, WORD, "monochrome block: colour rules (cfgflags::color_rules)") \
    X(Dat8_136, Dat8, 136, WORD, "monochrome block: default colour-adjust method") \
    X(Dat8_138, Dat8, 138, short, "monochrome block: printable-area value") \
    X(Dat8_140, Dat8, 140, short, "monochrome block: value and flags (cfgflags::block20)") \
    X(Dat8_142, Dat8, 142, short, "monochrome block: correction method under colour-adjust method 0") \
    X(Dat8_144, Dat8, 144, short, "monochrome block: correction method under method 2") \
    X(Dat8_146, Dat8, 146, short, "monochrome block: correction method under method 1") \
    X(Dat8_148, Dat8, 148, short, "monochrome block: correction method under method 3") \
    X(Dat8_150, Dat8, 150, short, "monochrome block: correction method under method 6") \
    X(Dat8_152, Dat8, 152, short, "monochrome block: correction method under method 7") \
    X(Dat8_154, Dat8, 154, short, "monochrome block: unknown: no reader") \
    X(Dat8_156, Dat8, 156, short, "monochrome block: unknown: no reader") \
    X(Dat8_158, Dat8, 158, WORD, "monochrome block: printable-area value") \
    X(Dat8_160, Dat8, 160, WORD, "monochrome block: colour kinds of the block (cfgflags::block_kinds)") \
    X(Dat8_162, Dat8, 162, short, "monochrome block: printable-area value") \
    X(Dat8_164, Dat8, 164, DWORD, "monochrome block: value for the rendering records") \
    X(Dat8_168, Dat8, 168, DWORD, "monochrome block: value for the rendering records") \
    X(Dat8_176, Dat8, 176, DWORD, "monochrome block: value for the rendering records") \
    X(Dat8_180, Dat8, 180, DWORD, "monochrome block: value for the rendering records") \
    X(Dat8_184, Dat8, 184, short, "third-kind block: ink option word 4 (DEVMODE 428 bit 4)") \
    X(Dat8_186, Dat8, 186, short, "third-kind block: ink option word 1 (DEVMODE 428 bit 1)") \
    X(Dat8_188, Dat8, 188, short, "third-kind block: ink option word 2 (DEVMODE 428 bit 2)") \
    X(Dat8_190, Dat8, 190, short, "third-kind block: ink option word 8 (DEVMODE 428 bit 8)") \
    X(Dat8_192, Dat8, 192, short, "third-kind block: printable-area value") \
    X(Dat8_194, Dat8, 194, WORD, "third-kind block: allowed values of DEVMODE word 342 (cfgflags::word342_allowed)") \
    X(Dat8_196, Dat8, 196, WORD, "third-kind block: unknown: read only") \
    X(Dat8_198, Dat8, 198, WORD, "third-kind block: colour rules (cfgflags::color_rules)") \
    X(Dat8_200, Dat8, 200, WORD, "third-kind block: default colour-adjust method") \
    X(Dat8_202, Dat8, 202, short, "third-kind block: printable-area value") \
    X(Dat8_204, Dat8, 204, short, "third-kind block: value and flags (cfgflags::block20)") \
    X(Dat8_206, Dat8, 206, short, "third-kind block: correction method under colour-adjust method 0") \
    X(Dat8_208, Dat8, 208, short, "third-kind block: correction method under method 2") \
    X(Dat8_210, Dat8, 210, short, "third-kind block: correction method under method 1") \
    X(Dat8_212, Dat8, 212, short, "third-kind block: correction method under method 3") \
    X(Dat8_214, Dat8, 214, short, "third-kind block: correction method under method 6") \
    X(Dat8_216, Dat8, 216, short, "third-kind block: correction method under method 7") \
    X(Dat8_218, Dat8, 218, short, "third-kind block: unknown: no reader") \
    X(Dat8_220, Dat8, 220, short, "third-kind block: unknown: no reader") \
    X(Dat8_222, Dat8, 222, WORD, "third-kind block: printable-area value") \
    X(Dat8_224, Dat8, 224, WORD, "third-kind block: colour kinds of the block (cfgflags::block_kinds)") \
    X(Dat8_226, Dat8, 226, short, "third-kind block: printable-area value") \
    X(Dat8_228, Dat8, 228, DWORD, "third-kind block: value for the rendering records") \
    X(Dat8_232, Dat8, 232, DWORD, "third-kind block: value for the rendering records") \
    X(Lfp0, Lfp, 0, WORD, "unknown: roll value read by GetLfpField0") \
    X(Lfp2, Lfp, 2, WORD, "unknown: roll value read by GetLfpField2") \
    X(Lfp4, Lfp, 4, DWORD, "widest printable width of the roll, 1/360 inch")
// clang-format on

template <CfgTable Table, size_t Offset, class T>
using CfgField = RecordField<Table, Offset, T, CfgRecordSize(Table)>;

namespace cfgdat_fields {
#define QZ_CFGDAT_FIELD_TYPE(name, table, offset, type, meaning) \
    using name = CfgField<CfgTable::table, offset, type>;          \
    static_assert(sizeof(meaning) > 1, #name ": every field says what it holds");
QZ_CFGDAT_FIELDS(QZ_CFGDAT_FIELD_TYPE)
#undef QZ_CFGDAT_FIELD_TYPE
}  // namespace cfgdat_fields
