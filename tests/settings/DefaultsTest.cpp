// Unit words, their conversions, the registry and driver-file inputs of the
// default record, and the locale's papers of the source and paper chains.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/common/SettingsSupport.h"

TEST(Units, FreeSizeConversions) {
    const struct {
        WORD from;
        int width, length;
        int to;
        int newWidth, newLength;
    } cases[] = {
        {1, 2100, 2970, 2, 827, 1169},  // A4 in hundredths of an inch
        {2, 850, 1100, 1, 2159, 2794},  // Letter in tenths of a millimetre
        {1, 2100, 2970, 1, 2100, 2970}, // the unit in force changes nothing
    };
    for (const auto& c : cases) {
        Settings s = SettingsFor(kBase, [&](CDevMode& r) {
            r.SetUnit(c.from);
            const int size[2] = {c.width, c.length};
            r.SetFreeSize(size);
        });
        s->SetUnits(c.to);
        EXPECT_EQ(s.At<WORD>(776), c.to);
        EXPECT_EQ(s.At<int>(768), c.newWidth) << c.from << " to " << c.to;
        EXPECT_EQ(s.At<int>(772), c.newLength) << c.from << " to " << c.to;
    }
}

TEST(Units, BindingMarginInEitherUnit) {
    Settings s = SettingsFor(kBase, [](CDevMode& r) { r.SetDuplexFlags(0x10); });
    EXPECT_EQ(s->IsMetricUnits(), 1);
    EXPECT_EQ(s->SetMarginInches(30), 12) << "3.0 mm is 0.12 inch";
    EXPECT_EQ(s->IsInchUnits(), 1);
    EXPECT_EQ(s.At<WORD>(902), 12);
    EXPECT_EQ(s->SetMarginMillimetres(12), 30) << "0.12 inch is 3.0 mm by the margin's rounding";
    EXPECT_EQ(s->IsMetricUnits(), 1);
    EXPECT_EQ(s.At<WORD>(902), 30);
    EXPECT_EQ(s->SetMarginMillimetres(100), 254);
    EXPECT_EQ(s.At<WORD>(902), 254);
}

// The default record takes the progress-monitor setting of the model key
// and the bidirectional-communication key of the driver data file.
TEST(DefaultInputs, ProgressMonitorAndCommunication) {
    const std::wstring& printer = PrinterOf(kBase);
    Settings s = SettingsFor(kBase);
    wchar_t dataFile[MAX_PATH] = {};
    ASSERT_TRUE(s->Flnx().GetDataFilePath(dataFile, MAX_PATH));
    // The data file's own key is given back after each case: the other
    // tests read it.
    wchar_t original[16] = {};
    const bool hadKey = GetPrivateProfileStringW(L"ModelInfo", L"NoBidComm", L"\x01", original, 16, dataFile) > 0 &&
                        original[0] != L'\x01';
    const struct {
        const char* what;
        int monitor;  // -1 none
        const wchar_t* noBidComm;
        DWORD jobOptions, comm;
    } cases[] = {
        {"no setting, no key", -1, nullptr, 0x50, 1},
        {"monitoring off", 0, nullptr, 0x10, 1},
        {"monitoring on", 1, nullptr, 0x50, 1},
        {"no bidirectional communication", -1, L"1", 0x10, 15},
        {"a key of another value", -1, L"2", 0x50, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.monitor >= 0) {
            const DWORD value = static_cast<DWORD>(c.monitor);
            SetModelValue(printer, L"PMSetting", REG_DWORD, &value, sizeof value);
        }
        if (c.noBidComm != nullptr) WritePrivateProfileStringW(L"ModelInfo", L"NoBidComm", c.noBidComm, dataFile);
        EXPECT_EQ(s->GetOrgDevMode(), 1);
        DeleteModelValue(printer, L"PMSetting");
        WritePrivateProfileStringW(L"ModelInfo", L"NoBidComm", hadKey ? original : nullptr, dataFile);
        EXPECT_EQ(s.At<DWORD>(460), c.jobOptions);
        EXPECT_EQ(s.At<DWORD>(292), c.comm);
    }
}

// Run in both locales (settings_defaults_metric, settings_defaults_us):
// where nothing else fits, the paper is the locale's default paper of the
// source, measured in 0.1 mm.
namespace {

struct LocalePaper {
    short id;
    short index;
    short width, length;  // 0.1 mm
    WORD unit;
    int freeWidth, freeLength;
};

// Whether this run's user locale measures in metric units, as the test
// run says or else as the locale itself says.
bool MetricRun() {
    if (const char* expected = std::getenv("QZ_EXPECT_MEASURE")) return std::string(expected) == "metric";
    wchar_t measure[3] = {};
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, measure, 3);
    return std::wstring(measure) == L"0";
}

LocalePaper LocalePaperOf(CData& data) {
    if (data.IsMetricLocale()) return {9, 0, 2100, 2970, 1, 2100, 2970};
    return {1, 1, 2159, 2794, 2, 850, 1100};
}

}  // namespace

TEST(LocalePapers, SourceThatCannotFeedThePaper) {
    Settings s = SettingsFor(kBase, [](CDevMode& r) {
        r.SetDefaultSource(256);  // rear feeder with Legal
        r.SetSourceTableIndex(2);
        r.SetPaperSize(5);
        r.SetPaperIndex(3);
        r.SetOutputPaper(5);
    });
    const LocalePaper paper = LocalePaperOf(*s);
    s->SetPaperSource(7, 1);  // the auto sheet feeder takes no Legal
    EXPECT_EQ(s.At<short>(88), 7);
    EXPECT_EQ(s.At<short>(78), paper.id);
    EXPECT_EQ(s.At<short>(322), paper.index);
    EXPECT_EQ(s.At<short>(82), paper.width);
    EXPECT_EQ(s.At<short>(80), paper.length);
    EXPECT_EQ(s.At<WORD>(778), paper.id) << "nor does it feed the Legal output paper";
}

