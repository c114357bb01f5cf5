/*
 * Checks the setup-data reader at three depths. A table of questions about one grammar fixture is
 * asked of CSADatFile, small files written to the temporary folder show which contents load, and
 * mutated copies of the fixture are loaded from guarded memory and compared with the same bytes
 * read from disk. The last group installs test printers and lets CDatReader find the file by
 * printer or driver name, then asks it some of the same questions. Throughout, a file has to be
 * loaded before the getters answer, and -1 or an empty string stands for no answer.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>
#include "statuscore/SetupData.h"
#include "TestSupport.h"
#include "RefStringText.h"
#include "tests/common/Mutations.h"
#include "tests/common/GuardedBuffer.h"

namespace {

// Key paths are asked for without the root key: the Profile rows below show that the same path
// with HKEY_LOCAL_MACHINE in front answers nothing.
const wchar_t kDriverKey[] = L"Software\\VEXOR\\QTM3\\Driver\\QZ Status Test";
const wchar_t kFakeDriverDir[] = L"C:\\drivers\\qz";

// The system directory differs between machines, so the expected text is asked of Windows at run
// time. The buffer starts zeroed, so a failing call gives an empty string.
std::wstring SystemDir() {
    wchar_t dir[MAX_PATH] = {};
    GetSystemDirectoryW(dir, MAX_PATH);
    return dir;
}

// One question put to both getters. A value has one type, so a row expects at most one real
// answer; -1 together with an empty text means that nothing is found.
struct Lookup {
    const wchar_t* keyPath;
    const wchar_t* valueName;
    LONG number;           // GetDword; -1 when no number answers
    std::wstring text;     // GetString; empty when no string answers
};

// A std::wstring, so that the rows can append to it with +; two wide literals or pointers cannot
// be joined that way.
const std::wstring kDir = kFakeDriverDir;

// What the grammar fixture answers; each row names the rule it shows.
std::vector<Lookup> GrammarLookups() {
    const wchar_t* K = kDriverKey;
    // The second row repeats the first in other letter case and expects the same 10, so key paths
    // and value names ignore case. The lowest LONG is written as -2147483647 - 1 because
    // 2147483648 does not fit a 32-bit long, and negating it would not give a plain LONG.
    return {
        // numbers
        {K, L"Timer", 10, L""},
        {L"SOFTWARE\\vexor\\qtm3\\DRIVER\\qz status test", L"timer", 10, L""},
        {K, L"Hex", 16, L""},
        {K, L"HexUpper", 255, L""},
        {K, L"Octal", 10, L""},
        {K, L"Letters", 0, L""},
        {K, L"TrailingText", 12, L""},
        {K, L"AllOnes", 2147483647, L""},
        {K, L"BigDecimal", 2147483647, L""},
        {K, L"Negative", -2147483647 - 1, L""},
        {K, L"Signed", -42, L""},
        {K, L"Tabbed", 12, L""},
        // strings
        {K, L"ModelID", -1, L"QZ-DEMO"},
        {K, L"InstallPath", -1, kDir + L"\\status"},
        {K, L"PaddedTail", -1, kDir + L"\\padded"},
        {K, L"Spaced", -1, L""},
        {K, L"NoPlus", -1, L""},
        {K, L"UnquotedTail", -1, L""},
        {K, L"EmptyTail", -1, L""},
        {K, L"LowerMacro", -1, kDir},
        {K, L"LowerMacroTail", -1, L""},
        {K, L"SysDir", -1, SystemDir()},
        {K, L"SysFile", -1, SystemDir() + L"\\kernel32.dll"},
        {K, L"Prefixed", -1, kDir + L"\\y"},
        {K, L"MacroInText", -1, L"C:\\driverdir\\z"},
        {K, L"Semicolon", -1, L""},
        {K, L"Quote", -1, L"say \"hi\""},
        {K, L"Comma", -1, L"a,b"},
        {K, L"Unbalanced", -1, L""},
        {K, L"LoneQuote", -1, L""},
        {K, L"Blank", -1, L"spaced name field"},
        // conditions
        {K, L"Platform", 2, L""},
        {K, L"GapCondition", 7, L""},
#ifdef _WIN64
        {K, L"Build64", 64, L""},
        {K, L"Build32", -1, L""},
#else
        {K, L"Build64", -1, L""},
        {K, L"Build32", 32, L""},
#endif
        {K, L"Unknown", -1, L""},
        {K, L"AnyOf", 3, L""},
        {K, L"AllLower", 4, L""},
        {K, L"Win2kLater", 5, L""},
        {K, L"NT40", -1, L""},
        {K, L"Win9xOnly", -1, L""},
        // repeated values: only a direct repetition replaces
        {K, L"Repeat", 2, L""},
        {K, L"Split", 1, L""},
        {K, L"CaseRepeat", 1, L""},
        {K, L"Masked", 1, L""},
        // lines and paths that are not read
        {K, L"OnlyDup", -1, L""},
        {L"Software\\Bare", L"Bare", -1, L""},
        {L"Software\\User", L"User", -1, L""},
        {L"Software\\Lower", L"Lower", -1, L""},
        {K, L"Orphan", -1, L""},
        {K, L"EmptyData", -1, L""},
        {K, L"Unquoted", -1, L""},
        {K, L"OtherKey", -1, L""},
        {K, L"NoEquals", -1, L""},
        {K, L"LowerKey", 11, L""},
        {L"Software\\VEXOR\\QTM3\\Profile", L"QZ-DEMO", -1, L"C:\\profiles\\demo.ini"},
        {L"HKEY_LOCAL_MACHINE\\Software\\VEXOR\\QTM3\\Profile", L"QZ-DEMO", -1, L""},
        {K, L"AfterSection", -1, L""},
        {K, L"SecondInstall", -1, L""},
        {L"Software\\BeforeAnySection", L"BeforeAnySection", -1, L""},
        {L"Software\\Decoy", L"Decoy", -1, L""},
        {K, L"Missing", -1, L""},
    };
}

TEST(SetupDataGrammarTest, FixtureAnswersEveryRule) {
    CSADatFile file;
    // A failed load ends the test here; otherwise nearly every row below would fail for the same
    // reason.
    ASSERT_EQ(file.LoadFile(FixturePath(L"grammar.sad").c_str(), kFakeDriverDir), 1);
    for (const Lookup& row : GrammarLookups()) {
        // Narrows the name character by character for the failure message. That loses nothing, as
        // the names are plain ASCII.
        std::string label(row.valueName, row.valueName + wcslen(row.valueName));
        // Both getters are asked for every row, so a number must also give an empty string and a
        // string must also give -1.
        EXPECT_EQ(file.GetDword(row.keyPath, row.valueName), row.number) << label;
        EXPECT_EQ(Text(file.GetString(row.keyPath, row.valueName)), row.text) << label;
    }
}

// Field counts from 0 and leaves the outer quotes on, which Unquote takes off later. In a,b,c
// index 1 is b, and index 3, past the end, gives the same empty text as the empty middle field of
// a,,c, so a caller cannot tell a missing field from an empty one.
TEST(SetupDataGrammarTest, FieldsSplitAtCommasOutsideQuotedFields) {
    using SetupDataText::Field;
    struct Case {
        const wchar_t* value;
        int index;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"a,b,c", 1, L"b"},
        {L"a,b,c", 3, L""},
        {L"a,,c", 1, L""},
        {L"a,", 1, L""},
        {L"\"x,y\",z", 0, L"\"x,y\""},
        {L"\"x,y\",z", 1, L"z"},
        {L"\"x\"y,z\",w", 0, L"\"x\"y"},       // runs to the comma after the next quote
        {L"\"x\"\"y\",z", 0, L"\"x\"y\""},     // a pair stands for one quote
        {L" \"x,y\"", 0, L" \"x"},             // a blank first: not a quoted field
        {L"a,\"open,b", 1, L""},               // no closing quote: empty
        {L"a,\"open,b", 2, L""},               // and nothing follows it
    };
    for (const Case& c : cases) {
        std::string label(c.value, c.value + wcslen(c.value));
        EXPECT_EQ(Text(Field(c.value, c.index)), c.expected) << label << " #" << c.index;
    }
    // A lone quote, an empty pair and a quote that only ends the text all give an empty string, so
    // an empty result does not say whether the quoting was right.
    EXPECT_EQ(Text(SetupDataText::Unquote(L"\"")), L"");
    EXPECT_EQ(Text(SetupDataText::Unquote(L"\"\"")), L"");
    EXPECT_EQ(Text(SetupDataText::Unquote(L"x\"")), L"");
}

// The content of one file, the driver directory handed to the loader, and what the load and one
// lookup of each type must give.
struct FileCase {
    const char* name;
    std::string content;
    const wchar_t* driverDir;
    int loaded;
    LONG number;        // of value "V" under "Software\K"
    std::wstring text;  // of value "S" under "Software\K"
};

// A load succeeds only with a path line, a value line whose condition applies, and a known driver
// directory. Each failing case lacks one of these.
TEST(SetupDataGrammarTest, FilesThatLoadAndFilesThatFail) {
    // The shared start of most cases. Its first line, [Install] with the line feed, is ten
    // characters, which is what path.substr(10) cuts off to put another section line in front.
    const std::string path = "[Install]\nREGPATH=K,\"HKEY_LOCAL_MACHINE\\Software\\K\"\n";
    // In the case with a byte above 0x7F, 0xE9 is -23 as a signed char and widens to 0xFFE9, not
    // to 0x00E9. The over-long line has 5000 characters in its value and must come back whole.
    const std::vector<FileCase> cases = {
        {"path lines without value lines", path, L"C:\\d", 0, -1, L""},
        {"value lines without path lines", "[Install]\nREGENTER=K,\"V\",1\n", L"C:\\d", 0, -1, L""},
        {"empty file", "", L"C:\\d", 0, -1, L""},
        {"no Install section", "[Setup]\nREGPATH=K,\"HKEY_LOCAL_MACHINE\\Software\\K\"\nREGENTER=K,\"V\",1\n",
         L"C:\\d", 0, -1, L""},
        {"no value applies", path + "REGENTER=K,\"V\",1,WIN9X\n", L"C:\\d", 0, -1, L""},
        {"driver directory unknown", path + "REGENTER=K,\"V\",1\n", L"", 0, -1, L""},
        {"line feeds only, no final line end", path + "REGENTER=K,\"V\",5", L"C:\\d", 1, 5, L""},
        {"comment after the value", path + "REGENTER=K,\"V\",5 ; five\n", L"C:\\d", 1, 5, L""},
        {"comment after the section name", "[Install] ; main\r\n" + path.substr(10) + "REGENTER=K,\"V\",6\r\n",
         L"C:\\d", 1, 6, L""},
        {"over-long line", path + "REGENTER=K,\"S\",\"" + std::string(5000, 'x') + "\"\n", L"C:\\d", 1, -1,
         std::wstring(5000, L'x')},
        {"bytes above 0x7F widen as signed", path + "REGENTER=K,\"S\",\"caf\xE9\"\n", L"C:\\d", 1, -1,
         L"caf\xFFE9"},
        {"driver directory macro", path + "REGENTER=K,\"S\",DRIVERDIR+\"\\f.dll\"\n", L"C:\\d", 1, -1,
         L"C:\\d\\f.dll"},
    };
    std::wstring file = TempFolder() + L"qzsc-grammar.sad";
    for (const FileCase& c : cases) {
        // Stops on a failed write, because the one file name is used again for every case and the
        // load could otherwise read an earlier case's bytes.
        ASSERT_TRUE(WriteBytes(file, c.content));
        CSADatFile data;
        EXPECT_EQ(data.LoadFile(file.c_str(), c.driverDir), c.loaded) << c.name;
        if (!c.loaded) {
            // A failed load keeps nothing, not even the lines it could read: the case where no
            // value applies has a good path line, and the count must still be 0.
            EXPECT_EQ(data.PathCount() + data.ValueCount(), 0) << c.name;
        }
        EXPECT_EQ(data.GetDword(L"Software\\K", L"V"), c.number) << c.name;
        EXPECT_EQ(Text(data.GetString(L"Software\\K", L"S")), c.text) << c.name;
    }
    DeleteFileW(file.c_str());
    // The file has just been deleted, so this load meets a path that does not exist. It must fail
    // like an unusable file.
    CSADatFile missing;
    EXPECT_EQ(missing.LoadFile(file.c_str(), L"C:\\d"), 0);
}

TEST(SetupDataGrammarTest, ListsKeepTheirOrderPastOneNodeBlock) {
    std::string content = "[Install]\nREGPATH=K,\"HKEY_LOCAL_MACHINE\\Software\\K\"\n";
    // Gives V0 to V24 the numbers 0, 3, 6 and so on up to 72. They all differ, so an answer from
    // the wrong node shows: V7 must give 21.
    for (int i = 0; i < 25; ++i) content += "REGENTER=K,\"V" + std::to_string(i) + "\"," + std::to_string(i * 3) + "\n";
    std::wstring file = TempFolder() + L"qzsc-blocks.sad";
    ASSERT_TRUE(WriteBytes(file, content));
    CSADatFile data;
    ASSERT_EQ(data.LoadFile(file.c_str(), L"C:\\d"), 1);
    EXPECT_EQ(data.ValueCount(), 25);
    for (int i = 0; i < 25; ++i) EXPECT_EQ(data.GetDword(L"Software\\K", (L"V" + std::to_wstring(i)).c_str()), i * 3);
    ASSERT_EQ(data.LoadFile(file.c_str(), L"C:\\d"), 1);  // a reload starts from empty lists
    // Lists that were appended to instead of cleared would now count 50.
    EXPECT_EQ(data.ValueCount(), 25);
    DeleteFileW(file.c_str());
}

// Setup-data files of any content, read in place from bytes that end at a
// page without access: the file loads only with both kinds of lines, and
// reading it from the file gives the same answers.
TEST(SetupDataFuzz, RandomAndMutatedFiles) {
    // Binary mode keeps the carriage returns, which text mode would drop on Windows, so the seed
    // holds the bytes that the loader meets.
    std::ifstream fixture(FixturePath(L"grammar.sad").c_str(), std::ios::binary);
    // The braces matter: with parentheses this line would declare a function instead of a vector.
    const std::vector<BYTE> seed{std::istreambuf_iterator<char>(fixture), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(seed.empty());
    // Mostly characters with a meaning in the grammar, so that mutations hit its rules more often
    // than random bytes would. The zero and the byte above 0x7F test the limits of the text
    // itself.
    const std::vector<BYTE> meaningful = {'[', ']', '"', ',', ';', '=', '+', '\n', '\r', ' ', '\t', 0, 0xE9, 'x'};
    const std::vector<Lookup> lookups = GrammarLookups();
    const std::wstring path = TempFolder() + L"qzsc-fuzz.sad";
    // A fixed seed gives the same sequence on every run, so the round number in a failure message
    // is enough to repeat it.
    std::mt19937 random(20261219);
    int loadedRounds = 0;
    for (int round = 0; round < 120; ++round) {
        SCOPED_TRACE(round);
        const std::vector<BYTE> bytes = FuzzRound(random, round, seed, 16, meaningful);
        GuardedBuffer text(bytes.size());
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!bytes.empty()) std::memcpy(text.data(), bytes.data(), bytes.size());

        CSADatFile data;
        const int loaded = data.LoadText(text.data(), bytes.size(), kFakeDriverDir);
        EXPECT_EQ(loaded, data.PathCount() > 0 && data.ValueCount() > 0 ? 1 : 0);
        if (!loaded) {
            EXPECT_EQ(data.PathCount() + data.ValueCount(), 0);
        }
        loadedRounds += loaded;
        // Picks rounds 1, 11, 21 and so on, 12 of the 120, for the comparison through a real file.
        const bool compare = round % 10 == 1;
        CSADatFile fromFile;
        if (compare) {
            ASSERT_TRUE(WriteBytes(path, std::string(bytes.begin(), bytes.end())));
            // An empty file must fail to load whatever LoadText makes of zero bytes, so that round
            // is also left out of the answer comparison below.
            EXPECT_EQ(fromFile.LoadFile(path.c_str(), kFakeDriverDir), bytes.empty() ? 0 : loaded);
        }
        // Every lookup walks the lists under their mutex: a few rows a
        // round, all of them where the file is read too.
        for (size_t k = 0; k < (compare ? lookups.size() : 4); ++k) {
            const Lookup& row = compare ? lookups[k] : lookups[random() % lookups.size()];
            const LONG number = data.GetDword(row.keyPath, row.valueName);
            const std::wstring textValue = Text(data.GetString(row.keyPath, row.valueName));
            EXPECT_TRUE(number == -1 || textValue.empty()) << "a value has one type";
            if (compare && !bytes.empty()) {
                EXPECT_EQ(fromFile.GetDword(row.keyPath, row.valueName), number);
                EXPECT_EQ(Text(fromFile.GetString(row.keyPath, row.valueName)), textValue);
            }
        }
    }
    DeleteFileW(path.c_str());
    // At least 31 of the 120 rounds must load. If nearly all were refused, the lookups would pass
    // without testing anything.
    EXPECT_GT(loadedRounds, 30) << "the mutations reach the values";
}

// The getters find the file through a driver installed in the spooler.
class SetupDataSpoolerTest : public ::testing::Test {
protected:
    // Runs once for the whole group. The first printer has a setup-data file, the second names
    // none, and the third names one without a source to install it from. The && stops at the first
    // failure, and the result is kept for SetUp to report.
    static void SetUpTestSuite() {
        installed_ = InstallTestPrinter({L"QZ Status Test", L"QZ Status Test Printer", L"QZSCTEST.DAT",
                                         L"QZSCTEST.SAD", FixturePath(L"grammar.sad")}) &&
                     InstallTestPrinter({L"QZ Status Test NoSetup", L"QZ Status Test NoSetup Printer",
                                         L"QZSCNONE.DAT", L"", L""}) &&
                     InstallTestPrinter({L"QZ Status Test Missing", L"QZ Status Test Missing Printer",
                                         L"QZSCMISS.DAT", L"QZSCMISS.SAD", L""});
    }
    // A fatal failure in SetUp keeps the test body from running, so no test asks for printers that
    // are not there.
    void SetUp() override { ASSERT_TRUE(installed_); }
    static std::wstring DriverDir() { return TestDriverDirectory(); }
    static bool installed_;
};
bool SetupDataSpoolerTest::installed_ = false;

TEST_F(SetupDataSpoolerTest, LocatesTheFileThroughPrinterAndDriver) {
    CDatReader reader;
    std::wstring expected = DriverDir() + L"\\QZSCTEST.SAD";
    // Windows paths ignore case and the spooler may spell the directory differently, so the paths
    // are compared without case.
    EXPECT_EQ(_wcsicmp(reader.GetSetupDataFilePath(L"QZ Status Test Printer"), expected.c_str()), 0);
    EXPECT_EQ(_wcsicmp(reader.GetSetupDataFilePathByDriver(L"QZ Status Test"), expected.c_str()), 0);
    EXPECT_EQ(Text(reader.GetSetupDataFilePath(L"QZ Status Test NoSetup Printer")), L"");
    EXPECT_EQ(Text(reader.GetSetupDataFilePath(L"No Such Printer")), L"");
    EXPECT_EQ(Text(reader.GetSetupDataFilePathByDriver(L"qz status test")), L"");  // driver names match exactly
}

TEST_F(SetupDataSpoolerTest, GettersAnswerFromTheDriversFile) {
    CDatReader reader;
    const wchar_t* printer = L"QZ Status Test Printer";
    const wchar_t* driver = L"QZ Status Test";
    EXPECT_EQ(reader.GetPrivateRegDword(printer, kDriverKey, L"Timer"), 10);
    EXPECT_EQ(reader.GetPrivateRegDword(printer, kDriverKey, L"timer"), 10);
    EXPECT_EQ(Text(reader.GetPrivateRegString(printer, kDriverKey, L"Timer")), L"");
    // The driver directory here comes from the installed driver, not from an argument as in the
    // grammar tests, so the expected path is built from the directory the test support reports.
    EXPECT_EQ(_wcsicmp(reader.GetPrivateRegString(printer, kDriverKey, L"InstallPath"),
                       (DriverDir() + L"\\status").c_str()),
              0);
    EXPECT_EQ(reader.GetPrivateRegDwordByDriver(driver, kDriverKey, L"Hex"), 16);
    EXPECT_EQ(Text(reader.GetPrivateRegStringByDriver(driver, kDriverKey, L"ModelID")), L"QZ-DEMO");
    EXPECT_EQ(_wcsicmp(reader.GetPrivateRegStringByDriver(driver, kDriverKey, L"LowerMacro"), DriverDir().c_str()),
              0);
}

// Each case spoils one part of a question that would otherwise be answered, and asks it for a
// string and for a number, so that neither getter can pass on the other's checks.
TEST_F(SetupDataSpoolerTest, EveryFailureAnswersEmptyOrMinusOne) {
    CDatReader reader;
    struct Case {
        const char* name;
        bool byDriver;
        // A printer name or a driver name, as byDriver says.
        const wchar_t* who;
        const wchar_t* keyPath;
        const wchar_t* stringName;  // names a string value when all else is right
        const wchar_t* numberName;  // names a number value when all else is right
    };
    const wchar_t* printer = L"QZ Status Test Printer";
    const Case cases[] = {
        {"empty printer", false, L"", kDriverKey, L"ModelID", L"Timer"},
        {"empty key path", false, printer, L"", L"ModelID", L"Timer"},
        {"empty value name", false, printer, kDriverKey, L"", L""},
        {"unknown printer", false, L"No Such Printer", kDriverKey, L"ModelID", L"Timer"},
        {"no SADatI key", false, L"QZ Status Test NoSetup Printer", kDriverKey, L"ModelID", L"Timer"},
        {"setup-data file missing", false, L"QZ Status Test Missing Printer", kDriverKey, L"ModelID", L"Timer"},
        {"unknown driver", true, L"No Such Driver", kDriverKey, L"ModelID", L"Timer"},
        {"driver name in other case", true, L"qz status test", kDriverKey, L"ModelID", L"Timer"},
        {"empty driver", true, L"", kDriverKey, L"ModelID", L"Timer"},
    };
    for (const Case& c : cases) {
        if (c.byDriver) {
            EXPECT_EQ(Text(reader.GetPrivateRegStringByDriver(c.who, c.keyPath, c.stringName)), L"") << c.name;
            EXPECT_EQ(reader.GetPrivateRegDwordByDriver(c.who, c.keyPath, c.numberName), -1) << c.name;
        } else {
            EXPECT_EQ(Text(reader.GetPrivateRegString(c.who, c.keyPath, c.stringName)), L"") << c.name;
            EXPECT_EQ(reader.GetPrivateRegDword(c.who, c.keyPath, c.numberName), -1) << c.name;
        }
    }
}

}  // namespace
