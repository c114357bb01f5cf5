/*
 * Installs the demo printer and hands a picture of each monitoring dialog to the camera callback.
 * The stored icon state is written before each preferences dialog is built, since that state is
 * what makes the pictures differ. A scripted step takes the picture and closes the dialog, which
 * lets the modal call return. Where a dialog cannot be prepared, the callback gets a null window
 * with the picture's name.
 */
#include "MonitoringScreens.h"

#include <cstdio>

#include "PrinterInstall.h"
#include "monitorprefs/IconRegistration.h"
#include "monitorprefs/QtmEnvDlg.h"
#include "statuscore/Configuration.h"
#include "statuscore/MonitorTargets.h"
#include "statuscore/PrinterDriverInfo.h"
#include "statuscore/RegKey.h"
#include "tests/common/modal/ModalDriver.h"

namespace {

struct DemoNames {
    wchar_t driver[MAX_PATH] = {};
    wchar_t port[MAX_PATH] = {};
    wchar_t model[MAX_PATH] = {};
    wchar_t profile[MAX_PATH] = {};
    wchar_t resources[MAX_PATH] = {};
};

// The order matters: the model lookup takes the driver name, and the two path lookups take both.
// The first failure stops the chain.
bool ReadNames(DemoNames& names) {
    return GetPrinterDriverAndPort(kDemoPrinterName, names.driver, names.port) &&
           GetDriverModelID(kDemoPrinterName, names.driver, names.model) &&
           GetProfileFileName(names.profile, MAX_PATH, names.driver, names.model, kDemoPrinterName) &&
           GetResDllPath(names.resources, MAX_PATH, names.driver, names.model, kDemoPrinterName);
}

// The printer's stored icon state, as the dialog reads it.
void StoreIcon(const DemoNames& names, DWORD enabled, DWORD picture) {
    wchar_t key[MAX_PATH] = {};
    GetOrCreateTargetPrnKey(kDemoPrinterName, names.port, names.model, nullptr, key, MAX_PATH, nullptr);
    RegKeyWrapper values(HKEY_CURRENT_USER, key, FALSE, KEY_ALL_ACCESS);
    values.SetDword(L"TrayIconEnable", enabled);
    // The picture number is stored even when the icon is off.
    values.SetDword(L"TrayIconSelected", picture);
}

// Takes the base dialog by reference, so the ordering variant goes through the same steps. The
// names have to be in place before Initialize, and a dialog that fails there is not shown.
void ShowPreferences(CQtmEnvDlg& dialog, const DemoNames& names, const MonitoringCamera& shoot, const wchar_t* name) {
    dialog.m_szPrinterName = kDemoPrinterName;
    dialog.m_szDriverName = names.driver;
    dialog.m_szPortName = names.port;
    dialog.m_szModelId = names.model;
    dialog.m_szDataFile = names.profile;
    dialog.m_szResourcePath = names.resources;
    dialog.Initialize();
    if (!dialog.IsInitialized()) {
        fwprintf(stderr, L"screens: %ls: the preferences cannot be initialised\n", name);
        shoot(nullptr, name);
        return;
    }
    ModalDriver driver;
    // Queued before DoModal, which does not return until the step has closed the window.
    driver.Expect(ModalKind::kDialog, [&](ModalWindow& window) {
        shoot(window.window, name);
        window.Close();
    });
    dialog.DoModal();
    if (!driver.Done()) fwprintf(stderr, L"screens: %ls: %hs\n", name, driver.Report().c_str());
}

}  // namespace

void ShowMonitoringScreens(const MonitoringCamera& shoot) {
    InstallReport report;
    DemoNames names;
    if (!InstallPrinter(PrinterSetup{}, report) || !ReadNames(names)) {
        fwprintf(stderr, L"screens: the demo printer's monitoring preferences cannot be shown\n");
        for (const wchar_t* name : {L"monitoring-preferences", L"monitoring-preferences-icon-off",
                                    L"monitoring-preferences-ordering", L"icon-registration-question"})
            shoot(nullptr, name);
        return;
    }
    StoreIcon(names, 1, 1);
    {
        CQtmEnvDlg plain;
        ShowPreferences(plain, names, shoot, L"monitoring-preferences");
    }
    StoreIcon(names, 0, 1);
    {
        CQtmEnvDlg plain;
        ShowPreferences(plain, names, shoot, L"monitoring-preferences-icon-off");
    }
    StoreIcon(names, 1, 2);
    {
        CQtmEnvDlg2 ordering;
        ShowPreferences(ordering, names, shoot, L"monitoring-preferences-ordering");
    }
    HMODULE resources = LoadLibraryW(names.resources);
    if (!resources) {
        shoot(nullptr, L"icon-registration-question");
        return;
    }
    {
        CEntryIconDlg question;
        question.m_hModule = resources;
        // The count has to match the entries filled in below, here two.
        question.m_nFrames = 2;
        question.m_frameIds[0] = 501;
        question.m_frameIds[1] = 500;
        // The resource module is a static setting shared by all such strings, so the earlier one
        // is put back after the dialog and before the library is freed.
        const HMODULE previous = CRefString::GetResourceModule();
        CRefString::SetResourceModule(resources);
        ModalDriver driver;
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& window) {
            shoot(window.window, L"icon-registration-question");
            window.Close();
        });
        question.DoModal();
        CRefString::SetResourceModule(previous);
        if (!driver.Done()) fwprintf(stderr, L"screens: the question: %hs\n", driver.Report().c_str());
    }
    FreeLibrary(resources);
}
