/*
 * Checks how CFlnx turns a printer's settings and its data file into file names and paths, and how
 * UiCoreMutex lets one thread at a time hold a lock named after a printer. The data file tests
 * call static methods on a file written for the purpose, while the printer tests open a handle,
 * pass it to Init and only then ask for paths. Registry values and folders outlive a test, so the
 * shared folder test clears its own before it starts. The mutex tests probe from other threads,
 * because a thread that owns a Windows mutex can always take it again.
 */
#include <gtest/gtest.h>
#include <sddl.h>
#include <shlobj.h>
#include <winspool.h>

#include <string>
#include <thread>

#include "modeldata/Flnx.h"
#include "tests/common/TestSupport.h"

namespace {

constexpr wchar_t kSection[] = L"User Mode Printer Driver Information";

std::wstring ReadRaw(const std::wstring& file, const wchar_t* section, const wchar_t* key) {
    wchar_t value[MAX_PATH] = {};
    GetPrivateProfileStringW(section, key, L"<none>", value, MAX_PATH, file.c_str());
    return value;
}

std::wstring DemoDataFile() {
    TestPrinterHandle printer(DemoPrinter());
    CFlnx flnx;
    flnx.Init(DemoPrinter(), L"VEXOR QZ-100 Demo", printer.get());
    wchar_t path[MAX_PATH] = {};
    // A function that returns a value cannot use the ASSERT macros, so a failure is recorded here
    // and the caller carries on with whatever path holds.
    EXPECT_EQ(flnx.GetDataFilePath(path, MAX_PATH), 1);
    return path;
}

TEST(DriverFileIds, EveryIdOfTheDemoFileReadsItsKey) {
    std::wstring dataFile = DemoDataFile();
    for (DriverFileId id = 0; id < 70; ++id) {
        wchar_t out[MAX_PATH];
        int ok = CFlnx::ReadDataFileKey(id, out, MAX_PATH, dataFile.c_str());
        // The key is indexed without a null check, so DriverFileKey has to return a string even
        // for an id that has no key. An empty string marks such an id, and reading it must fail.
        bool known = DriverFileKey(id)[0] != 0;
        EXPECT_EQ(ok, known ? 1 : 0) << "id " << id;
        if (known) {
            EXPECT_EQ(out, ReadRaw(dataFile, DriverFileSection(id), DriverFileKey(id))) << "id " << id;
        } else {
            EXPECT_STREQ(out, L"Error") << "id " << id;
        }
    }
    wchar_t out[MAX_PATH];
    // The loop takes keys and sections from the lookup functions themselves, so a wrong entry
    // there could agree with itself. These literal values pin a few entries independently.
    EXPECT_EQ(CFlnx::ReadDataFileKey(44, out, MAX_PATH, dataFile.c_str()), 1);
    EXPECT_STREQ(out, L"QZD100.PRE") << "PICPreset of ExportAPI";
    EXPECT_STREQ(DriverFileKey(58), L"QZKAPA0164");
    EXPECT_STREQ(DriverFileKey(62), L"UIRES2PTModuleI64");
    for (DriverFileId id : {46, 47, 48, 49, 63, 1000}) EXPECT_STREQ(DriverFileKey(id), L"") << id;
}

class DataFileKeys : public testing::Test {
protected:
    void SetUp() override {
        file = scratch.File(L"D.VIF");
        // 300 characters are more than MAX_PATH (260), so this value cannot fit the buffers used
        // below.
        std::wstring longValue(300, L'x');
        WriteTextFile(file, std::wstring(L"[User Mode Printer Driver Information]\r\n") +
                                L"CfgFileI=base.cfg\r\nCfgFileIV2=variant.cfg\r\nUcfFileI=Error\r\n"
                                L"HelpFile=Error\r\nLangIDI=lang\\1041.LNG\r\nOutPutResource=" +
                                longValue + L"\r\n");
        // The first two characters are replaced, so the path still names the file just written
        // only if the scratch folder is on drive C.
        file = std::wstring(L"C:") + file.substr(2);  // drive and folder are split off it
    }
    ScratchFolder scratch;
    std::wstring file;
};

TEST_F(DataFileKeys, ErrorAsAValueAndMissingKeysFail) {
    wchar_t out[MAX_PATH];
    // Error is also the text left on failure, so a key whose value is literally Error gives the
    // same result as a key that is absent: 0, with Error in the buffer.
    EXPECT_EQ(CFlnx::ReadDataFileKey(7, out, MAX_PATH, file.c_str()), 0);
    EXPECT_STREQ(out, L"Error");
    EXPECT_EQ(CFlnx::ReadDataFileKey(9, out, MAX_PATH, file.c_str()), 0);
    EXPECT_STREQ(out, L"Error");
    EXPECT_EQ(CFlnx::ReadDataFileKey(1, out, MAX_PATH, nullptr), 0);
    EXPECT_EQ(CFlnx::ReadDataFileKey(1, out, MAX_PATH, scratch.File(L"none.VIF").c_str()), 0);
}

TEST_F(DataFileKeys, OverlongValuesAreCutWithinTheBuffer) {
    wchar_t out[MAX_PATH + 4];
    // The four cells past the stated size act as a guard. The 300 characters are cut to 259 plus
    // the terminator at index 259, so index 260 must still hold the # written here.
    wmemset(out, L'#', MAX_PATH + 4);
    EXPECT_EQ(CFlnx::ReadDataFileKey(0, out, MAX_PATH, file.c_str()), 1);
    EXPECT_EQ(wcslen(out), MAX_PATH - 1u);
    EXPECT_EQ(out[MAX_PATH], L'#');
}

TEST_F(DataFileKeys, SuffixedKeysFallBackToTheBaseKey) {
    wchar_t out[MAX_PATH];
    // The suffix is appended to the key name: CfgFileI with V2 is looked up as CfgFileIV2. There
    // is no CfgFileIV3, so the next call falls back to CfgFileI and gets base.cfg.
    EXPECT_EQ(CFlnx::ReadDataFileKeyWithSuffix(1, out, MAX_PATH, file.c_str(), 0, L"V2"), 1);
    EXPECT_STREQ(out, L"variant.cfg");
    EXPECT_EQ(CFlnx::ReadDataFileKeyWithSuffix(1, out, MAX_PATH, file.c_str(), 0, L"V3"), 1);
    EXPECT_STREQ(out, L"base.cfg");
    EXPECT_EQ(CFlnx::ReadDataFileKeyWithSuffix(2, out, MAX_PATH, file.c_str(), 0, L"V2"), 0);
    EXPECT_STREQ(out, L"");
    EXPECT_EQ(CFlnx::ReadDataFileKeyWithSuffix(3, out, MAX_PATH, file.c_str(), 0, L""), 0);
    // With the flag set to 1 the value gets the data file's own folder in front. The expected text
    // keeps everything up to and including the last backslash.
    EXPECT_EQ(CFlnx::ReadDataFileKeyWithSuffix(1, out, MAX_PATH, file.c_str(), 1, L"V2"), 1);
    EXPECT_EQ(std::wstring(out), file.substr(0, file.rfind(L'\\') + 1) + L"variant.cfg");
}

TEST_F(DataFileKeys, DriverPathsAndKeyNames) {
    // MakeDriverPath works in place: path is both the input name and the output buffer. Flag 0
    // leaves the name alone, and flag 1 puts the data file's folder before it.
    wchar_t path[MAX_PATH] = L"x.dll";
    EXPECT_EQ(CFlnx::MakeDriverPath(path, MAX_PATH, file.c_str(), 0), 1);
    EXPECT_STREQ(path, L"x.dll");
    EXPECT_EQ(CFlnx::MakeDriverPath(path, MAX_PATH, file.c_str(), 1), 1);
    EXPECT_EQ(std::wstring(path), file.substr(0, file.rfind(L'\\') + 1) + L"x.dll");
    wchar_t name[256];
    // Folder and extension are both dropped, so lang\1041.LNG becomes 1041. No buffer size is
    // passed for name.
    EXPECT_EQ(CFlnx::GetDataFileKeyName(3, name, file.c_str()), 1);
    EXPECT_STREQ(name, L"1041");
}

struct LanguageCase {
    WORD driver, user;
    bool match;
};

class Languages : public testing::TestWithParam<LanguageCase> {};

TEST_P(Languages, MatchByPrimaryAndSublanguage) {
    EXPECT_EQ(LanguagesMatch(GetParam().driver, GetParam().user), GetParam().match);
}

// A language id holds the primary language in its low 10 bits and the sublanguage above them. 1033
// is primary 9, sublanguage 1, and 2057 is primary 9, sublanguage 2, so they differ. A driver id
// of 9 has sublanguage 0 and matches both, but 0 is no wildcard for the primary language. 1041 has
// primary 17.
INSTANTIATE_TEST_SUITE_P(Pairs, Languages,
                         testing::Values(LanguageCase{1033, 1033, true}, LanguageCase{1033, 2057, false},
                                         LanguageCase{9, 1033, true}, LanguageCase{9, 2057, true},
                                         LanguageCase{0, 1033, false}, LanguageCase{1041, 1033, false}));

// A printer whose language file is, or is not, the user's language.
class LanguagePairs : public testing::Test {
protected:
    // Builds a printer whose two candidate modules have different names, so the resolved path
    // shows which was picked. A null argument stands for a key the printer lacks.
    std::wstring Printer(const wchar_t* name, const wchar_t* langFile, const wchar_t* first) {
        return VariantPrinter(name, {FileKey(L"LangIDI", langFile), FileKey(L"UIRESModuleI64", first),
                                     FileKey(L"UIRES2ModuleI64", L"SECOND.DLL"), FileKey(L"VXIBSRI", nullptr)});
    }
    // Taking the array by reference fixes its size at compile time, so MAX_PATH is the true length
    // of out.
    int Resolve(const std::wstring& printerName, wchar_t (&out)[MAX_PATH]) {
        TestPrinterHandle printer(printerName);
        CFlnx flnx;
        flnx.Init(printerName.c_str(), printerName.c_str(), printer.get());
        return flnx.FindUIResModulePath(out, MAX_PATH);
    }
    // Built from the account running the test, for example 1033.LNG for US English, so the
    // matching case holds on any machine.
    std::wstring user = std::to_wstring(GetUserDefaultLangID()) + L".LNG";
};

TEST_F(LanguagePairs, PickTheFileByTheUsersLanguage) {
    wchar_t out[MAX_PATH];
    ASSERT_EQ(Resolve(Printer(L"LangMatch", user.c_str(), L"FIRST.DLL"), out), 1);
    EXPECT_TRUE(wcsstr(out, L"\\FIRST.DLL"));
    // Id 1 is Arabic with no sublanguage, so this counts as another language unless the user's own
    // is a form of Arabic.
    ASSERT_EQ(Resolve(Printer(L"LangOther", L"1.LNG", L"FIRST.DLL"), out), 1);
    EXPECT_TRUE(wcsstr(out, L"\\SECOND.DLL"));
    ASSERT_EQ(Resolve(Printer(L"LangNone", nullptr, L"FIRST.DLL"), out), 1);
    EXPECT_TRUE(wcsstr(out, L"\\SECOND.DLL")) << "no language: the second first";
    ASSERT_EQ(Resolve(Printer(L"LangNoFirst", user.c_str(), nullptr), out), 1);
    EXPECT_TRUE(wcsstr(out, L"\\SECOND.DLL")) << "a missing first falls back";
}

// Members are destroyed in reverse order, so flnx goes before the printer handle it was
// initialised with. Each test gets a new CFlnx, and no path remembered by one test reaches
// another.
class FlnxOfDemo : public testing::Test {
protected:
    void SetUp() override {
        printer = std::make_unique<TestPrinterHandle>(DemoPrinter());
        ASSERT_EQ(flnx.Init(DemoPrinter(), L"VEXOR QZ-100 Demo", printer->get()), 1);
    }
    std::unique_ptr<TestPrinterHandle> printer;
    CFlnx flnx;
};

TEST_F(FlnxOfDemo, ModuleNamesAndFolders) {
    wchar_t out[MAX_PATH], directory[MAX_PATH];
    ASSERT_EQ(flnx.GetDriverDirectory(directory), 1);
    // The closing backslash is part of the result, which lets file names be appended directly, as
    // the comparisons below do.
    EXPECT_EQ(directory[wcslen(directory) - 1], L'\\');
    EXPECT_EQ(flnx.GetUIModulePath(out, MAX_PATH, 0), 1);
    EXPECT_STREQ(out, L"QZDRUI64.DLL");
    EXPECT_EQ(flnx.GetUIModulePath(out, MAX_PATH, 1), 1);
    EXPECT_EQ(std::wstring(out), std::wstring(directory) + L"QZDRUI64.DLL");
    EXPECT_EQ(flnx.GetQtmModulePath(out, MAX_PATH), 1);
    EXPECT_EQ(std::wstring(out), std::wstring(directory) + L"QZTOOL64.DLL");
    EXPECT_EQ(flnx.GetDataFileModelName(out, MAX_PATH), 1);
    EXPECT_STREQ(out, L"QZ100DEMO");
    EXPECT_EQ(flnx.GetBsrvProgramName(out, MAX_PATH), 1);
    EXPECT_STREQ(out, L"QZBSRV30.EXE");
    EXPECT_EQ(flnx.GetDriverName(out), 1);
    EXPECT_STREQ(out, kDemoDriverName);
    EXPECT_EQ(flnx.GetSystemDir(out, MAX_PATH), 1);
    EXPECT_EQ(out[wcslen(out) - 1], L'\\');
    // Starts at a nonzero value so that the 0 checked afterwards proves the call wrote to it.
    WORD reserved = 7;
    EXPECT_EQ(flnx.GetReservedWord(&reserved), 1);
    EXPECT_EQ(reserved, 0);
}

TEST_F(FlnxOfDemo, ModelConfigurationPathIsKeptFromTheFirstSuccess) {
    wchar_t first[MAX_PATH], later[MAX_PATH];
    ASSERT_EQ(flnx.GetCfgFilePath(first, MAX_PATH, nullptr), 1);
    EXPECT_TRUE(wcsstr(first, L"\\QZDEMO.CFG"));
    // A different suffix on the second call must not change the path, since the first success
    // settles it for this object. The order of these two calls is therefore the point of the test.
    ASSERT_EQ(flnx.GetCfgFilePath(later, MAX_PATH, L"V9"), 1);
    EXPECT_STREQ(later, first);
}

TEST(SharedDataFolder, FirstUseMakesTheFolderAndRemembersIt) {
    std::wstring name = VariantPrinter(L"Shared", {});
    TestPrinterHandle printer(name);
    CFlnx flnx;
    flnx.Init(name.c_str(), name.c_str(), printer.get());
    std::wstring modelKey = L"SOFTWARE\\VEXOR\\PRINTER\\" + name;
    // Without this, a folder remembered by an earlier run would be used and the default one never
    // worked out. Changing this key needs write access to the machine-wide registry.
    RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, modelKey.c_str(), L"VXFilesPath");
    wchar_t common[MAX_PATH];
    SHGetSpecialFolderPathW(nullptr, common, CSIDL_COMMON_APPDATA, TRUE);
    std::wstring expected = std::wstring(common) + L"\\VEXOR\\" + name + L"\\";
    // This removes the folder only if it is empty. Files left in it would keep it there, and the
    // existence check below would then not show that the call made it.
    RemoveDirectoryW(expected.c_str());

