// CData: the settings object of one printer. It wraps one 1016-byte
// DEVMODE record, knows the printer and its model, and reaches the model
// configuration, the user custom file and the watermark file through its
// bases. Everything in the driver library that reads or changes a print
// setting does it through the virtual operations declared here.
#pragma once
#include <windows.h>

#include <cstddef>
#include <utility>

#include "modeldata/DevMode.h"
#include "modeldata/ModelData.h"

class CData;
class PrinterInfo2;
struct PrintAreaRecord;
struct ColorProfileEntry;

// What a check of the source asks about: the fields the flags name are
// given, every other one is taken from the current settings.
struct SourceCheckRecord {
    WORD flags;  // 1 item, 2 user setting, 4 paper list, 8 user paper, 0x10 media, 0x20 print mode, 0x40 source
    WORD itemIndex;
    WORD userSettingIndex;
    WORD paperListIndex;
    WORD userPaperIndex;
    WORD mediaIndex;
    WORD printModeIndex;
    WORD sourceIndex;
};
struct SourceCheckRecordEx {
    WORD flags;  // as above without 4 and 8; 0x80 output paper id, 0x100 paper id
    WORD itemIndex;
    WORD userSettingIndex;
    WORD reserved6;
    WORD paperId;
    WORD reserved10;
    WORD outputPaperId;
    WORD reserved14;
    WORD mediaIndex;
    WORD printModeIndex;
    WORD sourceIndex;
};
static_assert(sizeof(SourceCheckRecord) == 16 && sizeof(SourceCheckRecordEx) == 22);

// The record accessors of CDevMode, with the dmDuplex writer handed to the
// settings object's duplex rule, so that every write of dmDuplex (through
// this class or through CDevMode) keeps the duplex-on flag of byte 896.
class CDataDevMode : public CDevMode {
public:
    using CDevMode::CDevMode;
    void SetDuplex(int value) final;
};

