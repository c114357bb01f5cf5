/*
 * Prepares printers for the page pictures and runs a single preferences page in its own sheet.
 * OpenPagePrinter installs a setup, such as one from ScenarioPrinter, and leaves an open handle in
 * a PagePrinter; RunScreensPage builds fresh settings from that handle and runs the page. The
 * caller fills the ModalDriver beforehand, with steps such as ShootSheet and ShootDialog, because
 * they act while the sheet is running.
 */
#include "PageScreens.h"

#include <winspool.h>

#include <cstdio>
#include <memory>

#include "driverentry/PrinterInterface.h"
#include "settings/Data.h"
#include "sheets/PageFramework.h"
#include "tests/common/modal/ModalDriver.h"
#include "tests/common/modal/TestSheet.h"

namespace {

const wchar_t kSection[] = L"User Mode Printer Driver Information";

}  // namespace

PrinterSetup ScenarioPrinter(const wchar_t* name, const wchar_t* dataFile, const wchar_t* modelFile) {
    PrinterSetup setup;
    setup.printerName = setup.driverName = name;
    setup.dataFileName = dataFile;
    setup.changes = {{kSection, L"CfgFileI", modelFile}, {kSection, L"CfgFileI052B", std::nullopt}};
    return setup;
}

PagePrinter::~PagePrinter() {
    if (handle) ClosePrinter(handle);
}

bool OpenPagePrinter(const PrinterSetup& setup, PagePrinter& printer) {
    InstallReport report;
    if (!InstallPrinter(setup, report)) {
        fwprintf(stderr, L"screens: %ls cannot be installed: %ls\n", setup.printerName.c_str(), report.error.c_str());
        return false;
    }
    printer.name = setup.printerName;
    // The const_cast is there because OpenPrinterW takes a non-const name.
    return OpenPrinterW(const_cast<wchar_t*>(printer.name.c_str()), &printer.handle, nullptr) != FALSE;
}

bool RunScreensPage(HMODULE resources, const PagePrinter& printer, int templateId, DLGPROC procedure,
                    ModalDriver& driver, const std::function<void(CData&, PageSharedData&)>& prepare, const wchar_t* what,
                    CHHelp* help) {
    std::unique_ptr<CData> settings(NewPrinterData(nullptr, printer.handle, printer.name.c_str(), nullptr));
    if (!settings) return false;
    PageSharedData shared{};
    shared.resourceModule = resources;
    if (prepare) prepare(*settings, shared);
    SheetSession session{};
    session.permission = 1;
    // Points at locals of this function, so the sheet must have ended when RunOnePageSheet
    // returns.
    PageContext context{settings.get(), &shared, &session, help};
    RunOnePageSheet(resources, templateId, procedure, reinterpret_cast<LPARAM>(&context), printer.name.c_str());
    // Released before the driver's result is looked at, so both outcomes free the shared data.
    ReleaseSharedPageData(&shared);
    if (driver.Done()) return true;
    fwprintf(stderr, L"screens: %ls of %ls: %hs", what, printer.name.c_str(), driver.Report().c_str());
    return false;
}

ModalDriver::Step ShootSheet(const SheetCamera& shoot, const wchar_t* name) {
    // The camera is captured by reference and the name as a pointer; both must outlive the step.
    return [&shoot, name](ModalWindow& sheet) {
        shoot(sheet.window, name, nullptr);
        sheet.Press(IDCANCEL);
    };
}

ModalDriver::Step ShootDialog(const SheetCamera& shoot, const wchar_t* name, int close) {
    return [&shoot, name, close](ModalWindow& dialog) {
        HWND sheet = GetAncestor(GetWindow(dialog.window, GW_OWNER), GA_ROOT);
        RECT outer{}, own{};
        GetWindowRect(sheet, &outer);
        GetWindowRect(dialog.window, &own);
        const int width = own.right - own.left, height = own.bottom - own.top;
        // For a 300 by 150 dialog and a sheet ending at 900, 700 the new corner is 900 - 200 =
        // 700, 700 - 100 = 600.
        SetWindowPos(dialog.window, nullptr, outer.right - width * 2 / 3, outer.bottom - height * 2 / 3, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        shoot(dialog.window, name, sheet);
        dialog.Press(close);
    };
}
