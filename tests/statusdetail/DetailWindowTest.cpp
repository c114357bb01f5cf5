// The status window end to end: PrStartView on a scripted printer, the
// statuses it shows, the dialog types they give, the commands its buttons
// send to the printer, and every way the window ends.
#include <string>

#include "ConfigPrinter.h"
#include "DetailTestSupport.h"
#include "TestSupport.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/PrinterSlotMap.h"
#include "base/ShellSeams.h"
#include "statuscore/RegKey.h"
#include "printerstatus/StatusTables.h"
#include "statuswindow/VersionDlg.h"

#include <winspool.h>

namespace {

using Steps = std::vector<std::pair<ModalKind, ModalDriver::Step>>;

// The buffer starts zeroed, so a string the module does not hold comes back as an empty text
// rather than as garbage. LoadStringW cuts a longer string to the buffer, here at most 255
// characters and the terminator.
std::wstring Caption(HMODULE module, UINT id) {
    wchar_t text[256] = {};
    LoadStringW(module, id, text, 256);
    return text;
}

// Each Advance lets one held status read through, so the four replies become statuses 1, 6, 5 and
// 1 in turn. Each is waited for before a button is pressed, because the caption and the command of
// a button belong to the status shown at that moment.
TEST_F(DetailWindowTest, TheDetailWindowFollowsThePrinterAndItsButtonsSendCommands) {
    SetNotify(12, 0);
    Printer({kReady, kPaperJam, kInkOut, kReady});
    const int result = Run(kDialogDetail, Steps{{ModalKind::kDialog, [&](ModalWindow& w) {
        EXPECT_EQ(Window().Layout().GetDialogType(), kDialogDetail);
        // No read has been let through yet, so this must stand before the first Advance.
        EXPECT_EQ(StatusNumber(), kStatusBeforeReply) << "searching until the first read";
        Advance();
        ASSERT_TRUE(Until(w.window, [] { return StatusNumber() == 1; }));
        EXPECT_EQ(ItemText(w.window, IDOK), Caption(m_resources, kButtonNone));

        Advance();
        ASSERT_TRUE(Until(w.window, [] { return StatusNumber() == 6; }));
        EXPECT_EQ(ItemText(w.window, IDOK), Caption(m_resources, kButtonDischargePaper));
        Click(w.window, IDOK);
        // The log gives the sent bytes in hex: 70 6A is "pj" in ASCII. In the same way 70 65
        // further down is "pe" and 72 73 is "rs". The wait pumps the window until the line
        // appears, since the command need not have gone out when Click returns.
        EXPECT_TRUE(Until(w.window, [&] { return Logged({"VQSend", "data=70 6A 01 00 01"}); }))
            << "paper out: OK sends \"pj\"";

        Advance();
        ASSERT_TRUE(Until(w.window, [] { return StatusNumber() == 5; }));
        EXPECT_EQ(ItemText(w.window, IDOK), Caption(m_resources, kButtonCancel));
        EXPECT_EQ(ItemText(w.window, kItemSubButton), Caption(m_resources, kButtonReturn));
        // Both buttons are tried on the same ink-out status: the next read stays held until the
        // next Advance, so no new reply changes the captions or the commands between the two
        // clicks.
        Click(w.window, kItemSubButton);
        EXPECT_TRUE(Until(w.window, [&] { return Logged({"VQSend", "data=70 65 01 00 01"}); }))
            << "the sub button sends \"pe\"";
        Click(w.window, IDOK);
        EXPECT_TRUE(Until(w.window, [&] { return Logged({"VQSend", "data=72 73 01 00 01"}); })) << "OK sends \"rs\"";
        EXPECT_TRUE(Window().FollowProgress()) << "outside the pop-up no job is cancelled";
        // Sent, not posted: the window procedure has dealt with the close by the time the call
        // returns, so the next line can tell that it was refused. A posted close would still be in
        // the queue there.
        SendMessageW(w.window, WM_CLOSE, 0, 0);
        EXPECT_TRUE(IsWindow(w.window) && CurrentDetail()) << "the close item is grayed while OK is not the close button";

        Advance();
        ASSERT_TRUE(Until(w.window, [] { return StatusNumber() == 1; }));
        EXPECT_EQ(Window().Layout().GetDialogType(), kDialogDetail) << "the user's window stays";
        // Posted, so that this step returns before the window ends. The close is accepted now
        // because the ready status has made OK the close button again.
        PostMessageW(w.window, WM_CLOSE, 0, 0);
    }}});
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(NoStatusWindowLeft());
    EXPECT_TRUE(StatusSlotFree());
    EXPECT_GE(Count("VQCloseChannel"), 3) << "the window closes its channels";
}

// The counterpart of the test before: at status 1 the same OK button that sent "pj" during the
// paper jam ends the window, and the call returns 0.
TEST_F(DetailWindowTest, OkWithThePlainCaptionEndsTheWindow) {
    Printer({kReady});
    const int result = Run(kDialogDetail, Steps{{ModalKind::kDialog, [&](ModalWindow& w) {
        Advance();
        ASSERT_TRUE(Until(w.window, [] { return StatusNumber() == 1; }));
        Click(w.window, IDOK);
    }}});
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(NoStatusWindowLeft());
}

TEST_F(DetailWindowTest, APopUpOfAReadyPrinterClosesItselfAfterItsSound) {
    // Copies the name character by character into a narrow string, which keeps it intact as long
    // as it is plain ASCII.
    const std::string wave(kWaveLibrary, kWaveLibrary + wcslen(kWaveLibrary));
    Profile("", "WAVRES=" + wave + "\r\n");
    SetMonitoringValue(L"SoundNotifyEnable", 1);
    SetNotify(11, 1);
    Printer({kReady});
    int typeAtStart = 0;
    const int result = Run(kDialogPopup, Steps{{ModalKind::kDialog, [&](ModalWindow& w) {
        // Kept in a variable of the test because the window is gone once Run returns. The call
        // asks for a pop-up, yet the layout starts with the detail type, as the status at that
        // point is a communication error.
        typeAtStart = Window().Layout().GetDialogType();
        EXPECT_EQ(StatusNumber(), kStatusCommError) << "no status stored yet: a communication error";
        EXPECT_TRUE(Window().AutoMode());
        // The last act of the step: the ready status makes a window in automatic mode close
        // itself, so nothing may touch the window after this, and no close is posted.
        Advance();
    }}});
    EXPECT_EQ(result, 0) << "a ready printer closes the window that came up by itself";
    EXPECT_EQ(typeAtStart, kDialogDetail);
    // An assertion that ends the test, as the next line reads the first element and an empty list
    // has none.
    ASSERT_FALSE(m_sounds.empty()) << "the pop-up start plays its first status";
    EXPECT_EQ(m_sounds[0], L"16009");
    EXPECT_TRUE(NoStatusWindowLeft());
    EXPECT_TRUE(StatusSlotFree());
}

// The driver's own caption of the ordering buttons is the one they draw.
TEST_F(DetailWindowTest, TheOrderingButtonsDrawTheDriversCaption) {
    const std::wstring key = std::wstring(L"Software\\VEXOR\\") + ConfigPrinter::kDriver + L" IO_URL";
    const std::wstring caption = L"Order ink online";
    {
        // The inner block ends the wrapper's life before the window is started, so the value is
        // written and the wrapper gone by the time PrStartView runs.
        RegKeyWrapper ordering(HKEY_LOCAL_MACHINE, key.c_str(), TRUE, KEY_ALL_ACCESS);
        ASSERT_TRUE(ordering.IsOpen());
        ordering.SetString(L"Custom_BtnWhereToBuy", caption.c_str());
    }
    Printer({kReady});
    const int result = Run(kDialogDetail, Steps{{ModalKind::kDialog, [&](ModalWindow& w) {
        Advance();
        ASSERT_TRUE(Until(w.window, [] { return StatusNumber() == 1; }));
        EXPECT_TRUE(Shown(w.window, kItemOrderButton));
        CDialogView& layout = Window().Layout();
        // The button view and the progress view each have an order button of their own, so the
        // caption has to reach both.
        EXPECT_EQ(std::wstring(layout.ButtonView().OrderButton().m_strCaption), caption);
        EXPECT_EQ(std::wstring(layout.ProgressView().OrderButton().m_strCaption), caption);
        PostMessageW(w.window, WM_CLOSE, 0, 0);
    }}});
    // The key belongs to the machine and outlasts the process: left in place, its caption would
    // show up in later tests. It goes before the result is checked.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str());
    EXPECT_EQ(result, 0);
}

TEST_F(DetailWindowTest, AnEmergencyWithoutPrintingShowsSearchingAndNeverClosesTheWindow) {
    Printer({kReady});
    const int result = Run(kDialogPopup, Steps{{ModalKind::kDialog, [&](ModalWindow& w) {
        // The emergency is called directly, without the watchdog, while the only status read is
        // still held. The change to the searching status can therefore come from the emergency
        // alone and not from a reply.
        CDetail::EmergencyProc(w.window);
        ASSERT_TRUE(Until(w.window, [] { return StatusNumber() == kStatusBeforeReply; }));
        EXPECT_TRUE(IsWindow(w.window)) << "the table says close; an emergency never does";
        // Only now does the ready reply arrive, and it closes the pop-up as in the earlier pop-up
        // test. That the call ends at all shows that the window still follows the printer after an
        // emergency.
        Advance();
    }}});
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(NoStatusWindowLeft());
}

TEST_F(DetailWindowTest, MonitoringSwitchedOffOpensNoWindow) {
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<wchar_t*>(ConfigPrinter::kPrinter), &printer, &access));
    // The setting counts the other way round: 1 switches monitoring off and 0 switches it on.
    const DWORD off = 1;
    SetPrinterDataW(printer, const_cast<wchar_t*>(L"QTMSetting"), REG_DWORD, reinterpret_cast<BYTE*>(const_cast<DWORD*>(&off)),
                    sizeof off);
    Printer({kReady}, false);
    // No step is given, as no window is expected; the result is 1, where a window that was shown
    // and ended gives 0. The check does not end the test on failure, so the printer's setting is
    // put back below in either case.
    EXPECT_EQ(Run(kDialogDetail, {}), 1);
    const DWORD on = 0;
    SetPrinterDataW(printer, const_cast<wchar_t*>(L"QTMSetting"), REG_DWORD, reinterpret_cast<BYTE*>(const_cast<DWORD*>(&on)),
                    sizeof on);
    ClosePrinter(printer);
    // The start gives up before it talks to the printer: not one channel was opened.
    EXPECT_EQ(Count("VQOpenChannel"), 0);
    EXPECT_TRUE(NoStatusWindowLeft());
}

