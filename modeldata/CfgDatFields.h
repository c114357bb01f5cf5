// Where each field of the model configuration file's records sits: one
// entry per field that an accessor or a reader of the tables uses, so that
// every offset lives here alone. Record layouts, widths and signs are those
// of the file; lengths are in 1/360 inch unless a reader says otherwise.
// X(name, table, byte offset in the record, stored type, meaning); the name
// is the meaning's, and a field whose purpose nothing here states says
// "unknown" once, with its offset, and who reads it.
#pragma once
#include <windows.h>

#include <cstddef>

#include "RecordFields.h"

// The info block and the record tables of the file: Dat1 papers, Dat2
// margin sets, Dat3 paper sources, Dat4 output options, Dat5 qualities, Dat6
// media, Dat7 print-mode options, Dat8 print modes, Lfp rolls. Accessors
// carry these names (GetPaper..., GetSource...); the model information is
// GetModel..., TestModel....
enum class CfgTable { Info, Item, Dat1, Dat2, Dat3, Dat4, Dat5, Dat6, Dat7, Dat8, Lfp };

// Gives the byte size of one record of a table, as a compile-time constant, because CfgField
// passes the result to RecordField as a template argument. A field fits its record when its offset
// plus the size of its stored type is at most this number. The sizes can't be worked out from the
// field list, since several records are longer than their last named field: the output option's
// fields end at byte 8 of 16. Changing a size changes the type of each field declared for that
// table.
constexpr size_t CfgRecordSize(CfgTable table) {
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a table added to CfgTable without a size here. A default would silence that warning. The
    // cases follow the order of the enumerators, which makes a gap easy to see, but the result
    // doesn't depend on that order.
    switch (table) {
        // The last named field, a WORD at 122, ends at byte 124, so the final four bytes have no
        // name. Some entries overlap on purpose: ModelRecordVersions covers bytes 80 to 95 as one
        // array, while ModelRecordVersion0 to ModelRecordVersion9 name its first ten bytes singly,
        // so moving one means moving the other. The variant mask works bit by bit: a mask of 5 has
        // bits 0 and 2 set and so picks model-key bytes 0 and 2.
        case CfgTable::Info: return 128;
        // This must equal the length of ItemRecord, which spans the whole item, and of the DEVMODE
        // settings block copied from it. An item offset therefore becomes a DEVMODE offset by
        // adding 328: the correction method at 18 is DEVMODE 346, and the settings mode at 124 is
        // DEVMODE 452. The block covers DEVMODE bytes 328 to 455, so a longer item would run into
        // whatever follows it there.
        case CfgTable::Item: return 128;
        // PaperTableRecord repeats this number as its array length, so the two have to change
        // together. The five margin sets by choice lie two bytes apart from offset 32, which puts
        // choice c at 32 + 2 * c. PaperChoiceWord holds the choice plus 1 in its low four bits: a
        // stored 3 means choice 2, whose margin set is at offset 36. A stored 0 gives -1 after the
        // subtraction, which is no valid choice and has to be handled before indexing.
        case CfgTable::Dat1: return 56;
        // The four edges fill the record completely, so MarginSetRecord has the same length and
        // there are no spare bytes. The record carries no id of its own; papers refer to margin
        // sets by number through their margin-set fields. In units of 1/360 inch, a margin of a
        // quarter inch is stored as 90.
        case CfgTable::Dat2: return 16;
        // SourceUnknown56 takes the last eight bytes, so the fields reach exactly to the end of
        // the record. Two length units meet here: the custom size limits are in 0.1 mm, but the
        // printable width is in 1/360 inch. They must be converted before they are compared, by
        // multiplying tenths of a millimetre by 360 and dividing by 254. A width of 210 mm is 2100
        // in the first unit and about 2976 in the second.
        case CfgTable::Dat3: return 64;
        // The fields end at byte 8, after the flag word, and the other half of the record has no
        // names. The size still has to count those bytes: with records laid end to end, a step of
        // 8 would land in the middle of an option instead of at the next one. The name string is
        // 1580 plus the stored number, so number 3 gives string 1583.
        case CfgTable::Dat4: return 16;
        // One two-byte field is named and the remaining six bytes are not. The record stores a
        // name number but no named id, and a print mode refers to a quality by its index in this
        // table through PrintModeQuality. Reordering or removing quality records would therefore
        // make print modes point at the wrong quality.
        case CfgTable::Dat5: return 8;
        // The last named field ends at byte 38. Name numbers up to 99 count from string 1100 and
        // larger ones from 4700, so 99 gives string 1199 and 100 gives 4800. Without the second
        // base, 100 would give 1200, which is where the quality names begin. MediaSourceMask has
        // one bit per source, while the masks of papers and items have two, so a mask from one
        // kind can't be combined directly with a mask from the other.
        case CfgTable::Dat6: return 48;
        // Three short fields fill the first six bytes, and the last two have no name. The name
        // string is 1300 plus the number at offset 4, not the value at offset 2, which is what the
        // default DEVMODE takes.
        case CfgTable::Dat7: return 8;
        // After 56 common bytes come the colour, monochrome and third-kind blocks at 56, 120 and
        // 184, so the same field lies 64 bytes further on in each next block. The third block is
        // cut short: its ValueA and ValueB would fall at 240 and 244, past the end, and so have no
        // entries. Inside a block, the correction methods are stored in the order 0, 2, 1, 3, 6, 7
        // and the ink words in the order 4, 1, 2, 8, so neither offset can be computed from the
        // number.
        case CfgTable::Dat8: return 240;
        // The printable width at offset 4 ends the named fields at byte 8, leaving the second half
        // of the record unnamed. The width uses the same 1/360 inch unit as SourcePrintableWidth,
        // so the two can be compared without conversion; a width of 24 inches is 8640. The info
        // block's fields include no count of rolls, unlike the tables Dat1 to Dat8.
        case CfgTable::Lfp: return 16;
    }
    // Reached for a value that matches no case, such as an integer cast to CfgTable or a new
    // enumerator without a size. Zero can't be mistaken for a real size, since the smallest record
    // has 8 bytes. Without this line, such a call would run off the end of the function, which is
    // undefined at run time and not allowed in a constant expression.
    return 0;
}

