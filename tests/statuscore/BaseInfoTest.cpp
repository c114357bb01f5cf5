#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <string>
#include <vector>
#include "statuscore/BaseInfo.h"
#include "ConfigPrinter.h"
#include "statuscore/FuncTrace.h"
#include "statuscore/MonitorTargets.h"
#include "statuscore/Qzkapa.h"
#include "statuscore/RegKey.h"
#include "TestSupport.h"
#include "RefStringText.h"

namespace {

using namespace ConfigPrinter;

const char kFullProfile[] =
    "[QZ-T]\r\nPrnDll=qzsc_defaults.dll\r\nBmpDll=bitmaps.dll\r\nUTILITY=util.dll\r\n"
    "[Language]\r\nENU=09,01\r\n[ENU]\r\nResDll=res-enu.dll\r\n";

class BaseInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Install());
        StatusProfile().printerInfo.EndSession();
        DeleteUserTree(kStatusTree);
        DeleteUserTree(kDefaultsRecord);
        WriteSetupData(CompleteValues());
        WriteProfile(kFullProfile);
        Touch(L"res-enu.dll");
        ASSERT_TRUE(CopyFileW(ProgramFolderFile(L"qzsc_defaults.dll").c_str(), FileIn(L"qzsc_defaults.dll").c_str(),
                              FALSE));
    }
    void TearDown() override {
        StatusProfile().printerInfo.EndSession();
        DeleteUserTree(kStatusTree);
        DeleteUserTree(kDefaultsRecord);
    }
    int Set(const wchar_t* printer = kPrinter, const wchar_t* profile = L"", const wchar_t* resourceLibrary = L"") {
        return info_.SetPrinterInformation(printer, kDriver, L"FILE:", kModel, profile, resourceLibrary, &created_);
    }

    CBaseInfo info_;
    int created_ = -5;
};

TEST_F(BaseInfoTest, FillsEveryFieldForAKnownPrinter) {
    EXPECT_EQ(Set(), 1);
    EXPECT_TRUE(info_.IsEnablePrnInfo());
    EXPECT_EQ(created_, 1);
    const std::wstring folder = ConfigPrinter::Folder() + L"\\";
    EXPECT_EQ(Text(info_.GetPrinterName()), kPrinter);
    EXPECT_EQ(Text(info_.GetDriverName()), kDriver);
    EXPECT_EQ(Text(info_.GetPortName()), L"FILE:");
    EXPECT_EQ(Text(info_.GetModelID()), kModel);
    EXPECT_EQ(Text(info_.GetProfile()), ProfilePath());
    EXPECT_EQ(Text(info_.GetResDllPath()), folder + L"res-enu.dll");
    EXPECT_EQ(Text(info_.GetBmpDllPath()), folder + L"bitmaps.dll");
    EXPECT_EQ(Text(info_.GetCurrentUserKey()), L"Software\\VEXOR\\QTM3\\QTMData\\VXLTarget\\P0000000000000000");
    EXPECT_EQ(Text(info_.GetInstallPath()), folder);
    EXPECT_EQ(Text(info_.GetQtmDriverKey()), L"Software\\VEXOR\\QTM3\\Driver\\QZ Status Config");
    EXPECT_EQ(Text(info_.GetUtilityDllPath()), folder + L"util.dll");
    EXPECT_TRUE(QzkapaSessionOpen()) << "a broker session for the driver stays open";
    EXPECT_EQ(_wcsicmp(QzkapaBinding().LibraryPath(), (TestDriverDirectory() + L"\\QZKAPA64.DLL").c_str()), 0);

    created_ = -5;
    EXPECT_EQ(Set(), 1);
    EXPECT_EQ(created_, -5) << "the key was there";
    EXPECT_EQ(Text(info_.GetCurrentUserKey()), L"Software\\VEXOR\\QTM3\\QTMData\\VXLTarget\\P0000000000000000");
}

TEST_F(BaseInfoTest, AllFourNamesAreNeeded) {
    const wchar_t* names[4] = {kPrinter, kDriver, L"FILE:", kModel};
    for (int missing = 0; missing < 4; ++missing) {
        const wchar_t* given[4] = {names[0], names[1], names[2], names[3]};
        for (const wchar_t* empty : {L"", static_cast<const wchar_t*>(nullptr)}) {
            given[missing] = empty;
            EXPECT_EQ(info_.SetPrinterInformation(given[0], given[1], given[2], given[3], L"", L"", nullptr), -1)
                << missing;
            EXPECT_FALSE(info_.IsEnablePrnInfo());
        }
    }
    EXPECT_FALSE(QzkapaSessionOpen());
}

TEST_F(BaseInfoTest, ABrokerThatCannotBeLoadedMakesTheInformationUnusable) {
    ASSERT_TRUE(InstallBrokerTestPrinters());
    EXPECT_EQ(info_.SetPrinterInformation(L"QZ Broker Missing Printer", L"QZ Broker Missing", L"FILE:", kModel, L"", L"",
                                          &created_),
              -1);
    EXPECT_EQ(info_.GetState(), -1);
    EXPECT_EQ(created_, -5);
}

