// Pictures of the layout page: fit to the output paper, two and four pages
// per sheet, a poster and a folded booklet, each with a watermark (a text
// mark and a picture mark the watermark library stand-in added), and the
// page order, poster and binding margin dialogs over the page.
#include "LayoutScreens.h"

#include <windows.h>

#include <commctrl.h>
#include <prsht.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "PreviewScreens.h"
#include "PrinterInstall.h"
#include "PageScreens.h"
#include "base/ShellSeams.h"
#include "controls/ControlLibrary.h"
#include "driverentry/PrinterInterface.h"
#include "pages/LayoutDialogs.h"
#include "pages/LayoutPage.h"
#include "settings/Data.h"
#include "sheets/PageFramework.h"
#include "tests/common/modal/ModalDriver.h"
#include "tests/common/modal/TestSheet.h"

namespace {

const wchar_t kPrinterName[] = L"VEXOR QZ-100 Layout";
constexpr int kTextMark = 3, kPictureMark = 4;

// One run of the sheet with the page over a fresh settings object of the
// printer, changed by adjust; the steps take the pictures.
bool RunSheet(HMODULE resources, const PagePrinter& printer, ModalDriver& driver,
              const std::function<void(CData&)>& adjust = {}) {
    return RunScreensPage(resources, printer, kLayoutPageTemplate, LayoutPageDlgProc, driver,
                          [&](CData& data, PageSharedData&) {
                              if (adjust) adjust(data);
                          },
                          L"the layout page");
}

void WithMark(CData& data, int mark) {
    data.SelectWatermark(mark);
    data.SetWatermarkStyle(1);
}

// The two user marks, added through the watermark library as a user adds
// them (the watermark file is saved at once); false when they are not there.
bool AddMarks(HMODULE resources, const PagePrinter& printer) {
    wchar_t folder[MAX_PATH] = {}, script[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    GetTempFileNameW(folder, L"qzw", 0, script);
    const std::wstring text = L"[PreWaterAddDeleteDlg]\r\nadd text DRAFT\r\nset 3 density 100\r\nset 3 size 90\r\n"
                              L"add picture Scene " + ProgramFolder() + L"QZWMPICT.BMP\r\nset 4 density 100\r\nset 4 size 70\r\n";
    char bytes[1024] = {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, bytes, sizeof bytes, nullptr, nullptr);
    if (HANDLE file = CreateFileW(script, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr); file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, bytes, static_cast<DWORD>(length > 0 ? length - 1 : 0), &written, nullptr);
        CloseHandle(file);
    }
    SetEnvironmentVariableW(L"QZ_WATERMARK_SCRIPT", script);
    std::unique_ptr<CData> probe(NewPrinterData(nullptr, printer.handle, printer.name.c_str(), nullptr));
    int marks = 0;
    if (probe) probe->GetMarkCount(&marks);
    probe.reset();
    bool added = marks > kPictureMark;
    if (!added) {
        ModalDriver driver;
        driver.Expect(ModalKind::kSheet, ModalDriver::Press(kAddDeleteWatermarks))
            .Expect(ModalKind::kDialog, ModalDriver::Press(IDOK))
            .Expect(ModalKind::kSheet, ModalDriver::Press(IDCANCEL));
        added = RunSheet(resources, printer, driver, {});
    }
    SetEnvironmentVariableW(L"QZ_WATERMARK_SCRIPT", nullptr);
    DeleteFileW(script);
    return added;
}

}  // namespace

void ShowLayoutScreens(const SheetCamera& shoot) {
    const struct {
        const wchar_t* name;
        std::function<void(CData&)> adjust;
        int button;  // a sub-dialog's, or 0 for the page
    } pictures[] = {
        {L"layout-page-fit",
         [](CData& d) {
             d.SetLayoutMode(2);
             d.SetOutputPaperSize(11);
             WithMark(d, kTextMark);
         },
         0},
        {L"layout-page-two-up",
         [](CData& d) {
             d.SetMultiPage(2);
             WithMark(d, kTextMark);
         },
         0},
        {L"layout-page-four-up",
         [](CData& d) {
             d.SetMultiPage(3);
             d.SetOptionFlag64(1);
             WithMark(d, kPictureMark);
         },
         0},
        {L"layout-page-poster",
         [](CData& d) {
             d.SetMultiPage(-2);
             d.SetMultiPageAux(0x10);
             WithMark(d, kPictureMark);
         },
         0},
        {L"layout-page-booklet",
         [](CData& d) {
             d.ApplyBindingEdge();
             d.EnableBooklet();
             WithMark(d, kTextMark);
         },
         0},
        {L"layout-page-order-dialog", [](CData& d) { d.SetMultiPage(3); }, kPageOrderButton},
        {L"layout-poster-dialog",
         [](CData& d) {
             d.SetMultiPage(-2);
             d.SetMultiPageAux(0x10);
             d.SetPosterFlags(1);
         },
         kPosterOptionsButton},
        {L"layout-binding-dialog",
         [](CData& d) {
             d.ApplyBindingEdge();
             d.SetBindingEdgeTop();
         },
         kBindingMarginButton},
    };
    HMODULE resources = LoadLibraryExW(kScreensUiResources, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    PagePrinter printer;
    EnsureCommonControls(ICC_WIN95_CLASSES);
    if (resources) DriverControls::RegisterInkMeterClasses(resources);
    if (!resources ||
        !OpenPagePrinter(ScenarioPrinter(kPrinterName, L"QZLAYOUT.VIF", L"QZDEMO-layout-page.CFG"), printer) ||
        !AddMarks(resources, printer)) {
        for (const auto& p : pictures) shoot(nullptr, p.name, nullptr);  // counted as pictures that failed
        if (resources) FreeLibrary(resources);
        return;
    }
    for (const auto& p : pictures) {
        ModalDriver driver;
        if (p.button == 0) {
            driver.Expect(ModalKind::kSheet, ShootSheet(shoot, p.name));
        } else {
            driver.Expect(ModalKind::kSheet, ModalDriver::Press(p.button))
                .Expect(ModalKind::kDialog, ShootDialog(shoot, p.name, IDCANCEL))
                .Expect(ModalKind::kSheet, ModalDriver::Press(IDCANCEL));
        }
        if (!RunSheet(resources, printer, driver, p.adjust)) shoot(nullptr, p.name, nullptr);
    }
    FreeLibrary(resources);
}
