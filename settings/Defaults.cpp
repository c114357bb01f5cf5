// The model's default record for the user's locale, the locale and unit
// questions, and the conversions between the two unit systems.
#include <cstring>

#include "Data.h"
#include "Units.h"
#include "base/FileCache.h"
#include "base/StringHelpers.h"
#include "modeldata/CfgDatFlags.h"

using namespace cfgflags;

namespace {

// Values the record's bits named here must keep.
static_assert(dmflags::job::kJobFolderOption == 0x10 && dmflags::job::kProgressMonitor == 0x40 &&
              dmflags::job::kLayoutOption == 0x4000 && dmflags::duplex::kMetricMargin == 0x10);

// Both figures describe nearly the same margin: 30 tenths of a millimetre is 3 mm, and 12
// hundredths of an inch is about 3.05 mm. Change them together.
constexpr int kMetricBindingMargin = 30;
constexpr int kInchBindingMargin = 12;
constexpr UINT kWatermarkColourLetters = 1831;

}  // namespace

// ------------------------------------------------------------ locale and units

int CData::IsMetricLocale() {
    wchar_t measure[3] = {};
    // Room for one digit and its terminator is enough here. If the query fails the locale counts
    // as metric, as does every answer other than exactly "1".
    if (!GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, measure, 3)) return 1;
    return measure[0] == L'1' && measure[1] == 0 ? 0 : 1;
}

// kinds is a mask: bit 1 asks for the metric default, bit 2 for the inch default. With both bits
// set either match is enough, and with neither the result is 0.
int CData::IsCapabilitySet(int paperIndex, int kinds) {
    return ((kinds & 1) && TestPaperLocales(paperIndex, paper_locale::kMetricDefault)) ||
                   ((kinds & 2) && TestPaperLocales(paperIndex, paper_locale::kInchDefault))
               ? 1
               : 0;
}

int CData::IsMetricUnits() { return TestDuplexFlags(dmflags::duplex::kMetricMargin); }

int CData::IsInchUnits() { return TestDuplexFlags(dmflags::duplex::kMetricMargin) ? 0 : 1; }

// The argument is still in the metric unit. The conversion does not look at the flag's previous
// state, so a value already in inches would be converted again. Only the low 16 bits count, read
// as signed, and the result comes back as an unsigned WORD.
int CData::SetMarginInches(int margin) {
    ChangeDuplexFlags(dmflags::duplex::kMetricMargin, 0);
    const int converted = HundredthsInchFromMm(static_cast<short>(margin));
    SetMargin(converted);
    return static_cast<WORD>(converted);
}

// Mirror of SetMarginInches: the argument is in hundredths of an inch and is converted
// unconditionally. It uses the margin's own conversion helper, not the one that serves the custom
// paper size.
int CData::SetMarginMillimetres(int margin) {
    ChangeDuplexFlags(dmflags::duplex::kMetricMargin, 1);
    const int converted = MarginMmFromHundredthsInch(static_cast<short>(margin));
    SetMargin(converted);
    return static_cast<WORD>(converted);
}

void CData::SetUnits(int unit) {
    // The conversion has to come before SetUnit, because ConvertCustomSizeUnits compares the new
    // unit with the stored one and does nothing when they are equal.
    if (unit != GetUnit()) ConvertCustomSizeUnits(unit);
    SetUnit(unit);
}

// Rewrites the free width and length but leaves the stored unit alone, so the caller must set it
// afterwards or a second call would convert again. Unit 1 means metric and any other value means
// inches; a width of 2100 tenths of a millimetre becomes about 827 hundredths of an inch.
void CData::ConvertCustomSizeUnits(int unit) {
    if (unit == GetUnit()) return;
    const bool toMetric = unit == 1;
    SetFreeWidth(toMetric ? MmFromHundredthsInch(GetFreeWidth()) : HundredthsInchFromMm(GetFreeWidth()));
    SetFreeLength(toMetric ? MmFromHundredthsInch(GetFreeLength()) : HundredthsInchFromMm(GetFreeLength()));
}

// ------------------------------------------------------------ resource defaults

void CData::StoreUiResourceLanguage() {
    wchar_t path[MAX_PATH] = {};
    // 1033 is the Windows language identifier of US English, used when the path of the resource
    // module cannot be obtained.
    SetResourceLanguage(Flnx().GetUIResModulePath(path, MAX_PATH) ? ResourceModuleLanguage(path) : 1033);
}