// clang-format off
#define QZ_CFGDAT_FIELDS(X) \
    X(ModelDefaultFields, Info, 12, DWORD, "default dmFields of the model (cfgflags::dm_fields)") \
    X(ModelFeatures, Info, 20, DWORD, "model flags (cfgflags::model_features)") \
    X(ModelCapabilities, Info, 24, DWORD, "model flags (cfgflags::model_capabilities)") \
    X(ModelHardware, Info, 28, DWORD, "model flags (cfgflags::model_hardware)") \
    X(ModelLayoutOptions, Info, 32, DWORD, "model flags (cfgflags::model_layout_options)") \
    X(ModelVariantWord, Info, 36, DWORD, "variant byte count (low byte; top byte under 0x8000), model flags (cfgflags::model_variant_word)") \
    X(ModelRenderInfoKinds, Info, 40, DWORD, "model flags (cfgflags::model_render_info_kinds)") \
    X(ModelVariantCount, Info, 44, WORD, "number of model-variant entries") \
    X(ModelPaperCount, Info, 46, WORD, "number of paper records") \
    X(ModelMarginSetCount, Info, 48, WORD, "number of margin sets") \
    X(ModelSourceCount, Info, 50, WORD, "number of paper sources") \
    X(ModelOutputOptionCount, Info, 52, WORD, "number of output options") \
    X(ModelQualityCount, Info, 54, WORD, "number of qualities") \
    X(ModelMediaCount, Info, 56, WORD, "number of media") \
    X(ModelPrintModeOptionCount, Info, 58, WORD, "number of print-mode options") \
    X(ModelPrintModeCount, Info, 60, WORD, "number of print modes") \
    X(ModelUnknown62, Info, 62, WORD, "unknown: a model value nothing here interprets") \
    X(ModelUnknown64, Info, 64, short, "unknown: a model value nothing here interprets") \
    X(ModelUnknown66, Info, 66, short, "unknown: a model value nothing here interprets") \
    X(ModelItemOptionBytes, Info, 72, DWORD, "option bytes an item brings or keeps (cfgflags::model_item_option_bytes)") \
    X(ModelMaxMarginChoice, Info, 76, BYTE, "highest margin choice (DEVMODE word 476)") \
    X(ModelIwfCount, Info, 77, BYTE, "element count of the IWF block of the rendering records") \
    X(ModelHtCount, Info, 78, BYTE, "element count of the HT block of the rendering records") \
    X(ModelRecordVersions, Info, 80, BYTE[16], "version numbers of the rendering-record blocks (bytes 80 to 89 used)") \
    X(ModelRecordVersion0, Info, 80, BYTE, "version number of rendering-record block 0") \
    X(ModelRecordVersion1, Info, 81, BYTE, "version number of rendering-record block 1") \
    X(ModelRecordVersion2, Info, 82, BYTE, "version number of rendering-record block 2") \
    X(ModelRecordVersion3, Info, 83, BYTE, "version number of rendering-record block 3") \
    X(ModelRecordVersion4, Info, 84, BYTE, "version number of rendering-record block 4") \
    X(ModelRecordVersion5, Info, 85, BYTE, "version number of rendering-record block 5") \
    X(ModelRecordVersion6, Info, 86, BYTE, "version number of rendering-record block 6") \
    X(ModelRecordVersion7, Info, 87, BYTE, "version number of rendering-record block 7") \
    X(ModelRecordVersion8, Info, 88, BYTE, "version number of rendering-record block 8") \
    X(ModelRecordVersion9, Info, 89, BYTE, "version number of rendering-record block 9") \
    X(ModelUnknown96, Info, 96, BYTE[16], "unknown: 16 bytes read whole for the rendering records") \
    X(ModelOwnVariant, Info, 112, WORD, "index of this file's own model-variant entry") \
    X(ModelDefaultVariant, Info, 114, WORD, "default model-variant index") \
    X(ModelVariantMask, Info, 116, DWORD, "variant selection mask: bit i puts model-key byte i into the file-name suffix") \
    X(ModelProfileSubstitution, Info, 120, BYTE, "application interface: 1 when the model takes the colour-management substitutions") \
    X(ModelClass, Info, 121, BYTE, "application interface: model class reported to callers (1 or 2)") \
    X(ModelUnknown122, Info, 122, WORD, "unknown: flag word tested as a whole") \
    X(ItemRecord, Item, 0, BYTE[128], "the whole item; the DEVMODE settings block (byte 328) is a copy of one") \
    X(ItemRecordId, Item, 0, short, "item id") \
    X(ItemQualityLevel, Item, 2, short, "quality level") \
    X(ItemUnknown4, Item, 4, short, "unknown: read only by the application settings interface") \
    X(ItemPrintModeId, Item, 6, short, "print-mode id") \
    X(ItemMediaId, Item, 8, DWORD, "media id") \
    X(ItemColorMode, Item, 12, short, "colour mode") \
    X(ItemColorAdjustMethod, Item, 16, WORD, "colour-adjust method") \
    X(ItemCorrectionMethod, Item, 18, WORD, "correction method (DEVMODE word 346)") \
    X(ItemOptionWord9, Item, 24, DWORD, "option word of item 9 (DEVMODE 352)") \
    X(ItemSpecialMode, Item, 36, DWORD, "option word of item 11 (DEVMODE 364)") \
    X(ItemSpecialWord, Item, 40, WORD, "item flag word (DEVMODE 368)") \
    X(ItemExtraFlags, Item, 42, WORD, "item flag word (DEVMODE 370)") \
    X(ItemColorAdjustExtra, Item, 56, short, "colour-adjustment word outside the numbered set (DEVMODE 384)") \
    X(ItemColorAdjust9, Item, 58, short, "colour-adjustment value 9") \
    X(ItemColorAdjust10, Item, 60, short, "colour-adjustment value 10") \
    X(ItemColorAdjust6, Item, 62, short, "colour-adjustment value 6") \
    X(ItemColorAdjust7, Item, 64, short, "colour-adjustment value 7") \
    X(ItemColorAdjust8, Item, 66, short, "colour-adjustment value 8") \
    X(ItemColorAdjust11, Item, 68, short, "colour-adjustment value 11") \
    X(ItemSourceMask, Item, 96, DWORD, "source mask, two bits per source") \
    X(ItemInkFlags, Item, 100, DWORD, "ink flags (cfgflags::item100)") \
    X(ItemUnknown104, Item, 104, DWORD, "unknown: flag word nothing here tests by name") \
    X(ItemProperties, Item, 108, DWORD, "item flags (cfgflags::item108)") \
    X(ItemUnknown112, Item, 112, DWORD, "flag word; bit 0 tested") \
    X(ItemSettingsMode, Item, 124, short, "settings-mode word (DEVMODE 452)") \
    X(PaperTableRecord, Dat1, 0, BYTE[56], "the whole paper record") \
    X(PaperRecordId, Dat1, 0, short, "paper id (dmPaperSize; also its name string)") \
    X(PaperUnknown2, Dat1, 2, short, "unknown: read only by the application settings interface") \
    X(PaperLocales, Dat1, 4, WORD, "locales the paper is the default of (cfgflags::paper_locale)") \
    X(PaperRecordKind, Dat1, 6, WORD, "paper kind (2 and 3 exclude multi-page and poster printing)") \
    X(PaperRecordSize, Dat1, 8, BYTE[8], "width and length, 1/360 inch") \
    X(PaperSourceBits, Dat1, 16, DWORD, "source bits, two per source") \
    X(PaperRecordFlags, Dat1, 20, DWORD, "paper flags (cfgflags::paper)") \
    X(PaperChoiceWord, Dat1, 24, DWORD, "margin choice plus 1 in the low four bits; also read for the duplex decision") \
    X(PaperMarginSet, Dat1, 28, short, "margin set") \
    X(PaperRotatedMarginSet, Dat1, 30, short, "margin set of the rotated paper") \
    X(PaperMarginSetForChoice0, Dat1, 32, short, "margin set of margin choice 0") \
    X(PaperMarginSetForChoice1, Dat1, 34, short, "margin set of margin choice 1") \
    X(PaperMarginSetForChoice2, Dat1, 36, short, "margin set of margin choice 2") \
    X(PaperMarginSetForChoice3, Dat1, 38, short, "margin set of margin choice 3") \
    X(PaperMarginSetForChoice4, Dat1, 40, short, "margin set of margin choice 4") \
    X(PaperRenderMarginSet, Dat1, 42, short, "value for the rendering records") \
    X(PaperModelMarginSet, Dat1, 44, short, "margin set of the model margins") \
    X(PaperPrintOption, Dat1, 46, BYTE, "print option 1 or 2 of the paper") \
    X(PaperExpansionMarginSet, Dat1, 48, short, "paper column: margin set of the expansion record") \
    X(MarginSetRecord, Dat2, 0, BYTE[16], "margin set: left, top, right, bottom, 1/360 inch") \
    X(SourceRecordId, Dat3, 0, short, "source id (dmDefaultSource)") \
    X(SourceNameNumber, Dat3, 2, short, "source-name number (string 1500 + n)") \
    X(SourceUnknown4, Dat3, 4, WORD, "unknown: read only by the application settings interface") \
    X(SourceUnknown6, Dat3, 6, WORD, "unknown: read only by the application settings interface") \
    X(SourceFlagsA, Dat3, 8, DWORD, "first flag word (cfgflags::source_a)") \
    X(SourceFlagsB, Dat3, 12, DWORD, "second flag word (cfgflags::source_b)") \
    X(SourceMaxCustomSize, Dat3, 32, BYTE[8], "maximum custom width and length, 0.1 mm") \
    X(SourceMinCustomSize, Dat3, 40, BYTE[8], "minimum custom width and length, 0.1 mm") \
    X(SourcePrintableWidth, Dat3, 48, DWORD, "widest printable width, 1/360 inch") \
    X(SourceUnknown56, Dat3, 56, BYTE[8], "unknown: read only by the application settings interface") \
    X(OutputOptionValue, Dat4, 0, short, "value of the output option (DEVMODE word 760)") \
    X(OutputOptionNameNumber, Dat4, 2, short, "option-name number (string 1580 + n)") \
    X(OutputOptionFlags, Dat4, 4, DWORD, "flag word of the output option (bit 1 tested by the property sheets)") \
    X(QualityNameNumber, Dat5, 0, short, "quality-name number (string 1200 + n); 14: the print-mode search compares key - 1 in monochrome") \
    X(MediaRecordId, Dat6, 0, DWORD, "media id (dmMediaType)") \
    X(MediaSourceMask, Dat6, 4, DWORD, "source mask, a bit per source") \
    X(MediaRecordFlags, Dat6, 8, DWORD, "media flags (cfgflags::media)") \
    X(MediaSecondFlags, Dat6, 12, DWORD, "second media flags (cfgflags::media2)") \
    X(MediaNameNumber, Dat6, 16, short, "media-name number (string 1100 + n, or 4700 + n above 99)") \
    X(MediaOrdinaryFeedOption, Dat6, 18, BYTE, "option byte 411 under an ordinary source") \
    X(MediaSpecialFeedOption, Dat6, 19, BYTE, "option byte 411 under a special-feed source") \
    X(MediaRenderOption, Dat6, 20, BYTE, "option byte 416, passed to the rendering module") \
    X(MediaUnknown21, Dat6, 21, BYTE, "unknown: read by the property sheets") \
    X(MediaUnknown22, Dat6, 22, BYTE, "unknown: read by the property sheets") \
    X(MediaUnknown24, Dat6, 24, short, "unknown: no reader") \
    X(MediaUnknown26, Dat6, 26, short, "unknown: no reader") \
    X(MediaUnknown30, Dat6, 30, short, "unknown: no reader") \
    X(MediaUnknown32, Dat6, 32, short, "unknown: no reader") \
    X(MediaUnknown34, Dat6, 34, short, "unknown: no reader") \
    X(MediaUnknown36, Dat6, 36, short, "unknown: no reader") \
    X(PrintModeOptionUnknown0, Dat7, 0, short, "unknown: no reader") \
    X(PrintModeOptionDefaultValue, Dat7, 2, short, "value the default DEVMODE reads") \
    X(PrintModeOptionNameNumber, Dat7, 4, short, "option-name number (string 1300 + n)") \
    X(PrintModeRecordId, Dat8, 0, short, "print-mode id") \
    X(PrintModeUnknown2, Dat8, 2, short, "unknown: no reader") \
    X(PrintModeQuality, Dat8, 4, short, "key word: the index of the quality record") \
    X(PrintModeSecondKey, Dat8, 6, short, "second key word (may be set in memory)") \
    X(PrintModeMediaId, Dat8, 12, DWORD, "media id") \
    X(PrintModeSourceMask, Dat8, 16, DWORD, "source mask, a bit per source") \
    X(PrintModeFlags, Dat8, 20, DWORD, "option flags (cfgflags::printmode)") \
    X(PrintModeSecondFlags, Dat8, 24, DWORD, "second flag word (cfgflags::printmode2)") \
    X(PrintModeAlternative, Dat8, 30, short, "print-mode id the record check switches to") \
    X(PrintModeResolution, Dat8, 32, DWORD, "resolution: x in the low, y in the high 16 bits") \
    X(PrintModeUnknown36, Dat8, 36, DWORD, "value for the rendering records") \
    X(PrintModeColorKinds, Dat8, 40, WORD, "colour kinds (cfgflags::color_kinds)") \
    X(PrintModeColorVariant, Dat8, 42, short, "print-mode id of the colour variant") \
    X(PrintModeMonoVariant, Dat8, 44, short, "print-mode id of the monochrome variant") \
    X(PrintModeThirdVariant, Dat8, 46, short, "print-mode id of the third-kind variant") \
    X(PrintModeValueA, Dat8, 48, DWORD, "value for the rendering records") \
    X(PrintModeValueB, Dat8, 52, DWORD, "value for the rendering records") \
    X(PrintModeColorBlockInk4Option, Dat8, 56, short, "colour block: ink option word 4 (DEVMODE 428 bit 4)") \
    X(PrintModeColorBlockInk1Option, Dat8, 58, short, "colour block: ink option word 1 (DEVMODE 428 bit 1)") \
    X(PrintModeColorBlockInk2Option, Dat8, 60, short, "colour block: ink option word 2 (DEVMODE 428 bit 2)") \
    X(PrintModeColorBlockInk8Option, Dat8, 62, short, "colour block: ink option word 8 (DEVMODE 428 bit 8)") \
    X(PrintModeColorBlockAreaUnknown8, Dat8, 64, short, "colour block: printable-area value") \
    X(PrintModeColorBlockAllowedOptions, Dat8, 66, WORD, "colour block: allowed values of DEVMODE word 342 (cfgflags::word342_allowed)") \
    X(PrintModeColorBlockUnknown12, Dat8, 68, WORD, "colour block: unknown: read only") \
    X(PrintModeColorBlockColorRules, Dat8, 70, WORD, "colour block: colour rules (cfgflags::color_rules)") \
    X(PrintModeColorBlockDefaultAdjustMethod, Dat8, 72, WORD, "colour block: default colour-adjust method") \
    X(PrintModeColorBlockAreaUnknown18, Dat8, 74, short, "colour block: printable-area value") \
    X(PrintModeColorBlockRankFlags, Dat8, 76, short, "colour block: value and flags (cfgflags::block20)") \
    X(PrintModeColorBlockCorrectionForMethod0, Dat8, 78, short, "colour block: correction method under colour-adjust method 0") \
    X(PrintModeColorBlockCorrectionForMethod2, Dat8, 80, short, "colour block: correction method under method 2") \
    X(PrintModeColorBlockCorrectionForMethod1, Dat8, 82, short, "colour block: correction method under method 1") \
    X(PrintModeColorBlockCorrectionForMethod3, Dat8, 84, short, "colour block: correction method under method 3") \
    X(PrintModeColorBlockCorrectionForMethod6, Dat8, 86, short, "colour block: correction method under method 6") \
    X(PrintModeColorBlockCorrectionForMethod7, Dat8, 88, short, "colour block: correction method under method 7") \
    X(PrintModeColorBlockUnknown34, Dat8, 90, short, "colour block: unknown: no reader") \
    X(PrintModeColorBlockUnknown36, Dat8, 92, short, "colour block: unknown: no reader") \
    X(PrintModeColorBlockAreaUnknown38, Dat8, 94, WORD, "colour block: printable-area value") \
    X(PrintModeColorBlockKinds, Dat8, 96, WORD, "colour block: colour kinds of the block (cfgflags::block_kinds)") \
    X(PrintModeColorBlockPrintableArea, Dat8, 98, short, "colour block: printable-area value") \
    X(PrintModeColorBlockRenderFlags, Dat8, 100, DWORD, "colour block: value for the rendering records") \
    X(PrintModeColorBlockRenderNumber, Dat8, 104, DWORD, "colour block: value for the rendering records") \
    X(PrintModeColorBlockValueA, Dat8, 112, DWORD, "colour block: value for the rendering records") \
    X(PrintModeColorBlockValueB, Dat8, 116, DWORD, "colour block: value for the rendering records") \
    X(PrintModeMonoBlockInk4Option, Dat8, 120, short, "monochrome block: ink option word 4 (DEVMODE 428 bit 4)") \
    X(PrintModeMonoBlockInk1Option, Dat8, 122, short, "monochrome block: ink option word 1 (DEVMODE 428 bit 1)") \
    X(PrintModeMonoBlockInk2Option, Dat8, 124, short, "monochrome block: ink option word 2 (DEVMODE 428 bit 2)") \
    X(PrintModeMonoBlockInk8Option, Dat8, 126, short, "monochrome block: ink option word 8 (DEVMODE 428 bit 8)") \
    X(PrintModeMonoBlockAreaUnknown8, Dat8, 128, short, "monochrome block: printable-area value") \
    X(PrintModeMonoBlockAllowedOptions, Dat8, 130, WORD, "monochrome block: allowed values of DEVMODE word 342 (cfgflags::word342_allowed)") \
    X(PrintModeMonoBlockUnknown12, Dat8, 132, WORD, "monochrome block: unknown: read only") \
    X(PrintModeMonoBlockColorRules, Dat8, 134, WORD, "monochrome block: colour rules (cfgflags::color_rules)") \
    X(PrintModeMonoBlockDefaultAdjustMethod, Dat8, 136, WORD, "monochrome block: default colour-adjust method") \
    X(PrintModeMonoBlockAreaUnknown18, Dat8, 138, short, "monochrome block: printable-area value") \
    X(PrintModeMonoBlockRankFlags, Dat8, 140, short, "monochrome block: value and flags (cfgflags::block20)") \
    X(PrintModeMonoBlockCorrectionForMethod0, Dat8, 142, short, "monochrome block: correction method under colour-adjust method 0") \
    X(PrintModeMonoBlockCorrectionForMethod2, Dat8, 144, short, "monochrome block: correction method under method 2") \
    X(PrintModeMonoBlockCorrectionForMethod1, Dat8, 146, short, "monochrome block: correction method under method 1") \
    X(PrintModeMonoBlockCorrectionForMethod3, Dat8, 148, short, "monochrome block: correction method under method 3") \
    X(PrintModeMonoBlockCorrectionForMethod6, Dat8, 150, short, "monochrome block: correction method under method 6") \
    X(PrintModeMonoBlockCorrectionForMethod7, Dat8, 152, short, "monochrome block: correction method under method 7") \
    X(PrintModeMonoBlockUnknown34, Dat8, 154, short, "monochrome block: unknown: no reader") \
    X(PrintModeMonoBlockUnknown36, Dat8, 156, short, "monochrome block: unknown: no reader") \
    X(PrintModeMonoBlockAreaUnknown38, Dat8, 158, WORD, "monochrome block: printable-area value") \
    X(PrintModeMonoBlockKinds, Dat8, 160, WORD, "monochrome block: colour kinds of the block (cfgflags::block_kinds)") \
    X(PrintModeMonoBlockPrintableArea, Dat8, 162, short, "monochrome block: printable-area value") \
    X(PrintModeMonoBlockRenderFlags, Dat8, 164, DWORD, "monochrome block: value for the rendering records") \
    X(PrintModeMonoBlockRenderNumber, Dat8, 168, DWORD, "monochrome block: value for the rendering records") \
    X(PrintModeMonoBlockValueA, Dat8, 176, DWORD, "monochrome block: value for the rendering records") \
    X(PrintModeMonoBlockValueB, Dat8, 180, DWORD, "monochrome block: value for the rendering records") \
    X(PrintModeThirdBlockInk4Option, Dat8, 184, short, "third-kind block: ink option word 4 (DEVMODE 428 bit 4)") \
    X(PrintModeThirdBlockInk1Option, Dat8, 186, short, "third-kind block: ink option word 1 (DEVMODE 428 bit 1)") \
    X(PrintModeThirdBlockInk2Option, Dat8, 188, short, "third-kind block: ink option word 2 (DEVMODE 428 bit 2)") \
    X(PrintModeThirdBlockInk8Option, Dat8, 190, short, "third-kind block: ink option word 8 (DEVMODE 428 bit 8)") \
    X(PrintModeThirdBlockAreaUnknown8, Dat8, 192, short, "third-kind block: printable-area value") \
    X(PrintModeThirdBlockAllowedOptions, Dat8, 194, WORD, "third-kind block: allowed values of DEVMODE word 342 (cfgflags::word342_allowed)") \
    X(PrintModeThirdBlockUnknown12, Dat8, 196, WORD, "third-kind block: unknown: read only") \
    X(PrintModeThirdBlockColorRules, Dat8, 198, WORD, "third-kind block: colour rules (cfgflags::color_rules)") \
    X(PrintModeThirdBlockDefaultAdjustMethod, Dat8, 200, WORD, "third-kind block: default colour-adjust method") \
    X(PrintModeThirdBlockAreaUnknown18, Dat8, 202, short, "third-kind block: printable-area value") \
    X(PrintModeThirdBlockRankFlags, Dat8, 204, short, "third-kind block: value and flags (cfgflags::block20)") \
    X(PrintModeThirdBlockCorrectionForMethod0, Dat8, 206, short, "third-kind block: correction method under colour-adjust method 0") \
    X(PrintModeThirdBlockCorrectionForMethod2, Dat8, 208, short, "third-kind block: correction method under method 2") \
    X(PrintModeThirdBlockCorrectionForMethod1, Dat8, 210, short, "third-kind block: correction method under method 1") \
    X(PrintModeThirdBlockCorrectionForMethod3, Dat8, 212, short, "third-kind block: correction method under method 3") \
    X(PrintModeThirdBlockCorrectionForMethod6, Dat8, 214, short, "third-kind block: correction method under method 6") \
    X(PrintModeThirdBlockCorrectionForMethod7, Dat8, 216, short, "third-kind block: correction method under method 7") \
    X(PrintModeThirdBlockUnknown34, Dat8, 218, short, "third-kind block: unknown: no reader") \
    X(PrintModeThirdBlockUnknown36, Dat8, 220, short, "third-kind block: unknown: no reader") \
    X(PrintModeThirdBlockAreaUnknown38, Dat8, 222, WORD, "third-kind block: printable-area value") \
    X(PrintModeThirdBlockKinds, Dat8, 224, WORD, "third-kind block: colour kinds of the block (cfgflags::block_kinds)") \
    X(PrintModeThirdBlockPrintableArea, Dat8, 226, short, "third-kind block: printable-area value") \
    X(PrintModeThirdBlockRenderFlags, Dat8, 228, DWORD, "third-kind block: value for the rendering records") \
    X(PrintModeThirdBlockRenderNumber, Dat8, 232, DWORD, "third-kind block: value for the rendering records") \
    X(RollUnknown0, Lfp, 0, WORD, "unknown: a roll value") \
    X(RollUnknown2, Lfp, 2, WORD, "unknown: a second roll value") \
    X(RollPrintableWidth, Lfp, 4, DWORD, "widest printable width of the roll, 1/360 inch")
