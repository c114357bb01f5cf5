/*
 * Runs the configuration lookups against an installed test printer and real files, mostly as
 * tables of cases. ConfigurationTest rewrites the setup data and the profile before its tests, and
 * many cases write them again before the call, so a lookup has to follow the current files.
 * LanguageTableTest needs no files and checks id parsing and matching in memory.
 * LanguageSectionTest adds the profile and the resource libraries beside it, whose presence
 * decides the choice. The install folder, the printer and the profile record are shared by the
 * whole process, so a test must set the state it relies on.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>
#include <string>
#include <vector>
#include "statuscore/BaseInfo.h"
#include "ConfigPrinter.h"
#include "statuscore/Configuration.h"
#include "TestSupport.h"
#include "host/PrinterInstall.h"
#include "RefStringText.h"

namespace {

using namespace ConfigPrinter;

// Starts from complete driver values and an empty profile, so nothing written by an earlier test
// shows through. Dummy files in the install folder are not removed.
class ConfigurationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no lookup runs without
        // the printer.
        ASSERT_TRUE(Install());
        WriteSetupData(CompleteValues());
        WriteProfile("");
    }
};

TEST_F(ConfigurationTest, DriverValuesAreAskedByPrinterOrElseByDriver) {
    std::vector<Value> values = CompleteValues();
    values.push_back(Driver("VQAPI_VERSION", "4"));
    WriteSetupData(values);
    wchar_t out[MAX_PATH];
    // With an empty printer name, the driver name is all that leads to the values; both ways must
    // give the same answer.
    for (const wchar_t* printer : {kPrinter, L""}) {
        EXPECT_TRUE(GetDriverRegString(out, MAX_PATH, L"ModelID", kDriver, kModel, printer));
        EXPECT_STREQ(out, kModel);
        EXPECT_EQ(GetVqApiVersion(kDriver, printer), 4u);
    }
    EXPECT_EQ(GetVqApiVersion(nullptr, kPrinter), 4u) << "the printer's driver";
    EXPECT_TRUE(GetDriverModelID(kPrinter, kDriver, out));
    EXPECT_STREQ(out, kModel);

    struct Case {
        const char* name;
        int size;
        const wchar_t* value;
        const wchar_t* driver;
        const wchar_t* model;
    };
    // Each row spoils one thing about a call that otherwise works. In the last one the model ID
    // QZ-T has four characters and needs a fifth place for the terminator, so a size of 4 is one
    // short.
    const Case failures[] = {
        {"no driver", MAX_PATH, L"ModelID", L"", kModel},
        {"no model", MAX_PATH, L"ModelID", kDriver, L""},
        {"missing value", MAX_PATH, L"Missing", kDriver, kModel},
        {"number value", MAX_PATH, L"VQAPI_VERSION", kDriver, kModel},
        {"does not fit", 4, L"ModelID", kDriver, kModel},
    };
    for (const Case& c : failures) {
        // Old text in the buffer shows that a failing call empties it rather than leaving it as it
        // was.
        wcscpy(out, L"old");
        EXPECT_FALSE(GetDriverRegString(out, c.size, c.value, c.driver, c.model, kPrinter)) << c.name;
        EXPECT_STREQ(out, L"") << c.name;
    }

    // This rewrite drops VQAPI_VERSION. The version lookup has no separate error result: a missing
    // value and an unknown printer both give 0.
    WriteSetupData(CompleteValues());
    EXPECT_EQ(GetVqApiVersion(kDriver, kPrinter), 0u) << "absent";
    EXPECT_EQ(GetVqApiVersion(nullptr, L"No Such Printer"), 0u);
}

// The result can have a file name appended directly: a backslash is added when the value lacks one
// and not doubled when it has one. A folder that does not exist counts as a failure, the same as a
// missing value.
TEST_F(ConfigurationTest, InstallPathEndsInOneBackslashAndMustExist) {
    const std::wstring folder = ConfigPrinter::Folder();
    struct Case {
        const char* name;
        std::string data;  // "" leaves the value out
        std::wstring expected;
    };
    const std::vector<Case> cases = {
        {"without a backslash", Quoted(folder), folder + L"\\"},
        {"with a backslash", Quoted(folder + L"\\"), folder + L"\\"},
        {"missing folder", Quoted(folder + L"\\missing"), L""},
        {"absent", "", L""},
    };
    for (const Case& c : cases) {
        std::vector<Value> values = {Driver("ModelID", Quoted(kModel))};
        if (!c.data.empty()) values.push_back(Driver("InstallPath", c.data));
        WriteSetupData(values);
        for (const wchar_t* printer : {kPrinter, L""}) {
            wchar_t out[MAX_PATH] = L"old";
            EXPECT_EQ(GetInstallPath(out, MAX_PATH, kDriver, kModel, printer), !c.expected.empty()) << c.name;
            EXPECT_EQ(std::wstring(out), c.expected) << c.name;
        }
    }
}

// The file named by the driver value wins only if it exists; otherwise the fallback name is tried
// in the install folder, and it must exist too. An empty fallback name must not yield the folder
// itself.
TEST_F(ConfigurationTest, DriverFilesFallBackToTheInstallFolder) {
    // Only these two files are created; the gone names in the table must stay absent from the
    // install folder.
    Touch(L"named.exe");
    Touch(L"fallback.exe");
    struct Case {
        const char* name;
        std::wstring named;  // value "Helper"; empty: none
        const wchar_t* fallback;
        std::wstring expected;
    };
    const std::vector<Case> cases = {
        {"named file exists", FileIn(L"named.exe"), L"fallback.exe", FileIn(L"named.exe")},
        {"named file missing", FileIn(L"gone.exe"), L"fallback.exe", FileIn(L"fallback.exe")},
        {"no value", L"", L"fallback.exe", FileIn(L"fallback.exe")},
        {"neither exists", FileIn(L"gone.exe"), L"gone2.exe", L""},
        {"no default file", L"", L"", L""},
    };
    for (const Case& c : cases) {
        std::vector<Value> values = CompleteValues();
        if (!c.named.empty()) values.push_back(Driver("Helper", Quoted(c.named)));
        WriteSetupData(values);
        wchar_t out[MAX_PATH] = L"old";
        EXPECT_EQ(GetDriverFilePath(out, MAX_PATH, L"Helper", c.fallback, kDriver, kModel, kPrinter),
                  !c.expected.empty())
            << c.name;
        // Windows file names ignore letter case, so the comparison does too.
        EXPECT_EQ(_wcsicmp(out, c.expected.c_str()), 0) << c.name;
    }
}

TEST_F(ConfigurationTest, ProfileComesFromTheDriverValueOrTheModelsEntry) {
    WriteProfile("[QZ-T]\r\n");
    const std::wstring byModel = FileIn(L"by-model.ini");
    struct Case {
        const char* name;
        std::vector<Value> values;
        std::wstring expected;
    };
    // A P entry is named after the model and holds the path of its profile. This test never
    // creates by-model.ini, yet two rows expect its path: the entry is returned without an
    // existence check, whereas a Profile value is passed over when its file is missing.
    const std::vector<Case> cases = {
        {"existing profile file", CompleteValues(), ProfilePath()},
        {"profile file missing: the model's entry",
         {Driver("InstallPath", Quoted(ConfigPrinter::Folder())), Driver("Profile", Quoted(FileIn(L"gone.ini"))),
          {"P", "QZ-T", Quoted(byModel)}},
         byModel},
        {"no profile value: the model's entry", {{"P", "QZ-T", Quoted(byModel)}}, byModel},
        {"another model's entry only", {{"P", "QZ-X", Quoted(byModel)}}, L""},
        {"nothing", {}, L""},
    };
    for (const Case& c : cases) {
        WriteSetupData(c.values);
        for (const wchar_t* printer : {kPrinter, L""}) {
            wchar_t out[MAX_PATH] = L"old";
            EXPECT_EQ(GetProfileFileName(out, MAX_PATH, kDriver, kModel, printer), !c.expected.empty()) << c.name;
            EXPECT_EQ(_wcsicmp(out, c.expected.c_str()), 0) << c.name;
        }
    }
}

// Without QTMSRV_NAME the default file name is joined to the install folder, and with it the given
// name is. The test creates neither program, so success says nothing about the file being there.
// Without InstallPath the call fails and empties the buffer.
TEST_F(ConfigurationTest, ServerProgramLiesInTheInstallFolder) {
    wchar_t out[MAX_PATH];
    EXPECT_TRUE(GetQtmSrvPath(out, MAX_PATH, kDriver, kModel, kPrinter));
    EXPECT_EQ(std::wstring(out), FileIn(L"QZSREP01.EXE"));
    std::vector<Value> values = CompleteValues();
    values.push_back(Driver("QTMSRV_NAME", "\"server.exe\""));
    WriteSetupData(values);
    EXPECT_TRUE(GetQtmSrvPath(out, MAX_PATH, kDriver, kModel, kPrinter));
    EXPECT_EQ(std::wstring(out), FileIn(L"server.exe"));
    WriteSetupData({Driver("ModelID", Quoted(kModel))});
    EXPECT_FALSE(GetQtmSrvPath(out, MAX_PATH, kDriver, kModel, kPrinter));
    EXPECT_STREQ(out, L"");
}

TEST_F(ConfigurationTest, ProfileLibrariesAreJoinedToTheInstallFolder) {
    // The first two libraries are read straight from the model's section. ResDll takes a detour:
    // the Language section leads to ENU, and that section names the file. Only res-enu.dll is
    // created, because the language choice looks for the file while the other two paths are merely
    // joined.
    WriteProfile("[QZ-T]\r\nPrnDll=status.dll\r\nBmpDll=bitmaps.dll\r\n[Language]\r\nENU=09,01\r\n[ENU]\r\nResDll=res-enu.dll\r\n");
    Touch(L"res-enu.dll");
    wchar_t out[MAX_PATH];
    EXPECT_TRUE(GetPrnDllPath(out, MAX_PATH, kDriver, kModel, kPrinter));
    EXPECT_EQ(std::wstring(out), FileIn(L"status.dll"));
    EXPECT_TRUE(GetBmpDllPath(out, MAX_PATH, kDriver, kModel, kPrinter));
    EXPECT_EQ(std::wstring(out), FileIn(L"bitmaps.dll"));
    EXPECT_TRUE(GetResDllPath(out, MAX_PATH, kDriver, kModel, kPrinter));
    EXPECT_EQ(std::wstring(out), FileIn(L"res-enu.dll"));

    EXPECT_FALSE(GetPrnDllPath(out, MAX_PATH, kDriver, L"QZ-OTHER", kPrinter)) << "no such model section";

    // Without an install folder nothing is named relative to the current one.
    WriteSetupData({Driver("ModelID", Quoted(kModel)), Driver("Profile", Quoted(ProfilePath()))});
    // The three functions share one signature, so a single loop can check that each fails and
    // clears the buffer.
    for (auto lookup : {GetPrnDllPath, GetBmpDllPath, GetResDllPath}) {
        wcscpy(out, L"old");
        EXPECT_FALSE(lookup(out, MAX_PATH, kDriver, kModel, kPrinter));
        EXPECT_STREQ(out, L"");
    }

    WriteSetupData(CompleteValues());
    // The install folder is back and res-enu.dll still exists, so these two failures can only come
    // from what the profile lacks.
    WriteProfile("[QZ-T]\r\nPrnDll=status.dll\r\n");
    EXPECT_FALSE(GetResDllPath(out, MAX_PATH, kDriver, kModel, kPrinter)) << "no Language section";
    EXPECT_FALSE(GetBmpDllPath(out, MAX_PATH, kDriver, kModel, kPrinter)) << "no BmpDll";
}

// Characters that are not hex digits are passed over and do not end the number. In 0x0C the x
// drops out and 0, 0, C give 12; 1-0 reads as hex 10, which is 16; ab,cd runs on across the comma.
// Text without a digit gives 0, and FFFFF still gives 0xFFFF in the 16-bit result.
TEST(LanguageTableTest, HexadecimalIdsSkipOtherCharacters) {
    struct Case {
        const wchar_t* text;
        WORD value;
    };
    const Case cases[] = {{L"09", 9},       {L"0x0C", 12},     {L" 1a ", 26},  {L"zz", 0},
                          {L"", 0},         {L"FFFFF", 0xFFFF}, {L"1-0", 16},   {L"ab,cd", 0xABCD}};
    for (const Case& c : cases) {
        std::string label(c.text, c.text + wcslen(c.text));
        EXPECT_EQ(ParseHexId(c.text), c.value) << label;
    }
}

// Builds a table in memory by splitting Windows language ids: the low 10 bits are the primary
// language, the bits above them the sublanguage. For example, 0x0807 becomes primary 7 and sub 2.
std::vector<LanguageEntry> Entries(std::initializer_list<std::pair<const wchar_t*, WORD>> lines) {
    std::vector<LanguageEntry> entries;
    for (const auto& line : lines) {
        LanguageEntry entry;
        entry.section = line.first;
        entry.primary = line.second & 0x3FF;
        entry.sub = line.second >> 10;
        entries.push_back(entry);
    }
    return entries;
}

TEST(LanguageTableTest, MatchPrefersFullIdThenPrimaryThenEnglishThenFirst) {
    // Expected results are indexes into this table, so its order matters. 0x0C07 is primary 7 with
    // sub 3, which no line has in full; DEU at 1 and DES at 3 share the primary, and the earlier
    // one wins.
    const auto table = Entries({{L"FRA", 0x040C}, {L"DEU", 0x0407}, {L"ENU", 0x0409}, {L"DES", 0x0807}});
    struct Case {
        LANGID language;
        int expected;
    };
    const Case cases[] = {
        {0x0807, 3},  // both ids
        {0x0C07, 1},  // primary 7, first such line
        {0x0411, 2},  // no Japanese line: English
        {0x0409, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(MatchLanguageEntry(table, c.language), c.expected) << std::hex << c.language;
    // English has a line here too, but the shared primary language 7 comes first.
    EXPECT_EQ(MatchLanguageEntry(Entries({{L"DEU", 0x0407}, {L"ENU", 0x0409}}), 0x0807), 0);
    EXPECT_EQ(MatchLanguageEntry(Entries({{L"FRA", 0x040C}, {L"DEU", 0x0407}}), 0x0411), 0) << "first line";
    EXPECT_EQ(MatchLanguageEntry({}, 0x0409), -1);
}

// Removes the resource libraries before each test, because the choice depends on which of them
// exist and other tests leave theirs behind. No setup data is written: these functions are given
// the profile's path directly.
class LanguageSectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Install());
        for (const wchar_t* name : {L"res-deu.dll", L"res-enu.dll", L"res-fra.dll", L"res-ita.dll"})
            DeleteFileW(FileIn(name).c_str());
    }
    // Language lines and their sections, each naming res-<section>.dll.
    static void WriteTable(const std::vector<std::string>& lines) {
        std::string text = "[Language]\r\n";
        for (const auto& line : lines) text += line + "\r\n";
        for (const auto& line : lines) {
            // The section name is the part before the equals sign: DEU=07,01 gives section DEU
            // with ResDll=res-deu.dll. The key Empty has no text, so that a test can tell an empty
            // value from a missing one.
            std::string section = line.substr(0, line.find('='));
            std::string lower = section;
            for (char& c : lower) c = static_cast<char>(tolower(c));
            text += "[" + section + "]\r\nResDll=res-" + lower + ".dll\r\nEmpty=\r\n";
        }
        WriteProfile(text);
    }
    // Reads the table from disk on each call and takes the language as a parameter, so the result
    // does not hang on the user's own setting.
    static std::wstring Choose(LANGID language) {
        std::vector<LanguageEntry> entries;
        EXPECT_TRUE(ReadLanguageTable(ProfilePath().c_str(), entries));
        return Text(ChooseLanguageSection(entries, ProfilePath().c_str(), language));
    }
};

TEST_F(LanguageSectionTest, ChoiceNeedsTheResourceLibraryBesideTheProfile) {
    struct Case {
        const char* name;
        std::vector<const wchar_t*> present;
        LANGID language;
        const wchar_t* expected;
    };
    // The rows walk down the fallbacks. 0x0807 has no full match and takes DEU by primary
    // language. For 0x0407 the match is DEU, but without res-deu.dll the English line is next, and
    // without res-enu.dll the table order decides, where FRA stands before ITA.
    const std::vector<Case> cases = {
        {"user language", {L"res-deu.dll", L"res-enu.dll"}, 0x0807, L"DEU"},
        {"no Japanese line: English", {L"res-deu.dll", L"res-enu.dll"}, 0x0411, L"ENU"},
        {"chosen file missing: 1033", {L"res-enu.dll", L"res-fra.dll"}, 0x0407, L"ENU"},
        {"then the first line whose file exists", {L"res-fra.dll", L"res-ita.dll"}, 0x0407, L"FRA"},
        {"no file at all", {}, 0x0407, L""},
    };
    WriteTable({"DEU=07,01", "FRA=0C,01", "ENU=09,01", "ITA=10,01"});
    for (const Case& c : cases) {
        // Clears the files of the previous row, which could otherwise satisfy a later case.
        for (const wchar_t* name : {L"res-deu.dll", L"res-enu.dll", L"res-fra.dll", L"res-ita.dll"})
            DeleteFileW(FileIn(name).c_str());
        for (const wchar_t* name : c.present) Touch(name);
        EXPECT_EQ(Choose(c.language), c.expected) << c.name;
    }
}

TEST_F(LanguageSectionTest, ALongSectionIsReadWhole) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 40; ++i) lines.push_back("L" + std::to_string(i) + "=" + std::to_string(i) + ",02,extra");
    WriteTable(lines);
    std::vector<LanguageEntry> entries;
    ASSERT_TRUE(ReadLanguageTable(ProfilePath().c_str(), entries));
    ASSERT_EQ(entries.size(), 40u);
    EXPECT_EQ(Text(entries[39].section), L"L40");
    EXPECT_EQ(entries[39].primary, 0x40);
    EXPECT_EQ(entries[39].sub, 2);
}

TEST_F(LanguageSectionTest, SectionAndKeyResults) {
    // With one English line the section is ENU whatever the user's language: a match, the English
    // fallback and the first line all lead to it.
    WriteTable({"ENU=09,01"});
    Touch(L"res-enu.dll");
    const std::wstring profile = ProfilePath();
    wchar_t section[MAX_PATH];
    // The size counts bytes, not characters, and is also an output: when the buffer is too small,
    // the call stores the size it needs.
    DWORD size = sizeof(section);
    EXPECT_EQ(GetLanguageSection(section, &size, profile.c_str()), 1);
    EXPECT_STREQ(section, L"ENU");
    size = 6;  // "ENU" needs 8 bytes
    EXPECT_EQ(GetLanguageSection(section, &size, profile.c_str()), -4);
    EXPECT_EQ(size, 8u);
    // The size is still 8 from the call before, enough for ENU, so each of these calls fails only
    // because of its one bad argument.
    EXPECT_EQ(GetLanguageSection(nullptr, &size, profile.c_str()), -1);
    EXPECT_EQ(GetLanguageSection(section, nullptr, profile.c_str()), -1);
    EXPECT_EQ(GetLanguageSection(section, &size, L""), -1);

    wchar_t out[MAX_PATH];
    const DWORD bytes = sizeof(out);
    struct Case {
        const wchar_t* key;
        int result;
        const wchar_t* text;
    };
    // The codes keep two cases apart that both leave an empty buffer: -2 for a key that is there
    // without text, -1 for a key that is not there.
    const Case cases[] = {{L"ResDll", 0, L"res-enu.dll"}, {L"Empty", -2, L""}, {L"Missing", -1, L""}};
    for (const Case& c : cases) {
        std::string label(c.key, c.key + wcslen(c.key));
        EXPECT_EQ(GetLangProfileString(c.key, out, &bytes, profile.c_str()), c.result) << label;
        EXPECT_STREQ(out, c.text) << label;
    }
    EXPECT_EQ(GetLangProfileString(L"ResDll", nullptr, &bytes, profile.c_str()), -1);
    EXPECT_TRUE(ReadLangResDll(out, MAX_PATH, profile.c_str()));
    EXPECT_STREQ(out, L"res-enu.dll");

    // A missing Language section gives 0 from the section lookup, unlike the -1 for bad arguments,
    // but the key lookup built on a section reports -1.
    WriteProfile("[QZ-T]\r\nPrnDll=status.dll\r\n");
    EXPECT_EQ(GetLanguageSection(section, &size, profile.c_str()), 0) << "no Language section";
    EXPECT_EQ(GetLangProfileString(L"ResDll", out, &bytes, profile.c_str()), -1);
    EXPECT_FALSE(ReadLangResDll(out, MAX_PATH, profile.c_str()));
}

TEST_F(ConfigurationTest, MonitoringIsOffOnlyWhenTheDriverSaysSo) {
    HANDLE printer = nullptr;
    // Writing printer data needs administer access, which a handle opened with default rights may
    // lack.
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<wchar_t*>(kPrinter), &printer, &all));
    struct Case {
        const char* name;
        bool set;
        DWORD value;
        int expected;
    };
    // Only 1 switches monitoring off; 2 does not, so the test is not for just any nonzero value.
    // The missing row comes straight after a row that sets the value, so its delete has something
    // to remove.
    const Case cases[] = {{"1", true, 1, 1}, {"missing", false, 0, 0}, {"2", true, 2, 0}, {"0", true, 0, 0}};
    for (const Case& c : cases) {
        if (c.set)
            SetPrinterDataW(printer, const_cast<wchar_t*>(L"QTMSetting"), REG_DWORD,
                            reinterpret_cast<BYTE*>(const_cast<DWORD*>(&c.value)), sizeof(DWORD));
        else  // where the spooler keeps printer data; it lacks DeletePrinterDataW
            RegDeleteKeyValueW(HKEY_LOCAL_MACHINE,
                               (std::wstring(L"System\\CurrentControlSet\\Control\\Print\\Printers\\") + kPrinter +
                                L"\\PrinterDriverData")
                                   .c_str(),
                               L"QTMSetting");
        EXPECT_EQ(IsQtmDisabled(kPrinter), c.expected) << c.name;
    }
    ClosePrinter(printer);
    EXPECT_EQ(IsQtmDisabled(L"No Such Printer"), 0) << "cannot be opened is not switched off";
    EXPECT_EQ(IsQtmDisabled(L""), 0);
    EXPECT_EQ(IsQtmDisabled(nullptr), 0);
}

// Neither function takes a buffer size, so the arrays passed have room for MAX_PATH characters.
TEST_F(ConfigurationTest, PrinterDriverAndPortComeFromTheSpooler) {
    wchar_t driver[MAX_PATH], port[MAX_PATH];
    EXPECT_TRUE(GetPrinterDriverAndPort(kPrinter, driver, port));
    EXPECT_STREQ(driver, kDriver);
    EXPECT_EQ(port, PrintOutputPort());
    EXPECT_TRUE(GetPrinterDriverName(kPrinter, driver));
    EXPECT_STREQ(driver, kDriver);
    EXPECT_FALSE(GetPrinterDriverName(L"No Such Printer", driver));
    EXPECT_FALSE(GetPrinterDriverName(L"", driver));
}

TEST_F(ConfigurationTest, ProfileIntegersFillTheProcessRecord) {
    WriteProfile("[QZ-T]\r\nINKCOLORNUM=6\r\nSetupUtility=1\r\nLanguage=2\r\nSendRScommand=1\r\n"
                 "CommErrDisableTime=3000\r\nMaintenanceTankNum=2\r\nInkTankViewCtrl=1\r\n[QZ-E]\r\n");
    // This reference is taken before the read and still shows the new values, because
    // ReadProfileSettings fills the same record instead of handing out another.
    StatusProfileValues& values = StatusProfile();
    ReadProfileSettings(kModel, ProfilePath().c_str());
    EXPECT_EQ(values.inkColorCount, 6);
    EXPECT_EQ(values.setupUtility, 1);
    EXPECT_EQ(values.language, 2);
    EXPECT_EQ(values.remoteCommand, 1);
    EXPECT_EQ(values.commErrQuietTime, 3000);
    EXPECT_EQ(values.maintenanceTanks, 2);
    EXPECT_EQ(values.inkTankView, 1);
    // The section QZ-E has no keys, so each setting must return to its default: 4 for the ink
    // colours, 0 for the others.
    ReadProfileSettings(L"QZ-E", ProfilePath().c_str());
    EXPECT_EQ(values.inkColorCount, 4);
    // After the first read these six fields add up to 3007, and each was above zero, so a single
    // one left over would show in the sum.
    EXPECT_EQ(values.setupUtility + values.language + values.remoteCommand + values.commErrQuietTime +
                  values.maintenanceTanks + values.inkTankView,
              0);
    // Neither profile section has a key for these two fields.
    EXPECT_EQ(values.isNT, 1);
    EXPECT_EQ(values.rememberedStatus, -1);
}

}  // namespace
