// The watermark list and the watermark library (the stand-in, driven by
// its script and its dialog): marks added, edited and deleted are merged
// and saved and a reopened sheet shows them; what the library is given;
// tables handed back too long, with unterminated names or none at all; a
// watermark file that cannot be written.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LayoutSheetSupport.h"
#include "SheetTestSupport.h"
#include "modeldata/Wat.h"
#include "pages/LayoutPage.h"
#include "settings/Data.h"
#include "sheets/HelpLink.h"
#include "standins/watermark/WatermarkDialogIds.h"
#include "tests/common/RefusedWrites.h"

namespace {

constexpr int kPresets = 3;  // Confidential, Draft, Copy
// The most user marks kept beside the built-in ones: a table of 3 + 6 records is cut to 3 + 4 = 7
// in the test of handed back tables.
constexpr int kCapacity = 4;


// Reads a count through whichever CWat getter the caller names. The getter returns 1 on success
// and writes through the pointer; the -1 set beforehand cannot pass for a real count if nothing is
// written.
int Count(CData& data, int (CWat::*get)(int*)) {
    int value = -1;
    EXPECT_EQ((data.*get)(&value), 1);
    return value;
}

// The result of GetName is not looked at: the buffer starts as zeros, so a call that writes
// nothing gives an empty name, which the caller's comparison then shows.
std::wstring NameOf(CData& data, int mark) {
    wchar_t name[40] = {};
    data.GetName(static_cast<WORD>(mark), name, 40);
    return name;
}

// The list without user marks: the entry for no watermark, then marks 0, 1 and 2. Tests append
// their user names to it, as user marks follow the built-in ones.
std::vector<std::wstring> PresetNames() { return {DemoText(1880), DemoText(1840), DemoText(1841), DemoText(1842)}; }

// Presses a button of the page that calls the library, whose dialog is
// answered by its own step; then the step after runs on the page.
void ThroughLibrary(LayoutSheet& sheet, int button, const ModalDriver::Step& library,
                    const std::function<void(HWND page)>& before, const std::function<void(HWND page)>& after) {
    // The steps hold references to this function's arguments and run inside sheet.Run, which is
    // why the driver is built and used up in this one call.
    ModalDriver driver;
    driver
        .Expect(ModalKind::kSheet,
                [&](ModalWindow& window) {
                    // An empty function is allowed for the step before, but not for the step
                    // after, which is called without a test.
                    if (before) before(window.Page());
                    // The library's dialog opens out of this click, so a mark has to be chosen
                    // beforehand: the settings button is disabled while no watermark is on.
                    Click(window.Page(), button);
                })
        .Expect(ModalKind::kDialog, library)
        .Expect(ModalKind::kSheet, [&](ModalWindow& window) {
            after(window.Page());
            // Cancel, not OK, ends the sheet, so the checks made just before see what the
            // library's answer did without the sheet's own apply.
            window.Press(IDCANCEL);
        });
    sheet.Run(driver);
}

// A global, because the help hook is a plain function that cannot carry state. It keeps its value
// between tests, so a test sets it to 0 before it counts.
int g_helpCalls = 0;
HWND WINAPI RecordHelp(HWND, const wchar_t*, UINT, DWORD_PTR) {
    ++g_helpCalls;
    return nullptr;
}

}  // namespace

