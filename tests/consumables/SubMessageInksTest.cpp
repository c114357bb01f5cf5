// The sub-message's list of inks concerned, over printers whose driver data
// file names their cartridge types: which ink-state or warning bits mark an
// ink for each template, the all-inks check, and the names that join the
// status resources' ink name with the driver's type text.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "CartridgeTestSupport.h"
#include "TestSupport.h"
#include "host/PrinterInstall.h"
#include "printerstatus/PrinterStatus.h"
#include "statuscore/BaseInfo.h"

namespace {

// Printers of the demo model: its data file names the types CY QZ10C,
// MA QZ10M, YE QZ10Y and BK QZ10BK/QZ20BK; the second names no magenta.
const wchar_t kNamedInks[] = L"QZ Sub-message Inks";
const wchar_t kNoMagenta[] = L"QZ Sub-message Inks Without Magenta";

bool InstallInkPrinters() {
    PrinterSetup named;
    named.printerName = kNamedInks;
    PrinterSetup noMagenta;
    noMagenta.printerName = noMagenta.driverName = kNoMagenta;
    noMagenta.dataFileName = L"QZSUBINK.VIF";
    noMagenta.changes = {{L"InkInfo", L"MA", std::nullopt}};
    InstallReport report;
    return InstallPrinter(named, report) && InstallPrinter(noMagenta, report);
}

// The English status resources as the current module and the printer's
// name in the printer information, as the status window has them.
class SubMessageInksTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static const bool installed = InstallInkPrinters();
        ASSERT_TRUE(installed);
    }
    void SetUp() override {
        m_resources = LoadLibraryExW(ProgramFolderFile(kStatusResources).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(m_resources, nullptr);
        m_previous = CRefString::GetResourceModule();
        CRefString::SetResourceModule(m_resources);
    }
    void TearDown() override {
        CRefString::SetResourceModule(m_previous);
        if (m_resources) FreeLibrary(m_resources);
        StatusProfile().printerInfo.EndSession();
        DeleteUserTree(kStatusTree);
    }
    void UsePrinter(const wchar_t* printer, const wchar_t* driver) {
        StatusProfile().printerInfo.EndSession();
        StatusProfile().printerInfo.SetPrinterInformation(printer, driver, L"FILE:", L"QZ-100", L"", L"", nullptr);
        ASSERT_EQ(Text(StatusProfile().printerInfo.Snapshot().printerName), printer);
    }

    HMODULE m_resources = nullptr;
    HMODULE m_previous = nullptr;
};

struct InkBits {
    DWORD states;
    DWORD warnings;
};

// The sub-message of a status whose row names the template and whose
// record holds the bits and the ink codes of slots 0 to 3.
std::wstring SubMessage(int id, InkBits bits, const WORD (&codes)[4]) {
    StatusReplyRecord record{};
    record.inkStateBits = bits.states;
    record.warningBits = bits.warnings;
    record.inkCodeCount = 4;
    for (int i = 0; i < 4; ++i) record.inkCodes[i] = codes[i];
    StatusClassInfo row{};
    row.subMessageId = id;
    CPrinterStatus status(&record, row, StatusViewRow{}, TroubleDialogInfo{}, 0);
    CRefString text;
    const int length = status.GetSubMessage(text, StatusProfile().printerInfo.Snapshot().printerName);
    EXPECT_EQ(length, text.GetLength());
    return Text(text);
}

// Headings of the English templates, each followed by the list.
std::wstring Heading(int id) {
    switch (id) {
        case 3024: return L"Replace these ink cartridges:\r\n";
        case 3026: return L"Check these ink cartridges:\r\n";
        case 3029: return L"These ink cartridges cannot be recognised:\r\n";
        case 3032: return L"These ink cartridges must be replaced:\r\n";
        case 3047: return L"These ink cartridges are not installed:\r\n";
        case 3051: return L"Ink is low in:\r\n";
        case 3052: return L"Ink is running out in:\r\n";
    }
    return L"?";
}

