// Shared-printer monitoring: the print-server service program installed,
// refreshed and removed through Wine's service control manager with the
// stand-in program, the copy's age by its last access, a copy that fails,
// the access token's administrators, and the setup data's switch of the
// check box.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <aclapi.h>
#include <sddl.h>

#include "PrefsTestSupport.h"
#include "base/HeldFolders.h"
#include "base/ProgramTrust.h"
#include "monitorprefs/QtmEnvDlg.h"
#include "statuscore/FuncTrace.h"
#include "tests/common/AccessLists.h"

namespace {

using namespace OrderingPrinter;
using namespace Prefs;

FILETIME Offset(LONGLONG seconds) {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER value{};
    value.LowPart = now.dwLowDateTime;
    value.HighPart = now.dwHighDateTime;
    value.QuadPart += static_cast<ULONGLONG>(seconds * 10000000LL);
    return FILETIME{value.LowPart, value.HighPart};
}

// Gives a file its times of writing and of last access.
void Touch(const std::wstring& path, LONGLONG written, LONGLONG accessed) {
    HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const FILETIME write = Offset(written), access = Offset(accessed);
    SetFileTime(file, nullptr, &access, &write);
    CloseHandle(file);
}

void Stamp(const std::wstring& path, LONGLONG written, LONGLONG accessed) {
    WriteBytes(path, "program");
    Touch(path, written, accessed);
}

class SharedMonitoringTest : public PrefsTest {
protected:
    void SetUp() override {
        PrefsTest::SetUp();
        SetEnvironmentVariableW(L"QZ_STANDIN_SERVICE", kServiceName);
        m_dialog.m_szPrinterName = kPrinter;
        m_dialog.m_szDriverName = kDriver;
        m_dialog.m_szModelId = kModel;
        m_dialog.m_szServiceName = kServiceName;
        m_done = CreateEventW(nullptr, TRUE, FALSE, (std::wstring(L"QzPrintService-") + kServiceName).c_str());
        Remove();
    }
    void TearDown() override {
        Remove();
        CloseHandle(m_done);
        SetEnvironmentVariableW(L"QZ_STANDIN_SERVICE", nullptr);
        PrefsTest::TearDown();
    }
    // Runs the program's step and waits for it to report.
    int Step(int install) {
        ResetEvent(m_done);
        const int result = m_dialog.SetSRP(install);
        EXPECT_EQ(WaitForSingleObject(m_done, 60000), WAIT_OBJECT_0);
        return result;
    }
    void Remove() {
        SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        if (!manager) return;
        if (SC_HANDLE service = OpenServiceW(manager, kServiceName, DELETE)) {
            DeleteService(service);
            CloseServiceHandle(service);
        }
        CloseServiceHandle(manager);
    }
    std::wstring Target() { return m_dialog.SrpTargetFolder().GetString() + std::wstring(L"\\") + kServiceProgram; }