TEST(WatermarkList, LibraryAdditionsAreMergedSavedAndShownAgain) {
    std::string picture;
    // The script is narrow text, so the path is cut to single bytes letter by letter; this keeps
    // the path intact as long as the program folder has a plain ASCII name.
    for (wchar_t c : ProgramFolder() + L"QZWMPICT.BMP") picture += static_cast<char>(c);
    WatermarkScript script("[PreWaterAddDeleteDlg]\nadd text Secret\nadd picture Scene " + picture + "\nselect 3\n");
    StandinLogCapture log;
    LayoutSheet sheet;
    CData& data = sheet.data();
    const std::wstring file = sheet.watermarks.file();
    ThroughLibrary(
        sheet, kAddDeleteWatermarks,
        [](ModalWindow& dialog) {
            EXPECT_EQ(dialog.caption, L"Watermarks");
            dialog.Press(IDOK);
        },
        [&](HWND page) {
            EXPECT_EQ(Entries(page, kWatermarkList), PresetNames());
            EXPECT_FALSE(IsEnabled(page, kWatermarkSettings));
        },
        [&](HWND page) {
            EXPECT_EQ(Count(data, &CWat::GetMarkCount), 5);
            EXPECT_EQ(Count(data, &CWat::GetUserCount), 2);
            EXPECT_EQ(data.GetWatermarkIndex(), 3);
            EXPECT_NE(data.GetWatermarkStyleWord(), 0u);
            EXPECT_EQ(Selection(page, kWatermarkList), 4);
            EXPECT_EQ(Entries(page, kWatermarkList).back(), L"Scene");
            EXPECT_TRUE(IsEnabled(page, kWatermarkSettings));
            // Saved at once: the header and five records.
            EXPECT_EQ(ReadFileBytes(file).size(), kWatHeaderSize + 5 * kWatRecordSize);
            // The picture's aspect went into the chosen record.
            int aspect = 0;
            // The aspect is the width in hundredths of the height: 320 x 100 / 80 = 400.
            data.GetAspectRatio(3, &aspect);
            EXPECT_EQ(aspect, 400) << "the text picture is 320 x 80";
        });
    EXPECT_EQ(log.Count({"PreWaterAddDeleteDlg count=3 index=0 capacity=4"}), 1u);
    EXPECT_EQ(log.Count({"PreWaterAddDeleteDlg -> count=5 index=3"}), 1u);

    // A sheet opened afterwards lists them, with the separator under the
    // last built-in mark.
    LayoutSheet again(Settings(SettingsFor(kLayoutModel)));
    // The second sheet takes settings of its own and so leaves the watermark file as it is. The
    // first sheet has to be alive still, since its FreshWatermarks removes the file, and the two
    // added marks with it, when it ends.
    ModalDriver driver;
    driver.Expect(ModalKind::kSheet, [&](ModalWindow& window) {
        HWND page = window.Page();
        std::vector<std::wstring> names = PresetNames();
        names.push_back(L"Secret");
        names.push_back(L"Scene");
        EXPECT_EQ(Entries(page, kWatermarkList), names);
        // Entry 3 is mark 2, the last built-in one, and alone has the line; entries 4 and 5 are
        // the user marks. Entry 0 is not looked at.
        for (int entry = 1; entry < 6; ++entry)
            EXPECT_EQ(SeparatorDrawn(page, kWatermarkList, entry), entry == kPresets) << "entry " << entry;
        window.Press(IDCANCEL);
    });
    again.Run(driver);
}

TEST(WatermarkList, ChoosingAnEntry) {
    LayoutSheet sheet;
    CData& data = sheet.data();
    ModalDriver driver;
    driver.Expect(ModalKind::kSheet, [&](ModalWindow& window) {
        HWND page = window.Page();
        Choose(page, kWatermarkList, 2);
        EXPECT_EQ(data.GetWatermarkIndex(), 1);
        EXPECT_EQ(data.GetWatermarkStyleWord(), 1u | 8u) << "on, kind 2";
        EXPECT_TRUE(IsEnabled(page, kWatermarkSettings));
        EXPECT_NE(sheet.shared.watermarkBlock2, nullptr) << "the illustration loaded the mark's picture";
        data.SetWatermarkPosition(3);
        Choose(page, kWatermarkList, 0);
        // Index 0 is the first built-in mark's as well, so the index cannot tell that there is no
        // watermark. The zero style word does, and the settings button follows it.
        EXPECT_EQ(data.GetWatermarkStyleWord(), 0u);
        EXPECT_EQ(data.GetWatermarkIndex(), 0);
        EXPECT_FALSE(IsEnabled(page, kWatermarkSettings));
        window.Press(IDCANCEL);
    });
    sheet.Run(driver);
}

