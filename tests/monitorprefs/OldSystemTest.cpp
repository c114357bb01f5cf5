// On NT 5.0 the preferences offer the shared-printer box: opening them
// installs or removes the print-server service program by the status
// agent's permission, the communication level and the setup data decide
// whether the box can be changed, and OK after a change switches the agent
// through its setting program and installs or removes the service to
// match. The test program runs itself again with Wine's version for it set
// to Windows 2000 and drives the dialog there.
#include <gtest/gtest.h>
#include <windows.h>

#include "PrefsTestSupport.h"
#include "monitorprefs/QtmEnvDlg.h"
#include "statuscore/BiDirectional.h"
#include "statuscore/StatusHelpers.h"
#include "statuscore/WaitDlg.h"
#include "tests/common/ChildTestsEnd.h"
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
    // Opens the preferences, changes box 208 from its state at the start
    // and presses OK; the agent's wait dialog ends by itself when the
    // setting program replies.
    void OpenChangeAndOk(bool allowed) {
        ModalDriver driver;
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& w) {
            EXPECT_EQ(SendMessageW(w.Control(kQtmShared), BM_GETCHECK, 0, 0) == BST_CHECKED, allowed);
            w.Press(kQtmShared);
        });
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& w) {
            EXPECT_EQ(SendMessageW(w.Control(kQtmShared), BM_GETCHECK, 0, 0) == BST_CHECKED, !allowed);
            w.Press(IDOK);
        });
        driver.Expect(ModalKind::kDialog, [](ModalWindow& w) { EXPECT_NE(w.window, nullptr); });
        EXPECT_EQ(StatusMonitorSetting(kPrinter, kDriver, Port().c_str(), kModel, Profile().c_str(), Resources().c_str()),
                  0);
        EXPECT_TRUE(driver.Done()) << driver.Report();
    }
    // Whether box 208 can be changed, by the communication level and the
    // setup data; nothing else differs, and nothing is started.
    void BoxByLevelAndSetupData() {
        const struct {
            const char* what;
            int level;  // 0: none named
            bool smart;
            int agentType;  // -1: none
            bool enabled;
        } cases[] = {
            {"level 3", 3, false, -1, false},
            {"the smart type with SAgentType 0", 0, true, 0, false},
            {"the smart type without SAgentType", 0, true, -1, true},
            {"SAgentType 0 of another type", 0, false, 0, true},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            WriteSetup();
            if (c.level) AppendSetupNumber("VQAPI_VERSION", static_cast<DWORD>(c.level));
            if (c.agentType >= 0) AppendSetupNumber("SAgentType", static_cast<DWORD>(c.agentType));
            WriteModelProfile(c.smart ? "QMXTYPE=smart\r\n" : "");
            CallLog log(L"QZ_STANDIN_LOG");
            ModalDriver driver;
            driver.Expect(ModalKind::kDialog, [&](ModalWindow& w) {
                HWND box = w.Control(kQtmShared);
                ASSERT_TRUE(box);
                EXPECT_TRUE(GetWindowLongPtrW(box, GWL_STYLE) & WS_VISIBLE);
                EXPECT_EQ(IsWindowEnabled(box) != FALSE, c.enabled);
                EXPECT_NE(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
                w.Press(IDCANCEL);
            });
            EXPECT_EQ(
                StatusMonitorSetting(kPrinter, kDriver, Port().c_str(), kModel, Profile().c_str(), Resources().c_str()),
                1);
            EXPECT_TRUE(driver.Done()) << driver.Report();
            EXPECT_EQ(log.Count("QZSRVP01"), 0);
        }
        WriteSetup();
        WriteModelProfile("");
    }
    void RunAsChild() {
        // A program that an earlier test started from the copy may still
        // be ending: the copy of the first step would fail meanwhile.
        ASSERT_TRUE(WaitUntilNoneRunsFrom(ServiceCopy()));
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

        BoxByLevelAndSetupData();
        EXPECT_EQ(ServiceState(), -1);

        // OK after a change: the setting program switches the agent and
        // replies, then the service program follows.
        // The removal above ran from the copy that the install below
        // replaces.
        ASSERT_TRUE(WaitUntilNoneRunsFrom(ServiceCopy()));
        RegSetKeyValueW(HKEY_LOCAL_MACHINE, kVqApiInfoKey, L"InstallDir", REG_SZ, ProgramFolderFile(L"").c_str(),
                        static_cast<DWORD>((ProgramFolderFile(L"").size() + 1) * sizeof(wchar_t)));
        {
            // Checked and OK: switched on, the service installed (the
            // permission itself is the agent's, which the stand-in leaves).
            CallLog log(L"QZ_STANDIN_LOG");
            ResetEvent(m_done);
            OpenChangeAndOk(false);
            EXPECT_EQ(WaitForSingleObject(m_done, 60000), WAIT_OBJECT_0);
            EXPECT_EQ(ServiceState(), 1);
            EXPECT_EQ(log.Count("/Agt=On"), 1);
            EXPECT_EQ(log.Count("/Agt=Off"), 0);
        }
        {
            // Unchecked and OK: switched off, the service removed. The copy
            // is made newer than the program, so that the start of the
            // dialog leaves it as it is.
            HKEY agent = nullptr;
            RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSAgentKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &agent, nullptr);
            if (agent) RegCloseKey(agent);
            ASSERT_TRUE(WaitUntilNoneRunsFrom(ServiceCopy()));
            AccessLater(ServiceCopy());
            CallLog log(L"QZ_STANDIN_LOG");
            ResetEvent(m_done);
            OpenChangeAndOk(true);
            EXPECT_EQ(WaitForSingleObject(m_done, 60000), WAIT_OBJECT_0);
            EXPECT_EQ(ServiceState(), -1);
            EXPECT_EQ(log.Count("/Agt=Off"), 1);
            EXPECT_EQ(log.Count("/Agt=On"), 0);
            EXPECT_EQ(log.Count("QZSRVP01 removed"), 1);
            EXPECT_EQ(log.Count("QZSRVP01 installed"), 0);
        }
        RemoveMachineKey(kSAgentKey);
        RemoveMachineKey(kVqApiInfoKey);
        RemoveMachineKey(kRequestRouterKey);
        CloseHandle(m_done);
    }
    std::wstring ServiceCopy() {
        CQtmEnvDlg probe;
        probe.m_szServiceName = kServiceName;
        return probe.SrpTargetFolder().GetString() + std::wstring(L"\\") + kServiceProgram;
    }
    // The file's last access an hour from now.
    static void AccessLater(const std::wstring& path) {
        HANDLE file =
            CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        FILETIME now{};
        GetSystemTimeAsFileTime(&now);
        ULARGE_INTEGER later{};
        later.LowPart = now.dwLowDateTime;
        later.HighPart = now.dwHighDateTime;
        later.QuadPart += 3600ULL * 10000000ULL;
        const FILETIME access{later.LowPart, later.HighPart};
        SetFileTime(file, nullptr, &access, nullptr);
        CloseHandle(file);
    }

    HANDLE m_done = nullptr;
};

TEST_F(OldSystemTest, OnNt50TheSharedBoxDrivesTheAgentAndTheServiceProgram) {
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
    const ChildTestsEnd childEnd;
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
    EXPECT_FALSE(childEnd.EndedEarly()) << "the run as Windows 2000 ended before its tests did";
}

}  // namespace
