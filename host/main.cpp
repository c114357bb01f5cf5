// qzhost: plays the print subsystem for the demo printer.
//   qzhost install [printer] installs (or updates) the demo printer, or a
//                           printer of the demo model by that name
//   qzhost info [printer]  shows what the driver library finds for a printer
//   qzhost status [printer] monitors the printer through the status library's
//                           exports: channel, model, timer, three statuses
//   qzhost cartridge [printer [script...]] the cartridge check of the status
//                           library once over each simulated printer's script,
//                           a warning answered with Continue
//   qzhost caps [printer]    every device capability the driver library answers
//   qzhost convert [printer] the driver's default record, and records of other
//                            drivers and older sizes converted and merged
//   qzhost upgrade [printer] the printer upgrade and what it made
//   qzhost state [printer [script...]] the driver's printer-state holder's
//                            answers while the simulated printer follows each script
//   qzhost uninstall [printer] the spooler's events of a deletion, then the
//                            printer and its driver removed
//   qzhost print [printer [preview]] a job through the document events
//   qzhost preprint [printer [script...]] the pre-print status while the
//                            simulated printer follows each script (by default
//                            on the demo's pre-print printer, installed first)
//   qzhost screens [folder]  pictures of the windows and controls, as PNG files
//   qzhost pic [printer]     an outside program of the application settings
//                            interface: items read, changed and the DEVMODE
//   qzhost pic-presets [printer] the same interface's presets listed, filtered
//                            and one applied
//   qzhost ticket caps|to-ticket|to-devmode|validate|choose|bench [printer] [file]
//                            the PrintTicket provider as the print system's
//                            client calls it
//   qzhost vxdd [printer]    the VXDD_ settings interface as an outside
//                            program calls it
//   qzhost prefs [printer] [--cancel] the printing preferences as the print
//                            subsystem shows them: the main page driven by
//                            messages, OK (or Cancel), the record's changes
//   qzhost tray [printer]    the tray launcher under a notification area of
//                            the host's: icon, menu, items, the printer's end
//   qzhost ordering [printer [levels]] ink ordering and the low-ink monitor
//                            for given ink levels (cyan,magenta,yellow,black)
//   qzhost monitoring [printer] the monitoring preferences through the
//                            status library, the launcher they start, and the
//                            driver's preferences as the ordering program asks
// The driver library is loaded from the printer driver folder, as the
// spooler loads it.
#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "EntryCommands.h"
#include "EventCommands.h"
#include "OrderingCommands.h"
#include "MonitoringCommands.h"
#include "StatusCommands.h"
#include "StatusWindowRoad.h"
#include "StateCommands.h"
#include "TicketCommands.h"
#include "PicCommands.h"
#include "PrefsCommands.h"
#include "VxddCommands.h"
#include "PrinterInstall.h"
#include "ScreensCommands.h"
#include "TrayCommands.h"
#include "modeldata/ToolLibrary.h"
#include "modeldata/CfgDat.h"
#include "modeldata/Flnx.h"
#include "modeldata/ResourceStrings.h"