// Every virtual operation of CData after those of CDevMode, in
// virtual-table order. OP(result, name, parameters) declares one;
// SAME(result, name, operation, parameters, arguments) fills one more place
// of the table with an operation declared before. Comments hold the places
// of the operations that the settings model gains later; each is declared
// at its comment when it is built. The setters of the change
// propagation take 16-bit values (short): an int parameter would take over
// a CDevMode accessor's slot of the same name (SetDuplex, SetOrientation,
// SetPaperSize).
// clang-format off
#define QZ_DATA_OPERATIONS(OP, SAME) \
    OP(int, IsDuplexKindSupported, (int kind)) \
    OP(int, GetDuplexState, ()) \
    OP(void, SetDuplexState, (int state)) \
    OP(int, GetDuplexSubState, ()) \
    OP(int, SetDuplexSubState, (int subState)) \
    OP(int, IsDuplexInfoOn, ()) \
    OP(int, HasSourceWithoutFlag800000, ()) \
    OP(int, IsSourceFlag800000Off, ()) \
    OP(int, IsOptionFlag256On, ()) \
    OP(int, SetOptionFlag256AndRefresh, (int on)) \
    OP(int, GetBindingEdge, ()) \
    OP(int, GetDefaultMediaForKind, (int kind)) \
    OP(int, GetItemKindBit, (int mediaId)) \
    OP(int, CanSetSizeForKind, (int paperIndex, int kind)) \
    OP(int, CanSetUserSizeForKind, (int userPaperIndex, int kind)) \
    OP(int, IsMediaAllowedForKind, (int mediaIndex, int kind)) \
    OP(int, IsAutoDuplexAvailable, (int sourceIndex, int kind)) \
    OP(int, IsDuplexState3Active, ()) \
    OP(int, IsKindSupportedByCurrent, (int kind)) \
    OP(int, SetDuplexInfo, (DWORD value)) \
    OP(DWORD, GetDuplexInfo, ()) \
    OP(void, NoOperation, ()) \
    OP(int, IsAutoBinDefault, ()) \
    OP(int, IsPaperOrMediaRestricted, ()) \
    OP(int, IsBorderlessSupported, ()) \
    OP(int, IsBorderlessAvailable, ()) \
    OP(int, IsBorderlessAllowedForMedia, ()) \
    OP(void, ApplyItemRecord, (int index)) \
    OP(void, RecomputeDependentSettings, ()) \
    OP(wchar_t*, GetPrinterName, ()) \
    OP(void, SetPrinterName, (const wchar_t* name)) \
    OP(int, GetMarginSetIndex, (int* out, int paperIndex, int builtIn)) \
    OP(int, GetMediaQualityId, ()) \
    OP(int, GetPrintModeIndex, ()) \
    OP(int, GetPaperSizeList, (WORD* ids)) \
    OP(int, GetCurrentSourceSizeLimit, (int maximum, int* pair)) \
    OP(int, FindPrintModeIndex, (int mediaId, int printModeId)) \
    OP(int, GetPrintModeForEntry, (int itemIndex)) \
    OP(int, GetUiState, ()) \
    OP(int, FindMediaEntry, ()) \
    OP(int, GetColorAdjustValue, (int number)) \
    OP(int, GetUserPaperIndex, ()) \
    OP(DWORD, GetSourceBit, ()) \
    OP(int, FindMediaTypeEntry, (int printModeIndex)) \
    OP(int, GetMediaTypeIndex, ()) \
    OP(int, GetMediaTypeIndexEx, ()) \
    OP(int, FindMediaTypeById, (int printModeIndex)) \
    OP(int, FindItemForMediaAndColor, (int itemId)) \
    SAME(int, GetPrintModeIndexAlias, GetPrintModeIndex, (), ()) \
    OP(int, IsOrientationMatchingPaper, ()) \
    OP(int, GetPaperMarginChoice, ()) \
    OP(int, GetPaperSizeId, (int listIndex)) \
    OP(int, GetMultiPageCode, ()) \
    OP(int, GetMultiPageCount, ()) \
    OP(void, GetMarginRange, (int* range)) \
    OP(int, GetLayoutCode, ()) \
    OP(int, GetMaxPosterMode, ()) \
    OP(int, GetPosterLimitForPaper, ()) \
    OP(void, RecomputeResolution, ()) \
    OP(void, RecomputeMediaDefaults, ()) \
    OP(void, ApplyIcmDefaults, ()) \
    OP(void, ApplyPrintModeResolution, ()) \
    OP(void, GetPaperDimensions, (int* page, int* margins, int* additions, int* difference, int kind)) \
    OP(int, GetPrintModeOptions, (BYTE* options)) \
    OP(int, GetPaperSizeEntry, (int paperId, int* size, int kind)) \
    OP(int, GetPrintAreaOrigin, (int* pair)) \
    OP(void, GetSourceCapabilities, (int* minWidth, int* maxWidth, int* maxLength, int* minLength)) \
    OP(void, ComputeDefaultPaperForLocale, ()) \
    OP(int, GetSourceSizeLimits, (int* minWidth, int* maxWidth, int* maxLength, int* minLength, int sourceId)) \
    OP(void, ApplyInkOptionFlags, (int kind)) \
    OP(void, UpdateWatermarkRect, ()) \
    OP(void, SelectWatermark, (int index)) \
    OP(int, SaveUserCustomFile, ()) \
    OP(int, IsCapability8Or16, ()) \
    OP(int, IsCapability32Or64, ()) \
    OP(int, IsExtraOptionOn, ()) \
    OP(int, IsDuplexOn, ()) \
    OP(int, IsDuplexWithLayoutFlag, ()) \
    OP(int, IsOptionFlag128On, ()) \
    OP(int, IsCmModeOneOrFour, ()) \
    OP(int, IsCmModeZero, ()) \
    OP(int, IsCmModeFive, ()) \
    OP(int, IsUserPaperSelected, ()) \
    OP(int, IsPaperIdAt, (int paperId, int index)) \
    OP(int, IsOptionFlags2048Xor256, ()) \
    OP(int, IsPaperForSourceBits, (int index, DWORD bits)) \
    OP(int, IsMetricLocale, ()) \
    OP(int, IsCapabilitySet, (int paperIndex, int kinds)) \
    OP(int, IsSpecialOn, ()) \
    OP(int, IsDuplexWithFlag1, ()) \
    OP(int, IsBindingEdgeTop, ()) \
    OP(int, IsMetricUnits, ()) \
    OP(int, IsBindingEdgeLeft, ()) \
    OP(int, IsBindingEdgeRight, ()) \
    OP(int, IsPaperLandscapeShaped, ()) \
    OP(int, IsCollateOn, ()) \
    OP(int, IsMultiPageOn, ()) \
    OP(int, IsDuplexWithoutFlag1, ()) \
    OP(int, IsOptionFlag64On, ()) \
    OP(int, IsInchUnits, ()) \
    OP(void, SetUiState, (int state)) \
    OP(void, SetCmModeFive, ()) \
    OP(void, SetLayoutFlag4, (int on)) \
    OP(void, ClearSpecialWord, ()) \
    OP(void, ApplyPaperMarginChoice, ()) \
    OP(void, SetCmModeTwo, ()) \
    OP(void, SetWatermarkStyle, (int style)) \
    OP(void, SetColorAdjustValue, (int number, int value)) \
    OP(void, SetOptionFlag64, (int on)) \
    OP(void, EnableBooklet, ()) \
    OP(void, ApplyBindingEdge, ()) \
    OP(void, SetBindingEdgeLeft, ()) \
    OP(void, SetBindingEdgeRight, ()) \
    OP(void, SetBindingEdgeTop, ()) \
    OP(int, SetMarginInches, (int margin)) \
    OP(int, SetMarginMillimetres, (int margin)) \
    OP(void, SetOptionFlag256Exclusive, (int on)) \
    OP(void, SetOptionWordBit64, (int on)) \
    OP(void, SetOptionWordBit32, (int on)) \
    OP(int, GetPaperFieldByKind, (int choice, int paperIndex, int* out)) \
    OP(void, SetPosterOptions, (DWORD bits)) \
    OP(void, SetMultiPage, (short value)) \
    OP(void, SetColorCorrection, (int value)) \
    OP(void, ApplyItemChange, (int item, int value)) \
    OP(void, SetFitMode, (int mode)) \
    OP(void, SetLayoutMode, (int mode)) \
    OP(void, SetPaperSize, (short paperId)) \
    OP(void, SetColorMode, (int colorMode)) \
    OP(void, UpdateDuplexDependents, ()) \
    OP(void, SetDuplex, (short duplex)) \
    OP(void, SetOrientation, (short orientation)) \
    OP(void, SetPaperListIndex, (int index)) \
    OP(void, LoadSettingsBlock, (const BYTE* block)) \
    OP(void, SetPaperSource, (int sourceId, int user)) \
    OP(void, SetPaperSourceIndex, (int index, int user)) \
    OP(void, SetOutputPaperSize, (int paperId)) \
    OP(void, ApplyMediaConstraint, (int kind, int value)) \
    OP(void, SetOptionFlag256, (int on)) \
    OP(void, TogglePosterOptions, (DWORD bits)) \
    OP(void, SetPosterOption, (DWORD bits, int on)) \
    OP(void, SetPageOrder, (int order)) \
    OP(void, SetMargin, (int margin)) \
    OP(int, GetColorModeFlags, ()) \
    OP(void, GetAreaBlock, (int* pair, int* rectangle, int selector)) \
    OP(void, GetResolutionPair, (short* pair, int selector)) \
    OP(int, GetDriverIniString, (wchar_t* out, size_t size)) \
    OP(int, FlnxGetWatFilePath, (wchar_t* out, size_t size, int flag)) \
    OP(int, FlnxGetPath, (wchar_t* out, size_t size)) \
    OP(int, FlnxGetFilePath, (wchar_t* out, size_t size)) \
    OP(int, FlnxGetModuleName, (wchar_t* out, size_t size)) \
    OP(int, FlnxGetHelpFilePath, (wchar_t* out, size_t size)) \
    OP(int, FlnxCall, (wchar_t* out, size_t size)) \
    OP(int, IsAvoidClipLocale, (const wchar_t* locale, size_t size)) \
    OP(int, GetTempFolder, (wchar_t* out, size_t count)) \
    OP(int, FlnxGetKeyValue, (wchar_t* out, size_t size)) \
    OP(int, GetRegionSetting, ()) \
    OP(int, IsRegionWJP, ()) \
    OP(int, IsRegionAL, ()) \
    OP(void, StoreUiResourceLanguage, ()) \
    OP(int, IsOptionFlag32On, ()) \
    OP(int, IsOptionFlag16On, ()) \
    OP(int, IsFlags460Bit256On, ()) \
    OP(int, GetCompanionPrintModeColor, (int printModeIndex)) \
    OP(int, GetBindingMarginDots, ()) \
    OP(void, ValidateWatermark, ()) \
    OP(void, SetOptionFlags472, (DWORD value)) \
    OP(int, ResetToDefaults, (const wchar_t* modelName)) \
    OP(int, GetSourceList, (WORD* ids)) \
    OP(int, GetPaperDimensionList, (int* pairs)) \
    OP(int, GetMediaIdList, (DWORD* ids)) \
    OP(int, LoadItemString, (wchar_t* names, HMODULE module)) \
    OP(int, LoadItemStringEx, (wchar_t* name, HMODULE module)) \
    OP(void, SetOption944Bit8, (int on)) \
    OP(int, GetIniString, (const wchar_t* section, const wchar_t* key, wchar_t* out, DWORD size, const wchar_t* fallback, const wchar_t* file)) \
    OP(int, GetIniInt, (const wchar_t* section, const wchar_t* key, int fallback, const wchar_t* file)) \
    OP(int, FlnxGetUIModulePath, (wchar_t* out, size_t size, int flag)) \
    OP(int, HasManualFeed, ()) \
    OP(int, IsBorderlessSource, (int sourceId)) \
    OP(int, IsSourceFlag4000, (int sourceId)) \
    OP(int, IsSourceFlag4000And40000, (int sourceId)) \
    OP(int, IsBorderlessCapable, (int sourceIndex)) \
    OP(int, GetSourceIndex, ()) \
    OP(int, IsSourceFlagWordEqual, (int sourceIndex)) \
    OP(int, GetItemDisplayKind, (int code)) \
    OP(int, IsMediaIdInTable, (int mediaId)) \
    OP(int, IsItemHidden, (WORD itemIndex)) \
    OP(int, IsSourceFlags12Bit1, (int sourceId)) \
    OP(int, GetCompanionPrintModeMono, (int printModeIndex)) \
    OP(int, FindItemWithFlag128, ()) \
    OP(int, IsSourceAvailableForItem, (int sourceId, int itemIndex)) \
    OP(int, FindNearbyItemForSource, (int code, WORD* itemIndex, int sourceId)) \
    OP(int, StoreCustomItemCode, (WORD itemIndex)) \
    OP(int, GetBorderlessSourceId, (int sourceId)) \
    OP(int, AdjustItemForSource, (int sourceId)) \
    OP(int, GetSourceConflictCode, (int mediaIndex, int sourceId)) \
    SAME(void, ApplyItemRecord2, ApplyItemRecord, (int index), (index)) \
    OP(int, GetItemSourceConflictCode, (int sourceId)) \
    OP(int, FindBestItemForCurrent, ()) \
    OP(int, RegQueryString, (wchar_t* buffer, DWORD count, int view)) \
    OP(int, QueryModelKeyValue, (const wchar_t* suffix, const wchar_t* valueName, wchar_t* out, DWORD count, int view)) \
    OP(int, QueryModelKeyString, (const wchar_t* suffix, const wchar_t* valueName, wchar_t* out, DWORD count, int view)) \
    OP(int, RegQueryValueDirect, (RegValueId id, void* buffer, DWORD* size, int view)) \
    OP(int, RegReadValue, (const wchar_t* path, const wchar_t* valueName, RegValueId id, void* buffer, DWORD* size, int view)) \
    OP(int, RegReadUserValue, (const wchar_t* path, const wchar_t* valueName, RegValueId id, void* buffer, DWORD* size, int view)) \
    OP(int, RegWriteUserValue, (const wchar_t* path, const wchar_t* valueName, RegValueId id, DWORD type, const void* data, DWORD size, int view)) \
    OP(int, RegWriteValue, (const wchar_t* path, const wchar_t* valueName, RegValueId id, DWORD type, const void* data, DWORD size, int view)) \
    OP(int, RegReadPortValue, (RegValueId id, void* buffer, DWORD* size, int view)) \
    OP(int, RegWritePortValue, (RegValueId id, const void* data, DWORD size, int view)) \
    OP(int, RegQueryIdValueAt, (const wchar_t* path, const wchar_t* valueName, RegValueId id, void* buffer, DWORD* size, int view)) \
    OP(int, RegSetIdValueAt, (const wchar_t* path, const wchar_t* valueName, RegValueId id, DWORD type, const void* data, DWORD size, int view)) \
    OP(int, RegCreateKey, (const wchar_t* path, RegKeyType keyType, DWORD options, REGSAM access, LPSECURITY_ATTRIBUTES security, DWORD* disposition)) \
    OP(int, RegDeleteKeyIfEmpty, (const wchar_t* path, RegValueId id, int view)) \
    OP(int, RegDeleteKeyTree, (const wchar_t* path, RegValueId id, int view)) \
    OP(int, RegDeleteValue, (const wchar_t* path, const wchar_t* valueName, RegValueId id, int view)) \
    OP(int, GetQuillmereKey, (wchar_t* out, size_t count, const wchar_t* name)) \
    OP(int, SetQuillmereValue, (const wchar_t* deviceName, void* value, DWORD* size, int view)) \
    OP(int, RegReadAppFileValue, (const wchar_t* name, int* value)) \
    OP(int, RegAppFileOp2, (const wchar_t* name, wchar_t* buffer, DWORD* size)) \
    OP(int, RegAppFileOp4, (int* value)) \
    OP(int, RegAppFileOp5, (int value)) \
    OP(int, RegAppFileOp6, (const wchar_t* first, const wchar_t* second, int* value)) \
    OP(int, RegAppFileOp7, (const wchar_t* first, const wchar_t* second, wchar_t* buffer, DWORD* size)) \
    OP(int, RegGetTamsworthValue, (int id, wchar_t* buffer, DWORD* size)) \
    OP(int, FindSourceEntry, ()) \
    OP(int, IsPrintModeFlag, ()) \
    OP(int, SetIwfInfo, (const BYTE* record)) \
    OP(int, GetIwfInfo, (BYTE* record)) \
    OP(int, SetHtInfo, (const BYTE* record)) \
    OP(int, GetHtInfo, (BYTE* record)) \
    OP(void, RestoreOrgDevMode, ()) \
    OP(int, SetRegistryWord120, (DWORD value)) \
    OP(int, GetRegistryWord120, (DWORD* value)) \
    OP(int, SetDialogPosition, (const void* record)) \
    OP(int, GetDialogPosition, (void* record)) \
    OP(int, FlnxGetSystemPath, (wchar_t* out, size_t count)) \
    OP(int, FlnxGetWindowsPath, (wchar_t* out, size_t count)) \
    OP(int, IsPrivateFlag32, ()) \
    OP(void, SetPrivateFlag32, (int on)) \
    OP(void, ApplyMediaSourceByte, ()) \
    OP(int, FillSourceMediaMask, (BYTE* record)) \
    OP(int, FillSourceMediaMaskSimple, (BYTE* record)) \
    OP(int, GetRegistryPair, ()) \
    OP(int, GetRegistryWord121, (DWORD* value)) \
    OP(int, SetRegistryWord121, (DWORD value)) \
    OP(int, FlnxGetUtilModulePath, (wchar_t* out, size_t size)) \
    OP(int, GetOutputPaperMargins, (void* out, int size)) \
    OP(int, GetColorKindCount, (int wanted, int* kind, int* flags)) \
    OP(DWORD, GetPrintModeField, ()) \
    OP(int, GetOutputPaperId, (int* index)) \
    OP(int, FindPaperListIndexById, (int paperId)) \
    OP(int, GetRegistryWord115, (DWORD* value)) \
    OP(void, SetOptionWordB1, (int on)) \
    OP(int, GetBorderCounterpartSource, ()) \
    OP(void, SetOptionWordB2, (int on)) \
    OP(DWORD, GetSourceBitEx, (int sourceIndex)) \
    OP(void, FindListEntryA, (int value, int kind)) \
    OP(void, FindListEntryB, (int value, int kind)) \
    OP(void, SetCmModeThree, ()) \
    OP(int, IsMediaFlag128, (int mediaIndex)) \
    OP(int, FindMediaTypeIndexById, (int mediaId)) \
    OP(void, SetOptionWordBit4, (int on)) \
    OP(void, SetOptionWordBit2, (int on)) \
    OP(int, IsCmModeTwo, ()) \
    OP(int, IsCorrectionMode4Or5Or7, ()) \
    OP(void, SetColorCorrectionByMode, ()) \
    OP(int, CheckMediaForOutputPaper, (int take, int store)) \
    OP(void, SetCmModeZero, ()) \
    OP(void, SetCmModeOne, ()) \
    OP(void, SetCmModeFour, ()) \
    OP(void, RefreshOptionWord342, ()) \
    OP(int, IsBorderlessForPrintMode, (int printModeIndex)) \
    OP(int, GetRegistryWord127, ()) \
    OP(int, GetRegistryWord127Ex, ()) \
    OP(int, SetRegistryWord127, (DWORD value)) \
    SAME(int, SetRegistryWord127Slot2, SetRegistryWord127, (DWORD value), (value)) \
    OP(int, SetRegistryWord127FromInfo20, ()) \
    OP(int, SetRegistryWord127FromInfo32, ()) \
    OP(void, ApplySettingsListEntry, (int listIndex)) \
    OP(void, ApplyDuplexRecord, (const BYTE* options)) \
    OP(void, NormalizeDuplex, ()) \
    OP(DWORD, GetSourceBitForId, (int sourceId)) \
    OP(DWORD, GetSourceBitForIndex, (int sourceIndex)) \
    OP(int, IsItemAvailableForSource, (int itemIndex, int sourceId)) \
    OP(int, IsUserSettingAvailableForSource, (int settingIndex, int sourceId)) \
    OP(int, IsMediaAvailableForSource, (int mediaIndex, int sourceId)) \
    OP(int, IsPrintModeAvailableForSource, (int printModeIndex, int sourceId)) \
    OP(int, IsMediaAvailableForSourceIndex, (int mediaIndex, int sourceIndex)) \
    OP(int, IsPrintModeAvailableForSourceIndex, (int printModeIndex, int sourceIndex)) \
    SAME(int, IsMediaIdInTableSlot2, IsMediaIdInTable, (int mediaId), (mediaId)) \
    OP(int, GetDefaultPaperIndexForSource, ()) \
    OP(int, IsValueTwo, (int value)) \
    OP(int, GetUnitKindForType, (int type)) \
    OP(void, SetOptionWordB8, (int on)) \
    SAME(int, IsSourceFlag4000And40000Slot2, IsSourceFlag4000And40000, (int sourceId), (sourceId)) \
    OP(int, IsMediaOrSourceSpecial, (int sourceId)) \
    OP(int, IsSourceFlag4000Only, (int sourceId)) \
    OP(int, FindSourceIndexByBin, (int sourceId)) \
    OP(int, IsCapability4000, ()) \
    OP(DWORD, GetRegistryFlagIfCapable, ()) \
    OP(int, SetRegistryFlagIfCapable, (DWORD value)) \
    OP(int, GetSheetFeedKind, ()) \
    OP(int, FlnxGetOutputModulePath, (wchar_t* out, size_t size)) \
    OP(int, GetPrintModeDetails, ()) \
    OP(int, TestCurrentPaperFlags20, (DWORD mask)) \
    OP(int, GetCurrentPaperField, (int* out)) \
    OP(int, GetColorCorrectionValue, ()) \
    OP(int, FindListEntryC, (int sourceId)) \
    OP(int, IsRegistryWord104Set, ()) \
    OP(int, SetRegistryWord104, (DWORD value)) \
    OP(int, IsInfo28Flag32On, ()) \
    OP(int, PickPrintModeIdForMedia, (int printModeId)) \
    OP(int, PickItemPrintModeIdFrom, (int printModeId)) \
    OP(int, PickItemPrintModeId, (int printModeId)) \
    SAME(void, NoOperationSlot2, NoOperation, (), ()) \
    SAME(void, NoOperationSlot3, NoOperation, (), ()) \
    OP(int, SetRegistryWord119, (DWORD value)) \
    OP(int, SetDeviceKey, (const BYTE* record)) \
    OP(int, SelectModelVariant, (int index)) \
    SAME(void, NoOperationSlot4, NoOperation, (), ()) \
    OP(int, ChangeModelVariant, (const BYTE* deviceKey)) \
    OP(void, ApplyColorAdjustItem, ()) \
    OP(int, GetDefaultPaperDimensions, (int* width, int* length)) \
    OP(int, ReadPrinterDefaultDevMode, (void* record, DWORD size)) \
    OP(int, WritePrinterDefaultDevMode, (const void* record, DWORD size)) \
    OP(void, SetColorIntent, (int intent)) \
    OP(void, SetColorIntentB, (int intent)) \
    OP(void, SetColorIntentC, (int intent)) \
    OP(HANDLE, GetPrinterHandle, ()) \
    OP(int, QueryPrinterNames, (wchar_t* printerName, size_t printerCount, wchar_t* driverName, size_t driverCount)) \
    OP(int, ValidateRecord, (const SourceCheckRecord* record)) \
    OP(int, ValidateRecordEx, (const SourceCheckRecordEx* record)) \
    OP(DWORD, GetEntryFlags, (int sourceIndex)) \
    OP(int, GetRegistryWord119, (DWORD* value)) \
    OP(int, IsDeviceKeyChanged, ()) \
    OP(void, UpdateUserPaperEntry, ()) \
    OP(int, AdjustItemForSourceEx, (int sourceId)) \
    OP(void, RefreshDerived, ()) \
    OP(int, IsSameSourceGroup, (int first, int second)) \
    OP(int, TestSourceFlagsB16, (int sourceId)) \
    OP(int, TestSourceFlagsB4, (int sourceId)) \
    OP(int, TestSourceFlagsB2, (int sourceId)) \
    OP(int, TestSourceFlagsB1, (int sourceId)) \
    OP(int, TestSourceFlagsB64, (int sourceId)) \
    OP(int, TestSourceFlagsA4000, (int sourceId)) \
    OP(int, TestSourceFlagsA40000, (int sourceId)) \
    OP(int, TestSourceFlagsA400000, (int sourceId)) \
    OP(int, TestSourceFlagsB8, (int sourceId)) \
    OP(int, IsUserPaperAllowedForSource, (int sourceId)) \
    OP(void, SetUnits, (int unit)) \
    OP(void, ConvertCustomSizeUnits, (int unit)) \
    OP(int, IsValid, ()) \
    OP(int, IsUserSettingFlag20000, (int settingIndex)) \
    OP(int, GetPaperRecordA, (int kind, int paperId, int* index)) \
    OP(int, GetPaperRecordB, (int kind, int paperId, int* index)) \
    OP(int, GetSourceColorProfile, (wchar_t* out, int count)) \
    OP(void, SetSourceColorProfile, (const wchar_t* name)) \
    OP(int, GetSourceColorProfile2, (wchar_t* out, int count)) \
    OP(void, SetSourceColorProfile2, (const wchar_t* name)) \
    OP(int, GetSourceColorProfile3, (wchar_t* out, int count)) \
    OP(void, SetSourceColorProfile3, (const wchar_t* name)) \
    OP(int, GetDestinationColorProfile, (wchar_t* out, int count)) \
    OP(void, SetDestinationColorProfile, (const wchar_t* name)) \
    OP(int, GetDestinationColorProfile2, (wchar_t* out, int count)) \
    OP(void, SetDestinationColorProfile2, (const wchar_t* name)) \
    OP(int, GetDestinationColorProfile3, (wchar_t* out, int count)) \
    OP(void, SetDestinationColorProfile3, (const wchar_t* name)) \
    OP(int, GetUserSourceColorProfile, (int settingIndex, wchar_t* out, int count)) \
    OP(void, SetUserSourceColorProfile, (int settingIndex, const wchar_t* name)) \
    OP(int, GetUserSourceColorProfile2, (int settingIndex, wchar_t* out, int count)) \
    OP(void, SetUserSourceColorProfile2, (int settingIndex, const wchar_t* name)) \
    OP(int, GetUserSourceColorProfile3, (int settingIndex, wchar_t* out, int count)) \
    OP(void, SetUserSourceColorProfile3, (int settingIndex, const wchar_t* name)) \
    OP(int, GetUserDestinationColorProfile, (int settingIndex, wchar_t* out, int count)) \
    OP(void, SetUserDestinationColorProfile, (int settingIndex, const wchar_t* name)) \
    OP(int, GetUserDestinationColorProfile2, (int settingIndex, wchar_t* out, int count)) \
    OP(void, SetUserDestinationColorProfile2, (int settingIndex, const wchar_t* name)) \
    OP(int, GetUserDestinationColorProfile3, (int settingIndex, wchar_t* out, int count)) \
    OP(void, SetUserDestinationColorProfile3, (int settingIndex, const wchar_t* name)) \
    OP(int, EnsureColorProfileLists, (int withDescriptions)) \
    OP(int, HasUsableDestinationProfile, ()) \
    OP(void, ResetColorManagement, ()) \
    OP(void, SetColorManagementMode1, (int withDescriptions)) \
    OP(void, SetColorManagementMode2, (int withDescriptions)) \
    OP(void, SetColorManagementMode3, (int withDescriptions)) \
    OP(int, GetSourceProfileCount, (int reload)) \
    OP(int, GetDestinationProfileCount, (int reload)) \
    OP(int, GetSourceProfileFileName, (int index, wchar_t* out, int count, int ensure)) \
    OP(int, GetDestinationProfileFileName, (int index, wchar_t* out, int count, int ensure)) \
    OP(int, TestSourceProfileFlags, (int index, DWORD mask)) \
    OP(int, TestDestinationProfileFlags, (int index, DWORD mask)) \
    OP(void, SetSourceProfileFlags, (int index, DWORD mask, int on, int ensure)) \
    OP(void, SetDestinationProfileFlags, (int index, DWORD mask, int on, int ensure)) \
    OP(int, GetSourceProfileDescription, (int index, wchar_t* out, int count)) \
    OP(int, GetDestinationProfileDescription, (int index, wchar_t* out, int count)) \
    OP(int, GetSourceProfileDescriptionByName, (const wchar_t* name, wchar_t* out, int count)) \
    OP(int, GetDestinationProfileDescriptionByName, (const wchar_t* name, wchar_t* out, int count)) \
    OP(int, IsDestinationProfileSelectable, (const wchar_t* name, int needFlag1)) \
    OP(int, GetEffectiveColorIntent, ()) \
    OP(int, GetCurrentSourceProfileOrDefault, (wchar_t* out, int count)) \
    OP(int, GetCurrentDestinationProfileOrDefault, (wchar_t* out, int count)) \
    OP(int, GetDefaultSourceProfile, (wchar_t* out, int count)) \
    OP(int, GetDefaultDestinationProfile, (wchar_t* out, int count, int withDescriptions)) \
    OP(void, ValidateSourceProfiles, ()) \
    OP(void, ApplyDefaultDestinationProfiles, (int withDescriptions)) \
    OP(int, IsDestinationProfileSpecial, (const wchar_t* name)) \
    OP(int, FindSourceProfile, (const wchar_t* name)) \
    OP(int, FindDestinationProfile, (const wchar_t* name)) \
    OP(int, HasInvalidColorProfile, ()) \
    OP(int, HasInvalidUserColorProfile, (int settingIndex)) \
    OP(int, IsDestinationProfileForCurrentMedia, (int index)) \
    OP(int, ReadProfileDescription, (HANDLE profile, ColorProfileEntry* entry)) \
    OP(int, FindSrgbProfile, (int* index)) \
    OP(int, FindAdobeRgbProfile, (int* index)) \
    OP(int, FindColorMatchRgbProfile, (int* index)) \
    OP(int, GetDestinationProfilePathForMedia, (DWORD mediaId, wchar_t* out, DWORD* size)) \
    OP(void, ApplyDestinationProfile1, (const wchar_t* name)) \
    OP(void, ApplyDestinationProfile2, (const wchar_t* name)) \
    OP(void, ApplyDestinationProfile3, (const wchar_t* name)) \
    OP(void, ApplyUserDestinationProfile1, (int settingIndex, const wchar_t* name)) \
    OP(void, ApplyUserDestinationProfile2, (int settingIndex, const wchar_t* name)) \
    OP(void, ApplyUserDestinationProfile3, (int settingIndex, const wchar_t* name)) \
    OP(int, GetDestinationProfileMode, (const wchar_t* name)) \
    OP(int, GetDriverFileName, (int fileId, wchar_t* out, size_t size)) \
    OP(int, GetDriverFilePath12, (wchar_t* out, size_t size)) \
    OP(int, GetDriverFilePath13, (wchar_t* out, size_t size)) \
    OP(int, GetDriverFilePath14, (wchar_t* out, size_t size)) \
    OP(int, GetModelVariantFile, (wchar_t* out, size_t size)) \
    OP(int, GetFileId15Number, (int* number)) \
    OP(int, GetDriverFilePath16, (wchar_t* out, size_t size)) \
    OP(int, GetDriverFilePath17, (wchar_t* out, size_t size)) \
    OP(int, GetDriverFilePath18, (wchar_t* out, size_t size)) \
    OP(int, GetUserFolderPath, (wchar_t* out, size_t size)) \
    OP(int, GetDevmodeNamePath, (wchar_t* out, size_t count)) \
    OP(int, CreatePrinterKey, (const wchar_t* basePath, int view)) \
    OP(int, GetWatermarkAspectRatio, (const BYTE* record, int index)) \
    OP(int, EnsurePrinterKey, (int view)) \
    OP(void, RecomputeScaleFromArea, ()) \
    OP(short, BuildUtilityCommand, (wchar_t* out, size_t count, WORD kind, const DWORD* jobId)) \
    OP(DWORD, GetPrinterDataValue, (HANDLE printer, const wchar_t* valueName, DWORD* type, BYTE* data, DWORD size, DWORD* needed)) \
    OP(DWORD, SetPrinterDataValue, (HANDLE printer, const wchar_t* valueName, DWORD type, const BYTE* data, DWORD size)) \
    OP(int, GetDriverFileById, (int fileId, wchar_t* out, size_t size, const wchar_t* dataFilePath, int prefix)) \
    OP(int, GetOrgDevMode, ()) \
    OP(int, GetSourceMaxWidth, (int sourceIndex)) \
    OP(void, UpdateAreaFlag512, (int limit)) \
    SAME(void, NoOperationSlot5, NoOperation, (), ()) \
    OP(int, GetDriverFilePath50, (wchar_t* out, size_t size)) \
    OP(int, GetUIResModulePath, (wchar_t* out, size_t size)) \
    OP(int, GetDriverFilePath53, (wchar_t* out, size_t size)) \
    OP(int, LoadStringListA, (wchar_t* names, HMODULE module)) \
    OP(int, GetPaperIdList, (WORD* ids)) \
    OP(int, LoadStringListC, (wchar_t* names, HMODULE module)) \
    OP(int, GetCompanionPrintModeKind2, (int printModeIndex))

