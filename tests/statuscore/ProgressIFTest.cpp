// The progress-interface client: the library of the program's folder for
// local printers, the progress service stand-in reached over RPC for a
// printer shared by this computer.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "ConfigPrinter.h"
#include "statuscore/ProgressIF.h"
#include "TestSupport.h"
#include "VqApiTestSupport.h"

namespace {

constexpr char kScript[] =
    "[printer Shared Printer]\n"
    "[job 7]\n"
    "document Remote.emf\n"
    "state status=0x10 progress=3,9\n"
    "ticks forever\n";

// The progress service stand-in on its own pipe, stopped by an event.
class ServiceProcess {
public:
    ServiceProcess(const std::wstring& script, const std::wstring& pipe) {
        std::wstring tag = std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount());
        std::wstring ready = L"Local\\qzsc-ready-" + tag, stop = L"Local\\qzsc-stop-" + tag;
        m_ready = CreateEventW(nullptr, TRUE, FALSE, ready.c_str());
        m_stop = CreateEventW(nullptr, TRUE, FALSE, stop.c_str());
        std::wstring command = L"\"" + ProgramFolderFile(L"qzpmsrv.exe") + L"\" /script \"" + script +
                               L"\" /pipe " + pipe + L" /ready " + ready + L" /stop " + stop + L" /seconds 120";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info{};
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
            return;
        m_process = info.hProcess;
        CloseHandle(info.hThread);
        HANDLE waits[2] = {m_ready, m_process};
        m_listening = WaitForMultipleObjects(2, waits, FALSE, 30000) == WAIT_OBJECT_0;
    }
    ~ServiceProcess() {
        SetEvent(m_stop);
        if (m_process) {
            WaitForSingleObject(m_process, 30000);
            CloseHandle(m_process);
        }
        CloseHandle(m_ready);
        CloseHandle(m_stop);
    }
    bool Listening() const { return m_listening; }

private:
    HANDLE m_ready = nullptr, m_stop = nullptr, m_process = nullptr;
    bool m_listening = false;
};

std::wstring ComputerName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    GetComputerNameW(name, &size);
    return name;
}

class ProgressIFTest : public ::testing::Test {
protected:
    ProgressIFTest()
        : m_scriptPath(TempFolder() + L"qzsc-remote.pms"), m_scriptVariable(L"QZ_PROGRESS_SCRIPT", m_scriptPath) {}
    void TearDown() override { DeleteFileW(m_scriptPath.c_str()); }

    std::wstring m_scriptPath;
    ScopedVariable m_scriptVariable;
    CallLog m_log;
};

TEST_F(ProgressIFTest, LocalPrintersUseTheLibraryOfTheProgramsFolder) {
    ASSERT_TRUE(ConfigPrinter::Install());
    WriteBytes(m_scriptPath, "[job 7]\ndocument Local.txt\n");
    const std::wstring shared = L"\\\\" + ComputerName() + L"\\" + ConfigPrinter::kPrinter;
    for (const std::wstring& printer : {std::wstring(ConfigPrinter::kPrinter), shared}) {
        SCOPED_TRACE(std::string(printer.begin(), printer.end()));
        CProgressIF progress;
        EXPECT_EQ(progress.GetMode(), PROGRESS_IF_NONE);
        EXPECT_EQ(progress.VXMA_Test(1), FALSE) << "nothing before the load";
        LONG_PTR instance = progress.VXMA_Load(L"qzrelk10.dll", printer.c_str(), 7, L"QZ_SERVICE");
        ASSERT_NE(instance, 0);
        EXPECT_EQ(progress.GetMode(), PROGRESS_IF_LIBRARY);
        wchar_t path[MAX_PATH] = {};
        GetModuleFileNameW(reinterpret_cast<HMODULE>(instance), path, MAX_PATH);
        EXPECT_EQ(_wcsicmp(path, ProgramFolderFile(L"qzrelk10.dll").c_str()), 0);

        DWORD job = 7;
        EXPECT_EQ(progress.VXMA_Open(printer.c_str(), nullptr, 1, &job), 0) << "no port";
        LONG_PTR handle = progress.VXMA_Open(printer.c_str(), L"FILE:", 1, &job);
        ASSERT_NE(handle, 0);
        EXPECT_TRUE(progress.VXMA_Test(handle));
        DWORD current = progress.VXMA_GetCurrentJob(handle);
        EXPECT_EQ(current, 1007u);
        wchar_t document[66] = {};
        DWORD needed = 0;
        EXPECT_TRUE(progress.VXMA_GetJobInfo(handle, current, 23, document, 130, &needed));
        EXPECT_STREQ(document, L"Local.txt");
        DWORD command = 2;
        EXPECT_TRUE(progress.VXMA_SetJobInfo(handle, current, 201, &command));
        EXPECT_TRUE(progress.VXMA_StartProgress(handle, current));
        EXPECT_TRUE(progress.VXMA_TestJob(handle, current));
        EXPECT_TRUE(progress.VXMA_EndProgress(handle, current));
        EXPECT_TRUE(progress.VXMA_Close(handle));
        EXPECT_TRUE(progress.VXMA_Free(instance));
        EXPECT_EQ(progress.GetInstance(), 0);
    }
    EXPECT_EQ(m_log.Count("qzrelk10 library unloaded"), 2);
}

