// The status window run through PrStartView on the config printer of the
// status-core tests, with the simulated printer stepped one status read
// at a time, the stand-ins' log, the sounds chosen, and the window driven
// by messages through the modal driver.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ConfigPrinter.h"
#include "WindowTestSupport.h"
#include "tests/common/modal/CallerJobBlock.h"
#include "base/ShellSeams.h"
#include "statuswindow/Detail.h"
#include "tests/common/modal/ModalDriver.h"

// The printer's replies: "ST:04;" ready, paper out (its OK button sends
// "pj"), paper jam... as status text fields.
extern const char kReady[];
extern const char kPrinting[];
extern const char kPaperJam[];   // status 6: OK "pj"
extern const char kInkOut[];     // status 5: OK "rs", sub "pe"
extern const char kInkLow[];     // status 20: a low-ink warning

// A resource library of the package without the status window's template.
#if defined(_WIN64)
constexpr wchar_t kCommonResources[] = L"QZCMRS64.DLL";
#else
constexpr wchar_t kCommonResources[] = L"QZCMRS32.DLL";
#endif

// The status window of the calling thread (the object of its top-level
// dialog of the status window's template); null when none is there.
CDetail* CurrentDetail();

class DetailWindowTest : public StatusWindowTest {
public:
    // PrStartView of the config printer.
    int StartView(int viewType, const BYTE* block = nullptr, DWORD size = 0, const wchar_t* resources = nullptr);

protected:
    void SetUp() override;
    void TearDown() override;

    // The driver's setup data of the window's tests, the fixture's own
    // values and more values.
    void Setup(const std::vector<ConfigPrinter::Value>& more = {});
    // The simulated printer answering these replies in turn (the last one
    // repeats); with `stepped`, each status read waits for Advance.
    void Printer(const std::vector<std::string>& replies, bool stepped = true, const std::string& more = "");
    // The printer script's line that holds each status read until Advance,
    // on an event of its own for each script (a signal no read took, or a
    // read a former window's worker makes late, never meets this one).
    std::string HeldReads();
    // Lets one more status read through.
    void Advance();
    // The progress library stand-in's jobs of the printer, the meter
    // switched on for them.
    void Jobs(const std::string& script);
    // Runs PrStartView while the driver acts on its windows; its result.
    int Run(int viewType, std::vector<std::pair<ModalKind, ModalDriver::Step>> steps, const BYTE* block = nullptr,
            DWORD size = 0);

    // Inside a step: pumps the window until the condition holds.
    static bool Until(HWND window, const std::function<bool()>& condition, DWORD bound = 30000);
    static CDetail& Window() { return *CurrentDetail(); }
    static int StatusNumber();
    // Presses a button of the window as a user's click does.
    static void Click(HWND window, int id);
    // Lines of the stand-ins' log with every one of the texts.
    int Lines(std::initializer_list<const char*> texts) const;
    // The stand-ins' log has a line with every one of the texts.
    bool Logged(std::initializer_list<const char*> texts) const;
    // The first line of a program's argument file, as its stand-in logs
    // it, that starts so; "(none)" when none does.
    std::wstring ArgumentLine(const char* program, const char* start) const;
    // The monitoring key's DWORD.
    void SetMonitoringValue(const wchar_t* name, DWORD value);
    void SetNotify(int notifyNumber, DWORD value);

    std::wstring m_key;
    HANDLE m_nextRead = nullptr;
    int m_nextReadNumber = 0;
    std::vector<std::wstring> m_sounds;
    // Values of the fixture that every setup data written holds.
    std::vector<ConfigPrinter::Value> m_fixtureSetup;

private:
    ShellCalls m_savedShell{};
    std::wstring m_jobScript;
};

// A status window that is to end has done so within the bound: else the
// test fails, a suspend ends the window and the windows it owns are
// closed, so that the call returns.
class WindowEndBound {
public:
    explicit WindowEndBound(DWORD boundMs = 30000);
    ~WindowEndBound();
    WindowEndBound(const WindowEndBound&) = delete;
    WindowEndBound& operator=(const WindowEndBound&) = delete;

private:
    UINT_PTR m_timer;
};


// Another printer, of a driver of its own whose values all differ from the
// config printer's: while the object lives, another thread sets its
// information once a PrStartView has set the config printer's and before
// that call's window is made (through the seam of the printer
// information), and the setting call waits for it.
class OtherPrinterMeanwhile {
public:
    static const wchar_t kDriver[];
    static const wchar_t kPrinter[];

    // Installs it with an install folder and a profile of its own (these
    // lines in its model's section), its monitoring key and these values of
    // its driver's setup data besides the model, folder and profile.
    OtherPrinterMeanwhile(const std::string& profileLines, const std::vector<ConfigPrinter::Value>& values);
    ~OtherPrinterMeanwhile();
    OtherPrinterMeanwhile(const OtherPrinterMeanwhile&) = delete;
    OtherPrinterMeanwhile& operator=(const OtherPrinterMeanwhile&) = delete;

    bool Ready() const { return m_ready; }
    // Its monitoring key.
    const std::wstring& Key() const { return m_key; }
    // The next PrStartView is followed so.
    void Arm();
    // Once that call ended: it was, and the record the other thread's set
    // left is the other printer's, with its own monitoring key.
    bool WasSet() const;

private:
    bool m_ready = false;
    std::wstring m_key;
};

// A DWORD of a key of the current user as text, "(none)" when it is not
// there.
std::wstring UserValue(const std::wstring& key, const wchar_t* name);

// The slot of the printer's status window is free (claimed and released
// again here).
bool StatusSlotFree();
// No status window of this process is left.
bool NoStatusWindowLeft();

// Inside a step: dispatches a window's messages (not the thread's timers,
// which drive the steps) until the thread's quit comes, which it posts
// again for the loops around it, as a loop of the thread does; false when
// none came within the bound.
bool PumpWindowUntilQuit(HWND window, DWORD bound);
