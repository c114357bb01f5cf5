/*
 * Opens the driver's colour, media, custom-settings and name-conflict dialogs one after another
 * and hands their windows to the camera callback. The entry function loads the resource library,
 * registers the ink meter classes and runs four scenes. A scene builds a page object around a
 * printer's settings, queues steps on a modal driver and only then opens the dialog, because the
 * steps are played while the dialog runs. A scene that cannot start, or whose steps were not all
 * met, calls the camera with a null window so that the failure is counted under the picture's
 * name.
 */
#include "ColourDialogScreens.h"

#include <windows.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PreviewScreens.h"
#include "PrinterInstall.h"
#include "controls/ControlLibrary.h"
#include "driverentry/PrinterInterface.h"
#include "pages/ColorAdjustDialog.h"
#include "pages/CustomSettingsDialog.h"
#include "settings/Data.h"
#include "sheets/PageFramework.h"
#include "tests/common/modal/ModalDriver.h"

namespace {

constexpr wchar_t kDriverSection[] = L"User Mode Printer Driver Information";

// A printer of the demo model over one of its scenario files.
struct ScreensPrinter {
    // Install uses this one name for the printer and for its driver, so the two printers below do
    // not share a driver entry.
    const wchar_t* name;
    const wchar_t* dataFile;
    const wchar_t* modelFile;
};
constexpr ScreensPrinter kPresetsPrinter{L"QZ Screens colour presets", L"QZS_PRESETS.VIF", L"QZDEMO-color-presets.CFG"};
constexpr ScreensPrinter kListPrinter{L"QZ Screens custom settings", L"QZS_CUSTOM.VIF", L"QZDEMO-colour-dialogs.CFG"};

// The settings of a printer and the records a sheet would hand its pages,
// with a dialog-class window that keeps the context as a page does.
class ScreensPage {
public:
    // The context takes the addresses of the shared data and the session in this same object, and
    // the window in turn keeps the address of the context. The object must therefore stay where it
    // was built for as long as the window exists.
    ScreensPage(const wchar_t* printerName, HMODULE resources) {
        // A failed open sets the handle to null, so no settings are made, ready() answers false
        // and the destructor has no handle to close.
        if (!OpenPrinterW(const_cast<wchar_t*>(printerName), &m_printer, nullptr)) m_printer = nullptr;
        if (m_printer) m_settings.reset(NewPrinterData(nullptr, m_printer, printerName, nullptr));
        shared.resourceModule = resources;
        session.permission = 1;
        session.pagesPrepared = 1;
        session.settings = m_settings.get();
        context = PageContext{m_settings.get(), &shared, &session, nullptr};
        // #32770 is the system's dialog class; its windows have the extra bytes that DWLP_USER
        // addresses, which a plain window class would lack. Without WS_VISIBLE the window stays
        // hidden.
        m_window = CreateWindowExW(0, L"#32770", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        if (m_window) SetWindowLongPtrW(m_window, DWLP_USER, reinterpret_cast<LONG_PTR>(&context));
    }
    ~ScreensPage() {
        // The shared page data goes first, while the settings and the window still exist. The
        // settings go before the printer handle they were created with.
        ReleaseSharedPageData(&shared);
        if (m_window) DestroyWindow(m_window);
        m_settings.reset();
        if (m_printer) ClosePrinter(m_printer);
    }
    // A copy would close the same handle and window twice, and its context would still point into
    // the first object.
    ScreensPage(const ScreensPage&) = delete;
    ScreensPage& operator=(const ScreensPage&) = delete;

    // data() may be null until this has answered true, so the scenes test it before they change a
    // setting.
    bool ready() const { return m_settings && m_settings->IsValid() && m_window; }
    CData* data() const { return m_settings.get(); }
    HWND window() const { return m_window; }

    PageSharedData shared{};
    SheetSession session{};
    PageContext context{};

private:
    HANDLE m_printer = nullptr;
    std::unique_ptr<CData> m_settings;
    HWND m_window = nullptr;
};

bool Install(const ScreensPrinter& printer) {
    PrinterSetup setup;
    setup.printerName = printer.name;
    setup.driverName = printer.name;
    setup.dataFileName = printer.dataFile;
    setup.changes = {{kDriverSection, L"CfgFileI", std::wstring(printer.modelFile)},
                     {kDriverSection, L"CfgFileI052B", std::nullopt}};
    InstallReport report;
    if (InstallPrinter(setup, report)) return true;
    fwprintf(stderr, L"screens: %ls cannot be installed: %ls\n", printer.name, report.error.c_str());
    return false;
}

void Type(HWND dialog, int id, const wchar_t* text) { SetDlgItemTextW(dialog, id, text); }
// Moves the bar before telling the dialog, so a handler that reads the bar finds the new position.
// The bar's handle goes along to say which slider moved.
void Slide(HWND dialog, int id, int position) {
    HWND bar = GetDlgItem(dialog, id);
    SendMessageW(bar, WM_USER, kTrackSetPos, position);
    SendMessageW(dialog, WM_HSCROLL, MAKEWPARAM(position, 8), reinterpret_cast<LPARAM>(bar));
}

// Runs the colour adjustment dialog over the page: the steps act on it
// (and the windows it opens) and end it.
void RunColour(const SheetCamera& shoot, ScreensPage& page, const wchar_t* name, ModalDriver& driver) {
    if (!page.ready()) {
        shoot(nullptr, name, nullptr);
        return;
    }
    ShowColorAdjustDialog(page.window());
    // Asked after the dialog has closed, since the steps run while it is open. A step that was not
    // met turns into one more camera call, with no window.
    if (!driver.Done()) {
        fwprintf(stderr, L"screens: %ls: %hs", name, driver.Report().c_str());
        shoot(nullptr, name, nullptr);  // counted as a picture that failed
    }
}

void ColourControls(const SheetCamera& shoot, HMODULE resources) {
    ScreensPage page(kDemoPrinterName, resources);
    // The method is set before the dialog opens and differs from scene to scene: 0 here, 2 for
    // brightness and 7 for the advanced group.
    if (page.ready()) page.data()->SetColorAdjustMethod(0);
    ModalDriver driver;
    driver.Expect(ModalKind::kDialog, [&](ModalWindow& dialog) {
        Slide(dialog.window, 2070, 35);
        Slide(dialog.window, 2071, 18);
        Type(dialog.window, 2083, L"-8");
        Slide(dialog.window, 2075, 31);
        shoot(dialog.window, L"colour-dialog-colour-controls", nullptr);
        // This press brings up the media dialog, which the next step meets. Once that one is
        // closed, the last step cancels the colour dialog, so the order of the three steps
        // matters.
        dialog.Press(2190);
    });
    driver.Expect(ModalKind::kDialog, [&](ModalWindow& media) {
        Type(media.window, 2780, L"-12");
        Slide(media.window, 2771, 8);
        Type(media.window, 2782, L"30");
        // The media dialog lies over the dialog that opened it, so its owner is handed to the
        // camera as well.
        shoot(media.window, L"media-dialog", GetWindow(media.window, GW_OWNER));
        media.Press(2779);
    });
    driver.Expect(ModalKind::kDialog, ModalDriver::Press(IDCANCEL));
    RunColour(shoot, page, L"colour-dialog-colour-controls", driver);
}

void Brightness(const SheetCamera& shoot, HMODULE resources) {
    ScreensPage page(kDemoPrinterName, resources);
    // An unready page has no settings to change; RunColour reports it further down.
    if (page.ready()) {
        page.data()->SetColorAdjustMethod(2);
        page.data()->SetOptionWord9(3);
        page.data()->SetOptionWord10(0);
        page.data()->SetImageCorrection(2);
        page.data()->SetSpecialMode(1);
    }
    ModalDriver driver;
    driver.Expect(ModalKind::kDialog, [&](ModalWindow& dialog) {
        shoot(dialog.window, L"colour-dialog-brightness", nullptr);
        dialog.Press(IDCANCEL);
    });
    RunColour(shoot, page, L"colour-dialog-brightness", driver);
}

void AdvancedGroup(const SheetCamera& shoot, HMODULE resources) {
    if (!Install(kPresetsPrinter)) {
        shoot(nullptr, L"colour-dialog-advanced", nullptr);
        return;
    }
    ScreensPage page(kPresetsPrinter.name, resources);
    if (page.ready()) {
        // Glossy paper's third colour choice, whose print modes bring the presets.
        page.data()->ApplyItemChange(5, 1);
        // Counted from zero, so 2 is the third choice. It refers to the paper applied on the line
        // before, so the two calls belong in this order.
        page.data()->SetColorMode(2);
        page.data()->SetColorAdjustMethod(7);
        page.data()->SetColorAdjustExtra(0);
    }
    ModalDriver driver;
    driver.Expect(ModalKind::kDialog, [&](ModalWindow& dialog) {
        HWND d = dialog.window;
        HWND presets = GetDlgItem(d, 8501);
        // CB_SETCURSEL sends no notification to the parent. The messages a user's choice would
        // raise are therefore sent by hand around it, in their usual order: drop-down, selection
        // accepted, list closed. Index 2 is the third entry.
        SendMessageW(d, WM_COMMAND, MAKEWPARAM(8501, CBN_DROPDOWN), reinterpret_cast<LPARAM>(presets));
        SendMessageW(presets, CB_SETCURSEL, 2, 0);
        SendMessageW(d, WM_COMMAND, MAKEWPARAM(8501, CBN_SELENDOK), reinterpret_cast<LPARAM>(presets));
        SendMessageW(d, WM_COMMAND, MAKEWPARAM(8501, CBN_CLOSEUP), reinterpret_cast<LPARAM>(presets));
        // Typed after the preset was chosen, so that handling the choice cannot overwrite this
        // value.
        Type(d, 8510, L"6");
        shoot(d, L"colour-dialog-advanced", nullptr);
        dialog.Press(IDCANCEL);
    });
    RunColour(shoot, page, L"colour-dialog-advanced", driver);
}

// A user setting of the page's settings; the names are put back as they
// were afterwards.
void Store(CData* data, const wchar_t* name) {
    std::vector<BYTE> record(kUserSettingSize, 0);
    data->GetColorManagementBlock(record.data());
    // The colour management block starts at byte 0 and the settings block at byte 280; what
    // neither call fills stays zero.
    data->GetSettingsBlock(record.data() + 280);
    int id = 0;
    data->AddUserSetting(name, L"", record.data(), &id, 1);
}

void CustomSettings(const SheetCamera& shoot, HMODULE resources) {
    const wchar_t* names[] = {L"Letters", L"Glossy photos", L"Evening prints (borderless)"};
    if (!Install(kListPrinter)) {
        shoot(nullptr, L"custom-settings-dialog", nullptr);
        return;
    }
    ScreensPage page(kListPrinter.name, resources);
    if (!page.ready()) {
        shoot(nullptr, L"custom-settings-dialog", nullptr);
        return;
    }
    // Stored before either dialog opens: the first dialog has the three names to list, and the
    // second needs one of them to collide with.
    for (const wchar_t* name : names) Store(page.data(), name);
    {
        ModalDriver driver;
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& dialog) {
            Type(dialog.window, 2602, L"Glossy photos");
            shoot(dialog.window, L"custom-settings-dialog", nullptr);
            dialog.Press(2605);
        });
        RunSubDialog(page.window(), CustomSettingsDlgProc, kCustomSettingsTemplate);
        if (!driver.Done()) {
            fwprintf(stderr, L"screens: custom settings: %hs", driver.Report().c_str());
            shoot(nullptr, L"custom-settings-dialog", nullptr);
        }
    }
    // The name-conflict dialog of an import, and its rename dialog.
    {
        // The same name as one of the stored settings, which makes the conflict. The limit of 64
        // counts the terminator, so at most 63 characters are copied.
        lstrcpynW(page.shared.pendingSettingName, L"Glossy photos", 64);
        ModalDriver driver;
        driver
            .Expect(ModalKind::kDialog,
                    [&](ModalWindow& conflict) {
                        shoot(conflict.window, L"name-conflict-dialog", nullptr);
                        // Leads to the rename dialog. Cancelling that returns to the conflict
                        // dialog, which the third step then ends with 5029.
                        conflict.Press(5030);
                    })
            .Expect(ModalKind::kDialog,
                    [&](ModalWindow& rename) {
                        Type(rename.window, 5035, L"Glossy photos 2");
                        shoot(rename.window, L"rename-setting-dialog", GetWindow(rename.window, GW_OWNER));
                        rename.Press(IDCANCEL);
                    })
            .Expect(ModalKind::kDialog, ModalDriver::Press(5029));
        RunSubDialog(page.window(), NameConflictDlgProc, kNameConflictTemplate);
        if (!driver.Done()) {
            fwprintf(stderr, L"screens: name conflict: %hs", driver.Report().c_str());
            shoot(nullptr, L"name-conflict-dialog", nullptr);
        }
    }
    // Reached whatever the two dialogs did, because the early returns come before the names are
    // stored.
    for (const wchar_t* name : names) page.data()->DeleteUserSetting(name);
}

}  // namespace

void ShowColourDialogScreens(const SheetCamera& shoot) {
    // Loaded as a data file, the library gives its templates and pictures without any of its code
    // being run.
    HMODULE resources = LoadLibraryExW(kScreensUiResources, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!resources) {
        shoot(nullptr, L"colour-dialog-colour-controls", nullptr);
        return;
    }
    // The classes have to exist before a dialog is created whose template uses them.
    DriverControls::RegisterInkMeterClasses(resources);
    ColourControls(shoot, resources);
    Brightness(shoot, resources);
    AdvancedGroup(shoot, resources);
    CustomSettings(shoot, resources);
    // The scenes have destroyed their pages and closed their dialogs by now. Unregistering still
    // takes the module handle, so it comes before FreeLibrary.
    DriverControls::UnregisterInkMeterClasses(resources);
    FreeLibrary(resources);
}