    wchar_t out[MAX_PATH];
    // Asking for a file path is enough to create the folder and store it, with no separate setup
    // call.
    ASSERT_EQ(flnx.GetUcfFilePath(out, MAX_PATH, nullptr), 1);
    EXPECT_EQ(std::wstring(out), expected + L"QZD100.UCF");
    EXPECT_NE(GetFileAttributesW(expected.c_str()), INVALID_FILE_ATTRIBUTES);
    wchar_t stored[MAX_PATH] = {};
    DWORD size = sizeof(stored);
    ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, modelKey.c_str(), L"VXFilesPath", RRF_RT_REG_SZ, nullptr, stored,
                           &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(stored), expected);

    ASSERT_EQ(flnx.GetWatFilePath(out, MAX_PATH, 0), 1);
    EXPECT_EQ(std::wstring(out), expected + L"QZD100.WAT");

    // Another name gets its own folder, which is then remembered.
    const std::wstring another = std::wstring(common) + L"\\VEXOR\\another name\\";
    RemoveDirectoryW(another.c_str());
    // An explicit name wins over the folder already stored and replaces it in the registry.
    ASSERT_EQ(flnx.GetSharedDataFolder(L"another name", out), 1);
    EXPECT_EQ(std::wstring(out), another);
    EXPECT_NE(GetFileAttributesW(another.c_str()), INVALID_FILE_ATTRIBUTES);
    // RegGetValueW overwrote size with the number of bytes it returned, so it is reset to the full
    // buffer before the next read.
    size = sizeof(stored);
    ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, modelKey.c_str(), L"VXFilesPath", RRF_RT_REG_SZ, nullptr, stored,
                           &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(stored), another);
    RemoveDirectoryW(another.c_str());
}

