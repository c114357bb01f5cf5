// The range check of the private settings that a merged record brings,
// and the small record operations of the settings object: the reset to
// the model defaults, saving the user custom file and single option bits.
#include <initializer_list>
#include <iterator>

#include "Data.h"
#include "base/GlobalBlock.h"
#include "OptionBytes.h"
#include "Units.h"
#include "modeldata/CfgDatFlags.h"

using namespace cfgflags;

namespace {

constexpr dmflags::LayoutWord kFittedLayout = dmflags::layout::kOutputPaper | dmflags::layout::kFit;
constexpr dmflags::LayoutWord kPercentLayout = dmflags::layout::kOutputPaper | dmflags::layout::kPercentage;
// Values the record's bits named here must keep.
static_assert(kFittedLayout == 3 && kPercentLayout == 9);

constexpr DWORD kSessionFlag8 = 8;   // session flags at 944
constexpr int kCustomPreset = 4;
constexpr int kSecondColorKind = 2;

int Clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

bool IsOneOf(int value, std::initializer_list<int> allowed) {
    for (int a : allowed)
        if (a == value) return true;
    return false;
}

// A colour-adjust preset row: values 9 and 10, the gamma index of item 13,
// then values 0, 1, 6, 7, 8 and 11, applied in this order.
struct Preset {
    short value9, value10, gammaIndex, value0, value1, value6, value7, value8, value11;
};
constexpr Preset kPresets[] = {
    {0, 0, 3, 0, 0, 0, 0, 0, 0},
    {-8, -45, 3, 0, 0, 0, 0, 0, 0},
    {4, 20, 3, 0, 0, 0, 0, 0, 0},
    {40, 48, 3, 0, 0, 0, 0, -2, 0},
};
constexpr int kPresetCount = static_cast<int>(sizeof kPresets / sizeof kPresets[0]);

// Entries of the gamma table of item 13: five while the presets are on and
// the colour-adjust method is 7, else three.
constexpr int kMethodWithFiveGammas = 7;
int GammaTableCount(int method) { return method == kMethodWithFiveGammas ? 5 : 3; }

// The option bytes before the kept option, in the rows of
// option_bytes::kBytes: each lives only while its model flag is set, and
// is then clamped to its bounds or, for a set of allowed values, replaced
// by its fallback.
enum class ByteRule { Clamp, RangeElse, MediaStep };
struct ByteBounds {
    ByteRule rule;
    int low, high, fallback;
};
constexpr ByteBounds kByteBounds[] = {
    {ByteRule::Clamp, -50, 20, 0},    // media adjustment A
    {ByteRule::Clamp, -70, 70, 0},    // media adjustment C
    {ByteRule::Clamp, 0, 20, 0},      // byte 410
    {ByteRule::Clamp, 1, 15, 0},      // media option for the source
    {ByteRule::MediaStep, 0, 0, 100}, // media adjustment E
    {ByteRule::RangeElse, 0, 3, 0},   // media adjustment F
    {ByteRule::Clamp, 0, 20, 0},      // media adjustment B
    {ByteRule::RangeElse, 0, 4, 0},   // media option for rendering
    {ByteRule::RangeElse, 0, 3, 0},   // media adjustment H
};
static_assert(std::size(kByteBounds) + 1 == std::size(option_bytes::kBytes), "every option byte but the kept one has bounds");

int CheckedOptionByte(const ByteBounds& rule, int value) {
    switch (rule.rule) {
        case ByteRule::Clamp: return Clamp(value, rule.low, rule.high);
        case ByteRule::RangeElse: return value >= rule.low && value <= rule.high ? value : rule.fallback;
        case ByteRule::MediaStep: return IsOneOf(value, {100, 50, 30, 10, 6}) ? value : rule.fallback;
    }
    return rule.fallback;
}

}  // namespace

