// The custom settings dialog and its two small dialogs: the name rules,
// storing and deleting in both modes, the full table, a user custom file
// that cannot be written, and export and import through the common file
// boxes, with name conflicts, files the import refuses and another writer
// of the user custom file meanwhile.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "SheetTestSupport.h"
#include "pages/CustomSettingsDialog.h"
#include "settings/Data.h"
#include "sheets/PageFramework.h"
#include "tests/common/RefusedWrites.h"
#include "tests/common/TestSupport.h"
#include "tests/common/modal/ModalDriver.h"

namespace {

// Control ids of the custom settings dialog. The list allows several selections, so the tests read
// and set it with the multiple-selection list box messages, and the export and import buttons are
// used with the list mode model.
constexpr int kList = 2601, kName = 2602, kStore = 2603, kDelete = 2604, kClose = 2605, kExport = 2606, kImport = 2607;
constexpr int kFileName = 1148;  // the file box's name

// The data is loaded before the path is asked for. The qualified call picks the member of CUcf
// itself, without virtual dispatch.
std::wstring UserFilePath(DialogPage& page) {
    page.data()->EnsureLoaded();
    return page.data()->CUcf::GetFilePath();
}

// The dialog is modal, so this call does not return until the dialog has ended. The steps must
// therefore be queued in the driver beforehand, and the check afterwards fails when some of them
// were not reached. That failure does not stop the function, and the caller still gets the
// dialog's result.
INT_PTR RunCustom(DialogPage& page, ModalDriver& driver) {
    const INT_PTR result = RunSubDialog(page.window(), CustomSettingsDlgProc, kCustomSettingsTemplate);
    EXPECT_TRUE(driver.Done()) << driver.Report();
    return result;
}

// An id of 0 leaves the box's text unchecked. Both values are captured by copy because the step
// runs long after this function has returned.
ModalDriver::Step Answer(int button, UINT id = 0) {
    return [button, id](ModalWindow& box) {
        if (id) {
            EXPECT_EQ(box.text, DemoText(id));
        }
        // Pressing comes last: it answers the box, so the text has to be read before it.
        box.Press(button);
    };
}

// A table message's box: its caption and text, then OK.
ModalDriver::Step TableMessage(UINT caption, UINT text) {
    // The two string ids are copied into the step, which outlives this call.
    return [caption, text](ModalWindow& box) {
        EXPECT_EQ(box.caption, DemoText(caption));
        EXPECT_EQ(box.text, DemoText(text));
        box.Press(IDOK);
    };
}

// The path is copied into the step, so a caller may pass a temporary string.
ModalDriver::Step PickFile(const std::wstring& path) {
    return [path](ModalWindow& files) {
        files.Type(kFileName, path.c_str());
        files.Press(IDOK);
    };
}

// Copies the first kDevModeSnapshotBytes bytes of the live record. Because it is a copy, a result
// taken before a dialog runs can be compared with one taken afterwards, whatever the dialog did to
// the record meanwhile.
std::vector<BYTE> RecordOf(CData& data) {
    const auto* bytes = reinterpret_cast<const BYTE*>(data.GetWholeDevMode());
    return std::vector<BYTE>(bytes, bytes + kDevModeSnapshotBytes);
}

void SelectAll(HWND dialog) {
    // An index of -1 makes LB_SETSEL select all the entries, which works in a multiple-selection
    // list box.
    SendDlgItemMessageW(dialog, kList, LB_SETSEL, TRUE, -1);
    // A list box does not notify its parent when its selection is set by message, so the
    // notification is sent by hand: the code in the high word, the control id in the low word and
    // the list's handle in lParam. Without it the dialog would not learn of the new selection.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kList, LBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dialog, kList)));
}

}  // namespace

// Walks typed names through one open dialog. The name box is the source: from its text follow the
// state of the store and delete buttons and the list's selection. The last part goes the other
// way, from the selection to the name box.
TEST(CustomSettingsDialog, TheNameDecidesStoreDeleteAndTheSelection) {
    DialogPage page(kBase);
    FreshUserFile file(*page.data());
    AddUserSettingOf(page, L"Holiday");
    AddUserSettingOf(page, L"Letters");
    const std::wstring forty(40, L'A');
    // Store needs a usable name and delete needs the name of a stored setting. Blanks and the two
    // table texts 1601 and 1650 allow neither. "Holiday trip" can be stored but not deleted and
    // selects nothing, so a name has to match as a whole, not by its beginning. Forty letters come
    // back as 31.
    const struct {
        std::wstring typed;
        bool store, erase;
        int selected;  // list position, -1 none
        std::wstring text;
    } cases[] = {
        {L" \t  ", false, false, -1, L" \t  "},
        {DemoText(1601), false, false, -1, DemoText(1601)},
        {DemoText(1650), false, false, -1, DemoText(1650)},
        {L"Holiday", true, true, 0, L"Holiday"},  // the oldest setting is on top
        {L"Letters", true, true, 1, L"Letters"},
        {L"Holiday trip", true, false, -1, L"Holiday trip"},
        {forty, true, false, -1, std::wstring(31, L'A')},
    };
    ModalDriver driver;
    driver.Expect(ModalKind::kDialog, [&](ModalWindow& dialog) {
        HWND d = dialog.window;
        EXPECT_EQ(look::ListBox(d, kList), (std::vector<std::wstring>{L"Holiday", L"Letters"}));
        EXPECT_FALSE(look::Enabled(d, kStore));
        EXPECT_FALSE(look::Shown(d, kExport)) << "simple mode";
        // The cases share one dialog, so their order matters: "Letters" leaves position 1
        // selected, and "Holiday trip" right after it shows that a name without a match clears the
        // selection again.
        for (const auto& c : cases) {
            act::Type(d, kName, c.typed.c_str());
            EXPECT_EQ(look::Enabled(d, kStore), c.store) << std::string(c.typed.begin(), c.typed.end());
            EXPECT_EQ(look::Enabled(d, kDelete), c.erase) << std::string(c.typed.begin(), c.typed.end());
            int selected = -1;
            // The position is fetched when exactly one entry is selected, since the buffer holds a
            // single int. With none or several selected, the value stays -1.
            if (SendDlgItemMessageW(d, kList, LB_GETSELCOUNT, 0, 0) == 1)
                SendDlgItemMessageW(d, kList, LB_GETSELITEMS, 1, reinterpret_cast<LPARAM>(&selected));
            EXPECT_EQ(selected, c.selected) << std::string(c.typed.begin(), c.typed.end());
            // Reading the text back shows what the box kept, which differs from what was typed in
            // the last case: 40 letters in, 31 left.
            EXPECT_EQ(look::Text(d, kName), c.text);
        }
        // Choosing an entry writes its name.
        SendDlgItemMessageW(d, kList, LB_SETSEL, FALSE, -1);
        // The name box still holds the 31 letters of the last case, so "Letters" can get there
        // only through this selection.
        SendDlgItemMessageW(d, kList, LB_SETSEL, TRUE, 1);
        SendMessageW(d, WM_COMMAND, MAKEWPARAM(kList, LBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(d, kList)));
        EXPECT_EQ(look::Text(d, kName), L"Letters");
        EXPECT_TRUE(look::Enabled(d, kDelete));
        act::Escape(d);
    });
    // Escape ends the dialog with IDCANCEL, and nothing was stored on the way.
    EXPECT_EQ(RunCustom(page, driver), IDCANCEL);
}

