// The level of the communication library, the permission to monitor shared
// printers, the request router, and the status agent switched through the
// agent-control library stand-in or the setting program stand-in, with
// and without the wait dialog.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "ChannelTestSupport.h"
#include "ConfigPrinter.h"
#include "TestSupport.h"
#include "ThreadTestSupport.h"
#include "VqApiTestSupport.h"
#include "statuscore/BiDirectional.h"
#include "statuscore/WaitDlg.h"
#include "statuscore/WorkerThread.h"

namespace {

using namespace ConfigPrinter;

#if defined(_WIN64)
// A process loads only DLLs of its own bitness, so each build names its own set. The partial
// library is the one the binding test expects to be refused, because it has no UninstallSAgent.
constexpr wchar_t kAgentLibrary[] = L"QZSAGT64.DLL";
constexpr wchar_t kPartialAgentLibrary[] = L"QZSAGX64.DLL";
constexpr wchar_t kResourceLibrary[] = L"QZSRES64.DLL";
#else
constexpr wchar_t kAgentLibrary[] = L"QZSAGT32.DLL";
constexpr wchar_t kPartialAgentLibrary[] = L"QZSAGX32.DLL";
constexpr wchar_t kResourceLibrary[] = L"QZSRES32.DLL";
#endif
constexpr wchar_t kAgentSettings[] = L"Software\\QzStandins\\SAgent";
constexpr wchar_t kVexorPrinterKeys[][32] = {L"Software\\VEXOR\\VQPrinter", L"Software\\VEXOR\\VQPrinter4"};

// RegSetKeyValueW creates a missing key on the way, so a caller can use this to make a key exist.
// Writing below HKEY_LOCAL_MACHINE normally needs an elevated test process.
void SetMachineDword(const wchar_t* key, const wchar_t* name, DWORD value) {
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, key, name, REG_DWORD, &value, sizeof(value));
}

// The size is in bytes and includes the terminating null: "SHARE" is stored as (5 + 1) * 2 = 12
// bytes.
void SetMachineString(const wchar_t* key, const wchar_t* name, const std::wstring& text) {
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, key, name, REG_SZ, text.c_str(),
                    static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

// On a key that does not exist the calls just return an error code, which is ignored, so this can
// be called before anything was written.
void DeleteMachineTree(const wchar_t* key) { RegDeleteTreeW(HKEY_LOCAL_MACHINE, key); RegDeleteKeyW(HKEY_LOCAL_MACHINE, key); }

void SetAgent(const wchar_t* name, DWORD value) {
    RegSetKeyValueW(HKEY_CURRENT_USER, kAgentSettings, name, REG_DWORD, &value, sizeof(value));
}

// A missing value reads as 0, the same as an agent that does not run.
DWORD AgentStatus() {
    DWORD value = 0, size = sizeof(value);
    RegGetValueW(HKEY_CURRENT_USER, kAgentSettings, L"Status", RRF_RT_REG_DWORD, nullptr, &value, &size);
    return value;
}

// Each test starts from removed registry keys and driver values that hold just the model. The keys
// are shared by the whole machine or user, so two of these tests must not run at the same time.
class AgentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes Google Test skip the test's body, while TearDown still runs.
        ASSERT_TRUE(Install());
        Clean();
        Values({});
    }
    void TearDown() override {
        // Takes back the 300 that the test of the hung worker sets, even when that test leaves
        // early at an ASSERT.
        SetChannelWorkerEndWait(0);
        Clean();
    }
    // Also called between the cases of a table, where a key left by one row would change the
    // outcome of the next.
    static void Clean() {
        for (const wchar_t* key : kVexorPrinterKeys) DeleteMachineTree(key);
        DeleteMachineTree(kVqApiInfoKey);
        DeleteUserTree(kAgentSettings);
    }
    // The driver's values: the model and the given ones.
    static void Values(std::vector<Value> values) {
        // The list is passed by value, so the model goes into a copy and the caller's list stays
        // as it is. The tables count on each call replacing the values of the one before: a row
        // without a version follows rows that have one.
        values.push_back(Driver("ModelID", Quoted(kModel)));
        WriteSetupData(values);
    }
    // The order matters: some rows of the binding test take element 1, the path, without element
    // 0, the type.
    static std::vector<Value> WithAgentLibrary(const wchar_t* library = kAgentLibrary) {
        return {Driver("SAgentType", "1"), Driver("SAgentControlDll", Quoted(ProgramFolderFile(library)))};
    }
    // The lines of the call log that hold the text.
    std::vector<std::string> Calls(const char* part) const {
        // The lines keep the order of the log, so a test can compare them with the expected calls
        // one by one.
        std::vector<std::string> found;
        for (const std::string& line : m_log.Lines())
            if (line.find(part) != std::string::npos) found.push_back(line);
        return found;
    }
    // Waits for a line of the call log that another process writes.
    bool WaitForLog(const char* part) {
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // it gives 0x20, or 32 ms.
        const DWORD start = GetTickCount();
        while (m_log.Count(part) == 0) {
            if (GetTickCount() - start > kThreadWait) return false;
            // Sleeps at most 20 ms between two looks at the log. New messages end the sleep early
            // but stay in the queue, so a result posted by a worker is still there for the window
            // afterwards.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
        return true;
    }

    CallLog m_log;
};

