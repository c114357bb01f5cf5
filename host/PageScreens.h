// What the pictures of the printing-preferences pages share: the printers
// they are taken over (a printer of the demo model reading a scenario's
// model file, installed as the model's setup would, open while the picture
// set needs it), a page's run in a sheet of its own, and the step that
// photographs a dialog over its sheet.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "PrinterInstall.h"
#include "SheetScreens.h"
#include "tests/common/modal/ModalDriver.h"
#include "sheets/PageContext.h"


PrinterSetup ScenarioPrinter(const wchar_t* name, const wchar_t* dataFile, const wchar_t* modelFile);

struct PagePrinter {
    std::wstring name;
    HANDLE handle = nullptr;
    PagePrinter() = default;
    ~PagePrinter();
    PagePrinter(const PagePrinter&) = delete;
    PagePrinter& operator=(const PagePrinter&) = delete;
};

// Installs (or updates) the printer and opens it; false, said on the error
// stream, when it cannot.
bool OpenPagePrinter(const PrinterSetup& setup, PagePrinter& printer);

// One run of a page in a sheet of its own over a fresh settings object of
// the printer (with permission to change it), both handed to prepare first;
// the driver's steps take the pictures and end the sheet. The page's help
// goes to help, when given. False, said on the error stream with what, when
// a step did not run.
bool RunScreensPage(HMODULE resources, const PagePrinter& printer, int templateId, DLGPROC procedure,
                    ModalDriver& driver, const std::function<void(CData&, PageSharedData&)>& prepare, const wchar_t* what,
                    CHHelp* help = nullptr);

// A step that photographs the sheet and cancels it.
ModalDriver::Step ShootSheet(const SheetCamera& shoot, const wchar_t* name);
// A step for a dialog over its sheet: the dialog is moved so that a third
// of it reaches past the sheet's lower right corner (each dialog's picture
// then has a size of its own), photographed, and ended with close.
ModalDriver::Step ShootDialog(const SheetCamera& shoot, const wchar_t* name, int close);
