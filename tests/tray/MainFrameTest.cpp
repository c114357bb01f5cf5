// The launcher's main window over the test printer, driven by the
// messages the notification area, the menu and the timers send: start-up
// and its results, the icon, the context menu with the extension items of
// the setup data, their drawing, what each item starts, the timers and
// the printer's slot in the shared printer map.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "TraySupport.h"
#include "statuscore/PrinterSlotMap.h"
#include "tests/common/launcher/LauncherSupport.h"
#include "tests/common/modal/ModalDriver.h"
#include "tests/common/notify/NotificationArea.h"
#include "tray/MainFrame.h"

namespace {

using TrayPrinter::Driver;
using TrayPrinter::InDriverFolder;
using TrayPrinter::Menu;

// Its presence alone switches ordering on: the extension item test creates it empty, with no value
// in it. It lies under HKEY_LOCAL_MACHINE, so creating it needs the rights to write there.
// TearDown deletes it, so that a test stopped halfway leaves no ordering behind for the next one.
constexpr wchar_t kOrderKey[] = L"Software\\VEXOR\\QZ Test Tray IO_URL";

#if defined(_WIN64)
const std::string kMenuUtility = "QZUTIL64.DLL";
#else
const std::string kMenuUtility = "QZUTIL32.DLL";
#endif

// A command id, or 0 for a separator.
std::vector<UINT> MenuLayout(HMENU menu) {
    // The items are asked for by position, since separators have no id of their own to find them
    // by. A printer item, the preferences and a separator come out as {900, 901, 0}. For a handle
    // that is no menu the count is -1, the loop does not run and the result is empty.
    std::vector<UINT> ids;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        MENUITEMINFOW item = {sizeof item, MIIM_FTYPE | MIIM_ID};
        GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &item);
        ids.push_back(item.fType & MFT_SEPARATOR ? 0 : item.wID);
    }
    return ids;
}

// Looks an item up by its command id, not by position as MenuLayout does. An id that is not in the
// menu fails the test but still returns, with type, state and data left at zero, so the checks
// that follow then fail as well.
MENUITEMINFOW ItemInfo(HMENU menu, UINT id) {
    MENUITEMINFOW item = {sizeof item, MIIM_FTYPE | MIIM_STATE | MIIM_DATA | MIIM_ID};
    EXPECT_TRUE(GetMenuItemInfoW(menu, id, FALSE, &item)) << id;
    return item;
}

// Gives at most 259 characters, as the last place of the buffer is for the terminator. An id that
// is not in the menu gives an empty text.
std::wstring ItemText(HMENU menu, UINT id) {
    wchar_t text[260] = {};
    GetMenuStringW(menu, id, text, 260, MF_BYCOMMAND);
    return text;
}

// Only for failure messages. A handle that names no window leaves class and title empty, so it can
// be passed the null handle of a claim that failed for another reason. The process id tells a
// window of this test run from one that another process left in the slot.
std::string Describe(HWND window) {
    wchar_t name[64] = {}, title[64] = {};
    GetClassNameW(window, name, 64);
    GetWindowTextW(window, title, 64);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return Narrow(name) + " \"" + Narrow(title) + "\" of process " + std::to_string(process) + " (this one " +
           std::to_string(GetCurrentProcessId()) + ")";
}

// A window of another launcher (its class and title, in a process of the
// same program), or of some other program: it notes the messages it gets.
class OtherLauncher {
public:
    // The window is created with its class's own procedure and only then given Procedure, so the
    // messages of its creation do not reach this object. The pointer to the object goes into the
    // user data before the procedure is exchanged, because Procedure finds the object there.
    explicit OtherLauncher(bool launcher = true) {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        const wchar_t* className = launcher ? kLauncherClassName : L"QzTrayTestOther";
        WNDCLASSW windowClass = {};
        // The launcher's class as the launcher registers it, for the
        // launchers of the tests that follow.
        windowClass.lpfnWndProc = launcher ? CMainFrame::TrayWndProc : DefWindowProcW;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = className;
        // Registering a name a second time in one process fails, and the class outlives this
        // object. So it is registered only when the lookup does not find it, whether an earlier
        // object or the launcher's own code brought it in.
        if (!GetClassInfoW(instance, className, &windowClass)) RegisterClassW(&windowClass);
        m_window = CreateWindowExW(0, className, launcher ? kLauncherWindowTitle : L"", WS_POPUP, 0, 0, 1, 1, nullptr,
                                   nullptr, instance, nullptr);
        SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        m_procedure = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Procedure)));
    }
    // Runs on the thread that created the window, as DestroyWindow demands. The messages of the
    // destruction still pass through Procedure, which may use the object, since its members are
    // alive until this body has ended.
    ~OtherLauncher() { DestroyWindow(m_window); }
    HWND window() const { return m_window; }
    // WM_CLOSE and WM_TRAYICONCHANGE in the order they came; other messages are not noted. Posted
    // ones appear here only once the test pumps its message queue.
    std::vector<UINT> messages;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<OtherLauncher*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        // The two messages are swallowed after being noted. The default handling of WM_CLOSE would
        // destroy the window, and the slot would then name a launcher that is gone, while the
        // tests go on to check that this one still holds it.
        if (self && (message == WM_CLOSE || message == WM_TRAYICONCHANGE)) {
            self->messages.push_back(message);
            return 0;
        }
        return self ? CallWindowProcW(self->m_procedure, window, message, wParam, lParam)
                    : DefWindowProcW(window, message, wParam, lParam);
    }
    HWND m_window = nullptr;
    // The procedure the window had before the exchange; messages that are not noted are passed on
    // to it.
    WNDPROC m_procedure = nullptr;
};

// The printer's launcher slot, claimed for a window of the test's while
// it lives; the map stays open with it.
class ClaimedSlot {
public:
    // The slot has to be free when this runs: any result but kSlotClaimed fails the test, and the
    // message then describes the window that was reported as the holder. The window passed in must
    // outlive this object, so it is declared first and destroyed last.
    explicit ClaimedSlot(HWND window) {
        HWND other = nullptr;
        EXPECT_EQ(MultiExecuteCheck(kTrayPrinter.c_str(), L"", kSlotLauncher, window, &other, &m_map), kSlotClaimed)
            << Describe(other);
    }
    ~ClaimedSlot() {
        // The slot is cleared before the handle is closed, since the clearing works through the
        // map.
        ClearMapPrinter(m_map, kTrayPrinter.c_str(), L"", kSlotLauncher);
        if (m_map) CloseHandle(m_map);
    }

private:
    HANDLE m_map = nullptr;
};