// A version other than 0 wins over the library: 3 beside VQAPI4.DLL gives level 3. Version 0 or no
// version leaves it to the digit after VQAPI in the file name, with or without a folder, an ending
// or a suffix such as _64. Where neither gives a level, it is 1.
TEST_F(AgentTest, TheLevelComesFromTheVersionElseFromTheLibrarysName) {
    struct Case {
        const char* version;  // null: no value
        const char* library;
        int level;
    };
    const Case cases[] = {
        {"7", "\"VQAPI2.DLL\"", 4},         {"4", "", 4},       {"3", "\"VQAPI4.DLL\"", 3},
        {"2", "", 2},                        {"1", "", 1},       {"0", "\"C:\\x\\VQAPI3.DLL\"", 3},
        {nullptr, "\"VQAPI4_64.DLL\"", 4},  {nullptr, "\"VQAPI2\"", 2},
        {nullptr, "\"vqapi3.dll\"", 1},      // case counts
        {nullptr, "\"\"", 1},                {nullptr, nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version ? c.version : "-") + " " + (c.library ? c.library : "-"));
        std::vector<Value> values;
        if (c.version) values.push_back(Driver("VQAPI_VERSION", c.version));
        if (c.library) values.push_back(Driver("VQAPI32", c.library));
        Values(values);
        EXPECT_EQ(CCheckBid(kDriver, kPrinter).GetLevel(), c.level);
    }
    // With version 4 in place, a check that overlooked the missing name would answer 4, so the
    // expected 1 shows that the names are needed.
    Values({Driver("VQAPI_VERSION", "4")});
    EXPECT_EQ(CCheckBid(L"", kPrinter).GetLevel(), 1) << "no driver name";
    EXPECT_EQ(CCheckBid(kDriver, L"").GetLevel(), 1) << "no printer name";
    EXPECT_EQ(CCheckBid(nullptr, nullptr).GetLevel(), 1);
}

