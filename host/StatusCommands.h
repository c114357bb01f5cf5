// qzhost status: a monitoring client of the printer's status library, the
// way the tray launcher and other programs call its exports.
#pragma once

int StatusCommand(const wchar_t* printerName);

// qzhost cartridge: the cartridge check of the printer's status library as
// other programs call it, once over each simulated printer's script; a
// warning dialog is answered with Continue.
int CartridgeCommand(const wchar_t* printerName, int scripts, wchar_t** scriptPaths);