// Who holds the printer's launcher slot now: null when nobody does.
HWND SlotHolder() {
    // There is no plain read here: the question is put by trying to claim the slot for a window of
    // the probe. A free slot is therefore held for a moment and given back, and a taken one
    // answers with its holder's window. A result that is neither also gives null.
    HWND other = nullptr;
    HANDLE map = nullptr;
    OtherLauncher probe;
    const int result = MultiExecuteCheck(kTrayPrinter.c_str(), L"", kSlotLauncher, probe.window(), &other, &map);
    // Cleared only when the claim was the probe's own. ClearMapPrinter is told the printer and the
    // slot but no window, so calling it after kSlotTaken would ask for the real holder's entry to
    // be removed.
    if (result == kSlotClaimed) ClearMapPrinter(map, kTrayPrinter.c_str(), L"", kSlotLauncher);
    if (map) CloseHandle(map);
    return result == kSlotTaken ? other : nullptr;
}

// SetUp installs the printer with the default setup; a test that needs other setup data calls
// Prepare again before it starts a frame. Removing the monitoring key there makes each start begin
// without the settings of an earlier test or case.
class TrayFrame : public ::testing::Test {
protected:
    void SetUp() override { Prepare(TrayPrinter::Setup()); }
    void TearDown() override {
        // What a test may have changed is put back here rather than at the end of the test,
        // because a failed ASSERT leaves the test body early. Start-up entries are not among it: a
        // test that sets one removes it itself.
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, kOrderKey);
        TrayPrinter::SetMonitoring(kTrayPrinter, true);
        TrayPrinter::RemoveMonitorKey(kTrayPrinter);
    }
    void Prepare(const TrayPrinter::Setup& setup) {
        // This ASSERT leaves Prepare only. In SetUp a fatal failure keeps the test body from
        // running, but a body that calls Prepare itself goes on after it.
        ASSERT_TRUE(TrayPrinter::Install(setup));
        TrayPrinter::SetMonitoring(kTrayPrinter, true);
        TrayPrinter::RemoveMonitorKey(kTrayPrinter);
    }
};

