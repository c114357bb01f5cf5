// One entry per DEVMODE field that code reads or writes: the accessors of
// CDevMode are generated from these entries, so an offset lives here alone.
// X(name, byte offset, stored type, member of DriverDevMode, meaning); the
// name is the meaning's, and a field whose purpose nothing here states says
// "unknown" once, with its offset. The operation lists (DevMode.h) keep each
// accessor's old offset name as its comment.
#pragma once
#include <cstddef>
#include <type_traits>
#include <utility>

#include "DevModeFlags.h"
#include "DevModeLayout.h"

// clang-format off
#define QZ_DEVMODE_FIELDS(X) \
    X(DeviceName, 0, WCHAR[32], pub.dmDeviceName, "printer name, 31 characters") \
    X(SpecVersion, 64, WORD, pub.dmSpecVersion, "DEVMODE version, 0x401") \
    X(DriverVersion, 66, WORD, pub.dmDriverVersion, "driver version, 0x520") \
    X(Size, 68, WORD, pub.dmSize, "public size, 220") \
    X(DriverExtra, 70, WORD, pub.dmDriverExtra, "private size, 796") \
    X(Fields, 72, DWORD, pub.dmFields, "which public fields are set") \
    X(Orientation, 76, short, pub.dmOrientation, "1 portrait, 2 landscape") \
    X(PaperSize, 78, short, pub.dmPaperSize, "paper id (user papers from 768)") \
    X(PaperLength, 80, short, pub.dmPaperLength, "paper length, 0.1 mm") \
    X(PaperWidth, 82, short, pub.dmPaperWidth, "paper width, 0.1 mm") \
    X(Scale, 84, short, pub.dmScale, "public scale") \
    X(Copies, 86, short, pub.dmCopies, "copies, 1 to 9999") \
    X(DefaultSource, 88, short, pub.dmDefaultSource, "paper-source id") \
    X(PrintQuality, 90, short, pub.dmPrintQuality, "horizontal resolution, dpi") \
    X(Color, 92, short, pub.dmColor, "1 monochrome, 2 colour") \
    X(Duplex, 94, short, pub.dmDuplex, "1 simplex, 2 and 3 duplex") \
    X(YResolution, 96, short, pub.dmYResolution, "vertical resolution, dpi") \
    X(TTOption, 98, short, pub.dmTTOption, "TrueType option") \
    X(Collate, 100, short, pub.dmCollate, "0 or 1") \
    X(FormName, 102, WCHAR[32], pub.dmFormName, "form name") \
    X(LogPixels, 166, WORD, pub.dmLogPixels, "kept for the platform") \
    X(BitsPerPel, 168, DWORD, pub.dmBitsPerPel, "kept for the platform") \
    X(PelsWidth, 172, DWORD, pub.dmPelsWidth, "kept for the platform") \
    X(PelsHeight, 176, DWORD, pub.dmPelsHeight, "kept for the platform") \
    X(Nup, 180, DWORD, pub.dmNup, "kept for the platform") \
    X(DisplayFrequency, 184, DWORD, pub.dmDisplayFrequency, "kept for the platform") \
    X(ICMMethod, 188, DWORD, pub.dmICMMethod, "colour-management method") \
    X(ICMIntent, 192, DWORD, pub.dmICMIntent, "rendering intent") \
    X(MediaType, 196, DWORD, pub.dmMediaType, "media id") \
    X(DitherType, 200, DWORD, pub.dmDitherType, "dither type") \
    X(PrivateVersion, 220, uint16_t, priv.version, "private-part version, 0x1000") \
    X(ResourceLanguage, 222, uint16_t, priv.uiLanguage, "language of the UI resource module") \
    X(ModelName, 224, WCHAR[32], priv.modelName, "model name (the printer's driver name)") \
    X(SourceState, 288, DWORD, priv.sourceStateFlags, "source-state flags") \
    X(CommWord, 292, DWORD, priv.commWord, "communication word") \
    X(PrinterModelKey, 304, BYTE[16], priv.modelKey, "model key of the printer's model variant") \
    X(ItemChoice, 320, uint16_t, priv.itemChoice, "how an item is chosen: 0 print-mode search, 1 level, 2 second list") \
    X(PaperIndex, 322, int16_t, priv.paperIndex, "paper-list index: built-in papers, then user papers") \
    X(SourceTableIndex, 324, int16_t, priv.sourceIndex, "paper-source index") \
    X(QualityCode, 326, uint16_t, priv.qualityCode, "quality-position code; custom item code while its low bits are 15") \
    X(SettingsCopy, 328, SettingsBlock, priv.settings, "settings block: a copy of one item of the model") \
    X(ItemId, 328, int16_t, priv.settings.itemId, "item id") \
    X(QualityLevel, 330, int16_t, priv.settings.qualityLevel, "quality level of the item") \
    X(Unknown332, 332, int16_t, priv.settings.unknown332, "unknown: an item field read by the quality page") \
    X(PrintModeId, 334, int16_t, priv.settings.printModeId, "print-mode id") \
    X(MediaId, 336, int32_t, priv.settings.mediaId, "media id") \
    X(ColorModeWord, 340, int16_t, priv.settings.colorMode, "colour mode: 0 mono, 1 colour, 2 second kind") \
    X(PrintModeOption, 342, uint16_t, priv.settings.printModeOption, "option word of item 8, 0 to 3") \
    X(ColorAdjustMethod, 344, uint16_t, priv.settings.colorAdjustMethod, "colour-adjust method") \
    X(CorrectionMethod, 346, uint16_t, priv.settings.correctionMethod, "correction method (item 12)") \
    X(ItemOption, 348, uint16_t, priv.settings.itemOption, "item option word; the validation reads its low 15 bits") \
    X(Gamma, 350, uint16_t, priv.settings.gamma, "gamma times 100") \
    X(OptionWord9, 352, int32_t, priv.settings.optionWord9, "option word of item 9") \
    X(OptionWord10, 356, int32_t, priv.settings.optionWord10, "option word of item 10") \
    X(ImageCorrection, 360, int32_t, priv.settings.imageCorrection, "option word of the image-correction settings") \
    X(SpecialMode, 364, int32_t, priv.settings.specialMode, "option word of item 11 (special mode)") \
    X(SpecialWord, 368, uint16_t, priv.settings.specialWord, "item flag word") \
    X(ExtraItemFlags, 370, uint16_t, priv.settings.extraItemFlags, "item flag word") \
    X(ColorAdjust0, 372, int16_t, priv.settings.colorAdjust0to5[0], "colour-adjustment value 0") \
    X(ColorAdjust1, 374, int16_t, priv.settings.colorAdjust0to5[1], "colour-adjustment value 1") \
    X(ColorAdjust2, 376, int16_t, priv.settings.colorAdjust0to5[2], "colour-adjustment value 2") \
    X(ColorAdjust3, 378, int16_t, priv.settings.colorAdjust0to5[3], "colour-adjustment value 3") \
    X(ColorAdjust4, 380, int16_t, priv.settings.colorAdjust0to5[4], "colour-adjustment value 4") \
    X(ColorAdjust5, 382, int16_t, priv.settings.colorAdjust0to5[5], "colour-adjustment value 5") \
    X(ColorAdjustExtra, 384, int16_t, priv.settings.colorAdjustExtra, "colour-adjustment word outside the numbered set") \
    X(ColorAdjust9, 386, int16_t, priv.settings.colorAdjust9, "colour-adjustment value 9") \
    X(ColorAdjust10, 388, int16_t, priv.settings.colorAdjust10, "colour-adjustment value 10") \
    X(ColorAdjust6, 390, int16_t, priv.settings.colorAdjust6to8[0], "colour-adjustment value 6") \
    X(ColorAdjust7, 392, int16_t, priv.settings.colorAdjust6to8[1], "colour-adjustment value 7") \
    X(ColorAdjust8, 394, int16_t, priv.settings.colorAdjust6to8[2], "colour-adjustment value 8") \
    X(ColorAdjust11, 396, int16_t, priv.settings.colorAdjust11, "colour-adjustment value 11, on or off") \
    X(MediaAdjustA, 408, int8_t, priv.settings.mediaAdjustA, "media adjustment value A; kept across records by the model's flag 1") \
    X(MediaAdjustC, 409, int8_t, priv.settings.mediaAdjustC, "media adjustment value C") \
    X(UnknownOption410, 410, uint8_t, priv.settings.options410to418[0], "option byte no dialog shows, for the rendering module") \
    X(MediaOptionForSource, 411, uint8_t, priv.settings.options410to418[1], "media adjustment value D, from the media for the source") \
    X(MediaAdjustE, 412, uint8_t, priv.settings.options410to418[2], "media adjustment value E, a step") \
    X(MediaAdjustF, 413, uint8_t, priv.settings.options410to418[3], "media adjustment value F") \
    X(MediaAdjustB, 414, uint8_t, priv.settings.options410to418[4], "media adjustment value B") \
    X(MediaAdjustDone, 415, uint8_t, priv.settings.options410to418[5], "bit 1: the media values were set; without it the rendering module takes no value D") \
    X(MediaOptionForRender, 416, uint8_t, priv.settings.options410to418[6], "media adjustment value G, from the media, for the rendering module") \
    X(MediaAdjustH, 417, uint8_t, priv.settings.options410to418[7], "media adjustment value H") \
    X(RecordKeptOption, 418, uint8_t, priv.settings.options410to418[8], "option byte for the rendering module; kept across records by the model's flag 0x200") \
    X(SourceMask, 424, DWORD, priv.settings.sourceMask, "source mask of the item, two bits per source") \
    X(InkOptions, 428, DWORD, priv.settings.inkOptions, "ink-option flags") \
    X(CompanionFlags, 432, DWORD, priv.settings.companionFlags, "companion flags; bits 1 and 2 mirror the ink options") \
    X(ItemFlags, 436, DWORD, priv.settings.itemFlags, "item flags (bit 0x20: the second output module)") \
    X(SettingsMode, 452, int16_t, priv.settings.settingsMode, "settings mode 0 to 5") \
    X(OptionFlags, 456, DWORD, priv.optionFlags, "option flags") \
    X(JobOptions, 460, DWORD, priv.jobOptions, "job-option flags") \
    X(JobStatus, 464, DWORD, priv.jobStatus, "job-status word of the pre-print status") \
    X(OptionWord, 468, DWORD, priv.optionWord, "option word derived from the paper source") \
    X(SourceOptions, 472, DWORD, priv.sourceOptions, "source option word") \
    X(MarginChoice, 476, uint16_t, priv.marginChoice, "margin choice 0 to 4") \
    X(SourceWord, 478, uint16_t, priv.sourceWord, "source word: 1 marks the roll source") \
    X(ColorManagementCopy, 480, ColorManagementBlock, priv.colorManagement, "colour-management block") \
    X(SourceProfile1, 544, WCHAR[16], priv.colorManagement.sourceProfile[0], "source profile of pair 1") \
    X(SourceProfile2, 576, WCHAR[16], priv.colorManagement.sourceProfile[1], "source profile of pair 2") \
    X(SourceProfile3, 608, WCHAR[16], priv.colorManagement.sourceProfile[2], "source profile of pair 3") \
    X(PrinterProfile1, 640, WCHAR[16], priv.colorManagement.printerProfile[0], "printer profile of pair 1") \
    X(PrinterProfile2, 672, WCHAR[16], priv.colorManagement.printerProfile[1], "printer profile of pair 2") \
    X(PrinterProfile3, 704, WCHAR[16], priv.colorManagement.printerProfile[2], "printer profile of pair 3") \
    X(ProfileIntent1, 736, int32_t, priv.colorManagement.intent[0], "rendering intent of pair 1") \
    X(ProfileIntent2, 740, int32_t, priv.colorManagement.intent[1], "rendering intent of pair 2") \
    X(ProfileIntent3, 744, int32_t, priv.colorManagement.intent[2], "rendering intent of pair 3") \
    X(ColorManagementFlags, 748, DWORD, priv.colorManagement.flags, "colour-management flags") \
    X(ColorManagementMode, 752, int32_t, priv.colorManagement.mode, "colour-management mode 0 to 3") \
    X(DuplexMedia, 760, uint16_t, priv.duplexMedia, "duplex-media word") \
    X(RollIndex, 762, int16_t, priv.rollIndex, "roll index") \
    X(FreeSize, 768, IntPair, priv.freeSize, "free paper size in the unit of byte 776") \
    X(FreeWidth, 768, int32_t, priv.freeSize.x, "free paper width") \
    X(FreeLength, 772, int32_t, priv.freeSize.y, "free paper length") \
    X(Unit, 776, uint16_t, priv.unit, "unit: 1 0.1 mm, 2 0.01 inch") \
    X(OutputPaper, 778, uint16_t, priv.outputPaper, "output paper id") \
    X(MarginDifference, 780, int32_t, priv.marginDifference, "right minus left margin before equalising, dots") \
    X(Resolution, 784, IntPair, priv.resolution, "print-mode resolution, dpi") \
    X(ResolutionX, 784, int32_t, priv.resolution.x, "horizontal print-mode resolution") \
    X(ResolutionY, 788, int32_t, priv.resolution.y, "vertical print-mode resolution") \
    X(ImageWidth, 792, int32_t, priv.imageWidth, "rendered image width, dots") \
    X(ImageHeight, 796, int32_t, priv.imageHeight, "rendered image height, dots") \
    X(EffectiveResolution, 800, IntPair, priv.effectiveResolution, "effective resolution of the document page") \
    X(OutputPageSize, 808, IntPair, priv.outputPage, "output page size, dots") \
    X(OutputPageWidth, 808, int32_t, priv.outputPage.x, "output page width") \
    X(OutputPageHeight, 812, int32_t, priv.outputPage.y, "output page height") \
    X(OutputMargins, 816, IntRect, priv.outputMargins, "output page margins, dots") \
    X(BindingAdditions, 832, IntRect, priv.bindingAdditions, "binding-margin additions, dots") \
    X(DocumentPageSize, 848, IntPair, priv.documentPage, "document page size, dots") \
    X(DocumentPageWidth, 848, int32_t, priv.documentPage.x, "document page width") \
    X(DocumentPageHeight, 852, int32_t, priv.documentPage.y, "document page height") \
    X(DocumentMargins, 856, IntRect, priv.documentMargins, "document page margins, dots") \
    X(MultiPageWord, 872, int16_t, priv.multiPage, "pages per sheet, or poster size when negative") \
    X(PageOrderWord, 874, uint16_t, priv.pageOrder, "page order 0 to 3") \
    X(MultiPageAux, 876, int32_t, priv.multiPageAux, "multi-page auxiliary word") \
    X(PosterFlags, 880, DWORD, priv.posterOptions, "poster options") \
    X(PrintOptions, 884, DWORD, priv.printOptions, "print options") \
    X(LayoutFlags, 888, DWORD, priv.layoutFlags, "page-layout flags") \
    X(ScalePercent, 892, uint16_t, priv.scale, "scale in percent") \
    X(DuplexFlags, 896, DWORD, priv.duplexFlags, "duplex flags") \
    X(BindingEdgeWord, 900, uint16_t, priv.bindingEdge, "binding edge: 0 left, 1 right, 2 top") \
    X(BindingMargin, 902, uint16_t, priv.bindingMargin, "binding margin") \
    X(WatermarkCopy, 904, WatermarkBlock, priv.watermark, "watermark block") \
    X(WatermarkIndex, 904, int16_t, priv.watermark.index, "watermark index") \
    X(WatermarkPosition, 906, int16_t, priv.watermark.position, "watermark position 1 to 9") \
    X(WatermarkStyleWord, 908, DWORD, priv.watermark.style, "watermark style") \
    X(WatermarkRect, 912, IntRect, priv.watermark.rect, "watermark rectangle") \
    X(WatermarkColor, 928, DWORD, priv.watermark.color, "watermark colour") \
    X(WatermarkSize, 932, int16_t, priv.watermark.size, "watermark size in percent") \
    X(WatermarkDensity, 934, int16_t, priv.watermark.density, "watermark density") \
    X(WatermarkAspect, 936, int16_t, priv.watermark.aspect, "watermark picture aspect") \
    X(SessionFlags, 944, DWORD, priv.sessionFlags, "session flags") \
    X(StartMarker, 952, DWORD, priv.startMarker, "start marker of the application interfaces") \
    X(AppliedUserSettingId, 956, DWORD, priv.userSettingId, "id of the user setting last applied") \
    X(PreviewMarker, 964, DWORD, priv.previewMarker, "preview marker") \
    X(EndVersion, 1014, uint16_t, priv.endVersion, "private-part end version, 0x1000")