// The list of the inks named by letters, in slot order: C, M, Y, K.
std::wstring Inks(const char* letters) {
    std::wstring list;
    for (const char* c = letters; *c; ++c) {
        switch (*c) {
            case 'C': list += L"Cyan QZ10C\r\n"; break;
            case 'M': list += L"Magenta QZ10M\r\n"; break;
            case 'Y': list += L"Yellow QZ10Y\r\n"; break;
            case 'K': list += L"Black QZ10BK/QZ20BK\r\n"; break;
        }
    }
    return list;
}

const WORD kUsualCodes[4] = {3, 4, 5, 1};

// Ink i's bits are 4i to 4i + 3 of the state word and of the warning word.
TEST_F(SubMessageInksTest, EachTemplateListsTheInksItsBitsMark) {
    UsePrinter(kNamedInks, kDemoDriverName);
    const struct {
        int id;
        InkBits bits;
        const char* inks;
    } cases[] = {
        // Each ink's check bit on all four inks names all four; on three
        // it names none, as the check bit alone marks no ink here.
        {3024, {0x8888, 0}, "CMYK"},
        {3024, {0x0888, 0}, ""},
        {3024, {0x8000, 0}, ""},
        // The three low bits of an ink, one at a time.
        {3024, {0x0001, 0}, "C"},
        {3024, {0x0020, 0}, "M"},
        {3024, {0x0400, 0}, "Y"},
        {3024, {0x1000, 0}, "K"},
        {3029, {0x8888, 0}, "CMYK"},
        {3029, {0x0402, 0}, "CY"},
        {3032, {0x2101, 0}, "CYK"},
        {3047, {0x8888, 0}, "CMYK"},
        {3047, {0x4000, 0}, "K"},
        // Replace, unknown or check: bits 4i + 1 to 4i + 3, never 4i.
        {3026, {0x1111, 0}, ""},
        {3026, {0x0008, 0}, "C"},
        {3026, {0x2040, 0}, "MK"},
        {3026, {0x0C00, 0}, "Y"},
        {3026, {0x8888, 0}, "CMYK"},
        // The warnings: bit 4i for the low ink, 4i + 1 for the other.
        {3051, {0, 0x0011}, "CM"},
        {3051, {0, 0x2222}, ""},
        {3051, {0xFFFF, 0}, ""},
        {3052, {0, 0x2200}, "YK"},
        {3052, {0, 0x1111}, ""},
        {3052, {0xFFFF, 0}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " states 0x" << std::hex << c.bits.states << " warnings 0x"
                                        << c.bits.warnings);
        EXPECT_EQ(SubMessage(c.id, c.bits, kUsualCodes), Heading(c.id) + Inks(c.inks));
    }
}

TEST_F(SubMessageInksTest, AnInkIsNamedOnlyWhenItsSlotHoldsItsCodeAndBothNamesAreThere) {
    UsePrinter(kNamedInks, kDemoDriverName);
    // Black and cyan swapped: slots 0 and 3 hold codes their rows do not.
    const WORD swapped[4] = {1, 4, 5, 3};
    EXPECT_EQ(SubMessage(3024, {0x1111, 0}, swapped), Heading(3024) + Inks("MY"));
    EXPECT_EQ(SubMessage(3024, {0x8888, 0}, swapped), Heading(3024) + Inks("MY"));
    // A finished text takes no list, whatever the bits.
    EXPECT_EQ(SubMessage(3025, {0x8888, 0xFFFF}, kUsualCodes), L"Another program is printing to the printer.");

    // The magenta cartridge has no type text: it is left out.
    UsePrinter(kNoMagenta, kNoMagenta);
    EXPECT_EQ(SubMessage(3024, {0x8888, 0}, kUsualCodes), Heading(3024) + Inks("CYK"));
}

}  // namespace