namespace {

// Another name installs a second printer of the demo model under it.
int Install(const wchar_t* printerName) {
    PrinterSetup setup;
    if (printerName != nullptr) setup.printerName = setup.driverName = printerName;
    InstallReport report;
    bool ok = InstallPrinter(setup, report);
    for (const auto& step : report.steps) wprintf(L"install: %ls\n", step.c_str());
    if (!report.missingFiles.empty()) {
        wprintf(L"install: named by the driver data file but not built yet:");
        for (const auto& name : report.missingFiles) wprintf(L" %ls", name.c_str());
        wprintf(L"\n");
    }
    if (!ok) {
        fwprintf(stderr, L"install: %ls\n", report.error.c_str());
        return 1;
    }
    wprintf(L"install: done\n");
    return SendInstallEvents(setup.printerName.c_str());
}

// The model tables of a printer, as the settings object holds them.
class PrinterModel : public virtual CCfgDat {
public:
    PrinterModel(const wchar_t* printerName, const wchar_t* modelName, HANDLE printer) {
        Reg().Init(printerName, modelName, printer);
        Flnx().Init(printerName, modelName, printer);
    }
};

int Count(CCfgDat& model, int (CCfgDat::*count)(int*)) {
    int value = 0;
    (model.*count)(&value);
    return value;
}

// What the loaded model configuration holds, with the paper names of the
// user-interface resource module.
void ShowModel(const wchar_t* printerName, const wchar_t* modelName, HANDLE printer) {
    PrinterModel model(printerName, modelName, printer);
    if (!model.EnsureLoaded()) {
        wprintf(L"info: model configuration not loaded\n");
        return;
    }
    BYTE deviceKey[kDeviceKeySize];
    model.GetDeviceKey(deviceKey);
    WORD variant = model.FindModelEntry(deviceKey + 8);
    wchar_t suffix[kVariantSuffixChars];
    model.GetVariantSuffix(variant, suffix);
    int own = 0;
    model.GetModelOwnVariant(&own);
    wprintf(L"info: model configuration loaded: variant %u (suffix %ls), file of variant %d\n", variant, suffix, own);
    wprintf(L"info: model tables: %d papers, %d sources, %d media, %d print modes, items %d/%d/%d, "
            L"%d user settings, %d user papers, %d roll widths\n",
            Count(model, &CCfgDat::GetPaperRecordCount), Count(model, &CCfgDat::GetSourceRecordCount),
            Count(model, &CCfgDat::GetMediaRecordCount), Count(model, &CCfgDat::GetPrintModeRecordCount),
            Count(model, &CCfgDat::GetItemCountA), Count(model, &CCfgDat::GetItemCountB),
            Count(model, &CCfgDat::GetItemCountC), Count(model, &CCfgDat::GetItemCountD),
            Count(model, &CCfgDat::GetItemCountE), Count(model, &CCfgDat::GetRollRecordCount));
    wchar_t modulePath[MAX_PATH];
    if (!model.Flnx().GetUIResModulePath(modulePath, MAX_PATH)) return;
    CDriverUIResource resources(
        LoadLibraryExW(modulePath, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH | LOAD_LIBRARY_AS_DATAFILE));
    wprintf(L"info: papers:");
    for (int i = 0, papers = Count(model, &CCfgDat::GetPaperRecordCount); i < papers; ++i) {
        int id = 0;
        std::wstring name;
        model.GetPaperRecordId(i, &id);
        if (resources.m_module) LoadResourceStringW(resources.m_module.get(), name, static_cast<UINT>(id));
        wprintf(L"%ls %d \"%ls\"", i ? L"," : L"", id, name.c_str());
    }
    wprintf(L"\n");
}

const wchar_t* ToolStatusText(ToolQueryStatus status) {
    switch (status) {
        case ToolQueryStatus::NoLibrary: return L"no tool library";
        case ToolQueryStatus::NoEntry: return L"tool library without VSM_GetInfoW";
        case ToolQueryStatus::NoRecord: return L"no tool record";
        case ToolQueryStatus::Failed: return L"tool library failed";
        case ToolQueryStatus::NothingKnown: return L"nothing known for this printer";
        case ToolQueryStatus::Answered: return L"answered";
    }
    return L"";
}

int Info(const wchar_t* printerName) {
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<wchar_t*>(printerName), &printer, nullptr)) {
        fwprintf(stderr, L"info: cannot open printer \"%ls\" (error %lu)\n", printerName, GetLastError());
        return 1;
    }
    CFlnx flnx;
    wchar_t driverName[MAX_PATH] = {};
    {
        // The model is named by the printer's driver.
        CFlnx probe;
        probe.Init(printerName, L"", printer);
        probe.GetDriverName(driverName);
    }
    flnx.Init(printerName, driverName, printer);
    wchar_t text[MAX_PATH];
    wprintf(L"info: printer \"%ls\", driver \"%ls\"\n", printerName, driverName);
    if (flnx.GetDataFilePath(text, MAX_PATH)) wprintf(L"info: driver data file %ls\n", text);
    if (flnx.GetDriverDirectory(text)) wprintf(L"info: driver directory %ls\n", text);
    if (flnx.GetDataFileModelName(text, MAX_PATH)) wprintf(L"info: model name %ls\n", text);
    wprintf(L"info: registry broker %ls\n", flnx.GetReg().IsBrokerLoaded() ? L"loaded" : L"not loaded");
    wprintf(L"info: driver language %ls the user's\n", flnx.IsDriverLanguage(printer) ? L"matches" : L"differs from");
    if (flnx.GetUIResModulePath(text, MAX_PATH)) wprintf(L"info: resource module %ls\n", text);
    if (flnx.GetCfgFilePath(text, MAX_PATH, nullptr)) wprintf(L"info: model configuration file %ls\n", text);
    if (flnx.GetUcfFilePath(text, MAX_PATH, nullptr)) wprintf(L"info: user custom file %ls\n", text);
    if (flnx.GetWatFilePath(text, MAX_PATH, 0)) wprintf(L"info: watermark file %ls\n", text);
    if (flnx.GetQtmModulePath(text, MAX_PATH)) wprintf(L"info: tool library %ls\n", text);
    ShowModel(printerName, driverName, printer);

    ToolQuery tool;
    ToolQueryStatus status = tool.Run(flnx, printerName, driverName, true);
    wprintf(L"info: tool library: %ls", ToolStatusText(status));
    if (status == ToolQueryStatus::Answered)
        wprintf(L" (answer %d, generation %d, status program %ls, status library %ls)", tool.answer(),
                tool.Generation(), tool.Text(&ToolRecord::statusProgram), tool.Text(&ToolRecord::statusLibrary));
    wprintf(L"\n");
    ClosePrinter(printer);
    return 0;
}