// clang-format on

// Other names of the same operations (the same slot), kept for the callers
// that use them: ALIAS(name, operation).
// clang-format off
#define QZ_DATA_ALIASES(ALIAS) \
    ALIAS(SetUiLanguage, SetUiState) \
    ALIAS(GetUiLanguage, GetUiState) \
    ALIAS(SetSheetTypeIndex, SelectWatermark) \
    ALIAS(SetSheetTypeDefaults, SetWatermarkStyle) \
    ALIAS(GetCfgEntry, IsPaperForSourceBits) \
    ALIAS(GetPrintModeName, GetCompanionPrintModeColor) \
    ALIAS(GetPrintModeText, GetCompanionPrintModeMono) \
    ALIAS(GetPrintModeShortName, GetCompanionPrintModeKind2) \
    ALIAS(ApplyResolutionForMedia, ApplyPaperMarginChoice) \
    ALIAS(GetRegistryFlagByKind, GetPaperFieldByKind) \
    ALIAS(GetMediaExtensionState, ApplyItemRecord) \
    ALIAS(GetDataFilePath, GetPrinterName) \
    ALIAS(GetResolutionForMedia, GetMarginSetIndex) \
    ALIAS(GetPaperSizeListEx, GetCurrentSourceSizeLimit) \
    ALIAS(GetDefaultSourceIndex, GetSourceBitForIndex) \
    ALIAS(GetEffectivePaperDuplex, GetPaperMarginChoice) \
    ALIAS(FlnxGetHelpPath, FlnxGetOutputModulePath) \
    ALIAS(LoadWatermarkBitmap, GetWatermarkAspectRatio) \
    ALIAS(FlnxGetName, FlnxGetUtilModulePath) \
    ALIAS(GetPaperSizeIdForIndex, ApplySettingsListEntry) \
    ALIAS(IsSourceInList, IsBorderlessSource) \
    ALIAS(GetPaperDimensionsEx, UpdateUserPaperEntry) \
    ALIAS(GetMediaSourceState, ApplyMediaSourceByte) \
    ALIAS(IsSourceAvailable, IsBorderlessForPrintMode) \
    ALIAS(GetItemValueText, GetBorderCounterpartSource) \
    ALIAS(GetDriverIniInt, GetRegionSetting) \
    ALIAS(GetInkSetOne, SetIwfInfo) \
    ALIAS(GetInkSetOneBytes, GetIwfInfo) \
    ALIAS(GetInkSetTwo, SetHtInfo) \
    ALIAS(GetInkSetTwoBytes, GetHtInfo) \
    ALIAS(GetColorProfileState, IsSameSourceGroup) \
    ALIAS(SetSourceOptionA, TestSourceFlagsA4000) \
    ALIAS(SetSourceOptionB, TestSourceFlagsA40000) \
    ALIAS(SetSourceOptionC, TestSourceFlagsA400000) \
    ALIAS(SetSourceOptionD, IsUserPaperAllowedForSource) \
    ALIAS(CanSetFieldsForKind, CanSetUserSizeForKind) \
    ALIAS(IsSourceSupportedForKind, IsMediaAllowedForKind) \
    ALIAS(CheckPaperForSourceA, IsItemAvailableForSource) \
    ALIAS(CheckPaperUnits, IsUserSettingAvailableForSource) \
    ALIAS(CheckPaperForSourceB, IsMediaAvailableForSource) \
    ALIAS(GetPrintableArea, GetPrintModeOptions) \
    ALIAS(GetInkSetState, ApplyInkOptionFlags) \
    ALIAS(ApplyPrintModeColor, ApplyPrintModeResolution) \
    ALIAS(GetPrintableFlags, GetLayoutCode) \
    ALIAS(GetFieldsForEntry, IsSourceFlagWordEqual) \
    ALIAS(GetPaperAspect, GetPosterLimitForPaper) \
    ALIAS(StoreUiItems, LoadSettingsBlock) \
    ALIAS(GetSourceRecord, RefreshOptionWord342) \
    ALIAS(ClipPrintArea, UpdateWatermarkRect) \
    ALIAS(CallUcfSlot1, SaveUserCustomFile)
