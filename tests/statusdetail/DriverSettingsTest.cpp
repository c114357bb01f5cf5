// The binding of the driver's settings library and the driver's help
// file, over the config printer whose install folder holds the library.
#include <string>

#include "ConfigPrinter.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "statuswindow/DriverSettings.h"

#include <memory>
#include <winspool.h>

namespace {

#if defined(_WIN64)
// Lies in the test program's folder; a test copies it under the name the settings look for, to
// stand in the real library's place.
constexpr wchar_t kPartialLibrary[] = L"qzcfx64.DLL";
// The name that starts the library's own log lines, such as "qzcfg64 loaded", so counting it shows
// whether the library ran at all.
constexpr char kLogName[] = "qzcfg64";
#else
constexpr wchar_t kPartialLibrary[] = L"qzcfx32.DLL";
constexpr char kLogName[] = "qzcfg32";
#endif

class DriverSettingsTest : public StatusWindowTest {
protected:
    // The driver's install folder: the test program's, or a folder of the
    // test's own, or none.
    void InstallFolder(const std::wstring& folder) {
        using namespace ConfigPrinter;
        std::vector<Value> values{Driver("ModelID", Quoted(kModel)), Driver("Profile", Quoted(m_profile))};
        // An empty folder leaves the InstallPath value out altogether instead of writing an empty
        // one.
        if (!folder.empty()) values.push_back(Driver("InstallPath", Quoted(folder)));
        WriteSetupData(values);
    }
    // The caller owns the object; its end is what frees the library, so the tests choose its scope
    // with care.
    CDriverSettings* Make() {
        return new CDriverSettings(ConfigPrinter::kDriver, ConfigPrinter::kModel, ConfigPrinter::kPrinter, L"FILE:");
    }
};

TEST_F(DriverSettingsTest, TheLibraryOfTheInstallFolderIsBoundWhole) {
    InstallFolder(ProgramFolderFile(L""));
    {
        // The inner scope ends the object before the log is counted; otherwise the "unloaded" line
        // could not be there yet.
        std::unique_ptr<CDriverSettings> settings(Make());
        EXPECT_EQ(settings->IsReady(), 1);
        EXPECT_NE(settings->Module(), nullptr);
    }
    EXPECT_EQ(Count((std::string(kLogName) + " loaded").c_str()), 1);
    EXPECT_EQ(Count((std::string(kLogName) + " unloaded").c_str()), 1) << "freed with the object";
    EXPECT_EQ(Count("VXDM_"), 0) << "nothing opened, nothing closed";
}

TEST_F(DriverSettingsTest, ALibraryLackingAFunctionOrAFolderLeavesItNotReady) {
    using namespace ConfigPrinter;
    CreateDirectoryW(Folder().c_str(), nullptr);
    // FALSE lets the copy replace a library left over in the folder.
    ASSERT_TRUE(CopyFileW(ProgramFolderFile(kPartialLibrary).c_str(), FileIn(kDriverSettingsLibrary).c_str(), FALSE));
    InstallFolder(Folder());
    {
        std::unique_ptr<CDriverSettings> settings(Make());
        EXPECT_EQ(settings->IsReady(), 0);
    }
    // Comes after the object's scope, since Windows does not delete a DLL that is still loaded.
    DeleteFileW(FileIn(kDriverSettingsLibrary).c_str());
    // Drops whatever the partial library logged, so the count at the end covers only the case
    // without a folder.
    Log().Clear();
    InstallFolder(L"");
    {
        std::unique_ptr<CDriverSettings> settings(Make());
        EXPECT_EQ(settings->IsReady(), 0);
        EXPECT_EQ(settings->Module(), nullptr) << "never the bare name from the search order";
    }
    EXPECT_EQ(Count(kLogName), 0) << "a library that did not load is not called";
}

TEST_F(DriverSettingsTest, TheHelpFileOfTheProfileOrOfThePrintSystem) {
    InstallFolder(ProgramFolderFile(L""));
    // The driver data file's key that the profile names.
    wchar_t dataFile[MAX_PATH] = {};
    {
        HANDLE printer = nullptr;
        ASSERT_TRUE(OpenPrinterW(const_cast<wchar_t*>(ConfigPrinter::kPrinter), &printer, nullptr));
        DWORD needed = 0;
        // This call is expected to fail: without a buffer it only reports the size needed for the
        // second call.
        GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
        std::vector<BYTE> block(needed);
        ASSERT_TRUE(GetPrinterDriverW(printer, nullptr, 3, block.data(), needed, &needed));
        // The path is copied out because pDataFile points into the block, which ends with this
        // scope.
        wcscpy(dataFile, reinterpret_cast<DRIVER_INFO_3W*>(block.data())->pDataFile);
        ClosePrinter(printer);
    }
    const wchar_t kSection[] = L"User Mode Printer Driver Information";
    // The lookup takes two steps: the profile's VifHelpFile gives the key QzHelpFile, and that key
    // in this section of the data file gives QZHELP.CHM, which is expected under the install
    // folder.
    ASSERT_TRUE(WritePrivateProfileStringW(kSection, L"QzHelpFile", L"QZHELP.CHM", dataFile));
    Profile("", "VifHelpFile=QzHelpFile\r\n");
    std::unique_ptr<CDriverSettings> settings(Make());
    EXPECT_EQ(std::wstring(settings->GetHelpFilePath(m_profile.c_str())), ProgramFolderFile(L"") + L"QZHELP.CHM");

    // Without the profile's key, or with a key the data file lacks: the
    // driver's own help file from the print system.
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<wchar_t*>(ConfigPrinter::kPrinter), &printer, nullptr));
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
    std::vector<BYTE> block(needed);
    ASSERT_TRUE(GetPrinterDriverW(printer, nullptr, 3, block.data(), needed, &needed));
    ClosePrinter(printer);
    // Points into the block and may be null for a driver without a help file; the expected path is
    // then empty.
    const wchar_t* own = reinterpret_cast<DRIVER_INFO_3W*>(block.data())->pHelpFile;
    const std::wstring driverHelp = own ? own : L"";
    // The same settings object is asked again after each rewrite of the profile, so an answer kept
    // from the first call would fail here.
    Profile("", "");
    EXPECT_EQ(std::wstring(settings->GetHelpFilePath(m_profile.c_str())), driverHelp);
    Profile("", "VifHelpFile=QzNoSuchKey\r\n");
    EXPECT_EQ(std::wstring(settings->GetHelpFilePath(m_profile.c_str())), driverHelp);
    EXPECT_EQ(std::wstring(settings->GetHelpFilePath(nullptr)), driverHelp);
    // A null value removes the key from the driver's data file, which outlives the test.
    WritePrivateProfileStringW(kSection, L"QzHelpFile", nullptr, dataFile);

    CDriverSettings unknown(ConfigPrinter::kDriver, ConfigPrinter::kModel, L"QZ No Such Printer", L"FILE:");
    EXPECT_EQ(std::wstring(unknown.GetHelpFilePath(nullptr)), L"") << "a printer the print system does not know";
}

}  // namespace
