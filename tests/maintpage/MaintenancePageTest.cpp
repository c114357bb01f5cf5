// The maintenance page in a sheet: what each picture button runs (the
// utility library's functions for the printer, the status tool, the
// adjustment dialog, the driver-update program through the shell), the
// buttons that follow the model, the library and monitoring, the job
// folder written on apply and not on cancel (and a folder that cannot be
// written told), and a caller without permission.
#include <gtest/gtest.h>
#include <windows.h>

#include <prsht.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MaintSheetSupport.h"
#include "SheetTestSupport.h"
#include "pages/JobFolderDialog.h"
#include "pages/MaintenancePage.h"
#include "pages/UtilityLibrary.h"
#include "settings/Data.h"
#include "tests/common/RefusedWrites.h"

namespace {

#if defined(_WIN64)
const std::string kUtilityLog = "QZUTIL64", kOlderUtility = "QZUTIX64.DLL";
#else
const std::string kUtilityLog = "QZUTIL32", kOlderUtility = "QZUTIX32.DLL";
#endif
const std::wstring kOlderUtilityFile(kOlderUtility.begin(), kOlderUtility.end());

// The call as the stand-in logs it: printer name, model name, 0 and the
// model key of the driver data file.
std::string UtilityLine(const std::string& entry, const PrinterNames& names) {
    // For "UtCleanHeadW" in a 64-bit build the line begins "QZUTIL64 UtCleanHeadW [" followed by
    // the printer, then the driver; a swap of the two would change the text.
    return kUtilityLog + " " + entry + " [" + Narrow(names.printer) + "] [" + Narrow(names.driver) +
           "] [(null)] [QZ100DEMO]";
}

// The page buttons of the library and their labels.
constexpr int kLibraryRows[] = {kMaintHeadCleaning, kMaintHeadAlignment, kMaintNozzleCheck};

}  // namespace

// Clicks the five utility buttons in one sheet for each of three library answers. An answer of
// busy or error must not keep the next button from making its own call.
TEST(MaintenancePage, EachButtonRunsItsUtilityForThePrinter) {
    const struct {
        int button;
        const char* entry;
    } cases[] = {{kMaintNozzleCheck, "UtPrintNozzleTestPatternW"},
                 {kMaintHeadCleaning, "UtCleanHeadW"},
                 {kMaintHeadAlignment, "UtAlignGapW"},
                 {kMaintInkReplacement, "UtAbsInkRepW"},
                 {kMaintAutoCleaning, "UtAutoCleanHeadW"}};
    for (const char* answer : {"success", "busy", "error"}) {
        SCOPED_TRACE(answer);
        UtilityScript script(std::string("[call *]\nanswer ") + answer + "\n");
        // The printer's name is not its model's, so swapped names show.
        MaintSheet sheet(SettingsOn(MaintOwnNamePrinter()));
        // Set before the sheet runs: with monitoring off, the ink replacement and automatic
        // cleaning buttons are disabled and could not be clicked.
        sheet.shared.statusToolFlag = 1;
        StandinLogCapture log;
        OnPage(sheet, [&](HWND page) {
            for (const auto& c : cases) {
                SCOPED_TRACE(c.entry);
                ASSERT_TRUE(IsEnabled(page, c.button));
                // The older count is kept so that the check after the click measures this click
                // alone. One call adds two lines, the call and its answer; a doubled call would
                // add four.
                const size_t before = log.Count({c.entry});
                Click(page, c.button);
                EXPECT_EQ(log.Count({UtilityLine(c.entry, MaintOwnNamePrinter()).c_str()}), 1u);
                EXPECT_EQ(log.Count({c.entry}), before + 2) << "the call and its answer, once";
            }
        });
        // The library is loaded for a call only.
        EXPECT_EQ(GetModuleHandleA((kUtilityLog + ".DLL").c_str()), nullptr);
    }
}