// clang-format on

// Lengths of the object's own names.
constexpr size_t kPrinterNameChars = MAX_PATH;
// Source-name and paper/media-name slots of the string lists (characters),
// and the ANSI bytes their texts are cut to.
constexpr int kSourceNameSlot = 24;
constexpr int kPaperNameSlot = 64;
// The print-mode options record (CData::GetPrintModeOptions): words of the
// option block of the current print mode's variant, by block offset.
constexpr int kPrintModeOptionsSize = 24;
struct PrintModeOptionsLayout {
    WORD inkOption1;      // block word 2
    WORD inkOption2;      // block word 4
    WORD inkOption4;      // block word 0
    WORD word342Allowed;  // block word 10: cfgflags::word342_allowed
    WORD colorRules;      // block word 14: cfgflags::color_rules
    WORD unused10;
    WORD inkOption8;      // block word 6
    WORD area38;          // block word 38
    WORD area18;          // block word 18
    WORD colorKinds;      // block word 40
    WORD printableArea;   // block word 42
    WORD area8;           // block word 8
};
static_assert(sizeof(PrintModeOptionsLayout) == kPrintModeOptionsSize);

class CData : public CDataDevMode, public CModelData {
public:
    // record: the caller's 1016-byte DEVMODE, used in place; null makes the
    // object allocate and fill its own. Names not given are asked of the
    // print subsystem. Check IsValid before any other use.
    CData(DEVMODEW* record, HANDLE printer, const wchar_t* printerName, const wchar_t* modelName);
    ~CData() override;

#define QZ_DATA_DECLARE(result, name, parameters) virtual result name parameters;
#define QZ_DATA_DECLARE_SAME(result, name, operation, parameters, arguments) \
    virtual result name parameters { return operation arguments; }
    QZ_DATA_OPERATIONS(QZ_DATA_DECLARE, QZ_DATA_DECLARE_SAME)
#undef QZ_DATA_DECLARE
#undef QZ_DATA_DECLARE_SAME

#define QZ_DATA_ALIAS(alias, operation)                      \
    template <class... Args>                                 \
    decltype(auto) alias(Args&&... args) {                   \
        return operation(std::forward<Args>(args)...);       \
    }
    QZ_DATA_ALIASES(QZ_DATA_ALIAS)
#undef QZ_DATA_ALIAS

