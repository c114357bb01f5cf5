#include "JobRoadSupport.h"

#include "ConfigPrinter.h"
#include "TestSupport.h"
#include "statuscore/VqApi.h"

namespace {

thread_local TakenMessages* t_taken = nullptr;

}  // namespace

JobRoadTest::JobRoadTest() {
    using namespace ConfigPrinter;
    // A printer reached through a shared connection is read at the network
    // period.
    m_fixtureSetup = {Driver("NetworkMonitoringTimer", Quoted(L"1"))};
}

void JobRoadTest::SetUp() {
    DetailWindowTest::SetUp();
    // The meter follows the stand-in's jobs even before a test names any.
    Jobs("");
}

void JobRoadTest::TearDown() {
    // A status read the simulated printer held at the window's end lets
    // its worker go only now.
    EXPECT_TRUE(PumpUntil([] { return VqApiBase().GetUseCount() == 0; }));
    DetailWindowTest::TearDown();
}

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
    if (!CurrentDetail() || !CurrentDetail()->Progress().GetProgressData(&shown, 0) || shown.dwJobId != jobId) return false;
    if (record) *record = shown;
    return true;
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
