// The launcher's command line: the tokenizer, the switch table, argument
// files read (and deleted) as the start-up entry names them, and the
// completion of driver, port and model id.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "TraySupport.h"
#include "statuscore/ArgFile.h"
#include "tests/common/GuardedBuffer.h"
#include "tray/ArgParser.h"

namespace {

// What one GetToken call gave. The result is -1 when there is no readable token; otherwise it is
// the value's length, or the length written after the name even if the text is shorter.
struct Token {
    int result;
    std::wstring name;
    std::wstring value;
};

// The token through outputs that end against a page without access.
Token TokenOf(const std::wstring& text, int index) {
    ArgFile record;
    record.m_szCommand = text.c_str();
    // Both buffers have exactly kTextRoom units, so a write of one unit more hits the guarded page
    // and stops the test at once.
    GuardedBuffer name(ArgParser::kTextRoom * sizeof(wchar_t));
    GuardedBuffer value(ArgParser::kTextRoom * sizeof(wchar_t));
    auto* nameText = reinterpret_cast<wchar_t*>(name.data());
    auto* valueText = reinterpret_cast<wchar_t*>(value.data());
    const int result = ArgParser::GetToken(record, index, nameText, valueText);
    // The strings are built by reading up to the terminating zero, so an output left without one
    // can run into the guarded page as well.
    return {result, nameText, valueText};
}

// A file of the package's own kind (temporary folder, "Q_S" name) with
// the given UTF-16 text; its full path.
std::wstring OwnArgumentFile(const std::wstring& text) {
    // The file outlives this object, so a caller must delete it wherever the parser is expected to
    // keep it.
    TempParamFile file;
    DWORD written = 0;
    // The size counts the terminating zero, so even an empty text writes one unit.
    EXPECT_TRUE(file.Write(text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)), &written));
    return file.GetFileName();
}

std::wstring Text(const CRefString& text) { return text.GetString(); }
// The comparison is case-sensitive, so a value whose case was changed on the way fails.
bool Is(const CRefString& text, const wchar_t* expected) { return wcscmp(text, expected) == 0; }

// Without a backslash rfind gives npos, and adding one wraps to 0, so a bare name comes back
// whole.
std::wstring NameOnly(const std::wstring& path) { return path.substr(path.rfind(L'\\') + 1); }

TEST(TrayTokens, ValuesQuotedWithOrWithoutLength) {
    // The two sides of the limit: 259 characters is the longest value accepted, 260 the first
    // refused, whether or not the length is written out.
    const std::wstring long259(259, L'v'), long260(260, L'v');
    // In /P5 "a/b"c" the five characters after the opening quote are the value, so its slash and
    // inner quote are plain text. Without the number the value would end at the second quote. A
    // written length of 20 over a shorter text still reports 20 but leaves the value empty. An
    // 80-character name is dropped while its value is still returned, whereas a value that is too
    // long loses both and gives -1.
    const struct {
        const char* name;
        std::wstring text;
        int index;
        Token expected;
    } cases[] = {
        {"quoted value", L"/P \"QZ-100\"", 0, {6, L"P", L"QZ-100"}},
        {"second token", L"/P \"a\"\n/M \"QZ-100\"", 1, {6, L"M", L"QZ-100"}},
        {"no such index", L"/P \"a\"", 1, {-1, L"", L""}},
        {"no token at all", L"P \"a\"", 0, {-1, L"", L""}},
        {"empty text", L"", 0, {-1, L"", L""}},
        {"flag", L"/R", 0, {0, L"R", L""}},
        {"flag before a slash", L"/R/P \"x\"", 1, {1, L"P", L"x"}},
        {"tab ends the name", L"/P\t\"x\"", 0, {1, L"P", L"x"}},
        {"carriage return ends the name", L"/R\r\n/P \"x\"", 1, {1, L"P", L"x"}},
        {"byte-order mark outside", L"\xFEFF/P \"x\"", 0, {1, L"P", L"x"}},
        {"length lets the value hold slashes and quotes", L"/P5 \"a/b\"c\"\n/M \"X\"", 0, {5, L"P", L"a/b\"c"}},
        {"no token inside a value given by length", L"/P5 \"a/b\"c\"\n/M \"X\"", 1, {1, L"M", L"X"}},
        {"a slash inside quotes starts no token", L"/P \"a/b\" /M \"X\"", 1, {1, L"M", L"X"}},
        {"without length the value ends at the quote", L"/P \"a/b\" /M \"X\"", 0, {3, L"P", L"a/b"}},
        {"length beyond the text", L"/P20 \"abc\"", 0, {20, L"P", L""}},
        {"unterminated quote", L"/P \"abc", 0, {3, L"P", L"abc"}},
        {"empty value", L"/P \"\"", 0, {0, L"P", L""}},
        {"longest value", L"/P \"" + long259 + L"\" ", 0, {259, L"P", long259}},
        {"value too long", L"/P \"" + long260 + L"\" ", 0, {-1, L"", L""}},
        {"length too long", L"/P260 \"" + long260 + L"\" ", 0, {-1, L"", L""}},
        {"name of 79 characters", L"/" + std::wstring(79, L'N') + L" \"x\"", 0, {1, std::wstring(79, L'N'), L"x"}},
        {"name of 80 characters is dropped", L"/" + std::wstring(80, L'N') + L" \"x\"", 0, {1, L"", L"x"}},
    };
    for (const auto& c : cases) {
        // Names the row in a failure message, since all rows share the same three checks.
        SCOPED_TRACE(c.name);
        const Token token = TokenOf(c.text, c.index);
        EXPECT_EQ(token.result, c.expected.result);
        EXPECT_EQ(token.name, c.expected.name);
        EXPECT_EQ(token.value, c.expected.value);
    }
}