    // The dmDuplex writer of the record: 1, 2 or 3 is stored, anything else
    // as 1, and bit 128 of the duplex flags (byte 896) tells duplex on.
    void PutDuplexField(int value);

    // Option queries.
    int IsBorderlessBlocked();
    void ApplyUserSetting(int settingIndex);
    int GetAppliedUserSettingName(wchar_t* name, int count);
    void ApplyBorderlessConstraints();
    int IsCorrectionMode6Or8Or9();

    // Table look-ups.
    int CountPapersForSource(DWORD bits, int withUserPapers);
    void SelectPrintModeRecord(int index);
    int CheckPrintModeRecord();
    void RecomputeAfterLoad();

    // Source and print-mode queries.
    int FindBorderCounterpartSource(int start);
    int IsColorPrintModeFlagged();
    int IsColorPrintModeMethod2();

    // Paper records.
    int GetPaperField48Margins(int paperIndex, void* out);
    int GetPaperExtent(int paperId, int* out);

    // Registry-backed settings.
    int GetRegistryWord259(DWORD* value);
    int SetRegistryWord259(DWORD value);
    int QueryKeyStringValue(const wchar_t* keyPath, const wchar_t* valueName, wchar_t* out, DWORD count, int view);
    int QueryModelSubkeyString(const wchar_t* suffix, const wchar_t* valueName, wchar_t* out, DWORD count, int view);
    int FindModelSubkey(const wchar_t* keyPath, const wchar_t* valueName, wchar_t* out, DWORD count, int view);
    int RegisterElevationPolicy(int kind);
    int GetToolProgramPath(wchar_t* out);