TEST(MaintenancePage, MissingLibraryOrEntryPointRunsNothing) {
    // An older library lacks head alignment and automatic cleaning: those
    // buttons still show but do nothing; a missing library disables the
    // three that need it.
    {
        // The driver data file names the older library here, so the page loads that one instead of
        // the usual one.
        MaintSheet sheet(SettingsOn(MaintPrinter(L"MaintOlderUtility", kMaintModel,
                                                 {FileKey(L"UtilModuleI", kOlderUtilityFile.c_str())})));
        sheet.shared.statusToolFlag = 1;
        StandinLogCapture log;
        OnPage(sheet, [&](HWND page) {
            // The three buttons depend on the library being there, not on its entry points, so
            // head alignment is enabled although its function is absent.
            for (int button : kLibraryRows) EXPECT_TRUE(IsEnabled(page, button)) << button;
            Click(page, kMaintHeadAlignment);
            Click(page, kMaintAutoCleaning);
            Click(page, kMaintHeadCleaning);
        });
        EXPECT_EQ(log.Count({"UtAlignGapW"}), 0u);
        EXPECT_EQ(log.Count({"UtAutoCleanHeadW"}), 0u);
        // "QZUTIX" shows that the older library took the call, and the bracket after the entry
        // name picks the line with the arguments, leaving out the answer's line.
        EXPECT_EQ(log.Count({"QZUTIX", "UtCleanHeadW ["}), 1u);
        // The binding is also used without the page, since the page shows no difference between a
        // missing entry point and a call that did nothing. Here -1 stands for not run and 1 for
        // the successful call.
        UtilityLibrary binding;
        OpenUtilityLibrary(&binding, &sheet.data());
        EXPECT_EQ(RunUtility(&binding, kUtilityHeadAlignment), -1) << "a missing entry point is no success";
        EXPECT_EQ(RunUtility(&binding, 4), -1) << "nor is an unknown number";
        EXPECT_EQ(RunUtility(&binding, kUtilityHeadCleaning), 1);
        CloseUtilityLibrary(&binding);
    }
    {
        MaintSheet sheet(SettingsOn(MaintPrinter(L"MaintNoUtility", kMaintModel, {FileKey(L"UtilModuleI", L"QZNOUTIL.DLL")})));
        StandinLogCapture log;
        OnPage(sheet, [&](HWND page) {
            // Each button is checked with both its labels, which must be disabled along with it.
            // The command is then sent straight to the page, because a disabled button sends none
            // itself.
            for (int button : kLibraryRows) {
                EXPECT_FALSE(IsEnabled(page, button)) << button;
                EXPECT_FALSE(IsEnabled(page, MaintenanceLabels(button, 0)));
                EXPECT_FALSE(IsEnabled(page, MaintenanceLabels(button, 1)));
            }
            // A click that still comes finds no library.
            SendMessageW(page, WM_COMMAND, MAKEWPARAM(kMaintNozzleCheck, BN_CLICKED), 0);
        });
        EXPECT_EQ(log.Count({"UtPrintNozzleTestPatternW"}), 0u);
        UtilityLibrary binding;
        OpenUtilityLibrary(&binding, &sheet.data());
        // Opening found no library, yet the binding must still answer a run with -1 and go through
        // the close.
        EXPECT_EQ(RunUtility(&binding, kUtilityNozzleCheck), -1);
        CloseUtilityLibrary(&binding);
    }
}