// clang-format on

// A field: where it starts and how it is stored. Nothing may reach past the
// end of the record.
template <size_t Offset, class T>
struct DevModeField {
    using Type = T;
    // The offset counts from the first byte of the whole 1016-byte record, public part included,
    // not from the private part. ItemId is at 328 because the settings block starts 108 bytes into
    // the private part, and 220 + 108 = 328. Code that holds only a pointer to the private part
    // has to take 220 off first. The layout is packed to one byte, so an offset on its own
    // promises no alignment for the stored type.
    static constexpr size_t offset = Offset;
    // Bytes the field takes in the record, which is neither the width of the value a getter gives
    // nor a character count. UnknownOption410 has size 1 although its value widens to int, and
    // DeviceName, a WCHAR[32], has size 64, so that it ends just where SpecVersion starts. Entries
    // may cover the same bytes: SettingsCopy has size 128 and spans 328 to 455, so writing it also
    // replaces ItemId, Gamma and the other fields in that range.
    static constexpr size_t size = sizeof(T);
    // The end may equal the record size but not pass it: EndVersion gives 1014 + 2 = 1016 and is
    // accepted, while a DWORD at 1014 would give 1018 and stop the build. An alias that names
    // DevModeField does not instantiate it, so this assert fires only once a member of the field
    // is used. Table entries are also compared with the layout further down; Whole and Public are
    // not in the table and have only this bound.
    static_assert(Offset + sizeof(T) <= kDevModeSize, "field reaches past the record");
};

