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

constexpr DWORD kMetricMargin = 0x10;  // duplex flags (byte 896): binding margin in 0.1 mm
constexpr int kMetricBindingMargin = 30;
constexpr int kInchBindingMargin = 12;
constexpr UINT kWatermarkColourLetters = 1831;

}  // namespace

// ------------------------------------------------------------ locale and units

int CData::IsMetricLocale() {
    wchar_t measure[3] = {};
    if (!GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, measure, 3)) return 1;
    return measure[0] == L'1' && measure[1] == 0 ? 0 : 1;
}

int CData::IsCapabilitySet(int paperIndex, int kinds) {
    return ((kinds & 1) && TestDat1Flags4(paperIndex, paper_locale::kMetricDefault)) ||
                   ((kinds & 2) && TestDat1Flags4(paperIndex, paper_locale::kInchDefault))
               ? 1
               : 0;
}

int CData::IsMetricUnits() { return TestPrivFlags896(kMetricMargin); }

int CData::IsInchUnits() { return TestPrivFlags896(kMetricMargin) ? 0 : 1; }

int CData::SetMarginInches(int margin) {
    SetPrivFlags896(kMetricMargin, 0);
    const int converted = HundredthsInchFromMm(static_cast<short>(margin));
    SetMargin(converted);
    return static_cast<WORD>(converted);
}

int CData::SetMarginMillimetres(int margin) {
    SetPrivFlags896(kMetricMargin, 1);
    const int converted = MarginMmFromHundredthsInch(static_cast<short>(margin));
    SetMargin(converted);
    return static_cast<WORD>(converted);
}

void CData::SetUnits(int unit) {
    if (unit != GetPriv776()) ConvertCustomSizeUnits(unit);
    SetPriv776(unit);
}

void CData::ConvertCustomSizeUnits(int unit) {
    if (unit == GetPriv776()) return;
    const bool toMetric = unit == 1;
    SetPriv768(toMetric ? MmFromHundredthsInch(GetPriv768()) : HundredthsInchFromMm(GetPriv768()));
    SetPriv772(toMetric ? MmFromHundredthsInch(GetPriv772()) : HundredthsInchFromMm(GetPriv772()));
}

// ------------------------------------------------------------ resource defaults

void CData::StoreUiResourceLanguage() {
    wchar_t path[MAX_PATH] = {};
    SetPriv222(Flnx().GetUIResModulePath(path, MAX_PATH) ? ResourceModuleLanguage(path) : 1033);
}

void CData::SetResourceDefaults() {
    SetPriv904(0);
    SetPriv906(0);
    SetWatermarkStyle(0);
    SetPriv932(50);
    const int rectangle[4] = {};
    SetPrivBlock912(rectangle);
    SetPriv934(20);
    SetPriv936(0);
    SetPriv928(0);

    wchar_t path[MAX_PATH] = {};
    if (!Flnx().GetUIResModulePath(path, MAX_PATH)) return;
    wchar_t letters[MAX_PATH + 1] = {};
    if (CachedResourceString(path, kWatermarkColourLetters, letters, MAX_PATH + 1) < 0) return;
    const int index = GetPriv904();
    SetPriv928(WatermarkColourOfLetter(index >= 0 && index < MAX_PATH ? letters[index] : 0));
}

// ------------------------------------------------------------ the default record

int CData::GetOrgDevMode() {
    wchar_t model[kModelNameChars] = {};
    SafeCopyNW(model, kModelNameChars, GetPrivPtr224(), kModelNameChars);
    ResetToDefaults(model);
    SetDeviceName(m_szPrinterName);
    return 1;
}