// Follows a new name through a store in simple mode: the user settings, the record's reference to
// the setting and the fields the page shares with its dialogs must all agree afterwards.
TEST(CustomSettingsDialog, StoringANewSettingNamesItInTheRecord) {
    DialogPage page(kBase, [](CDevMode& d) { d.SetGamma(180); });
    FreshUserFile file(*page.data());
    AddUserSettingOf(page, L"Holiday");
    ModalDriver driver;
    driver.Expect(ModalKind::kDialog, [](ModalWindow& dialog) {
        act::Type(dialog.window, kName, L"Evening");
        dialog.Press(kStore);
    });
    EXPECT_EQ(RunCustom(page, driver), IDOK) << "simple mode ends with the store";
    // These names come newest first, while the dialog's list shows the oldest on top. "Evening",
    // stored last, is therefore at position 0 here.
    EXPECT_EQ(UserSettingNames(page), (std::vector<std::wstring>{L"Evening", L"Holiday"}));
    int id = 0, main = 0;
    // Position 0 is the setting just stored, so this is the id that the record must now carry at
    // offset 956.
    page.data()->GetUserSettingId(0, &id);
    page.data()->GetItemCountMain(&main);
    EXPECT_EQ(PeekAt<DWORD>(page.record(), 956), static_cast<DWORD>(id));
    EXPECT_EQ(page.shared.loadedSetting, 1);
    // With the new setting at position 0 of the user settings, its number equals the count of main
    // items.
    EXPECT_EQ(page.shared.loadedSettingNumber, static_cast<UINT32>(main));
    // A new name leaves this at 0; storing over an existing setting sets it to 1, as the next test
    // shows.
    EXPECT_EQ(page.shared.loadedFromList, 0);
    // The snapshot for undoing the dialog's changes must not outlive the dialog.
    EXPECT_EQ(page.shared.subDialogSnapshot, nullptr);
}

// Runs the same store twice, once with the question declined and once with it accepted, each time
// on a fresh page and user file so that the first round cannot influence the second.
TEST(CustomSettingsDialog, StoringOverANameAsksFirst) {
    for (int answer : {IDCANCEL, IDOK}) {
        DialogPage page(kBase);
        FreshUserFile file(*page.data());
        const int id = AddUserSettingOf(page, L"Holiday");
        AddUserSettingOf(page, L"Letters");
        // Taken after both settings are in the file, so a later difference can come only from the
        // dialog.
        const std::vector<BYTE> before = ReadFileBytes(UserFilePath(page));
        ModalDriver driver;
        driver.Expect(ModalKind::kDialog,
                      [](ModalWindow& dialog) {
                          act::Type(dialog.window, kName, L"Holiday");
                          dialog.Press(kStore);
                      })
            .Expect(ModalKind::kMessageBox, Answer(answer, 8021));
        // A declined question returns to the open dialog, which then needs one more step to be
        // closed. An accepted one ends the dialog, and a further step would be left over in the
        // driver.
        if (answer == IDCANCEL) driver.Expect(ModalKind::kDialog, [](ModalWindow& dialog) { act::Escape(dialog.window); });
        const INT_PTR result = RunCustom(page, driver);
        if (answer == IDCANCEL) {
            EXPECT_EQ(result, IDCANCEL) << "the dialog stayed open";
            EXPECT_EQ(ReadFileBytes(UserFilePath(page)), before) << "declining leaves the file alone";
            EXPECT_EQ(page.shared.loadedSetting, 0);
        } else {
            EXPECT_EQ(result, IDOK);
            EXPECT_EQ(page.shared.loadedFromList, 1);
            EXPECT_EQ(PeekAt<DWORD>(page.record(), 956), static_cast<DWORD>(id)) << "the setting keeps its id";
            // The overwritten setting keeps its place as well: "Holiday" was stored first and is
            // still last in this newest-first order.
            EXPECT_EQ(UserSettingNames(page), (std::vector<std::wstring>{L"Letters", L"Holiday"}));
        }
    }
}

