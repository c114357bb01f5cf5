// What the launcher's tests share: a printer of the demo model under a
// driver of its own, whose setup data and model profile each test writes
// (the launcher reads its menu, its programs and its icon settings from
// them), the printer's monitoring key and start-up entry, the launcher's
// line log in a file of the test's, and waits on the stand-ins' log.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "tests/common/TestSupport.h"
#include "tray/MainFrame.h"

namespace TrayPrinter {

extern const wchar_t kPrinter[];
extern const wchar_t kDriver[];
extern const wchar_t kModel[];

// A value of the setup data: its path id ("DRV", "MENU"), name and data as
// written in the file (quoted texts, DRIVERDIR+"\NAME", numbers).
struct Value {
    std::string pathId;
    std::string name;
    std::string data;
};
Value Menu(const std::string& name, const std::string& data);
Value Driver(const std::string& name, const std::string& data);
// A file of the driver's folder as the setup data names it.
std::string InDriverFolder(const std::string& name);

struct Setup {
    std::vector<Value> values;              // beside ModelID, InstallPath and Profile
    std::string installPath = "DRIVERDIR";  // as written in the file
    std::string modelLines;                 // more lines of the model's profile section
    std::string resourceLibrary;            // "ResDll" of the user's language
    bool trayIconEnable = true;             // the profile's TrayIconEnable
};

// Installs the printer (once) with the setup data and profile of the
// setup: also a second printer of the same driver, which tests delete.
bool Install(const Setup& setup = Setup());
// Writes the setup data and profile anew.
void Write(const Setup& setup);
// Installs the second printer of the driver again (tests delete it), and
// deletes a printer when it is there.
bool InstallSecond(const std::wstring& name);
void Uninstall(const std::wstring& name);

// The printer-driver folder with its trailing backslash, the printer's
// port and the launcher program of the build.
std::wstring DriverFolder();
std::wstring Port();
std::wstring LauncherProgram();

// The monitoring key of a printer (empty when none), or of a port that a
// launcher watches alone, removed with what it holds; its start-up entry in
// the user's run list.
std::wstring MonitorKey(const std::wstring& printer, bool port = false);
void RemoveMonitorKey(const std::wstring& printer, bool port = false);
DWORD MonitorValue(const std::wstring& printer, const wchar_t* name, DWORD missing);
void SetMonitorValue(const std::wstring& printer, const wchar_t* name, DWORD value, bool port = false);
std::wstring RunEntry(const std::wstring& name);
void SetRunEntry(const std::wstring& name, const std::wstring& data);
void RemoveRunEntry(const std::wstring& name);
// The printer's "QTMSetting": 1 monitoring off, 0 on.
void SetMonitoring(const std::wstring& printer, bool on);

}  // namespace TrayPrinter

// The test printer's name as a string.
inline const std::wstring kTrayPrinter = TrayPrinter::kPrinter;

// The launcher's window object for the test printer, as start-up makes
// it; its window is destroyed with it (the quit message that posts is
// taken away).
class TestFrame {
public:
    explicit TestFrame(const std::wstring& printer = TrayPrinter::kPrinter, BOOL remove = FALSE,
                       BOOL iconInstall = FALSE);
    ~TestFrame();
    TestFrame(const TestFrame&) = delete;
    TestFrame& operator=(const TestFrame&) = delete;
    // CMainFrame::StartUp's result.
    int Start();
    // Destroys the window as WM_CLOSE would and handles what that posts.
    void Destroy();
    CMainFrame* operator->() const { return m_frame; }
    HWND window() const { return m_frame->Window(); }

private:
    CMainFrame* m_frame = nullptr;
};

// The launcher's line log switched to a file of its own while it lives.
class TrayLogCapture {
public:
    TrayLogCapture();
    ~TrayLogCapture();
    TrayLogCapture(const TrayLogCapture&) = delete;
    TrayLogCapture& operator=(const TrayLogCapture&) = delete;
    // The lines without their process and time prefix.
    std::vector<std::string> Bodies() const;
    // A line that is the text; a name-and-value line also by its name, or
    // by its name, " : " and the value's beginning.
    bool Has(const std::string& body) const;
    const std::wstring& path() const { return m_path; }

private:
    std::wstring m_path;
};

// Waits until the log has a line holding every text, handling the
// thread's messages meanwhile; false after the bound.
bool WaitForLine(const LogCapture& log, std::initializer_list<const char*> texts, DWORD boundMs = 30000);

// Handles the thread's messages until the condition holds; false after
// the bound.
template <class Condition>
bool PumpUntil(Condition condition, DWORD boundMs = 30000) {
    const DWORD start = GetTickCount();
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (condition()) return true;
        if (GetTickCount() - start > boundMs) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

// Sends the thread's pending messages, and takes away the quit message
// that the launcher window's end posts (it would end the next modal loop).
void PumpPending();

std::string Narrow(const std::wstring& text);
bool FileThere(const std::wstring& path);