TEST_F(TrayFrame, ShowsItsIconWithTheTipAndChangesItOnRequest) {
    NotificationArea area;
    ASSERT_TRUE(area.Ready());
    {
        // The frame has a block of its own so that it ends, and takes its icon away, before the
        // NIM_DELETE count and the empty area are checked below.
        TestFrame frame;
        ASSERT_EQ(frame.Start(), 1);
        ASSERT_EQ(area.Count(NIM_ADD), 1u);
        const IconCall added = area.Calls().front();
        EXPECT_EQ(added.window, frame.window());
        EXPECT_EQ(added.id, 0u);
        EXPECT_EQ(added.flags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
        EXPECT_EQ(added.callbackMessage, WM_TRAYNOTIFY);
        EXPECT_EQ(added.tip, kTrayPrinter);
        EXPECT_TRUE(added.hasIcon);
        EXPECT_EQ(added.iconWidth, 16u);
        // The new monitoring key took the profile's choice.
        EXPECT_EQ(frame->IconChoice(), 1);
        EXPECT_EQ(TrayPrinter::MonitorValue(kTrayPrinter, L"TrayIconSelected", 99), 1u);

        // Another launcher asks it to read the choice again.
        TrayPrinter::SetMonitorValue(kTrayPrinter, L"TrayIconSelected", 2);
        // Posted, so it is handled only while PumpUntil runs the queue. The choice is read after
        // the NIM_MODIFY was seen, when the frame has dealt with the message. Each request adds
        // one to that count, so the next one waits for 2.
        PostMessageW(frame.window(), WM_TRAYICONCHANGE, 0, 0);
        ASSERT_TRUE(PumpUntil([&] { return area.Count(NIM_MODIFY) == 1; }));
        EXPECT_EQ(frame->IconChoice(), 2);
        // A choice outside the three icons shows the first.
        TrayPrinter::SetMonitorValue(kTrayPrinter, L"TrayIconSelected", 7);
        PostMessageW(frame.window(), WM_TRAYICONCHANGE, 0, 0);
        ASSERT_TRUE(PumpUntil([&] { return area.Count(NIM_MODIFY) == 2; }));
        EXPECT_EQ(area.Icons().size(), 1u);
    }
    EXPECT_EQ(area.Count(NIM_DELETE), 1u);
    EXPECT_TRUE(area.Icons().empty());
}

TEST_F(TrayFrame, ContextMenuNamesThePrinterAboveThePreferences) {
    // Captures are declared before the frame: they are then in place when Start adds the icon, and
    // they still stand when the frame ends, because locals are destroyed in reverse order.
    ShellLogCapture shell;
    TestFrame frame;
    ASSERT_EQ(frame.Start(), 1);
    const HMENU menu = frame->ContextMenu();
    ASSERT_NE(menu, nullptr);
    // The separator after the preferences is there even without extension items. The expected
    // lists of the extension item test begin with a 0 for this reason.
    EXPECT_EQ(MenuLayout(menu), (std::vector<UINT>{900, 901, 0}));
    EXPECT_EQ(ItemText(menu, 900), kTrayPrinter);
    EXPECT_EQ(ItemText(menu, 901), L"Monitoring Preferences...");
    const MENUITEMINFOW status = ItemInfo(menu, 900);
    EXPECT_TRUE(status.fState & MFS_DEFAULT);
    EXPECT_EQ(status.fType & (MFT_RIGHTORDER | MFT_RIGHTJUSTIFY), 0u);
    EXPECT_FALSE(frame->IsRightToLeft());
    EXPECT_EQ(shell.Count({"shell icon add", "tip=\"QZ Test Tray\"", "callback=1124"}), 1u);
}

TEST_F(TrayFrame, StartUpResults) {
    const struct {
        const char* name;
        TrayPrinter::Setup setup;
        bool monitoringOff;
        bool remove;
        int expected;
        const char* logged;
    } cases[] = {
        {"monitoring switched off for the printer", {}, true, false, -1, "Qtm is invalid."},
        {"the launcher disabled for the printer", {.trayIconEnable = false}, false, false, -1, nullptr},
        {"a remove request with no launcher running", {}, false, true, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare(c.setup);
        // Set after Prepare, which switches monitoring on. The other way round, the first case
        // would start with monitoring on and the launcher would run.
        TrayPrinter::SetMonitoring(kTrayPrinter, !c.monitoringOff);
        TrayLogCapture log;
        ShellLogCapture shell;
        {
            TestFrame frame(kTrayPrinter, c.remove);
            EXPECT_EQ(frame.Start(), c.expected);
            if (c.logged) {
                EXPECT_TRUE(log.Has(c.logged));
            }
            EXPECT_EQ(shell.Count({"shell icon add"}), 0u);
        }
        // Asked only after the frame's block has ended. It holds for each of the results: a start
        // that ends early must not leave its claim behind, or the next launcher of the printer
        // would find the slot taken.
        EXPECT_EQ(SlotHolder(), nullptr) << "the slot is free again";
    }
}

// A printer out of reach at start-up's first read of its settings, played
// through the printer open's fault: each ask of the printer's presence sets
// the open's error before it asks and after it has its answer.
struct PresenceAsk {
    // The open error in force while the printer's presence is asked; 0 lets the open go through.
    DWORD during;
    // The open error left in force for what the launcher opens next, such as its second read of
    // the settings. With {0, kAway} the printer is found and the read that follows fails.
    DWORD after;
};
// Held in a global because the presence check is replaced by a plain function, which has no other
// way to reach its data. The fault is borrowed and must live as long as the check may be called.
struct PresencePlay {
    const PrinterOpenFault* fault = nullptr;
    std::vector<PresenceAsk> asks;
    // Goes on counting when the listed asks are used up, so a launcher that asks too often shows
    // in the number.
    size_t asked = 0;
};
PresencePlay g_presencePlay;

PrinterPresence PlayedPresence(const wchar_t* name, DWORD* openError) {
    PresencePlay& play = g_presencePlay;
    // When the asks run out the last one is repeated. The list must hold at least one, since
    // back() of an empty vector is undefined; the global starts out empty, so a test fills it
    // before it puts this function in place.
    const PresenceAsk ask = play.asked < play.asks.size() ? play.asks[play.asked] : play.asks.back();
    ++play.asked;
    // The real check still runs; only the error of its open is played. In the second case the
    // first ask sets 0 and finds the printer, then sets kAway so that the next read fails. The
    // second ask runs under kAway, does not find the printer within reach, and the start ends with
    // 0 after two asks.
    play.fault->Set(ask.during);
    const PrinterPresence presence = CheckPrinterPresence(name, openError);
    play.fault->Set(ask.after);
    return presence;
}

// The first read fails, the printer is found: the second read decides. One
// that works shows the icon; one that fails because the printer went out of
// reach again ends quietly, as a first read that finds the printer out of
// reach does; neither answers -1, which has the start-up entry, the
// argument file and the launcher's setting taken away.
TEST_F(TrayFrame, APrinterOutOfReachAtTheFirstReadIsAskedAgain) {
    constexpr DWORD kAway = RPC_S_SERVER_UNAVAILABLE;
    const struct {
        const char* name;
        std::vector<PresenceAsk> asks;
        int expected;
        size_t asked;
    } cases[] = {
        {"found, and the second read works", {{0, 0}}, 1, 1},
        {"found, then out of reach again", {{0, kAway}, {kAway, kAway}}, 0, 2},
    };
    PrinterOpenFault fault;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TrayPrinter::RemoveMonitorKey(kTrayPrinter);
        TrayLogCapture log;
        ShellLogCapture shell;
        {
            TestFrame frame;
            g_presencePlay = PresencePlay{&fault, c.asks, 0};
            const PresenceCheck replaced = SetPresenceCheck(PlayedPresence);
            // Makes the first read of the settings fail in both cases. From here on the asks
            // themselves move the error: in the first case {0, 0} clears it, so the second read
            // works and one ask is enough for a result of 1.
            ASSERT_TRUE(fault.Set(kAway));
            const int result = frame.Start();
            // Put back right after the start and before its result is checked, so that a failed
            // check does not leave the played function, with its pointer to this test's fault, in
            // place for later tests.
            SetPresenceCheck(replaced);
            ASSERT_TRUE(fault.Set(0));
            EXPECT_EQ(result, c.expected);
            EXPECT_EQ(g_presencePlay.asked, c.asked);
            EXPECT_EQ(shell.Count({"shell icon add"}), c.expected == 1 ? 1u : 0u);
            if (c.expected == 0) {
                EXPECT_TRUE(log.Has("OpenPrinter error : " + std::to_string(kAway)));
            }
        }
        EXPECT_EQ(SlotHolder(), nullptr) << "the slot is free again";
    }
}

TEST_F(TrayFrame, AMissingResourceLibraryIsShownAndEndsTheLauncher) {
    TrayPrinter::Setup setup;
    setup.resourceLibrary = "QZNOSUCH.DLL";
    Prepare(setup);
    TestFrame frame;
    ModalDriver driver;
    // Expected before Start is called: the box is modal and opens inside Start, which does not
    // return until the box is closed. The handler therefore runs during the call and has to press
    // the button itself.
    driver.Expect(ModalKind::kMessageBox, [](ModalWindow& box) {
        EXPECT_EQ(box.caption, L"VEXOR Device Watch");
        EXPECT_EQ(box.text, L"Could not find specified file.");
        box.Press(IDOK);
    });
    EXPECT_EQ(frame.Start(), -1);
    EXPECT_TRUE(driver.Done()) << driver.Report();
}

TEST_F(TrayFrame, OneLauncherPerPrinter) {
    ShellLogCapture shell;
    // A live launcher holds the slot: it is told to read its icon choice
    // again, or to close when this one comes to remove.
    for (const BOOL remove : {FALSE, TRUE}) {
        OtherLauncher other;
        // Declared after the window it claims for and before the frame, so that the frame ends
        // first, then the claim is cleared, and the window goes last.
        ClaimedSlot slot(other.window());
        TestFrame frame(kTrayPrinter, remove);
        EXPECT_EQ(frame.Start(), 0);
        ASSERT_TRUE(PumpUntil([&] { return !other.messages.empty(); }));
        // Compared as a whole list, so a message of the wrong kind, or one too many, fails as
        // well.
        EXPECT_EQ(other.messages, std::vector<UINT>{remove ? static_cast<UINT>(WM_CLOSE) : WM_TRAYICONCHANGE});
        // The launcher that was turned away must not clear the slot of the one that holds it,
        // neither after a plain start nor after a remove request.
        EXPECT_EQ(SlotHolder(), other.window());
    }
    EXPECT_EQ(shell.Count({"shell icon add"}), 0u);

    // A slot whose launcher is gone, or only claimed, is taken over; so is
    // one whose handle now names another program's window (after a crash),
    // which is told nothing.
    OtherLauncher foreign(false);
    for (const HWND stale : {reinterpret_cast<HWND>(-1), reinterpret_cast<HWND>(0x7FFF0), foreign.window()}) {
        HWND ignored = nullptr;
        HANDLE map = nullptr;
        // The stale handle is put into the slot by an ordinary claim. The map handle it gives is
        // kept to the end of the round: a named mapping disappears with its last handle, and the
        // stale entry would be gone before the frame could meet it.
        ASSERT_EQ(MultiExecuteCheck(kTrayPrinter.c_str(), L"", kSlotLauncher, stale, &ignored, &map), kSlotClaimed);
        {
            TestFrame frame;
            EXPECT_EQ(frame.Start(), 1);
            EXPECT_EQ(SlotHolder(), frame.window());
        }
        // Asked while the map is still held open, so that a null answer means an entry that was
        // cleared and not a map that vanished with the frame.
        EXPECT_EQ(SlotHolder(), nullptr) << "released when the launcher ends";
        CloseHandle(map);
    }
    // A message posted to the foreign window would still wait in the queue; it is delivered first,
    // so that an empty list really means none was sent.
    PumpPending();
    EXPECT_TRUE(foreign.messages.empty());
}

TEST_F(TrayFrame, WithoutTheNotificationAreaTheLauncherEnds) {
    NotificationArea area;
    ASSERT_TRUE(area.Ready());
    // Refuses the icon while the notification area itself is there. The start then gives 0 and not
    // -1, the result that would cost the printer its start-up entry.
    area.SetAnswer(FALSE);
    TestFrame frame;
    EXPECT_EQ(frame.Start(), 0);
}

TEST_F(TrayFrame, ExtensionItemsFromTheSetupData) {
    const TrayPrinter::Value nozzle = Menu("920", InDriverFolder(kMenuUtility + " /U1"));
    const TrayPrinter::Value cleaning = Menu("921", InDriverFolder(kMenuUtility + " /U2"));
    const TrayPrinter::Value update = Menu("925", "\"%sQZDUPD01.EXE /MODEL\"");
    const TrayPrinter::Value order = Menu("922", InDriverFolder("QZORDR01.EXE /menu"));
    const TrayPrinter::Value depExe = Driver("DepExe", InDriverFolder("qzordr01.exe"));
    // In the separator lists a position counts extension items and puts a separator before that
    // item: "2" gives 920, 0, 925. With "3,1" the 3 is met at the third item, and the 1 comes too
    // late, as the first item is past. With "1,1,2" the second 1 waits for a first item that does
    // not come again, so the 2 is not reached.
    const struct {
        const char* name;
        std::vector<TrayPrinter::Value> values;
        // Whether the ordering key exists when the frame starts. It matters to item 922, whose
        // program is the one DepExe names, there written in another case.
        bool ordering;
        // The first 0 is the separator that follows the preferences. A list of {0} means no
        // extension item at all: the overlong separator value also costs the well-formed item 920
        // its place.
        std::vector<UINT> expected;  // after the printer and the preferences
    } cases[] = {
        {"a separator before the second item", {nozzle, update, Menu("Separators", "\"2\"")}, false, {0, 920, 0, 925}},
        {"no separators", {nozzle, update}, false, {0, 920, 925}},
        {"positions are taken in their order", {nozzle, cleaning, update, Menu("Separators", "\"3,1\"")}, false,
         {0, 920, 921, 0, 925}},
        {"a repeated position holds the later ones back", {nozzle, cleaning, Menu("Separators", "\"1,1,2\"")}, false,
         {0, 0, 920, 921}},
        {"a position out of range stays 0", {nozzle, cleaning, Menu("Separators", "\"99999999999,1\"")}, false,
         {0, 920, 921}},
        {"separators longer than a value may be", {nozzle, Menu("Separators", "\"" + std::string(260, '1') + "\"")},
         false, {0}},
        {"the ink-order item needs ordering", {nozzle, order, depExe}, false, {0, 920}},
        {"the ink-order item with ordering", {nozzle, order, depExe}, true, {0, 920, 922}},
        {"a value without a text", {nozzle, Menu("940", "\"C:\\x.exe\"")}, false, {0, 920}},
        {"commands outside the range", {Menu("919", "\"C:\\x.exe\""), Menu("999", "\"C:\\x.exe\"")}, false, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TrayPrinter::Setup setup;
        setup.values = c.values;
        Prepare(setup);
        if (c.ordering) {
            HKEY key = nullptr;
            ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kOrderKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                      nullptr),
                      ERROR_SUCCESS);
            RegCloseKey(key);
        } else {
            // The cases share one test, so TearDown does not run between them. Without this the
            // key made for the ordering case would still be there for those after it.
            RegDeleteKeyW(HKEY_LOCAL_MACHINE, kOrderKey);
        }
        ShellLogCapture shell;
        TestFrame frame;
        ASSERT_EQ(frame.Start(), 1);
        std::vector<UINT> expected = {900, 901};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        const HMENU menu = frame->ContextMenu();
        EXPECT_EQ(MenuLayout(menu), expected);
        for (UINT id : c.expected) {
            if (id == 0) continue;
            const MENUITEMINFOW item = ItemInfo(menu, id);
            EXPECT_TRUE(item.fType & MFT_OWNERDRAW) << id;
            ASSERT_NE(frame->Item(id), nullptr) << id;
            // The item data is the address of the frame's own text, not of a copy, so the menu
            // item must not be used once the frame's item is gone.
            EXPECT_EQ(item.dwItemData, reinterpret_cast<ULONG_PTR>(frame->Item(id)->text)) << id;
            EXPECT_EQ(frame->Item(id)->bitmap.get() != nullptr, id != 922) << "the ink-order item has no picture";
        }
        EXPECT_EQ(frame->Item(940), nullptr);
    }
}

