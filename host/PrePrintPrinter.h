// The demo's pre-print printer: a printer of the demo model whose model
// configuration reads every item of the pre-print status, with setup data
// of its own driver, so that the status library answers for it.
#pragma once
#include "PrinterInstall.h"

inline PrinterSetup PrePrintPrinterSetup() {
    const std::wstring section = L"User Mode Printer Driver Information";
    PrinterSetup setup;
    setup.printerName = setup.driverName = L"VEXOR QZ-100 Pre-print";
    setup.dataFileName = L"QZPREPRN.VIF";
    setup.changes = {{section, L"CfgFileI", L"QZDEMO-preprint.CFG"},
                     {section, L"CfgFileI052B", std::nullopt},
                     {section, L"SADatI", L"QZPPSAD.INI"}};
    return setup;
}
