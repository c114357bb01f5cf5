// CDevMode: typed access to the driver's 1016-byte DEVMODE record, one
// virtual getter and setter per field, plus its allocation and a one-level
// save and restore. The settings object derives from it.
#pragma once
#include <windows.h>
#include <cstddef>

#include "DevModeFields.h"
#include "DevModeFlags.h"

// Every virtual operation in virtual-table order: OP(kind, name, field),
// named for the field's meaning; the comment keeps the old offset name.
// The kind fixes the signature and, unless it ends in X, the body; X kinds
// have rules of their own written out in DevMode.cpp.
// clang-format off
#define QZ_DEVMODE_OPERATIONS(OP) \
    OP(PUBLIC_PTR, GetPublicDevMode, Public) \
    OP(GET, GetSpecVersion, SpecVersion) \
    OP(SET, SetSpecVersion, SpecVersion) \
    OP(GET, GetDriverVersion, DriverVersion) \
    OP(SET, SetDriverVersion, DriverVersion) \
    OP(GET, GetSize, Size) \
    OP(SET, SetSize, Size) \
    OP(GET, GetDriverExtra, DriverExtra) \
    OP(SET, SetDriverExtra, DriverExtra) \
    OP(GET, GetFields, Fields) \
    OP(SET, SetFields, Fields) \
    OP(GET, GetOrientation, Orientation) \
    OP(SETX, SetOrientation, Orientation) \
    OP(GET, GetPaperSize, PaperSize) \
    OP(SET, SetPaperSize, PaperSize) \
    OP(GET, GetPaperLength, PaperLength) \
    OP(SET, SetPaperLength, PaperLength) \
    OP(GET, GetPaperWidth, PaperWidth) \
    OP(SET, SetPaperWidth, PaperWidth) \
    OP(GET, GetScale, Scale) \
    OP(SET, SetScale, Scale) \
    OP(GET, GetCopies, Copies) \
    OP(SETX, SetCopies, Copies) \
    OP(GET, GetDefaultSource, DefaultSource) \
    OP(SET, SetDefaultSource, DefaultSource) \
    OP(GET, GetPrintQuality, PrintQuality) \
    OP(SET, SetPrintQuality, PrintQuality) \
    OP(GET, GetColor, Color) \
    OP(SETX, SetColor, Color) \
    OP(GET, GetDuplex, Duplex) \
    OP(SETX, SetDuplex, Duplex) \
    OP(GET, GetYResolution, YResolution) \
    OP(SET, SetYResolution, YResolution) \
    OP(GET, GetTTOption, TTOption) \
    OP(SET, SetTTOption, TTOption) \
    OP(GET, GetCollate, Collate) \
    OP(SETX, SetCollate, Collate) \
    OP(GET, GetICMMethod, ICMMethod) \
    OP(SET, SetICMMethod, ICMMethod) \
    OP(GET, GetICMIntent, ICMIntent) \
    OP(SET, SetICMIntent, ICMIntent) \
    OP(GET, GetMediaType, MediaType) \
    OP(SET, SetMediaType, MediaType) \
    OP(GET, GetDitherType, DitherType) \
    OP(SET, SetDitherType, DitherType) \
    OP(TEXT_PTR, GetModelNamePtr, ModelName) /* GetPrivPtr224 */ \
    OP(TEXT_SET, SetModelName, ModelName) /* SetPrivString224 */ \
    OP(GET, GetPrivateVersion, PrivateVersion) /* GetPriv220 */ \
    OP(SET, SetPrivateVersion, PrivateVersion) /* SetPriv220 */ \
    OP(GET, GetEndVersion, EndVersion) /* GetPriv1014 */ \
    OP(SET, SetEndVersion, EndVersion) /* SetPriv1014 */ \
    OP(GET, GetMultiPageWord, MultiPageWord) /* GetPriv872 */ \
    OP(SET, SetMultiPageWord, MultiPageWord) /* SetPriv872 */ \
    OP(GET, GetPageOrderWord, PageOrderWord) /* GetPriv874 */ \
    OP(SET, SetPageOrderWord, PageOrderWord) /* SetPriv874 */ \
    OP(GET, GetMultiPageAux, MultiPageAux) /* GetPriv876 */ \
    OP(SET, SetMultiPageAux, MultiPageAux) /* SetPriv876 */ \
    OP(GET, GetPosterFlags, PosterFlags) /* GetPriv880 */ \
    OP(SET, SetPosterFlags, PosterFlags) /* SetPriv880 */ \
    OP(GET, GetPrintOptions, PrintOptions) /* GetPriv884 */ \
    OP(SET, SetPrintOptions, PrintOptions) /* SetPriv884 */ \
    OP(GET, GetLayoutFlags, LayoutFlags) /* GetPriv888 */ \
    OP(SET, SetLayoutFlags, LayoutFlags) /* SetPriv888 */ \
    OP(GET, GetScalePercent, ScalePercent) /* GetPriv892 */ \
    OP(SET, SetScalePercent, ScalePercent) /* SetPriv892 */ \
    OP(GET, GetUnit, Unit) /* GetPriv776 */ \
    OP(SET, SetUnit, Unit) /* SetPriv776 */ \
    OP(PAIR_GET, GetResolution, Resolution) /* GetPriv784Pair */ \
    OP(RESOLUTION_SETX, SetResolution, Resolution) /* SetPriv784Pair */ \
    OP(GET, GetOutputPaper, OutputPaper) /* GetPriv778 */ \
    OP(SET, SetOutputPaper, OutputPaper) /* SetPriv778 */ \
    OP(GET, GetImageHeight, ImageHeight) /* GetPriv796 */ \
    OP(SET, SetImageHeight, ImageHeight) /* SetPriv796 */ \
    OP(GET, GetImageWidth, ImageWidth) /* GetPriv792 */ \
    OP(SET, SetImageWidth, ImageWidth) /* SetPriv792 */ \
    OP(PAIR_GET, GetEffectiveResolution, EffectiveResolution) /* GetPriv800Pair */ \
    OP(PAIR_SET, SetEffectiveResolution, EffectiveResolution) /* SetPriv800Pair */ \
    OP(PAIR_GET, GetOutputPageSize, OutputPageSize) /* GetPriv808Pair */ \
    OP(PAIR_SET, SetOutputPageSize, OutputPageSize) /* SetPriv808Pair */ \
    OP(BLOCK_GET, GetOutputMargins, OutputMargins) /* GetPrivBlock816 */ \
    OP(BLOCK_SET, SetOutputMargins, OutputMargins) /* SetPrivBlock816 */ \
    OP(BLOCK_GET, GetBindingAdditions, BindingAdditions) /* GetPrivBlock832 */ \
    OP(BLOCK_SET, SetBindingAdditions, BindingAdditions) /* SetPrivBlock832 */ \
    OP(PAIR_GET, GetDocumentPageSize, DocumentPageSize) /* GetPriv848Pair */ \
    OP(PAIR_SET, SetDocumentPageSize, DocumentPageSize) /* SetPriv848Pair */ \
    OP(BLOCK_GET, GetDocumentMargins, DocumentMargins) /* GetPrivBlock856 */ \
    OP(BLOCK_SET, SetDocumentMargins, DocumentMargins) /* SetPrivBlock856 */ \
    OP(GET, GetMarginDifference, MarginDifference) /* GetPriv780 */ \
    OP(SET, SetMarginDifference, MarginDifference) /* SetPriv780 */ \
    OP(BLOCK_GET, GetWatermarkBlock, WatermarkCopy) /* GetPrivBlock904 */ \
    OP(BLOCK_SET, SetWatermarkBlock, WatermarkCopy) /* SetPrivBlock904 */ \
    OP(GET, GetPaperIndex, PaperIndex) /* GetPriv322 */ \
    OP(SET, SetPaperIndex, PaperIndex) /* SetPriv322 */ \
    OP(GET, GetSourceTableIndex, SourceTableIndex) /* GetPriv324 */ \
    OP(SET, SetSourceTableIndex, SourceTableIndex) /* SetPriv324 */ \
    OP(GET, GetItemChoice, ItemChoice) /* GetPriv320 */ \
    OP(SETX, SetItemChoice, ItemChoice) /* SetPriv320 */ \
    OP(BLOCK_GET, GetSettingsBlock, SettingsCopy) /* GetPrivBlock328 */ \
    OP(BLOCK_SET, SetSettingsBlock, SettingsCopy) /* SetPrivBlock328 */ \
    OP(GET, GetRollIndex, RollIndex) /* GetPriv762 */ \
    OP(SET, SetRollIndex, RollIndex) /* SetPriv762 */ \
    OP(PAIR_GET, GetFreeSize, FreeSize) /* GetPriv768Pair */ \
    OP(PAIR_SETX, SetFreeSize, FreeSize) /* SetPriv768Pair */ \
    OP(GET, GetFreeWidth, FreeWidth) /* GetPriv768 */ \
    OP(GET, GetFreeLength, FreeLength) /* GetPriv772 */ \
    OP(GET, GetDuplexFlags, DuplexFlags) /* GetPriv896 */ \
    OP(SETX, SetDuplexFlags, DuplexFlags) /* SetPriv896 */ \
    OP(GET, GetBindingEdgeWord, BindingEdgeWord) /* GetPriv900 */ \
    OP(SET, SetBindingEdgeWord, BindingEdgeWord) /* SetPriv900 */ \
    OP(GET, GetBindingMargin, BindingMargin) /* GetPriv902 */ \
    OP(SET, SetBindingMargin, BindingMargin) /* SetPriv902 */ \
    OP(GET, GetSessionFlags, SessionFlags) /* GetPriv944 */ \
    OP(SETX, SetSessionFlags, SessionFlags) /* SetPriv944 */ \
    OP(GET, GetQualityCode, QualityCode) /* GetPriv326 */ \
    OP(SETX, SetQualityCode, QualityCode) /* SetPriv326 */ \
    OP(GET, GetColorManagementFlags, ColorManagementFlags) /* GetPriv748 */ \
    OP(SET, SetColorManagementFlags, ColorManagementFlags) /* SetPriv748 */ \
    OP(GET, GetMarginChoice, MarginChoice) /* GetPriv476 */ \
    OP(SET, SetMarginChoice, MarginChoice) /* SetPriv476 */ \
    OP(GET, GetSourceWord, SourceWord) /* GetPriv478 */ \
    OP(SET, SetSourceWord, SourceWord) /* SetPriv478 */ \
    OP(GET, GetDuplexMedia, DuplexMedia) /* GetPriv760 */ \
    OP(SET, SetDuplexMedia, DuplexMedia) /* SetPriv760 */ \
    OP(GET, GetResourceLanguage, ResourceLanguage) /* GetPriv222 */ \
    OP(SET, SetResourceLanguage, ResourceLanguage) /* SetPriv222 */ \
    OP(GET, GetItemId, ItemId) /* GetPriv328 */ \
    OP(SET, SetItemId, ItemId) /* SetPriv328 */ \
    OP(GET, GetQualityLevel, QualityLevel) /* GetPriv330 */ \
    OP(GET, GetUnknown332, Unknown332) /* GetPriv332 */ \
    OP(GET, GetPrintModeId, PrintModeId) /* GetPriv334 */ \
    OP(SET, SetPrintModeId, PrintModeId) /* SetPriv334 */ \
    OP(GET, GetMediaId, MediaId) /* GetPriv336 */ \
    OP(SET, SetMediaId, MediaId) /* SetPriv336 */ \
    OP(GET, GetColorModeWord, ColorModeWord) /* GetPriv340 */ \
    OP(SET, SetColorModeWord, ColorModeWord) /* SetPriv340 */ \
    OP(GET, GetPrintModeOption, PrintModeOption) /* GetPriv342 */ \
    OP(SET, SetPrintModeOption, PrintModeOption) /* SetPriv342 */ \
    OP(GET, GetInkOptions, InkOptions) /* GetPriv428 */ \
    OP(SET, SetInkOptions, InkOptions) /* SetPriv428 */ \
    OP(GET, GetCompanionFlags, CompanionFlags) /* GetPriv432 */ \
    OP(SET, SetCompanionFlags, CompanionFlags) /* SetPriv432 */ \
    OP(GET, GetItemFlags, ItemFlags) /* GetPriv436 */ \
    OP(SET, SetItemFlags, ItemFlags) /* SetPriv436 */ \
    OP(GET, GetSettingsMode, SettingsMode) /* GetPriv452 */ \
    OP(SET, SetSettingsMode, SettingsMode) /* SetPriv452 */ \
    OP(GET, GetProfileIntent1Alt, ProfileIntent1) /* GetPriv736Alt */ \
    OP(SET, SetProfileIntent1Alt, ProfileIntent1) /* SetPriv736Alt */ \
    OP(TEXT_PTR, GetPrinterProfile1PtrAlt, PrinterProfile1) /* GetPrivPtr640Alt */ \
    OP(BLOCK_SET, SetPrinterProfile1Block, PrinterProfile1) /* SetPrivBlock640 */ \
    OP(GET, GetColorAdjustMethod, ColorAdjustMethod) /* GetPriv344 */ \
    OP(SET, SetColorAdjustMethod, ColorAdjustMethod) /* SetPriv344 */ \
    OP(GET, GetCorrectionMethod, CorrectionMethod) /* GetPriv346 */ \
    OP(SET, SetCorrectionMethod, CorrectionMethod) /* SetPriv346 */ \
    OP(GET, GetItemOption, ItemOption) /* GetPriv348 */ \
    OP(GET, GetGamma, Gamma) /* GetPriv350 */ \
    OP(SET, SetGamma, Gamma) /* SetPriv350 */ \
    OP(GET, GetOptionWord9, OptionWord9) /* GetPriv352 */ \
    OP(SET, SetOptionWord9, OptionWord9) /* SetPriv352 */ \
    OP(GET, GetOptionWord10, OptionWord10) /* GetPriv356 */ \
    OP(SET, SetOptionWord10, OptionWord10) /* SetPriv356 */ \
    OP(GET, GetImageCorrection, ImageCorrection) /* GetPriv360 */ \
    OP(SET, SetImageCorrection, ImageCorrection) /* SetPriv360 */ \
    OP(GET, GetSpecialMode, SpecialMode) /* GetPriv364 */ \
    OP(SET, SetSpecialMode, SpecialMode) /* SetPriv364 */ \
    OP(GET, GetSpecialWord, SpecialWord) /* GetPriv368 */ \
    OP(SET, SetSpecialWord, SpecialWord) /* SetPriv368 */ \
    OP(GET, GetExtraItemFlags, ExtraItemFlags) /* GetPriv370 */ \
    OP(SET, SetExtraItemFlags, ExtraItemFlags) /* SetPriv370 */ \
    OP(GET, GetColorAdjust0, ColorAdjust0) /* GetPriv372 */ \
    OP(SET, SetColorAdjust0, ColorAdjust0) /* SetPriv372 */ \
    OP(GET, GetColorAdjust1, ColorAdjust1) /* GetPriv374 */ \
    OP(SET, SetColorAdjust1, ColorAdjust1) /* SetPriv374 */ \
    OP(GET, GetColorAdjust2, ColorAdjust2) /* GetPriv376 */ \
    OP(SET, SetColorAdjust2, ColorAdjust2) /* SetPriv376 */ \
    OP(GET, GetColorAdjust3, ColorAdjust3) /* GetPriv378 */ \
    OP(SET, SetColorAdjust3, ColorAdjust3) /* SetPriv378 */ \
    OP(GET, GetColorAdjust4, ColorAdjust4) /* GetPriv380 */ \
    OP(SET, SetColorAdjust4, ColorAdjust4) /* SetPriv380 */ \
    OP(GET, GetColorAdjust5, ColorAdjust5) /* GetPriv382 */ \
    OP(SET, SetColorAdjust5, ColorAdjust5) /* SetPriv382 */ \
    OP(GET, GetMediaAdjustA, MediaAdjustA) /* GetPriv408 */ \
    OP(SET, SetMediaAdjustA, MediaAdjustA) /* SetPriv408 */ \
    OP(GET, GetColorAdjustExtra, ColorAdjustExtra) /* GetPriv384 */ \
    OP(SET, SetColorAdjustExtra, ColorAdjustExtra) /* SetPriv384 */ \
    OP(GET, GetColorAdjust6, ColorAdjust6) /* GetPriv390 */ \
    OP(SET, SetColorAdjust6, ColorAdjust6) /* SetPriv390 */ \
    OP(GET, GetColorAdjust7, ColorAdjust7) /* GetPriv392 */ \
    OP(SET, SetColorAdjust7, ColorAdjust7) /* SetPriv392 */ \
    OP(GET, GetColorAdjust8, ColorAdjust8) /* GetPriv394 */ \
    OP(SET, SetColorAdjust8, ColorAdjust8) /* SetPriv394 */ \
    OP(GET, GetColorAdjust9, ColorAdjust9) /* GetPriv386 */ \
    OP(SET, SetColorAdjust9, ColorAdjust9) /* SetPriv386 */ \
    OP(GET, GetColorAdjust10, ColorAdjust10) /* GetPriv388 */ \
    OP(SET, SetColorAdjust10, ColorAdjust10) /* SetPriv388 */ \
    OP(GET, GetColorAdjust11, ColorAdjust11) /* GetPriv396 */ \
    OP(SET, SetColorAdjust11, ColorAdjust11) /* SetPriv396 */ \
    OP(GET, GetMediaAdjustC, MediaAdjustC) /* GetPriv409 */ \
    OP(SET, SetMediaAdjustC, MediaAdjustC) /* SetPriv409 */ \
    OP(GET, GetUnknownOption410, UnknownOption410) /* GetPriv410 */ \
    OP(SET, SetUnknownOption410, UnknownOption410) /* SetPriv410 */ \
    OP(GET, GetMediaOptionForSource, MediaOptionForSource) /* GetPriv411 */ \
    OP(SET, SetMediaOptionForSource, MediaOptionForSource) /* SetPriv411 */ \
    OP(GET, GetMediaAdjustE, MediaAdjustE) /* GetPriv412 */ \
    OP(SET, SetMediaAdjustE, MediaAdjustE) /* SetPriv412 */ \
    OP(GET, GetMediaAdjustF, MediaAdjustF) /* GetPriv413 */ \
    OP(SET, SetMediaAdjustF, MediaAdjustF) /* SetPriv413 */ \
    OP(GET, GetMediaAdjustB, MediaAdjustB) /* GetPriv414 */ \
    OP(SET, SetMediaAdjustB, MediaAdjustB) /* SetPriv414 */ \
    OP(GET, GetMediaAdjustDone, MediaAdjustDone) /* GetPriv415 */ \
    OP(SET, SetMediaAdjustDone, MediaAdjustDone) /* SetPriv415 */ \
    OP(GET, GetMediaOptionForRender, MediaOptionForRender) /* GetPriv416 */ \
    OP(SET, SetMediaOptionForRender, MediaOptionForRender) /* SetPriv416 */ \
    OP(GET, GetMediaAdjustH, MediaAdjustH) /* GetPriv417 */ \
    OP(SET, SetMediaAdjustH, MediaAdjustH) /* SetPriv417 */ \
    OP(GET, GetRecordKeptOption, RecordKeptOption) /* GetPriv418 */ \
    OP(SET, SetRecordKeptOption, RecordKeptOption) /* SetPriv418 */ \
    OP(GET, GetWatermarkIndex, WatermarkIndex) /* GetPriv904 */ \
    OP(SET, SetWatermarkIndex, WatermarkIndex) /* SetPriv904 */ \
    OP(GET, GetWatermarkPosition, WatermarkPosition) /* GetPriv906 */ \
    OP(SET, SetWatermarkPosition, WatermarkPosition) /* SetPriv906 */ \
    OP(GET, GetWatermarkStyleWord, WatermarkStyleWord) /* GetPriv908 */ \
    OP(SET, SetWatermarkStyleWord, WatermarkStyleWord) /* SetPriv908 */ \
    OP(GET, GetWatermarkSize, WatermarkSize) /* GetPriv932 */ \
    OP(SET, SetWatermarkSize, WatermarkSize) /* SetPriv932 */ \
    OP(BLOCK_GET, GetWatermarkRect, WatermarkRect) /* GetPrivBlock912 */ \
    OP(BLOCK_SET, SetWatermarkRect, WatermarkRect) /* SetPrivBlock912 */ \
    OP(WHOLE_PTR, GetWholeDevMode, Whole) \
    OP(BLOCK_SET, SetWholeDevMode, Whole) \
    OP(PUBLIC_PTR, GetDevMode, Public) \
    OP(BLOCK_SET, SetPublicDevMode, Public) \
    OP(GET, GetOptionFlags, OptionFlags) /* GetPriv456 */ \
    OP(SET, SetOptionFlags, OptionFlags) /* SetPriv456 */ \
    OP(GET, GetJobOptions, JobOptions) /* GetPriv460 */ \
    OP(SET, SetJobOptions, JobOptions) /* SetPriv460 */ \
    OP(GET, GetCommWord, CommWord) /* GetPriv292 */ \
    OP(SET, SetCommWord, CommWord) /* SetPriv292 */ \
    OP(GET, GetOptionWord, OptionWord) /* GetPriv468 */ \
    OP(SET, SetOptionWord, OptionWord) /* SetPriv468 */ \
    OP(GET, GetSourceOptions, SourceOptions) /* GetPriv472 */ \
    OP(SET, SetSourceOptions, SourceOptions) /* SetPriv472 */ \
    OP(OUT_GET, GetWatermarkColor, WatermarkColor) /* GetPriv928 */ \
    OP(SET, SetWatermarkColor, WatermarkColor) /* SetPriv928 */ \
    OP(GET, GetWatermarkDensity, WatermarkDensity) /* GetPriv934 */ \
    OP(SET, SetWatermarkDensity, WatermarkDensity) /* SetPriv934 */ \
    OP(GET, GetWatermarkAspect, WatermarkAspect) /* GetPriv936 */ \
    OP(SET, SetWatermarkAspect, WatermarkAspect) /* SetPriv936 */ \
    OP(MEMORY, AllocDevMode, Whole) \
    OP(MEMORY, FreeDevMode, Whole) \
    OP(FLAGS_SET, ChangeOptionFlags, OptionFlags) /* SetPrivFlags456 */ \
    OP(FLAGS_TEST, TestOptionFlags, OptionFlags) /* TestPrivFlags456 */ \
    OP(FLAGS_SETX, ChangeJobOptions, JobOptions) /* SetPrivFlags460 */ \
    OP(FLAGS_TESTX, TestJobOptions, JobOptions) /* TestPrivFlags460 */ \
    OP(FLAGS_SET, ChangeOptionWord, OptionWord) /* SetPrivFlags468 */ \
    OP(FLAGS_TEST, TestOptionWord, OptionWord) /* TestPrivFlags468 */ \
    OP(FLAGS_SET, ChangeSourceOptions, SourceOptions) /* SetPrivFlags472 */ \
    OP(FLAGS_TEST, TestSourceOptions, SourceOptions) /* TestPrivFlags472 */ \
    OP(FLAGS_SET, ChangeInkOptions, InkOptions) /* SetPrivFlags428 */ \
    OP(FLAGS_TEST, TestInkOptions, InkOptions) /* TestPrivFlags428 */ \
    OP(FLAGS_SET, ChangeCompanionFlags, CompanionFlags) /* SetPrivFlags432 */ \
    OP(FLAGS_TEST, TestCompanionFlags, CompanionFlags) /* TestPrivFlags432 */ \
    OP(FLAGS_SET, ChangeItemFlags, ItemFlags) /* SetPrivFlags436 */ \
    OP(FLAGS_TEST, TestItemFlags, ItemFlags) /* TestPrivFlags436 */ \
    OP(FLAGS_SET, ChangeSpecialWord, SpecialWord) /* SetPrivFlags368 */ \
    OP(FLAGS_TEST, TestSpecialWord, SpecialWord) /* TestPrivFlags368 */ \
    OP(FLAGS_SET, ChangeExtraItemFlags, ExtraItemFlags) /* SetPrivFlags370 */ \
    OP(FLAGS_TEST, TestExtraItemFlags, ExtraItemFlags) /* TestPrivFlags370 */ \
    OP(FLAGS_SET, ChangeSourceState, SourceState) /* SetPrivFlags288 */ \
    OP(FLAGS_TEST, TestSourceState, SourceState) /* TestPrivFlags288 */ \
    OP(FLAGS_SET, ChangeCommWord, CommWord) /* SetPrivFlags292 */ \
    OP(FLAGS_TEST, TestCommWord, CommWord) /* TestPrivFlags292 */ \
    OP(FLAGS_SET, ChangeDuplexFlags, DuplexFlags) /* SetPrivFlags896 */ \
    OP(FLAGS_TEST, TestDuplexFlags, DuplexFlags) /* TestPrivFlags896 */ \
    OP(FLAGS_SET, ChangeColorManagementFlags, ColorManagementFlags) /* SetPrivFlags748 */ \
    OP(FLAGS_TEST, TestColorManagementFlags, ColorManagementFlags) /* TestPrivFlags748 */ \
    OP(TEXT_GET, GetDeviceName, DeviceName) \
    OP(BLOCK_EQUAL, IsSettingsBlockEqual, SettingsCopy) /* IsPrivBlock328Equal */ \
    OP(BLOCK_EQUAL, IsWatermarkBlockEqual, WatermarkCopy) /* IsPrivBlock904Equal */ \
    OP(FLAGS_SET, ChangePrintOptions, PrintOptions) /* SetPrivFlags884 */ \
    OP(FLAGS_TEST, TestPrintOptions, PrintOptions) /* TestPrivFlags884 */ \
    OP(GET, GetLogPixels, LogPixels) \
    OP(SET, SetLogPixels, LogPixels) \
    OP(GET, GetBitsPerPel, BitsPerPel) \
    OP(SET, SetBitsPerPel, BitsPerPel) \
    OP(GET, GetPelsWidth, PelsWidth) \
    OP(SET, SetPelsWidth, PelsWidth) \
    OP(GET, GetPelsHeight, PelsHeight) \
    OP(SET, SetPelsHeight, PelsHeight) \
    OP(GET, GetNup, Nup) \
    OP(SET, SetNup, Nup) \
    OP(GET, GetDisplayFrequency, DisplayFrequency) \
    OP(SET, SetDisplayFrequency, DisplayFrequency) \
    OP(TEXT_PTR, GetFormNamePtr, FormName) \
    OP(TEXT_SET, SetFormName, FormName) \
    OP(TEXT_GET, GetFormName, FormName) \
    OP(TEXT_SET, PutDeviceName, DeviceName) \
    OP(TEXT_SET, SetDeviceName, DeviceName) \
    OP(FLAGS_SET, ChangeWatermarkStyleWord, WatermarkStyleWord) /* SetPrivFlags908 */ \
    OP(FLAGS_SET1, ChangePosterFlags, PosterFlags) /* SetPrivFlags880 */ \
    OP(FLAGS_TEST, TestLayoutFlags, LayoutFlags) /* TestPrivFlags888 */ \
    OP(FLAGS_SET1, ChangeLayoutFlags, LayoutFlags) /* SetPrivFlags888 */ \
    OP(SETX, SetFreeWidth, FreeWidth) /* SetPriv768 */ \
    OP(SETX, SetFreeLength, FreeLength) /* SetPriv772 */ \
    OP(FLAGS_TEST, TestSessionFlags, SessionFlags) /* TestPrivFlags944 */ \
    OP(FLAGS_SET1, ChangeSessionFlags, SessionFlags) /* SetPrivFlags944 */ \
    OP(GET, GetOutputPageWidth, OutputPageWidth) /* GetPriv808 */ \
    OP(GET, GetOutputPageHeight, OutputPageHeight) /* GetPriv812 */ \
    OP(SET, SetOutputPageWidth, OutputPageWidth) /* SetPriv808 */ \
    OP(SET, SetOutputPageHeight, OutputPageHeight) /* SetPriv812 */ \
    OP(GET, GetDocumentPageWidth, DocumentPageWidth) /* GetPriv848 */ \
    OP(GET, GetDocumentPageHeight, DocumentPageHeight) /* GetPriv852 */ \
    OP(SET, SetDocumentPageWidth, DocumentPageWidth) /* SetPriv848 */ \
    OP(SET, SetDocumentPageHeight, DocumentPageHeight) /* SetPriv852 */ \
    OP(FLAGS_TEST, TestPosterFlags, PosterFlags) /* TestPrivFlags880 */ \
    OP(FLAGS_TEST, TestWatermarkStyleWord, WatermarkStyleWord) /* TestPrivFlags908 */ \
    OP(BLOCK_GET_SIZED, GetPrinterModelKey, PrinterModelKey) /* GetPrivBlock304 */ \
    OP(BLOCK_SET_SIZED, SetPrinterModelKey, PrinterModelKey) /* SetPrivBlock304 */ \
    OP(GET, GetSourceMask, SourceMask) /* GetPriv424 */ \
    OP(SET, SetSourceMask, SourceMask) /* SetPriv424 */ \
    OP(FLAGS_TEST, TestSourceMask, SourceMask) /* TestPrivFlags424 */ \
    OP(TEXT_PTR, GetSourceProfile1Ptr, SourceProfile1) /* GetPrivPtr544 */ \
    OP(TEXT_SET, SetSourceProfile1, SourceProfile1) /* SetPrivString544 */ \
    OP(TEXT_PTR, GetSourceProfile2Ptr, SourceProfile2) /* GetPrivPtr576 */ \
    OP(TEXT_SET, SetSourceProfile2, SourceProfile2) /* SetPrivString576 */ \
    OP(TEXT_PTR, GetSourceProfile3Ptr, SourceProfile3) /* GetPrivPtr608 */ \
    OP(TEXT_SET, SetSourceProfile3, SourceProfile3) /* SetPrivString608 */ \
    OP(TEXT_PTR, GetPrinterProfile1Ptr, PrinterProfile1) /* GetPrivPtr640 */ \
    OP(TEXT_SET, SetPrinterProfile1, PrinterProfile1) /* SetPrivString640 */ \
    OP(TEXT_PTR, GetPrinterProfile2Ptr, PrinterProfile2) /* GetPrivPtr672 */ \
    OP(TEXT_SET, SetPrinterProfile2, PrinterProfile2) /* SetPrivString672 */ \
    OP(TEXT_PTR, GetPrinterProfile3Ptr, PrinterProfile3) /* GetPrivPtr704 */ \
    OP(TEXT_SET, SetPrinterProfile3, PrinterProfile3) /* SetPrivString704 */ \
    OP(GET, GetProfileIntent1, ProfileIntent1) /* GetPriv736 */ \
    OP(SET, SetProfileIntent1, ProfileIntent1) /* SetPriv736 */ \
    OP(GET, GetProfileIntent2, ProfileIntent2) /* GetPriv740 */ \
    OP(SET, SetProfileIntent2, ProfileIntent2) /* SetPriv740 */ \
    OP(GET, GetProfileIntent3, ProfileIntent3) /* GetPriv744 */ \
    OP(SET, SetProfileIntent3, ProfileIntent3) /* SetPriv744 */ \
    OP(GET, GetJobStatus, JobStatus) /* GetPriv464 */ \
    OP(SET, SetJobStatus, JobStatus) /* SetPriv464 */ \
    OP(FLAGS_SET, ChangeJobStatus, JobStatus) /* SetPrivFlags464 */ \
    OP(FLAGS_TEST, TestJobStatus, JobStatus) /* TestPrivFlags464 */ \
    OP(BLOCK_GET, GetColorManagementBlock, ColorManagementCopy) /* GetPrivBlock480 */ \
    OP(BLOCK_SET, SetColorManagementBlock, ColorManagementCopy) /* SetPrivBlock480 */ \
    OP(GET, GetColorManagementMode, ColorManagementMode) /* GetPriv752 */ \
    OP(SET, SetColorManagementMode, ColorManagementMode) /* SetPriv752 */