// Storing over a name: a colour dialog snapshot of settings mode 2 that
// refers to the stored setting's id becomes mode 5; one that refers to
// another setting, or is of another mode, stays as it was.
TEST(CustomSettingsDialog, StoringOverANameLetsTheColourSnapshotGo) {
    // The field storedId chooses whose id goes into the snapshot, that of "Holiday", which is
    // stored over, or that of "Letters". Mode and id must both fit for the change: mode 2 with the
    // id of "Holiday" gives 5, while changing either one leaves the mode alone.
    const struct {
        const char* name;
        short mode;
        bool storedId;
        short after;
    } cases[] = {
        {"mode 2 of the stored setting", 2, true, 5},
        {"mode 2 of another setting", 2, false, 2},
        {"mode 3 of the stored setting", 3, true, 3},
    };
    for (const auto& c : cases) {
        DialogPage page(kBase);
        FreshUserFile file(*page.data());
        const int holiday = AddUserSettingOf(page, L"Holiday");
        const int letters = AddUserSettingOf(page, L"Letters");
        // The snapshot is a copy of the record, so the values poked into it below do not change
        // the live record that the dialog works on.
        page.shared.colorSnapshot = TakeDevModeSnapshot(page.data());
        ASSERT_NE(page.shared.colorSnapshot, nullptr);
        const DWORD refers = static_cast<DWORD>(c.storedId ? holiday : letters);
        // The snapshot is plain bytes: the mode is a short at offset 452 and the setting's id a
        // DWORD at offset 956. Copying with memcpy avoids casts and alignment questions, and the
        // same offsets are read back after the dialog.
        std::memcpy(page.shared.colorSnapshot + 452, &c.mode, sizeof c.mode);
        std::memcpy(page.shared.colorSnapshot + 956, &refers, sizeof refers);
        ModalDriver driver;
        driver
            .Expect(ModalKind::kDialog,
                    [](ModalWindow& dialog) {
                        act::Type(dialog.window, kName, L"Holiday");
                        dialog.Press(kStore);
                    })
            .Expect(ModalKind::kMessageBox, Answer(IDOK, 8021));
        EXPECT_EQ(RunCustom(page, driver), IDOK) << c.name;
        short mode = 0;
        DWORD id = 0;
        std::memcpy(&mode, page.shared.colorSnapshot + 452, sizeof mode);
        std::memcpy(&id, page.shared.colorSnapshot + 956, sizeof id);
        EXPECT_EQ(mode, c.after) << c.name;
        EXPECT_EQ(id, refers) << c.name << ": the reference itself stays";
    }
}

// Fills the table to its limit and then tries one name more. The refusal must keep the dialog open
// and leave the table as it was.
TEST(CustomSettingsDialog, AFullTableRefusesANewName) {
    DialogPage page(kBase);
    FreshUserFile file(*page.data());
    int most = 0;
    // This count is taken as the table's capacity: after that many settings the next new name is
    // refused.
    page.data()->GetItemCountD(&most);
    for (int i = 0; i < most; ++i) AddUserSettingOf(page, (L"Setting " + std::to_wstring(i)).c_str());
    bool stillOpen = false;
    ModalDriver driver;
    driver
        .Expect(ModalKind::kDialog,
                [](ModalWindow& dialog) {
                    act::Type(dialog.window, kName, L"One more");
                    dialog.Press(kStore);
                })
        .Expect(ModalKind::kMessageBox,
                [](ModalWindow& box) {
                    EXPECT_EQ(box.text, DemoText(8017));
                    EXPECT_EQ(box.caption, DemoText(8018));
                    box.Press(IDOK);
                })
        .Expect(ModalKind::kDialog, [&](ModalWindow& dialog) {
            stillOpen = true;
            act::Escape(dialog.window);
        });
    RunCustom(page, driver);
    EXPECT_TRUE(stillOpen);
    // A position of -1 means that no setting has this name.
    EXPECT_EQ(page.data()->FindUserSetting(L"One more"), -1);
    EXPECT_EQ(static_cast<int>(UserSettingNames(page).size()), most);
}

TEST(CustomSettingsDialog, CancelAfterAStoreThatStoppedPutsTheRecordBack) {
    // A store of correction 6 first sets the correction of the mode; when
    // the store then stops (a full table, a declined overwrite) the dialog
    // stays open, and its Cancel still puts the whole record back.
    for (bool full : {true, false}) {
        SCOPED_TRACE(full ? "a full table" : "a declined overwrite");
        DialogPage page(kBase, [](CDevMode& d) { d.SetCorrectionMethod(6); });
        FreshUserFile file(*page.data());
        // A declined overwrite needs just one setting, "Setting 0", whose name is then typed
        // again. The full table case replaces the 1 with the table's capacity.
        int most = 1;
        if (full) page.data()->GetItemCountD(&most);
        for (int i = 0; i < most; ++i) AddUserSettingOf(page, (L"Setting " + std::to_wstring(i)).c_str());
        // Taken after the settings are added and right before the dialog opens, so it is the state
        // that Cancel has to bring back.
        const std::vector<BYTE> before = RecordOf(*page.data());
        ModalDriver driver;
        driver
            .Expect(ModalKind::kDialog,
                    [&](ModalWindow& dialog) {
                        act::Type(dialog.window, kName, full ? L"One more" : L"Setting 0");
                        dialog.Press(kStore);
                    })
            .Expect(ModalKind::kMessageBox, Answer(full ? IDOK : IDCANCEL, full ? 8017 : 8021))
            .Expect(ModalKind::kDialog, [&](ModalWindow& dialog) {
                // Without this check the comparison after the dialog would also pass if the store
                // had never touched the record.
                EXPECT_NE(RecordOf(*page.data()), before) << "the store changed the live record";
                act::Escape(dialog.window);
            });
        EXPECT_EQ(RunCustom(page, driver), IDCANCEL);
        EXPECT_EQ(RecordOf(*page.data()), before);
        EXPECT_EQ(page.shared.subDialogSnapshot, nullptr);
    }
}