// Pixels of one item drawn into a bitmap of the test's.
class ItemCanvas {
public:
    static constexpr int kWidth = 300, kHeight = 24;
    ItemCanvas() {
        BITMAPINFO info = {};
        // The negative height makes the bitmap top-down, so that row 0 comes first in memory. With
        // 32 bits a pixel the rows need no padding either, and the pixel at x, y is simply
        // m_bits[y * kWidth + x].
        info.bmiHeader = {sizeof info.bmiHeader, kWidth, -kHeight, 1, 32, BI_RGB};
        m_dc = CreateCompatibleDC(nullptr);
        m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits), nullptr, 0);
        m_old = SelectObject(m_dc, m_bitmap);
    }
    ~ItemCanvas() {
        // The old bitmap goes back into the device context first, since a bitmap must not be
        // deleted while it is selected into one.
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    void Draw(CMainFrame& frame, UINT id, bool selected) {
        // A colour that shows which pixels were left alone: an item that is not drawn reads back
        // as RGB(0x12, 0x34, 0x56). The refill also keeps one drawing from passing for the next.
        for (int i = 0; i < kWidth * kHeight; ++i) m_bits[i] = 0x123456;
        DRAWITEMSTRUCT draw = {};
        draw.CtlType = ODT_MENU;
        draw.itemID = id;
        draw.itemAction = ODA_DRAWENTIRE;
        draw.itemState = selected ? ODS_SELECTED : 0;
        draw.hDC = m_dc;
        draw.rcItem = {0, 0, kWidth, kHeight};
        frame.OnDrawItem(&draw);
        // GDI may hold drawing calls back in a batch. The test reads the bitmap's memory directly,
        // so the batch has to be carried out before that.
        GdiFlush();
    }
    COLORREF At(int x, int y) const {
        // The bitmap stores a pixel as 0xRRGGBB while a COLORREF is 0xBBGGRR, so red and blue
        // change places here. For 0x123456, GetBValue takes 0x12, which is the red part, and
        // GetRValue takes 0x56, the blue one.
        const DWORD pixel = m_bits[y * kWidth + x];
        return RGB(GetBValue(pixel), GetGValue(pixel), GetRValue(pixel));
    }

private:
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    // Memory that belongs to m_bitmap and goes with it; it is not freed separately.
    DWORD* m_bits = nullptr;
};

