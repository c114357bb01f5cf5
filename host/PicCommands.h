// qzhost pic: an outside program of the driver library's application
// settings interface on an installed printer.
#pragma once

int RunPicClient(const wchar_t* printerName);
// qzhost pic-presets [printer]: the presets of the printer listed,
// filtered and one applied; 0 when every step succeeded.
int RunPicPresetClient(const wchar_t* printerName);
