// qzhost state: the driver library's printer-state holder for a printer,
// asked while the simulated printer answers as each script says.
#pragma once

// scripts: the simulated printer's scripts, one holder each; none asks the
// printer as the environment has it set up.
int ShowPrinterState(const wchar_t* printerName, int scriptCount, wchar_t** scripts);