TEST_F(TrayFrame, ItemsAreMeasuredAndDrawnWithTheirPictures) {
    TrayPrinter::Setup setup;
    // No DepExe is given, so item 922 is expected here without the ordering key: its drawing below
    // must fill the background, which happens only for an extension item.
    setup.values = {Menu("920", InDriverFolder(kMenuUtility + " /U1")),
                    Menu("922", "\"C:\\QZ\\QZORDR01.EXE\""),
                    Menu("925", "\"%sQZDUPD01.EXE /MODEL\""),
                    Driver("DriverUpdateName", InDriverFolder("QZDUPD01.EXE"))};
    Prepare(setup);
    TrayLogCapture log;
    ShellLogCapture shell;
    TestFrame frame;
    ASSERT_EQ(frame.Start(), 1);

    MEASUREITEMSTRUCT measure = {ODT_MENU, 0, 920};
    frame->OnMeasureItem(&measure);
    // The expected width is taken with the font a new display context starts with, so the frame
    // has to measure with that font too. The 12 is the length of "Nozzle Check", and the room for
    // a check mark is added to the text's width.
    HDC screen = CreateICW(L"DISPLAY", nullptr, nullptr, nullptr);
    SIZE text = {};
    GetTextExtentPoint32W(screen, L"Nozzle Check", 12, &text);
    DeleteDC(screen);
    EXPECT_EQ(measure.itemWidth, static_cast<UINT>(text.cx + GetSystemMetrics(SM_CXMENUCHECK)));
    EXPECT_EQ(measure.itemHeight, static_cast<UINT>(GetSystemMetrics(SM_CYMENU)));
    // Width and height start at 7 so that a value the frame wrote would show.
    MEASUREITEMSTRUCT other = {ODT_MENU, 0, 900, 7, 7};
    frame->OnMeasureItem(&other);
    EXPECT_EQ(other.itemWidth, 7u) << "not an extension item";

    // The nozzle picture has dark columns at odd x from 1 (x % 4 == 1): 4
    // pixels from the left edge, centred in the item's height.
    ItemCanvas canvas;
    // (24 - 16) / 2 gives 4, so the probed row top + 6 is row 10 of the canvas.
    const int top = (ItemCanvas::kHeight - 16) / 2;
    const struct {
        UINT id;
        bool selected;
        bool picture;
    } cases[] = {{920, false, true}, {920, true, true}, {922, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        canvas.Draw(*frame.operator->(), c.id, c.selected);
        EXPECT_EQ(canvas.At(ItemCanvas::kWidth - 1, 0), GetSysColor(c.selected ? COLOR_HIGHLIGHT : COLOR_MENU));
        if (c.picture) {
            // Column 5 of the picture is dark, as 5 % 4 is 1, and column 6 is light, as 6 % 4 is
            // 2. Checking the two neighbours pins the picture to its exact place: moved by one
            // pixel, one of them would fail.
            EXPECT_EQ(canvas.At(4 + 5, top + 6), RGB(0, 0, 0));
            EXPECT_EQ(canvas.At(4 + 6, top + 6), RGB(255, 255, 255));
        } else {
            EXPECT_EQ(canvas.At(4 + 5, top + 6), GetSysColor(COLOR_MENU));
        }
    }
    // Asked before item 925 is drawn: the drawings so far, of other items, must not have logged
    // it. Item 925 names the same program as DriverUpdateName.
    EXPECT_FALSE(log.Has("DriverUpdateMenuDrawn"));
    canvas.Draw(*frame.operator->(), 925, false);
    EXPECT_TRUE(log.Has("DriverUpdateMenuDrawn"));
    EXPECT_TRUE(log.Has("Vx_SHGetStockSmallIconInfo"));
    canvas.Draw(*frame.operator->(), 901, false);
    EXPECT_EQ(canvas.At(0, 0), RGB(0x12, 0x34, 0x56)) << "only extension items are drawn here";
}

TEST_F(TrayFrame, RightToLeftMenusAreMirrored) {
#if defined(_WIN64)
    const wchar_t* library = L"qztray_rtl64.dll";
#else
    const wchar_t* library = L"qztray_rtl32.dll";
#endif
    const std::wstring placed = TrayPrinter::DriverFolder() + library;
    CopyFileW((ProgramFolder() + library).c_str(), placed.c_str(), FALSE);
    TrayPrinter::Setup setup;
    setup.resourceLibrary = Narrow(library);
    setup.values = {Menu("920", InDriverFolder(kMenuUtility + " /U1"))};
    Prepare(setup);
    ShellLogCapture shell;
    TestFrame frame;
    ASSERT_EQ(frame.Start(), 1);
    EXPECT_TRUE(frame->IsRightToLeft());
    const HMENU menu = frame->ContextMenu();
    for (UINT id : {900u, 901u}) {
        const MENUITEMINFOW item = ItemInfo(menu, id);
        EXPECT_EQ(item.fType & (MFT_RIGHTORDER | MFT_RIGHTJUSTIFY), static_cast<UINT>(MFT_RIGHTORDER | MFT_RIGHTJUSTIFY))
            << id;
    }
    EXPECT_TRUE(ItemInfo(menu, 900).fState & MFS_DEFAULT);
    EXPECT_EQ(ItemText(menu, 900), kTrayPrinter);

    // The picture sits 4 pixels from the right edge.
    ItemCanvas canvas;
    canvas.Draw(*frame.operator->(), 920, false);
    // 300 - 4 - 16 puts the picture at x = 280, so the dark column 5 is looked for at 285. The
    // last check looks where the column would be in a left-to-right menu and must find plain
    // background.
    const int left = ItemCanvas::kWidth - 4 - 16, top = (ItemCanvas::kHeight - 16) / 2;
    EXPECT_EQ(canvas.At(left + 5, top + 6), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(4 + 5, top + 6), GetSysColor(COLOR_MENU));
}

// The menu opened as the icon's callback message opens it, an item
// chosen by its position among those that can be chosen.
void ChooseFromMenu(TestFrame& frame, int position, std::vector<std::wstring>* items = nullptr) {
    // The driver has to be waiting before the message is sent: the menu runs its own loop inside
    // SendMessageW, which returns only when the menu has closed. That is also why the handler may
    // use this function's locals.
    ModalDriver driver;
    driver.Expect(ModalKind::kMenu, [&](ModalWindow& menu) {
        if (items) *items = menu.items;
        menu.ChooseItem(position);
    });
    SendMessageW(frame.window(), WM_TRAYNOTIFY, 0, WM_RBUTTONDOWN);
    EXPECT_TRUE(driver.Done()) << driver.Report();
}

TEST_F(TrayFrame, StatusWindowAndPreferencesStartTheStatusProgram) {
    StandinLogCapture standins;
    ShellLogCapture shell;
    TestFrame frame;
    ASSERT_EQ(frame.Start(), 1);
    const std::string port = Narrow(TrayPrinter::Port());
    // The number after each switch is the length of the value: "QZ Test Tray" has 12 characters
    // and "QZ-TRAY" has 7. The port's length is worked out, since its name comes from the test
    // support.
    const std::string lines[] = {"/P12 \"QZ Test Tray\"",
                                 "/O" + std::to_string(port.size()) + " \"" + port + "\"", "/M7 \"QZ-TRAY\""};

    std::vector<std::wstring> items;
    ChooseFromMenu(frame, 0, &items);
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[0], kTrayPrinter);
    // The program logs its file line by line: each is waited for.
    for (const auto& line : lines) ASSERT_TRUE(WaitForLine(standins, {"QZSRUN01 file| ", line.c_str()})) << line;
    for (const auto& line : lines) EXPECT_EQ(standins.Count({line.c_str()}), 1u) << line;
    // The status window is started without /E. Only the preferences add it, so its first
    // appearance below marks the second start.
    EXPECT_EQ(standins.Count({"/E"}), 0u);

    ChooseFromMenu(frame, 1);
    ASSERT_TRUE(WaitForLine(standins, {"/E"}));
    EXPECT_EQ(standins.Count({"QZSRUN01 file| ", lines[0].c_str()}), 2u);

    // A double click opens the status window too.
    SendMessageW(frame.window(), WM_TRAYNOTIFY, 0, WM_LBUTTONDBLCLK);
    ASSERT_TRUE(PumpUntil([&] { return standins.Count({"QZSRUN01 file| ", lines[0].c_str()}) == 3; }));
}

