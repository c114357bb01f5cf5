// The pending default-printer request in PreInstall.DAT of the model's
// folder of the shared application data: one key of one section written
// into the file that is there, as the profile functions write it, in its
// own encoding; never into a file it is a second name of.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <functional>
#include <string>
#include <vector>

#include "base/SharedFolderFile.h"
#include "modeldata/VXFile.h"
#include "tests/common/GuardedBuffer.h"
#include "tests/common/Mutations.h"
#include "tests/common/TestSupport.h"

namespace {

// These tests plant exact bytes in real files under the ProgramData folder, let CVXAppIFFile read
// or change them, and compare the bytes left on disk. Several also ask the Windows profile
// functions for the same key, so the result is judged by a second reader. FindProfileValue is
// tested on bytes in memory alone, first on listed cases and then on mutated input. The fixture's
// tests share one folder and the same file names, so they must not run at the same time as each
// other.
constexpr wchar_t kModel[] = L"QZ Test PreInstall Model";

// One byte per char and no terminator, so escapes such as \xEF reach the file or the parser
// unchanged.
std::vector<BYTE> Bytes(const std::string& text) { return std::vector<BYTE>(text.begin(), text.end()); }

// Puts the little-endian UTF-16 mark before the text's code units: L"A" becomes FF FE 41 00.
// Without the mark a reader could take the bytes for narrow text.
std::vector<BYTE> WideBytes(const std::wstring& text) {
    std::vector<BYTE> bytes = {0xFF, 0xFE};
    const BYTE* at = reinterpret_cast<const BYTE*>(text.data());
    bytes.insert(bytes.end(), at, at + text.size() * sizeof(wchar_t));
    return bytes;
}

// Reads through Windows, not through the code under test. A missing key gives "(none)", which
// keeps it apart from a key with an empty value; values are cut at 63 characters.
std::wstring ProfileText(const std::wstring& path, const wchar_t* section, const wchar_t* key) {
    wchar_t value[64] = {};
    GetPrivateProfileStringW(section, key, L"(none)", value, 64, path.c_str());
    return value;
}

// The text handed in ends against a page without access.
class GuardedText {
public:
    // The size counts the terminator, so L"0" takes 4 bytes and the terminator is the last thing
    // before the barred page. Code that reads one character further faults instead of passing by
    // luck.
    explicit GuardedText(const wchar_t* text) : m_buffer((wcslen(text) + 1) * sizeof(wchar_t)) {
        std::memcpy(m_buffer.data(), text, m_buffer.size());
    }
    const wchar_t* get() const { return reinterpret_cast<const wchar_t*>(m_buffer.data()); }

private:
    GuardedBuffer m_buffer;
};

class PreInstallFile : public testing::Test {
protected:
    // Leaves the folder in place and PreInstall.DAT missing, so each test decides what stands
    // there. The results of CreateDirectoryW are not looked at, since it also fails when the
    // folder is already there; the attributes asked for afterwards decide.
    void SetUp() override {
        wchar_t common[MAX_PATH] = {};
        const DWORD length = GetEnvironmentVariableW(L"ProgramData", common, MAX_PATH);
        // A length of MAX_PATH or more means the value did not fit and the buffer can't be used; 0
        // means the variable is missing or empty.
        ASSERT_TRUE(length > 0 && length < MAX_PATH);
        CreateDirectoryW((std::wstring(common) + L"\\VEXOR").c_str(), nullptr);
        folder = std::wstring(common) + L"\\VEXOR\\" + kModel;
        CreateDirectoryW(folder.c_str(), nullptr);
        ASSERT_NE(GetFileAttributesW(folder.c_str()), INVALID_FILE_ATTRIBUTES);
        path = folder + L"\\PreInstall.DAT";
        DeleteFileW(path.c_str());
    }
    // Both names are deleted because a hard link keeps the content alive under the name that is
    // left. The folder itself stays for the next test.
    void TearDown() override {
        DeleteFileW(path.c_str());
        DeleteFileW((folder + L"\\other.txt").c_str());
    }