// clang-format on

#define QZ_DEVMODE_FIELD(f) devmode_fields::f
#define QZ_DEVMODE_VALUE(f) DevModeValue<QZ_DEVMODE_FIELD(f)>

// Signature of each kind.
#define QZ_DEVMODE_SIG_GET(name, f) QZ_DEVMODE_VALUE(f) name() const
#define QZ_DEVMODE_SIG_SET(name, f) void name(QZ_DEVMODE_VALUE(f) value)
#define QZ_DEVMODE_SIG_SETX QZ_DEVMODE_SIG_SET
#define QZ_DEVMODE_SIG_FLAGS_SET(name, f) void name(DevModeBits<QZ_DEVMODE_FIELD(f)> bits, int on)
#define QZ_DEVMODE_SIG_FLAGS_SET1 QZ_DEVMODE_SIG_FLAGS_SET
#define QZ_DEVMODE_SIG_FLAGS_SETX QZ_DEVMODE_SIG_FLAGS_SET
#define QZ_DEVMODE_SIG_FLAGS_TEST(name, f) int name(DevModeBits<QZ_DEVMODE_FIELD(f)> bits) const
#define QZ_DEVMODE_SIG_FLAGS_TESTX QZ_DEVMODE_SIG_FLAGS_TEST
#define QZ_DEVMODE_SIG_TEXT_PTR(name, f) WCHAR* name() const
#define QZ_DEVMODE_SIG_TEXT_SET(name, f) void name(const WCHAR* text)
#define QZ_DEVMODE_SIG_TEXT_GET(name, f) void name(WCHAR* buffer, size_t count) const
#define QZ_DEVMODE_SIG_BLOCK_GET(name, f) void name(void* buffer) const
#define QZ_DEVMODE_SIG_BLOCK_SET(name, f) void name(const void* buffer)
#define QZ_DEVMODE_SIG_BLOCK_EQUAL(name, f) int name(const void* buffer) const
#define QZ_DEVMODE_SIG_BLOCK_GET_SIZED(name, f) int name(void* buffer, int size) const
#define QZ_DEVMODE_SIG_BLOCK_SET_SIZED(name, f) int name(const void* buffer, int size)
#define QZ_DEVMODE_SIG_PAIR_GET(name, f) void name(int* pair) const
#define QZ_DEVMODE_SIG_PAIR_SET(name, f) void name(const int* pair)
#define QZ_DEVMODE_SIG_PAIR_SETX QZ_DEVMODE_SIG_PAIR_SET
#define QZ_DEVMODE_SIG_RESOLUTION_SETX(name, f) void name(int horizontal, int vertical)
#define QZ_DEVMODE_SIG_OUT_GET(name, f) DWORD* name(DWORD* out) const
#define QZ_DEVMODE_SIG_PUBLIC_PTR(name, f) DEVMODEW* name() const
#define QZ_DEVMODE_SIG_WHOLE_PTR(name, f) DriverDevMode* name() const
#define QZ_DEVMODE_SIG_MEMORY(name, f) int name()

