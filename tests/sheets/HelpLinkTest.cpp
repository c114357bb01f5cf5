// The help link over a recorder of its HTML Help calls: the addresses it
// builds, the window types it defines, the menu and the viewer it closes.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>
#include <htmlhelp.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sheets/HelpLink.h"
#include "SheetTestSupport.h"
#include "tests/common/TestSupport.h"
#include "tests/common/modal/ModalDriver.h"

namespace {

// Tests CHHelp over a replacement for the HTML Help entry point that logs each call and answers
// from prepared state. HelpFixture installs RecordingHtmlHelp through SetHelpLinkHooks, and that
// function finds the current Recorder through g_recorder, so one fixture can be live at a time.
// The tests drive CHHelp and then read the log back through Displayed and Defined to check
// addresses, window types and their order. Modal drivers answer the context menu, and FakeViewer
// counts what the destructor asks for. The last test installs no recorder and reads the shell log
// instead.
struct RecordedType {
    std::wstring name, caption, file;
    DWORD members = 0, properties = 0, exStyles = 0, toolbar = 0;
    RECT rect{};
    // Starts at -1 so that a type never filled in cannot pass for SW_HIDE, which is 0.
    int show = -1;
    BYTE tabOrder[20] = {};
};

struct Call {
    UINT command;
    std::wstring file;
    RecordedType type;  // HH_SET_WIN_TYPE only
};

struct Recorder {
    std::vector<Call> calls;
    bool hasMain = true;
    bool ansiMain = false;
    HWND shown = nullptr;  // the window every displayed topic gets
    HH_WINTYPE main{};
    // Outlives calls.clear(): a name set once stays known to later HH_GET_WIN_TYPE queries for the
    // whole test.
    std::vector<std::wstring> defined;  // types set so far
};
// The hook is a plain function with no context argument, so its state has to be global. Set in
// SetUp and null outside a fixture.
Recorder* g_recorder = nullptr;

// Answers by command: a type query yields the main record or -1, a definition is copied into the
// log, a displayed topic returns the prepared window. Other commands are logged and return null.
HWND WINAPI RecordingHtmlHelp(HWND, const wchar_t* file, UINT command, DWORD_PTR data) {
    Recorder& r = *g_recorder;
    Call call{command, file ? file : L"", {}};
    HWND result = nullptr;
    if (command == HH_GET_WIN_TYPE) {
        // Takes the text after '>': "C:\h.chm>main" gives "main". Without a '>' npos + 1 wraps to
        // 0 and the whole string is taken as the type name.
        std::wstring type = call.file.substr(call.file.find(L'>') + 1);
        bool known = (r.hasMain && type == L"main") ||
                     std::find(r.defined.begin(), r.defined.end(), type) != r.defined.end();
        *reinterpret_cast<HH_WINTYPE**>(data) = known ? &r.main : nullptr;
        // Unknown is -1 and not null, since null can also mean a known type whose window does not
        // exist yet.
        result = known ? r.shown : reinterpret_cast<HWND>(-1);
    } else if (command == HH_SET_WIN_TYPE) {
        // The record and its strings belong to the caller, so everything is copied out here rather
        // than kept as pointers the tests would read later.
        const auto* type = reinterpret_cast<const HH_WINTYPE*>(data);
        RecordedType& t = call.type;
        t.name = type->pszType ? type->pszType : L"";
        r.defined.push_back(t.name);
        t.caption = type->pszCaption ? type->pszCaption : L"";
        t.file = type->pszFile ? type->pszFile : L"";
        t.members = type->fsValidMembers;
        t.properties = type->fsWinProperties;
        t.exStyles = type->dwExStyles;
        t.toolbar = type->fsToolBarFlags;
        t.rect = type->rcWindowPos;
        t.show = type->nShowState;
        memcpy(t.tabOrder, type->tabOrder, sizeof t.tabOrder);
    } else if (command == HH_DISPLAY_TOPIC) {
        result = r.shown;
    }
    r.calls.push_back(call);
    return result;
}

// Hooks the link to a recorder for the length of a test.
class HelpFixture : public ::testing::Test {
protected:
    void SetUp() override {
        g_recorder = &recorder;
        // A real window, though never made visible, so that messages posted to it can be read back
        // from this thread's queue.
        recorder.shown = CreateWindowExW(0, L"STATIC", L"help", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                         nullptr);
        // Says that the string pointers of this record are wide; the ANSI test turns it off and
        // puts narrow text behind the same pointers.
        recorder.main.fUniCodeStrings = TRUE;
        recorder.main.pszCaption = L"Demo help";
        recorder.main.pszFile = L"start.htm";
        recorder.main.fsToolBarFlags = 0x1234;
        old = SetHelpLinkHooks({RecordingHtmlHelp, nullptr});
    }
    void TearDown() override {
        // The hooks go back before g_recorder is cleared, because RecordingHtmlHelp dereferences
        // it without a check.
        SetHelpLinkHooks(old);
        DestroyWindow(recorder.shown);
        g_recorder = nullptr;
    }
    std::vector<std::wstring> Displayed() const {
        std::vector<std::wstring> out;
        for (const Call& c : recorder.calls)
            if (c.command == HH_DISPLAY_TOPIC) out.push_back(c.file);
        return out;
    }
    std::vector<RecordedType> Defined() const {
        std::vector<RecordedType> out;
        for (const Call& c : recorder.calls)
            if (c.command == HH_SET_WIN_TYPE) out.push_back(c.type);
        return out;
    }