TEST_F(DetailWindowTest, AResourceLibraryWithoutTheWindowsTemplateShowsNoWindow) {
    Printer({kReady}, false);
    ModalDriver driver;
    // Calls StartView itself because Run has no parameter for another resource library. The slot
    // check at the end matters here: a slot kept by a failed start would make later requests for
    // the printer look for a window that does not exist.
    EXPECT_EQ(StartView(kDialogDetail, nullptr, 0, kCommonResources), 1);
    EXPECT_TRUE(driver.Done()) << driver.Report();
    EXPECT_TRUE(NoStatusWindowLeft());
    EXPECT_TRUE(StatusSlotFree());
}

TEST_F(DetailWindowTest, TheStatusProgramOffersTheTrayIconWhenItsStartUpEntryIsMissing) {
    struct Case {
        const char* name;
        DWORD trayIcon;
        bool registered;
        bool started;
    };
    // The program is started only when the icon is wanted and the entry is missing. The fourth
    // combination, not wanted but registered, is not among the cases.
    const Case cases[] = {{"wanted, not registered", 1, false, true},
                          {"wanted and registered", 1, true, false},
                          {"not wanted", 0, false, false}};
    const wchar_t kRun[] = L"software\\Microsoft\\Windows\\CurrentVersion\\Run";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the start logged by the first case would still be found in the two cases
        // that expect none.
        Log().Clear();
        SetMonitoringValue(L"TrayIconEnable", c.trayIcon);
        {
            RegKeyWrapper run(HKEY_CURRENT_USER, kRun, TRUE, KEY_ALL_ACCESS);
            if (c.registered)
                run.SetString(ConfigPrinter::kPrinter, L"QZSICN01.EXE /FU x");
            else
                RegDeleteValueW(run.GetKey(), ConfigPrinter::kPrinter);
        }
        Printer({kReady});
        const int result = Run(kDialogDetail, Steps{{ModalKind::kDialog, [&](ModalWindow& w) {
            if (c.started) {
                // The step waits for the program's argument file before it closes the window. The
                // cases that expect no start have nothing to wait for; they look at the log after
                // the window has ended.
                EXPECT_TRUE(Until(w.window, [&] { return Logged({"QZSRUN01", "file| /TD"}); }));
            }
            PostMessageW(w.window, WM_CLOSE, 0, 0);
        }}});
        EXPECT_EQ(result, 0);
        if (c.started) {
            EXPECT_TRUE(Logged({"QZSRUN01", "start commandline=", "/FU"}));
            // The number after /P is the length of the name that follows: "QZ Status Config
            // Printer" has 24 characters.
            EXPECT_TRUE(Logged({"QZSRUN01", "file| /P24 \"QZ Status Config Printer\""}));
        } else {
            EXPECT_FALSE(Logged({"QZSRUN01"}));
        }
    }
    // Windows starts what this key lists when the user logs on, so no entry of the test printer
    // may stay behind.
    RegKeyWrapper run(HKEY_CURRENT_USER, kRun, FALSE, KEY_ALL_ACCESS);
    RegDeleteValueW(run.GetKey(), ConfigPrinter::kPrinter);
}