TEST_F(ProgressIFTest, ServerNamesAndTheLoadsThatFail) {
    wchar_t server[MAX_PATH];
    EXPECT_TRUE(CProgressIF::ServerOfPrinter(L"\\\\PrintHost\\Shared", server, MAX_PATH));
    EXPECT_STREQ(server, L"PrintHost");
    EXPECT_TRUE(CProgressIF::ServerOfPrinter(L"\\\\PrintHost", server, MAX_PATH));
    EXPECT_STREQ(server, L"");
    EXPECT_TRUE(CProgressIF::ServerOfPrinter(L"Local", server, MAX_PATH));
    EXPECT_STREQ(server, L"");
    const std::wstring longServer = L"\\\\" + std::wstring(260, L's') + L"\\Shared";
    EXPECT_FALSE(CProgressIF::ServerOfPrinter(longServer.c_str(), server, MAX_PATH));

    CProgressIF progress;
    EXPECT_EQ(progress.VXMA_Load(L"qzrelk10.dll", longServer.c_str(), 7, nullptr), 0);
    EXPECT_EQ(progress.VXMA_Load(L"QZNONE.DLL", L"Local", 7, nullptr), 0);
    EXPECT_EQ(progress.GetMode(), PROGRESS_IF_LIBRARY);
    EXPECT_FALSE(CProgressIF::IsEmfJob(L"QZ No Such Printer", 7));
    EXPECT_FALSE(CProgressIF::UseServerDespooling(L"QZ No Such Printer"));
}

TEST_F(ProgressIFTest, AQueryReachesTheProgressServiceOfThisComputer) {
    WriteBytes(m_scriptPath, kScript);
    const std::wstring pipe = L"QZSC_PM_" + std::to_wstring(GetCurrentProcessId());
    ServiceProcess service(m_scriptPath, pipe);
    ASSERT_TRUE(service.Listening());
    const std::wstring computer = ComputerName();
    const std::wstring printer = L"\\\\" + computer + L"\\Shared Printer";
    for (const std::wstring& server : {computer, std::wstring(L".")}) {
        SCOPED_TRACE(std::string(server.begin(), server.end()));
        m_log.Clear();
        CProgressIF progress;
        LONG_PTR instance = progress.LoadFromServer(server.c_str(), printer.c_str(), L"qzrelk10.dll", pipe.c_str());
        ASSERT_NE(instance, 0);
        EXPECT_EQ(progress.GetMode(), PROGRESS_IF_SERVICE);
        EXPECT_STREQ(progress.GetBinding()->Protocol(), L"ncalrpc");

        DWORD job = 7;
        LONG_PTR handle = progress.VXMA_Open(printer.c_str(), L"USB001", 2, &job);
        EXPECT_NE(handle, 0);
        EXPECT_EQ(progress.GetOpenHandle(), handle);
        EXPECT_TRUE(progress.VXMA_Test(handle));
        DWORD current = progress.VXMA_GetCurrentJob(handle);
        EXPECT_EQ(current, 1007u);
        DWORD value = 0, needed = 0;
        EXPECT_TRUE(progress.VXMA_GetJobInfo(handle, current, 3, &value, 4, &needed));
        EXPECT_EQ(value, 7u);
        EXPECT_FALSE(progress.VXMA_GetJobInfo(handle, current, 5, nullptr, 0, &needed));
        DWORD resume = 2;
        EXPECT_TRUE(progress.VXMA_SetJobInfo(handle, current, 201, &resume));
        EXPECT_FALSE(progress.VXMA_SetJobInfo(handle, current, 5, &resume));
        EXPECT_TRUE(progress.VXMA_StartProgress(handle, current));
        EXPECT_TRUE(progress.VXMA_TestJob(handle, current));
        EXPECT_TRUE(progress.VXMA_EndProgress(handle, current));
        EXPECT_TRUE(progress.VXMA_Close(handle));
        EXPECT_EQ(progress.GetOpenHandle(), 0);
        EXPECT_EQ(progress.VXMA_Free(instance), 1);
        EXPECT_EQ(progress.GetBinding(), nullptr);

        EXPECT_EQ(m_log.Count("qzpmsrv VXMA_Load printer=\\\\"), 1);
        EXPECT_EQ(m_log.Count("qzpmsrv VXMA_Open printer=Shared Printer port=USB001 level=2 job=7"), 1);
        EXPECT_EQ(m_log.Count("id=201 size=4 value=0x2 "), 1);
        EXPECT_EQ(m_log.Count("id=5 size=15"), 2) << "the dummy data of both calls";
        EXPECT_EQ(m_log.Count("qzpmsrv VXMA_Free"), 1);
    }
}

TEST_F(ProgressIFTest, AServiceThatDoesNotAnswerFailsTheLoadAndTheProcessGoesOn) {
    CProgressIF progress;
    EXPECT_EQ(progress.LoadFromServer(L".", L"\\\\.\\Shared Printer", L"qzrelk10.dll", L"QZSC_NOBODY"), 0);
    EXPECT_EQ(progress.GetMode(), PROGRESS_IF_SERVICE);
    EXPECT_FALSE(progress.VXMA_Test(1));
    EXPECT_EQ(progress.VXMA_Free(0), 0);
}

}  // namespace