void CData::SetResourceDefaults() {
    SetWatermarkIndex(0);
    SetWatermarkPosition(0);
    SetWatermarkStyle(0);
    SetWatermarkSize(50);
    const int rectangle[4] = {};
    SetWatermarkRect(rectangle);
    SetWatermarkDensity(20);
    SetWatermarkAspect(0);
    SetWatermarkColor(0);

    wchar_t path[MAX_PATH] = {};
    // The colour has already been set to 0, so both early returns leave a complete set of
    // watermark defaults behind.
    if (!Flnx().GetUIResModulePath(path, MAX_PATH)) return;
    wchar_t letters[MAX_PATH + 1] = {};
    if (CachedResourceString(path, kWatermarkColourLetters, letters, MAX_PATH + 1) < 0) return;
    // The string holds one colour letter per watermark, picked by the watermark index. The buffer
    // is one longer than the largest index allowed plus one and starts zeroed, so a short string
    // yields letter 0, as does an index out of range.
    const int index = GetWatermarkIndex();
    SetWatermarkColor(WatermarkColourOfLetter(index >= 0 && index < MAX_PATH ? letters[index] : 0));
}

// ------------------------------------------------------------ the default record

int CData::GetOrgDevMode() {
    wchar_t model[kModelNameChars] = {};
    SafeCopyNW(model, kModelNameChars, GetModelNamePtr(), kModelNameChars);
    ResetToDefaults(model);
    // The reset carries over the device name it finds in the record; this replaces it with the
    // printer name held by the object.
    SetDeviceName(m_szPrinterName);
    return 1;
}

// The default record of the model, section by section; the order of the
// steps is the order the settings depend on each other.
int CData::ResetToDefaults(const wchar_t* modelName) {
    // This must come first, since it clears the whole record and would wipe anything stored
    // earlier. The paper step follows because it sets the source from which ResetMediaAndItem
    // picks its media.
    ResetRecordHeader(modelName);
    ResetPaperForLocale();
    ResetPublicAndLayoutFields();
    ResetMediaAndItem();
    StoreModelKey();
    ApplyPrintModeResolution();
    RecomputeResolution();
    ResetColorDefaults();
    ResetJobOptions();
    RefreshDerived();
    ApplyPaperMarginChoice();
    if (TestModelHardware(model_hardware::kBorderlessExtension)) {
        SetSourceWord(0);
        SetMediaOptionForRender(0);
        SetMediaAdjustH(0);
    }
    ChangeOptionFlags(16, TestModelFeatures(model_features::kOption456Bit16));
    StoreUiResourceLanguage();
    RecomputeDependentSettings();
    // Done after ResetJobOptions has rewritten the job word and after the last recompute, so the
    // default record ends with the preview bit off whatever those steps did.
    ChangeJobOptions(dmflags::job::kPreview, 0);
    return 1;
}

// A cleared record of this driver's kind for the model and the device.
void CData::ResetRecordHeader(const wchar_t* modelName) {
    // The name may lie in the record that is about to be cleared.
    wchar_t model[kPrinterNameChars] = {};
    // A null name leaves the buffer empty, and the record then gets an empty model name.
    if (modelName != nullptr) SafeCopyW(model, kPrinterNameChars, modelName);

    // The device name lives in the record too, so it is saved before the memset and written back
    // after it.
    wchar_t device[CCHDEVICENAME] = {};
    SafeCopyNW(device, CCHDEVICENAME, GetPublicDevMode()->dmDeviceName, CCHDEVICENAME);
    std::memset(GetWholeDevMode(), 0, kDevModeSize);
    SetResolution(360, 360);
    SetDeviceName(device);
    SetModelName(model);
    // The clearing also wiped the size and version fields that tell a reader of a DEVMODE where
    // the public part ends and how long the private part is, so they are written anew.
    SetSize(kPublicDevModeSize);
    SetDriverExtra(kPrivateDevModeSize);
    SetSpecVersion(kDevModeSpecVersion);
    SetDriverVersion(kDevModeDriverVersion);
    int fields = 0;
    GetModelDefaultFields(&fields);
    SetFields(static_cast<DWORD>(fields));
    SetOrientation(static_cast<short>(DMORIENT_PORTRAIT));
}