// Each level has its own source. Level 4 asks the agent and, without an agent library, takes
// AllowMonitoring from the first key as it stands. Level 3 gives 0, level 2 reads AllowMonitoring
// from the second key, and level 1 looks at whether the third key exists.
TEST_F(AgentTest, ThePermissionToMonitorSharedPrintersByLevel) {
    struct Case {
        const char* name;
        int level;
        bool agentLibrary;
        int agentStatus;      // -1: CheckSAgent fails
        int sagent4;          // AllowMonitoring values; -1: no key
        int sagent2;
        bool sagentKey;
        int allowed;
    };
    // The rows set the other sources against the expected answer. A running agent allows although
    // AllowMonitoring is 0, and a stopped or failing one forbids although it is 7. The same 7
    // comes back unchanged once there is no agent library.
    const Case cases[] = {
        {"4, agent allows", 4, true, 1, 0, -1, false, 1},
        {"4, agent allows (2)", 4, true, 2, 0, -1, false, 1},
        {"4, agent not running", 4, true, 0, 7, -1, false, 0},
        {"4, agent check fails", 4, true, -1, 7, -1, false, 0},
        {"4, no agent library", 4, false, 0, 7, -1, false, 7},
        {"4, no library, no key", 4, false, 0, -1, -1, true, 0},
        {"3 never", 3, true, 1, 1, 1, true, 0},
        {"2 allowed", 2, false, 0, -1, 1, false, 1},
        {"2 not allowed", 2, false, 0, -1, 0, true, 0},
        {"2 no key", 2, false, 0, -1, -1, true, 0},
        {"1 key exists", 1, false, 0, -1, -1, true, 1},
        {"1 no key", 1, false, 0, 1, 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the 7 written for "no agent library" would still be there for "no library,
        // no key", and a CheckResult of -3 would outlive its row.
        Clean();
        std::vector<Value> values = c.agentLibrary ? WithAgentLibrary() : std::vector<Value>{};
        values.push_back(Driver("VQAPI_VERSION", std::to_string(c.level)));
        Values(values);
        if (c.agentStatus >= 0)
            SetAgent(L"Status", static_cast<DWORD>(c.agentStatus));
        else
            SetAgent(L"CheckResult", static_cast<DWORD>(-3));
        if (c.sagent4 >= 0) SetMachineDword(kSAgent4Key, L"AllowMonitoring", static_cast<DWORD>(c.sagent4));
        if (c.sagent2 >= 0) SetMachineDword(kSAgent2Key, L"AllowMonitoring", static_cast<DWORD>(c.sagent2));
        // Level 1 asks for the key, not for a value in it. Writing a value of an arbitrary name is
        // a short way to create the key.
        if (c.sagentKey) SetMachineDword(kSAgentKey, L"Anything", 1);
        CCheckBid check(kDriver, kPrinter);
        // A wrong level would read another source, and the answer below would say nothing about
        // this row.
        ASSERT_EQ(check.GetLevel(), c.level);
        EXPECT_EQ(check.IsAllowMonitoring(), c.allowed);
    }
}

// A printer counts as shared when a value is named VQP with exactly two digits and its text is
// SHARE in upper or lower case. The second row puts two other values beside the matching one, so
// the search may not stop at the first value it meets. The long text takes (40 + 1) * 2 = 82 bytes
// and must simply not match.
TEST_F(AgentTest, TheRequestRouterMarksAPrinterShared) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::wstring, std::wstring>> values;
        int shared;
    };
    const Case cases[] = {
        {"share in lower case", {{L"VQP01", L"share"}}, 1},
        {"after other values", {{L"Version", L"3"}, {L"VQP00", L"LOCAL"}, {L"VQP42", L"SHARE"}}, 1},
        {"one digit", {{L"VQP1", L"SHARE"}}, 0},
        {"a letter for a digit", {{L"VQPA1", L"SHARE"}}, 0},
        {"three digits", {{L"VQP123", L"SHARE"}}, 0},
        {"another text", {{L"VQP01", L"SHARED"}}, 0},
        {"a long text", {{L"VQP01", std::wstring(40, L'S')}}, 0},
        {"no values", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteMachineTree(kRequestRouterKey);
        // The key is made on its own, so that the row without values meets an existing, empty key.
        // The missing key is a separate check after the loop.
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kRequestRouterKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        for (const auto& v : c.values) SetMachineString(kRequestRouterKey, v.first.c_str(), v.second);
        EXPECT_EQ(IsSharedRequestRouter(), c.shared);
    }
    DeleteMachineTree(kRequestRouterKey);
    EXPECT_EQ(IsSharedRequestRouter(), 0) << "no key";
}

