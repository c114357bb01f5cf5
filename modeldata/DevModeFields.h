// One entry per DEVMODE field that code reads or writes: the accessors of
// CDevMode are generated from these entries, so an offset lives here alone.
// X(name, byte offset, stored type, member of DriverDevMode)
#pragma once
#include <cstddef>
#include <type_traits>
#include <utility>

#include "DevModeLayout.h"

// clang-format off
#define QZ_DEVMODE_FIELDS(X) \
    X(DeviceName, 0, WCHAR[32], pub.dmDeviceName)                      \
    X(SpecVersion, 64, WORD, pub.dmSpecVersion)                        \
    X(DriverVersion, 66, WORD, pub.dmDriverVersion)                    \
    X(Size, 68, WORD, pub.dmSize)                                      \
    X(DriverExtra, 70, WORD, pub.dmDriverExtra)                        \
    X(Fields, 72, DWORD, pub.dmFields)                                 \
    X(Orientation, 76, short, pub.dmOrientation)                       \
    X(PaperSize, 78, short, pub.dmPaperSize)                           \
    X(PaperLength, 80, short, pub.dmPaperLength)                       \
    X(PaperWidth, 82, short, pub.dmPaperWidth)                         \
    X(Scale, 84, short, pub.dmScale)                                   \
    X(Copies, 86, short, pub.dmCopies)                                 \
    X(DefaultSource, 88, short, pub.dmDefaultSource)                   \
    X(PrintQuality, 90, short, pub.dmPrintQuality)                     \
    X(Color, 92, short, pub.dmColor)                                   \
    X(Duplex, 94, short, pub.dmDuplex)                                 \
    X(YResolution, 96, short, pub.dmYResolution)                       \
    X(TTOption, 98, short, pub.dmTTOption)                             \
    X(Collate, 100, short, pub.dmCollate)                              \
    X(FormName, 102, WCHAR[32], pub.dmFormName)                        \
    X(LogPixels, 166, WORD, pub.dmLogPixels)                           \
    X(BitsPerPel, 168, DWORD, pub.dmBitsPerPel)                        \
    X(PelsWidth, 172, DWORD, pub.dmPelsWidth)                          \
    X(PelsHeight, 176, DWORD, pub.dmPelsHeight)                        \
    X(Nup, 180, DWORD, pub.dmNup)                                      \
    X(DisplayFrequency, 184, DWORD, pub.dmDisplayFrequency)            \
    X(ICMMethod, 188, DWORD, pub.dmICMMethod)                          \
    X(ICMIntent, 192, DWORD, pub.dmICMIntent)                          \
    X(MediaType, 196, DWORD, pub.dmMediaType)                          \
    X(DitherType, 200, DWORD, pub.dmDitherType)                        \
    X(F220, 220, uint16_t, priv.version)                               \
    X(F222, 222, uint16_t, priv.uiLanguage)                            \
    X(Text224, 224, WCHAR[32], priv.modelName)                         \
    X(F288, 288, DWORD, priv.sourceStateFlags)                         \
    X(F292, 292, DWORD, priv.commWord)                                 \
    X(Block304, 304, BYTE[16], priv.modelKey)                          \
    X(F320, 320, uint16_t, priv.colorCorrection)                       \
    X(F322, 322, int16_t, priv.paperIndex)                             \
    X(F324, 324, int16_t, priv.sourceIndex)                            \
    X(F326, 326, uint16_t, priv.qualityCode)                           \
    X(Block328, 328, SettingsBlock, priv.settings)                     \
    X(F328, 328, int16_t, priv.settings.itemId)                        \
    X(F330, 330, int16_t, priv.settings.qualityLevel)                  \
    X(F332, 332, int16_t, priv.settings.qualityField)                  \
    X(F334, 334, int16_t, priv.settings.printModeId)                   \
    X(F336, 336, int32_t, priv.settings.mediaId)                       \
    X(F340, 340, int16_t, priv.settings.colorMode)                     \
    X(F342, 342, uint16_t, priv.settings.optionItem8)                  \
    X(F344, 344, uint16_t, priv.settings.colorAdjustMethod)            \
    X(F346, 346, uint16_t, priv.settings.correctionMethod)             \
    X(F348, 348, uint16_t, priv.settings.itemOption)                   \
    X(F350, 350, uint16_t, priv.settings.gamma)                        \
    X(F352, 352, int32_t, priv.settings.optionItem9)                   \
    X(F356, 356, int32_t, priv.settings.optionItem10)                  \
    X(F360, 360, int32_t, priv.settings.imageCorrection)               \
    X(F364, 364, int32_t, priv.settings.optionItem11)                  \
    X(F368, 368, uint16_t, priv.settings.itemFlags368)                 \
    X(F370, 370, uint16_t, priv.settings.itemFlags370)                 \
    X(F372, 372, int16_t, priv.settings.colorAdjust0to5[0])            \
    X(F374, 374, int16_t, priv.settings.colorAdjust0to5[1])            \
    X(F376, 376, int16_t, priv.settings.colorAdjust0to5[2])            \
    X(F378, 378, int16_t, priv.settings.colorAdjust0to5[3])            \
    X(F380, 380, int16_t, priv.settings.colorAdjust0to5[4])            \
    X(F382, 382, int16_t, priv.settings.colorAdjust0to5[5])            \
    X(F384, 384, int16_t, priv.settings.colorAdjustExtra)              \
    X(F386, 386, int16_t, priv.settings.colorAdjust9)                  \
    X(F388, 388, int16_t, priv.settings.colorAdjust10)                 \
    X(F390, 390, int16_t, priv.settings.colorAdjust6to8[0])            \
    X(F392, 392, int16_t, priv.settings.colorAdjust6to8[1])            \
    X(F394, 394, int16_t, priv.settings.colorAdjust6to8[2])            \
    X(F396, 396, int16_t, priv.settings.colorAdjust11)                 \
    X(F408, 408, int8_t, priv.settings.option408)                      \
    X(F409, 409, int8_t, priv.settings.option409)                      \
    X(F410, 410, uint8_t, priv.settings.options410to418[0])            \
    X(F411, 411, uint8_t, priv.settings.options410to418[1])            \
    X(F412, 412, uint8_t, priv.settings.options410to418[2])            \
    X(F413, 413, uint8_t, priv.settings.options410to418[3])            \
    X(F414, 414, uint8_t, priv.settings.options410to418[4])            \
    X(F415, 415, uint8_t, priv.settings.options410to418[5])            \
    X(F416, 416, uint8_t, priv.settings.options410to418[6])            \
    X(F417, 417, uint8_t, priv.settings.options410to418[7])            \
    X(F418, 418, uint8_t, priv.settings.options410to418[8])            \
    X(F424, 424, DWORD, priv.settings.sourceMask)                      \
    X(F428, 428, DWORD, priv.settings.inkOptions)                      \
    X(F432, 432, DWORD, priv.settings.companionFlags)                  \
    X(F436, 436, DWORD, priv.settings.itemFlags436)                    \
    X(F452, 452, int16_t, priv.settings.settingsMode)                  \
    X(F456, 456, DWORD, priv.optionFlags)                              \
    X(F460, 460, DWORD, priv.jobOptions)                               \
    X(F464, 464, DWORD, priv.jobStatus)                                \
    X(F468, 468, DWORD, priv.optionWord468)                            \
    X(F472, 472, DWORD, priv.sourceOptions)                            \
    X(F476, 476, uint16_t, priv.marginChoice)                          \
    X(F478, 478, uint16_t, priv.sourceWord)                            \
    X(Block480, 480, ColorManagementBlock, priv.colorManagement)       \
    X(Text544, 544, WCHAR[16], priv.colorManagement.sourceProfile[0])  \
    X(Text576, 576, WCHAR[16], priv.colorManagement.sourceProfile[1])  \
    X(Text608, 608, WCHAR[16], priv.colorManagement.sourceProfile[2])  \
    X(Text640, 640, WCHAR[16], priv.colorManagement.printerProfile[0]) \
    X(Text672, 672, WCHAR[16], priv.colorManagement.printerProfile[1]) \
    X(Text704, 704, WCHAR[16], priv.colorManagement.printerProfile[2]) \
    X(F736, 736, int32_t, priv.colorManagement.intent[0])              \
    X(F740, 740, int32_t, priv.colorManagement.intent[1])              \
    X(F744, 744, int32_t, priv.colorManagement.intent[2])              \
    X(F748, 748, DWORD, priv.colorManagement.flags)                    \
    X(F752, 752, int32_t, priv.colorManagement.mode)                   \
    X(F760, 760, uint16_t, priv.duplexMedia)                           \
    X(F762, 762, int16_t, priv.rollIndex)                              \
    X(Pair768, 768, IntPair, priv.freeSize)                            \
    X(F768, 768, int32_t, priv.freeSize.x)                             \
    X(F772, 772, int32_t, priv.freeSize.y)                             \
    X(F776, 776, uint16_t, priv.unit)                                  \
    X(F778, 778, uint16_t, priv.outputPaper)                           \
    X(F780, 780, int32_t, priv.marginDifference)                       \
    X(Pair784, 784, IntPair, priv.resolution)                          \
    X(F784, 784, int32_t, priv.resolution.x)                           \
    X(F788, 788, int32_t, priv.resolution.y)                           \
    X(F792, 792, int32_t, priv.imageWidth)                             \
    X(F796, 796, int32_t, priv.imageHeight)                            \
    X(Pair800, 800, IntPair, priv.effectiveResolution)                 \
    X(Pair808, 808, IntPair, priv.outputPage)                          \
    X(F808, 808, int32_t, priv.outputPage.x)                           \
    X(F812, 812, int32_t, priv.outputPage.y)                           \
    X(Block816, 816, IntRect, priv.outputMargins)                      \
    X(Block832, 832, IntRect, priv.bindingAdditions)                   \
    X(Pair848, 848, IntPair, priv.documentPage)                        \
    X(F848, 848, int32_t, priv.documentPage.x)                         \
    X(F852, 852, int32_t, priv.documentPage.y)                         \
    X(Block856, 856, IntRect, priv.documentMargins)                    \
    X(F872, 872, int16_t, priv.multiPage)                              \
    X(F874, 874, uint16_t, priv.pageOrder)                             \
    X(F876, 876, int32_t, priv.multiPageAux)                           \
    X(F880, 880, DWORD, priv.posterOptions)                            \
    X(F884, 884, DWORD, priv.printOptions)                             \
    X(F888, 888, DWORD, priv.layoutFlags)                              \
    X(F892, 892, uint16_t, priv.scale)                                 \
    X(F896, 896, DWORD, priv.duplexFlags)                              \
    X(F900, 900, uint16_t, priv.bindingEdge)                           \
    X(F902, 902, uint16_t, priv.bindingMargin)                         \
    X(Block904, 904, WatermarkBlock, priv.watermark)                   \
    X(F904, 904, int16_t, priv.watermark.index)                        \
    X(F906, 906, int16_t, priv.watermark.position)                     \
    X(F908, 908, DWORD, priv.watermark.style)                          \
    X(Block912, 912, IntRect, priv.watermark.rect)                     \
    X(F928, 928, DWORD, priv.watermark.color)                          \
    X(F932, 932, int16_t, priv.watermark.size)                         \
    X(F934, 934, int16_t, priv.watermark.density)                      \
    X(F936, 936, int16_t, priv.watermark.aspect)                       \
    X(F944, 944, DWORD, priv.sessionFlags)                             \
    X(F952, 952, DWORD, priv.startMarker)                              \
    X(F956, 956, DWORD, priv.userSettingId)                            \
    X(F964, 964, DWORD, priv.previewMarker)                            \
    X(F1014, 1014, uint16_t, priv.endVersion)