TEST(UiCoreMutexTest, NameLockAndUnlock) {
    UiCoreMutex mutex;
    EXPECT_EQ(mutex.Unlock(), 0);
    EXPECT_EQ(mutex.Lock(L"\\\\srv\\p1"), static_cast<long>(WAIT_OBJECT_0));
    // Backslashes separate namespaces in Windows object names, so each one in the printer name
    // becomes a comma: \\srv\p1 turns into ,,srv,p1 after the prefix.
    EXPECT_STREQ(mutex.GetName(), L"VXUICORE_,,srv,p1");
    EXPECT_EQ(mutex.Unlock(), 1);
    EXPECT_EQ(mutex.Unlock(), 0);
}

TEST(UiCoreMutexTest, AWaitThatTimesOutReleasesNothing) {
    UiCoreMutex holder;
    ASSERT_EQ(holder.Lock(L"QZ timeout printer"), static_cast<long>(WAIT_OBJECT_0));
    long result = 0;
    // The wait needs its own thread, since Windows mutexes are owned by threads and this one would
    // get the lock again at once. The join before result is read keeps the two threads from racing
    // on it.
    std::thread other([&] {
        UiCoreMutex waiter;
        result = waiter.Lock(L"QZ timeout printer");
        // Called without owning the mutex, this must leave the holder's lock in place, which the
        // probe below confirms.
        waiter.Unlock();
    });
    other.join();
    EXPECT_EQ(result, static_cast<long>(WAIT_TIMEOUT));
    // Still held here: a second process-level open sees it owned.
    HANDLE again = OpenMutexW(SYNCHRONIZE, FALSE, L"VXUICORE_QZ timeout printer");
    ASSERT_NE(again, nullptr);
    std::thread probe([&] { result = static_cast<long>(WaitForSingleObject(again, 0)); });
    probe.join();
    EXPECT_EQ(result, static_cast<long>(WAIT_TIMEOUT));
    CloseHandle(again);
    EXPECT_EQ(holder.Unlock(), 1);
}