// A second caller of PrStartView for the printer, on a thread of its own.
struct SecondRequest {
    DetailWindowTest* test;
    // Not a result that the test expects, so a thread that never got as far as storing one cannot
    // pass for a success.
    int result = -1;
    // The argument is an object on the stack of the test's step, which therefore waits for the
    // thread to end before it reads the result.
    static unsigned __stdcall Run(void* argument) {
        auto* self = static_cast<SecondRequest*>(argument);
        self->result = self->test->StartView(kDialogDetail);
        return 0;
    }
};

TEST_F(DetailWindowTest, ASecondRequestForThePrinterGoesToTheOpenWindow) {
    Printer({kReady});
    HWND first = nullptr;
    const int result = Run(kDialogPopup, Steps{{ModalKind::kDialog, [&](ModalWindow& w) {
        first = w.window;
        EXPECT_TRUE(Window().AutoMode());
        SecondRequest second{this};
        HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, SecondRequest::Run, &second, 0, nullptr));
        ASSERT_NE(thread, nullptr);
        // The thread is polled with a zero timeout while the window is pumped. A plain blocking
        // wait would keep this thread from dispatching the messages of the very window the second
        // request is handed to.
        EXPECT_TRUE(Until(w.window, [&] { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }));
        CloseHandle(thread);
        EXPECT_EQ(second.result, 0);
        // Waited for on its own, as the change of mode may come after the second call has already
        // returned.
        EXPECT_TRUE(Until(w.window, [] { return !Window().AutoMode(); })) << "the first window became the user's";
        HWND other = nullptr;
        HANDLE map = nullptr;
        // A probe with a made-up window handle: the slot must be refused to it, and the call hands
        // back the window that holds the slot.
        EXPECT_EQ(MultiExecuteCheck(ConfigPrinter::kPrinter, L"FILE:", kSlotStatusWindow, reinterpret_cast<HWND>(1),
                                    &other, &map),
                  kSlotTaken);
        EXPECT_EQ(other, w.window) << "the second window left the first one's slot in place";
        if (map) CloseHandle(map);
        // The same reply closes a window in automatic mode. Here it must not, because the second
        // request has turned the pop-up into the user's window.
        Advance();
        ASSERT_TRUE(Until(w.window, [] { return StatusNumber() == 1; }));
        EXPECT_TRUE(IsWindow(w.window)) << "ready in the user's window: it stays";
        PostMessageW(w.window, WM_CLOSE, 0, 0);
    }}});
    EXPECT_EQ(result, 0);
    EXPECT_NE(first, nullptr);
    EXPECT_TRUE(NoStatusWindowLeft());
    EXPECT_TRUE(StatusSlotFree());
}