    CQtmEnvDlg m_dialog;
    HANDLE m_done = nullptr;
};

TEST_F(SharedMonitoringTest, TheServiceProgramInstallsAndRemovesTheService) {
    EXPECT_EQ(m_dialog.ChkSRP(), -1);
    EXPECT_EQ(Step(1), 1);
    EXPECT_EQ(m_dialog.ChkSRP(), 1) << "installed, not running";
    EXPECT_TRUE(FileExists(Target()));
    EXPECT_NE(Target().find(L"\\VEXOR\\QZAUXPROG\\"), std::wstring::npos) << Narrow(Target());
    // A service that is there already stays as it is.
    EXPECT_EQ(Step(1), 1);
    EXPECT_EQ(m_dialog.ChkSRP(), 1);
    EXPECT_EQ(Step(0), 1);
    EXPECT_EQ(m_dialog.ChkSRP(), -1);
}

TEST_F(SharedMonitoringTest, AMissingServiceProgramStartsNothing) {
    WriteSetup({Driver("QTMSRV_NAME", L"QZNOSUCH.EXE")});
    CallLog log(L"QZ_STANDIN_LOG");
    EXPECT_EQ(m_dialog.SetSRP(1), -2);
    EXPECT_EQ(m_dialog.UpdateSRP(), -3);
    EXPECT_EQ(log.Count("QZSRVP01"), 0);
}

TEST_F(SharedMonitoringTest, TheCopysAgeIsItsLastAccess) {
    const std::wstring source = TempFolder() + L"QZSRVT01.EXE";
    const std::wstring target = m_dialog.SrpTargetFolder().GetString() + std::wstring(L"\\QZSRVT01.EXE");
    ASSERT_TRUE(PrepareTrustedProgramFolder(m_dialog.SrpTargetFolder() + L"\\"));
    struct Case {
        const char* what;
        LONGLONG sourceWritten, sourceAccessed, targetWritten, targetAccessed;
        bool targetThere;
        int result;
    } cases[] = {
        {"accessed later, though written earlier", -600, -300, -7200, -60, true, 0},
        {"accessed at the same time", -600, -300, -600, -300, true, 0},
        {"accessed earlier", -600, -300, -7200, -3600, true, 1},
        {"no copy", -600, -300, 0, 0, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stamp(source, c.sourceWritten, c.sourceAccessed);
        DeleteFileW(target.c_str());
        if (c.targetThere) Stamp(target, c.targetWritten, c.targetAccessed);
        wchar_t out[MAX_PATH] = {};
        EXPECT_EQ(m_dialog.GetSrpTarget(source.c_str(), out), c.result);
        EXPECT_EQ(std::wstring(out), target);
    }
    wchar_t out[MAX_PATH] = {};
    EXPECT_EQ(m_dialog.GetSrpTarget((TempFolder() + L"QZNOSUCH.EXE").c_str(), out), -3);
    EXPECT_EQ(m_dialog.GetSrpTarget(L"", out), -1);
    EXPECT_EQ(m_dialog.GetSrpTarget(source.c_str(), nullptr), -1);
    DeleteFileW(target.c_str());
    DeleteFileW(source.c_str());
}

TEST_F(SharedMonitoringTest, AnOlderCopyIsRefreshedAndTheServiceInstalledAgain) {
    EXPECT_EQ(Step(1), 1);
    // The copy is older than the program by its last access, whenever the
    // program was last read.
    Touch(ProgramFolderFile(kServiceProgram), -600, 0);
    Touch(Target(), -7200, -3600);
    CallLog log(L"QZ_STANDIN_LOG");
    EXPECT_EQ(m_dialog.UpdateSRP(), 1);
    ASSERT_TRUE(log.WaitFor("QZSRVP01 installed")) << [&] {
        std::string all;
        for (const std::string& line : log.Lines()) all += line + "\n";
        return all;
    }();
    EXPECT_EQ(log.Count("QZSRVP01 removed"), 1);
    EXPECT_EQ(m_dialog.ChkSRP(), 1);
    EXPECT_EQ(ReadBytes(Target()), ReadBytes(ProgramFolderFile(kServiceProgram)));
    // A current copy is left alone.
    EXPECT_EQ(m_dialog.UpdateSRP(), 0);
}

// The program runs with the system's rights: from a folder or a file that
// ordinary users may change it is neither copied nor started. (Under Wine
// the lists are kept, not enforced: what counts is the list read back.)
TEST_F(SharedMonitoringTest, AFolderOrProgramOthersMayChangeStartsNothing) {
    const std::wstring folder = m_dialog.SrpTargetFolder().GetString() + std::wstring(L"\\");
    ASSERT_TRUE(PrepareTrustedProgramFolder(folder.c_str()));
    EXPECT_EQ(Step(1), 1) << "a folder as the driver makes it";
    EXPECT_EQ(Step(0), 1);
    const struct {
        const char* name;
        std::wstring path;
        int install;
    } cases[] = {
        {"the folder, before the copy", folder, 1},
        {"the folder, before a removal", folder, 0},
        {"the program, before a removal", Target(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SetList(c.path, L"D:P(A;OICI;FA;;;WD)"));
        if (c.install) {
            // The step before may have left its program running from it.
            ASSERT_TRUE(WaitUntilNoneRunsFrom(Target()));
            ASSERT_TRUE(DeleteFileW(Target().c_str())) << GetLastError();
        }
        CallLog log(L"QZ_STANDIN_LOG");
        EXPECT_EQ(m_dialog.SetSRP(c.install), -3);
        EXPECT_EQ(log.Count("QZSRVP01"), 0);
        if (c.install) {
            EXPECT_FALSE(FileExists(Target())) << "not copied either";
        }
        EXPECT_EQ(m_dialog.ChkSRP(), -1);
        // As the driver's setup leaves them.
        ASSERT_TRUE(SetList(folder, L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)"));
        if (FileExists(Target())) {
            ASSERT_TRUE(SetList(Target(), L"D:P(A;;FA;;;BA)(A;;FA;;;SY)(A;;0x1200a9;;;BU)"));
        } else {
            EXPECT_EQ(Step(1), 1);
            EXPECT_EQ(Step(0), 1);
        }
    }
}

bool g_makerLink = false;

DWORD MakerAsLink(const wchar_t* folder, DWORD attributes) {
    const std::wstring path = folder;
    const bool maker = path.size() > 6 && _wcsicmp(path.c_str() + path.size() - 6, L"\\VEXOR") == 0;
    return g_makerLink && maker ? attributes | FILE_ATTRIBUTE_REPARSE_POINT : attributes;
}

// Nor under a maker's folder above it that ordinary users may change: the
// list is the row's (Wine keeps one that lets every user write as the
// folder's other rights, read back as deleting children too), a link what
// the held folders' seam says of it.
TEST_F(SharedMonitoringTest, AMakersFolderOthersMayChangeStartsNothing) {
    const std::wstring folder = m_dialog.SrpTargetFolder().GetString() + std::wstring(L"\\");
    const std::wstring maker = folder.substr(0, folder.rfind(L'\\', folder.size() - 2));
    ASSERT_TRUE(PrepareTrustedProgramFolder(folder.c_str()));
    ASSERT_TRUE(WaitUntilNoneRunsFrom(Target()));
    DeleteFileW(Target().c_str());
    // Its list as it was, to be put back.
    std::wstring was;
    {
        PSECURITY_DESCRIPTOR sd = nullptr;
        LPWSTR text = nullptr;
        ASSERT_EQ(GetNamedSecurityInfoW(maker.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                        nullptr, nullptr, &sd),
                  static_cast<DWORD>(ERROR_SUCCESS));
        ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorW(sd, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                                         &text, nullptr));
        was = text;
        LocalFree(text);
        LocalFree(sd);
    }
    const HeldFolderAttributes before = SetHeldFolderAttributes(MakerAsLink);
    const struct {
        const char* name;
        bool link;
    } cases[] = {{"every user may delete children", false}, {"a link", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.link) {
            ASSERT_TRUE(SetList(maker, L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;WD)"));
        }
        g_makerLink = c.link;
        CallLog log(L"QZ_STANDIN_LOG");
        EXPECT_EQ(m_dialog.SetSRP(1), -3);
        EXPECT_FALSE(FileExists(Target())) << "not copied";
        EXPECT_EQ(m_dialog.SetSRP(0), -3);
        EXPECT_EQ(log.Count("QZSRVP01"), 0);
        EXPECT_EQ(m_dialog.ChkSRP(), -1);
        g_makerLink = false;
        ASSERT_TRUE(SetList(maker, was.c_str()));
    }
    SetHeldFolderAttributes(before);
    EXPECT_EQ(Step(1), 1);
    EXPECT_EQ(m_dialog.ChkSRP(), 1);
    EXPECT_EQ(Step(0), 1);
}

// The user's trace switched on, and the machine's trace file, while it lives.
class TraceOn {
public:
    TraceOn() {
        const std::wstring file = File();
        SHCreateDirectoryExW(nullptr, file.substr(0, file.rfind(L'\\')).c_str(), nullptr);
        DeleteFileW(file.c_str());
        SetSwitch(true);
    }
    ~TraceOn() {
        SetSwitch(false);
        DeleteFileW(File().c_str());
    }
    std::wstring Text() const {
        const std::string bytes = ReadBytes(File());
        return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
    }

private:
    static std::wstring File() { return CFuncTrace::TraceFilePath().GetString(); }
    static void SetSwitch(bool on) {
        const wchar_t key[] = L"Software\\Vexor\\QTM3";
        const DWORD one = 1;
        if (on) RegSetKeyValueW(HKEY_CURRENT_USER, key, L"log", REG_DWORD, &one, sizeof one);
        else RegDeleteKeyValueW(HKEY_CURRENT_USER, key, L"log");
        LoadTraceSwitch();
    }
};

// A copy that fails where the folder is trusted answers a code of its own,
// traces why and starts nothing: the old file is not the program asked for.
// (Wine lets its administrator write a file marked read-only: a folder in
// the copy's place stands for a target that cannot be written.)
TEST_F(SharedMonitoringTest, ACopyThatFailsStartsNothingAndTracesWhy) {
    ASSERT_TRUE(PrepareTrustedProgramFolder(m_dialog.SrpTargetFolder() + L"\\"));
    ASSERT_TRUE(WaitUntilNoneRunsFrom(Target()));
    const struct {
        const char* what;
        bool folder;  // else a file held open without sharing
        DWORD error;
    } cases[] = {
        {"a target that cannot be written", true, ERROR_ACCESS_DENIED},
        {"a target held open without sharing", false, ERROR_SHARING_VIOLATION},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileW(Target().c_str());
        RemoveDirectoryW(Target().c_str());
        HANDLE held = INVALID_HANDLE_VALUE;
        if (c.folder) {
            ASSERT_TRUE(CreateDirectoryW(Target().c_str(), nullptr));
        } else {
            ASSERT_TRUE(WriteBytes(Target(), "old program"));
            held = CreateFileW(Target().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
        }
        CallLog log(L"QZ_STANDIN_LOG");
        int result = 0;
        std::wstring trace;
        {
            TraceOn on;
            result = m_dialog.SetSRP(1);
            trace = on.Text();
        }
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        EXPECT_EQ(result, -4);
        EXPECT_NE(trace.find(L"Not copied : " + Target() + L", error " + std::to_wstring(c.error)), std::wstring::npos)
            << Narrow(trace);
        EXPECT_EQ(log.Count("QZSRVP01"), 0);
        EXPECT_EQ(m_dialog.ChkSRP(), -1);
        if (c.folder) {
            EXPECT_EQ(GetFileAttributesW(Target().c_str()) & FILE_ATTRIBUTE_DIRECTORY, DWORD(FILE_ATTRIBUTE_DIRECTORY));
        } else {
            EXPECT_EQ(ReadBytes(Target()), "old program");
        }
    }
    DeleteFileW(Target().c_str());
    RemoveDirectoryW(Target().c_str());
}

TEST_F(SharedMonitoringTest, TheSetupDataAndTheTokenDecideTheCheckBox) {
    EXPECT_EQ(m_dialog.IsAdminUser(), 1) << "Wine's user is an administrator";
    EXPECT_EQ(m_dialog.IsEnableSharedCheck(), 1) << "no SAgentType";
    AppendSetupNumber("SAgentType", 0);
    EXPECT_EQ(m_dialog.IsEnableSharedCheck(), 0);
    m_dialog.m_nCommLevel = 2;
    EXPECT_EQ(m_dialog.IsNwLinkInstalled(), 0);
    // Where the box is hidden nothing of it runs.
    CallLog log(L"QZ_STANDIN_LOG");
    m_dialog.m_bSharedAvailable = 0;
    EXPECT_EQ(m_dialog.InitSharedCheck(), 1);
    EXPECT_EQ(log.Count("QZSRVP01"), 0);
    EXPECT_EQ(m_dialog.ChkSRP(), -1);
}

}  // namespace