// Entry 2 makes mark 1 current before the dialog opens. The script changes that mark and also
// renames mark 0, so the check of mark 0's name shows that one record is taken from the answer and
// not the whole table.
TEST(WatermarkList, EditingTheCurrentMark) {
    WatermarkScript script(
        "[PreWatermarkDialog]\n"
        "set 1 density 50\n"
        "set 1 size 80\n"
        "set 0 name Changed elsewhere\n");
    LayoutSheet sheet;
    CData& data = sheet.data();
    ThroughLibrary(
        sheet, kWatermarkSettings, ModalDriver::Press(IDOK), [&](HWND page) { Choose(page, kWatermarkList, 2); },
        [&](HWND page) {
            EXPECT_EQ(data.GetWatermarkIndex(), 1);
            EXPECT_EQ(data.GetWatermarkDensity(), 50);
            EXPECT_EQ(data.GetWatermarkSize(), 80);
            EXPECT_EQ(NameOf(data, 0), DemoText(1840)) << "only the current mark is taken";
            EXPECT_EQ(Selection(page, kWatermarkList), 2);
            EXPECT_NE(sheet.shared.watermarkBlock2, nullptr);
        });
}

TEST(WatermarkList, WhatTheLibraryIsGivenAndItsHelp) {
    HelpLinkHooks hooks;
    hooks.htmlHelp = RecordHelp;
    // The former hooks are put back once the sheet has run and ahead of the checks, so no later
    // test reaches RecordHelp.
    const HelpLinkHooks old = SetHelpLinkHooks(hooks);
    CHHelp help;
    StandinLogCapture log;
    LayoutSheet sheet(kLayoutModel, [](CDevMode& d) { d.SetOrientation(DMORIENT_LANDSCAPE); });
    sheet.context.help = &help;
    CData& data = sheet.data();
    std::string expected;
    g_helpCalls = 0;
    ThroughLibrary(
        sheet, kAddDeleteWatermarks,
        [](ModalWindow& dialog) {
            // Help leaves the dialog open, so Cancel still has a dialog to close. Cancel is what
            // the log shows as a null answer.
            dialog.Press(IDC_WATERMARK_HELP);
            dialog.Press(IDCANCEL);
        },
        [&](HWND) {
            // The expected text is built from the settings while the page is up, just before the
            // click. A size of {100, 200} with margins {1, 2, 3, 4} would give page=200x100
            // margins=2,3,4,1.
            int size[2] = {}, m[4] = {};
            data.GetDocumentPageSize(size);
            data.GetDocumentMargins(m);
            // Landscape: the size turned and the margins from the second on.
            expected = "page=" + std::to_string(size[1]) + "x" + std::to_string(size[0]) + " margins=" + std::to_string(m[1]) +
                       "," + std::to_string(m[2]) + "," + std::to_string(m[3]) + "," + std::to_string(m[0]);
        },
        [&](HWND) {});
    SetHelpLinkHooks(old);
    EXPECT_EQ(log.Count({"PreWaterAddDeleteDlg count=3", expected.c_str(), "reserved=null", "kind=0", "resources=set",
                         "help=set"}),
              1u)
        << expected;
    EXPECT_EQ(log.Count({"dialog help shown"}), 1u);
    EXPECT_GE(g_helpCalls, 1);
    EXPECT_EQ(log.Count({"PreWaterAddDeleteDlg -> null"}), 1u);
}

