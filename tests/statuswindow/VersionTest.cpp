// The version dialog: the profile's data version, the product versions of
// the status program, the status library and the driver's further
// program, and the communication library's line by the library's level,
// name, agent type and registry values.
#include <string>
#include <vector>

#include "ConfigPrinter.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "statuswindow/VersionDlg.h"
#include "tests/common/modal/ModalDriver.h"

namespace {

// The key is machine-wide, so what one test writes stays for the next one unless Driver or
// TearDown deletes it.
const wchar_t kInfoKey[] = L"Software\\VEXOR\\VQAPIInfo";
// The order counts: Driver pairs entry i here with entry i of its info argument, so a case's {L"",
// L"1.00"} sets VQAPIVersion to an empty text and Version to 1.00.
const wchar_t* const kInfoValues[] = {L"VQAPIVersion", L"Version", L"VQAPI4Version", L"VQAPI2Version"};

// What the dialog shows: each line's text, "" when hidden.
struct Lines {
    // An empty text may also come from a visible item without text, so the labels' visibility is
    // kept apart in the flags.
    std::wstring profile, program, library, comm, further;
    bool commLabel, furtherLabel, notice;
};

// A test first writes its driver values with Driver, then opens the dialog with Show and compares
// the returned Lines.
class VersionTest : public StatusWindowTest {
protected:
    // The values go before the base class takes its own setup down. Deleting one that is already
    // absent just returns an error, which is ignored.
    void TearDown() override {
        for (const wchar_t* value : kInfoValues) RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kInfoKey, value);
        StatusWindowTest::TearDown();
    }
    // The driver's values beside the printer's own, and the values of the
    // communication library's key (null: absent).
    void Driver(const std::vector<ConfigPrinter::Value>& values, const std::vector<const wchar_t*>& info) {
        using namespace ConfigPrinter;
        // These three are written for each case, since WriteSetupData gets one complete list; a
        // case's own values are appended after them.
        std::vector<Value> all = {ConfigPrinter::Driver("ModelID", Quoted(kModel)),
                                  ConfigPrinter::Driver("InstallPath", Quoted(ProgramFolderFile(L""))),
                                  ConfigPrinter::Driver("Profile", Quoted(m_profile))};
        all.insert(all.end(), values.begin(), values.end());
        WriteSetupData(all);
        // The loop covers all four names even when info is shorter: {L"4.10"} writes the first and
        // deletes the other three, so nothing of an earlier case remains.
        for (size_t i = 0; i < 4; ++i) {
            // A null entry and one past the end both mean absent, while L"" is written as a
            // present but empty value. The size is in bytes with the terminator: "4.10" takes (4 +
            // 1) * 2 = 10.
            if (i < info.size() && info[i])
                RegSetKeyValueW(HKEY_LOCAL_MACHINE, kInfoKey, kInfoValues[i], REG_SZ, info[i],
                                static_cast<DWORD>((wcslen(info[i]) + 1) * sizeof(wchar_t)));
            else
                RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kInfoKey, kInfoValues[i]);
        }
    }
    // Opens the dialog, reads it and closes it; expected chooses both the way of closing and the
    // result that DoModal must return.
    Lines Show(INT_PTR expected = IDOK) {
        Lines lines;
        CVersionDlg dialog(m_printer);
        ModalDriver driver;
        // DoModal returns only after the dialog has ended, so the reading and closing are
        // registered beforehand and run while it is open. The captured locals outlive that call.
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& window) {
            auto line = [&](int id) { return Shown(window.window, id) ? ItemText(window.window, id) : L""; };
            lines.profile = line(kVersionProfile);
            lines.program = line(kVersionStatusProgram);
            lines.library = line(kVersionStatusLibrary);
            lines.comm = line(kVersionComm);
            lines.further = line(kVersionFurther);
            lines.commLabel = Shown(window.window, kVersionCommLabel);
            lines.furtherLabel = Shown(window.window, kVersionFurtherLabel);
            lines.notice = Shown(window.window, kVersionNotice1) && Shown(window.window, kVersionNotice2);
            EXPECT_EQ(Shown(window.window, kVersionNotice1), Shown(window.window, kVersionNotice2));
            // WM_CLOSE is posted, not sent, so this handler returns before the dialog acts on it.
            if (expected == IDOK)
                window.Press(IDOK);
            else
                PostMessageW(window.window, WM_CLOSE, 0, 0);
        });
        EXPECT_EQ(dialog.DoModal(), expected);
        EXPECT_TRUE(driver.Done()) << driver.Report();
        return lines;
    }
};