// A change that cannot be written is not said to be kept: the dialog tells
// and stays, its list and the file as they were. Another program holds the
// file open.
TEST(CustomSettingsDialog, StoreAndDeleteThatCannotBeWrittenAreTold) {
    // The model decides the mode: kBase gives simple mode and kDialogsModel list mode. A new name
    // is stored without a question, hence the 0, while overwriting asks with text 8021 and
    // deleting with 8019.
    const struct {
        const char* what;
        const wchar_t* model;
        const wchar_t* name;
        int button;
        UINT question;  // answered OK first (0 none)
    } cases[] = {{"a new setting, simple mode", kBase, L"Evening", kStore, 0},
                 {"over a setting, list mode", kDialogsModel, L"Holiday", kStore, 8021},
                 {"a deletion, list mode", kDialogsModel, L"Holiday", kDelete, 8019},
                 {"a deletion, simple mode", kBase, L"Holiday", kDelete, 8019}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DialogPage page(c.model);
        FreshUserFile file(*page.data());
        AddUserSettingOf(page, L"Holiday");
        const std::wstring user = UserFilePath(page);
        const std::vector<BYTE> before = ReadFileBytes(user);
        // Declared outside the steps because the file is taken in one step and let go in a later
        // one.
        std::unique_ptr<FileHeldOpen> held;
        bool stayed = false;
        ModalDriver driver;
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& dialog) {
            act::Type(dialog.window, kName, c.name);
            // The file is held just before the button is pressed. Setting up the page and opening
            // the dialog thus happen with the file still free, and the write is what meets the
            // open file.
            held = std::make_unique<FileHeldOpen>(user);
            // Inside a lambda this assertion returns from the lambda alone, so the button is not
            // pressed when the file could not be held.
            ASSERT_TRUE(held->held());
            dialog.Press(c.button);
        });
        // The steps must be queued in the order in which the boxes appear: first the question, if
        // there is one, then the message about the failed write, then the dialog again.
        if (c.question) driver.Expect(ModalKind::kMessageBox, Answer(IDOK, c.question));
        driver.Expect(ModalKind::kMessageBox, TableMessage(8018, 5040));
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& dialog) {
            stayed = true;
            EXPECT_EQ(look::ListBox(dialog.window, kList), (std::vector<std::wstring>{L"Holiday"}));
            held.reset();
            act::Escape(dialog.window);
        });
        RunCustom(page, driver);
        EXPECT_TRUE(stayed);
        EXPECT_EQ(ReadFileBytes(user), before);
        // The settings in memory must match the unchanged file too; a deletion that failed may not
        // have removed "Holiday" from them.
        EXPECT_EQ(UserSettingNames(page), (std::vector<std::wstring>{L"Holiday"}));
        EXPECT_EQ(page.shared.loadedSetting, 0);
    }
}

// Deletes the setting the record refers to, then another one, then declines. Deleting the one in
// use moves the record from mode 2 to mode 5 and ends the dialog with 1; deleting another keeps
// mode 2 and gives 0, so the caller can tell the two apart.
TEST(CustomSettingsDialog, DeletingTheSettingInUseLetsGoOfIt) {
    const struct {
        const wchar_t* deleted;
        int answer;
        INT_PTR result;
        int mode;
        std::vector<std::wstring> left;
    } cases[] = {{L"Holiday", IDOK, 1, 5, {L"Letters"}},
                 {L"Letters", IDOK, 0, 2, {L"Holiday"}},
                 {L"Holiday", IDCANCEL, IDCANCEL, 2, {L"Letters", L"Holiday"}}};
    for (const auto& c : cases) {
        DialogPage page(kBase);
        FreshUserFile file(*page.data());
        const int id = AddUserSettingOf(page, L"Holiday");
        AddUserSettingOf(page, L"Letters");
        // The record is made to use "Holiday" in two steps: its id goes into the record, then the
        // mode becomes 2. Each case starts from this state.
        page.data()->GetWholeDevMode()->priv.userSettingId = static_cast<DWORD>(id);
        page.data()->SetCmModeTwo();
        ModalDriver driver;
        driver
            .Expect(ModalKind::kDialog,
                    [&](ModalWindow& dialog) {
                        act::Type(dialog.window, kName, c.deleted);
                        dialog.Press(kDelete);
                    })
            .Expect(ModalKind::kMessageBox, Answer(c.answer, 8019));
        // Declining leaves the dialog open, and the Escape queued here is where the IDCANCEL of
        // the third case comes from.
        if (c.answer == IDCANCEL) driver.Expect(ModalKind::kDialog, [](ModalWindow& dialog) { act::Escape(dialog.window); });
        EXPECT_EQ(RunCustom(page, driver), c.result);
        EXPECT_EQ(page.data()->GetSettingsMode(), c.mode);
        EXPECT_EQ(UserSettingNames(page), c.left);
    }
}

