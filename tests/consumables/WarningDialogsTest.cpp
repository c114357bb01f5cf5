// The warning dialogs of the cartridge check, driven by messages: each
// member's texts, names, buttons and appearance from the resource module's
// strings, the progress messages of a waiting job, and the choice of the
// member by the country rule's kind.
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <string>
#include <vector>

#include "CartridgeTestSupport.h"
#include "ConfigPrinter.h"
#include "TestSupport.h"
#include "base/ShellSeams.h"
#include "consumables/CartridgeWarning.h"
#include "host/PrinterInstall.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/ProgressMeter.h"
#include "tests/common/modal/ModalDriver.h"

namespace {

// Text beyond 511 characters is cut, and a dialog without the item gives an empty string.
std::wstring ItemText(HWND dialog, int item) {
    wchar_t text[512] = {};
    GetDlgItemTextW(dialog, item, text, 512);
    return text;
}

// IsWindowVisible looks at the parents too, so an item of a dialog that is not on screen counts as
// not shown; ask while the dialog is open. A template without the item also gives false.
bool Shown(HWND dialog, int item) {
    HWND control = GetDlgItem(dialog, item);
    return control && IsWindowVisible(control);
}

// The module is an argument, so the expected text does not depend on what SetResourceModule last
// set.
std::wstring String(UINT id, HMODULE module) {
    CRefString text;
    text.LoadString(id, module);
    return text.GetString();
}

// What a step saw of a warning dialog.
struct Seen {
    std::wstring caption, headline, message1, message2, message3, extra;
    std::array<std::wstring, 4> names;
    // hidden is true when the item kWarnHidden is not visible, the reverse of the other three.
    // Since it starts as true, it proves something only if the step has run, which Run checks
    // through the driver.
    bool hidden = true, help = false, howToBuy = false, extraShown = false;
};

Seen Look(const ModalWindow& window) {
    Seen seen;
    HWND dialog = window.window;
    seen.caption = window.caption;
    seen.headline = ItemText(dialog, kWarnHeadline);
    seen.message1 = ItemText(dialog, kWarnMessage1);
    seen.message2 = ItemText(dialog, kWarnMessage2);
    seen.message3 = ItemText(dialog, kWarnMessage3);
    seen.extra = ItemText(dialog, kWarnExtra);
    // The four name fields have consecutive ids, counted up from kWarnName.
    for (int slot = 0; slot < 4; ++slot) seen.names[slot] = ItemText(dialog, kWarnName + slot);
    seen.hidden = !Shown(dialog, kWarnHidden);
    seen.help = Shown(dialog, kWarnHelp);
    seen.howToBuy = Shown(dialog, kWarnHowToBuy);
    seen.extraShown = Shown(dialog, kWarnExtra);
    return seen;
}

// A printer of the demo model whose driver data file names no magenta
// cartridge: its other cartridges have names.
const std::wstring& NamedPrinter() {
    // The static runs the lambda once, on the first call, so the printer is installed once for the
    // process and later callers just get its name. A failed install is reported in the test that
    // called first, and the name is returned even then.
    static const std::wstring name = [] {
        PrinterSetup setup;
        setup.printerName = setup.driverName = L"QZ Cartridge Names";
        setup.dataFileName = L"QZCARTNM.VIF";
        // The empty optional stands for a removed entry: it is what leaves the magenta cartridge
        // without a name.
        setup.changes = {{L"InkInfo", L"MA", std::nullopt}};
        InstallReport report;
        EXPECT_TRUE(InstallPrinter(setup, report));
        return setup.printerName;
    }();
    return name;
}

class WarningDialogsTest : public CartridgeTest {
protected:
    // Runs a member with the outcome's flags; the step looks at it and
    // ends it.
    template <class Dialog>
    INT_PTR Run(Dialog& dialog, const CartridgeOutcome& outcome, int helpFlag, ModalDriver::Step end,
                Seen& seen, CProgressMeter* meter = nullptr, HWND forward = nullptr) {
        ModalDriver driver;
        // Look comes before end, because end can close the window. The step runs inside DoModal,
        // so seen is filled when that returns.
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& window) {
            seen = Look(window);
            end(window);
        });
        // The snapshot is taken anew on each run, so a printer chosen before the call with
        // SetPrinterInformation is the one the dialog names.
        dialog.Setup(forward, meter, helpFlag, outcome, StatusProfile().printerInfo.Snapshot());
        const INT_PTR result = dialog.DoModal();
        // Without this a dialog that never opened would show up only as empty texts in seen.
        EXPECT_TRUE(driver.Done()) << driver.Report();
        return result;
    }
};