TEST_F(AgentTest, TheAgentLibraryIsBoundWithItsFourFunctionsOrNotAtAll) {
    // Between the quotes stand 270 + 4 = 274 characters, more than MAX_PATH, which is 260.
    const std::wstring tooLong = L"\"" + std::wstring(270, L'x') + L".DLL\"";
    const std::wstring programFolder = ProgramFolderFile(L"").substr(0, ProgramFolderFile(L"").size() - 1);
    const std::wstring folderName = programFolder.substr(programFolder.rfind(L'\\') + 1);
    struct Case {
        const char* name;
        std::vector<Value> values;
        const wchar_t* printer;
        int loaded;
    };
    const Case cases[] = {
        {"the library", WithAgentLibrary(), kPrinter, 1},
        {"no UninstallSAgent", WithAgentLibrary(kPartialAgentLibrary), kPrinter, 0},
        {"type 0", {Driver("SAgentType", "0"), WithAgentLibrary()[1]}, kPrinter, 0},
        {"no type", {WithAgentLibrary()[1]}, kPrinter, 0},
        {"no file named", {Driver("SAgentType", "1")}, kPrinter, 0},
        {"a file that is not there", {Driver("SAgentType", "1"), Driver("SAgentControlDll", "\"QZNONE.DLL\"")},
         kPrinter, 0},
        {"a path too long", {Driver("SAgentType", "1"), Driver("SAgentControlDll", std::string(tooLong.begin(), tooLong.end()))},
         kPrinter, 0},
        {"no printer", WithAgentLibrary(), L"", 0},
        // Names that a search finds: the program's folder, the current one.
        {"the library by its bare name", {Driver("SAgentType", "1"), Driver("SAgentControlDll", Quoted(kAgentLibrary))},
         kPrinter, 0},
        {"the library by a relative name",
         {Driver("SAgentType", "1"), Driver("SAgentControlDll", Quoted(folderName + L"\\" + kAgentLibrary))}, kPrinter,
         0},
    };
    // The relative name is the library's from the program folder's parent.
    CurrentFolder current(programFolder.substr(0, programFolder.rfind(L'\\') + 1));
    // From this folder the relative name does lead to the library. The expected 0 therefore means
    // that Init turns the name down, not that the file was out of reach.
    ASSERT_TRUE(current.Set());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Values(c.values);
        CSAgentCtrl agent;
        EXPECT_EQ(agent.Init(kDriver, c.printer), c.loaded);
        EXPECT_EQ(agent.IsLoaded(), c.loaded);
        if (!c.loaded) {
            // An object without its library answers -1 to each operation. That differs from Run's
            // 1 for work done on this thread and its 0 for work handed to a worker.
            EXPECT_EQ(agent.Run(kSAgentStart, nullptr, 0), -1);
            EXPECT_EQ(agent.Install(), -1);
            int status = 9;
            EXPECT_EQ(agent.Check(&status), -1);
        }
    }
    EXPECT_EQ(m_log.Count("QZSAGX"), 0) << "an incomplete library is never called";
}