class CDevMode {
public:
    // Both record pointers on the caller's record, or null when the owner
    // allocates one with AllocDevMode.
    explicit CDevMode(DEVMODEW* record = nullptr);
    // Frees neither the record nor a saved copy: who owns them frees them.
    ~CDevMode() = default;
    CDevMode(const CDevMode&) = delete;
    CDevMode& operator=(const CDevMode&) = delete;

#define QZ_DEVMODE_DECLARE(kind, name, f) virtual QZ_DEVMODE_SIG_##kind(name, f);
    QZ_DEVMODE_OPERATIONS(QZ_DEVMODE_DECLARE)
#undef QZ_DEVMODE_DECLARE

    // Saves the current record and puts a copy of the given 1016 bytes in
    // its place, keeping the current model name. One level only.
    int PushDevMode(const void* record);
    // Hands the current record to out (when given) and restores the saved one.
    int PopDevMode(void* out);

protected:
    DEVMODEW* m_pDevMode;
    DriverDevMode* m_pWholeDevMode;
    DriverDevMode* m_pSavedDevMode;

private:
    template <class F>
    BYTE* At() const;
    template <class F>
    DevModeValue<F> Read() const;
    template <class F>
    void Write(DevModeValue<F> value);
    template <class F>
    void ChangeBits(DWORD bits, bool set);
    template <class F>
    int AnyBit(DWORD bits) const;
    template <class F>
    WCHAR* Text() const;
};

// Value written to byte 964 while print preview is on: the proof that this
// driver switched it on, not a stray bit 0x80 at byte 460.
constexpr DWORD kPreviewMarker = 0x5056574Du;

// Colour-adjustment values by number 0 to 11; any other number reads 0 and
// writes nothing.
int ReadColorAdjustment(const CDevMode& record, int number);
void WriteColorAdjustment(CDevMode& record, int number, int value);

// A record that this driver made for the printer whose driver is driverName.
bool IsDriverOwnDevMode(const DEVMODEW* record, const wchar_t* driverName);
// Two of the driver's records of the same kind: same header, model name and
// private version words.
bool IsSameDevModeKind(const DEVMODEW* first, const DEVMODEW* second);