TEST(WatermarkList, TablesHandedBackAreBoundedOrRefused) {
    const struct {
        const char* name;
        const char* script;
        // The built-in marks are counted in marks. Each case starts with mark 1 current, so 3
        // marks, index 1 and on together mean that the answer changed nothing; index 0 and off
        // mean that the watermark went back to none.
        int marks, index;
        bool on;
        std::function<void(CData&)> check;
    } cases[] = {
        {"unchanged, a built-in mark chosen: the selection stays", "select 0\n", 3, 1, true, {}},
        {"nothing handed back", "add text Lost\nanswer null\n", 3, 1, true, {}},
        {"a count beyond the block", "add text One\ncount 9\n", 4, 3, true, {}},
        {"more records than the file has room for",
         "add text A\nadd text B\nadd text C\nadd text D\nadd text E\nadd text F\nselect 4\n", kPresets + kCapacity, 4,
         true, {}},
        // Its picture path names no file: the watermark goes back to its
        // defaults when the page draws it.
        {"a name without an end", "add text Long\nunterminated 3\n", 4, 0, false,
         [](CData& data) {
             // Both fields keep room for their end: the name is cut to 31 letters and the path to
             // MAX_PATH - 1 = 259.
             EXPECT_EQ(NameOf(data, 3), std::wstring(31, L'W'));
             BYTE record[kWatRecordSize];
             ASSERT_EQ(data.CWat::GetRecord(3, record, kWatRecordSize), 1);
             EXPECT_EQ(wcsnlen(reinterpret_cast<const wchar_t*>(record + wat_record::kBitmapPath), MAX_PATH),
                       MAX_PATH - 1u);
             wchar_t path[MAX_PATH] = {};
             EXPECT_EQ(data.GetMarkBitmapPath(3, path, MAX_PATH), 0) << "no file of a drive";
         }},
        {"an index beyond the table: no mark", "add text X\nselect 12\n", 4, 0, false, {}},
        {"fewer records than the built-in marks", "delete 0\nselect 0\n", 3, 1, true, {}},
    };
    // Every case gets a sheet of its own, whose construction removes the watermark file, so marks
    // added by one case do not reach the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WatermarkScript script(std::string("[PreWaterAddDeleteDlg]\n") + c.script);
        LayoutSheet sheet;
        CData& data = sheet.data();
    ThroughLibrary(
        sheet, kAddDeleteWatermarks, ModalDriver::Press(IDOK), [&](HWND page) { Choose(page, kWatermarkList, 2); },
        [&](HWND page) {
            EXPECT_EQ(Count(data, &CWat::GetMarkCount), c.marks);
            EXPECT_EQ(Count(data, &CWat::GetUserCount), c.marks - kPresets);
            EXPECT_EQ(data.GetWatermarkIndex(), c.index);
            EXPECT_EQ(data.GetWatermarkStyleWord() != 0, c.on);
            // One entry more than there are marks, for the entry without a watermark: 7 marks make
            // 8 entries.
            EXPECT_EQ(static_cast<int>(Entries(page, kWatermarkList).size()), c.marks + 1);
            EXPECT_EQ(NameOf(data, 0), DemoText(1840));
            if (c.check) c.check(data);
        });
    }
}