int CData::ValidatePrivateSettings() {
    switch (GetMultiPageWord()) {
        case 1:
            SetPageOrderWord(0);
            SetMultiPageAux(0);
            SetPosterFlags(0);
            break;
        case 2:
        case 3:
            SetMultiPageAux(0);
            SetPosterFlags(0);
            if (GetPageOrderWord() > 3) SetPageOrderWord(0);
            break;
        case -1:
        case -2:
        case -3: SetPageOrderWord(0); break;
        default:
            SetMultiPageWord(1);
            SetPageOrderWord(0);
            SetMultiPageAux(0);
            SetPosterFlags(0);
            break;
    }

    DWORD previewOff = 0;
    if (ReadWhole(kRegPrintPreviewOff, &previewOff, sizeof previewOff) && previewOff == 1)
        ChangeJobOptions(dmflags::job::kPreview, 0);
    SetJobStatus(0);

    // Only a whole scaling stays: the output paper with the fit or with the
    // percentage.
    const dmflags::LayoutWord layout = GetLayoutFlags();
    SetLayoutFlags((layout & kFittedLayout) == kFittedLayout    ? kFittedLayout
                   : (layout & kPercentLayout) == kPercentLayout ? kPercentLayout
                                                                 : dmflags::LayoutWord{});

    int marks = 0;
    GetMarkCount(&marks);
    if (!IsExtraOptionOn() || GetWatermarkIndex() >= marks) {
        SetWatermarkIndex(0);
        SetWatermarkStyle(0);
    }

    SetColorManagementMode(0);
    SetDuplexMedia(0);
    SetRollIndex(0);

    // The paper rules read any other value as one unit or the other, so a
    // free size would flip between them on every merge.
    const WORD unit = GetUnit();
    if (unit != kUnitTenthMillimetre && unit != kUnitHundredthInch)
        SetUnit(IsMetricLocale() ? kUnitTenthMillimetre : kUnitHundredthInch);

    if (!IsMediaIdInTable(GetMediaId())) {
        int firstMedia = 0;
        if (GetMediaRecordId(0, &firstMedia)) SetMediaId(firstMedia);
    }
    const int colorMode = GetColorModeWord();
    if (colorMode < 0 || colorMode > 2) SetColorModeWord(1);

    // Hidden print modes are valid here: only the record must exist.
    const int mediaId = GetMediaId();
    const int printModeId = GetPrintModeId();
    bool printModeFound = false;
    for (int i = 0, n = PrintModeCount(); i < n && !printModeFound; ++i)
        printModeFound = FieldOf(&CCfgDat::GetPrintModeMediaId, i) == mediaId &&
                         FieldOf(&CCfgDat::GetPrintModeRecordId, i) == printModeId;
    if (!printModeFound) SetPrintModeId(0);

    if (GetColorAdjustMethod() > 7) SetColorAdjustMethod(0);
    if (GetCorrectionMethod() > 11) SetColorCorrectionByMode();
    if (GetColorAdjustMethod() == 0 && !IsOneOf(GetGamma(), {150, 180, 220})) SetGamma(180);

    for (int number = 0; number <= 5; ++number) {
        const int value = GetColorAdjustValue(number);
        const int clamped = Clamp(value, -25, 25);
        if (clamped != value) SetColorAdjustValue(number, clamped);
    }

    ValidateColorAdjustPreset();

    for (size_t i = 0; i < std::size(kByteBounds); ++i) {
        const option_bytes::Byte& byte = option_bytes::kBytes[i];
        const int value = (this->*byte.get)();
        const int checked = TestModelItemOptionBytes(byte.flag) ? CheckedOptionByte(kByteBounds[i], value) : 0;
        if (checked != value) (this->*byte.set)(checked);
    }

    if (TestItemFlags(dmflags::item::kSecondOutputModule) && !TestModelFeatures(model_features::kSecondOutputModule))
        ChangeItemFlags(dmflags::item::kSecondOutputModule, 0);
    return 1;
}

// The presets belong to the second colour kind of models that offer them;
// the preset word itself is never changed.
void CData::ValidateColorAdjustPreset() {
    if (!TestModelCapabilities(model_capabilities::kColorAdjustPresets) || GetColorModeWord() != kSecondColorKind) return;
    const int preset = GetColorAdjustExtra();
    if (preset == kCustomPreset) {
        if (!IsOneOf(GetGamma(), {160, 180, 200, 220, 240})) SetGamma(220);
        auto clampValue = [&](int number, int low, int high) {
            const int value = GetColorAdjustValue(number);
            const int clamped = Clamp(value, low, high);
            if (clamped != value) SetColorAdjustValue(number, clamped);
        };
        clampValue(9, -75, 75);
        clampValue(10, -75, 75);
        clampValue(6, -25, 25);
        clampValue(7, -25, 25);
        clampValue(8, -50, 0);
        const int value11 = GetColorAdjustValue(11);
        if (value11 < 0 || value11 > 2) SetColorAdjustValue(11, 0);
        return;
    }
    const Preset& row = kPresets[preset >= 0 && preset < kPresetCount ? preset : 0];
    // The rows name the fourth gamma, which only the five-value table
    // holds; the three-value table ends one entry earlier at the same value.
    const int lastGamma = GammaTableCount(GetColorAdjustMethod()) - 1;
    SetColorAdjustValue(9, row.value9);
    SetColorAdjustValue(10, row.value10);
    ApplyItemChange(settings_item::kGamma, row.gammaIndex < lastGamma ? row.gammaIndex : lastGamma);
    SetColorAdjustValue(0, row.value0);
    SetColorAdjustValue(1, row.value1);
    SetColorAdjustValue(6, row.value6);
    SetColorAdjustValue(7, row.value7);
    SetColorAdjustValue(8, row.value8);
    SetColorAdjustValue(11, row.value11);
}

// The defaults are built in the object's own record while the current one
// is set aside, then taken over whole; the session flags and the per-user
// message dialog flag outlive the reset.
void CData::RestoreOrgDevMode() {
    DWORD messageDialogFlag = 0;
    GetMessageDialogFlag(&messageDialogFlag);
    const DWORD sessionFlags = GetSessionFlags();
    ScopedLockedBlock block(kDevModeSize);
    if (block.get() == nullptr || !PushDevMode(block.get())) return;
    if (!GetOrgDevMode()) {
        PopDevMode(nullptr);
        return;
    }
    PopDevMode(block.get());
    SetWholeDevMode(block.get());
    SetSessionFlags(sessionFlags);
    SetMessageDialogFlag(messageDialogFlag);
    NoOperation();
}

int CData::SaveUserCustomFile() { return CUcf::Save(1); }

int CData::IsSecondOutputModule() { return TestItemFlags(dmflags::item::kSecondOutputModule); }

void CData::SetSecondOutputModule(int on) { ChangeItemFlags(dmflags::item::kSecondOutputModule, on); }

void CData::SetOption944Bit8(int on) { ChangeSessionFlags(kSessionFlag8, on); }

void CData::NoOperation() {}