// The arguments are slots 0 to 3 in order; the rest of the outcome keeps its defaults.
CartridgeOutcome Flags(int a, int b, int c, int d) {
    CartridgeOutcome outcome;
    outcome.flags[0] = a;
    outcome.flags[1] = b;
    outcome.flags[2] = c;
    outcome.flags[3] = d;
    return outcome;
}

TEST_F(WarningDialogsTest, EachMemberShowsItsTextsAndEndsAsTheUserChooses) {
    struct Answer {
        const char* name;
        ModalDriver::Step step;
        INT_PTR result;
    };
    // Closing the window must count as cancelling the print, never as going on. The close is
    // posted, so the step returns before the dialog handles it.
    const Answer answers[] = {
        {"continue", ModalDriver::Press(kWarnContinue), IDOK},
        {"cancel printing", ModalDriver::Press(IDCANCEL), IDCANCEL},
        {"closed", [](ModalWindow& window) { PostMessageW(window.window, WM_CLOSE, 0, 0); }, IDCANCEL},
    };
    const CartridgeOutcome outcome = Flags(0, 1, 0, 0);
    for (const Answer& answer : answers) {
        SCOPED_TRACE(answer.name);
        for (int member = 0; member < 4; ++member) {
            SCOPED_TRACE(member);
            // Each member has its own block of 200 string ids. The last one, member 3, starts at
            // 33600 and takes its messages from 33602 to 33604 and its extra text from 33605. The
            // caption is one string for all four.
            const UINT base = 33000 + 200 * member;
            Seen seen;
            INT_PTR result = 0;
            // Each member is a class of its own, so the loop cannot pick it by number without this
            // switch.
            switch (member) {
                case 0: {
                    CVmchFY06WrDlg dialog;
                    result = Run(dialog, outcome, 0, answer.step, seen);
                    break;
                }
                case 1: {
                    CVmchFY06WrDlg2 dialog;
                    result = Run(dialog, outcome, 0, answer.step, seen);
                    break;
                }
                case 2: {
                    CVmchFY06WrDlg3 dialog;
                    result = Run(dialog, outcome, 0, answer.step, seen);
                    break;
                }
                default: {
                    CVmchFY06WrDlg4 dialog;
                    result = Run(dialog, outcome, 0, answer.step, seen);
                    break;
                }
            }
            EXPECT_EQ(result, answer.result);
            EXPECT_EQ(seen.caption, String(kWarnCaption, m_resources));
            EXPECT_EQ(seen.headline, String(base, m_resources));
            EXPECT_EQ(seen.message1, String(base + 2, m_resources));
            EXPECT_EQ(seen.message2, String(base + 3, m_resources));
            EXPECT_EQ(seen.message3, String(base + 4, m_resources));
            EXPECT_TRUE(seen.hidden);
            EXPECT_FALSE(seen.help) << "no help offered";
            // Only the last two members show the extra text, and its string is compared only for
            // them.
            EXPECT_EQ(seen.extraShown, member >= 2);
            if (member >= 2) {
                EXPECT_EQ(seen.extra, String(base + 5, m_resources));
            }
            // The offer to buy belongs to the last member alone.
            EXPECT_EQ(seen.howToBuy, member == 3);
        }
    }
}