// Runs GetToken and SetSwitch directly and leaves ParseCommandLine out, so no argument file is
// read and no printer is asked to complete the record.
TEST(TraySwitches, EachSwitchSetsItsField) {
    using Check = std::function<bool(const ArgFile&)>;
    // Beyond one row per switch, the table fixes some rules: names and the /EF values ignore case,
    // a flag ignores a value given to it, and /HWND takes the leading digits, so "12ab" gives 12
    // and no value gives 0. An unknown /EF value leaves the earlier one, a repeated switch
    // overwrites, and an unknown switch doesn't stop those after it.
    const struct {
        const wchar_t* text;
        Check check;
    } cases[] = {
        {L"/P \"QZ\"", [](const ArgFile& r) { return Is(r.m_szPrinterName, L"QZ"); }},
        {L"/p \"QZ\"", [](const ArgFile& r) { return Is(r.m_szPrinterName, L"QZ"); }},
        {L"/D \"Drv\"", [](const ArgFile& r) { return Is(r.m_szDriverName, L"Drv"); }},
        {L"/O \"USB001\"", [](const ArgFile& r) { return Is(r.m_szPortName, L"USB001"); }},
        {L"/M \"QZ-100\"", [](const ArgFile& r) { return Is(r.m_szModelID, L"QZ-100"); }},
        {L"/R", [](const ArgFile& r) { return r.m_fRemove == 1; }},
        {L"/R \"ignored\"", [](const ArgFile& r) { return r.m_fRemove == 1; }},
        {L"/S", [](const ArgFile& r) { return r.m_fS == 1; }},
        {L"/U", [](const ArgFile& r) { return r.m_fU == 1; }},
        {L"/C", [](const ArgFile& r) { return r.m_fC == 1; }},
        {L"/E", [](const ArgFile& r) { return r.m_fE == 1; }},
        {L"/J \"12\"", [](const ArgFile& r) { return Is(r.m_szJob, L"12"); }},
        {L"/VXM \"1\"", [](const ArgFile& r) { return Is(r.m_szVXM, L"1"); }},
        {L"/I", [](const ArgFile& r) { return r.m_fIconInstall == 1; }},
        {L"/EF \"HKCU\"", [](const ArgFile& r) { return r.m_IconFrom == 1; }},
        {L"/EF \"hkcu\"", [](const ArgFile& r) { return r.m_IconFrom == 1; }},
        {L"/EF \"HKLM\"", [](const ArgFile& r) { return r.m_IconFrom == 2; }},
        {L"/EF \"HKCU\" /EF \"other\"", [](const ArgFile& r) { return r.m_IconFrom == 1; }},
        {L"/HWND \"1234\"", [](const ArgFile& r) { return r.m_hWndValue == 1234; }},
        {L"/HWND \"12ab\"", [](const ArgFile& r) { return r.m_hWndValue == 12; }},
        {L"/HWND", [](const ArgFile& r) { return r.m_hWndValue == 0; }},
        {L"/SPL", [](const ArgFile& r) { return r.m_fSPL == 1; }},
        {L"/DP", [](const ArgFile& r) { return r.m_fDP == 1; }},
        {L"/A", [](const ArgFile& r) { return r.m_fA == 1; }},
        {L"/T \"t\"", [](const ArgFile& r) { return Is(r.m_szT, L"t"); }},
        {L"/L \"l\"", [](const ArgFile& r) { return Is(r.m_szL, L"l"); }},
        {L"/N \"n\"", [](const ArgFile& r) { return Is(r.m_szN, L"n"); }},
        {L"/IC \"ic\"", [](const ArgFile& r) { return Is(r.m_szIC, L"ic"); }},
        {L"/CN \"cn\"", [](const ArgFile& r) { return Is(r.m_szCN, L"cn"); }},
        {L"/ASMRT", [](const ArgFile& r) { return r.m_fASMRT == 1; }},
        {L"/TC \"tc\"", [](const ArgFile& r) { return Is(r.m_szTC, L"tc"); }},
        {L"/PPOP", [](const ArgFile& r) { return r.m_fPPOP == 1; }},
        {L"/X \"x\"", [](const ArgFile& r) { return Is(r.m_szX, L"x"); }},
        {L"/PS \"ps\"", [](const ArgFile& r) { return Is(r.m_szPS, L"ps"); }},
        {L"/BSR", [](const ArgFile& r) { return r.m_fBSR == 1; }},
        {L"/RP \"rp\"", [](const ArgFile& r) { return Is(r.m_szRP, L"rp"); }},
        {L"/TD", [](const ArgFile& r) { return r.m_fTD == 1; }},
        {L"/P \"first\" /P \"second\"", [](const ArgFile& r) { return Is(r.m_szPrinterName, L"second"); }},
        {L"/UNKNOWN \"x\" /P \"QZ\"", [](const ArgFile& r) { return Is(r.m_szPrinterName, L"QZ"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        // A new record for each row keeps a field set by one row from satisfying the check of the
        // next.
        ArgFile record;
        record.Reset();
        record.m_szCommand = c.text;
        // Tokens are fetched by rising index until the first negative result. For /P "first" /P
        // "second" indexes 0 and 1 are applied in order and index 2 ends the loop, which is why
        // the second name remains.
        for (int index = 0;; ++index) {
            wchar_t name[ArgParser::kTextRoom], value[ArgParser::kTextRoom];
            if (ArgParser::GetToken(record, index, name, value) < 0) break;
            ArgParser::SetSwitch(record, name, value);
        }
        EXPECT_TRUE(c.check(record));
    }
}

TEST(TraySwitches, SwitchesThatAreLoggedWriteTheirLine) {
    // The capture must exist before the switches are set, or their lines would be missed.
    TrayLogCapture log;
    ArgFile record;
    ArgParser::SetSwitch(record, L"HWND", L"5");
    // Given in lower case, yet the log line is expected to carry the name in capitals.
    ArgParser::SetSwitch(record, L"spl", L"");
    ArgParser::SetSwitch(record, L"P", L"QZ");
    EXPECT_TRUE(log.Has("/HWND"));
    EXPECT_TRUE(log.Has("/SPL"));
    // Three switches but two lines: /P writes nothing to the log.
    EXPECT_EQ(log.Bodies().size(), 2u);
}

TEST(TrayCommandLine, AValueTooLongStopsTheParseThere) {
    ArgFile record;
    // The 300-character value is over the limit, so GetToken gives -1 for it, the same answer as
    // at the end of the text. The /D behind it is therefore not reached, while the /M before it
    // has already taken effect.
    record.m_szCommand = (L"/M \"QZ-100\" /P \"" + std::wstring(300, L'p') + L"\" /D \"Drv\"").c_str();
    // Stopping early is no failure: the call still returns true.
    EXPECT_TRUE(ArgParser::ParseCommandLine(record));
    EXPECT_EQ(Text(record.m_szModelID), L"QZ-100");
    EXPECT_TRUE(record.m_szPrinterName.IsEmpty());
    EXPECT_TRUE(record.m_szDriverName.IsEmpty()) << "no switch after the unreadable one";
}

TEST(TrayCommandLine, ArgumentFilesAreReadThenDeletedUnlessAStartUpEntryNamesThem) {
    const struct {
        const char* name;
        const wchar_t* more;  // after /FU "file"
        bool byNameOnly;
        bool kept;
    } cases[] = {
        {"file named in full", L"", false, false},
        {"file named without folder is found in the temporary folder", L"", true, false},
        {"start-up entry of the user's run list", L" /EF \"HKCU\"", false, true},
        {"start-up entry of the machine's run list", L" /EF \"HKLM\"", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first value holds a slash and the fourth a quote. Both survive because their lengths
        // are written out: /M3 "Q"Z" gives the three characters Q"Z. Driver, port and model are
        // all present, so nothing has to come from a printer.
        const std::wstring file = OwnArgumentFile(L"/P5 \"QZ/00\"\n/O6 \"USB001\"\n/D3 \"Drv\"\n/M3 \"Q\"Z\"\n/I\n");
        ArgFile record;
        record.Reset();
        // In the rows that keep the file /EF stands after /FU, so the parser may not delete the
        // file before it has seen the rest of the command line.
        record.m_szCommand = (L"/FU \"" + (c.byNameOnly ? NameOnly(file) : file) + L"\"" + c.more).c_str();
        EXPECT_TRUE(ArgParser::ParseCommandLine(record));
        EXPECT_EQ(Text(record.m_szPrinterName), L"QZ/00");
        EXPECT_EQ(Text(record.m_szPortName), L"USB001");
        EXPECT_EQ(Text(record.m_szDriverName), L"Drv");
        EXPECT_EQ(Text(record.m_szModelID), L"Q\"Z");
        EXPECT_EQ(record.m_fIconInstall, 1);
        // The record keeps the name as it was given, without the folder in which the file was
        // found.
        EXPECT_EQ(Text(record.m_szArgFileName), c.byNameOnly ? NameOnly(file) : file);
        EXPECT_EQ(FileThere(file), c.kept);
        // Removes the file in the rows where it was kept; in the others it is already gone and the
        // call simply fails.
        DeleteFileW(file.c_str());
    }
}

TEST(TrayCommandLine, AFileThatCannotBeReadIsRemovedAndTheCommandLineStays) {
    // Creating a file and deleting it again yields a name of the right form that is known to be
    // absent from the temporary folder.
    const std::wstring missing = NameOnly(OwnArgumentFile(L"x"));
    ASSERT_TRUE(DeleteFileW((TempFolder() + missing).c_str()));
    ArgFile record;
    record.m_szCommand = (L"/D \"Drv\" /O \"USB001\" /M \"QZ\" /FU \"" + missing + L"\"").c_str();
    // Driver, port and model are all given, so the unreadable file alone accounts for the false
    // result. The values from the command line must still be in the record afterwards.
    EXPECT_FALSE(ArgParser::ParseCommandLine(record));
    EXPECT_EQ(Text(record.m_szDriverName), L"Drv");
    EXPECT_EQ(Text(record.m_szModelID), L"QZ");
    EXPECT_EQ(Text(record.GetTempFolder()), TempFolder());

    // A directory of that name: asked to be removed, which a directory
    // survives.
    const std::wstring folder = TempFolder() + L"Q_Sfolder.tmp";
    CreateDirectoryW(folder.c_str(), nullptr);
    ArgFile second;
    second.m_szCommand = L"/FU \"Q_Sfolder.tmp\"";
    EXPECT_FALSE(ArgParser::ParseCommandLine(second));
    // DeleteFileW does not remove directories, so the folder outlasts the attempt and has to be
    // removed separately below.
    EXPECT_TRUE(FileThere(folder));
    RemoveDirectoryW(folder.c_str());
}

// A drive-relative name is no full path: it is never the file of that
// name in the launcher's current folder, which is neither read nor
// removed.
TEST(TrayCommandLine, ADriveRelativeNameIsNotTheCurrentFoldersFile) {
    wchar_t current[MAX_PATH] = {};
    // More than two characters means at least a root such as C:\, so reading the drive letter and
    // the colon is within the text.
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, current), 2u);
    // A current folder on a network share has no drive letter, and the name built below needs one.
    ASSERT_EQ(current[1], L':');
    // The process id keeps test runs that go on at the same time from using each other's file.
    const std::wstring name = L"Q_Sdrive" + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    const std::wstring planted = std::wstring(current) + (current[wcslen(current) - 1] == L'\\' ? L"" : L"\\") + name;
    const std::wstring text = L"/M \"Planted\"";
    HANDLE file = CreateFileW(planted.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, text.c_str(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(file);
    ArgFile record;
    // Gives a name such as C:Q_Sdrive12.tmp, which Windows itself would resolve against the
    // current folder of drive C, exactly where the file was planted.
    record.m_szCommand = (L"/FU \"" + std::wstring(1, current[0]) + L":" + name + L"\"").c_str();
    EXPECT_FALSE(ArgParser::ParseCommandLine(record));
    EXPECT_NE(Text(record.m_szModelID), L"Planted");
    EXPECT_TRUE(FileThere(planted)) << "the current folder's file stays";
    DeleteFileW(planted.c_str());
}

TEST(TrayCommandLine, FilesNameFurtherFilesToABoundedDepth) {
    // A chain of three: each names the next, the last the printer.
    const std::wstring last = OwnArgumentFile(L"/M \"QZ-100\"");
    const std::wstring middle = OwnArgumentFile(L"/FU \"" + last + L"\" /D \"Drv\"");
    ArgFile record;
    record.m_szCommand = (L"/O \"USB001\" /FU \"" + middle + L"\"").c_str();
    EXPECT_TRUE(ArgParser::ParseCommandLine(record));
    EXPECT_EQ(Text(record.m_szModelID), L"QZ-100");
    EXPECT_EQ(Text(record.m_szDriverName), L"Drv");
    // Deletion applies to a file named by another file as well as to the one on the command line.
    EXPECT_FALSE(FileThere(middle));
    EXPECT_FALSE(FileThere(last));

    // A file that names itself is read a bounded number of times; with
    // /EF nothing deletes it between the reads.
    const std::wstring self = OwnArgumentFile(L"");
    // The path has to be known before the text that contains it can be written, so the file is
    // first made empty and then filled. The /EF inside the file, not on the command line, is what
    // keeps it.
    const std::wstring text = L"/EF \"HKCU\" /FU \"" + self + L"\" /O \"USB002\" /D \"Drv\" /M \"QZ\"";
    // CREATE_ALWAYS discards the single zero unit that OwnArgumentFile wrote.
    const HANDLE file = CreateFileW(self.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, text.c_str(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(file);
    ArgFile looping;
    looping.m_szCommand = (L"/FU \"" + self + L"\"").c_str();
    // Reaching the depth limit is not an error: the parse returns true, and the switches behind
    // the /FU in the file still count.
    EXPECT_TRUE(ArgParser::ParseCommandLine(looping));
    EXPECT_EQ(Text(looping.m_szPortName), L"USB002");
    EXPECT_TRUE(FileThere(self));
    DeleteFileW(self.c_str());
}

// TMP and TEMP too long for a temporary folder while it lives: the
// system has none to give.
class NoTemporaryFolder {
public:
    // The constructor saves both variables before replacing them. They belong to the whole
    // process, so an object should live just as long as the call under test.
    NoTemporaryFolder() {
        GetEnvironmentVariableW(L"TMP", m_tmp, MAX_PATH);
        GetEnvironmentVariableW(L"TEMP", m_temp, MAX_PATH);
        // 304 characters in all, beyond the 260 of MAX_PATH.
        const std::wstring tooLong = L"C:\\" + std::wstring(300, L't') + L"\\";
        SetEnvironmentVariableW(L"TMP", tooLong.c_str());
        SetEnvironmentVariableW(L"TEMP", tooLong.c_str());
    }
    ~NoTemporaryFolder() {
        SetEnvironmentVariableW(L"TMP", m_tmp);
        SetEnvironmentVariableW(L"TEMP", m_temp);
    }
    // A copy would put the old folders back at its own end, while the first object still needs
    // them replaced.
    NoTemporaryFolder(const NoTemporaryFolder&) = delete;
    NoTemporaryFolder& operator=(const NoTemporaryFolder&) = delete;

private:
    wchar_t m_tmp[MAX_PATH] = {}, m_temp[MAX_PATH] = {};
};

// A name without its folder is the temporary folder's alone: a file of
// that name planted where the launcher was started is neither read nor
// deleted, whether or not the temporary folder holds one, and when no
// temporary folder can be had nothing is read.
TEST(TrayCommandLine, ANameAloneIsNeverReadFromTheCurrentFolder) {
    // The own file holds the printer name Own and the planted one Other, so the name in the record
    // tells which was read. In the last row the own file exists but its folder cannot be found, so
    // neither may be used.
    const struct {
        const char* name;
        bool ownThere;
        bool temporaryFolder;
        BOOL parsed;
        const wchar_t* printer;
    } cases[] = {
        {"own file in the temporary folder", true, true, TRUE, L"Own"},
        {"only the planted file", false, true, FALSE, L""},
        {"no temporary folder to be had", true, false, FALSE, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made while the temporary folder is still available; the variables are replaced further
        // down.
        const std::wstring own = OwnArgumentFile(L"/P \"Own\"");
        const std::wstring name = NameOnly(own);
        if (!c.ownThere) {
            // The file served to get a name; without it the planted file is the one bearer of that
            // name.
            ASSERT_TRUE(DeleteFileW(own.c_str()));
        }
        ScratchFolder scratch;
        const std::wstring planted = scratch.File(name.c_str());
        const std::wstring plantedText = L"/P \"Other\"";
        const HANDLE file = CreateFileW(planted.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(file, plantedText.c_str(), static_cast<DWORD>(plantedText.size() * sizeof(wchar_t)), &written,
                  nullptr);
        CloseHandle(file);
        ArgFile record;
        record.m_szCommand = (L"/FU \"" + name + L"\"").c_str();
        {
            // The inner block brings the former current folder and the variables back before the
            // checks. It also ends before the scratch folder does, as Windows refuses to remove a
            // folder that is a process's current one.
            const CurrentFolder current(scratch.path());
            ASSERT_TRUE(current.Set());
            // Declared after the current folder, so it is undone first; the pointer is null in
            // rows that leave the temporary folder alone.
            std::unique_ptr<NoTemporaryFolder> none(c.temporaryFolder ? nullptr : new NoTemporaryFolder);
            EXPECT_EQ(ArgParser::ParseCommandLine(record), c.parsed);
        }
        EXPECT_EQ(Text(record.m_szPrinterName), c.printer);
        EXPECT_TRUE(FileThere(planted)) << "the planted file stays";
        // The own file remains just where it existed and was not read. That gives false for the
        // first row, where it was read, false for the second, where it was deleted beforehand, and
        // true for the third.
        EXPECT_EQ(FileThere(own), c.ownThere && !c.parsed) << "the own file is deleted once read";
        DeleteFileW(own.c_str());
    }
}

TEST(TrayCommandLine, OnlyThePackagesOwnArgumentFilesAreDeleted) {
    // Another program's file named on the command line is read, never
    // deleted: the name comes from outside.
    ScratchFolder scratch;
    // The name has the package's prefix and extension but the file lies in a scratch folder, so
    // the name alone must not be enough for deletion.
    const std::wstring path = scratch.File(L"Q_Sother.tmp");
    const std::wstring text = L"/M \"QZ-100\"";
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, text.c_str(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(file);
    ArgFile record;
    record.m_szCommand = (L"/FU \"" + path + L"\"").c_str();
    EXPECT_TRUE(ArgParser::ParseCommandLine(record));
    EXPECT_EQ(Text(record.m_szModelID), L"QZ-100");
    EXPECT_TRUE(FileThere(path));
}

TEST(TrayCommandLine, DriverPortAndModelComeFromThePrinter) {
    // A real printer has to be installed, because the missing fields are looked up from its name.
    ASSERT_TRUE(TrayPrinter::Install());
    ArgFile record;
    record.m_szCommand = (L"/P \"" + std::wstring(TrayPrinter::kPrinter) + L"\"").c_str();
    EXPECT_TRUE(ArgParser::ParseCommandLine(record));
    EXPECT_EQ(Text(record.m_szDriverName), TrayPrinter::kDriver);
    EXPECT_EQ(Text(record.m_szPortName), TrayPrinter::Port());
    EXPECT_EQ(Text(record.m_szModelID), TrayPrinter::kModel);

    // Given names stay; a printer that cannot be opened gives nothing.
    ArgFile given;
    // With all three values on the command line, a printer that cannot be opened does not make the
    // parse fail.
    given.m_szCommand = L"/P \"QZ No Such Printer\" /D \"Drv\" /O \"USB001\" /M \"QZ\"";
    EXPECT_TRUE(ArgParser::ParseCommandLine(given));
    EXPECT_EQ(Text(given.m_szDriverName), L"Drv");
    ArgFile unknown;
    // The two fill steps are called directly here, so each one's own failure is seen apart from
    // the parse.
    unknown.m_szPrinterName = L"QZ No Such Printer";
    EXPECT_FALSE(ArgParser::FillDriverAndPort(unknown));
    EXPECT_FALSE(ArgParser::FillModelID(unknown));
    EXPECT_TRUE(unknown.m_szPortName.IsEmpty());
}

TEST(TrayArgumentFileReader, ReadsWholeFilesUpToItsLimit) {
    ScratchFolder scratch;
    // The limit itself is still read and one byte more is refused. The odd sizes of 3 and 9 bytes
    // end in the middle of a UTF-16 unit and must be read without loss.
    const struct {
        const char* name;
        std::vector<BYTE> bytes;
        bool read;
    } cases[] = {
        {"empty file", {}, true},
        {"text", Utf16Bytes(L"/P \"x\""), true},
        {"odd size", {'/', 0, 'P'}, true},
        {"binary", {0xFF, 0x00, 0xD8, 0x00, 0xDC, 0x7F, 0x00, 0x00, 0x2F}, true},
        {"at the limit", std::vector<BYTE>(TempParamFile::kReadLimit, 'a'), true},
        {"past the limit", std::vector<BYTE>(TempParamFile::kReadLimit + 1, 'a'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring path = scratch.File(L"file.tmp");
        ASSERT_TRUE(WriteFileBytes(path, c.bytes));
        TempParamFile file;
        // A pointer that is neither null nor usable: the failing row can then show that ReadAll
        // itself set it to null. It is not dereferenced, as that row ends before the text is read.
        const wchar_t* text = reinterpret_cast<const wchar_t*>(1);
        EXPECT_EQ(file.ReadAll(path.c_str(), &text) != FALSE, c.read);
        if (!c.read) {
            EXPECT_EQ(text, nullptr);
            continue;
        }
        ASSERT_NE(text, nullptr);
        // The bytes, then zero units whatever the size.
        EXPECT_EQ(memcmp(text, c.bytes.data(), c.bytes.size()), 0);
        // Looks at the two bytes right behind the content, which for an odd size do not line up
        // with a unit.
        const BYTE* after = reinterpret_cast<const BYTE*>(text) + c.bytes.size();
        EXPECT_EQ(after[0] | after[1], 0);
        // The first unit wholly behind the content, the half-filled one being skipped. For 3 bytes
        // the index is 1 + 1 = 2, for the 12 bytes of /P "x" it is 6 + 0 = 6. A reader that added
        // a single zero unit would fall short for odd sizes.
        EXPECT_EQ(text[c.bytes.size() / 2 + (c.bytes.size() % 2)], 0);
        EXPECT_STREQ(file.GetFileName(), path.c_str());
    }
    // One reader goes through all the failing names in turn, so a failed read must leave it fit
    // for the next.
    TempParamFile file;
    const wchar_t* text = nullptr;
    EXPECT_FALSE(file.ReadAll(scratch.File(L"missing.tmp").c_str(), &text));
    EXPECT_FALSE(file.ReadAll(scratch.path().c_str(), &text)) << "a folder";
    EXPECT_FALSE(file.ReadAll(L"", &text));
    EXPECT_FALSE(file.ReadAll(L"\\\\.\\pipe\\qz-no-pipe", &text));
}

// Random and mutated command texts and files: every token stays within
// its outputs, and a parse ends.
TEST(TrayCommandLineFuzz, RandomAndMutatedTexts) {
    // A fixed seed gives the same texts in each run, so a failure can be repeated.
    std::mt19937 random(20260301);
    // Valid or nearly valid texts, so that a few edits reach deep into the parser. In /T3 followed
    // by four quotes the first one opens, the other three are the value, and nothing is left to
    // close it.
    const std::wstring seeds[] = {
        L"/P17 \"VEXOR QZ-100 Tray\"\n/O4 \"LPT1\"\n/M6 \"QZ-100\"\n/E",
        L"/P \"QZ\" /D \"Drv\" /R /I /EF \"HKCU\" /HWND \"99\"",
        L"/P5 \"a/b\"c\"\n/M \"X\" /T3 \"\"\"\"",
        L"/FU \"Q_Snone.tmp\" /P \"x\"",
    };
    // Mostly characters with a meaning to the tokenizer, with a byte-order mark and one letter
    // outside Latin added.
    const std::wstring alphabet = L"/\"0123456789 \t\r\nPDOMREFUHWNDabc\xFEFF\x05D0";
    for (int round = 0; round < 1500; ++round) {
        std::wstring text;
        // One round in three is pure noise of up to 199 characters; the others change a seed in
        // one to six places.
        if (round % 3 == 0) {
            const size_t n = random() % 200;
            for (size_t i = 0; i < n; ++i) text += alphabet[random() % alphabet.size()];
        } else {
            text = seeds[random() % std::size(seeds)];
            const int edits = 1 + static_cast<int>(random() % 6);
            // Erasing can use up the text, and the remainder by its size below would then divide
            // by zero.
            for (int e = 0; e < edits && !text.empty(); ++e) {
                const size_t at = random() % text.size();
                switch (random() % 4) {
                    case 0: text[at] = alphabet[random() % alphabet.size()]; break;
                    case 1: text.erase(at, 1); break;
                    case 2: text.insert(at, 1, alphabet[random() % alphabet.size()]); break;
                    // Up to 399 nines in a row make a written length too large for any integer
                    // type, or push a name or value past its room, depending on where they land.
                    default: text.insert(at, std::wstring(random() % 400, L'9')); break;
                }
            }
        }
        // Twelve indexes bound the work on a text with many tokens.
        for (int index = 0; index < 12; ++index) {
            const Token token = TokenOf(text, index);
            ASSERT_GE(token.result, -1);
            // The name has a tighter limit than its buffer: TokenOf provides kTextRoom units, so
            // the guarded page alone would not show a name that exceeds kNameRoom.
            ASSERT_LT(token.name.size(), static_cast<size_t>(ArgParser::kNameRoom));
            ASSERT_LT(token.value.size(), static_cast<size_t>(ArgParser::kTextRoom));
            if (token.result < 0) {
                // A failed call must leave both outputs empty, so that a caller can't pick up half
                // a token.
                ASSERT_TRUE(token.name.empty() && token.value.empty());
                break;
            }
        }
        ArgFile record;
        record.m_szCommand = text.c_str();
        // The result is not checked, as random text may or may not parse; what matters is that the
        // call returns.
        ArgParser::ParseCommandLine(record);
    }
}

TEST(TrayCommandLineFuzz, RandomArgumentFiles) {
    std::mt19937 random(20260302);
    for (int round = 0; round < 200; ++round) {
        // Sizes from 0 to 699 bytes, odd ones included, so some files end in half a unit.
        std::vector<BYTE> bytes(random() % 700);
        // Three bytes in four come from the twelve characters of the string, the rest are
        // arbitrary values.
        for (BYTE& b : bytes) b = static_cast<BYTE>(random() % 4 ? "/\"PDOM0123 \n"[random() % 12] : random());
        // The file is made for its name in the temporary folder, which marks it as the package's
        // own; its content is then replaced with the random bytes.
        const std::wstring path = OwnArgumentFile(L"");
        ASSERT_TRUE(WriteFileBytes(path, bytes));
        ArgFile record;
        record.m_szCommand = (L"/FU \"" + path + L"\"").c_str();
        ArgParser::ParseCommandLine(record);
        // Clears up after a parse that left the file; if it was already deleted, the call has no
        // effect.
        DeleteFileW(path.c_str());
    }
}

}  // namespace