    // Item selection: the visible items next to start, before and after
    // it, in the run of items of the current colour mode and media.
    int CountNeighbourItems(WORD* forward, WORD* backward, WORD start);

    // The range check of the private settings that a merged record of
    // this driver brings; out-of-range values are replaced silently.
    int ValidatePrivateSettings();
    void ValidateColorAdjustPreset();

    // Paper kinds of the current and of the output paper.
    int GetPaperKind();
    int GetOutputPaperKind();
    // Ink bits and the option bit 4 from the current print mode's variant.
    void ApplyPrintModeInkBits();
    void ApplyPrintModeFlag4(int kind);
    // The booklet's binding-edge adjustment of the change propagation.
    void AdjustBindingEdge();

    // The merge of a caller's record of any size and origin into the
    // object's: 0 for a missing record or when the validation did not run.
    int MergeDevMode(const DEVMODEW* record, HANDLE printer);
    // The work record: the object's whole record with the caller's fields
    // that its dmSize covers, and its private part only after them all.
    void OverlayCallerDevMode(const DEVMODEW* record, BYTE* work);
    int ValidateDevMode(BYTE* work, HANDLE printer);
    // This driver's record of the object's kind: versions, sizes, model name
    // and private version words.
    int IsSameDriverRecord(const CDevMode& record);
    // The user-defined paper's size from a caller's record, within the
    // limits of the current source.
    void MergeUserPaperSize(const CDevMode& record);
    // The custom size words, whatever the paper: within the limits of the
    // current source, in their own unit.
    void ClampCustomSizeToSource();
    // Makes the printer's stored default record use the driver's colour
    // management (dmICMMethod 3).
    int ForceDriverIcmOnPrinter(HANDLE printer);
    // The paper record (kind 1) or user paper (kind 2) of the paper in
    // force that the current source feeds; kind 0 and 0xFFFF when none.
    int FindPaperForSource(int* kind);
    void UpdateOptionFlag512();
    // The item record equal to the settings block, searched in the items of
    // the settings mode's group.
    int FindCurrentItemIndex(int mode, int* index);
    // Margins (left, top, right, bottom, 1/360 inch) of a paper as the
    // print area computes them; kind 1 the output paper. Returns the right
    // margin minus the left one before the margins are equalised.
    int ComputePaperMargins(int kind, int paperId, int* margins);

