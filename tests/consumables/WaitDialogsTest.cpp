// The two wait dialogs that run the cartridge check: CBrennicWaitDlg as
// the exports run it silently, and CVmchWaitDialog while a job of the
// progress library stand-in waits for the check, over the country rules,
// the last confirmed check and the dates the rules count.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>

#include "CartridgeTestSupport.h"
#include "ConfigPrinter.h"
#include "TestSupport.h"
#include "consumables/CartridgeDialogs.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/ProgressMeter.h"
#include "tests/common/modal/ModalDriver.h"

namespace {

// A status given as text and without an RC. With the country rules off, a job's check then asks no
// chip and ends with 16; with them on, the country's rule decides.
const char kTextStatus[] = "status text ST:04;IQ:4A3C2814;INK:0003,0004,0005,0001;\n";
// One answer for each slot, so a check that asks all four chips finds nothing to flag.
const char kGenuine[] = "chip 1 genuine\nchip 2 genuine\nchip 3 genuine\nchip 4 genuine\n";

// A registry value set for a test and taken away after it.
class ScopedRegistryText {
public:
    // A null text writes nothing but still leaves the destructor to remove the value, so an object
    // can clean up after a value written some other way. The size counts bytes and takes in the
    // closing zero: "134" gives (3 + 1) * 2 = 8.
    ScopedRegistryText(HKEY root, const wchar_t* key, const wchar_t* name, const wchar_t* text)
        : m_root(root), m_key(key), m_name(name) {
        if (text) RegSetKeyValueW(root, key, name, REG_SZ, text, static_cast<DWORD>((wcslen(text) + 1) * 2));
    }
    // The value is removed, not set back to what stood there before. If the key cannot be opened,
    // nothing is deleted.
    ~ScopedRegistryText() {
        HKEY key = nullptr;
        if (RegOpenKeyExW(m_root, m_key.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
        RegDeleteValueW(key, m_name.c_str());
        RegCloseKey(key);
    }
    // A copy would delete the same value too, perhaps while the first object still needs it.
    ScopedRegistryText(const ScopedRegistryText&) = delete;
    ScopedRegistryText& operator=(const ScopedRegistryText&) = delete;

private:
    HKEY m_root;
    std::wstring m_key, m_name;
};

const wchar_t kDebugKey[] = L"Software\\Vexor\\QTM3\\Debug";

// A job of the test printer that waits for the cartridge check: the
// progress library stand-in reports wait reason 1 for it, and a window of
// the test is the meter's notice window until the check takes over.
class WaitingJob {
public:
    // Wait messages that a warning dialog handed on to the status window.
    static int& ForwardedWaits() {
        // One count for all jobs of the process, since Proc is static and has no object to count
        // in. It outlives each WaitingJob, so a test that reads it sets it to 0 first.
        static int count = 0;
        return count;
    }

    // Members are built in the order of their declaration, so m_script is ready when m_variable
    // takes its value from it. m_progress gets a null text: it is there only to remove
    // EnableProgress at the end, because its class writes REG_SZ and this value is a REG_DWORD.
    WaitingJob()
        : m_script(TempFolder() + L"qzcs-progress.pms"),
          m_variable(L"QZ_PROGRESS_SCRIPT", m_script),
          m_progress(HKEY_LOCAL_MACHINE, kDebugKey, L"EnableProgress", nullptr) {
        const DWORD on = 1;
        RegSetKeyValueW(HKEY_LOCAL_MACHINE, kDebugKey, L"EnableProgress", REG_DWORD, &on, sizeof on);
        // The job number must agree with the 7 that Start hands to AddPMJob.
        WriteBytes(m_script, "[job 7]\nwait 0x1\nstate progress=1,2\nticks forever\n");
        // A message-only window is never shown and gets no broadcasts. Its procedure is replaced
        // by Proc, which falls back on DefWindowProcW and not on that of the STATIC class.
        m_window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        SetWindowLongPtrW(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WaitingJob::Proc));
    }
    ~WaitingJob() {
        // The meter goes first, while the window it notifies and the script still exist.
        // m_variable and m_progress are destroyed after this body.
        meter.Destroy();
        DestroyWindow(m_window);
        DeleteFileW(m_script.c_str());
    }
    // The meter follows the job until the job waits.
    bool Start() {
        // A step that does not answer 1 ends the start with false, so callers assert on it. The
        // notice window is set before the job is added, to be in place for the job's first
        // message.
        if (meter.Initialize(ConfigPrinter::kPrinter, L"FILE:") != 1) return false;
        meter.SetNotice(kNoticeWindow, reinterpret_cast<LONG_PTR>(m_window));
        if (meter.AddPMJob(7, 1) != 1) return false;
        DWORD reason = 0;
        // Polls for about 30 seconds, dispatching the thread's messages in each round so that its
        // windows go on working. The unsigned subtraction holds when the tick count wraps: from
        // 0xFFFFFF00 to 0x00000100 it gives 512 ms.
        for (DWORD start = GetTickCount(); GetTickCount() - start < 30000;) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
            if (meter.GetWaitReason(&reason) && reason == 1) return true;
            Sleep(20);
        }
        return false;
    }
    HWND Window() const { return m_window; }