TEST_F(TrayFrame, WithoutTheStatusProgramABoxSaysSo) {
    ShellLogCapture shell;
    TestFrame frame;
    ASSERT_EQ(frame.Start(), 1);
    // The install folder moves where no status program is.
    ScratchFolder empty;
    TrayPrinter::Setup moved;
    moved.installPath = "\"" + Narrow(empty.path()) + "\"";
    // Written while the frame is already running, so the check only works because the frame looks
    // for the status program when an item is chosen and not once at its start.
    TrayPrinter::Write(moved);
    const struct {
        UINT command;
        const wchar_t* text;
    } cases[] = {{900, L"\r\nUnable to open Printer Status window for this printer."},
                 {901, L"\r\nUnable to open Monitoring Preferences window for this printer."}};
    for (const auto& c : cases) {
        ModalDriver driver;
        driver.Expect(ModalKind::kMessageBox, [&](ModalWindow& box) {
            EXPECT_EQ(box.caption, L"VEXOR Device Watch");
            // The 2 skips the leading line break, so that the sentence is found wherever it stands
            // in the box's text.
            EXPECT_NE(box.text.find(c.text + 2), std::wstring::npos) << Narrow(box.text);
            box.Press(IDOK);
        });
        SendMessageW(frame.window(), WM_COMMAND, c.command, 0);
        EXPECT_TRUE(driver.Done()) << driver.Report();
    }
    EXPECT_TRUE(IsWindow(frame.window())) << "the launcher keeps running";
}

TEST_F(TrayFrame, ExtensionItemsRunTheirCommands) {
    // The shell opens only files that are there.
    ScratchFolder tools;
    const std::string toolFolder = Narrow(tools.path());
    // One byte is enough, as the checks go by the logged openings and not by what the files do.
    for (const wchar_t* name : {L"QZ Tool.exe", L"QZTool.exe"}) ASSERT_TRUE(WriteFileBytes(tools.File(name), {'M'}));
    TrayPrinter::Setup setup;
    setup.values = {Menu("930", InDriverFolder("QZGUID01.EXE /X")),
                    Menu("931", InDriverFolder("QZGUID01.EXE")),
                    Menu("925", "\"%sQZDUPD01.EXE /MODEL QZ-TRAY\""),
                    Menu("926", "\"%sQZDUPD01.EXE\""),
                    Driver("DriverUpdateName", InDriverFolder("qzdupd01.exe")),
                    Menu("950", "\"https://www.example.com/qz|two words\""),
                    Menu("951", "\"" + toolFolder + "\\QZ Tool.exe /switch\""),
                    Menu("952", "\" " + toolFolder + "\\QZTool.exe \""),
                    Menu("953", "\"QZTool.exe|found along the path\""),
                    Menu("954", "\"file:///C:/Tools/QZTool.exe|another scheme\""),
                    Menu("940", "\"\"")};
    Prepare(setup);
    StandinLogCapture standins;
    ShellLogCapture shell;
    TestFrame frame;
    ASSERT_EQ(frame.Start(), 1);
    const std::string folder = Narrow(TrayPrinter::DriverFolder());
    const std::wstring update = TrayPrinter::DriverFolder() + L"QZDUPD01.EXE";
    // Items 925 and 926 open this file, so it has to be there before they are run. It lies in the
    // driver's folder, outside the scratch folder, and is deleted at the end of the test.
    ASSERT_TRUE(WriteFileBytes(update, {'M'}));
    // The command has been handled by the time this returns, so the shell's log can be compared
    // right before and after a call. A started program logs in its own time and has to be waited
    // for.
    auto run = [&](UINT id) {
        PostMessageW(frame.window(), WM_COMMAND, id, 0);
        PumpPending();
    };

    // A program with switches gets them in an argument file with the
    // printer's names; the file is left to the program.
    run(930);
    const std::string port = Narrow(TrayPrinter::Port());
    const std::vector<std::string> lines = {"/P \"QZ Test Tray\"", "/M \"QZ-TRAY\"", "/D \"QZ Test Tray\"",
                                            "/O \"" + port + "\""};
    // The program logs its file a line at a time: the last one, then all.
    ASSERT_TRUE(WaitForLine(standins, {"QZGUID01 file| /X"}));
    ASSERT_TRUE(WaitForLine(standins, {("QZGUID01 file| " + lines.back()).c_str()}));
    for (const std::string& line : lines) EXPECT_EQ(standins.Count({line.c_str()}), 1u) << line;
    const auto started = [&](const char* head) {
        for (const auto& line : standins.Lines())
            if (line.rfind(head, 0) == 0) return line.substr(strlen(head));
        return std::string();
    };
    const std::string command = started("QZGUID01 started ");
    const std::string head = "\"" + folder + "QZGUID01.EXE\" /FU \"";
    EXPECT_EQ(command.rfind(head, 0), 0u) << command;
    // The command reads as head, then the file's path, then a closing quote. The path is what lies
    // between the end of head and the last quote.
    const std::string file = command.substr(head.size(), command.rfind('"') - head.size());
    EXPECT_TRUE(FileThere(std::wstring(file.begin(), file.end())));
    DeleteFileA(file.c_str());

    // Without switches the program alone.
    run(931);
    ASSERT_TRUE(PumpUntil([&] { return standins.Count({"QZGUID01 started"}) == 2; }));
    // Two, because the line of the first start holds this text as well, followed by its /FU.
    EXPECT_EQ(standins.Count({("QZGUID01 started \"" + folder + "QZGUID01.EXE\"").c_str()}), 2u)
        << ::testing::PrintToString(standins.Lines());

    // The shell opens the rest.
    const struct {
        // How a value is split: a web address ends at the bar, and the text behind it becomes the
        // parameters. For a program the switches are parted from the path even when the path has a
        // blank, as in "QZ Tool.exe /switch", and blanks around the value are dropped. A dash
        // stands for none, and %s has become the driver's folder.
        UINT id;
        std::string file;
        const char* parameters;
    } opened[] = {
        {925, folder + "QZDUPD01.EXE", "\"/MODEL QZ-TRAY\""},
        {926, folder + "QZDUPD01.EXE", "-"},
        {950, "https://www.example.com/qz", "\"two words\""},
        {951, toolFolder + "\\QZ Tool.exe", "\"/switch\""},
        {952, toolFolder + "\\QZTool.exe", "-"},
    };
    for (const auto& o : opened) {
        SCOPED_TRACE(o.id);
        // The log already holds the icon's add and the earlier openings, so one more line than
        // before is asked for and not a fixed number.
        const size_t before = shell.Lines().size();
        run(o.id);
        const std::vector<std::string> lines = shell.Lines();
        ASSERT_EQ(lines.size(), before + 1);
        EXPECT_EQ(lines.back(), "shell open window=0x0 verb=\"open\" file=\"" + o.file + "\" parameters=" +
                                    o.parameters + " folder=- show=1");
    }
    // A name to look for and another scheme are not opened; an empty value
    // does nothing.
    const size_t before = shell.Lines().size() + standins.Lines().size();
    for (UINT id : {953u, 954u, 940u}) run(id);
    EXPECT_EQ(shell.Lines().size() + standins.Lines().size(), before);
    DeleteFileW(update.c_str());
}