// clang-format on

// A field: where it starts and how it is stored. Nothing may reach past the
// end of the record.
template <size_t Offset, class T>
struct DevModeField {
    using Type = T;
    static constexpr size_t offset = Offset;
    static constexpr size_t size = sizeof(T);
    static_assert(Offset + sizeof(T) <= kDevModeSize, "field reaches past the record");
};

// What a getter returns and a setter takes: 8- and 16-bit fields widen to
// int (sign- or zero-extended by their stored type), flag words stay DWORD.
template <class T>
using DevModeWide = std::conditional_t<std::is_same_v<T, DWORD>, DWORD, int>;

namespace devmode_fields {
#define QZ_DEVMODE_FIELD_TYPE(name, offset, type, member) using name = DevModeField<offset, type>;
QZ_DEVMODE_FIELDS(QZ_DEVMODE_FIELD_TYPE)
#undef QZ_DEVMODE_FIELD_TYPE
// The record as a whole and its public part.
using Whole = DevModeField<0, DriverDevMode>;
using Public = DevModeField<0, DEVMODEW>;
}  // namespace devmode_fields

// Each entry's offset and type agree with the layout, in both builds.
#define QZ_DEVMODE_FIELD_CHECK(name, offset_, type, member)                                              \
    static_assert(offsetof(DriverDevMode, member) == (offset_), #name ": offset");                      \
    static_assert(std::is_same_v<std::remove_reference_t<decltype(std::declval<DriverDevMode&>().member)>, \
                                 type>,                                                                  \
                  #name ": type");
QZ_DEVMODE_FIELDS(QZ_DEVMODE_FIELD_CHECK)
#undef QZ_DEVMODE_FIELD_CHECK