// One long pass through list mode, in which export, deletion and import return to the same open
// dialog. Two settings are exported, one is deleted, and the import then meets one taken name and
// one free name.
TEST(CustomSettingsDialog, ListModeExportsAndImportsWithARename) {
    DialogPage page(kDialogsModel);
    FreshUserFile file(*page.data());
    ScratchFolder folder;
    const std::wstring exported = folder.File(L"kept.csf");
    AddUserSettingOf(page, L"Alpha");
    AddUserSettingOf(page, L"Beta");
    ModalDriver driver;
    driver
        .Expect(ModalKind::kDialog,
                [](ModalWindow& dialog) {
                    EXPECT_TRUE(look::Shown(dialog.window, kExport));
                    EXPECT_FALSE(look::Enabled(dialog.window, kExport)) << "nothing selected yet";
                    // Selecting everything enables export but leaves the name box empty, since no
                    // single name stands for several entries.
                    SelectAll(dialog.window);
                    EXPECT_TRUE(look::Enabled(dialog.window, kExport));
                    EXPECT_EQ(look::Text(dialog.window, kName), L"") << "several selected";
                    dialog.Press(kExport);
                })
        .Expect(ModalKind::kFileBox, PickFile(exported))
        .Expect(ModalKind::kMessageBox, TableMessage(5037, 5039))
        // Beta goes; the dialog stays open in list mode.
        .Expect(ModalKind::kDialog,
                [](ModalWindow& dialog) {
                    act::Type(dialog.window, kName, L"Beta");
                    dialog.Press(kDelete);
                })
        .Expect(ModalKind::kMessageBox, Answer(IDOK))
        .Expect(ModalKind::kDialog,
                [](ModalWindow& dialog) {
                    EXPECT_EQ(look::ListBox(dialog.window, kList), (std::vector<std::wstring>{L"Alpha"}));
                    dialog.Press(kImport);
                })
        .Expect(ModalKind::kFileBox, PickFile(exported))
        // Alpha is taken: renamed; Beta comes back under its name.
        .Expect(ModalKind::kDialog,
                [](ModalWindow& conflict) {
                    // The question shows the taken name in angle brackets. The button pressed next
                    // opens the rename dialog, so that dialog has to be the next step in the
                    // queue.
                    EXPECT_EQ(look::Text(conflict.window, 5027), L"<Alpha>");
                    conflict.Press(5030);
                })
        .Expect(ModalKind::kDialog,
                [](ModalWindow& rename) {
                    EXPECT_EQ(look::Text(rename.window, 5033), L"Alpha");
                    // The rename dialog opens with OK disabled; it takes a typed name to enable
                    // it.
                    EXPECT_FALSE(look::Enabled(rename.window, IDOK));
                    act::Type(rename.window, 5035, L"Alpha again");
                    rename.Press(IDOK);
                })
        .Expect(ModalKind::kMessageBox, TableMessage(5038, 5039))
        .Expect(ModalKind::kDialog, [](ModalWindow& dialog) {
            // Oldest first: "Alpha" never left, "Alpha again" was imported before "Beta", and
            // "Beta" has lost its old place because it was deleted and stored anew.
            EXPECT_EQ(look::ListBox(dialog.window, kList), (std::vector<std::wstring>{L"Alpha", L"Alpha again", L"Beta"}));
            dialog.Press(kClose);
        });
    // Close ends list mode with IDOK.
    EXPECT_EQ(RunCustom(page, driver), IDOK);
    EXPECT_EQ(UserSettingNames(page), (std::vector<std::wstring>{L"Beta", L"Alpha again", L"Alpha"}));
    // What is in memory is what the file holds.
    page.data()->Reset();
    // After the reset the names have to be loaded from the file again, so the same result shows
    // that the import was written and not just kept in memory.
    EXPECT_EQ(UserSettingNames(page), (std::vector<std::wstring>{L"Beta", L"Alpha again", L"Alpha"}));
}

// Runs the rename dialog by itself. The shared pendingSettingName carries the taken name in and
// the accepted name out. Blanks are stopped by a disabled OK, while a taken name and a table text
// get as far as OK and are refused there with a message, after which the dialog stays open.
TEST(CustomSettingsDialog, TheRenameDialogRefusesATakenName) {
    DialogPage page(kDialogsModel);
    FreshUserFile file(*page.data());
    AddUserSettingOf(page, L"Alpha");
    AddUserSettingOf(page, L"Beta");
    // This must be set before the dialog starts, as the import does not run here to provide it.
    wcscpy_s(page.shared.pendingSettingName, L"Alpha");
    ModalDriver driver;
    driver
        .Expect(ModalKind::kDialog,
                [](ModalWindow& rename) {
                    act::Type(rename.window, 5035, L"  ");
                    EXPECT_FALSE(look::Enabled(rename.window, IDOK));
                    act::Type(rename.window, 5035, L"Beta");
                    EXPECT_TRUE(look::Enabled(rename.window, IDOK));
                    rename.Press(IDOK);
                })
        .Expect(ModalKind::kMessageBox, TableMessage(5038, 5045))
        .Expect(ModalKind::kDialog,
                [](ModalWindow& rename) {
                    act::Type(rename.window, 5035, DemoText(1620).c_str());
                    rename.Press(IDOK);
                })
        .Expect(ModalKind::kMessageBox, TableMessage(5038, 5045))
        .Expect(ModalKind::kDialog, [](ModalWindow& rename) {
            act::Type(rename.window, 5035, std::wstring(50, L'g').c_str());
            rename.Press(IDOK);
        });
    EXPECT_EQ(RunSubDialog(page.window(), RenameSettingDlgProc, kRenameSettingTemplate), IDOK);
    // The dialog is started directly and not through RunCustom, so the check for steps left over
    // has to be made here.
    EXPECT_TRUE(driver.Done()) << driver.Report();
    EXPECT_EQ(std::wstring(page.shared.pendingSettingName), std::wstring(31, L'g')) << "cut to 31 as it was typed";
}

