// CCfgDat: the model configuration file of the printer's model, read whole
// on first use and answered from memory through one virtual accessor per
// field. It is the one virtual base of the user custom file and the
// watermark file inside the settings object, and never stands alone.
#pragma once
#include <windows.h>

#include <cstddef>

#include "base/FileCache.h"
#include "CfgDatFields.h"
#include "CfgDatFlags.h"
#include "Flnx.h"
#include "Reg.h"

constexpr WORD kCfgFileVersion = 0x0710;
constexpr size_t kDeviceKeySize = 32;
constexpr size_t kModelKeySize = 16;
constexpr size_t kVariantSuffixChars = 64;
// The paper id of the custom size, whose width and length are the
// DEVMODE's free size; user papers have ids from kFirstUserId on.
constexpr int kCustomPaperId = 256;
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

// Every virtual operation in virtual-table order: OP(kind, name, field),
// named for the field's meaning; the comment keeps the old offset name.
// The kind fixes the signature and the body; the field names an entry of
// QZ_CFGDAT_FIELDS or, for the member kinds, the member read. Kinds ending
// in a name of their own (ITEM_NAME ...) are written out in CfgDat.cpp.
// clang-format off
#define QZ_CFGDAT_OPERATIONS(OP) \
    OP(ITEM_NAME, GetItemName, _) \
    OP(INFO_TEST, TestModelFeatures, ModelFeatures) /* TestInfoFlags20 */ \
    OP(INFO_TEST, TestModelCapabilities, ModelCapabilities) /* TestInfoFlags24 */ \
    OP(INFO_TEST, TestModelItemOptionBytes, ModelItemOptionBytes) /* TestInfoFlags72 */ \
    OP(TEST, TestPaperLocales, PaperLocales) /* TestDat1Flags4 */ \
    OP(TEST, TestPaperSourceBits, PaperSourceBits) /* TestDat1Flags16 */ \
    OP(TEST, TestPaperRecordFlags, PaperRecordFlags) /* TestDat1Flags20 */ \
    OP(TEST, TestPaperChoiceWord, PaperChoiceWord) /* TestDat1Flags24 */ \
    OP(TEST, TestSourceFlagsA, SourceFlagsA) /* TestDat3Flags8 */ \
    OP(TEST, TestSourceFlagsB, SourceFlagsB) /* TestDat3Flags12 */ \
    OP(TEST, TestOutputOptionFlags, OutputOptionFlags) /* TestDat4Flags4 */ \
    OP(TEST, TestMediaRecordFlags, MediaRecordFlags) /* TestDat6Flags8 */ \
    OP(TEST, TestMediaSecondFlags, MediaSecondFlags) /* TestDat6Flags12 */ \
    OP(TEST, TestPrintModeFlags, PrintModeFlags) /* TestDat8Flags20 */ \
    OP(TEST, TestPrintModeSecondFlags, PrintModeSecondFlags) /* TestDat8Flags24 */ \
    OP(TEST, TestPrintModeColorBlockAllowedOptions, PrintModeColorBlockAllowedOptions) /* TestDat8Flags66 */ \
    OP(TEST, TestPrintModeMonoBlockAllowedOptions, PrintModeMonoBlockAllowedOptions) /* TestDat8Flags130 */ \
    OP(TEST, TestPrintModeColorBlockColorRules, PrintModeColorBlockColorRules) /* TestDat8Flags70 */ \
    OP(TEST, TestPrintModeMonoBlockColorRules, PrintModeMonoBlockColorRules) /* TestDat8Flags134 */ \
    OP(TEST, TestPrintModeColorBlockRankFlags, PrintModeColorBlockRankFlags) /* TestDat8Flags76 */ \
    OP(TEST, TestPrintModeMonoBlockRankFlags, PrintModeMonoBlockRankFlags) /* TestDat8Flags140 */ \
    OP(TEST, TestPrintModeColorBlockRenderFlags, PrintModeColorBlockRenderFlags) /* TestDat8Flags100 */ \
    OP(TEST, TestPrintModeMonoBlockRenderFlags, PrintModeMonoBlockRenderFlags) /* TestDat8Flags164 */ \
    OP(TEST, TestPrintModeColorBlockAreaUnknown38, PrintModeColorBlockAreaUnknown38) /* TestDat8Flags94 */ \
    OP(TEST, TestPrintModeMonoBlockAreaUnknown38, PrintModeMonoBlockAreaUnknown38) /* TestDat8Flags158 */ \
    OP(TEST, TestPrintModeThirdBlockAllowedOptions, PrintModeThirdBlockAllowedOptions) /* TestDat8Flags194 */ \
    OP(TEST, TestPrintModeThirdBlockColorRules, PrintModeThirdBlockColorRules) /* TestDat8Flags198 */ \
    OP(TEST, TestPrintModeThirdBlockRankFlags, PrintModeThirdBlockRankFlags) /* TestDat8Flags204 */ \
    OP(TEST, TestPrintModeThirdBlockRenderFlags, PrintModeThirdBlockRenderFlags) /* TestDat8Flags228 */ \
    OP(TEST, TestPrintModeThirdBlockAreaUnknown38, PrintModeThirdBlockAreaUnknown38) /* TestDat8Flags222 */ \
    OP(MEMBER_TEST, TestRollFlags, m_dwLfpFlags) /* TestLfpFlags */ \
    OP(TEST, TestItemInkFlags, ItemInkFlags) /* TestItemFlags100 */ \
    OP(TEST, TestItemUnknown104, ItemUnknown104) /* TestItemFlags104 */ \
    OP(TEST, TestItemProperties, ItemProperties) /* TestItemFlags108 */ \
    OP(TEST, TestItemSpecialWord, ItemSpecialWord) /* TestItemFlags40 */ \
    OP(TEST, TestItemExtraFlags, ItemExtraFlags) /* TestItemFlags42 */ \
    OP(TEST, TestPrintModeColorKinds, PrintModeColorKinds) /* TestDat8Flags40 */ \
    OP(REPORT_ERROR, ReportError, _) \
    OP(VARIANT_WORD, GetVariantBitCount, _) \
    OP(VARIANT_WORD, GetVariantWordLowByte, _) /* GetInfo36LowByte */ \
    OP(MEMBER_TEST, TestModelVariantWord, m_dwVariantWord) /* TestInfoFlags36 */ \
    OP(MEMBER_TEST, TestModelRenderInfoKinds, m_dwRenderInfoKinds) /* TestInfoFlags40 */ \
    OP(PREPARE_LOAD, PrepareLoad, _) \
    OP(VARIANT_INFO, GetVariantInfo, _) \
    OP(COUNT, GetItemVersion, m_wItemVersion) \
    OP(COUNT, GetItemCountA, m_wCountA) \
    OP(COUNT, GetItemCountB, m_wCountB) \
    OP(COUNT, GetItemCountC, m_wCountC) \
    OP(COUNT, GetItemCountD, m_wCountD) \
    OP(COUNT, GetItemCountE, m_wCountE) \
    OP(COUNT, GetItemCountABCD, m_wCountABCD) \
    OP(COUNT, GetItemCountMain, m_wCountMain) \
    OP(COUNT, GetItemCountAB, m_wCountAB) \
    OP(COUNT, GetItemCountSum2, (m_wCountA + m_wCountB)) \
    OP(COUNT, GetItemCountSum3, (m_wCountA + m_wCountB + m_wCountC)) \
    OP(COUNT, GetPaperRecordCount, m_wDat1Count) /* GetDat1Count */ \
    OP(COUNT, GetSourceRecordCount, m_wDat3Count) /* GetDat3Count */ \
    OP(COUNT, GetQualityRecordCount, m_wDat5Count) /* GetDat5Count */ \
    OP(COUNT, GetMediaRecordCount, m_wDat6Count) /* GetDat6Count */ \
    OP(COUNT, GetPrintModeOptionRecordCount, m_wDat7Count) /* GetDat7Count */ \
    OP(COUNT, GetPrintModeRecordCount, m_wDat8Count) /* GetDat8Count */ \
    OP(COUNT, GetOutputOptionRecordCount, m_wDat4Count) /* GetDat4Count */ \
    OP(COUNT, GetRollRecordCount, m_wLfpCount) /* GetLfpCount */ \
    OP(COUNT, GetSpareWord, m_dwSpare) \
    OP(MEMBER_GET, GetModelItemOptionBytes, m_dwItemOptionBytes) /* GetInfo72 */ \
    OP(MEMBER_GET, GetModelMaxMarginChoice, m_bMaxMarginChoice) /* GetInfo76 */ \
    OP(MEMBER_GET, GetModelIwfCount, m_bIwfCount) /* GetInfo77 */ \
    OP(MEMBER_GET, GetModelHtCount, m_bHtCount) /* GetInfo78 */ \
    OP(MEMBER_GET, GetModelUnknown62, m_wUnknown62) /* GetInfo62 */ \
    OP(MEMBER_GET, GetModelUnknown64, m_sUnknown64) /* GetInfo64 */ \
    OP(MEMBER_GET, GetModelUnknown66, m_sUnknown66) /* GetInfo66 */ \
    OP(COUNT, GetRollRecordOffset, m_wLfpRecordOffset) /* GetLfpRecordOffset */ \
    OP(COUNT, GetRollHeaderWord, m_wLfpWord2) /* GetLfpWord2 */ \
    OP(COUNT, GetRollFlags, m_dwLfpFlags) /* GetLfpFlags */ \
    OP(GET, GetItemQualityLevel, ItemQualityLevel) /* GetItemField2 */ \
    OP(GET, GetItemUnknown4, ItemUnknown4) /* GetItemField4 */ \
    OP(GET, GetItemPrintModeId, ItemPrintModeId) /* GetItemField6 */ \
    OP(GET, GetItemInkFlags, ItemInkFlags) /* GetItemField100 */ \
    OP(GET, GetItemColorMode, ItemColorMode) /* GetItemField12 */ \
    OP(GET, GetItemSettingsMode, ItemSettingsMode) /* GetItemField124 */ \
    OP(GET, GetItemSpecialMode, ItemSpecialMode) /* GetItemField36 */ \
    OP(GET, GetItemColorAdjustMethod, ItemColorAdjustMethod) /* GetItemField16 */ \
    OP(GET_BYTES, GetItemRecord, ItemRecord) \
    OP(EQUAL_BYTES, IsItemRecordEqual, ItemRecord) \
    OP(GET, GetItemRecordId, ItemRecordId) /* GetItemField0 */ \
    OP(GET, GetItemProperties, ItemProperties) /* GetItemField108 */ \
    OP(GET, GetItemCorrectionMethod, ItemCorrectionMethod) /* GetItemField18 */ \
    OP(GET, GetItemMediaId, ItemMediaId) /* GetItemField8 */ \
    OP(GET, GetItemOptionWord9, ItemOptionWord9) /* GetItemField24 */ \
    OP(SET, SetItemSpecialMode, ItemSpecialMode) /* SetItemField36 */ \
    OP(SET, SetItemProperties, ItemProperties) /* SetItemField108 */ \
    OP(SET, SetItemCorrectionMethod, ItemCorrectionMethod) /* SetItemField18 */ \
    OP(GET, GetPaperRecordId, PaperRecordId) /* GetDat1Field0 */ \
    OP(GET, GetPaperLocales, PaperLocales) /* GetDat1Field4 */ \
    OP(GET, GetPaperRecordFlags, PaperRecordFlags) /* GetDat1Field20 */ \
    OP(GET_BYTES, GetPaperRecordSize, PaperRecordSize) /* GetDat1Qword8 */ \
    OP(GET, GetPaperMarginSet, PaperMarginSet) /* GetDat1Field28 */ \
    OP(GET, GetPaperRotatedMarginSet, PaperRotatedMarginSet) /* GetDat1Field30 */ \
    OP(GET, GetPaperSourceBits, PaperSourceBits) /* GetDat1Field16 */ \
    OP(GET, GetPaperRecordKind, PaperRecordKind) /* GetDat1Field6 */ \
    OP(GET_BYTES, GetPaperTableRecord, PaperTableRecord) /* GetDat1Record */ \
    OP(GET, GetPaperMarginSetForChoice0, PaperMarginSetForChoice0) /* GetDat1Field32 */ \
    OP(GET, GetPaperChoiceWord, PaperChoiceWord) /* GetDat1Field24 */ \
    OP(GET, GetPaperMarginSetForChoice1, PaperMarginSetForChoice1) /* GetDat1Field34 */ \
    OP(GET, GetPaperMarginSetForChoice2, PaperMarginSetForChoice2) /* GetDat1Field36 */ \
    OP(GET, GetPaperRenderMarginSet, PaperRenderMarginSet) /* GetDat1Field42 */ \
    OP(GET, GetPaperMarginSetForChoice3, PaperMarginSetForChoice3) /* GetDat1Field38 */ \
    OP(GET, GetPaperMarginSetForChoice4, PaperMarginSetForChoice4) /* GetDat1Field40 */ \
    OP(GET, GetPaperModelMarginSet, PaperModelMarginSet) /* GetDat1Field44 */ \
    OP(GET, GetPaperPrintOption, PaperPrintOption) /* GetDat1Field46 */ \
    OP(GET_BYTES, GetMarginSetRecord, MarginSetRecord) /* GetDat2Record */ \
    OP(SET_BYTES, SetPaperRecordSize, PaperRecordSize) /* SetDat1Field8 */ \
    OP(GET, GetSourceRecordId, SourceRecordId) /* GetDat3Field0 */ \
    OP(GET, GetSourceNameNumber, SourceNameNumber) /* GetDat3Field2 */ \
    OP(GET_BYTES, GetSourceMaxCustomSize, SourceMaxCustomSize) /* GetDat3Qword32 */ \
    OP(GET_BYTES, GetSourceMinCustomSize, SourceMinCustomSize) /* GetDat3Qword40 */ \
    OP(GET, GetSourcePrintableWidth, SourcePrintableWidth) /* GetDat3Field48 */ \
    OP(GET, GetSourceFlagsA, SourceFlagsA) /* GetDat3Field8 */ \
    OP(GET, GetSourceFlagsB, SourceFlagsB) /* GetDat3Field12 */ \
    OP(GET, GetOutputOptionValue, OutputOptionValue) /* GetDat4Field0 */ \
    OP(GET, GetOutputOptionFlags, OutputOptionFlags) /* GetDat4Field4 */ \
    OP(GET, GetOutputOptionNameNumber, OutputOptionNameNumber) /* GetDat4Field2 */ \
    OP(GET, GetQualityNameNumber, QualityNameNumber) /* GetDat5Field0 */ \
    OP(GET, GetMediaRecordId, MediaRecordId) /* GetDat6Field0 */ \
    OP(GET, GetMediaNameNumber, MediaNameNumber) /* GetDat6Field16 */ \
    OP(GET, GetMediaRecordFlags, MediaRecordFlags) /* GetDat6Field8 */ \
    OP(GET, GetMediaOrdinaryFeedOption, MediaOrdinaryFeedOption) /* GetDat6Field18 */ \
    OP(GET, GetMediaSpecialFeedOption, MediaSpecialFeedOption) /* GetDat6Field19 */ \
    OP(GET, GetMediaRenderOption, MediaRenderOption) /* GetDat6Field20 */ \
    OP(GET, GetMediaUnknown21, MediaUnknown21) /* GetDat6Field21 */ \
    OP(GET, GetMediaUnknown22, MediaUnknown22) /* GetDat6Field22 */ \
    OP(GET, GetPrintModeOptionUnknown0, PrintModeOptionUnknown0) /* GetDat7Field0 */ \
    OP(GET, GetPrintModeOptionDefaultValue, PrintModeOptionDefaultValue) /* GetDat7Field2 */ \
    OP(GET, GetPrintModeOptionNameNumber, PrintModeOptionNameNumber) /* GetDat7Field4 */ \
    OP(GET, GetPrintModeQuality, PrintModeQuality) /* GetDat8Field4 */ \
    OP(GET, GetPrintModeSecondKey, PrintModeSecondKey) /* GetDat8Field6 */ \
    OP(GET, GetPrintModeColorVariant, PrintModeColorVariant) /* GetDat8Field42 */ \
    OP(GET, GetPrintModeMonoVariant, PrintModeMonoVariant) /* GetDat8Field44 */ \
    OP(GET, GetPrintModeResolution, PrintModeResolution) /* GetDat8Field32 */ \
    OP(GET, GetPrintModeFlags, PrintModeFlags) /* GetDat8Field20 */ \
    OP(GET, GetPrintModeRecordId, PrintModeRecordId) /* GetDat8Field0 */ \
    OP(GET, GetPrintModeMediaId, PrintModeMediaId) /* GetDat8Field12 */ \
    OP(GET, GetPrintModeColorKinds, PrintModeColorKinds) /* GetDat8Field40 */ \
    OP(GET, GetPrintModeColorBlockInk4Option, PrintModeColorBlockInk4Option) /* GetDat8Field56 */ \
    OP(GET, GetPrintModeMonoBlockInk4Option, PrintModeMonoBlockInk4Option) /* GetDat8Field120 */ \
    OP(GET, GetPrintModeColorBlockInk1Option, PrintModeColorBlockInk1Option) /* GetDat8Field58 */ \
    OP(GET, GetPrintModeMonoBlockInk1Option, PrintModeMonoBlockInk1Option) /* GetDat8Field122 */ \
    OP(GET, GetPrintModeColorBlockInk2Option, PrintModeColorBlockInk2Option) /* GetDat8Field60 */ \
    OP(GET, GetPrintModeMonoBlockInk2Option, PrintModeMonoBlockInk2Option) /* GetDat8Field124 */ \
    OP(GET, GetPrintModeColorBlockInk8Option, PrintModeColorBlockInk8Option) /* GetDat8Field62 */ \
    OP(GET, GetPrintModeMonoBlockInk8Option, PrintModeMonoBlockInk8Option) /* GetDat8Field126 */ \
    OP(GET, GetPrintModeColorBlockAreaUnknown18, PrintModeColorBlockAreaUnknown18) /* GetDat8Field74 */ \
    OP(GET, GetPrintModeMonoBlockAreaUnknown18, PrintModeMonoBlockAreaUnknown18) /* GetDat8Field138 */ \
    OP(GET, GetPrintModeColorBlockRankFlags, PrintModeColorBlockRankFlags) /* GetDat8Field76 */ \
    OP(GET, GetPrintModeMonoBlockRankFlags, PrintModeMonoBlockRankFlags) /* GetDat8Field140 */ \
    OP(GET, GetPrintModeColorBlockAllowedOptions, PrintModeColorBlockAllowedOptions) /* GetDat8Field66 */ \
    OP(GET, GetPrintModeMonoBlockAllowedOptions, PrintModeMonoBlockAllowedOptions) /* GetDat8Field130 */ \
    OP(GET, GetPrintModeColorBlockColorRules, PrintModeColorBlockColorRules) /* GetDat8Field70 */ \
    OP(GET, GetPrintModeMonoBlockColorRules, PrintModeMonoBlockColorRules) /* GetDat8Field134 */ \
    OP(GET, GetPrintModeSecondFlags, PrintModeSecondFlags) /* GetDat8Field24 */ \
    OP(GET, GetPrintModeColorBlockRenderFlags, PrintModeColorBlockRenderFlags) /* GetDat8Field100 */ \
    OP(GET, GetPrintModeMonoBlockRenderFlags, PrintModeMonoBlockRenderFlags) /* GetDat8Field164 */ \
    OP(GET, GetPrintModeColorBlockAreaUnknown38, PrintModeColorBlockAreaUnknown38) /* GetDat8Field94 */ \
    OP(GET, GetPrintModeMonoBlockAreaUnknown38, PrintModeMonoBlockAreaUnknown38) /* GetDat8Field158 */ \
    OP(GET, GetPrintModeColorBlockKinds, PrintModeColorBlockKinds) /* GetDat8Field96 */ \
    OP(GET, GetPrintModeMonoBlockKinds, PrintModeMonoBlockKinds) /* GetDat8Field160 */ \
    OP(SET, SetPrintModeSecondKey, PrintModeSecondKey) /* SetDat8Field6 */ \
    OP(GET, GetRollUnknown0, RollUnknown0) /* GetLfpField0 */ \
    OP(GET, GetRollUnknown2, RollUnknown2) /* GetLfpField2 */ \
    OP(GET, GetRollPrintableWidth, RollPrintableWidth) /* GetLfpField4 */ \
    OP(INFO_GET, GetModelDefaultFields, ModelDefaultFields) /* GetInfo12 */ \
    OP(INFO_TEST, TestModelDefaultFields, ModelDefaultFields) /* TestInfoFlags12 */ \
    OP(INFO_TEST, TestModelHardware, ModelHardware) /* TestInfoFlags28 */ \
    OP(INFO_TEST, TestModelLayoutOptions, ModelLayoutOptions) /* TestInfoFlags32 */ \
    OP(INFO_BYTES, GetModelRecordVersions, ModelRecordVersions) /* GetInfoBlock80 */ \
    OP(INFO_GET, GetModelRecordVersion0, ModelRecordVersion0) /* GetInfo80 */ \
    OP(INFO_GET, GetModelRecordVersion1, ModelRecordVersion1) /* GetInfo81 */ \
    OP(INFO_GET, GetModelRecordVersion2, ModelRecordVersion2) /* GetInfo82 */ \
    OP(INFO_GET, GetModelRecordVersion3, ModelRecordVersion3) /* GetInfo83 */ \
    OP(INFO_GET, GetModelRecordVersion4, ModelRecordVersion4) /* GetInfo84 */ \
    OP(INFO_GET, GetModelRecordVersion5, ModelRecordVersion5) /* GetInfo85 */ \
    OP(INFO_GET, GetModelRecordVersion6, ModelRecordVersion6) /* GetInfo86 */ \
    OP(INFO_GET, GetModelRecordVersion7, ModelRecordVersion7) /* GetInfo87 */ \
    OP(INFO_GET, GetModelRecordVersion8, ModelRecordVersion8) /* GetInfo88 */ \
    OP(INFO_GET, GetModelRecordVersion9, ModelRecordVersion9) /* GetInfo89 */ \
    OP(INFO_GET, GetModelOwnVariant, ModelOwnVariant) /* GetInfo112 */ \
    OP(INFO_GET, GetModelDefaultVariant, ModelDefaultVariant) /* GetInfo114 */ \
    OP(INFO_BYTES, GetModelUnknown96, ModelUnknown96) /* GetInfoKey96 */ \
    OP(INFO_GET, GetModelVariantMask, ModelVariantMask) /* GetInfo116 */ \
    OP(GET, GetPaperUnknown2, PaperUnknown2) /* GetDat1Field2 */ \
    OP(GET, GetItemSourceMask, ItemSourceMask) /* GetItemField96 */ \
    OP(TEST, TestItemSourceMask, ItemSourceMask) /* TestItemFlags96 */ \
    OP(GET, GetSourceUnknown4, SourceUnknown4) /* GetDat3Field4 */ \
    OP(GET, GetSourceUnknown6, SourceUnknown6) /* GetDat3Field6 */ \
    OP(GET, GetMediaSourceMask, MediaSourceMask) /* GetDat6Field4 */ \
    OP(TEST, TestMediaSourceMask, MediaSourceMask) /* TestDat6Flags4 */ \
    OP(GET, GetMediaSecondFlags, MediaSecondFlags) /* GetDat6Field12 */ \
    OP(GET, GetPrintModeUnknown2, PrintModeUnknown2) /* GetDat8Field2 */ \
    OP(GET, GetPrintModeSourceMask, PrintModeSourceMask) /* GetDat8Field16 */ \
    OP(TEST, TestPrintModeSourceMask, PrintModeSourceMask) /* TestDat8Flags16 */ \
    OP(GET, GetPrintModeUnknown36, PrintModeUnknown36) /* GetDat8Field36 */ \
    OP(GET, GetPrintModeValueA, PrintModeValueA) /* GetDat8Field48 */ \
    OP(GET, GetPrintModeColorBlockValueA, PrintModeColorBlockValueA) /* GetDat8Field112 */ \
    OP(GET, GetPrintModeColorBlockAreaUnknown8, PrintModeColorBlockAreaUnknown8) /* GetDat8Field64 */ \
    OP(GET, GetPrintModeMonoBlockAreaUnknown8, PrintModeMonoBlockAreaUnknown8) /* GetDat8Field128 */ \
    OP(GET, GetPrintModeColorBlockUnknown12, PrintModeColorBlockUnknown12) /* GetDat8Field68 */ \
    OP(GET, GetPrintModeMonoBlockUnknown12, PrintModeMonoBlockUnknown12) /* GetDat8Field132 */ \
    OP(GET, GetPrintModeColorBlockDefaultAdjustMethod, PrintModeColorBlockDefaultAdjustMethod) /* GetDat8Field72 */ \
    OP(GET, GetPrintModeMonoBlockDefaultAdjustMethod, PrintModeMonoBlockDefaultAdjustMethod) /* GetDat8Field136 */ \
    OP(GET, GetPrintModeColorBlockCorrectionForMethod0, PrintModeColorBlockCorrectionForMethod0) /* GetDat8Field78 */ \
    OP(GET, GetPrintModeMonoBlockCorrectionForMethod0, PrintModeMonoBlockCorrectionForMethod0) /* GetDat8Field142 */ \
    OP(GET, GetPrintModeColorBlockCorrectionForMethod2, PrintModeColorBlockCorrectionForMethod2) /* GetDat8Field80 */ \
    OP(GET, GetPrintModeMonoBlockCorrectionForMethod2, PrintModeMonoBlockCorrectionForMethod2) /* GetDat8Field144 */ \
    OP(GET, GetPrintModeColorBlockCorrectionForMethod1, PrintModeColorBlockCorrectionForMethod1) /* GetDat8Field82 */ \
    OP(GET, GetPrintModeMonoBlockCorrectionForMethod1, PrintModeMonoBlockCorrectionForMethod1) /* GetDat8Field146 */ \
    OP(GET, GetPrintModeColorBlockCorrectionForMethod3, PrintModeColorBlockCorrectionForMethod3) /* GetDat8Field84 */ \
    OP(GET, GetPrintModeMonoBlockCorrectionForMethod3, PrintModeMonoBlockCorrectionForMethod3) /* GetDat8Field148 */ \
    OP(GET, GetPrintModeColorBlockCorrectionForMethod6, PrintModeColorBlockCorrectionForMethod6) /* GetDat8Field86 */ \
    OP(GET, GetPrintModeMonoBlockCorrectionForMethod6, PrintModeMonoBlockCorrectionForMethod6) /* GetDat8Field150 */ \
    OP(GET, GetPrintModeColorBlockUnknown34, PrintModeColorBlockUnknown34) /* GetDat8Field90 */ \
    OP(GET, GetPrintModeMonoBlockUnknown34, PrintModeMonoBlockUnknown34) /* GetDat8Field154 */ \
    OP(GET, GetPrintModeColorBlockUnknown36, PrintModeColorBlockUnknown36) /* GetDat8Field92 */ \
    OP(GET, GetPrintModeMonoBlockUnknown36, PrintModeMonoBlockUnknown36) /* GetDat8Field156 */ \
    OP(GET, GetMediaUnknown24, MediaUnknown24) /* GetDat6Field24 */ \
    OP(GET, GetMediaUnknown26, MediaUnknown26) /* GetDat6Field26 */ \
    OP(GET, GetMediaUnknown30, MediaUnknown30) /* GetDat6Field30 */ \
    OP(GET, GetMediaUnknown32, MediaUnknown32) /* GetDat6Field32 */ \
    OP(GET, GetMediaUnknown34, MediaUnknown34) /* GetDat6Field34 */ \
    OP(GET, GetMediaUnknown36, MediaUnknown36) /* GetDat6Field36 */ \
    OP(GET, GetPrintModeValueB, PrintModeValueB) /* GetDat8Field52 */ \
    OP(GET, GetPrintModeColorBlockValueB, PrintModeColorBlockValueB) /* GetDat8Field116 */ \
    OP(GET, GetItemColorAdjustExtra, ItemColorAdjustExtra) /* GetItemField56 */ \
    OP(SET, SetItemColorAdjustExtra, ItemColorAdjustExtra) /* SetItemField56 */ \
    OP(GET, GetItemColorAdjust9, ItemColorAdjust9) /* GetItemField58 */ \
    OP(SET, SetItemColorAdjust9, ItemColorAdjust9) /* SetItemField58 */ \
    OP(GET, GetItemColorAdjust10, ItemColorAdjust10) /* GetItemField60 */ \
    OP(SET, SetItemColorAdjust10, ItemColorAdjust10) /* SetItemField60 */ \
    OP(GET, GetItemColorAdjust6, ItemColorAdjust6) /* GetItemField62 */ \
    OP(SET, SetItemColorAdjust6, ItemColorAdjust6) /* SetItemField62 */ \
    OP(GET, GetItemColorAdjust7, ItemColorAdjust7) /* GetItemField64 */ \
    OP(SET, SetItemColorAdjust7, ItemColorAdjust7) /* SetItemField64 */ \
    OP(GET, GetItemColorAdjust8, ItemColorAdjust8) /* GetItemField66 */ \
    OP(SET, SetItemColorAdjust8, ItemColorAdjust8) /* SetItemField66 */ \
    OP(GET, GetItemColorAdjust11, ItemColorAdjust11) /* GetItemField68 */ \
    OP(SET, SetItemColorAdjust11, ItemColorAdjust11) /* SetItemField68 */ \
    OP(GET, GetPrintModeThirdBlockInk4Option, PrintModeThirdBlockInk4Option) /* GetDat8Field184 */ \
    OP(GET, GetPrintModeThirdBlockInk1Option, PrintModeThirdBlockInk1Option) /* GetDat8Field186 */ \
    OP(GET, GetPrintModeThirdBlockInk2Option, PrintModeThirdBlockInk2Option) /* GetDat8Field188 */ \
    OP(GET, GetPrintModeThirdBlockInk8Option, PrintModeThirdBlockInk8Option) /* GetDat8Field190 */ \
    OP(GET, GetPrintModeThirdBlockAreaUnknown18, PrintModeThirdBlockAreaUnknown18) /* GetDat8Field202 */ \
    OP(GET, GetPrintModeThirdBlockRankFlags, PrintModeThirdBlockRankFlags) /* GetDat8Field204 */ \
    OP(GET, GetPrintModeThirdBlockAllowedOptions, PrintModeThirdBlockAllowedOptions) /* GetDat8Field194 */ \
    OP(GET, GetPrintModeThirdBlockColorRules, PrintModeThirdBlockColorRules) /* GetDat8Field198 */ \
    OP(GET, GetPrintModeThirdBlockRenderFlags, PrintModeThirdBlockRenderFlags) /* GetDat8Field228 */ \
    OP(GET, GetPrintModeThirdBlockAreaUnknown38, PrintModeThirdBlockAreaUnknown38) /* GetDat8Field222 */ \
    OP(GET, GetPrintModeThirdBlockKinds, PrintModeThirdBlockKinds) /* GetDat8Field224 */ \
    OP(GET, GetPrintModeMonoBlockValueA, PrintModeMonoBlockValueA) /* GetDat8Field176 */ \
    OP(GET, GetPrintModeThirdBlockAreaUnknown8, PrintModeThirdBlockAreaUnknown8) /* GetDat8Field192 */ \
    OP(GET, GetPrintModeThirdBlockUnknown12, PrintModeThirdBlockUnknown12) /* GetDat8Field196 */ \
    OP(GET, GetPrintModeThirdBlockDefaultAdjustMethod, PrintModeThirdBlockDefaultAdjustMethod) /* GetDat8Field200 */ \
    OP(GET, GetPrintModeThirdBlockCorrectionForMethod0, PrintModeThirdBlockCorrectionForMethod0) /* GetDat8Field206 */ \
    OP(GET, GetPrintModeThirdBlockCorrectionForMethod2, PrintModeThirdBlockCorrectionForMethod2) /* GetDat8Field208 */ \
    OP(GET, GetPrintModeThirdBlockCorrectionForMethod1, PrintModeThirdBlockCorrectionForMethod1) /* GetDat8Field210 */ \
    OP(GET, GetPrintModeThirdBlockCorrectionForMethod3, PrintModeThirdBlockCorrectionForMethod3) /* GetDat8Field212 */ \
    OP(GET, GetPrintModeThirdBlockCorrectionForMethod6, PrintModeThirdBlockCorrectionForMethod6) /* GetDat8Field214 */ \
    OP(GET, GetPrintModeColorBlockCorrectionForMethod7, PrintModeColorBlockCorrectionForMethod7) /* GetDat8Field88 */ \
    OP(GET, GetPrintModeMonoBlockCorrectionForMethod7, PrintModeMonoBlockCorrectionForMethod7) /* GetDat8Field152 */ \
    OP(GET, GetPrintModeThirdBlockCorrectionForMethod7, PrintModeThirdBlockCorrectionForMethod7) /* GetDat8Field216 */ \
    OP(GET, GetPrintModeThirdBlockUnknown34, PrintModeThirdBlockUnknown34) /* GetDat8Field218 */ \
    OP(GET, GetPrintModeThirdBlockUnknown36, PrintModeThirdBlockUnknown36) /* GetDat8Field220 */ \
    OP(GET, GetPrintModeMonoBlockValueB, PrintModeMonoBlockValueB) /* GetDat8Field180 */ \
    OP(GET, GetPrintModeColorBlockRenderNumber, PrintModeColorBlockRenderNumber) /* GetDat8Field104 */ \
    OP(GET, GetPrintModeMonoBlockRenderNumber, PrintModeMonoBlockRenderNumber) /* GetDat8Field168 */ \
    OP(GET, GetPrintModeThirdBlockRenderNumber, PrintModeThirdBlockRenderNumber) /* GetDat8Field232 */ \
    OP(GET, GetPrintModeThirdVariant, PrintModeThirdVariant) /* GetDat8Field46 */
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

    // 1 loaded, 0 failed. A load that failed on a damaged file (a version
    // or a table the file refuses) is tried again on the next use only once
    // the file has changed (size or last-write time); any other failure
    // on the next use.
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

    int TestItemUnknown112(int index);
    int TestModelUnknown122(DWORD mask);
    // The application interface's two bytes of the information block.
    int GetModelProfileSubstitution(int* out);
    int GetModelClass(int* out);
    // The source record's custom-length limit (8 bytes at +56).
    int GetSourceUnknown56(int index, void* out, int size);

    // The settings object initialises both with its printer and model.
    CFlnx& Flnx() { return m_flnx; }
    CReg& Reg() { return m_reg; }