    Recorder recorder;
    HelpLinkHooks old;
};

// The expected rectangles are worked out from the size of the screen the test runs on, so no
// resolution is assumed.
SIZE Screen() {
    HDC dc = GetDC(GetDesktopWindow());
    SIZE size{GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)};
    ReleaseDC(GetDesktopWindow(), dc);
    return size;
}

const BYTE kTabOrder[20] = {0, 1, 2, 3, 4, 255, 255, 255, 255, 255, 255, 11, 12, 13, 14, 15, 16, 17, 18, 19};

TEST_F(HelpFixture, TopicInTheMainWindow) {
    CHHelp help;
    ASSERT_TRUE(help.IsHelpAvailable());
    EXPECT_STREQ(help.GetMenuText(), L"&Help");
    // A null type name makes the link use its own type, VXHelpType1, which it has to define first.
    EXPECT_EQ(help.ShowHelp(nullptr, L"C:\\h.chm", 256, nullptr), recorder.shown);
    EXPECT_EQ(help.GetWindow(kHelpMain), recorder.shown);

    // Three calls in a fixed order: ask for the help file's main type, define the link's own,
    // display the topic. The size is asserted because the checks below index into the log.
    ASSERT_EQ(recorder.calls.size(), 3u);
    EXPECT_EQ(recorder.calls[0].command, static_cast<UINT>(HH_GET_WIN_TYPE));
    EXPECT_EQ(recorder.calls[0].file, L"C:\\h.chm>main");
    EXPECT_EQ(recorder.calls[1].command, static_cast<UINT>(HH_SET_WIN_TYPE));
    EXPECT_EQ(recorder.calls[1].file, L"C:\\h.chm");
    const RecordedType& type = recorder.calls[1].type;
    EXPECT_EQ(type.name, L"VXHelpType1");
    // Caption, start file and toolbar flags are carried over from the main type set up in SetUp.
    EXPECT_EQ(type.caption, L"Demo help");
    EXPECT_EQ(type.file, L"start.htm");
    EXPECT_EQ(type.members, 0xF52u);
    EXPECT_EQ(type.properties, 0x3520u);
    EXPECT_EQ(type.toolbar, 0x1234u);
    EXPECT_EQ(type.show, SW_RESTORE);
    SIZE screen = Screen();
    // The right third of the screen, half its height: 1920 by 1080 gives left 1920 - 640 - 1 =
    // 1279, right 1919, top 10 and bottom 550.
    EXPECT_EQ(type.rect.left, screen.cx - screen.cx / 3 - 1);
    EXPECT_EQ(type.rect.right, screen.cx - 1);
    EXPECT_EQ(type.rect.top, 10);
    EXPECT_EQ(type.rect.bottom, screen.cy / 2 + 10);
    EXPECT_EQ(memcmp(type.tabOrder, kTabOrder, 20), 0);
    // The topic number becomes a page name in upper-case hex, padded to four digits: 256 is
    // 0X0100.
    EXPECT_EQ(Displayed(), std::vector<std::wstring>{L"C:\\h.chm::/html/0X0100.htm>VXHelpType1"});

    // A type of the caller's is shown without a definition.
    recorder.calls.clear();
    // Four digits are a minimum and not a limit, so this number keeps all five.
    help.ShowHelp(nullptr, L"C:\\h.chm", 0x1234A, L"Other");
    EXPECT_EQ(Displayed(), std::vector<std::wstring>{L"C:\\h.chm::/html/0X1234A.htm>Other"});
    EXPECT_TRUE(Defined().empty());
    // Without a type name the address has none.
    recorder.calls.clear();
    help.DisplayTopic(nullptr, L"C:\\h.chm", 5, nullptr, kHelpMain);
    EXPECT_EQ(Displayed(), std::vector<std::wstring>{L"C:\\h.chm::/html/0X0005.htm"});
}