    // Defaults: the watermark part of the default record.
    void SetResourceDefaults();
    // The key of the model variant that the model information names.
    void StoreModelKey();

    // Change propagation.
    void DispatchChange(int kind, int value);
    void CheckLayoutAgainstSource();

    // Paper and source chains, and the checks the merge of records uses.
    void ApplySourceChange(int kind, int previous, int user);
    void ApplyPaperChange(int kind);
    void ApplySourceOptionFlags();
    void ApplySourceRecord(int user);
    void ApplyOutputPaperFlags();
    void SelectLocaleOutputPaper();
    int FindSourceForMedia();
    int CheckSourceForMedia(int sourceId);
    void ApplyPaperRestrictions(int paperId);
    int CheckDuplexRequest(int duplex);
    void MergeOutputPaper(CData& incoming);
    void ApplySourceSpecialRules(int user);

    // Colour profiles: the lists of the colour folder, one profile read,
    // the preferred printer profile, the checks of a pair and the short
    // and long forms of a name (name: 260 characters, changed in place).
    int BuildColorProfileLists(int withDescriptions);
    int ScanColorDirectory(ColorProfileEntry* entries, int capacity, int withDescriptions, int* sourceCount,
                           int* printerCount);
    int ReadProfileInfo(HANDLE profile, ColorProfileEntry* entry, int withDescriptions);
    int ReadProfileLutTag(HANDLE profile, int* value);
    int ReadProfileMediaTag(HANDLE profile, ColorProfileEntry* entry);
    int ReadProfileDriverTag(HANDLE profile, ColorProfileEntry* entry);
    void MarkPreferredDestinationProfile();
    int CheckDestinationProfilePair(DWORD pairBit);
    int IsSourceProfileUsable(const wchar_t* name, int anyAllowed);
    int IsDestinationProfileUsable(const wchar_t* name, int anyAllowed, int automatic);
    int IsDestinationProfileFlag1(const wchar_t* name);
    int ToShortProfileName(wchar_t* name);
    int ToLongProfileName(wchar_t* name);

