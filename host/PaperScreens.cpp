// Pictures of the paper page in a property sheet of its own, over printers
// of the demo model and its paper-page scenario, and of its three
// sub-dialogs over the page, driven by the modal-window driver.
#include "PaperScreens.h"

#include <windows.h>

#include <commctrl.h>
#include <prsht.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PreviewScreens.h"
#include "PageScreens.h"
#include "base/ShellSeams.h"
#include "controls/ControlLibrary.h"
#include "driverentry/PrinterInterface.h"
#include "pages/PaperDialogs.h"
#include "pages/PaperPage.h"
#include "settings/Data.h"
#include "sheets/HelpLink.h"
#include "sheets/PageFramework.h"
#include "tests/common/modal/ModalDriver.h"
#include "tests/common/modal/TestSheet.h"

namespace {

// One run of the sheet with the page over a fresh settings object of the
// printer, changed by adjust; the steps take the pictures.
bool RunSheet(HMODULE resources, const PagePrinter& printer, ModalDriver& driver,
              const std::function<void(CData&)>& adjust = {}, CHHelp* help = nullptr) {
    return RunScreensPage(resources, printer, kPaperPageTemplate, PaperPageDlgProc, driver,
                          [&](CData& data, PageSharedData&) {
                              // Calling an empty std::function throws, so the default argument has
                              // to be tested first.
                              if (adjust) adjust(data);
                          },
                          L"the paper page", help);
}

// Finds a combo box entry by its item data and gives its index, or -1 when none matches. A step is
// then independent of the order in which the page fills the list.
int EntryWithData(HWND window, int listId, LPARAM data) {
    HWND list = GetDlgItem(window, listId);
    const LRESULT count = SendMessageW(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        if (SendMessageW(list, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == data) return static_cast<int>(i);
    return -1;
}

// The start index -1 makes the combo box search from its first entry. The whole text must match,
// without regard to case; CB_ERR, which is -1, comes back when no entry does.
int EntryWithText(HWND window, int listId, const wchar_t* text) {
    return static_cast<int>(SendDlgItemMessageW(window, listId, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                reinterpret_cast<LPARAM>(text)));
}

// Saves one paper size through a record built by hand: the unit at byte 4, the width at 8, the
// length at 12 and the name from 64 on. The sizes used below are in tenths of a millimetre, so
// 1000 by 1480 is the 100 x 148 postcard.
void AddUserPaper(CData& data, const wchar_t* name, short unit, int width, int length) {
    BYTE record[192] = {};
    memcpy(record + 4, &unit, sizeof unit);
    memcpy(record + 8, &width, sizeof width);
    memcpy(record + 12, &length, sizeof length);
    // The name field runs from byte 64 to the end at 192, which is 128 bytes or 64 characters.
    // Copying at most 63 into the zeroed record leaves the terminator in place for a longer name.
    wcsncpy(reinterpret_cast<wchar_t*>(record + 64), name, 63);
    data.AddUserPaper(record, 1);
}

}  // namespace

// Runs the sheet once per group of pictures, each time with a driver of its own whose steps are
// queued before the sheet opens. A picture that cannot be taken is still reported, as a call of
// shoot with a null window.
void ShowPaperScreens(const SheetCamera& shoot) {
    // The blocks below pick names by index and not in order: names[6] is taken in the second run,
    // before names[2]. A new name belongs at the end, or the indexes have to change with it.
    const wchar_t* names[] = {
        L"paper-page-sheet-feeder", L"paper-page-partner-source", L"paper-page-two-sided",        L"paper-page-roll",
        L"paper-user-size-dialog",  L"paper-output-paper-dialog", L"paper-source-settings-dialog",
        L"paper-page-context-help"};
    HMODULE resources = LoadLibraryExW(kScreensUiResources, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    PagePrinter demo, scenario;
    if (!resources || !OpenPagePrinter(PrinterSetup{}, demo) ||
        !OpenPagePrinter(ScenarioPrinter(L"VEXOR QZ-100 Paper", L"QZPAPER.VIF", L"QZDEMO-paper-page.CFG"), scenario)) {
        for (const wchar_t* name : names) shoot(nullptr, name, nullptr);
        if (resources) FreeLibrary(resources);
        return;
    }
    EnsureCommonControls(ICC_WIN95_CLASSES);
    // These classes are registered from the resources module before the first sheet opens, and
    // have to be unregistered before that module is freed.
    DriverControls::RegisterInkMeterClasses(resources);
    // A run that broke off reports each picture planned in it, so a block that takes two pictures
    // passes both names.
    auto failed = [&](bool ran, std::initializer_list<const wchar_t*> pictures) {
        if (ran) return;
        for (const wchar_t* name : pictures) shoot(nullptr, name, nullptr);  // counted as pictures that failed
    };

    // The sheet feeder of the demo printer.
    {
        ModalDriver driver;
        driver.Expect(ModalKind::kSheet, ShootSheet(shoot, names[0]));
        failed(RunSheet(resources, demo, driver), {names[0]});
    }
    // The borderless partner of the scenario's sheet feeder, reached through
    // the partner box (its notice is answered), then its feed settings.
    {
        ModalDriver driver;
        driver.Expect(ModalKind::kSheet, ModalDriver::Press(kPartnerCheck))
            .Expect(ModalKind::kMessageBox, ModalDriver::Press(IDOK))
            .Expect(ModalKind::kSheet, [&](ModalWindow& sheet) { shoot(sheet.window, names[1], nullptr); })
            .Expect(ModalKind::kSheet, ModalDriver::Press(kSourceSettingsButton))
            .Expect(ModalKind::kDialog, ShootDialog(shoot, names[6], kSourceSettingsCancel))
            .Expect(ModalKind::kSheet, ModalDriver::Press(IDCANCEL));
        failed(RunSheet(resources, scenario, driver), {names[1], names[6]});
    }
    // The rear feeder, whose source turns the two-sided group on.
    {
        ModalDriver driver;
        driver
            .Expect(
                ModalKind::kSheet,
                [&](ModalWindow& sheet) { sheet.SelectItem(kSourceList, EntryWithData(sheet.Page(), kSourceList, 2)); })
            .Expect(ModalKind::kSheet, ShootSheet(shoot, names[2]));
        failed(RunSheet(resources, scenario, driver), {names[2]});
    }
    // The scenario's roll source.
    {
        ModalDriver driver;
        driver
            .Expect(
                ModalKind::kSheet,
                [&](ModalWindow& sheet) { sheet.SelectItem(kSourceList, EntryWithData(sheet.Page(), kSourceList, 5)); })
            .Expect(ModalKind::kSheet, ShootSheet(shoot, names[3]));
        failed(RunSheet(resources, scenario, driver), {names[3]});
    }
    // The user paper size dialog with two saved sizes, the second chosen.
    {
        // The sizes are saved through a separate settings object, not the one the sheet works on,
        // and it is kept to delete them after the run. If it cannot be made, the run still goes
        // ahead without them.
        std::unique_ptr<CData> papers(NewPrinterData(nullptr, demo.handle, demo.name.c_str(), nullptr));
        if (papers) {
            AddUserPaper(*papers, L"Postcard 100 x 148", 1, 1000, 1480);
            AddUserPaper(*papers, L"Photo 13 x 18", 1, 1300, 1800);
        }
        ModalDriver driver;
        driver
            .Expect(ModalKind::kSheet,
                    [&](ModalWindow& sheet) {
                        wchar_t userDefined[64] = {};
                        LoadStringW(resources, kUserDefinedPaperText, userDefined, 64);
                        sheet.SelectItem(kPaperList, EntryWithText(sheet.Page(), kPaperList, userDefined));
                    })
            .Expect(ModalKind::kDialog, [](ModalWindow& dialog) { dialog.SelectItem(kUserPaperNames, 2); })
            .Expect(ModalKind::kDialog, ShootDialog(shoot, names[4], IDCANCEL))
            .Expect(ModalKind::kSheet, ModalDriver::Press(IDCANCEL));
        failed(RunSheet(resources, demo, driver), {names[4]});
        if (papers) {
            // Index 1 goes before index 0, so that a list closing up after a deletion does not
            // move the entry still to be deleted.
            for (int n = 1; n >= 0; --n) {
                int id = 0;
                if (papers->GetUserPaperId(n, &id)) papers->DeletePaperById(id);
            }
        }
    }
    // Legal, which the scenario's sheet feeder lists but cannot feed.
    {
        ModalDriver driver;
        driver
            .Expect(ModalKind::kSheet,
                    [&](ModalWindow& sheet) {
                        sheet.SelectItem(kPaperList, EntryWithText(sheet.Page(), kPaperList, L"Legal 8 1/2 x 14 in"));
                    })
            .Expect(ModalKind::kDialog, ShootDialog(shoot, names[5], IDCANCEL))
            .Expect(ModalKind::kSheet, ModalDriver::Press(IDCANCEL));
        failed(RunSheet(resources, scenario, driver), {names[5]});
    }
    // A right click on the paper list: the help menu the page owns.
    {
        CHHelp help;
        HWND sheetWindow = nullptr;
        ModalDriver driver;
        driver
            .Expect(ModalKind::kSheet,
                    [&](ModalWindow& sheet) {
                        sheetWindow = sheet.window;
                        HWND page = sheet.Page();
                        RECT list{};
                        GetWindowRect(GetDlgItem(page, kPaperList), &list);
                        SetCursorPos((list.left + list.right) / 2, (list.top + list.bottom) / 2);
                        // The message carries the point 0,0, so only the cursor, set to the middle
                        // of the list, shows where the click is meant to be. SendMessageW returns
                        // when the page has dealt with the message, so Cancel is pressed after
                        // that.
                        SendMessageW(page, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(page), 0);
                        sheet.Press(IDCANCEL);
                    })
            .Expect(ModalKind::kMenu, [&](ModalWindow& menu) {
                shoot(menu.window, names[7], sheetWindow);
                menu.Close();
            });
        failed(RunSheet(resources, demo, driver, {}, &help), {names[7]});
    }
    DriverControls::UnregisterInkMeterClasses(resources);
    FreeLibrary(resources);
}