TEST_F(HelpFixture, AnsiStringsOfTheMainType) {
    recorder.main.fUniCodeStrings = FALSE;
    // Narrow text behind a wide pointer type, as an ANSI record carries it; read as wide it would
    // come out garbled.
    recorder.main.pszCaption = reinterpret_cast<LPCWSTR>("Narrow caption");
    // The recorder logs a null and an empty file name alike, so the check below accepts either.
    recorder.main.pszFile = nullptr;
    CHHelp help;
    // An empty type name counts as none: the link defines its own type, as it does for null.
    help.ShowHelp(nullptr, L"C:\\h.chm", 1, L"");
    ASSERT_EQ(Defined().size(), 1u);
    EXPECT_EQ(Defined()[0].caption, L"Narrow caption");
    EXPECT_EQ(Defined()[0].file, L"");
}

TEST_F(HelpFixture, HelpFileWithoutMainTypeGoesThroughThePlaceholder) {
    // The query for "main" now answers -1. The main record keeps its caption and toolbar flags, so
    // the empty values below show that nothing was copied from it.
    recorder.hasMain = false;
    CHHelp help;
    help.ShowHelp(nullptr, L"C:\\h.chm", 256, nullptr);
    std::vector<RecordedType> defined = Defined();
    ASSERT_EQ(defined.size(), 1u);
    EXPECT_EQ(defined[0].name, L"VXDUMMY");
    EXPECT_EQ(defined[0].show, SW_HIDE);
    EXPECT_EQ(defined[0].caption, L"");
    EXPECT_EQ(defined[0].members, 0xF52u);
    EXPECT_EQ(defined[0].toolbar, 0u);
    // The topic is displayed twice, first in the hidden placeholder and then in the link's own
    // type. Only the placeholder was defined.
    EXPECT_EQ(Displayed(), (std::vector<std::wstring>{L"C:\\h.chm::/html/0X0100.htm>VXDUMMY",
                                                     L"C:\\h.chm::/html/0X0100.htm>VXHelpType1"}));
    EXPECT_EQ(help.GetWindow(kHelpPlaceholder), recorder.shown);
    EXPECT_FALSE(help.IsDummyPending());
}