// Crosses the model's parts with monitoring. The adjustment group depends on the model alone, the
// status tool and automatic cleaning on monitoring alone, and ink replacement on both.
TEST(MaintenancePage, ButtonsFollowTheModelAndMonitoring) {
    const struct {
        const char* name;
        const wchar_t* model;
        bool monitoring;
        bool adjustShown, inkShown, statusOn, autoOn;
    } cases[] = {{"every part, monitoring on", kMaintModel, true, true, true, true, true},
                 {"every part, monitoring off", kMaintModel, false, true, true, false, false},
                 {"plain model", kPlainModel, true, false, false, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MaintSheet sheet(c.model);
        sheet.shared.statusToolFlag = c.monitoring ? 1 : 0;
        OnPage(sheet, [&](HWND page) {
            EXPECT_EQ(IsShown(page, kMaintPrinterAdjust), c.adjustShown);
            EXPECT_EQ(IsShown(page, MaintenanceLabels(kMaintPrinterAdjust, 2)), c.adjustShown);
            EXPECT_EQ(IsShown(page, kMaintInkReplacement), c.inkShown);
            EXPECT_EQ(IsShown(page, MaintenanceLabels(kMaintInkReplacement, 0)), c.inkShown);
            // Ink replacement is shown by the model but enabled only with monitoring as well: the
            // second row shows it disabled, and the third keeps it disabled although monitoring is
            // on.
            EXPECT_EQ(IsEnabled(page, kMaintInkReplacement), c.inkShown && c.monitoring);
            EXPECT_EQ(IsEnabled(page, kMaintStatusTool), c.statusOn);
            EXPECT_EQ(IsEnabled(page, MaintenanceLabels(kMaintStatusTool, 1)), c.statusOn);
            EXPECT_EQ(IsEnabled(page, kMaintAutoCleaning), c.autoOn);
            EXPECT_FALSE(Text(page, kMaintModelCaption).empty());
        });
    }
}

// Each of the five model flags alone gives the printer adjustment group;
// the plain model, which has none, hides and disables it.
TEST(MaintenancePage, PrinterAdjustmentGroupByEachModelFlag) {
    // Each model file carries one flag only, so a flag the page failed to look at would fail in
    // its own row and not be hidden by another.
    const struct {
        const wchar_t* model;
        bool shown;
    } cases[] = {{L"QZDEMO-maintenance-adjust-render-option.CFG", true},  // word 36 bit 0x100
                 {L"QZDEMO-maintenance-adjust-single-value.CFG", true},   // word 24 bit 0x4000
                 {L"QZDEMO-maintenance-adjust-no-report.CFG", true},      // word 24 bit 0x80
                 {L"QZDEMO-maintenance-adjust-iwf.CFG", true},            // word 40 bit 1
                 {L"QZDEMO-maintenance-adjust-ht.CFG", true},             // word 40 bit 2
                 {kPlainModel, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.model));
        MaintSheet sheet(c.model);
        sheet.shared.statusToolFlag = 1;
        OnPage(sheet, [&](HWND page) {
            // The group is the button and its three labels, numbered 0 to 2. The cast gives the
            // list one element type, since the button's constant and the label function's result
            // differ.
            for (int id : {static_cast<int>(kMaintPrinterAdjust), MaintenanceLabels(kMaintPrinterAdjust, 0),
                           MaintenanceLabels(kMaintPrinterAdjust, 1), MaintenanceLabels(kMaintPrinterAdjust, 2)}) {
                EXPECT_EQ(IsShown(page, id), c.shown) << id;
                EXPECT_EQ(IsEnabled(page, id), c.shown) << id;
            }
        });
    }
}

TEST(MaintenancePage, MonitoringSwitchedOnInTheDialogEnablesTheButtonsAtOnce) {
    // The sheet clears its registry values but not this printer-data value, so each test that uses
    // it removes it before and after. The printer is looked up by model because no sheet exists
    // yet.
    RemoveQtmSetting(PrinterOf(kMaintModel));
    MaintSheet sheet;
    sheet.shared.statusToolFlag = 0;
    // Must be stored before the sheet runs, as the page reads it when it starts.
    SetQtmSetting(sheet.printer(), 1);
    OnPage(sheet, [&](HWND page) {
        EXPECT_EQ(sheet.shared.monitoringOff, 1) << "QTMSetting read 1 as the page started";
        EXPECT_FALSE(IsEnabled(page, kMaintStatusTool));
        EXPECT_FALSE(IsEnabled(page, kMaintInkReplacement));
        // The click returns only after the dialog has closed, so the checks that follow see the
        // buttons as the dialog's OK left them, with the sheet still open.
        Click(page, kMaintJobFolder);
        EXPECT_TRUE(IsEnabled(page, kMaintStatusTool));
        EXPECT_TRUE(IsEnabled(page, kMaintAutoCleaning));
        EXPECT_TRUE(IsEnabled(page, kMaintInkReplacement));
    }, {{ModalKind::kDialog, [](ModalWindow& dialog) {
             // The stored 1 shows as a checked box, and one press clears it, which is why 0 is
             // expected in the printer data at the end.
             EXPECT_TRUE(IsChecked(dialog.window, kJobMonitoringOff));
             dialog.Press(kJobMonitoringOff);
             dialog.Press(IDOK);
         }}});
    EXPECT_EQ(QtmSetting(sheet.printer()), 0);
    RemoveQtmSetting(sheet.printer());
}