    // Print-mode, colour and item selection.
    void ApplyPrintModeOptions();
    void ApplyColorOrMediaChange(int kind, int value);
    void SelectItemByLevel(int value, int kind);
    int FindBestPrintMode(DWORD mask, DWORD wanted, int mediaIndex, int key, int key2, int fallback);
    void SelectItemByColorAndMedia(int colorMode, int mediaIndex);
    void ApplyColorAdjustMethod(int method);
    void RestoreColorMode();

protected:
    // Record counts of the model tables and the user custom file; 0 when
    // they cannot be read.
    int SourceCount();
    int PaperTableCount();
    int MediaCount();
    int PrintModeCount();
    int UserPaperCount();
    int UserSettingCount();
    // A field of a model record widened to 32 bits; 0 when it cannot be read.
    template <class Table>
    int FieldOf(int (Table::*get)(int, int*), int index) {
        int value = 0;
        return (this->*get)(index, &value) ? value : 0;
    }
    // A count or other value without an index, 0 when it cannot be read.
    template <class Table>
    int FieldOf0(int (Table::*get)(int*)) {
        int value = 0;
        return (this->*get)(&value) ? value : 0;
    }
    // The two flag words of a source record (0 when it cannot be read) and
    // the tests of the current source's.
    DWORD SourceFlagsA(int sourceIndex);
    DWORD SourceFlagsB(int sourceIndex);
    int TestCurrentSourceA(DWORD mask);
    int TestCurrentSourceB(DWORD mask);
    // The index of the first source record with the id, or -1.
    int FindSourceRecord(int sourceId);
    // The source record an id test reads: the current index for the current
    // source's id, else the first record with the id; -1 when none.
    int SourceRecordForId(int sourceId);
    // The bit of a source found by id for the source masks; 0 when no
    // record has the id.
    DWORD SourceBitOfId(int sourceId);
    // A print-mode record that the searches may use: not hidden, or any
    // while an alternative print mode is in force.
    int IsPrintModeVisible(int index);
    // The record of the current print mode's variant for the current
    // colour mode.
    int CurrentVariantIndex();

private:
    int InitOwnedDevMode(const PrinterInfo2& info);
    // Steps of the merge of a caller's record (record: the work record).
    void MergeIcmFields(const CDevMode& record, DWORD fields, HANDLE printer);
    void MergeSource(const CDevMode& record);
    void MergeDuplex(const CDevMode& record);
    void MergeColor(const CDevMode& record);
    void ApplyMergedLayoutFlags();
    void ApplyMergedJobFlags();
    // The source checks' common part; the source's bit into sourceBit.
    struct SourceCheck;
    int CheckAgainstSource(const SourceCheck& check, DWORD* sourceBit);
    // GetPaperRecordA and GetPaperRecordB for a source index of the caller's.
    int PaperRecordForSource(int kind, int paperId, int sourceIndex, int* index);
    int UserPaperRecordForSource(int kind, int paperId, int sourceIndex, int* index);
    // Steps of the change propagation.
    void ApplyOrientationRules();
    void ApplyMultiPageRules(int previous);
    void ResetLayout();
    // Steps of the paper and source chains.
    void ApplySourceFeedRules(int user);
    void SelectPaperForSource(DWORD bits);
    void EnsurePaperAvailableForSource();
    void SyncPaperListIndex();
    void StorePaperDimensions();
    void CheckPaperForSource();
    void StoreBuiltInPaper(int index);
    int NominalWidthWanted();
    void StorePaperExtent(int width, int length);
    int IsCustomSizeOutsideSource();
    // Steps of the print-mode selection.
    void ApplyColorModeChange(int kind, int colorMode);
    int SelectPrintModeForColorKind(int colorMode);
    void SetColorModeFromPrintMode(int mediaIndex);
    void ApplyPrintModeOption14(int value);
    void ApplyPrintModeOption15(int value);
    void ApplyPrintModeOption16(int value);
    void ApplyPrintModeOption17(int value);
    void ApplyOptionWord342(const BYTE* options);
    void ApplyOptionColorRules(const BYTE* options);
    void ApplyColorAdjustMode6();
    // The print area of the current settings, in device dots.
    void ComputePrintArea(PrintAreaRecord& area);
    // A fixed-size registry value read whole into buffer; false for a
    // missing value or one of another size (buffer then unchanged).
    bool ReadWhole(RegValueId id, void* buffer, DWORD size);
    int WriteBoth(RegValueId id, const void* data, DWORD size);
    int CompanionIndex(int printModeIndex, int colorMode);
    // A word of the current variant's option block for the current colour
    // mode, by its offset in the block; 0 for an offset no field has.
    int VariantBlockWord(int offset);
    // Hands each paper of the current source's list to fill(slot, index,
    // built-in); the count of the list.
    template <class Fill>
    int ForEachSourcePaper(Fill fill);
    template <class Visit>
    int ForEachListedSource(Visit visit);
    int PickItemPrintModeIdIn(int from, int to, int printModeId);
    // The IWF and HT records of the registry and their model defaults.
    int DefaultInfoRecord(RegValueId id, DWORD flag, BYTE fill, int (CCfgDat::*count)(int*), BYTE* record);
    int WriteInfoRecord(RegValueId id, DWORD flag, const BYTE* record);

    WORD m_wUiState;
    wchar_t m_szPrinterName[kPrinterNameChars];
    int m_bOwnsDevMode;
    HANDLE m_hPrinter;
    int m_bValid;
    int m_nPrevColorMode;
    int m_bAltPrintMode;
    int m_nSourceProfiles;
    void* m_pSourceProfiles;
    int m_nPrinterProfiles;
    void* m_pPrinterProfiles;
};

// The binding-margin range (minimum, maximum) in the unit of the metric
// flag for the margin at the binding edge (1/360 inch).
void BindingMarginRange(int margin, int metric, int* range);

// Shortens a wide text in place so that its ANSI form in the system code
// page, terminator included, fits limit bytes; a double-byte character
// that would cross the limit goes whole.
void TruncateToAnsiBytes(wchar_t* text, size_t capacity, int limit);