// Without a window Run works on the calling thread and returns 1. With one it returns 0 at once,
// and the worker later posts the operation in wParam and its result in lParam. A start is a chain:
// install, check, and StartSAgent if the check finds the agent stopped.
TEST_F(AgentTest, OperationsOnThisThreadOrOnAWorkerThatPostsItsResult) {
    Values(WithAgentLibrary());
    RecordingWindow window(WM_AGENTCONTROL_RESULT, WM_AGENTCONTROL_RESULT);
    struct Case {
        const char* name;
        int operation;
        DWORD status;         // the agent's, before
        DWORD startResult;
        int result;
        std::vector<const char*> calls;
    };
    // The two start rows share a StartResult of 5. The stopped agent passes it on as the result;
    // the running one gives 0, because StartSAgent is not called.
    const Case cases[] = {
        {"install", kSAgentInstall, 0, 0, 0, {"InstallSAgent"}},
        {"start a stopped agent", kSAgentStart, 0, 5, 5, {"InstallSAgent", "CheckSAgent", "StartSAgent"}},
        {"start a running agent only installs", kSAgentStart, 1, 5, 0, {"InstallSAgent", "CheckSAgent"}},
        {"uninstall", kSAgentUninstall, 1, 0, 0, {"UninstallSAgent"}},
    };
    for (const Case& c : cases) {
        for (bool worker : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (worker ? " on a worker" : " here"));
            // Set again for each run, because the operations change it: after the uninstall on
            // this thread the status is no longer the 1 that the worker's run has to start from.
            SetAgent(L"Status", c.status);
            SetAgent(L"StartResult", c.startResult);
            // Log and messages must belong to this run alone, since the checks below count them
            // from the start.
            m_log.Clear();
            window.messages.clear();
            CSAgentCtrl agent;
            ASSERT_EQ(agent.Init(kDriver, kPrinter), 1);
            if (!worker) {
                EXPECT_EQ(agent.Run(c.operation, nullptr, 0), 1);
            } else {
                ASSERT_EQ(agent.Run(c.operation, window.Handle(), WM_AGENTCONTROL_RESULT), 0);
                // This has to be an ASSERT: without a message, messages[0] would be read from an
                // empty list.
                ASSERT_TRUE(window.WaitForCount(1));
                EXPECT_EQ(window.messages[0].wParam, static_cast<WPARAM>(c.operation));
                EXPECT_EQ(static_cast<int>(window.messages[0].lParam), c.result);
            }
            // The exact number of calls matters as much as their order, as a StartSAgent too many
            // would be the error in the third row. The ASSERT also keeps the index into c.calls
            // within its bounds.
            const std::vector<std::string> calls = Calls("SAgent name=QZ Status Config");
            ASSERT_EQ(calls.size(), c.calls.size());
            for (size_t i = 0; i < calls.size(); ++i) EXPECT_NE(calls[i].find(c.calls[i]), std::string::npos) << i;
        }
    }
    EXPECT_EQ(AgentStatus(), 0u) << "the last uninstall stopped it";
}

TEST_F(AgentTest, AnAgentWorkerHungInTheLibraryIsLeftAndKeepsTheLibrary) {
    Values(WithAgentLibrary());
    // The event exists before Hold names it, so the library finds it when the worker calls in. It
    // is a manual-reset event and starts unsignalled, so the call stays held until SetEvent below.
    HANDLE hung = CreateEventW(nullptr, TRUE, FALSE, L"Local\\QzscAgentHung");
    RegSetKeyValueW(HKEY_CURRENT_USER, kAgentSettings, L"Hold", REG_SZ, L"Local\\QzscAgentHung",
                    sizeof(L"Local\\QzscAgentHung"));
    // The held call cannot end before SetEvent, so the destructor can return only by giving up its
    // wait. The small value keeps that wait short.
    SetChannelWorkerEndWait(300);
    RecordingWindow window(WM_AGENTCONTROL_RESULT, WM_AGENTCONTROL_RESULT);
    {
        // The inner block ends the agent object's life while the window, the event and the worker
        // go on.
        CSAgentCtrl agent;
        ASSERT_EQ(agent.Init(kDriver, kPrinter), 1);
        ASSERT_EQ(agent.Run(kSAgentUninstall, window.Handle(), WM_AGENTCONTROL_RESULT), 0);
        // The worker must be inside the library before the destructor runs; otherwise the test
        // could pass without a hung call.
        ASSERT_TRUE(WaitForLog("UninstallSAgent held until"));
    }
    // The destructor returned; the library is still loaded for the worker.
    EXPECT_NE(GetModuleHandleW(kAgentLibrary), nullptr);
    // Lets the held call return. Its code has to be mapped still, which is why the library must
    // outlive the object that loaded it.
    SetEvent(hung);
    ASSERT_TRUE(window.WaitForCount(1)) << "the worker ends alone and posts its result";
    // The library may still be loaded when the result arrives, so the test polls for its release
    // instead of looking once.
    ASSERT_TRUE(window.PumpUntil([] { return GetModuleHandleW(kAgentLibrary) == nullptr; }))
        << "the last holder frees it";
    CloseHandle(hung);
}