TEST_F(WarningDialogsTest, TheFlaggedCartridgesNamesStandFirst) {
    const std::wstring& printer = NamedPrinter();
    // Must come before the runs, whose snapshots then hold this printer. A negative result is a
    // failure, and going on after it would compare the names of another printer.
    ASSERT_GE(StatusProfile().printerInfo.SetPrinterInformation(printer.c_str(), printer.c_str(), L"FILE:", L"QZ-100",
                                                                 m_profile.c_str(), nullptr, nullptr),
              0);
    struct Case {
        CartridgeOutcome outcome;
        std::array<const wchar_t*, 4> names;
    };
    // Slot 0 is the cyan cartridge, 1 the magenta one (no name), 3 black.
    const Case cases[] = {
        {Flags(1, 1, 0, 1), {L"Cyan cartridge QZ10C", L"Black cartridge QZ10BK/QZ20BK", L"", L""}},
        {Flags(0, 1, 1, 0), {L"Yellow cartridge QZ10Y", L"", L"", L""}},
        {Flags(0, 0, 0, 0), {L"", L"", L"", L""}},
        {Flags(1, 0, 1, 1), {L"Cyan cartridge QZ10C", L"Yellow cartridge QZ10Y", L"Black cartridge QZ10BK/QZ20BK", L""}},
    };
    for (const Case& c : cases) {
        Seen seen;
        CVmchFY06WrDlg dialog;
        EXPECT_EQ(Run(dialog, c.outcome, 0, ModalDriver::Press(kWarnContinue), seen), IDOK);
        for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(seen.names[slot], c.names[slot]) << slot;
    }
}

TEST_F(WarningDialogsTest, TheLookComesFromTheStrings) {
    Seen seen;
    {
        CVmchFY06WrDlg dialog;
        Run(dialog, Flags(1, 0, 0, 0), 0, ModalDriver::Press(kWarnContinue), seen);
        // Icon, colours and fonts are read from the dialog object, which outlives its window.
        EXPECT_EQ(dialog.GetIconPosition().x, 12);
        EXPECT_EQ(dialog.GetIconPosition().y, 12);
        EXPECT_EQ(dialog.GetIconSize().cx, 32);
        EXPECT_TRUE(dialog.HasBackground());
        EXPECT_EQ(dialog.GetBackground(), 0xFFFFFFu);
        const CColorStatic& headline = dialog.GetText(CVmchFY06WrDlg::kTextHeadline);
        EXPECT_EQ(headline.m_nPointSize, 10);
        EXPECT_EQ(headline.m_nWeight, 700);
        EXPECT_STREQ(headline.m_strFaceName, L"Arial");
        EXPECT_EQ(headline.m_crText, 0x0000A0u);
        // The second message has a colour of its own, so the headline's is not simply used for
        // every text.
        EXPECT_EQ(dialog.GetText(CVmchFY06WrDlg::kTextMessage2).m_crText, 0x505050u);
        EXPECT_EQ(headline.m_crBack, 0xFFFFFFu) << "the background behind every coloured text";
    }
    {
        // The second member reads its own strings: position, icon size, background and face all
        // differ from the first one's, which would show a block of strings mixed up between
        // members.
        CVmchFY06WrDlg2 dialog;
        Run(dialog, Flags(1, 0, 0, 0), 0, ModalDriver::Press(kWarnContinue), seen);
        EXPECT_EQ(dialog.GetIconPosition().x, 20);
        EXPECT_EQ(dialog.GetIconPosition().y, 16);
        EXPECT_EQ(dialog.GetIconSize().cx, 48);
        EXPECT_EQ(dialog.GetIconSize().cy, 48);
        EXPECT_EQ(dialog.GetBackground(), 0xFFF0E6u);
        EXPECT_STREQ(dialog.GetText(CVmchFY06WrDlg::kTextNames).m_strFaceName, L"Courier New");
    }
    // A resource module without the strings keeps every default.
    CRefString::SetResourceModule(GetModuleHandleW(nullptr));
    {
        CVmchFY06WrDlg dialog;
        // The help flag is 1 here, so the button is missing because no string names a help file,
        // not because the caller declined help.
        EXPECT_EQ(Run(dialog, Flags(1, 0, 0, 0), 1, ModalDriver::Press(IDCANCEL), seen), IDCANCEL);
        EXPECT_EQ(seen.caption, L"test warning") << "no caption string: the template's";
        EXPECT_EQ(seen.headline, L"");
        EXPECT_FALSE(seen.help) << "no help file named";
        EXPECT_EQ(dialog.GetIconPosition().x, 10);
        EXPECT_EQ(dialog.GetIconPosition().y, 10);
        EXPECT_EQ(dialog.GetIconSize().cx, 32);
        EXPECT_FALSE(dialog.HasBackground());
        EXPECT_STREQ(dialog.GetText(CVmchFY06WrDlg::kTextHeadline).m_strFaceName, L"MS Sans Serif");
        EXPECT_EQ(dialog.GetText(CVmchFY06WrDlg::kTextHeadline).m_nPointSize, 9);
    }
}