TEST_F(HelpFixture, ContextHelpByTopicTable) {
    SheetDialog dialog;  // controls 1001 (topic 300), 1002 (topic -1), 1003 (none)
    // Rows pair a control id with a topic; the row of zeros ends the table.
    const HelpTopicRow table[] = {{1001, 300}, {1002, -1}, {1004, 0}, {0, 0}};
    CHHelp help;
    const struct {
        int control;
        size_t shown;
    } cases[] = {{1001, 1}, {1002, 0}, {1003, 0}};
    for (const auto& c : cases) {
        recorder.calls.clear();
        help.ShowContextHelp(dialog.window(), dialog.Control(c.control), L"C:\\h.chm", HELP_WM_HELP, table);
        EXPECT_EQ(Displayed().size(), c.shown) << c.control;
        if (c.shown == 0) {
            // Neither topic -1 nor a control missing from the table reaches HTML Help at all, not
            // even to query a type.
            EXPECT_TRUE(recorder.calls.empty()) << c.control;
        }
    }
    // The pop-up type: tool window at the cursor, a quarter of the screen.
    help.ShowContextHelp(dialog.window(), dialog.Control(1001), L"C:\\h.chm", HELP_WM_HELP, table);
    recorder.calls.clear();
    SetCursorPos(0, 0);
    // A new object has no pop-up window yet, so it defines the type again even though the recorder
    // still knows the name from the calls above.
    CHHelp fresh;
    fresh.ShowContextHelp(dialog.window(), dialog.Control(1001), L"C:\\h.chm", HELP_WM_HELP, table);
    ASSERT_EQ(Defined().size(), 1u);
    RecordedType popup = Defined()[0];
    EXPECT_EQ(popup.name, L"VXHelpType2");
    EXPECT_EQ(popup.members, 0xD58u);
    EXPECT_EQ(popup.exStyles, static_cast<DWORD>(WS_EX_TOOLWINDOW));
    EXPECT_EQ(popup.properties, 0u);
    // Topic 300 is 12C in hex, padded to 0X012C.
    EXPECT_EQ(Displayed(), std::vector<std::wstring>{L"C:\\h.chm::/html/0X012C.htm>VXHelpType2"});
    EXPECT_EQ(fresh.GetWindow(kHelpPopup), recorder.shown);
    // Once the pop-up window exists it is moved, not defined again.
    recorder.calls.clear();
    fresh.ShowContextHelp(dialog.window(), dialog.Control(1001), L"C:\\h.chm", HELP_WM_HELP, table);
    EXPECT_TRUE(Defined().empty());
    EXPECT_EQ(Displayed().size(), 1u);
}

TEST_F(HelpFixture, PopupFlipsAtTheScreensLowerRight) {
    const SIZE screen = Screen();
    // On 1920 by 1080 the pop-up is 480 by 270. With the cursor at (1918, 1078) it runs from
    // (1438, 808) to the cursor; at (1918, 20) only the horizontal side flips, giving left 1438,
    // top 20, right 1918, bottom 290.
    const LONG w = screen.cx / 4, h = screen.cy / 4;
    const struct {
        const char* name;
        POINT cursor;
        RECT rect;
    } cases[] = {
        // A quarter of the screen past the cursor would leave it: the
        // pop-up ends at the cursor.
        {"lower right", {screen.cx - 2, screen.cy - 2}, {screen.cx - 2 - w, screen.cy - 2 - h, screen.cx - 2, screen.cy - 2}},
        {"upper left", {10, 20}, {10, 20, 10 + w, 20 + h}},
        {"right edge only", {screen.cx - 2, 20}, {screen.cx - 2 - w, 20, screen.cx - 2, 20 + h}},
    };
    SheetDialog dialog;
    const HelpTopicRow table[] = {{1001, 300}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.calls.clear();
        ASSERT_TRUE(SetCursorPos(c.cursor.x, c.cursor.y));
        // Read back because the system may confine the cursor elsewhere even when SetCursorPos
        // succeeds; a wrong position would otherwise look like a wrong rectangle.
        POINT cursor{};
        ASSERT_TRUE(GetCursorPos(&cursor));
        ASSERT_EQ(cursor.x, c.cursor.x) << "the cursor was not placed";
        ASSERT_EQ(cursor.y, c.cursor.y) << "the cursor was not placed";
        // One object per case: a second call on the same one would move its pop-up and leave no
        // definition to inspect.
        CHHelp help;
        help.ShowContextHelp(dialog.window(), dialog.Control(1001), L"C:\\h.chm", HELP_WM_HELP, table);
        ASSERT_EQ(Defined().size(), 1u);
        const RECT rect = Defined()[0].rect;
        EXPECT_EQ(rect.left, c.rect.left);
        EXPECT_EQ(rect.top, c.rect.top);
        EXPECT_EQ(rect.right, c.rect.right);
        EXPECT_EQ(rect.bottom, c.rect.bottom);
    }
    SetCursorPos(0, 0);
}

