// qzhost: plays the print subsystem for the demo printer.
//   qzhost install         installs (or updates) the demo printer
//   qzhost info [printer]  shows what the driver library finds for a printer
#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "PrinterInstall.h"
#include "driverentry/ToolLibrary.h"
#include "modeldata/Flnx.h"

namespace {

int Install() {
    InstallReport report;
    bool ok = InstallPrinter(PrinterSetup{}, report);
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
    return 0;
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
    fwprintf(stderr, L"usage: qzhost install | info [printer]\n");
    return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return Usage();
    std::wstring command = argv[1];
    if (command == L"install") return Install();
    if (command == L"info") return Info(argc > 2 ? argv[2] : kDemoPrinterName);
    return Usage();
}