    std::wstring folder, path;
};

// The key's value is replaced where it stands, added at the end of its
// section, or the section is added at the end of the file; every other
// line stays as it was.
TEST_F(PreInstallFile, TheOneKeyIsSetAndTheRestKept) {
    // What stands up to and including the equals sign is kept, and all after it up to the line end
    // is replaced: "  defaultprinter = 0 " becomes "  defaultprinter =1", its case and leading
    // blanks untouched. A missing key goes after the section's last line that is not blank, so the
    // blank line before [Last] stays where it was. A last line without an end gets one first, or
    // the new text would run on from it.
    const struct {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"the value replaced", "[PreInstall]\r\nDefaultPrinter=0\r\n", "[PreInstall]\r\nDefaultPrinter=1\r\n"},
        {"a longer value cut", "[PreInstall]\r\nDefaultPrinter=12345\r\n", "[PreInstall]\r\nDefaultPrinter=1\r\n"},
        {"names in another case, blanks, other sections",
         "; setup\r\n[Other]\r\nDefaultPrinter=7\r\n [preinstall] \r\nName=x\r\n  defaultprinter = 0 \r\n[Last]\r\nA=2\r\n",
         "; setup\r\n[Other]\r\nDefaultPrinter=7\r\n [preinstall] \r\nName=x\r\n  defaultprinter =1\r\n[Last]\r\nA=2\r\n"},
        {"lines ended by LF", "[PreInstall]\nDefaultPrinter=0\n", "[PreInstall]\nDefaultPrinter=1\n"},
        {"the key missing from its section", "[PreInstall]\r\nOther=5\r\n\r\n[Last]\r\nA=2\r\n",
         "[PreInstall]\r\nOther=5\r\nDefaultPrinter=1\r\n\r\n[Last]\r\nA=2\r\n"},
        {"the key missing from the last section, no line end", "[PreInstall]\r\nOther=5",
         "[PreInstall]\r\nOther=5\r\nDefaultPrinter=1\r\n"},
        {"the key only in a comment", "[PreInstall]\r\n;DefaultPrinter=0\r\n",
         "[PreInstall]\r\n;DefaultPrinter=0\r\nDefaultPrinter=1\r\n"},
        {"the section missing, no line end", "[Last]\r\nA=2", "[Last]\r\nA=2\r\n[PreInstall]\r\nDefaultPrinter=1\r\n"},
        {"an empty file", "", "[PreInstall]\r\nDefaultPrinter=1\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFileBytes(path, Bytes(c.before)));
        CVXAppIFFile files(kModel);
        EXPECT_EQ(files.SetDefaultPrinter(1), 0);
        EXPECT_EQ(ReadFileBytes(path), Bytes(c.after));
        EXPECT_EQ(ProfileText(path, L"PreInstall", L"DefaultPrinter"), L"1");
        // Starts at -1 so that a call which returns 0 without storing anything is noticed.
        int value = -1;
        EXPECT_EQ(files.GetDefaultPrinter(&value), 0);
        EXPECT_EQ(value, 1);
    }
}

// Only the digit's code unit may differ afterwards. The mark and the accented letters of the other
// section would be lost if the file were rewritten as narrow text.
TEST_F(PreInstallFile, AUnicodeFileStaysUnicode) {
    ASSERT_TRUE(WriteFileBytes(path, WideBytes(L"[Other]\r\nName=\x00E9t\x00E9\r\n[PreInstall]\r\nDefaultPrinter=1\r\n")));
    CVXAppIFFile files(kModel);
    const GuardedText text(L"0");
    // Success is 1 here, while SetDefaultPrinter answers 0 for success and an error code
    // otherwise.
    EXPECT_EQ(files.WritePreInstallString(path.c_str(), text.get()), 1);
    EXPECT_EQ(ReadFileBytes(path), WideBytes(L"[Other]\r\nName=\x00E9t\x00E9\r\n[PreInstall]\r\nDefaultPrinter=0\r\n"));
    EXPECT_EQ(ProfileText(path, L"Other", L"Name"), L"\x00E9t\x00E9");
}

// The model's folder is one every user may change; the printer events
// write the file as the system.
TEST_F(PreInstallFile, NothingIsWrittenIntoAFileItIsASecondNameOf) {
    const std::wstring other = folder + L"\\other.txt";
    const std::vector<BYTE> content = Bytes("[PreInstall]\r\nDefaultPrinter=0\r\n");
    ASSERT_TRUE(WriteFileBytes(other, content));
    // From here both names lead to the same content, so a write through PreInstall.DAT would show
    // up in other.txt.
    ASSERT_TRUE(CreateHardLinkW(path.c_str(), other.c_str(), nullptr));
    CVXAppIFFile files(kModel);
    // The refusal is reported as if the file were missing; the content is then read back through
    // the other name.
    EXPECT_EQ(files.SetDefaultPrinter(1), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ReadFileBytes(other), content);
}

// Three refusals in turn: no file, no text, and a file over the size limit. The first must not
// create the file, and the other two must leave its bytes as they were.
TEST_F(PreInstallFile, WhatIsNotWrittenStaysAsItWas) {
    CVXAppIFFile files(kModel);
    EXPECT_EQ(files.SetDefaultPrinter(1), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << "not made";
    const std::vector<BYTE> content = Bytes("[PreInstall]\r\nDefaultPrinter=0\r\n");
    ASSERT_TRUE(WriteFileBytes(path, content));
    EXPECT_EQ(files.WritePreInstallString(path.c_str(), nullptr), 0);
    EXPECT_EQ(ReadFileBytes(path), content);
    // Larger than any file of the setup's: not read.
    std::vector<BYTE> large = content;
    // 0x10001 is 65537 bytes, one past the limit. The padding is blanks after a valid section and
    // key, so size alone can be the reason for the refusal.
    large.resize(0x10001, ' ');
    ASSERT_TRUE(WriteFileBytes(path, large));
    EXPECT_EQ(files.SetDefaultPrinter(1), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ReadFileBytes(path), large);
    // Cut by one byte to 65536, the same content is accepted. Replacing 0 with 1 keeps the length,
    // so the write does not push the file over the limit.
    large.resize(0x10000);
    ASSERT_TRUE(WriteFileBytes(path, large));
    EXPECT_EQ(files.SetDefaultPrinter(1), 0) << "the largest that is read";
    EXPECT_EQ(ProfileText(path, L"PreInstall", L"DefaultPrinter"), L"1");
}

// A key's value found in a profile file's bytes as the profile functions
// find it.
TEST(ProfileValue, FoundAsTheProfileFunctionsFindIt) {
    // Only a matching pair of quotes is taken off, and blanks inside it stay: " a " keeps both,
    // while a single leading mark remains part of the value. A lone CR ends a line as LF does. A
    // section that is never closed does not count as one, so its keys are not found.
    const struct {
        const char* name;
        std::vector<BYTE> bytes;
        const wchar_t* section;
        const wchar_t* key;
        bool found;
        const wchar_t* value;
    } cases[] = {
        {"a plain key", Bytes("[E]\r\nKeyFile=a.key\r\n"), L"E", L"KeyFile", true, L"a.key"},
        {"names in another case, blanks around", Bytes(" [ e ] \n  keyfile =  a b  \n"), L"E", L"KeyFile", true,
         L"a b"},
        {"quoted", Bytes("[E]\nKeyFile=\" a \"\n"), L"E", L"KeyFile", true, L" a "},
        {"single quotes", Bytes("[E]\nKeyFile='a'\n"), L"E", L"KeyFile", true, L"a"},
        {"empty quotes", Bytes("[E]\nKeyFile=\"\"\n"), L"E", L"KeyFile", true, L""},
        {"empty single quotes", Bytes("[E]\nKeyFile=''\n"), L"E", L"KeyFile", true, L""},
        {"one quotation mark", Bytes("[E]\nKeyFile=\"a\n"), L"E", L"KeyFile", true, L"\"a"},
        {"an empty value", Bytes("[E]\nKeyFile=\n"), L"E", L"KeyFile", true, L""},
        {"the first of two keys", Bytes("[E]\nKeyFile=1\nKeyFile=2\n"), L"E", L"KeyFile", true, L"1"},
        {"the key of another section", Bytes("[J]\nKeyFile=j\n[E]\nOther=1\n"), L"E", L"KeyFile", false, L""},
        {"the key after its section", Bytes("[E]\nOther=1\n[J]\nKeyFile=j\n"), L"E", L"KeyFile", false, L""},
        {"a key before any section", Bytes("KeyFile=x\n[E]\n"), L"E", L"KeyFile", false, L""},
        {"a line without =", Bytes("[E]\nKeyFile\n"), L"E", L"KeyFile", false, L""},
        {"a longer name", Bytes("[E]\nKeyFiles=x\n"), L"E", L"KeyFile", false, L""},
        {"a section not closed", Bytes("[E\nKeyFile=x\n"), L"E", L"KeyFile", false, L""},
        {"no line end", Bytes("[E]\rKeyFile=x"), L"E", L"KeyFile", true, L"x"},
        {"UTF-16", WideBytes(L"[E]\r\nKeyFile=\x00E9t\x00E9\r\n"), L"E", L"KeyFile", true, L"\x00E9t\x00E9"},
        {"UTF-8", Bytes("\xEF\xBB\xBF[E]\nKeyFile=\xC3\xA9\n"), L"E", L"KeyFile", true, L"\x00E9"},
        {"an empty file", {}, L"E", L"KeyFile", false, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled with an x beforehand, so the cases that find nothing also prove that the buffer
        // is emptied and holds no stale text.
        wchar_t out[16] = {L'x'};
        EXPECT_EQ(FindProfileValue(c.bytes.data(), c.bytes.size(), c.section, c.key, out, 16), c.found);
        EXPECT_STREQ(out, c.value);
    }
    // Cut to the buffer, as the profile functions cut it.
    const std::vector<BYTE> longer = Bytes("[E]\nKeyFile=0123456789\n");
    // Five places hold four characters and the terminator, so 0123456789 comes back as 0123 and
    // still counts as found. A buffer of size 0 has no room even for the terminator and gives
    // false, as do null bytes with a length of 4.
    wchar_t out[5] = {};
    EXPECT_TRUE(FindProfileValue(longer.data(), longer.size(), L"E", L"KeyFile", out, 5));
    EXPECT_STREQ(out, L"0123");
    EXPECT_FALSE(FindProfileValue(longer.data(), longer.size(), L"E", L"KeyFile", out, 0));
    EXPECT_FALSE(FindProfileValue(nullptr, 4, L"E", L"KeyFile", out, 5));
}

// What is found doesn't matter here, so the result is ignored. A round passes when nothing outside
// the input is touched and the output is terminated.
TEST(ProfileValue, AnyBytesAreReadWithinTheirBounds) {
    // The fixed seed makes each run produce the same inputs, so a failing round number can be
    // repeated.
    std::mt19937 random(85);
    const std::string seed = "\xFF\xFE[\0E\0]\0\r\0\n\0K\0=\0v\0";
    const std::string narrow = "[E]\r\nK = \"value\"\r\n[J]\r\nK=j\r\n";
    for (int round = 0; round < 4000; ++round) {
        const std::string bytes =
            Mutated(round % 2 ? seed : narrow, static_cast<Mutation>(round % kMutationCount), random);
        std::vector<BYTE> exact(bytes.begin(), bytes.end());
        // Sized to the input exactly, so that reading past the last byte hits the guard instead of
        // spare memory.
        GuardedBuffer guarded(exact.size());
        // An empty vector may hand out a null pointer, which memcpy must not be given even for a
        // length of 0.
        if (!exact.empty()) std::memcpy(guarded.data(), exact.data(), exact.size());
        wchar_t out[8] = {};
        FindProfileValue(static_cast<const BYTE*>(guarded.data()), exact.size(), L"E", L"K", out, 8);
        // wcsnlen gives 8 when none of the 8 places holds a terminator, so less than 8 means the
        // text ends inside the buffer.
        EXPECT_LT(wcsnlen(out, 8), 8u) << round;
    }
}

// The profile files of the model's folder (the solver's key file, the
// calibration names) read through one open that follows no link: one that
// is a second name of another file, or in a folder that is a link (judged
// so through the seam), is a missing file.
TEST_F(PreInstallFile, TheProfileFilesAreReadOnlyWhenPlain) {
    // The seam is global to the process. A failed ASSERT leaves the test early, and this
    // destructor then still takes the seam away before other tests run.
    struct SeamReset {
        ~SeamReset() { SetFolderAttributesSeam(nullptr); }
    } reset;
    // Static, because a lambda that captures nothing can use it and still convert to a plain
    // function pointer. It is assigned separately since a static's initializer would run only
    // once.
    static std::wstring linkFolder;
    linkFolder = folder;
    // Adds the link flag to the model's folder alone, compared without regard to case; any other
    // step keeps its real attributes.
    const FolderAttributesSeam judgeLink = [](const wchar_t* step, DWORD attributes) -> DWORD {
        return CompareStringOrdinal(step, -1, linkFolder.c_str(), -1, TRUE) == CSTR_EQUAL
                   ? attributes | FILE_ATTRIBUTE_REPARSE_POINT
                   : attributes;
    };
    const struct {
        const char* name;
        const wchar_t* file;
        std::string content;
        // Hides the different parameters of the two getters, so one loop can put both through the
        // same cases.
        std::function<int(CVXAppIFFile&, wchar_t*, DWORD*)> ask;
    } files[] = {
        {"the solver's key file", L"PSOLVER.DAT", "[E]\r\nKeyFile=planted.key\r\n",
         [](CVXAppIFFile& f, wchar_t* out, DWORD* size) { return f.GetSolverKeyFile(1, out, size); }},
        {"the calibration name", L"QLMERE.DAT", "[A.B]\r\nCalFN=planted.cal\r\n",
         [](CVXAppIFFile& f, wchar_t* out, DWORD* size) { return f.GetQlmereCalFN(L"A", L"B", out, size); }},
    };
    enum Stands { kPlain, kSecondName, kFolderLink };
    const struct {
        const char* name;
        Stands stands;
        bool read;
    } cases[] = {{"a plain file", kPlain, true}, {"a second name", kSecondName, false}, {"the folder a link", kFolderLink, false}};
    const std::wstring other = folder + L"\\other.txt";
    for (const auto& f : files) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << f.name << ", " << c.name);
            const std::wstring file = folder + L"\\" + f.file;
            // CreateHardLinkW fails when the new name exists, so whatever an interrupted run left
            // under it has to go first.
            DeleteFileW(file.c_str());
            ASSERT_TRUE(WriteFileBytes(other, Bytes(f.content)));
            if (c.stands == kSecondName) ASSERT_TRUE(CreateHardLinkW(file.c_str(), other.c_str(), nullptr));
            else ASSERT_TRUE(WriteFileBytes(file, Bytes(f.content)));
            // In the folder case the file itself is an ordinary one, so only the judged folder can
            // cause the refusal.
            SetFolderAttributesSeam(c.stands == kFolderLink ? judgeLink : nullptr);
            CVXAppIFFile files(kModel);
            wchar_t out[MAX_PATH] = {};
            // Set anew for each case because the getter receives its address and may change it.
            DWORD size = MAX_PATH;
            EXPECT_EQ(f.ask(files, out, &size), c.read ? 0 : ERROR_FILE_NOT_FOUND);
            // The first letter of the file name picks the expected value: P for the key file,
            // otherwise the calibration name. A refused read must leave the buffer empty, not just
            // return the error.
            EXPECT_EQ(std::wstring(out), c.read ? (f.file[0] == L'P' ? L"planted.key" : L"planted.cal") : L"");
            SetFolderAttributesSeam(nullptr);
            DeleteFileW(file.c_str());
        }
    }
}

}  // namespace
