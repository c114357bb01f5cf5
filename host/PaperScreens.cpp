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
#include "PrinterInstall.h"
#include "base/ShellSeams.h"
#include "driverentry/PrinterInterface.h"
#include "settings/Data.h"
#include "sheets/PageFramework.h"
#include "sheets/pages/PaperDialogs.h"
#include "sheets/pages/PaperPage.h"
#include "statusui/controls/ControlLibrary.h"
#include "tests/common/modal/ModalDriver.h"
#include "tests/common/modal/TestSheet.h"

namespace {

const wchar_t kSection[] = L"User Mode Printer Driver Information";

// A printer of the demo model reading a scenario's model file.
PrinterSetup ScenarioPrinter(const wchar_t* name, const wchar_t* dataFile, const wchar_t* modelFile) {
    PrinterSetup setup;
    setup.printerName = setup.driverName = name;
    setup.dataFileName = dataFile;
    setup.changes = {{kSection, L"CfgFileI", modelFile}, {kSection, L"CfgFileI052B", std::nullopt}};
    return setup;
}

struct Printer {
    std::wstring name;
    HANDLE handle = nullptr;
    ~Printer() {
        if (handle) ClosePrinter(handle);
    }
};

bool Open(const PrinterSetup& setup, Printer& printer) {
    InstallReport report;
    if (!InstallPrinter(setup, report)) {
        fwprintf(stderr, L"screens: %ls cannot be installed: %ls\n", setup.printerName.c_str(), report.error.c_str());
        return false;
    }
    printer.name = setup.printerName;
    return OpenPrinterW(const_cast<wchar_t*>(printer.name.c_str()), &printer.handle, nullptr) != FALSE;
}

// One run of the sheet with the paper page over a fresh settings object of
// the printer; the steps take the pictures and end the sheet.
bool RunSheet(HMODULE resources, const Printer& printer, ModalDriver& driver,
              const std::function<void(CData&)>& adjust = {}) {
    std::unique_ptr<CData> settings(NewPrinterData(nullptr, printer.handle, printer.name.c_str(), nullptr));
    if (!settings) return false;
    if (adjust) adjust(*settings);
    PageSharedData shared{};
    shared.resourceModule = resources;
    SheetSession session{};
    session.permission = 1;
    PageContext context{settings.get(), &shared, &session, nullptr};
    RunOnePageSheet(resources, kPaperPageTemplate, PaperPageDlgProc, reinterpret_cast<LPARAM>(&context),
                    printer.name.c_str());
    ReleaseSharedPageData(&shared);
    if (driver.Done()) return true;
    fwprintf(stderr, L"screens: the paper page of %ls: %hs", printer.name.c_str(), driver.Report().c_str());
    return false;
}

int EntryWithData(HWND window, int listId, LPARAM data) {
    HWND list = GetDlgItem(window, listId);
    const LRESULT count = SendMessageW(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        if (SendMessageW(list, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == data) return static_cast<int>(i);
    return -1;
}

int EntryWithText(HWND window, int listId, const wchar_t* text) {
    return static_cast<int>(SendDlgItemMessageW(window, listId, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                reinterpret_cast<LPARAM>(text)));
}

// Steps that take a picture of the sheet or of a dialog over it.
ModalDriver::Step ShootSheet(const SheetCamera& shoot, const wchar_t* name) {
    return [&shoot, name](ModalWindow& sheet) {
        shoot(sheet.window, name, nullptr);
        sheet.Press(IDCANCEL);
    };
}
// A dialog reaches a third of its size past the sheet's lower right
// corner, so that each dialog's picture has a size of its own.
ModalDriver::Step ShootDialog(const SheetCamera& shoot, const wchar_t* name, int close) {
    return [&shoot, name, close](ModalWindow& dialog) {
        HWND sheet = GetAncestor(GetWindow(dialog.window, GW_OWNER), GA_ROOT);
        RECT outer{}, own{};
        GetWindowRect(sheet, &outer);
        GetWindowRect(dialog.window, &own);
        const int width = own.right - own.left, height = own.bottom - own.top;
        SetWindowPos(dialog.window, nullptr, outer.right - width * 2 / 3, outer.bottom - height * 2 / 3, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        shoot(dialog.window, name, sheet);
        dialog.Press(close);
    };
}

void AddUserPaper(CData& data, const wchar_t* name, short unit, int width, int length) {
    BYTE record[192] = {};
    memcpy(record + 4, &unit, sizeof unit);
    memcpy(record + 8, &width, sizeof width);
    memcpy(record + 12, &length, sizeof length);
    wcsncpy(reinterpret_cast<wchar_t*>(record + 64), name, 63);
    data.AddUserPaper(record, 1);
}

}  // namespace

void ShowPaperScreens(const SheetCamera& shoot) {
    const wchar_t* names[] = {
        L"paper-page-sheet-feeder", L"paper-page-partner-source", L"paper-page-two-sided",        L"paper-page-roll",
        L"paper-user-size-dialog",  L"paper-output-paper-dialog", L"paper-source-settings-dialog"};
    HMODULE resources = LoadLibraryExW(kScreensUiResources, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    Printer demo, scenario;
    if (!resources || !Open(PrinterSetup{}, demo) ||
        !Open(ScenarioPrinter(L"VEXOR QZ-100 Paper", L"QZPAPER.VIF", L"QZDEMO-paper-page.CFG"), scenario)) {
        for (const wchar_t* name : names) shoot(nullptr, name, nullptr);
        if (resources) FreeLibrary(resources);
        return;
    }
    EnsureCommonControls(ICC_WIN95_CLASSES);
    DriverControls::RegisterInkMeterClasses(resources);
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
    DriverControls::UnregisterInkMeterClasses(resources);
    FreeLibrary(resources);
}