// An item's program is taken whole, a full path to an existing file, and
// started by that path, so that a path with blanks starts that program and
// no other: never a name looked for along the search order, nor a shorter
// part of a path whose program is missing. The printer's names go into its
// argument file only when no quotation mark would cut them short.
TEST_F(TrayFrame, ExtensionProgramsAreTakenWholeAndStartedQuoted) {
    ScratchFolder scratch;
    const std::wstring tools = scratch.File(L"QZ Tools");
    ASSERT_TRUE(CreateDirectoryW(tools.c_str(), nullptr));
    const std::wstring program = tools + L"\\QZGUID01.EXE";
    ASSERT_TRUE(CopyFileW((ProgramFolder() + L"QZGUID01.EXE").c_str(), program.c_str(), FALSE));
    // What the part before the blank would start, with and without its
    // extension; and a program of the item's name in the current folder,
    // while the search order finds the one beside this program first.
    ASSERT_TRUE(CreateDirectoryW(scratch.File(L"current").c_str(), nullptr));
    // The planted files are copies of a different program, which logs under its own name. If the
    // path were cut at the blank in "QZ Tools", or the name taken from the current folder, the log
    // would show QZDLUP01 instead of QZGUID01.
    for (const wchar_t* planted : {L"QZ.exe", L"QZ", L"current\\QZGUID01.EXE"}) {
        ASSERT_TRUE(CopyFileW((ProgramFolder() + L"QZDLUP01.EXE").c_str(), scratch.File(planted).c_str(), FALSE));
    }
    const std::string path = Narrow(program);
    const struct {
        const char* name;
        std::string value;
        const char* tail;  // after "\"<path>\""; null: nothing started
    } cases[] = {
        {"a path with a blank and switches", path + " /X", " /FU \""},
        {"the same in quotes (doubled in the setup data)", "\"\"" + path + "\"\" /X", " /FU \""},
        {"a path with a blank alone", path, ""},
        {"no part of it names a file", Narrow(scratch.File(L"QZ Nothing.exe")) + " /X", nullptr},
        {"a shorter part names a program", Narrow(tools) + "\\QZNONE.EXE /X", nullptr},
        {"a bare name in quotes", "\"\"QZGUID01.EXE\"\" /X", nullptr},
        {"a relative name, the current folder's program", "QZGUID01.EXE /X", nullptr},
        {"a quote left open", "\"\"" + path + " /X", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CurrentFolder current(scratch.File(L"current"));
        ASSERT_TRUE(current.Set());
        TrayPrinter::Setup setup;
        // The outer quotes belong to the setup data. A quote inside the value is written twice
        // there, which is why the cases in quotes carry them doubled.
        setup.values = {Menu("930", "\"" + c.value + "\"")};
        Prepare(setup);
        StandinLogCapture standins;
        ShellLogCapture shell;
        TrayLogCapture log;
        TestFrame frame;
        ASSERT_EQ(frame.Start(), 1);
        PostMessageW(frame.window(), WM_COMMAND, 930, 0);
        PumpPending();
        if (c.tail) {
            const std::string line = "QZGUID01 started \"" + path + "\"" + c.tail;
            EXPECT_TRUE(WaitForLine(standins, {line.c_str()})) << ::testing::PrintToString(standins.Lines());
        }
        EXPECT_EQ(standins.Count({"QZDLUP01 started"}), 0u);
        if (!c.tail) {
            // This line shows that the command did arrive and was turned down. Without it, a log
            // with no start in it could also mean that nothing had been handled yet.
            EXPECT_TRUE(log.Has("CMainFrame::OnUniAux : no program in"));
            EXPECT_FALSE(log.Has("CMainFrame::StartExe : lpszCmdLine")) << "no start was tried";
            EXPECT_EQ(standins.Count({"started"}), 0u);
        }
    }
}

TEST_F(TrayFrame, NamesWithAQuotationMarkStartNoExtensionProgram) {
    const std::wstring printer = L"QZ Test \"Quoted\" Tray";
    TrayPrinter::Setup setup;
    setup.values = {Menu("930", InDriverFolder("QZGUID01.EXE /X"))};
    Prepare(setup);
    ASSERT_TRUE(TrayPrinter::InstallSecond(printer));
    StandinLogCapture standins;
    TrayLogCapture log;
    ShellLogCapture shell;
    {
        TestFrame frame(printer);
        ASSERT_EQ(frame.Start(), 1);
        PostMessageW(frame.window(), WM_COMMAND, 930, 0);
        PumpPending();
        // The item has a switch, so it needs an argument file, where each name stands between
        // quotes: /P "QZ Test "Quoted" Tray" would end at the second quote. The start is given up
        // instead.
        EXPECT_TRUE(log.Has("CMainFrame::OnUniAux : a name holds a quotation mark"));
        EXPECT_EQ(standins.Count({"QZGUID01 started"}), 0u);
    }
    // The frame has ended with its block, so the key and the printer are not taken from under a
    // running launcher.
    TrayPrinter::RemoveMonitorKey(printer);
    TrayPrinter::Uninstall(printer);
}

TEST_F(TrayFrame, TimersWatchMonitoringAndThePrinter) {
    TrayLogCapture log;
    ShellLogCapture shell;
    TestFrame frame;
    ASSERT_EQ(frame.Start(), 1);
    EXPECT_EQ(frame->PrinterCheckPeriod(), 0u) << "no TrayIconEndTime: no printer check";

    // Monitoring on, printer there: both checks re-arm and the launcher runs.
    SendMessageW(frame.window(), WM_TIMER, kMonitorCheckTimer, 0);
    SendMessageW(frame.window(), WM_TIMER, kPrinterCheckTimer, 0);
    PumpPending();
    EXPECT_TRUE(IsWindow(frame.window()));
    EXPECT_TRUE(log.Has("CMainFrame::OnTimer : Mask check"));
    EXPECT_TRUE(log.Has("CMainFrame::OnTimer : Printer check"));

    // Monitoring switched off: the launcher closes; the printer is there,
    // so its entries stay.
    TrayPrinter::SetRunEntry(kTrayPrinter, L"kept");
    TrayPrinter::SetMonitoring(kTrayPrinter, false);
    SendMessageW(frame.window(), WM_TIMER, kMonitorCheckTimer, 0);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(frame.window()); }));
    // The number tells the ways of closing apart: the monitoring check logs 1, the key combination
    // in a later test logs 3.
    EXPECT_TRUE(log.Has("Post WM_CLOSE(1)"));
    EXPECT_EQ(TrayPrinter::RunEntry(kTrayPrinter), L"kept");
    EXPECT_FALSE(TrayPrinter::MonitorKey(kTrayPrinter).empty());
    EXPECT_EQ(shell.Count({"shell icon delete"}), 1u);
    TrayPrinter::RemoveRunEntry(kTrayPrinter);
}

