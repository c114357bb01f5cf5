#include "JobRoadSupport.h"

#include "ConfigPrinter.h"
#include "TestSupport.h"
#include "statuscore/VqApi.h"

namespace {

const wchar_t kDebugKey[] = L"Software\\Vexor\\QTM3\\Debug";
thread_local TakenMessages* t_taken = nullptr;

}  // namespace

void JobRoadTest::SetUp() {
    using namespace ConfigPrinter;
    DetailWindowTest::SetUp();
    Setup();
    const DWORD on = 1;
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, kDebugKey, L"EnableProgress", REG_DWORD, &on, sizeof on);
    m_jobScript = TempFolder() + L"qzsd-jobs.pms";
    SetEnvironmentVariableW(L"QZ_PROGRESS_SCRIPT", m_jobScript.c_str());
}

void JobRoadTest::Setup(const std::vector<ConfigPrinter::Value>& more) {
    using namespace ConfigPrinter;
    // A printer reached through a shared connection is read at the network
    // period.
    std::vector<Value> values = {Driver("ModelID", Quoted(kModel)), Driver("InstallPath", Quoted(ProgramFolderFile(L""))),
                                 Driver("Profile", Quoted(m_profile)), Driver("VQAPI32", Quoted(kVqLibrary)),
                                 Driver("LocalMonitoringTimer", Quoted(L"1")),
                                 Driver("NetworkMonitoringTimer", Quoted(L"1"))};
    values.insert(values.end(), more.begin(), more.end());
    WriteSetupData(values);
}

void JobRoadTest::TearDown() {
    // A status read the simulated printer held at the window's end lets
    // its worker go only now.
    EXPECT_TRUE(PumpUntil([] { return VqApiBase().GetUseCount() == 0; }));
    SetEnvironmentVariableW(L"QZ_PROGRESS_SCRIPT", nullptr);
    DeleteFileW(m_jobScript.c_str());
    RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kDebugKey, L"EnableProgress");
    DetailWindowTest::TearDown();
}

void JobRoadTest::Jobs(const std::string& script) { WriteBytes(m_jobScript, script); }

void JobRoadTest::HandJob(HWND window, DWORD jobId) {
    std::vector<BYTE> block = CallerJobBlock(jobId);
    COPYDATASTRUCT data{0, static_cast<DWORD>(block.size()), block.data()};
    SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
}

void JobRoadTest::Suspend(HWND window) {
    Advance();
    PostMessageW(window, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
}

bool JobRoadTest::Shows(DWORD jobId, ProgressData* record) {
    ProgressData shown{};
    if (!g_pDetail || !g_pDetail->Progress().GetProgressData(&shown, 0) || shown.dwJobId != jobId) return false;
    if (record) *record = shown;
    return true;
}

int JobRoadTest::Lines(std::initializer_list<const char*> texts) const {
    int count = 0;
    for (const std::string& line : Log().Lines()) {
        bool all = true;
        for (const char* text : texts) all = all && line.find(text) != std::string::npos;
        count += all;
    }
    return count;
}

bool JobRoadTest::UntilLines(HWND window, std::initializer_list<const char*> texts, int count) {
    return Until(window, [&] { return Lines(texts) >= count; });
}

std::string JobSection(DWORD jobId, const std::string& lines) {
    return "[job " + std::to_string(jobId) + "]\nid " + std::to_string(1000 + jobId) + "\ndocument \"Job " +
           std::to_string(jobId) + ".doc\"\n" + lines;
}

TakenMessages::TakenMessages(HWND window, UINT message) : m_window(window), m_message(message) {
    t_taken = this;
    m_hook = SetWindowsHookExW(WH_GETMESSAGE, Hook, nullptr, GetCurrentThreadId());
}

TakenMessages::~TakenMessages() {
    if (m_hook) UnhookWindowsHookEx(m_hook);
    t_taken = nullptr;
}

int TakenMessages::Count(LPARAM lParam) const {
    int count = 0;
    for (const Taken& taken : m_taken) count += lParam == -1 || taken.lParam == lParam;
    return count;
}

int TakenMessages::CountWith(WPARAM wParam) const {
    int count = 0;
    for (const Taken& taken : m_taken) count += taken.wParam == wParam;
    return count;
}

LRESULT CALLBACK TakenMessages::Hook(int code, WPARAM wParam, LPARAM lParam) {
    // Only what a loop removes is taken; a peek that leaves it is not.
    if (code == HC_ACTION && wParam == PM_REMOVE && t_taken) {
        const auto* message = reinterpret_cast<const MSG*>(lParam);
        if (message->hwnd == t_taken->m_window && message->message == t_taken->m_message)
            t_taken->m_taken.push_back({message->wParam, message->lParam});
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
