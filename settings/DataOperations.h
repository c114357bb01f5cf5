// The slot list of the settings object: every virtual operation of CData
// after those of CDevMode, in virtual-table order, which the driver's other
// libraries and outside callers rely on; an operation is added at the end
// or at its reserved place and never moved. OP(result, name, parameters)
// declares one; SAME(result, name, operation, parameters, arguments) fills
// one more place of the table with an operation declared before. Comments
// hold the places of the operations that the settings model gains later;
// each is declared at its comment when it is built. The setters of the
// change propagation take 16-bit values (short): an int parameter would
// take over a CDevMode accessor's slot of the same name (SetDuplex,
// SetOrientation, SetPaperSize). An operation renamed for its meaning keeps
// its old name as its comment. Data.h declares them.
#pragma once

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
    OP(int, IsPageReversed, ()) /* IsOptionFlag256On */ \
    OP(int, SetPageReversedAndRefresh, (int on)) /* SetOptionFlag256AndRefresh */ \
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
    OP(int, HasPlaten, ()) /* IsCapability8Or16 */ \
    OP(int, HasToolKind5, ()) /* IsCapability32Or64 */ \
    OP(int, IsExtraOptionOn, ()) \
    OP(int, IsDuplexOn, ()) \
    OP(int, IsDuplexWithLayoutFlag, ()) \
    OP(int, IsOptionFlag128On, ()) \
    OP(int, IsCmModeOneOrFour, ()) \
    OP(int, IsCmModeZero, ()) \
    OP(int, IsCmModeFive, ()) \
    OP(int, IsUserPaperSelected, ()) \
    OP(int, IsPaperIdAt, (int paperId, int index)) \
    OP(int, IsPageRotated180, ()) /* IsOptionFlags2048Xor256 */ \
    OP(int, IsPaperForSourceBits, (int index, DWORD bits)) \
    OP(int, IsMetricLocale, ()) \
    OP(int, IsCapabilitySet, (int paperIndex, int kinds)) \
    OP(int, IsSpecialOn, ()) \
    OP(int, IsBookletDuplex, ()) /* IsDuplexWithFlag1 */ \
    OP(int, IsBindingEdgeTop, ()) \
    OP(int, IsMetricUnits, ()) \
    OP(int, IsBindingEdgeLeft, ()) \
    OP(int, IsBindingEdgeRight, ()) \
    OP(int, IsPaperLandscapeShaped, ()) \
    OP(int, IsCollateOn, ()) \
    OP(int, IsMultiPageOn, ()) \
    OP(int, IsDuplexWithoutBooklet, ()) /* IsDuplexWithoutFlag1 */ \
    OP(int, IsOptionFlag64On, ()) \
    OP(int, IsInchUnits, ()) \
    OP(void, SetUiState, (int state)) \
    OP(void, SetCmModeFive, ()) \
    OP(void, SetDuplexLayoutState2, (int on)) /* SetLayoutFlag4 */ \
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
    OP(void, SetPageReversed, (int on)) /* SetOptionFlag256 */ \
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
    OP(int, IsJobOptionUnknown256On, ()) /* IsFlags460Bit256On */ \
    OP(int, GetCompanionPrintModeColor, (int printModeIndex)) \
    OP(int, GetBindingMarginDots, ()) \
    OP(void, ValidateWatermark, ()) \
    OP(void, SetSourceOptionsAndRefresh, (DWORD value)) /* SetOptionFlags472 */ \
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
    OP(int, IsSourceInGroup1, (int sourceId)) /* IsSourceFlags12Bit1 */ \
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
    OP(int, SetMessageDialogFlag, (DWORD value)) /* SetRegistryWord120 */ \
    OP(int, GetMessageDialogFlag, (DWORD* value)) /* GetRegistryWord120 */ \
    OP(int, SetDialogPosition, (const void* record)) \
    OP(int, GetDialogPosition, (void* record)) \
    OP(int, FlnxGetSystemPath, (wchar_t* out, size_t count)) \
    OP(int, FlnxGetWindowsPath, (wchar_t* out, size_t count)) \
    OP(int, IsSecondOutputModule, ()) /* IsPrivateFlag32 */ \
    OP(void, SetSecondOutputModule, (int on)) /* SetPrivateFlag32 */ \
    OP(void, ApplyMediaSourceByte, ()) \
    OP(int, FillSourceMediaMask, (BYTE* record)) \
    OP(int, FillSourceMediaMaskSimple, (BYTE* record)) \
    OP(int, GetRegistryPair, ()) \
    OP(int, GetPlatenInfo, (DWORD* value)) /* GetRegistryWord121 */ \
    OP(int, SetPlatenInfo, (DWORD value)) /* SetRegistryWord121 */ \
    OP(int, FlnxGetUtilModulePath, (wchar_t* out, size_t size)) \
    OP(int, GetOutputPaperMargins, (void* out, int size)) \
    OP(int, GetColorKindCount, (int wanted, int* kind, int* flags)) \
    OP(DWORD, GetPrintModeField, ()) \
    OP(int, GetOutputPaperId, (int* index)) \
    OP(int, FindPaperListIndexById, (int paperId)) \
    OP(int, GetCutterInfo, (DWORD* value)) /* GetRegistryWord115 */ \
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
    OP(int, GetSilentMode, ()) /* GetRegistryWord127 */ \
    OP(int, GetSilentModeEx, ()) /* GetRegistryWord127Ex */ \
    OP(int, SetSilentMode, (DWORD value)) /* SetRegistryWord127 */ \
    SAME(int, SetSilentModeSlot2, SetSilentMode, (DWORD value), (value)) /* SetRegistryWord127Slot2 */ \
    OP(int, SetSilentModeToDefault, ()) /* SetRegistryWord127FromInfo20 */ \
    OP(int, SetSilentModeToDefaultEx, ()) /* SetRegistryWord127FromInfo32 */ \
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
    OP(int, HasSingleAdjustValue, ()) /* IsCapability4000 */ \
    OP(DWORD, GetRegistryFlagIfCapable, ()) \
    OP(int, SetRegistryFlagIfCapable, (DWORD value)) \
    OP(int, GetSheetFeedKind, ()) \
    OP(int, FlnxGetOutputModulePath, (wchar_t* out, size_t size)) \
    OP(int, GetPrintModeDetails, ()) \
    OP(int, TestOutputPaperIdFlags, (DWORD mask)) /* TestCurrentPaperFlags20 */ \
    OP(int, GetOutputPaperIdPrintOption, (int* out)) /* GetCurrentPaperField */ \
    OP(int, GetColorCorrectionValue, ()) \
    OP(int, FindListEntryC, (int sourceId)) \
    OP(int, IsVqHjfkOptionSet, ()) /* IsRegistryWord104Set */ \
    OP(int, SetVqHjfkOption, (DWORD value)) /* SetRegistryWord104 */ \
    OP(int, IsCutterDefault, ()) /* IsInfo28Flag32On */ \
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
    OP(int, TestSourceSpecialFeed, (int sourceId)) /* TestSourceFlagsA4000 */ \
    OP(int, TestSourceBorderlessAlt, (int sourceId)) /* TestSourceFlagsA40000 */ \
    OP(int, TestSourceBorderless, (int sourceId)) /* TestSourceFlagsA400000 */ \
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
    OP(int, GetOutputModuleTrqlPath, (wchar_t* out, size_t size)) /* GetDriverFilePath12 */ \
    OP(int, GetWeaveModulePath, (wchar_t* out, size_t size)) /* GetDriverFilePath13 */ \
    OP(int, GetHalftoneModulePath, (wchar_t* out, size_t size)) /* GetDriverFilePath14 */ \
    OP(int, GetModelVariantFile, (wchar_t* out, size_t size)) \
    OP(int, GetFileId15Number, (int* number)) \
    OP(int, GetWatermarkDialogPath, (wchar_t* out, size_t size)) /* GetDriverFilePath16 */ \
    OP(int, GetInkDisplayControlPath, (wchar_t* out, size_t size)) /* GetDriverFilePath17 */ \
    OP(int, GetPrePrintPath, (wchar_t* out, size_t size)) /* GetDriverFilePath18 */ \
    OP(int, GetWatermarkLibraryPath, (wchar_t* out, size_t size)) /* GetUserFolderPath */ \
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
    OP(void, UpdateAcrossRoll, (int limit)) /* UpdateAreaFlag512 */ \
    SAME(void, NoOperationSlot5, NoOperation, (), ()) \
    OP(int, GetUtilityProgramPath, (wchar_t* out, size_t size)) /* GetDriverFilePath50 */ \
    OP(int, GetUIResModulePath, (wchar_t* out, size_t size)) \
    OP(int, GetToolLibraryPath, (wchar_t* out, size_t size)) /* GetDriverFilePath53 */ \
    OP(int, LoadStringListA, (wchar_t* names, HMODULE module)) \
    OP(int, GetPaperIdList, (WORD* ids)) \
    OP(int, LoadStringListC, (wchar_t* names, HMODULE module)) \
    OP(int, GetCompanionPrintModeKind2, (int printModeIndex)) \
    OP(int, AreSourcesPaired, (int first, int second)) \
    SAME(int, GetEffectivePaperSetting, GetPaperMarginChoice, (), ()) \
    OP(int, GetPartnerSourceId, (int nameNumber)) \
    OP(int, GetPartnerSourceIndex, ()) \
    SAME(void, SetWatermarkOn, SetWatermarkStyle, (int on), (on != 0 ? 1 : 0))

// clang-format on