TEST_F(WarningDialogsTest, HelpIsOfferedWhenItsFileIsThere) {
    // The config printer's install folder is the test program's.
    const std::wstring chm = ProgramFolderFile(L"QZVMCH.CHM");
    // A file left behind by an earlier run would make the first part offer help.
    DeleteFileW(chm.c_str());
    Seen seen;
    {
        CVmchFY06WrDlg2 dialog;
        Run(dialog, Flags(1, 0, 0, 0), 1, ModalDriver::Press(kWarnContinue), seen);
        EXPECT_FALSE(seen.help) << "the file is not there";
        // The path is filled in even though the file is missing, so a path alone does not mean
        // that help is offered.
        const std::wstring path = dialog.GetHelpPath().GetString();
        // The ending has 1 + 6 + 4 = 11 characters, counting the backslash. A path shorter than
        // that would make substr throw.
        EXPECT_EQ(path.substr(path.size() - 11), L"\\QZVMCH.CHM");
    }
    ASSERT_TRUE(WriteBytes(chm, "help"));
    {
        CVmchFY06WrDlg2 dialog;
        Run(dialog, Flags(1, 0, 0, 0), 1, ModalDriver::Press(kWarnContinue), seen);
        EXPECT_TRUE(seen.help);
    }
    {
        CVmchFY06WrDlg2 dialog;
        Run(dialog, Flags(1, 0, 0, 0), 0, ModalDriver::Press(kWarnContinue), seen);
        EXPECT_FALSE(seen.help) << "the country offers no help";
        // With the help flag at 0 the path is not even built, although the file exists at this
        // point.
        EXPECT_TRUE(dialog.GetHelpPath().IsEmpty());
    }
    DeleteFileW(chm.c_str());
}

// What the dialogs asked of the shell, in place of the shell.
std::vector<std::wstring>& ShellAsked() {
    static std::vector<std::wstring> asked;
    return asked;
}
BOOL WINAPI AskedWinHelp(HWND, LPCWSTR file, UINT command, ULONG_PTR) {
    // The command goes into the text, so a row checks the kind of call, its command and its file
    // in a single comparison.
    ShellAsked().push_back(L"winhelp " + std::to_wstring(command) + L" " + file);
    return TRUE;
}
HWND WINAPI AskedHtmlHelp(HWND, LPCWSTR file, UINT command, DWORD_PTR) {
    ShellAsked().push_back(L"htmlhelp " + std::to_wstring(command) + L" " + file);
    // Null means that no help window was opened; the dialog has to stay open all the same.
    return nullptr;
}
HINSTANCE WINAPI AskedOpen(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR, LPCWSTR, INT show) {
    ShellAsked().push_back(L"open " + std::wstring(verb) + L" " + std::to_wstring(show) + L" " + file);
    // ShellExecute reports success with a value above 32, and 33 is the smallest. The step through
    // ULONG_PTR widens the number to the size of a pointer.
    return reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(33));
}