protected:
    CCfgDat();

    // Fields that the settings object reads in place, as no accessor names
    // them: the alternative print mode (print-mode record offset 30) and
    // the further margin set of a paper (paper record offset 48).
    int ReadPrintModeAlternative(int index, int* out);
    // The printable-area value of a print mode's option blocks (colour,
    // monochrome, third kind: record offsets 98, 162, 226).
    int ReadColorBlockPrintableArea(int index, int* out);
    int ReadMonoBlockPrintableArea(int index, int* out);
    int ReadThirdBlockPrintableArea(int index, int* out);
    int ReadPaperExpansionMarginSet(int index, int* out);

    // Steps of the load that work on a file image in memory; every table is
    // checked against the image's size before it is copied, and a table
    // that does not fit fails the load.
    int ParseImage(const BYTE* image, DWORD size);
    int ParseVariantTable(const BYTE* image, DWORD size);

private:
    // Unjudged: the image was not refused, but the load could not finish
    // (memory, or no variant table of the plain file to place the tables).
    enum class ImageParse { Loaded, Damaged, Unjudged };
    ImageParse ParseImageFor(const BYTE* image, DWORD size);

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
    DWORD m_dwModelFeatures, m_dwVariantWord, m_dwRenderInfoKinds;
    DWORD m_dwSpare;
    WORD m_wDat1Count, m_wDat2Count, m_wDat3Count, m_wDat4Count;
    WORD m_wDat5Count, m_wDat6Count, m_wDat7Count, m_wDat8Count;
    DWORD m_dwItemOptionBytes;
    BYTE m_bMaxMarginChoice, m_bIwfCount, m_bHtCount;
    WORD m_wUnknown62;
    short m_sUnknown64, m_sUnknown66;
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
    // The damaged file of the last failed load and its version then ("" none).
    wchar_t m_szFailedPath[MAX_PATH];
    FileVersion m_failedVersion;
};