class WaitDialogTest : public AgentTest {
protected:
    // The dialog takes the setting program's folder from this registry value. Without the value
    // there is no program to start.
    void UseSettingProgram(const std::wstring& folder) { SetMachineString(kVqApiInfoKey, L"InstallDir", folder); }
    std::wstring ProgramPath() const { return ProgramFolderFile(L"vqapiset.exe"); }
    // Builds a line such as "C:\bin\vqapiset.exe" /Act=Ch /VQP=A:NC /Ret=WM:0;40a  /Agt=Off. After
    // WM: stand the window and the reply message, both in hex, and the two blanks before /Agt
    // belong to the text. The path is narrowed character by character, so it has to be plain
    // ASCII.
    std::string Expected(const char* window, const char* agent) const {
        const std::wstring path = ProgramPath();
        return std::string("\"") + std::string(path.begin(), path.end()) + "\" /Act=Ch /VQP=A:NC /Ret=WM:" + window +
               ";40a  /Agt=" + agent;
    }
};

TEST_F(WaitDialogTest, WithoutAgentLibraryTheSettingProgramIsStartedWithItsCommandLine) {
    const std::wstring folder = ProgramFolderFile(L"");
    struct Case {
        const char* name;
        std::wstring installDir;  // empty: no value
        int mode;
        int result;
        const char* agent;        // " /Agt=" of the command line, or null: not started
    };
    // Modes 0 and 1 become Off and On, while mode 2 has no counterpart and starts nothing. A
    // folder without its final backslash must give the same command line. The long folder has 3 +
    // 250 + 1 = 254 characters and, with the 12 of vqapiset.exe, reaches 266, beyond MAX_PATH.
    const Case cases[] = {
        {"off", folder, 0, 1, "Off"},
        {"on, folder without its backslash", folder.substr(0, folder.size() - 1), 1, 1, "On"},
        {"install only", folder, 2, 0, nullptr},
        {"no folder", L"", 1, 0, nullptr},
        {"the program missing", TempFolder(), 1, 0, nullptr},
        {"a folder too long", L"C:\\" + std::wstring(250, L'f') + L"\\", 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the InstallDir of the previous row, which the row without a folder would
        // otherwise still find.
        DeleteMachineTree(kVqApiInfoKey);
        if (!c.installDir.empty()) UseSettingProgram(c.installDir);
        m_log.Clear();
        CWaitDlg dialog(kDriver, kPrinter, nullptr, nullptr);
        EXPECT_EQ(dialog.AgentControl().IsLoaded(), 0);
        EXPECT_EQ(dialog.SetSAgentEx(c.mode), c.result);
        if (c.agent) {
            // Without a window the reply address is 0; the program has
            // ended once it tells whether it posted.
            ASSERT_TRUE(WaitForLog("vqapiset posted"));
            EXPECT_EQ(m_log.Lines()[0], "vqapiset command line: " + Expected("0", c.agent));
        } else {
            EXPECT_EQ(m_log.Count("vqapiset"), 0);
        }
    }
}

TEST_F(WaitDialogTest, WithTheAgentLibraryEachModeIsAnOperation) {
    Values(WithAgentLibrary());
    // The setting program is offered as well, so that its absence from the log shows that the
    // agent library comes first.
    UseSettingProgram(ProgramFolderFile(L""));
    struct Case {
        int mode;
        const char* firstCall;
    };
    for (const Case& c : {Case{0, "UninstallSAgent"}, Case{1, "InstallSAgent"}, Case{7, "InstallSAgent"}}) {
        SCOPED_TRACE(c.mode);
        m_log.Clear();
        CWaitDlg dialog(kDriver, kPrinter, nullptr, nullptr);
        ASSERT_EQ(dialog.AgentControl().IsLoaded(), 1);
        // The same 0 means "nothing started" in the test before. Here the work is done, which the
        // calls in the log have to prove.
        EXPECT_EQ(dialog.SetSAgentEx(c.mode), 0) << "without a window it runs here and no reply follows";
        const std::vector<std::string> calls = Calls("SAgent name=");
        ASSERT_FALSE(calls.empty());
        EXPECT_NE(calls[0].find(c.firstCall), std::string::npos);
        EXPECT_EQ(m_log.Count("vqapiset"), 0);
    }
}

// What the dialog showed when it was initialised.
struct DialogLook {
    std::wstring caption;
    std::wstring text;
    // The starting values are ones that the test rejects: a minimize box, and no state bits for
    // Close and Minimize. If the hook never saw the dialog, the checks fail instead of passing by
    // accident.
    bool minimizeBox = true;
    UINT closeState = 0;
    UINT minimizeState = 0;
    HWND window = nullptr;
};
// Global because Windows gives a hook procedure no pointer of the caller's own.
DialogLook g_look;

// This kind of hook runs after the window procedure has handled the message. At WM_INITDIALOG it
// therefore sees the caption, text and menu as the dialog has set them up.
LRESULT CALLBACK LookAtDialog(int code, WPARAM wParam, LPARAM lParam) {
    const auto* message = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && message->message == WM_INITDIALOG) {
        wchar_t text[MAX_PATH] = {};
        GetWindowTextW(message->hwnd, text, MAX_PATH);
        g_look.caption = text;
        GetDlgItemTextW(message->hwnd, kWaitDialogText, text, MAX_PATH);
        g_look.text = text;
        g_look.minimizeBox = (GetWindowLongPtrW(message->hwnd, GWL_STYLE) & WS_MINIMIZEBOX) != 0;
        // FALSE fetches the window's own menu. TRUE would reset it to the default and undo the
        // very changes to be looked at.
        HMENU menu = GetSystemMenu(message->hwnd, FALSE);
        g_look.closeState = GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND);
        g_look.minimizeState = GetMenuState(menu, SC_MINIMIZE, MF_BYCOMMAND);
        g_look.window = message->hwnd;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Runs the dialog with a look at its start.
INT_PTR RunDialog(CWaitDlg& dialog) {
    // Forgets the previous case, whose values could otherwise satisfy the checks of this one.
    g_look = DialogLook{};
    // The hook has to be in place before DoModal, which sends WM_INITDIALOG while it creates the
    // dialog. It is limited to this thread, so it needs no module handle.
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROCRET, LookAtDialog, nullptr, GetCurrentThreadId());
    const INT_PTR result = dialog.DoModal();
    UnhookWindowsHookEx(hook);
    return result;
}