    CProgressMeter meter;

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        // The 77 marks the messages that the tests post to a warning, so a wait message with
        // another lParam does not count.
        if (message == WM_PROGRESSIF_WAIT && lParam == 77) ++ForwardedWaits();
        return DefWindowProcW(window, message, wParam, lParam);
    }
    std::wstring m_script;
    ScopedVariable m_variable;
    ScopedRegistryText m_progress;
    HWND m_window = nullptr;
};

// SetUp and TearDown both delete the last check's date under the printer's user key, so no date
// passes from test to test. A job's test sets PrinterScript and Profile, starts a WaitingJob and
// then calls RunWait.
class WaitDialogsTest : public CartridgeTest {
protected:
    std::wstring String(UINT id) const {
        CRefString text;
        text.LoadString(id, m_resources);
        return text.GetString();
    }
    void SetUp() override {
        CartridgeTest::SetUp();
        m_printer = StatusProfile().printerInfo.Snapshot();
        m_key = m_printer.currentUserKey.GetString();
        // An empty key name would turn the registry calls of the tests on HKEY_CURRENT_USER
        // itself.
        ASSERT_FALSE(m_key.empty());
        RegDeleteKeyValueW(HKEY_CURRENT_USER, m_key.c_str(), CVmchWaitDialog::kLastCheckValue);
    }
    void TearDown() override {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, m_key.c_str(), CVmchWaitDialog::kLastCheckValue);
        CartridgeTest::TearDown();
    }
    std::wstring LastCheck() const {
        wchar_t text[64] = {};
        DWORD size = sizeof text;
        // A missing value, one of another type and a text too long for the buffer all read as
        // "(none)".
        if (RegGetValueW(HKEY_CURRENT_USER, m_key.c_str(), CVmchWaitDialog::kLastCheckValue, RRF_RT_REG_SZ, nullptr,
                         text, &size) != ERROR_SUCCESS)
            return L"(none)";
        return text;
    }
    void SetLastCheck(const wchar_t* text) {
        RegSetKeyValueW(HKEY_CURRENT_USER, m_key.c_str(), CVmchWaitDialog::kLastCheckValue, REG_SZ, text,
                        static_cast<DWORD>((wcslen(text) + 1) * 2));
    }
    // DoModal blocks until the check ends, so a test that expects a warning sets its driver up
    // before this call. The job's window serves twice: as the meter's notice window and as the
    // status window to which a warning hands on waits.
    INT_PTR RunWait(WaitingJob& job) {
        CVmchWaitDialog dialog(m_printer);
        dialog.SetStatusWindow(job.Window());
        return dialog.DoModal(ConfigPrinter::kPrinter, m_profile.c_str(), &job.meter);
    }

    // The printer's record as a status window of it keeps it.
    PrinterInfoSnapshot m_printer;
    std::wstring m_key;
};

