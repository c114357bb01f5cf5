// On NT 5.0 the preferences offer the shared-printer box, and opening them
// installs or removes the print-server service program by the status
// agent's permission. The test program runs itself again with Wine's
// version for it set to Windows 2000 and drives the dialog there.
#include <gtest/gtest.h>
#include <windows.h>

#include "PrefsTestSupport.h"
#include "monitorprefs/QtmEnvDlg.h"
#include "statuscore/BiDirectional.h"
#include "statuscore/StatusHelpers.h"
#include "tests/common/modal/ModalDriver.h"

namespace {

using namespace OrderingPrinter;
using namespace Prefs;

constexpr wchar_t kChildVariable[] = L"QZ_MONITORPREFS_OLD_SYSTEM";

std::wstring ProgramName() {
    const std::wstring path = OwnProgramPath();
    return path.substr(path.rfind(L'\\') + 1);
}

std::wstring VersionKey() { return L"Software\\Wine\\AppDefaults\\" + ProgramName(); }

void RemoveMachineKey(const wchar_t* path) {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, path);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, path);
}

class OldSystemTest : public PrefsTest {
protected:
    int ServiceState() {
        CQtmEnvDlg probe;
        probe.m_szServiceName = kServiceName;
        return probe.ChkSRP();
    }
    // Opens the preferences, looks at box 208 and cancels; the service
    // program's step at their start is waited for when one is expected.
    void OpenAndCancel(bool allowed, bool serviceStep) {
        ResetEvent(m_done);
        ModalDriver driver;
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& w) {
            HWND box = w.Control(kQtmShared);
            ASSERT_TRUE(box);
            EXPECT_TRUE(GetWindowLongPtrW(box, GWL_STYLE) & WS_VISIBLE);
            EXPECT_TRUE(IsWindowEnabled(box));
            EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED, allowed);
            w.Press(IDCANCEL);
        });
        EXPECT_EQ(StatusMonitorSetting(kPrinter, kDriver, Port().c_str(), kModel, Profile().c_str(), Resources().c_str()),
                  1);
        EXPECT_TRUE(driver.Done()) << driver.Report();
        if (serviceStep) {
            EXPECT_EQ(WaitForSingleObject(m_done, 60000), WAIT_OBJECT_0);
        }
    }
    void RunAsChild() {
        // A program that an earlier test started from the copy may still
        // be ending: the copy of the first step would fail meanwhile.
        CQtmEnvDlg probe;
        ASSERT_TRUE(WaitUntilNoneRunsFrom(probe.SrpTargetFolder().GetString() + std::wstring(L"\\") + kServiceProgram));
        const OSVERSIONINFOW version = GetOsVersion();
        ASSERT_EQ(version.dwMajorVersion, 5u);
        ASSERT_EQ(version.dwMinorVersion, 0u);
        SetEnvironmentVariableW(L"QZ_STANDIN_SERVICE", kServiceName);
        m_done = CreateEventW(nullptr, TRUE, FALSE, (std::wstring(L"QzPrintService-") + kServiceName).c_str());
        RegSetKeyValueW(HKEY_LOCAL_MACHINE, kRequestRouterKey, L"VQP00", REG_SZ, L"Share", 12);
        HKEY agent = nullptr;
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSAgentKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &agent, nullptr);
        if (agent) RegCloseKey(agent);
        ASSERT_EQ(ServiceState(), -1);
        // Monitoring allowed, no service: the program installs it.
        OpenAndCancel(true, true);
        EXPECT_EQ(ServiceState(), 1);
        // Not allowed, a service there: the program removes it.
        RemoveMachineKey(kSAgentKey);
        OpenAndCancel(false, true);
        EXPECT_EQ(ServiceState(), -1);
        RemoveMachineKey(kRequestRouterKey);
        CloseHandle(m_done);
    }

    HANDLE m_done = nullptr;
};

TEST_F(OldSystemTest, OnNt50TheSharedBoxDrivesTheServiceProgramAtTheStart) {
    wchar_t child[8] = {};
    if (GetEnvironmentVariableW(kChildVariable, child, 8)) {
        RunAsChild();
        return;
    }
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, VersionKey().c_str(), L"Version", REG_SZ, L"win2k", 12),
              ERROR_SUCCESS);
    SetEnvironmentVariableW(kChildVariable, L"1");
    std::wstring line = L"\"" + OwnProgramPath() + L"\" --gtest_brief=1 --gtest_filter=OldSystemTest.*";
    STARTUPINFOW startup{sizeof startup};
    PROCESS_INFORMATION process{};
    const BOOL started =
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    const DWORD startError = started ? 0 : GetLastError();
    SetEnvironmentVariableW(kChildVariable, nullptr);
    DWORD exitCode = 1;
    if (started) {
        CloseHandle(process.hThread);
        EXPECT_EQ(WaitForSingleObject(process.hProcess, 300000), WAIT_OBJECT_0);
        GetExitCodeProcess(process.hProcess, &exitCode);
        CloseHandle(process.hProcess);
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, VersionKey().c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, VersionKey().c_str());
    ASSERT_TRUE(started) << startError;
    EXPECT_EQ(exitCode, 0u) << "the run as Windows 2000 failed (its report is above)";
}

}  // namespace
