// Named bits of the model configuration's flag words, where the model
// source already knows what they do: the names are those of the model
// generator's format tables (model/tools/cfgformat.py) in this code's form,
// one namespace per flag word, and the generator's tests check that both
// agree. A bit whose purpose nothing states keeps its number where it is
// tested.
#pragma once
#include <windows.h>

namespace cfgflags {
// dmFields of the model's default record (information word 12).
namespace dm_fields {
constexpr DWORD kOrientation = 0x1;
constexpr DWORD kPaperSize = 0x2;
constexpr DWORD kPaperLength = 0x4;
constexpr DWORD kPaperWidth = 0x8;
constexpr DWORD kScale = 0x10;
constexpr DWORD kCopies = 0x100;
constexpr DWORD kDefaultSource = 0x200;
constexpr DWORD kPrintQuality = 0x400;
constexpr DWORD kColor = 0x800;
constexpr DWORD kDuplex = 0x1000;
constexpr DWORD kYResolution = 0x2000;
constexpr DWORD kTtOption = 0x4000;
constexpr DWORD kCollate = 0x8000;
constexpr DWORD kFormName = 0x10000;
constexpr DWORD kIcmMethod = 0x800000;
constexpr DWORD kIcmIntent = 0x1000000;
constexpr DWORD kMediaType = 0x2000000;
constexpr DWORD kDitherType = 0x4000000;
}  // namespace dm_fields

// Model features, information word 20 (TestModelFeatures).
namespace model_features {
constexpr DWORD kRenderOption48 = 0x1;
// The job record takes the paper's model margins; the colour dialog has no
// ink option 2 check box.
constexpr DWORD kModelMargins = 0x4;
constexpr DWORD kSourcesByRegistry = 0x2;
constexpr DWORD kNoSecondKeyCheck = 0x8;  // the colour dialog's second key check box
constexpr DWORD kAlternateFit = 0x10;     // the paper page's alternate fit radio offered
constexpr DWORD kCbtEnable = 0x20;        // the printer-setting sequence leaves packet mode
constexpr DWORD kInkReplacement = 0x100;  // the maintenance page's ink replacement row
constexpr DWORD kNoWatermarks = 0x80;
constexpr DWORD kDuplexKind1 = 0x400;
constexpr DWORD kSecondOutputModule = 0x800;  // a record may ask for the second output module
constexpr DWORD kRenderItem130 = 0x1000;
constexpr DWORD kTwoGroups = 0x2000;
constexpr DWORD kNameBlock = 0x4000;
constexpr DWORD kMarginChoice = 0x8000;
constexpr DWORD kItem368Bit1 = 0x10000;
constexpr DWORD kItem368Bit2 = 0x20000;
constexpr DWORD kLengthExpansion = 0x40000;
constexpr DWORD kOption456Bit16 = 0x200000;
// Also: the paper page reads its fit radios again after a source change.
constexpr DWORD kPrintOption2On = 0x800000;
// The silent mode is a printer item of the model's, off or on by default.
constexpr DWORD kSilentItem = 0x1000000;
constexpr DWORD kSilentDefault = 0x2000000;
constexpr DWORD kSilentSetting = kSilentItem | kSilentDefault;
constexpr DWORD kNoCorrectionList = 0x8000000;  // the colour dialog's correction list
constexpr DWORD kUtilityJobCheck = 0x10000000;
}  // namespace model_features

// Model capabilities, information word 24 (TestModelCapabilities).
namespace model_capabilities {
constexpr DWORD kStackerStatus = 0x2;
constexpr DWORD kPlatenA = 0x8;
constexpr DWORD kPlatenB = 0x10;
constexpr DWORD kToolKind5A = 0x20;
constexpr DWORD kToolKind5B = 0x40;
constexpr DWORD kNoAdjustReport = 0x80;  // the printer adjustment reports no values
constexpr DWORD kPaperCheckC = 0x100;
constexpr DWORD kColorKinds = 0x400;  // and the colour dialog's output list
constexpr DWORD kMonoAsKind2 = 0x800;
constexpr DWORD kOverTemperatureStatus = 0x1000;
constexpr DWORD kPaperCheckB = 0x2000;
constexpr DWORD kSingleAdjustValue = 0x4000;  // the printer's one adjustment value (its RT information)
// The colour dialog's advanced group with its presets; the settings list
// checks the media of a user setting.
constexpr DWORD kColorAdjustPresets = 0x8000;
constexpr DWORD kHpiInfo = 0x10000;  // the printer-setting sequence asks for no first adjustment
constexpr DWORD kCriInfo = 0x20000;
constexpr DWORD kTwoSidedMessage = 0x40000;  // driver message 37 as two-sided printing goes on
constexpr DWORD kPaperRemain = 0x80000;
// Several user settings listed, exported and imported, with wide names.
constexpr DWORD kSettingsList = 0x100000;
constexpr DWORD kBrsInfo = 0x200000;
// The layout page's option check box (dmflags::job::kLayoutOption) offered,
// by itself or on by default.
constexpr DWORD kLayoutOption = 0x400000;
constexpr DWORD kJobFlag4000 = 0x800000;
constexpr DWORD kLayoutOptionOffered = kLayoutOption | kJobFlag4000;
constexpr DWORD kPaperCheckMedia = 0x1000000;
constexpr DWORD kPaperChecks = kPaperCheckC | kPaperCheckB | kPaperCheckMedia;
constexpr DWORD kColorPrintModeFlag = 0x2000000;  // and the main page's quality radio in its roll-paper form
constexpr DWORD kPpckValue = 0x4000000;
constexpr DWORD kValue11List = 0x8000000;  // the colour dialog's list of the eleventh value, for its check box
}  // namespace model_capabilities

// Model hardware, information word 28 (TestModelHardware).
namespace model_hardware {
constexpr DWORD kBidiComm = 0x1;
constexpr DWORD kOption456Bit512 = 0x2;
constexpr DWORD kBinInfo = 0x4;
constexpr DWORD kKeepAllSourceBits = 0x8;
constexpr DWORD kCutterInfo = 0x10;  // and the paper page's two-sided group shown
constexpr DWORD kCutterDefault = 0x20;
constexpr DWORD kThirdModeSilent = 0x40;  // the third two-sided mode without a notice
constexpr DWORD kSourceChecks = 0x80;
constexpr DWORD kRollPaper = 0x100;
constexpr DWORD kBorderlessExtension = 0x200;
}  // namespace model_hardware

// Model layout options, information word 32 (TestModelLayoutOptions).
namespace model_layout_options {
constexpr DWORD kBorderless = 0x1;
constexpr DWORD kDuplexKind2 = 0x4;
constexpr DWORD kDuplexKind3 = 0x8;
constexpr DWORD kDuplexInfoDefault = 0x20;
constexpr DWORD kPortValueReset = 0x200;
constexpr DWORD kSilentDefaultEx = 0x400;
constexpr DWORD kPrintModeRenderFlag = 0x1000;
}  // namespace model_layout_options

// Model variant word, information word 36, which also holds the variant
// byte count (TestModelVariantWord).
namespace model_variant_word {
constexpr DWORD kRenderOption100 = 0x100;  // and the maintenance page's printer adjustment
constexpr DWORD kPerInkMeters = 0x200;  // the ink display has one meter per ink
constexpr DWORD kRenderOption400 = 0x400;
constexpr DWORD kHeadCheck = 0x1000;  // the head-check decision of the pre-print status
constexpr DWORD kClock = 0x2000;      // the printer-setting sequence sets the printer's clock
constexpr DWORD kVariantInfoTwo = 0x4000;
constexpr DWORD kSecondSetValue = 0x400000;
}  // namespace model_variant_word

// Render information the model has, information word 40
// (TestModelRenderInfoKinds).
namespace model_render_info_kinds {
constexpr DWORD kIwfInfo = 0x1;
constexpr DWORD kHtInfo = 0x2;
constexpr DWORD kDoubleHeadPositions = 0x400000;
}  // namespace model_render_info_kinds

// Option bytes an item brings or keeps, information word 72
// (TestModelItemOptionBytes).
namespace model_item_option_bytes {
constexpr DWORD kMediaAdjustA = 0x1;
constexpr DWORD kMediaAdjustC = 0x2;
constexpr DWORD kOptionByte410 = 0x4;
constexpr DWORD kMediaOptionForSource = 0x8;
constexpr DWORD kMediaAdjustE = 0x10;
constexpr DWORD kMediaAdjustF = 0x20;
constexpr DWORD kMediaAdjustB = 0x40;
constexpr DWORD kMediaOptionForRender = 0x80;
constexpr DWORD kMediaAdjustH = 0x100;
constexpr DWORD kRecordKeptOption = 0x200;
}  // namespace model_item_option_bytes

// Paper record, word 4: the locales a paper is the default of.
namespace paper_locale {
constexpr DWORD kMetricDefault = 0x1;
constexpr DWORD kInchDefault = 0x2;
}  // namespace paper_locale

// Paper record (and user paper), flag word 20.
namespace paper {
constexpr DWORD kNoKeepSettings = 0x80;  // the main page's keep-settings box off
constexpr DWORD kModelNote = 0x100;
constexpr DWORD kNoDuplexKind2 = 0x10;
constexpr DWORD kDuplexMediaReset = 0x20;
constexpr DWORD kOption416Reset = 0x40;
constexpr DWORD kPaperJobFlag = 0x200;
constexpr DWORD kCallerPrintOptions = 0x400;
constexpr DWORD kOption456Bit800 = 0x8000;
constexpr DWORD kNoDuplexKind1 = 0x10000;
constexpr DWORD kNoDuplexKind3 = 0x20000;
constexpr DWORD kRestricted = 0x80000;
}  // namespace paper

// Paper-source record, first flag word (8).
namespace source_a {
// Three codes of four bits, the rules of the paper page's collation box,
// reverse-order box and fit radios: a default on or off, fixed on or off.
constexpr DWORD kCollateRule = 0xF;
constexpr DWORD kReverseRule = 0xF0;
constexpr DWORD kFitRule = 0xF00;
constexpr DWORD kBorderlessLayoutFree = 0x1000;
constexpr DWORD kFixedOutputPaper = 0x2000;
constexpr DWORD kSpecialFeed = 0x4000;  // the paper page offers neither the half turn nor reverse order
constexpr DWORD kHidden = 0x8000;
constexpr DWORD kNoWatermark = 0x10000;
constexpr DWORD kPrintOption2Off = 0x20000;  // the paper page's fit radios fixed at the standard fit
constexpr DWORD kBorderlessAlt = 0x40000;
constexpr DWORD kSpecialFeedB = 0x80000;
constexpr DWORD kDuplex = 0x100000;
constexpr DWORD kBorderless = 0x400000;
constexpr DWORD kNoRotate = 0x800000;  // no half turn on the paper page
constexpr DWORD kNoOption472 = 0x2000000;  // and one two-sided mode only
constexpr DWORD kNoDuplexKind2 = 0x4000000;
constexpr DWORD kNoDuplexKind1 = 0x8000000;
}  // namespace source_a

// Paper-source record, second flag word (12).
namespace source_b {
constexpr DWORD kGroup1 = 0x1;  // and the paper page shows no two-sided group
constexpr DWORD kGroup2 = 0x2;
constexpr DWORD kGroup4 = 0x4;  // and the paper page's source rules run with two-sided printing on
constexpr DWORD kGroup10 = 0x10;
constexpr DWORD kGroup40 = 0x40;
constexpr DWORD kGroup80 = 0x80;
constexpr DWORD kPrintOption2Off = 0x100;
constexpr DWORD kBorderlessLayout = 0x800;
constexpr DWORD kNoDuplexKind3 = 0x1000;
constexpr DWORD kGroup2000 = 0x2000;
}  // namespace source_b

// Media record, flag word 8.
namespace media {
constexpr DWORD kClearOption472 = 0x4;  // and no two-sided modes 1 to 3 on the paper page
constexpr DWORD kNoKeepSettings = 0x8000;  // the main page's keep-settings box off
constexpr DWORD kColorOnly = 0x80;
constexpr DWORD kNoDuplexKind2 = 0x200;
constexpr DWORD kNoDuplexKind1 = 0x400;
constexpr DWORD kColorOnBorderless = 0x10000;
constexpr DWORD kJobFlag400 = 0x200000;
constexpr DWORD kBorderlessOption = 0x400000;
constexpr DWORD kPaperJobMedia = 0x8000000;
constexpr DWORD kNoFirstTwoSidedMode = 0x2000000;  // with no width margins
constexpr DWORD kDefaultForSource = 0x20000000;
constexpr DWORD kMediaNotice = 0x4000000;
constexpr DWORD kPaperNotice = 0x1000000;
}  // namespace media

// Media record, second flag word (12).
namespace media2 {
constexpr DWORD kNoDuplexSub1 = 0x1;
constexpr DWORD kNoDuplexSub2 = 0x2;
constexpr DWORD kDefaultKind1 = 0x4;
constexpr DWORD kDefaultKind2 = 0x8;
constexpr DWORD kAutoBinDefault = 0x10;
constexpr DWORD kRestricted = 0x20;
}  // namespace media2

// Print-mode record, option flag word 20.
namespace printmode {
constexpr DWORD kInk4On = 0x1;
constexpr DWORD kInk4Off = 0x2;
constexpr DWORD kInk2On = 0x10;
constexpr DWORD kInk2Off = 0x20;
constexpr DWORD kInk1On = 0x40;
constexpr DWORD kInk1Off = 0x80;
constexpr DWORD kBidirectionalOnly = 0x100;  // the unidirectional ink option does not apply
constexpr DWORD kNoOption512 = 0x200;
constexpr DWORD kSecondKeyReset = 0x400;
constexpr DWORD kBorderless = 0x80000;
constexpr DWORD kPrintModeFlag = 0x2000000;
constexpr DWORD kSilent = 0x4000000;
constexpr DWORD kUtilityJob = 0x10000000;
constexpr DWORD kModelNotice = 0x8000000;
constexpr DWORD kModeNote = 0x20000;
}  // namespace printmode

// Print-mode record, second flag word (24).
namespace printmode2 {
constexpr DWORD kColorKind2 = 0x20;
constexpr DWORD kHidden = 0x80;
constexpr DWORD kColorFlagged = 0x100;
}  // namespace printmode2

// Print-mode record, colour kinds (40).
namespace color_kinds {
constexpr DWORD kMono = 0x1;
constexpr DWORD kColor = 0x2;
constexpr DWORD kThird = 0x8;
}  // namespace color_kinds

// Print-mode option block, colour kinds (block offset 40).
namespace block_kinds {
constexpr DWORD kKind0 = 0x1;
constexpr DWORD kKind1 = 0x2;
constexpr DWORD kKind2 = 0x4;
constexpr DWORD kKind3 = 0x8;
constexpr DWORD kDefaultKind0 = 0x10;
constexpr DWORD kDefaultKind1 = 0x20;
constexpr DWORD kDefaultKind2 = 0x40;
constexpr DWORD kDefaultKind3 = 0x80;
}  // namespace block_kinds

// Print-mode option block, allowed values of DEVMODE word 342 (block offset 10).
namespace word342_allowed {
constexpr DWORD kValue3 = 0x1;
constexpr DWORD kValue1 = 0x2;
constexpr DWORD kValue2 = 0x4;
constexpr DWORD kValue0 = 0x8;
}  // namespace word342_allowed

// Print-mode option block, colour rules (block offset 14).
namespace color_rules {
constexpr DWORD kMethodReset2 = 0x2;
constexpr DWORD kPrintModeOptionIs0 = 0x4;
constexpr DWORD kPrintModeOptionIs3 = 0x8;
constexpr DWORD kPrintModeOptionIs1 = 0x10;
constexpr DWORD kPrintModeOptionIs2 = 0x20;
constexpr DWORD kMode6Keep = 0x200;
constexpr DWORD kMode7Keep = 0x400;
}  // namespace color_rules

// Print-mode option block, word 20.
namespace block20 {
constexpr DWORD kRankBonus = 0x40;
}  // namespace block20

// Item record, ink flags (100).
namespace item100 {
constexpr DWORD kInkOption4 = 0x4;
}  // namespace item100

// Item record, flag word 108.
namespace item108 {
constexpr DWORD kIcmAllowed = 0x20;
constexpr DWORD kDefaultItem = 0x80;
constexpr DWORD kPreferred = 0x100;
constexpr DWORD kHidden = 0x10000;
constexpr DWORD kBorderlessMedia = 0x20000;
}  // namespace item108
}  // namespace cfgflags