// The paper of the first source, the locale's default paper, and the free
// size and binding margin in the locale's unit.
void CData::ResetPaperForLocale() {
    // The first paper of the first source, preferably the locale's.
    const int metric = IsMetricLocale();
    const int kinds = metric ? 1 : 2;
    const DWORD firstSource = GetSourceBitForIndex(0);
    const int papers = PaperTableCount();
    // paper is the first match for both source and locale, usable the first the source accepts at
    // all. If paper 1 suits only the source and paper 3 suits both, 3 wins; without 3 it is 1, and
    // if the source accepts none it is 0.
    int paper = -1, usable = -1;
    for (int i = 0; i < papers && paper < 0; ++i) {
        if (!IsPaperForSourceBits(i, firstSource)) continue;
        if (usable < 0) usable = i;
        if (IsCapabilitySet(i, kinds)) paper = i;
    }
    if (paper < 0) paper = usable < 0 ? 0 : usable;
    CDevMode::SetPaperSize(FieldOf(&CCfgDat::GetPaperRecordId, paper));
    SetPaperIndex(0);
    SetPaperSource(FieldOf(&CCfgDat::GetSourceRecordId, 0), 0);

    // The locale's default paper, and the free size and binding margin in
    // the locale's unit. A model that flags no paper for the locale keeps
    // the paper chosen above.
    for (int i = 0; i < papers; ++i) {
        // This pass asks only about the locale, not about the source, and the first match ends it.
        if (!IsCapabilitySet(i, kinds)) continue;
        SetPaperSize(static_cast<short>(FieldOf(&CCfgDat::GetPaperRecordId, i)));
        SetPaperListIndex(i);
        break;
    }
    // The paper's dimensions are metric, so an inch locale needs them converted before they become
    // the free size.
    int size[2] = {GetPaperWidth(), GetPaperLength()};
    if (!metric) {
        size[0] = HundredthsInchFromMm(size[0]);
        size[1] = HundredthsInchFromMm(size[1]);
    }
    // One side below 1 discards both. The replacement dimensions are metric again, which is why
    // the conversion is repeated.
    if (size[0] < 1 || size[1] < 1) {
        GetDefaultPaperDimensions(&size[0], &size[1]);
        if (!metric) {
            size[0] = HundredthsInchFromMm(size[0]);
            size[1] = HundredthsInchFromMm(size[1]);
        }
    }
    SetFreeSize(size);
    // SetUnit is called directly because the size is already in this unit; SetUnits could convert
    // it a second time.
    SetUnit(metric ? kUnitTenthMillimetre : kUnitHundredthInch);
    ChangeDuplexFlags(dmflags::duplex::kMetricMargin, metric);
    SetMargin(metric ? kMetricBindingMargin : kInchBindingMargin);
}

// The public fields, the watermark defaults, the source options and the
// layout of the default record.
void CData::ResetPublicAndLayoutFields() {
    SetCopies(1);
    SetCollate(DMCOLLATE_FALSE);
    SetScale(100);
    SetTTOption(0);
    SetLogPixels(0);
    SetBitsPerPel(0);
    SetPelsWidth(0);
    SetPelsHeight(0);
    SetNup(0);
    SetDisplayFrequency(0);
    SetFormName(L"");
    SetResourceDefaults();
    SetPageReversed(0);
    SetMultiPage(1);
    SetPrivateVersion(kPrivateDevModeVersion);
    SetEndVersion(kPrivateDevModeVersion);
    SetPaperSourceIndex(0, 0);
    RecomputeDependentSettings();
    // Written again after the recompute, so the value is 1 at this point whatever that step did to
    // it.
    SetMultiPage(1);
    SetOptionWord(0);
    SetSourceOptions(0);
    RefreshDerived();
    if (TestModelHardware(model_hardware::kRollPaper)) {
        ChangeSourceOptions(1, 1);
        RefreshDerived();
    }
    if (TestModelHardware(model_hardware::kBorderlessExtension)) {
        const bool cutter =
            TestSourceSpecialFeed(GetDefaultSource()) == 1 && !TestCurrentSourceA(source_a::kNoOption472);
        // Replaces the low four bits as a group and keeps the rest, so bit 1 set for roll paper
        // above does not survive on its own. Options of 0x11 become 0x19 with a cutter and 0x10
        // without.
        SetSourceOptions((GetSourceOptions() & ~DWORD{0xF}) | (cutter ? 9 : 0));
    }
    if (TestModelHardware(model_hardware::kRollPaper | model_hardware::kBorderlessExtension)) SetRollIndex(0);
    ApplySourceOptionFlags();
    SetLayoutFlags(dmflags::LayoutWord{});
    ResetLayout();
    RecomputeResolution();
    CheckLayoutAgainstSource();
    // The output paper starts equal to the page paper, so the paper must have been chosen by now.
    SetOutputPaperSize(GetPaperSize());
    SetImageHeight(0);
    SetImageWidth(0);
    SetWatermarkAspect(0);
    SetMultiPageAux(0);
    SetPosterOptions(0);
    SetDuplex(static_cast<short>(DMDUP_SIMPLEX));
    SetColorCorrection(1);
}