using ConfigPrinter::Quoted;
// Puts plain double quotes around the text without escaping anything, which suits bare names; the
// paths in these tests go through Quoted instead.
ConfigPrinter::Value Text(const char* name, const char* text) { return ConfigPrinter::Driver(name, "\"" + std::string(text) + "\""); }
ConfigPrinter::Value Number(const char* name, int value) { return ConfigPrinter::Driver(name, std::to_string(value)); }

TEST_F(VersionTest, TheCommunicationLibrarysLine) {
    struct Case {
        const char* name;
        std::vector<ConfigPrinter::Value> values;
        std::vector<const wchar_t*> info;  // VQAPIVersion, Version, VQAPI4Version, VQAPI2Version
        const wchar_t* comm;               // null: the line is hidden
    };
    // Four different texts, so the line shown tells which registry value was read: 4.50 can only
    // be VQAPI4Version, 2.20 only VQAPI2Version.
    const std::vector<const wchar_t*> all = {L"4.10", L"1.00", L"4.50", L"2.20"};
    // A level picks the value, and without a level the library's name does. With an agent type of
    // 1, level 4 needs a network name to show anything, and then joins both versions as "4.50 /
    // 4.10", or shows 4.10 alone when its own value is absent. Level 1 falls back from an empty
    // VQAPIVersion to Version.
    const Case cases[] = {
        {"level 4", {Number("VQAPI_VERSION", 4), Text("VQAPI32", "VQAPI64.DLL")}, all, L"Ver. 4.50"},
        {"level 4, an agent with a network name",
         {Number("VQAPI_VERSION", 4), Number("SAgentType", 1), Text("ADDNETWORK_NAME", "QZNET")}, all,
         L"Ver. 4.50 / 4.10"},
        {"level 4, an agent without a network name", {Number("VQAPI_VERSION", 4), Number("SAgentType", 1)}, all,
         nullptr},
        {"level 4 without its own version, a network name",
         {Number("VQAPI_VERSION", 4), Number("SAgentType", 1), Text("ADDNETWORK_NAME", "QZNET")},
         {L"4.10", nullptr, nullptr, nullptr}, L"Ver. 4.10"},
        {"level 3", {Number("VQAPI_VERSION", 3)}, all, nullptr},
        {"level 2", {Number("VQAPI_VERSION", 2)}, all, L"Ver. 2.20"},
        {"level 1", {Number("VQAPI_VERSION", 1)}, all, L"Ver. 4.10"},
        {"level 1, the plain version", {Number("VQAPI_VERSION", 1)}, {L"", L"1.00"}, L"Ver. 1.00"},
        {"no level, the fourth generation's name", {Text("VQAPI32", "vqapi4.dll")}, all, L"Ver. 4.50"},
        {"no level, the second generation's name", {Text("VQAPI32", "VQAPI2.DLL")}, all, L"Ver. 2.20"},
        {"no level, the third generation's name", {Text("VQAPI32", "VQAPI3.DLL")}, all, nullptr},
        {"no level, no name", {}, all, L"Ver. 4.10"},
        {"no key", {Number("VQAPI_VERSION", 1)}, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Driver(c.values, c.info);
        // Driver has deleted the values but leaves the key itself from the earlier cases, so it is
        // removed here to make the dialog meet a missing key.
        if (c.info.empty()) RegDeleteKeyW(HKEY_LOCAL_MACHINE, kInfoKey);
        const Lines lines = Show();
        EXPECT_EQ(lines.comm, c.comm ? c.comm : L"");
        EXPECT_EQ(lines.commLabel, c.comm != nullptr);
    }
}

TEST_F(VersionTest, TheVersionsOfTheFiles) {
    struct Case {
        const char* name;
        std::string profileLine;
        std::vector<ConfigPrinter::Value> values;
        // L"-" is a visible line without a version and L"" a hidden one; furtherShown expects the
        // same of the label.
        const wchar_t *profile, *program, *further;
        bool furtherShown;
    };
    // A QZ_SENV naming QZNONE.EXE gives the same 3.20 as no QZ_SENV at all, while one naming the
    // profile, which has no version resource, gives "-".
    const Case cases[] = {
        {"all named", "VXWVER=2.05\r\n",
         {Text("QZ_SENV", "QZNONE.EXE"), ConfigPrinter::Driver("QZ_SRCV", ConfigPrinter::Quoted(ProgramFolderFile(L"QZSREP01.EXE")))},
         L"Ver. 2.05", L"Ver. 3.20", L"Ver. 1.05", true},
        {"the profile says N/A, no further program", "VXWVER=N/A\r\n", {}, L"-", L"Ver. 3.20", L"-", true},
        {"the status program names a file without versions", "",
         {ConfigPrinter::Driver("QZ_SENV", ConfigPrinter::Quoted(m_profile))}, L"-", L"-", L"-", true},
        {"the third generation has no further program", "",
         {Text("VQAPI32", "VQAPI3.DLL"), ConfigPrinter::Driver("QZ_SRCV", ConfigPrinter::Quoted(ProgramFolderFile(L"QZSREP01.EXE")))},
         L"-", L"Ver. 3.20", L"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Profile(c.profileLine, "");
        Driver(c.values, {L"4.10"});
        const Lines lines = Show();
        EXPECT_EQ(lines.profile, c.profile);
        EXPECT_EQ(lines.program, c.program);
        // The same text is expected in each case, as the library's line does not depend on the
        // driver's values or the profile.
        EXPECT_EQ(lines.library, L"Ver. 9.8.7 test") << "the module of the code";
        EXPECT_EQ(lines.further, c.further);
        EXPECT_EQ(lines.furtherLabel, c.furtherShown);
    }
    // The close command ends it with Cancel.
    Show(IDCANCEL);
}

TEST_F(VersionTest, TheOldLibrarysNotice) {
    Driver({Text("VQAPI32", "VQAPI.DLL")}, {L"1.00"});
    {
        // Beside the status library, the first generation lacks the
        // environment function.
        FallbackLibrary present(true);
        EXPECT_TRUE(Show().notice);
    }
    // Made after the block above has ended the first one, so the two replacements never overlap.
    FallbackLibrary absent(false);
    EXPECT_FALSE(Show().notice) << "a library that does not load tells nothing";
    // The absent library stays in force here, and just the name in the driver's values changes.
    Driver({Text("VQAPI32", "VQAPI64.DLL")}, {L"1.00"});
    EXPECT_FALSE(Show().notice) << "only the first generation's name";
}

// The version texts come from package files a user could damage: none is
// taken past its bound.
TEST(ProductVersion, FilesWithAndWithoutVersions) {
    wchar_t version[MAX_PATH];
    EXPECT_EQ(ReadProductVersion(ProgramFolderFile(L"QZSRUN01.EXE").c_str(), version), 1);
    EXPECT_STREQ(version, L"3.20");
    // Three ways to have no version: a program name that yields none, an empty name, and the
    // resource library.
    const std::wstring none[] = {ProgramFolderFile(L"QZNONE.EXE"), L"", ProgramFolderFile(kStatusResources)};
    for (const std::wstring& file : none) {
        // Filled anew each time, so the empty text expected below must have been written by the
        // call and cannot be left over.
        wcscpy(version, L"stale");
        EXPECT_EQ(ReadProductVersion(file.c_str(), version), 0) << std::string(file.begin(), file.end());
        EXPECT_STREQ(version, L"");
    }
    // A null name must be refused with 0; the buffer's content is not checked for it.
    EXPECT_EQ(ReadProductVersion(nullptr, version), 0);
}

}  // namespace