// The dialog ends with IDCANCEL in each case, even when there is nothing to switch with. What
// became of the switch is told by GetResult alone.
TEST_F(WaitDialogTest, TheDialogEndsWithTheReplyOfTheAgentOrOfTheSettingProgram) {
    const std::wstring resources = ProgramFolderFile(kResourceLibrary);
    struct Case {
        const char* name;
        bool agentLibrary;
        bool settingProgram;
        int mode;
        int result;
        const char* reply;  // the call log's proof of the reply, or null
    };
    const Case cases[] = {
        {"agent library", true, false, 1, 1, "StartSAgent name=QZ Status Config start=1"},
        {"setting program", false, true, 0, 1, "posted 0x40a to"},
        {"nothing to switch with", false, false, 1, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clean();
        Values(c.agentLibrary ? WithAgentLibrary() : std::vector<Value>{});
        if (c.settingProgram) UseSettingProgram(ProgramFolderFile(L""));
        m_log.Clear();
        CWaitDlg dialog(kDriver, kPrinter, resources.c_str(), nullptr);
        ASSERT_NE(dialog.GetModule(), nullptr);
        ASSERT_TRUE(dialog.HasTemplate());
        dialog.SetMode(c.mode);
        EXPECT_EQ(RunDialog(dialog), IDCANCEL);
        EXPECT_EQ(dialog.GetResult(), c.result);
        EXPECT_EQ(g_look.caption, L"Monitoring Preferences");
        EXPECT_EQ(g_look.text, L"Please wait while the monitoring of shared printers is changed.");
        EXPECT_FALSE(g_look.minimizeBox);
        // Both bits are masked so that a greyed item fails as well: MF_DISABLED is 2 and MF_GRAYED
        // is 1, which together would give 3.
        EXPECT_EQ(g_look.closeState & (MF_DISABLED | MF_GRAYED), static_cast<UINT>(MF_DISABLED))
            << "Close disabled without its grey";
        EXPECT_NE(g_look.minimizeState & MF_GRAYED, 0u);
        if (c.reply) {
            EXPECT_TRUE(WaitForLog(c.reply));
        }
        // The dialog is gone by now, so its handle comes from the hook's record. Window handles
        // have 32 significant bits, so the cast to unsigned loses nothing in a 64-bit build.
        if (c.settingProgram) {
            char window[32];
            snprintf(window, sizeof(window), "%x", static_cast<unsigned>(reinterpret_cast<UINT_PTR>(g_look.window)));
            EXPECT_EQ(m_log.Lines()[0], "vqapiset command line: " + Expected(window, "Off"));
        }
    }
}

TEST_F(WaitDialogTest, AReplyThatNeverComesClosesTheDialogAfterTenSeconds) {
    UseSettingProgram(ProgramFolderFile(L""));
    // Set before the dialog starts the program, which inherits the variable and then keeps its
    // reply to itself.
    ScopedVariable silent(L"QZ_VQAPISET_REPLY", L"none");
    const std::wstring resources = ProgramFolderFile(kResourceLibrary);
    CWaitDlg dialog(kDriver, kPrinter, resources.c_str(), nullptr);
    dialog.SetMode(1);
    // That this call returns at all is the proof: no reply arrives, so the dialog has to close
    // itself.
    EXPECT_EQ(RunDialog(dialog), IDCANCEL);
    // The result is 1 although no reply came, as in the case where the program does answer.
    EXPECT_EQ(dialog.GetResult(), 1);
    EXPECT_TRUE(WaitForLog("reply withheld"));
}

TEST_F(WaitDialogTest, AResourceLibraryWithoutTheTemplateRunsNoDialog) {
    // The names give a library without the dialog, a file that is not there and, for the empty
    // name, the program folder itself.
    for (const wchar_t* library : {L"QZKAPA64.DLL", L"QZNONE.DLL", L""}) {
        CWaitDlg dialog(kDriver, kPrinter, ProgramFolderFile(library).c_str(), nullptr);
        EXPECT_FALSE(dialog.HasTemplate());
        // -1 cannot be mistaken for a dialog that ran and closed, which gives IDCANCEL, or 2.
        EXPECT_EQ(dialog.DoModal(), -1);
    }
    CWaitDlg none(kDriver, kPrinter, nullptr, nullptr);
    EXPECT_EQ(none.GetModule(), nullptr);
    EXPECT_FALSE(none.HasTemplate());
}

}  // namespace