int Usage() {
    fwprintf(stderr, L"usage: qzhost install [printer] | info | status | caps | convert | upgrade [printer]"
                     L" | state [printer [script...]] | screens [folder] | ticket ... | vxdd [printer]"
                     L" | uninstall [printer] | print [printer [preview]] | preprint [printer [script...]]"
                     L" | cartridge [printer [script...]] | prefs [printer] [--cancel] | tray [printer]"
                     L" | ordering [printer [levels]] | monitoring [printer]"
                     L" | statuswindow [view type]\n");
    return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return Usage();
    std::wstring command = argv[1];
    const wchar_t* printer = argc > 2 ? argv[2] : kDemoPrinterName;
    if (command == L"install") return Install(argc > 2 ? argv[2] : nullptr);
    if (command == L"info") return Info(printer);
    if (command == L"status") return StatusCommand(printer);
    if (command == L"cartridge") return CartridgeCommand(printer, argc > 3 ? argc - 3 : 0, argv + 3);
    if (command == L"caps") return ShowCapabilities(printer);
    if (command == L"convert") return ShowConversions(printer);
    if (command == L"upgrade") return RunUpgrade(printer);
    if (command == L"state") return ShowPrinterState(printer, argc > 3 ? argc - 3 : 0, argv + 3);
    if (command == L"uninstall") return UninstallPrinter(printer);
    if (command == L"print") return PrintJob(printer, argc > 3 && std::wstring(argv[3]) == L"preview");
    if (command == L"preprint") return ShowPrePrintStatus(argc > 2 ? argv[2] : nullptr, argc > 3 ? argc - 3 : 0, argv + 3);
    if (command == L"screens") return RenderScreens(argc > 2 ? argv[2] : L"screens");
    if (command == L"ticket") return RunTicketCommand(argc, argv);
    if (command == L"pic") return RunPicClient(printer);
    if (command == L"pic-presets") return RunPicPresetClient(printer);
    if (command == L"vxdd") return RunVxddClient(printer);
    if (command == L"prefs") {
        bool cancel = false;
        const wchar_t* name = kDemoPrinterName;
        for (int i = 2; i < argc; ++i) {
            if (std::wstring(argv[i]) == L"--cancel")
                cancel = true;
            else
                name = argv[i];
        }
        return RunPreferences(name, cancel);
    }
    if (command == L"tray") return RunTrayCommand(argc > 2 ? argv[2] : kTrayPrinterName);
    if (command == L"ordering") return OrderingCommand(printer, argc > 3 ? argv[3] : nullptr);
    if (command == L"monitoring") return MonitoringCommand(printer);
    if (command == L"statuswindow") return StatusWindowCommand(kDemoPrinterName, argc > 2 ? _wtoi(argv[2]) : 0);
    return Usage();
}