// The media the current source takes by default, and its first item.
void CData::ResetMediaAndItem() {
    const DWORD sourceBit = GetSourceBit();
    const int media = MediaCount();
    // The first record that is both flagged as a default and accepted by the current source wins;
    // record 0 stands in when there is none.
    int defaultMedia = 0;
    for (int m = 0; m < media; ++m) {
        if (TestMediaRecordFlags(m, media::kDefaultForSource) && TestMediaSourceMask(m, sourceBit)) {
            defaultMedia = m;
            break;
        }
    }
    // Items refer to media by record id, not by table position, so the position is translated
    // before the search. If no item carries the id, item 0 is applied.
    const int mediaId = FieldOf(&CCfgDat::GetMediaRecordId, defaultMedia);
    int items = 0, item = 0;
    GetItemCountA(&items);
    for (int j = 0; j < items; ++j) {
        if (FieldOf(&CCfgDat::GetItemMediaId, j) == mediaId) {
            item = j;
            break;
        }
    }
    ApplyItemRecord(item);
}

// No colour management: profiles cleared, the intents and the method of
// the colour adjustment in force.
void CData::ResetColorDefaults() {
    SetColorManagementFlags(0);
    const BYTE cleared[32] = {};
    SetPrinterProfile1Block(cleared);
    for (auto set : {&CDevMode::SetSourceProfile1, &CDevMode::SetSourceProfile2, &CDevMode::SetSourceProfile3,
                     &CDevMode::SetPrinterProfile1, &CDevMode::SetPrinterProfile2, &CDevMode::SetPrinterProfile3})
        (this->*set)(L"");
    SetColorIntent(2);
    SetColorIntentB(2);
    SetColorIntentC(2);
    SetICMMethod(GetColorAdjustMethod() == 1 ? 2 : 3);
    SetDitherType(5);
    // The record stores the media's id, while GetMediaTypeIndex gives a table position.
    SetMediaType(static_cast<DWORD>(FieldOf(&CCfgDat::GetMediaRecordId, GetMediaTypeIndex())));
    SetColorMode(GetColorModeWord());
}

// Progress monitoring and bidirectional communication.
void CData::ResetJobOptions() {
    DWORD monitor = 0, monitorSize = sizeof monitor;
    // Monitoring counts as off only when the read succeeds, the value has the size of a DWORD and
    // it is 0. A missing value or one of another size leaves it on.
    const bool monitorOff = RegReadUserValue(nullptr, nullptr, kRegPmSetting, &monitor, &monitorSize,
                                             kViewDefault) == ERROR_SUCCESS &&
                            monitorSize == sizeof monitor && monitor == 0;
    dmflags::JobOptionWord jobOptions = dmflags::job::kJobFolderOption;
    if (!monitorOff) jobOptions |= dmflags::job::kProgressMonitor;
    DWORD comm = TestModelHardware(model_hardware::kBidiComm) ? 1 : 0;
    // Only the low 16 bits of the setting are compared. A value of 1 overrides the registry choice
    // by removing the monitor bit, and sets the low four bits of comm, giving 15 whether it was 0
    // or 1.
    if ((GetIniInt(L"ModelInfo", L"NoBidComm", 0, nullptr) & 0xFFFF) == 1) {
        jobOptions &= ~dmflags::job::kProgressMonitor;
        comm |= 15;
    }
    if (TestModelCapabilities(model_capabilities::kJobFlag4000)) jobOptions |= dmflags::job::kLayoutOption;
    SetJobOptions(jobOptions);
    SetJobStatus(0);
    SetCommWord(comm);
}

void CData::StoreModelKey() {
    BYTE key[kModelKeySize] = {};
    int variant = 0;
    GetModelOwnVariant(&variant);
    // The key is stored only when the lookup succeeds; otherwise the record's key field is left
    // untouched.
    if (GetModelKey(variant, key)) SetPrinterModelKey(key, kModelKeySize);
}
