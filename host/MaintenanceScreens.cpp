// Pictures of the maintenance page: its picture buttons with monitoring on
// and the driver-update button, the job folder dialog over it with the
// drives and the folder tree of the program's folder, and the printer
// adjustment dialog once the outside status program's stand-in has stored
// the simulated printer's reply.
#include "MaintenanceScreens.h"

#include <windows.h>

#include <commctrl.h>
#include <prsht.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "PreviewScreens.h"
#include "PrinterInstall.h"
#include "PageScreens.h"
#include "ScreensPrinter.h"
#include "base/ShellSeams.h"
#include "controls/ControlLibrary.h"
#include "driverentry/PrinterInterface.h"
#include "driverentry/StatusLink.h"
#include "pages/MaintenancePage.h"
#include "pages/PrinterAdjustDialog.h"
#include "settings/Data.h"
#include "sheets/PageFramework.h"
#include "tests/common/modal/ModalDriver.h"

namespace {

const wchar_t kPrinterName[] = L"VEXOR QZ-100 Maintenance";
const wchar_t kToolKey[] = L"Software\\QzStandins\\ToolLibrary";
// The simulated printer's adjustment values: two rows of three, the two
// further groups, the single value and the cutter.
const char kReplyScript[] =
    "store binary 01 01 04  0B 08 00 0C 22 38 0D 23 39 FF  15 04 0A 14 1E 28  1B 04 64 C8 FA 05  1D 01 2A  1C 01 01\n";
constexpr DWORD kReplyBound = 30000;

// The tool library stand-in names the status program, and the status
// program's stand-in stores the simulated printer's reply, while it lives.
class SimulatedPrinter {
public:
    SimulatedPrinter() : m_script(ScreensTempFile(L"qzscreens-maintenance.sps")) {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kToolKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) ==
            ERROR_SUCCESS) {
            const DWORD answer = 1, generation = 2;
            RegSetValueExW(key, L"Answer", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&answer), sizeof answer);
            RegSetValueExW(key, L"Generation", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&generation), sizeof generation);
            RegCloseKey(key);
        }
        WriteScreensFile(m_script, "[printer VEXOR QZ-100 Maintenance]\n" + std::string(kReplyScript));
        m_variable.emplace(L"QZ_STATUSPROG_SCRIPT", m_script.c_str());
    }
    ~SimulatedPrinter() {
        m_variable.reset();
        DeleteFileW(m_script.c_str());
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kToolKey, L"Answer");
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kToolKey, L"Generation");
    }
    SimulatedPrinter(const SimulatedPrinter&) = delete;
    SimulatedPrinter& operator=(const SimulatedPrinter&) = delete;

private:
    std::wstring m_script;
    std::optional<ScreensVariable> m_variable;
};

}  // namespace

void ShowMaintenanceScreens(const SheetCamera& shoot) {
    const wchar_t* names[] = {L"maintenance-page", L"maintenance-job-folder-dialog", L"maintenance-adjust-dialog"};
    HMODULE resources = LoadLibraryExW(kScreensUiResources, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    PagePrinter printer;
    EnsureCommonControls(ICC_WIN95_CLASSES);
    if (resources) DriverControls::RegisterInkMeterClasses(resources);
    if (!resources ||
        !OpenPagePrinter(ScenarioPrinter(kPrinterName, L"QZMAINT.VIF", L"QZDEMO-maintenance.CFG"), printer)) {
        for (const wchar_t* name : names) shoot(nullptr, name, nullptr);  // counted as pictures that failed
        if (resources) FreeLibrary(resources);
        return;
    }
    SimulatedPrinter simulated;
    ModalDriver driver;
    driver
        .Expect(ModalKind::kSheet,
                [&](ModalWindow& sheet) {
                    shoot(sheet.window, names[0], nullptr);
                    sheet.Press(kMaintJobFolder);
                })
        .Expect(ModalKind::kDialog, ShootDialog(shoot, names[1], IDCANCEL))
        .Expect(ModalKind::kSheet, ModalDriver::Press(kMaintPrinterAdjust))
        .Expect(ModalKind::kDialog,
                [&](ModalWindow& dialog) {
                    // Once the printer's values have come.
                    const auto ready = [&] { return IsWindowEnabled(GetDlgItem(dialog.window, kAdjustOk)) != 0; };
                    if (PumpWindowUntil(dialog.window, ready, kReplyBound)) {
                        ShootDialog(shoot, names[2], kAdjustCancel)(dialog);
                    } else {
                        shoot(nullptr, names[2], nullptr);
                        dialog.Press(kAdjustCancel);
                    }
                })
        .Expect(ModalKind::kSheet, ModalDriver::Press(IDCANCEL));
    // Monitoring on, and the job folder dialog starts in the program's folder.
    const auto prepare = [](CData& data, PageSharedData& shared) {
        shared.statusToolFlag = 1;
        const std::wstring folder = ProgramFolder();
        SetPrinterItem(&data, kRegTempFilePath, REG_SZ, folder.c_str(),
                       static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
    };
    if (!RunScreensPage(resources, printer, kMaintenancePageTemplate, MaintenancePageDlgProc, driver, prepare,
                        L"the maintenance page"))
        shoot(nullptr, L"maintenance-sheet", nullptr);
    FreeLibrary(resources);
}