TEST_F(WaitDialogsTest, TheExportsDialogRunsBothGenerationsSilently) {
    // result is 0 for a check that reached a judgement, even when it flagged cartridges; a
    // negative one tells why it did not. flags holds slots 0 to 3 in order.
    struct Case {
        const char* name;
        std::string script;
        int result;
        int anyError;
        DWORD flags[4];
    };
    // In these rows bit n of the last logo byte and of the RC stands for slot n: 09 is binary 1001
    // and flags slots 0 and 3. An RC of 08 lets only slot 3 count, while 00 holds nothing back. RC
    // 30 has none of the low four bits, hence -64. Among the chips the foreign one is flagged, the
    // empty one is not.
    const Case cases[] = {
        {"logo result, RC 0", StatusLine("0E 01 00 24 02 00 09"), 0, 1, {1, 0, 0, 1}},
        {"logo result masked by the RC", StatusLine("0E 01 08 24 02 00 09"), 0, 1, {0, 0, 0, 1}},
        {"no logo result: the chips", StatusLine() + "chip 1 genuine\nchip 2 foreign\nchip 3 empty\nchip 4 genuine\n", 0,
         1, {0, 1, 0, 0}},
        {"all genuine", std::string(kTextStatus) + kGenuine, 0, 0, {0, 0, 0, 0}},
        {"the status cannot be read", ThreeInkStatusLine(), -63, 0, {0, 0, 0, 0}},
        {"the RC names no slot", StatusLine("0E 01 30"), -64, 0, {0, 0, 0, 0}},
        {"the chips cannot be asked", std::string(kTextStatus) + "chip 1 none\n", -65, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrinterScript(c.script);
        CBrennicWaitDlg dialog;
        dialog.SetShowWarning(0);
        dialog.DoModal(ConfigPrinter::kPrinter);
        EXPECT_EQ(dialog.GetResult(), c.result);
        EXPECT_EQ(dialog.GetAnyError(), c.anyError);
        // The answer is 1 on the failing rows too, so only the result tells a failed check from a
        // finished one.
        EXPECT_EQ(dialog.GetAnswer(), 1);
        for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(dialog.GetEntry(slot).logoError, c.flags[slot]) << slot;
    }
    CBrennicWaitDlg unnamed;
    unnamed.DoModal(L"");
    EXPECT_EQ(unnamed.GetResult(), -50);

    // Without its window the check runs all the same, and never warns.
    CRefString::SetResourceModule(GetModuleHandleW(nullptr));
    PrinterScript(StatusLine("0E 01 00 24 02 00 02"));
    CBrennicWaitDlg windowless;
    windowless.DoModal(ConfigPrinter::kPrinter);
    EXPECT_EQ(windowless.GetResult(), 0);
    // 02 has only bit 1 set, so slot 1 is flagged. SetShowWarning was not called here, and the
    // answer is 1 all the same.
    EXPECT_EQ(windowless.GetEntry(1).logoError, 1u);
    EXPECT_EQ(windowless.GetAnswer(), 1);
}

// A caller whose window closes while the check runs has its quit message
// back once the check returns: the check's loops pass it on and fail the
// check instead of taking it for their end.
TEST_F(WaitDialogsTest, TheCallersQuitPassesThroughTheCheck) {
    PrinterScript(StatusLine("0E 01 00 24 02 00 09"));
    // The quit is pending before the check starts, so it waits in the queue for the check's own
    // message loops.
    PostQuitMessage(5);
    CBrennicWaitDlg dialog;
    dialog.SetShowWarning(0);
    dialog.DoModal(ConfigPrinter::kPrinter);
    EXPECT_EQ(dialog.GetResult(), -63);
    MSG message{};
    // Taking the message out also protects later tests, whose loops would otherwise meet it. The 5
    // shows that the caller's exit code was kept.
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 5u);
}