TEST(MaintenancePage, MonitoringSwitchedOffNormalisesTwoSidedPrinting) {
    RemoveQtmSetting(PrinterOf(kMaintModel));
    MaintSheet sheet;
    sheet.data().GetDevMode()->dmDuplex = DMDUP_VERTICAL;
    // Without two-sided printing really on at the start, the later check for DMDUP_SIMPLEX would
    // prove nothing.
    ASSERT_EQ(sheet.data().IsDuplexOn(), 1);
    sheet.shared.statusToolFlag = 1;
    OnPage(sheet, [&](HWND page) {
        Click(page, kMaintJobFolder);
        EXPECT_FALSE(IsEnabled(page, kMaintStatusTool));
        EXPECT_EQ(sheet.data().GetDuplex(), DMDUP_SIMPLEX);
    }, {{ModalKind::kDialog, [](ModalWindow& dialog) {
             // The setting was removed above, so the box starts clear and one press checks it. The
             // message box has its own step, queued after the dialog's.
             dialog.Press(kJobMonitoringOff);
             dialog.Press(IDOK);
         }},
        {ModalKind::kMessageBox, [](ModalWindow& box) {
             EXPECT_EQ(box.text, DemoText(2516));
             box.Press(IDOK);
         }}});
    EXPECT_EQ(QtmSetting(sheet.printer()), 1) << "switched off on OK";
    RemoveQtmSetting(sheet.printer());
}

// Goes through three answers of the tool library in turn: a tool whose program starts, a program
// that is not there, and no tool at all. The answer object is shared, so each block depends on the
// changes made before it.
TEST(MaintenancePage, StatusToolStartsTheStatusProgramOrTellsItCannot) {
    ToolLibraryAnswer tool;
    tool.Report(1, 2);
    {
        // A printer whose name is not its model's: the file names the former.
        MaintSheet sheet(SettingsOn(MaintOwnNamePrinter()));
        sheet.shared.statusToolFlag = 1;
        StandinLogCapture log;
        // The sheet is already closed when the log is checked. The status program is a process of
        // its own and may write later, so its line is waited for.
        OnPage(sheet, [&](HWND page) { Click(page, kMaintStatusTool); });
        // Its argument file names the printer alone (the state request's
        // names a registry key too).
        EXPECT_TRUE(WaitForLine(log, "QZSRUN01 file| /P \"" + Narrow(MaintOwnNamePrinter().printer) + "\""));
    }
    // A program the driver's folder lacks cannot be started: the box says so.
    tool.Text(L"StatusProgram", L"QZNOSTATUS.EXE");
    {
        MaintSheet sheet;
        sheet.shared.statusToolFlag = 1;
        OnPage(sheet, [&](HWND page) { Click(page, kMaintStatusTool); },
               {{ModalKind::kMessageBox, [](ModalWindow& box) {
                     EXPECT_EQ(box.text, DemoText(kStatusToolFailedText));
                     EXPECT_EQ(box.caption, DemoText(kStatusToolFailedCaption));
                     // The style also holds bits for the buttons, so the mask leaves just the icon
                     // to compare.
                     EXPECT_EQ(box.style & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
                     box.Press(IDOK);
                 }}});
    }
    // No tool for the printer: nothing, and no box.
    tool.Report(0, 2);
    {
        MaintSheet sheet;
        sheet.shared.statusToolFlag = 1;
        StandinLogCapture log;
        OnPage(sheet, [&](HWND page) { Click(page, kMaintStatusTool); });
        EXPECT_EQ(log.Count({"QZSRUN01 start"}), 0u);
    }
}

TEST(MaintenancePage, DriverUpdateStartsTheProgramThroughTheShell) {
    // "/P" carries the model name, which this printer's name is not.
    MaintSheet sheet(SettingsOn(MaintOwnNamePrinter()));
    ShellLogCapture shell;
    // The folder text ends with a backslash, as the expected program and library names are joined
    // to it without one.
    const std::wstring folder = DriverFolderOf(HandleOf(sheet.printer()));
    OnPage(sheet, [&](HWND page) {
        ASSERT_TRUE(IsShown(page, kMaintDriverUpdate));
        Click(page, kMaintDriverUpdate);
        char window[16];
        // The owner window is passed as eight hexadecimal digits of the handle's low 32 bits,
        // zeros in front: 0x1A2B4 gives "0001a2b4". Window handles carry no more than 32
        // significant bits even in a 64-bit process.
        snprintf(window, sizeof window, "%08x",
                 static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(GetAncestor(page, GA_ROOT)) & 0xFFFFFFFF));
        const std::string parameters = " /P \"" + Narrow(MaintOwnNamePrinter().driver) + "\" /R \"" + Narrow(folder) +
                                       "QZDLUP64.DLL\" /W \"" + window + "\"";
        const std::vector<std::string> lines = shell.Lines();
        // An assertion here and not an expectation, because the lines below read the first entry,
        // which would not exist if the shell had not been called.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("open"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(Narrow(folder) + "QZDLUP01.EXE"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(parameters), std::string::npos) << lines[0] << "\nwanted " << parameters;
    });
}