TEST_F(HelpFixture, RightClickMenu) {
    SheetDialog dialog;
    const HelpTopicRow table[] = {{1001, 300}, {1002, -1}, {0, 0}};
    CHHelp help;
    // Topic -1: no menu at all.
    {
        ModalDriver driver;
        // The dialog itself is passed where a control would be, so the topic can only come from
        // the place PointAt aims at.
        dialog.PointAt(1002);
        help.ShowContextHelp(dialog.window(), dialog.window(), L"C:\\h.chm", HELP_CONTEXTMENU, table);
        EXPECT_TRUE(driver.Done()) << driver.Report();
        EXPECT_TRUE(driver.seen().empty());
        EXPECT_TRUE(recorder.calls.empty());
    }
    // A topic: the menu comes; dismissed, nothing is shown.
    {
        ModalDriver driver;
        // Queued before the call, since an open menu holds ShowContextHelp until it is dismissed
        // or an item is chosen.
        driver.Expect(ModalKind::kMenu, ModalDriver::Close());
        dialog.PointAt(1001);
        help.ShowContextHelp(dialog.window(), dialog.window(), L"C:\\h.chm", HELP_CONTEXTMENU, table);
        EXPECT_TRUE(driver.Done()) << driver.Report();
        EXPECT_EQ(driver.seen().size(), 1u);
        EXPECT_TRUE(Displayed().empty());
    }
    // Its item chosen: the topic is shown.
    {
        ModalDriver driver;
        driver.Expect(ModalKind::kMenu, [](ModalWindow& menu) { menu.ChooseItem(0); });
        dialog.PointAt(1001);
        help.ShowContextHelp(dialog.window(), dialog.window(), L"C:\\h.chm", HELP_CONTEXTMENU, table);
        EXPECT_TRUE(driver.Done()) << driver.Report();
        EXPECT_EQ(Displayed(), std::vector<std::wstring>{L"C:\\h.chm::/html/0X012C.htm>VXHelpType2"});
    }
}

TEST_F(HelpFixture, WithoutHtmlHelpNothingIsShown) {
    // Replaces the hooks SetUp installed, this time with a class key that makes help unavailable.
    // The member old is left alone, so TearDown still restores the state from before the fixture.
    SetHelpLinkHooks({RecordingHtmlHelp, L"CLSID\\{00000000-0000-0000-0000-00000000F00D}"});
    FakeViewer viewer;
    {
        CHHelp help;
        EXPECT_FALSE(help.IsHelpAvailable());
        EXPECT_STREQ(help.GetMenuText(), L"");
        EXPECT_EQ(help.ShowHelp(nullptr, L"C:\\h.chm", 256, nullptr), nullptr);
        SheetDialog dialog;
        const HelpTopicRow table[] = {{1001, 300}, {0, 0}};
        help.ShowContextHelp(dialog.window(), dialog.Control(1001), L"C:\\h.chm", HELP_WM_HELP, table);
        EXPECT_TRUE(Displayed().empty());
    }
    // Checked after the block has destroyed the link: without HTML Help even the destructor does
    // not look for a viewer.
    EXPECT_EQ(viewer.queries(), 0);
}