// The shell's openings, recorded.
std::vector<std::wstring> g_opened;
HINSTANCE WINAPI RecordOpen(HWND, LPCWSTR, LPCWSTR file, LPCWSTR, LPCWSTR, INT) {
    g_opened.push_back(file ? file : L"");
    // ShellExecute reports success with a value above 32, so 33 makes the caller take the opening
    // as done.
    return reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(33));
}

// The window is the printer's its PrStartView set, whatever the record
// holds by then: it holds that printer's slot in the shared map, and each
// kind of read it makes of the printer's record gives the config printer's
// values, never the other printer's.
TEST_F(DetailWindowTest, TheWindowIsThePrintersItsCallerSetWhateverAnotherThreadSetsMeanwhile) {
    using namespace ConfigPrinter;
    using Other = OtherPrinterMeanwhile;
    // The drivers' keys and the shell as they were, however the test ends.
    struct Restore {
        // SetShellCalls returns the calls that were in force, so an empty set is put in just to
        // get hold of them. The object is declared before the other printer and so is destroyed
        // after it, also when an assertion leaves the test early.
        ShellCalls shell = SetShellCalls(ShellCalls());
        ~Restore() {
            SetShellCalls(shell);
            for (const wchar_t* driver : {kDriver, Other::kDriver})
                for (const wchar_t* suffix : {L" IO_URL", L" TS_URL"}) {
                    const std::wstring key = std::wstring(L"Software\\VEXOR\\") + driver + suffix;
                    RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str());
                    RegDeleteKeyW(HKEY_LOCAL_MACHINE, key.c_str());
                }
        }
    } restore;
    // Starts from the saved calls, not from the empty set, so that only the shell's opening is
    // replaced.
    ShellCalls recording = restore.shell;
    recording.shellExecute = RecordOpen;
    SetShellCalls(recording);
    g_opened.clear();

    // The other printer: its period, its status program, its ordering on
    // and its tips shown; its driver has a support key and no ordering key.
    Other other("VXWVER=9.99\r\nBuyInkMsgDlg=0\r\n",
                {Driver("LocalMonitoringTimer", Quoted(L"7")), Driver("QZ_SRUN", Quoted(ProgramFolderFile(L"QZSRUN01.EXE"))),
                 {"O", "InkTankType", Quoted(L"QZ20")}});
    ASSERT_TRUE(other.Ready());
    {
        RegKeyWrapper key(HKEY_CURRENT_USER, other.Key().c_str(), FALSE, KEY_ALL_ACCESS);
        ASSERT_TRUE(key.IsOpen());
        // The values 5 and 99 occur nowhere among the config printer's. If the window read this
        // key they would show up in the results, and if it wrote here they would be gone.
        key.SetDword(L"DisplayTips", 5);
        key.SetDword(L"Timer", 99);
    }
    // The config printer's: its profile's version and wave library, its
    // ordering on without asking, its tips off, its sounds on (its local
    // monitoring period is the fixture's 1, its status program the install
    // folder's).
    const std::string wave(kWaveLibrary, kWaveLibrary + wcslen(kWaveLibrary));
    Profile("VXWVER=1.25\r\nBuyInkMsgDlg=0\r\n", "WAVRES=" + wave + "\r\n");
    Setup({{"O", "InkTankType", Quoted(L"QZ10")}});
    SetMonitoringValue(L"DisplayTips", 0);
    SetMonitoringValue(L"SoundNotifyEnable", 1);
    SetNotify(11, 1);
    const wchar_t kBuy[] = L"Buy the config printer's ink";
    const wchar_t kShop[] = L"https://shop.example/config";
    {
        RegKeyWrapper ordering(HKEY_LOCAL_MACHINE, (std::wstring(L"Software\\VEXOR\\") + kDriver + L" IO_URL").c_str(),
                               TRUE, KEY_ALL_ACCESS);
        ASSERT_TRUE(ordering.IsOpen());
        ASSERT_TRUE(ordering.SetString(L"Custom_BtnWhereToBuy", kBuy));
        // The first number is what the table below expects as InkOrderLevel_1 in the config
        // printer's monitoring key: 30.
        ASSERT_TRUE(ordering.SetString(L"BorderLine", L"30,20,10,0"));
        ASSERT_TRUE(ordering.SetString(L"INK_OrderURL", kShop));
    }
    const wchar_t kSupport[] = L"https://support.example/config";
    for (const auto& [driver, address] : {std::pair<const wchar_t*, const wchar_t*>{kDriver, kSupport},
                                          {Other::kDriver, L"https://support.example/other"}}) {
        RegKeyWrapper support(HKEY_LOCAL_MACHINE, (std::wstring(L"Software\\VEXOR\\") + driver + L" TS_URL\\E").c_str(),
                              TRUE, KEY_ALL_ACCESS);
        ASSERT_TRUE(support.SetString(L"TSupportURL", address));
    }

    // The read is held and this test never calls Advance, so no reply changes the window while its
    // values are collected.
    Printer({kReady});
    Log().Clear();
    // Armed last, after all settings are written, because it is the next PrStartView that the
    // other thread follows.
    other.Arm();
    HWND window = nullptr, holder = nullptr;
    int claim = -1;
    // What the window showed and held.
    struct {
        // Copies of what the window held, taken while it is open, since the comparison runs after
        // its end. Numbers are kept as text so that one table can compare them all.
        std::wstring caption, localPeriod, tipsShown, buyCaption, orderAvailable, support, queuePrinter,
            queueDriver, profileVersion;
    } seen;
    auto onWindow = [&](ModalWindow& w) {
        window = w.window;
        HANDLE map = nullptr;
        // The probe should find the slot taken. If it gets the slot instead, it gives it back at
        // once, so that the shared map keeps no entry with the made-up handle.
        claim = MultiExecuteCheck(kPrinter, L"FILE:", kSlotStatusWindow, reinterpret_cast<HWND>(1), &holder, &map);
        if (claim == kSlotClaimed) ClearMapPrinter(map, kPrinter, L"FILE:", kSlotStatusWindow);
        if (map) CloseHandle(map);
        CDetail& detail = Window();
        CDialogView& layout = detail.Layout();
        seen.caption = TextOf(w.window);
        seen.localPeriod = std::to_wstring(detail.VqStatus()->GetLocalInterval());
        // Read before the tip button is clicked below, as that click changes the stored value from
        // 0 to 1.
        seen.tipsShown = std::to_wstring(layout.TipView().GetDisplayTips());
        seen.buyCaption = layout.ButtonView().OrderButton().m_strCaption;
        seen.orderAvailable = std::to_wstring(layout.ButtonView().m_bOrderAvailable);
        seen.support = detail.SupportPath();
        Click(w.window, kItemOrderButton);
        Click(w.window, kItemQueueButton);
        // The argument lines read next come from the started program's log, so they can be looked
        // up only once its file has been logged.
        EXPECT_TRUE(Until(w.window, [&] { return Logged({"QZSRUN01", "file| /SPL"}); }));
        seen.queuePrinter = ArgumentLine("QZSRUN01", "/P");
        seen.queueDriver = ArgumentLine("QZSRUN01", "/D");
        Click(w.window, kItemTipButton);
        // Posted, since the version dialog is modal: this step has to return before the driver can
        // hand the dialog to the next one.
        PostMessageW(w.window, WM_SYSCOMMAND, kCmdVersionMenu, 0);
    };
    auto onVersion = [&](ModalWindow& v) {
        seen.profileVersion = ItemText(v.window, kVersionProfile);
        v.Press(IDOK);
        // The status window was left open for the version dialog, so it is closed from here,
        // through the handle the first step stored.
        PostMessageW(window, WM_CLOSE, 0, 0);
    };
    // A pop-up: it plays the sound of its first status.
    const int result = Run(kDialogPopup, Steps{{ModalKind::kDialog, onWindow}, {ModalKind::kDialog, onVersion}});
    // Ends the test when the other printer never got in between, because the table would then
    // match without proving anything.
    ASSERT_TRUE(other.WasSet()) << "the other printer was set meanwhile";
    EXPECT_EQ(claim, kSlotTaken);
    EXPECT_EQ(holder, window) << "the config printer's slot is the window's";
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(NoStatusWindowLeft());
    EXPECT_TRUE(StatusSlotFree());

    // Each kind of read: what the window did, and what the config
    // printer's record gives (the other printer's would give another).
    const std::wstring otherKey = other.Key();
    // The registry values are read here, after the window has ended, and so show what it left
    // behind. DisplayTips, for example, went from 0 to 1 in the config printer's key through the
    // tip button, while the other printer's must still be 5.
    const struct {
        const char* read;
        std::wstring seen, expected;
    } rows[] = {
        {"the caption's printer", seen.caption, Caption(m_resources, kStringStatusCaption) + L" : " + kPrinter},
        {"the monitoring key the window starts from: its period written there", UserValue(m_key, L"Timer"), L"1"},
        {"... and not in the other printer's key", UserValue(otherKey, L"Timer"), L"99"},
        {"the driver key of the monitoring period", seen.localPeriod, L"1"},
        {"the monitoring key the tip view reads", seen.tipsShown, L"0"},
        {"the monitoring key the tip button writes", UserValue(m_key, L"DisplayTips"), L"1"},
        {"... and not the other printer's", UserValue(otherKey, L"DisplayTips"), L"5"},
        {"the driver's ordering key of the buttons: their caption", seen.buyCaption, kBuy},
        {"... and whether ordering is offered", seen.orderAvailable, L"1"},
        {"... and the ordering address the button opens", g_opened.empty() ? L"(none)" : g_opened[0],
         Caption(m_resources, 31085) + kShop},
        {"the driver's support key", seen.support, kSupport},
        {"the ordering set-up: the driver's first threshold into the monitoring key",
         UserValue(m_key, L"InkOrderLevel_1"), L"30"},
        {"... and nothing into the other printer's", UserValue(otherKey, L"InkOrderLevel_1"), L"(none)"},
        {"the version dialog's profile", seen.profileVersion, L"Ver. 1.25"},
        {"the sound module of the printer's profile: the first status's sound",
         m_sounds.empty() ? L"(none)" : m_sounds[0], L"16009"},
        {"the driver key of the print queue's program: the printer it is handed", seen.queuePrinter,
         L"/P24 \"QZ Status Config Printer\""},
        {"... and its driver", seen.queueDriver, L"/D16 \"QZ Status Config\""},
    };
    // A row that differs does not stop the loop, so one run names each kind of read that went to
    // the wrong printer.
    for (const auto& row : rows) EXPECT_EQ(row.seen, row.expected) << row.read;
}