TEST(LocalePapers, CustomSizeOutsideTheSource) {
    Settings s = SettingsFor(kBase, [](CDevMode& r) {
        r.SetPaperSize(256);
        r.SetPaperIndex(5);
        r.SetUnit(1);
        const int size[2] = {3000, 3000};  // wider than the auto feeder's 215.9 mm
        r.SetFreeSize(size);
    });
    const LocalePaper paper = LocalePaperOf(*s);
    s->SetPaperSource(7, 1);
    EXPECT_EQ(s.At<short>(78), paper.id);
    EXPECT_EQ(s.At<WORD>(778), paper.id);
    EXPECT_EQ(s.At<short>(82), paper.width);
    EXPECT_EQ(s.At<WORD>(776), paper.unit);
    EXPECT_EQ(s.At<int>(768), paper.freeWidth) << "the free size once, in the locale's unit";
    EXPECT_EQ(s.At<int>(772), paper.freeLength);
}

// On the borderless-extension model a front tray (258) takes 89 to 215.9
// mm by 127 to 297 mm and feeds A4 only, the paper of both locales there.
// A free size beyond it becomes A4 with the free size rewritten in the
// locale's unit, 827 x 1169 hundredths of an inch for an inch locale; one
// within it leaves the free size as it was, though the tray cannot feed it.
TEST(LocalePapers, CustomSizeBeyondAFrontTray) {
    const struct {
        const char* what;
        int width, length;
        bool beyond;
    } cases[] = {{"wider than the tray", 3000, 2000, true}, {"within the tray's limits", 2000, 2500, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Settings s = SettingsFor(kBorderlessExt, [&](CDevMode& r) {
            r.SetPaperSize(256);
            r.SetPaperIndex(5);
            r.SetOutputPaper(256);
            r.SetUnit(1);
            const int size[2] = {c.width, c.length};
            r.SetFreeSize(size);
        });
        s->SetPaperSource(258, 1);
        EXPECT_EQ(s.At<short>(78), 9);
        EXPECT_EQ(s.At<WORD>(778), 9);
        EXPECT_EQ(s.At<short>(82), 2100);
        EXPECT_EQ(s.At<short>(80), 2970);
        const bool metric = MetricRun();
        EXPECT_EQ(s.At<WORD>(776), c.beyond && !metric ? 2 : 1);
        EXPECT_EQ(s.At<int>(768), !c.beyond ? c.width : metric ? 2100 : 827);
        EXPECT_EQ(s.At<int>(772), !c.beyond ? c.length : metric ? 2970 : 1169);
    }
}

TEST(LocalePapers, ManualFeedSkipsTheCustomSizeCheck) {
    Settings s = SettingsFor(kBase, [](CDevMode& r) {
        r.SetPaperSize(256);
        r.SetPaperIndex(5);
        r.SetUnit(1);
        const int size[2] = {5000, 5000};
        r.SetFreeSize(size);
    });
    s->SetPaperSource(4, 1);
    EXPECT_EQ(s.At<short>(78), 256);
    EXPECT_EQ(s.At<int>(768), 5000);
}

TEST(LocalePapers, DefaultPaperOfTheSource) {
    Settings s = SettingsFor(kBase, [](CDevMode& r) {
        r.SetDefaultSource(4);
        r.SetSourceTableIndex(3);
    });
    const LocalePaper paper = LocalePaperOf(*s);
    EXPECT_EQ(s->GetDefaultPaperIndexForSource(), paper.index);
    s->ComputeDefaultPaperForLocale();
    EXPECT_EQ(s.At<short>(78), paper.id);
    EXPECT_EQ(s.At<DWORD>(72) & (DM_PAPERWIDTH | DM_PAPERLENGTH), static_cast<DWORD>(DM_PAPERWIDTH | DM_PAPERLENGTH));
    int limits[4] = {};
    EXPECT_EQ(s->GetSourceSizeLimits(&limits[0], &limits[1], &limits[2], &limits[3], 4), 1);
    if (paper.unit == 1) {
        EXPECT_EQ(limits[0], 1000);
        EXPECT_EQ(limits[1], 3290);
        EXPECT_EQ(limits[2], 4830);
        EXPECT_EQ(limits[3], 1480);
    } else {
        EXPECT_EQ(limits[0], 394) << "100 mm in hundredths of an inch";
        EXPECT_EQ(limits[1], 1295);
    }
    EXPECT_EQ(s->GetSourceSizeLimits(&limits[0], &limits[1], &limits[2], &limits[3], 999), 0);
}

// The output paper the layout step picks for the locale: inch users get
// the first paper flagged for them that the source feeds, metric users the
// last. The print-options model flags Letter and then 4x6 for inch locales,
// A4 and then A5 for metric ones, all fed by the auto sheet feeder.
TEST(LocalePapers, OutputPaperOfTheLayoutStep) {
    Settings s = SettingsFor(L"QZDEMO-print-options.CFG", [](CDevMode& r) { r.SetLayoutFlags(dmflags::layout::kOutputPaper); });
    s->SetLayoutMode(2);
    if (MetricRun())
        EXPECT_EQ(s.At<WORD>(778), 11) << "the last metric paper, A5";
    else
        EXPECT_EQ(s.At<WORD>(778), 1) << "the first inch paper, Letter";
}
