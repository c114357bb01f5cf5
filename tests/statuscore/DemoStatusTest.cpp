// The demo printer's status files as the installer places them: its
// setup data, the model profile and the resource library.
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>
#include <string>
#include "statuscore/BaseInfo.h"
#include "statuscore/Configuration.h"
#include "statuscore/MonitorTargets.h"
#include "host/PrinterInstall.h"
#include "statuscore/Qzkapa.h"
#include "statuscore/RegKey.h"
#include "TestSupport.h"
#include "statuscore/VqApi.h"
#include "RefStringText.h"

namespace {

const wchar_t kCopy[] = L"QZ Status Demo Copy";

// The folder comes without a closing backslash; callers add it. The check is an EXPECT because a
// fatal assertion cannot be used in a function that returns a value.
std::wstring DemoDriverFolder() {
    DriverFiles files;
    EXPECT_TRUE(GetDriverFilesByDriver(kDemoDriverName, files));
    return Text(files.driverDir);
}

// Windows paths do not depend on case, so a different spelling of the same file is accepted.
bool SameText(const wchar_t* a, const std::wstring& b) { return _wcsicmp(a, b.c_str()) == 0; }

class DemoStatusTest : public ::testing::Test {
protected:
    // The printer is installed anew for each test, because one of them deletes it. The session is
    // ended and the user's tree deleted first, so no key of an earlier test is found.
    void SetUp() override {
        StatusProfile().printerInfo.EndSession();
        DeleteUserTree(kStatusTree);
        PrinterSetup setup;
        setup.printerName = kCopy;
        InstallReport report;
        ASSERT_TRUE(InstallPrinter(setup, report)) << std::string(report.error.begin(), report.error.end());
    }
    void TearDown() override {
        StatusProfile().printerInfo.EndSession();
        DeleteUserTree(kStatusTree);
    }
};

TEST_F(DemoStatusTest, TheDriversValuesNameTheInstalledFiles) {
    const std::wstring folder = DemoDriverFolder() + L"\\";
    wchar_t model[MAX_PATH], out[MAX_PATH];
    // The model id read here is passed to the lookups that follow, so the test stops if it is
    // missing.
    ASSERT_TRUE(GetDriverModelID(kCopy, kDemoDriverName, model));
    EXPECT_STREQ(model, L"QZ-100");
    EXPECT_TRUE(GetInstallPath(out, MAX_PATH, kDemoDriverName, model, kCopy));
    EXPECT_TRUE(SameText(out, folder));
    EXPECT_TRUE(GetProfileFileName(out, MAX_PATH, kDemoDriverName, model, L""));
    EXPECT_TRUE(SameText(out, folder + L"QZ100ST.INI"));
    // The three functions share one signature. Here only the existence of the files matters; the
    // names of some are compared further down.
    for (auto lookup : {GetPrnDllPath, GetResDllPath, GetBmpDllPath}) {
        ASSERT_TRUE(lookup(out, MAX_PATH, kDemoDriverName, model, kCopy));
        EXPECT_TRUE(FileExists(out)) << std::string(out, out + wcslen(out));
    }
    EXPECT_TRUE(GetPrnDllPath(out, MAX_PATH, kDemoDriverName, model, kCopy));
    EXPECT_TRUE(SameText(out, folder + L"QZSTAT64.DLL"));
    EXPECT_TRUE(GetQtmSrvPath(out, MAX_PATH, kDemoDriverName, model, kCopy));
    EXPECT_TRUE(SameText(out, folder + L"QZSREP01.EXE"));
    EXPECT_EQ(GetVqApiVersion(nullptr, kCopy), 4u);
    EXPECT_TRUE(SameText(LocateQzkapaByPrinter(kCopy), folder + L"QZKAPA64.DLL"));

    // The resource library answers string ids once it is the current module.
    ASSERT_TRUE(GetResDllPath(out, MAX_PATH, kDemoDriverName, model, kCopy));
    // CRefString looks up a string id in the current module, so the library is made current just
    // while the string with id 1340 is built. The former module is restored before the library is
    // freed, and the text is compared afterwards, so the string has to hold its own characters.
    HMODULE resources = LoadLibraryW(out);
    ASSERT_NE(resources, nullptr);
    HMODULE previous = CRefString::GetResourceModule();
    CRefString::SetResourceModule(resources);
    CRefString period(MAKEINTRESOURCEW(1340));
    CRefString::SetResourceModule(previous);
    FreeLibrary(resources);
    EXPECT_EQ(Text(period), L"10");
}

TEST_F(DemoStatusTest, PrinterInformationMakesTheMonitoringKeyAndCleanUpRemovesIt) {
    wchar_t model[MAX_PATH];
    ASSERT_TRUE(GetDriverModelID(kCopy, kDemoDriverName, model));
    CBaseInfo info;
    // A start value that is neither 0 nor 1 shows that the call really wrote its answer.
    int created = -5;
    EXPECT_EQ(info.SetPrinterInformation(kCopy, kDemoDriverName, L"FILE:", model, L"", L"", &created), 1);
    EXPECT_EQ(created, 1) << "the model's status library filled the new key";
    const std::wstring key = Text(info.GetCurrentUserKey());
    // SetUp deleted the tree, so this is the first monitored printer and its key has the number
    // zero.
    EXPECT_EQ(key, L"Software\\VEXOR\\QTM3\\QTMData\\VXLTarget\\P0000000000000000");
    {
        // The block ends both registry wrappers before the clean-up further down has to remove the
        // key.
        RegKeyWrapper entry(HKEY_CURRENT_USER, key.c_str(), FALSE);
        ASSERT_EQ(entry.IsOpen(), 1);
        EXPECT_EQ(Text(entry.QueryString(L"Name")), kCopy);
        EXPECT_EQ(entry.QueryDwordOrNone(L"Setting"), 0u);
        EXPECT_EQ(entry.QueryDwordOrNone(L"Timer"), 10u);
        // The defaults of the model's profile section.
        EXPECT_EQ(entry.QueryDwordOrNone(L"SoundNotifyEnable"), 0u);
        EXPECT_EQ(entry.QueryDwordOrNone(L"TrayIconEnable"), 1u);
        EXPECT_EQ(entry.QueryDwordOrNone(L"TrayIconSelected"), 0u);
        // Values are counted from 0, so the six read above take the indexes 0 to 5, and an empty
        // name at 6 shows that no seventh was written.
        EXPECT_TRUE(entry.EnumValue(6).IsEmpty()) << "nothing else";
        RegKeyWrapper notify(entry.GetKey(), L"Notify", FALSE);
        for (const wchar_t* item : {L"012", L"011", L"009", L"501"}) EXPECT_EQ(notify.QueryDwordOrNone(item), 1u);
    }
    info.EndSession();  // the broker lies in the driver folder

    HANDLE printer = nullptr;
    // Deleting a printer needs administrative access, which a handle opened without defaults does
    // not ask for.
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<wchar_t*>(kCopy), &printer, &all));
    ASSERT_TRUE(DeletePrinter(printer));
    // DeletePrinter does not close the handle, so this is still needed.
    ClosePrinter(printer);

    RegKeyWrapper(HKEY_CURRENT_USER, MonitorTargets::kNetworkList, TRUE);
    // The printer is gone by now, while its key in the user's tree is still there. The key path
    // was kept as text above so that its removal can be checked without the CBaseInfo session.
    EXPECT_EQ(CleanTargetPrnKeys(), 0);
    EXPECT_FALSE(RegKeyWrapper(HKEY_CURRENT_USER, key.c_str(), FALSE).IsOpen());
}

TEST_F(DemoStatusTest, TheBindingLoadsTheCommunicationLibraryOfTheDriversFolder) {
    wchar_t model[MAX_PATH];
    ASSERT_TRUE(GetDriverModelID(kCopy, kDemoDriverName, model));
    // This comes before the CVqApi object, since the library to load depends on the printer's
    // driver folder.
    StatusProfile().printerInfo.SetPrinterInformation(kCopy, kDemoDriverName, L"FILE:", model, L"", L"", nullptr);
    CVqApi vq;
    ASSERT_TRUE(vq.IsEnable());
    wchar_t path[MAX_PATH] = {};
    // The full path of the loaded module is compared, because a library of the same name from
    // another folder would also make IsEnable true. The buffer starts empty, so a failed call
    // cannot match.
    GetModuleFileNameW(VqApiBase().GetModule(), path, MAX_PATH);
#if defined(_WIN64)
    EXPECT_TRUE(SameText(path, DemoDriverFolder() + L"\\VQAPI64.DLL"));
#else
    EXPECT_TRUE(SameText(path, DemoDriverFolder() + L"\\VQAPI32.DLL"));
#endif
}

}  // namespace