TEST_F(WaitDialogsTest, AJobsCheckThatShowsNoWarning) {
    // result is IDOK when the check ran and flagged nothing, and 16 when it was not due or came to
    // no judgement. chipRequests adds up the requests to the four slots.
    struct Case {
        const char* name;
        std::string script;
        std::string vmch;           // profile lines
        const wchar_t* nation;      // Debug_Nation, or none
        const wchar_t* lastCheck;   // VmchLastCheck, or none
        INT_PTR result;
        int chipRequests;
    };
    // RC 0A is binary 1010 and names slots 1 and 3, so two chips are asked. With the rules on, the
    // printer's request makes the check due but does not narrow it: RC 04 names one slot, yet four
    // chips are asked. Under the daily rule, with today at 2024,3,5, a stored 0005 ends with 16
    // and a stored 0004 starts the check. A first chip that does not answer ends the requests
    // after one.
    const Case cases[] = {
        {"no RC, rules off", std::string(kTextStatus) + kGenuine, "", nullptr, nullptr, 16, 0},
        {"the logo result flags none", StatusLine("0E 01 00 24 02 00 00"), "", nullptr, nullptr, IDOK, 0},
        {"the RC's chips are genuine", StatusLine("0E 01 0A") + kGenuine, "", nullptr, nullptr, IDOK, 2},
        {"the RC names no slot", StatusLine("0E 01 30") + kGenuine, "", nullptr, nullptr, 16, 0},
        {"the status cannot be read", ThreeInkStatusLine(), "", nullptr, nullptr, 16, 0},
        {"rules on, daily, checked today", std::string(kTextStatus) + kGenuine, "MKIWT=1\r\n", L"134", L"2024,0003,0005",
         16, 0},
        {"rules on, daily, checked yesterday", std::string(kTextStatus) + kGenuine, "MKIWT=1\r\n", L"134",
         L"2024,0003,0004", IDOK, 4},
        {"rules on, never", std::string(kTextStatus) + kGenuine, "MKIWT=1\r\n", L"39", nullptr, 16, 0},
        {"rules on, the printer asks", StatusLine("0E 01 04") + kGenuine, "MKIWT=1\r\n", L"39", nullptr, IDOK, 4},
        {"rules on, the chips do not answer", std::string(kTextStatus) + "chip 1 none\n", "MKIWT=1\r\n", L"113", nullptr,
         16, 1},
    };
    // Pins the date for all rows; otherwise the daily rule would depend on the day of the run. The
    // missing padding does not matter: 2024,3,5 counts as the same day as the stored
    // 2024,0003,0005.
    ScopedRegistryText today(HKEY_LOCAL_MACHINE, kDebugKey, L"DebugSysTimeStr", L"2024,3,5");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrinterScript(c.script);
        Profile(c.vmch);
        // Gone at the end of each round, so a row without a nation does not inherit the one before
        // it.
        ScopedRegistryText nation(HKEY_CURRENT_USER, kDebugKey, L"Debug_Nation", c.nation);
        if (c.lastCheck)
            SetLastCheck(c.lastCheck);
        else
            RegDeleteKeyValueW(HKEY_CURRENT_USER, m_key.c_str(), CVmchWaitDialog::kLastCheckValue);
        WaitingJob job;
        ASSERT_TRUE(job.Start());
        // Cleared after the start, so the count below holds only what the check itself asks.
        Log().Clear();
        EXPECT_EQ(RunWait(job), c.result);
        EXPECT_EQ(Sent(0) + Sent(1) + Sent(2) + Sent(3), c.chipRequests);
        // A clean check does not move the date: the row checked yesterday ends with IDOK and still
        // holds 2024,0003,0004.
        EXPECT_EQ(LastCheck(), c.lastCheck ? c.lastCheck : L"(none)") << "written only when the user confirms";
    }
}

std::wstring Headline(HWND dialog) {
    wchar_t text[256] = {};
    GetDlgItemTextW(dialog, 32110, text, 256);
    return text;
}