TEST_F(DetailWindowTest, AWindowClosedWhileACommandIsPendingEndsAtOnce) {
    // The script delays the reply to "pj" so long that the command is still waiting when the
    // window is closed.
    Printer({kPaperJam, kReady}, true, "reply hex 70 6A 01 00 01 = \"pj:01:\" delay 100000\n");
    const int result = Run(kDialogDetail, Steps{{ModalKind::kDialog, [&](ModalWindow& w) {
        Advance();
        ASSERT_TRUE(Until(w.window, [] { return StatusNumber() == 6; }));
        Click(w.window, IDOK);
        // Makes sure the worker is already waiting for the reply; a close before that would not
        // test a pending command.
        ASSERT_TRUE(Until(w.window, [&] { return Logged({"VQReceive", "waiting"}); }));
        // The ready status is needed first: during the jam OK sends a command, and the window
        // takes a close only while OK is its close button.
        Advance();
        ASSERT_TRUE(Until(w.window, [] { return StatusNumber() == 1; }));
        PostMessageW(w.window, WM_CLOSE, 0, 0);
    }}});
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(Logged({"VQReceive", "cancelled"})) << "the pending reply is given up, not waited for";
    EXPECT_TRUE(NoStatusWindowLeft());
}

TEST_F(DetailWindowTest, AReplyThatChangesEveryPollIsFollowedWithoutAHang) {
    Printer({kReady, kPaperJam, kReady, kPaperJam, kReady, kPaperJam, kReady});
    const int result = Run(kDialogDetail, Steps{{ModalKind::kDialog, [&](ModalWindow& w) {
        // Even reads give status 1 and odd ones 6: read 3 takes the fourth reply, a paper jam. As
        // neighbouring replies always differ, each wait can be met only by the new status and not
        // by the one before. The last read, 6, is ready again, which lets the close through.
        for (int read = 0; read < 7; ++read) {
            SCOPED_TRACE(read);
            const int expected = read % 2 ? 6 : 1;
            Advance();
            ASSERT_TRUE(Until(w.window, [&] { return StatusNumber() == expected; }));
            EXPECT_EQ(ItemText(w.window, IDOK),
                      Caption(m_resources, read % 2 ? kButtonDischargePaper : kButtonNone));
        }
        PostMessageW(w.window, WM_CLOSE, 0, 0);
    }}});
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(NoStatusWindowLeft());
}

}  // namespace