// clang-format on

template <CfgTable Table, size_t Offset, class T>
using CfgField = RecordField<Table, Offset, T, CfgRecordSize(Table)>;

namespace cfgdat_fields {
// Turns one list entry into a type alias and a check. The entry ModelFeatures becomes an alias for
// CfgField<CfgTable::Info, 20, DWORD>, and so for RecordField with a record size of 128. The size
// of a string literal includes its terminating null, so an empty meaning has size 1 and stops the
// build with the field's name in the message. This works only while the meaning is a literal, as a
// pointer would pass whatever it points to. A stored type must not contain a bare comma, which
// would split the macro argument.
#define QZ_CFGDAT_FIELD_TYPE(name, table, offset, type, meaning) \
    using name = CfgField<CfgTable::table, offset, type>;          \
    static_assert(sizeof(meaning) > 1, #name ": every field says what it holds");
// Expands the whole list here, producing types and checks but no data, so the fields cost nothing
// at run time. The names land in cfgdat_fields, and a name used twice with a different table,
// offset or type fails to compile, whereas an exact repeat is accepted as the same alias. The
// expansion forms a single source line, so an error in an entry may be reported here.
// QZ_CFGDAT_FIELDS stays defined afterwards, so code that includes this header can expand the list
// with a macro of its own taking the same five arguments.
QZ_CFGDAT_FIELDS(QZ_CFGDAT_FIELD_TYPE)
#undef QZ_CFGDAT_FIELD_TYPE
}  // namespace cfgdat_fields