// Marks deleted in the library: the record and user counts fall by as many,
// down to the built-in marks and no further, and the file holds the rest.
TEST(WatermarkList, DeletedUserMarksLeaveTheFile) {
    const struct {
        const char* script;
        std::vector<std::wstring> users;
    } cases[] = {
        {"delete 3\n", {L"Second"}},
        {"delete 4\ndelete 3\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        WatermarkScript script(std::string("[PreWaterAddDeleteDlg]\n") + c.script);
        LayoutSheet sheet;
        CData& data = sheet.data();
        const std::wstring file = sheet.watermarks.file();
        // With First at index 3 and Second at index 4, deleting 3 leaves 3 + 1 = 4 marks, and
        // deleting both leaves the 3 built-in ones.
        const int marks = kPresets + static_cast<int>(c.users.size());
        ThroughLibrary(
            sheet, kAddDeleteWatermarks, ModalDriver::Press(IDOK),
            [&](HWND page) {
                // Two user marks, made from the first built-in one.
                std::vector<BYTE> table(data.CWat::GetTable(), data.CWat::GetTable() + kPresets * kWatRecordSize);
                for (const wchar_t* name : {L"First", L"Second"}) {
                    // The record is copied out first, because a vector may not be given a range of
                    // its own elements to insert, and inserting can move its storage.
                    std::vector<BYTE> mark(table.begin(), table.begin() + kWatRecordSize);
                    // The whole name field is cleared, so nothing of a longer built-in name stays
                    // behind the new one, and the zeros end the copied letters.
                    std::memset(mark.data() + wat_record::kName, 0, wat_record::kNameChars * sizeof(wchar_t));
                    std::memcpy(mark.data() + wat_record::kName, name, wcslen(name) * sizeof(wchar_t));
                    table.insert(table.end(), mark.begin(), mark.end());
                }
                // The table goes in with its records first, then the counts that describe it, and
                // Save writes the whole. An ASSERT that fails here leaves this step only, not the
                // test.
                ASSERT_EQ(data.CWat::SetTable(table.data(), table.size()), 1);
                ASSERT_EQ(data.CWat::SetUserCount(2), 1);
                ASSERT_EQ(data.CWat::SetMarkCount(kPresets + 2), 1);
                ASSERT_EQ(data.CWat::Save(), 1);
                Choose(page, kWatermarkList, 2);
            },
            [&](HWND page) {
                EXPECT_EQ(Count(data, &CWat::GetMarkCount), marks);
                EXPECT_EQ(Count(data, &CWat::GetUserCount), marks - kPresets);
                // The deleted marks lie behind mark 1, so the current index does not move.
                EXPECT_EQ(data.GetWatermarkIndex(), 1);
                std::vector<std::wstring> names = PresetNames();
                names.insert(names.end(), c.users.begin(), c.users.end());
                EXPECT_EQ(Entries(page, kWatermarkList), names);
                const std::vector<BYTE> written = ReadFileBytes(file);
                EXPECT_EQ(written.size(), kWatHeaderSize + static_cast<size_t>(marks) * kWatRecordSize);
                // The file's header holds the number of user marks at byte 10: 1 after the first
                // case, 0 after the second.
                EXPECT_EQ(PeekAt<int>(written, 10), marks - kPresets);
            });
    }
}

// Marks that cannot be written are not said to be kept: the page tells,
// its list and the marks are the file's, the settings as before, and the
// layout page's apply tells the same. Another program holds the file open.
TEST(WatermarkList, ChangesThatCannotBeWrittenAreTold) {
    const ModalDriver::Step told = [](ModalWindow& box) {
        EXPECT_EQ(box.text, DemoText(5040));
        EXPECT_EQ(box.caption, DemoText(8036));
        box.Press(IDOK);
    };
    const struct {
        const char* what;
        int button;  // 0: the sheet's OK
        const char* script;
    } cases[] = {{"marks added", kAddDeleteWatermarks, "[PreWaterAddDeleteDlg]\nadd text Lost\n"},
                 {"the current mark edited", kWatermarkSettings, "[PreWatermarkDialog]\nset 1 size 80\n"},
                 {"the page applied", 0, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WatermarkScript script(c.script);
        LayoutSheet sheet;
        CData& data = sheet.data();
        const std::wstring file = sheet.watermarks.file();
        std::vector<BYTE> before;
        int size = 0;
        // Declared outside the steps, since the file must stay held from the first step until the
        // message has been answered.
        std::unique_ptr<FileHeldOpen> held;
        ModalDriver driver;
        driver.Expect(ModalKind::kSheet, [&](ModalWindow& window) {
            HWND page = window.Page();
            Choose(page, kWatermarkList, 2);
            before = ReadFileBytes(file);
            size = data.GetWatermarkSize();
            // Held only after the choice and after its bytes and the mark's size are noted, so the
            // later comparisons are with the state just before the refused write.
            held = std::make_unique<FileHeldOpen>(file);
            ASSERT_TRUE(held->held());
            if (c.button == 0) {
                window.Press(IDOK);
                return;
            }
            Click(page, c.button);
        });
        // A library button brings the dialog, the message and then the page again. The sheet's OK
        // brings the message alone, with no further step on the page.
        if (c.button != 0) {
            driver.Expect(ModalKind::kDialog, ModalDriver::Press(IDOK))
                .Expect(ModalKind::kMessageBox, told)
                .Expect(ModalKind::kSheet, [&](ModalWindow& window) {
                    HWND page = window.Page();
                    EXPECT_EQ(Entries(page, kWatermarkList), PresetNames());
                    EXPECT_EQ(Selection(page, kWatermarkList), 2);
                    EXPECT_EQ(Count(data, &CWat::GetMarkCount), kPresets);
                    EXPECT_EQ(data.GetWatermarkIndex(), 1);
                    EXPECT_EQ(data.GetWatermarkSize(), size);
                    window.Press(IDCANCEL);
                });
        } else {
            driver.Expect(ModalKind::kMessageBox, told);
        }
        sheet.Run(driver);
        // Let go before the file is read back, so the reading does not depend on how the file was
        // held.
        held.reset();
        EXPECT_EQ(ReadFileBytes(file), before);
        if (c.button == 0) {
            EXPECT_EQ(sheet.calls.size(), 1u) << "the settings are applied all the same";
        }
    }
}

TEST(WatermarkList, CancelInTheLibraryChangesNothing) {
    WatermarkScript script("add text Never\n");
    LayoutSheet sheet;
    CData& data = sheet.data();
    std::vector<BYTE> before;
    ThroughLibrary(
        sheet, kAddDeleteWatermarks, ModalDriver::Press(IDCANCEL),
        [&](HWND page) {
            Choose(page, kWatermarkList, 3);
            // Noted after the choice, which itself changes the settings, so a difference later can
            // come from the library button alone.
            before = RecordOf(data);
        },
        [&](HWND page) {
            EXPECT_EQ(Count(data, &CWat::GetMarkCount), kPresets);
            EXPECT_EQ(RecordOf(data), before);
            EXPECT_EQ(Selection(page, kWatermarkList), 3);
        });
}

TEST(WatermarkList, LibraryMissingLeavesEverythingAsItWas) {
    const std::wstring printer =
        VariantPrinter(L"S_QZDEMO_layout_nolib", {FileKey(L"CfgFileI", kLayoutModel), FileKey(L"CfgFileI052B", nullptr),
                                                   FileKey(L"PreviewUII", L"QZNONE64.DLL"),
                                                   FileKey(L"PreviewUI2I", L"QZNONE64.DLL")});
    LayoutSheet sheet(SettingsOn(printer));
    CData& data = sheet.data();
    std::vector<BYTE> before;
    ModalDriver driver;
    driver.Expect(ModalKind::kSheet, [&](ModalWindow& window) {
        HWND page = window.Page();
        Choose(page, kWatermarkList, 1);
        before = RecordOf(data);
        // This sheet runs on settings of its own and leaves the watermark file as it finds it, so
        // the number of marks is noted here instead of taken as 3.
        const int marks = Count(data, &CWat::GetMarkCount);
        // The driver has a single step for the sheet: neither button is expected to open a dialog
        // or a message. Entry 1 was chosen so that the settings button is enabled.
        Click(page, kAddDeleteWatermarks);
        Click(page, kWatermarkSettings);
        EXPECT_EQ(RecordOf(data), before);
        EXPECT_EQ(Count(data, &CWat::GetMarkCount), marks);
        EXPECT_EQ(Selection(page, kWatermarkList), 1);
        window.Press(IDCANCEL);
    });
    sheet.Run(driver);
}
