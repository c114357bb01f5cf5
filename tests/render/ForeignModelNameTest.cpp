// A caller's record whose model name is not the printer's driver: the
// rendering exports build their settings for the printer's own model, which
// the record's public fields change, and make no folder or key by the
// record's name.
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "RenderSupport.h"
#include "driverentry/PrinterInterface.h"
#include "tests/common/GuardedBuffer.h"
#include "tests/common/PlacesSnapshot.h"

namespace {

// Names that climb out of the shared data folder and the maker's key, with
// either separator, or name a drive.
const wchar_t* const kForeignNames[] = {L"..\\..\\QZEVIL1", L"../../QZEVIL2", L"C:\\QZEVIL3", L"..\\QZEVIL4"};

// A printer whose name differs from its driver's, so that the settings
// show which of the two they were given.
const PrinterNames& ForeignPrinter() {
    static const PrinterNames names = OwnNameVariantPrinter(L"Foreign", {});
    return names;
}

constexpr size_t kModelNameAt = 224, kModelNameBytes = 64;
constexpr size_t kOutputPaperAt = 778;
constexpr short kFirstUserPaper = 768;

std::wstring ModelNameOf(const std::vector<BYTE>& record) {
    const auto* name = reinterpret_cast<const wchar_t*>(record.data() + kModelNameAt);
    return std::wstring(name, wcsnlen(name, kModelNameBytes / sizeof(wchar_t)));
}

// What the exports make of a record, each record of the caller against a
// page without access.
struct Made {
    std::vector<BYTE> geometry, names, ui;
    std::wstring settingsModel;
    int settingsOutputPaper = -1;
    int settingsOrientation = -1;
};

Made RunExports(const std::wstring& printer, const std::vector<BYTE>& record) {
    Made made;
    GuardedBuffer devMode(record.size());
    std::memcpy(devMode.data(), record.data(), record.size());
    for (DWORD kind : {1u, 2u}) {
        GuardedBuffer job(sizeof(JobDataRecord), 0);
        reinterpret_cast<JobDataRecord*>(job.data())->kind = kind;
        EXPECT_EQ(DRVUIGetJobDataEx2(devMode.record(), reinterpret_cast<JobDataRecord*>(job.data()), printer.c_str()), 1);
        (kind == 1 ? made.geometry : made.names) = job.bytes();
    }
    GuardedBuffer ui(sizeof(UIDataRecord), 0xEE);
    EXPECT_EQ(DRVUIGetUIData2(devMode.record(), reinterpret_cast<UIDataRecord*>(ui.data()), nullptr, printer.c_str()), 1);
    made.ui = ui.bytes();

    RequestParts parts;
    parts.record = record;
    Handle handle(printer, parts);
    if (handle.get() != nullptr) {
        made.settingsModel = handle.record()->settings->GetModelNamePtr();
        made.settingsOutputPaper = handle.record()->settings->GetOutputPaper();
        made.settingsOrientation = handle.record()->settings->CDevMode::GetOrientation();
        EXPECT_NE(handle.Make<RenderJobRecord>(kStructJob), nullptr);
    }
    return made;
}

// The model's default record for the printer.
std::vector<BYTE> ModelDefault() {
    std::vector<BYTE> record(kDevModeSize, 0);
    EXPECT_TRUE(BuildDriverDefaultDevMode(reinterpret_cast<DEVMODEW*>(record.data()), HandleOf(ForeignPrinter().printer),
                                          ForeignPrinter().printer.c_str()));
    return record;
}

// The same public part with another model's name and a user paper as the
// output paper in its private part.
std::vector<BYTE> ForeignRecord(const std::vector<BYTE>& own, const wchar_t* model) {
    std::vector<BYTE> record = own;
    std::memset(record.data() + kModelNameAt, 0, kModelNameBytes);
    std::memcpy(record.data() + kModelNameAt, model, wcslen(model) * sizeof(wchar_t));
    PokeAt<short>(record, kOutputPaperAt, kFirstUserPaper);
    return record;
}

// The settings start from the printer's stored default when it is the
// driver's own record (here A4 where the model's default is Letter), else
// from the model's default, as the printer was installed.
TEST(ForeignModelName, ExportsUseThePrintersOwnModelAndMakeNothingByTheName) {
    NoLeak noLeak;
    const std::wstring& printer = ForeignPrinter().printer;
    for (bool storedOwn : {false, true}) {
        SCOPED_TRACE(storedOwn ? "the printer's own stored default" : "no stored default of the driver");
        StoredDefaultKept kept(printer);
        if (storedOwn) {
            ASSERT_TRUE(StoreDefault(printer, OwnRecord(ForeignPrinter().driver)));
        }
        std::vector<BYTE> own = storedOwn ? StoredDefault(printer) : ModelDefault();
        ASSERT_EQ(own.size(), kDevModeSize);
        // A public field the caller changed, which a foreign record brings.
        PokeAt<short>(own, offsetof(DEVMODEW, dmOrientation), DMORIENT_LANDSCAPE);
        PokeAt<DWORD>(own, offsetof(DEVMODEW, dmFields), PeekAt<DWORD>(own, offsetof(DEVMODEW, dmFields)) | DM_ORIENTATION);
        ASSERT_EQ(ModelNameOf(own), ForeignPrinter().driver);
        ASSERT_NE(PeekAt<short>(own, kOutputPaperAt), kFirstUserPaper);
        // Whatever the printer's own record makes (its model key and
        // folder) is made before the places are looked at.
        const Made expected = RunExports(printer, own);
        EXPECT_EQ(expected.settingsModel, ForeignPrinter().driver);
        EXPECT_EQ(expected.settingsOrientation, DMORIENT_LANDSCAPE);
        EXPECT_EQ(PeekAt<WORD>(expected.geometry, offsetof(JobDataRecord, paperId)), storedOwn ? 9 : 1)
            << "A4 from the stored record, Letter from the model";

        for (const wchar_t* name : kForeignNames) {
            SCOPED_TRACE(std::string(name, name + wcslen(name)));
            const PlacesSnapshot before;
            const Made made = RunExports(printer, ForeignRecord(own, name));
            const std::vector<std::wstring> placed = PlacesSnapshot().MadeSince(before);
            EXPECT_TRUE(placed.empty()) << PlacesText(placed);
            EXPECT_EQ(made.settingsModel, ForeignPrinter().driver);
            EXPECT_EQ(made.settingsOutputPaper, expected.settingsOutputPaper) << "the private part is the printer's";
            EXPECT_EQ(made.settingsOrientation, DMORIENT_LANDSCAPE) << "the public part is the caller's";
            EXPECT_EQ(made.geometry, expected.geometry);
            EXPECT_EQ(made.names, expected.names);
            EXPECT_EQ(made.ui, expected.ui);
        }
    }
}

// The driver's own record keeps its private part: A4 stays the job's paper
// where the model's default is Letter.
TEST(ForeignModelName, TheDriversOwnRecordKeepsItsPrivatePart) {
    const Made made = RunExports(ForeignPrinter().printer, OwnRecord(ForeignPrinter().driver));
    EXPECT_EQ(made.settingsModel, ForeignPrinter().driver);
    EXPECT_EQ(made.settingsOutputPaper, 9);
    EXPECT_EQ(PeekAt<WORD>(made.geometry, offsetof(JobDataRecord, paperId)), 9);
}

// The record's name field is read to its last character for its end: a
// driver name of 31 characters ends on the field's last character, one of
// 32 is cut there as the printer's name is. Either is the driver's own
// record, kept whole: its A4 and two pages per sheet; the field filled to
// its end is another model's, whose fields the caller did not mark come
// from the model's default (Letter, one page).
TEST(ForeignModelName, TheNameFieldIsReadToItsLastCharacter) {
    const struct {
        const char* what;
        size_t driverChars;
        bool filled;  // the record's field without an end
        int multiPage;
        short paper;
    } cases[] = {
        {"a driver name of 31 characters", 31, false, 2, 9},
        {"a driver name of 32 characters", 32, false, 2, 9},
        {"the field filled to its end", 31, true, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // "QZ Test " and the rest.
        const std::wstring rest = L"Name" + std::wstring(c.driverChars - 12, L'n');
        const PrinterNames names = OwnNameVariantPrinter(rest, {});
        ASSERT_EQ(names.driver.size(), c.driverChars);
        std::vector<BYTE> record = OwnRecord(names.driver);
        ASSERT_EQ(ModelNameOf(record), names.driver.substr(0, kModelNameBytes / sizeof(wchar_t) - 1));
        if (c.filled) PokeAt<wchar_t>(record, kModelNameAt + kModelNameBytes - sizeof(wchar_t), L'n');
        PokeAt<short>(record, offsetof(DEVMODEW, dmOrientation), DMORIENT_LANDSCAPE);
        PokeAt<DWORD>(record, offsetof(DEVMODEW, dmFields), PeekAt<DWORD>(record, offsetof(DEVMODEW, dmFields)) | DM_ORIENTATION);
        CDevMode(reinterpret_cast<DEVMODEW*>(record.data())).SetMultiPageWord(2);
        RequestParts parts;
        parts.record = record;
        Handle handle(names.printer, parts);
        ASSERT_NE(handle.get(), nullptr);
        EXPECT_EQ(handle.record()->settings->GetMultiPageWord(), c.multiPage);
        EXPECT_EQ(handle.record()->settings->GetPaperSize(), c.paper) << "A4 of the record, Letter of the model";
        EXPECT_EQ(handle.record()->settings->CDevMode::GetOrientation(), DMORIENT_LANDSCAPE) << "the public part";
    }
}

}  // namespace