// Each row spoils one key: no library, no program, a program path leading out of the driver's
// folder, and a library name with a quotation mark, which would end its quoted argument early.
TEST(MaintenancePage, DriverUpdateKeysThatCannotBeUsedHideTheButton) {
    const struct {
        const wchar_t* name;
        std::vector<DataFileChange> changes;
    } cases[] = {{L"MaintNoUpdateLibrary", {{L"Download", L"DOWN_DLL", std::nullopt}}},
                 {L"MaintNoUpdateProgram", {{L"Download", L"DOWN_EXE", std::nullopt}}},
                 {L"MaintUpdateElsewhere", {{L"Download", L"DOWN_EXE", L"..\\..\\QZDLUP01.EXE"}}},
                 {L"MaintUpdateQuoted", {{L"Download", L"DOWN_DLL", L"QZ\"DLUP.DLL"}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.name));
        MaintSheet sheet(SettingsOn(MaintPrinter(c.name, kMaintModel, c.changes)));
        ShellLogCapture shell;
        OnPage(sheet, [&](HWND page) {
            EXPECT_FALSE(IsShown(page, kMaintDriverUpdate));
            EXPECT_FALSE(IsEnabled(page, kMaintDriverUpdate));
            // A hidden button cannot be clicked, so the command is sent to the page directly; the
            // empty shell log shows that the handler checks the keys itself.
            SendMessageW(page, WM_COMMAND, MAKEWPARAM(kMaintDriverUpdate, BN_CLICKED), 0);
        });
        EXPECT_TRUE(shell.Lines().empty());
    }
    // A model name that would close its quotation is not passed on.
    MaintSheet sheet;
    // Put between quotation marks, this name would become /P "QZ " /X "Demo", adding an argument
    // of its own. The builder must refuse it and return false.
    sheet.data().SetModelName(L"QZ \" /X \"Demo");
    wchar_t program[MAX_PATH], parameters[3 * MAX_PATH];
    EXPECT_FALSE(BuildDriverUpdateCommand(&sheet.data(), nullptr, program, MAX_PATH, parameters, 3 * MAX_PATH));
}