TEST_F(WaitDialogsTest, AJobsWarningAndTheUsersAnswer) {
    // answer runs while the warning is open. lastCheck is the date expected afterwards, null for
    // none, and headline is the string id that tells which warning was shown.
    struct Case {
        const char* name;
        std::string script;
        std::string vmch;
        const wchar_t* nation;
        std::function<void(ModalWindow&)> answer;
        INT_PTR result;
        const wchar_t* lastCheck;
        UINT headline;
        int forwarded;
    };
    // The inner lambda copies message, since it runs after post has returned. Posting lets the
    // step return before the dialog handles the message.
    const auto post = [](UINT message) {
        return [message](ModalWindow& window) { PostMessageW(window.window, message, 0, 77); };
    };
    // The headline ids lie 200 apart for each dialog: 33400 = 33000 + 2 * 200 is the third, 33600
    // the fourth. Nation 11 gets the third with MKIWT=1 but the first with MKIWT=0. Only the rows
    // that press 32102 leave a date.
    const Case cases[] = {
        {"confirmed", StatusLine("0E 01 00 24 02 00 04"), "", nullptr, ModalDriver::Press(32102), IDOK,
         L"2024,0003,0005", 33000, 0},
        {"printing cancelled", StatusLine("0E 01 00 24 02 00 04"), "", nullptr, ModalDriver::Press(IDCANCEL),
         IDCANCEL, nullptr, 33000, 0},
        {"the job goes on by itself", StatusLine("0E 01 00 24 02 00 04"), "", nullptr, post(WM_PROGRESSIF_STATUS), 16,
         nullptr, 33000, 0},
        // Nobody answered: the job waits on, to be checked again.
        {"another wait", StatusLine("0E 01 00 24 02 00 04"), "", nullptr, post(WM_PROGRESSIF_WAIT), kCheckPending,
         nullptr, 33000, 1},
        {"the thread's quit", StatusLine("0E 01 00 24 02 00 04"), "", nullptr,
         [](ModalWindow&) { PostQuitMessage(5); }, kCheckPending, nullptr, 33000, 0},
        {"RC 0 and the rules off: every slot judged", StatusLine("0E 01 00 24 02 08 00"), "MKIWT=0\r\n", L"11",
         ModalDriver::Press(32102), IDOK, L"2024,0003,0005", 33000, 0},
        {"the rules of a country of the third dialog", StatusLine("0E 01 04 24 02 00 04"), "MKIWT=1\r\n", L"11",
         ModalDriver::Press(32102), IDOK, L"2024,0003,0005", 33400, 0},
        {"the chips of a country that checks every job", std::string(kTextStatus) + "chip 1 foreign\nchip 2 genuine\n"
         "chip 3 genuine\nchip 4 genuine\n", "MKIWT=1\r\n", L"154", ModalDriver::Press(IDCANCEL), IDCANCEL, nullptr,
         33600, 0},
    };
    ScopedRegistryText today(HKEY_LOCAL_MACHINE, kDebugKey, L"DebugSysTimeStr", L"2024,3,5");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrinterScript(c.script);
        Profile(c.vmch);
        ScopedRegistryText nation(HKEY_CURRENT_USER, kDebugKey, L"Debug_Nation", c.nation);
        // A confirmed row leaves a date behind, which would otherwise still stand in the next one.
        RegDeleteKeyValueW(HKEY_CURRENT_USER, m_key.c_str(), CVmchWaitDialog::kLastCheckValue);
        WaitingJob job;
        ASSERT_TRUE(job.Start());
        WaitingJob::ForwardedWaits() = 0;
        std::wstring headline;
        HWND noticeDuring = nullptr;
        ModalDriver driver;
        // The step is queued before RunWait, which blocks while the dialog is open. Headline and
        // notice window are read before the answer, because the answer can end the dialog.
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& window) {
            headline = Headline(window.window);
            job.meter.GetNoticeWnd(&noticeDuring);
            EXPECT_EQ(noticeDuring, window.window) << "the warning hears the job";
            c.answer(window);
        });
        EXPECT_EQ(RunWait(job), c.result);
        EXPECT_TRUE(driver.Done()) << driver.Report();
        EXPECT_EQ(headline, String(c.headline));
        HWND noticeAfter = nullptr;
        job.meter.GetNoticeWnd(&noticeAfter);
        EXPECT_EQ(noticeAfter, job.Window()) << "the job's notice window again";
        // A wait posted to the job's window is counted only once it is dispatched, so the queue is
        // emptied before the count is read. A quit still pending comes out here as well and does
        // not reach the next row.
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        EXPECT_EQ(WaitingJob::ForwardedWaits(), c.forwarded);
        EXPECT_EQ(LastCheck(), c.lastCheck ? c.lastCheck : L"(none)");
    }
}

