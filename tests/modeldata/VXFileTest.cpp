/*
 * Checks the file classes from the bottom up: CVXFile's creating, opening and sharing,
 * CVXIniFile's reading of single values, and the data files that CVXAppIFFile and CReg read and
 * answer for with Windows error codes. The AppIFFile fixture writes those data files into the real
 * common application-data folder before each test, and AppIFErrors reuses it for a table of
 * failures. Text calls there share one habit: the size goes in as the room and comes back as the
 * need, so the tests set it again before each call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/common/PlantedOwners.h"
#include "tests/common/TestSupport.h"
#include "modeldata/Reg.h"
#include "modeldata/VXFile.h"

namespace {

// Create makes new files only. After its refusal the same object can still open the file, and the
// old bytes are intact.
TEST(VXFile, CreateRefusesAnExistingFileAndLeavesIt) {
    ScratchFolder scratch;
    std::wstring path = scratch.File(L"a.bin");
    CVXFile file(path.c_str());
    ASSERT_EQ(file.Create(), 1);
    EXPECT_EQ(file.Write("abc", 3), 3);
    // Closed first, so that the refusal below is due to the file's existence and not to a handle
    // still open on it.
    file.Close();

    CVXFile again(path.c_str());
    EXPECT_EQ(again.Create(), 0);
    ASSERT_EQ(again.Open(0), 1);
    char text[8] = {};
    // Asks for 8 bytes and gets the 3 there are; the zeroed buffer supplies the terminator for the
    // comparison.
    EXPECT_EQ(again.Read(text, sizeof(text)), 3);
    EXPECT_STREQ(text, "abc");
}

// An answer of 1 from Open doesn't prove the access asked for: on an open file it changes nothing.
// To go from reading to writing, a caller must call Close first.
TEST(VXFile, OpenOnAnOpenFileKeepsItsHandle) {
    ScratchFolder scratch;
    std::wstring path = scratch.File(L"b.bin");
    CVXFile file(path.c_str());
    ASSERT_EQ(file.Create(), 1);
    file.Close();
    ASSERT_EQ(file.Open(0), 1);  // read only
    EXPECT_EQ(file.Open(1), 1);  // no reopen for writing
    EXPECT_EQ(file.Write("x", 1), -1);
}

// Pairs an open code with what others may do meanwhile. In the codes tested, the high digit sets
// the sharing: 0 lets readers and writers in, 1 neither, 2 readers only, 3 writers only. A low
// digit of 1 leaves that unchanged.
struct SharingCase {
    unsigned code;
    bool secondReaderOpens;
    bool secondWriterOpens;
};

class VXFileSharing : public testing::TestWithParam<SharingCase> {};

TEST_P(VXFileSharing, OpenCodeSelectsTheSharing) {
    ScratchFolder scratch;
    std::wstring path = scratch.File(L"c.bin");
    {
        CVXFile maker(path.c_str());
        ASSERT_EQ(maker.Create(), 1);
    }
    CVXFile file(path.c_str());
    ASSERT_EQ(file.Open(GetParam().code), 1);
    // Shares everything on its own side, so a refusal can come only from the sharing that the
    // first open chose.
    HANDLE reader = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(reader != INVALID_HANDLE_VALUE, GetParam().secondReaderOpens);
    // The test is against INVALID_HANDLE_VALUE because CreateFileW doesn't answer null on failure.
    if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
    HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(writer != INVALID_HANDLE_VALUE, GetParam().secondWriterOpens);
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
}

INSTANTIATE_TEST_SUITE_P(Codes, VXFileSharing,
                         testing::Values(SharingCase{0x00, true, true}, SharingCase{0x10, false, false},
                                         SharingCase{0x20, true, false}, SharingCase{0x30, false, true},
                                         SharingCase{0x01, true, true}));

// A value that reads INI_ERROR_STRING counts as absent, just like a key that isn't there, so no
// file can use that text as a real value.
TEST(VXIniFile, MissingKeysClearTheBufferAndCountZero) {
    ScratchFolder scratch;
    std::wstring path = scratch.File(L"p.ini");
    WriteTextFile(path, L"[S]\r\nKey=Value\r\nSentinel=INI_ERROR_STRING\r\n");
    CVXIniFile ini(path.c_str());
    wchar_t out[MAX_PATH];
    EXPECT_EQ(ini.GetProfileString(L"S", L"Key", out), 5);
    EXPECT_STREQ(out, L"Value");
    for (const wchar_t* key : {L"Absent", L"Sentinel"}) {
        // Filled with a visible character so that a buffer left alone, or cleared only at its
        // start, would fail the checks.
        wmemset(out, L'#', MAX_PATH);
        EXPECT_EQ(ini.GetProfileString(L"S", key, out), 0) << key;
        EXPECT_EQ(out[0], 0);
        EXPECT_EQ(out[MAX_PATH - 1], 0) << "the whole buffer is cleared";
    }
    EXPECT_EQ(ini.GetProfileString(nullptr, L"Key", out), 0);
    // Without a buffer the call still answers the length, 5 for "Value", not counting a
    // terminator.
    EXPECT_EQ(ini.GetProfileString(L"S", L"Key", nullptr), 5);
    CVXIniFile missing(scratch.File(L"none.ini").c_str());
    EXPECT_EQ(missing.GetProfileString(L"S", L"Key", out), 0);
}

// The application-interface data files of a model in the common
// application-data folder.
class AppIFFile : public testing::Test {
protected:
    static constexpr const wchar_t* kModel = L"QZ Test AppIF Model";

    void SetUp() override {
        // The common application-data folder, without the shell's header,
        // whose names clash with file-local names of the batch it shares.
        wchar_t common[MAX_PATH] = {};
        // The answer is 0 when the variable is missing, and the size needed when the buffer is too
        // small, so both ends are checked before the text is used.
        const DWORD length = GetEnvironmentVariableW(L"ProgramData", common, MAX_PATH);
        ASSERT_TRUE(length > 0 && length < MAX_PATH);
        base = std::wstring(common) + L"\\VEXOR";
        // CreateDirectoryW makes only the last folder of a path, so each parent comes before its
        // child. The results are ignored because the folders may exist from an earlier test.
        CreateDirectoryW(base.c_str(), nullptr);
        model = base + L"\\" + kModel;
        CreateDirectoryW(model.c_str(), nullptr);
        device = base + L"\\DEV1\\XXXXXXXXXXXXXXXXXX";
        CreateDirectoryW((base + L"\\DEV1").c_str(), nullptr);
        CreateDirectoryW(device.c_str(), nullptr);
        WriteTextFile(model + L"\\PSOLVER.DAT", L"[J]\r\nKeyFile=jkey.dat\r\n[E]\r\nKeyFile=ekey.dat\r\n");
        // The section joins the two names that the calls pass separately, with a dot between. The
        // blanks, the sign and the trailing letter in Flag test how the number is read.
        WriteTextFile(model + L"\\QLMERE.DAT", L"[SN123.000042]\r\nFlag=  -17x\r\nCalFN=cal0123456\r\nEmpty=\r\n");
        WriteTextFile(base + L"\\TAMSWD.DAT", L"[VEXOR Tamsworth]\r\nInstallPath=C:\\Tams\r\nEXE=tams.exe\r\n");
        WriteTextFile(device + L"\\CCM.DAT", L"[CCM]\r\nFlag=3\r\n");
        // Tests that need this file to be absent must not find one left by another test.
        DeleteFileW((model + L"\\PreInstall.DAT").c_str());
    }

    std::wstring base, model, device;
};

TEST_F(AppIFFile, ReadsTheValuesOfEachFile) {
    CVXAppIFFile files(kModel);
    wchar_t text[MAX_PATH];
    DWORD size = MAX_PATH;
    EXPECT_EQ(files.GetSolverKeyFile(3, text, &size), 0);
    EXPECT_STREQ(text, L"jkey.dat");
    // The size comes back as characters with the terminator: eight for "jkey.dat" and one more.
    EXPECT_EQ(size, 9u);
    // Region 3 reads section J, while 0 and 4 both end up in section E.
    for (WORD region : {0, 4}) {
        size = MAX_PATH;
        EXPECT_EQ(files.GetSolverKeyFile(region, text, &size), 0);
        EXPECT_STREQ(text, L"ekey.dat");
    }
    int value = 0;
    EXPECT_EQ(files.GetQlmereFlag(L"SN123", L"000042", &value), 0);
    // From "  -17x" the blanks are skipped, the sign is taken and reading stops at the letter.
    EXPECT_EQ(value, -17);
    size = MAX_PATH;
    EXPECT_EQ(files.GetQlmereCalFN(L"SN123", L"000042", text, &size), 0);
    EXPECT_STREQ(text, L"cal0123456");
    size = MAX_PATH;
    EXPECT_EQ(files.GetTamsworthValue(L"VEXOR Tamsworth", L"EXE", text, &size), 0);
    EXPECT_STREQ(text, L"tams.exe");

    CReg reg;
    reg.Init(L"p", kModel, nullptr);
    {
        // CCM.DAT counts only as the administrators' file in their folders
        // (Wine makes every file its user's).
        PlantedOwners owners;
        // Both folders on the way and the file itself get the administrators as owner. This lasts
        // only as long as owners, so the same calls are refused after the block.
        for (const std::wstring& owned : {base + L"\\DEV1", device, device + L"\\CCM.DAT"})
            owners.Plant(owned, WinBuiltinAdministratorsSid);
        EXPECT_EQ(reg.GetCcmFlag(L"DEV1", &value), 0);
        EXPECT_EQ(value, 3);
        size = MAX_PATH;
        EXPECT_EQ(reg.GetCcmFilePath(L"DEV1", text, &size), 0);
        EXPECT_EQ(std::wstring(text), device + L"\\CCM.DAT");
    }
    // The same file of its user's is found and refused.
    value = -1;
    // Answer 5 is access denied, which sets this apart from a missing file. The -1 set before
    // shows that the value is left alone.
    EXPECT_EQ(reg.GetCcmFlag(L"DEV1", &value), 5);
    EXPECT_EQ(value, -1);
    size = MAX_PATH;
    EXPECT_EQ(reg.GetCcmFilePath(L"DEV1", text, &size), 5);
    size = MAX_PATH;
    // Id 256 stands for the InstallPath key of the section; AppIFErrors shows that 258 is turned
    // away.
    EXPECT_EQ(reg.GetTamsworthValue(256, text, &size), 0);
    EXPECT_STREQ(text, L"C:\\Tams");
}

// One failing call and the code it must give. The call is a plain function pointer, so the lambdas
// in the table can't capture anything and get both objects passed in.
struct ErrorCase {
    const char* name;
    int expected;
    int (*call)(CVXAppIFFile&, CReg&);
};

// Takes the files from AppIFFile and adds only the parameter interface; TestWithParam would bring
// in a second testing::Test base.
class AppIFErrors : public AppIFFile, public testing::WithParamInterface<ErrorCase> {};

TEST_P(AppIFErrors, GiveTheirCodes) {
    CVXAppIFFile files(kModel);
    CReg reg;
    reg.Init(L"p", kModel, nullptr);
    EXPECT_EQ(GetParam().call(files, reg), GetParam().expected);
}


// The codes are those of Windows: 1 invalid function, 2 file not found, 87 invalid parameter, 234
// more data. The last lambda turns each case's name into part of its test's name, so names must be
// unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Codes, AppIFErrors,
    testing::Values(
        ErrorCase{"MissingSection", 2, [](CVXAppIFFile& f, CReg&) { int v; return f.GetQlmereFlag(L"SN9", L"1", &v); }},
        ErrorCase{"EmptyValueIsMissing", 2,
                  [](CVXAppIFFile& f, CReg&) {
                      wchar_t t[MAX_PATH];
                      DWORD s = MAX_PATH;
                      // The section exists but has no key called Nothing; the answer is the same 2
                      // as for a missing section.
                      return f.GetTamsworthValue(L"VEXOR Tamsworth", L"Nothing", t, &s);
                  }},
        ErrorCase{"NullValueOut", 87, [](CVXAppIFFile& f, CReg&) { return f.GetQlmereFlag(L"a", L"b", nullptr); }},
        ErrorCase{"NullBufferIsTooSmall", 234,
                  [](CVXAppIFFile& f, CReg&) {
                      DWORD s = MAX_PATH;
                      // A null buffer counts as one without room, whatever the size says, so the
                      // answer is 234 and not 87.
                      return f.GetSolverKeyFile(3, nullptr, &s);
                  }},
        ErrorCase{"NoModelName", 1,
                  [](CVXAppIFFile&, CReg&) {
                      // The model name is fixed when the object is built, so this case makes its
                      // own and ignores the two passed in.
                      CVXAppIFFile noModel(nullptr);
                      int v;
                      return noModel.GetDefaultPrinter(&v);
                  }},
        ErrorCase{"TamsworthOtherId", 87,
                  [](CVXAppIFFile&, CReg& r) {
                      wchar_t t[MAX_PATH];
                      DWORD s = MAX_PATH;
                      return r.GetTamsworthValue(258, t, &s);
                  }},
        ErrorCase{"CcmWithoutName", 87, [](CVXAppIFFile&, CReg& r) { int v; return r.GetCcmFlag(nullptr, &v); }},
        ErrorCase{"CcmFileMissing", 1,
                  [](CVXAppIFFile&, CReg& r) {
                      wchar_t t[MAX_PATH];
                      DWORD s = MAX_PATH;
                      // A missing file gives 1 here, while GetCcmFlag answers 2 when it finds
                      // none, so callers can't share one test for both.
                      return r.GetCcmFilePath(L"NODEVICE", t, &s);
                  }},
        ErrorCase{"PreInstallIsNotCreated", 2, [](CVXAppIFFile&, CReg& r) { return r.SetPreInstallDefaultPrinter(1); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppIFFile, TextOfTenCharactersNeedsElevenOfRoom) {
    CVXAppIFFile files(kModel);
    wchar_t text[MAX_PATH];
    wmemset(text, L'#', MAX_PATH);
    // Ten would hold the characters but not the terminator. The call copies nothing and reports
    // 11, which the caller can use to try again.
    DWORD size = 10;
    EXPECT_EQ(files.GetQlmereCalFN(L"SN123", L"000042", text, &size), 234);
    EXPECT_EQ(size, 11u);
    EXPECT_EQ(text[0], L'#') << "nothing copied";
    size = 11;
    EXPECT_EQ(files.GetQlmereCalFN(L"SN123", L"000042", text, &size), 0);
    EXPECT_STREQ(text, L"cal0123456");
}

// Setting the value never makes the file: without it the read answers 2, and so does the write in
// AppIFErrors. Once the file is there, the write replaces 0 with 1 and the read returns it.
TEST_F(AppIFFile, DefaultPrinterIsWrittenOnlyIntoAnExistingFile) {
    CReg reg;
    reg.Init(L"p", kModel, nullptr);
    int value = 0;
    EXPECT_EQ(reg.GetPreInstallDefaultPrinter(&value), 2);
    WriteTextFile(model + L"\\PreInstall.DAT", L"[PreInstall]\r\nDefaultPrinter=0\r\n");
    EXPECT_EQ(reg.SetPreInstallDefaultPrinter(1), 0);
    EXPECT_EQ(reg.GetPreInstallDefaultPrinter(&value), 0);
    EXPECT_EQ(value, 1);
}

// A CCM.DAT path longer than 259 characters names no file: not the one its
// cut names, whose path would be handed back as if it were the one found.
TEST_F(AppIFFile, ACcmPathThatDoesNotFitNamesNoFile) {
    const std::wstring name(259, L'm');
    const std::wstring full = base + L"\\" + name + L"\\XXXXXXXXXXXXXXXXXX\\CCM.DAT";
    // Keeps the 259 characters that fit into MAX_PATH with a terminator. If base is
    // C:\ProgramData\VEXOR, with 20 characters, that leaves a backslash and 238 letters of the
    // name.
    const std::wstring cut = full.substr(0, MAX_PATH - 1);
    ASSERT_EQ(cut.find(L'\\', base.size() + 1), std::wstring::npos) << "cut inside the name";
    // This is the file a silent cut would open. Its Flag of 1 would then show up in place of the
    // -1 expected below.
    WriteTextFile(cut, L"[CCM]\r\nFlag=1\r\n");
    CVXIniFile file(full.c_str());
    EXPECT_EQ(file.IsReadable(), 0);
    EXPECT_STREQ(file.GetFileName(), L"");
    CVXIniFile again(L"");
    // A name set later must meet the same limit as one given to the constructor.
    again.SetFileName(full.c_str());
    EXPECT_EQ(again.IsReadable(), 0);

    CReg reg;
    reg.Init(L"p", kModel, nullptr);
    int value = -1;
    EXPECT_EQ(reg.GetCcmFlag(name.c_str(), &value), 2);
    EXPECT_EQ(value, -1);
    std::vector<wchar_t> text(600, L'#');
    // The full path has more than 280 characters but fits easily into 520, so the refusal is due
    // to the path and not to the buffer.
    DWORD size = 520;
    EXPECT_EQ(reg.GetCcmFilePath(name.c_str(), text.data(), &size), 1);
    EXPECT_EQ(text[0], L'#') << "nothing copied";
    DeleteFileW(cut.c_str());
}

}  // namespace
