// qzhost status: a monitoring client of the printer's status library, the
// way the tray launcher and other programs call its exports.
#pragma once

int StatusCommand(const wchar_t* printerName);