// The dialog is closed with OK in both rounds and only the sheet's own button differs, so what is
// compared is the apply step and not the dialog's.
TEST(MaintenancePage, JobFolderIsWrittenOnApplyAndNotOnCancel) {
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        MaintSheet sheet;
        OnPage(sheet, [&](HWND page) { Click(page, kMaintJobFolder); },
               {{ModalKind::kDialog, ModalDriver::Press(IDOK)}}, ok ? IDOK : IDCANCEL);
        const std::wstring expected = ok ? std::wstring(sheet.shared.jobFolderPath) : L"";
        EXPECT_EQ(ModelText(sheet.printer(), L"TempFilePath"), expected);
        if (ok) {
            // Two empty strings would also be equal, so the folder itself must be shown to hold
            // something.
            EXPECT_FALSE(expected.empty());
            // Apply must report its result once. The count is asserted first because the next
            // lines read that entry.
            ASSERT_EQ(sheet.calls.size(), 1u);
            EXPECT_EQ(sheet.calls[0].function, static_cast<UINT>(CPSFUNC_SET_RESULT));
            EXPECT_EQ(sheet.calls[0].first, 0x903);
            EXPECT_EQ(sheet.calls[0].second, CPSUI_OK);
        }
    }
    // Without the dialog opened, apply writes no folder.
    MaintSheet sheet;
    OnPage(sheet, [](HWND) {}, {}, IDOK);
    EXPECT_EQ(ModelText(sheet.printer(), L"TempFilePath"), L"");
}

TEST(MaintenancePage, JobFolderThatCannotBeWrittenOnApplyIsTold) {
    MaintSheet sheet;
    // Held by a pointer so that the refusal can begin in the middle of the step, after the dialog
    // has prepared the folder and before the sheet's OK tries to write it.
    std::unique_ptr<KeyWritesRefused> refused;
    OnPage(sheet, [&](HWND page) {
        Click(page, kMaintJobFolder);
        refused = std::make_unique<KeyWritesRefused>(ModelKeyOf(sheet.printer()));
    }, {{ModalKind::kDialog, ModalDriver::Press(IDOK)}, {ModalKind::kMessageBox, [&](ModalWindow& box) {
             EXPECT_EQ(box.text, DemoText(5040));
             const wchar_t* model = sheet.data().GetModelNamePtr();
             // The name is read up to 32 characters at most, so the comparison does not depend on
             // a terminator within that length.
             EXPECT_EQ(box.caption, std::wstring(model, wcsnlen(model, 32)));
             box.Press(IDOK);
         }}}, IDOK);
    // Writing is allowed again before the sheet ends, because its destructor deletes values under
    // the same key.
    refused.reset();
    EXPECT_EQ(ModelText(sheet.printer(), L"TempFilePath"), L"");
    ASSERT_EQ(sheet.calls.size(), 1u) << "the settings are applied all the same";
    EXPECT_EQ(sheet.calls[0].second, CPSUI_OK);
}

TEST(MaintenancePage, JobFolderPreparedFromTheStoredItemOrTheTemporaryFolder) {
    wchar_t temp[MAX_PATH] = {}, longTemp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // The temporary path may come in its short 8.3 form, while the prepared folder is expected in
    // the long form.
    GetLongPathNameW(temp, longTemp, MAX_PATH);
    ScratchFolder scratch;
    const std::wstring kept = scratch.File(L"jobs"), file = scratch.File(L"a.txt");
    WriteFileBytes(file, {'x'});
    CreateDirectoryW(kept.c_str(), nullptr);
    // Wine keeps no read-only mark on a folder it makes; the host's own
    // read-only folders carry it.
    const std::wstring readOnly = ReadOnlyFolder();
    ASSERT_FALSE(readOnly.empty()) << "a read-only folder of the host";
    // A stored folder is kept when it is an existing, writable folder given with its drive;
    // otherwise the temporary folder takes its place. The 400 letters exceed MAX_PATH, which is
    // 260. "c:" comes back as it was stored, without a backslash.
    const struct {
        const char* name;
        std::wstring stored;
        std::wstring prepared;
    } cases[] = {{"none stored", L"", longTemp},
                 {"a folder that exists", kept, kept},
                 {"a read-only folder", readOnly, longTemp},
                 {"a folder that does not exist", scratch.File(L"gone"), longTemp},
                 {"a file", file, longTemp},
                 {"longer than a path", L"C:\\" + std::wstring(400, L'x'), longTemp},
                 {"a drive alone, as the dialog keeps its root", L"c:", L"c:"},
                 {"a drive's root", L"C:\\", L"C:\\"},
                 {"a drive that does not exist", L"Q:\\", longTemp},
                 {"a relative folder", L"jobs", longTemp}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MaintSheet sheet;
        // Nothing is written for the first row, since the sheet's constructor has already removed
        // the value. A new sheet for each row also means that no folder prepared earlier is
        // reused.
        if (!c.stored.empty()) SetModelText(sheet.printer(), L"TempFilePath", c.stored);
        // Called on the sheet's context directly; the page is not opened, so the result is that of
        // the preparation alone.
        PrepareJobFolder(&sheet.context);
        EXPECT_EQ(sheet.shared.jobFolderPrepared, 1);
        EXPECT_EQ(std::wstring(sheet.shared.jobFolderPath), c.prepared);
    }
}