TEST(CustomSettingsDialog, ExportTakesTheFirstHundredSelected) {
    DialogPage page(kDialogsModel);
    FreshUserFile file(*page.data());
    ScratchFolder folder;
    const std::wstring exported = folder.File(L"many.csf");
    // The names S1000 to S1149 have equal length, so they sort alike as text and as numbers. With
    // 150 of them the selection goes well past the hundred that are exported.
    for (int i = 0; i < 150; ++i) AddUserSettingOf(page, (L"S" + std::to_wstring(1000 + i)).c_str());
    std::vector<std::wstring> listed;
    ModalDriver driver;
    driver
        .Expect(ModalKind::kDialog,
                [&](ModalWindow& dialog) {
                    // The listed order is kept to compare with the file, where record k must be
                    // the entry at list position k.
                    listed = look::ListBox(dialog.window, kList);
                    SelectAll(dialog.window);
                    dialog.Press(kExport);
                })
        .Expect(ModalKind::kFileBox, PickFile(exported))
        .Expect(ModalKind::kMessageBox, TableMessage(5037, 5039))
        .Expect(ModalKind::kDialog, ModalDriver::Press(kClose));
    RunCustom(page, driver);
    const std::vector<BYTE> bytes = ReadFileBytes(exported);
    // The size is asserted first because everything below reads at fixed offsets: a header and
    // then 100 records of equal size.
    ASSERT_EQ(bytes.size(), kExportHeaderSize + 100u * kUserSettingSize);
    // The word at offset 4 of the header is the number of records.
    EXPECT_EQ(PeekAt<WORD>(bytes, 4), 100);
    ASSERT_EQ(listed.size(), 150u);
    // Steps of 33 visit records 0, 33, 66 and 99, so both the first and the last exported record
    // are among those compared.
    for (size_t k = 0; k < 100; k += 33) {
        // A record's short name starts at its offset 408 as a narrow string with a terminating
        // zero. For k = 33 that is the header size plus 33 record sizes plus 408.
        const char* name = reinterpret_cast<const char*>(bytes.data() + kExportHeaderSize + k * kUserSettingSize + 408);
        // Each char is widened on its own, which is enough for these plain ASCII names.
        EXPECT_EQ(std::wstring(name, name + strlen(name)), listed[k]) << k;
    }
}

namespace {

// Import answers of a test: one per conflict, in order, then skip.
class ScriptedPrompts : public ImportPrompts {
public:
    explicit ScriptedPrompts(std::vector<std::pair<int, std::wstring>> answers) : m_answers(std::move(answers)) {}
    // Notes the taken name first, because a rename overwrites the same buffer. The hook runs next,
    // so whatever it does to the files happens before the import goes on. Once the scripted
    // answers are used up, further conflicts are skipped, and an empty script skips them all.
    int NameConflict(wchar_t* pendingName) override {
        conflicts.push_back(pendingName);
        if (onConflict) onConflict();
        if (m_next >= m_answers.size()) return kConflictSkip;
        const auto& [answer, name] = m_answers[m_next++];
        // The buffer is a bare pointer here, so its size of 64 characters has to be given by hand;
        // a scripted name must fit with its terminating zero.
        if (answer == kConflictRenamed) wcscpy_s(pendingName, 64, name.c_str());
        return answer;
    }
    void MarkedRecord(const wchar_t* shortName) override { marked.push_back(shortName); }
    std::vector<std::wstring> conflicts, marked;
    // Runs at each conflict, not just the first. Tests that set it leave one name taken, so their
    // change to the files is made once.
    std::function<void()> onConflict;

private:
    std::vector<std::pair<int, std::wstring>> m_answers;
    size_t m_next = 0;
};

// An export file of the page's settings of these names, left in the user
// custom file afterwards only when kept.
std::vector<BYTE> ExportOf(DialogPage& page, const std::vector<const wchar_t*>& names, const std::wstring& path) {
    for (const wchar_t* name : names) AddUserSettingOf(page, name);
    std::vector<int> positions;
    // Positions 0 to n-1 stand for the named settings only if the table was empty before, so
    // callers start from a fresh user file. The settings stay in the table after the export, and a
    // test that wants a name free again deletes it.
    for (size_t k = 0; k < names.size(); ++k) positions.push_back(static_cast<int>(k));
    // One element more than the 32 characters copied, which leaves room for the terminating zero.
    wchar_t model[33] = {};
    wcsncpy_s(model, 33, page.data()->GetModelNamePtr(), 32);
    EXPECT_EQ(page.data()->ExportUserSettings(model, path.c_str(), positions.data(), static_cast<int>(positions.size())), 1);
    return ReadFileBytes(path);
}

}  // namespace

// The exported settings remain stored, so importing the same file meets a conflict for each
// record. The first import skips both, and the second overwrites one and renames the other.
TEST(CustomSettingsImport, TakenNamesSkippedOverwrittenOrRenamed) {
    DialogPage page(kDialogsModel);
    FreshUserFile file(*page.data());
    ScratchFolder folder;
    const std::wstring path = folder.File(L"two.csf");
    ExportOf(page, {L"Alpha", L"Beta"}, path);
    int alpha = 0;
    // Remembered to show later that overwriting keeps the setting's identity and does not delete
    // and add it.
    page.data()->GetUserSettingId(page.data()->FindUserSetting(L"Alpha"), &alpha);
    {
        // Every name taken, every record skipped: still a success, the file saved.
        ScriptedPrompts prompts({});
        const ImportOutcome outcome = ImportUserSettingsFile(&page.context, path.c_str(), prompts);
        EXPECT_TRUE(outcome.imported);
        EXPECT_EQ(outcome.refusal, 0);
        EXPECT_EQ(prompts.conflicts, (std::vector<std::wstring>{L"Alpha", L"Beta"})) << "in list order";
        EXPECT_EQ(UserSettingNames(page), (std::vector<std::wstring>{L"Beta", L"Alpha"}));
    }
    {
        // The answers are used in the order of the conflicts: "Alpha" is overwritten and "Beta"
        // comes in as "Alpha copy". Only the renamed record adds a setting, which therefore stands
        // first in the newest-first names.
        ScriptedPrompts prompts({{kConflictOverwrite, L""}, {kConflictRenamed, L"Alpha copy"}});
        EXPECT_TRUE(ImportUserSettingsFile(&page.context, path.c_str(), prompts).imported);
        EXPECT_EQ(UserSettingNames(page), (std::vector<std::wstring>{L"Alpha copy", L"Beta", L"Alpha"}));
        int kept = 0;
        page.data()->GetUserSettingId(page.data()->FindUserSetting(L"Alpha"), &kept);
        EXPECT_EQ(kept, alpha) << "an overwritten setting keeps its id";
    }
}

