// The status window's job roads: jobs of the progress library stand-in
// that the window follows (the meter's switch that leaves the spooler
// alone on), handed to the window as a printing application hands them,
// and the messages the window's loop takes, as they come.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "ConfigPrinter.h"
#include "DetailTestSupport.h"

class JobRoadTest : public DetailWindowTest {
protected:
    using Steps = std::vector<std::pair<ModalKind, ModalDriver::Step>>;

    JobRoadTest();
    void SetUp() override;
    void TearDown() override;

    // The job handed to the window by WM_COPYDATA.
    static void HandJob(HWND window, DWORD jobId);
    // Ends the window whatever it shows, as a suspend of the machine does;
    // a status read held is let go first, so that its worker stops at once.
    void Suspend(HWND window);
    // The record of the job the window shows (unforced read); false when
    // it shows none or another job's.
    static bool Shows(DWORD jobId, ProgressData* record = nullptr);
    // Inside a step: pumps the window until that many lines have the texts.
    bool UntilLines(HWND window, std::initializer_list<const char*> texts, int count = 1);
};

// The messages of one number that this thread's loops take for a window,
// in order, while it lives (a hook of the thread: a handler has run by the
// time the next condition of a pumping loop is tested).
class TakenMessages {
public:
    TakenMessages(HWND window, UINT message);
    ~TakenMessages();
    TakenMessages(const TakenMessages&) = delete;
    TakenMessages& operator=(const TakenMessages&) = delete;
    // How many were taken with that lParam (any lParam for -1).
    int Count(LPARAM lParam = -1) const;
    int CountWith(WPARAM wParam) const;

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
    struct Taken {
        WPARAM wParam;
        LPARAM lParam;
    };
    HWND m_window;
    UINT m_message;
    HHOOK m_hook = nullptr;
    std::vector<Taken> m_taken;
};

// A job of the stand-in's script: its id, document, states and length.
std::string JobSection(DWORD jobId, const std::string& lines);