int CData::ResetToDefaults(const wchar_t* modelName) {
    // The name may lie in the record that is about to be cleared.
    wchar_t model[kPrinterNameChars] = {};
    if (modelName != nullptr) SafeCopyW(model, kPrinterNameChars, modelName);

    wchar_t device[CCHDEVICENAME] = {};
    SafeCopyNW(device, CCHDEVICENAME, GetPublicDevMode()->dmDeviceName, CCHDEVICENAME);
    std::memset(GetWholeDevMode(), 0, kDevModeSize);
    SetPriv784Pair(360, 360);
    SetDeviceName(device);
    SetPrivString224(model);
    SetSize(kPublicDevModeSize);
    SetDriverExtra(kPrivateDevModeSize);
    SetSpecVersion(kDevModeSpecVersion);
    SetDriverVersion(kDevModeDriverVersion);
    int fields = 0;
    GetInfo12(&fields);
    SetFields(static_cast<DWORD>(fields));
    SetOrientation(static_cast<short>(DMORIENT_PORTRAIT));

    // The first paper of the first source, preferably the locale's.
    const int metric = IsMetricLocale();
    const int kinds = metric ? 1 : 2;
    const DWORD firstSource = GetSourceBitForIndex(0);
    const int papers = PaperTableCount();
    int paper = -1, usable = -1;
    for (int i = 0; i < papers && paper < 0; ++i) {
        if (!IsPaperForSourceBits(i, firstSource)) continue;
        if (usable < 0) usable = i;
        if (IsCapabilitySet(i, kinds)) paper = i;
    }
    if (paper < 0) paper = usable < 0 ? 0 : usable;
    CDevMode::SetPaperSize(FieldOf(&CCfgDat::GetDat1Field0, paper));
    SetPriv322(0);
    SetPaperSource(FieldOf(&CCfgDat::GetDat3Field0, 0), 0);

    // The locale's default paper, and the free size and binding margin in
    // the locale's unit. A model that flags no paper for the locale keeps
    // the paper chosen above.
    for (int i = 0; i < papers; ++i) {
        if (!IsCapabilitySet(i, kinds)) continue;
        SetPaperSize(static_cast<short>(FieldOf(&CCfgDat::GetDat1Field0, i)));
        SetPaperListIndex(i);
        break;
    }
    int size[2] = {GetPaperWidth(), GetPaperLength()};
    if (!metric) {
        size[0] = HundredthsInchFromMm(size[0]);
        size[1] = HundredthsInchFromMm(size[1]);
    }
    if (size[0] < 1 || size[1] < 1) {
        GetDefaultPaperDimensions(&size[0], &size[1]);
        if (!metric) {
            size[0] = HundredthsInchFromMm(size[0]);
            size[1] = HundredthsInchFromMm(size[1]);
        }
    }
    SetPriv768Pair(size);
    SetPriv776(metric ? kUnitTenthMillimetre : kUnitHundredthInch);
    SetPrivFlags896(kMetricMargin, metric);
    SetMargin(metric ? kMetricBindingMargin : kInchBindingMargin);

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
    SetOptionFlag256(0);
    SetMultiPage(1);
    SetPriv220(kPrivateDevModeVersion);
    SetPriv1014(kPrivateDevModeVersion);
    SetPaperSourceIndex(0, 0);
    RecomputeDependentSettings();
    SetMultiPage(1);
    SetPriv468(0);
    SetPriv472(0);
    RefreshDerived();
    if (TestInfoFlags28(info28::kRollPaper)) {
        SetPrivFlags472(1, 1);
        RefreshDerived();
    }
    if (TestInfoFlags28(info28::kBorderlessExtension)) {
        const bool cutter =
            TestSourceFlagsA4000(GetDefaultSource()) == 1 && !TestCurrentSourceA(source_a::kNoOption472);
        SetPriv472((GetPriv472() & ~DWORD{0xF}) | (cutter ? 9 : 0));
    }
    if (TestInfoFlags28(info28::kRollPaper | info28::kBorderlessExtension)) SetPriv762(0);
    ApplySourceOptionFlags();
    SetPriv888(0);
    ResetLayout();
    RecomputeResolution();
    CheckLayoutAgainstSource();
    SetOutputPaperSize(GetPaperSize());
    SetPriv796(0);
    SetPriv792(0);
    SetPriv936(0);
    SetPriv876(0);
    SetPosterOptions(0);
    SetDuplex(static_cast<short>(DMDUP_SIMPLEX));
    SetColorCorrection(1);

    // The media the current source takes by default, and its first item.
    const DWORD sourceBit = GetSourceBit();
    const int media = MediaCount();
    int defaultMedia = 0;
    for (int m = 0; m < media; ++m) {
        if (TestDat6Flags8(m, media::kDefaultForSource) && TestDat6Flags4(m, sourceBit)) {
            defaultMedia = m;
            break;
        }
    }
    const int mediaId = FieldOf(&CCfgDat::GetDat6Field0, defaultMedia);
    int items = 0, item = 0;
    GetItemCountA(&items);
    for (int j = 0; j < items; ++j) {
        if (FieldOf(&CCfgDat::GetItemField8, j) == mediaId) {
            item = j;
            break;
        }
    }
    ApplyItemRecord(item);

    StoreModelKey();
    ApplyPrintModeResolution();
    RecomputeResolution();

    SetPriv748(0);
    const BYTE cleared[32] = {};
    SetPrivBlock640(cleared);
    for (auto set : {&CDevMode::SetPrivString544, &CDevMode::SetPrivString576, &CDevMode::SetPrivString608,
                     &CDevMode::SetPrivString640, &CDevMode::SetPrivString672, &CDevMode::SetPrivString704})
        (this->*set)(L"");
    SetColorIntent(2);
    SetColorIntentB(2);
    SetColorIntentC(2);
    SetICMMethod(GetPriv344() == 1 ? 2 : 3);
    SetDitherType(5);
    SetMediaType(static_cast<DWORD>(FieldOf(&CCfgDat::GetDat6Field0, GetMediaTypeIndex())));
    SetColorMode(GetPriv340());

    // Progress monitoring and bidirectional communication.
    DWORD monitor = 0, monitorSize = sizeof monitor;
    const bool monitorOff = RegReadUserValue(nullptr, nullptr, kRegPmSetting, &monitor, &monitorSize,
                                             kViewDefault) == ERROR_SUCCESS &&
                            monitorSize == sizeof monitor && monitor == 0;
    DWORD jobOptions = monitorOff ? 0x10 : 0x50;
    DWORD comm = TestInfoFlags28(info28::kBidiComm) ? 1 : 0;
    if ((GetIniInt(L"ModelInfo", L"NoBidComm", 0, nullptr) & 0xFFFF) == 1) {
        jobOptions &= ~DWORD{0x40};
        comm |= 15;
    }
    if (TestInfoFlags24(info24::kJobFlag4000)) jobOptions |= 0x4000;
    SetPriv460(jobOptions);
    SetPriv464(0);
    SetPriv292(comm);

    RefreshDerived();
    ApplyPaperMarginChoice();
    if (TestInfoFlags28(info28::kBorderlessExtension)) {
        SetPriv478(0);
        SetPriv416(0);
        SetPriv417(0);
    }
    SetPrivFlags456(16, TestInfoFlags20(info20::kOption456Bit16));
    StoreUiResourceLanguage();
    RecomputeDependentSettings();
    SetPrivFlags460(0x80, 0);
    return 1;
}

void CData::StoreModelKey() {
    BYTE key[kModelKeySize] = {};
    int variant = 0;
    GetInfo112(&variant);
    if (GetModelKey(variant, key)) SetPrivBlock304(key, kModelKeySize);
}