// The mutex made by a process of another account, whose list lets this
// one only wait on it and release it (as the shared list lets an ordinary
// user less than all access): Lock opens it all the same and holds it.
TEST(UiCoreMutexTest, AMutexMadeWithANarrowListIsStillHeld) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // The list grants everyone just two rights, 0x00100000 to wait and 0x00000001 to release.
    // Naming the system as owner needs an account that may assign that owner, otherwise the mutex
    // is not created.
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"O:SYD:(A;;0x00100001;;;WD)", SDDL_REVISION_1,
                                                                     &descriptor, nullptr));
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor, FALSE};
    // Created unowned, so that Lock can take it. The creating handle is not narrowed by the list
    // and serves for the probes below.
    HANDLE made = CreateMutexW(&attributes, FALSE, L"VXUICORE_QZ narrow list printer");
    LocalFree(descriptor);
    ASSERT_NE(made, nullptr);
    // Confirms the precondition: if all access were granted, a Lock that asked for too much would
    // pass unnoticed. The handle is closed before the assertion can leave the test.
    HANDLE whole = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, L"VXUICORE_QZ narrow list printer");
    if (whole) CloseHandle(whole);
    ASSERT_EQ(whole, nullptr) << "all access is refused by the list";

    UiCoreMutex mutex;
    EXPECT_EQ(mutex.Lock(L"QZ narrow list printer"), static_cast<long>(WAIT_OBJECT_0));
    long seen = 0;
    std::thread([&] { seen = static_cast<long>(WaitForSingleObject(made, 0)); }).join();
    EXPECT_EQ(seen, static_cast<long>(WAIT_TIMEOUT)) << "held by Lock";
    EXPECT_EQ(mutex.Unlock(), 1);
    std::thread([&] {
        seen = static_cast<long>(WaitForSingleObject(made, 0));
        // The thread that took the mutex has to release it, since ending while owning it would
        // leave it abandoned.
        if (seen == static_cast<long>(WAIT_OBJECT_0)) ReleaseMutex(made);
    }).join();
    EXPECT_EQ(seen, static_cast<long>(WAIT_OBJECT_0)) << "released by Unlock";
    CloseHandle(made);
}

}  // namespace