// What a getter returns and a setter takes: 8- and 16-bit fields widen to
// int (sign- or zero-extended by their stored type), flag words stay DWORD.
template <class T>
using DevModeWide = std::conditional_t<std::is_same_v<T, DWORD>, DWORD, int>;

namespace devmode_fields {
// Turns one table entry into an alias, so Gamma becomes DevModeField<350, uint16_t>. The stored
// type is passed as a template argument, which is why array types are written whole, as in
// WCHAR[32]. It must not contain a comma outside parentheses, because the preprocessor would split
// it into two arguments. The meaning has to be a string literal: sizeof then counts its characters
// and the terminator, so an empty text gives 1 and fails, while "0 or 1" gives 7 and passes.
#define QZ_DEVMODE_FIELD_TYPE(name, offset, type, member, meaning) \
    using name = DevModeField<offset, type>;                         \
    static_assert(sizeof(meaning) > 1, #name ": every field says what it holds");
// Expanded inside the namespace, so short names such as Size, Color or Unit stay out of the global
// scope. Two entries that share a name but differ in offset or type do not compile, and neither
// does an entry called Whole or Public, since both are declared below. A field named like a global
// type would hide that type from the entries after it; the block entries have names of their own,
// such as SettingsCopy for a SettingsBlock.
QZ_DEVMODE_FIELDS(QZ_DEVMODE_FIELD_TYPE)
#undef QZ_DEVMODE_FIELD_TYPE
// The record as a whole and its public part.
using Whole = DevModeField<0, DriverDevMode>;
using Public = DevModeField<0, DEVMODEW>;
}  // namespace devmode_fields

// What a field's getter gives and its setter takes: the widened stored
// type, or the word's own type for the job-option and page-layout words.
// The flag accessors of the other words take DWORD bits.
template <class F>
struct DevModeValueOf {
    using Type = DevModeWide<typename F::Type>;
};
// JobOptions is an alias, so what this specialization really matches is DevModeField<460, DWORD>;
// renaming the entry together with its use here changes nothing, and a second entry with the same
// offset and type would get the same value type. It must stand before the first use of
// DevModeValue on this field, because a specialization after the template has been instantiated
// for it is an error. The stored type stays DWORD, so putting a stored word into a JobOptionWord
// takes an explicit conversion.
template <>
struct DevModeValueOf<devmode_fields::JobOptions> {
    using Type = dmflags::JobOptionWord;
};
// Matches DevModeField<888, DWORD> in the same way. The enum's underlying type is DWORD, so any
// stored pattern is a valid value, including a complement: kScaling is 0x1 | 0x6 | 0x8 = 0xF, and
// its complement is 0xFFFFFFF0. Masks should be built from LayoutWord constants. Combining one
// with a bare number picks the built-in operator and gives a DWORD, which does not convert back to
// LayoutWord without a cast.
template <>
struct DevModeValueOf<devmode_fields::LayoutFlags> {
    using Type = dmflags::LayoutWord;
};
// For Gamma this is int, for Fields DWORD and for JobOptions JobOptionWord. The sign of the stored
// type decides what a widened value looks like: the bits 0xFFFF read as -1 from PaperIndex, an
// int16_t, but as 65535 from QualityCode, a uint16_t. DevModeWide only asks whether the type is
// DWORD, so array and block entries such as ModelName or WatermarkCopy would come out as int too;
// use this alias for single integer fields only.
template <class F>
using DevModeValue = typename DevModeValueOf<F>::Type;
// The type for masks, which can differ from the value type: MediaAdjustDone has an int value but
// takes DWORD bits, matching media_adjust::kDone, and only the low 8 bits of such a mask can exist
// in its one byte. To give a further word its own type, specialise both DevModeValueOf here and
// IsFlagWord in DevModeFlags.h. With the first alone, the value would be the new enum while the
// masks fell back to DWORD, and the enum's own operators would not apply.
template <class F>
using DevModeBits = std::conditional_t<dmflags::FlagWord<DevModeValue<F>>, DevModeValue<F>, DWORD>;

// Each entry's offset and type agree with the layout, in both builds.
#define QZ_DEVMODE_FIELD_CHECK(name, offset_, type, member, meaning)                                    \
    static_assert(offsetof(DriverDevMode, member) == (offset_), #name ": offset");                      \
    static_assert(std::is_same_v<std::remove_reference_t<decltype(std::declval<DriverDevMode&>().member)>, \
                                 type>,                                                                  \
                  #name ": type");
// A wrong number or type in the table stops the build with the entry's name. For ColorAdjust6 the
// layout gives 328 + 62 = 390: the values 9 and 10 are stored ahead of 6 to 8, so numbering does
// not follow byte order. The reference is stripped because decltype of a subscripted member, such
// as colorAdjust0to5[0], is int16_t&, while a plain member gives its declared type. The comparison
// is exact: int16_t against uint16_t fails although both take two bytes, and so does uint32_t
// against DWORD, which is unsigned long.
QZ_DEVMODE_FIELDS(QZ_DEVMODE_FIELD_CHECK)
#undef QZ_DEVMODE_FIELD_CHECK