TEST_F(TrayFrame, ThePrinterCheckRunsEveryTrayIconEndTime) {
    TrayPrinter::Setup setup;
    setup.modelLines = "TrayIconEndTime=50\r\n";
    Prepare(setup);
    TrayLogCapture log;
    ShellLogCapture shell;
    TestFrame frame;
    ASSERT_EQ(frame.Start(), 1);
    EXPECT_EQ(frame->PrinterCheckPeriod(), 50u);
    auto checks = [&] {
        size_t count = 0;
        for (const auto& body : log.Bodies()) count += body == "CMainFrame::OnTimer : Printer check";
        return count;
    };
    // Three checks need two re-arms, so a timer that fires once, or is armed again only once, does
    // not get there. Bodies are compared whole in the count above.
    EXPECT_TRUE(PumpUntil([&] { return checks() >= 3; })) << "re-armed after each check that finds the printer";
}

TEST_F(TrayFrame, CtrlShiftSpaceOnTheRightButtonEndsTheLauncher) {
    TrayLogCapture log;
    ShellLogCapture shell;
    TestFrame frame;
    ASSERT_EQ(frame.Start(), 1);
    BYTE saved[256], keys[256] = {};
    GetKeyboardState(saved);
    // 0x80 is the bit for a key that is down. SetKeyboardState changes the key table of the
    // calling thread only, which works because the frame's window belongs to this thread; the
    // saved table is put back once the message was handled.
    keys[VK_CONTROL] = keys[VK_SHIFT] = keys[VK_SPACE] = 0x80;
    SetKeyboardState(keys);
    {
        ModalDriver driver;  // no menu may open
        SendMessageW(frame.window(), WM_TRAYNOTIFY, 0, WM_RBUTTONDOWN);
        EXPECT_TRUE(driver.Done()) << driver.Report();
    }
    SetKeyboardState(saved);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(frame.window()); }));
    EXPECT_TRUE(log.Has("Post WM_CLOSE(3)"));
    EXPECT_FALSE(TrayPrinter::MonitorKey(kTrayPrinter).empty()) << "the registry is not touched";
}

// Random separator lists and shell items from the setup data: the menu
// stays within its 79 items and one separator each, and each shell item
// is one opening at most.
TEST_F(TrayFrame, RandomSeparatorsAndShellItems) {
    // A fixed seed gives the same texts on each run, so a failing round can be repeated. The
    // numbers are cut down with % because the generator's output is laid down by the standard,
    // while that of the library's distributions is not.
    std::mt19937 random(20260303);
    const std::string separators = "0123456789,,,-+ x";
    const std::string words = "ab.|/ %s\\:";
    auto text = [&](const std::string& alphabet, size_t most) {
        std::string out;
        // The length runs from 0 to most - 1, so empty texts occur too. With 300 the lists can
        // pass the 260 characters that are too long in the extension item test.
        for (size_t n = random() % most; n > 0; --n) out += alphabet[random() % alphabet.size()];
        return out;
    };
    for (int round = 0; round < 15; ++round) {
        TrayPrinter::Setup setup;
        setup.values = {Menu("Separators", "\"" + text(separators, 300) + "\""),
                        Menu("920", InDriverFolder(kMenuUtility + " /U1")), Menu("921", InDriverFolder(kMenuUtility + " /U2")),
                        Menu("950", "\"" + text(words, 40) + "\""), Menu("951", "\"" + text(words, 300) + "\"")};
        Prepare(setup);
        ShellLogCapture shell;
        TestFrame frame;
        ASSERT_EQ(frame.Start(), 1);
        const std::vector<UINT> layout = MenuLayout(frame->ContextMenu());
        ASSERT_LE(layout.size(), 7u);
        // Two separators side by side are allowed only at places 2 and 3: the fixed one after the
        // preferences, then one from a list that begins with position 1, as in {900, 901, 0, 0,
        // 920}. Further on there must be an item between them.
        for (size_t i = 1; i < layout.size(); ++i) ASSERT_FALSE(layout[i] == 0 && layout[i - 1] == 0 && i > 3);
        // Both commands are posted whether or not the random value gave a menu item, so the frame
        // also has to cope with commands whose item does not exist.
        for (UINT id : {950u, 951u}) PostMessageW(frame.window(), WM_COMMAND, id, 0);
        PumpPending();
        EXPECT_LE(shell.Count({"shell open"}), 2u);
    }
}

}  // namespace