TEST_F(HelpFixture, DestructionClosesViewerAndWindows) {
    FakeViewer viewer;
    {
        CHHelp help;
        help.ShowHelp(nullptr, L"C:\\h.chm", 256, nullptr);
    }
    // The inner block ends first because it is the destructor that queries the viewer and closes
    // it.
    EXPECT_EQ(viewer.queries(), 1);
    // The close goes to the whole handle the viewer answered with.
    EXPECT_EQ(viewer.closes(), 1);
    // The close is posted and not sent, so it waits in this thread's queue, where PeekMessageW can
    // find it and take it out.
    MSG message{};
    bool closed = false;
    while (PeekMessageW(&message, recorder.shown, WM_CLOSE, WM_CLOSE, PM_REMOVE)) closed = true;
    EXPECT_TRUE(closed);
}

TEST_F(HelpFixture, CallbackBlockAndMutex) {
    CHHelp help;
    HelpCallbackBlock* block = help.GetCallbackBlock();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->object, &help);
    EXPECT_EQ(block->isConstructed(&help), 1);
    block->setMenuText(&help, L"&More");
    EXPECT_STREQ(help.GetMenuText(), L"&More");
    // Null is ignored and the earlier text stays.
    block->setMenuText(&help, nullptr);
    EXPECT_STREQ(help.GetMenuText(), L"&More");
    std::wstring longText(400, L'x');
    block->setMenuText(&help, longText.c_str());
    // The 400 characters are cut to MAX_PATH - 1 = 259, which leaves room for the terminating
    // null.
    EXPECT_EQ(wcslen(help.GetMenuText()), static_cast<size_t>(MAX_PATH - 1));
    EXPECT_EQ(block->showHelp(&help, nullptr, L"C:\\h.chm", 2, nullptr), recorder.shown);

    // OpenMutexW finds only a mutex that already exists, so help must still be alive at this
    // point.
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, L"vexor.chhelp.1.mutex");
    EXPECT_NE(mutex, nullptr);
    if (mutex) CloseHandle(mutex);

    wchar_t wide[8] = L"x";
    EXPECT_EQ(AnsiToWideBuffer(wide, "abc", 8), wide);
    EXPECT_STREQ(wide, L"abc");
    EXPECT_EQ(AnsiToWideBuffer(nullptr, "abc", 8), nullptr);
    EXPECT_EQ(AnsiToWideBuffer(wide, nullptr, 8), nullptr);
    // Text that does not fit gives null rather than a shortened copy; "abc" with its null would
    // just fill these 4 characters.
    EXPECT_EQ(AnsiToWideBuffer(wide, "too long for it", 4), nullptr);
}

// Without a recorder the link asks the platform's HTML Help through the
// shell seam, which a logged run shows instead of a help window.
TEST(HelpLink, ThePlatformsHelpGoesThroughTheShellSeam) {
    // A plain TEST, without the fixture, so the link runs with its default hooks.
    ShellLogCapture shell;
    CHHelp help;
    ASSERT_TRUE(help.IsHelpAvailable());
    EXPECT_EQ(help.ShowHelp(nullptr, L"C:\\h.chm", 256, nullptr), nullptr);
    EXPECT_GE(shell.Count({"shell htmlhelp", "file=\"C:\\h.chm>main\""}), 1u);
    // HH_DISPLAY_TOPIC is 0. The trailing space keeps the pattern from matching a longer number
    // that begins with 0x0.
    EXPECT_GE(shell.Count({"shell htmlhelp", "command=0x0 "}), 1u) << "the topic is asked for";
}

}  // namespace