// Help and Where to buy go to the shell and leave the warning open: a help
// file of another kind than ".chm" opens with WinHelp.
TEST_F(WarningDialogsTest, HelpAndWhereToBuyOpenThroughTheShell) {
    const std::wstring chm = ProgramFolderFile(L"QZVMCH.CHM"), hlp = ProgramFolderFile(L"QZVMCH.HLP");
    ASSERT_TRUE(WriteBytes(chm, "help"));
    ASSERT_TRUE(WriteBytes(hlp, "help"));
    ShellCalls shell;
    shell.winHelp = AskedWinHelp;
    shell.htmlHelp = AskedHtmlHelp;
    shell.shellExecute = AskedOpen;
    // The calls in force are kept and put back at the end. An ASSERT between the two places would
    // leave the test early with the replacements still set, so the checks in the loop are EXPECTs.
    const ShellCalls before = SetShellCalls(shell);
    struct Case {
        const char* name;
        int member;
        int button;
        std::wstring asked;
    };
    // The first member opens the .HLP file with WinHelp, the second the .CHM file with HtmlHelp.
    // In the last row the first "open" comes from AskedOpen, the second is the verb, and 1 is the
    // show command.
    const Case cases[] = {
        // The install path of the config printer ends in "\" itself.
        {"help of the first member", 0, kWarnHelp, L"winhelp 9 " + ProgramFolderFile(L"") + L"\\QZVMCH.HLP"},
        {"help of the second member", 1, kWarnHelp, L"htmlhelp 0 " + ProgramFolderFile(L"") + L"\\QZVMCH.CHM"},
        {"where to buy", 3, kWarnHowToBuy, L"open open 1 https://www.vexor.example/ink"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellAsked().clear();
        std::vector<std::wstring> asked;
        // The button, then Continue on the same window once the click is
        // handled: the window is still there for it.
        ModalDriver driver;
        // The two steps run in the order they were queued, on the same window. A button that
        // closed the dialog would leave the second step without a window, and Done would fail.
        driver.Expect(ModalKind::kDialog, ModalDriver::Press(c.button));
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& window) {
            // Copied before Continue is pressed, so the call must have been made by the click and
            // not by the end of the dialog.
            asked = ShellAsked();
            window.Press(kWarnContinue);
        });
        const CartridgeOutcome outcome = Flags(0, 0, 1, 0);
        INT_PTR result = 0;
        if (c.member == 0) {
            CVmchFY06WrDlg dialog;
            dialog.Setup(nullptr, nullptr, 1, outcome, StatusProfile().printerInfo.Snapshot());
            result = dialog.DoModal();
        } else if (c.member == 1) {
            CVmchFY06WrDlg2 dialog;
            dialog.Setup(nullptr, nullptr, 1, outcome, StatusProfile().printerInfo.Snapshot());
            result = dialog.DoModal();
        } else {
            CVmchFY06WrDlg4 dialog;
            // The help flag is 0 and the row still expects the buy button to work, so that button
            // does not depend on it.
            dialog.Setup(nullptr, nullptr, 0, outcome, StatusProfile().printerInfo.Snapshot());
            result = dialog.DoModal();
        }
        EXPECT_TRUE(driver.Done()) << driver.Report();
        EXPECT_EQ(result, IDOK) << "the dialog stayed for the user's answer";
        // Comparing whole lists also catches a second call for one click.
        EXPECT_EQ(asked, std::vector<std::wstring>{c.asked});
    }
    SetShellCalls(before);
    DeleteFileW(chm.c_str());
    DeleteFileW(hlp.c_str());
}