TEST_F(BaseInfoTest, GivenProfileAndResourceLibraryAreKept) {
    const std::wstring other = FileIn(L"other.ini");
    WriteBytes(other, "[QZ-T]\r\nUTILITY=other-util.dll\r\n");
    EXPECT_EQ(Set(kPrinter, other.c_str(), L"C:\\given\\res.dll"), 1);
    EXPECT_EQ(Text(info_.GetProfile()), other);
    EXPECT_EQ(Text(info_.GetResDllPath()), L"C:\\given\\res.dll");
    EXPECT_EQ(Text(info_.GetUtilityDllPath()), ConfigPrinter::Folder() + L"\\other-util.dll") << "from the given profile";
}

TEST_F(BaseInfoTest, WithoutAProfileTheLaterFieldsStayAsTheyWere) {
    ASSERT_EQ(Set(), 1);
    WriteSetupData({Driver("ModelID", Quoted(kModel)), Driver("InstallPath", Quoted(ConfigPrinter::Folder()))});
    EXPECT_EQ(Set(), 0);
    EXPECT_TRUE(info_.IsEnablePrnInfo());
    EXPECT_EQ(Text(info_.GetProfile()), L"");
    const std::wstring folder = ConfigPrinter::Folder() + L"\\";
    EXPECT_EQ(Text(info_.GetResDllPath()), folder + L"res-enu.dll");
    EXPECT_EQ(Text(info_.GetBmpDllPath()), folder + L"bitmaps.dll");
    EXPECT_EQ(Text(info_.GetUtilityDllPath()), folder + L"util.dll");
}

TEST_F(BaseInfoTest, ResourceLibraryAndUtilityValueAreOptional) {
    WriteProfile("[QZ-T]\r\nPrnDll=qzsc_defaults.dll\r\n");
    EXPECT_EQ(Set(), 0) << "usable, without a resource library";
    EXPECT_EQ(Text(info_.GetResDllPath()), L"");
    EXPECT_EQ(Text(info_.GetBmpDllPath()), L"");
    EXPECT_EQ(Text(info_.GetUtilityDllPath()), ConfigPrinter::Folder() + L"\\") << "an empty UTILITY leaves the install path";
    EXPECT_EQ(Text(info_.GetCurrentUserKey()), L"Software\\VEXOR\\QTM3\\QTMData\\VXLTarget\\P0000000000000000");
}

TEST_F(BaseInfoTest, WithoutAnInstallFolderNoLibraryPathIsFormed) {
    WriteSetupData({Driver("ModelID", Quoted(kModel)), Driver("Profile", Quoted(ProfilePath()))});
    EXPECT_EQ(Set(), 0);
    EXPECT_EQ(Text(info_.GetProfile()), ProfilePath());
    EXPECT_EQ(Text(info_.GetInstallPath()), L"");
    EXPECT_EQ(Text(info_.GetResDllPath()), L"");
    EXPECT_EQ(Text(info_.GetBmpDllPath()), L"");
    EXPECT_EQ(Text(info_.GetUtilityDllPath()), L"");
    EXPECT_EQ(created_, 0) << "the key was added, its status library not found";
}

TEST_F(BaseInfoTest, APrinterNameTooLongForThePrinterSubsystemFindsNothing) {
    const std::wstring longName(300, L'P');
    EXPECT_EQ(Set(longName.c_str()), 0);
    EXPECT_EQ(Text(info_.GetPrinterName()), longName);
    EXPECT_EQ(Text(info_.GetProfile()), L"");
    EXPECT_EQ(created_, -5);
}

TEST_F(BaseInfoTest, TracesWhatItFound) {
    wchar_t common[MAX_PATH];
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, common, CSIDL_COMMON_APPDATA, FALSE));
    SHCreateDirectoryExW(nullptr, (std::wstring(common) + L"\\VEXOR\\QTM3").c_str(), nullptr);
    const std::wstring traceFile = CFuncTrace::TraceFilePath().GetString();
    DeleteFileW(traceFile.c_str());
    RegKeyWrapper(HKEY_CURRENT_USER, L"Software\\Vexor\\QTM3", TRUE).SetDword(L"log", 1);
    LoadTraceSwitch();
    int result = Set();
    RegKeyWrapper(HKEY_CURRENT_USER, L"Software\\Vexor\\QTM3", TRUE).SetDword(L"log", 0);
    LoadTraceSwitch();
    ASSERT_EQ(result, 1);

    std::string bytes = ReadBytes(traceFile);
    DeleteFileW(traceFile.c_str());
    ASSERT_GE(bytes.size(), 2u);
    std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    const std::wstring folder = ConfigPrinter::Folder() + L"\\";
    for (const std::wstring& line :
         {std::wstring(L"; CBaseInfo::SetPrinterInformation\n"), L"  ProfileName : " + ProfilePath() + L"\n",
          L"  BmpResName : " + folder + L"bitmaps.dll\n",
          std::wstring(L"  CurrentUserKey : Software\\VEXOR\\QTM3\\QTMData\\VXLTarget\\P0000000000000000\n"),
          L"  InstallPath : " + folder + L"\n",
          std::wstring(L"  QtmDriverKey : Software\\VEXOR\\QTM3\\Driver\\QZ Status Config\n"),
          L"  UtilityDllName : " + folder + L"util.dll\n"})
        EXPECT_NE(text.find(line), std::wstring::npos) << std::string(line.begin(), line.end());
}

}  // namespace