TEST_F(WaitDialogsTest, AJobsCheckThatCannotRun) {
    // With this status a check that can run ends with IDOK, so each 16 below comes from the
    // obstacle and not from the cartridges.
    PrinterScript(StatusLine("0E 01 00 24 02 00 00"));
    {
        CVmchWaitDialog dialog(m_printer);
        EXPECT_EQ(dialog.DoModal(ConfigPrinter::kPrinter, m_profile.c_str(), nullptr), 16) << "no meter";
    }
    WaitingJob job;
    ASSERT_TRUE(job.Start());
    {
        CVmchWaitDialog dialog(m_printer);
        EXPECT_EQ(dialog.DoModal(L"", m_profile.c_str(), &job.meter), 16) << "no printer";
    }
    // The hidden window cannot be made.
    CRefString::SetResourceModule(GetModuleHandleW(nullptr));
    EXPECT_EQ(RunWait(job), 16);
    // Put back for the last part, which would otherwise get its 16 for want of the window and
    // prove nothing about the meter.
    CRefString::SetResourceModule(m_resources);
    // A meter whose jobs do not wait.
    CProgressMeter idle;
    ASSERT_EQ(idle.Initialize(ConfigPrinter::kPrinter, L"FILE:"), 1);
    Log().Clear();
    CVmchWaitDialog dialog(m_printer);
    EXPECT_EQ(dialog.DoModal(ConfigPrinter::kPrinter, m_profile.c_str(), &idle), 16);
    // A job that does not wait ends the check before the printer is asked for its status.
    EXPECT_EQ(Count("VQGetStatus"), 0) << "nothing asked";
}

TEST_F(WaitDialogsTest, TodayAndTheLastCheck) {
    {
        ScopedRegistryText today(HKEY_LOCAL_MACHINE, kDebugKey, L"DebugSysTimeStr", L"2024,2,29");
        const CheckDate date = CVmchWaitDialog::GetToday();
        EXPECT_EQ(date.year, 2024);
        EXPECT_EQ(date.month, 2);
        EXPECT_EQ(date.day, 29);
        // 29 February is day 31 + 29 = 60 of the year.
        EXPECT_EQ(DayNumber(date), 60);
    }
    // The scoped value is gone by now, so GetToday has to follow the system clock. GetSystemTime
    // gives UTC.
    SYSTEMTIME now{};
    GetSystemTime(&now);
    const CheckDate system = CVmchWaitDialog::GetToday();
    EXPECT_EQ(system.year, now.wYear);
    EXPECT_EQ(system.month, now.wMonth);

    CheckDate last;
    EXPECT_FALSE(CVmchWaitDialog::ReadLastCheck(m_key.c_str(), last)) << "none stored";
    // The digits look like a date, but the value's type alone makes the read fail.
    const DWORD number = 20240305;
    RegSetKeyValueW(HKEY_CURRENT_USER, m_key.c_str(), CVmchWaitDialog::kLastCheckValue, REG_DWORD, &number, 4);
    EXPECT_FALSE(CVmchWaitDialog::ReadLastCheck(m_key.c_str(), last)) << "not a text";
    // A stored date such as 2023,0012,0030 has 14 characters; 200 must be refused, not cut and
    // read. The call also turns the REG_DWORD back into a text.
    SetLastCheck(std::wstring(200, L'7').c_str());
    EXPECT_FALSE(CVmchWaitDialog::ReadLastCheck(m_key.c_str(), last)) << "longer than a date";
    // The leading zeros are padding and do not make the number octal: 0012 is month 12.
    SetLastCheck(L"2023,0012,0030");
    ASSERT_TRUE(CVmchWaitDialog::ReadLastCheck(m_key.c_str(), last));
    EXPECT_EQ(last.year, 2023);
    EXPECT_EQ(last.month, 12);
    EXPECT_EQ(last.day, 30);
}

}  // namespace