// A warning for a job that no longer waits ends before it shows.
TEST_F(WarningDialogsTest, AJobThatWaitsNoMoreIsNotWarned) {
    // Initialised but given no job, so nothing waits when the dialog looks at the meter.
    CProgressMeter idle;
    ASSERT_EQ(idle.Initialize(ConfigPrinter::kPrinter, L"FILE:"), 1);
    HWND notice = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    idle.SetNotice(kNoticeWindow, reinterpret_cast<LONG_PTR>(notice));
    // No step is queued: Done then holds at once, and seen() is what shows that no dialog came up.
    ModalDriver driver;
    CVmchFY06WrDlg dialog;
    dialog.Setup(nullptr, &idle, 0, Flags(1, 0, 0, 0), StatusProfile().printerInfo.Snapshot());
    EXPECT_EQ(dialog.DoModal(), kWarnClosed);
    EXPECT_TRUE(driver.Done()) << driver.Report();
    EXPECT_TRUE(driver.seen().empty()) << "nothing showed";
    HWND after = nullptr;
    // The notice window is read back after the run: a warning that ends early must leave the meter
    // with the caller's window, as one that was answered does.
    idle.GetNoticeWnd(&after);
    EXPECT_EQ(after, notice) << "the meter's notice window again";
    DestroyWindow(notice);
}

// The member of a country rule's kind, when the module has its template.
TEST_F(WarningDialogsTest, TheKindChoosesTheMember) {
    struct Case {
        int kind;
        UINT headline;  // the member's first string
    };
    // Kinds 1 to 3 choose the member whose strings start at 33000 + 200 * kind, so 2 gives 33400.
    // Kinds outside that range, here -1 and 4, fall back on the first member, as 0 does.
    const Case cases[] = {{-1, 33000}, {0, 33000}, {1, 33200}, {2, 33400}, {3, 33600}, {4, 33000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ModalDriver driver;
        std::wstring headline;
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& window) {
            // The headline is read before the press, which ends the dialog, and serves to tell the
            // members apart.
            headline = ItemText(window.window, kWarnHeadline);
            window.Press(kWarnContinue);
        });
        EXPECT_EQ(RunCartridgeWarning(c.kind, nullptr, nullptr, nullptr, 0, Flags(1, 0, 0, 0),
                                      StatusProfile().printerInfo.Snapshot()), IDOK);
        EXPECT_TRUE(driver.Done()) << driver.Report();
        EXPECT_EQ(headline, String(c.headline, m_resources));
    }
    // A module with the first member only: every kind shows it.
    CRefString::SetResourceModule(GetModuleHandleW(nullptr));
    for (int kind : {1, 2, 3}) {
        ModalDriver driver;
        std::wstring caption;
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& window) {
            EXPECT_NE(GetDlgItem(window.window, kWarnContinue), nullptr);
            // The extra text belongs to the third and fourth member, so its absence shows that
            // kinds 2 and 3 really got the first template.
            EXPECT_EQ(GetDlgItem(window.window, kWarnExtra), nullptr);
            window.Press(IDCANCEL);
        });
        EXPECT_EQ(RunCartridgeWarning(kind, nullptr, nullptr, nullptr, 0, Flags(1, 0, 0, 0),
                                      StatusProfile().printerInfo.Snapshot()), IDCANCEL) << kind;
        EXPECT_TRUE(driver.Done()) << driver.Report();
    }
    // No module that has it: no dialog at all.
    CRefString::SetResourceModule(nullptr);
    // With no dialog there is nobody to press a button, so callers must take -1 as a warning that
    // was not shown and not as an answer.
    EXPECT_EQ(RunCartridgeWarning(0, nullptr, nullptr, nullptr, 0, Flags(1, 0, 0, 0),
                                  StatusProfile().printerInfo.Snapshot()), -1);
}

}  // namespace