TEST(CustomSettingsImport, FilesTheImportRefusesLeaveTheUserFileAlone) {
    DialogPage page(kDialogsModel);
    FreshUserFile file(*page.data());
    ScratchFolder folder;
    const std::wstring good = folder.File(L"good.csf");
    const std::vector<BYTE> valid = ExportOf(page, {L"One", L"Two"}, good);
    // Both names are freed, so no case is held up by a conflict, and any record that slipped in
    // would show up beside "Stays".
    page.data()->DeleteUserSetting(L"One");
    page.data()->DeleteUserSetting(L"Two");
    AddUserSettingOf(page, L"Stays");
    const std::wstring user = UserFilePath(page);
    // Each change spoils one thing in a valid two-record file. The refusal tells which check
    // failed: 21 for version, size or count, 22 for the model key at offset 12, 23 for the model
    // name at offset 28, 24 for lack of room. A count of 3 with two records present gives 21. An
    // exclusive or with a nonzero value alters the byte whatever it was.
    const struct {
        const char* name;
        std::function<void(std::vector<BYTE>&)> change;
        int refusal;
    } cases[] = {
        {"an old version number", [](std::vector<BYTE>& b) { PokeAt<WORD>(b, 0, 0x0900); }, 21},
        {"the word after the version", [](std::vector<BYTE>& b) { PokeAt<WORD>(b, 2, 1); }, 21},
        {"shorter than its header", [](std::vector<BYTE>& b) { b.resize(200); }, 21},
        {"a record cut short", [](std::vector<BYTE>& b) { b.resize(b.size() - 100); }, 21},
        {"more records than it holds", [](std::vector<BYTE>& b) { PokeAt<WORD>(b, 4, 3); }, 21},
        {"another model key", [](std::vector<BYTE>& b) { b[12] ^= 0x5A; }, 22},
        {"another model name", [](std::vector<BYTE>& b) { b[28] ^= 0x20; }, 23},
        {"a name without its end", [](std::vector<BYTE>& b) { std::memset(b.data() + 28, 'M', 256); }, 23},
        {"more settings than there is room for",
         [](std::vector<BYTE>& b) {
             // Count and file size are raised together, so the size still fits the 200 records and
             // the lack of room is what remains to be refused.
             PokeAt<WORD>(b, 4, 200);
             b.resize(kExportHeaderSize + 200u * kUserSettingSize, 0);
         },
         24},
    };
    for (const auto& c : cases) {
        // Each case starts from a new copy, so the changes do not add up.
        std::vector<BYTE> bytes = valid;
        c.change(bytes);
        const std::wstring path = folder.File(L"bad.csf");
        ASSERT_TRUE(WriteFileBytes(path, bytes));
        const std::vector<BYTE> before = ReadFileBytes(user);
        ScriptedPrompts prompts({});
        const ImportOutcome outcome = ImportUserSettingsFile(&page.context, path.c_str(), prompts);
        EXPECT_FALSE(outcome.imported) << c.name;
        EXPECT_EQ(outcome.refusal, c.refusal) << c.name;
        EXPECT_EQ(ReadFileBytes(user), before) << c.name;
        EXPECT_EQ(UserSettingNames(page), (std::vector<std::wstring>{L"Stays"})) << c.name;
    }
    ScriptedPrompts prompts({});
    // A file that does not exist must fail as well, without a conflict being asked.
    EXPECT_FALSE(ImportUserSettingsFile(&page.context, folder.File(L"missing.csf").c_str(), prompts).imported);
}

TEST(CustomSettingsImport, AReadErrorPartWayLeavesNothingOfTheFile) {
    DialogPage page(kDialogsModel);
    FreshUserFile file(*page.data());
    ScratchFolder folder;
    const std::wstring path = folder.File(L"three.csf");
    ExportOf(page, {L"One", L"Two", L"Three"}, path);
    page.data()->DeleteUserSetting(L"Two");
    page.data()->DeleteUserSetting(L"Three");
    const std::wstring user = UserFilePath(page);
    const std::vector<BYTE> before = ReadFileBytes(user);
    // One's name is taken; while that is asked, the file loses half of its
    // last record behind the import's back. One is stored renamed and Two
    // as it is before Three cannot be read.
    ScriptedPrompts prompts({{kConflictRenamed, L"One again"}});
    // The hook cuts the file while the import waits for an answer. Cutting it earlier would end in
    // the refusal for a short file, before any record was stored.
    prompts.onConflict = [&] {
        // The content is read just to learn the size: three records become two and a half.
        std::vector<BYTE> bytes = ReadFileBytes(path);
        bytes.resize(bytes.size() - kUserSettingSize / 2);
        // Opened with both kinds of sharing so that it can coexist with another open handle, and
        // with OPEN_EXISTING so that the contents are not emptied.
        HANDLE shorter = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(shorter, INVALID_HANDLE_VALUE);
        LARGE_INTEGER end{};
        end.QuadPart = static_cast<LONGLONG>(bytes.size());
        // SetEndOfFile cuts at the file pointer, so the pointer has to be moved there first.
        SetFilePointerEx(shorter, end, nullptr, FILE_BEGIN);
        SetEndOfFile(shorter);
        CloseHandle(shorter);
    };
    const ImportOutcome outcome = ImportUserSettingsFile(&page.context, path.c_str(), prompts);
    EXPECT_FALSE(outcome.imported);
    EXPECT_EQ(prompts.conflicts, (std::vector<std::wstring>{L"One"}));
    EXPECT_EQ(ReadFileBytes(user), before) << "the file as it was";
    EXPECT_EQ(UserSettingNames(page), (std::vector<std::wstring>{L"One"})) << "and so the memory";
}