TEST(MaintenancePage, WithoutPermissionEveryControlIsDisabled) {
    // The permitted round shows that the same controls are enabled otherwise, so the second round
    // cannot pass because of some other reason for disabling them.
    for (bool permitted : {true, false}) {
        SCOPED_TRACE(permitted ? "permitted" : "no permission");
        MaintSheet sheet;
        sheet.shared.statusToolFlag = 1;
        sheet.session.permission = permitted ? 1 : 0;
        OnPage(sheet, [&](HWND page) {
            // Makes the page and its children paint before the call returns, so the states are
            // read after drawing and would show a control that drawing had enabled.
            RedrawWindow(page, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            for (int id : std::initializer_list<int>{kMaintStatusTool, kMaintNozzleCheck, kMaintPrinterAdjust,
                                                     kMaintJobFolder, kMaintDriverUpdate,
                                                     MaintenanceLabels(kMaintNozzleCheck, 1), kMaintModelCaption})
                EXPECT_EQ(IsEnabled(page, id), permitted) << id;
        });
    }
}

// Asks the page to draw each button into a bitmap in memory and counts the pixels that are not
// background, so the result does not depend on the sheet being visible on the screen.
TEST(MaintenancePage, ButtonsDrawTheirPictures) {
    MaintSheet sheet;
    sheet.shared.statusToolFlag = 1;
    OnPage(sheet, [&](HWND page) {
        // Relies on the button numbers being consecutive from the status tool to the last one.
        for (int button = kMaintStatusTool; button <= kMaintButtonLast; ++button) {
            HWND control = GetDlgItem(page, button);
            RECT area;
            GetClientRect(control, &area);
            HDC screen = GetDC(nullptr);
            HDC dc = CreateCompatibleDC(screen);
            // Made from the screen's context because a new memory context holds a one-pixel
            // monochrome bitmap, and one made to match it would lose the colours.
            HBITMAP surface = CreateCompatibleBitmap(screen, area.right, area.bottom);
            ReleaseDC(nullptr, screen);
            HGDIOBJ old = SelectObject(dc, surface);
            // Filled in by hand as Windows would send it to the parent of an owner-drawn button.
            // State 0 means neither pressed, focused nor disabled.
            DRAWITEMSTRUCT item{};
            item.CtlType = ODT_BUTTON;
            item.CtlID = static_cast<UINT>(button);
            item.itemAction = ODA_DRAWENTIRE;
            item.itemState = 0;
            item.hwndItem = control;
            item.hDC = dc;
            item.rcItem = area;
            SendMessageW(page, WM_DRAWITEM, static_cast<WPARAM>(button), reinterpret_cast<LPARAM>(&item));
            // The picture sits 5 pixels in from the left, centred; its grey is
            // left out, the rest drawn inside the frame.
            int drawn = 0;
            // The margins keep the frame out of the count. On a button of 100 by 40 pixels this
            // looks at rows 4 to 35 and columns 6 to 35, 960 pixels, of which more than 50 must be
            // drawn.
            for (int y = 4; y < area.bottom - 4; ++y)
                for (int x = 6; x < 36 && x < area.right - 4; ++x) {
                    const COLORREF c = GetPixel(dc, x, y);
                    if (c != GetSysColor(COLOR_BTNFACE) && c != RGB(0xC0, 0xC0, 0xC0)) ++drawn;
                }
            EXPECT_GT(drawn, 50) << button;
            // A bitmap cannot be deleted while it is selected into a context, so the old one goes
            // back first.
            SelectObject(dc, old);
            DeleteObject(surface);
            DeleteDC(dc);
        }
    });
}
