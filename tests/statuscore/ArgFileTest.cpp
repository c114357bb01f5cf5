/*
 * Checks the small files that carry switches to a launcher: their exact text, their names in the
 * temporary folder and their removal. Most tests let WriteFor create a file, read it back through
 * GetFilePath and then remove it, comparing either the literal text or the switches that
 * ParseSwitches finds in it. The temporary folder is shared, so tests that look for left-over
 * files compare counts from before and after. The last tests cover a raw temporary file, from
 * writing through closing to deleting, and a copied job block whose size is set before the copy.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "statuscore/ArgFile.h"
#include "TestSupport.h"

namespace {

// Takes the bytes as UTF-16, two to a character, so an odd number of bytes is reported as a
// failure. A byte order mark is reported through hasMark but stays in the returned text.
std::wstring FileText(const std::wstring& path, bool* hasMark = nullptr) {
    std::string bytes = ReadBytes(path);
    if (hasMark) *hasMark = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
    EXPECT_EQ(bytes.size() % 2, 0u);
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
}

struct Switch {
    std::wstring name;
    bool hasValue;
    std::wstring value;
    // Lets EXPECT_EQ compare whole lists of switches.
    bool operator==(const Switch&) const = default;
};

// The launcher's reading of switches: a slash, a name, an optional length
// and a value in double quotes; with a length the value is taken by count.
std::vector<Switch> ParseSwitches(const std::wstring& text) {
    std::vector<Switch> result;
    size_t n = text.size();
    // The loop has no step of its own, so each path through the body must move i forward.
    for (size_t i = 0; i < n;) {
        if (text[i] != L'/') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < n && !iswdigit(text[j]) && !wcschr(L"\"/ \t\r\n", text[j])) ++j;
        // For /P7 "Printer" at i = 0, j stops at the digit, at 2, and the name is P. The length
        // becomes 7 and k stops at the quote, at 4. The closing quote is then expected at 4 + 1 +
        // 7 = 12, and reading goes on at 13.
        Switch s{text.substr(i + 1, j - i - 1), false, L""};
        size_t length = 0, k = j;
        for (; k < n && !wcschr(L"\"/\n", text[k]); ++k)
            if (iswdigit(text[k])) length = length * 10 + (text[k] - L'0');
        if (k < n && text[k] == L'"') {
            // The count is what allows quotes inside a value. Without a length the value ends at
            // the next quote.
            size_t close = length ? k + 1 + length : text.find(L'"', k + 1);
            EXPECT_LT(close, n);
            EXPECT_EQ(text[close], L'"');
            s.hasValue = true;
            s.value = text.substr(k + 1, close - k - 1);
            i = close + 1;
        } else {
            // Reading goes on at the character that stopped the scan, so a slash there begins the
            // next switch. k is at least i + 1, so the loop still moves on.
            i = k;
        }
        result.push_back(s);
    }
    return result;
}

// Counts the matching files of the whole folder, including those that other programs or earlier
// runs left there. The number means something only when compared with an earlier count.
int CountArgumentFiles() {
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((TempFolder() + L"Q_S*.tmp").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return 0;
    int count = 0;
    // FindFirstFileW has already delivered the first match, so it is counted before the next one
    // is asked for.
    do ++count;
    while (FindNextFileW(find, &found));
    FindClose(find);
    return count;
}

TEST(ArgFileTest, PrinterPortAndModelGiveThreeLinesInOrder) {
    ArgFile args;
    ASSERT_TRUE(args.WriteFor(L"Printer", L"LPT1:", L"MODEL-1"));
    EXPECT_EQ(_wcsicmp(args.GetTempFolder(), TempFolder().c_str()), 0);
    EXPECT_EQ(_wcsnicmp(args.GetFileName(), L"Q_S", 3), 0);
    // Starts as true so that the check below shows that FileText really looked for the mark.
    bool hasMark = true;
    std::wstring text = FileText(args.GetFilePath().GetString(), &hasMark);
    EXPECT_FALSE(hasMark);
    EXPECT_EQ(text, L"/P7 \"Printer\"\n/O5 \"LPT1:\"\n/M7 \"MODEL-1\"\n");
    EXPECT_TRUE(args.Remove(args.GetFilePath()));
}

TEST(ArgFileTest, FlagsCountAsTheirSwitchSays) {
    struct Case {
        const char* name;
        std::function<void(ArgFile&)> set;
        std::wstring line;
    };
    // The flags do not share one rule. S, R and U are written for values above 1 and SPL even for
    // -1, but DP, A and PPOP give nothing for 2, and TD nothing for -1. An empty window text
    // counts as none.
    const std::vector<Case> cases = {
        {"S = 2", [](ArgFile& a) { a.m_fS = 2; }, L"/S\n"},
        {"R = 5", [](ArgFile& a) { a.m_fRemove = 5; }, L"/R\n"},
        {"E = 1", [](ArgFile& a) { a.m_fE = 1; }, L"/E\n"},
        {"U = 3", [](ArgFile& a) { a.m_fU = 3; }, L"/U\n"},
        {"C = 1", [](ArgFile& a) { a.m_fC = 1; }, L"/C\n"},
        {"I = 1", [](ArgFile& a) { a.m_fIconInstall = 1; }, L"/I\n"},
        {"SPL = -1", [](ArgFile& a) { a.m_fSPL = -1; }, L"/SPL\n"},
        {"DP = 1", [](ArgFile& a) { a.m_fDP = 1; }, L"/DP\n"},
        {"DP = 2", [](ArgFile& a) { a.m_fDP = 2; }, L""},
        {"A = 2", [](ArgFile& a) { a.m_fA = 2; }, L""},
        {"ASMRT = 1", [](ArgFile& a) { a.m_fASMRT = 1; }, L"/ASMRT\n"},
        {"PPOP = 2", [](ArgFile& a) { a.m_fPPOP = 2; }, L""},
        {"BSR = 1", [](ArgFile& a) { a.m_fBSR = 1; }, L"/BSR\n"},
        {"TD = 1", [](ArgFile& a) { a.m_fTD = 1; }, L"/TD\n"},
        {"TD = -1", [](ArgFile& a) { a.m_fTD = -1; }, L""},
        {"HWND text", [](ArgFile& a) { a.m_pszHwnd = L"4242"; }, L"/HWND4 \"4242\"\n"},
        {"empty HWND text", [](ArgFile& a) { a.m_pszHwnd = L""; }, L""},
    };
    for (const Case& c : cases) {
        // A new object for each row, so that no flag of an earlier one adds a line.
        ArgFile args;
        c.set(args);
        ASSERT_TRUE(args.WriteFor(L"P", L"", L"")) << c.name;
        // An empty port and model give no lines, so just the printer's line precedes the one under
        // test.
        EXPECT_EQ(FileText(args.GetFilePath().GetString()), L"/P1 \"P\"\n" + c.line) << c.name;
        args.Remove(args.GetFilePath());
    }
}

// With all the fields set, the text fixes the order of the whole file. Flags stand as bare
// switches, while texts carry their length, as in /VXM3 "vxm".
TEST(ArgFileTest, EverySwitchIsWrittenInTheFixedOrder) {
    ArgFile args;
    args.m_szDriverName = L"drv";
    args.m_szJob = L"job";
    args.m_szVXM = L"vxm";
    args.m_szT = L"t";
    args.m_szL = L"l";
    args.m_szN = L"n";
    args.m_szIC = L"ic";
    args.m_szCN = L"cn";
    args.m_szTC = L"tc";
    args.m_szX = L"x";
    args.m_szPS = L"ps";
    args.m_szRP = L"rp";
    args.m_pszHwnd = L"99";
    // Pointers to members let one loop set the flags, which are all of type int.
    for (int ArgFile::*flag : {&ArgFile::m_fS, &ArgFile::m_fRemove, &ArgFile::m_fE, &ArgFile::m_fU, &ArgFile::m_fC,
                               &ArgFile::m_fIconInstall, &ArgFile::m_fSPL, &ArgFile::m_fDP, &ArgFile::m_fA,
                               &ArgFile::m_fASMRT, &ArgFile::m_fPPOP, &ArgFile::m_fBSR, &ArgFile::m_fTD})
        args.*flag = 1;
    ASSERT_TRUE(args.WriteFor(L"prn", L"port", L"model"));
    EXPECT_EQ(FileText(args.GetFilePath().GetString()),
              L"/P3 \"prn\"\n/D3 \"drv\"\n/O4 \"port\"\n/M5 \"model\"\n/J3 \"job\"\n/S\n/R\n/E\n/U\n/C\n"
              L"/VXM3 \"vxm\"\n/I\n/HWND2 \"99\"\n/SPL\n/DP\n/A\n/T1 \"t\"\n/L1 \"l\"\n/N1 \"n\"\n/IC2 \"ic\"\n"
              L"/CN2 \"cn\"\n/ASMRT\n/TC2 \"tc\"\n/PPOP\n/X1 \"x\"\n/PS2 \"ps\"\n/BSR\n/RP2 \"rp\"\n/TD\n");

    // Reset has to clear the file name and every switch. A forgotten field would show up as an
    // extra line in the next file.
    args.Reset();
    EXPECT_TRUE(args.GetFileName().IsEmpty());
    ASSERT_TRUE(args.WriteFor(L"only", L"", L""));
    EXPECT_EQ(FileText(args.GetFilePath().GetString()), L"/P4 \"only\"\n");
    args.Remove(args.GetFilePath());
}

// Read by quotes alone, this printer name would end after Evil and be followed by a switch /R and
// a second /P. Its length of 13 makes the reader take the quotes and slashes as part of the value.
TEST(ArgFileTest, QuotesAndSlashesInNamesStayInsideTheirValues) {
    const std::wstring printer = L"Evil\" /R /P\"x";
    const std::wstring port = L"/O\"\"";
    const std::wstring model = L"M\"/TD";
    ArgFile args;
    ASSERT_TRUE(args.WriteFor(printer.c_str(), port.c_str(), model.c_str()));
    const std::vector<Switch> expected = {{L"P", true, printer}, {L"O", true, port}, {L"M", true, model}};
    EXPECT_EQ(ParseSwitches(FileText(args.GetFilePath().GetString())), expected);
    args.Remove(args.GetFilePath());
}

TEST(ArgFileTest, ALineThatDoesNotFitFailsAndLeavesNoFile) {
    struct Case {
        int printerLength;
        BOOL written;
    };
    // "/P", the length, a blank, two quotes and the line end: 9 characters
    // besides a name of three digits; a line has room for 275.
    const Case cases[] = {{266, TRUE}, {267, FALSE}, {300, FALSE}};
    // 267 letters need 267 + 9 = 276 characters, one more than fits. After such a failure there
    // may be neither a file under the object's path nor one more in the folder.
    for (const Case& c : cases) {
        int before = CountArgumentFiles();
        ArgFile args;
        std::wstring name(c.printerLength, L'p');
        EXPECT_EQ(args.WriteFor(name.c_str(), L"port", L"model"), c.written) << c.printerLength;
        EXPECT_EQ(FileExists(args.GetFilePath().GetString()), c.written == TRUE) << c.printerLength;
        EXPECT_EQ(CountArgumentFiles(), before + (c.written ? 1 : 0)) << c.printerLength;
        if (c.written) args.Remove(args.GetFilePath());
    }
}

// Making a name also creates the empty file, so the second object finds the first name already
// taken.
TEST(ArgFileTest, EachFileGetsANewNameAndIsCreatedEmpty) {
    ArgFile first, second;
    ASSERT_TRUE(first.MakeTempName());
    ASSERT_TRUE(second.MakeTempName());
    EXPECT_NE(std::wstring(first.GetFileName()), std::wstring(second.GetFileName()));
    for (ArgFile* args : {&first, &second}) {
        std::wstring path = args->GetFilePath().GetString();
        EXPECT_TRUE(FileExists(path));
        EXPECT_EQ(ReadBytes(path).size(), 0u);
        EXPECT_TRUE(args->Remove(path.c_str()));
    }
}

TEST(ArgFileTest, RemoveTakesFullNamesOrNamesInTheTemporaryFolder) {
    ArgFile args;
    ASSERT_TRUE(args.MakeTempName());
    std::wstring full = args.GetFilePath().GetString();
    EXPECT_TRUE(args.Remove(full.c_str()));
    EXPECT_FALSE(FileExists(full));
    // The file is gone, so a second removal has to report failure.
    EXPECT_FALSE(args.Remove(full.c_str()));

    ASSERT_TRUE(args.MakeTempName());
    std::wstring relative = args.GetFileName().GetString();
    ArgFile fresh;  // an empty temporary folder is filled first
    EXPECT_TRUE(fresh.Remove(relative.c_str()));
    EXPECT_FALSE(FileExists(TempFolder() + relative));
    EXPECT_FALSE(fresh.Remove(L"Q_Snothing.tmp"));
    EXPECT_FALSE(fresh.Remove(L""));
}

// A name alone never reaches a file of that name where the program was
// started: another user may have put it there.
TEST(ArgFileTest, ANameAloneLeavesTheCurrentFoldersFile) {
    ArgFile args;
    ASSERT_TRUE(args.MakeTempName());
    const std::wstring name = args.GetFileName().GetString();
    ScratchFolder current;
    const std::wstring planted = current.File(name.c_str());
    ASSERT_TRUE(WriteFileBytes(planted, {0x70, 0x6C}));
    // Declared after the scratch folder and so destroyed before it. Windows does not delete a
    // folder that is still the current one of a process.
    CurrentFolder inside(current.path());
    ASSERT_TRUE(inside.Set());
    EXPECT_TRUE(args.Remove(name.c_str()));
    EXPECT_FALSE(FileExists(TempFolder() + name));
    EXPECT_TRUE(FileExists(planted));
    // Only the planted file is left: the name is not found again.
    EXPECT_FALSE(args.Remove(name.c_str()));
    EXPECT_TRUE(FileExists(planted));
}

TEST(TempParamFileTest, WritesTheBytesIntoANewTemporaryFile) {
    const wchar_t text[] = L"/P3 \"abc\"\n/TD\n";
    // Leaves out the terminating null: 14 characters make 28 bytes.
    const DWORD bytes = sizeof(text) - sizeof(wchar_t);
    TempParamFile file;
    DWORD written = 0;
    ASSERT_TRUE(file.Write(text, bytes, &written));
    EXPECT_EQ(written, bytes);
    std::wstring name = file.GetFileName();
    // Compares the folder and the three letters after it, without regard to case, since the rest
    // of the name differs from file to file.
    EXPECT_EQ(_wcsnicmp(name.c_str(), (TempFolder() + L"Q_S").c_str(), TempFolder().size() + 3), 0);
    EXPECT_EQ(ReadBytes(name), std::string(reinterpret_cast<const char*>(text), bytes));
    EXPECT_TRUE(file.Close());
    EXPECT_TRUE(file.Delete());
    EXPECT_FALSE(FileExists(name));
    EXPECT_TRUE(file.Delete());  // nothing left to delete
}

// No bytes, no place for the count and no data are each refused, and the unchanged number of files
// shows that none is left behind.
TEST(TempParamFileTest, NothingToWriteMakesNoFile) {
    const char data[] = "abcd";
    int before = CountArgumentFiles();
    TempParamFile file;
    DWORD written = 0;
    EXPECT_FALSE(file.Write(data, 0, &written));
    EXPECT_FALSE(file.Write(data, 4, nullptr));
    EXPECT_FALSE(file.Write(nullptr, 4, &written));
    EXPECT_EQ(CountArgumentFiles(), before);
}

TEST(TempParamFileTest, FreeForgetsTheNameButKeepsTheFile) {
    TempParamFile file;
    DWORD written = 0;
    ASSERT_TRUE(file.Write("xy", 2, &written));
    std::wstring name = file.GetFileName();
    file.CloseAndFree();
    EXPECT_STREQ(file.GetFileName(), L"");
    EXPECT_TRUE(FileExists(name));
    EXPECT_TRUE(file.Delete());  // no name: nothing to delete
    EXPECT_TRUE(FileExists(name));
    // The object no longer knows the name, so the test has to delete the file itself.
    DeleteFileW(name.c_str());
}

// The first four words keep their places, but the last two are exchanged: header[4] takes word 5,
// 0x55, and header[5] takes word 4, 0x44. The size goes into header[0] before Set is called, here
// 8 * 4 = 32 bytes.
TEST(JobBlockCopyTest, CopiesTheHeaderWordsAndTheWholeBlock) {
    DWORD block[8] = {32, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
    JobBlockCopy copy;
    copy.header[0] = 32;
    ASSERT_TRUE(copy.Set(reinterpret_cast<const BYTE*>(block)));
    const DWORD expected[6] = {32, 0x11, 0x22, 0x33, 0x55, 0x44};
    EXPECT_EQ(memcmp(copy.header, expected, sizeof(expected)), 0);
    ASSERT_NE(copy.block, nullptr);
    EXPECT_EQ(memcmp(copy.block, block, sizeof(block)), 0);
    // The copy belongs to the object; Free also clears the pointer, so that it cannot be used
    // afterwards.
    copy.Free();
    EXPECT_EQ(copy.block, nullptr);
}

// 12 bytes hold three words, so header words 3 to 5 stay 0 instead of taking whatever lies behind
// the block in memory.
TEST(JobBlockCopyTest, AShortBlockIsNotReadPastItsSize) {
    DWORD block[3] = {12, 0x11, 0x22};
    JobBlockCopy copy;
    copy.header[0] = 12;
    ASSERT_TRUE(copy.Set(reinterpret_cast<const BYTE*>(block)));
    const DWORD expected[6] = {12, 0x11, 0x22, 0, 0, 0};
    EXPECT_EQ(memcmp(copy.header, expected, sizeof(expected)), 0);
    copy.Free();
    EXPECT_FALSE(copy.Set(nullptr));
}

}  // namespace