TEST(CustomSettingsImport, MarkedRecordsAreLeftOutWhenTheFileSaysSo) {
    for (DWORD marks : {0u, 1u}) {
        // With this colour adjust method the exported record becomes one that the import treats as
        // marked. Whether it is then left out depends on the header alone.
        DialogPage page(kDialogsModel, [](CDevMode& d) { d.SetColorAdjustMethod(1); });
        FreshUserFile file(*page.data());
        ScratchFolder folder;
        const std::wstring path = folder.File(L"marked.csf");
        std::vector<BYTE> bytes = ExportOf(page, {L"Matched"}, path);
        // Deleted after the export, so finding the name later means that the import brought it in.
        page.data()->DeleteUserSetting(L"Matched");
        // The DWORD at offset 8 of the header is the switch: 0 lets the record in, 1 leaves it out
        // and reports it to the prompts.
        PokeAt<DWORD>(bytes, 8, marks);
        ASSERT_TRUE(WriteFileBytes(path, bytes));
        ScriptedPrompts prompts({});
        // Leaving out the file's one record still counts as a successful import.
        EXPECT_TRUE(ImportUserSettingsFile(&page.context, path.c_str(), prompts).imported);
        EXPECT_EQ(prompts.marked.size(), marks ? 1u : 0u);
        EXPECT_EQ(page.data()->FindUserSetting(L"Matched") >= 0, marks == 0) << marks;
    }
}

namespace {

// The export file without the second half of its last record.
void CutLastRecord(const std::wstring& path) {
    // Half a record is taken off, so the last one begins in the file but cannot be read whole.
    const size_t size = ReadFileBytes(path).size() - kUserSettingSize / 2;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // This assertion returns from the function at once, which requires the function to return
    // void.
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    SetFilePointerEx(file, end, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
    CloseHandle(file);
}

}  // namespace

// What happens to the user custom file while an import asks: another
// settings object of the printer stores a setting (kept whether the
// import succeeds or not), or another program holds the file open (the
// import fails and leaves the file as it was).
TEST(CustomSettingsImport, TheUserFileMeanwhile) {
    // The flags say what happens during the one conflict. In the first case "Theirs" is stored
    // while the question is open, then "One again" and "Two" follow, and newest first this reads
    // "Two", "One again", "Theirs", "One". When the import fails, its own two settings disappear
    // and "Theirs" stays.
    const struct {
        const char* what;
        bool otherStores, fileCut, fileHeld;
        bool imported;
        std::vector<std::wstring> names;
    } cases[] = {
        {"another writer stores", true, false, false, true, {L"Two", L"One again", L"Theirs", L"One"}},
        {"another writer stores, the import fails", true, true, false, false, {L"Theirs", L"One"}},
        {"the file is held open", false, false, true, false, {L"One"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DialogPage page(kDialogsModel);
        FreshUserFile file(*page.data());
        ScratchFolder folder;
        const std::wstring path = folder.File(L"two.csf");
        ExportOf(page, {L"One", L"Two"}, path);
        // Frees "Two", so "One" is the single conflict and the hook runs once.
        page.data()->DeleteUserSetting(L"Two");
        const std::wstring user = UserFilePath(page);
        // A second settings object for the same model, made before the import starts, plays the
        // other writer. It shares the user custom file with the page but not its memory.
        Settings other = SettingsFor(kDialogsModel);
        std::unique_ptr<FileHeldOpen> held;
        ScriptedPrompts prompts({{kConflictRenamed, L"One again"}});
        prompts.onConflict = [&] {
            if (c.otherStores) {
                std::vector<BYTE> record(kUserSettingSize, 0);
                int id = 0;
                EXPECT_EQ(other->AddUserSetting(L"Theirs", L"", record.data(), &id, 0), 1);
            }
            // Cutting the file makes the import fail at its last record, after the other writer
            // has already stored.
            if (c.fileCut) CutLastRecord(path);
            if (c.fileHeld) held = std::make_unique<FileHeldOpen>(user);
        };
        const std::vector<BYTE> before = ReadFileBytes(user);
        EXPECT_EQ(ImportUserSettingsFile(&page.context, path.c_str(), prompts).imported, c.imported);
        // The bytes are compared just for the held file; in the other cases the other writer has
        // changed the file, and the names are compared instead.
        if (c.fileHeld) {
            EXPECT_EQ(ReadFileBytes(user), before);
        }
        // Let go before the file is loaded anew below. In the cases that held nothing the pointer
        // is empty and this does nothing.
        held.reset();
        // A newly made settings object has nothing in memory yet, so its names come from the file.
        // The page's own object is checked after it, and the two must agree.
        EXPECT_EQ(UserSettingNamesOf(*SettingsFor(kDialogsModel).data), c.names) << "in the file";
        EXPECT_EQ(UserSettingNames(page), c.names) << "and in the page's copy";
    }
}