namespace {

// The support button hands the shell only what the one check lets
// through: the support address of the driver's settings as a web address;
// a name the shell would look for is the failure of an address.

TEST_F(DetailWindowTest, TheSupportButtonOpensOnlyAWebAddress) {
    // The support address and the shell as they were, however the test ends.
    struct Restore {
        std::wstring key = std::wstring(L"software\\VEXOR\\") + ConfigPrinter::kDriver + L" TS_URL";
        // As in the test above, the empty set is installed only to receive the calls in force,
        // which the destructor puts back.
        ShellCalls shell = SetShellCalls(ShellCalls());
        ~Restore() {
            SetShellCalls(shell);
            RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str());
            RegDeleteKeyW(HKEY_LOCAL_MACHINE, key.c_str());
        }
    } restore;
    const std::wstring& key = restore.key;
    ShellCalls recording = restore.shell;
    recording.shellExecute = RecordOpen;
    SetShellCalls(recording);
    const struct {
        const wchar_t* address;
        bool opened;
    } cases[] = {{L"https://support.example/qz", true}, {L"notepad.exe", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.address, c.address + wcslen(c.address)));
        {
            RegKeyWrapper sub(HKEY_LOCAL_MACHINE, (key + L"\\E").c_str(), TRUE);
            ASSERT_TRUE(sub.SetString(L"TSupportURL", c.address));
        }
        Printer({kReady});
        // The list is shared by the tests and both cases, so an opening recorded earlier must not
        // count here.
        g_opened.clear();
        std::wstring box;
        Steps steps{{ModalKind::kDialog, [&](ModalWindow& w) {
            Advance();
            ASSERT_TRUE(Until(w.window, [] { return StatusNumber() == 1; }));
            Click(w.window, kItemSupport);
            PostMessageW(w.window, WM_CLOSE, 0, 0);
        }}};
        // Only the refused address brings up a message box, so only that case gets a second step.
        // Its text is copied because the box is gone by the time it is checked.
        if (!c.opened)
            steps.push_back({ModalKind::kMessageBox, [&](ModalWindow& b) {
                                 box = b.text;
                                 b.Press(IDOK);
                             }});
        const int result = Run(kDialogDetail, steps);
        EXPECT_EQ(result, 0);
        // The whole list is compared: a web address must be opened exactly once and unchanged, and
        // the program name must not reach the shell at all.
        EXPECT_EQ(g_opened, c.opened ? std::vector<std::wstring>{c.address} : std::vector<std::wstring>{});
        if (!c.opened) {
            // Only the last two characters of the message count. The length is tested first
            // because for a text shorter than two characters the subtraction would wrap round and
            // substr would throw; an empty text simply fails the comparison.
            EXPECT_EQ(box.size() > 2 ? box.substr(box.size() - 2) : box, L" 4");
        }
    }
}

}  // namespace
